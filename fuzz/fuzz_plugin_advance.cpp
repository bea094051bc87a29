// Fuzz target: the plug-in host's request processing. On a small layer with a selection, a run
// is begun for the filter case and handling bytes the input gives, then every 30 bytes of the
// input become one step: in, out and mask rectangles, input and mask rates, which the plug-in
// side hands to advance state; the plug-in's writes fill every byte of the output buffer it got.
#include <cstdint>
#include <cstring>
#include <memory>

#include "document/PixChannel.h"
#include "document/PixMapARGB32.h"
#include "effects/PSPluginHost.h"

namespace {

std::int32_t FuzzAdvanceI16(const std::uint8_t* p)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

fplug::Rect32 FuzzAdvanceRect(const std::uint8_t* p)
{
    // Small coordinates around the layer: every side may lie outside it, or be reversed.
    const auto c = [](std::uint8_t b) { return static_cast<std::int32_t>(static_cast<std::int8_t>(b)) / 4; };
    return {c(p[0]), c(p[2]), c(p[4]), c(p[6])};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr int kW = 9;
    constexpr int kH = 7;
    if (size < 6 || size > 4096)
        return 0;
    PixMapARGB32 input(GSize(kW, kH));
    for (int i = 0; i < kW * kH; ++i)
        input.GetBits()[i] = 0x01010101u * static_cast<std::uint32_t>(i * 37);
    std::unique_ptr<PixMapARGB32> output(new PixMapARGB32(input));
    PixChannel selection(GSize(kW, kH));
    std::memset(selection.GetBits(), 0x80, static_cast<std::size_t>(kW * kH));
    std::uint8_t cases[7][4] = {};
    for (auto& entry : cases) {
        entry[0] = data[0] % 12;
        entry[1] = data[1] % 10;
        entry[2] = data[2];
    }
    PluginRunParams params;
    params.input = &input;
    params.output = output.get();
    params.selection = (data[3] & 1) ? &selection : nullptr;
    params.width = kW;
    params.height = kH;
    params.hasSelection = (data[3] & 2) != 0;
    params.isObject = (data[3] & 4) != 0;
    params.area = GRect(1, 1, 5, 4);
    params.cases = cases;
    fplug::FilterRecord* record = nullptr;
    if (!pluginrun::BeginForTest(params, 1 + data[4] % 3, &record))
        return 0;
    for (std::size_t at = 6; at + 30 <= size; at += 30) {
        const std::uint8_t* step = data + at;
        record->inRect = FuzzAdvanceRect(step);
        record->outRect = FuzzAdvanceRect(step + 8);
        record->maskRect = FuzzAdvanceRect(step + 16);
        record->inputRate = FuzzAdvanceI16(step + 24) * 4096;
        record->maskRate = FuzzAdvanceI16(step + 26) * 4096;
        if (record->advanceState() != 0)
            continue;
        const auto rows = [](const fplug::Rect32& r) { return static_cast<std::size_t>(r.bottom - r.top); };
        unsigned sum = 0;
        if (record->inData)
            for (std::size_t i = 0; i < rows(record->inRect) * static_cast<std::size_t>(record->inRowBytes); ++i)
                sum += static_cast<const std::uint8_t*>(record->inData)[i];
        if (record->maskData)
            for (std::size_t i = 0; i < rows(record->maskRect) * static_cast<std::size_t>(record->maskRowBytes); ++i)
                sum += static_cast<const std::uint8_t*>(record->maskData)[i];
        if (record->outData)
            std::memset(record->outData, static_cast<int>(sum & 0xFF),
                        rows(record->outRect) * static_cast<std::size_t>(record->outRowBytes));
    }
    pluginrun::EndForTest();
    return 0;
}
