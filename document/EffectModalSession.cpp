/*
 * Runs an effect on one layer from attaching to detaching. Begin makes the effect, saves the
 * selection in a temporary stream and hands the effect to the layer; Finish builds the undo action
 * from that stream and the still attached effect, then detaches it. The shell is optional
 * throughout: without one, captions, panel, tool mode and usage counts are skipped.
 */
#include "document/EffectModalSession.h"

#include "document/ActnSessionResult.h"
#include "document/EffectFactory.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/Selection.h"
#include "document/ShellServices.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GTmpFileStream.h"

#include <cstdio>

namespace LW {

namespace {

void UpdateCaption(Picture* picture)
{
    if (ModalSessionShell* shell = GetModalSessionShell())
        shell->UpdateCaption(picture);
}

// Pads the number to at least three digits: prefix FxApplied with 47 gives FxApplied047. Longer
// keys are cut to the 47 characters that fit.
GString CounterKey(const char* prefix, int number)
{
    char key[48];
    std::snprintf(key, sizeof key, "%s%03d", prefix, number);
    return GString(key);
}

} // namespace

EffectModalSession::EffectModalSession(Picture* picture, Layer* layer, std::uint8_t paintMode, EffectId effectId,
                                       int preset)
    : ModalSession(picture), layer(layer), paintMode(paintMode), effectId(effectId), preset(preset)
{
}

EffectModalSession::~EffectModalSession() = default;

bool EffectModalSession::Begin()
{
    std::unique_ptr<Effect> effect(CreateEffect(effectId, preset));
    if (!effect)
        return false;
    // A temporary file that cannot be created fails the session here, before the layer has been
    // touched.
    try {
        selectionStream = std::make_unique<GTmpFileStream>();
    } catch (const std::exception&) {
        return false;
    }
    // The stream is rewound so that its next reader starts at the first byte of the saved
    // selection.
    if (!picture->GetSelection()->Write(*selectionStream) || !selectionStream->Seek(0, 0)) {
        selectionStream.reset();
        return false;
    }
    // Ownership passes to the layer even when attaching fails, so the unique_ptr must let go first
    // or the effect would be deleted twice.
    Effect* attached = effect.release();
    if (!layer->AttachEffect(attached, paintMode)) {
        // The layer has deleted the effect.
        selectionStream.reset();
        return false;
    }
    UpdateCaption(picture);
    if (!attached->IsNeutral())
        layer->ApplyEffectInRect(GRect(layer->GetSize()));
    return true;
}

bool EffectModalSession::KeepsOnCancel(const PictureAction& action) const
{
    // A step that changed the selection and also the picture or a layer does not qualify.
    const OperationTargetRects changed = action.GetChangedRects();
    return changed.Has(TargetSelection) && !changed.Has(TargetPicture) && !changed.Has(TargetLayer);
}

GString EffectModalSession::GetCaption() const
{
    return LoadGStr(EffectSessionCaptionStringId);
}

PictureAction* EffectModalSession::Finish(bool accept, bool undoOn)
{
    PictureAction* result = nullptr;
    if (accept && undoOn) {
        // The action is built while the effect is attached and the stream is open, as both are
        // gone further down. The result stays null on cancel, with undo off or when Init fails.
        auto action = std::make_unique<ActnEffectModalSessionResult>(picture, layer->GetIndex(), *this,
                                                                      selectionStream.get());
        if (action->Init())
            result = action.release();
    }
    // Given up, the session leaves the selection as the user drew it meanwhile (its steps outlive
    // the session, KeepsOnCancel).
    if (accept)
        CountUsage(effectId == EffectIdPainterly);
    selectionStream.reset();
    ModalSessionShell* shell = GetModalSessionShell();
    if (shell)
        shell->SetEffectPanelLayer(nullptr);
    // Detaching comes after CountUsage, which still asks the layer for its effect.
    layer->DetachEffect(accept, keepMask, true);
    UpdateCaption(picture);
    if (shell)
        shell->PopToolMode();
    return result;
}

void EffectModalSession::CountUsage(bool painterly) const
{
    ModalSessionShell* shell = GetModalSessionShell();
    if (!shell)
        return;
    // The session's own effect: the picture's active object is none for the background.
    shell->CountUsage(CounterKey("FxApplied", effectId));
    const Effect* effect = layer->GetEffect();
    if (painterly && effect)
        shell->CountUsage(CounterKey("PennoraApplied", effect->GetSelectedPreset()));
}

bool EffectModalSession::IsDisabled(ControlID id) const
{
    // These controls are disabled on whichever layer the session runs.
    if (id <= 4 || id == 7 || id == 8 || id == 9 || (id >= 15 && id <= 22) || id == 28 || id == 30 || id == 35 ||
        id == 38 || (id >= 42 && id <= 56) || (id >= 61 && id <= 85) || id == 89 || id == 97 ||
        (id >= 104 && id <= 106) || id == 116 || (id >= 119 && id <= 121))
        return true;
    // The selection tools and commands work on the background only.
    const bool selectionControl = (id >= 11 && id <= 14) || (id >= 86 && id <= 88) || (id >= 90 && id <= 94);
    // Control 12, for example, is enabled on layer 0 and disabled on layer 1.
    return selectionControl && layer->GetIndex() != 0;
}

} // namespace LW
