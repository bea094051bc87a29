/*
 * Connects a colour wheel and a set of bars to the current layer's effect, which is asked of the
 * tutor host at each use and not kept. The wheel writes its colour straight into the effect's
 * parameters. The painterly page works in a circle: ShowValues reads the parameters and sets the
 * bars with notification, and a bar's change returns through TutorPageDlg::OnTrackBarChanged to
 * the host under the code given in the constructor. The preset list is filled by SetEffect, not by
 * the constructor.
 */
#include "tutor/TutorEffectPages.h"

#include "document/ColorSpace.h"
#include "document/Effect.h"
#include "kit/ColorPickers.h"
#include "kit/GcButton.h"
#include "kit/GcComboBox.h"
#include "kit/GcPanel.h"
#include "kit/GcTrackBar.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GParamSet.h"
#include "platform/vcl/ExtCtrls.h"
#include "tutor/TutorHost.h"

namespace {

constexpr int kEffectPageWheelSize = 129;
constexpr int kEffectPageAutoColor = 5;
constexpr EffectId kEffectPagePainterly = 47;

// The painterly effect of the active picture's current layer, taken anew at each use: the effect
// session above the page can end (and delete its effect) while the page stays.
LW::Effect* EffectPagePainterly()
{
    TutorHost* host = GetTutorHost();
    LW::Effect* effect = host ? host->CurrentEffect() : nullptr;
    // Another effect on the layer also gives null, so a late click on the page cannot touch
    // parameters that are not the painterly effect's.
    return effect && effect->GetId() == kEffectPagePainterly ? effect : nullptr;
}

} // namespace

// ---- OptColorDlg ----

OptColorDlg::OptColorDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : TutorPageDlg(owner, resourceName, tutor)
{
    Bind("BtAutoColor", BtAutoColor);
    BindOrThrow();
    BindCommand(BtAutoColor, kEffectPageAutoColor);

    // Made without an owner, so the destructor has to delete it; the wheel is made with this panel
    // as its owner and goes with it.
    m_panel = new TPanel(nullptr);
    m_panel->SetBounds(0, 0, kEffectPageWheelSize, kEffectPageWheelSize);
    m_wheel = new TColorWheel(m_panel);
    m_wheel->SetBounds(0, 0, kEffectPageWheelSize, kEffectPageWheelSize);
    m_wheel->OnChange = [this](TObject* sender) { OnWheelChanged(sender); };
    m_wheel->SetParent(m_panel);
    const TutorHost* host = GetTutorHost();
    m_wheel->SetBackColor(host ? host->DialogColor().ToRGB() : 0xEBECEEu);

    // Wraps the VCL panel so that the page can take it as a child; preferred and fixed size both
    // equal the wheel's 129 by 129.
    m_holder = new GcPanel(nullptr, nullptr);
    m_holder->SetSizeFixed(true);
    m_holder->SetPreferredSize(GSize(kEffectPageWheelSize, kEffectPageWheelSize));
    m_holder->SetFixedSize(GSize(kEffectPageWheelSize, kEffectPageWheelSize));
    m_holder->AddWinControl(m_panel);
    AddChild(m_holder);
}

OptColorDlg::~OptColorDlg()
{
    // The holder refers to the VCL panel through AddWinControl, so it goes while that panel still
    // exists.
    delete m_holder;
    delete m_panel;
}

void OptColorDlg::OnWheelChanged(TObject*)
{
    TutorHost* host = GetTutorHost();
    LW::Effect* effect = host ? host->CurrentEffect() : nullptr;
    if (!effect)
        return;
    float hue = 0, saturation = 0, brightness = 0;
    m_wheel->GetHSB(hue, saturation, brightness);
    float red = 0, green = 0, blue = 0;
    HsvToRgb(hue, saturation, brightness, red, green, blue);
    // The current set is read first so that the effect's other parameters are written back
    // unchanged beside the three colours.
    GParamSet params;
    effect->GetParams(params);
    params.SetFloat("Red", red);
    params.SetFloat("Green", green);
    params.SetFloat("Blue", blue);
    effect->SetParams(params);
    effect->OnPanelChanged();
}

// ---- PennoraDlg ----

PennoraDlg::PennoraDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : TutorPageDlg(owner, resourceName, tutor)
{
    Bind("CbPreset", CbPreset);
    Bind("TbRelief", TbRelief);
    Bind("TbDensity", TbDensity);
    Bind("TbMinSize", TbMinSize);
    Bind("TbMaxSize", TbMaxSize);
    Bind("TbMinDir", TbMinDir);
    Bind("TbMaxDir", TbMaxDir);
    Bind("TbColVarColor", TbColVarColor);
    Bind("TbColVarSaturation", TbColVarSaturation);
    Bind("TbColVarBrightness", TbColVarBrightness);
    BindOrThrow();
    CbPreset->ParkHost();
    CbPreset->SetOnChange(new GFunctor1_void<PennoraDlg, GcComboBox*>(this, &PennoraDlg::OnPresetChanged));
    CbPreset->UnparkHost();
    // The order of the list fixes the codes: TbRelief gets 8, TbDensity 9, and so on up to
    // TbColVarBrightness with 16. Moving a bar in the list changes which parameter it drives.
    int code = 8;
    for (GcTrackBar* bar : {TbRelief, TbDensity, TbMinSize, TbMaxSize, TbMinDir, TbMaxDir, TbColVarColor,
                            TbColVarSaturation, TbColVarBrightness})
        BindParam(bar, code++);
}

// The box's host goes back to the parking panel before the page's window goes.
PennoraDlg::~PennoraDlg()
{
    CbPreset->ParkHost();
}

void PennoraDlg::SetEffect(LW::Effect* effect)
{
    if (!effect || effect->GetId() != kEffectPagePainterly)
        return;
    GString items;
    int selected = -1;
    TutorHost* host = GetTutorHost();
    // When the host has no list to give, the box keeps its entries and the bars are still updated
    // below.
    if (host && host->PainterlyPresets(items, selected)) {
        CbPreset->SetItemsText(items);
        // The false keeps the selection from loading the preset, which would replace the values
        // about to be shown.
        CbPreset->SetItemIndex(selected, false);
    }
    ShowValues(*effect);
}

void PennoraDlg::OnPresetChanged(GcComboBox*)
{
    if (!EffectPagePainterly())
        return;
    // The preset is loaded before UpdateBars reads the effect, so the bars show the new preset's
    // values and not the old ones.
    if (TutorHost* host = GetTutorHost())
        host->ChoosePainterlyPreset(CbPreset->GetItemIndex());
    UpdateBars();
}

void PennoraDlg::UpdateBars()
{
    if (LW::Effect* effect = EffectPagePainterly())
        ShowValues(*effect);
}

void PennoraDlg::ShowValues(LW::Effect& effect)
{
    // One copy taken before the loop: what the bars write back while it runs does not alter the
    // values still to be shown.
    GParamSet params;
    effect.GetParams(params);
    const struct {
        GcTrackBar* bar;
        const char* name;
    } rows[] = {
        {TbRelief, "PaperRelief"},  {TbDensity, "BrushDensity"},   {TbMinSize, "MinSize"},
        {TbMaxSize, "MaxSize"},     {TbMinDir, "MinOrient"},       {TbMaxDir, "MaxOrient"},
        {TbColVarColor, "ColorHVar"}, {TbColVarSaturation, "ColorSVar"}, {TbColVarBrightness, "ColorBVar"},
    };
    for (const auto& row : rows) {
        std::int32_t value = 0;
        params.GetInt(row.name, value);
        // With notification, a stored 120 on a bar that ends at 100 shows as 100, and 100 is sent
        // back to the effect.
        row.bar->SetPosition(value, true);
    }
}
