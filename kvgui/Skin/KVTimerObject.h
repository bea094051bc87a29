// The library's single timer registry: at most one instance exists; constructing a second one
// throws a CKVTextException. The registry of thread timers lives from the first instance's
// construction to its destruction, which kills every timer still registered.
#pragma once

#include "platform/win32/WinTypes.h"

#include <set>

class CKVTimerObject {
public:
    CKVTimerObject();
    CKVTimerObject(const CKVTimerObject&) = delete;
    CKVTimerObject& operator=(const CKVTimerObject&) = delete;
    virtual ~CKVTimerObject();

    // The number of instances (0 or 1).
    static int GetInstanceCount();
    // The ids of the registered thread timers; null while no instance exists.
    static const std::set<UINT_PTR>* GetRegistry();

private:
    static int s_instanceCount;
    static std::set<UINT_PTR>* s_registry;
};
