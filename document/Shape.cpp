/*
 * Defines the shape destructors and builds rectangles from position and size.
 */
#include "document/Shape.h"

Shape::~Shape() = default;

ShapeRect::ShapeRect(const GPoint& position, const GSize& size) : width(size.cx), height(size.cy)
{
    x = position.x;
    y = position.y;
}

ShapeRect::~ShapeRect() = default;
