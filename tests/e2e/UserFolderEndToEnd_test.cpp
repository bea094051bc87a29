// What the user makes lives in the user's folder, in the built program: a brush saved as a template
// in the brush window and a gradient made new in the gradient editor are written under the user's
// profile, never into the program's folder, whose files stay exactly as the build left them; after
// the program was started anew each is found again (saving the same name once more is refused as a
// name in use).
#include <gtest/gtest.h>

#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "platform/win32/WinUser.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace lwtest;
namespace fs = std::filesystem;

// The brush window (its page control fills it): the templates tab and its save button.
constexpr int kUserFolderBrushWidth = 199;
constexpr int kUserFolderBrushHeight = 233;
const QPoint kUserFolderTemplatesTab(35, 29);
const QPoint kUserFolderSaveButton(54, 217);
// The name dialog's client area and its OK button.
const QSize kUserFolderNameDialog(205, 85);
const QPoint kUserFolderNameOk(59, 68);
// The gradient chooser's client area and its edit button; the editor's client area, its New
// button (in the actions group at 4,8) and its OK button.
const QSize kUserFolderChooser(301, 334);
const QPoint kUserFolderChooserEdit(91 + 40, 304 + 12);
const QSize kUserFolderEditor(555, 316);
const QPoint kUserFolderEditorNew(4 + 8 + 48, 8 + 16 + 12);
const QPoint kUserFolderEditorOk(189 + 40, 280 + 12);

constexpr const char* kUserFolderBrushName = "Eigen Penseel";
constexpr const char* kUserFolderGradientName = "Eigen Verloop";

// Every file and folder under a folder: its kind, size, time of change and file number, so that a
// file written, replaced, added or removed shows.
using FolderStateUserFolder = std::map<std::string, std::tuple<bool, long long, long long, long long>>;

FolderStateUserFolder StateOfUserFolder(const std::string& root)
{
    FolderStateUserFolder state;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        struct stat st {};
        if (lstat(it->path().c_str(), &st) != 0)
            continue;
        state[it->path().lexically_relative(root).string()] =
            std::make_tuple(S_ISDIR(st.st_mode), static_cast<long long>(S_ISDIR(st.st_mode) ? 0 : st.st_size),
                            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
                            static_cast<long long>(st.st_ino));
    }
    return state;
}

// What differs between two states, one line a path.
std::string ChangesUserFolder(const FolderStateUserFolder& before, const FolderStateUserFolder& after)
{
    std::ostringstream out;
    for (const auto& [path, facts] : after) {
        const auto was = before.find(path);
        if (was == before.end())
            out << "added: " << path << "\n";
        else if (was->second != facts)
            out << "changed: " << path << "\n";
    }
    for (const auto& [path, facts] : before)
        if (!after.count(path))
            out << "removed: " << path << "\n";
    return out.str();
}

// The files named `name` in a folder named `folder` anywhere below root.
std::vector<std::string> FilesBelowUserFolder(const std::string& root, const std::string& folder, const std::string& name)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().filename() == name && it->path().parent_path().filename() == folder)
            found.push_back(it->path().string());
    return found;
}

bool FileHoldsUserFolder(const std::string& path, const std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find(text) != std::string::npos;
}

// The top left of a skinned dialog's client area of `size`: in the frame's bottom middle.
QPoint ClientOfUserFolder(const QRect& frame, const QSize& size)
{
    const int border = (frame.width() - size.width()) / 2;
    return QPoint(frame.x() + border, frame.y() + frame.height() - border - size.height());
}

QImage UserFolderPicture()
{
    QImage picture(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(30 + x, 50 + y, (x * 5 + y * 11) & 255));
    return picture;
}

QImage UserFolderButtonPicture(GSkin* skin, const char* phase, int state)
{
    GButtonPhases* phases = skin ? skin->GetButtonPhases(phase) : nullptr;
    const GBitmap* bitmap = phases ? phases->GetPhase(state) : nullptr;
    if (!bitmap || !bitmap->GetPixels())
        return {};
    QImage image(bitmap->GetWidth(), bitmap->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x)
            image.setPixel(x, y, bitmap->GetPixels()[y * bitmap->GetWidth() + x]);
    return image;
}

std::optional<QPoint> UserFolderButton(const QImage& screen, GSkin* skin, const char* phase)
{
    for (const int state : {0, 4}) {
        const QImage picture = UserFolderButtonPicture(skin, phase, state);
        if (picture.isNull())
            continue;
        if (const std::optional<QPoint> at = FindButtonPicture(screen, picture, QRect(0, 40, 1280, 700)))
            return QPoint(at->x() + picture.width() / 2, at->y() + picture.height() / 2);
    }
    return std::nullopt;
}

// The brush window on the screen: the first column of the right half that runs the window's height
// in the face colour of its page control, with the column left of it not in that colour (its left
// edge). A wider face-coloured area — a window of the program still being laid out after a start —
// has no such edge in the right half and is not taken for it.
std::optional<QRect> UserFolderBrushWindow(const QImage& screen)
{
    const QRgb face = 0xFF000000u | qRgb(GetRValue(GetSysColor(COLOR_BTNFACE)), GetGValue(GetSysColor(COLOR_BTNFACE)),
                                         GetBValue(GetSysColor(COLOR_BTNFACE)));
    const auto isFace = [&](int x, int y) { return (screen.pixel(x, y) | 0xFF000000u) == face; };
    for (int x = screen.width() / 2; x < screen.width(); ++x) {
        int run = 0;
        for (int y = 40; y < screen.height(); ++y) {
            run = isFace(x, y) ? run + 1 : 0;
            if (run != kUserFolderBrushHeight - 1)
                continue;
            const int top = y - run + 1;
            int faceOnTheLeft = 0;
            for (int row = top; row <= y; ++row)
                faceOnTheLeft += isFace(x - 1, row) ? 1 : 0;
            if (faceOnTheLeft * 2 < run)
                return QRect(x, top, kUserFolderBrushWidth, kUserFolderBrushHeight);
            run = 0;
        }
    }
    return std::nullopt;
}

// The centre of the gradient tool's picker: its black frame, 100 x 17, in the panel's bar.
std::optional<QPoint> UserFolderGradientPicker(const QImage& screen)
{
    for (int y = 60; y < 200; ++y) {
        int run = 0;
        for (int x = 0; x < screen.width() / 2; ++x) {
            run = (screen.pixel(x, y) & 0xFFFFFFu) == 0 ? run + 1 : 0;
            if (run == 100 && (screen.pixel(x + 1, y) & 0xFFFFFFu) != 0 && (screen.pixel(x, y + 16) & 0xFFFFFFu) == 0)
                return QPoint(x - 49, y + 8);
        }
    }
    return std::nullopt;
}

class UserFolderEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        program = std::make_unique<ProgramHarness>(std::vector<std::string>{"picture.png"}, [&](ProgramHarness& p) {
            picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
            // The program folder as the program finds it: nothing a user does may change it.
            m_programFolder = StateOfUserFolder(p.ProgramFolder());
        });
        ASSERT_TRUE(program->Started()) << program->StartError();
        FindPicture();
    }
    void FindPicture()
    {
        ASSERT_TRUE(program->WaitForMainWindow()) << program->Log();
        ASSERT_TRUE(WaitForPictureOnScreen(*program, picture)) << "the picture of the command line is not on the screen";
    }
    void ChooseTool(const char* phase)
    {
        GSkin* skin = ProgramSkins().GetToolsTbButtonsSkin();
        std::optional<QPoint> button;
        ASSERT_TRUE(PollUntil([&] { return (button = UserFolderButton(program->X().Grab(), skin, phase)).has_value(); }, 10s))
            << "no " << phase << " button on the screen";
        program->X().Click(button->x(), button->y());
        const QImage down = UserFolderButtonPicture(skin, phase, 4);
        ASSERT_FALSE(down.isNull());
        ASSERT_TRUE(PollUntil([&] { return FindButtonPicture(program->X().Grab(), down, QRect(0, 40, 1280, 700)).has_value(); }, 10s))
            << "the " << phase << " button does not show pressed";
        program->X().MoveTo(1200, 780);
    }
    // A click; what it brings is waited for by the caller (input reaches the program in order).
    void Click(const QPoint& at) { program->X().Click(at.x(), at.y()); }
    // Types `name` into the name dialog shown (replacing its text) and presses its OK button.
    // Then either the dialog closes (the name was taken: true) or the program says the name is in
    // use, in a window of another title (false); nullopt when neither happened.
    std::optional<bool> GiveName(const XWindowInfo& dialog, const char* name, std::size_t windowsBefore)
    {
        if (!program->X().Key("Home") || !program->X().Key("shift+End") || !program->X().Key("Delete"))
            return std::nullopt;
        const QImage beforeName = program->X().Grab(dialog.frame);
        if (!program->X().Type(name))
            return std::nullopt;
        const ScreenWait named = program->WaitForScreenChange("the typed name in the name dialog", beforeName, 20s, dialog.frame);
        EXPECT_TRUE(named) << named.report;
        if (!named)
            return std::nullopt;
        Click(ClientOfUserFolder(dialog.frame, kUserFolderNameDialog) + kUserFolderNameOk);
        std::optional<bool> taken;
        const auto look = [&] {
            const std::vector<XWindowInfo> now = program->ProgramWindows();
            if (now.size() > windowsBefore && now.back().id != dialog.id && now.back().name != dialog.name)
                taken = false;
            else if (now.size() <= windowsBefore)
                taken = true;
            else
                taken.reset();
            return taken.has_value();
        };
        PollUntil(look, 10s);
        // The dialog goes before the program's answer comes up: a closed dialog counts once no
        // new window has come for a while (a loaded machine may take seconds to show the answer).
        if (taken == true) {
            PollUntil([&] { return program->ProgramWindows().size() > windowsBefore; }, 5s);
            look();
        }
        return taken;
    }
    // The brush window's save button asks a name: the answer of GiveName.
    std::optional<bool> SaveBrush()
    {
        // Whether the brush window shows is read once the program has drawn what the steps before
        // asked; one asked for here is taken where it stays once the main window's layout has taken
        // it in (the program has answered after it showed).
        const AnswerWait answered = program->WaitForProgramAnswer("the program before the brush window is looked for");
        EXPECT_TRUE(answered) << answered.report;
        std::optional<QRect> window = UserFolderBrushWindow(program->X().Grab());
        if (!window) {
            ChooseMenuEntry(*program, ReadMenuTable(), "WindowsMI", "BrushTwMI");
            const ScreenWait shown = program->WaitForScreen(
                "the brush window", [](const QImage& now) { return UserFolderBrushWindow(now).has_value(); }, 20s);
            EXPECT_TRUE(shown) << shown.report;
            const AnswerWait laidOut = program->WaitForProgramAnswer("the main window with the brush window laid out", 20s);
            EXPECT_TRUE(laidOut) << laidOut.report;
            window = UserFolderBrushWindow(program->X().Grab());
        }
        EXPECT_TRUE(window) << "no brush window";
        if (!window)
            return std::nullopt;
        // The templates page is clicked to the front; its save button is clicked once the page
        // shows: a click the program reads before it has switched pages would go to the page
        // that stood there.
        const QImage pageBefore = program->X().Grab(*window);
        Click(window->topLeft() + kUserFolderTemplatesTab);
        const ScreenWait templates = program->WaitForScreenChange("the brush window's templates page", pageBefore, 20s, *window);
        EXPECT_TRUE(templates) << templates.report;
        const std::vector<unsigned long> before = ProgramWindowIds(*program);
        const std::size_t windows = before.size();
        const QImage screenBefore = program->X().Grab();
        Click(window->topLeft() + kUserFolderSaveButton);
        const WindowWait ask = WaitForNewWindowDrawn(*program, before, screenBefore, QSize(), 20s);
        EXPECT_TRUE(ask) << "the save button asked no name; " << ask.report;
        return ask ? GiveName(*ask.window, kUserFolderBrushName, windows) : std::nullopt;
    }
    // The gradient tool's picker, the chooser's edit button and the editor's New button ask a
    // name: the answer of GiveName; with the name taken the editor's OK closes it and the chooser
    // is left open.
    std::optional<bool> NewGradient()
    {
        ChooseTool("Gradient");
        std::optional<QPoint> picker;
        const ScreenWait pickerShown = program->WaitForScreen("the gradient picker in the tool's panel",
                                                              [&](const QImage& screen) {
                                                                  return (picker = UserFolderGradientPicker(screen)).has_value();
                                                              });
        EXPECT_TRUE(picker) << "no gradient picker in the tool's panel; " << pickerShown.report;
        if (!picker)
            return std::nullopt;
        std::vector<unsigned long> before = ProgramWindowIds(*program);
        const std::size_t windows = before.size();
        QImage screenBefore = program->X().Grab();
        Click(*picker);
        const WindowWait chooserWait = WaitForNewWindowDrawn(*program, before, screenBefore, QSize(), 20s);
        EXPECT_TRUE(chooserWait) << "the picker did not open the chooser; " << chooserWait.report;
        if (!chooserWait)
            return std::nullopt;
        const std::optional<XWindowInfo> chooser = chooserWait.window;
        before.push_back(chooser->id);
        screenBefore = program->X().Grab();
        Click(ClientOfUserFolder(chooser->frame, kUserFolderChooser) + kUserFolderChooserEdit);
        const WindowWait editorWait = WaitForNewWindowDrawn(*program, before, screenBefore, QSize(), 20s);
        EXPECT_TRUE(editorWait) << "the chooser's edit button opened no editor; " << editorWait.report;
        if (!editorWait)
            return std::nullopt;
        const std::optional<XWindowInfo> editor = editorWait.window;
        before.push_back(editor->id);
        screenBefore = program->X().Grab();
        Click(ClientOfUserFolder(editor->frame, kUserFolderEditor) + kUserFolderEditorNew);
        const WindowWait askWait = WaitForNewWindowDrawn(*program, before, screenBefore, QSize(), 20s);
        const std::optional<XWindowInfo> ask = askWait.window;
        EXPECT_TRUE(ask) << "the editor's New button asked no name; " << askWait.report;
        if (!ask)
            return std::nullopt;
        const std::optional<bool> taken = GiveName(*ask, kUserFolderGradientName, windows + 2);
        if (taken == true) {
            Click(ClientOfUserFolder(editor->frame, kUserFolderEditor) + kUserFolderEditorOk);
            EXPECT_TRUE(WaitForWindowsAtMost(*program, windows + 1)) << "the editor's OK did not close it";
        }
        return taken;
    }
    std::string ProgramFolderChanges() { return ChangesUserFolder(m_programFolder, StateOfUserFolder(program->ProgramFolder())); }
    // The user's files: below the scratch folder, outside the program folder.
    std::vector<std::string> UsersFiles(const std::string& folder, const std::string& name)
    {
        std::vector<std::string> files;
        for (const std::string& file : FilesBelowUserFolder(program->ScratchPath(), folder, name))
            if (file.rfind(program->ProgramFolder() + "/", 0) != 0)
                files.push_back(file);
        return files;
    }

    const QImage picture = UserFolderPicture();
    std::unique_ptr<ProgramHarness> program;
    FolderStateUserFolder m_programFolder;
};

TEST_F(UserFolderEndToEnd, ASavedBrushLivesInTheUsersFolderAndIsFoundAfterARestart)
{
    ChooseTool("Paint");
    ASSERT_EQ(SaveBrush(), std::optional<bool>(true)) << "the brush was not saved under a new name";
    // The name dialog closes before the program writes the file.
    std::vector<std::string> files;
    PollUntil([&] { return (files = UsersFiles("Brushes", "brshs.dat")).size() == 1; }, 10s);
    ASSERT_EQ(files.size(), 1u) << "no brush file in the user's folder";
    EXPECT_TRUE(FileHoldsUserFolder(files[0], kUserFolderBrushName));
    EXPECT_EQ(ProgramFolderChanges(), "");

    ASSERT_TRUE(program->Restart()) << program->StartError();
    FindPicture();
    ChooseTool("Paint");
    EXPECT_EQ(SaveBrush(), std::optional<bool>(false)) << "the saved brush is not known after the restart";
    EXPECT_EQ(ProgramFolderChanges(), "");
    EXPECT_TRUE(program->Running()) << program->Log();
}

TEST_F(UserFolderEndToEnd, ANewGradientLivesInTheUsersFolderAndIsFoundAfterARestart)
{
    ASSERT_EQ(NewGradient(), std::optional<bool>(true)) << "the gradient was not made under a new name";
    std::vector<std::string> files;
    PollUntil([&] { return (files = UsersFiles("gradients", std::string(kUserFolderGradientName) + ".vmg")).size() == 1; },
              10s);
    ASSERT_EQ(files.size(), 1u) << "no gradient file in the user's folder";
    EXPECT_EQ(ProgramFolderChanges(), "");

    ASSERT_TRUE(program->Restart()) << program->StartError();
    FindPicture();
    EXPECT_EQ(NewGradient(), std::optional<bool>(false)) << "the saved gradient is not known after the restart";
    EXPECT_EQ(ProgramFolderChanges(), "");
    EXPECT_TRUE(program->Running()) << program->Log();
}

} // namespace
