// The file list view: a list view that shows the items of one shell folder, or the files of its
// own album, as report rows with up to six columns (Name, Size, Type, Date, Media, Desc), as list
// or icon entries, or as thumbnails. Each item carries a FileDescBase made by the user's factory;
// texts and icons are asked of it on demand (the list view stores none), it compares items for
// sorting and makes and draws the item's thumbnail. Thumbnails are made after every listing, one
// per tick of a 5 ms timer, so a folder shows at once with system icons.
//
// Users build the view in code: constructor, Parent and bounds, column widths and visibility, the
// list view's own settings, the view's properties, events, EndInit, then DescFactory.
#pragma once

#include "browser/Album.h"
#include "imageio/FileDesc.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/win32/WinShellFolder.h"

#include <array>
#include <string>
#include <vector>

// The path with "\" appended; the empty text and a path already ending in "\" stay as they are.
std::string AddTrailingBackslash(const std::string& path);

// The report columns, in their fixed order; a column's list-view sub-item number is its kind.
enum TFileColumn : int { fcName = 0, fcSize = 1, fcType = 2, fcDate = 3, fcMedia = 4, fcDesc = 5 };
constexpr int kFileColumnCount = 6;

// TypeFilter bits.
constexpr int kFilterFolders = 1;
constexpr int kFilterPictures = 2;
constexpr int kFilterHidden = 4;
constexpr int kFilterOthers = 8;
constexpr int kFilterAll = 15;

// The string ids of the column captions, in column order.
constexpr std::array<int, kFileColumnCount> kFileColumnCaptionIds = {49362, 49543, 50094, 49533, 49445, 49287};

// An album entry whose file cannot be reached now (moved away, deleted, on a disk that is not
// mounted): listed under its file name with a mark (a red cross in thumbnail view, red text in the
// other views, "Niet gevonden" as its type), so that the album shows everything it holds. It has no
// item id list; its path is the album's.
class MissingPictureDesc final : public FileDescBase {
public:
    MissingPictureDesc(HDC dc, std::string path);

    const std::string& Path() const { return m_path; }
    bool DrawThumbnail(int left, int top, int right, int bottom, bool selected, bool infoLine, HDC dc) override;
    AnsiString GetTypeText() const override;
    AnsiString GetDimensionsText() const override { return GetTypeText(); }
    AnsiString GetHint() const override;

    // The colour of the mark and of the entry's text.
    static constexpr COLORREF kMarkColour = 0x000000C0;

private:
    std::string m_path;
};

class TFileListView : public TCustomListView {
public:
    // Makes the descriptor of one item: the DC of the view, the folder's absolute list and the
    // item's list relative to it, which the descriptor takes over.
    using TDescFactory = FileDescBase* (*)(HDC dc, LPCITEMIDLIST folder, LPITEMIDLIST item);

    explicit TFileListView(TComponent* owner);
    ~TFileListView() override;
    AnsiString ClassName() const override { return "TFileListView"; }

    // Column widths, used when a column is (re)built; a column on screen keeps its own width.
    int CW_Name() const { return m_widths[fcName]; }
    int CW_Size() const { return m_widths[fcSize]; }
    int CW_Type() const { return m_widths[fcType]; }
    int CW_Date() const { return m_widths[fcDate]; }
    int CW_Media() const { return m_widths[fcMedia]; }
    int CW_Desc() const { return m_widths[fcDesc]; }
    void SetCW_Name(int width) { m_widths[fcName] = width; }
    void SetCW_Size(int width) { m_widths[fcSize] = width; }
    void SetCW_Type(int width) { m_widths[fcType] = width; }
    void SetCW_Date(int width) { m_widths[fcDate] = width; }
    void SetCW_Media(int width) { m_widths[fcMedia] = width; }
    void SetCW_Desc(int width) { m_widths[fcDesc] = width; }
    // Column visibility: inserts or removes the column at once (Name is always there).
    bool CVisible_Size() const { return m_visible[fcSize]; }
    bool CVisible_Type() const { return m_visible[fcType]; }
    bool CVisible_Date() const { return m_visible[fcDate]; }
    bool CVisible_Media() const { return m_visible[fcMedia]; }
    bool CVisible_Desc() const { return m_visible[fcDesc]; }
    void SetCVisible_Size(bool visible) { SetColumnVisible(fcSize, visible); }
    void SetCVisible_Type(bool visible) { SetColumnVisible(fcType, visible); }
    void SetCVisible_Date(bool visible) { SetColumnVisible(fcDate, visible); }
    void SetCVisible_Media(bool visible) { SetColumnVisible(fcMedia, visible); }
    void SetCVisible_Desc(bool visible) { SetColumnVisible(fcDesc, visible); }
    void SetColumnVisible(TFileColumn column, bool visible);
    bool ColumnVisible(TFileColumn column) const { return column == fcName || m_visible[column]; }
    // The kinds of the columns on screen, in their column order.
    const std::vector<int>& ShownColumns() const { return m_shown; }

    // The folder listed (Windows form). Setting one lists it: afterwards Path is the shell's
    // parsing name of the folder. An empty path changes nothing; a path the shell cannot parse
    // leaves the list as it is and Path holding the new text; a folder that cannot be read is
    // listed empty.
    const std::string& Path() const { return m_path; }
    void SetPath(const std::string& path);
    // True lists the album, false the Path again.
    bool UseAlbum() const { return m_useAlbum; }
    void SetUseAlbum(bool useAlbum);
    bool ThumbnailView() const { return m_thumbnailView; }
    void SetThumbnailView(bool on);
    TListArrangement ItemArrangement() const { return m_arrangement; }
    void SetItemArrangement(TListArrangement arrangement);
    int ThumbWidth() const { return m_thumbWidth; }
    int ThumbHeight() const { return m_thumbHeight; }
    int ThumbBorder() const { return m_thumbBorder; }
    void SetThumbWidth(int width);
    void SetThumbHeight(int height);
    void SetThumbBorder(int border);
    // The 12-pixel media line under each thumbnail.
    bool ShowMedia() const { return m_showMedia; }
    void SetShowMedia(bool show);
    int TypeFilter() const { return m_typeFilter; }
    void SetTypeFilter(int filter);
    GFileSortCriterion SortCat() const { return m_sortCat; }
    void SetSortCat(GFileSortCriterion category);
    // True: keys ascending with folders after files; false: descending with folders first.
    bool SortForward() const { return m_sortForward; }
    void SetSortForward(bool forward);
    // After SortCat, SortForward or a column click changed the order.
    TNotifyEvent OnSortChange;

    // Null until set; nothing is listed without it.
    TDescFactory DescFactory = nullptr;
    // The view's album: the source in album mode and the files added.
    Album* FAlbum() { return &m_album; }

    // Builds the columns and ends the loading state; called once after the properties are set.
    void EndInit();
    void FillFromAlbum();
    // A batch of additions: EndUpdate sorts and arranges.
    void BeginUpdate();
    void EndUpdate();
    // The new item, or null when the file is in the album already or the filter dropped it. A
    // file the shell cannot resolve enters the album and is listed as missing.
    TListItem* AddFile(const std::string& path);
    // As AddFile, but the path enters the album only when the item was listed, and thumbnails are
    // not started.
    TListItem* AddFilteredFile(const std::string& path);
    // False without a factory or for a file that is not a picture; true otherwise.
    bool AddPictureFile(const std::string& path);
    // Removes the item and its path from the album.
    void RemoveItem(TListItem* item);
    // Removes the item only: its path stays in the album.
    void DeleteItem(TListItem* item);
    // Removes every item and empties the album.
    void Clear();
    // (Re)starts the thumbnail pass at the first item.
    void StartThumbnails();
    // Reads the item's facts again (after its file was renamed or described) and makes its
    // thumbnail anew at once, so the item never shows a bare icon meanwhile; the item is redrawn.
    void ReloadItem(TListItem* item);
    void SetViewStyle(TViewStyle style);
    void UpdateSortGlyphs();
    // The descriptor of an item (null for none).
    static FileDescBase* DescOf(const TListItem* item);
    // The item's full path: its file's, or the album's path of a missing entry; empty for none.
    static std::string PathOf(const TListItem* item);
    // Whether the item is an album entry whose file cannot be reached.
    static bool IsMissing(const TListItem* item);
    // The thumbnail timer (null before the first pass).
    TTimer* ThumbnailTimerObject() const { return m_timer; }
    // The picture tint behind picture rows and labels.
    static constexpr COLORREF kPictureTint = 0x00F7F7C8;
    // The header glyphs.
    HBITMAP UpGlyph() const { return m_upGlyph; }
    HBITMAP DownGlyph() const { return m_downGlyph; }

    static int SortCompare(LPARAM first, LPARAM second, LPARAM sort);

protected:
    void WndProc(TMessage& message) override;
    void CreateWnd() override;

private:
    void BuildColumns();
    void InsertColumn(int kind, int position);
    void ListSource();
    void FillFromFolder(LPCITEMIDLIST folder);
    void EnumerateFolder(LPCITEMIDLIST folder);
    // Lists one item at a position; takes the item's list. Null when nothing was listed.
    TListItem* AddItem(LPITEMIDLIST item, LPCITEMIDLIST folderList, int position, IShellFolder* folder);
    // Lists an album entry that cannot be reached at a position. Null when nothing was listed.
    TListItem* AddMissing(const std::string& path, int position);
    // Lists the album path at a position: its file, or the entry as missing. Null when nothing was
    // listed; `resolved` is the path as the shell spells it when it found the file.
    TListItem* AddAlbumPath(const std::string& path, int position, std::string* resolved = nullptr);
    bool PassesFilter(const FileDescBase& desc) const;
    void SetCallbacks(TListItem* item);
    // Resolves a file path into its folder's absolute list, the folder and the item's list.
    bool ResolveFile(const std::string& path, LPITEMIDLIST& folderList, IShellFolder*& folder, LPITEMIDLIST& item,
                     std::string& resolved) const;
    void Sort();
    void ColumnClick(int column);
    void ThumbnailTimer();
    void ApplyCellSize();
    void SetIconSpacing();
    void AfterListing();
    bool CustomDraw(TMessage& message);
    void DrawThumbnailItem(NMLVCUSTOMDRAW& draw);
    void GetDisplayInfo(NMLVDISPINFOA& info);
    HWND HeaderHandle();

    Album m_album;
    IShellFolder* m_desktop = nullptr;
    HDC m_dc = nullptr;
    TImageList* m_smallSystem = nullptr;
    TImageList* m_largeSystem = nullptr;
    TImageList* m_cells = nullptr;
    TTimer* m_timer = nullptr;
    int m_nextThumbnail = 0;
    HWND m_header = nullptr;
    HBITMAP m_upGlyph = nullptr;
    HBITMAP m_downGlyph = nullptr;
    HPEN m_blackPen = nullptr;
    HPEN m_whitePen = nullptr;

    std::array<int, kFileColumnCount> m_widths = {160, 80, 120, 90, 120, 200};
    std::array<bool, kFileColumnCount> m_visible = {true, true, true, true, true, true};
    std::vector<int> m_shown;
    std::string m_path;
    bool m_loading = true;
    bool m_useAlbum = false;
    bool m_thumbnailView = false;
    TListArrangement m_arrangement = arDefault;
    int m_thumbWidth = 84;
    int m_thumbHeight = 68;
    int m_thumbBorder = 4;
    bool m_showMedia = true;
    int m_typeFilter = kFilterAll;
    GFileSortCriterion m_sortCat = scrNone;
    bool m_sortForward = true;
    int m_arrangedWidth = -1;
    int m_arrangedHeight = -1;
};
