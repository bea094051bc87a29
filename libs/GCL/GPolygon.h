// GPolygon: the points of a polygon or a pixel path, in order; owned and deleted by whoever
// receives it.
#pragma once

#include "libs/GCL/GPoint.h"
#include "libs/GCL/GVector.h"

class GPolygon : public GVector<GPoint> {
public:
    using GVector<GPoint>::GVector;
    GPolygon() = default;
    GPolygon(const GPolygon&) = default;
    GPolygon(GPolygon&&) noexcept = default;
    GPolygon& operator=(const GPolygon&) = default;
    GPolygon& operator=(GPolygon&&) noexcept = default;
    ~GPolygon() override = default;
};
