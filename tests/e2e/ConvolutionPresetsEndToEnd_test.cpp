// The user filter's named kernels in the built program: a kernel typed into the panel and saved
// under a name comes back when it is chosen again after another one, and it is still in the list
// when the program is started a second time.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

// The Effects menu's places: after the repeat item and the paint effect, the group sub-menus
// sorted by name; "Overige filters" is the fifth, and the user filter is its first entry.
constexpr int kEffectsMenuOtherFilters = 5;
constexpr int kOtherFilterUserFilter = 0;

// The panel's kernel centre edit is the only field in the system's info background.
constexpr QRgb kConvolutionCentreColour = qRgb(255, 255, 225);

// Places in the panel, from the centre of the kernel's centre edit: the edits stand 36 pixels
// apart across and 24 down; divisor, bias, preset list and Save button below the grid.
QPoint ConvolutionKernelEdit(const QPoint& centre, int row, int column)
{
    return centre + QPoint(36 * (column - 2), 24 * (row - 2));
}
const QPoint kConvolutionDivisorFromCentre(-36, 86);
const QPoint kConvolutionBiasFromCentre(80, 86);
const QPoint kConvolutionPresetBoxFromCentre(-4, 124);
const QPoint kConvolutionSaveFromCentre(-47, 156);
// The grid with divisor and bias, without the preset list (whose text follows the choice).
QRect ConvolutionValuesArea(const QPoint& centre)
{
    return QRect(centre.x() - 96, centre.y() - 76, 193, 175);
}

// Pixels of a grab in the selection blue of an edit's selected text.
int ConvolutionSelectionPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += qBlue(p) > 80 && qBlue(p) > qRed(p) + 40 && qBlue(p) > qGreen(p) + 30 ? 1 : 0;
        }
    return count;
}

// Dark (text) pixels of a grab.
int ConvolutionDarkPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 80 ? 1 : 0;
    return count;
}

// One record of the preset file: the name zero-padded to 256 bytes, 25 weights, divisor, bias and
// four reserved bytes, little-endian.
std::vector<unsigned char> ConvolutionE2ERecord(const std::string& name, std::int32_t weight, std::int32_t divisor)
{
    std::vector<unsigned char> bytes(368, 0);
    std::memcpy(bytes.data(), name.data(), name.size());
    auto put = [&](std::size_t at, std::int32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes[at + static_cast<std::size_t>(k)] = static_cast<unsigned char>(static_cast<std::uint32_t>(v) >> (8 * k));
    };
    for (std::size_t i = 0; i < 25; ++i)
        put(256 + 4 * i, weight);
    put(356, divisor);
    return bytes;
}

class ConvolutionPresetsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        m_table = ReadMenuTable();
        ASSERT_FALSE(m_table.empty()) << "app/MainFormMenu.cpp not read";
    }

    // Effects > Overige filters > Gebruikersfilter; the centre of the panel's centre edit.
    std::optional<QPoint> OpenUserFilter()
    {
        MenuDriver menus(*m_program);
        if (!menus.Open(FindMenuPlace(m_table, "EffectsMI").menu) || !menus.Highlight(kEffectsMenuOtherFilters, -1) ||
            !menus.OpenSubMenu() || !menus.Highlight(kOtherFilterUserFilter, 0) || !menus.Choose())
            return std::nullopt;
        // The parameter window shows where it stood last and then docks at the main window's
        // right edge: the centre edit counts once it stands there.
        std::optional<QPoint> centre;
        const ScreenWait panel = m_program->WaitForScreen(
            "the convolution panel's centre edit docked at the right edge",
            [&](const QImage& now) {
                centre = CentreEdit(now);
                return centre && centre->x() >= now.width() - 200;
            },
            20s,
            [&](const QImage&) {
                return centre ? "the centre edit at " + std::to_string(centre->x()) + "," + std::to_string(centre->y())
                              : std::string("no field in the info background");
            });
        if (!panel) {
            ADD_FAILURE() << panel.report;
            return std::nullopt;
        }
        // The grid's edits, divisor and bias drawn: the values' area keeps its look.
        const ScreenWait drawn = StableValuesOtherThan(ConvolutionValuesArea(*centre), QImage(), "the panel's values drawn");
        if (!drawn) {
            ADD_FAILURE() << drawn.report;
            return std::nullopt;
        }
        return centre;
    }

    // The middle of the pixels in the centre edit's colour, in the right part of the screen where
    // the effect parameter window stands.
    static std::optional<QPoint> CentreEdit(const QImage& screen)
    {
        QRect found;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = screen.width() / 2; x < screen.width(); ++x)
                if ((screen.pixel(x, y) & 0xffffff) == (kConvolutionCentreColour & 0xffffff))
                    found |= QRect(x, y, 1, 1);
        if (found.isEmpty() || found.width() > 40 || found.height() > 30)
            return std::nullopt;
        return found.center();
    }

    // Replaces an edit's text: a click into it, the old text selected, the new one typed over it.
    void TypeInto(const QPoint& at, const std::string& text)
    {
        // Each step waits for the screen to show it: keys sent at once with the click can reach
        // the program before the click has moved the focus.
        const QRect edit(at.x() - 14, at.y() - 8, 29, 17);
        const QImage unfocused = m_program->X().Grab(edit);
        m_program->X().Click(at.x(), at.y());
        const ScreenWait focused = m_program->WaitForScreenChange("the caret in the edit", unfocused, 20s, edit);
        ASSERT_TRUE(focused) << focused.report;
        m_program->X().Key("End");
        m_program->X().Key("shift+Home");
        const auto describe = [](const QImage& now) {
            return std::to_string(ConvolutionSelectionPixels(now)) + " pixels in the selection blue";
        };
        const ScreenWait selected = m_program->WaitForScreen(
            "the edit's text selected", [](const QImage& now) { return ConvolutionSelectionPixels(now) > 5; }, 20s,
            describe, edit);
        ASSERT_TRUE(selected) << selected.report;
        m_program->X().Type(text);
        const ScreenWait typed = m_program->WaitForScreen(
            "the typed text in place of the selected",
            [&](const QImage& now) { return ConvolutionSelectionPixels(now) == 0 && now != selected.screen; }, 20s,
            describe, edit);
        ASSERT_TRUE(typed) << typed.report;
    }

    // Opens the preset list and chooses its first ("Home") or last ("End") entry.
    void ChoosePreset(const QPoint& centre, const std::string& key)
    {
        const QPoint box = centre + kConvolutionPresetBoxFromCentre;
        const std::vector<unsigned long> before = ProgramWindowIds(*m_program);
        m_program->X().Click(box.x(), box.y());
        const WindowWait list = WaitForNewWindow(*m_program, before, QSize(), 20s);
        ASSERT_TRUE(list) << "the preset list did not drop down; " << list.report;
        m_program->X().Key(key);
        m_program->X().Key("Return");
        const std::string stays = WaitForWindowClosed(*m_program, list.window->id, "the preset list", 20s);
        ASSERT_TRUE(stays.empty()) << stays;
    }

    // Waits until the values' area shows something other than `old`, the same for a quarter of a
    // second (a list's choice fills the edits one after the other, and a loaded machine may pause
    // between two of them longer than one read takes).
    ScreenWait StableValuesOtherThan(const QRect& values, const QImage& old, const std::string& what)
    {
        QImage last;
        std::optional<std::chrono::steady_clock::time_point> since;
        return m_program->WaitForScreen(
            what,
            [&](const QImage& now) {
                const auto at = std::chrono::steady_clock::now();
                if (now != last || now == old)
                    since = at;
                last = now;
                return now != old && at - *since >= 250ms;
            },
            10s, {}, values);
    }

    // Waits for the area to show `expected`; at the bound, what it showed and what was expected,
    // both saved.
    ::testing::AssertionResult AreaShows(const QRect& area, const QImage& expected, std::chrono::milliseconds bound = 10s)
    {
        const ScreenWait shown = m_program->WaitForScreen(
            "the values as expected", [&](const QImage& now) { return now == expected; }, bound,
            [&](const QImage&) { return "other values (expected: " + SaveTestGrab(expected, "expected-values") + ")"; },
            area);
        if (shown)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << shown.report;
    }

    std::vector<TableMenu> m_table;
    std::unique_ptr<ProgramHarness> m_program;
};

// The program's own folder in the application data of the scratch profile (users/<login>/
// AppData/Roaming/lumidarwell on the profile's drive C:); empty when there is none.
std::string UserFolderOfProgram(const std::string& scratch)
{
    std::error_code ec;
    const std::filesystem::path users = std::filesystem::path(scratch) / "profile" / "c" / "users";
    for (const auto& entry : std::filesystem::directory_iterator(users, ec)) {
        const std::filesystem::path folder = entry.path() / "AppData" / "Roaming" / "lumidarwell";
        if (std::filesystem::is_directory(folder, ec))
            return folder.string();
    }
    return {};
}

TEST_F(ConvolutionPresetsEndToEnd, ASavedKernelComesBackWhenChosenAndStaysListedAfterARestart)
{
    const QImage picture = EndToEndPicture();
    m_program = std::make_unique<ProgramHarness>(std::vector<std::string>{"picture.png"}, [&](ProgramHarness& p) {
        picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
    });
    ASSERT_TRUE(m_program->Started()) << m_program->StartError();
    ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
    // One kernel the user saved before, the neighbourhood's mean, in the user's own folder of the
    // program (made at the start), where saved kernels are kept.
    const std::string user = UserFolderOfProgram(m_program->ScratchPath());
    ASSERT_FALSE(user.empty()) << "the program made no folder of its own in the user's profile";
    {
        std::filesystem::create_directories(user + "/fx");
        std::ofstream out(user + "/fx/filtermatrix.dat", std::ios::binary | std::ios::trunc);
        const std::vector<unsigned char> record = ConvolutionE2ERecord("Vervagen", 1, 25);
        out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    }

    std::optional<QPoint> centre = OpenUserFilter();
    ASSERT_TRUE(centre) << "Effects > Overige filters > Gebruikersfilter shows no convolution panel";

    const QRect values = ConvolutionValuesArea(*centre);
    const QImage identity = m_program->X().Grab(values);

    // A kernel of the user's: three weights, divisor and bias.
    TypeInto(ConvolutionKernelEdit(*centre, 0, 0), "3");
    TypeInto(ConvolutionKernelEdit(*centre, 1, 3), "-4");
    TypeInto(ConvolutionKernelEdit(*centre, 4, 4), "9");
    TypeInto(*centre + kConvolutionDivisorFromCentre, "5");
    TypeInto(*centre + kConvolutionBiasFromCentre, "12");

    // Saved under a name through the name dialog, confirmed with its OK button.
    const std::vector<unsigned long> before = ProgramWindowIds(*m_program);
    const std::size_t windows = before.size();
    const QImage screenBefore = m_program->X().Grab();
    const QPoint save = *centre + kConvolutionSaveFromCentre;
    m_program->X().Click(save.x(), save.y());
    const WindowWait opened = WaitForNewWindow(*m_program, before, QSize(205, 60), 20s);
    ASSERT_TRUE(opened) << "Save opened no name dialog; " << opened.report;
    const QRect dialog = opened.window->frame;
    // Drawn, then the name typed into its edit, which has the focus: the dialog shows it.
    const ScreenWait drawn =
        m_program->WaitForScreenChange("the name dialog drawn", screenBefore.copy(dialog), 20s, dialog);
    ASSERT_TRUE(drawn) << drawn.report;
    ASSERT_TRUE(m_program->X().Type("Mijn kernel"));
    const int inkBefore = ConvolutionDarkPixels(drawn.screen);
    const ScreenWait named = m_program->WaitForScreen(
        "the typed name in the dialog", [&](const QImage& now) { return ConvolutionDarkPixels(now) > inkBefore + 30; },
        20s,
        [&](const QImage& now) {
            return std::to_string(ConvolutionDarkPixels(now)) + " dark pixels, " + std::to_string(inkBefore) + " before";
        },
        dialog);
    ASSERT_TRUE(named) << named.report;
    const int border = (dialog.width() - 205) / 2;
    m_program->X().Click(dialog.left() + border + 59, dialog.bottom() - border - 17);
    ASSERT_TRUE(PollUntil([&] { return m_program->ProgramWindows().size() <= windows; }, 10s)) << "the name dialog stays open";
    // The saved kernel chosen at once: the values as typed, with the focus in the list (no
    // edit's caret in the picture).
    ChoosePreset(*centre, "End");
    const ScreenWait typedShown = StableValuesOtherThan(values, identity, "the saved preset's values");
    ASSERT_TRUE(typedShown) << "the saved preset shows the kernel the panel opened with: " << typedShown.report;
    const QImage typed = typedShown.screen;

    // Another preset, then the saved one: the typed kernel is back.
    ChoosePreset(*centre, "Home");
    const ScreenWait otherShown = StableValuesOtherThan(values, typed, "the first preset's values");
    ASSERT_TRUE(otherShown) << "choosing the other preset changed nothing: " << otherShown.report;
    const QImage other = otherShown.screen;
    ChoosePreset(*centre, "End");
    EXPECT_TRUE(AreaShows(values, typed)) << "the saved kernel did not come back";

    // A second start: the saved kernel is still in the list, its last entry.
    ASSERT_TRUE(m_program->Restart()) << m_program->StartError();
    ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
    // The picture the panel worked on was kept over the end the restart gave the program: the
    // start names it in a box beside the main window, which is closed.
    std::optional<XWindowInfo> box;
    PollUntil(
        [&] {
            for (const XWindowInfo& window : m_program->ProgramWindows())
                if (window.frame.width() < 800)
                    box = window;
            return box.has_value();
        },
        20s);
    ASSERT_TRUE(box) << "the start did not name the picture that came back: " << m_program->DescribeWindows();
    ASSERT_TRUE(m_program->X().Key("Return"));
    ASSERT_TRUE(m_program->WaitForWindowGone(box->id)) << "the box stays";
    centre = OpenUserFilter();
    ASSERT_TRUE(centre) << "no convolution panel after the restart";
    ChoosePreset(*centre, "Home");
    ASSERT_TRUE(AreaShows(ConvolutionValuesArea(*centre), other)) << "the first preset is gone after the restart";
    ChoosePreset(*centre, "End");
    EXPECT_TRUE(AreaShows(ConvolutionValuesArea(*centre), typed)) << "the saved kernel is not listed after the restart";
    EXPECT_FALSE(std::filesystem::exists(m_program->ProgramFolder() + "/fx/filtermatrix.dat"))
        << "saved kernels went into the program's folder";
}

} // namespace
