/*
 * Answers font queries from one fixed face name and an atomic flag that the test switch flips.
 */
#include "platform/standins/ZFN/ZFN.h"

#include <atomic>
#include <strings.h>

namespace {
std::atomic<bool> g_available{true};
constexpr const char* kFace = "Oskiv Corpid";
} // namespace

bool CZFNFont::Init()
{
    return true;
}

bool CZFNFont::IsOskivFont(const char* faceName)
{
    // A null name gives false before strcasecmp could read it.
    return faceName && strcasecmp(faceName, kFace) == 0;
}

bool CZFNFont::IsOskivFontAvailable()
{
    return g_available;
}

void ZfnSetFontsAvailableForTesting(bool available)
{
    g_available = available;
}
