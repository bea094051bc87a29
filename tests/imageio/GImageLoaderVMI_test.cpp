/*
 * Checks the VMI codec by writing layered pictures and reading them back, by comparing saved bytes
 * with a hand-built file, and by loading files with broken or extreme values. Reading goes in two
 * steps: Load takes the header and the layer descriptions, then LayerMemory attaches memory to
 * those descriptions and ReadPixels fills it from the same path. Some tests skip GImage's Load and
 * Save and call a codec on a memory stream, to see the codec's own status. The fixture keeps the
 * pool, the test folder and the status of the last header load.
 */
#include "imageio/GImageLoaderVMI.h"

#include "document/Blend.h"
#include "imageio/GImage.h"
#include "imageio/GImageLoaderPool.h"
#include "libs/GCL/GMemStream.h"
#include "tests/imageio/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace imagetest;

namespace {

// gtest builds a new fixture for each test, so the pool and m_status start over with it. The
// images are locals of the test bodies and so are destroyed before the pool that made them.
class VmiTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder = MakeTestFolder(); }

    GFileName Path(const char* name) const { return m_folder + name; }

    // Loads the file's header into a new image; the status is kept in m_status.
    std::unique_ptr<GImage> LoadHeader(const GFileName& path, ThumbnailRequest* request = nullptr)
    {
        // The image is returned even when the load failed, so a test has to check m_status before
        // it looks at the layers.
        std::unique_ptr<GImage> image(m_pool.NewImage());
        m_status = image->Load(path, request);
        return image;
    }

    std::unique_ptr<GImage> LoadBytes(const Bytes& bytes)
    {
        // The name is fixed: each call overwrites the file of the call before, and
        // FileCutShortKeepsTheCompleteLayers reads its pixels from this path afterwards. The
        // extension makes the VMI codec the judge of the bytes.
        const GFileName path = Path("in.vmi");
        WriteFileBytes(path, bytes);
        return LoadHeader(path);
    }

    GImageLoaderPool m_pool;
    GFileName m_folder;
    GImageStatus m_status = 255;
};

// A layer of the given size whose pixels count up from a start value, so misplaced rows show.
struct SourceLayer {
    // desc.pixels points into the vector below. Moving the struct carries the heap block along and
    // keeps the pointer valid, while the desc of a copy would still point at the original's block.
    GLayerDesc desc;
    Bytes pixels;
};

SourceLayer MakeLayer(unsigned width, unsigned height, std::uint8_t start)
{
    SourceLayer layer;
    layer.desc.width = width;
    layer.desc.height = height;
    layer.desc.bitsPerPixel = 32;
    layer.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < layer.pixels.size(); ++i)
        layer.pixels[i] = static_cast<std::uint8_t>(start + i);
    layer.desc.pixels = layer.pixels.data();
    return layer;
}

} // namespace

// The attributes include the limits of the fields: positions 32767 and -32768, transparency 100,
// blend mode 18, an empty name and one longer than the format keeps.
TEST_F(VmiTest, RoundTripOfLayers)
{
    SourceLayer background = MakeLayer(5, 4, 0);
    std::vector<SourceLayer> layers;
    struct Attr {
        int x, y, transparency;
        unsigned mode;
        bool visible;
        std::string name;
    };
    const Attr attrs[] = {
        {-10, -20, 0, 0, true, "Layer one"},
        {32767, -32768, 100, 18, false, "Hidden"},
        {3, 1, 55, 7, true, std::string(70, 'n')},
        {0, 0, 30, 12, true, ""},
    };
    for (std::size_t i = 0; i < std::size(attrs); ++i) {
        // The layers differ in size and start value: 2 x 3 from 7, 3 x 3 from 47, 4 x 3 from 87
        // and 5 x 3 from 127. Swapped layers or a wrong row length therefore show in the pixel
        // comparison.
        layers.push_back(MakeLayer(2 + static_cast<unsigned>(i), 3, static_cast<std::uint8_t>(40 * i + 7)));
        GLayerDesc& d = layers.back().desc;
        d.x = attrs[i].x;
        d.y = attrs[i].y;
        d.transparency = attrs[i].transparency;
        d.blendMode = attrs[i].mode;
        d.visible = attrs[i].visible ? 1 : 0;
        d.name = attrs[i].name.c_str();
    }

    std::unique_ptr<GImage> out(m_pool.NewImage());
    out->SetFormat(ImageFormatVMI);
    out->SetResolution(300, 150);
    // The layer added first is the background and comes back at index 0, so the layers of attrs
    // are found at i + 1.
    out->AddLayer(background.desc);
    for (const SourceLayer& l : layers)
        out->AddLayer(l.desc);
    const GFileName path = Path("round.vmi");
    ASSERT_EQ(out->Save(path), ImgOk);

    std::unique_ptr<GImage> in = LoadHeader(path);
    ASSERT_EQ(m_status, ImgOk);
    EXPECT_EQ(in->GetFormat(), ImageFormatVMI);
    EXPECT_EQ(in->GetXResolution(), 300u);
    EXPECT_EQ(in->GetYResolution(), 150u);
    ASSERT_EQ(in->GetLayerCount(), 5);
    const GLayerDesc& bg = in->GetLayers()[0];
    EXPECT_EQ(bg.width, 5u);
    EXPECT_EQ(bg.height, 4u);
    EXPECT_TRUE(bg.name.IsEmpty());
    EXPECT_EQ(bg.visible, 1);
    for (std::size_t i = 0; i < std::size(attrs); ++i) {
        SCOPED_TRACE(i);
        const GLayerDesc& d = in->GetLayers()[i + 1];
        EXPECT_EQ(d.width, 2 + i);
        EXPECT_EQ(d.height, 3u);
        EXPECT_EQ(d.x, attrs[i].x);
        EXPECT_EQ(d.y, attrs[i].y);
        EXPECT_EQ(d.transparency, attrs[i].transparency);
        EXPECT_EQ(d.blendMode, attrs[i].mode);
        EXPECT_EQ(d.visible, attrs[i].visible ? 1 : 0);
        // A name keeps at most 64 characters: the one of 70 comes back cut, the others whole.
        EXPECT_EQ(std::string(d.name.c_str()), attrs[i].name.substr(0, 64));
    }

    // ReadPixels writes into the memory the descriptions point to, so it is attached after Load
    // has set their sizes.
    LayerMemory memory;
    memory.Attach(*in);
    ASSERT_EQ(in->ReadPixels(path), ImgOk);
    // The background comes back opaque, the layers' alpha as stored.
    for (std::size_t i = 0; i < background.pixels.size(); ++i)
        EXPECT_EQ(memory.Block(0)[i], i % 4 == 3 ? 255 : background.pixels[i]) << i;
    for (std::size_t n = 0; n < layers.size(); ++n)
        EXPECT_EQ(memory.Block(n + 1), layers[n].pixels) << n;
}

// Pins the bytes themselves, which a round trip cannot do: a writer and a reader that shared a
// mistake would still agree with each other.
TEST_F(VmiTest, FileLayout)
{
    // One layer: the header, the pixels and the end byte.
    SourceLayer background = MakeLayer(3, 2, 1);
    std::unique_ptr<GImage> out(m_pool.NewImage());
    out->SetFormat(ImageFormatVMI);
    out->SetResolution(96, 70000); // a resolution the field cannot hold is stored as its largest
    out->AddLayer(background.desc);
    const GFileName path = Path("layout.vmi");
    ASSERT_EQ(out->Save(path), ImgOk);
    // Two-byte values are stored high byte first: 0, 3 is the width, 0, 2 the height and 0, 96 the
    // horizontal resolution. The vertical 70000 becomes 0xFF, 0xFF, that is 65535, where a plain
    // cut to 16 bits would give 4464.
    Bytes expected = {'V', 'M', 'I', 'D', 0, 3, 0, 2, 0, 96, 0xFF, 0xFF, 24};
    // The background's alpha bytes are written as they were given; it is the pixel read that makes
    // them opaque.
    expected.insert(expected.end(), background.pixels.begin(), background.pixels.end());
    expected.push_back(0);
    EXPECT_EQ(ReadFileBytes(path), expected);

    // The same picture with a "VMIF" magic opens alike.
    expected[3] = 'F';
    std::unique_ptr<GImage> in = LoadBytes(expected);
    ASSERT_EQ(m_status, ImgOk);
    EXPECT_EQ(in->GetLayers()[0].width, 3u);
    EXPECT_EQ(in->GetXResolution(), 96u);
    EXPECT_EQ(in->GetYResolution(), 65535u);
}

TEST_F(VmiTest, ValuesOutOfRangeAreClamped)
{
    struct Case {
        unsigned transparency, mode;
        int wantTransparency;
        unsigned wantMode;
    };
    // The limits are 100 and 18. Those values pass unchanged, 101 and 19 lie one step over, and
    // {50, 200} shows that a bad mode leaves a good transparency alone.
    const Case cases[] = {{0, 0, 0, 0}, {100, 18, 100, 18}, {101, 19, 100, 18}, {255, 255, 100, 18}, {50, 200, 50, 18}};
    for (const Case& c : cases) {
        VmiLayer layer;
        layer.transparency = c.transparency;
        layer.blendMode = c.mode;
        std::unique_ptr<GImage> in = LoadBytes(MakeVmi(2, 2, 0, {layer}));
        ASSERT_EQ(m_status, ImgOk);
        ASSERT_EQ(in->GetLayerCount(), 2);
        EXPECT_EQ(in->GetLayers()[1].transparency, c.wantTransparency) << c.transparency;
        EXPECT_EQ(in->GetLayers()[1].blendMode, c.wantMode) << c.mode;
    }

    // The writer stores values the fields cannot hold at the nearest limit.
    SourceLayer background = MakeLayer(1, 1, 0);
    SourceLayer layer = MakeLayer(1, 1, 9);
    // 300 tells a clamp from a cut: cut to eight bits it would be 44, which is in range and would
    // pass the reader's own clamp unnoticed.
    layer.desc.transparency = 300;
    layer.desc.blendMode = 77;
    std::unique_ptr<GImage> out(m_pool.NewImage());
    out->SetFormat(ImageFormatVMI);
    out->AddLayer(background.desc);
    out->AddLayer(layer.desc);
    ASSERT_EQ(out->Save(Path("clamped.vmi")), ImgOk);
    std::unique_ptr<GImage> back = LoadHeader(Path("clamped.vmi"));
    ASSERT_EQ(m_status, ImgOk);
    EXPECT_EQ(back->GetLayers()[1].transparency, 100);
    EXPECT_EQ(back->GetLayers()[1].blendMode, 18u);
}

// A zero size, in the background or in a layer, refuses the whole file. This differs from a file
// that ends inside a layer, which still loads with the layers before it.
TEST_F(VmiTest, HeadersThatAreRefused)
{
    VmiLayer zeroWide;
    zeroWide.width = 0;
    VmiLayer zeroHigh;
    zeroHigh.height = 0;
    struct Case {
        const char* what;
        Bytes bytes;
        GImageStatus status;
    };
    Bytes wrongMagic = MakeVmi(2, 2, 0);
    const Bytes small = MakeVmi(4, 4, 0);
    const Bytes tiny = MakeVmi(1, 1, 0);
    // Width and height are 0x4000, 16384 each, so the background claims 16384 * 16384 * 4 bytes, 1
    // GiB, while three bytes follow the 13-byte header.
    Bytes lying = {'V', 'M', 'I', 'D', 0x40, 0x00, 0x40, 0x00, 0, 72, 0, 72, 24, 1, 2, 3};
    wrongMagic[3] = 'X';
    // In the first case a good layer stands before the zero-width one and does not save the load.
    // The background cut short has 60 of its 64 bytes. The huge one would need nearly 16 GiB, and
    // ImgNoMemory has to win over the read error that its missing pixels would also justify.
    const Case cases[] = {
        {"zero-width layer", MakeVmi(2, 2, 0, {VmiLayer{}, zeroWide}), ImgInvalidHeader},
        {"zero-height layer", MakeVmi(2, 2, 0, {zeroHigh}), ImgInvalidHeader},
        {"zero-size background", MakeVmi(0, 5, 0), ImgInvalidHeader},
        {"short header", Bytes{'V', 'M', 'I', 'D', 0, 1}, ImgReadWriteError},
        {"background cut short", Bytes(small.begin(), small.begin() + 13 + 60), ImgReadWriteError},
        {"magic only", Bytes(tiny.begin(), tiny.begin() + 4), ImgReadWriteError},
        // A background that claims far more than the file holds is refused before any allocation.
        {"lying background", lying, ImgReadWriteError},
        // 65535 x 65535 is over the size cap whatever the file holds.
        {"huge background", Bytes{'V', 'M', 'I', 'D', 0xFF, 0xFF, 0xFF, 0xFF, 0, 72, 0, 72, 24}, ImgNoMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<GImage> in = LoadBytes(c.bytes);
        EXPECT_EQ(m_status, c.status);
    }
    std::unique_ptr<GImage> in = LoadBytes(wrongMagic);
    EXPECT_EQ(m_status, ImgBadSignature); // chosen by extension: the VMI codec's verdict stands
}

TEST_F(VmiTest, FileCutShortKeepsTheCompleteLayers)
{
    VmiLayer first;
    first.width = 3;
    first.height = 2;
    first.fill = 0x7F0A0B0Cu;
    VmiLayer second = first;
    second.fill = 0x01020304u;
    const Bytes whole = MakeVmi(2, 2, 0xFF000000u, {first, second});
    // Offset of the second layer's block: 13 bytes of header, 2 x 2 x 4 = 16 of background, 76 of
    // block head with its marker, and 3 x 2 x 4 = 24 of pixels, 129 in all. The second block takes
    // 100 more, and with the end byte the file has 230 bytes.
    const std::size_t secondBlock = 13 + 16 + 76 + 24;
    struct Case {
        const char* what;
        std::size_t length;
        int layers;
    };
    // The layer counts include the background. Without the end byte both layers are still
    // complete, so nothing is lost; five bytes less also takes four bytes of the last pixels, and
    // the second layer is dropped.
    const Case cases[] = {
        {"whole", whole.size(), 3},
        {"end byte missing", whole.size() - 1, 3},
        {"inside the last pixels", whole.size() - 5, 2},
        {"inside the block head", secondBlock + 20, 2},
        {"after the marker", secondBlock + 1, 2},
        {"at a block start", secondBlock, 2},
        {"inside the first layer", 13 + 16 + 76 + 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.length));
        std::unique_ptr<GImage> in = LoadBytes(cut);
        ASSERT_EQ(m_status, ImgOk);
        ASSERT_EQ(in->GetLayerCount(), c.layers);
        LayerMemory memory;
        memory.Attach(*in);
        // The pixel read sees the same shortened file and must succeed for the layers the header
        // read kept, instead of failing at the cut.
        ASSERT_EQ(in->ReadPixels(Path("in.vmi")), ImgOk);
        if (c.layers > 1) {
            // Pixel 5 is the last one of a 3 x 2 layer, so its value shows that the layer was
            // filled to its end.
            EXPECT_EQ(memory.Pixel(1, 5), 0x7F0A0B0Cu);
        }
        if (c.layers > 2) {
            EXPECT_EQ(memory.Pixel(2, 5), 0x01020304u);
        }
    }
}

TEST_F(VmiTest, PixelReadNeverClaimsALayerItCouldNotFill)
{
    VmiLayer layer;
    layer.width = 4;
    layer.height = 4;
    // The file has 13 + 16 + 76 + 64 + 1 = 170 bytes. Taking ten off the end removes the end byte
    // and the last nine bytes of the layer's pixels.
    const Bytes whole = MakeVmi(2, 2, 0, {layer});
    const GFileName path = Path("in.vmi");
    WriteFileBytes(path, whole);
    std::unique_ptr<GImage> in = LoadHeader(path);
    ASSERT_EQ(m_status, ImgOk);
    ASSERT_EQ(in->GetLayerCount(), 2);
    LayerMemory memory;
    memory.Attach(*in);
    // The file is cut inside the layer between the header read and the pixel read.
    WriteFileBytes(path, Bytes(whole.begin(), whole.end() - 10));
    // The image still describes the full 4 x 4 layer from the first read. This step only rules out
    // success; the exact status is checked on the codec below.
    EXPECT_NE(in->ReadPixels(path), ImgOk);

    // The codec itself, handed a stream that ends early, reports the failure.
    std::unique_ptr<GImageLoader> codec(m_pool.CreateLoader(ImageFormatVMI));
    Bytes cut(whole.begin(), whole.end() - 10);
    GMemStream stream(cut.data(), static_cast<std::int32_t>(cut.size()));
    GImageSource source;
    source.stream = &stream;
    EXPECT_EQ(codec->ReadPixels(source, *in), ImgReadWriteError);
    // A stream with fewer layer blocks than descriptions is a failure too.
    Bytes single = MakeVmi(2, 2, 0);
    // These 30 bytes hold the header, the background and an end byte where the block of the layer
    // would begin, while the image still describes two layers.
    GMemStream shortStream(single.data(), static_cast<std::int32_t>(single.size()));
    source.stream = &shortStream;
    EXPECT_EQ(codec->ReadPixels(source, *in), ImgReadWriteError);
}

TEST_F(VmiTest, WriterRefusesWhatTheFormatCannotHold)
{
    SourceLayer background = MakeLayer(2, 2, 0);
    struct Case {
        const char* what;
        std::uint32_t width, height;
        std::int32_t x, y;
        bool onBackground;
    };
    const Case cases[] = {
        {"zero-width layer", 0, 2, 0, 0, false},
        {"zero-height layer", 2, 0, 0, 0, false},
        {"zero-size background", 0, 0, 0, 0, true},
        {"wide background", 65536, 1, 0, 0, true},
        {"wide layer", 65536, 1, 0, 0, false},
        {"high layer", 1, 70000, 0, 0, false},
        {"x past 16 bits", 1, 1, 32768, 0, false},
        {"y below 16 bits", 1, 1, 0, -32769, false},
        {"far position", 1, 1, -100000, 100000, false},
    };
    // The cases share this target, so a file left by a refused save would be noticed at once. The
    // save that succeeds has to come after the loop, because it creates the file.
    const GFileName target = Path("refused.vmi");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The product is taken in 64 bits. The floor of four bytes gives the zero-size cases a
        // real pixel pointer, so it is their size that gets refused and not missing memory.
        Bytes memory(static_cast<std::size_t>(std::max<std::uint64_t>(std::uint64_t{c.width} * c.height * 4, 4)));
        GLayerDesc desc;
        desc.width = c.width;
        desc.height = c.height;
        desc.x = c.x;
        desc.y = c.y;
        desc.bitsPerPixel = 32;
        desc.pixels = memory.data();
        std::unique_ptr<GImage> out(m_pool.NewImage());
        out->SetFormat(ImageFormatVMI);
        out->AddLayer(c.onBackground ? desc : background.desc);
        if (!c.onBackground)
            out->AddLayer(desc);
        EXPECT_EQ(out->Save(target), ImgInvalidHeader);
        EXPECT_FALSE(target.FileExists());
    }

    // The largest values the format holds are written and read back.
    SourceLayer edge = MakeLayer(1, 1, 0);
    // A position is a signed 16-bit value: these two are accepted, while 32768 and -32769 in the
    // cases above are each one step too far.
    edge.desc.x = -32768;
    edge.desc.y = 32767;
    std::unique_ptr<GImage> out(m_pool.NewImage());
    out->SetFormat(ImageFormatVMI);
    out->AddLayer(background.desc);
    out->AddLayer(edge.desc);
    ASSERT_EQ(out->Save(target), ImgOk);
    std::unique_ptr<GImage> in = LoadHeader(target);
    ASSERT_EQ(m_status, ImgOk);
    EXPECT_EQ(in->GetLayers()[1].x, -32768);
    EXPECT_EQ(in->GetLayers()[1].y, 32767);
}

TEST_F(VmiTest, WriterChecksEveryWrite)
{
    SourceLayer background = MakeLayer(4, 4, 0);
    SourceLayer layer = MakeLayer(2, 2, 0);
    // The image needs no format here, since the codec is called directly and not through Save.
    std::unique_ptr<GImage> image(m_pool.NewImage());
    image->AddLayer(background.desc);
    image->AddLayer(layer.desc);
    std::unique_ptr<GImageLoader> codec(m_pool.CreateLoader(ImageFormatVMI));
    // Header 13, background 4 x 4 x 4 = 64, block head 76, layer pixels 2 x 2 x 4 = 16 and the end
    // byte: 170 bytes.
    const std::size_t full = 13 + 64 + 76 + 16 + 1;
    // Every length short of the whole file fails; the whole file succeeds.
    for (std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{13}, std::size_t{77}, std::size_t{100},
                             full - 17, full - 1, full}) {
        // The lengths stop the writer in different places: inside the header at 5, after it at 13,
        // after the background at 77, inside the block head at 100, before the layer's pixels at
        // 153 and before the end byte at 169. The spare byte gives size 0 a real buffer, while the
        // stream is told of size bytes only.
        Bytes buffer(size + 1);
        GMemStream stream(buffer.data(), static_cast<std::int32_t>(size));
        GImageSource target;
        target.stream = &stream;
        EXPECT_EQ(codec->Write(target, *image), size == full ? ImgOk : ImgReadWriteError) << size;
    }
}

TEST_F(VmiTest, ReducedCopy)
{
    // A 40 x 20 red background with a 10 x 10 green layer at (20, 10); the copy is 4 x 2.
    VmiLayer layer;
    layer.width = 10;
    layer.height = 10;
    layer.x = 20;
    layer.y = 10;
    layer.fill = 0xFF00FF00u;
    const std::uint32_t red = 0xFFFF0000u;
    struct Case {
        const char* what;
        unsigned hidden;
        unsigned transparency;
        std::uint32_t layerPixel;
    };
    // A hidden layer must leave the background as it is. For the half transparent one the expected
    // colour comes from BlendPixelRGB, so the copy has to agree with that blend.
    const Case cases[] = {
        {"visible", 0, 0, 0xFF00FF00u},
        {"hidden", 1, 0, red},
        {"half transparent", 0, 50, BlendPixelRGB(red, 0xFF00FF00u, BlendNormal, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layer.hidden = c.hidden;
        layer.transparency = c.transparency;
        const GFileName path = Path("thumb.vmi");
        WriteFileBytes(path, MakeVmi(40, 20, red, {layer}));
        // The marker value fills all 36 pixels. A 40 x 20 picture fits the box as 6 x 3, so the
        // rows from 3 on must keep it.
        std::vector<std::uint32_t> buffer(6 * 6, 0xDEADBEEFu);
        ThumbnailRequest request;
        request.boxWidth = 6;  // also the row stride
        request.boxHeight = 6;
        request.buffer = buffer.data();
        std::unique_ptr<GImage> in = LoadHeader(path, &request);
        ASSERT_EQ(m_status, ImgOk);
        ASSERT_EQ(request.resultWidth, 6);
        ASSERT_EQ(request.resultHeight, 3);
        // Columns 0..5 sample x = 0, 6, 13, 19, 26, 33 (steps of 6.67, cut); rows 0..2 y = 0, 6, 13.
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 6; ++i) {
                // The layer covers x 20 to 29 and y 10 to 19. Of the sampled columns just x = 26,
                // column 4, falls inside, with x = 19 missing it by one; of the rows just y = 13,
                // row 2.
                const bool inLayer = j == 2 && i == 4;
                // Where the layer shows, the copy is expected with a zero alpha byte, so
                // 0xFF00FF00 becomes 0x0000FF00. In the hidden case the red keeps its alpha of
                // 0xFF.
                const std::uint32_t expected = inLayer ? (c.layerPixel & (c.hidden ? 0xFFFFFFFFu : 0x00FFFFFFu)) : red;
                EXPECT_EQ(buffer[j * 6 + i], expected) << i << "," << j;
            }
        }
        EXPECT_EQ(buffer[3 * 6], 0xDEADBEEFu); // nothing written below the copy
    }
}
