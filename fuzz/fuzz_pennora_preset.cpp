// Fuzz target: a painterly preset file of arbitrary bytes read into the effect (names, integers),
// then the effect applied to a small picture with a mask, on one thread and on three: whatever the
// file holds, the render stays within its maps and gives the same bytes.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzFileInput.h"
#include "document/PixChannel.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "effects/FxPennora.h"
#include "libs/GCL/GParamSet.h"

namespace {

// A program folder whose brush and paper are small and whose presets folder holds the input.
FxPennora& Effect(const std::uint8_t* data, std::size_t size)
{
    static lwfuzz::Folder& folder = lwfuzz::TheFolder("pennora_preset");
    static FxPennora* effect = [] {
        // A 2 x 2 brush of 24 bits: grey values 255, 90, 3 and 183.
        std::vector<std::uint8_t> brush{'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0,
                                        2, 0, 0, 0, 1, 0, 24, 0};
        brush.resize(54, 0);
        for (std::uint8_t v : {3, 3, 3, 183, 183, 183, 0, 0, 255, 255, 255, 90, 90, 90, 0, 0})
            brush.push_back(v);
        std::filesystem::create_directories(folder.host + "/fx/pnr_brushes");
        std::filesystem::create_directories(folder.host + "/fx/pnr_presets");
        lwfuzz::WriteInputUnflushed("pennora_preset", "fx/pnr_brushes/fuzz.bmp", brush.data(), brush.size());
        return new FxPennora(folder.windows);
    }();
    lwfuzz::WriteInputUnflushed("pennora_preset", "fx/pnr_presets/input", data, size);
    return *effect;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    FxPennora& fx = Effect(data, size);
    if (!ReadPennoraPreset(fx, "input"))
        return 0;
    const PennoraParams p = fx.Values();
    if (p.brushDensity < 1 || p.brushDensity > 42 || p.minSize < 0 || p.maxSize > 100 || p.minTransp < 0 ||
        p.maxTransp > 100)
        std::abort();
    fx.LoadBrush("fuzz.bmp");
    constexpr int W = 19, H = 13;
    PixMapARGB32 src(GSize(W, H)), one(GSize(W, H)), three(GSize(W, H));
    PixChannel mask(GSize(W, H));
    for (int i = 0; i < W * H; ++i) {
        src.GetBits()[i] = 0x9E3779B9u * static_cast<std::uint32_t>(i + 1);
        mask.GetBits()[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 0 : i * 13);
        one.GetBits()[i] = three.GetBits()[i] = 0x5A5A5A5Au;
    }
    SetPixelThreadCount(1);
    fx.Apply(GRect(-3, 2, W + 5, H), one, src, &mask);
    SetPixelThreadCount(3);
    fx.Apply(GRect(-3, 2, W + 5, H), three, src, &mask);
    SetPixelThreadCount(0);
    if (std::memcmp(one.GetBits(), three.GetBits(), sizeof(std::uint32_t) * W * H) != 0)
        std::abort();
    GParamSet params;
    fx.GetParams(params);
    return 0;
}
