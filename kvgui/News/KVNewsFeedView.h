// The news view: it hangs the news-centre dialog as a drop-down below the LED button, fills the
// dialog's list from the item collection, turns the dialog's buttons and link clicks into view
// events for the news control, and drives the LED button: its caption and the blinking of its
// icon in the colour of the current item's category. The drop-down and its dialog are made when
// the LED button is first pressed (or the drop-down first asked for); until then the LED takes its
// state from the items the dialog would list.
#pragma once

#include "kvgui/Controls/KVUniButton.h"
#include "kvgui/Dialogs/KVDropDown.h"
#include "kvgui/Controls/KVListener.h"
#include "kvgui/News/KVNewsControlSettings.h"
#include "kvgui/News/KVNewsFeedCenterDlg.h"
#include "kvgui/News/KVNewsFeedItem.h"

#include <memory>
#include <string>
#include <vector>

// A user event of the view. The items are valid during the notification only; ids names them
// for the time after it (a listener may rebuild the collection meanwhile).
struct NewsViewEvent {
    static constexpr int kLink = 1;
    static constexpr int kHelp = 2;
    static constexpr int kUpdate = 4;
    static constexpr int kDelete = 8;

    int type = 0;
    std::vector<INewsFeedItem*> items;
    std::vector<int> ids;
    int deleted = 0;
    std::string linkText;
};

class CKV_NewsFeedViewListener : public CKV_Listener {
public:
    virtual void OnViewEvent(CKV_Sender*, NewsViewEvent*) {}
    virtual bool OnToolTipText(CKV_Sender*, UINT, NMHDR*, LRESULT*) { return false; }
};

class CKV_NewsFeedViewListenerAccu : public CKV_ListenerAccu {
public:
    virtual void NotifyViewEvent(CKV_Sender* sender, NewsViewEvent* event);
    virtual bool NotifyToolTipText(CKV_Sender* sender, UINT id, NMHDR* record, LRESULT* result);

private:
    KVGuardWord m_viewGuard;
};

class INewsFeedView : public CKV_NewsFeedViewListenerAccu {
public:
    virtual bool Init(const NewsControlSettings* settings, CWnd* parent) = 0;
    virtual bool CreatePlainDialog(INewsFeedItemsCollection* collection, int templateId, CWnd* parent) = 0;
    virtual bool CreateDropDownDialog(const char* folder, const char* iniName, int* templateId) = 0;
    virtual void DetachFromButton() = 0;
    virtual bool AttachToButton(CWnd* button) = 0;
    virtual CWnd* ForgetButton() = 0;
    virtual CWnd* GetButton() = 0;
    virtual bool SetCaptionDescription(const char* text) = 0;
    virtual bool GetCurrentTitle(std::string* out) = 0;
    virtual bool SetCollection(INewsFeedItemsCollection* collection) = 0;
    virtual int GetCurrentCategory() = 0;
    virtual void Refresh(bool forceDefault) = 0;
    virtual void ShowDropDown(bool show) = 0;
    virtual int GetItemCount() = 0;
};

class CKV_NewsFeedCenterDlgView : public INewsFeedView,
                                  public CKV_DropDownContainerListener,
                                  public CKV_BeautyDialogDesignerListener,
                                  public CKV_UniButtonListener {
public:
    static constexpr UINT kBlinkPeriod = 800;
    static constexpr int kBlinkCycles = 3;

    CKV_NewsFeedCenterDlgView();
    ~CKV_NewsFeedCenterDlgView() override;

    bool Init(const NewsControlSettings* settings, CWnd* parent) override;
    bool CreatePlainDialog(INewsFeedItemsCollection* collection, int templateId, CWnd* parent) override;
    bool CreateDropDownDialog(const char* folder, const char* iniName, int* templateId) override;
    void DetachFromButton() override;
    bool AttachToButton(CWnd* button) override;
    CWnd* ForgetButton() override;
    CWnd* GetButton() override;
    bool SetCaptionDescription(const char* text) override;
    bool GetCurrentTitle(std::string* out) override;
    bool SetCollection(INewsFeedItemsCollection* collection) override;
    int GetCurrentCategory() override;
    void Refresh(bool forceDefault) override;
    void ShowDropDown(bool show) override;
    int GetItemCount() override;
    // The drop-down's window while it shows, else null.
    HWND ShownDropDownWindow() const;

    bool OnDropDownCommand(CKV_Sender* sender, int32_t value) override;
    void OnDropDownShown(CKV_Sender* sender, UINT flags, POINT point) override;
    bool OnToolTipText(CKV_Sender* sender, UINT id, NMHDR* record, LRESULT* result) override;
    // The LED button's press makes the drop-down before the press opens it.
    bool OnButtonPressQuery(CKV_Sender* sender, UINT flags, POINT point) override;

    CKV_DropDownContainer* GetContainer() const { return m_state->container.get(); }
    CKV_NewsFeedCenterDlg* GetDialog() const { return m_state->dialog; }
    bool HasItems() const { return m_state->hasItems; }
    bool BlinkEnabled() const { return m_state->blinkEnabled; }
    // The collection the view lists (for finding items again by id after a notification).
    void SetLookup(INewsFeedItemsCollection* collection) { m_lookup = collection; }

private:
    // Makes the drop-down and its dialog once, listing the collection; whether the dialog is there.
    bool MakeDropDown();
    // The item the dialog's caret is on (the first listed one while the dialog is not made).
    INewsFeedItem* CaretItem();
    CKV_UniButton* LedButton();

    struct State {
        std::unique_ptr<CKV_DropDownContainer> container;
        CKV_NewsFeedCenterDlg* dialog = nullptr;
        std::unique_ptr<CKV_BeautyDialog> plainDialog;
        std::string categoryNames[4];
        bool hasItems = false;
        bool blinkEnabled = true;
        // Until the drop-down is made: what it is made from, the LED button it will hang below
        // and the items its list would hold (the collection's order, deleted ones left out).
        bool made = false;
        const NewsControlSettings* settings = nullptr;
        CWnd* parent = nullptr;
        CKV_UniButton* button = nullptr;
        std::vector<INewsFeedItem*> rows;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    INewsFeedItemsCollection* m_lookup = nullptr;
};
