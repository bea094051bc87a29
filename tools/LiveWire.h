// LiveWire: the magnetic lasso's path search. It finds the cheapest 8-connected pixel path from a
// seed to the pointer, where a step along a strong colour edge is cheap: a local link cost from
// the gradient magnitude and the gradient directions at both ends, a shortest-path search from
// the seed over the whole picture in a cyclic queue of 256 cost buckets, and a trace of
// predecessor directions back to the seed. The search runs on the main thread and stops expanding
// whenever keyboard or mouse input is waiting, so the lasso keeps answering while the search
// fills the picture. A path that stayed the same over many traces comes back complete (frozen),
// so that the lasso can commit it and go on from its end.
#pragma once

#include "document/LassoToolModalSession.h"
#include "libs/GCL/GPoint.h"
#include "tools/GSlabCache.h"
#include "tools/ListNode.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

class PixMapARGB32;

class LiveWire final : public LW::LiveWireSearch {
public:
    // Answers whether user input is waiting; asked every 4096 settled cells while the search may
    // stop for input.
    using InputPending = std::function<bool()>;
    // Keyboard, mouse-move or mouse-button messages waiting in the thread's queue, counting input
    // still waiting at the screen.
    static bool QueuedInputWaiting();

    // No picture, no grid. An empty predicate asks the message queue (QueuedInputWaiting); the
    // node pool holds at most poolLimit nodes.
    explicit LiveWire(InputPending inputPending = {},
                      std::uint32_t poolLimit = GSlabCache<ListNode>::kMaxItems);
    ~LiveWire() override;
    LiveWire(const LiveWire&) = delete;
    LiveWire& operator=(const LiveWire&) = delete;

    // Keeps the picture and makes a zero-filled grid of its size (features are computed anew).
    // False, with no grid, when it cannot be had: no memory, no picture, or a side beyond 65535.
    bool SetPicture(LW::Picture* picture) override;
    // A new search from the seed (inside the picture), expanded until input is waiting or every
    // cell is settled.
    void SetStartPoint(const GPoint& seed) override;
    // The point becomes the target; expands (stopping for input) until it is settled. Null when
    // the point is outside, input stopped the search first, or no search runs.
    std::unique_ptr<LW::LiveWirePath> GetPathTo(const GPoint& point) override;
    // Expands the running search unless input is waiting; the best path so far once the target
    // was reached, else null.
    std::unique_ptr<LW::LiveWirePath> ContinueSearch() override;
    // Expands, without asking for input, until the target is settled; its path. Null only when no
    // search runs.
    std::unique_ptr<LW::LiveWirePath> GetCurrentPath() override;
    // A new, blocking search from one point to the other; null when either is outside.
    std::unique_ptr<LW::LiveWirePath> FindPath(const GPoint& from, const GPoint& to) override;
    // No search, no grid, empty queue.
    void Clear() override;

    // Cells the running search has still to settle (0 without a search).
    std::uint64_t CellsToSettle() const { return running ? toSettle : 0; }

    // Whether a new cost g (modulo 256) is better than a queued cell's old cost while the queue
    // stands at bucket `current`: g lies cyclically in [current, old).
    static bool IsBetterCost(std::uint8_t g, std::uint8_t old, std::uint8_t current)
    {
        if (old == current)
            return false;
        if (current < old)
            return current <= g && g < old;
        return g >= current || g < old;
    }

private:
    struct FreeGrid {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };

    bool Inside(const GPoint& p) const { return p.x >= 0 && p.y >= 0 && p.x < width && p.y < height; }
    std::uint8_t* Cell(std::int64_t x, std::int64_t y) const { return grid.get() + 9 * (y * width + x); }
    bool Settled(const GPoint& p) const { return (Cell(p.x, p.y)[4] & 0x80) != 0; }
    bool InputWaiting() const;
    void TakeMap();
    void ComputeFeatures(int x, int y, std::uint8_t* cell) const;
    void ComputeFeatureRun(int x, int y) const;
    void MarkReached(int x, int y);
    void ForgetReached()
    {
        reachedLeft = reachedTop = 65536;
        reachedRight = reachedBottom = -1;
    }
    void EmptyQueue();
    void Link(ListNode* node);
    void Unlink(ListNode* node);
    bool StartSearch(const GPoint& seed, const GPoint& target);
    void PrefetchCells(const ListNode* node) const;
    void Expand(bool stopOnInput, bool stopAtTarget);
    std::unique_ptr<LW::LiveWirePath> TracePath();

    InputPending inputPending;
    LW::Picture* picture = nullptr;
    // The background's pixels, read while features are computed; the readable part is the
    // picture's size clamped to the map's.
    const std::uint32_t* bits = nullptr;
    int mapWidth = 0;
    int mapHeight = 0;
    int width = 0;
    int height = 0;
    // 9 bytes a cell, row by row: bytes 0-3 the queued node's pool index, 4 the flags (0x80
    // settled, 0x40 reached, 0x20 features computed) and in its low 3 bits the direction to the
    // predecessor, 5 the inverted gradient magnitude, 6 and 7 the horizontal and vertical
    // gradients / 8, 8 the trace count.
    std::unique_ptr<std::uint8_t, FreeGrid> grid;
    GSlabCache<ListNode> pool;
    ListNode* buckets[256] = {};
    std::uint8_t current = 0;
    std::uint64_t toSettle = 0;
    // The box of the cells reached since the last start (empty: left > right).
    int reachedLeft = 65536;
    int reachedTop = 65536;
    int reachedRight = -1;
    int reachedBottom = -1;
    GPoint seed;
    GPoint target;
    bool running = false;
};
