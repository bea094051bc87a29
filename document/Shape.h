// Shape and ShapeRect: positioned rectangles of the picture document; the text layer keeps one per
// character box.
#pragma once

#include <cstdint>

#include "libs/GCL/GPoint.h"
#include "libs/GCL/GSize.h"
#include "libs/GCL/GVector.h"

class Shape {
public:
    Shape() = default;
    Shape(const Shape&) = default;
    Shape& operator=(const Shape&) = default;
    virtual ~Shape();

    std::int32_t x = 0;
    std::int32_t y = 0;
};

class ShapeRect : public Shape {
public:
    ShapeRect() = default;
    ShapeRect(const GPoint& position, const GSize& size);
    ShapeRect(const ShapeRect&) = default;
    ShapeRect& operator=(const ShapeRect&) = default;
    ~ShapeRect() override;

    GPoint GetPosition() const { return GPoint(x, y); }
    GSize GetSize() const { return GSize(width, height); }

    std::int32_t width = 0;
    std::int32_t height = 0;
};

using ShapeRectVector = GVector<ShapeRect>;
