// TImageSelector: the modal dialog in which the user collects picture files from several folders.
// The source list (DirView) shows the folder chosen in the folder tree, or on the search page the
// results of a recursive file-name search; the user moves pictures from it into the chosen list
// (ImageView) and confirms.
//
// Callers: construct with themselves as owner, the folder to start in and a way to open the
// settings file; optionally ShowSearchPage; RunModal (kModalOk on OK); read ChosenFiles and
// GetDirectory; delete. The recent search names and folders and the sub-folder switch live in the
// settings section "ImgSel" (read by the constructor, written by the destructor).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/SkinFormKinds.h"
#include "libs/GCL/GIniFile.h"

class GcButton;
class TCheckBox;
class TComboBox;
class TDirTree;
class TFileListView;
class TGroupBox;
class TLabel;
class TMenuItem;
class TPageControl;
class TPopupMenu;
class TStrings;
class TTabSheet;

// The search pattern of a typed name: "*" for nothing, else the text with "*" put at each end
// that lacks one.
std::string ImageSearchPattern(const std::string& typed);
// Puts text at the top of a recent list unless the list holds it already (without regard to case),
// then cuts the list to at most `limit` entries.
void AddRecentEntry(TStrings* items, const std::string& text, int limit);

class TImageSelector : public DialogSkinForm {
public:
    static constexpr int kModalOk = 1;
    static constexpr int kModalCancel = 2;
    // The search stops when the source list holds this many pictures.
    static constexpr int kMaxFound = 1000;
    static constexpr int kRecentLimit = 16;
    static constexpr int kSortItemCount = 11;
    static constexpr const char* kIniSection = "ImgSel";

    enum Button {
        BrowseButton, StartButton, StopButton, AddButton, AddAllButton, RemoveButton, RemoveAllButton, OkButton,
        CancelButton, ButtonCount
    };

    // Opens the settings file (a new object each call; null when there is none).
    using IniOpener = std::function<std::unique_ptr<GIniFile>()>;

    TImageSelector(TComponent* owner, const std::string& startFolder, IniOpener openIni);
    ~TImageSelector() override;
    AnsiString ClassName() const override { return "TImageSelector"; }

    // The folder every new selector starts in and OK leaves behind: shared by all selectors.
    static std::string StartFolder;

    // The folder selected in the folder tree.
    std::string GetDirectory() const;
    // The chosen pictures' full paths, in the chosen list's order (sorted without case).
    std::vector<std::string> ChosenFiles() const;
    // Opens the search page (before the dialog runs).
    void ShowSearchPage();

    // Handlers.
    void FormShow();
    void DirTreeDirChange();
    void PageControlChange();
    void DirViewChange();
    void ImageViewChange();
    void AddSelected();
    void AddAll();
    void RemoveSelected();
    void RemoveAll();
    void StartSearch();
    // Lists the pictures matching the pattern in the folder and, when asked, its sub-folders;
    // false once the search was stopped.
    bool SearchFolder(const std::string& pattern, const std::string& folder, bool subfolders);
    void BrowseFolder();
    void DirPopupPopup();
    void ClipboardCopyItemClick();
    void SortNoneItemClick(TObject* sender);
    void SortDesItemClick(TObject* sender);
    void DirViewSortChange();
    void OkClick();
    void CancelClick();

    GcButton* GetButton(Button b) const { return m_buttons[static_cast<std::size_t>(b)].get(); }

    TGroupBox* GroupBox2 = nullptr;
    TPageControl* PageControl = nullptr;
    TTabSheet* DirSheet = nullptr;
    TTabSheet* SearchSheet = nullptr;
    TLabel* Label1 = nullptr;
    TComboBox* NameBox = nullptr;
    TLabel* Label2 = nullptr;
    TComboBox* FolderList = nullptr;
    TCheckBox* SubfolderBox = nullptr;
    TGroupBox* GroupBox1 = nullptr;
    TPopupMenu* DirPopup = nullptr;
    TMenuItem* ClipboardCopyItem = nullptr;
    TMenuItem* SortItem = nullptr;
    // SortNoneItem ... SortDescItem: the categories 0 to 10 of the file sort criterion.
    std::array<TMenuItem*, kSortItemCount> SortItems{};
    TMenuItem* SortDesItem = nullptr;
    TMenuItem* SortAscItem = nullptr;
    TDirTree* DirTree = nullptr;
    TFileListView* ImageView = nullptr;
    TFileListView* DirView = nullptr;

private:
    void BuildControls();
    void BuildPopup();
    TFileListView* MakeFileView(TWinControl* parent, int left, int top, int width, int height);
    GcButton* MakeButton(Button b, TWinControl* parent, const GString& caption, int left, int top, int width,
                         int height, void (TImageSelector::*handler)());
    void AddItemsOf(bool selectedOnly);
    void ReadSettings();
    void WriteSettings();

    IniOpener m_openIni;
    std::array<std::unique_ptr<GcButton>, ButtonCount> m_buttons;
    bool m_stopClicked = false;
    bool m_searchStopped = false;
};
