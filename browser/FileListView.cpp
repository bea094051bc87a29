/*
 * Shows a folder or an album of files in a list view, as rows or as self-drawn thumbnail cells. A
 * listing turns shell items into descriptors, filters them and attaches each accepted one to a
 * row, which then owns it; texts and icons are fetched from the descriptor on demand through
 * notifications. After a listing the rows are sorted and a timer makes the thumbnails in small
 * portions while the window stays usable. m_shown maps the columns on screen to column kinds, and
 * m_loading holds back columns and listings until EndInit. Album entries that the shell cannot
 * find get a descriptor that knows just their path.
 */
#include "browser/FileListView.h"

#include "libs/GCL/GResource.h"
#include "platform/vcl/Graphics.h"
#include "platform/win32/WinBusy.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinImageList.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinShellItems.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <cstring>

namespace {

// The sort category of each column kind.
constexpr std::array<GFileSortCriterion, kFileColumnCount> kColumnCategory = {scrName, scrFileSize, scrType,
                                                                              scrDate, scrMedia, scrDesc};
// Height of the info line above a thumbnail. ApplyCellSize and SetIconSpacing add it when media
// info is shown, and the missing entry's drawing keeps its cross below it, so these places must
// agree.
constexpr int kMediaLineHeight = 12;
// Milliseconds between two ticks of the thumbnail pass.
constexpr UINT kThumbnailInterval = 5;
// The label texts of thumbnail cells: centred, broken into words, ending in an ellipsis.
constexpr UINT kThumbnailLabelFormat = 0xA011;
// "Niet gevonden" and the hint of a missing album entry (its path, then why it stays).
constexpr int kMissingTypeTextId = 51943;
constexpr int kMissingHintTextId = 51944;

// The kind of column whose category this is; -1 for categories without a column.
int ColumnOfCategory(GFileSortCriterion category)
{
    // The table is indexed by column kind, so its order has to follow the TFileColumn values.
    for (int kind = 0; kind < kFileColumnCount; ++kind)
        if (kColumnCategory[static_cast<std::size_t>(kind)] == category)
            return kind;
    return -1;
}

const AnsiString& ColumnCaption(int kind)
{
    // Read once, at the first view made.
    static const std::array<AnsiString, kFileColumnCount> captions = [] {
        std::array<AnsiString, kFileColumnCount> texts;
        for (std::size_t i = 0; i < texts.size(); ++i)
            texts[i] = AnsiString(LoadGStr(kFileColumnCaptionIds[i]).c_str());
        return texts;
    }();
    return captions[static_cast<std::size_t>(kind)];
}

// Copies text into a list view's text buffer (cut to fit).
void CopyListText(LPSTR buffer, int size, const AnsiString& text)
{
    if (!buffer || size <= 0)
        return;
    // One byte is kept for the terminator: a buffer of 5 takes "Foto" from "Foto12".
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(text.Length()), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text.c_str(), n);
    buffer[n] = '\0';
}

// The last element of an absolute list, copied as a list of its own. Items follow each other at
// any byte offset: their counts are read bytewise.
LPITEMIDLIST LastItemOfList(LPCITEMIDLIST list)
{
    const auto countOf = [](LPCITEMIDLIST item) {
        WORD count = 0;
        std::memcpy(&count, item, sizeof count);
        return count;
    };
    // The walk stops at the terminator, whose count is 0. Cloning from the last item copies that
    // item and the terminator behind it, which makes a valid one-item list that the caller must
    // free.
    LPCITEMIDLIST last = nullptr;
    for (LPCITEMIDLIST item = list; item && countOf(item) >= sizeof(WORD); item = ILGetNext(item))
        last = item;
    return last ? ILClone(last) : nullptr;
}

// Shows the hourglass while it lives and puts the previous cursor back.
class HourglassOfFileList {
public:
    HourglassOfFileList() : m_previous(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
    // Being a destructor, this restores the cursor on the early returns of a listing as well.
    ~HourglassOfFileList() { SetCursor(m_previous); }
    HourglassOfFileList(const HourglassOfFileList&) = delete;
    HourglassOfFileList& operator=(const HourglassOfFileList&) = delete;

private:
    HCURSOR m_previous;
};

void FillRectColour(HDC dc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// A raised frame on the rectangle's edge pixels: light on the left and top, dark on the right and
// bottom.
void RaisedFrame(HDC dc, const RECT& r, HPEN light, HPEN dark)
{
    // LineTo leaves out its end pixel. For a rectangle from 0 to 10, the light pen covers the left
    // edge and the top up to x = 8, and the dark pen starts in the corner at x = 9. The last line
    // aims at left - 1 so that the bottom left pixel is painted too.
    HGDIOBJ old = SelectObject(dc, light);
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right - 1, r.top);
    SelectObject(dc, dark);
    LineTo(dc, r.right - 1, r.bottom - 1);
    LineTo(dc, r.left - 1, r.bottom - 1);
    SelectObject(dc, old);
}

} // namespace

// ---- Missing album entries ----------------------------------------------------------------------

MissingPictureDesc::MissingPictureDesc(HDC dc, std::string path) : FileDescBase(dc), m_path(std::move(path))
{
    // "C:\Pics\a.jpg" is shown as "a.jpg"; a path without a backslash is shown whole.
    const std::size_t slash = m_path.find_last_of('\\');
    m_displayName = (slash == std::string::npos ? m_path : m_path.substr(slash + 1)).c_str();
    m_iconIndex = lwplatform::IconOtherFile;
    // Nothing more to read: what is known of the entry is its path.
    m_notLoaded = false;
}

AnsiString MissingPictureDesc::GetTypeText() const
{
    static const AnsiString text(LoadGStr(kMissingTypeTextId).c_str());
    return text;
}

AnsiString MissingPictureDesc::GetHint() const
{
    return AnsiString(LoadGStr(kMissingHintTextId).Replace("%s", lwplatform::DisplayPath(m_path).c_str()).c_str());
}

bool MissingPictureDesc::DrawThumbnail(int left, int top, int right, int bottom, bool selected, bool infoLine, HDC dc)
{
    // A red cross in the middle of the picture's place, "Niet gevonden" on the info line.
    const int freeTop = infoLine ? top + kMediaLineHeight : top;
    // In a cell of 100 by 100 at the origin with an info line, the free area starts at y = 12, the
    // half size is min(100, 88) / 4 = 22 and the centre is (50, 56), so the strokes span (28, 34)
    // to (72, 78). The minimum of 4 keeps the cross visible in tiny cells.
    const int half = std::max(4, std::min(right - left, bottom - freeTop) / 4);
    const int cx = (left + right) / 2;
    const int cy = (freeTop + bottom) / 2;
    HPEN pen = CreatePen(PS_SOLID, 3, kMarkColour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, cx - half, cy - half, nullptr);
    LineTo(dc, cx + half, cy + half);
    MoveToEx(dc, cx + half, cy - half, nullptr);
    LineTo(dc, cx - half, cy + half);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    if (infoLine) {
        // A little below the line, so that the descenders show whole (the cross stands lower).
        RECT line = {left + 1, top + 1, right - 1, top + kMediaLineHeight + 4};
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColour = SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : kMarkColour);
        const AnsiString text = GetTypeText();
        DrawTextA(dc, text.c_str(), -1, &line, DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        SetTextColor(dc, oldColour);
        SetBkMode(dc, oldMode);
    }
    // True tells DrawThumbnailItem that the cell is filled, so it does not draw the file icon over
    // the cross.
    return true;
}

std::string AddTrailingBackslash(const std::string& path)
{
    // An empty path stays empty, because a lone backslash would no longer be recognised as "no
    // path".
    if (path.empty() || path.back() == '\\')
        return path;
    return path + "\\";
}

// ---- Construction -----------------------------------------------------------------------------

TFileListView::TFileListView(TComponent* owner) : TCustomListView(owner)
{
    SHGetDesktopFolder(&m_desktop);
    // This device context is handed to the descriptors as they are made, so it has to outlive
    // them; the destructor clears the rows before deleting it.
    m_dc = CreateCompatibleDC(nullptr);
    m_smallSystem = new TImageList(16, 16, nullptr);
    // Sharing tells the wrapper that the handle is not its own. Without it, deleting the wrapper
    // would destroy the image list that belongs to the system.
    m_smallSystem->SetShareImages(true);
    m_smallSystem->SetHandle(lwplatform::SystemSmallIconList());
    m_largeSystem = new TImageList(32, 32, nullptr);
    m_largeSystem->SetShareImages(true);
    m_largeSystem->SetHandle(lwplatform::SystemLargeIconList());
    // This list stands in for the large icons in thumbnail view. Its image size is what gives the
    // cells their size, while the pictures themselves are drawn by DrawThumbnailItem.
    m_cells = new TImageList(1, 1, nullptr);
    ApplyCellSize();
    SetSmallImages(m_smallSystem);
    SetLargeImages(m_largeSystem);
    SetShowColumnHeaders(true);
    SetHideSelection(false);
    SetReadOnly(false);
    SetSortType(stNone);
    SetFullDrag(true);
    OnInfoTip = [](TObject*, TListItem* item, AnsiString& tip) {
        if (FileDescBase* desc = DescOf(item))
            tip = desc->GetHint();
    };
    // A missing entry has no file to rename.
    OnEditing = [](TObject*, TListItem* item, bool& allow) { allow = !IsMissing(item); };
    // A row owns its descriptor, so any way of deleting a row frees it here. Code that still needs
    // something from the descriptor, such as the path, must read it before deleting the row.
    OnDeletion = [](TObject*, TListItem* item) {
        delete DescOf(item);
        item->SetData(nullptr);
    };
    HMODULE module = GetModuleHandleA(nullptr);
    m_upGlyph = static_cast<HBITMAP>(LoadImageA(module, "BMP_LVUP", IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
    m_downGlyph = static_cast<HBITMAP>(LoadImageA(module, "BMP_LVDOWN", IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
    m_blackPen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    m_whitePen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
}

TFileListView::~TFileListView()
{
    // The timer goes first, so that no thumbnail tick can reach rows or descriptors that are being
    // torn down.
    delete m_timer;
    m_timer = nullptr;
    // The descriptors go with their items (the view's own deletion handler runs for each).
    Items()->Clear();
    // The view lets go of the image lists before they are deleted, so it does not keep pointers to
    // freed objects.
    SetLargeImages(nullptr);
    SetSmallImages(nullptr);
    delete m_cells;
    delete m_largeSystem;
    delete m_smallSystem;
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(m_upGlyph), static_cast<HGDIOBJ>(m_downGlyph),
                           static_cast<HGDIOBJ>(m_blackPen), static_cast<HGDIOBJ>(m_whitePen)})
        if (object)
            DeleteObject(object);
    if (m_dc)
        DeleteDC(m_dc);
    if (m_desktop)
        m_desktop->Release();
}

void TFileListView::EndInit()
{
    // Asking for the header creates the window while m_loading is still true, so CreateWnd leaves
    // the columns alone and they are built once, by the next line. From the moment the flag is
    // cleared, property changes act on the list directly.
    HeaderHandle();
    BuildColumns();
    m_loading = false;
}

HWND TFileListView::HeaderHandle()
{
    // The header is a child of the list window and dies with it, so the cached handle is checked
    // and fetched again when it is stale.
    if (!m_header || !IsWindow(m_header))
        m_header = reinterpret_cast<HWND>(SendMessageA(Handle(), LVM_GETHEADER, 0, 0));
    return m_header;
}

void TFileListView::CreateWnd()
{
    TCustomListView::CreateWnd();
    if (!HandleAllocated())
        return;
    // The cached header belonged to the previous window.
    m_header = nullptr;
    // A new window: the rows came back with stored texts; columns and callbacks again.
    for (int i = 0; i < Items()->Count(); ++i)
        SetCallbacks(Items()->Item(i));
    if (!m_loading) {
        m_shown.clear();
        BuildColumns();
    }
}

// ---- Columns ----------------------------------------------------------------------------------

void TFileListView::BuildColumns()
{
    // Creating the window can run CreateWnd, which may call this method in turn. Columns made that
    // way are recorded in m_shown, so the loop below removes them before the set is built again.
    HandleNeeded();
    while (!m_shown.empty()) {
        // Deleting at position 0 each time keeps m_shown and the control in step, since the
        // remaining columns move up after each removal.
        SendMessageA(Handle(), LVM_DELETECOLUMN, 0, 0);
        m_shown.erase(m_shown.begin());
    }
    for (int kind = 0; kind < kFileColumnCount; ++kind)
        if (ColumnVisible(static_cast<TFileColumn>(kind)))
            InsertColumn(kind, static_cast<int>(m_shown.size()));
    UpdateSortGlyphs();
}

void TFileListView::InsertColumn(int kind, int position)
{
    LVCOLUMNA column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = kind == fcSize ? LVCFMT_RIGHT : LVCFMT_LEFT;
    column.cx = m_widths[static_cast<std::size_t>(kind)];
    column.pszText = const_cast<char*>(ColumnCaption(kind).c_str());
    // The sub-item number is the column kind and not the position. GetDisplayInfo can therefore
    // choose the text by kind, whichever columns are hidden.
    column.iSubItem = kind;
    const auto at = static_cast<int>(
        SendMessageA(Handle(), LVM_INSERTCOLUMNA, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(&column)));
    if (at < 0)
        return;
    // The control reports where the column really landed, and m_shown records the kind at that
    // place, because ColumnClick and UpdateSortGlyphs translate between the two.
    m_shown.insert(m_shown.begin() + std::min<int>(at, static_cast<int>(m_shown.size())), kind);
    // A new column's sub-items start without text: they are asked for on demand too.
    if (kind != fcName) {
        for (int row = 0; row < Items()->Count(); ++row) {
            LVITEMA text{};
            text.iSubItem = kind;
            text.pszText = LPSTR_TEXTCALLBACKA;
            SendMessageA(Handle(), LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&text));
        }
    }
}

void TFileListView::SetColumnVisible(TFileColumn column, bool visible)
{
    // The name column cannot be switched, so it keeps position 0 and the others are counted from
    // 1.
    if (column == fcName || m_visible[column] == visible)
        return;
    m_visible[column] = visible;
    const auto shownAt = std::find(m_shown.begin(), m_shown.end(), static_cast<int>(column));
    if (m_loading || !HandleAllocated())
        return;
    if (visible && shownAt == m_shown.end()) {
        // The new column goes behind the visible kinds that precede it. With name, size and date
        // shown, switching on the type finds size before it and gets position 2, between size and
        // date.
        int position = 1;
        for (int kind = fcSize; kind < column; ++kind)
            if (std::find(m_shown.begin(), m_shown.end(), kind) != m_shown.end())
                ++position;
        InsertColumn(column, position);
        if (ColumnOfCategory(m_sortCat) == column)
            UpdateSortGlyphs();
    } else if (!visible && shownAt != m_shown.end()) {
        const auto position = static_cast<WPARAM>(shownAt - m_shown.begin());
        // The width is read before the column disappears, so that showing it again brings back the
        // width the user had set.
        m_widths[column] = static_cast<int>(SendMessageA(Handle(), LVM_GETCOLUMNWIDTH, position, 0));
        SendMessageA(Handle(), LVM_DELETECOLUMN, position, 0);
        m_shown.erase(shownAt);
    }
    Invalidate();
}

// ---- Properties -------------------------------------------------------------------------------

void TFileListView::SetPath(const std::string& path)
{
    // During loading the path is just stored as given; nothing is listed yet.
    if (m_loading) {
        m_path = path;
        return;
    }
    if (path.empty())
        return;
    // The path is kept even when the shell cannot parse it. In that case the rows stay as they
    // were, and ListSource will try the same path again later.
    m_path = AddTrailingBackslash(path);
    LPITEMIDLIST list = nullptr;
    if (!m_desktop || m_desktop->ParseDisplayName(nullptr, nullptr, path.c_str(), nullptr, &list, nullptr) != S_OK) {
        ILFree(list);
        return;
    }
    FillFromFolder(list);
    ILFree(list);
}

void TFileListView::SetUseAlbum(bool useAlbum)
{
    if (m_useAlbum == useAlbum)
        return;
    m_useAlbum = useAlbum;
    if (m_loading)
        return;
    ListSource();
}

// Lists the album or the folder of Path again.
void TFileListView::ListSource()
{
    // The album wins over the path while it is in use. For a folder, a path that no longer parses
    // leaves the present rows standing, whereas an empty path clears them.
    if (m_useAlbum) {
        FillFromAlbum();
        return;
    }
    LPITEMIDLIST list = nullptr;
    if (!m_path.empty() && m_desktop &&
        m_desktop->ParseDisplayName(nullptr, nullptr, m_path.c_str(), nullptr, &list, nullptr) == S_OK)
        FillFromFolder(list);
    else if (m_path.empty())
        Items()->Clear();
    ILFree(list);
}

void TFileListView::SetItemArrangement(TListArrangement arrangement)
{
    if (m_arrangement == arrangement)
        return;
    m_arrangement = arrangement;
    Arrange(m_arrangement);
}

void TFileListView::SetTypeFilter(int filter)
{
    if (m_typeFilter == filter)
        return;
    m_typeFilter = filter;
    // The filter is applied while rows are made, so a change needs a new listing; hiding or
    // showing existing rows would not bring back items refused earlier.
    if (HandleAllocated())
        ListSource();
}

void TFileListView::SetSortCat(GFileSortCriterion category)
{
    if (m_sortCat == category)
        return;
    m_sortCat = category;
    Sort();
    UpdateSortGlyphs();
    if (OnSortChange)
        OnSortChange(this);
}

void TFileListView::SetSortForward(bool forward)
{
    if (m_sortForward == forward)
        return;
    m_sortForward = forward;
    Sort();
    UpdateSortGlyphs();
    if (OnSortChange)
        OnSortChange(this);
}

void TFileListView::SetViewStyle(TViewStyle style)
{
    if (style == ViewStyle())
        return;
    TCustomListView::SetViewStyle(style);
    UpdateSortGlyphs();
}

// ---- Thumbnail cells --------------------------------------------------------------------------

void TFileListView::ApplyCellSize()
{
    // A thumbnail of 100 by 80 with a border of 4 gives a cell of 108 by 88, or 108 by 100 with
    // the info line. The image list is kept at 1 by 1 or larger even for a size of zero.
    const int width = m_thumbWidth + 2 * m_thumbBorder;
    const int height = m_thumbHeight + 2 * m_thumbBorder + (m_showMedia ? kMediaLineHeight : 0);
    m_cells->SetSize(std::max(width, 1), std::max(height, 1));
    m_cells->Handle();
    if (m_thumbnailView) {
        SetLargeImages(m_cells);
        SetIconSpacing();
    }
}

void TFileListView::SetIconSpacing()
{
    if (!HandleAllocated())
        return;
    // The spacing leaves room around the cell for the gap and the label below it. The same 100 by
    // 80 thumbnail with border 4 gets a grid of 130 by 124, or 130 by 136 with the info line.
    const int cx = m_thumbWidth + 2 * m_thumbBorder + 22;
    const int cy = m_thumbHeight + 2 * m_thumbBorder + 36 + (m_showMedia ? kMediaLineHeight : 0);
    SendMessageA(Handle(), LVM_SETICONSPACING, 0, MAKELPARAM(cx, cy));
}

void TFileListView::SetThumbWidth(int width)
{
    // An unchanged value returns early, because a real change is costly: the listing is made
    // again, which discards the descriptors with their thumbnails and starts a new pass at the new
    // size. The other cell properties work the same way.
    if (m_thumbWidth == width)
        return;
    m_thumbWidth = width;
    ApplyCellSize();
    if (!m_loading)
        ListSource();
}

void TFileListView::SetThumbHeight(int height)
{
    if (m_thumbHeight == height)
        return;
    m_thumbHeight = height;
    ApplyCellSize();
    if (!m_loading)
        ListSource();
}

void TFileListView::SetThumbBorder(int border)
{
    if (m_thumbBorder == border)
        return;
    m_thumbBorder = border;
    ApplyCellSize();
    if (!m_loading)
        ListSource();
}

void TFileListView::SetShowMedia(bool show)
{
    if (m_showMedia == show)
        return;
    m_showMedia = show;
    ApplyCellSize();
    if (!m_loading)
        ListSource();
}

void TFileListView::SetThumbnailView(bool on)
{
    if (m_thumbnailView == on)
        return;
    m_thumbnailView = on;
    if (on) {
        SetColor(clAppWorkSpace);
        SetIconSpacing();
        SetLargeImages(m_cells);
        SetViewStyle(vsIcon);
    } else {
        SetLargeImages(m_largeSystem);
        // The base method is called directly, because the override in this class returns at once
        // when the style is the current one.
        TCustomListView::SetViewStyle(ViewStyle());
        // A spacing of -1 makes the control go back to its default icon spacing.
        if (HandleAllocated())
            SendMessageA(Handle(), LVM_SETICONSPACING, 0, static_cast<LPARAM>(-1));
        SetColor(clWindow);
    }
    Sort();
    Arrange(m_arrangement);
}

// ---- Listing ----------------------------------------------------------------------------------

void TFileListView::FillFromFolder(LPCITEMIDLIST folder)
{
    Items()->BeginUpdate();
    EnumerateFolder(folder);
    // The rows have been filled and sorted by now, so the row selected further down is the first
    // in sort order and not the first the shell delivered.
    Items()->EndUpdate();
    if (!m_path.empty()) {
        char name[MAX_PATH] = "";
        // The shell's own spelling of the folder replaces the one that was typed or stored.
        if (m_desktop->GetDisplayNameOf(folder, SHGDN_FORPARSING, name, sizeof name) == S_OK)
            m_path = name;
    }
    if (!m_useAlbum && Items()->Count() > 0) {
        TListItem* first = Items()->Item(0);
        SetSelected(first);
        first->SetFocused(true);
        first->MakeVisible(false);
    }
}

void TFileListView::EnumerateFolder(LPCITEMIDLIST folderList)
{
    // In album mode a folder change updates the path but leaves the album's rows alone.
    if (m_useAlbum)
        return;
    if (m_path.empty()) {
        Items()->Clear();
        return;
    }
    HourglassOfFileList hourglass;
    IShellFolder* folder = nullptr;
    IEnumIDList* items = nullptr;
    // A folder that cannot be bound or read is listed empty: the callers are change handlers of
    // the trees, where a failure has nowhere to go.
    if (m_desktop->BindToObject(folderList, nullptr, &folder) != S_OK ||
        folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, &items) != S_OK) {
        if (folder)
            folder->Release();
        Items()->Clear();
        return;
    }
    Items()->Clear();
    int position = 0;
    LPITEMIDLIST item = nullptr;
    ULONG fetched = 0;
    while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
        // AddItem takes over the item, so the loop does not free it. The position advances just
        // for accepted items, which keeps the insert positions free of gaps when the filter
        // refuses some.
        if (AddItem(item, folderList, position, folder))
            ++position;
        item = nullptr;
    }
    items->Release();
    folder->Release();
    AfterListing();
}

void TFileListView::AfterListing()
{
    // Starting the pass before the sort does no harm: its ticks arrive through the message loop,
    // after this method has returned, so the pass walks the rows in sorted order.
    StartThumbnails();
    Sort();
    UpdateSortGlyphs();
    Arrange(m_arrangement);
}

void TFileListView::FillFromAlbum()
{
    if (!m_useAlbum)
        return;
    HourglassOfFileList hourglass;
    Items()->BeginUpdate();
    Items()->Clear();
    int position = 0;
    const AlbumPaths& paths = *m_album.Paths();
    // Every entry is listed: one that cannot be reached now as missing.
    for (int i = 0; i < paths.Count(); ++i)
        if (AddAlbumPath(paths.Get(i), position))
            ++position;
    Items()->EndUpdate();
    AfterListing();
}

TListItem* TFileListView::AddAlbumPath(const std::string& path, int position, std::string* resolved)
{
    LPITEMIDLIST folderList = nullptr, item = nullptr;
    IShellFolder* folder = nullptr;
    std::string found;
    // A path the shell cannot resolve becomes a missing entry, and `resolved` is then left
    // untouched. AddFile relies on this to know whether there is a spelling from disk.
    if (!ResolveFile(path, folderList, folder, item, found))
        return AddMissing(path, position);
    // The item passes to AddItem here, while the folder object and the folder's list remain this
    // method's to release.
    TListItem* added = AddItem(item, folderList, position, folder);
    folder->Release();
    ILFree(folderList);
    if (resolved)
        *resolved = found;
    return added;
}

TListItem* TFileListView::AddMissing(const std::string& path, int position)
{
    // Without a factory nothing is listed, the missing as little as the found.
    if (!DescFactory)
        return nullptr;
    auto* desc = new MissingPictureDesc(m_dc, path);
    if (!PassesFilter(*desc)) {
        delete desc;
        return nullptr;
    }
    TListItem* listItem = Items()->Insert(position);
    listItem->SetData(desc);
    SetCallbacks(listItem);
    return listItem;
}

bool TFileListView::ResolveFile(const std::string& path, LPITEMIDLIST& folderList, IShellFolder*& folder,
                                LPITEMIDLIST& item, std::string& resolved) const
{
    // On success the caller owns all three results: it releases the folder, frees the folder list
    // and either frees the item or passes it to AddItem. On failure everything acquired so far is
    // released and the results are null. Paths without a backslash, or ending in one, are refused
    // because they name no file within a folder.
    folderList = item = nullptr;
    folder = nullptr;
    const std::size_t slash = path.find_last_of('\\');
    if (!m_desktop || slash == std::string::npos || slash + 1 >= path.size())
        return false;
    // A drive root keeps its backslash.
    const std::string folderPath = path.substr(0, slash == 2 ? 3 : slash);
    LPITEMIDLIST absolute = nullptr;
    if (m_desktop->ParseDisplayName(nullptr, nullptr, folderPath.c_str(), nullptr, &folderList, nullptr) != S_OK ||
        m_desktop->BindToObject(folderList, nullptr, &folder) != S_OK ||
        m_desktop->ParseDisplayName(nullptr, nullptr, path.c_str(), nullptr, &absolute, nullptr) != S_OK ||
        !(item = LastItemOfList(absolute))) {
        if (folder)
            folder->Release();
        folder = nullptr;
        ILFree(folderList);
        ILFree(absolute);
        folderList = nullptr;
        return false;
    }
    resolved = lwplatform::PathOfIdList(absolute);
    ILFree(absolute);
    return true;
}

bool TFileListView::PassesFilter(const FileDescBase& desc) const
{
    // The descriptor must have its info loaded, since HasImageInfo decides between picture and
    // other file. The hidden flag is an extra condition on top of the kind: with the folder and
    // picture bits set but not the hidden bit, a visible picture passes and a hidden one is
    // refused.
    if (m_typeFilter == kFilterAll)
        return true;
    const bool isFolder = desc.IsFolder();
    // An album entry that cannot be reached is one of its pictures.
    const bool isPicture = desc.HasImageInfo() || dynamic_cast<const MissingPictureDesc*>(&desc) != nullptr;
    if (isFolder && !(m_typeFilter & kFilterFolders))
        return false;
    if (isPicture && !(m_typeFilter & kFilterPictures))
        return false;
    if (!isFolder && !isPicture && !(m_typeFilter & kFilterOthers))
        return false;
    if ((desc.GetAttributes() & FILE_ATTRIBUTE_HIDDEN) && !(m_typeFilter & kFilterHidden))
        return false;
    return true;
}

TListItem* TFileListView::AddItem(LPITEMIDLIST item, LPCITEMIDLIST folderList, int position, IShellFolder* folder)
{
    // Takes over `item` but not `folderList` or `folder`. Without a factory it frees the item
    // itself; otherwise the item goes to the descriptor, which the row owns once the filter has
    // accepted it.
    if (!DescFactory) {
        ILFree(item);
        return nullptr;
    }
    FileDescBase* desc = DescFactory(m_dc, folderList, item);
    if (!desc)
        return nullptr;
    char name[MAX_PATH] = "";
    if (folder && folder->GetDisplayNameOf(item, SHGDN_NORMAL, name, sizeof name) == S_OK)
        desc->SetDisplayName(name);
    // The info has to be read before the filter looks at the descriptor.
    desc->LoadInfo();
    if (!PassesFilter(*desc)) {
        delete desc;
        return nullptr;
    }
    TListItem* listItem = Items()->Insert(position);
    listItem->SetData(desc);
    SetCallbacks(listItem);
    return listItem;
}

void TFileListView::SetCallbacks(TListItem* item)
{
    // Rows store no texts or icons of their own: the control asks for them when painting, and
    // GetDisplayInfo answers from the descriptor. A changed descriptor therefore needs just a
    // repaint. Without a window there is nothing to set, and CreateWnd does it for the existing
    // rows later.
    if (!item || !HandleAllocated())
        return;
    const int row = item->Index();
    LVITEMA entry{};
    entry.mask = LVIF_TEXT | LVIF_IMAGE;
    entry.iItem = row;
    entry.pszText = LPSTR_TEXTCALLBACKA;
    entry.iImage = I_IMAGECALLBACK;
    SendMessageA(Handle(), LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&entry));
    for (int sub = 1; sub < kFileColumnCount; ++sub) {
        LVITEMA text{};
        text.iSubItem = sub;
        text.pszText = LPSTR_TEXTCALLBACKA;
        SendMessageA(Handle(), LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&text));
    }
}

// ---- Adding and removing files ----------------------------------------------------------------

void TFileListView::BeginUpdate()
{
    // Holds back the album's own change handling during a series of additions. EndUpdate must
    // follow, and it also sorts and arranges once for the whole series.
    m_album.Paths()->BeginUpdate();
}

void TFileListView::EndUpdate()
{
    Sort();
    Arrange(m_arrangement);
    m_album.Paths()->EndUpdate();
}

TListItem* TFileListView::AddFile(const std::string& path)
{
    // A path already in the album is not added twice, and null is returned for it. Null can also
    // mean that the filter refused the row or that there is no factory; the path has then still
    // joined the album.
    if (m_album.Paths()->IndexOf(path) >= 0)
        return nullptr;
    std::string resolved;
    TListItem* added = AddAlbumPath(path, Items()->Count(), &resolved);
    // The album keeps the spelling on disk when the shell found the file.
    m_album.Paths()->Add(resolved.empty() ? path : resolved);
    StartThumbnails();
    return added;
}

TListItem* TFileListView::AddFilteredFile(const std::string& path)
{
    if (m_album.Paths()->IndexOf(path) >= 0)
        return nullptr;
    LPITEMIDLIST folderList = nullptr, item = nullptr;
    IShellFolder* folder = nullptr;
    std::string resolved;
    if (!ResolveFile(path, folderList, folder, item, resolved))
        return nullptr;
    TListItem* added = AddItem(item, folderList, Items()->Count(), folder);
    // Unlike AddFile, this records the path only when a row was made, so files that are refused by
    // the filter or cannot be found stay out of the album.
    if (added)
        m_album.Paths()->Add(resolved);
    folder->Release();
    ILFree(folderList);
    return added;
}

bool TFileListView::AddPictureFile(const std::string& path)
{
    if (!DescFactory)
        return false;
    // The answer concerns whether the file was turned down as no picture. A path already in the
    // album, or one that cannot be resolved, adds nothing yet returns true.
    if (m_album.Paths()->IndexOf(path) >= 0)
        return true;
    LPITEMIDLIST folderList = nullptr, item = nullptr;
    IShellFolder* folder = nullptr;
    std::string resolved;
    if (!ResolveFile(path, folderList, folder, item, resolved))
        return true;
    bool isPicture = false;
    // The probe works on a clone of the item, because a descriptor takes its item over and the
    // original is still needed for the real row. When the file is no picture, the original is
    // freed below.
    if (FileDescBase* probe = DescFactory(m_dc, folderList, ILClone(item))) {
        char name[MAX_PATH] = "";
        if (folder->GetDisplayNameOf(item, SHGDN_NORMAL, name, sizeof name) == S_OK)
            probe->SetDisplayName(name);
        probe->LoadInfo();
        isPicture = probe->HasImageInfo();
        delete probe;
    }
    if (isPicture) {
        if (AddItem(item, folderList, Items()->Count(), folder))
            m_album.Paths()->Add(resolved);
    } else {
        ILFree(item);
    }
    folder->Release();
    ILFree(folderList);
    return isPicture;
}

void TFileListView::RemoveItem(TListItem* item)
{
    if (!item)
        return;
    // The path is read while the row still has its descriptor, because deleting the row frees it.
    // A path that is not in the album gives -1 and just the row goes.
    const int index = m_album.Paths()->IndexOf(PathOf(item));
    if (index >= 0)
        m_album.Paths()->Delete(index);
    item->Delete();
}

void TFileListView::DeleteItem(TListItem* item)
{
    // Takes the row away and leaves the album unchanged, in contrast to RemoveItem.
    if (item)
        item->Delete();
}

void TFileListView::Clear()
{
    Items()->BeginUpdate();
    Items()->Clear();
    Items()->EndUpdate();
    m_album.Paths()->BeginUpdate();
    m_album.Paths()->Clear();
    m_album.Paths()->EndUpdate();
}

FileDescBase* TFileListView::DescOf(const TListItem* item)
{
    return item ? static_cast<FileDescBase*>(item->Data()) : nullptr;
}

std::string TFileListView::PathOf(const TListItem* item)
{
    const FileDescBase* desc = DescOf(item);
    if (!desc)
        return std::string();
    // A missing entry has no item list to derive a path from, so its stored path is returned.
    if (const auto* missing = dynamic_cast<const MissingPictureDesc*>(desc))
        return missing->Path();
    return lwplatform::PathOfIdList(desc->GetAbsoluteList());
}

bool TFileListView::IsMissing(const TListItem* item)
{
    return dynamic_cast<const MissingPictureDesc*>(DescOf(item)) != nullptr;
}

// ---- Sorting ----------------------------------------------------------------------------------

int TFileListView::SortCompare(LPARAM first, LPARAM second, LPARAM sort)
{
    const auto* a = reinterpret_cast<const TListItem*>(first);
    const auto* b = reinterpret_cast<const TListItem*>(second);
    if (!a || !b)
        return 0;
    const FileDescBase* da = DescOf(a);
    const FileDescBase* db = DescOf(b);
    // Rows without a descriptor come before rows with one, whatever the sort direction.
    if (!da)
        return -1;
    if (!db)
        return 1;
    // Unpacks what Sort packed: the category above the low 16 bits, the direction in them.
    return da->Compare(db, static_cast<unsigned>(sort >> 16), (sort & 0xFFFF) != 0);
}

void TFileListView::Sort()
{
    if (Items()->Count() < 2)
        return;
    // A category value of 2 sorted forward gives 0x20001, and backward 0x20000.
    const LPARAM sort = (static_cast<LPARAM>(m_sortCat) << 16) | (m_sortForward ? 1 : 0);
    CustomSort(SortCompare, sort);
}

void TFileListView::ColumnClick(int column)
{
    if (column < 0 || column >= static_cast<int>(m_shown.size()))
        return;
    // The control reports a column position, which m_shown turns into a kind. With the size column
    // hidden, position 1 is the type column and sorts by type.
    const GFileSortCriterion category = kColumnCategory[static_cast<std::size_t>(m_shown[static_cast<std::size_t>(column)])];
    // A second click on the same column reverses the order; a click on another column keeps the
    // present direction.
    if (category == m_sortCat)
        m_sortForward = !m_sortForward;
    m_sortCat = category;
    Sort();
    UpdateSortGlyphs();
    if (OnSortChange)
        OnSortChange(this);
}

void TFileListView::UpdateSortGlyphs()
{
    if (!HandleAllocated() || !HeaderHandle())
        return;
    const int kind = ColumnOfCategory(m_sortCat);
    const auto shownAt = std::find(m_shown.begin(), m_shown.end(), kind);
    // Stays -1 when the sort category has no column or its column is hidden, so no header item is
    // treated as the sorted one.
    const int sorted = kind < 0 || shownAt == m_shown.end() ? -1 : static_cast<int>(shownAt - m_shown.begin());
    const auto count = static_cast<int>(SendMessageA(m_header, HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        HDITEMA item{};
        item.mask = HDI_FORMAT;
        SendMessageA(m_header, HDM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        item.mask = HDI_FORMAT | HDI_BITMAP;
        if (i == sorted) {
            item.hbm = m_sortForward ? m_downGlyph : m_upGlyph;
            item.fmt |= 0xA000;
            if ((item.fmt & HDF_JUSTIFYMASK) == HDF_LEFT)
                item.fmt |= HDF_BITMAP_ON_RIGHT;
        } else {
            item.hbm = nullptr;
            item.fmt &= ~0x3000;
        }
        SendMessageA(m_header, HDM_SETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
}

// ---- Thumbnails -------------------------------------------------------------------------------

void TFileListView::StartThumbnails()
{
    if (!m_timer) {
        m_timer = new TTimer(nullptr);
        m_timer->SetEnabled(false);
        m_timer->SetInterval(kThumbnailInterval);
        m_timer->OnTimer = [this](TObject*) { ThumbnailTimer(); };
    }
    // Each start goes back to row 0, also when a pass is under way, so rows inserted before the
    // current index are not passed over.
    m_nextThumbnail = 0;
    if (!m_timer->Enabled())
        m_timer->SetEnabled(true);
}

void TFileListView::ReloadItem(TListItem* item)
{
    FileDescBase* desc = DescOf(item);
    if (!desc)
        return;
    // A file that takes long to read keeps the window painted meanwhile.
    lwplatform::BusyWork busy;
    // The info is read again first, so that the thumbnail is made from the file as it is now. The
    // whole row is repainted, because its texts may have changed along with the picture.
    desc->LoadInfo();
    desc->MakeThumbnail(m_thumbWidth, m_thumbHeight);
    if (HandleAllocated()) {
        RECT bounds{};
        bounds.left = LVIR_BOUNDS;
        if (SendMessageA(Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(item->Index()), reinterpret_cast<LPARAM>(&bounds)))
            InvalidateRect(Handle(), &bounds, FALSE);
    }
}

void TFileListView::ThumbnailTimer()
{
    // Items removed while the pass runs leave the index at or beyond the count: the pass ends.
    while (m_nextThumbnail < Items()->Count()) {
        // The index moves on before the work, so a row that yields no thumbnail is not tried again
        // in this pass.
        TListItem* item = Items()->Item(m_nextThumbnail++);
        FileDescBase* desc = DescOf(item);
        bool made = false;
        if (desc) {
            lwplatform::BusyWork busy;
            made = desc->MakeThumbnail(m_thumbWidth, m_thumbHeight);
        }
        if (made) {
            if (HandleAllocated()) {
                RECT icon{};
                icon.left = LVIR_ICON;
                if (SendMessageA(Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(item->Index()),
                                 reinterpret_cast<LPARAM>(&icon)))
                    InvalidateRect(Handle(), &icon, FALSE);
                UpdateWindow(Handle());
            }
            // One thumbnail per tick lets input and painting in between. Rows that make none cost
            // no tick: if rows 0 to 2 give nothing and row 3 does, the first tick handles all four
            // and stops there.
            break;
        }
    }
    if (m_nextThumbnail >= Items()->Count())
        m_timer->SetEnabled(false);
}

// ---- Notifications ----------------------------------------------------------------------------

void TFileListView::GetDisplayInfo(NMLVDISPINFOA& info)
{
    TListItem* item = info.item.lParam ? reinterpret_cast<TListItem*>(info.item.lParam) : Items()->Item(info.item.iItem);
    // The pointer is looked up among the present rows before it is used, since it could belong to
    // a row that is gone; in that case the row number decides.
    if (Items()->IndexOf(item) < 0)
        item = Items()->Item(info.item.iItem);
    FileDescBase* desc = DescOf(item);
    if (!desc)
        return;
    if (info.item.mask & LVIF_TEXT) {
        AnsiString text;
        // Each sub-item shows the text of its own kind, wherever its column stands.
        switch (info.item.iSubItem) {
        case fcName: text = desc->GetDisplayName(); break;
        case fcSize: text = desc->GetSizeText(); break;
        case fcType: text = desc->GetTypeText(); break;
        case fcDate: text = desc->GetDateText(); break;
        case fcMedia: text = desc->GetDimensionsText(); break;
        case fcDesc: text = desc->GetDescription(); break;
        default: break;
        }
        CopyListText(info.item.pszText, info.item.cchTextMax, text);
    }
    if ((info.item.mask & LVIF_IMAGE) && info.item.iSubItem == 0)
        info.item.iImage = desc->GetIconIndex();
}

bool TFileListView::CustomDraw(TMessage& message)
{
    auto& draw = *reinterpret_cast<NMLVCUSTOMDRAW*>(message.LParam);
    const bool thumbnails = m_thumbnailView && ViewStyle() == vsIcon;
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        // Without this answer the control would not send the per-item stage, and neither the
        // thumbnails nor the colours below would be drawn.
        message.Result = CDRF_NOTIFYITEMDRAW;
        return true;
    case CDDS_ITEMPREPAINT:
        if (thumbnails) {
            DrawThumbnailItem(draw);
            // The cell has been painted in full, so the control must not draw its own icon and
            // label over it.
            message.Result = CDRF_SKIPDEFAULT;
            return true;
        }
        if (FileDescBase* desc = DescOf(reinterpret_cast<TListItem*>(draw.nmcd.lItemlParam))) {
            if (dynamic_cast<const MissingPictureDesc*>(desc)) {
                // The missing entry's mark in the views without thumbnails: its text in red.
                draw.clrText = MissingPictureDesc::kMarkColour;
                // Tells the control to pick up the colours changed in the structure.
                message.Result = CDRF_NEWFONT;
                return true;
            }
            if (desc->HasImageInfo()) {
                draw.clrTextBk = kPictureTint;
                message.Result = CDRF_NEWFONT;
                return true;
            }
        }
        message.Result = CDRF_DODEFAULT;
        return true;
    default:
        message.Result = CDRF_DODEFAULT;
        return true;
    }
}

void TFileListView::DrawThumbnailItem(NMLVCUSTOMDRAW& draw)
{
    const auto row = static_cast<int>(draw.nmcd.dwItemSpec);
    HDC dc = draw.nmcd.hdc;
    char text[261] = "";
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
    item.iItem = row;
    item.stateMask = 0x0F;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    // The label is a callback text, so this request comes back through GetDisplayInfo, which fills
    // the buffer.
    if (!SendMessageA(Handle(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)))
        return;
    RECT icon{}, label{}, client{};
    icon.left = LVIR_ICON;
    label.left = LVIR_LABEL;
    SendMessageA(Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&icon));
    SendMessageA(Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&label));
    GetClientRect(Handle(), &client);
    // Cells that lie wholly above or below the visible area are not painted.
    if (icon.top > client.bottom || label.bottom < client.top)
        return;
    TListItem* listItem = reinterpret_cast<TListItem*>(item.lParam);
    FileDescBase* desc = Items()->IndexOf(listItem) >= 0 ? DescOf(listItem) : nullptr;
    const bool selected = (item.state & (LVIS_SELECTED | LVIS_DROPHILITED)) != 0;
    // The highlight colours are kept for a selection in a view that has the focus. A selected cell
    // in an unfocused view gets the button face colour behind its label.
    const bool active = selected && GetFocus() == Handle();
    const bool focused = (item.state & LVIS_FOCUSED) != 0;

    COLORREF textColour = ColorToRGB(clBtnText);
    if (active) {
        FillRectColour(dc, label, ColorToRGB(clHighlight));
        textColour = ColorToRGB(clHighlightText);
    } else if (selected) {
        FillRectColour(dc, label, ColorToRGB(clBtnFace));
    } else {
        FillRectColour(dc, label, desc && desc->HasImageInfo() ? kPictureTint : RGB(255, 255, 255));
    }
    if (focused)
        DrawFocusRect(dc, &label);
    FillRectColour(dc, icon, ColorToRGB(active ? clHighlight : clBtnFace));
    RaisedFrame(dc, icon, m_whitePen, m_blackPen);
    if (!desc || !desc->DrawThumbnail(icon.left, icon.top, icon.right, icon.bottom, active, m_showMedia, dc)) {
        int width = 32, height = 32;
        ImageList_GetIconSize(lwplatform::SystemLargeIconList(), &width, &height);
        // The icon is centred in the cell: in one 108 wide, a 32 pixel icon starts 38 pixels from
        // the left.
        const int x = icon.left + (icon.right - icon.left - width) / 2;
        const int y = icon.top + (icon.bottom - icon.top - height) / 2;
        const bool hidden = desc && (desc->GetAttributes() & FILE_ATTRIBUTE_HIDDEN);
        ImageList_Draw(lwplatform::SystemLargeIconList(), desc ? desc->GetIconIndex() : lwplatform::IconOtherFile, dc,
                       x, y, ILD_TRANSPARENT | (active || hidden ? ILD_SELECTED : 0));
    }
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, textColour);
    RECT textRect = label;
    DrawTextA(dc, text, -1, &textRect, kThumbnailLabelFormat);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    // The focus rectangle lies on the label's edge pixels, where the raised frame would paint over
    // it.
    if (!focused)
        RaisedFrame(dc, label, m_whitePen, m_blackPen);
}

void TFileListView::WndProc(TMessage& message)
{
    // Notifications that the list view sends to its parent are reflected back as CN_NOTIFY,
    // whereas those of the header, a child of the list, arrive as plain WM_NOTIFY further down.
    if (message.Msg == CN_NOTIFY && message.LParam) {
        const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
        switch (header->code) {
        case NM_CUSTOMDRAW:
            if (header->hwndFrom == Handle() && CustomDraw(message))
                return;
            break;
        case LVN_GETDISPINFOA:
            if (header->hwndFrom == Handle()) {
                GetDisplayInfo(*reinterpret_cast<NMLVDISPINFOA*>(message.LParam));
                message.Result = 0;
                return;
            }
            break;
        case LVN_COLUMNCLICK:
            ColumnClick(reinterpret_cast<const NMLISTVIEW*>(header)->iSubItem);
            message.Result = 0;
            return;
        case LVN_ENDLABELEDITA: {
            const auto* info = reinterpret_cast<const NMLVDISPINFOA*>(header);
            auto* item = reinterpret_cast<TListItem*>(info->item.lParam);
            // A null text means that the user cancelled the edit. The row is checked as well,
            // since the handler must not get one that has been removed.
            if (OnEdited && info->item.pszText && Items()->IndexOf(item) >= 0) {
                AnsiString text(info->item.pszText);
                const TLVEditedEvent handler = OnEdited;
                handler(this, item, text);
            }
            // The caption is always the descriptor's name: renaming is the handler's task.
            message.Result = FALSE;
            return;
        }
        default:
            break;
        }
    }
    if (message.Msg == WM_NOTIFY && message.LParam) {
        const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
        if (header->hwndFrom && header->hwndFrom == m_header &&
            (header->code == HDN_ENDTRACKA || header->code == HDN_ENDDRAG)) {
            // The base handles the new column width or order first, so that the redraw after it
            // uses the new layout.
            TCustomListView::WndProc(message);
            if (HandleAllocated() && Items()->Count() > 0)
                SendMessageA(Handle(), LVM_REDRAWITEMS, 0, static_cast<LPARAM>(Items()->Count()));
            return;
        }
    }
    if (message.Msg == WM_SIZE && HandleAllocated()) {
        TCustomListView::WndProc(message);
        RECT client{};
        GetClientRect(Handle(), &client);
        if (client.right != m_arrangedWidth || client.bottom != m_arrangedHeight) {
            // The size is stored before arranging, because arranging can show or hide a scroll bar
            // and so cause another WM_SIZE. That nested message finds the stored size and arranges
            // again only if the client area really changed.
            m_arrangedWidth = client.right;
            m_arrangedHeight = client.bottom;
            Arrange(m_arrangement);
        }
        return;
    }
    TCustomListView::WndProc(message);
}
