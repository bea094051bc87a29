/*
 * Runs the modal form that edits the parameters of one batch action held in m_record. The
 * constructor builds four group boxes on the same spot, all hidden, and FormShow reveals the one
 * that fits the action's type and fills it from the record. While the form is open, paired
 * controls keep each other in step through their handlers, which m_filling silences when the
 * dialog sets values itself. OK copies the controls back through FormClose and then ends the form;
 * Cancel ends it without touching the record. m_record has to be set before the form is shown, or
 * FormShow cancels at once.
 */
#include "browser/BatchParamsDialog.h"

#include <algorithm>

#include "browser/BatchAction.h"
#include "browser/BatchStrings.h"
#include "controls/ParamsDialog.h"
#include "controls/PlaceControl.h"
#include "controls/ReadIntEdit.h"
#include "document/EffectParamRecord.h"
#include "kit/DisplayGamma.h"
#include "kit/GcButton.h"
#include "kit/TIntEdit.h"
#include "kit/TMyColorDialog.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"

namespace {

// These equal kModalOk and kModalCancel of TBatchDialog.
constexpr int kParamsModalOk = 1;
constexpr int kParamsModalCancel = 2;
// The full size, needed by the effect box; FormShow cuts the height for the other types.
constexpr int kParamsClientWidth = 284;
constexpr int kParamsClientHeight = 331;
// Everything but an effect needs the lower box: the buttons move up and the form shrinks by this.
constexpr int kParamsShrink = 84;
// Size of the swatch bitmap on the paper colour button; the rectangles in ShowPaperColor are
// literal numbers fitted to it, so change them together.
constexpr int kParamsGlyphWidth = 25;
constexpr int kParamsGlyphHeight = 18;
// The background of an edit that does not apply.
constexpr TColor kParamsOffColor = static_cast<TColor>(clSystemColor | COLOR_MENU);

AnsiString ParamsText(int id)
{
    return LoadGStr(id).c_str();
}

AnsiString ParamsTextColon(int id)
{
    return (LoadGStr(id) + ":").c_str();
}

// Exchanges the lowest and third bytes, keeps the middle one and drops the top one: 0x00112233
// becomes 0x00332211. Applied twice it gives the first value back, so the same function converts
// in both directions.
std::uint32_t ParamsSwapRedBlue(std::uint32_t c)
{
    return (c & 255) << 16 | (c & 0xFF00) | ((c >> 16) & 255);
}

// Guards the handlers while the dialog sets its controls itself.
class ParamsFilling {
public:
    // The earlier value is saved, not assumed false, because guards nest: UsePixels sets one while
    // the constructor or FormShow holds another. When the inner one ends, the flag must stay true
    // for the rest of the outer scope.
    explicit ParamsFilling(bool& flag) : m_flag(flag), m_previous(flag) { m_flag = true; }
    ~ParamsFilling() { m_flag = m_previous; }
    ParamsFilling(const ParamsFilling&) = delete;
    ParamsFilling& operator=(const ParamsFilling&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};

// Builds a pick-only list whose items come from one resource string.
TComboBox* ParamsList(TWinControl* parent, int left, int top, int width, int textId)
{
    auto* box = Place<TComboBox>(parent, left, top, width, 21);
    box->SetStyle(csDropDownList);
    box->SetDropDownCount(20);
    // SetText makes one item of each line. FormShow and FormClose use the item index itself as the
    // stored value, so reordering the lines changes what existing records mean.
    box->Items()->SetText(ParamsText(textId));
    return box;
}

TEdit* ParamsSizeEdit(TWinControl* parent, int left, int top)
{
    auto* edit = Place<TEdit>(parent, left, top, 65, 21);
    edit->SetMaxLength(6);
    return edit;
}

// Shows 0 as an empty edit, so a size that is not set looks blank: 640 shows as "640", 0 as "".
void ParamsShowField(TEdit* edit, std::int32_t value)
{
    edit->SetText(value != 0 ? IntToStr(value) : AnsiString());
}

// The counterpart of ParamsShowField, with 0 and maximum as the limits passed on. The value starts
// at 0, so that is the result if ReadIntEdit stores nothing.
int ParamsReadField(TEdit* edit, int maximum)
{
    int value = 0;
    ReadIntEdit(edit, value, 0, maximum, 0);
    return value;
}

} // namespace

TBatchParamsDialog::TBatchParamsDialog(TComponent* owner) : DialogSkinForm(owner)
{
    // Held for the whole constructor, so a change event raised while ranges are being set cannot
    // make a bar and its edit overwrite each other.
    ParamsFilling filling(m_filling);
    SetClientAreaSize(kParamsClientWidth, kParamsClientHeight);
    SetCaption(LoadGStr(kStrParameters));
    BuildRotateBox();
    BuildScaleBox();
    BuildPageBox();
    BuildFxBox();
    m_ok = MakeFormButton(*this, kStrOk, 56, 304, 73, 25);
    m_cancel = MakeFormButton(*this, kStrCancel, 152, 304, 73, 25);
    m_ok->SetOnClick(new GFunctor1_void<TBatchParamsDialog, GcButton*>(this, &TBatchParamsDialog::OkPressed));
    m_cancel->SetOnClick(new GFunctor1_void<TBatchParamsDialog, GcButton*>(this, &TBatchParamsDialog::CancelPressed));
    // The fields are filled on show, not here, because the record is not looked at during
    // construction.
    OnShow = [this](TObject*) { FormShow(); };
}

TBatchParamsDialog::~TBatchParamsDialog()
{
    // Both buttons go here, before the other members and the base form are destroyed.
    m_ok.reset();
    m_cancel.reset();
}

// Bar and edit both end at 359, since 360 degrees would equal 0. The handlers are attached last,
// after the limits are in place.
void TBatchParamsDialog::BuildRotateBox()
{
    RotateBox = Place<TGroupBox>(this, 4, 0, 277, 201);
    RotateBox->SetVisible(false);
    Label3 = PlaceLabel(RotateBox, ParamsTextColon(kStrRotationAngle), 8, 16, 200);
    RotEdit = Place<TIntEdit>(RotateBox, 216, 12, 33, 21);
    RotEdit->SetMax(359);
    RotBar = Place<PlainTrackBar>(RotateBox, 8, 40, 261, 33);
    RotBar->SetRange(0, 359);
    RotBar->SetFrequency(15);
    RotBar->OnChange = [this](TObject*) { RotBarChange(); };
    RotEdit->OnChange = [this](TObject*) { RotEditChange(); };
}

// Lays out the size controls that the scale and page boxes have in common and hands each control
// back through its pointer, so each box keeps its own set. The caller must still check a radio
// button and call UsePixels, because this leaves both pairs of edits enabled.
void TBatchParamsDialog::BuildSizeBox(TGroupBox* box, TEdit** wPix, TEdit** hPix, TEdit** wPerc, TEdit** hPerc,
                                      TRadioButton** pixel, TRadioButton** perc, TCheckBox** keep)
{
    PlaceLabel(box, ParamsText(kStrWidth), 104, 16, 65);
    PlaceLabel(box, ParamsText(kStrHeight), 176, 16, 65);
    *pixel = Place<TRadioButton>(box, 8, 34, 90, 17);
    (*pixel)->SetCaption(ParamsText(kStrPixels));
    *wPix = ParamsSizeEdit(box, 104, 32);
    *hPix = ParamsSizeEdit(box, 176, 32);
    *perc = Place<TRadioButton>(box, 8, 62, 90, 17);
    (*perc)->SetCaption("%");
    *wPerc = ParamsSizeEdit(box, 104, 60);
    *hPerc = ParamsSizeEdit(box, 176, 60);
    *keep = Place<TCheckBox>(box, 8, 92, 261, 17);
    (*keep)->SetCaption(ParamsText(kStrKeepRatio));
    (*keep)->SetChecked(true);
}

void TBatchParamsDialog::BuildScaleBox()
{
    ScaleBox = Place<TGroupBox>(this, 4, 0, 277, 201);
    ScaleBox->SetVisible(false);
    BuildSizeBox(ScaleBox, &SWPixEdit, &SHPixEdit, &SWPercEdit, &SHPercEdit, &SPixelRadio, &SPercRadio, &SRelBox);
    PlaceLabel(ScaleBox, ParamsTextColon(kStrInterpolation), 8, 120, 95);
    SInterpBox = ParamsList(ScaleBox, 104, 116, 137, kStrInterpolations);
    SSizeUBox = Place<TCheckBox>(ScaleBox, 8, 148, 261, 17);
    SSizeUBox->SetCaption(ParamsText(kStrNoEnlarge));
    SSizeDBox = Place<TCheckBox>(ScaleBox, 8, 172, 261, 17);
    SSizeDBox->SetCaption(ParamsText(kStrNoShrink));
    // The click handlers are attached further down, so checking the radio button cannot set up the
    // edits; UsePixels is called directly for that.
    SPixelRadio->SetChecked(true);
    UsePixels(true, SWPixEdit, SHPixEdit, SWPercEdit, SHPercEdit, SPercRadio);
    SPixelRadio->OnClick = [this](TObject*) { SPixelRadioClick(); };
    SPercRadio->OnClick = [this](TObject*) { SPercRadioClick(); };
    SSizeUBox->OnClick = [this](TObject*) { SSizeUBoxClick(); };
    SSizeDBox->OnClick = [this](TObject*) { SSizeDBoxClick(); };
}

void TBatchParamsDialog::BuildPageBox()
{
    PageBox = Place<TGroupBox>(this, 4, 0, 277, 201);
    PageBox->SetVisible(false);
    BuildSizeBox(PageBox, &PWPixEdit, &PHPixEdit, &PWPercEdit, &PHPercEdit, &PPixelRadio, &PPercRadio, &PRelBox);
    PlaceLabel(PageBox, ParamsTextColon(kStrPlacement), 8, 120, 95);
    PPlacemBox = ParamsList(PageBox, 104, 116, 137, kStrPlacements);
    PlaceLabel(PageBox, ParamsTextColon(kStrPaperColor), 8, 150, 95);
    PPaperColor = Place<TBitBtn>(PageBox, 104, 144, 40, 24);
    // As in BuildScaleBox, the pixel mode is set by hand before the handlers exist.
    PPixelRadio->SetChecked(true);
    UsePixels(true, PWPixEdit, PHPixEdit, PWPercEdit, PHPercEdit, PPercRadio);
    PPixelRadio->OnClick = [this](TObject*) { PPixelRadioClick(); };
    PPercRadio->OnClick = [this](TObject*) { PPercRadioClick(); };
    PPaperColor->OnClick = [this](TObject*) { PPaperColorClick(); };
}

// Builds the blend controls and kRows generic rows below them. Which parameters an effect has is
// known only once the record is there, so each row gets a control for every kind, lying over one
// another and hidden, and FormShow reveals those it needs.
void TBatchParamsDialog::BuildFxBox()
{
    FxBox = Place<TGroupBox>(this, 4, 0, 277, 297);
    FxBox->SetVisible(false);
    PlaceLabel(FxBox, ParamsTextColon(kStrBlendMode), 8, 16, 95);
    FModeBox = ParamsList(FxBox, 104, 12, 161, kStrBlendModes);
    PlaceLabel(FxBox, ParamsTextColon(kStrTransparency), 8, 44, 95);
    FTransBar = Place<PlainTrackBar>(FxBox, 104, 40, 129, 25);
    FTransBar->SetRange(0, 99);
    FTransBar->SetFrequency(5);
    FTransEdit = Place<TIntEdit>(FxBox, 234, 40, 33, 21);
    FTransEdit->SetMax(99);
    FTransBar->OnChange = [this](TObject*) { FTransBarChange(); };
    FTransEdit->OnChange = [this](TObject*) { FTransEditChange(); };
    for (int k = 0; k < kRows; ++k) {
        // Rows are 28 apart and start under the transparency bar: row 0 is at 68, row 3 at 152.
        const int top = 68 + 28 * k;
        FLabel[k] = PlaceLabel(FxBox, "", 8, top + 4, 95);
        FBar[k] = Place<PlainTrackBar>(FxBox, 104, top, 129, 25);
        FIntEdit[k] = Place<TIntEdit>(FxBox, 234, top, 33, 21);
        FBox[k] = Place<TCheckBox>(FxBox, 16, top, 249, 17);
        FEdit[k] = Place<TEdit>(FxBox, 112, top, 153, 21);
        FEdit[k]->SetMaxLength(255);
        for (TControl* c : {static_cast<TControl*>(FLabel[k]), static_cast<TControl*>(FBar[k]),
                            static_cast<TControl*>(FIntEdit[k]), static_cast<TControl*>(FBox[k]),
                            static_cast<TControl*>(FEdit[k])})
            c->SetVisible(false);
        // The row number is captured by value, as k changes on each pass and is gone after the
        // loop.
        FBar[k]->OnChange = [this, k](TObject*) { FBarChange(k); };
        FIntEdit[k]->OnChange = [this, k](TObject*) { FIntEditChange(k); };
    }
}

// Fills the controls from the record the first time the form is shown. Later shows return early,
// so what the user has entered is not overwritten.
void TBatchParamsDialog::FormShow()
{
    if (m_shown)
        return;
    // Without a record there is nothing to edit. m_shown stays false here, so a later show with a
    // record still fills the form.
    if (!m_record) {
        SetModalResult(kParamsModalCancel);
        return;
    }
    m_shown = true;
    // With the handlers silenced, a bar no longer updates its edit, which is why both are set
    // explicitly in the cases below.
    ParamsFilling filling(m_filling);
    BatchAction& r = *m_record;
    switch (r.Type()) {
    case kBatchEffect: {
        FxBox->SetVisible(true);
        FModeBox->SetItemIndex(r.Byte(BatchField::MixOp));
        FTransBar->SetPosition(r.Byte(BatchField::MixTransp));
        FTransEdit->SetPosition(r.Byte(BatchField::MixTransp));
        const std::vector<BatchAction::Entry> entries = r.Entries();
        // Entry i belongs to row i, and FormClose counts the same way. An entry of another kind
        // leaves its row blank instead of moving later ones up. Entries beyond kRows are neither
        // shown nor written back, so they keep their values.
        for (std::size_t i = 0; i < entries.size() && i < static_cast<std::size_t>(kRows); ++i) {
            const BatchAction::Entry& e = entries[i];
            const int row = static_cast<int>(i);
            const AnsiString name = r.EntryName(e).c_str();
            if (e.kind == EffectParamRecord::KindInt) {
                const int lo = r.EntryMin(e);
                // Keeps the range from being inverted when the record's maximum lies below its
                // minimum: 10 and 5 give 10 to 10.
                const int hi = std::max(lo, r.EntryMax(e));
                FLabel[row]->SetCaption(name + ":");
                FLabel[row]->SetVisible(true);
                // The limits go in before the position, so the value is not measured against the
                // range left from construction.
                FIntEdit[row]->SetMin(lo);
                FIntEdit[row]->SetMax(hi);
                FIntEdit[row]->SetPosition(r.EntryValue(e));
                FIntEdit[row]->SetVisible(true);
                FBar[row]->SetRange(lo, hi);
                // Spaces the ticks to give about 25 at most: a range of 0 to 255 gives 255 / 25 +
                // 1 = 11, and 0 to 10 gives 1. Adding 1 keeps the spacing above zero, and long
                // long keeps hi - lo from overflowing when the limits are far apart.
                FBar[row]->SetFrequency(static_cast<int>((static_cast<long long>(hi) - lo) / 25 + 1));
                FBar[row]->SetPosition(r.EntryValue(e));
                FBar[row]->SetVisible(true);
            } else if (e.kind == EffectParamRecord::KindSwitch) {
                FBox[row]->SetCaption(name);
                FBox[row]->SetChecked(r.EntryValue(e) != 0);
                FBox[row]->SetVisible(true);
            } else if (e.kind == EffectParamRecord::KindText) {
                FEdit[row]->SetText(r.EntryText(e).c_str());
                FEdit[row]->SetVisible(true);
                FLabel[row]->SetCaption(name + ":");
                FLabel[row]->SetVisible(true);
            }
        }
        break;
    }
    case kBatchResize:
        ScaleBox->SetVisible(true);
        ShowSizes(SWPixEdit, SHPixEdit, SWPercEdit, SHPercEdit, SPixelRadio, SPercRadio, SRelBox);
        SInterpBox->SetItemIndex(static_cast<int>(r.U32(BatchField::Interpolation)));
        SSizeUBox->SetChecked(r.U32(BatchField::NoEnlarge) != 0);
        SSizeDBox->SetChecked(r.U32(BatchField::NoShrink) != 0);
        break;
    case kBatchPageSize:
        PageBox->SetVisible(true);
        ShowSizes(PWPixEdit, PHPixEdit, PWPercEdit, PHPercEdit, PPixelRadio, PPercRadio, PRelBox);
        PPlacemBox->SetItemIndex(static_cast<int>(r.U32(BatchField::Placement)));
        // Only the three colour bytes are kept; the top byte is cleared, as it is after the colour
        // dialog.
        m_paperColor = r.U32(BatchField::PaperColor) & 0x00FFFFFFu;
        ShowPaperColor();
        break;
    case kBatchRotate:
        RotateBox->SetVisible(true);
        RotBar->SetPosition(r.I32(BatchField::Angle));
        RotEdit->SetPosition(r.I32(BatchField::Angle));
        break;
    default: break;
    }
    // The other boxes are 201 high against the effect box's 297, so the buttons move from 304 to
    // 220 and the client height drops from 331 to 247.
    if (r.Type() != kBatchEffect) {
        m_ok->SetBounds(56, 304 - kParamsShrink, 73, 25);
        m_cancel->SetBounds(152, 304 - kParamsShrink, 73, 25);
        SetClientAreaSize(kParamsClientWidth, kParamsClientHeight - kParamsShrink);
    }
}

// Fills one set of size controls; pixel and percent numbers are both shown, whichever mode is on.
void TBatchParamsDialog::ShowSizes(TEdit* wPix, TEdit* hPix, TEdit* wPerc, TEdit* hPerc, TRadioButton* pixel,
                                   TRadioButton* perc, TCheckBox* keep)
{
    const BatchAction& r = *m_record;
    ParamsShowField(wPix, r.I32(BatchField::WidthPixels));
    ParamsShowField(hPix, r.I32(BatchField::HeightPixels));
    ParamsShowField(wPerc, r.I32(BatchField::WidthPercent));
    ParamsShowField(hPerc, r.I32(BatchField::HeightPercent));
    const bool percent = r.U32(BatchField::PercentMode) != 0;
    (percent ? perc : pixel)->SetChecked(true);
    // Called directly so that the edits match the mode even if checking the radio button raises no
    // click. The last argument is the radio button of the mode that is not chosen.
    UsePixels(!percent, wPix, hPix, wPerc, hPerc, percent ? pixel : perc);
    keep->SetChecked(r.U32(BatchField::KeepAspect) != 0);
}

// Writes back what ShowSizes displayed. Both pairs are stored, including the disabled one, so the
// numbers of the unused mode survive until the user switches to it.
void TBatchParamsDialog::ReadSizes(TEdit* wPix, TEdit* hPix, TEdit* wPerc, TEdit* hPerc, TRadioButton* pixel,
                                   TCheckBox* keep)
{
    BatchAction& r = *m_record;
    r.SetField(BatchField::WidthPixels, ParamsReadField(wPix, kBatchMaxPixels));
    r.SetField(BatchField::HeightPixels, ParamsReadField(hPix, kBatchMaxPixels));
    r.SetField(BatchField::WidthPercent, ParamsReadField(wPerc, kBatchMaxPercent));
    r.SetField(BatchField::HeightPercent, ParamsReadField(hPerc, kBatchMaxPercent));
    // The pixel radio button alone decides the mode; if it is not checked, percent is stored.
    r.SetField(BatchField::PercentMode, pixel->Checked() ? 0 : 1);
    r.SetField(BatchField::KeepAspect, keep->Checked() ? 1 : 0);
}

// Copies the controls into the record, with the same choice by type as FormShow. A field added to
// one of the two must be added to the other. OkPressed calls it; CancelPressed does not.
void TBatchParamsDialog::FormClose()
{
    if (!m_record)
        return;
    BatchAction& r = *m_record;
    switch (r.Type()) {
    case kBatchEffect: {
        // ItemIndex is -1 when nothing is selected, which would become 255 as a byte; max turns it
        // into the first item.
        r.SetByte(BatchField::MixOp, static_cast<std::uint8_t>(std::max(FModeBox->ItemIndex(), 0)));
        r.SetByte(BatchField::MixTransp, static_cast<std::uint8_t>(std::clamp(FTransBar->Position(), 0, 99)));
        const std::vector<BatchAction::Entry> entries = r.Entries();
        // Must walk the entries just as FormShow does, so that each value is read from the row it
        // was shown in. Whole numbers come from the bar, which its edit keeps up to date.
        for (std::size_t i = 0; i < entries.size() && i < static_cast<std::size_t>(kRows); ++i) {
            const BatchAction::Entry& e = entries[i];
            if (e.kind == EffectParamRecord::KindInt)
                r.SetEntryValue(e, FBar[i]->Position());
            else if (e.kind == EffectParamRecord::KindSwitch)
                r.SetEntryValue(e, FBox[i]->Checked() ? 1 : 0);
            else if (e.kind == EffectParamRecord::KindText)
                r.SetEntryText(e, GString(FEdit[i]->Text().c_str()));
        }
        break;
    }
    case kBatchResize:
        ReadSizes(SWPixEdit, SHPixEdit, SWPercEdit, SHPercEdit, SPixelRadio, SRelBox);
        r.SetField(BatchField::Interpolation, std::max(SInterpBox->ItemIndex(), 0));
        r.SetField(BatchField::NoEnlarge, SSizeUBox->Checked() ? 1 : 0);
        r.SetField(BatchField::NoShrink, SSizeDBox->Checked() ? 1 : 0);
        break;
    case kBatchPageSize:
        ReadSizes(PWPixEdit, PHPixEdit, PWPercEdit, PHPercEdit, PPixelRadio, PRelBox);
        r.SetField(BatchField::Placement, std::max(PPlacemBox->ItemIndex(), 0));
        r.SetField(BatchField::PaperColor, m_paperColor);
        break;
    case kBatchRotate: r.SetField(BatchField::Angle, RotBar->Position()); break;
    default: break;
    }
}

// Bar and edit mirror each other. Nothing raises m_filling here, so if the setter fires the edit's
// OnChange, RotEditChange runs and hands the edit's number back to the bar.
void TBatchParamsDialog::RotBarChange()
{
    if (!m_filling)
        RotEdit->SetPosition(RotBar->Position());
}

void TBatchParamsDialog::RotEditChange()
{
    if (!m_filling)
        RotBar->SetPosition(RotEdit->Position());
}

void TBatchParamsDialog::FTransBarChange()
{
    if (!m_filling)
        FTransEdit->SetPosition(FTransBar->Position());
}

void TBatchParamsDialog::FTransEditChange()
{
    if (!m_filling)
        FTransBar->SetPosition(FTransEdit->Position());
}

// The row check protects the array access; the lambdas from BuildFxBox pass only 0 to kRows - 1.
void TBatchParamsDialog::FBarChange(int row)
{
    if (!m_filling && row >= 0 && row < kRows)
        FIntEdit[row]->SetPosition(FBar[row]->Position());
}

void TBatchParamsDialog::FIntEditChange(int row)
{
    if (!m_filling && row >= 0 && row < kRows)
        FBar[row]->SetPosition(FIntEdit[row]->Position());
}

// Switches a size box between its modes: the chosen pair of edits is enabled with the window
// colour, the other disabled and greyed. With pixels false, the percent edits are the ones left
// open. The caller passes as other the radio button of the mode being left.
void TBatchParamsDialog::UsePixels(bool pixels, TEdit* wPix, TEdit* hPix, TEdit* wPerc, TEdit* hPerc,
                                   TRadioButton* other)
{
    for (TEdit* e : {wPix, hPix}) {
        e->SetEnabled(pixels);
        e->SetColor(pixels ? clWindow : kParamsOffColor);
    }
    for (TEdit* e : {wPerc, hPerc}) {
        e->SetEnabled(!pixels);
        e->SetColor(pixels ? kParamsOffColor : clWindow);
    }
    // Unchecking other may raise its click, but the radio handlers act only on a checked button,
    // so the switch does not bounce back.
    ParamsFilling filling(m_filling);
    other->SetChecked(false);
}

// Acts only when the button has become checked; a click raised by unchecking it must not select
// its mode again.
void TBatchParamsDialog::SPixelRadioClick()
{
    if (SPixelRadio->Checked())
        UsePixels(true, SWPixEdit, SHPixEdit, SWPercEdit, SHPercEdit, SPercRadio);
}

void TBatchParamsDialog::SPercRadioClick()
{
    if (SPercRadio->Checked())
        UsePixels(false, SWPixEdit, SHPixEdit, SWPercEdit, SHPercEdit, SPixelRadio);
}

void TBatchParamsDialog::PPixelRadioClick()
{
    if (PPixelRadio->Checked())
        UsePixels(true, PWPixEdit, PHPixEdit, PWPercEdit, PHPercEdit, PPercRadio);
}

void TBatchParamsDialog::PPercRadioClick()
{
    if (PPercRadio->Checked())
        UsePixels(false, PWPixEdit, PHPixEdit, PWPercEdit, PHPercEdit, PPixelRadio);
}

// The two limits exclude each other: ticking one clears the other. Clearing does nothing further,
// because SSizeDBoxClick looks for a tick first, so both can be off.
void TBatchParamsDialog::SSizeUBoxClick()
{
    if (SSizeUBox->Checked())
        SSizeDBox->SetChecked(false);
}

void TBatchParamsDialog::SSizeDBoxClick()
{
    if (SSizeDBox->Checked())
        SSizeUBox->SetChecked(false);
}

// Redraws the button's swatch from m_paperColor. Call it after each change of that field, as
// nothing else updates the picture.
void TBatchParamsDialog::ShowPaperColor()
{
    TBitmap glyph(kParamsGlyphWidth, kParamsGlyphHeight);
    // The whole bitmap is to be drawn, so no paper colour should be taken for the transparent one.
    glyph.SetTransparentColor(clNone);
    TCanvas* canvas = glyph.Canvas();
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(TRect(0, 0, kParamsGlyphWidth, kParamsGlyphHeight));
    canvas->Brush()->SetColor(clBlack);
    // FrameRect draws a border one pixel wide with the current brush. Right and bottom edges are
    // exclusive, so the rectangle from (3, 2) to (22, 15) filled below is exactly its inside.
    canvas->FrameRect(TRect(2, 1, 23, 16));
    // 0x00BBGGRR to 0xRRGGBB, through the display gamma, and back to a colour reference.
    const int shown = ApplyDisplayGamma(static_cast<int>(ParamsSwapRedBlue(m_paperColor)), GetDisplayGammaTables());
    // The gamma affects only this picture; m_paperColor keeps the unadjusted colour that goes into
    // the record.
    canvas->Brush()->SetColor(static_cast<TColor>(ParamsSwapRedBlue(static_cast<std::uint32_t>(shown))));
    canvas->FillRect(TRect(3, 2, 22, 15));
    PPaperColor->SetGlyph(glyph);
}

// Changes m_paperColor and the swatch but not the record, so cancelling the form afterwards still
// discards the new colour.
void TBatchParamsDialog::PPaperColorClick()
{
    TMyColorDialog dialog(nullptr);
    dialog.CurrentColor = m_paperColor;
    if (dialog.RunModal() != 1)
        return;
    m_paperColor = dialog.CurrentColor & 0x00FFFFFFu;
    ShowPaperColor();
}

void TBatchParamsDialog::OkPressed(GcButton*)
{
    // The record must be complete before the modal result lets the form end and the caller
    // continue.
    FormClose();
    SetModalResult(kParamsModalOk);
}

void TBatchParamsDialog::CancelPressed(GcButton*)
{
    SetModalResult(kParamsModalCancel);
}
