/*
 * Builds the parameter controls that tool panels share and reads the user's choices back from
 * them. The base panel only lists control pointers for the bar, while the three groups create
 * their controls without a container and delete them in their own destructors. Captions and hints
 * are loaded by resource id; pictures come from the bar's skin, and without one the controls are
 * still made, just without pictures. The colour tolerance group also needs Init after
 * construction, since its edits show no stored values until then.
 */
#include "tools/ToolParamsDlg.h"

#include "kit/GSkin.h"
#include "kit/GcButton.h"
#include "kit/ComboListWidth.h"
#include "kit/GcComboBox.h"
#include "kit/GcImage.h"
#include "kit/GcLabel.h"
#include "kit/GcNumEdit.h"
#include "kit/SkinSrv.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Graphics.h"
#include "platform/win32/WinSystem.h"
#include "tools/ToolHost.h"

#include <algorithm>

GSkin* ToolParamsSkin()
{
    SkinSrv* skins = GetSkinSrv();
    return skins ? skins->GetToolParamsTbSkin() : nullptr;
}

// ---- ToolParamsDlg ----

ToolParamsDlg::ToolParamsDlg(GcContainer* owner) : GcContainer(owner, nullptr) {}

ToolParamsDlg::~ToolParamsDlg() = default;

void ToolParamsDlg::SetChildrenEnabled(bool enabled)
{
    // Null entries in the list are allowed and skipped; the extra controls keep their state.
    for (GcComponent* control : controls)
        if (control)
            control->SetEnabled(enabled);
}

GcImage* ToolParamsDlg::NewDivider()
{
    GSkin* skin = ToolParamsSkin();
    return new GcImage(this, skin ? skin->GetSnippet("HorzDivider") : nullptr);
}

void ToolParamsDlg::RelayoutToolBar()
{
    if (ToolHost* host = GetToolHost())
        host->RelayoutToolParams();
}

// ---- SelToolModeDlg ----

namespace {

GcButton* SelButtonOf(GSkin* skin, const char* phases, int hint)
{
    auto* button = new GcButton(nullptr);
    button->SetPhases(skin ? skin->GetButtonPhases(phases) : nullptr);
    button->SetHint(LoadGStr(hint));
    return button;
}

} // namespace

SelToolModeDlg::SelToolModeDlg() : skin(ToolParamsSkin())
{
    newButton = SelButtonOf(skin, "SelNew", 50302);
    addButton = SelButtonOf(skin, "SelAdd", 50304);
    subtractButton = SelButtonOf(skin, "SelSub", 50315);
    // One button is down from the start, so GetSelMode answers 0 before the user has chosen
    // anything.
    newButton->SetDown(true);
    selGroup = new GcButtonGroup();
    newButton->SetGroup(selGroup);
    addButton->SetGroup(selGroup);
    subtractButton->SetGroup(selGroup);
}

SelToolModeDlg::~SelToolModeDlg()
{
    // The group deletes itself when its last button leaves it.
    delete newButton;
    delete addButton;
    delete subtractButton;
}

std::uint8_t SelToolModeDlg::GetSelMode() const
{
    if (newButton->IsDown())
        return 0;
    return addButton->IsDown() ? 1 : 2;
}

void SelToolModeDlg::SetSelMode(std::uint8_t mode)
{
    GcButton* buttons[] = {newButton, addButton, subtractButton};
    // The mode indexes the array of three below, so larger values must leave first.
    if (mode > 2)
        return;
    buttons[mode]->SetDown(true);
    // GetSelMode tests the new button first, so if that one stayed down it would hide an add or
    // subtract set here.
    selGroup->ReleaseOthers(buttons[mode]);
}

// ---- PaintFxModeDlg ----

PaintFxModeDlg::PaintFxModeDlg()
{
    blendMode = new GcComboBox(nullptr);
    blendMode->SetSize(110, 20);
    // The items go in first because both the selection of index 0 and the measured width below
    // depend on them.
    blendMode->SetItemsText(LoadGStr(49810));
    blendMode->SetHint(LoadGStr(49719));
    blendMode->SetItemIndex(0, false);
    blendMode->SetDropDownCount(19);
    blendMode->SetItemHeight(13);
    // 110 wide, or as wide as the longest mode's name needs where that is longer.
    blendMode->SetSize(ComboListWidth(blendMode, 110), 20);
    blendMode->UnparkHost();

    transparency = new GcNumEdit(nullptr);
    transparency->SetSize(37, 23);
    transparency->SetHint(LoadGStr(50091));
    transparency->SetRange(0, 100);
    transparency->SetStep(1);
    transparency->SetValue(100);
}

PaintFxModeDlg::~PaintFxModeDlg()
{
    delete blendMode;
    delete transparency;
}

int PaintFxModeDlg::GetBlendMode() const
{
    return blendMode->GetItemIndex();
}

int PaintFxModeDlg::GetTransparency() const
{
    // The cast drops any fraction of the edit's value.
    return static_cast<int>(transparency->GetValue());
}

// ---- MagicWandToolModeDlg ----

MagicWandToolModeDlg::MagicWandToolModeDlg()
{
    toleranceLabel = new GcLabel(nullptr);
    toleranceLabel->SetCaption(LoadGStr(50082));
    modeBox = new GcComboBox(nullptr);
    modeBox->SetSize(59, 20);
    modeBox->AddItem(LoadGStr(49953));
    modeBox->AddItem(LoadGStr(49597));
    // Index 1 is HSB, the model shown first. It is selected before the handler is attached and
    // before the labels and edits exist, because UpdateForMode uses all of them.
    modeBox->SetItemIndex(1, false);
    modeBox->SetOnChange(
        new GFunctor1_void<MagicWandToolModeDlg, GcComboBox*>(this, &MagicWandToolModeDlg::OnModeChanged));
    for (int i = 0; i < 3; ++i) {
        labels[i] = new GcLabel(nullptr);
        edits[i] = new GcNumEdit(nullptr);
        edits[i]->SetSize(30, 23);
        edits[i]->SetRange(0, 100);
        edits[i]->SetStep(1);
    }
}

MagicWandToolModeDlg::~MagicWandToolModeDlg()
{
    // The handler points at this object, so it is detached before the controls it works on are
    // deleted.
    modeBox->SetOnChange(nullptr);
    delete toleranceLabel;
    delete modeBox;
    for (int i = 0; i < 3; ++i) {
        delete labels[i];
        delete edits[i];
    }
}

void MagicWandToolModeDlg::Init()
{
    UpdateForMode();
    modeBox->UnparkHost();
    // With HSB selected, UpdateForMode has just saved the values of the fresh edits into rgb as if
    // they were RGB tolerances. This puts the starting values back, so it has to follow that call.
    rgb[0] = rgb[1] = rgb[2] = 10;
}

// Swaps the shown values with the stored ones, on the assumption that the edits still hold the
// other model's values. If the user changes the HSB values to 50, 33, 33 and picks RGB, hsb keeps
// 50, 33, 33 and the edits show 10, 10, 10; picking HSB again brings the 50 back. Call it once per
// change of model: a second call in RGB would save RGB values into hsb.
void MagicWandToolModeDlg::UpdateForMode()
{
    static const int kRgbLabels[3] = {49960, 49549, 49338};
    static const int kHsbLabels[3] = {49481, 49973, 49556};
    const int mode = modeBox->GetItemIndex();
    // With another index, such as no selection, there is no model to save to, so values and labels
    // stay.
    if (mode != 0 && mode != 1)
        return;
    int* keep = mode == 0 ? hsb : rgb;
    const int* show = mode == 0 ? rgb : hsb;
    const int* names = mode == 0 ? kRgbLabels : kHsbLabels;
    for (int i = 0; i < 3; ++i) {
        labels[i]->SetCaption(LoadGStr(names[i]));
        // Each edit is read before it is overwritten, or the user's value would be lost.
        keep[i] = static_cast<int>(edits[i]->GetValue());
        edits[i]->SetValue(show[i]);
    }
}

void MagicWandToolModeDlg::OnModeChanged(GcComboBox*)
{
    UpdateForMode();
    // The bar is laid out after the captions have changed, so it works with the new texts.
    ToolParamsDlg::RelayoutToolBar();
}

void MagicWandToolModeDlg::GetTolerance(MagicWandTolerance& tolerance) const
{
    // Read from the edits, not from rgb or hsb: those arrays receive the user's entries only when
    // the model is switched.
    tolerance.tolerance1 = static_cast<int>(edits[0]->GetValue());
    tolerance.tolerance2 = static_cast<int>(edits[1]->GetValue());
    tolerance.tolerance3 = static_cast<int>(edits[2]->GetValue());
    tolerance.hsb = modeBox->GetItemIndex() == 1 ? 1 : 0;
}
