/*
 * Drives an effect session through a real picture, with the shells and the effect factory replaced
 * by doubles. SetUp paints a 10 x 8 background in one colour and selects a small rectangle, so a
 * pixel inside and one outside tell whether the effect was rendered and where. The tests then open
 * a session, close it as accepted (1) or cancelled (2), and compare the pixels, the selection, the
 * history of the session underneath and the calls the shell received. The doubles have to be
 * installed before the picture is used and must outlive it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeEffect.h"
#include "FakeShell.h"
#include "document/EffectFactory.h"
#include "document/EffectModalSession.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"

namespace {

using namespace LW;

struct Factory : EffectFactory {
    // A null result stands for an effect that cannot be made. The effect gets no log, so these
    // tests judge it by its pixels alone.
    Effect* CreateEffect(EffectId id, int) override { return available ? new FakeEffect(nullptr, id) : nullptr; }
    bool available = true;
};

struct SessionShell : ModalSessionShell {
    SessionShell() { SetModalSessionShell(this); }
    ~SessionShell() override { SetModalSessionShell(nullptr); }
    void UpdateCaption(Picture*) override { ++captions; }
    void CountUsage(const GString& key) override { counted.push_back(key.c_str()); }
    void SetEffectPanelLayer(Layer* layer) override { panel.push_back(layer); }
    void PopToolMode() override { ++pops; }
    int captions = 0;
    int pops = 0;
    std::vector<std::string> counted;
    std::vector<Layer*> panel;
};

class EffectSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The earlier factory is kept so that TearDown can put it back.
        previous = SetEffectFactory(&factory);
        picture = std::make_unique<Picture>(GSize(10, 8));
        GColor c;
        c.SetARGB(0xFF102030u);
        picture->GetBackground()->GetPixMap()->FillRect(GRect(0, 0, 10, 8), c);
        ASSERT_TRUE(picture->PushDefaultModalSession());
        // Leaves no step in the history, which is why the tests can count undo entries from zero.
        ASSERT_TRUE(picture->SelectRectangleDirect(0, GRect(1, 1, 5, 5), 0));
    }
    void TearDown() override
    {
        // The picture goes first, while the factory and both shells it was used with are still
        // installed.
        picture.reset();
        SetEffectFactory(previous);
    }
    // Gives null when the picture refuses the session, so a test can assert on the result
    // directly.
    EffectModalSession* Open()
    {
        auto* s = new EffectModalSession(picture.get(), picture->GetBackground(), 0, 6, -1);
        return picture->PushModalSession(s) ? s : nullptr;
    }
    // The 10 is the width of the picture made in SetUp; the two must change together.
    std::uint32_t Pixel(int x, int y) const { return picture->GetBackground()->GetPixMap()->GetBits()[y * 10 + x]; }
    ModalSession* Bottom() const { return picture->FindModalSession(4); }

    FakeShell shell;
    SessionShell sessionShell;
    Factory factory;
    EffectFactory* previous = nullptr;
    std::unique_ptr<Picture> picture;
};

TEST_F(EffectSessionTest, AcceptedKeepsTheResultRecordsOneActionAndCountsTheSessionsEffect)
{
    EffectModalSession* session = Open();
    ASSERT_TRUE(session);
    // The fake effect complements the colour bytes and keeps alpha: 0xFF102030 becomes 0xFFEFDFCF.
    EXPECT_EQ(Pixel(2, 2), 0xFFEFDFCFu) << "rendered within the selection";
    EXPECT_EQ(Pixel(7, 7), 0xFF102030u);
    EXPECT_STREQ(session->GetCaption().c_str(), "Effect toepassen");
    ASSERT_TRUE(picture->CloseModalSession(1));
    EXPECT_EQ(Pixel(2, 2), 0xFFEFDFCFu);
    EXPECT_FALSE(picture->GetBackground()->GetEffect());
    EXPECT_EQ(Bottom()->GetUndoList().size(), 1u);
    // The 6 passed in Open appears in the key padded to three digits.
    EXPECT_EQ(sessionShell.counted, std::vector<std::string>{"FxApplied006"});
    EXPECT_EQ(sessionShell.panel, std::vector<Layer*>{nullptr});
    EXPECT_EQ(sessionShell.pops, 1);
    // The count runs from the fixture's construction, so caption updates caused by SetUp would be
    // included.
    EXPECT_EQ(sessionShell.captions, 2);
}

// Cancelled (the user gave the effect up, or picked another effect and did not keep this one):
// the layer is as before and no effect step is recorded, but a selection drawn meanwhile stays,
// its step moved onto the picture's history, where undo takes it back.
TEST_F(EffectSessionTest, CancelledRestoresTheLayerAndKeepsASelectionDrawnMeanwhile)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(picture->SelectRectangle(0, GRect(0, 0, 10, 8), 0));
    // While the session is open the step sits in the session's own list; closing moves it down.
    ASSERT_EQ(picture->GetTopModalSession()->GetUndoList().size(), 1u);
    ASSERT_TRUE(picture->CloseModalSession(2));
    EXPECT_EQ(Pixel(2, 2), 0xFF102030u);
    EXPECT_FALSE(picture->GetBackground()->GetEffect());
    EXPECT_EQ(picture->GetSelection()->GetSelectionBounds(), GRect(0, 0, 10, 8));
    EXPECT_EQ(Bottom()->GetUndoList().size(), 1u) << "the selection's step, nothing of the effect";
    EXPECT_TRUE(sessionShell.counted.empty());
    EXPECT_EQ(sessionShell.pops, 1);
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(picture->GetSelection()->GetSelectionBounds(), GRect(1, 1, 5, 5));
    // Sample 0 lies inside the larger rectangle but outside the first one, so the samples are
    // restored and not just the bounds.
    EXPECT_EQ(picture->GetSelection()->GetBits()[0], 0);

    // Without a selection drawn nothing is recorded and the selection is the one from before.
    ASSERT_TRUE(Open());
    ASSERT_TRUE(picture->CloseModalSession(2));
    EXPECT_EQ(picture->GetSelection()->GetSelectionBounds(), GRect(1, 1, 5, 5));
    EXPECT_TRUE(Bottom()->GetUndoList().empty());
    EXPECT_EQ(Bottom()->GetRedoList().size(), 1u) << "the redo list of the bottom session is left alone";
}

TEST_F(EffectSessionTest, WithoutTheEffectTheSessionDoesNotOpen)
{
    factory.available = false;
    EXPECT_FALSE(Open());
    EXPECT_EQ(picture->GetModalSessionCount(), 1);
    EXPECT_FALSE(picture->GetBackground()->GetEffect());
}

TEST_F(EffectSessionTest, SelectionControlsAreLeftAloneOnlyOnTheBackground)
{
    // Not deleted here, since the picture takes the layer in.
    auto* obj = new Object(GPoint(0, 0), GSize(2, 2), picture.get());
    ASSERT_TRUE(picture->InsertLayer(obj, -1));
    // Neither session is pushed; the control queries are answered from the layer given to the
    // constructor.
    const EffectModalSession onBackground(picture.get(), picture->GetBackground(), 0, 6, -1);
    const EffectModalSession onObject(picture.get(), obj, 0, 6, -1);
    // The two flags are the expected IsDisabled answers per layer. Ids 11, 88 and 90 are the ones
    // where the layers differ, and neighbours such as 9 and 10 or 121 and 122 pin the edges of the
    // ranges.
    const struct {
        ControlID id;
        bool background;
        bool object;
    } cases[] = {{0, true, true}, {9, true, true}, {10, false, false}, {11, false, true}, {88, false, true},
                 {89, true, true}, {90, false, true}, {95, false, false}, {121, true, true}, {122, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(onBackground.IsDisabled(c.id), c.background) << int(c.id);
        EXPECT_EQ(onObject.IsDisabled(c.id), c.object) << int(c.id);
    }
    EXPECT_TRUE(onObject.IsShown(36));
    EXPECT_TRUE(onObject.IsHidden(41));
}

} // namespace
