// The library's combo box: a system combo box drawing its items itself (items can be disabled by
// a bit of their item data), or, in menu mode, a hidden combo box that keeps the items and the
// selection while a skinned button shows the selected text and opens a skinned popup menu of the
// items.
#pragma once

#include "kvgui/Controls/KVControlIdentification.h"
#include "kvgui/Controls/KVListener.h"
#include "kvgui/Skin/KVTemplateReaders.h"
#include "kvgui/Controls/KVUniButton.h"
#include "platform/mfc/CComboBox.h"

#include <memory>
#include <set>
#include <string>

class CKV_DIB;
class CKV_Edit;
class CKV_Menu;
struct EditTemplate;
struct ComboBoxTemplate;

class CKV_ComboBoxListener : public CKV_Listener {
public:
    virtual void OnComboSelChange(CKV_Sender*) {}
    virtual void OnComboMenuCommand(CKV_Sender*, UINT /*command*/) {}
    virtual bool OnComboCustomButton(CKV_Sender*, CKV_UniButton*, const UniButtonTemplate*) { return false; }
    virtual void OnComboMenuOpening(CKV_Sender*) {}
    // True when the listener changed the text; later listeners are not asked.
    virtual bool OnComboItemText(CKV_Sender*, int /*index*/, std::string& /*text*/) { return false; }
};

class CKV_ComboBoxListenerAccu : public CKV_ListenerAccu {
protected:
    void FireComboSelChange(CKV_Sender* s);
    void FireMenuOpening(CKV_Sender* s);
    bool FireItemText(CKV_Sender* s, int index, std::string& text);
    bool FireCustomButton(CKV_Sender* s, CKV_UniButton* button, const UniButtonTemplate* t);

private:
    KVGuardWord m_guard;
};

// A bitmap item: the record's second field is the bitmap.
struct KVComboBitmapItem {
    DWORD reserved = 0;
    HBITMAP bitmap = nullptr;
};

class CKV_ComboBox : public CComboBox,
                     public CKV_UniButtonListener,
                     public CKV_ComboBoxListenerAccu,
                     public CIKV_ControlIdentification {
    DECLARE_DYNCREATE(CKV_ComboBox)
public:
    static constexpr UINT kSelectionMessage = 0x55E;
    static constexpr DWORD kDataEnable = 0x10000000;

    CKV_ComboBox();
    ~CKV_ComboBox() override;

    bool ApplyTemplate(CWnd* dialog, int id, const ComboBoxTemplate* t);
    void Init(CWnd* dialog, const CKV_DIB* standard, const CKV_DIB* pressed, const RECT& comboPlacement,
              const RECT& buttonPlacement, int buttonId, DWORD flags, DWORD buttonFlags, DWORD buttonXFlags);
    int SetLeftPixels(int pixels);
    void SetMenuColors(COLORREF background, COLORREF selectedBackground);
    void SetTextColors(COLORREF text, COLORREF selected, COLORREF disabled);
    void SetFontIndirect(const LOGFONTA& font);
    void SelectNext(int n);
    void SelectPrevious(int n);
    int AddBitmapItem(const KVComboBitmapItem* item, const char* text);
    int InsertBitmapItem(int index, const KVComboBitmapItem* item, const char* text);
    void ShowMenu();
    // Custom mode: a skinned button over the arrow (its presses open the combo's own list) and,
    // with an edit template, a skinned edit over the combo's edit child. False when a part
    // cannot be made.
    bool SetCustom(const UniButtonTemplate* button, const EditTemplate* edit);
    // The picture drawn around the edit area in custom mode (copied), with its placement.
    bool SetCustomBackground(const CKV_DIB* picture, const BitmapPlacement& placement);
    CKV_UniButton* GetCustomButton() const { return m_customButton.get(); }
    CKV_Edit* GetCustomEdit() const { return m_customEdit.get(); }
    RECT CustomArrowArea() const;
    // The client area without the system edges and the arrow area.
    RECT CustomInnerArea() const;
    bool FireSelChange();
    bool IsItemEnabled(int index) const;
    DWORD GetFlags() const { return m_flags; }
    CKV_UniButton* GetButton() const { return m_button.get(); }
    CKV_Menu* GetMenu() const { return m_menu.get(); }
    const CKV_DIB* GetNormalImage() const { return m_normalImage.get(); }
    int GetMenuAlign() const { return m_menuAlign; }
    void SetMenuAlign(int align) { m_menuAlign = align; }
    std::string GetButtonText() const;

    virtual void DrawItem(DRAWITEMSTRUCT* item);
    virtual void MeasureItem(MEASUREITEMSTRUCT* item);
    BOOL DestroyWindow() override;
    int Redraw(int unused) override;

    int OnButtonKeyMessage(CKV_Sender*, MSG* message) override;
    void OnButtonReleased(CKV_Sender*, UINT flags, POINT point) override;

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void PreSubclassWindow() override;

private:
    // KVCB_STYLE_OTHER: menu mode.
    bool MenuMode() const { return (m_flags & 0x4) != 0; }
    std::string ItemText(int index) const;
    void UpdateButtonText(const std::string& text);
    void ComposeImage(std::unique_ptr<CKV_DIB>& target, const CKV_DIB* source, const RECT& combo, const RECT& button,
                      int width);
    void Select(int index);
    void PaintCustomBackground();

    DWORD m_flags = 0;
    int m_dialogId = 0;
    CWnd* m_parentDialog = nullptr;
    std::string m_lastText;
    COLORREF m_menuBkColor = 0xFFFFFF;
    COLORREF m_menuSelectedBkColor = 0x800000;
    COLORREF m_textColor = 0;
    COLORREF m_selectedTextColor = 0xFFFFFF;
    COLORREF m_disabledTextColor = 0x808080;
    HFONT m_font = nullptr;
    std::unique_ptr<CKV_UniButton> m_button;
    std::unique_ptr<CKV_DIB> m_normalImage;
    std::unique_ptr<CKV_DIB> m_pressedImage;
    int m_buttonWidth = 0;
    int m_buttonId = 0;
    int m_leftPixels = 6;
    std::unique_ptr<CKV_Menu> m_menu;
    int m_menuAlign = 0;
    DWORD m_popupFlags = 0x188;
    std::string m_menuBreakString;
    std::string m_separatorString = "$----------$";
    DWORD m_styleBeforeSubclass = 0;
    // The bitmap-item records given to AddBitmapItem and InsertBitmapItem: only these item data
    // values are drawn as bitmaps.
    std::set<const KVComboBitmapItem*> m_bitmapItems;
    int m_maxBitmapWidth = 0;
    int m_maxBitmapHeight = 0;
    bool m_inSelEndOk = false;
    std::unique_ptr<CKV_UniButton> m_customButton;
    std::unique_ptr<CKV_Edit> m_customEdit;
    std::unique_ptr<CKV_DIB> m_customBackground;
    BitmapPlacement m_customPlacement = DefaultBitmapPlacement();
};
