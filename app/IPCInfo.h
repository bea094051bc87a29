// The single-instance block: a named shared block of 4 bytes holding the main window handle of the
// running instance (0 while it is still starting). The first start creates it; a later start
// opens it, reads the handle and hands its command line to that window.
#pragma once

#include "libs/GCL/GSharedMemory.h"
#include "platform/win32/WinTypes.h"

class IPCInfo {
public:
    // Opens or creates the block named Core::GetInstanceName(); throws GExSharedMemory when it
    // cannot. A new block starts with the handle 0.
    IPCInfo();
    explicit IPCInfo(const GString& name);
    IPCInfo(const IPCInfo&) = delete;
    IPCInfo& operator=(const IPCInfo&) = delete;

    // True when this object created the block (this process is the first instance).
    bool IsCreated() const { return m_block.IsCreated(); }

    // Stores and reads the handle under the block's lock.
    void SetHwnd(HWND window);
    HWND GetHwnd();

private:
    GSharedMemory m_block;
};
