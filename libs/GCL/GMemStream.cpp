/*
 * Reads and writes a fixed block of memory that the caller supplies and must keep alive, as only
 * its pointer is stored. The block never grows: transfers are clipped to the bytes between m_pos
 * and m_size, and Seek refuses targets outside the block.
 */
#include "libs/GCL/GMemStream.h"

#include <cstring>

// A null pointer or a size below 1 gives an empty stream, so the pointer is not used.
GMemStream::GMemStream(void* data, std::int32_t size, unsigned char access)
    : GStream(access), m_data(static_cast<unsigned char*>(data)), m_size(data && size > 0 ? size : 0)
{
}

GMemStream::GMemStream(const void* data, std::int32_t size)
    : GMemStream(const_cast<void*>(data), size, 0)
{
    // Constness is cast away only to share the other constructor; this flag makes Write move
    // nothing.
    m_readOnly = true;
}

bool GMemStream::Seek(std::int32_t offset, int origin)
{
    std::int64_t target;
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = static_cast<std::int64_t>(m_pos) + offset; break;
    case 2: target = static_cast<std::int64_t>(m_size) + offset; break;
    default: return false;
    }
    if (target < 0 || target > m_size)
        return false;
    m_pos = static_cast<std::int32_t>(target);
    // Reaching the end sets the flag at once, without waiting for a short read.
    if (m_pos == m_size)
        m_eof = true;
    return true;
}

int GMemStream::GetChar()
{
    unsigned char c;
    return Read(&c, 1) == 1 ? c : -1;
}

int GMemStream::PutChar(int c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    return Write(&b, 1) == 1 ? c : -1;
}

std::int32_t GMemStream::Read(void* buffer, std::int32_t count)
{
    if (count < 0)
        count = 0;
    const std::int32_t n = count < m_size - m_pos ? count : m_size - m_pos;
    if (n > 0)
        std::memcpy(buffer, m_data + m_pos, static_cast<std::size_t>(n));
    m_pos += n;
    if (m_pos == m_size)
        m_eof = true;
    return n;
}

std::int32_t GMemStream::Write(const void* buffer, std::int32_t count)
{
    if (count < 0 || m_readOnly)
        count = 0;
    // With 10 bytes and position 8, a count of 5 moves 2 bytes and returns 2.
    const std::int32_t n = count < m_size - m_pos ? count : m_size - m_pos;
    if (n > 0)
        std::memcpy(m_data + m_pos, buffer, static_cast<std::size_t>(n));
    m_pos += n;
    if (m_pos == m_size)
        m_eof = true;
    return n;
}
