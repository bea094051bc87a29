// A filter that inverts the filter rectangle, in row tiles requested through advance state.
#include "StandinPlugin.h"

namespace {
void StandinBuildResources()
{
    StandinUsePiPL(StandinFilter("Stand-ins", "Inverter", "InverterMain"));
}
} // namespace

STANDIN_EXPORT void InverterMain(std::int16_t selector, fplug::FilterRecord* r, std::intptr_t* data, std::int16_t* result)
{
    StandinInverter::Entry(selector, r, data, result);
}
