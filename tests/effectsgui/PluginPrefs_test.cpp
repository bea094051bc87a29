// The filter plug-in folder preferences, with the program's skins.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "effectpanels/PluginPrefs.h"
#include "kit/GcButton.h"
#include "libs/GCL/GclInit.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinShellDialog.h"
#include "platform/win32/WinUser.h"
#include "resources/ProgramResources.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/support/FormScreenshot.h"
#include "tests/support/IdleScript.h"
#include "tests/support/ScreenshotChecks.h"

namespace {

// Runs the plug-in folder dialog with scripted clicks and checks its list, its buttons, the values
// it hands back and how it looks. The fixture replaces the folder dialog and the message box by
// hooks that record each request and answer at once, so no second window waits for a user. A test
// fills the queue of folder answers and the script of steps first, then calls ShowModal, which
// returns once a step has clicked OK or Cancel. What the hooks recorded is checked after that.
// Hooks, skins and module are global state, so TearDown puts the earlier ones back.
class PluginPrefsTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lwres::RegisterProgramResources();
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
        m_previousSkins = GetSkinSrv();
        SetSkinSrv(&ProgramSkins());
        // The hook holds this, so it must be gone before the fixture is. The request is recorded
        // even when no answer is left.
        m_previousFolders = lwplatform::SetFolderDialogHook([this](const lwplatform::FolderDialogRequest& request) {
            folderRequests.push_back(request);
            // Stays empty when the queue has run out, which the dialog sees just like a queued
            // nullopt: the user chose no folder.
            std::optional<std::string> answer;
            if (!folderAnswers.empty()) {
                answer = folderAnswers.front();
                folderAnswers.erase(folderAnswers.begin());
            }
            return answer;
        });
        // Answers OK without showing anything, so a refusal message cannot hold up the modal loop.
        m_previousBoxes = lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& request) {
            boxes.push_back(request.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        lwplatform::SetMessageBoxHook(m_previousBoxes);
        lwplatform::SetFolderDialogHook(m_previousFolders);
        SetSkinSrv(m_previousSkins);
        GclUninitialize();
        GclInitialize(m_previousModule);
        KitTest::TearDown();
    }

    // A click on the list's line (as the user selects with the mouse), with Ctrl held to add to
    // the selection or take the line out of it.
    static void ClickLine(TListBox& list, int line, bool control = false)
    {
        const int y = line * (list.ItemHeight() > 0 ? list.ItemHeight() : 13) + 3;
        const WPARAM keys = control ? MK_CONTROL : 0;
        // The button flag goes with the press only, since at the release the button is already up;
        // Ctrl is reported in both messages.
        SendMessageA(list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(5, y));
        SendMessageA(list.Handle(), WM_LBUTTONUP, keys, MAKELPARAM(5, y));
    }
    static std::vector<std::string> Lines(const TListBox& list)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < list.Items()->Count(); ++i)
            lines.push_back(list.Items()->Strings(i).c_str());
        return lines;
    }

    std::vector<lwplatform::FolderDialogRequest> folderRequests;
    // Taken from the front, one for each folder dialog, so their order must match the order of the
    // clicks on Add.
    std::vector<std::optional<std::string>> folderAnswers;
    std::vector<std::string> boxes;

private:
    HINSTANCE m_previousModule = nullptr;
    SkinSrv* m_previousSkins = nullptr;
    lwplatform::FolderDialogHandler m_previousFolders;
    lwplatform::MessageBoxHandler m_previousBoxes;
};

// Folders are joined by ';' and end in a backslash. The two flags are onlyFilterFiles, shown by
// TypeBox, and subFolders, shown by SubBox.
const PluginPrefsValues kPrefsStart{"C:\\Filters\\;Z:\\home\\u\\8bf\\", false, true};

TEST_F(PluginPrefsTest, ShowsTheSettingsAndWritesThemBackOnOk)
{
    TPluginPrefs dialog(nullptr, kPrefsStart);
    EXPECT_EQ(dialog.GetCaption(), GString("Plug-infilter"));
    // Listed as the user's own system names the folders; the settings keep the Windows form.
    const std::string filters = lwplatform::DisplayPath("C:\\Filters\\");
    EXPECT_EQ(Lines(*dialog.Dirs), (std::vector<std::string>{filters, "/home/u/8bf/"}));
    EXPECT_FALSE(dialog.TypeBox->Checked());
    EXPECT_TRUE(dialog.SubBox->Checked());
    EXPECT_FALSE(dialog.GetRemoveButton()->IsEnabled()) << "nothing selected";
    EXPECT_EQ(dialog.GetAddButton()->GetButtonCaption(), GString("Toevoegen..."));
    EXPECT_EQ(dialog.GetOkButton()->GetButtonCaption(), GString("OK"));
    EXPECT_EQ(dialog.GetCancelButton()->GetButtonCaption(), GString("Annuleren"));

    // One answer for each click on Add: a name holding the separator ';', a folder already listed
    // but in other case, a cancelled dialog, and a new folder. Only the last may reach the list.
    folderAnswers = {std::string("Z:\\a;b\\"), std::string("c:\\FILTERS\\"), std::nullopt, std::string("Z:\\new\\")};
    // Both flags start at the opposite of what is expected, so a step that never ran fails the
    // test.
    bool removeAfterClick = false;
    bool removeAfterAdd = true;
    // The steps are queued before ShowModal because that call does not return until the dialog is
    // closed.
    lwtest::IdleScript script;
    script.Then([&] {
        ClickLine(*dialog.Dirs, 0);
        removeAfterClick = dialog.GetRemoveButton()->IsEnabled();
        ClickLine(*dialog.Dirs, 0, true); // Ctrl takes it out of the selection again
    });
    for (int i = 0; i < 4; ++i)
        script.Then([&] { ClickLeft(*dialog.GetAddButton(), GPoint(5, 5)); });
    script.Then([&] {
        removeAfterAdd = dialog.GetRemoveButton()->IsEnabled();
        ClickLine(*dialog.Dirs, 1);
        ClickLine(*dialog.Dirs, 2, true);
        ClickLeft(*dialog.GetRemoveButton(), GPoint(5, 5));
        dialog.TypeBox->SetChecked(true);
    });
    script.Then([&] { ClickLeft(*dialog.GetOkButton(), GPoint(5, 5)); });
    EXPECT_EQ(dialog.ShowModal(), TPluginPrefs::ResultOk);

    EXPECT_TRUE(removeAfterClick);
    EXPECT_FALSE(removeAfterAdd);
    // Four requests show that each click opened the folder dialog, the refused and the cancelled
    // ones included.
    ASSERT_EQ(folderRequests.size(), 4u);
    EXPECT_EQ(folderRequests[0].title, "Plug-inmap:");
    EXPECT_EQ(folderRequests[0].flags, 0x41u);
    // A single box also means that the duplicate and the cancelled dialog are passed over without
    // a message.
    ASSERT_EQ(boxes.size(), 1u) << "the folder with ';' is refused with a message";
    EXPECT_NE(boxes[0].find(';'), std::string::npos);
    // The one with ';' and the one listed already are not added; of the two selected, Remove
    // takes the first.
    EXPECT_EQ(Lines(*dialog.Dirs), (std::vector<std::string>{filters, "/new/"}));
    EXPECT_STREQ(dialog.GetValues().dirs.c_str(), "C:\\Filters\\;Z:\\new\\");
    EXPECT_TRUE(dialog.GetValues().onlyFilterFiles);
    EXPECT_TRUE(dialog.GetValues().subFolders);
}

// Both the list and a check box are changed before Cancel, yet GetValues must still give the
// starting values: edits in the controls count only after OK.
TEST_F(PluginPrefsTest, CancelChangesNothing)
{
    TPluginPrefs dialog(nullptr, kPrefsStart);
    folderAnswers = {std::string("Z:\\other\\")};
    lwtest::IdleScript script;
    script.Then([&] { ClickLeft(*dialog.GetAddButton(), GPoint(5, 5)); });
    script.Then([&] { dialog.SubBox->SetChecked(false); });
    script.Then([&] { ClickLeft(*dialog.GetCancelButton(), GPoint(5, 5)); });
    EXPECT_EQ(dialog.ShowModal(), TPluginPrefs::ResultCancel);
    EXPECT_STREQ(dialog.GetValues().dirs.c_str(), kPrefsStart.dirs.c_str());
    EXPECT_FALSE(dialog.GetValues().onlyFilterFiles);
    EXPECT_TRUE(dialog.GetValues().subFolders);
}

// The dialog as shown: the two folders on the list's first two lines and nothing below them, the
// check box of the sub-folders checked and that of the filter files not, the buttons' texts
// (Remove greyed, nothing being selected).
TEST_F(PluginPrefsTest, Screenshot)
{
    TPluginPrefs dialog(nullptr, kPrefsStart);
    const QImage shot = lwtest::ShowAndShoot(dialog);
    // The pixel counts below need a real image, so the test stops here without one.
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(lwtest::SaveScreenshot(shot, "plugin_prefs.png"));
    const HWND top = dialog.Handle();
    RECT window{};
    ::GetWindowRect(top, &window);
    // Turns a component's screen position into one relative to the window's top left corner, the
    // origin the shot's pixels are counted from.
    auto rectOf = [&](GcComponent& c) {
        const POINT p = ScreenPointOf(c, GPoint(0, 0));
        return QRect(p.x - window.left, p.y - window.top, c.GetWidth(), c.GetHeight());
    };
    const QRect list = lwtest::WindowRectIn(dialog.Dirs->Handle(), top);
    int below = list.top();
    for (int line = 0; line < 2; ++line) {
        RECT item{};
        // A failed request would leave the rectangle all zero and make the checks on it
        // meaningless, hence the assert.
        ASSERT_NE(::SendMessageA(dialog.Dirs->Handle(), LB_GETITEMRECT, static_cast<WPARAM>(line),
                                 reinterpret_cast<LPARAM>(&item)),
                  LB_ERR);
        const QRect band(list.left() + item.left, list.top() + item.top, item.right - item.left, item.bottom - item.top);
        // Inside the line, clear of a focus frame around it.
        EXPECT_GT(lwtest::CountDark(shot, band.adjusted(2, 2, -2, -2)), 40) << "folder " << line;
        // QRect's bottom is the last row inside the rectangle, so one more is the first row under
        // it: a band from 50 with height 13 ends at 62, and below becomes 63.
        below = band.bottom() + 1;
    }
    // Kept three pixels in from the list's sides and short of its bottom, so that the border does
    // not count as dark.
    EXPECT_EQ(lwtest::CountDark(shot, QRect(list.left() + 3, below, list.width() - 6, list.bottom() - 3 - below)), 0)
        << "below the folders";
    const QRect typeBox = lwtest::WindowRectIn(dialog.TypeBox->Handle(), top);
    const QRect subBox = lwtest::WindowRectIn(dialog.SubBox->Handle(), top);
    const QRect typeMark(typeBox.left(), typeBox.top(), 16, typeBox.height());
    const QRect subMark(subBox.left(), subBox.top(), 16, subBox.height());
    // Compares the two marks with each other because an unchecked box may have dark pixels of its
    // own; the check must add more than ten.
    EXPECT_GT(lwtest::CountDark(shot, subMark), lwtest::CountDark(shot, typeMark) + 10) << "only one box is checked";
    // Starts 18 pixels in, past the 16 taken for the mark, so that only the text is counted.
    for (const QRect& box : {typeBox, subBox})
        EXPECT_GT(lwtest::CountDark(shot, box.adjusted(18, 0, 0, 0)), 40) << "the check boxes' texts";
    for (GcButton* button : {dialog.GetAddButton(), dialog.GetOkButton(), dialog.GetCancelButton()})
        EXPECT_GT(lwtest::CountDark(shot, rectOf(*button), 100), 8) << button->GetButtonCaption().c_str();
    const QRect remove = rectOf(*dialog.GetRemoveButton());
    EXPECT_EQ(lwtest::CountDark(shot, remove, 100), 0) << "Remove is greyed";
    // No dark pixels would also fit a button without any text, so mid greys from 111 to 189 must
    // be present as well.
    EXPECT_GT(lwtest::CountPixels(shot, remove, [](QRgb p) { return qGray(p) > 110 && qGray(p) < 190; }), 20)
        << "Remove's grey text";
}

} // namespace
