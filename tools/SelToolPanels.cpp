/*
 * Builds the option panels of four tools by appending controls to the list from GetControls, and
 * answers what the tools ask about them. The lasso panel also works the other way: a click on a
 * kind button switches the tool and then informs the tool host, while ShowMagnetic lets the tool
 * correct the buttons. The wand and fill panels only arrange controls inherited from their shared
 * bases. The pipette panel derives its sample size from the item index, so the order of the item
 * texts and the arithmetic in GetSampleSide belong together.
 */
#include "tools/SelToolPanels.h"

#include "kit/GSkin.h"
#include "kit/GcButton.h"
#include "kit/GcComboBox.h"
#include "kit/GcImage.h"
#include "kit/GcLabel.h"
#include "kit/GcNumEdit.h"
#include "kit/GcPipette.h"
#include "kit/SkinSrv.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "tools/SelLassoToolMode.h"
#include "tools/ToolHost.h"

namespace {

// Null when there is no skin service; the lasso panel then builds its buttons without phases.
GSkin* ToolButtonsSkinOfSelPanels()
{
    SkinSrv* skins = GetSkinSrv();
    return skins ? skins->GetToolsTbButtonsSkin() : nullptr;
}

} // namespace

// ---- SelLassoToolModeDlg ----

SelLassoToolModeDlg::SelLassoToolModeDlg(GcContainer* owner, SelLassoToolMode* tool)
    : ToolParamsDlg(owner), tool(tool)
{
    GSkin* buttons = ToolButtonsSkinOfSelPanels();
    // Created without an owner, so the destructor deletes this button and the magnetic one itself.
    freehandButton = new GcButton(nullptr);
    freehandButton->SetPhases(buttons ? buttons->GetButtonPhases("SelLasso") : nullptr);
    freehandButton->SetHint(LoadGStr(49668));
    freehandButton->SetOnClick(
        new GFunctor1_void<SelLassoToolModeDlg, GcButton*>(this, &SelLassoToolModeDlg::OnFreehandClicked));
    magneticButton = new GcButton(nullptr);
    magneticButton->SetPhases(buttons ? buttons->GetButtonPhases("SelMagnLasso") : nullptr);
    magneticButton->SetHint(LoadGStr(50298));
    magneticButton->SetOnClick(
        new GFunctor1_void<SelLassoToolModeDlg, GcButton*>(this, &SelLassoToolModeDlg::OnMagneticClicked));

    // The kind buttons are this panel's own; the three combine buttons come from the base and are
    // not deleted here.
    GcComponentVector& list = GetControls();
    list.push_back(freehandButton);
    list.push_back(magneticButton);
    list.push_back(NewDivider());
    list.push_back(newButton);
    list.push_back(addButton);
    list.push_back(subtractButton);

    // Freehand is down from the start, which agrees with the tool's own initial kind, magnetic =
    // false.
    freehandButton->SetDown(true);
    lassoGroup = new GcButtonGroup();
    freehandButton->SetGroup(lassoGroup);
    magneticButton->SetGroup(lassoGroup);
}

SelLassoToolModeDlg::~SelLassoToolModeDlg()
{
    // The group goes with its last button.
    delete freehandButton;
    delete magneticButton;
}

bool SelLassoToolModeDlg::IsMagnetic() const
{
    // Reads the button itself and keeps no copy, so the tool's name follows what the panel shows
    // even before the tool's own flag has changed.
    return magneticButton->IsDown();
}

void SelLassoToolModeDlg::ShowMagnetic(bool magnetic)
{
    // Both steps are needed: one button is pressed and the group then releases the other.
    // SetMagnetic of the tool calls this only if IsMagnetic differs from the wanted kind.
    GcButton* down = magnetic ? magneticButton : freehandButton;
    down->SetDown(true);
    lassoGroup->ReleaseOthers(down);
}

void SelLassoToolModeDlg::OnFreehandClicked(GcButton*)
{
    // The tool changes kind first, which can drop a running lasso, and the host is told
    // afterwards: 0 stands for freehand, 1 for magnetic. Either may be absent.
    if (tool)
        tool->SetMagnetic(false);
    if (ToolHost* host = GetToolHost())
        host->UpdateSelLassoButton(0);
}

void SelLassoToolModeDlg::OnMagneticClicked(GcButton*)
{
    if (tool)
        tool->SetMagnetic(true);
    if (ToolHost* host = GetToolHost())
        host->UpdateSelLassoButton(1);
}

// ---- SelMagicWandToolModeDlg ----

SelMagicWandToolModeDlg::SelMagicWandToolModeDlg(GcContainer* owner) : ToolParamsDlg(owner)
{
    // The subtract button is left out of the list, although the base has one.
    GcComponentVector& list = GetControls();
    list.push_back(newButton);
    list.push_back(addButton);
    list.push_back(NewDivider());
    list.push_back(toleranceLabel);
    list.push_back(modeBox);
    // Three label and edit pairs follow the mode box, so the tolerance group adds 2 + 3 x 2 = 8
    // entries.
    for (int i = 0; i < 3; ++i) {
        list.push_back(labels[i]);
        list.push_back(edits[i]);
    }
    Init();
}

SelMagicWandToolModeDlg::~SelMagicWandToolModeDlg() = default;

// ---- FloodFillToolModeDlg ----

FloodFillToolModeDlg::FloodFillToolModeDlg(GcContainer* owner, FloodFillToolMode* tool)
    : ToolParamsDlg(owner), tool(tool)
{
    GcComponentVector& list = GetControls();
    list.push_back(toleranceLabel);
    list.push_back(modeBox);
    for (int i = 0; i < 3; ++i) {
        list.push_back(labels[i]);
        list.push_back(edits[i]);
    }
    Init();
    // The divider, blend mode and transparency are appended after Init and so stand behind the
    // tolerance group.
    list.push_back(NewDivider());
    list.push_back(blendMode);
    list.push_back(transparency);
}

FloodFillToolModeDlg::~FloodFillToolModeDlg() = default;

// ---- PipetteToolModeDlg ----

PipetteToolModeDlg::PipetteToolModeDlg(GcContainer* owner) : ToolParamsDlg(owner)
{
    swatch = new GcPipette(this);
    swatch->SetSize(30, 21);
    sampleLabel = new GcLabel(nullptr);
    sampleLabel->SetCaption(LoadGStr(50314) + ":");
    sampleBox = new GcComboBox(nullptr);
    sampleBox->SetSize(150, 20);
    sampleBox->SetItemIndex(0, false);
    sampleBox->SetItemsText(SampleItemsText());
    // Starts on item 1, the single pixel, for which GetSampleSide gives 2 x 1 - 1 = 1. The items
    // must be set before this choice.
    sampleBox->SetItemIndex(1, false);
    sampleBox->UnparkHost();

    GcComponentVector& list = GetControls();
    list.push_back(swatch);
    list.push_back(NewDivider());
    list.push_back(sampleLabel);
    list.push_back(sampleBox);
}

PipetteToolModeDlg::~PipetteToolModeDlg()
{
    delete swatch;
    delete sampleLabel;
    delete sampleBox;
}

GString PipetteToolModeDlg::SampleItemsText()
{
    const GString pixels = LoadGStr(50284);
    const GString average = LoadGStr(50307);
    // Item 0 is the rectangle that IsRectangleSample tests for; another item placed before it
    // would shift every index.
    GString text = LoadGStr(49939) + " " + average + "\r\n";
    text += GString("1 ") + LoadGStr(49902) + "\r\n";
    // The sides must stay odd, ascending and without gaps, because GetSampleSide computes them
    // from the index: "7x7" is item 4, and 2 x 4 - 1 = 7.
    for (const char* side : {"3x3 ", "5x5 ", "7x7 ", "9x9 ", "11x11 "})
        text += GString(side) + pixels + " " + average + "\r\n";
    return text;
}

bool PipetteToolModeDlg::IsRectangleSample() const
{
    return sampleBox->GetItemIndex() == 0;
}

int PipetteToolModeDlg::GetSampleSide() const
{
    // Item 0 yields -1, which is no usable side, so callers have to rule out the rectangle first.
    return 2 * sampleBox->GetItemIndex() - 1;
}

int PipetteToolModeDlg::GetSampleIndex() const
{
    return sampleBox->GetItemIndex();
}

void PipetteToolModeDlg::SetSampleIndex(int index)
{
    // The two host calls form a pair around the index change; keep them together when adding a way
    // out between them.
    sampleBox->ParkHost();
    sampleBox->SetItemIndex(index, true);
    sampleBox->UnparkHost();
}

void PipetteToolModeDlg::SetColor(const ColorVCL& color)
{
    swatch->SetColor(color);
}
