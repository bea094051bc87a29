/*
 * Runs a thread object's Execute on a worker thread and brings its start and end back to the
 * thread that created the object. Each object owns a hidden window, and a property on that window
 * leads the window procedure back to the object. Run posts a message when Execute is over, and
 * Ended then joins the worker, fires OnTerminate and frees the object if asked to. The creating
 * thread must dispatch messages for this to happen.
 */
#include "platform/vcl/Classes.h"

#include "platform/win32/WinUser.h"

#include <thread>

namespace {

const char kSignalClass[] = "LwClassLibraryThreadSignal";
const char kThreadProp[] = "LwClassLibraryThread";
constexpr UINT kThreadEnded = WM_APP + 0x3A1;
constexpr UINT kThreadStart = WM_APP + 0x3A2;

} // namespace

struct TThread::State {
    std::thread worker;
    // A hidden window of the GUI thread that hears of the worker's end.
    HWND signal = nullptr;
};

struct TThreadSignal {
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Posted messages are handled on the thread that owns the window, so Start and Ended run
        // there and not on the worker.
        if (message == kThreadEnded || message == kThreadStart) {
            if (auto* thread = static_cast<TThread*>(GetPropA(window, kThreadProp)))
                message == kThreadEnded ? thread->Ended() : thread->Start();
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
};

TThread::TThread(bool createSuspended) : m_state(std::make_unique<State>())
{
    WNDCLASSA existing{};
    // The window class is registered once and shared by later thread objects.
    if (!GetClassInfoA(nullptr, kSignalClass, &existing)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = TThreadSignal::Proc;
        wc.lpszClassName = kSignalClass;
        RegisterClassA(&wc);
    }
    m_state->signal = CreateWindowExA(0, kSignalClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (m_state->signal)
        SetPropA(m_state->signal, kThreadProp, this);
    // Execute is virtual: the worker may start only once the derived object is complete.
    if (!createSuspended)
        PostMessageA(m_state->signal, kThreadStart, 0, 0);
}

TThread::~TThread()
{
    // The flag is raised before the join, so an Execute that watches it can finish; one that does
    // not holds the destructor up until it returns.
    m_terminated = true;
    if (m_state->worker.joinable())
        m_state->worker.join();
    if (m_state->signal) {
        RemovePropA(m_state->signal, kThreadProp);
        DestroyWindow(m_state->signal);
    }
}

void TThread::Start()
{
    // A second Start does nothing, also when the posted start message arrives after a direct call.
    if (m_started)
        return;
    m_started = true;
    m_state->worker = std::thread([this] { Run(); });
}

void TThread::Run()
{
    try {
        Execute();
    } catch (...) {
        // An exception ends the thread; it never crosses into the worker's caller.
    }
    m_finished = true;
    PostMessageA(m_state->signal, kThreadEnded, 0, 0);
}

int TThread::WaitFor()
{
    // Ended may have joined already, or the worker may never have started; joining then would
    // throw.
    if (m_state->worker.joinable())
        m_state->worker.join();
    return m_returnValue;
}

void TThread::Ended()
{
    if (m_state->worker.joinable())
        m_state->worker.join();
    if (OnTerminate) {
        const TNotifyEvent handler = OnTerminate;
        handler(this);
    }
    if (m_freeOnTerminate)
        delete this;
}
