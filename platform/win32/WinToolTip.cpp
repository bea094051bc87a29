// The "tooltips_class32" class: tools (a window, or a rectangle of a window with an id), the
// pointer's rest over a tool for the initial delay, the text asked of the tool's owner
// (TTN_NEEDTEXTA) once per showing, the tip shown as a top-level popup near the pointer, and hidden
// on leaving, on a click or key and after the auto-pop delay. Tools with TTF_SUBCLASS are watched
// through their window's procedure; the others hear of the mouse through TTM_RELAYEVENT.
#include "platform/win32/WinControlInternal.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinSystem.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <mutex>
#include <vector>

namespace lwplatform::controls {

namespace {

// Timer ids on the tip's own window. The initial and auto-pop timers are one-shot by handling:
// each is killed when it fires. The watch timer keeps running for as long as the pointer rests on
// a tool.
constexpr UINT_PTR kInitialTimer = 1;
constexpr UINT_PTR kAutoPopTimer = 2;
constexpr UINT_PTR kWatchTimer = 3;
// Milliseconds between looks at the pointer. A pointer that goes straight from a tool to some
// other window sends the tool nothing more, so leaving has to be found by polling.
constexpr UINT kWatchInterval = 50;
constexpr int kTipPad = 3;
constexpr int kBelowPointer = 20;
constexpr std::size_t kMaxOwnText = 4096; // read of a text the owner points at

// One registered tool, found by its owner and id together. With TTF_IDISHWND the id is itself a
// window handle and rect plays no part; otherwise rect is in the client coordinates of owner.
struct Tool {
    UINT flags = 0;
    HWND owner = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    // The text is asked of the owner at each showing; text stays empty then.
    bool callback = false;
    std::string text;
    LPARAM param = 0;
};

// State of one tip window. current is an index into tools, so code that erases a tool has to lower
// it when an earlier entry goes, and stop tracking when the current one goes.
struct TipState : ControlState {
    std::vector<Tool> tools;
    bool active = true;
    int current = -1;       // the tool the pointer rests on
    bool shown = false;
    bool suppressed = false; // hidden by a click or key: not again until the pointer leaves
    // What Paint draws. It is kept apart from the tool's text so that a repaint need not ask the
    // owner again.
    std::string shownText;
    UINT initial = 0;  // 0: the defaults, from the double-click time
    UINT autoPop = 0;
    UINT reshow = 0;
    // Tells a real lastHidden from its starting 0, which shortly after system start would look
    // like a recent hiding.
    bool hiddenOnce = false;
    DWORD lastHidden = 0;
};

using TipPtr = std::shared_ptr<TipState>;

// A stored 0 means the delay follows the double-click time as it is now. With a double-click time
// of 500 ms the defaults are 500 initial, 5000 auto-pop and 100 reshow.
UINT InitialDelay(const TipState& s)
{
    return s.initial ? s.initial : GetDoubleClickTime();
}

UINT AutoPopDelay(const TipState& s)
{
    return s.autoPop ? s.autoPop : 10 * GetDoubleClickTime();
}

UINT ReshowDelay(const TipState& s)
{
    return s.reshow ? s.reshow : GetDoubleClickTime() / 5;
}

// The window the pointer must be over for this tool, and the one that is subclassed for
// TTF_SUBCLASS. It may be null or already destroyed, so callers check it.
HWND ToolWindow(const Tool& t)
{
    return (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.owner;
}

// The smallest record a caller may give: up to the text (the data came later).
constexpr UINT kMinToolInfo = offsetof(TOOLINFOA, lParam);

int FindTool(const TipState& s, HWND owner, UINT_PTR id)
{
    for (std::size_t i = 0; i < s.tools.size(); ++i)
        if (s.tools[i].owner == owner && s.tools[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// The tool under a screen point, or -1.
int ToolAt(const TipState& s, POINT screen)
{
    // The hit must be the tool's window exactly: a child window lying over the point is a
    // different handle and does not count. When tools overlap, the one added first wins.
    HWND under = WindowFromPoint(screen);
    for (std::size_t i = 0; i < s.tools.size(); ++i) {
        const Tool& t = s.tools[i];
        HWND window = ToolWindow(t);
        if (!window || !IsWindow(window))
            continue;
        if (t.flags & TTF_IDISHWND) {
            if (under == window)
                return static_cast<int>(i);
            continue;
        }
        POINT p = screen;
        ScreenToClient(window, &p);
        // PtInRect leaves out the right and bottom edges, so two tools whose rectangles share an
        // edge do not both claim it.
        if (under == window && PtInRect(&t.rect, p))
            return static_cast<int>(i);
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Windows whose mouse messages tips watch (TTF_SUBCLASS): their original procedure and the tips.
struct Watched {
    WNDPROC original = nullptr;
    std::vector<HWND> tips;
};

// Guards the map of watched windows, which all tips share. The mutex is not recursive, so code
// holding it must not send a message that could lead back into Watch, Unwatch or WatchProc.
std::mutex& WatchLock()
{
    static std::mutex lock;
    return lock;
}

std::map<HWND, Watched>& WatchedWindows()
{
    static std::map<HWND, Watched> windows;
    return windows;
}

void Forget(HWND tip, HWND window);

// Stands in for the procedure of a watched window: it relays mouse and key-down messages to each
// tip watching, then passes the message on to the original procedure, whose result is returned.
LRESULT CALLBACK WatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC original = nullptr;
    std::vector<HWND> tips;
    {
        // The procedure and the tip list are copied under the lock and used after it is released,
        // because the sends below run other window procedures that may need the lock themselves.
        std::lock_guard<std::mutex> guard(WatchLock());
        auto it = WatchedWindows().find(window);
        if (it == WatchedWindows().end())
            return DefWindowProcA(window, message, wParam, lParam);
        original = it->second.original;
        tips = it->second.tips;
        // The entry goes with the window, so a later window that is given the same handle value
        // starts with a fresh one. The copied procedure still gets this last message.
        if (message == WM_NCDESTROY)
            WatchedWindows().erase(it);
    }
    const bool mouse = (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_KEYDOWN;
    if (mouse || message == WM_NCDESTROY) {
        MSG msg{};
        msg.hwnd = window;
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        GetCursorPos(&msg.pt);
        for (HWND tip : tips) {
            // Rechecked for each tip, since handling an earlier relay may have destroyed a later
            // one in the copied list.
            if (!IsWindow(tip))
                continue;
            if (message == WM_NCDESTROY)
                Forget(tip, window);
            else
                SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
        }
    }
    return CallWindowProcA(original, window, message, wParam, lParam);
}

// Makes a tip a watcher of a window. The window is subclassed once, however many tips or tools ask
// for it, and a tip is listed once even when several of its tools lie in the same window.
void Watch(HWND tip, HWND window)
{
    if (!window || !IsWindow(window))
        return;
    std::lock_guard<std::mutex> guard(WatchLock());
    Watched& w = WatchedWindows()[window];
    // A null original marks an entry that operator[] has just created. Subclassing a second time
    // would store WatchProc as its own original, and CallWindowProcA would then recurse without
    // end.
    if (!w.original) {
        w.original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchProc));
    }
    if (std::find(w.tips.begin(), w.tips.end(), tip) == w.tips.end())
        w.tips.push_back(tip);
}

// Stops one tip watching a window; the window's procedure goes back when no tip watches it and
// nobody subclassed it after us.
void Unwatch(HWND tip, HWND window)
{
    std::lock_guard<std::mutex> guard(WatchLock());
    auto it = WatchedWindows().find(window);
    if (it == WatchedWindows().end())
        return;
    auto& tips = it->second.tips;
    tips.erase(std::remove(tips.begin(), tips.end(), tip), tips.end());
    // When another subclass sits on top of WatchProc, the entry stays with an empty tip list: that
    // subclass still calls WatchProc, which needs the original procedure to pass messages on. A
    // later Watch reuses the entry.
    if (!tips.empty() || !IsWindow(window))
        return;
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC)) == WatchProc) {
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.original));
        WatchedWindows().erase(it);
    }
}

// Several tools can share one subclassed window, so DeleteTool asks this after erasing a tool and
// ends the watch only when no remaining tool needs it.
bool StillWatched(const TipState& s, HWND window)
{
    for (const Tool& t : s.tools)
        if ((t.flags & TTF_SUBCLASS) && ToolWindow(t) == window)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Showing and hiding.

void Hide(HWND window, TipState& s)
{
    // Both timers are killed even if nothing is shown, so a click during the initial wait also
    // cancels the showing to come. The watch timer is left running, since it still has to notice
    // the pointer leaving.
    KillTimer(window, kInitialTimer);
    KillTimer(window, kAutoPopTimer);
    if (s.shown) {
        // Only a tip that was really visible records the time of hiding; a cancelled wait must not
        // earn the next tool the short reshow delay.
        s.shown = false;
        s.hiddenOnce = true;
        s.lastHidden = GetTickCount();
        ShowWindow(window, SW_HIDE);
    }
}

// Ends all interest in the current tool, the polling included. Tracking starts again when a
// relayed mouse move finds a tool.
void StopTracking(HWND window, TipState& s)
{
    Hide(window, s);
    KillTimer(window, kWatchTimer);
    s.current = -1;
    s.suppressed = false;
}

// The tool's text, asked of its owner for a callback text; empty when none.
// The tip's lines: a text of several lines (a list view's tip of a file) breaks at its line feeds,
// a carriage return before one being part of the break.
std::vector<std::string> TipLines(const std::string& text)
{
    // Starts with one line, so the result is not empty even for an empty text and Show gets a
    // height of at least one line. "a\r\nb" gives "a" and "b"; a carriage return with no line feed
    // after it stays in its line.
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            lines.emplace_back();
        } else if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

std::string AskText(HWND window, const TipPtr& s, int index)
{
    // A copy, not a reference: the owner may add or delete tools while it handles the
    // notification, which would move or destroy the vector's element.
    const Tool tool = s->tools[static_cast<std::size_t>(index)];
    if (!tool.callback)
        return tool.text;
    NMTTDISPINFOA nm{};
    nm.hdr.hwndFrom = window;
    nm.hdr.idFrom = tool.id;
    nm.hdr.code = TTN_NEEDTEXTA;
    // Points at the record's own buffer to begin with, so an owner can either fill szText or set
    // lpszText to a string of its own.
    nm.lpszText = nm.szText;
    nm.uFlags = tool.flags & TTF_IDISHWND;
    nm.lParam = tool.param;
    if (tool.owner && IsWindow(tool.owner))
        SendMessageA(tool.owner, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&nm));
    // The owner's handler may have destroyed the tip. The caller's shared pointer keeps the state
    // readable, and alive tells that the window is gone.
    if (!s->alive)
        return {};
    // An owner that fills all 80 characters may leave no terminator; the last one is given up for
    // it.
    nm.szText[sizeof nm.szText - 1] = '\0';
    const char* text = nm.lpszText;
    // A small number is a resource id, which this tip does not load.
    if (!text || text == LPSTR_TEXTCALLBACKA || reinterpret_cast<ULONG_PTR>(text) < 0x10000)
        return {};
    if (text == nm.szText)
        return std::string(nm.szText, strnlen(nm.szText, sizeof nm.szText));
    // The owner's string is read for at most kMaxOwnText characters, and a longer one is cut
    // there.
    return std::string(text, strnlen(text, kMaxOwnText));
}

// Called when the initial delay has run out. It gets the text, sizes the popup to it, shows it
// below the pointer and starts the auto-pop timer. With no text nothing is shown, and the tool is
// not asked again until the pointer has left and come back.
void Show(HWND window, const TipPtr& s)
{
    if (s->current < 0 || s->current >= static_cast<int>(s->tools.size()) || !s->active)
        return;
    const int index = s->current;
    std::string text = AskText(window, s, index);
    // Asking for the text ran the owner's code, which may have destroyed the tip, deleted the tool
    // or changed which one is current. Text fetched for another index must not be shown.
    if (!s->alive || s->current != index)
        return;
    if (text.empty())
        return;
    s->shownText = std::move(text);
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, FontOf(*s));
    const std::vector<std::string> lines = TipLines(s->shownText);
    int widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, TextWidth(dc, line));
    // Padding on both sides plus one pixel each for the frame: a widest line of 100 pixels gives
    // 108. The height has the padding only, so two lines of 13 give 32.
    const int width = widest + 2 * kTipPad + 2;
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    const int height = LineHeightOf(FontOf(*s)) * static_cast<int>(lines.size()) + 2 * kTipPad;
    POINT at{};
    GetCursorPos(&at);
    // SWP_NOACTIVATE leaves the focus with the window the user is working in.
    SetWindowPos(window, HWND_TOPMOST, at.x, at.y + kBelowPointer, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    s->shown = true;
    Redraw(window);
    SetTimer(window, kAutoPopTimer, AutoPopDelay(*s), nullptr);
}

// The pointer is at a screen point: start, keep or end the wait over a tool.
void PointerAt(HWND window, const TipPtr& s, POINT screen)
{
    const int tool = ToolAt(*s, screen);
    // Movement within one tool ends here, so it neither restarts the initial delay nor lifts the
    // suppression left by a click.
    if (tool == s->current)
        return;
    // Read before Hide, which clears it.
    const bool wasShown = s->shown;
    Hide(window, *s);
    s->suppressed = false;
    s->current = tool;
    if (tool < 0 || !s->active) {
        KillTimer(window, kWatchTimer);
        return;
    }
    // Moving on from a visible tip, or soon after one was hidden, needs only the short delay. The
    // unsigned subtraction stays right when the tick count wraps: hidden at 0xFFFFFFF0 and now
    // 0x10 gives 32 ms.
    const bool soon = wasShown || (s->hiddenOnce && GetTickCount() - s->lastHidden < ReshowDelay(*s));
    SetTimer(window, kInitialTimer, soon ? ReshowDelay(*s) : InitialDelay(*s), nullptr);
    SetTimer(window, kWatchTimer, kWatchInterval, nullptr);
}

void Relay(HWND window, const TipPtr& s, const MSG* msg)
{
    if (!msg || !s->active)
        return;
    switch (msg->message) {
    case WM_MOUSEMOVE: {
        POINT p{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
        // Relayed positions are relative to the window that got the message, while ToolAt wants
        // screen coordinates. Without a live window they are taken as screen coordinates already.
        if (msg->hwnd && IsWindow(msg->hwnd))
            ClientToScreen(msg->hwnd, &p);
        if (!s->suppressed || ToolAt(*s, p) != s->current)
            PointerAt(window, s, p);
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_KEYDOWN:
        Hide(window, *s);
        // Suppression belongs to a tool under the pointer; with no current tool there is nothing
        // to hold back. The next change of tool in PointerAt clears it.
        s->suppressed = s->current >= 0;
        return;
    default:
        return;
    }
}

void Timer(HWND window, const TipPtr& s, UINT_PTR id)
{
    switch (id) {
    case kInitialTimer:
        // SetTimer repeats until killed, and this wait must end once.
        KillTimer(window, kInitialTimer);
        if (!s->suppressed)
            Show(window, s);
        return;
    case kAutoPopTimer:
        Hide(window, *s);
        // A tip that has had its time stays hidden while the pointer remains on the same tool.
        s->suppressed = true;
        return;
    case kWatchTimer: {
        // A tool whose window went away is forgotten.
        for (int i = static_cast<int>(s->tools.size()) - 1; i >= 0; --i) {
            HWND w = ToolWindow(s->tools[static_cast<std::size_t>(i)]);
            if (!w || IsWindow(w))
                continue;
            // Going from the last index down keeps the indexes still to be visited valid after an
            // erase. With current at 4, erasing tool 2 makes it 3, the same tool as before.
            s->tools.erase(s->tools.begin() + i);
            if (i == s->current) {
                StopTracking(window, *s);
                return;
            }
            if (i < s->current)
                --s->current;
        }
        POINT p{};
        GetCursorPos(&p);
        if (ToolAt(*s, p) != s->current)
            PointerAt(window, s, p);
        return;
    }
    default:
        return;
    }
}

// Forgets the tools of a window that is going away.
void Forget(HWND tip, HWND window)
{
    auto s = StateOf<TipState>(tip);
    if (!s)
        return;
    auto& tools = s->tools;
    const int current = s->current;
    bool currentGone = false;
    for (int i = static_cast<int>(tools.size()) - 1; i >= 0; --i) {
        if (ToolWindow(tools[static_cast<std::size_t>(i)]) != window && tools[static_cast<std::size_t>(i)].owner != window)
            continue;
        tools.erase(tools.begin() + i);
        // Compared with the index saved before the loop, because s->current shifts as earlier
        // tools are erased.
        currentGone |= i == current;
        if (i < s->current)
            --s->current;
    }
    if (currentGone)
        StopTracking(tip, *s);
}

void Paint(HWND window, const TipPtr& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(window, &client);
    // SaveDC and RestoreDC put back the font, colours and background mode in one step before
    // EndPaint.
    const int saved = SaveDC(dc);
    FillRect(dc, &client, GetSysColorBrush(COLOR_INFOBK));
    FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
    SelectObject(dc, FontOf(*s));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    RECT text = client;
    InflateRect(&text, -kTipPad, 0);
    const std::vector<std::string> lines = TipLines(s->shownText);
    if (lines.size() == 1) {
        DrawTextA(dc, s->shownText.c_str(), static_cast<int>(s->shownText.size()), &text,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    } else {
        // One line under the other from the top padding.
        const int lineHeight = LineHeightOf(FontOf(*s));
        RECT line = text;
        // Lines are stacked from the top padding in the same line height that Show used to size
        // the window: at 13 pixels the first takes 3 to 16 and the second 16 to 29.
        line.top = client.top + kTipPad;
        for (const std::string& shown : lines) {
            line.bottom = line.top + lineHeight;
            DrawTextA(dc, shown.c_str(), static_cast<int>(shown.size()), &line, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT);
            line.top = line.bottom;
        }
    }
    RestoreDC(dc, saved);
    EndPaint(window, &ps);
}

// ---------------------------------------------------------------------------------------------
// Tools.

const TOOLINFOA* CheckedInfo(LPARAM lParam)
{
    const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
    return info && info->cbSize >= kMinToolInfo ? info : nullptr;
}

// Sorts a caller's text into three cases: the callback marker, a string that is copied, or
// nothing. Null and values below 0x10000, which are resource ids, give an empty text, and such a
// tool shows no tip.
void ApplyText(Tool& tool, LPCSTR text)
{
    tool.callback = text == LPSTR_TEXTCALLBACKA;
    tool.text = text && !tool.callback && reinterpret_cast<ULONG_PTR>(text) >= 0x10000 ? text : "";
}

LRESULT AddTool(HWND window, TipState& s, const TOOLINFOA* info)
{
    // An owner and id pair names one tool only; adding it again fails and leaves the first as it
    // was.
    if (!info || FindTool(s, info->hwnd, info->uId) >= 0)
        return FALSE;
    Tool tool;
    tool.flags = info->uFlags;
    tool.owner = info->hwnd;
    tool.id = info->uId;
    tool.rect = info->rect;
    ApplyText(tool, info->lpszText);
    // Read only when the caller's size reaches past it; for a shorter record param stays 0.
    if (info->cbSize >= sizeof(TOOLINFOA) - sizeof(void*))
        tool.param = info->lParam;
    s.tools.push_back(tool);
    if (tool.flags & TTF_SUBCLASS)
        Watch(window, ToolWindow(tool));
    return TRUE;
}

LRESULT DeleteTool(HWND window, TipState& s, const TOOLINFOA* info)
{
    const int index = info ? FindTool(s, info->hwnd, info->uId) : -1;
    if (index < 0)
        return 0;
    // Copied before the erase, since its flags and window are still needed to decide about the
    // watch.
    const Tool tool = s.tools[static_cast<std::size_t>(index)];
    s.tools.erase(s.tools.begin() + index);
    if (index == s.current)
        StopTracking(window, s);
    else if (index < s.current)
        --s.current;
    if ((tool.flags & TTF_SUBCLASS) && !StillWatched(s, ToolWindow(tool)))
        Unwatch(window, ToolWindow(tool));
    return 0;
}

LRESULT ToolMessage(HWND window, const TipPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case TTM_ADDTOOLA:
        return AddTool(window, *s, CheckedInfo(lParam));
    case TTM_DELTOOLA:
        return DeleteTool(window, *s, CheckedInfo(lParam));
    case TTM_NEWTOOLRECTA:
    case TTM_UPDATETIPTEXTA: {
        const TOOLINFOA* info = CheckedInfo(lParam);
        const int index = info ? FindTool(*s, info->hwnd, info->uId) : -1;
        if (index < 0)
            return 0;
        Tool& tool = s->tools[static_cast<std::size_t>(index)];
        if (message == TTM_NEWTOOLRECTA) {
            tool.rect = info->rect;
            return 0;
        }
        ApplyText(tool, info->lpszText);
        if (s->shown && index == s->current && !tool.callback) {
            s->shownText = tool.text;
            Redraw(window);
        }
        return 0;
    }
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(s->tools.size());
    case TTM_RELAYEVENT:
        Relay(window, s, reinterpret_cast<const MSG*>(lParam));
        return 0;
    case TTM_ACTIVATE:
        s->active = wParam != 0;
        // Clearing the current tool as well means that, once active again, the next mouse move
        // counts as arriving on a tool and starts the wait anew.
        if (!s->active)
            StopTracking(window, *s);
        return 0;
    case TTM_POP:
        Hide(window, *s);
        s->suppressed = s->current >= 0;
        return 0;
    case TTM_SETDELAYTIME: {
        // The low word is signed, and a negative value stores 0, which brings back the default.
        // Timers already running keep the delay they were started with.
        const int value = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)));
        const UINT delay = value < 0 ? 0u : static_cast<UINT>(value);
        switch (wParam) {
        case TTDT_AUTOMATIC:
            // One value sets all three in the same proportions as the defaults: 400 gives 400
            // initial, 4000 auto-pop and 80 reshow.
            s->initial = delay;
            s->autoPop = delay * 10;
            s->reshow = delay / 5;
            break;
        case TTDT_INITIAL: s->initial = delay; break;
        case TTDT_AUTOPOP: s->autoPop = delay; break;
        case TTDT_RESHOW: s->reshow = delay; break;
        default: break;
        }
        return 0;
    }
    case TTM_GETDELAYTIME:
        return wParam == TTDT_INITIAL ? InitialDelay(*s) : wParam == TTDT_AUTOPOP ? AutoPopDelay(*s)
                                                                                    : ReshowDelay(*s);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT TipMessage(HWND window, const TipPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint(window, s);
        return 0;
    case WM_ERASEBKGND:
        // Paint fills the whole client area, so erasing first would only add flicker.
        return 1;
    case WM_TIMER:
        Timer(window, s, wParam);
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_NCHITTEST:
        // The hit passes to a window of the same thread underneath, so a tip lying over its tool
        // does not take the pointer from it and hide itself.
        return HTTRANSPARENT;
    case WM_DESTROY: {
        // The windows are gathered before the tools are cleared, because the tools are what names
        // them. One listed twice does no harm: the second Unwatch finds this tip already removed.
        std::vector<HWND> watched;
        for (const Tool& t : s->tools)
            if (t.flags & TTF_SUBCLASS)
                watched.push_back(ToolWindow(t));
        s->tools.clear();
        for (HWND w : watched)
            Unwatch(window, w);
        return 0;
    }
    default:
        return ToolMessage(window, s, message, wParam, lParam);
    }
}

} // namespace

} // namespace lwplatform::controls

namespace lwplatform::detail {

using namespace lwplatform::controls;

LRESULT CALLBACK ToolTipWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlWindowProc<TipState>(window, message, wParam, lParam, TipMessage);
}

} // namespace lwplatform::detail
