// GSemaphore: an unnamed counting semaphore shared by the threads of this process.
#pragma once

#include "libs/GCL/GSyncObject.h"

class GSemaphore : public GSyncObject {
public:
    // Wait results.
    enum { WaitAcquired = 0, WaitTimeout = 1, WaitAbandoned = 2, WaitFailed = 3 };

    GSemaphore(int initialCount, int maximumCount);

    // Time-out in ms, -1 (any negative value) for no limit; 0 acquired, 1 time-out, 2 abandoned,
    // 3 failed.
    int Wait(int timeoutMs);
    // Raises the count by 1; false when the count is already at its maximum (it stays there).
    bool Release();
};
