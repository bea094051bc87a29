// Shared pieces of the area-effect tests: the destination an effect must leave, computed pixel by
// pixel from a plain reference, and the check that a result does not depend on tiling, thread
// count, pixel path or rendering in place.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "document/Effect.h"
#include "document/PixChannel.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "tests/effects/EffectTestSupport.h"

namespace areatest {

// The destination after an effect over `rect`: `before` outside the rectangle; inside, where the
// mask is 0 the source's colour bytes (its whole pixel with maskedWhole) and elsewhere the bytes of
// `written` taken from reference(x, y); every other byte keeps before's.
inline PixMapARGB32 Expected(const PixMapARGB32& before, const PixMapARGB32& src, const PixChannel* mask,
                             const GRect& rect, std::uint32_t written, bool maskedWhole,
                             const std::function<std::uint32_t(int, int)>& reference)
{
    PixMapARGB32 out(before);
    const int w = src.GetWidth(), h = src.GetHeight();
    for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, h); ++y)
        for (int x = std::max(rect.left, 0); x < std::min(rect.right, w); ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            std::uint32_t& d = out.GetBits()[i];
            const std::uint32_t s = src.GetBits()[i];
            if (mask && mask->GetBits()[i] == 0)
                d = maskedWhole ? s : (d & 0xFF000000u) | (s & 0x00FFFFFFu);
            else
                d = (d & ~written) | (reference(x, y) & written);
        }
    return out;
}

inline PixMapARGB32 Run(LW::Effect& fx, const GRect& rect, const PixMapARGB32& before, const PixMapARGB32& src,
                        PixChannel* mask)
{
    PixMapARGB32 dst(before);
    EXPECT_TRUE(fx.Apply(rect, dst, src, mask));
    return dst;
}

// The first differing pixel as text, or "" when the maps agree.
inline std::string FirstDifference(const PixMapARGB32& got, const PixMapARGB32& want)
{
    for (int y = 0; y < want.GetHeight(); ++y)
        for (int x = 0; x < want.GetWidth(); ++x) {
            const std::uint32_t g = efftest::At(got, x, y), e = efftest::At(want, x, y);
            if (g != e) {
                char text[96];
                std::snprintf(text, sizeof text, "at %d,%d: got %08X, want %08X", x, y, g, e);
                return text;
            }
        }
    return "";
}

// The effect gives the same bytes over the whole map on one thread, on eight, in tiles of 13 x 7
// (rendered one after another into one destination), on every pixel path, and in place.
inline void ExpectIndependentOfRendering(LW::Effect& fx, const PixMapARGB32& src, PixChannel* mask,
                                         const std::string& what)
{
    const int w = src.GetWidth(), h = src.GetHeight();
    const GRect all(0, 0, w, h);
    const auto before = efftest::RandomMap(w, h, 4242);
    SetPixelThreadCount(1);
    const PixMapARGB32 one = Run(fx, all, *before, src, mask);
    SetPixelThreadCount(8);
    EXPECT_EQ(FirstDifference(Run(fx, all, *before, src, mask), one), "") << what << ": eight threads";
    SetPixelThreadCount(0);
    PixMapARGB32 tiled(*before);
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 13)
            EXPECT_TRUE(fx.Apply(GRect(x, y, x + 13, y + 7), tiled, src, mask));
    EXPECT_EQ(FirstDifference(tiled, one), "") << what << ": tiles";
    for (PixelPath path : {PixelPath::Scalar, PixelPath::Avx2}) {
        efftest::PathLimit limit(path);
        EXPECT_EQ(FirstDifference(Run(fx, all, *before, src, mask), one), "")
            << what << ": path " << static_cast<int>(path);
    }
    const PixMapARGB32 fromSource = Run(fx, all, src, src, mask);
    PixMapARGB32 inPlace(src);
    EXPECT_TRUE(fx.Apply(all, inPlace, inPlace, mask));
    EXPECT_EQ(FirstDifference(inPlace, fromSource), "") << what << ": in place";
}

} // namespace areatest
