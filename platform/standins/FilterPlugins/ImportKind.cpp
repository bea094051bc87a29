// A module of another kind than filter (an import module): it adds nothing.
#include "StandinPlugin.h"

namespace {
void StandinBuildResources()
{
    std::vector<StandinProperty> properties = StandinFilter("Stand-ins", "Importer", "ImportMain");
    properties[0].data = StandinCodeBytes("8BAM");
    StandinUsePiPL(properties);
}
} // namespace

STANDIN_EXPORT void ImportMain(std::int16_t selector, fplug::FilterRecord*, std::intptr_t*, std::int16_t* result)
{
    StandinNote(std::to_string(selector));
    *result = 0;
}
