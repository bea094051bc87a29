#include "effects/InternEffect.h"

#include "document/EffectParamRecord.h"
#include "effects/EffectPanelMakers.h"
#include "effects/EffectTable.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GResource.h"

namespace {

// Sets a flag for the life of the object and then gives it back its value, also when an
// exception passes.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag(flag), before(flag) { flag = true; }
    ~FlagScope() { flag = before; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag;
    bool before;
};

} // namespace

InternEffect::InternEffect(EffectId id) : id(id) {}

InternEffect::~InternEffect()
{
    // The member is cleared before the panel goes, so its destructor's ForgetPanel finds nothing
    // to let go of.
    delete panel.release();
}

void InternEffect::ForgetPanel(const EffectPanel* gone)
{
    if (gone && panel.get() == gone)
        static_cast<void>(panel.release());
}

std::uint16_t InternEffect::GetGroup() const
{
    const EffectTableEntry* entry = FindEffectEntry(id);
    return entry ? entry->group : 0;
}

GString InternEffect::GetName() const
{
    const EffectTableEntry* entry = FindEffectEntry(id);
    return entry ? LoadGStr(entry->nameId) : GString();
}

void InternEffect::InitParams()
{
    if (const EffectPanelMaker maker = GetEffectPanelMaker(id))
        panel.reset(maker(*this));
    SetDefaults();
    StoreSnapshot(1);
    StoreSnapshot(2);
    if (panel)
        panel->UpdateControls();
    updating = false;
}

void InternEffect::UpdatePanel()
{
    if (!HasPanel())
        return;
    if (panel) {
        FlagScope scope(updating);
        panel->UpdateControls();
    }
    LW::Effect::UpdatePanel();
}

void InternEffect::ApplyPreset(int n)
{
    SelectPreset(n);
    UpdatePanel();
}

void InternEffect::SelectPreset(int) {}

void InternEffect::OnPanelChanged()
{
    GParamSet params;
    GetParams(params);
    if (params.IsEqual(GetCurrentParams()))
        return;
    if (!updating)
        NotifyListeners(LW::EffectChange::Edited);
    SetCurrentParams(params);
}

EffectParamRecord& ClassParamRecord(EffectId id)
{
    // Numbers without effect share one spare record, so a wrong number cannot reach beyond.
    static EffectParamRecord records[kEffectIdLimit + 1];
    return records[id < kEffectIdLimit ? id : kEffectIdLimit];
}
