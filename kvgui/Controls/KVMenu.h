// Skinned popup menus: every entry carries a CKV_MenuItem as its item data and the menu object
// measures and paints the entries in skin colours and fonts: headlines, a default entry,
// separators in two styles, check marks, right-aligned shortcut texts after a tab and optional
// pictures. Sub-menus are child CKV_Menu objects with the same look. The owner window's
// WM_DRAWITEM reaches DrawItem through the framework's menu map; skinned dialogs route
// WM_MEASUREITEM to MeasureItem through RouteMeasureItem.
#pragma once

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVListener.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CString.h"

#include <array>
#include <memory>
#include <vector>

class CKV_DIB;
class CKVDLL;
class CWnd;
struct MenuTemplate;

class CKV_MenuItem {
public:
    CKV_MenuItem(const char* text, DWORD style, UINT id);
    CKV_MenuItem(const CKV_MenuItem&) = delete;
    CKV_MenuItem& operator=(const CKV_MenuItem&) = delete;
    virtual ~CKV_MenuItem();

    // A headline has the value 2 or 4 in its style.
    bool IsHeadline() const { return (style & 6) != 0; }
    bool SetPicture(const CKV_DIB* bitmap);
    // Width and height of the picture, (-1, -1) without one.
    SIZE GetPictureSize() const;
    bool DrawPicture(POINT at, CDC* dc) const;
    const CKV_DIB* GetPicture() const { return picture.get(); }

    UINT id;
    CString text;
    DWORD style;

private:
    std::unique_ptr<CKV_DIB> picture;
};

class CKV_Menu;

// The sender of a menu's notifications.
class CKV_MenuSender : public CKV_Sender {
public:
    CKV_MenuSender(CKV_Menu* menu, HMENU handle) : CKV_Sender(menu), menu(handle) {}
    HMENU menu;
};

class CKV_MenuListener : public CKV_Listener {
public:
    virtual void OnMenuDrawItem(CKV_Sender*, CDC*, DRAWITEMSTRUCT*, CKV_MenuItem*) {}
};

class CKV_MenuListenerAccu : public CKV_ListenerAccu {
public:
    void FireDrawItem(CKV_Sender* sender, CDC* dc, DRAWITEMSTRUCT* item, CKV_MenuItem* record);

private:
    KVGuardWord m_guard;
};

// The look: entry size, text heights, colours, fonts and entry margins.
struct KVMenuLook {
    int entryWidth = 5;
    int entryHeight = 10;
    int textHeight = 11;
    int selTextHeight = 11;
    COLORREF textColor = 0;
    COLORREF selTextColor = 0;
    COLORREF disabledColor = 0x808080;
    COLORREF selBkgColor = 0x3000;
    COLORREF bkgColor = 0x3000;
    COLORREF headColor = 0x3000;
    COLORREF headTextColor = 0;
    COLORREF headULColor = 0;
    COLORREF defaultItemColor = 0;
    COLORREF selDefaultItemColor = 0;
    LOGFONT font{};
    LOGFONT fontSelected{};
    LOGFONT fontHeadline{};
    LOGFONT fontDefault{};
    RECT margins{0, 0, 0, 0};
};

inline constexpr DWORD KVM_FLG_PICTURES = 0x20;

class CKV_Menu : public CMenu, public CKV_MenuListenerAccu {
public:
    CKV_Menu(HMENU source, DWORD flags);
    ~CKV_Menu() override;

    void DrawItem(DRAWITEMSTRUCT* item) override;
    void MeasureItem(MEASUREITEMSTRUCT* item) override;
    virtual int GetItemText(UINT item, CString& out, UINT flags);
    // Copies at most length - 1 characters and terminates; nothing for a length below 1.
    virtual int GetItemText(UINT item, char* buffer, int length, UINT flags);

    bool LoadMenuResource(UINT resourceId, DWORD flags, const std::vector<CKV_DIB*>* pictures);
    void CopyItemsFrom(CMenu* source, DWORD flags);
    void CopyFromMenuHandle(HMENU source);
    BOOL AppendItem(UINT menuFlags, UINT_PTR id, const char* text, DWORD style);
    BOOL InsertItem(UINT position, UINT menuFlags, UINT_PTR idOrPopup, const char* text);
    bool AddSubMenu(HMENU source, const char* text, DWORD style);
    // Removes every entry and sub-menu, and the item records with them.
    void RemoveAllItems();

    bool ApplyTemplate(const MenuTemplate* record);
    // The template's steps for the option bits, from a look.
    void ApplyLook(const KVMenuLook& look, DWORD options);
    void SetTextColors(COLORREF text, COLORREF selectedText);
    void SetBackgroundColors(COLORREF background, COLORREF selectedBackground);
    void SetDisabledColor(COLORREF color);
    bool SetFont(const LOGFONT* font);
    void SetTextHeights(int textHeight, int selectedTextHeight);
    void SetHeadlineColors(COLORREF background, COLORREF text, COLORREF underline);
    bool SetDefaultItemStyle(const LOGFONT* font, COLORREF color, COLORREF selectedColor);
    void SetItemMargins(const RECT& margins) { m_look.margins = margins; }
    void SetMenuBackground(COLORREF color);

    // The menu object (this or a sub-menu, searched recursively) holding an entry of this command
    // or sub-menu handle; null when none does.
    CKV_Menu* FindMenuOfItem(UINT id);
    // For WM_MEASUREITEM of a window: a menu entry is measured by the menu object of the popup the
    // window tracks; a control's item by the control. False when nobody answered.
    static bool RouteMeasureItem(CWnd* window, int controlId, MEASUREITEMSTRUCT* item);

    DWORD GetFlags() const { return m_flags; }
    const KVMenuLook& GetLook() const { return m_look; }
    int GetItemRecordCount() const { return static_cast<int>(m_items.size()); }
    int GetSubMenuCount() const { return static_cast<int>(m_subMenus.size()); }
    CKV_Menu* GetSubMenuObject(int index) const;
    const CKV_MenuItem* GetWidestItem() const { return m_widest; }
    HBRUSH GetBackgroundBrush() const { return m_brush; }

private:
    enum FontKind { kNormal, kSelected, kHeadline, kDefault };

    CKV_MenuItem* NewItem(const char* text, DWORD style, UINT id);
    CKV_MenuItem* ItemOf(ULONG_PTR data) const;
    bool IsDefaultItem(const CKV_MenuItem& item) const;
    HFONT Font(FontKind kind);
    void MeasureItemText(CKV_MenuItem* item);
    void CopyEntries(HMENU source, bool maskStates);
    void DrawHeadlineItem(CDC* dc, DRAWITEMSTRUCT* d, CKV_MenuItem* item);
    void DrawSeparator(CDC* dc, DRAWITEMSTRUCT* d);
    void DrawNormalItem(CDC* dc, DRAWITEMSTRUCT* d, CKV_MenuItem* item);
    void DrawItemText(CDC* dc, DRAWITEMSTRUCT* d, CKV_MenuItem* item, bool selected);
    void ForEachSubMenu(void (CKV_Menu::*apply)(COLORREF, COLORREF), COLORREF a, COLORREF b);

    DWORD m_flags = 0;
    std::vector<std::unique_ptr<CKV_MenuItem>> m_items;
    std::vector<std::unique_ptr<CKV_Menu>> m_subMenus;
    CKV_MenuItem* m_widest = nullptr;
    KVMenuLook m_look;
    std::unique_ptr<CKVDLL> m_user32;
    HBRUSH m_brush = nullptr;
    std::vector<std::unique_ptr<CKV_DIB>> m_pictures;
    std::array<std::unique_ptr<CFont>, 4> m_fonts;
    bool m_nested = false;
};
