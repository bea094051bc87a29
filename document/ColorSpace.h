// Conversions between red/green/blue and hue/saturation/value, and between float triples and the
// packed colour word 0x00BBGGRR (red in bits 0-7, green 8-15, blue 16-23).
// Float channels are 0..1; hue is in degrees 0..360, saturation and value 0..1.
#pragma once

// Hue, saturation and value of a colour; the hue always lies in 0..360.
void RgbToHsv(float r, float g, float b, float& hue, float& saturation, float& value);

// Red, green and blue of a hue/saturation/value triple. A hue outside 0..360 is wrapped into it;
// a hue that is not a number (or infinite) counts as 0.
void HsvToRgb(float hue, float saturation, float value, float& r, float& g, float& b);

// The same conversion in integer arithmetic, packed as 0x00BBGGRR. A hue of -60 degrees or less
// gives black; callers pass hues of 0..360.
unsigned HsvToRgbPacked(float hue, float saturation, float value);

// Packs 0..1 channels as 0x00BBGGRR, each channel rounded (trunc(c x 255 + 0.5)).
unsigned PackRGB(float r, float g, float b);

// Unpacks 0x00BBGGRR into 0..1 channels (each byte divided by 255).
void UnpackRGB(unsigned packed, float& r, float& g, float& b);
