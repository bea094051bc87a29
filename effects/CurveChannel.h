// CurveChannel: the tone curve of one colour channel: a 256-entry table mapping an input level to
// an output level, and the control points (table coordinates, sorted by x) it is built from. The
// tone-curve effect owns four (grey, red, green, blue) and stores them in its parameters; the curve
// control edits one at a time.
//
// Stream form, little-endian: the 256 table bytes, the number of points (int32), then x and y
// (int32 each) of every point.
#pragma once

#include <cstdint>

#include "libs/GCL/GPoint.h"
#include "libs/GCL/GVector.h"

class GStream;

class CurveChannel {
public:
    static constexpr int kMinPoints = 2;
    static constexpr int kMaxPoints = 20;
    // RebuildTable modes.
    static constexpr int kSmooth = 1;
    static constexpr int kStraight = 2;

    // channelIndex: 0 grey, 1 red, 2 green, 3 blue. Starts as the identity (Reset).
    explicit CurveChannel(std::uint8_t channelIndex = 0);

    // ResetPoints, then the backup takes the table.
    void Reset();
    // Points (0, 0) and (255, 255), the table rebuilt with straight segments: the identity.
    void ResetPoints();
    // Points (0, 0), (v, 255), (255, 255), the table rebuilt with straight segments.
    void SetWhitePoint(std::uint8_t v);
    // A five-entry box filter over entries 1..254 (the ends count twice at the border); the
    // points stay.
    void Smooth();
    // Rebuilds the table from the points: kSmooth a Catmull-Rom curve through them, kStraight
    // straight segments; left of the first point and right of the last the table is flat. Nothing
    // happens with fewer than two points or a point outside 0..255.
    void RebuildTable(int mode);
    bool IsIdentity() const;

    // The stream form; false when a write is short.
    bool Write(GStream& stream) const;
    // Reads the stream form into a copy and takes it only when the record is complete and holds
    // 2..20 points inside 0..255; otherwise false and the channel keeps its state. The table is
    // taken as read, not rebuilt.
    bool Read(GStream& stream);

    std::uint8_t* Table() { return table; }
    const std::uint8_t* Table() const { return table; }
    GVector<GPoint>& Points() { return points; }
    const GVector<GPoint>& Points() const { return points; }
    // The table as the last Reset left it.
    const std::uint8_t* Backup() const { return backup; }
    std::uint8_t GetChannelIndex() const { return channelIndex; }

    // The size of the stream form.
    std::int32_t StreamSize() const { return 256 + 4 + 8 * static_cast<std::int32_t>(points.size()); }

private:
    void StraightSegment(const GPoint& from, const GPoint& to);
    void SmoothSegment(const GPoint& a, const GPoint& b, const GPoint& c, const GPoint& d);

    std::uint8_t table[256];
    GVector<GPoint> points;
    std::uint8_t backup[256];
    std::uint8_t channelIndex;
};
