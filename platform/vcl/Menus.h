// Menus of the class library: shortcuts (a virtual key with its shift state in one number) and
// their texts; menu items in a tree, the main menu (the tree only: no window has a menu bar here)
// and the popup menu, tracked by the window system's menus with the class library's popup-list
// window as their owner.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/win32/WinMenu.h"

#include <memory>
#include <vector>

// A shortcut: the virtual key in the low byte, scShift, scCtrl and scAlt above it.
using TShortCut = unsigned short;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

TShortCut ShortCut(WORD key, TShiftState shift);
// The shortcut of a key-down message (its key and the keys held now).
TShortCut ShortCutFromMessage(const TWMKey& message);
// "Ctrl+N", "Shift+Ctrl+Q", "Shift+Del", "Num +"; empty for no shortcut.
AnsiString ShortCutToText(TShortCut shortCut);

class TImageList;
class TMenu;

// One menu entry and the parent of its sub-items. The caption's single "&" marks the entry's key,
// "&&" shows an ampersand, and "-" makes a separator. Delete and Clear free the sub-items; an item
// freed by anyone leaves its parent first, and one added to another parent leaves the old one.
// Changes show the next time the menu is built (each popup builds it anew).
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;
    AnsiString ClassName() const override { return "TMenuItem"; }

    const AnsiString& Caption() const { return m_caption; }
    void SetCaption(const AnsiString& caption) { m_caption = caption; }
    const AnsiString& Hint() const { return m_hint; }
    void SetHint(const AnsiString& hint) { m_hint = hint; }
    TShortCut ShortCut() const { return m_shortCut; }
    void SetShortCut(TShortCut shortCut) { m_shortCut = shortCut; }
    bool Checked() const { return m_checked; }
    // Checking a radio item unchecks the checked radio items of its group among its siblings.
    void SetChecked(bool checked);
    // A radio item's check shows as a bullet.
    bool RadioItem() const { return m_radioItem; }
    void SetRadioItem(bool radio);
    BYTE GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(BYTE group);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    // The picture of the menu's Images (-1: none).
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index) { m_imageIndex = index; }
    // A separator ("-").
    bool IsLine() const { return m_caption == "-"; }

    int Count() const { return static_cast<int>(m_items.size()); }
    // The sub-item at an index (null out of range).
    TMenuItem* Items(int index) const;
    TMenuItem* operator[](int index) const { return Items(index); }
    // -1 when the item is not a sub-item of this one.
    int IndexOf(const TMenuItem* item) const;
    // The sub-item whose caption, once its "&" markers are removed, equals caption without regard
    // to case;
    // null when none.
    TMenuItem* Find(const AnsiString& caption) const;
    TMenuItem* Parent() const { return m_parent; }
    // The menu whose tree holds the item (null for an item outside any menu).
    TMenu* GetParentMenu() const;

    // Appends or inserts (index clamped) a sub-item, taking it from its old parent. An item is
    // never made a sub-item of itself or of its own sub-items.
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    // Takes a sub-item out without freeing it.
    void Remove(TMenuItem* item);
    // Frees the sub-item at an index, or all of them.
    void Delete(int index);
    void Clear();

    // Fires OnClick (the item may be freed by it: nothing follows the handler).
    virtual void Click();
    TNotifyEvent OnClick;

    // The command the item's entry carries (unique among the living items).
    UINT Command() const { return m_command; }
    // The item of a command, or null.
    static TMenuItem* FindByCommand(UINT command);

private:
    friend class TMenu;
    friend class TPopupMenu;
    friend struct TMenuBuilder;

    TMenuItem* m_parent = nullptr;
    TMenu* m_menu = nullptr; // set on a menu's root item
    std::vector<TMenuItem*> m_items;
    AnsiString m_caption;
    AnsiString m_hint;
    TShortCut m_shortCut = scNone;
    void TurnSiblingsOff();

    bool m_checked = false;
    bool m_radioItem = false;
    BYTE m_groupIndex = 0;
    bool m_visible = true;
    bool m_enabled = true;
    int m_imageIndex = -1;
    UINT m_command = 0;
    HMENU m_handle = nullptr; // the sub-menu while a popup shows
};

// A menu: the root of an item tree, and the image list its items' pictures come from.
class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* owner);
    ~TMenu() override;
    AnsiString ClassName() const override { return "TMenu"; }

    TMenuItem* Items() const { return m_items.get(); }
    // Items with an ImageIndex become owner-drawn entries drawn from this list. The list must
    // outlive its use by the menu (or be set back to null).
    TImageList* Images() const { return m_images; }
    void SetImages(TImageList* images) { m_images = images; }

private:
    std::unique_ptr<TMenuItem> m_items;
    TImageList* m_images = nullptr;
};

// The item tree of a form's menu; the skinned form draws and drives it.
class TMainMenu : public TMenu {
public:
    explicit TMainMenu(TComponent* owner) : TMenu(owner) {}
    AnsiString ClassName() const override { return "TMainMenu"; }
};

// A popup menu. Popup fires OnPopup (whose handler may change the items), builds the menu from the
// item tree, and tracks it at a point of the screen with the popup-list window as its owner; it
// returns when the popup closes. The chosen item's OnClick runs when that window receives the
// command, and a sub-menu about to open first calls its item's Click, so that a handler can fill
// the sub-items before they show.
class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;
    AnsiString ClassName() const override { return "TPopupMenu"; }

    void Popup(int x, int y);
    // The component whose context menu is shown (stored for the handlers).
    TComponent* PopupComponent() const { return m_popupComponent; }
    void SetPopupComponent(TComponent* component) { m_popupComponent = component; }

    TNotifyEvent OnPopup;

protected:
    virtual void DoPopup();

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    TComponent* m_popupComponent = nullptr;
};

// The class library's popup-list window, owner of every popup it tracks: it receives the chosen
// command, the sub-menus' WM_INITMENUPOPUP and the owner-drawn entries' messages, and a cancel-mode
// message sent to it closes the popup. Made on first use.
HWND PopupListWindow();
