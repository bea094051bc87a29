// Kit message boxes: the flags built from button set, icon and help flag, the answer codes, the
// caption, and boxes answered by the message-box hook.
#include "kit/KitMessageBox.h"

#include "platform/vcl/Forms.h"
#include "platform/win32/WinMessageBox.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lwplatform;

namespace {

// Shows kit message boxes that are answered by a hook, so no test waits for a user. The hook
// stores each request in m_requests and returns m_answer; a test sets the answer, shows a box, and
// then compares the stored flags and texts or the returned code. Hook, caption and application
// object are settings outside the fixture, so SetUp and TearDown set and reset them around each
// test.
class KitMessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hook captures this fixture, so TearDown must take it out before the fixture is
        // destroyed.
        m_previousHook = SetMessageBoxHook([this](const MessageBoxRequest& request) {
            m_requests.push_back(request);
            return m_answer;
        });
        SetMessageBoxCaption("Lumidarwell");
    }
    void TearDown() override
    {
        SetMessageBoxHook(m_previousHook);
        SetMessageBoxCaption("");
        SetMessageBoxApplication(nullptr);
    }

    MessageBoxHandler m_previousHook;
    std::vector<MessageBoxRequest> m_requests;
    // Read anew for every box, so a test can change it between two boxes.
    int m_answer = IDOK;
};

TEST_F(KitMessageBoxTest, FlagsFollowTheButtonSetIconAndHelpTables)
{
    struct Case {
        int buttons;
        int icon;
        bool help;
        unsigned flags;
    };
    // MB_OK is zero, so those rows expect no button bits at all; icon 0 and icons outside 1 to 3
    // likewise add no icon bits.
    const Case cases[] = {
        {0, 0, false, MB_OK},
        {1, 1, false, MB_OKCANCEL | MB_ICONINFORMATION},
        {2, 2, false, MB_RETRYCANCEL | MB_ICONWARNING},
        {3, 3, false, MB_YESNO | MB_ICONERROR},
        {4, 0, true, MB_YESNOCANCEL | MB_HELP},
        {5, 7, false, MB_CANCELTRYCONTINUE},
        {6, -1, false, MB_OK},  // unknown sets give OK, unknown icons none
        {-3, 4, true, MB_OK | MB_HELP},
    };
    for (const Case& c : cases) {
        // Each case must see only its own request.
        m_requests.clear();
        ShowMessageBox("Question?", c.buttons, c.icon, c.help);
        ASSERT_EQ(m_requests.size(), 1u) << c.buttons;
        // The masks limit the comparison to buttons, icon and help; other bits in the type do not
        // matter here.
        EXPECT_EQ(m_requests[0].type & (MB_TYPEMASK | MB_ICONMASK | MB_HELP), c.flags)
            << "set " << c.buttons << " icon " << c.icon;
        EXPECT_EQ(m_requests[0].text, "Question?");
        EXPECT_EQ(m_requests[0].caption, "Lumidarwell");
    }
}

TEST_F(KitMessageBoxTest, AnswersMapToKitCodes)
{
    struct Case {
        int id;
        int code;
    };
    // Ids without a code of their own, such as IDCLOSE, 0 or 99, give 1, the same code as
    // IDCANCEL.
    const Case cases[] = {
        {IDOK, 0}, {IDCANCEL, 1}, {IDABORT, 2}, {IDYES, 3}, {IDNO, 4}, {IDCONTINUE, 5},
        {IDIGNORE, 6}, {IDRETRY, 7}, {IDTRYAGAIN, 8}, {IDCLOSE, 1}, {IDHELP, 1}, {0, 1}, {99, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageBoxResultCode(c.id), c.code) << c.id;
}

TEST_F(KitMessageBoxTest, HookAnswersComeBackAsCodes)
{
    m_answer = IDYES;
    EXPECT_EQ(ShowMessageBox("Save?", kMsgButtonsYesNo, kMsgIconWarning, false), kMsgResultYes);
    m_answer = IDNO;
    EXPECT_EQ(ShowMessageBox("Save?", kMsgButtonsYesNo, kMsgIconWarning, false), kMsgResultNo);
    // The close box of an OK/Cancel box answers Cancel.
    m_answer = IDCANCEL;
    EXPECT_EQ(ShowMessageBox("Go on?", kMsgButtonsOkCancel, kMsgIconNone, false), kMsgResultCancel);
    m_answer = IDRETRY;
    EXPECT_EQ(ShowMessageBox("Again?", kMsgButtonsRetryCancel, kMsgIconError, false), kMsgResultRetry);
}

TEST_F(KitMessageBoxTest, ErrorBoxIsAnOkBoxWithTheErrorIcon)
{
    // Relies on the fixture's starting answer, IDOK.
    EXPECT_EQ(ShowErrorBox("It failed."), kMsgResultOk);
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].type & (MB_TYPEMASK | MB_ICONMASK | MB_HELP), MB_OK | MB_ICONERROR);
    EXPECT_EQ(m_requests[0].text, "It failed.");
}

TEST_F(KitMessageBoxTest, CaptionIsSharedAndReplaceable)
{
    // Replaces the caption from SetUp; the next box must already use it.
    SetMessageBoxCaption("Another caption");
    EXPECT_EQ(GetMessageBoxCaption(), "Another caption");
    ShowErrorBox("x");
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].caption, "Another caption");
}

TEST_F(KitMessageBoxTest, AnApplicationObjectOfItsOwnShowsTheBox)
{
    TApplication application(nullptr);
    // With an application object set, the request must still reach the hook and its answer must
    // come back as a kit code.
    SetMessageBoxApplication(&application);
    m_answer = IDYES;
    EXPECT_EQ(ShowMessageBox("Keep?", kMsgButtonsYesNoCancel, kMsgIconNone, false), kMsgResultYes);
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].type & MB_TYPEMASK, MB_YESNOCANCEL);
}

} // namespace
