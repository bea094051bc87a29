/*
 * Pins down which memory a request is served from, how bytes in use, peak and kept bytes are
 * counted, and when a freed large block is handed out again. Blocks come from Allocate or inside a
 * chunk from NewChunk, and each goes back with the size it was asked for, since the counters move
 * by that size. Kept blocks are counted apart from those in use. The tests work on services of
 * their own, so counts and kept blocks do not pass from one to the next; only the replacement test
 * touches the shared instance, and it restores it.
 */
#include "libs/GCL/MemChunk.h"
#include "libs/GCL/MemSrv.h"

#include "platform/win32/WinMemory.h"
#include "tests/support/MemoryMaps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

// Reads n bytes one by one, so the caller must own all of them; for n = 0 the answer is true.
bool AllZero(const void* p, std::size_t n)
{
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
        if (b[i])
            return false;
    }
    return true;
}

// An address counts as aligned when its low twelve bits are zero: 0x7000 is, 0x7010 is not.
bool PageAligned(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p) % 4096 == 0;
}

} // namespace

TEST(MemSrv, ThresholdSplitsHeapAndVirtualMemory)
{
    MemSrv srv;
    const std::size_t oneMB = 1048576;

    // Exactly 1 MB still comes from the heap, which knows the block's size.
    void* heapBlock = srv.Allocate(oneMB, false);
    ASSERT_NE(heapBlock, nullptr);
    EXPECT_EQ(::HeapSize(::GetProcessHeap(), 0, heapBlock), oneMB);
    EXPECT_EQ(srv.GetCurrentBytes(), oneMB);

    // One byte more is a fresh, page-aligned virtual-memory region, zeroed without being asked.
    void* vmBlock = srv.Allocate(oneMB + 1, false);
    ASSERT_NE(vmBlock, nullptr);
    EXPECT_TRUE(PageAligned(vmBlock));
    EXPECT_TRUE(AllZero(vmBlock, oneMB + 1));
    std::memset(vmBlock, 0xAB, oneMB + 1);
    // Both blocks are alive here: 1048576 + 1048577 = 2097153 bytes, which is also the peak
    // expected at the end.
    EXPECT_EQ(srv.GetCurrentBytes(), 2 * oneMB + 1);

    EXPECT_TRUE(srv.Free(vmBlock, oneMB + 1));
    EXPECT_EQ(srv.GetCurrentBytes(), oneMB);
    EXPECT_TRUE(srv.Free(heapBlock, oneMB));
    EXPECT_EQ(srv.GetCurrentBytes(), 0u);
    EXPECT_EQ(srv.GetPeakBytes(), 2 * oneMB + 1);
}

TEST(MemSrv, LargeBlocksAskForHugePagesWhereTheSystemHasThem)
{
    MemSrv srv;
    const std::size_t size = 96000000; // a 24-megapixel picture
    auto* block = static_cast<unsigned char*>(srv.Allocate(size, false));
    ASSERT_NE(block, nullptr);
    // The expected answer depends on the machine: GetLargePageMinimum returns 0 where large pages
    // are not supported, and then the block must not have asked for them.
    EXPECT_EQ(lwtest::AskedForHugePages(block), ::GetLargePageMinimum() > 0);
    // The OR is 0 only if all three samples are 0. Looking at the start, middle and end spares the
    // test from touching all 96 million bytes.
    EXPECT_EQ(block[0] | block[size / 2] | block[size - 1], 0);
    EXPECT_TRUE(srv.Free(block, size));
    EXPECT_EQ(srv.GetCurrentBytes(), 0u);
}

TEST(MemSrv, ZeroFlagOnTheHeap)
{
    MemSrv srv;
    void* p = srv.Allocate(4096, true);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllZero(p, 4096));
    EXPECT_TRUE(srv.Free(p, 4096));
}

TEST(MemSrv, CurrentAndPeakCounts)
{
    MemSrv srv;
    const std::size_t mb = 1048576;
    void* a = srv.Allocate(3 * mb, false);
    // Both blocks are held together, so the peak is 3 + 2 = 5 MB. After the first is freed, the 1
    // MB block brings the count to only 3 MB and leaves the peak where it was.
    void* b = srv.Allocate(2 * mb, false);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(srv.Free(a, 3 * mb));
    EXPECT_EQ(srv.GetCurrentBytes(), 2 * mb);
    EXPECT_EQ(srv.GetPeakBytes(), 5 * mb);
    void* c = srv.Allocate(1 * mb, false);
    EXPECT_EQ(srv.GetPeakBytes(), 5 * mb);
    EXPECT_TRUE(srv.Free(b, 2 * mb));
    EXPECT_TRUE(srv.Free(c, 1 * mb));
    EXPECT_EQ(srv.GetCurrentBytes(), 0u);
    // Checked at compile time: the counters are 64 bits wide, whatever the width of size_t, so
    // totals of 4 GB and more fit.
    static_assert(std::is_same_v<decltype(srv.GetCurrentBytes()), std::uint64_t>);
    static_assert(std::is_same_v<decltype(srv.GetPeakBytes()), std::uint64_t>);
}

TEST(MemSrv, FailedAllocationsLeaveTheCountersAlone)
{
    MemSrv srv;
    void* keep = srv.Allocate(100, false);
    ASSERT_NE(keep, nullptr);
    // No process has 2^62 bytes of address space, so this request has to fail, and it must do so
    // without being counted.
    EXPECT_EQ(srv.Allocate(std::size_t(1) << 62, false), nullptr);
    EXPECT_EQ(srv.NewChunk(-1, true), nullptr);
    EXPECT_EQ(srv.GetCurrentBytes(), 100u);
    EXPECT_EQ(srv.GetPeakBytes(), 100u);
    srv.Free(keep, 100);
}

TEST(MemSrv, ALimitRefusesWhatWouldPassItAndLeavesTheCountersAlone)
{
    MemSrv srv;
    void* keep = srv.Allocate(100, false);
    ASSERT_NE(keep, nullptr);
    // The limit applies to the total in use. With 100 bytes already taken, exactly 2 MB remain, so
    // the next request fails by a single byte.
    srv.SetLimit(100 + (2u << 20));
    EXPECT_EQ(srv.Allocate((2u << 20) + 1, false), nullptr);
    EXPECT_EQ(srv.NewChunk(3 << 20, true), nullptr);
    EXPECT_EQ(srv.Allocate(std::size_t(1) << 63, false), nullptr);
    EXPECT_EQ(srv.GetCurrentBytes(), 100u);
    EXPECT_EQ(srv.GetPeakBytes(), 100u);
    // Up to the limit exactly, on either path.
    void* large = srv.Allocate(2u << 20, true);
    ASSERT_NE(large, nullptr);
    // The count now stands exactly at the limit, so even one byte from the heap is refused: small
    // and large blocks draw on the same allowance.
    EXPECT_EQ(srv.Allocate(1, false), nullptr);
    srv.Free(large, 2u << 20);
    // A limit of 0 means no limit: the 3 MB chunk refused above is now granted.
    srv.SetLimit(0);
    MemChunk* chunk = srv.NewChunk(3 << 20, false);
    EXPECT_NE(chunk, nullptr);
    delete chunk;
    srv.Free(keep, 100);
}

TEST(MemSrv, InstanceCanBeReplaced)
{
    MemSrv& fallback = MemSrv::Get();
    EXPECT_EQ(&MemSrv::Get(), &fallback);
    MemSrv mine;
    // SetInstance returns what it replaced. That value must be passed back before the test ends,
    // because mine lives on the stack and Get would otherwise refer to a destroyed object.
    MemSrv* previous = MemSrv::SetInstance(&mine);
    EXPECT_EQ(&MemSrv::Get(), &mine);
    EXPECT_EQ(MemSrv::SetInstance(previous), &mine);
    EXPECT_EQ(&MemSrv::Get(), &fallback);
}

TEST(MemSrv, ChunksGiveTheirBlockBackOnce)
{
    MemSrv srv;
    // These 100 bytes stay counted throughout, so a block released twice would pull the final
    // count below 100.
    void* keep = srv.Allocate(100, false);
    MemChunk* small = srv.NewChunk(50, true);
    MemChunk* large = srv.NewChunk(3 << 20, false);
    ASSERT_TRUE(small && large);
    EXPECT_EQ(srv.GetCurrentBytes(), 100u + 50u + (3u << 20));
    EXPECT_TRUE(AllZero(small->GetData(), 50));

    // FreeChunk releases the block; destroying the chunk afterwards must not release it again.
    srv.FreeChunk(small);
    EXPECT_EQ(small->GetData(), nullptr);
    EXPECT_EQ(small->GetSize(), 0);
    EXPECT_EQ(srv.GetCurrentBytes(), 100u + (3u << 20));
    delete small;
    delete large;
    EXPECT_EQ(srv.GetCurrentBytes(), 100u);
    srv.Free(keep, 100);
}

TEST(MemSrv, AFreedLargeBlockServesTheNextRequestOfItsSize)
{
    MemSrv srv;
    const std::size_t size = 3 << 20;
    auto* first = static_cast<unsigned char*>(srv.Allocate(size, false));
    ASSERT_NE(first, nullptr);
    // The fill marks the block. It is still there when the block is later asked for with the zero
    // flag, so finding zeros then proves real clearing.
    std::memset(first, 0xAB, size);
    EXPECT_TRUE(srv.Free(first, size));
    EXPECT_EQ(srv.GetCurrentBytes(), 0u);
    EXPECT_EQ(srv.GetKeptBytes(), size);

    // Taken again as it was left: the pixel maps ask for zero where they need it.
    auto* again = static_cast<unsigned char*>(srv.Allocate(size, false));
    EXPECT_EQ(again, first);
    EXPECT_EQ(srv.GetKeptBytes(), 0u);
    EXPECT_EQ(srv.GetCurrentBytes(), size);
    // The peak stays at one block's size, because the second request reused the first block and
    // the two were never in use together.
    EXPECT_EQ(srv.GetPeakBytes(), size);
    EXPECT_TRUE(srv.Free(again, size));

    // Asked for zero, the kept block is cleared.
    auto* zeroed = static_cast<unsigned char*>(srv.Allocate(size, true));
    EXPECT_EQ(zeroed, first);
    EXPECT_TRUE(AllZero(zeroed, size));
    EXPECT_TRUE(srv.Free(zeroed, size));

    srv.ReleaseKeptBlocks();
    EXPECT_EQ(srv.GetKeptBytes(), 0u);
}

TEST(MemSrv, AKeptBlockIsReusedOnlyWhenItHoldsTheSizeWithLittleWaste)
{
    const std::size_t mb = 1048576;
    struct Case {
        std::size_t kept;
        std::size_t asked;
        bool reused;
    };
    // The waste is measured against the size asked for: 8 MB for 7.5 MB wastes 0.5 MB, under the
    // 0.94 MB allowed, while 8 MB for 7 MB wastes 1 MB, over the 0.875 MB allowed.
    const Case cases[] = {
        {8 * mb, 8 * mb, true},
        {8 * mb, 8 * mb - 4096, true},         // the same pages
        {8 * mb, 7 * mb + mb / 2, true},      // wastes less than an eighth
        {8 * mb, 7 * mb, false},              // wastes more than an eighth of 7 MB
        {8 * mb, 8 * mb + 1, false},          // does not hold it
        {2 * mb, 1 * mb + 1, false},          // twice the size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kept << " kept, " << c.asked << " asked");
        // A new service for each case, so that a block kept from an earlier row cannot serve this
        // one.
        MemSrv srv;
        void* kept = srv.Allocate(c.kept, false);
        ASSERT_NE(kept, nullptr);
        EXPECT_TRUE(srv.Free(kept, c.kept));
        void* taken = srv.Allocate(c.asked, false);
        ASSERT_NE(taken, nullptr);
        // Only the addresses are compared. While the kept block is still reserved, a fresh region
        // cannot land on its address, so equal pointers mean reuse.
        EXPECT_EQ(taken == kept, c.reused);
        // A fresh block is zero whatever the flag.
        if (taken != kept) {
            EXPECT_TRUE(AllZero(taken, c.asked));
        }
        EXPECT_EQ(srv.GetCurrentBytes(), c.asked);
        EXPECT_TRUE(srv.Free(taken, c.asked));
        EXPECT_EQ(srv.GetCurrentBytes(), 0u);
    }
}

TEST(MemSrv, KeptBlocksStayWithinTheirBounds)
{
    MemSrv srv;
    const std::size_t size = 2 << 20;
    // One more block than are kept: the oldest goes back to the system.
    void* blocks[MemSrv::kMaxKeptBlocks + 1];
    // All blocks are taken before the first is freed; otherwise a request could be served from a
    // kept block and the array would hold the same address twice.
    for (void*& b : blocks) {
        b = srv.Allocate(size, false);
        ASSERT_NE(b, nullptr);
    }
    for (void* b : blocks)
        EXPECT_TRUE(srv.Free(b, size));
    EXPECT_EQ(srv.GetKeptBytes(), MemSrv::kMaxKeptBlocks * size);

    // The oldest make room for a newer one by bytes as well, no more than needed; a block beyond the
    // byte bound is not kept at all (these are reserved only, never touched).
    const std::size_t big = MemSrv::kMaxKeptBytes - 2 * size;
    void* large = srv.Allocate(big, false);
    ASSERT_NE(large, nullptr);
    EXPECT_TRUE(srv.Free(large, big));
    EXPECT_EQ(srv.GetKeptBytes(), MemSrv::kMaxKeptBytes);
    void* huge = srv.Allocate(MemSrv::kMaxKeptBytes + 1, false);
    ASSERT_NE(huge, nullptr);
    EXPECT_TRUE(srv.Free(huge, MemSrv::kMaxKeptBytes + 1));
    // The total is unchanged, so the oversized block did not push out the kept ones either.
    EXPECT_EQ(srv.GetKeptBytes(), MemSrv::kMaxKeptBytes);
    // The newest block is among the kept ones.
    EXPECT_EQ(srv.Allocate(big, false), large);
    srv.Free(large, big);
    EXPECT_EQ(srv.GetCurrentBytes(), 0u);
}

TEST(MemSrv, ALargeBlockFreedTwiceIsKeptOnce)
{
    MemSrv srv;
    const std::size_t size = 2 << 20;
    void* block = srv.Allocate(size, false);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(srv.Free(block, size));
    // The block is already among the kept ones, so the second Free is refused. Had it been kept
    // twice, the kept count would be 4 MB and both requests below would get the same address.
    EXPECT_FALSE(srv.Free(block, size));
    EXPECT_FALSE(srv.Free(nullptr, size));
    EXPECT_EQ(srv.GetKeptBytes(), size);
    // Two requests never share it.
    void* a = srv.Allocate(size, false);
    void* b = srv.Allocate(size, false);
    EXPECT_EQ(a, block);
    EXPECT_NE(b, block);
    srv.Free(a, size);
    srv.Free(b, size);
}
