// The effect preview box with its worker: what the after view shows for the requested view (zoom
// steps, centring over the checkerboard, transparent and opaque pixels), which source rows the
// effect computes, that the latest request wins, that boxes never wake each other and that a
// closed or stopped box stops its worker and reads nothing of the caller's afterwards; panning,
// resizing and the small-box guard.
#include "ControlsTestSupport.h"

#include "controls/PreviewBoxEx3.h"

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace {

class PreviewBoxTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        TPreviewBoxEx3::SetSinglePreview(false);
    }
    void TearDown() override
    {
        TPreviewBoxEx3::SetSinglePreview(false);
        ControlsTest::TearDown();
    }

    // A box in the test's form (client 400 x 300).
    TPreviewBoxEx3* MakeBox()
    {
        auto* box = new TPreviewBoxEx3(Form(400, 300));
        box->SetParent(Form());
        return box;
    }

    // Pumps messages until the box's worker has nothing more to do and its result is shown.
    static void WaitIdle(TPreviewBoxEx3& box)
    {
        for (int i = 0; i < 20000; ++i) {
            PumpMessages();
            if (box.RenderIdle())
                return;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        FAIL() << "the preview's worker did not finish";
    }

    static TBitmap* After(TPreviewBoxEx3& box) { return box.AfterImage()->Picture()->Bitmap(); }
};

// Box 200 x 150 in the double view: views of 80 x 100. A 40 x 30 picture shown with a view
// rectangle of the view's size (1:1) is centred with
// offsets (-20, -35); the margin shows 16-pixel squares of 204 and 255 grey, 204 at the corner.
TEST_F(PreviewBoxTest, EffectViewIsCentredOverTheCheckerboardAndDrawnThroughTheTables)
{
    auto source = Ramp(40, 30);
    source->GetBits()[0] &= 0x00FFFFFFu; // (0, 0) fully transparent
    RecordingProvider provider;
    provider.amount = 7;
    TPreviewBoxEx3* box = MakeBox();
    box->SetEffectPreview(GRect(0, 0, 79, 99), source.get(), nullptr, 0, 0, &provider, 200, 150, 0, 0);
    WaitIdle(*box);

    EXPECT_EQ(box->Zoom(), 15);
    EXPECT_EQ(box->ViewWidth(), 80);
    EXPECT_EQ(box->ViewHeight(), 100);
    EXPECT_EQ(box->ViewOffsetX(), -20);
    EXPECT_EQ(box->ViewOffsetY(), -35);
    TBitmap* after = After(*box);
    EXPECT_EQ(BitmapRgb(after, 0, 0), 0xCCCCCCu);
    EXPECT_EQ(BitmapRgb(after, 16, 0), 0xFFFFFFu);
    EXPECT_EQ(BitmapRgb(after, 16, 16), 0xCCCCCCu);
    EXPECT_EQ(BitmapRgb(after, 79, 99), 0xCCCCCCu); // squares (4, 6): even
    // (20, 35) shows the transparent source pixel (0, 0): the checkerboard (square (1, 2), 255).
    EXPECT_EQ(BitmapRgb(after, 20, 35), 0xFFFFFFu);
    // Opaque pixels: the effect's blue + 7, red through the inverted table, green as it is.
    for (auto [x, y] : {std::pair{1, 0}, std::pair{39, 29}, std::pair{17, 4}}) {
        const std::uint32_t expected = (static_cast<std::uint32_t>(255 - x) << 16) | (y << 8) | ((x + y + 7) & 255);
        EXPECT_EQ(BitmapRgb(after, 20 + x, 35 + y), expected) << x << "," << y;
    }
    // The before view shows the source through the same tables.
    EXPECT_EQ(BitmapRgb(box->BeforeImage()->Picture()->Bitmap(), 21, 35), (254u << 16) | 1u);
}

// Rectangle sizes relative to the 80 x 100 view give the zoom step; the label names the ratio.
TEST_F(PreviewBoxTest, ViewRectangleChoosesTheZoomStep)
{
    auto source = Ramp(2000, 2000);
    TestEnv env;
    TPreviewBoxEx3* box = MakeBox();
    struct Case {
        int width, height, zoom;
        const char* label;
    };
    const Case cases[] = {
        {80, 100, 15, "1:1"}, {40, 50, 14, "1:2"}, {96, 100, 16, "2:1"}, {240, 10, 18, "4:1"},
        {1999, 1999, 30, "16:1"}, {3, 3, 0, "1:16"}, {8, 1, 6, "1:10"},
    };
    for (const Case& c : cases) {
        box->SetImages(GRect(0, 0, c.width - 1, c.height - 1), source.get(), source.get(), &env, 200, 150, 0, 0);
        EXPECT_EQ(box->Zoom(), c.zoom) << c.width << "x" << c.height;
        EXPECT_EQ(box->ZoomBar()->Position(), c.zoom);
        EXPECT_STREQ(box->ZoomLabel()->Caption().c_str(), c.label);
        // The ratio's text, in the label's font, ends before the mix caption below the after
        // view begins: the two never run together.
        TBitmap measure(1, 1);
        measure.Canvas()->Font()->Assign(*box->ZoomLabel()->Font());
        const int textRight = box->ZoomLabel()->Left() + measure.Canvas()->TextWidth(box->ZoomLabel()->Caption());
        EXPECT_LT(textRight, box->MixCaption()->Left()) << c.label;
    }
    WaitIdle(*box);
}

TEST_F(PreviewBoxTest, ZoomButtonsStopAtTheEndsAndSetZoomOnlyClamps)
{
    auto source = Ramp(100, 100);
    TestEnv env;
    TPreviewBoxEx3* box = MakeBox();
    box->SetImages(GRect(0, 0, 2, 2), source.get(), source.get(), &env, 200, 150, 0, 0);
    ASSERT_EQ(box->Zoom(), 0);
    ClickControl(box->ZoomInButton());
    EXPECT_EQ(box->ZoomBar()->Position(), 0);
    ClickControl(box->ZoomOutButton());
    EXPECT_EQ(box->ZoomBar()->Position(), 1);
    EXPECT_STREQ(box->ZoomLabel()->Caption().c_str(), "1:15");
    box->ZoomBar()->SetPosition(30);
    ClickControl(box->ZoomOutButton());
    EXPECT_EQ(box->ZoomBar()->Position(), 30);

    box->SetZoom(40);
    EXPECT_EQ(box->Zoom(), 30);
    box->SetZoom(-3);
    EXPECT_EQ(box->Zoom(), 0);
    EXPECT_EQ(box->ZoomBar()->Position(), 30); // the bar and the view are not touched
    WaitIdle(*box);
}

// Magnified, every view column (the rightmost included) shows the effect, and each source row is
// computed once, over the columns shown, however many view rows show it; reduced, only the rows
// the view shows are computed.
TEST_F(PreviewBoxTest, EffectIsComputedOnceForEachShownSourceRow)
{
    auto source = Ramp(300, 300);
    RecordingProvider provider;
    provider.amount = 50;
    TPreviewBoxEx3* box = MakeBox();
    // 1:3 (step 13): 80 view columns show source columns offset .. offset + 26.
    box->SetEffectPreview(GRect(100, 100, 125, 132), source.get(), nullptr, 0, 0, &provider, 200, 150, 0, 0);
    WaitIdle(*box);
    ASSERT_EQ(box->Zoom(), 13);

    const int sx = (box->ViewOffsetX() * 65536 / 3) >> 16;
    const int sy = (box->ViewOffsetY() * 65536 / 3) >> 16;
    std::multiset<int> rows;
    for (const GRect& r : provider.Rects()) {
        EXPECT_EQ(r.left, sx);
        EXPECT_EQ(r.right, sx + 27);
        for (int y = r.top; y < r.bottom; ++y)
            rows.insert(y);
    }
    // View rows 0..99 show source rows sy .. sy + 32, each computed once.
    EXPECT_EQ(rows.size(), 33u);
    EXPECT_EQ(std::set<int>(rows.begin(), rows.end()).size(), 33u);
    EXPECT_EQ(*rows.begin(), sy);
    TBitmap* after = After(*box);
    for (int i : {0, 99})
        for (int j : {0, 78, 79}) {
            const int x = sx + ((j * (65536 / 3)) >> 16);
            const int y = sy + ((i * (65536 / 3)) >> 16);
            EXPECT_EQ(BitmapRgb(after, j, i) & 0xFFu, static_cast<std::uint32_t>((x + y + 50) & 255)) << j << "," << i;
        }

    // 3:1 (step 17): every third source row, one row a call.
    provider.ClearRects();
    box->SetEffectPreview(GRect(0, 0, 199, 249), source.get(), nullptr, 0, 0, &provider, 200, 150, 0, 0);
    WaitIdle(*box);
    ASSERT_EQ(box->Zoom(), 17);
    const std::vector<GRect> reduced = provider.Rects();
    ASSERT_EQ(reduced.size(), 100u);
    for (std::size_t k = 0; k < reduced.size(); ++k) {
        EXPECT_EQ(reduced[k].top, static_cast<int>(k) * 3);
        EXPECT_EQ(reduced[k].bottom, static_cast<int>(k) * 3 + 1);
    }
}

TEST_F(PreviewBoxTest, ImageModeShowsTheAfterMapUnchanged)
{
    auto before = Ramp(80, 100);
    auto after = Ramp(80, 100);
    after->GetBits()[5 * 80 + 6] = 0xFF123456u;
    TestEnv env;
    TPreviewBoxEx3* box = MakeBox();
    box->SetImages(GRect(0, 0, 79, 99), before.get(), after.get(), &env, 200, 150, 0, 0);
    WaitIdle(*box);
    EXPECT_EQ(BitmapRgb(After(*box), 6, 5), (static_cast<std::uint32_t>(255 - 0x12) << 16) | 0x3456u);
    EXPECT_EQ(BitmapRgb(box->BeforeImage()->Picture()->Bitmap(), 6, 5), (249u << 16) | (5u << 8) | 11u);
}

// While the worker is held inside a pass, three more requests with new parameters arrive: one
// more pass follows, and it draws the latest.
TEST_F(PreviewBoxTest, LatestRequestWins)
{
    auto source = Ramp(40, 30);
    RecordingProvider provider;
    TPreviewBoxEx3* box = MakeBox();
    box->SetEffectPreview(GRect(0, 0, 79, 99), source.get(), nullptr, 0, 0, &provider, 200, 150, 0, 0);
    WaitIdle(*box);
    provider.ClearRects();

    provider.CloseGate();
    provider.amount = 1;
    box->RequestRender();
    provider.WaitInside();
    for (int amount : {2, 3, 4}) {
        provider.amount = amount;
        box->RequestRender();
    }
    provider.OpenGate();
    WaitIdle(*box);

    EXPECT_EQ(provider.RowsComputed(), 2 * 30); // two passes of 30 source rows
    EXPECT_EQ(BitmapRgb(After(*box), 20 + 3, 35 + 2) & 0xFFu, 3u + 2u + 4u);
}

TEST_F(PreviewBoxTest, TwoBoxesNeverWakeEachOther)
{
    auto source = Ramp(40, 30);
    RecordingProvider first;
    RecordingProvider second;
    TPreviewBoxEx3* a = MakeBox();
    TPreviewBoxEx3* b = MakeBox();
    a->SetEffectPreview(GRect(0, 0, 79, 99), source.get(), nullptr, 0, 0, &first, 200, 150, 0, 0);
    b->SetEffectPreview(GRect(0, 0, 79, 99), source.get(), nullptr, 0, 0, &second, 200, 150, 0, 150);
    WaitIdle(*a);
    WaitIdle(*b);
    first.ClearRects();
    second.ClearRects();

    for (int i = 0; i < 3; ++i) {
        a->RequestRender();
        WaitIdle(*a);
    }
    WaitIdle(*b);
    EXPECT_EQ(first.RowsComputed(), 3 * 30);
    EXPECT_TRUE(second.Rects().empty());
}

// Closing the box while its worker is inside a pass waits for the pass to end; nothing is
// computed afterwards.
TEST_F(PreviewBoxTest, ClosingTheBoxStopsItsWorkerAfterThePass)
{
    auto source = Ramp(40, 30);
    RecordingProvider provider;
    TPreviewBoxEx3* box = MakeBox();
    provider.CloseGate();
    box->SetEffectPreview(GRect(0, 0, 79, 99), source.get(), nullptr, 0, 0, &provider, 200, 150, 0, 0);
    provider.WaitInside();
    box->RequestRender(); // one more pass asked for: closing drops it
    // The gate opens once the close has asked the worker to stop (the close then waits for the
    // pass; it cannot end before the gate opens).
    std::thread opener([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!box->WorkerStopping() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        provider.OpenGate();
    });
    delete box;
    opener.join();
    EXPECT_EQ(provider.Inside(), 0);
    EXPECT_EQ(provider.RowsComputed(), 30);
    PumpMessages(); // the finished pass's notice reaches no window
}

// A box its owner stops before deleting it (a window waiting in the message loop to be deleted)
// waits for the pass under way, then lets go of the caller's maps and provider: the caller frees
// them, and neither a request, a resize with its timer, a zoom click nor a drag reads them
// (AddressSanitizer sees any read) or computes anything. Stopping twice, and deleting the box
// afterwards, are harmless.
TEST_F(PreviewBoxTest, StoppedBoxLetsGoOfTheCallersDataAfterThePassUnderWay)
{
    auto source = Ramp(40, 30);
    auto provider = std::make_unique<RecordingProvider>();
    TPreviewBoxEx3* box = MakeBox();
    provider->CloseGate();
    box->SetEffectPreview(GRect(0, 0, 79, 99), source.get(), nullptr, 0, 0, provider.get(), 200, 150, 0, 0);
    provider->WaitInside();
    box->RequestRender(); // one more pass asked for: the stop drops it
    std::atomic<bool> stopSeen{false};
    std::thread opener([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!box->WorkerStopping() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stopSeen = box->WorkerStopping();
        provider->OpenGate();
    });
    box->StopRendering();
    opener.join();
    EXPECT_TRUE(stopSeen.load()) << "the gate opened at its bound, not on the stop";
    EXPECT_TRUE(box->RenderingStopped());
    EXPECT_EQ(provider->Inside(), 0);
    EXPECT_EQ(provider->RowsComputed(), 30);
    EXPECT_TRUE(box->RenderIdle());

    source.reset();
    provider.reset();
    box->RequestRender();
    box->SetPreviewSize(260, 170);
    lwplatform::test::AdvanceClock(200);
    PumpMessages();
    ClickControl(box->ZoomInButton());
    TImage* image = box->AfterImage();
    image->OnMouseMove(image, ssLeft, 40, 40);
    image->OnMouseMove(image, ssLeft, 20, 30);
    PumpMessages();
    EXPECT_TRUE(box->RenderIdle());
    box->StopRendering();
    delete box;
    PumpMessages();
}

// Dragging moves the view by the mouse's way (at 1:1, one view pixel per pixel); a first move
// only records the position; a picture smaller than the view cannot be dragged.
TEST_F(PreviewBoxTest, DraggingPansWithinThePicture)
{
    auto source = Ramp(300, 300);
    TestEnv env;
    TPreviewBoxEx3* box = MakeBox();
    box->SetImages(GRect(100, 100, 179, 199), source.get(), source.get(), &env, 200, 150, 0, 0);
    ASSERT_EQ(box->Zoom(), 15);
    const int x0 = box->ViewOffsetX();
    const int y0 = box->ViewOffsetY();
    const double cx = box->CenterX();
    TImage* image = box->AfterImage();

    image->OnMouseMove(image, 0, 40, 40); // no button: nothing but the cursor
    EXPECT_EQ(image->Cursor(), crHandPoint);
    image->OnMouseMove(image, ssLeft, 40, 40);
    EXPECT_EQ(box->ViewOffsetX(), x0);
    image->OnMouseMove(image, ssLeft, 30, 45);
    EXPECT_EQ(box->ViewOffsetX(), x0 + 10);
    EXPECT_EQ(box->ViewOffsetY(), y0 - 5);
    EXPECT_DOUBLE_EQ(box->CenterX(), cx + 10);
    image->OnMouseMove(image, ssLeft, -1000, 45); // beyond the right edge: held at the maximum
    EXPECT_EQ(box->ViewOffsetX(), 300 - 80);
    image->OnMouseUp(image, mbLeft, 0, 0, 0);
    image->OnMouseMove(image, ssLeft, 0, 0);
    image->OnMouseMove(image, ssLeft, 500, 500); // back beyond the left and top edges
    EXPECT_EQ(box->ViewOffsetX(), 0);
    EXPECT_EQ(box->ViewOffsetY(), 0);

    auto small = Ramp(20, 20);
    box->SetImages(GRect(0, 0, 79, 99), small.get(), small.get(), &env, 200, 150, 0, 0);
    const int sx = box->ViewOffsetX();
    image->OnMouseUp(image, mbLeft, 0, 0, 0);
    image->OnMouseMove(image, ssLeft, 10, 10);
    image->OnMouseMove(image, ssLeft, 0, 0);
    image->OnMouseMove(image, ssLeft, 30, 30);
    EXPECT_EQ(box->ViewOffsetX(), sx);
    WaitIdle(*box);
}

// A run of resizes redraws the before view at once and the after view once, 150 ms after the
// last.
TEST_F(PreviewBoxTest, ResizesRedrawTheAfterViewAfterQuiet)
{
    auto source = Ramp(100, 100);
    RecordingProvider provider;
    TPreviewBoxEx3* box = MakeBox();
    box->SetEffectPreview(GRect(0, 0, 79, 99), source.get(), nullptr, 0, 0, &provider, 200, 150, 0, 0);
    WaitIdle(*box);
    provider.ClearRects();

    box->SetPreviewSize(240, 150);
    lwplatform::test::AdvanceClock(100);
    box->SetPreviewSize(260, 170);
    EXPECT_EQ(box->BeforeImage()->Picture()->Bitmap()->Width(), 110);
    EXPECT_EQ(BitmapRgb(box->BeforeImage()->Picture()->Bitmap(), 5, 10), 0xFF0000u); // source (0, 0)
    lwplatform::test::AdvanceClock(100);
    PumpMessages();
    EXPECT_TRUE(provider.Rects().empty());
    lwplatform::test::AdvanceClock(60);
    PumpMessages();
    WaitIdle(*box);
    EXPECT_EQ(provider.RowsComputed(), 100);
    EXPECT_EQ(After(*box)->Width(), 110);
    EXPECT_EQ(After(*box)->Height(), 120);
}

// Boxes of 40 x 50 pixels or less keep a view of one pixel instead of dividing by zero.
TEST_F(PreviewBoxTest, TinyBoxKeepsAOnePixelView)
{
    auto source = Ramp(30, 30);
    RecordingProvider provider;
    TPreviewBoxEx3* box = MakeBox();
    for (auto [w, h] : {std::pair{40, 50}, std::pair{10, 10}, std::pair{0, 0}}) {
        box->SetEffectPreview(GRect(0, 0, 29, 29), source.get(), nullptr, 0, 0, &provider, w, h, 0, 0);
        WaitIdle(*box);
        EXPECT_EQ(box->ViewWidth(), 1);
        EXPECT_EQ(box->ViewHeight(), 1);
        EXPECT_EQ(box->Zoom(), 30);
    }
}

TEST_F(PreviewBoxTest, SingleViewShowsTheAfterViewAlone)
{
    auto source = Ramp(100, 100);
    RecordingProvider provider;
    TPreviewBoxEx3* box = MakeBox();
    box->SetEffectPreview(GRect(0, 0, 79, 99), source.get(), nullptr, 0, 0, &provider, 200, 150, 0, 0);
    WaitIdle(*box);
    ASSERT_TRUE(box->DoubleViewButton()->Down());

    ClickControl(box->SingleViewButton());
    EXPECT_TRUE(TPreviewBoxEx3::GetSinglePreview());
    EXPECT_EQ(box->ViewWidth(), 160);
    EXPECT_FALSE(box->BeforeImage()->Visible());
    EXPECT_FALSE(box->BeforeCaption()->Visible());
    EXPECT_EQ(box->AfterImage()->Left(), 11);
    WaitIdle(*box);
    EXPECT_EQ(After(*box)->Width(), 160);

    // A new box starts in the single view, with its button down.
    TPreviewBoxEx3* other = MakeBox();
    EXPECT_TRUE(other->SingleViewButton()->Down());

    ClickControl(box->DoubleViewButton());
    EXPECT_FALSE(TPreviewBoxEx3::GetSinglePreview());
    EXPECT_EQ(box->ViewWidth(), 80);
    EXPECT_TRUE(box->BeforeImage()->Visible());
    WaitIdle(*box);
}

TEST_F(PreviewBoxTest, MixCaptionNamesTransparencyAndBlendMode)
{
    auto source = Ramp(10, 10);
    RecordingProvider provider;
    TPreviewBoxEx3* box = MakeBox();
    struct Case {
        int transparency;
        unsigned char mode;
        const char* text;
    };
    for (const Case& c : {Case{50, 3, "Transp.: 50%, Vermenigvuldingen"}, Case{5, 18, "Transp.:  5%, Blauw"},
                          Case{20, 200, "Transp.: 20%, Normaal"}}) {
        box->SetEffectPreview(GRect(0, 0, 9, 9), source.get(), nullptr, c.transparency, c.mode, &provider, 200, 150,
                              0, 0);
        EXPECT_STREQ(box->MixCaption()->Caption().c_str(), c.text);
    }
    EXPECT_STREQ(box->AfterCaption()->Caption().c_str(), "Na");
    EXPECT_STREQ(box->BeforeCaption()->Caption().c_str(), "Vooraf");
    EXPECT_FALSE(box->ZoomInButton()->Glyph()->Empty());
    EXPECT_FALSE(box->DoubleViewButton()->Glyph()->Empty());
    WaitIdle(*box);
}

} // namespace
