// The keyboard in every window the main window's menus and tool bars open, one row a window, each in
// a fresh start of the built program with a picture open: the window opens with the keyboard on its
// first control, text typed into its first field survives a glance at another program (the display's
// focus on the root window for a moment, then back), Escape closes the window and F1 in it (opened
// again) shows the window's own page in the help viewer. The text is read back through the clipboard (the field's text selected and
// copied, the display's clipboard read with xclip). A window that must behave otherwise says so in
// its row, with the reason.
//
// The rows are checked against the menu table (app/MainFormMenu.cpp) and the tool bars' table
// (app/MainFormToolbars.cpp): every entry whose caption ends in "..." (it opens a window) and every
// tool bar command that no menu entry also gives has a row, so a new window cannot be left out.
#include <gtest/gtest.h>

#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/BrowserEndToEndSupport.h"
#include "tests/e2e/CommandCheck.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/EveryMenuCommandSweep.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace lwtest;

// How a row's window is opened (or a state made before it): a menu entry by the menu table's names,
// a place in a menu filled at run time, keys typed in the main window, or a tool bar button by its
// pictures' name.
struct KeySweepStep {
    const char* menu = nullptr;  // of the bar (MenuTable.h)
    const char* entry = nullptr; // of that menu; null: `places`
    std::vector<int> places;     // entries popup by popup in a menu filled at run time
    const char* keys = nullptr;  // a key combination
    const char* button = nullptr;
};

KeySweepStep KeySweepMenu(const char* menu, const char* entry) { return KeySweepStep{menu, entry, {}, nullptr, nullptr}; }
KeySweepStep KeySweepKeys(const char* keys) { return KeySweepStep{nullptr, nullptr, {}, keys, nullptr}; }
KeySweepStep KeySweepButton(const char* phase) { return KeySweepStep{nullptr, nullptr, {}, nullptr, phase}; }

// What a row checks in its window.
struct KeySweepRow {
    const char* name; // the menu table's or tool bar table's name
    std::vector<KeySweepStep> prepare;
    KeySweepStep open;
    const char* title; // a part of the window's title
    int tabs;          // Tab presses from the control the window opens on to its first text field
    // The text typed into that field, the first half before the glance and the rest after it; null
    // where the window has no text field (`otherwise` says why).
    const char* before;
    const char* after;
    const char* page;      // the help viewer's title after F1
    bool escapeCloses;     // false: see `otherwise`
    const char* otherwise; // why the window behaves otherwise; null when it does not
};

const std::vector<KeySweepRow>& KeySweepRows()
{
    // The mask and object commands act on a selection and an object: everything selected, and the
    // selection made an object.
    const std::vector<KeySweepStep> selected = {KeySweepMenu("SelectionMI", "SelectAllMI")};
    const std::vector<KeySweepStep> object = {KeySweepMenu("SelectionMI", "SelectAllMI"), KeySweepKeys("ctrl+Up")};
    static const std::vector<KeySweepRow> rows = {
        {"FileNewItem", {}, KeySweepMenu("FileMI", "FileNewItem"), "Nieuwe afbeelding", 1, "12", "3", "Nieuwe afbeelding", true, nullptr},
        {"FileOpenItem", {}, KeySweepMenu("FileMI", "FileOpenItem"), "Openen", 0, "ab", "cd", "Afbeeldingen openen", true, nullptr},
        {"SearchImageMI", {}, KeySweepMenu("FileMI", "SearchImageMI"), "Afbeeldingen selecteren", 0, nullptr, nullptr,
         "Afbeeldingen selecteren", true, "its first control is the list of pictures; it has no text field"},
        {"FileSaveAsItem", {}, KeySweepMenu("FileMI", "FileSaveAsItem"), "Opslaan als", 0, "ab", "cd", "Opslaan en opslaan als", true, nullptr},
        {"JPEGWizardItem", {}, KeySweepMenu("FileMI", "JPEGWizardItem"), "Voor internet opslaan", 0, nullptr, nullptr,
         "Voor internet opslaan", true, "its first control is the quality slider; it has no text field"},
        {"PicMergeItem", {}, KeySweepMenu("FileMI", "PicMergeItem"), "Panorama-afbeeldingen maken", 0, nullptr, nullptr,
         "Panorama-afbeeldingen maken", true,
         "its first control is the list of pictures; its number fields take the overlap only once two pictures are chosen"},
        {"FileCaptureItem", {}, KeySweepMenu("FileMI", "FileCaptureItem"), "Schermafbeelding", 0, nullptr, nullptr, "Schermafbeelding", true,
         "its first control is the choice of what to capture; its one number field (the seconds) waits behind a choice"},
        {"BatchItem", {}, KeySweepMenu("FileMI", "BatchItem"), "Batchverwerking", 0, nullptr, nullptr, "Batchverwerking", true,
         "its first control is the tree of actions; its one text field (the target folder) is a list filled by Map..."},
        {"PrintItem", {}, KeySweepMenu("FileMI", "PrintItem"), "Afdrukvoorbeeld", 0, nullptr, nullptr, "Afdrukken en het afdrukvoorbeeld",
         true, "the print layout: its first control is the page; it has no text field until a text is placed"},
        {"LayoutPrintItem", {}, KeySweepMenu("FileMI", "LayoutPrintItem"), "Afdrukvoorbeeld", 0, nullptr, nullptr,
         "Afdrukken en het afdrukvoorbeeld", true, "the print layout: its first control is the page; it has no text field until a text is placed"},
        {"PrefsItem", {}, KeySweepMenu("FileMI", "PrefsItem"), "Instellingen", 0, nullptr, nullptr, "Instellingen", true,
         "its first control is the row of tab pages; its fields are on the pages"},
        {"PicRotateItem", {}, KeySweepKeys("ctrl+r"), "Afbeelding roteren", 0, "1", "2", "Afbeelding roteren", true, nullptr},
        {"PicResizeItem", {}, KeySweepMenu("PictureMI", "PicResizeItem"), "Schalen", 0, "6", "0", "Schalen", true, nullptr},
        {"PageSizeItem", {}, KeySweepMenu("PictureMI", "PageSizeItem"), "Paginaformaat", 1, "6", "0", "Paginaformaat", true, nullptr},
        {"HistogramItem", {}, KeySweepMenu("PictureMI", "HistogramItem"), "Histogram", 0, nullptr, nullptr, "Histogram", true,
         "it shows the picture's histogram and has no text field"},
        {"PicInfoItem", {}, KeySweepMenu("PictureMI", "PicInfoItem"), "Informatie afbeelding", 0, nullptr, nullptr, "Informatie afbeelding",
         true, "it shows what is known of the picture and has no text field"},
        {"ObjVignetteItem", object, KeySweepMenu("LayerMI", "ObjVignetteItem"), "Vignet", 0, "1", "2", "Vignet", true, nullptr},
        {"ObjShadowItem", object, KeySweepKeys("alt+s"), "Schaduw toepassen", 0, "1", "2", "Schaduw toepassen", true, nullptr},
        {"MaskVignetteItem", selected, KeySweepMenu("SelectionMI", "MaskVignetteItem"), "Vignet", 0, "1", "2", "Vignet", true, nullptr},
        {"MaskLoadItem", {}, KeySweepMenu("SelectionMI", "MaskLoadItem"), "Masker openen", 0, "ab", "cd", "Selectie en masker", true, nullptr},
        {"HelpAboutItem", {}, KeySweepMenu("HelpMI", "HelpAboutItem"), "Info Oskiv Lumidarwell", 0, nullptr, nullptr, "Hulponderwerpen", true,
         "it shows the program's name and version and has no text field; having no page of its own, F1 shows the contents"},
        {"BrowserItem", {}, KeySweepKeys("ctrl+b"), "Bestandsbeheer", 0, nullptr, nullptr, "Bestandsbeheer", false,
         "the browser: a window of its own beside the main window, not a dialog; its first control is the folder tree"},
        {"Button/Warp", {}, KeySweepButton("Warp"), "Vloeibare kleur", 0, nullptr, nullptr, "Vloeibare kleur", true,
         "its first control is the picture to paint the warp on; it has no text field"},
    };
    return rows;
}

QImage KeySweepButtonPicture(const char* phase)
{
    GSkin* skin = ProgramSkins().GetMainTbButtonsSkin();
    GButtonPhases* phases = skin ? skin->GetButtonPhases(phase) : nullptr;
    const GBitmap* normal = phases ? phases->GetPhase(0) : nullptr;
    if (!normal || !normal->GetPixels())
        return {};
    QImage image(normal->GetWidth(), normal->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < normal->GetHeight(); ++y)
        for (int x = 0; x < normal->GetWidth(); ++x)
            image.setPixel(x, y, normal->GetPixels()[y * normal->GetWidth() + x]);
    return image;
}

// Takes one step as a user does; a step that did not happen fails the test.
void KeySweepTake(ProgramHarness& program, const std::vector<TableMenu>& table, const KeySweepStep& step)
{
    if (step.keys) {
        ASSERT_TRUE(program.X().Key(step.keys)) << step.keys;
    } else if (step.button) {
        const QImage button = KeySweepButtonPicture(step.button);
        ASSERT_FALSE(button.isNull()) << step.button;
        // The pointer away from the bar, whose buttons show another picture under it.
        program.X().MoveTo(2, program.X().ScreenSize().height() - 2);
        std::optional<QPoint> at;
        const ScreenWait shown = program.WaitForScreen(std::string("the tool bar button ") + step.button, [&](const QImage& s) {
            return (at = FindButtonPicture(s, button, QRect(0, 40, s.width(), 200))).has_value();
        });
        ASSERT_TRUE(shown) << shown.report;
        program.X().Click(at->x() + button.width() / 2, at->y() + button.height() / 2);
    } else if (step.entry) {
        ASSERT_NO_FATAL_FAILURE(ChooseMenuEntry(program, table, step.menu, step.entry));
    } else {
        MenuDriver menus(program);
        ASSERT_TRUE(menus.Open(FindMenuPlace(table, step.menu).menu)) << step.menu;
        for (std::size_t level = 0; level < step.places.size(); ++level) {
            if (level > 0) {
                ASSERT_TRUE(menus.OpenSubMenu()) << menus.Report();
            }
            ASSERT_TRUE(menus.Highlight(step.places[level], level == 0 ? -1 : 0)) << menus.Report();
        }
        ASSERT_TRUE(menus.Choose());
    }
    const AnswerWait answered = program.WaitForProgramAnswer("the program after a step");
    ASSERT_TRUE(answered) << answered.report;
}

// The help viewer that F1 opened: a window of the program that was not there before.
WindowWait KeySweepViewer(ProgramHarness& program, const std::vector<unsigned long>& before)
{
    WindowMatch help;
    help.except = before;
    return program.WaitForWindow(help, std::chrono::seconds(10));
}

void KeySweepCheck(ProgramHarness& program, const std::vector<TableMenu>& table, const KeySweepRow& row)
{
    SweepTimes times(row.name);
    for (const KeySweepStep& step : row.prepare)
        ASSERT_NO_FATAL_FAILURE(KeySweepTake(program, table, step)) << "the state " << row.name << " acts in";
    const std::vector<unsigned long> before = ProgramWindowIds(program);
    ASSERT_NO_FATAL_FAILURE(KeySweepTake(program, table, row.open));
    WindowMatch match;
    match.titleContains = row.title;
    match.except = before;
    const WindowWait opened = program.WaitForWindow(match, std::chrono::seconds(20));
    ASSERT_TRUE(opened) << "no window \"" << row.title << "\"; " << opened.report;
    ASSERT_TRUE(program.WaitForProgramAnswer("the program with the window open"));
    const unsigned long window = opened.window->id;
    std::printf("[ sweep    ] %s opened \"%s\"\n", row.name, opened.window->name.c_str());
    times.Step("open");

    if (row.before) {
        for (int t = 0; t < row.tabs; ++t)
            ASSERT_TRUE(program.X().Key("Tab"));
        // The field's text selected, as the user does before typing a new value (the kit's fields
        // do not select their text when entered).
        for (const char* key : {"End", "shift+Home"})
            ASSERT_TRUE(program.X().Key(key));
        ASSERT_TRUE(program.X().Type(row.before));
        ASSERT_TRUE(program.WaitForProgramAnswer("the program after the first half"));
        // The glance: the display's focus on another program a moment, then back on the window.
        program.X().SetInputFocus(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        program.X().SetInputFocus(window);
        ASSERT_TRUE(program.WaitForProgramAnswer("the program after the glance"));
        ASSERT_TRUE(program.X().Type(row.after));
        for (const char* key : {"End", "shift+Home", "ctrl+c"})
            ASSERT_TRUE(program.X().Key(key));
        const std::string want = std::string(row.before) + row.after;
        std::string text;
        PollUntil([&] { return (text = BrowserE2EClipboardText(program.DisplayName())) == want; }, std::chrono::seconds(5));
        EXPECT_EQ(text, want) << "the first field does not hold what was typed around the glance; the screen: "
                              << SaveTestGrab(program.X().Grab(), std::string(row.name) + " typed");
        times.Step("typed");
    }

    // Escape closes the window.
    ASSERT_TRUE(program.X().Key("Escape"));
    bool open = true;
    if (row.escapeCloses) {
        const std::string closed = WaitForWindowClosed(program, window, row.name);
        EXPECT_TRUE(closed.empty()) << "Escape did not close it; " << closed;
        open = !closed.empty();
    } else {
        ASSERT_TRUE(program.WaitForProgramAnswer("the program after Escape"));
    }
    times.Step("escape");

    // F1 in the window (opened again where Escape closed it) shows the window's page.
    if (!open) {
        const std::vector<unsigned long> closedAll = ProgramWindowIds(program);
        ASSERT_NO_FATAL_FAILURE(KeySweepTake(program, table, row.open));
        match.except = closedAll;
        const WindowWait again = program.WaitForWindow(match, std::chrono::seconds(20));
        ASSERT_TRUE(again) << "no window \"" << row.title << "\" the second time; " << again.report;
        ASSERT_TRUE(program.WaitForProgramAnswer("the program with the window open again"));
    } else {
        program.X().SetInputFocus(window);
        ASSERT_TRUE(program.WaitForProgramAnswer("the program with the window given the focus"));
    }
    const std::vector<unsigned long> withWindow = ProgramWindowIds(program);
    ASSERT_TRUE(program.X().Key("F1"));
    const WindowWait viewer = KeySweepViewer(program, withWindow);
    EXPECT_TRUE(viewer && viewer.window->name == row.page)
        << "F1 opened " << (viewer ? "\"" + viewer.window->name + "\"" : std::string("nothing")) << ", not \"" << row.page
        << "\"; " << program.DescribeWindows();
    times.Step("help");
    EXPECT_TRUE(program.Running()) << program.Log();
}

// The rows go in shares, each share one CTest entry, so that the sweep spreads over CTest's slots.
constexpr int kKeySweepShares = 4;

class KeyboardSweep : public ::testing::TestWithParam<int> {};

TEST_P(KeyboardSweep, EveryWindowTakesTheKeyboard)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/xclip", X_OK) == 0, "/usr/bin/xclip");
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty()) << "app/MainFormMenu.cpp not read";
    std::vector<const KeySweepRow*> rows;
    for (std::size_t i = 0; i < KeySweepRows().size(); ++i)
        if (static_cast<int>(i % kKeySweepShares) == GetParam())
            rows.push_back(&KeySweepRows()[i]);
    FreshStarts starts;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(rows[r]->name);
        std::unique_ptr<ProgramHarness> program = starts.Take(r + 1 < rows.size());
        ASSERT_TRUE(program->Started()) << program->StartError();
        ASSERT_TRUE(program->WaitForMainWindow()) << program->Log();
        KeySweepCheck(*program, table, *rows[r]);
        starts.Retire(program);
    }
}

INSTANTIATE_TEST_SUITE_P(Shares, KeyboardSweep, ::testing::Range(0, kKeySweepShares),
                         [](const ::testing::TestParamInfo<int>& info) { return "Share" + std::to_string(info.param); });

// Every menu entry that opens a window (its caption ends in "...") and every tool bar command that
// no menu entry gives has its row.
TEST(KeyboardSweepTable, HasARowForEveryWindowOfTheMenusAndToolBars)
{
    std::set<std::string> rows;
    for (const KeySweepRow& row : KeySweepRows())
        rows.insert(row.name);
    const std::string menu = ReadSource("app/MainFormMenu.cpp");
    ASSERT_FALSE(menu.empty()) << "app/MainFormMenu.cpp not read";
    const std::regex menuRow(R"re(\{"(\w+)", (\d), (\d+), (true|false), [^,]*, (?:&TMainForm::(\w+)|nullptr), (?:&TMainForm::(\w+)|nullptr), Start::(\w+),)re");
    std::set<std::string> handlers;
    int dots = 0;
    for (auto it = std::sregex_iterator(menu.begin(), menu.end(), menuRow); it != std::sregex_iterator(); ++it) {
        handlers.insert((*it)[5]);
        handlers.insert((*it)[6]);
        if ((*it)[4] != "true" || (*it)[7] == "Hidden")
            continue;
        ++dots;
        EXPECT_TRUE(rows.count((*it)[1])) << (*it)[1] << " opens a window and has no row";
    }
    EXPECT_GT(dots, 10) << "the menu table's rows were not read";
    const std::string bars = ReadSource("app/MainFormToolbars.cpp");
    const std::regex buttonRow(R"re(\{Bar::\w+, "(\w+)", -?\d+, Kind::Command, [^,]*, [^,]*, &TMainForm::(\w+)\})re");
    int commands = 0;
    for (auto it = std::sregex_iterator(bars.begin(), bars.end(), buttonRow); it != std::sregex_iterator(); ++it) {
        ++commands;
        if (!handlers.count((*it)[2])) {
            EXPECT_TRUE(rows.count("Button/" + std::string((*it)[1]))) << "the tool bar button " << (*it)[1] << " has no row";
        }
    }
    EXPECT_GT(commands, 5) << "the tool bars' rows were not read";
}

// The browser in front (opened, then given the display's focus as a click on it does): Ctrl+B there
// hides it, and so does Window > Bestandsbeheer chosen with the mouse, although the press on the
// menu bar raises the main window over it first; Ctrl+B in the main window brings it back.
TEST(BrowserToggleEndToEnd, CtrlBAndTheWindowMenuHideTheBrowserInFront)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty()) << "app/MainFormMenu.cpp not read";
    std::unique_ptr<ProgramHarness> program = StartWithPicture();
    ASSERT_TRUE(program->Started()) << program->StartError();
    ASSERT_TRUE(program->WaitForMainWindow()) << program->Log();
    const struct {
        const char* name;
        bool menu;
    } ways[] = {{"Ctrl+B in the browser", false}, {"Window > Bestandsbeheer", true}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const std::vector<unsigned long> before = ProgramWindowIds(*program);
        ASSERT_TRUE(program->X().Key("ctrl+b"));
        WindowMatch match;
        match.titleContains = "Bestandsbeheer";
        match.except = before;
        const WindowWait browser = program->WaitForWindow(match, std::chrono::seconds(20));
        ASSERT_TRUE(browser) << "Ctrl+B in the main window showed no browser; " << browser.report;
        program->X().SetInputFocus(browser.window->id);
        ASSERT_TRUE(program->WaitForProgramAnswer("the program with the browser in front"));
        if (way.menu)
            ASSERT_NO_FATAL_FAILURE(ChooseMenuEntry(*program, table, "WindowsMI", "BrowserItem"));
        else
            ASSERT_TRUE(program->X().Key("ctrl+b"));
        const std::string hidden = WaitForWindowClosed(*program, browser.window->id, "the browser");
        EXPECT_TRUE(hidden.empty()) << way.name << " did not hide the browser in front; " << hidden;
        if (!hidden.empty())
            return;
    }
    EXPECT_TRUE(program->Running()) << program->Log();
}

} // namespace
