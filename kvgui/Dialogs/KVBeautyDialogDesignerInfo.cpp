/*
 * Shows the properties of a designed dialog, or of its focused control, in a small panel beside
 * it, and turns edits there into change records for the designer mode. The cell texts are the
 * panel's own state: Refresh fills them from the designer's records, SetMode copies them into the
 * list, and the list itself never keeps typed text. In browse mode an accepted edit goes straight
 * to ApplyChange and comes back through the change notification. In new-control mode edits only
 * collect in the cells until the first button sends them as one record. The mode bits decide which
 * of these paths runs and what the two buttons mean, so they must be set before anything is
 * refreshed.
 */
#include "kvgui/Dialogs/KVBeautyDialogDesignerInfo.h"

#include "kvgui/Dialogs/KVBeautyDialog.h"
#include "kvgui/Dialogs/KVBeautyDialogDesigner.h"
#include "kvgui/Dialogs/KVBeautyDialogDesignerMode.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KVStringAndIntTable.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinUser.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The index here is the row number used everywhere else: in the cells, in the switches of Validate
// and EditCell, and in Refresh. Row 3 is the position and row 4 the size, for instance, so moving
// a title means changing all of those places with it.
constexpr const char* kDesignerInfoRows[CKV_BeautyDialogDesignerInfo::kRows] = {
    "Name:",        "Type:",          "Template:", "Position:",      "Size:",
    "Client:",      "Create:",        "Address:",  "Handle:",        "Text:",
    "Style:",       "Style Ex:",      "State:",    "Info complete:", "General templates:",
    "Dialog templates:", "General controls:", "Directory:", "Dialog:", "Dialog ini flags:"};

// Both numbers are always passed; a format with a single %lld ignores the second, which callers
// give as 0. Two 64-bit values with the separators used here stay well below 64 characters.
CString DesignerInfoFormat(const char* format, long long a, long long b)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return CString(text);
}

// Two decimal integers from the text once the given characters are blanks (missing ones are 0).
void DesignerInfoTwoNumbers(const char* text, const char* blanks, const char* dropped, int* a, int* b)
{
    // Characters in dropped vanish and those in blanks become spaces, so "[10, 20]" turns into "10
    // 20" and gives 10 and 20, while "50 x 60" gives 50 and 60.
    std::string s;
    for (const char* c = text ? text : ""; *c; ++c) {
        if (std::strchr(dropped, *c))
            continue;
        s += std::strchr(blanks, *c) ? ' ' : *c;
    }
    *a = 0;
    *b = 0;
    // sscanf leaves an output alone when it finds no number for it, which is why both are zeroed
    // first: "7" gives 7 and 0, and plain words give 0 and 0.
    std::sscanf(s.c_str(), "%d %d", a, b);
}

// Refresh puts a star before a value taken from the live window instead of the record. The star
// has to go before a style text is parsed, or an untouched "*WS_CHILD" would not read as a flag
// name.
std::string DesignerInfoWithoutStars(const char* text)
{
    std::string s;
    for (const char* c = text ? text : ""; *c; ++c)
        if (*c != '*')
            s += *c;
    return s;
}

} // namespace

// The window goes down here, while the object is still of this class, so messages sent during the
// teardown still find this class's WindowProc and members.
CKV_BeautyDialogDesignerInfo::~CKV_BeautyDialogDesignerInfo()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

const char* CKV_BeautyDialogDesignerInfo::RowName(int row)
{
    return row >= 0 && row < kRows ? kDesignerInfoRows[row] : "";
}

// Needs a dialog whose window already exists. The panel opens against the dialog's right edge with
// the same height: a dialog at (100, 100) to (500, 400) gets a panel at (500, 100), 200 wide and
// 300 high.
BOOL CKV_BeautyDialogDesignerInfo::Create(CWnd* dialog)
{
    if (!dialog || !dialog->GetSafeHwnd())
        return FALSE;
    // The pointer is kept but not owned; the dialog object has to outlive its use by the panel.
    m_dialog = dialog;
    const char* className = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_ARROW),
                                                reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
    RECT r{};
    dialog->GetWindowRect(&r);
    HWND owner = ::GetParent(dialog->GetSafeHwnd());
    if (!CreateEx(0x10181, className, "Info", 0x90C400C4, r.right, r.top, 200, r.bottom - r.top, owner, 0))
        return FALSE;
    RECT c{};
    GetClientRect(&c);
    // The bottom 103 pixels are kept free of the list: 80 for the message box and 23 for the
    // buttons. Layout repeats these numbers and must change together with them.
    HINSTANCE instance = nullptr;
    m_list = ::CreateWindowExA(0, "SysListView32", "", 0x50810201, c.left, c.top, c.right - c.left,
                               c.bottom - 103 - c.top, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(KVDI_LIST_ID)),
                               instance, nullptr);
    if (m_list) {
        // A list view edits only the item's own text, which is column 0, so the value has to be
        // column 0 and the property title a subitem.
        LVCOLUMNA column{};
        column.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.cx = 150;
        column.pszText = const_cast<char*>("Value");
        ::SendMessageA(m_list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
        column.cx = 85;
        column.iSubItem = 1;
        column.pszText = const_cast<char*>("Property");
        ::SendMessageA(m_list, LVM_INSERTCOLUMNA, 1, reinterpret_cast<LPARAM>(&column));
        // Only the display order is swapped, so the title reads first on the left; messages still
        // address the value as subitem 0.
        int order[2] = {1, 0};
        ::SendMessageA(m_list, LVM_SETCOLUMNORDERARRAY, 2, reinterpret_cast<LPARAM>(order));
        // Every row is inserted now with an empty value, because LVM_SETITEMTEXT, which SetMode
        // uses later, can only write to an item that exists.
        for (int row = 0; row < kRows; ++row) {
            LVITEMA item{};
            item.mask = LVIF_TEXT;
            item.iItem = row;
            item.pszText = const_cast<char*>("");
            ::SendMessageA(m_list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
            item.iSubItem = 1;
            item.pszText = const_cast<char*>(kDesignerInfoRows[row]);
            ::SendMessageA(m_list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        }
    }
    HGDIOBJ font = ::GetStockObject(DEFAULT_GUI_FONT);
    m_messageBox = ::CreateWindowExA(0, "Edit", "", 0x50200844, c.left, c.bottom - 103, c.right - c.left, 80, m_hWnd,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(KVDI_MESSAGE_ID)), instance, nullptr);
    const int half = (c.right - c.left) / 2;
    m_first = ::CreateWindowExA(0, "Button", "&New", 0x50000000, c.left, c.bottom - 23, half, 23, m_hWnd,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(KVDI_FIRST_BUTTON_ID)), instance, nullptr);
    m_second = ::CreateWindowExA(0, "Button", "&Exit", 0x50000000, c.left + half, c.bottom - 23, half, 23, m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(KVDI_SECOND_BUTTON_ID)), instance, nullptr);
    for (HWND child : {m_messageBox, m_first, m_second})
        if (child)
            ::SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    // The hint and the mode are set after the child windows exist, since both write into them.
    ShowMessage(kDesignerInfoNewHint);
    SetMode(KVDI_BROWSE);
    FocusDialog();
    return TRUE;
}

// Called after an edit or a button has done its work, so that keyboard input goes back to the
// dialog being designed.
void CKV_BeautyDialogDesignerInfo::FocusDialog()
{
    if (m_dialog && m_dialog->GetSafeHwnd())
        ::SetFocus(m_dialog->GetSafeHwnd());
}

// The text is remembered even when there is no message box to show it; null counts as empty.
void CKV_BeautyDialogDesignerInfo::ShowMessage(const char* text)
{
    m_message = text ? text : "";
    if (m_messageBox)
        ::SetWindowTextA(m_messageBox, m_message);
}

// An id other than the two button ids gives an empty text.
CString CKV_BeautyDialogDesignerInfo::GetButtonText(int id) const
{
    HWND button = id == KVDI_FIRST_BUTTON_ID ? m_first : id == KVDI_SECOND_BUTTON_ID ? m_second : nullptr;
    char text[64] = {};
    if (button)
        ::GetWindowTextA(button, text, sizeof text);
    return CString(text);
}

void CKV_BeautyDialogDesignerInfo::ClearCells()
{
    for (CString& cell : m_cells)
        cell = "";
}

// WM_SIZE can arrive while CreateEx is still running, before the children are made, hence the test
// of each handle.
void CKV_BeautyDialogDesignerInfo::Layout()
{
    RECT c{};
    GetClientRect(&c);
    const int width = c.right - c.left, height = c.bottom - c.top, half = width / 2;
    if (m_list)
        ::MoveWindow(m_list, c.left, c.top, width, height - 103, TRUE);
    if (m_messageBox)
        ::MoveWindow(m_messageBox, c.left, c.bottom - 103, width, 80, TRUE);
    if (m_first)
        ::MoveWindow(m_first, c.left, c.bottom - 23, half, 23, TRUE);
    if (m_second)
        ::MoveWindow(m_second, c.left + half, c.bottom - 23, half, 23, TRUE);
}

// Switches the mode and then copies the cells to the list. With 0 neither branch runs, so the mode
// stays and only the list is redrawn; callers use that after changing cells. If both mode bits are
// given, new-control wins.
void CKV_BeautyDialogDesignerInfo::SetMode(DWORD bits)
{
    if (bits & KVDI_NEW_CONTROL) {
        // The starting values are in the form the parsers read: "[0, 0]" and "50 x 50" become the
        // rectangle (0, 0, 50, 50). The template placeholder stays until a name is entered that
        // HasControlTemplate accepts.
        ClearCells();
        m_cells[0] = "IDC_NEW";
        m_cells[3] = "[0, 0]";
        m_cells[4] = "50 x 50";
        m_cells[10] = "WS_CHILD | WS_VISIBLE";
        m_cells[1] = "unknown";
        m_cells[2] = "<required>";
        ShowMessage(kDesignerInfoSubmitHint);
        if (m_first)
            ::SetWindowTextA(m_first, "C&reate");
        if (m_second)
            ::SetWindowTextA(m_second, "&Cancel");
        m_state = (m_state & ~0xFu) | KVDI_NEW_CONTROL;
    } else if (bits & KVDI_BROWSE) {
        // The browse bit must be set before Refresh, which returns at once without it.
        m_state = (m_state & ~0xEu) | KVDI_BROWSE;
        Refresh();
        ShowMessage((bits & KVDI_CREATED) ? kDesignerInfoCreated : kDesignerInfoNewHint);
        if (m_first)
            ::SetWindowTextA(m_first, "&New");
        if (m_second)
            ::SetWindowTextA(m_second, "&Exit");
    }
    // Subitem 0 is the value column. This also restores the old text of a row whose edit was
    // refused in new-control mode.
    if (m_list)
        for (int row = 0; row < kRows; ++row) {
            LVITEMA item{};
            item.pszText = const_cast<char*>(m_cells[static_cast<std::size_t>(row)].GetString());
            ::SendMessageA(m_list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        }
}

// Rebuilds all cells from the designer's records. Without the browse bit it does nothing; without
// a designer dialog or the flag table the cells stay empty and neither "shows" bit is set.
void CKV_BeautyDialogDesignerInfo::Refresh()
{
    if (!(m_state & KVDI_BROWSE))
        return;
    ClearCells();
    // EditCell reads these bits to decide whether a change is meant for the control or the dialog,
    // so they must match what the cells show.
    m_state &= ~(KVDI_SHOWS_CONTROL | KVDI_SHOWS_DIALOG);
    auto* dialog = dynamic_cast<CKV_BeautyDialog*>(m_dialog);
    if (!dialog || !g_pKVFlagTable)
        return;
    CKV_BeautyDialogDesigner* designer = dialog;
    // Controls without a live window or without the focus flag are skipped. If several carry the
    // flag, the last one in the list overwrites the others.
    for (int i = 0; i < designer->GetControlCount(); ++i) {
        ControlInfo c;
        if (!designer->GetControlInfo(i, &c) || !c.handle || !::IsWindow(c.handle) ||
            !(c.designerFlags & KVDM_FOCUSED))
            continue;
        m_cells[0] = c.name;
        m_cells[1] = c.type;
        m_cells[2] = c.templateName;
        m_cells[3] = DesignerInfoFormat("[%lld, %lld]", c.position.left, c.position.top);
        m_cells[4] = DesignerInfoFormat("%lld x %lld", c.position.right - c.position.left,
                                        c.position.bottom - c.position.top);
        m_cells[6] = DesignerInfoFormat("%lld", c.create ? 1 : 0, 0);
        char text[600];
        // The whole pointer value (the window object lives in a 64-bit address space); handles are
        // 32-bit values.
        std::snprintf(text, sizeof text, "0x%" PRIXPTR, reinterpret_cast<std::uintptr_t>(c.window));
        m_cells[7] = text;
        std::snprintf(text, sizeof text, "0x%X",
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(c.handle) & 0xFFFFFFFFu));
        m_cells[8] = text;
        if (!c.text.IsEmpty()) {
            m_cells[9] = c.text;
        } else {
            // With no text in the record, the window's current text is shown behind a star, cut to
            // 511 characters.
            char windowText[512] = {};
            ::GetWindowTextA(c.handle, windowText, sizeof windowText);
            m_cells[9] = CString(("*" + std::string(windowText)).c_str());
        }
        CString style, exStyle;
        const DWORD liveStyle = static_cast<DWORD>(::GetWindowLongPtrA(c.handle, GWL_STYLE));
        const DWORD liveExStyle = static_cast<DWORD>(::GetWindowLongPtrA(c.handle, GWL_EXSTYLE));
        // A style of 0 on a control the dialog does not create means the record sets none, so the
        // window's live style is shown with a star. For a created control 0 is shown as the
        // record's own value.
        const bool styleFromWindow = c.style == 0 && !c.create;
        // If the flags cannot be put into names, the number is shown in decimal. Widened to long
        // long, 0x80000000 prints as 2147483648 and not as a negative number.
        if (!g_pKVFlagTable->StyleToText(styleFromWindow ? liveStyle : c.style, &style, c.handle))
            style = DesignerInfoFormat("%lld", styleFromWindow ? liveStyle : c.style, 0);
        m_cells[10] = styleFromWindow ? CString(("*" + std::string(style.GetString())).c_str()) : style;
        // Unlike the plain style, an extended style of 0 is taken from the window whether or not
        // the control is created.
        const bool exFromWindow = c.exStyle == 0;
        if (!g_pKVFlagTable->ExStyleToText(exFromWindow ? liveExStyle : c.exStyle, &exStyle))
            exStyle = DesignerInfoFormat("%lld", exFromWindow ? liveExStyle : c.exStyle, 0);
        m_cells[11] = exFromWindow ? CString(("*" + std::string(exStyle.GetString())).c_str()) : exStyle;
        m_cells[12] = DesignerInfoFormat("%lld", static_cast<long long>(c.designerFlags), 0);
        m_cells[13] = DesignerInfoFormat("%lld", c.valid, 0);
        m_state |= KVDI_SHOWS_CONTROL;
    }
    // The file names, folder and flags belong to the dialog and are filled in even while a control
    // is shown; the other dialog rows are used only when no focused control was found.
    DialogInfo d;
    designer->GetDialogInfo(&d);
    m_cells[14] = d.controlTemplateFile;
    m_cells[15] = d.dialogControlTemplateFile;
    m_cells[16] = d.generalControlsFile;
    if (!(m_state & KVDI_SHOWS_CONTROL)) {
        m_cells[0] = d.name;
        m_cells[2] = d.templateName;
        m_cells[3] = DesignerInfoFormat("[%lld, %lld]", d.position.left, d.position.top);
        m_cells[4] = DesignerInfoFormat("%lld x %lld", d.position.right - d.position.left,
                                        d.position.bottom - d.position.top);
        m_cells[5] = DesignerInfoFormat("%lld x %lld", d.clientRect.right - d.clientRect.left,
                                        d.clientRect.bottom - d.clientRect.top);
        if (!d.text.IsEmpty()) {
            m_cells[9] = d.text;
        } else {
            char windowText[512] = {};
            ::GetWindowTextA(dialog->GetSafeHwnd(), windowText, sizeof windowText);
            m_cells[9] = CString(("*" + std::string(windowText)).c_str());
        }
        m_cells[12] = DesignerInfoFormat("%lld", static_cast<long long>(d.designerFlags), 0);
        m_state |= KVDI_SHOWS_DIALOG;
    }
    m_cells[17] = designer->GetFolder();
    m_cells[18] = designer->GetFileName();
    m_cells[19] = d.dialogIniFlags;
}

// Brings typed text into the cell's form: "10,20" becomes "[10, 20]" and "5" becomes "[5, 0]".
CString CKV_BeautyDialogDesignerInfo::ParsePosition(const char* text)
{
    int x = 0, y = 0;
    DesignerInfoTwoNumbers(text, ",", "[]", &x, &y);
    return DesignerInfoFormat("[%lld, %lld]", x, y);
}

CString CKV_BeautyDialogDesignerInfo::ParseSize(const char* text)
{
    int w = 0, h = 0;
    DesignerInfoTwoNumbers(text, "x,", "", &w, &h);
    return DesignerInfoFormat("%lld x %lld", w, h);
}

// Tells whether a row takes the text, and gives it back in cell form. The value may be written
// even when the answer is false, so callers must look at the result first.
bool CKV_BeautyDialogDesignerInfo::Validate(int row, const char* text, CString* value)
{
    auto* dialog = dynamic_cast<CKV_BeautyDialog*>(m_dialog);
    if (!dialog)
        return false;
    CKV_BeautyDialogDesigner* designer = dialog;
    switch (row) {
    case 0:
        *value = text;
        return designer->CheckControlName(text, false);
    case 2:
        *value = text;
        return designer->HasControlTemplate(text);
    case 3:
        *value = ParsePosition(text);
        // Position and size accept any text, as missing numbers simply read as 0.
        return true;
    case 4:
        *value = ParseSize(text);
        return true;
    case 9:
        *value = text;
        return true;
    case 14:
    case 15:
    case 16:
        // File names follow the loader's rule: they stay inside the skin folder.
        *value = text;
        return IsSkinFileName(text);
    case 10:
    case 11: {
        *value = text;
        const std::string bare = DesignerInfoWithoutStars(text);
        DWORD flags = 0;
        // An empty style text is accepted; otherwise the flag table must understand it once the
        // stars are gone.
        return bare.empty() || (g_pKVFlagTable && g_pKVFlagTable->ParseFlagText(bare.c_str(), &flags));
    }
    // The remaining rows, such as type, address and handle, are for display only and refuse every
    // edit.
    default:
        return false;
    }
}

// Takes the new text only for a row that is really 3 or 4, and the cell for the other. Editing the
// position to "[10, 20]" with a size cell of "50 x 60" gives (10, 20, 60, 80). Passing -1 for both
// reads both cells.
RECT CKV_BeautyDialogDesignerInfo::RectFromCells(int positionRow, const char* position, int sizeRow,
                                                 const char* size) const
{
    int x = 0, y = 0, w = 0, h = 0;
    DesignerInfoTwoNumbers(positionRow == 3 && position ? position : m_cells[3].GetString(), ",", "[]", &x, &y);
    DesignerInfoTwoNumbers(sizeRow == 4 && size ? size : m_cells[4].GetString(), "x,", "", &w, &h);
    return RECT{x, y, x + w, y + h};
}

DWORD CKV_BeautyDialogDesignerInfo::StyleFromCell(const CString& text) const
{
    const std::string bare = DesignerInfoWithoutStars(text);
    DWORD flags = 0;
    if (g_pKVFlagTable && g_pKVFlagTable->ParseFlagText(bare.c_str(), &flags))
        return flags;
    // Reads back the decimal form Refresh falls back to; text without a leading number gives 0.
    unsigned value = 0;
    std::sscanf(bare.c_str(), "%u", &value);
    return value;
}

// Handles a finished label edit. The text is null when the user cancelled the edit, and then
// nothing changes.
void CKV_BeautyDialogDesignerInfo::EditCell(int row, const char* text)
{
    if (!text || row < 0 || row >= kRows)
        return;
    CString value;
    const bool valid = Validate(row, text, &value);
    // While a control is being composed, a valid value goes only into its cell, and a refused one
    // leaves the cell as it was and shows a message. The dialog is not touched until the first
    // button is pressed.
    if (m_state & KVDI_NEW_CONTROL) {
        if (valid)
            m_cells[static_cast<std::size_t>(row)] = value;
        else
            ShowMessage(kDesignerInfoInvalid);
        SetMode(0);
        return;
    }
    // An existing control or dialog cannot be renamed here, and a refused value is dropped without
    // a message.
    if (row == 0 || !valid)
        return;
    auto* mode = dynamic_cast<CKV_BeautyDialogDesignerMode*>(m_dialog);
    if (!mode)
        return;
    ChangeRecord change;
    switch (row) {
    case 2:
        change.templateName = value;
        change.kind = KVDM_TEMPLATE;
        break;
    case 3:
    case 4:
        // The same row and value are passed twice; RectFromCells picks the half that was edited
        // and takes the other from its cell.
        change.rect = RectFromCells(row, value, row, value);
        change.kind = KVDM_POSITION;
        break;
    case 9:
        change.text = value;
        change.kind = KVDM_TEXT;
        break;
    case 10:
        change.style = StyleFromCell(value);
        change.kind = KVDM_STYLE;
        break;
    case 11:
        change.exStyle = StyleFromCell(value);
        change.kind = KVDM_EXSTYLE;
        break;
    case 14:
        change.generalTemplates = value;
        change.kind = KVDM_GENERAL_TEMPLATES;
        break;
    case 15:
        change.dialogTemplates = value;
        change.kind = KVDM_DIALOG_TEMPLATES;
        break;
    case 16:
        change.generalControls = value;
        change.kind = KVDM_GENERAL_CONTROLS;
        break;
    default:
        return;
    }
    // The cells are not written here; they follow when OnDesignerChanged reads the records again.
    // The second argument is 1 when the panel shows a control and 0 when it shows the dialog.
    mode->ApplyChange(&change, (m_state & KVDI_SHOWS_CONTROL) ? 1 : 0);
    FocusDialog();
}

// In browse mode this button is "New" and only opens the blank form; in new-control mode it is
// "Create" and sends the collected cells.
void CKV_BeautyDialogDesignerInfo::PressFirstButton()
{
    if (m_state & KVDI_BROWSE) {
        SetMode(KVDI_NEW_CONTROL);
        return;
    }
    auto* mode = dynamic_cast<CKV_BeautyDialogDesignerMode*>(m_dialog);
    if (!mode)
        return;
    ChangeRecord change;
    change.kind = KVDM_NEW;
    change.name = m_cells[0];
    change.rect = RectFromCells(-1, nullptr, -1, nullptr);
    change.style = StyleFromCell(m_cells[10]);
    change.exStyle = StyleFromCell(m_cells[11]);
    change.templateName = m_cells[2];
    change.text = m_cells[9];
    // The mode is still new-control during this call, so a change notification arriving from it
    // does not overwrite the cells.
    const bool made = mode->ApplyChange(&change, 1);
    FocusDialog();
    // Success returns to browse mode, which refreshes the cells. After a failure the form stays
    // open with its entries, so they can be corrected and sent again.
    if (made)
        SetMode(KVDI_BROWSE | KVDI_CREATED);
    else
        ShowMessage(kDesignerInfoRejected);
}

// In browse mode this is "Exit" and ends the designer mode; otherwise it is "Cancel", and going
// back to browse mode discards the entries as Refresh clears the cells.
void CKV_BeautyDialogDesignerInfo::PressSecondButton()
{
    if (m_state & KVDI_BROWSE) {
        if (auto* mode = dynamic_cast<CKV_BeautyDialogDesignerMode*>(m_dialog))
            mode->SetDesignerMode(false);
        return;
    }
    SetMode(KVDI_BROWSE);
}

void CKV_BeautyDialogDesignerInfo::OnDesignerText(CKV_Sender*, const char* text)
{
    ShowMessage(text);
}

void CKV_BeautyDialogDesignerInfo::OnDesignerChanged(CKV_Sender*)
{
    // Entries for a new control live only in the cells, so a refresh in that mode would lose them.
    if (!(m_state & KVDI_NEW_CONTROL)) {
        Refresh();
        SetMode(0); // shows the cells in the list
    }
}

LRESULT CKV_BeautyDialogDesignerInfo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // Swallowed because the default handling would destroy the window; the panel is left through
    // its Exit button instead.
    case WM_CLOSE:
        return 0;
    case WM_SIZE: {
        // The base class handles the new size first, then the children are fitted to the resulting
        // client area.
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        Layout();
        return result;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == KVDI_FIRST_BUTTON_ID && HIWORD(wParam) == BN_CLICKED) {
            PressFirstButton();
            return 0;
        }
        if (LOWORD(wParam) == KVDI_SECOND_BUTTON_ID && HIWORD(wParam) == BN_CLICKED) {
            PressSecondButton();
            return 0;
        }
        break;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->idFrom == static_cast<UINT_PTR>(KVDI_LIST_ID) && header->code == LVN_ENDLABELEDITA) {
            // NMLVDISPINFOA starts with an NMHDR, so the cast is valid once the id and code have
            // matched.
            const auto* info = reinterpret_cast<const NMLVDISPINFOA*>(lParam);
            EditCell(info->item.iItem, info->item.pszText);
            return 0; // the list never takes the text itself
        }
        break;
    }
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// Tab pressed in the panel or any window below it, including the list's edit field, returns to the
// dialog. TRUE marks the key as handled, so it is not passed on to the focused control.
BOOL CKV_BeautyDialogDesignerInfo::PreTranslateMessage(MSG* msg)
{
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_TAB &&
        (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
        FocusDialog();
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}
