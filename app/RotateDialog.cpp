/*
 * Asks for a rotation angle and whether to crop, and shows the result in a preview. The number
 * field and the direction control stand for one angle: a change in either goes to m_angle, from
 * there in radians to m_state, then to the other control, and the preview is redrawn. The preview
 * calls PreviewRow for its pixels, which works from m_state alone, so that must be filled before
 * the preview starts. The window size is stored however the dialog ends, the crop choice only on
 * OK.
 */
#include "app/RotateDialog.h"

#include <cmath>
#include <numbers>

#include "app/Config.h"
#include "app/DialogControls.h"
#include "app/DialogMemory.h"
#include "app/MainFormBase.h"
#include "app/ShellDialogParts.h"
#include "controls/DirectionControl.h"
#include "controls/ParamsDialog.h"
#include "controls/PreviewBoxEx3.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "kit/DisplayGamma.h"
#include "kit/GcButton.h"
#include "kit/GcNumEdit.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinUser.h"

namespace {

// The right-hand column of the angle controls and the row of the buttons.
constexpr int kSideWidth = 136;
constexpr int kButtonRowHeight = 34;

// A system colour (0x00BBGGRR) as a row colour 0x00RRGGBB.
std::uint32_t RowColor(DWORD colorRef)
{
    // Red and blue change places and green stays: 0x00112233 becomes 0x00332211.
    return (colorRef & 255) << 16 | (colorRef & 0xFF00) | ((colorRef >> 16) & 255);
}

TPanel* PlacePanel(TWinControl* parent, int left, int top, int width, int height, TAnchors anchors)
{
    auto* panel = Place<TPanel>(parent, left, top, width, height);
    panel->SetBevelOuter(bvNone);
    panel->SetAnchors(anchors);
    return panel;
}

const LW::Picture* ActivePictureRotateDialog()
{
    // Without a main window the dialog gets a null picture.
    return MainForm ? MainForm->GetActivePicture() : nullptr;
}

} // namespace

TRotateDialog::TRotateDialog(TComponent* owner) : TRotateDialog(owner, ActivePictureRotateDialog()) {}

// Only the pointer to the picture is kept, so the picture must stay alive while the preview can
// still ask for rows.
TRotateDialog::TRotateDialog(TComponent* owner, const LW::Picture* picture) : ResizeSkinForm(owner)
{
    // While this scope lasts, the change handlers return at once, so filling the controls does not
    // count as input.
    FillingScope filling(m_filling);
    SetCaption(LoadGStr(49301));
    // The size has to be set before BuildControls, which computes the layout from the client area.
    SetBounds(GetLeft(), GetTop(), Config.rotDlgWidth, Config.rotDlgHeight);
    BuildControls();
    m_state.picture = picture;
    m_state.background = Config.panelColor.ToRGB();
    m_state.shadow = RowColor(GetSysColor(COLOR_BTNSHADOW));
    m_state.highlight = RowColor(GetSysColor(COLOR_BTNHIGHLIGHT));
    CropBox->SetChecked(RememberedDialogValues().rotate.crop);
    m_state.crop = CropBox->Checked();
    SetPreviewAngle();
    // Must be set before Start, which has no rows to show without it.
    Preview->rowFunction = [this](int row, std::uint32_t* pixels) { PreviewRow(row, pixels); };
    Preview->Start();
    NormaliseAngle();

    m_angleEdit->SetOnChange(new GFunctor1_void<TRotateDialog, GcNumEdit*>(this, &TRotateDialog::AngleEditChange));
    DegControl->OnChange = [this](TObject* sender) { DegControlChange(sender); };
    CropBox->OnClick = [this](TObject* sender) { CropBoxClick(sender); };
}

TRotateDialog::~TRotateDialog()
{
    // The row function uses this object, so the preview is stopped before the function is taken
    // away and the controls are freed.
    Preview->Stop();
    Preview->rowFunction = nullptr;
    Config.rotDlgWidth = Width();
    Config.rotDlgHeight = Height();
    m_ok.reset();
    m_cancel.reset();
    m_angleEdit.reset();
}

void TRotateDialog::BuildControls()
{
    // For a client area of 400 by 300 the group box becomes 260 by 262 and the preview in it 246
    // by 240. The anchors keep the margins when the window is resized.
    const int cw = GetClientWidth();
    const int ch = GetClientHeight();
    const int previewAreaHeight = ch - kButtonRowHeight;
    Panel3 = PlacePanel(this, 0, 0, cw, previewAreaHeight, akLeft | akTop | akRight | akBottom);
    GroupBox = Place<TGroupBox>(Panel3, 4, 2, cw - kSideWidth - 4, previewAreaHeight - 4);
    GroupBox->SetAnchors(akLeft | akTop | akRight | akBottom);
    Preview = Place<TCallbackPreview>(GroupBox, 7, 15, GroupBox->Width() - 14, GroupBox->Height() - 22);
    Preview->SetAnchors(akLeft | akTop | akRight | akBottom);
    Preview->SetIncrementalDisplay(true);

    Panel1 = PlacePanel(Panel3, cw - kSideWidth + 4, 16, 128, 185, akTop | akRight);
    Label1 = PlaceLabel(Panel1, DialogTextColon(50191), 10, 12, 110);
    DegControl = Place<TDirectionControl>(Panel1, 10, 32, 39, 39);
    m_angleEdit = std::make_unique<GcNumEdit>(nullptr);
    m_angleEdit->SetRange(0, 360);
    m_angleEdit->SetStep(1);
    m_angleEdit->SetValue(0);
    m_angleEdit->SetBounds(64, 40, 49, 23);
    m_angleEdit->SetParentWindow(Panel1);
    // A second pointer to the same control; m_angleEdit owns it, so this one is invalid once that
    // is reset.
    AngleEdit = m_angleEdit.get();
    Label2 = PlaceLabel(Panel1, "°", 116, 44, 10);

    // Starts at 8 and is cw - 200 wide, so it ends at cw - 192, just where the button panel
    // begins.
    CropBox = Place<TCheckBox>(this, 8, ch - kButtonRowHeight + 8, cw - 200, 17);
    CropBox->SetAnchors(akLeft | akBottom);
    CropBox->SetCaption(DialogText(49925));
    Panel2 = PlacePanel(this, cw - 192, ch - kButtonRowHeight + 2, 190, 29, akRight | akBottom);
    m_ok = MakeFormButton(*this, 49860, 23, 2, 73, 25);
    m_cancel = MakeFormButton(*this, 49185, 110, 2, 73, 25);
    // From here on the buttons' positions count from the panel, which carries both along when the
    // window grows.
    m_ok->SetParentWindow(Panel2);
    m_cancel->SetParentWindow(Panel2);
    m_ok->SetOnClick(new GFunctor1_void<TRotateDialog, GcButton*>(this, &TRotateDialog::OkPressed));
    m_cancel->SetOnClick(new GFunctor1_void<TRotateDialog, GcButton*>(this, &TRotateDialog::CancelPressed));
}

bool TRotateDialog::GetCrop() const
{
    // A disabled box means no cropping even when it is checked.
    return CropBox->Enabled() && CropBox->Checked();
}

void TRotateDialog::SetPreviewAngle()
{
    m_state.angle = m_angle * std::numbers::pi / 180;
}

void TRotateDialog::PreviewRow(int row, std::uint32_t* pixels)
{
    TBitmap* bitmap = Preview->Picture()->Bitmap();
    // Row 0 begins a pass: the layout and gamma tables made here serve all later rows, so a pass
    // must start with it.
    if (row == 0) {
        m_state.cropEnabled = CropBox->Enabled();
        m_state.gammaTables = GetDisplayGammaTables();
        RotatePreviewLayout(m_state, bitmap->Width(), bitmap->Height());
    }
    RotatePreviewRow(m_state, row, bitmap->Width(), pixels);
}

void TRotateDialog::NormaliseAngle()
{
    // Takes off whole turns: 725 becomes 5. Exactly 360 stays, as the field allows it.
    while (m_angle > 360)
        m_angle -= 360;
    AngleEdit->SetValue(m_angle);
    DegControl->SetDirection(static_cast<int>(m_angle * 100));
}

void TRotateDialog::AngleEditChange(GcNumEdit*)
{
    if (m_filling)
        return;
    m_angle = AngleEdit->GetValue();
    SetPreviewAngle();
    // The direction control counts whole hundredths of a degree, so 12.345 is shown there as 1234
    // while m_angle keeps the full value.
    DegControl->SetDirection(static_cast<int>(m_angle * 100));
    Preview->Redraw();
}

void TRotateDialog::DegControlChange(TObject*)
{
    if (m_filling)
        return;
    // Back from hundredths: 4550 gives 45.5 degrees.
    m_angle = DegControl->GetDirection() * 0.01;
    SetPreviewAngle();
    AngleEdit->SetValue(m_angle);
    Preview->Redraw();
}

void TRotateDialog::CropBoxClick(TObject*)
{
    if (m_filling)
        return;
    m_state.crop = CropBox->Checked();
    Preview->Redraw();
}

void TRotateDialog::OkClick()
{
    // Stores the check mark itself, even if the box is disabled, unlike GetCrop.
    RememberedDialogValues().rotate.crop = CropBox->Checked();
    SetModalResult(kModalOk);
}

void TRotateDialog::CancelClick()
{
    SetModalResult(kModalCancel);
}

// The button's functor needs a method that takes the button; the work is done in OkClick, which
// needs none.
void TRotateDialog::OkPressed(GcButton*)
{
    OkClick();
}

void TRotateDialog::CancelPressed(GcButton*)
{
    CancelClick();
}
