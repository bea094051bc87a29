// The synchroniser between the news control and the outside news service (oskivofa.dll, loaded
// from the program folder only): it registers for and asks for updates, reads the delivered
// records into the item collection, keeps the items that are valid now, detects new ids, counts
// the records per service category, re-applies the stored item states and answers the service's
// product and application questions. Results reach the listeners on the thread the service calls
// back on (the GUI thread).
//
// What the service delivers is outside data: the records are read into a new list (a result whose
// first record cannot be read keeps the old items), at most kMaxRecords records and kMaxBodyTotal
// body bytes are read whatever count the service announced, texts are read within their fields
// and a body is copied up to kMaxBody bytes. Times are 64-bit; a time outside what the calendar
// can hold, or a start or end of a kind or base the service does not define, makes the item not
// valid.
#pragma once

#include "kvgui/Controls/KVListener.h"
#include "kvgui/News/KVNewsFeedItem.h"
#include "newshost/NFCHostInterface.h"
#include "platform/standins/oskivofa/OFAService.h"

#include <atomic>
#include <string>
#include <vector>

class CKV_NewsFeedCollectionSynchronizerListener : public CKV_Listener {
public:
    virtual void OnNewsResult(CKV_Sender*, uint32_t /*count*/, bool /*success*/, bool /*hasNew*/) {}
    virtual void OnApplicationInfo(CKV_Sender*, ApplicationInfo*) {}
};

class CKV_NewsFeedCollectionSynchronizerListenerAccu : public CKV_ListenerAccu {
public:
    static constexpr uint32_t kNewsResultBit = 0x1;
    static constexpr uint32_t kApplicationInfoBit = 0x2;

protected:
    void NotifyNewsResult(CKV_Sender* sender, uint32_t count, bool success, bool hasNew);
    void NotifyApplicationInfo(CKV_Sender* sender, ApplicationInfo* info);

private:
    KVGuardWord m_guard;
};

// What the news control hands over at initialisation.
struct NewsFeedSyncSettings {
    const char* feedUrl = nullptr;
    const char* installDate = nullptr; // month/day/year
    const char* productPath = nullptr;
    const ItemStatePair* itemStates = nullptr;
    int itemStateCount = 0;
};

class CKV_NewsFeedCollectionSynchronizer : public IKvOFACB_NewsFeedListener,
                                           public IKvOFACB_GetProductInfo,
                                           public IKvOFACB_ApplicationInfo,
                                           public CKV_NewsFeedCollectionSynchronizerListenerAccu {
public:
    static constexpr uint32_t kMaxRecords = 1000;
    static constexpr size_t kMaxBody = 1u << 20;
    static constexpr size_t kMaxBodyTotal = 16u << 20;

    // Binds the service of the library in the program folder (the one already loaded, else loads
    // it); without library, export or interface every Start fails.
    CKV_NewsFeedCollectionSynchronizer();
    // Binds the given service (one reference is added).
    explicit CKV_NewsFeedCollectionSynchronizer(IKvOFAService* service);
    virtual ~CKV_NewsFeedCollectionSynchronizer();
    CKV_NewsFeedCollectionSynchronizer(const CKV_NewsFeedCollectionSynchronizer&) = delete;
    CKV_NewsFeedCollectionSynchronizer& operator=(const CKV_NewsFeedCollectionSynchronizer&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT OnNews(uint32_t count, int32_t flags) override;
    HRESULT GetProductInfo(ProductInfo* info) override;
    HRESULT GetApplicationInfo(OFAApplicationInfo* info) override;

    bool Init(const NewsFeedSyncSettings* settings, INewsFeedItemsCollection* collection);
    bool Start(INewsFeedItemsCollection* collection, bool userRequest);
    int GetNewItemCount(const int* category) const;
    bool ApplyStoredStates(INewsFeedItemsCollection* collection);
    bool RefreshStoredStates(INewsFeedItemsCollection* collection);

    bool HasService() const { return m_service != nullptr; }
    KVNewsTime InstallDate() const { return m_installDate; }
    const std::vector<ItemStatePair>& StoredStates() const { return m_storedStates; }
    std::string ServiceTextA() const { return m_textA; }
    std::string ServiceTextB() const { return m_textB; }

private:
    void FailedResult();

    uint32_t m_itemCount = 0;
    std::string m_textA;
    std::string m_textB;
    uint32_t m_lastCount = 0;
    INewsFeedItemsCollection* m_collection = nullptr;
    std::vector<ItemStatePair> m_storedStates;
    std::string m_feedUrl;
    std::string m_productPath;
    KVNewsTime m_installDate = 0;
    IKvOFAService* m_service = nullptr;
    std::atomic<ULONG> m_refCount{1};
    int32_t m_receivedCount[3] = {0, 0, 0};
};

// The news time of a record's start or end, or false when it names none (unknown kind or base,
// or a time the calendar cannot hold). start is the item's start for an end relative to it.
bool NewsRecordTime(const OFARecordTime& time, KVNewsTime installDate, const KVNewsTime* start, KVNewsTime* out);
