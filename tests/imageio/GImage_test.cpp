/*
 * Checks what GImage does around its codecs: choosing one by extension or by trying them, clearing
 * what an earlier load left, comparing the descriptions with the file before pixels are read, and
 * replacing a file only once its save has succeeded. The tests work on small files and streams,
 * and look at the state left after a failure as well as at the status. Several send one image
 * through a series of calls, so their later steps depend on what the earlier ones left. One test
 * registers a codec of its own that changes the image and then fails.
 */
#include "imageio/GImage.h"

#include "document/GProgressListener.h"
#include "imageio/GImageLoader.h"
#include "imageio/GImageLoaderPool.h"
#include "libs/GCL/GMemStream.h"
#include "tests/imageio/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace imagetest;

namespace {

class GImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = MakeTestFolder();
        m_image.reset(m_pool.NewImage());
    }

    GFileName Path(const char* name) const { return m_folder + name; }

    // A small two-layer VMI file under the given name.
    GFileName WriteVmi(const char* name, unsigned width = 4, unsigned height = 3)
    {
        const GFileName path = Path(name);
        VmiLayer layer;
        layer.width = 2;
        layer.height = 2;
        // Loading this file gives two layers, the background and the 2 x 2 one. The background is
        // stored with an alpha of 0x80 and its pixels read back as 0xFF112233.
        WriteFileBytes(path, MakeVmi(width, height, 0x80112233u, {layer}));
        return path;
    }

    // Declared before m_image and therefore destroyed after it: the image refers to its pool, as
    // GetPool shows.
    GImageLoaderPool m_pool;
    std::unique_ptr<GImage> m_image;
    GFileName m_folder;
};

// Counts the calls of a task. The tests compare ends, which has to rise once for a pixel read or
// save even when it fails early.
class CountingListener final : public GProgressListener {
public:
    void Begin(unsigned) override { ++begins; }
    void Step(unsigned) override { ++steps; }
    void End() override { ++ends; }
    int begins = 0, steps = 0, ends = 0;
};

} // namespace

TEST_F(GImageTest, FreshImage)
{
    EXPECT_EQ(m_image->GetFormat(), 0);
    EXPECT_EQ(m_image->GetLayerCount(), 0);
    EXPECT_EQ(m_image->GetXResolution(), 0u);
    EXPECT_EQ(m_image->GetPool(), &m_pool);
    // Reading pixels and saving go by the image's own codec. The .vmi extension of the path does
    // not supply one, and the missing file is not what gets reported.
    EXPECT_EQ(m_image->ReadPixels(Path("none.vmi")), ImgNoCodec);
    EXPECT_EQ(m_image->Save(Path("none.vmi")), ImgNoCodec);
    EXPECT_EQ(m_image->GetDecoderParams(), nullptr);
    GEncodingLimits limits;
    m_image->GetEncodingLimits(limits);
    EXPECT_TRUE(limits.empty());
}

TEST_F(GImageTest, ProbesFilesWithoutAKnownExtension)
{
    // Only the last extension counts, so layers.VMI.bak is probed as well. The three loads go into
    // one image, and its count of two layers shows that a load replaces the layers of the load
    // before.
    for (const char* name : {"layers", "layers.dat", "layers.VMI.bak"}) {
        SCOPED_TRACE(name);
        const GFileName path = WriteVmi(name);
        ASSERT_EQ(m_image->Load(path), ImgOk);
        EXPECT_EQ(m_image->GetFormat(), ImageFormatVMI);
        ASSERT_EQ(m_image->GetLayerCount(), 2);
        EXPECT_EQ(m_image->GetLayers()[0].width, 4u);
        EXPECT_EQ(m_image->GetXResolution(), 72u);
        EXPECT_EQ(m_image->GetColorMode(), 32);
        // The winner is a fresh codec, not the pool's registered one.
        EXPECT_NE(m_image->GetLoader(), m_pool.Find(ImageFormatVMI));
    }
}

TEST_F(GImageTest, TheCodecOfTheExtensionDecidesAlone)
{
    // A VMI file named like a bitmap is judged by the bitmap codec only.
    const GFileName path = WriteVmi("layers.bmp");
    // The refusal has to be the bitmap codec's own. ImgNoCodec would be the answer of a probe that
    // found nothing, and the format stays BMP where a failed probe leaves 0.
    const GImageStatus status = m_image->Load(path);
    EXPECT_NE(status, ImgOk);
    EXPECT_NE(status, ImgNoCodec);
    EXPECT_EQ(m_image->GetFormat(), ImageFormatBMP);
    EXPECT_EQ(m_image->GetLayerCount(), 0);
}

TEST_F(GImageTest, NothingRecognisesTheFile)
{
    // A good load comes first, so that the image holds layers, resolutions and a colour mode which
    // the failed load then has to clear.
    ASSERT_EQ(m_image->Load(WriteVmi("first.vmi")), ImgOk);
    ASSERT_EQ(m_image->GetLayerCount(), 2);
    const GFileName junk = Path("junk");
    WriteFileBytes(junk, Bytes(64, 0x5A));
    EXPECT_EQ(m_image->Load(junk), ImgNoCodec);
    EXPECT_EQ(m_image->GetFormat(), 0);
    // Nothing of the earlier load or of the failed attempts is left behind.
    EXPECT_EQ(m_image->GetLayerCount(), 0);
    EXPECT_EQ(m_image->GetXResolution(), 0u);
    EXPECT_EQ(m_image->GetYResolution(), 0u);
    EXPECT_EQ(m_image->GetColorMode(), 0);

    // A file that cannot be opened gives a read error whether or not its extension is known. The
    // empty file does open, so it counts as one that no codec recognises.
    EXPECT_EQ(m_image->Load(Path("missing.vmi")), ImgReadWriteError);
    EXPECT_EQ(m_image->Load(Path("missing")), ImgReadWriteError);
    const GFileName empty = Path("empty");
    WriteFileBytes(empty, {});
    EXPECT_EQ(m_image->Load(empty), ImgNoCodec);
}

TEST_F(GImageTest, RequestBoxMustBePositive)
{
    const GFileName path = WriteVmi("small.vmi");
    std::vector<std::uint32_t> buffer(100);
    struct Case {
        int width, height;
        bool buffer;
    };
    // Each case breaks one condition: a zero width, a zero height, a negative width and a missing
    // buffer. The file itself is good, so the refusal can come only from the request.
    for (const Case& c : {Case{0, 10, true}, Case{10, 0, true}, Case{-5, 10, true}, Case{10, 10, false}}) {
        ThumbnailRequest request;
        request.boxWidth = c.width;
        request.boxHeight = c.height;
        request.buffer = c.buffer ? buffer.data() : nullptr;
        EXPECT_EQ(m_image->Load(path, &request), ImgInvalidHeader) << c.width << "x" << c.height;
        EXPECT_EQ(m_image->GetLayerCount(), 0);
    }
}

TEST_F(GImageTest, StreamLoads)
{
    Bytes data = MakeVmi(3, 2, 0xFF010203u);
    data.insert(data.begin(), 5, 0xEE); // the image starts after other data
    GMemStream stream(data.data(), static_cast<std::int32_t>(data.size()));
    // The stream is placed at 5 once for the four loads below. The three refused ones must leave
    // it there, because the VMI load begins at the current position.
    ASSERT_TRUE(stream.Seek(5, 0));
    EXPECT_EQ(m_image->LoadStream(stream, 0), ImgNoCodec);
    EXPECT_EQ(m_image->LoadStream(stream, 19), ImgNoCodec);
    EXPECT_EQ(m_image->LoadStream(stream, ImageFormatPNG), ImgNotStreamBased);
    ASSERT_EQ(m_image->LoadStream(stream, ImageFormatVMI), ImgOk);
    LayerMemory memory;
    memory.Attach(*m_image);
    // The header read has moved the stream, and the pixel read starts again from the first byte of
    // the image, not from where the header ended.
    ASSERT_TRUE(stream.Seek(5, 0));
    ASSERT_EQ(m_image->ReadPixelsStream(stream), ImgOk);
    EXPECT_EQ(memory.Pixel(0, 5), 0xFF010203u);
}

TEST_F(GImageTest, PixelReadChecksTheDescriptions)
{
    const GFileName path = WriteVmi("check.vmi");
    CountingListener listener;
    m_image->SetProgressListener(&listener);

    ASSERT_EQ(m_image->Load(path), ImgOk);
    LayerMemory memory;
    memory.Attach(*m_image);
    // One layer without memory must stop the read before the background, which has its memory, is
    // touched.
    m_image->GetLayers()[1].pixels = nullptr;
    EXPECT_EQ(m_image->ReadPixels(path), ImgNoPixelMemory);
    EXPECT_EQ(memory.Block(0)[0], 0xAB); // nothing was written

    // Attaching again gives the second layer its memory back, so the next refusal is due to the 24
    // bits alone.
    memory.Attach(*m_image);
    m_image->GetLayers()[1].bitsPerPixel = 24;
    EXPECT_EQ(m_image->ReadPixels(path), ImgNot32Bit);

    // The file changed between the two reads: its background is larger now.
    memory.Attach(*m_image);
    // The descriptions still say 4 x 3, which is 48 bytes of memory, while the file now holds a
    // background of 400 x 300, or 480000 bytes. The sizes have to be compared before anything is
    // written.
    WriteVmi("check.vmi", 400, 300);
    EXPECT_EQ(m_image->ReadPixels(path), ImgInvalidHeader);
    EXPECT_EQ(memory.Block(0)[0], 0xAB);

    // The file lost its layer.
    WriteFileBytes(path, MakeVmi(4, 3, 0x80112233u));
    EXPECT_EQ(m_image->ReadPixels(path), ImgInvalidHeader);

    WriteVmi("check.vmi");
    // There is no new Attach: the refused reads left the descriptions and their memory usable, so
    // putting the file back is enough.
    EXPECT_EQ(m_image->ReadPixels(path), ImgOk);
    EXPECT_EQ(memory.Pixel(0, 0), 0xFF112233u);
    EXPECT_EQ(m_image->ReadPixels(Path("gone.vmi")), ImgReadWriteError);
    // Every pixel read ends the listener's task, failed or not.
    EXPECT_EQ(listener.ends, 6);
}

TEST_F(GImageTest, EncodingLimits)
{
    GLayerDesc desc;
    desc.width = 300;
    desc.height = 20;
    struct Case {
        GImageFormat format;
        int layers;
        std::vector<std::pair<int, int>> limits;
    };
    // The expected pairs are kind and codecConverts, in the order reported. A second layer adds
    // {0, 0} for JPEG and GIF, and for GIF it follows the entry that one layer already gives. VMI
    // and PSD take several layers without any entry.
    const Case cases[] = {
        {ImageFormatVMI, 3, {}},
        {ImageFormatPSD, 2, {}},
        {ImageFormatJPEG, 1, {}},
        {ImageFormatJPEG, 2, {{0, 0}}},
        {ImageFormatGIF, 1, {{2, 1}}},
        {ImageFormatGIF, 2, {{2, 1}, {0, 0}}},
        {ImageFormatICO, 1, {{3, 0}}},
        {ImageFormatPGM, 1, {{1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        std::unique_ptr<GImage> image(m_pool.NewImage());
        image->SetFormat(c.format);
        for (int i = 0; i < c.layers; ++i)
            image->AddLayer(desc);
        GEncodingLimits limits;
        image->GetEncodingLimits(limits);
        ASSERT_EQ(limits.size(), c.limits.size());
        for (std::size_t i = 0; i < limits.size(); ++i) {
            EXPECT_EQ(limits[i].kind, c.limits[i].first);
            EXPECT_EQ(limits[i].codecConverts, c.limits[i].second);
        }
    }
}

TEST_F(GImageTest, SaveKeepsTheOldFileWhenTheCodecFails)
{
    const GFileName target = Path("keep.vmi");
    const Bytes old = MakeVmi(2, 2, 0xFF445566u);
    WriteFileBytes(target, old);

    Bytes pixels(8 * 4, 0x11);
    GLayerDesc good;
    good.width = 8;
    good.height = 1;
    good.bitsPerPixel = 32;
    good.pixels = pixels.data();
    // A copy of good that shares its pixel memory, so the width is the one thing wrong with it. As
    // the second layer, it makes the save fail on a picture whose background is valid.
    GLayerDesc empty = good;
    empty.width = 0; // the format cannot store an empty layer

    struct Case {
        GImageFormat format;
        std::vector<GLayerDesc> layers;
        GImageStatus status;
    };
    const Case failing[] = {
        {ImageFormatVMI, {good, empty}, ImgInvalidHeader},
        {ImageFormatVMI, {}, ImgLayerCount},
        {ImageFormatPCD, {good}, ImgCannotWrite}, // read-only formats
        {ImageFormatLBM, {good}, ImgCannotWrite},
        {ImageFormatWMF, {good}, ImgCannotWrite},
    };
    for (const Case& c : failing) {
        SCOPED_TRACE(int(c.format));
        std::unique_ptr<GImage> image(m_pool.NewImage());
        image->SetFormat(c.format);
        for (const GLayerDesc& d : c.layers)
            image->AddLayer(d);
        EXPECT_EQ(image->Save(target), c.status);
        // Whatever the reason for the failure, the target must keep its old bytes.
        EXPECT_EQ(ReadFileBytes(target), old);
        // No temporary file is left beside it.
        EXPECT_EQ(FolderEntries(m_folder), std::vector<std::string>{"keep.vmi"});
    }

    // A successful save replaces the file.
    std::unique_ptr<GImage> image(m_pool.NewImage());
    image->SetFormat(ImageFormatVMI);
    image->AddLayer(good);
    CountingListener listener;
    image->SetProgressListener(&listener);
    ASSERT_EQ(image->Save(target), ImgOk);
    EXPECT_EQ(listener.ends, 1);
    // The new file has 13 + 32 + 1 = 46 bytes and the old one had 30, so the size alone shows that
    // it was replaced.
    EXPECT_EQ(ReadFileBytes(target).size(), 13u + 8 * 4 + 1);
    EXPECT_EQ(FolderEntries(m_folder), std::vector<std::string>{"keep.vmi"});

    // A folder that does not exist fails without an exception.
    EXPECT_EQ(image->Save(Path("no such folder\\x.vmi")), ImgReadWriteError);
}

namespace {

// A codec that accepts the header far enough to leave a description, resolutions and a colour
// mode behind, then rejects the file.
class HalfwayCodec final : public GStreamImageLoader {
public:
    GImageFormat GetFormat() const override { return ImageFormatICO; }
    GString GetName() const override { return "Halfway"; }
    GString GetExtensions() const override { return "halfway"; }
    bool CapabilityQuery2() const override { return true; }
    bool IsWritable() const override { return false; }
    bool HasSaveParams() const override { return false; }

protected:
    // Nothing is undone before the error is returned, so the layer, the resolutions, the colour
    // mode and the result size stay behind unless the caller clears them before its next attempt.
    GImageStatus ReadStreamHeader(GStream&, GImage& image, ThumbnailRequest* request) override
    {
        GLayerDesc stale;
        stale.width = 999;
        stale.height = 999;
        image.AddLayer(stale);
        image.SetResolution(1234, 5678);
        image.SetColorMode(400);
        if (request) {
            request->resultWidth = 7;
            request->resultHeight = 7;
        }
        return ImgInvalidHeader;
    }
};

class PoolWithHalfwayCodec : public GImageLoaderPool {
public:
    // The base constructor has already run, so this codec is added to the pool as that constructor
    // left it.
    PoolWithHalfwayCodec() { Register(new HalfwayCodec()); }
};

} // namespace

TEST_F(GImageTest, ProbingStartsEachAttemptFromAnEmptyImage)
{
    PoolWithHalfwayCodec pool;
    std::unique_ptr<GImage> image(pool.NewImage());
    const GFileName path = Path("probe.dat");
    // The file stores resolutions of 0, so a leftover 1234 would show. The unknown extension .dat
    // makes the image probe its codecs.
    WriteFileBytes(path, MakeVmi(3, 2, 0, {}, "VMID", 0, 0));
    std::vector<std::uint32_t> buffer(4 * 4);
    ThumbnailRequest request;
    request.boxWidth = 4;
    request.boxHeight = 4;
    request.buffer = buffer.data();
    ASSERT_EQ(image->Load(path, &request), ImgOk);
    EXPECT_EQ(image->GetFormat(), ImageFormatVMI);
    ASSERT_EQ(image->GetLayerCount(), 1);
    EXPECT_EQ(image->GetLayers()[0].width, 3u);
    EXPECT_EQ(image->GetXResolution(), 0u);
    EXPECT_EQ(image->GetColorMode(), 32);
    // The 3 x 2 picture fits the 4 x 4 box and is not enlarged. A size of 7 x 7 would be left over
    // from the codec that failed.
    EXPECT_EQ(request.resultWidth, 3);
    EXPECT_EQ(request.resultHeight, 2);
}

TEST_F(GImageTest, PixelsOfCodecsWithoutAlphaComeBackOpaque)
{
    const GFileName path = Path("grey.ppm");
    Bytes ppm = {'P', '6', '\n', '2', ' ', '1', '\n', '2', '5', '5', '\n', 10, 20, 30, 40, 50, 60};
    WriteFileBytes(path, ppm);
    ASSERT_EQ(m_image->Load(path), ImgOk);
    LayerMemory memory;
    // The memory starts at zero, so the alpha of 0xFF has to come from the read. The samples 10,
    // 20, 30 give 0x0A141E and 40, 50, 60 give 0x28323C.
    memory.Attach(*m_image, 0x00);
    ASSERT_EQ(m_image->ReadPixels(path), ImgOk);
    EXPECT_EQ(memory.Pixel(0, 0), 0xFF0A141Eu);
    EXPECT_EQ(memory.Pixel(0, 1), 0xFF28323Cu);
}

TEST_F(GImageTest, RowsACodecDoesNotReachAreZero)
{
    // A 2 x 2 run-length bitmap whose data ends at once: no pixel is decoded.
    Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 58, 0, 0, 0,
                 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 8, 0, 1, 0, 0, 0, 2, 0, 0, 0,
                 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                 0x11, 0x22, 0x33, 0, 0, 1};
    // The file has 60 bytes, so its size fits in the lowest byte of the header's size field and
    // the other three stay 0.
    bmp[2] = static_cast<std::uint8_t>(bmp.size());
    const GFileName path = Path("empty.bmp");
    WriteFileBytes(path, bmp);
    ASSERT_EQ(m_image->Load(path), ImgOk);
    LayerMemory memory;
    // With this fill, a pixel that nobody wrote would read 0xABABAB. The palette's single colour
    // is not black, so pixels wrongly taken as index 0 would show too.
    memory.Attach(*m_image, 0xAB);
    // The status is left unchecked, since the test is about what the memory holds afterwards. The
    // comparison below masks out the alpha byte and looks at the colour alone.
    m_image->ReadPixels(path);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(memory.Pixel(0, i) & 0x00FFFFFFu, 0u) << i;
}
