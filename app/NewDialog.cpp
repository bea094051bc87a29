/*
 * Asks for the size, resolution and paper colour of a new picture. The constructor fills the
 * controls from the shared record of remembered values, and OK writes them back to that record,
 * while Cancel leaves it alone. The size and resolution getters read the edits directly, so they
 * work while the dialog exists and return edited numbers even after Cancel; callers must look at
 * the modal result. The paper colour is kept uncorrected in a member, and the chooser gets a
 * gamma-corrected copy for display.
 */
#include "app/NewDialog.h"

#include <algorithm>
#include <iterator>

#include "app/DialogControls.h"
#include "app/DialogMemory.h"
#include "app/ShellDialogParts.h"
#include "controls/ParamsDialog.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "kit/DisplayGamma.h"
#include "kit/GcButton.h"
#include "kit/GcNumEdit.h"
#include "kit/SkinSrv.h"
#include "kit/TMyColorDialog.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"

namespace {

struct StandardSize {
    const char* text;
    int width;
    int height;
};

// The list box is filled in this order and its item index is used to index this table. The
// remembered sizeIndex is such an index too, so reordering entries changes what it selects.
constexpr StandardSize kStandardSizes[] = {
    {"32 x 32", 32, 32},       {"64 x 64", 64, 64},       {"120 x 100", 120, 100},
    {"320 x 200", 320, 200},   {"640 x 480", 640, 480},   {"800 x 600", 800, 600},
    {"1024 x 768", 1024, 768}, {"1280 x 1024", 1280, 1024}, {"1600 x 1200", 1600, 1200},
};
constexpr int kStandardSizeCount = static_cast<int>(std::size(kStandardSizes));

// Returns an edit without an owner component: the caller's unique_ptr must delete it, and the
// parent is just the window it sits in. The lower limit of 1 rules out a zero size or resolution.
std::unique_ptr<GcNumEdit> PlaceNumEdit(TWinControl* parent, int left, int top, double maximum, int value)
{
    auto edit = std::make_unique<GcNumEdit>(nullptr);
    edit->SetRange(1, maximum);
    edit->SetStep(1);
    edit->SetValue(value);
    edit->SetBounds(left, top, 47, 23);
    edit->SetParentWindow(parent);
    return edit;
}

} // namespace

// The captions of the size group stand in a column left of their fields, which start at 104 (the
// paper colour's at 120). When the widest caption needs more room in the dialog's font, the fields
// and what follows them move right, and the groups, the dialog and its buttons widen with them, so
// no field covers a caption.
void TNewDialog::FitCaptionColumnOfNew(TNewDialog& d)
{
    int widest = 0;
    {
        TBitmap measure(1, 1);
        // A 1 x 1 bitmap is enough, as it merely supplies a canvas to measure text with the
        // labels' font.
        measure.Canvas()->Font()->Assign(*d.Label7->Font());
        for (TLabel* label : {d.Label7, d.Label2, d.Label3, d.Label1})
            widest = std::max(widest, measure.Canvas()->TextWidth(label->Caption()));
    }
    // Captions start at 8 and keep 6 pixels to their field.
    const int grow = std::max(0, 8 + widest + 6 - 104);
    // A widest caption of 90 pixels gives 8 + 90 + 6 - 104 = 0 and the layout stays. With 110
    // pixels grow is 20: the size fields move from 104 to 124 and the client width goes from 254
    // to 274.
    if (grow == 0)
        return;
    for (TLabel* label : {d.Label7, d.Label2, d.Label3, d.Label1})
        label->SetWidth(label->Width() + grow);
    for (TControl* control : {static_cast<TControl*>(d.StandardBox), static_cast<TControl*>(d.Label8),
                              static_cast<TControl*>(d.Label6), static_cast<TControl*>(d.Label9)})
        control->SetLeft(control->Left() + grow);
    for (GcComponent* field : {static_cast<GcComponent*>(d.m_widthEdit.get()), static_cast<GcComponent*>(d.m_heightEdit.get()),
                               static_cast<GcComponent*>(d.m_chooser.get())})
        field->MoveTo(field->GetLeft() + grow, field->GetTop());
    d.GroupBox1->SetWidth(d.GroupBox1->Width() + grow);
    d.ResBox->SetWidth(d.ResBox->Width() + grow);
    // Half the growth keeps the pair of buttons about centred in the wider dialog; an odd value
    // rounds down, so 21 moves them by 10.
    for (GcButton* button : {d.m_ok.get(), d.m_cancel.get()})
        button->MoveTo(button->GetLeft() + grow / 2, button->GetTop());
    SetSkinClientSize(d, 254 + grow, 283);
}

TNewDialog::TNewDialog(TComponent* owner) : DialogSkinForm(owner)
{
    const NewPictureMemory& memory = RememberedDialogValues().newPicture;
    SetSkinClientSize(*this, 254, 283);
    SetCaption(LoadGStr(49804));

    GroupBox1 = Place<TGroupBox>(this, 4, 4, 246, 158);
    GroupBox1->SetCaption(DialogText(49318));
    Label7 = PlaceLabel(GroupBox1, DialogTextColon(50043), 8, 28, 94);
    StandardBox = Place<TComboBox>(GroupBox1, 104, 24, 93, 21);
    StandardBox->SetStyle(csDropDownList);
    StandardBox->SetDropDownCount(kStandardSizeCount);
    for (const StandardSize& size : kStandardSizes)
        StandardBox->Items()->Add(size.text);
    Label8 = PlaceLabel(GroupBox1, DialogText(50284), 202, 28, 40);
    Label2 = PlaceLabel(GroupBox1, DialogTextColon(49341), 8, 56, 94);
    m_widthEdit = PlaceNumEdit(GroupBox1, 104, 52, 32000, memory.width);
    Label6 = PlaceLabel(GroupBox1, DialogText(50284), 156, 56, 40);
    Label3 = PlaceLabel(GroupBox1, DialogTextColon(49579), 8, 84, 94);
    m_heightEdit = PlaceNumEdit(GroupBox1, 104, 80, 32000, memory.height);
    Label9 = PlaceLabel(GroupBox1, DialogText(50284), 156, 84, 40);
    Label1 = PlaceLabel(GroupBox1, DialogTextColon(49878), 8, 124, 110);
    SkinSrv* skins = GetSkinSrv();
    m_chooser = std::make_unique<CtColorChooser>(nullptr, skins ? skins->GetToolsTbButtonsSkin() : nullptr);
    m_chooser->SetBounds(120, 120, 32, 24);
    m_chooser->SetParentWindow(GroupBox1);

    ResBox = Place<TGroupBox>(this, 4, 166, 246, 84);
    ResBox->SetCaption(DialogText(49242));
    m_dpiXEdit = PlaceNumEdit(ResBox, 36, 20, 10000, memory.dpiX);
    Label4 = PlaceLabel(ResBox, DialogText(49389), 88, 24, 150);
    m_dpiYEdit = PlaceNumEdit(ResBox, 36, 52, 10000, memory.dpiY);
    Label5 = PlaceLabel(ResBox, DialogText(49391), 88, 56, 150);

    // These public pointers are borrowed from the unique_ptr members and must not be deleted
    // through.
    WidthEdit = m_widthEdit.get();
    HeightEdit = m_heightEdit.get();
    DpiXEdit = m_dpiXEdit.get();
    DpiYEdit = m_dpiYEdit.get();
    PaperColorChooser = m_chooser.get();

    m_ok = MakeFormButton(*this, 49860, 46, 256, 73, 25);
    m_cancel = MakeFormButton(*this, 49185, 138, 256, 73, 25);
    m_cancel->SetShortCutKey(27);
    m_ok->SetOnClick(new GFunctor1_void<TNewDialog, GcButton*>(this, &TNewDialog::OkPressed));
    m_cancel->SetOnClick(new GFunctor1_void<TNewDialog, GcButton*>(this, &TNewDialog::CancelPressed));
    // Enter finishes the dialog and Escape cancels it; Tab goes through the size list, the four
    // numbers, the paper colour and both buttons in reading order.
    SetDialogButtons(m_ok.get(), m_cancel.get());
    m_chooser->SetTabStop(true);
    SetActiveControl(StandardBox);

    // Has to come after the labels, fields and buttons are made, because it measures the captions
    // and moves the controls from their initial places.
    FitCaptionColumnOfNew(*this);

    // The remembered entry is selected before OnChange is attached. Otherwise a change event could
    // run StandardBoxChange and replace a remembered size typed by hand, say 700 x 500, with the
    // standard size of the entry. The chooser's handler is likewise attached after its first
    // colour is set.
    StandardBox->SetItemIndex(memory.sizeIndex);
    m_paperColor = memory.paperColor;
    ShowPaperColor();
    StandardBox->OnChange = [this](TObject* sender) { StandardBoxChange(sender); };
    m_chooser->SetOnChange(new GFunctor1_void<TNewDialog, CtColorChooser*>(this, &TNewDialog::PaperColorChanged));
}

TNewDialog::~TNewDialog()
{
    // The form must drop its references to the two buttons before they are deleted below.
    SetDialogButtons(nullptr, nullptr);
    m_ok.reset();
    m_cancel.reset();
    m_chooser.reset();
    m_widthEdit.reset();
    m_heightEdit.reset();
    m_dpiXEdit.reset();
    m_dpiYEdit.reset();
}

int TNewDialog::GetWidth() const
{
    return WidthEdit->GetIntValue();
}

int TNewDialog::GetHeight() const
{
    return HeightEdit->GetIntValue();
}

int TNewDialog::GetDpiX() const
{
    return DpiXEdit->GetIntValue();
}

int TNewDialog::GetDpiY() const
{
    return DpiYEdit->GetIntValue();
}

void TNewDialog::ShowPaperColor()
{
    // The correction always starts from m_paperColor and its result is never stored there, so
    // repeated calls don't add up.
    const int shown = ApplyDisplayGamma(static_cast<int>(m_paperColor), GetDisplayGammaTables());
    m_chooser->SetColor(static_cast<std::uint32_t>(shown));
}

void TNewDialog::PaperColorChanged(CtColorChooser* chooser)
{
    // The chooser still holds the corrected colour after Cancel; a picked colour replaces it.
    const auto shown = static_cast<std::uint32_t>(ApplyDisplayGamma(static_cast<int>(m_paperColor), GetDisplayGammaTables()));
    // With tables that turn 0x808080 into 0x909090, a cancelled pick reports 0x909090, which
    // equals the shown colour, and the stored 0x808080 stays. Without this test the corrected
    // colour would be stored and then corrected again. The mask drops the top byte, which is not
    // part of the colour.
    if ((chooser->GetColor() & 0xFFFFFF) == shown)
        return;
    m_paperColor = chooser->GetColor() & 0xFFFFFF;
    ShowPaperColor();
}

void TNewDialog::StandardBoxChange(TObject*)
{
    const int index = StandardBox->ItemIndex();
    // An index below zero means that no entry is selected; the edits then keep their numbers.
    if (index < 0 || index >= kStandardSizeCount)
        return;
    // Entry 5, for example, puts 800 and 600 into the edits. The resolution is not touched, and
    // the numbers can still be edited afterwards.
    WidthEdit->SetValue(kStandardSizes[index].width);
    HeightEdit->SetValue(kStandardSizes[index].height);
}

void TNewDialog::OkClick()
{
    NewPictureMemory& memory = RememberedDialogValues().newPicture;
    // The list entry is stored apart from the numbers, so it may name a different size than the
    // edits hold.
    memory.sizeIndex = StandardBox->ItemIndex();
    memory.width = GetWidth();
    memory.height = GetHeight();
    memory.dpiX = GetDpiX();
    memory.dpiY = GetDpiY();
    memory.paperColor = m_paperColor;
    SetModalResult(kModalOk);
}

void TNewDialog::CancelClick()
{
    SetModalResult(kModalCancel);
}

void TNewDialog::OkPressed(GcButton*)
{
    OkClick();
}

void TNewDialog::CancelPressed(GcButton*)
{
    CancelClick();
}
