/*
 * Turns row tables into working effect panels and registers a maker for each effect id in its
 * table. The constructors look up the controls the base class built, and most panels need nothing
 * more, because the base class carries values between controls and parameters. The colour balance
 * puts its own parameter adapter in between, so one set of bars serves three tonal ranges, and
 * moves linked channels after a store. The gradient and deinterlace panels correct what is shown
 * after a load. A maker casts the effect to its concrete type before it builds the panel.
 */
#include "effectpanels/ColorEffectPanels.h"

#include <algorithm>

#include "effectpanels/EffectPanelRows.h"
#include "document/Gradient.h"
#include "effects/EffectPanelMakers.h"
#include "effects/FxColorBalance.h"
#include "effects/FxColorGradient.h"
#include "effects/FxColorize.h"
#include "effects/FxDeinterlace.h"
#include "effects/FxLevelBalance.h"
#include "effects/FxPixelize.h"
#include "effects/FxPosterize.h"
#include "effects/FxThreshold.h"
#include "effects/FxToneCurve.h"
#include "effectpanels/LevelsPanel.h"
#include "effectpanels/ToneCurvePanel.h"
#include "kit/GcCheckBox.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"

// ---- Threshold ---------------------------------------------------------------------------------

TFxThresholdDlg::TFxThresholdDlg(FxThreshold& effect) : TablePanel(effect, MakePanelParams(effect), FxThresholdPanelRows())
{
    // The base constructor has built the controls by now, so they can be found by name. These
    // strings must match the names in FxThresholdPanelRows(), and the type given to Find must fit
    // the kind of row.
    Label1 = Find<TLabel>("Label1");
    MinBar = Find<TTrackBar>("MinBar");
    MinEdit = Find<TIntEdit>("MinEdit");
    Label2 = Find<TLabel>("Label2");
    MaxBar = Find<TTrackBar>("MaxBar");
    MaxEdit = Find<TIntEdit>("MaxEdit");
    ThresholdLabel = Find<TLabel>("ThresholdLabel");
    ThresholdBar = Find<TTrackBar>("ThresholdBar");
    ThresholdEdit = Find<TIntEdit>("ThresholdEdit");
}

// ---- Posterize ---------------------------------------------------------------------------------

TFxPosterizeDlg::TFxPosterizeDlg(FxPosterize& effect) : TablePanel(effect, MakePanelParams(effect), FxPosterizePanelRows())
{
    Label1 = Find<TLabel>("Label1");
    LevelsBar = Find<TTrackBar>("LevelsBar");
    LevelsEdit = Find<TIntEdit>("LevelsEdit");
}

// ---- Colour balance ----------------------------------------------------------------------------

// The effect's parameters as the panel's rows reach them: the rows of the three channels name the
// shadows' shifts and reach the shifts of the range on show; what a store replaced is kept for
// the linked channels.
class TFxColorBalanceDlg::RangeParams : public PanelParams {
public:
    // Wraps the plain adapter of the same effect. It takes the effect itself because the base
    // class receives this object before the panel's own m_fx is set.
    explicit RangeParams(FxColorBalance& effect) : m_fx(effect), m_params(MakePanelParams(effect)) {}

    // Has, Get, Set, Range and Key all pass the place through Shown(), so limits and key belong to
    // the same shift as the value.
    bool Has(int param) const override { return m_params->Has(Shown(param)); }
    std::int64_t Get(int param) const override { return m_params->Get(Shown(param)); }
    void Set(int param, std::int64_t value) override
    {
        // Read before the store, or the old value would be lost. Every Set overwrites it, those
        // for linked channels included, so Before() has to be used before the next store.
        m_before = m_params->Get(Shown(param));
        m_params->Set(Shown(param), value);
    }
    bool Range(int param, int& min, int& max) const override { return m_params->Range(Shown(param), min, max); }
    const char* Key(int param) const override { return m_params->Key(Shown(param)); }

    // The value the last store replaced.
    std::int64_t Before() const { return m_before; }
    // The channel (0 red, 1 green, 2 blue) whose shadow shift is at a place of the table; -1: none.
    static int Channel(int param)
    {
        // Only the shadow shifts match, since those are what the channel rows name. The place of
        // keepLum or of a highlight shift gives -1 and is then used untranslated.
        for (int c = 0; c < 3; ++c)
            if (param == Place(0, c))
                return c;
        return -1;
    }
    // The place of a range's shift of a channel (range 0 shadows, 1 midtones, 2 highlights).
    static int Place(int range, int channel)
    {
        using P = ColorBalanceParams;
        const ParamTable<P>& table = FxColorBalance::Params();
        // Looked up in the table once, on the first call, and kept. Neither index is checked here:
        // callers must pass 0 to 2 for both.
        static const int places[3][3] = {
            {table.IndexOf(&P::lowRed), table.IndexOf(&P::lowGreen), table.IndexOf(&P::lowBlue)},
            {table.IndexOf(&P::medRed), table.IndexOf(&P::medGreen), table.IndexOf(&P::medBlue)},
            {table.IndexOf(&P::highRed), table.IndexOf(&P::highGreen), table.IndexOf(&P::highBlue)},
        };
        return places[range][channel];
    }

private:
    // Translates a row's place into the one really read or written. With range 2 on show, the
    // place of lowGreen is channel 1 and becomes that of highGreen. A range outside 0 to 2 is held
    // to the nearest end, which keeps Place() within its array.
    int Shown(int param) const
    {
        const int channel = Channel(param);
        return channel < 0 ? param : Place(std::clamp(m_fx.GetRange(), 0, 2), channel);
    }

    FxColorBalance& m_fx;
    std::unique_ptr<PanelParams> m_params;
    std::int64_t m_before = 0;
};

TFxColorBalanceDlg::TFxColorBalanceDlg(FxColorBalance& effect)
    : TablePanel(effect, std::make_unique<RangeParams>(effect), FxColorBalancePanelRows()), m_fx(effect)
{
    GroupBox = Find<TGroupBox>("GroupBox");
    GroupBox2 = Find<TGroupBox>("GroupBox2");
    Label1 = Find<TLabel>("Label1");
    Label2 = Find<TLabel>("Label2");
    Label3 = Find<TLabel>("Label3");
    const char* const barNames[3] = {"RedBar", "GreenBar", "BlueBar"};
    const char* const editNames[3] = {"RedEdit", "GreenEdit", "BlueEdit"};
    for (int c = 0; c < 3; ++c) {
        bars[c] = Find<TTrackBar>(barNames[c]);
        edits[c] = Find<TIntEdit>(editNames[c]);
    }
    ShadowRadio = Find<TRadioButton>("ShadowRadio");
    MediumRadio = Find<TRadioButton>("MediumRadio");
    LightsRadio = Find<TRadioButton>("LightsRadio");
    BrightBox = Find<TCheckBox>("BrightBox");

    // This row only reserves a place: the check box is made here from the row's text and bounds,
    // and set into the group box the row names as its parent. It has no owner, so m_link alone
    // frees it.
    const PanelRow& link = Spec().rows.at(RowIndex("LinkBox"));
    m_link = std::make_unique<GcCheckBox>(nullptr);
    m_link->SetCaption(LoadGStr(link.As<PanelCustomControl>()->text));
    m_link->SetBounds(link.left, link.top, link.width, link.height);
    m_link->SetParentWindow(Find<TWinControl>(link.parent));

    for (TRadioButton* radio : {ShadowRadio, MediumRadio, LightsRadio})
        radio->OnClick = [this](TObject*) { ShadowRadioClick(); };
    ShadowRadio->SetChecked(true);
}

TFxColorBalanceDlg::~TFxColorBalanceDlg()
{
    // The check box's host is a child of the group box: it goes while its parent still stands.
    m_link.reset();
}

TFxColorBalanceDlg::RangeParams& TFxColorBalanceDlg::Range() const
{
    // Valid only because the constructor hands the base class a RangeParams; another adapter there
    // would make this cast undefined.
    return static_cast<RangeParams&>(Params());
}

void TFxColorBalanceDlg::AfterLoad()
{
    // The range is no table parameter, so loading the rows does not set the radio buttons. The
    // clamp matches the one in Shown(), so the button agrees with the shifts on show.
    const int range = std::clamp(m_fx.GetRange(), 0, 2);
    (range == 0 ? ShadowRadio : range == 1 ? MediumRadio : LightsRadio)->SetChecked(true);
}

// Spreads a move to the linked channels. If red goes from 10 to 30, the move is 20: blue at -5
// becomes 15, while green at 90 stops at 100. Taking red back to 10 then leaves green at 80,
// because the part cut off at the limit is not remembered.
void TFxColorBalanceDlg::AfterStore(const PanelRow& row)
{
    const int channel = RangeParams::Channel(row.Param());
    // Rows that are no channel, such as the keepLum box, end here. The link is tested for null
    // because it is made only after the base class has built the rows.
    if (channel < 0 || !m_link || !m_link->IsChecked())
        return;
    // The move, from the value stored for the channel before (what its paired control showed).
    const std::int64_t d = Range().Get(row.Param()) - Range().Before();
    if (d == 0)
        return;
    for (int c = 0; c < 3; ++c) {
        if (c == channel)
            continue;
        // The shadow place is right whatever the range: Get and Set translate it, and the rows
        // carry it as their parameter.
        const int place = RangeParams::Place(0, c);
        const std::int64_t moved = std::clamp<std::int64_t>(Range().Get(place) + d, -100, 100);
        Range().Set(place, moved);
        // A bar and an edit share the place, so the loop goes on after the first match to show the
        // value in both.
        for (std::size_t i = 0; i < Spec().rows.size(); ++i)
            if (Spec().rows[i].Param() == place)
                ShowRow(i, moved);
    }
}

void TFxColorBalanceDlg::ShadowRadioClick()
{
    // A load sets the radio buttons from the effect; acting on that here would write the range
    // back in the middle of it.
    if (IsLoading())
        return;
    const int range = MediumRadio->Checked() ? 1 : LightsRadio->Checked() ? 2 : 0;
    if (range == m_fx.GetRange())
        return;
    // Shows the stored shifts of that range; nothing is stored and nobody is told.
    m_fx.SetRange(range);
    // Must follow SetRange, since the rows read their values through the effect's current range.
    UpdateControls();
}

// ---- Colorize ----------------------------------------------------------------------------------

TFxColorizeDlg::TFxColorizeDlg(FxColorize& effect) : TablePanel(effect, MakePanelParams(effect), FxColorizePanelRows())
{
    Label1 = Find<TLabel>("Label1");
    ColorButton = Find<TBitBtn>("ColorButton");
    // The button's face with a dark frame round the swatch.
    TBitmap* glyph = ColorButton->Glyph();
    glyph->SetSize(25, 17);
    TCanvas* canvas = glyph->Canvas();
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(TRect(0, 0, 25, 17));
    canvas->Brush()->SetColor(clBtnShadow);
    // The right and bottom edges are exclusive: the frame covers columns 2 to 22 and rows 1 to 15,
    // leaving 19 by 13 pixels inside.
    canvas->FrameRect(TRect(2, 1, 23, 16));
}

// ---- Colour gradient ---------------------------------------------------------------------------

TFxColorGradientDlg::TFxColorGradientDlg(FxColorGradient& effect)
    : TablePanel(effect, MakePanelParams(effect), FxColorGradientPanelRows()), m_fx(effect)
{
    Label1 = Find<TLabel>("Label1");
    ReverseBox = Find<TCheckBox>("ReverseBox");
    Label2 = Find<TLabel>("Label2");
    ModeBox = Find<TComboBox>("ModeBox");

    // The map's button: a glyph of the map over a checkerboard, a gradient picked into the map.
    const PanelRow& place = Spec().rows.at(RowIndex("GradientButton"));
    // The panel is both owner and parent, so it frees the button; GradientButton is only a pointer
    // to it.
    GradientButton = new TBitBtn(this);
    GradientButton->SetParent(this);
    GradientButton->SetBounds(place.left, place.top, place.width, place.height);
    if (place.tabOrder >= 0)
        GradientButton->SetTabOrder(place.tabOrder);
    GradientButton->Glyph()->SetPixelFormat(pf24bit);
    GradientButton->Glyph()->SetSize(kGlyphWidth, kGlyphHeight);
    GradientButton->OnClick = [this](TObject*) { GradientButtonClick(); };
    DrawGlyph();
}

void TFxColorGradientDlg::DrawGlyph()
{
    TBitmap* glyph = GradientButton->Glyph();
    // The loops below write a fixed 128 by 16 pixels straight into the scan lines, so a glyph of
    // another size is left alone.
    if (glyph->GetWidth() != kGlyphWidth || glyph->GetHeight() != kGlyphHeight)
        return;
    const ColorGradientParams p = m_fx.Values();
    for (int y = 0; y < kGlyphHeight; ++y) {
        auto* row = static_cast<std::uint8_t*>(glyph->ScanLine(y));
        for (int x = 0; x < kGlyphWidth; ++x) {
            // Column 0 shows entry 0, column 64 entry 128 and column 127 entry 255.
            const std::uint32_t entry = p.map[static_cast<std::size_t>(EntryOfColumn(x))];
            // The map holds red in its low byte; the display tables take 0x00RRGGBB.
            const std::uint32_t rgb = ((entry & 0xFFu) << 16) | (entry & 0xFF00u) | ((entry >> 16) & 0xFFu);
            const std::uint32_t shown = ToDisplayColor(rgb);
            // The top byte is transparency: 0 shows the pure colour, 255 only the checkerboard.
            const std::uint32_t t = entry >> 24;
            // Squares of 8 pixels: the upper and lower halves start in opposite phase.
            const std::uint32_t checker = ((x / 8 + y / 8) % 2 == 0) ? 255u : 136u;
            // A weighted mean, rounded down. With t 128, channel 200 and checker 136 it is (127 x
            // 200 + 128 x 136) / 255 = 167. The weights add up to 255, so the result fits a byte.
            const auto mix = [&](std::uint32_t channel) {
                return static_cast<std::uint8_t>(((255u - t) * channel + checker * t) / 255u);
            };
            std::uint8_t* px = row + 4 * x;
            px[0] = mix(shown & 0xFFu);
            px[1] = mix((shown >> 8) & 0xFFu);
            px[2] = mix((shown >> 16) & 0xFFu);
            px[3] = 0xFF;
        }
    }
    // The bottom-left pixel is the glyph's transparent colour: the button's own face.
    glyph->Canvas()->SetPixel(0, kGlyphHeight - 1, static_cast<TColor>(ColorToRGB(clBtnFace)));
    GradientButton->Invalidate();
}

void TFxColorGradientDlg::AfterLoad()
{
    // No row carries the map, so a load would otherwise leave the glyph showing the old one.
    DrawGlyph();
}

void TFxColorGradientDlg::GradientButtonClick()
{
    if (IsLoading())
        return;
    const GradientBase* gradient = PickGradient();
    // Without a gradient the map stays as it is and no notice goes out.
    if (!gradient)
        return;
    // Starts from the current values so that the reverse flag and the mode survive; only the map
    // is replaced.
    ColorGradientParams p = m_fx.Values();
    for (int i = 0; i < 256; ++i)
        p.map[static_cast<std::size_t>(i)] = gradient->ColorAt(0, 255, i);
    // Stored first, because DrawGlyph() reads the map back from the effect.
    m_fx.SetValues(p);
    DrawGlyph();
    NotifyChanged();
}

// ---- Pixelize ----------------------------------------------------------------------------------

TFxPixelizeDlg::TFxPixelizeDlg(FxPixelize& effect) : TablePanel(effect, MakePanelParams(effect), FxPixelizePanelRows())
{
    ColumnLabel = Find<TLabel>("ColumnLabel");
    xEdit = Find<TIntEdit>("xEdit");
    RowLabel = Find<TLabel>("RowLabel");
    yEdit = Find<TIntEdit>("yEdit");
}

// ---- Deinterlace -------------------------------------------------------------------------------

TFxDeinterlaceDlg::TFxDeinterlaceDlg(FxDeinterlace& effect)
    : TablePanel(effect, MakePanelParams(effect), FxDeinterlacePanelRows())
{
    Lines = Find<TRadioGroup>("Lines");
    Interpol = Find<TRadioGroup>("Interpol");
}

void TFxDeinterlaceDlg::AfterLoad()
{
    const std::size_t lines = RowIndex("Lines");
    const std::size_t interpol = RowIndex("Interpol");
    // Raw values need not be item numbers: a flag of 7 selects item 1 here, whereas an
    // interpolation of 2 selects item 0 below.
    ShowRow(lines, Params().Get(Spec().rows[lines].Param()) != 0 ? 1 : 0);
    ShowRow(interpol, Params().Get(Spec().rows[interpol].Param()) == 1 ? 1 : 0);
}

// ---- Registration ------------------------------------------------------------------------------

namespace {

// Gives makers for different panels one common signature. An effect of another type yields null
// instead of a panel. Nothing here keeps the new panel, so it passes to the caller.
template <class Fx, class Dlg>
EffectPanel* MakeColorEffectPanel(InternEffect& effect)
{
    auto* fx = dynamic_cast<Fx*>(&effect);
    return fx ? new Dlg(*fx) : nullptr;
}

struct ColorEffectPanelMaker {
    EffectId id;
    EffectPanelMaker maker;
};

// Registration and removal both walk this table, so a new panel needs one line here. The id must
// belong to the effect class named beside it, or the cast in the maker fails and no panel appears.
constexpr ColorEffectPanelMaker kColorEffectPanelMakers[] = {
    {EffectIdThreshold, &MakeColorEffectPanel<FxThreshold, TFxThresholdDlg>},
    {EffectIdPosterize, &MakeColorEffectPanel<FxPosterize, TFxPosterizeDlg>},
    {EffectIdDeinterlace, &MakeColorEffectPanel<FxDeinterlace, TFxDeinterlaceDlg>},
    {EffectIdPixelize, &MakeColorEffectPanel<FxPixelize, TFxPixelizeDlg>},
    {EffectIdToneCurve, &MakeColorEffectPanel<FxToneCurve, TFxToneCurveDlg>},
    {EffectIdColorGradient, &MakeColorEffectPanel<FxColorGradient, TFxColorGradientDlg>},
    {EffectIdColorBalance, &MakeColorEffectPanel<FxColorBalance, TFxColorBalanceDlg>},
    {EffectIdLevelBalance, &MakeColorEffectPanel<FxLevelBalance, TFxLevelBalanceDlg>},
    {EffectIdColorize, &MakeColorEffectPanel<FxColorize, TFxColorizeDlg>},
};

} // namespace

void RegisterColorEffectPanels()
{
    for (const ColorEffectPanelMaker& entry : kColorEffectPanelMakers)
        SetEffectPanelMaker(entry.id, entry.maker);
}

void UnregisterColorEffectPanels()
{
    // Clears the makers by id without checking who set them, so a maker put in later for one of
    // these ids goes too.
    for (const ColorEffectPanelMaker& entry : kColorEffectPanelMakers)
        SetEffectPanelMaker(entry.id, nullptr);
}
