// The rows of the panels of the colour and tone adjustments (brightness and contrast, RGB, HSB,
// gamma, levels, the tone curve …).
#include "effectpanels/EffectPanelRows.h"

#include "effects/FxBrightContrast.h"
#include "effects/FxColorBalance.h"
#include "effects/FxColorGradient.h"
#include "effects/FxColorize.h"
#include "effects/FxDeinterlace.h"
#include "effects/FxGamma.h"
#include "effects/FxHSB.h"
#include "effects/FxLevelBalance.h"
#include "effects/FxPixelize.h"
#include "effects/FxPosterize.h"
#include "effects/FxRGB.h"
#include "effects/FxThreshold.h"
#include "effects/FxToneCurve.h"

// A labelled bar and edit per parameter; the gamma bar stands at gamma x 100.
const PanelSpec& FxBrightContrastPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<BrightContrastParams> p(FxBrightContrast::Params());
        return PanelSpec{"TFxBrightContrastDlg", 0, 208, 138,
                         {
                             PanelLabel("Label1", 4, 4, 49556).Colon(),
                             p.Bar("BrightBar", 0, 20, 169, &BrightContrastParams::brightness).Ticks(32).Line(2),
                             p.Edit("BrightEdit", 164, 20, 33, &BrightContrastParams::brightness).Every(),
                             PanelLabel("Label2", 4, 48, 49648).Colon(),
                             p.Bar("ContrastBar", 0, 64, 169, &BrightContrastParams::contrast).Ticks(16),
                             p.Edit("ContrastEdit", 164, 64, 33, &BrightContrastParams::contrast).Every(),
                             PanelLabel("Label3", 4, 92, 49524).Colon(),
                             p.FloatBar("GammaBar", 0, 108, 169, &BrightContrastParams::gamma, 100).Ticks(10),
                             p.FloatEdit("GammaEdit", 164, 108, 33, &BrightContrastParams::gamma),
                         }};
    }();
    return spec;
}

// A labelled bar and edit per channel, 40 pixels apart.
const PanelSpec& FxRGBPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<RGBParams> p(FxRGB::Params());
        return PanelSpec{"TFxRGBDlg", 0, 211, 127,
                         {
                             PanelLabel("RedLabel", 4, 1, 49960).Colon(),
                             p.Bar("RedBar", 0, 16, 169, &RGBParams::red).Ticks(32).Page(16),
                             p.Edit("RedEdit", 169, 16, 33, &RGBParams::red).Every(),
                             PanelLabel("GreenLabel", 4, 41, 49549).Colon(),
                             p.Bar("GreenBar", 0, 56, 169, &RGBParams::green).Ticks(32).Page(16),
                             p.Edit("GreenEdit", 169, 56, 33, &RGBParams::green).Every(),
                             PanelLabel("BlueLabel", 4, 81, 49338).Colon(),
                             p.Bar("BlueBar", 0, 96, 169, &RGBParams::blue).Ticks(32).Page(16),
                             p.Edit("BlueEdit", 169, 96, 33, &RGBParams::blue).Every(),
                         }};
    }();
    return spec;
}

// A labelled bar and edit per component; the edits act on the user's own typing only.
const PanelSpec& FxHSBPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<HSBParams> p(FxHSB::Params());
        return PanelSpec{"TFxHSBDlg", 0, 210, 133,
                         {
                             PanelLabel("HueLabel", 4, 6, 49481).Colon(),
                             p.Bar("HueBar", 2, 22, 167, &HSBParams::hue).Ticks(30),
                             p.Edit("HueEdit", 168, 20, 33, &HSBParams::hue),
                             PanelLabel("SaturationLabel", 4, 50, 49973).Colon(),
                             p.Bar("SaturationBar", 2, 66, 167, &HSBParams::saturation).Ticks(10),
                             p.Edit("SaturationEdit", 168, 64, 33, &HSBParams::saturation),
                             PanelLabel("BrightnessLabel", 4, 90, 49556).Colon(),
                             p.Bar("BrightnessBar", 2, 106, 167, &HSBParams::brightness).Ticks(10),
                             p.Edit("BrightnessEdit", 168, 104, 33, &HSBParams::brightness),
                         }};
    }();
    return spec;
}

// A labelled bar (gamma x 100) and edit per channel, 48 pixels apart, and the binding check box.
const PanelSpec& FxGammaPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<GammaParams> p(FxGamma::Params());
        return PanelSpec{"TFxGammaDlg", 0, 208, 167,
                         {
                             PanelLabel("RedLabel", 4, 4, 49960).Colon(),
                             p.FloatBar("RedBar", 0, 20, 169, &GammaParams::red, 100).Ticks(25).Page(10),
                             p.FloatEdit("RedEdit", 168, 20, 33, &GammaParams::red),
                             PanelLabel("GreenLabel", 4, 52, 49549).Colon(),
                             p.FloatBar("GreenBar", 0, 68, 169, &GammaParams::green, 100).Ticks(25).Page(10),
                             p.FloatEdit("GreenEdit", 168, 68, 33, &GammaParams::green),
                             PanelLabel("BlueLabel", 4, 100, 49338).Colon(),
                             p.FloatBar("BlueBar", 0, 116, 169, &GammaParams::blue, 100).Ticks(25).Page(10),
                             p.FloatEdit("BlueEdit", 168, 116, 33, &GammaParams::blue),
                             p.Check("Channels", 8, 144, 185, &GammaParams::bind, 49623),
                         }};
    }();
    return spec;
}

const PanelSpec& FxThresholdPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<ThresholdParams> p(FxThreshold::Params());
        return PanelSpec{"TFxThresholdDlg", 0, 208, 133,
                         {
                             PanelLabel("Label1", 4, 6, 49749).Colon(),
                             p.Bar("MinBar", 0, 22, 166, &ThresholdParams::min).Ticks(16),
                             p.Edit("MinEdit", 168, 22, 29, &ThresholdParams::min),
                             PanelLabel("Label2", 4, 48, 49741).Colon(),
                             p.Bar("MaxBar", 0, 64, 166, &ThresholdParams::max).Ticks(16),
                             p.Edit("MaxEdit", 168, 64, 29, &ThresholdParams::max),
                             PanelLabel("ThresholdLabel", 4, 90, 49541).Colon(),
                             p.Bar("ThresholdBar", 0, 106, 166, &ThresholdParams::threshold).Ticks(16),
                             // Stops at 255 while the bar and the parameter reach 256.
                             p.Edit("ThresholdEdit", 168, 106, 29, &ThresholdParams::threshold).Range(0, 255),
                         }};
    }();
    return spec;
}

const PanelSpec& FxPosterizePanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<PosterizeParams> p(FxPosterize::Params());
        return PanelSpec{"TFxPosterizeDlg", 0, 210, 54,
                         {
                             // The text carries its own colon.
                             PanelLabel("Label1", 4, 6, 50066),
                             p.Bar("LevelsBar", 0, 24, 177, &PosterizeParams::levels).Ticks(16),
                             p.Edit("LevelsEdit", 176, 24, 29, &PosterizeParams::levels).Every(),
                         }};
    }();
    return spec;
}

// The bars and edits name the shadows' shifts: the panel shows and stores the shifts of the range
// it has on show (the effect's range, not a parameter) in their place.
const PanelSpec& FxColorBalancePanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<ColorBalanceParams> p(FxColorBalance::Params());
        return PanelSpec{"TFxColorBalanceDlg", 0, 208, 290,
                         {
                             PanelGroup("GroupBox", 4, 4, 197, 169, 49477),
                             // The texts as they stand: the first two carry their colon, the third has none.
                             PanelLabel("Label1", 16, 20, 49354).In("GroupBox"),
                             p.Bar("RedBar", 4, 32, 157, &ColorBalanceParams::lowRed).Ticks(16).In("GroupBox"),
                             p.Edit("RedEdit", 160, 32, 29, &ColorBalanceParams::lowRed).In("GroupBox"),
                             PanelLabel("Label2", 16, 60, 49704).In("GroupBox"),
                             p.Bar("GreenBar", 4, 72, 157, &ColorBalanceParams::lowGreen).Ticks(16).In("GroupBox"),
                             p.Edit("GreenEdit", 160, 72, 29, &ColorBalanceParams::lowGreen).In("GroupBox"),
                             PanelLabel("Label3", 16, 100, 49534).In("GroupBox"),
                             p.Bar("BlueBar", 4, 112, 157, &ColorBalanceParams::lowBlue).Ticks(16).In("GroupBox"),
                             p.Edit("BlueEdit", 160, 112, 29, &ColorBalanceParams::lowBlue).In("GroupBox"),
                             // The place of the kit check box that links the three channels (panel state only).
                             PanelCustom("LinkBox", 40, 140, 140, 23, 49623).In("GroupBox"),
                             PanelGroup("GroupBox2", 4, 180, 197, 105, 49282),
                             // The range on show: the effect's, not a parameter.
                             PanelRadio("ShadowRadio", 16, 16, 160, 49983).In("GroupBox2"),
                             PanelRadio("MediumRadio", 16, 36, 160, 49759).In("GroupBox2"),
                             PanelRadio("LightsRadio", 16, 56, 160, 49679).In("GroupBox2"),
                             p.Check("BrightBox", 40, 80, 150, &ColorBalanceParams::keepLum, 49560).In("GroupBox2"),
                         }};
    }();
    return spec;
}

const PanelSpec& FxColorizePanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<ColorizeParams> p(FxColorize::Params());
        auto button = p.Color("ColorButton", 96, 12, &ColorizeParams::color).Alpha(0xFF);
        button.width = 29;
        button.height = 21;
        return PanelSpec{"TFxColorizeDlg", 0, 210, 46,
                         {
                             PanelLabel("Label1", 59, 16, 49477).Colon().Right().BoxAfterText(33, 15),
                             // A colour confirmed in the dialog is stored with its top byte set.
                             button,
                         }};
    }();
    return spec;
}

// The map is no entry of the table: the panel's own button picks a gradient into it.
const PanelSpec& FxColorGradientPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<ColorGradientParams> p(FxColorGradient::Params());
        return PanelSpec{"TFxColorGradientDlg", 0, 208, 121,
                         {
                             PanelLabel("Label1", 16, 8, 49486),
                             PanelCustom("GradientButton", 8, 24, 140, 25).Tab(1),
                             // Wider than designed: the text would be cut off at 113 pixels.
                             p.Check("ReverseBox", 16, 56, 180, &ColorGradientParams::reverse, 50135),
                             PanelLabel("Label2", 8, 80, 49434).BoxAfterText(88, 13),
                             // Below its label: beside it the list would be too narrow for its items.
                             p.Combo("ModeBox", 8, 96, 150, &ColorGradientParams::mode, 49559),
                         }};
    }();
    return spec;
}

const PanelSpec& FxPixelizePanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<PixelizeParams> p(FxPixelize::Params());
        return PanelSpec{"TFxPixelizeDlg", 0, 210, 64,
                         {
                             PanelLabel("ColumnLabel", 40, 12, 50030).Colon().Right().BoxAfterText(68, 15),
                             p.Edit("xEdit", 112, 8, 33, &PixelizeParams::x).Every(),
                             PanelLabel("RowLabel", 49, 36, 50209).Colon().Right().BoxAfterText(59, 15),
                             p.Edit("yEdit", 112, 32, 33, &PixelizeParams::y).Every(),
                         }};
    }();
    return spec;
}

// The groups show what the effect does with a value (any odd flag, only interpolation 1); the
// panel's code puts them there after the load.
const PanelSpec& FxDeinterlacePanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<DeinterlaceParams> p(FxDeinterlace::Params());
        return PanelSpec{"TFxDeinterlaceDlg", 0, 205, 138,
                         {
                             p.RadioGroup("Lines", 4, 4, 197, 61, &DeinterlaceParams::odd, 50256).Caption(50208),
                             p.RadioGroup("Interpol", 4, 72, 197, 61, &DeinterlaceParams::interp, 49635).Caption(49609),
                         }};
    }();
    return spec;
}

// The channel selector, the input and output ranges as edits with arrows and as two-marker bars
// over the histogram and the grey ramp, and the gamma as a bar and an edit: the panel's code makes
// these at their rows and writes the element of the channel shown.
const PanelSpec& FxLevelBalancePanelRows()
{
    static const PanelSpec spec = [] {
        const PanelOwnRowMaker<LevelsParams> o(FxLevelBalance::PanelMembers());
        return PanelSpec{
            "TFxLevelBalanceDlg",
            0,
            208,
            261,
            {
                PanelLabel("Label1", 12, 12, 49620).Colon().Widen(40).Tab(0),
                PanelLabel("Label2", 60, 52, 49439).Tab(3),
                PanelLabel("Label3", 60, 188, 49251).Tab(11),
                PanelLabel("GammaLabel", 16, 216, 49524).Colon().Tab(16),
                // The selector's lines are the text's lines.
                o.Custom("Channel", 58, 8, 73, 21, &LevelsParams::mode).Tab(1).Text(49540),
                PanelCustom("PipetteButton", 150, 5, 25, 25).Tab(2),
                PanelCustom("Bevel1", 10, 32, 273, 7),
                o.Custom("InLowEdit", 8, 48, 33, 21, &LevelsParams::inLow).Range(0, 255).Tab(4),
                o.Custom("InLowEditA", 41, 48, 17, 21, &LevelsParams::inLow).Range(0, 255).Tab(5),
                o.Custom("InHiEdit", 152, 48, 33, 21, &LevelsParams::inHigh).Range(0, 255).Tab(6),
                o.Custom("InHiEditA", 185, 48, 17, 21, &LevelsParams::inHigh).Range(0, 255).Tab(7),
                o.Custom("InBar", 4, 76, 197, 11, &LevelsParams::inLow, &LevelsParams::inHigh).Tab(8),
                PanelCustom("Histogram", 8, 88, 193, 64),
                PanelCustom("GreyRamp", 8, 153, 193, 15).Tab(9),
                o.Custom("OutBar", 4, 168, 197, 11, &LevelsParams::outLow, &LevelsParams::outHigh).Tab(10),
                o.Custom("OutLowEdit", 8, 184, 33, 21, &LevelsParams::outLow).Range(0, 255).Tab(12),
                o.Custom("OutLowEditA", 41, 184, 17, 21, &LevelsParams::outLow).Range(0, 255).Tab(13),
                o.Custom("OutHiEdit", 152, 184, 33, 21, &LevelsParams::outHigh).Range(0, 255).Tab(14),
                o.Custom("OutHiEditA", 185, 184, 17, 21, &LevelsParams::outHigh).Range(0, 255).Tab(15),
                // The bar stands at trunc(log10(gamma x 10) x 100 + 0.5).
                o.Custom("GammaBar", 0, 232, 161, 25, &LevelsParams::gamma).Range(0, 200).Ticks(20).Tab(17),
                o.Custom("GammaEdit", 162, 232, 41, 21, &LevelsParams::gamma).FloatRange(0.1, 10).Tab(18),
            }};
    }();
    return spec;
}

// The curve control with its two ramps, the channel list (the panel's own choice, no parameter),
// the mode list, Delete and Smooth, and the pipette.
const PanelSpec& FxToneCurvePanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<ToneCurveParams> p(FxToneCurve::Params());
        return PanelSpec{"TFxToneCurveDlg", 0, 208, 297,
                         {
                             PanelCustom("CurveEdit", 24, 4, 177, 177).Tab(0),
                             PanelCustom("OutputRamp", 6, 4, 18, 177).Tab(1),
                             PanelCustom("InputRamp", 24, 182, 177, 18).Tab(2),
                             PanelLabel("Label1", 12, 208, 49620).Tab(3),
                             PanelCombo("ChannelBox", 12, 224, 80, 49966).Tab(4),
                             PanelLabel("Label2", 12, 252, 49763).Colon().Widen(97).Tab(5),
                             // Wide enough for the user-defined curve's name.
                             p.Combo("ModeBox", 12, 268, 189, &ToneCurveParams::mode, 49721).Tab(6),
                             PanelCustom("DelButton", 124, 206, 75, 25, 49700).Tab(7),
                             PanelCustom("SmButton", 124, 236, 75, 25, 49538).Tab(8),
                             PanelCustom("Pipette", 95, 222, 25, 25).Tab(9),
                         }};
    }();
    return spec;
}
