/*
 * Tests the undo history of a picture by running actions that write what happens to them into a
 * log. Do hands an action to the topmost modal session, whose undo list holds it until Undo moves
 * it to the redo list or a limit or refusal deletes it. In the log a name is followed by + when
 * performed, - when reverted, > when applied without undo and ! when performing fails, and
 * preceded by ~ when deleted. A picture needs a session before it accepts actions, so the fixture
 * pushes the default one first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeEffect.h"
#include "FakeShell.h"
#include "document/Layer.h"
#include "document/ModalSession.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/UndoOptions.h"
#include "tests/document/LambdaFunctor.h"

namespace {

using LW::Picture;
using LW::UndoOptions;

class HistoryTest : public ::testing::Test {
protected:
    // Also called from inside a test to start again with a fresh picture. Replacing the old
    // picture destroys the actions it still holds, and they write to the log.
    void SetUp() override
    {
        picture = std::make_unique<Picture>(GSize(16, 16));
        ASSERT_TRUE(picture->PushDefaultModalSession());
        picture->SetChangeCallback(new LambdaFunctor2<Picture*, LW::PictureAction*>([this](Picture* p, LW::PictureAction* a) {
            EXPECT_EQ(p, picture.get());
            // The name is copied out as text, because the action may be deleted long before the
            // test compares the list.
            notified.push_back(a->GetName().c_str());
        }));
    }
    // The caller gets a bare pointer and passes it on to Do, which deletes the action when it
    // refuses it. The size is what the byte limit counts.
    LogAction* Make(const std::string& name, std::int64_t size = 0)
    {
        auto* a = new LogAction(picture.get(), name, log);
        a->size = size;
        return a;
    }
    void DoAll(const std::vector<std::string>& names, std::int64_t size = 0)
    {
        for (const std::string& n : names)
            ASSERT_TRUE(picture->Do(Make(n, size)));
    }
    // Lists the top session's actions from oldest to newest, so entries cut by a limit are missing
    // at the front.
    std::vector<std::string> UndoNames() const
    {
        std::vector<std::string> r;
        for (const LW::PictureAction* a : picture->GetTopModalSession()->GetUndoList())
            r.push_back(a->GetName().c_str());
        return r;
    }

    ProgramStrings strings;
    CallLog log;
    std::vector<std::string> notified;
    // Declared last and so destroyed first: its actions still write their deletion to the log at
    // that point.
    std::unique_ptr<Picture> picture;
};

TEST_F(HistoryTest, DoUndoRedoMoveTheActionAndNotifyIt)
{
    DoAll({"a", "b"});
    EXPECT_EQ(log, (CallLog{"a+", "b+"}));
    EXPECT_EQ(notified, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(picture->GetUndoName(), "b");
    EXPECT_EQ(picture->GetStepCount(), 2);
    // Clearing the flag first shows that Undo itself sets it again; the same is done before Redo.
    picture->SetModified(false);

    ASSERT_TRUE(picture->Undo());
    EXPECT_TRUE(picture->IsModified());  // undone state differs from the saved one
    EXPECT_EQ(picture->GetUndoName(), "a");
    EXPECT_EQ(picture->GetRedoName(), "b");
    picture->SetModified(false);
    ASSERT_TRUE(picture->Redo());
    EXPECT_TRUE(picture->IsModified());
    EXPECT_FALSE(picture->CanRedo());
    EXPECT_EQ(log, (CallLog{"a+", "b+", "b-", "b+"}));
    // Undo and Redo notify too, with the action they moved, so "b" appears three times.
    EXPECT_EQ(notified, (std::vector<std::string>{"a", "b", "b", "b"}));
    EXPECT_FALSE(picture->Redo());
}

TEST_F(HistoryTest, ANewChangeClearsTheRedoListWhateverTheOptions)
{
    struct Case {
        const char* what;
        bool allowUndo;
        bool allowRedo;
    };
    for (const Case& c : {Case{"defaults", true, true}, Case{"redo off", true, false},
                          Case{"undo off", false, true}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Drops what the previous round's picture logged while it was destroyed; a "~b" from there
        // would satisfy the search below.
        log.clear();
        DoAll({"a", "b"});
        ASSERT_TRUE(picture->Undo());
        ASSERT_TRUE(picture->CanRedo());
        UndoOptions o;
        o.allowUndo = c.allowUndo;
        o.allowRedo = c.allowRedo;
        // The options change after the Undo, because with redo off the Undo would have deleted "b"
        // and left nothing to clear.
        picture->SetUndoOptions(o);
        // With undo off "c" is applied without being recorded, but it changes the picture all the
        // same, so the redo list has to go in that case too.
        ASSERT_TRUE(picture->Do(Make("c")));
        EXPECT_FALSE(picture->CanRedo());
        EXPECT_FALSE(picture->Redo());
        // "b" is gone and can never be replayed over "c".
        EXPECT_NE(std::find(log.begin(), log.end(), "~b"), log.end());
    }
}

TEST_F(HistoryTest, StepLimitKeepsTheNewestActions)
{
    UndoOptions o;
    o.limitSteps = true;
    o.maxSteps = 3;
    picture->SetUndoOptions(o);
    DoAll({"a", "b", "c", "d", "e"});
    // Five steps against a limit of three: "a" and "b" are dropped from the old end.
    EXPECT_EQ(UndoNames(), (std::vector<std::string>{"c", "d", "e"}));
    EXPECT_EQ(picture->GetStepCount(), 3);

    o.maxSteps = 0;
    // New options act on the history already held, not just on the next action; a limit of 0
    // empties it at once.
    picture->SetUndoOptions(o);
    EXPECT_FALSE(picture->CanUndo());
    EXPECT_EQ(picture->GetStepCount(), 0);
}

TEST_F(HistoryTest, SizeLimitCountsRealSizesButNeverTakesOneOfTheFiveNewestSteps)
{
    UndoOptions o = UndoOptions::SettingsDefaults();
    o.maxMegabytes = 2;
    picture->SetUndoOptions(o);
    const std::int64_t mb = 1048576;
    // Small steps: the limit (whole megabytes) holds beyond the five newest.
    DoAll({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}, mb / 4);
    // Twelve steps of a quarter megabyte make 3 MB and break the limit of 2. Without the oldest
    // they make 2.75 MB, which counts as 2 whole megabytes and may stay.
    EXPECT_EQ(picture->GetByteCount(), 11 * mb / 4);
    EXPECT_EQ(UndoNames(), (std::vector<std::string>{"2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
    // Large steps: five stay whatever their size, so the way back to where they began is kept.
    DoAll({"a", "b", "c", "d", "e"}, mb);
    // 5 MB is over the limit, yet nothing more is cut. The sixth step "f" then pushes out "a", as
    // only the five newest are protected.
    EXPECT_EQ(UndoNames(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(picture->GetByteCount(), 5 * mb);
    DoAll({"f"}, mb);
    EXPECT_EQ(UndoNames(), (std::vector<std::string>{"b", "c", "d", "e", "f"}));
    // Sizes held beyond 32 bits are counted whole.
    DoAll({"giant"}, 5'000'000'000LL);
    EXPECT_EQ(UndoNames(), (std::vector<std::string>{"c", "d", "e", "f", "giant"}));
    // Four steps of 1 MB and the giant one remain. A 32-bit counter would have wrapped at
    // 5,000,000,000.
    EXPECT_EQ(picture->GetByteCount(), 4 * mb + 5'000'000'000LL);
}

// The first step a limit takes cuts the way back to where the history began: the picture says so
// once, for the user to be told once.
TEST_F(HistoryTest, TheFirstStepALimitTakesIsNoticedOnce)
{
    UndoOptions o = UndoOptions::SettingsDefaults();
    o.maxMegabytes = 1;
    picture->SetUndoOptions(o);
    DoAll({"a", "b", "c", "d", "e"}, 1048576);
    // Five steps of 1 MB exceed the limit of 1 MB but are all protected, so nothing has been cut
    // yet.
    EXPECT_FALSE(picture->IsHistoryCut());
    EXPECT_FALSE(picture->TakeHistoryCutNotice());
    DoAll({"f"}, 1048576);
    EXPECT_TRUE(picture->IsHistoryCut());
    EXPECT_TRUE(picture->TakeHistoryCutNotice());
    DoAll({"g"}, 1048576);
    // Taking the notice uses it up, and cutting another step does not raise it again; the cut
    // state itself stays set.
    EXPECT_FALSE(picture->TakeHistoryCutNotice());
    EXPECT_TRUE(picture->IsHistoryCut());
}

TEST_F(HistoryTest, FailedToggleLeavesTheHistoryAsItWas)
{
    DoAll({"a", "b"});
    // The pointer stays usable through Undo and Redo, because the same action object moves between
    // the lists.
    auto* b = static_cast<LogAction*>(picture->GetTopModalSession()->GetUndoList().back());
    b->failRevert = true;
    picture->SetModified(false);
    notified.clear();
    EXPECT_FALSE(picture->Undo());
    // The failed action keeps its place at the end of the undo list, so the Undo can be tried
    // again.
    EXPECT_EQ(UndoNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(picture->CanRedo());
    EXPECT_FALSE(picture->IsModified());
    EXPECT_TRUE(notified.empty());

    b->failRevert = false;
    ASSERT_TRUE(picture->Undo());
    b->failPerform = true;
    EXPECT_FALSE(picture->Redo());
    // The same holds the other way round: a Redo that fails leaves the action waiting in the redo
    // list.
    EXPECT_EQ(picture->GetRedoName(), "b");
    EXPECT_EQ(UndoNames(), (std::vector<std::string>{"a"}));
    b->failPerform = false;
    ASSERT_TRUE(picture->Redo());
    EXPECT_EQ(UndoNames(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(HistoryTest, RefusedActionsAreDeletedAndLeaveNoTrace)
{
    struct Case {
        const char* what;
        bool failInit;
        bool failPerform;
        CallLog expected;
    };
    // An action whose init fails is deleted without being performed, so just "~x" is logged. One
    // that fails while performing logs "x!" before it is deleted.
    for (const Case& c : {Case{"init fails", true, false, {"~x"}},
                          Case{"perform fails", false, true, {"x!", "~x"}}}) {
        SCOPED_TRACE(c.what);
        log.clear();
        LogAction* a = Make("x");
        a->failInit = c.failInit;
        a->failPerform = c.failPerform;
        EXPECT_FALSE(picture->Do(a));
        EXPECT_EQ(log, c.expected);
        EXPECT_FALSE(picture->CanUndo());
    }
    EXPECT_FALSE(picture->Do(nullptr));

    // This picture has no session pushed, so there is no list to record into; the action is
    // deleted without running.
    Picture noWindow(GSize(4, 4));
    log.clear();
    EXPECT_FALSE(noWindow.Do(new LogAction(&noWindow, "y", log)));
    EXPECT_EQ(log, (CallLog{"~y"}));
    EXPECT_FALSE(noWindow.Undo());
}

TEST_F(HistoryTest, UndoOffAppliesOnceAndRedoOffDropsTheUndone)
{
    UndoOptions o;
    o.allowUndo = false;
    picture->SetUndoOptions(o);
    log.clear();
    ASSERT_TRUE(picture->Do(Make("a")));
    // The action takes the apply path, not the perform path that logs "a+", and is deleted
    // straight afterwards because nobody can revert it.
    EXPECT_EQ(log, (CallLog{"a>", "~a"}));
    EXPECT_FALSE(picture->CanUndo());
    LogAction* refused = Make("b");
    refused->failApply = true;
    EXPECT_FALSE(picture->Do(refused));

    // Default options are needed again here, as "c" has to be recorded before it can be undone.
    picture->SetUndoOptions(UndoOptions());
    DoAll({"c"});
    o = UndoOptions();
    o.allowRedo = false;
    picture->SetUndoOptions(o);
    log.clear();
    ASSERT_TRUE(picture->Undo());
    // The action is reverted first and then deleted instead of moving to the redo list.
    EXPECT_EQ(log, (CallLog{"c-", "~c"}));
    EXPECT_FALSE(picture->CanRedo());
    EXPECT_EQ(picture->GetStepCount(), 0);
}

TEST_F(HistoryTest, ACopyHasTheLayersAndOptionsButNoHistory)
{
    UndoOptions o;
    o.limitSteps = true;
    o.maxSteps = 9;
    picture->SetUndoOptions(o);
    picture->InsertLayer(new LW::Object(GPoint(1, 1), GSize(3, 3), nullptr), -1);
    DoAll({"a", "b"});
    std::unique_ptr<Picture> copy(picture->Clone());
    EXPECT_EQ(copy->GetStepCount(), 0);
    EXPECT_EQ(copy->GetByteCount(), 0);
    EXPECT_EQ(copy->GetModalSessionCount(), 0);
    EXPECT_TRUE(copy->IsModified());
    EXPECT_EQ(copy->GetUndoOptions().maxSteps, 9);
    // The background and the inserted object.
    ASSERT_EQ(copy->GetLayerCount(), 2);
    EXPECT_NE(copy->GetLayer(1), picture->GetLayer(1));
    EXPECT_EQ(copy->GetLayer(1)->GetPicture(), copy.get());
    // Right and bottom are exclusive: 1 + 3 = 4.
    EXPECT_EQ(copy->GetLayer(1)->GetRect(), GRect(1, 1, 4, 4));
    EXPECT_NE(copy->GetId(), picture->GetId());
    EXPECT_FALSE(copy->Do(Make("c")));  // no history until a session is pushed
}

TEST_F(HistoryTest, SessionAboveCollectsItsOwnHistoryAndEndsInOneAction)
{
    DoAll({"before"});
    auto* session = new FakeModalSession(picture.get(), LW::SessionKind::Effect, log, "fx");
    ASSERT_TRUE(picture->PushModalSession(session));
    // Undo looks at the top session alone, and its list is still empty.
    EXPECT_FALSE(picture->CanUndo());  // the action before the session is out of reach
    DoAll({"inside"});
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(picture->GetRedoName(), "inside");
    // A second session of the same kind is refused and deleted.
    EXPECT_FALSE(picture->PushModalSession(
        new FakeModalSession(picture.get(), LW::SessionKind::Effect, log, "fx2")));
    EXPECT_NE(std::find(log.begin(), log.end(), "~fx2"), log.end());

    LogAction* result = Make("result");
    // Performed before it is handed over, so it enters the history as already done and the Undo at
    // the end reverts it.
    ASSERT_TRUE(result->Toggle());
    session->result = result;
    notified.clear();
    ASSERT_TRUE(picture->CloseModalSession(1));
    EXPECT_EQ(picture->GetModalSessionCount(), 1);
    // "inside" went away with its session; what it did is represented by the single result action.
    EXPECT_EQ(UndoNames(), (std::vector<std::string>{"before", "result"}));
    EXPECT_EQ(notified, (std::vector<std::string>{"result"}));
    EXPECT_EQ(picture->GetStepCount(), 2);  // the result counts like any recorded action
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(log.back(), "result-");
}

} // namespace
