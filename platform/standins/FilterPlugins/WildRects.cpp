// A filter that asks for rectangles beyond the layer, negative and reversed, and for rates above
// 1, reads every byte it is given and writes every byte of its output buffers (0x5A).
#include "StandinPlugin.h"

namespace {
void StandinBuildResources()
{
    StandinUsePiPL(StandinFilter("Stand-ins", "Wild requests", "WildMain"));
}

void WildRequest(fplug::FilterRecord* r, std::intptr_t step)
{
    const std::int32_t w = r->imageSize.h;
    const std::int32_t h = r->imageSize.v;
    r->inputRate = r->maskRate = 0;
    switch (step) {
    case 0: // around the layer
        r->inRect = r->outRect = r->maskRect = {-5, -7, w + 6, h + 3};
        break;
    case 1: // reversed, reaching out on every side
        r->inRect = r->outRect = r->maskRect = {w + 4, h + 4, -4, -4};
        break;
    case 2: // negative only
        r->inRect = r->outRect = r->maskRect = {-20, -20, -2, -1};
        break;
    case 3: // sampled at twice and three times the layer's size
        r->inputRate = 2 << 16;
        r->maskRate = 3 << 16;
        r->inRect = r->maskRect = {0, 0, w, h};
        r->outRect = {w - 2, h - 2, w + 2, h + 2};
        break;
    default:
        r->inRect = r->outRect = r->maskRect = {0, 0, 0, 0};
        break;
    }
}

unsigned WildTouch(fplug::FilterRecord* r)
{
    unsigned sum = 0;
    const auto rows = [](const fplug::Rect32& rect) { return rect.bottom - rect.top; };
    if (r->inData)
        for (std::int32_t i = 0; i < rows(r->inRect) * r->inRowBytes; ++i)
            sum += static_cast<const unsigned char*>(r->inData)[i];
    if (r->maskData)
        for (std::int32_t i = 0; i < rows(r->maskRect) * r->maskRowBytes; ++i)
            sum += static_cast<const unsigned char*>(r->maskData)[i];
    if (r->outData)
        std::memset(r->outData, 0x5A, static_cast<std::size_t>(rows(r->outRect) * r->outRowBytes));
    return sum;
}
} // namespace

STANDIN_EXPORT void WildMain(std::int16_t selector, fplug::FilterRecord* r, std::intptr_t* data, std::int16_t* result)
{
    StandinNote(std::to_string(selector));
    *result = 0;
    if (selector == fplug::kSelectorStart) {
        *data = 0;
        WildRequest(r, *data);
    } else if (selector == fplug::kSelectorContinue) {
        WildTouch(r);
        // The mid-step call of advance state gets the next request at once.
        ++*data;
        WildRequest(r, *data);
        if (*data == 2) {
            r->advanceState();
            WildTouch(r);
            ++*data;
            WildRequest(r, *data);
        }
    }
}
