/*
 * Wraps a Win32 counting semaphore, passing its handle to the base class and turning wait codes
 * into the class's own results.
 */
#include "libs/GCL/GSemaphore.h"

#include "platform/win32/WinSync.h"

GSemaphore::GSemaphore(int initialCount, int maximumCount)
    : GSyncObject(CreateSemaphoreA(nullptr, initialCount, maximumCount, nullptr))
{
}

int GSemaphore::Wait(int timeoutMs)
{
    if (!m_handle)
        return WaitFailed;
    // A plain cast of -5 would give 4294967291 ms, a finite wait.
    const DWORD ms = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    switch (WaitForSingleObject(m_handle, ms)) {
    case WAIT_OBJECT_0: return WaitAcquired;
    case WAIT_TIMEOUT: return WaitTimeout;
    case WAIT_ABANDONED: return WaitAbandoned;
    default: return WaitFailed;
    }
}

bool GSemaphore::Release()
{
    return m_handle && ReleaseSemaphore(m_handle, 1, nullptr);
}
