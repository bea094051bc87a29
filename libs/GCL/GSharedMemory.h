// GSharedMemory: a named block of memory shared between processes and guarded by the named mutex
// "<name>-Mutex". The block starts with the attach count (unsigned 32-bit little-endian: 1 when
// created, plus 1 for every later attach, never lowered), followed by the user area. The block
// disappears when the last live process using it closes it; a block whose users all died is
// started afresh by the next open.
#pragma once

#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GString.h"

#include <cstdint>

class GSharedMemory {
public:
    // Opens the block of that name or creates it with userSize zeroed bytes; throws
    // GExSharedMemory when it cannot be created or mapped, when its mutex cannot be made, or when
    // an existing block is smaller than userSize + 4.
    GSharedMemory(const GString& name, int userSize);
    GSharedMemory(const GSharedMemory&) = delete;
    GSharedMemory& operator=(const GSharedMemory&) = delete;
    // Closes the mutex, unmaps the view and closes the mapping; the attach count is not lowered.
    virtual ~GSharedMemory();

    // Waits without limit for the mutex; the user area (4 bytes behind the block's start).
    void* Lock();
    void Unlock();

    // True when this object created the block (false: another process or object made it).
    bool IsCreated() const { return m_created; }
    int GetSize() const { return m_size; }
    const GString& GetName() const { return m_name; }
    // The attach count, read under the mutex.
    std::uint32_t GetAttachCount();

protected:
    void* m_mapping = nullptr;
    void* m_mutex = nullptr;
    unsigned char* m_view = nullptr;
    int m_size;
    GString m_name;
    bool m_created = false;
};
