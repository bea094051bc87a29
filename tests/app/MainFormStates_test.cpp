// The main window's menus, toolbars and tool windows follow the session stack: a session that
// disables a control greys it in the menus and silences its shortcut, closing the last picture
// window greys what needs a picture, the Window menu lists the open pictures, undo and redo carry
// the action's name, and the last DVD-layout window arms the program's close timer.
#include "tests/app/MainFormTestSupport.h"

#include <set>

#include "document/DVDLayoutPicture.h"
#include "document/Object.h"
#include "libs/GCL/GResource.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"

namespace {

// A modal-free session that disables the controls it is given.
class ItemDisablingSession : public LW::Session {
public:
    // The ids are fixed for the session's life; a test enables the controls again by popping the
    // session.
    explicit ItemDisablingSession(std::set<LW::ControlID> ids) : m_ids(std::move(ids)) {}
    // Any kind but FullScreen will do, since the test takes the presence of a FullScreen session
    // as the sign that the shortcut worked.
    LW::SessionKind GetKind() const override { return LW::SessionKind::Effect; }
    bool Begin() override { return true; }
    void End() override {}
    // The answer for every control: disabled if its id is in the set, left alone otherwise.
    bool IsDisabled(LW::ControlID id) const override { return m_ids.count(id) != 0; }

private:
    std::set<LW::ControlID> m_ids;
};

using MainFormStatesTest = MainFormTest;

TEST_F(MainFormStatesTest, ADisablingSessionGreysItsItemsInEveryMenuAndSilencesShortcuts)
{
    TMainForm& f = BuildShown();
    OpenFrame(f, new LW::Picture(GSize(200, 150)), GRect(5, 5, 205, 160));
    f.SetWindowState(0);
    PumpMessages();
    // Checked as enabled first, so that greying afterwards can only come from the session.
    const char* const items[] = {"FileSaveItem", "PicResizeItem", "SelectAllMI", "ZoomInItem", "FullScreenItem"};
    for (const char* name : items)
        EXPECT_TRUE(f.FindMenuItem(name)->Enabled()) << name;

    // The Save button has an id of its own next to the menu item's, so both have to be listed for
    // both to be greyed.
    auto* session = new ItemDisablingSession({LW::Ctl::FileSaveItem, LW::Ctl::PicResizeItem, LW::Ctl::SelectAllMI,
                                          LW::Ctl::ZoomInItem, LW::Ctl::FullScreenItem, LW::Ctl::SaveButton});
    ASSERT_TRUE(sessions->Push(session));
    for (const char* name : items)
        EXPECT_FALSE(f.FindMenuItem(name)->Enabled()) << name;
    // Open is not in the set and must stay enabled in the menu and on the toolbar; a session that
    // greyed everything would fail here.
    EXPECT_TRUE(f.FindMenuItem("FileOpenItem")->Enabled());
    EXPECT_FALSE(f.FindButton("Save")->IsEnabled());
    EXPECT_TRUE(f.FindButton("Open")->IsEnabled());

    ::SetFocus(f.Handle());
    // F9 is the shortcut of the full screen item. The main window has the focus so that the key
    // arrives there, and the messages are pumped before the check because the key is only queued.
    lwplatform::InjectKeyPress(VK_F9);
    PumpMessages();
    EXPECT_FALSE(sessions->HasSession(LW::SessionKind::FullScreen));

    // Nothing but the pop happens before the checks, so taking the session away must itself enable
    // the controls again.
    ASSERT_TRUE(sessions->Pop(session));
    EXPECT_TRUE(f.FindMenuItem("FullScreenItem")->Enabled());
    EXPECT_TRUE(f.FindButton("Save")->IsEnabled());
}

TEST_F(MainFormStatesTest, ClosingTheLastWindowGreysWhatNeedsAPictureButNotWhileOthersRemain)
{
    TMainForm& f = BuildShown();
    TPicFrame* first = OpenFrame(f, new LW::Picture(GSize(200, 150)), GRect(5, 5, 205, 160));
    TPicFrame* second = OpenFrame(f, new LW::Picture(GSize(200, 150)), GRect(40, 60, 240, 215));
    f.FramePanel->ActivateFrame(second);
    EXPECT_TRUE(f.FindMenuItem("FileSaveItem")->Enabled());

    // The sync for a closing window, called directly. The first window still remains, so the items
    // stay enabled.
    f.SyncWithFrame(second, true);
    EXPECT_TRUE(f.FindMenuItem("FileSaveItem")->Enabled());
    // The window leaves the fixture's keeping before it is deleted here, so the clean-up does not
    // meet it again.
    Forget(second);
    delete second;
    f.FramePanel->ActivateFrame(first);
    ASSERT_EQ(f.FramePanel->GetFrameCount(), 1);

    // The panel still counts one window at this point. The window named as closing must be left
    // out of the count, or the menu would stay enabled.
    f.SyncWithFrame(first, true);
    EXPECT_FALSE(f.FindMenuItem("FileSaveItem")->Enabled());
    EXPECT_FALSE(f.FindMenuItem("PicResizeItem")->Enabled());
    EXPECT_FALSE(f.FindButton("Save")->IsEnabled());
    EXPECT_TRUE(f.FindMenuItem("FileOpenItem")->Enabled());
    // An ordinary picture leaves the timer alone; only the last DVD-layout window arms it.
    EXPECT_FALSE(f.CloseTimer.IsRunning());
}

TEST_F(MainFormStatesTest, TheWindowMenuListsThePicturesWithTheActiveOneCheckedAndBringsOneToFront)
{
    TMainForm& f = BuildShown();
    auto* a = new LW::Picture(GSize(200, 150));
    a->SetFileName("C:\\fotos\\a.jpg");
    auto* b = new LW::Picture(GSize(200, 150));
    b->SetFileName("C:\\fotos\\b.png");
    TPicFrame* first = OpenFrame(f, a, GRect(5, 5, 205, 160));
    TPicFrame* second = OpenFrame(f, b, GRect(40, 60, 240, 215));
    f.FramePanel->ActivateFrame(second);

    // Opening the Window menu is what fills the list, so this has to come before the items are
    // read.
    f.WindowsMIClick();
    TMenuItem* list = f.FindMenuItem("PicWinsMI");
    ASSERT_EQ(list->Count(), 2);
    // The pictures named as the user's own system names their files.
    EXPECT_EQ(list->Items(0)->Caption(), AnsiString(lwplatform::DisplayPath(a->GetName().c_str()).c_str()));
    EXPECT_EQ(list->Items(1)->Caption(), AnsiString(lwplatform::DisplayPath(b->GetName().c_str()).c_str()));
    EXPECT_FALSE(list->Items(0)->Checked());
    EXPECT_TRUE(list->Items(1)->Checked());

    // The item of the inactive window, so that the click has something to change.
    list->Items(0)->Click();
    EXPECT_EQ(f.GetActiveFrame(), first);
    EXPECT_EQ(Counted("WinBringToFront"), 1);
    // The list is filled a second time. It must still hold two entries and not four, with the
    // check mark moved to the first.
    f.WindowsMIClick();
    ASSERT_EQ(f.FindMenuItem("PicWinsMI")->Count(), 2);
    EXPECT_TRUE(f.FindMenuItem("PicWinsMI")->Items(0)->Checked());
}

TEST_F(MainFormStatesTest, UndoAndRedoCarryTheActionNameInLowerCaseOrTheBareText)
{
    TMainForm& f = BuildShown();
    // With no picture open there is no action to name, so the caption is the bare text and both
    // controls are disabled.
    f.EditMIClick();
    f.UpdateUndoRedoButtons();
    EXPECT_EQ(f.FindMenuItem("UndoItem")->Caption(), "Ongedaan maken");
    EXPECT_FALSE(f.FindMenuItem("UndoItem")->Enabled());
    EXPECT_FALSE(f.FindButton("Undo")->IsEnabled());

    TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(200, 150)), GRect(5, 5, 205, 160));
    LW::Picture* picture = frame->GetPicture();
    // Gives the picture its first undo step, and with it a name for the menu.
    ASSERT_TRUE(picture->AddLayer(new LW::Object(GPoint(0, 0), GSize(20, 10), picture), true, 5, 5, -1));
    const GString name = picture->GetUndoName();
    // With an empty name the expected text would end after the colon, and the comparison would say
    // nothing about the name.
    ASSERT_FALSE(name.IsEmpty());
    GString expected("Ongedaan maken: ");
    expected += name.ToLower();

    f.EditMIClick();
    f.UpdateUndoRedoButtons();
    EXPECT_EQ(f.UndoHint(), expected);
    EXPECT_EQ(f.FindMenuItem("UndoItem")->Caption(), AnsiString(expected.c_str()));
    EXPECT_TRUE(f.FindMenuItem("UndoItem")->Enabled());
    EXPECT_TRUE(f.FindButton("Undo")->IsEnabled());
    EXPECT_EQ(f.FindButton("Undo")->GetHint(), expected);
    // Nothing has been undone yet, so redo keeps its bare text while undo already carries a name.
    EXPECT_EQ(f.RedoHint(), "Herhalen");

    const int layers = picture->GetLayerCount();
    // The step moves from undo to redo and takes its name along: the redo hint now ends in the
    // same lower-case name.
    f.UndoItemClick();
    EXPECT_EQ(picture->GetLayerCount(), layers - 1);
    EXPECT_EQ(Counted("EditUndos"), 1);
    GString redo("Herhalen: ");
    redo += name.ToLower();
    EXPECT_EQ(f.RedoHint(), redo);
    f.RedoItemClick();
    EXPECT_EQ(picture->GetLayerCount(), layers);
    EXPECT_EQ(Counted("EditRedos"), 1);
    // Nothing to redo: nothing done, nothing counted.
    f.RedoItemClick();
    EXPECT_EQ(Counted("EditRedos"), 1);
}

// Undo, redo and their shortcuts follow the history as it changes, without a menu being opened:
// Ctrl+Y redoes straight after Ctrl+Z, the toolbar's buttons follow each step and the window that
// becomes active, and nothing stays enabled once the last picture has closed.
TEST_F(MainFormStatesTest, UndoAndRedoFollowTheHistoryWithoutAMenuBeingOpened)
{
    TMainForm& f = BuildShown();
    auto* picture = new LW::Picture(GSize(200, 150));
    TPicFrame* frame = f.AddPictureWindow(picture);
    ASSERT_NE(frame, nullptr);
    PumpMessages();
    // Ctrl is held down around the key and released after it, as a user would do. Only then are
    // the messages pumped, so the shortcut has been handled when the call returns.
    const auto keys = [&f](char key) {
        ::SetFocus(f.Handle());
        lwplatform::InjectKey(VK_CONTROL, true);
        lwplatform::InjectKeyPress(key);
        lwplatform::InjectKey(VK_CONTROL, false);
        PumpMessages();
    };
    // Enabled states of: undo item, redo item, undo button, redo button.
    const auto states = [&f] {
        return std::vector<bool>{f.FindMenuItem("UndoItem")->Enabled(), f.FindMenuItem("RedoItem")->Enabled(),
                                 f.FindButton("Undo")->IsEnabled(), f.FindButton("Redo")->IsEnabled()};
    };
    using States = std::vector<bool>;
    EXPECT_EQ(states(), (States{false, false, false, false}));

    // The states are read right after this without pumping messages or opening a menu, so the
    // change itself must update all four controls.
    ASSERT_TRUE(picture->AddLayer(new LW::Object(GPoint(0, 0), GSize(20, 10), picture), true, 5, 5, -1));
    const int layers = picture->GetLayerCount();
    EXPECT_EQ(states(), (States{true, false, true, false}));

    // One step of history swings back and forth: after Ctrl+Z only redo is enabled, after Ctrl+Y
    // only undo.
    keys('Z');
    EXPECT_EQ(picture->GetLayerCount(), layers - 1);
    EXPECT_EQ(states(), (States{false, true, false, true}));
    keys('Y');
    EXPECT_EQ(picture->GetLayerCount(), layers);
    EXPECT_EQ(states(), (States{true, false, true, false}));

    // The same round trip by the toolbar, to show that buttons and shortcuts work on the same
    // history.
    ClickButton(f.FindButton("Undo"));
    EXPECT_EQ(picture->GetLayerCount(), layers - 1);
    EXPECT_EQ(states(), (States{false, true, false, true}));
    ClickButton(f.FindButton("Redo"));
    EXPECT_EQ(picture->GetLayerCount(), layers);

    // A second window without history, then the first one again.
    TPicFrame* second = f.AddPictureWindow(new LW::Picture(GSize(100, 80)));
    ASSERT_NE(second, nullptr);
    PumpMessages();
    ASSERT_EQ(f.GetActiveFrame(), second);
    // The history belongs to the picture, so a new window without steps disables all four,
    // although the first picture can still undo.
    EXPECT_EQ(states(), (States{false, false, false, false}));
    f.FramePanel->ActivateFrame(frame);
    PumpMessages();
    // The first picture's step was redone last, so undo is enabled again and redo is not.
    EXPECT_EQ(states(), (States{true, false, true, false}));

    for (TPicFrame* closing : {second, frame}) {
        f.FramePanel->ActivateFrame(closing);
        // The first picture has been changed by its steps. The flag is cleared so that closing has
        // no unsaved changes to ask about.
        closing->GetPicture()->SetModified(false);
        ASSERT_TRUE(closing->CloseWindow());
        PumpMessages();
    }
    ASSERT_EQ(f.FramePanel->GetFrameCount(), 0);
    EXPECT_EQ(states(), (States{false, false, false, false}));
    // With no picture left the shortcut must do nothing, and must not bring up a message either.
    keys('Z');
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(MainFormStatesTest, TheLastEffectItemIsDisabledWhileNoEffectCanBeNamed)
{
    TMainForm& f = BuildShown();
    TMenuItem* effects = f.GetMenuBarItem(5);
    // The item for the last effect is the first one in the effects menu.
    TMenuItem* last = effects->Items(0);
    auto* blur = new TMenuItem(&f);
    // The tag carries the effect id that the menu compares with, so this item stands for effect
    // 12.
    blur->SetTag(12);
    effects->Add(blur);
    OpenFrame(f, new LW::Picture(GSize(200, 150)), GRect(5, 5, 205, 160));

    // No item added here has the id 100, while 12 matches the tag above. In both cases the effect
    // has no name to show, so the item keeps its bare caption, is greyed, and the matching item is
    // not checked.
    for (EffectId id : {EffectId(100), EffectId(12)}) {
        TheCore->lastEffect = id;
        f.EffectsMIClick();
        EXPECT_EQ(last->Caption(), "Laatste effect") << int(id);
        EXPECT_FALSE(last->Enabled()) << int(id);
        EXPECT_FALSE(blur->Checked());
    }
}

TEST_F(MainFormStatesTest, TheLastDVDLayoutWindowClosingArmsTheTimerThatClosesTheMainWindow)
{
    TMainForm& f = BuildShown();
    TPicFrame* frame = OpenFrame(f, new LW::DVDLayoutPicture(GSize(200, 150)), GRect(5, 5, 205, 160));
    f.FramePanel->ActivateFrame(frame);
    ASSERT_TRUE(f.IsDVDLayoutActive());

    // Called while the window still exists: the timer is armed by the window's closing, not by its
    // destruction.
    f.SyncWithFrame(frame, true);
    EXPECT_TRUE(f.CloseTimer.IsRunning());
    // The fake clock brackets the delay. After 499 ms the main window is still there, and 2 ms
    // later, at 501, it must be gone.
    lwplatform::test::AdvanceClock(499);
    PumpMessages();
    EXPECT_TRUE(IsWindowVisible(f.Handle()));
    // The picture window is deleted while the timer runs, so the timer has to close the main
    // window without it.
    Forget(frame);
    delete frame;
    lwplatform::test::AdvanceClock(2);
    PumpMessages();
    // The timer has stopped as well, so it fires once and does not repeat.
    EXPECT_FALSE(f.CloseTimer.IsRunning());
    EXPECT_FALSE(IsWindowVisible(f.Handle()));
}

} // namespace

// ---- Screenshots ----

#include <QImage>

#include "app/ObjectManager.h"
#include "kit/GcForm.h"
#include "document/EffectFactory.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/GUI/SkinFormTestSupport.h"
#include "tests/document/FakeEffect.h"
#include "platform/win32/WinPath.h"

namespace {

// Makes a fake effect for any id, so that an effect session can start without a real effect behind
// it. The second argument is ignored.
struct FakeEffectsOfStates : LW::EffectFactory {
    LW::Effect* CreateEffect(EffectId id, int) override { return new FakeEffect(nullptr, id); }
};

// Saves the window as it is presented at this moment. Both paint calls come before the image is
// taken, because a change made just before would otherwise still be waiting to be drawn. The
// result is false if there is no image or the file cannot be written.
bool SaveMainWindowOfStates(TMainForm& f, const char* name)
{
    PaintNow();
    lwplatform::PaintPendingWindows();
    const QImage image = lwplatform::PresentedTopLevelImage(f.Handle());
    std::filesystem::create_directories("screenshots");
    return !image.isNull() && image.save(QString("screenshots/") + name, "PNG");
}

// The object manager shows the layers as an undo or a redo leaves them: the blend box does not keep
// the mode the undo took back.
TEST_F(MainFormStatesTest, TheObjectManagerFollowsUndoAndRedo)
{
    core().objectManager = new TObjectManager(nullptr);
    TMainForm& f = BuildShown();
    auto* picture = new LW::Picture(GSize(120, 80));
    TPicFrame* frame = OpenFrame(f, picture, GRect(10, 10, 200, 150));
    f.OnFrameActivated(frame);
    ASSERT_TRUE(picture->AddLayer(new LW::Object(GPoint(0, 0), GSize(30, 20), picture), true, 5, 5, -1));
    PumpMessages();
    // The command switches the panel on and off, so it is used only when the panel is hidden;
    // otherwise it would hide it.
    if (!f.ObjectManagerHost->IsVisible())
        f.ObjectManagerTwMIClick();
    PumpMessages();
    ASSERT_TRUE(f.ObjectManagerHost->IsVisible());
    TObjectManager& manager = *core().objectManager;
    // Index 0 is the picture's ground layer and 1 the object just added, the layer the box speaks
    // for.
    ASSERT_EQ(picture->GetActiveIndex(), 1);
    // A change of the layer's blend mode, shown in the box.
    ASSERT_TRUE(picture->ChangeLayerMixOp(1, 1));
    // Refreshed by hand only for this first change. No refresh follows the undo and the redo
    // below, so the box has to follow those by itself.
    manager.Refresh();
    ASSERT_EQ(manager.ModeBox->ItemIndex(), 1);
    f.UndoItemClick();
    // The layer is checked before the box: if only the second check fails, the undo worked and the
    // display lags behind.
    EXPECT_EQ(picture->GetLayer(1)->GetMixOp(), 0);
    EXPECT_EQ(manager.ModeBox->ItemIndex(), 0) << "the undone mode";
    f.RedoItemClick();
    EXPECT_EQ(manager.ModeBox->ItemIndex(), 1) << "the redone mode";
    CloseFrames();
}

TEST_F(MainFormStatesTest, ScreenshotsOfPicturesLayersAndAnEffectSession)
{
    WorkAreaHost screen(RECT{0, 0, 1280, 1024});
    FakeEffectsOfStates effects;
    // The factory is a local object of this test, so the previous one is kept to be put back at
    // the end.
    LW::EffectFactory* previousEffects = LW::SetEffectFactory(&effects);
    core().objectManager = new TObjectManager(nullptr);
    TMainForm& f = BuildShown();
    // Without the picture browser the new window is not maximized.
    if (f.PicBrowserHost->IsVisible())
        f.PicBrowserTwMIClick();
    SenderShell shell(sessions, f.Handle());
    auto* first = new LW::Picture(GSize(320, 240));
    first->SetFileName("C:\\fotos\\strand.jpg");
    auto* second = new LW::Picture(GSize(300, 200));
    second->SetFileName("C:\\fotos\\berg.png");
    OpenFrame(f, first, GRect(10, 10, 360, 290));
    TPicFrame* frame = f.AddPictureWindow(second);
    ASSERT_NE(frame, nullptr);
    // Gives the second picture a ground colour of its own, so that the two windows can be told
    // apart in the image.
    second->GetLayer(0)->GetPixMap()->Fill(GColor(150, 120, 90, 255));
    // Starts at (200, 120), inside the first window that reaches to (360, 290). The image thus
    // shows the active window lying over the inactive one.
    frame->SetBoundsRect(GRect(200, 120, 530, 360));
    f.OnFrameActivated(frame);
    EXPECT_TRUE(SaveMainWindowOfStates(f, "main_window_two_pictures.png"));

    // Each rectangle gives both size and place: the first makes an object of 100 x 70 at (20, 20),
    // the second one of 120 x 110 at (140, 60). With the ground layer that makes the three layers
    // checked below.
    for (const GRect& r : {GRect(20, 20, 120, 90), GRect(140, 60, 260, 170)})
        ASSERT_TRUE(second->AddLayer(new LW::Object(GPoint(0, 0), r.Size(), second), true, r.left, r.top, -1));
    EXPECT_EQ(second->GetLayerCount(), 3);
    EXPECT_TRUE(f.ObjectManagerHost->IsVisible());
    EXPECT_TRUE(SaveMainWindowOfStates(f, "object_manager_three_layers.png"));

    // Relies on the factory set above, which supplies the effect for id 3.
    ASSERT_TRUE(core().StartEffectSession(3, -1, false));
    f.UpdateMenuStates();
    EXPECT_FALSE(f.FindMenuItem("FileSaveItem")->Enabled());
    EXPECT_TRUE(SaveMainWindowOfStates(f, "effect_session_greyed.png"));
    // The session ends before the picture window it works on is deleted.
    ASSERT_TRUE(core().EndEffectSession(1, false));
    // This window came from AddPictureWindow and is deleted here; CloseFrames then takes care of
    // the one opened through OpenFrame.
    delete frame;
    CloseFrames();
    // Put back last, once the session and the windows are gone, and before the local factory goes
    // out of scope.
    LW::SetEffectFactory(previousEffects);
}

} // namespace
