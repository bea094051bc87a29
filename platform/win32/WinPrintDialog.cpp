// The print dialog: a dialog of the window system over the platform's printer list. The caller's
// DEVNAMES and DEVMODEA blocks are read within their GlobalSize; the answer is written into new
// blocks. The test hook's answer is entered into the shown dialog as a person would enter it.
#include "platform/win32/WinPrintFontDialog.h"
#include "platform/win32/WinPrintJob.h"

#include "platform/win32/WinCommonDialogInternal.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinDialogTemplate.h"
#include "platform/win32/WinDialogTexts.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinPrinter.h"

#include <QPageSize>

#include <algorithm>
#include <cstddef>
#include <cstring>

// Both structures are copied byte for byte to and from global memory blocks the caller also reads,
// so a change in size or packing would shift every field after it.
static_assert(sizeof(DEVMODEA) == 156, "DEVMODEA keeps Windows' layout");
static_assert(sizeof(DEVNAMES) == 8, "DEVNAMES keeps Windows' layout");

namespace {

constexpr auto& ItemWinPrintDialog = lwplatform::CommonDialogItem;
// A function-local static is built on the first call, so a hook can be set at any time, even while
// other globals are still being constructed.
lwplatform::CommonDialogHook<lwplatform::PrintDialogHandler>& HookWinPrintDialog()
{
    static lwplatform::CommonDialogHook<lwplatform::PrintDialogHandler> hook;
    return hook;
}

// Small enough for the short in dmCopies and the WORD in nCopies, so the casts further down lose
// nothing.
constexpr int kMaxCopies = 9999;
// Tells the reader of a written block which members hold a value; it has to match the members
// MakeDevMode fills in.
constexpr DWORD kDevModeFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY | DM_YRESOLUTION;
// The fields read from a caller's DEVMODEA: everything up to dmYResolution.
constexpr std::size_t kDevModeReadSize = offsetof(DEVMODEA, dmYResolution) + sizeof(short);

// One instance lives in PrintDlgA for the whole call. The dialog keeps only a pointer to it, so it
// must outlive the dialog window.
struct PrintState {
    std::vector<lwplatform::PrinterDescription> printers;
    DWORD flags = 0;
    // Index into printers and also the row in the printer list box, which is filled in the same
    // order. choice.printer has to name the same printer.
    int printer = 0;
    lwplatform::PrintDialogChoice choice; // the fields as they are written back on OK
    // OK and Cancel both set ended, which finishes the modal run; only OK sets ok as well, so
    // ended without ok means Cancel.
    bool ended = false;
    bool ok = false;
};

// Needs a non-empty printer list and an index within it. PrintDlgA returns early on an empty list,
// and StartFrom sets the index before anything else calls this.
const lwplatform::PrinterDescription& PrinterOf(const PrintState& s)
{
    return s.printers[static_cast<std::size_t>(s.printer)];
}

// A string of a locked block starting at `offset`, ending in a zero before `size`; nullopt when it
// does not.
std::optional<std::string> StringInBlock(const BYTE* data, std::size_t size, std::size_t offset)
{
    // Must come before the subtraction below: with size 40 and offset 50, size - offset would wrap
    // to a huge count and the search would run past the block.
    if (offset >= size)
        return std::nullopt;
    const void* end = std::memchr(data + offset, 0, size - offset);
    if (!end)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data + offset), static_cast<const BYTE*>(end) - (data + offset));
}

// The field is a fixed array, and a name that fills it completely has no terminating zero; then
// all CCHDEVICENAME bytes are the name.
std::string DeviceNameOf(const BYTE (&name)[CCHDEVICENAME])
{
    const void* end = std::memchr(name, 0, CCHDEVICENAME);
    const std::size_t n = end ? static_cast<std::size_t>(static_cast<const BYTE*>(end) - name) : CCHDEVICENAME;
    return std::string(reinterpret_cast<const char*>(name), n);
}

// The device name of a DEVNAMES block; "" when the block is absent or its strings run outside it.
std::string ReadDevNames(HGLOBAL block)
{
    // An absent block counts as size 0, so the check below turns it away together with blocks too
    // short for the header.
    const SIZE_T size = block ? GlobalSize(block) : 0;
    if (size < sizeof(DEVNAMES))
        return std::string();
    const auto* data = static_cast<const BYTE*>(GlobalLock(block));
    if (!data)
        return std::string();
    DEVNAMES names{};
    std::memcpy(&names, data, sizeof names);
    // The device name may not start inside the 8-byte header, and all three strings must end
    // within the block. One bad offset rejects the whole block, even though only the device name
    // is returned.
    const bool inside = names.wDeviceOffset >= sizeof(DEVNAMES) && StringInBlock(data, size, names.wDriverOffset) &&
                        StringInBlock(data, size, names.wOutputOffset);
    // The name is copied into a string of its own before the unlock, because the pointer may not
    // be used after it.
    const std::string device = inside ? StringInBlock(data, size, names.wDeviceOffset).value_or(std::string())
                                      : std::string();
    GlobalUnlock(block);
    return device;
}

// Works on a local copy and returns nullopt for a block that is absent, too short, or whose own
// size fields disagree with its real size. Members beyond the caller's dmSize come back as zero.
std::optional<DEVMODEA> ReadDevMode(HGLOBAL block)
{
    const SIZE_T size = block ? GlobalSize(block) : 0;
    if (size < kDevModeReadSize)
        return std::nullopt;
    const auto* data = static_cast<const BYTE*>(GlobalLock(block));
    if (!data)
        return std::nullopt;
    DEVMODEA mode{};
    // Copies no more than either side holds: from a 100-byte block 100 bytes, leaving the rest
    // zero; from a block with driver data behind the record only the 156 bytes of the record.
    std::memcpy(&mode, data, std::min<std::size_t>(size, sizeof mode));
    // Unlocked before the size checks, so that none of the returns below leaves the block locked.
    GlobalUnlock(block);
    // The record's own sizes must lie within the block too.
    if (mode.dmSize < kDevModeReadSize || std::size_t{mode.dmSize} + mode.dmDriverExtra > size)
        return std::nullopt;
    // With dmSize 100 in a 300-byte block, 156 bytes were copied, but bytes 100 to 155 are not
    // part of the caller's record. They are cleared so they cannot pass for settings.
    if (mode.dmSize < sizeof mode)
        std::memset(reinterpret_cast<BYTE*>(&mode) + mode.dmSize, 0, sizeof mode - mode.dmSize);
    return mode;
}

// The first match wins when names differ only in case; -1 when none matches.
int FindPrinter(const std::vector<lwplatform::PrinterDescription>& printers, const std::string& name)
{
    for (std::size_t i = 0; i < printers.size(); ++i)
        if (lwplatform::EqualsNoCase(printers[i].name, name))
            return static_cast<int>(i);
    return -1;
}

// T is deduced from both arguments, so the value must have exactly the list's element type; hence
// the cast of dmPrintQuality to int in StartFrom.
template <typename T>
bool Offers(const std::vector<T>& list, T value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The dialog's starting point: the blocks' printer when it is listed, else the default printer;
// the block's settings where that printer offers them.
void StartFrom(PrintState& s, const lwplatform::PrintBlocks& blocks)
{
    const int named = blocks.device.empty() ? -1 : FindPrinter(s.printers, blocks.device);
    s.printer = named >= 0 ? named : lwplatform::DefaultPrinterIndex(s.printers);
    const lwplatform::PrinterDescription& p = PrinterOf(s);
    s.choice.printer = p.name;
    // The first listed paper and resolution are the fallback, so each printer description must
    // hold at least one of both.
    s.choice.paper = p.papers.front();
    s.choice.resolution = p.resolutions.front();
    // Settings are used only for the printer they came with. After a fall back to the default
    // printer they are ignored, even if they would fit.
    if (named < 0 || !blocks.settings)
        return;
    // A member counts only when its bit in dmFields is set; otherwise the printer's starting value
    // stays.
    const DEVMODEA& m = *blocks.settings;
    if ((m.dmFields & DM_PAPERSIZE) && Offers(p.papers, m.dmPaperSize))
        s.choice.paper = m.dmPaperSize;
    if ((m.dmFields & DM_ORIENTATION) && (m.dmOrientation == DMORIENT_PORTRAIT || m.dmOrientation == DMORIENT_LANDSCAPE))
        s.choice.orientation = m.dmOrientation;
    // Print quality can also be a negative code such as DMRES_HIGH (-4) instead of a dpi number. A
    // value that is not in the printer's list leaves the first resolution chosen.
    if ((m.dmFields & DM_PRINTQUALITY) && Offers(p.resolutions, static_cast<int>(m.dmPrintQuality)))
        s.choice.resolution = m.dmPrintQuality;
    // Out-of-range counts are pulled in rather than refused: 0 or a negative number becomes 1,
    // 20000 becomes 9999.
    if (m.dmFields & DM_COPIES)
        s.choice.copies = std::clamp<int>(m.dmCopies, 1, kMaxCopies);
}

// Lays out the header, driver, device and port in that order, each string with its zero. Driver
// "winspool", name "Office" and port "LPT1:" give offsets 8, 17 and 24 and a size of 30. The
// caller owns the block; nullptr on failure.
HGLOBAL MakeDevNames(const lwplatform::PrinterDescription& p, bool isDefault)
{
    const std::size_t size = sizeof(DEVNAMES) + p.driver.size() + 1 + p.name.size() + 1 + p.port.size() + 1;
    // The offsets are 16-bit, so a larger block would have them cut off by the WORD casts below.
    if (size > 0xFFFF)
        return nullptr;
    // The zero fill supplies the strings' terminators; the copies below write only the characters.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* data = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
    if (!data) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    DEVNAMES names{};
    names.wDriverOffset = sizeof(DEVNAMES);
    names.wDeviceOffset = static_cast<WORD>(names.wDriverOffset + p.driver.size() + 1);
    names.wOutputOffset = static_cast<WORD>(names.wDeviceOffset + p.name.size() + 1);
    names.wDefault = isDefault ? DN_DEFAULTPRN : 0;
    std::memcpy(data, &names, sizeof names);
    std::memcpy(data + names.wDriverOffset, p.driver.data(), p.driver.size());
    std::memcpy(data + names.wDeviceOffset, p.name.data(), p.name.size());
    std::memcpy(data + names.wOutputOffset, p.port.data(), p.port.size());
    GlobalUnlock(block);
    return block;
}

HGLOBAL MakeDevMode(const lwplatform::PrintDialogChoice& c)
{
    DEVMODEA mode{};
    // At most CCHDEVICENAME - 1 characters are copied, so the last byte of the zeroed field
    // remains as the terminator.
    const std::size_t n = std::min<std::size_t>(c.printer.size(), CCHDEVICENAME - 1);
    std::memcpy(mode.dmDeviceName, c.printer.data(), n);
    mode.dmSpecVersion = DM_SPECVERSION;
    // dmDriverExtra stays 0, so the record claims exactly the bytes allocated and passes
    // ReadDevMode's size check when the caller hands it back.
    mode.dmSize = sizeof mode;
    mode.dmFields = kDevModeFields;
    mode.dmOrientation = c.orientation;
    mode.dmPaperSize = c.paper;
    mode.dmCopies = static_cast<short>(std::clamp(c.copies, 1, kMaxCopies));
    mode.dmPrintQuality = static_cast<short>(c.resolution);
    mode.dmYResolution = static_cast<short>(c.resolution);
    // No zero fill is needed, since the copy below overwrites the whole block.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof mode);
    void* data = block ? GlobalLock(block) : nullptr;
    if (!data) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    std::memcpy(data, &mode, sizeof mode);
    GlobalUnlock(block);
    return block;
}

// Writes the chosen printer's blocks into the record, freeing the given ones.
bool WriteBlocks(LPPRINTDLGA request, const PrintState& s)
{
    const lwplatform::PrinterDescription& p = PrinterOf(s);
    HGLOBAL names = MakeDevNames(p, s.printer == lwplatform::DefaultPrinterIndex(s.printers));
    HGLOBAL mode = MakeDevMode(s.choice);
    // Both blocks are made before the record is touched. If either fails, the other is freed and
    // the caller keeps its own handles unchanged.
    if (!names || !mode) {
        if (names)
            GlobalFree(names);
        if (mode)
            GlobalFree(mode);
        lwplatform::SetCommonDialogError(CDERR_DIALOGFAILURE);
        return false;
    }
    if (request->hDevNames)
        GlobalFree(request->hDevNames);
    // The caller may have passed one handle in both members; it must not be freed twice.
    if (request->hDevMode && request->hDevMode != request->hDevNames)
        GlobalFree(request->hDevMode);
    request->hDevNames = names;
    request->hDevMode = mode;
    request->hDC = nullptr;
    request->nCopies = static_cast<WORD>(s.choice.copies);
    // The new handles are already in the record here, so they stay there even when creating the DC
    // fails and the call returns false.
    if (request->Flags & PD_RETURNDC) {
        // The chosen printer's DC, made for the chosen paper, orientation and resolution.
        const DEVMODEA* settings = static_cast<const DEVMODEA*>(GlobalLock(mode));
        request->hDC = CreateDCA(p.driver.c_str(), p.name.c_str(), p.port.c_str(), settings);
        // The settings pointer is valid only while the block is locked, so the unlock has to
        // follow CreateDCA.
        GlobalUnlock(mode);
        if (!request->hDC) {
            lwplatform::SetCommonDialogError(PDERR_CREATEICFAILURE);
            return false;
        }
    }
    return true;
}

// --- the dialog ----------------------------------------------------------------------------

void AddItem(HWND dialog, int id, const std::string& text, LPARAM data)
{
    // Each row carries its value (printer index, paper id or dpi) as item data, so that a
    // selection is read back as a number and never parsed from its text.
    const LRESULT index = SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // Negative results are CB_ERR and CB_ERRSPACE: no row was added, so there is none to attach
    // data to.
    if (index >= 0)
        SendDlgItemMessageA(dialog, id, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
}

// Finds a row by the value AddItem attached. The -1 for no match, given to CB_SETCURSEL, clears
// the selection.
int IndexOfData(HWND dialog, int id, LPARAM data)
{
    const int count = static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == data)
            return i;
    return -1;
}

LPARAM SelectedData(HWND dialog, int id)
{
    const LRESULT index = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    return index < 0 ? -1 : SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
}

// Lists the papers and resolutions of the chosen printer, keeping the current ones where offered.
void FillPrinterSettings(HWND dialog, PrintState& s)
{
    const lwplatform::PrinterDescription& p = PrinterOf(s);
    // The choice is corrected before the lists are built, so the value looked up for the selection
    // below is one that was just added.
    if (!Offers(p.papers, s.choice.paper))
        s.choice.paper = p.papers.front();
    if (!Offers(p.resolutions, s.choice.resolution))
        s.choice.resolution = p.resolutions.front();
    // This runs again for each change of printer, so the previous printer's rows have to go first.
    SendDlgItemMessageA(dialog, PRINT_PAPER, CB_RESETCONTENT, 0, 0);
    for (short paper : p.papers)
        AddItem(dialog, PRINT_PAPER, lwplatform::PaperName(paper), paper);
    SendDlgItemMessageA(dialog, PRINT_PAPER, CB_SETCURSEL,
                        static_cast<WPARAM>(IndexOfData(dialog, PRINT_PAPER, s.choice.paper)), 0);
    SendDlgItemMessageA(dialog, PRINT_QUALITY, CB_RESETCONTENT, 0, 0);
    for (int dpi : p.resolutions)
        AddItem(dialog, PRINT_QUALITY, std::to_string(dpi) + " dpi", dpi);
    SendDlgItemMessageA(dialog, PRINT_QUALITY, CB_SETCURSEL,
                        static_cast<WPARAM>(IndexOfData(dialog, PRINT_QUALITY, s.choice.resolution)), 0);
}

void ChangePrinter(HWND dialog, PrintState& s)
{
    const LRESULT index = SendDlgItemMessageA(dialog, PRINT_PRINTER, CB_GETCURSEL, 0, 0);
    // The row is used directly as the printer index, which holds because the list has no sort
    // style. The check also rejects CB_ERR.
    if (index < 0 || index >= static_cast<LRESULT>(s.printers.size()))
        return;
    s.printer = static_cast<int>(index);
    s.choice.printer = PrinterOf(s).name;
    // Must follow the change of s.printer, from which it takes the papers and resolutions.
    FillPrinterSettings(dialog, s);
}

// Reads the fields into the choice; false when the copies field holds no number in range.
bool ReadFields(HWND dialog, PrintState& s)
{
    BOOL ok = FALSE;
    // Read as unsigned: an empty field or a minus sign makes ok FALSE. The range check then
    // refuses 0 and 10000. As this comes first, a refusal leaves the choice unchanged.
    const UINT copies = GetDlgItemInt(dialog, PRINT_COPIES, &ok, FALSE);
    if (!ok || copies < 1 || copies > kMaxCopies)
        return false;
    s.choice.copies = static_cast<int>(copies);
    s.choice.paper = static_cast<short>(SelectedData(dialog, PRINT_PAPER));
    s.choice.resolution = static_cast<int>(SelectedData(dialog, PRINT_QUALITY));
    s.choice.orientation = IsDlgButtonChecked(dialog, PRINT_LANDSCAPE) == BST_CHECKED ? DMORIENT_LANDSCAPE
                                                                                       : DMORIENT_PORTRAIT;
    return true;
}

// Shows the state on WM_INITDIALOG and reads the fields back only on OK. It does not close the
// window itself but sets ended, which RunPrintDialog hands to RunCommonDialog.
INT_PTR CALLBACK PrintDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // Later messages find the state through this slot; those that arrive before it is set see
        // null and are left to the default handling.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        auto* s = reinterpret_cast<PrintState*>(lParam);
        for (std::size_t i = 0; i < s->printers.size(); ++i)
            AddItem(dialog, PRINT_PRINTER, s->printers[i].name, static_cast<LPARAM>(i));
        SendDlgItemMessageA(dialog, PRINT_PRINTER, CB_SETCURSEL, static_cast<WPARAM>(s->printer), 0);
        FillPrinterSettings(dialog, *s);
        CheckRadioButton(dialog, PRINT_PORTRAIT, PRINT_LANDSCAPE,
                         s->choice.orientation == DMORIENT_LANDSCAPE ? PRINT_LANDSCAPE : PRINT_PORTRAIT);
        // The range limits only the arrows; a number typed into the edit field is checked by
        // ReadFields.
        SendDlgItemMessageA(dialog, PRINT_COPIES_SPIN, UDM_SETRANGE32, 1, kMaxCopies);
        SetDlgItemInt(dialog, PRINT_COPIES, static_cast<UINT>(s->choice.copies), FALSE);
        return TRUE;
    }
    auto* s = reinterpret_cast<PrintState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (!s || message != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wParam)) {
    case PRINT_PRINTER:
        if (HIWORD(wParam) == CBN_SELCHANGE)
            ChangePrinter(dialog, *s);
        return TRUE;
    case IDOK:
        if (ReadFields(dialog, *s)) {
            s->ok = true;
            s->ended = true;
        } else {
            // The dialog stays open, with the refused number focused and selected so that typing
            // replaces it.
            HWND copies = GetDlgItem(dialog, PRINT_COPIES);
            SetFocus(copies);
            SendMessageA(copies, EM_SETSEL, 0, -1);
        }
        return TRUE;
    case IDCANCEL:
        s->ended = true;
        return TRUE;
    default:
        return FALSE;
    }
}

// The dialog's own texts in the program's language: Dutch for a Dutch program, else English.
const char* PrintDialogText(const char* english, const char* dutch)
{
    // Only the primary language is compared, so Dutch of the Netherlands and of Belgium both
    // match.
    return PRIMARYLANGID(lwplatform::DialogTextLanguage()) == LANG_DUTCH ? dutch : english;
}

std::vector<BYTE> PrintDialogTemplate(DWORD flags)
{
    using lwplatform::DialogText;
    using lwplatform::DialogTextOf;
    const char* title = (flags & PD_PRINTSETUP) ? PrintDialogText("Print Setup", "Afdrukinstellingen")
                                                : PrintDialogText("Print", "Afdrukken");
    lwplatform::DialogDescription d = lwplatform::CommonDialogFrame(title, 262, 150);
    const DWORD list = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP;
    // The order matters. A label's access key moves the focus to the control after it, and
    // UDS_AUTOBUDDY attaches the spin control to the item just before it, the copies field. Items
    // with id 0xFFFF are never addressed.
    d.items = {
        ItemWinPrintDialog("Button", 0xFFFF, "Printer", BS_GROUPBOX, 6, 4, 250, 36),
        ItemWinPrintDialog("Static", 0xFFFF, PrintDialogText("&Name:", "&Naam:"), SS_LEFT, 14, 20, 40, 8),
        ItemWinPrintDialog("ComboBox", PRINT_PRINTER, "", list, 58, 18, 190, 120),
        ItemWinPrintDialog("Button", 0xFFFF, PrintDialogText("Paper", "Papier"), BS_GROUPBOX, 6, 44, 160, 52),
        ItemWinPrintDialog("Static", 0xFFFF, PrintDialogText("Si&ze:", "&Formaat:"), SS_LEFT, 14, 58, 40, 8),
        ItemWinPrintDialog("ComboBox", PRINT_PAPER, "", list, 58, 56, 100, 120),
        ItemWinPrintDialog("Static", 0xFFFF, PrintDialogText("&Quality:", "&Kwaliteit:"), SS_LEFT, 14, 76, 40, 8),
        ItemWinPrintDialog("ComboBox", PRINT_QUALITY, "", list, 58, 74, 100, 120),
        ItemWinPrintDialog("Button", 0xFFFF, PrintDialogText("Orientation", "Afdrukstand"), BS_GROUPBOX, 172, 44, 84,
                           52),
        ItemWinPrintDialog("Button", PRINT_PORTRAIT, PrintDialogText("P&ortrait", "&Staand"),
                           BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 180, 58, 70, 10),
        ItemWinPrintDialog("Button", PRINT_LANDSCAPE, PrintDialogText("L&andscape", "&Liggend"), BS_AUTORADIOBUTTON,
                           180, 74, 70, 10),
        // Room for the longer of the two captions on one line.
        ItemWinPrintDialog("Static", 0xFFFF, PrintDialogText("Number of &copies:", "Aantal &exemplaren:"), SS_LEFT, 14,
                           108, 90, 8),
        ItemWinPrintDialog("Edit", PRINT_COPIES, "", WS_BORDER | WS_TABSTOP | WS_GROUP | ES_NUMBER | ES_AUTOHSCROLL, 108, 106, 32,
             12),
        ItemWinPrintDialog("msctls_updown32", PRINT_COPIES_SPIN, "",
             UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 140, 106, 10, 12),
        ItemWinPrintDialog("Button", IDOK, DialogTextOf(DialogText::Ok), BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 150,
                           130, 50, 14),
        ItemWinPrintDialog("Button", IDCANCEL, DialogTextOf(DialogText::Cancel), BS_PUSHBUTTON | WS_TABSTOP, 206, 130,
                           50, 14),
    };
    return lwplatform::BuildDialogTemplate(d);
}

// Enters the hook's answer as a person would: a printer or paper that is not offered cancels.
void EnterAnswer(HWND dialog, PrintState& s, const std::optional<lwplatform::PrintDialogChoice>& answer)
{
    // Clicks the real button, so the answer passes through PrintDialogProc and the same checks as
    // a person's input.
    const auto press = [dialog](int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); };
    if (!answer) {
        press(IDCANCEL);
        return;
    }
    const int printer = FindPrinter(s.printers, answer->printer);
    if (printer < 0) {
        press(IDCANCEL);
        return;
    }
    if (printer != s.printer) {
        SendDlgItemMessageA(dialog, PRINT_PRINTER, CB_SETCURSEL, static_cast<WPARAM>(printer), 0);
        // CB_SETCURSEL sends no notification, so the change is announced here. It refills the
        // paper and quality lists, which must happen before they are searched below.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(PRINT_PRINTER, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, PRINT_PRINTER)));
    }
    const int paper = IndexOfData(dialog, PRINT_PAPER, answer->paper);
    // A resolution of 0 means none was asked for and takes the first row of the list.
    const int quality = answer->resolution ? IndexOfData(dialog, PRINT_QUALITY, answer->resolution) : 0;
    if (paper < 0 || quality < 0) {
        press(IDCANCEL);
        return;
    }
    SendDlgItemMessageA(dialog, PRINT_PAPER, CB_SETCURSEL, static_cast<WPARAM>(paper), 0);
    SendDlgItemMessageA(dialog, PRINT_QUALITY, CB_SETCURSEL, static_cast<WPARAM>(quality), 0);
    press(answer->orientation == DMORIENT_LANDSCAPE ? PRINT_LANDSCAPE : PRINT_PORTRAIT);
    // A negative count becomes 0 instead of wrapping to a huge unsigned number. ReadFields refuses
    // 0, so pressing OK then leaves the dialog open.
    SetDlgItemInt(dialog, PRINT_COPIES, static_cast<UINT>(std::max(answer->copies, 0)), FALSE);
    press(IDOK);
}

lwplatform::PrintDialogRequest RequestOf(HWND owner, const PrintState& s)
{
    lwplatform::PrintDialogRequest r;
    r.owner = owner;
    r.flags = s.flags;
    for (const lwplatform::PrinterDescription& p : s.printers)
        r.printers.push_back(lwplatform::PrintDialogPrinter{p.name, p.papers, p.resolutions});
    r.current = s.choice;
    return r;
}

bool RunPrintDialog(HWND owner, PrintState& s, const lwplatform::PrintDialogHandler& hook)
{
    std::function<void(HWND)> enterAnswer;
    // The hook is called only once the dialog exists, and the request is built at that moment.
    // Capturing by reference is enough because the dialog runs within this call. Without a hook
    // enterAnswer stays empty.
    if (hook)
        enterAnswer = [&](HWND dialog) { EnterAnswer(dialog, s, hook(RequestOf(owner, s))); };
    return lwplatform::RunCommonDialog(owner, PrintDialogTemplate(s.flags), PrintDialogProc, reinterpret_cast<LPARAM>(&s),
                                       s.ended, enterAnswer) &&
           s.ok;
}

} // namespace

namespace lwplatform {

PrintDialogHandler SetPrintDialogHook(PrintDialogHandler hook)
{
    return HookWinPrintDialog().Set(std::move(hook));
}

std::string PaperName(short dmPaper)
{
    // QPageSize::id takes a Windows paper number, so 9 gives A4. Zero and negative numbers skip
    // the lookup and, like numbers Qt does not know, are shown as "Paper 0" and the like.
    const QPageSize::PageSizeId id = dmPaper > 0 ? QPageSize::id(dmPaper) : QPageSize::Custom;
    if (id == QPageSize::Custom)
        return "Paper " + std::to_string(dmPaper);
    return QPageSize::name(id).toStdString();
}

// The name in DEVNAMES decides. Settings that name another printer are dropped, so another
// printer's paper or quality is not applied. Without a usable DEVNAMES the printer is taken from
// the settings themselves.
PrintBlocks ReadPrintBlocks(HGLOBAL devNames, HGLOBAL devMode)
{
    PrintBlocks blocks;
    const std::string named = ReadDevNames(devNames);
    blocks.settings = ReadDevMode(devMode);
    if (!named.empty()) {
        blocks.device = named;
        if (blocks.settings && !EqualsNoCase(DeviceNameOf(blocks.settings->dmDeviceName), named))
            blocks.settings.reset(); // settings of another printer
    } else if (blocks.settings) {
        blocks.device = DeviceNameOf(blocks.settings->dmDeviceName);
    }
    return blocks;
}

} // namespace lwplatform

BOOL PrintDlgA(LPPRINTDLGA request)
{
    if (!lwplatform::AcceptCommonDialogRecord(request, {PRINTDLGA_SIZE_32, sizeof(PRINTDLGA)}))
        return FALSE;
    const bool returnDefault = (request->Flags & PD_RETURNDEFAULT) != 0;
    // PD_RETURNDEFAULT asks for new blocks for the default printer, so the caller must pass both
    // handles as null.
    if (returnDefault && (request->hDevMode || request->hDevNames)) {
        lwplatform::SetCommonDialogError(PDERR_INITFAILURE);
        return FALSE;
    }
    PrintState s;
    s.flags = request->Flags;
    s.printers = lwplatform::Printers();
    if (s.printers.empty()) {
        lwplatform::SetCommonDialogError(PDERR_NODEFAULTPRN);
        return FALSE;
    }
    // Empty blocks make StartFrom choose the default printer with its first paper and resolution.
    StartFrom(s, returnDefault ? lwplatform::PrintBlocks{}
                               : lwplatform::ReadPrintBlocks(request->hDevNames, request->hDevMode));
    if (!returnDefault) {
        // A copy is held for the whole run, so replacing the hook while the dialog is open does
        // not affect this call.
        const lwplatform::PrintDialogHandler hook = HookWinPrintDialog().Get();
        if (!hook && !lwplatform::ModalWindowCanBeAnswered())
            return FALSE; // nobody to answer: Cancel, error 0
        // On Cancel nothing has been written yet: the record keeps its blocks and flags.
        if (!RunPrintDialog(request->hwndOwner, s, hook))
            return FALSE;
        // The dialog has no fields for a selection, a page range or printing to a file, so these
        // flags are cleared; left set, they would tell the caller that the user had chosen them.
        request->Flags &= ~(PD_SELECTION | PD_PAGENUMS | PD_PRINTTOFILE);
    }
    return WriteBlocks(request, s) ? TRUE : FALSE;
}
