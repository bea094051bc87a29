// The edit sidecar: reading its keys (defaults, malformed and hostile values), crop and rotation,
// the corrections on a loaded picture and on a thumbnail buffer (the same colours both ways), the
// description placed as a text layer, and the work and memory of the worst sidecars on File > Open.
#include "imageio/Jpx.h"
#include "imageio/LoaderSettings.h"
#include "imageio/LoaderSrv.h"
#include "imageio/ReadWork.h"
#include "libs/GCL/MemSrv.h"
#include "tests/imageio/AllocationWatch.h"
#include "tests/imageio/DeclaredSizeFiles.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/TextObject.h"
#include "platform/win32/WinGlobal.h"
#include "tests/document/ProgressFake.h"
#include "tests/imageio/PNMOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using PixelsJpx = std::vector<std::uint32_t>;

// A picture file's name in a private folder, with the sidecar written beside it.
class SidecarFile {
public:
    // Writes the text byte for byte, so a Windows-1252 character such as E9 reaches the reader
    // unconverted. The picture photo.jpg itself is not created: the reader works out the sidecar's
    // name from the picture's name.
    explicit SidecarFile(const std::string& text)
    {
        pnmoracle::WriteHostFile(m_dir.File("photo.jpx"), pnmoracle::Bytes(text.begin(), text.end()));
    }
    GFileName Picture() const { return pnmoracle::WinName(m_dir.File("photo.jpg")); }

private:
    // Owned by the object, so the sidecar's folder belongs to this SidecarFile and must not be
    // relied on after it is gone.
    pnmoracle::TempDir m_dir;
};

// The SidecarFile is local and ends with this function, so the returned object has to work from
// the values Read() already took in, not from the file. A failed read is recorded with EXPECT,
// since ASSERT cannot be used in a function that returns a value.
std::unique_ptr<JPX> ReadSidecar(const std::string& text)
{
    SidecarFile file(text);
    auto jpx = std::make_unique<JPX>(file.Picture());
    EXPECT_TRUE(jpx->Read());
    return jpx;
}

// Pixels run row by row without padding, and pixels.size() must equal width * height. The
// defaulted comparison covers the width and height too, so a picture turned from 9x5 to 5x9 never
// equals its source.
struct Image {
    int width = 0;
    int height = 0;
    PixelsJpx pixels; // 0x00RRGGBB
    // There is no range check: x and y must lie inside the image. The cast comes first so that the
    // product is computed as size_t and not as int.
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool operator==(const Image&) const = default;
};

// Gives each pixel its own colour, so a pixel that lands in the wrong place shows in a comparison.
// The step is odd, so no colour repeats within 2^24 pixels: pixel 0 is 0x102030, pixel 1 is
// 0x112335.
Image Numbered(int width, int height)
{
    Image image{width, height, {}};
    for (int i = 0; i < width * height; ++i)
        image.pixels.push_back((0x102030u + static_cast<std::uint32_t>(i) * 0x010305u) & 0xFFFFFFu);
    return image;
}

// The function from is given a place in the new image and returns the colour that belongs there,
// so callers write the inverse mapping (new to old). It reads its source through its own captures,
// which is why in is not used.
Image Transformed(const Image& in, int width, int height, const std::function<std::uint32_t(int, int)>& from)
{
    Image out{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.pixels.push_back(from(x, y));
    (void)in;
    return out;
}

// The sidecar applied to a thumbnail-like buffer; a replaced block is freed here.
Image OnBuffer(JPX& jpx, const Image& in, bool* replaced = nullptr)
{
    // A copy, because the corrections write into the block they are given and the caller compares
    // the result with the untouched input.
    PixelsJpx buffer = in.pixels;
    void* block = buffer.data();
    std::int32_t w = in.width;
    std::int32_t h = in.height;
    // Width, height and block are passed by reference. After a crop or a turn they describe a new
    // block, so the old dimensions must not be used from here on.
    EXPECT_TRUE(jpx.ApplyToBuffer(w, h, block));
    Image out{w, h, {}};
    const auto* bits = static_cast<const std::uint32_t*>(block);
    // The pixels are copied out before the block is freed below, with the size that came back and
    // not the size of the input.
    out.pixels.assign(bits, bits + static_cast<std::size_t>(w) * h);
    for (const std::uint32_t p : out.pixels)
        EXPECT_EQ(p >> 24, 0u) << "the fourth byte of a buffer pixel is 0";
    if (replaced)
        *replaced = block != buffer.data();
    // The first block belongs to the vector and must not go to GlobalFree; a block with another
    // address now belongs to the caller.
    if (block != buffer.data()) {
        // GlobalFree returns null on success. The block's address is passed as its handle, which
        // holds for fixed global memory.
        EXPECT_EQ(GlobalFree(static_cast<HGLOBAL>(block)), nullptr);
    }
    return out;
}

// Builds an opaque picture of one background layer. The alpha byte is added here because Image
// keeps it at 0, and Background() takes it off again so that both paths can be compared as plain
// colours.
std::unique_ptr<LW::Picture> MakePicture(const Image& in)
{
    auto picture = std::make_unique<LW::Picture>(GSize(in.width, in.height));
    std::uint32_t* bits = picture->GetBackground()->GetPixMap()->GetBits();
    for (std::size_t i = 0; i < in.pixels.size(); ++i)
        bits[i] = in.pixels[i] | 0xFF000000u;
    return picture;
}

// The size is taken from the pixel map, so a crop or a turn shows up in the returned Image.
Image Background(const LW::Picture& picture)
{
    const PixMapARGB32* map = picture.GetBackground()->GetPixMap();
    Image out{map->GetWidth(), map->GetHeight(), {}};
    for (int i = 0; i < out.width * out.height; ++i) {
        EXPECT_EQ(map->GetBits()[i] >> 24, 255u) << "the alpha of a picture pixel is 255";
        out.pixels.push_back(map->GetBits()[i] & 0xFFFFFFu);
    }
    return out;
}

Image OnPicture(JPX& jpx, const Image& in)
{
    auto picture = MakePicture(in);
    EXPECT_TRUE(jpx.ApplyToPicture(*picture));
    return Background(*picture);
}

// Scope guard for the loader settings: it installs itself on construction and puts the former
// settings back on destruction. Guards must therefore end in the reverse order of their creation.
class DescriptionSetting : public LoaderSettings {
public:
    // The assignment sits in the body, after the member initialisers have run; m_on is already set
    // by the time this object becomes the active settings.
    explicit DescriptionSetting(bool on) : m_on(on) { m_previous = SetLoaderSettings(this); }
    ~DescriptionSetting() { SetLoaderSettings(m_previous); }
    bool JpxImportDescription() const override { return m_on; }

private:
    bool m_on;
    LoaderSettings* m_previous = nullptr;
};

} // namespace

TEST(JpxRead, NameDefaultsAndMissingFile)
{
    // The text after the last dot is exchanged, so "a.b.jpeg" keeps its "a.b". A name without an
    // extension gets ".jpx" appended.
    EXPECT_STREQ(JPX(GFileName("C:\\pics\\a.b.jpeg")).GetFileName().c_str(), "C:\\pics\\a.b.jpx");
    EXPECT_STREQ(JPX(GFileName("C:\\pics\\raw")).GetFileName().c_str(), "C:\\pics\\raw.jpx");
    pnmoracle::TempDir dir;
    JPX missing(pnmoracle::WinName(dir.File("none.png")));
    EXPECT_FALSE(missing.Read());

    // An empty sidecar still counts as read, unlike a missing one, and leaves the defaults in
    // place.
    const JpxValues v = ReadSidecar("")->Values();
    const JpxValues d;
    EXPECT_EQ(v.fontName, GString("Comic Sans MS"));
    EXPECT_EQ(v.textColor, 0x28A0FF);
    EXPECT_EQ(v.shadowColor, 0);
    EXPECT_EQ(v.whiteBalanceTarget, 0xFFFFFF);
    EXPECT_EQ(v.fontSize, 160);
    EXPECT_EQ(v.effects, 1);
    EXPECT_EQ(v.shadowOffsetHorizontal, 1);
    EXPECT_EQ(v.cropRight, 1.0);
    EXPECT_EQ(v.posX, 0.5);
    EXPECT_EQ(v.redMax, 255);
    EXPECT_TRUE(v.redEyes.empty());
    EXPECT_EQ(v.paletteMode, 0);
    EXPECT_EQ(v.gamma, d.gamma);
}

TEST(JpxRead, KeysAsWritten)
{
    // One sidecar mixes good, malformed and out-of-range entries, so a bad value must not disturb
    // the keys after it. The newline after \xE9 also ends the hex escape, which would otherwise
    // swallow following hex digits.
    const JpxValues v = ReadSidecar("[BrightnessTrafos]\nGamma=100\nContrast=-200\nBrightness=300\n"
                                    "[ColorCorrection]\nAngle=12\nStrength=34\n"
                                    "[Detail]\nLeft=0.25\nTop=-3\nRight=7\nBottom=0.5\nRotation=-90\n"
                                    "[RedEyeProcessing]\nRE_Rect0=1,2,3,4\nRE_Rect1=bad\nRE_Rect2=0x10,020,-3,4\n"
                                    "RE_Rect3=5, 6,7,8\nRE_Rect4=\nRE_Rect5=9,9,9,9\n"
                                    "[Description]\nComment=Caf\xE9\nColor=\nShadowColor=12ab34\nUseShadow=1\n"
                                    "PosX=0.25\nPosY=0.75\nFontsize=80\n"
                                    "[ColorPalette]\nbUseColorPalette=1\nColorPalette=BlackWhite\n"
                                    "[Blur_Sharp]\nbDoBlurSharp=1\nParameter=-1000\n"
                                    "[AutoLevel]\nUseAutoKontrast=1\nalBMin=10\nalRMax=200\n"
                                    "[WhiteBalance]\nbDoWhiteBalance=1\nTargetClr=zz\n")
                               ->Values();
    EXPECT_EQ(v.gamma, 100);
    EXPECT_EQ(v.contrast, -200);
    EXPECT_EQ(v.brightness, 300);
    EXPECT_EQ(v.colorCorrectionAngle, 12);
    EXPECT_EQ(v.colorCorrectionStrength, 34);
    EXPECT_EQ(v.cropLeft, 0.25);
    EXPECT_EQ(v.cropTop, 0.0) << "clamped to 0..1";
    EXPECT_EQ(v.cropRight, 1.0);
    EXPECT_EQ(v.cropBottom, 0.5);
    // The angle is kept as written, sign included; turning it into an equivalent angle is left to
    // the applying step.
    EXPECT_EQ(v.rotation, -90.0);
    // Malformed rectangles are skipped; the first empty key ends the list.
    ASSERT_EQ(v.redEyes.size(), 3u);
    // RE_Rect1 is malformed and leaves no gap, so index 1 holds RE_Rect2. Its numbers follow the C
    // prefixes: 0x10 is hexadecimal 16 and 020 is octal 16. The negative right edge is kept at
    // this stage.
    EXPECT_EQ(v.redEyes[1].left, 16);
    EXPECT_EQ(v.redEyes[1].top, 16);
    EXPECT_EQ(v.redEyes[1].right, -3);
    // From "5, 6,7,8": a space after a comma is accepted. RE_Rect5 is well formed but comes after
    // the empty RE_Rect4, so it is not in the list.
    EXPECT_EQ(v.redEyes[2].top, 6);
    EXPECT_EQ(v.description, GString("Caf\xC3\xA9")) << "a Windows-1252 text becomes UTF-8";
    // A key that is present but empty differs from a missing key, which gives the default
    // 0x28A0FF.
    EXPECT_EQ(v.textColor, 0xFFFFFF) << "an empty colour is white";
    EXPECT_EQ(v.shadowColor, 0x12AB34);
    EXPECT_TRUE(v.useShadow);
    EXPECT_EQ(v.posY, 0.75);
    EXPECT_EQ(v.fontSize, 80);
    EXPECT_TRUE(v.useColorPalette);
    // The palette name becomes a number: BlackWhite is 1, Sepia is 2, and a name that is not
    // recognised leaves 0.
    EXPECT_EQ(v.paletteMode, 1);
    EXPECT_TRUE(v.doBlurSharpen);
    EXPECT_EQ(v.blurSharpenAmount, -1000);
    EXPECT_TRUE(v.useAutoContrast);
    EXPECT_FALSE(v.useAutoLevel);
    EXPECT_EQ(v.blueMin, 10);
    EXPECT_EQ(v.redMax, 200);
    EXPECT_EQ(v.whiteBalanceTarget, 0xFFFFFF) << "a target that does not parse stays white";

    EXPECT_EQ(ReadSidecar("[ColorPalette]\nColorPalette=sepia\n")->Values().paletteMode, 0) << "case-sensitive";
    EXPECT_EQ(ReadSidecar("[ColorPalette]\nColorPalette=Sepia\n")->Values().paletteMode, 2);
    // Keys 0 and 2 without 1: only the first rectangle.
    EXPECT_EQ(ReadSidecar("[RedEyeProcessing]\nRE_Rect0=1,2,3,4\nRE_Rect2=5,6,7,8\n")->Values().redEyes.size(), 1u);
}

// The reading is bounded: a sidecar of exactly the bound is read, one a byte longer is not.
TEST(JpxRead, ReadsASidecarOfAtMostTheBound)
{
    // The last line starts with a semicolon, which makes the filler a comment, so the length can
    // grow without adding a key.
    std::string text = "[BrightnessTrafos]\nGamma=77\n;";
    // One byte is left for the closing newline, which brings the text to exactly kMaxFileBytes.
    text.resize(JPX::kMaxFileBytes - 1, 'x');
    text += "\n";
    ASSERT_EQ(text.size(), JPX::kMaxFileBytes);
    EXPECT_EQ(ReadSidecar(text)->Values().gamma, 77);
    SidecarFile longer(text + "\n");
    JPX jpx(longer.Picture());
    EXPECT_FALSE(jpx.Read());
}

// Reals that are not finite or are far out of range, and huge integers: the values take their
// defaults or bounds, and applying them finishes quickly without changing the picture's size.
TEST(JpxRead, HostileValuesTakeDefaultsOrBounds)
{
    auto jpx = ReadSidecar("[BrightnessTrafos]\nGamma=99999999999\nContrast=-99999999999\n"
                          "[Detail]\nLeft=nan\nTop=-inf\nRight=inf\nBottom=1e300\nRotation=nan\n"
                          "[Description]\nComment=Big\nFontsize=2147483647\nPosX=nan\nPosY=-inf\n"
                          "UseShadow=1\nShadowOffsetHOR=2147483647\nShadowOffsetVERT=-2147483648\n"
                          "[Blur_Sharp]\nbDoBlurSharp=1\nParameter=-99999999999\n"
                          "[AutoLevel]\nUseAutoLevel=1\nalBMin=-2147483648\nalBMax=2147483647\n"
                          "[ColorCorrection]\nAngle=2147483647\nStrength=2147483647\n"
                          "[RedEyeProcessing]\nRE_Rect0=-2147483648,0,2147483647,99999999999\n");
    const JpxValues& v = jpx->Values();
    EXPECT_EQ(v.cropLeft, 0.0);
    EXPECT_EQ(v.cropTop, 0.0);
    EXPECT_EQ(v.cropRight, 1.0);
    EXPECT_EQ(v.cropBottom, 1.0);
    EXPECT_EQ(v.rotation, 0.0);
    // Not-a-number and infinity are treated differently: nan falls back to the default 0.5, while
    // the -inf of PosY is clamped to its lower bound 0.
    EXPECT_EQ(v.posX, 0.5);
    EXPECT_EQ(v.posY, 0.0);
    // Too large for 32 bits, the number stops at the upper limit. Cut to its low 32 bits it would
    // have become 1215752191.
    EXPECT_EQ(v.gamma, INT32_MAX);

    const Image in = Numbered(64, 48);
    // Starts as true so that the check below proves OnBuffer set it. With the crop at its full
    // range and the rotation at 0, the work is done in the caller's own block.
    bool replaced = true;
    const Image buffer = OnBuffer(*jpx, in, &replaced);
    EXPECT_FALSE(replaced);
    auto picture = MakePicture(in);
    ASSERT_TRUE(jpx->ApplyToPicture(*picture));
    EXPECT_EQ(picture->GetSize(), GSize(64, 48));
    EXPECT_EQ(Background(*picture), buffer);
    ASSERT_EQ(picture->GetLayerCount(), 2);
    const auto* text = dynamic_cast<const LW::TextObject*>(picture->GetLayer(1));
    ASSERT_NE(text, nullptr);
    // Both shadow offsets are at the ends of the int range, and the distance still comes out at
    // its cap of 100.
    EXPECT_EQ(text->GetStyle().shadowDistance, 100);
    // The character height is at most the picture's height (the layer adds the shadow's offset).
    EXPECT_LE(text->GetHeight(), 2 * 48 + 2 * 100);

    // Angles far out of range come back into 0..360 at once.
    for (const char* angle : {"1e300", "-1e300", "inf", "1e-300", "-0"}) {
        auto turn = ReadSidecar(std::string("[Detail]\nRotation=") + angle + "\n");
        const Image out = OnBuffer(*turn, Numbered(8, 6));
        // Just a usable size is asked for here, not a particular turn.
        EXPECT_GT(out.width, 0) << angle;
    }
}

TEST(JpxApply, CropAndRotationOnPictureAndBuffer)
{
    const Image in = Numbered(9, 5);
    // 90 degrees counter-clockwise, as Rotate90 turns: new (x, y) = old (W - 1 - y, x).
    const auto quarter = [&](const Image& a) {
        // Width and height change places, so 9x5 becomes 5x9. The new top left pixel (0, 0) is the
        // old (8, 0), the top right one, which makes the turn counter-clockwise.
        return Transformed(a, a.height, a.width, [&](int x, int y) { return a.At(a.width - 1 - y, x); });
    };
    const auto flipV = [](const Image& a) {
        return Transformed(a, a.width, a.height, [&](int x, int y) { return a.At(x, a.height - 1 - y); });
    };
    const auto flipH = [](const Image& a) {
        return Transformed(a, a.width, a.height, [&](int x, int y) { return a.At(a.width - 1 - x, y); });
    };
    // All four edges are inclusive, hence the + 1: columns 2 to 8 make a width of 7.
    const auto crop = [&](int l, int t, int r, int b) {
        return Transformed(in, r - l + 1, b - t + 1, [&, l, t](int x, int y) { return in.At(l + x, t + y); });
    };
    struct Case {
        const char* sidecar;
        Image expected;
        bool changed;
    };
    // The crop edges agree with fraction * (size - 1), cut to a whole number: on 9 columns 0.9
    // gives 7.2, so column 7, and 0.1 gives 0.8, so column 0. Edges in the wrong order are
    // exchanged, and a crop with equal edges is ignored. A rotation of 450 is 90, a clockwise
    // quarter, written as the counter-clockwise one between two vertical flips. Whole turns leave
    // the picture alone.
    const Case cases[] = {
        {"[Detail]\nLeft=0.25\n", crop(2, 0, 8, 4), true},
        {"[Detail]\nLeft=0.25\nTop=0.5\nRight=0.75\nBottom=1\n", crop(2, 2, 6, 4), true},
        {"[Detail]\nLeft=0.9\nRight=0.1\n", crop(0, 0, 7, 4), true},
        {"[Detail]\nLeft=0.5\nRight=0.5\n", in, false},
        {"[Detail]\nRotation=-90\n", quarter(in), true},
        {"[Detail]\nRotation=270\n", quarter(in), true},
        {"[Detail]\nRotation=450\n", flipV(quarter(flipV(in))), true},
        {"[Detail]\nRotation=180\n", flipH(flipV(in)), true},
        {"[Detail]\nRotation=360\n", in, false},
        {"[Detail]\nRotation=-720\n", in, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sidecar);
        auto jpx = ReadSidecar(c.sidecar);
        bool replaced = false;
        EXPECT_EQ(OnBuffer(*jpx, in, &replaced), c.expected);
        // A new block is expected just where the geometry changes; otherwise the caller must find
        // its own block still in use.
        EXPECT_EQ(replaced, c.changed);
        // The same JPX object is applied a second time, so the first run must not have altered its
        // values.
        EXPECT_EQ(OnPicture(*jpx, in), c.expected);
    }
    // An arbitrary angle crops to the largest upright rectangle, the same way on both paths.
    auto tilt = ReadSidecar("[Detail]\nRotation=30\n");
    const Image big = Numbered(40, 30);
    const Image buffer = OnBuffer(*tilt, big);
    const Image picture = OnPicture(*tilt, big);
    EXPECT_LT(buffer.width, 40);
    EXPECT_EQ(buffer.width, picture.width);
    EXPECT_EQ(buffer.height, picture.height);
}

// The same sidecar gives the same colours on a loaded picture and on a thumbnail buffer, and the
// colours each correction is meant to give.
TEST(JpxApply, SameColoursOnPictureAndBuffer)
{
    // Every third pixel, starting with pixel 0, is 0xC86432 (200, 100, 50), the colour whose
    // result is known; the others spread over the colour range.
    Image in{6, 4, {}};
    for (int i = 0; i < 24; ++i)
        in.pixels.push_back(i % 3 == 0 ? 0xC86432u : static_cast<std::uint32_t>(0x0A1428 * (i + 1)) & 0xFFFFFFu);
    struct Case {
        const char* sidecar;
        std::uint32_t firstPixel; // the colour 0xC86432 after the corrections, or 1 for any
    };
    // The known results for (200, 100, 50): white balance turns the target into the grey of its
    // mean, 350 / 3 = 116 = 0x74. Black and white weighs 0.299, 0.587 and 0.114 to 124 = 0x7C.
    // Auto level stretches red 100..200 so that 200 becomes 255, leaves green at 100, and
    // stretches blue 0..100 so that 50 becomes 127 = 0x7F.
    const Case cases[] = {
        {"[WhiteBalance]\nbDoWhiteBalance=1\nTargetClr=c86432\n", 0x747474},
        {"[ColorPalette]\nbUseColorPalette=1\nColorPalette=BlackWhite\n", 0x7C7C7C},
        {"[ColorPalette]\nbUseColorPalette=1\nColorPalette=Sepia\n", 1},
        {"[AutoLevel]\nUseAutoLevel=1\nalRMin=100\nalRMax=200\nalBMin=0\nalBMax=100\n", 0xFF647F},
        {"[Blur_Sharp]\nbDoBlurSharp=1\nParameter=-20000\n", 1},
        {"[Blur_Sharp]\nbDoBlurSharp=1\nParameter=20000\n", 1},
        {"[BrightnessTrafos]\nGamma=5000\nContrast=8000\nBrightness=-3000\n"
         "[ColorCorrection]\nAngle=-9000\nStrength=7000\n",
         1},
        {"[RedEyeProcessing]\nRE_Rect0=0,0,5,3\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sidecar);
        auto jpx = ReadSidecar(c.sidecar);
        const Image buffer = OnBuffer(*jpx, in);
        EXPECT_EQ(OnPicture(*jpx, in), buffer);
        // Without this, two paths that both did nothing would pass as equal.
        EXPECT_NE(buffer, in);
        if (c.firstPixel != 1) {
            EXPECT_EQ(buffer.pixels[0], c.firstPixel);
        }
    }
}

TEST(JpxApply, DescriptionCentredAtTheBottom)
{
    // Has to exist before the sidecar is applied, so that the progress calls made meanwhile are
    // recorded.
    ProgressFake progress;
    const Image in = Numbered(400, 200);
    auto jpx = ReadSidecar("[Description]\nComment=Hello\nFontsize=400\n");
    auto picture = MakePicture(in);
    ASSERT_TRUE(jpx->ApplyToPicture(*picture));
    ASSERT_EQ(picture->GetLayerCount(), 2);
    const auto* text = dynamic_cast<const LW::TextObject*>(picture->GetLayer(1));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetName().c_str(), "Hello");
    EXPECT_EQ(picture->GetActiveObject(), nullptr) << "the background is active";
    // The sidecar has no Color key, so this is the default 0x28A0FF in the layer's byte order.
    EXPECT_EQ(text->GetStyle().textColor, 0xFFA028) << "lowest and highest byte exchanged";
    EXPECT_EQ(text->GetStyle().alignment, 1);
    const GPoint at = text->GetPosition();
    const int w = text->GetWidth();
    const int h = text->GetHeight();
    EXPECT_GT(w, 0);
    // The default PosX of 0.5 puts the centre at 0.5 * 400 = 200; the tolerance of 1 allows for
    // halving an odd width.
    EXPECT_NEAR(at.x + w / 2, 200, 1);
    EXPECT_EQ(at.y + h, 200) << "the text sits on the bottom edge, inside the picture";
    ASSERT_FALSE(progress.calls.empty());
    EXPECT_EQ(progress.calls.back(), std::make_pair(0, 1));

    // The setting off, or an empty description: no text layer.
    {
        // Lives just to the end of this block. The empty description below is then tried under the
        // former settings, so its missing layer comes from the empty text and not from this
        // switch.
        DescriptionSetting off(false);
        auto other = MakePicture(in);
        jpx->ApplyToPicture(*other);
        EXPECT_EQ(other->GetLayerCount(), 1);
    }
    auto empty = ReadSidecar("[Description]\nComment=\n");
    auto other = MakePicture(in);
    empty->ApplyToPicture(*other);
    EXPECT_EQ(other->GetLayerCount(), 1);
}

TEST(JpxApply, ShadowDistanceAndDirection)
{
    struct Case {
        int hor, vert;
        int distance, direction;
    };
    // The distance is twice the length of the offset, cut to a whole number and capped at 100:
    // (10, 10) gives 28.28, so 28, and (100, 100) gives 282, so 100. The direction counts
    // clockwise from 0 for a negative vertical offset, with 90 for a positive horizontal one: (-4,
    // -3) gives 306.87, so 306. The cap leaves the direction unchanged.
    const Case cases[] = {
        {3, 0, 6, 90}, {10, 10, 28, 135}, {0, 3, 6, 180}, {0, -3, 6, 0}, {-3, 0, 6, 270}, {-4, -3, 10, 306},
        {100, 100, 100, 135},
    };
    const Image in = Numbered(200, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hor << ", " << c.vert);
        auto jpx = ReadSidecar("[Description]\nComment=Hi\nUseShadow=1\nShadowColor=0000ff\nShadowOffsetHOR=" +
                              std::to_string(c.hor) + "\nShadowOffsetVERT=" + std::to_string(c.vert) + "\n");
        auto picture = MakePicture(in);
        jpx->ApplyToPicture(*picture);
        ASSERT_EQ(picture->GetLayerCount(), 2);
        const LW::TextStyle& style = dynamic_cast<const LW::TextObject*>(picture->GetLayer(1))->GetStyle();
        EXPECT_EQ(style.shadowOn, 1);
        EXPECT_EQ(style.shadowDistance, c.distance);
        EXPECT_EQ(style.shadowDirection, c.direction);
        // The sidecar's 0000ff with its lowest and highest bytes exchanged, as for the text
        // colour.
        EXPECT_EQ(style.shadowColor, 0xFF0000);
        EXPECT_EQ(style.shadowTransparency, 25);
        EXPECT_EQ(style.shadowSoftness, 8);
    }
}

namespace {

// One open of photo.png with its sidecar as File > Open does it, watched: the pixels the
// corrections visited, the picture's pixel memory at its peak and the largest heap request.
struct WatchedOpen {
    std::uint8_t result = 0xFF;
    std::uint64_t visited = 0;
    std::uint64_t pixelPeak = 0;
    std::size_t heapLargest = 0;
    GSize size;
};

WatchedOpen OpenWithSidecar(const pnmoracle::TempDir& dir)
{
    LoaderSrv service;
    MemSrv pixelMemory;
    // Puts a fresh pixel memory service in place, so that the peak read below belongs to this one
    // open.
    MemSrv* const previous = MemSrv::SetInstance(&pixelMemory);
    WatchedOpen out;
    std::unique_ptr<LW::Picture> picture;
    // The counter is a running total, so the work of this open is the difference of two readings.
    const std::uint64_t before = readwork::Total(readwork::SidecarPixels);
    {
        // Has a block of its own so that it covers just the load; the largest request is read
        // before the watch ends.
        const AllocationWatch watch;
        out.result = service.Load(pnmoracle::WinName(dir.File("photo.png")), picture, 0, true, false, nullptr);
        out.heapLargest = watch.LargestBytes();
    }
    out.visited = readwork::Total(readwork::SidecarPixels) - before;
    out.pixelPeak = pixelMemory.GetPeakBytes();
    if (picture)
        out.size = picture->GetSize();
    // The picture must go before the former service returns: its pixels came from pixelMemory,
    // which ends with this function.
    picture.reset();
    MemSrv::SetInstance(previous);
    return out;
}

} // namespace

// The worst sidecar of each family beside a genuine picture, opened as File > Open opens it: the
// corrections visit each pixel once or a few times, whatever the values and however many red
// eyes; the pixel memory is the picture's (beside it the turned picture for a rotation), and no
// copy of the picture is taken from the heap.
TEST(JpxOpen, TheWorstSidecarOfEachFamilyStaysWithThePicture)
{
    constexpr int kSide = 1024;
    constexpr std::uint64_t kArea = std::uint64_t{kSide} * kSide;
    std::string redEyes = "[RedEyeProcessing]\n";
    // Each rectangle covers the whole picture, so a full pass for each would cost kMaxRedEyes *
    // kArea visits; the limit checked below is far tighter.
    for (int n = 0; n < JPX::kMaxRedEyes; ++n)
        redEyes += "RE_Rect" + std::to_string(n) + "=0,0," + std::to_string(kSide - 1) + "," + std::to_string(kSide - 1) + "\n";
    const std::string tables = "[BrightnessTrafos]\nGamma=5000\nContrast=8000\nBrightness=-3000\n"
                               "[ColorCorrection]\nAngle=-9000\nStrength=7000\n"
                               "[ColorPalette]\nbUseColorPalette=1\nColorPalette=Sepia\n"
                               "[AutoLevel]\nUseAutoLevel=1\nalBMin=10\n"
                               "[WhiteBalance]\nbDoWhiteBalance=1\nTargetClr=808080\n";
    const std::string blur = "[Blur_Sharp]\nbDoBlurSharp=1\nParameter=-32768\n";
    struct Case {
        const char* what;
        std::string sidecar;
        std::uint64_t passes; // over the picture, red eyes aside
        bool redEyes;
        bool turned;
    };
    // Even a sidecar with nothing to correct is allowed one pass, because the alpha is set
    // whenever a sidecar is applied. Tables and palette together must fit in a single pass, and
    // all the families combined in three.
    const Case cases[] = {
        {"any sidecar", "[x]\n", 1, false, false},
        {"every key neutral",
         "[BrightnessTrafos]\nGamma=0\nContrast=0\nBrightness=0\n[WhiteBalance]\nbDoWhiteBalance=1\n"
         "[AutoLevel]\nUseAutoLevel=1\n[Blur_Sharp]\nbDoBlurSharp=1\nParameter=0\n",
         1, false, false},
        {"every table and a palette", tables, 1, false, false},
        {"256 red eyes over the whole picture", redEyes, 1, true, false},
        {"the widest blur", blur, 1, false, false},
        {"a free rotation", "[Detail]\nRotation=45\n", 1, false, true},
        {"all of them", tables + blur + redEyes + "[Detail]\nRotation=33\n", 3, true, true},
    };
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    pnmoracle::WriteHostFile(dir.File("photo.png"), declared::BitmapPng(kSide));
    // Opened before a sidecar exists in the folder, this run gives the baseline: no pixels visited
    // by corrections, and the pixel memory the picture needs by itself. Moving it below the loop
    // would spoil both.
    const WatchedOpen plain = OpenWithSidecar(dir);
    ASSERT_EQ(plain.result, LoaderSrv::Loaded);
    EXPECT_EQ(plain.visited, 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Overwrites the sidecar of the previous case; the picture beside it stays the same.
        pnmoracle::WriteHostFile(dir.File("photo.jpx"), pnmoracle::Bytes(c.sidecar.begin(), c.sidecar.end()));
        const WatchedOpen open = OpenWithSidecar(dir);
        ASSERT_EQ(open.result, LoaderSrv::Loaded);
        // Red eyes: the rectangles' rows and columns, and pixels up to their bound.
        const std::uint64_t eyes = c.redEyes ? kRedEyeCoverage * kArea + 2 * kSide : 0;
        EXPECT_LE(open.visited, c.passes * kArea + eyes);
        EXPECT_GE(open.visited, static_cast<std::uint64_t>(open.size.cx) * open.size.cy) << "the alpha is set";
        if (c.turned) {
            // The free rotation crops to an upright rectangle inside the turned picture, so the
            // result is narrower than the source.
            EXPECT_LT(open.size.cx, kSide);
            EXPECT_LE(open.pixelPeak, 2 * plain.pixelPeak) << "the picture and the turned one";
        } else {
            EXPECT_EQ(open.size, GSize(kSide, kSide));
            // Exact equality: corrections that keep the size must work in place, without any
            // further pixel memory at the peak.
            EXPECT_EQ(open.pixelPeak, plain.pixelPeak);
        }
        // The limit is kArea bytes, 1 MiB, while the picture takes four bytes a pixel, so even a
        // copy of a single channel would fail.
        EXPECT_LT(open.heapLargest, kArea) << "no copy of the picture on the heap";
    }
}
