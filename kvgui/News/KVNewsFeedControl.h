// The news control: it owns the item collection, the news view with its drop-down news-centre
// dialog and the synchroniser with the outside news service, turns the synchroniser's results and
// the view's user events into its own notifications (item actions, update states, tool-tip and
// application-information requests) and keeps the stored item states in step with the items.
#pragma once

#include "kvgui/Controls/KVListener.h"
#include "kvgui/News/KVNewsControlSettings.h"
#include "kvgui/News/KVNewsFeedItem.h"
#include "kvgui/News/KVNewsFeedSynchronizer.h"
#include "kvgui/News/KVNewsFeedView.h"

#include <memory>
#include <string>
#include <vector>

class CKV_NewsFeedControlListener : public CKV_Listener {
public:
    virtual bool OnItemAction(CKV_Sender*, NewsItemAction*) { return true; }
    virtual bool OnStateChanged(CKV_Sender*, int) { return true; }
    virtual bool OnToolTipText(CKV_Sender*, UINT, NMHDR*, LRESULT*) { return false; }
    virtual void GetApplicationInfo(CKV_Sender*, ApplicationInfo*) {}
};

class CKV_NewsFeedControlListenerAccu : public CKV_ListenerAccu {
public:
    static constexpr uint32_t kItemActionBit = 0x1;
    static constexpr uint32_t kStateBit = 0x4;
    static constexpr uint32_t kStateGuard = 0x8;
    static constexpr uint32_t kToolTipBit = 0x10;
    static constexpr uint32_t kApplicationInfoBit = 0x20;

protected:
    void NotifyItemAction(CKV_Sender* sender, NewsItemAction* action);
    void NotifyStateChanged(CKV_Sender* sender, int flags);
    void NotifyToolTipText(CKV_Sender* sender, UINT id, NMHDR* record, LRESULT* result);
    void NotifyApplicationInfo(CKV_Sender* sender, ApplicationInfo* info);

private:
    KVGuardWord m_controlGuard;
};

class INewsFeedControl {
public:
    virtual ~INewsFeedControl() = default;
    virtual bool Init(const NewsControlSettings* settings) = 0;
    virtual bool Update(bool userRequest) = 0;
    virtual void EnableUpdates(bool allow) = 0;
};

// What a link address becomes in an item action of kind 1: addresses the desktop may open
// (IsNewsOpenableAddress) keep action 1; any other (a file, a path, a program, an address with a
// blank) becomes action 0 with an empty text. Longer texts are cut to what the record
// holds.
void FillNewsLinkAction(NewsItemAction* action, int linkKind, const std::string& target);

class CKV_NewsFeedControl : public INewsFeedControl,
                            public CKV_NewsFeedControlListenerAccu,
                            public CKV_NewsFeedCollectionSynchronizerListener,
                            public CKV_NewsFeedViewListener {
public:
    CKV_NewsFeedControl();
    // The service to use instead of the program folder's (tests); one reference is added.
    explicit CKV_NewsFeedControl(IKvOFAService* service);
    ~CKV_NewsFeedControl() override;

    bool Init(const NewsControlSettings* settings) override;
    bool Update(bool userRequest) override;
    void EnableUpdates(bool allow) override { m_updatesAllowed = allow; }

    // Synchroniser events.
    void OnNewsResult(CKV_Sender* sender, uint32_t count, bool success, bool hasNew) override;
    void OnApplicationInfo(CKV_Sender* sender, ApplicationInfo* info) override;
    // View events.
    void OnViewEvent(CKV_Sender* sender, NewsViewEvent* event) override;
    bool OnToolTipText(CKV_Sender* sender, UINT id, NMHDR* record, LRESULT* result) override;

    int GetShownCategory() const { return m_shownCategory; }
    CKV_NewsFeedCenterDlgView* GetView() const { return m_view.get(); }
    INewsFeedItemsCollection* GetCollection() { return m_collection.get(); }
    CKV_NewsFeedCollectionSynchronizer* GetSynchronizer() const { return m_synchronizer.get(); }
    int GetNewItemCount(const int* category) const;
    const NewsItemAction& GetAction() const { return m_action; }

private:
    void RefreshList();

    std::unique_ptr<CKV_NewsFeedItemsCollection> m_collection;
    std::unique_ptr<CKV_NewsFeedCollectionSynchronizer> m_synchronizer;
    IKvOFAService* m_service = nullptr;
    int m_shownCategory = 0;
    std::unique_ptr<CKV_NewsFeedCenterDlgView> m_view;
    CWnd* m_viewParent = nullptr;
    NewsControlSettings m_settings;
    NewsItemAction m_action{};
    bool m_updatesAllowed = true;
    uint32_t m_pendingFlags = 0;
};
