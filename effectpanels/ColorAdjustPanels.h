// The panels of the four simple colour adjustments: brightness/contrast, RGB shift,
// hue/saturation/brightness and per-channel gamma. Each handler stores its control's value
// through the effect's setter and notifies; moving the paired control stores nothing again.
#pragma once

#include "effectpanels/InternEffectPanel.h"
#include "effectpanels/PanelControls.h"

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
    PanelIntRow m_bright;
    PanelIntRow m_contrast;
    bool m_mirroring = false;
};

// The three channels of TFxRGBDlg and TFxHSBDlg: a bar and a whole-number edit each.
using PanelIntChannel = PanelIntRow;

// A panel of three whole-number channels, a row each: a change of a bar or an edit stores the
// channel's value, moves its paired control and notifies.
class IntChannelsPanel : public InternEffectPanel {
public:
    PanelIntChannel channels[3];
    void BarChange(int channel);
    virtual void EditChange(int channel);

protected:
    explicit IntChannelsPanel(InternEffect& effect) : InternEffectPanel(nullptr, effect) {}
    // Hands the channel's two change events to BarChange and EditChange.
    void ConnectChannel(int channel);
    // Shows each channel's value in its bar and its edit.
    void ShowChannels(const int (&values)[3]);
    virtual void Store(int channel, int value) = 0;

private:
    bool m_mirroring = false;
};

class TFxRGBDlg : public IntChannelsPanel {
public:
    // Channels: red, green, blue.
    explicit TFxRGBDlg(FxRGB& effect);
    AnsiString ClassName() const override { return "TFxRGBDlg"; }

protected:
    void LoadControls() override;
    void Store(int channel, int value) override;

private:
    FxRGB& m_fx;
};

class TFxHSBDlg : public IntChannelsPanel {
public:
    // Channels: hue, saturation, brightness.
    explicit TFxHSBDlg(FxHSB& effect);
    AnsiString ClassName() const override { return "TFxHSBDlg"; }
    // Only the user's own typing counts.
    void EditChange(int channel) override;

protected:
    void LoadControls() override;
    void Store(int channel, int value) override;

private:
    FxHSB& m_fx;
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
