#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

#include "document/PixChannelParallel.h"
#include "document/PixChannelSoften.h"
#include "tests/document/ProgressFake.h"

namespace {

// The soften written out step by step as it is defined: the Gaussian table, the kernel, a ring of
// 256 column sums per row refreshed one column at a time, samples outside counting 0.
std::vector<unsigned char> ReferenceSoften(const std::vector<unsigned char>& in, int w, int h, int radius)
{
    const int R = static_cast<int>(radius + 0.001);
    double G[1024];
    for (int i = 0; i < 1024; ++i) {
        const double x = i * 6.6 / 1024 - 3.3;
        G[i] = std::exp(-x * x / 2) * 0.15915494309189535;
    }
    std::vector<double> K(2 * R + 1);
    double S = 0;
    for (int k = 0; k <= 2 * R; ++k) {
        K[k] = G[static_cast<int>(static_cast<double>(k) / (2 * R + 1) * 1024)];
        S += K[k];
    }
    auto sample = [&](int c, int r) -> int {
        if (c < 0 || r < 0 || c >= w || r >= h)
            return 0;
        return in[static_cast<size_t>(r) * w + c];
    };
    auto columnSum = [&](int c, int y) {
        double sum = 0;
        for (int r = y - R; r <= y + R; ++r)
            sum += sample(c, r) * K[r - (y - R)];
        return sum;
    };
    std::vector<unsigned char> out(in.size());
    double ring[256];
    for (int y = 0; y < h; ++y) {
        for (double& e : ring)
            e = 0;
        for (int x = 0; x < w; ++x) {
            ring[((x - R - 1) % 256 + 256) % 256] = 0;
            if (x == 0) {
                for (int c = x - R; c <= x + R; ++c)
                    ring[(c % 256 + 256) % 256] = columnSum(c, y);
            } else {
                ring[((x + R) % 256 + 256) % 256] = columnSum(x + R, y);
            }
            double V = 0;
            for (int c = x - R; c <= x + R; ++c)
                V += ring[(c % 256 + 256) % 256] * K[c + R - x];
            out[static_cast<size_t>(y) * w + x] = S * S > 0.001 ? static_cast<unsigned char>(static_cast<int>(V / (S * S))) : 0;
        }
    }
    return out;
}

std::vector<unsigned char> RandomSamples(int w, int h, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<unsigned char> v(static_cast<size_t>(w) * h);
    // A mix of noise, flat areas and hard 0/255 edges, like real masks.
    for (size_t i = 0; i < v.size(); ++i) {
        const unsigned kind = gen() % 4;
        v[i] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<unsigned char>(gen());
    }
    return v;
}

// Flat blocks of several levels, ramps and noise.
std::vector<unsigned char> BlockySamples(int w, int h, unsigned seed)
{
    std::mt19937 gen(seed);
    const unsigned char levels[] = {0, 255, 200, 17, 128, 1};
    std::vector<unsigned char> v(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char& s = v[static_cast<size_t>(y) * w + x];
            const int bx = x / 11, by = y / 7;
            switch ((bx + 2 * by) % 4) {
            case 0: case 3: s = levels[(3 * bx + by) % 6]; break;
            case 1: s = static_cast<unsigned char>(x * 5 + y * 3); break;
            default: s = static_cast<unsigned char>(gen()); break;
            }
        }
    return v;
}

// 0: the widest vector path the processor has, 1: AVX2 at most, 2: the portable path.
class ScalarPathPixChannelSoften {
public:
    explicit ScalarPathPixChannelSoften(int limit)
    {
        if (limit == 2)
            SoftenForceScalarPath(true);
        else
            SoftenLimitToAvx2Path(limit == 1);
    }
    ~ScalarPathPixChannelSoften() { SoftenForceScalarPath(false); }
};

} // namespace

TEST(PixChannelSoften, MatchesTheReferenceOnBothPaths)
{
    struct Case {
        int w, h, radius;
    };
    const std::vector<Case> cases = {
        {1, 1, 1},  {1, 1, 127}, {1, 9, 2},   {9, 1, 2},   {5, 5, 1},    {17, 13, 3}, {75, 6, 1}, {70, 5, 2},
        {33, 21, 5}, {40, 3, 20}, {3, 40, 20}, {70, 9, 50}, {300, 4, 127}, {19, 260, 127},
    };
    unsigned seed = 1;
    for (const auto& c : cases) {
        const auto in = RandomSamples(c.w, c.h, seed++);
        const auto expected = ReferenceSoften(in, c.w, c.h, c.radius);
        for (int limit : {0, 1, 2}) {
            ScalarPathPixChannelSoften path(limit);
            auto data = in;
            ASSERT_TRUE(SoftenChannelSamples(c.radius, false, data.data(), GSize(c.w, c.h), 1, 0));
            EXPECT_EQ(data, expected) << c.w << "x" << c.h << " R " << c.radius << " path limit " << limit;
        }
    }
}

// Sizes that leave every remainder of the vector blocks (columns by 32, 8 and 4, rows by 4 in
// bands of 8) at every radius the soften takes. Windows wholly inside a flat area have V within
// rounding of a whole multiple of S^2, where a quotient not formed as V / S^2 can truncate to the
// level below or above: the flat pictures meet such levels (255 at R 4 and 5, 17 at R 8) at every
// radius whose window fits.
TEST(PixChannelSoften, EveryRadiusGivesTheReferenceBytesOnEveryPath)
{
    const int w = 77, h = 23;
    struct Picture {
        std::vector<unsigned char> samples;
        int radii;
    };
    std::vector<Picture> pictures = {{BlockySamples(w, h, 11), kMaxSoftenRadius}};
    for (unsigned char level : {255, 17, 200})
        pictures.push_back({std::vector<unsigned char>(static_cast<size_t>(w) * h, level), (h - 1) / 2});
    for (const Picture& picture : pictures)
        for (int radius = 1; radius <= picture.radii; ++radius) {
            const auto expected = ReferenceSoften(picture.samples, w, h, radius);
            for (int limit : {0, 1, 2}) {
                ScalarPathPixChannelSoften path(limit);
                auto data = picture.samples;
                ASSERT_TRUE(SoftenChannelSamples(radius, false, data.data(), GSize(w, h), 1, 0));
                ASSERT_EQ(data, expected) << "R " << radius << " path limit " << limit << " first sample "
                                          << int(picture.samples[0]);
            }
        }
}

namespace {

// Pictures whose windows put V at or next to whole multiples of S^2: steps between neighbouring
// and extreme levels, a flat area with single samples one level off, columns of one level each
// (every column sum flat, the row sums not), and a 0/255 mask of overlapping rectangles.
std::vector<std::vector<unsigned char>> NearWholePictures(int w, int h)
{
    std::vector<std::vector<unsigned char>> pictures;
    const size_t n = static_cast<size_t>(w) * h;
    const int steps[][2] = {{0, 255}, {254, 255}, {1, 0}, {128, 129}};
    for (const auto& step : steps) {
        std::vector<unsigned char> v(n);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                v[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(x < w / 2 + y / 3 ? step[0] : step[1]);
        pictures.push_back(v);
    }
    std::vector<unsigned char> specks(n, 255);
    for (int y = 0; y < h; y += 5)
        for (int x = y % 7; x < w; x += 7)
            specks[static_cast<size_t>(y) * w + x] = 254;
    pictures.push_back(specks);
    std::vector<unsigned char> columns(n);
    const unsigned char levels[] = {255, 255, 255, 200, 17, 1, 255};
    for (size_t i = 0; i < n; ++i)
        columns[i] = levels[(i % static_cast<size_t>(w)) / 5 % 7];
    pictures.push_back(columns);
    std::vector<unsigned char> mask(n, 0);
    std::mt19937 gen(99);
    for (int r = 0; r < 12; ++r) {
        const int x0 = static_cast<int>(gen() % static_cast<unsigned>(w)), y0 = static_cast<int>(gen() % static_cast<unsigned>(h));
        const int x1 = std::min(w, x0 + 5 + static_cast<int>(gen() % 40)), y1 = std::min(h, y0 + 3 + static_cast<int>(gen() % 15));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                mask[static_cast<size_t>(y) * w + x] = r % 3 == 2 ? 0 : 255;
    }
    pictures.push_back(mask);
    return pictures;
}

// The samples the vector paths settled from the flat table and by exact sums over the runs added;
// both routes should have run where there is a vector path.
class FixRoutesSeen {
public:
    FixRoutesSeen() { SoftenTakeFixCounts(); }

    void Add()
    {
        const SoftenFixCounts counts = SoftenTakeFixCounts();
        flat += counts.flat;
        exact += counts.exact;
    }

    void ExpectBoth() const
    {
        if (__builtin_cpu_supports("avx2")) {
            EXPECT_GT(flat, 0);
            EXPECT_GT(exact, 0);
        }
    }

private:
    long long flat = 0;
    long long exact = 0;
};

std::vector<int> NearWholeRadii()
{
    std::vector<int> radii;
    for (int r = 1; r <= 20; ++r)
        radii.push_back(r);
    for (int r : {24, 25, 33, 60})
        radii.push_back(r);
    return radii;
}

} // namespace

// The vector paths settle most samples from float sums and recompute those whose quotient lies
// near a whole number (from a table when the window holds one level, else in double): both routes
// run here, on widths that leave every remainder of the 64- and 16-lane blocks.
TEST(PixChannelSoften, NearWholeQuotientsGiveTheReferenceBytesOnEveryPath)
{
    FixRoutesSeen routes;
    for (const int w : {83, 13}) {
        const int h = 29;
        const auto pictures = NearWholePictures(w, h);
        for (size_t picture = 0; picture < pictures.size(); ++picture)
            for (int radius : NearWholeRadii()) {
                const auto expected = ReferenceSoften(pictures[picture], w, h, radius);
                for (int limit : {0, 1, 2}) {
                    ScalarPathPixChannelSoften path(limit);
                    auto data = pictures[picture];
                    ASSERT_TRUE(SoftenChannelSamples(radius, false, data.data(), GSize(w, h), 1, 0));
                    ASSERT_EQ(data, expected) << "width " << w << " picture " << picture << " R " << radius
                                              << " path limit " << limit;
                    routes.Add();
                }
            }
    }
    routes.ExpectBoth();
}

TEST(PixChannelSoften, StridedChannelTouchesOnlyItsByte)
{
    const int w = 23, h = 11, radius = 4;
    const auto samples = RandomSamples(w, h, 77);
    const auto expected = ReferenceSoften(samples, w, h, radius);
    for (int offset : {0, 1, 3}) {
        std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>(i * 7 + 3);
        for (size_t i = 0; i < samples.size(); ++i)
            pixels[i * 4 + offset] = samples[i];
        auto before = pixels;
        ASSERT_TRUE(SoftenChannelSamples(radius, false, pixels.data(), GSize(w, h), 4, offset));
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (i % 4 == static_cast<size_t>(offset))
                EXPECT_EQ(pixels[i], expected[i / 4]) << "sample " << i / 4;
            else
                EXPECT_EQ(pixels[i], before[i]) << "byte " << i;
        }
    }
}

// Rows go in bands over the threads (a band's output rows wait until no window of it reads their
// source rows, the rows it reads from its neighbours copied first). The larger cases have work for
// every thread asked for, with bands thinner than the radius, and a strided channel among them; the
// last two are tall enough for many bands at small radii.
TEST(PixChannelSoften, ResultDoesNotDependOnTheThreadCount)
{
    struct Case {
        int w, h, radius, stride;
    };
    const std::vector<Case> cases = {{257, 190, 9, 1},  {301, 190, 80, 1},  {301, 190, 40, 1}, {257, 97, 60, 4},
                                     {64, 45, 127, 1}, {1400, 1250, 2, 1}, {700, 1203, 10, 1}};
    unsigned seed = 5;
    for (const Case& c : cases) {
        const auto in = RandomSamples(c.w, c.h, seed++);
        const auto expected = ReferenceSoften(in, c.w, c.h, c.radius);
        for (int threads : {1, 3, 8}) {
            SetPixelThreadCount(threads);
            std::vector<unsigned char> data(in.size() * static_cast<size_t>(c.stride), 0x5A);
            for (size_t i = 0; i < in.size(); ++i)
                data[i * static_cast<size_t>(c.stride)] = in[i];
            ASSERT_TRUE(SoftenChannelSamples(c.radius, false, data.data(), GSize(c.w, c.h), c.stride, 0));
            std::vector<unsigned char> result(in.size());
            for (size_t i = 0; i < in.size(); ++i)
                result[i] = data[i * static_cast<size_t>(c.stride)];
            EXPECT_EQ(result, expected) << c.w << "x" << c.h << " R " << c.radius << " threads " << threads;
        }
    }
    SetPixelThreadCount(0);
}

// Band edges and halos: channels of three heights at small radii, each wide enough that every
// thread count from 1 to 7 gets its threads. The short ones cut into bands thinner than the radius,
// so a band's halo reaches past its neighbours into bands further on; the tall one into several
// bands a thread, each copying halos its neighbours may be storing rows beside.
TEST(PixChannelSoften, BandsOfEveryHeightGiveTheReferenceAtEveryThreadCount)
{
    unsigned seed = 41;
    for (int radius : {1, 2, 5, 10}) {
        for (int h : {3 * radius + 5, 7 * radius + 3, 400}) {
            // Work for 7.5 threads by the grain the soften splits work by (2^20 sample taps).
            const int w = static_cast<int>((15LL << 19) / (static_cast<long long>(h) * (2 * radius + 1))) + 1;
            const auto in = RandomSamples(w, h, seed++);
            const auto expected = ReferenceSoften(in, w, h, radius);
            for (int threads = 1; threads <= 7; ++threads) {
                SetPixelThreadCount(threads);
                std::vector<unsigned char> data = in;
                ASSERT_TRUE(SoftenChannelSamples(radius, false, data.data(), GSize(w, h), 1, 0));
                EXPECT_EQ(data, expected) << w << "x" << h << " R " << radius << " threads " << threads;
            }
        }
    }
    SetPixelThreadCount(0);
}

// Softens of several sizes and radii, one after another and at once on several threads, each give
// the reference bytes: the work memory one leaves behind for the next holds nothing the next relies
// on, and no two softens at once share any.
TEST(PixChannelSoften, SoftensOneAfterAnotherAndAtOnceEachGiveTheReference)
{
    struct Case {
        int w, h, radius;
    };
    const std::vector<Case> cases = {{301, 190, 40}, {257, 150, 2}, {520, 130, 24}, {120, 300, 9}};
    std::vector<std::vector<unsigned char>> inputs, expected;
    unsigned seed = 31;
    for (const Case& c : cases) {
        inputs.push_back(c.radius % 2 ? BlockySamples(c.w, c.h, seed++) : RandomSamples(c.w, c.h, seed++));
        expected.push_back(ReferenceSoften(inputs.back(), c.w, c.h, c.radius));
    }
    SetPixelThreadCount(4);
    const auto soften = [&](size_t i) {
        auto data = inputs[i];
        const bool done = SoftenChannelSamples(cases[i].radius, false, data.data(), GSize(cases[i].w, cases[i].h), 1, 0);
        return done && data == expected[i];
    };
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_TRUE(soften(i)) << cases[i].w << "x" << cases[i].h << " R " << cases[i].radius;
    std::vector<char> matched(cases.size() * 3, 0);
    {
        std::vector<std::thread> threads;
        for (size_t t = 0; t < matched.size(); ++t)
            threads.emplace_back([&, t] { matched[t] = soften(t % cases.size()); });
        for (std::thread& t : threads)
            t.join();
    }
    SetPixelThreadCount(0);
    for (size_t t = 0; t < matched.size(); ++t)
        EXPECT_TRUE(matched[t]) << "thread " << t << ", case " << t % cases.size();
}

TEST(PixChannelSoften, RadiusZeroOrNegativeChangesNothing)
{
    ProgressFake fake;
    for (int radius : {0, -3}) {
        auto data = RandomSamples(8, 8, 3);
        const auto before = data;
        EXPECT_TRUE(SoftenChannelSamples(radius, true, data.data(), GSize(8, 8), 1, 0));
        EXPECT_EQ(data, before);
    }
    EXPECT_TRUE(fake.calls.empty());
}

TEST(PixChannelSoften, RadiusBeyondTheRingIsRefused)
{
    ProgressFake fake;
    auto data = RandomSamples(8, 8, 4);
    const auto before = data;
    EXPECT_FALSE(SoftenChannelSamples(128, true, data.data(), GSize(8, 8), 1, 0));
    EXPECT_EQ(data, before);
    EXPECT_TRUE(fake.calls.empty());
}

TEST(PixChannelSoften, UniformChannelKeepsItsLevelInsideAndFallsOffAtTheBorder)
{
    const int w = 40, h = 40, radius = 5;
    std::vector<unsigned char> data(static_cast<size_t>(w) * h, 200);
    ASSERT_TRUE(SoftenChannelSamples(radius, false, data.data(), GSize(w, h), 1, 0));
    const int centre = data[20 * w + 20];
    EXPECT_GE(centre, 198);
    EXPECT_LE(centre, 200);
    // Samples outside count 0: the corner sees only the inner part of the window in both directions.
    EXPECT_LT(data[0], 120);
    EXPECT_LT(data[0], data[20 * w]);
    EXPECT_LT(data[20 * w], data[20 * w + 2]);
    EXPECT_LE(data[20 * w + 2], centre);
}

TEST(PixChannelSoften, ReportsProgressPerRowBand)
{
    for (int h : {1, 7, 40, 333}) {
        ProgressFake fake;
        std::vector<unsigned char> data(static_cast<size_t>(5) * h, 9);
        ASSERT_TRUE(SoftenChannelSamples(2, true, data.data(), GSize(5, h), 1, 0));
        EXPECT_EQ(fake.Percents(), ExpectedRowProgress(h)) << h;
    }
    // Several threads: the same calls in the same order.
    SetPixelThreadCount(8);
    {
        ProgressFake fake;
        std::vector<unsigned char> data(static_cast<size_t>(400) * 333, 9);
        ASSERT_TRUE(SoftenChannelSamples(20, true, data.data(), GSize(400, 333), 1, 0));
        EXPECT_EQ(fake.Percents(), ExpectedRowProgress(333));
    }
    SetPixelThreadCount(0);
    ProgressFake quiet;
    std::vector<unsigned char> data(25, 9);
    ASSERT_TRUE(SoftenChannelSamples(2, false, data.data(), GSize(5, 5), 1, 0));
    EXPECT_TRUE(quiet.calls.empty());
}

TEST(PixChannelSoften, KernelSpansThePlusMinus3Point3Range)
{
    double k[255];
    const double sum = SoftenKernel(1, k);
    // Indices 0, 341 and 682 of the table.
    auto g = [](int i) {
        const double x = i * 6.6 / 1024 - 3.3;
        return std::exp(-x * x / 2) * 0.15915494309189535;
    };
    EXPECT_EQ(k[0], g(0));
    EXPECT_EQ(k[1], g(341));
    EXPECT_EQ(k[2], g(682));
    EXPECT_EQ(sum, g(0) + g(341) + g(682));
    SoftenKernel(127, k);
    EXPECT_EQ(k[0], g(0));
    EXPECT_EQ(k[254], g(1019));
}

namespace {

// The rectangle form written out as the blur is defined: per channel, a ring of 256 column values
// (column c in slot (c + 1024) mod 256) refreshed one column at a time along the row, every
// coordinate clamped to the map.
std::vector<std::uint32_t> ReferenceRect(const std::vector<std::uint32_t>& in, int w, int h, int radius,
                                         const GRect& r)
{
    double G[1024];
    for (int i = 0; i < 1024; ++i) {
        const double x = i * 6.6 / 1024 - 3.3;
        G[i] = std::exp(-x * x / 2) * 0.15915494309189535;
    }
    const int n = 2 * radius + 1;
    std::vector<double> K(n);
    double S = 0;
    for (int i = 0; i < n; ++i) {
        K[i] = G[static_cast<int>(static_cast<double>(i) / n * 1024)];
        S += K[i];
    }
    auto sample = [&](int c, int y, int shift) {
        c = std::clamp(c, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return static_cast<int>(in[static_cast<size_t>(y) * w + c] >> shift & 0xFF);
    };
    std::vector<std::uint32_t> out;
    for (int y = r.top; y < r.bottom; ++y) {
        double ring[3][256] = {};
        for (int x = r.left; x < r.right; ++x) {
            std::uint32_t pixel = 0;
            for (int ch = 0; ch < 3; ++ch) {
                auto column = [&](int c) {
                    double sum = 0;
                    for (int l = 0; l < n; ++l)
                        sum += K[l] * sample(c, y - radius + l, 8 * ch);
                    ring[ch][(c + 1024) % 256] = sum;
                };
                if (x == r.left) {
                    for (int c = x - radius; c <= x + radius; ++c)
                        column(c);
                } else {
                    ring[ch][(x - radius - 1 + 1024) % 256] = 0;
                    column(x + radius);
                }
                double P = 0;
                for (int i = 0; i < n; ++i)
                    P += K[i] * ring[ch][(x - radius + i + 1024) % 256];
                const int v = S * S > 0.001 ? static_cast<int>(P / (S * S)) : 0;
                pixel |= static_cast<std::uint32_t>(v) << (8 * ch);
            }
            out.push_back(pixel);
        }
    }
    return out;
}

std::vector<std::uint32_t> RandomPixels(int w, int h, unsigned seed)
{
    const auto a = RandomSamples(w, h, seed), b = RandomSamples(w, h, seed + 100), c = RandomSamples(w, h, seed + 200);
    std::vector<std::uint32_t> v(a.size());
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = 0xA5000000u | static_cast<std::uint32_t>(c[i]) << 16 | static_cast<std::uint32_t>(b[i]) << 8 | a[i];
    return v;
}

// The rows the sink received, in rectangle order, and the order of the taken calls.
struct RectRun {
    std::vector<std::uint32_t> pixels;
    std::vector<int> taken;
    bool ok = false;
};

RectRun RunRect(const std::vector<std::uint32_t>& in, int w, int h, int radius, const GRect& r)
{
    RectRun run;
    const int cols = std::max(0, std::min(r.right, w) - std::max(r.left, 0));
    const int top = std::max(r.top, 0);
    const int rows = cols == 0 ? 0 : std::max(0, std::min(r.bottom, h) - top);
    run.pixels.assign(static_cast<size_t>(cols) * rows, 0xDEADBEEFu);
    std::vector<int> seen(static_cast<size_t>(rows), 0);
    run.ok = SoftenPixelsRect(
        radius, in.data(), GSize(w, h), r,
        [&](int y, std::uint32_t* blurred) {
            ++seen[static_cast<size_t>(y - top)];
            std::copy(blurred, blurred + cols, run.pixels.begin() + static_cast<std::ptrdiff_t>(y - top) * cols);
        },
        [&](int y) { run.taken.push_back(y); });
    for (int s : seen)
        EXPECT_EQ(s, run.ok ? 1 : 0);
    // The planes form gives the same bytes, whatever memory the sink names for its rows.
    std::vector<std::uint32_t> planes(run.pixels.size(), 0xDEADBEEFu);
    const SoftenSinkMemory memory[2] = {{in.data(), static_cast<std::ptrdiff_t>(w) * 4, static_cast<size_t>(w) * 4}, {}};
    const bool planesOk = SoftenPixelsRectPlanes(
        radius, in.data(), GSize(w, h), r,
        [&](int y, const unsigned char* blue, const unsigned char* green, const unsigned char* red) {
            std::uint32_t* row = planes.data() + static_cast<std::ptrdiff_t>(y - top) * cols;
            for (int x = 0; x < cols; ++x)
                row[x] = blue[x] | static_cast<std::uint32_t>(green[x]) << 8 | static_cast<std::uint32_t>(red[x]) << 16;
        },
        [](int) {}, memory);
    EXPECT_EQ(planesOk, run.ok);
    EXPECT_EQ(planes, run.pixels);
    return run;
}

} // namespace

TEST(PixChannelSoftenRect, MatchesTheReferenceOnEveryPathAndThreadCount)
{
    struct Case {
        int w, h, radius;
        GRect r;
    };
    const std::vector<Case> cases = {
        {1, 1, 1, GRect(0, 0, 1, 1)},      {1, 1, 127, GRect(0, 0, 1, 1)},     {9, 1, 2, GRect(0, 0, 9, 1)},
        {1, 9, 2, GRect(0, 0, 1, 9)},      {17, 13, 3, GRect(0, 0, 17, 13)},   {70, 20, 2, GRect(5, 4, 66, 17)},
        {70, 9, 50, GRect(0, 0, 70, 9)},   {40, 40, 20, GRect(30, 35, 40, 40)}, {300, 6, 127, GRect(100, 2, 140, 4)},
        {33, 21, 5, GRect(-5, -3, 50, 40)}, {64, 48, 10, GRect(20, 10, 21, 11)},
    };
    unsigned seed = 40;
    for (const auto& c : cases) {
        const auto in = RandomPixels(c.w, c.h, seed++);
        const GRect clipped(std::max(c.r.left, 0), std::max(c.r.top, 0), std::min(c.r.right, c.w),
                            std::min(c.r.bottom, c.h));
        const auto expected = ReferenceRect(in, c.w, c.h, c.radius, clipped);
        for (int limit : {0, 1, 2})
            for (int threads : {1, 3}) {
                ScalarPathPixChannelSoften path(limit);
                SetPixelThreadCount(threads);
                const RectRun run = RunRect(in, c.w, c.h, c.radius, c.r);
                ASSERT_TRUE(run.ok);
                EXPECT_EQ(run.pixels, expected)
                    << c.w << "x" << c.h << " R " << c.radius << " path limit " << limit << " threads " << threads;
                std::vector<int> rows;
                for (int y = clipped.top; y < clipped.bottom; ++y)
                    rows.push_back(y);
                EXPECT_EQ(run.taken, rows);
            }
    }
    SetPixelThreadCount(0);
}

// Edges repeat, so a uniform picture has flat windows at every radius; its levels meet radii
// where the quotient's form matters (255 at R 4, 5, 18, 59 ...; 128 and 1 at R 15, 32, 51 ...).
TEST(PixChannelSoftenRect, EveryRadiusGivesTheReferenceBytesOnEveryPath)
{
    const int w = 45, h = 17;
    auto join = [&](const std::vector<unsigned char>& b, const std::vector<unsigned char>& g,
                    const std::vector<unsigned char>& red) {
        std::vector<std::uint32_t> in(b.size());
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = 0x7F000000u | static_cast<std::uint32_t>(red[i]) << 16 | static_cast<std::uint32_t>(g[i]) << 8 | b[i];
        return in;
    };
    const size_t n = static_cast<size_t>(w) * h;
    // A few rows each (the reference's cost grows with R squared per row), the last rows of the
    // map among them.
    struct Picture {
        std::vector<std::uint32_t> pixels;
        GRect r;
    };
    const std::vector<Picture> pictures = {
        {join(BlockySamples(w, h, 21), BlockySamples(w, h, 22), BlockySamples(w, h, 23)), GRect(3, 11, 44, 17)},
        {std::vector<std::uint32_t>(n, 0x00FF11C8u), GRect(3, 5, 44, 7)}, // B 200, G 17, R 255
        {std::vector<std::uint32_t>(n, 0x80630180u), GRect(0, 0, 45, 2)}, // B 128, G 1, R 99
    };
    for (size_t picture = 0; picture < pictures.size(); ++picture)
        for (int radius = 1; radius <= kMaxSoftenRadius; ++radius) {
            const GRect& r = pictures[picture].r;
            const auto expected = ReferenceRect(pictures[picture].pixels, w, h, radius, r);
            for (int limit : {0, 1, 2}) {
                ScalarPathPixChannelSoften path(limit);
                const RectRun run = RunRect(pictures[picture].pixels, w, h, radius, r);
                ASSERT_TRUE(run.ok);
                ASSERT_EQ(run.pixels, expected) << "picture " << picture << " R " << radius << " path limit " << limit;
            }
        }
}

// Edges repeat in the rectangle form, so flat windows and near-whole quotients also meet the
// picture's borders, and a rectangle's left edge may fall anywhere in a lane block.
TEST(PixChannelSoftenRect, NearWholeQuotientsGiveTheReferenceBytesOnEveryPath)
{
    const int w = 83, h = 29;
    const auto planes = NearWholePictures(w, h);
    FixRoutesSeen routes;
    for (size_t first = 0; first + 2 < planes.size(); ++first) {
        std::vector<std::uint32_t> in(planes[0].size());
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = 0x5A000000u | static_cast<std::uint32_t>(planes[first + 2][i]) << 16 |
                    static_cast<std::uint32_t>(planes[first + 1][i]) << 8 | planes[first][i];
        for (const GRect& r : {GRect(0, 0, w, 6), GRect(7, 20, 80, 29)})
            for (int radius : NearWholeRadii()) {
                const auto expected = ReferenceRect(in, w, h, radius, r);
                for (int limit : {0, 1, 2}) {
                    ScalarPathPixChannelSoften path(limit);
                    const RectRun run = RunRect(in, w, h, radius, r);
                    ASSERT_TRUE(run.ok);
                    ASSERT_EQ(run.pixels, expected) << "planes from " << first << " R " << radius << " path limit " << limit;
                    routes.Add();
                }
            }
    }
    routes.ExpectBoth();
}

TEST(PixChannelSoftenRect, AFlatPictureStaysFlatUpToTheCornersAndEdgesRepeat)
{
    // Edges repeat, so a flat picture keeps (nearly) its level everywhere, corners included; the
    // soften, whose outside counts 0, darkens them.
    const int w = 30, h = 20;
    std::vector<std::uint32_t> in(static_cast<size_t>(w) * h, 0xFF64C8FAu);
    const RectRun run = RunRect(in, w, h, 6, GRect(0, 0, w, h));
    ASSERT_TRUE(run.ok);
    for (std::uint32_t p : run.pixels) {
        EXPECT_EQ(p >> 24, 0u);
        EXPECT_NEAR(static_cast<int>(p & 0xFF), 250, 2);
        EXPECT_NEAR(static_cast<int>(p >> 8 & 0xFF), 200, 2);
        EXPECT_NEAR(static_cast<int>(p >> 16 & 0xFF), 100, 2);
    }
    EXPECT_EQ(run.pixels.front(), run.pixels[static_cast<size_t>(w) * h / 2 + w / 2]);
}

TEST(PixChannelSoftenRect, RadiiOutsideTheRingAreRefusedAndEmptyRectanglesDoNothing)
{
    const auto in = RandomPixels(8, 8, 9);
    for (int radius : {0, -1, 128}) {
        const RectRun run = RunRect(in, 8, 8, radius, GRect(0, 0, 8, 8));
        EXPECT_FALSE(run.ok) << radius;
        EXPECT_TRUE(run.taken.empty());
    }
    const RectRun empty = RunRect(in, 8, 8, 3, GRect(5, 5, 5, 9));
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.taken.empty());
    const RectRun outside = RunRect(in, 8, 8, 3, GRect(9, 0, 20, 8));
    EXPECT_TRUE(outside.ok);
    EXPECT_TRUE(outside.taken.empty());
}

namespace {

// Pictures wide enough for whole 64-lane blocks away from the edges whose windows hold one level
// or two neighbouring levels: diagonal gradients in steps of one level (narrow and wide bands,
// all 256 levels and the wrap from 255 to 0), flat blocks of levels far apart, the first
// gradient with two specks, which leave a few blocks among many settled ones to be summed, and
// flat bands of whole blocks.
std::vector<std::vector<unsigned char>> LevelPictures(int w, int h)
{
    std::vector<std::vector<unsigned char>> pictures(3, std::vector<unsigned char>(static_cast<size_t>(w) * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            pictures[0][i] = static_cast<unsigned char>(100 + (x + 2 * y) / 7);
            pictures[1][i] = static_cast<unsigned char>((x + 3 * y) / 2);
            pictures[2][i] = static_cast<unsigned char>((x / 23) * 37 + (y / 9) * 61);
        }
    pictures.push_back(pictures[0]);
    pictures[3][static_cast<size_t>(std::min(11, h - 1)) * w + 200] = 0;
    pictures[3][static_cast<size_t>(3) * w + 400] = 255;
    if (w > 4200)
        pictures[3][static_cast<size_t>(h / 2) * w + 4150] = 7; // a block beyond the 64th
    // Flat bands wider than a block and its windows, at levels whose flat output lies one below
    // them at some radii (255 at R 5, 128 and 1 at R 15).
    const unsigned char bands[] = {255, 128, 1, 17, 200};
    pictures.emplace_back(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < pictures[4].size(); ++i)
        pictures[4][i] = bands[(i % static_cast<size_t>(w)) / 150 % 5];
    return pictures;
}

// The samples settled by their windows' levels, the flat table and exact sums, added over runs.
struct LevelRoutesSeen {
    long long flat = 0;
    long long exact = 0;
    long long step = 0;

    void Add()
    {
        const SoftenFixCounts counts = SoftenTakeFixCounts();
        flat += counts.flat;
        exact += counts.exact;
        step += counts.step;
    }
};

} // namespace

// Windows of one or two levels are settled from their least level (and the flat table) without
// sums; the bytes stay the reference's in the channel and the rectangle form alike.
TEST(PixChannelSoften, WindowsOfOneOrTwoLevelsGiveTheReferenceBytesOnEveryPath)
{
    const int w = 531, h = 23;
    const auto pictures = LevelPictures(w, h);
    // Blue, green and red planes from the pictures given.
    auto join = [&](size_t b, size_t g, size_t r) {
        std::vector<std::uint32_t> joined(pictures[0].size());
        for (size_t i = 0; i < joined.size(); ++i)
            joined[i] = 0xC3000000u | static_cast<std::uint32_t>(pictures[r][i]) << 16 |
                        static_cast<std::uint32_t>(pictures[g][i]) << 8 | pictures[b][i];
        return joined;
    };
    const std::vector<std::vector<std::uint32_t>> joined = {join(0, 1, 2), join(3, 0, 1), join(4, 2, 4)};
    SoftenTakeFixCounts();
    LevelRoutesSeen seen;
    for (int radius : {1, 2, 3, 5, 8, 13, 15, 24}) {
        for (size_t picture = 0; picture < pictures.size(); ++picture) {
            const auto expected = ReferenceSoften(pictures[picture], w, h, radius);
            for (int limit : {0, 1, 2}) {
                ScalarPathPixChannelSoften path(limit);
                auto data = pictures[picture];
                ASSERT_TRUE(SoftenChannelSamples(radius, false, data.data(), GSize(w, h), 1, 0));
                ASSERT_EQ(data, expected) << "picture " << picture << " R " << radius << " path limit " << limit;
                seen.Add();
            }
        }
        for (const auto& in : joined)
            for (const GRect& r : {GRect(0, 0, w, h), GRect(37, 5, 490, 18)}) {
                const auto expected = ReferenceRect(in, w, h, radius, r);
                for (int limit : {0, 1, 2}) {
                    ScalarPathPixChannelSoften path(limit);
                    const RectRun run = RunRect(in, w, h, radius, r);
                    ASSERT_TRUE(run.ok);
                    ASSERT_EQ(run.pixels, expected) << "rect from " << r.left << " R " << radius << " path limit " << limit;
                    seen.Add();
                }
            }
    }
    if (__builtin_cpu_supports("avx2")) {
        EXPECT_GT(seen.step, 0);
        EXPECT_GT(seen.flat, 0);
        EXPECT_GT(seen.exact, 0);
    }
}

// Diagonal gradients whose level steps a little more often than a window is wide: almost every
// window holds two levels, and along the steps' diagonals three, the middle one filling the window
// but for slivers of the others at opposite corners, so that the quotient lies next to a whole
// number, above it where the levels rise to the bottom right (whose weights are the larger) and
// below it where they fall. Those are settled from the slivers' weights.
TEST(PixChannelSoften, WindowsOfThreeLevelsGiveTheReferenceBytes)
{
    const int w = 700, h = 40;
    for (int rising : {1, 0})
        for (int radius : {3, 5, 10}) {
            // A step every 4R - 0.8 places along x + y.
            std::vector<unsigned char> ramp(static_cast<size_t>(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int along = rising ? x + y + 3 * radius : 2000 - x - y;
                    ramp[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(along * 5 / (20 * radius - 4));
                }
            std::vector<std::uint32_t> pixels(ramp.size());
            for (size_t i = 0; i < ramp.size(); ++i)
                pixels[i] = 0xFF000000u | 0x010101u * ramp[i];
            const auto expected = ReferenceSoften(ramp, w, h, radius);
            const auto expectedRect = ReferenceRect(pixels, w, h, radius, GRect(0, 0, w, h));
            for (int limit : {0, 1}) {
                ScalarPathPixChannelSoften path(limit);
                auto data = ramp;
                ASSERT_TRUE(SoftenChannelSamples(radius, false, data.data(), GSize(w, h), 1, 0));
                EXPECT_EQ(data, expected) << "R " << radius << " rising " << rising << " path limit " << limit;
                const RectRun run = RunRect(pixels, w, h, radius, GRect(0, 0, w, h));
                ASSERT_TRUE(run.ok);
                EXPECT_EQ(run.pixels, expectedRect) << "R " << radius << " rising " << rising << " path limit " << limit;
            }
        }
}

// Rows of more than 64 blocks of 64 outputs: the blocks to sum are found across several words.
TEST(PixChannelSoften, WideRowsOfOneOrTwoLevelsGiveTheReferenceBytes)
{
    const int w = 4301, h = 13;
    const auto pictures = LevelPictures(w, h);
    std::vector<std::uint32_t> joined(pictures[3].size());
    for (size_t i = 0; i < joined.size(); ++i)
        joined[i] = 0x11000000u | static_cast<std::uint32_t>(pictures[0][i]) << 16 |
                    static_cast<std::uint32_t>(pictures[2][i]) << 8 | pictures[3][i];
    for (int radius : {1, 2, 4}) {
        const auto expected = ReferenceSoften(pictures[3], w, h, radius);
        const auto expectedRect = ReferenceRect(joined, w, h, radius, GRect(0, 0, w, h));
        for (int limit : {0, 1}) {
            ScalarPathPixChannelSoften path(limit);
            auto data = pictures[3];
            ASSERT_TRUE(SoftenChannelSamples(radius, false, data.data(), GSize(w, h), 1, 0));
            EXPECT_EQ(data, expected) << "R " << radius << " path limit " << limit;
            const RectRun run = RunRect(joined, w, h, radius, GRect(0, 0, w, h));
            ASSERT_TRUE(run.ok);
            EXPECT_EQ(run.pixels, expectedRect) << "R " << radius << " path limit " << limit;
        }
    }
}

namespace {

// Soft gradients with noise of a level or two and the odd hard edge: most windows' quotients lie
// between whole numbers, some next to them, as in photographs.
std::vector<unsigned char> SoftenGradientSamples(int w, int h, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<unsigned char> v(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int base = (x * 3 + y * 2) / 5 + static_cast<int>(gen() % 3);
            v[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(x % 97 < 5 ? 255 : std::min(base, 255));
        }
    return v;
}

} // namespace

// Random sizes, radii, thread counts and pictures: each vector path gives the portable path's
// bytes, for the channel form and the rectangle form (a random rectangle, partly outside at times).
// The sizes leave every remainder of the vector blocks and put the groups of rows at every offset
// from a band's edges.
TEST(PixChannelSoften, RandomSizesGiveThePortablePathsBytes)
{
    std::mt19937 gen(2024);
    const auto pick = [&gen](int lo, int hi) { return lo + static_cast<int>(gen() % static_cast<unsigned>(hi - lo + 1)); };
    const int radii[] = {1, 2, 2, 2, 3, 5, 10, 24};
    for (int round = 0; round < 150; ++round) {
        const int w = pick(1, 700), h = pick(1, 90);
        const int radius = radii[gen() % std::size(radii)];
        const int threads = pick(1, 5);
        const unsigned seed = gen();
        const int kind = round % 3;
        const auto in = kind == 0 ? RandomSamples(w, h, seed) : kind == 1 ? BlockySamples(w, h, seed) : SoftenGradientSamples(w, h, seed);
        const GRect rect(pick(-10, w - 1), pick(-10, h - 1), pick(1, w + 10), pick(1, h + 10));
        std::vector<std::uint32_t> pixels(in.size());
        for (size_t i = 0; i < in.size(); ++i)
            pixels[i] = 0x80000000u | static_cast<std::uint32_t>(in[(i * 7) % in.size()]) << 16 |
                        static_cast<std::uint32_t>(in[in.size() - 1 - i]) << 8 | in[i];
        SetPixelThreadCount(threads);
        std::vector<unsigned char> expected;
        RectRun expectedRect;
        for (int limit : {2, 1, 0}) {
            ScalarPathPixChannelSoften path(limit);
            auto data = in;
            ASSERT_TRUE(SoftenChannelSamples(radius, false, data.data(), GSize(w, h), 1, 0));
            const RectRun run = RunRect(pixels, w, h, radius, rect);
            if (limit == 2) {
                expected = data;
                expectedRect = run;
                continue;
            }
            ASSERT_EQ(data, expected) << w << "x" << h << " R " << radius << " picture " << kind << " threads "
                                      << threads << " path limit " << limit;
            ASSERT_EQ(run.ok, expectedRect.ok);
            ASSERT_EQ(run.pixels, expectedRect.pixels)
                << w << "x" << h << " R " << radius << " rect " << rect.left << "," << rect.top << "," << rect.right
                << "," << rect.bottom << " threads " << threads << " path limit " << limit;
        }
    }
    SetPixelThreadCount(0);
}
