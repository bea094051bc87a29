#include "effectpanels/ColorEffectPanels.h"

#include <algorithm>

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
#include "effectpanels/PanelControls.h"
#include "effectpanels/ToneCurvePanel.h"
#include "kit/GcCheckBox.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"

namespace {

void SetColorEffectClient(InternEffectPanel& panel, int width, int height)
{
    panel.SetClientWidth(width);
    panel.SetClientHeight(height);
    panel.SetCaption(panel.GetEffect().GetName().c_str());
}

// A label showing its string-table text as it stands.
TLabel* MakeColorEffectLabel(TWinControl& parent, TComponent* owner, const GString& text, int left, int top)
{
    auto* label = new TLabel(owner);
    label->SetParent(&parent);
    label->SetBounds(left, top, 160, 15);
    label->SetCaption(text.c_str());
    return label;
}

// A label whose right edge stays where its text ends, the text followed by a colon.
TLabel* MakeColorEffectRightLabel(InternEffectPanel& panel, int stringId, int left, int top, int right)
{
    GString text = LoadGStr(stringId);
    text += ":";
    TLabel* label = MakeColorEffectLabel(panel, &panel, text, left, top);
    label->SetAlignment(taRightJustify);
    label->SetBounds(left, top, right - left, 15);
    return label;
}

// A whole-number edit of 29 x 21, the width the threshold and colour-balance panels give it.
TIntEdit* MakeColorEffectNarrowEdit(InternEffectPanel& panel, TWinControl& parent, int left, int top, int min, int max)
{
    TIntEdit* edit = MakePanelIntEdit(panel, left, top, min, max);
    edit->SetParent(&parent);
    edit->SetBounds(left, top, 29, 21);
    return edit;
}

// The entries of a string-table list (CR LF between them).
void FillColorEffectItems(TStrings* items, int stringId)
{
    items->SetText(LoadGStr(stringId).c_str());
}

} // namespace

// ---- Threshold ---------------------------------------------------------------------------------

TFxThresholdDlg::TFxThresholdDlg(FxThreshold& effect) : InternEffectPanel(nullptr, effect), m_fx(effect)
{
    SetColorEffectClient(*this, 208, 133);
    Label1 = MakePanelLabel(*this, 49749, 4, 6);
    MinBar = MakePanelTrackBar(*this, -2, 22, 171, 0, 255, 16);
    MinEdit = MakeColorEffectNarrowEdit(*this, *this, 168, 22, 0, 255);
    Label2 = MakePanelLabel(*this, 49741, 4, 48);
    MaxBar = MakePanelTrackBar(*this, -2, 64, 171, 0, 255, 16);
    MaxEdit = MakeColorEffectNarrowEdit(*this, *this, 168, 64, 0, 255);
    ThresholdLabel = MakePanelLabel(*this, 49541, 4, 90);
    ThresholdBar = MakePanelTrackBar(*this, -2, 106, 171, 0, 256, 16);
    ThresholdEdit = MakeColorEffectNarrowEdit(*this, *this, 168, 106, 0, 255);
    MinBar->OnChange = [this](TObject*) { MinBarChange(); };
    MinEdit->OnChange = [this](TObject*) { MinEditChange(); };
    MaxBar->OnChange = [this](TObject*) { MaxBarChange(); };
    MaxEdit->OnChange = [this](TObject*) { MaxEditChange(); };
    ThresholdBar->OnChange = [this](TObject*) { ThresholdBarChange(); };
    ThresholdEdit->OnChange = [this](TObject*) { ThresholdEditChange(); };
}

void TFxThresholdDlg::LoadControls()
{
    const ThresholdParams p = m_fx.Values();
    MinBar->SetPosition(p.min);
    MinEdit->SetPosition(p.min);
    MaxBar->SetPosition(p.max);
    MaxEdit->SetPosition(p.max);
    ThresholdBar->SetPosition(p.threshold);
    ThresholdEdit->SetPosition(p.threshold);
}

void TFxThresholdDlg::Store(int which, int value)
{
    ThresholdParams p = m_fx.Values();
    (which == 0 ? p.min : which == 1 ? p.max : p.threshold) = value;
    m_fx.SetValues(p);
}

void TFxThresholdDlg::BarChange(int which, TTrackBar* bar, TIntEdit* edit)
{
    if (IsLoading() || m_mirroring)
        return;
    const int value = bar->Position();
    Store(which, value);
    {
        PanelMirrorScope mirror(m_mirroring);
        edit->SetPosition(value);
    }
    NotifyChanged();
}

void TFxThresholdDlg::EditChange(int which, TIntEdit* edit, TTrackBar* bar)
{
    // Only the user's own typing counts here.
    if (IsLoading() || m_mirroring || !edit->Modified())
        return;
    const int value = edit->Position();
    Store(which, value);
    {
        PanelMirrorScope mirror(m_mirroring);
        bar->SetPosition(value);
    }
    NotifyChanged();
}

void TFxThresholdDlg::MinBarChange() { BarChange(0, MinBar, MinEdit); }
void TFxThresholdDlg::MinEditChange() { EditChange(0, MinEdit, MinBar); }
void TFxThresholdDlg::MaxBarChange() { BarChange(1, MaxBar, MaxEdit); }
void TFxThresholdDlg::MaxEditChange() { EditChange(1, MaxEdit, MaxBar); }
void TFxThresholdDlg::ThresholdBarChange() { BarChange(2, ThresholdBar, ThresholdEdit); }
void TFxThresholdDlg::ThresholdEditChange() { EditChange(2, ThresholdEdit, ThresholdBar); }

// ---- Posterize ---------------------------------------------------------------------------------

TFxPosterizeDlg::TFxPosterizeDlg(FxPosterize& effect) : InternEffectPanel(nullptr, effect), m_fx(effect)
{
    SetColorEffectClient(*this, 210, 54);
    Label1 = MakeColorEffectLabel(*this, this, LoadGStr(50066), 4, 6);
    LevelsBar = MakePanelTrackBar(*this, 0, 24, 177, 2, 256, 16);
    LevelsBar->SetPosition(3);
    LevelsEdit = MakeColorEffectNarrowEdit(*this, *this, 176, 24, 2, 256);
    LevelsEdit->SetPosition(3);
    LevelsBar->OnChange = [this](TObject*) { LevelsBarChange(); };
    LevelsEdit->OnChange = [this](TObject*) { LevelsEditChange(); };
}

void TFxPosterizeDlg::LoadControls()
{
    const PosterizeParams p = m_fx.Values();
    LevelsBar->SetPosition(p.levels);
    LevelsEdit->SetPosition(p.levels);
}

void TFxPosterizeDlg::LevelsBarChange()
{
    if (IsLoading() || m_mirroring)
        return;
    PosterizeParams p = m_fx.Values();
    p.levels = LevelsBar->Position();
    m_fx.SetValues(p);
    {
        PanelMirrorScope mirror(m_mirroring);
        LevelsEdit->SetPosition(p.levels);
    }
    NotifyChanged();
}

void TFxPosterizeDlg::LevelsEditChange()
{
    if (IsLoading() || m_mirroring)
        return;
    PosterizeParams p = m_fx.Values();
    p.levels = LevelsEdit->Position();
    m_fx.SetValues(p);
    {
        PanelMirrorScope mirror(m_mirroring);
        LevelsBar->SetPosition(p.levels);
    }
    NotifyChanged();
}

// ---- Colour balance ----------------------------------------------------------------------------

namespace {

// The three shifts of a range: 0 shadows, 1 midtones, 2 highlights.
std::int32_t* BalanceRangeShifts(ColorBalanceParams& p, int range)
{
    return range == 1 ? &p.medRed : range == 2 ? &p.highRed : &p.lowRed;
}

} // namespace

TFxColorBalanceDlg::TFxColorBalanceDlg(FxColorBalance& effect) : InternEffectPanel(nullptr, effect), m_fx(effect)
{
    SetColorEffectClient(*this, 208, 290);
    GroupBox = new TGroupBox(this);
    GroupBox->SetParent(this);
    GroupBox->SetBounds(4, 4, 197, 169);
    GroupBox->SetCaption(LoadGStr(49477).c_str());
    // The texts as they stand: the first two carry their colon, the third has none.
    const int texts[3] = {49354, 49704, 49534};
    TLabel** labels[3] = {&Label1, &Label2, &Label3};
    for (int c = 0; c < 3; ++c) {
        const int y = 20 + 40 * c;
        *labels[c] = MakeColorEffectLabel(*GroupBox, this, LoadGStr(texts[c]), 16, y);
        bars[c] = MakePanelTrackBar(*this, 4, y + 12, 157, -100, 100, 16);
        bars[c]->SetParent(GroupBox);
        InternEffectPanel::HideTrackBarSelection(bars[c]->Handle());
        edits[c] = MakeColorEffectNarrowEdit(*this, *GroupBox, 160, y + 12, -100, 100);
        bars[c]->OnChange = [this, c](TObject*) { BarChange(c); };
        edits[c]->OnChange = [this, c](TObject*) { EditChange(c); };
    }
    m_link = std::make_unique<GcCheckBox>(nullptr);
    m_link->SetCaption(LoadGStr(49623));
    m_link->SetBounds(40, 140, 140, 23);
    m_link->SetParentWindow(GroupBox);

    GroupBox2 = new TGroupBox(this);
    GroupBox2->SetParent(this);
    GroupBox2->SetBounds(4, 180, 197, 105);
    GroupBox2->SetCaption(LoadGStr(49282).c_str());
    const int rangeTexts[3] = {49983, 49759, 49679};
    TRadioButton** radios[3] = {&ShadowRadio, &MediumRadio, &LightsRadio};
    for (int r = 0; r < 3; ++r) {
        auto* radio = new TRadioButton(this);
        radio->SetParent(GroupBox2);
        radio->SetBounds(16, 16 + 20 * r, 160, 17);
        radio->SetCaption(LoadGStr(rangeTexts[r]).c_str());
        radio->OnClick = [this](TObject*) { ShadowRadioClick(); };
        *radios[r] = radio;
    }
    ShadowRadio->SetChecked(true);
    BrightBox = new TCheckBox(this);
    BrightBox->SetParent(GroupBox2);
    BrightBox->SetBounds(40, 80, 150, 17);
    BrightBox->SetCaption(LoadGStr(49560).c_str());
    BrightBox->OnClick = [this](TObject*) { BrightBoxClick(); };
}

TFxColorBalanceDlg::~TFxColorBalanceDlg()
{
    // The check box's host is a child of the group box: it goes while its parent still stands.
    m_link.reset();
}

void TFxColorBalanceDlg::LoadControls()
{
    ColorBalanceParams p = m_fx.Values();
    BrightBox->SetChecked(p.keepLum);
    const int range = std::clamp(m_fx.GetRange(), 0, 2);
    const std::int32_t* shifts = BalanceRangeShifts(p, range);
    for (int c = 0; c < 3; ++c) {
        bars[c]->SetPosition(shifts[c]);
        edits[c]->SetPosition(shifts[c]);
    }
    (range == 0 ? ShadowRadio : range == 1 ? MediumRadio : LightsRadio)->SetChecked(true);
}

void TFxColorBalanceDlg::BarChange(int channel)
{
    if (IsLoading() || m_mirroring)
        return;
    Finish(channel, bars[channel]->Position(), true);
}

void TFxColorBalanceDlg::EditChange(int channel)
{
    // Only the user's own typing counts here.
    if (IsLoading() || m_mirroring || !edits[channel]->Modified())
        return;
    Finish(channel, edits[channel]->Position(), false);
}

void TFxColorBalanceDlg::Finish(int channel, int now, bool fromBar)
{
    const bool linked = m_link && m_link->IsChecked();
    ColorBalanceParams p = m_fx.Values();
    std::int32_t* shifts = BalanceRangeShifts(p, std::clamp(m_fx.GetRange(), 0, 2));
    // The move, from the value stored for the channel (what its paired control showed).
    const int d = now - shifts[channel];
    {
        PanelMirrorScope mirror(m_mirroring);
        if (fromBar)
            edits[channel]->SetPosition(now);
        else
            bars[channel]->SetPosition(now);
        shifts[channel] = now;
        for (int c = 0; linked && d != 0 && c < 3; ++c) {
            if (c == channel)
                continue;
            const int moved = std::clamp(shifts[c] + d, -100, 100);
            edits[c]->SetPosition(moved);
            bars[c]->SetPosition(moved);
            shifts[c] = moved;
        }
    }
    m_fx.SetValues(p);
    NotifyChanged();
}

void TFxColorBalanceDlg::ShadowRadioClick()
{
    if (IsLoading())
        return;
    const int range = MediumRadio->Checked() ? 1 : LightsRadio->Checked() ? 2 : 0;
    if (range == m_fx.GetRange())
        return;
    // Shows the stored shifts of that range; nothing is stored and nobody is told.
    m_fx.SetRange(range);
    UpdateControls();
}

void TFxColorBalanceDlg::BrightBoxClick()
{
    if (IsLoading())
        return;
    ColorBalanceParams p = m_fx.Values();
    p.keepLum = BrightBox->Checked();
    m_fx.SetValues(p);
    NotifyChanged();
}

// ---- Colorize ----------------------------------------------------------------------------------

TFxColorizeDlg::TFxColorizeDlg(FxColorize& effect) : InternEffectPanel(nullptr, effect), m_fx(effect)
{
    SetColorEffectClient(*this, 210, 46);
    Label1 = MakeColorEffectRightLabel(*this, 49477, 59, 16, 92);
    ColorButton = new TBitBtn(this);
    ColorButton->SetParent(this);
    ColorButton->SetBounds(96, 12, 29, 21);
    TBitmap* glyph = ColorButton->Glyph();
    glyph->SetSize(25, 17);
    TCanvas* canvas = glyph->Canvas();
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(TRect(0, 0, 25, 17));
    // A dark frame round the swatch.
    canvas->Brush()->SetColor(clBtnShadow);
    canvas->FrameRect(TRect(2, 1, 23, 16));
    ColorButton->OnClick = [this](TObject*) { ColorButtonClick(); };
}

void TFxColorizeDlg::PaintSwatch()
{
    PaintColorSwatch(*ColorButton->Glyph(), static_cast<std::uint32_t>(m_fx.Values().color) & 0xFFFFFFu);
    ColorButton->Invalidate();
}

void TFxColorizeDlg::LoadControls()
{
    PaintSwatch();
}

void TFxColorizeDlg::ColorButtonClick()
{
    if (IsLoading())
        return;
    ColorizeParams p = m_fx.Values();
    std::uint32_t chosen = 0;
    if (!PickColor(static_cast<std::uint32_t>(p.color) & 0xFFFFFFu, chosen))
        return;
    // A colour confirmed in the dialog comes back with its top byte set.
    p.color = static_cast<std::int32_t>(chosen | 0xFF000000u);
    m_fx.SetValues(p);
    PaintSwatch();
    NotifyChanged();
}

// ---- Colour gradient ---------------------------------------------------------------------------

TFxColorGradientDlg::TFxColorGradientDlg(FxColorGradient& effect) : InternEffectPanel(nullptr, effect), m_fx(effect)
{
    SetColorEffectClient(*this, 208, 103);
    Label1 = MakeColorEffectLabel(*this, this, LoadGStr(49486), 16, 8);
    GradientButton = new TBitBtn(this);
    GradientButton->SetParent(this);
    GradientButton->SetBounds(8, 24, 140, 25);
    GradientButton->Glyph()->SetPixelFormat(pf24bit);
    GradientButton->Glyph()->SetSize(kGlyphWidth, kGlyphHeight);
    GradientButton->OnClick = [this](TObject*) { GradientButtonClick(); };
    ReverseBox = new TCheckBox(this);
    ReverseBox->SetParent(this);
    // Wider than designed: the text would be cut off at 113 pixels.
    ReverseBox->SetBounds(16, 56, 180, 17);
    ReverseBox->SetCaption(LoadGStr(50135).c_str());
    ReverseBox->OnClick = [this](TObject*) { ReverseBoxClick(); };
    Label2 = MakeColorEffectLabel(*this, this, LoadGStr(49434), 8, 80);
    Label2->SetWidth(88);
    ModeBox = new TComboBox(this);
    ModeBox->SetParent(this);
    ModeBox->SetStyle(csDropDownList);
    ModeBox->SetBounds(96, 76, 105, 21);
    FillColorEffectItems(ModeBox->Items(), 49559);
    ModeBox->SetItemIndex(0);
    ModeBox->OnChange = [this](TObject*) { ModeBoxChange(); };
    DrawGlyph();
}

void TFxColorGradientDlg::DrawGlyph()
{
    TBitmap* glyph = GradientButton->Glyph();
    if (glyph->GetWidth() != kGlyphWidth || glyph->GetHeight() != kGlyphHeight)
        return;
    const ColorGradientParams p = m_fx.Values();
    for (int y = 0; y < kGlyphHeight; ++y) {
        auto* row = static_cast<std::uint8_t*>(glyph->ScanLine(y));
        for (int x = 0; x < kGlyphWidth; ++x) {
            const std::uint32_t entry = p.map[static_cast<std::size_t>(EntryOfColumn(x))];
            // The map holds red in its low byte; the display tables take 0x00RRGGBB.
            const std::uint32_t rgb = ((entry & 0xFFu) << 16) | (entry & 0xFF00u) | ((entry >> 16) & 0xFFu);
            const std::uint32_t shown = ToDisplayColor(rgb);
            const std::uint32_t t = entry >> 24;
            // Squares of 8 pixels: the upper and lower halves start in opposite phase.
            const std::uint32_t checker = ((x / 8 + y / 8) % 2 == 0) ? 255u : 136u;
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

void TFxColorGradientDlg::LoadControls()
{
    const ColorGradientParams p = m_fx.Values();
    DrawGlyph();
    ModeBox->SetItemIndex(p.mode >= 0 && p.mode < ModeBox->Items()->Count() ? p.mode : -1);
    ReverseBox->SetChecked(p.reverse);
}

void TFxColorGradientDlg::GradientButtonClick()
{
    if (IsLoading())
        return;
    const GradientBase* gradient = PickGradient();
    if (!gradient)
        return;
    ColorGradientParams p = m_fx.Values();
    for (int i = 0; i < 256; ++i)
        p.map[static_cast<std::size_t>(i)] = gradient->ColorAt(0, 255, i);
    m_fx.SetValues(p);
    DrawGlyph();
    NotifyChanged();
}

void TFxColorGradientDlg::ReverseBoxClick()
{
    if (IsLoading())
        return;
    ColorGradientParams p = m_fx.Values();
    p.reverse = ReverseBox->Checked();
    m_fx.SetValues(p);
    NotifyChanged();
}

void TFxColorGradientDlg::ModeBoxChange()
{
    if (IsLoading() || ModeBox->ItemIndex() < 0)
        return;
    ColorGradientParams p = m_fx.Values();
    p.mode = ModeBox->ItemIndex();
    m_fx.SetValues(p);
    NotifyChanged();
}

// ---- Pixelize ----------------------------------------------------------------------------------

TFxPixelizeDlg::TFxPixelizeDlg(FxPixelize& effect) : InternEffectPanel(nullptr, effect), m_fx(effect)
{
    SetColorEffectClient(*this, 210, 64);
    ColumnLabel = MakeColorEffectRightLabel(*this, 50030, 40, 12, 108);
    xEdit = MakePanelIntEdit(*this, 112, 8, 1, 200);
    xEdit->SetPosition(5);
    RowLabel = MakeColorEffectRightLabel(*this, 50209, 49, 36, 108);
    yEdit = MakePanelIntEdit(*this, 112, 32, 1, 200);
    yEdit->SetPosition(5);
    xEdit->OnChange = [this](TObject*) { xEditChange(); };
    yEdit->OnChange = [this](TObject*) { yEditChange(); };
}

void TFxPixelizeDlg::LoadControls()
{
    const PixelizeParams p = m_fx.Values();
    xEdit->SetPosition(p.x);
    yEdit->SetPosition(p.y);
}

void TFxPixelizeDlg::xEditChange()
{
    if (IsLoading())
        return;
    PixelizeParams p = m_fx.Values();
    p.x = xEdit->Position();
    m_fx.SetValues(p);
    NotifyChanged();
}

void TFxPixelizeDlg::yEditChange()
{
    if (IsLoading())
        return;
    PixelizeParams p = m_fx.Values();
    p.y = yEdit->Position();
    m_fx.SetValues(p);
    NotifyChanged();
}

// ---- Deinterlace -------------------------------------------------------------------------------

TFxDeinterlaceDlg::TFxDeinterlaceDlg(FxDeinterlace& effect) : InternEffectPanel(nullptr, effect), m_fx(effect)
{
    SetColorEffectClient(*this, 205, 138);
    Lines = new TRadioGroup(this);
    Lines->SetParent(this);
    Lines->SetBounds(4, 4, 197, 61);
    Lines->SetCaption(LoadGStr(50208).c_str());
    FillColorEffectItems(Lines->Items(), 50256);
    Interpol = new TRadioGroup(this);
    Interpol->SetParent(this);
    Interpol->SetBounds(4, 72, 197, 61);
    Interpol->SetCaption(LoadGStr(49609).c_str());
    FillColorEffectItems(Interpol->Items(), 49635);
    Lines->OnClick = [this](TObject*) { LinesClick(); };
    Interpol->OnClick = [this](TObject*) { InterpolClick(); };
}

void TFxDeinterlaceDlg::LoadControls()
{
    const DeinterlaceParams p = m_fx.Values();
    // Shown as the effect acts: any odd flag replaces the odd rows, only 1 interpolates.
    Lines->SetItemIndex(p.odd != 0 ? 1 : 0);
    Interpol->SetItemIndex(p.interp == 1 ? 1 : 0);
}

void TFxDeinterlaceDlg::LinesClick()
{
    if (IsLoading() || Lines->ItemIndex() < 0)
        return;
    DeinterlaceParams p = m_fx.Values();
    p.odd = Lines->ItemIndex();
    m_fx.SetValues(p);
    NotifyChanged();
}

void TFxDeinterlaceDlg::InterpolClick()
{
    if (IsLoading() || Interpol->ItemIndex() < 0)
        return;
    DeinterlaceParams p = m_fx.Values();
    p.interp = Interpol->ItemIndex();
    m_fx.SetValues(p);
    NotifyChanged();
}

// ---- Registration ------------------------------------------------------------------------------

namespace {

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
    for (const ColorEffectPanelMaker& entry : kColorEffectPanelMakers)
        SetEffectPanelMaker(entry.id, nullptr);
}
