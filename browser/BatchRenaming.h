// TBatchrenaming: the dialog in which the user renames a selection of files in one step from a
// name template with a running number. The template's runs of "#" take the number, zero-padded to
// the run's length; the preview shows each file's old and new name as the template and the start
// number change. The browser fills the item list, runs the dialog and, after "Hernoemen", renames
// with BuildNameFromTemplate; nothing is kept between runs.
#pragma once

#include <array>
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
    std::unique_ptr<GcButton> m_rename;
    std::unique_ptr<GcButton> m_cancel;
    TWndMethod m_previewProc;
};
