// TFxToneCurveDlg: the tone-curve panel. The curve control edits the panel's own copy of the
// effect's four curves (grey, red, green, blue); every finished edit writes the whole record back
// through the effect's setter before it notifies, so a render on another thread never reads a
// curve being edited. Selecting a channel or reloading shows the curves as stored: only the
// user's curve edits and mode choice rebuild a table.
//
// The layout and the mode list's parameter are the panel's rows
// (FxToneCurvePanelRows()); the curve control, its ramps, Delete, Smooth and the pipette are made
// here at their rows' places.
#pragma once

#include <memory>

#include "effects/FxToneCurve.h"
#include "effectpanels/PanelBuilder.h"

class GcButton;
class PanelPipette;
class TComboBox;
class TCurveEdit;
class TGradientBar;
class TLabel;

class TFxToneCurveDlg : public TablePanel {
public:
    explicit TFxToneCurveDlg(FxToneCurve& effect);
    ~TFxToneCurveDlg() override;

    TCurveEdit* CurveEdit = nullptr;
    TGradientBar* OutputRamp = nullptr;
    TGradientBar* InputRamp = nullptr;
    TLabel* Label1 = nullptr;
    TComboBox* ChannelBox = nullptr;
    TLabel* Label2 = nullptr;
    TComboBox* ModeBox = nullptr;
    GcButton* DelButton() const { return m_delete.get(); }
    GcButton* SmButton() const { return m_smooth.get(); }
    GcButton* PipetteButton() const;

    // The channel being edited: 0 grey, 1 red, 2 green, 3 blue.
    int SelectedChannel() const { return m_channel; }
    // The panel's copy of the curve the control edits.
    const CurveChannel& EditedCurve() const { return m_copy.curves[static_cast<std::size_t>(m_channel)]; }

    // Sets the pipette up without its click action (the white-balance tool was left).
    void ReleasePipette();
    // The pipette works only with the main window's interface.
    void ShownForLayer(LW::Layer& layer, EffectWindowHost* host) override;

    void ChannelBoxChange();
    void ModeBoxChange();
    void CurveEditChange();
    void DelButtonClick();
    void SmButtonClick();

protected:
    void AfterLoad() override;
    void AfterStore(const PanelRow& row) override;

private:
    // Mode into the record and the control (the control rebuilds the edited table).
    void ApplyMode(int mode);
    // The copy's record through the effect's setter.
    void WriteBack();
    void DelClicked(GcButton* button);
    void SmClicked(GcButton* button);

    FxToneCurve& m_fx;
    ToneCurveParams m_copy;
    int m_channel = 0;
    std::unique_ptr<GcButton> m_delete;
    std::unique_ptr<GcButton> m_smooth;
    std::unique_ptr<PanelPipette> m_pipette;
};
