// The news-centre dialog: one news item at a time in a list whose rows are as large as its visible
// area, each row a small rich text (the title, then the body, or the description with a link)
// drawn by the markup engine. The previous and next buttons page through the rows, a caption shows
// the position and the count, an item that stays on screen for a few seconds is marked read, a
// click on a link marks the item read and reports the link; without news one row shows a hint.
//
// The texts of a feed item are shown as they are: "<", ">" and '"' in a title, description, link
// target or link label never become markup. The body is the feed's own markup; a body that does
// not parse leaves the row drawn without it (title, description and link).
#pragma once

#include "kvgui/Dialogs/KVBeautyDialog.h"
#include "kvgui/News/KVMarkupEntities.h"
#include "kvgui/News/KVNewsControlSettings.h"
#include "kvgui/News/KVNewsFeedItem.h"
#include "kvgui/Controls/KVTLCBaseListbox.h"
#include "kvgui/Controls/KVTLCView.h"

#include <map>
#include <string>

class CKV_NFC_KVTLCViewItem : public CKV_KVTLCViewItem {
public:
    static constexpr uint32_t kMarkupBuilt = 0x2;
    static constexpr uint32_t kNewsRow = 1;
    static constexpr uint32_t kPlaceholderRow = 2;

    void SetItem(INewsFeedItem* item) { m_item = item; }
    INewsFeedItem* GetItem() const { return m_item; }
    void SetKind(uint32_t kind) { m_kind = kind; }
    bool IsNewsRow() const { return (m_kind & kNewsRow) != 0; }
    void SetMarkup(const SharedRef<IGraphicalEntity>& markup)
    {
        m_markup = markup;
        m_rowFlags |= kMarkupBuilt;
    }
    SharedRef<IGraphicalEntity> GetMarkup() const { return m_markup; }
    bool HasMarkup() const { return (m_rowFlags & kMarkupBuilt) != 0; }
    void ClearMarkup() { m_rowFlags &= ~kMarkupBuilt; }
    void SetDrawRect(const RECT& rect) { m_drawRect = rect; }
    RECT GetDrawRect() const { return m_drawRect; }

private:
    uint32_t m_rowFlags = 0;
    uint32_t m_kind = 0;
    SharedRef<IGraphicalEntity> m_markup;
    RECT m_drawRect{};
    INewsFeedItem* m_item = nullptr;
};

// The markup text of a news row and of the placeholder row. Item texts are made inert; the body
// stays markup unless withBody is false. Without a body the row links to the item's target only
// when it has one (NewsItemHasLinkTarget).
std::string NewsRowMarkup(const INewsFeedItem& item, const std::string& linkLabel, bool withBody);
std::string NewsPlaceholderMarkup(const std::string& emptyListText);
// Builds and lays out a row's markup into the rectangle (its width, from its top left). Empty for
// markup that does not parse. Item texts made inert by NewsRowMarkup show as they were.
SharedRef<IGraphicalEntity> BuildNewsRowMarkup(HDC dc, const std::string& markup, const RECT& rect);

class CKV_NewsFeedCenterDlg : public CKV_BeautyDialog,
                              public CKV_KVTLCBaseListboxListener,
                              public IGraphicalEntityActionEventListener {
public:
    static constexpr uint32_t kPlaceholderShown = 0x2;
    static constexpr uint32_t kHasNews = 0x4;
    static constexpr UINT_PTR kReadTimer = 1;
    static constexpr UINT kReadTimerPeriod = 1000;
    static constexpr int kRowWidth = 355;
    static constexpr int kRowHeight = 70;

    struct Activation {
        int kind = 1;
        std::string target;
    };

    explicit CKV_NewsFeedCenterDlg(const NewsControlSettings* settings);
    ~CKV_NewsFeedCenterDlg() override;

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool AddItem(INewsFeedItem* item);
    void RemoveItem(INewsFeedItem* item);
    void ClearItems();
    bool Finish();
    int GetItemCount();
    INewsFeedItem* GetCaretItem();
    INewsFeedItem* GetFirstSelectedItem();
    INewsFeedItem* GetNextSelectedItem();
    Activation GetLastActivation() const { return m_lastActivation; }
    void UpdateNavigation();
    void UpdateNavigation(int index, int count);
    bool Navigate(int direction);
    bool LoadDesign();
    bool HasNews() const { return (m_listFlags & kHasNews) != 0; }
    uint32_t GetListFlags() const { return m_listFlags; }
    CKV_KVTLCBaseListbox& GetList() { return m_list; }
    int GetTickCount() const { return m_tickCount; }
    // The row of an item (null for the placeholder) or null.
    CKV_NFC_KVTLCViewItem* RowOf(INewsFeedItem* item);
    // Draws a row into the rectangle; false when it has no markup.
    bool DrawNewsRow(CDC* dc, const RECT& rect, CKV_NFC_KVTLCViewItem* row);

    // Designer events.
    void NotifyEvent5(CKV_Sender* sender, CString name, int left, int top, int right, int bottom, uint8_t create,
                      CWnd** window) override;
    void NotifyEvent6(CKV_Sender* sender, CString name, CString templateName, int left, int top, int right,
                      int bottom, uint8_t create, int* unused, int* id, CKVControlTemplateCacheEntry* file) override;
    bool ApplyControlTemplate(int n) override;

    // Buttons.
    void OnButtonPressed(CKV_Sender* sender, UINT flags, POINT point) override;

    // List.
    bool OnMeasureRow(CKV_Sender*, TLCNSize* size) override;
    bool OnDrawRow(CKV_Sender*, CDC* dc, RECT* rect, UINT flags, CKV_KVTLCViewItem* row) override;
    bool OnDrawRowColumn(CKV_Sender*, CDC* dc, RECT* rect, int column, int selected, CKV_KVTLCViewItem* row) override;
    void OnSelectionEvent(CKV_Sender*, int kind) override;
    void OnButtonDown(CKV_Sender*, POINT* point, CKV_KVTLCViewItem* row) override;
    bool OnContextMenu(CKV_Sender*, int, int) override { return false; }
    bool OnHover(CKV_Sender*, POINT* point) override;
    void OnDeleteRequest(CKV_Sender*, TLCNDragList* request) override;
    // F1 in the news centre: its help, as the help button gives it (the button's command).
    LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam) override;

    // Markup.
    void OnHover(const EntityHoverRecord* record) override;
    void OnActivate(const EntityActivateRecord* record) override;

private:
    void OnReadTimer();
    void CreateList(const CString& templateName, const RECT& position, int id, CKVControlTemplateCacheEntry* file);
    CWnd* ControlByName(const char* name);
    void PointerToRow(POINT treePoint, int kind);
    void RedrawRow(CKV_NFC_KVTLCViewItem* row);
    void EnsureFirstSelectedVisible();
    int ControlId(int index) const { return m_controlIds[index]; }

    CKV_KVTLCBaseListbox m_list;
    int m_linkCursorId = 0;
    std::string m_bitmapFolder;
    std::string m_dialogIni;
    std::string m_listColumns;
    std::string m_emptyListText;
    std::string m_captionPrefix;
    std::string m_linkLabel;
    std::map<std::string, int> m_controlNames;
    int m_controlIds[NewsControlSettings::kControlCount] = {};
    Activation m_lastActivation;
    int m_tickCount = 0;
    UINT_PTR m_timerId = kReadTimer;
    // A selection waits for its read count: the timer runs only while the dialog shows, and
    // starts again when it (or the drop-down holding it) is shown.
    bool m_readPending = false;
    CKV_NFC_KVTLCViewItem* m_iterRow = nullptr;
    int m_rowWidth = kRowWidth;
    int m_rowHeight = kRowHeight;
    RECT m_margins{12, 8, 0, 0};
    uint32_t m_listFlags = kPlaceholderShown;
};
