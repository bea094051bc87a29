#include "tools/LiveWire.h"

#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GPolygon.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstring>
#include <memory>

namespace {

// Direction i leads from a cell to its neighbour (dx, dy); the opposite is (i + 4) mod 8.
constexpr int kLiveWireDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int kLiveWireDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
constexpr float kLiveWireDiagonal = 0.70710677f;
// 2 / (3π), the scale of the direction term of a link's cost.
constexpr float kLiveWireTwoOverThreePi = static_cast<float>(2 / (3 * std::numbers::pi));

// The edge direction of a cell, (vertical gradient, -horizontal gradient), scaled to length 1
// unless it is (nearly) zero.
inline void LiveWireEdgeDirection(const std::uint8_t* cell, float& ux, float& uy)
{
    ux = static_cast<float>(static_cast<std::int8_t>(cell[7]));
    uy = -static_cast<float>(static_cast<std::int8_t>(cell[6]));
    const float length = std::sqrt(ux * ux + uy * uy);
    if (length >= 0.000001f) {
        ux /= length;
        uy /= length;
    }
}

// The step from direction d: (dx, dy) for straight steps, scaled to length 1 for diagonal ones.
inline float LiveWireStepX(int d)
{
    return kLiveWireDy[d] != 0 ? static_cast<float>(kLiveWireDx[d]) * kLiveWireDiagonal : static_cast<float>(kLiveWireDx[d]);
}
inline float LiveWireStepY(int d)
{
    return kLiveWireDx[d] != 0 ? static_cast<float>(kLiveWireDy[d]) * kLiveWireDiagonal : static_cast<float>(kLiveWireDy[d]);
}

// The direction term's angles depend only on a cell's two gradient bytes and the step's
// direction, so they are computed once for all 65536 byte pairs: for each direction d the arc
// cosine of the product of the cell's edge direction with the step, and whether that product is
// negative. The step of direction (d + 4) mod 8 is exactly the negated step of d, so its angle is
// the arc cosine of exactly the negated product.
struct LiveWireAngleTable {
    float angle[65536][8];
    std::uint8_t negative[65536];
};

const LiveWireAngleTable& LiveWireAngles()
{
    static const std::unique_ptr<LiveWireAngleTable> table = [] {
        auto t = std::make_unique<LiveWireAngleTable>();
        for (int v = 0; v < 65536; ++v) {
            std::uint8_t cell[9] = {};
            cell[6] = static_cast<std::uint8_t>(v >> 8);
            cell[7] = static_cast<std::uint8_t>(v);
            float ux = 0;
            float uy = 0;
            LiveWireEdgeDirection(cell, ux, uy);
            t->negative[v] = 0;
            for (int d = 0; d < 8; ++d) {
                const float product = ux * LiveWireStepX(d) + uy * LiveWireStepY(d);
                if (product < 0)
                    t->negative[v] = static_cast<std::uint8_t>(t->negative[v] | (1u << d));
                // Rounding can push a product of unit vectors past 1, where acos has no value.
                t->angle[v][d] = std::acos(std::clamp(product, -1.0f, 1.0f));
            }
        }
        return t;
    }();
    return *table;
}

inline int LiveWireAngleIndex(const std::uint8_t* cell)
{
    return (cell[6] << 8) | cell[7];
}

} // namespace

bool LiveWire::QueuedInputWaiting()
{
    return (GetQueueStatus(QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON) >> 16) != 0;
}

LiveWire::LiveWire(InputPending pending, std::uint32_t poolLimit) : inputPending(std::move(pending)), pool(poolLimit)
{
}

LiveWire::~LiveWire()
{
    EmptyQueue();
}

bool LiveWire::InputWaiting() const
{
    return inputPending ? inputPending() : QueuedInputWaiting();
}

bool LiveWire::SetPicture(LW::Picture* newPicture)
{
    EmptyQueue();
    running = false;
    grid.reset();
    picture = newPicture;
    bits = nullptr;
    if (!picture) {
        width = height = 0;
        return false;
    }
    width = picture->GetWidth();
    height = picture->GetHeight();
    // The queue's nodes hold coordinates in 16 bits.
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        return false;
    grid.reset(static_cast<std::uint8_t*>(std::calloc(std::size_t{9} * static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 1)));
    if (!grid)
        return false;
    ForgetReached();
    TakeMap();
    return true;
}

void LiveWire::Clear()
{
    EmptyQueue();
    running = false;
    grid.reset();
}

void LiveWire::TakeMap()
{
    bits = nullptr;
    mapWidth = mapHeight = 0;
    LW::Layer* background = picture ? picture->GetBackground() : nullptr;
    const PixMapARGB32* map = background ? background->GetPixMap() : nullptr;
    if (!map || !map->GetBits())
        return;
    bits = map->GetBits();
    mapWidth = map->GetWidth();
    mapHeight = map->GetHeight();
}

void LiveWire::ComputeFeatures(int x, int y, std::uint8_t* cell) const
{
    int gx = 0;
    int gy = 0;
    const int maxX = std::min(width, mapWidth) - 1;
    const int maxY = std::min(height, mapHeight) - 1;
    if (bits && maxX >= 0 && maxY >= 0) {
        const int xs[3] = {std::clamp(x - 1, 0, maxX), std::clamp(x, 0, maxX), std::clamp(x + 1, 0, maxX)};
        const std::uint32_t* rows[3];
        for (int r = 0; r < 3; ++r)
            rows[r] = bits + static_cast<std::size_t>(std::clamp(y - 1 + r, 0, maxY)) * static_cast<std::size_t>(mapWidth);
        int best = -1;
        // Red, green, blue: the channel with the largest |gx| + |gy| wins, the first on ties.
        for (int shift = 16; shift >= 0; shift -= 8) {
            int v[3][3];
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    v[r][c] = static_cast<int>((rows[r][xs[c]] >> shift) & 0xFFu);
            const int cx = (v[0][2] + 2 * v[1][2] + v[2][2]) - (v[0][0] + 2 * v[1][0] + v[2][0]);
            const int cy = (v[0][0] + 2 * v[0][1] + v[0][2]) - (v[2][0] + 2 * v[2][1] + v[2][2]);
            const int m = std::abs(cx) + std::abs(cy);
            if (m > best) {
                best = m;
                gx = cx;
                gy = cy;
            }
        }
    }
    const int magnitude = std::abs(gx) + std::abs(gy);
    cell[5] = static_cast<std::uint8_t>(255 - std::min(magnitude >> 2, 255));
    cell[6] = static_cast<std::uint8_t>(static_cast<std::int8_t>(gx >> 3));
    cell[7] = static_cast<std::uint8_t>(static_cast<std::int8_t>(gy >> 3));
    cell[4] |= 0x20;
}

void LiveWire::ComputeFeatureRun(int x, int y) const
{
    // Features of a cell's neighbours are asked for soon after its own: computing them for an
    // aligned run of the row reads the pixels in order.
    const int first = x & ~15;
    const int end = std::min(first + 16, width);
    std::uint8_t* cell = Cell(first, y);
    for (int cx = first; cx < end; ++cx, cell += 9)
        if (!(cell[4] & 0x20))
            ComputeFeatures(cx, y, cell);
}

void LiveWire::MarkReached(int x, int y)
{
    reachedLeft = std::min(reachedLeft, x);
    reachedRight = std::max(reachedRight, x);
    reachedTop = std::min(reachedTop, y);
    reachedBottom = std::max(reachedBottom, y);
}

void LiveWire::Link(ListNode* node)
{
    ListNode*& head = buckets[node->cost];
    node->prev = nullptr;
    node->next = head;
    if (head)
        head->prev = node;
    head = node;
}

void LiveWire::Unlink(ListNode* node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        buckets[node->cost] = node->next;
    if (node->next)
        node->next->prev = node->prev;
    node->next = node->prev = nullptr;
}

void LiveWire::EmptyQueue()
{
    for (ListNode*& head : buckets) {
        for (ListNode* node = head; node;) {
            ListNode* next = node->next;
            pool.Give(node->index);
            node = next;
        }
        head = nullptr;
    }
}

bool LiveWire::StartSearch(const GPoint& from, const GPoint& to)
{
    EmptyQueue();
    running = false;
    current = 0;
    TakeMap();
    // Flags other than "features computed", directions and trace counts were set only on cells
    // reached since the last start, all within the reached box.
    for (int y = reachedTop; y <= reachedBottom; ++y) {
        std::uint8_t* const end = Cell(reachedRight + 1, y);
        for (std::uint8_t* c = Cell(reachedLeft, y); c != end; c += 9) {
            c[4] &= 0x20;
            c[8] = 0;
        }
    }
    ForgetReached();
    std::uint32_t index = 0;
    try {
        index = pool.Take();
    } catch (const GExNoMemory&) {
        return false;
    }
    ListNode* node = &pool[index];
    node->index = index;
    node->x = static_cast<std::uint16_t>(from.x);
    node->y = static_cast<std::uint16_t>(from.y);
    node->cost = 0;
    std::uint8_t* cell = Cell(from.x, from.y);
    std::memcpy(cell, &index, 4);
    if (!(cell[4] & 0x20))
        ComputeFeatureRun(from.x, from.y);
    cell[4] |= 0x40;
    MarkReached(from.x, from.y);
    Link(node);
    toSettle = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    seed = from;
    target = to;
    running = true;
    return true;
}

void LiveWire::PrefetchCells(const ListNode* node) const
{
    // The three rows of the node's 3 x 3 neighbourhood (up to 27 bytes each), within the grid.
    const int left = std::max(node->x - 1, 0);
    const int right = std::min(node->x + 1, width - 1);
    const int top = std::max(node->y - 1, 0);
    const int bottom = std::min(node->y + 1, height - 1);
    for (int y = top; y <= bottom; ++y) {
        __builtin_prefetch(Cell(left, y), 1);
        __builtin_prefetch(Cell(right, y) + 8, 1);
    }
}

void LiveWire::Expand(bool stopOnInput, bool stopAtTarget)
{
    // The background's pixels as they are now: features are read from the map the picture holds
    // at this moment, never from one it has dropped since.
    TakeMap();
    const LiveWireAngleTable& angles = LiveWireAngles();
    std::ptrdiff_t offsets[8];
    float factor[8];
    for (int d = 0; d < 8; ++d) {
        offsets[d] = 9 * (static_cast<std::ptrdiff_t>(kLiveWireDy[d]) * width + kLiveWireDx[d]);
        factor[d] = kLiveWireDx[d] != 0 && kLiveWireDy[d] != 0 ? 1.0f : kLiveWireDiagonal;
    }
    const std::uint8_t* const targetCell = Cell(target.x, target.y);
    for (;;) {
        if (stopOnInput && toSettle % 4096 == 0 && InputWaiting())
            return;
        if (toSettle == 0)
            return;
        for (int scanned = 0; !buckets[current]; ++current) {
            if (++scanned > 256) { // nothing queued: cannot happen on a connected grid
                toSettle = 0;
                return;
            }
        }
        ListNode* node = buckets[current];
        // The bucket's next nodes are expanded next (new costs never land in the current
        // bucket): their cells are fetched while this one is worked on.
        if (ListNode* ahead = node->next) {
            PrefetchCells(ahead);
            if (ahead->next)
                PrefetchCells(ahead->next);
        }
        Unlink(node);
        const int x = node->x;
        const int y = node->y;
        std::uint8_t* cell = Cell(x, y);
        cell[4] |= 0x80;
        --toSettle;
        const int fromAngles = LiveWireAngleIndex(cell);
        const float* anglesP = angles.angle[fromAngles];
        const unsigned negativeP = angles.negative[fromAngles];
        const bool interior = x > 0 && y > 0 && x < width - 1 && y < height - 1;
        try {
            for (int d = 7; d >= 0; --d) {
                const int nx = x + kLiveWireDx[d];
                const int ny = y + kLiveWireDy[d];
                if (!interior && (nx < 0 || ny < 0 || nx >= width || ny >= height))
                    continue;
                std::uint8_t* q = cell + offsets[d];
                if (q[4] & 0x80)
                    continue;
                if (!(q[4] & 0x20))
                    ComputeFeatureRun(nx, ny);
                // Link cost: with a = the step's product with p's edge direction and b with q's,
                // both negated when a < 0, (acos a + acos b) x 76.5 x 2 / (3 pi) plus 0.7 x q's
                // inverted magnitude, times 1 / sqrt 2 for straight steps; 1..255.
                const int e = (negativeP >> d) & 1u ? (d + 4) & 7 : d;
                const float directionTerm =
                    (anglesP[e] + angles.angle[LiveWireAngleIndex(q)][e]) * 76.5f * kLiveWireTwoOverThreePi;
                const float gradientTerm = 0.7f * static_cast<float>(q[5]);
                const int link = std::clamp(static_cast<int>((gradientTerm + directionTerm) * factor[d]), 1, 255);
                const auto g = static_cast<std::uint8_t>(node->cost + link);
                ListNode* next = nullptr;
                if (q[4] & 0x40) {
                    std::uint32_t index = 0;
                    std::memcpy(&index, q, 4);
                    next = &pool[index];
                    if (!IsBetterCost(g, next->cost, current))
                        continue;
                    Unlink(next);
                } else {
                    const std::uint32_t index = pool.Take();
                    next = &pool[index];
                    next->index = index;
                    next->x = static_cast<std::uint16_t>(nx);
                    next->y = static_cast<std::uint16_t>(ny);
                    std::memcpy(q, &index, 4);
                    MarkReached(nx, ny);
                }
                q[4] = static_cast<std::uint8_t>((q[4] & 0xF8) | 0x40 | ((d + 4) & 7));
                next->cost = g;
                Link(next);
            }
        } catch (const GExNoMemory&) {
            // No node for a neighbour: the search cannot go on correctly. It ends; the requests
            // answer null until the next start.
            pool.Give(node->index);
            EmptyQueue();
            running = false;
            return;
        }
        pool.Give(node->index);
        if (stopAtTarget && cell == targetCell)
            return;
    }
}

std::unique_ptr<LW::LiveWirePath> LiveWire::TracePath()
{
    GPolygon points; // from the target back to the seed
    bool frozen = false;
    std::size_t cut = 0;
    int previousCount = 0;
    GPoint p = target;
    // Every step leads to a cell settled earlier, so the walk ends at the seed; the bound only
    // guards against a damaged grid.
    const std::uint64_t bound = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    while (p != seed) {
        if (points.size() >= bound)
            return nullptr;
        points.push_back(p);
        std::uint8_t* cell = Cell(p.x, p.y);
        if (!frozen) {
            const int count = ++cell[8];
            if (count - previousCount > 10) {
                frozen = true;
                cut = points.size() - 1;
            }
            previousCount = count;
        }
        const int d = cell[4] & 7;
        p = GPoint(p.x + kLiveWireDx[d], p.y + kLiveWireDy[d]);
        if (!Inside(p))
            return nullptr;
    }
    points.push_back(seed);
    std::reverse(points.begin(), points.end());
    // A frozen path ends at the cell where the freeze was found.
    points.resize(points.size() - cut);
    auto path = std::make_unique<LW::LiveWirePath>();
    path->points = std::move(points);
    path->complete = frozen;
    return path;
}

void LiveWire::SetStartPoint(const GPoint& point)
{
    if (!grid || !Inside(point))
        return;
    if (StartSearch(point, point))
        Expand(true, false);
}

std::unique_ptr<LW::LiveWirePath> LiveWire::GetPathTo(const GPoint& point)
{
    if (!grid || !running || !Inside(point))
        return nullptr;
    target = point;
    if (!Settled(point)) {
        Expand(true, true);
        if (!running || !Settled(point))
            return nullptr;
    }
    return TracePath();
}

std::unique_ptr<LW::LiveWirePath> LiveWire::ContinueSearch()
{
    if (!grid || !running || InputWaiting())
        return nullptr;
    Expand(true, true);
    if (!running || !(Cell(target.x, target.y)[4] & 0x40))
        return nullptr;
    return TracePath();
}

std::unique_ptr<LW::LiveWirePath> LiveWire::GetCurrentPath()
{
    if (!grid || !running)
        return nullptr;
    if (!Settled(target))
        Expand(false, true);
    if (!running)
        return nullptr;
    return TracePath();
}

std::unique_ptr<LW::LiveWirePath> LiveWire::FindPath(const GPoint& from, const GPoint& to)
{
    if (!grid || !Inside(from) || !Inside(to) || !StartSearch(from, to))
        return nullptr;
    Expand(false, true);
    if (!running)
        return nullptr;
    return TracePath();
}
