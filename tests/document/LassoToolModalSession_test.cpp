/*
 * Drives the lasso session through fakes for the tool, the window and the path search, and checks
 * the points it collects and the selection it leaves. Pointer moves change the rubber band; ending
 * a segment or clicking commits points to the polygon and records an anchor, an index into the
 * committed points. A click near the first point closes the lasso and records one selection action
 * in the session below. The session is then deleted, so after such a call a test may look only at
 * the fakes and the picture. In magnetic mode the stretches come from scripted search answers
 * instead of straight lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FakeShell.h"
#include "document/ActnSelection.h"
#include "document/LassoToolModalSession.h"
#include "document/Picture.h"
#include "document/Selection.h"

namespace {

using namespace LW;
using Points = GVector<GPoint>;

struct FakeOverlay : PolygonOverlay {
    void AddPoint(const GPoint& p) override { points.push_back(p); }
    void Clear() override { points.clear(); }
    const GVector<GPoint>& GetPoints() const override { return points; }
    // There must be at least one point, as the last element is replaced unconditionally.
    void SetLastPoint(const GPoint& p) override { points.back() = p; }
    void SetPoints(const GVector<GPoint>& p) override { points = p; }
    // Keeps the points before the index; an index equal to the size removes nothing.
    void EraseFrom(std::size_t index) override { points.erase(points.begin() + static_cast<std::ptrdiff_t>(index), points.end()); }
    void AppendPoints(GVector<GPoint>::const_iterator first, GVector<GPoint>::const_iterator last) override
    {
        points.insert(points.end(), first, last);
    }
    Points points;
};

struct FakeTool : LassoToolPort {
    void DetachSession() override { ++detached; }
    // The tool keeps both overlays and lends out their addresses, so it has to outlive the
    // session.
    PolygonOverlay* GetCommittedPolygon() override { return &committed; }
    PolygonOverlay* GetRubberBand() override { return &rubber; }
    std::uint8_t GetSelMode() const override { return mode; }
    FakeOverlay committed, rubber;
    std::uint8_t mode = 0;
    int detached = 0;
};

struct FakeWindow : LassoWindowPort {
    double GetZoom() const override { return zoom; }
    void CaptureMouse() override { ++captured; }
    void ReleaseMouse() override { ++released; }
    double zoom = 1.0;
    // Plain counters, so a test can tell one capture or release from several.
    int captured = 0, released = 0;
};

// What the search was asked and what it answers; it outlives the session that owns the search.
struct SearchScript {
    bool gridOk = true;
    // Makes GetPathTo, GetCurrentPath and FindPath answer null, as if no route existed.
    bool nullPaths = false;
    std::unique_ptr<LiveWirePath> pathTo, current; // handed out once
    std::vector<std::string> calls;
};

std::unique_ptr<LiveWirePath> Path(Points points, bool complete)
{
    auto p = std::make_unique<LiveWirePath>();
    p->points = std::move(points);
    p->complete = complete;
    return p;
}

// The straight search: a path of the two end points.
class FakeSearch : public LiveWireSearch {
public:
    explicit FakeSearch(SearchScript& script) : script(script) {}
    // The comma operator logs the call first and then yields the scripted answer.
    bool SetPicture(Picture*) override { return Log("grid"), script.gridOk; }
    void SetStartPoint(const GPoint& p) override { Log("seed " + Text(p)); }
    std::unique_ptr<LiveWirePath> GetPathTo(const GPoint& p) override
    {
        Log("to " + Text(p));
        // Moving the path out empties the slot, so a second request gets null until the test
        // scripts another path.
        return script.nullPaths ? nullptr : std::move(script.pathTo);
    }
    std::unique_ptr<LiveWirePath> ContinueSearch() override { return Log("continue"), nullptr; }
    std::unique_ptr<LiveWirePath> GetCurrentPath() override
    {
        Log("current");
        return script.nullPaths ? nullptr : std::move(script.current);
    }
    std::unique_ptr<LiveWirePath> FindPath(const GPoint& from, const GPoint& to) override
    {
        Log("find " + Text(from) + " " + Text(to));
        return script.nullPaths ? nullptr : Path({from, to}, true);
    }
    void Clear() override { Log("clear"); }

private:
    static std::string Text(const GPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
    void Log(const std::string& call) { script.calls.push_back(call); }
    SearchScript& script;
};

// Every test gets a picture with the default session in place, so a lasso pushed by Begin has a
// history below it to receive its action.
class LassoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture.reset(); // an open lasso of the last round finishes with the fakes of that round
        tool = FakeTool{};
        window = FakeWindow{};
        script = SearchScript{};
        picture = std::make_unique<Picture>(GSize(40, 30));
        ASSERT_TRUE(picture->PushDefaultModalSession());
    }
    // Pushes a lasso started at the point.
    LassoToolModalSession* Begin(const GPoint& start, bool magnetic)
    {
        auto* s = new LassoToolModalSession(picture.get(), &window, std::make_unique<FakeSearch>(script));
        // A refused session is deleted by the picture, so there is nothing left to hand back.
        if (!picture->PushModalSession(s))
            return nullptr;
        // Started after the push: from here on the session holds the mouse and talks to the tool.
        s->Start(&tool, start, magnetic);
        return s;
    }
    bool Open() const { return picture->FindModalSession(9) != nullptr; }
    // Actions recorded in the session below the lasso: none while it is open or cancelled, one
    // once it is accepted.
    std::size_t Actions() const { return picture->FindModalSession(4)->GetUndoList().size(); }
    int Selected(int x, int y) const { return picture->GetSelection()->GetPixel(GPoint(x, y)); }

    FakeShell shell;
    FakeTool tool;
    FakeWindow window;
    SearchScript script;
    // Declared last and so destroyed first, because an open lasso still uses the tool, window and
    // search script when it ends.
    std::unique_ptr<Picture> picture;
};

// A free-hand triangle: dragged from the start to (30, 5), button up, then the pointer moves on.
LassoToolModalSession* DrawTriangle(LassoTest& t, LassoToolModalSession* s)
{
    // With the button down a move adds to the committed polygon; with it up, as in the last move,
    // it just stretches the band.
    s->TrackPoint(GPoint(20, 5), true);
    s->TrackPoint(GPoint(30, 5), true);
    s->EndSegment(GPoint(30, 5));
    s->TrackPoint(GPoint(30, 25), false);
    (void)t;
    return s;
}

TEST_F(LassoTest, AClickWithinTheClosingSquareOfTheFirstPointClosesAndSelectsThePolygon)
{
    // The rows at zoom 1 and 0.5 agree with n = 11 and n = 21, so the limits lie at 5 + 11 - 1 =
    // 15 and 5 + 21 - 1 = 25. The square covers the same screen distance at each of these zooms,
    // and so more of the picture the smaller the zoom.
    const struct {
        double zoom;
        GPoint click;
        bool closes;
    } cases[] = {
        // zoom 2: n = 6, the square runs from 5 - 6 to 5 + 6 - 1 around (5, 5)
        {2.0, GPoint(10, 10), true},   {2.0, GPoint(11, 5), false}, {2.0, GPoint(5, 11), false},
        {2.0, GPoint(-1, -1), true},   {2.0, GPoint(-2, 5), false}, {1.0, GPoint(15, 15), true},
        {1.0, GPoint(16, 5), false},   {0.5, GPoint(25, 5), true},  {0.5, GPoint(26, 5), false},
        {0.0, GPoint(39, 29), true}, // a zoom of 0 reads as the smallest zoom, never a division by 0
    };
    for (const auto& c : cases) {
        // Each case needs a new session and counters at zero.
        SetUp();
        window.zoom = c.zoom;
        tool.mode = 0;
        LassoToolModalSession* s = Begin(GPoint(5, 5), false);
        ASSERT_TRUE(s);
        EXPECT_EQ(window.captured, 1);
        DrawTriangle(*this, s);
        EXPECT_EQ(tool.committed.points, (Points{GPoint(5, 5), GPoint(20, 5), GPoint(30, 5)}));
        // Index 0 is the start and index 2 the end of the dragged stretch; the point at (20, 5) is
        // no anchor.
        EXPECT_EQ(s->GetAnchors(), (GVector<unsigned>{0, 2}));
        s->AddPoint(c.click); // may delete the session
        EXPECT_EQ(Open(), !c.closes) << c.zoom << " " << c.click.x << "," << c.click.y;
        if (!c.closes) {
            // A click outside the square commits the band as it stands, so the new corner is the
            // last tracked pointer position and not the click itself.
            EXPECT_EQ(tool.committed.points.back(), GPoint(30, 25));
            EXPECT_EQ(Actions(), 0u);
            continue;
        }
        EXPECT_EQ(tool.detached, 1);
        EXPECT_EQ(window.released, 1);
        EXPECT_TRUE(tool.committed.points.empty());
        EXPECT_TRUE(tool.rubber.points.empty());
        ASSERT_EQ(Actions(), 1u);
        EXPECT_TRUE(dynamic_cast<ActnSelectionPolygon*>(picture->FindModalSession(4)->GetUndoList().back()));
        // The triangle (5,5) (20,5) (30,5) (30,25): inside right of the diagonal, outside left.
        EXPECT_EQ(Selected(28, 10), 255);
        EXPECT_EQ(Selected(8, 20), 0);
    }
}

TEST_F(LassoTest, SessionLooksLikeAToolSessionNamedLassomasker)
{
    // Neither pushed nor started, so it has to manage without a window, a search or a tool.
    LassoToolModalSession session(picture.get(), nullptr, nullptr);
    EXPECT_EQ(session.GetKind(), SessionKind::Lasso);
    EXPECT_STREQ(session.GetCaption().c_str(), "Lassomasker");
    EXPECT_EQ(session.GetCloseMode(), SessionCloseMode::Cancel);
    const ToolModalSession reference(picture.get(), GString("x"));
    // Compares the full range of ids, so a control that is disabled for tool sessions but not for
    // the lasso, or the reverse, is caught.
    for (int id = 0; id < 256; ++id)
        EXPECT_EQ(session.IsDisabled(static_cast<ControlID>(id)), reference.IsDisabled(static_cast<ControlID>(id))) << id;
    // Driven before it was started, it does nothing.
    session.AddPoint(GPoint(1, 1));
    session.TrackPoint(GPoint(2, 2), false);
    session.EndSegment(GPoint(2, 2));
    session.RemoveLastPoint();
    EXPECT_EQ(session.Finish(true, true), nullptr);
}

TEST_F(LassoTest, TheSelectionToolsCombineModeIsUsed)
{
    // Everything is selected beforehand, since subtracting from an empty selection would show
    // nothing.
    picture->GetSelection()->SelectAll();
    tool.mode = 2; // subtract
    LassoToolModalSession* s = Begin(GPoint(5, 5), false);
    ASSERT_TRUE(s);
    DrawTriangle(*this, s);
    s->AddPoint(GPoint(6, 6));
    ASSERT_FALSE(Open());
    EXPECT_EQ(Selected(28, 10), 0);
    EXPECT_EQ(Selected(8, 20), 255);
}

TEST_F(LassoTest, RemovingTheLastPointCutsBackToTheAnchorOrCancelsAtTheFirst)
{
    for (const bool magnetic : {false, true}) {
        SetUp();
        LassoToolModalSession* s = Begin(GPoint(5, 5), magnetic);
        ASSERT_TRUE(s);
        ASSERT_EQ(s->IsMagnetic(), magnetic);
        // Two committed stretches: (5,5)-(20,5) and (20,5)-(30,10)-(30,20).
        tool.rubber.points = {GPoint(5, 5), GPoint(20, 5)};
        s->AddPoint(GPoint(20, 5));
        tool.rubber.points = {GPoint(20, 5), GPoint(30, 10), GPoint(30, 20)};
        s->AddPoint(GPoint(30, 20));
        ASSERT_EQ(s->GetAnchors(), (GVector<unsigned>{0, 1, 3})) << magnetic;
        tool.rubber.points = {GPoint(30, 20), GPoint(25, 25)};

        s->RemoveLastPoint();
        EXPECT_EQ(s->GetAnchors(), (GVector<unsigned>{0, 1}));
        // Anchor 1 is now the last, so the points behind index 1 are gone.
        EXPECT_EQ(tool.committed.points, (Points{GPoint(5, 5), GPoint(20, 5)}));
        // Free-hand the band is the straight line to where it ended; magnetic, the path found there.
        EXPECT_EQ(tool.rubber.points, (Points{GPoint(20, 5), GPoint(25, 25)})) << magnetic;
        if (magnetic) {
            EXPECT_EQ(script.calls.back(), "find 20,5 25,25");
        }

        s->RemoveLastPoint();
        EXPECT_EQ(tool.committed.points, (Points{GPoint(5, 5)}));
        // This deletes the session, so s must not be used from here on.
        s->RemoveLastPoint(); // the first anchor only: the lasso is cancelled and deleted
        EXPECT_FALSE(Open());
        EXPECT_EQ(Actions(), 0u);
        EXPECT_EQ(tool.detached, 1);
        EXPECT_EQ(window.released, 1);
        // The search is cleared on cancel in magnetic mode only. The test for an empty list
        // protects back(), since a free-hand lasso may have asked the search nothing.
        EXPECT_EQ(!script.calls.empty() && script.calls.back() == "clear", magnetic);
    }
}

TEST_F(LassoTest, SwitchingBetweenFreeHandAndMagneticCancelsTheLasso)
{
    for (const bool magnetic : {false, true}) {
        SetUp();
        LassoToolModalSession* s = Begin(GPoint(5, 5), magnetic);
        ASSERT_TRUE(s);
        // Choosing the current mode again must be harmless; the real change below cancels and
        // deletes the session.
        s->SetMagnetic(magnetic);
        ASSERT_TRUE(Open()) << "the same mode changes nothing";
        s->SetMagnetic(!magnetic);
        EXPECT_FALSE(Open());
        EXPECT_EQ(Actions(), 0u);
        EXPECT_EQ(window.released, 1);
    }
}

TEST_F(LassoTest, ALassoBelowAnotherSessionClosesNeitherItselfNorTheOtherOne)
{
    LassoToolModalSession* s = Begin(GPoint(5, 5), false);
    ASSERT_TRUE(s);
    CallLog log;
    ASSERT_TRUE(picture->PushModalSession(new FakeModalSession(picture.get(), SessionKind::Tool, log, "above")));
    // Each of these three calls would end a lasso on top: a click on the first point, a change of
    // mode, and removing the sole anchor. Below another session they must leave both sessions
    // alone.
    s->AddPoint(GPoint(5, 5));
    s->SetMagnetic(true);
    s->RemoveLastPoint();
    EXPECT_TRUE(Open());
    // The refused switch must not leave the mode half changed either.
    EXPECT_FALSE(s->IsMagnetic());
    EXPECT_EQ(picture->GetTopModalSession()->GetKind(), SessionKind::Tool);
    EXPECT_EQ(log, CallLog{});
    picture.reset(); // while the log is alive
}

TEST_F(LassoTest, MagneticPathsFollowThePointerAndSettledOnesAreCommitted)
{
    LassoToolModalSession* s = Begin(GPoint(5, 5), true);
    ASSERT_TRUE(s);
    EXPECT_EQ(script.calls, (std::vector<std::string>{"grid"}));
    s->EndSegment(GPoint(5, 5));
    // Ending a segment seeds the search at that point, so later paths start from there.
    EXPECT_EQ(script.calls.back(), "seed 5,5");

    // An open path replaces the band from where they part.
    tool.rubber.points = {GPoint(5, 5), GPoint(6, 5), GPoint(7, 6)};
    script.pathTo = Path({GPoint(5, 5), GPoint(6, 5), GPoint(7, 5), GPoint(8, 5)}, false);
    s->TrackPoint(GPoint(8, 5), false);
    EXPECT_EQ(tool.rubber.points, (Points{GPoint(5, 5), GPoint(6, 5), GPoint(7, 5), GPoint(8, 5)}));
    EXPECT_EQ(tool.committed.points, (Points{GPoint(5, 5)}));

    // A complete one is committed; the band runs on from its end to where the band ended.
    script.pathTo = Path({GPoint(5, 5), GPoint(9, 5), GPoint(12, 8)}, true);
    s->TrackPoint(GPoint(12, 8), false);
    EXPECT_EQ(tool.committed.points, (Points{GPoint(5, 5), GPoint(9, 5), GPoint(12, 8)}));
    EXPECT_EQ(s->GetAnchors(), (GVector<unsigned>{0, 2}));
    // The complete path moved the start to (12, 8). The band still ends at (8, 5), where the
    // previous path left it, and not at the new pointer position.
    EXPECT_EQ(tool.rubber.points, (Points{GPoint(12, 8), GPoint(8, 5)}));

    // Accepted: the current path, then the closing path back to the first point.
    script.current = Path({GPoint(12, 8), GPoint(30, 20)}, false);
    window.zoom = 1.0;
    s->AddPoint(GPoint(30, 20));
    ASSERT_TRUE(Open());
    EXPECT_EQ(tool.committed.points.back(), GPoint(30, 20));
    script.current = Path({GPoint(30, 20), GPoint(20, 25)}, false);
    // Accepting from outside works like a closing click: the current path up to (20, 25) is added
    // first, and then a path from there back to (5, 5) is requested.
    ASSERT_EQ(picture->CloseModalSession(1), true);
    EXPECT_FALSE(Open());
    EXPECT_EQ(script.calls.back(), "clear");
    EXPECT_NE(std::find(script.calls.begin(), script.calls.end(), "find 20,25 5,5"), script.calls.end());
    ASSERT_EQ(Actions(), 1u);
    // At x = 20 the polygon spans from about y = 13 on the edge (12, 8)-(30, 20) down to the
    // corner at y = 25, so y = 15 is inside.
    EXPECT_EQ(Selected(20, 15), 255);
}

TEST_F(LassoTest, WithoutPathsOrSearchGridTheLassoStillClosesAndFollowsThePointer)
{
    // Every path request answers null: nothing is appended, and the lasso still closes.
    script.nullPaths = true;
    LassoToolModalSession* s = Begin(GPoint(5, 5), true);
    ASSERT_TRUE(s);
    s->EndSegment(GPoint(5, 5));
    s->TrackPoint(GPoint(20, 20), false);
    s->UpdatePath();
    s->AddPoint(GPoint(20, 20));
    // With no path to commit, the click at (20, 20) adds neither a point nor a straight line.
    EXPECT_EQ(tool.committed.points, (Points{GPoint(5, 5)}));
    s->AddPoint(GPoint(6, 6));
    EXPECT_FALSE(Open());
    // Even a polygon of a single point is recorded as one action when the lasso closes.
    EXPECT_EQ(Actions(), 1u);

    // No search grid: the lasso runs free-hand, its band following the pointer.
    SetUp();
    // Set after SetUp, which resets the script, and before Begin, whose Start asks for the grid.
    script.gridOk = false;
    s = Begin(GPoint(5, 5), true);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->IsMagnetic());
    s->TrackPoint(GPoint(20, 20), false);
    s->TrackPoint(GPoint(25, 22), false);
    // The second move replaces the band's end and does not add a third point.
    EXPECT_EQ(tool.rubber.points, (Points{GPoint(5, 5), GPoint(25, 22)}));
    // Once the grid is refused, the search is not asked for anything else.
    EXPECT_EQ(script.calls, (std::vector<std::string>{"grid"}));
}

} // namespace
