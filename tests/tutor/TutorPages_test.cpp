// The plain task pages: the code each bound control carries and the host call a click or a move
// makes, the brush pages' start, and the radio groups' starting buttons.
#include "kit/GcButton.h"
#include "kit/GcTrackBar.h"
#include "tests/tutor/TutorFixture.h"
#include "tutor/Tutor.h"
#include "tutor/TutorPageDlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Opens the panel's plain pages and checks which calls reach the host when controls are used, read
// as strings from host.calls. One panel is built on first use and serves the whole test; a page is
// shown and painted, its controls are found by template name or through members of the page class,
// and clicks or bar moves follow. The calls are compared as whole lists, so an extra call fails
// just like a missing one. As the list keeps growing, it is cleared before a step that is
// measured, and the tests go back to page 0 before opening another page.
class TutorPagesTest : public TutorTest {
protected:
    Tutor& Panel()
    {
        if (!m_tutor) {
            m_tutor = std::make_unique<Tutor>(nullptr);
            m_tutor->SetBounds(0, 0, 290, 640);
            m_tutor->SetParentWindow(Form(290, 640));
        }
        return *m_tutor;
    }
    // Shows the page and forgets what building it sent.
    TutorPageDlg& Show(int page)
    {
        Panel().ShowPage(page);
        PaintNow();
        TutorPageDlg* dialog = Panel().GetPageDialog();
        EXPECT_NE(dialog, nullptr) << page;
        // Cleared after showing and painting, because a brush page has sent "command 1" by then
        // and that call would spoil the comparison that follows the test's own action.
        host.calls.clear();
        return *dialog;
    }
    // Looks up by the name in the page's template and returns nullptr for an unknown name, so the
    // caller can report which page lacks which control.
    GcComponent* Control(TutorPageDlg& page, const char* name)
    {
        const auto found = page.GetTemplateComponents().find(name);
        return found == page.GetTemplateComponents().end() ? nullptr : found->second;
    }
    void TearDown() override
    {
        // Released before the base class's TearDown; left to the destructor, the panel would
        // outlive that step, although its parent window came from Form().
        m_tutor.reset();
        TutorTest::TearDown();
    }
    std::unique_ptr<Tutor> m_tutor;
};

// Every bound control of the fourteen pages: a button's click sends its command, a bar moved to
// a position inside its range sets its parameter to it. Brush buttons are checked below.
TEST_F(TutorPagesTest, EveryBoundControlSendsItsCode)
{
    // Commands and parameters are numbered separately: 7 is the command of BtSharpMedium and also
    // the parameter of TbThreshold, and the kind of control decides which call is made. Pages 2
    // and 7 both have a TbBrightness, with codes 0 and 25, so a name is looked up together with
    // its page.
    const struct {
        int page;
        const char* name;
        int code;
        int moveTo;  // bars only
        const char* call;
    } cases[] = {
        {2, "BtAutoContrast", 4, 0, "command 4"},
        {2, "TbBrightness", 0, -40, "param 0 -40"},
        {2, "TbContrast", 1, 30, "param 1 30"},
        {2, "TbGamma", 2, 180, "param 2 180"},
        {4, "BtSharpMedium", 7, 0, "command 7"},
        {6, "BtMagneticLasso", 10, 0, "command 10"},
        {7, "TbBrightness", 25, 20, "param 25 20"},
        {7, "TbContrast", 26, -20, "param 26 -20"},
        {7, "TbGamma", 27, 120, "param 27 120"},
        {8, "TbRadius", 6, 12, "param 6 12"},
        {8, "TbThreshold", 7, 5, "param 7 5"},
        {13, "TbRotAmount", 17, 44, "param 17 44"},
        {14, "TbDirection", 18, 512, "param 18 512"},
        {14, "TbInclination", 19, 45, "param 19 45"},
        {14, "TbEnvLight", 20, 60, "param 20 60"},
        {14, "TbGlanz", 22, 150, "param 22 150"},
        {14, "TbDepth", 21, 10, "param 21 10"},
        {14, "TbSmooth", 23, 90, "param 23 90"},
        {14, "TbMetal", 24, 7, "param 24 7"},
        {15, "BtRotate90Left", 11, 0, "command 11"},
        {15, "BtRotate90Right", 12, 0, "command 12"},
        {15, "BtRotate180", 13, 0, "command 13"},
        {15, "BtRotateFree", 14, 0, "command 14"},
        {16, "BtMirrorHorz", 15, 0, "command 15"},
        {16, "BtMirrorVert", 16, 0, "command 16"},
    };
    for (const auto& c : cases) {
        TutorPageDlg& page = Show(c.page);
        GcComponent* control = Control(page, c.name);
        ASSERT_NE(control, nullptr) << c.page << " " << c.name;
        EXPECT_EQ(page.GetTag(control), c.code) << c.page << " " << c.name;
        // The control's real class picks the action, so the table needs no column for it: TbGamma
        // on page 2 is moved to 180 and gives "param 2 180", while anything that is not a bar is
        // clicked.
        if (auto* bar = dynamic_cast<GcTrackBar*>(control)) {
            bar->SetPosition(c.moveTo, true);
        } else {
            SeparateClicks();
            ClickLeft(*control, GPoint(5, 5));
        }
        EXPECT_EQ(host.calls, std::vector<std::string>{c.call}) << c.page << " " << c.name;
        // Drops the page so that the next row gets a new one; asking for the page already shown
        // would keep the old dialog with its moved bars.
        Panel().ShowPage(0);
    }
}

TEST_F(TutorPagesTest, BarsStartAtTheTemplatesPositions)
{
    TutorPageDlg& page = Show(7);
    // This cast is not checked at run time, so the page number and the class have to be changed
    // together.
    auto& brighten = static_cast<BrightenAreasDlg&>(page);
    EXPECT_EQ(brighten.TbGamma->GetPosition(), 150);
    EXPECT_EQ(brighten.TbGamma->GetMin(), 25);
    EXPECT_EQ(brighten.TbGamma->GetMax(), 250);
    // Removes the dialog that page and brighten refer to; neither may be used after this call.
    Panel().ShowPage(0);
    auto& light = static_cast<OptLightDlg&>(Show(2));
    EXPECT_EQ(light.TbGamma->GetPosition(), 100);
    EXPECT_EQ(light.TbBrightness->GetMin(), -255);
}

TEST_F(TutorPagesTest, BrushPagesPushTheSecondBrushOnceAndSendOnlyChanges)
{
    for (int number : {1, 7, 8, 10}) {
        // Show() is not used here, since it would clear the "command 1" that is checked next.
        Panel().ShowPage(number);
        PaintNow();
        EXPECT_EQ(host.calls, std::vector<std::string>{"command 1"}) << number;
        auto* page = dynamic_cast<BrushSelectTutorPageDlg*>(Panel().GetPageDialog());
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->BrushButton2->IsDown());
        host.calls.clear();
        SeparateClicks();
        ClickLeft(*page->BrushButton2, GPoint(5, 5));
        // The second button is already down, so clicking it changes nothing and must send nothing.
        EXPECT_EQ(host.calls, std::vector<std::string>{}) << number;
        SeparateClicks();
        ClickLeft(*page->BrushButton4, GPoint(5, 5));
        SeparateClicks();
        ClickLeft(*page->BrushButton1, GPoint(5, 5));
        // Each real change sends one call in click order. The number sent is one less than the
        // button's: BrushButton4 gives 3 and BrushButton1 gives 0.
        EXPECT_EQ(host.calls, (std::vector<std::string>{"command 3", "command 0"})) << number;
        EXPECT_TRUE(page->BrushButton1->IsDown());
        EXPECT_FALSE(page->BrushButton4->IsDown());
        host.calls.clear();
        Panel().ShowPage(0);
    }
}

TEST_F(TutorPagesTest, RadioPagesStartWithTheirButtonDownAndSendNothing)
{
    Panel().ShowPage(4);
    auto* sharpen = dynamic_cast<OptSharpenDlg*>(Panel().GetPageDialog());
    ASSERT_NE(sharpen, nullptr);
    EXPECT_TRUE(sharpen->BtSharpStrong->IsDown());
    // Nothing has been cleared so far, so this also shows that building the page sent no call,
    // unlike the brush pages.
    EXPECT_EQ(host.calls, std::vector<std::string>{});
    PaintNow();
    ClickLeft(*sharpen->BtSharpLight, GPoint(5, 5));
    EXPECT_EQ(host.calls, std::vector<std::string>{"command 6"});
    EXPECT_FALSE(sharpen->BtSharpStrong->IsDown());
    EXPECT_TRUE(sharpen->BtSharpLight->IsDown());
    Panel().ShowPage(0);
    // Removes the "command 6" of the click above, which would otherwise fail the empty list
    // expected for page 6.
    host.calls.clear();

    Panel().ShowPage(6);
    auto* extract = dynamic_cast<ExtractObjectsDlg*>(Panel().GetPageDialog());
    ASSERT_NE(extract, nullptr);
    EXPECT_TRUE(extract->BtPolygonLasso->IsDown());
    EXPECT_FALSE(extract->BtMagneticLasso->IsDown());
    EXPECT_EQ(host.calls, std::vector<std::string>{});
}

TEST_F(TutorPagesTest, EveryPlainPageBuildsAndNamesItsNumber)
{
    MessageRecorder recorder;
    for (int number : {1, 2, 4, 5, 6, 7, 8, 10, 11, 13, 14, 15, 16, 17}) {
        Panel().ShowPage(number);
        ASSERT_NE(Panel().GetPageDialog(), nullptr) << number;
        EXPECT_EQ(Panel().GetPageDialog()->GetPage(), number);
        Panel().ShowPage(0);
    }
    // The recorder lives through the whole loop, so a message from the build of any listed page
    // ends up in this one comparison.
    EXPECT_EQ(TutorMessages(recorder), std::vector<std::string>{});
}

} // namespace
