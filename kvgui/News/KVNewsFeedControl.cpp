/*
 * Joins a news view, an item collection and a synchroniser, and passes on what happens in them
 * through one listener interface. Init creates the parts, lends the collection to the other two by
 * raw pointer and registers this object with both. An update runs from Update to the
 * synchroniser's Start, comes back through OnNewsResult, refreshes the view and ends in
 * NotifyStateChanged. A user action enters through OnViewEvent, is written into the shared
 * m_action record and offered to the listeners; afterwards the item marks are saved for the next
 * update.
 */
#include "kvgui/News/KVNewsFeedControl.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

void CKV_NewsFeedControlListenerAccu::NotifyItemAction(CKV_Sender* sender, NewsItemAction* action)
{
    Dispatch<CKV_NewsFeedControlListener>(m_controlGuard, kItemActionBit, kItemActionBit,
                                          [&](CKV_NewsFeedControlListener* l) {
                                              l->OnItemAction(sender, action);
                                              return true;
                                          });
}

void CKV_NewsFeedControlListenerAccu::NotifyStateChanged(CKV_Sender* sender, int flags)
{
    Dispatch<CKV_NewsFeedControlListener>(m_controlGuard, kStateGuard, kStateBit, [&](CKV_NewsFeedControlListener* l) {
        l->OnStateChanged(sender, flags);
        return true;
    });
}

void CKV_NewsFeedControlListenerAccu::NotifyToolTipText(CKV_Sender* sender, UINT id, NMHDR* record, LRESULT* result)
{
    Dispatch<CKV_NewsFeedControlListener>(m_controlGuard, kToolTipBit, kToolTipBit, [&](CKV_NewsFeedControlListener* l) {
        l->OnToolTipText(sender, id, record, result);
        return true;
    });
}

void CKV_NewsFeedControlListenerAccu::NotifyApplicationInfo(CKV_Sender* sender, ApplicationInfo* info)
{
    Dispatch<CKV_NewsFeedControlListener>(m_controlGuard, kApplicationInfoBit, kApplicationInfoBit,
                                          [&](CKV_NewsFeedControlListener* l) {
                                              l->GetApplicationInfo(sender, info);
                                              return true;
                                          });
}

void FillNewsLinkAction(NewsItemAction* action, int linkKind, const std::string& target)
{
    if (!action)
        return;
    action->action = linkKind;
    std::string text = target;
    if (linkKind == kNewsActionOpenAddress) {
        if (!IsNewsOpenableAddress(text)) {
            action->action = kNewsActionNone;
            text.clear();
        }
    }
    const std::size_t length = std::min<std::size_t>(text.size(), NewsItemAction::kTextSize - 1);
    std::memcpy(action->text, text.data(), length);
    action->text[length] = '\0';
}

CKV_NewsFeedControl::CKV_NewsFeedControl() = default;

CKV_NewsFeedControl::CKV_NewsFeedControl(IKvOFAService* service) : m_service(service)
{
    if (m_service)
        m_service->AddRef();
}

// Listeners are removed before their sources go, so neither source calls back into a
// half-destroyed control. The collection goes after the synchroniser and the view because both
// were given a raw pointer to it. The reference released here is the constructor's; the
// synchroniser holds its own.
CKV_NewsFeedControl::~CKV_NewsFeedControl()
{
    if (m_synchronizer)
        m_synchronizer->RemoveListener(static_cast<CKV_NewsFeedCollectionSynchronizerListener*>(this));
    m_synchronizer.reset();
    if (m_view)
        m_view->RemoveListener(static_cast<CKV_NewsFeedViewListener*>(this));
    m_view.reset();
    m_collection.reset();
    if (m_service)
        m_service->Release();
    RemoveAllListeners();
}

bool CKV_NewsFeedControl::Init(const NewsControlSettings* settings)
{
    if (!settings || !settings->ledButton || !settings->ledDialog)
        return false;
    m_settings = *settings;
    m_action.dialogId = settings->dialogTemplateId;
    m_collection = std::make_unique<CKV_NewsFeedItemsCollection>();
    m_viewParent = settings->ledDialog;
    if (settings->flags & NewsControlSettings::kCreateView) {
        m_view = std::make_unique<CKV_NewsFeedCenterDlgView>();
        m_view->AddListenerWithMask(static_cast<CKV_NewsFeedViewListener*>(this), 0);
    }
    if (!m_synchronizer)
        m_synchronizer = m_service ? std::make_unique<CKV_NewsFeedCollectionSynchronizer>(m_service)
                                   : std::make_unique<CKV_NewsFeedCollectionSynchronizer>();
    // The synchroniser refuses a null state list, so a host without states gets this dummy entry
    // with a count of 0, and nothing is copied from it.
    static const ItemStatePair kNoStates{0, 0};
    NewsFeedSyncSettings sync;
    sync.feedUrl = m_settings.feedUrl.c_str();
    sync.installDate = m_settings.installDate.c_str();
    sync.productPath = m_settings.productPath.c_str();
    sync.itemStates = settings->itemStates ? settings->itemStates : &kNoStates;
    sync.itemStateCount = settings->itemStates ? settings->itemStateCount : 0;
    if (!m_synchronizer->Init(&sync, m_collection.get()))
        return false;
    m_synchronizer->AddListenerWithMask(static_cast<CKV_NewsFeedCollectionSynchronizerListener*>(this), 0);
    // Without a view Init returns false, yet the synchroniser is already set up and listened to,
    // so Update can still run and OnNewsResult copes with the missing view.
    if (!m_collection || !m_view || !m_viewParent)
        return false;
    if (!m_view->Init(&m_settings, m_viewParent))
        return false;
    m_view->SetCollection(m_collection.get());
    RefreshList();
    if (!m_view->AttachToButton(settings->ledButton))
        return false;
    m_view->Refresh(false);
    return true;
}

void CKV_NewsFeedControl::RefreshList()
{
    if (!m_view)
        return;
    m_view->SetCollection(m_collection.get());
    m_shownCategory = m_view->GetCurrentCategory();
}

// A false while updates are switched off or before Init comes silently; a false from Start follows
// a failed result already sent to the synchroniser's listeners.
bool CKV_NewsFeedControl::Update(bool userRequest)
{
    if (!m_updatesAllowed || !m_synchronizer)
        return false;
    return m_synchronizer->Start(m_collection.get(), userRequest);
}

int CKV_NewsFeedControl::GetNewItemCount(const int* category) const
{
    return m_synchronizer ? m_synchronizer->GetNewItemCount(category) : 0;
}

void CKV_NewsFeedControl::OnNewsResult(CKV_Sender*, uint32_t, bool success, bool hasNew)
{
    // A successful update fills the collection with new items whose marks are clear, so the saved
    // marks must go back on before the view is refreshed.
    if ((m_settings.flags & NewsControlSettings::kReapplyStates) && m_synchronizer)
        m_synchronizer->ApplyStoredStates(m_collection.get());
    RefreshList();
    if (m_view)
        m_view->Refresh(false);
    const int flags = (success ? kNewsUpdateSucceeded : 0) | (hasNew ? kNewsNewItems : 0) |
                      static_cast<int>(m_pendingFlags);
    CKV_Sender sender(static_cast<INewsFeedControl*>(this), 0);
    // Cleared before the listeners run, so a user request raised from inside OnStateChanged is
    // kept for the next result.
    m_pendingFlags = 0;
    NotifyStateChanged(&sender, flags);
}

void CKV_NewsFeedControl::OnApplicationInfo(CKV_Sender*, ApplicationInfo* info)
{
    CKV_Sender sender(static_cast<INewsFeedControl*>(this), 0);
    NotifyApplicationInfo(&sender, info);
}

void CKV_NewsFeedControl::OnViewEvent(CKV_Sender*, NewsViewEvent* event)
{
    if (!event)
        return;
    CKV_Sender sender(static_cast<INewsFeedControl*>(this), 0);
    switch (event->type) {
    case NewsViewEvent::kLink:
        if (m_collection && !event->items.empty() && event->items[0]) {
            INewsFeedItem* item = event->items[0];
            // The item is marked and read before the notification, because a listener that starts
            // an update can cause the item to be deleted.
            item->SetRead(true);
            FillNewsLinkAction(&m_action, item->GetLinkKind(), event->linkText);
            m_action.category = item->GetCategory();
            NotifyItemAction(&sender, &m_action);
        }
        break;
    case NewsViewEvent::kHelp:
        m_action.action = kNewsActionHelp;
        NotifyItemAction(&sender, &m_action);
        break;
    case NewsViewEvent::kUpdate:
        m_action.action = kNewsActionUpdate;
        // Set before the notification: a listener may call Update at once, and a result arriving
        // inside that call must already carry the flag.
        m_pendingFlags |= kNewsUserRequest;
        NotifyItemAction(&sender, &m_action);
        break;
    case NewsViewEvent::kDelete:
        if (m_collection && !event->items.empty()) {
            m_action.action = kNewsActionDelete;
            // Permission is the default; a listener vetoes the deletion by clearing this field
            // during the notification.
            m_action.deleteAllowed = 1;
            NotifyItemAction(&sender, &m_action);
            if (m_action.deleteAllowed) {
                event->deleted = 1;
                // The listener may have rebuilt the collection: only the items it still holds.
                for (int id : event->ids)
                    if (INewsFeedItem* item = m_collection->FindById(id))
                        item->SetDeleted(true);
            } else {
                event->deleted = 0;
            }
        }
        break;
    default:
        break;
    }
    // Link and delete events can change item marks, so the saved list is taken afresh from the
    // items; help and update events leave it as it was.
    if (event->type != NewsViewEvent::kHelp && event->type != NewsViewEvent::kUpdate && m_synchronizer)
        m_synchronizer->RefreshStoredStates(m_collection.get());
    if (m_view)
        m_view->Refresh(false);
}

// Returns false whatever the listeners answer; any reply travels through record and result. The
// view's own sender is passed on unchanged.
bool CKV_NewsFeedControl::OnToolTipText(CKV_Sender* sender, UINT id, NMHDR* record, LRESULT* result)
{
    NotifyToolTipText(sender, id, record, result);
    return false;
}
