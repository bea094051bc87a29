// InternEffect: the base of every effect of the program. It owns the effect's panel (when one was
// made), knows its number and takes its menu group and display name from the effect table, and
// carries the change protocol between effect and panel. MedianEffect adds the four operations
// through which the rank-order filters' one panel reaches their two parameters.
#pragma once

#include <memory>

#include "document/Effect.h"
#include "document/EffectPanel.h"

class EffectParamRecord;

class InternEffect : public LW::Effect {
public:
    ~InternEffect() override;

    EffectId GetId() const override { return id; }
    std::uint16_t GetGroup() const override;
    GString GetName() const override;
    EffectPanel* GetPanel() const override { return panel.get(); }
    // With a panel (HasPanel): reloads the panel object, if one was made, without notifying
    // anybody; then the current parameter set becomes the effect's parameters.
    void UpdatePanel() override;
    void ApplyPreset(int n) override;
    // Sets the parameters of built-in preset n; numbers the effect does not know change nothing.
    virtual void SelectPreset(int n);
    // A panel control changed: when the parameters differ from the current set, the listeners
    // hear of an edit (unless the panel is being loaded) and the set becomes current.
    void OnPanelChanged() override;

    bool IsUpdating() const { return updating; }
    // The panel is being destroyed by somebody else (a window it was parented to): the effect
    // lets go of it without deleting it, and runs without panel from then on.
    void ForgetPanel(const EffectPanel* gone);

protected:
    explicit InternEffect(EffectId id);

    // The last step of the constructor of an effect with a panel: makes the panel when a maker
    // is installed, sets the defaults, stores both snapshots and loads the panel.
    void InitParams();

private:
    EffectId id;
    std::unique_ptr<EffectPanel> panel;
    bool updating = true;
};

// The record storage of an effect class: one per effect number, outliving every effect.
EffectParamRecord& ClassParamRecord(EffectId id);
