// Outline inversion of PixMapARGB32: the rubber bands and feedback outlines of the tools are drawn
// by complementing pixels, so drawing the same figure twice restores the map exactly.
//
// Coordinates are widened to 64 bits: the 16.16 fixed point of a line overflows 32 bits beyond
// 32767, and the error terms of the ellipse grow with the square of its radii (kept in 128 bits).
// Lines are walked only over the part of their major axis that crosses the map, with the minor
// coordinate computed exactly as the step-by-step walk would have reached it.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "document/PixMapARGB32.h"

namespace {

inline void InvertAt(std::uint32_t* bits, std::int64_t w, std::int64_t h, std::int64_t x, std::int64_t y)
{
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    bits[y * w + x] = ~bits[y * w + x];
}

// Inverts the pixels of the line from (x1, y1) towards (x2, y2), the end point excluded.
void InvertLineOn(std::uint32_t* bits, std::int64_t w, std::int64_t h, std::int64_t x1, std::int64_t y1,
                  std::int64_t x2, std::int64_t y2)
{
    if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 >= w && x2 >= w) || (y1 >= h && y2 >= h))
        return;
    const std::int64_t dx = x2 - x1;
    const std::int64_t dy = y2 - y1;
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const std::int64_t majorStart = xMajor ? x1 : y1;
    const std::int64_t majorDelta = xMajor ? dx : dy;
    const std::int64_t minorStart = xMajor ? y1 : x1;
    const std::int64_t minorDelta = xMajor ? dy : dx;
    const std::int64_t majorSize = xMajor ? w : h;
    if (majorDelta == 0)
        return; // a zero-length line
    const std::int64_t s = minorDelta * 65536 / majorDelta;
    const std::int64_t dir = majorDelta > 0 ? 1 : -1;
    const std::int64_t steps = majorDelta > 0 ? majorDelta : -majorDelta;
    // Step k inverts major = majorStart + dir k with minor = minorStart x 65536 + 32768 + dir k s.
    // Only the steps whose major coordinate lies inside the map can invert anything.
    std::int64_t kFirst, kLast;
    if (dir > 0) {
        kFirst = std::max<std::int64_t>(0, -majorStart);
        kLast = std::min<std::int64_t>(steps - 1, majorSize - 1 - majorStart);
    } else {
        kFirst = std::max<std::int64_t>(0, majorStart - (majorSize - 1));
        kLast = std::min<std::int64_t>(steps - 1, majorStart);
    }
    std::int64_t minor = minorStart * 65536 + 32768 + dir * kFirst * s;
    const std::int64_t stepMinor = dir * s;
    for (std::int64_t k = kFirst; k <= kLast; ++k, minor += stepMinor) {
        const std::int64_t major = majorStart + dir * k;
        const std::int64_t m = minor >> 16;
        if (xMajor)
            InvertAt(bits, w, h, major, m);
        else
            InvertAt(bits, w, h, m, major);
    }
}

} // namespace

void PixMapARGB32::InvertPixel(int x, int y)
{
    if (GetBits())
        InvertAt(GetBits(), GetWidth(), GetHeight(), x, y);
}

void PixMapARGB32::InvertLine(int x1, int y1, int x2, int y2)
{
    if (GetBits())
        InvertLineOn(GetBits(), GetWidth(), GetHeight(), x1, y1, x2, y2);
}

void PixMapARGB32::InvertLine(const GPoint& p1, const GPoint& p2)
{
    InvertLine(p1.x, p1.y, p2.x, p2.y);
}

void PixMapARGB32::InvertSegment(const GRect& r)
{
    InvertLine(r.left, r.top, r.right, r.bottom);
}

void PixMapARGB32::InvertFrame(const GRect& rect)
{
    std::uint32_t* bits = GetBits();
    if (!bits)
        return;
    const GRect r = rect.Normalized();
    const std::int64_t w = GetWidth(), h = GetHeight();
    const std::int64_t l = r.left, t = r.top, rt = r.right, b = r.bottom;
    const std::int64_t fw = rt - l, fh = b - t;
    if (fw == 0 || fh == 0)
        return;
    if (fw == 1) {
        InvertLineOn(bits, w, h, l, t, l, b);
        return;
    }
    if (fh == 1) {
        InvertLineOn(bits, w, h, l, t, rt, t);
        return;
    }
    // Four sides, each without its end point, so every outline pixel is inverted once.
    InvertLineOn(bits, w, h, l, t, rt - 1, t);
    InvertLineOn(bits, w, h, rt - 1, t, rt - 1, b - 1);
    InvertLineOn(bits, w, h, rt - 1, b - 1, l, b - 1);
    InvertLineOn(bits, w, h, l, b - 1, l, t);
}

void PixMapARGB32::InvertEllipse(const GRect& rect)
{
    std::uint32_t* bits = GetBits();
    if (!bits)
        return;
    using Wide = __int128;
    const GRect r = rect.Normalized();
    const std::int64_t w = GetWidth(), h = GetHeight();
    const std::int64_t a = (static_cast<std::int64_t>(r.right) - r.left) / 2 - 1;
    const std::int64_t b = (static_cast<std::int64_t>(r.bottom) - r.top) / 2 - 1;
    const std::int64_t cx = (static_cast<std::int64_t>(r.left) + r.right) / 2;
    const std::int64_t cy = (static_cast<std::int64_t>(r.top) + r.bottom) / 2;

    // Mirror images that fall on the same pixel (on the axes, or the two poles of a flat ellipse)
    // are inverted once, so every pixel of the outline changes exactly once.
    InvertAt(bits, w, h, cx, cy - b);
    if (b != 0)
        InvertAt(bits, w, h, cx, cy + b);

    const Wide a2 = static_cast<Wide>(a) * a;
    const Wide b2 = static_cast<Wide>(b) * b;
    Wide d1 = 2 * b2 + (1 - 2 * static_cast<Wide>(b)) * a2;
    Wide d2 = b2 - 2 * a2 * (2 * static_cast<Wide>(b) - 1);
    std::int64_t x = 0;
    std::int64_t y = b;
    for (;;) {
        std::int64_t nx = x + 1;
        if (d1 < 0) {
            d1 += 2 * b2 * (2 * static_cast<Wide>(x) + 3);
            d2 += 4 * b2 * nx;
        } else if (d2 < 0) {
            d1 += 2 * b2 * (2 * static_cast<Wide>(x) + 3) - 4 * a2 * (static_cast<Wide>(y) - 1);
            d2 += 4 * b2 * nx - 2 * a2 * (2 * static_cast<Wide>(y) - 3);
            y -= 1;
        } else {
            d1 -= 4 * a2 * (static_cast<Wide>(y) - 1);
            d2 -= 2 * a2 * (2 * static_cast<Wide>(y) - 3);
            y -= 1;
            nx = x;
        }
        InvertAt(bits, w, h, cx - nx, cy - y);
        if (nx != 0)
            InvertAt(bits, w, h, cx + nx, cy - y);
        if (y != 0) {
            InvertAt(bits, w, h, cx - nx, cy + y);
            if (nx != 0)
                InvertAt(bits, w, h, cx + nx, cy + y);
        }
        if (y < 1)
            break;
        x = nx;
    }
}
