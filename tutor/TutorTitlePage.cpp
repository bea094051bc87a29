/*
 * Builds the title page's controls and keeps them in step with the text tool's parameter panel in
 * both directions. The constructor fills the controls from the panel's state and then registers
 * the page with it. From then on a user's change ends in UpdateTextTool, which gathers all
 * controls into one state record and hands it to the panel. In the other direction, SetTextStyle
 * writes a reported style into the controls, with m_showingStyle keeping the check box handlers
 * from sending it back. The panel is looked up afresh for each use and may be missing.
 */
#include "tutor/TutorTitlePage.h"

#include "controls/DirectionControl.h"
#include "kit/GcButton.h"
#include "kit/GcCheckBox.h"
#include "kit/GcComboBox.h"
#include "kit/GcPanel.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "kit/TMyColorDialog.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "tutor/TutorHost.h"

namespace {

constexpr int kStrTitleFontHint = 49992;
constexpr int kStrTitleSizeHint = 49995;
constexpr int kTitleListLines = 40;
constexpr int kTitleDialLeft = 150;

// Null when there is no host or the host has no text panel, so callers test the result.
TutorTextPanel* TitleTextPanel()
{
    TutorHost* host = GetTutorHost();
    return host ? host->TextPanel() : nullptr;
}

} // namespace

EditTitleDlg::EditTitleDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : TutorPageDlg(owner, resourceName, tutor)
{
    Bind("CbFont", CbFont);
    Bind("CbSize", CbSize);
    Bind("BtBold", BtBold);
    Bind("BtItalic", BtItalic);
    Bind("BtUnderline", BtUnderline);
    Bind("ChShadow", ChShadow);
    Bind("Ch3D", Ch3D);
    Bind("PnProps", PnProps);
    Bind("PnShadow", PnShadow);
    Bind("Pn3D", Pn3D);
    // The code below uses the bound controls without null tests, so binding has to be settled
    // first.
    BindOrThrow();

    TutorTextPanel* panel = TitleTextPanel();
    // Without a panel the page is still built, from a default state and empty lists.
    const TutorTextDlgControlsState state = panel ? panel->GetControlsState() : TutorTextDlgControlsState();
    using Combo = GFunctor1_void<EditTitleDlg, GcComboBox*>;

    CbFont->ParkHost();
    CbFont->SetItemsText(panel ? panel->GetFontItems() : GString());
    // The box takes typed text, which is why CollectState reads its text and not an item index.
    CbFont->SetEditable(true);
    CbFont->SetSorted(true);
    CbFont->SetAutoDropDown(true);
    CbFont->SetAutoComplete(true);
    CbFont->SetDropDownCount(kTitleListLines);
    CbFont->SetHint(LoadGStr(kStrTitleFontHint) + ":");
    CbFont->SetCaption(state.font);
    CbFont->SetOnChange(new Combo(this, &EditTitleDlg::OnComboChanged));
    CbFont->UnparkHost();

    CbSize->ParkHost();
    CbSize->SetItemsText(panel ? panel->GetSizeItems() : GString());
    CbSize->SetEditable(true);
    CbSize->SetDropDownCount(kTitleListLines);
    CbSize->SetHint(LoadGStr(kStrTitleSizeHint) + ":");
    CbSize->SetCaption(state.size);
    CbSize->SetOnChange(new Combo(this, &EditTitleDlg::OnComboChanged));
    CbSize->UnparkHost();

    SkinSrv* skins = GetSkinSrv();
    const struct {
        GcButton* button;
        const char* phases;
        bool down;
    } styles[] = {{BtBold, "Bold", state.bold}, {BtItalic, "Italic", state.italic}, {BtUnderline, "Underline", state.underline}};
    for (const auto& style : styles) {
        GSkin* skin = skins ? skins->GetToolParamsTbSkin() : nullptr;
        // Without a skin or matching phases the button keeps what it has, but still gets its state
        // and handler.
        if (GButtonPhases* phases = skin ? skin->GetButtonPhases(style.phases) : nullptr)
            style.button->SetPhases(phases);
        style.button->SetDown(style.down);
        style.button->SetOnClick(new GFunctor1_void<EditTitleDlg, GcButton*>(this, &EditTitleDlg::OnButtonToggled));
        style.button->SetToggle(true);
    }

    m_chooser = new CtColorChooser(PnProps, skins ? skins->GetToolsTbButtonsSkin() : nullptr);
    m_chooser->SetColor(state.color);
    m_chooser->SetBounds(145, 120, m_chooser->GetWidth(), m_chooser->GetHeight());
    m_chooser->SetOnChange(new GFunctor1_void<EditTitleDlg, CtColorChooser*>(this, &EditTitleDlg::OnColorChanged));
    PnProps->AddChild(m_chooser);

    // The callbacks follow the checked states, so building the page fires nothing.
    ChShadow->SetChecked(state.shadow);
    ChShadow->SetOnChange(new GFunctor1_void<EditTitleDlg, GcCheckBox*>(this, &EditTitleDlg::OnShadowChanged));
    Ch3D->SetChecked(state.relief);
    Ch3D->SetOnChange(new GFunctor1_void<EditTitleDlg, GcCheckBox*>(this, &EditTitleDlg::On3DChanged));

    m_shadowDial = MakeDial(PnShadow, state.shadowDirection, state.shadow);
    m_reliefDial = MakeDial(Pn3D, state.reliefDirection, state.relief);

    // Registered last, because SetTextStyle uses the chooser and both dials without testing them.
    if (panel)
        panel->SetEditTitleDlg(this);
}

EditTitleDlg::~EditTitleDlg()
{
    // The link is cut before the dials go, so the panel no longer holds a page whose dials are
    // deleted.
    if (TutorTextPanel* panel = TitleTextPanel())
        panel->SetEditTitleDlg(nullptr);
    // Each dial leaves its panel before it is deleted, so the panel keeps no pointer to a dead
    // control.
    PnShadow->RemoveWinControl(m_shadowDial);
    Pn3D->RemoveWinControl(m_reliefDial);
    delete m_shadowDial;
    delete m_reliefDial;
}

TDirectionControl* EditTitleDlg::MakeDial(GcPanel* panel, int degrees, bool enabled)
{
    auto* dial = new TDirectionControl(nullptr);
    TutorHost* host = GetTutorHost();
    if (TWinControl* parking = host ? host->ParkingPanel() : nullptr)
        dial->SetParent(parking);
    // The dial counts in hundredths of a degree: 45 degrees is set as 4500.
    dial->SetDirection(degrees * 100);
    dial->SetLeft(kTitleDialLeft);
    dial->SetTop(0);
    // Attached after the first direction is set, since the handler leads to CollectState, which
    // reads both dial members, and these are assigned only once MakeDial has returned.
    dial->OnChange = [this](TObject*) { UpdateTextTool(); };
    dial->SetEnabled(enabled);
    panel->AddWinControl(dial);
    return dial;
}

TutorTextDlgControlsState EditTitleDlg::CollectState() const
{
    TutorTextDlgControlsState state;
    state.font = CbFont->GetText();
    state.size = CbSize->GetText();
    state.bold = BtBold->IsDown();
    state.italic = BtItalic->IsDown();
    state.underline = BtUnderline->IsDown();
    state.color = m_chooser->GetColor();
    state.shadow = ChShadow->IsChecked();
    // Integer division drops fractions of a degree: 4599 becomes 45.
    state.shadowDirection = m_shadowDial->GetDirection() / 100;
    state.relief = Ch3D->IsChecked();
    state.reliefDirection = m_reliefDial->GetDirection() / 100;
    return state;
}

// Sends the complete state even when one control changed; without a panel it does nothing.
void EditTitleDlg::UpdateTextTool()
{
    if (TutorTextPanel* panel = TitleTextPanel())
        panel->SetControlsState(CollectState());
}

void EditTitleDlg::OnComboChanged(GcComboBox*)
{
    UpdateTextTool();
}

void EditTitleDlg::OnButtonToggled(GcButton*)
{
    UpdateTextTool();
}

void EditTitleDlg::OnColorChanged(CtColorChooser*)
{
    UpdateTextTool();
}

void EditTitleDlg::OnShadowChanged(GcCheckBox*)
{
    if (!m_showingStyle)
        UpdateTextTool();
    // Runs even while a style is being shown, so the dial's enabled state follows the box either
    // way.
    m_shadowDial->SetEnabled(ChShadow->IsChecked());
}

void EditTitleDlg::On3DChanged(GcCheckBox*)
{
    if (!m_showingStyle)
        UpdateTextTool();
    m_reliefDial->SetEnabled(Ch3D->IsChecked());
}

void EditTitleDlg::SetTextStyle(const TutorTextDlgControlsState& state)
{
    // Set before the first control changes: a check box handler sending midway would mix new and
    // old values, such as the new shadow flag with the previous shadow direction.
    m_showingStyle = true;
    CbFont->SetCaption(state.font);
    CbSize->SetCaption(state.size);
    BtBold->SetDown(state.bold);
    BtItalic->SetDown(state.italic);
    BtUnderline->SetDown(state.underline);
    m_chooser->SetColor(state.color);
    ChShadow->SetChecked(state.shadow);
    m_shadowDial->SetEnabled(state.shadow);
    m_shadowDial->SetDirection(state.shadowDirection * 100);
    Ch3D->SetChecked(state.relief);
    m_reliefDial->SetEnabled(state.relief);
    m_reliefDial->SetDirection(state.reliefDirection * 100);
    m_showingStyle = false;
}
