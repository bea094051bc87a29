// ClipRect: the rectangle of the picture document (changed areas of actions, the picture's dirty
// region, selection and brush-stroke bounds). It is a GRect — four signed 32-bit edges, right and
// bottom exclusive, the same stream form (four big-endian 32-bit values, a failed Read leaving
// the rectangle unchanged) — plus the union rule that change records rely on: uniting into an
// empty rectangle copies the other one, whatever it is.
#pragma once

#include "libs/GCL/GRect.h"

class ClipRect : public GRect {
public:
    using GRect::GRect;
    constexpr ClipRect() = default;
    constexpr ClipRect(const GRect& r) : GRect(r) {}

    // An empty rectangle (left == right or top == bottom) becomes a copy of other, even an empty
    // other; otherwise the union of the two (GRect::Union), which leaves this rectangle as it is
    // when other is empty.
    void Unite(const GRect& other);

    void Clear() { left = top = right = bottom = 0; }
};
