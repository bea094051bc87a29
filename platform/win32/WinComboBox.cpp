// The "ComboBox" class: drop-down (an "Edit" field, id 1001) and drop-down list combo boxes with
// their list in a "ComboLBox" popup; owner-drawn items and field (CBS_OWNERDRAWFIXED), typing in
// an owner-drawn box asked through WM_CHARTOITEM. A box whose field is destroyed by someone else
// forgets it and goes on as a drop-down list.
#include "platform/win32/WinControlInternal.h"

#include "platform/win32/WinSystem.h"

namespace lwplatform::controls {

namespace {

// An open list shows at most this many rows until CB_SETMINVISIBLE sets another limit.
constexpr int kDefaultMinVisible = 30;
// Width of the sunken border on each side; FieldHeight, ButtonRect and FieldRect have to use the
// same value, or the field and the drawn edge overlap.
constexpr int kEdge = 2;

// State of one box, held through a shared pointer because a notification may let the owner destroy
// the window in the middle of a function. Code that goes on after such a message tests alive
// first. The popup list stores the items; this struct keeps which of them the field shows.
struct ComboState : ControlState {
    HWND list = nullptr;
    HWND edit = nullptr; // drop-down combo boxes
    bool dropped = false;
    int minVisible = kDefaultMinVisible;
    // Set by CB_SETITEMHEIGHT with item -1. It is the height of the whole window, edges included,
    // and wins over measuredField.
    int fieldHeight = 0; // 0: from the font
    int measuredField = 0; // the owner's WM_MEASUREITEM answer for the field (item -1)
    bool fieldMeasured = false;
    // Item shown in the field, -1 for none. While the list is open its own cursor may differ from
    // this; Close either takes the cursor over or puts it back.
    int selection = -1;
    // True while SetEditText writes, so that the EN_CHANGE this causes is not passed on as the
    // user's typing.
    bool settingEdit = false;
    // Set only when the box itself keeps the focus, not when an edit field takes it; PaintField
    // uses it for the highlight.
    bool focused = false;
};

using ComboPtr = std::shared_ptr<ComboState>;

bool IsDropDownList(HWND window)
{
    // The combo box kind is a number in the two lowest style bits, not a flag each: CBS_DROPDOWN
    // is 2 and CBS_DROPDOWNLIST is 3, so a plain bit test would take a drop-down for a drop-down
    // list.
    return (StyleOf(window) & 0x3u) == CBS_DROPDOWNLIST;
}

// The owner-draw styles count whenever they are set, also when added after creation.
bool OwnerDrawn(HWND window)
{
    return (StyleOf(window) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
}

// Shows the chosen item in a field of its own: a drop-down list, or a box whose edit is gone.
bool ListLike(HWND window, const ComboState& s)
{
    return IsDropDownList(window) || !s.edit;
}

// Height of the whole window. An explicit height is returned as it is; otherwise the owner's
// answer or the font's line height gets 2 + 2 * 2 pixels added, so a line of 13 gives 19 and a
// measured item of 20 gives 26.
int FieldHeight(const ComboState& s)
{
    if (s.fieldHeight > 0)
        return s.fieldHeight;
    const int inner = s.measuredField > 0 ? s.measuredField : LineHeightOf(FontOf(s));
    return inner + 2 + 2 * kEdge;
}

// Applies FieldHeight again after something it depends on has changed, such as the font or the
// owner's answer, and leaves width and position alone.
void KeepHeight(HWND window, const ComboState& s)
{
    RECT r{};
    GetWindowRect(window, &r);
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, FieldHeight(s), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int ButtonWidth()
{
    return GetSystemMetrics(SM_CXVSCROLL);
}

// Shares its left side with the right side of FieldRect. In a client area 100 wide with a 17 pixel
// scroll bar width, the button runs from 81 to 98 and the field from 2 to 81.
RECT ButtonRect(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    return RECT{client.right - kEdge - ButtonWidth(), kEdge, client.right - kEdge, client.bottom - kEdge};
}

RECT FieldRect(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    return RECT{kEdge, kEdge, client.right - kEdge - ButtonWidth(), client.bottom - kEdge};
}

// Asks the owner of an owner-drawn box once for the field's height (WM_MEASUREITEM, item -1).
void MeasureField(HWND window, const ComboPtr& s)
{
    if (s->fieldMeasured || !OwnerDrawn(window))
        return;
    // Set before the message goes out, so that a paint or another request caused by the owner's
    // handler does not ask a second time.
    s->fieldMeasured = true;
    const RECT field = FieldRect(window);
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_COMBOBOX;
    mis.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
    mis.itemID = static_cast<UINT>(-1);
    mis.itemWidth = static_cast<UINT>(std::max<LONG>(0, field.right - field.left));
    // Proposes the present inner height, the reverse of the sum in FieldHeight: 19 gives 13 back.
    // An owner that leaves the value alone therefore keeps the box as high as it was.
    mis.itemHeight = static_cast<UINT>(FieldHeight(*s) - 2 - 2 * kEdge);
    if (HWND owner = NotifyTarget(window))
        SendMessageA(owner, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    // An answer of 0 or above 255 is ignored and the font keeps deciding the height. The alive
    // test comes first because the owner may have destroyed the box while answering.
    if (!s->alive || mis.itemHeight == 0 || mis.itemHeight > 255)
        return;
    s->measuredField = static_cast<int>(mis.itemHeight);
    KeepHeight(window, *s);
}

int Count(const ComboState& s)
{
    return static_cast<int>(SendMessageA(s.list, LB_GETCOUNT, 0, 0));
}

std::string ItemText(const ComboState& s, int index)
{
    // The list answers LB_ERR, a negative number, for an index it does not have; the caller then
    // gets an empty text.
    const LRESULT length = SendMessageA(s.list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0)
        return std::string();
    // One byte more than the length, because LB_GETTEXT also writes the terminating null; the
    // resize below takes it off again.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(s.list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

void SetEditText(ComboState& s, const std::string& text)
{
    if (!s.edit)
        return;
    // The edit control sends EN_CHANGE from within SetWindowTextA, so the flag has to stand around
    // the call for WM_COMMAND to see it.
    s.settingEdit = true;
    SetWindowTextA(s.edit, text.c_str());
    // Selects the whole text, so that the next typed character replaces it.
    SendMessageA(s.edit, EM_SETSEL, 0, -1);
    s.settingEdit = false;
}

// Shows an item in the field (no notification).
void SetSelection(HWND window, ComboState& s, int index)
{
    // Keeps three places in step: this index, the list's cursor and the edit's text. Index -1
    // clears all three. Callers check the range beforehand and send CBN_SELCHANGE themselves when
    // the change was the user's.
    s.selection = index;
    SendMessageA(s.list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SetEditText(s, index >= 0 ? ItemText(s, index) : std::string());
    Redraw(window);
}

void PlaceEdit(HWND window, const ComboState& s)
{
    if (!s.edit)
        return;
    const RECT field = FieldRect(window);
    // One pixel inside the field at the left, top and bottom. The lower bound of 0 keeps a box
    // narrower than its button from asking for a negative size.
    MoveWindow(s.edit, field.left + 1, field.top + 1, std::max<LONG>(0, field.right - field.left - 1),
               std::max<LONG>(0, field.bottom - field.top - 2), TRUE);
}

// The width the open list needs to show its widest item whole, in the list's font: the text with
// the list's indent on both sides, its frame, and its scroll bar when not every item shows. 0 for
// an owner-drawn list, whose owner draws (and sizes) the items.
int ListWidthForItems(HWND window, const ComboState& s)
{
    if (OwnerDrawn(window))
        return 0;
    HDC dc = GetDC(s.list);
    if (!dc)
        return 0;
    // A fresh device context has the system font selected, so the list's own font must go in
    // before measuring. A null answer means the list uses the system font, and then nothing is
    // selected.
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(s.list, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    int widest = 0;
    for (int i = 0; i < Count(s); ++i) {
        const std::string text = ItemText(s, i);
        SIZE size{};
        if (GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size))
            widest = std::max<int>(widest, size.cx);
    }
    // The old font goes back in before the context is released, so the list's font is not left
    // selected in it.
    if (old)
        SelectObject(dc, old);
    ReleaseDC(s.list, dc);
    constexpr int kIndentsAndFrame = 2 * 2 + 2 * 1 + 2;
    // With 40 items and a limit of 30 the bar is counted: a widest text of 120 and a bar of 17
    // give 120 + 8 + 17 = 145. With 30 items or fewer the result is 128.
    const int bar = Count(s) > std::max(1, s.minVisible) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    return widest + kIndentsAndFrame + bar;
}

// The list's rectangle on screen: below the field, above it when the work area has no room; as
// wide as the field, or as its widest item needs, moved left where it would pass the work area's
// right edge.
RECT ListPlace(HWND window, const ComboState& s)
{
    RECT combo{};
    GetWindowRect(window, &combo);
    // An empty list still opens one row high, and 45 items with a limit of 30 give 30 rows. The
    // inner maximum keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    const int items = std::clamp(Count(s), 1, std::max(1, s.minVisible));
    const int itemHeight = static_cast<int>(SendMessageA(s.list, LB_GETITEMHEIGHT, 0, 0));
    const int height = items * itemHeight + 2;
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    int top = combo.bottom;
    // A box from 880 to 900 with a list 392 high and a work area from 0 to 1040: 1292 is too low,
    // 880 - 392 = 488 fits, so the list opens at 488. When neither side has room it stays below.
    if (top + height > work.bottom && combo.top - height >= work.top)
        top = combo.top - height;
    const int width = std::max<int>(combo.right - combo.left, ListWidthForItems(window, s));
    int left = combo.left;
    // At left 1800 a width of 200 passes a right edge of 1920, so the list starts at 1720. A list
    // wider than the work area starts at the area's left edge.
    if (left + width > work.right)
        left = std::max<int>(work.left, work.right - width);
    return RECT{left, top, left + width, top + height};
}

void Drop(HWND window, const ComboPtr& s)
{
    if (s->dropped || !Enabled(window))
        return;
    // Comes before the list is placed, because the owner's answer can change the height of the box
    // and with it the edge the list hangs from.
    MeasureField(window, s);
    if (!s->alive)
        return;
    // Sent before the items are counted and measured, so an owner may fill the list in its handler
    // and the popup still gets the right size.
    NotifyCommand(window, CBN_DROPDOWN);
    if (!s->alive)
        return;
    SendMessageA(s->list, LB_SETCURSEL, static_cast<WPARAM>(s->selection), 0);
    const RECT place = ListPlace(window, *s);
    // From here on ItemMessage no longer copies the list's cursor into selection, since the cursor
    // is now just a candidate.
    s->dropped = true;
    SetWindowPos(s->list, HWND_TOPMOST, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Done after the sizing, because how far the list can scroll depends on the number of rows it
    // shows.
    if (s->selection >= 0)
        SendMessageA(s->list, LB_SETTOPINDEX, static_cast<WPARAM>(s->selection), 0);
    // While the list is open, mouse input goes to it instead of to the window under the pointer.
    SetCapture(s->list);
    Redraw(window);
}

// Closes the list; a choice of another item than the shown one selects it and notifies. A choice
// then sends CBN_SELENDOK (the selection and the window text are already the chosen item's), a
// close without one CBN_SELENDCANCEL; CBN_CLOSEUP comes last.
void Close(HWND window, const ComboPtr& s, bool choose)
{
    if (!s->dropped)
        return;
    // Cleared before anything else: releasing the capture or hiding the list can lead back here,
    // and the nested call then returns at the test above instead of notifying twice.
    s->dropped = false;
    // Gives up the capture only if the list still holds it; another window may have taken it in
    // the meantime.
    if (GetCapture() == s->list)
        ReleaseCapture();
    ShowWindow(s->list, SW_HIDE);
    const int chosen = static_cast<int>(SendMessageA(s->list, LB_GETCURSEL, 0, 0));
    // Accepting a list without a cursor counts as a cancel. With selection 2 and the cursor on 5,
    // accepting shows 5 and sends CBN_SELCHANGE first; accepting with the cursor still on 2 skips
    // that notice but ends with CBN_SELENDOK.
    const bool chose = choose && chosen >= 0;
    if (chose && chosen != s->selection) {
        SetSelection(window, *s, chosen);
        NotifyCommand(window, CBN_SELCHANGE);
        if (!s->alive)
            return;
    } else if (!chose) {
        // The cursor may have wandered while the list was open; it returns to the shown item so
        // that the next key step starts from there.
        SendMessageA(s->list, LB_SETCURSEL, static_cast<WPARAM>(s->selection), 0);
    }
    Redraw(window);
    NotifyCommand(window, chose ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (s->alive)
        NotifyCommand(window, CBN_CLOSEUP);
}

// A key that moves the selection while the list is closed: the user's change notifies.
void StepSelection(HWND window, const ComboPtr& s, UINT message, WPARAM key)
{
    // The list does the moving or searching, even while hidden, and the result is read from its
    // cursor. A key that leads nowhere, as Down on the last item does, leaves the cursor equal to
    // selection and sends no notice.
    SendMessageA(s->list, message, key, 0);
    const int now = static_cast<int>(SendMessageA(s->list, LB_GETCURSEL, 0, 0));
    if (now < 0 || now == s->selection)
        return;
    SetSelection(window, *s, now);
    NotifyCommand(window, CBN_SELCHANGE);
}

// In an open list the letter moves just the list's cursor and the field follows when the list
// closes; in a closed one it changes the selection at once.
void LetterSearch(HWND window, const ComboPtr& s, WPARAM key)
{
    if (s->dropped)
        SendMessageA(s->list, WM_CHAR, key, 0);
    else
        StepSelection(window, s, WM_CHAR, key);
}

// A typed character. An owner-drawn box asks its own window procedure first (WM_CHARTOITEM, so a
// subclass can keep typing off some items): -1 takes the letter search, -2 and indexes out of
// range select nothing, an index selects that item as the user's change.
void TypedCharacter(HWND window, const ComboPtr& s, WPARAM key)
{
    if (!OwnerDrawn(window)) {
        LetterSearch(window, s, key);
        return;
    }
    const int caret = static_cast<int>(SendMessageA(s->list, LB_GETCURSEL, 0, 0));
    // The message carries the character in the low word and the list's cursor in the high word. It
    // goes to the box's own window, where InputMessage answers -1 unless a subclass answers first.
    const LRESULT answer = SendMessageA(window, WM_CHARTOITEM, MAKEWPARAM(LOWORD(key), caret),
                                        reinterpret_cast<LPARAM>(s->list));
    if (!s->alive)
        return;
    if (answer == -1) {
        LetterSearch(window, s, key);
        return;
    }
    if (answer < 0 || answer >= Count(*s))
        return;
    const int index = static_cast<int>(answer);
    // In an open list the answer only moves the cursor; Close turns it into a selection and
    // notifies.
    if (s->dropped) {
        SendMessageA(s->list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        return;
    }
    if (index == s->selection)
        return;
    SetSelection(window, *s, index);
    NotifyCommand(window, CBN_SELCHANGE);
}

bool IsNavigation(WPARAM key)
{
    return key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT || key == VK_HOME || key == VK_END;
}

LRESULT KeyDown(HWND window, const ComboPtr& s, UINT message, WPARAM key, LPARAM lParam)
{
    // The high bit of the key state says that Alt is down now; the low bit is a toggle and is
    // masked off.
    const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    // These keys toggle the list, and closing it this way accepts the item under its cursor.
    // Alt+Up on a closed list does nothing but still counts as handled.
    if (key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP))) {
        if (s->dropped)
            Close(window, s, true);
        else if (!(alt && key == VK_UP))
            Drop(window, s);
        return 0;
    }
    // An open list claims the keyboard: Enter accepts, Escape cancels, navigation keys move the
    // list's cursor, and other keys end here without effect.
    if (s->dropped) {
        if (key == VK_RETURN || key == VK_ESCAPE)
            Close(window, s, key == VK_RETURN);
        else if (IsNavigation(key))
            SendMessageA(s->list, WM_KEYDOWN, key, 0);
        return 0;
    }
    // With an edit field, Home and End are not used to change the selection; the arrows and page
    // keys still step through the items.
    if (IsNavigation(key) && !(s->edit && (key == VK_HOME || key == VK_END))) {
        // Passes WM_KEYDOWN whatever message came in, so the list sees an ordinary key even when
        // this was a WM_SYSKEYDOWN.
        StepSelection(window, s, WM_KEYDOWN, key);
        return 0;
    }
    return DefWindowProcA(window, message, key, lParam);
}

// The field of an owner-drawn box: WM_DRAWITEM with ODS_COMBOBOXEDIT for the selection (-1: none).
void DrawOwnerField(HWND window, const ComboPtr& s, HDC dc, const RECT& field, bool highlighted)
{
    HWND owner = NotifyTarget(window);
    if (!owner)
        return;
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
    // Without a selection this becomes 0xFFFFFFFF and itemData below stays 0, so an owner has to
    // test the item before using its data.
    dis.itemID = static_cast<UINT>(s->selection);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ODS_COMBOBOXEDIT | (highlighted ? ODS_SELECTED | ODS_FOCUS : 0u) |
                    (Enabled(window) ? 0u : ODS_DISABLED);
    dis.hwndItem = window;
    dis.hDC = dc;
    dis.rcItem = field;
    if (s->selection >= 0)
        dis.itemData = static_cast<ULONG_PTR>(SendMessageA(s->list, LB_GETITEMDATA, static_cast<WPARAM>(s->selection), 0));
    // The owner draws straight into the paint's device context and may destroy the box while doing
    // so; Paint tests for that after PaintField returns.
    SendMessageA(owner, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

void PaintField(HWND window, const ComboPtr& s, HDC dc)
{
    RECT field = FieldRect(window);
    InflateRect(&field, -1, -1);
    // An open list shows the highlight on its own cursor, so the field drops its highlight until
    // the list closes.
    const bool highlighted = s->focused && !s->dropped;
    if (OwnerDrawn(window)) {
        DrawOwnerField(window, s, dc, field, highlighted);
        return;
    }
    // Replaces the text colour that was set up through ControlColors. The highlight is tested
    // first, so grey text applies to a disabled box that is not highlighted.
    if (highlighted) {
        FillRect(dc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else if (!Enabled(window)) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    SetBkMode(dc, TRANSPARENT);
    RECT text = field;
    text.left += 2;
    if (s->selection >= 0) {
        const std::string item = ItemText(*s, s->selection);
        // DT_NOPREFIX shows an ampersand in an item as it is instead of underlining the next
        // letter.
        DrawTextA(dc, item.c_str(), static_cast<int>(item.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (highlighted)
        DrawFocusRect(dc, &field);
}

void Paint(HWND window, const ComboPtr& s)
{
    // Runs before BeginPaint because the owner's answer may resize the window; the paint then
    // starts with the final size.
    MeasureField(window, s);
    if (!s->alive)
        return;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(window, &client);
    // One saved state covers the font, text colour and background mode changed below, also by the
    // owner; each way out after this restores it.
    const int saved = SaveDC(dc);
    SelectObject(dc, FontOf(*s));
    HBRUSH brush = ControlColors(window, dc, WM_CTLCOLOREDIT);
    // The request for colours can reach code that destroys the box. The paint is still ended here,
    // since each successful BeginPaint needs its EndPaint.
    if (!s->alive || !IsWindow(window)) {
        RestoreDC(dc, saved);
        EndPaint(window, &ps);
        return;
    }
    const bool enabled = Enabled(window);
    FillRect(dc, &client, enabled ? brush : GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = client;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    if (ListLike(window, *s)) {
        PaintField(window, s, dc);
        if (!s->alive || !IsWindow(window)) {
            RestoreDC(dc, saved);
            EndPaint(window, &ps);
            return;
        }
    }
    // Drawn after the field, so an owner that draws past its rectangle does not cover the button.
    const RECT button = ButtonRect(window);
    DrawButtonFace(dc, button, s->dropped);
    DrawArrowGlyph(dc, button, 1, enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
    RestoreDC(dc, saved);
    EndPaint(window, &ps);
}

void Create(HWND window, const ComboPtr& s, const CREATESTRUCTA* cs)
{
    const DWORD style = StyleOf(window);
    // Without WS_VISIBLE the list stays hidden until Drop shows it, and Drop also replaces the 100
    // by 100 size given below.
    DWORD listStyle = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT;
    if (style & CBS_SORT)
        listStyle |= LBS_SORT;
    // The box is the popup's owner, not its parent, so the list can reach outside the box. The
    // same handle goes along as creation parameter, which tells the list which box it belongs to.
    s->list = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "ComboLBox", "", listStyle, 0, 0, 100, 100, window,
                              nullptr, cs ? cs->hInstance : nullptr, window);
    // Each kind other than a drop-down list gets an edit field. Its size is provisional, as
    // PlaceEdit sets the real one.
    if (!IsDropDownList(window))
        s->edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 10, 10, window,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_COMBOEDIT)),
                                  cs ? cs->hInstance : nullptr, nullptr);
}

// The field keeps its own height, whatever height the window is given (a template's height is
// the dropped list's on Windows).
void KeepFieldHeight(const ComboState& s, WINDOWPOS& pos)
{
    // A box given a height of 100 comes out 19 high when that is its field height. Pure moves
    // carry SWP_NOSIZE and are left alone.
    if (!(pos.flags & SWP_NOSIZE))
        pos.cy = FieldHeight(s);
}

LRESULT ItemMessage(HWND window, const ComboPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Sends the list's counterpart of a CB_ message with the same parameters. While the list is
    // closed, selection then follows the list's cursor, which adding or deleting items may have
    // moved; while it is open the cursor is a mere candidate and is not copied.
    const auto forward = [&](UINT lbMessage) {
        const LRESULT result = SendMessageA(s->list, lbMessage, wParam, lParam);
        if (!s->dropped)
            s->selection = static_cast<int>(SendMessageA(s->list, LB_GETCURSEL, 0, 0));
        return result;
    };
    switch (message) {
    case CB_ADDSTRING: return forward(LB_ADDSTRING);
    case CB_INSERTSTRING: return forward(LB_INSERTSTRING);
    case CB_DELETESTRING: {
        const LRESULT result = forward(LB_DELETESTRING);
        Redraw(window);
        return result;
    }
    case CB_RESETCONTENT:
        forward(LB_RESETCONTENT);
        // Needed besides the forwarding: it also empties the edit field, and it resets selection
        // while the list is open, when forward leaves it alone.
        SetSelection(window, *s, -1);
        return CB_OKAY;
    case CB_GETCOUNT: return forward(LB_GETCOUNT);
    case CB_GETLBTEXT: return forward(LB_GETTEXT);
    case CB_GETLBTEXTLEN: return forward(LB_GETTEXTLEN);
    case CB_FINDSTRINGEXACT: return forward(LB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
        // The first item after wParam whose text begins with the text, without case; no notice.
        const std::string prefix = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        const int n = Count(*s);
        const int start = static_cast<int>(wParam);
        // The search starts after the given item and wraps round, trying that item last: with 5
        // items and start 3 the order is 4, 0, 1, 2, 3. A start of -1 or past the end begins at 0.
        // With no items the loop does not run, so the remainder by n is not reached.
        const int from = start < 0 || start >= n ? 0 : start + 1;
        for (int k = 0; k < n; ++k) {
            const int i = (from + k) % n;
            if (StartsWithNoCase(ItemText(*s, i), prefix)) {
                SetSelection(window, *s, i);
                return i;
            }
        }
        return CB_ERR;
    }
    case CB_GETDROPPEDCONTROLRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return CB_ERR;
        RECT combo{};
        GetWindowRect(window, &combo);
        // Also answers while the list is closed, with the place it would open at now.
        const RECT list = ListPlace(window, *s);
        UnionRect(r, &combo, &list);
        return CB_OKAY;
    }
    case CB_GETITEMDATA: return forward(LB_GETITEMDATA);
    case CB_SETITEMDATA: return forward(LB_SETITEMDATA);
    case CB_GETCURSEL: return s->selection;
    case CB_SETCURSEL: {
        const int index = static_cast<int>(wParam);
        // An index out of range, -1 included, clears the selection and returns CB_ERR. No notice
        // is sent, because the change comes from the program.
        const bool valid = index >= 0 && index < Count(*s);
        SetSelection(window, *s, valid ? index : -1);
        return valid ? index : CB_ERR;
    }
    case CB_SETITEMHEIGHT: {
        const int height = static_cast<int>(lParam);
        if (height <= 0 || height > 255)
            return CB_ERR;
        if (static_cast<int>(wParam) == -1) {
            // Stored before the resize, because WM_WINDOWPOSCHANGING replaces the requested height
            // by FieldHeight and would otherwise bring the old one back.
            s->fieldHeight = height;
            RECT r{};
            GetWindowRect(window, &r);
            SetWindowPos(window, nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            return CB_OKAY;
        }
        // One height goes for all rows, so the item index in wParam is not used.
        return SendMessageA(s->list, LB_SETITEMHEIGHT, 0, height);
    }
    case CB_GETITEMHEIGHT:
        if (static_cast<int>(wParam) != -1)
            return SendMessageA(s->list, LB_GETITEMHEIGHT, 0, 0);
        // Asks the owner first if that has not happened yet, so the answer does not change with
        // the first paint.
        MeasureField(window, s);
        return FieldHeight(*s);
    case CB_SHOWDROPDOWN:
        if (wParam)
            Drop(window, s);
        else
            Close(window, s, false);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return s->dropped ? TRUE : FALSE;
    case CB_SETMINVISIBLE:
        if (static_cast<int>(wParam) <= 0)
            return FALSE;
        // Read when the list is placed, so a list that is already open keeps its size until it is
        // opened again.
        s->minVisible = static_cast<int>(wParam);
        return TRUE;
    case CB_GETMINVISIBLE:
        return s->minVisible;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT TextMessage(HWND window, const ComboPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT: {
        const char* text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        // With a field the text is free and selection stays as it is. Without one the text has to
        // match an item exactly, and otherwise nothing changes and CB_ERR is returned.
        if (s->edit) {
            SetEditText(*s, text);
            return TRUE;
        }
        const int found = static_cast<int>(SendMessageA(s->list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam));
        if (found < 0)
            return CB_ERR;
        SetSelection(window, *s, found);
        return TRUE;
    }
    case WM_GETTEXT:
        if (s->edit)
            return SendMessageA(s->edit, WM_GETTEXT, wParam, lParam);
        // A buffer size beyond the range of int is cut to 0x7FFFFFFF first; a plain cast could
        // turn it negative.
        return CopyBounded(s->selection >= 0 ? ItemText(*s, s->selection) : std::string(), reinterpret_cast<char*>(lParam),
                           static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFF)));
    case WM_GETTEXTLENGTH:
        if (s->edit)
            return SendMessageA(s->edit, WM_GETTEXTLENGTH, 0, 0);
        return static_cast<LRESULT>(s->selection >= 0 ? ItemText(*s, s->selection).size() : 0);
    default:
        return ItemMessage(window, s, message, wParam, lParam);
    }
}

// Whether the focus is still on the combo box or its field.
bool FocusInside(HWND window, const ComboState& s)
{
    HWND focus = GetFocus();
    // The null test matters: without a field s.edit is null, and a missing focus would otherwise
    // compare equal to it and count as inside.
    return focus && (focus == window || focus == s.edit);
}

LRESULT InputMessage(HWND window, const ComboPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // The focus is left alone when it is already in the box or its field. Moving it can run
        // other windows' handlers, hence the alive test that follows.
        if (!FocusInside(window, *s))
            SetFocus(s->edit ? s->edit : window);
        if (!s->alive)
            return 0;
        const RECT button = ButtonRect(window);
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // A box that shows its item itself opens on a click anywhere; one with an edit field opens
        // only on its button.
        if (ListLike(window, *s) || PtInRect(&button, p)) {
            if (s->dropped)
                Close(window, s, false);
            else
                Drop(window, s);
        }
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return KeyDown(window, s, message, wParam, lParam);
    case WM_CHAR:
        if (s->edit)
            return 0;
        TypedCharacter(window, s, wParam);
        return 0;
    case WM_CHARTOITEM:
        return -1; // the letter search
    case WM_GETDLGCODE: {
        UINT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        // Claims Enter and Escape while the list is open, so that they close the list instead of
        // pressing the dialog's default or cancel button.
        if (s->dropped && msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_SETFOCUS:
        // Passes the focus on and leaves focused false, since the edit shows a caret of its own.
        if (s->edit) {
            SetFocus(s->edit);
            return 0;
        }
        s->focused = true;
        Redraw(window);
        return 0;
    case WM_KILLFOCUS: {
        // Also sent by the field when it loses the focus; wParam is the window that gains it.
        s->focused = false;
        Redraw(window);
        HWND next = reinterpret_cast<HWND>(wParam);
        // A focus that moves between the box and its own field leaves the list open; going
        // anywhere else closes it without a choice.
        if (s->dropped && next != window && (!s->edit || next != s->edit))
            Close(window, s, false);
        return 0;
    }
    case WM_CANCELMODE:
        Close(window, s, false);
        return 0;
    default:
        return TextMessage(window, s, message, wParam, lParam);
    }
}

// Head of a chain: what is not handled here goes to InputMessage, then TextMessage, then
// ItemMessage, and from there to DefWindowProcA. A message added at an earlier stage hides the
// same one further down.
LRESULT ComboMessage(HWND window, const ComboPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        Create(window, s, reinterpret_cast<const CREATESTRUCTA*>(lParam));
        // The box gets its field height before the owner is asked, since MeasureField reports the
        // field's present size. PlaceEdit comes last because the answer may change the height
        // again.
        SetWindowPos(window, nullptr, 0, 0, reinterpret_cast<const CREATESTRUCTA*>(lParam)->cx, FieldHeight(*s),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        MeasureField(window, s);
        if (s->alive)
            PlaceEdit(window, *s);
        return 0;
    case WM_PARENTNOTIFY:
        if (LOWORD(wParam) == WM_DESTROY && s->edit && reinterpret_cast<HWND>(lParam) == s->edit) {
            // From now on ListLike holds, so the box paints the selected item itself and takes
            // clicks over its whole area.
            s->edit = nullptr;
            Redraw(window);
        }
        return 0;
    case WM_DESTROY:
        // The list may already be gone by the time the box is destroyed, hence the test; the
        // handle is then cleared so that no later code uses it.
        if (s->list && IsWindow(s->list))
            DestroyWindow(s->list);
        s->list = nullptr;
        return 0;
    case WM_WINDOWPOSCHANGING:
        if (auto* pos = reinterpret_cast<WINDOWPOS*>(lParam))
            KeepFieldHeight(*s, *pos);
        return 0;
    case WM_SIZE:
        PlaceEdit(window, *s);
        Redraw(window);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, because Paint fills the whole client area; erasing
        // first would only flicker.
        return 1;
    case WM_PAINT:
        Paint(window, s);
        return 0;
    case WM_ENABLE:
        // The edit is a window of its own and would still take input if just the box were
        // disabled.
        if (s->edit)
            EnableWindow(s->edit, wParam ? TRUE : FALSE);
        Redraw(window);
        return 0;
    // The null test on the field keeps a command without a control, whose lParam is 0, from
    // matching a missing field. The settingEdit test lets through the user's changes but not those
    // made by SetEditText.
    case WM_COMMAND:
        // Typing in the field becomes CBN_EDITCHANGE.
        if (reinterpret_cast<HWND>(lParam) == s->edit && s->edit && HIWORD(wParam) == EN_CHANGE && !s->settingEdit)
            NotifyCommand(window, CBN_EDITCHANGE);
        return 0;
    case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORSTATIC:
        // The field's and the list's colours come from the combo box's parent.
        if (HWND parent = NotifyTarget(window))
            if (const LRESULT brush = SendMessageA(parent, message, wParam, lParam))
                return brush;
        return DefWindowProcA(window, message, wParam, lParam);
    default:
        return InputMessage(window, s, message, wParam, lParam);
    }
}

} // namespace

// Way in for code outside this unnamed namespace to end an open list; choose accepts the item
// under the list's cursor. It does nothing for a window without combo state or with its list
// already closed.
void ComboListEnded(HWND combo, bool choose)
{
    auto s = StateOf<ComboState>(combo);
    if (s)
        Close(combo, s, choose);
}

} // namespace lwplatform::controls

namespace lwplatform::detail {

using namespace lwplatform::controls;

// Hands three steps to the shared control procedure: handling a message, adjusting the style and
// passing on a font. The field's handle is checked ahead of each message that reaches the first
// one, so the handlers need only test it for null.
LRESULT CALLBACK ComboBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlWindowProc<ComboState>(
        window, message, wParam, lParam,
        [](HWND w, const std::shared_ptr<ComboState>& s, UINT m, WPARAM wp, LPARAM lp) {
            if (s->edit && !IsWindow(s->edit))
                s->edit = nullptr; // destroyed without telling its parent (WS_EX_NOPARENTNOTIFY)
            return ComboMessage(w, s, m, wp, lp);
        },
        [](HWND w, ComboState&, LPARAM) {
            // WS_VSCROLL and WS_HSCROLL of a combo box are meant for its list, which always has its bar.
            SetWindowLongA(w, GWL_STYLE, static_cast<LONG>(StyleOf(w) & ~(WS_VSCROLL | WS_HSCROLL)));
        },
        [](HWND w, const std::shared_ptr<ComboState>& s, WPARAM wp, LPARAM lp) {
            // The field and the list are windows of their own and need the font too. The height is
            // worked out last, as a new font can change the line height it rests on.
            if (s->edit)
                SendMessageA(s->edit, WM_SETFONT, wp, lp);
            if (s->list)
                SendMessageA(s->list, WM_SETFONT, wp, lp);
            KeepHeight(w, *s);
        });
}

} // namespace lwplatform::detail
