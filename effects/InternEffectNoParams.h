// InternEffectNoParams: the base of the effects without parameters or panel. Their parameter
// sets stay empty; those with a batch form have a record of the 16-byte header alone.
#pragma once

#include "effects/InternEffect.h"

class InternEffectNoParams : public InternEffect {
public:
    void GetParams(GParamSet&) const override {}
    void SetParams(const GParamSet&) override {}
    void SetDefaults() override {}
    EffectParamRecord* GetParamRecord() override;

protected:
    InternEffectNoParams(EffectId id, bool hasRecord) : InternEffect(id), hasRecord(hasRecord) {}

private:
    bool hasRecord;
};
