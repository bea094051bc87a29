// The order of the program's start, run in a process of its own through the program's entry: the
// main window shows first, and what its first look does not need is made only after it is on the
// screen (the news panel) or when it is first needed (the effect browser's samples). Watched at the start's own marks, so
// the check is of the order, whatever the machine's speed. The main window keeps the activation
// from its showing to the start's end.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Core.h"
#include "app/MainForm.h"
#include "app/Startup.h"
#include "app/StartupTrace.h"
#include "browser/ThumbBrowser.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinUser.h"
#include "resources/ProgramResources.h"
#include "tests/support/ChildTest.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/VirtualDisplay.h"

namespace {

constexpr char kStartOrderChild[] = "StartOrderChild.RunsTheProgramsStart";

// What the start had done when it passed a mark.
struct StartOrderStep {
    std::string mark;
    bool mainWindowShown = false;
    bool mainWindowActive = false;
    bool newsPanelMade = false;
    int effectSamples = -1; // the effect browser's items; -1 without an effect browser
};

std::vector<StartOrderStep>& StartOrderSteps()
{
    static std::vector<StartOrderStep> steps;
    return steps;
}

// The main window's deactivations from its showing on (WM_ACTIVATE with WA_INACTIVE, WM_NCACTIVATE
// drawing its frame inactive: a flicker of its caption), counted by a subclass of its window.
int g_startOrderDeactivations = 0;
WNDPROC g_startOrderMainProc = nullptr;

LRESULT CALLBACK StartOrderMainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if ((message == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE) || (message == WM_NCACTIVATE && !wParam))
        ++g_startOrderDeactivations;
    return CallWindowProcA(g_startOrderMainProc, window, message, wParam, lParam);
}

void WatchStartOrder(const char* name)
{
    TMainForm* main = GetMainWindow();
    StartOrderStep step;
    step.mark = name;
    step.mainWindowShown = main && main->HandleAllocated() && IsWindowVisible(main->Handle());
    step.mainWindowActive = main && main->HandleAllocated() && GetActiveWindow() == main->Handle();
    step.newsPanelMade = main && main->NewsPanel;
    if (step.mark == "shown" && step.mainWindowShown)
        g_startOrderMainProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(main->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StartOrderMainProc)));
    if (step.mark == "completed" && g_startOrderMainProc &&
        GetWindowLongPtrA(main->Handle(), GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&StartOrderMainProc)) {
        SetWindowLongPtrA(main->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_startOrderMainProc));
        g_startOrderMainProc = nullptr;
    }
    step.effectSamples = TheCore && TheCore->fxBrowser ? TheCore->fxBrowser->ItemCount() : -1;
    StartOrderSteps().push_back(step);
    // Once the start is complete the user opens the effect browser: its samples are read then.
    if (step.mark == "completed" && main) {
        main->EffectBrowserTwMIClick();
        StartOrderStep opened;
        opened.mark = "browser opened";
        opened.effectSamples = TheCore && TheCore->fxBrowser ? TheCore->fxBrowser->ItemCount() : -1;
        StartOrderSteps().push_back(opened);
    }
    // The message loop is about to run with the start's completion posted: the close comes after it.
    if (step.mark == "run" && main)
        PostMessageA(main->Handle(), WM_CLOSE, 0, 0);
}

const StartOrderStep* StartOrderStepAt(const std::string& mark)
{
    for (const StartOrderStep& step : StartOrderSteps())
        if (step.mark == mark)
            return &step;
    return nullptr;
}

} // namespace

LW_CHILD_TEST(StartOrderChild, RunsTheProgramsStart)
{
    std::vector<std::string> boxes;
    lwplatform::SetMessageBoxHook([&](const lwplatform::MessageBoxRequest& request) {
        boxes.push_back(request.text);
        return IDOK;
    });
    ASSERT_TRUE(lwres::RegisterProgramResources());
    // The program's module as it stands in the program folder the build filled: the start reads
    // its skins, brush templates and effect samples there.
    const HINSTANCE module =
        lwplatform::CreateResourceModule((lwtest::BuiltProgramFolder() + "lumidarwell").c_str());
    ASSERT_NE(module, nullptr);
    std::size_t size = 0;
    const char* table = lwres::ProgramStringTableText(size);
    ASSERT_EQ(lwplatform::RegisterStringTableText(module, table, size), 0);
    ASSERT_TRUE(lwplatform::RegisterVersion(module, lwplatform::ModuleVersion{6, 0, 10, 0}));
    StartupMarkWatcher() = WatchStartOrder;
    char line[] = "";
    EXPECT_EQ(RunApplication(module, nullptr, line, SW_SHOWNORMAL), 0);
    StartupMarkWatcher() = nullptr;
    lwplatform::SetMessageBoxHook({});
    lwplatform::DestroyResourceModule(module);
    EXPECT_TRUE(boxes.empty()) << "the start showed a box: " << (boxes.empty() ? "" : boxes.front());

    const StartOrderStep* shown = StartOrderStepAt("shown");
    ASSERT_NE(shown, nullptr) << "the main window was not shown";
    EXPECT_TRUE(shown->mainWindowShown);
    EXPECT_FALSE(shown->newsPanelMade) << "the news panel was made before the main window showed";
    EXPECT_EQ(shown->effectSamples, 0) << "the effect samples were loaded before the main window showed";
    const StartOrderStep* completed = StartOrderStepAt("completed");
    ASSERT_NE(completed, nullptr) << "the start was not completed after the window showed";
    EXPECT_TRUE(completed->newsPanelMade);
    // The main window stays active while the rest of the start (the news panel with its pop-ups)
    // is made: its caption is never drawn inactive.
    EXPECT_TRUE(shown->mainWindowActive);
    EXPECT_TRUE(completed->mainWindowActive);
    EXPECT_EQ(g_startOrderDeactivations, 0) << "the main window was deactivated during the start";
    EXPECT_EQ(completed->effectSamples, 0) << "the effect samples were read at the start with the browser hidden";
    const StartOrderStep* opened = StartOrderStepAt("browser opened");
    ASSERT_NE(opened, nullptr);
    EXPECT_GT(opened->effectSamples, 0) << "opening the effect browser did not read its samples";
}

// The child runs the program's start on the offscreen platform with this process's profile and the
// program folder the build filled (only read), and ends it by closing the main window.
TEST(StartOrder, TheMainWindowShowsBeforeTheNewsPanelAndTheEffectSamplesAreMade)
{
    const char* profile = std::getenv("LW_PROFILE_DIR");
    const std::string log = std::string(profile ? profile : "/tmp") + "/start-order-child.log";
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    const pid_t child = lwtest::detail::SpawnWithOutput(
        {self, std::string("--gtest_filter=") + kStartOrderChild},
        {"QT_QPA_PLATFORM=offscreen", std::string(lwtest::kChildTestVariable) + "=" + kStartOrderChild}, log);
    ASSERT_GT(child, 0);
    const int code = lwtest::detail::WaitFor(child, std::chrono::seconds(120));
    const std::string output = lwtest::detail::ReadAll(log);
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}
