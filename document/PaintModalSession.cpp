/*
 * Runs one brush stroke as a modal session, either inside an effect session that is already open
 * or with an effect of its own. Begin picks between the two and keeps the choice in ownEffect,
 * which Finish reads to take down the matching setup. Finish therefore belongs after Begin, and it
 * builds the undo action before it clears or detaches anything.
 */
#include "document/PaintModalSession.h"

#include "document/ActnSessionResult.h"
#include "document/BrushStroke.h"
#include "document/EffectFactory.h"
#include "document/EffectHost.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/ShellServices.h"

#include <memory>

namespace LW {

PaintModalSession::PaintModalSession(Picture* picture, Layer* layer, EffectId effectId, BrushBase* brush,
                                     const GString& name, std::uint8_t mixOp, int transparency)
    : ModalSession(picture), layer(layer), effectId(effectId), brush(brush), name(name), mixOp(mixOp),
      transparency(transparency)
{
}

bool PaintModalSession::Begin()
{
    const EffectHost* host = GetEffectHost();
    if (host && host->IsEffectSessionActive()) {
        ownEffect = false;
        layer->BeginPaintBackup();
        return true;
    }
    ownEffect = true;
    Effect* effect = CreateEffect(effectId, -1);
    if (!effect || !layer->AttachEffect(effect, 1))
        return false;
    layer->SetFxMixOp(mixOp);
    layer->SetFxMixTransp(transparency);
    return true;
}

PictureAction* PaintModalSession::Finish(bool accept, bool undoOn)
{
    PictureAction* result = nullptr;
    BrushStroke& stroke = picture->GetBrushStroke();
    // A cancelled stroke is taken back with the effect below: nothing to record for it.
    if (accept && undoOn && brush) {
        // The bounds come from the stroke's points and the layer's effect, so this has to run
        // before the clear and the detach below.
        const GRect r = GRect::Intersect(BrushStroke::GetBounds(stroke, *brush, layer->GetEffect()), layer->GetRect());
        if (!r.IsEmpty()) {
            auto action = std::make_unique<ActnPaintModalSessionResult>(picture, layer->GetIndex(), ClipRect(r), name);
            // When Init fails, the unique_ptr deletes the action and null is returned, but the
            // stroke is still cleared and the session closed.
            if (action->Init())
                result = action.release();
        }
    }
    stroke.clear();
    if (!ownEffect) {
        layer->EndPaintBackup();
        return result;
    }
    if (ModalSessionShell* shell = GetModalSessionShell())
        shell->SetEffectPanelLayer(nullptr);
    layer->DetachEffect(accept, false, true);
    return result;
}

} // namespace LW
