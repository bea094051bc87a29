// EXIF orientation on open: with "process EXIF data" on, a JPEG opens upright as its orientation
// tag says (ImageMagick's convert -auto-orient is the oracle), and a save writes orientation 1
// with an upright thumbnail, so opening the saved file again turns nothing. With the setting off
// the picture opens as stored. Reduced copies (browser thumbnails) show the picture as it opens.
// Test files are made by convert and tagged by exiftool.
#include "imageio/LoaderSrv.h"

#include "LoaderTestSupport.h"
#include "PNMOracle.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/Thumbnail.h"
#include "imageio/ExifTags.h"
#include "imageio/GThumbnail.h"
#include "tests/imageio/DeclaredSizeFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace pnmoracle;

namespace {

constexpr const char* kConvertOrient = "/usr/bin/convert";
constexpr const char* kExiftoolOrient = "/usr/bin/exiftool";

// 32 x 16 pixels: four blocks of one colour each (red, green / blue, white), on JPEG block edges.
Picture Quadrants()
{
    Picture p{32, 16, std::vector<std::uint32_t>(32 * 16)};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool right = x >= 16, bottom = y >= 8;
            p.pixels[static_cast<std::size_t>(y) * 32 + x] =
                !bottom ? (right ? Rgb(0, 200, 0) : Rgb(220, 0, 0)) : (right ? Rgb(255, 255, 255) : Rgb(0, 0, 210));
        }
    }
    return p;
}

Picture BackgroundOf(const LW::Picture& picture)
{
    Picture p;
    p.width = picture.GetWidth();
    p.height = picture.GetHeight();
    const auto* bits = picture.GetBackground()->GetPixMap()->GetBits();
    p.pixels.assign(bits, bits + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    return p;
}

// Same size, and every colour sample within the tolerance (two decoders of one JPEG file).
void ExpectNear(const Picture& got, const Picture& want, int tolerance = 24)
{
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    int reported = 0;
    for (std::size_t i = 0; i < got.pixels.size() && reported < 4; ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = static_cast<int>((got.pixels[i] >> shift) & 255);
            const int b = static_cast<int>((want.pixels[i] >> shift) & 255);
            if (std::abs(a - b) > tolerance) {
                ++reported;
                ADD_FAILURE() << "pixel " << i % got.width << "," << i / got.width << ": " << std::hex
                              << got.pixels[i] << " against " << want.pixels[i];
                break;
            }
        }
    }
}

std::string ExifValue(const std::string& tag, const std::string& file, const TempDir& dir)
{
    const std::string out = dir.File("exif.txt");
    if (RunTool({kExiftoolOrient, "-s3", "-n", "-" + tag, file}, "", out) != 0)
        return "?";
    const Bytes bytes = ReadHostFile(out);
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

class ExifOrientation : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveTool(kConvertOrient), kConvertOrient);
        LW_REQUIRE_OUTSIDE(HaveTool(kExiftoolOrient), kExiftoolOrient);
        ASSERT_TRUE(dir.Ok());
        WriteHostFile(dir.File("source.ppm"), MakePpm(Quadrants()));
        ASSERT_EQ(RunTool({kConvertOrient, dir.File("source.ppm"), "-quality", "95", dir.File("stored.jpg")}), 0);
        // The thumbnail of the picture as stored, half its size.
        ASSERT_EQ(RunTool({kConvertOrient, dir.File("source.ppm"), "-resize", "16x8", dir.File("thumb.jpg")}), 0);
    }

    // The stored picture tagged with the orientation and carrying the thumbnail.
    std::string Tagged(int orientation)
    {
        const std::string file = dir.File("o" + std::to_string(orientation) + ".jpg");
        std::filesystem::copy_file(dir.File("stored.jpg"), file, std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(RunTool({kExiftoolOrient, "-q", "-overwrite_original", "-n", "-Orientation=" + std::to_string(orientation),
                           "-Make=Lumicam", "-ThumbnailImage<=" + dir.File("thumb.jpg"), file}),
                  0);
        return file;
    }

    std::unique_ptr<LW::Picture> Open(const std::string& file)
    {
        std::unique_ptr<LW::Picture> picture;
        EXPECT_EQ(service.Load(WinName(file), picture, 0, true, false, nullptr), LoaderSrv::Loaded);
        return picture;
    }

    TempDir dir;
    loadertest::FakeShell shell;
    loadertest::FakeSettings settings;
    LoaderSrv service;
};

} // namespace

// Every orientation opens as the oracle turns it; the saved file says orientation 1, its
// thumbnail is upright, and it opens again the same way up.
TEST_F(ExifOrientation, OpensUprightAndSavesWithoutTurningTwice)
{
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const std::string file = Tagged(orientation);
        ASSERT_EQ(ExifValue("Orientation", file, dir), std::to_string(orientation));
        const Picture upright = ToolToPnm({kConvertOrient, file, "-auto-orient", "ppm:-"}, dir);
        ASSERT_EQ(upright.width, orientation >= 5 ? 16 : 32);

        std::unique_ptr<LW::Picture> picture = Open(file);
        ASSERT_TRUE(picture);
        ExpectNear(BackgroundOf(*picture), upright);
        ASSERT_NE(picture->GetExifTags(), nullptr);

        const std::string saved = dir.File("saved.jpg");
        ASSERT_EQ(service.Save(WinName(saved), *picture, ImageFormatJPEG, nullptr), 0);
        EXPECT_EQ(ExifValue("Orientation", saved, dir), "1");
        EXPECT_EQ(ExifValue("Make", saved, dir), "Lumicam");
        ASSERT_EQ(RunTool({kExiftoolOrient, "-b", "-ThumbnailImage", saved}, "", dir.File("t.jpg")), 0);
        const Picture thumbnail = ToolToPnm({kConvertOrient, dir.File("t.jpg"), "ppm:-"}, dir);
        EXPECT_EQ(thumbnail.width > thumbnail.height, upright.width > upright.height) << "thumbnail not upright";

        std::unique_ptr<LW::Picture> again = Open(saved);
        ASSERT_TRUE(again);
        ExpectNear(BackgroundOf(*again), upright, 32);
    }
}

// With "process EXIF data" off the picture opens as stored, whatever its tag says.
TEST_F(ExifOrientation, SettingOffOpensAsStored)
{
    settings.readExif = false;
    const Picture stored = ToolToPnm({kConvertOrient, dir.File("stored.jpg"), "ppm:-"}, dir);
    for (int orientation : {3, 6, 8}) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        std::unique_ptr<LW::Picture> picture = Open(Tagged(orientation));
        ASSERT_TRUE(picture);
        ExpectNear(BackgroundOf(*picture), stored);
        EXPECT_EQ(picture->GetExifTags(), nullptr);
    }
}

// The load service's reduced copy (what the browser shows) stands as the picture opens, in a square
// box served from the embedded thumbnail, in a larger one from the picture, and in a tall box,
// whose sides the copy of a turned picture takes exchanged; the size it reports is the upright
// one. With the setting off the copy is of the picture as stored, as the open is.
TEST_F(ExifOrientation, ReducedCopiesStandAsThePictureOpens)
{
    const Picture stored = ToolToPnm({kConvertOrient, dir.File("stored.jpg"), "ppm:-"}, dir);
    struct Box {
        const char* what;
        int width, height;
    };
    const Box boxes[] = {{"8 x 8, from the embedded thumbnail", 8, 8}, {"32 x 32", 32, 32}, {"12 x 30", 12, 30}};
    // The same eight files with the setting on and off (the load service only reads them).
    std::vector<std::string> tagged;
    for (int orientation = 1; orientation <= 8; ++orientation)
        tagged.push_back(Tagged(orientation));
    for (const bool setting : {true, false}) {
        settings.readExif = setting;
        for (int orientation = 1; orientation <= 8; ++orientation) {
            const std::string& file = tagged[static_cast<std::size_t>(orientation - 1)];
            const Picture shown = setting ? ToolToPnm({kConvertOrient, file, "-auto-orient", "ppm:-"}, dir) : stored;
            for (const Box& box : boxes) {
                SCOPED_TRACE(std::string(setting ? "EXIF on" : "EXIF off") + ", orientation " + std::to_string(orientation)
                             + ", box " + box.what);
                std::vector<std::uint32_t> buffer(static_cast<std::size_t>(box.width) * box.height, 0xEEEEEEEEu);
                Thumbnail thumbnail;
                ASSERT_TRUE(service.LoadThumbnail(WinName(file), thumbnail, true, GSize(box.width, box.height), buffer.data()));
                EXPECT_EQ(thumbnail.width, shown.width);
                EXPECT_EQ(thumbnail.height, shown.height);
                std::int32_t fitWidth = 0, fitHeight = 0;
                FitThumbnail(shown.width, shown.height, box.width, box.height, fitWidth, fitHeight);
                ASSERT_EQ(thumbnail.previewWidth, fitWidth);
                ASSERT_EQ(thumbnail.previewHeight, fitHeight);
                // Each copy pixel has the colour of the quadrant it lies in (those near a quadrant's
                // edge are passed over).
                for (int j = 0; j < fitHeight; ++j) {
                    for (int i = 0; i < fitWidth; ++i) {
                        const double x = (i + 0.5) * shown.width / fitWidth;
                        const double y = (j + 0.5) * shown.height / fitHeight;
                        if (std::abs(x - shown.width / 2.0) < 3 || std::abs(y - shown.height / 2.0) < 3)
                            continue;
                        const std::uint32_t want = shown.At(static_cast<int>(x), static_cast<int>(y));
                        const std::uint32_t got = buffer[static_cast<std::size_t>(j) * box.width + i];
                        for (int shift = 0; shift < 24; shift += 8)
                            ASSERT_NEAR(static_cast<int>(got >> shift & 255), static_cast<int>(want >> shift & 255), 64)
                                << "copy pixel " << i << "," << j << std::hex << " " << got << " against " << want;
                    }
                }
            }
        }
    }
}

// A picture several bands of rows tall (the open places the stored rows a band at a time), with a
// width and a last band that are not whole groups of four: in every orientation each stored pixel
// lands exactly where the upright picture has it, against the same decode as stored.
TEST_F(ExifOrientation, TurnedOpenPlacesEveryStoredPixel)
{
    declared::JpegMaking making;
    making.width = 43;
    making.height = 601;
    const declared::Bytes stored = declared::SmallJpeg(making);
    WriteHostFile(dir.File("plain.jpg"), stored);
    std::unique_ptr<LW::Picture> plain = Open(dir.File("plain.jpg"));
    ASSERT_TRUE(plain);
    const Picture asStored = BackgroundOf(*plain);
    ASSERT_EQ(asStored.width, 43);
    const int w = asStored.width, h = asStored.height;
    // Where the stored pixel (x, y) stands in the upright picture.
    const auto uprightAt = [&](int orientation, int x, int y) {
        switch (orientation) {
        case 2: return std::pair{w - 1 - x, y};
        case 3: return std::pair{w - 1 - x, h - 1 - y};
        case 4: return std::pair{x, h - 1 - y};
        case 5: return std::pair{y, x};
        case 6: return std::pair{h - 1 - y, x};
        case 7: return std::pair{h - 1 - y, w - 1 - x};
        default: return std::pair{y, w - 1 - x};
        }
    };
    for (int orientation = 2; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const std::string file = dir.File("turned" + std::to_string(orientation) + ".jpg");
        WriteHostFile(file, declared::WithExif(stored, orientation));
        std::unique_ptr<LW::Picture> picture = Open(file);
        ASSERT_TRUE(picture);
        const Picture upright = BackgroundOf(*picture);
        ASSERT_EQ(upright.width, orientation >= 5 ? h : w);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const auto [ux, uy] = uprightAt(orientation, x, y);
                ASSERT_EQ(upright.At(ux, uy), asStored.At(x, y)) << "stored pixel " << x << "," << y;
            }
        }
    }
}
