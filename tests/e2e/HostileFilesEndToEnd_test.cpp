// Small files whose declared work is far beyond their bytes, opened in the built program as a user
// opens them from the command line: a 24 KB Windows metafile of a red rectangle under eight lines
// of 3000 letters each (its text once took over five minutes to lay out) opens, and the picture
// named after it opens too: the last one opened fills the window, and the strip of open pictures
// shows the metafile's thumbnail, red under its lines of text. A 3 KB Windows metafile of one line
// of 3000 spaces in a font 2000 units high on a red background over 8192 x 2048 (its background,
// some three million pixels wide, once took minutes to fill) opens alike. A 22-byte Targa declaring
// 16384 x 16384 pixels is refused as damaged, without the gigabyte of a picture its bytes cannot
// fill.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/support/HostileMetafiles.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

using HostileBytes = std::vector<std::uint8_t>;

void HostilePut16(HostileBytes& b, unsigned v)
{
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void HostilePut32(HostileBytes& b, std::uint32_t v)
{
    HostilePut16(b, v & 0xFFFF);
    HostilePut16(b, v >> 16);
}

HostileBytes HostileRecord(unsigned function, const std::vector<int>& params, const HostileBytes& data = {})
{
    HostileBytes body;
    for (int p : params)
        HostilePut16(body, static_cast<unsigned>(p) & 0xFFFF);
    body.insert(body.end(), data.begin(), data.end());
    if (body.size() % 2)
        body.push_back(0);
    HostileBytes out;
    HostilePut32(out, static_cast<std::uint32_t>(3 + body.size() / 2));
    HostilePut16(out, function);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A placeable Windows metafile of 600 x 400 at 96 per inch over a window of the same units: a red
// brush fills the whole picture, then a 20-unit Arial font writes `lines` lines of 3000 letters.
HostileBytes HostileTextMetafile(int lines)
{
    const int w = 600, h = 400;
    std::vector<HostileBytes> records = {
        HostileRecord(0x0103, {8}),                       // mapping: the window over the picture
        HostileRecord(0x020B, {0, 0}),                    // window origin
        HostileRecord(0x020C, {h, w}),                    // window extent
        HostileRecord(0x02FC, {0, 0x00FF, 0, 0}),         // solid red brush: object 0
        HostileRecord(0x012D, {0}),                       // selected
        HostileRecord(0x041B, {h, w, 0, 0}),              // rectangle over the picture
        HostileRecord(0x02FB, {20, 0, 0, 0, 400, 0, 0, 0, 0, 0x7241, 0x6169, 0x006C}), // font: object 1
        HostileRecord(0x012D, {1}),
    };
    std::string letters;
    for (int i = 0; i < 3000; ++i)
        letters.push_back(static_cast<char>('a' + i % 26));
    for (int line = 0; line < lines; ++line) {
        HostileBytes data(letters.begin(), letters.end());
        HostilePut16(data, static_cast<unsigned>(20 + 24 * line));
        HostilePut16(data, 0);
        records.push_back(HostileRecord(0x0521, {3000}, data));
    }
    records.push_back(HostileRecord(0, {}));
    HostileBytes body;
    std::size_t largest = 0;
    for (const HostileBytes& r : records) {
        body.insert(body.end(), r.begin(), r.end());
        largest = std::max(largest, r.size() / 2);
    }
    HostileBytes out;
    HostilePut32(out, 0x9AC6CDD7u);
    HostilePut16(out, 0);
    for (int v : {0, 0, w, h})
        HostilePut16(out, static_cast<unsigned>(v));
    HostilePut16(out, 96);
    HostilePut32(out, 0);
    unsigned checksum = 0;
    for (std::size_t i = 0; i < 20; i += 2)
        checksum ^= out[i] | unsigned(out[i + 1]) << 8;
    HostilePut16(out, checksum);
    for (unsigned v : {1u, 9u, 0x300u})
        HostilePut16(out, v);
    HostilePut32(out, static_cast<std::uint32_t>((18 + body.size()) / 2));
    HostilePut16(out, 2);
    HostilePut32(out, static_cast<std::uint32_t>(largest));
    HostilePut16(out, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

int HostileColourCount(const QImage& screen, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            count += (screen.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
    return count;
}

TEST(HostileFilesEndToEnd, MetafileOfLongTextLinesOpensWithItsPicture)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const QRgb purple = qRgb(150, 40, 200);
    ProgramHarness program({"lines.wmf", "purple.png"}, [&](ProgramHarness& p) {
        const HostileBytes file = HostileTextMetafile(8);
        std::ofstream(p.WorkFolder() + "/lines.wmf", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(purple);
        picture.save(QString::fromStdString(p.WorkFolder() + "/purple.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    int red = 0, shownPurple = 0;
    const ScreenWait both = program.WaitForScreen(
        "the metafile's red thumbnail and the purple picture after it",
        [&](const QImage& screen) {
            red = HostileColourCount(screen, qRgb(255, 0, 0));
            shownPurple = HostileColourCount(screen, purple);
            return red > 1000 && shownPurple > 5000;
        },
        60s,
        [&](const QImage& screen) {
            return std::to_string(HostileColourCount(screen, qRgb(255, 0, 0))) + " red pixels, " +
                   std::to_string(HostileColourCount(screen, purple)) + " purple ones";
        });
    EXPECT_TRUE(both) << "red pixels of the metafile's thumbnail: " << red << ", purple pixels of the picture after it: "
                      << shownPurple << "; " << both.report << "\n"
                      << program.Log();
}

TEST(HostileFilesEndToEnd, MetafileOfOpaqueTextInAHugeFontOpensWithItsBackground)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const QRgb purple = qRgb(150, 40, 200);
    ProgramHarness program({"spaces.wmf", "purple.png"}, [&](ProgramHarness& p) {
        namespace hm = hostilemetafiles;
        hm::Bytes spaces(3000, ' ');
        HostilePut16(spaces, 0);
        HostilePut16(spaces, 0);
        const hm::Bytes file = hm::Wmf(
            8192, 2048,
            {hm::WmfRecord(0x0201, {0x00FF, 0}), // red background
             hm::WmfRecord(0x02FB, {2000, 0, 0, 0, 400, 0, 0, 0, 0, 0x7241, 0x6169, 0x006C}), hm::WmfSelect(0),
             hm::WmfRecord(0x0521, {3000}, spaces)});
        std::ofstream(p.WorkFolder() + "/spaces.wmf", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(purple);
        picture.save(QString::fromStdString(p.WorkFolder() + "/purple.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const ScreenWait both = program.WaitForScreen(
        "the metafile's red thumbnail and the purple picture after it",
        [&](const QImage& screen) {
            return HostileColourCount(screen, qRgb(255, 0, 0)) > 1000 && HostileColourCount(screen, purple) > 5000;
        },
        60s,
        [&](const QImage& screen) {
            return std::to_string(HostileColourCount(screen, qRgb(255, 0, 0))) + " red pixels, " +
                   std::to_string(HostileColourCount(screen, purple)) + " purple ones";
        });
    EXPECT_TRUE(both) << both.report << "\n" << program.Log();
}

// The peak resident memory of a process in kB, as the system counts it (-1: not known).
long HostilePeakResident(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            long kilobytes = -1;
            std::istringstream(line.substr(6)) >> kilobytes;
            return kilobytes;
        }
    }
    return -1;
}

// A run-length grey Targa of 22 bytes declaring 16384 x 16384 pixels and a Windows metafile of 148
// bytes whose one bitmap states 65535 lines (the drawing library would clear 4 GB for it), named
// before a purple picture on the command line: the program says each file is damaged (the box's
// text, copied with Ctrl+C), its memory never holds a gigabyte, and once the boxes are answered the
// purple picture opens.
TEST(HostileFilesEndToEnd, FewBytesDeclaringAHugePictureAreRefusedAsDamaged)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(::access("/usr/bin/xclip", X_OK) == 0, "/usr/bin/xclip");
    const QRgb purple = qRgb(150, 40, 200);
    ProgramHarness program({"tiny.tga", "lines.wmf", "purple.png"}, [&](ProgramHarness& p) {
        HostileBytes tga = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        HostilePut16(tga, 16384);
        HostilePut16(tga, 16384);
        for (std::uint8_t v : {8, 0x20, 0xFF, 0x40, 0xFF, 0x80})
            tga.push_back(v);
        std::ofstream(p.WorkFolder() + "/tiny.tga", std::ios::binary)
            .write(reinterpret_cast<const char*>(tga.data()), static_cast<std::streamsize>(tga.size()));
        const hostilemetafiles::Bytes wmf = hostilemetafiles::WmfBitmapOfStatedLines(65535);
        std::ofstream(p.WorkFolder() + "/lines.wmf", std::ios::binary)
            .write(reinterpret_cast<const char*>(wmf.data()), static_cast<std::streamsize>(wmf.size()));
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(purple);
        picture.save(QString::fromStdString(p.WorkFolder() + "/purple.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    for (const std::string name : {"tiny.tga", "lines.wmf"}) {
        std::string box;
        const bool told = PollUntil(
            [&] {
                program.X().Key("ctrl+c");
                const std::string out = program.ScratchPath() + "/clipboard.txt";
                const pid_t pid = detail::SpawnWithOutput({"/usr/bin/xclip", "-o", "-selection", "clipboard"},
                                                          {"DISPLAY=" + program.DisplayName()}, out);
                box = pid > 0 && detail::WaitFor(pid, std::chrono::seconds(10)) == 0 ? detail::ReadAll(out) : "";
                // "... is beschadigd en kan niet worden geladen" or, for a format the file names
                // itself, "... kan niet als <format> worden gelezen: het is beschadigd ..."
                return box.find("beschadigd") != std::string::npos && box.find(name) != std::string::npos;
            },
            30s);
        ASSERT_TRUE(told) << "no box about " << name << "; the box said: " << box << "\n" << program.Log();
        const long peak = HostilePeakResident(program.ProgramPid());
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, 512 * 1024) << "kB at the peak, after " << name;
        ASSERT_TRUE(program.X().Key("Return"));
    }
    const ScreenWait shown = program.WaitForScreen(
        "the purple picture after the refused file",
        [&](const QImage& screen) { return HostileColourCount(screen, purple) > 5000; }, 60s,
        [&](const QImage& screen) { return std::to_string(HostileColourCount(screen, purple)) + " purple pixels"; });
    EXPECT_TRUE(shown) << shown.report << "\n" << program.Log();
}

} // namespace
