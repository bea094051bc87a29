// The panels of the tone and colour effects that take a few values each: threshold, posterize,
// colour balance, colorize, colour gradient, pixelize and deinterlace. Each handler stores its
// control's value through the effect's setter and notifies once; moving the paired control stores
// nothing again, and nothing stores while the panel loads.
#pragma once

#include <cstdint>
#include <memory>

#include "effectpanels/InternEffectPanel.h"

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

class TFxThresholdDlg : public InternEffectPanel {
public:
    explicit TFxThresholdDlg(FxThreshold& effect);
    AnsiString ClassName() const override { return "TFxThresholdDlg"; }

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

    void MinBarChange();
    void MinEditChange();
    void MaxBarChange();
    void MaxEditChange();
    void ThresholdBarChange();
    void ThresholdEditChange();

protected:
    void LoadControls() override;

private:
    // 0 Min, 1 Max, 2 Threshold.
    void Store(int which, int value);
    void BarChange(int which, TTrackBar* bar, TIntEdit* edit);
    void EditChange(int which, TIntEdit* edit, TTrackBar* bar);
    FxThreshold& m_fx;
    bool m_mirroring = false;
};

class TFxPosterizeDlg : public InternEffectPanel {
public:
    explicit TFxPosterizeDlg(FxPosterize& effect);
    AnsiString ClassName() const override { return "TFxPosterizeDlg"; }

    TTrackBar* LevelsBar = nullptr;
    // Acts on every change of its text, the program's too.
    TIntEdit* LevelsEdit = nullptr;
    TLabel* Label1 = nullptr;

    void LevelsBarChange();
    void LevelsEditChange();

protected:
    void LoadControls() override;

private:
    FxPosterize& m_fx;
    bool m_mirroring = false;
};

class TFxColorBalanceDlg : public InternEffectPanel {
public:
    explicit TFxColorBalanceDlg(FxColorBalance& effect);
    ~TFxColorBalanceDlg() override;
    AnsiString ClassName() const override { return "TFxColorBalanceDlg"; }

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

    void BarChange(int channel);
    void EditChange(int channel);
    void ShadowRadioClick();
    void BrightBoxClick();

protected:
    void LoadControls() override;

private:
    // The new value of one channel in the range shown: with the link on the other two move by
    // the same amount (held to -100..100). One store, one notice.
    void Finish(int channel, int now, bool fromBar);
    FxColorBalance& m_fx;
    std::unique_ptr<GcCheckBox> m_link;
    bool m_mirroring = false;
};

class TFxColorizeDlg : public InternEffectPanel {
public:
    explicit TFxColorizeDlg(FxColorize& effect);
    AnsiString ClassName() const override { return "TFxColorizeDlg"; }

    TLabel* Label1 = nullptr;
    TBitBtn* ColorButton = nullptr;

    void ColorButtonClick();

protected:
    void LoadControls() override;

private:
    void PaintSwatch();
    FxColorize& m_fx;
};

class TFxColorGradientDlg : public InternEffectPanel {
public:
    explicit TFxColorGradientDlg(FxColorGradient& effect);
    AnsiString ClassName() const override { return "TFxColorGradientDlg"; }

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
    void ReverseBoxClick();
    void ModeBoxChange();

protected:
    void LoadControls() override;

private:
    void DrawGlyph();
    FxColorGradient& m_fx;
};

class TFxPixelizeDlg : public InternEffectPanel {
public:
    explicit TFxPixelizeDlg(FxPixelize& effect);
    AnsiString ClassName() const override { return "TFxPixelizeDlg"; }

    TLabel* ColumnLabel = nullptr;
    TIntEdit* xEdit = nullptr;
    TLabel* RowLabel = nullptr;
    TIntEdit* yEdit = nullptr;

    void xEditChange();
    void yEditChange();

protected:
    void LoadControls() override;

private:
    FxPixelize& m_fx;
};

class TFxDeinterlaceDlg : public InternEffectPanel {
public:
    explicit TFxDeinterlaceDlg(FxDeinterlace& effect);
    AnsiString ClassName() const override { return "TFxDeinterlaceDlg"; }

    TRadioGroup* Lines = nullptr;
    TRadioGroup* Interpol = nullptr;

    void LinesClick();
    void InterpolClick();

protected:
    void LoadControls() override;

private:
    FxDeinterlace& m_fx;
};

// Fills the panel makers of the effects whose panels are in this file, in LevelsPanel.h and in
// ToneCurvePanel.h; the removal clears them again.
void RegisterColorEffectPanels();
void UnregisterColorEffectPanels();
