// Text layout and rendering of TextObject.
//
// Render lays the tags out in lines (each line as wide as its tags, its break included, and as
// tall as its tallest tag; characters stand on the bottom of their line box; lines are offset by
// the alignment within the widest), draws them black on white into the glyph bitmap, takes
// 255 - blue as the coverage mask and composes a new map for the layer: the shadow first, then the
// text as a flat colour or as a lit bevel.
//
// Arithmetic the results depend on (every path performs exactly this):
// - floating-point values become integers by truncation towards zero;
// - shadow: sx = trunc(sin(a) d), sy = -trunc(cos(a) d) with a the direction in radians clockwise
//   from straight up; margin = softness x 3 / 4 in integers; alpha factor
//   ((100 - transparency) x 256) / 100, each alpha byte becoming factor x byte >> 8;
// - flat text, per covered pixel with mask m, alpha A and text channel T: C = (A C + (255 - A) T)
//   / 255, then C = (m T + (255 - m) C) / 255, A = m + (255 - m) A / 255;
// - bevel: the distance map, its 5 x 5 box blur (sum / 25) and the shading of DrawBevel below,
//   with floating-point light and gloss values and integer mixing.
// Values of the style the renderer cannot use as stored are clamped at use (profile 0..6, width
// 1..32, depth 1..100, gloss 0..1000, transparency 0..99, softness at least 0); the record itself is
// left as it is.
#include "document/TextObject.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <numbers>
#include <utility>
#include <vector>

#include "document/BevelProfiles.h"
#include "document/PixChannel.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GWindows1252.h"
#include "platform/vcl/Graphics.h"

namespace LW {

namespace {


std::atomic<std::int64_t> g_renderPixelLimit{0};

// Rows of the distance map each worker takes at a time.
constexpr int kRowChunk = 8;

// True when a w x h map of 32-bit pixels can be had: within the memory service's block size and
// the render limit.
bool MapFits(std::int64_t w, std::int64_t h)
{
    if (w < 0 || h < 0 || w > INT32_MAX || h > INT32_MAX)
        return false;
    if (PixMap::ByteSizeFor(PixFormatARGB32, GSize(static_cast<int>(w), static_cast<int>(h))) < 0)
        return false;
    const std::int64_t limit = g_renderPixelLimit.load();
    return limit <= 0 || w * h <= limit;
}

struct LineMetric {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The 0x00RRGGBB channels.
inline int Red(std::uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
inline int Green(std::uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int Blue(std::uint32_t c) { return static_cast<int>(c & 0xFF); }

// The part of a mask of size mw x mh placed at (x, y) that lies inside a w x h map, as map columns
// and rows [x0, x1) x [y0, y1). Empty when they do not meet.
struct Overlap {
    int x0 = 0;
    int x1 = 0;
    int y0 = 0;
    int y1 = 0;
};

Overlap OverlapOf(int w, int h, int mw, int mh, int x, int y)
{
    Overlap o;
    o.x0 = static_cast<int>(std::max<std::int64_t>(0, x));
    o.x1 = static_cast<int>(std::min<std::int64_t>(w, std::int64_t{x} + mw));
    o.y0 = static_cast<int>(std::max<std::int64_t>(0, y));
    o.y1 = static_cast<int>(std::min<std::int64_t>(h, std::int64_t{y} + mh));
    return o;
}

} // namespace

void TextObject::SetRenderPixelLimit(std::int64_t pixels)
{
    g_renderPixelLimit.store(std::max<std::int64_t>(pixels, 0));
}

// ---------------------------------------------------------------------------------------------
// Render

void TextObject::Render()
{
    if (!head)
        return;
    try {
        // Line metrics, in 64 bits: stored tag sizes may add up beyond any map.
        std::vector<LineMetric> metrics;
        LineMetric current;
        std::int64_t W0 = 0;
        std::int64_t H0 = 0;
        for (const TextTag* t = head; t; t = t->next) {
            current.width += t->size.cx;
            current.height = std::max<std::int64_t>(current.height, t->size.cy);
            if (t->IsLineBreak() || !t->next) {
                W0 = std::max(W0, current.width);
                H0 += current.height;
                metrics.push_back(current);
                current = LineMetric();
            }
        }

        std::int64_t sx = 0;
        std::int64_t sy = 0;
        std::int64_t newShiftX = 0;
        std::int64_t newShiftY = 0;
        std::int64_t newMargin = 0;
        if (style.shadowOn) {
            const double a = style.shadowDirection * std::numbers::pi / 180.0;
            sx = static_cast<std::int64_t>(std::trunc(std::sin(a) * style.shadowDistance));
            sy = -static_cast<std::int64_t>(std::trunc(std::cos(a) * style.shadowDistance));
            newShiftX = sx <= 0 ? -sx : 0;
            newShiftY = sy <= 0 ? -sy : 0;
            newMargin = std::max<std::int64_t>(style.shadowSoftness, 0) * 3 / 4;
        }
        // A text of empty tags still gets a one-pixel map: a layer never has a side of 0.
        const std::int64_t W = std::max<std::int64_t>(W0 + std::llabs(sx) + 2 * newMargin, 1);
        const std::int64_t H = std::max<std::int64_t>(H0 + std::llabs(sy) + 2 * newMargin, 1);
        if (W0 > TBitmap::MaxSide || H0 > TBitmap::MaxSide || !MapFits(W0, H0) || !MapFits(W, H))
            throw GExNoMemory();

        auto place = [&] {
            ClearLines();
            for (const LineMetric& m : metrics)
                lines.push_back(new TextLine{static_cast<std::int32_t>(m.width), static_cast<std::int32_t>(m.height)});
            std::int64_t x = 0;
            std::int64_t y = 0;
            std::size_t index = 0;
            for (TextTag* t = head; t; t = t->next) {
                const LineMetric& line = metrics[index];
                std::int64_t offset = 0;
                if (style.alignment == 2)
                    offset = (W0 - line.width) / 2;
                else if (style.alignment == 3)
                    offset = W0 - line.width;
                t->line = static_cast<std::int32_t>(index);
                t->pos = GPoint(static_cast<std::int32_t>(x + offset),
                                static_cast<std::int32_t>(y + line.height - t->size.cy));
                x += t->size.cx;
                if (t->IsLineBreak() && index + 1 < metrics.size()) {
                    x = 0;
                    y += line.height;
                    ++index;
                }
            }
        };
        // An attached effect's maps are tied to the layer's size: the map stays until the text
        // changes again without one.
        if (GetEffect()) {
            place();
            return;
        }

        const GSize size(static_cast<int>(W), static_cast<int>(H));
        auto map = std::make_unique<PixMapARGB32>(size);
        PixChannel mask(size);
        if (!glyphs->SetSize(static_cast<int>(W0), static_cast<int>(H0)))
            throw GExNoMemory();
        place();

        TCanvas* canvas = glyphs->Canvas();
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(clWhite);
        canvas->FillRect(TRect(0, 0, static_cast<int>(W0), static_cast<int>(H0)));
        canvas->Brush()->SetStyle(bsClear);
        AttribTag running;
        for (const TextTag* t = head; t; t = t->next) {
            if (t->attribs) {
                running.Assign(*t->attribs);
                ApplyFont(running);
            }
            if (t->IsLineBreak())
                continue;
            const char code = static_cast<char>(t->code);
            const GString text = Windows1252ToUtf8(&code, 1);
            canvas->TextOut(t->pos.x, t->pos.y, AnsiString(text.c_str(), text.GetLength()));
        }

        mask.Fill(0);
        unsigned char* samples = mask.GetBits();
        for (int y = 0; y < H0; ++y) {
            const auto* row = static_cast<const unsigned char*>(glyphs->ScanLine(y));
            unsigned char* out = samples + static_cast<std::size_t>(y) * size.cx;
            for (int x = 0; x < W0; ++x)
                out[x] = static_cast<unsigned char>(255 - row[static_cast<std::size_t>(x) * 4]);
        }

        std::memset(map->GetBits(), 0, static_cast<std::size_t>(map->GetByteSize()));
        if (style.shadowOn)
            DrawShadow(*map, mask, static_cast<int>(newMargin + std::max<std::int64_t>(sx, 0)),
                       static_cast<int>(newMargin + std::max<std::int64_t>(sy, 0)));
        const int tx = static_cast<int>(newMargin + newShiftX);
        const int ty = static_cast<int>(newMargin + newShiftY);
        if (style.bevelOn) {
            const auto c = static_cast<std::uint32_t>(style.textColor);
            DrawBevel(*map, mask, tx, ty, static_cast<std::uint32_t>(Red(c) | Green(c) << 8 | Blue(c) << 16));
        } else {
            Compose(*map, mask, tx, ty);
        }
        margin = static_cast<std::int32_t>(newMargin);
        shiftX = static_cast<std::int32_t>(newShiftX);
        shiftY = static_cast<std::int32_t>(newShiftY);
        TakePixels(std::move(map));
    } catch (const std::bad_alloc&) {
        throw GExNoMemory();
    }
}

void TextObject::Compose(PixMapARGB32& map, const PixChannel& mask, int x, int y) const
{
    const int w = map.GetWidth();
    const Overlap o = OverlapOf(w, map.GetHeight(), mask.GetWidth(), mask.GetHeight(), x, y);
    const auto colour = static_cast<std::uint32_t>(style.textColor);
    const int T[3] = {Blue(colour), Green(colour), Red(colour)};
    std::uint32_t* bits = map.GetBits();
    const unsigned char* samples = mask.GetBits();
    for (int row = o.y0; row < o.y1; ++row) {
        const unsigned char* mrow = samples + static_cast<std::size_t>(row - y) * mask.GetWidth();
        std::uint32_t* prow = bits + static_cast<std::size_t>(row) * w;
        for (int col = o.x0; col < o.x1; ++col) {
            const int m = mrow[col - x];
            if (m == 0)
                continue;
            const std::uint32_t p = prow[col];
            const int A = static_cast<int>(p >> 24);
            std::uint32_t out = 0;
            for (int k = 0; k < 3; ++k) {
                int c = static_cast<int>((p >> (8 * k)) & 0xFF);
                // A transparent background takes the text colour first, so no dark fringe shows.
                c = (A * c + (255 - A) * T[k]) / 255;
                c = (m * T[k] + (255 - m) * c) / 255;
                out |= static_cast<std::uint32_t>(c) << (8 * k);
            }
            const int alpha = m + (255 - m) * A / 255;
            prow[col] = out | static_cast<std::uint32_t>(alpha) << 24;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Shadow

void TextObject::DrawShadow(PixMapARGB32& map, const PixChannel& mask, int x, int y) const
{
    // Fill exchanges red and blue, so the colour goes in as a colour reference.
    GColor colour(static_cast<std::uint32_t>(style.shadowColor) & 0x00FFFFFFu);
    map.Fill(colour);
    PixMapARGB32SubPixChannel* alpha = map.GetChannel(3);
    alpha->CopyRect(mask, mask.GetRect(), GPoint(x, y));
    // Radii the soften refuses leave the shadow hard.
    alpha->Soften(style.shadowSoftness, false);
    const int transparency = std::clamp(style.shadowTransparency, 0, 99);
    alpha->Scale(static_cast<short>((100 - transparency) * 256 / 100));
}

// ---------------------------------------------------------------------------------------------
// Bevel

void TextObject::DrawBevel(PixMapARGB32& map, const PixChannel& mask, int x, int y, std::uint32_t colour) const
{
    const int W = map.GetWidth();
    const int H = map.GetHeight();
    if (W <= 0 || H <= 0)
        return;
    const int profile = std::clamp(style.bevelProfile, 0, 6);
    const int r0 = std::clamp(style.bevelWidth, 1, 32);
    const int depth = std::clamp(style.bevelDepth, 1, 100);
    const int glossValue = std::clamp(style.bevelGloss, 0, 1000);

    int heightTable[256];
    for (int d = 0; d < 256; ++d) {
        const double f = d / 8.0;
        const int g = static_cast<int>(f);
        const int g1 = std::min(g + 1, 31);
        const double t = f - g;
        heightTable[d] = static_cast<int>(kBevelProfiles[profile][g] * (1 - t) + kBevelProfiles[profile][g1] * t);
    }

    const double k = (141 - depth) * 0.005;
    const double lift = style.bevelInclination * 255.0 / 90.0;
    const double b = style.bevelDirection * std::numbers::pi / 180.0;
    const double lx = std::sin(b) * k * (255 - lift);
    const double ly = -std::cos(b) * k * (255 - lift);

    int gloss[256];
    const double mu = 1 + style.bevelMetal / 128.0;
    const double gamma = (glossValue + 10) * 0.01;
    for (int j = 0; j < 256; ++j) {
        const double s = (std::sin(std::numbers::pi * j * mu / 255 - std::numbers::pi / 2) + 1) * 0.5;
        gloss[j] = static_cast<int>(255 * std::pow(s, 1 / gamma));
    }

    // The distance map and its blur cover map positions -2 .. W + 2 and -2 .. H + 2.
    const int BW = W + 5;
    const int BH = H + 5;
    // Every sample of both is written before it is read.
    const std::size_t samplesCount = static_cast<std::size_t>(BW) * static_cast<std::size_t>(BH);
    std::unique_ptr<unsigned char[]> D(new (std::nothrow) unsigned char[samplesCount]);
    std::unique_ptr<unsigned char[]> B(new (std::nothrow) unsigned char[samplesCount]);
    if (!D || !B)
        return;

    const int mw = mask.GetWidth();
    const int mh = mask.GetHeight();
    const unsigned char* samples = mask.GetBits();
    auto m = [&](int c, int r) -> int {
        if (c < 0 || r < 0 || c >= mw || r >= mh)
            return 0;
        return samples[static_cast<std::size_t>(r) * mw + c];
    };
    // v(c) for one row cy: the vertical distance from (c, cy) to the nearest uncovered sample
    // within r0 rows, 0 for an uncovered column, 255 when none lies within reach.
    auto runDistance = [&](int c, int cy) -> int {
        if (c < 0 || c >= W || m(c, std::clamp(cy, 0, H - 1)) == 0)
            return 0;
        int up = 255;
        for (int i = cy - 1; i >= cy - r0; --i) {
            if (i < 0) {
                up = cy + 1;
                break;
            }
            if (i >= H) {
                up = std::abs(cy - H - 1);
                break;
            }
            if (m(c, i) == 0) {
                up = cy - i;
                break;
            }
        }
        int down = 255;
        for (int i = cy + 1; i <= cy + r0; ++i) {
            if (i < 0) {
                down = std::abs(cy);
                break;
            }
            if (i >= H) {
                down = std::abs(cy - H - 1);
                break;
            }
            if (m(c, i) == 0) {
                down = i - cy;
                break;
            }
        }
        return std::min(up, down);
    };

    // Each row of D depends only on the mask, so rows are shared out among threads. The squared
    // run distances of a row are computed once for every column the windows reach. Only columns
    // with a squared run distance of at most r0^2 can bring q down to r0^2 (anything above gives
    // 255), so a sample with none of them in its window is 255 at once; otherwise the window is
    // searched outwards from its centre and left as soon as d^2 alone reaches the smallest q found.
    const int span = BW + 2 * r0;
    const int threads = PixelThreadsFor(static_cast<long long>(BW) * BH * r0, 1 << 16);
    struct RowWork {
        std::vector<int> v2;
        std::vector<int> nearLeft;
        std::vector<int> nearRight;
    };
    std::vector<RowWork> work(static_cast<std::size_t>(threads));
    try {
        for (RowWork& w : work) {
            w.v2.resize(static_cast<std::size_t>(span));
            w.nearLeft.resize(static_cast<std::size_t>(span));
            w.nearRight.resize(static_cast<std::size_t>(span));
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    const int r2 = r0 * r0;
    constexpr int kFar = INT32_MAX / 4;
    ParallelChunks(threads, BH, kRowChunk, [&](int worker, int begin, int end) {
        RowWork& w = work[static_cast<std::size_t>(worker)];
        int* v2 = w.v2.data();
        int* nearLeft = w.nearLeft.data();
        int* nearRight = w.nearRight.data();
        for (int row = begin; row < end; ++row) {
            const int cy = row - 2 - y;
            // Index i of v2 is mask column c = i - 2 - x - r0.
            const int cBase = -2 - x - r0;
            for (int i = 0; i < span; ++i) {
                const int v = runDistance(cBase + i, cy);
                v2[i] = v * v;
            }
            int last = -kFar;
            for (int i = 0; i < span; ++i) {
                if (v2[i] <= r2)
                    last = i;
                nearLeft[i] = last;
            }
            last = kFar;
            for (int i = span - 1; i >= 0; --i) {
                if (v2[i] <= r2)
                    last = i;
                nearRight[i] = last;
            }
            unsigned char* out = D.get() + static_cast<std::size_t>(row) * BW;
            for (int col = 0; col < BW; ++col) {
                // The window of columns cx - r0 .. cx + r0 is indices col .. col + 2 r0.
                const int centre = col + r0;
                if (centre - nearLeft[centre] > r0 && nearRight[centre] - centre > r0) {
                    out[col] = 255;
                    continue;
                }
                int q = r2 + 1;
                for (int d = 0; d <= r0 && d * d < q; ++d)
                    q = std::min(q, d * d + std::min(v2[centre - d], v2[centre + d]));
                out[col] = q > r2 ? 255
                                  : static_cast<unsigned char>(static_cast<int>(std::sqrt(static_cast<double>(q)) * 255) / r0);
            }
        }
    });

    // 5 x 5 box sum / 25 with samples beyond the buffer counting 0: column sums of five rows,
    // then five of those per sample.
    {
        std::vector<int> columns(static_cast<std::size_t>(BW), 0);
        auto addRow = [&](int row, int sign) {
            if (row < 0 || row >= BH)
                return;
            const unsigned char* src = D.get() + static_cast<std::size_t>(row) * BW;
            for (int c = 0; c < BW; ++c)
                columns[static_cast<std::size_t>(c)] += sign * src[c];
        };
        for (int r = 0; r <= 2; ++r)
            addRow(r, 1);
        for (int row = 0; row < BH; ++row) {
            unsigned char* out = B.get() + static_cast<std::size_t>(row) * BW;
            for (int c = 0; c < BW; ++c) {
                int sum = 0;
                for (int d = std::max(c - 2, 0); d <= std::min(c + 2, BW - 1); ++d)
                    sum += columns[static_cast<std::size_t>(d)];
                out[c] = static_cast<unsigned char>(sum / 25);
            }
            addRow(row - 2, -1);
            addRow(row + 3, 1);
        }
    }
    D.reset();

    const int cr = static_cast<int>(colour & 0xFF);
    const int cg = static_cast<int>((colour >> 8) & 0xFF);
    const int cb = static_cast<int>((colour >> 16) & 0xFF);
    const Overlap o = OverlapOf(W, H, mw, mh, x, y);
    std::uint32_t* bits = map.GetBits();
    auto blurred = [&](int mapX, int mapY) {
        return B[static_cast<std::size_t>(mapY + 2) * BW + static_cast<std::size_t>(mapX + 2)];
    };
    for (int row = o.y0; row < o.y1; ++row) {
        std::uint32_t* prow = bits + static_cast<std::size_t>(row) * W;
        for (int col = o.x0; col < o.x1; ++col) {
            const int cover = m(col - x, row - y);
            if (cover == 0)
                continue;
            const int h0 = heightTable[blurred(col, row)];
            const int dx = heightTable[blurred(col + 1, row)] - h0;
            const int dy = heightTable[blurred(col, row + 1)] - h0;
            const double u = dx / k + lx;
            const double w = dy / k + ly;
            // Steep light vectors drive the value far below 0, where it is 0.
            const double brightness = 255 - std::sqrt(u * u + w * w) * 0.525 / k;
            const int o = brightness > 0 ? static_cast<int>(brightness) : 0;
            int q = o * 255 / 129;
            if (q > 255)
                q = gloss[std::min(q, 511) - 256] + 255;
            const int R = q - 255;
            const int lit[3] = {std::clamp(cb + R, 0, 255), std::clamp(cg + R, 0, 255), std::clamp(cr + R, 0, 255)};
            const int w1 = cover * 256 / 255;
            const int w2 = cover * w1 / 255;
            const int mix = w1 - w2;
            const std::uint32_t p = prow[col];
            std::uint32_t out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const int old = static_cast<int>((p >> (8 * ch)) & 0xFF);
                out |= static_cast<std::uint32_t>((lit[ch] * (256 - mix) + old * mix) >> 8) << (8 * ch);
            }
            const int A = static_cast<int>(p >> 24);
            const int alpha = A * (255 - cover) / 255 + cover;
            prow[col] = out | static_cast<std::uint32_t>(alpha) << 24;
        }
    }
}

} // namespace LW
