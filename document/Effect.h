// LW::Effect: an image effect. It holds its own parameters, knows its identity (number, menu
// group, display name), may own a parameter panel, and turns a rectangle of a source map into the
// same rectangle of a destination map. Effects are made by the effect factory, attached to a layer
// (which renders them whenever the picture is drawn and owns them while attached), copied for the
// preview window and described field by field for the batch converter (EffectParamRecord).
//
// Change protocol with the panel: the panel writes a changed value into the effect and calls
// OnPanelChanged; the effect compares its parameters with the current parameter set and, when
// they differ, tells its listeners (an edit) and takes the new set as current. While the panel is
// being loaded from the effect (UpdatePanel) no edit is reported; the load itself is reported as a
// reload once it is done.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/EffectEnv.h"
#include "document/EffectIds.h"
#include "document/PresetModel.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GString.h"

class EffectPanel;
class EffectParamRecord;
class GParamSet;
class PixChannel;
class PixMapARGB32;

// What a panel calls after every edit.
class EffectControlPanelListener {
public:
    virtual void OnPanelChanged() = 0;
    virtual ~EffectControlPanelListener() = default;
};

namespace LW {

class Effect;

enum class EffectChange {
    // A user's edit through the panel (or a caller acting as the panel) that changed the
    // parameters.
    Edited,
    // The parameters were loaded as a whole and the panel reloaded: a preset, an undo or redo of
    // a parameter step, the values of another effect taken over, a reset to the defaults.
    Reloaded,
};

// What an effect tells about itself, on the main thread. A listener subscribes with
// Effect::AddListener and unsubscribes with RemoveListener; it may do so from inside a notice.
class EffectListener {
public:
    virtual void OnEffectChanged(Effect& effect, EffectChange change) = 0;
    // The effect is being destroyed (its own parts are gone already: only its address is left to
    // compare). The listener is unsubscribed by then.
    virtual void OnEffectGone(Effect& effect) = 0;

protected:
    ~EffectListener() = default;
};

class Effect : public PresetModel, public EffectControlPanelListener {
public:
    Effect() = default;

    // Tells the listeners that the effect goes.
    ~Effect() override;

    // Subscribes a listener (once however often it is added; not owned).
    void AddListener(EffectListener* listener);
    void RemoveListener(EffectListener* listener);
    bool HasListener(const EffectListener* listener) const;
    virtual EffectId GetId() const = 0;
    // The menu group (0, 1000, 1100, 2000 ... 14000).
    virtual std::uint16_t GetGroup() const = 0;
    // True keeps the effect out of the Effects menu.
    virtual bool IsHidden() const { return false; }
    // The name shown to the user (it names the result of an effect session).
    virtual GString GetName() const = 0;
    virtual bool HasPanel() const { return false; }
    // The number of pixels by which the caller grows the rectangle before Apply (0 for effects
    // that read only the pixel they write).
    virtual int GetExtraBorder() const { return 0; }
    // Computes dst from src over the rectangle: where the mask is null or non-zero the effect's
    // result, elsewhere the source's colour bytes; the destination's alpha stays unless the
    // effect says otherwise. The maps (and the mask) have one size; dst may be src. True when the
    // effect ran.
    virtual bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask);
    // The effect class's record, refilled with the defaults at every call; null when the effect
    // has no batch form.
    virtual EffectParamRecord* GetParamRecord() { return nullptr; }
    // Takes the parameter values from the class's record.
    virtual void SetFromParamRecord() {}
    virtual EffectPanel* GetPanel() const { return nullptr; }
    // With a panel: the defaults captured at construction, then UpdatePanel.
    virtual void RevertToSnapshot();
    // With a panel: loads it from the effect; then the current parameter set becomes the
    // effect's parameters, so a later edit back to an earlier value still counts as a change, and
    // the listeners hear of a reload.
    virtual void UpdatePanel();
    // False without a panel or for an effect of another number; otherwise takes the other's
    // parameters, which also become the current set. The panel is not reloaded.
    virtual bool CopyParamsFrom(const Effect& other);
    // Built-in preset n (unknown numbers change nothing), then UpdatePanel.
    virtual void ApplyPreset(int n);
    // True when the current parameters leave the picture unchanged.
    virtual bool IsNeutral() const { return false; }
    // The painterly effect's selected preset list entry, which the usage log counts when the
    // effect is applied; -1 for every other effect and when none is selected.
    virtual int GetSelectedPreset() const { return -1; }
    // Ends the progress range and stops this effect's progress reports for good.
    virtual void ResetProgress();

    // Opens a progress range of total steps and reports (0, total); total 0 is ResetProgress.
    void ProgressBegin(std::int32_t total);
    // Reports (row, total) when a range is open and row * 100 / total is even.
    void ProgressStep(std::int32_t row);
    // Closes the range and reports (0, 1). The layer calls it after every Apply.
    virtual void ProgressEnd();

    EffectEnvStd& GetEnv() { return env; }

    // Applies a stored record (batch scripts) in one checked step: the bytes must have this
    // effect's record size, type 1, its number, entry count and entry kinds; their values are
    // clamped to the live ranges, the blend mode to 0..18 and the transparency to 0..100, and
    // the effect takes them. mixOp and mixTransp (when given) receive the clamped blend mode and
    // transparency. False, nothing changed, for an effect without record or a record that does
    // not match.
    bool SetFromStoredRecord(const void* bytes, std::size_t length, std::uint8_t* mixOp = nullptr,
                             std::uint8_t* mixTransp = nullptr);

protected:
    // Tells every listener subscribed now; one that another listener removes meanwhile is not
    // told any more.
    void NotifyListeners(EffectChange change);

private:
    EffectEnvStd env;
    std::atomic<std::int32_t> progressTotal{0};
    std::vector<EffectListener*> listeners;
};

} // namespace LW
