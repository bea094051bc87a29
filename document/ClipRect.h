// ClipRect: the rectangle of the picture document (changed areas of actions, the picture's dirty
// region, selection and brush-stroke bounds). Four signed 32-bit edges, right and bottom
// exclusive, the layout and meaning of GRect, plus the union rule that change records rely on:
// uniting into an empty rectangle copies the other one, whatever it is.
#pragma once

#include <cstdint>

#include "libs/GCL/GRect.h"

class GStream;

class ClipRect {
public:
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    ClipRect() = default;
    ClipRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
        : left(l), top(t), right(r), bottom(b) {}
    ClipRect(const GRect& r) : left(r.left), top(r.top), right(r.right), bottom(r.bottom) {}

    GRect ToGRect() const { return GRect(left, top, right, bottom); }
    operator GRect() const { return ToGRect(); }

    // Empty when left equals right or top equals bottom (an inverted rectangle is not empty).
    bool IsEmpty() const { return left == right || top == bottom; }

    // An empty rectangle becomes a copy of other (even an empty other); otherwise the union of
    // the two, which leaves this rectangle as it is when other is empty.
    void Unite(const ClipRect& other);

    void Clear() { left = top = right = bottom = 0; }

    // Stream form: left, top, right, bottom, each a 32-bit big-endian value (16 bytes).
    // Write is true when all 16 bytes were written and the stream is in order. Read is true only
    // when all 16 bytes arrived and the stream is in order; otherwise the rectangle is unchanged.
    bool Write(GStream& stream) const;
    bool Read(GStream& stream);

    bool operator==(const ClipRect& other) const = default;
};
