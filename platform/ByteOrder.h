// Unsigned integers of fixed width read from bytes in a stated order, for every reader of a stored
// or streamed record (pictures, data files, resources, messages): the record's fields are read one
// by one, never by copying a struct. The caller has checked that the bytes are there.
#pragma once

#include <cstdint>

namespace lw {

inline constexpr std::uint16_t LoadLE16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline constexpr std::uint32_t LoadLE32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline constexpr std::uint16_t LoadBE16(const unsigned char* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

inline constexpr std::uint32_t LoadBE32(const unsigned char* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// The same fields read as two's-complement signed numbers.
inline constexpr std::int16_t LoadLEInt16(const unsigned char* p)
{
    return static_cast<std::int16_t>(LoadLE16(p));
}

inline constexpr std::int32_t LoadLEInt32(const unsigned char* p)
{
    return static_cast<std::int32_t>(LoadLE32(p));
}

} // namespace lw
