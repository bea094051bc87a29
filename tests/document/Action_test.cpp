/*
 * Drives undoable picture actions through Init, Toggle and Apply and compares what they did with a
 * call log or with the data they change. In the log a letter names the child and the sign the
 * call: + performed, - reverted, ! failed, > and < applied forwards and backwards, ~ deleted.
 * Compound and backup actions refuse Toggle and Apply before Init. Toggle flips the applied state
 * on success and leaves it alone on failure. Actions with a backup swap the current data with a
 * temporary file, so the same call undoes and redoes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeShell.h"
#include "document/Action.h"
#include "platform/win32/WinFile.h"

namespace {

// Asks for the attributes instead of opening the file, so a backup that its action still holds
// open is found too.
bool FileExists(const std::string& name)
{
    return ::GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

using LW::CompoundPictureAction;
using LW::PicOpAction;

// A compound whose Build adds the given logged children.
class ThreeChildren : public CompoundPictureAction {
public:
    // The log is kept by reference and children write to it when they are deleted, so it must be
    // declared before the action and outlive it.
    ThreeChildren(CallLog& log, int count) : CompoundPictureAction(nullptr), log(log), count(count)
    {
    }
    GString GetName() const override { return "three"; }
    bool Build() override
    {
        // Children are named by position: a, b, c. The compound deletes them itself, which the log
        // shows as ~ entries.
        for (int i = 0; i < count; ++i)
            AddAction(new LogAction(nullptr, std::string(1, char('a' + i)), log));
        return true;
    }
    // The cast holds because Build adds nothing but LogActions. Valid after Init, for indexes
    // below count.
    LogAction* Child(int i) const { return static_cast<LogAction*>(GetChild(i)); }
    CallLog& log;
    int count;
};

TEST(CompoundActionTest, FailingChildRollsBackTheOthersInReverseOrder)
{
    struct Case {
        const char* what;
        bool revert;       // the failure happens while reverting
        int failing;       // index of the failing child
        CallLog expected;  // calls after Init (and the first perform when reverting)
    };
    // The failing child is not undone itself, just those done before it. With the third failing:
    // a+, b+, then c!, then b- and a-. Reverting runs from the last child, so a failing first
    // child has c and b performed again.
    const std::vector<Case> cases = {
        {"second fails to perform", false, 1, {"a+", "b!", "a-"}},
        {"first fails to perform", false, 0, {"a!"}},
        {"third fails to perform", false, 2, {"a+", "b+", "c!", "b-", "a-"}},
        {"first fails to revert", true, 0, {"c-", "b-", "a!", "b+", "c+"}},
        {"third fails to revert", true, 2, {"c!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CallLog log;
        ThreeChildren action(log, 3);
        ASSERT_TRUE(action.Init());
        // A revert needs an applied action, so it is toggled once and the log emptied; what
        // remains is the second toggle. The flags are set after Init because no child exists
        // earlier.
        if (c.revert) {
            ASSERT_TRUE(action.Toggle());
            log.clear();
            action.Child(c.failing)->failRevert = true;
        } else {
            action.Child(c.failing)->failPerform = true;
        }
        EXPECT_FALSE(action.Toggle());
        EXPECT_EQ(log, c.expected);
        // A failed toggle leaves the state it started from: not applied when performing failed,
        // applied when reverting failed.
        EXPECT_EQ(action.IsApplied(), c.revert);
    }
}

TEST(CompoundActionTest, EmptyBuildToggles_UnbuiltRefuses_ApplyRunsInDirectionWithoutRollback)
{
    CallLog log;
    ThreeChildren empty(log, 0);
    EXPECT_FALSE(empty.Apply(true));  // never initialised
    EXPECT_FALSE(empty.Toggle());
    // No children is a valid compound: it toggles successfully and changes state.
    ASSERT_TRUE(empty.Init());
    EXPECT_TRUE(empty.Toggle());
    EXPECT_TRUE(empty.IsApplied());

    ThreeChildren action(log, 3);
    ASSERT_TRUE(action.Init());
    // A second Init succeeds without running Build again, otherwise there would be six children.
    ASSERT_TRUE(action.Init());  // built once
    EXPECT_EQ(action.GetChildCount(), 3);
    log.clear();
    // True runs the children from last to first, false from first to last.
    EXPECT_TRUE(action.Apply(true));
    EXPECT_EQ(log, (CallLog{"c<", "b<", "a<"}));
    log.clear();
    action.Child(1)->failApply = true;
    // Stops at b: c is never reached and a is not taken back, unlike in Toggle. The applied state
    // is not touched by either Apply.
    EXPECT_FALSE(action.Apply(false));
    EXPECT_EQ(log, (CallLog{"a>", "b>"}));
    EXPECT_FALSE(action.IsApplied());
}

TEST(CompoundActionTest, FailedChildInitDiscardsTheChildrenAndBuildsAgainLater)
{
    CallLog log;
    class FailingFirst : public ThreeChildren {
    public:
        using ThreeChildren::ThreeChildren;
        bool Build() override
        {
            ThreeChildren::Build();
            // The flag has to be set inside Build, because Init goes on to initialise the children
            // before the test gets control again.
            Child(0)->failInit = fail;
            return true;
        }
        bool fail = true;
    } action(log, 2);
    EXPECT_FALSE(action.Init());
    EXPECT_EQ(action.GetChildCount(), 0);
    // One failing child discards its siblings too, newest first, which leaves the compound empty
    // for a fresh Build.
    EXPECT_EQ(log, (CallLog{"~b", "~a"}));
    action.fail = false;
    EXPECT_TRUE(action.Init());
    EXPECT_EQ(action.GetChildCount(), 2);
    EXPECT_FALSE(action.AddAction(nullptr));
    EXPECT_FALSE(action.AddPicOp(nullptr));
}

class PicOpActionTest : public ::testing::Test {
protected:
    // Filled with 1, so bytes written by an operation stand out. As a fixture member it outlives
    // the actions in the tests.
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(64, 1);
};

TEST_F(PicOpActionTest, EachToggleSwapsThePictureWithOneBackupFileThatDiesWithTheAction)
{
    auto action = std::make_unique<PicOpAction>(new BufferOp(nullptr, buffer, 8, 40, 7));
    ASSERT_TRUE(action->Init());
    // Nothing is backed up until the first toggle, so the size is still zero.
    EXPECT_EQ(action->GetMemorySize(), 0);
    std::vector<std::string> files;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(action->Toggle());
        // Rounds 0 and 2 perform, round 1 reverts.
        const bool performed = round % 2 == 0;
        EXPECT_EQ(action->IsApplied(), performed);
        EXPECT_EQ(buffer[8], performed ? 7 : 1);
        // The region runs from 8 up to but not including 40: 39 is its last byte, 40 must stay
        // untouched, and the backup holds 40 - 8 = 32 bytes.
        EXPECT_EQ(buffer[39], performed ? 7 : 1);
        EXPECT_EQ(buffer[40], 1);
        ASSERT_NE(action->GetBackup(), nullptr);
        EXPECT_EQ(action->GetMemorySize(), 32);  // the real size of the region on disk
        files.push_back(action->GetBackup()->GetFileName().c_str());
    }
    // Older backups are gone; only the one the next toggle restores remains.
    EXPECT_FALSE(FileExists(files[0]));
    EXPECT_FALSE(FileExists(files[1]));
    EXPECT_TRUE(FileExists(files[2]));
    action.reset();
    EXPECT_FALSE(FileExists(files[2]));
}

TEST_F(PicOpActionTest, FailedRestoreKeepsTheOldBackupAndTheState)
{
    // The action owns the operation; the raw pointer is kept to switch the failure on and off and
    // is valid as long as the action lives.
    auto* op = new BufferOp(nullptr, buffer, 0, 16, 9);
    PicOpAction action(op);
    ASSERT_TRUE(action.Toggle());
    const std::string kept = action.GetBackup()->GetFileName().c_str();
    op->failRestore = true;
    EXPECT_FALSE(action.Toggle());
    EXPECT_TRUE(action.IsApplied());
    // The old file is the sole copy of the original bytes, so a failed undo must not replace it.
    // That is what lets the second attempt below succeed.
    EXPECT_EQ(std::string(action.GetBackup()->GetFileName().c_str()), kept);
    op->failRestore = false;
    ASSERT_TRUE(action.Toggle());
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[15], 1);
}

TEST_F(PicOpActionTest, NullOpRefusesEverythingAndRecordsTheOpsRegion)
{
    PicOpAction none(nullptr);
    EXPECT_FALSE(none.Init());
    EXPECT_FALSE(none.Toggle());
    EXPECT_FALSE(none.Apply(false));
    EXPECT_FALSE(none.ChangesPictureSize());
    EXPECT_FALSE(none.ChangesEffectMask());
    EXPECT_TRUE(none.GetChangedRects().empty());

    PicOpAction action(new BufferOp(nullptr, buffer, 2, 5, 3));
    const LW::OperationTargetRects rects = action.GetChangedRects();
    ASSERT_TRUE(rects.Has(LW::TargetLayer));
    // Bytes 2 up to 5 become a rectangle one row high, with right and bottom exclusive. It is
    // known before any toggle.
    EXPECT_EQ(GRect(rects.at(LW::TargetLayer)), GRect(2, 0, 5, 1));
    const LW::LayersChanges changes = action.GetLayersChanges();
    ASSERT_TRUE(changes.Has(-1));
    EXPECT_FALSE(changes.at(-1).pixelsChanged);
}

// Records a value that was already changed; the state is the value itself.
class ValueBackup : public LW::BackupPictureAction {
public:
    ValueBackup(int& value, int before) : BackupPictureAction(nullptr), value(value), before(before)
    {
    }
    GString GetName() const override { return "value"; }
    LW::OperationTargetRects GetChangedRects() const override { return {}; }
    LW::LayersChanges GetLayersChanges() const override { return {}; }
    bool ChangesPictureSize() const override { return false; }
    bool ChangesEffectMask() const override { return false; }
    // Writes the remembered old value, not the current one, because the change was made before the
    // action existed.
    bool SaveInitialState(GTmpFileStream& s) override
    {
        ++initialSaves;
        return s.Write(&before, 4) == 4;
    }
    bool SaveCurrentState(GTmpFileStream& s) override { return s.Write(&value, 4) == 4; }
    bool RestoreState(GTmpFileStream& s) override { return s.Read(&value, 4) == 4; }
    // A reference, so a restored state shows up directly in the test's variable.
    int& value;
    int before;
    int initialSaves = 0;
};

TEST(BackupActionTest, InitSavesOnceAndTogglesSwapTheState)
{
    int value = 20;  // changed from 10 before the action was made
    ValueBackup action(value, 10);
    EXPECT_FALSE(action.Toggle());  // not initialised
    EXPECT_FALSE(action.Apply(false));
    ASSERT_TRUE(action.Init());
    ASSERT_TRUE(action.Init());
    EXPECT_EQ(action.initialSaves, 1);
    // After Init the action counts as applied, since its change is already in the value.
    EXPECT_TRUE(action.IsApplied());
    EXPECT_EQ(action.GetMemorySize(), 4);
    // Saves 20 and restores 10; the next toggle saves 10 and restores 20.
    ASSERT_TRUE(action.Toggle());
    EXPECT_EQ(value, 10);
    EXPECT_FALSE(action.IsApplied());
    ASSERT_TRUE(action.Toggle());
    EXPECT_EQ(value, 20);
}

TEST(PictureActionVectorTest, ClearDeletesNewestFirstAndTakeHandsOver)
{
    // Declared before the list and the two pointers, whose actions still write to it when they are
    // destroyed.
    CallLog log;
    LW::PictureActionVector list;
    for (const char* n : {"a", "b", "c"})
        list.push_back(new LogAction(nullptr, n, log));
    // Taking an action moves ownership out of the list, so Clear deletes b alone while a and c
    // live on.
    std::unique_ptr<LW::PictureAction> first(list.TakeFirst());
    std::unique_ptr<LW::PictureAction> last(list.TakeLast());
    EXPECT_EQ(first->GetName(), "a");
    EXPECT_EQ(last->GetName(), "c");
    list.Clear();
    EXPECT_EQ(log, (CallLog{"~b"}));
    EXPECT_EQ(list.TakeLast(), nullptr);
}

} // namespace
