// An inverter whose filter case 1 (flat image without selection) cannot filter.
#include "StandinPlugin.h"

namespace {
void StandinBuildResources()
{
    std::vector<unsigned char> cases = StandinCases(1, 1);
    cases[0] = cases[1] = 0;
    StandinUsePiPL(StandinFilter("Stand-ins", "Selection only", "NoCaseOneMain", cases));
}
} // namespace

STANDIN_EXPORT void NoCaseOneMain(std::int16_t selector, fplug::FilterRecord* r, std::intptr_t* data, std::int16_t* result)
{
    StandinInverter::Entry(selector, r, data, result);
}
