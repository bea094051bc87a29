/*
 * Serves single bytes from a 64 KB buffer in front of a stream. Read and Skip use up the buffered
 * bytes first, because the stream already stands past them, and then go to the stream directly.
 * BytesLeft adds the buffered bytes for the same reason.
 */
#include "imageio/CodecIo.h"

#include "imageio/GImageLimits.h"
#include "libs/GCL/GStream.h"

#include <algorithm>

namespace codecio {

ByteReader::ByteReader(GStream& stream) : m_stream(stream), m_buffer(1u << 16) {}

bool ByteReader::Read(std::uint8_t* dst, std::size_t count)
{
    const std::size_t buffered = std::min(count, m_end - m_pos);
    std::memcpy(dst, m_buffer.data() + m_pos, buffered);
    m_pos += buffered;
    dst += buffered;
    count -= buffered;
    while (count > 0) {
        const auto step = static_cast<std::int32_t>(std::min(count, kChunkBytes));
        if (m_stream.Read(dst, step) != step || m_stream.HasError())
            return false;
        dst += step;
        count -= static_cast<std::size_t>(step);
    }
    return true;
}

bool ByteReader::Skip(std::uint64_t count)
{
    const std::uint64_t buffered = std::min<std::uint64_t>(count, m_end - m_pos);
    m_pos += static_cast<std::size_t>(buffered);
    return SkipBytes(m_stream, count - buffered);
}

std::int64_t ByteReader::BytesLeft() const
{
    const std::int64_t left = m_stream.BytesLeft();
    return left < 0 ? -1 : left + static_cast<std::int64_t>(m_end - m_pos);
}

// Overwrites the buffer, so it may run only when m_pos has reached m_end, as Get checks; unread
// bytes would be lost.
bool ByteReader::Fill()
{
    if (m_stream.HasError())
        return false;
    const std::int32_t got = m_stream.Read(m_buffer.data(), static_cast<std::int32_t>(m_buffer.size()));
    if (got <= 0)
        return false;
    m_pos = 0;
    m_end = static_cast<std::size_t>(got);
    return true;
}

} // namespace codecio
