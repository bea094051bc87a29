// GStream's formatted output, and the fixed-width little- and big-endian fields, assembled byte by
// byte so the result does not depend on the host's byte order.
#include "libs/GCL/GStream.h"

#include "libs/GCL/GString.h"

#include <cstdarg>
#include <cstring>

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

bool WriteBytes(GStream& s, const unsigned char* b, std::int32_t n)
{
    return s.Write(b, n) == n;
}

bool ReadBytes(GStream& s, unsigned char* b, std::int32_t n)
{
    return s.Read(b, n) == n;
}

void PutLE(unsigned char* b, std::uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(v >> (8 * i));
}

void PutBE(unsigned char* b, std::uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b[n - 1 - i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint64_t GetLE(const unsigned char* b, int n)
{
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | b[i];
    return v;
}

std::uint64_t GetBE(const unsigned char* b, int n)
{
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | b[i];
    return v;
}

template <typename T, bool Big>
bool WriteField(GStream& s, T v)
{
    unsigned char b[sizeof(T)];
    const std::uint64_t u = static_cast<std::uint64_t>(v);
    if (Big)
        PutBE(b, u, sizeof(T));
    else
        PutLE(b, u, sizeof(T));
    return WriteBytes(s, b, sizeof(T));
}

template <typename T, bool Big>
bool ReadField(GStream& s, T& v)
{
    unsigned char b[sizeof(T)];
    if (!ReadBytes(s, b, sizeof(T)))
        return false;
    v = static_cast<T>(Big ? GetBE(b, sizeof(T)) : GetLE(b, sizeof(T)));
    return true;
}

} // namespace

bool WriteUInt16LE(GStream& s, std::uint16_t v) { return WriteField<std::uint16_t, false>(s, v); }
bool ReadUInt16LE(GStream& s, std::uint16_t& v) { return ReadField<std::uint16_t, false>(s, v); }
bool WriteUInt32LE(GStream& s, std::uint32_t v) { return WriteField<std::uint32_t, false>(s, v); }
bool ReadUInt32LE(GStream& s, std::uint32_t& v) { return ReadField<std::uint32_t, false>(s, v); }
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

bool WriteDoubleLE(GStream& s, double v)
{
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return WriteField<std::uint64_t, false>(s, u);
}

bool ReadDoubleLE(GStream& s, double& v)
{
    std::uint64_t u;
    if (!ReadField<std::uint64_t, false>(s, u))
        return false;
    std::memcpy(&v, &u, sizeof v);
    return true;
}
