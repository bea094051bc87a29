// One of two filters describing the same category and name: only the first found is listed.
#include "StandinPlugin.h"

namespace {
void StandinBuildResources()
{
    StandinUsePiPL(StandinFilter("Doubles", "Duplicate", "DuplicateBMain"));
}
} // namespace

STANDIN_EXPORT void DuplicateBMain(std::int16_t selector, fplug::FilterRecord* r, std::intptr_t* data, std::int16_t* result)
{
    StandinInverter::Entry(selector, r, data, result);
}
