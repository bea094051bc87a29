// The magnetic lasso's path search on small pictures: its stated corner cases, the freeze of a
// path that stayed the same, stopping for input and finishing without asking, refusals after a
// failed or cleared grid and an exhausted node pool, and on random and edge-rich pictures a path
// whose total link cost is the shortest one a plain priority-queue search finds.
#include <gtest/gtest.h>

#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GExceptions.h"
#include "tools/GSlabCache.h"
#include "tools/LiveWire.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <queue>
#include <vector>

namespace {

using WirePoints = GVector<GPoint>;

std::unique_ptr<LW::Picture> WirePicture(int width, int height, const std::function<std::uint32_t(int, int)>& colour)
{
    auto picture = std::make_unique<LW::Picture>(GSize(width, height));
    std::uint32_t* bits = picture->GetBackground()->GetPixMap()->GetBits();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bits[static_cast<std::size_t>(y) * width + x] = colour(x, y);
    return picture;
}

std::unique_ptr<LW::Picture> UniformWirePicture(int width, int height)
{
    return WirePicture(width, height, [](int, int) { return 0xFF808080u; });
}

// Never any input.
bool NoWireInput()
{
    return false;
}

// Input that arrives after a number of questions; counts them.
struct WireInputAfter {
    int quiet = 0;
    int asked = 0;
    bool operator()() { return ++asked > quiet; }
};

TEST(LiveWireSlabPool, HandsOutIndicesFromDoublingSlabsThatStayInPlaceAndStopsAtItsLimit)
{
    GSlabCache<int> pool(14); // 2 + 4 + 8
    std::vector<std::uint32_t> taken;
    for (int i = 0; i < 6; ++i)
        taken.push_back(pool.Take());
    EXPECT_EQ(taken, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(pool.Capacity(), 6u);
    for (std::uint32_t i : taken)
        pool[i] = static_cast<int>(100 + i);
    int* first = &pool[0];
    int* last = &pool[5];
    EXPECT_EQ(pool.Take(), 6u); // a third slab of 8
    EXPECT_EQ(pool.Capacity(), 14u);
    EXPECT_EQ(&pool[0], first);
    EXPECT_EQ(&pool[5], last);
    for (std::uint32_t i : taken)
        EXPECT_EQ(pool[i], static_cast<int>(100 + i));
    EXPECT_NE(&pool[6], &pool[13]);
    // Returned items are handed out again before the pool grows.
    pool.Give(3);
    EXPECT_EQ(pool.Take(), 3u);
    for (int i = 7; i < 14; ++i)
        EXPECT_EQ(pool.Take(), static_cast<std::uint32_t>(i));
    EXPECT_EQ(pool.FreeCount(), 0u);
    EXPECT_THROW(pool.Take(), GExNoMemory); // a slab of 16 would pass the limit
    EXPECT_EQ(pool.Capacity(), 14u);
    pool.Give(9);
    EXPECT_EQ(pool.Take(), 9u);
}

TEST(LiveWireQueue, ANewCostIsBetterWhenItLiesCyclicallyBetweenTheCurrentBucketAndTheOldCost)
{
    const struct {
        int g, old, current;
        bool better;
    } cases[] = {
        // across the wrap: current 250, a cell queued at 260 (stored 4)
        {255, 4, 250, true},
        {250, 4, 250, true},
        {3, 4, 250, true},
        {0, 4, 250, true},
        {4, 4, 250, false}, // equal costs never replace
        {5, 4, 250, false},
        {249, 4, 250, false},
        // without the wrap
        {5, 20, 5, true},
        {19, 20, 5, true},
        {20, 20, 5, false},
        {21, 20, 5, false},
        {4, 20, 5, false},
        // a cell queued in the current bucket is never improved
        {7, 7, 7, false},
        {8, 7, 7, false},
        {6, 7, 7, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LiveWire::IsBetterCost(static_cast<std::uint8_t>(c.g), static_cast<std::uint8_t>(c.old),
                                         static_cast<std::uint8_t>(c.current)),
                  c.better)
            << c.g << " " << c.old << " " << c.current;
}

TEST(LiveWire, SeedAsTargetAndAOnePixelPictureGiveTheSeedAloneNeverFrozen)
{
    {
        auto picture = UniformWirePicture(1, 1);
        LiveWire wire(NoWireInput);
        ASSERT_TRUE(wire.SetPicture(picture.get()));
        wire.SetStartPoint(GPoint(0, 0));
        EXPECT_EQ(wire.CellsToSettle(), 0u);
        for (int i = 0; i < 15; ++i) {
            auto path = wire.GetPathTo(GPoint(0, 0));
            ASSERT_NE(path, nullptr);
            EXPECT_EQ(path->points, (WirePoints{GPoint(0, 0)}));
            EXPECT_FALSE(path->complete) << i;
        }
        EXPECT_EQ(wire.GetPathTo(GPoint(1, 0)), nullptr);
        EXPECT_EQ(wire.GetPathTo(GPoint(0, -1)), nullptr);
        auto found = wire.FindPath(GPoint(0, 0), GPoint(0, 0));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->points, (WirePoints{GPoint(0, 0)}));
    }
    auto picture = UniformWirePicture(7, 5);
    LiveWire wire(NoWireInput);
    ASSERT_TRUE(wire.SetPicture(picture.get()));
    wire.SetStartPoint(GPoint(3, 2));
    for (int i = 0; i < 15; ++i) {
        auto path = wire.ContinueSearch(); // the target is the seed until a path is asked for
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->points, (WirePoints{GPoint(3, 2)}));
        EXPECT_FALSE(path->complete);
    }
}

TEST(LiveWire, OnAUniformPictureTheFirstCellToReachAnotherStaysItsPredecessorOnEqualCosts)
{
    // Straight steps cost 162, diagonal ones 229 here. (2, 1) is reached first from (1, 0) and
    // (1, 2) from (0, 1) for 391; (1, 1), settled later, offers both the same 391.
    auto picture = UniformWirePicture(6, 6);
    LiveWire wire(NoWireInput);
    ASSERT_TRUE(wire.SetPicture(picture.get()));
    const struct {
        GPoint target;
        WirePoints path;
    } cases[] = {
        {GPoint(2, 1), {GPoint(0, 0), GPoint(1, 0), GPoint(2, 1)}},
        {GPoint(1, 2), {GPoint(0, 0), GPoint(0, 1), GPoint(1, 2)}},
        {GPoint(1, 1), {GPoint(0, 0), GPoint(1, 1)}},
        {GPoint(3, 0), {GPoint(0, 0), GPoint(1, 0), GPoint(2, 0), GPoint(3, 0)}},
    };
    for (const auto& c : cases) {
        auto found = wire.FindPath(GPoint(0, 0), c.target);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->points, c.path) << c.target.x << "," << c.target.y;
        EXPECT_FALSE(found->complete);
    }
}

TEST(LiveWire, WithinOneCostBucketTheLastQueuedCellIsExpandedFirst)
{
    // 64 x 64 cells: input waiting at the first question stops the seed before it expands; the
    // search to a target then stops once the target is expanded, which shows the order. The
    // seed queues its straight neighbours (cost 162) in direction order 7, 5, 3, 1.
    auto picture = UniformWirePicture(64, 64);
    bool input = true;
    LiveWire wire([&input] { return input; });
    ASSERT_TRUE(wire.SetPicture(picture.get()));
    const struct {
        GPoint target;
        std::uint64_t settled; // the seed, then the bucket's cells up to the target
    } cases[] = {{GPoint(32, 31), 2}, {GPoint(33, 32), 3}, {GPoint(32, 33), 4}, {GPoint(31, 32), 5}};
    for (const auto& c : cases) {
        input = true;
        wire.SetStartPoint(GPoint(32, 32));
        ASSERT_EQ(wire.CellsToSettle(), 4096u);
        input = false;
        auto path = wire.GetPathTo(c.target);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->points, (WirePoints{GPoint(32, 32), c.target}));
        EXPECT_EQ(wire.CellsToSettle(), 4096u - c.settled) << c.target.x << "," << c.target.y;
    }
}

TEST(LiveWire, TheEleventhTraceToOneTargetReportsTheWholePathFrozen)
{
    auto picture = UniformWirePicture(12, 6);
    LiveWire wire(NoWireInput);
    ASSERT_TRUE(wire.SetPicture(picture.get()));
    wire.SetStartPoint(GPoint(1, 1));
    const WirePoints straight{GPoint(1, 1), GPoint(2, 1), GPoint(3, 1), GPoint(4, 1), GPoint(5, 1), GPoint(6, 1)};
    for (int trace = 1; trace <= 10; ++trace) {
        auto path = trace % 2 ? wire.GetPathTo(GPoint(6, 1)) : wire.ContinueSearch();
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->points, straight);
        EXPECT_FALSE(path->complete) << trace;
    }
    auto eleventh = wire.GetCurrentPath();
    ASSERT_NE(eleventh, nullptr);
    EXPECT_TRUE(eleventh->complete);
    EXPECT_EQ(eleventh->points, straight);
    // A new start resets the counts.
    wire.SetStartPoint(GPoint(1, 1));
    auto fresh = wire.GetPathTo(GPoint(6, 1));
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->complete);
}

TEST(LiveWire, AFreezeFoundInsideThePathCutsItAtTheCellWhereItWasFound)
{
    // Row 1 carries an edge: paths from the seed run along it. Eleven traces pass (1..8, 1)
    // without freezing (ten to (8, 1), one to (9, 1)); a path that leaves the row before (9, 1)
    // freezes at the last cell it shares with the row, where its count jumps by more than 10.
    auto picture = WirePicture(14, 8, [](int, int y) { return y <= 1 ? 0xFF000000u : 0xFFFFFFFFu; });
    LiveWire reference(NoWireInput);
    ASSERT_TRUE(reference.SetPicture(picture.get()));
    auto full = reference.FindPath(GPoint(1, 1), GPoint(9, 5));
    ASSERT_NE(full, nullptr);
    std::size_t junction = 0; // the last point of the full path on the traced row
    while (junction + 1 < full->points.size() && full->points[junction + 1].y == 1 && full->points[junction + 1].x <= 8)
        ++junction;
    ASSERT_GT(junction, 0u) << "the path leaves the row at once: no inner freeze to see";

    LiveWire wire(NoWireInput);
    ASSERT_TRUE(wire.SetPicture(picture.get()));
    wire.SetStartPoint(GPoint(1, 1));
    for (int i = 0; i < 10; ++i) {
        auto row = wire.GetPathTo(GPoint(8, 1));
        ASSERT_NE(row, nullptr);
        ASSERT_FALSE(row->complete);
        ASSERT_TRUE(std::all_of(row->points.begin(), row->points.end(), [](const GPoint& p) { return p.y == 1; }));
    }
    auto longer = wire.GetPathTo(GPoint(9, 1));
    ASSERT_NE(longer, nullptr);
    EXPECT_FALSE(longer->complete);
    auto cut = wire.GetPathTo(GPoint(9, 5));
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(cut->complete);
    EXPECT_EQ(cut->points, WirePoints(full->points.begin(), full->points.begin() + static_cast<std::ptrdiff_t>(junction) + 1));
    // The next trace of that target finds the same jump at the same cell.
    auto again = wire.GetPathTo(GPoint(9, 5));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->complete);
    EXPECT_EQ(again->points, cut->points);
}

TEST(LiveWire, InputStopsTheSeedsExpansionPartWayAndTheCurrentPathFinishesWithoutAskingAgain)
{
    // 100 x 100 cells: the first question comes when 8192 are left (1808 settled).
    auto picture = UniformWirePicture(100, 100);
    WireInputAfter input; // input waits from the first question on
    LiveWire wire(std::ref(input));
    ASSERT_TRUE(wire.SetPicture(picture.get()));
    wire.SetStartPoint(GPoint(50, 50));
    EXPECT_EQ(input.asked, 1);
    EXPECT_EQ(wire.CellsToSettle(), 8192u);
    // A settled target is traced at once, without asking.
    auto near = wire.GetPathTo(GPoint(51, 50));
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->points, (WirePoints{GPoint(50, 50), GPoint(51, 50)}));
    EXPECT_EQ(input.asked, 1);
    // A far one needs the search, which stops for the waiting input.
    EXPECT_EQ(wire.GetPathTo(GPoint(2, 97)), nullptr);
    EXPECT_EQ(input.asked, 2);
    EXPECT_EQ(wire.ContinueSearch(), nullptr);
    EXPECT_EQ(input.asked, 3);
    EXPECT_EQ(wire.CellsToSettle(), 8192u);
    auto current = wire.GetCurrentPath();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(input.asked, 3) << "the current path is finished without asking";
    EXPECT_EQ(current->points.front(), GPoint(50, 50));
    EXPECT_EQ(current->points.back(), GPoint(2, 97));
    EXPECT_LT(wire.CellsToSettle(), 8192u);

    // Input that comes later: the seed settles 1808 + 4096 cells before it stops.
    WireInputAfter later{1};
    LiveWire second(std::ref(later));
    ASSERT_TRUE(second.SetPicture(picture.get()));
    second.SetStartPoint(GPoint(0, 0));
    EXPECT_EQ(later.asked, 2);
    EXPECT_EQ(second.CellsToSettle(), 4096u);
    // Without input the search settles everything.
    LiveWire quiet(NoWireInput);
    ASSERT_TRUE(quiet.SetPicture(picture.get()));
    quiet.SetStartPoint(GPoint(99, 99));
    EXPECT_EQ(quiet.CellsToSettle(), 0u);
}

TEST(LiveWire, PointsOutsideThePictureAnswerNullAndChangeNothing)
{
    auto picture = UniformWirePicture(9, 7);
    LiveWire wire(NoWireInput);
    ASSERT_TRUE(wire.SetPicture(picture.get()));
    wire.SetStartPoint(GPoint(2, 2));
    auto before = wire.GetPathTo(GPoint(6, 3));
    ASSERT_NE(before, nullptr);
    const GPoint outside[] = {GPoint(-1, 0), GPoint(0, -1), GPoint(9, 0), GPoint(0, 7), GPoint(-70000, 3)};
    for (const GPoint& p : outside) {
        EXPECT_EQ(wire.GetPathTo(p), nullptr);
        EXPECT_EQ(wire.FindPath(p, GPoint(1, 1)), nullptr);
        EXPECT_EQ(wire.FindPath(GPoint(1, 1), p), nullptr);
        wire.SetStartPoint(p); // ignored
    }
    auto after = wire.GetCurrentPath();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->points, before->points);
}

// A picture too large for the node coordinates, a cleared search and an exhausted node pool all
// leave a search that answers null and touches no grid.
TEST(LiveWire, WithoutGridOrNodesEveryRequestAnswersNull)
{
    const auto allNull = [](LiveWire& wire, const char* what) {
        SCOPED_TRACE(what);
        wire.SetStartPoint(GPoint(1, 1));
        EXPECT_EQ(wire.CellsToSettle(), 0u);
        EXPECT_EQ(wire.GetPathTo(GPoint(2, 1)), nullptr);
        EXPECT_EQ(wire.ContinueSearch(), nullptr);
        EXPECT_EQ(wire.GetCurrentPath(), nullptr);
        EXPECT_EQ(wire.FindPath(GPoint(0, 0), GPoint(2, 1)), nullptr);
    };
    {
        LiveWire wire(NoWireInput);
        EXPECT_FALSE(wire.SetPicture(nullptr));
        allNull(wire, "no picture");
        auto wide = UniformWirePicture(65536, 2);
        EXPECT_FALSE(wire.SetPicture(wide.get()));
        allNull(wire, "65536 wide");
        auto high = UniformWirePicture(2, 65536);
        EXPECT_FALSE(wire.SetPicture(high.get()));
        allNull(wire, "65536 high");
        auto widest = UniformWirePicture(65535, 2);
        EXPECT_TRUE(wire.SetPicture(widest.get()));
        auto path = wire.FindPath(GPoint(0, 0), GPoint(65534, 1));
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->points.back(), GPoint(65534, 1));
    }
    {
        auto picture = UniformWirePicture(8, 8);
        LiveWire wire(NoWireInput);
        ASSERT_TRUE(wire.SetPicture(picture.get()));
        wire.SetStartPoint(GPoint(4, 4));
        ASSERT_NE(wire.GetPathTo(GPoint(0, 0)), nullptr);
        wire.Clear();
        allNull(wire, "cleared");
        ASSERT_TRUE(wire.SetPicture(picture.get()));
        EXPECT_NE(wire.FindPath(GPoint(0, 0), GPoint(7, 7)), nullptr);
    }
    {
        // Six nodes cannot hold the search's front.
        auto picture = UniformWirePicture(30, 30);
        LiveWire wire(NoWireInput, 6);
        ASSERT_TRUE(wire.SetPicture(picture.get()));
        allNull(wire, "pool exhausted");
        // A pool of 2046 nodes is plenty for 900 cells.
        LiveWire enough(NoWireInput, 2046);
        ASSERT_TRUE(enough.SetPicture(picture.get()));
        enough.SetStartPoint(GPoint(1, 1));
        EXPECT_EQ(enough.CellsToSettle(), 0u);
        EXPECT_NE(enough.GetCurrentPath(), nullptr);
    }
}

// --- The shortest paths, against a plain search over link costs computed here from the pixels.

struct WireRefFeatures {
    int gx = 0, gy = 0, inverted = 255;
};

std::vector<WireRefFeatures> WireReferenceFeatures(const LW::Picture& picture)
{
    const int w = picture.GetWidth();
    const int h = picture.GetHeight();
    const std::uint32_t* bits = picture.GetBackground()->GetPixMap()->GetBits();
    std::vector<WireRefFeatures> features(static_cast<std::size_t>(w) * h);
    const auto sample = [&](int x, int y, int channel) {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return static_cast<int>((bits[static_cast<std::size_t>(y) * w + x] >> (16 - 8 * channel)) & 255);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int best = -1, bx = 0, by = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const int gx = sample(x + 1, y - 1, ch) + 2 * sample(x + 1, y, ch) + sample(x + 1, y + 1, ch) -
                               sample(x - 1, y - 1, ch) - 2 * sample(x - 1, y, ch) - sample(x - 1, y + 1, ch);
                const int gy = sample(x - 1, y - 1, ch) + 2 * sample(x, y - 1, ch) + sample(x + 1, y - 1, ch) -
                               sample(x - 1, y + 1, ch) - 2 * sample(x, y + 1, ch) - sample(x + 1, y + 1, ch);
                if (std::abs(gx) + std::abs(gy) > best) {
                    best = std::abs(gx) + std::abs(gy);
                    bx = gx;
                    by = gy;
                }
            }
            WireRefFeatures& f = features[static_cast<std::size_t>(y) * w + x];
            f.gx = bx >> 3;
            f.gy = by >> 3;
            f.inverted = 255 - std::min((std::abs(bx) + std::abs(by)) >> 2, 255);
        }
    return features;
}

int WireReferenceLinkCost(const WireRefFeatures& p, const WireRefFeatures& q, int dx, int dy)
{
    const auto unit = [](const WireRefFeatures& f, float& ux, float& uy) {
        ux = static_cast<float>(f.gy);
        uy = -static_cast<float>(f.gx);
        const float length = std::sqrt(ux * ux + uy * uy);
        if (length >= 0.000001f) {
            ux /= length;
            uy /= length;
        }
    };
    float px, py, qx, qy;
    unit(p, px, py);
    unit(q, qx, qy);
    const bool diagonal = dx != 0 && dy != 0;
    const float lx = diagonal ? static_cast<float>(dx) * 0.70710677f : static_cast<float>(dx);
    const float ly = diagonal ? static_cast<float>(dy) * 0.70710677f : static_cast<float>(dy);
    float a = px * lx + py * ly;
    float b = qx * lx + qy * ly;
    if (a < 0) {
        a = -a;
        b = -b;
    }
    a = std::clamp(a, -1.0f, 1.0f);
    b = std::clamp(b, -1.0f, 1.0f);
    const float direction = (std::acos(a) + std::acos(b)) * 76.5f * 0.21220659f;
    const float cost = (0.7f * static_cast<float>(q.inverted) + direction) * (diagonal ? 1.0f : 0.70710677f);
    return std::clamp(static_cast<int>(cost), 1, 255);
}

// Cheapest total cost from the seed to every cell.
std::vector<long long> WireReferenceDistances(const std::vector<WireRefFeatures>& f, int w, int h, GPoint seed)
{
    std::vector<long long> dist(f.size(), std::numeric_limits<long long>::max());
    using Item = std::pair<long long, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    const int start = seed.y * w + seed.x;
    dist[static_cast<std::size_t>(start)] = 0;
    queue.push({0, start});
    while (!queue.empty()) {
        const auto [d, c] = queue.top();
        queue.pop();
        if (d != dist[static_cast<std::size_t>(c)])
            continue;
        const int x = c % w, y = c / w;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= w || ny >= h)
                    continue;
                const int n = ny * w + nx;
                const long long nd = d + WireReferenceLinkCost(f[static_cast<std::size_t>(c)], f[static_cast<std::size_t>(n)], dx, dy);
                if (nd < dist[static_cast<std::size_t>(n)]) {
                    dist[static_cast<std::size_t>(n)] = nd;
                    queue.push({nd, n});
                }
            }
    }
    return dist;
}

TEST(LiveWire, PathsCostAsLittleAsThePlainShortestPathsOnRandomAndEdgeRichPictures)
{
    std::uint32_t state = 12345;
    const auto random = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    struct Case {
        const char* name;
        int w, h;
        std::function<std::uint32_t(int, int)> colour;
    };
    std::vector<std::pair<int, int>> discs; // centres of an edge-rich picture
    for (int i = 0; i < 12; ++i)
        discs.push_back({static_cast<int>(random() % 64), static_cast<int>(random() % 48)});
    const Case cases[] = {
        {"noise", 37, 29, [&](int, int) { return 0xFF000000u | (random() & 0xFFFFFFu); }},
        {"discs and stripes", 64, 48,
         [&](int x, int y) {
             std::uint32_t v = ((x / 5 + y / 7) % 2) ? 0xFF305070u : 0xFFC0A080u;
             for (std::size_t i = 0; i < discs.size(); ++i) {
                 const int dx = x - discs[i].first, dy = y - discs[i].second;
                 if (dx * dx + dy * dy < 30 + static_cast<int>(i) * 9)
                     v ^= 0x00FFFFFFu;
             }
             return v;
         }},
        {"diagonal edges", 40, 40, [](int x, int y) { return ((x + 2 * y) / 6 % 2) ? 0xFF10E010u : 0xFFE01010u; }},
        {"one row", 50, 1, [&](int x, int) { return (x % 7 < 3) ? 0xFF000000u : 0xFF00FF00u; }},
        {"one column", 1, 30, [&](int, int y) { return (y % 4) ? 0xFFFFFFFFu : 0xFF0000FFu; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = WirePicture(c.w, c.h, c.colour);
        const auto features = WireReferenceFeatures(*picture);
        const auto pathCost = [&](const WirePoints& path) {
            long long total = 0;
            for (std::size_t i = 1; i < path.size(); ++i) {
                const int dx = path[i].x - path[i - 1].x, dy = path[i].y - path[i - 1].y;
                EXPECT_TRUE(std::abs(dx) <= 1 && std::abs(dy) <= 1 && (dx || dy)) << "not a neighbour at " << i;
                total += WireReferenceLinkCost(features[static_cast<std::size_t>(path[i - 1].y * c.w + path[i - 1].x)],
                                               features[static_cast<std::size_t>(path[i].y * c.w + path[i].x)], dx, dy);
            }
            return total;
        };
        LiveWire wire(NoWireInput);
        ASSERT_TRUE(wire.SetPicture(picture.get()));
        for (int round = 0; round < 3; ++round) {
            const GPoint seed(static_cast<int>(random() % static_cast<unsigned>(c.w)),
                              static_cast<int>(random() % static_cast<unsigned>(c.h)));
            const auto dist = WireReferenceDistances(features, c.w, c.h, seed);
            wire.SetStartPoint(seed);
            ASSERT_EQ(wire.CellsToSettle(), 0u);
            for (int t = 0; t < 8; ++t) {
                const GPoint target(static_cast<int>(random() % static_cast<unsigned>(c.w)),
                                    static_cast<int>(random() % static_cast<unsigned>(c.h)));
                auto path = wire.GetPathTo(target);
                ASSERT_NE(path, nullptr);
                ASSERT_FALSE(path->complete);
                EXPECT_EQ(path->points.front(), seed);
                EXPECT_EQ(path->points.back(), target);
                EXPECT_EQ(pathCost(path->points), dist[static_cast<std::size_t>(target.y * c.w + target.x)])
                    << seed.x << "," << seed.y << " to " << target.x << "," << target.y;
                // The blocking search from the seed finds as cheap a path.
                auto found = wire.FindPath(seed, target);
                ASSERT_NE(found, nullptr);
                EXPECT_EQ(pathCost(found->points), dist[static_cast<std::size_t>(target.y * c.w + target.x)]);
                wire.SetStartPoint(seed);
            }
        }
    }
}

} // namespace
