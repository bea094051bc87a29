// The message queue of the GUI thread: sent messages from other threads, posted messages, input,
// WM_QUIT, WM_PAINT and WM_TIMER, retrieved in that order of priority.
#include "platform/win32/WinUser.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinQueueInput.h"
#include "platform/win32/WinRemoteMessage.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinWindowInternal.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <unordered_map>

#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#define ERROR_INVALID_WINDOW_HANDLE_CODE 1400u
#define ERROR_INVALID_THREAD_ID_CODE 1444u

namespace {

using namespace lwplatform::detail;

struct SentItem {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
    bool delivered = false; // the window still existed when its turn came
    std::function<void()> job{}; // work for the GUI thread itself instead of a message
};

struct Timer {
    HWND window;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    std::uint64_t due; // clock milliseconds
};

// An entry of the input queue: a message for a window, or pointer input not yet routed.
struct QueuedInput {
    MSG msg{};
    bool pointer = false;
    bool routing = false; // being routed now (the messages it gives take its place)
    std::uint64_t id = 0; // tells pointer input apart while it is routed
    lwplatform::detail::PointerEvent event{};
};

struct Queue {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t generation = 0;
    std::deque<std::shared_ptr<SentItem>> sent;
    std::deque<MSG> posted;
    std::deque<QueuedInput> input;
    bool quit = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    UINT_PTR nextThreadTimerId = 1;
    // Timers killed (or replaced) since a WM_TIMER of theirs may have left the queue: a WM_TIMER
    // of one of these taken out before the kill is not dispatched.
    std::vector<std::pair<HWND, UINT_PTR>> revoked;
    std::unordered_map<std::string, UINT> registered;
    UINT nextRegistered = 0xC000u;
    MSG last{};
    std::uint64_t nextPointerId = 1;
    // The GUI thread waits in the display's event dispatcher rather than on `changed`.
    bool screenWaiting = false;
};

// True on the GUI thread while it waits for the display (and inside what the display's events run).
thread_local bool t_screenWaiter = false;

// After a change of the queue, with its mutex held: a GUI thread waiting for the display is woken,
// unless the change comes from that thread itself (it looks at the queue again once the display's
// events are handled).
void WakeScreenWaiter(const Queue& q)
{
    if (q.screenWaiting && !t_screenWaiter)
        lwplatform::WakeScreenWait();
}

Queue& Q()
{
    static Queue* queue = new Queue; // never destroyed: worker threads may post during exit
    return *queue;
}

// Counts the messages queued for the GUI thread, for a GUI thread that waits on a socket.
int WakeFd()
{
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}

// Queues a sent message for the GUI thread (the queue's mutex held by the caller).
void QueueSent(Queue& q, const std::shared_ptr<SentItem>& item)
{
    q.sent.push_back(item);
    ++q.generation;
    q.changed.notify_all();
    WakeScreenWaiter(q);
    if (WakeFd() >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(WakeFd(), &one, sizeof one);
    }
}

using lwplatform::IsOtherProcessWindow;

// A sent message, or a window request from another process, which the window system carries out.
LRESULT RunSent(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case lwplatform::kRemoteProbeWindow:
        return 1;
    case lwplatform::kRemoteShowWindow:
        return ShowWindow(window, static_cast<int>(wParam));
    case lwplatform::kRemoteSetForeground:
        return SetForegroundWindow(window);
    default:
        return CallProc(window, message, wParam, lParam);
    }
}

std::atomic<DWORD> g_guiThread{0};
thread_local bool t_inCrossThreadSend = false;

POINT CurrentCursor()
{
    return lwplatform::CursorPosition();
}

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    msg.pt = CurrentCursor();
    return msg;
}

bool InRange(UINT message, UINT low, UINT high)
{
    if (low == 0 && high == 0)
        return true;
    return message >= low && message <= high;
}

bool TimerDue(const Timer& t, std::uint64_t now)
{
    return t.due <= now;
}

// Runs the messages other threads sent and waits for.
void ProcessSentMessages()
{
    Queue& q = Q();
    for (;;) {
        std::shared_ptr<SentItem> item;
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            if (q.sent.empty())
                return;
            item = q.sent.front();
            q.sent.pop_front();
        }
        if (item->job) {
            item->job();
            continue;
        }
        const bool outer = t_inCrossThreadSend;
        t_inCrossThreadSend = true;
        const bool exists = Find(item->window) != nullptr;
        const LRESULT result = exists ? RunSent(item->window, item->message, item->wParam, item->lParam) : 0;
        t_inCrossThreadSend = outer;
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            item->result = result;
            item->delivered = exists;
            item->done = true;
            ++q.generation;
        }
        q.changed.notify_all();
    }
}

// True when a message of pointer input may pass a filter of this range.
bool MayGivePointerMessage(UINT low, UINT high)
{
    if (low == 0 && high == 0)
        return true;
    const auto overlaps = [&](UINT first, UINT last) { return low <= last && high >= first; };
    return overlaps(WM_NCMOUSEMOVE, WM_NCMBUTTONDBLCLK) || overlaps(WM_MOUSEFIRST, WM_MOUSELAST) ||
           overlaps(WM_NCMOUSELEAVE, WM_MOUSELEAVE);
}

// Routes the pointer event at `it` against the windows as they are now and puts the messages it
// gives in its place. The queue's lock is let go meanwhile (routing sends messages) and held again
// on return; `it` is not valid afterwards.
void RoutePointerInPlace(Queue& q, std::deque<QueuedInput>::iterator it, std::unique_lock<std::mutex>& lock)
{
    it->routing = true;
    const std::uint64_t id = it->id;
    const lwplatform::detail::PointerEvent event = it->event;
    lock.unlock();
    std::vector<MSG> messages;
    lwplatform::detail::RoutePointerEvent(event, messages);
    lock.lock();
    const auto at = std::find_if(q.input.begin(), q.input.end(),
                                 [id](const QueuedInput& e) { return e.pointer && e.id == id; });
    if (at == q.input.end())
        return; // the queue was emptied meanwhile
    auto next = q.input.erase(at);
    for (const MSG& msg : messages) {
        QueuedInput entry;
        entry.msg = msg;
        next = q.input.insert(next, entry) + 1;
    }
}

bool PeekInternal(MSG* out, HWND filter, UINT low, UINT high, bool remove)
{
    EnsureGuiThread();
    ProcessSentMessages();
    Queue& q = Q();
    const bool threadOnly = filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
    auto passes = [&](const MSG& m) {
        if (!InRange(m.message, low, high))
            return false;
        if (threadOnly)
            return m.hwnd == nullptr;
        return filter == nullptr || MatchesWindowFilter(m.hwnd, filter);
    };
    // Keyboard input goes to the window the keys go to when it is read (KeyboardTarget: the focus,
    // else the active window as system keys), as on Windows: keys typed right after a click reach
    // the control the click gave the focus to (decided again once a click has been routed: it may
    // have moved the focus). Wheel turns go to the focus of that moment too.
    HWND focus = nullptr;
    HWND keyTarget = nullptr;
    bool systemKeys = false;
    const auto decideTargets = [&] {
        focus = GetFocus();
        keyTarget = KeyboardTarget(&systemKeys);
    };
    decideTargets();
    // The message as its window takes it now; false when no window of the program can take it.
    const auto routedToTarget = [&](MSG& m) {
        if (m.message == WM_MOUSEWHEEL) {
            if (focus)
                m.hwnd = focus;
            return true;
        }
        if (m.message < WM_KEYFIRST || m.message > WM_KEYLAST)
            return true;
        if (!keyTarget)
            return false;
        m.hwnd = keyTarget;
        const bool altContext = (m.lParam & (static_cast<LPARAM>(1) << 29)) != 0;
        if (systemKeys) {
            if (m.message == WM_KEYDOWN)
                m.message = WM_SYSKEYDOWN;
            else if (m.message == WM_KEYUP)
                m.message = WM_SYSKEYUP;
        } else if (!altContext && (m.wParam & 0xFF) != VK_F10) {
            if (m.message == WM_SYSKEYDOWN)
                m.message = WM_KEYDOWN;
            else if (m.message == WM_SYSKEYUP)
                m.message = WM_KEYUP;
        }
        return true;
    };
    std::unique_lock<std::mutex> lock(q.mutex);
    for (;;) {
        auto posted = std::find_if(q.posted.begin(), q.posted.end(), passes);
        if (posted != q.posted.end()) {
            const MSG msg = *posted;
            if (remove)
                q.posted.erase(posted);
            *out = msg;
            q.last = msg;
            return true;
        }
        bool routed = false;
        for (auto it = q.input.begin(); it != q.input.end();) {
            if (it->pointer) {
                // Pointer input is routed when it is reached, in its turn: what was queued before
                // it has been handled. Input taken while one is routed (by a window procedure it
                // calls, a modal loop too) passes that one by.
                if (it->routing || !MayGivePointerMessage(low, high)) {
                    ++it;
                    continue;
                }
                RoutePointerInPlace(q, it, lock);
                routed = true;
                break;
            }
            MSG msg = it->msg;
            if (!routedToTarget(msg)) {
                // No window of the program takes keys now: the key is gone, and a release leaves
                // the key up in the queue's state (no message of it will).
                if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP)
                    ApplyKeyStateOfMessage(msg);
                it = q.input.erase(it);
                continue;
            }
            if (!passes(msg)) {
                ++it;
                continue;
            }
            if (remove)
                q.input.erase(it);
            lock.unlock();
            if (remove)
                ApplyKeyStateOfMessage(msg);
            *out = msg;
            q.last = msg;
            return true;
        }
        if (!routed)
            break;
        lock.unlock();
        decideTargets();
        lock.lock();
    }
    if (q.quit) {
        MSG msg = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
        if (remove)
            q.quit = false;
        *out = msg;
        q.last = msg;
        return true;
    }
    lock.unlock();
    if (!threadOnly && InRange(WM_PAINT, low, high)) {
        if (HWND window = FindPaintWindow(filter)) {
            MSG msg = MakeMessage(window, WM_PAINT, 0, 0);
            *out = msg;
            q.last = msg;
            return true;
        }
    }
    if (InRange(WM_TIMER, low, high)) {
        lock.lock();
        const std::uint64_t now = lwplatform::ClockMilliseconds();
        for (Timer& t : q.timers) {
            if (!TimerDue(t, now))
                continue;
            if (threadOnly ? t.window != nullptr : (filter && !MatchesWindowFilter(t.window, filter)))
                continue;
            MSG msg = MakeMessage(t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc));
            if (remove)
                t.due = now + t.elapse;
            *out = msg;
            q.last = msg;
            return true;
        }
        lock.unlock();
    }
    if (!threadOnly && TakeHoverMessage(out, filter, low, high, remove)) {
        std::lock_guard<std::mutex> relock(q.mutex);
        q.last = *out;
        return true;
    }
    return false;
}

// Waits until the queue may hold something new: another thread posted or sent, or a timer falls
// due on the real clock. On a real display the wait is the display's: its events are handled
// meanwhile (they may give input, paints or activations) and end the wait. With no timer pending
// the thread sleeps until something arrives.
void WaitForChange(std::uint64_t seenGeneration)
{
    Queue& q = Q();
    std::unique_lock<std::mutex> lock(q.mutex);
    if (q.generation != seenGeneration || !q.sent.empty())
        return;
    if (lwplatform::test::IsManualClock()) {
        q.changed.wait(lock, [&] { return q.generation != seenGeneration || !q.sent.empty(); });
        return;
    }
    std::uint64_t next = NextHoverDue();
    for (const Timer& t : q.timers)
        next = std::min(next, t.due);
    if (lwplatform::CanWaitForScreenEvents()) {
        int timeoutMs = -1;
        if (next != UINT64_MAX) {
            // Whole milliseconds rounded up, so the wait does not end just before the timer is due.
            const std::uint64_t nowMicros = lwplatform::ClockMicroseconds();
            const std::uint64_t dueMicros = next * 1000u;
            const std::uint64_t left = dueMicros > nowMicros ? (dueMicros - nowMicros + 999u) / 1000u : 0;
            timeoutMs = static_cast<int>(std::min<std::uint64_t>(left, INT_MAX));
        }
        q.screenWaiting = true;
        lock.unlock();
        t_screenWaiter = true;
        lwplatform::WaitForScreenEvents(timeoutMs);
        t_screenWaiter = false;
        lock.lock();
        q.screenWaiting = false;
        return;
    }
    if (next == UINT64_MAX) {
        q.changed.wait(lock, [&] { return q.generation != seenGeneration || !q.sent.empty(); });
        return;
    }
    const std::uint64_t now = lwplatform::ClockMilliseconds();
    const auto wait = std::chrono::milliseconds(next > now ? next - now : 0);
    q.changed.wait_for(lock, wait, [&] { return q.generation != seenGeneration || !q.sent.empty(); });
}

std::uint64_t Generation()
{
    std::lock_guard<std::mutex> lock(Q().mutex);
    return Q().generation;
}

bool PostToQueue(const MSG& msg, bool front = false)
{
    Queue& q = Q();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (front)
            q.posted.push_front(msg);
        else
            q.posted.push_back(msg);
        ++q.generation;
        WakeScreenWaiter(q);
    }
    q.changed.notify_all();
    return true;
}

// The character a key gives on a US layout, or 0.
int CharacterOfKey(int vk, bool shift, bool caps, bool control)
{
    if (vk >= 'A' && vk <= 'Z') {
        if (control)
            return vk - 'A' + 1;
        return (shift != caps) ? vk : vk - 'A' + 'a';
    }
    if (control) {
        switch (vk) {
        case VK_BACK: return 0x7f;
        case VK_RETURN: return 0x0a;
        case VK_ESCAPE: return 0x1b;
        case VK_OEM_4: return 0x1b;
        case VK_OEM_5: return 0x1c;
        case VK_OEM_6: return 0x1d;
        default: return 0;
        }
    }
    if (vk >= '0' && vk <= '9')
        return shift ? ")!@#$%^&*("[vk - '0'] : vk;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return '0' + (vk - VK_NUMPAD0);
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    default: return 0;
    }
}

} // namespace

namespace lwplatform::detail {

void EnsureGuiThread()
{
    EnsureScreenBackend();
    DWORD expected = 0;
    g_guiThread.compare_exchange_strong(expected, GetCurrentThreadId());
}

bool OnGuiThread()
{
    const DWORD gui = g_guiThread.load();
    return gui == 0 || gui == GetCurrentThreadId();
}

void WakeQueue()
{
    Queue& q = Q();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        ++q.generation;
        WakeScreenWaiter(q);
    }
    q.changed.notify_all();
}

void QueueInput(const MSG& msg)
{
    Queue& q = Q();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        QueuedInput entry;
        entry.msg = msg;
        q.input.push_back(entry);
        ++q.generation;
        WakeScreenWaiter(q);
    }
    q.changed.notify_all();
}

void QueuePointerInput(const PointerEvent& event)
{
    Queue& q = Q();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        QueuedInput* last = q.input.empty() ? nullptr : &q.input.back();
        if (event.input.action == lwplatform::MouseAction::Move && last && last->pointer && !last->routing &&
            last->event.input.action == lwplatform::MouseAction::Move && last->event.keys == event.keys) {
            // Moves waiting one after another make one move, to the last point.
            PointerEvent merged = event;
            const RECT& before = last->event.path;
            merged.path = RECT{std::min(before.left, event.path.left), std::min(before.top, event.path.top),
                               std::max(before.right, event.path.right), std::max(before.bottom, event.path.bottom)};
            last->event = merged;
            last->msg.time = event.time;
        } else {
            QueuedInput entry;
            entry.pointer = true;
            entry.id = q.nextPointerId++;
            entry.msg.time = event.time;
            entry.msg.pt = event.input.point;
            entry.event = event;
            q.input.push_back(entry);
        }
        ++q.generation;
        WakeScreenWaiter(q);
    }
    q.changed.notify_all();
}

void RemoveMessagesFor(HWND window)
{
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.mutex);
    auto gone = [&](const MSG& m) { return m.hwnd == window; };
    q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), gone), q.posted.end());
    q.input.erase(std::remove_if(q.input.begin(), q.input.end(),
                                 [&](const QueuedInput& e) { return !e.pointer && gone(e.msg); }),
                  q.input.end());
}

bool DeliverFromOutside(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                        const std::function<bool()>& senderGone, LRESULT* result)
{
    Queue& q = Q();
    auto item = std::make_shared<SentItem>(SentItem{window, message, wParam, lParam});
    std::unique_lock<std::mutex> lock(q.mutex);
    QueueSent(q, item);
    while (!q.changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return item->done; })) {
        lock.unlock();
        const bool gone = senderGone();
        lock.lock();
        if (!gone)
            continue;
        const auto waiting = std::find(q.sent.begin(), q.sent.end(), item);
        if (waiting != q.sent.end()) {
            q.sent.erase(waiting);
            return false;
        }
    }
    *result = item->result;
    return item->delivered;
}

void ServeSentMessages()
{
    ProcessSentMessages();
}

void QueueGuiJob(std::function<void()> job)
{
    Queue& q = Q();
    auto item = std::make_shared<SentItem>(SentItem{nullptr, 0, 0, 0});
    item->job = std::move(job);
    std::lock_guard<std::mutex> lock(q.mutex);
    QueueSent(q, item);
}

int SentWakeFd()
{
    return WakeFd();
}

void KillTimersFor(HWND window)
{
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(),
                                  [&](const Timer& t) { return t.window == window; }),
                   q.timers.end());
    q.revoked.erase(std::remove_if(q.revoked.begin(), q.revoked.end(),
                                   [&](const auto& r) { return r.first == window; }),
                    q.revoked.end());
}

} // namespace lwplatform::detail

namespace lwplatform {

DWORD WindowSystemThreadId()
{
    return g_guiThread.load();
}

namespace detail {
// Empties the queue and the timers (test reset); the calling thread becomes the GUI thread.
void ResetQueue()
{
    g_guiThread.store(GetCurrentThreadId());
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.posted.clear();
    q.input.clear();
    q.quit = false;
    q.quitCode = 0;
    q.timers.clear();
    q.revoked.clear();
    ++q.generation;
}
} // namespace detail

} // namespace lwplatform

namespace {
// The calling thread's id, asked of the system once a thread (the window functions ask for it at
// every message); a forked child's one thread asks anew.
thread_local DWORD t_threadId = 0;
} // namespace

DWORD GetCurrentThreadId()
{
    if (t_threadId == 0) {
        static const bool forgetInChild = [] {
            pthread_atfork(nullptr, nullptr, [] { t_threadId = 0; });
            return true;
        }();
        (void)forgetInChild;
        t_threadId = static_cast<DWORD>(::syscall(SYS_gettid));
    }
    return t_threadId;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window == HWND_BROADCAST) {
        for (HWND top : lwplatform::TopLevelWindows(false))
            SendMessageA(top, message, wParam, lParam);
        return 0;
    }
    if (!Find(window)) {
        LRESULT answer = 0;
        if (IsOtherProcessWindow(window))
            lwplatform::SendRemoteMessage(window, message, wParam, lParam, -1, &answer);
        else
            SetLastError(ERROR_INVALID_WINDOW_HANDLE_CODE);
        return answer;
    }
    if (OnGuiThread())
        return CallProc(window, message, wParam, lParam);
    // Another thread: the GUI thread runs the message the next time it reads its queue.
    Queue& q = Q();
    auto item = std::make_shared<SentItem>(SentItem{window, message, wParam, lParam});
    std::unique_lock<std::mutex> lock(q.mutex);
    QueueSent(q, item);
    q.changed.wait(lock, [&] { return item->done; });
    return item->result;
}

LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT /*flags*/, UINT timeout,
                            DWORD_PTR* result)
{
    if (result)
        *result = 0;
    if (!Find(window)) {
        LRESULT answer = 0;
        if (!IsOtherProcessWindow(window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE_CODE);
            return 0;
        }
        const int limit = timeout > INT_MAX ? INT_MAX : static_cast<int>(timeout);
        if (!lwplatform::SendRemoteMessage(window, message, wParam, lParam, limit, &answer))
            return 0;
        if (result)
            *result = static_cast<DWORD_PTR>(answer);
        return 1;
    }
    if (OnGuiThread()) {
        const LRESULT answer = CallProc(window, message, wParam, lParam);
        if (result)
            *result = static_cast<DWORD_PTR>(answer);
        return 1;
    }
    Queue& q = Q();
    auto item = std::make_shared<SentItem>(SentItem{window, message, wParam, lParam});
    std::unique_lock<std::mutex> lock(q.mutex);
    QueueSent(q, item);
    if (!q.changed.wait_for(lock, std::chrono::milliseconds(timeout), [&] { return item->done; })) {
        // A message still waiting is taken back, so its parameters (often pointers into the
        // sender's frame) are never read after the sender has gone on. One the receiver is
        // already running is waited for.
        const auto waiting = std::find(q.sent.begin(), q.sent.end(), item);
        if (waiting != q.sent.end()) {
            q.sent.erase(waiting);
            SetLastError(ERROR_TIMEOUT);
            return 0;
        }
        q.changed.wait(lock, [&] { return item->done; });
    }
    if (result)
        *result = static_cast<DWORD_PTR>(item->result);
    return 1;
}

BOOL SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (OnGuiThread()) {
        if (!Find(window) && window != HWND_BROADCAST)
            return FALSE;
        SendMessageA(window, message, wParam, lParam);
        return TRUE;
    }
    return PostMessageA(window, message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window == HWND_BROADCAST) {
        for (HWND top : lwplatform::TopLevelWindows(false))
            PostMessageA(top, message, wParam, lParam);
        return TRUE;
    }
    if (window != nullptr && !Find(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE_CODE);
        return FALSE;
    }
    return PostToQueue(MakeMessage(window, message, wParam, lParam)) ? TRUE : FALSE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    const DWORD gui = g_guiThread.load();
    if (threadId == 0 || (gui != 0 && threadId != gui) || (gui == 0 && threadId != GetCurrentThreadId())) {
        SetLastError(ERROR_INVALID_THREAD_ID_CODE);
        return FALSE;
    }
    return PostToQueue(MakeMessage(nullptr, message, wParam, lParam)) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode)
{
    Queue& q = Q();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.quit = true;
        q.quitCode = exitCode;
        ++q.generation;
        WakeScreenWaiter(q);
    }
    q.changed.notify_all();
}

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg)
        return FALSE;
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    if (!remove)
        lwplatform::TakeWaitingScreenInput();
    return PeekInternal(msg, window, filterMin, filterMax, remove) ? TRUE : FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    for (;;) {
        const std::uint64_t seen = Generation();
        if (PeekInternal(msg, window, filterMin, filterMax, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        WaitForChange(seen);
    }
}

BOOL WaitMessage()
{
    MSG msg;
    const std::uint64_t seen = Generation();
    if (PeekInternal(&msg, nullptr, 0, 0, false))
        return TRUE;
    WaitForChange(seen);
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    const int vk = static_cast<int>(msg->wParam);
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0 && (GetKeyState(VK_MENU) & 0x8000) == 0;
    const int ch = CharacterOfKey(vk, shift, caps, control);
    if (ch == 0)
        return FALSE;
    MSG out = *msg;
    out.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    out.wParam = static_cast<WPARAM>(ch);
    PostToQueue(out, true);
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER) {
        Queue& q = Q();
        std::lock_guard<std::mutex> lock(q.mutex);
        auto it = std::find(q.revoked.begin(), q.revoked.end(), std::make_pair(msg->hwnd, static_cast<UINT_PTR>(msg->wParam)));
        if (it != q.revoked.end()) {
            q.revoked.erase(it);
            return 0;
        }
    }
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // Only a procedure of a live timer is called: a forged lParam is never jumped to.
        TIMERPROC proc = nullptr;
        {
            Queue& q = Q();
            std::lock_guard<std::mutex> lock(q.mutex);
            for (const Timer& t : q.timers)
                if (t.window == msg->hwnd && t.id == msg->wParam &&
                    reinterpret_cast<LPARAM>(t.proc) == msg->lParam)
                    proc = t.proc;
        }
        if (proc)
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL InSendMessage()
{
    return t_inCrossThreadSend ? TRUE : FALSE;
}

LONG GetMessageTime()
{
    return static_cast<LONG>(Q().last.time);
}

DWORD GetMessagePos()
{
    const POINT pt = Q().last.pt;
    return static_cast<DWORD>((static_cast<DWORD>(pt.x) & 0xffffu) | ((static_cast<DWORD>(pt.y) & 0xffffu) << 16));
}

DWORD GetQueueStatus(UINT flags)
{
    lwplatform::TakeWaitingScreenInput();
    Queue& q = Q();
    DWORD status = 0;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (!q.posted.empty() || q.quit)
            status |= QS_POSTMESSAGE;
        if (!q.sent.empty())
            status |= QS_SENDMESSAGE;
        for (const QueuedInput& e : q.input) {
            const MSG& m = e.msg;
            if (e.pointer)
                status |= e.event.input.action == lwplatform::MouseAction::Move ? QS_MOUSEMOVE : QS_MOUSEBUTTON;
            else
                status |= (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ? QS_KEY
                          : (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) ? QS_MOUSEMOVE
                                                                                      : QS_MOUSEBUTTON;
        }
        const std::uint64_t now = lwplatform::ClockMilliseconds();
        for (const Timer& t : q.timers)
            if (TimerDue(t, now))
                status |= QS_TIMER;
    }
    if (FindPaintWindow(nullptr))
        status |= QS_PAINT;
    status &= flags;
    return (status << 16) | status;
}

BOOL GetInputState()
{
    return (GetQueueStatus(QS_INPUT) & 0xFFFFu) != 0 ? TRUE : FALSE;
}

UINT RegisterWindowMessageA(LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string key(name);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.mutex);
    auto it = q.registered.find(key);
    if (it != q.registered.end())
        return it->second;
    if (q.nextRegistered > 0xFFFFu)
        return 0;
    const UINT id = q.nextRegistered++;
    q.registered.emplace(key, id);
    return id;
}

std::vector<UINT_PTR> lwplatform::test::RunningTimers(HWND window)
{
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.mutex);
    std::vector<UINT_PTR> ids;
    for (const Timer& t : q.timers)
        if (t.window == window)
            ids.push_back(t.id);
    return ids;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    if (window && !Find(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE_CODE);
        return 0;
    }
    EnsureGuiThread();
    if (elapse < 10)
        elapse = 10; // the shortest interval, as on Windows
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.mutex);
    const std::uint64_t due = lwplatform::ClockMilliseconds() + elapse;
    q.revoked.erase(std::remove(q.revoked.begin(), q.revoked.end(), std::make_pair(window, id)), q.revoked.end());
    for (Timer& t : q.timers) {
        if (t.window == window && t.id == id && (window || id != 0)) {
            t.elapse = elapse;
            t.proc = proc;
            t.due = due;
            WakeScreenWaiter(q); // a wait bounded by the old due time comes round
            return window ? id : t.id;
        }
    }
    if (!window) {
        // A thread timer gets a fresh identifier.
        for (;;) {
            id = q.nextThreadTimerId++;
            if (q.nextThreadTimerId == 0 || q.nextThreadTimerId > 0x7FFFFFFF)
                q.nextThreadTimerId = 1;
            bool used = false;
            for (const Timer& t : q.timers)
                used = used || (t.window == nullptr && t.id == id);
            if (!used)
                break;
        }
    }
    q.timers.push_back(Timer{window, id, elapse, proc, due});
    ++q.generation;
    WakeScreenWaiter(q);
    return window ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.mutex);
    auto it = std::find_if(q.timers.begin(), q.timers.end(),
                           [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == q.timers.end())
        return FALSE;
    q.timers.erase(it);
    q.revoked.emplace_back(window, id);
    if (q.revoked.size() > 256)
        q.revoked.erase(q.revoked.begin());
    // A WM_TIMER of this timer already taken from the queue but not dispatched finds no timer
    // procedure any more; a pending one is never generated.
    return TRUE;
}
