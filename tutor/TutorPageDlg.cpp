/*
 * Turns clicks and bar movements on the task pages into numeric codes for the tutor host. A page
 * with controls names them with Bind, calls BindOrThrow, and only then attaches codes and
 * handlers, because the member pointers are null until that call. Brush pages name their four
 * buttons in the shared base constructor and finish them after the subclass has bound everything.
 * Brush clicks travel through the Tutor, while the other buttons and the bars call the host
 * directly. Button commands and bar parameters are separate numberings: 6 is a button command on
 * page 4 and a bar parameter on page 8.
 */
#include "tutor/TutorPageDlg.h"

#include "kit/GcButton.h"
#include "kit/GcTrackBar.h"
#include "tutor/Tutor.h"
#include "tutor/TutorHost.h"

namespace {

// Page 7's bars set the brightness and contrast effect's own parameters (the host's codes 25 to
// 27: "Brightness", "Contrast", and "Gamma" as the position / 100).
constexpr int kParamBrightness = 25;
constexpr int kParamContrast = 26;
// A gamma bar at 150 thus stands for 1.5.
constexpr int kParamGamma = 27;

// One radio group over the buttons; the group goes with its last member.
void GroupTutorButtons(std::initializer_list<GcButton*> buttons)
{
    // Needs at least one button, since a group without members has no last member to take it away.
    auto* group = new GcButtonGroup();
    for (GcButton* button : buttons)
        button->SetGroup(group);
}

} // namespace

// ---- TutorPageDlg ----

TutorPageDlg::TutorPageDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : TutorDialog(owner, resourceName), m_tutor(tutor)
{
}

TutorPageDlg::~TutorPageDlg() = default;

int TutorPageDlg::GetTag(const GcComponent* control) const
{
    const auto found = m_tags.find(control);
    return found == m_tags.end() ? -1 : found->second;
}

// Dereferences the button, so it may be called only after BindOrThrow has filled the pointer.
void TutorPageDlg::BindCommand(GcButton* button, int command)
{
    SetTag(button, command);
    button->SetOnClick(new GFunctor1_void<TutorPageDlg, GcButton*>(this, &TutorPageDlg::OnButtonClicked));
}

void TutorPageDlg::BindParam(GcTrackBar* bar, int number)
{
    SetTag(bar, number);
    bar->SetOnChange(new GFunctor2_void<TutorPageDlg, GcTrackBar*, bool>(this, &TutorPageDlg::OnTrackBarChanged));
}

void TutorPageDlg::OnButtonClicked(GcButton* button)
{
    // The code passes through a signed byte: a button without a tag gives -1, masked to 255 and
    // turned back into -1. Codes must stay below 128, as 200 would arrive as -56.
    if (TutorHost* host = GetTutorHost())
        host->TutorPageControlCommand(static_cast<std::int8_t>(GetTag(button) & 0xFF));
}

void TutorPageDlg::OnTrackBarChanged(GcTrackBar* bar, bool /*tracking*/)
{
    // No signed byte here, so a missing tag would arrive as 255. TbRadius carries 6, so moving it
    // to 30 calls TutorSetEffectParam(6, 30).
    if (TutorHost* host = GetTutorHost())
        host->TutorSetEffectParam(GetTag(bar) & 0xFF, bar->GetPosition());
}

// ---- BrushSelectTutorPageDlg ----

BrushSelectTutorPageDlg::BrushSelectTutorPageDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : TutorPageDlg(owner, resourceName, tutor)
{
    // Only registers the names; the subclass adds its own and then makes the one BindOrThrow call
    // that fills them all.
    Bind("BrushButton1", BrushButton1);
    Bind("BrushButton2", BrushButton2);
    Bind("BrushButton3", BrushButton3);
    Bind("BrushButton4", BrushButton4);
}

BrushSelectTutorPageDlg::~BrushSelectTutorPageDlg() = default;

void BrushSelectTutorPageDlg::FinishBrushes()
{
    using Click = GFunctor1_void<BrushSelectTutorPageDlg, GcButton*>;
    // Own handlers instead of BindCommand, so that a brush click goes to the Tutor and not
    // straight to the host.
    BrushButton1->SetOnClick(new Click(this, &BrushSelectTutorPageDlg::OnBrush1));
    BrushButton2->SetOnClick(new Click(this, &BrushSelectTutorPageDlg::OnBrush2));
    BrushButton3->SetOnClick(new Click(this, &BrushSelectTutorPageDlg::OnBrush3));
    BrushButton4->SetOnClick(new Click(this, &BrushSelectTutorPageDlg::OnBrush4));
    GcButton* const brushes[] = {BrushButton1, BrushButton2, BrushButton3, BrushButton4};
    // The tags equal the commands 0 to 3 but only serve GetTag; the handlers pass their own
    // constants, so a change of numbering has to be made in both places.
    for (int i = 0; i < 4; ++i)
        SetTag(brushes[i], i);
    GroupTutorButtons({BrushButton1, BrushButton2, BrushButton3, BrushButton4});
    // Comes last because the push acts as a click: OnBrush2 must already be attached and the group
    // formed, and brush command 1 goes out while the page is still being built.
    BrushButton2->PushDown();
}

// The command is one less than the button's number; without a tutor the click does nothing.
void BrushSelectTutorPageDlg::OnBrush1(GcButton*)
{
    if (m_tutor)
        m_tutor->PageControlCommand(0);
}

void BrushSelectTutorPageDlg::OnBrush2(GcButton*)
{
    if (m_tutor)
        m_tutor->PageControlCommand(1);
}

void BrushSelectTutorPageDlg::OnBrush3(GcButton*)
{
    if (m_tutor)
        m_tutor->PageControlCommand(2);
}

void BrushSelectTutorPageDlg::OnBrush4(GcButton*)
{
    if (m_tutor)
        m_tutor->PageControlCommand(3);
}

// ---- The pages ----

RedEyesDlg::RedEyesDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : BrushSelectTutorPageDlg(owner, resourceName, tutor)
{
    // No names of its own, but the call is still needed to fill the four brush buttons before
    // FinishBrushes uses them.
    BindOrThrow();
    FinishBrushes();
}

OptLightDlg::OptLightDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : TutorPageDlg(owner, resourceName, tutor)
{
    Bind("BtAutoContrast", BtAutoContrast);
    Bind("TbBrightness", TbBrightness);
    Bind("TbContrast", TbContrast);
    Bind("TbGamma", TbGamma);
    BindOrThrow();
    BindCommand(BtAutoContrast, 4);
    // Page 7 has bars with the same names but other codes: 0 to 2 here, 25 to 27 there. The two
    // sets are not interchangeable.
    BindParam(TbBrightness, 0);
    BindParam(TbContrast, 1);
    BindParam(TbGamma, 2);
}

OptSharpenDlg::OptSharpenDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : TutorPageDlg(owner, resourceName, tutor)
{
    Bind("BtSharpLight", BtSharpLight);
    Bind("BtSharpMedium", BtSharpMedium);
    Bind("BtSharpStrong", BtSharpStrong);
    BindOrThrow();
    BindCommand(BtSharpLight, 6);
    BindCommand(BtSharpMedium, 7);
    BindCommand(BtSharpStrong, 8);
    GroupTutorButtons({BtSharpLight, BtSharpMedium, BtSharpStrong});
    // The strong button is the one shown down at the start. This uses SetDown, where FinishBrushes
    // uses PushDown to send a command.
    BtSharpStrong->SetDown(true);
}

// There are no member pointers to fill, so nothing is bound; construction raises only when the
// template itself cannot be read.
CreatePanoramaDlg::CreatePanoramaDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : TutorPageDlg(owner, resourceName, tutor)
{
}

ExtractObjectsDlg::ExtractObjectsDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : TutorPageDlg(owner, resourceName, tutor)
{
    Bind("BtPolygonLasso", BtPolygonLasso);
    Bind("BtMagneticLasso", BtMagneticLasso);
    BindOrThrow();
    BindCommand(BtPolygonLasso, 9);
    BindCommand(BtMagneticLasso, 10);
    GroupTutorButtons({BtPolygonLasso, BtMagneticLasso});
    // Polygon starts down, the same mode that the host's SetLassoPolygon gives the tool.
    BtPolygonLasso->SetDown(true);
}

BrightenAreasDlg::BrightenAreasDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : BrushSelectTutorPageDlg(owner, resourceName, tutor)
{
    Bind("TbBrightness", TbBrightness);
    Bind("TbContrast", TbContrast);
    Bind("TbGamma", TbGamma);
    BindOrThrow();
    BindParam(TbBrightness, kParamBrightness);
    BindParam(TbContrast, kParamContrast);
    BindParam(TbGamma, kParamGamma);
    // Kept after the bars' binding: it sends a brush command, which must not happen for a page
    // whose template turns out to lack a control.
    FinishBrushes();
}

RemoveScratchesDlg::RemoveScratchesDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : BrushSelectTutorPageDlg(owner, resourceName, tutor)
{
    Bind("TbRadius", TbRadius);
    Bind("TbThreshold", TbThreshold);
    // Fills six pointers in one go: the two bars named here and the four brush buttons named by
    // the base.
    BindOrThrow();
    BindParam(TbRadius, 6);
    BindParam(TbThreshold, 7);
    FinishBrushes();
}

CloneDlg::CloneDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : BrushSelectTutorPageDlg(owner, resourceName, tutor)
{
    BindOrThrow();
    FinishBrushes();
}

WarpDlg::WarpDlg(GcContainer* owner, const char* resourceName, Tutor* tutor) : TutorPageDlg(owner, resourceName, tutor) {}

RotationBlurDlg::RotationBlurDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : TutorPageDlg(owner, resourceName, tutor)
{
    Bind("TbRotAmount", TbRotAmount);
    BindOrThrow();
    // Follows directly on the painterly page's codes 8 to 16.
    BindParam(TbRotAmount, 17);
}

EmbossDlg::EmbossDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : TutorPageDlg(owner, resourceName, tutor)
{
    Bind("TbDirection", TbDirection);
    Bind("TbInclination", TbInclination);
    Bind("TbEnvLight", TbEnvLight);
    Bind("TbGlanz", TbGlanz);
    Bind("TbDepth", TbDepth);
    Bind("TbSmooth", TbSmooth);
    Bind("TbMetal", TbMetal);
    BindOrThrow();
    BindParam(TbDirection, 18);
    BindParam(TbInclination, 19);
    BindParam(TbEnvLight, 20);
    // The codes do not follow the order of the members: TbGlanz takes 22 and TbDepth 21. Counting
    // up from 18 in a loop, as the painterly page does from 8, would swap these two.
    BindParam(TbGlanz, 22);
    BindParam(TbDepth, 21);
    BindParam(TbSmooth, 23);
    BindParam(TbMetal, 24);
}

RotatePictureDlg::RotatePictureDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : TutorPageDlg(owner, resourceName, tutor)
{
    Bind("BtRotate90Left", BtRotate90Left);
    Bind("BtRotate90Right", BtRotate90Right);
    Bind("BtRotate180", BtRotate180);
    Bind("BtRotateFree", BtRotateFree);
    BindOrThrow();
    // These buttons share no radio group, and none is set down when the page is built.
    BindCommand(BtRotate90Left, 11);
    BindCommand(BtRotate90Right, 12);
    BindCommand(BtRotate180, 13);
    BindCommand(BtRotateFree, 14);
}

MirrorPictureDlg::MirrorPictureDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : TutorPageDlg(owner, resourceName, tutor)
{
    Bind("BtMirrorHorz", BtMirrorHorz);
    Bind("BtMirrorVert", BtMirrorVert);
    BindOrThrow();
    // A further button needs a command that the host does not already use for something else, and
    // one below 128 to pass OnButtonClicked unchanged.
    BindCommand(BtMirrorHorz, 15);
    BindCommand(BtMirrorVert, 16);
}

CropPictureDlg::CropPictureDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : TutorPageDlg(owner, resourceName, tutor)
{
}
