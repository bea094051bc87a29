// The main window's traffic with its picture windows: change reports that follow the changed layer
// and open the object manager once, drops of bitmaps and layer records, and deactivation closing
// the unfinished sessions of a window.
#include "tests/app/MainFormTestSupport.h"

#include <cstring>

#include "document/Action.h"
#include "document/ModalSession.h"
#include "document/Object.h"
#include "kit/GcForm.h"

namespace {

using MainFormPictureTrafficTest = MainFormTest;

// A change report with the targets and layer changes a test gives it.
struct ChangeReport : LW::PictureAction {
    using LW::PictureAction::PictureAction;
    // The overrides up to Apply do nothing and report success, because the tests only hand a
    // report to OnPictureChanged and never run it.
    GString GetName() const override { return "report"; }
    bool Init() override { return true; }
    bool Toggle() override { return true; }
    bool Apply(bool) override { return true; }
    // OnPictureChanged reads the report through these getters, so whatever a test puts in the two
    // fields below is what the main window takes as changed. No real edit has to happen on the
    // picture.
    LW::OperationTargetRects GetChangedRects() const override { return targets; }
    LW::LayersChanges GetLayersChanges() const override { return layers; }
    bool ChangesPictureSize() const override { return false; }
    bool ChangesEffectMask() const override { return false; }
    LW::OperationTargetRects targets;
    LW::LayersChanges layers;
};

// Reads the newest entry of the undo list of the picture's top modal session, or null when that
// list is empty. The tests pass it on to OnPictureChanged and never delete it.
LW::PictureAction* LastAction(LW::Picture* picture)
{
    const auto& undo = picture->GetTopModalSession()->GetUndoList();
    return undo.empty() ? nullptr : undo.back();
}

// The object itself starts at 0,0 with the size of r; its place in the picture comes from the left
// and top handed to AddLayer. The new object lands on top and becomes the active layer: two calls
// on a fresh picture leave index 2 active, as the first test asserts before it goes on.
bool AddObject(LW::Picture* picture, const GRect& r)
{
    return picture->AddLayer(new LW::Object(GPoint(0, 0), r.Size(), picture), true, r.left, r.top, -1);
}

// A bottom-up 24-bit device-independent bitmap of one colour.
std::vector<std::uint8_t> Dib(int width, int height)
{
    // Rows of such a bitmap are padded to a multiple of four bytes: width 5 needs 15 bytes and
    // takes 16, so Dib(5, 3) is 40 + 3 * 16 = 88 bytes long.
    const int row = (width * 3 + 3) & ~3;
    // The fill value gives every colour byte 0x80, a mid grey. It also lands in the 40 header
    // bytes, so each header field has to be written afterwards.
    std::vector<std::uint8_t> dib(40 + static_cast<std::size_t>(row) * height, 0x80);
    const auto put32 = [&](int at, std::uint32_t v) { std::memcpy(&dib[at], &v, 4); };
    const auto put16 = [&](int at, std::uint16_t v) { std::memcpy(&dib[at], &v, 2); };
    put32(0, 40);
    put32(4, static_cast<std::uint32_t>(width));
    // A positive height is what marks the rows as stored from the bottom up.
    put32(8, static_cast<std::uint32_t>(height));
    put16(12, 1);
    put16(14, 24);
    // Clears the six remaining header fields, at 16 to 36. Left at the 0x80 fill, the compression
    // field at 16 would no longer say that the pixels are uncompressed.
    for (int at = 16; at < 40; at += 4)
        put32(at, 0);
    return dib;
}

TEST_F(MainFormPictureTrafficTest, AChangeOnAnotherLayerMakesItActiveUnlessTheWholePictureChanged)
{
    TMainForm& f = BuildShown();
    TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(200, 150)), GRect(5, 5, 205, 160));
    LW::Picture* picture = frame->GetPicture();
    ASSERT_TRUE(AddObject(picture, GRect(0, 0, 20, 10)));
    ASSERT_TRUE(AddObject(picture, GRect(30, 30, 50, 40)));
    // A fresh picture already has layer 0, so the two objects are layers 1 and 2. The report below
    // can therefore name a layer that is not the active one.
    ASSERT_EQ(picture->GetActiveIndex(), 2);

    // A report naming only layer 1 as changed: by the layer target alone it becomes active; with
    // the whole picture touched as well it does not.
    const struct {
        const char* name;
        bool wholePicture;
        int active;
    } cases[] = {{"layer alone", false, 1}, {"with the whole picture", true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves layer 1 active; without this reset the second case would start
        // from there and could not show that the active layer stays where it was.
        ASSERT_TRUE(picture->SetActiveIndex(2));
        ChangeReport report(picture);
        // This rectangle lies where layer 1 was placed, and both cases carry it. They differ only
        // in the whole-picture target added next.
        report.targets.Unite(LW::TargetLayer, GRect(0, 0, 20, 10));
        if (c.wholePicture)
            report.targets.Unite(LW::TargetPicture, GRect(0, 0, 200, 150));
        // The layer target says only that some layer changed; this entry, under index 1, says
        // which one.
        report.layers.Unite(1, LW::LayerChanges(GRect(0, 0, 20, 10), true));
        f.OnPictureChanged(picture, &report);
        EXPECT_EQ(picture->GetActiveIndex(), c.active);
        // In both cases the picture must be left without a pending dirty rectangle once the report
        // has been handled.
        EXPECT_TRUE(picture->GetDirtyRect().IsEmpty());
    }
}

TEST_F(MainFormPictureTrafficTest, TheObjectManagerOpensByItselfForASecondLayerUntilTheUserHidesIt)
{
    TMainForm& f = BuildShown();
    TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(200, 150)), GRect(5, 5, 205, 160));
    LW::Picture* picture = frame->GetPicture();
    ASSERT_FALSE(f.ObjectManagerHost->IsVisible());
    ASSERT_TRUE(AddObject(picture, GRect(0, 0, 20, 10)));
    // The test hands the action that AddObject left on the undo list to the main window itself, so
    // the window sees the report of a real added layer.
    f.OnPictureChanged(picture, LastAction(picture));
    EXPECT_TRUE(f.ObjectManagerHost->IsVisible());
    EXPECT_TRUE(f.FindMenuItem("DelObjItem")->Enabled());

    // Plays the user hiding the object manager from the menu. The second object below is added in
    // the same way as the first, so only this click can account for the manager staying hidden.
    f.ObjectManagerTwMIClick();
    ASSERT_FALSE(f.ObjectManagerHost->IsVisible());
    ASSERT_TRUE(AddObject(picture, GRect(0, 0, 20, 10)));
    f.OnPictureChanged(picture, LastAction(picture));
    EXPECT_FALSE(f.ObjectManagerHost->IsVisible());
}

TEST_F(MainFormPictureTrafficTest, DropsLandCentredAndALayerRecordOnTheActiveWindowDoesNothing)
{
    TMainForm& f = BuildShown();
    TPicFrame* first = OpenFrame(f, new LW::Picture(GSize(200, 150)), GRect(5, 5, 205, 160));
    // The odd size makes the later centring exact: 201 - 5 and 151 - 3 are both even, so that
    // result does not hang on a rounding rule.
    TPicFrame* second = OpenFrame(f, new LW::Picture(GSize(201, 151)), GRect(40, 60, 240, 215));
    // Makes the first window the inactive one, so the drop on it has to activate it as well.
    f.FramePanel->ActivateFrame(second);
    const std::vector<std::uint8_t> dib = Dib(5, 3);

    // Onto the inactive window, centred on the point with halves cut toward zero.
    f.DropOnFrame(first, GCF_DIB, dib.data(), dib.size(), GPoint(50, 40));
    EXPECT_EQ(f.GetActiveFrame(), first);
    LW::Picture* a = first->GetPicture();
    ASSERT_EQ(a->GetLayerCount(), 2);
    // Half of 5 is cut to 2 and half of 3 to 1, so the corner is 50 - 2 = 48 and 40 - 1 = 39.
    // Adding the bitmap's size gives 53 and 42.
    EXPECT_EQ(a->GetLayer(1)->GetRect(), GRect(48, 39, 53, 42));

    // A layer record dropped back onto the active window is its own drag: nothing happens.
    f.DropOnFrame(first, GCF_LAYER, dib.data(), dib.size(), GPoint(10, 10));
    EXPECT_EQ(a->GetLayerCount(), 2);
    // Data that is not a bitmap adds nothing.
    f.DropOnFrame(first, GCF_DIB, dib.data(), 20, GPoint(10, 10));
    EXPECT_EQ(a->GetLayerCount(), 2);

    // Onto a picture: centred in it.
    LW::Picture* b = second->GetPicture();
    // No point is given here; the place comes from the picture's own size, (201 - 5) / 2 = 98 and
    // (151 - 3) / 2 = 74. The result 1 means the drop was taken, and a null picture gives 0.
    EXPECT_EQ(f.DropOnPicture(b, GCF_DIB, dib.data(), dib.size()), 1);
    EXPECT_EQ(f.GetActiveFrame(), second);
    ASSERT_EQ(b->GetLayerCount(), 2);
    EXPECT_EQ(b->GetLayer(1)->GetRect(), GRect(98, 74, 103, 77));
    EXPECT_EQ(f.DropOnPicture(nullptr, GCF_DIB, dib.data(), dib.size()), 0);
}

} // namespace

namespace {

// A modal session of a given kind and close mode that records how it was finished.
class RecordingSession : public LW::ModalSession {
public:
    // The log is held by reference, so the vector must outlive every session that may still be
    // finished.
    RecordingSession(LW::Picture* picture, LW::SessionKind kind, LW::SessionCloseMode mode, std::vector<int>& log)
        : LW::ModalSession(picture), m_kind(kind), m_mode(mode), m_log(log)
    {
    }
    LW::SessionKind GetKind() const override { return m_kind; }
    bool Begin() override { return true; }
    void End() override {}
    GString GetCaption() const override { return "recording"; }
    LW::SessionCloseMode GetCloseMode() const override { return m_mode; }
    // Adds 1 for an accepted and 0 for a cancelled session, so the log shows both how the sessions
    // ended and in which order. The null result means there is no action to add to the picture.
    LW::PictureAction* Finish(bool accept, bool) override
    {
        m_log.push_back(accept ? 1 : 0);
        return nullptr;
    }

private:
    LW::SessionKind m_kind;
    LW::SessionCloseMode m_mode;
    std::vector<int>& m_log;
};

TEST_F(MainFormPictureTrafficTest, LeavingAWindowClosesItsSessionsByTheirOwnModesButKeepsATutorPage)
{
    TMainForm& f = BuildShown();
    TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(200, 150)), GRect(5, 5, 205, 160));
    LW::Picture* picture = frame->GetPicture();
    std::vector<int> log;
    // Crop goes in first and TextTool on top of it, with opposite close modes. A single mode
    // applied to both, or closing from the bottom, would each give a different log.
    ASSERT_TRUE(picture->PushModalSession(
        new RecordingSession(picture, LW::SessionKind::Crop, LW::SessionCloseMode::Cancel, log)));
    ASSERT_TRUE(picture->PushModalSession(
        new RecordingSession(picture, LW::SessionKind::TextTool, LW::SessionCloseMode::Accept, log)));
    f.OnFrameDeactivated(frame);
    // The top session is finished first: TextTool accepts and logs 1, then Crop cancels and logs
    // 0.
    EXPECT_EQ(log, (std::vector<int>{1, 0}));
    ASSERT_NE(picture->GetTopModalSession(), nullptr);
    // The picture's default session lies under the pushed ones and has to survive, so the top
    // session is never null after a deactivation.
    EXPECT_EQ(picture->GetTopModalSession()->GetKind(), LW::SessionKind::DefaultModal);

    log.clear();
    ASSERT_TRUE(picture->PushModalSession(
        new RecordingSession(picture, LW::SessionKind::TutorPage, LW::SessionCloseMode::Cancel, log)));
    f.OnFrameDeactivated(frame);
    // An empty log shows that the tutor page was not finished at all, although its close mode is
    // Cancel just like that of the Crop session above.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(picture->GetTopModalSession()->GetKind(), LW::SessionKind::TutorPage);
    // The log outlives the session.
    EXPECT_TRUE(picture->CloseModalSession(static_cast<std::uint8_t>(LW::SessionCloseMode::Cancel)));
}

} // namespace

// ---- The tool, the picture browser, the effect session and template hosts ----

#include "document/EditorPictures.h"
#include "document/EffectFactory.h"
#include "tests/document/FakeEffect.h"

namespace {

TEST_F(MainFormPictureTrafficTest, ActivationBringsToolBrowserAndTemplateHostInLine)
{
    TMainForm& f = BuildShown();
    FakePicBrowser browser;
    // The core now points at a local of this test, so the pointer has to be cleared before the
    // test returns.
    core().picBrowser = &browser;
    HostWindow host;
    SenderShell shell(sessions, f.Handle());
    tools->SetCurrent(3);
    auto* editor = new LW::TemplateEditorPicture(GSize(80, 60));
    editor->SetHostWindow(host.window);
    TPicFrame* plain = OpenFrame(f, new LW::Picture(GSize(50, 40)), GRect(5, 5, 205, 160));
    TPicFrame* frame = OpenFrame(f, editor, GRect(40, 40, 240, 200));
    // Opening the two windows may already have caused activations and replies. The three records
    // are emptied so that the checks below count only the call that follows.
    host.replies.clear();
    browser.calls.clear();
    tools->tools[3]->activated.clear();

    // Calls the handler directly, so its effects on the tool, the browser and the host window are
    // seen without depending on a real change of focus.
    f.OnFrameActivated(frame);
    EXPECT_EQ(f.GetActiveFrame(), frame);
    EXPECT_EQ(tools->tools[3]->activated, std::vector<ToolFrame*>{frame});
    EXPECT_EQ(browser.Count("select", editor), 1);
    ASSERT_EQ(host.replies.size(), 1u);
    EXPECT_EQ(host.replies[0].code, 4u);
    EXPECT_EQ(host.replies[0].sender, f.Handle());

    // A plain picture has no host to tell; its active object refreshes the tool's view.
    f.OnFrameActivated(plain);
    // The count is still the one reply from before: activating the plain picture sent nothing.
    EXPECT_EQ(host.replies.size(), 1u);
    f.OnActiveLayerChanged(plain->GetPicture());
    // The tool is handed the window that shows the picture, although the main window was told only
    // of the picture.
    EXPECT_EQ(tools->tools[3]->refreshed, std::vector<ToolFrame*>{plain});
    core().picBrowser = nullptr;
}

TEST_F(MainFormPictureTrafficTest, TheBrowserListsNewWindowsAndFollowsTheirNames)
{
    TMainForm& f = BuildShown();
    FakePicBrowser browser;
    core().picBrowser = &browser;
    auto* picture = new LW::Picture(GSize(60, 40));
    // Goes through the main window's own way of adding a window, which is what has to put the
    // picture on the browser's list.
    TPicFrame* frame = f.AddPictureWindow(picture);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(browser.Count("add", picture), 1);
    f.FramePanel->ActivateFrame(frame);

    const struct {
        const char* name;
        LW::OperationTarget target;
        int named;
    } cases[] = {
        {"the whole picture", LW::TargetPicture, 1},
        {"a layer", LW::TargetLayer, 1},
        {"the selection, without an effect session", LW::TargetSelection, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        browser.calls.clear();
        ChangeReport report(picture);
        // Sets exactly one target, so each case shows the effect of that target alone.
        report.targets[c.target] = GRect(0, 0, 10, 10);
        f.OnPictureChanged(picture, &report);
        EXPECT_EQ(browser.Count("name", picture), c.named);
    }
    // The browser is taken away before the window is deleted, so nothing done during the deletion
    // can reach the local fake.
    core().picBrowser = nullptr;
    delete frame;
}

// Every effect made here writes into the one log of the factory, so the factory has to live longer
// than the effects it made.
struct RecordingEffectsOfTraffic : LW::EffectFactory {
    LW::Effect* CreateEffect(EffectId id, int) override { return new FakeEffect(&log, id); }
    FakeEffectLog log;
};

TEST_F(MainFormPictureTrafficTest, ASelectionChangedDuringAnEffectSessionRendersTheEffectAgain)
{
    RecordingEffectsOfTraffic effects;
    // The factory is global to the program; the previous one is kept so that later tests get it
    // back.
    LW::EffectFactory* previous = LW::SetEffectFactory(&effects);
    TMainForm& f = BuildShown();
    SenderShell shell(sessions, f.Handle());
    auto* picture = new LW::Picture(GSize(80, 60));
    TPicFrame* frame = OpenFrame(f, picture, GRect(5, 5, 205, 160));
    f.FramePanel->ActivateFrame(frame);
    ASSERT_TRUE(core().StartEffectSession(3, -1, false));
    ASSERT_TRUE(core().IsEffectSessionActive());
    // Starting the session may already render the effect, so the test compares with the count at
    // this point and not with zero.
    const int before = effects.log.applied;

    ChangeReport report(picture);
    report.targets[LW::TargetSelection] = GRect(10, 12, 30, 40);
    f.OnPictureChanged(picture, &report);
    ASSERT_GT(effects.log.applied, before);
    // The last rendered rectangle only has to contain the changed selection, 10,12 to 30,40. An
    // effect may be applied to a larger area, so equality would ask too much.
    const GRect rendered = effects.log.applyRects.back();
    EXPECT_LE(rendered.left, 10);
    EXPECT_LE(rendered.top, 12);
    EXPECT_GE(rendered.right, 30);
    EXPECT_GE(rendered.bottom, 40);

    // Outside an effect session the same report renders nothing.
    ASSERT_TRUE(core().EndEffectSession(1, false));
    const int after = effects.log.applied;
    // The same report object is sent again, so the missing render can only come from the session
    // having ended.
    f.OnPictureChanged(picture, &report);
    EXPECT_EQ(effects.log.applied, after);
    // The windows go while the local factory and its log still exist, and only then does the
    // previous factory come back.
    CloseFrames();
    LW::SetEffectFactory(previous);
}

} // namespace
