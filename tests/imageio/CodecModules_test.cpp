// The libraries of the rarer formats (TIFF, GIF, Windows and enhanced metafiles) are modules loaded
// when a file of their format is first decoded or written: a process that only lists the formats,
// builds the dialogs' filters and picks codecs by file name maps none of them; the first file of a
// format maps its module and library and no other format's.
#include "PNMOracle.h"
#include "imageio/CodecModule.h"
#include "imageio/GImageLoaderGIF.h"
#include "imageio/GImageLoaderPool.h"
#include "imageio/GImageLoaderTIFF.h"
#include "imageio/GImageLoaderWMF.h"
#include "imageio/TiffLibrary.h"
#include "tests/support/LittleEndianBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace pnmoracle;

namespace {

std::string MapsOfCodecModulesTest()
{
    std::ifstream maps("/proc/self/maps");
    std::ostringstream text;
    text << maps.rdbuf();
    return text.str();
}

bool MappedCodecModulesTest(const std::string& library)
{
    return MapsOfCodecModulesTest().find("/" + library) != std::string::npos;
}

// A Windows metafile of a 40 x 20 window filled with the stock black brush's rectangle.
Bytes BlackRectangleWmf()
{
    Bytes records;
    const auto record = [&](unsigned function, const std::vector<int>& params) {
        lwtest::PutLe32(records, static_cast<std::uint32_t>(3 + params.size()));
        lwtest::PutLe16(records, function);
        for (int p : params)
            lwtest::PutLe16(records, static_cast<std::uint32_t>(p) & 0xFFFF);
    };
    record(0x0103, {8});           // map mode: anisotropic
    record(0x020C, {20, 40});      // window extent
    record(0x041B, {15, 30, 5, 10}); // rectangle
    record(0, {});
    Bytes out;
    for (std::uint32_t v : {1u, 9u, 0x0300u})
        lwtest::PutLe16(out, v);
    lwtest::PutLe32(out, static_cast<std::uint32_t>((18 + records.size()) / 2));
    lwtest::PutLe16(out, 0);
    lwtest::PutLe32(out, 8);
    lwtest::PutLe16(out, 0);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

// An enhanced metafile of 40 x 20 pixels with a filled rectangle.
Bytes RectangleEmf()
{
    Bytes body;
    const auto record = [&](std::uint32_t type, const std::vector<std::uint32_t>& fields) {
        lwtest::PutLe32(body, type);
        lwtest::PutLe32(body, static_cast<std::uint32_t>(8 + 4 * fields.size()));
        for (std::uint32_t f : fields)
            lwtest::PutLe32(body, f);
    };
    record(43, {10, 5, 30, 15}); // rectangle
    record(14, {0, 16, 20});     // end of file
    Bytes out;
    lwtest::PutLe32(out, 1);
    lwtest::PutLe32(out, 108);
    for (std::uint32_t v : {0u, 0u, 39u, 19u, 0u, 0u, 1058u, 529u, 0x464D4520u, 0x10000u})
        lwtest::PutLe32(out, v);
    lwtest::PutLe32(out, static_cast<std::uint32_t>(108 + body.size()));
    lwtest::PutLe32(out, 3);
    lwtest::PutLe16(out, 1);
    lwtest::PutLe16(out, 0);
    for (std::uint32_t v : {0u, 0u, 0u, 1024u, 768u, 270u, 203u, 0u, 0u, 0u, 270000u, 203000u})
        lwtest::PutLe32(out, v);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Picture GradientCodecModulesTest()
{
    Picture p{24, 16, {}};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.pixels.push_back(Rgb(x * 10, y * 15, 90));
    return p;
}

// Each format's module and the library behind it.
struct ModuleCase {
    const char* format;
    std::vector<std::string> libraries;
    // Writes (where the format is written) and reads a file of the format; true when it decoded.
    std::function<bool(const TempDir&)> use;
};

std::vector<ModuleCase> ModuleCases()
{
    return {
        // (libtiff itself is this test program's own: its TIFF tests make files with it. The
        // program's start without it is checked end to end.)
        {"TIFF", {"liblwtiff.so"},
         [](const TempDir& dir) {
             GImageLoaderTIF codec;
             const Picture picture = GradientCodecModulesTest();
             if (EncodeFile(codec, picture, dir.File("a.tif"), 72, 72) != ImgOk)
                 return false;
             const FileResult read = DecodeFile(codec, dir.File("a.tif"));
             return read.pixels == ImgOk && read.picture.width == picture.width && read.picture.At(5, 3) == picture.At(5, 3);
         }},
        {"GIF", {"liblwgif.so", "libgif.so"},
         [](const TempDir& dir) {
             GImageLoaderGIF codec;
             const Picture picture = GradientCodecModulesTest();
             if (EncodeFile(codec, picture, dir.File("a.gif"), 72, 72) != ImgOk)
                 return false;
             const FileResult read = DecodeFile(codec, dir.File("a.gif"));
             return read.pixels == ImgOk && read.picture.width == picture.width;
         }},
        {"Windows metafile", {"liblwwmf.so", "libwmf-"},
         [](const TempDir& dir) {
             WriteHostFile(dir.File("a.wmf"), BlackRectangleWmf());
             GImageLoaderWMF codec;
             const FileResult read = DecodeFile(codec, dir.File("a.wmf"));
             return read.pixels == ImgOk && read.picture.width > 0;
         }},
        {"enhanced metafile", {"liblwemf.so", "libemf2svg.so", "libQt6Svg.so"},
         [](const TempDir& dir) {
             WriteHostFile(dir.File("a.emf"), RectangleEmf());
             GImageLoaderWMF codec;
             const FileResult read = DecodeFile(codec, dir.File("a.emf"));
             return read.pixels == ImgOk && read.picture.width == 40;
         }},
    };
}

// The checks in a process where no codec ran before; each failed check is written to the error
// stream and the process ends with 1.
[[noreturn]] void CheckModulesLoadOnFirstUse()
{
    bool ok = true;
    const auto check = [&](bool holds, const std::string& what) {
        if (!holds) {
            std::fprintf(stderr, "not so: %s\n", what.c_str());
            ok = false;
        }
    };
    const std::vector<ModuleCase> cases = ModuleCases();
    const auto noneMappedFrom = [&](std::size_t first, const std::string& when) {
        for (std::size_t i = first; i < cases.size(); ++i)
            for (const std::string& library : cases[i].libraries)
                check(!MappedCodecModulesTest(library), library + " is not mapped " + when);
    };
    noneMappedFrom(0, "at the start");
    {
        // What the open and save dialogs and the browser ask of the codecs.
        GImageLoaderPool pool;
        ImageFormatVector openFormats, saveFormats;
        const std::string open = pool.GetOpenFilter(openFormats).c_str();
        const std::string save = pool.GetSaveFilter(saveFormats).c_str();
        for (const char* pattern : {"*.tif", "*.gif", "*.wmf", "*.emf"})
            check(open.find(pattern) != std::string::npos, std::string("the open filter names ") + pattern);
        for (const char* pattern : {"*.tif", "*.gif"})
            check(save.find(pattern) != std::string::npos, std::string("the save filter names ") + pattern);
        for (const char* name : {"a.tif", "a.TIFF", "a.gif", "a.wmf", "a.emf"}) {
            std::unique_ptr<GImageLoader> codec(pool.CreateLoaderForFile(name));
            check(codec != nullptr, std::string("a codec is chosen for ") + name);
        }
    }
    noneMappedFrom(0, "after the format list and the filters");

    TempDir dir;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        check(cases[i].use(dir), std::string("a ") + cases[i].format + " file decodes through its module");
        for (const std::string& library : cases[i].libraries)
            check(MappedCodecModulesTest(library), library + " is mapped after the first " + cases[i].format);
        noneMappedFrom(i + 1, std::string("after a ") + cases[i].format + " file");
    }
    std::_Exit(ok ? 0 : 1);
}

// Where the whole test program runs in one process (the sanitizer trees), an earlier test may have
// loaded the modules already: the checks run in a process started afresh for them.
TEST(CodecModulesTest, EachFormatsLibraryIsMappedWithItsFirstFileAndNotBefore)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CheckModulesLoadOnFirstUse(), ::testing::ExitedWithCode(0), "");
}

// A module that is not there, or from another build, is refused with a reason naming it; the
// modules are looked for beside the platform library.
TEST(CodecModulesTest, AMissingOrForeignModuleIsRefusedWithItsPath)
{
    const std::string folder = codecmodule::Folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_NE(MapsOfCodecModulesTest().find(folder + "liblwplatform.so"), std::string::npos) << folder;

    struct Case {
        const char* what;
        const char* file;
        const char* entry;
        std::uint32_t size;
        const char* reason;
    };
    const Case cases[] = {
        {"no such file", "liblwnosuchcodec.so", "LwNoSuchCodec", 8, "cannot be loaded"},
        {"no such entry", kTiffModuleFile, "LwNoSuchEntry", sizeof(TiffLibrary), "has no entry"},
        {"a table of another size", kTiffModuleFile, kTiffModuleEntry, sizeof(TiffLibrary) + 8,
         "does not belong to this program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(codecmodule::Load(c.file, c.entry, c.size, error), nullptr);
        EXPECT_NE(error.find(folder + c.file), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // The right table still loads, and loads once.
    std::string error;
    const void* table = codecmodule::Load(kTiffModuleFile, kTiffModuleEntry, sizeof(TiffLibrary), error);
    ASSERT_NE(table, nullptr) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(codecmodule::IsLoaded(kTiffModuleFile));
    EXPECT_EQ(codecmodule::Load(kTiffModuleFile, kTiffModuleEntry, sizeof(TiffLibrary), error), table);
}

} // namespace
