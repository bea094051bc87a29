// Shared pieces of the effect tests: test pictures and masks, one-pixel application, and the
// effect registry installed as the document's factory while a test runs.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

#include "document/Effect.h"
#include "document/EffectFactory.h"
#include "document/PixChannel.h"
#include "document/PixMapARGB32.h"
#include "effects/EffectSrv.h"
#include "effects/PixelPath.h"

namespace efftest {

// Pixels with random colour and alpha bytes.
inline std::unique_ptr<PixMapARGB32> RandomMap(int w, int h, unsigned seed)
{
    auto map = std::make_unique<PixMapARGB32>(GSize(w, h));
    std::mt19937 rng(seed);
    for (std::size_t i = 0, n = static_cast<std::size_t>(w) * h; i < n; ++i)
        map->GetBits()[i] = rng();
    return map;
}

// A mask with about a third of its samples 0 and the rest random non-zero values.
inline std::unique_ptr<PixChannel> RandomMask(int w, int h, unsigned seed)
{
    auto mask = std::make_unique<PixChannel>(GSize(w, h));
    std::mt19937 rng(seed);
    for (std::size_t i = 0, n = static_cast<std::size_t>(w) * h; i < n; ++i)
        mask->GetBits()[i] = rng() % 3 == 0 ? 0 : static_cast<unsigned char>(1 + rng() % 255);
    return mask;
}

inline bool SameBytes(const PixMapARGB32& a, const PixMapARGB32& b)
{
    return a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetBits(), b.GetBits(), static_cast<std::size_t>(a.GetWidth()) * a.GetHeight() * 4) == 0;
}

inline std::uint32_t At(const PixMapARGB32& map, int x, int y)
{
    return map.GetBits()[static_cast<std::size_t>(y) * map.GetWidth() + x];
}

// The effect on one pixel: the destination starts as dstBefore, the source is the pixel.
inline std::uint32_t OnPixel(LW::Effect& effect, std::uint32_t pixel, std::uint32_t dstBefore = 0x5A000000u)
{
    PixMapARGB32 src(GSize(1, 1)), dst(GSize(1, 1));
    src.GetBits()[0] = pixel;
    dst.GetBits()[0] = dstBefore;
    effect.Apply(GRect(0, 0, 1, 1), dst, src, nullptr);
    return dst.GetBits()[0];
}

inline std::uint32_t Rgb(int r, int g, int b, int a = 0xFF)
{
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
           static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

// The effect registry, installed as the document's effect factory while it lives.
class TestRegistry {
public:
    TestRegistry() : srv("C:\\Program\\"), previous(LW::SetEffectFactory(&srv)) {}
    ~TestRegistry() { LW::SetEffectFactory(previous); }
    TestRegistry(const TestRegistry&) = delete;
    TestRegistry& operator=(const TestRegistry&) = delete;

    EffectSrv srv;

private:
    LW::EffectFactory* previous;
};

// Limits the pixel path for the life of the object.
class PathLimit {
public:
    explicit PathLimit(PixelPath path) { LimitPixelPath(path); }
    ~PathLimit() { LimitPixelPath(PixelPath::Avx512); }
    PathLimit(const PathLimit&) = delete;
    PathLimit& operator=(const PathLimit&) = delete;
};

} // namespace efftest
