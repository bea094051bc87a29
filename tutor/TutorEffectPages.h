// The two task pages that act on the effect their session started: page 3 adds a colour wheel
// that sets the gamma effect's red, green and blue; page 12 mirrors the painterly effect's preset
// list and keeps nine bars in step with its parameters.
#pragma once

#include "tutor/TutorPageDlg.h"

class GcComboBox;
class GcPanel;
class GcTrackBar;
class TColorWheel;
class TObject;
class TPanel;

namespace LW {
class Effect;
}

// Page 3.
class OptColorDlg : public TutorPageDlg {
public:
    OptColorDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    // The wheel holder first, then the VCL panel with the wheel.
    ~OptColorDlg() override;
    int GetPage() const override { return 3; }

    // The picked colour's red, green and blue (0 to 1) into the current layer's effect, in one
    // write; nothing without an effect.
    void OnWheelChanged(TObject* sender);

    GcButton* BtAutoColor = nullptr;
    TColorWheel* GetWheel() const { return m_wheel; }

private:
    TColorWheel* m_wheel = nullptr;
    GcPanel* m_holder = nullptr;
    TPanel* m_panel = nullptr;
};

// Page 12.
class PennoraDlg : public TutorPageDlg {
public:
    PennoraDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    ~PennoraDlg() override;
    int GetPage() const override { return 12; }

    // Copies the painterly panel's preset list and its selection (loading no preset), then shows
    // the effect's values on the bars. Nothing unless the effect is the painterly effect.
    void SetEffect(LW::Effect* effect);
    // Selects the chosen entry in the painterly panel's list, which loads it, and shows its values.
    void OnPresetChanged(GcComboBox* box);
    // The effect's values on the bars, each set with notification: a value outside a bar's range
    // is clamped and the clamped value written back into the effect.
    void UpdateBars();

    GcComboBox* CbPreset = nullptr;
    GcTrackBar* TbRelief = nullptr;
    GcTrackBar* TbDensity = nullptr;
    GcTrackBar* TbMinSize = nullptr;
    GcTrackBar* TbMaxSize = nullptr;
    GcTrackBar* TbMinDir = nullptr;
    GcTrackBar* TbMaxDir = nullptr;
    GcTrackBar* TbColVarColor = nullptr;
    GcTrackBar* TbColVarSaturation = nullptr;
    GcTrackBar* TbColVarBrightness = nullptr;

private:
    void ShowValues(LW::Effect& effect);
};
