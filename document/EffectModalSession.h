// LW::EffectModalSession (kind 6): an effect being adjusted on one layer. The effect is attached
// to the layer while the session lasts; accepting keeps its result and records one action for
// it, cancelling restores the layer as it was when the session began and keeps a selection drawn
// meanwhile, with its steps.
#pragma once

#include <memory>

#include "document/Effect.h"
#include "document/ModalSession.h"

class GTmpFileStream;

namespace LW {

class Layer;

// String-table entry of the session's caption ("Effect toepassen").
constexpr int EffectSessionCaptionStringId = 49421;
// The painterly effect, whose preset choice is counted too.
constexpr EffectId EffectIdPainterly = 47;

class EffectModalSession : public ModalSession {
public:
    EffectModalSession(Picture* picture, Layer* layer, std::uint8_t paintMode, EffectId effectId, int preset);
    ~EffectModalSession() override;

    SessionKind GetKind() const override { return SessionKind::Effect; }
    // Creates the effect, keeps the selection in a temporary stream and attaches the effect to
    // the layer, rendering it unless it is neutral. False, with everything released, when any
    // step fails.
    bool Begin() override;
    void End() override {}
    GString GetCaption() const override;
    PictureAction* Finish(bool accept, bool undoOn) override;
    // A selection drawn while the effect was adjusted stays the user's selection when the effect
    // is given up: the steps that changed only the selection outlive a cancel.
    bool KeepsOnCancel(const PictureAction& action) const override;
    bool IsDisabled(ControlID id) const override;
    bool IsShown(ControlID id) const override { return id == 36; }
    bool IsHidden(ControlID id) const override { return id == 41; }

    // Whether the layer keeps the effect mask when the session closes.
    void SetKeepMask(bool keep) { keepMask = keep; }
    Layer* GetLayer() const { return layer; }
    EffectId GetEffectId() const { return effectId; }
    int GetPreset() const { return preset; }

private:
    void CountUsage(bool painterly) const;

    Layer* layer;  // not owned
    std::uint8_t paintMode;
    EffectId effectId;
    int preset;
    bool keepMask = false;
    std::unique_ptr<GTmpFileStream> selectionStream;
};

} // namespace LW
