// The magnetic lasso through its landed session with the program's path search: segments between
// clicks on a disc's rim follow the rim (the selection is the disc, not the polygon of the
// clicks), and a picture too large for the search leaves the lasso free-hand.
#include <gtest/gtest.h>

#include "document/LassoToolModalSession.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "document/SessionSrv.h"
#include "document/ShellServices.h"
#include "tests/support/Screenshots.h"
#include "tools/LiveWire.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

namespace {

using LassoWirePoints = GVector<GPoint>;

class LassoWireShell : public LW::PictureShell {
public:
    LassoWireShell() { LW::SetPictureShell(this); }
    ~LassoWireShell() override { LW::SetPictureShell(nullptr); }
    LW::SessionSrv* GetSessionSrv() override { return &srv; }
    LW::QuestionAnswer AskYesNoCancel(const GString&) override { return LW::QuestionAnswer::Cancel; }
    int NextUntitledNumber() override { return 1; }
    LW::SessionSrv srv;
};

struct LassoWireOverlay : LW::PolygonOverlay {
    void AddPoint(const GPoint& p) override { points.push_back(p); }
    void Clear() override { points.clear(); }
    const GVector<GPoint>& GetPoints() const override { return points; }
    void SetLastPoint(const GPoint& p) override { points.back() = p; }
    void SetPoints(const GVector<GPoint>& p) override { points = p; }
    void EraseFrom(std::size_t index) override
    {
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(index), points.end());
    }
    void AppendPoints(GVector<GPoint>::const_iterator first, GVector<GPoint>::const_iterator last) override
    {
        points.insert(points.end(), first, last);
    }
    LassoWirePoints points;
};

struct LassoWireTool : LW::LassoToolPort {
    void DetachSession() override {}
    LW::PolygonOverlay* GetCommittedPolygon() override { return &committed; }
    LW::PolygonOverlay* GetRubberBand() override { return &rubber; }
    std::uint8_t GetSelMode() const override { return 0; }
    LassoWireOverlay committed, rubber;
};

struct LassoWireWindow : LW::LassoWindowPort {
    double GetZoom() const override { return 1.0; }
    void CaptureMouse() override {}
    void ReleaseMouse() override {}
};

constexpr int kLassoDiscX = 40, kLassoDiscY = 30, kLassoDiscR = 20;

bool InLassoDisc(int x, int y)
{
    const int dx = x - kLassoDiscX, dy = y - kLassoDiscY;
    return dx * dx + dy * dy <= kLassoDiscR * kLassoDiscR;
}

double LassoDiscDistance(const GPoint& p)
{
    return std::hypot(p.x - kLassoDiscX, p.y - kLassoDiscY);
}

class LiveWireLassoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // What the program installs at start-up.
        previous = LW::SetLiveWireMaker([] { return std::make_unique<LiveWire>(); });
    }
    void TearDown() override
    {
        picture.reset();
        LW::SetLiveWireMaker(previous);
    }
    LW::LassoToolModalSession* Push(const GPoint& start)
    {
        auto* s = new LW::LassoToolModalSession(picture.get(), &window, LW::MakeLiveWire());
        if (!picture->PushModalSession(s))
            return nullptr;
        s->Start(&tool, start, true);
        return s;
    }

    LW::LiveWireMaker previous;
    LassoWireShell shell;
    LassoWireTool tool;
    LassoWireWindow window;
    std::unique_ptr<LW::Picture> picture;
};

TEST_F(LiveWireLassoTest, MagneticSegmentsBetweenClicksOnADiscsRimFollowTheRim)
{
    picture = std::make_unique<LW::Picture>(GSize(80, 60));
    std::uint32_t* bits = picture->GetBackground()->GetPixMap()->GetBits();
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            bits[y * 80 + x] = InLassoDisc(x, y) ? 0xFFE8D040u : 0xFF203050u;
    ASSERT_TRUE(picture->PushDefaultModalSession());
    LW::LassoToolModalSession* s = Push(GPoint(60, 30));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->IsMagnetic());
    // Click at the rim's four extremes, moving the pointer to each first; the segment to the
    // pointer is in the rubber band while it moves.
    s->EndSegment(GPoint(60, 30));
    const GPoint clicks[] = {GPoint(40, 10), GPoint(20, 30), GPoint(40, 50)};
    for (const GPoint& click : clicks) {
        s->TrackPoint(click, false);
        const LassoWirePoints& band = tool.rubber.points;
        ASSERT_GE(band.size(), 20u) << click.x << "," << click.y;
        EXPECT_EQ(band.back(), click);
        for (const GPoint& p : band)
            EXPECT_NEAR(LassoDiscDistance(p), kLassoDiscR, 1.5) << p.x << "," << p.y;
        s->AddPoint(click);
        s->EndSegment(click);
        EXPECT_TRUE(tool.rubber.points.empty());
        EXPECT_EQ(tool.committed.points.back(), click);
    }
    EXPECT_EQ(s->GetAnchors().size(), 4u);
    const LassoWirePoints outline = tool.committed.points;
    // A click at the first point closes the lasso along the last quarter of the rim.
    s->AddPoint(GPoint(61, 31));
    EXPECT_EQ(picture->FindModalSession(9), nullptr);

    for (const GPoint& p : outline)
        EXPECT_NEAR(LassoDiscDistance(p), kLassoDiscR, 1.5) << p.x << "," << p.y;
    // The selection is the disc: (53, 17) lies inside it but outside the polygon of the clicks.
    const struct {
        int x, y, value;
    } probes[] = {{40, 30, 255}, {53, 17, 255}, {27, 43, 255}, {52, 42, 255}, {28, 18, 255},
                  {56, 14, 0},   {24, 46, 0},   {5, 5, 0},      {75, 55, 0}};
    for (const auto& probe : probes)
        EXPECT_EQ(picture->GetSelection()->GetPixel(GPoint(probe.x, probe.y)), probe.value) << probe.x << "," << probe.y;

    // For review: the picture four times enlarged, the selection's border in red and the clicks
    // in white.
    Selection* selection = picture->GetSelection();
    const auto selected = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < 80 && y < 60 && selection->GetPixel(GPoint(x, y)) != 0;
    };
    QImage shot(80 * 4, 60 * 4, QImage::Format_RGB32);
    {
        QPainter painter(&shot);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) {
                const bool border = selected(x, y) && !(selected(x - 1, y) && selected(x + 1, y) &&
                                                        selected(x, y - 1) && selected(x, y + 1));
                painter.fillRect(x * 4, y * 4, 4, 4, border ? QColor(230, 20, 20) : QColor::fromRgb(bits[y * 80 + x]));
            }
        for (const GPoint& p : {GPoint(60, 30), GPoint(40, 10), GPoint(20, 30), GPoint(40, 50)})
            painter.fillRect(p.x * 4, p.y * 4, 4, 4, Qt::white);
    }
    EXPECT_TRUE(lwtest::SaveScreenshot(shot, "livewire_path_on_edge.png"));
}

TEST_F(LiveWireLassoTest, APictureTooWideForTheSearchLeavesTheLassoFreeHand)
{
    picture = std::make_unique<LW::Picture>(GSize(65536, 4));
    picture->GetBackground()->GetPixMap()->Fill(GColor(90, 90, 90, 255));
    ASSERT_TRUE(picture->PushDefaultModalSession());
    LW::LassoToolModalSession* s = Push(GPoint(10, 1));
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->IsMagnetic());
    // Free-hand: the rubber band is a straight line from the last point to the pointer.
    s->EndSegment(GPoint(10, 1));
    s->TrackPoint(GPoint(70000 - 5000, 3), false);
    EXPECT_EQ(tool.rubber.points.back(), GPoint(65000, 3));
    EXPECT_LE(tool.rubber.points.size(), 3u);
    s->AddPoint(GPoint(65000, 3));
    EXPECT_EQ(tool.committed.points, (LassoWirePoints{GPoint(10, 1), GPoint(65000, 3)}));
}

} // namespace
