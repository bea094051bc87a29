/*
 * Runs the undoable actions that add and remove layers, replace the tags of a text layer and move
 * the reference point of a deformation. Some tests drive an action directly, with Init before
 * Toggle; others go through the picture's Do, Undo and Redo, which need the modal session pushed
 * in the setup because it holds the undo list. An added layer changes owner with the state of its
 * action: the picture has it while the action is applied, the action while it is not. Destruction
 * listeners make that ownership visible.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeEffect.h"
#include "FakeShell.h"
#include "OpFakes.h"
#include "document/ActnLayerList.h"
#include "document/DeformQuad.h"
#include "document/ModalSession.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/TextObject.h"
#include "document/TextTag.h"
#include "libs/GCL/GFunctor.h"

namespace {

using LW::Layer;
using LW::Object;
using LW::Picture;

// Counts the destruction of the layers it listens to.
struct Deaths {
    int count = 0;
    void Hit(Layer*) { ++count; }
    // The listener points back to this object, so it must outlive the layers it watches.
    void Watch(Layer& layer) { layer.AddDestructionListener(new GFunctor1_void<Deaths, Layer*>(this, &Deaths::Hit)); }
};

// The deformation frame: records the reference points it is given.
class FakeOverlayLayerListActions : public LW::DeformationOverlay {
public:
    // The frame never changes here, so its rectangle can be expected literally as the changed
    // area.
    FakeOverlayLayerListActions() { quad.InitFromRect(GRect(3, 4, 23, 14)); }
    void SetRefPoint(std::uint8_t flag, const P2D& point) override { calls.emplace_back(flag, point); }
    const DeformQuad& GetQuad() const override { return quad; }
    DeformQuad quad;
    std::vector<std::pair<std::uint8_t, P2D>> calls;
};

// The codes of a text layer's chain, head included.
std::string Codes(const Layer& layer)
{
    std::string codes;
    // The cast is unchecked, so the caller must pass a text layer. A zero code is written as '0'
    // to keep the string printable.
    for (const LW::TextTag* t = static_cast<const LW::TextObject&>(layer).GetFirstTag(); t; t = t->next)
        codes += t->code ? char(t->code) : '0';
    return codes;
}

// A 40 x 30 picture with two objects, each with its own pixels.
class LayerListActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture = std::make_unique<Picture>(GSize(40, 30));
        FillPattern(*picture->GetBackground(), 1);
        for (int k = 1; k <= 2; ++k) {
            // The objects become 9 x 6 at (2, 3) and 10 x 6 at (4, 6), so position, size and
            // pixels all tell them apart. Inserted on top, they get index 1 and 2 above the
            // background at 0.
            auto* obj = new Object(GPoint(2 * k, 3 * k), GSize(8 + k, 6), picture.get());
            FillPattern(*obj, std::uint32_t(k + 1));
            ASSERT_TRUE(picture->InsertLayer(obj, -1));
        }
        ASSERT_TRUE(picture->PushDefaultModalSession());
    }

    ProgramStrings strings;
    FakeShell shell;
    FakeEffectHost host;
    std::unique_ptr<Picture> picture;
};

TEST_F(LayerListActionsTest, AddedLayerBelongsToTheActionOnlyWhileItIsOut)
{
    struct Case {
        int toggles;  // 0 never performed, 1 applied, 2 undone
        int deleted;  // with the action
    };
    for (const Case c : {Case{0, 1}, Case{1, 0}, Case{2, 1}}) {
        SCOPED_TRACE(c.toggles);
        Deaths deaths;
        auto* obj = new Object(GPoint(1, 1), GSize(3, 3), picture.get());
        deaths.Watch(*obj);
        {
            // The inner block ends the action's life before the deaths are counted. Two toggles
            // apply and undo, which gives the layer back to the action, so it dies there just as
            // it does when never performed.
            LW::ActnAddLayer add(picture.get(), obj, 3, 1);
            ASSERT_TRUE(add.Init());
            for (int t = 0; t < c.toggles; ++t)
                ASSERT_TRUE(add.Toggle());
        }
        EXPECT_EQ(deaths.count, c.deleted);
        if (c.toggles == 1) {
            EXPECT_EQ(picture->GetLayer(3), obj);
            // After one toggle the picture owns the layer. Removing it with true deletes it while
            // the counter still exists, and leaves three layers again, so that index 3 is valid in
            // the next case.
            ASSERT_TRUE(picture->RemoveLayerAt(3, true));
            EXPECT_EQ(deaths.count, 1);
        }
    }
    LW::ActnAddLayer none(picture.get(), nullptr, 1, 0);
    EXPECT_FALSE(none.Init());
}

TEST_F(LayerListActionsTest, AddedLayerIsActiveAndUndoActivatesTheIndexGiven)
{
    auto* obj = new Object(GPoint(5, 5), GSize(4, 4), picture.get());
    // Index 2 is active beforehand and the action is told to activate 1 after undo, so the two
    // cannot be confused.
    ASSERT_TRUE(picture->SetActiveIndex(2));
    // Inserted between the objects; undo makes index 1 active.
    ASSERT_TRUE(picture->Do(new LW::ActnAddLayer(picture.get(), obj, 2, 1)));
    EXPECT_EQ(picture->GetLayer(2), obj);
    EXPECT_EQ(picture->GetActiveObject(), obj);
    EXPECT_EQ(picture->GetTopModalSession()->GetUndoList().back()->GetChangedRects().at(LW::TargetPicture),
              ClipRect(GRect(5, 5, 9, 9)));
    ASSERT_TRUE(picture->Undo());
    // Undo takes the layer out without destroying it; the redo below must put the same object
    // back, at the same address.
    EXPECT_EQ(picture->GetLayerCount(), 3);
    EXPECT_EQ(picture->GetActiveIndex(), 1);
    ASSERT_TRUE(picture->Redo());
    EXPECT_EQ(picture->GetLayer(2), obj);
    EXPECT_EQ(picture->GetActiveIndex(), 2);
    // Index 0 is the background's: the insert is refused and the action goes, its layer with it.
    Deaths deaths;
    auto* refused = new Object(GPoint(0, 0), GSize(2, 2), picture.get());
    deaths.Watch(*refused);
    // Do takes ownership of the action even when it fails. The action still owns the layer that
    // was not inserted, so both are gone after this line.
    EXPECT_FALSE(picture->Do(new LW::ActnAddLayer(picture.get(), refused, 0, 0)));
    EXPECT_EQ(deaths.count, 1);
    EXPECT_EQ(picture->GetLayerCount(), 4);
}

TEST_F(LayerListActionsTest, TextLayerGoesOnTopAndUndoActivatesTheLayerActiveBefore)
{
    ASSERT_TRUE(picture->SetActiveIndex(1));
    auto* text = new LW::TextObject(nullptr, "Hi", "Arial", 12, GPoint(2, 2), picture.get());
    LW::ActnAddTextLayer* add = new LW::ActnAddTextLayer(picture.get(), text);
    // Both indices are worked out by the constructor: three layers exist, so the text goes to
    // index 3, and layer 1 is active at this moment.
    EXPECT_EQ(add->GetInsertIndex(), 3);
    EXPECT_EQ(add->GetActiveAfterUndo(), 1);
    ASSERT_TRUE(picture->Do(add));
    EXPECT_EQ(picture->GetUndoName(), GString("nieuw tekstobject"));
    EXPECT_EQ(picture->GetActiveIndex(), 3);
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(picture->GetActiveIndex(), 1);
    EXPECT_EQ(picture->GetLayerCount(), 3);
    ASSERT_TRUE(picture->Redo());
    EXPECT_EQ(picture->GetLayer(3), text);
}

TEST_F(LayerListActionsTest, RemovedLayerComesBackFromItsRecordAtTheSameIndexEveryTime)
{
    ASSERT_TRUE(picture->SetActiveIndex(2));
    // The name and transparency are set before the removal, so the layer's record has to carry
    // them as well as the pixels.
    picture->GetLayer(1)->SetName("Eerste");
    picture->GetLayer(1)->SetMixTransp(35);
    const PictureState before = Capture(*picture);
    ASSERT_TRUE(picture->Do(new LW::ActnRemoveLayer(picture.get(), 1)));
    EXPECT_EQ(picture->GetLayerCount(), 2);
    const PictureState removed = Capture(*picture);
    // The second round shows that the record can be used again after a redo has removed the
    // restored layer. Layers are looked up by index each time, not through an old pointer.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(picture->Undo());
        EXPECT_TRUE(SameState(Capture(*picture), before));
        EXPECT_EQ(picture->GetLayer(1)->GetName(), GString("Eerste"));
        // The restored layer becomes the active one, although index 2 was active before the
        // removal.
        EXPECT_EQ(picture->GetActiveIndex(), 1);
        ASSERT_TRUE(picture->Redo());
        EXPECT_TRUE(SameState(Capture(*picture), removed));
    }
}

TEST_F(LayerListActionsTest, RemovalOfTheBackgroundOrOfNoLayerFailsInit)
{
    // With three layers, 0 is the background, 3 is one past the top and -1 is no layer at all. A
    // Toggle after the failed Init must be refused too and leave the list alone.
    for (int index : {0, 3, -1}) {
        LW::ActnRemoveLayer remove(picture.get(), index);
        EXPECT_FALSE(remove.Init()) << index;
        EXPECT_FALSE(remove.Toggle()) << index;
    }
    EXPECT_EQ(picture->GetLayerCount(), 3);
}

TEST_F(LayerListActionsTest, TextLayerChainIsReplacedAndPutBack)
{
    auto* text = new LW::TextObject(nullptr, "ab", "Arial", 12, GPoint(2, 2), picture.get());
    ASSERT_TRUE(picture->InsertLayer(text, -1));
    const std::string oldCodes = Codes(*text);
    LW::TextObject other(nullptr, "xyz", "Arial", 12, GPoint(0, 0), nullptr);
    const std::string newCodes = Codes(other);
    // Without different codes the checks below could not tell a replaced chain from an untouched
    // one.
    ASSERT_NE(oldCodes, newCodes);

    // The old chain passed in is the layer's own and is replaced by this very call, so undo
    // depends on the action having its own copy.
    ASSERT_TRUE(picture->ChangeTextLayer(text, text->GetFirstTag(), other.GetFirstTag()));
    EXPECT_EQ(Codes(*text), newCodes);
    EXPECT_EQ(picture->GetUndoName(), GString("Tekstobject gewijzigd"));
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(Codes(*text), oldCodes);
    ASSERT_TRUE(picture->Redo());
    EXPECT_EQ(Codes(*text), newCodes);

    // Only a text layer takes a chain; a chain that cannot be copied fails Init.
    EXPECT_FALSE(picture->ChangeTextLayer(picture->GetLayer(1), text->GetFirstTag(), other.GetFirstTag()));
    LW::ActnChangeTextLayer changeObject(picture.get(), 1, text->GetFirstTag(), other.GetFirstTag());
    // Layer 1 is a plain object, so applying is refused even when the action is used directly,
    // without the picture's check in front of it.
    EXPECT_FALSE(changeObject.Apply(false));
    LW::ActnChangeTextLayer noChain(picture.get(), 3, nullptr, other.GetFirstTag());
    EXPECT_FALSE(noChain.Init());
    EXPECT_EQ(Codes(*text), newCodes);
}

TEST_F(LayerListActionsTest, ReferencePointMovesBetweenItsTwoStates)
{
    FakeOverlayLayerListActions overlay;
    ASSERT_TRUE(picture->MoveDeformationRefPoint(&overlay, 1, P2D(2, 3), 4, P2D(5.5, 6)));
    ASSERT_TRUE(picture->Undo());
    ASSERT_TRUE(picture->Redo());
    ASSERT_EQ(overlay.calls.size(), 3u);
    // Doing sets the new flag 4, undo the old flag 1 and redo 4 again: one call to the overlay for
    // each step.
    const std::uint8_t flags[] = {4, 1, 4};
    const double xs[] = {5.5, 2, 5.5};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(overlay.calls[k].first, flags[k]) << k;
        EXPECT_EQ(overlay.calls[k].second.x, xs[k]) << k;
    }
    const LW::PictureAction* moved = picture->GetTopModalSession()->GetUndoList().back();
    EXPECT_EQ(moved->GetName(), GString("Draaipunt verplaatsen"));
    const LW::OperationTargetRects rects = moved->GetChangedRects();
    ASSERT_EQ(rects.size(), 1u);
    // Only the overlay is reported as changed, with the frame's rectangle; the picture itself has
    // no entry.
    EXPECT_EQ(rects.at(LW::TargetOverlay), ClipRect(GRect(3, 4, 23, 14)));
    EXPECT_FALSE(picture->MoveDeformationRefPoint(nullptr, 0, P2D(), 0, P2D()));
}

} // namespace
