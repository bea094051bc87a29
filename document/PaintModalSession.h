// LW::PaintModalSession (kind 7): one stroke of an effect brush on the active object. Inside an
// open effect session the stroke paints into that effect; otherwise the session attaches the
// brush's own effect in paint mode for the stroke's duration. Accepted, the painted region is
// recorded as one action.
#pragma once

#include "document/Effect.h"
#include "document/ModalSession.h"

namespace LW {

class BrushBase;
class Layer;

class PaintModalSession : public ModalSession {
public:
    // The brush is not owned; transparency is 100 minus the panel's opacity.
    PaintModalSession(Picture* picture, Layer* layer, EffectId effectId, BrushBase* brush, const GString& name,
                      std::uint8_t mixOp, int transparency);

    SessionKind GetKind() const override { return SessionKind::Paint; }
    bool Begin() override;
    void End() override {}
    GString GetCaption() const override { return name; }
    // Accepted with undo on: the stroke's bounds within the layer, recorded when not empty. The
    // stroke's points are cleared and the own effect detached (its result kept when accepted),
    // or the paint backups released.
    PictureAction* Finish(bool accept, bool undoOn) override;
    bool IsDisabled(ControlID id) const override { return id == 124 || id == 125; }

    bool HasOwnEffect() const { return ownEffect; }

private:
    Layer* layer;  // not owned
    EffectId effectId;
    BrushBase* brush;  // not owned
    GString name;
    std::uint8_t mixOp;
    int transparency;
    bool ownEffect = false;
};

} // namespace LW
