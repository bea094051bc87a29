// Small files whose declared work is far beyond their bytes, opened in the built program as a user
// opens them from the command line: a 24 KB Windows metafile of a red rectangle under eight lines
// of 3000 letters each (its text once took over five minutes to lay out) opens, and the picture
// named after it opens too: the last one opened fills the window, and the strip of open pictures
// shows the metafile's thumbnail, red under its lines of text.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <fstream>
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

} // namespace
