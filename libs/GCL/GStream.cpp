// GStream's formatted output, and the fixed-width little- and big-endian fields, stored and loaded
// by the platform's byte-order functions so the result does not depend on the host's byte order.
#include "libs/GCL/GStream.h"

#include "libs/GCL/GString.h"
#include "platform/ByteOrder.h"

#include <cstdarg>
#include <cstring>

// The text is built whole in memory and passed to Write in one call, without its terminating zero.
// The result is Write's own count, so a short write shows as less than the text's length.
std::int32_t GStream::Printf(const char* format, ...)
{
    GString text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    return Write(text.c_str(), text.GetLength());
}

namespace {

// A short count is a failure, but the bytes already written are not taken back.
bool WriteBytes(GStream& s, const unsigned char* b, std::int32_t n)
{
    return s.Write(b, n) == n;
}

bool ReadBytes(GStream& s, unsigned char* b, std::int32_t n)
{
    return s.Read(b, n) == n;
}

// A field of 2 or 4 bytes in the order Big names.
template <bool Big>
void StoreField(unsigned char* b, std::uint16_t v)
{
    lw::Store16(b, v, Big);
}

// The value's type picks between the 16-bit and 32-bit overloads. With Big true 0x01020304 is
// stored as 01 02 03 04, otherwise as 04 03 02 01.
template <bool Big>
void StoreField(unsigned char* b, std::uint32_t v)
{
    lw::Store32(b, v, Big);
}

template <bool Big>
void LoadField(const unsigned char* b, std::uint16_t& v)
{
    v = lw::Load16(b, Big);
}

template <bool Big>
void LoadField(const unsigned char* b, std::uint32_t& v)
{
    v = lw::Load32(b, Big);
}

// T sets both the field's length and the StoreField overload, so it must be one of the two
// unsigned types; a signed T would make the call ambiguous.
template <typename T, bool Big>
bool WriteField(GStream& s, T v)
{
    unsigned char b[sizeof(T)];
    StoreField<Big>(b, v);
    return WriteBytes(s, b, sizeof(T));
}

// The value is assigned after all its bytes have arrived, so a failed read leaves the caller's
// variable as it was.
template <typename T, bool Big>
bool ReadField(GStream& s, T& v)
{
    unsigned char b[sizeof(T)];
    if (!ReadBytes(s, b, sizeof(T)))
        return false;
    LoadField<Big>(b, v);
    return true;
}

} // namespace

bool WriteUInt16LE(GStream& s, std::uint16_t v) { return WriteField<std::uint16_t, false>(s, v); }
bool ReadUInt16LE(GStream& s, std::uint16_t& v) { return ReadField<std::uint16_t, false>(s, v); }
bool WriteUInt32LE(GStream& s, std::uint32_t v) { return WriteField<std::uint32_t, false>(s, v); }
bool ReadUInt32LE(GStream& s, std::uint32_t& v) { return ReadField<std::uint32_t, false>(s, v); }
// Signed values travel as their two's complement bits: -2 becomes 0xFFFFFFFE, written as FE FF FF
// FF.
bool WriteInt32LE(GStream& s, std::int32_t v) { return WriteField<std::uint32_t, false>(s, static_cast<std::uint32_t>(v)); }
bool WriteUInt16BE(GStream& s, std::uint16_t v) { return WriteField<std::uint16_t, true>(s, v); }
bool ReadUInt16BE(GStream& s, std::uint16_t& v) { return ReadField<std::uint16_t, true>(s, v); }
bool WriteUInt32BE(GStream& s, std::uint32_t v) { return WriteField<std::uint32_t, true>(s, v); }
bool ReadUInt32BE(GStream& s, std::uint32_t& v) { return ReadField<std::uint32_t, true>(s, v); }
bool WriteInt32BE(GStream& s, std::int32_t v) { return WriteField<std::uint32_t, true>(s, static_cast<std::uint32_t>(v)); }

bool ReadInt32LE(GStream& s, std::int32_t& v)
{
    std::uint32_t u;
    if (!ReadUInt32LE(s, u))
        return false;
    // The bits are taken back as signed, so 0xFFFFFFFF gives -1.
    v = static_cast<std::int32_t>(u);
    return true;
}

bool ReadInt32BE(GStream& s, std::int32_t& v)
{
    std::uint32_t u;
    if (!ReadUInt32BE(s, u))
        return false;
    v = static_cast<std::int32_t>(u);
    return true;
}

// A double is its 64 bits, the low 32 first, each half little-endian.
bool WriteDoubleLE(GStream& s, double v)
{
    std::uint64_t u;
    // Copies the bit pattern, not the numeric value: 1.0 is 0x3FF0000000000000 and is written as
    // 00 00 00 00 00 00 F0 3F.
    std::memcpy(&u, &v, sizeof u);
    unsigned char b[8];
    lw::StoreLE32(b, static_cast<std::uint32_t>(u));
    lw::StoreLE32(b + 4, static_cast<std::uint32_t>(u >> 32));
    return WriteBytes(s, b, 8);
}

bool ReadDoubleLE(GStream& s, double& v)
{
    unsigned char b[8];
    if (!ReadBytes(s, b, 8))
        return false;
    // The high half is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
    // undefined.
    const std::uint64_t u = lw::LoadLE32(b) | std::uint64_t{lw::LoadLE32(b + 4)} << 32;
    std::memcpy(&v, &u, sizeof v);
    return true;
}
