#include "effectpanels/HighlightPanel.h"

#include <string>

#include "controls/BevelProfilePictures.h"
#include "controls/DirectionControl.h"
#include "effects/EffectPanelMakers.h"
#include "effectpanels/PanelControls.h"
#include "effectpanels/PresetNameField.h"
#include "imageio/LoaderServices.h"
#include "kit/GcEdit.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace {

constexpr int kHighlightPanelWidth = 210;
constexpr int kHighlightPanelHeight = 300;
constexpr int kHighlightSheetsHeight = 222;
constexpr int kHighlightGlyphWidth = 25;
constexpr int kHighlightGlyphHeight = 17;

TLabel* HighlightLabel(TWinControl& parent, const GString& text, int left, int top, int width = 150)
{
    auto* label = new TLabel(&parent);
    label->SetParent(&parent);
    label->SetBounds(left, top, width, 15);
    label->SetCaption(text.c_str());
    return label;
}

// The string-table text with its colon.
GString HighlightColonText(int id)
{
    GString text = LoadGStr(id);
    text += ":";
    return text;
}

TTrackBar* HighlightBar(TWinControl& parent, int top, int min, int max, int frequency)
{
    auto* bar = new TTrackBar(&parent);
    bar->SetParent(&parent);
    bar->SetBounds(0, top, 150, 25);
    bar->SetRange(min, max);
    bar->SetFrequency(frequency);
    InternEffectPanel::HideTrackBarSelection(bar->Handle());
    return bar;
}

TIntEdit* HighlightEdit(TWinControl& parent, int left, int top, int min, int max)
{
    auto* edit = new TIntEdit(&parent);
    edit->SetParent(&parent);
    edit->SetBounds(left, top, 33, 21);
    edit->SetMin(min);
    edit->SetMax(max);
    return edit;
}

TBitBtn* HighlightButton(TWinControl& parent, const GString& caption, int left, int top, int width, int height)
{
    auto* button = new TBitBtn(&parent);
    button->SetParent(&parent);
    button->SetBounds(left, top, width, height);
    button->SetCaption(caption.c_str());
    return button;
}

TTabSheet* HighlightSheet(TPageControl& pages, TComponent& owner, int captionId)
{
    auto* sheet = new TTabSheet(&owner);
    sheet->SetPageControl(&pages);
    sheet->SetCaption(LoadGStr(captionId).c_str());
    return sheet;
}

} // namespace

// ---- The name dialog ------------------------------------------------------------------------

TPSaveDialog::TPSaveDialog(TComponent* owner) : TEditDlg(owner, HighlightColonText(49781), LoadGStr(49456))
{
    GetEdit()->SetMaxLength(kNameBytes);
    SetText(LoadGStr(50105));
    TakePresetDialogKeys(*this);
}

// ---- The panel --------------------------------------------------------------------------------

TFxHighlightDlg::TFxHighlightDlg(FxHighlight& effect)
    : InternEffectPanel(nullptr, effect), m_fx(effect), m_presets(effect.GetPresetFile(), effect.GetDeliveredPresetFile())
{
    SetClientWidth(kHighlightPanelWidth);
    SetClientHeight(kHighlightPanelHeight);
    SetCaption(LoadGStr(49561).c_str());

    PageControl = new TPageControl(this);
    PageControl->SetParent(this);
    PageControl->SetBounds(0, 0, kHighlightPanelWidth, kHighlightSheetsHeight);
    LightSheet = HighlightSheet(*PageControl, *this, 49678);
    PropertiesSheet = HighlightSheet(*PageControl, *this, 49445);
    EdgeSheet = HighlightSheet(*PageControl, *this, 49929);
    PageControl->SetActivePage(LightSheet);

    // The light.
    HighlightLabel(*LightSheet, HighlightColonText(49956), 6, 4, 90);
    Direction = new TDirectionControl(LightSheet);
    Direction->SetParent(LightSheet);
    Direction->SetBounds(8, 20, 39, 39);
    DirEdit = HighlightEdit(*LightSheet, 54, 30, 0, 359);
    HighlightLabel(*LightSheet, GString("\xC2\xB0"), 89, 33, 10);
    HighlightLabel(*LightSheet, HighlightColonText(49680), 110, 4, 90);
    ColorButton = HighlightButton(*LightSheet, GString(), 110, 26, 41, 25);
    HighlightLabel(*LightSheet, HighlightColonText(49682), 6, 64);
    EnvBar = HighlightBar(*LightSheet, 80, 1, 100, 10);
    EnvEdit = HighlightEdit(*LightSheet, 152, 82, 1, 100);
    HighlightLabel(*LightSheet, LoadGStr(49536), 6, 110);
    GlanzBar = HighlightBar(*LightSheet, 126, 0, 300, 25);
    GlanzEdit = HighlightEdit(*LightSheet, 152, 128, 0, 300);
    HighlightLabel(*LightSheet, GString("%"), 188, 131, 12);
    HighlightLabel(*LightSheet, HighlightColonText(49433), 6, 156);
    InclBar = HighlightBar(*LightSheet, 172, 0, 90, 10);
    InclEdit = HighlightEdit(*LightSheet, 152, 174, 0, 90);
    HighlightLabel(*LightSheet, GString("\xC2\xB0"), 188, 177, 10);

    // The bevel's properties.
    HighlightLabel(*PropertiesSheet, HighlightColonText(49341), 6, 4);
    BevelWBar = HighlightBar(*PropertiesSheet, 20, 1, 32, 4);
    BevelWEdit = HighlightEdit(*PropertiesSheet, 152, 22, 1, 32);
    HighlightLabel(*PropertiesSheet, HighlightColonText(50078), 6, 50);
    DepthBar = HighlightBar(*PropertiesSheet, 66, 1, 100, 10);
    DepthEdit = HighlightEdit(*PropertiesSheet, 152, 68, 1, 100);
    HighlightLabel(*PropertiesSheet, HighlightColonText(50316), 6, 96);
    MetalBar = HighlightBar(*PropertiesSheet, 112, 0, 255, 25);
    MetalEdit = HighlightEdit(*PropertiesSheet, 152, 114, 1, 255);
    HighlightLabel(*PropertiesSheet, HighlightColonText(49538), 6, 142);
    SmoothBar = HighlightBar(*PropertiesSheet, 158, 0, 100, 10);
    SmoothEdit = HighlightEdit(*PropertiesSheet, 152, 160, 0, 100);

    // The edge.
    HighlightLabel(*EdgeSheet, HighlightColonText(49929), 6, 4);
    BevelBtn = HighlightButton(*EdgeSheet, GString(), 8, 22, 41, 41);
    ImageList = new TImageList(kBevelProfilePictureSize, kBevelProfilePictureSize, this);
    ImageList->SetBkColor(clWhite);
    if (LoaderSrv* service = GetCurrentLoaderSrv())
        LoadBevelProfilePictures(*ImageList, *service, effect.GetProgramFolder());
    ProfileMenu = new TPopupMenu(this);
    ProfileMenu->SetImages(ImageList);
    for (int i = 0; i < kProfileCount; ++i) {
        Items[i] = new TMenuItem(ProfileMenu);
        Items[i]->SetCaption(AnsiString(std::to_string(i + 1).c_str()));
        Items[i]->SetImageIndex(i);
        Items[i]->SetTag(i);
        Items[i]->OnClick = [this](TObject* sender) { ItemClick(sender); };
        ProfileMenu->Items()->Add(Items[i]);
    }
    EdgeBox = new TCheckBox(EdgeSheet);
    EdgeBox->SetParent(EdgeSheet);
    EdgeBox->SetBounds(8, 76, 190, 17);
    EdgeBox->SetCaption(LoadGStr(49927).c_str());
    EdgeBox->SetChecked(true);
    NoteLabel = HighlightLabel(*EdgeSheet, LoadGStr(49571), 8, 104, 190);
    NoteLabel->SetVisible(false);

    // The presets.
    PresetLabel = HighlightLabel(*this, HighlightColonText(49453), 6, kHighlightSheetsHeight + 6);
    PresetList = new TComboBox(this);
    PresetList->SetParent(this);
    PresetList->SetStyle(csDropDownList);
    PresetList->SetBounds(6, kHighlightSheetsHeight + 22, kHighlightPanelWidth - 12, 21);
    PresetList->SetDropDownCount(20);
    GString saveText = LoadGStr(50032);
    saveText += "...";
    SaveButton = HighlightButton(*this, saveText, 6, kHighlightSheetsHeight + 50, 95, 25);
    DelButton = HighlightButton(*this, LoadGStr(49700), 109, kHighlightSheetsHeight + 50, 95, 25);
    DelButton->SetEnabled(false);

    Direction->OnChange = [this](TObject*) { DirectionChange(); };
    DirEdit->OnChange = [this](TObject*) { DirEditChange(); };
    ColorButton->OnClick = [this](TObject*) { ColorButtonClick(); };
    EnvBar->OnChange = [this](TObject*) { EnvBarChange(); };
    EnvEdit->OnChange = [this](TObject*) { EnvEditChange(); };
    GlanzBar->OnChange = [this](TObject*) { GlanzBarChange(); };
    GlanzEdit->OnChange = [this](TObject*) { GlanzEditChange(); };
    InclBar->OnChange = [this](TObject*) { InclBarChange(); };
    InclEdit->OnChange = [this](TObject*) { InclEditChange(); };
    BevelWBar->OnChange = [this](TObject*) { BevelWBarChange(); };
    BevelWEdit->OnChange = [this](TObject*) { BevelWEditChange(); };
    DepthBar->OnChange = [this](TObject*) { DepthBarChange(); };
    DepthEdit->OnChange = [this](TObject*) { DepthEditChange(); };
    MetalBar->OnChange = [this](TObject*) { MetalBarChange(); };
    MetalEdit->OnChange = [this](TObject*) { MetalEditChange(); };
    SmoothBar->OnChange = [this](TObject*) { SmoothBarChange(); };
    SmoothEdit->OnChange = [this](TObject*) { SmoothEditChange(); };
    BevelBtn->OnClick = [this](TObject*) { BevelBtnClick(); };
    EdgeBox->OnClick = [this](TObject*) { EdgeBoxClick(); };
    PresetList->OnChange = [this](TObject*) { PresetListChange(); };
    SaveButton->OnClick = [this](TObject*) { SaveButtonClick(); };
    DelButton->OnClick = [this](TObject*) { DelButtonClick(); };

    // Each time a window takes the panel in, the list shows the file as it is then.
    OnShow = [this](TObject*) { PanelShown(); };

    m_presets.Load();
    FillPresetList(-1);
}

TFxHighlightDlg::~TFxHighlightDlg()
{
    OnShow = nullptr;
    // The menu's items point into the image list, which goes with the form's components.
    ProfileMenu->SetImages(nullptr);
    BevelBtn->Glyph()->SetSize(0, 0);
}

void TFxHighlightDlg::LoadControls()
{
    const HighlightParams p = m_fx.Values();
    Direction->SetDirection(p.direction);
    DirEdit->SetPosition(p.direction / 100 % 360);
    EnvBar->SetPosition(p.envLight);
    EnvEdit->SetPosition(p.envLight);
    GlanzBar->SetPosition(p.glanz);
    GlanzEdit->SetPosition(p.glanz);
    InclBar->SetPosition(p.inclination);
    InclEdit->SetPosition(p.inclination);
    BevelWBar->SetPosition(p.bevelW);
    BevelWEdit->SetPosition(p.bevelW);
    DepthBar->SetPosition(p.depth);
    DepthEdit->SetPosition(p.depth);
    MetalBar->SetPosition(p.metal);
    MetalEdit->SetPosition(p.metal);
    SmoothBar->SetPosition(p.smooth);
    SmoothEdit->SetPosition(p.smooth);
    ShowProfile(p.bevelNr);
    EdgeBox->SetChecked(p.edge);
    ShowColour();
}

void TFxHighlightDlg::ShowColour()
{
    TBitmap glyph;
    glyph.SetSize(kHighlightGlyphWidth, kHighlightGlyphHeight);
    TCanvas* canvas = glyph.Canvas();
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(TRect(0, 0, kHighlightGlyphWidth, kHighlightGlyphHeight));
    PaintColorSwatch(glyph, static_cast<std::uint32_t>(m_fx.Values().color));
    ColorButton->SetGlyph(glyph);
    ColorButton->Glyph()->SetTransparentColor(clNone);
    ColorButton->Invalidate();
}

void TFxHighlightDlg::ShowProfile(int profile)
{
    TBitmap glyph;
    if (profile >= 0 && profile < ImageList->Count())
        ImageList->GetBitmap(profile, &glyph);
    BevelBtn->SetGlyph(glyph);
    // The pictures have no transparent part.
    BevelBtn->Glyph()->SetTransparentColor(clNone);
    BevelBtn->Invalidate();
}

void TFxHighlightDlg::StoreFromBar(TTrackBar* bar, TIntEdit* edit, std::int32_t HighlightParams::*field)
{
    if (IsLoading() || m_mirroring)
        return;
    HighlightParams p = m_fx.Values();
    p.*field = bar->Position();
    m_fx.SetValues(p);
    {
        PanelMirrorScope mirror(m_mirroring);
        edit->SetPosition(bar->Position());
    }
    NotifyChanged();
}

void TFxHighlightDlg::StoreFromEdit(TIntEdit* edit, TTrackBar* bar, std::int32_t HighlightParams::*field)
{
    if (IsLoading() || m_mirroring)
        return;
    HighlightParams p = m_fx.Values();
    p.*field = edit->Position();
    m_fx.SetValues(p);
    {
        PanelMirrorScope mirror(m_mirroring);
        bar->SetPosition(edit->Position());
    }
    NotifyChanged();
}

void TFxHighlightDlg::DirectionChange()
{
    if (IsLoading() || m_mirroring)
        return;
    HighlightParams p = m_fx.Values();
    p.direction = Direction->GetDirection();
    m_fx.SetValues(p);
    DirEdit->SetPosition(p.direction / 100 % 360);
    NotifyChanged();
}

void TFxHighlightDlg::DirEditChange()
{
    if (IsLoading() || m_mirroring)
        return;
    HighlightParams p = m_fx.Values();
    p.direction = DirEdit->Position() * 100;
    m_fx.SetValues(p);
    Direction->SetDirection(p.direction);
    NotifyChanged();
}

void TFxHighlightDlg::ColorButtonClick()
{
    std::uint32_t chosen = 0;
    if (!PickColor(static_cast<std::uint32_t>(m_fx.Values().color), chosen))
        return;
    HighlightParams p = m_fx.Values();
    p.color = static_cast<std::int32_t>(chosen & 0xFFFFFFu);
    m_fx.SetValues(p);
    ShowColour();
    NotifyChanged();
}

void TFxHighlightDlg::EnvBarChange() { StoreFromBar(EnvBar, EnvEdit, &HighlightParams::envLight); }
void TFxHighlightDlg::EnvEditChange() { StoreFromEdit(EnvEdit, EnvBar, &HighlightParams::envLight); }
void TFxHighlightDlg::GlanzBarChange() { StoreFromBar(GlanzBar, GlanzEdit, &HighlightParams::glanz); }
void TFxHighlightDlg::GlanzEditChange() { StoreFromEdit(GlanzEdit, GlanzBar, &HighlightParams::glanz); }
void TFxHighlightDlg::InclBarChange() { StoreFromBar(InclBar, InclEdit, &HighlightParams::inclination); }
void TFxHighlightDlg::InclEditChange() { StoreFromEdit(InclEdit, InclBar, &HighlightParams::inclination); }
void TFxHighlightDlg::BevelWBarChange() { StoreFromBar(BevelWBar, BevelWEdit, &HighlightParams::bevelW); }
void TFxHighlightDlg::BevelWEditChange() { StoreFromEdit(BevelWEdit, BevelWBar, &HighlightParams::bevelW); }
void TFxHighlightDlg::DepthBarChange() { StoreFromBar(DepthBar, DepthEdit, &HighlightParams::depth); }
void TFxHighlightDlg::DepthEditChange() { StoreFromEdit(DepthEdit, DepthBar, &HighlightParams::depth); }
void TFxHighlightDlg::MetalBarChange() { StoreFromBar(MetalBar, MetalEdit, &HighlightParams::metal); }
void TFxHighlightDlg::MetalEditChange() { StoreFromEdit(MetalEdit, MetalBar, &HighlightParams::metal); }
void TFxHighlightDlg::SmoothBarChange() { StoreFromBar(SmoothBar, SmoothEdit, &HighlightParams::smooth); }
void TFxHighlightDlg::SmoothEditChange() { StoreFromEdit(SmoothEdit, SmoothBar, &HighlightParams::smooth); }

void TFxHighlightDlg::BevelBtnClick()
{
    const TPoint at = BevelBtn->ClientToScreen(TPoint(0, 0));
    ProfileMenu->Popup(at.x, at.y);
}

void TFxHighlightDlg::ItemClick(TObject* sender)
{
    const auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item || item->Tag() < 0 || item->Tag() >= kProfileCount)
        return;
    HighlightParams p = m_fx.Values();
    p.bevelNr = item->Tag();
    m_fx.SetValues(p);
    ShowProfile(p.bevelNr);
    NotifyChanged();
}

void TFxHighlightDlg::EdgeBoxClick()
{
    if (IsLoading() || m_mirroring)
        return;
    HighlightParams p = m_fx.Values();
    p.edge = EdgeBox->Checked();
    m_fx.SetValues(p);
    NotifyChanged();
}

void TFxHighlightDlg::PresetListChange()
{
    const int n = PresetList->ItemIndex();
    if (n < 0 || n >= m_presets.GetCount())
        return;
    DelButton->SetEnabled(m_presets.CanDelete(n));
    m_fx.FromPreset(m_presets.Get(n));
    m_fx.SetPresetName(GString(""));
    // The panel's own reload: the handlers store nothing, and the one notice below reports the
    // preset's values.
    UpdateControls();
    NotifyChanged();
}

void TFxHighlightDlg::SaveButtonClick()
{
    GString name;
    {
        TPSaveDialog dialog(nullptr);
        if (dialog.RunModal() != 1)
            return;
        name = CutPresetNameBytes(dialog.GetText(), TPSaveDialog::kNameBytes);
    }
    BevelPreset block;
    m_fx.ToPreset(block);
    block.name = name;
    const int index = m_presets.Append(block);
    FillPresetList(index);
}

void TFxHighlightDlg::DelButtonClick()
{
    if (!m_presets.Delete(PresetList->ItemIndex()))
        return;
    FillPresetList(-1);
}

void TFxHighlightDlg::FillPresetList(int n)
{
    TStrings* items = PresetList->Items();
    items->Clear();
    for (int i = 0; i < m_presets.GetCount(); ++i)
        items->Add(m_presets.Get(i).name.c_str());
    PresetList->SetItemIndex(n >= -1 && n < m_presets.GetCount() ? n : -1);
    DelButton->SetEnabled(m_presets.CanDelete(n));
}

void TFxHighlightDlg::PanelShown()
{
    m_presets.Load();
    FillPresetList(-1);
}

namespace {

EffectPanel* MakeHighlightPanel(InternEffect& effect)
{
    auto* fx = dynamic_cast<FxHighlight*>(&effect);
    return fx ? new TFxHighlightDlg(*fx) : nullptr;
}


} // namespace

void RegisterHighlightPanel()
{
    SetEffectPanelMaker(EffectIdHighlight, &MakeHighlightPanel);
}

void UnregisterHighlightPanel()
{
    SetEffectPanelMaker(EffectIdHighlight, nullptr);
}
