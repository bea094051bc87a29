// The rows of the panels of the filters and distortions (the blurs, sharpening, noise, the rank
// filters, emboss, waves, twirl …).
#include "effectpanels/EffectPanelRows.h"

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
#include "effects/FxMedian.h"
#include "effects/FxMotionBlur.h"
#include "effects/FxNoiseSurp.h"
#include "effects/FxNoiseSurpSel.h"
#include "effects/FxPerspective.h"
#include "effects/FxPlanarWaves.h"
#include "effects/FxRandomize.h"
#include "effects/FxRelief.h"
#include "effects/FxRemoveSpots.h"
#include "effects/FxRotationBlur.h"
#include "effects/FxSharpen.h"
#include "effects/FxTwirl.h"
#include "effects/FxUnsharpMask.h"
#include "effects/FxZoomBlur.h"

// Builds the rows on the first call and hands out the same const object on every later one. A
// function-local static is initialised once even when several threads arrive together, and the
// reference stays good until the program's statics are destroyed. As the object is shared by its
// callers, nothing that belongs to one open panel may be kept in it.
const PanelSpec& FxBlurPanelRows()
{
    static const PanelSpec spec = [] {
        // The record type and the table have to describe the same filter: the rows name their
        // field as a member of BlurParams, while the maker is given the table of FxBlur. The maker
        // is gone once the lambda returns, so the finished rows have to stand on their own.
        const PanelRowMaker<BlurParams> p(FxBlur::Params());
        // The bar and the edit of a pair name the same member, so both work on one value: HorzBar
        // and HorzEdit on x, VertBar and VertEdit on y. The bars end at 8 + 161 = 169, the edits
        // begin at 170 and end at 195, inside the panel's 201. A braced list is evaluated from
        // left to right, so the rows are made in the order written.
        return PanelSpec{"TFxBlurDlg", 0, 201, 90,
                         {
                             PanelLabel("Label1", 10, 8, 49592),
                             p.Bar("HorzBar", 8, 20, 161, &BlurParams::x).Ticks(4),
                             p.Edit("HorzEdit", 170, 20, 25, &BlurParams::x).Tab(3),
                             PanelLabel("Label2", 8, 46, 50154),
                             p.Bar("VertBar", 8, 60, 161, &BlurParams::y).Ticks(4),
                             p.Edit("VertEdit", 170, 60, 25, &BlurParams::y).Tab(2),
                         }};
    }();
    return spec;
}

const PanelSpec& FxGaussBlurPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<GaussBlurParams> p(FxGaussBlur::Params());
        // The edit sits on the bar's line, 24 from the top: the bar ends at 161, the edit runs
        // from 168 to 168 + 33 = 201, and 9 of the panel's 210 stay free. Widening either control
        // has to keep these sums within 210.
        return PanelSpec{"TFxGaussBlurDlg", 0, 210, 53,
                         {
                             PanelLabel("RadiusLabel", 16, 8, 49921),
                             p.Bar("ValueBar", 0, 24, 161, &GaussBlurParams::radius).Page(16).Ticks(5),
                             p.Edit("ValueEdit", 168, 24, 33, &GaussBlurParams::radius).Tab(0),
                         }};
    }();
    return spec;
}

// Extends the layout of the plain Gaussian blur by a threshold pair, with a record and table of
// its own; a change to the radius row there does not reach this panel.
const PanelSpec& FxGaussBlurSelPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<GaussBlurSelParams> p(FxGaussBlurSel::Params());
        // The two blocks are 44 apart: labels at 4 and 48, bars and edits at 20 and 64. Only the
        // radius bar sets Page(16); the threshold bar leaves the page step unset and has Ticks(16)
        // instead, so the two 16s are not the same setting.
        return PanelSpec{"TFxGaussBlurSelDlg", 0, 210, 94,
                         {
                             PanelLabel("Label1", 16, 4, 49921).Colon(),
                             p.Bar("ValueBar", 4, 20, 165, &GaussBlurSelParams::radius).Page(16).Ticks(1),
                             p.Edit("ValueEdit", 173, 20, 33, &GaussBlurSelParams::radius).Tab(1),
                             PanelLabel("Label2", 16, 48, 49541).Colon(),
                             p.Bar("ThresBar", 4, 64, 165, &GaussBlurSelParams::threshold).Ticks(16),
                             p.Edit("ThresEdit", 173, 64, 33, &GaussBlurSelParams::threshold).Tab(3),
                         }};
    }();
    return spec;
}

// The number edits of the directional blurs act on every change of their text.
const PanelSpec& FxMotionBlurPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<MotionBlurParams> p(FxMotionBlur::Params());
        // Every() is what makes both edits act on each change of their text; an edit without it,
        // as in the Gaussian blur, does not ask for that. The degree sign is a PanelLiteral, given
        // as text instead of a number, and its two bytes are the UTF-8 form of U+00B0, escaped so
        // that the encoding of the source cannot alter it. It stands at 196, just past the edit's
        // end at 168 + 25 = 193.
        return PanelSpec{"TFxMotionBlurDlg", 0, 210, 103,
                         {
                             PanelLabel("Label1", 8, 8, 49466).Colon(),
                             p.Bar("DistBar", 0, 24, 169, &MotionBlurParams::distance).Ticks(8),
                             p.Edit("DistEdit", 168, 24, 25, &MotionBlurParams::distance).Tab(3).Every(),
                             PanelLabel("Label2", 8, 56, 49956).Colon(),
                             p.Bar("DegBar", 0, 72, 169, &MotionBlurParams::direction).Ticks(45),
                             p.Edit("DegEdit", 168, 72, 25, &MotionBlurParams::direction).Tab(2).Every(),
                             PanelLiteral("Label3", 196, 74, "\xC2\xB0"),
                         }};
    }();
    return spec;
}

// Pairs a strength, set by bar or edit, with a mode chosen from a list. The controls are called
// DistBar and DistEdit but write strength, so look at the member argument and not at the control's
// name when tracing a value.
const PanelSpec& FxZoomBlurPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<ZoomBlurParams> p(FxZoomBlur::Params());
        // The mode label starts at 16 and its combo at 80 on nearly the same line; the label sits
        // 4 lower (68 against 64) than the taller box. The combo ends at 80 + 105 = 185.
        return PanelSpec{"TFxZoomBlurDlg", 0, 210, 92,
                         {
                             PanelLabel("Label1", 16, 8, 50049).Colon(),
                             p.Bar("DistBar", 8, 24, 161, &ZoomBlurParams::strength).Ticks(5),
                             p.Edit("DistEdit", 168, 24, 33, &ZoomBlurParams::strength).Tab(2).Every(),
                             PanelLabel("Label2", 16, 68, 49763).Colon(),
                             p.Combo("ModeBox", 80, 64, 105, &ZoomBlurParams::mode, 49291),
                         }};
    }();
    return spec;
}

// Follows the zoom blur's arrangement, but on RotationBlurParams, where DistBar and DistEdit write
// amount.
const PanelSpec& FxRotationBlurPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<RotationBlurParams> p(FxRotationBlur::Params());
        // The combo's last argument is 49290 here and 49291 for the zoom blur. The two mode fields
        // belong to different records, so copying one combo row over the other needs both the
        // member and that number changed.
        return PanelSpec{"TFxRotationBlurDlg", 49398, 210, 96,
                         {
                             PanelLabel("Label1", 16, 8, 49288).Colon(),
                             p.Bar("DistBar", 0, 24, 177, &RotationBlurParams::amount).Ticks(5),
                             p.Edit("DistEdit", 176, 24, 25, &RotationBlurParams::amount).Tab(2).Every(),
                             PanelLabel("Label2", 16, 68, 49763).Colon(),
                             p.Combo("ModeBox", 80, 64, 107, &RotationBlurParams::mode, 49290),
                         }};
    }();
    return spec;
}

// Offers the strength through the bar alone; with no edit row there is no place to type a value.
const PanelSpec& FxSharpenPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<SharpenParams> p(FxSharpen::Params());
        // The three labels start 64 apart, at 24, 88 and 152, below a bar that runs from 24 to 24
        // + 153 = 177. They name regions along the bar and are bound to no field, so moving or
        // resizing the bar means moving them by hand.
        return PanelSpec{"TFxSharpenDlg", 0, 210, 51,
                         {
                             p.Bar("SharpenBar", 24, 8, 153, &SharpenParams::strength).Ticks(1),
                             PanelLabel("Label1", 24, 32, 49672),
                             PanelLabel("Label2", 88, 32, 49757),
                             PanelLabel("Label3", 152, 32, 50048),
                         }};
    }();
    return spec;
}

// Radius and threshold as two bar and edit pairs. Neither edit asks for Every(), unlike those of
// the directional blurs.
const PanelSpec& FxUnsharpMaskPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<UnsharpMaskParams> p(FxUnsharpMask::Params());
        // Both edits start at 176 and end at 176 + 29 = 205, which leaves 3 of the panel's 208.
        // Their Tab numbers follow the order of the rows here, 2 and then 3; the plain blur gives
        // 3 to its upper edit and 2 to its lower one, so the order cannot be assumed from panel to
        // panel.
        return PanelSpec{"TFxUnsharpMaskDlg", 0, 208, 83,
                         {
                             PanelLabel("Label1", 12, 2, 49921).Colon(),
                             p.Bar("ValueBar", 0, 16, 177, &UnsharpMaskParams::radius).Page(16).Ticks(2),
                             p.Edit("ValueEdit", 176, 16, 29, &UnsharpMaskParams::radius).Tab(2),
                             PanelLabel("Label2", 12, 40, 49541).Colon(),
                             p.Bar("ThresBar", 0, 56, 177, &UnsharpMaskParams::threshold).Ticks(16),
                             p.Edit("ThresEdit", 176, 56, 29, &UnsharpMaskParams::threshold).Tab(3),
                         }};
    }();
    return spec;
}

// A single bar on strength with a label under each end and no edit.
const PanelSpec& FxBiDirSharpenPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<BiDirSharpenParams> p(FxBiDirSharpen::Params());
        // The right-hand label is given a width of 80 and Right() so that its text ends with the
        // bar: 117 + 80 = 197 and 12 + 185 = 197. If the bar changes its place or width, the
        // label's start or width has to change with it.
        return PanelSpec{"TFxBiDirSharpenDlg", 0, 210, 51,
                         {
                             p.Bar("SharpenBar", 12, 8, 185, &BiDirSharpenParams::strength),
                             PanelLabel("Label1", 8, 32, 50176),
                             PanelLabel("Label3", 117, 32, 49976, 80).Right(),
                         }};
    }();
    return spec;
}

const PanelSpec& FxAddNoisePanelRows()
{
    using P = AddNoiseParams;
    // The alias P is a type, not a variable, so the lambda can use it without capturing anything.
    // The empty capture list also shows that the spec depends on no state of the call that happens
    // to build it.
    static const PanelSpec spec = [] {
        const PanelRowMaker<P> p(FxAddNoise::Params());
        // Labels share the line of their bars here instead of standing above them, so the bars
        // start at 56 to leave room and are only 121 wide, ending at 177. A longer label text has
        // 52 to fit in, from 4 to 56. The check box binds the coloured field under the control
        // name ColorBox.
        return PanelSpec{"TFxAddNoiseDlg", 0, 208, 84,
                         {
                             PanelLabel("Label1", 4, 8, 50049).Colon(),
                             p.Bar("AmountBar", 56, 6, 121, &P::amount).Ticks(10),
                             p.Edit("AmountEdit", 176, 6, 25, &P::amount).Tab(1),
                             PanelLabel("Label2", 4, 40, 49378).Colon(),
                             p.Bar("DensityBar", 56, 38, 121, &P::density).Ticks(10),
                             p.Edit("DensityEdit", 176, 34, 25, &P::density).Tab(2),
                             p.Check("ColorBox", 8, 66, 81, &P::coloured, 49478),
                         }};
    }();
    return spec;
}

// Two pairs for the x and y fields, laid out like those of the plain blur but with a record and
// table of their own.
const PanelSpec& FxRandomizePanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<RandomizeParams> p(FxRandomize::Params());
        // Both bars set Page(10) and Ticks(10), so the two axes respond alike; a change to one
        // should be made to the other. Each edit starts at 178, one past the bar's end at 177, and
        // ends at 203.
        return PanelSpec{"TFxRandomizeDlg", 0, 210, 93,
                         {
                             PanelLabel("Label1", 8, 4, 49582),
                             p.Bar("HorzBar", 0, 20, 177, &RandomizeParams::x).Page(10).Ticks(10),
                             p.Edit("HorzEdit", 178, 20, 25, &RandomizeParams::x).Tab(2),
                             PanelLabel("Label2", 8, 46, 50144),
                             p.Bar("VertBar", 0, 60, 177, &RandomizeParams::y).Page(10).Ticks(10),
                             p.Edit("VertEdit", 178, 60, 25, &RandomizeParams::y).Tab(3),
                         }};
    }();
    return spec;
}

// The one panel of the rank filters: median, maximum, minimum and spot removal share these rows
// (their records are RankParams with first and second at the same places of their tables); the
// panel reaches the two through MedianEffect's operations and takes each filter's panel ranges.
const PanelSpec& FxMedianPanelRows()
{
    static const PanelSpec spec = [] {
        // RankParams is the record of several filters, so the record type alone does not tell
        // which filter is meant; the table passed here does. These rows carry no Range() of their
        // own, which leaves the limits to that table.
        const PanelRowMaker<RankParams> p(FxMedian::Params());
        // The fields are called first and second because their meaning changes from filter to
        // filter: the labels give them a meaning, the binding does not. Label2 is the upper label
        // and Label1 the lower one, so code that looks labels up by name must not take the numbers
        // for an order.
        return PanelSpec{"TFxMinMaxMedDlg", 0, 210, 92,
                         {
                             PanelLabel("Label2", 16, 4, 49592),
                             p.Bar("HorzBar", 0, 20, 177, &RankParams::first).Ticks(4),
                             p.Edit("HorzEdit", 178, 20, 25, &RankParams::first).Tab(3),
                             PanelLabel("Label1", 16, 46, 50154),
                             p.Bar("VertBar", 0, 60, 177, &RankParams::second).Ticks(4),
                             p.Edit("VertEdit", 178, 60, 25, &RankParams::second).Tab(2),
                         }};
    }();
    return spec;
}

// The rank filters' panel (see the median's rows) with this filter's texts: radius and threshold.
const PanelSpec& FxRemoveSpotsPanelRows()
{
    static const PanelSpec spec = [] {
        // Passing FxRemoveSpots::Params() instead of the median's table is essential, and the
        // compiler would not notice a mix-up, as both makers use RankParams.
        const PanelRowMaker<RankParams> p(FxRemoveSpots::Params());
        // The class name, positions, members and Tab numbers match the median's rows; only the two
        // label numbers differ, 49921 and 49541. The two functions still build separate objects,
        // so a layout change has to be made in both places to keep the panels alike.
        return PanelSpec{"TFxMinMaxMedDlg", 0, 210, 92,
                         {
                             PanelLabel("Label2", 16, 4, 49921),
                             p.Bar("HorzBar", 0, 20, 177, &RankParams::first).Ticks(4),
                             p.Edit("HorzEdit", 178, 20, 25, &RankParams::first).Tab(3),
                             PanelLabel("Label1", 16, 46, 49541),
                             p.Bar("VertBar", 0, 60, 177, &RankParams::second).Ticks(4),
                             p.Edit("VertEdit", 178, 60, 25, &RankParams::second).Tab(2),
                         }};
    }();
    return spec;
}

// One amount on a single line, label first, then bar, then edit.
const PanelSpec& FxNoiseSurpPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<NoiseSurpParams> p(FxNoiseSurp::Params());
        // The line adds up as 64 + 117 = 181 for the bar and 180 + 25 = 205 for the edit, within
        // the panel's 208. The label starts at 8 and has to stay short of 64.
        return PanelSpec{"TFxNoiseSurpDlg", 0, 208, 35,
                         {
                             PanelLabel("Label1", 8, 8, 50049).Colon(),
                             p.Bar("AmountBar", 64, 6, 117, &NoiseSurpParams::amount).Ticks(10),
                             p.Edit("AmountEdit", 180, 6, 25, &NoiseSurpParams::amount).Tab(1),
                         }};
    }();
    return spec;
}

// Adds a yes-or-no field to the amount. It has its own record, NoiseSurpSelParams, so its amount
// is a different member from the one of the panel above.
const PanelSpec& FxNoiseSurpSelPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<NoiseSurpSelParams> p(FxNoiseSurpSel::Params());
        // The check box is named HighBox but switches the field strong. The amount's label moves
        // to a line of its own at 8, with the bar and edit at 22, so the bar can use 177 instead
        // of the 117 of the single-line panel.
        return PanelSpec{"TFxNoiseSurpSelDlg", 0, 208, 78,
                         {
                             PanelLabel("Label1", 8, 8, 50195).Colon(),
                             p.Bar("AmountBar", 0, 22, 177, &NoiseSurpSelParams::amount).Ticks(10),
                             p.Edit("AmountEdit", 176, 22, 25, &NoiseSurpSelParams::amount).Tab(1),
                             p.Check("HighBox", 8, 56, 241, &NoiseSurpSelParams::strong, 50003),
                         }};
    }();
    return spec;
}

// Places the light with one upright and one level bar in the first group, sets the surface with
// four bars in the second, and leaves the metallic switch and the colour below both. The numbers
// are set by bars alone, as there are no edits.
const PanelSpec& FxBumpMapPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<BumpMapParams> p(FxBumpMap::Params());
        // Rows marked In() are placed relative to their group: IntensBar at 156 in PropBox lands
        // at 154 + 156 = 310 on the panel. The group is found by its name as text, so renaming a
        // group means renaming it in each In() as well, which the compiler does not check. In
        // PropBox the blocks are 42 apart: labels at 16, 58, 100 and 142, each bar 14 lower.
        // PropBox ends at 154 + 188 = 342, and the controls without a group start after it, from
        // 348.
        return PanelSpec{
            "TFxBumpMapDlg",
            49348,
            195,
            381,
            {
                PanelGroup("PositionBox", 4, 0, 187, 150, 49908),
                p.VertBar("VertBar", 8, 20, 110, &BumpMapParams::vertPos).Page(10).Ticks(10).In("PositionBox"),
                PanelLabel("Label1", 36, 22, 49813).In("PositionBox"),
                PanelLabel("Label2", 36, 116, 50116).In("PositionBox"),
                PanelMemo("Memo1", 60, 40, 120, 34, 49909).In("PositionBox"),
                PanelLabel("Label3", 72, 94, 49688).In("PositionBox"),
                PanelLabel("Label4", 120, 94, 49942, 60).Right().In("PositionBox"),
                p.Bar("HorzBar", 66, 112, 116, &BumpMapParams::horzPos).Page(10).Ticks(10).In("PositionBox"),
                PanelGroup("PropBox", 4, 154, 187, 188, 49445),
                PanelLabel("Label5", 8, 16, 49343).In("PropBox"),
                p.Bar("WidthBar", 4, 30, 178, &BumpMapParams::lightWidth).Ticks(10).In("PropBox"),
                PanelLabel("Label6", 8, 58, 49581).In("PropBox"),
                p.Bar("HeightBar", 4, 72, 178, &BumpMapParams::lightHeight).Ticks(10).In("PropBox"),
                PanelLabel("Label7", 8, 100, 50109).In("PropBox"),
                p.Bar("RoughBar", 4, 114, 178, &BumpMapParams::roughness).Ticks(10).In("PropBox"),
                PanelLabel("Label8", 8, 142, 49608).In("PropBox"),
                p.Bar("IntensBar", 4, 156, 178, &BumpMapParams::intensity).Ticks(10).In("PropBox"),
                p.Check("MetallicBox", 8, 352, 80, &BumpMapParams::metallic, 49746),
                PanelLabel("Lichtfarbe", 88, 354, 49680, 58).Right(),
                p.Color("ColorButton", 152, 348, &BumpMapParams::color),
            }};
    }();
    return spec;
}

// A value by bar or edit, a border switch and a background colour.
const PanelSpec& FxBarrelPinPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<BarrelPinParams> p(FxBarrelPin::Params());
        // BorderBox is bound to avoidBorders, so a tick means that borders are avoided; code that
        // reads the control has to keep that sense. The colour's label is 100 wide and
        // right-aligned, ending 8 before the button at 108. The colour row also carries
        // ReloadAll(), which the plain colour rows of the bump map and emboss panels do not.
        return PanelSpec{"TFxBarrelPinDlg", 50086, 208, 102,
                         {
                             PanelLabel("Label5", 0, 4, 50195, 60).Colon().Right(),
                             p.Bar("HorzBar", 0, 20, 166, &BarrelPinParams::value).Page(10).Ticks(10),
                             p.Edit("HorzEdit", 168, 20, 33, &BarrelPinParams::value).Tab(1).Every(),
                             p.Check("BorderBox", 8, 50, 190, &BarrelPinParams::avoidBorders, 49928),
                             PanelLabel("Label7", 0, 80, 49568, 100).Right(),
                             p.Color("BackButton", 108, 74, &BarrelPinParams::color).ReloadAll(),
                         }};
    }();
    return spec;
}

// A single value whose edit stands beside the label, above the bar.
const PanelSpec& FxChromAbberPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<ChromAbberParams> p(FxChromAbber::Params());
        // With the edit moved up to 8, the bar at 32 can take the whole width, 208 of 208. The
        // edit ends at 168 + 29 = 197 and shares no line with the bar, so the two widths can be
        // changed independently.
        return PanelSpec{"TFxChromAbberDlg", 49350, 208, 60,
                         {
                             PanelLabel("Label1", 8, 12, 50195).Colon(),
                             p.Bar("ValBar", 0, 32, 208, &ChromAbberParams::value).Ticks(16),
                             p.Edit("ValEdit", 168, 8, 29, &ChromAbberParams::value).Tab(1).Every(),
                         }};
    }();
    return spec;
}

// Wave and amplitude pairs with a quality switch below. Both edits act on each change of their
// text, so a number passes through its partial values while it is typed: 25 is seen as 2 first.
const PanelSpec& FxConcentricWavesPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<ConcentricWavesParams> p(FxConcentricWaves::Params());
        // The blocks repeat every 48: labels at 8 and 56, bars and edits at 24 and 72, and the
        // check box takes the next place at 104. Only the wave bar sets Page(10).
        return PanelSpec{"TFxConcentricWavesDlg", 49653, 210, 128,
                         {
                             PanelLabel("Label1", 8, 8, 50179).Colon(),
                             p.Bar("WaveBar", 0, 24, 164, &ConcentricWavesParams::wave).Page(10).Ticks(5),
                             p.Edit("WaveEdit", 164, 24, 33, &ConcentricWavesParams::wave).Tab(3).Every(),
                             PanelLabel("Label2", 8, 56, 49224).Colon(),
                             p.Bar("AmpBar", 0, 72, 164, &ConcentricWavesParams::amplitude).Ticks(5),
                             p.Edit("AmpEdit", 164, 72, 33, &ConcentricWavesParams::amplitude).Tab(4).Every(),
                             p.Check("HQBox", 8, 104, 150, &ConcentricWavesParams::hq, 49578),
                         }};
    }();
    return spec;
}

// One factor between two end labels, plus a quality switch; the control and the field both spell
// it faktor, while the twirl's field is factor.
const PanelSpec& FxDentBumpPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<DentBumpParams> p(FxDentBump::Params());
        // The second label ends at 92 + 80 = 172, close to the bar's end at 174, and so names the
        // bar's far end. The edit reaches 176 + 33 = 209, one short of the panel's 210, so there
        // is no room to widen it without widening the panel.
        return PanelSpec{"TFxDentBumpDlg", 49369, 210, 78,
                         {
                             PanelLabel("Label1", 4, 6, 49292),
                             PanelLabel("Label2", 92, 6, 49368, 80).Right(),
                             p.Bar("FaktorBar", 0, 24, 174, &DentBumpParams::faktor).Page(10).Ticks(10),
                             p.Edit("FaktorEdit", 176, 24, 33, &DentBumpParams::faktor).Tab(1).Every(),
                             p.Check("HQBox", 8, 56, 150, &DentBumpParams::hq, 49578),
                         }};
    }();
    return spec;
}

// Three values and a contour switch; y comes before x in the list, and the Tab numbers 4, 5 and 6
// go down the panel in that order.
const PanelSpec& FxEdgesPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<EdgesParams> p(FxEdges::Params());
        // VertBar and VertEdit are bound to y, HorzBar and HorzEdit to x; swapping the members
        // would turn the effect's axes round without any compile error, as the names are plain
        // text. The blocks are 44 apart: labels at 24, 68 and 112, each with its bar and edit 16
        // lower, at 40, 84 and 128.
        return PanelSpec{"TFxEdgesDlg", 49626, 210, 162,
                         {
                             p.Check("Konturen", 8, 4, 150, &EdgesParams::contour, 49647),
                             PanelLabel("Label1", 8, 24, 49589),
                             p.Bar("VertBar", 0, 40, 177, &EdgesParams::y).Ticks(1),
                             p.Edit("VertEdit", 178, 40, 25, &EdgesParams::y).Tab(4).Every(),
                             PanelLabel("Label2", 8, 68, 50151),
                             p.Bar("HorzBar", 0, 84, 177, &EdgesParams::x).Ticks(1),
                             p.Edit("HorzEdit", 178, 84, 25, &EdgesParams::x).Tab(5).Every(),
                             PanelLabel("Label3", 8, 112, 49611),
                             p.Bar("IntensBar", 0, 128, 177, &EdgesParams::intensity).Page(5).Ticks(10),
                             p.Edit("IntensEdit", 178, 128, 25, &EdgesParams::intensity).Tab(6).Every(),
                         }};
    }();
    return spec;
}

// The direction edit shows Direction / 100 and stores its value x 100; the light-intensity bar
// runs 1..100 beside its edit's 0..100; the gloss, depth, smoothing and reflection edits are not
// loaded and follow their bars.
const PanelSpec& FxEmbossPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<EmbossParams> p(FxEmboss::Params());
        // Three places deal with the direction's scale: typing 90 stores 90 x 100 = 9000, and the
        // edit's limits of 0 and 360 therefore stand for 0 and 36000 in the field. The dial is
        // bound to the same field with no Scale(), so it has to deal with the stored hundredths.
        // Range() and Scale() belong together on the edit; changing one alone shifts the values
        // that reach the effect. LightBox ends at 196 and PropBox starts at 200, with its rows
        // counted from its own corner.
        return PanelSpec{
            "TFxEmbossDlg",
            49914,
            204,
            347,
            {
                PanelGroup("LightBox", 4, 0, 196, 196, 49678),
                PanelLabel("Label2", 8, 18, 49956).Colon().In("LightBox"),
                p.Edit("DirEdit", 16, 40, 29, &EmbossParams::direction).Range(0, 360).Scale(100).Tab(2).Every().In("LightBox"),
                PanelLiteral("Label11", 47, 43, "\xC2\xB0").In("LightBox"),
                p.Dial("DirDial", 64, 24, &EmbossParams::direction).In("LightBox"),
                PanelLabel("Label3", 112, 18, 49680).Colon().In("LightBox"),
                p.Color("ColorButton", 112, 38, &EmbossParams::color).In("LightBox"),
                PanelLabel("Label6", 8, 64, 49682).Colon().In("LightBox"),
                p.Bar("EnvBar", 4, 80, 150, &EmbossParams::envLight).Range(1, 100).Ticks(10).In("LightBox"),
                p.Edit("EnvEdit", 156, 80, 29, &EmbossParams::envLight).Tab(1).Every().In("LightBox"),
                PanelLabel("Label4", 8, 104, 49536).In("LightBox"),
                p.Bar("GlanzBar", 4, 120, 150, &EmbossParams::glanz).Ticks(50).In("LightBox"),
                p.Edit("GlanzEdit", 156, 120, 29, &EmbossParams::glanz).Tab(5).Every().NotLoaded().In("LightBox"),
                PanelLabel("Label9", 8, 144, 49433).Colon().In("LightBox"),
                p.Bar("InclBar", 4, 160, 150, &EmbossParams::inclination).Ticks(10).In("LightBox"),
                p.Edit("InclEdit", 156, 160, 29, &EmbossParams::inclination).Tab(7).Every().In("LightBox"),
                PanelLiteral("Label12", 187, 163, "\xC2\xB0").In("LightBox"),
                PanelGroup("PropBox", 4, 200, 196, 146, 49445),
                PanelLabel("Label5", 8, 16, 50078).Colon().In("PropBox"),
                p.Bar("DepthBar", 4, 32, 150, &EmbossParams::depth).Ticks(10).In("PropBox"),
                p.Edit("DepthEdit", 156, 32, 29, &EmbossParams::depth).Tab(1).Every().NotLoaded().In("PropBox"),
                PanelLabel("Label8", 8, 58, 49538).Colon().In("PropBox"),
                p.Bar("SmoothBar", 4, 74, 150, &EmbossParams::smooth).Ticks(10).In("PropBox"),
                p.Edit("SmoothEdit", 156, 74, 29, &EmbossParams::smooth).Tab(3).Every().NotLoaded().In("PropBox"),
                PanelLabel("Label1", 8, 102, 50316).In("PropBox"),
                p.Bar("MetalBar", 4, 118, 150, &EmbossParams::metal).Ticks(16).In("PropBox"),
                p.Edit("MetalEdit", 156, 118, 29, &EmbossParams::metal).Tab(5).Every().NotLoaded().In("PropBox"),
            }};
    }();
    return spec;
}

// Chooses the corner to turn, the direction, the size of the fold and two colours. The four corner
// buttons and the two radio buttons are several controls on one field each, every one carrying the
// value it stands for.
const PanelSpec& FxFlipPagePanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<FlipPageParams> p(FxFlipPage::Params());
        // The corner's value adds 2 for the left column and 1 for the lower row: RTButton is 0,
        // RBButton 1, LTButton 2 and LBButton 2 + 1 = 3. All four pass the same 1 before that
        // value. HorzBar writes width and VertBar writes height, while the field vertical belongs
        // to the radio buttons, 0 for HorzRadio and 1 for VertRadio. Both size edits are
        // NotLoaded(), so what they show comes from their bars.
        return PanelSpec{"TFxFlipPageDlg", 50004, 210, 222,
                         {
                             PanelLabel("Label3", 8, 8, 49419),
                             p.Speed("LTButton", 60, 4, &FlipPageParams::edge, 1, 2),
                             p.Speed("RTButton", 84, 4, &FlipPageParams::edge, 1, 0),
                             p.Speed("LBButton", 60, 27, &FlipPageParams::edge, 1, 3),
                             p.Speed("RBButton", 84, 27, &FlipPageParams::edge, 1, 1),
                             PanelLabel("Label4", 120, 4, 49956).Colon(),
                             p.Radio("HorzRadio", 120, 20, 88, &FlipPageParams::vertical, 49582, 0),
                             p.Radio("VertRadio", 120, 38, 88, &FlipPageParams::vertical, 50144, 1),
                             PanelLabel("Label5", 8, 72, 49341).Colon(),
                             p.Bar("HorzBar", 0, 92, 158, &FlipPageParams::width).Page(10).Ticks(5),
                             p.Edit("WidthEdit", 160, 92, 33, &FlipPageParams::width).Tab(4).Every().NotLoaded(),
                             PanelLiteral("Label1", 196, 95, "%"),
                             PanelLabel("Label6", 8, 118, 49579).Colon(),
                             p.Bar("VertBar", 0, 136, 158, &FlipPageParams::height).Page(10).Ticks(5),
                             p.Edit("HeightEdit", 160, 136, 33, &FlipPageParams::height).Tab(5).Every().NotLoaded(),
                             PanelLiteral("Label2", 196, 139, "%"),
                             PanelLabel("Label7", 0, 172, 49568, 100).Right(),
                             p.Color("BackButton", 108, 166, &FlipPageParams::background).ReloadAll(),
                             PanelLabel("Label8", 0, 200, 49970, 100).Colon().Right(),
                             p.Color("PaperButton", 108, 194, &FlipPageParams::paper).ReloadAll(),
                         }};
    }();
    return spec;
}

// The vertical bar runs from 0 at the top to 45 at the bottom; the background keeps the alpha
// byte 0xFF with a chosen colour.
const PanelSpec& FxPerspectivePanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<PerspectiveParams> p(FxPerspective::Params());
        // The upright bar's 92 is its height: it runs from 4 to 96, and the edit for the same
        // depth follows below it at 98. Both radio buttons write toFront, FrontRadio as 1 and
        // BackRadio as 0, so the pair must keep two different values or one choice could no longer
        // be told from the other.
        return PanelSpec{"TFxPerspectiveDlg", 49888, 210, 128,
                         {
                             p.VertBar("RBar", 4, 4, 92, &PerspectiveParams::depth).Page(10).Ticks(5),
                             p.Edit("DepthEdit", 26, 98, 33, &PerspectiveParams::depth).Tab(1).Every(),
                             PanelLiteral("Label1", 62, 100, "\xC2\xB0"),
                             p.Radio("FrontRadio", 64, 10, 140, &PerspectiveParams::toFront, 49778, 1),
                             p.Radio("BackRadio", 64, 32, 140, &PerspectiveParams::toFront, 49774, 0),
                             PanelLabel("Label7", 64, 70, 49568, 80).Right(),
                             p.Color("BackButton", 150, 64, &PerspectiveParams::background).Alpha(0xFF),
                         }};
    }();
    return spec;
}

// One wave group: length, amplitude and phase, each a label, a bar and an edit in the box.
const PanelSpec& FxPlanarWavesPanelRows()
{
    // All the numbers of both wave groups go through one record, with the prefix h for GroupBox1
    // and v for GroupBox2.
    static const PanelSpec spec = [] {
        const PanelRowMaker<PlanarWavesParams> p(FxPlanarWaves::Params());
        // The two groups hold the same layout, bars at 16, 48 and 80, and differ in their origin:
        // VertOffsetBar at 80 lands at 118 + 80 = 198 on the panel, HorzOffsetBar at 2 + 80 = 82.
        // Tab numbers repeat as 1, 3 and 5 in each group, so they only identify an edit together
        // with its group. GroupBox2 ends at 118 + 112 = 230, and the border list and quality
        // switch, which apply to both waves, follow outside the groups.
        return PanelSpec{
            "TFxPlanarWavesDlg",
            49415,
            208,
            289,
            {
                PanelGroup("GroupBox1", 4, 2, 200, 112, 49591),
                PanelLabel("Horizontal", 8, 20, 49667).In("GroupBox1"),
                p.Bar("HorzBar", 62, 16, 106, &PlanarWavesParams::hwl).Page(5).Ticks(10).In("GroupBox1"),
                p.Edit("HorzEdit", 169, 16, 25, &PlanarWavesParams::hwl).Tab(1).Every().In("GroupBox1"),
                PanelLabel("Label2", 8, 52, 49224).Colon().In("GroupBox1"),
                p.Bar("HorzABar", 62, 48, 106, &PlanarWavesParams::ha).Page(5).Ticks(10).In("GroupBox1"),
                p.Edit("HorzAEdit", 169, 48, 25, &PlanarWavesParams::ha).Tab(3).Every().In("GroupBox1"),
                PanelLabel("Label5", 8, 84, 49889).In("GroupBox1"),
                p.Bar("HorzOffsetBar", 62, 80, 106, &PlanarWavesParams::hoffset).Page(5).Ticks(10).In("GroupBox1"),
                p.Edit("HorzOffsetEdit", 169, 80, 25, &PlanarWavesParams::hoffset).Tab(5).Every().In("GroupBox1"),
                PanelGroup("GroupBox2", 4, 118, 200, 112, 50153),
                PanelLabel("Label1", 8, 20, 49667).In("GroupBox2"),
                p.Bar("VertBar", 62, 16, 106, &PlanarWavesParams::vwl).Page(5).Ticks(10).In("GroupBox2"),
                p.Edit("VertEdit", 169, 16, 25, &PlanarWavesParams::vwl).Tab(1).Every().In("GroupBox2"),
                PanelLabel("Label3", 8, 52, 49224).In("GroupBox2"),
                p.Bar("VertABar", 62, 48, 106, &PlanarWavesParams::va).Page(5).Ticks(10).In("GroupBox2"),
                p.Edit("VertAEdit", 169, 48, 25, &PlanarWavesParams::va).Tab(3).Every().In("GroupBox2"),
                PanelLabel("Offset", 8, 84, 49889).In("GroupBox2"),
                p.Bar("VertOffsetBar", 62, 80, 106, &PlanarWavesParams::voffset).Page(5).Ticks(10).In("GroupBox2"),
                p.Edit("VertOffsetEdit", 169, 80, 25, &PlanarWavesParams::voffset).Tab(5).Every().In("GroupBox2"),
                PanelLabel("Label4", 4, 241, 49930, 92).Right(),
                p.Combo("BorderPixels", 100, 237, 104, &PlanarWavesParams::border, 49999),
                p.Check("HQBox", 8, 266, 150, &PlanarWavesParams::hq, 49578),
            }};
    }();
    return spec;
}

// Distance and direction as pairs, and the mode as a framed set of choices held in one field.
const PanelSpec& FxReliefPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<ReliefParams> p(FxRelief::Params());
        // RadioGroup is a single row for all its choices, where the page flip and perspective
        // panels list one Radio row per value. It fills 4 to 207 across and 84 to 162 down, inside
        // the panel's 211 by 166. DegLabel starts at 203, just past the edit's end at 176 + 25 =
        // 201, so a wider edit would run into it.
        return PanelSpec{"TFxReliefDlg", 49950, 211, 166,
                         {
                             PanelLabel("DistLabel", 8, 0, 50078).Colon(),
                             p.Bar("DistBar", 0, 16, 176, &ReliefParams::distance).Ticks(1),
                             p.Edit("DistEdit", 176, 16, 25, &ReliefParams::distance).Tab(3).Every(),
                             PanelLabel("DirLabel", 8, 40, 49956).Colon(),
                             p.Bar("DirBar", 0, 56, 176, &ReliefParams::direction).Ticks(45),
                             p.Edit("DirEdit", 176, 56, 25, &ReliefParams::direction).Tab(4).Every(),
                             PanelLabel("DegLabel", 203, 58, 49152),
                             p.RadioGroup("ModeGroup", 4, 84, 203, 78, &ReliefParams::mode, 49627),
                         }};
    }();
    return spec;
}

// One bar on factor between two end labels, with no edit.
const PanelSpec& FxTwirlPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<TwirlParams> p(FxTwirl::Params());
        // The bar takes the full width of 208, and the right label ends near it at 104 + 100 =
        // 204. The left label has the space from 4 to 104, so a longer text there would meet the
        // area of the right one.
        return PanelSpec{"TFxTwirlDlg", 50194, 208, 59,
                         {
                             PanelLabel("Label1", 4, 8, 49695),
                             PanelLabel("Label2", 104, 8, 49947, 100).Right(),
                             p.Bar("FaktorBar", 0, 26, 208, &TwirlParams::factor).Page(10).Ticks(50),
                         }};
    }();
    return spec;
}
