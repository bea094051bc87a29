// Drop-downs: a skinned content dialog shown in a popup beside an anchor control (in practice a
// skinned button). CKV_DropDownDialog is the popup: a layered window that holds the content dialog,
// fades in when shown, keys out its own background and hides itself when it loses activation.
// CKV_DropDownContainer is the controller: it listens to the anchor, places and shows the popup on
// one side of it, turns the content dialog's commands into notifications of its listeners.
#pragma once

#include "kvgui/Dialogs/KVBeautyDialog.h"
#include "kvgui/Controls/KVLayeredWindow.h"
#include "kvgui/Controls/KVListener.h"
#include "kvgui/Controls/KVUniButton.h"

#include <map>
#include <memory>
#include <utility>

class CKV_DropDownContainer;
class CKVHighPerformanceTimer;

// Popup and container flags.
inline constexpr DWORD KVDD_OPEN_ON_HOVER = 0x1;
inline constexpr DWORD KVDD_OPEN_ON_PRESS = 0x2;
inline constexpr DWORD KVDD_FADE_IN = 0x4;
inline constexpr DWORD KVDD_SHOW_OPAQUE = 0x8;

// Sides of the anchor the popup opens on.
inline constexpr int KVDD_SIDE_LEFT = 0;
inline constexpr int KVDD_SIDE_RIGHT = 1;
inline constexpr int KVDD_SIDE_ABOVE = 2;
inline constexpr int KVDD_SIDE_BELOW = 4;
inline constexpr int KVDD_SIDE_BELOW_RIGHT_ALIGNED = 8;

// The popup's fade timer and its period.
inline constexpr UINT_PTR KVDD_FADE_TIMER = 1;
inline constexpr UINT KVDD_FADE_PERIOD = 40;

class CKV_DropDownContainerListener : public CKV_Listener {
public:
    // A mapped control of the content dialog was used; true lets the popup close.
    virtual bool OnDropDownCommand(CKV_Sender*, int32_t /*value*/) { return true; }
    // The anchor was pressed and the popup shown: the press's key flags and point.
    virtual void OnDropDownShown(CKV_Sender*, UINT, POINT) {}
    virtual void OnDropDownDialogLoaded(CKV_Sender*, CKV_BeautyDialog*) {}
    virtual void OnDropDownControl(CKV_Sender*, CKV_BeautyDialog*, int32_t /*controlId*/) {}
};

class CKV_DropDownContainerListenerAccu : public CKV_ListenerAccu {
public:
    static constexpr uint32_t kShownBit = 0x1;
    static constexpr uint32_t kCommandBit = 0x2;
    static constexpr uint32_t kLoadedBit = 0x4;
    static constexpr uint32_t kControlBit = 0x8;

    virtual void NotifyDropDownShown(CKV_Sender* sender, UINT flags, POINT point);
    // Every selected listener is called; false when any answered false (true without listeners
    // and while the event is already running).
    virtual bool NotifyDropDownCommand(CKV_Sender* sender, int32_t value);
    virtual void NotifyDropDownDialogLoaded(CKV_Sender* sender, CKV_BeautyDialog* dialog);
    virtual void NotifyDropDownControl(CKV_Sender* sender, CKV_BeautyDialog* dialog, int32_t controlId);

private:
    KVGuardWord m_dropDownGuard;
};

class CKV_DropDownDialog : public CKV_LayeredWindow {
public:
    static constexpr int kDefaultFadeTime = 200;

    CKV_DropDownDialog(CKV_DropDownContainer* container, CWnd* owner);
    ~CKV_DropDownDialog() override;

    // A null dialog changes nothing; the popup owns (deletes) its content.
    void SetContentDialog(CKV_BeautyDialog* dialog);
    CKV_BeautyDialog* GetContentDialog() const { return m_content; }
    // Creates the content dialog from the template with the popup as parent and loads the dialog
    // INI into it; then the popup takes the dialog's size and stays hidden.
    bool CreateContentDialog(const char* folder, const char* iniName, int templateId);
    // Takes the content dialog's window size, stays hidden and goes behind the owner.
    void FitToContent();

    void SetFlags(DWORD flags) { m_flags = flags; }
    DWORD GetFlags() const { return m_flags; }
    int GetFadeTime() const { return m_fadeTime; }
    void ForgetContainer() { m_container = nullptr; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnShown(bool shown);
    void OnFadeTick();
    void PaintKey();
    void OnActivated(UINT state);

    CKV_BeautyDialog* m_content = nullptr;
    CWnd* m_owner = nullptr;
    CKV_DropDownContainer* m_container = nullptr;
    std::unique_ptr<CKVHighPerformanceTimer> m_clock;
    int m_fadeTime = kDefaultFadeTime;
    DWORD m_flags = KVDD_FADE_IN;
};

class CKV_DropDownContainer : public CKV_UniButtonListener,
                              public CKV_BeautyDialogDesignerListener,
                              public CKV_DropDownContainerListenerAccu {
public:
    struct CommandEntry {
        int32_t value = 0;
        int32_t notifyCode = 0;
    };

    CKV_DropDownContainer();
    ~CKV_DropDownContainer() override;
    CKV_DropDownContainer(const CKV_DropDownContainer&) = delete;
    CKV_DropDownContainer& operator=(const CKV_DropDownContainer&) = delete;

    // False for a null owner; the second argument is kept and never read.
    bool Init(CWnd* owner, int reserved, bool createPopup);
    // Leaves the old anchor's list; registers with the new one (null gives false).
    bool SetAnchor(CKV_ListenerAccu* anchor);
    CWnd* GetAnchor() const { return m_anchor; }
    // Forgets the anchor without leaving its list.
    CWnd* DetachAnchor();
    void GetAnchorRect(RECT* out) const;
    void SetPlacement(int side, int gap)
    {
        m_side = side;
        m_gap = gap;
    }
    void SetDialogFlags(DWORD flags);
    DWORD GetDialogFlags() const { return m_flags; }
    CKV_DropDownDialog* GetDropDownDialog() const { return m_popup.get(); }
    CKV_BeautyDialog* GetContentDialog() const { return m_popup ? m_popup->GetContentDialog() : nullptr; }
    bool SetContentDialog(CKV_BeautyDialog* dialog);
    bool CreateContentDialog(const char* folder, const char* iniName, int templateId);
    void NotifyContentControls(CKV_BeautyDialog* dialog);
    bool MapControl(const CommandEntry* entry, int32_t controlId);
    // False (and nothing stored) without a content dialog or for a null pointer.
    bool GetDropDownRect(RECT* out) const;
    void ShowDropDown(bool show);
    void ActivateOwner();

    // Anchor events.
    void OnButtonPressed(CKV_Sender* sender, UINT flags, POINT point) override;
    void OnButtonMouseMove(CKV_Sender* sender, POINT point) override;
    // Content dialog events.
    void OnDialogSectionRead(CKV_Sender* sender, DialogInfo* info, CKVIniFileReader* reader) override;
    bool OnDialogMessage(CKV_Sender* sender, LRESULT* result, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void MakePopup();
    CKV_Sender Sender() { return CKV_Sender(this, 0); }

    CWnd* m_owner = nullptr;
    CWnd* m_anchor = nullptr;
    std::unique_ptr<CKV_DropDownDialog> m_popup;
    DWORD m_flags = KVDD_OPEN_ON_HOVER | KVDD_FADE_IN;
    int m_side = KVDD_SIDE_BELOW;
    int m_gap = 0;
    int m_reserved = 0;
    std::map<int32_t, CommandEntry> m_commandMap;
};
