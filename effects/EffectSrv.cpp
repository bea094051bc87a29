#include "effects/EffectSrv.h"

#include <memory>
#include <new>

#include "effects/EffectTable.h"
#include "libs/GCL/GExceptions.h"

EffectSrv::EffectSrv(const GFileName& programFolder) : programFolder(programFolder) {}

LW::Effect* EffectSrv::CreateEffect(EffectId id, int preset)
{
    const EffectTableEntry* entry = FindEffectEntry(id);
    if (!entry || !entry->make)
        return nullptr;
    std::unique_ptr<LW::Effect> effect;
    try {
        effect.reset(entry->make(programFolder));
    } catch (const std::bad_alloc&) {
        throw GExNoMemory();
    }
    if (effect && preset != -1)
        effect->ApplyPreset(preset);
    return effect.release();
}

GString EffectSrv::GetPluginName(int) const
{
    return GString();
}

std::span<const EffectId> EffectSrv::GetEffectList() const
{
    return EffectRegistryOrder();
}
