// The title page against a fake text panel: opening shows the panel's settings and changes nothing,
// the page's controls send the whole state, the panel's style reports come back without an echo,
// and the dials follow the check boxes.
#include "controls/DirectionControl.h"
#include "kit/GcButton.h"
#include "kit/GcCheckBox.h"
#include "kit/GcComboBox.h"
#include "kit/TMyColorDialog.h"
#include "tests/tutor/TutorFixture.h"
#include "tutor/Tutor.h"
#include "tutor/TutorTitlePage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A text panel holding one state; records each state it is given and its link.
struct RecordingTextPanel : TutorTextPanel {
    TutorTextDlgControlsState state;
    std::vector<TutorTextDlgControlsState> applied;
    EditTitleDlg* linked = nullptr;
    int links = 0;
    TutorTextDlgControlsState GetControlsState() const override { return state; }
    void SetControlsState(const TutorTextDlgControlsState& s) override
    {
        applied.push_back(s);
        state = s;
    }
    GString GetFontItems() const override { return "Arial\r\nCourier\r\nTimes"; }
    GString GetSizeItems() const override { return "8\r\n12\r\n24\r\n48"; }
    void SetEditTitleDlg(EditTitleDlg* page) override
    {
        linked = page;
        ++links;
    }
};

TutorTextDlgControlsState TitleState(bool shadow, int shadowDirection, bool relief, int reliefDirection)
{
    TutorTextDlgControlsState s;
    s.font = "Courier";
    s.size = "24";
    s.bold = false;
    s.italic = true;
    s.underline = false;
    s.color = 0x123456;
    s.shadow = shadow;
    s.shadowDirection = shadowDirection;
    s.relief = relief;
    s.reliefDirection = reliefDirection;
    return s;
}

std::string Describe(const TutorTextDlgControlsState& s)
{
    return std::string(s.font.c_str()) + "/" + s.size.c_str() + (s.bold ? " B" : "") + (s.italic ? " I" : "") +
           (s.underline ? " U" : "") + " #" + std::to_string(s.color) + (s.shadow ? " shadow " : " noshadow ") +
           std::to_string(s.shadowDirection) + (s.relief ? " 3d " : " no3d ") + std::to_string(s.reliefDirection);
}

class TutorTitlePageTest : public TutorTest {
protected:
    void SetUp() override
    {
        TutorTest::SetUp();
        host.textPanel = &panel;
    }
    EditTitleDlg& Show()
    {
        m_tutor = std::make_unique<Tutor>(nullptr);
        m_tutor->SetBounds(0, 0, 290, 900);
        m_tutor->SetParentWindow(Form(290, 900));
        m_tutor->ShowPage(9);
        PaintNow();
        auto* page = dynamic_cast<EditTitleDlg*>(m_tutor->GetPageDialog());
        EXPECT_NE(page, nullptr);
        return *page;
    }
    void TearDown() override
    {
        m_tutor.reset();
        host.textPanel = nullptr;
        TutorTest::TearDown();
    }
    RecordingTextPanel panel;
    std::unique_ptr<Tutor> m_tutor;
};

TEST_F(TutorTitlePageTest, OpeningShowsThePanelsSettingsAndChangesNothing)
{
    panel.state = TitleState(true, 45, false, 270);
    EditTitleDlg& page = Show();
    EXPECT_TRUE(panel.applied.empty());
    EXPECT_EQ(panel.linked, &page);
    EXPECT_EQ(std::string(page.CbFont->GetText().c_str()), "Courier");
    EXPECT_EQ(std::string(page.CbSize->GetText().c_str()), "24");
    EXPECT_EQ(std::string(page.CbSize->GetItemsText().c_str()), "8\r\n12\r\n24\r\n48\r\n");
    EXPECT_FALSE(page.BtBold->IsDown());
    EXPECT_TRUE(page.BtItalic->IsDown());
    EXPECT_EQ(page.GetColorChooser()->GetColor(), 0x123456u);
    EXPECT_TRUE(page.ChShadow->IsChecked());
    EXPECT_TRUE(page.GetShadowDial()->Enabled());
    EXPECT_EQ(page.GetShadowDial()->GetDirection(), 4500);
    EXPECT_FALSE(page.Ch3D->IsChecked());
    EXPECT_FALSE(page.Get3DDial()->Enabled());
    EXPECT_EQ(page.Get3DDial()->GetDirection(), 27000);
    EXPECT_EQ(Describe(page.CollectState()), Describe(panel.state));
    // Closing the page unlinks the panel.
    m_tutor->ShowPage(0);
    EXPECT_EQ(panel.linked, nullptr);
    EXPECT_EQ(panel.links, 2);
}

TEST_F(TutorTitlePageTest, ThePagesControlsSendTheWholeState)
{
    panel.state = TitleState(true, 45, false, 270);
    EditTitleDlg& page = Show();
    ClickLeft(*page.BtBold, GPoint(5, 5));
    ASSERT_EQ(panel.applied.size(), 1u);
    EXPECT_TRUE(panel.applied.back().bold);
    EXPECT_TRUE(panel.applied.back().italic);
    EXPECT_TRUE(page.BtBold->IsDown());

    // A dial in hundredths of a degree goes on in whole degrees.
    page.GetShadowDial()->SetDirection(12345);
    page.UpdateTextTool();
    EXPECT_EQ(panel.applied.back().shadowDirection, 123);

    // Unchecking the shadow sends the state and disables its dial; checking 3D enables its dial.
    page.ChShadow->SetChecked(false);
    PumpMessages();
    EXPECT_FALSE(panel.applied.back().shadow);
    EXPECT_FALSE(page.GetShadowDial()->Enabled());
    page.Ch3D->SetChecked(true);
    PumpMessages();
    EXPECT_TRUE(panel.applied.back().relief);
    EXPECT_TRUE(page.Get3DDial()->Enabled());
}

// The panel reports the style at the text cursor: the page shows it and sends nothing back, so
// a title's own shadow or relief direction is never overwritten with the page's older values.
TEST_F(TutorTitlePageTest, AStyleFromThePanelIsShownWithoutAnEcho)
{
    panel.state = TitleState(true, 45, false, 270);
    EditTitleDlg& page = Show();
    TutorTextDlgControlsState reported = TitleState(false, 90, true, 180);
    reported.bold = true;
    page.SetTextStyle(reported);
    PumpMessages();
    EXPECT_TRUE(panel.applied.empty());
    EXPECT_TRUE(page.BtBold->IsDown());
    EXPECT_FALSE(page.ChShadow->IsChecked());
    EXPECT_FALSE(page.GetShadowDial()->Enabled());
    EXPECT_EQ(page.GetShadowDial()->GetDirection(), 9000);
    EXPECT_TRUE(page.Ch3D->IsChecked());
    EXPECT_TRUE(page.Get3DDial()->Enabled());
    EXPECT_EQ(page.Get3DDial()->GetDirection(), 18000);
    EXPECT_EQ(Describe(page.CollectState()), Describe(reported));
    // The check boxes still work for the user afterwards.
    page.Ch3D->SetChecked(false);
    PumpMessages();
    ASSERT_EQ(panel.applied.size(), 1u);
    EXPECT_FALSE(panel.applied.back().relief);
    EXPECT_EQ(panel.applied.back().shadowDirection, 90);
}

} // namespace
