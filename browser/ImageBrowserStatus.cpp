// The image browser's status bar, the states of its buttons and menu items, and its views, sort
// order, filter and report columns.
#include "browser/AlbumTree.h"
#include "browser/FileListView.h"
#include "browser/ImageBrowser.h"
#include "kit/GcButton.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Menus.h"
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinImageList.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinShellItems.h"

#include <cstdio>
#include <memory>

namespace {

// What the selected items of the list have in common.
struct ImageBrowserSelectionFacts {
    // The two all-flags start true and are only ever cleared, so they also read true for an empty
    // selection. Callers have to look at count before they trust them.
    int count = 0;
    bool allPictures = true;
    bool allJpeg = true;
    bool anyFolder = false;
};

// Works everything out again from the list on each call and keeps nothing between calls, so the
// buttons and the menu judge a selection by the same rules.
ImageBrowserSelectionFacts ImageBrowserGatherSelection(const TFileListView& list)
{
    ImageBrowserSelectionFacts facts;
    facts.count = list.SelCount();
    for (TListItem* item = list.GetNextItem(nullptr, sdAll, isSelected); item;
         item = list.GetNextItem(item, sdAll, isSelected)) {
        // An item without a description clears both all-flags, because nothing shows it to be a
        // picture, but it doesn't count as a folder either.
        const FileDescBase* desc = TFileListView::DescOf(item);
        if (!desc || !desc->HasImageInfo())
            facts.allPictures = false;
        if (!desc || !desc->IsJpeg())
            facts.allJpeg = false;
        if (desc && desc->IsFolder())
            facts.anyFolder = true;
    }
    return facts;
}

// The format must hold exactly one %s and no other conversion. A result longer than 1023
// characters is cut off, not written past the buffer.
AnsiString ImageBrowserFormatText(const char* format, const AnsiString& first)
{
    char text[1024];
    std::snprintf(text, sizeof text, format, first.c_str());
    return text;
}

} // namespace

// ---- Status bar -----------------------------------------------------------------------------------

int TImageBrowser::TextWidthOnBar(const AnsiString& text) const
{
    return StatusBar->Canvas()->TextWidth(text);
}

// Without sizeToText the panel shrinks to width 0, which is how a panel with nothing to show is
// folded away. With it, a text measuring 80 pixels gives a panel of 90.
void TImageBrowser::SetPanel(int index, const AnsiString& text, bool sizeToText)
{
    TStatusPanel* panel = StatusBar->Panels()->Items(index);
    panel->SetWidth(sizeToText ? TextWidthOnBar(text) + 10 : 0);
    panel->SetText(text);
}

// The arguments are ignored: everything is read from the list itself, so it doesn't matter which
// item changed or how.
void TImageBrowser::FileViewerChange(TObject*, TListItem*, TItemChange)
{
    if (m_destroying)
        return;
    const ImageBrowserSelectionFacts facts = ImageBrowserGatherSelection(*m_fileViewer);
    GString counts;
    if (facts.count > 0)
        counts.Format(Texts().objectsSelected.c_str(), facts.count);
    else
        counts.Format(Texts().objects.c_str(), m_fileViewer->Items()->Count());
    StatusBar->Panels()->Items(0)->SetText(counts.c_str());
    // Panel 1 isn't filled here. Its text and width are worked out in StatusBarDrawPanel, so the
    // bar has to be repainted for a new focused item to appear there.
    StatusBar->Invalidate();

    TListItem* focused = m_fileViewer->ItemFocused();
    const FileDescBase* desc = TFileListView::DescOf(focused);
    // Focus and selection are separate: with nothing selected, the focused item still shows its
    // details. From two selected items on, details of a single one would mislead, so the panels
    // are emptied.
    if (focused && facts.count <= 1 && desc) {
        const AnsiString size = desc->GetSizeText();
        const AnsiString date = desc->GetDateText();
        AnsiString sizeAndDate;
        // An entry without a size text shows only its date, so that no stray comma stands in front
        // of it.
        if (size.IsEmpty()) {
            sizeAndDate = ImageBrowserFormatText("%s ", date);
        } else {
            char text[1024];
            std::snprintf(text, sizeof text, "%s,  %s ", size.c_str(), date.c_str());
            sizeAndDate = text;
        }
        SetPanel(2, sizeAndDate, true);
        SetPanel(3, desc->GetDimensionsText(), true);
        SetPanel(4, desc->GetDescription(), true);
    } else {
        for (int panel = 2; panel <= 4; ++panel)
            SetPanel(panel, AnsiString(), false);
    }

    const bool none = facts.count == 0;
    const bool one = facts.count == 1;
    const bool album = AlbumMode();
    // Several items can be opened only if all of them are pictures; a folder qualifies only when
    // it is the sole selected item. ThumbMenuPopup applies the same rule to its menu item, so
    // change both together.
    GetButton(OpenButton)->SetEnabled(!none && (facts.allPictures || (one && facts.anyFolder)));
    GetButton(PrintButton)->SetEnabled(!none && facts.allPictures);
    // A slide show doesn't need a selection, so its button stays enabled when nothing is selected,
    // unlike the others here.
    GetButton(SlideShowButton)->SetEnabled(none || facts.allPictures);
    GetButton(CopyButton)->SetEnabled(!none);
    GetButton(MoveButton)->SetEnabled(!none && !album);
    GetButton(DeleteButton)->SetEnabled(!none);
    GetButton(RenameButton)->SetEnabled(!none);
}

void TImageBrowser::StatusBarDrawPanel(TStatusBar* statusBar, TStatusPanel* panel, const TRect& rect)
{
    // Only panel 1 is drawn by this code. During destruction the list must not be asked for its
    // focused item any more.
    if (!panel || panel->Index() != 1 || m_destroying)
        return;
    TListItem* focused = m_fileViewer->ItemFocused();
    const FileDescBase* desc = TFileListView::DescOf(focused);
    if (!focused || !desc) {
        panel->SetWidth(10);
        return;
    }
    // In an album the full path, also of an entry that cannot be reached: where it is looked for.
    const AnsiString text =
        AlbumMode() ? AnsiString(lwplatform::DisplayPath(TFileListView::PathOf(focused)).c_str()) : desc->GetDisplayName();
    // Both sizes stay 0 without an image list, and the text then simply starts 4 pixels from the
    // left edge.
    int iconWidth = 0;
    int iconHeight = 0;
    if (m_smallImages)
        ImageList_GetIconSize(m_smallImages, &iconWidth, &iconHeight);
    TCanvas* canvas = statusBar->Canvas();
    // The width setter does nothing for the width the panel has, so this paints once per change.
    panel->SetWidth(canvas->TextWidth(text) + iconWidth + 16);
    // The icon is centred vertically, with an odd remainder rounded up: a 16 pixel icon in a 19
    // pixel high panel starts at (19 - 16 + 1) / 2 = 2.
    if (m_smallImages)
        ImageList_Draw(m_smallImages, desc->GetIconIndex(), canvas->Handle(), rect.left + 2,
                       rect.top + (rect.bottom - rect.top - iconHeight + 1) / 2, ILD_TRANSPARENT);
    // With a clear brush TextRect doesn't fill its rectangle. A solid one would paint over the
    // icon just drawn.
    canvas->Brush()->SetStyle(bsClear);
    canvas->Pen()->SetColor(clBlack);
    canvas->Font()->SetColor(clBlack);
    canvas->TextRect(rect, rect.left + iconWidth + 4, rect.top, text);
}

// ---- Menu states ----------------------------------------------------------------------------------

namespace {

// A separator of the menu shows only between two groups of visible items: never at its top or
// foot, nor right after another one.
void ShowImageBrowserSeparatorsBetweenGroups(TMenuItem* menu)
{
    // Holds the first separator since the last visible item until another visible item follows.
    // For line, A, line, hidden B, line, C only the second line is shown: the first has no item
    // above it, and the third finds one already pending. A separator still pending at the end
    // stays hidden.
    TMenuItem* pending = nullptr;
    bool itemAbove = false;
    for (int i = 0; i < menu->Count(); ++i) {
        TMenuItem* item = menu->Items(i);
        if (item->IsLine()) {
            // Each separator is hidden first, which also undoes what an earlier opening of the
            // menu left behind.
            item->SetVisible(false);
            if (itemAbove && !pending)
                pending = item;
            continue;
        }
        if (!item->Visible())
            continue;
        if (pending)
            pending->SetVisible(true);
        pending = nullptr;
        itemAbove = true;
    }
}

} // namespace

// Runs when the menu opens and is also called by PopupSubmenu with a null sender, so the sender
// must stay unused.
void TImageBrowser::ThumbMenuPopup(TObject*)
{
    const ImageBrowserSelectionFacts facts = ImageBrowserGatherSelection(*m_fileViewer);
    const bool none = facts.count == 0;
    const bool one = facts.count == 1;
    const bool album = AlbumMode();
    const bool albumSelected = AlbumSelected();
    const bool filesOnClipboard = IsClipboardFormatAvailable(CF_HDROP) != FALSE;

    const auto set = [](TMenuItem* item, bool visible, bool enabled) {
        item->SetVisible(visible);
        item->SetEnabled(enabled);
    };
    if (none) {
        // These items are hidden rather than disabled, so the other branch has to set the
        // visibility of each one again. An item added here needs a matching line there.
        for (TMenuItem* item : {OpenItem, PrintItem, InsertInAlbumItem, CopyToItem, MoveToItem, DeleteItem, RenameItem,
                                BatchrenameItem, DescribeItem, JPEGTrafoItem})
            item->SetVisible(false);
        set(SlideshowItem, true, true);
        ClipboardCopyItem->SetEnabled(false);
        // With nothing selected, pasting goes by what the list shows: in album mode an album must
        // be selected as well. With a selection, the target must be a single folder.
        ClipboardInsertItem->SetEnabled(filesOnClipboard && (!album || albumSelected));
    } else {
        set(OpenItem, true, facts.allPictures || (one && facts.anyFolder));
        set(PrintItem, true, facts.allPictures);
        set(SlideshowItem, true, facts.allPictures);
        set(InsertInAlbumItem, !album, facts.allPictures && albumSelected);
        // Only the visibility is restored here; the enabled state isn't touched, since copying has
        // no further condition.
        CopyToItem->SetVisible(true);
        set(MoveToItem, true, !album);
        DeleteItem->SetVisible(true);
        set(RenameItem, true, one);
        set(BatchrenameItem, true, !one);
        set(DescribeItem, true, one);
        set(JPEGTrafoItem, true, facts.allJpeg);
        ClipboardCopyItem->SetEnabled(true);
        ClipboardInsertItem->SetEnabled(one && filesOnClipboard && facts.anyFolder);
    }

    const int mode = GetViewMode();
    // Indexed by the view mode, so the order must follow the numbering of the modes, and
    // ViewThumbnails must not exceed 4, the last index.
    TMenuItem* const viewItems[] = {ViewReportItem, ViewListItem, ViewSmallItem, ViewLargeItem, ViewThumbsItem};
    if (mode >= 0 && mode <= ViewThumbnails)
        viewItems[mode]->SetChecked(true);
    ColumnSizeItem->SetChecked(m_fileViewer->CVisible_Size());
    ColumnTypeItem->SetChecked(m_fileViewer->CVisible_Type());
    ColumnDateItem->SetChecked(m_fileViewer->CVisible_Date());
    ColumnMediaItem->SetChecked(m_fileViewer->CVisible_Media());
    ColumnDescItem->SetChecked(m_fileViewer->CVisible_Desc());
    AddImgItem->SetVisible(album && albumSelected);
    // Has to come last, because it reads the visibility that the lines above have set.
    ShowImageBrowserSeparatorsBetweenGroups(ThumbMenu->Items());
}

void TImageBrowser::AlbumTreePopupPopup(TObject*)
{
    TTreeNode* selected = m_albumTree->Selected();
    // The albums folder itself and the read-only defaults are neither deleted nor renamed.
    const bool editable = selected != m_albumTree->Items()->GetFirstNode() &&
                          !m_albumTree->IsDefaultPath(m_albumTree->GetNodePath(selected));
    ATDeleteItem->SetEnabled(editable);
    ATRenameItem->SetEnabled(editable);
}

// ---- Views, sorting, filter and columns -----------------------------------------------------------

void TImageBrowser::SetViewMode(int mode)
{
    // Indexed by the mode too. Thumbnails have no entry, because they are a separate switch of the
    // list and not a view style.
    static const TViewStyle styles[] = {vsReport, vsList, vsSmallIcon, vsIcon};
    if (mode == ViewThumbnails) {
        m_fileViewer->SetThumbnailView(true);
    } else if (mode >= ViewDetails && mode < ViewThumbnails) {
        // The thumbnail switch must go off as well, or GetViewMode would go on reporting
        // thumbnails whatever the style is.
        m_fileViewer->SetThumbnailView(false);
        m_fileViewer->SetViewStyle(styles[mode]);
    }
}

int TImageBrowser::GetViewMode() const
{
    // Asked first, because the list has a view style even while it shows thumbnails.
    if (m_fileViewer->ThumbnailView())
        return ViewThumbnails;
    switch (m_fileViewer->ViewStyle()) {
    case vsReport: return ViewDetails;
    case vsList: return ViewList;
    case vsSmallIcon: return ViewSmallIcons;
    default: return ViewLargeIcons;
    }
}

// One handler serves all five items and tells them apart by the sender; an unknown sender changes
// nothing.
void TImageBrowser::ViewThumbsItemClick(TObject* sender)
{
    const std::pair<TMenuItem*, int> modes[] = {{ViewThumbsItem, ViewThumbnails}, {ViewLargeItem, ViewLargeIcons},
                                                {ViewSmallItem, ViewSmallIcons}, {ViewListItem, ViewList},
                                                {ViewReportItem, ViewDetails}};
    for (const auto& [item, mode] : modes)
        if (sender == item)
            SetViewMode(mode);
}

void TImageBrowser::SortItemClick(TObject* sender)
{
    // The position in SortCatItems is the number of the sort criterion, so the two orders must
    // match.
    for (std::size_t i = 0; i < SortCatItems.size(); ++i) {
        if (sender == SortCatItems[i]) {
            SortCatItems[i]->SetChecked(true);
            m_fileViewer->SetSortCat(static_cast<GFileSortCriterion>(i));
        }
    }
}

void TImageBrowser::SortDesItemClick(TObject* sender)
{
    // "Descending" lists with SortForward true, as the list's own order reads it.
    if (sender == SortAscItem) {
        SortAscItem->SetChecked(true);
        m_fileViewer->SetSortForward(false);
    } else if (sender == SortDesItem) {
        SortDesItem->SetChecked(true);
        m_fileViewer->SetSortForward(true);
    }
}

void TImageBrowser::FileViewerSortChange(TObject*)
{
    if (m_destroying)
        return;
    // The unsigned cast turns a negative value into a huge one, so the single comparison below
    // rejects both ends of the range.
    const auto category = static_cast<std::size_t>(m_fileViewer->SortCat());
    if (category < SortCatItems.size())
        SortCatItems[category]->SetChecked(true);
    (m_fileViewer->SortForward() ? SortDesItem : SortAscItem)->SetChecked(true);
}

void TImageBrowser::FilterPicsItemClick(TObject* sender)
{
    const std::pair<TMenuItem*, int> bits[] = {{FilterPicsItem, kFilterPictures}, {FilterDirsItem, kFilterFolders},
                                               {FilterOtherItem, kFilterOthers}, {FilterHiddenItem, kFilterHidden}};
    for (const auto& [item, bit] : bits) {
        if (sender != item)
            continue;
        // The check mark is flipped first and then decides whether the bit is set or cleared. With
        // a filter of 5 and a bit of 2, checking gives 7 and unchecking gives 5 again; the other
        // bits are kept.
        item->SetChecked(!item->Checked());
        const int filter = m_fileViewer->TypeFilter();
        m_fileViewer->SetTypeFilter(item->Checked() ? filter | bit : filter & ~bit);
    }
}

void TImageBrowser::ColumnSizeItemClick(TObject* sender)
{
    const std::pair<TMenuItem*, TFileColumn> columns[] = {{ColumnSizeItem, fcSize}, {ColumnTypeItem, fcType},
                                                          {ColumnDateItem, fcDate}, {ColumnMediaItem, fcMedia},
                                                          {ColumnDescItem, fcDesc}};
    for (const auto& [item, column] : columns) {
        if (sender != item)
            continue;
        // As with the filter, the new check mark is what the list is told, so mark and column
        // change together.
        item->SetChecked(!item->Checked());
        m_fileViewer->SetColumnVisible(column, item->Checked());
    }
}

void TImageBrowser::PopupSubmenu(TMenuItem* submenu, GcButton* button)
{
    // The context menu itself doesn't open here, so its states are brought up to date by hand
    // before the items are lent out.
    ThumbMenuPopup(nullptr);
    // The popup has no owner and is freed when this method ends. A menu frees the items it still
    // holds, so they must have been moved back by then.
    auto popup = std::make_unique<TPopupMenu>(nullptr);
    popup->SetImages(ThumbMenu->Images());
    const auto moveItems = [](TMenuItem* from, TMenuItem* to) {
        // Taking the first item until none is left keeps the order. An item must leave its old
        // parent before it is added to a new one.
        while (from->Count() > 0) {
            TMenuItem* item = from->Items(0);
            from->Remove(item);
            to->Add(item);
        }
    };
    moveItems(submenu, popup->Items());
    // The menu opens at the button's lower left corner, or at the screen's origin without a
    // button.
    const GPoint at = button ? button->ClientToScreen(GPoint(0, button->GetHeight())) : GPoint(0, 0);
    // The menu may outlive nothing of the window: the items go back before anything else runs.
    const std::shared_ptr<const bool> alive = AliveToken();
    popup->Popup(at.x, at.y);
    // Commands can run while the menu is open and may destroy the window. The token, fetched
    // beforehand, tells so without touching a member, and submenu must then not be used.
    if (!alive || !*alive)
        return;
    moveItems(popup->Items(), submenu);
}

void TImageBrowser::PopupViewMenu(GcButton* button)
{
    PopupSubmenu(ViewItem, button);
}

void TImageBrowser::PopupSortMenu(GcButton* button)
{
    PopupSubmenu(SortItem, button);
}

void TImageBrowser::PopupFilterMenu(GcButton* button)
{
    PopupSubmenu(FilterItem, button);
}

// ---- Commands built with the browser's file operations, renaming, albums, opening and
// descriptions. Until then their menu items, buttons and events reach these and nothing happens.

