/*
 * Builds the picture browser window and keeps its two trees, its file list, its caption and its
 * settings in step. The constructor creates the controls first, then reads the settings into them,
 * and the destructor saves the open album and the settings before it takes the window apart. A
 * selection in the folder tree or the album tree arrives as an OnDirChange event, whose handler
 * retitles the window and fills the list from the folder or from the album file. The list's
 * UseAlbum flag, set when the tab page changes, decides which of the two trees the list follows.
 * An album is saved before another replaces it, because the list holds one album object that is
 * used again for the next file.
 */
#include "browser/ImageBrowser.h"

#include "browser/AlbumTree.h"
#include "browser/BrowserHost.h"
#include "browser/FileListView.h"
#include "imageio/DescriptION.h"
#include "kit/ColorVCL.h"
#include "kit/GButtonPhases.h"
#include "kit/GSkin.h"
#include "kit/GcButton.h"
#include "kit/GcToolBar.h"
#include "kit/SkinSrv.h"
#include "kit/TDirTree.h"
#include "kit/WorkAreaFit.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinShellItems.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

// Window, list and column settings go under this section; the last folder goes under
// kSectionRecent, so ReadSettings and WriteSettings must agree on both names.
constexpr const char* kSectionBrowser = "ImageBrowser";
constexpr const char* kSectionRecent = "RecentFiles";

// The tool bar buttons: the phases' name, the hint's string id and the click action.
struct ImageBrowserButtonRow {
    const char* phases;
    int hint;
};

// A click functor over the browser and a member taking the pressed button.
using ImageBrowserClick = GFunctor1_void<TImageBrowser, GcButton*>;

// The path's extension is ".vml" (any case).
bool ImageBrowserIsAlbumPath(const std::string& path)
{
    const std::size_t slash = path.find_last_of('\\');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last backslash belongs to a folder name: "C:\a.vml\list" has its dot at 4
    // and its slash at 8, so the path has no extension and is no album.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string ext = path.substr(dot);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for accented letters.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".vml";
}

// Two folder paths name one folder: equal without regard to case and a trailing backslash.
bool ImageBrowserSamePath(const std::string& a, const std::string& b)
{
    // Both sides get the separator before the comparison, so "C:\Pics" and "c:\pics\" both end in
    // one and match.
    const std::string x = AddTrailingBackslash(a);
    const std::string y = AddTrailingBackslash(b);
    // The sizes are compared first because this form of std::equal reads as many characters from y
    // as x has; a shorter y would be read past its end.
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](char p, char q) {
               return std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(q));
           });
}

// The node's payload, or null (the first node of a rooted tree has none).
TreeNodeData* ImageBrowserNodeData(const TTreeNode* node)
{
    // Callers must test the result, since a null node and a node without payload both give null.
    return node ? static_cast<TreeNodeData*>(node->Data()) : nullptr;
}

// The file-system path of the node's parent folder; empty when the node has no parent in the tree
// or its parent is no file-system folder (the computer above a drive).
std::string ImageBrowserParentPath(TDirTree* tree, TTreeNode* node)
{
    // A null node is treated like a node at the top, so callers may pass the tree's selection
    // unchecked.
    TTreeNode* parent = node ? node->Parent() : nullptr;
    return parent ? tree->GetNodePath(parent) : std::string();
}

// A path below the albums folder as the user's own system writes it: "trips/Summer.vml", a
// folder without its closing separator.
std::string ImageBrowserShownRelative(std::string relative)
{
    // The separators are turned first, so that the loop below has one kind to strip: "trips\2001\"
    // becomes "trips/2001/" and then "trips/2001". A path of separators alone ends up empty, which
    // UpdateCaption takes as the albums folder itself.
    std::replace(relative.begin(), relative.end(), '\\', '/');
    while (!relative.empty() && relative.back() == '/')
        relative.pop_back();
    return relative;
}

} // namespace

const TImageBrowser::FixedTexts& TImageBrowser::Texts()
{
    // The strings are loaded on the first call and kept for the life of the program; later calls
    // return the same table, so a reference to it stays valid.
    static const FixedTexts texts{LoadGStr(49200), LoadGStr(49201), LoadGStr(49202), LoadGStr(49203),
                                  LoadGStr(49345), LoadGStr(49346), LoadGStr(50267), LoadGStr(50268)};
    return texts;
}

// Matches the list's DescFactory pointer, through which the list gets its file descriptors as the
// browser's own FileDesc. The descriptor is created with new, so whoever receives the pointer has
// to see to its release.
FileDescBase* CreateBrowserFileDesc(HDC dc, LPCITEMIDLIST folder, LPITEMIDLIST item)
{
    return new FileDesc(dc, folder, item);
}

// ---- Construction and destruction ----------------------------------------------------------------

TImageBrowser::TImageBrowser(TComponent* owner, BrowserHost& host) : ResizeSkinForm(owner), m_host(host)
{
    // The result is dropped on purpose: the call fills the static table before the controls that
    // take their captions from it are built.
    Texts();
    // The order of these calls matters. The trees are put on the tab sheets made by BuildForm,
    // BuildMenus hangs its popups on the album tree and the list, and LoadPictures gives pictures
    // to menu items and panel buttons that must already exist.
    BuildForm();
    BuildToolBar();
    BuildTrees();
    BuildFileViewer();
    BuildMenus();
    LoadPictures();
    SetCaption(Texts().browser);

    // The description store, shared with the lists' descriptors while the browser lives.
    m_descriptions = std::make_unique<DescriptION>();
    // Hands out a plain pointer while m_descriptions keeps the ownership, so the destructor has to
    // withdraw it before it frees the store.
    SetCurrentDescriptION(m_descriptions.get());

    // The small system image list, for the status bar's icon.
    SHFILEINFOA info{};
    // With SHGFI_SYSICONINDEX the return value is the handle of the system's own image list. It
    // belongs to the system and must not be destroyed here.
    m_smallImages = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoA("", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));

    // Needs the finished controls, because the values read go straight into the window, the list
    // and the folder tree. The check marks set further down are taken from the list afterwards.
    ReadSettings();

    // The user's albums live in "albums\" of the user's folder, beside the settings; those of the
    // program folder's "albums\" (shipped, or kept there by an older version) show beside them as
    // read-only defaults. The user's folder is made first: the tree ignores a root that does not
    // exist and would stay on the whole desktop. The program folder is never written.
    const std::string programAlbums = std::string(m_host.GetProgramFolder().c_str()) + "albums\\";
    const std::string userFolder = m_host.GetUserFolder().c_str();
    if (!userFolder.empty()) {
        const std::string albums = AddTrailingBackslash(userFolder) + "albums\\";
        // The result is ignored, as the call also fails when the folder is already there. It makes
        // one level only, so the user's folder itself has to exist.
        CreateDirectoryA(albums.c_str(), nullptr);
        m_albumTree->SetDefaultsPath(programAlbums);
        m_albumTree->SetRootPath(albums);
    } else {
        // Without a user's folder the program's albums become the root themselves, and no defaults
        // path is set beside them.
        m_albumTree->SetRootPath(programAlbums);
    }

    m_fileViewer->DescFactory = &CreateBrowserFileDesc;

    // The marks are read back from the list and not from the settings, so menu and list start out
    // in agreement.
    const int filter = m_fileViewer->TypeFilter();
    FilterPicsItem->SetChecked((filter & kFilterPictures) != 0);
    FilterDirsItem->SetChecked((filter & kFilterFolders) != 0);
    FilterOtherItem->SetChecked((filter & kFilterOthers) != 0);
    FilterHiddenItem->SetChecked((filter & kFilterHidden) != 0);
    // The Columns marks too, so that a click on one turns its column off first.
    ColumnSizeItem->SetChecked(m_fileViewer->CVisible_Size());
    ColumnTypeItem->SetChecked(m_fileViewer->CVisible_Type());
    ColumnDateItem->SetChecked(m_fileViewer->CVisible_Date());
    ColumnMediaItem->SetChecked(m_fileViewer->CVisible_Media());
    ColumnDescItem->SetChecked(m_fileViewer->CVisible_Desc());

    StatusBar->SetColor(static_cast<TColor>(ColorVCL(m_host.PanelColor()).ToTColor()));
    ToolBar->SetColor(StatusBar->Color());

    // Assigned this late, the two size handlers take no part in the bounds set by BuildForm and
    // ReadSettings; the code after them makes up for that.
    OnConstrainedResize = [this](TObject* sender, int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) {
        FormConstrainedResize(sender, minWidth, minHeight, maxWidth, maxHeight);
    };
    OnResize = [this](TObject* sender) { FormResize(sender); };
    // A size from the settings below the minimum grows to it (a maximised window does so when it
    // is restored).
    if (!IsMaximized())
        SetBounds(Left(), Top(), Width(), Height());
    // Called directly so that the skinned tool bar gets its width even when SetBounds was skipped
    // or changed nothing.
    FormResize(this);
}

TImageBrowser::~TImageBrowser()
{
    // From here on both tree handlers return at once, so a selection event during the teardown
    // can't fill the list again.
    m_destroying = true;
    // Comes before Clear, while the list and its album are still whole.
    SaveAlbum();
    // The list's descriptors share the description store, so they go first; then the global
    // pointer is cleared, and the store is freed last.
    m_fileViewer->Clear();
    SetCurrentDescriptION(nullptr);
    m_descriptions.reset();
    // Reads the bounds, the list's state and the folder tree's selection, so it has to run while
    // these controls still exist.
    WriteSettings();

    // Nothing of the window answers its controls' events from here on.
    OnResize = nullptr;
    OnConstrainedResize = nullptr;
    OnShow = nullptr;
    m_dirTree->OnDirChange = nullptr;
    m_albumTree->OnDirChange = nullptr;
    m_fileViewer->OnChange = nullptr;
    // Puts back the list's own handler in place of the wrapper from BuildFileViewer. The controls
    // are owned by the form and are freed in the base class's destructor, when m_selectionOrder is
    // already gone, and the wrapper would still touch it.
    m_fileViewer->OnDeletion = m_listDeletion;
    m_fileViewer->OnSortChange = nullptr;
    TreePage->OnChange = nullptr;
    StatusBar->OnDrawPanel = nullptr;
    // The tool bar was given plain pointers to these buttons, which m_buttons owns; both are
    // released here, while the window is still there.
    for (auto& button : m_buttons)
        button.reset();
    m_toolBar.reset();
}

void TImageBrowser::BuildForm()
{
    // The browser opens where it was last (its settings), else at its designed place.
    SetPosition(poDesigned);
    // These bounds are also the fallback values in ReadSettings, which passes the current position
    // and size as defaults.
    SetBounds(213, 261, 755, 541);
    SetBorderIcons(biSystemMenu | biMaximize);
    SetColor(clBtnFace);
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(-11);
    OnShow = [this](TObject* sender) { FormShow(sender); };

    ToolBar = new TToolBar(this);
    ToolBar->SetParent(this);
    ToolBar->SetAlign(alTop);
    ToolBar->SetHeight(kToolBarHeight);
    ToolBar->SetFlat(true);
    ToolBar->SetEdgeBorders(ebTop | ebBottom);
    ToolBar->SetBorderWidth(1);
    ToolBar->SetIndent(4);

    StatusBar = new TStatusBar(this);
    StatusBar->SetParent(this);
    const int widths[] = {256, 50, 50, 50, 50};
    for (int width : widths)
        StatusBar->Panels()->Add()->SetWidth(width);
    // Panel 1 is drawn by StatusBarDrawPanel: the owner-draw style is what makes the status bar
    // raise OnDrawPanel for it.
    StatusBar->Panels()->Items(1)->SetStyle(psOwnerDraw);
    StatusBar->OnDrawPanel = [this](TStatusBar* bar, TStatusPanel* panel, const TRect& rect) {
        StatusBarDrawPanel(bar, panel, rect);
    };

    TreePage = new TPageControl(this);
    TreePage->SetParent(this);
    TreePage->SetAlign(alLeft);
    TreePage->SetWidth(169);
    TreePage->Constraints()->SetMinWidth(130);
    TreePage->SetMultiLine(true);
    TabSheet1 = new TTabSheet(this);
    TabSheet1->SetPageControl(TreePage);
    TabSheet1->SetCaption(LoadRStr(49869));
    TabSheet2 = new TTabSheet(this);
    TabSheet2->SetPageControl(TreePage);
    TabSheet2->SetCaption(Texts().albums.c_str());
    TreePage->SetActivePage(TabSheet1);
    TreePage->OnChange = [this](TObject* sender) { TreePageChange(sender); };

    Splitter1 = new TSplitter(this);
    Splitter1->SetParent(this);
    Splitter1->SetAlign(alLeft);
    // Two controls aligned to the left are ordered by their Left value. Starting at the right edge
    // of TreePage puts the splitter beyond it, where it resizes the pages.
    Splitter1->SetLeft(TreePage->Left() + TreePage->Width());
    Splitter1->SetWidth(5);
    Splitter1->Constraints()->SetMinWidth(5);
    // Equal minimum and maximum pin the splitter's width at 5 pixels whatever the layout does.
    Splitter1->Constraints()->SetMaxWidth(5);
    Splitter1->SetCursor(crHSplit);
    Splitter1->SetResizeStyle(rsUpdate);

    Panel1 = new TPanel(this);
    Panel1->SetParent(TabSheet2);
    Panel1->SetAlign(alBottom);
    Panel1->SetHeight(85);
    Panel1->SetBevelOuter(bvNone);
    // The buttons are 25 pixels high at a pitch of 28, which leaves gaps of 3; the last one ends
    // at 60 + 25 = 85, the height of Panel1. Another row needs a higher panel.
    const struct {
        TSpeedButton** button;
        int top;
        int hint;
        GString caption;
        void (TImageBrowser::*click)(TObject*);
    } panelButtons[] = {
        {&AddImgButton, 4, 49314, LoadGStr(49572) + "...", &TImageBrowser::AddImgItemClick},
        {&NewAlbumButton, 32, 49801, LoadGStr(49802), &TImageBrowser::ATNewAlbumItemClick},
        {&NewFolderButton, 60, 49797, LoadGStr(49799), &TImageBrowser::ATNewDirItemClick},
    };
    for (const auto& row : panelButtons) {
        auto* button = new TSpeedButton(this);
        button->SetParent(Panel1);
        button->SetBounds(8, row.top, 145, 25);
        button->SetFlat(true);
        button->SetShowHint(true);
        button->SetHint(LoadRStr(row.hint));
        button->SetCaption(row.caption.c_str());
        // The member pointer is copied into the lambda because the table is local and gone when
        // BuildForm returns, while the clicks come later.
        button->OnClick = [this, click = row.click](TObject* sender) { (this->*click)(sender); };
        *row.button = button;
    }

    ImageList = new TImageList(this);
}

void TImageBrowser::BuildToolBar()
{
    // The rows must stand in the order of the button constants: the row's index becomes the index
    // in m_buttons, and ToolButtonClick turns that index back into an action. A row out of place
    // would show one button's picture and run another's command.
    static const ImageBrowserButtonRow rows[ButtonCount] = {
        {"ParentFolder", 49245}, {"Update", 49196}, {"Search", 49313},    {"Open", 49856},
        {"Print", 49401},        {"SlideShow", 49377}, {"Copy", 49656},   {"Move", 50138},
        {"Delete", 49700},       {"Rename", 50106},  {"View", 49229},     {"Sort", 50027},
        {"Filter", 49499},       {"Preferences", 49453},
    };
    // The skin service may be missing; the bar and the buttons are then created with null skins
    // and null phases, and still get their hints and clicks.
    SkinSrv* skins = GetSkinSrv();
    GSkin* barSkin = skins ? skins->GetMainTbSkin() : nullptr;
    GSkin* buttonSkin = skins ? skins->GetBrowserSkin() : nullptr;
    m_toolBar = std::make_unique<GcToolBar>(nullptr, barSkin);
    m_toolBar->SetParentWindow(this);
    for (int b = 0; b < ButtonCount; ++b) {
        const ImageBrowserButtonRow& row = rows[b];
        auto button = std::make_unique<GcButton>(nullptr);
        button->SetPhases(buttonSkin ? buttonSkin->GetButtonPhases(row.phases) : nullptr);
        button->SetOnClick(new ImageBrowserClick(this, &TImageBrowser::ToolButtonClick));
        button->SetHint(LoadGStr(row.hint));
        // The bar gets a plain pointer, and the ownership moves into m_buttons on the next line.
        // The pointer must be taken before the move, which leaves the local variable empty.
        m_toolBar->AddChild(button.get());
        m_buttons[static_cast<std::size_t>(b)] = std::move(button);
    }
}

void TImageBrowser::ToolButtonClick(GcButton* button)
{
    // Finds the index by comparing pointers, since all buttons share this one handler. A pointer
    // that is not in m_buttons leaves -1 and falls through to the default case.
    int pressed = -1;
    for (int b = 0; b < ButtonCount; ++b)
        if (m_buttons[static_cast<std::size_t>(b)].get() == button)
            pressed = b;
    switch (pressed) {
    case ParentFolderButton: ParentFolderButtonClick(); break;
    // The handlers shared with the menu are called with a null sender here, so they must not rely
    // on a menu item as the sender.
    case UpdateButton: UpdateItemClick(nullptr); break;
    case SearchButton: SearchButtonClick(); break;
    case OpenButton: OpenItemClick(nullptr); break;
    case PrintButton: PrintItemClick(nullptr); break;
    case SlideShowButton: SlideshowButtonClick(nullptr); break;
    case CopyButton: CopyToItemClick(nullptr); break;
    case MoveButton: MoveToItemClick(nullptr); break;
    case DeleteButton: DeleteItemClick(nullptr); break;
    case RenameButton: RenameItemClick(nullptr); break;
    case ViewButton: PopupViewMenu(button); break;
    case SortButton: PopupSortMenu(button); break;
    case FilterButton: PopupFilterMenu(button); break;
    default: break; // "Preferences" has no action
    }
}

void TImageBrowser::BuildTrees()
{
    m_dirTree = new TDirTree(this);
    m_dirTree->SetParent(TabSheet1);
    m_dirTree->SetBounds(0, 0, 161, 429);
    m_dirTree->SetAlign(alClient);
    m_dirTree->SetDragMode(dmAutomatic);
    m_dirTree->SetHideSelection(false);
    m_dirTree->SetIndent(19);
    m_dirTree->SetParentColor(false);
    // Labels can't be edited in the folder tree, unlike in the album tree below, where an edited
    // label ends in AlbumTreeEdited.
    m_dirTree->SetReadOnly(true);
    m_dirTree->SetShowRoot(false);
    m_dirTree->SetTabStop(true);
    m_dirTree->SetTabOrder(0);
    m_dirTree->Constraints()->SetMinWidth(10);
    m_dirTree->OnDragDrop = [this](TObject* sender, TObject* source, int x, int y) {
        DirTreeDragDrop(sender, source, x, y);
    };
    m_dirTree->OnDragOver = [this](TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept) {
        DirTreeDragOver(sender, source, x, y, state, accept);
    };
    m_dirTree->OnDirChange = [this](TObject* sender, const std::string& path) { DirTreeDirChange(sender, path); };
    // Fills the tree once its properties and handlers are set. The album tree gets its content
    // later, when the constructor gives it a root path.
    m_dirTree->Rebuild();

    m_albumTree = new TAlbumTree(this);
    m_albumTree->SetParent(TabSheet2);
    m_albumTree->SetBounds(0, 0, 161, 344);
    m_albumTree->SetAlign(alClient);
    m_albumTree->SetHideSelection(false);
    m_albumTree->SetIndent(19);
    m_albumTree->SetParentColor(false);
    m_albumTree->SetShowRoot(false);
    m_albumTree->SetTabStop(true);
    m_albumTree->SetTabOrder(0);
    m_albumTree->SetReadOnly(false);
    m_albumTree->OnEdited = [this](TObject* sender, TTreeNode* node, AnsiString& text) {
        AlbumTreeEdited(sender, node, text);
    };
    m_albumTree->OnDirChange = [this](TObject* sender, const std::string& path) { AlbumTreeDirChange(sender, path); };
    // F2 renames the selected album or folder, as in the list.
    m_albumTree->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        if (key == VK_F2)
            ATRenameItemClick(nullptr);
    };
}

void TImageBrowser::BuildFileViewer()
{
    m_fileViewer = new TFileListView(this);
    m_fileViewer->SetParent(this);
    m_fileViewer->SetBounds(174, 30, 498, 457);
    m_fileViewer->SetAlign(alClient);
    m_fileViewer->SetCW_Name(160);
    m_fileViewer->SetCW_Size(80);
    m_fileViewer->SetCW_Type(120);
    m_fileViewer->SetCW_Date(90);
    m_fileViewer->SetCW_Media(120);
    m_fileViewer->SetCW_Desc(200);
    // The columns start visible; ReadSettings then hides those whose bit is missing in the stored
    // value.
    for (TFileColumn column : {fcSize, fcType, fcDate, fcMedia, fcDesc})
        m_fileViewer->SetColumnVisible(column, true);
    m_fileViewer->SetDragMode(dmAutomatic);
    m_fileViewer->SetHideSelection(false);
    m_fileViewer->SetMultiSelect(true);
    m_fileViewer->SetRowSelect(true);
    m_fileViewer->SetParentColor(false);
    m_fileViewer->SetShowHint(true);
    m_fileViewer->SetTabStop(true);
    m_fileViewer->SetTabOrder(0);
    m_fileViewer->SetViewStyle(vsIcon);
    m_fileViewer->SetItemArrangement(arDefault);
    m_fileViewer->SetThumbWidth(90);
    m_fileViewer->SetThumbHeight(74);
    m_fileViewer->SetThumbBorder(2);
    // The same combination serves as the default in ReadSettings, so a first start without a
    // stored filter shows the same kinds of files.
    m_fileViewer->SetTypeFilter(kFilterFolders | kFilterPictures | kFilterHidden);
    m_fileViewer->SetSortForward(true);
    // Keeps m_selectionOrder in the order in which items were selected, which the list's own order
    // does not tell. Selecting A, C, B and then dropping C leaves A, B. The search guards against
    // duplicates, because the event also comes for changes other than the selection. A null item
    // changes nothing here and goes straight on to FileViewerChange.
    m_fileViewer->OnChange = [this](TObject* sender, TListItem* item, TItemChange change) {
        if (item) {
            const auto at = std::find(m_selectionOrder.begin(), m_selectionOrder.end(), item);
            if (item->Selected() && at == m_selectionOrder.end())
                m_selectionOrder.push_back(item);
            else if (!item->Selected() && at != m_selectionOrder.end())
                m_selectionOrder.erase(at);
        }
        FileViewerChange(sender, item, change);
    };
    // A deleted item leaves the selection order before the list frees it.
    m_listDeletion = m_fileViewer->OnDeletion;
    m_fileViewer->OnDeletion = [this](TObject* sender, TListItem* item) {
        // The order holds plain pointers to items, so an entry left behind would point to freed
        // memory.
        m_selectionOrder.erase(std::remove(m_selectionOrder.begin(), m_selectionOrder.end(), item),
                               m_selectionOrder.end());
        if (m_listDeletion)
            m_listDeletion(sender, item);
    };
    m_fileViewer->OnDblClick = [this](TObject* sender) { FileViewerDblClick(sender); };
    m_fileViewer->OnDragDrop = [this](TObject* sender, TObject* source, int x, int y) {
        FileViewerDragDrop(sender, source, x, y);
    };
    m_fileViewer->OnDragOver = [this](TObject* sender, TObject* source, int x, int y, TDragState state,
                                      bool& accept) { FileViewerDragOver(sender, source, x, y, state, accept); };
    m_fileViewer->OnEdited = [this](TObject* sender, TListItem* item, AnsiString& text) {
        FileViewerEdited(sender, item, text);
    };
    m_fileViewer->OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) {
        FileViewerKeyDown(sender, key, shift);
    };
    m_fileViewer->OnSortChange = [this](TObject* sender) { FileViewerSortChange(sender); };
    m_fileViewer->EndInit();
}

namespace {

// Appends an item with a text (and a suffix) and a click handler to a menu item.
TMenuItem* AddImageBrowserItem(TComponent* owner, TMenuItem* parent, const GString& text,
                               std::function<void(TObject*)> click = {})
{
    // The owner frees the item, while parent decides where it appears. Without a click function
    // OnClick stays unset, as for separators and the heads of submenus.
    auto* item = new TMenuItem(owner);
    item->SetCaption(text.c_str());
    if (click)
        item->OnClick = std::move(click);
    parent->Add(item);
    return item;
}

} // namespace

void TImageBrowser::BuildMenus()
{
    // Turns a member function into a menu callback. The inner lambda copies both this and the
    // member pointer, so it stays usable after BuildMenus has returned.
    const auto handler = [this](void (TImageBrowser::*member)(TObject*)) {
        return [this, member](TObject* sender) { (this->*member)(sender); };
    };
    const auto add = [this](TMenuItem* parent, const GString& text, std::function<void(TObject*)> click = {}) {
        return AddImageBrowserItem(this, parent, text, std::move(click));
    };
    // A menu item whose caption is a single dash is shown as a separator line.
    const GString line("-");

    ThumbMenu = new TPopupMenu(this);
    // The image list is still empty at this point; LoadPictures fills it and then gives the items
    // their image indexes.
    ThumbMenu->SetImages(ImageList);
    ThumbMenu->OnPopup = [this](TObject* sender) { ThumbMenuPopup(sender); };
    TMenuItem* root = ThumbMenu->Items();
    OpenItem = add(root, LoadGStr(49856), handler(&TImageBrowser::OpenItemClick));
    PrintItem = add(root, LoadGStr(49401) + "...", handler(&TImageBrowser::PrintItemClick));
    SlideshowItem = add(root, LoadGStr(49377), handler(&TImageBrowser::SlideshowButtonClick));
    InsertInAlbumItem = add(root, LoadGStr(49604), handler(&TImageBrowser::InsertInAlbumItemClick));
    add(root, line);
    ClipboardInsertItem = add(root, LoadGStr(49436), handler(&TImageBrowser::ClipboardInsertItemClick));
    ClipboardCopyItem = add(root, LoadGStr(49654), handler(&TImageBrowser::ClipboardCopyItemClick));
    add(root, line);
    CopyToItem = add(root, LoadGStr(49656), handler(&TImageBrowser::CopyToItemClick));
    MoveToItem = add(root, LoadGStr(50138), handler(&TImageBrowser::MoveToItemClick));
    add(root, line);
    DeleteItem = add(root, LoadGStr(49700), handler(&TImageBrowser::DeleteItemClick));
    RenameItem = add(root, LoadGStr(50106), handler(&TImageBrowser::RenameItemClick));
    BatchrenameItem = add(root, LoadGStr(49509) + "...", handler(&TImageBrowser::BatchrenameItemClick));
    DescribeItem = add(root, LoadGStr(49286), handler(&TImageBrowser::DescribeItemClick));
    // The parent item has no click of its own. Its five children share one handler, so the sender
    // passed along is what tells them apart.
    JPEGTrafoItem = add(root, LoadGStr(49616));
    JPG90Item = add(JPEGTrafoItem, LoadGStr(49174), handler(&TImageBrowser::JPG90ItemClick));
    JPG180Item = add(JPEGTrafoItem, LoadGStr(49179), handler(&TImageBrowser::JPG90ItemClick));
    JPG270Item = add(JPEGTrafoItem, LoadGStr(49181), handler(&TImageBrowser::JPG90ItemClick));
    JPGHorzItem = add(JPEGTrafoItem, LoadGStr(49585), handler(&TImageBrowser::JPG90ItemClick));
    JPGVertItem = add(JPEGTrafoItem, LoadGStr(50147), handler(&TImageBrowser::JPG90ItemClick));
    add(root, line);
    UpdateItem = add(root, LoadGStr(49196), [this](TObject* sender) { UpdateItemClick(sender); });
    add(root, line);

    ViewItem = add(root, LoadGStr(49229));
    const auto view = handler(&TImageBrowser::ViewThumbsItemClick);
    ViewThumbsItem = add(ViewItem, LoadGStr(50077), view);
    ViewLargeItem = add(ViewItem, LoadGStr(49546), view);
    ViewSmallItem = add(ViewItem, LoadGStr(49638), view);
    ViewListItem = add(ViewItem, LoadGStr(49696), view);
    ViewReportItem = add(ViewItem, LoadGStr(49375), view);
    // Radio items with the same group index exclude one another, so checking one view clears the
    // mark of the one before.
    for (TMenuItem* item : {ViewThumbsItem, ViewLargeItem, ViewSmallItem, ViewListItem, ViewReportItem}) {
        item->SetRadioItem(true);
        item->SetGroupIndex(1);
    }

    SortItem = add(root, LoadGStr(50027));
    // Pairs by position with SortCatItems, whose size bounds the loop. A category added there
    // needs a text here too, or the loop reads past the end of this table.
    static const int sortTexts[11] = {49628, 49362, 49361, 49364, 49366, 49445, 49311, 49320, 49318, 49334, 49287};
    for (std::size_t i = 0; i < SortCatItems.size(); ++i) {
        SortCatItems[i] = add(SortItem, LoadGStr(sortTexts[i]), handler(&TImageBrowser::SortItemClick));
        SortCatItems[i]->SetRadioItem(true);
        SortCatItems[i]->SetGroupIndex(1);
    }
    add(SortItem, line);
    SortDesItem = add(SortItem, LoadGStr(49188), handler(&TImageBrowser::SortDesItemClick));
    SortAscItem = add(SortItem, LoadGStr(49244), handler(&TImageBrowser::SortDesItemClick));
    // The direction has a group of its own: in group 1, checking it would clear the mark of the
    // sort category.
    for (TMenuItem* item : {SortDesItem, SortAscItem}) {
        item->SetRadioItem(true);
        item->SetGroupIndex(2);
    }
    SortCatItems[0]->SetChecked(true);
    SortDesItem->SetChecked(true);

    FilterItem = add(root, LoadGStr(49499));
    // The four filter items share this handler and are not radio items, so their marks can be
    // combined freely.
    const auto filter = handler(&TImageBrowser::FilterPicsItemClick);
    FilterPicsItem = add(FilterItem, LoadGStr(49312), filter);
    FilterDirsItem = add(FilterItem, LoadGStr(49869), filter);
    FilterOtherItem = add(FilterItem, LoadGStr(50023), filter);
    add(FilterItem, line);
    FilterHiddenItem = add(FilterItem, LoadGStr(50140), filter);

    ColumnsItem = add(root, LoadGStr(50028));
    const auto columns = handler(&TImageBrowser::ColumnSizeItemClick);
    ColumnSizeItem = add(ColumnsItem, LoadGStr(49543), columns);
    ColumnTypeItem = add(ColumnsItem, LoadGStr(50094), columns);
    ColumnDateItem = add(ColumnsItem, LoadGStr(49533), columns);
    ColumnMediaItem = add(ColumnsItem, LoadGStr(49445), columns);
    ColumnDescItem = add(ColumnsItem, LoadGStr(49287), columns);
    add(root, line);
    AddImgItem = add(root, LoadGStr(49325), handler(&TImageBrowser::AddImgItemClick));
    m_fileViewer->SetPopupMenu(ThumbMenu);

    AlbumTreePopup = new TPopupMenu(this);
    AlbumTreePopup->OnPopup = [this](TObject* sender) { AlbumTreePopupPopup(sender); };
    TMenuItem* albumRoot = AlbumTreePopup->Items();
    ATNewAlbumItem = add(albumRoot, LoadGStr(49802), handler(&TImageBrowser::ATNewAlbumItemClick));
    ATNewDirItem = add(albumRoot, LoadGStr(49799), handler(&TImageBrowser::ATNewDirItemClick));
    add(albumRoot, line);
    ATDeleteItem = add(albumRoot, LoadGStr(49700), handler(&TImageBrowser::ATDeleteItemClick));
    ATRenameItem = add(albumRoot, LoadGStr(50106), handler(&TImageBrowser::ATRenameItemClick));
    m_albumTree->SetPopupMenu(AlbumTreePopup);
}

namespace {

// The pictures of the program's "BMP_BROWSER_MENU" row, in its order.
enum ImageBrowserPicture : int {
    // The values count from 0 and are used directly as image indexes, so the order here must be
    // that of the bitmap. With cells 16 pixels wide, kPicJpeg is 11 and its cell starts at pixel
    // 176.
    kPicOpen, kPicPrint, kPicSlideShow, kPicCopy, kPicMove, kPicDelete, kPicRename, kPicUpdate, kPicView,
    kPicSort, kPicFilter, kPicJpeg, kPicAddImages, kPicNewAlbum
};
// The row's transparent colour.
constexpr TColor kImageBrowserPictureKey = static_cast<TColor>(0x00FF00FF);

} // namespace

void TImageBrowser::LoadPictures()
{
    TBitmap row;
    // Without the bitmap no index or glyph is assigned, and menus and buttons show their texts
    // alone.
    if (!row.LoadFromResourceName(GetModuleHandleA(nullptr), "BMP_BROWSER_MENU"))
        return;
    // The size comes first because AddMasked cuts the row into cells of this width; pixels in the
    // key colour become transparent.
    ImageList->SetSize(16, 16);
    ImageList->AddMasked(&row, kImageBrowserPictureKey);
    AlbumTreePopup->SetImages(ImageList);
    // Some pictures serve twice: the album tree's delete and rename items use those of the list's
    // menu, and the item for a new folder uses the one for opening.
    const std::pair<TMenuItem*, int> items[] = {
        {OpenItem, kPicOpen},          {PrintItem, kPicPrint},       {SlideshowItem, kPicSlideShow},
        {CopyToItem, kPicCopy},        {MoveToItem, kPicMove},       {DeleteItem, kPicDelete},
        {RenameItem, kPicRename},      {UpdateItem, kPicUpdate},     {ViewItem, kPicView},
        {SortItem, kPicSort},          {FilterItem, kPicFilter},     {JPEGTrafoItem, kPicJpeg},
        {AddImgItem, kPicAddImages},   {InsertInAlbumItem, kPicAddImages}, {ATNewAlbumItem, kPicNewAlbum},
        {ATNewDirItem, kPicOpen},      {ATDeleteItem, kPicDelete},   {ATRenameItem, kPicRename},
    };
    for (const auto& [item, picture] : items)
        item->SetImageIndex(picture);
    // The panel's buttons take theirs as glyphs on the transparent colour.
    ImageList->SetBkColor(kImageBrowserPictureKey);
    const std::pair<TSpeedButton*, int> buttons[] = {
        {AddImgButton, kPicAddImages}, {NewAlbumButton, kPicNewAlbum}, {NewFolderButton, kPicOpen}};
    for (const auto& [button, picture] : buttons) {
        TBitmap glyph;
        ImageList->GetBitmap(picture, &glyph);
        button->SetGlyph(glyph);
    }
    // Back to no background colour, so that the menus draw the pictures transparently and not on a
    // block of the key colour.
    ImageList->SetBkColor(clNone);
}

// ---- Settings -------------------------------------------------------------------------------------

void TImageBrowser::ReadSettings()
{
    // Without an ini file the values set while the controls were built stay in force.
    std::unique_ptr<GIniFile> ini = m_host.OpenIniFile();
    if (!ini)
        return;
    const int height = ini->ReadInt(kSectionBrowser, "FloatDY", Height());
    const int width = ini->ReadInt(kSectionBrowser, "FloatDX", Width());
    const int top = ini->ReadInt(kSectionBrowser, "FloatYPos", Top());
    const int left = ini->ReadInt(kSectionBrowser, "FloatXPos", Left());
    // The place was remembered on the screen of its day: on a smaller one the window comes whole
    // inside the work area, its status bar and scroll bar included.
    const GRect place = FitIntoWorkArea(left, top, width, height);
    // FitIntoWorkArea gives edges while SetBounds wants a size: a place from left 100 to right 855
    // is 755 wide.
    SetBounds(place.left, place.top, place.right - place.left, place.bottom - place.top);
    // The normal bounds are set before the state, so a window that opens maximised has them to
    // return to.
    SetWindowState(ini->ReadBool(kSectionBrowser, "InitMax", false) ? StateMaximized : StateNormal);

    // The category is kept in one signed byte: 300 reads as 44, and then the range holds.
    const auto category = static_cast<std::int8_t>(ini->ReadInt(kSectionBrowser, "SortBy", 0));
    m_fileViewer->SetSortCat(static_cast<GFileSortCriterion>(std::clamp<int>(category, scrNone, scrDesc)));
    m_fileViewer->SetSortForward(ini->ReadBool(kSectionBrowser, "SortFwd", true));
    m_fileViewer->SetTypeFilter(ini->ReadInt(kSectionBrowser, "Filter", kFilterFolders | kFilterPictures | kFilterHidden));
    SetViewMode(ini->ReadInt(kSectionBrowser, "ViewStyle", ViewThumbnails));
    // One bit per column: the default 31 is 1 + 2 + 4 + 8 + 16 and shows all five, while 5 is 1 +
    // 4 and shows size and date only. ColumnBits packs the same bits, so both must change
    // together.
    const int columns = ini->ReadInt(kSectionBrowser, "Columns", 31);
    m_fileViewer->SetCVisible_Size((columns & 1) != 0);
    m_fileViewer->SetCVisible_Type((columns & 2) != 0);
    m_fileViewer->SetCVisible_Date((columns & 4) != 0);
    m_fileViewer->SetCVisible_Media((columns & 8) != 0);
    m_fileViewer->SetCVisible_Desc((columns & 16) != 0);

    const GString folder = ini->ReadString(kSectionRecent, "ImgBrowserDir", "");
    m_dirTree->SetDirectory(folder.c_str());
    // Takes over the directory the tree reports after the change, not the text from the file.
    // FormShow later compares these two values to decide how the list is filled.
    m_dirTree->SetSelectedPath(m_dirTree->GetDirectory());
}

int TImageBrowser::ColumnBits() const
{
    // The reverse of the unpacking in ReadSettings: with only size and description visible the
    // result is 1 | 16 = 17. The bits are stored in the settings, so giving one a new meaning
    // would misread older files.
    return (m_fileViewer->CVisible_Size() ? 1 : 0) | (m_fileViewer->CVisible_Type() ? 2 : 0) |
           (m_fileViewer->CVisible_Date() ? 4 : 0) | (m_fileViewer->CVisible_Media() ? 8 : 0) |
           (m_fileViewer->CVisible_Desc() ? 16 : 0);
}

void TImageBrowser::WriteSettings()
{
    std::unique_ptr<GIniFile> ini = m_host.OpenIniFile();
    if (!ini)
        return;
    // A maximised window keeps the normal position stored before.
    if (!IsMaximized()) {
        ini->WriteInt(kSectionBrowser, "FloatXPos", Left());
        ini->WriteInt(kSectionBrowser, "FloatYPos", Top());
        ini->WriteInt(kSectionBrowser, "FloatDX", Width());
        ini->WriteInt(kSectionBrowser, "FloatDY", Height());
    }
    // Written in both cases, unlike the bounds, so that the next start knows whether to maximise
    // over the stored place.
    ini->WriteBool(kSectionBrowser, "InitMax", IsMaximized());
    ini->WriteInt(kSectionBrowser, "SortBy", static_cast<int>(m_fileViewer->SortCat()));
    ini->WriteBool(kSectionBrowser, "SortFwd", m_fileViewer->SortForward());
    ini->WriteInt(kSectionBrowser, "Filter", m_fileViewer->TypeFilter());
    ini->WriteInt(kSectionBrowser, "ViewStyle", GetViewMode());
    ini->WriteInt(kSectionBrowser, "Columns", ColumnBits());
    // Stores the folder tree's selection even when an album is shown; the open album itself is not
    // remembered here.
    ini->WriteString(kSectionRecent, "ImgBrowserDir", m_dirTree->GetSelectedPath().c_str());
}

// ---- Window ---------------------------------------------------------------------------------------

GcSizeConstraints TImageBrowser::GetSizeConstraints()
{
    GcSizeConstraints limits = ResizeSkinForm::GetSizeConstraints();
    limits.minWidth = kMinWidth;
    limits.minHeight = kMinHeight;
    // Raises a smaller maximum from the base class to the minimum, so the two limits never
    // contradict each other.
    limits.maxWidth = std::max(limits.maxWidth, kMinWidth);
    limits.maxHeight = std::max(limits.maxHeight, kMinHeight);
    return limits;
}

void TImageBrowser::FormConstrainedResize(TObject*, int& minWidth, int& minHeight, int&, int&)
{
    // Sets the same minimum as GetSizeConstraints; the two maxima are left as they were passed in.
    minWidth = kMinWidth;
    minHeight = kMinHeight;
}

void TImageBrowser::FormResize(TObject*)
{
    // The skinned bar does not take part in the form's alignment, so its width is set by hand on
    // each resize. It takes the top strip that BuildForm reserved with ToolBar, which has the same
    // height.
    if (m_toolBar)
        m_toolBar->SetBounds(0, 0, GetClientWidth(), kToolBarHeight);
}

void TImageBrowser::Activated()
{
    // The stay-on-top windows lose that state before the browser is raised; otherwise they would
    // remain above it. Deactivated gives the state back, so the two calls belong together.
    if (Application)
        Application->NormalizeTopMosts();
    BringToTop();
}

void TImageBrowser::Deactivated()
{
    if (Application)
        Application->RestoreTopMosts();
}

void TImageBrowser::Closing()
{
    // Only tells the host that the window is no longer shown; the album and the settings are
    // written by the destructor.
    m_host.SetBrowserShown(false);
}

std::string TImageBrowser::CurrentFolder() const
{
    // Answers with the folder tree's selection in album mode too, so the folder returned need not
    // be what the list shows.
    return m_dirTree->GetSelectedPath();
}

void TImageBrowser::SelectFolder(const GFileName& folder)
{
    // Only moves the tree; the listing follows from its OnDirChange. In album mode the list waits
    // until TreePageChange finds the new folder.
    m_dirTree->SetDirectory(folder.c_str());
}

void TImageBrowser::FormShow(TObject*)
{
    // When the tree already stands on the selected path, no change event can be counted on, so the
    // handler is called directly to fill the list. Otherwise SetDirectory moves the tree, and the
    // event does the work.
    if (m_dirTree->GetDirectory() == m_dirTree->GetSelectedPath())
        DirTreeDirChange(m_dirTree, m_dirTree->GetSelectedPath());
    else
        m_dirTree->SetDirectory(m_dirTree->GetSelectedPath());
    UpdateCaption();
}

// ---- Folders and albums ---------------------------------------------------------------------------

bool TImageBrowser::AlbumMode() const
{
    // The flag lives in the list and is switched by TreePageChange, so there is no second copy of
    // the mode to keep in step.
    return m_fileViewer->UseAlbum();
}

bool TImageBrowser::AlbumSelected() const
{
    return ImageBrowserIsAlbumPath(m_albumTree->GetSelectedPath());
}

// Takes the path from the tree and not from the argument, because FormShow and UpdateItemClick
// also call it directly to list the current folder afresh.
void TImageBrowser::DirTreeDirChange(TObject*, const std::string&)
{
    if (m_destroying)
        return;
    // Done before the test for an empty path, so that the caption and the parent button are also
    // right when nothing is selected.
    UpdateCaption();
    const std::string path = m_dirTree->GetSelectedPath();
    if (path.empty())
        return;
    // The folder shown stays in sight in the tree, however deep it lies.
    if (TTreeNode* node = m_dirTree->Selected())
        node->MakeVisible();
    // In album mode the list keeps showing the album (the window shown again, a folder handed over
    // by the open dialog); the folder is listed when the folders tab comes back.
    if (AlbumMode())
        return;
    m_fileViewer->SetPath(path);
    // A null item means that no single entry changed: the direct call handles the new content as a
    // whole and passes by the selection bookkeeping in the OnChange wrapper.
    FileViewerChange(m_fileViewer, nullptr, ctState);
}

void TImageBrowser::AlbumTreeDirChange(TObject*, const std::string&)
{
    if (m_destroying)
        return;
    UpdateCaption();
    // Must come before the file name is replaced below, since the album object still holds the
    // contents and the name of the album being left.
    SaveAlbum();
    TTreeNode* node = m_albumTree->Selected();
    if (!node)
        return;
    // The album lets go of the old file before the list is emptied, so the empty list is not tied
    // to the album just saved. When a folder is selected, the list stays empty.
    m_fileViewer->FAlbum()->SetFileName(std::string());
    m_fileViewer->Clear();
    TreeNodeData* data = ImageBrowserNodeData(node);
    if (!data)
        return;
    // Only a file node can open an album. OpenAlbum turns down a file with another extension, and
    // the list then stays as empty as Clear left it.
    if (!data->isFolder) {
        const std::string path = lwplatform::PathOfIdList(data->absolute);
        if (!path.empty())
            OpenAlbum(path);
    }
    FileViewerChange(m_fileViewer, nullptr, ctState);
}

// Opens the album under its place in the user's folder, where changes are to be written, and picks
// the file to read. The user's own file is loaded directly. For a default album, the user's copy
// of the same relative name wins if it exists; if not, the default is read. The result tells
// whether the path names an album, not whether the loading succeeded.
bool TImageBrowser::OpenAlbum(const std::string& path)
{
    if (!ImageBrowserIsAlbumPath(path))
        return false;
    Album* album = m_fileViewer->FAlbum();
    const std::string mine = m_albumTree->UserPathOf(path);
    const DWORD attributes = GetFileAttributesA(mine.c_str());
    // A path that is already the user's own needs no look at the disk. For a default, a folder of
    // the same name does not count as a copy.
    if (mine == path || (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))) {
        album->SetFileName(mine);
        album->Load();
    } else {
        // A default album: read where it lies, written into the user's folder once it changes.
        album->SetFileName(mine);
        album->LoadDefault(path);
    }
    // Follows the loading, because the list's items are made from the entries the album now holds.
    m_fileViewer->FillFromAlbum();
    return true;
}

void TImageBrowser::SaveAlbum()
{
    // Call it while the album still has the file name of the contents it holds; the tree handler,
    // the page change and the destructor each do so before they clear or switch.
    m_fileViewer->FAlbum()->Save();
}

void TImageBrowser::TreePageChange(TObject*)
{
    if (TreePage->ActivePage() == TabSheet1) {
        // Saved before the list leaves album mode, so changes made on the albums page are not left
        // waiting.
        SaveAlbum();
        m_fileViewer->SetUseAlbum(false);
        // A folder chosen while the album was shown.
        const std::string selected = m_dirTree->GetSelectedPath();
        // The folder is listed again only if it differs from the one the list holds. "C:\Pics" and
        // "c:\pics\" count as the same, which spares reading a large folder on each change of
        // tabs.
        if (!selected.empty() && !ImageBrowserSamePath(selected, m_fileViewer->Path())) {
            m_fileViewer->SetPath(selected);
            FileViewerChange(m_fileViewer, nullptr, ctState);
        }
    } else if (TreePage->ActivePage() == TabSheet2) {
        m_fileViewer->SetUseAlbum(true);
        // An earlier selection is kept when the page comes back; the first node is chosen only
        // when there is none, so that the page has something to show.
        if (!m_albumTree->Selected())
            m_albumTree->SetSelected(m_albumTree->Items()->GetFirstNode());
    }
    UpdateCaption();
}

void TImageBrowser::UpdateItemClick(TObject*)
{
    if (AlbumMode())
        AlbumTreeDirChange(m_albumTree, m_albumTree->GetSelectedPath());
    else
        DirTreeDirChange(m_dirTree, m_dirTree->GetSelectedPath());
}

void TImageBrowser::ParentFolderButtonClick()
{
    TDirTree* tree = AlbumMode() ? static_cast<TDirTree*>(m_albumTree) : m_dirTree;
    TTreeNode* node = tree->Selected();
    if (!node)
        return;
    // True cancels the edit: a name half typed into the label is dropped before the selection
    // moves away from the node.
    if (tree->IsEditing())
        node->EndEdit(true);
    // From "C:\Pics\Old" this gives the path of "C:\Pics", which is then selected. From a drive
    // the parent has no file-system path, so the result is empty and the selection stays.
    const std::string parent = ImageBrowserParentPath(tree, node);
    if (!parent.empty())
        tree->SelectPath(parent);
}

// Works out the title and the state of the parent button from the current mode and tree selection,
// so it must be called after either changes. The button uses the same test as
// ParentFolderButtonClick and is therefore enabled just when a click has somewhere to go.
void TImageBrowser::UpdateCaption()
{
    const FixedTexts& texts = Texts();
    bool parentFlag = false;
    GString title;
    if (AlbumMode()) {
        TTreeNode* node = m_albumTree->Selected();
        parentFlag = node && !ImageBrowserParentPath(m_albumTree, node).empty();
        // The selected path below the albums folder holding it (the user's or the defaults); the
        // folder itself, or a path outside both (the albums folder gone from outside), leaves
        // nothing.
        const std::string& selected = m_albumTree->GetSelectedPath();
        // For "trips\Summer.vml" below the albums folder this gives "trips/Summer.vml", which is
        // appended to the fixed text for an album.
        const std::string relative = ImageBrowserShownRelative(m_albumTree->RelativePath(selected));
        bool addFlag = false;
        if (!node || relative.empty()) {
            title = texts.albums;
        } else if (ImageBrowserIsAlbumPath(selected)) {
            title = texts.albumsAlbum + relative.c_str();
            // Pictures can be added only to an album, so the panel's button is off for folders and
            // for the albums folder itself.
            addFlag = true;
        } else {
            const TreeNodeData* data = ImageBrowserNodeData(node);
            // A node without payload is titled as a folder, which also keeps data from being read
            // through a null pointer.
            title = (!data || data->isFolder ? texts.albumsFolder : texts.albumsFile) + relative.c_str();
        }
        AddImgButton->SetEnabled(addFlag);
    } else {
        TTreeNode* node = m_dirTree->Selected();
        parentFlag = node && !ImageBrowserParentPath(m_dirTree, node).empty();
        std::string folder = m_dirTree->GetSelectedPath();
        // Drops the closing separator for display: "C:\Pics\" becomes "C:\Pics" and a drive's
        // "C:\" becomes "C:".
        if (!folder.empty() && folder.back() == '\\')
            folder.pop_back();
        // Without a selected node or a path the plain browser title is used, with no folder text
        // that would end in nothing.
        title = !node || folder.empty() ? texts.browser
                                        : texts.browserFolder + lwplatform::DisplayPath(folder).c_str();
    }
    GetButton(ParentFolderButton)->SetEnabled(parentFlag);
    SetCaption(title);
}
