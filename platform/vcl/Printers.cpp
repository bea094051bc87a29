/*
 * Lists the installed printers and remembers the chosen one by name, turning the name into an
 * index and back against a freshly read list on each call.
 */
#include "platform/vcl/Printers.h"

#include "platform/win32/WinPrinter.h"

TStrings* TPrinter::Printers()
{
    m_names.BeginUpdate();
    m_names.Clear();
    for (const lwplatform::PrinterDescription& p : lwplatform::Printers())
        m_names.Add(AnsiString(p.name.c_str()));
    m_names.EndUpdate();
    return &m_names;
}

int TPrinter::PrinterIndex()
{
    const std::vector<lwplatform::PrinterDescription> list = lwplatform::Printers();
    if (!m_chosen.IsEmpty())
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].name == m_chosen.c_str())
                return static_cast<int>(i);
    // Reached when nothing is chosen and also when the chosen name is no longer listed; m_chosen
    // is kept in that case until Refresh clears it.
    return lwplatform::DefaultPrinterIndex(list);
}

void TPrinter::SetPrinterIndex(int index)
{
    if (index == -1) {
        m_chosen = AnsiString();
        return;
    }
    const std::vector<lwplatform::PrinterDescription> list = lwplatform::Printers();
    if (index < 0 || index >= static_cast<int>(list.size()))
        throw EPrinter("Printer selected is not valid");
    m_chosen = AnsiString(list[static_cast<std::size_t>(index)].name.c_str());
}

void TPrinter::Refresh()
{
    if (m_chosen.IsEmpty())
        return;
    for (const lwplatform::PrinterDescription& p : lwplatform::Printers())
        if (p.name == m_chosen.c_str())
            return;
    m_chosen = AnsiString();
}

TPrinter* Printer()
{
    // Constructed on the first call.
    static TPrinter printer;
    return &printer;
}
