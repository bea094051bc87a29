// Modal sessions on a picture: each collects its own history while it is open, its result lands
// on the session below, and the session service lists exactly the picture's open sessions.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <string>
#include <vector>

#include "document/Action.h"
#include "document/DefaultModalSession.h"
#include "document/Picture.h"
#include "document/SessionSrv.h"
#include "document/ShellServices.h"

using namespace LW;

namespace {

using CallLog = std::vector<std::string>;

// Installs itself as the picture shell for its lifetime, with a session service of its own.
class SessShell : public PictureShell {
public:
    // The registration runs after srv is built and the destructor body clears it before srv goes,
    // so the installed shell never hands out a dead service.
    SessShell() { SetPictureShell(this); }
    ~SessShell() override { SetPictureShell(nullptr); }
    SessionSrv* GetSessionSrv() override { return &srv; }
    QuestionAnswer AskYesNoCancel(const GString&) override { return QuestionAnswer::Cancel; }
    int NextUntitledNumber() override { return 1; }
    SessionSrv srv;
};

// An action that logs its toggles ("a+", "a-") and its deletion ("~a").
class SessAction : public PictureAction {
public:
    // The log is kept by reference and written to again in the destructor, so it must outlive the
    // action.
    SessAction(Picture* picture, std::string name, CallLog& log)
        : PictureAction(picture), name(std::move(name)), log(log)
    {
    }
    ~SessAction() override { log.push_back("~" + name); }
    GString GetName() const override { return name.c_str(); }
    bool Init() override { return true; }
    bool Toggle() override
    {
        // The entry is chosen before the flip: "+" means the action was unapplied and becomes
        // applied here, "-" the reverse.
        log.push_back(name + (applied ? "-" : "+"));
        applied = !applied;
        return true;
    }
    bool Apply(bool) override { return true; }
    OperationTargetRects GetChangedRects() const override
    {
        OperationTargetRects r;
        // One action reports one rectangle for one target, so a test decides through target which
        // collected union it can end up in.
        r.Unite(target, ClipRect(rect));
        return r;
    }
    LayersChanges GetLayersChanges() const override { return LayersChanges(); }
    bool ChangesPictureSize() const override { return false; }
    bool ChangesEffectMask() const override { return false; }

    ActionKind GetActionKind() const override { return kind; }

    std::string name;
    CallLog& log;
    GRect rect = GRect(0, 0, 1, 1);
    OperationTarget target = TargetLayer;
    ActionKind kind = ActionKind::Other;
};

// A modal session of a given kind whose Finish hands back a prepared result.
class SessModal : public ModalSession {
public:
    SessModal(Picture* picture, SessionKind kind, CallLog& log, std::string tag)
        : ModalSession(picture), kind(kind), log(log), tag(std::move(tag))
    {
    }
    ~SessModal() override
    {
        log.push_back("~" + tag);
        // Still set only when Finish did not run after a result was prepared; otherwise null, and
        // the delete does nothing.
        delete result;
    }
    SessionKind GetKind() const override { return kind; }
    bool Begin() override { return !failBegin; }
    void End() override {}
    GString GetCaption() const override { return tag.c_str(); }
    PictureAction* Finish(bool accept, bool) override
    {
        log.push_back(std::string(accept ? "accept " : "discard ") + tag);
        // Ownership moves to the caller, so the member is cleared first and the destructor cannot
        // delete the same action again. The result is handed back on discard as well as on accept.
        PictureAction* r = result;
        result = nullptr;
        return r;
    }
    SessionKind kind;
    CallLog& log;
    std::string tag;
    bool failBegin = false;
    PictureAction* result = nullptr;
};

// Looks for an exact entry anywhere in the log; neither its position nor how often it occurs is
// checked.
bool Logged(const CallLog& log, const std::string& entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

struct ModalFixture : ::testing::Test {
    // Member order matters: pic is declared last and so destroyed first, while the log that its
    // sessions and actions write to and the shell are still alive.
    SessShell shell;
    CallLog log;
    std::unique_ptr<Picture> pic;

    void SetUp() override
    {
        pic = std::make_unique<Picture>(GSize(8, 8));
        ASSERT_TRUE(pic->PushDefaultModalSession());
    }
    ModalSession* Bottom() const { return pic->FindModalSession(4); }
    SessModal* OpenEffect(const std::string& tag)
    {
        auto* s = new SessModal(pic.get(), SessionKind::Effect, log, tag);
        // A refused session has already been destroyed by the push, so s must not be touched or
        // deleted after a failure; callers get null instead.
        return pic->PushModalSession(s) ? s : nullptr;
    }
    bool Do(const std::string& name) { return pic->Do(new SessAction(pic.get(), name, log)); }
};

}  // namespace

TEST(DefaultModalSession, IsAModalSessionWithoutRulesOrResult)
{
    DefaultModalSession s(nullptr);
    EXPECT_EQ(s.GetKind(), SessionKind::DefaultModal);
    EXPECT_TRUE(s.IsModal());
    EXPECT_TRUE(s.Begin());
    EXPECT_EQ(s.Finish(true, true), nullptr);
    EXPECT_TRUE(s.GetCaption().IsEmpty());
    EXPECT_TRUE(s.GetName().IsEmpty());
    EXPECT_EQ(s.GetCloseMode(), SessionCloseMode::Cancel);
    // Built on a null picture and never pushed, the session has no size; the bottom session pushed
    // on the 8 x 8 fixture picture reports 8.
    EXPECT_EQ(s.GetPushedWidth(), 0);
    EXPECT_EQ(s.GetPushedHeight(), 0);
    for (int id = 0; id < 128; ++id) {
        const auto c = static_cast<ControlID>(id);
        // Enabled and disabled are separate answers, as are shown and hidden: with all four false
        // the session has no rule for that control. The id is printed so that a failure names the
        // control.
        EXPECT_FALSE(s.IsDisabled(c) || s.IsEnabled(c) || s.IsHidden(c) || s.IsShown(c)) << id;
    }
}

TEST_F(ModalFixture, OpenSessionCollectsItsOwnHistoryAndEndsInOneAction)
{
    // Done before the effect session opens, so "a" belongs to the bottom's history and is the one
    // entry counted there later.
    ASSERT_TRUE(Do("a"));
    ModalSession* bottom = Bottom();
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->GetPushedWidth(), 8);
    EXPECT_EQ(shell.srv.GetTop(), bottom);

    SessModal* fx = OpenEffect("fx");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(shell.srv.GetTop(), fx);
    ASSERT_TRUE(Do("b"));
    ASSERT_TRUE(Do("c"));
    // Undo works on the top session: of "b" and "c" the latter moves to fx's redo list, which
    // gives one entry in each list.
    ASSERT_TRUE(pic->Undo());
    EXPECT_EQ(fx->GetUndoList().size(), 1u);
    EXPECT_EQ(fx->GetRedoList().size(), 1u);
    EXPECT_EQ(bottom->GetUndoList().size(), 1u);  // the bottom's history is left alone

    auto* result = new SessAction(pic.get(), "r", log);
    ASSERT_TRUE(result->Toggle());  // handed over applied
    fx->result = result;
    ASSERT_TRUE(pic->CloseModalSession(1));

    EXPECT_TRUE(Logged(log, "accept fx"));
    // "b" was in the undo list and "c" in the redo list; closing deletes both along with the
    // session, and only the result survives.
    EXPECT_TRUE(Logged(log, "~b"));
    EXPECT_TRUE(Logged(log, "~c"));
    EXPECT_TRUE(Logged(log, "~fx"));
    // The earlier "a" plus the result, which is the very object handed over and not a copy.
    ASSERT_EQ(bottom->GetUndoList().size(), 2u);
    EXPECT_EQ(bottom->GetUndoList().back(), result);
    EXPECT_EQ(shell.srv.GetTop(), bottom);
    EXPECT_FALSE(shell.srv.HasSession(SessionKind::Effect));
}

TEST_F(ModalFixture, CancelledSessionLeavesTheHistoryBelowAsItWas)
{
    ASSERT_TRUE(Do("a"));
    SessModal* fx = OpenEffect("fx");
    ASSERT_NE(fx, nullptr);
    ASSERT_TRUE(Do("b"));
    // Here 2 discards where 1 accepts. No result was prepared, so Finish returns null and nothing
    // is added to the bottom's history.
    ASSERT_TRUE(pic->CloseModalSession(2));
    EXPECT_TRUE(Logged(log, "discard fx"));
    EXPECT_TRUE(Logged(log, "~b"));
    ASSERT_EQ(Bottom()->GetUndoList().size(), 1u);
    EXPECT_EQ(Bottom()->GetUndoList().front()->GetName(), GString("a"));
    EXPECT_EQ(shell.srv.GetSessions().size(), 1u);
}

TEST_F(ModalFixture, SecondSessionOfAKindIsRefused)
{
    ASSERT_NE(OpenEffect("first"), nullptr);
    EXPECT_EQ(OpenEffect("second"), nullptr);
    EXPECT_TRUE(Logged(log, "~second"));
    // The bottom session and "first"; the refused one is neither counted by the picture nor listed
    // by the service.
    EXPECT_EQ(pic->GetModalSessionCount(), 2);
    EXPECT_EQ(shell.srv.GetSessions().size(), 2u);

    auto* failing = new SessModal(pic.get(), SessionKind::Crop, log, "crop");
    // No Crop session is open, so this refusal can only come from Begin returning false and not
    // from the rule of one session per kind.
    failing->failBegin = true;
    EXPECT_FALSE(pic->PushModalSession(failing));
    EXPECT_TRUE(Logged(log, "~crop"));
    EXPECT_EQ(shell.srv.GetSessions().size(), 2u);
}

TEST_F(ModalFixture, BottomSessionStaysAndTheServiceForgetsADeadPicture)
{
    // Closing the bottom session reports success yet leaves it in place, so the picture keeps a
    // session to record in.
    ASSERT_TRUE(pic->CloseModalSession(1));
    EXPECT_EQ(pic->GetModalSessionCount(), 1);
    EXPECT_EQ(shell.srv.GetTop(), Bottom());

    ASSERT_NE(OpenEffect("fx"), nullptr);
    // Pushed straight to the service, on top of the picture's two sessions. Deleting the picture
    // must therefore remove entries from below the top, not just pop the last ones.
    ASSERT_TRUE(shell.srv.Push(new DefaultSession));
    pic.reset();
    // Only the service's own session is left; nothing points into the deleted picture.
    ASSERT_EQ(shell.srv.GetSessions().size(), 1u);
    EXPECT_EQ(shell.srv.GetTop()->GetKind(), SessionKind::Default);
    EXPECT_FALSE(shell.srv.HasSession(SessionKind::DefaultModal));
}

TEST(ChangeRecordCollectors, WorkOnAPicturesActionList)
{
    CallLog log;
    PictureActionVector list;
    const struct {
        GRect rect;
        OperationTarget target;
        ActionKind kind;
    } entries[] = {
        {GRect(0, 0, 2, 2), TargetLayer, ActionKind::Other},
        {GRect(0, 0, 90, 90), TargetLayer, ActionKind::ChangeFxPaintMode},
        {GRect(5, 5, 7, 9), TargetSelection, ActionKind::Other},
        {GRect(3, 3, 4, 6), TargetLayer, ActionKind::Other},
    };
    for (const auto& e : entries) {
        // A null picture is enough, since the collectors are checked only on the rect, target and
        // kind set here.
        auto* a = new SessAction(nullptr, "x", log);
        a->rect = e.rect;
        a->target = e.target;
        a->kind = e.kind;
        list.push_back(a);
    }
    // (0, 0, 2, 2) and (3, 3, 4, 6) unite to (0, 0, 4, 6). The 90 x 90 entry is left out because
    // of its kind, although its target is the layer, and the third because its target is the
    // selection.
    EXPECT_EQ(static_cast<const GRect&>(UniteLayerRects(list)), GRect(0, 0, 4, 6));
    EXPECT_EQ(static_cast<const GRect&>(UniteSelectionRects(list)), GRect(5, 5, 7, 9));
}
