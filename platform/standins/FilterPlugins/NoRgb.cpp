// A filter without the RGB colour mode bit: it adds nothing.
#include "StandinPlugin.h"

namespace {
void StandinBuildResources()
{
    std::vector<StandinProperty> properties = StandinFilter("Stand-ins", "Grey only", "NoRgbMain");
    properties[4].data = {0x01, 0xFF ^ fplug::kModeBitRGB, 0, 0};
    StandinUsePiPL(properties);
}
} // namespace

STANDIN_EXPORT void NoRgbMain(std::int16_t selector, fplug::FilterRecord*, std::intptr_t*, std::int16_t* result)
{
    StandinNote(std::to_string(selector));
    *result = 0;
}
