// A reader's counts of its work and the JPEG decoders' progress monitor are the ticks of the long
// work running on the thread: once that work has lasted half a second, the next count shows it
// busy. A count on the thread with no long work, or past the half second on another thread, does
// nothing.
#include "imageio/JpegError.h"
#include "imageio/ReadWork.h"

#include "platform/win32/WinBusy.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

class ReadWorkTicksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::UseManualClock();
    }
    void TearDown() override { lwplatform::test::UseRealClock(); }
};

} // namespace

TEST_F(ReadWorkTicksTest, CountsAndTheJpegMonitorTickTheThreadsLongWork)
{
    JpegScanLimit limit{};
    jpeg_decompress_struct cinfo{};
    LimitJpegScans(cinfo, limit);
    cinfo.is_decompressor = TRUE;
    cinfo.input_scan_number = 1;
    const struct {
        const char* name;
        std::function<void()> tick;
    } sources[] = {
        {"a reader's count", [] { readwork::Add(readwork::RunPixels, 1); }},
        {"the JPEG progress monitor", [&] { limit.pub.progress_monitor(reinterpret_cast<j_common_ptr>(&cinfo)); }},
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.name);
        lwplatform::BusyWork work;
        lwplatform::test::AdvanceClock(499);
        source.tick();
        EXPECT_FALSE(work.Shown());
        lwplatform::test::AdvanceClock(1);
        // Counted on another thread: not this thread's work.
        std::thread other(source.tick);
        other.join();
        EXPECT_FALSE(work.Shown());
        source.tick();
        EXPECT_TRUE(work.Shown());
    }
}
