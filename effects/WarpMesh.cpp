#include "effects/WarpMesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

#include "document/GProgressListener.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GExceptions.h"

// Evaluation order the warp depends on (doubles throughout, in the order written):
//   - mesh sampling: top = P00 + (P10 - P00) x fx, bottom = P01 + (P11 - P01) x fx,
//     result = top + (bottom - top) x fy, the float planes widened to double before subtracting;
//     at whole-numbered points inside the last row and column this is exactly the mesh element,
//     which the application reads directly;
//   - pixel resampling: the sampled position divided by 1.00001, x0 = trunc, the neighbours
//     clamped to the layer, fx and fy held within 0..1 (points left of or above the layer take the
//     edge pixels), each byte trunc(top + (bottom - top) x fy) with top and bottom as above.

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr long long kThreadGrain = 1 << 15;

const std::array<float, 100>& FalloffTable()
{
    static const std::array<float, 100> table = [] {
        std::array<float, 100> f{};
        for (int i = 0; i < 100; ++i)
            f[static_cast<std::size_t>(i)] = static_cast<float>(std::cos(std::sqrt(i * 0.01) * kPi * 0.5));
        return f;
    }();
    return table;
}

std::unique_ptr<float[]> Plane(std::size_t n)
{
    return std::unique_ptr<float[]>(new (std::nothrow) float[n]);
}

// Byte k of the bilinear mix of four pixels.
inline int Mix(std::uint32_t p00, std::uint32_t p10, std::uint32_t p01, std::uint32_t p11, int k, double fx, double fy)
{
    const double s00 = p00 >> (8 * k) & 255, s10 = p10 >> (8 * k) & 255;
    const double s01 = p01 >> (8 * k) & 255, s11 = p11 >> (8 * k) & 255;
    const double top = s00 + (s10 - s00) * fx;
    const double bottom = s01 + (s11 - s01) * fx;
    return static_cast<int>(top + (bottom - top) * fy);
}

// The pixel of S (w x h) at the mesh position (X, Y).
inline std::uint32_t Resample(const std::uint32_t* S, int w, int h, double X, double Y)
{
    // Positions far outside take the edge pixels either way; holding them near keeps the
    // conversions defined.
    const double sx = std::clamp(X / 1.00001, -2.0, w + 1.0), sy = std::clamp(Y / 1.00001, -2.0, h + 1.0);
    const int x0 = std::clamp(static_cast<int>(sx), 0, w - 1), y0 = std::clamp(static_cast<int>(sy), 0, h - 1);
    const int x1 = std::min(static_cast<int>(sx) + 1 < 0 ? 0 : static_cast<int>(sx) + 1, w - 1);
    const int y1 = std::min(static_cast<int>(sy) + 1 < 0 ? 0 : static_cast<int>(sy) + 1, h - 1);
    const double fx = std::clamp(sx - x0, 0.0, 1.0), fy = std::clamp(sy - y0, 0.0, 1.0);
    const std::size_t r0 = static_cast<std::size_t>(y0) * w, r1 = static_cast<std::size_t>(y1) * w;
    const std::uint32_t p00 = S[r0 + x0], p10 = S[r0 + x1], p01 = S[r1 + x0], p11 = S[r1 + x1];
    std::uint32_t out = 0;
    for (int k = 0; k < 4; ++k)
        out |= static_cast<std::uint32_t>(Mix(p00, p10, p01, p11, k, fx, fy)) << (8 * k);
    return out;
}

} // namespace

void WarpRect::Merge(const WarpRect& other)
{
    if (other.IsEmpty())
        return;
    if (IsEmpty()) {
        *this = other;
        return;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

float WarpMesh::Falloff(int i)
{
    return FalloffTable()[static_cast<std::size_t>(std::clamp(i, 0, 99))];
}

WarpMesh::WarpMesh(LW::Layer& layer) : layer(layer), Lw(layer.GetWidth()), Lh(layer.GetHeight())
{
    if (Lw < 2 || Lh < 2)
        return;
    const std::uint64_t n = static_cast<std::uint64_t>(Lw) * static_cast<std::uint64_t>(Lh);
    if (n > SIZE_MAX / (4 * sizeof(float)))
        return;
    meshX = Plane(n);
    meshY = Plane(n);
    copyX = Plane(n);
    copyY = Plane(n);
    if (!meshX || !meshY || !copyX || !copyY)
        return;
    try {
        changes.reserve(kChangeEntries);
    } catch (const std::bad_alloc&) {
        return;
    }
    valid = true;
    ResetMesh();
    SaveMeshCopy();
}

WarpMesh::~WarpMesh() = default;

void WarpMesh::SetRadius(double r)
{
    radius = std::clamp(r, 1.0, static_cast<double>(kMaxRadius));
}

void WarpMesh::ResetMesh()
{
    if (!valid)
        return;
    for (int y = 0; y < Lh; ++y) {
        float* x = meshX.get() + static_cast<std::size_t>(y) * Lw;
        float* v = meshY.get() + static_cast<std::size_t>(y) * Lw;
        for (int i = 0; i < Lw; ++i) {
            x[i] = static_cast<float>(i);
            v[i] = static_cast<float>(y);
        }
    }
}

void WarpMesh::SaveMeshCopy()
{
    if (!valid)
        return;
    const std::size_t n = static_cast<std::size_t>(Lw) * Lh;
    std::copy(meshX.get(), meshX.get() + n, copyX.get());
    std::copy(meshY.get(), meshY.get() + n, copyY.get());
}

void WarpMesh::SampleMesh(double x, double y, double& X, double& Y) const
{
    const int ix = std::min(static_cast<int>(x), Lw - 2), iy = std::min(static_cast<int>(y), Lh - 2);
    const double fx = x - ix, fy = y - iy;
    const std::size_t k00 = static_cast<std::size_t>(iy) * Lw + ix, k01 = k00 + Lw;
    const auto sample = [&](const float* P) {
        const double p00 = P[k00], p10 = P[k00 + 1], p01 = P[k01], p11 = P[k01 + 1];
        const double top = p00 + (p10 - p00) * fx;
        const double bottom = p01 + (p11 - p01) * fx;
        return top + (bottom - top) * fy;
    };
    X = sample(meshX.get());
    Y = sample(meshY.get());
}

std::uint32_t WarpMesh::ResamplePixel(const PixMapARGB32& S, double x, double y) const
{
    double X, Y;
    SampleMesh(x, y, X, Y);
    return Resample(S.GetBits(), S.GetWidth(), S.GetHeight(), X, Y);
}

void WarpMesh::Displacement(int a, int b, int i, int t, double f, double& dx, double& dy) const
{
    static constexpr double kStrength[11] = {0, 0.6, 0.07, 0.07, 0.4, 0.4, 0.2, 0.3, 0.1, 0.1, 0};
    const double w = f * kStrength[mode] * amount / 100;
    switch (mode) {
    case Draw:
        dx = (lastX - a) * w;
        dy = (lastY - b) * w;
        return;
    case Grow:
        dx = -i * w;
        dy = -t * w;
        return;
    case Shrink:
        dx = i * w;
        dy = t * w;
        return;
    case TurnRight:
        dx = t * w;
        dy = -i * w;
        return;
    case TurnLeft:
        dx = -t * w;
        dy = i * w;
        return;
    default: break;
    }
    double s = 0;
    if (mode == Dent) {
        s = std::sin(f * 5) * (-1.5 * w);
    } else if (mode == Bump) {
        s = std::sin(f * 5) * w;
    } else if (mode == Wave) {
        s = std::sin(f * 30) * (-1.5 * w);
    } else {
        const double p = -i, q = -t;
        double theta = p != 0 ? std::atan(q / p) : kPi / 2;
        if (q < 0 && p > 0)
            theta += 2 * kPi;
        if (q < 0 && p == 0)
            theta += kPi;
        if (p < 0)
            theta += kPi;
        s = std::sin(theta * 25) * (-1.5 * w);
    }
    dx = i * s;
    dy = t * s;
}

WarpRect WarpMesh::ApplyBrush(int a, int b, bool restore)
{
    if (!valid)
        return WarpRect{};
    const double r = radius;
    const double quarter = r * 0.25;
    a = std::clamp(a, 0, Lw - 1);
    b = std::clamp(b, 0, Lh - 1);
    if (quarter > a)
        a = static_cast<int>(quarter);
    else if (quarter > Lw - a - 1)
        a = static_cast<int>(Lw - quarter - 1);
    if (quarter > b)
        b = static_cast<int>(quarter);
    else if (quarter > Lh - b - 1)
        b = static_cast<int>(Lh - quarter - 1);
    const int iLo = std::max(a >= r ? static_cast<int>(-r) : -a, -a);
    const int iHi = std::min(Lw > a + r ? static_cast<int>(r) : Lw - a - 1, Lw - a - 1);
    const int tLo = std::max(b >= r ? static_cast<int>(-r) : -b, -b);
    const int tHi = std::min(Lh > b + r ? static_cast<int>(r) : Lh - b - 1, Lh - b - 1);
    const int r2 = static_cast<int>(r * r);
    const bool erase = restore || mode == Erase;
    const std::array<float, 100>& F = FalloffTable();

    changes.clear();
    for (int t = tLo; t <= tHi; ++t) {
        for (int i = iLo; i <= iHi; ++i) {
            const int n = (i * i + t * t) * 100 / r2;
            if (n >= 100)
                continue;
            const double f = F[static_cast<std::size_t>(n)];
            const std::size_t k = static_cast<std::size_t>(b + t) * Lw + static_cast<std::size_t>(a + i);
            double X, Y;
            if (erase) {
                const double A = 1 - 0.2 * f * amount / 100;
                X = horizontal ? (a + i) * (1 - A) + A * meshX[k] : meshX[k];
                Y = vertical ? (b + t) * (1 - A) + A * meshY[k] : meshY[k];
            } else {
                double dx, dy;
                Displacement(a, b, i, t, f, dx, dy);
                dx *= horizontal;
                dy *= vertical;
                const double sx = a + dx + i, sy = b + dy + t;
                if (sx >= 0 && sx < Lw && sy >= 0 && sy < Lh) {
                    SampleMesh(sx, sy, X, Y);
                } else {
                    X = sx;
                    Y = sy;
                }
            }
            changes.push_back({k, static_cast<float>(X), static_cast<float>(Y)});
        }
    }
    // Every read above saw the mesh as it was before this application.
    for (const Change& c : changes) {
        meshX[c.index] = c.x;
        meshY[c.index] = c.y;
    }
    lastX = a;
    lastY = b;
    return WarpRect{a + iLo, b + tLo, a + iHi, b + tHi};
}

WarpRect WarpMesh::ApplyStrokeSegment(int x, int y)
{
    WarpRect touched;
    if (!valid)
        return touched;
    const int dx = x - lastX, dy = y - lastY;
    const int n = static_cast<int>(std::sqrt(double(dx) * dx + double(dy) * dy) / radius + 1);
    const float stepX = static_cast<float>(dx) / n, stepY = static_cast<float>(dy) / n;
    float px = static_cast<float>(lastX), py = static_cast<float>(lastY);
    for (int k = 0; k < n; ++k) {
        px += stepX;
        py += stepY;
        touched.Merge(ApplyBrush(static_cast<int>(px), static_cast<int>(py), false));
    }
    return touched;
}

void WarpMesh::WarpRows(const std::uint32_t* S, std::uint32_t* out, int y0, int y1) const
{
    for (int y = y0; y < y1; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * Lw;
        const float* X = meshX.get() + row;
        const float* Y = meshY.get() + row;
        std::uint32_t* o = out + row;
        const int inner = y < Lh - 1 ? Lw - 1 : 0; // whole-numbered points sample the element itself
        for (int x = 0; x < inner; ++x)
            o[x] = Resample(S, Lw, Lh, X[x], Y[x]);
        for (int x = inner; x < Lw; ++x) {
            double mx, my;
            SampleMesh(x, y, mx, my);
            o[x] = Resample(S, Lw, Lh, mx, my);
        }
    }
}

bool WarpMesh::ApplyToLayer()
{
    PixMapARGB32* shown = layer.GetPixMap();
    if (!valid || !shown || shown->GetWidth() != Lw || shown->GetHeight() != Lh)
        return false;
    std::unique_ptr<PixMapARGB32> S;
    try {
        S.reset(shown->Clone());
    } catch (const GExNoMemory&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int threads = PixelThreadsFor(static_cast<long long>(Lw) * Lh, kThreadGrain);
    const int bandRows = std::max(1, (1 << 15) / Lw);
    const int bands = (Lh + bandRows - 1) / bandRows;
    int reported = 0;
    ParallelChunks(threads, bands, 1, [&](int worker, int b0, int b1) {
        for (int b = b0; b < b1; ++b) {
            const int y0 = b * bandRows, y1 = std::min(Lh, y0 + bandRows);
            if (worker == 0)
                for (; reported < y1; ++reported)
                    SetMainProgress(reported, Lh);
            WarpRows(S->GetBits(), shown->GetBits(), y0, y1);
        }
    });
    for (; reported < Lh; ++reported)
        SetMainProgress(reported, Lh);
    S.reset();
    SetMainProgress(0, 1);
    if (LW::Picture* picture = layer.GetPicture())
        picture->SetModified(true);
    return true;
}
