/*
 * Ties window handles to CWnd objects and carries each message from AfxWndProc to a message-map
 * handler or, failing that, to the window's previous procedure. A message enters at AfxWndProc,
 * passes through WindowProc and OnWndMsg to FindMapEntry, and ends in DefWindowProc when nothing
 * took it. Two maps keyed by handle hold the permanent objects and the temporary wrappers. A
 * thread-local pointer links a window still being created to its object, and a side table serves
 * windows whose object let go while another subclasser was on top. Window classes and tool tips
 * are kept here too.
 */
#include "platform/mfc/CWnd.h"

#include "platform/mfc/CMenu.h"
#include "platform/win32/WinControls.h"

#include <cstdio>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <unordered_map>

namespace {

// Holds plain pointers and owns none of them: Attach adds an entry and Detach removes it, so an
// object must detach before its memory goes.
std::unordered_map<HWND, CWnd*>& PermanentMap()
{
    static std::unordered_map<HWND, CWnd*> map;
    return map;
}

// Owns its wrappers, so a pointer from FromHandle dies at DeleteTempMap, or sooner when Attach
// gives the window a permanent object.
std::unordered_map<HWND, std::unique_ptr<CWnd>>& TemporaryMap()
{
    static std::unordered_map<HWND, std::unique_ptr<CWnd>> map;
    return map;
}

// The object whose CreateEx is running: it takes the first message of its new window.
thread_local CWnd* t_creatingCWnd = nullptr;

bool IsCtlColor(UINT message)
{
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

// The control a parent's message came from, for the messages that are reflected to it.
HWND ReflectedChild(HWND parent, UINT message, WPARAM wParam, LPARAM lParam)
{
    // These messages carry the control's handle in lParam. It is null for a window's own scroll
    // bars, and then nothing is reflected.
    if (IsCtlColor(message) || message == WM_HSCROLL || message == WM_VSCROLL)
        return reinterpret_cast<HWND>(lParam);
    if (message == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // For a menu entry hwndItem holds a menu handle, which must not be taken for a child
        // window.
        return item && item->CtlType != ODT_MENU ? item->hwndItem : nullptr;
    }
    if (message == WM_MEASUREITEM) {
        const auto* item = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
        // The measure structure has no window handle, so the control is found by its id.
        return item && item->CtlType != ODT_MENU ? ::GetDlgItem(parent, static_cast<int>(item->CtlID)) : nullptr;
    }
    if (message == WM_COMPAREITEM || message == WM_DELETEITEM)
        return wParam ? ::GetDlgItem(parent, static_cast<int>(wParam)) : nullptr;
    return nullptr;
}

} // namespace

IMPLEMENT_DYNCREATE(CWnd, CObject)

CWnd::~CWnd()
{
    if (!m_hWnd || m_temporary)
        return;
    // Both branches clear m_hWnd, so the handle is kept first. Detaching before the window is
    // destroyed keeps its last messages away from an object already in its destructor;
    // PostNcDestroy therefore does not run on this path.
    HWND window = m_hWnd;
    if (m_pfnSuper)
        UnsubclassWindow();
    else
        Detach();
    ::DestroyWindow(window);
}

CWnd* CWnd::FromHandlePermanent(HWND window)
{
    auto& map = PermanentMap();
    auto it = map.find(window);
    return it == map.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND window)
{
    if (!window)
        return nullptr;
    if (CWnd* permanent = FromHandlePermanent(window))
        return permanent;
    // The lookup inserts an empty slot for an unknown handle, which is filled at once; later calls
    // return the same wrapper.
    auto& temporary = TemporaryMap()[window];
    if (!temporary) {
        temporary = std::make_unique<CWnd>();
        temporary->m_hWnd = window;
        temporary->m_temporary = true;
    }
    return temporary.get();
}

void CWnd::DeleteTempMap()
{
    TemporaryMap().clear();
}

BOOL CWnd::Attach(HWND window)
{
    if (!window || m_hWnd || FromHandlePermanent(window))
        return FALSE;
    PermanentMap()[window] = this;
    TemporaryMap().erase(window);
    m_hWnd = window;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND window = m_hWnd;
    // A temporary wrapper has no entry in the permanent map, so there is nothing of its own to
    // erase.
    if (window && !m_temporary)
        PermanentMap().erase(window);
    m_hWnd = nullptr;
    return window;
}

BOOL CWnd::SubclassWindow(HWND window)
{
    if (!::IsWindow(window) || !Attach(window))
        return FALSE;
    // The object already has its handle here, but messages still go to the old procedure.
    PreSubclassWindow();
    const auto previous = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // A window that already runs AfxWndProc keeps m_pfnSuper null. Storing AfxWndProc there would
    // make DefWindowProc call back into it without end.
    if (previous != &AfxWndProc)
        m_pfnSuper = previous;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    return parent && SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

namespace {

// The previous procedures of windows whose object let go while someone who subclassed them later
// (a tool tip watching its tool, say) still calls this framework's procedure: their messages,
// WM_NCDESTROY included, go on to that procedure.
std::unordered_map<HWND, WNDPROC>& DetachedSuperProcs()
{
    static std::unordered_map<HWND, WNDPROC> procs;
    return procs;
}

} // namespace

HWND CWnd::UnsubclassWindow()
{
    if (m_pfnSuper && ::IsWindow(m_hWnd)) {
        // The old procedure may be put back only while AfxWndProc is on top; otherwise the write
        // would cut off whoever subclassed the window later.
        if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC)) == &AfxWndProc)
            ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        else {
            auto& detached = DetachedSuperProcs();
            // Entries of windows that no longer exist are dropped first, so the table does not
            // keep growing.
            for (auto it = detached.begin(); it != detached.end();)
                it = ::IsWindow(it->first) ? std::next(it) : detached.erase(it);
            detached[m_hWnd] = m_pfnSuper;
        }
    }
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, UINT_PTR idOrMenu, LPVOID param)
{
    if (m_hWnd)
        return FALSE;
    if (!className)
        className = AfxRegisterWndClass(0, ::LoadCursorA(nullptr, IDC_ARROW));
    // Handlers that run during creation may create further windows, so the outer object is saved
    // here and restored after the call.
    CWnd* previous = t_creatingCWnd;
    t_creatingCWnd = this;
    HWND window = ::CreateWindowExA(exStyle, className, windowName, style, x, y, width, height, parent,
                                    reinterpret_cast<HMENU>(idOrMenu), nullptr, param);
    t_creatingCWnd = previous;
    if (!window)
        return FALSE;
    // A class of another procedure (a standard control): the object takes it over now.
    if (m_hWnd != window && !SubclassWindow(window)) {
        ::DestroyWindow(window);
        // The new window was destroyed just before, so a failed takeover leaves no window without
        // its object.
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  LPVOID param)
{
    // The rectangle's edges become a size: left 10 and right 110 give a width of 100. For a child
    // window the id travels in the menu argument.
    return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, id, param);
}

BOOL CWnd::DestroyWindow()
{
    // No member is read after the call, because PostNcDestroy may have deleted the object by then.
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

const AFX_MSGMAP* CWnd::GetThisMessageMap()
{
    // This map ends every chain: it has no base, and the null handler marks the end of its
    // entries.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const
{
    return GetThisMessageMap();
}

// Searches the most derived class's map first and then its bases, in entry order, until a handler
// answers true.
bool CWnd::FindMapEntry(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const bool routed = message == WM_COMMAND || message == WM_NOTIFY || message == OCM_COMMAND ||
                        message == OCM_NOTIFY;
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->baseMap ? map->baseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* entry = map->entries; entry->handler; ++entry) {
            if (entry->message != message)
                continue;
            // Commands and notifications must also match code and id. With a range of 1 to 10, id
            // 5 passes and id 11 does not; other messages match by number alone.
            if (routed && (entry->code != code || id < entry->firstId || id > entry->lastId))
                continue;
            // A handler that answers false does not end the search, so a later entry or a base
            // class can still take the message.
            if (entry->handler(this, wParam, lParam, result))
                return true;
        }
    }
    return false;
}

bool CWnd::ReflectToChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Asking for the permanent object avoids making a wrapper, whose map could not handle
    // anything.
    CWnd* object = FromHandlePermanent(child);
    return object && object->OnChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    UINT code = 0;
    if (message == WM_COMMAND)
        code = HIWORD(wParam);
    else if (message == WM_NOTIFY)
        code = reinterpret_cast<const NMHDR*>(lParam)->code;
    // WM_COMMAND, 0x0111, is looked up as 0xBD11. The id is passed as 0, which the 0 to 0xFFFF
    // range of the reflect macros accepts.
    return FindMapEntry(WM_REFLECT_BASE + message, code, 0, wParam, lParam, result);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    HWND control = reinterpret_cast<HWND>(lParam);
    // Menu and accelerator commands have a null lParam and go straight to this window's map.
    if (control && ReflectToChild(control, WM_COMMAND, wParam, lParam, result))
        return TRUE;
    // The high word is the code and the low word the id: 0x00010005 means code 1 from id 5.
    return FindMapEntry(WM_COMMAND, HIWORD(wParam), LOWORD(wParam), wParam, lParam, result);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header)
        return FALSE;
    if (header->hwndFrom && ReflectToChild(header->hwndFrom, WM_NOTIFY, wParam, lParam, result))
        return TRUE;
    return FindMapEntry(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom), wParam, lParam, result);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND)
        return OnCommand(wParam, lParam, result);
    if (message == WM_NOTIFY)
        return OnNotify(wParam, lParam, result);
    // Here the parent's map comes before the child, the reverse of the order in OnCommand and
    // OnNotify.
    if (FindMapEntry(message, 0, 0, wParam, lParam, result))
        return TRUE;
    if (message == WM_DRAWITEM && OnMenuDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam), result))
        return TRUE;
    HWND child = ReflectedChild(m_hWnd, message, wParam, lParam);
    return child && ReflectToChild(child, message, wParam, lParam, result);
}

bool CWnd::OnMenuDrawItem(DRAWITEMSTRUCT* item, LRESULT* result)
{
    if (!item || item->CtlType != ODT_MENU)
        return false;
    CMenu* menu = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(item->hwndItem));
    if (!menu)
        return false;
    menu->DrawItem(item);
    *result = TRUE;
    return true;
}

// The rectangle is converted as two points, its top-left and bottom-right corners; the null window
// stands for the screen.
void CWnd::ClientToScreen(LPRECT rect) const
{
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2);
}

void CWnd::ScreenToClient(LPRECT rect) const
{
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2);
}

CString CWnd::GetWindowText() const
{
    const int length = ::GetWindowTextLengthA(m_hWnd);
    // The extra character is for the terminator. The reported length can exceed the real text, so
    // the string is built from the count actually copied.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int copied = ::GetWindowTextA(m_hWnd, text.data(), length + 1);
    return CString(text.data(), copied);
}

LRESULT CALLBACK AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* object = CWnd::FromHandlePermanent(window);
    // The first message of a new window arrives before CreateWindowExA returns. The null handle
    // test lets the creating object claim one window and no other.
    if (!object && t_creatingCWnd && !t_creatingCWnd->m_hWnd) {
        object = t_creatingCWnd;
        object->Attach(window);
    }
    if (!object) {
        auto& detached = DetachedSuperProcs();
        const auto it = detached.find(window);
        if (it == detached.end())
            return ::DefWindowProcA(window, message, wParam, lParam);
        // The procedure is copied out because the entry may be erased before the call.
        const WNDPROC super = it->second;
        if (message == WM_NCDESTROY)
            detached.erase(it);
        return ::CallWindowProcA(super, window, message, wParam, lParam);
    }
    const LRESULT result = object->WindowProc(message, wParam, lParam);
    // The handler may have detached or deleted the object, so the map is asked before the pointer
    // is used. PostNcDestroy comes last because it may delete the object.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(window) == object) {
        object->UnsubclassWindow();
        object->PostNcDestroy();
    }
    return result;
}

LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon)
{
    static std::map<std::string, std::string> registered;
    char name[96];
    // Equal settings give equal names: style 3, cursor 0x10003 and no brush or icon make
    // "Afx:3:10003:0:0". The longest name has 63 characters and fits the buffer.
    std::snprintf(name, sizeof name, "Afx:%x:%llx:%llx:%llx", classStyle,
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(cursor)),
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(background)),
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(icon)));
    WNDCLASSA wc{};
    // The system is asked, not the local map, so a class that has gone is registered again.
    if (!::GetClassInfoA(nullptr, name, &wc)) {
        wc.style = classStyle;
        wc.lpfnWndProc = &AfxWndProc;
        wc.hCursor = cursor;
        wc.hbrBackground = background;
        wc.hIcon = icon;
        wc.lpszClassName = name;
        if (!::RegisterClassA(&wc))
            return nullptr;
    }
    // The text stays where it is for as long as the process runs, whatever resets the classes.
    return registered.emplace(name, name).first->second.c_str();
}

namespace {

// The tip of each window that enabled tool tips, and the tools it was given.
struct WndToolTips {
    HWND tip = nullptr;
    std::set<HWND> tools;
};

std::map<HWND, WndToolTips>& ToolTipsOfWindows()
{
    static std::map<HWND, WndToolTips> tips;
    return tips;
}

} // namespace

BOOL CWnd::EnableToolTips(BOOL enable)
{
    if (!m_hWnd)
        return FALSE;
    WndToolTips& state = ToolTipsOfWindows()[m_hWnd];
    // Handles can be reused, so a stored tip counts only if it still exists and is owned by this
    // window; otherwise the entry is started afresh.
    if (!state.tip || !::IsWindow(state.tip) || ::GetWindow(state.tip, GW_OWNER) != m_hWnd) {
        if (!enable)
            return TRUE;
        state.tools.clear();
        state.tip = ::CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, m_hWnd, nullptr,
                                      nullptr, nullptr);
        if (!state.tip)
            return FALSE;
    }
    if (enable) {
        // Dead children are forgotten, or a new child that got the same handle would be skipped as
        // already known.
        for (auto it = state.tools.begin(); it != state.tools.end();)
            it = ::IsWindow(*it) ? std::next(it) : state.tools.erase(it);
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (state.tools.count(child))
                continue;
            TOOLINFOA tool{};
            tool.cbSize = sizeof tool;
            tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            tool.hwnd = m_hWnd;
            tool.uId = reinterpret_cast<UINT_PTR>(child);
            tool.lpszText = LPSTR_TEXTCALLBACKA;
            // A child is recorded only when the tip accepts it, so a refused one is tried again at
            // the next call.
            if (::SendMessageA(state.tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)))
                state.tools.insert(child);
        }
    }
    ::SendMessageA(state.tip, TTM_ACTIVATE, enable ? TRUE : FALSE, 0);
    return TRUE;
}
