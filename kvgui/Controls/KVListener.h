// Listener lists of the library's notifying objects. An owner implements a listener interface
// derived from CKV_Listener, registers it with the notifier's accu (optionally with an event mask)
// and is called back with a CKV_Sender naming the notifier.
//
// Every fan-out follows one rule: nothing happens for an empty list or while the event's re-entry
// guard is set; otherwise the guard is set, the listeners are walked in registration order (those
// whose mask lacks the event's bit, and those of another interface, are skipped) and the guard is
// cleared. A listener may remove itself or any other listener while it is being called: removed
// nodes are skipped and freed once the outermost walk has ended.
#pragma once

#include <cstdint>
#include <list>
#include <utility>
#include <vector>

class CKV_Listener {
public:
    virtual ~CKV_Listener() = default;
};

// The notification record, built on the notifier's stack for one fan-out.
class CKV_Sender {
public:
    CKV_Sender(void* sender, int32_t value = 0) : sender(sender), value(value) {}
    virtual ~CKV_Sender() = default;

    void* sender;
    int32_t value;
};

// Re-entry guard of kind W: one bit of a flag word per event.
struct KVGuardWord {
    bool Enter(uint32_t bit)
    {
        if (flags & bit)
            return false;
        flags |= bit;
        return true;
    }
    void Leave(uint32_t bit) { flags &= ~bit; }
    uint32_t flags = 0;
};

// Re-entry guard of kind B: one byte shared by every event of the accu.
struct KVGuardByte {
    bool Enter(uint32_t)
    {
        if (busy)
            return false;
        busy = 1;
        return true;
    }
    void Leave(uint32_t) { busy = 0; }
    uint8_t busy = 0;
};

template <class T>
class CListenerAccu {
public:
    CListenerAccu() = default;
    CListenerAccu(const CListenerAccu&) = delete;
    CListenerAccu& operator=(const CListenerAccu&) = delete;
    virtual ~CListenerAccu() = default;

    virtual void RemoveAllListeners()
    {
        for (Node& node : m_nodes)
            node.listener = nullptr;
        m_count = 0;
        Compact();
    }
    // A listener already in the list is not added again.
    virtual void AddListener(T* listener)
    {
        if (!listener || Contains(listener))
            return;
        m_nodes.push_back(Node{listener});
        ++m_count;
    }
    virtual void RemoveListener(T* listener)
    {
        if (!listener)
            return;
        for (Node& node : m_nodes) {
            if (node.listener != listener)
                continue;
            node.listener = nullptr;
            --m_count;
        }
        Compact();
    }

    uint32_t GetCount() const { return m_count; }
    bool Contains(const T* listener) const
    {
        for (const Node& node : m_nodes) {
            if (node.listener == listener)
                return true;
        }
        return false;
    }

    // Typed fan-out (kind W guard, every listener called): false when it did not run.
    template <class Call>
    bool NotifyAll(KVGuardWord& guard, uint32_t bit, Call&& call)
    {
        return Walk(guard, bit, [&](T* listener) {
            call(listener);
            return true;
        });
    }

protected:
    // Runs the fan-out rule: visit(listener) answers whether the walk goes on calling. False when
    // the walk did not run (empty list or guard set).
    template <class Guard, class Visit>
    bool Walk(Guard& guard, uint32_t guardBit, Visit&& visit)
    {
        if (m_count == 0 || !guard.Enter(guardBit))
            return false;
        ++m_walkDepth;
        struct Exit {
            CListenerAccu* accu;
            Guard& guard;
            uint32_t bit;
            ~Exit()
            {
                guard.Leave(bit);
                --accu->m_walkDepth;
                accu->Compact();
            }
        } exit{this, guard, guardBit};
        for (auto it = m_nodes.begin(); it != m_nodes.end(); ++it) {
            if (it->listener && !visit(it->listener))
                break;
        }
        return true;
    }

private:
    struct Node {
        T* listener;
    };
    // Frees removed nodes once no walk holds a position in the list.
    void Compact()
    {
        if (m_walkDepth == 0)
            m_nodes.remove_if([](const Node& node) { return node.listener == nullptr; });
    }

    std::list<Node> m_nodes;
    uint32_t m_count = 0;
    int m_walkDepth = 0;
};

class CKV_ListenerAccu : public CListenerAccu<CKV_Listener> {
public:
    // Sets the mask first, so that registering a listener again changes only its mask.
    void AddListenerWithMask(CKV_Listener* listener, uint32_t mask);
    // Overwrites the listener's pair (also with 0); a new pair is made only for a non-zero mask.
    void SetListenerMask(CKV_Listener* listener, uint32_t mask);
    uint32_t maskFor(const CKV_Listener* listener) const;
    // Removes the listener but keeps its mask, which a later AddListener brings back.
    void RemoveListenerChecked(CKV_Listener* listener);

protected:
    // Walks the listeners that hear the event (mask 0 or with the bit) and implement I; visit(I*)
    // answers whether calls go on. False when the fan-out did not run.
    template <class I, class Guard, class Visit>
    bool Dispatch(Guard& guard, uint32_t guardBit, uint32_t eventBit, Visit&& visit)
    {
        return Walk(guard, guardBit, [&](CKV_Listener* listener) {
            const uint32_t mask = maskFor(listener);
            if (mask != 0 && !(mask & eventBit))
                return true;
            I* typed = dynamic_cast<I*>(listener);
            return typed ? visit(typed) : true;
        });
    }
    // Result kind none.
    template <class I, class Guard, class Call>
    void FanOut(Guard& guard, uint32_t bit, Call&& call)
    {
        Dispatch<I>(guard, bit, bit, [&](I* listener) {
            call(listener);
            return true;
        });
    }
    // Result kind any: every selected listener is called; true when one answered non-zero.
    template <class I, class Guard, class Call>
    bool FanOutAny(Guard& guard, uint32_t bit, Call&& call)
    {
        bool result = false;
        Dispatch<I>(guard, bit, bit, [&](I* listener) {
            if (call(listener))
                result = true;
            return true;
        });
        return result;
    }
    // Result kind all: calls stop at the first false answer; true without listeners.
    template <class I, class Guard, class Call>
    bool FanOutAll(Guard& guard, uint32_t bit, Call&& call)
    {
        bool result = true;
        Dispatch<I>(guard, bit, bit, [&](I* listener) {
            result = call(listener) != 0;
            return result;
        });
        return result;
    }
    // Calls stop at the first true answer; false without listeners.
    template <class I, class Guard, class Call>
    bool FanOutFirstTrue(Guard& guard, uint32_t bit, Call&& call)
    {
        bool result = false;
        Dispatch<I>(guard, bit, bit, [&](I* listener) {
            result = call(listener) != 0;
            return !result;
        });
        return result;
    }

private:
    std::vector<std::pair<CKV_Listener*, uint32_t>> m_masks;
};
