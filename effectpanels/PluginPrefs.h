// TPluginPrefs: the filter plug-in folders and the two scan switches. The caller hands in the
// values and, after OK, reads them back with GetValues.
#pragma once

#include <memory>

#include "kit/SkinFormKinds.h"
#include "libs/GCL/GString.h"

class GcButton;
class TCheckBox;
class TGroupBox;
class TLabel;
class TListBox;
class TObject;

// What the dialog edits: the folders joined with ";", whether only "*.8bf" files are tried, and
// whether sub-folders are searched.
struct PluginPrefsValues {
    GString dirs;
    bool onlyFilterFiles = true;
    bool subFolders = false;
};

class TPluginPrefs : public DialogSkinForm {
public:
    enum : int { ResultOk = 1, ResultCancel = 2 };

    TPluginPrefs(TComponent* owner, const PluginPrefsValues& values);
    ~TPluginPrefs() override;
    AnsiString ClassName() const override { return "TPluginPrefs"; }

    // The values given, or after OK the ones edited.
    const PluginPrefsValues& GetValues() const { return m_values; }

    TListBox* Dirs = nullptr;
    TCheckBox* TypeBox = nullptr;
    TCheckBox* SubBox = nullptr;
    GcButton* GetAddButton() const { return m_add.get(); }
    GcButton* GetRemoveButton() const { return m_remove.get(); }
    GcButton* GetOkButton() const { return m_ok.get(); }
    GcButton* GetCancelButton() const { return m_cancel.get(); }

private:
    void AddPressed(GcButton* button);
    void RemovePressed(GcButton* button);
    void OkPressed(GcButton* button);
    void CancelPressed(GcButton* button);
    void DirsClicked(TObject* sender);
    // Remove is enabled exactly when a folder is selected.
    void UpdateRemoveButton();

    PluginPrefsValues m_values;
    TGroupBox* m_group = nullptr;
    TLabel* m_label = nullptr;
    std::unique_ptr<GcButton> m_add;
    std::unique_ptr<GcButton> m_remove;
    std::unique_ptr<GcButton> m_ok;
    std::unique_ptr<GcButton> m_cancel;
};
