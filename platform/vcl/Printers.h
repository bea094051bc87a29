// The class library's printer object: the names of the installed printers and the one chosen.
// The names come from the platform's printer list (platform/win32/WinPrinter.h), which its test
// hook can replace.
#pragma once

#include "platform/vcl/Classes.h"

class TPrinter : public TObject {
public:
    AnsiString ClassName() const override { return "TPrinter"; }

    // The printers' names as the system lists them now. The list is read afresh on each call, so a
    // printer added or removed while the program runs is seen at once. The list stays owned by the
    // printer object.
    TStrings* Printers();
    // The chosen printer's index in Printers(): the default printer until one is chosen; -1 when
    // no printer is listed.
    int PrinterIndex();
    // Chooses a printer by index; -1 goes back to the default printer. An index out of range
    // raises EPrinter.
    void SetPrinterIndex(int index);
    // Forgets the chosen printer when it is no longer listed.
    void Refresh();

private:
    TStringList m_names;
    AnsiString m_chosen; // the chosen printer's name; empty for the default
};

// Raised for a printer that is not listed.
class EPrinter : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program's one printer object.
TPrinter* Printer();
