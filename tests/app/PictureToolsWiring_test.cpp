// The lasso and text tools in the program's main window: closing a picture window ends the tool
// sessions on its picture while window and picture still exist (a text is kept, a lasso dropped),
// so neither tool is left with the closed window; and the tutor's title page reaches the text
// tool's panel through the program's tutor host.
#include "tests/app/MainFormTestSupport.h"

#include "app/ProgramWiring.h"
#include "document/LassoToolModalSession.h"
#include "document/Selection.h"
#include "document/TextObject.h"
#include "document/TextTag.h"
#include "platform/win32/WinInput.h"
#include "kit/GcComboBox.h"
#include "platform/win32/WinClock.h"
#include "tools/SelLassoToolMode.h"
#include "tools/TextToolMode.h"
#include "tools/TextToolModeDlg.h"
#include "tools/ToolModeSrv.h"
#include "tutor/TutorHost.h"
#include "tutor/TutorTextPanel.h"

namespace {

class PictureToolsWiringTest : public MainFormTest {
protected:
    void AddFactories(CoreFactories& f) override { f.toolModeSrv = ProgramCoreFactories().toolModeSrv; }
    void TearDown() override
    {
        CloseFrames();
        form.reset();
        UnwireProgram();
        SetSkinSrv(&ProgramSkins());
        MainFormTest::TearDown();
    }
    // A picture window of its own picture, made the active one.
    TPicFrame* NewWindow(TMainForm& f)
    {
        TPicFrame* frame = f.AddPictureWindow(new LW::Picture(GSize(120, 80)));
        PumpMessages();
        return frame;
    }
    // A click at a picture point, the pointer moved there first.
    static void PressAt(ToolMode& tool, TPicFrame* frame, const GPoint& p)
    {
        const GPoint client = frame->PictureToClient(p);
        tool.MouseMove(frame, client, p, 0);
        tool.MouseDown(frame, client, p, 8, ToolButtonLeft);
        tool.MouseUp(frame, client, p, 0, ToolButtonLeft);
    }
};

TEST_F(PictureToolsWiringTest, ClosingAWindowEndsItsTextAndItsLassoBeforeTheWindowGoes)
{
    WireProgram(core());
    // The closing picture's question is answered "No" (do not save).
    lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& request) {
        m_messages.push_back(request.text);
        return IDNO;
    });
    TMainForm& f = BuildShown();
    ToolModeSrv* tools = core().GetToolModeSrv();
    auto* text = dynamic_cast<TextToolMode*>(tools->GetToolMode(ToolText));
    auto* lasso = dynamic_cast<SelLassoToolMode*>(tools->GetToolMode(ToolLassoSelection));
    ASSERT_TRUE(text && lasso);

    // A text being typed: the close keeps it and ends the edit; the caret timer is stopped.
    TPicFrame* window = NewWindow(f);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(core().SetToolMode(ToolText, true));
    PressAt(*text, window, GPoint(20, 20));
    ASSERT_TRUE(text->IsEditing());
    // Typed at the window: characters of the text's set go in (a euro sign too), others and
    // control characters do not.
    ::SetFocus(window->Handle());
    PumpMessages();
    lwplatform::InjectText("H\u20AC\u4E2D\u0100\u00E9\x01!");
    PumpMessages();
    ASSERT_NE(text->GetEditedText(), nullptr);
    std::string typed;
    for (const LW::TextTag* t = text->GetEditedText()->GetFirstTag(); t && !t->IsLineBreak(); t = t->next)
        typed += static_cast<char>(t->code);
    EXPECT_EQ(typed, "H\x80\xE9!");
    f.FileClose1Execute();
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 0);
    EXPECT_FALSE(text->IsEditing());
    EXPECT_EQ(text->GetEditedText(), nullptr);
    EXPECT_FALSE(text->GetCaretTimer()->IsRunning());
    PumpMessages();
    lwplatform::test::AdvanceClock(2000);
    PumpMessages();

    // A lasso on a window that closes is dropped; the next press in another window starts a new one.
    TPicFrame* other = NewWindow(f);
    TPicFrame* closing = NewWindow(f);
    ASSERT_TRUE(core().SetToolMode(ToolLassoSelection, true));
    PressAt(*lasso, closing, GPoint(10, 10));
    PressAt(*lasso, closing, GPoint(60, 10));
    ASSERT_NE(lasso->GetSession(), nullptr);
    f.FileClose1Execute();
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 1);
    EXPECT_EQ(lasso->GetSession(), nullptr);
    PumpMessages();
    PressAt(*lasso, other, GPoint(10, 10));
    ASSERT_NE(lasso->GetSession(), nullptr);
    EXPECT_EQ(lasso->GetSession()->GetPicture(), other->GetPicture());
    PressAt(*lasso, other, GPoint(60, 10));
    PressAt(*lasso, other, GPoint(60, 50));
    ASSERT_NE(lasso->GetSession(), nullptr);
    EXPECT_EQ(lasso->GetSession()->GetAnchors().size(), 3u);
    EXPECT_EQ(other->GetPicture()->GetTopModalSession(), lasso->GetSession());
    lasso->DoubleClick(other, other->PictureToClient(GPoint(60, 50)), GPoint(60, 50));
    EXPECT_EQ(lasso->GetSession(), nullptr);
    ASSERT_NE(other->GetPicture()->GetSelection(), nullptr);
    EXPECT_EQ(other->GetPicture()->GetSelection()->GetPixel(GPoint(50, 20)), 255);
}

TEST_F(PictureToolsWiringTest, TheTitlePageReachesTheTextToolsPanel)
{
    WireProgram(core());
    TutorHost* host = GetTutorHost();
    ASSERT_NE(host, nullptr);
    TutorTextPanel* panel = host->TextPanel();
    ASSERT_NE(panel, nullptr) << "the text tool's panel answers the title page";
    auto* text = dynamic_cast<TextToolMode*>(core().GetToolModeSrv()->GetToolMode(ToolText));
    ASSERT_NE(text, nullptr);
    TutorTextDlgControlsState state = panel->GetControlsState();
    EXPECT_STREQ(state.font.c_str(), text->GetPanel()->GetFontName().c_str());
    EXPECT_STREQ(state.size.c_str(), "36");
    state.size = GString("48");
    state.shadow = true;
    panel->SetControlsState(state);
    EXPECT_STREQ(text->GetPanel()->GetSizeBox()->GetText().c_str(), "48");
    EXPECT_EQ(text->GetTextStyle().shadowOn, 1);
    EXPECT_NE(std::string(panel->GetSizeItems().c_str()).find("\r\n48\r\n"), std::string::npos);
    EXPECT_FALSE(panel->GetFontItems().IsEmpty());
    panel->SetEditTitleDlg(nullptr);
}

} // namespace
