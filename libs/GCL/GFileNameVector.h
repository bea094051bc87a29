// GFileNameVector: a vector of GFileName values.
#pragma once

#include "libs/GCL/GFileName.h"
#include "libs/GCL/GVector.h"

class GFileNameVector : public GVector<GFileName> {
public:
    using GVector<GFileName>::GVector;
    // Declaring any constructor suppresses the implicit default one, and declaring the destructor
    // suppresses the implicit moves, so the whole set is spelled out.
    GFileNameVector() = default;
    GFileNameVector(const GFileNameVector&) = default;
    GFileNameVector(GFileNameVector&&) noexcept = default;
    GFileNameVector& operator=(const GFileNameVector&) = default;
    GFileNameVector& operator=(GFileNameVector&&) noexcept = default;
    ~GFileNameVector() override = default;
};
