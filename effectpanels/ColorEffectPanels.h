// The panels of the tone and colour effects that take a few values each: threshold, posterize,
// colour balance, colorize, colour gradient, pixelize and deinterlace. Each is made from its rows
// (Fx...PanelRows(), ColorPanelRows.cpp) and its controls store through the common handler
// (effectpanels/PanelBuilder.h); what goes beyond one control writing its parameter (the balance's
// linked channels and range, the colour gradient's map, the deinterlace groups' showing) is the
// panel's own code, on the controls it finds by row name.
#pragma once

#include <cstdint>
#include <memory>

#include "effectpanels/PanelBuilder.h"

class FxColorBalance;
class FxColorGradient;
class FxColorize;
class FxDeinterlace;
class FxPixelize;
class FxPosterize;
class FxThreshold;
class GcCheckBox;
class TBitBtn;
class TCheckBox;
class TComboBox;
class TGroupBox;
class TIntEdit;
class TLabel;
class TRadioButton;
class TRadioGroup;
class TTrackBar;

class TFxThresholdDlg : public TablePanel {
public:
    explicit TFxThresholdDlg(FxThreshold& effect);

    TTrackBar* MinBar = nullptr;
    TIntEdit* MinEdit = nullptr;
    TTrackBar* MaxBar = nullptr;
    TIntEdit* MaxEdit = nullptr;
    TTrackBar* ThresholdBar = nullptr;
    // Stops at 255 while the bar and the parameter reach 256.
    TIntEdit* ThresholdEdit = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* ThresholdLabel = nullptr;
};

class TFxPosterizeDlg : public TablePanel {
public:
    explicit TFxPosterizeDlg(FxPosterize& effect);

    TTrackBar* LevelsBar = nullptr;
    // Acts on every change of its text, the program's too.
    TIntEdit* LevelsEdit = nullptr;
    TLabel* Label1 = nullptr;
};

class TFxColorBalanceDlg : public TablePanel {
public:
    explicit TFxColorBalanceDlg(FxColorBalance& effect);
    ~TFxColorBalanceDlg() override;

    TGroupBox* GroupBox = nullptr;
    TGroupBox* GroupBox2 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    // Red, green, blue.
    TTrackBar* bars[3] = {};
    TIntEdit* edits[3] = {};
    TRadioButton* ShadowRadio = nullptr;
    TRadioButton* MediumRadio = nullptr;
    TRadioButton* LightsRadio = nullptr;
    TCheckBox* BrightBox = nullptr;
    // Panel state only, not a parameter; starts unchecked.
    GcCheckBox* LinkBox() const { return m_link.get(); }

    void ShadowRadioClick();

protected:
    void AfterLoad() override;
    // With the link on, the other two channels of the range move by the same amount (held to
    // -100..100): in the same store, under the same notice.
    void AfterStore(const PanelRow& row) override;

private:
    class RangeParams;
    RangeParams& Range() const;
    FxColorBalance& m_fx;
    std::unique_ptr<GcCheckBox> m_link;
};

class TFxColorizeDlg : public TablePanel {
public:
    explicit TFxColorizeDlg(FxColorize& effect);

    TLabel* Label1 = nullptr;
    TBitBtn* ColorButton = nullptr;
};

class TFxColorGradientDlg : public TablePanel {
public:
    explicit TFxColorGradientDlg(FxColorGradient& effect);

    static constexpr int kGlyphWidth = 128;
    static constexpr int kGlyphHeight = 16;
    // The map entry a glyph column shows: both ends of the map appear.
    static int EntryOfColumn(int column) { return column * 255 / (kGlyphWidth - 1); }

    TLabel* Label1 = nullptr;
    TBitBtn* GradientButton = nullptr;
    TCheckBox* ReverseBox = nullptr;
    TLabel* Label2 = nullptr;
    TComboBox* ModeBox = nullptr;

    void GradientButtonClick();

protected:
    void AfterLoad() override;

private:
    void DrawGlyph();
    FxColorGradient& m_fx;
};

class TFxPixelizeDlg : public TablePanel {
public:
    explicit TFxPixelizeDlg(FxPixelize& effect);

    TLabel* ColumnLabel = nullptr;
    TIntEdit* xEdit = nullptr;
    TLabel* RowLabel = nullptr;
    TIntEdit* yEdit = nullptr;
};

class TFxDeinterlaceDlg : public TablePanel {
public:
    explicit TFxDeinterlaceDlg(FxDeinterlace& effect);

    TRadioGroup* Lines = nullptr;
    TRadioGroup* Interpol = nullptr;

protected:
    // Shown as the effect acts: any odd flag replaces the odd rows, only 1 interpolates.
    void AfterLoad() override;
};

// Fills the panel makers of the effects whose panels are in this file, in LevelsPanel.h and in
// ToneCurvePanel.h; the removal clears them again.
void RegisterColorEffectPanels();
void UnregisterColorEffectPanels();
