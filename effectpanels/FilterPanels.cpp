#include "effectpanels/FilterPanels.h"

#include <cstring>

#include "effects/EffectPanelMakers.h"
#include "effects/FxAddNoise.h"
#include "effects/FxBarrelPin.h"
#include "effects/FxBiDirSharpen.h"
#include "effects/FxBlur.h"
#include "effects/FxBumpMap.h"
#include "effects/FxChromAbber.h"
#include "effects/FxConcentricWaves.h"
#include "effects/FxDentBump.h"
#include "effects/FxEdges.h"
#include "effects/FxEmboss.h"
#include "effects/FxFlipPage.h"
#include "effects/FxGaussBlur.h"
#include "effects/FxGaussBlurSel.h"
#include "effects/FxMotionBlur.h"
#include "effects/FxNoiseSurp.h"
#include "effects/FxNoiseSurpSel.h"
#include "effects/FxPerspective.h"
#include "effects/FxPlanarWaves.h"
#include "effects/FxRandomize.h"
#include "effects/FxRelief.h"
#include "effects/FxRotationBlur.h"
#include "effects/FxSharpen.h"
#include "effects/FxTwirl.h"
#include "effects/FxUnsharpMask.h"
#include "effects/FxZoomBlur.h"
#include "effects/MedianEffect.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace {

// ---- Blurs --------------------------------------------------------------------------------------

const PanelSpec& BlurPanelSpec()
{
    static const PanelSpec spec{"TFxBlurDlg", 0, 201, 90,
                                {
                                    PanelLabel("Label1", 10, 8, 49592),
                                    PanelBar("HorzBar", 8, 20, 161, "X").Ticks(4),
                                    PanelEdit("HorzEdit", 170, 20, 25, "X").Tab(3),
                                    PanelLabel("Label2", 8, 46, 50154),
                                    PanelBar("VertBar", 8, 60, 161, "Y").Ticks(4),
                                    PanelEdit("VertEdit", 170, 60, 25, "Y").Tab(2),
                                }};
    return spec;
}

const PanelSpec& GaussBlurPanelSpec()
{
    static const PanelSpec spec{"TFxGaussBlurDlg", 0, 210, 53,
                                {
                                    PanelLabel("RadiusLabel", 16, 8, 49921),
                                    PanelBar("ValueBar", 0, 24, 161, "Sigma").Page(16).Ticks(5),
                                    PanelEdit("ValueEdit", 168, 24, 33, "Sigma").Tab(0),
                                }};
    return spec;
}

const PanelSpec& GaussBlurSelPanelSpec()
{
    static const PanelSpec spec{"TFxGaussBlurSelDlg", 0, 210, 94,
                                {
                                    PanelLabel("Label1", 16, 4, 49921).Colon(),
                                    PanelBar("ValueBar", 4, 20, 165, "Sigma").Page(16).Ticks(1),
                                    PanelEdit("ValueEdit", 173, 20, 33, "Sigma").Tab(1),
                                    PanelLabel("Label2", 16, 48, 49541).Colon(),
                                    PanelBar("ThresBar", 4, 64, 165, "Threshold").Ticks(16),
                                    PanelEdit("ThresEdit", 173, 64, 33, "Threshold").Tab(3),
                                }};
    return spec;
}

// The number edits of the directional blurs act on every change of their text.
const PanelSpec& MotionBlurPanelSpec()
{
    static const PanelSpec spec{"TFxMotionBlurDlg", 0, 210, 103,
                                {
                                    PanelLabel("Label1", 8, 8, 49466).Colon(),
                                    PanelBar("DistBar", 0, 24, 169, "Distance").Ticks(8),
                                    PanelEdit("DistEdit", 168, 24, 25, "Distance").Tab(3).Every(),
                                    PanelLabel("Label2", 8, 56, 49956).Colon(),
                                    PanelBar("DegBar", 0, 72, 169, "Degree").Ticks(45),
                                    PanelEdit("DegEdit", 168, 72, 25, "Degree").Tab(2).Every(),
                                    PanelLiteral("Label3", 196, 74, "\xC2\xB0"),
                                }};
    return spec;
}

const PanelSpec& ZoomBlurPanelSpec()
{
    static const PanelSpec spec{"TFxZoomBlurDlg", 0, 210, 92,
                                {
                                    PanelLabel("Label1", 16, 8, 50049).Colon(),
                                    PanelBar("DistBar", 8, 24, 161, "Distance").Ticks(5),
                                    PanelEdit("DistEdit", 168, 24, 33, "Distance").Tab(2).Every(),
                                    PanelLabel("Label2", 16, 68, 49763).Colon(),
                                    PanelCombo("ModeBox", 80, 64, 105, "Mode", 49291),
                                }};
    return spec;
}

const PanelSpec& RotationBlurPanelSpec()
{
    static const PanelSpec spec{"TFxRotationBlurDlg", 49398, 210, 96,
                                {
                                    PanelLabel("Label1", 16, 8, 49288).Colon(),
                                    PanelBar("DistBar", 0, 24, 177, "Distance").Ticks(5),
                                    PanelEdit("DistEdit", 176, 24, 25, "Distance").Tab(2).Every(),
                                    PanelLabel("Label2", 16, 68, 49763).Colon(),
                                    PanelCombo("ModeBox", 80, 64, 105, "Mode", 49290),
                                }};
    return spec;
}

// ---- Sharpening ---------------------------------------------------------------------------------

const PanelSpec& SharpenPanelSpec()
{
    static const PanelSpec spec{"TFxSharpenDlg", 0, 210, 51,
                                {
                                    PanelBar("SharpenBar", 24, 8, 153, "Sharp").Ticks(1),
                                    PanelLabel("Label1", 24, 32, 49672),
                                    PanelLabel("Label2", 88, 32, 49757),
                                    PanelLabel("Label3", 152, 32, 50048),
                                }};
    return spec;
}

const PanelSpec& UnsharpMaskPanelSpec()
{
    static const PanelSpec spec{"TFxUnsharpMaskDlg", 0, 208, 83,
                                {
                                    PanelLabel("Label1", 12, 2, 49921).Colon(),
                                    PanelBar("ValueBar", 0, 16, 177, "Sigma").Page(16).Ticks(2),
                                    PanelEdit("ValueEdit", 176, 16, 29, "Sigma").Tab(2),
                                    PanelLabel("Label2", 12, 40, 49541).Colon(),
                                    PanelBar("ThresBar", 0, 56, 177, "Threshold").Ticks(16),
                                    PanelEdit("ThresEdit", 176, 56, 29, "Threshold").Tab(3),
                                }};
    return spec;
}

const PanelSpec& BiDirSharpenPanelSpec()
{
    static const PanelSpec spec{"TFxBiDirSharpenDlg", 0, 210, 51,
                                {
                                    PanelBar("SharpenBar", 12, 8, 185, "Sharp"),
                                    PanelLabel("Label1", 8, 32, 50176),
                                    PanelLabel("Label3", 117, 32, 49976, 80).Right(),
                                }};
    return spec;
}

// ---- Noise ----------------------------------------------------------------------------------------

const PanelSpec& AddNoisePanelSpec()
{
    static const PanelSpec spec{"TFxAddNoiseDlg", 0, 208, 84,
                                {
                                    PanelLabel("Label1", 4, 8, 50049).Colon(),
                                    PanelBar("AmountBar", 56, 6, 121, "Amount").Ticks(10),
                                    PanelEdit("AmountEdit", 176, 6, 25, "Amount").Tab(1),
                                    PanelLabel("Label2", 4, 40, 49378).Colon(),
                                    PanelBar("DensityBar", 56, 38, 121, "Density").Ticks(10),
                                    PanelEdit("DensityEdit", 176, 34, 25, "Density").Tab(2),
                                    PanelCheck("ColorBox", 8, 66, 81, "Color", 49478),
                                }};
    return spec;
}

const PanelSpec& RandomizePanelSpec()
{
    static const PanelSpec spec{"TFxRandomizeDlg", 0, 210, 93,
                                {
                                    PanelLabel("Label1", 8, 4, 49582),
                                    PanelBar("HorzBar", 0, 20, 177, "X").Page(10).Ticks(10),
                                    PanelEdit("HorzEdit", 178, 20, 25, "X").Tab(2),
                                    PanelLabel("Label2", 8, 46, 50144),
                                    PanelBar("VertBar", 0, 60, 177, "Y").Page(10).Ticks(10),
                                    PanelEdit("VertEdit", 178, 60, 25, "Y").Tab(3),
                                }};
    return spec;
}

// The rank filters' two parameters, reached through MedianEffect's operations; the keys
// "first" and "second" stand for them, their ranges are the effect table's panel ranges.
const PanelSpec& MinMaxMedPanelSpec()
{
    static const PanelSpec spec{"TFxMinMaxMedDlg", 0, 210, 92,
                                {
                                    PanelLabel("Label2", 16, 4, 49592),
                                    PanelBar("HorzBar", 0, 20, 177, "first").Ticks(4),
                                    PanelEdit("HorzEdit", 178, 20, 25, "first").Tab(3),
                                    PanelLabel("Label1", 16, 46, 50154),
                                    PanelBar("VertBar", 0, 60, 177, "second").Ticks(4),
                                    PanelEdit("VertEdit", 178, 60, 25, "second").Tab(2),
                                }};
    return spec;
}

class RankPanelParams : public PanelParams {
public:
    explicit RankPanelParams(MedianEffect& effect) : m_fx(effect) {}
    bool Has(const char* key) const override { return Which(key) >= 0; }
    double Get(const char* key) const override
    {
        const int which = Which(key);
        return which == 0 ? m_fx.GetFirstParam() : which == 1 ? m_fx.GetSecondParam() : 0;
    }
    void Set(const char* key, double value) override
    {
        const auto v = static_cast<std::int32_t>(value);
        const int which = Which(key);
        if (which == 0)
            m_fx.SetFirstParam(v);
        else if (which == 1)
            m_fx.SetSecondParam(v);
    }
    bool Range(const char* key, int& min, int& max) const override
    {
        const int which = Which(key);
        auto* table = dynamic_cast<RankParamEffect*>(&m_fx);
        if (which < 0 || !table || table->Table().params.size() <= static_cast<std::size_t>(which)) {
            min = 0;
            max = MedianEffect::kMaxRadius;
            return which >= 0;
        }
        min = static_cast<int>(table->Table().params[static_cast<std::size_t>(which)].panelMin);
        max = static_cast<int>(table->Table().params[static_cast<std::size_t>(which)].panelMax);
        return true;
    }

private:
    static int Which(const char* key)
    {
        if (!key)
            return -1;
        return std::strcmp(key, "first") == 0 ? 0 : std::strcmp(key, "second") == 0 ? 1 : -1;
    }
    MedianEffect& m_fx;
};

const PanelSpec& NoiseSurpPanelSpec()
{
    static const PanelSpec spec{"TFxNoiseSurpDlg", 0, 208, 35,
                                {
                                    PanelLabel("Label1", 8, 8, 50049).Colon(),
                                    PanelBar("AmountBar", 64, 6, 117, "Amount").Ticks(10),
                                    PanelEdit("AmountEdit", 180, 6, 25, "Amount").Tab(1),
                                }};
    return spec;
}

const PanelSpec& NoiseSurpSelPanelSpec()
{
    static const PanelSpec spec{"TFxNoiseSurpSelDlg", 0, 208, 78,
                                {
                                    PanelLabel("Label1", 8, 8, 50195).Colon(),
                                    PanelBar("AmountBar", 0, 22, 177, "Amount").Ticks(10),
                                    PanelEdit("AmountEdit", 176, 22, 25, "Amount").Tab(1),
                                    PanelCheck("HighBox", 8, 56, 241, "HQ", 50003),
                                }};
    return spec;
}

// ---- Distortions ----------------------------------------------------------------------------------
// Their number edits act on every change (TIntEdit raises the change only for typed text).

const PanelSpec& DentBumpPanelSpec()
{
    static const PanelSpec spec{"TFxDentBumpDlg", 49369, 210, 78,
                                {
                                    PanelLabel("Label1", 4, 6, 49292),
                                    PanelLabel("Label2", 92, 6, 49368, 80).Right(),
                                    PanelBar("FaktorBar", 0, 24, 174, "Faktor").Page(10).Ticks(10),
                                    PanelEdit("FaktorEdit", 176, 24, 33, "Faktor").Tab(1).Every(),
                                    PanelCheck("HQBox", 8, 56, 150, "HQ", 49578),
                                }};
    return spec;
}

const PanelSpec& TwirlPanelSpec()
{
    static const PanelSpec spec{"TFxTwirlDlg", 50194, 208, 59,
                                {
                                    PanelLabel("Label1", 4, 8, 49695),
                                    PanelLabel("Label2", 104, 8, 49947, 100).Right(),
                                    PanelBar("FaktorBar", 0, 26, 208, "Factor").Page(10).Ticks(50),
                                }};
    return spec;
}

const PanelSpec& ConcentricWavesPanelSpec()
{
    static const PanelSpec spec{"TFxConcentricWavesDlg", 49653, 210, 128,
                                {
                                    PanelLabel("Label1", 8, 8, 50179).Colon(),
                                    PanelBar("WaveBar", 0, 24, 164, "Wave").Page(10).Ticks(5),
                                    PanelEdit("WaveEdit", 164, 24, 33, "Wave").Tab(3).Every(),
                                    PanelLabel("Label2", 8, 56, 49224).Colon(),
                                    PanelBar("AmpBar", 0, 72, 164, "Amplitude").Ticks(5),
                                    PanelEdit("AmpEdit", 164, 72, 33, "Amplitude").Tab(4).Every(),
                                    PanelCheck("HQBox", 8, 104, 150, "HQ", 49578),
                                }};
    return spec;
}

// One wave group: length, amplitude and phase, each a label, a bar and an edit in the box.
const PanelSpec& PlanarWavesPanelSpec()
{
    static const PanelSpec spec{
        "TFxPlanarWavesDlg",
        49415,
        208,
        289,
        {
            PanelGroup("GroupBox1", 4, 2, 200, 112, 49591),
            PanelLabel("Horizontal", 8, 20, 49667).In("GroupBox1"),
            PanelBar("HorzBar", 62, 16, 106, "HWL").Page(5).Ticks(10).In("GroupBox1"),
            PanelEdit("HorzEdit", 169, 16, 25, "HWL").Tab(1).Every().In("GroupBox1"),
            PanelLabel("Label2", 8, 52, 49224).Colon().In("GroupBox1"),
            PanelBar("HorzABar", 62, 48, 106, "HA").Page(5).Ticks(10).In("GroupBox1"),
            PanelEdit("HorzAEdit", 169, 48, 25, "HA").Tab(3).Every().In("GroupBox1"),
            PanelLabel("Label5", 8, 84, 49889).In("GroupBox1"),
            PanelBar("HorzOffsetBar", 62, 80, 106, "HOffset").Page(5).Ticks(10).In("GroupBox1"),
            PanelEdit("HorzOffsetEdit", 169, 80, 25, "HOffset").Tab(5).Every().In("GroupBox1"),
            PanelGroup("GroupBox2", 4, 118, 200, 112, 50153),
            PanelLabel("Label1", 8, 20, 49667).In("GroupBox2"),
            PanelBar("VertBar", 62, 16, 106, "VWL").Page(5).Ticks(10).In("GroupBox2"),
            PanelEdit("VertEdit", 169, 16, 25, "VWL").Tab(1).Every().In("GroupBox2"),
            PanelLabel("Label3", 8, 52, 49224).In("GroupBox2"),
            PanelBar("VertABar", 62, 48, 106, "VA").Page(5).Ticks(10).In("GroupBox2"),
            PanelEdit("VertAEdit", 169, 48, 25, "VA").Tab(3).Every().In("GroupBox2"),
            PanelLabel("Offset", 8, 84, 49889).In("GroupBox2"),
            PanelBar("VertOffsetBar", 62, 80, 106, "VOffset").Page(5).Ticks(10).In("GroupBox2"),
            PanelEdit("VertOffsetEdit", 169, 80, 25, "VOffset").Tab(5).Every().In("GroupBox2"),
            PanelLabel("Label4", 4, 241, 49930, 92).Right(),
            PanelCombo("BorderPixels", 100, 237, 104, "Border", 49999),
            PanelCheck("HQBox", 8, 266, 150, "HQ", 49578),
        }};
    return spec;
}

// ---- Lens effects ---------------------------------------------------------------------------------

const PanelSpec& BarrelPinPanelSpec()
{
    static const PanelSpec spec{"TFxBarrelPinDlg", 50086, 208, 102,
                                {
                                    PanelLabel("Label5", 0, 4, 50195, 60).Colon().Right(),
                                    PanelBar("HorzBar", 0, 20, 166, "Value").Page(10).Ticks(10),
                                    PanelEdit("HorzEdit", 168, 20, 33, "Value").Tab(1).Every(),
                                    PanelCheck("BorderBox", 8, 50, 190, "AvoidBorders", 49928),
                                    PanelLabel("Label7", 0, 80, 49568, 100).Right(),
                                    PanelColor("BackButton", 108, 74, "Color").ReloadAll(),
                                }};
    return spec;
}

// The vertical bar runs from 0 at the top to 45 at the bottom; the background keeps the alpha
// byte 0xFF with a chosen colour.
const PanelSpec& PerspectivePanelSpec()
{
    static const PanelSpec spec{"TFxPerspectiveDlg", 49888, 210, 128,
                                {
                                    PanelVertBar("RBar", 4, 4, 92, "Depth").Page(10).Ticks(5),
                                    PanelEdit("DepthEdit", 26, 98, 33, "Depth").Tab(1).Every(),
                                    PanelLiteral("Label1", 62, 100, "\xC2\xB0"),
                                    PanelRadio("FrontRadio", 64, 10, 140, "ToFront", 49778, 1),
                                    PanelRadio("BackRadio", 64, 32, 140, "ToFront", 49774, 0),
                                    PanelLabel("Label7", 64, 70, 49568, 80).Right(),
                                    PanelColor("BackButton", 150, 64, "BackgroundColor").Value(0xFF),
                                }};
    return spec;
}

const PanelSpec& ChromAbberPanelSpec()
{
    static const PanelSpec spec{"TFxChromAbberDlg", 49350, 208, 60,
                                {
                                    PanelLabel("Label1", 8, 12, 50195).Colon(),
                                    PanelBar("ValBar", 0, 32, 208, "Value").Ticks(16),
                                    PanelEdit("ValEdit", 168, 8, 29, "Value").Tab(1).Every(),
                                }};
    return spec;
}

// ---- Page flip ------------------------------------------------------------------------------------
// The edits are not loaded: they follow their bars. Each colour pick reloads every control.

const PanelSpec& FlipPagePanelSpec()
{
    static const PanelSpec spec{"TFxFlipPageDlg", 50004, 210, 222,
                                {
                                    PanelLabel("Label3", 8, 8, 49419),
                                    PanelSpeed("LTButton", 60, 4, "Edge", 1, 2),
                                    PanelSpeed("RTButton", 84, 4, "Edge", 1, 0),
                                    PanelSpeed("LBButton", 60, 27, "Edge", 1, 3),
                                    PanelSpeed("RBButton", 84, 27, "Edge", 1, 1),
                                    PanelLabel("Label4", 120, 4, 49956).Colon(),
                                    PanelRadio("HorzRadio", 120, 20, 88, "Vertical", 49582, 0),
                                    PanelRadio("VertRadio", 120, 38, 88, "Vertical", 50144, 1),
                                    PanelLabel("Label5", 8, 72, 49341).Colon(),
                                    PanelBar("HorzBar", 0, 92, 158, "Width").Page(10).Ticks(5),
                                    PanelEdit("WidthEdit", 160, 92, 33, "Width").Tab(4).Every().NotLoaded(),
                                    PanelLiteral("Label1", 196, 95, "%"),
                                    PanelLabel("Label6", 8, 118, 49579).Colon(),
                                    PanelBar("VertBar", 0, 136, 158, "Height").Page(10).Ticks(5),
                                    PanelEdit("HeightEdit", 160, 136, 33, "Height").Tab(5).Every().NotLoaded(),
                                    PanelLiteral("Label2", 196, 139, "%"),
                                    PanelLabel("Label7", 0, 172, 49568, 100).Right(),
                                    PanelColor("BackButton", 108, 166, "BackgroundColor").ReloadAll(),
                                    PanelLabel("Label8", 0, 200, 49970, 100).Colon().Right(),
                                    PanelColor("PaperButton", 108, 194, "PaperColor").ReloadAll(),
                                }};
    return spec;
}

// ---- Edges and lighting ---------------------------------------------------------------------------

const PanelSpec& EdgesPanelSpec()
{
    static const PanelSpec spec{"TFxEdgesDlg", 49626, 210, 162,
                                {
                                    PanelCheck("Konturen", 8, 4, 150, "Contour", 49647),
                                    PanelLabel("Label1", 8, 24, 49589),
                                    PanelBar("VertBar", 0, 40, 177, "Y").Ticks(1),
                                    PanelEdit("VertEdit", 178, 40, 25, "Y").Tab(4).Every(),
                                    PanelLabel("Label2", 8, 68, 50151),
                                    PanelBar("HorzBar", 0, 84, 177, "X").Ticks(1),
                                    PanelEdit("HorzEdit", 178, 84, 25, "X").Tab(5).Every(),
                                    PanelLabel("Label3", 8, 112, 49611),
                                    PanelBar("IntensBar", 0, 128, 177, "Intensity").Page(5).Ticks(10),
                                    PanelEdit("IntensEdit", 178, 128, 25, "Intensity").Tab(6).Every(),
                                }};
    return spec;
}

const PanelSpec& ReliefPanelSpec()
{
    static const PanelSpec spec{"TFxReliefDlg", 49950, 211, 166,
                                {
                                    PanelLabel("DistLabel", 8, 0, 50078).Colon(),
                                    PanelBar("DistBar", 0, 16, 176, "Distance").Ticks(1),
                                    PanelEdit("DistEdit", 176, 16, 25, "Distance").Tab(3).Every(),
                                    PanelLabel("DirLabel", 8, 40, 49956).Colon(),
                                    PanelBar("DirBar", 0, 56, 176, "Direction").Ticks(45),
                                    PanelEdit("DirEdit", 176, 56, 25, "Direction").Tab(4).Every(),
                                    PanelLabel("DegLabel", 203, 58, 49152),
                                    PanelRadioGroup("ModeGroup", 4, 84, 203, 78, "Mode", 49627),
                                }};
    return spec;
}

// The direction edit shows Direction / 100 and stores its value x 100; the light-intensity bar
// runs 1..100 beside its edit's 0..100; the gloss, depth, smoothing and reflection edits are not
// loaded and follow their bars.
const PanelSpec& EmbossPanelSpec()
{
    static const PanelSpec spec{
        "TFxEmbossDlg",
        49914,
        204,
        347,
        {
            PanelGroup("LightBox", 4, 0, 196, 196, 49678),
            PanelLabel("Label2", 8, 18, 49956).Colon().In("LightBox"),
            PanelEdit("DirEdit", 16, 40, 29, "Direction").Range(0, 360).Scale(100).Tab(2).Every().In("LightBox"),
            PanelLiteral("Label11", 47, 43, "\xC2\xB0").In("LightBox"),
            PanelDial("DirDial", 64, 24, "Direction").In("LightBox"),
            PanelLabel("Label3", 112, 18, 49680).Colon().In("LightBox"),
            PanelColor("ColorButton", 112, 38, "Color").In("LightBox"),
            PanelLabel("Label6", 8, 64, 49682).Colon().In("LightBox"),
            PanelBar("EnvBar", 4, 80, 150, "EnvLight").Range(1, 100).Ticks(10).In("LightBox"),
            PanelEdit("EnvEdit", 156, 80, 29, "EnvLight").Tab(1).Every().In("LightBox"),
            PanelLabel("Label4", 8, 104, 49536).In("LightBox"),
            PanelBar("GlanzBar", 4, 120, 150, "Glanz").Ticks(50).In("LightBox"),
            PanelEdit("GlanzEdit", 156, 120, 29, "Glanz").Tab(5).Every().NotLoaded().In("LightBox"),
            PanelLabel("Label9", 8, 144, 49433).Colon().In("LightBox"),
            PanelBar("InclBar", 4, 160, 150, "Inclination").Ticks(10).In("LightBox"),
            PanelEdit("InclEdit", 156, 160, 29, "Inclination").Tab(7).Every().In("LightBox"),
            PanelLiteral("Label12", 187, 163, "\xC2\xB0").In("LightBox"),
            PanelGroup("PropBox", 4, 200, 196, 146, 49445),
            PanelLabel("Label5", 8, 16, 50078).Colon().In("PropBox"),
            PanelBar("DepthBar", 4, 32, 150, "Depth").Ticks(10).In("PropBox"),
            PanelEdit("DepthEdit", 156, 32, 29, "Depth").Tab(1).Every().NotLoaded().In("PropBox"),
            PanelLabel("Label8", 8, 58, 49538).Colon().In("PropBox"),
            PanelBar("SmoothBar", 4, 74, 150, "Smooth").Ticks(10).In("PropBox"),
            PanelEdit("SmoothEdit", 156, 74, 29, "Smooth").Tab(3).Every().NotLoaded().In("PropBox"),
            PanelLabel("Label1", 8, 102, 50316).In("PropBox"),
            PanelBar("MetalBar", 4, 118, 150, "Metal").Ticks(16).In("PropBox"),
            PanelEdit("MetalEdit", 156, 118, 29, "Metal").Tab(5).Every().NotLoaded().In("PropBox"),
        }};
    return spec;
}

const PanelSpec& BumpMapPanelSpec()
{
    static const PanelSpec spec{
        "TFxBumpMapDlg",
        49348,
        195,
        381,
        {
            PanelGroup("PositionBox", 4, 0, 187, 150, 49908),
            PanelVertBar("VertBar", 8, 20, 110, "VertPos").Page(10).Ticks(10).In("PositionBox"),
            PanelLabel("Label1", 36, 22, 49813).In("PositionBox"),
            PanelLabel("Label2", 36, 116, 50116).In("PositionBox"),
            PanelMemo("Memo1", 60, 40, 120, 34, 49909).In("PositionBox"),
            PanelLabel("Label3", 72, 94, 49688).In("PositionBox"),
            PanelLabel("Label4", 120, 94, 49942, 60).Right().In("PositionBox"),
            PanelBar("HorzBar", 66, 112, 116, "HorzPos").Page(10).Ticks(10).In("PositionBox"),
            PanelGroup("PropBox", 4, 154, 187, 188, 49445),
            PanelLabel("Label5", 8, 16, 49343).In("PropBox"),
            PanelBar("WidthBar", 4, 30, 178, "LightWidth").Ticks(10).In("PropBox"),
            PanelLabel("Label6", 8, 58, 49581).In("PropBox"),
            PanelBar("HeightBar", 4, 72, 178, "LightHeight").Ticks(10).In("PropBox"),
            PanelLabel("Label7", 8, 100, 50109).In("PropBox"),
            PanelBar("RoughBar", 4, 114, 178, "Roughness").Ticks(10).In("PropBox"),
            PanelLabel("Label8", 8, 142, 49608).In("PropBox"),
            PanelBar("IntensBar", 4, 156, 178, "Intensity").Ticks(10).In("PropBox"),
            PanelCheck("MetallicBox", 8, 352, 80, "Metallic", 49746),
            PanelLabel("Lichtfarbe", 88, 354, 49680, 58).Right(),
            PanelColor("ColorButton", 152, 348, "Color"),
        }};
    return spec;
}

// ---- Makers ---------------------------------------------------------------------------------------

template <class Fx, const PanelSpec& (*Spec)()>
EffectPanel* MakeFilterTablePanel(InternEffect& effect)
{
    auto* fx = dynamic_cast<Fx*>(&effect);
    return fx ? new TablePanel(*fx, MakePanelParams(*fx), Spec()) : nullptr;
}

EffectPanel* MakeRankPanel(InternEffect& effect)
{
    auto* fx = dynamic_cast<MedianEffect*>(&effect);
    return fx ? new TFxMinMaxMedDlg(*fx) : nullptr;
}

EffectPanel* MakeRemoveSpotsPanel(InternEffect& effect)
{
    auto* fx = dynamic_cast<MedianEffect*>(&effect);
    if (!fx)
        return nullptr;
    auto* panel = new TFxMinMaxMedDlg(*fx);
    panel->AdaptToRemoveSpots();
    return panel;
}

EffectPanel* MakeBumpMapPanel(InternEffect& effect)
{
    auto* fx = dynamic_cast<FxBumpMap*>(&effect);
    return fx ? new TFxBumpMapDlg(*fx, MakePanelParams(*fx)) : nullptr;
}

struct FilterPanelMaker {
    EffectId id;
    EffectPanelMaker maker;
};

const FilterPanelMaker kFilterPanelMakers[] = {
    {EffectIdBlur, &MakeFilterTablePanel<FxBlur, &BlurPanelSpec>},
    {EffectIdGaussBlur, &MakeFilterTablePanel<FxGaussBlur, &GaussBlurPanelSpec>},
    {EffectIdGaussBlurSel, &MakeFilterTablePanel<FxGaussBlurSel, &GaussBlurSelPanelSpec>},
    {EffectIdMotionBlur, &MakeFilterTablePanel<FxMotionBlur, &MotionBlurPanelSpec>},
    {EffectIdZoomBlur, &MakeFilterTablePanel<FxZoomBlur, &ZoomBlurPanelSpec>},
    {EffectIdRotationBlur, &MakeFilterTablePanel<FxRotationBlur, &RotationBlurPanelSpec>},
    {EffectIdSharpen, &MakeFilterTablePanel<FxSharpen, &SharpenPanelSpec>},
    {EffectIdUnsharpMask, &MakeFilterTablePanel<FxUnsharpMask, &UnsharpMaskPanelSpec>},
    {EffectIdBiDirSharpen, &MakeFilterTablePanel<FxBiDirSharpen, &BiDirSharpenPanelSpec>},
    {EffectIdAddNoise, &MakeFilterTablePanel<FxAddNoise, &AddNoisePanelSpec>},
    {EffectIdRandomize, &MakeFilterTablePanel<FxRandomize, &RandomizePanelSpec>},
    {EffectIdMedian, &MakeRankPanel},
    {EffectIdMaximum, &MakeRankPanel},
    {EffectIdMinimum, &MakeRankPanel},
    {EffectIdRemoveSpots, &MakeRemoveSpotsPanel},
    {EffectIdNoiseSurp, &MakeFilterTablePanel<FxNoiseSurp, &NoiseSurpPanelSpec>},
    {EffectIdNoiseSurpSel, &MakeFilterTablePanel<FxNoiseSurpSel, &NoiseSurpSelPanelSpec>},
    {EffectIdDentBump, &MakeFilterTablePanel<FxDentBump, &DentBumpPanelSpec>},
    {EffectIdTwirl, &MakeFilterTablePanel<FxTwirl, &TwirlPanelSpec>},
    {EffectIdConcentricWaves, &MakeFilterTablePanel<FxConcentricWaves, &ConcentricWavesPanelSpec>},
    {EffectIdPlanarWaves, &MakeFilterTablePanel<FxPlanarWaves, &PlanarWavesPanelSpec>},
    {EffectIdBarrelPin, &MakeFilterTablePanel<FxBarrelPin, &BarrelPinPanelSpec>},
    {EffectIdPerspective, &MakeFilterTablePanel<FxPerspective, &PerspectivePanelSpec>},
    {EffectIdChromAbber, &MakeFilterTablePanel<FxChromAbber, &ChromAbberPanelSpec>},
    {EffectIdFlipPage, &MakeFilterTablePanel<FxFlipPage, &FlipPagePanelSpec>},
    {EffectIdEdges, &MakeFilterTablePanel<FxEdges, &EdgesPanelSpec>},
    {EffectIdRelief, &MakeFilterTablePanel<FxRelief, &ReliefPanelSpec>},
    {EffectIdEmboss, &MakeFilterTablePanel<FxEmboss, &EmbossPanelSpec>},
    {EffectIdBumpMap, &MakeBumpMapPanel},
};

} // namespace

// ---- Rank filters -------------------------------------------------------------------------------

TFxMinMaxMedDlg::TFxMinMaxMedDlg(MedianEffect& effect)
    : TablePanel(effect, std::make_unique<RankPanelParams>(effect), MinMaxMedPanelSpec())
{
}

void TFxMinMaxMedDlg::AdaptToRemoveSpots()
{
    for (const char* name : {"HorzBar", "VertBar"})
        if (auto* bar = Find<TTrackBar>(name))
            bar->SetMin(1);
    for (const char* name : {"HorzEdit", "VertEdit"})
        if (auto* edit = Find<TIntEdit>(name))
            edit->SetMin(1);
    if (auto* label = Find<TLabel>("Label2"))
        label->SetCaption(LoadGStr(49921).c_str());
    if (auto* label = Find<TLabel>("Label1"))
        label->SetCaption(LoadGStr(49541).c_str());
}

// ---- Bump map -----------------------------------------------------------------------------------

TFxBumpMapDlg::TFxBumpMapDlg(InternEffect& effect, std::unique_ptr<PanelParams> params)
    : TablePanel(effect, std::move(params), BumpMapPanelSpec())
{
}

void TFxBumpMapDlg::EnableColor()
{
    const bool metallic = Params().Get("Metallic") != 0;
    if (TControl* button = Control("ColorButton"))
        button->SetEnabled(metallic);
    if (TControl* label = Control("Lichtfarbe"))
        label->SetEnabled(metallic);
}

void TFxBumpMapDlg::AfterLoad()
{
    EnableColor();
}

void TFxBumpMapDlg::AfterStore(const PanelRow& row)
{
    if (row.key && std::strcmp(row.key, "Metallic") == 0)
        EnableColor();
}

// ---- Registration -------------------------------------------------------------------------------

void RegisterFilterPanels()
{
    for (const FilterPanelMaker& entry : kFilterPanelMakers)
        SetEffectPanelMaker(entry.id, entry.maker);
}

void UnregisterFilterPanels()
{
    for (const FilterPanelMaker& entry : kFilterPanelMakers)
        SetEffectPanelMaker(entry.id, nullptr);
}

const std::vector<EffectId>& FilterPanelEffects()
{
    static const std::vector<EffectId> ids = [] {
        std::vector<EffectId> all;
        for (const FilterPanelMaker& entry : kFilterPanelMakers)
            all.push_back(entry.id);
        return all;
    }();
    return ids;
}
