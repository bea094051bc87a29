/*
 * Shows the current tool's controls in one row, paints the tool's icon and a divider to their
 * left, and keeps the two session buttons at the right edge. SetToolMode swaps one tool's controls
 * for another's and leaves the placing to DoLayout, which UpdateLayout and ShowSessionButtons also
 * use. A click on a session button closes the active picture's modal session, with mode 1 for Ok
 * and 2 for Cancel.
 */
#include "tools/ToolParamsTb.h"

#include "document/Picture.h"
#include "kit/GButtonPhases.h"
#include "kit/GCanvas.h"
#include "kit/GSkin.h"
#include "kit/GcButton.h"
#include "kit/SkinSrv.h"
#include "libs/GCL/GFunctor.h"
#include "tools/ToolHost.h"
#include "tools/ToolModeSrv.h"
#include "tools/ToolParamsDlg.h"

namespace {

constexpr int kParamsTbHeight = 33;
// The row starts here whatever the icon's width, so the icon and the divider after it have to fit
// into these 52 pixels.
constexpr int kParamsTbFirstX = 52;
constexpr int kParamsTbGap = 4;

const ToolParamsDlg* PanelOfTool(const ToolMode* tool)
{
    return tool ? tool->GetParamsDlg() : nullptr;
}

void CloseTopSessionOfActivePicture(std::uint8_t mode)
{
    ToolHost* host = GetToolHost();
    if (LW::Picture* picture = host ? host->GetActivePicture() : nullptr)
        picture->CloseModalSession(mode);
}

} // namespace

ToolParamsTb::ToolParamsTb(GcContainer* owner) : GcContainer(owner, nullptr)
{
    GSkin* skin = ToolParamsSkin();
    okButton = new GcButton(owner);
    okButton->SetPhases(skin ? skin->GetButtonPhases("Ok") : nullptr);
    okButton->Hide();
    okButton->SetParent(this);
    okButton->SetOnClick(new GFunctor1_void<ToolParamsTb, GcButton*>(this, &ToolParamsTb::OnOkClicked));
    cancelButton = new GcButton(owner);
    cancelButton->SetPhases(skin ? skin->GetButtonPhases("Cancel") : nullptr);
    cancelButton->Hide();
    cancelButton->SetParent(this);
    cancelButton->SetOnClick(new GFunctor1_void<ToolParamsTb, GcButton*>(this, &ToolParamsTb::OnCancelClicked));
    SetPreferredSize(GSize(0, kParamsTbHeight));
}

ToolParamsTb::~ToolParamsTb()
{
    delete okButton;
    delete cancelButton;
    // The adopted controls are the panels'; they only stop being children of the bar.
    const GcComponentVector children = GetChildren();
    // The loop walks a copy because RemoveChild changes the list of children.
    for (GcComponent* child : children)
        RemoveChild(child);
}

void ToolParamsTb::SetToolMode(ToolMode* tool)
{
    // The old controls are found through current, so they have to be hidden before it changes. For
    // the same tool again, DoLayout shows them once more.
    if (const ToolParamsDlg* panel = PanelOfTool(current))
        for (GcComponent* control : panel->GetControls())
            if (control)
                control->Hide();
    HideExtraControls();
    current = tool;
    if (const ToolParamsDlg* panel = PanelOfTool(current))
        for (GcComponent* control : panel->GetControls())
            if (control)
                control->SetParent(this);
    DoLayout();
    Invalidate();
}

void ToolParamsTb::UpdateLayout()
{
    DoLayout();
    Invalidate();
}

void ToolParamsTb::ShowSessionButtons(const GString& okHint, const GString& cancelHint)
{
    DoLayout();
    okButton->SetHint(okHint);
    cancelButton->SetHint(cancelHint);
    okButton->Show();
    cancelButton->Show();
}

void ToolParamsTb::HideSessionButtons()
{
    okButton->Hide();
    cancelButton->Hide();
}

void ToolParamsTb::HideExtraControls()
{
    // Uses the list kept from the last layout, not the panel's present one, so extra controls the
    // panel has since dropped are hidden too.
    for (GcComponent* control : extraCopy)
        if (control)
            control->Hide();
}

void ToolParamsTb::DoLayout()
{
    if (!current)
        return;
    const int h = GetHeight();
    const int w = GetWidth();
    int x = kParamsTbFirstX;
    // Centres a control vertically and advances x. A control 40 wide and 21 high in a bar 33 high
    // lands at (52, 6), and the next one starts at 96.
    auto place = [&x, h](GcComponent* control) {
        control->MoveTo(x, (h - control->GetHeight()) / 2);
        control->Show();
        x += control->GetWidth() + kParamsTbGap;
    };
    const ToolParamsDlg* panel = PanelOfTool(current);
    if (panel)
        for (GcComponent* control : panel->GetControls())
            if (control)
                place(control);
    // Hiding must precede the refresh of the copy, or dropped controls would stay visible. Those
    // still listed are shown again by place.
    HideExtraControls();
    extraCopy.clear();
    if (panel)
        extraCopy = panel->GetExtraControls();
    for (GcComponent* control : extraCopy) {
        if (!control)
            continue;
        control->SetParent(this);
        place(control);
    }
    const int y = (h - okButton->GetHeight()) / 2;
    // The 10 covers a gap of 5 between the buttons and 5 at the edge: with a width of 800 and
    // buttons 60 wide, Ok is at 670 and Cancel at 735, ending at 795.
    const int okX = w - okButton->GetWidth() - cancelButton->GetWidth() - 10;
    okButton->MoveTo(okX, y);
    cancelButton->MoveTo(okX + okButton->GetWidth() + 5, y);
}

void ToolParamsTb::Paint(GCanvas& canvas)
{
    const int h = GetHeight();
    canvas.FillRect(GRect(0, 0, GetWidth(), h), GColor(230, 233, 240, 255));
    if (!current)
        return;
    // A skin that lacks the tool's picture (the Hand has no name) or the divider draws nothing there.
    SkinSrv* skins = GetSkinSrv();
    GSkin* buttons = skins ? skins->GetToolsTbButtonsSkin() : nullptr;
    GButtonPhases* phases = buttons ? buttons->GetButtonPhases(current->GetName()) : nullptr;
    GBitmap* icon = phases ? phases->GetPhase(0) : nullptr;
    // Without an icon the width stays 0 and the divider moves left to x 3.
    int iconWidth = 0;
    if (icon) {
        canvas.DrawBitmap(GPoint(1, (h - icon->GetHeight()) / 2), *icon);
        iconWidth = icon->GetWidth();
    }
    GSkin* bar = ToolParamsSkin();
    if (GBitmap* divider = bar ? bar->GetSnippet("HorzDivider") : nullptr)
        canvas.DrawBitmap(GPoint(1 + iconWidth + 2, 0), *divider);
}

void ToolParamsTb::OnOkClicked(GcButton*)
{
    CloseTopSessionOfActivePicture(1);
}

void ToolParamsTb::OnCancelClicked(GcButton*)
{
    CloseTopSessionOfActivePicture(2);
}
