// The news service of the news host: a service object per CreateOFAInstance that reads its feed
// from a file, or fetches it over HTTP or HTTPS on a worker thread, parses it (OFAFeedParser.h)
// and serves the items as records.
//
// Where the feed comes from: an address beginning with "http://" or "https://" (any case) is
// fetched; a "file:" address or a path reads that file; an empty address reads "news\feed.xml"
// in the program folder; any other scheme makes Register fail.
//
// libcurl is loaded with the first network fetch (OFACurl.h): a feed read from a file maps none of
// its libraries. The fetch treats the feed as outside data: only http and https, also after at most five
// redirects; certificates verified; time limits; at most kOFAMaxFeedBytes after content decoding;
// no cookies, credentials, caches or files; the request carries the address alone. Every failure
// (connection, status other than 200, limits, a body that does not parse) is a result without
// records. Threads: the worker touches nothing of the window system but PostMessageA to the
// object's message-only window, made on the GUI thread in Register; the result is handed over
// through the object's shared slot, and the callbacks and record reads all run on the GUI thread.
// The last Release cancels a running fetch, waits for the worker (which ends within about a tenth
// of a second) and destroys the window, so a result already posted is dropped with it.
#include "platform/standins/oskivofa/OFACurl.h"
#include "platform/standins/oskivofa/OFAFeedParser.h"
#include "platform/standins/oskivofa/OFATestControls.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#define OFA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr UINT kOFAResultMessage = WM_APP + 0x4F1;
constexpr const char* kOFAWindowClass = "LwNewsServiceStandIn";

std::mutex g_ofaControlsMutex;
OFATestControls g_ofaControls;
OFATestReport g_ofaReport;

OFATestControls OFAControls()
{
    std::lock_guard<std::mutex> lock(g_ofaControlsMutex);
    return g_ofaControls;
}

template <class Change>
void OFAReport(Change&& change)
{
    std::lock_guard<std::mutex> lock(g_ofaControlsMutex);
    change(g_ofaReport);
}

bool OFAStartsWithNoCase(const std::string& s, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

enum class OFASource { Network, File, Refused };

OFASource OFAClassify(const std::string& address)
{
    if (OFAStartsWithNoCase(address, "http://") || OFAStartsWithNoCase(address, "https://"))
        return OFASource::Network;
    if (address.empty() || OFAStartsWithNoCase(address, "file:"))
        return OFASource::File;
    // A scheme: letters, digits, "+", "-", "." before a ":" (a drive letter is one letter, a path).
    const size_t colon = address.find(':');
    if (colon != std::string::npos && colon > 1) {
        bool scheme = true;
        for (size_t i = 0; i < colon; ++i) {
            const char c = address[i];
            scheme &= (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                      c == '-' || c == '.';
        }
        if (scheme)
            return OFASource::Refused;
    }
    return OFASource::File;
}

// The Windows-form path of a file address: "file:" and the slashes of an authority taken off.
std::string OFAFilePath(const std::string& address)
{
    if (address.empty()) {
        char program[1024] = {};
        const DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
        std::string folder(program, std::min<DWORD>(n, sizeof program));
        const size_t slash = folder.find_last_of("\\/");
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
        return folder + "news\\feed.xml";
    }
    std::string path = address;
    if (OFAStartsWithNoCase(path, "file:")) {
        path = path.substr(5);
        if (path.compare(0, 2, "//") == 0)
            path = path.substr(2);
        if (path.size() >= 3 && path[0] == '/' && path[2] == ':')
            path = path.substr(1);
    }
    return path;
}

bool OFAReadFile(const std::string& path, std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bytes.clear();
    char buffer[65536];
    DWORD got = 0;
    bool ok = true;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        if (bytes.size() + got > kOFAMaxFeedBytes) {
            ok = false;
            break;
        }
        bytes.append(buffer, got);
    }
    CloseHandle(file);
    return ok;
}

struct OFAResult {
    bool ok = false;
    std::vector<OFAFeedItem> items;
};

OFAResult OFAResultOf(bool read, const std::string& bytes)
{
    OFAResult result;
    result.ok = read && ParseOFAFeed(bytes, result.items);
    if (!result.ok)
        result.items.clear();
    return result;
}

// What the GUI thread and the worker share.
struct OFAShared {
    std::mutex mutex;
    HWND window = nullptr;          // null once the object is going: the worker posts nothing
    std::optional<OFAResult> result; // a finished fetch's result, not yet delivered
    std::atomic<bool> cancel{false};
    CURLM* multi = nullptr;          // for waking the worker up at a cancel
};

struct OFATransfer {
    std::string body;
    bool overLimit = false;
    OFAShared* shared = nullptr;
};

size_t OFAWrite(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<OFATransfer*>(user);
    const size_t n = size * count;
    if (transfer->body.size() + n > kOFAMaxFeedBytes) {
        transfer->overLimit = true;
        return 0; // ends the transfer with an error
    }
    transfer->body.append(data, n);
    return n;
}

int OFAProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<OFATransfer*>(user)->shared->cancel.load() ? 1 : 0;
}

// libcurl's entries from the helper library, loaded and set up on the first network fetch (on the
// GUI thread); null when the helper cannot be loaded: every fetch then fails.
const OFACurlLibrary* g_ofaCurl = nullptr;

const OFACurlLibrary* OFACurl()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Kept to the process's end: libcurl keeps process-wide state.
        HMODULE helper = LoadLibraryA(kOFACurlLibraryName);
        using Entry = const void* (*)();
        const auto entry = helper ? reinterpret_cast<Entry>(GetProcAddress(helper, kOFACurlEntry)) : nullptr;
        const auto* library = entry ? static_cast<const OFACurlLibrary*>(entry()) : nullptr;
        if (!library || library->size != sizeof(OFACurlLibrary))
            return;
        library->globalInit(CURL_GLOBAL_DEFAULT);
        g_ofaCurl = library;
    });
    return g_ofaCurl;
}

// The worker: one blocking transfer, checked every tenth of a second for a cancel.
void OFAFetch(const OFACurlLibrary* curl, std::string url, int connectMs, int totalMs,
              std::shared_ptr<OFAShared> shared)
{
    OFATransfer transfer;
    transfer.shared = shared.get();
    CURL* easy = curl ? curl->easyInit() : nullptr;
    CURLM* multi = curl ? curl->multiInit() : nullptr;
    bool done = false, read = false;
    if (easy && multi) {
        curl->easySetopt(easy, CURLOPT_URL, url.c_str());
        curl->easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl->easySetopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl->easySetopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl->easySetopt(easy, CURLOPT_MAXREDIRS, 5L);
        curl->easySetopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectMs));
        curl->easySetopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(totalMs));
        curl->easySetopt(easy, CURLOPT_ACCEPT_ENCODING, ""); // the encodings libcurl decodes
        curl->easySetopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kOFAMaxFeedBytes));
        curl->easySetopt(easy, CURLOPT_WRITEFUNCTION, OFAWrite);
        curl->easySetopt(easy, CURLOPT_WRITEDATA, &transfer);
        curl->easySetopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl->easySetopt(easy, CURLOPT_XFERINFOFUNCTION, OFAProgress);
        curl->easySetopt(easy, CURLOPT_XFERINFODATA, &transfer);
        curl->easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl->easySetopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl->easySetopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl->multiAddHandle(multi, easy);
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->multi = multi;
        }
        int running = 1;
        while (!shared->cancel.load()) {
            if (curl->multiPerform(multi, &running) != CURLM_OK)
                break;
            if (running == 0) {
                done = true;
                break;
            }
            curl->multiPoll(multi, nullptr, 0, 100, nullptr);
        }
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->multi = nullptr;
        }
        if (done) {
            int pending = 0;
            while (CURLMsg* msg = curl->multiInfoRead(multi, &pending)) {
                if (msg->msg != CURLMSG_DONE)
                    continue;
                long status = 0;
                curl->easyGetinfo(easy, CURLINFO_RESPONSE_CODE, &status);
                read = msg->data.result == CURLE_OK && status == 200 && !transfer.overLimit;
            }
        }
        curl->multiRemoveHandle(multi, easy);
    }
    if (multi)
        curl->multiCleanup(multi);
    if (easy)
        curl->easyCleanup(easy);
    if (shared->cancel.load())
        return;
    OFAResult result = OFAResultOf(read, transfer.body);
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (!shared->window)
        return;
    shared->result = std::move(result);
    PostMessageA(shared->window, kOFAResultMessage, 0, 0);
}

void OFACopyField(char* to, size_t size, const std::string& from, bool unterminated)
{
    if (unterminated) {
        std::memset(to, 'u', size);
        return;
    }
    const size_t n = std::min(from.size(), size - 1);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

class OFAStandIn final : public IKvOFAService {
public:
    OFAStandIn() : m_shared(std::make_shared<OFAShared>()) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IKvOFAService || iid == IID_IUnknown) {
            *object = static_cast<IKvOFAService*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0) {
            Shutdown();
            delete this;
        }
        return left;
    }

    HRESULT Register(IKvOFACB_NewsFeedListener* listener, const char* feedUrl, int32_t) override
    {
        if (OFAControls().failRegister || !listener)
            return E_FAIL;
        const std::string address = feedUrl ? feedUrl : "";
        if (OFAClassify(address) == OFASource::Refused)
            return E_FAIL;
        if (!EnsureWindow())
            return E_FAIL;
        m_listener = listener;
        m_address = address;
        return S_OK;
    }

    HRESULT Update(int32_t) override
    {
        const OFATestControls controls = OFAControls();
        if (controls.failUpdate || !m_listener)
            return E_FAIL;
        if (m_fetching)
            return S_OK; // served by the running fetch
        if (OFAClassify(m_address) == OFASource::Network) {
            JoinWorker();
            m_fetching = true;
            m_shared->cancel = false;
            const OFACurlLibrary* curl = OFACurl();
            OFAReport([](OFATestReport& r) { ++r.fetchesStarted; });
            m_worker =
                std::thread(OFAFetch, curl, m_address, controls.connectTimeoutMs, controls.totalTimeoutMs, m_shared);
            return S_OK;
        }
        std::string bytes;
        const bool read = OFAReadFile(OFAFilePath(m_address), bytes);
        OFAResult result = OFAResultOf(read, bytes);
        if (controls.callBackLater) {
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            m_shared->result = std::move(result);
            PostMessageA(m_shared->window, kOFAResultMessage, 0, 0);
            return S_OK;
        }
        Deliver(std::move(result));
        return S_OK;
    }

    HRESULT GetTextA(char* buffer, int32_t size) override
    {
        return CopyShortText(buffer, size, "stand-in");
    }
    HRESULT Reserved6() override { return E_NOTIMPL; }
    HRESULT GetFirstItem(NewsItemRecord* record) override
    {
        m_cursor = 0;
        return Serve(record);
    }
    HRESULT GetNextItem(NewsItemRecord* record) override { return Serve(record); }
    HRESULT GetTextB(char* buffer, int32_t size) override { return CopyShortText(buffer, size, "1"); }

    // A posted result reached the window.
    void OnResultMessage()
    {
        std::optional<OFAResult> result;
        {
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            result.swap(m_shared->result);
        }
        if (!result)
            return;
        m_fetching = false;
        Deliver(std::move(*result));
    }

private:
    ~OFAStandIn() = default;

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == kOFAResultMessage) {
            if (auto* self = reinterpret_cast<OFAStandIn*>(GetWindowLongPtrA(window, GWLP_USERDATA))) {
                self->AddRef();
                self->OnResultMessage();
                self->Release();
            }
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    bool EnsureWindow()
    {
        if (m_shared->window)
            return true;
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = WindowProc;
            wc.lpszClassName = kOFAWindowClass;
            registered = RegisterClassA(&wc) != 0;
            if (!registered)
                return false;
        }
        HWND window = CreateWindowExA(0, kOFAWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        if (!window)
            return false;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->window = window;
        return true;
    }

    void JoinWorker()
    {
        if (m_worker.joinable())
            m_worker.join();
    }

    void Shutdown()
    {
        m_shared->cancel = true;
        HWND window = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            if (m_shared->multi && g_ofaCurl)
                g_ofaCurl->multiWakeup(m_shared->multi);
            window = m_shared->window;
            m_shared->window = nullptr;
            if (m_shared->result)
                OFAReport([](OFATestReport& r) { ++r.resultsDropped; });
            m_shared->result.reset();
        }
        JoinWorker();
        if (window) {
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            DestroyWindow(window);
        }
    }

    HRESULT CopyShortText(char* buffer, int32_t size, const char* text)
    {
        if (!buffer || size <= 0)
            return E_POINTER;
        OFACopyField(buffer, static_cast<size_t>(size), text, OFAControls().unterminatedTexts != 0);
        return S_OK;
    }

    void Deliver(OFAResult result)
    {
        const OFATestControls controls = OFAControls();
        m_items = std::move(result.items);
        m_cursor = 0;
        IKvOFACB_NewsFeedListener* listener = m_listener;
        if (!listener)
            return;
        // Held while the callbacks run: a listener may drop the last reference to this object.
        AddRef();
        if (controls.askInformation)
            AskInformation(listener);
        const uint64_t count = controls.announcedCount >= 0 ? static_cast<uint64_t>(controls.announcedCount)
                                                             : (result.ok ? m_items.size() : 0);
        // No counted reference beyond the call: the interface is asked for and released at once;
        // its owner keeps it alive while it is registered.
        void* news = nullptr;
        if (listener->QueryInterface(IID_IKvOFACB_NewsFeedListener, &news) == S_OK && news) {
            auto* callback = static_cast<IKvOFACB_NewsFeedListener*>(news);
            callback->Release();
            OFAReport([](OFATestReport& r) { ++r.resultsDelivered; });
            callback->OnNews(static_cast<uint32_t>(std::min<uint64_t>(count, 0xFFFFFFFFu)), result.ok ? 1 : 0);
        }
        Release();
    }

    void AskInformation(IKvOFACB_NewsFeedListener* listener)
    {
        void* product = nullptr;
        if (listener->QueryInterface(IID_IKvOFACB_GetProductInfo, &product) == S_OK && product) {
            auto* callback = static_cast<IKvOFACB_GetProductInfo*>(product);
            callback->Release();
            ProductInfo info{};
            const HRESULT hr = callback->GetProductInfo(&info);
            OFAReport([&](OFATestReport& r) {
                r.productResult = hr;
                r.product = info;
            });
        }
        void* application = nullptr;
        if (listener->QueryInterface(IID_IKvOFACB_ApplicationInfo, &application) == S_OK && application) {
            auto* callback = static_cast<IKvOFACB_ApplicationInfo*>(application);
            callback->Release();
            OFAApplicationInfo info{};
            info.size = sizeof info;
            const HRESULT hr = callback->GetApplicationInfo(&info);
            OFAReport([&](OFATestReport& r) {
                r.applicationResult = hr;
                r.application = info;
            });
        }
    }

    HRESULT Serve(NewsItemRecord* record)
    {
        if (!record)
            return E_POINTER;
        const OFATestControls controls = OFAControls();
        const size_t index = m_cursor++;
        if (controls.failRecordAt >= 0 && index == static_cast<size_t>(controls.failRecordAt))
            return E_FAIL;
        if (m_items.empty())
            return E_FAIL;
        // Beyond the items (a count announced larger than them), the last one again.
        const OFAFeedItem& item = m_items[std::min(index, m_items.size() - 1)];
        const bool raw = controls.unterminatedTexts != 0;
        record->category = item.category;
        record->linkKind = item.linkKind;
        record->start = item.start;
        record->end = item.end;
        OFACopyField(record->title, sizeof record->title, item.title, raw);
        OFACopyField(record->description, sizeof record->description, item.description, raw);
        OFACopyField(record->linkTarget, sizeof record->linkTarget, item.target, raw);
        OFACopyField(record->buttonText, sizeof record->buttonText, item.button, raw);
        record->id = item.id;
        if (controls.lyingBodyLength) {
            m_body.assign(std::max(item.body.size(), kOFABodyPadding), '\0');
            std::memcpy(m_body.data(), item.body.data(), item.body.size());
            record->body = m_body.data();
            record->bodyLength = controls.lyingBodyLength;
        } else {
            m_body = item.body;
            record->body = item.body.empty() ? nullptr : m_body.data();
            record->bodyLength = static_cast<uint32_t>(m_body.size());
        }
        return S_OK;
    }

    std::atomic<ULONG> m_refs{1};
    std::shared_ptr<OFAShared> m_shared;
    std::thread m_worker;
    bool m_fetching = false;
    IKvOFACB_NewsFeedListener* m_listener = nullptr;
    std::string m_address;
    std::vector<OFAFeedItem> m_items;
    size_t m_cursor = 0;
    std::string m_body;
};

} // namespace

OFA_EXPORT IUnknown* CreateOFAInstance()
{
    return new OFAStandIn();
}

OFA_EXPORT void OFASetTestControls(const OFATestControls* controls)
{
    std::lock_guard<std::mutex> lock(g_ofaControlsMutex);
    g_ofaControls = controls ? *controls : OFATestControls();
    g_ofaReport = OFATestReport();
}

OFA_EXPORT void OFAGetTestReport(OFATestReport* report)
{
    std::lock_guard<std::mutex> lock(g_ofaControlsMutex);
    if (report)
        *report = g_ofaReport;
}
