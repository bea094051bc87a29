// A filter whose parameters dialog is always cancelled: selector 1 answers "cancelled".
#include "StandinPlugin.h"

namespace {
void StandinBuildResources()
{
    StandinUsePiPL(StandinFilter("Stand-ins", "Cancelled", "CancelMain"));
}
} // namespace

STANDIN_EXPORT void CancelMain(std::int16_t selector, fplug::FilterRecord*, std::intptr_t*, std::int16_t* result)
{
    StandinNote(std::to_string(selector));
    *result = selector == fplug::kSelectorParameters ? fplug::kUserCanceled : 0;
}
