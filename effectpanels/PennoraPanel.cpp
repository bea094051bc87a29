#include "effectpanels/PennoraPanel.h"

#include <vector>

#include "effects/CharMap.h"
#include "effects/EffectPanelMakers.h"
#include "effectpanels/PanelControls.h"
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

constexpr int kPennoraPanelWidth = 210;
constexpr int kPennoraPanelHeight = 387;
constexpr int kPennoraGlyphWidth = 25;
constexpr int kPennoraGlyphHeight = 17;
constexpr int kPennoraBrushPreview = 64;
constexpr int kPennoraPaperPreview = 96;

GString PennoraText(int id, const char* after = "")
{
    GString text = LoadGStr(id);
    text += after;
    return text;
}

TLabel* PennoraLabel(TWinControl& parent, const GString& text, int left, int top, int width = 150)
{
    auto* label = new TLabel(&parent);
    label->SetParent(&parent);
    label->SetBounds(left, top, width, 15);
    label->SetCaption(text.c_str());
    return label;
}

TGroupBox* PennoraBox(TWinControl& parent, const GString& caption, int top, int height)
{
    auto* box = new TGroupBox(&parent);
    box->SetParent(&parent);
    box->SetBounds(2, top, 196, height);
    box->SetCaption(caption.c_str());
    return box;
}

TBitBtn* PennoraButton(TWinControl& parent, const GString& caption, int left, int top, int width, int height)
{
    auto* button = new TBitBtn(&parent);
    button->SetParent(&parent);
    button->SetBounds(left, top, width, height);
    button->SetCaption(caption.c_str());
    return button;
}

TRadioButton* PennoraRadio(TWinControl& parent, int captionId, int top)
{
    auto* radio = new TRadioButton(&parent);
    radio->SetParent(&parent);
    radio->SetBounds(8, top, 180, 17);
    radio->SetCaption(LoadGStr(captionId).c_str());
    return radio;
}

// A value-source list with the twelve sources of string 50221, one a line.
TComboBox* PennoraSourceList(TWinControl& parent, int top)
{
    auto* list = new TComboBox(&parent);
    list->SetParent(&parent);
    list->SetStyle(csDropDownList);
    list->SetBounds(6, top, 184, 21);
    list->SetDropDownCount(12);
    const GString all = LoadGStr(50221);
    GString line;
    for (int i = 0; i <= all.GetLength(); ++i) {
        const char c = i < all.GetLength() ? all[i] : '\n';
        if (c == '\r')
            continue;
        if (c == '\n') {
            list->Items()->Add(line.c_str());
            line = GString();
        } else {
            line += c;
        }
    }
    return list;
}

TImage* PennoraPreview(TWinControl& parent, int left, int top, int side)
{
    auto* image = new TImage(&parent);
    image->SetParent(&parent);
    image->SetBounds(left, top, side, side);
    TBitmap* bitmap = image->Picture()->Bitmap();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(side, side);
    bitmap->Canvas()->Brush()->SetColor(clBlack);
    bitmap->Canvas()->FillRect(TRect(0, 0, side, side));
    return image;
}

// One bar row as placed: its parent, the top of its label, the label, its range, its parameter,
// whether it has a number edit and the unit shown after the edit.
struct PennoraRowSpec {
    int sheet; // 0 brush, 1 brush placement box, 2 size box, 3 direction box, 4 colour box,
               // 5 transparency box, 6 paper structure box
    int top;
    int labelId;
    const char* labelAfter;
    int min, max, frequency;
    std::int32_t PennoraParams::*field;
    bool edit;
    const char* unit;
};

using PP = PennoraParams;

// In the order of TFxPennoraDlg::Row.
const PennoraRowSpec kPennoraRows[TFxPennoraDlg::RowCount] = {
    {0, 86, 49378, ":", 1, 40, 4, &PP::brushDensity, true, ""},
    {0, 124, 49950, ":", 0, 3, 1, &PP::brushRelief, true, ""},
    {1, 14, 49584, "", 0, 100, 10, &PP::placeHorz, true, "%"},
    {1, 52, 50146, "", 0, 100, 10, &PP::placeVert, true, "%"},
    {2, 14, 50252, "", 1, 100, 10, &PP::minSize, true, ""},
    {2, 52, 50249, "", 1, 100, 10, &PP::maxSize, true, ""},
    {2, 134, 50125, "", 0, 98, 10, &PP::sizeVar, true, ""},
    {3, 14, 50254, "", 0, 359, 30, &PP::minOrient, true, ""},
    {3, 52, 50251, "", 0, 359, 30, &PP::maxOrient, true, ""},
    {3, 134, 50125, "", 0, 100, 10, &PP::orientVar, true, ""},
    {4, 14, 49481, "", 0, 255, 25, &PP::colorHVar, false, ""},
    {4, 52, 49973, "", 0, 255, 25, &PP::colorSVar, false, ""},
    {4, 90, 49556, "", 0, 255, 25, &PP::colorBVar, false, ""},
    {5, 14, 50253, "", 0, 100, 10, &PP::minTransp, true, ""},
    {5, 52, 50250, "", 0, 100, 10, &PP::maxTransp, true, ""},
    {5, 134, 50125, "", 0, 100, 10, &PP::transpVar, true, ""},
    {6, 148, 49950, ":", 0, 255, 25, &PP::paperRelief, true, ""},
};

} // namespace

// ---- The name dialog ------------------------------------------------------------------------

TFxPennoraSaveDlg::TFxPennoraSaveDlg(TComponent* owner) : TEditDlg(owner, PennoraText(49781, ":"), LoadGStr(49456))
{
    GetEdit()->SetMaxLength(kNameChars);
    SetText(LoadGStr(50105));
    TakePresetDialogKeys(*this);
}

// ---- The panel --------------------------------------------------------------------------------

TFxPennoraDlg::TFxPennoraDlg(FxPennora& effect) : InternEffectPanel(nullptr, effect), m_fx(effect)
{
    SetClientWidth(kPennoraPanelWidth);
    SetClientHeight(kPennoraPanelHeight);
    SetCaption(LoadGStr(49236).c_str());

    PageControl = new TPageControl(this);
    PageControl->SetParent(this);
    PageControl->SetBounds(0, 0, kPennoraPanelWidth, kPennoraPanelHeight);
    PageControl->SetMultiLine(true);
    const auto sheet = [this](int captionId) {
        auto* s = new TTabSheet(this);
        s->SetPageControl(PageControl);
        s->SetCaption(LoadGStr(captionId).c_str());
        return s;
    };
    BrushSheet = sheet(49891);
    SizeSheet = sheet(49543);
    DirectionSheet = sheet(49956);
    ColorSheet = sheet(49477);
    TranspSheet = sheet(50088);
    PaperSheet = sheet(49876);
    PresetSheet = sheet(50166);
    PageControl->SetActivePage(BrushSheet);

    // Brush: the bitmap with its load button, density, relief and the placement box.
    TGroupBox* brushBox = PennoraBox(*BrushSheet, LoadGStr(49260), 0, 84);
    BrushPreview = PennoraPreview(*brushBox, 8, 16, kPennoraBrushPreview);
    LoadButton = PennoraButton(*brushBox, PennoraText(49892, "..."), 80, 36, 108, 25);
    TGroupBox* placeBox = PennoraBox(*BrushSheet, LoadGStr(50126), 164, 140);
    PennoraLabel(*placeBox, LoadGStr(49907), 6, 92, 184);
    PlaceTypeList = PennoraSourceList(*placeBox, 108);

    // Size, direction and transparency: smallest, largest, source, variation.
    TGroupBox* sizeBox = PennoraBox(*SizeSheet, LoadGStr(49897), 0, 180);
    PennoraLabel(*sizeBox, LoadGStr(49545), 6, 92, 184);
    SizeTypeList = PennoraSourceList(*sizeBox, 108);
    TGroupBox* orientBox = PennoraBox(*DirectionSheet, LoadGStr(50191), 0, 180);
    PennoraLabel(*orientBox, LoadGStr(50193), 6, 92, 184);
    OrientTypeList = PennoraSourceList(*orientBox, 108);
    TGroupBox* transpBox = PennoraBox(*TranspSheet, LoadGStr(49900), 0, 180);
    PennoraLabel(*transpBox, PennoraText(50090, ":"), 6, 92, 184);
    TranspTypeList = PennoraSourceList(*transpBox, 108);

    // Colour: the three variations and the brush colour's pair with its button.
    TGroupBox* varyBox = PennoraBox(*ColorSheet, LoadGStr(49189), 0, 130);
    TGroupBox* brushColorBox = PennoraBox(*ColorSheet, LoadGStr(49894), 136, 100);
    BrushColor1 = PennoraRadio(*brushColorBox, 50163, 18);
    BrushColor2 = PennoraRadio(*brushColorBox, 49254, 38);
    PennoraLabel(*brushColorBox, PennoraText(49894, ":"), 8, 66, 100);
    BrushColorButton = PennoraButton(*brushColorBox, GString(), 120, 60, 41, 25);

    // Paper: its colour's pair with its button, the structure with its preview, load button and
    // relief.
    TGroupBox* paperColorBox = PennoraBox(*PaperSheet, LoadGStr(49878), 0, 92);
    PaperColor1 = PennoraRadio(*paperColorBox, 49254, 18);
    PaperColor2 = PennoraRadio(*paperColorBox, 50163, 38);
    PennoraLabel(*paperColorBox, PennoraText(49878, ":"), 8, 64, 100);
    PaperColorButton = PennoraButton(*paperColorBox, GString(), 120, 58, 41, 25);
    TGroupBox* structureBox = PennoraBox(*PaperSheet, LoadGStr(50063), 96, 198);
    PaperPreview = PennoraPreview(*structureBox, 8, 16, kPennoraPaperPreview);
    LoadPButton = PennoraButton(*structureBox, LoadGStr(50064), 8, 116, 130, 25);

    // Presets.
    TGroupBox* presetBox = PennoraBox(*PresetSheet, LoadGStr(50255), 0, 110);
    PennoraLabel(*presetBox, PennoraText(49781, ":"), 8, 18, 100);
    PresetList = new TComboBox(presetBox);
    PresetList->SetParent(presetBox);
    PresetList->SetStyle(csDropDownList);
    PresetList->SetBounds(8, 34, 180, 21);
    PresetList->SetDropDownCount(20);
    DelButton = PennoraButton(*presetBox, LoadGStr(49700), 8, 68, 86, 25);
    SaveButton = PennoraButton(*presetBox, PennoraText(50032, "..."), 102, 68, 86, 25);

    TWinControl* parents[7] = {BrushSheet, placeBox, sizeBox, orientBox, varyBox, transpBox, structureBox};
    for (int r = 0; r < RowCount; ++r) {
        const PennoraRowSpec& spec = kPennoraRows[r];
        TWinControl& parent = *parents[spec.sheet];
        const int left = spec.sheet == 0 ? 0 : 4;
        PennoraLabel(parent, PennoraText(spec.labelId, spec.labelAfter), left + 4, spec.top, 140);
        auto* bar = new TTrackBar(&parent);
        bar->SetParent(&parent);
        bar->SetBounds(left, spec.top + 14, spec.edit ? 146 : 184, 25);
        bar->SetRange(spec.min, spec.max);
        bar->SetFrequency(spec.frequency);
        HideTrackBarSelection(bar->Handle());
        bar->OnChange = [this, r](TObject*) { BarChange(r); };
        Rows[r].bar = bar;
        Rows[r].field = spec.field;
        if (spec.edit) {
            auto* edit = new TIntEdit(&parent);
            edit->SetParent(&parent);
            edit->SetBounds(left + 148, spec.top + 16, 33, 21);
            edit->SetMin(spec.min);
            edit->SetMax(spec.max);
            edit->OnChange = [this, r](TObject*) { EditChange(r); };
            Rows[r].edit = edit;
            if (*spec.unit)
                PennoraLabel(parent, GString(spec.unit), left + 182, spec.top + 19, 10);
        }
    }

    for (TComboBox* list : {PlaceTypeList, SizeTypeList, OrientTypeList, TranspTypeList})
        list->OnChange = [this, list](TObject*) { TypeChange(list); };
    BrushColor1->OnClick = [this](TObject*) { BrushColor1Click(); };
    BrushColor2->OnClick = [this](TObject*) { BrushColor2Click(); };
    PaperColor1->OnClick = [this](TObject*) { PaperColor1Click(); };
    PaperColor2->OnClick = [this](TObject*) { PaperColor2Click(); };
    BrushColorButton->OnClick = [this](TObject*) { BrushColorButtonClick(); };
    PaperColorButton->OnClick = [this](TObject*) { PaperColorButtonClick(); };
    LoadButton->OnClick = [this](TObject*) { LoadButtonClick(); };
    LoadPButton->OnClick = [this](TObject*) { LoadPButtonClick(); };
    PresetList->OnChange = [this](TObject*) { PresetListChange(); };
    SaveButton->OnClick = [this](TObject*) { SaveButtonClick(); };
    DelButton->OnClick = [this](TObject*) { DelButtonClick(); };

    FillPresetList();
}

TFxPennoraDlg::~TFxPennoraDlg() = default;

void TFxPennoraDlg::LoadControls()
{
    const PennoraParams p = m_fx.Values();
    for (const BarRow& row : Rows) {
        row.bar->SetPosition(p.*row.field);
        if (row.edit)
            row.edit->SetPosition(p.*row.field);
    }
    PlaceTypeList->SetItemIndex(p.placeType);
    SizeTypeList->SetItemIndex(p.sizeType);
    OrientTypeList->SetItemIndex(p.orientType);
    TranspTypeList->SetItemIndex(p.transpType);
    // The pairs are in opposite order: brush "Van afbeelding" is 0, paper "Gekozen verf" is 0.
    if (p.brushType == 0)
        SetRadioPair(BrushColor1, BrushColor2);
    else
        SetRadioPair(BrushColor2, BrushColor1);
    if (p.bgType == 0)
        SetRadioPair(PaperColor1, PaperColor2);
    else
        SetRadioPair(PaperColor2, PaperColor1);
    const int selected = m_fx.GetPresetList().GetSelected();
    PresetList->SetItemIndex(selected < PresetList->Items()->Count() ? selected : -1);
    ShowColour(BrushColorButton, p.brushColor);
    ShowColour(PaperColorButton, p.bgColor);
    DrawBrushPreview();
    DrawPaperPreview();
}

void TFxPennoraDlg::SetRadioPair(TRadioButton* on, TRadioButton* off)
{
    on->SetChecked(true);
    off->SetChecked(false);
}

void TFxPennoraDlg::ShowColour(TBitBtn* button, std::int32_t colour)
{
    TBitmap glyph;
    glyph.SetSize(kPennoraGlyphWidth, kPennoraGlyphHeight);
    TCanvas* canvas = glyph.Canvas();
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(TRect(0, 0, kPennoraGlyphWidth, kPennoraGlyphHeight));
    PaintColorSwatch(glyph, static_cast<std::uint32_t>(colour));
    button->SetGlyph(glyph);
    button->Glyph()->SetTransparentColor(clNone);
    button->Invalidate();
}

void TFxPennoraDlg::DrawBrushPreview()
{
    const std::shared_ptr<const CharMap> brush = m_fx.GetBrushMap();
    if (!brush)
        return;
    TBitmap* bitmap = BrushPreview->Picture()->Bitmap();
    TCanvas* canvas = bitmap->Canvas();
    const int width = bitmap->GetWidth(), height = bitmap->GetHeight();
    const std::int64_t bw = brush->GetWidth(), bh = brush->GetHeight();
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const std::int64_t sx = (bw * 65536 / width * col) >> 16;
            const std::int64_t sy = (bh * 65536 / height * row) >> 16;
            const int v = sx < bw && sy < bh ? brush->At(static_cast<int>(sx), static_cast<int>(sy)) : 0;
            canvas->SetPixel(col, row, static_cast<TColor>(RGB(v, v, v)));
        }
    }
    BrushPreview->Invalidate();
}

void TFxPennoraDlg::DrawPaperPreview()
{
    const std::shared_ptr<const CharMap> paper = m_fx.GetPaperMap();
    if (!paper || paper->IsEmpty())
        return;
    TBitmap* bitmap = PaperPreview->Picture()->Bitmap();
    TCanvas* canvas = bitmap->Canvas();
    const int width = bitmap->GetWidth(), height = bitmap->GetHeight();
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const int v = paper->At(col % paper->GetWidth(), row % paper->GetHeight());
            canvas->SetPixel(col, row, static_cast<TColor>(RGB(v, v, v)));
        }
    }
    PaperPreview->Invalidate();
}

void TFxPennoraDlg::StoreInt(std::int32_t PennoraParams::*field, std::int32_t value)
{
    PennoraParams p = m_fx.Values();
    p.*field = value;
    m_fx.SetValues(p);
}

void TFxPennoraDlg::BarChange(int row)
{
    if (IsLoading() || m_mirroring || row < 0 || row >= RowCount)
        return;
    const BarRow& r = Rows[row];
    StoreInt(r.field, r.bar->Position());
    if (r.edit) {
        PanelMirrorScope mirror(m_mirroring);
        r.edit->SetPosition(r.bar->Position());
    }
    NotifyChanged();
}

void TFxPennoraDlg::EditChange(int row)
{
    if (IsLoading() || m_mirroring || row < 0 || row >= RowCount || !Rows[row].edit)
        return;
    const BarRow& r = Rows[row];
    if (!r.edit->Modified())
        return;
    StoreInt(r.field, r.edit->Position());
    {
        PanelMirrorScope mirror(m_mirroring);
        r.bar->SetPosition(r.edit->Position());
    }
    NotifyChanged();
}

std::int32_t PennoraParams::*TFxPennoraDlg::TypeField(TComboBox* list) const
{
    if (list == PlaceTypeList)
        return &PennoraParams::placeType;
    if (list == SizeTypeList)
        return &PennoraParams::sizeType;
    if (list == OrientTypeList)
        return &PennoraParams::orientType;
    return &PennoraParams::transpType;
}

void TFxPennoraDlg::TypeChange(TComboBox* list)
{
    if (IsLoading() || m_mirroring || list->ItemIndex() < 0)
        return;
    StoreInt(TypeField(list), list->ItemIndex());
    NotifyChanged();
}

void TFxPennoraDlg::BrushColor1Click()
{
    if (IsLoading() || m_mirroring || !BrushColor1->Checked())
        return;
    StoreInt(&PennoraParams::brushType, 0);
    {
        PanelMirrorScope mirror(m_mirroring);
        BrushColor2->SetChecked(false);
    }
    NotifyChanged();
}

void TFxPennoraDlg::BrushColor2Click()
{
    if (IsLoading() || m_mirroring || !BrushColor2->Checked())
        return;
    StoreInt(&PennoraParams::brushType, 1);
    {
        PanelMirrorScope mirror(m_mirroring);
        BrushColor1->SetChecked(false);
    }
    NotifyChanged();
}

void TFxPennoraDlg::PaperColor1Click()
{
    if (IsLoading() || m_mirroring || !PaperColor1->Checked())
        return;
    StoreInt(&PennoraParams::bgType, 0);
    {
        PanelMirrorScope mirror(m_mirroring);
        PaperColor2->SetChecked(false);
    }
    NotifyChanged();
}

void TFxPennoraDlg::PaperColor2Click()
{
    if (IsLoading() || m_mirroring || !PaperColor2->Checked())
        return;
    StoreInt(&PennoraParams::bgType, 1);
    {
        PanelMirrorScope mirror(m_mirroring);
        PaperColor1->SetChecked(false);
    }
    NotifyChanged();
}

void TFxPennoraDlg::BrushColorButtonClick()
{
    std::uint32_t chosen = 0;
    if (!PickColor(static_cast<std::uint32_t>(m_fx.Values().brushColor), chosen))
        return;
    StoreInt(&PennoraParams::brushColor, static_cast<std::int32_t>(chosen & 0xFFFFFFu));
    ShowColour(BrushColorButton, m_fx.Values().brushColor);
    NotifyChanged();
}

void TFxPennoraDlg::PaperColorButtonClick()
{
    std::uint32_t chosen = 0;
    if (!PickColor(static_cast<std::uint32_t>(m_fx.Values().bgColor), chosen))
        return;
    StoreInt(&PennoraParams::bgColor, static_cast<std::int32_t>(chosen & 0xFFFFFFu));
    ShowColour(PaperColorButton, m_fx.Values().bgColor);
    NotifyChanged();
}

GString TFxPennoraDlg::ChooseBitmap(const GString& folderName)
{
    const GString folder = m_fx.GetBaseFolder() + folderName;
    TOpenDialog dialog(nullptr);
    dialog.Filter = LoadGStr(50190).c_str();
    dialog.InitialDir = folder.c_str();
    dialog.FileName = "";
    dialog.Options = ofHideReadOnly | ofNoChangeDir | ofEnableSizing;
    if (!dialog.Execute())
        return GString();
    const GString chosen(dialog.FileName.c_str());
    // A bitmap of the default folder is stored by its bare name, so a preset keeps finding it
    // wherever the program is installed.
    const GString path(ExtractFilePath(dialog.FileName).c_str());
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
        m_fx.LoadBrush(name);
        DrawBrushPreview();
    }
    // Also after a cancel: the effect finds no change then.
    NotifyChanged();
}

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
    UpdateControls();
    NotifyChanged();
}

void TFxPennoraDlg::SaveButtonClick()
{
    GString name;
    {
        TFxPennoraSaveDlg dialog(nullptr);
        if (dialog.RunModal() != 1)
            return;
        name = CutPresetNameChars(dialog.GetText(), TFxPennoraSaveDlg::kNameChars);
    }
    PennoraPresetList& list = m_fx.GetPresetList();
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
    list.SetSelected(n);
    if (!list.DeleteSelected(m_fx)) {
        ShowErrorBox(LoadGStr(49459));
        return;
    }
    TStrings* items = PresetList->Items();
    items->Clear();
    for (int i = 0; i < list.GetCount(); ++i)
        items->Add(list.GetName(i).c_str());
    PresetList->SetItemIndex(-1);
}

namespace {

EffectPanel* MakePennoraPanel(InternEffect& effect)
{
    auto* fx = dynamic_cast<FxPennora*>(&effect);
    return fx ? new TFxPennoraDlg(*fx) : nullptr;
}

} // namespace

void RegisterPennoraPanel()
{
    SetEffectPanelMaker(EffectIdPainterly, &MakePennoraPanel);
}

void UnregisterPennoraPanel()
{
    SetEffectPanelMaker(EffectIdPainterly, nullptr);
}
