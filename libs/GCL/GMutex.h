// GMutex: a GSemaphore with maximum count 1 (not owned by a thread: any thread may release it).
#pragma once

#include "libs/GCL/GSemaphore.h"

class GMutex : public GSemaphore {
public:
    // Initial count 1 when free, 0 when taken.
    explicit GMutex(bool initiallyFree);
};
