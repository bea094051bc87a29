// GSet<T>: an ordered set with a virtual destructor; elements in ascending order of T's
// less-than operator. Elements are never deleted (see GPtrOwnerSet for that).
#pragma once

#include <set>

template <class T>
class GSet : public std::set<T> {
public:
    using std::set<T>::set;
    GSet() = default;
    GSet(const GSet&) = default;
    GSet(GSet&&) noexcept = default;
    GSet& operator=(const GSet&) = default;
    GSet& operator=(GSet&&) noexcept = default;
    virtual ~GSet() = default;
};
