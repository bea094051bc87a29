// A long read on the GUI thread ticks the long work (lwplatform::BusyWork) as it goes, in every
// format, on both roads: the pixel read of an open (its progress steps reach the work as the load
// service hands them on) and the browser's reduced copy through the load service. Each file is a
// genuine picture of runs of colours, written by the program's own writer and read back (the
// formats it writes; the others decode through the same row destinations); a tick
// observer looks at how far the read has come at every tick. Its unit is one byte of the first
// pixel of a row (blue, green, red, alpha: every one of them nonzero in the picture, the memory
// starts at 0), so a read that writes its planes one after another shows each plane's progress.
#include "imageio/GImage.h"
#include "imageio/GImageLoaderPool.h"
#include "imageio/LoaderSrv.h"

#include "document/GProgressListener.h"
#include "document/Thumbnail.h"
#include "platform/win32/WinBusy.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/imageio/ImageTestSupport.h"
#include "tests/imageio/LoaderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kWidthLongRead = 900;
constexpr std::uint32_t kHeightLongRead = 640;

// Rows of runs of eight colours, the runs' lengths changing from row to row (1 to 23 pixels), so
// that run-length coders give runs and literal stretches alike. Every channel lies in 0x20..0xE0.
std::vector<std::uint32_t> RunsPicture()
{
    static const std::uint32_t kColours[8] = {0xFF2040C0u, 0xFFC08020u, 0xFF30D050u, 0xFFE0E0E0u,
                                              0xFF602090u, 0xFF20A0A0u, 0xFFB03030u, 0xFF404040u};
    std::vector<std::uint32_t> pixels(std::size_t{kWidthLongRead} * kHeightLongRead);
    for (std::uint32_t y = 0; y < kHeightLongRead; ++y) {
        const std::uint32_t run = 1 + (y * 7) % 23;
        for (std::uint32_t x = 0; x < kWidthLongRead; ++x)
            pixels[std::size_t{y} * kWidthLongRead + x] = kColours[(x / run + y) % 8];
    }
    return pixels;
}

// Steps of a pixel read handed on to the thread's long work, as the load service hands them on.
class TickingProgressOfLongRead final : public GProgressListener {
public:
    void Begin(unsigned) override { lwplatform::BusyWork::TickCurrent(); }
    void Step(unsigned) override { lwplatform::BusyWork::TickCurrent(); }
    void End() override {}
};

// How far a read has come in rows' first pixels (bytes that are no longer 0), and the most it came
// between two ticks (the start and the end of the read counting as ticks).
class TickWatchOfLongRead {
public:
    TickWatchOfLongRead(const std::uint32_t* pixels, std::size_t stride, std::uint32_t rows)
        : m_pixels(pixels), m_stride(stride), m_rows(rows)
    {
        lwplatform::test::SetBusyTickObserver([this] { Tick(); });
    }
    ~TickWatchOfLongRead() { lwplatform::test::SetBusyTickObserver({}); }

    void Tick()
    {
        ++m_ticks;
        const std::uint64_t now = Done();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    std::uint64_t Done() const
    {
        std::uint64_t done = 0;
        for (std::uint32_t y = 0; y < m_rows; ++y) {
            const std::uint32_t word = m_pixels[y * m_stride];
            for (int shift = 0; shift < 32; shift += 8)
                done += ((word >> shift) & 0xFFu) != 0 ? 1 : 0;
        }
        return done;
    }
    std::uint64_t Longest() const { return m_longest; }
    std::uint64_t Ticks() const { return m_ticks; }

private:
    const std::uint32_t* m_pixels;
    std::size_t m_stride;
    std::uint32_t m_rows;
    std::uint64_t m_last = 0;
    std::uint64_t m_longest = 0;
    std::uint64_t m_ticks = 0;
};

struct FamilyOfLongRead {
    const char* name;
    GImageFormat format;
    const char* file;
    // The writer's choice of coding (the run-length one where the format has several), or none.
    const char* param;
    int value;
    bool reducedCopy; // whether the reduced copy writes its rows as it reads them
};

class LongReadTicksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lwplatform::test::ResetWindowSystem();
        // The work never lasts long on a clock that stands still: nothing is painted meanwhile.
        lwplatform::test::UseManualClock();
        m_folder = imagetest::MakeTestFolder();
    }
    void TearDown() override { lwplatform::test::UseRealClock(); }

    // The picture written in the family's format; false when the writer refused it.
    bool Write(const FamilyOfLongRead& family, const GFileName& name)
    {
        std::vector<std::uint32_t> pixels = RunsPicture();
        std::unique_ptr<GImage> image(m_pool.NewImage());
        image->SetFormat(family.format);
        if (family.param) {
            GParamSet* params = image->GetEncoderParams();
            if (!params)
                return false;
            params->SetInt(family.param, family.value);
        }
        GLayerDesc desc;
        desc.width = kWidthLongRead;
        desc.height = kHeightLongRead;
        desc.bitsPerPixel = 32;
        desc.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
        image->AddLayer(desc);
        return image->Save(name) == ImgOk;
    }

    loadertest::FakeShell m_shell;
    GImageLoaderPool m_pool;
    GFileName m_folder;
};

const FamilyOfLongRead kFamiliesOfLongRead[] = {
    {"TGA, run-length", ImageFormatTGA, "runs.tga", "Compression", 1, true},
    {"PCX", ImageFormatPCX, "runs.pcx", nullptr, 0, true},
    {"PSD, PackBits", ImageFormatPSD, "runs.psd", "Compression", 1, true},
    {"PSD, raw", ImageFormatPSD, "raw.psd", "Compression", 0, true},
    {"Sun raster", ImageFormatRAS, "runs.ras", nullptr, 0, true},
    {"PPM, plain", ImageFormatPPM, "plain.ppm", "BinaryEncoding", 0, true},
    {"BMP", ImageFormatBMP, "rows.bmp", nullptr, 0, true},
    // The reduced copy is resampled from the decoded picture, and written into the box at the end.
    {"GIF", ImageFormatGIF, "runs.gif", nullptr, 0, false},
};

// At most two rows' worth of a read between ticks (a row's first pixel has 4 bytes); a read that
// ticked by its planes or only at its end would pass hundreds of rows.
constexpr std::uint64_t kMostBetweenTicksOfLongRead = 2 * 4;

} // namespace

TEST_F(LongReadTicksTest, EveryFormatTicksByItsRowsOnBothRoads)
{
    for (const FamilyOfLongRead& family : kFamiliesOfLongRead) {
        SCOPED_TRACE(family.name);
        const GFileName name = m_folder + family.file;
        ASSERT_TRUE(Write(family, name));

        // The pixel read of an open, its memory starting at 0 as a new picture's does.
        std::unique_ptr<GImage> image(m_pool.NewImage());
        ASSERT_EQ(image->Load(name), ImgOk);
        ASSERT_EQ(image->GetLayerCount(), 1);
        ASSERT_EQ(image->GetLayers()[0].width, kWidthLongRead);
        ASSERT_EQ(image->GetLayers()[0].height, kHeightLongRead);
        imagetest::LayerMemory memory;
        memory.Attach(*image, 0);
        TickingProgressOfLongRead progress;
        image->SetProgressListener(&progress);
        {
            const auto* pixels = reinterpret_cast<const std::uint32_t*>(memory.Block(0).data());
            TickWatchOfLongRead watch(pixels, kWidthLongRead, kHeightLongRead);
            {
                lwplatform::BusyWork work;
                ASSERT_EQ(image->ReadPixels(name), ImgOk);
            }
            watch.Tick();
            EXPECT_EQ(watch.Done(), std::uint64_t{4} * kHeightLongRead);
            EXPECT_LE(watch.Longest(), kMostBetweenTicksOfLongRead) << "open, ticks " << watch.Ticks();
        }
        EXPECT_EQ(memory.Pixel(0, 0), RunsPicture()[0]);

        if (!family.reducedCopy)
            continue;
        // The browser's reduced copy through the load service, in a box of the picture's size.
        LoaderSrv service;
        std::vector<std::uint32_t> box(std::size_t{kWidthLongRead} * kHeightLongRead, 0);
        TickWatchOfLongRead watch(box.data(), kWidthLongRead, kHeightLongRead);
        Thumbnail thumbnail;
        ASSERT_TRUE(service.LoadThumbnail(name, thumbnail, true, GSize(kWidthLongRead, kHeightLongRead), box.data()));
        watch.Tick();
        EXPECT_EQ(watch.Done(), std::uint64_t{4} * kHeightLongRead);
        EXPECT_LE(watch.Longest(), kMostBetweenTicksOfLongRead) << "reduced copy, ticks " << watch.Ticks();
    }
}
