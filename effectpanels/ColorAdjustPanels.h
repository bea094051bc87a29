// The panels of the four simple colour adjustments: brightness/contrast, RGB shift,
// hue/saturation/brightness and per-channel gamma. Each is made from its rows (Fx...PanelRows(),
// ColorPanelRows.cpp); a control stores its parameter, its paired control shows
// the value and the effect is told. The brightness/contrast gamma edit and the gamma panel's
// linked channels keep handlers of their own, on the controls found by their rows' names.
#pragma once

#include "effectpanels/InternEffectPanel.h"
#include "effectpanels/PanelBuilder.h"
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

class TFxBrightContrastDlg : public TablePanel {
public:
    explicit TFxBrightContrastDlg(FxBrightContrast& effect);

    TTrackBar* BrightBar = nullptr;
    TIntEdit* BrightEdit = nullptr;
    TTrackBar* ContrastBar = nullptr;
    TIntEdit* ContrastEdit = nullptr;
    TTrackBar* GammaBar = nullptr;
    TFloatEdit* GammaEdit = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;

    // The brightness bar's handler, as the bar calls it.
    void BrightBarChange();
    // Stores the typed gamma a ten-thousandth up, so that the bar (gamma x 100, truncated) stands
    // on the typed hundredth.
    void GammaEditChange();
};

// The three channels of TFxRGBDlg and TFxHSBDlg: a bar and a whole-number edit each.
using PanelIntChannel = PanelIntRow;

// A panel of three whole-number channels, a row each (label, bar, edit).
class IntChannelsPanel : public TablePanel {
public:
    PanelIntChannel channels[3];

protected:
    // The rows of channel c are named names[c] + "Label", "Bar" and "Edit".
    IntChannelsPanel(InternEffect& effect, std::unique_ptr<PanelParams> params, const PanelSpec& spec,
                     const char* const (&names)[3]);
};

class TFxRGBDlg : public IntChannelsPanel {
public:
    // Channels: red, green, blue.
    explicit TFxRGBDlg(FxRGB& effect);
};

class TFxHSBDlg : public IntChannelsPanel {
public:
    // Channels: hue, saturation, brightness. Only the user's own typing in an edit counts.
    explicit TFxHSBDlg(FxHSB& effect);
};

class TFxGammaDlg : public TablePanel {
public:
    explicit TFxGammaDlg(FxGamma& effect);

    // Red, green, blue.
    TTrackBar* bars[3] = {};
    TFloatEdit* edits[3] = {};
    TLabel* labels[3] = {};
    TCheckBox* Channels = nullptr;
    void BarChange(int channel);
    void EditChange(int channel);
    // Stores the binding without telling the effect: it changes no picture.
    void ChannelsClick();

private:
    float Get(int channel) const;
    void Store(int channel, float value);
    // After a channel took its new value: its paired control, the bound spread, the notice.
    void Finish(int channel, float before, float now, bool fromBar);
    // The parameters the channels' rows and the check box write.
    int m_channelParams[3] = {-1, -1, -1};
    int m_bindParam = -1;
    // Set while a bound change is spread: the other channels' handlers store and stop.
    bool m_spreading = false;
    bool m_mirroring = false;
};

// Fills the panel makers of the effects that have a panel here; the removal clears them again.
void RegisterEffectPanels();
void UnregisterEffectPanels();
