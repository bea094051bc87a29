/*
 * Edits low and high levels for input and output, and a gamma, for one chosen channel at a time,
 * next to a histogram of the layer's picture. The panel's rows give each control its place and
 * name the parameter it writes. A user's change goes from the control's handler into a copy of the
 * effect's parameters, back with SetValues, then to the paired controls under the mirroring flag,
 * and last to NotifyChanged. Loading runs the other way, from the effect through AfterLoad into
 * the controls. Choosing another channel stores the selector and reloads the controls, with no
 * notice of a change.
 */
#include "effectpanels/LevelsPanel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "effectpanels/EffectPanelRows.h"
#include "controls/GradientBar.h"
#include "controls/HiLoBar.h"
#include "controls/Histogram.h"
#include "document/Layer.h"
#include "document/PixMapARGB32.h"
#include "effects/FxLevelBalance.h"
#include "effectpanels/PanelControls.h"
#include "effectpanels/PanelPipette.h"
#include "kit/GcButton.h"
#include "kit/TFloatEdit.h"
#include "kit/TIntEdit.h"
#include "kit/XCustomControl.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace {

// These numbers index the row name tables, EditOf and UpDownOf alike, so all of them must keep one
// order. Each high end directly follows its low end, because BarChange reaches it as low + 1.
constexpr int kLevelsInLow = 0;
constexpr int kLevelsInHigh = 1;
constexpr int kLevelsOutLow = 2;
constexpr int kLevelsOutHigh = 3;

// The edit rows in the order of `which` (0 InLow, 1 InHigh, 2 OutLow, 3 OutHigh), their arrows'.
const char* const kLevelsEditRows[4] = {"InLowEdit", "InHiEdit", "OutLowEdit", "OutHiEdit"};
const char* const kLevelsArrowRows[4] = {"InLowEditA", "InHiEditA", "OutLowEditA", "OutHiEditA"};

// The result is never null, so callers use it unchecked. The constructor looks up every row name
// used in this code, so a missing row shows when the panel is made, not at a later click.
const PanelRow& LevelsRow(const TablePanel& panel, const char* name)
{
    const PanelRow* row = panel.FindRow(name);
    if (!row)
        throw std::logic_error("the levels panel's rows lack a row its code makes a control at");
    return *row;
}

// What the panel's code reads of the place of a control it makes.
const PanelCustomControl& LevelsFields(const TablePanel& panel, const char* name)
{
    // As gives null for a row of another kind; only a custom control's row carries the range, text
    // and parameter places read here.
    const PanelCustomControl* fields = LevelsRow(panel, name).As<PanelCustomControl>();
    if (!fields)
        throw std::logic_error("the levels panel's rows give a control its code makes a row of another kind");
    return *fields;
}

// The maker takes only the place and the limits, so the row's width and height are set afterwards.
// The edit is then adopted under its row name.
TIntEdit* MakeLevelsEdit(TablePanel& panel, const char* name)
{
    const PanelRow& row = LevelsRow(panel, name);
    const PanelRange& range = LevelsFields(panel, name).range;
    TIntEdit* edit = MakePanelIntEdit(panel, row.left, row.top, range.min, range.max);
    edit->SetBounds(row.left, row.top, row.width, row.height);
    panel.AdoptCustom(name, edit);
    return edit;
}

// The edit must exist already, since the arrows are tied to it here. The arrows take the range of
// their own row, which need not equal the edit's; AfterLoad clamps for that reason.
TUpDown* MakeLevelsUpDown(TablePanel& panel, const char* name, TIntEdit* edit)
{
    const PanelRow& row = LevelsRow(panel, name);
    auto* arrows = new TUpDown(&panel);
    arrows->SetParent(&panel);
    arrows->SetBounds(row.left, row.top, row.width, row.height);
    arrows->SetMin(LevelsFields(panel, name).range.min);
    arrows->SetMax(LevelsFields(panel, name).range.max);
    arrows->SetAssociate(edit);
    panel.AdoptCustom(name, arrows);
    return arrows;
}

THiLoBar* MakeLevelsBar(TablePanel& panel, const char* name)
{
    const PanelRow& row = LevelsRow(panel, name);
    auto* bar = new THiLoBar(&panel);
    bar->SetParent(&panel);
    bar->SetBounds(row.left, row.top, row.width, row.height);
    panel.AdoptCustom(name, bar);
    return bar;
}

} // namespace

// The bar is logarithmic, 100 steps to a factor of ten: gamma 0.1 is position 0, 1 is 100 and 10
// is 200. A gamma of 0.25 gives 39.79, plus 0.5 is 40.29, cut to 40.
int TFxLevelBalanceDlg::GammaBarPosition(double gamma)
{
    // log10 of 0 or less has no integer value: the bar rests at its minimum.
    if (!(gamma > 0))
        return 0;
    // The clamp works on the double, before the cast, because converting a value outside the range
    // of int is undefined. Gamma 0.05 comes to -29 and rests at 0.
    const double position = std::trunc(std::log10(gamma * 10) * 100 + 0.5);
    return static_cast<int>(std::clamp(position, 0.0, 200.0));
}

// The inverse of GammaBarPosition, exact only to one step: position 100 gives 1, but 40 gives
// about 0.2512, not the 0.25 that led to it.
double TFxLevelBalanceDlg::GammaOfBar(int position)
{
    return std::pow(10.0, position * 0.01) * 0.1;
}

TFxLevelBalanceDlg::TFxLevelBalanceDlg(FxLevelBalance& effect)
    : TablePanel(effect, MakePanelParams(effect), FxLevelBalancePanelRows()), m_fx(effect)
{
    Label1 = Find<TLabel>("Label1");
    Label2 = Find<TLabel>("Label2");
    Label3 = Find<TLabel>("Label3");
    GammaLabel = Find<TLabel>("GammaLabel");

    // The item index is stored as the channel selector, so the lines of the row's text must stay
    // in the order AfterLoad expects: 0 gray, 1 red, 2 green, 3 blue.
    const PanelRow& channel = LevelsRow(*this, "Channel");
    Channel = new TComboBox(this);
    Channel->SetParent(this);
    Channel->SetStyle(csDropDownList);
    Channel->SetBounds(channel.left, channel.top, channel.width, channel.height);
    Channel->Items()->SetText(LoadGStr(LevelsFields(*this, "Channel").text).c_str());
    Channel->SetItemIndex(0);
    Channel->OnChange = [this](TObject*) { ChannelChange(); };
    AdoptCustom("Channel", Channel);
    const PanelRow& pipette = LevelsRow(*this, "PipetteButton");
    // Made before the row is adopted, because PipetteButton() gives null until m_pipette is set.
    m_pipette = std::make_unique<PanelPipette>(*this, pipette.left, pipette.top);
    AdoptCustom("PipetteButton", PipetteButton()->GetHost());

    const PanelRow& bevel = LevelsRow(*this, "Bevel1");
    Bevel1 = new TBevel(this);
    Bevel1->SetParent(this);
    Bevel1->SetBounds(bevel.left, bevel.top, bevel.width, bevel.height);
    Bevel1->SetShape(bsBottomLine);
    AdoptCustom("Bevel1", Bevel1);

    InLowEdit = MakeLevelsEdit(*this, "InLowEdit");
    InLowEditA = MakeLevelsUpDown(*this, "InLowEditA", InLowEdit);
    InHiEdit = MakeLevelsEdit(*this, "InHiEdit");
    InHiEditA = MakeLevelsUpDown(*this, "InHiEditA", InHiEdit);
    InBar = MakeLevelsBar(*this, "InBar");
    InBar->SetDown(true);

    const PanelRow& histogram = LevelsRow(*this, "Histogram");
    Histogram = new THistogram(this);
    Histogram->SetParent(this);
    Histogram->SetBounds(histogram.left, histogram.top, histogram.width, histogram.height);
    Histogram->SetSolidGray(true);
    Histogram->SetSolidRed(true);
    Histogram->SetSolidGreen(true);
    Histogram->SetSolidBlue(true);
    AdoptCustom("Histogram", Histogram);
    const PanelRow& ramp = LevelsRow(*this, "GreyRamp");
    GreyRamp = new TGradientBar(this);
    GreyRamp->SetParent(this);
    GreyRamp->SetBounds(ramp.left, ramp.top, ramp.width, ramp.height);
    AdoptCustom("GreyRamp", GreyRamp);
    OutBar = MakeLevelsBar(*this, "OutBar");

    OutLowEdit = MakeLevelsEdit(*this, "OutLowEdit");
    OutLowEditA = MakeLevelsUpDown(*this, "OutLowEditA", OutLowEdit);
    OutHiEdit = MakeLevelsEdit(*this, "OutHiEdit");
    OutHiEditA = MakeLevelsUpDown(*this, "OutHiEditA", OutHiEdit);

    const PanelRow& gammaBar = LevelsRow(*this, "GammaBar");
    const PanelCustomControl& gammaBarFields = LevelsFields(*this, "GammaBar");
    GammaBar = MakePanelTrackBar(*this, gammaBar.left, gammaBar.top, gammaBar.width, gammaBarFields.range.min,
                                 gammaBarFields.range.max, gammaBarFields.frequency);
    GammaBar->SetPosition(100);
    AdoptCustom("GammaBar", GammaBar);
    const PanelRow& gammaEdit = LevelsRow(*this, "GammaEdit");
    const PanelCustomControl& gammaEditFields = LevelsFields(*this, "GammaEdit");
    GammaEdit = MakePanelFloatEdit(*this, gammaEdit.left, gammaEdit.top, static_cast<float>(gammaEditFields.floatMin),
                                   static_cast<float>(gammaEditFields.floatMax));
    GammaEdit->SetWidth(gammaEdit.width);
    GammaEdit->SetPosition(0.25f);
    AdoptCustom("GammaEdit", GammaEdit);

    // These handlers are attached after the starting positions are set, so building the panel
    // stores nothing into the effect. Each lambda captures its own copy of the index.
    for (int which = 0; which < 4; ++which) {
        EditOf(which)->OnChange = [this, which](TObject*) { EditChange(which); };
        UpDownOf(which)->OnClick = [this, which](TObject*, TUDBtnType) { UpDownClick(which); };
    }
    InBar->OnChange = [this](TObject*) { InBarChange(); };
    OutBar->OnChange = [this](TObject*) { OutBarChange(); };
    GammaBar->OnChange = [this](TObject*) { GammaBarChange(); };
    GammaEdit->OnChange = [this](TObject*) { GammaEditChange(); };
}

TFxLevelBalanceDlg::~TFxLevelBalanceDlg()
{
    // The pipette's host window is a child of this form: it goes while the form still stands.
    m_pipette.reset();
}

// Null once the destructor has let the pipette go.
GcButton* TFxLevelBalanceDlg::PipetteButton() const
{
    return m_pipette ? m_pipette->Button() : nullptr;
}

void TFxLevelBalanceDlg::ReleasePipette()
{
    if (m_pipette)
        m_pipette->Release();
}

void TFxLevelBalanceDlg::ShownForLayer(LW::Layer& layer, EffectWindowHost* host)
{
    // Set before the early return below, so that a new host, or none, reaches the pipette even
    // when the picture is the one already counted.
    m_pipette->SetHost(host);
    const PixMapARGB32* map = layer.GetPixMap(true);
    if (!map)
        map = layer.GetPixMap(false);
    const int width = map ? map->GetWidth() : 0;
    const int height = map ? map->GetSize().cy : 0;
    // Counting walks the picture, so it is repeated only when the layer, its map or the map's size
    // differs from the last time. The remembered pointers are only compared here, not followed.
    if (&layer == m_countedLayer && map == m_countedMap && width == m_countedWidth && height == m_countedHeight)
        return;
    m_countedLayer = &layer;
    m_countedMap = map;
    m_countedWidth = width;
    m_countedHeight = height;
    // A layer with neither map clears the counts; otherwise the histogram of the layer shown
    // before would stay on view.
    if (map)
        map->CalcHistogram(Histogram->Counts());
    else
        std::fill_n(Histogram->Counts(), 768, 0);
    Histogram->Invalidate();
}

int TFxLevelBalanceDlg::SelectorOf(LevelsParams& p) const
{
    const int selector = OwnParamValue<std::int32_t>(p, FxLevelBalance::PanelMembers(), LevelsFields(*this, "Channel").own, 0);
    // The selector goes on to pick a channel, so a stored value outside 0 to 3 is brought to the
    // nearer end: 7 counts as 3, -1 as 0.
    return std::clamp(selector, 0, 3);
}

// Gives a reference into p for the channel p itself selects. Writing through it changes only that
// copy until SetValues hands it to the effect, and the reference must not outlive p. A bar's row
// names two parameters, and high takes the second.
std::int32_t& TFxLevelBalanceDlg::ValueOf(LevelsParams& p, const char* row, bool high) const
{
    const PanelCustomControl& r = LevelsFields(*this, row);
    const auto channel = static_cast<std::size_t>(ChannelOfSelector(SelectorOf(p)));
    return OwnParamValue<std::int32_t>(p, FxLevelBalance::PanelMembers(), high ? r.ownHigh : r.own, channel);
}

// As ValueOf, for a parameter held as double; the row named must point to such a member.
double& TFxLevelBalanceDlg::GammaOf(LevelsParams& p, const char* row) const
{
    const auto channel = static_cast<std::size_t>(ChannelOfSelector(SelectorOf(p)));
    return OwnParamValue<double>(p, FxLevelBalance::PanelMembers(), LevelsFields(*this, row).own, channel);
}

// The index is not checked: which must be 0 to 3.
TIntEdit* TFxLevelBalanceDlg::EditOf(int which) const
{
    TIntEdit* edits[4] = {InLowEdit, InHiEdit, OutLowEdit, OutHiEdit};
    return edits[which];
}

TUpDown* TFxLevelBalanceDlg::UpDownOf(int which) const
{
    TUpDown* arrows[4] = {InLowEditA, InHiEditA, OutLowEditA, OutHiEditA};
    return arrows[which];
}

// Reads everything from one copy of the parameters, so the selector and the values shown belong
// together.
void TFxLevelBalanceDlg::AfterLoad()
{
    LevelsParams p = m_fx.Values();
    const int selector = SelectorOf(p);
    for (int which = 0; which < 4; ++which) {
        const int value = ValueOf(p, kLevelsEditRows[which]);
        const PanelRange& arrows = LevelsFields(*this, kLevelsArrowRows[which]).range;
        EditOf(which)->SetPosition(value);
        // The arrows get the value clamped to their own range, while the edit above is given it as
        // stored.
        UpDownOf(which)->SetPosition(std::clamp(value, arrows.min, arrows.max));
    }
    InBar->SetPositionLo(ValueOf(p, "InBar"));
    InBar->SetPositionHi(ValueOf(p, "InBar", true));
    OutBar->SetPositionLo(ValueOf(p, "OutBar"));
    OutBar->SetPositionHi(ValueOf(p, "OutBar", true));
    GammaBar->SetPosition(GammaBarPosition(GammaOf(p, "GammaBar")));
    // A gamma of 0 shows the edit's lower limit; the effect keeps its 0.
    const double gamma = GammaOf(p, "GammaEdit");
    GammaEdit->SetPosition(gamma > 0 ? static_cast<float>(gamma) : 0.1f);
    Channel->SetItemIndex(selector);
    Histogram->SetGray(selector == 0);
    Histogram->SetRed(selector == 1);
    Histogram->SetGreen(selector == 2);
    Histogram->SetBlue(selector == 3);
}

// Takes the whole set, changes one value and puts the set back, so other channels and parameters
// keep theirs. Telling of the change is left to the caller.
void TFxLevelBalanceDlg::Store(int which, int value)
{
    LevelsParams p = m_fx.Values();
    ValueOf(p, kLevelsEditRows[which]) = value;
    m_fx.SetValues(p);
}

// Moves the end of the bar that matches the value. The mirroring flag makes BarChange return at
// once, so the bar's own event does not store the values a second time.
void TFxLevelBalanceDlg::ShowValue(int which, int value)
{
    PanelMirrorScope mirror(m_mirroring);
    THiLoBar* bar = which == kLevelsInLow || which == kLevelsInHigh ? InBar : OutBar;
    if (which == kLevelsInLow || which == kLevelsOutLow)
        bar->SetPositionLo(value);
    else
        bar->SetPositionHi(value);
}

void TFxLevelBalanceDlg::EditChange(int which)
{
    // Only the user's own typing (and the arrows' steps, which type for the user) counts here.
    if (IsLoading() || m_mirroring || !EditOf(which)->Modified())
        return;
    const int value = EditOf(which)->Position();
    Store(which, value);
    ShowValue(which, value);
    NotifyChanged();
}

// The value is the arrows' position, stored through their own row. Only the bar is set here; the
// edit is tied to the arrows by SetAssociate.
void TFxLevelBalanceDlg::UpDownClick(int which)
{
    if (IsLoading() || m_mirroring)
        return;
    const int value = UpDownOf(which)->Position();
    LevelsParams p = m_fx.Values();
    ValueOf(p, kLevelsArrowRows[which]) = value;
    m_fx.SetValues(p);
    ShowValue(which, value);
    NotifyChanged();
}

// Stores both ends together, whichever one moved. The parameter low is the index of the low end's
// edit: OutBar passes 2, so edits and arrows 2 and 3 follow.
void TFxLevelBalanceDlg::BarChange(THiLoBar* bar, const char* row, int low)
{
    if (IsLoading() || m_mirroring)
        return;
    LevelsParams p = m_fx.Values();
    std::int32_t& hi = ValueOf(p, row, true);
    std::int32_t& lo = ValueOf(p, row);
    hi = bar->PositionHi();
    lo = bar->PositionLo();
    m_fx.SetValues(p);
    {
        // Setting the edits and arrows can raise their change events; under this flag their
        // handlers return without storing.
        PanelMirrorScope mirror(m_mirroring);
        EditOf(low)->SetPosition(lo);
        UpDownOf(low)->SetPosition(lo);
        EditOf(low + 1)->SetPosition(hi);
        UpDownOf(low + 1)->SetPosition(hi);
    }
    NotifyChanged();
}

void TFxLevelBalanceDlg::InBarChange()
{
    BarChange(InBar, "InBar", kLevelsInLow);
}

void TFxLevelBalanceDlg::OutBarChange()
{
    BarChange(OutBar, "OutBar", kLevelsOutLow);
}

// The bar's step decides the gamma: position 150 stores about 3.162. The effect keeps the double,
// and the edit shows it as a float.
void TFxLevelBalanceDlg::GammaBarChange()
{
    if (IsLoading() || m_mirroring)
        return;
    LevelsParams p = m_fx.Values();
    const double gamma = GammaOfBar(GammaBar->Position());
    GammaOf(p, "GammaBar") = gamma;
    m_fx.SetValues(p);
    {
        PanelMirrorScope mirror(m_mirroring);
        GammaEdit->SetPosition(static_cast<float>(gamma));
    }
    NotifyChanged();
}

void TFxLevelBalanceDlg::GammaEditChange()
{
    // Only the user's own typing counts here.
    if (IsLoading() || m_mirroring || !GammaEdit->Modified())
        return;
    LevelsParams p = m_fx.Values();
    const double gamma = GammaEdit->Position();
    GammaOf(p, "GammaEdit") = gamma;
    m_fx.SetValues(p);
    {
        // Without the flag the bar's event would replace the typed gamma by that of its nearest
        // step: 0.25 puts the bar at 40, which would store about 0.2512.
        PanelMirrorScope mirror(m_mirroring);
        GammaBar->SetPosition(GammaBarPosition(gamma));
    }
    NotifyChanged();
}

void TFxLevelBalanceDlg::ChannelChange()
{
    // An index below 0 means no item is chosen. The loading check also ends the recursion, as the
    // reload below sets the list's item again.
    if (IsLoading() || Channel->ItemIndex() < 0)
        return;
    // The channel shown is stored (Mode) but is no change of the picture: nobody is told.
    LevelsParams p = m_fx.Values();
    OwnParamValue<std::int32_t>(p, FxLevelBalance::PanelMembers(), LevelsFields(*this, "Channel").own, 0) =
        Channel->ItemIndex();
    // Must come before UpdateControls, because AfterLoad reads the selector back from the effect
    // to choose the channel it shows.
    m_fx.SetValues(p);
    UpdateControls();
}
