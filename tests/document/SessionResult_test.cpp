/*
 * Checks the actions that stand for a whole modal session in the undo history: an effect's result,
 * a paint result and one that restores the complete picture. The tests capture the picture, change
 * its pixels directly, capture it again and expect Toggle to switch between the two captures. The
 * old state has to be secured before the change, in an attached effect or in a stream, while the
 * result is built afterwards, when the picture already shows the new state. That is why a first
 * Toggle undoes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeEffect.h"
#include "FakeShell.h"
#include "OpFakes.h"
#include "document/ActnLayer.h"
#include "document/ActnSessionResult.h"
#include "document/ModalSession.h"
#include "document/Object.h"
#include "document/PicOpLayer.h"
#include "document/PicOpSelection.h"
#include "document/Picture.h"
#include "document/Selection.h"
#include "libs/GCL/GTmpFileStream.h"

namespace {

using LW::Layer;
using LW::Object;
using LW::Picture;

// Inverts the colour bytes of r (picture coordinates) in the layer's shown map: what an accepted
// effect or a paint stroke left there.
void Invert(Layer& layer, const GRect& r)
{
    // The rectangle is shifted to layer coordinates and clipped to the map: for the object at (5,
    // 5), (0, 0, 40, 30) becomes (-5, -5, 35, 25) and then (0, 0, 10, 8). The XOR leaves the top
    // byte of each pixel alone.
    PixMapARGB32& map = *layer.GetPixMap();
    const GPoint at = layer.GetPosition();
    const GRect local = GRect::Intersect(GRect(r.left - at.x, r.top - at.y, r.right - at.x, r.bottom - at.y),
                                         GRect(map.GetSize()));
    for (int y = local.top; y < local.bottom; ++y)
        for (int x = local.left; x < local.right; ++x)
            map.GetBits()[std::size_t(y) * map.GetWidth() + x] ^= 0x00FFFFFFu;
}

// A 40 x 30 picture with a selected rectangle (2, 2, 30, 25) and object 1 at (5, 5), 10 x 8,
// smaller than the selection.
class SessionResultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture = std::make_unique<Picture>(GSize(40, 30));
        FillPattern(*picture->GetBackground(), 1);
        auto* obj = new Object(GPoint(5, 5), GSize(10, 8), picture.get());
        FillPattern(*obj, 2);
        // The object lands above the background, so the tests reach it as layer 1 and the
        // background as layer 0.
        ASSERT_TRUE(picture->InsertLayer(obj, -1));
        picture->GetSelection(false)->SelectRectangle(0, GRect(2, 2, 30, 25), 0);
        ASSERT_TRUE(picture->PushDefaultModalSession());
    }

    // The selection as the effect session keeps it from its start.
    std::unique_ptr<GTmpFileStream> SelectionStream() const
    {
        // Has to be called before the selection changes. The caller keeps ownership and lends the
        // results a raw pointer, so the stream must stay alive until the last toggle.
        auto stream = std::make_unique<GTmpFileStream>();
        EXPECT_TRUE(picture->GetSelection(false)->Write(*stream));
        return stream;
    }

    ProgramStrings strings;
    FakeShell shell;
    FakeEffectHost host;
    FakeEffectLog log;
    // Declared last so that it is destroyed first, while the shell, effect host and log still
    // exist.
    std::unique_ptr<Picture> picture;
};

TEST_F(SessionResultTest, EffectResultCoversTheSelectionWithinTheLayerOrTheWholeLayer)
{
    struct Case {
        int index;
        bool selected;
        GRect layerRect;
    };
    // With a selection the expected region is its overlap with the layer: (2, 2, 30, 25) contains
    // the whole object but only part of the background. Without one it is the layer's full
    // rectangle.
    const Case cases[] = {
        {1, true, GRect(5, 5, 15, 13)},  // an object smaller than the selection: its own part
        {1, false, GRect(5, 5, 15, 13)},
        {0, true, GRect(2, 2, 30, 25)},
        {0, false, GRect(0, 0, 40, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + (c.selected ? " selected" : ""));
        // Each case needs a fresh picture, as the previous one left inverted pixels behind; this
        // replaces the picture made before the test body.
        SetUp();
        if (!c.selected) {
            ASSERT_TRUE(picture->ClearSelectionDirect());
        }
        Layer& layer = *picture->GetLayer(c.index);
        // Attached before the pixels change: the selection stream holds no layer pixels, so the
        // effect is the only place the result can get the old ones from.
        ASSERT_TRUE(layer.AttachEffect(new FakeEffect(&log), 0));
        const PictureState before = Capture(*picture);
        auto stream = SelectionStream();
        // Inverts the whole layer, more than the selection, so that pixels outside the result's
        // region can be told apart after the undo.
        Invert(layer, GRect(0, 0, 40, 30));
        const PictureState after = Capture(*picture);
        // This session has an empty history, which makes the result take the full region; a
        // history of nothing but paint mode switches gives an empty one.
        LW::DefaultModalSession session(picture.get());

        LW::ActnEffectModalSessionResult result(picture.get(), c.index, session, stream.get());
        EXPECT_EQ(GRect(result.GetLayerRect()), c.layerRect);
        EXPECT_TRUE(result.GetSelectionRect().IsEmpty());
        EXPECT_EQ(result.GetName(), GString("Fake(Effect)"));
        ASSERT_TRUE(result.Init());
        EXPECT_TRUE(result.IsApplied());
        // Two rectangles and the layer region's pixels, nothing of the selection.
        const GSize s = c.layerRect.Size();
        // 32 bytes for the two rectangles plus 4 per pixel: the 10 x 8 object gives 352, the 28 x
        // 23 selected part of the background 2608.
        EXPECT_EQ(result.GetMemorySize(), 32 + 4 * std::int64_t(s.cx) * s.cy);
        EXPECT_EQ(GRect(result.GetChangedRects().at(LW::TargetPicture)), c.layerRect);
        EXPECT_EQ(GRect(result.GetLayersChanges().at(c.index).rect), c.layerRect);

        ASSERT_TRUE(result.Toggle());
        const PictureState undone = Capture(*picture);
        ASSERT_TRUE(result.Toggle());
        EXPECT_TRUE(SameState(Capture(*picture), after));
        // Outside the layer rect the background keeps the effect's pixels; inside they are back.
        if (c.index == 1 || !c.selected) {
            // The region covers the entire layer here, so undo must bring back the exact earlier
            // state.
            EXPECT_TRUE(SameState(undone, before));
        } else {
            // Pixels are indexed as y * 40 + x: (3, 3) lies inside (2, 2, 30, 25) and is restored,
            // (35, 27) lies outside and stays inverted.
            EXPECT_EQ(undone.layers[0].pixels[3 * 40 + 3], before.layers[0].pixels[3 * 40 + 3]);
            EXPECT_EQ(undone.layers[0].pixels[27 * 40 + 35], after.layers[0].pixels[27 * 40 + 35]);
        }
        layer.DetachEffect(true, false, true);
    }
}

TEST_F(SessionResultTest, PaintModeSwitchesAloneLeaveNoLayerRect)
{
    Layer& layer = *picture->GetLayer(1);
    ASSERT_TRUE(layer.AttachEffect(new FakeEffect(&log), 1));
    auto stream = SelectionStream();
    LW::DefaultModalSession session(picture.get());
    session.GetUndoList().push_back(new LW::ActnChangeFxPaintMode(picture.get(), 1, true));
    LW::ActnEffectModalSessionResult switched(picture.get(), 1, session, stream.get());
    EXPECT_TRUE(switched.GetLayerRect().IsEmpty());
    ASSERT_TRUE(switched.Init());
    // Just the two rectangles, with no pixels saved.
    EXPECT_EQ(switched.GetMemorySize(), 32);

    // A painted region counts, clipped to the layer.
    auto* painted = new LW::PicOpAction(new LW::PicOpFillLayer(picture.get(), 1, GRect(2, 1, 30, 4), GColor()));
    const GRect paintedRect = painted->GetChangedRects().at(LW::TargetLayer);
    session.GetUndoList().push_back(painted);
    LW::ActnEffectModalSessionResult paint(picture.get(), 1, session, stream.get());
    // The expected region comes from the rectangle the fill action itself reports, clipped to the
    // object's place in the picture. The mode switch still in the list adds nothing to it.
    EXPECT_EQ(GRect(paint.GetLayerRect()), GRect::Intersect(paintedRect, GRect(5, 5, 15, 13)));
    // Keeps the comparison above from passing on two empty rectangles.
    EXPECT_FALSE(paint.GetLayerRect().IsEmpty());
}

TEST_F(SessionResultTest, UndoRestoresTheLayerAndTheSelectionRegionsAndRepaintsTheirUnion)
{
    // The session is open on the picture: its selection change is recorded in its own history.
    CallLog calls;
    auto* session = new FakeModalSession(picture.get(), LW::SessionKind::Effect, calls, "fx");
    ASSERT_TRUE(picture->PushModalSession(session));
    Layer& layer = *picture->GetLayer(1);
    ASSERT_TRUE(layer.AttachEffect(new FakeEffect(&log), 0));
    const PictureState before = Capture(*picture);
    auto stream = SelectionStream();
    // Must follow the stream, which has to hold the old selection for undo to restore it.
    ASSERT_TRUE(picture->SelectRectangle(1, GRect(20, 15, 35, 28), 0));
    Invert(layer, GRect(0, 0, 40, 30));
    const PictureState after = Capture(*picture);

    // Built while the session is still open, because the constructor reads that session's history.
    auto* result = new LW::ActnEffectModalSessionResult(picture.get(), 1, *session, stream.get());
    const GRect selectionRect = result->GetSelectionRect();
    // The newly selected rectangle (20, 15, 35, 28) widened by 2 on each side; the old selection
    // is not part of it.
    EXPECT_EQ(selectionRect, GRect(18, 13, 37, 30));
    EXPECT_EQ(GRect(result->GetLayerRect()), GRect(5, 5, 15, 13));
    ASSERT_TRUE(result->Init());
    // The smallest rectangle around both regions: left and top come from the layer's (5, 5), right
    // and bottom from the selection's (37, 30).
    EXPECT_EQ(GRect(result->GetChangedRects().at(LW::TargetPicture)), GRect(5, 5, 37, 30));
    session->result = result;
    // Closing passes the result on to the history below, where one Undo then reverts both the
    // pixels and the selection.
    ASSERT_TRUE(picture->CloseModalSession(1));
    EXPECT_EQ(picture->GetUndoName(), GString("Fake(Effect)"));

    ASSERT_TRUE(picture->Undo());
    EXPECT_TRUE(SameState(Capture(*picture), before));
    ASSERT_TRUE(picture->Redo());
    EXPECT_TRUE(SameState(Capture(*picture), after));
    layer.DetachEffect(true, false, true);
}

TEST_F(SessionResultTest, PaintResultSwapsTheRegionWithTheEffectSource)
{
    Layer& layer = *picture->GetLayer(1);
    ASSERT_TRUE(layer.AttachEffect(new FakeEffect(&log), 1));
    const PictureState before = Capture(*picture);
    const GRect rect(6, 7, 12, 10);
    Invert(layer, rect);
    const PictureState after = Capture(*picture);
    LW::ActnPaintModalSessionResult result(picture.get(), 1, rect, "Penseel");
    ASSERT_TRUE(result.Init());
    EXPECT_EQ(result.GetName(), GString("Penseel"));
    EXPECT_EQ(result.GetLayersChanges().at(1), LW::LayerChanges(rect, true));
    EXPECT_EQ(GRect(result.GetChangedRects().at(LW::TargetLayer)), rect);
    // The second round shows that toggling exchanges pixels rather than copying them one way: both
    // states survive repeated undo and redo.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(result.Toggle());
        EXPECT_TRUE(SameState(Capture(*picture), before));
        ASSERT_TRUE(result.Toggle());
        EXPECT_TRUE(SameState(Capture(*picture), after));
    }
    // A region outside the layer cannot be saved.
    LW::ActnPaintModalSessionResult outside(picture.get(), 1, GRect(0, 0, 8, 8), "Penseel");
    // The rectangle overlaps the object in (5, 5, 8, 8) but sticks out of it; Init refuses it
    // instead of clipping, unlike the effect result, which limits its region to the layer.
    EXPECT_FALSE(outside.Init());
    layer.DetachEffect(true, false, true);
}

TEST_F(SessionResultTest, WholePictureResultAdoptsTheStreamFromTheSessionStart)
{
    const PictureState before = Capture(*picture);
    auto* stream = new GTmpFileStream;
    ASSERT_TRUE(picture->Write(*stream));
    // Removing a layer and altering the background touches more than one layer region, so undo
    // needs the complete state written just before.
    ASSERT_TRUE(picture->RemoveLayerAt(1, true));
    Invert(*picture->GetBackground(), GRect(0, 0, 10, 10));
    const PictureState after = Capture(*picture);

    LW::ActnModalSessionResult result(picture.get(), stream, "Les 3");
    ASSERT_TRUE(result.Init());
    EXPECT_EQ(result.GetName(), GString("Les 3"));
    // Reported as a size change even though the picture stays 40 x 30, and with no changes listed
    // per layer.
    EXPECT_TRUE(result.ChangesPictureSize());
    EXPECT_TRUE(result.GetLayersChanges().empty());
    ASSERT_TRUE(result.Toggle());
    EXPECT_TRUE(SameState(Capture(*picture), before));
    // The stream held only the earlier state, so the first toggle must have saved the current one
    // for this step back.
    ASSERT_TRUE(result.Toggle());
    EXPECT_TRUE(SameState(Capture(*picture), after));

    // Without a stream: an empty state, and the first toggle finds nothing to read.
    LW::ActnModalSessionResult empty(picture.get(), nullptr, "Les 4");
    ASSERT_TRUE(empty.Init());
    // Init accepts the missing stream; the failure shows only here, and the picture must come
    // through it unchanged.
    EXPECT_FALSE(empty.Toggle());
    EXPECT_TRUE(SameState(Capture(*picture), after));
}

} // namespace
