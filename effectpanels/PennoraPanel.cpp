/*
 * Connects the painterly effect to its controls: the base panel builds the table rows, and the
 * constructor looks those up by name and adds previews, buttons and the preset box at their own
 * rows. Data flows both ways. AfterLoad copies the effect's state to the screen, while the click
 * handlers change the effect first, then redraw from it, and call NotifyChanged when a colour,
 * bitmap or preset may have changed. The preset box mirrors the effect's preset list index for
 * index, so it is refilled after each successful save or delete.
 */
#include "effectpanels/PennoraPanel.h"

#include <cstddef>
#include <variant>

#include "effectpanels/EffectPanelRows.h"
#include "effects/CharMap.h"
#include "effects/EffectPanelMakers.h"
#include "effectpanels/PresetNameField.h"
#include "kit/GcEdit.h"
#include "kit/KitMessageBox.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"

namespace {

// Size in pixels of the glyph that ShowColour paints for a colour button.
constexpr int kPennoraGlyphWidth = 25;
constexpr int kPennoraGlyphHeight = 17;

// Appends a suffix to a loaded text, such as ":" for a prompt or "..." for a button that opens a
// dialog; the default leaves the text as loaded.
GString PennoraText(int id, const char* after = "")
{
    GString text = LoadGStr(id);
    text += after;
    return text;
}

// A preview of a Custom row: black until its map is drawn.
TImage* PennoraPreview(TWinControl& parent, const PanelRow& row)
{
    auto* image = new TImage(&parent);
    image->SetParent(&parent);
    image->SetBounds(row.left, row.top, row.width, row.height);
    TBitmap* bitmap = image->Picture()->Bitmap();
    // Format and size come before the fill, because the canvas can only paint pixels the bitmap
    // already has. The Draw methods later take their width and height from this bitmap, so the
    // row's size also sets the preview's resolution.
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(row.width, row.height);
    bitmap->Canvas()->Brush()->SetColor(clBlack);
    bitmap->Canvas()->FillRect(TRect(0, 0, row.width, row.height));
    return image;
}

// The bar and edit rows of TFxPennoraDlg::Row, in its order (no edit for the colour variations).
const char* const kPennoraBarRows[TFxPennoraDlg::RowCount][2] = {
    {"DensityBar", "DensityEdit"},       {"BrushReliefBar", "BrushReliefEdit"}, {"PlaceHorzBar", "PlaceHorzEdit"},
    {"PlaceVertBar", "PlaceVertEdit"},   {"SizeMinBar", "SizeMinEdit"},         {"SizeMaxBar", "SizeMaxEdit"},
    {"SizeVarBar", "SizeVarEdit"},       {"OrientMinBar", "OrientMinEdit"},     {"OrientMaxBar", "OrientMaxEdit"},
    {"OrientVarBar", "OrientVarEdit"},   {"HueBar", nullptr},                   {"SatBar", nullptr},
    {"BrightBar", nullptr},              {"TranspMinBar", "TranspMinEdit"},     {"TranspMaxBar", "TranspMaxEdit"},
    {"TranspVarBar", "TranspVarEdit"},   {"PaperReliefBar", "PaperReliefEdit"},
};

} // namespace

// ---- The name dialog ------------------------------------------------------------------------

TFxPennoraSaveDlg::TFxPennoraSaveDlg(TComponent* owner) : TEditDlg(owner, PennoraText(49781, ":"), LoadGStr(49456))
{
    // Limits what can be typed. SaveButtonClick cuts the result with the same constant, so the two
    // limits cannot drift apart.
    GetEdit()->SetMaxLength(kNameChars);
    SetText(LoadGStr(50105));
    TakePresetDialogKeys(*this);
}

// ---- The panel --------------------------------------------------------------------------------

TFxPennoraDlg::TFxPennoraDlg(FxPennora& effect)
    : TablePanel(effect, MakePanelParams(effect), FxPennoraPanelRows()), m_fx(effect)
{
    PageControl = Find<TPageControl>("PageControl");
    BrushSheet = Find<TTabSheet>("BrushSheet");
    SizeSheet = Find<TTabSheet>("SizeSheet");
    DirectionSheet = Find<TTabSheet>("DirectionSheet");
    ColorSheet = Find<TTabSheet>("ColorSheet");
    TranspSheet = Find<TTabSheet>("TranspSheet");
    PaperSheet = Find<TTabSheet>("PaperSheet");
    PresetSheet = Find<TTabSheet>("PresetSheet");
    PlaceTypeList = Find<TComboBox>("PlaceTypeList");
    SizeTypeList = Find<TComboBox>("SizeTypeList");
    OrientTypeList = Find<TComboBox>("OrientTypeList");
    TranspTypeList = Find<TComboBox>("TranspTypeList");
    BrushColor1 = Find<TRadioButton>("BrushColor1");
    BrushColor2 = Find<TRadioButton>("BrushColor2");
    PaperColor1 = Find<TRadioButton>("PaperColor1");
    PaperColor2 = Find<TRadioButton>("PaperColor2");
    // The index r joins three things: the Row enum, the name table and Rows. A new bar needs its
    // enum value and its names at the same position, or controls get paired with the wrong entry.
    for (int r = 0; r < RowCount; ++r) {
        Rows[r].bar = Find<TTrackBar>(kPennoraBarRows[r][0]);
        Rows[r].edit = kPennoraBarRows[r][1] ? Find<TIntEdit>(kPennoraBarRows[r][1]) : nullptr;
        // The field is found through the bar's row: its Param() indexes the effect's parameter
        // table. Each bar name needs a row there, and its parameter must be a 32-bit integer
        // field, as std::get throws for another type in the variant.
        const PanelRow* row = FindRow(kPennoraBarRows[r][0]);
        Rows[r].field = std::get<std::int32_t PennoraParams::*>(
            FxPennora::Params().params[static_cast<std::size_t>(row->Param())].field);
    }

    // The panel's own controls, in the order of their tabs within their boxes.
    BrushPreview = MakePreview("BrushPreview");
    LoadButton = MakeButton("LoadButton", PennoraText(49892, "..."));
    BrushColorButton = MakeButton("BrushColorButton", GString());
    PaperColorButton = MakeButton("PaperColorButton", GString());
    PaperPreview = MakePreview("PaperPreview");
    LoadPButton = MakeButton("LoadPButton", LoadGStr(50064));
    {
        // Follows the same steps as MakeButton, written out because a combo box also needs its
        // style and drop-down length.
        const PanelRow& row = *FindRow("PresetList");
        PresetList = new TComboBox(this);
        PresetList->SetParent(Find<TWinControl>(row.parent));
        PresetList->SetStyle(csDropDownList);
        PresetList->SetBounds(row.left, row.top, row.width, row.height);
        PresetList->SetDropDownCount(20);
        AdoptCustom("PresetList", PresetList);
    }
    DelButton = MakeButton("DelButton", LoadGStr(49700));
    SaveButton = MakeButton("SaveButton", PennoraText(50032, "..."));

    // The lambdas capture the panel. The controls are created with the panel as owner and are
    // freed with it, so the captured pointer stays valid while they can fire.
    BrushColorButton->OnClick = [this](TObject*) { BrushColorButtonClick(); };
    PaperColorButton->OnClick = [this](TObject*) { PaperColorButtonClick(); };
    LoadButton->OnClick = [this](TObject*) { LoadButtonClick(); };
    LoadPButton->OnClick = [this](TObject*) { LoadPButtonClick(); };
    PresetList->OnChange = [this](TObject*) { PresetListChange(); };
    SaveButton->OnClick = [this](TObject*) { SaveButtonClick(); };
    DelButton->OnClick = [this](TObject*) { DelButtonClick(); };

    // Runs last because it writes to PresetList, which must exist by now.
    FillPresetList();
}

TFxPennoraDlg::~TFxPennoraDlg() = default;

// Position and parent come from the row called name, so that row must exist and its parent control
// must already be built. AdoptCustom then registers the button with the base panel under the same
// name.
TBitBtn* TFxPennoraDlg::MakeButton(const char* name, const GString& caption)
{
    const PanelRow& row = *FindRow(name);
    auto* button = new TBitBtn(this);
    button->SetParent(Find<TWinControl>(row.parent));
    button->SetBounds(row.left, row.top, row.width, row.height);
    button->SetCaption(caption.c_str());
    AdoptCustom(name, button);
    return button;
}

// Has the same needs as MakeButton, but the image is owned by its parent control instead of the
// panel.
TImage* TFxPennoraDlg::MakePreview(const char* name)
{
    const PanelRow& row = *FindRow(name);
    TImage* image = PennoraPreview(*Find<TWinControl>(row.parent), row);
    AdoptCustom(name, image);
    return image;
}

// Shows what the panel's own controls hold: preset selection, colour swatches and previews.
void TFxPennoraDlg::AfterLoad()
{
    const PennoraParams p = m_fx.Values();
    const int selected = m_fx.GetPresetList().GetSelected();
    // An index past the end of the box shows as no selection: with 3 items, a selected 5 becomes
    // -1. A selection of -1 passes through unchanged.
    PresetList->SetItemIndex(selected < PresetList->Items()->Count() ? selected : -1);
    ShowColour(BrushColorButton, p.brushColor);
    ShowColour(PaperColorButton, p.bgColor);
    DrawBrushPreview();
    DrawPaperPreview();
}

void TFxPennoraDlg::ShowColour(TBitBtn* button, std::int32_t colour)
{
    TBitmap glyph;
    glyph.SetSize(kPennoraGlyphWidth, kPennoraGlyphHeight);
    TCanvas* canvas = glyph.Canvas();
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(TRect(0, 0, kPennoraGlyphWidth, kPennoraGlyphHeight));
    // The swatch goes on top of the button-face background, so the fill has to come first.
    PaintColorSwatch(glyph, static_cast<std::uint32_t>(colour));
    button->SetGlyph(glyph);
    // With clNone no colour of the glyph counts as transparent; otherwise a swatch in that colour
    // would not be drawn.
    button->Glyph()->SetTransparentColor(clNone);
    button->Invalidate();
}

// Stretches or shrinks the whole brush map to the preview size by nearest lower pixel. Without a
// brush the old picture stays.
void TFxPennoraDlg::DrawBrushPreview()
{
    // Holding the shared pointer keeps this map alive for the whole loop, even if the effect
    // switches to another one.
    const std::shared_ptr<const CharMap> brush = m_fx.GetBrushMap();
    if (!brush)
        return;
    TBitmap* bitmap = BrushPreview->Picture()->Bitmap();
    TCanvas* canvas = bitmap->Canvas();
    const int width = bitmap->GetWidth(), height = bitmap->GetHeight();
    const std::int64_t bw = brush->GetWidth(), bh = brush->GetHeight();
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            // 16.16 fixed point: a brush 100 wide in a preview 60 wide gives a step of 109226, so
            // column 59 reads 6444334 >> 16 = 98. The 64-bit type matters, as a width of 32768
            // times 65536 no longer fits in 32 bits.
            const std::int64_t sx = (bw * 65536 / width * col) >> 16;
            const std::int64_t sy = (bh * 65536 / height * row) >> 16;
            // The step is rounded down, so a filled map is never read past its edge. The test
            // catches a map of zero width or height, which comes out black.
            const int v = sx < bw && sy < bh ? brush->At(static_cast<int>(sx), static_cast<int>(sy)) : 0;
            canvas->SetPixel(col, row, static_cast<TColor>(RGB(v, v, v)));
        }
    }
    BrushPreview->Invalidate();
}

// Shows the paper at its real size, repeated to fill the preview, where the brush is scaled.
void TFxPennoraDlg::DrawPaperPreview()
{
    const std::shared_ptr<const CharMap> paper = m_fx.GetPaperMap();
    // An empty map must leave here, since the loop takes remainders by its width and height.
    if (!paper || paper->IsEmpty())
        return;
    TBitmap* bitmap = PaperPreview->Picture()->Bitmap();
    TCanvas* canvas = bitmap->Canvas();
    const int width = bitmap->GetWidth(), height = bitmap->GetHeight();
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            // Tiles the map: with a paper 64 wide, preview column 70 shows map column 6.
            const int v = paper->At(col % paper->GetWidth(), row % paper->GetHeight());
            canvas->SetPixel(col, row, static_cast<TColor>(RGB(v, v, v)));
        }
    }
    PaperPreview->Invalidate();
}

// The row's parameter supplies the starting colour and receives the answer. A cancel returns
// before anything is stored or reported.
void TFxPennoraDlg::PickRowColour(const char* name, TBitBtn* button)
{
    const PanelRow& row = *FindRow(name);
    std::uint32_t chosen = 0;
    if (!PickColor(static_cast<std::uint32_t>(Params().Get(row.Param())), chosen))
        return;
    // Keeps the low 24 bits, so 0xFF102030 is stored as 0x102030.
    Params().Set(row.Param(), static_cast<std::int32_t>(chosen & 0xFFFFFFu));
    // Reads the parameter back, so the button shows what was stored and not what was picked.
    ShowColour(button, static_cast<std::int32_t>(Params().Get(row.Param())));
    NotifyChanged();
}

void TFxPennoraDlg::BrushColorButtonClick()
{
    PickRowColour("BrushColorButton", BrushColorButton);
}

void TFxPennoraDlg::PaperColorButtonClick()
{
    PickRowColour("PaperColorButton", PaperColorButton);
}

GString TFxPennoraDlg::ChooseBitmap(const GString& folderName)
{
    // The name is joined on directly, so the base folder has to end with its separator.
    const GString folder = m_fx.GetBaseFolder() + folderName;
    TOpenDialog dialog(nullptr);
    dialog.Filter = LoadGStr(50190).c_str();
    dialog.InitialDir = folder.c_str();
    dialog.FileName = "";
    // ofNoChangeDir keeps browsing from moving the program's current directory.
    dialog.Options = ofHideReadOnly | ofNoChangeDir | ofEnableSizing;
    if (!dialog.Execute())
        return GString();
    const GString chosen(dialog.FileName.c_str());
    // A bitmap of the default folder is stored by its bare name, so a preset keeps finding it
    // wherever the program is installed.
    const GString path(ExtractFilePath(dialog.FileName).c_str());
    // ExtractFilePath leaves the trailing backslash on, so the folder needs one too before they
    // compare equal. Case is ignored, as Windows does for paths. A file in a subfolder does not
    // match and keeps its full path.
    GString defaultFolder = folder;
    defaultFolder += "\\";
    if (path.CompareNoCase(defaultFolder) == 0)
        return GString(ExtractFileName(dialog.FileName).c_str());
    return chosen;
}

void TFxPennoraDlg::LoadButtonClick()
{
    const GString name = ChooseBitmap(GString("pnr_brushes"));
    if (!name.IsEmpty()) {
        // Loading comes first: the preview fetches the map from the effect again when it draws.
        m_fx.LoadBrush(name);
        DrawBrushPreview();
    }
    // Also after a cancel: the effect finds no change then.
    NotifyChanged();
}

// The paper's counterpart of LoadButtonClick, which also notifies after a cancel.
void TFxPennoraDlg::LoadPButtonClick()
{
    const GString name = ChooseBitmap(GString("pnr_paper"));
    if (!name.IsEmpty()) {
        m_fx.LoadPaper(name);
        DrawPaperPreview();
    }
    NotifyChanged();
}

void TFxPennoraDlg::FillPresetList()
{
    PennoraPresetList& list = m_fx.GetPresetList();
    // Refreshes the effect's list before it is copied. Save and delete copy it without this call.
    list.Fill();
    TStrings* items = PresetList->Items();
    items->Clear();
    for (int i = 0; i < list.GetCount(); ++i)
        items->Add(list.GetName(i).c_str());
    PresetList->SetItemIndex(-1);
}

void TFxPennoraDlg::PresetListChange()
{
    const int m = PresetList->ItemIndex();
    if (m < 0 || m >= m_fx.GetPresetList().GetCount())
        return;
    // The file's names and values, and both bitmaps read again, as one change of the effect.
    m_fx.LoadListPreset(m);
    // Follows the load, so the controls take the preset's values and not the old ones.
    UpdateControls();
    NotifyChanged();
}

void TFxPennoraDlg::SaveButtonClick()
{
    GString name;
    {
        // The inner block destroys the name dialog before saving starts or an error box opens.
        TFxPennoraSaveDlg dialog(nullptr);
        if (dialog.RunModal() != 1)
            return;
        name = CutPresetNameChars(dialog.GetText(), TFxPennoraSaveDlg::kNameChars);
    }
    PennoraPresetList& list = m_fx.GetPresetList();
    // Both failures return early and leave the box as it was.
    switch (list.Save(m_fx, name)) {
    case PennoraPresetList::SaveResult::Exists:
        ShowErrorBox(LoadGStr(49458));
        return;
    case PennoraPresetList::SaveResult::Failed:
        ShowErrorBox(LoadGStr(49461));
        return;
    case PennoraPresetList::SaveResult::Saved:
        break;
    }
    // Clearing the items drops the box's own selection, so it is set again from the list.
    const int selected = list.GetSelected();
    TStrings* items = PresetList->Items();
    items->Clear();
    for (int i = 0; i < list.GetCount(); ++i)
        items->Add(list.GetName(i).c_str());
    PresetList->SetItemIndex(selected);
}

void TFxPennoraDlg::DelButtonClick()
{
    const int n = PresetList->ItemIndex();
    if (n < 0)
        return;
    if (ShowMessageBox(LoadGStr(49462), kMsgButtonsYesNo, kMsgIconWarning, false) != kMsgResultYes)
        return;
    PennoraPresetList& list = m_fx.GetPresetList();
    // DeleteSelected takes no index, so the list must first be pointed at the box's entry. This
    // works because both use the same order.
    list.SetSelected(n);
    if (!list.DeleteSelected(m_fx)) {
        ShowErrorBox(LoadGStr(49459));
        return;
    }
    TStrings* items = PresetList->Items();
    items->Clear();
    for (int i = 0; i < list.GetCount(); ++i)
        items->Add(list.GetName(i).c_str());
    // The remaining entries may have moved up, so none is shown as chosen.
    PresetList->SetItemIndex(-1);
}

namespace {

// Returns null for an effect of another class, as the pointer form of dynamic_cast does.
EffectPanel* MakePennoraPanel(InternEffect& effect)
{
    auto* fx = dynamic_cast<FxPennora*>(&effect);
    return fx ? new TFxPennoraDlg(*fx) : nullptr;
}

} // namespace

// MakePennoraPanel is local to this source, so the maker table is how other code gets to it.
void RegisterPennoraPanel()
{
    SetEffectPanelMaker(EffectIdPainterly, &MakePennoraPanel);
}

void UnregisterPennoraPanel()
{
    // The null replaces the maker for later requests; a panel that is already open is not touched
    // here.
    SetEffectPanelMaker(EffectIdPainterly, nullptr);
}
