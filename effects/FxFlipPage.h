// FxFlipPage (37): one corner of the picture turned over like the corner of a page: inside a
// triangle at the corner the back of the page (the paper colour with a sheen), a rolled edge, a
// shadow on the picture beneath and, where the page has lifted away, the background colour.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct FlipPageParams {
    std::int32_t edge = 0;               // 0 top right, 1 bottom right, 2 top left, 3 bottom left
    std::int32_t width = 100;            // extent of the turned part in percent of the width
    std::int32_t height = 100;           // in percent of the height
    std::int32_t background = 0xFFFFFF;  // 0x00RRGGBB where the page has lifted off
    std::int32_t paper = 7109764;        // 0x00RRGGBB of the back of the page
    bool vertical = false;               // the main axis runs down the picture
};

class FxFlipPage : public ParamEffect<FlipPageParams> {
public:
    FxFlipPage();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<FlipPageParams>& Params();
    // The back of the page: the paper colour lightened towards white by a sheen of two and a half
    // periods, by shading level.
    static void BuildSheen(std::uint32_t paper, std::uint32_t sheen[256]);
};
