/*
 * Connects effects to the program through the effect host's free functions. Display tables,
 * colours and gradients each have a fallback when the host returns nothing. Progress passes
 * through the reporting flag first, and texts go through one static buffer.
 */
#include "document/EffectEnv.h"

#include <algorithm>
#include <cstring>

#include "document/EffectHost.h"
#include "document/GProgressListener.h"
#include "document/Gradient.h"
#include "libs/GCL/GResource.h"

namespace {

// 0xAARRGGBB <-> 0x00BBGGRR: red and blue change places.
std::uint32_t SwapRedBlue(std::uint32_t c)
{
    // The top byte is dropped, so callers add alpha themselves: 0xFF112233 becomes 0x00332211.
    return (c & 0x0000FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu);
}

struct IdentityTables {
    std::uint8_t bytes[768];
    IdentityTables()
    {
        // The mask restarts the ramp at 256 and 512, giving three equal tables of 0..255.
        for (int i = 0; i < 768; ++i)
            bytes[i] = static_cast<std::uint8_t>(i & 0xFF);
    }
};

} // namespace

const std::uint8_t* EffectEnvStd::GetDisplayTables()
{
    static const IdentityTables identity;
    const std::uint8_t* tables = LW::HostDisplayTables();
    return tables ? tables : identity.bytes;
}

void EffectEnvStd::Progress(std::int32_t done, std::int32_t total)
{
    if (IsReporting())
        SetMainProgress(done, total);
}

std::uint32_t EffectEnvStd::PickColor(std::uint32_t color)
{
    std::uint32_t chosen = 0;
    if (!LW::HostPickColor(SwapRedBlue(color), chosen))
        return color;
    return 0xFF000000u | SwapRedBlue(chosen & 0x00FFFFFFu);
}

void EffectEnvStd::PickGradient(std::uint32_t colors[256])
{
    const GradientBase* gradient = LW::HostPickGradient();
    if (!gradient)
        return;
    // 255 x 257 is 65535, so the last entry lands exactly on the end of the scale.
    for (int i = 0; i < 256; ++i)
        colors[i] = gradient->ColorAt(0, 65535, i * 257);
}

const char* EffectEnvStd::LoadString(int id)
{
    static char buffer[256];
    const AnsiString text = LoadRStr(id);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(text.Length()), sizeof buffer - 1);
    std::memcpy(buffer, text.c_str(), n);
    buffer[n] = '\0';
    return buffer;
}
