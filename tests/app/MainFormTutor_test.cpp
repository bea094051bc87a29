// The tutor's entry points on the main window: the tutor menu and its pages on the active
// picture, ending a page with the sessions it opened on top, the page commands and effect
// parameters, a form embedded in place of the picture windows, and the Tasks menu.
#include "tests/app/MainFormTestSupport.h"

#include <map>

#include "document/BrushStroke.h"
#include "document/Effect.h"
#include "document/ModalSession.h"
#include "libs/GCL/GParamSet.h"
#include "kit/GcForm.h"
#include "kit/GcToolBar.h"
#include "platform/vcl/Forms.h"
#include "tools/BrushSrv.h"
#include "tools/SelLassoToolMode.h"

namespace {

// Every session end, in order: "<kind>:<accept>".
using SessionLog = std::vector<std::string>;

// A session that does nothing but log its end. Begin succeeds, so pushing it is not refused on its
// account, and Finish returns no action for the picture.
class LoggedSession : public LW::ModalSession {
public:
    LoggedSession(LW::Picture* picture, LW::SessionKind kind, SessionLog& log)
        : ModalSession(picture), m_kind(kind), m_log(log)
    {
    }
    LW::SessionKind GetKind() const override { return m_kind; }
    bool Begin() override { return true; }
    void End() override {}
    GString GetCaption() const override { return GString(); }
    LW::PictureAction* Finish(bool accept, bool) override
    {
        // The kind is written as its number: a tutor page that is accepted gives "5:accept", an
        // effect that is cancelled gives "6:cancel".
        m_log.push_back(std::to_string(static_cast<int>(m_kind)) + (accept ? ":accept" : ":cancel"));
        return nullptr;
    }

private:
    LW::SessionKind m_kind;
    // The log is held by reference and written when the session finishes, which can be after the
    // test body, so it has to outlive the session.
    SessionLog& m_log;
};

struct FakeTutorPanel : TutorPanelPort {
    void ShowPage(int page) override { pages.push_back(page); }
    void ExpandFirstCategory() override { ++expanded; }
    std::vector<int> pages;
    int expanded = 0;
};

// An effect keeping named numbers; records each SetParams and each change report.
class ParamEffect : public LW::Effect {
public:
    EffectId GetId() const override { return 6; }
    std::uint16_t GetGroup() const override { return 0; }
    GString GetName() const override { return "Test"; }
    // Writes the whole numbers alone; gamma is left out here, although SetParams reads it.
    void GetParams(GParamSet& params) const override
    {
        for (const auto& [name, value] : ints)
            params.SetInt(name.c_str(), value);
    }
    void SetParams(const GParamSet& params) override
    {
        // Counts calls and not values, so a test can tell one call carrying three parameters from
        // three separate calls.
        ++setCalls;
        for (auto& [name, value] : ints)
            params.GetInt(name.c_str(), value);
        params.GetFloat("Gamma", gamma);
    }
    void SetDefaults() override
    {
        ++defaults;
        for (auto& entry : ints)
            entry.second = 0;
    }
    void OnPanelChanged() override { ++changes; }

    // The start values differ from what the tests set. Sharp begins at 9, for example, so that
    // setting it to 0 is visible as a change.
    std::map<std::string, std::int32_t> ints{{"LowRed", 1},    {"LowGreen", 1}, {"LowBlue", 1}, {"Sharp", 9},
                                             {"Radius", 1},    {"Metal", 1},    {"Brightness", 0},
                                             {"Contrast", 0}};
    float gamma = 1.0f;
    int setCalls = 0;
    int changes = 0;
    int defaults = 0;
};

// A copy of a template: the tool that takes it owns and deletes it.
struct TutorTemplateBrush : LW::BrushBase {
    void BeginStroke() override {}
    void ResetStroke() override {}
    bool IsStrokeReset() const override { return true; }
    GRect GetSegmentRect(const GPoint&, const GPoint&, LW::Effect*) override { return GRect(); }
    int GetTipWidth() const override { return 1; }
    int GetTipHeight() const override { return 1; }
    bool PaintSegment(LW::Layer&, int, int, int, int, int, bool) override { return false; }
};

struct TemplateBrushes : BrushSrv {
    bool Load() override { return true; }
    // Hands out a new brush per call and notes the number asked for. The note is taken in a const
    // method, hence the mutable list.
    LW::BrushBase* CloneTemplate(int n) const override
    {
        asked.push_back(n);
        return new TutorTemplateBrush();
    }
    mutable std::vector<int> asked;
};

struct LassoTool : FakeTool, SelLassoToolMode {
    LassoTool() : FakeTool(ToolLassoSelection) {}
    // Each brush the tool takes (the tool's brush is the stand-in's: the lasso part has none).
    void ParamsChanged() override { brushes.push_back(FakeTool::GetBrush()); }
    void SetMagnetic(bool on) override { magnetic.push_back(on); }
    std::vector<LW::BrushBase*> brushes;
    std::vector<bool> magnetic;
};

// A form that counts its destructions.
class CountedForm : public TForm {
public:
    // The form starts 300 wide; the embedding test relies on that number to see that the window
    // has resized it.
    CountedForm(int& deaths) : TForm(nullptr), m_deaths(deaths) { SetBounds(0, 0, 300, 200); }
    ~CountedForm() override { ++m_deaths; }

private:
    // A reference to the test's own counter, which must still exist when the form dies.
    int& m_deaths;
};

class MainFormTutorTest : public MainFormTest {
protected:
    void AddFactories(CoreFactories& f) override
    {
        // The factory also keeps a plain pointer in the fixture, so tests can read the requests.
        // It is null until the core has called the factory.
        f.brushSrv = [this] { return brushes = new TemplateBrushes(); };
    }

    // A shown main window whose page sessions are logged sessions of kind 5.
    TMainForm& BuildWithTutor()
    {
        MainFormFactories factories;
        // The panel is remembered when the window asks for it, and the page factory below checks
        // that pages are shown in that same panel.
        factories.tutorPanel = [this](TComponent*) { return panel = new FakeTutorPanel(); };
        factories.tutorPage = [this](LW::Picture* picture, int page, TutorPanelPort* shownIn) {
            // The request is noted before the session is built, so the list also holds pages that
            // are afterwards refused.
            requested.push_back(page);
            EXPECT_EQ(shownIn, panel);
            return new LoggedSession(picture, LW::SessionKind::TutorPage, log);
        };
        return BuildShown(std::move(factories));
    }
    LW::Picture* OpenPicture(TMainForm& f)
    {
        auto* picture = new LW::Picture(GSize(40, 30));
        TPicFrame* frame = OpenFrame(f, picture, GRect(5, 5, 205, 160));
        // Activating the frame makes the picture the active one; tests that open two pictures
        // depend on the second taking over from the first.
        f.FramePanel->ActivateFrame(frame);
        return picture;
    }
    TemplateBrushes* brushes = nullptr;
    FakeTutorPanel* panel = nullptr;
    std::vector<int> requested;
    SessionLog log;
    // The log of sessions on a second picture; kept by the fixture, since its sessions end when
    // the picture windows close after the test body.
    SessionLog otherLog;
};

TEST_F(MainFormTutorTest, APageOpensOnceOnTheActivePictureAndWithoutOneOnlyTheMenu)
{
    TMainForm& f = BuildWithTutor();
    EXPECT_TRUE(f.StartTutorPage(3)) << "no picture: the categories";
    EXPECT_TRUE(sessions->HasSession(LW::SessionKind::TutorMenu));
    EXPECT_TRUE(requested.empty());

    LW::Picture* picture = OpenPicture(f);
    EXPECT_TRUE(f.StartTutorPage(7));
    EXPECT_FALSE(f.StartTutorPage(7)) << "the open page stays";
    // Both calls reached the factory, but the second session was not kept: the picture still has
    // two sessions, its own default one and the page.
    EXPECT_EQ(requested, (std::vector<int>{7, 7}));
    EXPECT_EQ(picture->GetModalSessionCount(), 2);
    EXPECT_EQ(picture->GetTopModalSession()->GetKind(), LW::SessionKind::TutorPage);
    EXPECT_TRUE(f.IsTutorPageActive());
    // StartTutorPage has run three times by now, and the menu session must still be there once and
    // not stacked.
    int menus = 0;
    for (LW::Session* s : sessions->GetSessions())
        menus += s->GetKind() == LW::SessionKind::TutorMenu;
    EXPECT_EQ(menus, 1);

    EXPECT_TRUE(f.EndTutorPageSession(true));
    EXPECT_EQ(log, SessionLog{"5:accept"});
    EXPECT_FALSE(f.IsTutorPageActive());
    EXPECT_TRUE(f.EndTutorMenuSession());
    EXPECT_FALSE(sessions->HasSession(LW::SessionKind::TutorMenu));
    // With the menu already ended there is nothing to end, and the method says so with false.
    EXPECT_FALSE(f.EndTutorMenuSession());
}

TEST_F(MainFormTutorTest, ClosingTheLastPictureWindowEndsTheTutorMenu)
{
    TMainForm& f = BuildWithTutor();
    OpenPicture(f);
    OpenPicture(f);
    // Page 0 opens the menu without a page, so the sessions below depend on the windows alone.
    ASSERT_TRUE(f.StartTutorPage(0));
    ASSERT_TRUE(sessions->HasSession(LW::SessionKind::TutorMenu));
    f.FileClose1Execute();
    // The messages are pumped before the frames are counted, so that a close which finishes
    // through the message queue is done by then.
    PumpMessages();
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 1);
    EXPECT_TRUE(sessions->HasSession(LW::SessionKind::TutorMenu)) << "a window is left";
    f.FileClose1Execute();
    PumpMessages();
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 0);
    EXPECT_FALSE(sessions->HasSession(LW::SessionKind::TutorMenu));
}

TEST_F(MainFormTutorTest, CancellingClosesTheEffectOnTopFirstAndOnlyOnThePagesPicture)
{
    TMainForm& f = BuildWithTutor();
    LW::Picture* picture = OpenPicture(f);
    ASSERT_TRUE(f.StartTutorPage(2));
    // The effect lies above the page on the same picture, so the page cannot be ended without
    // dealing with the effect first.
    ASSERT_TRUE(picture->PushModalSession(new LoggedSession(picture, LW::SessionKind::Effect, log)));
    EXPECT_TRUE(f.EndTutorPageSession(false));
    // The log shows the order from top to bottom: the effect, kind 6, goes first and the page,
    // kind 5, after it, both cancelled. What remains is the picture's default session.
    EXPECT_EQ(log, (SessionLog{"6:cancel", "5:cancel"}));
    EXPECT_EQ(picture->GetModalSessionCount(), 1);

    // The page stays open on a picture that is no longer the active one: ending it leaves the
    // active picture's own session alone.
    log.clear();
    ASSERT_TRUE(f.StartTutorPage(2));
    LW::Picture* other = OpenPicture(f);
    ASSERT_EQ(f.GetActivePicture(), other);
    // The second picture's session writes to a log of its own, so that an entry there would show
    // that the wrong picture was touched.
    ASSERT_TRUE(other->PushModalSession(new LoggedSession(other, LW::SessionKind::Effect, otherLog)));
    EXPECT_TRUE(f.EndTutorPageSession(true));
    EXPECT_EQ(log, SessionLog{"5:accept"});
    EXPECT_EQ(picture->GetModalSessionCount(), 1);
    EXPECT_TRUE(otherLog.empty());
    // The default session and the effect are both still on the active picture.
    EXPECT_EQ(other->GetModalSessionCount(), 2);

    // No page open anywhere: nothing is closed.
    EXPECT_FALSE(f.EndTutorPageSession(false));
    EXPECT_EQ(other->GetModalSessionCount(), 2);
}

TEST_F(MainFormTutorTest, TheTasksMenuStartsPagesByTagAndFollowsControls119And120)
{
    // A rule set that switches off one single control id, so a test can see which menu items
    // follow that id.
    class TutorRules : public LW::Session {
    public:
        explicit TutorRules(LW::ControlID off) : m_off(off) {}
        LW::SessionKind GetKind() const override { return LW::SessionKind::Effect; }
        bool Begin() override { return true; }
        void End() override {}
        bool IsDisabled(LW::ControlID id) const override { return id == m_off; }

    private:
        LW::ControlID m_off;
    };
    TMainForm& f = BuildWithTutor();
    OpenPicture(f);
    // The menu is reached as the parent of one of its items. Item 0 follows OpenTutorMI and the
    // items after it follow TutorTasksMI, which the loop below checks separately.
    TMenuItem* tasks = f.FindMenuItem("OpenTutorMI")->Parent();
    ASSERT_GT(tasks->Count(), 3);

    for (LW::ControlID off : {LW::Ctl::OpenTutorMI, LW::Ctl::TutorTasksMI}) {
        auto* rules = new TutorRules(off);
        ASSERT_TRUE(sessions->Push(rules));
        // The handler works out the enabled states when the menu opens, so it has to run after the
        // rules are pushed and before the items are read.
        f.TasksMIClick();
        EXPECT_EQ(tasks->Items(0)->Enabled(), off != LW::Ctl::OpenTutorMI);
        for (int i = 1; i < tasks->Count(); ++i)
            EXPECT_EQ(tasks->Items(i)->Enabled(), off != LW::Ctl::TutorTasksMI) << i;
        // The rules are taken off before the next round; otherwise both ids would be off in the
        // second round and the two groups could not be told apart.
        ASSERT_TRUE(sessions->Pop(rules));
    }

    // The item is clicked through its own OnClick with itself as the sender, since the handler
    // finds the page from the item. This one leads to page 7.
    TMenuItem* brighten = f.FindMenuItem("Tutor0203MI");
    brighten->OnClick(brighten);
    EXPECT_EQ(requested, std::vector<int>{7});
    f.OpenTutorMIClick();
    EXPECT_EQ(requested, std::vector<int>{7}) << "page 0 opens no page";
}

TEST_F(MainFormTutorTest, EffectParametersAreSetByNumberInOneCallEach)
{
    TMainForm& f = BuildWithTutor();
    LW::Picture* picture = OpenPicture(f);
    f.TutorSetEffectParam(0, 40);  // no effect attached: nothing
    auto* effect = new ParamEffect();
    ASSERT_TRUE(picture->GetCurrentLayer()->AttachEffect(effect, 0));

    // Number 0 stands for three values at once. They must arrive in one SetParams followed by one
    // change report, not in three rounds.
    f.TutorSetEffectParam(0, 40);
    EXPECT_EQ(effect->setCalls, 1) << "one SetParams for the three";
    EXPECT_EQ(effect->changes, 1);
    EXPECT_EQ(effect->ints["LowRed"], 40);
    EXPECT_EQ(effect->ints["LowGreen"], 40);
    EXPECT_EQ(effect->ints["LowBlue"], 40);

    const struct {
        int number;
        const char* name;
        int value;
    } cases[] = {{6, "Radius", 7}, {24, "Metal", 3}, {25, "Brightness", -20}, {26, "Contrast", 15}};
    for (const auto& c : cases) {
        f.TutorSetEffectParam(c.number, c.value);
        EXPECT_EQ(effect->ints[c.name], c.value) << c.number;
    }
    // The value for number 27 is in hundredths: 150 arrives as a gamma of 1.5.
    f.TutorSetEffectParam(27, 150);
    EXPECT_FLOAT_EQ(effect->gamma, 1.5f);

    // 27 is the highest number set above, so 28 lies just past it. Such numbers must be dropped
    // before the effect is called, which the unchanged count shows.
    const int calls = effect->setCalls;
    for (int outside : {-1, 28, 255})
        f.TutorSetEffectParam(outside, 5);
    EXPECT_EQ(effect->setCalls, calls);
}

TEST_F(MainFormTutorTest, PageCommandsReachTheToolTheEffectAndUnknownOnesOnlyReport)
{
    TMainForm& f = BuildWithTutor();
    LW::Picture* picture = OpenPicture(f);
    auto lasso = std::make_unique<LassoTool>();
    LassoTool* tool = lasso.get();
    // The tool service takes over the lasso; the plain pointer taken beforehand stays usable for
    // the checks because the tool itself does not move.
    tools->tools[ToolLassoSelection] = std::move(lasso);
    tools->SetCurrent(ToolLassoSelection);

    // Commands 0 to 3 ask for brush templates 3 to 6, the command plus 3, and the tool takes one
    // brush per command.
    for (int command = 0; command <= 3; ++command)
        f.TutorPageControlCommand(command);
    EXPECT_EQ(brushes->asked, (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(tool->brushes.size(), 4u);

    // Switching on comes first, so that switching off has something to undo: 10 gives true and 9
    // gives false.
    f.TutorPageControlCommand(10);
    f.TutorPageControlCommand(9);
    EXPECT_EQ(tool->magnetic, (std::vector<bool>{true, false}));

    // Without an effect the effect commands do nothing.
    f.TutorPageControlCommand(6);
    f.TutorPageControlCommand(4);
    auto* effect = new ParamEffect();
    ASSERT_TRUE(picture->GetCurrentLayer()->AttachEffect(effect, 0));
    // Commands 6, 7 and 8 set Sharp to 0, 1 and 2, the command minus 6. Since Sharp starts at 9,
    // the first of them is a visible change as well.
    for (int command : {6, 7, 8}) {
        f.TutorPageControlCommand(command);
        EXPECT_EQ(effect->ints["Sharp"], command - 6);
    }
    f.TutorPageControlCommand(4);
    EXPECT_EQ(effect->defaults, 1);

    // Earlier messages are dropped, so that the single one expected below can come from the
    // unknown command alone.
    m_messages.clear();
    const int calls = effect->setCalls;
    f.TutorPageControlCommand(17);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "Main (6809)\n\n[Tutor] Unkown tutor page control command: 17");
    // An unknown command must end with the message: the effect and the tool's brush are left as
    // they were.
    EXPECT_EQ(effect->setCalls, calls);
    EXPECT_EQ(tool->brushes.size(), 4u);
}

TEST_F(MainFormTutorTest, AnEmbeddedFormReplacesThePictureWindowsAndDiesOnceWithItsHolder)
{
    TMainForm& f = BuildWithTutor();
    int deaths = 0;
    // The window takes over the form, which is why the test does not delete it and counts its
    // destructions instead.
    f.EmbedForm(new CountedForm(deaths));
    ASSERT_NE(f.EmbeddedForm, nullptr);
    EXPECT_FALSE(f.ZoomToolBar->IsEnabled());
    EXPECT_FALSE(f.FramePanel->IsVisible());
    EXPECT_TRUE(f.EmbeddedForm->IsVisible());
    EXPECT_GT(f.EmbeddedForm->GetWidth(), 300) << "sized to the centre region";

    // Removing destroys the form, clears the pointer and brings the picture windows and the zoom
    // bar back. The second call below finds nothing embedded and must not destroy anything again.
    f.RemoveEmbeddedForm();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(f.EmbeddedForm, nullptr);
    EXPECT_TRUE(f.ZoomToolBar->IsEnabled());
    EXPECT_TRUE(f.FramePanel->IsVisible());
    f.RemoveEmbeddedForm();
    EXPECT_EQ(deaths, 1);

    // One still embedded when the window goes dies with it.
    f.EmbedForm(new CountedForm(deaths));
    // The window is destroyed while the counter is still in scope, so the form's destructor can
    // write to it. The count goes from 1 to 2, one death per form.
    form.reset();
    EXPECT_EQ(deaths, 2);
}

} // namespace
