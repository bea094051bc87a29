// The window tree: classes, creation and destruction with the Windows message sequences, window
// longs and properties, geometry, z-order, hit testing, and the default window procedure.
#include "platform/win32/WinUser.h"

#include "platform/com/Ole.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinControlMessages.h"
#include "platform/win32/WinDialog.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinRemoteMessage.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinWindowHost.h"
#include "platform/win32/WinWindowInternal.h"
#include "platform/win32/WinCaptureInternal.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <unordered_map>

#include <unistd.h>

#define ERROR_INVALID_WINDOW_HANDLE_CODE 1400u
#define ERROR_INVALID_INDEX_CODE 1413u
#define ERROR_CLASS_ALREADY_EXISTS_CODE 1410u
#define ERROR_CLASS_DOES_NOT_EXIST_CODE 1411u
#define ERROR_CLASS_HAS_WINDOWS_CODE 1412u
#define ERROR_CANNOT_FIND_WND_CLASS_CODE 1407u
#define ERROR_TLW_WITH_WSCHILD_CODE 1406u
#define ERROR_ACCESS_DENIED_CODE 5u

namespace lwplatform::detail {
void ResetQueue();
void ResetFocusState();
} // namespace lwplatform::detail

namespace {

using namespace lwplatform::detail;

std::string Lower(const char* text)
{
    std::string s(text ? text : "");
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A tag made from the process id, unless another live process of ours holds it: then the next
// free one (window handles name their process by it).
WORD ComputeProcessTag()
{
    return lwplatform::detail::ClaimProcessTag(static_cast<WORD>(static_cast<unsigned>(::getpid()) % 0xFFFFu + 1u));
}

struct Table {
    std::recursive_mutex mutex;
    std::unordered_map<DWORD, WindowPtr> windows;
    std::vector<std::shared_ptr<WindowClass>> classes;
    ATOM nextAtom = 0xC000;
    DWORD nextSlot = 1;
    WORD tag = ComputeProcessTag();
    lwplatform::WindowHost* host = nullptr;
};

Table& T()
{
    static Table* table = new Table; // never destroyed: other threads may look up windows at exit
    return *table;
}

HWND MakeHandle(DWORD value)
{
    return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(value));
}

DWORD ValueOf(HWND window)
{
    const ULONG_PTR v = reinterpret_cast<ULONG_PTR>(window);
    return v > 0xFFFFFFFFu ? 0 : static_cast<DWORD>(v);
}

LRESULT CALLBACK DesktopProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
        return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

WindowPtr DesktopWindow()
{
    Table& t = T();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    const DWORD value = static_cast<DWORD>(t.tag) << 16;
    auto it = t.windows.find(value);
    if (it != t.windows.end())
        return it->second;
    auto cls = std::make_shared<WindowClass>();
    cls->name = "#32769";
    cls->key = cls->name;
    cls->atom = 32769u & 0xFFFF;
    cls->proc = DesktopProc;
    cls->system = true;
    t.classes.push_back(cls);
    auto w = std::make_shared<Window>();
    w->handle = value;
    w->cls = cls;
    w->proc = DesktopProc;
    w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    const int cx = lwplatform::CurrentScreenBackend().SystemMetric(SM_CXSCREEN);
    const int cy = lwplatform::CurrentScreenBackend().SystemMetric(SM_CYSCREEN);
    w->rect = RECT{0, 0, cx, cy};
    w->client = w->rect;
    w->created = true;
    t.windows.emplace(value, w);
    return w;
}

// The system's own window classes besides the desktop's: registered once, never removed. The
// standard controls keep their state behind the pointer in their first extra slot; the six
// classes a dialog template may name by atom have Windows' atoms 0x80 to 0x85.
struct SystemClass {
    const char* name;
    ATOM atom;
    WNDPROC proc;
    int wndExtra;
    UINT style;
    bool dialog;
    LPCSTR cursor;
};

constexpr int kControlExtra = sizeof(void*);

const SystemClass kSystemClasses[] = {
    {"#32770", 32770, DefDlgProcA, DLGWINDOWEXTRA, CS_DBLCLKS | CS_SAVEBITS, true, IDC_ARROW},
    {"#32768", 32768, PopupMenuWindowProc, 0, CS_DBLCLKS | CS_SAVEBITS | CS_DROPSHADOW, false, IDC_ARROW},
    {"Button", 0x80, ButtonWindowProc, kControlExtra, CS_DBLCLKS | CS_PARENTDC, false, IDC_ARROW},
    {"Edit", 0x81, EditWindowProc, kControlExtra, CS_DBLCLKS | CS_PARENTDC, false, IDC_IBEAM},
    {"Static", 0x82, StaticWindowProc, kControlExtra, CS_DBLCLKS | CS_PARENTDC, false, IDC_ARROW},
    {"ListBox", 0x83, ListBoxWindowProc, kControlExtra, CS_DBLCLKS | CS_PARENTDC, false, IDC_ARROW},
    {"ScrollBar", 0x84, ScrollBarWindowProc, kControlExtra, CS_DBLCLKS | CS_PARENTDC, false, IDC_ARROW},
    {"ComboBox", 0x85, ComboBoxWindowProc, kControlExtra, CS_DBLCLKS | CS_PARENTDC, false, IDC_ARROW},
    {"ComboLBox", 0x86, ComboListWindowProc, kControlExtra, CS_DBLCLKS | CS_SAVEBITS, false, IDC_ARROW},
    {"msctls_statusbar32", 0x87, StatusBarWindowProc, kControlExtra, CS_DBLCLKS, false, IDC_ARROW},
    {"msctls_progress32", 0x88, ProgressBarWindowProc, kControlExtra, 0, false, IDC_ARROW},
    {"msctls_trackbar32", 0x89, TrackBarWindowProc, kControlExtra, CS_DBLCLKS, false, IDC_ARROW},
    {"msctls_updown32", 0x8A, UpDownWindowProc, kControlExtra, 0, false, IDC_ARROW},
    {"SysTreeView32", 0x8B, TreeViewWindowProc, kControlExtra, CS_DBLCLKS, false, IDC_ARROW},
    {"SysHeader32", 0x8C, HeaderWindowProc, kControlExtra, CS_DBLCLKS, false, IDC_ARROW},
    {"SysListView32", 0x8D, ListViewWindowProc, kControlExtra, CS_DBLCLKS, false, IDC_ARROW},
    {"SysTabControl32", 0x8E, TabControlWindowProc, kControlExtra, CS_DBLCLKS, false, IDC_ARROW},
    {"tooltips_class32", 0x8F, ToolTipWindowProc, kControlExtra, CS_SAVEBITS, false, IDC_ARROW},
    {"SysDateTimePick32", 0x90, DateTimeWindowProc, kControlExtra, CS_DBLCLKS, false, IDC_ARROW},
    {"RichEdit20A", 0x91, RichEditWindowProc, kControlExtra, CS_DBLCLKS, false, IDC_IBEAM},
    {"LwDateCalendar", 0x92, DateCalendarWindowProc, kControlExtra, CS_SAVEBITS, false, IDC_ARROW},
};

// Caller holds the table lock.
void EnsureSystemClasses(Table& t)
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    for (const SystemClass& c : kSystemClasses) {
        auto cls = std::make_shared<WindowClass>();
        cls->name = c.name;
        cls->key = Lower(c.name);
        cls->atom = c.atom;
        cls->proc = c.proc;
        cls->wndExtra = c.wndExtra;
        cls->style = c.style;
        cls->cursor = LoadCursorA(nullptr, c.cursor);
        cls->system = true;
        cls->dialog = c.dialog;
        t.classes.push_back(cls);
    }
}

std::shared_ptr<WindowClass> FindClass(LPCSTR name, HINSTANCE instance)
{
    Table& t = T();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    EnsureSystemClasses(t);
    if (IS_INTRESOURCE(name)) {
        const ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
        for (auto& c : t.classes)
            if (c->atom == atom)
                return c;
        return nullptr;
    }
    const std::string key = Lower(name);
    std::shared_ptr<WindowClass> any;
    for (auto& c : t.classes) {
        if (c->key != key)
            continue;
        if (c->instance == instance)
            return c;
        if (!any || c->instance == nullptr)
            any = c;
    }
    return any;
}

// The window system's own screen answers: the cursor from injected input, the rest from the host.
class WindowSystemScreen final : public lwplatform::ScreenBackend {
public:
    POINT CursorPosition() override { return lwplatform::CursorPosition(); }
    int SystemMetric(int index) override
    {
        if (auto* host = T().host)
            return host->SystemMetric(index);
        return DefaultMetric(index);
    }
    RECT WorkArea() override
    {
        if (auto* host = T().host)
            return host->WorkArea();
        return ScreenBackend::WorkArea();
    }
    HCURSOR SetCursor(HCURSOR cursor) override
    {
        HCURSOR previous = ScreenBackend::SetCursor(cursor);
        if (previous != cursor)
            if (auto* host = T().host)
                host->CursorShapeChanged(cursor);
        return previous;
    }
};

WindowSystemScreen& Screen()
{
    static WindowSystemScreen* screen = new WindowSystemScreen;
    return *screen;
}

// The foundation's default back end, recognised so that it can be replaced again.
lwplatform::ScreenBackend* g_defaultScreen = nullptr;

struct ScreenInstaller {
    ScreenInstaller()
    {
        lwplatform::ScreenBackend* previous = lwplatform::SetScreenBackend(&Screen());
        // With nothing installed before, the answer is the default back end itself.
        g_defaultScreen = previous;
    }
} g_screenInstaller;

void ReportTopLevel(HWND window, const std::function<void(lwplatform::WindowHost&)>& call)
{
    WindowPtr w = Find(window);
    if (!w || !IsTopLevel(*w) || w->messageOnly)
        return;
    if (auto* host = T().host)
        call(*host);
}

void RemoveFromParent(Window& w)
{
    std::lock_guard<std::recursive_mutex> lock(T().mutex);
    if (WindowPtr parent = Find(w.parent)) {
        auto& list = parent->children;
        list.erase(std::remove(list.begin(), list.end(), Handle(w)), list.end());
    }
}

bool IsTopmost(HWND window)
{
    WindowPtr w = Find(window);
    return w && (w->exStyle & WS_EX_TOPMOST) != 0;
}

void InsertIntoParentOnly(Window& w, HWND insertAfter);

// Windows owned by a top-level window stay above it: after the owner moves in the z-order, the
// owned windows below it are lifted to just above it, keeping their order.
void LiftOwnedWindows(HWND owner)
{
    std::lock_guard<std::recursive_mutex> lock(T().mutex);
    WindowPtr desktop = Find(Desktop());
    if (!desktop)
        return;
    auto& list = desktop->children;
    auto ownerAt = std::find(list.begin(), list.end(), owner);
    if (ownerAt == list.end())
        return;
    std::vector<HWND> below(ownerAt + 1, list.end());
    std::vector<HWND> lifted;
    for (HWND h : below) {
        WindowPtr o = Find(h);
        if (o && o->owner == owner && (o->exStyle & WS_EX_TOPMOST) == (Find(owner)->exStyle & WS_EX_TOPMOST))
            lifted.push_back(h);
    }
    for (auto it = lifted.rbegin(); it != lifted.rend(); ++it) {
        list.erase(std::remove(list.begin(), list.end(), *it), list.end());
        list.insert(std::find(list.begin(), list.end(), owner), *it);
    }
    for (HWND h : lifted)
        LiftOwnedWindows(h);
}

// Puts a window into its parent's list at the place insertAfter names.
void InsertIntoParent(Window& w, HWND insertAfter)
{
    InsertIntoParentOnly(w, insertAfter);
    if (IsTopLevel(w))
        LiftOwnedWindows(Handle(w));
}

void InsertIntoParentOnly(Window& w, HWND insertAfter)
{
    // Other threads read the list of top-level windows (a broadcast post).
    std::lock_guard<std::recursive_mutex> lock(T().mutex);
    WindowPtr parent = Find(w.parent);
    if (!parent)
        return;
    auto& list = parent->children;
    const HWND self = Handle(w);
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    const bool topLevel = IsDesktop(w.parent);
    if (insertAfter == HWND_TOPMOST && topLevel)
        w.exStyle |= WS_EX_TOPMOST;
    else if (insertAfter == HWND_NOTOPMOST && topLevel)
        w.exStyle &= ~WS_EX_TOPMOST;
    auto firstAllowed = list.begin();
    if (topLevel && !(w.exStyle & WS_EX_TOPMOST))
        firstAllowed = std::find_if(list.begin(), list.end(), [](HWND h) { return !IsTopmost(h); });
    auto lastAllowed = list.end();
    if (topLevel && (w.exStyle & WS_EX_TOPMOST))
        lastAllowed = std::find_if(list.begin(), list.end(), [](HWND h) { return !IsTopmost(h); });
    if (insertAfter == HWND_BOTTOM) {
        list.insert(lastAllowed, self);
        return;
    }
    if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        list.insert(firstAllowed, self);
        return;
    }
    auto it = std::find(list.begin(), list.end(), insertAfter);
    if (it == list.end()) {
        list.insert(firstAllowed, self);
        return;
    }
    auto pos = it + 1;
    const auto firstIndex = firstAllowed - list.begin();
    const auto lastIndex = lastAllowed - list.begin();
    auto index = std::clamp<std::ptrdiff_t>(pos - list.begin(), firstIndex, lastIndex);
    list.insert(list.begin() + index, self);
}

bool PointInWindowShape(const Window& w, POINT screen)
{
    const RECT r = ScreenRect(w);
    if (screen.x < r.left || screen.x >= r.right || screen.y < r.top || screen.y >= r.bottom)
        return false;
    if (w.region)
        return lwplatform::RegionOf(w.region).contains(QPoint(screen.x - r.left, screen.y - r.top));
    return true;
}

void InvalidateParentArea(const Window& w, const RECT& rectInParent)
{
    if (IsDesktop(w.parent))
        return;
    RedrawWindow(w.parent, &rectInParent, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void SendDestroyMessages(HWND window)
{
    WindowPtr w = Find(window);
    if (!w)
        return;
    w->destroying = true;
    SendMessageA(window, WM_DESTROY, 0, 0);
    const std::vector<HWND> children = w->children;
    for (HWND c : children)
        SendDestroyMessages(c);
}

void FinalDestroy(HWND window)
{
    WindowPtr w = Find(window);
    if (!w)
        return;
    const std::vector<HWND> children = w->children;
    for (HWND c : children)
        FinalDestroy(c);
    SendMessageA(window, WM_NCDESTROY, 0, 0);
    // A drop target still registered would keep the reference the registration holds for ever:
    // nothing can reach or revoke it once the window is gone.
    RevokeDragDrop(window);
    KillTimersFor(window);
    RemoveMessagesFor(window);
    ForgetWindowInInput(window);
    if (IsTopLevel(*w) && !w->messageOnly)
        if (auto* host = T().host)
            host->TopLevelDestroyed(window);
    RemoveFromParent(*w);
    if (w->region) {
        DeleteObject(w->region);
        w->region = nullptr;
    }
    Table& t = T();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    t.windows.erase(w->handle);
}

// Copies text into a caller buffer of `size` bytes without cutting a UTF-8 sequence in two.
int CopyText(const std::string& text, LPSTR out, int size)
{
    if (!out || size <= 0)
        return 0;
    std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1));
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}

bool CheckExtraIndex(const Window& w, int index, int size)
{
    return index >= 0 && static_cast<std::size_t>(index) + static_cast<std::size_t>(size) <= w.extra.size();
}

LONG_PTR ReadExtra(const Window& w, int index, int size)
{
    if (size == 4) {
        std::int32_t v;
        std::memcpy(&v, w.extra.data() + index, 4);
        return v;
    }
    std::int64_t v;
    std::memcpy(&v, w.extra.data() + index, 8);
    return static_cast<LONG_PTR>(v);
}

void WriteExtra(Window& w, int index, int size, LONG_PTR value)
{
    if (size == 4) {
        const std::int32_t v = static_cast<std::int32_t>(value);
        std::memcpy(w.extra.data() + index, &v, 4);
    } else {
        const std::int64_t v = value;
        std::memcpy(w.extra.data() + index, &v, 8);
    }
}

// The dialog slots (DWLP_MSGRESULT, DWLP_DLGPROC, DWLP_USER) hold pointer-sized values, so a
// 32-bit SetWindowLong of a pointer or a negative result there keeps all its bits.
int SlotSize(const Window& w, int index, int size)
{
    const bool dialogSlot = index == DWLP_MSGRESULT || index == DWLP_DLGPROC || index == DWLP_USER;
    return w.cls && w.cls->dialog && dialogSlot ? 8 : size;
}

LONG_PTR GetLong(HWND window, int index, int size)
{
    WindowPtr w = Find(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE_CODE);
        return 0;
    }
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(IsTopLevel(*w) ? w->owner : w->parent);
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA: return w->userData;
    case GWLP_ID: return w->id;
    default: break;
    }
    size = SlotSize(*w, index, size);
    if (!CheckExtraIndex(*w, index, size)) {
        SetLastError(ERROR_INVALID_INDEX_CODE);
        return 0;
    }
    return ReadExtra(*w, index, size);
}

LONG_PTR SetLong(HWND window, int index, int size, LONG_PTR value)
{
    WindowPtr w = Find(window);
    if (!w || IsDesktop(window)) {
        SetLastError(w ? ERROR_ACCESS_DENIED_CODE : ERROR_INVALID_WINDOW_HANDLE_CODE);
        return 0;
    }
    LONG_PTR previous = 0;
    switch (index) {
    case GWLP_WNDPROC:
        previous = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return previous;
    case GWLP_HINSTANCE:
        previous = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return previous;
    case GWLP_HWNDPARENT:
        if (IsTopLevel(*w)) {
            previous = reinterpret_cast<LONG_PTR>(w->owner);
            w->owner = reinterpret_cast<HWND>(value);
            return previous;
        }
        return reinterpret_cast<LONG_PTR>(SetParent(window, reinterpret_cast<HWND>(value)));
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        const bool ex = index == GWL_EXSTYLE;
        STYLESTRUCT ss{ex ? w->exStyle : w->style, static_cast<DWORD>(value)};
        SendMessageA(window, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        w = Find(window);
        if (!w)
            return 0;
        previous = static_cast<LONG_PTR>(static_cast<LONG>(ex ? w->exStyle : w->style));
        if (ex)
            w->exStyle = ss.styleNew;
        else
            w->style = ss.styleNew;
        ss.styleOld = static_cast<DWORD>(previous);
        SendMessageA(window, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        return previous;
    }
    case GWLP_USERDATA:
        previous = w->userData;
        w->userData = value;
        return previous;
    case GWLP_ID:
        previous = w->id;
        w->id = value;
        return previous;
    default:
        break;
    }
    size = SlotSize(*w, index, size);
    if (!CheckExtraIndex(*w, index, size)) {
        SetLastError(ERROR_INVALID_INDEX_CODE);
        return 0;
    }
    previous = ReadExtra(*w, index, size);
    WriteExtra(*w, index, size, value);
    return previous;
}

std::string PropKey(LPCSTR name)
{
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
    return Lower(name);
}

void SetCursorFor(int hit, HWND window)
{
    LPCSTR id = IDC_ARROW;
    switch (hit) {
    case HTLEFT: case HTRIGHT: id = IDC_SIZEWE; break;
    case HTTOP: case HTBOTTOM: id = IDC_SIZENS; break;
    case HTTOPLEFT: case HTBOTTOMRIGHT: id = IDC_SIZENWSE; break;
    case HTTOPRIGHT: case HTBOTTOMLEFT: id = IDC_SIZENESW; break;
    case HTCLIENT: {
        WindowPtr w = Find(window);
        if (w && w->cls && w->cls->cursor) {
            SetCursor(w->cls->cursor);
            return;
        }
        if (w && w->cls && !w->cls->cursor)
            return; // a class without a cursor leaves the shape to the window
        break;
    }
    default: break;
    }
    SetCursor(LoadCursorA(nullptr, id));
}

LRESULT DefaultHitTest(HWND window, POINT screen)
{
    WindowPtr w = Find(window);
    if (!w)
        return HTNOWHERE;
    const RECT r = ScreenRect(*w);
    const RECT c = ScreenClient(*w);
    if (screen.x < r.left || screen.x >= r.right || screen.y < r.top || screen.y >= r.bottom)
        return HTNOWHERE;
    if (screen.x >= c.left && screen.x < c.right && screen.y >= c.top && screen.y < c.bottom)
        return HTCLIENT;
    if (const int bar = FrameScrollBarHit(window, screen))
        return bar;
    const RECT in = FrameInsets(w->style, w->exStyle);
    const int caption = CaptionHeight(w->style, w->exStyle);
    const int border = in.left - ((w->exStyle & WS_EX_CLIENTEDGE) ? 2 : 0) - ((w->exStyle & WS_EX_STATICEDGE) ? 1 : 0);
    const bool sizable = (w->style & WS_THICKFRAME) != 0 && !w->maximized;
    if (screen.y >= r.top + border && screen.y < r.top + border + caption &&
        screen.x >= r.left + border && screen.x < r.right - border) {
        if ((w->style & WS_SYSMENU) && screen.x >= r.right - border - caption + 2)
            return HTCLOSE;
        return HTCAPTION;
    }
    const bool left = screen.x < r.left + border;
    const bool right = screen.x >= r.right - border;
    const bool top = screen.y < r.top + border;
    const bool bottom = screen.y >= r.bottom - border;
    if (sizable && (left || right || top || bottom)) {
        const int corner = std::max(caption, 16);
        const bool nearLeft = screen.x < r.left + corner;
        const bool nearRight = screen.x >= r.right - corner;
        const bool nearTop = screen.y < r.top + corner;
        const bool nearBottom = screen.y >= r.bottom - corner;
        if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
        if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
        if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
        if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        return HTBOTTOM;
    }
    if (left || right || top || bottom)
        return HTBORDER;
    return HTNOWHERE; // the client edge
}

void ApplyNcCalc(const Window& w, RECT& r)
{
    const RECT in = NonClientInsets(w);
    r.left += in.left;
    r.top += in.top;
    r.right -= in.right;
    r.bottom -= in.bottom;
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
}

} // namespace

// ---------------------------------------------------------------------------------------------
namespace lwplatform::detail {

std::recursive_mutex& TableMutex()
{
    return T().mutex;
}

WindowPtr Find(HWND window)
{
    const DWORD value = ValueOf(window);
    if (value == 0)
        return nullptr;
    Table& t = T();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    if (value == (static_cast<DWORD>(t.tag) << 16))
        return DesktopWindow();
    auto it = t.windows.find(value);
    return it == t.windows.end() ? nullptr : it->second;
}

HWND Handle(const Window& w)
{
    return MakeHandle(w.handle);
}

HWND Desktop()
{
    return Handle(*DesktopWindow());
}

bool IsDesktop(HWND window)
{
    return window != nullptr && ValueOf(window) == (static_cast<DWORD>(T().tag) << 16);
}

bool IsTopLevel(const Window& w)
{
    return w.parent != nullptr && IsDesktop(w.parent);
}

HWND TopLevelOf(HWND window)
{
    WindowPtr w = Find(window);
    while (w && !IsDesktop(Handle(*w))) {
        if (IsTopLevel(*w))
            return Handle(*w);
        w = Find(w->parent);
    }
    return nullptr;
}

// A rectangle kept in the parent's client coordinates, in screen coordinates.
static RECT InScreen(const Window& w, RECT r)
{
    WindowPtr parent = w.parent ? Find(w.parent) : nullptr;
    if (!parent)
        return r;
    const RECT pc = ScreenClient(*parent);
    OffsetRect(&r, pc.left, pc.top);
    return r;
}

RECT ScreenClient(const Window& w) { return InScreen(w, w.client); }

RECT ScreenRect(const Window& w) { return InScreen(w, w.rect); }

POINT OffsetInTopLevel(const Window& w)
{
    WindowPtr top = Find(TopLevelOf(Handle(w)));
    if (!top)
        return POINT{0, 0};
    const RECT t = ScreenRect(*top);
    const RECT r = ScreenRect(w);
    return POINT{r.left - t.left, r.top - t.top};
}

POINT ClientOffsetInTopLevel(const Window& w)
{
    WindowPtr top = Find(TopLevelOf(Handle(w)));
    if (!top)
        return POINT{0, 0};
    const RECT t = ScreenRect(*top);
    const RECT c = ScreenClient(w);
    return POINT{c.left - t.left, c.top - t.top};
}

bool IsReallyVisible(HWND window)
{
    WindowPtr w = Find(window);
    if (!w || w->messageOnly)
        return false;
    while (w && !IsDesktop(Handle(*w))) {
        if (!(w->style & WS_VISIBLE) || w->messageOnly)
            return false;
        w = Find(w->parent);
    }
    return w != nullptr;
}

std::vector<HWND> AllWindowsPreOrder()
{
    std::vector<HWND> out;
    std::function<void(HWND)> walk = [&](HWND h) {
        out.push_back(h);
        if (WindowPtr w = Find(h)) {
            // Children bottom to top, so a parent and the lower siblings come first.
            for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
                walk(*it);
        }
    };
    WindowPtr desktop = DesktopWindow();
    const std::vector<HWND> tops = desktop->children;
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        walk(*it);
    return out;
}

LRESULT CallProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowPtr w = Find(window);
    if (!w)
        return 0;
    WNDPROC proc = w->proc;
    w.reset();
    if (!proc)
        return DefWindowProcA(window, message, wParam, lParam);
    return proc(window, message, wParam, lParam);
}

bool MatchesWindowFilter(HWND window, HWND filter)
{
    if (!filter)
        return true;
    if (window == filter)
        return true;
    return window != nullptr && IsChild(filter, window);
}

int CaptionHeight(DWORD style, DWORD exStyle)
{
    if ((style & WS_CAPTION) != WS_CAPTION)
        return 0;
    return (exStyle & WS_EX_TOOLWINDOW) ? Metric(SM_CYSMCAPTION) : Metric(SM_CYCAPTION);
}

RECT FrameInsets(DWORD style, DWORD exStyle)
{
    int border = 0;
    if (style & WS_THICKFRAME)
        border = Metric(SM_CXFRAME);
    else if ((exStyle & WS_EX_DLGMODALFRAME) || (style & WS_DLGFRAME))
        border = Metric(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        border = Metric(SM_CXBORDER);
    int edge = 0;
    if (exStyle & WS_EX_CLIENTEDGE)
        edge += Metric(SM_CXEDGE);
    if (exStyle & WS_EX_STATICEDGE)
        edge += 1;
    const int b = border + edge;
    return RECT{b, b + CaptionHeight(style, exStyle), b, b};
}

int Metric(int index)
{
    if (auto* host = T().host)
        return host->SystemMetric(index);
    return DefaultMetric(index);
}

void EnsureScreenBackend()
{
    if (&lwplatform::CurrentScreenBackend() == g_defaultScreen && g_defaultScreen != &Screen())
        lwplatform::SetScreenBackend(&Screen());
}

int DefaultMetric(int index)
{
    switch (index) {
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CYSMCAPTION: return 15;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 16;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 16;
    case SM_CYMENU: return 19;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXSMSIZE: case SM_CYSMSIZE: return 12;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_SWAPBUTTON: return 0;
    default: return Screen().ScreenBackend::SystemMetric(index);
    }
}

MINMAXINFO QueryMinMaxInfo(HWND window)
{
    MINMAXINFO info{};
    WindowPtr w = Find(window);
    if (!w)
        return info;
    // Maximized, the frame lies just outside the work area; the tracking limit lets a window
    // grow to the virtual screen with its frame around it.
    const RECT work = lwplatform::CurrentScreenBackend().WorkArea();
    const RECT in = FrameInsets(w->style, w->exStyle);
    const int frameX = in.left + in.right;
    const int frameY = in.left + in.bottom;
    info.ptMaxPosition = POINT{work.left - in.left, work.top - in.left};
    info.ptMaxSize = POINT{work.right - work.left + frameX, work.bottom - work.top + frameY};
    info.ptMinTrackSize = POINT{0, 0};
    info.ptMaxTrackSize = POINT{std::max<LONG>(Metric(SM_CXVIRTUALSCREEN) + frameX, info.ptMaxSize.x),
                                std::max<LONG>(Metric(SM_CYVIRTUALSCREEN) + frameY, info.ptMaxSize.y)};
    w.reset();
    SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
}

SIZE ClampToTrackSize(const MINMAXINFO& info, SIZE size)
{
    const LONG minX = std::max<LONG>(info.ptMinTrackSize.x, 0);
    const LONG minY = std::max<LONG>(info.ptMinTrackSize.y, 0);
    const LONG maxX = std::max<LONG>(info.ptMaxTrackSize.x, minX);
    const LONG maxY = std::max<LONG>(info.ptMaxTrackSize.y, minY);
    return SIZE{std::clamp<LONG>(size.cx, minX, maxX), std::clamp<LONG>(size.cy, minY, maxY)};
}

HWND HitTest(POINT screen, int* hitCode)
{
    *hitCode = HTNOWHERE;
    std::function<HWND(HWND, int*)> descend = [&](HWND parent, int* code) -> HWND {
        WindowPtr p = Find(parent);
        if (!p)
            return nullptr;
        const RECT pc = ScreenClient(*p);
        if (screen.x >= pc.left && screen.x < pc.right && screen.y >= pc.top && screen.y < pc.bottom) {
            const std::vector<HWND> children = p->children;
            for (HWND c : children) {
                WindowPtr cw = Find(c);
                if (!cw || !(cw->style & WS_VISIBLE) || !PointInWindowShape(*cw, screen))
                    continue;
                if (cw->style & WS_DISABLED)
                    break; // a disabled child leaves the point to its parent
                HWND found = descend(c, code);
                if (found)
                    return found;
            }
        }
        const LRESULT hit = SendMessageA(parent, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        if (hit == HTTRANSPARENT)
            return nullptr;
        *code = static_cast<int>(hit);
        return parent;
    };
    WindowPtr desktop = DesktopWindow();
    const std::vector<HWND> tops = desktop->children;
    for (HWND top : tops) {
        WindowPtr w = Find(top);
        if (!w || w->messageOnly || !(w->style & WS_VISIBLE) || !PointInWindowShape(*w, screen))
            continue;
        int code = HTNOWHERE;
        if (HWND found = descend(top, &code)) {
            *hitCode = code;
            return found;
        }
    }
    return nullptr;
}

} // namespace lwplatform::detail

// ---------------------------------------------------------------------------------------------
namespace lwplatform {

DWORD WindowHandleValue(HWND window)
{
    return ValueOf(window);
}

HWND WindowFromHandleValue(DWORD value)
{
    return MakeHandle(value);
}

WORD ProcessTagOfWindow(HWND window)
{
    return static_cast<WORD>(ValueOf(window) >> 16);
}

WORD CurrentProcessTag()
{
    return T().tag;
}

WindowHost::~WindowHost() = default;

int WindowHost::SystemMetric(int index)
{
    return detail::DefaultMetric(index);
}

RECT WindowHost::WorkArea()
{
    return RECT{0, 0, DefaultMetric(SM_CXSCREEN), DefaultMetric(SM_CYSCREEN)};
}

WindowHost* SetWindowHost(WindowHost* host)
{
    WindowHost* previous = T().host;
    T().host = host;
    if (host) {
        for (HWND top : TopLevelWindows(true)) {
            if (WindowPtr w = Find(top))
                host->TopLevelShown(top, ScreenRect(*w));
        }
    }
    return previous;
}

WindowHost* CurrentWindowHost()
{
    return T().host;
}

std::vector<HWND> TopLevelWindows(bool visibleOnly)
{
    std::lock_guard<std::recursive_mutex> lock(T().mutex);
    std::vector<HWND> out;
    WindowPtr desktop = DesktopWindow();
    for (HWND h : desktop->children) {
        WindowPtr w = Find(h);
        if (!w || w->messageOnly)
            continue;
        if (visibleOnly && !(w->style & WS_VISIBLE))
            continue;
        out.push_back(h);
    }
    return out;
}

namespace test {

void ResetWindowSystem()
{
    detail::ResetQueue(); // also makes this thread the window system's thread
    for (HWND top : TopLevelWindows(false))
        DestroyWindow(top);
    // Message-only windows are not listed as top-level windows.
    WindowPtr desktop = DesktopWindow();
    const std::vector<HWND> rest = desktop->children;
    for (HWND h : rest)
        DestroyWindow(h);
    detail::ResetFocusState();
    detail::ResetQueue();
    Table& t = T();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    t.classes.erase(std::remove_if(t.classes.begin(), t.classes.end(),
                                   [](const std::shared_ptr<WindowClass>& c) { return !c->system; }),
                    t.classes.end());
}

} // namespace test
} // namespace lwplatform

// ---------------------------------------------------------------------------------------------
// Classes.

ATOM RegisterClassExA(const WNDCLASSEXA* wc)
{
    if (!wc || !wc->lpszClassName || wc->cbClsExtra < 0 || wc->cbWndExtra < 0 ||
        wc->cbClsExtra > 40000 || wc->cbWndExtra > 40000 ||
        (!IS_INTRESOURCE(wc->lpszClassName) && !*wc->lpszClassName) || IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Table& t = T();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    const std::string key = Lower(wc->lpszClassName);
    for (auto& c : t.classes) {
        if (c->key == key && c->instance == wc->hInstance) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS_CODE);
            return 0;
        }
    }
    auto cls = std::make_shared<WindowClass>();
    cls->name = wc->lpszClassName;
    cls->key = key;
    cls->style = wc->style;
    cls->proc = wc->lpfnWndProc;
    cls->clsExtra = wc->cbClsExtra;
    cls->wndExtra = wc->cbWndExtra;
    cls->instance = wc->hInstance;
    cls->icon = wc->hIcon;
    cls->iconSmall = wc->hIconSm;
    cls->cursor = wc->hCursor;
    cls->background = wc->hbrBackground;
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName))
        cls->menuName = wc->lpszMenuName;
    cls->extra.assign(static_cast<std::size_t>(wc->cbClsExtra), 0);
    // The same name registered again (another instance) shares the atom.
    ATOM atom = 0;
    for (auto& c : t.classes)
        if (c->key == key)
            atom = c->atom;
    if (!atom) {
        if (t.nextAtom == 0xFFFF) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        atom = t.nextAtom++;
    }
    cls->atom = atom;
    t.classes.push_back(cls);
    return atom;
}

void InitCommonControls()
{
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init)
{
    return init && init->dwSize == sizeof *init ? TRUE : FALSE;
}

ATOM RegisterClassA(const WNDCLASSA* wc)
{
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return RegisterClassExA(&ex);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance)
{
    Table& t = T();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    auto cls = FindClass(className, instance);
    if (!cls || cls->system || (cls->instance != instance && cls->instance != nullptr)) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST_CODE);
        return FALSE;
    }
    for (auto& [value, w] : t.windows) {
        if (w->cls == cls) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS_CODE);
            return FALSE;
        }
    }
    t.classes.erase(std::remove(t.classes.begin(), t.classes.end(), cls), t.classes.end());
    return TRUE;
}

BOOL GetClassInfoExA(HINSTANCE instance, LPCSTR className, LPWNDCLASSEXA wc)
{
    auto cls = FindClass(className, instance);
    if (!cls || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST_CODE);
        return FALSE;
    }
    wc->cbSize = sizeof *wc;
    wc->style = cls->style;
    wc->lpfnWndProc = cls->proc;
    wc->cbClsExtra = cls->clsExtra;
    wc->cbWndExtra = cls->wndExtra;
    wc->hInstance = cls->instance;
    wc->hIcon = cls->icon;
    wc->hCursor = cls->cursor;
    wc->hbrBackground = cls->background;
    wc->lpszMenuName = nullptr;
    wc->lpszClassName = className;
    wc->hIconSm = cls->iconSmall;
    return cls->atom;
}

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wc)
{
    WNDCLASSEXA ex{};
    if (!wc || !GetClassInfoExA(instance, className, &ex))
        return FALSE;
    wc->style = ex.style;
    wc->lpfnWndProc = ex.lpfnWndProc;
    wc->cbClsExtra = ex.cbClsExtra;
    wc->cbWndExtra = ex.cbWndExtra;
    wc->hInstance = ex.hInstance;
    wc->hIcon = ex.hIcon;
    wc->hCursor = ex.hCursor;
    wc->hbrBackground = ex.hbrBackground;
    wc->lpszMenuName = nullptr;
    wc->lpszClassName = className;
    return TRUE;
}

int GetClassNameA(HWND window, LPSTR className, int maxCount)
{
    WindowPtr w = Find(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE_CODE);
        return 0;
    }
    return CopyText(w->cls->name, className, maxCount);
}

ULONG_PTR GetClassLongPtrA(HWND window, int index)
{
    WindowPtr w = Find(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE_CODE);
        return 0;
    }
    const WindowClass& c = *w->cls;
    switch (index) {
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.iconSmall);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.wndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.clsExtra);
    case GCW_ATOM: return c.atom;
    default: break;
    }
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(ULONG_PTR) > c.extra.size()) {
        SetLastError(ERROR_INVALID_INDEX_CODE);
        return 0;
    }
    ULONG_PTR v;
    std::memcpy(&v, c.extra.data() + index, sizeof v);
    return v;
}

ULONG_PTR SetClassLongPtrA(HWND window, int index, LONG_PTR value)
{
    WindowPtr w = Find(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE_CODE);
        return 0;
    }
    const ULONG_PTR previous = GetClassLongPtrA(window, index);
    WindowClass& c = *w->cls;
    switch (index) {
    case GCLP_HBRBACKGROUND: c.background = reinterpret_cast<HBRUSH>(value); break;
    case GCLP_HCURSOR: c.cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HICON: c.icon = reinterpret_cast<HICON>(value); break;
    case GCLP_HICONSM: c.iconSmall = reinterpret_cast<HICON>(value); break;
    case GCLP_WNDPROC: c.proc = reinterpret_cast<WNDPROC>(value); break;
    case GCL_STYLE: c.style = static_cast<UINT>(value); break;
    default:
        if (index < 0 || static_cast<std::size_t>(index) + sizeof(ULONG_PTR) > c.extra.size()) {
            SetLastError(ERROR_INVALID_INDEX_CODE);
            return 0;
        }
        std::memcpy(c.extra.data() + index, &value, sizeof value);
        break;
    }
    return previous;
}

ULONG_PTR GetClassLongA(HWND window, int index)
{
    return GetClassLongPtrA(window, index);
}

ULONG_PTR SetClassLongA(HWND window, int index, LONG_PTR value)
{
    return SetClassLongPtrA(window, index, value);
}

// ---------------------------------------------------------------------------------------------
// Creation and destruction.

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    if (!OnGuiThread()) {
        SetLastError(ERROR_ACCESS_DENIED_CODE);
        return nullptr;
    }
    EnsureGuiThread();
    auto cls = FindClass(className, instance);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS_CODE);
        return nullptr;
    }
    const bool messageOnly = parent == HWND_MESSAGE;
    if (messageOnly)
        parent = nullptr;
    HWND owner = nullptr;
    if (style & WS_CHILD) {
        if (!parent || !Find(parent)) {
            SetLastError(ERROR_TLW_WITH_WSCHILD_CODE);
            return nullptr;
        }
    } else {
        if (parent) {
            if (!Find(parent)) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE_CODE);
                return nullptr;
            }
            owner = IsDesktop(parent) ? nullptr : GetAncestor(parent, GA_ROOT);
        }
        parent = Desktop();
        if (!(style & WS_POPUP))
            style |= WS_CAPTION | WS_CLIPSIBLINGS; // overlapped windows always have a caption
    }
    const bool visible = (style & WS_VISIBLE) != 0;
    style &= ~WS_VISIBLE;
    if (x == CW_USEDEFAULT) {
        x = (style & WS_CHILD) ? 0 : 40;
        y = (style & WS_CHILD) ? 0 : 40;
    }
    if (width == CW_USEDEFAULT) {
        const RECT work = lwplatform::CurrentScreenBackend().WorkArea();
        width = (style & WS_CHILD) ? 0 : (work.right - work.left) * 3 / 4;
        height = (style & WS_CHILD) ? 0 : (work.bottom - work.top) * 3 / 4;
    }
    width = std::max(width, 0);
    height = std::max(height, 0);

    auto w = std::make_shared<Window>();
    {
        Table& t = T();
        std::lock_guard<std::recursive_mutex> lock(t.mutex);
        DWORD slot = 0;
        for (DWORD tries = 0; tries < 0xFFFFu; ++tries) {
            const DWORD candidate = t.nextSlot;
            t.nextSlot = t.nextSlot >= 0xFFFFu ? 1 : t.nextSlot + 1;
            if (!t.windows.count((static_cast<DWORD>(t.tag) << 16) | candidate)) {
                slot = candidate;
                break;
            }
        }
        if (!slot) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        w->handle = (static_cast<DWORD>(t.tag) << 16) | slot;
        t.windows.emplace(w->handle, w);
    }
    const HWND hwnd = Handle(*w);
    w->cls = cls;
    w->proc = cls->proc;
    w->style = style;
    w->exStyle = exStyle;
    w->parent = parent;
    w->owner = owner;
    w->rect = RECT{x, y, x + width, y + height};
    w->client = w->rect;
    w->id = reinterpret_cast<LONG_PTR>(menu);
    w->instance = instance;
    w->extra.assign(static_cast<std::size_t>(cls->wndExtra), 0);
    w->threadId = GetCurrentThreadId();
    w->messageOnly = messageOnly;
    InsertIntoParent(*w, HWND_TOP);
    if (IsTopLevel(*w))
        ResizeImage(*w);

    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = (style & WS_CHILD) ? parent : owner;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style | (visible ? WS_VISIBLE : 0));
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        FinalDestroy(hwnd);
        return nullptr;
    }
    w->created = true;
    RECT client = w->rect;
    SendMessageA(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
    if (!Find(hwnd))
        return nullptr;
    w->client = client;
    if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!Find(hwnd))
        return nullptr;
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
    RECT sc = ScreenClient(*w);
    POINT moveTo{w->client.left, w->client.top};
    if (IsTopLevel(*w))
        moveTo = POINT{sc.left, sc.top};
    SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(moveTo.x, moveTo.y));
    if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY)) {
        HWND p = parent;
        for (WindowPtr pw = Find(p); pw && !IsDesktop(p); pw = Find(p)) {
            SendMessageA(p, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<int>(w->id)),
                         reinterpret_cast<LPARAM>(hwnd));
            if ((pw->style & WS_CHILD) == 0 || (pw->exStyle & WS_EX_NOPARENTNOTIFY))
                break;
            p = pw->parent;
        }
    }
    if (!Find(hwnd))
        return nullptr;
    if (visible && !messageOnly)
        ShowWindow(hwnd, SW_SHOW);
    return Find(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND window)
{
    WindowPtr w = Find(window);
    if (!w || IsDesktop(window)) {
        SetLastError(w ? ERROR_ACCESS_DENIED_CODE : ERROR_INVALID_WINDOW_HANDLE_CODE);
        return FALSE;
    }
    if (!OnGuiThread()) {
        SetLastError(ERROR_ACCESS_DENIED_CODE);
        return FALSE;
    }
    if (w->destroying)
        return TRUE;
    if (!w->created) {
        FinalDestroy(window);
        return TRUE;
    }
    w->destroying = true;
    if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
        SendMessageA(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<int>(w->id)),
                     reinterpret_cast<LPARAM>(window));
    // Owned windows go first.
    if (IsTopLevel(*w)) {
        for (HWND top : lwplatform::TopLevelWindows(false)) {
            WindowPtr o = Find(top);
            if (o && o->owner == window)
                DestroyWindow(top);
        }
    }
    if (w->style & WS_VISIBLE)
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    FocusLostWindow(window);
    w->destroying = false; // SendDestroyMessages marks the whole tree
    SendDestroyMessages(window);
    FinalDestroy(window);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Queries of the tree.

BOOL IsWindow(HWND window)
{
    if (Find(window))
        return TRUE;
    // A window of another process exists while that process answers for it.
    LRESULT exists = 0;
    return lwplatform::RequestOtherProcessWindow(window, lwplatform::kRemoteProbeWindow, 0, &exists) && exists ? TRUE
                                                                                                             : FALSE;
}

BOOL IsWindowVisible(HWND window)
{
    return IsReallyVisible(window) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window)
{
    WindowPtr w = Find(window);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable)
{
    WindowPtr w = Find(window);
    if (!w)
        return FALSE;
    const BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        SendMessageA(window, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        SendMessageA(window, WM_CANCELMODE, 0, 0);
        w->style |= WS_DISABLED;
        if (GetCapture() == window)
            ReleaseCapture();
        const HWND focus = GetFocus();
        if (focus && (focus == window || IsChild(window, focus)))
            SetFocus(nullptr);
        SendMessageA(window, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled;
}

BOOL IsChild(HWND parent, HWND window)
{
    WindowPtr w = Find(window);
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == parent)
            return TRUE;
        w = Find(w->parent);
    }
    return FALSE;
}

BOOL IsIconic(HWND window)
{
    WindowPtr w = Find(window);
    return w && w->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window)
{
    WindowPtr w = Find(window);
    return w && w->maximized ? TRUE : FALSE;
}

HWND GetDesktopWindow()
{
    return Desktop();
}

HWND GetParent(HWND window)
{
    WindowPtr w = Find(window);
    if (!w || IsDesktop(window))
        return nullptr;
    if (w->style & WS_CHILD)
        return w->parent;
    if (w->style & WS_POPUP)
        return w->owner;
    return nullptr;
}

HWND SetParent(HWND child, HWND newParent)
{
    WindowPtr w = Find(child);
    if (!w || IsDesktop(child)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE_CODE);
        return nullptr;
    }
    if (!newParent)
        newParent = Desktop();
    if (!Find(newParent) || newParent == child || IsChild(child, newParent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const HWND old = w->parent;
    const bool wasVisible = IsReallyVisible(child);
    if (wasVisible) {
        InvalidateParentArea(*w, w->rect);
        if (IsTopLevel(*w))
            ReportTopLevel(child, [&](lwplatform::WindowHost& h) { h.TopLevelHidden(child); });
    }
    const bool wasTop = IsTopLevel(*w);
    RemoveFromParent(*w);
    w->parent = newParent;
    InsertIntoParent(*w, HWND_TOP);
    const bool isTop = IsTopLevel(*w);
    if (isTop && !wasTop)
        ResizeImage(*w);
    else if (!isTop && wasTop)
        w->image.reset();
    if (IsReallyVisible(child)) {
        InvalidateAll(child, true, true, true);
        if (isTop)
            ReportTopLevel(child, [&](lwplatform::WindowHost& h) { h.TopLevelShown(child, ScreenRect(*w)); });
    }
    return IsDesktop(old) ? Desktop() : old;
}

HWND GetWindow(HWND window, UINT command)
{
    WindowPtr w = Find(window);
    if (!w)
        return nullptr;
    if (command == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (command == GW_OWNER)
        return IsTopLevel(*w) ? w->owner : nullptr;
    if (command == GW_ENABLEDPOPUP) {
        for (HWND top : lwplatform::TopLevelWindows(true)) {
            WindowPtr o = Find(top);
            if (o && o->owner == window && !(o->style & WS_DISABLED))
                return top;
        }
        return nullptr;
    }
    WindowPtr parent = Find(w->parent);
    if (!parent)
        return nullptr;
    const auto& list = parent->children;
    auto it = std::find(list.begin(), list.end(), window);
    if (it == list.end())
        return nullptr;
    switch (command) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    case GW_HWNDNEXT: return (it + 1) == list.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == list.begin() ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

HWND GetTopWindow(HWND window)
{
    return GetWindow(window ? window : Desktop(), GW_CHILD);
}

HWND GetNextWindow(HWND window, UINT command)
{
    return GetWindow(window, command);
}

HWND GetAncestor(HWND window, UINT flags)
{
    WindowPtr w = Find(window);
    if (!w || IsDesktop(window))
        return nullptr;
    switch (flags) {
    case GA_PARENT:
        return w->parent;
    case GA_ROOT:
        return TopLevelOf(window);
    case GA_ROOTOWNER: {
        HWND root = TopLevelOf(window);
        for (WindowPtr r = Find(root); r && r->owner; r = Find(root))
            root = r->owner;
        return root;
    }
    default:
        return nullptr;
    }
}

HWND GetDlgItem(HWND dialog, int id)
{
    WindowPtr w = Find(dialog);
    if (!w)
        return nullptr;
    for (HWND c : w->children) {
        WindowPtr cw = Find(c);
        if (cw && cw->id == id)
            return c;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND window)
{
    WindowPtr w = Find(window);
    return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

BOOL SetWindowContextHelpId(HWND window, DWORD contextId)
{
    WindowPtr w = Find(window);
    if (!w)
        return FALSE;
    w->contextHelpId = contextId;
    return TRUE;
}

DWORD GetWindowContextHelpId(HWND window)
{
    WindowPtr w = Find(window);
    return w ? w->contextHelpId : 0;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param)
{
    if (!proc)
        return FALSE;
    if (!parent)
        return EnumWindows(proc, param);
    std::vector<HWND> all;
    std::function<void(HWND)> walk = [&](HWND h) {
        WindowPtr w = Find(h);
        if (!w)
            return;
        for (HWND c : w->children) {
            all.push_back(c);
            walk(c);
        }
    };
    walk(parent);
    for (HWND h : all)
        if (IsWindow(h) && !proc(h, param))
            break;
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param)
{
    if (!proc)
        return FALSE;
    for (HWND h : lwplatform::TopLevelWindows(false))
        if (IsWindow(h) && !proc(h, param))
            break;
    return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM param)
{
    if (!proc)
        return FALSE;
    bool any = false;
    for (HWND h : lwplatform::TopLevelWindows(false)) {
        WindowPtr w = Find(h);
        if (!w || w->threadId != threadId)
            continue;
        any = true;
        if (!proc(h, param))
            break;
    }
    return any ? TRUE : FALSE;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName)
{
    for (HWND h : lwplatform::TopLevelWindows(false)) {
        WindowPtr w = Find(h);
        if (!w)
            continue;
        if (className) {
            if (IS_INTRESOURCE(className)) {
                if (w->cls->atom != static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className)))
                    continue;
            } else if (w->cls->key != Lower(className)) {
                continue;
            }
        }
        if (windowName && w->text != windowName)
            continue;
        return h;
    }
    return nullptr;
}

DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId)
{
    WindowPtr w = Find(window);
    if (!w)
        return 0;
    if (processId)
        *processId = static_cast<DWORD>(::getpid());
    return w->threadId ? w->threadId : lwplatform::WindowSystemThreadId();
}

// ---------------------------------------------------------------------------------------------
// Longs, properties, text.

LONG_PTR GetWindowLongA(HWND window, int index) { return GetLong(window, index, 4); }
LONG_PTR SetWindowLongA(HWND window, int index, LONG_PTR value) { return SetLong(window, index, 4, value); }
LONG_PTR GetWindowLongPtrA(HWND window, int index) { return GetLong(window, index, 8); }
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) { return SetLong(window, index, 8, value); }

void DragAcceptFiles(HWND window, BOOL accept)
{
    if (!IsWindow(window))
        return;
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_EXSTYLE));
    const DWORD wanted = accept ? (exStyle | WS_EX_ACCEPTFILES) : (exStyle & ~WS_EX_ACCEPTFILES);
    if (wanted != exStyle)
        SetWindowLongPtrA(window, GWL_EXSTYLE, static_cast<LONG_PTR>(wanted));
}

WORD GetWindowWord(HWND window, int index)
{
    WindowPtr w = Find(window);
    if (!w || index < 0 || static_cast<std::size_t>(index) + 2 > w->extra.size()) {
        SetLastError(w ? ERROR_INVALID_INDEX_CODE : ERROR_INVALID_WINDOW_HANDLE_CODE);
        return 0;
    }
    WORD v;
    std::memcpy(&v, w->extra.data() + index, 2);
    return v;
}

WORD SetWindowWord(HWND window, int index, WORD value)
{
    const WORD previous = GetWindowWord(window, index);
    WindowPtr w = Find(window);
    if (w && index >= 0 && static_cast<std::size_t>(index) + 2 <= w->extra.size())
        std::memcpy(w->extra.data() + index, &value, 2);
    return previous;
}

BOOL SetPropA(HWND window, LPCSTR name, HANDLE data)
{
    WindowPtr w = Find(window);
    if (!w || !name)
        return FALSE;
    w->props[PropKey(name)] = data;
    return TRUE;
}

HANDLE GetPropA(HWND window, LPCSTR name)
{
    WindowPtr w = Find(window);
    if (!w || !name)
        return nullptr;
    auto it = w->props.find(PropKey(name));
    return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropA(HWND window, LPCSTR name)
{
    WindowPtr w = Find(window);
    if (!w || !name)
        return nullptr;
    auto it = w->props.find(PropKey(name));
    if (it == w->props.end())
        return nullptr;
    HANDLE data = it->second;
    w->props.erase(it);
    return data;
}

BOOL SetWindowTextA(HWND window, LPCSTR text)
{
    if (!Find(window))
        return FALSE;
    return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND window, LPSTR text, int maxCount)
{
    if (text && maxCount > 0)
        text[0] = '\0';
    if (!Find(window) || !text || maxCount <= 0)
        return 0;
    return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthA(HWND window)
{
    if (!Find(window))
        return 0;
    return static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

// ---------------------------------------------------------------------------------------------
// Geometry.

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    WindowPtr w = Find(window);
    if (!w || IsDesktop(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE_CODE);
        return FALSE;
    }
    WINDOWPOS pos{window, insertAfter, x, y, cx, cy, flags};
    if (flags & SWP_NOMOVE) {
        pos.x = w->rect.left;
        pos.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        pos.cx = w->rect.right - w->rect.left;
        pos.cy = w->rect.bottom - w->rect.top;
    }
    if (((flags & SWP_SHOWWINDOW) && (w->style & WS_VISIBLE)) || ((flags & SWP_HIDEWINDOW) && !(w->style & WS_VISIBLE)))
        pos.flags &= ~(SWP_SHOWWINDOW | SWP_HIDEWINDOW);
    if (!(flags & SWP_NOSENDCHANGING))
        SendMessageA(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    w = Find(window);
    if (!w)
        return FALSE;
    // Positions and sizes are held within 2^28 (far beyond any screen), so sides and offsets
    // summed over nested windows stay within int whatever a caller asks.
    constexpr int kCoordinateLimit = 1 << 28;
    pos.x = std::clamp(pos.x, -kCoordinateLimit, kCoordinateLimit);
    pos.y = std::clamp(pos.y, -kCoordinateLimit, kCoordinateLimit);
    pos.cx = std::clamp(pos.cx, 0, kCoordinateLimit);
    pos.cy = std::clamp(pos.cy, 0, kCoordinateLimit);
    const bool wasVisible = IsReallyVisible(window);
    const RECT oldRect = w->rect;
    const RECT oldClient = w->client;
    const RECT newRect{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
    const bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
    const bool sized = (newRect.right - newRect.left) != (oldRect.right - oldRect.left) ||
                       (newRect.bottom - newRect.top) != (oldRect.bottom - oldRect.top);
    w->rect = newRect;
    if (sized || (pos.flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS params{};
        params.rgrc[0] = newRect;
        params.rgrc[1] = oldRect;
        params.rgrc[2] = oldClient;
        params.lppos = &pos;
        SendMessageA(window, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        w = Find(window);
        if (!w)
            return FALSE;
        w->client = params.rgrc[0];
    } else {
        OffsetRect(&w->client, newRect.left - oldRect.left, newRect.top - oldRect.top);
    }
    if (!(pos.flags & SWP_NOZORDER))
        InsertIntoParent(*w, pos.hwndInsertAfter);
    if (pos.flags & SWP_SHOWWINDOW)
        w->style |= WS_VISIBLE;
    if (pos.flags & SWP_HIDEWINDOW)
        w->style &= ~WS_VISIBLE;
    const bool nowVisible = IsReallyVisible(window);
    const bool topLevel = IsTopLevel(*w);
    if (topLevel && sized)
        ResizeImage(*w);
    // Repaint: the area the window left and the window itself.
    const bool geometryChanged = moved || sized || (pos.flags & SWP_FRAMECHANGED);
    if (!(pos.flags & SWP_NOREDRAW)) {
        if (!topLevel && wasVisible && (geometryChanged || !nowVisible || !(pos.flags & SWP_NOZORDER)))
            InvalidateParentArea(*w, oldRect);
        if (nowVisible && (!wasVisible || sized || (pos.flags & SWP_FRAMECHANGED) ||
                           (!topLevel && (moved || !(pos.flags & SWP_NOZORDER)))))
            InvalidateAll(window, true, true, true);
    } else if (nowVisible && (pos.flags & SWP_FRAMECHANGED)) {
        w->frameDirty = true;
        NoteWindowNeedsPaint();
    }
    if (topLevel && !w->messageOnly) {
        if (!wasVisible && nowVisible)
            ReportTopLevel(window, [&](lwplatform::WindowHost& h) { h.TopLevelShown(window, ScreenRect(*w)); });
        else if (wasVisible && !nowVisible)
            ReportTopLevel(window, [&](lwplatform::WindowHost& h) { h.TopLevelHidden(window); });
        else if (nowVisible && (moved || sized))
            ReportTopLevel(window, [&](lwplatform::WindowHost& h) { h.TopLevelMoved(window, ScreenRect(*w)); });
        if (nowVisible && !(pos.flags & SWP_NOZORDER))
            ReportTopLevel(window, [&](lwplatform::WindowHost& h) { h.TopLevelRaised(window); });
    }
    if (topLevel && nowVisible && !(pos.flags & SWP_NOACTIVATE) && !(w->exStyle & WS_EX_NOACTIVATE))
        SetActiveWindow(window);
    if (!topLevel && !wasVisible && nowVisible && !(pos.flags & SWP_NOACTIVATE))
        SendMessageA(window, WM_CHILDACTIVATE, 0, 0);
    if (!nowVisible && wasVisible && topLevel && GetActiveWindow() == window) {
        // The activation goes to the owner, else to the window active before this one (the main
        // window behind a dialog), else to the topmost window that can take it.
        const HWND next = NextActiveWindow(window);
        SetActiveWindow(next);
    }
    w = Find(window);
    if (!w)
        return TRUE;
    WINDOWPOS done = pos;
    done.x = w->rect.left;
    done.y = w->rect.top;
    done.cx = w->rect.right - w->rect.left;
    done.cy = w->rect.bottom - w->rect.top;
    if (!moved)
        done.flags |= SWP_NOMOVE;
    if (!sized)
        done.flags |= SWP_NOSIZE;
    if (w->client.right - w->client.left == oldClient.right - oldClient.left &&
        w->client.bottom - w->client.top == oldClient.bottom - oldClient.top && !sized)
        done.flags |= SWP_NOCLIENTSIZE;
    if (w->client.left == oldClient.left && w->client.top == oldClient.top)
        done.flags |= SWP_NOCLIENTMOVE;
    SendMessageA(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(window, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND window)
{
    return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL ShowWindow(HWND window, int command)
{
    WindowPtr w = Find(window);
    if (!w) {
        LRESULT wasVisible = 0;
        lwplatform::RequestOtherProcessWindow(window, lwplatform::kRemoteShowWindow, static_cast<WPARAM>(command),
                                              &wasVisible);
        return wasVisible ? TRUE : FALSE;
    }
    if (IsDesktop(window))
        return FALSE;
    const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    const bool child = (w->style & WS_CHILD) != 0;
    if (command == SW_HIDE) {
        if (!wasVisible)
            return FALSE;
        SendMessageA(window, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return wasVisible;
    }
    UINT flags = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
    const bool noActivate = child || command == SW_SHOWNA || command == SW_SHOWNOACTIVATE ||
                            command == SW_SHOWMINNOACTIVE || command == SW_MINIMIZE;
    if (noActivate)
        flags |= SWP_NOACTIVATE | (child ? SWP_NOZORDER : 0u);
    int x = 0, y = 0, cx = 0, cy = 0;
    switch (command) {
    case SW_MAXIMIZE: {
        if (!w->maximized && !child) {
            w->maximized = true;
            w->minimized = false;
            w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            const MINMAXINFO info = QueryMinMaxInfo(window);
            w = Find(window);
            if (!w)
                return wasVisible;
            x = info.ptMaxPosition.x;
            y = info.ptMaxPosition.y;
            cx = info.ptMaxSize.x;
            cy = info.ptMaxSize.y;
            flags &= ~(SWP_NOSIZE | SWP_NOMOVE);
            flags |= SWP_FRAMECHANGED;
        }
        break;
    }
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        w->minimized = true;
        w->style |= WS_MINIMIZE;
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        if (w->minimized) {
            w->minimized = false;
            w->style &= ~WS_MINIMIZE;
        } else if (w->maximized && command == SW_RESTORE) {
            w->maximized = false;
            w->style &= ~WS_MAXIMIZE;
            flags |= SWP_FRAMECHANGED;
        }
        break;
    default:
        break;
    }
    if (!wasVisible)
        SendMessageA(window, WM_SHOWWINDOW, TRUE, 0);
    if (!Find(window))
        return wasVisible;
    if (wasVisible && (flags & SWP_NOSIZE) && !(flags & SWP_FRAMECHANGED)) {
        if (!noActivate)
            SetActiveWindow(window);
        return wasVisible;
    }
    SetWindowPos(window, HWND_TOP, x, y, cx, cy, flags);
    return wasVisible;
}

BOOL GetWindowRect(HWND window, LPRECT rect)
{
    WindowPtr w = Find(window);
    RECT outside{}, outsideClient{};
    if (!w && rect && lwplatform::detail::OutsideWindowGeometry(window, &outside, &outsideClient)) {
        *rect = outside;
        return TRUE;
    }
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE_CODE);
        return FALSE;
    }
    *rect = ScreenRect(*w);
    return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect)
{
    WindowPtr w = Find(window);
    RECT outside{}, outsideClient{};
    if (!w && rect && lwplatform::detail::OutsideWindowGeometry(window, &outside, &outsideClient)) {
        *rect = RECT{0, 0, outsideClient.right - outsideClient.left, outsideClient.bottom - outsideClient.top};
        return TRUE;
    }
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE_CODE);
        return FALSE;
    }
    *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point)
{
    WindowPtr w = Find(window);
    RECT outside{}, outsideClient{};
    if (!w && point && lwplatform::detail::OutsideWindowGeometry(window, &outside, &outsideClient)) {
        point->x += outsideClient.left;
        point->y += outsideClient.top;
        return TRUE;
    }
    if (!w || !point)
        return FALSE;
    const RECT c = ScreenClient(*w);
    point->x += c.left;
    point->y += c.top;
    return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point)
{
    WindowPtr w = Find(window);
    if (!w || !point)
        return FALSE;
    const RECT c = ScreenClient(*w);
    point->x -= c.left;
    point->y -= c.top;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    POINT origin{0, 0};
    POINT target{0, 0};
    if (from && !ClientToScreen(from, &origin))
        return 0;
    if (to && !ClientToScreen(to, &target))
        return 0;
    const int dx = origin.x - target.x;
    const int dy = origin.y - target.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    SetLastError(0);
    return static_cast<int>(static_cast<DWORD>(dx & 0xffff) | (static_cast<DWORD>(dy & 0xffff) << 16));
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect)
        return FALSE;
    if (!(style & (WS_CHILD | WS_POPUP)))
        style |= WS_CAPTION;
    const RECT in = FrameInsets(style, exStyle);
    rect->left -= in.left;
    rect->top -= in.top + (menu ? Metric(SM_CYMENU) : 0);
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu)
{
    return AdjustWindowRectEx(rect, style, menu, 0);
}

HWND WindowFromPoint(POINT point)
{
    int hit = HTNOWHERE;
    return HitTest(point, &hit);
}

HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags)
{
    WindowPtr p = Find(parent);
    if (!p)
        return nullptr;
    RECT client{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
    if (!PtInRect(&client, point))
        return nullptr;
    const RECT pc = ScreenClient(*p);
    const POINT screen{point.x + pc.left, point.y + pc.top};
    for (HWND c : p->children) {
        WindowPtr cw = Find(c);
        if (!cw)
            continue;
        if ((flags & CWP_SKIPINVISIBLE) && !(cw->style & WS_VISIBLE))
            continue;
        if ((flags & CWP_SKIPDISABLED) && (cw->style & WS_DISABLED))
            continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (cw->exStyle & WS_EX_TRANSPARENT))
            continue;
        if (PointInWindowShape(*cw, screen))
            return c;
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point)
{
    return ChildWindowFromPointEx(parent, point, CWP_ALL);
}

HWND RealChildWindowFromPoint(HWND parent, POINT point)
{
    return ChildWindowFromPointEx(parent, point, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
}

int SetWindowRgn(HWND window, HRGN region, BOOL redraw)
{
    WindowPtr w = Find(window);
    if (!w || IsDesktop(window))
        return 0;
    if (w->region && w->region != region)
        DeleteObject(w->region);
    w->region = region;
    const bool topLevel = IsTopLevel(*w);
    if (redraw && IsReallyVisible(window)) {
        if (!topLevel)
            InvalidateParentArea(*w, w->rect);
        InvalidateAll(window, true, true, true);
    }
    w.reset();
    // A top-level window's shape on the display follows at once.
    if (auto* host = lwplatform::CurrentWindowHost(); host && topLevel && IsReallyVisible(window))
        host->TopLevelLayeringChanged(window);
    return 1;
}

int GetWindowRgn(HWND window, HRGN region)
{
    WindowPtr w = Find(window);
    if (!w || !w->region || !region)
        return 0; // ERROR
    return CombineRgn(region, w->region, nullptr, 5 /* RGN_COPY */);
}

// ---------------------------------------------------------------------------------------------
// Window procedures.

LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!proc)
        return 0;
    return proc(window, message, wParam, lParam);
}

namespace {

// An unmodified F1 in the window: WM_HELP to it, with its context id or the nearest parent's or
// owner's.
void SendHelpForKey(HWND window)
{
    if ((GetKeyState(VK_SHIFT) & 0x8000) || (GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_MENU) & 0x8000))
        return;
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = GetDlgCtrlID(window);
    info.hItemHandle = window;
    for (HWND h = window; h && !info.dwContextId;) {
        WindowPtr hw = Find(h);
        if (!hw)
            break;
        info.dwContextId = hw->contextHelpId;
        h = (hw->style & WS_CHILD) ? hw->parent : hw->owner;
    }
    GetCursorPos(&info.MousePos);
    SendMessageA(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

} // namespace

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowPtr w = Find(window);
    if (!w)
        return 0;
    switch (message) {
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            w->text = cs->lpszName;
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        if (r)
            ApplyNcCalc(*w, *r);
        return 0;
    }
    case WM_NCHITTEST:
        return DefaultHitTest(window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT:
        DrawFrame(window, GetActiveWindow() == window);
        return 0;
    case WM_NCACTIVATE:
        if (IsReallyVisible(window))
            DrawFrame(window, wParam != 0);
        return TRUE;
    case WM_ERASEBKGND: {
        HBRUSH brush = w->cls ? w->cls->background : nullptr;
        if (!brush)
            return 0;
        RECT client;
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SETTEXT: {
        w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        if ((w->style & WS_CAPTION) == WS_CAPTION && IsReallyVisible(window))
            RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
        ReportTopLevel(window, [&](lwplatform::WindowHost& h) { h.TopLevelTextChanged(window); });
        return TRUE;
    }
    case WM_GETTEXT:
        return CopyText(w->text, reinterpret_cast<LPSTR>(lParam), static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFF)));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_SETCURSOR: {
        if ((w->style & WS_CHILD) && w->parent)
            if (SendMessageA(w->parent, WM_SETCURSOR, wParam, lParam))
                return TRUE;
        // A parent asked on behalf of a child leaves the shape to the child (its class cursor).
        if (reinterpret_cast<HWND>(wParam) != window)
            return FALSE;
        const int hit = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)));
        if (hit == HTERROR) {
            // A press on a window that a modal window holds disabled activates that modal window.
            const UINT mouse = HIWORD(static_cast<DWORD_PTR>(lParam));
            if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) {
                const HWND root = GetAncestor(window, GA_ROOT);
                const HWND modal = root && !IsWindowEnabled(root) ? WindowToActivateFor(root) : nullptr;
                if (modal && modal != root && modal != GetActiveWindow())
                    SetActiveWindow(modal);
            }
            return FALSE;
        }
        SetCursorFor(hit, window);
        return hit == HTCLIENT ? TRUE : FALSE;
    }
    case WM_MOUSEACTIVATE:
        if ((w->style & WS_CHILD) && w->parent) {
            const LRESULT r = SendMessageA(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (r)
                return r;
        }
        return MA_ACTIVATE;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !w->minimized)
            SetFocus(window);
        return 0;
    case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!pos)
            return 0;
        const RECT c = w->client;
        if (!(pos->flags & SWP_NOCLIENTSIZE))
            SendMessageA(window, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : w->minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
                         MAKELPARAM(c.right - c.left, c.bottom - c.top));
        if (!(pos->flags & SWP_NOCLIENTMOVE)) {
            w = Find(window);
            if (!w)
                return 0;
            POINT at{w->client.left, w->client.top};
            if (IsTopLevel(*w)) {
                const RECT sc = ScreenClient(*w);
                at = POINT{sc.left, sc.top};
            }
            SendMessageA(window, WM_MOVE, 0, MAKELPARAM(at.x, at.y));
        }
        return 0;
    }
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0u) {
        case SC_CLOSE:
            if (!(w->cls && (w->cls->style & CS_NOCLOSE)))
                SendMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(window, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); return 0;
        default: return 0;
        }
    case WM_NCLBUTTONDOWN: {
        const int hit = static_cast<int>(wParam);
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (hit == HTCLOSE) {
            w->closePressed = true;
            return 0;
        }
        if (hit == HTVSCROLL || hit == HTHSCROLL) {
            TrackFrameScrollBar(window, hit, pt);
            return 0;
        }
        if (hit == HTCAPTION || (hit >= HTLEFT && hit <= HTBOTTOMRIGHT)) {
            if (w->maximized && hit != HTCAPTION)
                return 0;
            auto* host = lwplatform::CurrentWindowHost();
            if (!(host && IsTopLevel(*w) && host->BeginMoveSize(window, hit, pt)))
                BeginInternalMoveSize(window, hit, pt);
        }
        return 0;
    }
    case WM_NCLBUTTONUP:
        if (w->closePressed) {
            w->closePressed = false;
            if (static_cast<int>(wParam) == HTCLOSE)
                SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, lParam);
        }
        return 0;
    case WM_NCLBUTTONDBLCLK:
        if (static_cast<int>(wParam) == HTVSCROLL || static_cast<int>(wParam) == HTHSCROLL) {
            TrackFrameScrollBar(window, static_cast<int>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        }
        if (static_cast<int>(wParam) == HTCAPTION && (w->style & WS_MAXIMIZEBOX) && (w->style & WS_THICKFRAME))
            SendMessageA(window, WM_SYSCOMMAND, w->maximized ? SC_RESTORE : SC_MAXIMIZE, lParam);
        return 0;
    case WM_RBUTTONUP: {
        // A right click asks for the context menu at the pointer.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(window, &p);
        SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(p.x, p.y));
        return 0;
    }
    case WM_KEYDOWN:
        // F1 asks for help on the window (with no focus the active window gets it as a system key).
        if (wParam == VK_F1)
            SendHelpForKey(window);
        return 0;
    case WM_HELP:
        if ((w->style & WS_CHILD) && w->parent)
            return SendMessageA(w->parent, message, wParam, lParam);
        if (!(w->style & WS_CHILD) && w->owner)
            return SendMessageA(w->owner, message, wParam, lParam);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F1 && !(GetKeyState(VK_MENU) & 0x8000)) {
            SendHelpForKey(window);
            return 0;
        }
        if (wParam == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000)) {
            // Shift+F10 asks for the context menu from the keyboard (no point: -1).
            SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), -1);
            return 0;
        }
        if (wParam == VK_F4 && (GetKeyState(VK_MENU) & 0x8000)) {
            HWND top = GetAncestor(window, GA_ROOT);
            if (top)
                SendMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU:
        if ((w->style & WS_CHILD) && w->parent)
            return SendMessageA(w->parent, message, wParam, lParam);
        return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        const int back = (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX) ? COLOR_WINDOW
                         : message == WM_CTLCOLORSCROLLBAR                             ? COLOR_SCROLLBAR
                                                                                       : COLOR_BTNFACE;
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(back));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(back));
    }
    case WM_SETREDRAW:
        if (wParam)
            w->style |= WS_VISIBLE;
        else
            w->style &= ~WS_VISIBLE;
        return 0;
    case WM_CANCELMODE:
        // Ends the modes the system may be in for the window: a menu it tracks, the capture.
        CancelMenuOf(window);
        if (GetCapture() == window)
            ReleaseCapture();
        return 0;
    case WM_WINDOWPOSCHANGING: {
        // Overlapped windows and windows with a sizing frame keep their tracking limits.
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        const bool limited = (w->style & WS_THICKFRAME) || !(w->style & (WS_POPUP | WS_CHILD));
        if (!pos || (pos->flags & SWP_NOSIZE) || !limited || w->minimized)
            return 0;
        const SIZE size = ClampToTrackSize(QueryMinMaxInfo(window), SIZE{pos->cx, pos->cy});
        pos->cx = size.cx;
        pos->cy = size.cy;
        return 0;
    }
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_GETMINMAXINFO:
    case WM_SHOWWINDOW:
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Rectangles.

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect)
{
    return SetRect(rect, 0, 0, 0, 0);
}

BOOL CopyRect(LPRECT dest, const RECT* src)
{
    if (!dest || !src)
        return FALSE;
    *dest = *src;
    return TRUE;
}

BOOL InflateRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    rect->left -= dx;
    rect->top -= dy;
    rect->right += dx;
    rect->bottom += dy;
    return TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* rect)
{
    return !rect || rect->right <= rect->left || rect->bottom <= rect->top ? TRUE : FALSE;
}

BOOL IntersectRect(LPRECT dest, const RECT* a, const RECT* b)
{
    if (!dest || !a || !b)
        return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *dest = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *dest = r;
    return TRUE;
}

BOOL UnionRect(LPRECT dest, const RECT* a, const RECT* b)
{
    if (!dest || !a || !b)
        return FALSE;
    if (IsRectEmpty(a)) {
        *dest = IsRectEmpty(b) ? RECT{0, 0, 0, 0} : *b;
    } else if (IsRectEmpty(b)) {
        *dest = *a;
    } else {
        *dest = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                     std::max(a->bottom, b->bottom)};
    }
    return IsRectEmpty(dest) ? FALSE : TRUE;
}

BOOL SubtractRect(LPRECT dest, const RECT* a, const RECT* b)
{
    if (!dest || !a || !b)
        return FALSE;
    RECT r = *a;
    RECT i;
    if (IntersectRect(&i, a, b)) {
        if (i.left == r.left && i.right == r.right) {
            if (i.top == r.top)
                r.top = i.bottom;
            else if (i.bottom == r.bottom)
                r.bottom = i.top;
        } else if (i.top == r.top && i.bottom == r.bottom) {
            if (i.left == r.left)
                r.left = i.right;
            else if (i.right == r.right)
                r.right = i.left;
        }
    }
    *dest = r;
    return IsRectEmpty(&r) ? FALSE : TRUE;
}

BOOL PtInRect(const RECT* rect, POINT point)
{
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
                   point.y < rect->bottom
               ? TRUE
               : FALSE;
}

BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom
               ? TRUE
               : FALSE;
}
