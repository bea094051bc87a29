// GObsBool: a bool whose changes are reported to listeners, in the order they were added.
// The listeners belong to the GObsBool and die with it.
#pragma once

#include <algorithm>
#include <cstddef>

#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GVector.h"

class CbObsBoolVector : public GVector<GFunctorBase1_void<bool>*> {
public:
    using GVector<GFunctorBase1_void<bool>*>::GVector;
    ~CbObsBoolVector() override = default;
};

class GObsBool {
public:
    GObsBool() = default;
    GObsBool(const GObsBool&) = delete;
    GObsBool& operator=(const GObsBool&) = delete;
    ~GObsBool()
    {
        // A listener added twice is deleted once.
        std::sort(m_listeners.begin(), m_listeners.end());
        const auto last = std::unique(m_listeners.begin(), m_listeners.end());
        for (auto it = m_listeners.begin(); it != last; ++it)
            delete *it;
    }

    bool Get() const { return m_value; }

    // Stores a new value and calls every listener with it; the same value calls nobody.
    void Set(bool value)
    {
        if (value == m_value)
            return;
        m_value = value;
        // By index and up to the present count: a listener may add another while we call.
        const std::size_t count = m_listeners.size();
        for (std::size_t i = 0; i < count; ++i)
            (*m_listeners[i])(value);
    }
    GObsBool& operator=(bool value)
    {
        Set(value);
        return *this;
    }
    void Toggle() { Set(!m_value); }

    // Takes ownership; a listener added twice is called twice (and deleted once).
    void AddListener(GFunctorBase1_void<bool>* listener)
    {
        if (listener)
            m_listeners.push_back(listener);
    }

private:
    bool m_value = false;
    CbObsBoolVector m_listeners;
};
