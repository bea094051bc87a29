/*
 * Builds the parameter bar of the rectangle and ellipse selection tool and lets both shapes share
 * one row of controls. Each shape has its own ShapeSet with mode, style, sizes and feather. A
 * click on a shape button runs OnShapeClicked, where ApplyShape saves the controls into the set of
 * the shape being left and loads the other, and only then does the tool change its shape. The tool
 * reads the style, sizes and feather back through the getters while it drags and selects.
 */
#include "tools/SelFormToolModeDlg.h"

#include "kit/GSkin.h"
#include "kit/GcButton.h"
#include "kit/GcComboBox.h"
#include "kit/GcImage.h"
#include "kit/GcLabel.h"
#include "kit/GcNumEdit.h"
#include "kit/SkinSrv.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "tools/SelFormToolMode.h"
#include "tools/ToolHost.h"

namespace {

// Makes a button the caller owns; without a skin it gets null phases but still its hint.
GcButton* SelFormShapeButton(const char* phases, int hint)
{
    SkinSrv* skins = GetSkinSrv();
    GSkin* skin = skins ? skins->GetToolsTbButtonsSkin() : nullptr;
    auto* button = new GcButton(nullptr);
    button->SetPhases(skin ? skin->GetButtonPhases(phases) : nullptr);
    button->SetHint(LoadGStr(hint));
    return button;
}

GcLabel* SelFormLabel(const GString& caption)
{
    auto* label = new GcLabel(nullptr);
    label->SetCaption(caption);
    return label;
}

GcNumEdit* SelFormEdit(int minimum, int maximum, int value)
{
    auto* edit = new GcNumEdit(nullptr);
    edit->SetSize(30, 23);
    edit->SetRange(minimum, maximum);
    edit->SetStep(1);
    edit->SetValue(value);
    return edit;
}

} // namespace

SelFormToolModeDlg::SelFormToolModeDlg(GcContainer* owner, SelFormToolMode* tool) : ToolParamsDlg(owner), tool(tool)
{
    rectButton = SelFormShapeButton("SelRect", 49939);
    rectButton->SetOnClick(new GFunctor1_void<SelFormToolModeDlg, GcButton*>(this, &SelFormToolModeDlg::OnRectClicked));
    ellipseButton = SelFormShapeButton("SelEllipse", 49463);
    ellipseButton->SetOnClick(
        new GFunctor1_void<SelFormToolModeDlg, GcButton*>(this, &SelFormToolModeDlg::OnEllipseClicked));

    styleLabel = SelFormLabel(LoadGStr(50057) + ":");
    styleBox = new GcComboBox(nullptr);
    styleBox->SetSize(89, 20);
    styleBox->SetOnChange(new GFunctor1_void<SelFormToolModeDlg, GcComboBox*>(this, &SelFormToolModeDlg::OnStyleChanged));
    widthLabel = SelFormLabel(LoadGStr(49341) + ":");
    widthEdit = SelFormEdit(1, 30000, 80);
    heightLabel = SelFormLabel(LoadGStr(49579) + ":");
    heightEdit = SelFormEdit(1, 30000, 80);
    featherLabel = SelFormLabel(LoadGStr(49931));
    featherEdit = SelFormEdit(0, 100, 0);

    // The list only orders the controls on the bar. The new, add and subtract buttons come from a
    // base class, so the destructor here leaves them out.
    GcComponentVector& c = GetControls();
    c.push_back(rectButton);
    c.push_back(ellipseButton);
    c.push_back(NewDivider());
    c.push_back(newButton);
    c.push_back(addButton);
    c.push_back(subtractButton);
    c.push_back(NewDivider());
    c.push_back(styleLabel);
    c.push_back(styleBox);
    c.push_back(widthLabel);
    c.push_back(widthEdit);
    c.push_back(heightLabel);
    c.push_back(heightEdit);
    c.push_back(featherLabel);
    c.push_back(featherEdit);

    // The controls still hold their construction values, so the first apply must load a set
    // without saving them over it. SyncWithTool comes after all controls are made because it
    // writes to them.
    firstApply = true;
    SyncWithTool();
    styleBox->UnparkHost();

    // The buttons join the group only after SyncWithTool has set which of them is down.
    shapeGroup = new GcButtonGroup();
    rectButton->SetGroup(shapeGroup);
    ellipseButton->SetGroup(shapeGroup);
}

SelFormToolModeDlg::~SelFormToolModeDlg()
{
    // The group deletes itself when its last button leaves it.
    delete rectButton;
    delete ellipseButton;
    delete styleLabel;
    delete styleBox;
    delete widthLabel;
    delete widthEdit;
    delete heightLabel;
    delete heightEdit;
    delete featherLabel;
    delete featherEdit;
}

int SelFormToolModeDlg::GetStyle() const
{
    // The results match the cases in the tool's MouseMove: 1 fixed size, 2 fixed height, 3 fixed
    // width. No selection or another index gives 0, the free drag.
    const int index = styleBox->GetItemIndex();
    return index >= 1 && index <= 3 ? index : 0;
}

int SelFormToolModeDlg::GetWidth() const
{
    return static_cast<int>(widthEdit->GetValue());
}

int SelFormToolModeDlg::GetHeight() const
{
    return static_cast<int>(heightEdit->GetValue());
}

int SelFormToolModeDlg::GetFeather() const
{
    return static_cast<int>(featherEdit->GetValue());
}

void SelFormToolModeDlg::SyncWithTool()
{
    // Without a tool the panel shows the rectangle. After the first apply, the shape left and the
    // shape shown are the same here, so the current values are saved and loaded again unchanged.
    const std::uint8_t shape = tool ? tool->GetShape() : 0;
    GcButton* chosen = shape == 1 ? ellipseButton : rectButton;
    chosen->SetDown(true);
    (shape == 1 ? rectButton : ellipseButton)->SetDown(false);
    ApplyShape(shape);
}

void SelFormToolModeDlg::ApplyShape(std::uint8_t shape)
{
    if (firstApply) {
        firstApply = false;
    } else {
        // The tool still reports the old shape here. If the user sets width 120 for the rectangle
        // and clicks the ellipse, 120 goes into rectSet and the box shows the ellipse's width;
        // clicking the rectangle brings 120 back.
        ShapeSet& leaving = tool && tool->GetShape() == 1 ? ellipseSet : rectSet;
        leaving.selMode = GetSelMode();
        // No selection is stored as entry 0, so a later load always has an entry to select.
        leaving.style = styleBox->GetItemIndex() < 0 ? 0 : styleBox->GetItemIndex();
        leaving.width = GetWidth();
        leaving.height = GetHeight();
        leaving.feather = GetFeather();
    }
    const ShapeSet& shown = shape == 1 ? ellipseSet : rectSet;
    SetSelMode(shown.selMode);
    // The two shapes have different style texts, so the list is replaced before the index is set
    // in it.
    styleBox->SetItemsText(LoadGStr(shape == 1 ? 49811 : 50257));
    styleBox->SetItemIndex(shown.style, true);
    widthEdit->SetValue(shown.width);
    heightEdit->SetValue(shown.height);
    featherEdit->SetValue(shown.feather);
    // Called directly so that the size boxes match the loaded style, whether or not setting the
    // index raised the change callback.
    OnStyleChanged(styleBox);
}

void SelFormToolModeDlg::OnRectClicked(GcButton*)
{
    OnShapeClicked(0);
}

void SelFormToolModeDlg::OnEllipseClicked(GcButton*)
{
    OnShapeClicked(1);
}

void SelFormToolModeDlg::OnShapeClicked(std::uint8_t shape)
{
    // Stored before the tool's shape changes: the values go into the set of the shape left.
    ApplyShape(shape);
    if (tool)
        tool->SetShape(shape);
    // The bar is laid out again because the new shape's style texts and enabled boxes may differ.
    RelayoutToolBar();
    // The host's button for this tool has to follow the chosen shape too.
    if (ToolHost* host = GetToolHost())
        host->UpdateSelFormButton(shape);
}

void SelFormToolModeDlg::OnStyleChanged(GcComboBox*)
{
    // Which sizes each style uses: width for fixed size and fixed width, height for fixed size and
    // fixed height.
    const int style = GetStyle();
    // Style 2, for example, turns height on and width off; style 0 turns both off, since the drag
    // itself gives the size.
    const bool widthOn = style == 1 || style == 3;
    const bool heightOn = style == 1 || style == 2;
    widthLabel->SetEnabled(widthOn);
    widthEdit->SetEnabled(widthOn);
    heightLabel->SetEnabled(heightOn);
    heightEdit->SetEnabled(heightOn);
    RelayoutToolBar();
}
