// The fader's image generation and fine-adjust state, shared by its two source files.
#pragma once

#include "kvgui/Controls/KVFader.h"

namespace kvfader {

struct GenerateInput {
    const CKV_DIB* source = nullptr;
    RECT rect{};
    BitmapPlacement placement{};
    int width = 0;  // the window's size
    int height = 0;
    int minimum = 0;
    int maximum = 0;
    int defaultValue = 0;
    bool horizontal = true;
    bool sizeFromBitmap = false;
};

// Builds the 24-bit image of the window's size from the source part by the placement's type.
// False, with the target left empty, for an unknown type and for a window too small for the caps.
bool Generate(CKV_DIB* target, const GenerateInput& in);

// (maximum - minimum) / width; 0 for a width that is not positive.
double ValuePerPixel(int minimum, int maximum, int width);

// Value units per second for a cursor distance in pixels; 0 where the scale gives no finite speed.
double FineSpeed(int distance, double valuePerPixel, double referenceWidth, int clientWidth);

} // namespace kvfader

struct CKV_Fader::FineAdjust {
    bool active = false;
    int thumbLeft = 0;
    int thumbTop = 0;
    int grabX = 0;
    int grabY = 0;
    RECT partWidths{5, 0, 5, 0};
    int clientWidth = 0;
    int distance = 0;
    double exact = 0.0;
    double referenceWidth = 0.0;
    double speed = 0.0;
    double valuePerPixel = 0.0;
    CKVHighPerformanceTimer stopwatch;
    std::unique_ptr<CKV_LayeredWindow> spring;
    CKV_DIB left;
    CKV_DIB right;
    CKV_DIB middle;
    bool cursorLeft = false;
};
