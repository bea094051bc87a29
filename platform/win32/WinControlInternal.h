// What the standard controls' source files share (not for use outside platform/win32): the state
// each control keeps behind its first extra slot, notifications to the parent, colours, fonts,
// UTF-8 stepping and bounded copies, and the scroll bar's layout, drawing and tracking.
#pragma once

#include "platform/win32/WinControls.h"
#include "platform/win32/WinWindowInternal.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace lwplatform::controls {

using detail::ScrollData;

// The state of a control window. It lives as long as the window; code that sends a
// notification keeps a shared pointer and checks `alive` afterwards, since the parent may have
// destroyed the control while handling it.
struct ControlState {
    virtual ~ControlState() = default;
    HWND self = nullptr;
    bool alive = true;
    HFONT font = nullptr;
};

using StatePtr = std::shared_ptr<ControlState>;

// The state of a window of the class (null before WM_NCCREATE and after WM_NCDESTROY).
StatePtr StateSlot(HWND window);
void AttachStateSlot(HWND window, StatePtr state);
// Marks the state dead and frees the slot (WM_NCDESTROY).
void DetachStateSlot(HWND window);

template <class S>
std::shared_ptr<S> StateOf(HWND window)
{
    return std::dynamic_pointer_cast<S>(StateSlot(window));
}

template <class S>
std::shared_ptr<S> CreateState(HWND window)
{
    auto state = std::make_shared<S>();
    state->self = window;
    AttachStateSlot(window, state);
    return state;
}

// Handles the messages every control answers alike: WM_SETFONT/WM_GETFONT; true when handled.
bool HandleCommonMessage(ControlState& state, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// What a control's window procedure may add to the common part below: nothing by default.
struct NoControlHook {
    template <class... A>
    void operator()(A&&...) const
    {
    }
};

// The window procedure of a control whose state is S: the state is made on WM_NCCREATE (then
// `created` gets the window, the new state and the creation record's lParam) and let go on
// WM_NCDESTROY, the messages every control answers alike are answered here (after WM_SETFONT,
// `fontChanged` gets the window, the state and the message's parameters), and the rest go to
// `handle` with the state.
template <class S, class Handle, class Created = NoControlHook, class FontChanged = NoControlHook>
LRESULT ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, Handle&& handle,
                          Created&& created = Created{}, FontChanged&& fontChanged = FontChanged{})
{
    if (message == WM_NCCREATE) {
        created(window, *CreateState<S>(window), lParam);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    auto s = StateOf<S>(window);
    if (!s)
        return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        DetachStateSlot(window);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    if (HandleCommonMessage(*s, message, wParam, lParam, &result)) {
        if (message == WM_SETFONT)
            fontChanged(window, s, wParam, lParam);
        return result;
    }
    return handle(window, s, message, wParam, lParam);
}

DWORD StyleOf(HWND window);
bool Enabled(HWND window);
HFONT FontOf(const ControlState& state);
// The window that receives the control's notifications (its parent; null for a top-level).
HWND NotifyTarget(HWND control);
// WM_COMMAND with the control's id and the code.
void NotifyCommand(HWND control, UINT code);
// Fills the record's head (the control, its id, the code) and sends WM_NOTIFY; the answer.
LRESULT NotifyParent(HWND control, NMHDR& header, UINT code);
// A bare NMHDR notification (NM_CLICK and the like).
LRESULT NotifySimple(HWND control, UINT code);
// Asks the parent for colours (WM_CTLCOLOR…) into the DC; the brush to fill with. Without a
// parent the defaults of DefWindowProc.
HBRUSH ControlColors(HWND control, HDC dc, UINT message);
// Repaints the whole control (with erasing).
void Redraw(HWND control);

// Copies text into a caller's buffer of `size` bytes, cut at a whole UTF-8 character and ended
// with a zero; the bytes copied (without the zero). Nothing for a null buffer or size <= 0.
int CopyBounded(const std::string& text, char* out, int size);
// UTF-8 stepping over byte offsets: the start of the next / previous character, and the offset
// moved back to the start of the character that holds it.
std::size_t NextChar(const std::string& text, std::size_t at);
std::size_t PrevChar(const std::string& text, std::size_t at);
std::size_t CharStart(const std::string& text, std::size_t at);
// A character code of WM_CHAR as UTF-8 (empty for controls and surrogates).
std::string Utf8OfChar(unsigned code);
// Case-insensitive comparison and prefix test (ASCII letters fold; the rest compares by bytes).
int CompareNoCase(const std::string& a, const std::string& b);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);
std::string FoldCase(const std::string& text);

// Height of a line of the control's font, and the width of a text in it.
int LineHeightOf(HFONT font);
int TextWidth(HDC dc, const std::string& text);

// Key state now (Shift, Ctrl).
bool ShiftDown();
bool ControlDown();

// A repeating press on the window system's clock: the first repeat after kControlRepeatDelay,
// then every kControlRepeatInterval (a window timer with the id).
void StartRepeat(HWND window, UINT_PTR id);
void ContinueRepeat(HWND window, UINT_PTR id);
void StopRepeat(HWND window, UINT_PTR id);

// Draws a small filled triangle pointing in a direction (0 up, 1 down, 2 left, 3 right), centred
// in a rectangle.
void DrawArrowGlyph(HDC dc, const RECT& r, int direction, COLORREF colour);
// A raised button face (sunken when pressed), for arrows and thumbs.
void DrawButtonFace(HDC dc, const RECT& r, bool pressed);

// The drop-down list of a combo box ended by the user's mouse: a choice of its highlighted item,
// or a cancel (WinComboBox.cpp).
void ComboListEnded(HWND combo, bool choose);

// The label editor of tree views and list views (WinLabelEdit.cpp): an "Edit" child over the
// label with the text selected and the focus. Enter ends it accepted, Escape cancelled, the loss
// of the focus accepted; `end` is called once, and the owner destroys the edit afterwards.
HWND BeginLabelEditor(HWND control, const RECT& label, const std::string& text, HFONT font, std::function<void(bool)> end);
// Ends it now (TVM_ENDEDITLABELNOW), or drops its end without a call (the owner going away).
void EndLabelEditor(HWND edit, bool accept);
void ForgetLabelEditor(HWND edit);
// A window's whole text.
std::string WindowText(HWND window);

// ---------------------------------------------------------------------------------------------
// Scroll bars. The parts of a bar, in the order along it.
enum ScrollPart { kPartNone = 0, kPartArrowUp, kPartPageUp, kPartThumb, kPartPageDown, kPartArrowDown };

struct ScrollLayout {
    bool vertical = true;
    RECT whole{};
    RECT arrowUp{};
    RECT arrowDown{};
    RECT track{};
    RECT thumb{};
    bool hasThumb = false;
    int trackStart = 0; // along the bar
    int trackLength = 0;
    int thumbLength = 0;
};

// The largest position the bar's page allows.
int MaxScrollPos(const ScrollData& d);
// Whether the bar can scroll at all (the range is more than its page).
bool Scrollable(const ScrollData& d);
// Applies a SCROLLINFO to the data (clamping page and position); whether anything changed.
bool ApplyScrollInfo(ScrollData& d, const SCROLLINFO& info);
void ReadScrollInfo(const ScrollData& d, SCROLLINFO& info);

ScrollLayout LayOutScrollBar(const RECT& whole, bool vertical, const ScrollData& d, bool enabled);
ScrollPart ScrollPartAt(const ScrollLayout& layout, POINT p);
// The position the thumb gives when its leading edge is at `thumbStart` along the bar.
int PositionOfThumb(const ScrollLayout& layout, const ScrollData& d, int thumbStart);
// Draws a bar: arrows, track (with the brush; the pressed page darker), thumb.
void DrawScrollBar(HDC dc, const ScrollLayout& layout, const ScrollData& d, bool enabled, HBRUSH track);

// Which bar a tracking press belongs to, and where its messages go.
struct ScrollTarget {
    HWND window = nullptr; // the control, or the window of the frame bar
    int bar = SB_CTL;
};
// Runs the press on a bar until the release (a modal loop): arrows and pages send their codes
// (repeating while held), the thumb sends SB_THUMBTRACK while dragged and SB_THUMBPOSITION at the
// release; SB_ENDSCROLL ends every action.
void TrackScrollBar(const ScrollTarget& target, POINT screen);

} // namespace lwplatform::controls
