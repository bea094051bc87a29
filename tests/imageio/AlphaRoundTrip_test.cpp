// Transparency through the load and save service: a picture file with alpha made by ImageMagick's
// convert (PNG, TGA, TIFF, ICO) opens with that alpha in the background layer, and saving in the
// same format writes it back, as convert reads it again. Opaque pictures are saved without an alpha channel.
#include "imageio/LoaderSrv.h"

#include "LoaderTestSupport.h"
#include "PNMOracle.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/GImageFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using pnmoracle::Bytes;
using pnmoracle::ReadHostFile;
using pnmoracle::RunTool;
using pnmoracle::TempDir;
using pnmoracle::WinName;
using pnmoracle::WriteHostFile;

namespace {

constexpr const char* kConvertAlpha = "/usr/bin/convert";
constexpr int kAlphaW = 7;
constexpr int kAlphaH = 5;

// B, G, R, A bytes of the source: every alpha level from 0 to 255 in steps, colours that differ
// per pixel.
std::vector<std::uint8_t> AlphaSource()
{
    std::vector<std::uint8_t> bgra;
    for (int i = 0; i < kAlphaW * kAlphaH; ++i) {
        bgra.push_back(static_cast<std::uint8_t>(30 + 6 * i));
        bgra.push_back(static_cast<std::uint8_t>(200 - 5 * i));
        bgra.push_back(static_cast<std::uint8_t>(17 * i));
        bgra.push_back(i == 0 ? 0 : i == 1 ? 255 : static_cast<std::uint8_t>(i * 255 / (kAlphaW * kAlphaH)));
    }
    return bgra;
}

// A PAM (P7) file of the B, G, R, A bytes, as RGB_ALPHA.
Bytes MakePam(const std::vector<std::uint8_t>& bgra, int width, int height)
{
    const std::string header = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
                               "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    Bytes out(header.begin(), header.end());
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
        out.push_back(bgra[i + 2]);
        out.push_back(bgra[i + 1]);
        out.push_back(bgra[i]);
        out.push_back(bgra[i + 3]);
    }
    return out;
}

// What convert reads from a file: B, G, R, A bytes (alpha 255 where the file has none), and
// whether the file has an alpha channel at all.
struct ToolView {
    std::vector<std::uint8_t> bgra;
    bool alpha = false;
};

ToolView ReadWithConvert(const std::string& file, const TempDir& dir)
{
    ToolView view;
    const std::string out = dir.File("tool.pam");
    if (RunTool({kConvertAlpha, file, "-depth", "8", "pam:-"}, "", out) != 0)
        return view;
    const Bytes pam = ReadHostFile(out);
    const std::string text(pam.begin(), pam.end());
    const std::size_t end = text.find("ENDHDR\n");
    const std::size_t depthAt = text.find("DEPTH ");
    if (end == std::string::npos || depthAt == std::string::npos)
        return view;
    const int depth = std::atoi(text.c_str() + depthAt + 6);
    view.alpha = depth == 4 || depth == 2;
    for (std::size_t i = end + 7; i + depth <= pam.size(); i += static_cast<std::size_t>(depth)) {
        const bool grey = depth <= 2;
        const std::uint8_t r = pam[i];
        const std::uint8_t g = grey ? r : pam[i + 1];
        const std::uint8_t b = grey ? r : pam[i + 2];
        view.bgra.insert(view.bgra.end(), {b, g, r, view.alpha ? pam[i + depth - 1] : std::uint8_t{255}});
    }
    return view;
}

std::vector<std::uint8_t> BackgroundBytes(const LW::Picture& picture)
{
    const auto* bits = reinterpret_cast<const std::uint8_t*>(picture.GetBackground()->GetPixMap()->GetBits());
    const auto count = static_cast<std::size_t>(picture.GetWidth()) * static_cast<std::size_t>(picture.GetHeight()) * 4;
    return std::vector<std::uint8_t>(bits, bits + count);
}

// Alpha equal; colour equal where the pixel is visible (for files that store colour premultiplied,
// within the rounding that alpha leaves: half a step of 255 / alpha); colour of fully transparent
// pixels not compared.
void ExpectSameAlphaPicture(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want,
                            bool premultiplied)
{
    ASSERT_EQ(got.size(), want.size());
    int reported = 0;
    for (std::size_t i = 0; i < got.size() && reported < 5; i += 4) {
        bool same = got[i + 3] == want[i + 3];
        if (want[i + 3] != 0) {
            const int tolerance = premultiplied ? 255 / (2 * want[i + 3]) + 1 : 0;
            for (int c = 0; c < 3; ++c)
                same = same && std::abs(int(got[i + c]) - int(want[i + c])) <= tolerance;
        }
        if (!same) {
            ++reported;
            ADD_FAILURE() << "pixel " << i / 4 << ": got B G R A " << int(got[i]) << " " << int(got[i + 1]) << " "
                          << int(got[i + 2]) << " " << int(got[i + 3]) << ", want " << int(want[i]) << " "
                          << int(want[i + 1]) << " " << int(want[i + 2]) << " " << int(want[i + 3]);
        }
    }
}

} // namespace

TEST(AlphaRoundTrip, FilesWithAlphaOpenAndSaveWithIt)
{
    PNMORACLE_REQUIRE(kConvertAlpha);
    loadertest::FakeShell shell;
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::vector<std::uint8_t> source = AlphaSource();
    WriteHostFile(dir.File("source.pam"), MakePam(source, kAlphaW, kAlphaH));

    struct Case {
        const char* name;
        const char* extension;
        std::vector<std::string> options;  // convert's options for writing the file
        GImageFormat format;
        bool premultiplied;
    };
    const Case cases[] = {
        {"PNG RGBA", "png", {}, ImageFormatPNG, false},
        // Asked for no orientation, the tool marks its top-down rows as bottom-up.
        {"TGA 32-bit", "tga", {"-orient", "TopLeft"}, ImageFormatTGA, false},
        {"TIFF unassociated alpha", "tif", {"-define", "tiff:alpha=unassociated"}, ImageFormatTIFF, false},
        {"TIFF associated alpha", "tif", {"-define", "tiff:alpha=associated"}, ImageFormatTIFF, true},
        {"ICO 32-bit", "ico", {}, ImageFormatICO, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string made = dir.File(std::string("made.") + c.extension);
        std::vector<std::string> args{kConvertAlpha, dir.File("source.pam")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(made);
        ASSERT_EQ(RunTool(args), 0);
        ASSERT_TRUE(ReadWithConvert(made, dir).alpha) << "the tool wrote no alpha";

        LoaderSrv service;
        std::unique_ptr<LW::Picture> picture;
        ASSERT_EQ(service.Load(WinName(made), picture, 0, false, false, nullptr), LoaderSrv::Loaded);
        ASSERT_EQ(picture->GetWidth(), kAlphaW);
        ASSERT_EQ(picture->GetHeight(), kAlphaH);
        ExpectSameAlphaPicture(BackgroundBytes(*picture), source, c.premultiplied);

        const std::string saved = dir.File(std::string("saved.") + c.extension);
        ASSERT_EQ(service.Save(WinName(saved), *picture, c.format, nullptr), 0);
        const ToolView back = ReadWithConvert(saved, dir);
        EXPECT_TRUE(back.alpha) << "saved without alpha";
        ExpectSameAlphaPicture(back.bgra, source, c.premultiplied);
    }
}

// An opaque picture is saved without an alpha channel (PNG and TIFF), and opens opaque.
TEST(AlphaRoundTrip, OpaquePicturesSaveWithoutAlpha)
{
    PNMORACLE_REQUIRE(kConvertAlpha);
    loadertest::FakeShell shell;
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    std::vector<std::uint8_t> source = AlphaSource();
    for (std::size_t i = 3; i < source.size(); i += 4)
        source[i] = 255;
    for (const auto& [extension, format] : {std::pair{"png", ImageFormatPNG}, std::pair{"tif", ImageFormatTIFF}}) {
        SCOPED_TRACE(extension);
        LW::Picture picture(GSize(kAlphaW, kAlphaH));
        picture.SetResolution(72, 72);
        std::memcpy(picture.GetBackground()->GetPixMap()->GetBits(), source.data(), source.size());
        const std::string saved = dir.File(std::string("opaque.") + extension);
        LoaderSrv service;
        ASSERT_EQ(service.Save(WinName(saved), picture, format, nullptr), 0);
        const ToolView back = ReadWithConvert(saved, dir);
        EXPECT_FALSE(back.alpha);
        ExpectSameAlphaPicture(back.bgra, source, false);

        std::unique_ptr<LW::Picture> reopened;
        ASSERT_EQ(service.Load(WinName(saved), reopened, 0, false, false, nullptr), LoaderSrv::Loaded);
        ExpectSameAlphaPicture(BackgroundBytes(*reopened), source, false);
    }
}

// GIF keeps one transparent index: pixels less than half opaque are written with it and open
// with alpha 0; the other pixels stay opaque with their colours (few enough for the palette).
TEST(AlphaRoundTrip, GifTransparentIndex)
{
    PNMORACLE_REQUIRE(kConvertAlpha);
    loadertest::FakeShell shell;
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    LW::Picture picture(GSize(kAlphaW, kAlphaH));
    picture.SetResolution(72, 72);
    std::vector<std::uint8_t> expected;
    for (int i = 0; i < kAlphaW * kAlphaH; ++i) {
        const std::uint8_t alpha = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : i % 3 == 1 ? 100 : 255);
        const std::uint8_t blue = i % 2 ? 200 : 40;
        expected.insert(expected.end(), {blue, 90, 10, static_cast<std::uint8_t>(alpha < 128 ? 0 : 255)});
        picture.GetBackground()->GetPixMap()->GetBits()[i] = 0x000A5A00u | blue | std::uint32_t{alpha} << 24;
    }
    const std::string saved = dir.File("saved.gif");
    LoaderSrv service;
    ASSERT_EQ(service.Save(WinName(saved), picture, ImageFormatGIF, nullptr), 0);
    const ToolView back = ReadWithConvert(saved, dir);
    EXPECT_TRUE(back.alpha) << "saved without a transparent index";
    ExpectSameAlphaPicture(back.bgra, expected, false);

    std::unique_ptr<LW::Picture> reopened;
    ASSERT_EQ(service.Load(WinName(saved), reopened, 0, false, false, nullptr), LoaderSrv::Loaded);
    ExpectSameAlphaPicture(BackgroundBytes(*reopened), expected, false);
}
