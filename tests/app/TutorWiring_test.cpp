// The tutor as the program wires it: the panel docked beside the tools toolbar, shown exactly while
// a tutor session is open, its close button ending the tutor menu, and page 7's bars setting the
// brightness effect's parameters through the main window's table.
#include "tests/app/MainFormTestSupport.h"

#include <map>
#include <string>
#include <vector>

#include "app/ProgramWiring.h"
#include "browser/FileListView.h"
#include "document/Effect.h"
#include "document/Layer.h"
#include "document/ModalSession.h"
#include "document/Picture.h"
#include "effectpanels/WarpForm.h"
#include "kit/GcButton.h"
#include "kit/GcForm.h"
#include "kit/SkinSrv.h"
#include "kit/GcTrackBar.h"
#include "libs/GCL/GParamSet.h"
#include "platform/vcl/StdCtrls.h"
#include "panorama/MergeImagesDialog.h"
#include "tutor/Tutor.h"
#include "tutor/TutorHost.h"
#include "tutor/TutorPageDlg.h"

namespace {

// The brightness and contrast effect's parameters as the page sets them.
class TutorBrightnessEffect : public LW::Effect {
public:
    EffectId GetId() const override { return 6; }
    std::uint16_t GetGroup() const override { return 0; }
    GString GetName() const override { return "Test"; }
    void GetParams(GParamSet& params) const override
    {
        params.SetInt("Brightness", brightness);
        params.SetInt("Contrast", contrast);
        params.SetFloat("Gamma", gamma);
    }
    void SetParams(const GParamSet& params) override
    {
        params.GetInt("Brightness", brightness);
        params.GetInt("Contrast", contrast);
        params.GetFloat("Gamma", gamma);
    }
    void SetDefaults() override {}
    void OnPanelChanged() override { ++changes; }
    std::int32_t brightness = 0;
    std::int32_t contrast = 0;
    float gamma = 1.0f;
    int changes = 0;
};

class TutorWiringTest : public MainFormTest {
protected:
    void AddFactories(CoreFactories& f) override
    {
        const CoreFactories program = ProgramCoreFactories();
        f.effectSrv = program.effectSrv;
        f.loaderSrv = program.loaderSrv;
    }
    void TearDown() override
    {
        CloseFrames();
        form.reset();
        UnwireProgram();
        SetSkinSrv(&ProgramSkins());
        MainFormTest::TearDown();
    }
    // The main window with the program's factories and an open picture.
    TMainForm& BuildWired()
    {
        WireProgram(core());
        SetSkinSrv(&ProgramSkins());
        TMainForm& f = BuildShown(ProgramFormsFactories().mainWindow);
        picture = new LW::Picture(GSize(40, 30));
        TPicFrame* frame = OpenFrame(f, picture, GRect(5, 5, 205, 160));
        f.FramePanel->ActivateFrame(frame);
        PumpMessages();
        return f;
    }
    LW::Picture* picture = nullptr;
};

TEST_F(TutorWiringTest, ThePanelIsDockedAndShownWhileTheTutorMenuIsOpen)
{
    TMainForm& f = BuildWired();
    // Made on first use: the start does without it.
    EXPECT_EQ(f.Tutor, nullptr);
    EXPECT_NE(GetTutorHost(), nullptr);

    ASSERT_TRUE(f.StartTutorPage(0));
    PumpMessages();
    auto* tutor = dynamic_cast<Tutor*>(f.Tutor);
    ASSERT_NE(tutor, nullptr);
    EXPECT_EQ(tutor->GetParent(), f.ToolsPanel);
    EXPECT_TRUE(tutor->IsVisible());
    EXPECT_EQ(tutor->GetPageNumber(), 0);
    // "Sluiten" ends the tutor menu, and the panel goes with it.
    tutor->OnMenuClose();
    PumpMessages();
    EXPECT_FALSE(sessions->HasSession(LW::SessionKind::TutorMenu));
    EXPECT_FALSE(tutor->IsVisible());
    UnwireProgram();
    EXPECT_EQ(GetTutorHost(), nullptr);
}

TEST_F(TutorWiringTest, PageSevensBarsSetBrightnessContrastAndGamma)
{
    TMainForm& f = BuildWired();
    auto* tutor = dynamic_cast<Tutor*>(f.TutorPanel());
    ASSERT_NE(tutor, nullptr);
    auto* effect = new TutorBrightnessEffect();
    ASSERT_TRUE(picture->GetCurrentLayer()->AttachEffect(effect, 0));
    tutor->ShowPage(7);
    auto* page = dynamic_cast<BrightenAreasDlg*>(tutor->GetPageDialog());
    ASSERT_NE(page, nullptr);
    page->TbBrightness->SetPosition(-40, true);
    page->TbContrast->SetPosition(25, true);
    page->TbGamma->SetPosition(120, true);
    EXPECT_EQ(effect->brightness, -40);
    EXPECT_EQ(effect->contrast, 25);
    EXPECT_FLOAT_EQ(effect->gamma, 1.2f);
    EXPECT_EQ(effect->changes, 3);
    tutor->ShowPage(0);
}

} // namespace

namespace {

// A session the second picture holds while the first picture's task ends.
class TutorWiringOtherSession : public LW::ModalSession {
public:
    explicit TutorWiringOtherSession(LW::Picture* picture) : ModalSession(picture) {}
    LW::SessionKind GetKind() const override { return LW::SessionKind::Effect; }
    bool Begin() override { return true; }
    void End() override {}
    GString GetCaption() const override { return GString("other"); }
    LW::PictureAction* Finish(bool, bool) override
    {
        ++finished;
        return nullptr;
    }
    static inline int finished = 0;
};

std::vector<std::string> TutorWiringUndoNames(const LW::Picture& p)
{
    std::vector<std::string> names;
    for (const LW::PictureAction* a : p.GetTopModalSession()->GetUndoList())
        names.push_back(a->GetName().c_str());
    return names;
}

// The program's tutorPage entry makes the real page session: the page's turn button works on the
// picture, "Toepassen" leaves one step named after the page, and its undo gives the picture back.
TEST_F(TutorWiringTest, TheProgramsPageSessionRunsATaskAsOneUndoStep)
{
    TMainForm& f = BuildWired();
    auto* tutor = dynamic_cast<Tutor*>(f.TutorPanel());
    ASSERT_NE(tutor, nullptr);
    ASSERT_TRUE(f.StartTutorPage(15));
    PumpMessages();
    EXPECT_EQ(tutor->GetPageNumber(), 15);
    EXPECT_EQ(picture->GetTopModalSession()->GetKind(), LW::SessionKind::TutorPage);
    ASSERT_NE(f.GetActiveFrame(), nullptr);
    EXPECT_TRUE(f.GetActiveFrame()->IsMaximized());
    // A second page on the same picture is refused and changes nothing.
    EXPECT_FALSE(f.StartTutorPage(16));
    EXPECT_EQ(tutor->GetPageNumber(), 15);

    f.TutorPageControlCommand(12);  // turn right
    PumpMessages();
    EXPECT_EQ(picture->GetSize(), GSize(30, 40));
    tutor->OnPageApply();
    PumpMessages();
    EXPECT_EQ(tutor->GetPageNumber(), 0);
    EXPECT_EQ(picture->GetModalSessionCount(), 1);
    EXPECT_EQ(TutorWiringUndoNames(*picture), std::vector<std::string>{"Afbeelding roteren (Opgavenassistent)"});
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(picture->GetSize(), GSize(40, 30));
}

TEST_F(TutorWiringTest, CancelTakesTheTaskBackWithoutAStep)
{
    TMainForm& f = BuildWired();
    auto* tutor = dynamic_cast<Tutor*>(f.TutorPanel());
    ASSERT_NE(tutor, nullptr);
    ASSERT_TRUE(f.StartTutorPage(15));
    f.TutorPageControlCommand(12);
    PumpMessages();
    tutor->OnPageCancel();
    PumpMessages();
    EXPECT_EQ(picture->GetSize(), GSize(40, 30));
    EXPECT_EQ(picture->GetStepCount(), 0);
    EXPECT_EQ(tutor->GetPageNumber(), 0);
}

// "Toepassen" pressed while another picture window is active ends the page of the picture that
// holds it; the active picture's own sessions stay open.
TEST_F(TutorWiringTest, ApplyWithAnotherPictureActiveEndsOnlyThePagesPicture)
{
    TMainForm& f = BuildWired();
    auto* tutor = dynamic_cast<Tutor*>(f.TutorPanel());
    ASSERT_NE(tutor, nullptr);
    ASSERT_TRUE(f.StartTutorPage(15));
    auto* second = new LW::Picture(GSize(20, 10));
    TPicFrame* frame = OpenFrame(f, second, GRect(30, 30, 200, 150));
    f.FramePanel->ActivateFrame(frame);
    PumpMessages();
    ASSERT_EQ(f.GetActivePicture(), second);
    TutorWiringOtherSession::finished = 0;
    ASSERT_TRUE(second->PushModalSession(new TutorWiringOtherSession(second)));
    const int secondSessions = second->GetModalSessionCount();

    tutor->OnPageApply();
    PumpMessages();
    EXPECT_EQ(picture->FindModalSession(static_cast<std::uint8_t>(LW::SessionKind::TutorPage)), nullptr);
    EXPECT_EQ(second->GetModalSessionCount(), secondSessions);
    EXPECT_EQ(TutorWiringOtherSession::finished, 0);
    EXPECT_EQ(tutor->GetPageNumber(), 0);
    // No page left: ending again answers false.
    EXPECT_FALSE(f.EndTutorPageSession(true));
}

// The warp page shows the warp window in place of the picture windows until the task ends.
TEST_F(TutorWiringTest, TheWarpPageEmbedsTheWarpWindowUntilTheTaskEnds)
{
    TMainForm& f = BuildWired();
    auto* tutor = dynamic_cast<Tutor*>(f.TutorPanel());
    ASSERT_NE(tutor, nullptr);
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        ASSERT_TRUE(f.StartTutorPage(11));
        PumpMessages();
        ASSERT_NE(f.EmbeddedForm, nullptr);
        EXPECT_NE(dynamic_cast<TWarpForm*>(f.EmbeddedForm->GetForm()), nullptr);
        EXPECT_FALSE(f.FramePanel->IsVisible());
        if (accept)
            tutor->OnPageApply();
        else
            tutor->OnPageCancel();
        PumpMessages();
        EXPECT_EQ(f.EmbeddedForm, nullptr);
        EXPECT_TRUE(f.FramePanel->IsVisible());
        EXPECT_EQ(picture->GetModalSessionCount(), 1);
    }
}

// The panorama page shows the panorama dialog in place of the picture windows; applying opens the
// merged picture in a new, maximised window, cancelling opens none; either way the dialog goes.
// Selects the panorama dialog's thumbnail at index alone.
void SelectOnlyTutorWiring(TMergeImagesDialog* merge, int index)
{
    for (int i = 0; i < merge->ThumbView->Items()->Count(); ++i)
        merge->ThumbView->Items()->Item(i)->SetSelected(i == index);
}

TEST_F(TutorWiringTest, ThePanoramaPageEmbedsTheDialogAndAppliesItsMerge)
{
    TMainForm& f = BuildWired();
    auto* tutor = dynamic_cast<Tutor*>(f.TutorPanel());
    ASSERT_NE(tutor, nullptr);
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        const int frames = f.FramePanel->GetFrameCount();
        ASSERT_TRUE(f.StartTutorPage(5));
        PumpMessages();
        ASSERT_NE(f.EmbeddedForm, nullptr);
        auto* merge = dynamic_cast<TMergeImagesDialog*>(f.EmbeddedForm->GetForm());
        ASSERT_NE(merge, nullptr);
        EXPECT_FALSE(merge->OkButton->IsVisible());
        EXPECT_FALSE(f.FramePanel->IsVisible());
        // The open picture is listed; it is added twice, side by side.
        ASSERT_EQ(merge->ThumbView->Items()->Count(), 1);
        SelectOnlyTutorWiring(merge, 0);
        merge->ThumbViewDblClick();
        merge->ThumbViewDblClick();
        ASSERT_EQ(merge->GetMergeList().size(), 2u);
        if (accept)
            tutor->OnPageApply();
        else
            tutor->OnPageCancel();
        PumpMessages();
        EXPECT_EQ(f.EmbeddedForm, nullptr);
        EXPECT_TRUE(f.FramePanel->IsVisible());
        EXPECT_EQ(picture->GetModalSessionCount(), 1);
        ASSERT_EQ(f.FramePanel->GetFrameCount(), frames + (accept ? 1 : 0));
        if (accept) {
            TPicFrame* panorama = f.GetActiveFrame();
            ASSERT_NE(panorama, nullptr);
            EXPECT_NE(panorama->GetPicture(), picture);
            EXPECT_EQ(panorama->GetPicture()->GetWidth(), 80);
            EXPECT_TRUE(panorama->IsMaximized());
            Forget(panorama);
            delete panorama;
            PumpMessages();
        }
    }
}

// A picture closing while the panorama page runs leaves the dialog's list: no element points at
// it afterwards.
TEST_F(TutorWiringTest, APictureClosingUnderTheEmbeddedPanoramaDialogLeavesItsList)
{
    TMainForm& f = BuildWired();
    auto* second = new LW::Picture(GSize(20, 10));
    TPicFrame* secondFrame = OpenFrame(f, second, GRect(30, 30, 200, 150));
    f.FramePanel->ActivateFrame(f.FramePanel->GetFrames().front());
    PumpMessages();
    ASSERT_TRUE(f.StartTutorPage(5));
    PumpMessages();
    auto* merge = f.EmbeddedForm ? dynamic_cast<TMergeImagesDialog*>(f.EmbeddedForm->GetForm()) : nullptr;
    ASSERT_NE(merge, nullptr);
    ASSERT_EQ(merge->ThumbView->Items()->Count(), 2);
    for (int i : {0, 1, 0}) {
        SelectOnlyTutorWiring(merge, i);
        merge->ThumbViewDblClick();
    }
    ASSERT_EQ(merge->GetMergeList().size(), 3u);
    ASSERT_TRUE(f.OnFrameClosing(secondFrame));
    EXPECT_EQ(merge->GetMergeList().size(), 2u);
    for (const LW::MergeElem* element : merge->GetMergeList())
        EXPECT_NE(element->picture, second);
    EXPECT_EQ(merge->ThumbView->Items()->Count(), 1);
}

// The program closing with a task open: the picture windows delete their page sessions before the
// main window deletes the panel.
TEST_F(TutorWiringTest, ClosingTheProgramWithATaskOpenRunsClean)
{
    TMainForm& f = BuildWired();
    // A window maximised already stays maximised when a task begins.
    f.GetActiveFrame()->Maximize();
    ASSERT_TRUE(f.GetActiveFrame()->IsMaximized());
    ASSERT_TRUE(f.StartTutorPage(16));
    EXPECT_TRUE(f.GetActiveFrame()->IsMaximized());
    f.TutorPageControlCommand(15);  // mirror
    PumpMessages();
    EXPECT_EQ(picture->GetTopModalSession()->GetKind(), LW::SessionKind::TutorPage);
}

} // namespace
