// Fuzz target: the brush tip file "Brushes\brshp.dat" of the program folder holding arbitrary
// bytes, read as the tip chooser reads it. At most 256 tips, each of a side the brush works with,
// its bytes all there and, together, no more than the file holds.
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "FuzzFileInput.h"
#include "tools/Brush.h"
#include "tools/BrushFiles.h"
#include "tools/ToolHost.h"

namespace {

class FuzzToolHostTips final : public ToolHost {
public:
    GString ProgramFolder() const override { return lwfuzz::TheFolder("brush_tips").windows; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    static FuzzToolHostTips host;
    SetToolHost(&host);
    lwfuzz::Folder& folder = lwfuzz::TheFolder("brush_tips");
    std::filesystem::create_directories(folder.host + "/Brushes");
    lwfuzz::WriteInputUnflushed("brush_tips", "Brushes/brshp.dat", data, size);

    const std::vector<LW::BrushTip> tips = LW::ReadProgramBrushTips();
    if (tips.size() > static_cast<std::size_t>(LW::kMaxBrushTips))
        std::abort();
    std::size_t used = 0;
    for (const LW::BrushTip& tip : tips) {
        if (tip.side < 1 || tip.side > LW::Brush::kMaxSide
            || tip.bytes.size() != static_cast<std::size_t>(tip.side) * static_cast<std::size_t>(tip.side))
            std::abort();
        used += 8 + tip.bytes.size();
    }
    if (used > size)
        std::abort();
    SetToolHost(nullptr);
    return 0;
}
