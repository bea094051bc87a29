/*
 * Hands out the record shared by the effect's number, reset on each call, or null.
 */
#include "effects/InternEffectNoParams.h"

#include "document/EffectParamRecord.h"

EffectParamRecord* InternEffectNoParams::GetParamRecord()
{
    if (!hasRecord)
        return nullptr;
    EffectParamRecord& record = ClassParamRecord(GetId());
    record.Reset(GetId());
    return &record;
}
