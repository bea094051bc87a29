// Fuzz target: the brush template file "Brushes\brshs.dat" of the program folder holding
// arbitrary bytes, loaded by the brush service as the program's start-up does. Every template
// read must have a side and a tip mask the brush works with, fit in the bytes the file holds, and
// come back unchanged when written as a record and read again; a clone of each must equal it.
// Inputs whose tip rebuilds would take long (see the budget below) are left out.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "FuzzFileInput.h"
#include "libs/GCL/GMemStream.h"
#include "tools/Brush.h"
#include "tools/BrushFiles.h"
#include "tools/BrushSrv.h"
#include "tools/ToolHost.h"

namespace {

class FuzzToolHostTemplates final : public ToolHost {
public:
    GString ProgramFolder() const override { return lwfuzz::TheFolder("brush_templates").windows; }
};

bool SameBrushFuzzTemplates(const LW::Brush& a, const LW::Brush& b)
{
    if (a.GetName() != b.GetName() || a.GetMaskSide() != b.GetMaskSide())
        return false;
    for (int i = 0; i < LW::BrushParams::kFieldCount; ++i)
        if (a.GetParams().Field(i) != b.GetParams().Field(i))
            return false;
    const std::size_t n = static_cast<std::size_t>(a.GetMaskSide()) * static_cast<std::size_t>(a.GetMaskSide());
    return std::memcmp(a.GetTipMask(), b.GetTipMask(), n) == 0;
}

// The tip rebuild's work for the templates of the input: each working tip costs its side squared
// twice, a rotation sixteen times more, and a soft edge four times more for every row of its
// window. The brush accepts sides up to 1024, where one softened tip takes a second to build (the
// program builds a template's tip only when it is first used, so loading stays cheap) and minutes
// under the sanitizers; since this target clones every template, exploration keeps to inputs whose
// rebuilds stay within a budget (the unit tests of the brush cover the large sides).
constexpr std::int64_t kRebuildBudgetFuzzTemplates = std::int64_t(1) << 23;

bool WithinRebuildBudgetFuzzTemplates(const std::uint8_t* data, std::size_t size)
{
    GMemStream in(data, static_cast<std::int32_t>(size));
    LW::BrushTemplateRecord record;
    std::int64_t work = 0;
    while (LW::ReadBrushTemplateRecord(in, record)) {
        const std::int64_t side = record.params.size == 0 ? record.params.tipSide : record.params.size;
        const std::int64_t soft = std::clamp(record.params.soft, 0, 100);
        const std::int64_t window = soft > 0 ? 2 * (soft * side / 200 + 1) + 1 : 0;
        work += side * side * (2 + (record.params.rotate != 0 ? 16 : 0) + 4 * window);
        if (work > kRebuildBudgetFuzzTemplates)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes || !WithinRebuildBudgetFuzzTemplates(data, size))
        return 0;
    static FuzzToolHostTemplates host;
    SetToolHost(&host);
    lwfuzz::Folder& folder = lwfuzz::TheFolder("brush_templates");
    std::filesystem::create_directories(folder.host + "/Brushes");
    lwfuzz::WriteInputUnflushed("brush_templates", "Brushes/brshs.dat", data, size);

    BrushSrv brushes;
    if (!brushes.Load())
        std::abort();
    std::size_t used = 0;
    std::vector<std::uint8_t> record;
    for (const auto& brush : brushes.GetTemplates()) {
        const int side = brush->GetMaskSide();
        if (side < 1 || side > LW::Brush::kMaxSide || brush->GetSize() < 1 || brush->GetSize() > LW::Brush::kMaxSide)
            std::abort();
        used += 204 + static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
        if (used > size || brush->GetName().GetLength() > 63)
            std::abort();
        // A template builds its working tip when first used, which sets the tip side the block
        // carries; use it first, as painting with it would, so the copies below compare alike.
        if (brush->GetTipSide() < 1)
            std::abort();

        // Written as a record and read back: the same block, mask and name.
        record.assign(204 + static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
        GMemStream out(record.data(), static_cast<std::int32_t>(record.size()));
        if (!LW::WriteBrushTemplateRecord(out, *brush))
            std::abort();
        GMemStream in(record.data(), static_cast<std::int32_t>(record.size()));
        LW::BrushTemplateRecord back;
        if (!LW::ReadBrushTemplateRecord(in, back))
            std::abort();
        const LW::Brush again(back.params, back.mask.data(), back.name);
        if (!SameBrushFuzzTemplates(again, *brush))
            std::abort();
        const std::unique_ptr<LW::Brush> clone(brush->Clone());
        if (!SameBrushFuzzTemplates(*clone, *brush))
            std::abort();
    }
    if (!brushes.GetTemplates().empty() && brushes.FindTemplate(brushes.GetTemplate(0)->GetName()) == nullptr)
        std::abort();
    SetToolHost(nullptr);
    return 0;
}
