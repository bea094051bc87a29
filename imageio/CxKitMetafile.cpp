// Metafiles drawn into pixels on a white background. Windows metafiles go through libwmf's
// drawing into an in-memory picture, enhanced metafiles through the platform's metafile player.
//
// Size of a Windows metafile: the placeable header's bounding box at its units per inch, shown at
// 96 dpi; without that header, the window extent in pixels. The box fills the whole picture,
// margins included (libwmf by itself would fit the picture to what the records draw), unless the
// drawing reaches past the box: then the picture shows the drawing's own bounds, as other readers
// do, rather than cut it. An enhanced
// metafile takes its frame (hundredths of a millimetre) at 96 dpi. The longest side is held to
// kMaxSide, and a size then above MetafileMaxPixels is refused. A header read takes the size only;
// a reduced copy is drawn at the copy's size.
//
// The record stream is checked before any library sees it: every record lies inside the file and
// the end record is there, every embedded bitmap lies inside its record, and the records stay
// within what real metafiles use where the library's work grows faster than the file (its saved
// states and its object table). A shape record that repeats the one just before it byte for byte,
// under a raster operation that gives the same pixels when applied twice, is left out of the
// drawing: it would cover the very pixels it covered a moment before with the same colours.
#include "imageio/CxKitFormats.h"
#include "imageio/CxKitMetafile.h"
#include "imageio/CxKitMetafileDevice.h"
#include "imageio/GImageLimits.h"
#include "imageio/GThumbnail.h"
#include "imageio/ReadWork.h"
#include "imageio/WmfLibrary.h"
#include "libs/GCL/GStream.h"
#include "platform/ByteOrder.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinMetafile.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/gd/gd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

namespace cxkit {

namespace {

constexpr double kScreenDpi = 96.0;
// The longest side a metafile is drawn at; a larger drawing is drawn smaller, keeping its shape.
constexpr double kMaxSide = 8192;
// Metafiles are small; a larger file is refused before it is read into memory. An enhanced
// metafile is held twice while its size is read (here and in the platform's player), so a header
// read stays within 64 MB and a little.
constexpr std::int64_t kMaxMetafileBytes = std::int64_t{32} << 20;

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr std::size_t kPlaceableBytes = 22;
constexpr std::size_t kHeaderBytes = 18;

// Record functions that set the mapping.
constexpr unsigned kSetMapMode = 0x0103;
constexpr unsigned kSetWindowOrg = 0x020B;
constexpr unsigned kSetWindowExt = 0x020C;
constexpr unsigned kSetViewportOrg = 0x020D;
constexpr unsigned kSetViewportExt = 0x020E;

// Records the library's work depends on.
constexpr unsigned kSaveDc = 0x001E;
constexpr unsigned kRestoreDc = 0x0127;
constexpr unsigned kDeleteObject = 0x01F0;
constexpr unsigned kSetRop2 = 0x0104;
// A flood fill up to a border of a colour: the plain record holds the colour and the point, the
// extended one the kind of fill before them.
constexpr unsigned kFloodFill = 0x0419;
constexpr unsigned kExtFloodFill = 0x0548;
constexpr std::uint16_t kFloodFillBorder = 0;
constexpr int kCopyPen = 13;

// Shapes drawn with the pen and the brush from their parameters alone (not from the current
// position, which a line to a point moves, nor from the picture, as an inversion reads it).
bool IsPlainShape(unsigned function)
{
    switch (function) {
    case 0x0325: // polyline
    case 0x0324: // polygon
    case 0x0538: // polygon set
    case 0x041B: // rectangle
    case 0x061C: // rounded rectangle
    case 0x0418: // ellipse
    case 0x0817: // arc
    case 0x081A: // pie
    case 0x0830: // chord
        return true;
    default:
        return false;
    }
}

// Raster operations whose result drawn twice is the result drawn once: those that set the pixel to
// the pen's colour, black, white or leave it (copy, not-copy, black, white, nothing), and those
// that only ever set or only ever clear bits of it (and, or, with the pen or its inverse). The
// others (exclusive or, inversion, and those mixing the pixel's inverse) change it again.
bool Rop2RepeatsTheSame(int mode)
{
    switch (mode) {
    case 1:  // black
    case 3:  // pixel and not pen
    case 4:  // not pen
    case 9:  // pixel and pen
    case 11: // nothing
    case 12: // pixel or not pen
    case 13: // pen
    case 15: // pixel or pen
    case 16: // white
        return true;
    default:
        return false;
    }
}

// The library's saved states form a list it walks on every save, so its work grows with the
// square of the depth, and every restore returns one level only. Real metafiles nest a few levels;
// the depth is held to kMaxSaveDepth and the depths summed over all saves (the library's steps)
// to kMaxSaveSteps.
constexpr std::uint64_t kMaxSaveDepth = 256;
constexpr std::uint64_t kMaxSaveSteps = std::uint64_t{1} << 23;

// The library looks for the lowest free place of its object table from the start on every object
// a record creates. Real metafiles keep at most a few hundred objects; the table the header
// declares is held to kMaxObjects, a record creating an object into a full table is refused, and
// the places passed over by all creations are held to kMaxObjectSteps.
constexpr std::uint32_t kMaxObjects = 4096;
constexpr std::uint64_t kMaxObjectSteps = std::uint64_t{1} << 25;

// Mapping modes.
enum : int { MmText = 1, MmLoMetric, MmHiMetric, MmLoEnglish, MmHiEnglish, MmTwips, MmIsotropic, MmAnisotropic };

// Records that create an object in the table.
bool CreatesObject(unsigned function)
{
    switch (function) {
    case 0x00F7: // palette
    case 0x01F9: // pattern brush
    case 0x0142: // pattern brush from a device-independent bitmap
    case 0x02FA: // pen
    case 0x02FB: // font
    case 0x02FC: // brush
    case 0x06FF: // region
        return true;
    default:
        return false;
    }
}

// True when a device-independent bitmap of bytes bytes holds the rows its header declares (of a
// compressed one, no more pixels than its bytes can stand for).
bool DibFits(const std::uint8_t* dib, std::uint64_t bytes)
{
    if (bytes < 4)
        return false;
    const std::uint32_t headerBytes = lw::LoadLE32(dib);
    std::int64_t width = 0, height = 0;
    std::uint32_t bits = 0, compression = 0, used = 0;
    if (headerBytes == 12 && bytes >= 12) {
        width = lw::LoadLE16(dib + 4);
        height = lw::LoadLE16(dib + 6);
        bits = lw::LoadLE16(dib + 10);
    } else if (headerBytes >= 40 && headerBytes <= bytes) {
        width = static_cast<std::int32_t>(lw::LoadLE32(dib + 4));
        height = static_cast<std::int32_t>(lw::LoadLE32(dib + 8));
        bits = lw::LoadLE16(dib + 14);
        compression = lw::LoadLE32(dib + 16);
        used = lw::LoadLE32(dib + 32);
    } else {
        return false;
    }
    height = std::abs(height);
    if (CheckImageSize(width, height) != ImgOk
        || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return false;
    // Colour entries take 2 bytes (palette indices) or more. The drawing library makes as many as
    // the header says are used, whatever the depth: they must lie in the bytes too.
    std::uint64_t entries = 0;
    if (bits <= 8)
        entries = used > 0 ? used : (1u << bits);
    else if (compression == 3)
        entries = 6 + used; // three 32-bit masks
    else
        entries = used;
    if (headerBytes + 2 * entries > bytes)
        return false;
    const std::uint64_t rest = bytes - headerBytes - 2 * entries;
    const std::uint64_t w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height);
    if (compression == 0 || compression == 3)
        return (w * bits + 31) / 32 * 4 * h <= rest;
    return w * h <= rest * kMaxPixelsPerByte;
}

// True when an old-style bitmap (type, width, height, bytes a row, planes, bits a pixel, then the
// rows) of bytes bytes holds its rows.
bool Bitmap16Fits(const std::uint8_t* bitmap, std::uint64_t bytes)
{
    if (bytes < 10)
        return false;
    const std::int64_t width = lw::LoadLEInt16(bitmap + 2);
    const std::int64_t height = lw::LoadLEInt16(bitmap + 4);
    const std::uint64_t rowBytes = lw::LoadLE16(bitmap + 6);
    const std::uint64_t bits = std::uint64_t{bitmap[8]} * bitmap[9];
    if (CheckImageSize(width, height) != ImgOk || bits == 0 || bits > 32)
        return false;
    const std::uint64_t rowNeeds = (static_cast<std::uint64_t>(width) * bits + 7) / 8;
    return std::max(rowBytes, rowNeeds) * static_cast<std::uint64_t>(height) <= bytes - 10;
}

// A record's embedded bitmap lies inside the record; true for records without one. words is the
// record's size in 16-bit words (the bitmap-less forms of the block transfers are shorter).
bool BitmapInsideRecord(const std::uint8_t* record, std::uint64_t words, unsigned function)
{
    const std::uint64_t bytes = words * 2;
    const auto dib = [&](std::uint64_t at) { return at <= bytes && DibFits(record + at, bytes - at); };
    const auto bitmap16 = [&](std::uint64_t at) { return at <= bytes && Bitmap16Fits(record + at, bytes - at); };
    const bool withBitmap = words > (function >> 8) + 3;
    switch (function) {
    case 0x0940: return !withBitmap || dib(22); // bit block transfer
    case 0x0B41: return !withBitmap || dib(26); // stretched block transfer
    case 0x0F43: return dib(28);                // stretched bitmap
    case 0x0D33: return dib(24);                // bitmap to the device
    case 0x0142: return dib(10);                // pattern brush
    case 0x0922: return !withBitmap || bitmap16(22);
    case 0x0B23: return !withBitmap || bitmap16(26);
    case 0x01F9: return bitmap16(6);
    default: return true;
    }
}

// The bytes the drawing library fills when it reads a record's compressed bitmap: it makes the
// bitmap's rows whole (4-byte rows of its width at 8 bits a pixel), cleared, before it decodes the
// runs into them; a bitmap to the device takes its width and height from the record's first scan
// line and count of them where those are not 0, whatever its header says (a 148-byte file stating
// 65535 x 65535 had it clear 4 GB). A pattern brush's bitmap counts nine times: its tile of four
// bytes a pixel is made again by the library and once by the reader. Nothing for records without a
// bitmap and for bitmaps it reads as they stand (it reads no more of them than the record holds).
std::uint64_t DibClearedBytes(const std::uint8_t* record, std::uint64_t words, unsigned function)
{
    const std::uint64_t bytes = words * 2;
    std::uint64_t at = 0;
    const bool withBitmap = words > (function >> 8) + 3;
    switch (function) {
    case 0x0940: at = withBitmap ? 22 : 0; break;
    case 0x0B41: at = withBitmap ? 26 : 0; break;
    case 0x0F43: at = 28; break;
    case 0x0D33: at = 24; break;
    case 0x0142: at = 10; break;
    default: break;
    }
    if (at == 0 || at + 40 > bytes || lw::LoadLE32(record + at) < 40)
        return 0;
    const std::uint8_t* dib = record + at;
    std::uint64_t bits = lw::LoadLE16(dib + 14);
    const std::uint32_t compression = lw::LoadLE32(dib + 16);
    if (compression == 0 || compression == 3)
        return 0;
    if (compression == 2)
        bits *= 2;
    if (bits != 8)
        return 0; // refused by the library before it clears anything
    std::uint64_t width = static_cast<std::uint16_t>(lw::LoadLE32(dib + 4));
    std::uint64_t height = static_cast<std::uint16_t>(std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(lw::LoadLE32(dib + 8)))));
    if (function == 0x0D33) {
        if (const std::uint64_t start = lw::LoadLE16(record + 10); start != 0)
            width = start;
        if (const std::uint64_t count = lw::LoadLE16(record + 8); count != 0)
            height = count;
    }
    return 4 * ((width * bits + 31) / 32) * height * (function == 0x0142 ? 9 : 1);
}

// The bytes of compressed bitmaps the library may clear in one drawing: kMaxClearedBitmapBytes and
// kClearedBytesPerByte for each byte of the file (runs of the longest length in every two bytes,
// and some to spare), so real bitmaps of long runs are drawn and a few bytes declaring gigabytes
// are refused.
constexpr std::uint64_t kMaxClearedBitmapBytes = std::uint64_t{16} << 20;
constexpr std::uint64_t kClearedBytesPerByte = 256;

struct Point {
    double x = 0;
    double y = 0;
};

// What the checked record stream says of the picture: the first value each mapping record sets.
struct WindowsMetafile {
    bool placeable = false;
    std::int32_t box[4] = {}; // left, top, right, bottom
    std::uint32_t unitsPerInch = 0;
    std::size_t end = 0; // just after the end record
    // Repeated shape records left out of the drawing: the offsets and sizes in bytes of their runs.
    std::vector<std::pair<std::size_t, std::size_t>> repeats;
    // Flood fills of the plain kind (colour and point): their offsets.
    std::vector<std::size_t> plainFloods;
    std::optional<int> mapMode;
    std::optional<Point> windowOrg, windowExt, viewportOrg, viewportExt;
};

// Checks the headers and walks the records; false when they are not a sound metafile.
bool ScanWindowsMetafile(const std::vector<std::uint8_t>& bytes, WindowsMetafile& mf, GString& error)
{
    std::size_t at = 0;
    if (bytes.size() >= kPlaceableBytes && lw::LoadLE32(bytes.data()) == kPlaceableKey) {
        mf.placeable = true;
        for (int i = 0; i < 4; ++i)
            mf.box[i] = lw::LoadLEInt16(bytes.data() + 6 + 2 * i);
        mf.unitsPerInch = lw::LoadLE16(bytes.data() + 14);
        at = kPlaceableBytes;
    }
    if (bytes.size() < at + kHeaderBytes) {
        error = "not a metafile";
        return false;
    }
    const std::uint8_t* header = bytes.data() + at;
    const std::uint32_t type = lw::LoadLE16(header);
    const std::uint32_t headerWords = lw::LoadLE16(header + 2);
    const std::uint32_t objects = lw::LoadLE16(header + 10);
    const std::uint64_t maxRecordWords = lw::LoadLE32(header + 12);
    if ((type != 1 && type != 2) || headerWords != 9 || maxRecordWords * 2 > bytes.size()) {
        error = "not a metafile";
        return false;
    }
    if (objects > kMaxObjects) {
        error = "the metafile's object table is larger than metafiles use";
        return false;
    }
    at += kHeaderBytes;
    // The object table as the library fills it (each creation takes the lowest free place), and
    // the saved states.
    std::set<std::uint32_t> freePlaces;
    for (std::uint32_t i = 0; i < objects; ++i)
        freePlaces.insert(freePlaces.end(), i);
    std::uint64_t objectSteps = 0, saveDepth = 0, saveSteps = 0, clearedBytes = 0;
    // The record before, when it was a plain shape, and the raster operation in force.
    std::size_t shapeAt = 0, shapeBytes = 0;
    int rop2 = kCopyPen;
    while (at + 6 <= bytes.size()) {
        const std::uint8_t* record = bytes.data() + at;
        const std::uint64_t words = lw::LoadLE32(record);
        const unsigned function = lw::LoadLE16(record + 4);
        if (words < 3 || words * 2 > bytes.size() - at || words - 3 > maxRecordWords) {
            error = "a record of the metafile lies outside it";
            return false;
        }
        if (words == 3 && function == 0) {
            mf.end = at + 6;
            return true;
        }
        const std::uint8_t* params = record + 6;
        if (!BitmapInsideRecord(record, words, function)) {
            error = "a bitmap of the metafile is larger than its record";
            return false;
        }
        clearedBytes += DibClearedBytes(record, words, function);
        if (clearedBytes > kMaxClearedBitmapBytes + kClearedBytesPerByte * bytes.size()) {
            error = "the metafile's bitmaps are larger than its bytes can fill";
            return false;
        }
        const std::size_t recordBytes = static_cast<std::size_t>(words * 2);
        if (IsPlainShape(function)) {
            if (shapeBytes == recordBytes && Rop2RepeatsTheSame(rop2)
                && std::memcmp(bytes.data() + shapeAt, record, recordBytes) == 0) {
                // A run of repeats is one range.
                if (!mf.repeats.empty() && mf.repeats.back().first + mf.repeats.back().second == at)
                    mf.repeats.back().second += recordBytes;
                else
                    mf.repeats.emplace_back(at, recordBytes);
            }
            shapeAt = at;
            shapeBytes = recordBytes;
        } else {
            shapeBytes = 0;
        }
        if (function == kSetRop2 && words >= 4)
            rop2 = static_cast<int>(lw::LoadLE16(params));
        if (function == kFloodFill && words == 7)
            mf.plainFloods.push_back(at);
        if (CreatesObject(function)) {
            if (freePlaces.empty()) {
                error = "the metafile creates more objects than its table holds";
                return false;
            }
            objectSteps += *freePlaces.begin() + 1;
            freePlaces.erase(freePlaces.begin());
            if (objectSteps > kMaxObjectSteps) {
                error = "the metafile creates more objects than metafiles use";
                return false;
            }
        } else if (function == kDeleteObject && words >= 4) {
            const std::uint32_t place = lw::LoadLE16(params);
            if (place < objects)
                freePlaces.insert(place);
        } else if (function == kSaveDc) {
            saveSteps += ++saveDepth;
            if (saveDepth > kMaxSaveDepth || saveSteps > kMaxSaveSteps) {
                error = "the metafile saves its state more deeply than metafiles do";
                return false;
            }
        } else if (function == kRestoreDc) {
            // The library returns one level for every restore, whatever state it names.
            saveDepth -= saveDepth > 0 ? 1 : 0;
        }
        const auto pointOf = [&](std::optional<Point>& target) {
            if (!target && words >= 5)
                target = Point{static_cast<double>(lw::LoadLEInt16(params + 2)),
                               static_cast<double>(lw::LoadLEInt16(params))};
        };
        switch (function) {
        case kSetMapMode:
            if (!mf.mapMode && words >= 4)
                mf.mapMode = static_cast<int>(lw::LoadLE16(params));
            break;
        case kSetWindowOrg: pointOf(mf.windowOrg); break;
        case kSetWindowExt: pointOf(mf.windowExt); break;
        case kSetViewportOrg: pointOf(mf.viewportOrg); break;
        case kSetViewportExt: pointOf(mf.viewportExt); break;
        default: break;
        }
        at += recordBytes;
    }
    error = "the metafile has no end record";
    return false;
}

// The picture's size for a drawing of w x h pixels as the draw asks: its own size (the longest side
// held to kMaxSide, each side at least 1) in out's nominal size, and in width x height the size to
// draw at (that size, or fitted into the draw's box). False, with out.tooLarge set, above
// MetafileMaxPixels.
bool PictureSize(double w, double h, const MetafileDraw& draw, DecodedPicture& out, int& width, int& height,
                 GString& error)
{
    const double cap = static_cast<double>(MetafileMaxPixels);
    const double scale = std::max(w, h) > kMaxSide ? kMaxSide / std::max(w, h) : 1.0;
    const double nominalW = std::max(1.0, std::floor(w * scale + 0.5));
    const double nominalH = std::max(1.0, std::floor(h * scale + 0.5));
    if (!(nominalW * nominalH <= cap) || CheckImageSize(static_cast<std::int64_t>(nominalW),
                                                        static_cast<std::int64_t>(nominalH)) != ImgOk) {
        out.tooLarge = true;
        error = "the metafile's drawing is larger than 16,777,216 pixels";
        return false;
    }
    out.nominalWidth = static_cast<int>(nominalW);
    out.nominalHeight = static_cast<int>(nominalH);
    out.depth = 24;
    width = out.nominalWidth;
    height = out.nominalHeight;
    if (draw.boxWidth > 0 && draw.boxHeight > 0) {
        std::int32_t fittedW = 0, fittedH = 0;
        FitThumbnail(width, height, draw.boxWidth, draw.boxHeight, fittedW, fittedH);
        width = std::max(1, fittedW);
        height = std::max(1, fittedH);
    }
    return true;
}

// Points of the library's drawing space per logical unit on one axis, as the library sets it up
// for the mapping mode (viewport 1024 units unless the file sets one).
std::optional<double> UnitsPerLogical(const WindowsMetafile& mf, bool vertical)
{
    const auto pick = [vertical](const Point& p) { return vertical ? p.y : p.x; };
    const int mode = mf.mapMode.value_or(mf.placeable ? 0 : MmText);
    double fixed = 0;
    switch (mode) {
    case MmText: fixed = 1; break;
    case MmLoMetric: fixed = 72.0 * 0.1 / 25.4; break;
    case MmHiMetric: fixed = 72.0 * 0.01 / 25.4; break;
    case MmLoEnglish: fixed = 0.72; break;
    case MmHiEnglish: fixed = 0.072; break;
    case MmTwips: fixed = 0.05; break;
    case MmIsotropic:
    case MmAnisotropic: {
        const double window = mf.windowExt ? pick(*mf.windowExt) : 0;
        const double viewport = mf.viewportExt ? pick(*mf.viewportExt) : 1024;
        if (window == 0 || viewport == 0)
            return std::nullopt;
        return viewport / window;
    }
    default:
        if (!mf.placeable || mf.unitsPerInch == 0)
            return std::nullopt;
        fixed = 72.0 / mf.unitsPerInch;
        break;
    }
    return mf.windowExt && pick(*mf.windowExt) < 0 ? -fixed : fixed;
}

// The picture's size in pixels (w x h, not rounded) and the rectangle of the library's drawing
// space it shows.
bool Layout(const WindowsMetafile& mf, double& w, double& h, wmfD_Rect& box, GString& error)
{
    double left = 0, top = 0, right = 0, bottom = 0;
    if (mf.placeable) {
        if (mf.unitsPerInch == 0) {
            error = "the metafile has no units per inch";
            return false;
        }
        left = mf.box[0];
        top = mf.box[1];
        right = mf.box[2];
        bottom = mf.box[3];
        w = std::abs(right - left) * kScreenDpi / mf.unitsPerInch;
        h = std::abs(bottom - top) * kScreenDpi / mf.unitsPerInch;
    } else {
        if (!mf.windowExt) {
            error = "the metafile gives no size";
            return false;
        }
        const Point org = mf.windowOrg.value_or(Point{});
        left = org.x;
        top = org.y;
        right = org.x + mf.windowExt->x;
        bottom = org.y + mf.windowExt->y;
        w = std::abs(mf.windowExt->x);
        h = std::abs(mf.windowExt->y);
    }
    const std::optional<double> ux = UnitsPerLogical(mf, false);
    const std::optional<double> uy = UnitsPerLogical(mf, true);
    if (!ux || !uy) {
        error = "the metafile's mapping is unusable";
        return false;
    }
    const Point org = mf.windowOrg.value_or(Point{});
    const Point vp = mf.viewportOrg.value_or(Point{});
    const auto dx = [&](double x) { return (x - org.x) * *ux - vp.x; };
    const auto dy = [&](double y) { return (y - org.y) * *uy - vp.y; };
    box.TL.x = static_cast<float>(std::min(dx(left), dx(right)));
    box.BR.x = static_cast<float>(std::max(dx(left), dx(right)));
    box.TL.y = static_cast<float>(std::min(dy(top), dy(bottom)));
    box.BR.y = static_cast<float>(std::max(dy(top), dy(bottom)));
    if (!(box.BR.x > box.TL.x) || !(box.BR.y > box.TL.y)) {
        error = "the metafile's box is empty";
        return false;
    }
    return true;
}

// The bytes the library draws: the checked metafile up to its end record, without the repeated
// shapes, and with each plain flood fill written as the extended record of the same fill (the
// library takes only the extended one: a plain one made it give up the whole file). The header's
// file size and largest record follow.
std::vector<std::uint8_t> PlayedBytes(const std::vector<std::uint8_t>& bytes, const WindowsMetafile& mf)
{
    std::vector<std::uint8_t> played;
    played.reserve(mf.end + 2 * mf.plainFloods.size());
    std::size_t from = 0;
    const auto copyTo = [&](std::size_t to) {
        played.insert(played.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
                      bytes.begin() + static_cast<std::ptrdiff_t>(to));
    };
    auto repeat = mf.repeats.begin();
    auto flood = mf.plainFloods.begin();
    while (repeat != mf.repeats.end() || flood != mf.plainFloods.end()) {
        if (flood == mf.plainFloods.end() || (repeat != mf.repeats.end() && repeat->first < *flood)) {
            copyTo(repeat->first);
            from = repeat->first + repeat->second;
            ++repeat;
            continue;
        }
        // Size 8 words, the extended function, the kind of fill, then the plain record's colour
        // and point as they stand.
        copyTo(*flood);
        const std::uint8_t head[] = {8, 0, 0, 0, kExtFloodFill & 0xFF, kExtFloodFill >> 8,
                                     kFloodFillBorder & 0xFF, kFloodFillBorder >> 8};
        played.insert(played.end(), std::begin(head), std::end(head));
        from = *flood + 6;
        copyTo(*flood + 14);
        from = *flood + 14;
        ++flood;
    }
    copyTo(mf.end);
    if (!mf.repeats.empty() || !mf.plainFloods.empty()) {
        const std::size_t header = mf.placeable ? kPlaceableBytes : 0;
        const std::uint32_t words = static_cast<std::uint32_t>((played.size() - header) / 2);
        for (int i = 0; i < 4; ++i)
            played[header + 6 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(words >> (8 * i));
        if (!mf.plainFloods.empty() && lw::LoadLE32(played.data() + header + 12) < 8)
            played[header + 12] = 8;
    }
    return played;
}

// The library reads through these, from the checked bytes in memory.
struct MemoryInput {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
};

int ReadByte(void* context)
{
    auto* in = static_cast<MemoryInput*>(context);
    return in->pos < in->size ? in->data[in->pos++] : EOF;
}

int SeekTo(void* context, long pos)
{
    auto* in = static_cast<MemoryInput*>(context);
    if (pos < 0 || static_cast<std::size_t>(pos) > in->size)
        return -1;
    in->pos = static_cast<std::size_t>(pos);
    return 0;
}

long TellPos(void* context)
{
    return static_cast<long>(static_cast<MemoryInput*>(context)->pos);
}

// The library's picture device hands its picture to the caller and never frees it, and its own
// release is not exported. The picture was allocated with the C library's allocator, so it is
// freed here part by part as that release does.
void ReleaseDrawnPicture(void* picture)
{
    auto* im = static_cast<gdImage*>(picture);
    if (!im)
        return;
    if (im->pixels) {
        for (int i = 0; i < im->sy; ++i)
            std::free(im->pixels[i]);
        std::free(im->pixels);
    }
    std::free(im->_tpixels);
    std::free(im->tpixels);
    std::free(im->polyInts);
    std::free(im->style);
    if (im->clip) {
        std::free(im->clip->list);
        std::free(im->clip);
    }
    std::free(im);
}

// Where a drawing at the picture's own size goes instead of the decoded picture's pixels: pixels
// of width x height (0x00RRGGBB, rows without gaps), which must be the picture's size.
struct DrawTarget {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool otherSize = false; // set when the picture is of another size: nothing is drawn
};

// True when the drawing goes to the target, which is of the picture's size (else otherSize is set).
bool DrawsInto(DrawTarget* into, int width, int height, GString& error)
{
    if (!into)
        return false;
    if (into->width != width || into->height != height) {
        into->otherSize = true;
        error = "the metafile's size is not the picture's";
    }
    return true;
}

// The rectangle of the drawing space the picture shows: the box (the placeable header's or the
// window's, margins included), unless the drawing reaches past it by more than a pixel; then, as
// other readers show such a drawing, its own bounds, so that nothing of it is cut. A drawing
// reaching further than the box's own size past it (shapes of tens of thousands of units over a
// small picture) keeps the box: it is clipped, not shrunk to a speck.
wmfD_Rect ShownBox(const wmfD_Rect& box, const wmfD_Rect& drawn, int width, int height)
{
    const float boxWidth = box.BR.x - box.TL.x;
    const float boxHeight = box.BR.y - box.TL.y;
    const float pixelX = boxWidth / static_cast<float>(std::max(width, 1));
    const float pixelY = boxHeight / static_cast<float>(std::max(height, 1));
    const bool past = drawn.TL.x < box.TL.x - pixelX || drawn.TL.y < box.TL.y - pixelY || drawn.BR.x > box.BR.x + pixelX
                      || drawn.BR.y > box.BR.y + pixelY;
    const bool near = drawn.TL.x >= box.TL.x - boxWidth && drawn.TL.y >= box.TL.y - boxHeight
                      && drawn.BR.x <= box.BR.x + boxWidth && drawn.BR.y <= box.BR.y + boxHeight;
    const bool drawnHasArea = drawn.BR.x > drawn.TL.x && drawn.BR.y > drawn.TL.y;
    return past && near && drawnHasArea ? drawn : box;
}

bool DrawWindowsMetafile(const std::vector<std::uint8_t>& bytes, const MetafileDraw& draw, DecodedPicture& out,
                         GString& error, DrawTarget* into = nullptr)
{
    WindowsMetafile mf;
    if (!ScanWindowsMetafile(bytes, mf, error))
        return false;
    double w = 0, h = 0;
    wmfD_Rect box{};
    int width = 0, height = 0;
    if (!Layout(mf, w, h, box, error) || !PictureSize(w, h, draw, out, width, height, error))
        return false;
    if (draw.sizeOnly)
        return true;
    if (DrawsInto(into, width, height, error) && into->otherSize)
        return false;
    const WmfLibrary* wmf = LoadWmfLibrary(error);
    if (!wmf)
        return false;

    wmfAPI_Options options{};
    options.function = wmf->wmf_gd_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    wmfAPI* api = nullptr;
    if (wmf->wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api)
            wmf->wmf_api_destroy(api);
        error = "the metafile library cannot start (no fonts?)";
        return false;
    }
    GuardMetafileDevice(api, wmf->wmf_ipa_bmp_color);
    const std::vector<std::uint8_t> played = PlayedBytes(bytes, mf);
    MemoryInput input{played.data(), played.size()};
    wmf_gd_t* device = WMF_GD_GetData(api);
    device->type = wmf_gd_image;
    bool ok = wmf->wmf_bbuf_input(api, ReadByte, SeekTo, TellPos, &input) == wmf_E_None;
    wmfD_Rect scanned{};
    const MetafileTextWidths widths(api);
    ok = ok && wmf->wmf_scan(api, 0, &scanned) == wmf_E_None;
    // The device draws straight into the picture's pixels (the target's, or the decoded picture's),
    // which are converted in place once it is done.
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::uint32_t* pixels = into ? into->pixels : nullptr;
    if (ok && !into) {
        out.pixels.resize(count);
        pixels = out.pixels.data();
    }
    MetafileCanvas canvas(api, pixels, width, height);
    if (ok)
        box = ShownBox(box, scanned, width, height);
    if (ok) {
        device->bbox = box;
        device->width = static_cast<unsigned>(width);
        device->height = static_cast<unsigned>(height);
        const MetafileWorkLimit limit(api, bytes.size());
        ok = wmf->wmf_play(api, 0, &box) == wmf_E_None;
    }
    // Drawn into the pixels, or (as tests may have it) into the library's own picture, copied.
    const int* drawnPixels = ok && device->gd_image ? wmf->wmf_gd_image_pixels(device->gd_image) : nullptr;
    bool drawn = drawnPixels != nullptr;
    if (drawn && !canvas.Attached())
        std::memcpy(pixels, drawnPixels, count * sizeof(std::uint32_t));
    else if (drawn)
        drawn = drawnPixels == reinterpret_cast<const int*>(pixels);
    canvas.Detach();
    void* picture = device->gd_image;
    wmf->wmf_api_destroy(api);
    ReleaseDrawnPicture(picture);
    if (!drawn) {
        error = "the metafile cannot be drawn";
        out.pixels = {};
        return false;
    }
    out.width = width;
    out.height = height;
    out.depth = 24;
    if (into) {
        // The colours as a picture's layer holds them: no bits above them.
        for (std::size_t i = 0; i < count; ++i)
            pixels[i] &= 0xFFFFFFu;
    } else {
        for (std::size_t i = 0; i < count; ++i)
            pixels[i] = 0xFF000000u | (pixels[i] & 0xFFFFFFu);
    }
    return true;
}

bool IsEnhancedMetafile(const std::vector<std::uint8_t>& bytes)
{
    return bytes.size() >= 44 && lw::LoadLE32(bytes.data()) == EMR_HEADER &&
           lw::LoadLE32(bytes.data() + 40) == ENHMETA_SIGNATURE;
}

bool DrawEnhancedMetafile(const std::vector<std::uint8_t>& bytes, const MetafileDraw& draw, DecodedPicture& out,
                          GString& error, DrawTarget* into = nullptr)
{
    HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    if (!metafile) {
        error = "a record of the metafile lies outside it";
        return false;
    }
    ENHMETAHEADER header{};
    GetEnhMetaFileHeader(metafile, sizeof header, &header);
    // The player stretches the drawing's bounds over the picture, so the picture takes the
    // bounds' shape (a frame of another shape would distort it) and the frame's width at 96 dpi.
    const double frameWidth = (static_cast<double>(header.rclFrame.right) - header.rclFrame.left) * kScreenDpi / 2540.0;
    const double frameHeight = (static_cast<double>(header.rclFrame.bottom) - header.rclFrame.top) * kScreenDpi / 2540.0;
    const double boundsWidth = static_cast<double>(header.rclBounds.right) - header.rclBounds.left + 1;
    const double boundsHeight = static_cast<double>(header.rclBounds.bottom) - header.rclBounds.top + 1;
    double w = frameWidth, h = frameHeight;
    if (boundsWidth >= 1 && boundsHeight >= 1) {
        w = frameWidth >= 0.5 ? frameWidth : boundsWidth;
        h = w * boundsHeight / boundsWidth;
    }
    if (!(w >= 0.5) || !(h >= 0.5)) {
        DeleteEnhMetaFile(metafile);
        error = "the metafile gives no size";
        return false;
    }
    int width = 0, height = 0;
    if (!PictureSize(w, h, draw, out, width, height, error) || draw.sizeOnly) {
        DeleteEnhMetaFile(metafile);
        return !out.tooLarge;
    }
    const auto counted = [] {
        const lwplatform::EnhMetaFilePlay play = lwplatform::LastEnhMetaFilePlay();
        readwork::Add(readwork::MetafileShapes, play.recordsDrawn);
        readwork::Add(readwork::MetafileShapesLeftOut, play.records - play.recordsDrawn);
        readwork::Add(readwork::MetafilePixels, static_cast<std::uint64_t>(play.pixels));
        readwork::Add(readwork::MetafileRasterSteps, static_cast<std::uint64_t>(play.rasterSteps));
        readwork::Add(readwork::MetafileCharactersLaidOut, play.characters);
    };
    if (DrawsInto(into, width, height, error)) {
        // Drawn on white straight into the target, its alpha bits then cleared.
        bool ok = !into->otherSize;
        if (ok) {
            const std::size_t count = static_cast<std::size_t>(width) * height;
            std::fill(into->pixels, into->pixels + count, 0xFFFFFFFFu);
            ok = lwplatform::PlayEnhMetaFileIntoPixels(metafile, into->pixels, width, height);
            counted();
            for (std::size_t i = 0; i < count; ++i)
                into->pixels[i] &= 0xFFFFFFu;
            out.width = width;
            out.height = height;
            out.depth = 24;
            if (!ok)
                error = "the metafile cannot be drawn";
        }
        DeleteEnhMetaFile(metafile);
        return ok;
    }

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP section = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    bool ok = section && bits;
    if (ok) {
        HGDIOBJ old = SelectObject(dc, section);
        std::memset(bits, 0xFF, static_cast<std::size_t>(width) * height * 4);
        const RECT target{0, 0, width, height};
        ok = PlayEnhMetaFile(dc, metafile, &target) != FALSE;
        GdiFlush();
        counted();
        if (ok) {
            out.width = width;
            out.height = height;
            out.depth = 24;
            // Copied as they are, then made opaque: one pass over the picture besides the copy.
            const auto* drawn = static_cast<const std::uint32_t*>(bits);
            out.pixels.assign(drawn, drawn + static_cast<std::size_t>(width) * height);
            for (std::uint32_t& word : out.pixels)
                word = 0xFF000000u | (word & 0xFFFFFFu);
        }
        SelectObject(dc, old);
    }
    if (section)
        DeleteObject(section);
    if (dc)
        DeleteDC(dc);
    DeleteEnhMetaFile(metafile);
    if (!ok)
        error = "the metafile cannot be drawn";
    return ok;
}

// The metafile's bytes, or false with the reason in error.
bool ReadMetafileBytes(GStream& stream, std::vector<std::uint8_t>& bytes, GString& error)
{
    const std::int64_t size = stream.BytesLeft();
    if (size <= 0 || size > kMaxMetafileBytes) {
        error = size <= 0 ? "not a metafile" : "the metafile is too large";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    if (stream.Read(bytes.data(), static_cast<std::int32_t>(size)) != size) {
        error = "the metafile cannot be read";
        return false;
    }
    return true;
}

} // namespace

bool DecodeMetafile(GStream& stream, DecodedPicture& out, GString& error, const MetafileDraw& draw)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadMetafileBytes(stream, bytes, error))
        return false;
    return IsEnhancedMetafile(bytes) ? DrawEnhancedMetafile(bytes, draw, out, error)
                                     : DrawWindowsMetafile(bytes, draw, out, error);
}

bool DecodeMetafileInto(GStream& stream, std::uint32_t* pixels, int width, int height, GString& error, bool& tooLarge,
                        bool& otherSize)
{
    tooLarge = otherSize = false;
    std::vector<std::uint8_t> bytes;
    if (!ReadMetafileBytes(stream, bytes, error))
        return false;
    DrawTarget into{pixels, width, height};
    DecodedPicture out;
    const bool ok = IsEnhancedMetafile(bytes) ? DrawEnhancedMetafile(bytes, {}, out, error, &into)
                                              : DrawWindowsMetafile(bytes, {}, out, error, &into);
    tooLarge = out.tooLarge;
    otherSize = into.otherSize;
    return ok;
}

} // namespace cxkit
