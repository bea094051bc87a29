/*
 * Checks how a Picture keeps its layers in order and how changes pass through Do, Undo and the
 * stack of modal sessions. The fixture's picture has the default session pushed and reports to a
 * callback that records names and size flags, while fake actions and sessions write each step to a
 * shared log. Comparing the log with an expected sequence shows both the order of calls and when
 * things are deleted. The layer tests use a separate picture of their own and change it directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FakeEffect.h"
#include "FakeShell.h"
#include "document/Layer.h"
#include "document/ModalSession.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "tests/document/LambdaFunctor.h"

namespace {

using LW::Object;
using LW::Picture;

class PictureDoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture = std::make_unique<Picture>(GSize(16, 16));
        ASSERT_TRUE(picture->PushDefaultModalSession());
        // The name is copied into a string because the action may be deleted before the test looks
        // at the list.
        picture->SetChangeCallback(new LambdaFunctor2<Picture*, LW::PictureAction*>([this](Picture*, LW::PictureAction* a) {
            notified.push_back(a->GetName().c_str());
            sizeFlags.push_back(a->ChangesPictureSize());
        }));
    }
    bool Has(const std::string& entry) const
    {
        return std::find(log.begin(), log.end(), entry) != log.end();
    }

    ProgramStrings strings;
    FakeShell shell;
    CallLog log;
    std::vector<std::string> notified;
    std::vector<bool> sizeFlags;
    // Declared last so that it is destroyed first: closing its sessions still writes to the log
    // and uses the shell, which must outlive it.
    std::unique_ptr<Picture> picture;
};

TEST_F(PictureDoTest, TheBackgroundNeverLeavesTheBottom)
{
    Picture p(GSize(8, 8));
    Object* a = new Object(GPoint(0, 0), GSize(2, 2), nullptr);
    Object* b = new Object(GPoint(0, 0), GSize(2, 2), nullptr);
    ASSERT_TRUE(p.InsertLayer(a, 1));
    ASSERT_TRUE(p.InsertLayer(b, 2));
    LW::Layer* background = p.GetBackground();

    // A local object will do because the insert must be refused. If it were accepted, the picture
    // would own something that was not allocated with new.
    Object stray(GPoint(0, 0), GSize(1, 1), nullptr);
    EXPECT_FALSE(p.InsertLayer(&stray, 0));
    struct Move {
        int from, to;
        bool ok;
    };
    // With three layers the valid indexes are 0 to 2. The one permitted move comes last, so each
    // refused one is tried on the original order; it then swaps a and b.
    for (const Move& m : {Move{0, 1, false}, Move{2, 0, false}, Move{0, 0, false},
                          Move{1, 3, false}, Move{-1, 1, false}, Move{1, 2, true}}) {
        SCOPED_TRACE(::testing::Message() << m.from << " -> " << m.to);
        EXPECT_EQ(p.ChangeLayerOrderDirect(m.from, m.to), m.ok);
        EXPECT_EQ(p.GetLayer(0), background);
    }
    EXPECT_EQ(p.IndexOf(a), 2);
    EXPECT_EQ(p.IndexOf(b), 1);
    EXPECT_FALSE(p.RemoveLayerAt(0, true));
    EXPECT_FALSE(p.RemoveLayerAt(3, true));
    EXPECT_FALSE(p.RemoveLayerDirect(background, false));
    EXPECT_EQ(p.GetLayerCount(), 3);
    // With false the layer is taken out but not deleted, so the test takes over ownership in the
    // next line. With true, as for b below, the picture disposes of it.
    ASSERT_TRUE(p.RemoveLayerDirect(a, false));
    std::unique_ptr<LW::Layer> taken(a);
    ASSERT_TRUE(p.RemoveLayerAt(1, true));
    EXPECT_EQ(p.GetLayerCount(), 1);
    EXPECT_EQ(p.GetLayer(0), background);
}

TEST_F(PictureDoTest, ActiveObjectHitTestsAndFlatten)
{
    Picture p(GSize(8, 8));
    int activeChanges = 0;
    p.SetActiveCallback(new LambdaFunctor1<Picture*>([&](Picture*) { ++activeChanges; }));
    auto* low = new Object(GPoint(0, 0), GSize(4, 4), nullptr);
    auto* high = new Object(GPoint(2, 2), GSize(4, 4), nullptr);
    low->Fill(GColor(255, 0, 0, 255));
    high->Fill(GColor(0, 255, 0, 255));
    ASSERT_TRUE(p.InsertLayer(low, -1));
    ASSERT_TRUE(p.InsertLayer(high, -1));

    // The objects overlap from (2, 2) to (4, 4), and there the upper one wins. ObjectAt does not
    // answer the background, while GetObjectsAt lists it last.
    EXPECT_EQ(p.ObjectAt(GPoint(3, 3)), high);
    EXPECT_EQ(p.ObjectAt(GPoint(1, 1)), low);
    EXPECT_EQ(p.ObjectAt(GPoint(7, 7)), nullptr);
    EXPECT_EQ(p.GetObjectsAt(GPoint(3, 3)),
              (std::vector<LW::Layer*>{high, low, p.GetBackground()}));

    ASSERT_TRUE(p.SetActiveIndex(2));
    ASSERT_TRUE(p.SetActiveIndex(2));  // no change, no notification
    EXPECT_EQ(activeChanges, 1);
    EXPECT_FALSE(p.SetActiveIndex(3));
    EXPECT_EQ(p.GetCurrentLayer(), high);
    EXPECT_EQ(p.GetObject(0), nullptr);

    // Removing the active object makes the background current first.
    high->SetVisible(false);
    ASSERT_TRUE(p.SetActiveIndex(1));
    ASSERT_TRUE(p.RemoveLayerDirect(low, true));
    EXPECT_EQ(p.GetActiveObject(), nullptr);
    EXPECT_EQ(p.GetCurrentLayer(), p.GetBackground());

    // A hidden object is dropped without being drawn.
    p.GetBackground()->Fill(GColor(0, 0, 255, 255));
    const std::uint32_t before = p.GetBackground()->GetColorAt(GPoint(3, 3)).ToColorRef();
    ASSERT_TRUE(p.Flatten());
    EXPECT_EQ(p.GetLayerCount(), 1);
    EXPECT_EQ(p.GetBackground()->GetColorAt(GPoint(3, 3)).ToColorRef(), before);
}

TEST_F(PictureDoTest, PixelChangeKeepsTheDeformationOfTheLayerForUndo)
{
    LW::Layer* bg = picture->GetBackground();
    bg->SetDeformedSource(new PixMapARGB32(GSize(16, 16)));
    DeformQuad quad;
    quad.InitFromRect(GRect(0, 0, 16, 16));
    // A corner outside the 16 x 16 layer makes this quad differ from a plain rectangle, so Undo
    // can be seen to bring back this very deformation.
    quad.SetCorner(2, P2D{20.0, 18.0});
    bg->SetDeformation(quad);

    auto* paint = new LogAction(picture.get(), "paint", log);
    // Names the layer whose pixels the action says it changes, which is what makes Do save and
    // then drop that layer's deformation.
    paint->pixelLayer = 0;
    ASSERT_TRUE(picture->Do(paint));
    EXPECT_EQ(picture->GetUndoName(), "paint");  // the wrapper answers the action's name
    EXPECT_EQ(bg->GetDeformedSource(), nullptr);
    EXPECT_EQ(notified, (std::vector<std::string>{"paint"}));

    ASSERT_TRUE(picture->Undo());
    ASSERT_NE(bg->GetDeformedSource(), nullptr);
    EXPECT_EQ(bg->GetDeformedSource()->GetWidth(), 16);
    EXPECT_EQ(bg->GetDeformation().GetCorner(2).x, 20.0);
    // In the log "+" stands for applying and "-" for taking back, so the action ran once each way.
    // Redo then drops the restored deformation again.
    EXPECT_EQ(log, (CallLog{"paint+", "paint-"}));
    ASSERT_TRUE(picture->Redo());
    EXPECT_EQ(bg->GetDeformedSource(), nullptr);
}

TEST_F(PictureDoTest, FailedWrappingTakesTheChangeBackAndReportsFailure)
{
    // The action claims pixels of a layer the picture does not have: its deformation cannot
    // be saved.
    auto* bad = new LogAction(picture.get(), "bad", log);
    bad->pixelLayer = 7;
    // Cleared first, so that a mark found afterwards can only come from Do.
    picture->SetModified(false);
    EXPECT_FALSE(picture->Do(bad));
    // The change is applied, taken back and the action deleted. Do owns the action even when it
    // fails, so the caller must not touch it again.
    EXPECT_EQ(log, (CallLog{"bad+", "bad-", "~bad"}));
    EXPECT_FALSE(picture->CanUndo());
    EXPECT_FALSE(picture->IsModified());
    EXPECT_TRUE(notified.empty());

    // Where the change cannot be taken back, the picture is marked and the window told.
    log.clear();
    auto* stuck = new LogAction(picture.get(), "stuck", log);
    stuck->pixelLayer = 7;
    stuck->failRevert = true;
    EXPECT_FALSE(picture->Do(stuck));
    EXPECT_TRUE(picture->IsModified());
    EXPECT_EQ(notified, (std::vector<std::string>{"stuck"}));
    EXPECT_FALSE(picture->CanUndo());
}

TEST_F(PictureDoTest, ClosingWithAFailedWrapRevertsTheResultButReportsClosed)
{
    auto* session = new FakeModalSession(picture.get(), LW::SessionKind::Paint, log, "paint");
    ASSERT_TRUE(picture->PushModalSession(session));
    EXPECT_EQ(shell.srv.GetTop(), session);
    auto* result = new LogAction(picture.get(), "strokes", log);
    result->pixelLayer = 9;
    // The action is applied beforehand, because a session hands over its result with the change
    // already in the picture.
    ASSERT_TRUE(result->Toggle());
    session->result = result;
    log.clear();
    // Layer 9 does not exist, so the result cannot be wrapped: it is taken back and deleted. The
    // session is gone all the same, hence true, and the callback is still told of the strokes.
    EXPECT_TRUE(picture->CloseModalSession(1));
    EXPECT_EQ(picture->GetModalSessionCount(), 1);
    EXPECT_EQ(shell.srv.GetTop(), picture->GetTopModalSession());
    EXPECT_TRUE(Has("strokes-"));
    EXPECT_TRUE(Has("~strokes"));
    EXPECT_EQ(notified, (std::vector<std::string>{"strokes"}));
    EXPECT_FALSE(picture->CanUndo());
}

TEST_F(PictureDoTest, ClosingQuestionAndTheBottomSession)
{
    auto* crop = new FakeModalSession(picture.get(), LW::SessionKind::Crop, log, "crop");
    crop->question = "Crop?";
    ASSERT_TRUE(picture->PushModalSession(crop));
    shell.answer = LW::QuestionAnswer::Cancel;
    // Argument 0 puts the session's question to the user. Cancel keeps the session on top; No
    // closes it and discards its work.
    EXPECT_FALSE(picture->CloseModalSession(0));
    EXPECT_EQ(picture->GetTopModalSession(), crop);
    EXPECT_EQ(shell.questions, (std::vector<std::string>{"Crop?"}));

    shell.answer = LW::QuestionAnswer::No;
    EXPECT_TRUE(picture->CloseModalSession(0));
    EXPECT_TRUE(Has("discard crop"));
    // No result: the whole picture is reported, without a size change.
    EXPECT_EQ(sizeFlags, (std::vector<bool>{false}));
    EXPECT_EQ(GRect(picture->GetDirtyRect()), GRect(0, 0, 16, 16));

    // The bottom session stays: the picture still takes changes.
    EXPECT_TRUE(picture->CloseModalSession(1));
    EXPECT_EQ(picture->GetModalSessionCount(), 1);
    EXPECT_TRUE(picture->Do(new LogAction(picture.get(), "later", log)));
}

TEST_F(PictureDoTest, DestroyingThePictureClosesEverySessionTopmostFirst)
{
    ASSERT_TRUE(picture->PushModalSession(
        new FakeModalSession(picture.get(), LW::SessionKind::Effect, log, "fx")));
    ASSERT_TRUE(picture->Do(new LogAction(picture.get(), "in-fx", log)));
    ASSERT_TRUE(picture->PushModalSession(
        new FakeModalSession(picture.get(), LW::SessionKind::TextTool, log, "text")));
    ASSERT_EQ(shell.srv.GetSessions().size(), 3u);  // the default session too
    log.clear();
    // The action done in the fx session may have been reported already; only calls made during
    // destruction should count.
    notified.clear();
    picture.reset();
    // The text session was pushed last and goes first. Each one is discarded, ended and then
    // deleted, and the action done inside fx is deleted before fx ends.
    EXPECT_EQ(log, (CallLog{"discard text", "end text", "~text", "discard fx", "~in-fx",
                            "end fx", "~fx"}));
    EXPECT_TRUE(shell.srv.GetSessions().empty());
    EXPECT_TRUE(notified.empty());
}

} // namespace
