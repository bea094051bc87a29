/*
 * Builds and runs the panel of the highlight effect. TablePanel creates the ordinary controls from
 * the rows, then the constructor adds the profile button with its picture menu, the preset list
 * and the save and delete buttons. The effect holds the values: handlers write to it first,
 * refresh what the panel shows and then send one change notice. Positions in the preset list equal
 * indexes in m_presets, so the list is refilled after each load, append or delete.
 */
#include "effectpanels/HighlightPanel.h"

#include <string>

#include "effectpanels/EffectPanelRows.h"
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

// Size of the colour button's picture; ShowColour() uses it both for the bitmap and for the
// background fill.
constexpr int kHighlightGlyphWidth = 25;
constexpr int kHighlightGlyphHeight = 17;

// The string-table text with its colon.
GString HighlightColonText(int id)
{
    GString text = LoadGStr(id);
    text += ":";
    return text;
}

// A button of the panel's own at its row's place.
TBitBtn* HighlightButton(TablePanel& panel, const char* name, const GString& caption)
{
    // The result of FindRow() is used unchecked, so the name must exist in the panel's rows. A row
    // without a parent name puts the button directly on the panel. AdoptCustom() then makes the
    // button known to the panel under that name.
    const PanelRow& row = *panel.FindRow(name);
    auto* button = new TBitBtn(&panel);
    button->SetParent(row.parent ? static_cast<TWinControl*>(panel.Find<TWinControl>(row.parent)) : &panel);
    button->SetBounds(row.left, row.top, row.width, row.height);
    button->SetCaption(caption.c_str());
    panel.AdoptCustom(name, button);
    return button;
}

} // namespace

// ---- The name dialog ------------------------------------------------------------------------

TPSaveDialog::TPSaveDialog(TComponent* owner) : TEditDlg(owner, HighlightColonText(49781), LoadGStr(49456))
{
    // SaveButtonClick() cuts the entered text to the same kNameBytes again before it is stored.
    GetEdit()->SetMaxLength(kNameBytes);
    SetText(LoadGStr(50105));
    TakePresetDialogKeys(*this);
}

// ---- The panel --------------------------------------------------------------------------------

TFxHighlightDlg::TFxHighlightDlg(FxHighlight& effect)
    : TablePanel(effect, MakePanelParams(effect), FxHighlightPanelRows()), m_fx(effect),
      m_presets(effect.GetPresetFile(), effect.GetDeliveredPresetFile())
{
    // These controls already exist, since the base constructor built them from the rows. The
    // members are shortcuts to them, and the names must match those in the rows.
    PageControl = Find<TPageControl>("PageControl");
    LightSheet = Find<TTabSheet>("LightSheet");
    PropertiesSheet = Find<TTabSheet>("PropertiesSheet");
    EdgeSheet = Find<TTabSheet>("EdgeSheet");
    Direction = Find<TDirectionControl>("Direction");
    DirEdit = Find<TIntEdit>("DirEdit");
    ColorButton = Find<TBitBtn>("ColorButton");
    EnvBar = Find<TTrackBar>("EnvBar");
    EnvEdit = Find<TIntEdit>("EnvEdit");
    GlanzBar = Find<TTrackBar>("GlanzBar");
    GlanzEdit = Find<TIntEdit>("GlanzEdit");
    InclBar = Find<TTrackBar>("InclBar");
    InclEdit = Find<TIntEdit>("InclEdit");
    BevelWBar = Find<TTrackBar>("BevelWBar");
    BevelWEdit = Find<TIntEdit>("BevelWEdit");
    DepthBar = Find<TTrackBar>("DepthBar");
    DepthEdit = Find<TIntEdit>("DepthEdit");
    MetalBar = Find<TTrackBar>("MetalBar");
    MetalEdit = Find<TIntEdit>("MetalEdit");
    SmoothBar = Find<TTrackBar>("SmoothBar");
    SmoothEdit = Find<TIntEdit>("SmoothEdit");
    EdgeBox = Find<TCheckBox>("EdgeBox");
    NoteLabel = Find<TLabel>("NoteLabel");
    PresetLabel = Find<TLabel>("PresetLabel");

    // The edge: the profile button with its menu of pictures.
    BevelBtn = HighlightButton(*this, "BevelBtn", GString());
    // Filled before the menu uses it. Without a loader service the list stays empty; the menu then
    // still offers its numbers, and ShowProfile() copes with the missing pictures.
    ImageList = new TImageList(kBevelProfilePictureSize, kBevelProfilePictureSize, this);
    ImageList->SetBkColor(clWhite);
    if (LoaderSrv* service = GetCurrentLoaderSrv())
        LoadBevelProfilePictures(*ImageList, *service, effect.GetProgramFolder());
    ProfileMenu = new TPopupMenu(this);
    ProfileMenu->SetImages(ImageList);
    // The caption counts from 1 and the tag from 0: the item shown as "1" stores profile 0. The
    // items share one handler, which reads the tag to learn which was clicked.
    for (int i = 0; i < kProfileCount; ++i) {
        Items[i] = new TMenuItem(ProfileMenu);
        Items[i]->SetCaption(AnsiString(std::to_string(i + 1).c_str()));
        Items[i]->SetImageIndex(i);
        Items[i]->SetTag(i);
        Items[i]->OnClick = [this](TObject* sender) { ItemClick(sender); };
        ProfileMenu->Items()->Add(Items[i]);
    }
    NoteLabel->SetVisible(false);

    // The presets.
    {
        const PanelRow& row = *FindRow("PresetList");
        PresetList = new TComboBox(this);
        PresetList->SetParent(this);
        // This style allows choosing an entry but not typing one, so the list's text always comes
        // from a preset.
        PresetList->SetStyle(csDropDownList);
        PresetList->SetBounds(row.left, row.top, row.width, row.height);
        PresetList->SetDropDownCount(20);
        AdoptCustom("PresetList", PresetList);
    }
    // The row must be a PanelCustomControl, as its text id supplies the caption; the dots are
    // added here.
    GString saveText = LoadGStr(FindRow("SaveButton")->As<PanelCustomControl>()->text);
    saveText += "...";
    SaveButton = HighlightButton(*this, "SaveButton", saveText);
    DelButton = HighlightButton(*this, "DelButton", LoadGStr(FindRow("DelButton")->As<PanelCustomControl>()->text));
    DelButton->SetEnabled(false);

    // Connected once the hand-made controls exist, because the handlers use them without null
    // checks.
    BevelBtn->OnClick = [this](TObject*) { BevelBtnClick(); };
    PresetList->OnChange = [this](TObject*) { PresetListChange(); };
    SaveButton->OnClick = [this](TObject*) { SaveButtonClick(); };
    DelButton->OnClick = [this](TObject*) { DelButtonClick(); };

    // Each time a window takes the panel in, the list shows the file as it is then.
    OnShow = [this](TObject*) { PanelShown(); };

    // The file has to be read before the list is filled from it; -1 leaves nothing selected.
    m_presets.Load();
    FillPresetList(-1);
}

TFxHighlightDlg::~TFxHighlightDlg()
{
    // The handler uses m_presets and PresetList, so it is removed before the members are destroyed
    // and a late show event finds nothing to call.
    OnShow = nullptr;
    // The menu's items point into the image list, which goes with the form's components.
    ProfileMenu->SetImages(nullptr);
    BevelBtn->Glyph()->SetSize(0, 0);
}

void TFxHighlightDlg::AfterLoad()
{
    // The edit shows the direction's whole degrees within the circle.
    const HighlightParams p = m_fx.Values();
    // Direction is kept in hundredths of a degree. A value of 45050 becomes 450 whole degrees, 90
    // within the circle, and is shown as 9000.
    ShowRow(RowIndex("DirEdit"), static_cast<std::int64_t>(p.direction / 100 % 360) * 100);
    ShowProfile(p.bevelNr);
    ShowColour();
}

void TFxHighlightDlg::AfterStore(const PanelRow& row)
{
    // Compares parameters and not rows, so any row that edits the light colour refreshes the
    // swatch.
    if (row.SameParam(*FindRow("ColorButton")))
        ShowColour();
}

void TFxHighlightDlg::ShowColour()
{
    TBitmap glyph;
    glyph.SetSize(kHighlightGlyphWidth, kHighlightGlyphHeight);
    TCanvas* canvas = glyph.Canvas();
    // The background gets the button's face colour first, so what the swatch leaves unpainted
    // blends in with the button.
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(TRect(0, 0, kHighlightGlyphWidth, kHighlightGlyphHeight));
    PaintColorSwatch(glyph, static_cast<std::uint32_t>(m_fx.Values().color));
    ColorButton->SetGlyph(glyph);
    // Set on the button's own glyph after SetGlyph(). Without a transparent colour, a swatch of
    // any colour is drawn whole.
    ColorButton->Glyph()->SetTransparentColor(clNone);
    ColorButton->Invalidate();
}

void TFxHighlightDlg::ShowProfile(int profile)
{
    TBitmap glyph;
    // A profile without a picture leaves the bitmap empty, which clears the button instead of
    // keeping the previous profile's picture.
    if (profile >= 0 && profile < ImageList->Count())
        ImageList->GetBitmap(profile, &glyph);
    BevelBtn->SetGlyph(glyph);
    // The pictures have no transparent part.
    BevelBtn->Glyph()->SetTransparentColor(clNone);
    BevelBtn->Invalidate();
}

void TFxHighlightDlg::BevelBtnClick()
{
    // Popup() expects screen coordinates, so the button's top left corner is converted first.
    const TPoint at = BevelBtn->ClientToScreen(TPoint(0, 0));
    ProfileMenu->Popup(at.x, at.y);
}

void TFxHighlightDlg::ItemClick(TObject* sender)
{
    const auto* item = dynamic_cast<TMenuItem*>(sender);
    // The tag becomes the stored profile number, so just 0 to kProfileCount - 1 is let through.
    if (!item || item->Tag() < 0 || item->Tag() >= kProfileCount)
        return;
    Params().Set(FindRow("BevelBtn")->Param(), item->Tag());
    // Shows the number read back from the effect and not the tag, so the button matches what was
    // really stored.
    ShowProfile(m_fx.Values().bevelNr);
    NotifyChanged();
}

void TFxHighlightDlg::PresetListChange()
{
    const int n = PresetList->ItemIndex();
    // The index is -1 while nothing is selected; leaving here keeps the effect's values.
    if (n < 0 || n >= m_presets.GetCount())
        return;
    // Whether a preset may be deleted is decided for each one, so the button follows the
    // selection.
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
        // The inner block ends the dialog's life before the preset is stored and the list
        // refilled. A result other than 1 leaves without saving.
        TPSaveDialog dialog(nullptr);
        if (dialog.RunModal() != 1)
            return;
        name = CutPresetNameBytes(dialog.GetText(), TPSaveDialog::kNameBytes);
    }
    BevelPreset block;
    m_fx.ToPreset(block);
    // Assigned after ToPreset(), so the entered name stands whatever that call wrote into the
    // block.
    block.name = name;
    const int index = m_presets.Append(block);
    // Selects the preset just added, at the position Append() returned.
    FillPresetList(index);
}

void TFxHighlightDlg::DelButtonClick()
{
    if (!m_presets.Delete(PresetList->ItemIndex()))
        return;
    // Later presets have moved up by one, so the old position would point to a different preset;
    // the selection is cleared instead.
    FillPresetList(-1);
}

void TFxHighlightDlg::FillPresetList(int n)
{
    TStrings* items = PresetList->Items();
    items->Clear();
    for (int i = 0; i < m_presets.GetCount(); ++i)
        items->Add(m_presets.Get(i).name.c_str());
    // Accepts -1 for no selection and turns a position past the end into -1: with 3 presets, 2 is
    // selected and 3 is not.
    PresetList->SetItemIndex(n >= -1 && n < m_presets.GetCount() ? n : -1);
    DelButton->SetEnabled(m_presets.CanDelete(n));
}

void TFxHighlightDlg::PanelShown()
{
    // Picks up presets changed in the file since the last load. The selection is lost, but the
    // effect keeps its values.
    m_presets.Load();
    FillPresetList(-1);
}

namespace {

EffectPanel* MakeHighlightPanel(InternEffect& effect)
{
    // An effect of another class gives null instead of a panel.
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
