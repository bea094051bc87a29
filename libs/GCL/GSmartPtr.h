// GSmartPtr<T>: owns one object (or null) and deletes it when destroyed or replaced.
// Not copyable; moving transfers the object.
#pragma once

#include <utility>

template <class T>
class GSmartPtr {
public:
    explicit GSmartPtr(T* object = nullptr) : m_object(object) {}
    GSmartPtr(const GSmartPtr&) = delete;
    GSmartPtr& operator=(const GSmartPtr&) = delete;
    GSmartPtr(GSmartPtr&& other) noexcept : m_object(other.Release()) {}
    GSmartPtr& operator=(GSmartPtr&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    ~GSmartPtr() { delete m_object; }

    // Deletes the object held before (unless it is the same one) and takes the new one.
    void Reset(T* object = nullptr)
    {
        if (object == m_object)
            return;
        T* old = m_object;
        m_object = object;
        delete old;
    }
    GSmartPtr& operator=(T* object)
    {
        Reset(object);
        return *this;
    }
    // Gives up ownership without deleting.
    T* Release() { return std::exchange(m_object, nullptr); }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object;
};
