// What a save keeps of a photograph's EXIF data: a TIFF file its texts and dates in fields of its
// own, a PNG file the whole record in its eXIf chunk (read back on opening); a format that keeps
// none of it asks first. exiftool reads what was written.
#include "imageio/LoaderSrv.h"

#include "LoaderTestSupport.h"
#include "PNMOracle.h"
#include "document/Picture.h"
#include "imageio/ExifTags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// Recorded values of the exposure and the position, as exiftool sets them and reads them back as
// numbers: they go into a TIFF file's EXIF and GPS directories.
const std::map<std::string, std::string> kRecordedTags = {
    {"ExposureTime", "0.004"},
    {"FNumber", "5.6"},
    {"ISO", "400"},
    {"FocalLength", "35"},
    {"ExposureProgram", "2"},
    {"MeteringMode", "5"},
    {"ExposureCompensation", "-0.5"},
    {"FocalLengthIn35mmFormat", "52"},
    {"GPSVersionID", "2 3 0 0"},
    {"GPSLatitudeRef", "N"},
    {"GPSLatitude", "52.375"},
    {"GPSLongitudeRef", "E"},
    {"GPSLongitude", "4.875"},
    {"GPSAltitudeRef", "0"},
    {"GPSAltitude", "12.5"},
    {"GPSTimeStamp", "04:05:06"},
    {"GPSDateStamp", "2021:02:03"},
};

// The tags read back against those written: the same names, numbers within the library's single
// precision (a fraction such as 1/250 is kept as the nearest float), texts the same.
void ExpectSameTags(const std::map<std::string, std::string>& got, const std::map<std::string, std::string>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [tag, value] : want) {
        SCOPED_TRACE(tag);
        const auto found = got.find(tag);
        ASSERT_NE(found, got.end());
        char* end = nullptr;
        const double wanted = std::strtod(value.c_str(), &end);
        if (*end != '\0' || value.empty()) {
            EXPECT_EQ(found->second, value);
            continue;
        }
        EXPECT_NEAR(std::strtod(found->second.c_str(), nullptr), wanted, 1e-6 * std::max(1.0, std::abs(wanted)))
            << found->second;
    }
}

class SavedMetadataTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.Ok()); }

    GFileName Name(const std::string& file) const { return WinName(dir.File(file)); }

    // A JPEG photograph with the tags (and the recorded values given), opened with its EXIF data.
    std::unique_ptr<LW::Picture> OpenPhoto(const std::map<std::string, std::string>& recorded = {})
    {
        auto picture = std::make_unique<LW::Picture>(GSize(40, 30));
        FillPattern(*picture->GetBackground(), 3);
        picture->SetResolution(72, 72);
        EXPECT_EQ(service.Save(Name("photo.jpg"), *picture, ImageFormatJPEG, nullptr), 0);
        std::vector<std::string> args = {kExifTool, "-q", "-overwrite_original"};
        for (const auto& [tag, value] : kPhotoTags)
            args.push_back("-" + tag + "=" + value);
        for (const auto& [tag, value] : recorded)
            args.push_back("-" + tag + "#=" + value);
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

    // The tags exiftool reads from the file, by name (as numbers: numeric).
    std::map<std::string, std::string> ToolTags(const std::string& file,
                                                const std::map<std::string, std::string>& wanted = kPhotoTags,
                                                bool numeric = false)
    {
        const std::string out = dir.File("tags.txt");
        std::vector<std::string> args = {kExifTool, "-s", "-s"};
        if (numeric)
            args.push_back("-n");
        for (const auto& entry : wanted)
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

// The exposure and the position a camera recorded: a TIFF file keeps them in its EXIF and GPS
// directories, from a JPEG photograph and from a PNG file that kept the record.
TEST_F(SavedMetadataTest, TiffKeepsTheExposureAndThePosition)
{
    PNMORACLE_REQUIRE(kExifTool);
    const std::unique_ptr<LW::Picture> photo = OpenPhoto(kRecordedTags);
    ASSERT_NE(photo->GetExifTags(), nullptr);
    ASSERT_EQ(ToolTags("photo.jpg", kRecordedTags, true), kRecordedTags);
    ASSERT_EQ(service.Save(Name("saved.tif"), *photo, ImageFormatTIFF, nullptr), 0);
    ExpectSameTags(ToolTags("saved.tif", kRecordedTags, true), kRecordedTags);
    EXPECT_EQ(ToolTags("saved.tif"), kPhotoTags);
    EXPECT_EQ(Open("saved.tif")->GetSize(), GSize(40, 30));

    ASSERT_EQ(service.Save(Name("saved.png"), *photo, ImageFormatPNG, nullptr), 0);
    ASSERT_EQ(service.Save(Name("again.tif"), *Open("saved.png"), ImageFormatTIFF, nullptr), 0);
    ExpectSameTags(ToolTags("again.tif", kRecordedTags, true), kRecordedTags);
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
