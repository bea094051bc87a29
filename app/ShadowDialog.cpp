/*
 * Lets the user set up a drop shadow, try it in the picture and then keep or discard it. SetWindow
 * has to come before Run, since the picture is reached through that window. The controls
 * themselves hold the values, apart from the colour in m_color, and MakeShadow reads them when a
 * shadow is needed. ShowPreview puts such a shadow into the picture and remembers it in m_trial;
 * closing the form leads to FormClose, which either takes it out or turns it into the lasting one.
 */
#include "app/ShadowDialog.h"

#include <algorithm>
#include <memory>

#include "app/PictureWindowLink.h"
#include "app/ShellDialogParts.h"
#include "controls/DirectionControl.h"
#include "document/EffectEnv.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "kit/DisplayGamma.h"
#include "kit/GcButton.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"

namespace {

constexpr int kStrCaptionShadowDialog = 49984;
constexpr int kStrPosition = 49908;
constexpr int kStrDirection = 49956;
constexpr int kStrDistance = 49187;
constexpr int kStrPixels = 50284;
constexpr int kStrLooks = 49259;
constexpr int kStrTransparencyShadowDialog = 50088;
constexpr int kStrSoften = 49931;
constexpr int kStrColor = 49986;
constexpr int kStrOkShadowDialog = 49860;
constexpr int kStrCancelShadowDialog = 49185;
constexpr int kStrPreview = 50169;

// The values every use of the dialog starts from.
constexpr int kStartDirection = 135;
constexpr int kStartDistance = 15;
constexpr int kStartTransparency = 25;
constexpr int kStartSoftness = 12;

// Converts between 0x00RRGGBB and the 0x00BBGGRR of colour references; the same swap serves both
// ways. 0x112233 becomes 0x332211, and the top byte is dropped.
std::uint32_t SwapRedBlueShadowDialog(std::uint32_t c)
{
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

AnsiString WithColonShadowDialog(int id)
{
    return LoadRStr(id) + ":";
}

// The fields: the edit, and with its up-down; the room between a caption and its field.
constexpr int kEditWidthShadowDialog = 33;
constexpr int kFieldWidthShadowDialog = 48;
constexpr int kCaptionGapShadowDialog = 6;

// The width of a label's text in the label's own font.
int TextWidthShadowDialog(TLabel* label)
{
    // The bitmap only lends its canvas for measuring; nothing is drawn on it.
    TBitmap measure(1, 1);
    measure.Canvas()->Font()->Assign(*label->Font());
    return measure.Canvas()->TextWidth(label->Caption());
}

} // namespace

TShadowDialog::TShadowDialog(TComponent* owner) : DialogSkinForm(owner)
{
    SetCaption(GString(LoadRStr(kStrCaptionShadowDialog).c_str()) + "...");
    SetClientSize(this, 388, 139);
    OnClose = [this](TObject*, TCloseAction&) { FormClose(ModalResult()); };

    // The captions are measured in their own font: the fields stand right of the widest caption
    // of their column, the units right of the fields' up-downs, and the boxes and the dialog grow
    // to hold them, never below their designed sizes.
    GroupBox1 = new TGroupBox(this);
    PlaceInClient(this, GroupBox1, 6, 2, 172, 104);
    GroupBox1->SetCaption(LoadRStr(kStrPosition));
    AddLabel(GroupBox1, WithColonShadowDialog(kStrDirection), 8, 16);
    // This edit gets no up-down, because the dial beside it changes the same value.
    DirEdit = AddEdit(GroupBox1, 8, 34, 359, kStartDirection, 0, nullptr);
    AddLabel(GroupBox1, "\xC2\xB0", 8 + kEditWidthShadowDialog + 3, 37);
    Direction = new TDirectionControl(this);
    Direction->SetParent(GroupBox1);
    Direction->SetBounds(66, 16, 39, 39);
    // The dial counts in hundredths of a degree and the edit in whole degrees.
    Direction->SetDirection(kStartDirection * 100);
    TLabel* distance = AddLabel(GroupBox1, WithColonShadowDialog(kStrDistance), 8, 71);
    // With a caption 70 pixels wide the edit moves from 66 to 8 + 70 + 6 = 84, and its unit to 84
    // + 48 + 4 = 136.
    const int distanceLeft = std::max(66, 8 + TextWidthShadowDialog(distance) + kCaptionGapShadowDialog);
    DistanceEdit = AddEdit(GroupBox1, distanceLeft, 68, 100, kStartDistance, 1, &DistanceA);
    TLabel* distanceUnit = AddLabel(GroupBox1, LoadRStr(kStrPixels), distanceLeft + kFieldWidthShadowDialog + 4, 71);
    const int box1Width = std::max(172, distanceUnit->Left() + TextWidthShadowDialog(distanceUnit) + 8);

    GroupBox2 = new TGroupBox(this);
    PlaceInClient(this, GroupBox2, 184, 2, 198, 104);
    GroupBox2->SetCaption(LoadRStr(kStrLooks));
    TLabel* transparency = AddLabel(GroupBox2, WithColonShadowDialog(kStrTransparencyShadowDialog), 8, 23);
    TLabel* soften = AddLabel(GroupBox2, LoadRStr(kStrSoften), 8, 47);
    TLabel* color = AddLabel(GroupBox2, WithColonShadowDialog(kStrColor), 8, 75);
    int captions = 0;
    for (TLabel* label : {transparency, soften, color})
        captions = std::max(captions, TextWidthShadowDialog(label));
    // The three fields share one left edge, set by the widest of the three captions.
    const int fieldLeft = std::max(118, 8 + captions + kCaptionGapShadowDialog);
    TransparencyEdit = AddEdit(GroupBox2, fieldLeft, 20, 100, kStartTransparency, 3, &TransparencyA);
    TLabel* percent = AddLabel(GroupBox2, "%", fieldLeft + kFieldWidthShadowDialog + 4, 23);
    SmoothEdit = AddEdit(GroupBox2, fieldLeft, 44, 100, kStartSoftness, 2, &SmoothA);
    TLabel* smoothUnit = AddLabel(GroupBox2, LoadRStr(kStrPixels), fieldLeft + kFieldWidthShadowDialog + 4, 47);
    ColorButton = new TBitBtn(this);
    ColorButton->SetParent(GroupBox2);
    ColorButton->SetBounds(fieldLeft, 70, 49, 25);
    ColorButton->OnClick = [this](TObject*) { ColorButtonClick(); };
    int box2Width = 198;
    for (TLabel* unit : {percent, smoothUnit})
        box2Width = std::max(box2Width, unit->Left() + TextWidthShadowDialog(unit) + 8);

    // With both boxes at their designed widths this is 6 + 172 + 6 + 198 + 6 = 388, the designed
    // client width.
    const int clientWidth = std::max(388, 6 + box1Width + 6 + box2Width + 6);
    SetClientSize(this, clientWidth, 139);
    // The boxes are placed a second time, because their widths are known only after their contents
    // have been measured.
    PlaceInClient(this, GroupBox1, 6, 2, box1Width, 104);
    PlaceInClient(this, GroupBox2, 6 + box1Width + 6, 2, box2Width, 104);

    // The dial and the edit follow each other. The handlers are attached only now, when both
    // controls exist and hold the start direction. The division drops fractions of a degree: 13550
    // shows as 135.
    Direction->OnChange = [this](TObject*) { DirEdit->SetPosition(Direction->GetDirection() / 100); };
    DirEdit->OnChange = [this](TObject*) { Direction->SetDirection(DirEdit->Position() * 100); };

    OkButton = new ModalResultButton(this, LoadGStr(kStrOkShadowDialog), 6, 112, 73, 25, kModalOk);
    CancelButton = new ModalResultButton(this, LoadGStr(kStrCancelShadowDialog), 86, 112, 73, 25, kModalCancel);
    // A plain button without a modal result, since a preview must leave the dialog open.
    PreviewButton = new GcButton(nullptr);
    PreviewButton->SetCaption(LoadGStr(kStrPreview));
    // In the client area's coordinates, as OK and Cancel: on their row, at the right edge.
    PreviewButton->SetBounds(clientWidth - 78, 112, 73, 25);
    AttachComponent(PreviewButton);
    PreviewButton->SetOnClick(new GFunctor1_void<TShadowDialog, GcButton*>(this, &TShadowDialog::PreviewClicked));

    // Painted again on showing, so that the glyph uses the display gamma tables in force at that
    // time.
    OnShow = [this](TObject*) { PaintGlyph(); };
    PaintGlyph();
}

TShadowDialog::~TShadowDialog()
{
    // Takes out a trial shadow that FormClose has not dealt with. This still reaches into the
    // window's picture, so both must be alive here.
    DropTrial();
    delete OkButton;
    delete CancelButton;
    delete PreviewButton;
}

TLabel* TShadowDialog::AddLabel(TWinControl* parent, const AnsiString& text, int left, int top)
{
    auto* label = new TLabel(this);
    label->SetParent(parent);
    label->SetLeft(left);
    label->SetTop(top);
    label->SetCaption(text);
    return label;
}

// Gives the edit and its up-down the same maximum and start value. The edit takes 33 of the
// field's 48 pixels and the up-down the other 15. A null upDown makes a lone edit.
TIntEdit* TShadowDialog::AddEdit(TWinControl* parent, int left, int top, int max, int value, int tabOrder,
                                 TUpDown** upDown)
{
    auto* edit = new TIntEdit(this);
    edit->SetParent(parent);
    edit->SetBounds(left, top, kEditWidthShadowDialog, 21);
    edit->SetMax(max);
    edit->SetPosition(value);
    edit->SetTabOrder(tabOrder);
    if (upDown) {
        *upDown = new TUpDown(this);
        (*upDown)->SetParent(parent);
        (*upDown)->SetMin(0);
        (*upDown)->SetMax(max);
        (*upDown)->SetBounds(left + kEditWidthShadowDialog, top, kFieldWidthShadowDialog - kEditWidthShadowDialog, 21);
        (*upDown)->SetAssociate(edit);
        (*upDown)->SetPosition(value);
    }
    return edit;
}

void TShadowDialog::PaintGlyph()
{
    TBitmap glyph;
    glyph.SetSize(kGlyphWidth, kGlyphHeight);
    TCanvas* canvas = glyph.Canvas();
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(TRect(0, 0, kGlyphWidth, kGlyphHeight));
    // Only the glyph's colour passes through the display gamma; m_color keeps the true value that
    // goes into the shadow.
    const int shownPixel = ApplyDisplayGamma(static_cast<int>(m_color), GetDisplayGammaTables());
    canvas->Brush()->SetColor(static_cast<TColor>(SwapRedBlueShadowDialog(static_cast<std::uint32_t>(shownPixel))));
    canvas->FillRect(GlyphColorRect());
    ColorButton->SetGlyph(glyph);
    ColorButton->Invalidate();
}

void TShadowDialog::ColorButtonClick()
{
    EffectEnvStd env;
    // The colour dialog is given an opaque colour, and the alpha is masked off its answer to keep
    // m_color as 0x00RRGGBB. A trial shadow already in the picture keeps its old colour until the
    // next preview.
    m_color = env.PickColor(0xFF000000u | m_color) & 0x00FFFFFFu;
    PaintGlyph();
}

// Uses the field values of this moment and does not insert the shadow. The callers decide whether
// it becomes a trial or the final one.
LW::Object* TShadowDialog::MakeShadow() const
{
    LW::Picture* picture = m_window ? m_window->GetPicture() : nullptr;
    const LW::Layer* object = picture ? picture->GetActiveObject() : nullptr;
    if (!object)
        return nullptr;
    // The picture takes colour references; the dialog keeps the pixel form.
    return picture->CreateShadowObject(object, DistanceEdit->Position(), DirEdit->Position(),
                                       TransparencyEdit->Position(), static_cast<int>(SwapRedBlueShadowDialog(m_color)),
                                       SmoothEdit->Position());
}

// Does not repaint; that is left to the callers. m_trial is cleared even when the picture is gone,
// so that no later call uses the old pointer.
void TShadowDialog::DropTrial()
{
    if (!m_trial)
        return;
    if (LW::Picture* picture = m_window ? m_window->GetPicture() : nullptr)
        picture->RemoveLayerDirect(m_trial, true);
    m_trial = nullptr;
}

void TShadowDialog::ShowPreview()
{
    LW::Picture* picture = m_window ? m_window->GetPicture() : nullptr;
    if (!picture || !picture->GetActiveObject())
        return;
    // The old trial goes first, so that there is at most one and the insert index below is read
    // without it.
    DropTrial();
    LW::Object* shadow = MakeShadow();
    if (!shadow)
        return;
    // Inserting at the active object's own index puts the shadow directly beneath it. If the
    // insertion fails, the shadow still belongs to this method and is deleted.
    if (!picture->InsertLayer(shadow, picture->GetActiveIndex())) {
        delete shadow;
        return;
    }
    m_trial = shadow;
    m_window->RepaintWindow();
}

void TShadowDialog::PreviewClicked(GcButton* button)
{
    (void)button;
    ShowPreview();
}

void TShadowDialog::FormClose(int modalResult)
{
    LW::Picture* picture = m_window ? m_window->GetPicture() : nullptr;
    if (!picture)
        return;
    // OK without an active object is handled like cancel, as there is nothing to put a shadow
    // under.
    if (modalResult != kModalOk || !picture->GetActiveObject()) {
        DropTrial();
        m_window->RepaintWindow();
        return;
    }
    LW::Object* shadow = m_trial;
    if (shadow) {
        // The trial was inserted outside the history, so it is taken out undeleted (false) and
        // added again through AddShadow, which makes the undoable step.
        picture->RemoveLayerDirect(shadow, false);
        // Cleared so that the destructor's DropTrial does not remove the shadow that is now kept.
        m_trial = nullptr;
    } else {
        // No preview was shown, so the shadow is made from the current values; if that gives null,
        // nothing is added.
        shadow = MakeShadow();
    }
    if (shadow)
        picture->AddShadow(shadow, picture->GetActiveIndex());
    m_window->RepaintWindow();
}

// The result is already applied when this returns, as FormClose runs from OnClose. Without a
// window the dialog still runs but changes nothing.
int TShadowDialog::Run()
{
    return RunModal();
}
