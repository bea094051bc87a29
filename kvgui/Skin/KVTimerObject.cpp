/*
 * Keeps an instance count and a set of timer ids, both static; the constructor creates the set,
 * and the destructor kills its timers and frees it.
 */
#include "kvgui/Skin/KVTimerObject.h"

#include "kvgui/Skin/KVTextException.h"
#include "platform/win32/WinUser.h"

int CKVTimerObject::s_instanceCount = 0;
std::set<UINT_PTR>* CKVTimerObject::s_registry = nullptr;

CKVTimerObject::CKVTimerObject()
{
    if (++s_instanceCount > 1) {
        // No destructor runs for a constructor that throws, so the count must go back from 2 to 1
        // here.
        --s_instanceCount;
        throw CKVTextException("CKVTimerObject::CKVTimerObject (): More than one instance requested. \n");
    }
    if (!s_registry)
        s_registry = new std::set<UINT_PTR>;
}

CKVTimerObject::~CKVTimerObject()
{
    if (s_instanceCount-- != 1 || !s_registry)
        return;
    for (UINT_PTR id : *s_registry)
        KillTimer(nullptr, id);
    delete s_registry;
    s_registry = nullptr;
}

int CKVTimerObject::GetInstanceCount()
{
    return s_instanceCount;
}

const std::set<UINT_PTR>* CKVTimerObject::GetRegistry()
{
    return s_registry;
}
