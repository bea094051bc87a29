// TBatchDialog: the batch converter. The user collects input files, builds an ordered list of
// actions from a tree of the picture actions and the Effects menu's effects, sets each action's
// parameters, chooses an output format, a destination folder and whether to be asked before an
// output is replaced, loads or saves the list as a script, and starts the run.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "browser/BatchAction.h"
#include "browser/BatchRun.h"
#include "browser/ShellBrowserPorts.h"
#include "kit/SkinFormKinds.h"

class BrowserHost;
class GcButton;
class SaveFileDlgFilter;
class TCheckBox;
class TComboBox;
class TGroupBox;
class TLabel;
class TListBox;
class TMenuItem;
class TOpenDialog;
class TSaveDialog;
class TSpeedButton;
class TTreeNode;
class TTreeView;

class TBatchDialog : public DialogSkinForm, public BatchDialogPort {
public:
    static constexpr int kModalOk = 1;
    static constexpr int kModalCancel = 2;
    static constexpr int kRecentFolders = 8;

    // The kit buttons, in the order of the form.
    enum Button {
        AddPicturesButton, AddFolderButton, RemoveInputsButton, ClearInputsButton, AddActionButton,
        RemoveActionButton, ResetActionsButton, ParametersButton, LoadScriptButton, SaveScriptButton,
        OptionsButton, DestFolderButton, StartButton, CancelButton, ButtonCount
    };

    TBatchDialog(TComponent* owner, BrowserHost& host);
    ~TBatchDialog() override;
    AnsiString ClassName() const override { return "TBatchDialog"; }

    // BatchDialogPort
    int ShowModal() override;

    // Scripts.
    void LoadScript(const GFileName& fileName);
    void SaveScript(const GFileName& fileName);

    // Actions.
    void BuildActionTree();
    void AddEffectItems(TTreeNode* group, TMenuItem* item);
    void ActionTreeChange();
    void ActionTreeEnter();
    void ActionTreeDblClick();
    void AddAction(TTreeNode* node);
    void AddActionClick();
    void RemoveActionClick();
    void ResetActionsClick();
    void UpButtonClick();
    void DownButtonClick();
    void ActionListBoxClick();
    void ActionListBoxDblClick();
    void ParametersClick();
    void EditAction(int index);
    void UpdateActionButtons();

    // Inputs.
    void AddPicturesClick();
    void AddFolderClick();
    void RemoveInputsClick();
    void ClearInputsClick();

    // Output.
    void TypeComboChange();
    void OptionsClick();
    void DestFolderClick();
    void onDstDirChange();
    void UpdateStartButton();

    void LoadScriptClick();
    void SaveScriptClick();
    void StartClick();
    void CancelClick();

    // What the run reads.
    BatchRunSettings RunSettings() const;
    GImageFormat ChosenFormat() const;

    BatchActionList& GetActions() { return m_actions; }
    GcButton* GetButton(Button b) const { return m_buttons[static_cast<std::size_t>(b)].get(); }

    TGroupBox* GroupBox1 = nullptr;
    TListBox* InputList = nullptr;
    TGroupBox* ProcessBox = nullptr;
    TTreeView* ActionTree = nullptr;
    TLabel* Label3 = nullptr;
    TListBox* ActionListBox = nullptr;
    TSpeedButton* UpButton = nullptr;
    TSpeedButton* DownButton = nullptr;
    TGroupBox* DestBox = nullptr;
    TLabel* Label1 = nullptr;
    TComboBox* TypeCombo = nullptr;
    TLabel* Label2 = nullptr;
    TComboBox* DestDirBox = nullptr;
    TCheckBox* OverwriteBox = nullptr;
    TOpenDialog* BOpenDialog = nullptr;
    TOpenDialog* BSOpenDialog = nullptr;
    TSaveDialog* BSSaveDialog = nullptr;

private:
    void BuildControls();
    void ReadSettings();
    void WriteSettings();
    GcButton* AddButton(Button b, TWinControl* box, int textId, const char* suffix, int left, int top, int width,
                        int height);
    void ShowError(const GString& text);

    BrowserHost& m_host;
    BatchActionList m_actions;
    // The templates of the tree's action nodes, owned here; nodes hold pointers to them.
    std::vector<std::unique_ptr<BatchAction>> m_templates;
    std::unique_ptr<SaveFileDlgFilter> m_saveFilter;
    std::array<std::unique_ptr<GcButton>, ButtonCount> m_buttons;
};
