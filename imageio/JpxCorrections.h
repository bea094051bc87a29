// The image corrections an edit sidecar asks for, run on a 24-bit working bitmap or straight on
// 32-bit pixels with the same result: red-eye removal, black-and-white and sepia palettes, levels,
// white balance, blur and sharpening, and the gamma, contrast, brightness and colour-correction
// curves. They are table-driven: one 256-entry table for all channels (L) and one per channel
// (T0, T1, T2 for c0, c1, c2). The tables belong to one run of the corrections and start as
// identities; the tables of one run that follow each other are applied as one.
//
// c0, c1, c2 are blue, green and red (see Bitmap24.h); white balance and levels name their
// channels accordingly.
#pragma once

#include <cstdint>
#include <vector>

#include "libs/GCL/GString.h"

class Bitmap24;

// A red-eye rectangle in picture pixels, rows counted from the top.
struct JpxRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The values of one edit sidecar, with their defaults.
struct JpxValues {
    int gamma = 0;
    int contrast = 0;
    int brightness = 0;
    int selectiveBrightnessType = 0;
    int colorCorrectionAngle = 0;
    int colorCorrectionStrength = 0;
    double cropLeft = 0.0;
    double cropTop = 0.0;
    double cropRight = 1.0;
    double cropBottom = 1.0;
    double rotation = 0.0;
    std::vector<JpxRect> redEyes;
    GString description;
    GString fontName = "Comic Sans MS";
    int textColor = 0x28A0FF;
    int fontSize = 160;
    int effects = 1;
    bool useShadow = false;
    int shadowColor = 0;
    int shadowOffsetHorizontal = 1;
    int shadowOffsetVertical = 1;
    double posX = 0.5;
    double posY = 0.0;
    bool useColorPalette = false;
    std::uint8_t paletteMode = 0; // 0 none, 1 black and white, 2 sepia
    bool useAutoLevel = false;
    bool useAutoContrast = false;
    int blueMin = 0;
    int blueMax = 255;
    int greenMin = 0;
    int greenMax = 255;
    int redMin = 0;
    int redMax = 255;
    bool doBlurSharpen = false;
    int blurSharpenAmount = 0;
    bool doWhiteBalance = false;
    int whiteBalanceTarget = 0xFFFFFF; // 0xRRGGBB
};

// One 256-entry byte table.
using JpxTable = std::uint8_t[256];

// Red eyes are small: the red-eye rectangles applied to a picture cover together at most this
// many times its area. Rectangles are taken in their order; one that would pass the bound is left
// out and the later ones still count, so the work of any sidecar stays within a few passes over
// the picture.
constexpr std::uint64_t kRedEyeCoverage = 1;

// The corrections the values ask for, in their order, each under its condition.
void RunJpxCorrections(const JpxValues& values, Bitmap24& bitmap);

// The same corrections straight on width x height pixels of 4 bytes, rows top-down, without a
// working bitmap: the first three bytes of every pixel become what the working bitmap built from
// them would hold after the corrections, and the fourth byte becomes `fourth` (255 for a pixel
// map, 0 for a picture buffer, as the working bitmap writes them back). Neutral values cost no
// pass over the pixels but the one that sets the fourth byte.
void RunJpxCorrections(const JpxValues& values, std::uint32_t* pixels, int width, int height, std::uint8_t fourth);

// The single corrections and tables, each on its own.
void RemoveRedEye(Bitmap24& bitmap, const JpxRect& rect);
void ApplyBlackAndWhite(Bitmap24& bitmap);
// False when the sepia strip is not to be had (the bitmap is left as it is).
bool ApplySepia(Bitmap24& bitmap);
void ApplyWhiteBalance(Bitmap24& bitmap, int target);
void ApplyBlurSharpen(Bitmap24& bitmap, int amount);
void ApplyColorCorrection(Bitmap24& bitmap, int strength, int angle);
// Levels: T0 from the blue bounds, T1 green, T2 red with auto level; otherwise (auto contrast) L
// from the blue bounds for all channels.
void ApplyLevels(Bitmap24& bitmap, const JpxValues& values);

void GammaTable(int amount, JpxTable table);
void ContrastTable(int amount, JpxTable table);
void BrightnessTable(int amount, JpxTable table);
// The level ramp from min to max; false (table untouched) unless 0 <= min < max <= 256.
bool LevelTable(int min, int max, JpxTable table);

// The 768 pixels of the sepia strip, 3 bytes each in the strip's byte order, or null when the
// resource cannot be found or is not a 768 x 1 24-bit bitmap.
const std::uint8_t* SepiaStrip();
