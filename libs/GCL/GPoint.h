// Integer point of pixel coordinates (y grows downwards) and its stream forms.
#pragma once

#include <cstdint>

class GString;
class GStream;

namespace lwgeo {
// Edge arithmetic wraps modulo 2^32, as 32-bit integer arithmetic does on the
// machine, instead of being undefined on overflow (rectangles read from a file
// may carry any values).
inline constexpr std::int32_t WrapAdd(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline constexpr std::int32_t WrapSub(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
} // namespace lwgeo

class GPoint {
public:
    std::int32_t x = 0;
    std::int32_t y = 0;

    constexpr GPoint() = default;
    constexpr GPoint(std::int32_t px, std::int32_t py) : x(px), y(py) {}

    constexpr bool operator==(const GPoint&) const = default;

    // "(x, y)"
    GString ToString() const;

    // x then y as 32-bit big-endian values (8 bytes). True only when the stream
    // is in order and every byte moved; a failed Read leaves the point unchanged.
    bool Write(GStream& s) const;
    bool Read(GStream& s);

    // The same in the machine's own (little-endian) order.
    bool WriteRaw(GStream& s) const;
    bool ReadRaw(GStream& s);
};
