/*
 * Builds the parameter bar of the brush tools and keeps its template box in step with the brush
 * service. A change in the service arrives at OnTemplatesChanged, which refills the box; a choice
 * in the box goes the other way, through OnTemplateChosen to the tool's SetBrushByName. Names
 * shown by the program set showingName, so they are not taken for choices. The selection brush's
 * panel reuses the whole bar and only puts its own controls in front.
 */
#include "tools/PaintToolModeDlg.h"

#include "kit/GSkin.h"
#include "kit/GcButton.h"
#include "kit/GcComboBox.h"
#include "kit/GcImage.h"
#include "kit/GcLabel.h"
#include "kit/GcNumEdit.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "tools/Brush.h"
#include "tools/BrushSrv.h"
#include "tools/BrushToolModes.h"
#include "tools/ToolHost.h"

namespace {

// The combo box's window control hangs on the component's window again when it was moved.
void ReattachPaintDlgBox(GcComboBox* box)
{
    if (box)
        box->UnparkHost();
}

} // namespace

PaintToolModeDlg::PaintToolModeDlg(GcContainer* owner, BrushToolMode* tool)
    : ToolParamsDlg(owner), tool(tool)
{
    ToolHost* host = GetToolHost();
    service = host ? host->GetBrushSrv() : nullptr;
    // The service will call into this object from now on, so the destructor has to take the
    // callback back.
    if (service)
        service->AddChangedCallback(
            new GFunctor1_void<PaintToolModeDlg, BrushSrv*>(this, &PaintToolModeDlg::OnTemplatesChanged));
    GSkin* skin = ToolParamsSkin();

    templates = new GcComboBox(nullptr);
    templates->SetSize(160, 20);
    templates->SetHint(LoadGStr(50305));
    // Attached before the first entry is selected below, because that selection is what hands the
    // tool its first brush.
    templates->SetOnChange(new GFunctor1_void<PaintToolModeDlg, GcComboBox*>(this, &PaintToolModeDlg::OnTemplateChosen));
    templates->SetDropDownCount(30);
    // With an edit field the box can show an edited brush's name with its "*".
    templates->SetEditable(true);
    ReloadTemplates();
    // ReloadTemplates has just put the box back on the component's window, so it is parked again
    // before the selection.
    templates->ParkHost();
    if (templates->GetItemCount() > 0)
        templates->SetItemIndex(0, true);

    brushWindow = new GcButton(nullptr);
    brushWindow->SetPhases(skin ? skin->GetButtonPhases("BrushDlg") : nullptr);
    brushWindow->SetHint(LoadGStr(50306));
    brushWindow->SetOnClick(new GFunctor1_void<PaintToolModeDlg, GcButton*>(this, &PaintToolModeDlg::OnBrushDlgClicked));

    styleLabel = new GcLabel(nullptr);
    styleLabel->SetCaption(LoadGStr(50203) + ":");
    // No callback: the tools ask for the style when they act.
    style = new GcComboBox(nullptr);
    style->SetItemsText(LoadGStr(49520));
    style->SetItemIndex(0, false);
    style->SetSize(89, 20);
    ReattachPaintDlgBox(style);

    GcComponentVector& c = GetControls();
    c.push_back(templates);
    c.push_back(brushWindow);
    c.push_back(NewDivider());
    c.push_back(styleLabel);
    c.push_back(style);
    c.push_back(NewDivider());
    // These two are neither created nor deleted by this class; they come from its bases.
    c.push_back(blendMode);
    c.push_back(transparency);
}

PaintToolModeDlg::~PaintToolModeDlg()
{
    if (service) {
        // The registered functor's pointer was not kept, so an equal one, with the same object and
        // method, names it. This comes before the deletes, since the callback works on the
        // template box.
        const GFunctor1_void<PaintToolModeDlg, BrushSrv*> mine(this, &PaintToolModeDlg::OnTemplatesChanged);
        service->RemoveChangedCallback(mine);
    }
    delete templates;
    delete brushWindow;
    delete styleLabel;
    delete style;
}

bool PaintToolModeDlg::IsLineMode() const
{
    // Index 1 is the second style entry; another index, or no selection, counts as freehand.
    return style->GetItemIndex() == 1;
}

void PaintToolModeDlg::ShowBrushName(const GString& text)
{
    // Showing a name is no choice of the user's.
    showingName = true;
    templates->SetCaption(text);
    showingName = false;
}

GString PaintToolModeDlg::GetShownBrushName() const
{
    return templates->GetText();
}

void PaintToolModeDlg::ReparentBrushCombo()
{
    ReattachPaintDlgBox(templates);
}

void PaintToolModeDlg::ReloadTemplates()
{
    // The box needs a window to hold its items.
    templates->ParkHost();
    // Items are added in the service's order, so item i is template i; OnTemplateChosen relies on
    // that. Without a service the box stays empty.
    templates->ClearItems();
    if (service)
        for (const auto& brush : service->GetTemplates())
            templates->AddItem(BrushSrv::ShownName(brush->GetName()));
    ReattachPaintDlgBox(templates);
}

void PaintToolModeDlg::OnTemplateChosen(GcComboBox* box)
{
    if (!tool || !box || showingName)
        return;
    // The items show the templates' shown names, in the templates' order.
    const int index = box->GetItemIndex();
    // A listed entry is looked up by index, because its shown name may differ from the template's
    // real name. Typed text, with a negative index, is passed on as it stands.
    if (service && index >= 0 && index < static_cast<int>(service->GetTemplates().size()))
        tool->SetBrushByName(service->GetTemplate(index)->GetName());
    else
        tool->SetBrushByName(box->GetText());
}

void PaintToolModeDlg::OnBrushDlgClicked(GcButton*)
{
    if (ToolHost* host = GetToolHost())
        host->ToggleBrushWindow();
}

void PaintToolModeDlg::OnTemplatesChanged(BrushSrv*)
{
    ReloadTemplates();
}

SelPaintToolModeDlg::SelPaintToolModeDlg(GcContainer* owner, BrushToolMode* tool)
    : PaintToolModeDlg(owner, tool)
{
    // Each insert goes to the front, so the calls run backwards: the bar ends up as new, add,
    // subtract, divider, then the brush controls.
    GcComponentVector& c = GetControls();
    c.insert(c.begin(), NewDivider());
    c.insert(c.begin(), subtractButton);
    c.insert(c.begin(), addButton);
    c.insert(c.begin(), newButton);
}
