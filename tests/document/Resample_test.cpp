/*
 * Checks the resampler against hand-worked rows, against a plain float reference, and against
 * itself with other thread counts, with the integer path off and with source rows supplied on
 * request. Comparisons are of exact bytes, so the reference has to keep its order of float
 * operations: regrouping a sum can change the last bit and with it a rounded byte. The thread
 * count and the integer path switch outlive a single call, so the tests that change them set them
 * back at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "document/GProgressListener.h"
#include "document/PixChannelParallel.h"
#include "document/Resample.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Runs one conversion without a listener. The target is prefilled with 0xCD so that bytes left
// unwritten are likely to show up as a mismatch; a refused call fails the expectation but still
// returns the prefilled buffer.
Bytes Resample(const Bytes& src, int oldW, int oldH, int newW, int newH, int bpp, int filter)
{
    Bytes dst(static_cast<std::size_t>(newW) * newH * bpp, 0xCD);
    EXPECT_TRUE(ResampleBitmap(src.data(), dst.data(), newW, newH, oldW, oldH, bpp, static_cast<char>(filter), nullptr));
    return dst;
}

TEST(Resample, OneRowExamples)
{
    struct Case {
        Bytes src;
        int newW, filter;
        Bytes expected;
    };
    // The height stays 1, so only the horizontal pass has an effect. Shrinking gives the same
    // result for each filter: 4 to 2 averages pairs, (10 + 20) / 2 = 15. Enlarging 2 to 4 samples
    // the source at 0, 0.5, 1 and 1.5; filter 0 takes the floor of these, filter 1 blends, and at
    // 1.5 there is no right neighbour, so the last value stays 100.
    const Case cases[] = {
        {{10, 20, 30, 40}, 2, 0, {15, 35}},
        {{10, 20, 30, 40}, 2, 1, {15, 35}},
        {{10, 20, 30, 40}, 2, 2, {15, 35}},
        {{30, 30, 60, 60}, 3, 1, {30, 45, 60}},
        {{30, 30, 60, 60}, 3, 0, {30, 45, 60}},
        {{0, 100}, 4, 1, {0, 50, 100, 100}},
        {{0, 100}, 4, 0, {0, 0, 100, 100}},
        // Cubic: a missing neighbour is the centre sample s[e] itself, so P3 of output 1 is 0:
        // 0.5 (0 + 100 x 0.5 + 400 x 0.25 - 300 x 0.125) = 56.25; output 3 (e = 1, t = 0.5):
        // 0.5 (200 + 100 x 0.5 - 200 x 0.25 + 100 x 0.125) = 106.25.
        {{0, 100}, 4, 2, {0, 56, 100, 106}},
        {{7, 7, 7}, 3, 2, {7, 7, 7}},
    };
    for (const auto& c : cases) {
        const Bytes got = Resample(c.src, static_cast<int>(c.src.size()), 1, c.newW, 1, 1, c.filter);
        EXPECT_EQ(got, c.expected) << "filter " << c.filter << " to " << c.newW;
    }
}

TEST(Resample, EqualSizesCopyTheBitmap)
{
    std::mt19937 rng(1);
    Bytes src(13 * 7 * 3);
    for (auto& b : src)
        b = static_cast<unsigned char>(rng());
    // Equal sizes bypass the filter, so even 9, which no other test passes, has to give a plain
    // copy.
    for (int filter : {0, 1, 2, 9})
        EXPECT_EQ(Resample(src, 13, 7, 13, 7, 3, filter), src);
}

TEST(Resample, EmptySourceOrTargetIsRefusedAndLeavesTheTarget)
{
    Bytes src(16, 1), dst(16, 0xEE);
    struct Case {
        int newW, newH, oldW, oldH, bpp;
    };
    // Each case spoils exactly one argument, so every check has to refuse on its own, before the
    // first write to the target.
    const Case cases[] = {{2, 2, 0, 2, 1}, {2, 2, 2, 0, 1}, {0, 2, 2, 2, 1},  {2, 0, 2, 2, 1},
                          {2, 2, -1, 2, 1}, {2, -3, 2, 2, 1}, {2, 2, 2, 2, 0}};
    for (const auto& c : cases) {
        EXPECT_FALSE(ResampleBitmap(src.data(), dst.data(), c.newW, c.newH, c.oldW, c.oldH, c.bpp, 1, nullptr));
        EXPECT_EQ(dst, Bytes(16, 0xEE));
    }
}

// A plain resampler written straight from the rules, in the evaluation order the resampler
// documents, without plans, caches or threads.
std::vector<float> ReferenceAxis(const std::vector<float>& s, int a, int n, int stride, int filter)
{
    // Turns a samples into n, each with stride interleaved channels that are computed
    // independently. An enlargement with a filter other than 0, 1 or 2 leaves the zeros set here.
    std::vector<float> out(static_cast<std::size_t>(n) * stride, 0.0f);
    for (int p = 0; p < n; ++p)
        for (int ch = 0; ch < stride; ++ch) {
            auto S = [&](int i) { return s[static_cast<std::size_t>(i) * stride + ch]; };
            float& o = out[static_cast<std::size_t>(p) * stride + ch];
            if (a == n) {
                o = S(p);
            } else if (a < n) {
                // Output p sits at p x a / n, without a half-sample shift: for a = 2, n = 4, p = 3
                // this is u = 1.5, so e = 1 and t = 0.5. The position is kept in double and only
                // the fraction is narrowed to float.
                const double u = static_cast<double>(p) * a / n;
                const int e = std::max(0, static_cast<int>(std::floor(u)));
                const float t = static_cast<float>(u - e);
                if (filter == 0) {
                    o = S(e);
                } else if (filter == 1) {
                    // The last sample has no right neighbour, and reading S(e + 1) there would run
                    // past the data.
                    o = e < a - 1 ? S(e) + t * (S(e + 1) - S(e)) : S(e);
                } else if (filter == 2) {
                    const float P0 = e < 1 ? S(e) : S(e - 1), P1 = S(e);
                    const float P2 = e >= a - 1 ? S(e) : S(e + 1), P3 = e >= a - 2 ? S(e) : S(e + 2);
                    const float t2 = t * t, t3 = t2 * t;
                    o = 0.5f * (2 * P1 + (P2 - P0) * t + (2 * P0 - 5 * P1 + 4 * P2 - P3) * t2 +
                                (3 * P1 - P0 - 3 * P2 + P3) * t3);
                }
            } else {
                // Output p covers the source interval from p x a / n to (p + 1) x a / n, and each
                // sample counts by its share of that length c. For a = 3, n = 2, c is 1.5 and
                // output 0 covers 0 to 1.5: sample 0 weighs 1 / 1.5 = 0.667 and sample 1 weighs
                // 0.5 / 1.5 = 0.333.
                const double c = static_cast<double>(a) / n;
                const double start = static_cast<double>(p) * a / n, end = static_cast<double>(p + 1) * a / n;
                float acc = 0.0f;
                // Samples are added in ascending order, which is part of the float result.
                for (int j = 0; j < a; ++j) {
                    const double overlap = std::min(end, j + 1.0) - std::max(start, static_cast<double>(j));
                    if (overlap > 0)
                        acc += S(j) * static_cast<float>(overlap / c);
                }
                o = acc;
            }
        }
    return out;
}

// The horizontal results stay float between the passes and are rounded once, at the very end;
// rounding after each pass would give different bytes.
Bytes ReferenceResample(const Bytes& src, int oldW, int oldH, int newW, int newH, int bpp, int filter)
{
    // Horizontal pass of every source row, then the vertical pass of every column (cubic uses its
    // weight form vertically).
    std::vector<float> rows;
    for (int y = 0; y < oldH; ++y) {
        std::vector<float> s(src.begin() + static_cast<long>(y) * oldW * bpp,
                             src.begin() + static_cast<long>(y + 1) * oldW * bpp);
        const std::vector<float> r = ReferenceAxis(s, oldW, newW, bpp, filter);
        rows.insert(rows.end(), r.begin(), r.end());
    }
    const int rowFloats = newW * bpp;
    Bytes out(static_cast<std::size_t>(newW) * newH * bpp);
    for (int i = 0; i < newH; ++i)
        for (int x = 0; x < rowFloats; ++x) {
            auto R = [&](int row) { return rows[static_cast<std::size_t>(row) * rowFloats + x]; };
            float v = 0.0f;
            if (oldH == newH) {
                v = R(i);
            } else if (oldH < newH) {
                const double u = static_cast<double>(i) * oldH / newH;
                const int h = std::max(0, static_cast<int>(std::floor(u)));
                const float t = static_cast<float>(u - h);
                if (filter == 0) {
                    v = R(h);
                } else if (filter == 1) {
                    v = h < oldH - 1 ? R(h) + t * (R(h + 1) - R(h)) : R(h);
                } else if (filter == 2) {
                    const float t2 = t * t, t3 = t2 * t;
                    // The same curve as the horizontal cubic, regrouped into one weight per row.
                    // The weights add up to 1: t = 0.5 gives -0.0625, 0.5625, 0.5625 and -0.0625.
                    // The two forms can round differently in float, so neither may replace the
                    // other.
                    const float w0 = 0.5f * (-t3 + 2 * t2 - t), w1 = 0.5f * (3 * t3 - 5 * t2 + 2);
                    const float w2 = 0.5f * (-3 * t3 + 4 * t2 + t), w3 = 0.5f * (t3 - t2);
                    v = w0 * R(h < 1 ? h : h - 1) + w1 * R(h) + w2 * R(h >= oldH - 1 ? h : h + 1) +
                        w3 * R(h >= oldH - 2 ? h : h + 2);
                }
            } else {
                std::vector<float> column(static_cast<std::size_t>(oldH));
                for (int r = 0; r < oldH; ++r)
                    column[static_cast<std::size_t>(r)] = R(r);
                // A vertical shrink reuses the area rule on a single column with a stride of 1;
                // the whole column is computed for each output row and one entry is kept.
                v = ReferenceAxis(column, oldH, newH, 1, filter)[static_cast<std::size_t>(i)];
            }
            unsigned char b;
            // Cubic can overshoot the byte range on both sides, hence the clamp; the negated test
            // also sends NaN to 0. Adding 0.5 before the truncation rounds halves up, so 56.25
            // gives 56 and 1.5 gives 2.
            if (!(v >= 0.0f))
                b = 0;
            else if (v > 255.0f)
                b = 255;
            else
                b = static_cast<unsigned char>(static_cast<int>(v + 0.5f));
            out[static_cast<std::size_t>(i) * rowFloats + x] = b;
        }
    return out;
}

TEST(Resample, MatchesThePlainReferenceBitForBit)
{
    std::mt19937 rng(42);
    struct Size {
        int w, h;
    };
    // Pairing every size with every other mixes enlarging, shrinking and keeping independently per
    // axis, and the one-pixel source has no neighbours at all for the filters to read.
    const Size sizes[] = {{1, 1}, {2, 3}, {7, 5}, {13, 11}, {4, 4}, {3, 17}};
    const int saved = GetPixelThreadCount();
    for (int threads : {1, 3})
        for (int bpp : {1, 3, 4, 5})
            for (const auto& from : sizes)
                for (const auto& to : sizes)
                    for (int filter : {0, 1, 2}) {
                        SetPixelThreadCount(threads);
                        Bytes src(static_cast<std::size_t>(from.w) * from.h * bpp);
                        // About a quarter of the bytes are forced to 0 or 255, which makes steep
                        // steps and so brings cubic overshoot into the clamp.
                        for (auto& b : src)
                            b = static_cast<unsigned char>(rng() % 4 == 0 ? (rng() % 2) * 255 : rng());
                        const Bytes got = Resample(src, from.w, from.h, to.w, to.h, bpp, filter);
                        const Bytes want = ReferenceResample(src, from.w, from.h, to.w, to.h, bpp, filter);
                        ASSERT_EQ(got, want) << from.w << "x" << from.h << " -> " << to.w << "x" << to.h << " bpp "
                                             << bpp << " filter " << filter << " threads " << threads;
                    }
    SetPixelThreadCount(saved);
}

TEST(Resample, LargeImagesGiveTheSameBytesOnAnyThreadCount)
{
    std::mt19937 rng(4);
    const int w = 640, h = 480;
    Bytes src(static_cast<std::size_t>(w) * h * 4);
    for (auto& b : src)
        b = static_cast<unsigned char>(rng());
    const int saved = GetPixelThreadCount();
    struct Case {
        int newW, newH, filter;
    };
    // The cases cover both axes enlarged, both shrunk, and each mix of the two. Equal bytes mean
    // that no pixel depends on how the work is split between threads.
    for (const Case c : {Case{1000, 700, 2}, Case{300, 170, 1}, Case{1000, 300, 1}, Case{257, 901, 2}}) {
        SetPixelThreadCount(1);
        const Bytes one = Resample(src, w, h, c.newW, c.newH, 4, c.filter);
        SetPixelThreadCount(7);
        const Bytes many = Resample(src, w, h, c.newW, c.newH, 4, c.filter);
        EXPECT_EQ(one, many) << c.newW << "x" << c.newH;
    }
    SetPixelThreadCount(saved);
}

TEST(Resample, IntegerPathOfPowerOfTwoShrinksMatchesTheFloatPath)
{
    std::mt19937 rng(8);
    struct Case {
        int oldW, oldH, kx, ky, bpp;
    };
    // Each old size is an exact multiple of its power-of-two factor. The float weights are then
    // exact, and even a 16 x 16 block sums to at most 255 x 256 = 65280 units of 1/256, which a
    // float holds without rounding, so both paths can be required to agree exactly.
    const Case cases[] = {{46, 10, 2, 2, 4}, {18, 6, 2, 2, 4}, {64, 64, 16, 16, 4}, {24, 8, 4, 1, 3},
                          {7, 32, 1, 8, 1},  {40, 20, 2, 4, 5}, {2, 2, 2, 2, 4},   {32, 16, 16, 16, 2}};
    for (const auto& c : cases) {
        Bytes src(static_cast<std::size_t>(c.oldW) * c.oldH * c.bpp);
        for (auto& b : src)
            b = static_cast<unsigned char>(rng() % 3 == 0 ? (rng() % 2) * 255 : rng());
        const int newW = c.oldW / c.kx, newH = c.oldH / c.ky;
        const Bytes fast = Resample(src, c.oldW, c.oldH, newW, newH, c.bpp, 1);
        // The switch applies to later calls too, so it is turned back on right after the general
        // run.
        ResampleUseIntegerBoxPath(false);
        const Bytes general = Resample(src, c.oldW, c.oldH, newW, newH, c.bpp, 1);
        ResampleUseIntegerBoxPath(true);
        EXPECT_EQ(fast, general) << c.oldW << "x" << c.oldH << " / " << c.kx << "x" << c.ky << " bpp " << c.bpp;
        EXPECT_EQ(general, ReferenceResample(src, c.oldW, c.oldH, newW, newH, c.bpp, 1));
    }
}

// Rows handed out on request give the bytes of the whole source: a source row is asked for once
// its turn comes (never one before a row already given out) and at most 16 at a time, whether
// the resampler shrinks (by areas or, by powers of two, in its integer form), enlarges with any
// filter or keeps the size.
TEST(Resample, RowsOnRequestGiveTheSameBytesAsTheWholeSource)
{
    std::mt19937 rng(12);
    const int w = 97, h = 64;
    Bytes src(static_cast<std::size_t>(w) * h * 4);
    for (auto& b : src)
        b = static_cast<unsigned char>(rng());
    struct Case {
        int newW, newH, filter;
    };
    for (const Case c : {Case{40, 27, 1}, Case{97, 4, 1}, Case{97, 64, 0}, Case{150, 99, 0}, Case{150, 99, 1},
                         Case{120, 130, 2}, Case{3, 1, 2}}) {
        SCOPED_TRACE(std::to_string(c.newW) + "x" + std::to_string(c.newH) + " filter " + std::to_string(c.filter));
        const Bytes whole = Resample(src, w, h, c.newW, c.newH, 4, c.filter);
        // Starting at -1 lets the first request begin at row 0.
        int lastFirst = -1;
        bool ordered = true;
        Bytes band;
        // The returned pointer holds only until the next request, which overwrites band. The
        // lambda also updates its captured variables without a lock, so requests must not overlap,
        // even when the resampler uses several threads.
        const ResampleRowSource rows = [&](int first, int count) {
            ordered = ordered && first >= lastFirst && count >= 1 && count <= 16 && first + count <= h;
            lastFirst = first;
            // A copy of its own, so that only the rows asked for are there to read.
            band.assign(src.begin() + static_cast<long>(first) * w * 4, src.begin() + static_cast<long>(first + count) * w * 4);
            return band.data();
        };
        Bytes dst(static_cast<std::size_t>(c.newW) * c.newH * 4, 0xCD);
        ASSERT_TRUE(ResampleBitmapRows(rows, dst.data(), c.newW, c.newH, w, h, 4, static_cast<char>(c.filter), nullptr));
        EXPECT_TRUE(ordered);
        EXPECT_EQ(dst, whole);
    }
    // A power-of-two shrink of 16 rows an output row takes them in one piece.
    const Bytes whole = Resample(src, w, h, w, h / 16, 4, 1);
    Bytes dst(static_cast<std::size_t>(w) * (h / 16) * 4, 0xCD);
    int widest = 0;
    const ResampleRowSource rows = [&](int first, int count) {
        widest = std::max(widest, count);
        return src.data() + static_cast<std::size_t>(first) * w * 4;
    };
    ASSERT_TRUE(ResampleBitmapRows(rows, dst.data(), w, h / 16, w, h, 4, 1, nullptr));
    EXPECT_EQ(dst, whole);
    EXPECT_EQ(widest, 16);
}

// Keeps Begin and End as text and only counts the steps, since their number may vary with the
// thread count. End records the last step seen, so "E800" proves that the final step was reported
// before End. Nothing is reset in Begin, so each run needs a fresh listener.
class RecordingListener : public GProgressListener {
public:
    void Begin(unsigned total) override { calls.push_back("B" + std::to_string(total)); }
    void Step(unsigned done) override
    {
        // A step may repeat a value but must not go back.
        EXPECT_GE(done, last);
        last = done;
        ++steps;
    }
    void End() override { calls.push_back("E" + std::to_string(last)); }
    std::vector<std::string> calls;
    unsigned last = 0;
    int steps = 0;
};

TEST(Resample, ReportsProgressFromBeginToEnd)
{
    const int saved = GetPixelThreadCount();
    for (int threads : {1, 4}) {
        SetPixelThreadCount(threads);
        Bytes src(600 * 400 * 4, 9), dst(900 * 800 * 4);
        RecordingListener listener;
        ASSERT_TRUE(ResampleBitmap(src.data(), dst.data(), 900, 800, 600, 400, 4, 1, &listener));
        // The total is the number of output rows, 800, not the 400 source rows.
        EXPECT_EQ(listener.calls, (std::vector<std::string>{"B800", "E800"}));
        EXPECT_GE(listener.steps, 1);
        // A single thread reports once per output row; with more threads only one step or more is
        // required.
        if (threads == 1) {
            EXPECT_EQ(listener.steps, 800);
        }
    }
    SetPixelThreadCount(saved);
}

}  // namespace
