// The convolution effect's panel: the 5 x 5 kernel as a grid of edits, divisor and bias, and the
// user's named kernels (the preset file below the program folder) with a list to choose from and
// buttons to save the current kernel under a name and to delete the chosen one.
//
// The number edits are plain edits read with ReadIntEdit: a text out of range or not a number is
// repaired in the edit and the repaired value is stored. Text the program writes (a load, a
// repair) stores nothing: a load runs under the loading flag, and the handler ignores the change
// event its own repair raises.
//
// The layout and the parameters divisor and bias are written to are the panel's rows
// (FxConvolutionPanelRows()); the kernel grid, the preset list and its buttons are made here
// at their rows' places.
#pragma once

#include <memory>

#include "effects/ConvolutionPresets.h"
#include "effectpanels/PanelBuilder.h"

class FxConvolution;
class GcButton;
class GcComboBox;
class TEdit;
class TGroupBox;
class TLabel;
class TObject;

class TFxConvolutionDlg : public TablePanel {
public:
    explicit TFxConvolutionDlg(FxConvolution& effect);
    ~TFxConvolutionDlg() override;

    TGroupBox* MatrixGroupBox = nullptr;
    // Row by row; each edit's Tag is its kernel entry (column + 5 x row).
    TEdit* KernelEdits[25] = {};
    TLabel* DivisorLabel = nullptr;
    TEdit* DivisorEdit = nullptr;
    TLabel* BiasLabel = nullptr;
    TEdit* BiasEdit = nullptr;
    GcComboBox* PresetBox = nullptr;
    GcButton* SaveButton = nullptr;
    GcButton* DeleteButton = nullptr;

    void EditChange(TObject* sender);
    // The user chose an entry of PresetBox: its kernel, divisor and bias become the effect's.
    void OnPresetChosen(GcComboBox* box);
    // Asks for a name and appends the current kernel under it to the preset file.
    void SavePresetClick(GcButton* button);
    // Takes the chosen preset out of the preset file (with nothing chosen the file is rewritten
    // as it is).
    void DeletePresetClick(GcButton* button);
    // PresetBox shows the store's list, one item per preset.
    void FillPresetList();

    const ConvolutionPresets& Presets() const { return m_presets; }

protected:
    void AfterLoad() override;

private:
    // Reads one edit with its range and default; true when the value is to be stored.
    bool ReadEdit(TEdit* edit, int& value, int minimum, int maximum, int def);
    // A label too wide for the room before its edit moves left so that it stays readable.
    void FitLabel(TLabel* label, const char* edit);
    // Re-reads the preset file and refills the list: the panel was bound to a window.
    void PanelShown();

    FxConvolution& m_fx;
    ConvolutionPresets m_presets;
    std::unique_ptr<GcComboBox> m_presetBox;
    std::unique_ptr<GcButton> m_saveButton;
    std::unique_ptr<GcButton> m_deleteButton;
    // Set while an edit is read: the repair written back into it raises its change event again.
    bool m_reading = false;
};

// Installs the convolution effect's panel maker; the removal clears it again.
void RegisterConvolutionPanel();
void UnregisterConvolutionPanel();
