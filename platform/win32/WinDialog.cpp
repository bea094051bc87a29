// The dialog manager: dialogs from templates, DefDlgProcA, modal dialog boxes, dialog units, the
// item calls and the keyboard interface.
#include "platform/win32/WinDialog.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinResource.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// A modal dialog box's answer, kept where EndDialog can reach it even after the window is gone.
struct ModalAnswer {
    // Keeps an answer of 0 apart from no answer at all: RunDialogBox returns -1 while this is
    // still false.
    bool ended = false;
    INT_PTR result = 0;
};

// One record per dialog window, filled in by CreateFromDescription and erased when WM_NCDESTROY
// reaches DefaultDialogHandling. A pointer to it stays good while other dialogs come and go but
// dies with its own entry, so look the record up again after sending a message that may destroy
// the dialog.
struct DialogState {
    HFONT font = nullptr;      // the font WM_GETFONT answers (null: DEFAULT_GUI_FONT)
    HFONT ownedFont = nullptr; // the template's font, deleted with the dialog
    SIZE units{4, 8};          // base units
    bool ended = false;
    INT_PTR result = 0;
    // Points at a local variable of RunDialogBox and is null for a modeless dialog; RunDialogBox
    // clears it before it destroys the window.
    ModalAnswer* modal = nullptr;
    // Meaningful when hasDefId is true, that is, after a DM_SETDEFID.
    WORD defId = 0;
    bool hasDefId = false;
    // The control to focus at the next activation. It may have been destroyed since, so
    // FocusTarget checks it before use.
    HWND savedFocus = nullptr;
};

// The map is allocated once and not freed, so lookups still work while static objects are being
// destroyed at exit.
std::unordered_map<HWND, DialogState>& States()
{
    static auto* states = new std::unordered_map<HWND, DialogState>;
    return *states;
}

// Gives null for a window that was not created here or whose record is already erased; callers
// have to allow for that.
DialogState* StateOf(HWND dialog)
{
    auto it = States().find(dialog);
    return it == States().end() ? nullptr : &it->second;
}

int MulDiv(int value, int multiplier, int divisor)
{
    // A zero divisor gives -1. For a non-negative product and a positive divisor, half the divisor
    // is added before dividing, which rounds to nearest: 7 * 6 / 4 becomes (42 + 2) / 4 = 11.
    if (divisor == 0)
        return -1;
    // The product is formed in 64 bits, since two large ints would overflow 32; the result is
    // clamped to the int range rather than wrapped.
    const long long product = static_cast<long long>(value) * multiplier;
    const long long half = std::llabs(divisor) / 2;
    const long long rounded = (product >= 0) == (divisor > 0) ? (product + (product >= 0 ? half : -half)) / divisor
                                                                : (product - (product >= 0 ? half : -half)) / divisor;
    return static_cast<int>(std::clamp<long long>(rounded, INT_MIN, INT_MAX));
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    const std::size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    // The casts matter: tolower is undefined for the negative values a plain char can hold.
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Base units of a font: the average width of the 52 letters and the character height.
SIZE UnitsOfFont(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent{};
    GetTextExtentPoint32A(dc, kLetters, 52, &extent);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // The previous font goes back in before the DC is deleted, so the caller's font is not left
    // selected and can be deleted later.
    SelectObject(dc, old);
    DeleteDC(dc);
    // Dividing by 26 gives twice the average width, and adding 1 before halving rounds it: an
    // extent of 340 gives 13, then 14 / 2 = 7. The lower bound of 1 keeps the units positive even
    // if measuring yields nothing.
    return SIZE{std::max<LONG>(1, (extent.cx / 26 + 1) / 2), std::max<LONG>(1, metrics.tmHeight)};
}

// Measured on the first call and kept for the rest of the process.
SIZE SystemUnits()
{
    static const SIZE units = UnitsOfFont(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    return units;
}

// A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the base
// height. With units of 6 by 13, a corner at 50, 14 lands at 75, 23. Each edge is mapped by
// itself, not the width or height.
RECT MapWithUnits(RECT r, SIZE units)
{
    return RECT{MulDiv(r.left, units.cx, 4), MulDiv(r.top, units.cy, 8), MulDiv(r.right, units.cx, 4),
                MulDiv(r.bottom, units.cy, 8)};
}

// The class to create: a standard or registered name, or "#123" as the atom 123.
LPCSTR ClassArgument(const std::string& name, const char* fallback)
{
    // The result may point into the name, so the string must outlive the use of the pointer.
    if (name.empty())
        return fallback;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Six characters are "#" and five digits, enough for 65535 and too short to overflow strtoul.
    // A number above that, such as "#70000", is passed on as an ordinary name.
    if (name.size() > 1 && name.size() <= 6 && name[0] == '#' && std::all_of(name.begin() + 1, name.end(), digit)) {
        const unsigned long atom = std::strtoul(name.c_str() + 1, nullptr, 10);
        if (atom <= 0xFFFF)
            return MAKEINTATOM(atom);
    }
    return name.c_str();
}

// Where a template is read from: the bytes its block holds from the template on, or no limit for
// memory our own code built.
std::size_t TemplateLimit(const void* data)
{
    const unsigned char* start = nullptr;
    std::size_t size = 0;
    // The template may start inside its resource block, so its offset is taken off: 100 bytes into
    // a block of 400 leaves 300 to read.
    if (lwplatform::FindResourceBlock(data, &start, &size))
        return size - static_cast<std::size_t>(static_cast<const unsigned char*>(data) - start);
    // The GlobalHandle call is just a probe, so the caller's last error is put back whatever the
    // outcome.
    const DWORD error = GetLastError();
    HGLOBAL block = GlobalHandle(data);
    SetLastError(error);
    if (block)
        return GlobalSize(block);
    return std::numeric_limits<std::size_t>::max();
}

// Tests the window's own style bit. IsWindowVisible would also demand visible parents and so fail
// for each control of a dialog that is not shown yet.
bool StyleVisible(HWND window)
{
    return (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

// Like StyleVisible this ignores the parents, which lets CreateFromDescription find the first tab
// stop while the dialog is still hidden.
bool TabCandidate(HWND window)
{
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    return (style & WS_VISIBLE) && !(style & WS_DISABLED) && (style & WS_TABSTOP);
}

// A hidden or disabled control parent does not count. CollectControls then treats it as a plain
// control and does not enter it, so its children drop out of the tab order.
bool IsControlParent(HWND window)
{
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
    return (exStyle & WS_EX_CONTROLPARENT) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The children of a window in creation order. The window system puts a new child window on top
// of its siblings, so this is the z-order from the bottom.
std::vector<HWND> ChildrenInCreationOrder(HWND parent)
{
    std::vector<HWND> children;
    // The walk runs from the top of the z-order down; inserting at the front turns it round.
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        children.insert(children.begin(), c);
    return children;
}

// The controls of a dialog in tab order (their creation order), the children of control parents
// in place of the parent itself.
void CollectControls(HWND parent, std::vector<HWND>& out, bool tabStopsOnly)
{
    for (HWND c : ChildrenInCreationOrder(parent)) {
        if (IsControlParent(c)) {
            CollectControls(c, out, tabStopsOnly);
            continue;
        }
        if (!tabStopsOnly || TabCandidate(c))
            out.push_back(c);
    }
}

// The control of the dialog (its descendants included) with the id, or null.
HWND FindControl(HWND dialog, int id)
{
    // GetDlgItem sees direct children and wins when ids repeat; the collected list adds the
    // controls nested in control parents.
    if (HWND direct = GetDlgItem(dialog, id))
        return direct;
    std::vector<HWND> all;
    CollectControls(dialog, all, false);
    for (HWND c : all)
        if (GetDlgCtrlID(c) == id)
            return c;
    return nullptr;
}

// With a message the control can decide about that one key; with null it describes itself in
// general. The control's own code runs here, so callers check their windows again afterwards.
UINT DialogCode(HWND control, const MSG* msg)
{
    return static_cast<UINT>(SendMessageA(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)));
}

bool InsideDialog(HWND dialog, HWND window)
{
    return window && (window == dialog || IsChild(dialog, window));
}

// The focus moves to a control; an edit's text is selected as Windows does on Tab.
void FocusControl(HWND control, bool selectText)
{
    if (!control)
        return;
    // Text is selected for a move made through WM_NEXTDLGCTL. Activation passes false, so an edit
    // keeps its selection when the user returns to the dialog.
    if (selectText && (DialogCode(control, nullptr) & DLGC_HASSETSEL))
        SendMessageA(control, EM_SETSEL, 0, -1);
    // The messages above may have destroyed the control.
    if (IsWindow(control))
        SetFocus(control);
}

// The control that should hold the focus when the dialog is activated.
HWND FocusTarget(HWND dialog)
{
    DialogState* state = StateOf(dialog);
    // IsChild is tested as well as IsWindow, because the handle might by now belong to a window
    // elsewhere. Without a usable saved control the first tab stop is taken.
    if (state && state->savedFocus && IsWindow(state->savedFocus) && IsChild(dialog, state->savedFocus))
        return state->savedFocus;
    return GetNextDlgTabItem(dialog, nullptr, FALSE);
}

void SaveFocus(HWND dialog)
{
    DialogState* state = StateOf(dialog);
    const HWND focus = GetFocus();
    // When the focus lies outside the dialog, the control remembered earlier is kept.
    if (state && focus && IsChild(dialog, focus))
        state->savedFocus = focus;
}

// Takes the first control in tab order that calls itself the default push button. The 0 for none
// lacks DC_HASDEFID in its high word, which PressDefaultButton reads as IDOK.
LRESULT DefaultIdOfButtons(HWND dialog)
{
    std::vector<HWND> all;
    CollectControls(dialog, all, false);
    for (HWND c : all)
        if (DialogCode(c, nullptr) & DLGC_DEFPUSHBUTTON)
            return MAKELPARAM(GetDlgCtrlID(c), DC_HASDEFID);
    return 0;
}

void SetDefaultId(HWND dialog, WORD id)
{
    DialogState* state = StateOf(dialog);
    if (!state)
        return;
    const WORD old = state->hasDefId ? state->defId : 0;
    // The record is written before any button is messaged, since those messages may destroy the
    // dialog and the record with it.
    state->defId = id;
    state->hasDefId = true;
    // The buttons show which one is the default.
    if (old && old != id)
        if (HWND button = FindControl(dialog, old); button && (DialogCode(button, nullptr) & DLGC_DEFPUSHBUTTON))
            SendMessageA(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    // The dialog code is checked first, so a check box or edit that happens to have this id does
    // not get a push button style.
    if (HWND button = FindControl(dialog, id); button && (DialogCode(button, nullptr) & DLGC_UNDEFPUSHBUTTON))
        SendMessageA(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// Sends the command of a button as its click would; a disabled button does nothing.
void SendButtonCommand(HWND dialog, int id, HWND button)
{
    // A null button, meaning no control has the id, still sends the command. That is how Esc works
    // in a dialog without a Cancel button.
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

LRESULT DefaultDialogHandling(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for a window that uses this procedure but has no record, and during CreateWindowExA,
    // before the record is stored. Each case below copes with that.
    DialogState* state = StateOf(dialog);
    switch (message) {
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // The dialog asks itself for the brush, so its procedure can choose the background colour
        // by answering WM_CTLCOLORDLG.
        auto brush = reinterpret_cast<HBRUSH>(SendMessageA(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
        if (!brush || !IsWindow(dialog))
            return 0;
        RECT client{};
        GetClientRect(dialog, &client);
        FillRect(dc, &client, brush);
        return 1;
    }
    case WM_SHOWWINDOW:
        // On hiding, the focus is noted before DefWindowProcA acts on the message.
        if (!wParam)
            SaveFocus(dialog);
        return DefWindowProcA(dialog, message, wParam, lParam);
    case WM_ACTIVATE:
        // Deactivation stores the focused control and activation brings it back, so switching
        // windows does not lose the user's place.
        if (LOWORD(wParam) == WA_INACTIVE) {
            SaveFocus(dialog);
            return 0;
        }
        if (HWND target = FocusTarget(dialog)) {
            FocusControl(target, false);
            return 0;
        }
        return DefWindowProcA(dialog, message, wParam, lParam);
    case WM_SETFOCUS:
        // The dialog itself should not hold the focus while it has a control that can; with no
        // target the focus stays where it is.
        if (HWND target = FocusTarget(dialog))
            FocusControl(target, false);
        return 0;
    case WM_CLOSE:
        // Closing does not destroy the window. It becomes an IDCANCEL command for the dialog
        // procedure to act on, and a disabled Cancel button blocks it with a beep.
        SendButtonCommand(dialog, IDCANCEL, FindControl(dialog, IDCANCEL));
        return 0;
    case WM_NEXTDLGCTL: {
        // The low word of lParam says how to read wParam: nonzero makes it the window to focus,
        // zero makes it a direction, where nonzero means backwards from the current focus.
        HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                     : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0 ? TRUE : FALSE);
        // A handle from outside the dialog is ignored.
        if (target && InsideDialog(dialog, target))
            FocusControl(target, true);
        return 0;
    }
    case DM_GETDEFID:
        if (state && state->hasDefId)
            return MAKELPARAM(state->defId, DC_HASDEFID);
        return DefaultIdOfButtons(dialog);
    case DM_SETDEFID:
        SetDefaultId(dialog, static_cast<WORD>(wParam));
        return TRUE;
    case WM_GETFONT:
        if (state && state->font)
            return reinterpret_cast<LRESULT>(state->font);
        return reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT));
    case WM_SETFONT:
        // The font is noted, not owned: the sender keeps charge of it, and the template's font
        // stays in ownedFont to be deleted at the end.
        if (state)
            state->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    // The controls are already gone at this point, so nothing is drawing with the template's font
    // any more. The state pointer is dead after the erase.
    case WM_NCDESTROY:
        if (state) {
            if (state->ownedFont)
                DeleteObject(state->ownedFont);
            States().erase(dialog);
        }
        return DefWindowProcA(dialog, message, wParam, lParam);
    default:
        return DefWindowProcA(dialog, message, wParam, lParam);
    }
}

// Messages whose answer is the dialog procedure's return value itself, not DWLP_MSGRESULT.
bool AnswersDirectly(UINT message)
{
    switch (message) {
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: case WM_COMPAREITEM:
    case WM_VKEYTOASCII: case WM_CHARTOITEM: case WM_QUERYDRAGICON: case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

// The rectangle of a dialog window: the template's rectangle in dialog units, placed in the
// parent's client area (a child dialog), relative to the owner's client area, or centred.
RECT DialogFrame(const lwplatform::DialogDescription& d, DWORD style, DWORD exStyle, HWND parent, SIZE units)
{
    // Mapped from the origin, so right and bottom are the client size in pixels; the position is
    // mapped separately as an empty rectangle.
    RECT client = MapWithUnits(RECT{0, 0, d.cx, d.cy}, units);
    const RECT at = MapWithUnits(RECT{d.x, d.y, d.x, d.y}, units);
    RECT frame = client;
    // The borders grow outwards from the client area, so the template's position is that of the
    // client corner. With a 3 pixel border and a mapped x of 10, the frame starts at 7.
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    OffsetRect(&frame, at.left, at.top);
    // A child's coordinates are relative to its parent, so neither the screen offset nor the work
    // area applies.
    if (style & WS_CHILD)
        return frame;
    if (d.style & DS_CENTER)
        return lwplatform::CenteredDialogFrame(parent, SIZE{client.right, client.bottom}, style, exStyle);
    if (parent && !(d.style & DS_ABSALIGN)) {
        POINT origin{0, 0};
        ClientToScreen(parent, &origin);
        OffsetRect(&frame, origin.x, origin.y);
    }
    // A top-level dialog stays on the work area where it fits.
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const LONG width = frame.right - frame.left;
    const LONG height = frame.bottom - frame.top;
    // The right and bottom limits are applied first and the left and top ones last, so a dialog
    // larger than the work area keeps its top left corner in view. In a work area from 0 to 1024,
    // a frame 300 wide at 900 moves to 724, and one 1200 wide starts at 0.
    const LONG x = std::max(work.left, std::min(frame.left, work.right - width));
    const LONG y = std::max(work.top, std::min(frame.top, work.bottom - height));
    return RECT{x, y, x + width, y + height};
}

HFONT MakeTemplateFont(const lwplatform::DialogDescription& d)
{
    LOGFONTA lf{};
    // Points become pixels at 96 per inch: 8 points are 768 / 72, rounded to 11. The minus sign
    // asks for a character height rather than a cell height.
    lf.lfHeight = -MulDiv(d.pointSize, 96, 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    // A face name that is too long is cut to the field and still terminated.
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", d.face.c_str());
    return CreateFontIndirectA(&lf);
}

HWND CreateControl(HINSTANCE instance, HWND dialog, const lwplatform::DialogItemDescription& item, SIZE units)
{
    // Both edges are mapped and the width is their difference, so items that touch in the template
    // also touch in pixels. With a base width of 6, an item at 3 that is 3 wide runs from 5 to 9
    // and is 4 pixels wide, though 3 units alone would map to 5.
    const RECT r = MapWithUnits(RECT{item.x, item.y, item.x + item.cx, item.y + item.cy}, units);
    // The creation data starts with its size word, which counts itself; it is kept aligned.
    std::vector<WORD> data;
    if (!item.creationData.empty()) {
        // One word for the size, then the bytes rounded up to whole words: 5 bytes take 4 words,
        // and the size word says 7, leaving out the padding byte.
        data.resize(1 + (item.creationData.size() + 1) / 2);
        data[0] = static_cast<WORD>(item.creationData.size() + 2);
        std::memcpy(data.data() + 1, item.creationData.data(), item.creationData.size());
    }
    // A text given as a number travels as an integer resource pointer, such as the icon id of a
    // static control.
    LPCSTR text = item.textId ? MAKEINTRESOURCEA(*item.textId) : item.text.c_str();
    // Each item is forced to be a child whatever its style says, which is also what makes the menu
    // argument its control id. The creation data lives until this function returns, so a control
    // has to copy what it wants to keep.
    return CreateWindowExA(item.exStyle, ClassArgument(item.className, nullptr), text,
                           (item.style | WS_CHILD) & ~WS_POPUP, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, dialog, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)),
                           instance, data.empty() ? nullptr : data.data());
}

HWND CreateFromDescription(HINSTANCE instance, const lwplatform::DialogDescription& d, HWND parent, DLGPROC proc,
                           LPARAM initParam, ModalAnswer* modal)
{
    DWORD style = d.style;
    DWORD exStyle = d.exStyle;
    // A page meant to sit inside another dialog loses its caption and becomes a control parent, so
    // that CollectControls includes its controls in the host's tab order.
    if (style & DS_CONTROL) {
        style &= ~(WS_CAPTION | WS_SYSMENU);
        exStyle |= WS_EX_CONTROLPARENT;
    }
    if (style & DS_MODALFRAME)
        exStyle |= WS_EX_DLGMODALFRAME;
    // The window is built hidden and shown after WM_INITDIALOG, so the user does not see it being
    // filled.
    const bool visible = (style & WS_VISIBLE) != 0;
    style &= ~WS_VISIBLE;

    HFONT font = (d.style & DS_SETFONT) ? MakeTemplateFont(d) : nullptr;
    SIZE units = SystemUnits();
    if (font) {
        // This font gets fixed units of 6 by 13 whatever the installed font measures. A template
        // without a font, or whose font cannot be made, uses the system font's units.
        const bool designed = d.pointSize == 8 && EqualsNoCase(d.face, "MS Sans Serif");
        units = designed ? SIZE{6, 13} : UnitsOfFont(font);
    }
    const RECT frame = DialogFrame(d, style, exStyle, parent, units);
    // Messages that reach DefDlgProcA during this call find neither a dialog procedure nor a
    // record, so they get the default handling.
    HWND dialog = CreateWindowExA(exStyle, ClassArgument(d.className, "#32770"), d.title.c_str(), style, frame.left,
                                  frame.top, frame.right - frame.left, frame.bottom - frame.top, parent, nullptr,
                                  instance, nullptr);
    if (!dialog) {
        // No record owns the font yet, so it has to be deleted here. Later failures leave that to
        // WM_NCDESTROY.
        if (font)
            DeleteObject(font);
        return nullptr;
    }
    DialogState& state = States()[dialog];
    // A state left by an earlier window of the same handle whose procedure never reached
    // DefDlgProcA's WM_NCDESTROY (a class of its own) gives its font back.
    if (state.ownedFont)
        DeleteObject(state.ownedFont);
    state = DialogState{};
    // The record is complete before the procedure is installed, so the first message the procedure
    // gets can already rely on it. The reference is not used after the first SendMessageA, which
    // might erase the entry.
    state.units = units;
    state.ownedFont = font;
    state.font = font;
    state.modal = modal;
    SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (font)
        SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (const lwplatform::DialogItemDescription& item : d.items) {
        // Creating a control or giving it a font can run the dialog procedure, which may destroy
        // the dialog; the same test is repeated after each later step that sends messages.
        if (!IsWindow(dialog))
            return nullptr;
        HWND control = CreateControl(instance, dialog, item, units);
        // One failed control gives up the whole dialog unless the template has DS_NOFAILCREATE, in
        // which case the control is just left out.
        if (!control && !(d.style & DS_NOFAILCREATE)) {
            DestroyWindow(dialog);
            return nullptr;
        }
        if (control && font)
            SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    if (!IsWindow(dialog))
        return nullptr;
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    // A nonzero answer asks for the focus to be set to the first tab stop; zero means the
    // procedure has dealt with the focus itself.
    const LRESULT setFocus = SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
    if (!IsWindow(dialog))
        return nullptr;
    // A page inside another dialog must not pull the focus away from its host.
    const bool childDialog = (d.style & DS_CONTROL) && (style & WS_CHILD);
    // Stored before the window is shown, because ShowWindow activates it and the WM_ACTIVATE
    // handling then picks this control.
    if (setFocus && !childDialog && first && IsWindow(first))
        if (DialogState* s = StateOf(dialog))
            s->savedFocus = first;
    if (visible)
        ShowWindow(dialog, SW_SHOWNORMAL);
    if (!IsWindow(dialog))
        return nullptr;
    // A dialog that is still hidden does not take the focus now; the control saved above gets it
    // on activation.
    if (setFocus && !childDialog && first && IsWindow(first) && IsWindowVisible(dialog))
        FocusControl(first, false);
    return IsWindow(dialog) ? dialog : nullptr;
}

HWND CreateFromTemplate(HINSTANCE instance, const void* data, HWND parent, DLGPROC proc, LPARAM initParam,
                        ModalAnswer* modal)
{
    lwplatform::DialogDescription d;
    // The template is read completely into a description before any window exists, so a null or
    // malformed one fails without side effects beyond the last error.
    if (!data || !lwplatform::ReadDialogTemplate(data, TemplateLimit(data), d)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateFromDescription(instance, d, parent, proc, initParam, modal);
}

const void* DialogResource(HINSTANCE instance, LPCSTR name)
{
    HRSRC found = FindResourceA(instance, name, RT_DIALOG);
    if (!found)
        return nullptr;
    return LockResource(LoadResource(instance, found));
}

INT_PTR RunDialogBox(HINSTANCE instance, const void* data, HWND owner, DLGPROC proc, LPARAM initParam)
{
    // The owner is raised to its top-level window, because disabling a mere child would leave the
    // rest of that window usable.
    HWND root = owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
    // An owner that is already disabled, say by an outer modal dialog, is left alone and so is not
    // enabled too early when this one ends.
    const bool disableOwner = root && IsWindowEnabled(root);
    ModalAnswer answer;
    // Taken before the dialog exists: its start-up may already move the focus into it.
    const lwplatform::ActivationKeeper before;
    HWND dialog = CreateFromTemplate(instance, data, root, proc, initParam, &answer);
    // The order matters. The owner is enabled before the dialog goes, since Windows would
    // otherwise have to activate some other window. The link to the answer is cut before
    // DestroyWindow, so an EndDialog call made during destruction cannot change the result.
    auto finish = [&] {
        if (disableOwner && IsWindow(root))
            EnableWindow(root, TRUE);
        if (DialogState* state = StateOf(dialog))
            state->modal = nullptr;
        if (IsWindow(dialog))
            DestroyWindow(dialog);
        before.Restore();
    };
    // No window does not have to mean failure: the procedure may have called EndDialog and then
    // destroyed the dialog during start-up, and that answer still counts.
    if (!dialog)
        return answer.ended ? answer.result : -1;
    if (!answer.ended && !lwplatform::ModalWindowCanBeAnswered()) {
        finish();
        return -1;
    }
    // Skipped when WM_INITDIALOG has already called EndDialog: the owner is not disabled and no
    // loop runs.
    if (!answer.ended) {
        if (disableOwner)
            EnableWindow(root, FALSE);
        // A modal dialog is shown even if its template lacks WS_VISIBLE. Each call here may run
        // the dialog procedure, hence the repeated IsWindow tests.
        ShowWindow(dialog, SW_SHOWNORMAL);
        if (IsWindow(dialog))
            SetActiveWindow(dialog);
        if (IsWindow(dialog))
            UpdateWindow(dialog);
        lwplatform::ModalLoopOptions options;
        options.watchWindow = dialog;
        // IsDialogMessageA handles keys and also dispatches the dialog's other messages; it
        // returns false for messages of windows outside the dialog.
        options.filter = [dialog](MSG& msg) { return IsWindow(dialog) && IsDialogMessageA(dialog, &msg); };
        lwplatform::RunModalLoop([&] { return answer.ended; }, options);
    }
    finish();
    // If the loop ends without an EndDialog, for instance because the window was destroyed
    // directly, the result is -1.
    return answer.ended ? answer.result : -1;
}

// Tab, the arrows, Enter, Esc and mnemonics; true when the key was used.
bool MoveInGroup(HWND dialog, HWND control, bool previous)
{
    HWND next = GetNextDlgGroupItem(dialog, control, previous ? TRUE : FALSE);
    // The key counts as used even when there is nowhere to go, so the control does not see the
    // arrow.
    if (!next || next == control)
        return true;
    // Asked before the focus moves, since the move may destroy the control.
    const UINT code = DialogCode(next, nullptr);
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
    if (!IsWindow(next) || !(code & DLGC_RADIOBUTTON))
        return true;
    const DWORD style = static_cast<DWORD>(GetWindowLongA(next, GWL_STYLE));
    // Arrowing onto an automatic radio button also selects it. One that is already checked is not
    // clicked again, which would send a second command; other kinds of radio button just get the
    // focus.
    if ((style & BS_TYPEMASK) == BS_AUTORADIOBUTTON && SendMessageA(next, BM_GETCHECK, 0, 0) != BST_CHECKED)
        SendMessageA(next, BM_CLICK, 0, 0);
    return true;
}

void PressDefaultButton(HWND dialog, HWND focus, UINT focusCode)
{
    // A focused push button takes Enter ahead of the dialog's default button.
    if (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
        SendButtonCommand(dialog, GetDlgCtrlID(focus), focus);
        return;
    }
    // The default is asked for by message, so the dialog procedure can give its own answer.
    // Without DC_HASDEFID in the high word, Enter means IDOK.
    const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    if (!IsWindow(dialog))
        return;
    const int id = HIWORD(static_cast<DWORD_PTR>(def)) == DC_HASDEFID ? LOWORD(static_cast<DWORD_PTR>(def)) : IDOK;
    SendButtonCommand(dialog, id, FindControl(dialog, id));
}

// The letter after the first single "&" of a text, lower-cased (0 when none).
unsigned MnemonicOf(const std::string& text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        // A doubled "&" stands for the character itself, and both are skipped: "Save && E&xit"
        // gives x. A lone "&" at the end has no letter and is ignored.
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<unsigned>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

std::string TextOf(HWND window)
{
    const int length = GetWindowTextLengthA(window);
    // One extra byte holds the terminator. The string is then cut to what was really copied, which
    // may be less than the length announced.
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    const int copied = GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return text;
}

bool Mnemonic(HWND dialog, HWND focus, unsigned character)
{
    // Matching is limited to ASCII. Refusing 0 matters too, because MnemonicOf returns 0 for a
    // text without a letter and such controls would all match.
    if (character == 0 || character > 0x7F)
        return false;
    const unsigned wanted = static_cast<unsigned>(std::tolower(static_cast<int>(character)));
    std::vector<HWND> controls;
    CollectControls(dialog, controls, false);
    const auto at = std::find(controls.begin(), controls.end(), focus);
    // The search starts after the focused control and wraps, trying that control last, so a letter
    // shared by several controls steps through them. With the focus on index 2 of 5, the order is
    // 3, 4, 0, 1, 2.
    const std::size_t start = at == controls.end() ? 0 : static_cast<std::size_t>(at - controls.begin()) + 1;
    for (std::size_t k = 0; k < controls.size(); ++k) {
        const std::size_t index = (start + k) % controls.size();
        HWND c = controls[index];
        const DWORD style = static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE));
        if (!(style & WS_VISIBLE) || (style & WS_DISABLED) || MnemonicOf(TextOf(c)) != wanted)
            continue;
        const UINT code = DialogCode(c, nullptr);
        if (code & DLGC_STATIC) {
            // A label's letter goes to the first tab stop after it.
            for (std::size_t j = 1; j < controls.size(); ++j) {
                HWND next = controls[(index + j) % controls.size()];
                if (TabCandidate(next)) {
                    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
                    break;
                }
            }
            return true;
        }
        // A push button is clicked at once. Other controls are focused first, and those that
        // report DLGC_BUTTON, such as check boxes, are then clicked as well.
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            SendMessageA(c, BM_CLICK, 0, 0);
            return true;
        }
        SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(c), TRUE);
        if ((code & DLGC_BUTTON) && IsWindow(c))
            SendMessageA(c, BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

bool HandleDialogKey(HWND dialog, const MSG& msg)
{
    if (msg.message != WM_KEYDOWN && msg.message != WM_CHAR && msg.message != WM_SYSCHAR)
        return false;
    // The control sees the message itself, so it can claim this one key with DLGC_WANTMESSAGE; the
    // key is then dispatched to it as usual.
    const UINT code = DialogCode(msg.hwnd, &msg);
    if (!IsWindow(dialog))
        return true;
    if (code & DLGC_WANTMESSAGE)
        return false;
    if (msg.message == WM_KEYDOWN) {
        switch (msg.wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB)
                return false;
            // The zero lParam marks wParam as a direction: 1 goes back when Shift is down.
            SendMessageA(dialog, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
            return true;
        case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
            if (code & DLGC_WANTARROWS)
                return false;
            return MoveInGroup(dialog, msg.hwnd, msg.wParam == VK_LEFT || msg.wParam == VK_UP);
        case VK_RETURN:
            // There is no separate code for wanting Enter or Esc; a control that needs either has
            // to claim it with DLGC_WANTMESSAGE above.
            PressDefaultButton(dialog, msg.hwnd, code);
            return true;
        case VK_ESCAPE:
            SendButtonCommand(dialog, IDCANCEL, FindControl(dialog, IDCANCEL));
            return true;
        default:
            return false;
        }
    }
    // A control that takes characters keeps plain letters, so typing in an edit does not set off
    // mnemonics. Alt with a letter arrives as WM_SYSCHAR and still does.
    if (msg.message == WM_CHAR && (code & DLGC_WANTCHARS))
        return false;
    return Mnemonic(dialog, msg.hwnd, static_cast<unsigned>(msg.wParam));
}

} // namespace

// ---------------------------------------------------------------------------------------------

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(dialog))
        return 0;
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(dialog, DWLP_DLGPROC));
    // Cleared first, so a procedure that returns true without setting a result yields 0 and not
    // the value left by an earlier message.
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
    const INT_PTR handled = proc ? proc(dialog, message, wParam, lParam) : 0;
    // A procedure may destroy its own dialog: nothing of the window is touched then.
    if (!IsWindow(dialog))
        return AnswersDirectly(message) ? handled : 0;
    // A zero brush or index means the procedure declined, and default handling follows. For
    // WM_INITDIALOG zero is itself an answer, telling CreateFromDescription to leave the focus
    // alone.
    if (AnswersDirectly(message) && (handled || message == WM_INITDIALOG))
        return handled;
    if (handled)
        return GetWindowLongPtrA(dialog, DWLP_MSGRESULT);
    return DefaultDialogHandling(dialog, message, wParam, lParam);
}

HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM initParam)
{
    // The null at the end makes the dialog modeless: EndDialog then has no waiting caller to give
    // an answer to.
    return CreateFromTemplate(instance, dialogTemplate, parent, proc, initParam, nullptr);
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam)
{
    const void* data = DialogResource(instance, templateName);
    if (!data)
        return nullptr;
    return CreateFromTemplate(instance, data, parent, proc, initParam, nullptr);
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM initParam)
{
    return RunDialogBox(instance, dialogTemplate, owner, proc, initParam);
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam)
{
    const void* data = DialogResource(instance, templateName);
    // A missing template returns -1 before the owner or the activation is touched.
    if (!data)
        return -1;
    return RunDialogBox(instance, data, owner, proc, initParam);
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    DialogState* state = StateOf(dialog);
    if (!state || !IsWindow(dialog))
        return FALSE;
    // This just records the end; the window is neither hidden nor destroyed here. RunDialogBox
    // does the rest once its loop sees the answer, so the calling procedure can go on using its
    // window.
    state->ended = true;
    state->result = result;
    if (state->modal) {
        state->modal->ended = true;
        state->modal->result = result;
    }
    return TRUE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    // Uses this dialog's own base units. Without a record the call returns FALSE and leaves the
    // rectangle as it was.
    DialogState* state = StateOf(dialog);
    if (!state || !rect)
        return FALSE;
    *rect = MapWithUnits(*rect, state->units);
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    // These are the system font's units, not those of a dialog with a font of its own;
    // MapDialogRect serves that case. The width is in the low word, the height in the high word.
    const SIZE units = SystemUnits();
    return static_cast<LONG>(MAKELPARAM(units.cx, units.cy));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    // GetDlgItem looks at direct children, so unlike FindControl this does not reach into nested
    // control parents. The same holds for the other item calls below.
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowTextA(control, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size)
{
    if (!text || size <= 0)
        return 0;
    // Emptied before the lookup, so the caller gets a valid empty string even if the control does
    // not exist.
    text[0] = '\0';
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return 0;
    // The control's whole text, then a copy cut at a whole character within the caller's size.
    const std::string all = TextOf(control);
    std::size_t n = std::min(all.size(), static_cast<std::size_t>(size - 1));
    // Steps back while the first byte to be cut off is a UTF-8 continuation byte. With the bytes
    // 6E C3 A9 and a size of 3, n goes from 2 to 1, so the two-byte letter is dropped whole.
    if (n < all.size())
        while (n > 0 && (static_cast<unsigned char>(all[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(text, all.data(), n);
    text[n] = '\0';
    return static_cast<UINT>(n);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    // Long enough for "-2147483648", which takes 11 characters and a terminator.
    char text[16];
    if (isSigned)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    else
        std::snprintf(text, sizeof text, "%u", value);
    return SetDlgItemTextA(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    // Set to FALSE up front, so each early return below reports failure; the returned 0 alone
    // could also be a real value.
    if (translated)
        *translated = FALSE;
    char text[64];
    if (!GetDlgItem(dialog, id))
        return 0;
    GetDlgItemTextA(dialog, id, text, sizeof text);
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    const bool negative = *p == '-';
    if (negative && !isSigned)
        return 0;
    if (*p == '-' || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return 0;
    unsigned long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<unsigned>(*p - '0');
        // Checked after each digit, so a long row of digits stops here well before the 64-bit
        // value could overflow.
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    // After trailing blanks the text must end: "12 " is accepted, "12a" is not.
    if (*p)
        return 0;
    // The negative side reaches one further: "-2147483648" passes, "2147483648" does not.
    if (isSigned && value > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return 0;
    if (translated)
        *translated = TRUE;
    // Negating as unsigned gives the two's complement bits without signed overflow: "-5" becomes
    // 0xFFFFFFFB.
    return negative ? static_cast<UINT>(0u - static_cast<UINT>(value)) : static_cast<UINT>(value);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return FALSE;
    SendMessageA(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    // A missing control reads as 0, the same as unchecked.
    return control ? static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check)
{
    if (!IsWindow(dialog) || first > last)
        return FALSE;
    // Ids in the range that have no control are skipped. A check id outside the range clears every
    // button in it.
    for (int id = first; id <= last; ++id)
        if (HWND control = GetDlgItem(dialog, id))
            SendMessageA(control, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    if (!IsWindow(dialog))
        return nullptr;
    std::vector<HWND> stops;
    CollectControls(dialog, stops, true);
    // With no tab stops the given control comes back unchanged, which is null for a null argument.
    if (stops.empty())
        return control;
    auto at = std::find(stops.begin(), stops.end(), control);
    // A null control, or one that is not a tab stop itself, starts from the end that suits the
    // direction.
    if (at == stops.end())
        return previous ? stops.back() : stops.front();
    const std::size_t n = stops.size();
    const std::size_t index = static_cast<std::size_t>(at - stops.begin());
    // Adding n before subtracting keeps the unsigned index from going below zero: index 0 of 4
    // goes back to (0 + 4 - 1) % 4 = 3.
    return stops[previous ? (index + n - 1) % n : (index + 1) % n];
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    if (!IsWindow(dialog) || !control || !IsChild(dialog, control))
        return nullptr;
    // The search stays among the control's own siblings, so a group does not cross into or out of
    // a control parent.
    const std::vector<HWND> siblings = ChildrenInCreationOrder(GetParent(control));
    const auto at = std::find(siblings.begin(), siblings.end(), control);
    if (at == siblings.end())
        return nullptr;
    auto hasGroup = [](HWND h) { return (GetWindowLongA(h, GWL_STYLE) & WS_GROUP) != 0; };
    // The group runs from the nearest WS_GROUP control at or before the control up to the next one.
    auto first = at;
    // With siblings A, B, C, D, and WS_GROUP on A and D, the group of B is A to C, and the next
    // item after C is A again.
    while (first != siblings.begin() && !hasGroup(*first))
        --first;
    auto last = at + 1;
    while (last != siblings.end() && !hasGroup(*last))
        ++last;
    std::vector<HWND> group;
    // The control itself is kept even if hidden or disabled, so it is found below and the modulo
    // never divides by zero.
    for (auto it = first; it != last; ++it)
        if (*it == control || (StyleVisible(*it) && IsWindowEnabled(*it)))
            group.push_back(*it);
    const auto self = std::find(group.begin(), group.end(), control);
    const std::size_t n = group.size();
    const std::size_t index = static_cast<std::size_t>(self - group.begin());
    return group[previous ? (index + n - 1) % n : (index + 1) % n];
}

BOOL IsDialogMessageA(HWND dialog, LPMSG msg)
{
    // Messages for windows outside the dialog give FALSE, and the caller has to dispatch those.
    if (!msg || !IsWindow(dialog) || !InsideDialog(dialog, msg->hwnd))
        return FALSE;
    if (HandleDialogKey(dialog, *msg))
        return TRUE;
    // A message not used as a dialog key is translated and dispatched here, so a caller that gets
    // TRUE must not dispatch it again.
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}
