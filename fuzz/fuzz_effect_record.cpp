// The checked reader of stored effect records (batch scripts) on arbitrary bytes: the record is
// offered to the effect its id byte names; what the effect takes is applied to a small picture.
// The same bytes are then copied over the effect's own record, as an unchecked caller would, and
// read back: the effect must stay within its storage and its parameters safe to apply.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "document/EffectParamRecord.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "effects/EffectSrv.h"
#include "libs/GCL/GParamSet.h"

namespace {

void ApplyToSmallPicture(LW::Effect& effect)
{
    PixMapARGB32 src(GSize(9, 5)), dst(GSize(9, 5));
    for (int i = 0; i < 45; ++i)
        src.GetBits()[i] = 0x01000000u * static_cast<std::uint32_t>(i) + 0x00050A0Fu * static_cast<std::uint32_t>(i);
    effect.Apply(GRect(0, 0, 9, 5), dst, src, nullptr);
    GParamSet params;
    effect.GetParams(params);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 9 || size > EffectParamRecord::kMaxSize + 64)
        return 0;
    SetPixelThreadCount(1);
    static EffectSrv registry("C:\\");
    std::unique_ptr<LW::Effect> effect(registry.CreateEffect(data[8], -1));
    if (!effect)
        return 0;
    std::uint8_t mode = 0xEE, transparency = 0xEE;
    if (effect->SetFromStoredRecord(data, size, &mode, &transparency)) {
        if (mode > 18 || transparency > 100)
            std::abort();
        ApplyToSmallPicture(*effect);
    }
    if (EffectParamRecord* record = effect->GetParamRecord()) {
        std::memcpy(record->Bytes(), data, std::min(size, EffectParamRecord::kMaxSize));
        effect->SetFromParamRecord();
        ApplyToSmallPicture(*effect);
    }
    return 0;
}
