// ParamEffect<P>: an effect whose parameters are one plain record P, declared once in a table at
// the head of the effect's file: key and type, default, panel range, batch-record entry, presets
// and the value that counts as neutral. Parameter sets, defaults, presets, the neutral test, the
// batch record and the clamping all come from that table; the effect's panel
// (effectpanels/PanelRows.h) names its parameters by their members and takes their panel ranges
// from it.
//
// The record is guarded by the effect's own lock: every setter writes a whole, clamped record
// under it and Apply works on a copy taken under it (Values), so a render on another thread sees
// the parameters of one moment.
//
// Clamping: a parameter marked `clamped` would be unsafe or undefined outside its ranges (a
// division by zero, an overflow, a non-number reaching an integer); it is held within the union
// of its panel range and its record range (in parameter units), and a float that is not a number
// takes its default.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

#include "document/EffectParamRecord.h"
#include "effects/InternEffect.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GResource.h"

// Where a parameter record comes from; effects whose loads differ by source tell them apart.
enum class ParamSource { Defaults, ParamSet, Record, Preset, Panel };

// A parameter's entry in the batch record. `written` is the value the record is filled with
// (the default in record units); the parameter is entry value x scale.
struct RecordEntrySpec {
    enum Kind { None, Int, Switch };
    Kind kind = None;
    int nameId = 0;
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::int32_t written = 0;
    double scale = 1.0;
};

template <class P>
struct ParamSpec {
    const char* key;
    std::variant<std::int32_t P::*, float P::*, bool P::*> field;
    double defaultValue;
    double panelMin;
    double panelMax;
    RecordEntrySpec record;
    bool clamped;
    std::optional<double> neutral; // the effect is neutral when every such parameter has its value
    // An int parameter the parameter set holds as a float (scripts, sessions and undo records
    // written when the record held a float): written as the float of the whole number; a float
    // read is clamped like the parameter, a non-number takes the default, and the whole number
    // is trunc(v + 0.001), the one the pixel loops took from the float before.
    bool floatInSet = false;
};

// A built-in preset: one value per parameter, in table order.
struct PresetSpec {
    int number;
    std::vector<double> values;
};

// Parameters in the order of their record entries; an effect is never neutral when no parameter
// names a neutral value.
template <class P>
struct ParamTable {
    std::vector<ParamSpec<P>> params;
    std::vector<PresetSpec> presets;

    // The place of a record's member in the table; a member the table has no entry for is a fault
    // of the table or of the caller.
    int IndexOf(const decltype(ParamSpec<P>::field)& field) const
    {
        for (std::size_t i = 0; i < params.size(); ++i)
            if (params[i].field == field)
                return static_cast<int>(i);
        throw std::logic_error("a member without an entry in its effect's parameter table");
    }

    // The range a clamped parameter is held in: the union of the panel and record ranges.
    double SafeMin(const ParamSpec<P>& s) const
    {
        return s.record.kind == RecordEntrySpec::Int ? std::min(s.panelMin, s.record.min * s.record.scale) : s.panelMin;
    }
    double SafeMax(const ParamSpec<P>& s) const
    {
        return s.record.kind == RecordEntrySpec::Int ? std::max(s.panelMax, s.record.max * s.record.scale) : s.panelMax;
    }
};

template <class P, class Base = InternEffect>
class ParamEffect : public Base {
public:
    void GetParams(GParamSet& set) const override
    {
        const P p = Values();
        for (const ParamSpec<P>& s : table.params) {
            if (auto f = std::get_if<std::int32_t P::*>(&s.field); f && s.floatInSet)
                set.SetFloat(s.key, static_cast<float>(p.**f));
            else if (f)
                set.SetInt(s.key, p.**f);
            else if (auto g = std::get_if<float P::*>(&s.field))
                set.SetFloat(s.key, p.**g);
            else
                set.SetBool(s.key, p.*std::get<bool P::*>(s.field));
        }
    }

    // Missing parameters keep their values (the set reports them as faults).
    void SetParams(const GParamSet& set) override
    {
        P p = Values();
        for (const ParamSpec<P>& s : table.params) {
            if (auto f = std::get_if<std::int32_t P::*>(&s.field); f && s.floatInSet) {
                float v = 0;
                if (set.GetFloat(s.key, v))
                    p.**f = WholeFromFloat(s, v);
            } else if (f)
                set.GetInt(s.key, p.**f);
            else if (auto g = std::get_if<float P::*>(&s.field))
                set.GetFloat(s.key, p.**g);
            else
                set.GetBool(s.key, p.*std::get<bool P::*>(s.field));
        }
        Store(p, ParamSource::ParamSet);
    }

    void SetDefaults() override
    {
        P p{};
        for (const ParamSpec<P>& s : table.params)
            Put(p, s, s.defaultValue);
        Store(p, ParamSource::Defaults);
    }

    bool HasPanel() const override { return true; }

    bool IsNeutral() const override
    {
        const P p = Values();
        bool any = false;
        for (const ParamSpec<P>& s : table.params) {
            if (!s.neutral)
                continue;
            any = true;
            if (Get(p, s) != *s.neutral)
                return false;
        }
        return any;
    }

    void SelectPreset(int n) override
    {
        for (const PresetSpec& preset : table.presets) {
            if (preset.number != n)
                continue;
            P p = Values();
            for (std::size_t i = 0; i < table.params.size() && i < preset.values.size(); ++i)
                Put(p, table.params[i], preset.values[i]);
            Store(p, ParamSource::Preset);
            return;
        }
    }

    EffectParamRecord* GetParamRecord() override
    {
        if (!HasRecord())
            return nullptr;
        EffectParamRecord& record = ClassParamRecord(this->GetId());
        record.Reset(this->GetId());
        for (const ParamSpec<P>& s : table.params) {
            if (s.record.kind == RecordEntrySpec::Int)
                record.AddInt(LoadGStr(s.record.nameId), s.record.min, s.record.max, s.record.written);
            else if (s.record.kind == RecordEntrySpec::Switch)
                record.AddSwitch(LoadGStr(s.record.nameId), s.record.written != 0);
        }
        return &record;
    }

    // Reads the class record at the places this effect's entries have; an entry whose kind was
    // overwritten keeps the parameter's value.
    void SetFromParamRecord() override
    {
        if (!HasRecord())
            return;
        const EffectParamRecord& record = ClassParamRecord(this->GetId());
        P p = Values();
        std::uint32_t entry = 0;
        for (const ParamSpec<P>& s : table.params) {
            if (s.record.kind == RecordEntrySpec::None)
                continue;
            const auto expected = s.record.kind == RecordEntrySpec::Int ? EffectParamRecord::KindInt
                                                                         : EffectParamRecord::KindSwitch;
            if (entry < record.GetCount() && record.GetKind(entry) == expected)
                Put(p, s, record.GetValue(entry) * s.record.scale);
            ++entry;
        }
        Store(p, ParamSource::Record);
    }

    // The parameters of this moment.
    P Values() const
    {
        std::lock_guard<std::mutex> hold(lock);
        return params;
    }
    // The panels' setter: the whole record, clamped like every other load.
    void SetValues(const P& p) { Store(p, ParamSource::Panel); }

    const ParamTable<P>& Table() const { return table; }

protected:
    ParamEffect(EffectId id, const ParamTable<P>& table) : Base(id), table(table) {}

    // The conversions an effect's own rules add to a load (after clamping).
    virtual void Normalize(P& p, ParamSource source) const
    {
        (void)p;
        (void)source;
    }

private:
    bool HasRecord() const
    {
        return std::any_of(table.params.begin(), table.params.end(),
                           [](const ParamSpec<P>& s) { return s.record.kind != RecordEntrySpec::None; });
    }

    std::int32_t WholeFromFloat(const ParamSpec<P>& s, float v) const
    {
        double d = std::isnan(v) ? s.defaultValue : static_cast<double>(v);
        if (s.clamped)
            d = std::clamp(d, table.SafeMin(s), table.SafeMax(s));
        d = std::clamp(d + 0.001, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX));
        return static_cast<std::int32_t>(d);
    }

    static double Get(const P& p, const ParamSpec<P>& s)
    {
        if (auto f = std::get_if<std::int32_t P::*>(&s.field))
            return p.**f;
        if (auto g = std::get_if<float P::*>(&s.field))
            return p.**g;
        return p.*std::get<bool P::*>(s.field) ? 1.0 : 0.0;
    }

    // Values come from the table, a record entry or a preset: within the int range.
    static void Put(P& p, const ParamSpec<P>& s, double v)
    {
        if (auto f = std::get_if<std::int32_t P::*>(&s.field))
            p.**f = static_cast<std::int32_t>(v);
        else if (auto g = std::get_if<float P::*>(&s.field))
            p.**g = static_cast<float>(v);
        else
            p.*std::get<bool P::*>(s.field) = v != 0;
    }

    void Clamp(P& p) const
    {
        for (const ParamSpec<P>& s : table.params) {
            if (!s.clamped)
                continue;
            const double lo = table.SafeMin(s), hi = table.SafeMax(s);
            if (auto f = std::get_if<std::int32_t P::*>(&s.field)) {
                p.**f = std::clamp(p.**f, static_cast<std::int32_t>(lo), static_cast<std::int32_t>(hi));
            } else if (auto g = std::get_if<float P::*>(&s.field)) {
                float& v = p.**g;
                v = std::isnan(v) ? static_cast<float>(s.defaultValue)
                                  : std::clamp(v, static_cast<float>(lo), static_cast<float>(hi));
            }
        }
    }

    void Store(P p, ParamSource source)
    {
        Clamp(p);
        Normalize(p, source);
        std::lock_guard<std::mutex> hold(lock);
        params = p;
    }

    const ParamTable<P>& table;
    mutable std::mutex lock;
    P params{};
};
