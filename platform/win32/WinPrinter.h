// The platform's one printer list: the print dialog and the class library's printer object read it.
// It comes from the system's print service (through Qt's printer information), or from the test
// hook when one is set.
#pragma once

#include "platform/win32/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

namespace lwplatform {

struct PrinterDescription {
    std::string name;   // the device name
    std::string driver; // "" : "winspool"
    std::string port;   // the output ("" : the name)
    bool isDefault = false;
    std::vector<short> papers;    // DMPAPER_ values offered, in the service's order
    std::vector<int> resolutions; // dots per inch offered (at least one)
};

// The printers now installed: the hook's list when one is set; else the system's printers and the
// platform's PDF printer (the default when the system names none). Every printer offers at least
// one paper and one resolution.
std::vector<PrinterDescription> Printers();

// The index of the default printer in a list: the one marked default, else the first; -1 for an
// empty list.
int DefaultPrinterIndex(const std::vector<PrinterDescription>& printers);

// Test hook: when set, Printers() answers its list. An empty function removes it. Returns the
// previous hook.
using PrinterListHandler = std::function<std::vector<PrinterDescription>()>;
PrinterListHandler SetPrinterListHook(PrinterListHandler hook);

} // namespace lwplatform
