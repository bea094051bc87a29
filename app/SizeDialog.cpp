/*
 * Lets the user enter a new picture size in pixels or per cent and keeps it in m_newWidth and
 * m_newHeight, with the edits as views of those numbers. A change by the user runs through
 * ReadUserValue, updates the stored size, rewrites the partner edit and, with the ratio box
 * checked, derives the other side. Text written by the dialog itself can fire the same change
 * events, so m_filling is raised around it and the edit handlers then do nothing. SetOriginalSize
 * and SetResolution give the starting values, and the getters give the result.
 */
#include "app/SizeDialog.h"

#include <algorithm>
#include <iterator>

#include "app/DialogControls.h"
#include "app/DialogMemory.h"
#include "app/ShellDialogParts.h"
#include "controls/ParamsDialog.h"
#include "controls/ReadIntEdit.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "kit/GcButton.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"

namespace {

// Has to fit a short, since the up-down's OnChangingEx reports the new value as one; 10000 is
// below its limit of 32767.
constexpr int kMaxDpi = 10000;

int Percent(float size, float old)
{
    // Drops the fraction: 50 of 150 gives 33. The old size must not be zero, which SetOriginalSize
    // and the field defaults see to.
    return static_cast<int>(size * 100 / old);
}

} // namespace

TSizeDialog::TSizeDialog(TComponent* owner) : DialogSkinForm(owner)
{
    FillingScope filling(m_filling);
    SetSkinClientSize(*this, 261, 317);
    SetCaption(LoadGStr(50015));
    SetFormStyle(fsStayOnTop);
    BuildControls();
    // The remembered choices go in before the handlers are hooked up, so setting the check box
    // does not run RatioBoxClick.
    const ScaleMemory& memory = RememberedDialogValues().scale;
    RatioBox->SetChecked(memory.keepRatio);
    InterpolationGroup->SetItemIndex(memory.interpolation);
    ShowValues();

    PixelX->OnChange = [this](TObject* sender) { PixelXChange(sender); };
    PixelY->OnChange = [this](TObject* sender) { PixelYChange(sender); };
    ProzX->OnChange = [this](TObject* sender) { ProzXChange(sender); };
    ProzY->OnChange = [this](TObject* sender) { ProzYChange(sender); };
    RatioBox->OnClick = [this](TObject* sender) { RatioBoxClick(sender); };
    DpiXEdit->OnChange = [this](TObject* sender) { DpiXEditChange(sender); };
    DpiYEdit->OnChange = [this](TObject* sender) { DpiYEditChange(sender); };
    DpiXEditA->OnChangingEx = [this](TObject* sender, bool& allow, short value, TUpDownDirection) {
        DpiXEditAChangingEx(sender, allow, value);
    };
    DpiYEditA->OnChangingEx = [this](TObject* sender, bool& allow, short value, TUpDownDirection) {
        DpiYEditAChangingEx(sender, allow, value);
    };
}

TSizeDialog::~TSizeDialog()
{
    m_ok.reset();
    m_cancel.reset();
}

void TSizeDialog::BuildControls()
{
    GroupBox1 = Place<TGroupBox>(this, 4, 4, 253, 120);
    GroupBox1->SetCaption(DialogText(49543));
    Label1 = PlaceLabel(GroupBox1, DialogText(49341), 8, 24, 50);
    PixelX = Place<TEdit>(GroupBox1, 58, 20, 44, 21);
    Label2 = PlaceLabel(GroupBox1, "x " + DialogText(49579), 106, 24, 56);
    PixelY = Place<TEdit>(GroupBox1, 162, 20, 44, 21);
    Label3 = PlaceLabel(GroupBox1, DialogText(50284), 210, 24, 40);
    Label4 = PlaceLabel(GroupBox1, DialogText(49341), 8, 54, 50);
    ProzX = Place<TEdit>(GroupBox1, 58, 50, 44, 21);
    Label5 = PlaceLabel(GroupBox1, "x " + DialogText(49579), 106, 54, 56);
    ProzY = Place<TEdit>(GroupBox1, 162, 50, 44, 21);
    Label6 = PlaceLabel(GroupBox1, "%", 210, 54, 20);
    RatioBox = Place<TCheckBox>(GroupBox1, 8, 88, 237, 17);
    RatioBox->SetCaption(DialogText(50011));

    InterpolationGroup = Place<TRadioGroup>(this, 4, 128, 144, 80);
    InterpolationGroup->SetCaption(DialogText(49609));
    // Added line by line: the group makes its buttons as items are added.
    TStringList names;
    names.SetText(DialogText(49637));
    for (int i = 0; i < names.Count(); ++i)
        InterpolationGroup->Items()->Add(names.Get(i));
    Label9 = Place<TLabel>(this, 152, 132, 105, 72);
    Label9->SetWordWrap(true);
    Label9->SetCaption(DialogText(49570));

    ResBox = Place<TGroupBox>(this, 4, 212, 253, 72);
    ResBox->SetCaption(DialogText(49242));
    DpiXEdit = Place<TIntEdit>(ResBox, 24, 20, 41, 21);
    DpiXEdit->SetTabOrder(0);
    DpiXEditA = Place<TUpDown>(ResBox, 65, 20, 15, 21);
    Label8 = PlaceLabel(ResBox, DialogText(49389), 88, 24, 150);
    DpiYEdit = Place<TIntEdit>(ResBox, 24, 44, 41, 21);
    DpiYEdit->SetTabOrder(2);
    DpiYEditA = Place<TUpDown>(ResBox, 65, 44, 15, 21);
    Label7 = PlaceLabel(ResBox, DialogText(49391), 88, 48, 150);
    // Edit and arrows of a pair share the range 1 to kMaxDpi, so neither accepts a value the other
    // refuses. Without thousands separators a value such as 1000 is shown as plain digits.
    for (auto [edit, upDown] : {std::pair{DpiXEdit, DpiXEditA}, std::pair{DpiYEdit, DpiYEditA}}) {
        edit->SetMin(1);
        edit->SetMax(kMaxDpi);
        edit->SetPosition(72);
        upDown->SetAssociate(edit);
        upDown->SetMin(1);
        upDown->SetMax(kMaxDpi);
        upDown->SetThousands(false);
        upDown->SetPosition(72);
    }

    m_ok = MakeFormButton(*this, 49860, 53, 288, 65, 25);
    m_cancel = MakeFormButton(*this, 49185, 149, 288, 65, 25);
    m_ok->SetOnClick(new GFunctor1_void<TSizeDialog, GcButton*>(this, &TSizeDialog::OkPressed));
    m_cancel->SetOnClick(new GFunctor1_void<TSizeDialog, GcButton*>(this, &TSizeDialog::CancelPressed));
}

void TSizeDialog::SetOriginalSize(int width, int height)
{
    // At least 1 in each direction, because Percent and the coupling divide by the old size. The
    // new size is reset too, so anything entered before is dropped.
    m_oldWidth = m_newWidth = static_cast<float>(std::max(1, width));
    m_oldHeight = m_newHeight = static_cast<float>(std::max(1, height));
    ShowValues();
}

void TSizeDialog::SetResolution(int dpiX, int dpiY)
{
    m_dpiX = dpiX;
    m_dpiY = dpiY;
    ShowValues();
}

int TSizeDialog::GetInterpolation() const
{
    // The index is the answer itself, so the lines of the item text must keep the order none,
    // linear, cubic.
    return InterpolationGroup->ItemIndex();
}

void TSizeDialog::ShowNumber(TEdit* edit, int value)
{
    FillingScope filling(m_filling);
    edit->SetText(IntToStr(value));
}

void TSizeDialog::ShowValues()
{
    FillingScope filling(m_filling);
    ShowNumber(PixelX, static_cast<int>(m_newWidth));
    ShowNumber(PixelY, static_cast<int>(m_newHeight));
    ShowNumber(ProzX, Percent(m_newWidth, m_oldWidth));
    ShowNumber(ProzY, Percent(m_newHeight, m_oldHeight));
    DpiXEdit->SetPosition(m_dpiX);
    DpiXEditA->SetPosition(m_dpiX);
    DpiYEdit->SetPosition(m_dpiY);
    DpiYEditA->SetPosition(m_dpiY);
}

void TSizeDialog::CoupleHeightToWidth()
{
    // Divides by the old ratio and adds a half for rounding: for an old size of 300 x 200 and a
    // new width of 100 it is 100 / 1.5 + 0.5, so about 67.17 goes to ClampedSize.
    m_newHeight = static_cast<float>(ClampedSize(m_newWidth / (m_oldWidth / m_oldHeight) + 0.5));
    ShowNumber(PixelY, static_cast<int>(m_newHeight));
    FillingScope filling(m_filling);
    // The percentage is copied, not computed from the rounded height. With an old size of 1000 x
    // 10 and a width of 550 the height becomes 6, which would read as 60 per cent beside the 55 of
    // the width. ProzX must therefore be up to date before the coupling.
    ProzY->SetText(ProzX->Text());
}

void TSizeDialog::CoupleWidthToHeight()
{
    m_newWidth = static_cast<float>(ClampedSize(m_newHeight / (m_oldHeight / m_oldWidth) + 0.5));
    ShowNumber(PixelX, static_cast<int>(m_newWidth));
    FillingScope filling(m_filling);
    ProzX->SetText(ProzY->Text());
}

bool TSizeDialog::ReadUserValue(TEdit* edit, int& value, int current)
{
    // Text set by code is not the user's: it comes with m_filling raised or with the edit's
    // modified flag clear.
    if (m_filling || !edit->Modified())
        return false;
    // Raised while reading, so that a correction ReadIntEdit makes to the text would not start the
    // handler again.
    FillingScope repairing(m_filling);
    ReadIntEdit(edit, value, 1, kMaxDialogSize, current);
    return true;
}

void TSizeDialog::PixelXChange(TObject*)
{
    int value = 0;
    if (!ReadUserValue(PixelX, value, static_cast<int>(m_newWidth)))
        return;
    m_newWidth = static_cast<float>(value);
    // ProzX first, since CoupleHeightToWidth copies its text.
    ShowNumber(ProzX, Percent(m_newWidth, m_oldWidth));
    if (RatioBox->Checked())
        CoupleHeightToWidth();
}

void TSizeDialog::PixelYChange(TObject*)
{
    int value = 0;
    if (!ReadUserValue(PixelY, value, static_cast<int>(m_newHeight)))
        return;
    m_newHeight = static_cast<float>(value);
    ShowNumber(ProzY, Percent(m_newHeight, m_oldHeight));
    if (RatioBox->Checked())
        CoupleWidthToHeight();
}

void TSizeDialog::ProzXChange(TObject*)
{
    int percent = 0;
    if (!ReadUserValue(ProzX, percent, Percent(m_newWidth, m_oldWidth)))
        return;
    // The typed percentage stays as it is and only the pixel edit is rewritten; 50 per cent of 640
    // stores 320.
    m_newWidth = static_cast<float>(ClampedSize(percent * static_cast<double>(m_oldWidth) * 0.01));
    ShowNumber(PixelX, static_cast<int>(m_newWidth));
    if (RatioBox->Checked())
        CoupleHeightToWidth();
}

void TSizeDialog::ProzYChange(TObject*)
{
    int percent = 0;
    if (!ReadUserValue(ProzY, percent, Percent(m_newHeight, m_oldHeight)))
        return;
    m_newHeight = static_cast<float>(ClampedSize(percent * static_cast<double>(m_oldHeight) * 0.01));
    ShowNumber(PixelY, static_cast<int>(m_newHeight));
    if (RatioBox->Checked())
        CoupleWidthToHeight();
}

void TSizeDialog::RatioBoxClick(TObject*)
{
    // Checking the box keeps the width and refits the height; clearing it changes neither.
    if (m_filling || !RatioBox->Checked())
        return;
    CoupleHeightToWidth();
}

void TSizeDialog::DpiXEditChange(TObject*)
{
    if (!m_filling)
        m_dpiX = DpiXEdit->Position();
}

void TSizeDialog::DpiYEditChange(TObject*)
{
    if (!m_filling)
        m_dpiY = DpiYEdit->Position();
}

void TSizeDialog::DpiXEditAChangingEx(TObject*, bool&, short newValue)
{
    // The arrows announce a value before it is applied, so one step past an end, such as 0 or
    // 10001, can arrive here and is ignored.
    if (newValue >= 1 && newValue <= kMaxDpi)
        m_dpiX = newValue;
}

void TSizeDialog::DpiYEditAChangingEx(TObject*, bool&, short newValue)
{
    if (newValue >= 1 && newValue <= kMaxDpi)
        m_dpiY = newValue;
}

void TSizeDialog::OkClick()
{
    // Only OK writes the memory, so a cancelled dialog leaves the earlier choices for the next
    // one.
    ScaleMemory& memory = RememberedDialogValues().scale;
    memory.keepRatio = RatioBox->Checked();
    memory.interpolation = InterpolationGroup->ItemIndex();
    SetModalResult(kModalOk);
}

void TSizeDialog::CancelClick()
{
    SetModalResult(kModalCancel);
}

void TSizeDialog::OkPressed(GcButton*)
{
    OkClick();
}

void TSizeDialog::CancelPressed(GcButton*)
{
    CancelClick();
}
