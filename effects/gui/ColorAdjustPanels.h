// The panels of the four simple colour adjustments: brightness/contrast, RGB shift,
// hue/saturation/brightness and per-channel gamma. Each handler stores its control's value
// through the effect's setter and notifies; moving the paired control stores nothing again.
#pragma once

#include "effects/gui/InternEffectPanel.h"

class FxBrightContrast;
class FxGamma;
class FxHSB;
class FxRGB;
class TCheckBox;
class TFloatEdit;
class TIntEdit;
class TLabel;
class TTrackBar;

class TFxBrightContrastDlg : public InternEffectPanel {
public:
    explicit TFxBrightContrastDlg(FxBrightContrast& effect);
    AnsiString ClassName() const override { return "TFxBrightContrastDlg"; }

    TTrackBar* BrightBar = nullptr;
    TIntEdit* BrightEdit = nullptr;
    TTrackBar* ContrastBar = nullptr;
    TIntEdit* ContrastEdit = nullptr;
    TTrackBar* GammaBar = nullptr;
    TFloatEdit* GammaEdit = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;

    void BrightBarChange();
    void BrightEditChange();
    void ContrastBarChange();
    void ContrastEditChange();
    void GammaBarChange();
    void GammaEditChange();

protected:
    void LoadControls() override;

private:
    FxBrightContrast& m_fx;
    bool m_mirroring = false;
};

// The three channels of TFxRGBDlg and TFxHSBDlg: a bar and a whole-number edit each.
struct PanelIntChannel {
    TTrackBar* bar = nullptr;
    TIntEdit* edit = nullptr;
    TLabel* label = nullptr;
};

class TFxRGBDlg : public InternEffectPanel {
public:
    explicit TFxRGBDlg(FxRGB& effect);
    AnsiString ClassName() const override { return "TFxRGBDlg"; }

    // Red, green, blue.
    PanelIntChannel channels[3];
    void BarChange(int channel);
    void EditChange(int channel);

protected:
    void LoadControls() override;

private:
    void Store(int channel, int value);
    FxRGB& m_fx;
    bool m_mirroring = false;
};

class TFxHSBDlg : public InternEffectPanel {
public:
    explicit TFxHSBDlg(FxHSB& effect);
    AnsiString ClassName() const override { return "TFxHSBDlg"; }

    // Hue, saturation, brightness.
    PanelIntChannel channels[3];
    void BarChange(int channel);
    void EditChange(int channel);

protected:
    void LoadControls() override;

private:
    void Store(int channel, int value);
    FxHSB& m_fx;
    bool m_mirroring = false;
};

class TFxGammaDlg : public InternEffectPanel {
public:
    explicit TFxGammaDlg(FxGamma& effect);
    AnsiString ClassName() const override { return "TFxGammaDlg"; }

    // Red, green, blue.
    TTrackBar* bars[3] = {};
    TFloatEdit* edits[3] = {};
    TLabel* labels[3] = {};
    TCheckBox* Channels = nullptr;
    void BarChange(int channel);
    void EditChange(int channel);
    void ChannelsClick();

protected:
    void LoadControls() override;

private:
    float Get(int channel) const;
    void Store(int channel, float value);
    // After a channel took its new value: its paired control, the bound spread, the notice.
    void Finish(int channel, float before, float now, bool fromBar);
    FxGamma& m_fx;
    // Set while a bound change is spread: the other channels' handlers store and stop.
    bool m_spreading = false;
    bool m_mirroring = false;
};

// Fills the panel makers of the effects that have a panel here; the removal clears them again.
void RegisterEffectPanels();
void UnregisterEffectPanels();
