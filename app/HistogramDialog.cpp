/*
 * Shows the channel counts of a picture's current layer and keeps the four curve switches in a
 * variable that outlives the dialog. The constructor builds the controls and hooks FormShow to the
 * show event; FormShow then fills the counts and brings curves and boxes to the remembered state.
 * After that, a click on a box changes its curve and its remembered switch together.
 */
#include "app/HistogramDialog.h"

#include "app/MainFormBase.h"
#include "app/ShellDialogParts.h"
#include "controls/Histogram.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/StdCtrls.h"

namespace {

constexpr int kStrCaptionHistogramDialog = 49574;
constexpr int kStrChannels = 49622;
constexpr int kStrRed = 49960;
constexpr int kStrGreen = 49549;
constexpr int kStrBlue = 49338;
constexpr int kStrGray = 49539;
constexpr int kStrClose = 49989;

HistogramSwitches g_switches;

} // namespace

const HistogramSwitches& GetHistogramSwitches()
{
    return g_switches;
}

void ResetHistogramSwitches()
{
    g_switches = HistogramSwitches();
}

THistogrammDialog::THistogrammDialog(TComponent* owner) : DialogSkinForm(owner)
{
    SetClientSize(this, 365, 164);
    Histogram = new THistogram(this);
    PlaceInClient(this, Histogram, 8, 8, 250, 121);
    SetCaption(LoadGStr(kStrCaptionHistogramDialog));

    GroupBox1 = new TGroupBox(this);
    PlaceInClient(this, GroupBox1, 268, 8, 93, 113);
    GroupBox1->SetCaption(LoadRStr(kStrChannels));
    RedBox = AddBox(kStrRed, 280, 26, 69, &THistogram::SetRed, &HistogramSwitches::red);
    GreenBox = AddBox(kStrGreen, 280, 46, 69, &THistogram::SetGreen, &HistogramSwitches::green);
    BlueBox = AddBox(kStrBlue, 280, 66, 73, &THistogram::SetBlue, &HistogramSwitches::blue);
    GrayBox = AddBox(kStrGray, 280, 92, 73, &THistogram::SetGray, &HistogramSwitches::gray);

    CloseButton = new ModalResultButton(this, LoadGStr(kStrClose), 146, 136, 73, 25, kModalOk);
    OnShow = [this](TObject*) { FormShow(); };
}

THistogrammDialog::~THistogrammDialog()
{
    delete CloseButton;
}

// The two member pointers tie a box to one curve setter and one remembered switch, so a single
// handler body serves all four boxes.
TCheckBox* THistogrammDialog::AddBox(int id, int left, int top, int width, void (THistogram::*set)(bool),
                                     bool HistogramSwitches::*remembered)
{
    auto* box = new TCheckBox(this);
    PlaceInClient(this, box, left, top, width, 20);
    box->SetCaption(LoadRStr(id));
    // The click handler is attached after this, so the initial check cannot overwrite a switch
    // remembered from an earlier dialog.
    box->SetChecked(true);
    box->OnClick = [this, box, set, remembered](TObject*) {
        (Histogram->*set)(box->Checked());
        g_switches.*remembered = box->Checked();
    };
    return box;
}

void THistogrammDialog::FormShow()
{
    LW::Picture* picture = MainForm ? MainForm->GetActivePicture() : nullptr;
    if (!picture)
        return;
    if (const PixMapARGB32* pixels = picture->GetCurrentLayer()->GetPixMap(false))
        pixels->CalcHistogram(Histogram->Counts());
    // The boxes' handlers write g_switches, so the values are copied first and every curve is set
    // before any box is touched. Each box then takes its state from the curve it controls.
    const HistogramSwitches remembered = g_switches;
    Histogram->SetRed(remembered.red);
    Histogram->SetGreen(remembered.green);
    Histogram->SetBlue(remembered.blue);
    Histogram->SetGray(remembered.gray);
    RedBox->SetChecked(Histogram->Red());
    GreenBox->SetChecked(Histogram->Green());
    BlueBox->SetChecked(Histogram->Blue());
    GrayBox->SetChecked(Histogram->Gray());
}
