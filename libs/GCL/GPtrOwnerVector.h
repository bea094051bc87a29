// GPtrOwnerVector<T*>: a GVector of pointers with an owner flag fixed at construction. An owning
// vector deletes every non-null element once (also one stored twice) when it is destroyed; removing an element from it
// (erase, clear, pop_back) hands the object back to the caller without deleting it.
// Owning containers cannot be copied (that would delete the elements twice); moving transfers
// the elements and the ownership.
#pragma once

#include <algorithm>
#include <type_traits>
#include <utility>

#include "libs/GCL/GVector.h"

template <class P>
class GPtrOwnerVector : public GVector<P> {
    static_assert(std::is_pointer_v<P>, "GPtrOwnerVector holds pointers: GPtrOwnerVector<T*>");

public:
    explicit GPtrOwnerVector(bool owner = true) : m_owner(owner) {}
    GPtrOwnerVector(const GPtrOwnerVector&) = delete;
    GPtrOwnerVector& operator=(const GPtrOwnerVector&) = delete;
    GPtrOwnerVector(GPtrOwnerVector&& other) noexcept
        : GVector<P>(std::move(other)), m_owner(other.m_owner)
    {
        other.clear();
    }
    ~GPtrOwnerVector() override
    {
        if (!m_owner)
            return;
        // The same object stored twice is still deleted only once.
        std::sort(this->begin(), this->end());
        const auto last = std::unique(this->begin(), this->end());
        for (auto it = this->begin(); it != last; ++it)
            delete *it;
    }

    bool IsOwner() const { return m_owner; }

private:
    const bool m_owner;
};
