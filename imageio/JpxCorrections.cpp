#include "imageio/JpxCorrections.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "imageio/Bitmap24.h"
#include "platform/ByteOrder.h"
#include "platform/win32/WinResource.h"

namespace {

constexpr int kSepiaPixels = 768;

void Identity(JpxTable table)
{
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(i);
}

int ClampAmount(int amount)
{
    return std::clamp(amount, -32768, 32767);
}

// trunc(value) limited to 0..255 before it becomes an integer.
std::uint8_t ByteOf(double value)
{
    if (!(value > 0.0))
        return 0;
    return value >= 255.0 ? std::uint8_t{255} : static_cast<std::uint8_t>(value);
}

void ApplyL(Bitmap24& bitmap, const JpxTable L)
{
    const std::size_t bytes = static_cast<std::size_t>(bitmap.GetWidth()) * 3;
    for (int i = 0; i < bitmap.GetHeight(); ++i) {
        std::uint8_t* p = bitmap.Row(i);
        for (std::size_t k = 0; k < bytes; ++k)
            p[k] = L[p[k]];
    }
}

void ApplyT(Bitmap24& bitmap, const JpxTable (&T)[3])
{
    for (int i = 0; i < bitmap.GetHeight(); ++i) {
        std::uint8_t* p = bitmap.Row(i);
        for (int x = 0; x < bitmap.GetWidth(); ++x, p += 3) {
            p[0] = T[0][p[0]];
            p[1] = T[1][p[1]];
            p[2] = T[2][p[2]];
        }
    }
}

// The gamma-type curve of an amount, not limited to the amounts of the sidecar.
void GammaCurve(double amount, JpxTable table)
{
    const double c = amount * 0.8 / 32768.0 + 1.0;
    const double a1 = (1.0 - c) / 127.0;
    const double a2 = (255.0 * c - 128.0) / 127.0;
    for (int i = 0; i < 256; ++i)
        table[i] = ByteOf(a1 * i * i + a2 * i);
}

// The white-balance table of one channel of the target colour.
void WhiteBalanceTable(int avg, int v, JpxTable table)
{
    // A channel of 0 would divide by zero: it counts as 1.
    v = std::max(v, 1);
    for (int i = 0; i < 256; ++i) {
        if (v < 255)
            table[i] = static_cast<std::uint8_t>(std::min(avg * i / v, 255));
        else
            table[i] = static_cast<std::uint8_t>((std::min(avg + 1, 256) * i) >> 8);
    }
}

struct Point {
    double x;
    double y;
};

// The contrast curve at t: a cubic Bezier curve through (0, 0) and (255, 255).
Point Bezier(const Point (&p)[4], double t)
{
    const double u = 1.0 - t;
    const double b[4] = {u * u * u, 3 * t * u * u, 3 * t * t * u, t * t * t};
    Point out{0.0, 0.0};
    for (int k = 0; k < 4; ++k) {
        out.x += b[k] * p[k].x;
        out.y += b[k] * p[k].y;
    }
    return out;
}

// Column sums of one channel over the rows within a radius of the current row, cells outside the
// bitmap left out. The sums of each row stand between `pad` columns of zeros on either side, so
// that horizontal windows need no edge tests.
class ColumnSums {
public:
    ColumnSums(const Bitmap24& source, int radius, int pad)
        : m_source(source), m_radius(radius), m_pad(pad),
          m_columns((static_cast<std::size_t>(source.GetWidth()) + 2 * static_cast<std::size_t>(pad)) * 3, 0)
    {
        for (int i = 0; i <= std::min(radius, source.GetHeight() - 1); ++i)
            AddRow(i, 1);
    }
    // Moves the sums from row i to row i + 1.
    void Advance(int i)
    {
        if (i + m_radius + 1 < m_source.GetHeight())
            AddRow(i + m_radius + 1, 1);
        if (i - m_radius >= 0)
            AddRow(i - m_radius, -1);
    }
    // Column x (from -pad to width + pad - 1), channel by channel.
    const std::uint32_t* Column(int x) const { return m_columns.data() + static_cast<std::ptrdiff_t>(x + m_pad) * 3; }

private:
    void AddRow(int i, int sign)
    {
        const std::uint8_t* p = m_source.Row(i);
        std::uint32_t* to = m_columns.data() + static_cast<std::size_t>(m_pad) * 3;
        const std::size_t n = static_cast<std::size_t>(m_source.GetWidth()) * 3;
        if (sign > 0) {
            for (std::size_t k = 0; k < n; ++k)
                to[k] += p[k];
        } else {
            for (std::size_t k = 0; k < n; ++k)
                to[k] -= p[k];
        }
    }

    const Bitmap24& m_source;
    int m_radius;
    int m_pad;
    std::vector<std::uint32_t> m_columns;
};

// out = ring x (sum over the outer square - sum over the inner one) + inner x (sum over the inner
// one), with the squares of radius outer and outer - 1 around each pixel: a kernel whose inner
// cells all weigh `inner` and whose outer ring weighs `ring`. Cells outside the bitmap are left
// out, without renormalizing. The sums are exact integers; only the weighting is in single
// precision.
void ConvolveRing(Bitmap24& bitmap, int outer, float ring, float inner)
{
    const Bitmap24 source(bitmap);
    const int W = bitmap.GetWidth();
    const int pad = outer + 1;
    ColumnSums outerSums(source, outer, pad);
    ColumnSums innerSums(source, outer - 1, pad);
    for (int i = 0; i < bitmap.GetHeight(); ++i) {
        std::uint32_t so[3] = {0, 0, 0};
        std::uint32_t si[3] = {0, 0, 0};
        for (int x = -outer; x <= outer; ++x)
            for (int c = 0; c < 3; ++c)
                so[c] += outerSums.Column(x)[c];
        for (int x = -(outer - 1); x <= outer - 1; ++x)
            for (int c = 0; c < 3; ++c)
                si[c] += innerSums.Column(x)[c];
        std::uint8_t* out = bitmap.Row(i);
        for (int x = 0; x < W; ++x, out += 3) {
            const std::uint32_t* enterOuter = outerSums.Column(x + outer + 1);
            const std::uint32_t* leaveOuter = outerSums.Column(x - outer);
            const std::uint32_t* enterInner = innerSums.Column(x + outer);
            const std::uint32_t* leaveInner = innerSums.Column(x - outer + 1);
            for (int c = 0; c < 3; ++c) {
                const float v = ring * static_cast<float>(so[c] - si[c]) + inner * static_cast<float>(si[c]);
                out[c] = v <= 0.0f ? 0 : v >= 255.0f ? 255 : static_cast<std::uint8_t>(v);
                so[c] += enterOuter[c] - leaveOuter[c];
                si[c] += enterInner[c] - leaveInner[c];
            }
        }
        outerSums.Advance(i);
        innerSums.Advance(i);
    }
}

// Reads the strip from the program's bitmap resource: a packed DIB of 768 x 1 pixels, 24 bits.
bool LoadSepiaStrip(std::array<std::uint8_t, kSepiaPixels * 3>& strip)
{
    const HMODULE program = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(program, "BMP_SEPIA", RT_BITMAP);
    const DWORD size = found ? SizeofResource(program, found) : 0;
    const auto* dib = static_cast<const std::uint8_t*>(found ? LockResource(LoadResource(program, found)) : nullptr);
    if (!dib || size < 40)
        return false;
    auto u32 = [dib](int at) { return lw::LoadLE32(dib + at); };
    const std::uint32_t headerSize = u32(0);
    const std::int32_t width = static_cast<std::int32_t>(u32(4));
    const std::int32_t height = static_cast<std::int32_t>(u32(8));
    const unsigned bits = lw::LoadLE16(dib + 14);
    const std::uint64_t pixels = static_cast<std::uint64_t>(headerSize) + std::uint64_t{u32(32)} * 4;
    if (headerSize < 40 || width != kSepiaPixels || (height != 1 && height != -1) || bits != 24 || u32(16) != 0 ||
        pixels + strip.size() > size)
        return false;
    std::memcpy(strip.data(), dib + pixels, strip.size());
    return true;
}

} // namespace

const std::uint8_t* SepiaStrip()
{
    static std::array<std::uint8_t, kSepiaPixels * 3> strip{};
    static const bool loaded = LoadSepiaStrip(strip);
    return loaded ? strip.data() : nullptr;
}

void RemoveRedEye(Bitmap24& bitmap, const JpxRect& rect)
{
    const std::int64_t W = bitmap.GetWidth();
    const std::int64_t H = bitmap.GetHeight();
    const std::int64_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    if (!(0 <= l && l < r && r < W && 0 <= t && t < b && b < H))
        return;
    // Rows counted from the bottom of the bitmap.
    const std::int64_t cx = (l + r) / 2;
    const std::int64_t cy = (2 * H - b - t) / 2;
    const double A = static_cast<double>((cx - l) * (cx - l));
    const double B = static_cast<double>((cy + t - H) * (cy + t - H));
    if (A == 0 || B == 0)
        return;
    for (std::int64_t i = H - b; i <= H - t - 1; ++i) {
        std::uint8_t* row = bitmap.Row(static_cast<int>(i));
        const double dy = static_cast<double>((i - cy) * (i - cy)) / B;
        for (std::int64_t x = l; x < r; ++x) {
            const double d = std::sqrt(static_cast<double>((x - cx) * (x - cx)) / A + dy);
            if (!(d < 1.0))
                continue;
            std::uint8_t* p = row + x * 3;
            const double m = std::min({p[0], p[1], p[2]});
            const int c0 = static_cast<int>((m + 0.4 * (p[0] - m)) * (1 - d) + d * p[0]);
            const int c2 = static_cast<int>((m + 0.2 * (p[2] - m)) * (1 - d) + d * p[2]);
            const int c1 = static_cast<int>((m + 0.5 * (c0 - m)) * (1 - d) + d * p[1]);
            p[0] = static_cast<std::uint8_t>(c0);
            p[1] = static_cast<std::uint8_t>(c1);
            p[2] = static_cast<std::uint8_t>(c2);
        }
    }
}

void ApplyBlackAndWhite(Bitmap24& bitmap)
{
    for (int i = 0; i < bitmap.GetHeight(); ++i) {
        std::uint8_t* p = bitmap.Row(i);
        for (int x = 0; x < bitmap.GetWidth(); ++x, p += 3) {
            const auto grey = static_cast<std::uint8_t>((150 * p[1] + 29 * p[0] + 77 * p[2]) >> 8);
            p[0] = p[1] = p[2] = grey;
        }
    }
}

bool ApplySepia(Bitmap24& bitmap)
{
    const std::uint8_t* strip = SepiaStrip();
    if (!strip)
        return false;
    for (int i = 0; i < bitmap.GetHeight(); ++i) {
        std::uint8_t* p = bitmap.Row(i);
        for (int x = 0; x < bitmap.GetWidth(); ++x, p += 3) {
            const int index = (450 * p[1] + 87 * p[0] + 231 * p[2]) >> 8;
            std::memcpy(p, strip + (kSepiaPixels - 1 - index) * 3, 3);
        }
    }
    return true;
}

bool LevelTable(int min, int max, JpxTable table)
{
    if (!(0 <= min && min < max && max <= 256))
        return false;
    for (int i = 0; i < 256; ++i)
        table[i] = i < min ? 0 : i < max ? static_cast<std::uint8_t>((i - min) * 255 / (max - min)) : 255;
    return true;
}

void ApplyLevels(Bitmap24& bitmap, const JpxValues& v)
{
    if (v.useAutoLevel) {
        JpxTable T[3];
        for (JpxTable& t : T)
            Identity(t);
        LevelTable(v.blueMin, v.blueMax, T[0]);
        LevelTable(v.greenMin, v.greenMax, T[1]);
        LevelTable(v.redMin, v.redMax, T[2]);
        ApplyT(bitmap, T);
        return;
    }
    JpxTable L;
    if ((v.blueMin > 0 || v.blueMax < 255) && LevelTable(v.blueMin, v.blueMax, L))
        ApplyL(bitmap, L);
}

void ApplyWhiteBalance(Bitmap24& bitmap, int target)
{
    const int R = (target >> 16) & 0xFF;
    const int G = (target >> 8) & 0xFF;
    const int B = target & 0xFF;
    const int avg = (R + G + B) / 3;
    JpxTable T[3];
    WhiteBalanceTable(avg, B, T[0]);
    WhiteBalanceTable(avg, G, T[1]);
    WhiteBalanceTable(avg, R, T[2]);
    ApplyT(bitmap, T);
}

void ApplyBlurSharpen(Bitmap24& bitmap, int amount)
{
    const int p = ClampAmount(amount);
    if (p > 0) {
        // 3 x 3: centre 1 + 8q, the others -q; as a ring around the centre, the centre weighs 1 + 8q.
        const float q = static_cast<float>(p / 32768.0);
        ConvolveRing(bitmap, 1, -q, 1.0f + 8.0f * q);
        return;
    }
    if (p == 0)
        return; // the identity
    const double a = std::abs(p) / 32768.0;
    const int f = static_cast<int>(3 * a);
    const int n = 3 + 2 * f;
    const double q = 4 * a - std::floor(4 * a);
    const double norm = (n - 2) * (n - 2) + (4 * n - 4) * q;
    ConvolveRing(bitmap, f + 1, static_cast<float>(q / norm), static_cast<float>(1.0 / norm));
}

void GammaTable(int amount, JpxTable table)
{
    GammaCurve(ClampAmount(amount), table);
}

void BrightnessTable(int amount, JpxTable table)
{
    const double x = ClampAmount(amount) / 32768.0 + 1.0;
    for (int i = 0; i < 256; ++i)
        table[i] = ByteOf(x > 1.0 ? i * (2.0 - x) + (x - 1.0) * 256.0 : x * i);
}

void ContrastTable(int amount, JpxTable table)
{
    const double v = ClampAmount(amount) / 32768.0;
    Point p[4] = {{0, 0}, {0, 0}, {0, 0}, {255, 255}};
    if (v > 0) {
        p[1] = {255 * v, 0};
        p[2] = {255 - 255 * v, 255};
    } else {
        p[1] = {0, -255 * v};
        p[2] = {255, 255 + 255 * v};
    }
    const double step = 1.0 / 256.0;
    double t = 0.0;
    Point last{0, 0};
    for (int i = 0; i < 256; ++i) {
        // Where the curve passes i between two steps, t and the last point stay for the next i.
        double next = t;
        if (i > last.x)
            next += step;
        Point b = Bezier(p, next);
        // The curve reaches x = 255 at t = 1, so the walk ends there.
        while (std::trunc(b.x) < i && next < 1.0) {
            next += step;
            b = Bezier(p, next);
        }
        if (std::trunc(b.x) == i) {
            table[i] = ByteOf(b.y);
            last = b;
            t = next;
        } else {
            table[i] = ByteOf(last.y + (b.y - last.y) * (i - last.x) / (b.x - last.x));
        }
    }
}

void ApplyColorCorrection(Bitmap24& bitmap, int strength, int angle)
{
    const double s = ClampAmount(strength);
    const int a = ClampAmount(angle);
    const double K = 1.0 / 21845.0;
    double amounts[3] = {0, 0, 0}; // for c0, c1, c2
    if (a < -21845) {
        const double h = (-a - 21845) * K;
        amounts[1] = std::trunc(s * (1 - h));
        amounts[0] = std::trunc(s * h);
    } else if (a > 21845) {
        const double h = 1 - (a - 21845) * K;
        amounts[1] = std::trunc(s * (1 - h));
        amounts[0] = std::trunc(s * h);
    } else if (a >= 0 || a == -21845) {
        const double h = a * K;
        amounts[2] = std::trunc(s * (1 - h));
        amounts[0] = std::trunc(s * h);
    } else {
        const double h = -a * K;
        amounts[2] = std::trunc(s * (1 - h));
        amounts[1] = std::trunc(s * h);
    }
    JpxTable T[3];
    for (int k = 0; k < 3; ++k)
        GammaCurve(amounts[k], T[k]);
    ApplyT(bitmap, T);
}

void RunJpxCorrections(const JpxValues& v, Bitmap24& bitmap)
{
    for (const JpxRect& rect : v.redEyes)
        RemoveRedEye(bitmap, rect);
    if (v.useColorPalette && v.paletteMode == 1)
        ApplyBlackAndWhite(bitmap);
    if (v.useColorPalette && v.paletteMode == 2)
        ApplySepia(bitmap);
    if (v.useAutoLevel || v.useAutoContrast)
        ApplyLevels(bitmap, v);
    if (v.doWhiteBalance)
        ApplyWhiteBalance(bitmap, v.whiteBalanceTarget);
    if (v.doBlurSharpen)
        ApplyBlurSharpen(bitmap, v.blurSharpenAmount);
    JpxTable L;
    if (v.gamma != 1) {
        GammaTable(v.gamma, L);
        ApplyL(bitmap, L);
    }
    if (v.contrast != 1) {
        ContrastTable(v.contrast, L);
        ApplyL(bitmap, L);
    }
    if (v.brightness != 0) {
        BrightnessTable(v.brightness, L);
        ApplyL(bitmap, L);
    }
    if (v.colorCorrectionStrength != 0 && v.colorCorrectionAngle != 0)
        ApplyColorCorrection(bitmap, v.colorCorrectionStrength, v.colorCorrectionAngle);
}
