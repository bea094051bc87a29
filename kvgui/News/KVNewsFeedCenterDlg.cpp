/*
 * Builds the news rows of the dialog as laid-out rich text and turns timer ticks, button presses
 * and link clicks into read marks and posted commands. A row's texts pass through NewsRowMarkup
 * and BuildNewsRowMarkup on its first draw, and the resulting tree stays on the row until
 * RedrawRow drops it. The list exists only after the designer event for its control has run
 * CreateList, and AddItem refuses items until then. After a batch of AddItem, RemoveItem or
 * ClearItems calls, Finish must run: it swaps the hint row in or out and brings buttons and
 * caption up to date. The two bits in m_listFlags tell the other methods which of these states the
 * list is in.
 */
#include "kvgui/News/KVNewsFeedCenterDlg.h"

#include "kvgui/News/KVEntityBuilder.h"
#include "kvgui/News/KVMarkupFormatter.h"
#include "kvgui/News/KVMarkupLanguage.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVTLCViewTemplate.h"
#include "kvgui/Skin/KVTextException.h"
#include "kvgui/Controls/KVTreeListCtrl.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/win32/WinSystem.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Must keep the order of ControlIndex: the constructor pairs entry i here with m_controlIds[i], so
// a swapped pair would give a name the id of another control.
const char* const kNewsCenterControlNames[NewsControlSettings::kControlCount] = {
    "IDC_NFC_KVTLC_ITEMLIST", "IDC_NFC_CAPTION_TITLE", "IDC_NFC_CAPTION_DESCRIPTION", "IDC_NFC_BUTTON_HELP",
    "IDC_NFC_BUTTON_PREV",    "IDC_NFC_BUTTON_NEXT",   "IDC_NFC_BUTTON_UPDATE",       "IDC_NFC_BUTTON_ITEM_DELETE",
};

// Private-use characters (UTF-8) that stand for "<", ">" and '"' of an item text while the markup
// is parsed, and are turned back afterwards: the builder passes them through as text.
const std::string kNewsMarkLess = "\xEE\x80\x80";
const std::string kNewsMarkGreater = "\xEE\x80\x81";
const std::string kNewsMarkQuote = "\xEE\x80\x82";

// An item text that can only show as text: control characters and stray markers dropped, the
// markup characters replaced by their markers.
std::string NewsInertText(const std::string& text)
{
    std::string clean;
    clean.reserve(text.size());
    // The unsigned type matters: bytes from 0x80 up, which make up UTF-8 sequences, would be
    // negative as signed char and be dropped. Line breaks and tabs go without a replacement, so
    // "a", newline, "b" becomes "ab".
    for (unsigned char c : text)
        if (c >= 0x20 && c != 0x7F)
            clean += static_cast<char>(c);
    // Markers already in the text have to go before new ones are put in; otherwise NewsVisibleText
    // would later turn them into characters the item never contained.
    for (const std::string* marker : {&kNewsMarkLess, &kNewsMarkGreater, &kNewsMarkQuote})
        clean = ReplaceAll(clean, *marker, "");
    clean = ReplaceAll(clean, "<", kNewsMarkLess);
    clean = ReplaceAll(clean, ">", kNewsMarkGreater);
    return ReplaceAll(clean, "\"", kNewsMarkQuote);
}

std::string NewsVisibleText(const std::string& text)
{
    // All three markers start with the byte EE, so a text without it needs no replacing. Other
    // characters that start with this byte merely take the longer way and come out unchanged.
    if (text.find('\xEE') == std::string::npos)
        return text;
    std::string out = ReplaceAll(text, kNewsMarkLess, "<");
    out = ReplaceAll(out, kNewsMarkGreater, ">");
    return ReplaceAll(out, kNewsMarkQuote, "\"");
}

// Walks the parsed tree depth first and puts the real characters back. It must run after parsing,
// when they can no longer become markup, and before layout, so that the text is measured as it
// will show.
void NewsRestoreTexts(const SharedRef<IGraphicalEntity>& entity)
{
    if (!entity)
        return;
    // The link target went through the same markers as the visible texts, so it is restored as
    // well; OnActivate would otherwise report a target with markers in it.
    if (auto* link = dynamic_cast<HyperLink*>(entity.get()))
        link->SetNavigateURL(NewsVisibleText(link->GetNavigateURL()));
    if (auto* run = dynamic_cast<SimpleString*>(entity.get())) {
        const std::string visible = NewsVisibleText(run->Text());
        // Runs without a marker are left untouched.
        if (visible != run->Text())
            run->SetText(visible);
    }
    for (int i = 0; i < entity->GetChildCount(); ++i) {
        SharedRef<IGraphicalEntity> child;
        entity->GetChild(&child, &i);
        NewsRestoreTexts(child);
    }
}

// The rows wrap their text to the list's width and one shows at a time, paged by the previous and
// next buttons: the news list needs no scroll bar. Both bars go, and the list reaches over the
// strips they had.
void RemoveNewsListScrollBars(CKV_KVTLCView* view)
{
    const RECT whole = view->GetPartRect(1);
    const RECT vScroll = view->GetPartRect(4);
    const RECT hScroll = view->GetPartRect(5);
    RECT list = view->GetPartRect(3);
    // The larger edge wins, so the list can grow but not shrink: with a list ending at 340 and a
    // bar ending at 355 it now ends at 355, while a bar that ends further left changes nothing.
    list.right = std::max(list.right, vScroll.right);
    list.bottom = std::max(list.bottom, hScroll.bottom);
    KVTLCViewTemplate bare;
    bare.mask = 0x1 | 0x20;
    bare.flagsToRemove = KVTV_HFADER | KVTV_VFADER | KVTV_DYNAMIC_WINCONTROLS;
    // Rectangles relative to the view's top left corner.
    bare.view = RECT{0, 0, whole.right - whole.left, whole.bottom - whole.top};
    // The part rectangle is shifted to the view's corner like the view's own: a view starting at
    // 10 and a list starting at 12 give a left edge of 2.
    bare.parts[kTreeList] =
        RECT{list.left - whole.left, list.top - whole.top, list.right - whole.left, list.bottom - whole.top};
    view->ApplyTemplate(&bare);
}

// Each of these opens a text block that the user of the constant must close. A news row nests the
// second in the first and so ends with two closing tags, the placeholder with one.
constexpr const char* kNewsFont16 = "<textblock fontsize=\"16\" fontfamily=\"Oskiv Corpid\">";
constexpr const char* kNewsFont15 = "<textblock fontsize=\"15\" fontfamily=\"Oskiv Corpid\">";

} // namespace

// Joins the row's markup as text. The title is bold only while the item is unread, so a change of
// the read state shows only after the row's markup is built anew, which RedrawRow brings about.
std::string NewsRowMarkup(const INewsFeedItem& item, const std::string& linkLabel, bool withBody)
{
    std::string m = kNewsFont16;
    if (!item.IsRead())
        m += "<bold>";
    m += NewsInertText(item.GetTitle());
    if (!item.IsRead())
        m += "</bold>";
    m += "<linebreak />";
    const std::string body = item.GetBody();
    // An item with an empty body takes the description branch even when withBody is true.
    if (withBody && !body.empty()) {
        m += kNewsFont15;
        // The body goes in unescaped because it is markup itself. An error in it therefore spoils
        // the parse of the whole row, title included, which is why DrawNewsRow has a second
        // attempt without it.
        m += "<linebreak />" + body + "</textblock></textblock>";
    } else {
        m += kNewsFont15;
        m += " <linebreak />" + NewsInertText(item.GetDescription());
        // Only an item whose link leads somewhere shows one: a click on any other would close the
        // drop-down and do nothing.
        if (NewsItemHasLinkTarget(item))
            m += " <hyperlink NavigateURL=\"" + NewsInertText(item.GetLinkTarget()) + "\" Content=\"" +
                 NewsInertText(linkLabel) + "\"/>";
        m += "</textblock></textblock>";
    }
    return m;
}

std::string NewsPlaceholderMarkup(const std::string& emptyListText)
{
    return std::string(kNewsFont15) + NewsInertText(emptyListText) + "</textblock>";
}

// Parses the markup, restores the item texts and lays the result out for the given device context.
// What comes back is the outer layout container, not the parsed root, and that container is what
// gets drawn and receives the mouse.
SharedRef<IGraphicalEntity> BuildNewsRowMarkup(HDC dc, const std::string& markup, const RECT& rect)
{
    try {
        EntityBuilder builder(std::make_shared<XAMLLanguageMapper>(), 1);
        SharedRef<IGraphicalEntity> root = builder.generateEntities(markup);
        if (!root)
            return {};
        NewsRestoreTexts(root);
        // The layout container takes the alignment the markup's root asked for.
        auto formatter = std::make_shared<SimpleFormatter>();
        // The root may be another kind of entity or have no formatter; the container then keeps
        // its default alignment.
        if (auto* built = dynamic_cast<FormattingEntity*>(root.get()); built && built->GetFormatter()) {
            formatter->SetHorizontalAlignment(built->GetFormatter()->GetHorizontalAlignment());
            formatter->SetVerticalAlignment(built->GetFormatter()->GetVerticalAlignment());
        }
        auto layout = std::make_shared<FormattingEntity>(formatter);
        auto target = std::make_shared<GDIRenderTarget>(dc);
        layout->Format(root, target, &rect);
        return layout;
    } catch (const DefaultException&) {
        // A parse error becomes an empty result, which DrawNewsRow takes as the sign to try
        // simpler markup. Exceptions of unrelated types still pass through to the caller.
        return {};
    }
}

// Copies what it needs by value, so the settings object may go once the constructor has returned.
// With null settings the strings stay empty and the control ids are 0.
CKV_NewsFeedCenterDlg::CKV_NewsFeedCenterDlg(const NewsControlSettings* settings)
{
    if (settings) {
        m_linkCursorId = settings->linkCursorId;
        m_bitmapFolder = settings->bitmapFolder;
        m_dialogIni = settings->dialogIni;
        m_listColumns = settings->listColumns;
        m_emptyListText = settings->emptyListText;
        m_linkLabel = settings->linkLabel;
        for (int i = 0; i < NewsControlSettings::kControlCount; ++i)
            m_controlIds[i] = settings->controlIds[i];
    }
    for (int i = 0; i < NewsControlSettings::kControlCount; ++i)
        m_controlNames[kNewsCenterControlNames[i]] = m_controlIds[i];
    // The destructor passes the same base pointer to RemoveListener, so the two casts have to stay
    // alike.
    m_list.AddListenerWithMask(static_cast<CKV_KVTLCBaseListboxListener*>(this), 0);
}

// The dialog stops listening before the rows go, so that deleting them cannot call back into an
// object being destroyed. The window comes last, since the rows are deleted through the list's
// view.
CKV_NewsFeedCenterDlg::~CKV_NewsFeedCenterDlg()
{
    m_list.RemoveListener(static_cast<CKV_KVTLCBaseListboxListener*>(this));
    if (m_list.GetView())
        m_list.DeleteAllRows();
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CKV_NewsFeedCenterDlg::OnInitDialog()
{
    CKV_BeautyDialog::OnInitDialog();
    LoadDesign();
    // The caption's text is read once, after the design is loaded and before UpdateNavigation
    // first overwrites it. It becomes the fixed part in front of the position: a prefix "News"
    // later shows as "News: 2/5".
    if (CWnd* caption = ControlByName("IDC_NFC_CAPTION_DESCRIPTION")) {
        char text[512] = {};
        ::GetWindowTextA(caption->GetSafeHwnd(), text, sizeof text);
        m_captionPrefix = text;
    }
    return TRUE;
}

LRESULT CKV_NewsFeedCenterDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the dialog's own timer is consumed here; timers with other ids go on to the base class.
    if (message == WM_TIMER && wParam == m_timerId) {
        OnReadTimer();
        return 0;
    }
    // Shown (itself, or inside the drop-down that holds it): an item waiting for its read count
    // counts on.
    if (message == WM_SHOWWINDOW && wParam && m_readPending)
        SetTimer(m_timerId, kReadTimerPeriod);
    return CKV_BeautyDialog::WindowProc(message, wParam, lParam);
}

bool CKV_NewsFeedCenterDlg::LoadDesign()
{
    // The names are registered before the ini is loaded, and ControlByName depends on them later
    // too.
    for (const auto& [name, id] : m_controlNames)
        AddControlName(name.c_str(), id, nullptr, nullptr);
    return LoadDialogIni(m_bitmapFolder.c_str(), m_dialogIni.c_str(), this);
}

// Gives null without a window, for an unregistered name (-1) and for a control that does not
// exist, so callers must test the result. FromHandle may return a temporary object, so use the
// pointer at once and do not store it.
CWnd* CKV_NewsFeedCenterDlg::ControlByName(const char* name)
{
    if (!GetSafeHwnd())
        return nullptr;
    const int id = GetControlId(name);
    if (id == -1)
        return nullptr;
    HWND window = ::GetDlgItem(m_hWnd, id);
    return window ? CWnd::FromHandle(window) : nullptr;
}

void CKV_NewsFeedCenterDlg::NotifyEvent5(CKV_Sender* sender, CString name, int left, int top, int right, int bottom,
                                         uint8_t create, CWnd** window)
{
    CKV_BeautyDialog::NotifyEvent5(sender, name, left, top, right, bottom, create, window);
}

void CKV_NewsFeedCenterDlg::NotifyEvent6(CKV_Sender* sender, CString name, CString templateName, int left, int top,
                                         int right, int bottom, uint8_t create, int* unused, int* id,
                                         CKVControlTemplateCacheEntry* file)
{
    // The list is created before the base class handles the event. Without an id from the
    // designer, the item list's id from the settings is used.
    if (std::strcmp(name, "IDC_NFC_KVTLC_ITEMLIST") == 0)
        CreateList(templateName, RECT{left, top, right, bottom}, id ? *id : m_controlIds[0], file);
    CKV_BeautyDialog::NotifyEvent6(sender, name, templateName, left, top, right, bottom, create, unused, id, file);
}

void CKV_NewsFeedCenterDlg::CreateList(const CString& templateName, const RECT& position, int id,
                                       CKVControlTemplateCacheEntry* file)
{
    // One list per dialog: a repeated designer event for the control leaves the existing list and
    // its rows alone.
    if (m_list.GetView() || !GetSafeHwnd())
        return;
    KVTLCViewTemplate viewTemplate;
    const bool haveTemplate = file && ReadKVTLCViewTemplate(file, templateName, &viewTemplate);
    RECT rect = position;
    // An empty rectangle from the designer means the list takes the place of the dialog's own
    // control, whose screen coordinates are mapped to the dialog's client area.
    if (rect.right <= rect.left || rect.bottom <= rect.top) {
        HWND control = ::GetDlgItem(m_hWnd, id);
        if (!control)
            return;
        ::GetWindowRect(control, &rect);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
    }
    if (m_list.Init(this, &rect, id) != 0)
        return;
    // The template has to be applied before the scroll bars are removed, because
    // RemoveNewsListScrollBars works from the part rectangles in force at that moment.
    if (haveTemplate)
        m_list.ApplyTemplate(&viewTemplate);
    CKV_KVTLCView* view = m_list.GetView();
    RemoveNewsListScrollBars(view);
    view->SetViewMode(6);
    // One item a page: a row takes the list's visible area (the default size without one).
    const RECT visible = view->GetListClientRect();
    // A visible area no larger than the left and top margins would leave no room for text, so the
    // row then keeps 355 by 70. An area of 400 by 120 gives rows of exactly that size.
    if (visible.right - visible.left > m_margins.left && visible.bottom - visible.top > m_margins.top) {
        m_rowWidth = visible.right - visible.left;
        m_rowHeight = visible.bottom - visible.top;
    }
    view->SetCellSize(m_rowWidth, m_rowHeight);
    if (!m_listColumns.empty()) {
        // The setting holds widths and then quoted titles, split at the first quote. For example
        // 80,200"A","B" becomes the widths 1,80,200 and the titles "","A","B": a column with width
        // 1 and no title is put in front. Without a quote the whole setting counts as widths.
        const std::size_t quote = m_listColumns.find('"');
        const std::string widths = m_listColumns.substr(0, quote);
        const std::string titles = quote == std::string::npos ? std::string() : m_listColumns.substr(quote);
        view->SetColumns("0,1,2", ("1," + widths).c_str(), ("\"\"," + titles).c_str());
    }
}

bool CKV_NewsFeedCenterDlg::ApplyControlTemplate(int n)
{
    const bool result = CKV_BeautyDialog::ApplyControlTemplate(n);
    ControlInfo info;
    if (!GetControlInfo(n, &info))
        return result;
    if (std::strcmp(info.name, "IDC_NFC_BUTTON_PREV") == 0 || std::strcmp(info.name, "IDC_NFC_BUTTON_NEXT") == 0) {
        // The control info may come without a window; the lookup by name then finds it. The cast
        // passes over a control that is not a CKV_UniButton.
        CWnd* window = info.window ? info.window : GetControlWindow(info.name);
        if (auto* button = dynamic_cast<CKV_UniButton*>(window))
            button->AddListenerWithMask(static_cast<CKV_UniButtonListener*>(this), 0);
    }
    return result;
}

// A null item makes the placeholder row. The row keeps the bare pointer and does not own the item,
// so an item must stay alive until its row is removed. Callers finish a batch with Finish, which
// sets the placeholder flag.
bool CKV_NewsFeedCenterDlg::AddItem(INewsFeedItem* item)
{
    if (!m_list.GetView())
        return false;
    auto* row = new CKV_NFC_KVTLCViewItem();
    row->SetItem(item);
    if (item) {
        row->SetKind(CKV_NFC_KVTLCViewItem::kNewsRow);
        m_listFlags |= kHasNews;
        KVNewsTime start = 0;
        item->GetStartTime(&start);
        const std::time_t when = static_cast<std::time_t>(start);
        std::tm local{};
        char text[48] = {};
        // tm_mon counts from 0 and tm_year from 1900, so 2 and 100 show as month 3 and year 2000.
        // If the conversion fails, the row's text stays empty.
        if (localtime_r(&when, &local))
            std::snprintf(text, sizeof text, "%d.%d.%d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
        row->SetText(text);
    } else {
        row->SetKind(CKV_NFC_KVTLCViewItem::kPlaceholderRow);
    }
    // A row the list did not accept still belongs to this method and is deleted here.
    if (!m_list.AppendRow(row)) {
        delete row;
        return false;
    }
    // The selection goes to the first row after each append, not to the row just added.
    m_list.SelectRow(m_list.GetRowAt(0), true, false);
    return true;
}

// The placeholder's item is null, so RowOf(nullptr) finds the placeholder row.
CKV_NFC_KVTLCViewItem* CKV_NewsFeedCenterDlg::RowOf(INewsFeedItem* item)
{
    for (int i = 0; i < m_list.GetCount(); ++i) {
        auto* row = dynamic_cast<CKV_NFC_KVTLCViewItem*>(m_list.GetRowAt(i));
        if (row && row->GetItem() == item)
            return row;
    }
    return nullptr;
}

void CKV_NewsFeedCenterDlg::RemoveItem(INewsFeedItem* item)
{
    if (!m_list.GetView())
        return;
    const int count = m_list.GetCount();
    for (int i = 0; i < count; ++i) {
        auto* row = dynamic_cast<CKV_NFC_KVTLCViewItem*>(m_list.GetRowAt(i));
        if (!row || row->GetItem() != item)
            continue;
        if (row->IsNewsRow()) {
            // The neighbour is selected while the indexes still hold: of three rows, removing
            // index 1 selects index 2, and removing index 2 selects index 1. With a single row
            // there is nothing to select.
            CKV_KVTLCViewItem* next = i + 1 < count ? m_list.GetRowAt(i + 1) : (i > 0 ? m_list.GetRowAt(i - 1) : nullptr);
            if (next)
                m_list.SelectRow(next, true, false);
        }
        // GetNextSelectedItem would otherwise continue from a deleted row.
        if (m_iterRow == row)
            m_iterRow = nullptr;
        m_list.DeleteRow(row);
        EnsureFirstSelectedVisible();
        UpdateNavigation();
        // Leaving the loop here matters, since count and the row pointer are out of date after the
        // deletion.
        break;
    }
    // Counted afresh from the rows that are left, since the placeholder may be among them and does
    // not count as news.
    bool news = false;
    for (int i = 0; i < m_list.GetCount(); ++i) {
        auto* row = dynamic_cast<CKV_NFC_KVTLCViewItem*>(m_list.GetRowAt(i));
        news |= row && row->IsNewsRow();
    }
    if (!news)
        m_listFlags &= ~kHasNews;
}

// Leaves the list with neither news nor hint; the hint row comes back with the next Finish.
void CKV_NewsFeedCenterDlg::ClearItems()
{
    m_iterRow = nullptr;
    if (m_list.GetView())
        m_list.DeleteAllRows();
    m_listFlags &= ~(kPlaceholderShown | kHasNews);
}

// Settles the list after a batch of changes: with news the hint row goes, without news it is
// added. Returns true when at least one news row is there.
bool CKV_NewsFeedCenterDlg::Finish()
{
    if (m_listFlags & kHasNews) {
        // RemoveItem(nullptr) takes out the hint row, and the flag falls with it so that
        // GetItemCount starts to count rows.
        if (m_listFlags & kPlaceholderShown) {
            RemoveItem(nullptr);
            m_listFlags &= ~kPlaceholderShown;
            m_listFlags |= kHasNews;
            // The placeholder held the selection: the first news row takes it.
            if (m_list.GetView() && !m_list.GetFirstSelectedRow() && m_list.GetCount() > 0)
                m_list.SelectRow(m_list.GetRowAt(0), true, false);
        }
    } else if (!(m_listFlags & kPlaceholderShown) || !RowOf(nullptr)) {
        AddItem(nullptr);
        m_listFlags |= kPlaceholderShown;
    }
    UpdateNavigation();
    return GetItemCount() > 0;
}

// The hint row is a row of the list but not an item, hence 0 while it is shown.
int CKV_NewsFeedCenterDlg::GetItemCount()
{
    if (m_listFlags & kPlaceholderShown)
        return 0;
    return m_list.GetView() ? m_list.GetCount() : 0;
}

INewsFeedItem* CKV_NewsFeedCenterDlg::GetCaretItem()
{
    auto* row = dynamic_cast<CKV_NFC_KVTLCViewItem*>(m_list.GetView() ? m_list.GetCaretRow() : nullptr);
    return row && row->IsNewsRow() ? row->GetItem() : nullptr;
}

// Starts a walk over the selection that GetNextSelectedItem continues through m_iterRow. There is
// one walk at a time: OnActivate calls this method too and so restarts it. A selected placeholder
// gives null.
INewsFeedItem* CKV_NewsFeedCenterDlg::GetFirstSelectedItem()
{
    m_iterRow = dynamic_cast<CKV_NFC_KVTLCViewItem*>(m_list.GetView() ? m_list.GetFirstSelectedRow() : nullptr);
    return m_iterRow ? m_iterRow->GetItem() : nullptr;
}

INewsFeedItem* CKV_NewsFeedCenterDlg::GetNextSelectedItem()
{
    if (!m_iterRow)
        return nullptr;
    m_iterRow = dynamic_cast<CKV_NFC_KVTLCViewItem*>(m_list.GetNextSelectedRow(m_iterRow));
    return m_iterRow ? m_iterRow->GetItem() : nullptr;
}

void CKV_NewsFeedCenterDlg::UpdateNavigation()
{
    CKV_KVTLCView* view = m_list.GetView();
    UpdateNavigation(view ? view->GetSelectedIndex() : -1, view ? m_list.GetCount() : 0);
}

// The index counts from 0 and the caption from 1: index 1 of 4 shows "2/4" and enables both
// buttons, while index 3 of 4 disables the next button. The placeholder flag is tested first, so
// the hint row shows 0/0 and cannot be deleted.
void CKV_NewsFeedCenterDlg::UpdateNavigation(int index, int count)
{
    // Large enough: the prefix has at most 511 characters, and the separators and two numbers fit
    // in the rest.
    char caption[600] = {};
    CWnd* remove = ControlByName("IDC_NFC_BUTTON_ITEM_DELETE");
    if (m_listFlags & kPlaceholderShown) {
        std::snprintf(caption, sizeof caption, "%s: %d/%d", m_captionPrefix.c_str(), 0, 0);
        if (remove)
            remove->EnableWindow(FALSE);
    } else if (m_listFlags & kHasNews) {
        std::snprintf(caption, sizeof caption, "%s: %d/%d", m_captionPrefix.c_str(), index + 1, count);
        if (remove)
            remove->EnableWindow(TRUE);
    }
    if (CWnd* next = ControlByName("IDC_NFC_BUTTON_NEXT"))
        next->EnableWindow(index + 1 < count);
    if (CWnd* previous = ControlByName("IDC_NFC_BUTTON_PREV"))
        previous->EnableWindow(index != 0);
    if (CWnd* description = ControlByName("IDC_NFC_CAPTION_DESCRIPTION"))
        description->SetWindowText(caption);
}

bool CKV_NewsFeedCenterDlg::Navigate(int direction)
{
    CKV_KVTLCView* view = m_list.GetView();
    CKV_KVTLCViewItem* first = view ? m_list.GetFirstSelectedRow() : nullptr;
    if (!first)
        return false;
    const int index = m_list.GetRowIndex(first);
    // Direction 2 goes back and any other value forward. There is no wrap-around: from index 2 of
    // three rows, forward gives 3 and the call returns false with the selection unchanged.
    const int target = direction == 2 ? index - 1 : index + 1;
    if (target < 0 || target >= m_list.GetCount())
        return false;
    CKV_KVTLCViewItem* row = m_list.GetRowAt(target);
    if (!row)
        return false;
    m_list.SelectRow(row, true, false);
    return true;
}

void CKV_NewsFeedCenterDlg::EnsureFirstSelectedVisible()
{
    CKV_KVTLCView* view = m_list.GetView();
    CKV_KVTLCViewItem* first = view ? m_list.GetFirstSelectedRow() : nullptr;
    if (first && first->item && view->GetTreeList())
        view->GetTreeList()->EnsureVisibleEx(first->item, TRUE);
}

void CKV_NewsFeedCenterDlg::OnButtonPressed(CKV_Sender* sender, UINT, POINT)
{
    if (!sender)
        return;
    // The sender's value is compared with the control ids; a button that is neither of the two
    // leaves before the refresh below.
    if (sender->value == m_controlIds[NewsControlSettings::kPreviousButton])
        Navigate(2);
    else if (sender->value == m_controlIds[NewsControlSettings::kNextButton])
        Navigate(3);
    else
        return;
    EnsureFirstSelectedVisible();
    UpdateNavigation();
}

bool CKV_NewsFeedCenterDlg::OnMeasureRow(CKV_Sender*, TLCNSize* size)
{
    if (!size)
        return false;
    size->width = m_rowWidth;
    size->height = m_rowHeight;
    return true;
}

// Builds the row's markup on the first draw and reuses it afterwards, so the width of that first
// rectangle fixes the line breaks until ClearMarkup.
bool CKV_NewsFeedCenterDlg::DrawNewsRow(CDC* dc, const RECT& rect, CKV_NFC_KVTLCViewItem* row)
{
    if (!dc || !row)
        return false;
    // With margins of 12 and 8, a rectangle of 400 by 120 at the origin leaves text from (12, 8)
    // to (400, 120).
    RECT inner = rect;
    inner.left += m_margins.left;
    inner.top += m_margins.top;
    inner.right -= m_margins.right;
    inner.bottom -= m_margins.bottom;
    if (!row->HasMarkup()) {
        SharedRef<IGraphicalEntity> tree;
        if (row->IsNewsRow() && row->GetItem()) {
            tree = BuildNewsRowMarkup(dc->GetSafeHdc(), NewsRowMarkup(*row->GetItem(), m_linkLabel, true), inner);
            // A body that does not parse: the item without it.
            if (!tree)
                tree = BuildNewsRowMarkup(dc->GetSafeHdc(), NewsRowMarkup(*row->GetItem(), m_linkLabel, false), inner);
        } else {
            tree = BuildNewsRowMarkup(dc->GetSafeHdc(), NewsPlaceholderMarkup(m_emptyListText), inner);
        }
        // The row stays without markup, so the next draw tries again.
        if (!tree)
            return false;
        // Through this the tree reports hovering over a link and clicks on it to OnHover and
        // OnActivate of the dialog.
        tree->AddListener(this);
        row->SetMarkup(tree);
    }
    SharedRef<IGraphicalEntity> tree = row->GetMarkup();
    if (!tree)
        return false;
    auto target = std::make_shared<GDIRenderTarget>(dc->GetSafeHdc());
    const POINT origin{inner.left, inner.top};
    tree->Draw(target, &origin);
    // PointerToRow needs this rectangle to convert mouse positions into the tree's coordinates.
    row->SetDrawRect(inner);
    return true;
}

bool CKV_NewsFeedCenterDlg::OnDrawRow(CKV_Sender*, CDC* dc, RECT* rect, UINT, CKV_KVTLCViewItem* row)
{
    auto* newsRow = dynamic_cast<CKV_NFC_KVTLCViewItem*>(row);
    if (!newsRow || !rect)
        return false;
    if (!DrawNewsRow(dc, *rect, newsRow)) {
        // Only the placeholder's hint can fail now (item rows fall back to their plain texts):
        // the row stays, drawn by the list.
        return false;
    }
    return true;
}

bool CKV_NewsFeedCenterDlg::OnDrawRowColumn(CKV_Sender*, CDC* dc, RECT* rect, int column, int,
                                            CKV_KVTLCViewItem* row)
{
    auto* newsRow = dynamic_cast<CKV_NFC_KVTLCViewItem*>(row);
    // The markup fills column 2; the other columns are left to the list.
    if (column != 2 || !newsRow || !rect)
        return false;
    return DrawNewsRow(dc, *rect, newsRow);
}

void CKV_NewsFeedCenterDlg::OnSelectionEvent(CKV_Sender*, int)
{
    UpdateNavigation();
    // A new selection starts its count from zero, so paging quickly through the items marks none
    // of them read.
    m_tickCount = 0;
    m_readPending = true;
    // A hidden dialog counts nothing: its timer starts when it is shown.
    if (GetSafeHwnd() && IsWindowVisible())
        SetTimer(m_timerId, kReadTimerPeriod);
}

void CKV_NewsFeedCenterDlg::OnReadTimer()
{
    // The first three ticks raise the count to 3 and the fourth finds it there, so an item is
    // marked after about four seconds on screen.
    if (m_tickCount == 3) {
        INewsFeedItem* item = GetCaretItem();
        if (!item || item->IsRead()) {
            // Nothing left to mark: the timer stops until the next selection restarts it, rather
            // than waking the program every second for good.
            KillTimer(m_timerId);
            m_tickCount = 0;
            m_readPending = false;
            return;
        }
        // The read state must change before the redraw, because the rebuilt markup takes the bold
        // title from it.
        item->SetRead(true);
        KillTimer(m_timerId);
        m_tickCount = 0;
        m_readPending = false;
        RedrawRow(RowOf(item));
        return;
    }
    // A hidden dialog counts nothing, and its timer rests until the dialog is shown again (the
    // item keeps the ticks it has).
    if (!IsWindowVisible()) {
        KillTimer(m_timerId);
        return;
    }
    ++m_tickCount;
}

void CKV_NewsFeedCenterDlg::RedrawRow(CKV_NFC_KVTLCViewItem* row)
{
    if (!row)
        return;
    // Clears only the flag; the old tree stays referenced until DrawNewsRow sets a new one. Hence
    // HasMarkup has to be asked before GetMarkup is relied on.
    row->ClearMarkup();
    if (CKV_KVTLCView* view = m_list.GetView())
        view->RefreshRow(row);
}

void CKV_NewsFeedCenterDlg::PointerToRow(POINT treePoint, int kind)
{
    CKV_KVTLCView* view = m_list.GetView();
    if (!view)
        return;
    auto* row = dynamic_cast<CKV_NFC_KVTLCViewItem*>(view->HitTestRow(treePoint.x, treePoint.y));
    // A row that has not been drawn since its markup was dropped has no valid tree to ask.
    if (!row || !row->HasMarkup() || !row->GetMarkup())
        return;
    // The tree expects positions relative to where it was drawn: with a draw origin of (12, 8),
    // the point (50, 30) becomes (38, 22).
    const RECT origin = row->GetDrawRect();
    EntityMouseEvent event;
    event.x = treePoint.x - origin.left;
    event.y = treePoint.y - origin.top;
    event.kind = kind;
    // The tree may be dropped by a listener while it answers: hold it.
    SharedRef<IGraphicalEntity> tree = row->GetMarkup();
    if (tree->OnMouse(&event) && RowOf(row->GetItem()) == row)
        view->RefreshRow(row);
}

bool CKV_NewsFeedCenterDlg::OnHover(CKV_Sender*, POINT* point)
{
    CKV_KVTLCView* view = m_list.GetView();
    if (!point || !view || !view->GetTreeList() || !view->GetTreeList()->m_hWnd)
        return false;
    POINT p = *point;
    // The hover point arrives in screen coordinates, while OnButtonDown passes its point on
    // unconverted.
    view->GetTreeList()->ScreenToClient(&p);
    PointerToRow(p, 2);
    return false;
}

void CKV_NewsFeedCenterDlg::OnButtonDown(CKV_Sender*, POINT* point, CKV_KVTLCViewItem*)
{
    if (point)
        PointerToRow(*point, 0);
}

void CKV_NewsFeedCenterDlg::OnDeleteRequest(CKV_Sender*, TLCNDragList* request)
{
    // The list's own deletion is cancelled and the delete button's command posted instead, so key
    // and button take the same route. The hint row posts nothing.
    if (request)
        request->extra |= kDragListCancel;
    if (!(m_listFlags & kPlaceholderShown) && GetSafeHwnd())
        PostMessage(WM_COMMAND, MAKEWPARAM(m_controlIds[NewsControlSettings::kDeleteButton], 0), 0);
}

LRESULT CKV_NewsFeedCenterDlg::OnCommandHelp(WPARAM, LPARAM)
{
    if (!GetSafeHwnd())
        return FALSE;
    PostMessage(WM_COMMAND, MAKEWPARAM(m_controlIds[NewsControlSettings::kHelpButton], 0), 0);
    return TRUE;
}

void CKV_NewsFeedCenterDlg::OnHover(const EntityHoverRecord*)
{
    // If the cursor cannot be loaded, the current one stays.
    if (HCURSOR cursor = ::LoadCursorA(KVResourceModule(), MAKEINTRESOURCEA(m_linkCursorId)))
        ::SetCursor(cursor);
}

void CKV_NewsFeedCenterDlg::OnActivate(const EntityActivateRecord* record)
{
    if (!record)
        return;
    // Stored before the command is posted, so that its handler can fetch kind and target with
    // GetLastActivation. The message is queued, so on the same thread the item is already marked
    // read when the handler runs.
    m_lastActivation.kind = record->kind;
    m_lastActivation.target = record->target;
    if (GetSafeHwnd())
        PostMessage(WM_COMMAND, MAKEWPARAM(m_controlIds[NewsControlSettings::kItemList], 0), 0);
    INewsFeedItem* item = GetFirstSelectedItem();
    if (item) {
        item->SetRead(true);
        RedrawRow(RowOf(item));
    }
}
