/*
 * Checks how a stack of sessions decides which controls are enabled and visible, and who owns the
 * sessions on it. FakeFrame stands in for the main window and FakeSession for an arbitrary
 * session; tests set their fields, query SessionSrv or a session directly, then read the counters
 * they keep. A session given to Push belongs to the server from a successful call on, while one
 * given to Add stays with its caller. Later tests check the rules of the default, full screen and
 * tutor sessions by control number, and end with which controls are queried at all.
 */
#include <gtest/gtest.h>

#include <set>

#include "document/ControlID.h"
#include "document/Session.h"
#include "document/SessionSrv.h"

using namespace LW;

namespace {

// Answers come straight from the fields, so a test can change the window's situation between two
// queries. Setting the window state both records the request and changes what GetWindowState
// returns.
struct FakeFrame : SessionFrame {
    bool picture = false;
    bool dvd = false;
    bool clipboardEmpty = true;
    bool selection = false;
    bool activeObject = false;
    int layers = 0;
    int syncs = 0;
    int windowState = 1;
    std::vector<bool> fullScreenCalls;
    std::vector<int> stateCalls;

    bool HasPictureWindow() const override { return picture; }
    bool IsDVDLayoutActive() const override { return dvd; }
    bool IsLayerClipboardEmpty() const override { return clipboardEmpty; }
    bool ActivePictureHasSelection() const override { return selection; }
    bool ActivePictureHasActiveObject() const override { return activeObject; }
    int ActivePictureLayerCount() const override { return layers; }
    void SyncWithFrame() override { ++syncs; }
    int GetWindowState() const override { return windowState; }
    void SetWindowState(int s) override
    {
        // Only requests made through this method are recorded; a test that assigns windowState
        // directly leaves no entry here.
        stateCalls.push_back(s);
        windowState = s;
    }
    void SetFullScreen(bool on) override { fullScreenCalls.push_back(on); }
};

// A session whose answers and Begin result are set by the test; it counts its End calls and
// reports its destruction.
struct FakeSession : Session {
    SessionKind kind;
    bool beginResult = true;
    std::set<int> enables, disables, shows, hides;
    // Both counters belong to the test and may be null when it doesn't count. They must outlive
    // the session, so tests declare them before the SessionSrv whose destructor may still delete
    // sessions.
    int* ends;
    int* deaths;

    // The parameters hide the members of the same name: in ends(ends) the outer name is the member
    // and the inner one the parameter.
    FakeSession(SessionKind k, int* ends, int* deaths) : kind(k), ends(ends), deaths(deaths) {}
    ~FakeSession() override
    {
        if (deaths)
            ++*deaths;
    }
    SessionKind GetKind() const override { return kind; }
    bool Begin() override { return beginResult; }
    void End() override
    {
        if (ends)
            ++*ends;
    }
    // The four answers come from separate sets, so a control in none of them is one this session
    // has no opinion on.
    bool IsEnabled(ControlID id) const override { return enables.count(id) != 0; }
    bool IsDisabled(ControlID id) const override { return disables.count(id) != 0; }
    bool IsShown(ControlID id) const override { return shows.count(id) != 0; }
    bool IsHidden(ControlID id) const override { return hides.count(id) != 0; }
};

}  // namespace

TEST(SessionSrv, OnlyDefaultSessionWithoutPictureWindow)
{
    // Declared before the server, so it is destroyed after it and outlives the pushed sessions
    // that hold its address.
    FakeFrame frame;
    SessionSrv srv(&frame);
    ASSERT_TRUE(srv.Push(new DefaultSession(&frame)));
    EXPECT_TRUE(srv.IsEnabled(Ctl::FileOpenItem));
    EXPECT_FALSE(srv.IsEnabled(Ctl::FileSaveItem));
    EXPECT_FALSE(srv.IsVisible(Ctl::EffectParamPanel));
    EXPECT_FALSE(srv.IsVisible(Ctl::TutorPanel));
    EXPECT_FALSE(srv.IsVisible(Ctl::EffectBrowserWindow));
    // No session shows the status bar explicitly; not being hidden by the default session is
    // enough.
    EXPECT_TRUE(srv.IsVisible(Ctl::StatusBar));
    // Nothing is pushed or synced after this change, so the new answers below show that the
    // default session asks the frame at each query.
    frame.picture = true;
    EXPECT_TRUE(srv.IsEnabled(Ctl::FileSaveItem));
    EXPECT_TRUE(srv.IsVisible(Ctl::EffectBrowserWindow));
}

TEST(SessionSrv, UpperSessionShowsAndDisablesOverTheDefault)
{
    FakeFrame frame;
    frame.picture = true;
    SessionSrv srv(&frame);
    ASSERT_TRUE(srv.Push(new DefaultSession(&frame)));
    // Kept in a variable because Add leaves ownership here: the test has to remove and delete it
    // itself.
    auto* effect = new FakeSession(SessionKind::Effect, nullptr, nullptr);
    effect->shows = {Ctl::EffectParamPanel};
    effect->hides = {Ctl::ImageBrowserWindow};
    effect->disables = {Ctl::FileSaveItem};
    srv.Add(effect);

    EXPECT_TRUE(srv.IsVisible(Ctl::EffectParamPanel));
    EXPECT_FALSE(srv.IsVisible(Ctl::ImageBrowserWindow));
    EXPECT_FALSE(srv.IsEnabled(Ctl::FileSaveItem));
    EXPECT_TRUE(srv.IsEnabled(Ctl::FileOpenItem));
    // Taking the session off the stack also takes its disable away, so the save item follows the
    // default session again. It must come before the delete, or the server would keep a pointer to
    // a dead object.
    srv.Remove(effect);
    EXPECT_TRUE(srv.IsEnabled(Ctl::FileSaveItem));
    delete effect;
}

TEST(SessionSrv, CompositionOverTheStack)
{
    // Bottom disables 5; the middle enables it; the top disables 6 which the middle enables.
    SessionSrv srv;
    auto* bottom = new FakeSession(SessionKind::Default, nullptr, nullptr);
    // Of these three only 5 ends up enabled: the middle enables 5 and 6, but the top disables 6
    // again, and nothing above lifts 7.
    bottom->disables = {5, 6, 7};
    bottom->hides = {30};
    auto* middle = new FakeSession(SessionKind::Tool, nullptr, nullptr);
    middle->enables = {5, 6};
    middle->shows = {30};
    auto* top = new FakeSession(SessionKind::Paint, nullptr, nullptr);
    top->disables = {6, 8};
    ASSERT_TRUE(srv.Push(bottom));
    ASSERT_TRUE(srv.Push(middle));
    ASSERT_TRUE(srv.Push(top));

    EXPECT_TRUE(srv.IsEnabled(5));   // enabled by a session above the disabling bottom
    EXPECT_FALSE(srv.IsEnabled(6));  // a disable above the bottom wins at once
    EXPECT_FALSE(srv.IsEnabled(7));  // bottom disables, nobody enables
    EXPECT_FALSE(srv.IsEnabled(8));
    // No session mentions 9. The bottom not disabling it is enough, so silence from the whole
    // stack means enabled.
    EXPECT_TRUE(srv.IsEnabled(9));
    // Hidden by the bottom but shown by the middle, and no session above the bottom hides it, so
    // the show wins.
    EXPECT_TRUE(srv.IsVisible(30));
    // The bottom's own IsEnabled/IsShown play no part.
    bottom->enables = {7};
    EXPECT_FALSE(srv.IsEnabled(7));
}

// With no bottom session there is nothing to fall back on, so the answer is no, unlike a control
// that a non-empty stack merely leaves unmentioned.
TEST(SessionSrv, EmptyStackAnswersNotEnabledNotVisible)
{
    SessionSrv srv;
    EXPECT_FALSE(srv.IsEnabled(Ctl::FileOpenItem));
    EXPECT_FALSE(srv.IsVisible(Ctl::StatusBar));
    EXPECT_EQ(srv.GetTop(), nullptr);
    EXPECT_EQ(srv.FindByKind(SessionKind::Default), nullptr);
}

TEST(SessionSrv, PushRefusesNullFailedBeginAndDuplicates)
{
    FakeFrame frame;
    int deaths = 0;
    SessionSrv srv(&frame);
    EXPECT_FALSE(srv.Push(nullptr));

    // An automatic object, so the server must not delete it; the death counter confirms that the
    // refused Push left it alone.
    FakeSession failing(SessionKind::FullScreen, nullptr, &deaths);
    failing.beginResult = false;
    EXPECT_FALSE(srv.Push(&failing));  // neither pushed nor deleted: the caller keeps it
    EXPECT_TRUE(srv.GetSessions().empty());
    EXPECT_EQ(deaths, 0);
    // A refused Push must not make the frame sync; the successful one below does so exactly once.
    EXPECT_EQ(frame.syncs, 0);

    auto* s = new FakeSession(SessionKind::Default, nullptr, nullptr);
    ASSERT_TRUE(srv.Push(s));
    EXPECT_EQ(frame.syncs, 1);
    EXPECT_FALSE(srv.Push(s));  // already on the stack: would be deleted twice
    EXPECT_EQ(srv.GetSessions().size(), 1u);
}

TEST(SessionSrv, DefaultSessionFollowsPushAndPop)
{
    SessionSrv srv;
    // Built without a frame, as is the server: this test only follows pointers and asks no control
    // questions.
    auto* first = new DefaultSession;
    auto* second = new DefaultSession;
    ASSERT_TRUE(srv.Push(first));
    EXPECT_EQ(srv.GetDefaultSession(), first);
    ASSERT_TRUE(srv.Push(new FakeSession(SessionKind::FullScreen, nullptr, nullptr)));
    EXPECT_EQ(srv.GetDefaultSession(), first);
    ASSERT_TRUE(srv.Push(second));
    // The default session is the one pushed last, while FindByKind searches from the bottom, so
    // the two differ from here on.
    EXPECT_EQ(srv.GetDefaultSession(), second);
    // FindByKind answers the lowest of two sessions of a kind.
    EXPECT_EQ(srv.FindByKind(SessionKind::Default), first);
    EXPECT_TRUE(srv.HasSession(SessionKind::FullScreen));
    EXPECT_FALSE(srv.HasSession(SessionKind::Effect));

    ASSERT_TRUE(srv.Pop(second));
    // The server doesn't fall back to the first default session, although that one is still on the
    // stack.
    EXPECT_EQ(srv.GetDefaultSession(), nullptr);  // no dangling pointer to the deleted session
    EXPECT_EQ(srv.FindByKind(SessionKind::Default), first);
}

TEST(SessionSrv, PopEndsRemovesAndDeletes)
{
    FakeFrame frame;
    int ends = 0, deaths = 0;
    SessionSrv srv(&frame);
    auto* a = new FakeSession(SessionKind::Default, &ends, &deaths);
    auto* b = new FakeSession(SessionKind::FullScreen, &ends, &deaths);
    ASSERT_TRUE(srv.Push(a));
    ASSERT_TRUE(srv.Push(b));
    // The two pushes have already synced, so Pop is measured against this count.
    const int syncs = frame.syncs;
    EXPECT_FALSE(srv.Pop(nullptr));
    EXPECT_TRUE(srv.Pop(a));  // not only the top
    // Both sessions share the counters, so exactly 1 also proves that b was neither ended nor
    // deleted.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(frame.syncs, syncs + 1);
    ASSERT_EQ(srv.GetSessions().size(), 1u);
    EXPECT_EQ(srv.GetTop(), b);
}

TEST(SessionSrv, PopOfSessionNotPushedTouchesNothing)
{
    FakeFrame frame;
    int ends = 0, deaths = 0;
    SessionSrv srv(&frame);
    auto* pushed = new FakeSession(SessionKind::Default, &ends, &deaths);
    ASSERT_TRUE(srv.Push(pushed));
    // This and the next session are automatic objects; a Pop that deleted either would be an error
    // as well as a wrong count.
    FakeSession stranger(SessionKind::Tool, &ends, &deaths);
    FakeSession added(SessionKind::DefaultModal, &ends, &deaths);
    srv.Add(&added);
    // Taken after Push and Add, so the checks below depend only on what Pop and Remove do.
    const int syncs = frame.syncs;

    EXPECT_FALSE(srv.Pop(&stranger));  // not on the stack
    EXPECT_FALSE(srv.Pop(&added));     // on the stack but owned by its picture
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(frame.syncs, syncs);
    EXPECT_EQ(srv.GetSessions().size(), 2u);

    srv.Remove(&stranger);  // absent: nothing
    EXPECT_EQ(frame.syncs, syncs);
    // Needed before the test ends: the session is declared after the server and so dies first,
    // which would leave the server with a dangling pointer.
    srv.Remove(&added);
    EXPECT_EQ(frame.syncs, syncs + 1);
    EXPECT_EQ(srv.GetTop(), pushed);
    EXPECT_EQ(deaths, 0);
}

TEST(SessionSrv, DestructorDeletesOnlyPushedSessions)
{
    int deaths = 0;
    // Placed between two pushed sessions on the stack, so the destructor has to tell owned from
    // borrowed entry by entry and not by position.
    auto* added = new FakeSession(SessionKind::DefaultModal, nullptr, &deaths);
    {
        SessionSrv srv;
        ASSERT_TRUE(srv.Push(new FakeSession(SessionKind::Default, nullptr, &deaths)));
        srv.Add(added);
        ASSERT_TRUE(srv.Push(new FakeSession(SessionKind::FullScreen, nullptr, &deaths)));
    }
    // The inner block has ended and the server is gone: 2 is the two pushed sessions, without the
    // added one.
    EXPECT_EQ(deaths, 2);
    delete added;  // still alive: its owner deletes it
    EXPECT_EQ(deaths, 3);
}

// Remove on a pushed session gives up the server's ownership: a later Pop refuses it, the
// destructor leaves it alone, and the caller must delete it.
TEST(SessionSrv, RemovedPushedSessionGoesBackToTheCaller)
{
    int deaths = 0;
    auto* s = new FakeSession(SessionKind::Default, nullptr, &deaths);
    {
        SessionSrv srv;
        ASSERT_TRUE(srv.Push(s));
        srv.Remove(s);
        EXPECT_EQ(srv.GetDefaultSession(), nullptr);
        EXPECT_FALSE(srv.Pop(s));
    }
    EXPECT_EQ(deaths, 0);
    delete s;
}

// The default session's rules for one control in one main-window state.
struct DefaultRule {
    // Rows are filled by position, so the order of these fields is the order of the table's
    // columns. Swapping two of the flags would still compile but change what every row means.
    int id;
    bool picture, dvd, clipboardEmpty, selection, activeObject;
    int layers;
    bool disabled;
};

TEST(DefaultSession, DisablingTable)
{
    // Several rows differ in one input to pin a limit. Control 78 needs an active object and a
    // third layer: with an object, 2 layers disable it and 3 do not, and 3 layers without an
    // object disable it. Control 80 needs only a picture window and a second layer.
    const DefaultRule rules[] = {
        // never disabled
        {0, false, false, true, false, false, 0, false},
        {5, false, false, true, false, false, 0, false},
        {9, false, false, true, false, false, 0, false},
        {26, false, false, true, false, false, 0, false},
        {27, false, false, true, false, false, 0, false},
        {34, false, false, true, false, false, 0, false},
        {46, false, false, true, false, false, 0, false},
        {51, false, false, true, false, false, 0, false},
        {60, false, false, true, false, false, 0, false},
        {106, false, false, true, false, false, 0, false},
        {116, false, false, true, false, false, 0, false},
        {118, false, false, true, false, false, 0, false},
        {121, false, false, true, false, false, 0, false},
        {125, false, false, true, false, false, 0, false},
        // save as and the wizard: picture window and no DVD layout
        {49, false, false, true, false, false, 0, true},
        {49, true, true, true, false, false, 1, true},
        {50, true, false, true, false, false, 1, false},
        // paste: the layer clipboard holds a picture, even without picture window
        {63, false, false, true, false, false, 0, true},
        {63, false, false, false, false, false, 0, false},
        // selection commands
        {65, true, false, true, false, false, 1, true},
        {94, true, false, true, true, false, 1, false},
        {87, false, false, true, true, false, 1, true},
        // object commands
        {76, true, false, true, false, false, 2, true},
        {89, true, false, true, false, true, 2, false},
        {78, true, false, true, false, true, 2, true},
        {78, true, false, true, false, true, 3, false},
        {78, true, false, true, false, false, 3, true},
        {80, true, false, true, false, false, 1, true},
        {80, true, false, true, false, false, 2, false},
        {80, false, false, true, false, false, 2, true},
        // everything else: a picture window is open
        {3, false, false, true, false, false, 0, true},
        {3, true, false, true, false, false, 1, false},
        {28, false, false, true, false, false, 0, true},
        {33, false, false, true, false, false, 0, true},
        {48, false, false, true, false, false, 0, true},
        {86, false, false, true, false, false, 0, true},
        {103, false, false, true, false, false, 0, true},
        {117, false, false, true, false, false, 0, true},
        {120, true, false, true, false, false, 1, false},
    };
    for (const DefaultRule& r : rules) {
        // A new frame and session for each row, so no state carries over from the row before.
        FakeFrame frame;
        frame.picture = r.picture;
        frame.dvd = r.dvd;
        frame.clipboardEmpty = r.clipboardEmpty;
        frame.selection = r.selection;
        frame.activeObject = r.activeObject;
        frame.layers = r.layers;
        DefaultSession s(&frame);
        EXPECT_EQ(s.IsDisabled(static_cast<ControlID>(r.id)), r.disabled) << "control " << r.id;
        // The default session speaks only through IsDisabled here; false from IsEnabled does not
        // mean that the control is disabled.
        EXPECT_FALSE(s.IsEnabled(static_cast<ControlID>(r.id)));
    }
}

TEST(DefaultSession, StoredVisibilityOverridesTheDefaults)
{
    FakeFrame frame;
    DefaultSession s(&frame);
    EXPECT_TRUE(s.IsHidden(Ctl::EffectParamPanel));
    EXPECT_FALSE(s.IsHidden(Ctl::BrushWindow));
    s.SetVisible(Ctl::EffectParamPanel, true);
    s.SetVisible(Ctl::BrushWindow, false);
    // The frame has no picture window, which would hide this control without a stored entry.
    s.SetVisible(Ctl::EffectBrowserWindow, true);
    EXPECT_FALSE(s.IsHidden(Ctl::EffectParamPanel));
    EXPECT_TRUE(s.IsHidden(Ctl::BrushWindow));
    EXPECT_FALSE(s.IsHidden(Ctl::EffectBrowserWindow));  // stored entry beats "no picture"
    s.SetVisible(Ctl::BrushWindow, true);                 // the entry is replaced
    EXPECT_FALSE(s.IsHidden(Ctl::BrushWindow));
    // Four calls but three different controls: the second call for the brush window replaced its
    // entry.
    EXPECT_EQ(s.GetVisibilityMap().size(), 3u);
}

TEST(FullScreenSession, SwitchesAndRestoresTheWindowState)
{
    FakeFrame frame;
    frame.picture = true;
    // The state to be restored. It has to differ from the value assigned before Pop, or the test
    // couldn't tell a restored state from an unchanged one.
    frame.windowState = 1;
    SessionSrv srv(&frame);
    ASSERT_TRUE(srv.Push(new DefaultSession(&frame)));
    auto* fs = new FullScreenSession(&frame);
    ASSERT_TRUE(srv.Push(fs));
    EXPECT_EQ(frame.fullScreenCalls, std::vector<bool>{true});
    EXPECT_FALSE(srv.IsVisible(Ctl::StatusBar));
    // Full screen hides controls but disables none of these ids, so the save item below stays
    // under the default session's rule.
    for (int id = 0; id < 128; ++id)
        EXPECT_FALSE(fs->IsDisabled(static_cast<ControlID>(id))) << id;
    EXPECT_TRUE(srv.IsEnabled(Ctl::FileSaveItem));
    // Assigned directly, so stateCalls stays empty. The single 1 found after Pop is therefore the
    // state remembered from before full screen, not the current 0.
    frame.windowState = 0;  // changed by full screen itself
    ASSERT_TRUE(srv.Pop(fs));
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(frame.fullScreenCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(frame.stateCalls, std::vector<int>{1});
    EXPECT_TRUE(srv.IsVisible(Ctl::StatusBar));
}

TEST(TutorMenuSession, TutorRules)
{
    TutorMenuSession t;
    // The three answers are independent: 35 is hidden without being disabled, 28 disabled without
    // being hidden, 29 both. Neighbours such as 27 and 28, 56 and 57, or 97 and 98 mark where a
    // rule starts or stops.
    const struct {
        int id;
        bool disabled, shown, hidden;
    } cases[] = {
        {27, false, false, false}, {28, true, false, false}, {29, true, false, true},
        {32, false, false, false}, {34, true, false, true},  {35, false, false, true},
        {37, true, false, true},   {40, false, true, false}, {46, true, false, false},
        {49, false, false, false}, {56, true, false, false}, {57, false, false, false},
        {64, true, false, false},  {97, true, false, false}, {98, false, false, false},
        {106, false, false, false}, {116, false, false, false}, {119, true, false, false},
        {120, false, false, false}, {121, true, false, false},
    };
    for (const auto& c : cases) {
        const auto id = static_cast<ControlID>(c.id);
        EXPECT_EQ(t.IsDisabled(id), c.disabled) << c.id;
        EXPECT_EQ(t.IsShown(id), c.shown) << c.id;
        EXPECT_EQ(t.IsHidden(id), c.hidden) << c.id;
    }
    EXPECT_EQ(t.GetKind(), SessionKind::TutorMenu);
    EXPECT_FALSE(t.IsModal());
}

TEST(ControlID, QueriedControls)
{
    // The two questions are separate: 4 is queried only for enabling, 34 only for visibility, 29
    // for both and 5 for neither. Sessions can still be asked about such ids directly, as
    // DisablingTable does with 5 and 34.
    const struct {
        int id;
        bool enable, visible;
    } cases[] = {
        {0, true, false},   {4, true, false},   {5, false, false},  {7, true, false},
        {29, true, true},   {33, true, true},   {34, false, true},  {35, true, true},
        {36, false, true},  {38, true, true},   {41, false, true},  {42, true, false},
        {57, true, false},  {58, false, false}, {61, true, false},  {121, true, false},
        {122, false, false}, {123, false, true}, {124, true, false}, {125, true, false},
        {126, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsEnableQueried(static_cast<ControlID>(c.id)), c.enable) << c.id;
        EXPECT_EQ(IsVisibilityQueried(static_cast<ControlID>(c.id)), c.visible) << c.id;
    }
}
