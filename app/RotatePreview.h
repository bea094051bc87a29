// The free-rotation dialog's live preview: the whole picture turned by the dialog's angle and
// reduced to fit a preview of pw x ph pixels (never enlarged), inside a one-pixel sunken frame,
// with the largest upright rectangle of the picture's proportions inside the turned picture drawn
// as a dashed outline. The preview fills its 32-bit rows (0x00RRGGBB) one by one: row 0 first
// lays the frame out, then every row is drawn from that layout.
#pragma once

#include <cstdint>
#include <vector>

namespace LW {
class Picture;
}

struct RotatePreviewState {
    // Clockwise on the screen, in radians.
    double angle = 0.0;
    // Not owned; null shows the background only.
    const LW::Picture* picture = nullptr;
    // Row colours 0x00RRGGBB: the panels' background and the frame's shadow and highlight.
    std::uint32_t background = 0;
    std::uint32_t shadow = 0;
    std::uint32_t highlight = 0;
    // The crop choice, and whether its check box is enabled: the outline shows only with both.
    bool crop = false;
    bool cropEnabled = true;
    // The display gamma tables every picture pixel passes through (768 bytes; null: none).
    const std::uint8_t* gammaTables = nullptr;

    // ---- The layout of the last row 0 ----
    // False while there is nothing but background to show (no picture, a preview of 2 pixels or
    // less either way).
    bool showImage = false;
    // The preview width the layout was made for: rows of another width show background only.
    int previewWidth = 0;
    // The image rectangle in preview pixels: columns left..right - 1, rows top..bottom - 1.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // The crop outline's columns and rows.
    int cropLeft = 0;
    int cropRight = 0;
    int cropTop = 0;
    int cropBottom = 0;
    // The placed corner (0, 0) of the picture and the placed edges towards (w, 0) and (0, h).
    double ax = 0.0;
    double ay = 0.0;
    double e1x = 0.0;
    double e1y = 0.0;
    double e2x = 0.0;
    double e2y = 0.0;
    // The visible layers, background first, as the rows read them.
    struct LayerView {
        const std::uint32_t* pixels = nullptr;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        unsigned char mode = 0;
        int transparency = 0;
    };
    std::vector<LayerView> layers;
    // The background layer's rectangle: outside it a point is black.
    int backgroundX = 0;
    int backgroundY = 0;
    int backgroundWidth = 0;
    int backgroundHeight = 0;
};

// Lays the turned picture out in a preview of pw x ph pixels.
void RotatePreviewLayout(RotatePreviewState& state, int pw, int ph);

// Draws row r of a preview pw pixels wide into pixels (pw words) from the last layout.
void RotatePreviewRow(const RotatePreviewState& state, int r, int pw, std::uint32_t* pixels);
