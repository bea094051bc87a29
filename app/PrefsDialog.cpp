/*
 * Lets the user edit the program's settings in a working copy, m_copy, which reaches Config only
 * through OK. The constructor builds four sheets of controls, fits the dialog to them, binds the
 * handlers and fills the controls from the copy. Gamma changes are written into the copy as they
 * happen; the other controls are read back together by TakeControls, on OK or when a box that
 * changes the enabled states is clicked. While m_filling is set the change handlers return at
 * once, so that values set by the code are not taken for input by the user.
 */
#include "app/PrefsDialog.h"

#include <cmath>
#include <cstdint>

#include "app/DialogControls.h"
#include "app/ShellDialogParts.h"
#include "controls/ParamsDialog.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "kit/GcButton.h"
#include "kit/TFloatEdit.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"

namespace {

// Bar positions are hundredths of a gamma value: 25 to 700 stands for 0.25 to 7.00, the same
// limits PlaceGammaEdit gives the edits. Change both together, or the bar and the edit can no
// longer show the same values.
constexpr int kGammaBarMin = 25;
constexpr int kGammaBarMax = 700;

TTabSheet* AddSheet(TPageControl* pages, int textId)
{
    auto* sheet = new TTabSheet(pages);
    sheet->SetPageControl(pages);
    sheet->SetCaption(DialogText(textId));
    return sheet;
}

TCheckBox* PlaceBox(TWinControl* parent, int textId, int left, int top, int width)
{
    auto* box = Place<TCheckBox>(parent, left, top, width, 17);
    box->SetCaption(DialogText(textId));
    return box;
}

TTrackBar* PlaceGammaBar(TWinControl* parent, int top)
{
    auto* bar = Place<PlainTrackBar>(parent, 70, top, 192, 25);
    bar->SetRange(kGammaBarMin, kGammaBarMax);
    bar->SetPageSize(25);
    bar->SetFrequency(25);
    bar->SetPosition(100);
    return bar;
}

TFloatEdit* PlaceGammaEdit(TWinControl* parent, int top, int tabOrder)
{
    auto* edit = Place<TFloatEdit>(parent, 264, top, 41, 21);
    edit->SetMin(0.25f);
    edit->SetMax(7.0f);
    edit->SetPosition(1.0f);
    edit->SetTabOrder(tabOrder);
    return edit;
}

TIntEdit* PlaceIntEdit(TWinControl* parent, int left, int top, int minimum, int maximum, int tabOrder)
{
    auto* edit = Place<TIntEdit>(parent, left, top, 33, 21);
    edit->SetMin(minimum);
    edit->SetMax(maximum);
    edit->SetTabOrder(tabOrder);
    return edit;
}

// The cast cuts off instead of rounding: 2.3 * 100 falls just below 230 in floating point and
// gives 229. GammaEditChange allows for this before it calls here.
int GammaBarPosition(double gamma)
{
    return static_cast<int>(gamma * 100);
}

// Level of a test patch: half brightness (127) put through the gamma curve, or plain 127 with the
// correction off. For gamma 2 this is 255 * sqrt(127 / 255) = 179.96, cut to 179; values above 1
// brighten the patch and values below 1 darken it.
std::uint8_t PatchValue(bool on, double gamma)
{
    if (!on)
        return 127;
    return static_cast<std::uint8_t>(255.0 * std::pow(127.0 / 255.0, 1.0 / gamma));
}

// Packs a pixel for the 32-bit bitmap, with red in bits 16 to 23. Nothing is masked, so each part
// must be within 0 to 255 or it spills into its neighbour.
std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return r << 16 | g << 8 | b;
}

// Right and bottom are exclusive. The rectangle is not clipped, so the caller must keep it inside
// the bitmap; a row without memory is skipped.
void FillRows(TBitmap* bitmap, int left, int top, int right, int bottom, std::uint32_t colour)
{
    for (int y = top; y < bottom; ++y) {
        auto* row = static_cast<std::uint32_t*>(bitmap->ScanLine(y));
        if (!row)
            continue;
        for (int x = left; x < right; ++x)
            row[x] = colour;
    }
}

} // namespace

TPrefsDialog::TPrefsDialog(TComponent* owner) : DialogSkinForm(owner), m_copy(Config)
{
    // Stays in force to the end of the constructor, so it also covers LoadControls, which opens a
    // scope of its own.
    FillingScope filling(m_filling);
    SetSkinClientSize(*this, 377, 297);
    SetCaption(LoadGStr(49453));
    PageControl1 = Place<TPageControl>(this, 4, 4, 369, 250);
    PageControl1->SetMultiLine(true);
    GammaSheet = AddSheet(PageControl1, 49768);
    UndoRedoSheet = AddSheet(PageControl1, 50108);
    MiscSheet = AddSheet(PageControl1, 49377);
    OtherSheet = AddSheet(PageControl1, 50026);
    BuildGammaSheet();
    BuildUndoSheet();
    BuildSlideshowSheet();
    BuildOtherSheet();
    PageControl1->SetActivePage(OtherSheet);

    // The drawing code writes each row as 32-bit values, so the format must be set before anything
    // is drawn. The size must be set as well, because both drawing methods give up on a bitmap
    // under 3 x 3.
    GammaImage->Picture()->Bitmap()->SetPixelFormat(pf32bit);
    GammaImage->Picture()->Bitmap()->SetSize(GammaImage->Width(), GammaImage->Height());
    DrawGammaTestImage();

    // The tabs take two rows in the program's language, which leaves the sheets less height than
    // their contents need: the page control, the dialog and the buttons below grow by the rest.
    int needed = 0;
    // Finds the lowest bottom edge, plus a margin of 4, among the controls placed directly on the
    // sheets; what lies inside a group box is not measured. With the sizes below, OtherBox
    // decides: 4 + 206 + 4 = 214. If the display area were 200 high, grow would be 14 and the
    // buttons would move from 261 to 275.
    for (int i = 0; i < PageControl1->PageCount(); ++i) {
        const TTabSheet* sheet = PageControl1->Pages(i);
        for (int j = 0; j < sheet->ControlCount(); ++j) {
            const TControl* control = sheet->Controls(j);
            needed = std::max(needed, control->Top() + control->Height() + 4);
        }
    }
    const TRect display = PageControl1->DisplayRect();
    const int grow = std::max(0, needed - static_cast<int>(display.bottom - display.top));
    if (grow > 0) {
        PageControl1->SetHeight(PageControl1->Height() + grow);
        SetSkinClientSize(*this, 377, 297 + grow);
    }
    // Made only now because their top edge depends on grow.
    m_ok = MakeFormButton(*this, 49860, 108, 261 + grow, 73, 25);
    m_cancel = MakeFormButton(*this, 49185, 196, 261 + grow, 73, 25);
    m_ok->SetOnClick(new GFunctor1_void<TPrefsDialog, GcButton*>(this, &TPrefsDialog::OkPressed));
    m_cancel->SetOnClick(new GFunctor1_void<TPrefsDialog, GcButton*>(this, &TPrefsDialog::CancelPressed));
    SetDialogButtons(m_ok.get(), m_cancel.get());
    // The handlers are bound before the controls are filled, so LoadControls can set them off;
    // m_filling makes them return without touching the copy.
    BindHandlers();
    LoadControls();
    CountDialogUse("PrefsDlgOpened");
}

TPrefsDialog::~TPrefsDialog()
{
    // The form is told to forget the two buttons before they are destroyed, so that it does not
    // keep pointers to deleted objects.
    SetDialogButtons(nullptr, nullptr);
    m_ok.reset();
    m_cancel.reset();
}

// One row for each colour channel, 32 pixels apart, with the bar and its edit side by side. The
// size of GammaImage also becomes the size of the test bitmap, so changing it here changes the
// bands and patches drawn later.
void TPrefsDialog::BuildGammaSheet()
{
    GammaEnabled = PlaceBox(GammaSheet, 49769, 70, 10, 280);
    GammaImage = Place<TImage>(GammaSheet, 4, 34, 60, 130);
    GammaRedBar = PlaceGammaBar(GammaSheet, 38);
    GammaGreenBar = PlaceGammaBar(GammaSheet, 70);
    GammaBlueBar = PlaceGammaBar(GammaSheet, 102);
    GammaRedEdit = PlaceGammaEdit(GammaSheet, 40, 6);
    GammaGreenEdit = PlaceGammaEdit(GammaSheet, 72, 4);
    GammaBlueEdit = PlaceGammaEdit(GammaSheet, 104, 5);
}

// Each undo limit is a box with an edit beside it; LoadControls enables the edit only while undo
// is allowed and its box is checked.
void TPrefsDialog::BuildUndoSheet()
{
    UndoBox = Place<TGroupBox>(UndoRedoSheet, 4, 4, 353, 130);
    UndoBox->SetCaption(DialogText(50108));
    UndoActiveBox = PlaceBox(UndoBox, 50260, 10, 22, 330);
    UndoMBBox = PlaceBox(UndoBox, 49498, 10, 50, 260);
    UndoMBEdit = PlaceIntEdit(UndoBox, 272, 48, 1, 1000, 2);
    UndoMBEdit->SetWidth(37); // "1000" whole
    UndoStepsBox = PlaceBox(UndoBox, 50259, 10, 74, 260);
    UndoStepsEdit = PlaceIntEdit(UndoBox, 272, 72, 1, 100, 5);
    RedoActiveBox = PlaceBox(UndoBox, 50261, 10, 102, 330);
}

void TPrefsDialog::BuildSlideshowSheet()
{
    Diaschau = Place<TGroupBox>(MiscSheet, 4, 4, 353, 124);
    Diaschau->SetCaption(DialogText(49377));
    Label2 = PlaceLabel(Diaschau, "Bereik:", 10, 20, 44);
    IntervalBar = Place<PlainTrackBar>(Diaschau, 54, 14, 138, 25);
    // The same range as IntervalEdit below, so a value copied from one to the other fits in both.
    IntervalBar->SetRange(1, 180);
    IntervalBar->SetFrequency(10);
    IntervalBar->SetPosition(5);
    IntervalEdit = PlaceIntEdit(Diaschau, 194, 16, 1, 180, 4);
    IntervalEdit->SetPosition(5);
    Label3 = PlaceLabel(Diaschau, DialogText(50013), 232, 20, 110);
    LoopBox = PlaceBox(Diaschau, 50188, 10, 48, 330);
    ShrinkBox = PlaceBox(Diaschau, 49326, 10, 72, 330);
    StretchBox = PlaceBox(Diaschau, 49327, 10, 96, 330);
}

void TPrefsDialog::BuildOtherSheet()
{
    OtherBox = Place<TGroupBox>(OtherSheet, 4, 4, 353, 206);
    OtherBox->SetCaption(DialogText(50024));
    ExifReadBox = PlaceBox(OtherBox, 49471, 10, 20, 330);
    AutoSizeBox = PlaceBox(OtherBox, 49319, 10, 42, 330);
    JpxBox = PlaceBox(OtherBox, 49618, 10, 64, 330);
    JpxDescriptionBox = PlaceBox(OtherBox, 50285, 28, 86, 312);
    SaveAsCopyBox = PlaceBox(OtherBox, 50382, 10, 108, 330);
    NewsCenterBox = PlaceBox(OtherBox, 50397, 10, 130, 330);
    LabelRecentFilesNumber = Place<TLabel>(OtherBox, 10, 172, 278, 31);
    LabelRecentFilesNumber->SetWordWrap(true);
    LabelRecentFilesNumber->SetCaption(DialogText(49234));
    RecentFilesEdit = PlaceIntEdit(OtherBox, 296, 176, 0, kMaxRecentFiles, 6);
    UpDownRecentFilesNumber = Place<TUpDown>(OtherBox, 329, 176, 15, 21);
    UpDownRecentFilesNumber->SetAssociate(RecentFilesEdit);
    UpDownRecentFilesNumber->SetMin(0);
    UpDownRecentFilesNumber->SetMax(kMaxRecentFiles);
    // The number comes from Config here because LoadControls does not set it. A reload after a
    // click therefore leaves what the user has entered.
    UpDownRecentFilesNumber->SetPosition(Config.recentFilesNumber);
    RecentFilesEdit->SetPosition(Config.recentFilesNumber);
}

void TPrefsDialog::BindHandlers()
{
    UndoActiveBox->OnClick = [this](TObject* sender) { UndoActiveBoxClick(sender); };
    UndoMBBox->OnClick = [this](TObject* sender) { UndoMBBoxClick(sender); };
    UndoStepsBox->OnClick = [this](TObject* sender) { UndoStepsBoxClick(sender); };
    RedoActiveBox->OnClick = [this](TObject* sender) { RedoActiveBoxClick(sender); };
    GammaEnabled->OnClick = [this](TObject* sender) { GammaEnabledClick(sender); };
    GammaRedBar->OnChange = [this](TObject* sender) { GammaRedBarChange(sender); };
    GammaGreenBar->OnChange = [this](TObject* sender) { GammaGreenBarChange(sender); };
    GammaBlueBar->OnChange = [this](TObject* sender) { GammaBlueBarChange(sender); };
    GammaRedEdit->OnChange = [this](TObject* sender) { GammaRedEditChange(sender); };
    GammaGreenEdit->OnChange = [this](TObject* sender) { GammaGreenEditChange(sender); };
    GammaBlueEdit->OnChange = [this](TObject* sender) { GammaBlueEditChange(sender); };
    IntervalBar->OnChange = [this](TObject* sender) { IntervalBarChange(sender); };
    IntervalEdit->OnChange = [this](TObject* sender) { IntervalEditChange(sender); };
    // The three boxes share a handler that looks only at JpxBox, so a click on either of the other
    // two just sets the same enabled state again.
    for (TCheckBox* box : {JpxBox, SaveAsCopyBox, NewsCenterBox})
        box->OnClick = [this](TObject* sender) { OnJpxBoxClick(sender); };
}

// Shows the copy in the controls and works out which of them are enabled. It overwrites what the
// controls hold, so entries not yet in the copy must be taken first, as ReloadAfterBox does.
void TPrefsDialog::LoadControls()
{
    FillingScope filling(m_filling);
    const LW::UndoOptions& undo = m_copy.undo;
    UndoMBEdit->SetPosition(undo.maxMegabytes);
    UndoStepsEdit->SetPosition(undo.maxSteps);
    UndoActiveBox->SetChecked(undo.allowUndo);
    UndoMBBox->SetChecked(undo.limitSize);
    UndoStepsBox->SetChecked(undo.limitSteps);
    RedoActiveBox->SetChecked(undo.allowRedo);
    // Reads the boxes set just above, so the order matters. An edit is usable only if undo is
    // allowed and its own limit is switched on.
    UndoStepsEdit->SetEnabled(undo.allowUndo && UndoStepsBox->Checked());
    UndoMBEdit->SetEnabled(undo.allowUndo && UndoMBBox->Checked());
    for (TCheckBox* box : {RedoActiveBox, UndoMBBox, UndoStepsBox})
        box->SetEnabled(undo.allowUndo);

    const DisplayGammaSettings& gamma = m_copy.gamma;
    GammaRedEdit->SetPosition(static_cast<float>(gamma.red));
    GammaGreenEdit->SetPosition(static_cast<float>(gamma.green));
    GammaBlueEdit->SetPosition(static_cast<float>(gamma.blue));
    GammaRedBar->SetPosition(GammaBarPosition(gamma.red));
    GammaGreenBar->SetPosition(GammaBarPosition(gamma.green));
    GammaBlueBar->SetPosition(GammaBarPosition(gamma.blue));
    GammaEnabled->SetChecked(gamma.on);
    for (TWinControl* control : std::initializer_list<TWinControl*>{GammaRedEdit, GammaGreenEdit, GammaBlueEdit,
                                                                   GammaRedBar, GammaGreenBar, GammaBlueBar})
        control->SetEnabled(gamma.on);
    // Drawn whichever sheet shows, so that the gamma sheet is right when it is opened later.
    DrawGammaPatches();

    JpxBox->SetChecked(m_copy.jpxSidecar);
    JpxDescriptionBox->SetChecked(m_copy.jpxImportDescription);
    SaveAsCopyBox->SetChecked(m_copy.savePicturesAsCopy);
    NewsCenterBox->SetChecked(m_copy.showNewsCenter);
    ExifReadBox->SetChecked(m_copy.readExif);
    AutoSizeBox->SetChecked(m_copy.autoSize);
    IntervalBar->SetPosition(m_copy.slideshowInterval);
    IntervalEdit->SetPosition(m_copy.slideshowInterval);
    LoopBox->SetChecked(m_copy.slideshowLoop);
    // Two independent bits: 1 for shrinking and 2 for stretching, so 3 checks both boxes and 0
    // neither.
    ShrinkBox->SetChecked((m_copy.slideshowDisplay & 1) != 0);
    StretchBox->SetChecked((m_copy.slideshowDisplay & 2) != 0);
    // Set here directly because OnJpxBoxClick returns early while the controls are being filled.
    JpxDescriptionBox->SetEnabled(JpxBox->Checked());
}

// Reads the controls back into the copy, except for gamma: its handlers have already stored those
// values, at the precision they chose. A new setting needs a line both here and in LoadControls,
// or a reload loses the user's entry.
void TPrefsDialog::TakeControls()
{
    LW::UndoOptions& undo = m_copy.undo;
    undo.allowUndo = UndoActiveBox->Checked();
    undo.limitSize = UndoMBBox->Checked();
    undo.limitSteps = UndoStepsBox->Checked();
    undo.allowRedo = RedoActiveBox->Checked();
    undo.maxMegabytes = UndoMBEdit->Position();
    undo.maxSteps = UndoStepsEdit->Position();
    m_copy.savePicturesAsCopy = SaveAsCopyBox->Checked();
    m_copy.showNewsCenter = NewsCenterBox->Checked();
    m_copy.jpxSidecar = JpxBox->Checked();
    m_copy.jpxImportDescription = JpxDescriptionBox->Checked();
    m_copy.readExif = ExifReadBox->Checked();
    m_copy.autoSize = AutoSizeBox->Checked();
    m_copy.slideshowLoop = LoopBox->Checked();
    // Taken from the bar; IntervalEditChange has to carry a typed value over to it first.
    m_copy.slideshowInterval = IntervalBar->Position();
    m_copy.slideshowDisplay = (ShrinkBox->Checked() ? 1 : 0) + (StretchBox->Checked() ? 2 : 0);
    m_copy.recentFilesNumber = RecentFilesEdit->Position();
}

// The controls must be taken before the copy is assigned, otherwise the entries made since the
// last reload would be missing from Config.
void TPrefsDialog::StoreControls()
{
    TakeControls();
    Config = m_copy;
    SetModalResult(kModalOk);
}

// Draws a black frame one pixel wide around four bands, red, green, blue and white, each a
// checkerboard of dark and full pixels that averages about half brightness. It is drawn once;
// DrawGammaPatches later paints over the middle of each band. The size test also keeps h - 1 from
// being zero in the division below.
void TPrefsDialog::DrawGammaTestImage()
{
    TBitmap* bitmap = GammaImage->Picture()->Bitmap();
    const int w = bitmap->Width();
    const int h = bitmap->Height();
    if (w < 3 || h < 3)
        return;
    for (int row = 0; row < h; ++row) {
        auto* pixels = static_cast<std::uint32_t*>(bitmap->ScanLine(row));
        // Maps the rows inside the frame to bands 0 to 3. With h = 130 the divisor is 129, so band
        // 0 covers rows 1 to 33, band 1 rows 34 to 65, band 2 rows 66 to 97 and band 3 rows 98 to
        // 128.
        const int band = (4 * (row - 1)) / (h - 1);
        for (int column = 0; column < w; ++column) {
            if (row == 0 || column == 0 || row == h - 1 || column == w - 1) {
                pixels[column] = 0;
                continue;
            }
            const std::uint32_t v = ((row + column) & 1) ? 255 : 0;
            pixels[column] = band == 0 ? Rgb(v, 0, 0) : band == 1 ? Rgb(0, v, 0) : band == 2 ? Rgb(0, 0, v) : Rgb(v, v, v);
        }
    }
    GammaImage->Invalidate();
}

// Repaints only the patches, from the gamma values in the copy, so the copy must be up to date
// before the call. The checkerboard around them stays as the brightness to compare with.
void TPrefsDialog::DrawGammaPatches()
{
    TBitmap* bitmap = GammaImage->Picture()->Bitmap();
    const int w = bitmap->Width();
    const int h = bitmap->Height();
    if (w < 3 || h < 3)
        return;
    const DisplayGammaSettings& gamma = m_copy.gamma;
    const std::uint32_t r = PatchValue(gamma.on, gamma.red);
    const std::uint32_t g = PatchValue(gamma.on, gamma.green);
    const std::uint32_t b = PatchValue(gamma.on, gamma.blue);
    // For the 60 x 130 image q is 32, so the first patch covers columns 15 to 44 and rows 8 to 23:
    // the middle half of the width and of the band's height.
    const int q = (h - 2) / 4;
    const int left = w / 4;
    const int right = w - w / 4;
    int top = q / 4;
    int bottom = q - q / 4;
    const std::uint32_t colours[4] = {Rgb(r, 0, 0), Rgb(0, g, 0), Rgb(0, 0, b), Rgb(r, g, b)};
    for (int patch = 0; patch < 4; ++patch) {
        FillRows(bitmap, left, top, right, bottom, colours[patch]);
        // The bands are not all equally high, so the first two steps are one row longer. At height
        // 130 the patches start at rows 8, 41, 74 and 106, each inside its own band.
        const int shift = patch < 2 ? q + 1 : q;
        top += shift;
        bottom += shift;
    }
    GammaImage->Invalidate();
}

// Sends the controls through the copy and back to refresh the enabled states. Taking comes first;
// loading first would replace the user's entries with the old values.
void TPrefsDialog::ReloadAfterBox()
{
    if (m_filling)
        return;
    TakeControls();
    LoadControls();
}

void TPrefsDialog::UndoActiveBoxClick(TObject*)
{
    ReloadAfterBox();
}

void TPrefsDialog::UndoMBBoxClick(TObject*)
{
    ReloadAfterBox();
}

void TPrefsDialog::UndoStepsBoxClick(TObject*)
{
    ReloadAfterBox();
}

void TPrefsDialog::RedoActiveBoxClick(TObject*)
{
    ReloadAfterBox();
}

void TPrefsDialog::GammaEnabledClick(TObject*)
{
    if (m_filling)
        return;
    // TakeControls leaves gamma out, so the new state must be stored here; otherwise the reload
    // would set the box back to its old state.
    m_copy.gamma.on = GammaEnabled->Checked();
    ReloadAfterBox();
}

// The gamma argument refers to a field of the copy, so the assignment is already the store:
// position 230 becomes 2.3.
void TPrefsDialog::GammaBarChange(TTrackBar* bar, TFloatEdit* edit, double& gamma)
{
    if (m_filling)
        return;
    gamma = bar->Position() * 0.01;
    {
        // Keeps the edit's own handler from answering this change, which would write gamma a
        // second time with its small addition and move the bar under the user's hand.
        FillingScope moving(m_filling);
        edit->SetPosition(static_cast<float>(gamma));
    }
    DrawGammaPatches();
}

void TPrefsDialog::GammaEditChange(TFloatEdit* edit, TTrackBar* bar, double& gamma)
{
    if (m_filling)
        return;
    // Makes up for the cut in GammaBarPosition: 2.3 held as a float is slightly less than 2.3 and
    // would put the bar at 229, while 2.301 gives 230. The copy keeps the value with the addition.
    gamma = edit->Position() + 0.001;
    {
        FillingScope moving(m_filling);
        bar->SetPosition(GammaBarPosition(gamma));
    }
    DrawGammaPatches();
}

// The six handlers from here on only tie a bar and an edit to the field of their channel; the
// three arguments must belong to the same colour.
void TPrefsDialog::GammaRedBarChange(TObject*)
{
    GammaBarChange(GammaRedBar, GammaRedEdit, m_copy.gamma.red);
}

void TPrefsDialog::GammaGreenBarChange(TObject*)
{
    GammaBarChange(GammaGreenBar, GammaGreenEdit, m_copy.gamma.green);
}

void TPrefsDialog::GammaBlueBarChange(TObject*)
{
    GammaBarChange(GammaBlueBar, GammaBlueEdit, m_copy.gamma.blue);
}

void TPrefsDialog::GammaRedEditChange(TObject*)
{
    GammaEditChange(GammaRedEdit, GammaRedBar, m_copy.gamma.red);
}

void TPrefsDialog::GammaGreenEditChange(TObject*)
{
    GammaEditChange(GammaGreenEdit, GammaGreenBar, m_copy.gamma.green);
}

void TPrefsDialog::GammaBlueEditChange(TObject*)
{
    GammaEditChange(GammaBlueEdit, GammaBlueBar, m_copy.gamma.blue);
}

void TPrefsDialog::IntervalBarChange(TObject*)
{
    if (m_filling)
        return;
    // No FillingScope is opened here; the edit's handler passes a value back to the bar only if
    // the edit reports itself modified.
    IntervalEdit->SetPosition(IntervalBar->Position());
}

void TPrefsDialog::IntervalEditChange(TObject*)
{
    if (m_filling || !IntervalEdit->Modified())
        return;
    IntervalBar->SetPosition(IntervalEdit->Position());
}

// Changes only what is enabled. The state of the boxes themselves enters the copy later, through
// TakeControls.
void TPrefsDialog::OnJpxBoxClick(TObject*)
{
    if (m_filling)
        return;
    JpxDescriptionBox->SetEnabled(JpxBox->Checked());
}

void TPrefsDialog::OkPressed(GcButton*)
{
    StoreControls();
}

void TPrefsDialog::CancelPressed(GcButton*)
{
    // Without StoreControls, whatever the handlers have put into the copy is left behind and
    // Config keeps its values.
    SetModalResult(kModalCancel);
}
