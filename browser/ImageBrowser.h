// TImageBrowser: the program's file and album browser. A sizeable skinned window with a skinned
// tool bar along the top, a page control at the left holding the folder tree and the album tree,
// the file list filling the rest and a status bar at the bottom.
//
// Folder mode (first tab) lists the folder selected in the folder tree; album mode (second tab)
// lists the album file selected in the album tree, whose root is the "albums" folder under the
// program folder. The status bar shows counts and facts of the selection, the tool bar buttons and
// the context menus follow the selection, and the view, sort order, filter, report columns, window
// position and last folder are kept in the settings file between runs.
//
// The main window makes the one browser, shows and hides it and deletes it; it reaches it through
// ImageBrowserPort. What the browser needs of the program comes through its BrowserHost.
#pragma once

#include "browser/ShellBrowserPorts.h"
#include "imageio/FileDesc.h"
#include "kit/SkinFormKinds.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/win32/WinFileOperation.h"
#include "platform/win32/WinShellFolder.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class BrowserHost;
class DescriptION;
class GcButton;
class GcToolBar;
class TAlbumTree;
class TDirTree;
class TFileListView;
class TImageList;
class TListItem;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TSpeedButton;
class TSplitter;
class TStatusBar;
class TStatusPanel;
class TTabSheet;
class TPageControl;
class TToolBar;
class TTreeNode;

// The list's descriptor factory: a FileDesc of the item (the DC, the folder's absolute list and
// the item's list relative to it, which the descriptor takes over).
FileDescBase* CreateBrowserFileDesc(HDC dc, LPCITEMIDLIST folder, LPITEMIDLIST item);

class TImageBrowser : public ResizeSkinForm, public ImageBrowserPort {
public:
    // The tool bar buttons, left to right.
    enum Button {
        ParentFolderButton, UpdateButton, SearchButton, OpenButton, PrintButton, SlideShowButton, CopyButton,
        MoveButton, DeleteButton, RenameButton, ViewButton, SortButton, FilterButton, PreferencesButton,
        ButtonCount
    };
    // The view modes, as stored in the settings.
    enum ViewMode { ViewDetails = 0, ViewList = 1, ViewSmallIcons = 2, ViewLargeIcons = 3, ViewThumbnails = 4 };

    static constexpr int kToolBarHeight = 33;
    static constexpr int kMinWidth = 640;
    static constexpr int kMinHeight = 480;

    // Builds the window, not shown. The host must outlive the window.
    TImageBrowser(TComponent* owner, BrowserHost& host);
    // Saves the album shown, writes the settings and frees what the window owns.
    ~TImageBrowser() override;
    AnsiString ClassName() const override { return "TImageBrowser"; }

    // ---- ImageBrowserPort ----
    void SelectFolder(const GFileName& folder) override;
    void SearchButtonClick() override;
    void UpdateItemClick() override { UpdateItemClick(nullptr); }

    // ---- Skinned form hooks ----
    // At least 640 x 480 when the frame is dragged.
    GcSizeConstraints GetSizeConstraints() override;
    void Activated() override;
    void Deactivated() override;
    void Closing() override;

    // ---- Navigation ----
    void FormShow(TObject* sender);
    void DirTreeDirChange(TObject* sender, const std::string& selectedPath);
    void AlbumTreeDirChange(TObject* sender, const std::string& selectedPath);
    void TreePageChange(TObject* sender);
    void UpdateItemClick(TObject* sender);
    void ParentFolderButtonClick();
    void FileViewerDblClick(TObject* sender);
    // True when the path was an album file and is now shown.
    bool OpenAlbum(const std::string& path);
    void SaveAlbum();
    void UpdateCaption();

    // ---- Status bar and command states ----
    void FileViewerChange(TObject* sender, TListItem* item, TItemChange change);
    void StatusBarDrawPanel(TStatusBar* statusBar, TStatusPanel* panel, const TRect& rect);
    void ThumbMenuPopup(TObject* sender);
    void AlbumTreePopupPopup(TObject* sender);

    // ---- Views, sorting, filter and columns ----
    void SetViewMode(int mode);
    // The mode the list shows now (4 for thumbnails, else the view style's).
    int GetViewMode() const;
    void ViewThumbsItemClick(TObject* sender);
    void SortItemClick(TObject* sender);
    void SortDesItemClick(TObject* sender);
    void FileViewerSortChange(TObject* sender);
    void FilterPicsItemClick(TObject* sender);
    void ColumnSizeItemClick(TObject* sender);
    void PopupViewMenu(GcButton* button);
    void PopupSortMenu(GcButton* button);
    void PopupFilterMenu(GcButton* button);
    // The click of every tool bar button: the action of the button pressed.
    void ToolButtonClick(GcButton* button);

    // ---- Commands of the file operations, renaming, albums, opening and descriptions ----
    // Connected to their menu items, buttons and events; they act once their part of the browser
    // is built.
    void OpenItemClick(TObject* sender);
    void PrintItemClick(TObject* sender);
    void SlideshowButtonClick(TObject* sender);
    void CopyToItemClick(TObject* sender);
    void MoveToItemClick(TObject* sender);
    void DeleteItemClick(TObject* sender);
    void RenameItemClick(TObject* sender);
    void BatchrenameItemClick(TObject* sender);
    void DescribeItemClick(TObject* sender);
    void JPG90ItemClick(TObject* sender);
    void ClipboardCopyItemClick(TObject* sender);
    void ClipboardInsertItemClick(TObject* sender);
    void InsertInAlbumItemClick(TObject* sender);
    void AddImgItemClick(TObject* sender);
    void ATNewAlbumItemClick(TObject* sender);
    void ATNewDirItemClick(TObject* sender);
    void ATDeleteItemClick(TObject* sender);
    void ATRenameItemClick(TObject* sender);
    void AlbumTreeEdited(TObject* sender, TTreeNode* node, AnsiString& text);
    void FileViewerEdited(TObject* sender, TListItem* item, AnsiString& text);
    void FileViewerKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void FileViewerDragOver(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept);
    void FileViewerDragDrop(TObject* sender, TObject* source, int x, int y);
    void DirTreeDragOver(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept);
    void DirTreeDragDrop(TObject* sender, TObject* source, int x, int y);

    // ---- File operations and hand-overs ----
    // Copies (2), moves (1) or deletes (3) the NUL-separated path list (each path followed by a NUL,
    // the whole by one more) into the destination folder, keeps the descriptions in step with what
    // really happened and steps the tree back to an existing folder; the shell's result.
    int DoFileOperation(const std::string& pathList, const std::string& destination, UINT operation);
    // Whether the user aborted any part of the last file operation.
    bool AnyOperationsAborted() const { return m_fileOp.fAnyOperationsAborted != FALSE; }
    // Drops the list's selection, or the folder tree's selected folder, into the destination: a
    // move on the same file system, else a copy.
    int DropListSelection(const std::string& destination);
    int DropTreeFolder(const std::string& destination);
    // The folder chooser of a copy or move (titled by the string `titleId`), started in the folder
    // chosen for one last time; the chosen folder with its trailing backslash, empty when cancelled.
    std::string ChooseCopyMoveFolder(int titleId);
    // The folder the browser shows in its folder tree (with its trailing backslash; empty before
    // one was shown).
    std::string CurrentFolder() const;
    // Where the image selector starts: the browser's current folder, the one the user looks at;
    // without one the folder the selector showed last for this purpose when that still exists,
    // else where the folder choosers start.
    std::string SelectorStartFolder(const std::string& lastUsed) const;
    // Opens the selected pictures in the editor; a folder in the selection is entered instead and
    // ends the visit.
    void OpenSelected();
    // Renames the item's file to the new name through its shell folder, then its facts, its
    // description and (in album mode) the album follow; false when refused (nothing changes).
    bool RenameListItem(TListItem* item, const AnsiString& newName);
    // The selected items in the order the user selected them (items selected by other means
    // follow in list order).
    std::vector<TListItem*> SelectedItems() const;
    // The full paths of the selected items with file information, in selection order.
    std::vector<std::string> SelectedPaths() const;

    // ---- Parts, for the main window's commands and for tests ----
    TDirTree* DirTree() const { return m_dirTree; }
    TAlbumTree* AlbumTree() const { return m_albumTree; }
    TFileListView* FileViewer() const { return m_fileViewer; }
    GcToolBar* SkinToolBar() const { return m_toolBar.get(); }
    GcButton* GetButton(Button b) const { return m_buttons[static_cast<std::size_t>(b)].get(); }
    DescriptION* Descriptions() const { return m_descriptions.get(); }
    HIMAGELIST SmallSystemImages() const { return m_smallImages; }
    // The texts of the titles and the status bar, read from the string table once in a run.
    struct FixedTexts {
        GString albums, albumsAlbum, albumsFolder, albumsFile, browser, browserFolder, objects, objectsSelected;
    };
    static const FixedTexts& Texts();
    // The settings' column bits (1 Size, 2 Type, 4 Date, 8 Media, 16 Desc) of the list now.
    int ColumnBits() const;

    // The form's controls.
    TToolBar* ToolBar = nullptr;
    TSplitter* Splitter1 = nullptr;
    TStatusBar* StatusBar = nullptr;
    TPageControl* TreePage = nullptr;
    TTabSheet* TabSheet1 = nullptr;
    TTabSheet* TabSheet2 = nullptr;
    TPanel* Panel1 = nullptr;
    TSpeedButton* AddImgButton = nullptr;
    TSpeedButton* NewAlbumButton = nullptr;
    TSpeedButton* NewFolderButton = nullptr;
    TImageList* ImageList = nullptr;

    // The list's context menu and its items.
    TPopupMenu* ThumbMenu = nullptr;
    TMenuItem* OpenItem = nullptr;
    TMenuItem* PrintItem = nullptr;
    TMenuItem* SlideshowItem = nullptr;
    TMenuItem* InsertInAlbumItem = nullptr;
    TMenuItem* ClipboardInsertItem = nullptr;
    TMenuItem* ClipboardCopyItem = nullptr;
    TMenuItem* CopyToItem = nullptr;
    TMenuItem* MoveToItem = nullptr;
    TMenuItem* DeleteItem = nullptr;
    TMenuItem* RenameItem = nullptr;
    TMenuItem* BatchrenameItem = nullptr;
    TMenuItem* DescribeItem = nullptr;
    TMenuItem* JPEGTrafoItem = nullptr;
    TMenuItem* JPG90Item = nullptr;
    TMenuItem* JPG180Item = nullptr;
    TMenuItem* JPG270Item = nullptr;
    TMenuItem* JPGHorzItem = nullptr;
    TMenuItem* JPGVertItem = nullptr;
    TMenuItem* UpdateItem = nullptr;
    TMenuItem* ViewItem = nullptr;
    TMenuItem* ViewThumbsItem = nullptr;
    TMenuItem* ViewLargeItem = nullptr;
    TMenuItem* ViewSmallItem = nullptr;
    TMenuItem* ViewListItem = nullptr;
    TMenuItem* ViewReportItem = nullptr;
    TMenuItem* SortItem = nullptr;
    // The eleven category items, in SortCat order.
    std::array<TMenuItem*, 11> SortCatItems{};
    TMenuItem* SortDesItem = nullptr;
    TMenuItem* SortAscItem = nullptr;
    TMenuItem* FilterItem = nullptr;
    TMenuItem* FilterPicsItem = nullptr;
    TMenuItem* FilterDirsItem = nullptr;
    TMenuItem* FilterOtherItem = nullptr;
    TMenuItem* FilterHiddenItem = nullptr;
    TMenuItem* ColumnsItem = nullptr;
    TMenuItem* ColumnSizeItem = nullptr;
    TMenuItem* ColumnTypeItem = nullptr;
    TMenuItem* ColumnDateItem = nullptr;
    TMenuItem* ColumnMediaItem = nullptr;
    TMenuItem* ColumnDescItem = nullptr;
    TMenuItem* AddImgItem = nullptr;

    // The album tree's context menu and its items.
    TPopupMenu* AlbumTreePopup = nullptr;
    TMenuItem* ATNewAlbumItem = nullptr;
    TMenuItem* ATNewDirItem = nullptr;
    TMenuItem* ATDeleteItem = nullptr;
    TMenuItem* ATRenameItem = nullptr;

private:
    void BuildForm();
    void BuildToolBar();
    void BuildTrees();
    void BuildFileViewer();
    void BuildMenus();
    // The menu items' pictures and the album panel's button glyphs, from the program's resources.
    void LoadPictures();
    void ReadSettings();
    void WriteSettings();
    void FormResize(TObject* sender);
    void FormConstrainedResize(TObject* sender, int& minWidth, int& minHeight, int& maxWidth, int& maxHeight);
    // Moves every sub-item of the submenu into a temporary menu, pops it up below the button and
    // moves the items back.
    void PopupSubmenu(TMenuItem* submenu, GcButton* button);
    bool AlbumMode() const;
    bool AlbumSelected() const;
    // The first part of the file list's status: panels 0, 2, 3 and 4.
    void ShowStatusTexts();
    void SetPanel(int index, const AnsiString& text, bool sizeToText);
    int TextWidthOnBar(const AnsiString& text) const;

    BrowserHost& m_host;
    TDirTree* m_dirTree = nullptr;
    TAlbumTree* m_albumTree = nullptr;
    TFileListView* m_fileViewer = nullptr;
    std::unique_ptr<GcToolBar> m_toolBar;
    std::array<std::unique_ptr<GcButton>, ButtonCount> m_buttons;
    std::unique_ptr<DescriptION> m_descriptions;
    HIMAGELIST m_smallImages = nullptr;
    bool m_destroying = false;
    SHFILEOPSTRUCTA m_fileOp{};
    // Items in the order they became selected (compared only, never dereferenced).
    mutable std::vector<const TListItem*> m_selectionOrder;
    // The list's own deletion handler, which the browser's runs after its own.
    TLVDeletedEvent m_listDeletion;
};
