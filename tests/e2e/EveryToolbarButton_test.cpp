// Every enabled button of the main window's toolbars, clicked once with a picture open, does
// something a user sees, or stands in tests/waiting_commands.txt as "Button/<its picture's name>"
// with the part it waits for. The buttons are found on the screen by their pictures in the
// program's toolbar skins: the normal picture for an enabled button, the pressed one for the
// current tool; a button showing its grey picture is disabled and left alone.
#include <gtest/gtest.h>

#include "kit/GButtonPhases.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/CommandCheck.h"
#include "tests/e2e/EveryMenuCommandSweep.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

// The phases of a toolbar button's pictures.
constexpr int kToolbarPhaseNormal = 0;
constexpr int kToolbarPhaseDisabled = 3;
constexpr int kToolbarPhaseDown = 4;

QImage ToolbarPhaseImage(const GBitmap* bitmap)
{
    if (!bitmap || !bitmap->GetPixels())
        return {};
    QImage image(bitmap->GetWidth(), bitmap->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x)
            image.setPixel(x, y, bitmap->GetPixels()[y * bitmap->GetWidth() + x]);
    return image;
}

// The toolbars stand below the menu bar and, for the tools, down the left side.
const QRect kToolbarArea(0, 40, 1280, 700);

struct ShownButton {
    TableButton button;
    QRect frame;
    bool enabled = false;
};

class EveryToolbarButton : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryToolbarButton, ActsOrWaitsForItsPart)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const std::string bar = GetParam();
    const std::map<std::string, std::string> waiting = ReadWaitingList();
    std::vector<TableButton> table;
    for (const TableButton& b : ReadButtonTable())
        if (b.bar == bar)
            table.push_back(b);
    ASSERT_FALSE(table.empty()) << "no " << bar << " buttons in app/MainFormToolbars.cpp";

    SkinSrv& skins = ProgramSkins();
    std::vector<ShownButton> shown;
    FreshStarts starts;
    std::unique_ptr<ProgramHarness> program;
    {
        SweepTimes times("the bar's buttons");
        program = starts.Take(true);
        ASSERT_TRUE(program->Started()) << program->StartError();
        ASSERT_TRUE(program->WaitForMainWindow()) << program->Log();
        times.Step("start");
        // The bar once every button of it stands on the screen in one of its looks.
        constexpr int kLooks[] = {kToolbarPhaseNormal, kToolbarPhaseDown, kToolbarPhaseDisabled};
        std::vector<std::vector<QImage>> looks;
        for (const TableButton& b : table) {
            GSkin* skin = bar == "Tools" ? skins.GetToolsTbButtonsSkin() : skins.GetMainTbButtonsSkin();
            GButtonPhases* phases = skin ? skin->GetButtonPhases(b.phase.c_str()) : nullptr;
            ASSERT_NE(phases, nullptr) << b.phase << " has no pictures in the toolbar skin";
            looks.emplace_back();
            for (const int phase : kLooks)
                looks.back().push_back(ToolbarPhaseImage(phases->GetPhase(phase)));
        }
        std::string missing;
        const ScreenWait drawn = program->WaitForScreen(
            "every " + bar + " button on the screen",
            [&](const QImage& screen) {
                shown.clear();
                missing.clear();
                for (std::size_t i = 0; i < table.size() && missing.empty(); ++i) {
                    std::optional<ShownButton> found;
                    for (std::size_t phase = 0; phase < looks[i].size() && !found; ++phase) {
                        const QImage& picture = looks[i][phase];
                        const std::optional<QPoint> at =
                            picture.isNull() ? std::nullopt : FindButtonPicture(screen, picture, kToolbarArea);
                        if (at)
                            found = ShownButton{table[i], QRect(*at, picture.size()), kLooks[phase] != kToolbarPhaseDisabled};
                    }
                    if (found)
                        shown.push_back(*found);
                    else
                        missing = table[i].phase;
                }
                return missing.empty();
            },
            20s, [&](const QImage&) { return "no " + missing + " button"; });
        ASSERT_TRUE(drawn) << drawn.report;
        times.Step("find");
        starts.Retire(program);
    }

    // Each button from a start where nothing has happened yet, as for the menus; a button that
    // acts only in a state of its own gets a start in that state.
    const std::map<std::string, CommandState> states = CommandStates();
    for (const ShownButton& button : shown) {
        if (!button.enabled)
            continue;
        const std::string name = "Button/" + button.button.phase;
        SCOPED_TRACE(name);
        SweepTimes times(name);
        const auto state = states.find(name);
        if (state != states.end())
            starts.Retire(program);
        if (!program) {
            program = state != states.end() ? StartWithPicture(state->second.pictures, state->second.browserStandIn)
                                            : starts.Take(&button != &shown.back());
            ASSERT_TRUE(program->Started()) << program->StartError();
            ASSERT_TRUE(program->WaitForMainWindow()) << program->Log();
            times.Step("start");
        }
        if (state != states.end() && state->second.prepare) {
            ASSERT_NO_FATAL_FAILURE(state->second.prepare(*program)) << "the state " << name << " acts in";
            times.Step("prepare");
        }
        // The pointer rests on the button before and after the click, as a user's does: the
        // button's own look (lit under the pointer, pressed) and its tooltip are left out; a
        // tool's button acts through the button it releases and the tool's bar.
        const QPoint centre = button.frame.center();
        program->X().MoveTo(centre.x(), centre.y());
        CommandScene scene;
        scene.masked.push_back(button.frame.adjusted(-2, -2, 2, 2));
        const ProgramState before = ObserveProgram(*program);
        times.Step("before");
        program->X().Click(centre.x(), centre.y());
        std::string seen;
        std::string change = state != states.end() && state->second.look ? state->second.look(*program) : std::string();
        QImage after;
        if (change.empty())
            change = WaitForCommandChange(*program, before, scene, 10s, &seen, &after);
        times.Step("change");
        times.Note(change.empty() ? "no change" : change);
        ExpectActsOrWaits(waiting, name, !change.empty(), change, seen, after, before.screen);
        if (!change.empty() || state != states.end()) {
            starts.Retire(program);
            times.Step("end");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Bars, EveryToolbarButton, ::testing::Values("Standard", "OneClick", "Effects", "Zoom", "Tools"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
