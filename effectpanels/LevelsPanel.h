// TFxLevelBalanceDlg: the levels panel. A channel selector (grey, red, green, blue), the input and
// output ranges as edits with arrows and as two-marker bars, the histogram of the layer the panel
// is shown for, the gamma as a bar and an edit, and the white-balance pipette. The layout and what
// each control writes are the panel's rows (FxLevelBalancePanelRows()); the controls other than
// the labels are made here at their rows' places and write the element of the channel shown.
#pragma once

#include <cstdint>
#include <memory>

#include "effectpanels/PanelBuilder.h"

class FxLevelBalance;
struct LevelsParams;
class GcButton;
class PanelPipette;
class PixMapARGB32;
class TBevel;
class TComboBox;
class TFloatEdit;
class TGradientBar;
class THiLoBar;
class THistogram;
class TIntEdit;
class TLabel;
class TTrackBar;
class TUpDown;

class TFxLevelBalanceDlg : public TablePanel {
public:
    explicit TFxLevelBalanceDlg(FxLevelBalance& effect);
    ~TFxLevelBalanceDlg() override;

    // The channel index a selector entry edits: 0 (grey) edits channel 3, 1..3 channels 0..2.
    static int ChannelOfSelector(int selector) { return (selector + 3) % 4; }
    // The gamma bar's position of a gamma: trunc(log10(gamma x 10) x 100 + 0.5); the bar's minimum
    // for a gamma of 0 (kept by the effect: the channel keeps its table) or below.
    static int GammaBarPosition(double gamma);
    // The gamma of a bar position: 10^(position / 100 - 1).
    static double GammaOfBar(int position);

    TLabel* Label1 = nullptr;
    TComboBox* Channel = nullptr;
    TLabel* Label2 = nullptr;
    TIntEdit* InLowEdit = nullptr;
    TUpDown* InLowEditA = nullptr;
    TIntEdit* InHiEdit = nullptr;
    TUpDown* InHiEditA = nullptr;
    THiLoBar* InBar = nullptr;
    THistogram* Histogram = nullptr;
    TGradientBar* GreyRamp = nullptr;
    THiLoBar* OutBar = nullptr;
    TLabel* Label3 = nullptr;
    TIntEdit* OutLowEdit = nullptr;
    TUpDown* OutLowEditA = nullptr;
    TIntEdit* OutHiEdit = nullptr;
    TUpDown* OutHiEditA = nullptr;
    TLabel* GammaLabel = nullptr;
    TTrackBar* GammaBar = nullptr;
    TFloatEdit* GammaEdit = nullptr;
    TBevel* Bevel1 = nullptr;
    GcButton* PipetteButton() const;

    // Sets the pipette up without its click action (the white-balance tool was left).
    void ReleasePipette();
    // Counts the histogram from the layer's effect source when the layer or its source map is
    // another than the one counted last; the pipette works only with the main window's interface.
    void ShownForLayer(LW::Layer& layer, EffectWindowHost* host) override;

    void ChannelChange();
    // Which: 0 InLow, 1 InHigh, 2 OutLow, 3 OutHigh.
    void EditChange(int which);
    void UpDownClick(int which);
    void InBarChange();
    void OutBarChange();
    void GammaBarChange();
    void GammaEditChange();

protected:
    void AfterLoad() override;

private:
    // The selector entry record p shows (0..3).
    int SelectorOf(LevelsParams& p) const;
    // The value a row writes, of the channel record p shows (`high`: a bar's high marker).
    std::int32_t& ValueOf(LevelsParams& p, const char* row, bool high = false) const;
    double& GammaOf(LevelsParams& p, const char* row) const;
    // A two-marker bar moved: both its values stored, the edits from `low` (and low + 1) follow.
    void BarChange(THiLoBar* bar, const char* row, int low);
    void Store(int which, int value);
    TIntEdit* EditOf(int which) const;
    TUpDown* UpDownOf(int which) const;
    // Moves the bar marker and the arrows of a value after it was stored.
    void ShowValue(int which, int value);

    FxLevelBalance& m_fx;
    std::unique_ptr<PanelPipette> m_pipette;
    // What the histogram was counted from: the layer and its source map with that map's size.
    const LW::Layer* m_countedLayer = nullptr;
    const PixMapARGB32* m_countedMap = nullptr;
    int m_countedWidth = -1;
    int m_countedHeight = -1;
    bool m_mirroring = false;
};
