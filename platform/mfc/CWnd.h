// The library framework's window object on the one window system.
//
// Handle map: a window has at most one permanent CWnd (made by Create/CreateEx, Attach or
// subclassing) kept in this framework's own map, beside the program framework's window property.
// FromHandle answers the permanent object or, for a window without one, a temporary wrapper that
// lives until DeleteTempMap (called by the application object's OnIdle); FromHandlePermanent never
// answers a temporary wrapper.
//
// Messages: a window with a permanent object runs through its WindowProc, which offers the
// message to OnWndMsg and passes what that leaves to DefWindowProc (the window's previous
// procedure, or DefWindowProcA). OnWndMsg looks the message up in the class's message map, base
// classes after derived ones. WM_COMMAND from a control and WM_NOTIFY are first offered to the
// child's own object as the reflected message 0xBC00 + message (OCM_COMMAND, OCM_NOTIFY), matched
// by notification code; WM_CTLCOLOR…, WM_DRAWITEM, WM_MEASUREITEM, WM_COMPAREITEM,
// WM_DELETEITEM and WM_HSCROLL/WM_VSCROLL from a control are reflected the same way when the
// parent's own map does not handle them. A reflected message the child handles is not seen by the
// parent.
//
// WM_DRAWITEM of an owner-drawn menu entry that the map leaves goes to the DrawItem of the menu's
// permanent CMenu (CMenu.h).
//
// WM_NCDESTROY: after the last message the object lets go of the window (restoring the previous
// procedure of a subclassed window) and PostNcDestroy runs; a class that deletes itself there
// must not be touched afterwards.
#pragma once

#include "platform/mfc/AfxTypes.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"
#include "platform/win32/WinControlMessages.h"
#include "platform/win32/WinUser.h"

// The framework's help: WM_COMMANDHELP asks a window for its help (lParam a help context id, 0 for
// the window's own); a dialog's own context id is HID_BASE_RESOURCE plus its help id.
#define WM_COMMANDHELP 0x0365u
#define HID_BASE_RESOURCE 0x00020000u
#define HELP_CONTEXT 0x0001u

class CWnd;

// The reflected message of a message: what a parent sends back to the control that sent it.
constexpr UINT WM_REFLECT_BASE = 0xBC00;
constexpr UINT OCM_COMMAND = WM_REFLECT_BASE + WM_COMMAND;
constexpr UINT OCM_NOTIFY = WM_REFLECT_BASE + WM_NOTIFY;
constexpr UINT OCM_CTLCOLORBTN = WM_REFLECT_BASE + WM_CTLCOLORBTN;
constexpr UINT OCM_CTLCOLOREDIT = WM_REFLECT_BASE + WM_CTLCOLOREDIT;
constexpr UINT OCM_CTLCOLORLISTBOX = WM_REFLECT_BASE + WM_CTLCOLORLISTBOX;
constexpr UINT OCM_CTLCOLORSCROLLBAR = WM_REFLECT_BASE + WM_CTLCOLORSCROLLBAR;
constexpr UINT OCM_CTLCOLORSTATIC = WM_REFLECT_BASE + WM_CTLCOLORSTATIC;
constexpr UINT OCM_DRAWITEM = WM_REFLECT_BASE + WM_DRAWITEM;
constexpr UINT OCM_MEASUREITEM = WM_REFLECT_BASE + WM_MEASUREITEM;
constexpr UINT OCM_HSCROLL = WM_REFLECT_BASE + WM_HSCROLL;
constexpr UINT OCM_VSCROLL = WM_REFLECT_BASE + WM_VSCROLL;

// One message-map entry: the message, for WM_COMMAND/WM_NOTIFY (and their reflections) the
// notification code, and the control id range (0 … 0xFFFF for any, used by non-reflected
// command and notify entries). The handler answers whether it handled the message.
struct AFX_MSGMAP_ENTRY {
    UINT message;
    UINT code;
    UINT firstId;
    UINT lastId;
    bool (*handler)(CWnd* window, WPARAM wParam, LPARAM lParam, LRESULT* result);
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*baseMap)();
    const AFX_MSGMAP_ENTRY* entries;
};

#define DECLARE_MESSAGE_MAP()                               \
protected:                                                  \
    static const AFX_MSGMAP* GetThisMessageMap();           \
    const AFX_MSGMAP* GetMessageMap() const override;       \
                                                            \
public:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                  \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                             \
    {                                                                           \
        using ThisClass = theClass;                                             \
        using TheBaseClass = baseClass;                                         \
        static const AFX_MSGMAP_ENTRY entries[] = {

#define END_MESSAGE_MAP()                                                       \
            {0, 0, 0, 0, nullptr}};                                             \
        static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
        return &map;                                                            \
    }

// LRESULT Handler(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFn)                                                                  \
    {message, 0, 0, 0, [](CWnd* w, WPARAM wp, LPARAM lp, LRESULT* r) {                                \
         *r = static_cast<ThisClass*>(w)->memberFn(wp, lp);                                            \
         return true;                                                                                  \
     }},
// void Handler(): a WM_COMMAND of the code from a control in the id range.
#define ON_CONTROL_RANGE(code, firstId, lastId, memberFn)                                              \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(firstId), static_cast<UINT>(lastId),        \
     [](CWnd* w, WPARAM, LPARAM, LRESULT* r) {                                                         \
         static_cast<ThisClass*>(w)->memberFn();                                                       \
         *r = 0;                                                                                       \
         return true;                                                                                  \
     }},
#define ON_CONTROL(code, id, memberFn) ON_CONTROL_RANGE(code, id, id, memberFn)
#define ON_COMMAND(id, memberFn) ON_CONTROL_RANGE(0, id, id, memberFn)
#define ON_BN_CLICKED(id, memberFn) ON_CONTROL_RANGE(BN_CLICKED, id, id, memberFn)
// void Handler(NMHDR*, LRESULT*)
#define ON_NOTIFY_RANGE(code, firstId, lastId, memberFn)                                               \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(firstId), static_cast<UINT>(lastId),         \
     [](CWnd* w, WPARAM, LPARAM lp, LRESULT* r) {                                                      \
         *r = 0;                                                                                       \
         static_cast<ThisClass*>(w)->memberFn(reinterpret_cast<NMHDR*>(lp), r);                        \
         return true;                                                                                  \
     }},
#define ON_NOTIFY(code, id, memberFn) ON_NOTIFY_RANGE(code, id, id, memberFn)
// Reflected notifications, handled by the control that sent them: void Handler() and
// void Handler(NMHDR*, LRESULT*).
#define ON_CONTROL_REFLECT(code, memberFn)                                                             \
    {OCM_COMMAND, static_cast<UINT>(code), 0, 0xFFFF, [](CWnd* w, WPARAM, LPARAM, LRESULT* r) {        \
         static_cast<ThisClass*>(w)->memberFn();                                                       \
         *r = 0;                                                                                       \
         return true;                                                                                  \
     }},
#define ON_NOTIFY_REFLECT(code, memberFn)                                                              \
    {OCM_NOTIFY, static_cast<UINT>(code), 0, 0xFFFF, [](CWnd* w, WPARAM, LPARAM lp, LRESULT* r) {      \
         *r = 0;                                                                                       \
         static_cast<ThisClass*>(w)->memberFn(reinterpret_cast<NMHDR*>(lp), r);                        \
         return true;                                                                                  \
     }},

class CWnd : public CObject {
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd() = default;
    ~CWnd() override;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // The permanent object of the window, else a temporary wrapper; null for a null handle.
    static CWnd* FromHandle(HWND window);
    // The permanent object of the window only.
    static CWnd* FromHandlePermanent(HWND window);
    // Deletes the temporary wrappers.
    static void DeleteTempMap();

    // Makes this object the window's permanent object (without subclassing). False when this
    // object already has a window or the window already has a permanent object.
    BOOL Attach(HWND window);
    HWND Detach();

    // Attach plus routing the window's messages through WindowProc; the previous procedure
    // becomes DefWindowProc's. PreSubclassWindow runs before the procedure is replaced.
    BOOL SubclassWindow(HWND window);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    // Restores the previous procedure and detaches.
    HWND UnsubclassWindow();
    // Tool tips for the child windows: a "tooltips_class32" tip owned by this window, with every
    // child window as a tool named by its handle (TTF_IDISHWND | TTF_SUBCLASS), whose text is asked
    // of this window with TTN_NEEDTEXTA. Calling it again adds the children made since; FALSE
    // deactivates the tip. False when the tip cannot be made.
    BOOL EnableToolTips(BOOL enable = TRUE);

    // Creates a window of the class (null: a class of this framework's own procedure) owned by
    // this object from its first message on.
    virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                          int width, int height, HWND parent, UINT_PTR idOrMenu, LPVOID param = nullptr);
    virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                        LPVOID param = nullptr);
    virtual BOOL DestroyWindow();

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // True when the message was handled (then it is not dispatched).
    virtual BOOL PreTranslateMessage(MSG* msg);
    // The child's part of reflection: looks the reflected message up in this object's map.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessageA(m_hWnd, message, wParam, lParam);
    }

    CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    // A control placed for another window than its parent reports to that owner; null: the parent.
    void SetOwner(CWnd* owner) { m_hWndOwner = owner ? owner->GetSafeHwnd() : nullptr; }
    CWnd* GetOwner() const { return m_hWndOwner ? FromHandle(m_hWndOwner) : GetParent(); }
    void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
    void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
    void ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }
    void ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }
    void ClientToScreen(LPRECT rect) const;
    void ScreenToClient(LPRECT rect) const;
    void MoveWindow(const RECT* rect, BOOL repaint = TRUE)
    {
        ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
    }
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
    {
        return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
    }
    BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    void SetWindowText(LPCSTR text) { ::SetWindowTextA(m_hWnd, text); }
    CString GetWindowText() const;
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE)); }
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL RedrawWindow(const RECT* update = nullptr, HRGN region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE)
    {
        return ::RedrawWindow(m_hWnd, update, region, flags);
    }
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr)
    {
        return ::SetTimer(m_hWnd, id, elapse, proc);
    }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    int SetWindowRgn(HRGN region, BOOL redraw) { return ::SetWindowRgn(m_hWnd, region, redraw); }

    HWND m_hWnd = nullptr;
    // The window that hears this one's notifications instead of the parent (SetOwner).
    HWND m_hWndOwner = nullptr;

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // Offers the message to the message map (and command, notify and reflection routing); true
    // when handled, with the result stored.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual void PreSubclassWindow() {}
    // Runs after the window is gone (WM_NCDESTROY); a class made with new may delete itself here.
    virtual void PostNcDestroy() {}

    // The procedure that DefWindowProc calls (the subclassed window's previous one).
    WNDPROC m_pfnSuper = nullptr;

private:
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    bool FindMapEntry(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // An owner-drawn menu entry goes to its menu's permanent object.
    static bool OnMenuDrawItem(DRAWITEMSTRUCT* item, LRESULT* result);
    static bool ReflectToChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    bool m_temporary = false;
};

// The window procedure of windows owned by this framework's objects.
LRESULT CALLBACK AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The name of a registered window class of this framework's procedure with these settings
// (registered on the first request, one class per combination); the pointer stays valid.
LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                           HICON icon = nullptr);
