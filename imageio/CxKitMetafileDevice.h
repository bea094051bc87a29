// Guards put around libwmf's picture device before a Windows metafile is drawn (CxKitMetafile.cpp).
#pragma once

#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/ipa.h>

#include "imageio/CxKitMetafile.h"

#include <cstdint>
#include <vector>

namespace cxkit {

// The device walks every pixel of a shape, visible or not, fills ellipses as empty chords and
// crashes on text it cannot size. This replaces its shape drawing with shapes clipped to the
// picture (a margin wider than the pen around it, so what shows is unchanged), draws ellipses,
// pies, chords and arcs as clipped polygons and lines, holds pens to the picture's size, and
// leaves out text far too large or stretched to read, or on a picture whose horizontal and
// vertical scales differ far. Text is laid out character by character in one pass (the device
// measures every character's place afresh from the start of its string) and only the characters
// that can show on the picture are drawn. bitmapColour is the library's reading of a bitmap's pixel
// (every depth it takes), through which bitmaps and bitmap patterns are drawn straight into the
// picture's pixels.
using MetafileBitmapColour = int (*)(wmfAPI*, wmfBMP*, wmfRGB*, unsigned int, unsigned int);
void GuardMetafileDevice(wmfAPI* api, MetafileBitmapColour bitmapColour);

// The work one drawing of a file of fileBytes bytes may do on the calling thread while this lives
// (set up once the device knows the picture's size): its shapes and bitmaps may cover the pixels
// lwplatform::MetafileDrawingBudget allows, held between kMetafileMinShapePixels and
// kMetafileMaxShapePixels, its glyphs kTextPictures times the picture's pixels and at most
// kMaxTextPixels. The first shape (character) beyond what is left is left out, and every one after
// it.
class MetafileWorkLimit {
public:
    static constexpr std::uint64_t kTextPictures = 2;
    static constexpr std::uint64_t kMaxTextPixels = std::uint64_t{1} << 25;

    MetafileWorkLimit(wmfAPI* api, std::uint64_t fileBytes);
    ~MetafileWorkLimit();
    MetafileWorkLimit(const MetafileWorkLimit&) = delete;
    MetafileWorkLimit& operator=(const MetafileWorkLimit&) = delete;

    // The limit of the drawing under way on this thread, or null.
    static MetafileWorkLimit* Current();

    // Takes the pixels a shape (a glyph) covers from what is left and answers true, or answers
    // false, taking nothing, when fewer are left or the work was spent before: the shape is then
    // left out, and the work is spent.
    bool TakeShape(double pixels);
    bool TakeGlyph(double pixels);
    bool Spent() const { return m_spent; }
    bool GlyphsSpent() const { return m_glyphsSpent; }

private:
    double m_pixelsLeft = 0;
    double m_glyphPixelsLeft = 0;
    bool m_spent = false;
    bool m_glyphsSpent = false;
    MetafileWorkLimit* m_outer = nullptr;
};

// The pixels the device draws into, for one drawing on the calling thread while this lives: its
// own picture would be a second one of the same size, filled white pixel by pixel and then copied
// out. Here the device's picture takes these pixels (width x height, rows without gaps, 0x00RRGGBB
// as the device writes them) for its rows when its drawing begins, filled white at once; what it
// draws is then in them. Detach() hands the device's picture back without them before the library
// is destroyed (the library would free them with its picture).
class MetafileCanvas {
public:
    MetafileCanvas(wmfAPI* api, std::uint32_t* pixels, int width, int height);
    ~MetafileCanvas();
    MetafileCanvas(const MetafileCanvas&) = delete;
    MetafileCanvas& operator=(const MetafileCanvas&) = delete;

    // The canvas of the drawing of api on this thread, or null.
    static MetafileCanvas* Of(const wmfAPI* api);

    // Makes the device's picture (just begun at 1 x 1) one of these pixels; false, leaving it as it
    // was, when it is not the picture expected.
    bool Attach(void* picture);
    // True while the device's picture is made of these pixels.
    bool Attached() const { return m_picture != nullptr; }
    void Detach();

    // Fills the pixels of columns left to right and rows top to bottom (both included, in the
    // picture's pixels) with the colour (0x00RRGGBB) as the device's picture sets them: only within
    // the picture and its clipping rectangles. False, nothing filled, when not attached.
    bool Fill(long long left, long long top, long long right, long long bottom, std::uint32_t colour);
    // The same with the colours of an 8 x 8 tile (row by row) laid from the picture's top left.
    bool FillTiled(long long left, long long top, long long right, long long bottom, const std::uint32_t (&tile)[64]);
    // Floods from the pixel at x, y with the colour as the device's picture does, the pixels
    // 4-connected to it that hold its colour (surface), or that do not hold the fill's colour
    // (border); nothing when it lies outside the picture. False, nothing filled, when not attached
    // or while clipping rectangles are set (the device's own fill reads and writes through them).
    bool Flood(long long x, long long y, std::uint32_t colour, bool surface);
    // The same with the colours of a tile of tileWidth x tileHeight (row by row) laid from the
    // picture's top left.
    bool FillPattern(long long left, long long top, long long right, long long bottom, const std::uint32_t* tile,
                     int tileWidth, int tileHeight);
    // Sets one pixel as the device's picture does: only within the picture and its clipping
    // rectangles.
    void SetPixel(long long x, long long y, std::uint32_t colour);
    // Sets the pixels of row y from column from on to the colours (count of them) of the opacities
    // (0 to 255) as the device's picture sets them: only within the picture and its clipping
    // rectangles, those of no opacity left as they are, those partly opaque blended with them.
    void SetRun(long long y, long long from, const std::uint32_t* colours, const std::uint8_t* opacities,
                long long count);
    // True while the device's picture draws its lines a pixel thick and sets its pixels without
    // blending (as Fill does).
    bool PlainLines() const;

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // The tile the device makes of a pattern brush's bitmap (its pixel x, y at x + y * width, as the
    // library reads it), made once for a bitmap and kept while no bitmap is read into its place;
    // built is set when it is made now. Null when the bitmap has no pixels.
    const std::uint32_t* PatternTile(wmfBMP* bitmap, MetafileBitmapColour colour, bool& built);
    bool HoldsTile(const wmfBMP* bitmap) const;
    // A bitmap was read: a tile kept for one in its place is made again.
    void BitmapRead(const void* data);

private:
    static std::uint32_t BlendedPixel(std::uint32_t under, std::uint32_t colour, std::uint32_t opacity);
    template <class FillRun>
    bool FillWith(long long left, long long top, long long right, long long bottom, FillRun fillRun);

    wmfAPI* m_api;
    std::uint32_t* m_pixels;
    int m_width, m_height;
    void* m_picture = nullptr;
    MetafileCanvas* m_outer = nullptr;
    const void* m_tileOf = nullptr;
    int m_tileWidth = 0, m_tileHeight = 0;
    std::vector<std::uint32_t> m_tile;
};

// The widths of the strings of one drawing (while this lives, on the calling thread): the library
// sizes every string of a text record in its scan and again as it plays it, loading the glyph of
// each character afresh, so a few long strings cost tens of thousands of glyph loads. Here each
// glyph of a font is loaded once and its advance kept; a string's width is summed from those in
// the library's order and arithmetic, so it comes out the same to the bit.
class MetafileTextWidths {
public:
    explicit MetafileTextWidths(wmfAPI* api);
    ~MetafileTextWidths();
    MetafileTextWidths(const MetafileTextWidths&) = delete;
    MetafileTextWidths& operator=(const MetafileTextWidths&) = delete;

    // The widths kept for the drawing of api on this thread, or null.
    static MetafileTextWidths* Of(const wmfAPI* api);

    // The string's width in points at a font size of 1 point, as the library measures it.
    float Width(wmfFont* font, const char* str);

private:
    struct Glyph {
        unsigned index = 0;
        long advance = 0;
        bool loaded = false;
        bool indexed = false;
    };
    struct FaceGlyphs {
        const void* face = nullptr;
        Glyph glyphs[256];
    };
    FaceGlyphs& GlyphsOf(const void* face);

    wmfAPI* m_api;
    std::vector<FaceGlyphs> m_faces;
    MetafileTextWidths* m_outer = nullptr;
};

} // namespace cxkit
