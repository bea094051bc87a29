// GVector<T>: a dynamic array of values with a virtual destructor, so that named vector types
// can derive from it. Element order, growth and the whole interface are std::vector's; pointed-to
// objects are never deleted (see GPtrOwnerVector for that).
#pragma once

#include <vector>

template <class T>
class GVector : public std::vector<T> {
public:
    using std::vector<T>::vector;
    GVector() = default;
    GVector(const GVector&) = default;
    GVector(GVector&&) noexcept = default;
    GVector& operator=(const GVector&) = default;
    GVector& operator=(GVector&&) noexcept = default;
    virtual ~GVector() = default;
};
