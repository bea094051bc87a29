// TEffectParameterDlg: the tool panel beside the picture windows while an effect is attached to
// the current layer. It embeds the effect's own panel and holds the controls every effect shares:
// blend mode, transparency, paint mode, fast preview, reset, Apply and Cancel.
//
// The window never owns the effect's panel: it embeds exactly the panel it was given and removes
// that one again before it binds another layer, before the layer goes and before it is destroyed.
// It keeps one destruction listener on the bound layer and none on any other.
//
// Parameter edits become undo steps here: the window listens to the bound effect (and, while the
// fast preview is open, to the preview's copy). Every change of the bound effect restarts the
// window's step timer; when the user has paused for kStepDelay ms the window hands the burst to
// its host as one finished step (from the parameters the layer recorded last to the ones it has
// now), and nothing when they are equal. Apply, Cancel and binding another layer hand over a step
// still held back at once, and so does the main window before an undo or redo puts other
// parameters in place (RecordPendingStep): the held-back edits are then the step the undo takes
// back, never overwritten by it. Unbinding (null), the layer going, the effect going and the
// window's destruction drop it, as there is nothing left to record it on.
#pragma once

#include <memory>

#include "document/Effect.h"
#include "kit/GcContainer.h"
#include "libs/GCL/GParamSet.h"

class EffectWindowHost;
class GcButton;
class GcComboBox;
class GcLabel;
class GcTrackBar;
class TPreviewBoxDlg;
class TTimer;
class TWinControl;

namespace LW {
class Layer;
}

class TEffectParameterDlg : public GcContainer, private LW::EffectListener {
public:
    // How long the user pauses before a burst of edits becomes one step (ms).
    static constexpr unsigned kStepDelay = 350;

    // Builds the controls; nothing bound.
    TEffectParameterDlg(GcContainer* owner, EffectWindowHost& host);
    ~TEffectParameterDlg() override;

    // Binds the window to a layer (null: none). Binding another layer first hands over the step
    // still held back for the bound one; the same layer again keeps it waiting.
    void SetObject(LW::Layer* layer);
    LW::Layer* GetObject() const { return m_object; }
    // The bound layer's effect, or null.
    LW::Effect* GetEffect() const;
    // Hands over the step the timer still holds back now (nothing when none waits or the
    // parameters stand where they were recorded last). Whatever replaces the bound effect's
    // parameters from outside (an undo, a redo) calls this first.
    void RecordPendingStep();
    // Whether a burst of edits waits for the timer.
    bool HasPendingStep() const;
    // Tab (forward) or Shift+Tab from the picture: the keyboard goes to the window's first control
    // (its last going backward).
    void TabInto(bool forward);
    // PaintBrush, FastPreview, ResetParams, Apply and Cancel together.
    void EnableButtons(bool enabled);
    // What the Apply and Cancel buttons do (and Enter and Escape in the main window and here). Cancel
    // asks whether to apply the effect only when the user changed something since the effect
    // was bound: its parameters, blend mode, transparency, paint mode or painted area, or took
    // over the fast preview's values.
    void Apply();
    void Cancel();
    // Whether the bound effect stands as it was bound (see Cancel); false with none bound.
    bool IsUnchanged() const;

    // The fast-preview window on a copy of the bound effect: the buttons and the main window are
    // disabled while it is open. EndPreview with accept hands the copy's parameters to the bound
    // effect; either way ClosePreview deletes the window once the handler in hand has returned.
    void OpenPreview();
    void EndPreview(bool accept);
    void ClosePreview();
    TPreviewBoxDlg* GetPreviewWindow() const { return m_preview; }
    LW::Effect* GetPreviewEffect() const;

    void DoLayout() override;

    // The controls (for the main window's tests and the screenshots).
    GcComboBox* BlendModeBox() const { return m_blendMode; }
    // The effect's name above the controls.
    GcLabel* NameLabel() const { return m_name; }
    GcTrackBar* TransparencyBar() const { return m_transparency; }
    GcButton* PaintBrushButton() const { return m_paintBrush; }
    GcButton* FastPreviewButton() const { return m_fastPreview; }
    GcButton* ResetParamsButton() const { return m_resetParams; }
    GcButton* ApplyButton() const { return m_apply; }
    GcButton* CancelButton() const { return m_cancel; }
    // The panel embedded now, or null.
    TWinControl* EmbeddedPanel() const { return m_panel; }

    static constexpr int kWidth = 212;

private:
    // LW::EffectListener: the bound effect's changes restart the step timer; the preview copy's
    // render the preview again.
    void OnEffectChanged(LW::Effect& effect, LW::EffectChange change) override;
    void OnEffectGone(LW::Effect& effect) override;
    void RestartStepTimer();
    void DropPendingStep();
    // Subscribes to the bound layer's effect (or to none), leaving the one subscribed before.
    void ListenTo(LW::Effect* effect);
    void StopListeningToPreview();

    // Takes the panel out and unhooks the layer's listeners; the destruction listener too unless
    // the layer is being destroyed (then the layer is only forgotten).
    void Unbind(bool layerGoing);
    void UpdateSize();
    bool HasEffectPanel() const;
    // Remembers how the bound effect stands now, as the state IsUnchanged compares with.
    void RememberStart();
    // The height of the name row above the controls.
    int NameRowHeight() const;
    // The height of the name row and the rows of the blend list and the transparency bar.
    int ModeRowsHeight() const;
    // Places the blend list and the transparency bar below the name, which may take two lines.
    void PlaceModeRows();

    void OnLayerDestroyed(LW::Layer* layer);
    void OnFxMixOpChanged(LW::Layer* layer);
    void OnFxMixTranspChanged(LW::Layer* layer);
    void OnFxPaintModeChanged(LW::Layer* layer);
    void BlendModeChanged(GcComboBox* box);
    void TransparencyChanged(GcTrackBar* bar, bool tracking);
    void PaintBrushClicked(GcButton* button);
    void FastPreviewClicked(GcButton* button);
    void ResetParamsClicked(GcButton* button);
    void ApplyClicked(GcButton* button);
    void CancelClicked(GcButton* button);

    EffectWindowHost& m_host;
    LW::Layer* m_object = nullptr;
    // The effect this window listens to (the bound layer's), and the preview's copy while open.
    LW::Effect* m_effect = nullptr;
    LW::Effect* m_previewCopy = nullptr;
    // Runs while a burst of edits waits to become a step.
    std::unique_ptr<TTimer> m_stepTimer;
    TWinControl* m_panel = nullptr;
    TPreviewBoxDlg* m_preview = nullptr;
    bool m_suppress = false;
    // The layer's transparency before the first tracking move of a drag; -1 outside a drag.
    int m_dragFrom = -1;
    GcLabel* m_name = nullptr;
    GcComboBox* m_blendMode = nullptr;
    GcTrackBar* m_transparency = nullptr;
    GcButton* m_paintBrush = nullptr;
    GcButton* m_fastPreview = nullptr;
    GcButton* m_resetParams = nullptr;
    GcButton* m_apply = nullptr;
    GcButton* m_cancel = nullptr;
    // How the bound effect stood when it was bound (see IsUnchanged).
    const LW::Effect* m_startEffect = nullptr;
    GParamSet m_startParams;
    int m_startMixOp = 0;
    int m_startTransp = 0;
    int m_startPaintMode = 0;
    // The fast preview's values were taken over since the effect was bound.
    bool m_previewAccepted = false;
};
