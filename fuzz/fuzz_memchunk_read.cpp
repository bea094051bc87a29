// Fuzz target: MemChunk::Read of the fuzz bytes, through a memory stream (which knows its length)
// and through a stream that cannot tell how much it holds, so both ways of checking a stored size
// against the data present are exercised.
#include "libs/GCL/GMemStream.h"
#include "libs/GCL/MemChunk.h"
#include "libs/GCL/MemSrv.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

class OpaqueStream : public GStream {
public:
    explicit OpaqueStream(GStream& inner) : GStream(0), m_inner(inner) {}
    bool Seek(std::int32_t offset, int origin) override { return m_inner.Seek(offset, origin); }
    std::int32_t Tell() const override { return m_inner.Tell(); }
    int GetChar() override { return m_inner.GetChar(); }
    int PutChar(int c) override { return m_inner.PutChar(c); }
    std::int32_t Read(void* b, std::int32_t n) override { return m_inner.Read(b, n); }
    std::int32_t Write(const void* b, std::int32_t n) override { return m_inner.Write(b, n); }
    bool SetSize(std::int32_t s) override { return m_inner.SetSize(s); }
    bool HasError() const override { return m_inner.HasError(); }
    bool IsEof() const override { return m_inner.IsEof(); }
    bool Flush() override { return m_inner.Flush(); }

private:
    GStream& m_inner;
};

void ReadAll(GStream& in, MemSrv& srv)
{
    std::unique_ptr<MemChunk> chunk(srv.NewChunk(16, true));
    if (!chunk)
        return;
    // Several records in a row, as a picture stream holds them.
    while (chunk->Read(in)) {
        // Touch every byte so a block smaller than its size shows up under the sanitizer.
        volatile unsigned char sum = 0;
        const auto* p = static_cast<const unsigned char*>(chunk->GetData());
        for (std::int32_t i = 0; i < chunk->GetSize(); ++i)
            sum = static_cast<unsigned char>(sum + p[i]);
        (void)sum;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 24))
        return 0;
    MemSrv srv;
    {
        GMemStream in(static_cast<const void*>(data), static_cast<std::int32_t>(size));
        ReadAll(in, srv);
    }
    {
        GMemStream mem(static_cast<const void*>(data), static_cast<std::int32_t>(size));
        OpaqueStream in(mem);
        ReadAll(in, srv);
    }
    if (srv.GetCurrentBytes() != 0)
        __builtin_trap();  // every block went back to the service
    return 0;
}
