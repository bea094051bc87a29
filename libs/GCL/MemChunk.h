// MemChunk: one block of the memory service, owned by a pixel or channel map and handed back to
// its service when destroyed. Stream form: 32-bit little-endian size n, then the n bytes.
#pragma once

#include <cstdint>

class GStream;
class MemSrv;

class MemChunk {
public:
    // Takes ownership of block (size bytes, obtained from srv with that size).
    MemChunk(std::int32_t size, void* block, MemSrv* srv);
    virtual ~MemChunk();

    MemChunk(const MemChunk&) = delete;
    MemChunk& operator=(const MemChunk&) = delete;

    std::int32_t GetSize() const { return m_size; }
    void* GetData() const { return m_data; }
    MemSrv* GetSrv() const { return m_srv; }

    // Same size: true at once, contents kept. Otherwise a new block (contents not carried over);
    // on failure the old block stays and the result is false.
    bool Resize(std::int32_t newSize);
    // A chunk of the same size from the same service with a copy of the bytes; null on failure.
    MemChunk* Clone() const;

    bool Write(GStream& stream) const;
    // False on a size field cut short, a stored size that is 0, negative or larger than the stream
    // can still deliver, a failed allocation, or data shorter than the size. A chunk that cannot
    // get its new block keeps its old one.
    bool Read(GStream& stream);

private:
    friend class MemSrv;

    bool ReadUnknownLength(GStream& stream, std::int32_t size);

    MemSrv* m_srv;
    std::int32_t m_size;
    void* m_data;
};
