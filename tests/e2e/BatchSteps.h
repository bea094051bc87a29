// The batch converter (File > Batchverwerking) driven as a user drives it, one step at a time: each
// step waits, with a bound, for what the converter shows once it has handled the step's input (the
// files in the input list, the task in the task list, the chosen type in its field, the Start
// button enabled) before the next input is given. A click is aimed at a control by where the
// program stood when the click was read: a press read while the program still held the mouse for
// the previous click (a list or a field that took it on the press) would go there instead.
#pragma once

#include "imageio/FileDlgFilter.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "platform/win32/WinPath.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/support/ProgramHarness.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <string>
#include <vector>

namespace lwtest {

// The client sizes of the converter and its run window; their frames are centred around them.
constexpr int kBatchStepsConverterWidth = 484;
constexpr int kBatchStepsConverterHeight = 500;
constexpr int kBatchStepsRunWidth = 377;
constexpr int kBatchStepsRunHeight = 288;

// The converter's controls in its client area.
// The input buttons' column is as wide as "Afbeelding toevoegen..." needs (151 pixels in the tests'
// font); the list gives up the room.
constexpr QRect kBatchStepsInputList(4 + 8, 0 + 16, 303, 121);
constexpr QPoint kBatchStepsAddPictures(4 + 318 + 75, 0 + 16 + 12);
constexpr QPoint kBatchStepsTreeFirstLine(4 + 8 + 40, 152 + 16 + 8);
constexpr QRect kBatchStepsAddAction(4 + 216, 152 + 24, 81, 25);
constexpr QRect kBatchStepsTaskList(4 + 304, 152 + 24, 165, 105);
constexpr QPoint kBatchStepsLoadScript(4 + 240 + 54, 152 + 176 + 12);
constexpr QPoint kBatchStepsSaveScript(4 + 356 + 54, 152 + 176 + 12);
constexpr QRect kBatchStepsTypeField(4 + 112, 364 + 18, 217, 21);
// Below the type field, where its open list stands (over the destination's field).
constexpr QRect kBatchStepsBelowTypeField(4 + 112, 364 + 18 + 21 + 2, 217, 40);
constexpr QRect kBatchStepsDestinationField(4 + 112, 364 + 50, 217, 21);
constexpr QRect kBatchStepsStart(8, 472, 73, 25);
constexpr QRect kBatchStepsCancel(96, 472, 73, 25);
// The file dialogs' name field, from their frame's top left.
constexpr QPoint kBatchStepsFileDialogName(217, 227);
// The run window's controls in its client area.
constexpr QRect kBatchStepsRunLog(8, 8, 361, 177);
constexpr QRect kBatchStepsRunOk(8, 256, 73, 25);
constexpr QRect kBatchStepsRunCancel(90, 256, 73, 25);

// The client area's top left of a skinned dialog on the screen: the frame's side borders are
// equal, the title bar takes the rest of the height above the client.
inline QPoint BatchStepsClientOrigin(const QRect& frame, int clientWidth, int clientHeight)
{
    const int side = (frame.width() - clientWidth) / 2;
    const int top = frame.height() - clientHeight - side;
    return frame.topLeft() + QPoint(side, top);
}

// The PNG line of the converter's type list: the writable formats in the load service's order.
inline int BatchStepsPngLine()
{
    LoaderSrv service;
    LoaderSrv* previous = SetCurrentLoaderSrv(&service);
    const SaveFileDlgFilter filter;
    const int index = filter.IndexOf(ImageFormatPNG);
    SetCurrentLoaderSrv(previous);
    return index;
}

// Whether a kit button inside `button` (screen coordinates) shows enabled: its caption is drawn in
// black, a disabled one's in grey. The frame and the focus mark at the edges are left out.
inline bool BatchStepsButtonEnabled(const QImage& screen, const QRect& button)
{
    const QRect inner = button.adjusted(5, 5, -5, -5).intersected(screen.rect());
    int dark = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            if (qRed(p) < 64 && qGreen(p) < 64 && qBlue(p) < 64)
                ++dark;
        }
    return dark >= 4;
}

// The converter opened through File > Batchverwerking; its steps, each waiting for its outcome.
// A step that does not come to its outcome fails the test with what the screen showed.
class BatchStepsConverter {
public:
    explicit BatchStepsConverter(ProgramHarness& program) : m_program(program) {}

    // Opens the converter and waits until it is drawn.
    void Open()
    {
        const std::vector<TableMenu> table = ReadMenuTable();
        const MenuPlace batch = FindMenuPlace(table, "FileMI", "BatchItem");
        ASSERT_GE(batch.entry, 0) << "File > Batchverwerking not in the menu table";
        m_before = ProgramWindowIds(m_program);
        const QImage screenBefore = m_program.X().Grab();
        {
            MenuDriver menus(m_program);
            ASSERT_TRUE(menus.Open(batch.menu));
            ASSERT_TRUE(menus.Highlight(batch.entry, -1)) << menus.Report();
            ASSERT_TRUE(menus.Choose());
        }
        const WindowWait converter = WaitForNewWindowDrawn(m_program, m_before, screenBefore, QSize(), 30s);
        ASSERT_TRUE(converter) << "File > Batchverwerking opened no window; " << converter.report << "\n"
                               << m_program.Log();
        m_dialog = *converter.window;
        m_withConverter = m_before;
        m_withConverter.push_back(m_dialog.id);
        // Its frame drawn, and its buttons: Annuleren shows enabled.
        const ScreenWait filled = m_program.WaitForScreen(
            "the converter's Annuleren drawn",
            [&](const QImage& now) { return BatchStepsButtonEnabled(now, Area(kBatchStepsCancel)); }, 30s);
        ASSERT_TRUE(filled) << filled.report;
    }

    const XWindowInfo& Dialog() const { return m_dialog; }
    // The program's windows before the converter, and with it.
    const std::vector<unsigned long>& WindowsBefore() const { return m_before; }
    const std::vector<unsigned long>& WindowsWithConverter() const { return m_withConverter; }

    // A rectangle of the converter's client area on the screen. The converter's frame is read
    // again each time: on a loaded machine the window may still be placed after it was first seen.
    QRect Area(const QRect& client)
    {
        for (const XWindowInfo& window : m_program.ProgramWindows())
            if (window.id == m_dialog.id)
                m_dialog = window;
        const QPoint origin = BatchStepsClientOrigin(m_dialog.frame, kBatchStepsConverterWidth, kBatchStepsConverterHeight);
        return client.translated(origin);
    }
    QPoint At(const QPoint& client) { return Area(QRect(client, QSize(1, 1))).topLeft(); }
    void Click(const QPoint& client)
    {
        const QPoint p = At(client);
        m_program.X().Click(p.x(), p.y());
    }
    void Click(const QRect& client) { Click(client.center()); }
    QImage Grab(const QRect& client) { return m_program.X().Grab().copy(Area(client)); }

    // Clicks the button at `button` and answers the file dialog it opens with `text` and Return;
    // waits until the dialog is gone.
    void AnswerFileDialog(const QPoint& button, const std::string& text)
    {
        Click(button);
        const WindowWait dialog = WaitForNewWindow(m_program, m_withConverter, QSize(), 30s);
        ASSERT_TRUE(dialog) << "no file dialog; " << dialog.report;
        // The name is typed into the name field after a click into it, as a user does when the
        // dialog does not show active: on a loaded machine the display's late word that the
        // program lost the focus can leave the new dialog inactive, and keys would reach no field.
        const QPoint field = dialog.window->frame.topLeft() + kBatchStepsFileDialogName;
        m_program.X().Click(field.x(), field.y());
        ASSERT_TRUE(m_program.X().Key("ctrl+a"));
        ASSERT_TRUE(m_program.X().Type(text));
        ASSERT_TRUE(m_program.X().Key("Return"));
        const std::string stays = WaitForWindowClosed(m_program, dialog.window->id, "the file dialog", 30s);
        ASSERT_EQ(stays, "") << "after " << text;
    }

    // "Afbeelding toevoegen...": the pictures named in the open dialog, until the input list shows
    // them.
    void AddPictures(const std::string& names)
    {
        const QRect list = kBatchStepsInputList.adjusted(3, 3, -3, -3);
        const QImage before = Grab(list);
        ASSERT_NO_FATAL_FAILURE(AnswerFileDialog(kBatchStepsAddPictures, names));
        const ScreenWait listed = m_program.WaitForScreen(
            "the pictures in the input list", [&](const QImage& now) { return now.copy(Area(list)) != before; }, 30s);
        ASSERT_TRUE(listed) << listed.report;
    }

    // "Script laden...": the script named in the script dialog, until the task list shows its
    // actions.
    void LoadScript(const std::string& name)
    {
        const QRect tasks = kBatchStepsTaskList.adjusted(3, 3, -3, -3);
        const QImage before = Grab(tasks);
        ASSERT_NO_FATAL_FAILURE(AnswerFileDialog(kBatchStepsLoadScript, name));
        const ScreenWait loaded = m_program.WaitForScreen(
            "the script's actions in the task list", [&](const QImage& now) { return now.copy(Area(tasks)) != before; },
            30s);
        ASSERT_TRUE(loaded) << loaded.report;
    }

    // "Script opslaan...": saved under `name`; the caller waits for the file.
    void SaveScript(const std::string& name) { AnswerFileDialog(kBatchStepsSaveScript, name); }

    // The tree's first group, five down: "Verticaal spiegelen", added with "-->". The group's line
    // holds no action, so "-->" shows disabled once the click on it was handled and enabled again
    // once the first Down was.
    void AddFlip()
    {
        Click(kBatchStepsTreeFirstLine);
        const ScreenWait onGroup = m_program.WaitForScreen(
            "\"-->\" disabled with the tree's first group chosen",
            [&](const QImage& now) { return !BatchStepsButtonEnabled(now, Area(kBatchStepsAddAction)); }, 20s);
        ASSERT_TRUE(onGroup) << onGroup.report;
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(m_program.X().Key("Down"));
        const ScreenWait onAction = m_program.WaitForScreen(
            "\"-->\" enabled with an action chosen",
            [&](const QImage& now) { return BatchStepsButtonEnabled(now, Area(kBatchStepsAddAction)); }, 20s);
        ASSERT_TRUE(onAction) << onAction.report;
        // The task list inside its border, as it was before "-->".
        const QRect tasks = kBatchStepsTaskList.adjusted(3, 3, -3, -3);
        const QImage before = Grab(tasks);
        Click(kBatchStepsAddAction);
        const ScreenWait added = m_program.WaitForScreen(
            "the flip in the task list", [&](const QImage& now) { return now.copy(Area(tasks)) != before; }, 20s);
        ASSERT_TRUE(added) << added.report;
    }

    // The type list's line `line`: the list opened with a click, `line` Downs and Return; until
    // the field shows the choice and the list is closed again.
    void ChooseType(int line)
    {
        const QImage field = Grab(kBatchStepsTypeField);
        const QImage below = Grab(kBatchStepsBelowTypeField);
        Click(kBatchStepsTypeField);
        const ScreenWait open = m_program.WaitForScreen(
            "the type list open below its field",
            [&](const QImage& now) { return now.copy(Area(kBatchStepsBelowTypeField)) != below; }, 20s);
        ASSERT_TRUE(open) << open.report;
        for (int i = 0; i < line; ++i)
            ASSERT_TRUE(m_program.X().Key("Down"));
        ASSERT_TRUE(m_program.X().Key("Return"));
        const ScreenWait chosen = m_program.WaitForScreen(
            "the type chosen and its list closed",
            [&](const QImage& now) {
                return (line == 0 || now.copy(Area(kBatchStepsTypeField)) != field) &&
                       now.copy(Area(kBatchStepsBelowTypeField)) == below;
            },
            20s);
        ASSERT_TRUE(chosen) << chosen.report;
    }

    // The destination typed into its field as the user's own system names it (a host path), until
    // Start shows enabled: the inputs and the actions are there, and the destination was the one
    // thing missing.
    void TypeDestination(const std::string& hostFolder)
    {
        Click(kBatchStepsDestinationField);
        ASSERT_TRUE(m_program.X().Key("ctrl+a"));
        ASSERT_TRUE(m_program.X().Type(hostFolder));
        const ScreenWait ready = m_program.WaitForScreen(
            "Start enabled with a destination",
            [&](const QImage& now) { return BatchStepsButtonEnabled(now, Area(kBatchStepsStart)); }, 20s);
        ASSERT_TRUE(ready) << ready.report;
    }

    // PNG as the type, the destination typed, Start.
    void RunInto(const std::string& hostFolder, int pngLine)
    {
        ASSERT_NO_FATAL_FAILURE(ChooseType(pngLine));
        ASSERT_NO_FATAL_FAILURE(TypeDestination(hostFolder));
        Click(kBatchStepsStart);
    }

    void Cancel()
    {
        Click(kBatchStepsCancel);
        ASSERT_TRUE(PollUntil([&] { return m_program.ProgramWindows().size() == m_before.size(); }, 10s))
            << "the converter stays; " << m_program.DescribeWindows();
    }

private:
    ProgramHarness& m_program;
    XWindowInfo m_dialog;
    std::vector<unsigned long> m_before;
    std::vector<unsigned long> m_withConverter;
};

// The run window that replaces the converter after Start, once the run is over: OK shows enabled
// and Annuleren disabled. The window, or nothing (with a failure naming what was seen).
inline std::optional<XWindowInfo> BatchStepsFinishedRun(ProgramHarness& program,
                                                         const std::vector<unsigned long>& withConverter)
{
    WindowMatch runMatch;
    runMatch.except = withConverter;
    const WindowWait runWait = program.WaitForWindow(runMatch, 30s);
    EXPECT_TRUE(runWait) << "no run window; " << runWait.report;
    if (!runWait)
        return std::nullopt;
    const XWindowInfo run = *runWait.window;
    const QPoint r = BatchStepsClientOrigin(run.frame, kBatchStepsRunWidth, kBatchStepsRunHeight);
    const ScreenWait over = program.WaitForScreen(
        "the run over: OK enabled, Annuleren disabled",
        [&](const QImage& now) {
            return BatchStepsButtonEnabled(now, kBatchStepsRunOk.translated(r)) &&
                   !BatchStepsButtonEnabled(now, kBatchStepsRunCancel.translated(r));
        },
        30s);
    EXPECT_TRUE(over) << over.report;
    if (!over)
        return std::nullopt;
    return run;
}

} // namespace lwtest
