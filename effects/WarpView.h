// The view arithmetic of the warp dialog as plain functions: the scale (layer pixels per preview
// pixel, 0.1 to 10), the view centre as fractions of the layer's size, and what the zoom label,
// zoom slider, scroll bars, mouse and partial redraws derive from them.
#pragma once

#include <cstdint>

#include "effects/WarpMesh.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GString.h"

struct WarpView {
    int Lw = 1, Lh = 1; // the layer
    int pw = 1, ph = 1; // the preview control
    double s = 1;       // layer pixels per preview pixel
    double cx = 0.5, cy = 0.5;
};

// A scroll bar's state; position, page and step are only meaningful while enabled.
struct WarpScrollBar {
    bool enabled = false;
    int max = 0;
    int page = 0;
    int position = 0;
    int step = 0;
};

// A range of preview pixels, first included, last not.
struct WarpSpan {
    int first = 0;
    int last = 0;
};

namespace warpview {

// The scale at which the whole layer fits the preview: the larger of Lh / ph and Lw / pw, held
// within 0.1..10.
double FittingScale(const WarpView& v);
// The brush radius in layer pixels for a size in preview pixels: size x s within 1..100.
double Radius(int size, double s);
// s = z within 0.1..10.
void SetZoom(WarpView& v, double z);
// "trunc(100 / s)%".
GString ZoomLabel(double s);
// trunc((log10(1 / s) + 1) x 50): 0 at s = 10, 50 at s = 1, 100 at s = 0.1.
int ZoomSliderPosition(double s);
// The scale of a slider position: 1 / 10^(position x 0.02 - 1).
double ZoomOfSlider(int position);
// The bars for the layer Lw / s (Lh / s) preview pixels wide (high).
WarpScrollBar HorizontalBar(const WarpView& v);
WarpScrollBar VerticalBar(const WarpView& v);
// Centres a layer narrower (lower) than the preview, else keeps the view inside the layer.
void ClampView(WarpView& v);

// The buttons and the wheel: new scale, then (except for the slider) ClampView.
void ZoomIn(WarpView& v);
void ZoomOut(WarpView& v);
void ZoomSlider(WarpView& v, int position);
// A positive delta zooms in; the layer point under (wx, wy) stays under it (within the clamping).
void Wheel(WarpView& v, int delta, int wx, int wy);
// A scroll bar moved to position (of its maximum and page); false (nothing changed) when the page
// would reach past the maximum or for the end-of-scroll notification.
bool HorizontalScroll(WarpView& v, int position, int max, int page, bool endOfScroll);
bool VerticalScroll(WarpView& v, int position, int max, int page, bool endOfScroll);

// The layer point under preview pixel (X, Y), clamped to the layer.
GPoint ViewToLayer(const WarpView& v, int X, int Y);
// The layer point shown at preview pixel (j, i): (L + j x s, T + i x s).
double LayerX(const WarpView& v, int j);
double LayerY(const WarpView& v, int i);
// The preview columns (rows) a partial redraw of the layer rectangle renders, within the preview.
WarpSpan RedrawColumns(const WarpView& v, const WarpRect& r);
WarpSpan RedrawRows(const WarpView& v, const WarpRect& r);

// The checkerboard behind a transparent preview pixel: 255 where bit 3 of the column differs from
// bit 3 of the row, else 144; and a shown byte over it.
int CheckerValue(int column, int row);
int OverChecker(int checker, int value, int alpha);

} // namespace warpview
