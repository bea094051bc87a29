// The panorama merge: the elements the panorama dialog lines up side by side, the view record its
// preview renders through, and the zoom steps of that view. The merge itself is done by the
// picture (Picture::CalcPanoramaSize, RenderPanoramaRow and CreatePanorama).
#pragma once

#include <cstdint>

namespace LW {

class Picture;

// One picture of a panorama, in the dialog's left-to-right list (the dialog owns it).
struct MergeElem {
    // The open picture the element shows (not owned), or null.
    Picture* picture = nullptr;
    // The size of the element's own pixels (used when isPicture is false).
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The element's own pixels, 0xAARRGGBB, width x height, rows top-down (the dialog frees them).
    std::uint32_t* pixels = nullptr;
    // How many pixels the element overlaps the one before it.
    std::int32_t overlap = 0;
    // Its vertical offset against the one before it, positive downwards.
    std::int32_t offsetY = 0;
    // Per cent (0 to 100) of the overlap over which the element fades in.
    std::int32_t blendWidth = 100;
    // Per cent (0 to 100) of the rest of the overlap that lies left of the fade.
    std::int32_t blendPos = 0;
    // True: the element shows picture (its background's pixels and its visible objects).
    bool isPicture = false;
    // The element's place in the panorama (set by Picture::CalcPanoramaSize).
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// What a row of the panorama is rendered through: a scratch row of at least as many pixels as
// the rendered length, the view's scroll offsets in zoomed pixels and its zoom step.
struct PanoramaView {
    std::uint32_t* scratch = nullptr;
    std::int32_t scrollX = 0;
    std::int32_t scrollY = 0;
    std::int32_t zoomStep = 0;
};

// A length at a zoom step: step 0 leaves it, a step z above 0 multiplies by 2z, one below 0
// divides by -2z (truncating toward zero). 64-bit: a wide panorama at the largest step passes the
// 32-bit range.
std::int64_t ApplyZoomStep(std::int64_t v, int z);
// The inverse: a zoomed length back at full size.
std::int64_t RevertZoomStep(std::int64_t v, int z);

} // namespace LW
