// GKVBStream: the scrambling stream of KVB files, laid over another stream that it does not own.
// Byte q of the inner stream holds K(q mod L) XOR (NOT plain) XOR ((q x q) >> 8 & 0xFF), with K the
// built-in key of L characters and q x q taken modulo 2^32; the same formula unscrambles. Seeking,
// telling, sizes, flags and flushing pass to the inner stream unchanged.
#pragma once

#include "libs/GCL/GStream.h"
#include "libs/GCL/GString.h"

class GKVBStream final : public GStream {
public:
    // The fixed key of the format: every KVB file is scrambled with it.
    static const char* const Key;

    GKVBStream(GStream& inner, unsigned char access);

    bool Seek(std::int32_t offset, int origin) override { return m_inner.Seek(offset, origin); }
    std::int32_t Tell() const override { return m_inner.Tell(); }
    int GetChar() override;
    int PutChar(int c) override;
    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    bool SetSize(std::int32_t size) override { return m_inner.SetSize(size); }
    bool IsOk() const override { return m_inner.IsOk(); }
    bool HasError() const override { return m_inner.HasError(); }
    bool IsEof() const override { return m_inner.IsEof(); }
    bool Flush() override { return m_inner.Flush(); }
    std::int64_t BytesLeft() const override { return m_inner.BytesLeft(); }

    // The mask byte of position q: bits 8 to 15 of q x q (mod 2^32).
    static std::uint8_t Mask(std::uint32_t q) { return static_cast<std::uint8_t>((q * q) >> 8); }
    // Scrambles (or unscrambles) count bytes that lie at positions start, start + 1, ...
    void Transform(std::uint8_t* bytes, std::int32_t count, std::uint32_t start) const;

private:
    GStream& m_inner;
    GString m_key;
    std::uint32_t m_startOffset = 0;
};
