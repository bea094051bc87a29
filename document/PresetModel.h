// PresetModel: the parameter sets every effect keeps besides its own fields: the current set (the
// parameters last reported to the effect parameter window) and two snapshots, the first of which
// holds the defaults from construction on.
#pragma once

#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GString.h"

class PresetModel {
public:
    PresetModel() = default;
    PresetModel(const PresetModel&) = delete;
    PresetModel& operator=(const PresetModel&) = delete;

    // Writes every parameter into the set, each under its own name.
    virtual void GetParams(GParamSet& params) const = 0;
    // Reads every parameter from the set by name.
    virtual void SetParams(const GParamSet& params) = 0;
    // Sets every parameter to its default.
    virtual void SetDefaults() = 0;
    virtual ~PresetModel() = default;

    // n = 1 or 2: GetParams into snapshot n; any other n does nothing.
    void StoreSnapshot(int n);
    // n = 0: SetDefaults; n = 1 or 2: SetParams from snapshot n; any other n does nothing.
    void RestoreSnapshot(int n);

    const GParamSet& GetCurrentParams() const { return current; }
    void SetCurrentParams(const GParamSet& params) { current = params; }
    const GString& GetModelName() const { return name; }
    void SetModelName(const GString& text) { name = text; }

private:
    GString name;
    GParamSet current;
    GParamSet snapshot1;
    GParamSet snapshot2;
};
