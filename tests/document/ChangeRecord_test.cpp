/*
 * Checks how the rectangles and flags reported by child actions are folded into one compound
 * record, by operation target and by layer index, and how a list of actions is reduced to one
 * selection or layer rectangle. The merge tests build child records, call MergeChild on an
 * initially empty result and compare keys as well as rectangles. The list tests pass pointers to a
 * small fake action that offers a record and a kind. Indexing a record inserts a missing key, so
 * presence and size are tested before a value is read through the brackets.
 */
#include <gtest/gtest.h>

#include <vector>

#include "document/ChangeRecords.h"
#include "document/LayersChanges.h"
#include "document/OperationTargetRects.h"

using namespace LW;

namespace {

// An action as the collectors see it: its record and its kind.
struct FakeRecordAction {
    OperationTargetRects rects;
    // The neutral default means an action counts as a paint-mode switch only where a test sets it
    // so.
    ActionKind kind = ActionKind::Other;
    OperationTargetRects GetChangedRects() const { return rects; }
    ActionKind GetActionKind() const { return kind; }
};

// Entries are assigned, not united, so a target listed twice would keep its last rectangle.
OperationTargetRects Rects(std::initializer_list<std::pair<OperationTarget, ClipRect>> entries)
{
    OperationTargetRects r;
    for (const auto& [t, rect] : entries)
        r[t] = rect;
    return r;
}

}  // namespace

TEST(ChangeRecord, MissingEntriesAreInsertedEmpty)
{
    OperationTargetRects rects;
    // Has must not create the entry itself; the indexing on the next line does, which is why the
    // same question is asked again afterwards.
    EXPECT_FALSE(rects.Has(TargetSelection));
    EXPECT_TRUE(rects[TargetSelection].IsEmpty());
    EXPECT_TRUE(rects.Has(TargetSelection));

    LayersChanges layers;
    // The record is copied, but the lookup has already inserted key 4 with an empty rectangle and
    // a false flag.
    const LayerChanges c = layers[4];
    EXPECT_TRUE(c.rect.IsEmpty());
    EXPECT_FALSE(c.pixelsChanged);
    EXPECT_TRUE(layers.Has(4));
}

TEST(ChangeRecord, CompoundMergeOfTargets)
{
    const struct {
        std::vector<OperationTargetRects> children;
        OperationTargetRects expected;
    } cases[] = {
        // drawn-over-the-picture rectangles join the whole-picture rectangle
        {{Rects({{TargetOverlay, ClipRect(0, 0, 4, 4)}}),
          Rects({{TargetPicture, ClipRect(10, 10, 20, 20)}})},
         Rects({{TargetPicture, ClipRect(0, 0, 20, 20)}})},
        // each other target keeps its own key
        {{Rects({{TargetLayer, ClipRect(0, 0, 2, 2)}, {TargetSelection, ClipRect(5, 5, 6, 6)}}),
          Rects({{TargetLayer, ClipRect(1, 1, 8, 3)}})},
         Rects({{TargetLayer, ClipRect(0, 0, 8, 3)}, {TargetSelection, ClipRect(5, 5, 6, 6)}})},
        // an overlay alone still reports key 0
        {{Rects({{TargetOverlay, ClipRect(3, 3, 4, 4)}})},
         Rects({{TargetPicture, ClipRect(3, 3, 4, 4)}})},
        // an empty child rectangle leaves the union as it is
        {{Rects({{TargetLayer, ClipRect(1, 1, 3, 3)}}), Rects({{TargetLayer, ClipRect()}})},
         Rects({{TargetLayer, ClipRect(1, 1, 3, 3)}})},
        {{}, OperationTargetRects()},
    };
    for (const auto& c : cases) {
        OperationTargetRects merged;
        for (const auto& child : c.children)
            merged.MergeChild(child);
        // The overlay key must be absent even when an overlay was the sole input: its rectangle
        // moves to the picture key. In the first case (0,0,4,4) and (10,10,20,20) become
        // (0,0,20,20) there.
        EXPECT_FALSE(merged.Has(TargetOverlay));
        // The loop below walks the expected targets alone, so this size check is what catches a
        // surplus one.
        ASSERT_EQ(merged.size(), c.expected.size());
        for (const auto& [t, r] : c.expected) {
            // Asked before the indexing, which would otherwise insert a missing target and blur
            // the failure.
            ASSERT_TRUE(merged.Has(t));
            EXPECT_EQ(static_cast<const GRect&>(merged[t]), static_cast<const GRect&>(r))
                << "target " << int(t);
        }
    }
}

TEST(ChangeRecord, CompoundMergeOfLayers)
{
    // Layer 2 occurs in both children, -1 in the first and 0 in the second, so the merge must end
    // with three keys.
    LayersChanges a, b, merged;
    a[2] = LayerChanges(ClipRect(0, 0, 5, 5), false);
    a[-1] = LayerChanges(ClipRect(1, 1, 2, 2), false);
    b[2] = LayerChanges(ClipRect(5, 5, 9, 9), true);
    b[0] = LayerChanges(ClipRect(), false);
    merged.MergeChild(a);
    merged.MergeChild(b);

    ASSERT_EQ(merged.size(), 3u);
    // (0,0,5,5) and (5,5,9,9) unite to (0,0,9,9), and one true flag among the two children is
    // enough to set the merged one.
    EXPECT_EQ(static_cast<const GRect&>(merged[2].rect), GRect(0, 0, 9, 9));
    EXPECT_TRUE(merged[2].pixelsChanged);
    EXPECT_EQ(static_cast<const GRect&>(merged[-1].rect), GRect(1, 1, 2, 2));
    EXPECT_FALSE(merged[-1].pixelsChanged);
    EXPECT_TRUE(merged[0].rect.IsEmpty());  // inserted as given
    EXPECT_TRUE(merged.AnyPixelsChanged());

    // A true flag is never cleared by a later child.
    LayersChanges c;
    c[2] = LayerChanges(ClipRect(0, 0, 1, 1), false);
    merged.MergeChild(c);
    EXPECT_TRUE(merged[2].pixelsChanged);
    // Merging took a as input and left its own flags false, although layer 2 became true in the
    // result.
    EXPECT_FALSE(a.AnyPixelsChanged());
}

TEST(ChangeRecord, UniteSelectionRects)
{
    // Sized once and not grown later, because the list below holds pointers into this vector.
    std::vector<FakeRecordAction> store(4);
    store[0].rects = Rects({{TargetSelection, ClipRect(0, 0, 2, 2)}});
    store[1].rects = Rects({{TargetLayer, ClipRect(50, 50, 60, 60)}});
    store[2].rects = Rects({{TargetSelection, ClipRect(8, 8, 10, 12)}});
    store[3].rects = Rects({{TargetPicture, ClipRect(0, 0, 100, 100)}});
    std::vector<const FakeRecordAction*> actions;
    for (const auto& a : store)
        actions.push_back(&a);
    // The two selection entries give (0,0,10,12); had the layer or picture entries counted, the
    // right edge would be 60 or 100.
    EXPECT_EQ(static_cast<const GRect&>(UniteSelectionRects(actions)), GRect(0, 0, 10, 12));
    // The vector type is written out because a bare pair of braces gives the template nothing to
    // deduce the action type from.
    EXPECT_TRUE(UniteSelectionRects(std::vector<const FakeRecordAction*>{}).IsEmpty());
}

TEST(ChangeRecord, UniteLayerRectsSkipsPaintModeSwitches)
{
    std::vector<FakeRecordAction> store(4);
    store[0].rects = Rects({{TargetLayer, ClipRect(0, 0, 2, 2)}});
    store[1].rects = Rects({{TargetLayer, ClipRect(0, 0, 500, 500)}});
    store[1].kind = ActionKind::ChangeFxPaintMode;
    store[2].rects = Rects({{TargetSelection, ClipRect(40, 40, 50, 50)}});
    store[3].rects = Rects({{TargetLayer, ClipRect(8, 8, 10, 12)}});
    std::vector<const FakeRecordAction*> actions;
    for (const auto& a : store)
        actions.push_back(&a);
    // The 500 by 500 rectangle of the paint-mode switch and the selection entry are left out, so
    // the first and last layer rectangles alone decide the result.
    EXPECT_EQ(static_cast<const GRect&>(UniteLayerRects(actions)), GRect(0, 0, 10, 12));

    // Only paint-mode switches: nothing.
    std::vector<const FakeRecordAction*> onlySwitches{&store[1], &store[1]};
    EXPECT_TRUE(UniteLayerRects(onlySwitches).IsEmpty());
}
