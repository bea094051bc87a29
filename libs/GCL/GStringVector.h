// GStringVector: a vector of GString values.
#pragma once

#include "libs/GCL/GString.h"
#include "libs/GCL/GVector.h"

class GStringVector : public GVector<GString> {
public:
    using GVector<GString>::GVector;
    GStringVector() = default;
    GStringVector(const GStringVector&) = default;
    GStringVector(GStringVector&&) noexcept = default;
    GStringVector& operator=(const GStringVector&) = default;
    GStringVector& operator=(GStringVector&&) noexcept = default;
    ~GStringVector() override = default;

    // The elements in order with the separator between neighbours; empty for an empty vector.
    GString Join(const GString& separator) const;
    // True when an equal (case-sensitive) element is in the vector.
    bool Contains(const GString& text) const;
};
