/*
 * Builds the printer list and picks its default. A test hook, when set, replaces both the system's
 * printers and the PDF printer; either way nameless entries are dropped and the gaps of the rest
 * are filled before the list is returned. The hook is shared state behind a mutex, while the list
 * is built afresh for each call.
 */
#include "platform/win32/WinPrinter.h"

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinPrintJob.h"
#include "platform/win32/WinPrintSupport.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex& HookMutexWinPrinter()
{
    static std::mutex m;
    return m;
}

lwplatform::PrinterListHandler& HookWinPrinter()
{
    static lwplatform::PrinterListHandler hook;
    return hook;
}

constexpr short kA4 = 9;
constexpr int kDefaultResolution = 300;

// Every printer offers at least one paper and one resolution, and has a driver and an output.
void Complete(lwplatform::PrinterDescription& p)
{
    if (p.papers.empty())
        p.papers.push_back(kA4);
    if (p.resolutions.empty())
        p.resolutions.push_back(kDefaultResolution);
    if (p.driver.empty())
        p.driver = "winspool";
    if (p.port.empty())
        p.port = p.name;
}

} // namespace

namespace lwplatform {

std::vector<PrinterDescription> Printers()
{
    // The hook is copied under the lock and called after its release, so a hook that itself calls
    // SetPrinterListHook does not deadlock.
    PrinterListHandler hook;
    {
        std::lock_guard<std::mutex> lock(HookMutexWinPrinter());
        hook = HookWinPrinter();
    }
    std::vector<PrinterDescription> list;
    if (hook) {
        list = hook();
    } else {
        EnsureGuiApplication();
        if (PrintSupport* support = GetPrintSupport())
            list = support->SystemPrinters();
        // The platform's own PDF printer is always there; it is the default when the system has none.
        PrinterDescription pdf;
        pdf.name = kPdfPrinterName;
        pdf.driver = "winspool";
        pdf.port = "PDF:";
        // Worked out before pdf joins the list, so it looks at the system's printers alone; for an
        // empty list none_of is true.
        pdf.isDefault = std::none_of(list.begin(), list.end(), [](const PrinterDescription& p) { return p.isDefault; });
        pdf.papers = {9, 1, 5, 8, 11, 13};
        pdf.resolutions = {600, 300, 1200};
        list.push_back(pdf);
    }
    // Nameless entries go first because Complete() falls back to the name for the port.
    list.erase(std::remove_if(list.begin(), list.end(), [](const PrinterDescription& p) { return p.name.empty(); }),
               list.end());
    for (PrinterDescription& p : list)
        Complete(p);
    return list;
}

int DefaultPrinterIndex(const std::vector<PrinterDescription>& printers)
{
    for (std::size_t i = 0; i < printers.size(); ++i)
        if (printers[i].isDefault)
            return static_cast<int>(i);
    return printers.empty() ? -1 : 0;
}

PrinterListHandler SetPrinterListHook(PrinterListHandler hook)
{
    std::lock_guard<std::mutex> lock(HookMutexWinPrinter());
    PrinterListHandler previous = std::move(HookWinPrinter());
    HookWinPrinter() = std::move(hook);
    return previous;
}

} // namespace lwplatform
