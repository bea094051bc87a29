/*
 * Keeps event masks in pairs beside the listener list, looked up by pointer, so a mask can be set
 * before its listener is registered and outlives its removal.
 */
#include "kvgui/Controls/KVListener.h"

void CKV_ListenerAccu::AddListenerWithMask(CKV_Listener* listener, uint32_t mask)
{
    if (!listener)
        return;
    SetListenerMask(listener, mask);
    AddListener(listener);
}

void CKV_ListenerAccu::SetListenerMask(CKV_Listener* listener, uint32_t mask)
{
    if (!listener)
        return;
    for (auto& pair : m_masks) {
        if (pair.first == listener) {
            pair.second = mask;
            return;
        }
    }
    if (mask != 0)
        m_masks.emplace_back(listener, mask);
}

uint32_t CKV_ListenerAccu::maskFor(const CKV_Listener* listener) const
{
    if (!listener)
        return 0;
    for (const auto& pair : m_masks) {
        if (pair.first == listener)
            return pair.second;
    }
    // A listener without a pair reads as 0, which Dispatch treats as hearing every event.
    return 0;
}

void CKV_ListenerAccu::RemoveListenerChecked(CKV_Listener* listener)
{
    if (listener)
        RemoveListener(listener);
}
