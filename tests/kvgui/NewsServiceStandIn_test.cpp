// The synchroniser with the news-service stand-in of the program folder: feeds from files
// (delivered during Update or, with the test control, through a posted message), the stand-in's
// test controls, and feeds fetched over HTTP from a server of the test's own on 127.0.0.1.
#include "kvgui/News/KVNewsFeedSynchronizer.h"
#include "platform/standins/oskivofa/OFAFeedParser.h"
#include "platform/standins/oskivofa/OFATestControls.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinResource.h"
#include "tests/support/CannedHttpServer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace {

// The period from 2001 to 2999 keeps an item current on any ordinary clock. Title and extra go in
// as raw XML, so a caller can add elements such as a body through extra, and plain titles must
// hold no markup characters.
std::string FeedItem(int id, int category = 1, const std::string& title = "title", const std::string& extra = "")
{
    return "<item id=\"" + std::to_string(id) + "\" category=\"" + std::to_string(category) +
           "\" link=\"1\"><start utc=\"2001-01-01T00:00:00Z\"/><end utc=\"2999-01-01T00:00:00Z\"/><title>" + title +
           "</title><description>d</description><target>https://example.invalid/</target><button>b</button>" + extra +
           "</item>";
}

// The root element has to be "news"; an empty argument gives a well-formed feed without items.
std::string Feed(const std::string& items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<news>" + items + "</news>";
}

// Keeps each result in order of arrival. Tests clear the list before a Start, so that results[0]
// belongs to that run and not to an earlier one.
struct Heard : CKV_NewsFeedCollectionSynchronizerListener {
    struct Result {
        uint32_t count;
        bool success, hasNew;
    };
    std::vector<Result> results;
    void OnNewsResult(CKV_Sender*, uint32_t count, bool success, bool hasNew) override
    {
        results.push_back({count, success, hasNew});
    }
};

class NewsServiceStandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A machine's proxy never sees the tests' requests.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            unsetenv(name);
        setenv("no_proxy", "127.0.0.1", 1);
        // The test control exports are looked up in the same library that the synchroniser uses,
        // so settings made through them reach the service under test.
        HMODULE library = LoadLibraryA(kOFALibraryName);
        ASSERT_TRUE(library);
        setControls = reinterpret_cast<OFASetTestControlsProc>(GetProcAddress(library, kOFASetTestControlsExport));
        getReport = reinterpret_cast<OFAGetTestReportProc>(GetProcAddress(library, kOFAGetTestReportExport));
        ASSERT_TRUE(setControls && getReport);
        setControls(&controls);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder is named after the running test, so tests that all write "feed.xml" do not
        // overwrite each other's file.
        const std::string name = std::string("feed-") + info->name();
        folderHost = lwplatform::ToHostPath("C:\\") + "/" + name;
        // The result is not looked at: a folder left by an earlier run will do, as PutFeed
        // replaces the files in it.
        mkdir(folderHost.c_str(), 0700);
        folder = "C:\\" + name + "\\";
    }
    void TearDown() override
    {
        // The synchroniser goes first, and the pump then empties the queue, so that a late message
        // meets no listener and does not spill into the next test. The library stays loaded
        // between tests, hence the return to default controls.
        sync.reset();
        lwtest::Pump();
        OFATestControls defaults;
        setControls(&defaults);
    }
    void Apply() { setControls(&controls); }
    // Writes through the host path but returns the Windows path, the form the service is given.
    // The temporary stream closes at the end of its statement, so the content is complete before
    // the path is used; an existing file is replaced.
    std::string PutFeed(const std::string& name, const std::string& content)
    {
        std::ofstream(folderHost + "/" + name, std::ios::binary) << content;
        return folder + name;
    }
    void Make(const std::string& feedUrl)
    {
        // The new synchroniser is built before the assignment destroys the old one, so for a
        // moment both exist.
        sync = std::make_unique<CKV_NewsFeedCollectionSynchronizer>();
        ASSERT_TRUE(sync->HasService());
        sync->AddListener(&heard);
        // A member holds the address so that the pointer passed in settings stays valid after this
        // method returns.
        url = feedUrl;
        NewsFeedSyncSettings settings;
        settings.feedUrl = url.c_str();
        settings.installDate = "1/1/2001";
        settings.productPath = "lumidarwell/news";
        settings.itemStates = states;
        ASSERT_TRUE(sync->Init(&settings, &collection));
    }
    // Pumps messages until a result arrives or the time is up.
    bool WaitForResult(size_t count, int ms = 15000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (heard.results.size() < count && std::chrono::steady_clock::now() < until) {
            // Results that come later are delivered through this thread's message queue, so
            // sleeping alone would never bring one.
            lwtest::Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The list is checked again rather than the clock, so a result that came in the last round
        // still counts.
        return heard.results.size() >= count;
    }
    OFATestReport Report()
    {
        OFATestReport r;
        getReport(&r);
        return r;
    }

    OFASetTestControlsProc setControls = nullptr;
    OFAGetTestReportProc getReport = nullptr;
    OFATestControls controls;
    std::string folderHost, folder, url;
    ItemStatePair states[1] = {{0, 0}};
    CKV_NewsFeedItemsCollection collection;
    Heard heard;
    // Declared last and so destroyed first: it was given pointers to heard and collection, which
    // must outlive it.
    std::unique_ptr<CKV_NewsFeedCollectionSynchronizer> sync;
};

TEST_F(NewsServiceStandIn, FeedFromAFileDuringUpdateOrLater)
{
    const std::string path = PutFeed("feed.xml", Feed(FeedItem(1, 1, "one") + FeedItem(2, 2, "two")));
    for (const std::string& address : {path, "file:" + path, "FILE://" + path}) {
        SCOPED_TRACE(address);
        heard.results.clear();
        Make(address);
        ASSERT_TRUE(sync->Start(&collection, true));
        // Nothing has pumped messages since Start, so a result in the list can only have come from
        // inside that call.
        ASSERT_EQ(heard.results.size(), 1u) << "delivered during Update";
        EXPECT_TRUE(heard.results[0].success);
        EXPECT_EQ(collection.GetCount(), 2);
        EXPECT_EQ(collection.FindById(2)->GetTitle(), "two");
        EXPECT_EQ(sync->ServiceTextA(), "stand-in");
    }

    controls.callBackLater = 1;
    Apply();
    heard.results.clear();
    PutFeed("feed.xml", Feed(FeedItem(3, 3, "three")));
    ASSERT_TRUE(sync->Start(&collection, false));
    EXPECT_TRUE(heard.results.empty()) << "the result waits in the queue";
    // The two items of the earlier feed stay in place until the queued result is handled.
    EXPECT_EQ(collection.GetCount(), 2);
    ASSERT_TRUE(WaitForResult(1));
    EXPECT_TRUE(heard.results[0].hasNew);
    // A new feed replaces the collection instead of adding to it: two items before, one after.
    EXPECT_EQ(collection.GetCount(), 1);
    // The file says category 3 and the collection gives 2: the file counts categories from 1, the
    // collection from 0.
    EXPECT_EQ(collection.GetAt(0)->GetCategory(), 2);
}

TEST_F(NewsServiceStandIn, FailedResultsKeepTheOldItems)
{
    const std::string good = PutFeed("feed.xml", Feed(FeedItem(1) + FeedItem(2)));
    Make(good);
    ASSERT_TRUE(sync->Start(&collection, false));
    ASSERT_EQ(collection.GetCount(), 2);
    // Start returns true for all of these: bad content is reported to the listener, not through
    // the return value. A well-formed feed with no items also counts as a failure and does not
    // empty the collection.
    struct Case {
        const char* name;
        std::string content;
        bool started;
    } cases[] = {
        {"not well-formed", "<news><item id=\"1\">", true},
        {"another root", "<feed/>", true},
        {"nested too deeply", std::string(200, '<') + "", true},
        {"empty file", "", true},
        {"no items", Feed(""), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutFeed("feed.xml", c.content);
        heard.results.clear();
        EXPECT_EQ(sync->Start(&collection, false), c.started);
        ASSERT_EQ(heard.results.size(), 1u);
        EXPECT_FALSE(heard.results[0].success);
        EXPECT_EQ(collection.GetCount(), 2);
    }
    // A missing file, a refused scheme.
    for (const std::string& address : {folder + "missing.xml", std::string("ftp://127.0.0.1/feed.xml"),
                                       std::string("gopher:feed")}) {
        SCOPED_TRACE(address);
        // The synchroniser is new for each address but the collection is the same, so the two
        // items expected below are still those of the good feed loaded at the top.
        Make(address);
        heard.results.clear();
        sync->Start(&collection, false);
        ASSERT_EQ(heard.results.size(), 1u);
        EXPECT_FALSE(heard.results[0].success);
        EXPECT_EQ(collection.GetCount(), 2);
    }
}

TEST_F(NewsServiceStandIn, TestControls)
{
    const std::string body = "<textblock>body text</textblock>";
    // Only the first item has a body. CDATA makes its markup arrive as text instead of as child
    // elements of the feed.
    const std::string path =
        PutFeed("feed.xml", Feed(FeedItem(1, 1, "one", "<body><![CDATA[" + body + "]]></body>") + FeedItem(2) + FeedItem(3)));
    Make(path);
    // A refused call makes Start return false, yet the listener still hears one failure. Otherwise
    // the outcome follows the records read before the first failure: with record 2 failing,
    // records 0 and 1 are kept and the result is a success; with record 0 failing there is nothing
    // to keep, so it is a failure. An announced count is followed even above the feed's three
    // records, but only up to kMaxRecords.
    struct Case {
        const char* name;
        void (*set)(OFATestControls&);
        bool started;
        int items; // -1: the old items kept
    } cases[] = {
        {"register refused", [](OFATestControls& c) { c.failRegister = 1; }, false, -1},
        {"update refused", [](OFATestControls& c) { c.failUpdate = 1; }, false, -1},
        {"count above the records", [](OFATestControls& c) { c.announcedCount = 5; }, true, 5},
        {"count below the records", [](OFATestControls& c) { c.announcedCount = 1; }, true, 1},
        {"first record fails", [](OFATestControls& c) { c.failRecordAt = 0; }, true, -1},
        {"third record fails", [](OFATestControls& c) { c.failRecordAt = 2; }, true, 2},
        {"four billion records", [](OFATestControls& c) { c.announcedCount = 4000000000LL; }, true,
         static_cast<int>(CKV_NewsFeedCollectionSynchronizer::kMaxRecords)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first loads the feed with default controls, which brings the collection back
        // to three items whatever the case before left there.
        controls = OFATestControls();
        Apply();
        ASSERT_TRUE(sync->Start(&collection, false));
        ASSERT_EQ(collection.GetCount(), 3);
        c.set(controls);
        Apply();
        heard.results.clear();
        EXPECT_EQ(sync->Start(&collection, false), c.started);
        ASSERT_EQ(heard.results.size(), 1u);
        // For -1 the three items loaded just before must still be there; any other number is the
        // size of the replaced collection.
        EXPECT_EQ(collection.GetCount(), c.items < 0 ? 3 : c.items);
        EXPECT_EQ(heard.results[0].success, c.items >= 0);
    }

    controls = OFATestControls();
    controls.unterminatedTexts = 1;
    Apply();
    ASSERT_TRUE(sync->Start(&collection, false));
    // Without terminators only the size limits end the texts: the title stops at 256 characters,
    // the link target at 2048 and the service text at 15.
    EXPECT_EQ(collection.GetAt(0)->GetTitle(), std::string(255 + 1, 'u'));
    EXPECT_EQ(collection.GetAt(0)->GetLinkTarget().size(), 2048u);
    EXPECT_EQ(sync->ServiceTextA(), std::string(15, 'u'));

    controls = OFATestControls();
    // The claimed length is just under 4 GiB while the real body is a few dozen bytes. The copy
    // must stop at kMaxBody and still begin with the real text.
    controls.lyingBodyLength = 0xFFFFFFF0u;
    Apply();
    ASSERT_TRUE(sync->Start(&collection, false));
    const std::string got = collection.FindById(1)->GetBody();
    EXPECT_EQ(got.size(), CKV_NewsFeedCollectionSynchronizer::kMaxBody);
    EXPECT_EQ(got.substr(0, body.size()), body);
}

TEST_F(NewsServiceStandIn, ProductAndApplicationQuestions)
{
    char program[1024] = {};
    ASSERT_GT(GetModuleFileNameA(nullptr, program, sizeof program), 0u);
    HINSTANCE module = lwplatform::CreateResourceModule(program);
    ASSERT_TRUE(lwplatform::RegisterVersion(module, {3, 1, 4, 15}));
    controls.askInformation = 1;
    Apply();
    Make(PutFeed("feed.xml", Feed(FeedItem(1))));
    ASSERT_TRUE(sync->Start(&collection, false));
    const OFATestReport report = Report();
    EXPECT_EQ(report.productResult, 0);
    EXPECT_STREQ(report.product.productPath, "lumidarwell/news");
    // The first and last parts differ (3 and 15), so a reversed order of the version's four parts
    // would show.
    EXPECT_EQ(report.product.version[0], 3u);
    EXPECT_EQ(report.product.version[3], 15u);
    EXPECT_EQ(report.applicationResult, 0);
    EXPECT_EQ(report.application.size, 1044u);
    EXPECT_STREQ(report.application.text1, "");
    // Removes the module made for this test, so that its version does not stay behind for later
    // ones.
    lwplatform::DestroyResourceModule(module);
}

TEST_F(NewsServiceStandIn, HostClosedWhileALaterCallbackIsQueued)
{
    controls.callBackLater = 1;
    Apply();
    Make(PutFeed("feed.xml", Feed(FeedItem(1))));
    ASSERT_TRUE(sync->Start(&collection, false));
    sync.reset(); // the news control deletes its synchroniser outright
    // Gives the queued message its chance to be handled; without this an empty result list would
    // prove nothing.
    lwtest::Pump();
    EXPECT_TRUE(heard.results.empty());
    EXPECT_EQ(Report().resultsDropped, 1);
    EXPECT_EQ(Report().resultsDelivered, 0);
}

// ---------------------------------------------------------------------------------------------
// Over HTTP

std::string Gzip(const std::string& data)
{
    // The zeroed struct makes zlib use its default allocation functions.
    z_stream s{};
    // Window bits of 15 plus 16 ask zlib for a gzip header and trailer instead of its own format.
    deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest possible output, so the single call with Z_FINISH below can
    // complete; the string is cut to the real length afterwards.
    std::string out(deflateBound(&s, data.size()) + 64, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

TEST_F(NewsServiceStandIn, FeedsOverHttp)
{
    controls.connectTimeoutMs = 2000;
    // This ends the "/stall" case after 1.5 seconds, well inside the 15 seconds that WaitForResult
    // allows.
    controls.totalTimeoutMs = 1500;
    Apply();
    CannedHttpServer server;
    ASSERT_GT(server.Port(), 0);
    const std::string feed = Feed(FeedItem(1, 1, "from the network") + FeedItem(2));
    using Mode = CannedHttpServer::Mode;
    server.Set("/feed.xml", {200, feed});
    server.Set("/chunked.xml", {200, feed, "", Mode::Chunked});
    server.Set("/moved", {302, "", "Location: /feed.xml\r\n"});
    // A redirect within HTTP is followed, but one that leads to a local file must fail.
    server.Set("/to-file", {302, "", "Location: file:///etc/hostname\r\n"});
    server.Set("/gone", {404, "missing"});
    // The body is the good feed, so only the status 500 can make this case fail.
    server.Set("/broken", {500, feed});
    server.Set("/stall", {200, "", "", Mode::Stall});
    // The title alone is as long as the limit, so the markup around it pushes the feed over.
    server.Set("/huge", {200, Feed(FeedItem(1, 1, std::string(kOFAMaxFeedBytes, 'x')))});
    // The same excess, but in spaces that compress to very little: only the decoded size breaks
    // the limit.
    server.Set("/bomb", {200, Gzip(Feed(FeedItem(1, 1, std::string(kOFAMaxFeedBytes, ' ')))), "Content-Encoding: gzip\r\n"});
    server.Set("/small.gz", {200, Gzip(feed), "Content-Encoding: gzip\r\n"});
    server.Set("/truncated", {200, feed, "", Mode::Truncated});
    server.Set("/garbage", {200, "<news><item"});

    // The last three addresses are a port where nothing listens, TLS spoken to a plain HTTP
    // server, and an upper-case scheme that must work like the lower-case one.
    struct Case {
        std::string url;
        bool success;
    } cases[] = {
        {server.Url("/feed.xml"), true},
        {server.Url("/chunked.xml"), true},
        {server.Url("/moved"), true},
        {server.Url("/small.gz"), true},
        {server.Url("/gone"), false},
        {server.Url("/broken"), false},
        {server.Url("/to-file"), false},
        {server.Url("/stall"), false},
        {server.Url("/huge"), false},
        {server.Url("/bomb"), false},
        {server.Url("/truncated"), false},
        {server.Url("/garbage"), false},
        {"http://127.0.0.1:" + std::to_string(CannedHttpServer::ClosedPort()) + "/feed.xml", false},
        {"https://127.0.0.1:" + std::to_string(server.Port()) + "/feed.xml", false},
        {"HTTP://127.0.0.1:" + std::to_string(server.Port()) + "/feed.xml", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Emptied and filled again from the good feed for each case, so that two items after a
        // failure are known to be the ones just loaded. As a successful feed also has two, the
        // success flag tells the cases apart.
        collection.RemoveAll();
        heard.results.clear();
        Make(server.Url("/feed.xml"));
        ASSERT_TRUE(sync->Start(&collection, false));
        ASSERT_TRUE(WaitForResult(1));
        ASSERT_EQ(collection.GetCount(), 2);
        Make(c.url);
        heard.results.clear();
        ASSERT_TRUE(sync->Start(&collection, false));
        EXPECT_TRUE(heard.results.empty()) << "the GUI thread never waits for the network";
        ASSERT_TRUE(WaitForResult(1));
        EXPECT_EQ(heard.results[0].success, c.success);
        EXPECT_EQ(collection.GetCount(), 2) << "the feed's items, or the old ones kept";
    }
    // This is the request of the last case. Make passes the product path "lumidarwell/news" to the
    // synchroniser, and no part of it may go out to the server.
    const std::string request = server.LastRequest();
    EXPECT_EQ(request.find("lumidarwell"), std::string::npos) << "the request carries the address alone";
    EXPECT_EQ(request.find("Cookie"), std::string::npos);
}

// A gzip stream of `prefix`, `count` spaces and `suffix`, compressed piece by piece so that the
// inflated text never exists in this process.
std::string GzipSpacesOfNewsTest(const std::string& prefix, std::size_t count, const std::string& suffix)
{
    z_stream s{};
    deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::string out;
    // One output buffer of 1 MiB is used again for each call of deflate; only the compressed bytes
    // gather in out.
    std::string piece(1u << 20, '\0');
    auto feed = [&](const std::string& data, int flush) {
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        s.avail_in = static_cast<uInt>(data.size());
        do {
            s.next_out = reinterpret_cast<Bytef*>(piece.data());
            s.avail_out = static_cast<uInt>(piece.size());
            deflate(&s, flush);
            // avail_out is what deflate left unused, so the difference is what it wrote. A
            // completely filled buffer may mean that more output is waiting, hence another round.
            out.append(piece.data(), piece.size() - s.avail_out);
        } while (s.avail_out == 0);
    };
    feed(prefix, Z_NO_FLUSH);
    const std::string spaces(1u << 20, ' ');
    // Feeds whole pieces of 1 MiB and a shorter last one if needed: 512 MiB takes 512 rounds.
    // Z_NO_FLUSH keeps them all in one stream, which the suffix then ends with Z_FINISH.
    for (std::size_t left = count; left > 0;) {
        const std::size_t n = std::min(left, spaces.size());
        feed(n == spaces.size() ? spaces : spaces.substr(0, n), Z_NO_FLUSH);
        left -= n;
    }
    feed(suffix, Z_FINISH);
    deflateEnd(&s);
    return out;
}

// The process's resident memory in bytes: now ("VmRSS") or at its peak ("VmHWM").
std::size_t ResidentBytesOfNewsTest(const char* field)
{
    std::ifstream status("/proc/self/status");
    // The colon makes the whole field name match. A line such as "VmHWM:  2048 kB" gives 2048 *
    // 1024 = 2097152: strtoull skips the blanks and stops at the unit.
    const std::string key = std::string(field) + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, key.size(), key) == 0)
            return std::strtoull(line.c_str() + key.size(), nullptr, 10) * 1024;
    }
    return 0;
}

// A feed that inflates to half a gigabyte is cut off by the fetch at its decoded-size limit, long
// before it would reach the feed parser's own refusal: the fetch never holds more than a few
// megabytes of it, measured as the growth of the process's peak resident memory.
TEST_F(NewsServiceStandIn, AGzipBombIsCutOffAtTheDecodedSizeLimitWithoutItsMemory)
{
    constexpr std::size_t kInflated = std::size_t(512) << 20;
    // A quarter of the inflated size: ample room for buffers and allocator noise, yet a fetch that
    // held the whole text would go far beyond it.
    constexpr std::size_t kAllowedGrowth = std::size_t(128) << 20;
    controls.connectTimeoutMs = 5000;
    controls.totalTimeoutMs = 60000; // only the size limit ends this transfer
    Apply();
    CannedHttpServer server;
    ASSERT_GT(server.Port(), 0);
    const std::string item = FeedItem(1, 1, "@");
    const std::string feed = Feed(item);
    // The "@" marks where the spaces go; nothing before the title contains one, so the first match
    // is the right place.
    const std::size_t at = feed.find('@');
    const std::string bomb = GzipSpacesOfNewsTest(feed.substr(0, at), kInflated, feed.substr(at + 1));
    ASSERT_LT(bomb.size(), kOFAMaxFeedBytes) << "the encoded feed passes every limit on what is sent";
    server.Set("/feed.xml", {200, Feed(FeedItem(1, 1, "kept") + FeedItem(2))});
    server.Set("/bomb", {200, bomb, "Content-Encoding: gzip\r\n"});
    Make(server.Url("/feed.xml"));
    // Besides giving the items to be kept, this fetch brings in the network libraries, so their
    // memory is already part of the starting value measured below.
    ASSERT_TRUE(sync->Start(&collection, false));
    ASSERT_TRUE(WaitForResult(1));
    ASSERT_EQ(collection.GetCount(), 2);

    // The peak starts again from what the process holds now (Linux: "5" into clear_refs).
    std::ofstream("/proc/self/clear_refs") << "5";
    // The kernel updates the peak lazily, so it may read below the resident size of the moment:
    // growth is counted from the larger of the two.
    const std::size_t before = std::max(ResidentBytesOfNewsTest("VmRSS"), ResidentBytesOfNewsTest("VmHWM"));
    ASSERT_LE(ResidentBytesOfNewsTest("VmHWM"), before + (std::size_t(8) << 20)) << "the peak was not reset";
    Make(server.Url("/bomb"));
    heard.results.clear();
    ASSERT_TRUE(sync->Start(&collection, false));
    ASSERT_TRUE(WaitForResult(1, 60000)) << "no result of the bomb's fetch";
    const std::size_t peak = ResidentBytesOfNewsTest("VmHWM");
    // The sizes are unsigned, so a peak below the starting value would wrap to a huge growth
    // without this check.
    const std::size_t growth = peak > before ? peak - before : 0;
    EXPECT_FALSE(heard.results[0].success);
    EXPECT_EQ(collection.GetCount(), 2) << "the old items are kept";
    EXPECT_LT(growth, kAllowedGrowth) << "the fetch held " << (growth >> 20) << " MiB of the inflated feed";
    RecordProperty("PeakGrowthMiB", static_cast<int>(growth >> 20));
}

TEST_F(NewsServiceStandIn, OneFetchAtATimeAndClosingDoesNotWait)
{
    controls.connectTimeoutMs = 5000;
    // Far longer than the 5 seconds allowed for closing below, so a close that waited for the
    // transfer to time out would be noticed.
    controls.totalTimeoutMs = 20000;
    Apply();
    CannedHttpServer server;
    server.Set("/slow", {200, Feed(FeedItem(1)), "", CannedHttpServer::Mode::Delayed, 300});
    server.Set("/stall", {200, "", "", CannedHttpServer::Mode::Stall});

    Make(server.Url("/slow"));
    ASSERT_TRUE(sync->Start(&collection, false));
    // No message has been pumped since the first Start, so that run is still open. The second call
    // returns true but adds neither a request nor a result of its own.
    ASSERT_TRUE(sync->Start(&collection, false)) << "served by the running fetch";
    ASSERT_TRUE(WaitForResult(1));
    EXPECT_EQ(server.Requests("/slow"), 1);
    EXPECT_EQ(Report().fetchesStarted, 1);
    EXPECT_TRUE(heard.results[0].success);

    Make(server.Url("/stall"));
    ASSERT_TRUE(sync->Start(&collection, false));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Closing must happen while the fetch is really stalled, so the test waits until the server
    // has seen the request. No pumping is needed, as the fetch does not run on this thread.
    while (server.Requests("/stall") == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(server.Requests("/stall"), 1);
    const auto before = std::chrono::steady_clock::now();
    // The list still holds the result of "/slow", so the check below compares counts instead of
    // expecting an empty list.
    const size_t heardBefore = heard.results.size();
    sync.reset();
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_LT(took, std::chrono::seconds(5)) << "closing does not wait for the stalled server";
    // Twenty rounds of 5 ms give a late callback at least 100 ms to show up.
    for (int i = 0; i < 20; ++i) {
        lwtest::Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(heard.results.size(), heardBefore) << "nothing calls back afterwards";
}

// Whether a library of that file name (e.g. "libcurl.so") is mapped into this process.
bool MappedOfNewsTest(const std::string& library)
{
    std::ifstream maps("/proc/self/maps");
    // The slash ties the match to the start of a name in the path, while the end stays open:
    // "libcurl" also finds "libcurl.so.4".
    for (std::string line; std::getline(maps, line);)
        if (line.find("/" + library) != std::string::npos)
            return true;
    return false;
}

// libcurl and the libraries behind it come with the first feed fetched over the network: a feed
// read from a file maps none of them. Checked in a process started afresh (the sanitizer trees run
// the whole test program in one process, where an earlier test fetched already); each failed
// check is written to the error stream and the process ends with 1.
TEST_F(NewsServiceStandIn, OnlyANetworkFeedLoadsTheNetworkLibraries)
{
    // In this style the child starts the program again and runs this test from its beginning, so
    // it has its own server, feed file and freshly loaded service rather than a copy of this
    // process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    controls.connectTimeoutMs = 5000;
    controls.totalTimeoutMs = 10000;
    Apply();
    CannedHttpServer server;
    ASSERT_GT(server.Port(), 0);
    server.Set("/feed.xml", {200, Feed(FeedItem(1, 1, "from the network"))});
    const std::string file = PutFeed("feed.xml", Feed(FeedItem(2, 1, "from a file")));
    // Runs only in the child. The order matters: libraries mapped by a network fetch would spoil
    // the checks on the file's feed, so that feed comes first.
    const auto checks = [&] {
        bool ok = true;
        const auto check = [&](bool holds, const char* what) {
            if (!holds) {
                std::fprintf(stderr, "not so: %s\n", what);
                ok = false;
            }
        };
        check(!MappedOfNewsTest("libcurl"), "libcurl is not mapped before any feed");
        Make(file);
        // The chain stops at the first false part, so results[0] is read only once a result is
        // there.
        check(sync->Start(&collection, false) && WaitForResult(1) && heard.results[0].success,
              "the file's feed is read");
        check(!MappedOfNewsTest("libcurl"), "a feed read from a file maps no libcurl");
        check(!MappedOfNewsTest("liboskivofanet.so"), "a feed read from a file maps no network helper");
        Make(server.Url("/feed.xml"));
        // Without this the file's result would satisfy WaitForResult at once, before the network
        // fetch had finished.
        heard.results.clear();
        check(sync->Start(&collection, false) && WaitForResult(1) && heard.results[0].success,
              "the network's feed is fetched");
        check(collection.GetCount() == 1 && collection.GetAt(0)->GetTitle() == "from the network",
              "the fetched feed's item is there");
        check(MappedOfNewsTest("liboskivofanet.so") && MappedOfNewsTest("libcurl"),
              "the first fetch maps the network helper and libcurl");
        // Ends the child at once, without destructors or exit handlers; the exit code carries the
        // verdict to the parent.
        std::_Exit(ok ? 0 : 1);
    };
    // The empty pattern accepts any error output, so only the exit code decides.
    EXPECT_EXIT(checks(), ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------------------------
// The feed format

TEST(OFAFeedParser, ItemsAndTimes)
{
    std::vector<OFAFeedItem> items;
    // The first item has relative times: a start without "from" counts from the install date, and
    // the end counts from the item's start. The second has a bad id, a bad end and no texts, yet
    // stays in the list; the unknown element after it is skipped.
    ASSERT_TRUE(ParseOFAFeed(Feed("<item id=\"7\" category=\"2\" link=\"2\"><start days=\"10\"/>"
                                  "<end days=\"5\" from=\"start\"/><title>T</title><body><![CDATA[<b> x </b>]]></body>"
                                  "</item><item id=\"x\"><start utc=\"2040-02-29T12:00:00Z\"/><end utc=\"bad\"/></item>"
                                  "<other/>"),
                             items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, 7);
    EXPECT_EQ(items[0].linkKind, 2);
    EXPECT_EQ(items[0].start.kind, kOFATimeRelative);
    EXPECT_EQ(items[0].start.relative.base, kOFABaseInstallDate);
    EXPECT_EQ(items[0].end.relative.base, kOFABaseItemStart);
    EXPECT_EQ(items[0].end.relative.days, 5);
    EXPECT_EQ(items[0].body, "<b> x </b>");
    EXPECT_EQ(items[1].id, 0) << "a malformed number reads as 0";
    EXPECT_EQ(items[1].start.kind, kOFATimeAbsolute);
    // A FILETIME counts units of 100 ns from 1601. 2214129600 is 2040-02-29 12:00 UTC in Unix
    // seconds, 11644473600 the seconds from 1601 to 1970, and 10000000 the units in a second.
    EXPECT_EQ(items[1].start.fileTime, (2214129600ull + 11644473600ull) * 10000000ull);
    // An unreadable time leaves the kind at 0 and does not make the whole feed fail.
    EXPECT_EQ(items[1].end.kind, 0);

    uint64_t t = 0;
    // In turn: no closing "Z", a year before the FILETIME epoch of 1601, month 13, hour 24, and a
    // letter among the digits.
    for (const char* bad : {"2040-02-29T12:00:00", "1600-01-01T00:00:00Z", "2040-13-01T00:00:00Z", "2040-01-01T24:00:00Z",
                            "20x0-01-01T00:00:00Z"})
        EXPECT_FALSE(ParseOFAUtcTime(bad, &t)) << bad;
    EXPECT_FALSE(ParseOFAFeed("<news>", items));
    EXPECT_FALSE(ParseOFAFeed(std::string(kOFAMaxFeedBytes + 1, ' '), items));
}

} // namespace
