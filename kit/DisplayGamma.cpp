/*
 * Builds the three channel curves from settings pulled through an installed callback, keeps one
 * current set for the whole program and looks colours up in it or in a set the caller passes. The
 * callback must be installed before InitDisplayGamma runs, since installing it rebuilds nothing.
 * The two lookup functions differ only in which byte of the colour holds red and which holds blue.
 */
#include "kit/DisplayGamma.h"

#include <array>
#include <cmath>
#include <utility>

namespace {

DisplayGammaSettingsProvider& Provider()
{
    // Created on first use, so a provider can be installed even while other files' static objects
    // are still being constructed.
    static DisplayGammaSettingsProvider provider;
    return provider;
}

struct Tables {
    std::array<std::uint8_t, kDisplayGammaTableBytes> bytes{};
    Tables()
    {
        // The mask restarts the count at each table: byte 255 holds 255, byte 256, the first green
        // entry, holds 0 again.
        for (int i = 0; i < kDisplayGammaTableBytes; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i & 255);
    }
};

Tables& Current()
{
    static Tables tables;
    return tables;
}

void BuildChannel(double gamma, std::uint8_t* table)
{
    // Clamping keeps the divisor at 0.25 or more. With gamma 2 the exponent is 0.5, so entry 64
    // becomes 255 x 0.50098 = 127.7, stored as 127.
    const double exponent = 1.0 / ClampDisplayGamma(gamma);
    for (int i = 0; i < 256; ++i) {
        const double v = 255.0 * std::pow(i / 255.0, exponent);
        // Integer part; the pow of 1 is exactly 1, so no entry exceeds 255.
        int entry = static_cast<int>(v);
        if (entry > 255)
            entry = 255;
        table[i] = static_cast<std::uint8_t>(entry);
    }
}

} // namespace

void SetDisplayGammaSettingsProvider(DisplayGammaSettingsProvider provider)
{
    Provider() = std::move(provider);
}

double ClampDisplayGamma(double gamma)
{
    // Needs its own test: NaN compares false with both limits and would otherwise be returned
    // unchanged.
    if (std::isnan(gamma))
        return 1.0;
    if (gamma < 0.25)
        return 0.25;
    if (gamma > 7.0)
        return 7.0;
    return gamma;
}

void BuildDisplayGammaTables(const DisplayGammaSettings& settings, std::uint8_t* tables)
{
    if (!tables)
        return;
    if (!settings.on) {
        for (int i = 0; i < kDisplayGammaTableBytes; ++i)
            tables[i] = static_cast<std::uint8_t>(i & 255);
        return;
    }
    BuildChannel(settings.red, tables);
    BuildChannel(settings.green, tables + 256);
    BuildChannel(settings.blue, tables + 512);
}

void InitDisplayGamma()
{
    // An empty std::function throws when called, hence the test first.
    const DisplayGammaSettings settings = Provider() ? Provider()() : DisplayGammaSettings{};
    // The block is rewritten in place, so pointers handed out earlier stay valid and see the new
    // values.
    BuildDisplayGammaTables(settings, Current().bytes.data());
}

const std::uint8_t* GetDisplayGammaTables()
{
    return Current().bytes.data();
}

int ApplyDisplayGamma(int pixelColor, const std::uint8_t* tables)
{
    const auto c = static_cast<std::uint32_t>(pixelColor);
    if (!tables)
        return static_cast<int>(c & 0x00FFFFFFu);
    const std::uint32_t r = tables[(c >> 16) & 255];
    const std::uint32_t g = tables[256 + ((c >> 8) & 255)];
    const std::uint32_t b = tables[512 + (c & 255)];
    return static_cast<int>((r << 16) | (g << 8) | b);
}

int ApplyDisplayGammaColorRef(int colorRef, const std::uint8_t* tables)
{
    const auto c = static_cast<std::uint32_t>(colorRef);
    if (!tables)
        return static_cast<int>(c & 0x00FFFFFFu);
    // Red is the low byte here, so the shifts for red and blue trade places while the table
    // offsets stay the same.
    const std::uint32_t r = tables[c & 255];
    const std::uint32_t g = tables[256 + ((c >> 8) & 255)];
    const std::uint32_t b = tables[512 + ((c >> 16) & 255)];
    return static_cast<int>((b << 16) | (g << 8) | r);
}
