// The synchroniser against a service of the test's own that delivers its records during Update.
#include "kvgui/News/KVNewsFeedSynchronizer.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinResource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// Seconds between 1601-01-01, where file times begin, and 1970-01-01.
constexpr uint64_t kFileTimeEpoch = 11644473600ull;

uint64_t FileTimeOf(KVNewsTime t)
{
    // File times count steps of 100 ns, hence the factor of ten million. A negative time works as
    // well: for -1000 the unsigned addition wraps back to 11644472600 seconds.
    return (static_cast<uint64_t>(t) + kFileTimeEpoch) * 10000000ull;
}

OFARecordTime Absolute(KVNewsTime t)
{
    OFARecordTime r{};
    r.kind = kOFATimeAbsolute;
    r.fileTime = FileTimeOf(t);
    return r;
}

// Base 1 counts the days from the install date, base 2 from the record's own start.
OFARecordTime Relative(int32_t base, int32_t days)
{
    OFARecordTime r{};
    r.kind = kOFATimeRelative;
    r.relative.base = base;
    r.relative.days = days;
    return r;
}

KVNewsTime Now()
{
    return static_cast<KVNewsTime>(std::time(nullptr));
}

// The default record is valid now: it began a day ago and ends in a day. Tests change just the
// fields they are about. The structure is zeroed first, so the shortened strncpy always leaves a
// terminator.
NewsItemRecord MakeRecord(int32_t id, int32_t category = 1, const char* title = "title")
{
    NewsItemRecord r{};
    r.size = sizeof r;
    r.id = id;
    r.category = category;
    r.linkKind = 1;
    r.start = Absolute(Now() - 86400);
    r.end = Absolute(Now() + 86400);
    std::strncpy(r.title, title, sizeof r.title - 1);
    return r;
}

// Serves its records during Update: OnNews(count, flags), then the records on request.
class FakeService : public IKvOFAService {
public:
    std::vector<NewsItemRecord> records;
    uint32_t announced = ~0u; // ~0: the number of records
    // Bit 0x1 reports success; without it the records are still delivered.
    int32_t flags = 1;
    HRESULT registerResult = S_OK;
    HRESULT updateResult = S_OK;
    int failAt = -1;                 // the record index whose read fails
    uint64_t endlessRecords = 0;     // serve this many copies of records[0] instead
    int reads = 0;
    int lastMode = 0;
    std::string lastFeed;
    IKvOFACB_NewsFeedListener* listener = nullptr;
    // Starts at 1 for the fixture's own hold. Release only counts and never deletes, as the object
    // is a plain member.
    ULONG refs = 1;

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT Register(IKvOFACB_NewsFeedListener* l, const char* feed, int32_t) override
    {
        listener = l;
        lastFeed = feed ? feed : "(null)";
        return registerResult;
    }
    // Delivery happens inside this call, so the listener has already heard the result when the
    // synchroniser's Start returns. A refused update delivers nothing.
    HRESULT Update(int32_t mode) override
    {
        lastMode = mode;
        if (updateResult != S_OK)
            return updateResult;
        Deliver();
        return S_OK;
    }
    void Deliver()
    {
        m_next = 0;
        // The endless mode takes precedence over an announced count, and the number is capped to
        // what 32 bits can hold. Otherwise the count is the announced one or, by default, the true
        // number of records.
        const uint32_t count = endlessRecords ? static_cast<uint32_t>(std::min<uint64_t>(endlessRecords, 0xFFFFFFFFu))
                                              : announced != ~0u ? announced : static_cast<uint32_t>(records.size());
        listener->OnNews(count, flags);
    }
    HRESULT GetTextA(char* buffer, int32_t size) override
    {
        // Fills every character it was offered, so the receiver has to terminate the text itself.
        std::memset(buffer, 'A', static_cast<size_t>(size)); // unterminated
        return S_OK;
    }
    HRESULT Reserved6() override { return E_NOTIMPL; }
    HRESULT GetFirstItem(NewsItemRecord* r) override
    {
        // Asking for the first item rewinds, so the following reads start at index 1.
        m_next = 0;
        return Serve(r);
    }
    HRESULT GetNextItem(NewsItemRecord* r) override { return Serve(r); }
    HRESULT GetTextB(char* buffer, int32_t) override
    {
        std::strcpy(buffer, "b-text");
        return S_OK;
    }

private:
    HRESULT Serve(NewsItemRecord* r)
    {
        // Failed reads are counted as well, which lets a test see exactly how often the service
        // was asked.
        ++reads;
        EXPECT_EQ(r->size, sizeof *r);
        EXPECT_EQ(r->id, 0) << "zeroed before each call";
        const size_t i = m_next++;
        // The index has already moved on here, so a failing record is used up and would not be
        // served again by the next call.
        if (static_cast<int>(i) == failAt)
            return E_FAIL;
        if (endlessRecords) {
            *r = records[0];
            // Each copy gets its own id, so the items differ although they share the content of
            // one record.
            r->id = static_cast<int32_t>(i);
            return S_OK;
        }
        if (i >= records.size())
            return E_FAIL;
        *r = records[i];
        return S_OK;
    }
    size_t m_next = 0;
};

// One entry per OnNewsResult call, so tests can check the number of notifications as well as their
// content.
struct Result {
    uint32_t count;
    bool success, hasNew;
};

class ResultListener : public CKV_NewsFeedCollectionSynchronizerListener {
public:
    std::vector<Result> results;
    std::string fillText1;
    bool overfill = false;
    std::vector<uint32_t> infoSizes;
    void OnNewsResult(CKV_Sender*, uint32_t count, bool success, bool hasNew) override
    {
        results.push_back({count, success, hasNew});
    }
    void OnApplicationInfo(CKV_Sender*, ApplicationInfo* info) override
    {
        infoSizes.push_back(info->size);
        // Combining the first characters with OR gives 0 only if all four texts arrive empty.
        EXPECT_EQ(info->text1[0] | info->text2[0] | info->text3[0] | info->text4[0], 0);
        if (overfill)
            std::memset(info->text4, 'z', sizeof info->text4); // no terminator
        std::strcpy(info->text1, fillText1.c_str());
    }
};

class Synchronizer : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        // An unset TZ and an empty one are different settings, so the flag is kept beside the
        // value and decides between setenv and unsetenv at the end.
        m_savedTz = tz ? tz : "";
        m_hadTz = tz != nullptr;
        // Install dates are local midnights, so the zone is fixed to one with summer time;
        // otherwise the expected times would depend on the machine. The C library takes the change
        // over with tzset.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
        sync = std::make_unique<CKV_NewsFeedCollectionSynchronizer>(&service);
        sync->AddListener(&listener);
    }
    void TearDown() override
    {
        // The synchroniser has to be destroyed first, since the check after it looks for the
        // reference that its destructor returns.
        sync.reset();
        EXPECT_EQ(service.refs, 1u) << "the synchroniser gave its reference back";
        if (m_hadTz)
            setenv("TZ", m_savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Hands over pointers into the fixture's own list of states, so a test that wants other states
    // must replace the list before calling this.
    bool Init(const char* installDate = "", const char* productPath = "product/path")
    {
        NewsFeedSyncSettings settings;
        settings.feedUrl = "file:feed.xml";
        settings.installDate = installDate;
        settings.productPath = productPath;
        settings.itemStates = states.data();
        settings.itemStateCount = static_cast<int>(states.size());
        return sync->Init(&settings, &collection);
    }

    FakeService service;
    ResultListener listener;
    CKV_NewsFeedItemsCollection collection;
    // One dummy entry, because Init refuses settings without states.
    std::vector<ItemStatePair> states{{0, 0}};
    // Declared after the service, listener and collection it points to, so it would also be
    // destroyed before them.
    std::unique_ptr<CKV_NewsFeedCollectionSynchronizer> sync;

private:
    std::string m_savedTz;
    bool m_hadTz = false;
};

TEST_F(Synchronizer, InstallDates)
{
    // Midnight in CET is 23:00 UTC of the day before, one hour less than the UTC value 1072828800.
    const KVNewsTime midnight = 1072825200; // 2003-12-31 00:00 CET
    struct Case {
        const char* text;
        bool parsed;
    } cases[] = {{"12/31/2003", true}, {"0/5/2003", false}, {"abc", false}, {"", false}, {"12/31", false}, {"1/-1/2003", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A date that can't be parsed is replaced by the current time. The clock is read before
        // and after, because a second may pass during Init.
        const KVNewsTime before = Now();
        ASSERT_TRUE(Init(c.text));
        if (c.parsed) {
            EXPECT_EQ(sync->InstallDate(), midnight);
        } else {
            EXPECT_GE(sync->InstallDate(), before);
            EXPECT_LE(sync->InstallDate(), Now());
        }
    }
    // Default settings carry no states, which is enough for a refusal; so are missing settings.
    NewsFeedSyncSettings noStates;
    EXPECT_FALSE(sync->Init(&noStates, &collection));
    EXPECT_FALSE(sync->Init(nullptr, &collection));
    ASSERT_TRUE(Init());
    EXPECT_FALSE(sync->Init(&noStates, nullptr));
}

TEST_F(Synchronizer, ValidityFromAbsoluteAndRelativeDates)
{
    ASSERT_TRUE(Init("12/31/2003"));
    const KVNewsTime install = sync->InstallDate();
    // Worked example: 12/31/2003 plus 10 days is 10 January 2004. An end 100000 days later lies in
    // the 23rd century and is valid, an end 1 day later is long past. The extreme day counts must
    // not overflow: INT32_MIN days are far outside 32 bits once turned into seconds.
    struct Case {
        const char* name;
        OFARecordTime start, end;
        bool valid;
    } cases[] = {
        {"absolute around now", Absolute(Now() - 10), Absolute(Now() + 1000), true},
        {"ended yesterday", Absolute(Now() - 2 * 86400), Absolute(Now() - 86400), false},
        {"starts tomorrow", Absolute(Now() + 86400), Absolute(Now() + 2 * 86400), false},
        {"relative to install, end relative to start", Relative(1, 10), Relative(2, 100000), true},
        {"end relative to start, already over", Relative(1, 10), Relative(2, 1), false},
        {"end after 2038", Absolute(Now() - 10), Absolute(4102444800), true},
        {"start before 1970", Absolute(-1000), Absolute(Now() + 10), false},
        {"end beyond the calendar", Absolute(Now() - 10), Absolute(400000000000), false},
        {"unknown start kind", OFARecordTime{7, {}}, Absolute(Now() + 10), false},
        {"start relative to itself", Relative(2, 0), Absolute(Now() + 10), false},
        {"unknown end base", Absolute(Now() - 10), Relative(3, 10), false},
        {"relative days at the limit", Relative(1, INT32_MIN), Relative(1, INT32_MAX), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewsItemRecord r = MakeRecord(1, 1);
        r.start = c.start;
        r.end = c.end;
        // The anchor is always valid, so each delivery has something to store. Without it a
        // rejected record could leave the previous case's items in place, and id 1 might be found
        // there.
        service.records = {r, MakeRecord(99, 2, "anchor")};
        ASSERT_TRUE(sync->Start(&collection, false));
        EXPECT_EQ(collection.FindById(1) != nullptr, c.valid);
        const int serviceCategory = 1;
        // The tested record has service category 1 and the anchor 2, so this 1 stands for the
        // tested record, even when it wasn't stored.
        EXPECT_EQ(sync->GetNewItemCount(&serviceCategory), 1) << "counted whatever its dates";
    }
    NewsItemRecord r = MakeRecord(1, 1);
    r.start = Relative(1, 10);
    r.end = Relative(2, 100000);
    service.records = {r};
    ASSERT_TRUE(sync->Start(&collection, false));
    KVNewsTime start = 0, end = 0;
    collection.GetAt(0)->GetStartTime(&start);
    collection.GetAt(0)->GetEndTime(&end);
    EXPECT_EQ(start, install + 10 * 86400) << "ten days after the install date, same clock time";
    // The LL is needed: 100000 * 86400 is 8640000000, more than a 32-bit int holds. The end counts
    // from the computed start, not from the install date.
    EXPECT_EQ(end, start + 100000LL * 86400);
}

TEST_F(Synchronizer, ItemsCategoriesCountersAndNewIds)
{
    ASSERT_TRUE(Init());
    // The service's categories 1, 2 and 3 become item categories 3, 1 and 2; an unknown one such
    // as 7 becomes 0. In the same way link kind 5 is turned into 0 while 2 is kept.
    NewsItemRecord a = MakeRecord(10, 1, "offer"), b = MakeRecord(11, 2, "tip"), c = MakeRecord(12, 3, "support"),
                   d = MakeRecord(13, 7, "none"), old = MakeRecord(14, 2, "over");
    old.end = Absolute(Now() - 10);
    a.linkKind = 2;
    b.linkKind = 5;
    std::strcpy(a.description, "desc");
    std::strcpy(a.linkTarget, "cmd:1");
    std::strcpy(a.buttonText, "Button");
    const char body[] = "<textblock>body</textblock>";
    a.body = body;
    // The length excludes the terminator. The item has to take the text by length, not by
    // searching for a zero.
    a.bodyLength = sizeof body - 1;
    // The pointer is valid but the length is 0: the length decides, so no text may be taken from
    // it.
    c.body = body;
    c.bodyLength = 0;
    service.records = {a, b, c, d, old};
    ASSERT_TRUE(sync->Start(&collection, true));
    EXPECT_EQ(service.lastMode, kOFAUpdateUser);
    EXPECT_EQ(service.lastFeed, "file:feed.xml");
    ASSERT_EQ(listener.results.size(), 1u);
    // The result reports all five records read, although the ended one isn't stored and the
    // collection holds four.
    EXPECT_EQ(listener.results[0].count, 5u);
    EXPECT_TRUE(listener.results[0].success);
    EXPECT_TRUE(listener.results[0].hasNew) << "the first result brings new ids";
    ASSERT_EQ(collection.GetCount(), 4);
    const INewsFeedItem* offer = collection.FindById(10);
    EXPECT_EQ(offer->GetCategory(), 3);
    EXPECT_EQ(offer->GetLinkKind(), 2);
    EXPECT_EQ(offer->GetDescription(), "desc");
    EXPECT_EQ(offer->GetLinkTarget(), "cmd:1");
    EXPECT_EQ(offer->GetButtonText(), "Button");
    EXPECT_EQ(offer->GetBody(), "<textblock>body</textblock>");
    EXPECT_EQ(collection.FindById(11)->GetCategory(), 1);
    EXPECT_EQ(collection.FindById(11)->GetLinkKind(), 0);
    EXPECT_EQ(collection.FindById(12)->GetCategory(), 2);
    EXPECT_EQ(collection.FindById(12)->GetBody(), "") << "length 0 gives an empty body";
    EXPECT_EQ(collection.FindById(13)->GetCategory(), 0);
    // The counters go by the service's own categories, not the item's: the two records of category
    // 2 are counted under 2, although the one that was stored has item category 1.
    const int counts[] = {0, 1, 2, 3, 4};
    EXPECT_EQ(sync->GetNewItemCount(&counts[0]), 0);
    EXPECT_EQ(sync->GetNewItemCount(&counts[1]), 1);
    EXPECT_EQ(sync->GetNewItemCount(&counts[2]), 2) << "the ended item counts too";
    EXPECT_EQ(sync->GetNewItemCount(&counts[3]), 1);
    EXPECT_EQ(sync->GetNewItemCount(&counts[4]), 0);
    EXPECT_EQ(sync->ServiceTextA(), std::string(15, 'A')) << "cut within its 16 characters";
    EXPECT_EQ(sync->ServiceTextB(), "b-text");

    // The records are still read and stored without the success bit; only the counting and the
    // success report depend on it. Ids 11 and 12 are known from the first run, so nothing is new.
    service.flags = 0;
    service.records = {b, c};
    ASSERT_TRUE(sync->Start(&collection, false));
    EXPECT_EQ(service.lastMode, kOFAUpdateAutomatic);
    EXPECT_FALSE(listener.results.back().hasNew) << "only ids seen before";
    EXPECT_FALSE(listener.results.back().success);
    for (int k : counts)
        EXPECT_EQ(sync->GetNewItemCount(&k), 0) << "no counting without the success bit";
    EXPECT_EQ(collection.GetCount(), 2);
}

TEST_F(Synchronizer, FailuresKeepTheOldItems)
{
    ASSERT_TRUE(Init());
    service.records = {MakeRecord(1), MakeRecord(2)};
    ASSERT_TRUE(sync->Start(&collection, false));
    ASSERT_EQ(collection.GetCount(), 2);
    struct Case {
        const char* name;
        void (*set)(FakeService&);
        // Start returns false only when the service refuses a call outright. Trouble during the
        // delivery comes after both calls were accepted, so Start still returns true and the
        // listener alone learns of the failure. In all cases it hears exactly one result.
        bool started;
    } cases[] = {
        {"count 0", [](FakeService& s) { s.announced = 0; }, true},
        {"first record unreadable", [](FakeService& s) { s.failAt = 0; }, true},
        {"no records behind the count", [](FakeService& s) { s.records.clear(); }, true},
        {"register refused", [](FakeService& s) { s.registerResult = E_FAIL; }, false},
        {"update refused", [](FakeService& s) { s.updateResult = E_FAIL; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the fields a case may change are copied back, not the whole object, so the
        // reference count and the registered listener keep their current values.
        FakeService saved = service;
        c.set(service);
        listener.results.clear();
        EXPECT_EQ(sync->Start(&collection, false), c.started);
        ASSERT_EQ(listener.results.size(), 1u);
        EXPECT_EQ(listener.results[0].count, 0u);
        EXPECT_FALSE(listener.results[0].success);
        EXPECT_EQ(collection.GetCount(), 2);
        service.announced = saved.announced;
        service.failAt = saved.failAt;
        service.records = saved.records;
        service.registerResult = saved.registerResult;
        service.updateResult = saved.updateResult;
    }

    // Without a service Start fails, but the listeners are told all the same, so nobody waits for
    // a result that doesn't come.
    CKV_NewsFeedCollectionSynchronizer none(nullptr);
    ResultListener heard;
    none.AddListener(&heard);
    EXPECT_FALSE(none.Start(&collection, true));
    ASSERT_EQ(heard.results.size(), 1u);
    EXPECT_FALSE(heard.results[0].success);
}

TEST_F(Synchronizer, ReadingIsBoundedWhateverTheServiceSays)
{
    ASSERT_TRUE(Init());
    // More announced than there are: the records read so far.
    service.records = {MakeRecord(1), MakeRecord(2), MakeRecord(3)};
    // The fourth read fails and ends the loop; the result then names the 3 records really read,
    // not the 10 announced.
    service.announced = 10;
    ASSERT_TRUE(sync->Start(&collection, false));
    EXPECT_EQ(collection.GetCount(), 3);
    EXPECT_EQ(listener.results.back().count, 3u);

    // A failure at record k ends the reading there.
    service.announced = ~0u;
    // Indices 0 and 1 are read before the failure, hence two items.
    service.failAt = 2;
    ASSERT_TRUE(sync->Start(&collection, false));
    EXPECT_EQ(collection.GetCount(), 2);
    service.failAt = -1;

    // Four billion records that all succeed: a fixed number is read.
    service.endlessRecords = 4000000000ull;
    service.reads = 0;
    ASSERT_TRUE(sync->Start(&collection, false));
    // Exact equality also shows that no further read is made once the limit is reached.
    EXPECT_EQ(service.reads, static_cast<int>(CKV_NewsFeedCollectionSynchronizer::kMaxRecords));
    EXPECT_EQ(collection.GetCount(), static_cast<int>(CKV_NewsFeedCollectionSynchronizer::kMaxRecords));

    // Bodies: each copied up to its cap, all of them up to the total.
    std::vector<char> big(CKV_NewsFeedCollectionSynchronizer::kMaxBody + 100, 'x');
    NewsItemRecord r = MakeRecord(1);
    r.body = big.data();
    // The stated length is 100 above the limit for one body, so each item keeps only the first
    // kMaxBody characters.
    r.bodyLength = static_cast<uint32_t>(big.size());
    service.records = {r};
    service.endlessRecords = 40;
    ASSERT_TRUE(sync->Start(&collection, false));
    const size_t perItem = CKV_NewsFeedCollectionSynchronizer::kMaxBody;
    EXPECT_EQ(collection.GetAt(0)->GetBody().size(), perItem);
    // Every body fills its cap, so the total is used up after kMaxBodyTotal / kMaxBody items.
    // Reading ends there; the rest of the 40 aren't stored with empty bodies.
    EXPECT_EQ(static_cast<size_t>(collection.GetCount()), CKV_NewsFeedCollectionSynchronizer::kMaxBodyTotal / perItem);
    service.endlessRecords = 0;

    // Texts without terminator are read within their fields.
    NewsItemRecord full = MakeRecord(5);
    // The fields are filled to the last character, so each text must be limited by its field size;
    // otherwise it would run on into the next field.
    std::memset(full.title, 't', sizeof full.title);
    std::memset(full.description, 'd', sizeof full.description);
    std::memset(full.linkTarget, 'l', sizeof full.linkTarget);
    std::memset(full.buttonText, 'b', sizeof full.buttonText);
    service.records = {full};
    ASSERT_TRUE(sync->Start(&collection, false));
    const INewsFeedItem* item = collection.GetAt(0);
    EXPECT_EQ(item->GetTitle(), std::string(256, 't'));
    EXPECT_EQ(item->GetDescription(), std::string(1024, 'd'));
    EXPECT_EQ(item->GetLinkTarget(), std::string(2048, 'l'));
    EXPECT_EQ(item->GetButtonText(), std::string(256, 'b'));
}

TEST_F(Synchronizer, StoredStatesAppliedAndRefreshed)
{
    // Ids 2 and 3 match delivered items. Id 9 matches none: it is ignored when the states are
    // applied and is gone after the refresh.
    states = {{2, 0x1}, {3, 0x6}, {9, 0x1}};
    ASSERT_TRUE(Init());
    service.records = {MakeRecord(1), MakeRecord(2), MakeRecord(3)};
    ASSERT_TRUE(sync->Start(&collection, false));
    EXPECT_FALSE(sync->ApplyStoredStates(nullptr));
    ASSERT_TRUE(sync->ApplyStoredStates(&collection));
    EXPECT_EQ(collection.FindById(1)->GetState(), 0u);
    EXPECT_EQ(collection.FindById(2)->GetState(), 0x1u);
    EXPECT_EQ(collection.FindById(3)->GetState(), 0x6u);
    collection.FindById(1)->SetDeleted(true);
    ASSERT_TRUE(sync->RefreshStoredStates(&collection));
    const std::vector<ItemStatePair>& stored = sync->StoredStates();
    // The refresh rebuilds the list from the collection, so id 1 gains an entry with the deleted
    // bit 0x2, and the size of 3 comes from the items rather than from the old list.
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].id, 1u);
    EXPECT_EQ(stored[0].state, 0x2u);
    EXPECT_EQ(stored[2].state, 0x6u);
    EXPECT_FALSE(sync->RefreshStoredStates(nullptr));
}

TEST_F(Synchronizer, QueryInterfaceTable)
{
    // Each interface is a separate base with its own address, so the expected pointers are
    // converted one by one. IUnknown itself isn't offered.
    struct Case {
        const char* name;
        IID iid;
        void* expected;
    } cases[] = {
        {"news listener", IID_IKvOFACB_NewsFeedListener, static_cast<IKvOFACB_NewsFeedListener*>(sync.get())},
        {"product info", IID_IKvOFACB_GetProductInfo, static_cast<IKvOFACB_GetProductInfo*>(sync.get())},
        {"application info", IID_IKvOFACB_ApplicationInfo, static_cast<IKvOFACB_ApplicationInfo*>(sync.get())},
        {"IUnknown", IID_IUnknown, nullptr},
        {"the service's own", IID_IKvOFAService, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A non-null start value shows that a refused request really writes null.
        void* out = reinterpret_cast<void*>(1);
        const HRESULT hr = sync->QueryInterface(c.iid, &out);
        EXPECT_EQ(hr, c.expected ? S_OK : E_NOINTERFACE);
        EXPECT_EQ(out, c.expected);
        if (out) {
            // A successful query adds a reference, and the return value 1 shows that it was
            // exactly one. The cast goes through one interface because IUnknown is a base of all
            // three and would be ambiguous.
            EXPECT_EQ(static_cast<IUnknown*>(static_cast<IKvOFACB_NewsFeedListener*>(sync.get()))->Release(), 1u);
        }
    }
    EXPECT_EQ(sync->QueryInterface(IID_IKvOFACB_GetProductInfo, nullptr), E_NOINTERFACE);

    // Created with new, because the last Release deletes the object. The fixture's instance
    // belongs to a unique_ptr, so its count must never reach 0.
    auto* counted = new CKV_NewsFeedCollectionSynchronizer(nullptr);
    EXPECT_EQ(counted->AddRef(), 2u);
    EXPECT_EQ(counted->Release(), 1u);
    EXPECT_EQ(counted->Release(), 0u); // deletes it (the sanitizer run checks)
}

TEST_F(Synchronizer, ProductInformation)
{
    char program[1024] = {};
    ASSERT_GT(GetModuleFileNameA(nullptr, program, sizeof program), 0u);
    // The version is registered for the path of the running program itself, so the synchroniser's
    // version lookup finds 4.5.6.7.
    HINSTANCE module = lwplatform::CreateResourceModule(program);
    ASSERT_TRUE(lwplatform::RegisterVersion(module, {4, 5, 6, 7}));

    // The stored path holds at most 127 characters plus the terminator, so 300 are cut and 127
    // just fit. An empty path gives 1, which is S_FALSE and still counts as success; the version
    // is filled in then too.
    struct Case {
        std::string path;
        HRESULT result;
        std::string stored;
    } cases[] = {
        {"de/lumidarwell/10", S_OK, "de/lumidarwell/10"},
        {std::string(127, 'p'), S_OK, std::string(127, 'p')},
        {std::string(300, 'q'), S_OK, std::string(127, 'q')},
        {"", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.size());
        ASSERT_TRUE(Init("", c.path.c_str()));
        ProductInfo info{};
        EXPECT_EQ(sync->GetProductInfo(&info), c.result);
        EXPECT_EQ(std::string(info.productPath), c.stored);
        EXPECT_EQ(info.version[0], 4u);
        EXPECT_EQ(info.version[1], 5u);
        EXPECT_EQ(info.version[2], 6u);
        EXPECT_EQ(info.version[3], 7u);
    }
    lwplatform::DestroyResourceModule(module);
}

TEST_F(Synchronizer, ApplicationInformation)
{
    ASSERT_TRUE(Init());
    OFAApplicationInfo info;
    // Filled with 'x' beforehand, so the empty texts checked below must have been written by the
    // call.
    std::memset(&info, 'x', sizeof info);
    listener.fillText1 = "first";
    EXPECT_EQ(sync->GetApplicationInfo(&info), S_OK);
    // 1044 is a 4-byte size followed by 4 * 260 characters of text.
    ASSERT_EQ(listener.infoSizes, (std::vector<uint32_t>{1044}));
    EXPECT_STREQ(info.text1, "first");
    EXPECT_STREQ(info.text2, "");
    EXPECT_STREQ(info.text4, "");

    // The listener now fills all 260 characters of the last text without a terminator, so 259
    // remain once the call has put one in.
    listener.overfill = true;
    EXPECT_EQ(sync->GetApplicationInfo(&info), S_OK);
    EXPECT_EQ(std::string(info.text4), std::string(259, 'z')) << "cut within the field and terminated";
}

} // namespace
