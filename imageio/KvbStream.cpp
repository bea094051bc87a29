/*
 * Scrambles and unscrambles bytes on their way through the inner stream, with one self-inverse
 * step for both directions. Read fetches first and transforms in place, Write transforms a copy
 * and passes it on, and the single-byte calls go through those two. There is no position of its
 * own, so each block call asks the inner stream where its bytes lie.
 */
#include "imageio/KvbStream.h"

#include <vector>

// 28 characters; a file-format constant, so files stay exchangeable between builds.
const char* const GKVBStream::Key = "Lumidar Well scrambled image";

GKVBStream::GKVBStream(GStream& inner, unsigned char access) : GStream(access), m_inner(inner), m_key(Key) {}

void GKVBStream::Transform(std::uint8_t* bytes, std::int32_t count, std::uint32_t start) const
{
    const std::uint32_t length = static_cast<std::uint32_t>(m_key.GetLength());
    if (length == 0)
        return;
    const char* key = m_key.c_str();
    // The key index follows the absolute position, so a read may begin anywhere: start 30 with 28
    // characters begins at index 2.
    std::uint32_t k = start % length;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t q = start + static_cast<std::uint32_t>(i);
        if (q >= m_startOffset)
            bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(key[k]) ^ static_cast<std::uint8_t>(~bytes[i]) ^ Mask(q));
        if (++k == length)
            k = 0;
    }
}

std::int32_t GKVBStream::Read(void* buffer, std::int32_t count)
{
    // Taken before the read, which moves the inner position past the bytes to be unscrambled.
    const std::int32_t position = m_inner.Tell();
    const std::int32_t got = m_inner.Read(buffer, count);
    if (got <= 0 || m_key.IsEmpty())
        return got;
    Transform(static_cast<std::uint8_t*>(buffer), got, static_cast<std::uint32_t>(position));
    return got;
}

std::int32_t GKVBStream::Write(const void* buffer, std::int32_t count)
{
    if (count <= 0 || m_key.IsEmpty())
        return m_inner.Write(buffer, count);
    const std::int32_t position = m_inner.Tell();
    // The caller's buffer is const and keeps its plain bytes.
    std::vector<std::uint8_t> copy(static_cast<const std::uint8_t*>(buffer), static_cast<const std::uint8_t*>(buffer) + count);
    Transform(copy.data(), count, static_cast<std::uint32_t>(position));
    return m_inner.Write(copy.data(), count);
}

// Single bytes go through the same scrambling as blocks, so a byte read with GetChar is the same
// plain byte that Read gives.
int GKVBStream::GetChar()
{
    std::uint8_t c = 0;
    return Read(&c, 1) == 1 ? c : -1;
}

int GKVBStream::PutChar(int c)
{
    const auto byte = static_cast<std::uint8_t>(c);
    return Write(&byte, 1) == 1 ? byte : -1;
}
