#include "app/ShadowDialog.h"

#include <memory>

#include "app/PictureWindowLink.h"
#include "app/ShellDialogParts.h"
#include "controls/DirectionControl.h"
#include "document/EffectEnv.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "libs/GUI/DisplayGamma.h"
#include "libs/GUI/GcButton.h"
#include "libs/GUI/TIntEdit.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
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

std::uint32_t SwapRedBlueShadowDialog(std::uint32_t c)
{
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

AnsiString WithColonShadowDialog(int id)
{
    return LoadRStr(id) + ":";
}

} // namespace

TShadowDialog::TShadowDialog(TComponent* owner) : DialogSkinForm(owner)
{
    SetCaption(GString(LoadRStr(kStrCaptionShadowDialog).c_str()) + "...");
    SetClientSize(this, 388, 139);
    OnClose = [this](TObject*, TCloseAction&) { FormClose(ModalResult()); };

    GroupBox1 = new TGroupBox(this);
    PlaceInClient(this, GroupBox1, 6, 2, 172, 104);
    GroupBox1->SetCaption(LoadRStr(kStrPosition));
    AddLabel(GroupBox1, WithColonShadowDialog(kStrDirection), 8, 16);
    DirEdit = AddEdit(GroupBox1, 8, 34, 359, kStartDirection, 0, nullptr);
    AddLabel(GroupBox1, "\xC2\xB0", 44, 37);
    Direction = new TDirectionControl(this);
    Direction->SetParent(GroupBox1);
    Direction->SetBounds(66, 16, 39, 39);
    Direction->SetDirection(kStartDirection * 100);
    AddLabel(GroupBox1, WithColonShadowDialog(kStrDistance), 8, 71);
    DistanceEdit = AddEdit(GroupBox1, 66, 68, 100, kStartDistance, 1, &DistanceA);
    AddLabel(GroupBox1, LoadRStr(kStrPixels), 118, 71);

    GroupBox2 = new TGroupBox(this);
    PlaceInClient(this, GroupBox2, 184, 2, 198, 104);
    GroupBox2->SetCaption(LoadRStr(kStrLooks));
    AddLabel(GroupBox2, WithColonShadowDialog(kStrTransparencyShadowDialog), 8, 23);
    TransparencyEdit = AddEdit(GroupBox2, 118, 20, 100, kStartTransparency, 3, &TransparencyA);
    AddLabel(GroupBox2, "%", 154, 23);
    AddLabel(GroupBox2, LoadRStr(kStrSoften), 8, 47);
    SmoothEdit = AddEdit(GroupBox2, 118, 44, 100, kStartSoftness, 2, &SmoothA);
    AddLabel(GroupBox2, LoadRStr(kStrPixels), 154, 47);
    AddLabel(GroupBox2, WithColonShadowDialog(kStrColor), 8, 75);
    ColorButton = new TBitBtn(this);
    ColorButton->SetParent(GroupBox2);
    ColorButton->SetBounds(118, 70, 49, 25);
    ColorButton->OnClick = [this](TObject*) { ColorButtonClick(); };

    Direction->OnChange = [this](TObject*) { DirEdit->SetPosition(Direction->GetDirection() / 100); };
    DirEdit->OnChange = [this](TObject*) { Direction->SetDirection(DirEdit->Position() * 100); };

    OkButton = new ModalResultButton(this, LoadGStr(kStrOkShadowDialog), 6, 112, 73, 25, kModalOk);
    CancelButton = new ModalResultButton(this, LoadGStr(kStrCancelShadowDialog), 86, 112, 73, 25, kModalCancel);
    PreviewButton = new GcButton(nullptr);
    PreviewButton->SetCaption(LoadGStr(kStrPreview));
    const GRect insets = GetInsets();
    PreviewButton->SetBounds(insets.left + 310, insets.top + 112, 73, 25);
    AttachComponent(PreviewButton);
    PreviewButton->SetOnClick(new GFunctor1_void<TShadowDialog, GcButton*>(this, &TShadowDialog::PreviewClicked));

    OnShow = [this](TObject*) { PaintGlyph(); };
    PaintGlyph();
}

TShadowDialog::~TShadowDialog()
{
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

TIntEdit* TShadowDialog::AddEdit(TWinControl* parent, int left, int top, int max, int value, int tabOrder,
                                 TUpDown** upDown)
{
    auto* edit = new TIntEdit(this);
    edit->SetParent(parent);
    edit->SetBounds(left, top, 33, 21);
    edit->SetMax(max);
    edit->SetPosition(value);
    edit->SetTabOrder(tabOrder);
    if (upDown) {
        *upDown = new TUpDown(this);
        (*upDown)->SetParent(parent);
        (*upDown)->SetMin(0);
        (*upDown)->SetMax(max);
        (*upDown)->SetBounds(left + 33, top, 15, 21);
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
    const int shownPixel = ApplyDisplayGamma(static_cast<int>(m_color), GetDisplayGammaTables());
    canvas->Brush()->SetColor(static_cast<TColor>(SwapRedBlueShadowDialog(static_cast<std::uint32_t>(shownPixel))));
    canvas->FillRect(GlyphColorRect());
    ColorButton->SetGlyph(glyph);
    ColorButton->Invalidate();
}

void TShadowDialog::ColorButtonClick()
{
    EffectEnvStd env;
    m_color = env.PickColor(0xFF000000u | m_color) & 0x00FFFFFFu;
    PaintGlyph();
}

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
    DropTrial();
    LW::Object* shadow = MakeShadow();
    if (!shadow)
        return;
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
    if (modalResult != kModalOk || !picture->GetActiveObject()) {
        DropTrial();
        m_window->RepaintWindow();
        return;
    }
    LW::Object* shadow = m_trial;
    if (shadow) {
        picture->RemoveLayerDirect(shadow, false);
        m_trial = nullptr;
    } else {
        shadow = MakeShadow();
    }
    if (shadow)
        picture->AddShadow(shadow, picture->GetActiveIndex());
    m_window->RepaintWindow();
}

int TShadowDialog::Run()
{
    return RunModal();
}
