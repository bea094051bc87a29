/*
 * Follows a PaintModalSession from opening to closing on an object layer. The tests open it
 * through the fixture, put points straight into the picture's brush stroke in place of real
 * painting, and close it with mode 1 to accept or 2 to cancel. They then look at the object's
 * effect, the stroke and the undo list of the session beneath.
 */
#include <gtest/gtest.h>

#include <memory>

#include "FakeEffect.h"
#include "FakeShell.h"
#include "document/BrushStroke.h"
#include "document/EffectFactory.h"
#include "document/Object.h"
#include "document/PaintModalSession.h"
#include "document/Picture.h"

namespace {

using namespace LW;

struct FactoryPaintModalSession : EffectFactory {
    Effect* CreateEffect(EffectId id, int) override { return new FakeEffect(nullptr, id); }
};

// Every segment touches the 4 x 4 square at its start point.
struct SquareBrushPaintModalSession : BrushBase {
    void BeginStroke() override {}
    void ResetStroke() override {}
    bool IsStrokeReset() const override { return false; }
    // The end point is ignored, so whether a stroke meets the layer depends only on where its
    // segments start.
    GRect GetSegmentRect(const GPoint& from, const GPoint&, Effect*) override
    {
        return GRect(from.x, from.y, from.x + 4, from.y + 4);
    }
    int GetTipWidth() const override { return 4; }
    int GetTipHeight() const override { return 4; }
    bool PaintSegment(Layer&, int, int, int, int, int, bool) override { return true; }
};

class PaintSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = SetEffectFactory(&factory);
        picture = std::make_unique<Picture>(GSize(40, 30));
        ASSERT_TRUE(picture->PushDefaultModalSession());
        // The layer covers x and y from 10 to 19. The square at (12, 12) lies inside it, while the
        // one at (30, 2) covers x 30 to 33 and misses it.
        object = new Object(GPoint(10, 10), GSize(10, 10), picture.get());
        ASSERT_TRUE(picture->InsertLayer(object, -1));
        ASSERT_TRUE(picture->SetActiveIndex(1));
    }
    void TearDown() override
    {
        picture.reset();
        SetEffectFactory(previous);
    }
    PaintModalSession* Open()
    {
        // The last two arguments come back as the object's mix operation 3 and mix transparency
        // 40.
        auto* s = new PaintModalSession(picture.get(), object, 36, &brush, GString("Paint"), 3, 40);
        return picture->PushModalSession(s) ? s : nullptr;
    }

    FakeShell shell;
    FakeEffectHost host;
    FactoryPaintModalSession factory;
    EffectFactory* previous = nullptr;
    SquareBrushPaintModalSession brush;
    std::unique_ptr<Picture> picture;
    // Handed to the picture by InsertLayer and not deleted here, so it must not be used once the
    // picture is gone.
    Object* object = nullptr;
};

TEST_F(PaintSessionTest, AnAcceptedStrokeOnItsLayerIsRecordedOnce)
{
    const struct {
        const char* what;
        GPoint from;
        std::uint8_t mode;
        std::size_t actions;
    } cases[] = {
        {"on the layer", GPoint(12, 12), 1, 1},
        {"wholly outside the layer", GPoint(30, 2), 1, 0},
        {"cancelled", GPoint(12, 12), 2, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        PaintModalSession* session = Open();
        ASSERT_TRUE(session) << c.what;
        EXPECT_TRUE(session->HasOwnEffect());
        ASSERT_TRUE(object->GetEffect());
        // Opening the session switches paint mode on, which PaintLine requires for paint tools on
        // a layer during an effect session.
        EXPECT_EQ(object->GetEffectPaintMode(), 1);
        EXPECT_EQ(object->GetFxMixOp(), 3);
        EXPECT_EQ(object->GetFxMixTransp(), 40);
        picture->GetBrushStroke().push_back(BrushStrokePoint(c.from, true));
        picture->GetBrushStroke().push_back(BrushStrokePoint(GPoint(c.from.x + 1, c.from.y + 1), false));
        ASSERT_TRUE(picture->CloseModalSession(c.mode)) << c.what;
        // The closed session is gone, so the step is looked up in the session that stays open.
        EXPECT_EQ(picture->FindModalSession(4)->GetUndoList().size(), c.actions) << c.what;
        EXPECT_TRUE(picture->GetBrushStroke().empty());
        // The session's own effect comes off the object however the session ends.
        EXPECT_FALSE(object->GetEffect()) << c.what;
    }
}

TEST_F(PaintSessionTest, InsideAnEffectSessionTheStrokePaintsIntoThatEffect)
{
    // Must be set before Open, since the session decides while opening whether it needs an effect
    // of its own.
    host.sessionActive = true;
    PaintModalSession* session = Open();
    ASSERT_TRUE(session);
    EXPECT_FALSE(session->HasOwnEffect());
    EXPECT_FALSE(object->GetEffect());
    ASSERT_TRUE(picture->CloseModalSession(1));
}

} // namespace
