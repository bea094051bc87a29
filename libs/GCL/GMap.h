// GMap<K,V>: an ordered map with a virtual destructor; keys in ascending order of K's
// less-than operator (GString keys: byte order, the shorter string first). Mapped values are
// never deleted (see GPtrOwnerMap for that).
#pragma once

#include <map>

template <class K, class V>
class GMap : public std::map<K, V> {
public:
    using std::map<K, V>::map;
    GMap() = default;
    GMap(const GMap&) = default;
    GMap(GMap&&) noexcept = default;
    GMap& operator=(const GMap&) = default;
    GMap& operator=(GMap&&) noexcept = default;
    virtual ~GMap() = default;
};
