// A small button glyph drawn from text rows: each character names an ink, anything not named is
// the glyph's transparent colour (magenta, the key the speed buttons take their transparency from).
#pragma once

#include <initializer_list>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/Graphics.h"

struct GlyphInk {
    char mark;
    TColor color;
};

constexpr TColor kRowsGlyphTransparent = 0xFF00FF;

// Gives the button a 16 x 16 glyph drawn from 16 rows; a row shorter than 16 is transparent
// beyond its end.
void SetRowsGlyph(TSpeedButton* button, const char* const rows[16], std::initializer_list<GlyphInk> inks);
