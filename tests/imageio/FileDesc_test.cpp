// File descriptors on a fixture folder: texts, image information, EXIF summary, hints, sorting and
// the drawn thumbnail read back from a memory DC.
#include "imageio/FileDesc.h"

#include "LoaderTestSupport.h"
#include "PNMOracle.h"
#include "TiffBytes.h"
#include "document/Picture.h"
#include "imageio/DescriptION.h"
#include "imageio/LoaderSrv.h"
#include "imageio/PidlHelpers.h"
#include "platform/win32/WinDate.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinUser.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QLocale>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <utime.h>

using namespace loadertest;
using pnmoracle::RunTool;
using pnmoracle::TempDir;

namespace {

// A descriptor of a host file through the shell's lists, loaded.
std::unique_ptr<FileDesc> Describe(const std::string& host, const char* name = nullptr)
{
    const std::string windows = lwplatform::FromHostPath(host);
    LPITEMIDLIST absolute = ILCreateFromPathA(windows.c_str());
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which this function cannot
    // do.
    EXPECT_NE(absolute, nullptr);
    auto desc = std::make_unique<FileDesc>(nullptr, nullptr, absolute);
    // The name defaults to the last part of the path; a caller can pass another, as the sorting
    // test does to get a ".." entry out of an ordinary folder.
    desc->SetDisplayName(name ? name : std::filesystem::path(host).filename().c_str());
    desc->LoadInfo();
    return desc;
}

// Opening the stream truncates the file, so repeated calls on one path set its size anew, and the
// temporary stream closes at the end of the statement, so the bytes are written out before a
// descriptor looks at the file.
void WriteBytes(const std::string& path, std::size_t count)
{
    std::ofstream(path, std::ios::binary) << std::string(count, 'x');
}

// Makes its own loader service the current one for the length of a test. TearDown runs before the
// members are destroyed, so the global pointer is cleared while the service still exists.
class FileDescTest : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentLoaderSrv(&service); }
    void TearDown() override { SetCurrentLoaderSrv(nullptr); }
    TempDir dir;
    FakeShell shell;
    LoaderSrv service;
};

} // namespace

TEST_F(FileDescTest, SizeTextsAndFolders)
{
    // Sizes are whole kilobytes rounded down, 1536 giving 1 and 2048 giving 2, except that a file
    // with content shows at least 1: 1023 bytes are "1 KB" and only the empty file is "0 KB".
    const struct {
        std::size_t bytes;
        const char* text;
    } cases[] = {{1, "1 KB"}, {1023, "1 KB"}, {1024, "1 KB"}, {1536, "1 KB"}, {2048, "2 KB"}, {0, "0 KB"}};
    for (const auto& c : cases) {
        WriteBytes(dir.File("f.bin"), c.bytes);
        auto desc = Describe(dir.File("f.bin"));
        EXPECT_EQ(desc->GetSizeText().str(), c.text) << c.bytes;
        EXPECT_FALSE(desc->IsFolder());
        // The content is a run of 'x', no picture, so the dimensions stay empty and no thumbnail
        // can be made.
        EXPECT_FALSE(desc->HasImageInfo());
        EXPECT_EQ(desc->GetDimensionsText().str(), "");
        EXPECT_FALSE(desc->MakeThumbnail(40, 40));
    }
    std::filesystem::create_directory(dir.File("sub"));
    auto folder = Describe(dir.File("sub"));
    EXPECT_TRUE(folder->IsFolder());
    EXPECT_EQ(folder->GetSizeText().str(), "");
    EXPECT_EQ(folder->GetTypeText().str(), "Bestandsmap");
    EXPECT_EQ(folder->GetIconIndex(), lwplatform::IconFolder);
    // A path whose search fails: zeroed find data, no texts.
    auto missing = Describe(dir.File("gone.jpg"));
    EXPECT_EQ(missing->GetSizeText().str(), "");
    EXPECT_EQ(missing->GetDateText().str(), "");
    EXPECT_FALSE(missing->IsFolder());
    EXPECT_FALSE(missing->HasImageInfo());
}

TEST_F(FileDescTest, ImageInformationDateAndHint)
{
    auto picture = std::make_unique<LW::Picture>(GSize(640, 480));
    FillPattern(*picture->GetBackground());
    // Two different values, so that exchanged axes would show up in the hint's dpi line.
    picture->SetResolution(300, 150);
    ASSERT_EQ(service.Save(lwplatform::FromHostPath(dir.File("p.jpg")).c_str(), *picture, 5, nullptr), 0);
    // A fixed modification time: 2021-03-04 05:06 UTC.
    const utimbuf times{1614834360, 1614834360};
    // Set after the save, which would otherwise stamp the file with the current time, and before
    // Describe reads it.
    ASSERT_EQ(utime(dir.File("p.jpg").c_str(), &times), 0);

    DescriptION descriptions;
    SetCurrentDescriptION(&descriptions);
    ASSERT_TRUE(descriptions.SetDescription(AnsiString(lwplatform::FromHostPath(dir.File("p.jpg"))), "Strand"));
    // The descriptions are current only while the descriptor loads; the text is asked for after
    // they are taken away again, so it has to come from the descriptor itself.
    auto desc = Describe(dir.File("p.jpg"));
    SetCurrentDescriptION(nullptr);

    EXPECT_TRUE(desc->HasImageInfo());
    EXPECT_TRUE(desc->IsJpeg());
    EXPECT_EQ(desc->GetDimensionsText().str(), "640x480x16M JPEG-afbeelding");
    EXPECT_EQ(desc->GetIconIndex(), lwplatform::IconPicture);
    // The expected text is built from the local time zone and the system's short formats, so the
    // test does not depend on the settings of the machine it runs on.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(1614834360).toLocalTime();
    const std::string want = QLocale::system().toString(local.date(), QLocale::ShortFormat).toStdString() + " " +
                             QLocale::system().toString(local.time(), QLocale::ShortFormat).toStdString();
    EXPECT_EQ(desc->GetDateText().str(), want);
    EXPECT_EQ(desc->GetDescription().str(), "Strand");
    const std::string hint = desc->GetHint().str();
    // rfind with position 0 can match only at the start, so this checks that the name is the
    // hint's first line.
    EXPECT_EQ(hint.rfind("p.jpg\n", 0), 0u) << hint;
    EXPECT_NE(hint.find("\n640x480x16M JPEG-afbeelding"), std::string::npos) << hint;
    EXPECT_NE(hint.find("\n300.00; 150.00 dpi"), std::string::npos) << hint;
    // Seven characters are the line break and the six letters of the description, which must be
    // the last line.
    EXPECT_EQ(hint.substr(hint.size() - 7), "\nStrand");
}

TEST(FileDescColours, NamesByDepth)
{
    // Up to 8 bits the name is the plain count of colours, 2 to the power of the depth; 15 and 16
    // bits are given in thousands. 32 bits share the name of 24, and a depth outside the list, 12
    // or 0 here, gives "?".
    const struct {
        int bits;
        const char* name;
    } cases[] = {{1, "2"}, {2, "4"}, {4, "16"}, {8, "256"}, {12, "?"}, {15, "32k"}, {16, "64k"}, {24, "16M"}, {32, "16M"}, {0, "?"}};
    for (const auto& c : cases)
        EXPECT_STREQ(ColorNameOfDepth(c.bits), c.name) << c.bits;
}

TEST_F(FileDescTest, ExifSummaryLinesAsTheFileHasThem)
{
    PNMORACLE_REQUIRE("/usr/bin/exiftool");
    auto picture = std::make_unique<LW::Picture>(GSize(64, 48));
    FillPattern(*picture->GetBackground());
    ASSERT_EQ(service.Save(lwplatform::FromHostPath(dir.File("e.jpg")).c_str(), *picture, 5, nullptr), 0);
    // The tags come from exiftool, not from the code under test. "-Artist=" with nothing after it
    // leaves the file without that tag, so the summary must have no line for it.
    ASSERT_EQ(RunTool({"/usr/bin/exiftool", "-q", "-overwrite_original", "-Make=Lumicam", "-Model=Lumi L1", "-Artist=",
                       "-FNumber=2.8", dir.File("e.jpg")}),
              0);
    auto desc = Describe(dir.File("e.jpg"));
    ASSERT_TRUE(desc->MakeThumbnail(32, 32));
    const std::string summary = desc->GetExifSummary().c_str();
    EXPECT_NE(summary.find("\nMake: Lumicam"), std::string::npos) << summary;
    EXPECT_NE(summary.find("\nModel: Lumi L1"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("Artist"), std::string::npos) << summary;
    // Only the tag's name is checked, not how its value is written.
    EXPECT_NE(summary.find("FNumber"), std::string::npos) << summary;
    // In the hint an empty line sets the EXIF lines apart from the texts above them, and Make is
    // the first of them.
    EXPECT_NE(desc->GetHint().str().find("\n\nMake: Lumicam"), std::string::npos);
}

TEST_F(FileDescTest, SortingRules)
{
    // The names mix upper and lower case so that a comparison by character code would show: it
    // would put "Zeta" before "alpha".
    WriteBytes(dir.File("b.txt"), 3000);
    WriteBytes(dir.File("A.txt"), 10);
    std::filesystem::create_directory(dir.File("Zeta"));
    std::filesystem::create_directory(dir.File("alpha"));
    std::vector<std::unique_ptr<FileDesc>> entries;
    for (const char* name : {"b.txt", "Zeta", "A.txt", "alpha"})
        entries.push_back(Describe(dir.File(name)));
    // Index 4, after b.txt, Zeta, A.txt and alpha at 0 to 3; the direct comparisons below rely on
    // these positions.
    entries.push_back(Describe(dir.File("alpha"), ".."));
    // Sorts pointers and joins the names in the resulting order. The direction goes into Compare
    // and the result is not reversed afterwards, since ".." has to stay in front both ways; the
    // sort is stable, so entries that compare equal keep their order in the list.
    const auto order = [&](unsigned criterion, bool forward) {
        std::vector<FileDesc*> sorted;
        for (auto& e : entries)
            sorted.push_back(e.get());
        std::stable_sort(sorted.begin(), sorted.end(), [&](FileDesc* a, FileDesc* b) {
            return a->Compare(b, criterion, forward) < 0;
        });
        std::string names;
        for (FileDesc* e : sorted)
            names += e->GetDisplayName().str() + " ";
        return names;
    };
    // Forward puts files before folders and backward folders before files: the grouping turns
    // round with the names, and only ".." keeps its place. Upper and lower case make no
    // difference.
    EXPECT_EQ(order(scrName, true), ".. A.txt b.txt alpha Zeta ");
    EXPECT_EQ(order(scrName, false), ".. Zeta alpha b.txt A.txt ");
    // The first 15 characters cover "..", A.txt with 10 bytes and b.txt with 3000, each with its
    // space; the order of the two folders by size is left open.
    EXPECT_EQ(order(scrFileSize, true).substr(0, 15), ".. A.txt b.txt ");
    EXPECT_EQ(entries[0]->Compare(entries[2].get(), scrNone, true), 0);
    // The direction does not alter the sign against "..": b.txt comes after it going forward, and
    // ".." comes before b.txt going backward.
    EXPECT_EQ(entries[0]->Compare(entries[4].get(), scrName, true), 1);
    EXPECT_EQ(entries[4]->Compare(entries[0].get(), scrName, false), -1);

    // The image criteria compare only within one class.
    EditorFileDesc editor(nullptr);
    // A width far from that of a text file, so that the zeros below come from the difference in
    // class and not from equal widths.
    editor.GetThumbnailRecord().width = 5000;
    EXPECT_EQ(editor.Compare(entries[0].get(), scrImgWidth, true), 0);
    EXPECT_EQ(entries[0]->Compare(&editor, scrImgWidth, false), 0);
}

// A descriptor without a picture has only its name to show; the further lines appear once a
// picture is set and LoadInfo has run. The picture is declared first and so outlives the
// descriptor that is given its address.
TEST(EditorFileDescTexts, HintAndDimensions)
{
    LW::Picture picture(GSize(30, 20));
    picture.SetResolution(96, 72);
    EditorFileDesc desc(nullptr);
    desc.SetDisplayName("open.png");
    EXPECT_EQ(desc.GetHint().str(), "open.png");
    EXPECT_EQ(desc.GetDimensionsText().str(), "");
    desc.SetPicture(&picture);
    desc.LoadInfo();
    EXPECT_TRUE(desc.HasImageInfo());
    // The literal is split after \xB6 because a hex escape takes every hex digit that follows, and
    // the "ff" of the word would be read as part of it. Unlike a file's, this dimensions line has
    // no type name after the colours.
    EXPECT_EQ(desc.GetHint().str(), "open.png\n [ Ge\xC3\xB6" "ffnet ]\n30x20x16M\n96.00; 72.00 dpi");
    EXPECT_TRUE(desc.MakeThumbnail(10, 10));
    // Asked again for the same size with nothing changed in between, the call reports false.
    EXPECT_FALSE(desc.MakeThumbnail(10, 10));
}

// The drawn thumbnail, read back: the preview centred below the info line, the frame dark at the
// top and left and light at the bottom and right, the gamma applied to the preview.
TEST_F(FileDescTest, DrawnThumbnailReadBack)
{
    auto picture = std::make_unique<LW::Picture>(GSize(40, 20));
    // One even grey, so that scaling leaves the value at 64 and the pixel read back depends on the
    // gamma alone.
    picture->GetBackground()->Fill(GColor(64, 64, 64, 255));
    ASSERT_EQ(service.Save(lwplatform::FromHostPath(dir.File("g.png")).c_str(), *picture, 10, nullptr), 0);
    // Three tables of 256 entries, one after another for each channel. Entry i is 2i - 1, with 0
    // kept at 0 and everything from 128 up at 255; the grey of 64 becomes 127.
    shell.gamma.resize(768);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            shell.gamma[c * 256 + i] = static_cast<std::uint8_t>(std::min(255, i * 2 - (i > 0 ? 1 : 0)));
    auto desc = Describe(dir.File("g.png"));
    ASSERT_TRUE(desc->MakeThumbnail(20, 20));
    // 40 by 20 fitted into 20 by 20 keeps its proportions: the width fills the box and the height
    // is halved to 10.
    EXPECT_EQ(desc->GetThumbnail()->previewWidth, 20);
    EXPECT_EQ(desc->GetThumbnail()->previewHeight, 10);

    HDC dc = ::CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 60;
    info.bmiHeader.biHeight = -60;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP target = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(target, nullptr);
    HGDIOBJ old = ::SelectObject(dc, target);
    // Restores the background before a drawing, so that pixels left by the one before cannot
    // satisfy the checks. The three channels are equal, which makes the value 128, 128, 128 in
    // either byte order.
    const auto fill = [&] {
        for (int i = 0; i < 60 * 60; ++i)
            static_cast<std::uint32_t*>(bits)[i] = 0x00808080;
    };
    struct Case {
        bool infoLine;
        int x, y;
    };
    // The preview's top left corner: (60 - 20) / 2 = 20 across and (60 - 10) / 2 = 25 down. With
    // the info line it sits 6 lower, which is the centre of what remains when 12 rows at the top
    // are taken: 12 + (48 - 10) / 2 = 31.
    for (const Case& c : {Case{false, 20, 25}, Case{true, 20, 31}}) {
        fill();
        ASSERT_TRUE(desc->DrawThumbnail(0, 0, 60, 60, false, c.infoLine, dc));
        EXPECT_EQ(::GetPixel(dc, c.x, c.y), RGB(127, 127, 127)) << c.infoLine;
        // The frame lies just outside the preview, which covers x to x + 19 and y to y + 9. Probed
        // are the top left corner, the left edge at the last row, the bottom right corner and the
        // right edge at the first row; two pixels to the left there is background again, so the
        // frame is one pixel wide.
        EXPECT_EQ(::GetPixel(dc, c.x - 1, c.y - 1), RGB(0, 0, 0));
        EXPECT_EQ(::GetPixel(dc, c.x - 1, c.y + 9), RGB(0, 0, 0));
        EXPECT_EQ(::GetPixel(dc, c.x + 20, c.y + 10), RGB(255, 255, 255));
        EXPECT_EQ(::GetPixel(dc, c.x + 20, c.y), RGB(255, 255, 255));
        EXPECT_EQ(::GetPixel(dc, c.x - 2, c.y), RGB(128, 128, 128));
    }
    // The info line is drawn (rows not background) in the highlight colour when selected.
    fill();
    ASSERT_TRUE(desc->DrawThumbnail(0, 0, 60, 60, true, true, dc));
    bool drawn = false;
    bool highlight = false;
    // Only the rows above the preview, whose frame starts at row 30, and without the outermost
    // pixels, so that neither preview nor frame can be taken for text.
    for (int y = 1; y < 12; ++y)
        for (int x = 1; x < 59; ++x) {
            const COLORREF p = ::GetPixel(dc, x, y);
            drawn |= p != RGB(128, 128, 128);
            highlight |= p == ::GetSysColor(COLOR_HIGHLIGHTTEXT);
        }
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(highlight);
    ::SelectObject(dc, old);
    ::DeleteObject(target);
    ::DeleteDC(dc);
    EditorFileDesc empty(nullptr);
    EXPECT_FALSE(empty.DrawThumbnail(0, 0, 60, 60, false, false, dc));
}

// The colour name under a thumbnail is that of the depth the picture has once loaded; the record
// keeps the depth the file's header gives, a pixel's bits with every sample counted.
TEST_F(FileDescTest, DimensionTextOfEveryCodecNamesTheLoadedDepth)
{
    auto picture = std::make_unique<LW::Picture>(GSize(64, 48));
    FillPattern(*picture->GetBackground());
    // Depth and colour name differ where a fourth sample is stored: TGA and ICO record 32 bits and
    // are still named "16M". GIF is the one palette format here, 8 bits and 256 colours.
    const struct {
        const char* name;
        GImageFormat format;
        const char* colours;
        int bits;
    } saved[] = {
        {"s.png", ImageFormatPNG, "16M", 24}, {"s.tif", ImageFormatTIFF, "16M", 24}, {"s.jpg", ImageFormatJPEG, "16M", 24},
        {"s.bmp", ImageFormatBMP, "16M", 24}, {"s.gif", ImageFormatGIF, "256", 8},   {"s.tga", ImageFormatTGA, "16M", 32},
        {"s.psd", ImageFormatPSD, "16M", 24}, {"s.ico", ImageFormatICO, "16M", 32},  {"s.pcx", ImageFormatPCX, "16M", 24},
        {"s.ras", ImageFormatRAS, "16M", 24}, {"s.ppm", ImageFormatPPM, "16M", 24},
    };
    for (const auto& c : saved) {
        ASSERT_EQ(service.Save(lwplatform::FromHostPath(dir.File(c.name)).c_str(), *picture, c.format, nullptr), 0) << c.name;
        auto desc = Describe(dir.File(c.name));
        // Six characters for "64x48x" and then the colour name; the type name that follows is not
        // compared here.
        EXPECT_EQ(desc->GetDimensionsText().str().substr(0, 6 + std::strlen(c.colours)), std::string("64x48x") + c.colours)
            << c.name << ": " << desc->GetDimensionsText().str();
        EXPECT_EQ(desc->GetThumbnail()->bitsPerPixel, c.bits) << c.name;
    }

    // Files of other layouts, as other programs write them.
    const auto qtFile = [&](const char* name, QImage::Format format) {
        // Only the layout matters, so one flat colour will do. RGBX64 takes 64 bits a pixel in
        // memory, but the file is expected to hold three samples of 16 bits, 48 in all.
        QImage image(40, 30, format);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(QString::fromStdString(dir.File(name)), "PNG")) << name;
    };
    qtFile("rgb16.png", QImage::Format_RGBX64);
    qtFile("rgba16.png", QImage::Format_RGBA64);
    qtFile("grey16.png", QImage::Format_Grayscale16);
    qtFile("grey8.png", QImage::Format_Grayscale8);
    qtFile("mono.png", QImage::Format_Mono);
    using tiffbytes::Layout;
    // The third and fourth values are the samples per pixel and the bits of each; their product is
    // the depth expected below, such as 3 * 16 = 48 or 4 * 8 = 32.
    ASSERT_TRUE(tiffbytes::Write(dir.File("rgb16.tif"), Layout{40, 30, 3, 16, 2, -1, 0x3080C0}));
    ASSERT_TRUE(tiffbytes::Write(dir.File("rgba16.tif"), Layout{40, 30, 4, 16, 2, 2, 0x3080C0}));
    ASSERT_TRUE(tiffbytes::Write(dir.File("rgb8.tif"), Layout{40, 30, 3, 8, 2, -1, 0x3080C0}));
    // Four samples without a word on the fourth: read as alpha.
    ASSERT_TRUE(tiffbytes::Write(dir.File("rgbx8.tif"), Layout{40, 30, 4, 8, 2, -1, 0x3080C0}));
    ASSERT_TRUE(tiffbytes::Write(dir.File("grey8.tif"), Layout{40, 30, 1, 8, 1, -1, 0x3080C0}));
    // The record keeps 48 or 64 bits while the name stops at "16M"; 16-bit grey, with its single
    // sample, is named "64k" after its full depth.
    const struct {
        const char* name;
        const char* text;
        int bits;
    } others[] = {
        {"rgb16.png", "40x30x16M Portable Network Graphics", 48},
        {"rgba16.png", "40x30x16M Portable Network Graphics", 64},
        {"grey16.png", "40x30x64k Portable Network Graphics", 16},
        {"grey8.png", "40x30x256 Portable Network Graphics", 8},
        {"mono.png", "40x30x2 Portable Network Graphics", 1},
        {"rgb16.tif", "40x30x16M Tagged Image File Format", 48},
        {"rgba16.tif", "40x30x16M Tagged Image File Format", 64},
        {"rgb8.tif", "40x30x16M Tagged Image File Format", 24},
        {"rgbx8.tif", "40x30x16M Tagged Image File Format", 32},
        {"grey8.tif", "40x30x256 Tagged Image File Format", 8},
    };
    for (const auto& c : others) {
        auto desc = Describe(dir.File(c.name));
        EXPECT_EQ(desc->GetDimensionsText().str(), c.text) << c.name;
        EXPECT_EQ(desc->GetThumbnail()->bitsPerPixel, c.bits) << c.name;
        // The hint must repeat the same text at the start of a line.
        EXPECT_NE(desc->GetHint().str().find(std::string("\n") + c.text), std::string::npos) << c.name;
    }
}
