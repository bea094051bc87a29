// GMemStream: a stream over a block of memory the caller owns. The memory is never reallocated, so
// the stream cannot grow; reads and writes stop at its end.
#pragma once

#include "libs/GCL/GStream.h"

class GMemStream : public GStream {
public:
    // A negative size, or a null block, gives an empty stream.
    GMemStream(void* data, std::int32_t size, unsigned char access = 2);
    // Read-only form over constant data (resources): writes transfer nothing.
    GMemStream(const void* data, std::int32_t size);
    ~GMemStream() override = default;

    bool Seek(std::int32_t offset, int origin) override;
    std::int32_t Tell() const override { return m_pos; }
    int GetChar() override;
    int PutChar(int c) override;
    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    bool SetSize(std::int32_t) override { return false; }
    bool HasError() const override { return false; }
    bool IsEof() const override { return m_eof; }
    bool Flush() override { return true; }
    std::int64_t BytesLeft() const override { return static_cast<std::int64_t>(m_size) - m_pos; }

    std::int32_t GetSize() const { return m_size; }

private:
    unsigned char* m_data;
    std::int32_t m_size;
    std::int32_t m_pos = 0;
    bool m_eof = false;
    bool m_readOnly = false;
};
