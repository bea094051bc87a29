// TBatchrenaming: the dialog in which the user renames a selection of files in one step from a
// name template with a running number. The template's runs of "#" take the number, zero-padded to
// the run's length; the preview shows each file's old and new name as the template and the start
// number change. The browser fills the item list, runs the dialog and, after "Hernoemen", renames
// with BuildNameFromTemplate; nothing is kept between runs.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/SkinFormKinds.h"

class GcButton;
class TCustomListView;
class TEdit;
class TGroupBox;
class TIntEdit;
class TLabel;
class TListItem;
class TUpDown;

// The new name of a file: the template with every run of "#" replaced by the number (at least as
// many digits as the run is long, zeros in front), or the number appended when the template has
// no "#"; then the old name's extension (from its last dot after the last path separator).
std::string BuildNameFromTemplate(const std::string& oldName, const std::string& nameTemplate, int number);
// The template with every character that cannot stand in a file name replaced by one "_": control
// characters, every character beyond ASCII (one "_" for each, however many bytes it takes), and
// < > : " / \. "|", "?" and "*" stay.
std::string CleanNameTemplate(const std::string& text);
// Which renames of a batch the file system refuses for a name already taken, renaming in order as
// the browser does: entry i renames the file `paths[i]` (a full Windows path) to `newNames[i]` in
// its folder, and is refused when another entry of that folder holds the name at its turn (a file
// outside the batch, one not renamed yet, or one renamed earlier to that name), names compared
// without regard to case. A refused entry keeps its name. `folderEntries` gives the names a folder
// holds now (asked once a folder).
std::vector<bool> PredictRenameClashes(const std::vector<std::string>& paths, const std::vector<std::string>& newNames,
                                       const std::function<std::vector<std::string>(const std::string&)>& folderEntries);

class TBatchrenaming : public DialogSkinForm {
public:
    static constexpr int kModalOk = 1;
    static constexpr int kModalCancel = 2;
    static constexpr int kTemplateMaxLength = 200;
    static constexpr int kMaxStart = 9999;

    explicit TBatchrenaming(TComponent* owner);
    ~TBatchrenaming() override;
    AnsiString ClassName() const override { return "TBatchrenaming"; }

    // The items to rename, in order (not owned); filled before the dialog runs.
    std::vector<TListItem*>& Items() { return m_items; }
    // What the browser reads after OK.
    std::string TemplateText() const;
    int StartNumber() const;

    // Handlers.
    void FormShow();
    void TemplateEditChange();
    void StartEditChange();
    void StartEditAClick();
    void UpdatePreview();
    void NamePreviewWndProc(TMessage& message);

    // Whether the preview marks the row's new name as taken (the rename would be refused).
    bool RowClashes(int row) const;

    GcButton* RenameButton() const { return m_rename.get(); }
    GcButton* CancelButton() const { return m_cancel.get(); }

    TGroupBox* GroupBox = nullptr;
    TLabel* Label1 = nullptr;
    TEdit* TemplateEdit = nullptr;
    TLabel* Label2 = nullptr;
    TIntEdit* StartEdit = nullptr;
    TUpDown* StartEditA = nullptr;
    TLabel* HintLabel = nullptr;
    TCustomListView* NamePreview = nullptr;

private:
    std::vector<TListItem*> m_items;
    // Per preview row: the file's full path, the new name as built and whether it is taken.
    std::vector<std::string> m_rowPaths;
    std::vector<std::string> m_rowNames;
    std::vector<bool> m_clashes;
    // The names of each folder of the items, read when the dialog is shown.
    std::map<std::string, std::vector<std::string>> m_folderEntries;
    std::unique_ptr<GcButton> m_rename;
    std::unique_ptr<GcButton> m_cancel;
    TWndMethod m_previewProc;
};
