// The load and save service: loads into layered pictures, saves after the format's questions,
// format queries, option dialogs through the dialog seam, and selection-mask files.
#include "imageio/LoaderSrv.h"

#include "AllocationWatch.h"
#include "LoaderTestSupport.h"
#include "PNMOracle.h"
#include "document/EditorPictures.h"
#include "document/Object.h"
#include "document/Selection.h"
#include "document/Thumbnail.h"
#include "imageio/ExifTags.h"
#include "imageio/GImage.h"
#include "imageio/GImageLoaderPool.h"
#include "libs/GCL/GMemStream.h"
#include "libs/GCL/GResource.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

using namespace loadertest;
using pnmoracle::Bytes;
using pnmoracle::ReadHostFile;
using pnmoracle::RunTool;
using pnmoracle::TempDir;
using pnmoracle::WinName;
using pnmoracle::WriteHostFile;

namespace {

constexpr const char* kConvertLoaderSrv = "/usr/bin/convert";

// The resolution is set to the 72 a load falls back on, so formats without a place for it compare
// equal too. Another seed gives the background another pattern.
std::unique_ptr<LW::Picture> MakePictureLoaderSrv(int width, int height, unsigned seed = 1)
{
    auto picture = std::make_unique<LW::Picture>(GSize(width, height));
    FillPattern(*picture->GetBackground(), seed);
    picture->SetResolution(72, 72);
    return picture;
}

// Adds an object of the size at the position, named, with its transparency and blend mode.
void AddObject(LW::Picture& picture, GPoint at, GSize size, const char* name, bool visible, int transparency,
               std::uint8_t mode)
{
    // The object is inserted at the current layer count, so above the layers already there; index
    // 0 stays the background.
    auto* object = new LW::Object(at, size, &picture);
    FillPattern(*object, 9);
    object->SetName(name);
    object->SetVisible(visible);
    object->SetMixTransp(transparency);
    object->SetMixOp(mode);
    // A failed assertion only leaves this helper, so the test that called it goes on and reports
    // its own failures after it.
    ASSERT_TRUE(picture.InsertLayer(object, picture.GetLayerCount()));
}

// What one load gave. The result starts at 0xFF so that a value the service did not give stands
// out.
struct Loaded {
    std::uint8_t result = 0xFF;
    std::unique_ptr<LW::Picture> picture;
};

// The service is handed a picture already held, which a failed load must leave empty.
Loaded Load(LoaderSrv& service, const GFileName& name, std::uint8_t kind = 0, bool exif = false)
{
    Loaded out;
    out.picture = std::make_unique<LW::Picture>(GSize(2, 2));
    out.result = service.Load(name, out.picture, kind, exif, false, nullptr);
    return out;
}

// Asks the host directly and not through the service; a folder counts as existing too.
bool Exists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

// The fakes are not handed to the service, which finds them by itself, so they are declared before
// it: they exist when it is built and are destroyed after it. The folder comes first and goes last
// of all.
class LoaderSrvTest : public ::testing::Test {
protected:
    TempDir dir;
    FakeShell shell;
    FakeSettings settings;
    LoaderSrv service;

    // The Windows form of a name in the test's folder, for the service. Checks on the disk itself
    // use dir.File with the same name.
    GFileName Name(const std::string& file) const { return WinName(dir.File(file)); }
};

} // namespace

// Every writable format: a saved picture loads back with its size, format, resolution and
// pixels (exactly for the lossless formats), the counters, an active background and no
// modified flag.
TEST_F(LoaderSrvTest, SavedPicturesLoadBackInEveryWritableFormat)
{
    struct Case {
        GImageFormat format;
        const char* file;
        bool exact;
    };
    // JPEG and the KVB files built on it are lossy, so for those only size, format and the flags
    // are compared.
    const Case cases[] = {
        {ImageFormatBMP, "a.bmp", true},   {ImageFormatJPEG, "a.jpg", false}, {6, "a.kvb", false},
        {7, "a.vmi", true},                {9, "a.pcx", true},                {10, "a.png", true},
        {11, "a.ppm", true},               {14, "a.psd", true},               {15, "a.ras", true},
        {17, "a.tga", true},               {18, "a.tif", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto picture = MakePictureLoaderSrv(37, 23);
        // Saved into its own file: no longer modified.
        picture->SetFileName(Name(c.file));
        // Set before the save, because a picture that was never modified could not show that
        // saving clears the mark.
        picture->SetModified(true);
        ASSERT_EQ(service.Save(Name(c.file), *picture, c.format, nullptr), 0);
        EXPECT_FALSE(picture->IsModified());
        EXPECT_TRUE(shell.questions.empty());
        Loaded back = Load(service, Name(c.file));
        ASSERT_EQ(back.result, LoaderSrv::Loaded);
        ASSERT_TRUE(back.picture);
        EXPECT_EQ(back.picture->GetSize(), GSize(37, 23));
        EXPECT_EQ(back.picture->GetFormat(), c.format);
        EXPECT_EQ(back.picture->GetActiveIndex(), 0);
        EXPECT_FALSE(back.picture->IsModified());
        EXPECT_EQ(back.picture->GetFileName(), Name(c.file));
        if (c.exact) {
            // The loaded picture goes back into the same file, so errors that only build up over a
            // second round show as well.
            EXPECT_EQ(LayerPixels(*back.picture->GetBackground()), LayerPixels(*picture->GetBackground()));
        }
        // Load, save, load again: the same picture.
        ASSERT_EQ(service.Save(Name(c.file), *back.picture, c.format, nullptr), 0);
        Loaded again = Load(service, Name(c.file));
        ASSERT_EQ(again.result, LoaderSrv::Loaded);
        if (c.exact) {
            EXPECT_EQ(LayerPixels(*again.picture->GetBackground()), LayerPixels(*back.picture->GetBackground()));
        }
    }
    // Each file was loaded twice and saved twice. The counter's name follows the file's extension,
    // hence JPG and TIF.
    EXPECT_EQ(shell.counts["LoadFileFormatJPG"], 2);
    EXPECT_EQ(shell.counts["SaveFileFormatTIF"], 2);
    EXPECT_EQ(shell.counts["LoadFileFormatVMI"], 2);
}

TEST_F(LoaderSrvTest, LayersComeBackInFileOrderWithTheirProperties)
{
    auto picture = MakePictureLoaderSrv(40, 30);
    AddObject(*picture, GPoint(3, 4), GSize(10, 8), "eerste", true, 25, 3);
    // The second object starts at x = -2 and ends below the picture, and it is hidden: neither its
    // rectangle nor its pixels may be clipped or dropped on the way.
    AddObject(*picture, GPoint(-2, 20), GSize(12, 12), "tweede", false, 0, 7);
    ASSERT_EQ(service.Save(Name("three.vmi"), *picture, 7, nullptr), 0);
    ASSERT_EQ(service.Save(Name("three.psd"), *picture, 14, nullptr), 0);
    for (const char* file : {"three.vmi", "three.psd"}) {
        SCOPED_TRACE(file);
        Loaded back = Load(service, Name(file));
        ASSERT_EQ(back.result, 0);
        ASSERT_EQ(back.picture->GetLayerCount(), 3);
        // From index 1, since index 0 is the background and has no object properties to compare.
        for (int i = 1; i < 3; ++i) {
            const LW::Layer* want = picture->GetLayer(i);
            const LW::Layer* got = back.picture->GetLayer(i);
            EXPECT_EQ(got->GetName(), want->GetName());
            EXPECT_EQ(got->GetRect(), want->GetRect());
            EXPECT_EQ(got->IsVisible(), want->IsVisible());
            EXPECT_EQ(got->GetMixTransp(), want->GetMixTransp());
            EXPECT_EQ(got->GetMixOp(), want->GetMixOp());
            EXPECT_EQ(LayerPixels(*got), LayerPixels(*want));
        }
        EXPECT_EQ(back.picture->GetActiveIndex(), 0);
        EXPECT_FALSE(back.picture->IsModified());
    }
}

TEST_F(LoaderSrvTest, KindChoosesThePictureClassAndResolutionsDefaultTo72)
{
    PNMORACLE_REQUIRE(kConvertLoaderSrv);
    ASSERT_EQ(RunTool({kConvertLoaderSrv, "-size", "8x6", "xc:red", "-units", "PixelsPerInch", "-density", "300x150",
                       dir.File("dpi.tif")}),
              0);
    ASSERT_EQ(RunTool({kConvertLoaderSrv, "-size", "8x6", "xc:red", "-depth", "8", dir.File("none.ppm")}), 0);
    // The rows with kinds 3 and 4 get the class asked for, and the unknown kind 9 falls back to 0.
    // The PPM has no place for a resolution and so loads with 72 by 72, while the unequal 300 by
    // 150 of the TIFF shows an exchange of the axes.
    const struct {
        const char* file;
        std::uint8_t kind;
        std::uint8_t wantKind;
        double x, y;
    } cases[] = {{"dpi.tif", 0, 0, 300, 150}, {"none.ppm", 3, 3, 72, 72}, {"none.ppm", 4, 4, 72, 72},
                 {"dpi.tif", 9, 0, 300, 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Loaded back = Load(service, Name(c.file), c.kind);
        ASSERT_EQ(back.result, 0);
        EXPECT_EQ(back.picture->GetKind(), c.wantKind);
        EXPECT_DOUBLE_EQ(back.picture->GetXResolution(), c.x);
        EXPECT_DOUBLE_EQ(back.picture->GetYResolution(), c.y);
    }
}

TEST_F(LoaderSrvTest, FailuresGiveTheirResults)
{
    WriteHostFile(dir.File("junk.png"), Bytes(100, 0x41));
    // A 2-bit BMP: a property of the format that the codec does not read.
    Bytes bmp(62 + 8, 0);
    // Writes a little-endian number at an offset, as the BMP headers hold them.
    const auto put32 = [&bmp](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bmp.size()));
    // The pixels begin after the file header of 14 bytes, the info header of 40 and 8 bytes for
    // two colours: 62. Two rows of 2 pixels at 2 bits, each padded to 4 bytes, make the remaining
    // 8.
    put32(10, 62);
    put32(14, 40);
    put32(18, 2);
    put32(22, 2);
    bmp[26] = 1;
    // Bits per pixel, the one value here that makes the file a variant the codec does not read;
    // the rest of the header is in order.
    bmp[28] = 2;
    WriteHostFile(dir.File("two.bmp"), bmp);
    EXPECT_EQ(Load(service, Name("missing.png")).result, LoaderSrv::Failed);
    EXPECT_EQ(Load(service, Name("junk.png")).result, LoaderSrv::Failed);
    Loaded two = Load(service, Name("two.bmp"));
    EXPECT_EQ(two.result, LoaderSrv::Unsupported);
    // The picture passed in is gone as well: a failed load may not leave the caller with the old
    // one.
    EXPECT_FALSE(two.picture);
    // The service only returns its result. Showing a message is left to the caller, and a load
    // that fails counts for no format.
    EXPECT_TRUE(shell.errors.empty());
    EXPECT_TRUE(shell.counts.empty());
}

// The tags read with a JPEG go to the picture, which frees them; a failing pixel read and a
// refused object free them too (ASan checks once and only once).
TEST_F(LoaderSrvTest, ExifBlockGoesToThePicture)
{
    PNMORACLE_REQUIRE("/usr/bin/exiftool");
    auto picture = MakePictureLoaderSrv(64, 48);
    ASSERT_EQ(service.Save(Name("e.jpg"), *picture, ImageFormatJPEG, nullptr), 0);
    // Writing a Make tag puts an EXIF block in the file for the load to find.
    ASSERT_EQ(RunTool({"/usr/bin/exiftool", "-q", "-overwrite_original", "-Make=Lumicam", "-Artist=",
                       dir.File("e.jpg")}),
              0);
    Loaded with = Load(service, Name("e.jpg"), 0, true);
    ASSERT_EQ(with.result, 0);
    EXPECT_NE(with.picture->GetExifTags(), nullptr);
    // The tags are read only if the caller asks for them and the setting allows it; this line
    // leaves out the first condition and the next load the second.
    EXPECT_EQ(Load(service, Name("e.jpg"), 0, false).picture->GetExifTags(), nullptr);
    settings.readExif = false;
    EXPECT_EQ(Load(service, Name("e.jpg"), 0, true).picture->GetExifTags(), nullptr);
    settings.readExif = true;

    // A header that reads and pixels that do not (a damaged data chunk): the picture is dropped.
    ASSERT_EQ(service.Save(Name("cut.png"), *picture, 10, nullptr), 0);
    // The damage is done in place, without changing the file's length, so the chunk walk still
    // finds every chunk where it was.
    Bytes bytes = ReadHostFile(dir.File("cut.png"));
    const std::string data(bytes.begin(), bytes.end());
    const std::size_t idat = data.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // The data begins 4 bytes after the "IDAT" name. The loop leaves its first 4 bytes alone and
    // flips the 32 after them. The image header chunk comes before this one, so the header read
    // succeeds and only the pixel read fails.
    for (std::size_t i = idat + 8; i < idat + 40; ++i)
        bytes[i] ^= 0x5A;
    WriteHostFile(dir.File("cut.png"), bytes);
    Loaded cut = Load(service, Name("cut.png"), 0, true);
    EXPECT_EQ(cut.result, LoaderSrv::Failed);
    // The picture was already made for the header's size by then and still has to be dropped.
    EXPECT_FALSE(cut.picture);
}

TEST_F(LoaderSrvTest, UsageCountersLeaveSkinsAndMediaAlone)
{
    const auto picture = MakePictureLoaderSrv(4, 4);
    std::filesystem::create_directories(dir.File("skins/wl"));
    std::filesystem::create_directories(dir.File("Media"));
    ASSERT_EQ(service.Save(Name("skins/wl/s.png"), *picture, 10, nullptr), 0);
    ASSERT_EQ(service.Save(Name("Media/m.png"), *picture, 10, nullptr), 0);
    ASSERT_EQ(service.Save(Name("p.png"), *picture, 10, nullptr), 0);
    // Emptying the name part leaves the test's own folder as the program folder, so skins and
    // Media lie directly below it.
    shell.programFolder = Name("x");
    shell.programFolder.SetName("");
    // The three saves above may have counted already; from here only loads do.
    shell.counts.clear();
    EXPECT_EQ(Load(service, Name("skins/wl/s.png")).result, 0);
    EXPECT_EQ(Load(service, Name("Media/m.png")).result, 0);
    EXPECT_TRUE(shell.counts.empty());
    // A file in the program folder itself still counts, so it is the two subfolders that are left
    // out and not the whole folder.
    EXPECT_EQ(Load(service, Name("p.png")).result, 0);
    EXPECT_EQ(shell.counts["LoadFileFormatPNG"], 1);
}

TEST(LoaderSrvUsageKey, OnlyLettersAndDigitsOfTheExtension)
{
    // The extension is put in capitals and stripped of everything but letters and digits, so j=pg
    // counts as JPG. An extension of which nothing is left, or none at all, gives an empty key.
    // The two bytes of the accented letter both drop out: PN2.
    const struct {
        const char* file;
        const char* key;
    } cases[] = {{"c:\\a\\photo.jpg", "LoadFileFormatJPG"}, {"photo.j=pg", "LoadFileFormatJPG"},
                 {"photo.Tif", "LoadFileFormatTIF"},      {"photo.[=]", ""},
                 {"photo", ""},                            {"photo.p\xC3\xA9n2", "LoadFileFormatPN2"}};
    for (const auto& c : cases)
        EXPECT_EQ(LoaderSrv::UsageKey("LoadFileFormat", c.file), GString(c.key)) << c.file;
}

TEST_F(LoaderSrvTest, SidecarAppliedOnLoadAndDeletedOnSave)
{
    auto picture = MakePictureLoaderSrv(40, 30);
    ASSERT_EQ(service.Save(Name("s.png"), *picture, 10, nullptr), 0);
    const std::string sidecar = "[Crop]\r\nLeft=0\r\nTop=0\r\nRight=20\r\nBottom=10\r\n";
    // With the setting on, the load applies the sidecar and the save deletes it; with it off, the
    // load ignores it and the save leaves it on the disk.
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        settings.jpx = on;
        // Written anew in each round, because the save of the round before may have deleted it.
        WriteHostFile(dir.File("s.jpx"), Bytes(sidecar.begin(), sidecar.end()));
        Loaded back = Load(service, Name("s.png"));
        ASSERT_EQ(back.result, 0);
        EXPECT_EQ(back.picture->GetJpx() != nullptr, on);
        ASSERT_EQ(service.Save(Name("s.png"), *picture, 10, nullptr), 0);
        EXPECT_EQ(Exists(dir.File("s.jpx")), !on);
    }
}

TEST_F(LoaderSrvTest, IconQuestionScalesACopy)
{
    PNMORACLE_REQUIRE("/usr/bin/icotool");
    // The longer side becomes 256 and the other is cut to a whole number: 200 * 256 / 300 = 170.
    // For 1000 x 3 the height would be 3 * 256 / 1000 = 0, so it is held at 1. In the last row the
    // answer is not yes: the save gives 3 and writes no file.
    const struct {
        int w, h;
        int answer;
        std::uint8_t result;
        const char* size;
    } cases[] = {{300, 200, LoaderShell::kAnswerYes, 0, "--width=256 --height=170"},
                 {1000, 3, LoaderShell::kAnswerYes, 0, "--width=256 --height=1"},
                 {300, 200, 4, 3, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        ::DeleteFileA(Name("i.ico").c_str());
        shell.questions.clear();
        shell.answer = c.answer;
        auto picture = MakePictureLoaderSrv(c.w, c.h);
        // The file is the picture's own, so a completed save clears the modified mark and a
        // declined one must leave it.
        picture->SetFileName(Name("i.ico"));
        picture->SetModified(true);
        EXPECT_EQ(service.Save(Name("i.ico"), *picture, 3, nullptr), c.result);
        ASSERT_EQ(shell.questions.size(), 1u);
        EXPECT_NE(shell.questions[0].find("In ico-bestandsindeling"), std::string::npos);
        EXPECT_NE(shell.questions[0].find("256 pixels worden opgeslagen! Wilt u doorgaan?"), std::string::npos);
        // The scaling is done on a copy; the open picture keeps its size whatever the answer.
        EXPECT_EQ(picture->GetSize(), GSize(c.w, c.h));
        EXPECT_EQ(picture->IsModified(), c.result != 0);
        EXPECT_EQ(Exists(dir.File("i.ico")), c.size != nullptr);
        if (!c.size)
            continue;
        // icotool lists the entries of the file with their sizes, which shows what was really
        // written and not what our own reader makes of it.
        RunTool({"/usr/bin/icotool", "-l", dir.File("i.ico")}, "", dir.File("list.txt"));
        const Bytes list = ReadHostFile(dir.File("list.txt"));
        EXPECT_NE(std::string(list.begin(), list.end()).find(c.size), std::string::npos);
    }
}

TEST_F(LoaderSrvTest, QuestionsByFormatAndLayers)
{
    auto plain = MakePictureLoaderSrv(20, 10);
    auto layered = MakePictureLoaderSrv(20, 10);
    AddObject(*layered, GPoint(2, 2), GSize(5, 5), "o", true, 0, 0);
    // The GIF row stands there twice because the question returns at every save and is not
    // remembered. The layered picture asks for JPEG, which cannot hold its object, but not for the
    // format that keeps layers.
    const struct {
        LW::Picture* picture;
        GImageFormat format;
        const char* file;
        std::vector<std::string> starts;
    } cases[] = {
        {plain.get(), 4, "q.gif", {"In gif-bestandsindeling kunnen maximaal 256 kleuren"}},
        {plain.get(), 4, "q.gif", {"In gif-bestandsindeling kunnen maximaal 256 kleuren"}},
        {plain.get(), 5, "q.jpg", {}},
        {plain.get(), 10, "q.png", {}},
        {layered.get(), 5, "l.jpg", {"Objecten en masker worden in dit formaat niet opgeslagen! Wilt u doorgaan?"}},
        {plain.get(), 12, "q.pgm", {"In pgm-bestandsindeling kunnen alleen afbeeldingen met 256 grijswaarden"}},
        {layered.get(), 7, "l.vmi", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        shell.questions.clear();
        ASSERT_EQ(service.Save(Name(c.file), *c.picture, c.format, nullptr), 0);
        // Stops here when the counts differ, so the loop below never indexes a question that was
        // not asked.
        ASSERT_EQ(shell.questions.size(), c.starts.size());
        for (std::size_t i = 0; i < c.starts.size(); ++i)
            EXPECT_EQ(shell.questions[i].rfind(c.starts[i], 0), 0u) << shell.questions[i];
    }
    // The layered picture keeps its layers; the file holds the flattened copy.
    EXPECT_EQ(layered->GetLayerCount(), 2);
    // The file has one layer although the picture in memory still has two.
    Loaded flat = Load(service, Name("l.jpg"));
    ASSERT_EQ(flat.result, 0);
    EXPECT_EQ(flat.picture->GetLayerCount(), 1);
}

TEST_F(LoaderSrvTest, EncoderValuesReachTheWriterAlsoAfterARebuild)
{
    auto picture = MakePictureLoaderSrv(200, 150);
    GParamSet low;
    low.SetInt("Quality", 20);
    GParamSet high;
    high.SetInt("Quality", 95);
    ASSERT_EQ(service.Save(Name("low.jpg"), *picture, 5, &low), 0);
    ASSERT_EQ(service.Save(Name("high.jpg"), *picture, 5, &high), 0);
    // The same picture at two qualities: the smaller file shows that the value passed with the
    // save reached the encoder.
    EXPECT_LT(ReadHostFile(dir.File("low.jpg")).size(), ReadHostFile(dir.File("high.jpg")).size());

    // A flat picture written as a layered one: the flatten rebuilds the image, and the caller's
    // compression still holds.
    auto flat = std::make_unique<LW::Picture>(GSize(200, 150));
    flat->GetBackground()->Fill(GColor(10, 20, 30, 255));
    // The object is hidden and one pixel large, so it does not change the outcome; it is there
    // only to make the save flatten.
    AddObject(*flat, GPoint(0, 0), GSize(1, 1), "o", false, 0, 0);
    GParamSet rle;
    rle.SetInt("Compression", 1);
    ASSERT_EQ(service.Save(Name("c.tga"), *flat, 17, &rle), 0);
    // One colour over the whole picture packs into very few runs. Uncompressed pixels take 3 or 4
    // bytes each, at least 90,000, so a file below 30,000 must have kept the run-length setting.
    EXPECT_LT(ReadHostFile(dir.File("c.tga")).size(), 200u * 150u);
}

// The picture's resolution reaches every format that has a place for it and reads back as it was;
// the formats without one read back as the default.
TEST_F(LoaderSrvTest, EveryFormatWithAResolutionWritesThePicturesOwn)
{
    const struct {
        GImageFormat format;
        const char* file;
        bool stores;
    } cases[] = {
        {ImageFormatBMP, "r.bmp", true}, {ImageFormatJPEG, "r.jpg", true}, {6, "r.kvb", true},   {7, "r.vmi", true},
        {9, "r.pcx", true},              {10, "r.png", true},              {14, "r.psd", true},  {18, "r.tif", true},
        {11, "r.ppm", false},            {15, "r.ras", false},             {17, "r.tga", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto picture = MakePictureLoaderSrv(9, 7);
        // Unequal values, so that an exchange of the axes fails as well, and neither is the
        // default 72.
        picture->SetResolution(300, 150);
        ASSERT_EQ(service.Save(Name(c.file), *picture, c.format, nullptr), 0);
        Loaded back = Load(service, Name(c.file));
        ASSERT_EQ(back.result, LoaderSrv::Loaded);
        EXPECT_DOUBLE_EQ(back.picture->GetXResolution(), c.stores ? 300 : 72);
        EXPECT_DOUBLE_EQ(back.picture->GetYResolution(), c.stores ? 150 : 72);
    }
}

// A bitmap's pixels per metre as read are written back: 2834 (72 dots per inch) stays 2834, in
// both directions.
TEST_F(LoaderSrvTest, ABitmapKeepsItsPixelsPerMetre)
{
    for (const std::uint32_t perMetre : {2834u, 2835u, 11811u}) {
        SCOPED_TRACE(perMetre);
        // 54 bytes of headers and one row: a single pixel of 3 bytes padded to 4.
        Bytes file(58, 0);
        const auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        file[0] = 'B';
        file[1] = 'M';
        put32(2, 58);
        put32(10, 54);
        put32(14, 40);
        put32(18, 1);
        put32(22, 1);
        file[26] = 1;
        file[28] = 24;
        // Offsets 38 and 42 hold the horizontal and the vertical pixels per metre.
        put32(38, perMetre);
        put32(42, perMetre);
        WriteHostFile(dir.File("in.bmp"), file);
        Loaded opened = Load(service, Name("in.bmp"));
        ASSERT_EQ(opened.result, LoaderSrv::Loaded);
        ASSERT_EQ(service.Save(Name("out.bmp"), *opened.picture, ImageFormatBMP, nullptr), 0);
        const Bytes written = ReadHostFile(dir.File("out.bmp"));
        // The file must reach past the second resolution field, which ends at byte 46, before it
        // is read below.
        ASSERT_GE(written.size(), 46u);
        const auto get32 = [&](std::size_t at) {
            return std::uint32_t(written[at]) | std::uint32_t(written[at + 1]) << 8 |
                   std::uint32_t(written[at + 2]) << 16 | std::uint32_t(written[at + 3]) << 24;
        };
        // 2835 reads as 72 dots per inch like 2834; 72 is written as 2834.
        const std::uint32_t expected = perMetre == 2835u ? 2834u : perMetre;
        // Dots per inch divided by 0.0254 and cut to a whole number give 72 / 0.0254 = 2834.6, so
        // 2834, and 300 / 0.0254 = 11811.02, so 11811.
        EXPECT_EQ(get32(38), expected);
        EXPECT_EQ(get32(42), expected);
    }
}

// A JPEG saved with its EXIF block carries no JFIF marker: the block's resolution entries take the
// picture's resolution, and they are read back when no JFIF resolution is there.
TEST_F(LoaderSrvTest, AJpegSavedWithItsExifBlockKeepsThePicturesResolution)
{
    PNMORACLE_REQUIRE(kConvertLoaderSrv);
    PNMORACLE_REQUIRE("/usr/bin/exiftool");
    ASSERT_EQ(RunTool({kConvertLoaderSrv, "-size", "16x8", "xc:red", "-units", "PixelsPerInch", "-density", "300x200",
                       dir.File("x.jpg")}),
              0);
    // The EXIF entries get the same 300 by 200 as the file has already, so the first load gives
    // these values whichever place it reads.
    ASSERT_EQ(RunTool({"/usr/bin/exiftool", "-q", "-overwrite_original", "-Make=Lumicam", "-XResolution=300",
                       "-YResolution=200", "-ResolutionUnit=inches", dir.File("x.jpg")}),
              0);
    Loaded opened = Load(service, Name("x.jpg"), 0, true);
    ASSERT_EQ(opened.result, LoaderSrv::Loaded);
    ASSERT_NE(opened.picture->GetExifTags(), nullptr);
    EXPECT_DOUBLE_EQ(opened.picture->GetXResolution(), 300);
    EXPECT_DOUBLE_EQ(opened.picture->GetYResolution(), 200);
    // Other values than the block came with: a save that copied the old entries unchanged would
    // read back 300 by 200.
    opened.picture->SetResolution(240, 120);
    // The KVB file holds a JPEG stream too, so it must treat the block in the same way.
    for (const auto& [format, file] : {std::pair<GImageFormat, const char*>{ImageFormatJPEG, "y.jpg"}, {6, "y.kvb"}}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(service.Save(Name(file), *opened.picture, format, nullptr), 0);
        Loaded back = Load(service, Name(file), 0, true);
        ASSERT_EQ(back.result, LoaderSrv::Loaded);
        EXPECT_DOUBLE_EQ(back.picture->GetXResolution(), 240);
        EXPECT_DOUBLE_EQ(back.picture->GetYResolution(), 120);
    }
    // The outside reader sees the same in the EXIF block.
    ASSERT_EQ(RunTool({"/usr/bin/exiftool", "-s3", "-XResolution", "-YResolution", dir.File("y.jpg")}, "",
                      dir.File("shown.txt")),
              0);
    const Bytes shown = ReadHostFile(dir.File("shown.txt"));
    // With -s3 the tool prints the bare values, one to a line, in the order asked for.
    EXPECT_EQ(std::string(shown.begin(), shown.end()), "240\n120\n");
}

// Only a save into the picture's own file clears its modified mark: a copy written under another
// name (the wallpaper, an export, a capture file) leaves the edits unsaved, whatever the picture's
// name is; the picture's name does not change either.
TEST_F(LoaderSrvTest, ACopyWrittenElsewhereKeepsTheModifiedMark)
{
    const struct {
        const char* name;
        const char* own;    // the picture's file name, "" for none
        const char* target; // where it is written
        bool modifiedAfter;
    } cases[] = {
        {"its own file", "own.png", "own.png", false},
        {"a copy elsewhere", "own.png", "copy.png", true},
        {"a copy in another format", "own.png", "copy.bmp", true},
        {"a picture without a file", "", "copy.png", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = MakePictureLoaderSrv(12, 9);
        // An empty name stands for a picture that was never saved or opened; it must stay without
        // a name after the copy is written.
        const GFileName own = *c.own ? Name(c.own) : GFileName();
        picture->SetFileName(own);
        picture->SetModified(true);
        // The target's extension picks the number of the format, since Save takes the format from
        // its argument.
        const GImageFormat format =
            std::string(c.target).find(".bmp") != std::string::npos ? GImageFormat(ImageFormatBMP) : GImageFormat(10);
        ASSERT_EQ(service.Save(Name(c.target), *picture, format, nullptr), 0);
        EXPECT_TRUE(Exists(dir.File(c.target)));
        EXPECT_EQ(picture->IsModified(), c.modifiedAfter);
        EXPECT_EQ(picture->GetFileName(), own);
    }
}

TEST_F(LoaderSrvTest, FailedWriteKeepsTheOldFileAndTheModifiedFlag)
{
    auto picture = MakePictureLoaderSrv(10, 10);
    ASSERT_EQ(service.Save(Name("w.png"), *picture, 10, nullptr), 0);
    // The content is kept to show that a later failure on the same name leaves it alone byte for
    // byte.
    const Bytes before = ReadHostFile(dir.File("w.png"));
    picture->SetModified(true);
    // A folder that does not exist: nothing can be written there.
    EXPECT_EQ(service.Save(Name("nofolder\\w.png"), *picture, 10, nullptr), 2);
    EXPECT_TRUE(picture->IsModified());
    // No codec has the number 99. The name is that of the existing file, so the refusal has to
    // come before that file is touched.
    EXPECT_EQ(service.Save(Name("w.png"), *picture, 99, nullptr), 2);
    EXPECT_EQ(ReadHostFile(dir.File("w.png")), before);
    // Only the first of the three saves counted.
    EXPECT_EQ(shell.counts["SaveFileFormatPNG"], 1);
}

// A failed save says why, in the user's words: the host's reasons by their error numbers, the
// codec's where no system call failed; a rarer error keeps its number.
TEST(LoaderSrvSaveFailure, TheReasonComesFromTheErrorNumberOrTheCodec)
{
    // A nonzero error number decides alone, even next to ImgOk; the codec's status matters only
    // when the number is 0. Several numbers share one text, such as a full disk and an exceeded
    // quota. EXDEV has no text of its own and shows its number, 18.
    const struct {
        int hostError;
        std::uint8_t status;
        const char* reason;
    } cases[] = {
        {EACCES, ImgReadWriteError, "u hebt geen recht om in deze map of dit bestand te schrijven"},
        {EROFS, ImgReadWriteError, "de map staat op een medium waarop alleen gelezen kan worden"},
        {ENOSPC, ImgReadWriteError, "de schijf is vol"},
        {EDQUOT, ImgReadWriteError, "de schijf is vol"},
        {ENOENT, ImgReadWriteError, "de map bestaat niet of neemt geen bestanden aan"},
        {ENOTDIR, ImgReadWriteError, "een deel van het pad is geen map, of er staat een map met deze naam"},
        {EISDIR, ImgReadWriteError, "een deel van het pad is geen map, of er staat een map met deze naam"},
        {ENAMETOOLONG, ImgReadWriteError, "de bestandsnaam is ongeldig"},
        {EIO, ImgOk, "de gegevens konden niet naar de schijf worden geschreven"},
        {EXDEV, ImgReadWriteError, "systeemfout 18"},
        {0, ImgNoMemory, "er is te weinig geheugen"},
        {0, ImgReadWriteError, "de gegevens konden niet naar de schijf worden geschreven"},
        {0, ImgLayerCount, "het beeld kon niet in dit bestandsformaat worden geschreven"},
        {0, ImgNoCodec, "het beeld kon niet in dit bestandsformaat worden geschreven"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hostError) + "/" + std::to_string(c.status));
        EXPECT_EQ(std::string(SaveFailureReason(c.hostError, c.status).c_str()), c.reason);
    }
}

// Saves that really fail, also for a user who may write anywhere: the message names the file and
// the reason; after a save that succeeds there is no failure left to tell.
TEST_F(LoaderSrvTest, AFailedSaveNamesTheFileAndWhy)
{
    auto picture = MakePictureLoaderSrv(10, 10);
    // Besides being a save that works, this makes the file that the first case below uses as if it
    // were a folder.
    ASSERT_EQ(service.Save(Name("plain.png"), *picture, 10, nullptr), 0);
    // Windows forms of names below a file and in a missing folder.
    const std::string plain = Name("plain.png").c_str();
    const std::string missing = Name("nofolder").c_str();
    // These fail by the form of the path and not by permissions: a file in the place of a folder,
    // a folder that is not there, and a name of 304 characters where the usual limit is 255.
    const struct {
        std::string file;
        const char* why;
    } cases[] = {
        {plain + "\\w.png", "een deel van het pad is geen map"},
        {missing + "\\w.png", "de map bestaat niet"},
        // A name beyond the host's limit.
        {std::string(Name(std::string(300, 'n') + ".png").c_str()), "de bestandsnaam is ongeldig"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(service.Save(GFileName(c.file.c_str()), *picture, 10, nullptr), 2);
        // Asked for straight after the save, because the service keeps the reason of the last save
        // only.
        const std::string message = service.GetSaveFailureMessage().c_str();
        // The file as the user's own system names it.
        EXPECT_EQ(message.rfind("Fout bij opslaan! Het bestand " + lwplatform::DisplayPath(c.file) + " is niet opgeslagen: ", 0),
                  0u)
            << message;
        EXPECT_NE(message.find(c.why), std::string::npos) << message;
    }
    // A name with no host form names no file.
    EXPECT_EQ(service.Save(GFileName(), *picture, 10, nullptr), 2);
    EXPECT_NE(std::string(service.GetSaveFailureMessage().c_str()).find("de bestandsnaam is ongeldig"), std::string::npos);
    ASSERT_EQ(service.Save(Name("plain.png"), *picture, 10, nullptr), 0);
    // After a success only the general text is left, without file or reason, so an earlier failure
    // cannot be shown again.
    EXPECT_EQ(std::string(service.GetSaveFailureMessage().c_str()), "Fout bij opslaan! Afbeeldingen is niet opgeslagen.");
}

TEST_F(LoaderSrvTest, LoadStreamRestoresThePositionAndFlattens)
{
    auto picture = MakePictureLoaderSrv(16, 12);
    AddObject(*picture, GPoint(1, 1), GSize(4, 4), "o", true, 0, 0);
    ASSERT_EQ(service.Save(Name("l.vmi"), *picture, 7, nullptr), 0);
    // Seven bytes of filler before the picture: a reader that took its offsets from the start of
    // the stream instead of from the current position would land in the wrong place.
    Bytes buffer(7, 0x55);
    const Bytes file = ReadHostFile(dir.File("l.vmi"));
    buffer.insert(buffer.end(), file.begin(), file.end());
    GMemStream stream(buffer.data(), static_cast<std::int32_t>(buffer.size()));
    ASSERT_TRUE(stream.Seek(7, 0));
    // The 7 here is the format's number and has nothing to do with the seven filler bytes.
    const std::unique_ptr<LW::Picture> loaded = service.LoadStream(stream, 7);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetLayerCount(), 1);
    // Flattened only now, after the file was saved with its layers, to get the pixels the loaded
    // picture must have.
    picture->Flatten();
    EXPECT_EQ(LayerPixels(*loaded->GetBackground()), LayerPixels(*picture->GetBackground()));
    // A fresh stream at position 0, so the PNG reader meets the filler bytes and no signature; the
    // outcome is a null picture.
    GMemStream wrong(buffer.data(), static_cast<std::int32_t>(buffer.size()));
    EXPECT_EQ(service.LoadStream(wrong, 10), nullptr);
}

TEST_F(LoaderSrvTest, ThumbnailsGiveSizesDepthAndPreview)
{
    PNMORACLE_REQUIRE(kConvertLoaderSrv);
    ASSERT_EQ(RunTool({kConvertLoaderSrv, "-size", "400x200", "gradient:red-blue", "-type", "Palette", dir.File("p.png")}), 0);
    auto picture = MakePictureLoaderSrv(400, 200);
    ASSERT_EQ(service.Save(Name("j.jpg"), *picture, 5, nullptr), 0);
    // Room for the largest preview that fits the 100 x 100 asked for, one 32-bit value to a pixel.
    std::vector<std::uint32_t> buffer(100 * 100, 0);
    const struct {
        const char* file;
        bool pixels;
        int bits;
        GImageFormat format;
        int pw, ph;
    } cases[] = {{"p.png", false, 8, 10, 0, 0}, {"p.png", true, 8, 10, 100, 50}, {"j.jpg", true, 24, 5, 100, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Thumbnail thumb;
        // A wrong width beforehand, so that the call has to overwrite it.
        thumb.width = 5;
        ASSERT_TRUE(service.LoadThumbnail(Name(c.file), thumb, c.pixels, GSize(100, 100), buffer.data()));
        EXPECT_EQ(thumb.width, 400);
        EXPECT_EQ(thumb.height, 200);
        EXPECT_EQ(thumb.bitsPerPixel, c.bits);
        EXPECT_EQ(thumb.format, c.format);
        EXPECT_EQ(thumb.previewWidth, c.pw);
        EXPECT_EQ(thumb.previewHeight, c.ph);
    }
    Thumbnail none;
    EXPECT_FALSE(service.LoadThumbnail(Name("missing.png"), none, false, GSize(100, 100), nullptr));
    EXPECT_EQ(none.width, 0);
}

TEST(LoaderSrvQueries, FormatTable)
{
    LoaderSrv service;
    // The numbers 0 and 19 lie just outside the range and must give "Unknown" and no abilities.
    // Writing, options and layers are separate properties: 13 has options without being writable,
    // and only 7 and 14 keep layers.
    const struct {
        GImageFormat format;
        const char* name;
        const char* ext;
        bool writable, options, layers;
    } cases[] = {
        {0, "Unknown", "Unknown", false, false, false},
        {1, "Windows Bitmap", "bmp", true, false, false},
        {2, "Windows Metafile", "wmf", false, false, false},
        {3, "Windows Icon", "ico", true, false, false},
        {4, "CompuServe GIF", "gif", true, true, false},
        {5, "JPEG-afbeelding", "jpg", true, true, false},
        {6, "Oskiv Bitmap", "kvb", true, false, false},
        {7, "Oskiv Lumidar Well Image", "vmi", true, false, true},
        {8, "Kodak Photo CD", "pcd", false, false, false},
        {9, "ZSoft Paintbrush", "pcx", true, false, false},
        {10, "Portable Network Graphics", "png", true, false, false},
        {11, "Portable Pixmap", "ppm", true, true, false},
        {12, "Portable Greymap", "pgm", true, true, false},
        {13, "Portable Bitmap", "pbm", false, true, false},
        {14, "Adobe Photoshop", "psd", true, true, true},
        {15, "Sun Rasterfile", "ras", true, false, false},
        {16, "Amiga Interchange Format", "lbm", false, false, false},
        {17, "Truevision (Targa)", "tga", true, true, false},
        {18, "Tagged Image File Format", "tif", true, true, false},
        {19, "Unknown", "Unknown", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.format));
        EXPECT_EQ(service.GetFormatName(c.format), GString(c.name));
        EXPECT_EQ(service.GetDefaultExtension(c.format), GString(c.ext));
        EXPECT_EQ(service.IsWritable(c.format), c.writable);
        EXPECT_EQ(service.HasEncoderOptions(c.format), c.options);
        EXPECT_EQ(service.KeepsLayers(c.format), c.layers);
        // Every format from 1 to 18 can be read, also those that cannot be written.
        EXPECT_EQ(service.IsReadable(c.format), c.format >= 1 && c.format <= 18);
    }
    EXPECT_EQ(service.GetExtensions(5), GString("jpg;jpe;jpeg;jfif"));
    EXPECT_EQ(service.GetFormats().size(), 18u);
}

TEST(LoaderSrvQueries, EncoderSetIsSharedAndEditedThroughTheDialog)
{
    LoaderSrv service;
    FakeDialogs dialogs;
    dialogs.encoderFormats = {4, 5, 11, 12, 14, 17, 18};
    GParamSet* jpeg = service.GetEncoderParams(5);
    ASSERT_NE(jpeg, nullptr);
    // Two requests give the same set, so a change made through one pointer holds for every later
    // user of the format.
    EXPECT_EQ(jpeg, service.GetEncoderParams(5));
    jpeg->SetInt("Quality", 33);
    // An image made after the change has to see the value, which shows that new images take it
    // from the shared set.
    std::unique_ptr<GImage> image(service.GetPool().NewImage());
    image->SetFormat(5);
    std::int32_t quality = 0;
    ASSERT_TRUE(image->GetEncoderParams()->GetInt("Quality", quality));
    EXPECT_EQ(quality, 33);

    dialogs.edit = [](GParamSet& set) { set.SetInt("Quality", 61); };
    // The dialog's edit sets 61 but the answer is a cancel, so the shared set must keep 33. The
    // call still returns true: that says there was a dialog for the format and not that it was
    // confirmed.
    dialogs.answer = LoaderDialogs::Cancelled;
    EXPECT_TRUE(service.EditEncoderOptions(5));
    service.GetEncoderParams(5)->GetInt("Quality", quality);
    EXPECT_EQ(quality, 33);
    dialogs.answer = LoaderDialogs::Confirmed;
    // The window is a made-up value that is only passed along; it may not be dereferenced.
    EXPECT_TRUE(service.EditEncoderOptions(5, reinterpret_cast<void*>(1)));
    service.GetEncoderParams(5)->GetInt("Quality", quality);
    EXPECT_EQ(quality, 61);
    // Formats 1 and 10 have no options to edit. Photo CD does have a dialog, but for loading, so
    // it is refused here as well.
    EXPECT_FALSE(service.EditEncoderOptions(1));
    EXPECT_FALSE(service.EditEncoderOptions(10));
    EXPECT_FALSE(service.EditEncoderOptions(8));
}

TEST_F(LoaderSrvTest, PhotoCdResolutionThroughTheDialog)
{
    FakeDialogs dialogs;
    // Builds the least a Photo CD file needs here: the signature at 2048 and the rotation at byte
    // 72, in an otherwise zeroed file of 786,432 bytes.
    const auto pack = [](std::uint8_t rotation) {
        Bytes bytes(786432, 0);
        const std::string ipi = "PCD_IPI";
        std::copy(ipi.begin(), ipi.end(), bytes.begin() + 2048);
        bytes[72] = rotation;
        return bytes;
    };
    WriteHostFile(dir.File("land.pcd"), pack(0));
    WriteHostFile(dir.File("port.pcd"), pack(1));
    // Cancelling the question about the resolution ends the load with a result of its own, apart
    // from a failure, and leaves no picture.
    dialogs.answer = LoaderDialogs::Cancelled;
    Loaded cancelled = Load(service, Name("land.pcd"));
    EXPECT_EQ(cancelled.result, LoaderSrv::Cancelled);
    EXPECT_FALSE(cancelled.picture);
    dialogs.answer = LoaderDialogs::Confirmed;
    dialogs.edit = [](GParamSet& set) { set.SetInt("Resolution", 2); };
    Loaded land = Load(service, Name("land.pcd"));
    ASSERT_EQ(land.result, 0);
    EXPECT_EQ(land.picture->GetSize(), GSize(384, 256));
    Loaded port = Load(service, Name("port.pcd"));
    ASSERT_EQ(port.result, 0);
    // The same resolution with rotation 1: width and height change places.
    EXPECT_EQ(port.picture->GetSize(), GSize(256, 384));
    // The dialog came up for each of the three loads, the cancelled one included; an earlier
    // answer does not silence it.
    EXPECT_EQ(dialogs.shown, (std::vector<GImageFormat>{8, 8, 8}));
}

// --- mask files

namespace {

// A picture whose selection has sample (x + 3y) & 255 where x + y is odd.
std::unique_ptr<LW::Picture> SelectedPicture(int w, int h)
{
    auto picture = MakePictureLoaderSrv(w, h);
    Selection* selection = picture->GetSelection();
    unsigned char* bits = selection->GetBits();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bits[y * w + x] = static_cast<unsigned char>((x + y) % 2 ? (x + 3 * y) & 255 : 0);
    // The samples were written straight into the buffer, so the bounds have to be computed again
    // before anything relies on them.
    selection->UpdateBounds();
    return picture;
}

// A copy of the samples, row after row without padding, so that a later change of the selection
// does not alter what was taken.
std::vector<unsigned char> Samples(const LW::Picture& picture)
{
    const Selection* selection = picture.GetSelection();
    return std::vector<unsigned char>(selection->GetBits(),
                                      selection->GetBits() + selection->GetWidth() * selection->GetHeight());
}

} // namespace

TEST_F(LoaderSrvTest, MaskRoundTripMatchesTheFileLayout)
{
    auto picture = SelectedPicture(5, 3);
    // The extension asked for is replaced: the mask goes to sel.vmm and nothing appears under
    // sel.msk.
    ASSERT_TRUE(service.SaveMask(Name("sel.msk"), picture.get()));
    EXPECT_FALSE(Exists(dir.File("sel.msk")));
    // The file is the four letters, width and height as big-endian 16-bit numbers, a zero byte and
    // then one byte per sample: 9 + 15 = 24 bytes for 5 x 3.
    Bytes want = {'V', 'M', 'M', 'F', 0, 5, 0, 3, 0};
    for (unsigned char s : Samples(*picture))
        want.push_back(s);
    EXPECT_EQ(ReadHostFile(dir.File("sel.vmm")), want);

    auto other = MakePictureLoaderSrv(5, 3);
    ASSERT_TRUE(service.LoadMask(Name("sel.vmm"), other.get()));
    EXPECT_EQ(Samples(*other), Samples(*picture));
    EXPECT_EQ(other->GetSelection()->GetSelectionBounds(), picture->GetSelection()->GetSelectionBounds());
    EXPECT_TRUE(shell.errors.empty());

    auto none = MakePictureLoaderSrv(5, 3);
    // Without a selection there is nothing to save, and the call returns false just as it does for
    // a null picture.
    EXPECT_FALSE(service.SaveMask(Name("none.vmm"), none.get()));
    EXPECT_FALSE(service.SaveMask(Name("none.vmm"), nullptr));
    EXPECT_FALSE(service.LoadMask(Name("sel.vmm"), nullptr));
}

TEST_F(LoaderSrvTest, MasksOfAnotherSizeArePlacedTopLeftAndClipped)
{
    auto big = SelectedPicture(8, 6);
    auto small = SelectedPicture(3, 2);
    ASSERT_TRUE(service.SaveMask(Name("big.vmm"), big.get()));
    ASSERT_TRUE(service.SaveMask(Name("small.vmm"), small.get()));

    auto picture = MakePictureLoaderSrv(5, 4);
    // Everything is selected first, so the samples outside the 3 x 2 mask can only be 0 if the
    // load clears them.
    picture->GetSelection()->SelectAll();
    ASSERT_TRUE(service.LoadMask(Name("small.vmm"), picture.get()));
    const std::vector<unsigned char> got = Samples(*picture);
    // The mask lies in the top left corner. Its rows are 3 wide and the picture's 5, so each side
    // has its own index.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(got[y * 5 + x], x < 3 && y < 2 ? Samples(*small)[y * 3 + x] : 0) << x << "," << y;
    ASSERT_TRUE(service.LoadMask(Name("big.vmm"), picture.get()));
    const std::vector<unsigned char> clipped = Samples(*picture);
    // Here the mask is the wider one: of each row of 8 the first 5 samples are used, and the last
    // two rows are dropped.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(clipped[y * 5 + x], Samples(*big)[y * 8 + x]);
}

TEST_F(LoaderSrvTest, BadMaskFilesShowTheirMessagesAndKeepTheSelection)
{
    const std::string format = LoadGStr(MaskFormatStringId).c_str();
    const std::string error = LoadGStr(LoadErrorStringId).c_str();
    // A header that cannot be right (no width, wrong letters, too few bytes) gives the message
    // about the format and then the general one. A sound header with too few samples after it, or
    // no file at all, gives only the general one.
    const struct {
        const char* file;
        Bytes bytes;
        std::vector<std::string> messages;
    } cases[] = {
        {"w0.vmm", {'V', 'M', 'M', 'F', 0, 0, 0, 3, 0, 1, 2, 3}, {format, error}},
        {"magic.vmm", {'V', 'M', 'M', 'X', 0, 1, 0, 1, 0, 1}, {format, error}},
        {"head.vmm", {'V', 'M', 'M'}, {format, error}},
        {"short.vmm", {'V', 'M', 'M', 'F', 0, 4, 0, 4, 0, 1, 2, 3}, {error}},
        // A lying header on a short file: nothing is allocated for its 4 GB.
        {"liar.vmm", {'V', 'M', 'M', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 0, 9}, {error}},
        {"missing.vmm", {}, {error}},
    };
    auto picture = SelectedPicture(4, 4);
    const std::vector<unsigned char> before = Samples(*picture);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // An empty list of bytes means that the file is not made at all.
        if (!c.bytes.empty())
            WriteHostFile(dir.File(c.file), c.bytes);
        shell.errors.clear();
        // Begun just before the load, so that only allocations from here on count towards the
        // limit of 1 MiB.
        AllocationWatch watch;
        EXPECT_FALSE(service.LoadMask(Name(c.file), picture.get()));
        EXPECT_LT(watch.LargestBytes(), 1u << 20);
        EXPECT_EQ(shell.errors, c.messages);
        // The old selection survives every failure, so the file must be checked in full before the
        // selection is changed.
        EXPECT_EQ(Samples(*picture), before);
    }
}

TEST_F(LoaderSrvTest, MaskSaveRefusesWideningAndKeepsTheOldFile)
{
    auto picture = SelectedPicture(4, 4);
    ASSERT_TRUE(service.SaveMask(Name("keep.vmm"), picture.get()));
    const Bytes before = ReadHostFile(dir.File("keep.vmm"));
    // The width field has 16 bits and ends at 65,535. Cut down to it, 70,000 would be written as
    // 4,464, so the save has to refuse.
    auto wide = std::make_unique<LW::Picture>(GSize(70000, 1));
    wide->GetSelection()->SelectAll();
    EXPECT_FALSE(service.SaveMask(Name("keep.vmm"), wide.get()));
    EXPECT_EQ(ReadHostFile(dir.File("keep.vmm")), before);
    // A folder in the way of the rename: the old content stays and nothing is left behind.
    ::CreateDirectoryA(Name("dir.vmm").c_str(), nullptr);
    EXPECT_FALSE(service.SaveMask(Name("dir.vmm"), picture.get()));
    // Temporary files are known by their name beginning with ~lw; none may remain after the failed
    // rename.
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("")))
        EXPECT_EQ(entry.path().filename().string().rfind("~lw", 0), std::string::npos) << entry.path();
}

namespace {

// Counts the opens of one host file by anything in the process (the codecs' own opens included),
// through the kernel's file events; the events of an open are queued before the open returns. The
// kernel merges an event into the same one unread before it: closes are watched too, so that the
// opens of a file opened, closed and opened again stay apart.
class OpenCountOfLoad {
public:
    // Nonblocking, because Take reads until the queue is empty; a blocking read would wait there
    // for an event that never comes.
    explicit OpenCountOfLoad(const std::string& hostPath) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // The file must exist by now. The watch follows the file itself and not its name, so it
        // has to be set after the save that creates the file.
        if (m_fd >= 0)
            m_watch = ::inotify_add_watch(m_fd, hostPath.c_str(), IN_OPEN | IN_CLOSE);
    }
    ~OpenCountOfLoad()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Not copied, since the destructor closes the descriptor and a second owner would close it
    // again.
    OpenCountOfLoad(const OpenCountOfLoad&) = delete;
    OpenCountOfLoad& operator=(const OpenCountOfLoad&) = delete;

    // To be asked before counting: without a working watch Take gives 0, which would look like no
    // opens at all.
    bool Watching() const { return m_fd >= 0 && m_watch >= 0; }
    // The opens since the last call.
    int Take()
    {
        int opens = 0;
        // Aligned for the event structure, because the bytes read are used as such in place.
        alignas(inotify_event) char events[4096];
        for (;;) {
            const ssize_t got = ::read(m_fd, events, sizeof events);
            // An empty queue makes the read fail with -1, which is the normal way out of the loop.
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->mask & IN_OPEN)
                    ++opens;
                // Events vary in length: after the fixed part come len bytes of name, so a fixed
                // step could land in the middle of one.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return opens;
    }

private:
    int m_fd = -1;
    int m_watch = -1;
};

} // namespace

// A load opens the picture's file once: the header read, the early pixel check and the pixel read
// all read the one open file, whether the codec reads a stream (JPEG) or its own file (PNG,
// TIFF). The sidecar is a file of its own, read with one open of its own for all its keys.
TEST_F(LoaderSrvTest, LoadOpensThePictureFileOnce)
{
    struct Case {
        GImageFormat format;
        const char* file;
        bool exif;
    };
    const Case cases[] = {{ImageFormatJPEG, "o.jpg", true}, {10, "o.png", false}, {18, "o.tif", false}};
    settings.jpx = true;
    const std::string sidecar = "[Crop]\r\nLeft=0\r\nTop=0\r\nRight=20\r\nBottom=10\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto picture = MakePictureLoaderSrv(61, 47, 3);
        ASSERT_EQ(service.Save(Name(c.file), *picture, c.format, nullptr), 0);
        // The first character of the file name is its whole stem, so every case writes o.jpx next
        // to its picture.
        WriteHostFile(dir.File(std::string(c.file, 1) + ".jpx"), Bytes(sidecar.begin(), sidecar.end()));

        // Both watches begin after the files are written, so the opens of the save are not
        // counted.
        OpenCountOfLoad pictureOpens(dir.File(c.file));
        OpenCountOfLoad sidecarOpens(dir.File(std::string(c.file, 1) + ".jpx"));
        ASSERT_TRUE(pictureOpens.Watching());
        ASSERT_TRUE(sidecarOpens.Watching());
        Loaded back = Load(service, Name(c.file), 0, c.exif);
        ASSERT_EQ(back.result, LoaderSrv::Loaded);
        EXPECT_EQ(pictureOpens.Take(), 1);
        EXPECT_EQ(sidecarOpens.Take(), 1);
        // Shows that the one open of the sidecar did lead to its being applied.
        EXPECT_NE(back.picture->GetJpx(), nullptr);
        EXPECT_EQ(back.picture->GetFormat(), c.format);
    }
}

// The image itself: a header read, the early check and the pixel read of the same name read one
// open file; a pixel read of another name opens that file; after the pixel read the file is
// closed (a second pixel read opens it again).
TEST_F(LoaderSrvTest, ImageKeepsTheHeaderReadsFileForThePixelRead)
{
    auto picture = MakePictureLoaderSrv(40, 30, 5);
    ASSERT_EQ(service.Save(Name("k.jpg"), *picture, ImageFormatJPEG, nullptr), 0);
    ASSERT_EQ(service.Save(Name("k2.jpg"), *picture, ImageFormatJPEG, nullptr), 0);
    OpenCountOfLoad opens(dir.File("k.jpg"));
    OpenCountOfLoad otherOpens(dir.File("k2.jpg"));
    ASSERT_TRUE(opens.Watching());
    ASSERT_TRUE(otherOpens.Watching());

    std::unique_ptr<GImage> image(service.GetPool().NewImage());
    ASSERT_EQ(image->Load(Name("k.jpg")), ImgOk);
    // The image does not supply the pixel memory itself. After the header read gives the layer,
    // the caller hands it a buffer of 40 x 30 values of 32 bits, which must outlive the pixel
    // reads below.
    std::vector<std::uint32_t> memory(40 * 30);
    image->GetLayers()[0].pixels = reinterpret_cast<std::uint8_t*>(memory.data());
    image->GetLayers()[0].bitsPerPixel = 32;
    ASSERT_EQ(image->CheckPixelRead(Name("k.jpg")), ImgOk);
    ASSERT_EQ(image->ReadPixels(Name("k.jpg")), ImgOk);
    // One open for three calls: the header read leaves the file open, and the check and the pixel
    // read use it.
    EXPECT_EQ(opens.Take(), 1);
    const std::vector<std::uint32_t> first = memory;

    ASSERT_EQ(image->ReadPixels(Name("k.jpg")), ImgOk);
    // Take starts again from zero each time, so this 1 is the open of the second pixel read alone.
    EXPECT_EQ(opens.Take(), 1);
    EXPECT_EQ(memory, first);

    // Both files were saved from the same picture, so the pixels must come out equal and only the
    // counts tell which file was read.
    ASSERT_EQ(image->ReadPixels(Name("k2.jpg")), ImgOk);
    EXPECT_EQ(otherOpens.Take(), 1);
    EXPECT_EQ(opens.Take(), 0);
    EXPECT_EQ(memory, first);
}
