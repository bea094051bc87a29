// Small Windows and enhanced metafiles whose drawing costs far more than their bytes suggest, made
// at run time for the tests and benchmarks that bound the metafile reader's work:
// - Windows metafile text on an opaque background (the default): one font many pixels high and one
//   long string, whose background box runs far beyond the picture;
// - polygons whose vertices zig-zag between the top and the bottom row (every edge crosses every
//   row), as Windows and as enhanced metafiles;
// - polylines zig-zagging the same way under a wide pen;
// - a long Bezier curve zig-zagging the same way (enhanced metafiles);
// - many clipping records before a shape.
// - a line under a pen that the mapping stretches (Windows metafiles).
// - long lines of text in a large font, and small bitmaps stretched over the whole picture
//   (enhanced metafiles).
// - small bitmaps stretched over the whole picture, and a large pattern brush filling many small
//   rectangles (Windows metafiles).
// Each takes the sizes that make a member of its family; the worst members are the largest that
// fit in a few tens of kilobytes.
#pragma once

#include "tests/support/LittleEndianBytes.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace hostilemetafiles {

using Bytes = std::vector<std::uint8_t>;

// ---- Windows metafiles ----

// One record of 16-bit parameters followed by raw bytes.
inline Bytes WmfRecord(unsigned function, const std::vector<int>& params, const Bytes& data = {})
{
    Bytes r;
    lwtest::PutLe32(r, static_cast<std::uint32_t>(3 + params.size() + (data.size() + 1) / 2));
    lwtest::PutLe16(r, function);
    for (int p : params)
        lwtest::PutLe16(r, static_cast<std::uint32_t>(p) & 0xFFFF);
    r.insert(r.end(), data.begin(), data.end());
    if (data.size() % 2)
        r.push_back(0);
    return r;
}

// A Windows metafile of a placeable box of w x h units at 96 an inch (a picture of w x h pixels),
// an anisotropic window of the same units, then the records and the end record.
inline Bytes Wmf(int w, int h, const std::vector<Bytes>& records)
{
    std::vector<Bytes> all = {WmfRecord(0x0103, {8}), WmfRecord(0x020B, {0, 0}), WmfRecord(0x020C, {h, w})};
    all.insert(all.end(), records.begin(), records.end());
    all.push_back(WmfRecord(0, {}));
    Bytes body;
    std::size_t largest = 3;
    for (const Bytes& r : all) {
        body.insert(body.end(), r.begin(), r.end());
        largest = std::max(largest, r.size() / 2);
    }
    Bytes out;
    const std::uint16_t placeable[10] = {0xCDD7, 0x9AC6, 0, 0, 0, static_cast<std::uint16_t>(w),
                                         static_cast<std::uint16_t>(h), 96, 0, 0};
    std::uint16_t checksum = 0;
    for (std::uint16_t v : placeable) {
        lwtest::PutLe16(out, v);
        checksum ^= v;
    }
    lwtest::PutLe16(out, checksum);
    for (std::uint32_t v : {1u, 9u, 0x300u})
        lwtest::PutLe16(out, v);
    lwtest::PutLe32(out, static_cast<std::uint32_t>((18 + body.size()) / 2));
    lwtest::PutLe16(out, 8);
    lwtest::PutLe32(out, static_cast<std::uint32_t>(largest));
    lwtest::PutLe16(out, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Points zig-zagging across a square of side units: x steps evenly from 0 to side - 1, y
// alternates between the top and the bottom row.
inline std::vector<std::pair<int, int>> ZigZag(int side, int points)
{
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < points; ++i)
        out.emplace_back(points > 1 ? static_cast<int>(std::int64_t{side - 1} * i / (points - 1)) : 0,
                         i % 2 ? side - 1 : 0);
    return out;
}

// A black brush, or a black pen of width units, created and selected (into table places 0, 1).
inline Bytes WmfBlackBrush() { return WmfRecord(0x02FC, {0, 0, 0, 0}); }
inline Bytes WmfBlackPen(int width) { return WmfRecord(0x02FA, {0, width, width, 0, 0}); }
inline Bytes WmfSelect(int place) { return WmfRecord(0x012D, {place}); }

inline Bytes WmfPoly(unsigned function, const std::vector<std::pair<int, int>>& points)
{
    std::vector<int> params = {static_cast<int>(points.size())};
    for (const auto& [x, y] : points) {
        params.push_back(x);
        params.push_back(y);
    }
    return WmfRecord(function, params);
}

// Text of characters letters in an Arial font fontHeight units high at the picture's top left,
// on the default opaque background, over a picture of w x h.
inline Bytes WmfOpaqueText(int w, int h, int fontHeight, int characters)
{
    Bytes data;
    for (int i = 0; i < characters; ++i)
        data.push_back(static_cast<std::uint8_t>('A' + i % 26));
    if (data.size() % 2)
        data.push_back(0);
    lwtest::PutLe16(data, 0); // y
    lwtest::PutLe16(data, 0); // x
    return Wmf(w, h, {WmfRecord(0x02FB, {fontHeight, 0, 0, 0, 400, 0, 0, 0, 0, 0x7241, 0x6169, 0x006C}),
                      WmfSelect(0), WmfRecord(0x0521, {characters}, data)});
}

// A black polygon of vertices zig-zagging over a picture of side x side.
inline Bytes WmfZigZagPolygon(int side, int vertices)
{
    return Wmf(side, side, {WmfBlackBrush(), WmfSelect(0), WmfPoly(0x0324, ZigZag(side, vertices))});
}

// A polyline of points zig-zagging over a picture of side x side under a pen width units wide.
inline Bytes WmfWidePolyline(int side, int width, int points)
{
    return Wmf(side, side, {WmfBlackPen(width), WmfSelect(0), WmfPoly(0x0325, ZigZag(side, points))});
}

// A line from (1000, 50) to (3000, 50) of a 4000 x 100 picture under a pen 30,000 units wide: the
// drawing library's space of 1024 units a side stretches the pen to thousands of pixels across and
// a hundred and more down.
inline Bytes WmfStretchedPenLine()
{
    return Wmf(4000, 100, {WmfRecord(0x02FA, {0, 30000, 0, 0xFF, 0}), WmfSelect(0), WmfRecord(0x0214, {50, 1000}),
                           WmfRecord(0x0213, {50, 3000})});
}

// clips clipping records over a picture of side x side (excluding and intersecting rectangles in
// turn, each a little inside the last), then a black rectangle over the whole picture.
inline Bytes WmfClipRecords(int side, int clips)
{
    std::vector<Bytes> records = {WmfBlackBrush(), WmfSelect(0)};
    for (int i = 0; i < clips; ++i) {
        const int inset = i % (side / 4);
        const int l = inset, t = inset, r = side - inset, b = side - inset;
        records.push_back(i % 2 ? WmfRecord(0x0415, {b / 2, r / 2, t + 1, l + 1}) : WmfRecord(0x0416, {b, r, t, l}));
    }
    records.push_back(WmfRecord(0x041B, {side, side, 0, 0}));
    return Wmf(side, side, records);
}

// A device-independent bitmap of width x height pixels of bits each (rows bottom up, or top down),
// its colour table (0xRRGGBB each) and its rows as they stand (each padded to 4 bytes by the caller).
inline Bytes WmfDib(int width, int height, int bits, bool topDown, const std::vector<std::uint32_t>& colours,
                    const Bytes& rows, std::uint32_t compression = 0)
{
    Bytes dib;
    lwtest::PutLe32(dib, 40);
    lwtest::PutLe32(dib, static_cast<std::uint32_t>(width));
    lwtest::PutLe32(dib, static_cast<std::uint32_t>(topDown ? -height : height));
    lwtest::PutLe16(dib, 1);
    lwtest::PutLe16(dib, static_cast<std::uint32_t>(bits));
    lwtest::PutLe32(dib, compression);
    lwtest::PutLe32(dib, static_cast<std::uint32_t>(rows.size()));
    lwtest::PutLe32(dib, 0);
    lwtest::PutLe32(dib, 0);
    lwtest::PutLe32(dib, static_cast<std::uint32_t>(colours.size()));
    lwtest::PutLe32(dib, 0);
    for (std::uint32_t c : colours)
        lwtest::PutLe32(dib, c);
    dib.insert(dib.end(), rows.begin(), rows.end());
    return dib;
}

// A 24-bit bitmap of side x side pixels in four colours that change along each row and column.
inline Bytes WmfColourfulDib(int side)
{
    Bytes rows;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            rows.push_back(static_cast<std::uint8_t>(x * 255 / std::max(1, side - 1)));      // blue
            rows.push_back(static_cast<std::uint8_t>(y * 255 / std::max(1, side - 1)));      // green
            rows.push_back(static_cast<std::uint8_t>((x + y) % 2 ? 0x20 : 0xE0));             // red
        }
        while (rows.size() % 4)
            rows.push_back(0);
    }
    return WmfDib(side, side, 24, false, {}, rows);
}

// The stretched bitmap record: the bitmap's part from (sx, sy) of sw x sh over the destination
// from (x, y) of w x h (sizes of the destination may be negative), copied.
inline Bytes WmfStretchDib(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const Bytes& dib)
{
    return WmfRecord(0x0F43, {0x0020, 0x00CC, 0, sh, sw, sy, sx, h, w, y, x}, dib);
}

// count records each stretching a bitmapSide x bitmapSide bitmap over a picture of side x side.
inline Bytes WmfStretchedBitmaps(int side, int count, int bitmapSide)
{
    const Bytes r = WmfStretchDib(0, 0, side, side, 0, 0, bitmapSide, bitmapSide, WmfColourfulDib(bitmapSide));
    return Wmf(side, side, std::vector<Bytes>(static_cast<std::size_t>(count), r));
}

// A pattern brush of a patternSide x patternSide 1-bit bitmap (red and blue stripes), then count
// rectangles (or triangles) of a few pixels over a picture of side x side (two shapes in turn: a
// shape repeated at once is drawn once).
inline Bytes WmfPatternShapes(int side, int patternSide, int count, bool triangles = false)
{
    const int rowBytes = (patternSide + 31) / 32 * 4;
    Bytes rows;
    for (int y = 0; y < patternSide; ++y) {
        for (int i = 0; i < rowBytes; ++i)
            rows.push_back(static_cast<std::uint8_t>(y % 3 ? 0xF0 : 0x0F));
    }
    std::vector<Bytes> records = {WmfRecord(0x0142, {0, 0}, WmfDib(patternSide, patternSide, 1, false, {0xFF0000, 0x0000FF}, rows)),
                                  WmfSelect(0)};
    for (int i = 0; i < count; ++i)
        records.push_back(triangles ? WmfPoly(0x0324, {{2, 2}, {12 + i % 2, 2}, {2, 12}}) : WmfRecord(0x041B, {12 + i % 2, 12, 2, 2}));
    return Wmf(side, side, records);
}

// A bitmap to the device of a 2 x 2 bitmap of 8-bit runs (nothing but the end of the bitmap) whose
// record states scanLines lines from line scanLines: the drawing library takes those as the
// bitmap's width and height and clears them all before it decodes the runs.
inline Bytes WmfBitmapOfStatedLines(int scanLines)
{
    const Bytes dib = WmfDib(2, 2, 8, false, {0x000000, 0xFFFFFF}, {0, 1}, 1);
    return Wmf(4096, 4096, {WmfRecord(0x0D33, {0, scanLines, scanLines, 0, 0, 2, 2, 0, 0}, dib)});
}

// A side x side bitmap of 8-bit runs (each row runs of 255 pixels in turn of two colours, then the
// end of the line) stretched over a picture of 4096 x 4096: a real compressed bitmap.
inline Bytes WmfRunsBitmap(int side)
{
    Bytes runs;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; x += 255) {
            runs.push_back(static_cast<std::uint8_t>(std::min(255, side - x)));
            runs.push_back(static_cast<std::uint8_t>((x / 255 + y / 64) % 2));
        }
        runs.push_back(0);
        runs.push_back(y + 1 < side ? 0 : 1);
    }
    const Bytes dib = WmfDib(side, side, 8, false, {0x2060A0, 0xF0C020}, runs, 1);
    return Wmf(4096, 4096, {WmfStretchDib(0, 0, 4096, 4096, 0, 0, side, side, dib)});
}

// ---- Windows metafiles drawn into a large picture ----

// A Windows metafile of a box of w x h pixels and no drawing at all (the smallest file of that
// picture).
inline Bytes WmfEmptyBox(int w, int h) { return Wmf(w, h, {}); }

// records strings of "WM" at the top left of a picture of w x h, in an Arial font fontHeight units
// high turned by angle tenths of a degree, each on the default opaque background (the drawing
// library fills each string's turned box and draws each glyph whole, in or out of the picture).
inline Bytes WmfManyTurnedTexts(int w, int h, int fontHeight, int angle, int records)
{
    std::vector<Bytes> all = {WmfRecord(0x02FB, {fontHeight, 0, angle, angle, 400, 0, 0, 0, 0, 0x7241, 0x6169, 0x006C}),
                              WmfSelect(0)};
    const Bytes text = {'W', 'M', 0, 0, 0, 0}; // the string, then y and x
    for (int i = 0; i < records; ++i)
        all.push_back(WmfRecord(0x0521, {2}, text));
    return Wmf(w, h, all);
}

// ---- Enhanced metafiles ----

inline Bytes EmfRecord(std::uint32_t type, const std::vector<std::uint32_t>& fields)
{
    Bytes out;
    lwtest::PutLe32(out, type);
    lwtest::PutLe32(out, static_cast<std::uint32_t>(8 + 4 * fields.size()));
    for (std::uint32_t f : fields)
        lwtest::PutLe32(out, f);
    return out;
}

// An enhanced metafile of side x side pixels (bounds and frame at 96 dpi), the records, the end
// record.
inline Bytes Emf(int side, const std::vector<Bytes>& records)
{
    Bytes body;
    for (const Bytes& r : records)
        body.insert(body.end(), r.begin(), r.end());
    const Bytes end = EmfRecord(14, {0, 16, 20});
    body.insert(body.end(), end.begin(), end.end());
    const std::uint32_t last = static_cast<std::uint32_t>(side - 1);
    const std::uint32_t frame = static_cast<std::uint32_t>(std::int64_t{side} * 2540 / 96);
    Bytes out;
    for (std::uint32_t v : {1u, 108u, 0u, 0u, last, last, 0u, 0u, frame, frame, 0x464D4520u, 0x10000u,
                            static_cast<std::uint32_t>(108 + body.size()),
                            static_cast<std::uint32_t>(records.size() + 2)})
        lwtest::PutLe32(out, v);
    lwtest::PutLe16(out, 4);
    lwtest::PutLe16(out, 0);
    for (std::uint32_t v : {0u, 0u, 0u, 1024u, 768u, 270u, 203u, 0u, 0u, 0u, 270000u, 203000u})
        lwtest::PutLe32(out, v);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A black solid brush (place 1) and a black geometric pen of width pixels with round ends and
// joins (place 2), solid or of the given dash style (1 dashed, 2 dotted, 3 dash-dotted), created
// and selected.
inline std::vector<Bytes> EmfBlackBrush() { return {EmfRecord(39, {1, 0, 0, 0}), EmfRecord(37, {1})}; }
inline std::vector<Bytes> EmfBlackPen(int width, std::uint32_t dashStyle = 0)
{
    return {EmfRecord(95, {2, 0, 0, 0, 0, 0x10000 | dashStyle, static_cast<std::uint32_t>(width), 0, 0, 0, 0}),
            EmfRecord(37, {2})};
}

// A 16-bit point record (polygon 86, polyline 87, Bezier curve 85) of the points, its bounds
// those of the picture of side x side.
inline Bytes EmfPoly16(std::uint32_t type, int side, const std::vector<std::pair<int, int>>& points)
{
    const std::uint32_t last = static_cast<std::uint32_t>(side - 1);
    Bytes r = EmfRecord(type, {0, 0, last, last, static_cast<std::uint32_t>(points.size())});
    for (const auto& [x, y] : points) {
        lwtest::PutLe16(r, static_cast<std::uint32_t>(x));
        lwtest::PutLe16(r, static_cast<std::uint32_t>(y));
    }
    if (r.size() % 4)
        lwtest::PutLe16(r, 0);
    const std::uint32_t size = static_cast<std::uint32_t>(r.size());
    for (int i = 0; i < 4; ++i)
        r[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
    return r;
}

// A black polygon of vertices zig-zagging over a picture of side x side.
inline Bytes EmfZigZagPolygon(int side, int vertices)
{
    std::vector<Bytes> records = EmfBlackBrush();
    records.push_back(EmfPoly16(86, side, ZigZag(side, vertices)));
    return Emf(side, records);
}

// A polyline of points zig-zagging over a picture of side x side under a pen width pixels wide
// (solid, or of the dash style of EmfBlackPen).
inline Bytes EmfWidePolyline(int side, int width, int points, std::uint32_t dashStyle = 0)
{
    std::vector<Bytes> records = EmfBlackPen(width, dashStyle);
    records.push_back(EmfPoly16(87, side, ZigZag(side, points)));
    return Emf(side, records);
}

// A Bezier curve of points (3k + 1) zig-zagging over a picture of side x side.
inline Bytes EmfLongBezier(int side, int points)
{
    std::vector<Bytes> records = EmfBlackPen(1);
    records.push_back(EmfPoly16(85, side, ZigZag(side, points)));
    return Emf(side, records);
}

// clips clipping records over a picture of side x side (intersecting and excluding rectangles in
// turn, each a little inside the last), then a black rectangle over the whole picture.
inline Bytes EmfClipRecords(int side, int clips)
{
    std::vector<Bytes> records = EmfBlackBrush();
    const std::uint32_t s = static_cast<std::uint32_t>(side);
    for (int i = 0; i < clips; ++i) {
        const std::uint32_t inset = static_cast<std::uint32_t>(i % (side / 4));
        records.push_back(i % 2 ? EmfRecord(29, {inset + 1, inset + 1, s / 2, s / 2})
                                : EmfRecord(30, {inset, inset, s - inset, s - inset}));
    }
    records.push_back(EmfRecord(43, {0, 0, s - 1, s - 1}));
    return Emf(side, records);
}

// Lines of text in an enhanced metafile of width x height: an Arial font fontHeight pixels high,
// then lines records each of letters letters (of the 26 from first: capitals by default) at the
// left edge, one below the other (and from the top again past the bottom).
inline Bytes EmfTextLines(int width, int height, int fontHeight, int letters, int lines, char16_t first = u'A')
{
    Bytes font = EmfRecord(82, {1, static_cast<std::uint32_t>(-fontHeight), 0, 0, 0, 400, 0, 0});
    const char face[] = "Arial";
    for (int i = 0; i < 32; ++i)
        lwtest::PutLe16(font, i < 5 ? static_cast<std::uint32_t>(face[i]) : 0);
    font[4] = static_cast<std::uint8_t>(font.size());
    std::vector<Bytes> records = {font, EmfRecord(37, {1})};
    for (int line = 0; line < lines; ++line) {
        const std::uint32_t y = static_cast<std::uint32_t>(line * fontHeight % height);
        // The wide text record: no bounds, the advanced graphics mode's scales of 1, the string at
        // its reference point (76 bytes in), no clipping rectangle or advances.
        Bytes r = EmfRecord(84, {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 0x3F800000u, 0x3F800000u, 0, y,
                                 static_cast<std::uint32_t>(letters), 76, 0, 0, 0, 0, 0, 0});
        for (int i = 0; i < letters; ++i)
            lwtest::PutLe16(r, static_cast<std::uint32_t>(first + (i * 7 + line) % 26));
        if (r.size() % 4)
            lwtest::PutLe16(r, 0);
        const std::uint32_t size = static_cast<std::uint32_t>(r.size());
        for (int i = 0; i < 4; ++i)
            r[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
        records.push_back(r);
    }
    // The picture's bounds and frame are those of width x height.
    Bytes out = Emf(width, records);
    const std::uint32_t frameHeight = static_cast<std::uint32_t>(std::int64_t{height} * 2540 / 96);
    for (int i = 0; i < 4; ++i) {
        out[20 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height - 1) >> (8 * i));
        out[36 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(frameHeight >> (8 * i));
    }
    return out;
}

// count bitmaps of 2 x 2 pixels each stretched over a picture of side x side.
inline Bytes EmfStretchedBitmaps(int side, int count)
{
    const std::uint32_t s = static_cast<std::uint32_t>(side);
    // Bounds, destination and source places and sizes, where the bitmap's header and bits lie,
    // colours as RGB, a copy, the destination's size; then the header and two rows of two pixels.
    Bytes r = EmfRecord(81, {0, 0, s, s, 0, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020u, s, s,
                             40, 2, 2, 0x00180001u, 0, 16, 0, 0, 0, 0});
    for (std::uint32_t v : {0x0000FFu, 0xFF0000u, 0x00FF00u, 0xFFFFFFu})
        lwtest::PutLe32(r, v);
    r[4] = static_cast<std::uint8_t>(r.size());
    return Emf(side, std::vector<Bytes>(static_cast<std::size_t>(count), r));
}

} // namespace hostilemetafiles
