/*
 * Checks how a chunk travels through a stream as a four-byte size, lowest byte first, followed by
 * that many data bytes, and how it resizes and clones. The fixture holds one allocation service
 * and one six-byte chunk from it; most tests read or resize that chunk and then look at its size,
 * its bytes and the service's byte counters. Bad records are read twice, from a plain memory
 * stream and through a wrapper that hides the length, and must fail the same way in both. Chunks
 * return their blocks to the service, so the service has to outlive them.
 */
#include "libs/GCL/GMemStream.h"
#include "libs/GCL/MemChunk.h"
#include "libs/GCL/MemSrv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// A stream laid over another that cannot tell how much it holds, as filter streams do.
class OpaqueStreamMemChunk : public GStream {
public:
    // Only the calls below reach the inner stream; anything else asked of this object is answered
    // by the base class, which knows nothing of the inner length. The inner stream is held by
    // reference and must outlive the wrapper.
    explicit OpaqueStreamMemChunk(GStream& inner) : GStream(0), m_inner(inner) {}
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

// The size field and the real data length are separate arguments, so a record can promise more
// than it delivers: Record(8, 5) gives nine bytes, 8 0 0 0 and five of fill.
std::vector<unsigned char> Record(std::int32_t storedSize, std::size_t dataBytes, unsigned char fill = 0x5A)
{
    std::vector<unsigned char> r(4 + dataBytes, fill);
    // The shifts work on the unsigned bit pattern, so negative sizes can be stored too: -1 becomes
    // FF FF FF FF.
    const auto u = static_cast<std::uint32_t>(storedSize);
    r[0] = static_cast<unsigned char>(u);
    r[1] = static_cast<unsigned char>(u >> 8);
    r[2] = static_cast<unsigned char>(u >> 16);
    r[3] = static_cast<unsigned char>(u >> 24);
    return r;
}

class MemChunkTest : public ::testing::Test {
protected:
    // A chunk of 6 bytes 1..6, the state every failed read must leave alone.
    void SetUp() override
    {
        m_chunk.reset(m_srv.NewChunk(6, false));
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the
        // chunk unchecked.
        ASSERT_TRUE(m_chunk);
        const unsigned char init[6] = {1, 2, 3, 4, 5, 6};
        std::memcpy(m_chunk->GetData(), init, 6);
    }

    // The size is compared first, so memcmp never reads past a chunk that has shrunk.
    bool Untouched() const
    {
        const unsigned char init[6] = {1, 2, 3, 4, 5, 6};
        return m_chunk->GetSize() == 6 && std::memcmp(m_chunk->GetData(), init, 6) == 0;
    }

    // Members are destroyed in reverse order: the chunk goes first, while the service that takes
    // its block back still exists.
    MemSrv m_srv;
    std::unique_ptr<MemChunk> m_chunk;
};

} // namespace

TEST_F(MemChunkTest, WriteThenReadResizes)
{
    std::unique_ptr<MemChunk> three(m_srv.NewChunk(3, false));
    const unsigned char data[3] = {0xAA, 0xBB, 0xCC};
    std::memcpy(three->GetData(), data, 3);

    unsigned char mem[16] = {};
    GMemStream out(mem, sizeof mem);
    ASSERT_TRUE(three->Write(out));
    EXPECT_EQ(out.Tell(), 7);
    const unsigned char expected[7] = {3, 0, 0, 0, 0xAA, 0xBB, 0xCC};
    EXPECT_EQ(std::memcmp(mem, expected, 7), 0);

    GMemStream in(mem, 7);
    ASSERT_TRUE(m_chunk->Read(in));
    EXPECT_EQ(m_chunk->GetSize(), 3);
    EXPECT_EQ(std::memcmp(m_chunk->GetData(), data, 3), 0);
    // With both chunks gone, a count of 0 also proves that Read gave back the six-byte block it
    // replaced.
    m_chunk.reset();
    three.reset();
    EXPECT_EQ(m_srv.GetCurrentBytes(), 0u);
}

TEST_F(MemChunkTest, WriteReportsAFullStream)
{
    unsigned char mem[8] = {};
    GMemStream out(mem, sizeof mem);  // room for the size and 4 of the 6 bytes
    EXPECT_FALSE(m_chunk->Write(out));
    // Three bytes cannot hold even the size field, so this write fails earlier than the one above.
    GMemStream tiny(mem, 3);
    EXPECT_FALSE(m_chunk->Write(tiny));
}

TEST_F(MemChunkTest, ReadOfTheSameSizeFillsInPlace)
{
    auto rec = Record(6, 6, 0x77);
    GMemStream in(rec.data(), static_cast<std::int32_t>(rec.size()));
    void* before = m_chunk->GetData();
    ASSERT_TRUE(m_chunk->Read(in));
    EXPECT_EQ(m_chunk->GetData(), before);
    EXPECT_EQ(static_cast<unsigned char*>(m_chunk->GetData())[5], 0x77);
}

TEST_F(MemChunkTest, BadRecordsFailWithoutTouchingTheChunk)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"empty stream", {}},
        {"size field cut short", {8, 0}},
        {"size 0", Record(0, 0)},
        {"size 0 followed by data", Record(0, 10)},
        {"negative size", Record(-1, 16)},
        {"most negative size", Record(INT32_MIN, 16)},
        {"size 8, only 5 data bytes", Record(8, 5)},
        {"size 2 GiB - 1, 4 data bytes", Record(0x7FFFFFFF, 4)},
        {"size 6, no data", Record(6, 0)},
    };
    for (const Case& c : cases) {
        for (bool opaque : {false, true}) {
            std::vector<unsigned char> bytes = c.bytes;
            GMemStream mem(bytes.data(), static_cast<std::int32_t>(bytes.size()));
            OpaqueStreamMemChunk wrapped(mem);
            // The two stream types are unrelated siblings, so both branches are cast to the base
            // to give the conditional one common type.
            GStream& in = opaque ? static_cast<GStream&>(wrapped) : static_cast<GStream&>(mem);
            // The peak also betrays a block that was taken and released again within Read, which
            // the current count would hide.
            const std::uint64_t peakBefore = m_srv.GetPeakBytes();
            EXPECT_FALSE(m_chunk->Read(in)) << c.what << (opaque ? " (opaque)" : "");
            EXPECT_TRUE(Untouched()) << c.what << (opaque ? " (opaque)" : "");
            // Nothing was allocated for a size the stream could not deliver.
            EXPECT_EQ(m_srv.GetPeakBytes(), peakBefore) << c.what << (opaque ? " (opaque)" : "");
            EXPECT_EQ(m_srv.GetCurrentBytes(), 6u);
        }
    }
}

TEST_F(MemChunkTest, OpaqueStreamsStillDeliverWholeBlocks)
{
    // Many times the steps in which a stream of unknown length is collected.
    const std::int32_t size = (1 << 20) * 2 + 123;
    auto rec = Record(size, static_cast<std::size_t>(size) + 3);
    // As 31 is odd, the pattern runs through all 256 byte values before repeating, so a piece
    // stored a few bytes off would show.
    for (std::int32_t i = 0; i < size; ++i)
        rec[4 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(i * 31);
    GMemStream mem(rec.data(), static_cast<std::int32_t>(rec.size()));
    OpaqueStreamMemChunk in(mem);
    ASSERT_TRUE(m_chunk->Read(in));
    EXPECT_EQ(m_chunk->GetSize(), size);
    EXPECT_EQ(std::memcmp(m_chunk->GetData(), rec.data() + 4, static_cast<std::size_t>(size)), 0);
    EXPECT_EQ(in.Tell(), 4 + size);  // the bytes after the record stay for the next reader
    EXPECT_EQ(m_srv.GetCurrentBytes(), static_cast<std::uint64_t>(size));
}

TEST_F(MemChunkTest, ResizeAndClone)
{
    void* before = m_chunk->GetData();
    EXPECT_TRUE(m_chunk->Resize(6));
    EXPECT_EQ(m_chunk->GetData(), before);
    EXPECT_TRUE(Untouched());

    std::unique_ptr<MemChunk> copy(m_chunk->Clone());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->GetData(), m_chunk->GetData());
    EXPECT_EQ(copy->GetSize(), 6);
    EXPECT_EQ(std::memcmp(copy->GetData(), m_chunk->GetData(), 6), 0);
    EXPECT_EQ(copy->GetSrv(), &m_srv);

    EXPECT_FALSE(m_chunk->Resize(-4));
    EXPECT_TRUE(Untouched());
    // One byte above 1 MB, so the new block comes from virtual memory. The old first byte was 1;
    // finding 0 there shows that Resize does not carry the contents over.
    const std::int32_t big = (1 << 20) + 1;
    EXPECT_TRUE(m_chunk->Resize(big));
    EXPECT_EQ(m_chunk->GetSize(), big);
    const unsigned char* d = static_cast<const unsigned char*>(m_chunk->GetData());
    EXPECT_EQ(d[0], 0);  // virtual memory starts zeroed
    EXPECT_EQ(d[big - 1], 0);
    // The 6 belongs to the clone, which is still alive; the resized chunk's own old six bytes are
    // no longer counted.
    EXPECT_EQ(m_srv.GetCurrentBytes(), static_cast<std::uint64_t>(big) + 6u);
}
