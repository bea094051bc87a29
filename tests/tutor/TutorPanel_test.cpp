// The tutor panel: its two views, the page switch and its failures, the category links and the
// footers' buttons.
#include "kit/GcButton.h"
#include "kit/GcSnapPanel.h"
#include "kit/GcTextLink.h"
#include "platform/win32/WinResource.h"
#include "tests/tutor/TutorFixture.h"
#include "tutor/CategoryDlg.h"
#include "tutor/Tutor.h"
#include "tutor/TutorPageDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Checks the panel as a whole: switching between the category view and a page, the links that
// start pages, the footer buttons, and what must stay unchanged when a page cannot be shown.
// ShowPage takes the page number, with 0 for the category view; the tests then read the state back
// from the panel's parts, the host's calls from host.calls and error texts through a
// MessageRecorder. Panel() builds one panel on first use. Failing builds use a Tutor with an
// altered copy of kTutorPages, or a category dialog over a template registered by the test.
class TutorPanelTest : public TutorTest {
protected:
    // The panel shown in a tall form (on the test screen), as the main window docks it.
    Tutor& Panel()
    {
        if (!m_tutor) {
            m_tutor = std::make_unique<Tutor>(nullptr);
            m_tutor->SetBounds(0, 0, 290, 640);
            m_tutor->SetParentWindow(Form(290, 640));
            // Painting here lets a test click in the category view right away; a page shown later
            // needs its own PaintNow() before its controls are clicked.
            PaintNow();
        }
        return *m_tutor;
    }
    void TearDown() override
    {
        // The panel goes first, as its parent window was supplied by Form() and must not be
        // cleaned up under it.
        m_tutor.reset();
        TutorTest::TearDown();
    }
    std::unique_ptr<Tutor> m_tutor;
};

// True only if all six conditions hold: page number 0, no page dialog, header and page footer
// hidden, content and menu footer visible. A switch that left one part behind fails here, while
// the page number alone would not show it.
bool InCategoryView(Tutor& t)
{
    return t.GetPageNumber() == 0 && !t.GetPageDialog() && !t.GetHeader()->IsVisible() &&
           !t.GetPageFooter()->IsVisible() && t.GetContentPanel()->IsVisible() && t.GetMenuFooter()->IsVisible();
}

TEST_F(TutorPanelTest, StartsInTheCategoryViewWithFourClosedSections)
{
    Tutor& t = Panel();
    EXPECT_TRUE(InCategoryView(t));
    EXPECT_EQ(std::string(t.GetCaption().c_str()), "Opgavenassistent");
    const char* captions[] = {"Snelle beeldoptimalisering", "Gedetailleerde beeldbewerking", "Effecten en filters",
                              "Afbeeldingsformaat wijzigen"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(t.GetSnapPanel(i)->IsCollapsed()) << i;
        EXPECT_EQ(std::string(t.GetSnapPanel(i)->GetCaption().c_str()), captions[i]);
    }
    EXPECT_EQ(std::string(t.GetMenuFooter()->GetCloseButton()->GetButtonCaption().c_str()), "Sluiten");
    // The expected text is UTF-8, where C3 AB is one letter, an e with a diaeresis. The escape
    // ends at the following i because that is no hex digit; before a letter from a to f the
    // literal would have to be split.
    EXPECT_EQ(std::string(t.GetMenuFooter()->GetCloseButton()->GetHint().c_str()),
              "Het werken met de Opgavenassistent be\xC3\xABindigen");
    t.ExpandFirstCategory();
    EXPECT_FALSE(t.GetSnapPanel(0)->IsCollapsed());
    EXPECT_TRUE(t.GetSnapPanel(1)->IsCollapsed());
}

TEST_F(TutorPanelTest, LinksCarryPagesOneToNineteenInOrderAndStartThem)
{
    Tutor& t = Panel();
    // The counter runs on across the categories, so a link's page follows from its place: the
    // first link of the first category is 1, and after the nineteenth link the counter stands at
    // 20.
    int expected = 1;
    for (int i = 0; i < 4; ++i) {
        CategoryDlg* category = t.GetCategory(i);
        for (GcComponent* child : category->GetChildren()) {
            auto* link = dynamic_cast<GcTextLink*>(child);
            // Every child of a category has to be a link; another kind of component in a category
            // template stops the test here, before the pointer is used.
            ASSERT_NE(link, nullptr);
            EXPECT_EQ(category->GetLinkPage(link), expected) << link->GetName().c_str();
            ++expected;
        }
    }
    EXPECT_EQ(expected, 20);
    // A click on the third category's second link and on the fourth's last.
    auto* third = static_cast<EffectsAndFiltersDlg*>(t.GetCategory(2));
    auto* fourth = static_cast<ChangeImageFormatDlg*>(t.GetCategory(3));
    // The sections start collapsed, so both are opened and painted before the links inside them
    // are clicked.
    t.GetSnapPanel(2)->Expand();
    t.GetSnapPanel(3)->Expand();
    PaintNow();
    ClickLeft(*third->LinkPennora, GPoint(3, 3));
    SeparateClicks();
    ClickLeft(*fourth->LinkPageSize, GPoint(3, 3));
    // A link passes its page number to the host with "start". The second link is clicked without
    // returning to the category view in between.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"start 12", "start 19"}));
    // The captions that differ from the page titles on purpose.
    EXPECT_EQ(std::string(static_cast<DetailedImageEditingDlg*>(t.GetCategory(1))->LinkBrightenAreas->GetCaption().c_str()),
              "Gedeelten helderder maken");
    EXPECT_EQ(std::string(third->LinkPennora->GetCaption().c_str()), "In schilderij veranderen");
}

TEST_F(TutorPanelTest, ACategoryTemplateWithAMisspeltLinkFailsConstruction)
{
    // Only the second name is wrong, LinkOptLigth where the dialog looks for LinkOptLight, so the
    // message shows that the missing name is the one reported.
    static const std::string misspelt = R"(<?xml version="1.0" encoding="iso-8859-1"?>
<Dialog caption="Snelle beeldoptimalisering">
  <Layout class="FlowLayout" orientation="vertical" hgap="8" vgap="8"/>
  <Component class="TextLink" name="LinkRedEyes" caption="a"/>
  <Component class="TextLink" name="LinkOptLigth" caption="b"/>
  <Component class="TextLink" name="LinkOptColor" caption="c"/>
  <Component class="TextLink" name="LinkOptSharpen" caption="d"/>
</Dialog>
)";
    // Has to succeed: a template that is absent raises the same exception type, so the
    // EXPECT_THROW below would pass for the wrong reason.
    ASSERT_TRUE(lwplatform::RegisterResource(nullptr, RT_RCDATA, "TEST_TUTOR_CAT_MISSPELT", 0, misspelt.data(),
                                             misspelt.size(), lwplatform::ResourceData::Copied));
    MessageRecorder recorder;
    EXPECT_THROW(FastImageOptDlg(nullptr, "TEST_TUTOR_CAT_MISSPELT", nullptr), ExGcDialogTemplateError);
    // Read before the absent template is tried, so the list holds the messages of the first
    // construction alone.
    EXPECT_EQ(TutorMessages(recorder), std::vector<std::string>{"[GcDialog] Component missed: LinkOptLight"});
    // A missing template fails the same way.
    EXPECT_THROW(FastImageOptDlg(nullptr, "TEST_TUTOR_CAT_ABSENT", nullptr), ExGcDialogTemplateError);
}

TEST_F(TutorPanelTest, ShowingTheShownPageOrTheCategoriesAgainChangesNothing)
{
    Tutor& t = Panel();
    MessageRecorder recorder;
    t.ShowPage(0);
    EXPECT_TRUE(InCategoryView(t));
    t.ShowPage(1);
    TutorPageDlg* page = t.GetPageDialog();
    ASSERT_NE(page, nullptr);
    // Page 1 sends "command 1" when it is built. With the list emptied, a rebuild would show up as
    // that call even if the new dialog happened to get the old one's address.
    host.calls.clear();
    t.ShowPage(1);
    EXPECT_EQ(t.GetPageDialog(), page);
    EXPECT_EQ(host.calls, std::vector<std::string>{});  // the brush page was not built again
    EXPECT_EQ(TutorMessages(recorder), std::vector<std::string>{});
}

TEST_F(TutorPanelTest, InvalidPagesShowTheirMessageAndChangeNothing)
{
    Tutor& t = Panel();
    // 20 is the first number past the last page, 19. The message prints the number as a signed
    // 8-bit value, so 200 appears as 200 - 256 = -56.
    const struct {
        int page;
        const char* message;
    } cases[] = {
        {20, "[Tutor] Invalid tutor page: 20"},
        {200, "[Tutor] Invalid tutor page: -56"},
    };
    const std::string before = lwplatform::CurrentDirectory();
    for (const auto& c : cases) {
        // A new recorder for each case, so the list holds only the message of this call.
        MessageRecorder recorder;
        t.ShowPage(c.page);
        EXPECT_EQ(TutorMessages(recorder), std::vector<std::string>{c.message});
        // Stops the test if there is no text, since the next line reads the first element.
        ASSERT_EQ(recorder.texts.size(), 1u);
        EXPECT_NE(recorder.texts[0].find("Tutor"), std::string::npos);
        EXPECT_TRUE(InCategoryView(t)) << c.page;
        EXPECT_EQ(lwplatform::CurrentDirectory(), before);
    }
}

TEST_F(TutorPanelTest, APageViewAndBackKeepsTheSectionsAsTheyWere)
{
    Tutor& t = Panel();
    // Opening the second section makes the state differ from the starting one. If the category
    // view were built again on the way back, all four sections would be closed and the last check
    // would fail.
    t.GetSnapPanel(1)->Expand();
    const std::string before = lwplatform::CurrentDirectory();
    t.ShowPage(5);
    // ShowPage has to leave the process's current directory as it found it, on success here and on
    // failure in the tests of invalid and broken pages.
    EXPECT_EQ(lwplatform::CurrentDirectory(), before);
    ASSERT_NE(t.GetPageDialog(), nullptr);
    EXPECT_EQ(t.GetPageDialog()->GetPage(), 5);
    EXPECT_TRUE(t.GetHeader()->IsVisible());
    EXPECT_TRUE(t.GetPageFooter()->IsVisible());
    EXPECT_FALSE(t.GetContentPanel()->IsVisible());
    EXPECT_FALSE(t.GetMenuFooter()->IsVisible());
    EXPECT_EQ(std::string(t.GetHeader()->GetCaption().c_str()), "Panorama-afbeeldingen maken");
    t.ShowPage(0);
    EXPECT_TRUE(InCategoryView(t));
    EXPECT_EQ(t.GetChildren().size(), 4u);  // header, content, two footers: the page is gone
    const bool collapsed[] = {true, false, true, true};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(t.GetSnapPanel(i)->IsCollapsed(), collapsed[i]) << i;
}

TEST_F(TutorPanelTest, TheHeaderShowsThePagesRootCaption)
{
    Tutor& t = Panel();
    t.ShowPage(1);
    EXPECT_EQ(std::string(t.GetHeader()->GetCaption().c_str()), "Rode ogen verwijderen");
}

// A page over another replaces it; a page that fails to build leaves the shown one.
TEST_F(TutorPanelTest, APageOverAnotherReplacesItAndAFailedBuildKeepsTheView)
{
    Tutor& t = Panel();
    t.ShowPage(2);
    TutorPageDlg* first = t.GetPageDialog();
    ASSERT_NE(first, nullptr);
    // Goes straight from page 2 to page 14 without the category view between them. The pointer
    // first is not used after this, as its dialog has been replaced.
    t.ShowPage(14);
    ASSERT_NE(t.GetPageDialog(), nullptr);
    EXPECT_EQ(t.GetPageDialog()->GetPage(), 14);
    // Counts the page dialogs among the children, so the old page must really have left the panel;
    // one that was merely hidden would make the count 2.
    int pages = 0;
    for (GcComponent* child : t.GetChildren())
        pages += dynamic_cast<TutorPageDlg*>(child) != nullptr;
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(std::string(t.GetHeader()->GetCaption().c_str()), "Bosseleren");
    // A page whose class is not among the panel's (a table of the test's own) builds nothing:
    // the view stays.
    TutorPageEntry ownPages[19];
    // Works on a copy, so the shared table stays as it is for other tests. An entry's index is the
    // page number less one: ownPages[2] is page 3.
    std::copy(std::begin(kTutorPages), std::end(kTutorPages), ownPages);
    ownPages[2].create = nullptr;
    Tutor other(nullptr, ownPages);
    other.ShowPage(14);
    other.ShowPage(3);
    // Page 14 is still shown after the failed switch to page 3, which means the old page may be
    // given up only once the new one has been built.
    EXPECT_EQ(other.GetPageNumber(), 14);
    EXPECT_EQ(other.GetPageDialog()->GetPage(), 14);
}

TEST_F(TutorPanelTest, AFailingPageBuildIsReportedWithItsTemplateAndTheViewStays)
{
    // Page 13's class over a template without the bar it binds, in a table of the test's own.
    static const std::string broken = R"(<?xml version="1.0" encoding="iso-8859-1"?>
<Dialog caption="Rotatie-effect"><Layout class="FlowLayout" orientation="vertical" hgap="8" vgap="8"/></Dialog>
)";
    ASSERT_TRUE(lwplatform::RegisterResource(nullptr, RT_RCDATA, "TEST_TUTOR_BROKEN_PAGE", 0, broken.data(),
                                             broken.size(), lwplatform::ResourceData::Copied));
    TutorPageEntry pages[19];
    std::copy(std::begin(kTutorPages), std::end(kTutorPages), pages);
    // Index 12 is page 13. Only the template name is changed; the entry keeps its class, which
    // therefore looks for a bar that this template does not have.
    pages[12].resourceName = "TEST_TUTOR_BROKEN_PAGE";
    Tutor t(nullptr, pages);
    const std::string before = lwplatform::CurrentDirectory();
    // Tries the failure from both views: from the categories, where the dialog pointer is null
    // before and after, and from page 2, where the same dialog has to stay.
    for (int shown : {0, 2}) {
        t.ShowPage(shown);
        TutorPageDlg* page = t.GetPageDialog();
        // Created after the first ShowPage, so it hears only the failing build.
        MessageRecorder recorder;
        t.ShowPage(13);
        // Two messages in this order: the dialog names the missing component, then the panel names
        // the template it was loading.
        EXPECT_EQ(TutorMessages(recorder), (std::vector<std::string>{"[GcDialog] Component missed: TbRotAmount",
                                                                     "[Tutor] Error while loading tutor page dialog: "
                                                                     "TEST_TUTOR_BROKEN_PAGE"}));
        EXPECT_EQ(t.GetPageNumber(), shown);
        EXPECT_EQ(t.GetPageDialog(), page);
        EXPECT_EQ(lwplatform::CurrentDirectory(), before);
    }
}

TEST_F(TutorPanelTest, FooterButtonsReachTheHost)
{
    Tutor& t = Panel();
    // Clicked before a page is opened, because the menu footer is visible only in the category
    // view.
    ClickLeft(*t.GetMenuFooter()->GetCloseButton(), GPoint(5, 5));
    t.ShowPage(17);
    PaintNow();
    SeparateClicks();
    ClickLeft(*t.GetPageFooter()->GetApplyButton(), GPoint(5, 5));
    SeparateClicks();
    ClickLeft(*t.GetPageFooter()->GetCancelButton(), GPoint(5, 5));
    // Apply ends the page with 1 and Cancel with 0. The list was never cleared, so opening page 17
    // sent nothing, and the page footer was still there for Cancel after Apply had been clicked.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"close", "end 1", "end 0"}));
    EXPECT_EQ(std::string(t.GetPageFooter()->GetApplyButton()->GetButtonCaption().c_str()), "Toepassen");
    EXPECT_EQ(std::string(t.GetPageFooter()->GetCancelButton()->GetButtonCaption().c_str()), "Annuleren");
}

} // namespace
