// The zoom commands and window arrangement on real picture windows in a frame panel: fitting
// (a picture of exactly the free size is zoomed, not kept), sizing a window to its picture cut at
// the panel's edges, actual pixels and whole picture with their counts, the arrangements and
// caption buttons reaching the panel, full-screen view on and off, and the main window's limits.
#include "app/WindowArrangement.h"

#include "app/UserLogSrv.h"
#include "libs/GCL/GSystem.h"
#include "kit/SkinScrollBar.h"
#include "tests/app/PicFrameTestSupport.h"

namespace {

// The main window's side of full-screen view.
struct FakeSessionFrame : LW::SessionFrame {
    bool HasPictureWindow() const override { return false; }
    bool IsDVDLayoutActive() const override { return false; }
    bool IsLayerClipboardEmpty() const override { return true; }
    bool ActivePictureHasSelection() const override { return false; }
    bool ActivePictureHasActiveObject() const override { return false; }
    int ActivePictureLayerCount() const override { return 0; }
    void SyncWithFrame() override {}
    int GetWindowState() const override { return state; }
    void SetWindowState(int s) override { state = s; }
    void SetFullScreen(bool on) override
    {
        fullScreen = on;
        if (on)
            state = 1;
    }
    int state = 0;
    bool fullScreen = false;
};

class WindowArrangementTest : public PicFrameTest {
protected:
    void SetUp() override
    {
        PicFrameTest::SetUp();
        // The same services, with a usage log to count in.
        TheCore = nullptr;
        core.reset();
        CoreFactories factories;
        factories.sessionSrv = [this] {
            sessions = new LW::SessionSrv();
            sessions->Push(new DisablingSession({}, LW::SessionKind::Default));
            return sessions;
        };
        factories.toolModeSrv = [this] {
            tools = new FakeTools();
            return tools;
        };
        factories.userLogSrv = [](const GFileName& folder) { return new UserLogSrv(folder); };
        core = std::make_unique<Core>(factories);
        ASSERT_TRUE(core->Init());
        TheCore = core.get();
    }
    int Counted(const char* name) const { return core->GetUserLogSrv()->Get(name); }
    TPicFrame* Frame(int w, int h, const GRect& bounds) { return NewFrame(SolidPicture(w, h, 0xFF406080), bounds); }
};

TEST_F(WindowArrangementTest, FittingZoomsLargeAndExactPicturesAndKeepsSmallOnesAtActualSize)
{
    TPicFrame* probe = Frame(10, 10, GRect(0, 0, 100, 100));
    const int fw = probe->GetFrameWidth(false);
    const int fh = probe->GetFrameHeight(false);
    delete probe;
    const int freeW = 1000 - fw, freeH = 700 - fh;
    const struct {
        const char* what;
        int w, h;
        bool always;
        double zoom;
        GSize size;
    } cases[] = {
        {"small", 300, 200, false, 1.0, GSize(300 + fw, 200 + fh)},
        {"one pixel short both ways", freeW - 1, freeH - 1, false, 1.0, GSize(999, 699)},
        {"exactly the free size", freeW, freeH, false, 1.0, GSize(1000, 700)},
        {"one way exact", freeW, 200, false, 1.0, GSize(1000, 200 + fh)},
        {"wide", 2 * freeW, freeH, false, 0.5, GSize(1000, freeH / 2 + fh)},
        {"tall", 800, 4 * freeH, false, 0.25, GSize(200 + fw, 700)},
        {"small, always fitting", freeW / 2, freeH / 4, true, 2.0, GSize(1000, freeH / 2 + fh)},
    };
    for (const auto& c : cases) {
        TPicFrame* frame = Frame(c.w, c.h, GRect(0, 0, 300, 300));
        frame->SetZoom(3.0, false);
        LW::FitToWindow(*panel, frame, c.always);
        EXPECT_DOUBLE_EQ(frame->GetZoom(), c.zoom) << c.what;
        EXPECT_EQ(frame->GetSize(), c.size) << c.what;
        delete frame;
    }
    LW::FitToWindow(*panel, nullptr, true);
}

TEST_F(WindowArrangementTest, WindowTakesItsZoomedPictureCutAtThePanelsEdges)
{
    const struct {
        GPoint at;
        double zoom;
        int w, h;
    } cases[] = {{GPoint(10, 20), 1.0, 400, 300}, {GPoint(700, 500), 1.0, 400, 300}, {GPoint(0, 0), 0.5, 601, 401},
                 {GPoint(100, 100), 4.0, 300, 200}};
    for (const auto& c : cases) {
        TPicFrame* frame = Frame(c.w, c.h, GRect(c.at.x, c.at.y, c.at.x + 50, c.at.y + 50));
        frame->SetZoom(c.zoom, false);
        frame->ScrollTo(GPoint(5, 5));
        LW::ResizeFrameToPicture(*panel, frame);
        const GSize zoomed(static_cast<int>(c.w * c.zoom), static_cast<int>(c.h * c.zoom));
        const int width = std::min(frame->GetFrameWidth(false) + zoomed.cx, 1000 - c.at.x);
        const int height = std::min(frame->GetFrameHeight(false) + zoomed.cy, 700 - c.at.y);
        EXPECT_EQ(frame->GetBoundsRect(), GRect(c.at.x, c.at.y, c.at.x + width, c.at.y + height)) << c.at.x;
        EXPECT_EQ(frame->GetHorzScrollBar()->GetRange(), zoomed.cx) << c.at.x;
        EXPECT_EQ(frame->GetVertScrollBar()->GetRange(), zoomed.cy) << c.at.x;
        EXPECT_EQ(frame->GetHPos(), 0) << c.at.x;
        EXPECT_EQ(frame->GetVPos(), 0) << c.at.x;
        delete frame;
    }
    // A maximized window keeps the panel's size.
    TPicFrame* frame = Frame(100, 100, GRect(0, 0, 300, 300));
    frame->SetWindowState(SkinForm::StateMaximized);
    LW::ResizeFrameToPicture(*panel, frame);
    EXPECT_EQ(frame->GetSize(), GSize(1000, 700));
}

TEST_F(WindowArrangementTest, ZoomingAndFittingKeepATiledWindowOutOfItsNeighboursPlaces)
{
    // A 2 x 2 grid in the 1000 x 700 panel; the top left window's picture is far larger than its
    // cell, so each step would take the whole panel were it not for the neighbours.
    const GRect cells[] = {GRect(0, 0, 500, 350), GRect(500, 0, 1000, 350), GRect(0, 350, 500, 700),
                           GRect(500, 350, 1000, 700)};
    std::vector<TPicFrame*> windows;
    for (const GRect& cell : cells)
        windows.push_back(Frame(4000, 3000, cell));
    TPicFrame* window = windows[0];
    const int fw = window->GetFrameWidth(false);
    const int fh = window->GetFrameHeight(false);
    window->SetZoom(1.0, true);
    EXPECT_EQ(window->GetBoundsRect(), GRect(0, 0, 500, 350)) << "zoomed with the window";
    window->SetZoom(0.5, false);
    LW::ResizeFrameToPicture(*panel, window);
    EXPECT_EQ(window->GetBoundsRect(), GRect(0, 0, 500, 350)) << "sized to its picture";
    // In every cell the whole picture fits the cell: the zoom of the cell, the window inside it
    // (not the zoom of the panel's size, which would leave the picture cut in the cells away from
    // the panel's top left corner).
    for (std::size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        LW::FitToWindow(*panel, windows[i], true);
        EXPECT_DOUBLE_EQ(windows[i]->GetZoom(),
                         std::min(static_cast<double>(500 - fw) / 4000, static_cast<double>(350 - fh) / 3000));
        const GRect fitted = windows[i]->GetBoundsRect();
        EXPECT_EQ(fitted.left, cells[i].left);
        EXPECT_EQ(fitted.top, cells[i].top);
        EXPECT_LE(fitted.right, cells[i].right);
        EXPECT_LE(fitted.bottom, cells[i].bottom);
        EXPECT_TRUE(fitted.right == cells[i].right || fitted.bottom == cells[i].bottom)
            << "the picture fills the cell one way";
    }

    // Neighbours it overlaps already (a window over the middle of the grid) do not hold it back:
    // it grows to the panel's edges.
    TPicFrame* over = Frame(4000, 3000, GRect(400, 300, 700, 500));
    over->SetZoom(1.0, true);
    EXPECT_EQ(over->GetBoundsRect(), GRect(400, 300, 1000, 700));
}

TEST_F(WindowArrangementTest, ZoomCommandsWorkOnTheActiveWindowAndCount)
{
    TheCore->adaptWindowSize.Set(false);
    LW::ZoomActualPixels(*panel);
    LW::ZoomFitWindow(*panel);
    EXPECT_EQ(Counted("ViewRealRes"), 0);
    EXPECT_EQ(Counted("ViewFullPic"), 0);

    TPicFrame* other = Frame(100, 100, GRect(0, 0, 200, 200));
    TPicFrame* active = Frame(3000, 2000, GRect(50, 50, 350, 250));
    other->SetZoom(0.5, false);
    active->SetZoom(0.5, false);
    ASSERT_EQ(panel->GetActiveFrame(), active);
    LW::ZoomActualPixels(*panel);
    EXPECT_DOUBLE_EQ(active->GetZoom(), 1.0);
    EXPECT_DOUBLE_EQ(other->GetZoom(), 0.5);
    EXPECT_EQ(active->GetSize(), GSize(300, 200)); // the switch is off: the size stays
    TheCore->adaptWindowSize.Set(true);
    active->SetZoom(0.05, false);
    LW::ZoomActualPixels(*panel);
    EXPECT_EQ(active->GetBoundsRect(), GRect(50, 50, 1000, 700));
    EXPECT_EQ(Counted("ViewRealRes"), 2);

    // The whole picture in the room from the window's place (50, 50) to the panel's edges.
    LW::ZoomFitWindow(*panel);
    const double fit = std::min((950.0 - active->GetFrameWidth(false)) / 3000, (650.0 - active->GetFrameHeight(false)) / 2000);
    EXPECT_DOUBLE_EQ(active->GetZoom(), fit);
    EXPECT_EQ(Counted("ViewFullPic"), 1);
}

TEST_F(WindowArrangementTest, ArrangementsAndCaptionButtonsReachTheFramePanel)
{
    std::vector<TPicFrame*> f;
    for (int i = 0; i < 3; ++i)
        f.push_back(Frame(300, 200, GRect(10 * i, 10 * i, 10 * i + 300, 10 * i + 250)));
    LW::ArrangeFrames(*panel, LW::FrameArrangement::Cascade);
    EXPECT_EQ(f[1]->GetBoundsRect(), GRect(20, 20, 980, 680));
    LW::ArrangeFrames(*panel, LW::FrameArrangement::SideBySide);
    EXPECT_EQ(f[2]->GetBoundsRect(), GRect(666, 0, 999, 700));
    LW::ArrangeFrames(*panel, LW::FrameArrangement::OneBelowOther);
    EXPECT_EQ(f[1]->GetBoundsRect(), GRect(0, 233, 1000, 466));
    LW::ArrangeFrames(*panel, LW::FrameArrangement::Grid);
    EXPECT_EQ(f[2]->GetBoundsRect(), GRect(0, 350, 500, 700));

    f[0]->SetWindowState(SkinForm::StateMaximized);
    LW::ChildMinimizeClick(*panel);
    EXPECT_TRUE(f[2]->IsMaximized());
    LW::ChildRestoreClick(*panel);
    for (TPicFrame* frame : f)
        EXPECT_FALSE(frame->IsMaximized());
    const LW::Picture* closing = panel->GetActiveFrame()->GetPicture();
    LW::ChildCloseClick(*panel);
    PumpMessages();
    EXPECT_EQ(panel->GetFrameCount(), 2);
    EXPECT_EQ(panel->FindFrame(closing), nullptr);
}

TEST_F(WindowArrangementTest, FullScreenTwiceEntersAndLeavesCountingOnce)
{
    FakeSessionFrame frame;
    LW::Session* remembered = nullptr;
    LW::ToggleFullScreen(*sessions, &frame, remembered);
    ASSERT_NE(remembered, nullptr);
    EXPECT_TRUE(sessions->HasSession(LW::SessionKind::FullScreen));
    EXPECT_TRUE(frame.fullScreen);
    EXPECT_EQ(frame.state, 1);
    LW::ToggleFullScreen(*sessions, &frame, remembered);
    EXPECT_EQ(remembered, nullptr);
    EXPECT_FALSE(sessions->HasSession(LW::SessionKind::FullScreen));
    EXPECT_FALSE(frame.fullScreen);
    EXPECT_EQ(frame.state, 0);
    EXPECT_EQ(Counted("ViewFullScreen"), 1);
}

TEST_F(WindowArrangementTest, MainWindowLimitsFollowTheTemplateEditor)
{
    const GSize screen = GetScreenSize();
    EXPECT_EQ(LW::MainWindowSizeConstraints(true), GcSizeConstraints(GSize(640, 480), screen));
    EXPECT_EQ(LW::MainWindowSizeConstraints(false), GcSizeConstraints(GSize(800, 600), screen));
}

} // namespace
