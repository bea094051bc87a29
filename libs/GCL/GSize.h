// Integer size (width cx, height cy) and its stream form.
#pragma once

#include <cstdint>

class GString;
class GStream;

class GSize {
public:
    std::int32_t cx = 0;
    std::int32_t cy = 0;

    constexpr GSize() = default;
    constexpr GSize(std::int32_t w, std::int32_t h) : cx(w), cy(h) {}

    constexpr bool operator==(const GSize&) const = default;

    // "(cx, cy)"
    GString ToString() const;

    // cx then cy as 32-bit little-endian values. True only when both moved 4
    // bytes; a failed Read leaves the size unchanged.
    bool Write(GStream& s) const;
    bool Read(GStream& s);
};
