/*
 * Asks for a new canvas size, typed or derived from a page ratio, and holds the result in
 * m_newWidth and m_newHeight, from which the edits are filled. The constructor restores the
 * remembered choices, then SetOriginalSize has to supply the picture's size, because every
 * calculation starts from it. Typing a size clears the ratio, and picking a ratio unchecks the
 * keep-ratio box. While m_filling is set, the size and ratio handlers return at once, so values
 * written by the code don't set off further calculations. Remembered values are written back only
 * in OkClick.
 */
#include "app/PageSizeDialog.h"

#include <algorithm>
#include <iterator>

#include "app/DialogControls.h"
#include "app/DialogMemory.h"
#include "app/ShellDialogParts.h"
#include "controls/ParamsDialog.h"
#include "controls/ReadIntEdit.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "kit/DisplayGamma.h"
#include "kit/GcButton.h"
#include "kit/TMyColorDialog.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"

namespace {

// The two numbers are what the size is calculated from; the text is only the list entry.
struct PageRatio {
    const char* text;
    int width;
    int height;
};

// The position in this table is also the item index in AspectList and the value remembered after
// OK, so a new entry in the middle shifts what a remembered index means.
constexpr PageRatio kRatios[] = {
    {"1:1", 1, 1},
    {"3:2   ( = 13x9 / 15x10 / 18x13 /...)", 3, 2},
    {"4:3   ( = 14x10 / 17x13 / 21x15 /...)", 4, 3},
    {"9:7", 9, 7},
    {"16:9", 16, 9},
    {"2:3   ( = 9x13 / 10x15 / 13x18 /...)", 2, 3},
    {"3:4   ( = 10x14 / 13x17 / 15x21 /...)", 3, 4},
    {"7:9", 7, 9},
    {"9:16", 9, 16},
};
constexpr int kRatioCount = static_cast<int>(std::size(kRatios));
constexpr int kAnchorCount = 9;

// The glyph of the colour button; the colour fills (3, 2)..(22, 15).
constexpr int kGlyphWidth = 25;
constexpr int kGlyphHeight = 18;

// Converts between 0x00RRGGBB and the order with red in the lowest byte: 0xFF8000 becomes
// 0x0080FF. Applied twice it gives the colour back, without its top byte.
std::uint32_t SwapRedBlue(std::uint32_t c)
{
    return (c & 255) << 16 | (c & 0xFF00) | ((c >> 16) & 255);
}

void ShowNumber(TEdit* edit, int value)
{
    edit->SetText(IntToStr(value));
}

} // namespace

TPageSizeDialog::TPageSizeDialog(TComponent* owner) : DialogSkinForm(owner)
{
    FillingScope filling(m_filling);
    const CanvasSizeMemory& memory = RememberedDialogValues().canvasSize;
    SetSkinClientSize(*this, 301, 352);
    SetCaption(LoadGStr(50005));
    BuildControls();
    PositionBox->SetItemIndex(memory.anchor);
    SizeRelation->SetChecked(memory.keepRatio);
    (memory.crop ? RadioCrop : RadioKeep)->SetChecked(true);
    // The index may be -1, when the last confirmed size was typed; UpdateFitChoice below then
    // disables the radio buttons.
    AspectList->SetItemIndex(memory.ratioIndex);
    m_paperColor = memory.paperColor;
    ShowPaperColor();
    UpdateFitChoice();

    // The handlers come after the restoring, so filling in a remembered ratio can't run
    // AspectListChange and uncheck the keep-ratio box.
    WidthEdit->OnChange = [this](TObject* sender) { WidthEditChange(sender); };
    HeightEdit->OnChange = [this](TObject* sender) { HeightEditChange(sender); };
    SizeRelation->OnClick = [this](TObject* sender) { SizeRelationClick(sender); };
    AspectList->OnChange = [this](TObject* sender) { AspectListChange(sender); };
    RadioKeep->OnClick = [this](TObject* sender) { RadioKeepClick(sender); };
    RadioCrop->OnClick = [this](TObject* sender) { RadioCropClick(sender); };
    PaperColor->OnClick = [this](TObject* sender) { PaperColorClick(sender); };
}

TPageSizeDialog::~TPageSizeDialog()
{
    m_ok.reset();
    m_cancel.reset();
}

// Creates and places the controls without their remembered states, so it has to run before the
// constructor sets those.
void TPageSizeDialog::BuildControls()
{
    GroupBox1 = Place<TGroupBox>(this, 4, 4, 293, 172);
    GroupBox1->SetCaption(DialogText(49796));
    SizeLabel = PlaceLabel(GroupBox1, "", 10, 20, 275);
    Label3 = PlaceLabel(GroupBox1, DialogTextColon(49903), 10, 46, 90);
    PositionBox = Place<TComboBox>(GroupBox1, 104, 42, 150, 21);
    PositionBox->SetStyle(csDropDownList);
    PositionBox->SetDropDownCount(kAnchorCount);
    PositionBox->Items()->SetText(DialogText(49692));
    Label1 = PlaceLabel(GroupBox1, DialogText(49341), 10, 74, 90);
    WidthEdit = Place<TEdit>(GroupBox1, 104, 70, 60, 21);
    Label2 = PlaceLabel(GroupBox1, DialogText(49579), 10, 100, 90);
    HeightEdit = Place<TEdit>(GroupBox1, 104, 96, 60, 21);
    Label5 = PlaceLabel(GroupBox1, DialogText(50284), 170, 100, 60);
    SizeRelation = Place<TCheckBox>(GroupBox1, 10, 122, 275, 17);
    SizeRelation->SetCaption(DialogText(50011));
    Label4 = PlaceLabel(GroupBox1, DialogTextColon(49878), 10, 148, 90);
    PaperColor = Place<TBitBtn>(GroupBox1, 104, 143, 40, 24);

    // The ratios' list under its label, across the box: its entries name the paper sizes of each ratio.
    GroupBox2 = Place<TGroupBox>(this, 4, 180, 293, 136);
    GroupBox2->SetCaption(DialogText(50042));
    Label6 = PlaceLabel(GroupBox2, DialogTextColon(50012), 10, 24, 110);
    AspectList = Place<TComboBox>(GroupBox2, 10, 42, 275, 21);
    AspectList->SetStyle(csDropDownList);
    AspectList->SetDropDownCount(kRatioCount);
    for (const PageRatio& ratio : kRatios)
        AspectList->Items()->Add(ratio.text);
    RadioKeep = Place<TRadioButton>(GroupBox2, 10, 74, 275, 17);
    RadioKeep->SetCaption(DialogText(49641));
    RadioCrop = Place<TRadioButton>(GroupBox2, 10, 100, 275, 17);
    RadioCrop->SetCaption(DialogText(50101));

    m_ok = MakeFormButton(*this, 49860, 74, 324, 75, 25);
    m_cancel = MakeFormButton(*this, 49185, 154, 324, 75, 25);
    m_ok->SetOnClick(new GFunctor1_void<TPageSizeDialog, GcButton*>(this, &TPageSizeDialog::OkPressed));
    m_cancel->SetOnClick(new GFunctor1_void<TPageSizeDialog, GcButton*>(this, &TPageSizeDialog::CancelPressed));
}

// Sides below 1 are raised to 1, since both old sides serve as divisors later. The new size starts
// out equal to the old one.
void TPageSizeDialog::SetOriginalSize(int width, int height)
{
    m_oldWidth = m_newWidth = std::max(1, width);
    m_oldHeight = m_newHeight = std::max(1, height);
    ShowSizes();
}

void TPageSizeDialog::ShowSizes()
{
    FillingScope filling(m_filling);
    SizeLabel->SetCaption(DialogText(50122) + " " + IntToStr(m_oldWidth) + " x " + IntToStr(m_oldHeight) + " " +
                          DialogText(50284));
    // Goes back to the remembered anchor, dropping a choice not yet confirmed with OK.
    PositionBox->SetItemIndex(RememberedDialogValues().canvasSize.anchor);
    ShowWidth();
    ShowHeight();
    UpdateFitChoice();
}

void TPageSizeDialog::UpdateFitChoice()
{
    const bool chosen = AspectList->ItemIndex() >= 0;
    RadioKeep->SetEnabled(chosen);
    RadioCrop->SetEnabled(chosen);
}

int TPageSizeDialog::GetAnchor() const
{
    return PositionBox->ItemIndex();
}

void TPageSizeDialog::ShowPaperColor()
{
    TBitmap glyph(kGlyphWidth, kGlyphHeight);
    glyph.SetTransparentColor(clNone);
    TCanvas* canvas = glyph.Canvas();
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(TRect(0, 0, kGlyphWidth, kGlyphHeight));
    canvas->Brush()->SetColor(clBlack);
    canvas->FrameRect(TRect(2, 1, 23, 16));
    // The display gamma applies to the shown colour only; m_paperColor keeps the chosen value. The
    // swap comes last because TColor has red in its lowest byte.
    const int shown = ApplyDisplayGamma(static_cast<int>(m_paperColor), GetDisplayGammaTables());
    canvas->Brush()->SetColor(static_cast<TColor>(SwapRedBlue(static_cast<std::uint32_t>(shown))));
    canvas->FillRect(TRect(3, 2, 22, 15));
    PaperColor->SetGlyph(glyph);
}

void TPageSizeDialog::ShowWidth()
{
    FillingScope filling(m_filling);
    ShowNumber(WidthEdit, m_newWidth);
}

void TPageSizeDialog::ShowHeight()
{
    FillingScope filling(m_filling);
    ShowNumber(HeightEdit, m_newHeight);
}

// Uses the old proportions, not the previous new size, so rounding errors don't add up while
// typing. With an old size of 800 x 600 and a new width of 400, ClampedSize receives 400 / 1.333 +
// 0.5 = 300.5.
void TPageSizeDialog::HeightFromWidth()
{
    m_newHeight = ClampedSize(m_newWidth / (static_cast<double>(m_oldWidth) / m_oldHeight) + 0.5);
    ShowHeight();
}

void TPageSizeDialog::WidthFromHeight()
{
    m_newWidth = ClampedSize(m_newHeight / (static_cast<double>(m_oldHeight) / m_oldWidth) + 0.5);
    ShowWidth();
}

// Index -1 means no ratio, which also disables the keep and crop buttons.
void TPageSizeDialog::ClearRatio()
{
    AspectList->SetItemIndex(-1);
    UpdateFitChoice();
}

void TPageSizeDialog::WidthEditChange(TObject*)
{
    // Modified tells the user's typing from text set by the code.
    if (m_filling || !WidthEdit->Modified())
        return;
    ReadIntEdit(WidthEdit, m_newWidth, 1, kMaxDialogSize, m_newWidth);
    // Refills only the other edit, under m_filling; otherwise HeightEditChange could calculate the
    // width back from the rounded height and replace what is being typed.
    if (SizeRelation->Checked())
        HeightFromWidth();
    ClearRatio();
}

void TPageSizeDialog::HeightEditChange(TObject*)
{
    if (m_filling || !HeightEdit->Modified())
        return;
    ReadIntEdit(HeightEdit, m_newHeight, 1, kMaxDialogSize, m_newHeight);
    if (SizeRelation->Checked())
        WidthFromHeight();
    ClearRatio();
}

// Checking the box lets the width lead and adapts the height to it; unchecking leaves both sizes
// as they are.
void TPageSizeDialog::SizeRelationClick(TObject*)
{
    if (m_filling || !SizeRelation->Checked())
        return;
    HeightFromWidth();
    ClearRatio();
}

void TPageSizeDialog::AspectListChange(TObject*)
{
    if (m_filling)
        return;
    {
        // Unchecking the box must not clear the ratio being applied.
        FillingScope unchecking(m_filling);
        SizeRelation->SetChecked(false);
    }
    const int index = AspectList->ItemIndex();
    if (index < 0 || index >= kRatioCount)
        return;
    const double f = static_cast<double>(kRatios[index].width) / kRatios[index].height;
    const double a = static_cast<double>(m_oldWidth) / m_oldHeight;
    const bool crop = RadioCrop->Checked();
    // One old side is kept and the other follows the ratio. For 800 x 600 and 1:1, a is greater
    // than f: cropping gives 600 x 600, keeping gives 800 x 800. For 16:9, a is smaller: cropping
    // gives 800 x 450, keeping widens to 1067 x 600. If a equals f, both branches give the old
    // size.
    if (crop == (a > f)) {
        m_newWidth = ClampedSize(m_oldHeight * f + 0.5);
        m_newHeight = m_oldHeight;
    } else {
        m_newWidth = m_oldWidth;
        m_newHeight = ClampedSize(m_oldWidth / f + 0.5);
    }
    UpdateFitChoice();
    ShowHeight();
    ShowWidth();
}

// Both radio buttons calculate again from the old size, so switching back and forth doesn't shrink
// or grow the result.
void TPageSizeDialog::RadioKeepClick(TObject* sender)
{
    AspectListChange(sender);
}

void TPageSizeDialog::RadioCropClick(TObject* sender)
{
    AspectListChange(sender);
}

void TPageSizeDialog::PaperColorClick(TObject*)
{
    TMyColorDialog dialog(nullptr);
    // The colour dialog works with red in the lowest byte, so the colour is swapped on the way in
    // and out. Unless it ends with OK, m_paperColor stays as it was.
    dialog.CurrentColor = SwapRedBlue(m_paperColor);
    if (dialog.RunModal() != kModalOk)
        return;
    m_paperColor = SwapRedBlue(dialog.CurrentColor) & 0xFFFFFF;
    ShowPaperColor();
}

// Stores the choices but not the size, which the caller reads through the getters. A cleared ratio
// is remembered as -1.
void TPageSizeDialog::OkClick()
{
    CanvasSizeMemory& memory = RememberedDialogValues().canvasSize;
    memory.keepRatio = SizeRelation->Checked();
    memory.anchor = PositionBox->ItemIndex();
    memory.paperColor = m_paperColor;
    memory.ratioIndex = AspectList->ItemIndex();
    memory.crop = RadioCrop->Checked();
    SetModalResult(kModalOk);
}

// The new size keeps whatever was typed, so a caller has to check the modal result before using
// it.
void TPageSizeDialog::CancelClick()
{
    SetModalResult(kModalCancel);
}

// Only adapts the button's callback signature to OkClick, which can thus be called without a
// button.
void TPageSizeDialog::OkPressed(GcButton*)
{
    OkClick();
}

void TPageSizeDialog::CancelPressed(GcButton*)
{
    CancelClick();
}
