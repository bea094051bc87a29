// The frame panel: activation order and its listener, all windows maximized or restored together,
// removing windows, closing all, and the cascade and grid arrangements with their guards.
#include "tests/app/PicFrameTestSupport.h"

namespace {

// Drives a frame panel with real picture windows and compares window rectangles, activity and
// order after each command. The panel gives its frames in two orders, by creation and by latest
// activation, and the tests hold both against the vector that MakeFrames returns. Each new frame
// becomes the active one, so three frames start out in the order last, middle, first.
class FramePanelTest : public PicFrameTest {
protected:
    std::vector<TPicFrame*> MakeFrames(int n)
    {
        std::vector<TPicFrame*> made;
        for (int i = 0; i < n; ++i)
            made.push_back(NewFrame(SolidPicture(300, 200, 0xFF808080), GRect(10 * i, 10 * i, 10 * i + 300, 10 * i + 250)));
        return made;
    }
};

struct ActivationLog : GFunctorBase1_void<TPicFrame*> {
    explicit ActivationLog(std::vector<TPicFrame*>& log) : log(log) {}
    void operator()(TPicFrame* f) override { log.push_back(f); }
    // No two logs count as equal, not even a log and itself.
    bool Equals(const GFunctorBase1_void<TPicFrame*>&) const override { return false; }
    std::vector<TPicFrame*>& log;
};

TEST_F(FramePanelTest, ActivationKeepsTheOrderAndTellsTheListener)
{
    std::vector<TPicFrame*> heard;
    panel->SetActivationListener(new ActivationLog(heard));
    const auto f = MakeFrames(3);
    EXPECT_EQ(panel->GetActivationOrder(), (FrameVector{f[2], f[1], f[0]}));
    EXPECT_EQ(panel->GetFrames(), (FrameVector{f[0], f[1], f[2]}));
    panel->ActivateFrame(f[0]);
    EXPECT_EQ(panel->GetActivationOrder(), (FrameVector{f[0], f[2], f[1]}));
    EXPECT_EQ(panel->GetActiveFrame(), f[0]);
    EXPECT_TRUE(f[0]->IsActive());
    EXPECT_FALSE(f[2]->IsActive());
    panel->ActivateFrame(f[0]); // already active: nothing
    // Three entries come from creating the frames and one from the first call for f[0]; the
    // repeated call adds none.
    EXPECT_EQ(heard, (std::vector<TPicFrame*>{f[0], f[1], f[2], f[0]}));
    EXPECT_EQ(panel->FindFrame(f[1]->GetPicture()), f[1]);
    EXPECT_EQ(panel->FindFrame(nullptr), nullptr);
    EXPECT_EQ(panel->GetFrameCount(), 3);
    // The log writes into a vector local to this test, so it must be detached before that vector
    // goes.
    panel->SetActivationListener(nullptr);
}

TEST_F(FramePanelTest, MaximizingOneMaximizesAllAndRestoringOneRestoresAll)
{
    const auto f = MakeFrames(3);
    f[1]->SetWindowState(SkinForm::StateMaximized);
    for (TPicFrame* frame : f) {
        EXPECT_TRUE(frame->IsMaximized());
        EXPECT_EQ(frame->GetSize(), GSize(1000, 700));
    }
    f[2]->SetWindowState(SkinForm::StateNormal);
    for (TPicFrame* frame : f)
        EXPECT_FALSE(frame->IsMaximized());
    EXPECT_EQ(f[0]->GetBoundsRect(), GRect(0, 0, 300, 250));
    // A maximized window follows the panel's size.
    f[0]->SetWindowState(SkinForm::StateMaximized);
    // Resized while all three are maximized; f[2] is checked although the state was set on f[0].
    panel->SetBounds(0, 0, 900, 600);
    EXPECT_EQ(f[2]->GetSize(), GSize(900, 600));
    panel->RestoreActive();
    EXPECT_FALSE(f[2]->IsMaximized());
}

TEST_F(FramePanelTest, RemovingTheActiveWindowActivatesThePreviousOneAndOthersLeaveItAlone)
{
    RecordingMainForm main;
    const auto f = MakeFrames(3); // order f2, f1, f0
    panel->ActivateFrame(f[0]);   // order f0, f2, f1
    ASSERT_TRUE(f[1]->CloseWindow()); // not active: f0 stays
    PumpMessages();
    EXPECT_EQ(panel->GetActiveFrame(), f[0]);
    EXPECT_EQ(panel->GetActivationOrder(), (FrameVector{f[0], f[2]}));
    ASSERT_TRUE(panel->CloseActive());
    PumpMessages();
    EXPECT_EQ(panel->GetActiveFrame(), f[2]);
    EXPECT_TRUE(f[2]->IsActive());
    main.allowClose = false;
    EXPECT_FALSE(panel->CloseAll());
    EXPECT_EQ(panel->GetFrameCount(), 1);
    main.allowClose = true;
    EXPECT_TRUE(panel->CloseAll());
    PumpMessages();
    EXPECT_EQ(panel->GetFrameCount(), 0);
    EXPECT_EQ(panel->GetActiveFrame(), nullptr);
}

TEST_F(FramePanelTest, GridTakesTheFewestRowsWhoseCellsAreNotTallerThanWide)
{
    // Five windows in 1000 x 600: one row gives cells of 200 x 600, taller than wide; two rows
    // need three columns and give 333 x 300, which fits. In 400 x 1000 three windows need three
    // rows, since two still give 200 x 500.
    const struct {
        int n, w, h, columns, rows;
    } cases[] = {{5, 1000, 600, 3, 2}, {3, 400, 1000, 1, 3}, {1, 500, 500, 1, 1}, {4, 1000, 700, 2, 2}};
    for (const auto& c : cases) {
        panel->SetBounds(0, 0, c.w, c.h);
        const auto f = MakeFrames(c.n);
        panel->TileGrid();
        const int cw = c.w / c.columns, ch = c.h / c.rows;
        for (int k = 0; k < c.n; ++k) {
            // Filled row by row: with three columns, window 4 lands in row 1, column 1.
            const int i = k / c.columns, j = k % c.columns;
            EXPECT_EQ(f[static_cast<std::size_t>(k)]->GetBoundsRect(), GRect(j * cw, i * ch, j * cw + cw, i * ch + ch))
                << c.n << " in " << c.w << "x" << c.h << " window " << k;
        }
        // The next case must arrange only its own windows.
        for (TPicFrame* frame : f)
            delete frame;
    }
}

TEST_F(FramePanelTest, CascadeWrapsAfterTenAndSideBySideAndBelowSplitThePanel)
{
    panel->SetBounds(0, 0, 1000, 700);
    const auto f = MakeFrames(12);
    f[3]->SetWindowState(SkinForm::StateMaximized);
    panel->Cascade();
    // Nine steps of 20 reach 180; the eleventh window starts again at 0.
    const int offsets[] = {0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 0, 20};
    for (int k = 0; k < 12; ++k) {
        EXPECT_FALSE(f[static_cast<std::size_t>(k)]->IsMaximized());
        // The size leaves room for the largest offset: 1000 - 180 = 820 and 700 - 180 = 520.
        EXPECT_EQ(f[static_cast<std::size_t>(k)]->GetBoundsRect(),
                  GRect(offsets[k], offsets[k], offsets[k] + 820, offsets[k] + 520))
            << k;
    }
    for (std::size_t k = 3; k < 12; ++k)
        delete f[k];
    panel->TileSideBySide();
    // 1000 / 3 is 333 in whole numbers, so the third window spans 666 to 999 and one column stays
    // free.
    EXPECT_EQ(f[2]->GetBoundsRect(), GRect(666, 0, 999, 700));
    panel->TileOneBelowOther();
    EXPECT_EQ(f[1]->GetBoundsRect(), GRect(0, 233, 1000, 466));
}

TEST_F(FramePanelTest, ArrangementsDoNothingInAPanelWithoutArea)
{
    const auto f = MakeFrames(3);
    panel->SetBounds(0, 0, 1000, 0);
    ASSERT_EQ(panel->GetHeight(), 0);
    // Taken after the panel was flattened, so only the arrangements can cause a difference.
    const GRect before = f[1]->GetBoundsRect();
    panel->TileGrid();
    panel->Cascade();
    panel->TileOneBelowOther();
    EXPECT_EQ(f[1]->GetBoundsRect(), before);
}

} // namespace
