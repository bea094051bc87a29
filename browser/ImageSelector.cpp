/*
 * Runs a modal dialog in which the user gathers image files from a source list into a list of
 * chosen ones. DirView, the source, is filled either from the folder picked in DirTree or by a
 * recursive search by name. Adding copies paths into ImageView, whose album is what ChosenFiles
 * returns. The change handlers of both lists keep the buttons and the title in step, and code that
 * alters a list calls them directly as well. The constructor builds the controls before it reads
 * the settings into them, and the destructor saves the settings before it takes the controls down.
 */
#include "browser/ImageSelector.h"

#include <cstring>

#include "browser/FileListView.h"
#include "controls/PlaceControl.h"
#include "kit/GcButton.h"
#include "kit/GcFolderBrowser.h"
#include "kit/KitMessageBox.h"
#include "kit/TDirTree.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinShellItems.h"

// Shared by all instances of the dialog. The constructor overwrites it with its argument, FormShow
// opens the tree there, and only OkClick stores a new choice, so after Cancel it still holds the
// folder the dialog was given.
std::string TImageSelector::StartFolder;

namespace {

constexpr int kSelStrTitle = 49328;
constexpr int kSelStrSource = 49918;
constexpr int kSelStrFolder = 49869;
constexpr int kSelStrSearchPictures = 49315;
constexpr int kSelStrFileName = 49362;
constexpr int kSelStrSearchIn = 50068;
constexpr int kSelStrSubfolders = 50120;
constexpr int kSelStrChosen = 49252;
constexpr int kSelStrCopy = 49654;
constexpr int kSelStrSort = 50027;
constexpr int kSelStrDescending = 49188;
constexpr int kSelStrAscending = 49244;
constexpr int kSelStrStart = 50053;
constexpr int kSelStrStop = 49226;
constexpr int kSelStrAdd = 49572;
constexpr int kSelStrAddAll = 49211;
constexpr int kSelStrRemove = 49464;
constexpr int kSelStrRemoveAll = 49210;
constexpr int kSelStrOk = 49860;
constexpr int kSelStrCancel = 49185;
constexpr int kSelStrChooseFolder = 49872;
constexpr int kSelStrNoFolder = 49373;
constexpr int kSelStrTooMany = 49469;
// The captions of the eleven sort items, in category order.
constexpr std::array<int, TImageSelector::kSortItemCount> kSelSortCaptions = {
    49628, 49362, 49361, 49364, 49366, 49445, 49311, 49320, 49318, 49334, 49287};
constexpr WORD kSelDeleteKey = 46;
// The width of the add and remove buttons.
constexpr int kSelButtonWidth = 117;

// The suffix is joined on before the conversion, so a label such as the file name caption gets its
// colon without a text of its own.
AnsiString SelText(int id, const char* suffix = "")
{
    return (LoadGStr(id) + suffix).c_str();
}

// Both lists use this as their DescFactory, so SelectorItemPath can read items of either one in
// the same way.
FileDescBase* MakeSelectorFileDesc(HDC dc, LPCITEMIDLIST folder, LPITEMIDLIST item)
{
    return new FileDesc(dc, folder, item);
}

// The file path of a list item (empty for an item without a descriptor or path).
std::string SelectorItemPath(const TListItem* item)
{
    const FileDescBase* desc = TFileListView::DescOf(item);
    if (!desc || !desc->GetAbsoluteList())
        return {};
    return lwplatform::PathOfIdList(desc->GetAbsoluteList());
}

// A failed query returns INVALID_FILE_ATTRIBUTES, which has every bit set. Testing the directory
// bit alone would therefore report a missing path as a folder.
bool SelectorIsFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The wait cursor while a search runs.
class SelectorHourglass {
public:
    // SetCursor returns the cursor it replaces. Keeping that one lets the destructor put it back
    // however the scope is left.
    SelectorHourglass() : m_previous(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
    ~SelectorHourglass() { SetCursor(m_previous); }
    SelectorHourglass(const SelectorHourglass&) = delete;
    SelectorHourglass& operator=(const SelectorHourglass&) = delete;

private:
    HCURSOR m_previous;
};

} // namespace

// Turns typed text into a "contains" pattern: "cat" becomes "*cat*" and "*.jpg" becomes "*.jpg*".
// Text that already starts or ends with a star gets no second one there, so "*" stays "*". The
// empty case must come first, because back() and front() need at least one character.
std::string ImageSearchPattern(const std::string& typed)
{
    if (typed.empty())
        return "*";
    std::string pattern = typed;
    if (pattern.back() != '*')
        pattern += '*';
    if (pattern.front() != '*')
        pattern.insert(pattern.begin(), '*');
    return pattern;
}

// Puts new text at the top and drops entries from the bottom until the limit holds: with a limit
// of 3, adding d to a, b, c gives d, a, b. Text that is already listed, in whatever case, leaves
// the list untouched and is not moved to the top.
void AddRecentEntry(TStrings* items, const std::string& text, int limit)
{
    for (int i = 0; i < items->Count(); ++i)
        if (lwplatform::EqualsNoCase(items->Strings(i).c_str(), text))
            return;
    items->Insert(0, text.c_str());
    while (items->Count() > limit)
        items->Delete(items->Count() - 1);
}

TImageSelector::TImageSelector(TComponent* owner, const std::string& startFolder, IniOpener openIni)
    : DialogSkinForm(owner), m_openIni(std::move(openIni))
{
    SetClientAreaSize(772, 510);
    SetCaption(LoadGStr(kSelStrTitle) + "...");
    OnShow = [this](TObject*) { FormShow(); };
    BuildControls();
    StartFolder = startFolder;
    ReadSettings();
    DirView->SetThumbnailView(true);
}

// The order matters. The settings are read from live controls, so they are written first. The tree
// is then disconnected, because its handler uses DirView and must not run once that is gone. The
// buttons and both lists were created without an owner, so no other component frees them and it
// has to happen here.
TImageSelector::~TImageSelector()
{
    WriteSettings();
    if (DirTree)
        DirTree->OnDirChange = nullptr;
    for (auto& b : m_buttons)
        b.reset();
    delete ImageView;
    ImageView = nullptr;
    delete DirView;
    DirView = nullptr;
}

// The button belongs to its slot in m_buttons, and the returned pointer is only borrowed for
// further setup. With a null handler no click functor is installed, which is how the Stop button
// is made.
GcButton* TImageSelector::MakeButton(Button b, TWinControl* parent, const GString& caption, int left, int top,
                                     int width, int height, void (TImageSelector::*handler)())
{
    struct Call : GFunctorBase1_void<GcButton*> {
        TImageSelector* dialog;
        void (TImageSelector::*handler)();
        Call(TImageSelector* d, void (TImageSelector::*h)()) : dialog(d), handler(h) {}
        void operator()(GcButton*) override
        {
            if (handler)
                (dialog->*handler)();
        }
        // Two functors are equal when they call the same method on the same dialog. The
        // dynamic_cast yields null for a functor of another type, which then counts as different.
        bool Equals(const GFunctorBase1_void<GcButton*>& other) const override
        {
            const auto* o = dynamic_cast<const Call*>(&other);
            return o && o->dialog == dialog && o->handler == handler;
        }
    };
    auto button = std::make_unique<GcButton>(nullptr);
    button->SetCaption(caption);
    button->SetBounds(left, top, width, height);
    button->SetParentWindow(parent);
    if (handler)
        button->SetOnClick(new Call(this, handler));
    GcButton* raw = button.get();
    m_buttons[static_cast<std::size_t>(b)] = std::move(button);
    return raw;
}

// Gives both lists the same columns, thumbnail sizes and selection rules. The view has a parent
// but no owner, so the destructor must delete it. The caller still has to set the filter and the
// handlers and then call EndInit.
TFileListView* TImageSelector::MakeFileView(TWinControl* parent, int left, int top, int width, int height)
{
    auto* view = new TFileListView(nullptr);
    view->SetParent(parent);
    view->SetBounds(left, top, width, height);
    view->SetCW_Name(160);
    view->SetCW_Size(80);
    view->SetCW_Type(120);
    view->SetCW_Date(90);
    view->SetCW_Media(120);
    view->SetCW_Desc(200);
    view->SetDragMode(dmAutomatic);
    view->SetHideSelection(false);
    view->SetMultiSelect(true);
    view->SetReadOnly(true);
    view->SetShowHint(true);
    view->SetViewStyle(vsIcon);
    view->SetThumbWidth(58);
    view->SetThumbHeight(60);
    view->SetThumbBorder(2);
    view->SetShowMedia(false);
    view->SetSortForward(true);
    return view;
}

// Containers come before the controls placed in them, and the popup menu before DirView, which is
// given the finished menu.
void TImageSelector::BuildControls()
{
    GroupBox2 = Place<TGroupBox>(this, 4, 0, 765, 297);
    GroupBox2->SetCaption(SelText(kSelStrSource));
    PageControl = Place<TPageControl>(GroupBox2, 8, 16, 289, 273);
    DirSheet = new TTabSheet(PageControl);
    DirSheet->SetPageControl(PageControl);
    DirSheet->SetCaption(SelText(kSelStrFolder));
    SearchSheet = new TTabSheet(PageControl);
    SearchSheet->SetPageControl(PageControl);
    SearchSheet->SetCaption(SelText(kSelStrSearchPictures));
    PageControl->SetActivePage(DirSheet);
    PageControl->OnChange = [this](TObject*) { PageControlChange(); };

    Label1 = PlaceLabel(SearchSheet, SelText(kSelStrFileName, ":"), 8, 12, 161);
    NameBox = Place<TComboBox>(SearchSheet, 8, 32, 161, 21);
    Label2 = PlaceLabel(SearchSheet, SelText(kSelStrSearchIn), 8, 64, 161);
    FolderList = Place<TComboBox>(SearchSheet, 8, 80, 161, 21);
    SubfolderBox = Place<TCheckBox>(SearchSheet, 8, 108, 145, 17);
    SubfolderBox->SetCaption(SelText(kSelStrSubfolders));

    GroupBox1 = Place<TGroupBox>(this, 4, 300, 765, 177);
    GroupBox1->SetCaption(SelText(kSelStrChosen));

    BuildPopup();

    DirTree = new TDirTree(DirSheet);
    DirTree->SetParent(DirSheet);
    DirTree->SetBounds(0, 0, 281, 245);
    DirTree->SetAlign(alClient);
    DirTree->SetHideSelection(false);
    DirTree->SetIndent(19);
    DirTree->SetParentColor(false);
    DirTree->SetReadOnly(true);
    DirTree->SetShowRoot(false);
    DirTree->SetTabOrder(0);
    DirTree->SetTabStop(true);
    DirTree->OnDirChange = [this](TObject*, const std::string&) { DirTreeDirChange(); };
    DirTree->Rebuild();

    ImageView = MakeFileView(GroupBox1, 8, 16, 750, 121);
    ImageView->SetColor(clAppWorkSpace);
    // ChosenFiles reads its result from this list's album, so the album has to stay switched on
    // here.
    ImageView->SetUseAlbum(true);
    ImageView->SetThumbnailView(true);
    ImageView->SetItemArrangement(arAlignTop);
    ImageView->SetTypeFilter(kFilterAll);
    ImageView->OnChange = [this](TObject*, TListItem*, TItemChange) { ImageViewChange(); };
    // Only drags that start in the source list are accepted, so dragging chosen items around
    // within this list does nothing.
    ImageView->OnDragOver = [this](TObject*, TObject* source, int, int, TDragState, bool& accept) {
        accept = source == DirView;
    };
    // A drop adds the selected source items but, unlike AddSelected, leaves them selected.
    ImageView->OnDragDrop = [this](TObject*, TObject* source, int, int) {
        if (source == DirView)
            AddItemsOf(true);
    };
    ImageView->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        if (key == kSelDeleteKey)
            RemoveSelected();
    };
    ImageView->EndInit();
    ImageView->DescFactory = MakeSelectorFileDesc;

    DirView = MakeFileView(GroupBox2, 312, 16, 444, 241);
    DirView->SetPopupMenu(DirPopup);
    DirView->SetItemArrangement(arDefault);
    DirView->SetTypeFilter(kFilterPictures | kFilterHidden);
    DirView->OnChange = [this](TObject*, TListItem*, TItemChange) { DirViewChange(); };
    DirView->OnDblClick = [this](TObject*) { AddSelected(); };
    DirView->OnKeyDown = [](TObject*, WORD&, TShiftState) {};
    DirView->OnSortChange = [this](TObject*) { DirViewSortChange(); };
    DirView->EndInit();
    DirView->DescFactory = MakeSelectorFileDesc;

    MakeButton(BrowseButton, SearchSheet, ">>", 170, 80, 21, 21, &TImageSelector::BrowseFolder);
    MakeButton(StartButton, SearchSheet, LoadGStr(kSelStrStart) + "...", 12, 160, 81, 25, &TImageSelector::StartSearch);
    // Stop has no handler because the search runs to its end inside StartSearch. SearchFolder asks
    // the button itself, through IsClickPending, whether it was clicked.
    MakeButton(StopButton, SearchSheet, LoadGStr(kSelStrStop), 100, 160, 81, 25, nullptr);
    // Wide enough for the longest caption ("Alles verwijderen") with the button's margins.
    MakeButton(AddButton, GroupBox2, LoadGStr(kSelStrAdd), 320, 264, kSelButtonWidth, 25, &TImageSelector::AddSelected)
        ->SetEnabled(false);
    // The left edge is the first button's position plus its width and a gap of 7: 320 + 117 + 7 =
    // 444. The two remove buttons follow the same rule from 8, which puts the second at 132.
    MakeButton(AddAllButton, GroupBox2, LoadGStr(kSelStrAddAll), 320 + kSelButtonWidth + 7, 264, kSelButtonWidth, 25,
               &TImageSelector::AddAll)
        ->SetEnabled(false);
    MakeButton(RemoveButton, GroupBox1, LoadGStr(kSelStrRemove), 8, 144, kSelButtonWidth, 25,
               &TImageSelector::RemoveSelected)
        ->SetEnabled(false);
    MakeButton(RemoveAllButton, GroupBox1, LoadGStr(kSelStrRemoveAll), 8 + kSelButtonWidth + 7, 144, kSelButtonWidth, 25,
               &TImageSelector::RemoveAll)
        ->SetEnabled(false);
    MakeButton(OkButton, this, LoadGStr(kSelStrOk), 328, 482, 73, 25, &TImageSelector::OkClick);
    MakeButton(CancelButton, this, LoadGStr(kSelStrCancel), 408, 482, 73, 25, &TImageSelector::CancelClick);
}

void TImageSelector::BuildPopup()
{
    DirPopup = new TPopupMenu(this);
    DirPopup->OnPopup = [this](TObject*) { DirPopupPopup(); };
    TMenuItem* root = DirPopup->Items();
    ClipboardCopyItem = new TMenuItem(DirPopup);
    ClipboardCopyItem->SetCaption(SelText(kSelStrCopy));
    ClipboardCopyItem->OnClick = [this](TObject*) { ClipboardCopyItemClick(); };
    root->Add(ClipboardCopyItem);
    auto* line = new TMenuItem(DirPopup);
    line->SetCaption("-");
    root->Add(line);
    SortItem = new TMenuItem(DirPopup);
    SortItem->SetCaption(SelText(kSelStrSort));
    root->Add(SortItem);
    for (int i = 0; i < kSortItemCount; ++i) {
        auto* item = new TMenuItem(DirPopup);
        item->SetCaption(SelText(kSelSortCaptions[static_cast<std::size_t>(i)]));
        item->SetRadioItem(true);
        // The tag, the index in SortItems and the sort category are the same number.
        // SortNoneItemClick casts the tag back to a category and DirViewSortChange uses the
        // category as an index, so the captions must stay in category order.
        item->SetTag(i);
        item->OnClick = [this](TObject* sender) { SortNoneItemClick(sender); };
        SortItem->Add(item);
        SortItems[static_cast<std::size_t>(i)] = item;
    }
    auto* sortLine = new TMenuItem(DirPopup);
    sortLine->SetCaption("-");
    SortItem->Add(sortLine);
    SortDesItem = new TMenuItem(DirPopup);
    SortDesItem->SetCaption(SelText(kSelStrDescending));
    SortAscItem = new TMenuItem(DirPopup);
    SortAscItem->SetCaption(SelText(kSelStrAscending));
    for (TMenuItem* item : {SortDesItem, SortAscItem}) {
        item->SetRadioItem(true);
        // A group of their own keeps the two direction items apart from the category items in the
        // same submenu. Otherwise checking a direction would uncheck the category.
        item->SetGroupIndex(1);
        item->OnClick = [this](TObject* sender) { SortDesItemClick(sender); };
        SortItem->Add(item);
    }
    // These marks match the state the list starts in: SortDesItem stands for SortForward being
    // true, which MakeFileView sets.
    SortItems[0]->SetChecked(true);
    SortDesItem->SetChecked(true);
}

// Without an opener, or when it yields no file, the controls keep the state BuildControls gave
// them.
void TImageSelector::ReadSettings()
{
    std::unique_ptr<GIniFile> ini = m_openIni ? m_openIni() : nullptr;
    if (!ini)
        return;
    SubfolderBox->SetChecked(ini->ReadBool(kIniSection, "Subfolders", false));
    // The folders as the user's own system names them; the settings keep their Windows form.
    FolderList->Items()->SetCommaText(ini->ReadString(kIniSection, "Folderlist", "").c_str());
    for (int i = 0; i < FolderList->Items()->Count(); ++i)
        FolderList->Items()->Put(i, lwplatform::DisplayPath(FolderList->Items()->Strings(i).c_str()).c_str());
    NameBox->Items()->SetCommaText(ini->ReadString(kIniSection, "Filterlist", "").c_str());
}

void TImageSelector::WriteSettings()
{
    std::unique_ptr<GIniFile> ini = m_openIni ? m_openIni() : nullptr;
    if (!ini)
        return;
    ini->WriteBool(kIniSection, "Subfolders", SubfolderBox->Checked());
    // The paths are converted into a separate list, so the entries shown in the combo box keep
    // their display form while the settings get the Windows form that ReadSettings expects.
    TStringList stored;
    for (int i = 0; i < FolderList->Items()->Count(); ++i)
        stored.Add(lwplatform::PathFromDisplay(FolderList->Items()->Strings(i).c_str()).c_str());
    ini->WriteString(kIniSection, "Folderlist", stored.CommaText().c_str());
    ini->WriteString(kIniSection, "Filterlist", NameBox->Items()->CommaText().c_str());
}

std::string TImageSelector::GetDirectory() const
{
    return DirTree->GetSelectedPath();
}

// Returns copies in album order, so the result stays usable after the dialog is gone.
std::vector<std::string> TImageSelector::ChosenFiles() const
{
    std::vector<std::string> files;
    const AlbumPaths* paths = ImageView->FAlbum()->Paths();
    for (int i = 0; i < paths->Count(); ++i)
        files.push_back(paths->Get(i));
    return files;
}

// Changing the active page from code does not raise OnChange in the VCL, so the handler is called
// by hand.
void TImageSelector::ShowSearchPage()
{
    PageControl->SetActivePage(SearchSheet);
    PageControlChange();
}

// The selection is taken from what the tree reports after SetDirectory, not from StartFolder
// itself, so it follows the folder the tree really ended up with.
void TImageSelector::FormShow()
{
    DirTree->SetDirectory(StartFolder);
    DirTree->SetSelectedPath(DirTree->GetDirectory());
}

// An empty path means there is no usable selection in the tree; the list then keeps what it shows.
void TImageSelector::DirTreeDirChange()
{
    const std::string path = DirTree->GetSelectedPath();
    if (path.empty())
        return;
    DirView->SetPath(path);
    DirView->Scroll(16, 0);
}

// The folder page shows a directory directly, so the album is switched off and the list emptied.
// The search page collects loose files from many folders and needs the album. Either way the
// tree's folder is applied again, and the buttons and title are refreshed.
void TImageSelector::PageControlChange()
{
    if (PageControl->ActivePage() == DirSheet) {
        DirView->SetUseAlbum(false);
        DirView->Clear();
    } else {
        DirView->SetUseAlbum(true);
    }
    DirTreeDirChange();
    DirViewChange();
}

// With 12 items and none selected, Add is off, Add all is on and the title ends in "-- 12
// afbeeldingen beschikbaar". With a selection the title shows the path of the first selected item
// instead of the count.
void TImageSelector::DirViewChange()
{
    const int selected = DirView->SelCount();
    const int count = DirView->Items()->Count();
    GetButton(AddButton)->SetEnabled(selected > 0);
    GetButton(AddAllButton)->SetEnabled(count > 0);
    std::string title = std::string(LoadGStr(kSelStrTitle).c_str()) + "... -- ";
    if (TListItem* first = DirView->Selected())
        title += lwplatform::DisplayPath(SelectorItemPath(first));
    else
        title += std::to_string(count) + " afbeeldingen beschikbaar";
    SetCaption(GString(title.c_str()));
}

void TImageSelector::ImageViewChange()
{
    GetButton(RemoveAllButton)->SetEnabled(ImageView->Items()->Count() > 0);
    GetButton(RemoveButton)->SetEnabled(ImageView->SelCount() > 0);
}

// Copies paths and leaves the source list as it was. Items without a file path are skipped.
// BeginUpdate and EndUpdate must stay paired around the loop, and the button states are refreshed
// once at the end.
void TImageSelector::AddItemsOf(bool selectedOnly)
{
    ImageView->BeginUpdate();
    for (int i = 0; i < DirView->Items()->Count(); ++i) {
        TListItem* item = DirView->Items()->Item(i);
        if (selectedOnly && !item->Selected())
            continue;
        const std::string path = SelectorItemPath(item);
        if (!path.empty())
            ImageView->AddFile(path);
    }
    ImageView->EndUpdate();
    ImageViewChange();
}

// The selection may be cleared only after the items are added, since AddItemsOf(true) reads it.
void TImageSelector::AddSelected()
{
    AddItemsOf(true);
    DirView->SetSelected(nullptr);
    DirViewChange();
}

void TImageSelector::AddAll()
{
    AddItemsOf(false);
    DirView->SetSelected(nullptr);
    DirViewChange();
}

void TImageSelector::RemoveSelected()
{
    ImageView->BeginUpdate();
    TListItem* item = ImageView->GetNextItem(nullptr, sdAll, isSelected);
    while (item) {
        // The next selected item is looked up before the current one is removed, because a removed
        // item can no longer serve as the starting point.
        TListItem* next = ImageView->GetNextItem(item, sdAll, isSelected);
        ImageView->RemoveItem(item);
        item = next;
    }
    ImageView->EndUpdate();
    ImageViewChange();
}

void TImageSelector::RemoveAll()
{
    ImageView->Clear();
    ImageViewChange();
}

void TImageSelector::StartSearch()
{
    DirView->Clear();
    std::string folder = AddTrailingBackslash(lwplatform::PathFromDisplay(FolderList->Text().c_str()));
    // With no folder typed, the search falls back to the current directory of the process. If that
    // call fails it returns 0, the folder stays empty and the check below reports it.
    if (folder.empty()) {
        char current[MAX_PATH + 1] = {};
        if (GetCurrentDirectoryA(sizeof current, current))
            folder = AddTrailingBackslash(current);
    }
    if (folder.empty() || !SelectorIsFolder(folder)) {
        ShowErrorBox(LoadGStr(kSelStrNoFolder));
        return;
    }
    const std::string pattern = ImageSearchPattern(NameBox->Text().c_str());
    GetButton(StartButton)->SetEnabled(false);
    GetButton(StopButton)->SetEnabled(true);
    // Both texts are copied before the drop-down lists change and are written back afterwards, so
    // editing the lists cannot disturb what the user typed.
    const std::string name = NameBox->Text().c_str();
    const std::string typedFolder = FolderList->Text().c_str();
    AddRecentEntry(NameBox->Items(), name, kRecentLimit);
    NameBox->SetText(name.c_str());
    AddRecentEntry(FolderList->Items(), typedFolder, kRecentLimit);
    FolderList->SetText(typedFolder.c_str());

    DirView->BeginUpdate();
    {
        SelectorHourglass hourglass;
        // SearchFolder only ever sets these flags, so a stop left over from an earlier search
        // would end this one at once if they were not reset here.
        m_stopClicked = false;
        m_searchStopped = false;
        // The result is not needed: a search that was stopped keeps the files found so far, and
        // the steps below are the same either way.
        SearchFolder(pattern, folder, SubfolderBox->Checked());
    }
    DirView->StartThumbnails();
    DirView->EndUpdate();
    GetButton(StartButton)->SetEnabled(true);
    GetButton(StopButton)->SetEnabled(false);
    DirViewChange();
}

// Handles the matching files of one folder first and then calls itself for each subfolder. False
// means the whole walk must end, and every level passes it up; true means the caller may go on
// with the next folder.
bool TImageSelector::SearchFolder(const std::string& pattern, const std::string& folder, bool subfolders)
{
    const std::string dir = AddTrailingBackslash(folder);
    WIN32_FIND_DATAA found{};
    HANDLE find = FindFirstFileA((dir + pattern).c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // Folders whose names match are skipped here, as the second listing deals with
            // folders. In a do-while loop, continue jumps to the condition, so FindNextFileA still
            // advances.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            DirView->AddFilteredFile(dir + found.cFileName);
            // A click is only remembered at this point. The listing of this folder runs on, and
            // the check after the loop ends the walk.
            if (GetButton(StopButton)->IsClickPending())
                m_stopClicked = true;
            // This counts the whole album, not just this folder's files, so the limit covers the
            // entire search. Reaching it leaves the loop at once.
            if (DirView->FAlbum()->Paths()->Count() >= kMaxFound) {
                ShowErrorBox(LoadGStr(kSelStrTooMany));
                m_searchStopped = true;
                break;
            }
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    // A click on "Stop" is also seen between folders, so a walk through folders without
    // matches can be stopped.
    if (!m_searchStopped && (m_stopClicked || GetButton(StopButton)->IsClickPending()))
        m_searchStopped = true;
    if (m_searchStopped || !subfolders)
        return !m_searchStopped;

    // The folders only: the listing leaves plain files out without asking for their details.
    find = FindFirstFileExA((dir + "*.*").c_str(), FindExInfoBasic, &found, FindExSearchLimitToDirectories, nullptr, 0);
    // A folder that cannot be listed counts as having no subfolders, so the walk goes on
    // elsewhere.
    if (find == INVALID_HANDLE_VALUE)
        return true;
    // Limiting the search to directories is only a hint to the file system, so the attribute is
    // still tested for each entry. The test on the first character drops "." and "..", which would
    // lead back to this folder or its parent, and with them every folder whose name starts with a
    // dot.
    bool goOn = true;
    do {
        // Links are not followed: a link to a folder above would make the walk endless.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || found.cFileName[0] == '.')
            continue;
        if (!SearchFolder(pattern, dir + found.cFileName, true)) {
            // Leaving through the flag and not by returning directly makes sure the find handle is
            // closed below.
            goOn = false;
            break;
        }
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return goOn;
}

void TImageSelector::BrowseFolder()
{
    GcFolderBrowser browser(Handle(), LoadGStr(kSelStrChooseFolder));
    GFileName folder;
    // The box holds the display form of a path, and StartSearch converts it back. Cancelling the
    // browser leaves the text alone.
    if (browser.Execute(folder))
        FolderList->SetText(lwplatform::DisplayPath(folder.c_str()).c_str());
}

void TImageSelector::DirPopupPopup()
{
    ClipboardCopyItem->SetVisible(DirView->SelCount() > 0);
}

void TImageSelector::ClipboardCopyItemClick()
{
    std::vector<std::string> paths;
    for (TListItem* item = DirView->GetNextItem(nullptr, sdAll, isSelected); item;
         item = DirView->GetNextItem(item, sdAll, isSelected)) {
        const std::string path = SelectorItemPath(item);
        if (!path.empty())
            paths.push_back(path);
    }
    // Returning here, before the clipboard is opened, leaves its present contents intact when
    // there is nothing to copy.
    if (paths.empty())
        return;
    HGLOBAL block = lwplatform::MakeFileDrop(paths);
    if (!block)
        return;
    // Until SetClipboardData succeeds the block still belongs to this method, so it must be freed
    // when the clipboard cannot be opened.
    if (!OpenClipboard(Handle())) {
        GlobalFree(block);
        return;
    }
    EmptyClipboard();
    // On success the system owns the block and it must not be freed here; only a failed call
    // leaves it with us.
    if (!SetClipboardData(CF_HDROP, block))
        GlobalFree(block);
    // Closing hands the list to other programs and lets every later user open the clipboard.
    CloseClipboard();
}

// Serves all the category items. Checking a radio item unchecks the others in its group, so no
// separate reset is needed.
void TImageSelector::SortNoneItemClick(TObject* sender)
{
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item)
        return;
    item->SetChecked(true);
    DirView->SetSortCat(static_cast<GFileSortCriterion>(item->Tag()));
}

void TImageSelector::SortDesItemClick(TObject* sender)
{
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item)
        return;
    item->SetChecked(true);
    DirView->SetSortForward(item == SortDesItem);
}

// Works in the opposite direction to the two click handlers: when the list's sorting changes, the
// menu marks follow. A category outside the range of the menu items leaves the category mark where
// it was, which also keeps the array index valid.
void TImageSelector::DirViewSortChange()
{
    const int category = static_cast<int>(DirView->SortCat());
    if (category >= 0 && category < kSortItemCount)
        SortItems[static_cast<std::size_t>(category)]->SetChecked(true);
    (DirView->SortForward() ? SortDesItem : SortAscItem)->SetChecked(true);
}

void TImageSelector::OkClick()
{
    // The folder is stored before the modal result is set, so it is already up to date when the
    // dialog closes.
    StartFolder = DirTree->GetSelectedPath();
    SetModalResult(kModalOk);
}

void TImageSelector::CancelClick()
{
    SetModalResult(kModalCancel);
}
