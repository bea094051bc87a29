/*
 * Holds one process-wide host pointer, not owned, and lets the Host functions forward to it or
 * answer with a default when it is null. ForegroundColorSwap goes through the same functions, so
 * the host should not be exchanged while a swap lives.
 */
#include "document/EffectHost.h"

namespace LW {

namespace {
EffectHost* g_host = nullptr;
}

EffectHost* SetEffectHost(EffectHost* host)
{
    EffectHost* previous = g_host;
    g_host = host;
    return previous;
}

EffectHost* GetEffectHost()
{
    return g_host;
}

GColor HostForegroundColor()
{
    return g_host ? g_host->GetForegroundColor() : GColor(0, 0, 0, 255);
}

bool HostEffectSessionActive()
{
    return g_host && g_host->IsEffectSessionActive();
}

const std::uint8_t* HostDisplayTables()
{
    return g_host ? g_host->GetDisplayTables() : nullptr;
}

bool HostPickColor(std::uint32_t colorRef, std::uint32_t& chosen)
{
    // Without a host, chosen keeps whatever the caller put there.
    return g_host && g_host->PickColor(colorRef, chosen);
}

const GradientBase* HostPickGradient()
{
    return g_host ? g_host->PickGradient() : nullptr;
}

void HostSetForegroundColor(const GColor& colour)
{
    if (g_host)
        g_host->SetForegroundColor(colour);
}

// The initializer reads the old colour before the body overwrites it.
ForegroundColorSwap::ForegroundColorSwap(const GColor& colour) : previous(HostForegroundColor())
{
    HostSetForegroundColor(colour);
}

ForegroundColorSwap::~ForegroundColorSwap()
{
    HostSetForegroundColor(previous);
}

} // namespace LW
