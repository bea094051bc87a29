/*
 * Paints a 16 x 16 bitmap pixel by pixel from text rows and hands it to a speed button as its
 * glyph.
 */
#include "controls/RowsGlyph.h"

#include <cstring>

void SetRowsGlyph(TSpeedButton* button, const char* const rows[16], std::initializer_list<GlyphInk> inks)
{
    TBitmap glyph(16, 16);
    TCanvas* canvas = glyph.Canvas();
    for (int y = 0; y < 16; ++y) {
        const char* row = rows[y];
        const std::size_t length = std::strlen(row);
        for (int x = 0; x < 16; ++x) {
            const char ch = static_cast<std::size_t>(x) < length ? row[x] : ' ';
            TColor color = kRowsGlyphTransparent;
            // The loop runs on after a match, so of two inks with the same mark the later one
            // wins.
            for (const GlyphInk& ink : inks)
                if (ink.mark == ch)
                    color = ink.color;
            canvas->SetPixel(x, y, color);
        }
    }
    button->SetGlyph(glyph);
}
