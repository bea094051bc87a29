// GStream: the byte stream through which every persistent structure reads and writes itself.
// Positions and counts are signed 32-bit values; a stream never wraps past 2 GiB: a seek or a
// transfer that would move the position beyond 0x7FFFFFFF fails instead.
#pragma once

#include <cstdint>

class GStream {
public:
    // access: 0 read, 1 write, 2 read and write; kept for the stream's users.
    explicit GStream(unsigned char access = 0) : m_access(access) {}
    virtual ~GStream() = default;

    GStream(const GStream&) = delete;
    GStream& operator=(const GStream&) = delete;

    // origin: 0 from the start, 1 from the current position, 2 from the end.
    virtual bool Seek(std::int32_t offset, int origin) = 0;
    virtual std::int32_t Tell() const = 0;
    // The next byte as 0..255, or -1 when none could be read.
    virtual int GetChar() = 0;
    // c when one byte was written, else -1.
    virtual int PutChar(int c) = 0;
    virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
    virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;
    // Formats the text and writes it without a NUL; returns the bytes written.
    virtual std::int32_t Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual bool SetSize(std::int32_t size) = 0;
    virtual bool IsOk() const { return !HasError(); }
    virtual bool HasError() const = 0;
    virtual bool IsEof() const = 0;
    virtual bool Flush() = 0;

    // Bytes that can still be read from the current position, or -1 when the stream cannot tell.
    // Readers of stored sizes use it to refuse a size the stream cannot deliver before allocating.
    // Never changes the position or the flags.
    virtual std::int64_t BytesLeft() const { return -1; }

    unsigned char GetAccess() const { return m_access; }

protected:
    unsigned char m_access;
};

// Byte order of big-endian fields that pass through Read/Write in native little-endian order.
inline std::uint16_t Swap16(std::uint16_t v)
{
    return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}

inline std::uint32_t Swap32(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}

// Resolution converters of the format readers; callers cut the result toward zero.
inline double DpcmToDpi(int dotsPerCm) { return dotsPerCm * 2.54 + 0.5; }
inline double DpmToDpi(int dotsPerMetre) { return dotsPerMetre * 2.54 * 0.01 + 0.5; }

// Fixed-width fields on a stream. Each returns true only when every byte was transferred; the
// readers leave the out value untouched on failure.
bool WriteUInt16LE(GStream& s, std::uint16_t v);
bool ReadUInt16LE(GStream& s, std::uint16_t& v);
bool WriteUInt32LE(GStream& s, std::uint32_t v);
bool ReadUInt32LE(GStream& s, std::uint32_t& v);
bool WriteInt32LE(GStream& s, std::int32_t v);
bool ReadInt32LE(GStream& s, std::int32_t& v);
bool WriteUInt16BE(GStream& s, std::uint16_t v);
bool ReadUInt16BE(GStream& s, std::uint16_t& v);
bool WriteUInt32BE(GStream& s, std::uint32_t v);
bool ReadUInt32BE(GStream& s, std::uint32_t& v);
bool WriteInt32BE(GStream& s, std::int32_t v);
bool ReadInt32BE(GStream& s, std::int32_t& v);
// IEEE-754 double, 8 bytes little-endian.
bool WriteDoubleLE(GStream& s, double v);
bool ReadDoubleLE(GStream& s, double& v);
