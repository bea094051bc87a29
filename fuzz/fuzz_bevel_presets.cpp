// Fuzz target: the highlight presets file "fx\bevel1.dat" holding arbitrary bytes. The presets
// read must survive writing and reading again unchanged; each of the first few is taken by the
// effect, which then shades a small picture with a mask.
#include <cstdlib>

#include "FuzzFileInput.h"
#include "document/PixChannel.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "effects/BevelPresets.h"
#include "effects/FxHighlight.h"
#include "libs/GCL/GMemStream.h"

// The list is loaded through a real file, so the folder "fx" has to exist before the write and the
// write has to come before Load. The presets are checked as data first and only then handed to the
// effect.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    lwfuzz::Folder& folder = lwfuzz::TheFolder("bevel_presets");
    std::filesystem::create_directories(folder.host + "/fx");
    lwfuzz::WriteInputUnflushed("bevel_presets", "fx/bevel1.dat", data, size);
    BevelPresetList list(folder.windows + "fx\\bevel1.dat");
    list.Load();
    // Each preset takes at least one block of data, so a file shorter than one block must give an
    // empty list.
    if (static_cast<std::size_t>(list.GetCount()) > size / bevel::kBlockData)
        std::abort();

    std::vector<BevelPreset> presets;
    for (int i = 0; i < list.GetCount(); ++i)
        presets.push_back(list.Get(i));
    const std::vector<std::uint8_t> bytes = bevel::EncodePresets(presets);
    GMemStream again(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    const std::vector<BevelPreset> back = bevel::ReadPresets(again);
    if (back.size() != presets.size())
        std::abort();
    for (std::size_t i = 0; i < back.size(); ++i)
        if (!(back[i] == presets[i]))
            std::abort();

    // Built on the first input and kept, so an effect that has already taken other presets takes
    // these.
    static FxHighlight fx(folder.windows);
    constexpr int W = 21, H = 15;
    PixMapARGB32 src(GSize(W, H)), dst(GSize(W, H));
    PixChannel mask(GSize(W, H));
    for (int i = 0; i < W * H; ++i) {
        src.GetBits()[i] = 0x2545F491u * static_cast<std::uint32_t>(i + 3);
        // Full columns from 5 and rows from 4 on get 200; the border before them cycles through 0,
        // 60 and 120, so shading meets empty, partial and strong mask values.
        mask.GetBits()[i] = static_cast<std::uint8_t>((i / W > 3 && i % W > 4) ? 200 : i % 3 * 60);
    }
    SetPixelThreadCount(1);
    for (int i = 0; i < list.GetCount() && i < 4; ++i) {
        fx.FromPreset(list.Get(i));
        const HighlightParams p = fx.Values();
        // Nothing here clamps, so FromPreset itself has to bring whatever the file held into these
        // ranges.
        if (p.bevelW < 1 || p.bevelW > 63 || p.bevelNr < 0 || p.bevelNr > 6 || p.depth < 1 || p.depth > 100 ||
            p.envLight < 1 || p.envLight > 100 || p.glanz < 0 || p.glanz > 300)
            std::abort();
        // The rectangle starts two pixels left of the picture and ends below its last row, so
        // Apply has to clip it.
        if (!fx.Apply(GRect(-2, 1, W, H + 4), dst, src, &mask))
            std::abort();
    }
    SetPixelThreadCount(0);
    return 0;
}
