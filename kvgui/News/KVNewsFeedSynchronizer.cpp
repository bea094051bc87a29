/*
 * Fetches news records from an external COM service and turns them into items in a collection
 * borrowed from the caller. Init stores the settings, Start registers this object and asks for an
 * update, and the service answers through OnNews, which may happen while Start is still running.
 * OnNews reads the records into a private list, swaps the collection's contents and only then
 * tells the listeners; failures are reported the same way with a count of 0. The service can also
 * call back for product and application details. A separate list of saved marks is taken from the
 * items and put back on them by id.
 */
#include "kvgui/News/KVNewsFeedSynchronizer.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinResource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

// The calendar's range: 1970-01-01 to 9999-12-31 23:59:59 UTC.
constexpr KVNewsTime kNewsTimeMax = 253402300799;
constexpr KVNewsTime kSecondsPerDay = 86400;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr uint64_t kFileTimeEpochSeconds = 11644473600ull;

bool NewsTimeInRange(KVNewsTime t)
{
    return t >= 0 && t <= kNewsTimeMax;
}

// A fixed text field of the record: up to its first NUL, never past its end.
std::string NewsRecordText(const char* field, size_t size)
{
    size_t n = 0;
    while (n < size && field[n] != '\0')
        ++n;
    return std::string(field, n);
}

// Cuts the text to size - 1 characters and adds the terminator. The size must be at least 1, since
// 0 - 1 would wrap to a huge length.
void NewsCopyText(char* to, size_t size, const std::string& from)
{
    const size_t n = std::min(from.size(), size - 1);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

// Renumbers the service's categories for the items: 1 becomes 3, 2 becomes 1, 3 becomes 2 and
// anything else 0. The counts kept by OnNews do not go through this mapping.
int NewsMapCategory(int32_t serviceCategory)
{
    switch (serviceCategory) {
    case 1:
        return 3;
    case 2:
        return 1;
    case 3:
        return 2;
    default:
        return 0;
    }
}

} // namespace

// Turns a record's time into seconds since 1970, either from an absolute file time or as days
// added to a base. The item's start can serve as base only when the caller passes it, which OnNews
// does for end times alone. On failure out is left untouched.
bool NewsRecordTime(const OFARecordTime& time, KVNewsTime installDate, const KVNewsTime* start, KVNewsTime* out)
{
    KVNewsTime t = 0;
    if (time.kind == kOFATimeAbsolute) {
        // File times count 100-nanosecond steps, so 116444736000000000 gives 11644473600 seconds,
        // which becomes 0, the start of 1970. Earlier times are refused because the unsigned
        // subtraction below would wrap.
        const uint64_t seconds = time.fileTime / 10000000ull;
        if (seconds < kFileTimeEpochSeconds)
            return false;
        // A time past the calendar's end is held at one second beyond it, 253402300800, so the
        // range check below still refuses it.
        t = static_cast<KVNewsTime>(std::min<uint64_t>(seconds - kFileTimeEpochSeconds, kNewsTimeMax + 1));
    } else if (time.kind == kOFATimeRelative) {
        KVNewsTime base;
        if (time.relative.base == kOFABaseInstallDate)
            base = installDate;
        else if (time.relative.base == kOFABaseItemStart && start)
            base = *start;
        else
            return false;
        // The days are widened to 64 bits before the multiplication: 30000 days are 2592000000
        // seconds, too many for a signed 32-bit number.
        t = base + static_cast<KVNewsTime>(time.relative.days) * kSecondsPerDay;
    } else {
        return false;
    }
    if (!NewsTimeInRange(t))
        return false;
    *out = t;
    return true;
}

// ---------------------------------------------------------------------------------------------

void CKV_NewsFeedCollectionSynchronizerListenerAccu::NotifyNewsResult(CKV_Sender* sender, uint32_t count, bool success,
                                                                      bool hasNew)
{
    FanOut<CKV_NewsFeedCollectionSynchronizerListener>(
        m_guard, kNewsResultBit,
        [&](CKV_NewsFeedCollectionSynchronizerListener* l) { l->OnNewsResult(sender, count, success, hasNew); });
}

void CKV_NewsFeedCollectionSynchronizerListenerAccu::NotifyApplicationInfo(CKV_Sender* sender, ApplicationInfo* info)
{
    FanOut<CKV_NewsFeedCollectionSynchronizerListener>(
        m_guard, kApplicationInfoBit,
        [&](CKV_NewsFeedCollectionSynchronizerListener* l) { l->OnApplicationInfo(sender, info); });
}

// ---------------------------------------------------------------------------------------------

CKV_NewsFeedCollectionSynchronizer::CKV_NewsFeedCollectionSynchronizer()
{
    // The platform's loader takes a bare name from the program folder only.
    HMODULE library = GetModuleHandleA(kOFALibraryName);
    if (!library)
        library = LoadLibraryA(kOFALibraryName);
    // When a step of this lookup fails, the object still exists but has no service, and Start then
    // reports a failed result.
    if (!library)
        return;
    auto create = reinterpret_cast<CreateOFAInstanceProc>(GetProcAddress(library, kCreateOFAInstanceExport));
    IUnknown* object = create ? create() : nullptr;
    if (!object)
        return;
    void* service = nullptr;
    // A successful query brings its own reference, which m_service keeps; the one from create is
    // given back below in either case.
    if (object->QueryInterface(IID_IKvOFAService, &service) == S_OK)
        m_service = static_cast<IKvOFAService*>(service);
    object->Release();
}

CKV_NewsFeedCollectionSynchronizer::CKV_NewsFeedCollectionSynchronizer(IKvOFAService* service) : m_service(service)
{
    if (m_service)
        m_service->AddRef();
}

CKV_NewsFeedCollectionSynchronizer::~CKV_NewsFeedCollectionSynchronizer()
{
    if (m_service)
        m_service->Release();
}

// Each callback interface is a separate base, so the cast must pick the matching one before the
// pointer becomes a void pointer and loses its type. A successful answer carries a reference that
// the caller has to release.
HRESULT CKV_NewsFeedCollectionSynchronizer::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_NOINTERFACE;
    if (iid == IID_IKvOFACB_NewsFeedListener)
        *object = static_cast<IKvOFACB_NewsFeedListener*>(this);
    else if (iid == IID_IKvOFACB_GetProductInfo)
        *object = static_cast<IKvOFACB_GetProductInfo*>(this);
    else if (iid == IID_IKvOFACB_ApplicationInfo)
        *object = static_cast<IKvOFACB_ApplicationInfo*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CKV_NewsFeedCollectionSynchronizer::AddRef()
{
    return ++m_refCount;
}

ULONG CKV_NewsFeedCollectionSynchronizer::Release()
{
    // Kept in a local because the object's members may not be touched after delete this.
    const ULONG left = --m_refCount;
    if (left == 0)
        delete this;
    return left;
}

// Copies the texts and states, so the settings need to live only for this call, while the
// collection stays the caller's and must outlive its use here. A null state list is refused even
// with a count of 0, and a negative count is taken as 0.
bool CKV_NewsFeedCollectionSynchronizer::Init(const NewsFeedSyncSettings* settings, INewsFeedItemsCollection* collection)
{
    if (!collection || !settings || !settings->itemStates)
        return false;
    m_feedUrl = settings->feedUrl ? settings->feedUrl : "";
    m_collection = collection;
    m_storedStates.assign(settings->itemStates, settings->itemStates + std::max(0, settings->itemStateCount));
    m_productPath = settings->productPath ? settings->productPath : "";

    // The present time stands in when no date can be read, so relative periods then count from
    // now.
    m_installDate = static_cast<KVNewsTime>(std::time(nullptr));
    int month = 0, day = 0, year = 0;
    if (settings->installDate &&
        std::sscanf(settings->installDate, "%d/%d/%d", &month, &day, &year) == 3 && month > 0 && day > 0 &&
        year > 0 && year <= 9999) {
        // The date is read as month/day/year: "3/15/2024" gives tm_year 124, tm_mon 2 and tm_mday
        // 15, meaning local midnight. Days or months that are too large are not refused but
        // carried over by mktime, so 13/1/2024 becomes 1 January 2025. The -1 in tm_isdst lets
        // mktime work out summer time itself.
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_isdst = -1;
        const std::time_t midnight = std::mktime(&local);
        if (midnight != static_cast<std::time_t>(-1))
            m_installDate = static_cast<KVNewsTime>(midnight);
    }
    return true;
}

void CKV_NewsFeedCollectionSynchronizer::FailedResult()
{
    CKV_Sender sender(this);
    NotifyNewsResult(&sender, 0, false, false);
}

// True means that the service accepted the request, not that news arrived; the outcome comes
// through OnNews. A missing collection or service and a refused Register or Update all lead to
// FailedResult and false.
bool CKV_NewsFeedCollectionSynchronizer::Start(INewsFeedItemsCollection* collection, bool userRequest)
{
    if (collection && m_service) {
        m_collection = collection;
        // Held for the calls: a result during them may reach a listener that drops the service.
        IKvOFAService* service = m_service;
        service->AddRef();
        bool started = false;
        if (service->Register(static_cast<IKvOFACB_NewsFeedListener*>(this), m_feedUrl.c_str(), 0) == S_OK &&
            service->Update(userRequest ? kOFAUpdateUser : kOFAUpdateAutomatic) == S_OK) {
            char a[16] = {}, b[16] = {};
            service->GetTextA(a, 16);
            service->GetTextB(b, 16);
            a[15] = b[15] = '\0'; // at most 15 characters, whatever the service wrote
            m_textA = NewsRecordText(a, sizeof a);
            m_textB = NewsRecordText(b, sizeof b);
            m_itemCount = m_lastCount;
            started = true;
        }
        service->Release();
        if (started)
            return true;
    }
    FailedResult();
    return false;
}

// Replaces the collection's contents with the records that are valid now. The counts are cleared
// first, so after a failure GetNewItemCount gives 0, while the items of the previous update stay.
HRESULT CKV_NewsFeedCollectionSynchronizer::OnNews(uint32_t count, int32_t flags)
{
    std::fill(std::begin(m_receivedCount), std::end(m_receivedCount), 0);
    if (!m_collection || count == 0 || !m_service) {
        FailedResult();
        return E_FAIL;
    }

    // The records into a new list first: the collection changes only when one was read.
    std::vector<std::unique_ptr<CKV_NewsFeedItem>> items;
    int32_t counted[3] = {0, 0, 0};
    // Taken once, so that one moment decides for all records.
    const KVNewsTime now = static_cast<KVNewsTime>(std::time(nullptr));
    const uint32_t toRead = std::min(count, kMaxRecords);
    size_t bodyTotal = 0;
    uint32_t read = 0;
    auto record = std::make_unique<NewsItemRecord>();
    for (uint32_t i = 0; i < toRead; ++i) {
        // Cleared for each round so that nothing of the previous record shows through in fields
        // the service leaves unset.
        std::memset(record.get(), 0, sizeof *record);
        record->size = sizeof *record;
        const HRESULT got = i == 0 ? m_service->GetFirstItem(record.get()) : m_service->GetNextItem(record.get());
        if (got != S_OK)
            break;
        const size_t bodyLength = record->body ? std::min<size_t>(record->bodyLength, kMaxBody) : 0;
        // Reading stops at the first record that would pass the total limit; those read before it
        // are kept.
        if (bodyTotal + bodyLength > kMaxBodyTotal)
            break;
        bodyTotal += bodyLength;
        // Counts records fetched, not items kept. Three records that are all out of date give read
        // 3 and no items, which still empties the collection and reports 3.
        ++read;

        KVNewsTime start = 0, end = 0;
        // The start must be worked out first, as the end may build on it. With a start 7 days
        // after installation and an end 30 days after the start, the item shows from day 7 to day
        // 37, both limits included.
        const bool valid = NewsRecordTime(record->start, m_installDate, nullptr, &start) &&
                           NewsRecordTime(record->end, m_installDate, &start, &end) && now >= start && now <= end;
        if (valid) {
            auto item = std::make_unique<CKV_NewsFeedItem>();
            item->SetTitle(NewsRecordText(record->title, sizeof record->title));
            item->SetButtonText(NewsRecordText(record->buttonText, sizeof record->buttonText));
            item->SetDescription(NewsRecordText(record->description, sizeof record->description));
            item->SetLinkTarget(NewsRecordText(record->linkTarget, sizeof record->linkTarget));
            item->SetCategory(NewsMapCategory(record->category));
            // Unknown kinds become 0, which NewsItemHasLinkTarget treats as no link.
            item->SetLinkKind(record->linkKind == 1 || record->linkKind == 2 ? record->linkKind : 0);
            item->SetId(record->id);
            item->SetStartTime(&start);
            item->SetEndTime(&end);
            if (record->body)
                item->SetBody(std::string(record->body, bodyLength));
            items.push_back(std::move(item));
        }
        // Counted under the service's own category number and without regard to the validity
        // period, so these figures can differ from the items in the list.
        if ((flags & 0x1) && record->category >= 1 && record->category <= 3)
            ++counted[record->category - 1];
    }
    if (read == 0) {
        FailedResult();
        return E_FAIL;
    }

    // The ids are collected before RemoveAll deletes the items that hold them, and sorted because
    // binary_search needs that. From RemoveAll on, item pointers obtained earlier are invalid.
    std::vector<int> oldIds;
    oldIds.reserve(static_cast<size_t>(m_collection->GetCount()));
    for (int i = 0; i < m_collection->GetCount(); ++i) {
        if (INewsFeedItem* item = m_collection->GetAt(static_cast<unsigned>(i)))
            oldIds.push_back(item->GetId());
    }
    std::sort(oldIds.begin(), oldIds.end());
    m_collection->RemoveAll();
    bool hasNew = false;
    // With old ids 5 and 9, new ids 9 and 12 set hasNew because of 12; a list that only loses 5
    // does not.
    for (std::unique_ptr<CKV_NewsFeedItem>& item : items) {
        if (!std::binary_search(oldIds.begin(), oldIds.end(), item->GetId()))
            hasNew = true;
        m_collection->Add(item.release());
    }
    std::copy(std::begin(counted), std::end(counted), std::begin(m_receivedCount));
    m_lastCount = read;

    // The listeners are told last, so they find the new items and counts in place. Bit 0x1 of the
    // flags is what reaches them as success.
    CKV_Sender sender(this);
    NotifyNewsResult(&sender, read, (flags & 0x1) != 0, hasNew);
    return S_OK;
}

// Fills in the running program's version and the configured product path. Version fields stay as
// the caller left them when no version data is found. Without a product path the answer is 1, not
// S_OK, though the version may already be filled in.
HRESULT CKV_NewsFeedCollectionSynchronizer::GetProductInfo(ProductInfo* info)
{
    if (!info)
        return E_POINTER;
    std::string program;
    char path[1024] = {};
    if (GetModuleFileNameA(nullptr, path, sizeof path) > 0)
        program = path;
    std::vector<char> block(16384);
    if (!program.empty() && GetFileVersionInfoA(program.c_str(), 0, static_cast<DWORD>(block.size()), block.data())) {
        void* value = nullptr;
        UINT length = 0;
        if (VerQueryValueA(block.data(), "\\", &value, &length) && value && length >= sizeof(VS_FIXEDFILEINFO)) {
            VS_FIXEDFILEINFO fixed{};
            std::memcpy(&fixed, value, sizeof fixed);
            // Each 32-bit half packs two numbers: 0x00050002 gives 5 and 2.
            info->version[0] = fixed.dwFileVersionMS >> 16;
            info->version[1] = fixed.dwFileVersionMS & 0xFFFF;
            info->version[2] = fixed.dwFileVersionLS >> 16;
            info->version[3] = fixed.dwFileVersionLS & 0xFFFF;
        }
    }
    if (m_productPath.empty())
        return 1;
    NewsCopyText(info->productPath, sizeof info->productPath, m_productPath);
    return S_OK;
}

// The listeners fill a zeroed local record, so a text nobody sets comes out empty. Each text is
// then read only up to the end of its field, even without a terminator, and cut to fit the
// service's field. The listeners are asked even when info is null.
HRESULT CKV_NewsFeedCollectionSynchronizer::GetApplicationInfo(OFAApplicationInfo* info)
{
    ApplicationInfo answer{};
    answer.size = sizeof answer;
    CKV_Sender sender(this);
    NotifyApplicationInfo(&sender, &answer);
    if (!info)
        return E_POINTER;
    NewsCopyText(info->text1, sizeof info->text1, NewsRecordText(answer.text1, sizeof answer.text1));
    NewsCopyText(info->text2, sizeof info->text2, NewsRecordText(answer.text2, sizeof answer.text2));
    NewsCopyText(info->text3, sizeof info->text3, NewsRecordText(answer.text3, sizeof answer.text3));
    NewsCopyText(info->text4, sizeof info->text4, NewsRecordText(answer.text4, sizeof answer.text4));
    return S_OK;
}

// Takes the service's numbering, 1 to 3, not the one stored in items: records of service category
// 1 are found under 1 here, while their items carry category 3. Null or another number gives 0.
int CKV_NewsFeedCollectionSynchronizer::GetNewItemCount(const int* category) const
{
    if (!category || *category < 1 || *category > 3)
        return 0;
    return m_receivedCount[*category - 1];
}

// Puts the saved marks back on items with the same id. Pairs without an item are skipped, and
// items without a pair keep their state.
bool CKV_NewsFeedCollectionSynchronizer::ApplyStoredStates(INewsFeedItemsCollection* collection)
{
    if (!collection)
        return false;
    for (const ItemStatePair& pair : m_storedStates) {
        if (INewsFeedItem* item = collection->FindById(static_cast<int>(pair.id)))
            item->SetState(&pair.state);
    }
    return true;
}

// Rebuilds the saved list from the present items, so marks for ids no longer in the collection are
// dropped. Ids are stored unsigned and cast back on lookup: -1 is kept as 4294967295 and still
// finds its item.
bool CKV_NewsFeedCollectionSynchronizer::RefreshStoredStates(INewsFeedItemsCollection* collection)
{
    if (!collection)
        return false;
    m_storedStates.clear();
    for (int i = 0; i < collection->GetCount(); ++i) {
        if (INewsFeedItem* item = collection->GetAt(static_cast<unsigned>(i)))
            m_storedStates.push_back(ItemStatePair{static_cast<uint32_t>(item->GetId()), item->GetState()});
    }
    return true;
}
