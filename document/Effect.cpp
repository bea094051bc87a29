/*
 * Gives effects their shared behaviour: listener notices, parameter reloads, progress reports and
 * stored records. RevertToSnapshot and ApplyPreset both end in UpdatePanel, which replaces the
 * current parameter set before it notifies. A progress range lives in one atomic total:
 * ProgressBegin sets it, ProgressStep reports only while it is non-zero, and ProgressEnd clears
 * it.
 */
#include "document/Effect.h"

#include "document/EffectParamRecord.h"
#include "libs/GCL/GParamSet.h"

#include <algorithm>

namespace LW {

Effect::~Effect()
{
    // Each listener is taken off before it hears, so one that unsubscribes in its handler finds
    // nothing left to remove.
    while (!listeners.empty()) {
        EffectListener* listener = listeners.back();
        listeners.pop_back();
        listener->OnEffectGone(*this);
    }
}

void Effect::AddListener(EffectListener* listener)
{
    if (listener && !HasListener(listener))
        listeners.push_back(listener);
}

void Effect::RemoveListener(EffectListener* listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

bool Effect::HasListener(const EffectListener* listener) const
{
    return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
}

void Effect::NotifyListeners(EffectChange change)
{
    // Handlers may add or remove listeners, which would invalidate iterators into the member
    // vector, so the loop runs over a copy. A listener added during the notice first hears the
    // next one.
    const std::vector<EffectListener*> now = listeners;
    for (EffectListener* listener : now)
        if (HasListener(listener))
            listener->OnEffectChanged(*this, change);
}

bool Effect::Apply(const GRect&, PixMapARGB32&, const PixMapARGB32&, PixChannel*)
{
    return false;
}

void Effect::RevertToSnapshot()
{
    if (!HasPanel())
        return;
    RestoreSnapshot(1);
    UpdatePanel();
}

void Effect::UpdatePanel()
{
    if (!HasPanel())
        return;
    GParamSet params;
    GetParams(params);
    SetCurrentParams(params);
    NotifyListeners(EffectChange::Reloaded);
}

bool Effect::CopyParamsFrom(const Effect& other)
{
    if (!HasPanel() || other.GetId() != GetId())
        return false;
    GParamSet params;
    other.GetParams(params);
    SetParams(params);
    SetCurrentParams(params);
    return true;
}

void Effect::ApplyPreset(int)
{
    UpdatePanel();
}

void Effect::ResetProgress()
{
    // Unlike ProgressEnd, this also clears the environment's reporting flag, which nothing sets
    // again.
    progressTotal.store(0, std::memory_order_relaxed);
    env.StopReporting();
}

void Effect::ProgressBegin(std::int32_t total)
{
    if (total == 0) {
        ResetProgress();
        return;
    }
    progressTotal.store(total, std::memory_order_relaxed);
    env.Progress(0, total);
}

void Effect::ProgressStep(std::int32_t row)
{
    const std::int32_t total = progressTotal.load(std::memory_order_relaxed);
    if (total == 0)
        return;
    // Widened to 64 bits before the product so that large rows don't overflow. With total 400, row
    // 8 gives 2 and is reported, row 4 gives 1 and is not.
    if (static_cast<long long>(row) * 100 / total % 2 == 0)
        env.Progress(row, total);
}

void Effect::ProgressEnd()
{
    progressTotal.store(0, std::memory_order_relaxed);
    env.Progress(0, 1);
}

bool Effect::SetFromStoredRecord(const void* bytes, std::size_t length, std::uint8_t* mixOp, std::uint8_t* mixTransp)
{
    // Fetched once, since another GetParamRecord call would refill the record with defaults and
    // lose the values taken from the bytes.
    EffectParamRecord* record = GetParamRecord();
    if (!record || !record->TakeStoredValues(bytes, length))
        return false;
    if (mixOp)
        *mixOp = record->GetMixOp();
    if (mixTransp)
        *mixTransp = record->GetMixTransp();
    SetFromParamRecord();
    return true;
}

} // namespace LW
