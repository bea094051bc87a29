// What a save keeps of a photograph's EXIF data: a TIFF file its texts and dates in fields of its
// own, a PNG file the whole record in its eXIf chunk (read back on opening); a format that keeps
// none of it asks first. exiftool reads what was written.
#include "imageio/LoaderSrv.h"

#include "LoaderTestSupport.h"
#include "PNMOracle.h"
#include "document/Picture.h"
#include "imageio/ExifTags.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace loadertest;
using pnmoracle::Bytes;
using pnmoracle::ReadHostFile;
using pnmoracle::RunTool;
using pnmoracle::TempDir;
using pnmoracle::WinName;

namespace {

constexpr const char* kExifTool = "/usr/bin/exiftool";

// The tags a camera and its owner write, as exiftool names and sets them.
const std::map<std::string, std::string> kPhotoTags = {
    {"Make", "Lumicam"},
    {"Model", "LX-1"},
    {"Artist", "A. Painter"},
    {"Copyright", "(c) A. Painter"},
    {"DateTimeOriginal", "2021:02:03 04:05:06"},
};

class SavedMetadataTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.Ok()); }

    GFileName Name(const std::string& file) const { return WinName(dir.File(file)); }

    // A JPEG photograph with the tags, opened with its EXIF data.
    std::unique_ptr<LW::Picture> OpenPhoto()
    {
        auto picture = std::make_unique<LW::Picture>(GSize(40, 30));
        FillPattern(*picture->GetBackground(), 3);
        picture->SetResolution(72, 72);
        EXPECT_EQ(service.Save(Name("photo.jpg"), *picture, ImageFormatJPEG, nullptr), 0);
        std::vector<std::string> args = {kExifTool, "-q", "-overwrite_original"};
        for (const auto& [tag, value] : kPhotoTags)
            args.push_back("-" + tag + "=" + value);
        args.push_back(dir.File("photo.jpg"));
        EXPECT_EQ(RunTool(args), 0);
        return Open("photo.jpg");
    }

    std::unique_ptr<LW::Picture> Open(const std::string& file)
    {
        auto picture = std::make_unique<LW::Picture>(GSize(2, 2));
        EXPECT_EQ(service.Load(Name(file), picture, 0, true, false, nullptr), LoaderSrv::Loaded) << file;
        return picture;
    }

    // The tags exiftool reads from the file, by name.
    std::map<std::string, std::string> ToolTags(const std::string& file)
    {
        const std::string out = dir.File("tags.txt");
        std::vector<std::string> args = {kExifTool, "-s", "-s"};
        for (const auto& entry : kPhotoTags)
            args.push_back("-" + entry.first);
        args.push_back(dir.File(file));
        EXPECT_EQ(RunTool(args, "", out), 0);
        const Bytes text = ReadHostFile(out);
        std::map<std::string, std::string> tags;
        std::string line;
        for (char c : std::string(text.begin(), text.end())) {
            if (c != '\n') {
                line += c;
                continue;
            }
            const std::size_t colon = line.find(": ");
            if (colon != std::string::npos)
                tags[line.substr(0, colon)] = line.substr(colon + 2);
            line.clear();
        }
        return tags;
    }

    TempDir dir;
    FakeShell shell;
    FakeSettings settings;
    LoaderSrv service;
};

} // namespace

TEST_F(SavedMetadataTest, TiffAndPngKeepThePhotographsTags)
{
    PNMORACLE_REQUIRE(kExifTool);
    const std::unique_ptr<LW::Picture> photo = OpenPhoto();
    ASSERT_NE(photo->GetExifTags(), nullptr);
    for (const char* file : {"saved.tif", "saved.png"}) {
        SCOPED_TRACE(file);
        const GImageFormat format = std::string(file).ends_with(".tif") ? ImageFormatTIFF : ImageFormatPNG;
        ASSERT_EQ(service.Save(Name(file), *photo, format, nullptr), 0);
        EXPECT_TRUE(shell.questions.empty());
        EXPECT_EQ(ToolTags(file), kPhotoTags);
        // The file opens with its pixels as before.
        const std::unique_ptr<LW::Picture> back = Open(file);
        EXPECT_EQ(back->GetSize(), GSize(40, 30));
    }

    // The PNG file's record is read on opening, and goes on into the next file.
    const std::unique_ptr<LW::Picture> png = Open("saved.png");
    const ExifTags* tags = png->GetExifTags();
    ASSERT_NE(tags, nullptr);
    ASSERT_NE(tags->FindTag(271), nullptr);
    EXPECT_STREQ(tags->FindTag(271)->GetValue().c_str(), "Lumicam");
    ASSERT_EQ(service.Save(Name("again.tif"), *png, ImageFormatTIFF, nullptr), 0);
    EXPECT_EQ(ToolTags("again.tif"), kPhotoTags);

    // Read with the EXIF setting off, the PNG file's record is not kept.
    settings.readExif = false;
    EXPECT_EQ(Open("saved.png")->GetExifTags(), nullptr);
}

TEST_F(SavedMetadataTest, AFormatThatKeepsNoneOfItAsksFirst)
{
    PNMORACLE_REQUIRE(kExifTool);
    const std::unique_ptr<LW::Picture> photo = OpenPhoto();
    struct Case {
        const char* file;
        GImageFormat format;
        int answer;
        std::uint8_t result;
    };
    for (const Case& c : {Case{"a.bmp", ImageFormatBMP, LoaderShell::kAnswerYes, 0},
                          Case{"b.bmp", ImageFormatBMP, 4, LoaderSrv::Cancelled},
                          Case{"c.pcx", ImageFormatPCX, LoaderShell::kAnswerYes, 0}}) {
        SCOPED_TRACE(c.file);
        shell.questions.clear();
        shell.answer = c.answer;
        EXPECT_EQ(service.Save(Name(c.file), *photo, c.format, nullptr), c.result);
        ASSERT_EQ(shell.questions.size(), 1u);
        EXPECT_NE(shell.questions[0].find("EXIF-gegevens"), std::string::npos) << shell.questions[0];
        EXPECT_NE(shell.questions[0].find("Wilt u doorgaan?"), std::string::npos);
        EXPECT_EQ(::access(dir.File(c.file).c_str(), F_OK) == 0, c.result == 0);
    }

    // A picture without EXIF data saves without the question.
    shell.questions.clear();
    auto plain = std::make_unique<LW::Picture>(GSize(8, 8));
    FillPattern(*plain->GetBackground(), 5);
    EXPECT_EQ(service.Save(Name("plain.bmp"), *plain, ImageFormatBMP, nullptr), 0);
    EXPECT_TRUE(shell.questions.empty());
}
