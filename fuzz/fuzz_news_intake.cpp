// Fuzz target: the synchroniser's intake of news results from a service of its own that delivers
// fuzzed counts, flags and records (texts without terminators, lying body lengths, failing reads),
// with the collection's old items and the stored states re-applied afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kvgui/News/KVNewsFeedSynchronizer.h"

namespace {

class FuzzNewsService : public IKvOFAService {
public:
    FuzzNewsService(const std::uint8_t* data, std::size_t size) : m_data(data, data + size)
    {
        // Bodies point into a buffer as large as the reader's cap: a lying length stays inside.
        m_body.assign(CKV_NewsFeedCollectionSynchronizer::kMaxBody, 'b');
    }
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT Register(IKvOFACB_NewsFeedListener* listener, const char*, int32_t) override
    {
        m_listener = listener;
        return S_OK;
    }
    HRESULT Update(int32_t) override
    {
        uint32_t count = 0;
        int32_t flags = 0;
        Take(&count, sizeof count);
        Take(&flags, sizeof flags);
        // Keep the runs short: counts beyond a few thousand are read only up to the reader's cap.
        m_listener->OnNews(count, flags);
        return S_OK;
    }
    HRESULT GetTextA(char* buffer, int32_t size) override
    {
        std::memset(buffer, 'a', static_cast<std::size_t>(size));
        return S_OK;
    }
    HRESULT Reserved6() override { return E_NOTIMPL; }
    HRESULT GetFirstItem(NewsItemRecord* record) override { return Serve(record); }
    HRESULT GetNextItem(NewsItemRecord* record) override { return Serve(record); }
    HRESULT GetTextB(char* buffer, int32_t size) override { return GetTextA(buffer, size); }

private:
    void Take(void* out, std::size_t n)
    {
        std::memset(out, 0, n);
        const std::size_t k = std::min(n, m_data.size() - m_at);
        if (k > 0)
            std::memcpy(out, m_data.data() + m_at, k);
        m_at += k;
    }
    HRESULT Serve(NewsItemRecord* record)
    {
        if (m_at >= m_data.size())
            return (m_served++ % 2) ? E_FAIL : S_OK; // past the input: alternate empty records and failures
        uint8_t control = 0;
        Take(&control, 1);
        if (control == 0xFF)
            return E_FAIL;
        // The numbers and the times from the input; a piece of each text field.
        Take(&record->category, sizeof record->category);
        Take(&record->linkKind, sizeof record->linkKind);
        Take(&record->start, sizeof record->start);
        Take(&record->end, sizeof record->end);
        Take(&record->id, sizeof record->id);
        Take(record->title, std::min<std::size_t>(control & 0x3F, sizeof record->title));
        if (control & 0x40)
            std::memset(record->title, 't', sizeof record->title);
        if (control & 0x80)
            std::memset(record->linkTarget, 'l', sizeof record->linkTarget);
        uint32_t length = 0;
        Take(&length, sizeof length);
        record->body = (length & 1) ? nullptr : m_body.data();
        record->bodyLength = length;
        return S_OK;
    }

    std::vector<std::uint8_t> m_data;
    std::size_t m_at = 0;
    std::size_t m_served = 0;
    std::vector<char> m_body;
    IKvOFACB_NewsFeedListener* m_listener = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzNewsService service(data, size);
    CKV_NewsFeedItemsCollection collection;
    for (int id = 0; id < 3; ++id) {
        auto* item = new CKV_NewsFeedItem;
        item->SetId(id);
        collection.Add(item);
    }
    const ItemStatePair states[] = {{0, 1}, {1, 2}, {0x7FFFFFFF, 3}};
    CKV_NewsFeedCollectionSynchronizer sync(&service);
    NewsFeedSyncSettings settings;
    settings.feedUrl = "";
    settings.installDate = "1/1/2001";
    settings.productPath = "";
    settings.itemStates = states;
    settings.itemStateCount = 3;
    if (!sync.Init(&settings, &collection))
        std::abort();
    sync.Start(&collection, false);
    sync.Start(&collection, true);
    if (collection.GetCount() > static_cast<int>(CKV_NewsFeedCollectionSynchronizer::kMaxRecords))
        std::abort();
    std::size_t bodies = 0;
    for (int i = 0; i < collection.GetCount(); ++i)
        bodies += collection.GetAt(static_cast<unsigned>(i))->GetBody().size();
    if (bodies > CKV_NewsFeedCollectionSynchronizer::kMaxBodyTotal)
        std::abort();
    sync.ApplyStoredStates(&collection);
    sync.RefreshStoredStates(&collection);
    return 0;
}
