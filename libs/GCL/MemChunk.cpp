#include "libs/GCL/MemChunk.h"

#include "libs/GCL/GStream.h"
#include "libs/GCL/MemSrv.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

MemChunk::MemChunk(std::int32_t size, void* block, MemSrv* srv)
    : m_srv(srv), m_size(size), m_data(block)
{
}

MemChunk::~MemChunk()
{
    if (m_data && m_srv)
        m_srv->Free(m_data, static_cast<std::size_t>(m_size));
}

bool MemChunk::Resize(std::int32_t newSize)
{
    if (newSize == m_size && (m_data || newSize == 0))
        return true;
    if (newSize < 0 || !m_srv)
        return false;
    void* block = m_srv->Allocate(static_cast<std::size_t>(newSize), false);
    if (!block)
        return false;
    if (m_data)
        m_srv->Free(m_data, static_cast<std::size_t>(m_size));
    m_data = block;
    m_size = newSize;
    return true;
}

MemChunk* MemChunk::Clone() const
{
    if (!m_srv)
        return nullptr;
    MemChunk* copy = m_srv->NewChunk(m_size, false);
    if (copy && m_size > 0)
        std::memcpy(copy->m_data, m_data, static_cast<std::size_t>(m_size));
    return copy;
}

bool MemChunk::Write(GStream& stream) const
{
    if (!WriteInt32LE(stream, m_size))
        return false;
    if (m_size == 0)
        return true;
    return stream.Write(m_data, m_size) == m_size;
}

bool MemChunk::ReadUnknownLength(GStream& stream, std::int32_t size)
{
    // The stream cannot say how much it holds: collect the data in steps, so a lying size costs no
    // more memory than the bytes that really arrive, and the chunk changes only on success.
    constexpr std::int32_t kStep = 1 << 16;
    std::vector<unsigned char> data;
    std::int32_t total = 0;
    while (total < size) {
        const std::int32_t want = std::min(kStep, size - total);
        try {
            data.resize(static_cast<std::size_t>(total) + static_cast<std::size_t>(want));
        } catch (const std::bad_alloc&) {
            return false;
        }
        const std::int32_t got = stream.Read(data.data() + total, want);
        if (got <= 0)
            return false;
        total += got;
    }
    if (size != m_size || !m_data) {
        if (!m_srv)
            return false;
        void* block = m_srv->Allocate(static_cast<std::size_t>(size), false);
        if (!block)
            return false;
        if (m_data)
            m_srv->Free(m_data, static_cast<std::size_t>(m_size));
        m_data = block;
        m_size = size;
    }
    std::memcpy(m_data, data.data(), static_cast<std::size_t>(size));
    return true;
}

bool MemChunk::Read(GStream& stream)
{
    std::int32_t size;
    if (!ReadInt32LE(stream, size))
        return false;
    // A size of 0 can deliver no byte; a negative one is not a size.
    if (size <= 0)
        return false;

    const std::int64_t left = stream.BytesLeft();
    if (left >= 0 && left < size)
        return false;
    if (left < 0)
        return ReadUnknownLength(stream, size);

    if (size == m_size && m_data) {
        const std::int32_t got = stream.Read(m_data, size);
        if (got == size)
            return true;
        // The stream failed although it held the bytes: nothing stale stays behind those that came.
        const std::int32_t kept = std::max(got, 0);
        std::memset(static_cast<unsigned char*>(m_data) + kept, 0, static_cast<std::size_t>(size - kept));
        return false;
    }

    if (!m_srv)
        return false;
    // Read into a new block first: on any failure the chunk keeps its old block and contents.
    void* block = m_srv->Allocate(static_cast<std::size_t>(size), false);
    if (!block)
        return false;
    if (stream.Read(block, size) != size) {
        m_srv->Free(block, static_cast<std::size_t>(size));
        return false;
    }
    if (m_data)
        m_srv->Free(m_data, static_cast<std::size_t>(m_size));
    m_data = block;
    m_size = size;
    return true;
}
