#include "effectpanels/ConvolutionPanel.h"

#include <algorithm>

#include "effectpanels/EffectPanelRows.h"
#include "controls/ReadIntEdit.h"
#include "effects/EffectPanelMakers.h"
#include "effects/FxConvolution.h"
#include "kit/GcButton.h"
#include "kit/GcComboBox.h"
#include "kit/TEditDlg.h"
#include "kit/XCustomControl.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win32/WinUser.h"

namespace {

constexpr int kConvolutionWeightMin = -255;
constexpr int kConvolutionWeightMax = 255;
constexpr int kConvolutionCentre = 12;
// The grid's cells: their width, and their distances across and down.
constexpr int kConvolutionCellWidth = 33;
constexpr int kConvolutionCellAcross = 36;
constexpr int kConvolutionCellDown = 24;
// The system's tooltip background: the centre entry stands out from the others.
constexpr TColor kConvolutionCentreColor = static_cast<TColor>(clSystemColor | COLOR_INFOBK);

constexpr int kConvolutionNameText = 49781;    // "Naam"
// The title every preset name dialog of the effects has (49800 names a new gradient).
constexpr int kConvolutionNameCaption = 49456; // "Instellingen opslaan als.."

std::unique_ptr<GcButton> MakeConvolutionButton(TFxConvolutionDlg& panel, const char* name,
                                                void (TFxConvolutionDlg::*handler)(GcButton*))
{
    const PanelRow& row = *panel.FindRow(name);
    auto button = std::make_unique<GcButton>(nullptr);
    button->SetCaption(LoadGStr(row.As<PanelCustomControl>()->text));
    button->SetBounds(row.left, row.top, row.width, row.height);
    button->SetOnClick(new GFunctor1_void<TFxConvolutionDlg, GcButton*>(&panel, handler));
    button->SetParentWindow(&panel);
    panel.AdoptCustom(name, button->GetHost());
    return button;
}

} // namespace

TFxConvolutionDlg::TFxConvolutionDlg(FxConvolution& effect)
    : TablePanel(effect, MakePanelParams(effect), FxConvolutionPanelRows()), m_fx(effect),
      m_presets(effect.GetPresetFolder())
{
    MatrixGroupBox = Find<TGroupBox>("MatrixGroupBox");
    const PanelRow& grid = *FindRow("KernelGrid");
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 5; ++column) {
            const int entry = column + 5 * row;
            auto* edit = new TEdit(this);
            edit->SetParent(MatrixGroupBox);
            edit->SetBounds(grid.left + kConvolutionCellAcross * column, grid.top + kConvolutionCellDown * row,
                            kConvolutionCellWidth, 21);
            edit->SetTag(entry);
            if (entry == kConvolutionCentre)
                edit->SetColor(kConvolutionCentreColor);
            edit->OnChange = [this](TObject* sender) { EditChange(sender); };
            KernelEdits[entry] = edit;
        }
    }

    DivisorLabel = Find<TLabel>("DivisorLabel");
    DivisorEdit = Find<TEdit>("DivisorEdit");
    BiasLabel = Find<TLabel>("BiasLabel");
    BiasEdit = Find<TEdit>("BiasEdit");
    FitLabel(DivisorLabel, "DivisorEdit");
    FitLabel(BiasLabel, "BiasEdit");

    const PanelRow& list = *FindRow("PresetBox");
    m_presetBox = std::make_unique<GcComboBox>(nullptr);
    PresetBox = m_presetBox.get();
    PresetBox->SetBounds(list.left, list.top, list.width, list.height);
    PresetBox->SetDropDownCount(30);
    PresetBox->SetOnChange(new GFunctor1_void<TFxConvolutionDlg, GcComboBox*>(this, &TFxConvolutionDlg::OnPresetChosen));
    PresetBox->SetParentWindow(this);
    PresetBox->UnparkHost();
    AdoptCustom("PresetBox", PresetBox->GetHost());

    m_saveButton = MakeConvolutionButton(*this, "SaveButton", &TFxConvolutionDlg::SavePresetClick);
    SaveButton = m_saveButton.get();
    m_deleteButton = MakeConvolutionButton(*this, "DeleteButton", &TFxConvolutionDlg::DeletePresetClick);
    DeleteButton = m_deleteButton.get();

    // Each time a window takes the panel in, the list shows the file as it is then: another panel
    // (the preview window's copy) may have changed it.
    OnShow = [this](TObject*) { PanelShown(); };

    m_presets.Load();
    FillPresetList();
}

TFxConvolutionDlg::~TFxConvolutionDlg()
{
    OnShow = nullptr;
    // The kit components delete their hosts, which are child windows of this form: they go
    // before the form destroys its children.
    m_presetBox.reset();
    m_saveButton.reset();
    m_deleteButton.reset();
    PresetBox = nullptr;
    SaveButton = nullptr;
    DeleteButton = nullptr;
}

void TFxConvolutionDlg::FitLabel(TLabel* label, const char* edit)
{
    const int room = FindRow(edit)->left - 3;
    if (label->Left() + label->Width() > room)
        label->SetLeft(std::max(0, room - label->Width()));
}

void TFxConvolutionDlg::AfterLoad()
{
    const ConvolutionParams p = m_fx.Values();
    for (int i = 0; i < 25; ++i)
        KernelEdits[i]->SetText(IntToStr(p.kernel[static_cast<std::size_t>(i)]));
}

bool TFxConvolutionDlg::ReadEdit(TEdit* edit, int& value, int minimum, int maximum, int def)
{
    if (IsLoading() || m_reading)
        return false;
    m_reading = true;
    const bool modified = ReadIntEdit(edit, value, minimum, maximum, def);
    m_reading = false;
    // The repaired text is marked modified, so a repaired value is stored like a typed one.
    return modified;
}

void TFxConvolutionDlg::EditChange(TObject* sender)
{
    auto* edit = dynamic_cast<TEdit*>(sender);
    if (!edit || edit->Tag() < 0 || edit->Tag() >= 25)
        return;
    int value = 0;
    if (!ReadEdit(edit, value, kConvolutionWeightMin, kConvolutionWeightMax, 0))
        return;
    ConvolutionParams p = m_fx.Values();
    p.kernel[static_cast<std::size_t>(edit->Tag())] = value;
    m_fx.SetValues(p);
    NotifyChanged();
}

void TFxConvolutionDlg::OnPresetChosen(GcComboBox* box)
{
    // The item's place in the list shown is the preset's place in the store's list: both were
    // filled together.
    const int index = box ? box->GetItemIndex() : -1;
    const std::vector<ConvolutionPreset>& list = m_presets.Presets();
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return;
    m_fx.SetParams(list[static_cast<std::size_t>(index)].params);
    UpdateControls();
    NotifyChanged();
}

void TFxConvolutionDlg::SavePresetClick(GcButton*)
{
    GString name;
    {
        GString label = LoadGStr(kConvolutionNameText);
        label += ":";
        TEditDlg dialog(nullptr, label, LoadGStr(kConvolutionNameCaption));
        dialog.SetText(GString());
        if (dialog.RunModal() != 1)
            return;
        name = dialog.GetText();
    }
    GParamSet params;
    m_fx.GetParams(params);
    // When the file cannot be written the store keeps what the file holds, and the list shows it.
    m_presets.Add(name, params);
    FillPresetList();
}

void TFxConvolutionDlg::DeletePresetClick(GcButton*)
{
    m_presets.Remove(PresetBox->GetItemIndex());
    FillPresetList();
}

void TFxConvolutionDlg::FillPresetList()
{
    // One item per preset: a name is always one item, whatever it holds.
    PresetBox->ClearItems();
    for (const ConvolutionPreset& preset : m_presets.Presets())
        PresetBox->AddItem(preset.name);
}

void TFxConvolutionDlg::PanelShown()
{
    m_presets.Load();
    FillPresetList();
}

namespace {

EffectPanel* MakeConvolutionPanel(InternEffect& effect)
{
    auto* fx = dynamic_cast<FxConvolution*>(&effect);
    return fx ? new TFxConvolutionDlg(*fx) : nullptr;
}


} // namespace

void RegisterConvolutionPanel()
{
    SetEffectPanelMaker(EffectIdConvolution, &MakeConvolutionPanel);
}

void UnregisterConvolutionPanel()
{
    SetEffectPanelMaker(EffectIdConvolution, nullptr);
}
