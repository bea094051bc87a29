// Display gamma: three 256-entry tables (red, green, blue) through which every colour shown to the
// user passes. Colours that are stored or handed back to the program are never corrected.
//
// The tables travel as one block of 768 bytes: red at offset 0, green at 256, blue at 512. A null
// table pointer means "show uncorrected".
#pragma once

#include <cstdint>
#include <functional>

// What the tables are built from: the gamma switch and one gamma per channel.
struct DisplayGammaSettings {
    bool on = false;
    double red = 1.0;
    double green = 1.0;
    double blue = 1.0;
};

// Size of the table block.
constexpr int kDisplayGammaTableBytes = 768;

// Where InitDisplayGamma reads the settings from. The settings record installs its reader; an
// empty function (the default) reads as "display gamma off".
using DisplayGammaSettingsProvider = std::function<DisplayGammaSettings()>;
void SetDisplayGammaSettingsProvider(DisplayGammaSettingsProvider provider);

// A gamma value limited to 0.25..7 (a value that is not a number counts as 1).
double ClampDisplayGamma(double gamma);

// Fills the 768-byte block: entry i is i while gamma is off; while it is on, the integer part of
// 255 x (i / 255) ^ (1 / gamma) of that channel, each gamma first limited to 0.25..7.
void BuildDisplayGammaTables(const DisplayGammaSettings& settings, std::uint8_t* tables);

// Rebuilds the program's tables from the installed settings provider.
void InitDisplayGamma();

// The program's current tables (768 bytes, never null; the identity until InitDisplayGamma builds
// them otherwise).
const std::uint8_t* GetDisplayGammaTables();

// A pixel colour 0x00RRGGBB shown through the tables: red = table[(c >> 16) & 255], green =
// table[256 + ((c >> 8) & 255)], blue = table[512 + (c & 255)]; bits 24 to 31 of the result are 0.
// Null tables: the colour unchanged (bits 24 to 31 cleared).
int ApplyDisplayGamma(int pixelColor, const std::uint8_t* tables);

// The same for a colour reference 0x00BBGGRR: each channel looked up in its own table; bits 24 to
// 31 of the result are 0.
int ApplyDisplayGammaColorRef(int colorRef, const std::uint8_t* tables);
