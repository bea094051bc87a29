/*
 * Passes the program's calls on to the client emulator and the emulator's notifications back to
 * the program's listeners. Both live in one Parts block, and a null m_parts means the host is
 * closed. NotifyScope counts the notifications on the stack; while the count is above zero,
 * DestroyClient moves the parts to m_retired and DeleteLater only marks the host. Such hosts wait
 * in g_newsHostPending until RunDeferred, started by a posted message or by the last NotifyScope,
 * finishes the work.
 */
#include "kvgui/News/KVNFCHost.h"

#include "platform/mfc/CWinApp.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kNewsHostDeferralClass = "KVNFCHostDeferral";
constexpr UINT kNewsHostDeferralMessage = WM_APP + 0x191;
// Null before StartNewsHostDeferral, after StopNewsHostDeferral or when creation failed; Defer
// then posts nothing and NotifyScope runs the work directly.
HWND g_newsHostDeferralWindow = nullptr;
// Holds plain pointers and owns nothing.
std::vector<NFCHost*> g_newsHostPending;

LRESULT CALLBACK NewsHostDeferralProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kNewsHostDeferralMessage) {
        NFCHost::RunDeferred();
        return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

void StartNewsHostDeferral()
{
    if (g_newsHostDeferralWindow)
        return;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = NewsHostDeferralProc;
    windowClass.lpszClassName = kNewsHostDeferralClass;
    ::RegisterClassA(&windowClass);
    // Created without WS_VISIBLE and with no size: it exists only to receive the posted message,
    // on the thread that made it.
    g_newsHostDeferralWindow = ::CreateWindowExA(0, kNewsHostDeferralClass, "", WS_POPUP, 0, 0, 0, 0, nullptr,
                                                 nullptr, nullptr, nullptr);
}

void StopNewsHostDeferral()
{
    // Work that can be finished now is done before the window goes. A host still inside a
    // notification stays listed, and its last NotifyScope finds no window and runs the work
    // itself.
    NFCHost::RunDeferred();
    if (g_newsHostDeferralWindow) {
        ::DestroyWindow(g_newsHostDeferralWindow);
        g_newsHostDeferralWindow = nullptr;
        ::UnregisterClassA(kNewsHostDeferralClass, nullptr);
    }
}

// ---- listener list ----

void NFCHostListenerAccu::NotifyStateChanged(std::int32_t* flags)
{
    NotifyAll(m_flags, kStateFlag, [&](INFCHostListener* l) { l->OnStateChanged(flags); });
}

void NFCHostListenerAccu::NotifyItemAction(NewsItemAction* action)
{
    NotifyAll(m_flags, kItemActionFlag, [&](INFCHostListener* l) { l->OnItemAction(action); });
}

void NFCHostListenerAccu::NotifyLEDButton(const char* text, int* length)
{
    NotifyAll(m_flags, kLedButtonFlag, [&](INFCHostListener* l) { l->OnLEDButton(text, length); });
}

void NFCHostListenerAccu::NotifyGetApplicationInfo(ApplicationInfo* info)
{
    // Each listener reached gets the same pointer, so what one writes into the structure is there
    // for the next.
    NotifyAll(m_flags, kApplicationInfoFlag, [&](INFCHostListener* l) { l->GetApplicationInfo(info); });
}

// ---- host ----

NFCHost::NFCHost()
{
    // The client exists from here on, but the host does not listen to it until Create.
    m_parts = new Parts();
    m_parts->listeners = new NFCHostListenerAccu();
    m_parts->client = new ClientEmulator();
}

NFCHost::~NFCHost()
{
    g_newsHostPending.erase(std::remove(g_newsHostPending.begin(), g_newsHostPending.end(), this),
                            g_newsHostPending.end());
    // A host deleted without Close takes its parts along: the program's window keeps no orphan.
    DestroyClient();
    if (m_retired) {
        Parts* retired = m_retired;
        m_retired = nullptr;
        if (retired->ownsClient)
            delete retired->client;
        if (retired->ownsListeners)
            delete retired->listeners;
        delete retired;
    }
}

NFCHost::NotifyScope::~NotifyScope()
{
    // Only the outermost notification acts: with two nested, the inner return takes the count from
    // 2 to 1 and leaves. RunDeferred may delete the host, so nothing here may use it afterwards.
    --host.m_notifyDepth;
    if (host.m_notifyDepth != 0 ||
        std::find(g_newsHostPending.begin(), g_newsHostPending.end(), &host) == g_newsHostPending.end())
        return;
    // A message loop inside the notification may have run the posted work too early: ask again.
    // Without the library's message window the put-off work runs as the last notification returns.
    if (g_newsHostDeferralWindow)
        ::PostMessageA(g_newsHostDeferralWindow, kNewsHostDeferralMessage, 0, 0);
    else
        NFCHost::RunDeferred();
}

void NFCHost::Defer()
{
    // The host is listed once, but a message is posted on every call; a surplus message finds an
    // empty list and does nothing.
    if (std::find(g_newsHostPending.begin(), g_newsHostPending.end(), this) == g_newsHostPending.end())
        g_newsHostPending.push_back(this);
    if (g_newsHostDeferralWindow)
        ::PostMessageA(g_newsHostDeferralWindow, kNewsHostDeferralMessage, 0, 0);
}

void NFCHost::RunDeferred()
{
    std::vector<NFCHost*> pending;
    // Swapping gives the loop a list of its own, so hosts put off again meanwhile go into the
    // emptied global one without disturbing the iteration.
    pending.swap(g_newsHostPending);
    for (NFCHost* host : pending) {
        // A message loop inside a notification can deliver the posted message while the host's
        // frames are still on the stack. The host goes back on the list and its last NotifyScope
        // asks again.
        if (host->m_notifyDepth > 0) {
            g_newsHostPending.push_back(host);
            continue;
        }
        if (Parts* retired = host->m_retired) {
            host->m_retired = nullptr;
            if (retired->ownsClient)
                delete retired->client;
            if (retired->ownsListeners)
                delete retired->listeners;
            delete retired;
        }
        // Must come last, after the retired parts are gone, since the host no longer exists
        // afterwards.
        if (host->m_deletePending)
            delete host;
    }
}

void NFCHost::DeleteLater()
{
    // Deletes at once only when no notification is running and no parts are waiting. The host must
    // come from new, and the caller must not use it after this call in either case.
    if (m_notifyDepth == 0 && !m_retired) {
        delete this;
        return;
    }
    m_deletePending = true;
    Defer();
}

int NFCHost::Create(const NFCHostParams* params)
{
    if (!m_parts || !m_parts->client)
        return 1;
    // Registered before the client is created, so that notifications raised during creation
    // already reach the host.
    m_parts->client->AddListener(this);
    const int result = m_parts->client->Create(params);
    if (result == 0 && !m_parts->listeners)
        return 1;
    return result;
}

HWND NFCHost::GetNewsCentreWindow()
{
    return m_parts && m_parts->client ? m_parts->client->GetNewsCentreWindow() : nullptr;
}

int NFCHost::GetFailedPicture(char* path, int size)
{
    const std::string failed = m_parts && m_parts->client ? m_parts->client->FailedPicture() : std::string();
    if (failed.empty() || !path || size <= 0)
        return 0;
    // Leaves room for the terminator: with a size of 5, a name of 7 characters is cut to 4, and 4
    // is returned. A result of size - 1 can therefore mean a shortened path.
    const std::size_t length = std::min(failed.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(path, failed.data(), length);
    path[length] = '\0';
    return static_cast<int>(length);
}

int NFCHost::Close()
{
    // Gives 0 when there were parts to close, even if their destruction is put off, and 3 when the
    // host was already closed.
    return DestroyClient() ? 0 : 3;
}

bool NFCHost::DestroyClient()
{
    if (!m_parts)
        return false;
    Parts* parts = m_parts;
    // Cleared before anything is destroyed, so that a call arriving during the destruction finds
    // the host closed.
    m_parts = nullptr;
    if (m_notifyDepth > 0 || m_retired) {
        // Inside a notification: the parts are still on the stack; they go later.
        if (parts->client)
            parts->client->RemoveListener(this);
        if (m_retired) {
            // Already one set waiting: this one joins it after (rare: Create after a Close in a notification).
            if (parts->ownsClient)
                delete parts->client;
            if (parts->ownsListeners)
                delete parts->listeners;
            delete parts;
        } else {
            // The listener list and the client may still be executing further up the stack, so
            // they are kept whole until RunDeferred.
            m_retired = parts;
        }
        Defer();
        return true;
    }
    if (parts->ownsClient)
        delete parts->client;
    if (parts->ownsListeners)
        delete parts->listeners;
    delete parts;
    return true;
}

HWND NFCHost::GetLEDWindow()
{
    return m_parts && m_parts->client ? m_parts->client->GetLEDWindow() : nullptr;
}

void NFCHost::EnableUpdates(BOOL allow)
{
    // Any nonzero BOOL counts as true, not just TRUE.
    if (m_parts && m_parts->client)
        m_parts->client->EnableUpdates(allow != FALSE);
}

bool NFCHost::UpdateNews(BOOL userRequest)
{
    return m_parts && m_parts->client && m_parts->client->UpdateNews(userRequest != FALSE);
}

void NFCHost::RefreshView(int)
{
    if (m_parts && m_parts->client)
        m_parts->client->RefreshView();
}

int NFCHost::GetShownCategory()
{
    return m_parts && m_parts->client ? m_parts->client->GetShownCategory() : 0;
}

int NFCHost::QueryView()
{
    return m_parts && m_parts->client ? m_parts->client->QueryView() : 0;
}

int NFCHost::GetItemStates(ItemStatePair** pairs)
{
    if (!m_parts || !m_parts->client)
        return 0;
    return m_parts->client->GetItemStates(pairs);
}

void NFCHost::SetItemStates(ItemStatePair** pairs, int count)
{
    if (m_parts && m_parts->client)
        m_parts->client->SetItemStates(pairs, count);
}

BOOL NFCHost::PreTranslateMessage(tagMSG* message)
{
    if (!m_parts || !message)
        return FALSE;
    // Uses the library's application object, not the client. FALSE leaves the message for the
    // program to handle.
    CWinApp* app = AfxGetApp();
    return app ? app->PreTranslateMessage(message) : FALSE;
}

int NFCHost::GetNewItemCount(int* category)
{
    if (!m_parts || !m_parts->client || !category)
        return 0;
    return m_parts->client->GetNewItemCount(category);
}

bool NFCHost::AddListener(INFCHostListener* listener)
{
    if (!m_parts || !m_parts->listeners)
        return false;
    m_parts->listeners->AddListener(listener);
    return true;
}

bool NFCHost::RemoveListener(INFCHostListener* listener)
{
    if (!m_parts || !m_parts->listeners)
        return false;
    m_parts->listeners->RemoveListener(listener);
    return true;
}

int NFCHost::OnStateChanged(std::int32_t* flags)
{
    if (!m_parts || !m_parts->listeners)
        return 0;
    // Built after the check, so it counts only notifications that go out. Its destructor may
    // delete this host, so no member may be used once the scope has ended.
    NotifyScope scope(*this);
    m_parts->listeners->NotifyStateChanged(flags);
    return 0;
}

int NFCHost::OnItemAction(NewsItemAction* action)
{
    if (!m_parts || !m_parts->listeners)
        return 0;
    NotifyScope scope(*this);
    // A listener may call Close here. That clears m_parts, but the list being walked survives in
    // m_retired; m_parts must not be read again after the call.
    m_parts->listeners->NotifyItemAction(action);
    return 0;
}

int NFCHost::OnLEDButton(const char* text, int* length)
{
    if (!m_parts || !m_parts->listeners)
        return 0;
    NotifyScope scope(*this);
    m_parts->listeners->NotifyLEDButton(text, length);
    return 0;
}

ApplicationInfo* NFCHost::GetApplicationInfo(ApplicationInfo* info)
{
    // The caller gets its own pointer back in every case; on a closed host the structure is left
    // as it was passed.
    if (!m_parts || !m_parts->listeners)
        return info;
    NotifyScope scope(*this);
    m_parts->listeners->NotifyGetApplicationInfo(info);
    return info;
}
