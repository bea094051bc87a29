// GPtrOwnerSet<T*>: a GSet of pointers with an owner flag fixed at construction. An owning set
// deletes every non-null element once when it is destroyed; removing an element hands it back to
// the caller. Not copyable; moving transfers the elements and the ownership.
#pragma once

#include <type_traits>
#include <utility>

#include "libs/GCL/GSet.h"

template <class P>
class GPtrOwnerSet : public GSet<P> {
    static_assert(std::is_pointer_v<P>, "GPtrOwnerSet holds pointers: GPtrOwnerSet<T*>");

public:
    explicit GPtrOwnerSet(bool owner = true) : m_owner(owner) {}
    GPtrOwnerSet(const GPtrOwnerSet&) = delete;
    GPtrOwnerSet& operator=(const GPtrOwnerSet&) = delete;
    GPtrOwnerSet(GPtrOwnerSet&& other) noexcept : GSet<P>(std::move(other)), m_owner(other.m_owner)
    {
        other.clear();
    }
    ~GPtrOwnerSet() override
    {
        if (m_owner)
            for (P element : *this)
                delete element;
    }

    bool IsOwner() const { return m_owner; }

private:
    const bool m_owner;
};
