// Unsigned integers of fixed width read from and written to bytes in a stated order, for every
// reader and writer of a stored or streamed record (pictures, data files, resources, messages): the
// record's fields are read and written one by one, never by copying a struct. The caller has
// checked that the bytes are there (a store writes exactly 2 or 4 bytes at p).
#pragma once

#include <cstdint>
#include <vector>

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

// Fields whose order the record itself states at run time (TIFF data: "MM" big-endian, "II"
// little-endian).
inline constexpr std::uint16_t Load16(const unsigned char* p, bool bigEndian)
{
    return bigEndian ? LoadBE16(p) : LoadLE16(p);
}

inline constexpr std::uint32_t Load32(const unsigned char* p, bool bigEndian)
{
    return bigEndian ? LoadBE32(p) : LoadLE32(p);
}

// The stores write the low 16 or all 32 bits of v; a signed value is written as its
// two's-complement bits (pass it converted to the unsigned type).
inline constexpr void StoreLE16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline constexpr void StoreLE32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

inline constexpr void StoreBE16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

inline constexpr void StoreBE32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline constexpr void Store16(unsigned char* p, std::uint16_t v, bool bigEndian)
{
    if (bigEndian)
        StoreBE16(p, v);
    else
        StoreLE16(p, v);
}

inline constexpr void Store32(unsigned char* p, std::uint32_t v, bool bigEndian)
{
    if (bigEndian)
        StoreBE32(p, v);
    else
        StoreLE32(p, v);
}

// A record built at the end of a byte vector: the field is appended in little-endian order.
inline void AppendLE16(std::vector<unsigned char>& out, std::uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

inline void AppendLE32(std::vector<unsigned char>& out, std::uint32_t v)
{
    AppendLE16(out, static_cast<std::uint16_t>(v));
    AppendLE16(out, static_cast<std::uint16_t>(v >> 16));
}

} // namespace lw
