/*
 * Turns the control points of a tone curve into a 256-entry lookup table and stores both in a
 * stream. RebuildTable derives the table from the points, joining neighbours by straight lines or
 * by a cubic. Smooth changes the table alone, after which it no longer follows from the points;
 * Write and Read therefore carry both, and Read keeps the stored table without rebuilding it.
 */
#include "effects/CurveChannel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "libs/GCL/GStream.h"

namespace {

// Rounds to the nearest level and holds it in 0..255, so the result can also index the table:
// 127.5 gives 128, -3 gives 0, 300 gives 255.
std::uint8_t ToLevel(double v)
{
    return static_cast<std::uint8_t>(std::clamp(std::trunc(v + 0.5), 0.0, 255.0));
}

bool InTable(const GPoint& p)
{
    return p.x >= 0 && p.x <= 255 && p.y >= 0 && p.y <= 255;
}

} // namespace

CurveChannel::CurveChannel(std::uint8_t channelIndex) : channelIndex(channelIndex)
{
    Reset();
}

void CurveChannel::Reset()
{
    ResetPoints();
    // Reset also makes backup the identity; ResetPoints by itself leaves backup as it was.
    std::memcpy(backup, table, sizeof table);
}

void CurveChannel::ResetPoints()
{
    points.assign({GPoint(0, 0), GPoint(255, 255)});
    RebuildTable(kStraight);
}

void CurveChannel::SetWhitePoint(std::uint8_t v)
{
    // With v = 200 the curve reaches 255 at 200 and stays there. For v = 0 or 255 two points share
    // an x, and StraightSegment skips that pair.
    points.assign({GPoint(0, 0), GPoint(v, 255), GPoint(255, 255)});
    RebuildTable(kStraight);
}

void CurveChannel::Smooth()
{
    // Averages are collected in out, since writing in place would feed them into the next entries.
    // Entries 0 and 255 stay; next to them the end entry counts twice, so on an identity table
    // entry 1 is (0 + 0 + 1 + 2 + 3) / 5 = 1.
    std::uint8_t out[256];
    std::memcpy(out, table, sizeof table);
    for (int i = 1; i <= 254; ++i) {
        const int before = i - 2 < 0 ? i - 1 : i - 2;
        const int after = i + 2 > 255 ? i + 1 : i + 2;
        out[i] = static_cast<std::uint8_t>((table[before] + table[i - 1] + table[i] + table[i + 1] + table[after]) / 5);
    }
    std::memcpy(table, out, sizeof table);
}

bool CurveChannel::IsIdentity() const
{
    for (int i = 0; i < 256; ++i)
        if (table[i] != i)
            return false;
    return true;
}

void CurveChannel::StraightSegment(const GPoint& from, const GPoint& to)
{
    // Avoids a division by zero, including for the last point, which RebuildTable pairs with
    // itself.
    if (from.x == to.x)
        return;
    const double slope = static_cast<double>(to.y - from.y) / (to.x - from.x);
    double v = from.y;
    for (int x = from.x; x <= to.x; ++x) {
        table[x] = ToLevel(v);
        v += slope;
    }
}

// A Catmull-Rom segment from b to c, with a and d shaping the tangents. The coefficients are
// doubled, hence the factor 0.5: t = 0 gives exactly b. Sampling stops near t = 0.999, so c is hit
// exactly by the next call, which starts there.
void CurveChannel::SmoothSegment(const GPoint& a, const GPoint& b, const GPoint& c, const GPoint& d)
{
    const int x3 = -a.x + 3 * b.x - 3 * c.x + d.x, y3 = -a.y + 3 * b.y - 3 * c.y + d.y;
    const int x2 = 2 * a.x - 5 * b.x + 4 * c.x - d.x, y2 = 2 * a.y - 5 * b.y + 4 * c.y - d.y;
    const int x1 = -a.x + c.x, y1 = -a.y + c.y;
    const int x0 = 2 * b.x, y0 = 2 * b.y;
    double t = 0;
    for (int sample = 0; sample < 1000; ++sample) {
        const double x = 0.5 * (x3 * t * t * t + x2 * t * t + x1 * t + x0);
        const double y = 0.5 * (y3 * t * t * t + y2 * t * t + y1 * t + y0);
        table[ToLevel(x)] = ToLevel(y);
        t += 0.001;
    }
}

void CurveChannel::RebuildTable(int mode)
{
    const int n = static_cast<int>(points.size());
    // Points outside 0..255 would make StraightSegment write beyond the table, so the old table is
    // kept instead.
    if (n < kMinPoints || !std::all_of(points.begin(), points.end(), InTable))
        return;
    for (int i = 0; i < n; ++i) {
        // Missing neighbours are replaced by the nearest point: of three points, i = 2 gets a = 1
        // and c = d = 2.
        const int a = i == 0 ? 0 : i - 1;
        const int c = i + 1 == n ? i : i + 1;
        const int d = i + 2 < n ? i + 2 : i + 1 < n ? i + 1 : i;
        if (mode == kStraight)
            StraightSegment(points[i], points[c]);
        else if (mode == kSmooth)
            SmoothSegment(points[a], points[i], points[c], points[d]);
    }
    // Done after the segments, so it also overwrites spline samples that overshot the first or
    // last point.
    for (int j = 0; j < points[0].x; ++j)
        table[j] = static_cast<std::uint8_t>(points[0].y);
    for (int j = points[n - 1].x + 1; j <= 255; ++j)
        table[j] = static_cast<std::uint8_t>(points[n - 1].y);
}

bool CurveChannel::Write(GStream& stream) const
{
    if (stream.Write(table, 256) != 256 || !WriteInt32LE(stream, static_cast<std::int32_t>(points.size())))
        return false;
    for (const GPoint& p : points)
        if (!WriteInt32LE(stream, p.x) || !WriteInt32LE(stream, p.y))
            return false;
    return true;
}

bool CurveChannel::Read(GStream& stream)
{
    // Everything is read into locals first, so a false return leaves the channel unchanged.
    std::uint8_t readTable[256];
    std::int32_t count = 0;
    if (stream.Read(readTable, 256) != 256 || !ReadInt32LE(stream, count) || count < kMinPoints ||
        count > kMaxPoints)
        return false;
    // Checked before the points are reserved: a count of 10 needs 80 more bytes. A negative
    // BytesLeft skips the test.
    const std::int64_t left = stream.BytesLeft();
    if (left >= 0 && left < 8LL * count)
        return false;
    GVector<GPoint> readPoints;
    readPoints.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        GPoint p;
        if (!ReadInt32LE(stream, p.x) || !ReadInt32LE(stream, p.y) || !InTable(p))
            return false;
        readPoints.push_back(p);
    }
    std::memcpy(table, readTable, sizeof table);
    points = std::move(readPoints);
    return true;
}
