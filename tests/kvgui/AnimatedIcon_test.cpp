// Animated icons in a skinned button: the frame cut from the strip, the timer-driven animation on
// the manual clock, starting and stopping, refused records and frames past the count.
#include "KVControlTest.h"

#include "kvgui/Controls/KVAnimatedIcon.h"
#include "kvgui/Controls/KVUniButton.h"
#include "platform/win32/WinClock.h"

namespace {

using kvtest::Canvas;
using kvtest::ParentWindow;

// A strip of four 30 x 10 frames, frame i in colour Frame(i), with a magenta hole in each.
COLORREF Frame(int i)
{
    return RGB(40 * (i + 1), 200 - 40 * i, 10);
}

std::unique_ptr<CKV_DIB> Strip()
{
    auto strip = kvtest::Solid(120, 10, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 120; ++x) {
            const COLORREF c = (x % 30 == 15 && y == 5) ? RGB(255, 0, 255) : Frame(x / 30);
            BYTE* p = strip->RowPointer(y) + x * 3;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return strip;
}

IconAnimationSpec Animation(int first, int last, int cycles, int noWrap, int period)
{
    IconAnimationSpec spec;
    spec.values[0] = first;
    spec.values[1] = last;
    spec.values[2] = cycles;
    spec.values[3] = noWrap;
    spec.values[4] = period;
    return spec;
}

class AnimatedIcon : public kvtest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(parent.Make(100, 100, 300, 200));
        ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 10, 90, 50}, &parent, 3));
        KVButtonImages images;
        images.id = 3;
        button.SetImages(images);
        const RECT all{0, 0, 120, 10};
        ASSERT_EQ(button.SetIconBitmap(strip.get(), &all, 4), 1);
        button.SetIconOffset(RECT{5, 6, 0, 0});
    }
    ParentWindow parent;
    CKV_UniButton button;
    std::unique_ptr<CKV_DIB> strip = Strip();
};

TEST_F(AnimatedIcon, DrawsTheCurrentFrameAtTheInsetCorner)
{
    EXPECT_EQ(button.GetIconFrameCount(), 4u);
    button.SetIconFrame(2);
    Canvas canvas(80, 40, RGB(0, 0, 0));
    button.DrawIcon(&canvas.dc);
    EXPECT_EQ(canvas.Count(Frame(2)), 30 * 10 - 1);
    EXPECT_EQ(canvas.Pixel(5, 6), Frame(2));
    EXPECT_EQ(canvas.Pixel(34, 15), Frame(2));
    EXPECT_EQ(canvas.Pixel(35, 6), RGB(0, 0, 0));
    EXPECT_EQ(canvas.Pixel(5 + 15, 6 + 5), RGB(0, 0, 0)); // the magenta hole is left out
    for (int other : {0, 1, 3})
        EXPECT_EQ(canvas.Count(Frame(other)), 0);
    // The icon is part of the button's own drawing.
    Canvas face(80, 40, RGB(0, 0, 0));
    button.DrawButton(&face.dc, RECT{0, 0, 80, 40});
    EXPECT_EQ(face.Count(Frame(2)), 30 * 10 - 1);
    // Frames at or past the count draw nothing.
    button.SetIconFrame(4);
    Canvas none(80, 40, RGB(0, 0, 0));
    button.DrawIcon(&none.dc);
    EXPECT_EQ(none.Count(RGB(0, 0, 0)), 80 * 40);
}

TEST_F(AnimatedIcon, AnimationRunsItsCyclesOnTheTimerAndStopsOnTheLastFrame)
{
    const IconAnimationSpec spec = Animation(1, 3, 2, 0, 50);
    ASSERT_EQ(button.SetIconAnimation(&spec), 1);
    const UINT_PTR id = button.StartIconAnimation();
    EXPECT_EQ(id, kIconTimerId);
    EXPECT_EQ(button.GetIconFrame(), 1u);
    std::vector<unsigned> frames{button.GetIconFrame()};
    for (int step = 0; step < 8; ++step) {
        kvtest::Advance(50);
        frames.push_back(button.GetIconFrame());
    }
    EXPECT_EQ(frames, (std::vector<unsigned>{1, 2, 3, 1, 2, 3, 3, 3, 3}));
    EXPECT_EQ(button.GetIcon()->GetTimerId(), 0u);

    // A cycle of one frame shows that frame and sets no timer, endless or not.
    for (int cycles : {0, 3}) {
        const IconAnimationSpec still = Animation(2, 2, cycles, 0, 50);
        ASSERT_EQ(button.SetIconAnimation(&still), 1);
        EXPECT_EQ(button.StartIconAnimation(), 0u);
        EXPECT_EQ(button.GetIconFrame(), 2u);
        EXPECT_TRUE(lwplatform::test::RunningTimers(button.GetSafeHwnd()).empty());
        button.StopIconAnimation(0);
    }
}

TEST_F(AnimatedIcon, StartTwiceAndStop)
{
    const IconAnimationSpec spec = Animation(1, 3, 0, 0, 50);
    ASSERT_EQ(button.SetIconAnimation(&spec), 1);
    EXPECT_EQ(button.StartIconAnimation(), kIconTimerId);
    kvtest::Advance(100);
    EXPECT_EQ(button.GetIconFrame(), 3u);
    // A second start neither restarts nor resets.
    EXPECT_EQ(button.StartIconAnimation(), kIconTimerId);
    EXPECT_EQ(button.GetIconFrame(), 3u);
    kvtest::Advance(50);
    EXPECT_EQ(button.GetIconFrame(), 1u); // endless cycles wrap to the first frame
    kvtest::Advance(50);
    button.StopIconAnimation(0);
    EXPECT_EQ(button.GetIconFrame(), 2u);
    kvtest::Advance(200);
    EXPECT_EQ(button.GetIconFrame(), 2u);
    button.StartIconAnimation();
    kvtest::Advance(50);
    button.StopIconAnimation(1);
    EXPECT_EQ(button.GetIconFrame(), 1u);
}

TEST_F(AnimatedIcon, RefusedRecordsAndNoWrap)
{
    const IconAnimationSpec good = Animation(0, 1, 0, 0, 40);
    ASSERT_EQ(button.SetIconAnimation(&good), 1);
    for (const IconAnimationSpec& bad : {Animation(0, 4, 0, 0, 50), Animation(3, 2, 0, 0, 50), Animation(-1, 2, 0, 0, 50)})
        EXPECT_EQ(button.SetIconAnimation(&bad), 0);
    EXPECT_EQ(button.SetIconAnimation(nullptr), 0);

    // No wrap: the frame runs on past the count, nothing is drawn, the timer keeps running.
    const IconAnimationSpec noWrap = Animation(2, 3, 0, 1, 20);
    ASSERT_EQ(button.SetIconAnimation(&noWrap), 1);
    button.StartIconAnimation();
    kvtest::Advance(60);
    EXPECT_EQ(button.GetIconFrame(), 5u);
    EXPECT_EQ(button.GetIcon()->GetTimerId(), kIconTimerId);
    Canvas canvas(80, 40, RGB(0, 0, 0));
    button.DrawIcon(&canvas.dc);
    EXPECT_EQ(canvas.Count(RGB(0, 0, 0)), 80 * 40);

    // A part outside the bitmap leaves no strip.
    const RECT outside{100, 0, 130, 10};
    EXPECT_EQ(button.SetIconBitmap(strip.get(), &outside, 1), 0);
    EXPECT_EQ(button.GetIconBitmap(), nullptr);
    CKVAnimatedIconControl windowless;
    EXPECT_EQ(windowless.GetIconFrameCount(), 0u);
    EXPECT_EQ(windowless.InvalidateIcon(), 0);
    EXPECT_EQ(windowless.StartIconAnimation(), 0u);
}

} // namespace
