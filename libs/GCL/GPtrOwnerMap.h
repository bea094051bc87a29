// GPtrOwnerMap<K,V*>: a GMap whose mapped values are pointers, with an owner flag fixed at
// construction. An owning map deletes every non-null value once when it is destroyed (keys are
// values); removing an entry hands the value back to the caller. Not copyable; moving transfers
// the entries and the ownership.
#pragma once

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include "libs/GCL/GMap.h"

template <class K, class P>
class GPtrOwnerMap : public GMap<K, P> {
    static_assert(std::is_pointer_v<P>, "GPtrOwnerMap holds pointer values: GPtrOwnerMap<K, T*>");

public:
    explicit GPtrOwnerMap(bool owner = true) : m_owner(owner) {}
    GPtrOwnerMap(const GPtrOwnerMap&) = delete;
    GPtrOwnerMap& operator=(const GPtrOwnerMap&) = delete;
    GPtrOwnerMap(GPtrOwnerMap&& other) noexcept : GMap<K, P>(std::move(other)), m_owner(other.m_owner)
    {
        other.clear();
    }
    ~GPtrOwnerMap() override
    {
        if (!m_owner)
            return;
        // A value mapped under two keys is still deleted only once.
        std::vector<P> values;
        values.reserve(this->size());
        for (auto& entry : *this)
            values.push_back(entry.second);
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        for (P value : values)
            delete value;
    }

    bool IsOwner() const { return m_owner; }

private:
    const bool m_owner;
};
