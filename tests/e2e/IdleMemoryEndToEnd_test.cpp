// The program's memory at rest: a picture that was open, edited and closed leaves nothing of
// itself behind. Resident memory is read from /proc as the system counts it; the program's figures
// (at rest without a picture, after a picture was opened and closed, after ten effects on a
// picture and its close) are printed and recorded.
#include <gtest/gtest.h>

#include "tests/e2e/EffectWindowSteps.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace lwtest;
using namespace std::chrono_literals;

// The effect menu's places: its groups' sub-menus and their effects are sorted by name.
constexpr int kIdleMemoryColourFilters = 4;
constexpr int kIdleMemoryNegative = 7;

// A 3000 x 2000 picture of one colour: 24 MB a copy in memory, so a copy left behind shows.
constexpr int kIdleMemoryWidth = 3000;
constexpr int kIdleMemoryHeight = 2000;
constexpr QRgb kIdleMemoryColour = 0xFFFF00FF;     // magenta
constexpr QRgb kIdleMemoryInverted = 0xFF00FF00;   // its negative
constexpr long kIdleMemoryPictureKilobytes = kIdleMemoryWidth * kIdleMemoryHeight * 4 / 1024;

// The resident figures of a process, in kilobytes (-1 where the line was missing).
struct ResidentOfIdleMemory {
    long total = -1;
    long anonymous = -1;
    long files = -1;
};

ResidentOfIdleMemory ResidentNowOfIdleMemory(pid_t pid)
{
    ResidentOfIdleMemory r;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string name = line.substr(0, colon);
        long* field = name == "VmRSS" ? &r.total : name == "RssAnon" ? &r.anonymous : name == "RssFile" ? &r.files : nullptr;
        if (field)
            std::istringstream(line.substr(colon + 1)) >> *field;
    }
    return r;
}

std::string DescribeOfIdleMemory(const ResidentOfIdleMemory& r)
{
    return "VmRSS " + std::to_string(r.total / 1024) + " MB (anonymous " + std::to_string(r.anonymous / 1024) +
           " MB, files " + std::to_string(r.files / 1024) + " MB)";
}

// The resident figures once they hold still: two readings half a second apart within 1 MB of each
// other (the last reading at the bound).
ResidentOfIdleMemory SettledResidentOfIdleMemory(pid_t pid)
{
    ResidentOfIdleMemory last = ResidentNowOfIdleMemory(pid);
    auto since = std::chrono::steady_clock::now();
    PollUntil(
        [&] {
            const ResidentOfIdleMemory now = ResidentNowOfIdleMemory(pid);
            const auto at = std::chrono::steady_clock::now();
            if (now.total < 0 || std::abs(now.total - last.total) > 1024) {
                last = now;
                since = at;
                return false;
            }
            return at - since >= 500ms;
        },
        30s, 50ms);
    return last;
}

// The pixels of the screen within a few levels of `colour`.
long PixelsOfColourOfIdleMemory(const QImage& screen, QRgb colour)
{
    const QImage image = screen.convertToFormat(QImage::Format_RGB32);
    long count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (std::abs(qRed(row[x]) - qRed(colour)) <= 8 && std::abs(qGreen(row[x]) - qGreen(colour)) <= 8 &&
                std::abs(qBlue(row[x]) - qBlue(colour)) <= 8)
                ++count;
    }
    return count;
}

class IdleMemoryEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        m_table = ReadMenuTable();
        ASSERT_FALSE(m_table.empty()) << "app/MainFormMenu.cpp not read";
    }

    void Start(const std::vector<std::string>& arguments)
    {
        m_program = std::make_unique<ProgramHarness>(arguments, [](ProgramHarness& p) {
            QImage picture(kIdleMemoryWidth, kIdleMemoryHeight, QImage::Format_RGB32);
            picture.fill(kIdleMemoryColour);
            ASSERT_TRUE(picture.save(QString::fromStdString(p.WorkFolder() + "/big.png")));
        });
        ASSERT_TRUE(m_program->Started()) << m_program->StartError();
        ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
    }

    // Waits until the picture, in `colour`, fills a good part of the screen (shown = true) or has
    // left it (shown = false).
    void WaitForPictureOfColour(QRgb colour, bool shown, const std::string& what)
    {
        const long enough = 100 * 100;
        const ScreenWait wait = m_program->WaitForScreen(
            what, [&](const QImage& screen) { return (PixelsOfColourOfIdleMemory(screen, colour) >= enough) == shown; },
            30s);
        ASSERT_TRUE(wait) << wait.report;
    }

    void ChooseNegative()
    {
        MenuDriver menus(*m_program);
        ASSERT_TRUE(menus.Open(FindMenuPlace(m_table, "EffectsMI").menu));
        ASSERT_TRUE(menus.Highlight(kIdleMemoryColourFilters, -1)) << menus.Report();
        ASSERT_TRUE(menus.OpenSubMenu());
        ASSERT_TRUE(menus.Highlight(kIdleMemoryNegative, 0)) << menus.Report();
        ASSERT_TRUE(menus.Choose());
    }

    void ChooseRecent(int n)
    {
        const MenuPlace place = FindMenuPlace(m_table, "FileMI", "MRUFilesMI");
        ASSERT_GE(place.entry, 0);
        MenuDriver menus(*m_program);
        ASSERT_TRUE(menus.Open(place.menu) && menus.Highlight(place.entry, -1) && menus.OpenSubMenu())
            << "File > recent files";
        ASSERT_TRUE(menus.Highlight(n, 0)) << "recent entry " << n + 1 << "; " << menus.Report();
        ASSERT_TRUE(menus.Choose()) << "recent entry " << n + 1;
    }

    ResidentOfIdleMemory Report(const std::string& what)
    {
        const ResidentOfIdleMemory r = SettledResidentOfIdleMemory(m_program->ProgramPid());
        std::printf("resident %s: %s\n", what.c_str(), DescribeOfIdleMemory(r).c_str());
        return r;
    }

    std::vector<TableMenu> m_table;
    std::unique_ptr<ProgramHarness> m_program;
};

// A large picture opened, closed, opened again, turned to its negative ten times and closed without
// saving: each time it has closed the program holds about what it held before it ever had the
// picture, far less than one copy of the picture's pixels more.
TEST_F(IdleMemoryEndToEnd, AClosedPictureLeavesItsMemory)
{
    Start({});
    ASSERT_FALSE(HasFatalFailure());
    // The main window is drawn (Start waited for it); the measure itself waits until the
    // program's memory has come to rest.
    const ResidentOfIdleMemory idle = Report("at rest without a picture");
    ASSERT_GT(idle.total, 0) << m_program->Log();
    RecordProperty("resident_idle_kB", static_cast<int>(idle.total));

    // A second start, with the picture on its command line.
    m_program.reset();
    Start({"big.png"});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(WaitForPictureOfColour(kIdleMemoryColour, true, "the picture of the command line"));
    const ResidentOfIdleMemory open = Report("with the picture open");
    ChooseMenuEntry(*m_program, m_table, "FileMI", "FileCloseItem");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(WaitForPictureOfColour(kIdleMemoryColour, false, "the picture closed"));
    const ResidentOfIdleMemory closed = Report("after the picture was opened and closed");
    RecordProperty("resident_closed_kB", static_cast<int>(closed.total));

    // Opened again, ten negatives applied with Enter: each one's preview shows the negative of
    // what the one before applied.
    ASSERT_NO_FATAL_FAILURE(ChooseRecent(0));
    ASSERT_NO_FATAL_FAILURE(WaitForPictureOfColour(kIdleMemoryColour, true, "the picture opened again"));
    const QImage brush = EffectWindowBrushPicture();
    ASSERT_FALSE(brush.isNull());
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE("negative " + std::to_string(i + 1));
        const QRgb before = i % 2 == 0 ? kIdleMemoryColour : kIdleMemoryInverted;
        const QRgb after = i % 2 == 0 ? kIdleMemoryInverted : kIdleMemoryColour;
        ASSERT_NO_FATAL_FAILURE(ChooseNegative());
        ASSERT_NO_FATAL_FAILURE(WaitForPictureOfColour(after, true, "the negative's preview"));
        ASSERT_NO_FATAL_FAILURE(WaitForPictureOfColour(before, false, "the picture before the negative gone"));
        // Enter applies and closes the parameter window: its paint button, shown before, goes.
        const ScreenWait shown = m_program->WaitForScreen(
            "the parameter window's paint button",
            [&](const QImage& now) { return FindEffectWindowBrush(now, brush).has_value(); }, 30s);
        ASSERT_TRUE(shown) << shown.report;
        ASSERT_TRUE(m_program->X().Key("Return"));
        const ScreenWait closed = m_program->WaitForScreen(
            "the parameter window closed by Enter",
            [&](const QImage& now) { return !FindEffectWindowBrush(now, brush).has_value(); }, 30s);
        ASSERT_TRUE(closed) << closed.report;
    }
    const ResidentOfIdleMemory edited = Report("after ten effects");
    // Closing asks whether to save the edits: "Nee".
    const std::size_t before = m_program->ProgramWindows().size();
    ChooseMenuEntry(*m_program, m_table, "FileMI", "FileCloseItem");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(NewestWindowOnceShown(*m_program, before + 1)) << "closing the edited picture asked nothing";
    ASSERT_TRUE(m_program->X().Key("n"));
    ASSERT_NO_FATAL_FAILURE(WaitForPictureOfColour(kIdleMemoryColour, false, "the edited picture closed"));
    const ResidentOfIdleMemory afterEffects = Report("after ten effects and the picture closed");
    RecordProperty("resident_after_effects_kB", static_cast<int>(afterEffects.total));

    // The second start's rest is measured against the first's, which never had a picture.
    const long bound = idle.total + kIdleMemoryPictureKilobytes / 2;
    EXPECT_LE(closed.total, bound) << "after a close: " << DescribeOfIdleMemory(closed) << "; at rest "
                                   << DescribeOfIdleMemory(idle) << "; open " << DescribeOfIdleMemory(open);
    EXPECT_LE(afterEffects.total, bound) << "after ten effects and a close: " << DescribeOfIdleMemory(afterEffects)
                                         << "; at rest " << DescribeOfIdleMemory(idle) << "; edited "
                                         << DescribeOfIdleMemory(edited);
    EXPECT_TRUE(m_program->Running()) << m_program->Log();
}

} // namespace
