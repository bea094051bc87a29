// The host's life cycle through the boundary: creation codes, the first update over HTTP, a
// failed update keeping the items, the stored states, the queries, Close and the end.
#include "tests/newshost/NewsHostTest.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace newshosttest;

class NewsHostLifecycle : public NewsHostFixture {};

// The steps build on each other: heard.states grows through the whole test, so index 0 is the
// first update's result and index 1 the failed one's, and an extra notification anywhere shifts
// the later checks.
TEST_F(NewsHostLifecycle, FirstUpdateOverHttpThenAFailedOneKeepsTheItems)
{
    CannedHttpServer server;
    FeedEntry one;
    one.id = 11;
    one.category = 1;
    one.title = "Workshop";
    FeedEntry two;
    two.id = 12;
    two.category = 3;
    two.title = "Offer";
    // Item 11 keeps FeedEntry's default start, so this date is what makes item 12 the latest and
    // therefore the current one below.
    two.start = "2004-03-06T12:00:00Z";
    server.Set("/news.xml", CannedHttpServer::Answer(200, Feed({one, two})));

    // Item 12 was read in an earlier run; 99 is an item the feed no longer has.
    ASSERT_EQ(Start(server.Url("/news.xml"), {{12, kNewsItemRead}, {99, kNewsItemDeleted}}), 0);
    // An HTTP answer arrives only while messages are pumped, unlike a file feed's. Nothing is
    // pumped between Start and this query, so the host is still without items here.
    ItemStatePair* pairs = nullptr;
    EXPECT_EQ(host->GetItemStates(&pairs), 0) << "no items before the first result";
    // The pointer is set even when the count is 0, so callers must go by the count and not by a
    // null check.
    ASSERT_NE(pairs, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !heard.states.empty(); })) << "the first update's result";
    // The state is a set of bits and others may be set beside this one, hence the mask instead of
    // a plain comparison.
    EXPECT_EQ(heard.states[0] & kNewsUpdateSucceeded, kNewsUpdateSucceeded);
    EXPECT_EQ(heard.states[0] & kNewsUserRequest, 0) << "automatic mode";

    EXPECT_EQ(host->QueryView(), 2);
    EXPECT_EQ(host->GetShownCategory(), 2) << "the latest item is current (the service's category 3)";
    // The result follows the feed, not the stored list: the pair for 99 is dropped, 11 gets a pair
    // with state 0, and 12 takes over its stored read mark.
    const int count = host->GetItemStates(&pairs);
    ASSERT_EQ(count, 2);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(pairs[i].state, pairs[i].id == 12 ? kNewsItemRead : 0u) << pairs[i].id;
    // The numbers are the host's own, where the service's 3 is 2. Item 12 is already read, so 2
    // gives 0; the one unread item, 11, is counted under 1 and again under 3. Values such as 0 and
    // 7 give 0.
    struct CountCase {
        int category;
        int expected;
    } counts[] = {{1, 1}, {2, 0}, {3, 1}, {0, 0}, {7, 0}};
    for (const CountCase& c : counts) {
        int category = c.category;
        EXPECT_EQ(host->GetNewItemCount(&category), c.expected) << c.category;
    }
    EXPECT_EQ(host->GetNewItemCount(nullptr), 0);

    // A server error: the failed state, the items stay.
    server.Set("/news.xml", CannedHttpServer::Answer(500, "broken"));
    // TRUE says only that the update was started. That it failed is learned later, from the second
    // state.
    ASSERT_TRUE(host->UpdateNews(TRUE));
    ASSERT_TRUE(PumpUntil([&] { return heard.states.size() >= 2; }));
    EXPECT_EQ(heard.states[1] & kNewsUpdateSucceeded, 0);
    EXPECT_EQ(host->QueryView(), 2);

    // Blocked updates: nothing asked, nothing notified.
    host->EnableUpdates(FALSE);
    EXPECT_FALSE(host->UpdateNews(TRUE));
    // Gives a notification that was queued by mistake the chance to arrive before the count is
    // checked.
    lwtest::Pump();
    EXPECT_EQ(heard.states.size(), 2u);
    host->EnableUpdates(TRUE);

    EXPECT_TRUE(host->RemoveListener(&heard));
    EXPECT_EQ(host->Close(), 0);
    // Close ends the host's work but not the object: the first call answers 0, a repeated one 3,
    // and the pointer stays usable for the queries below until remove.
    EXPECT_EQ(host->Close(), 3);
    // Closed: every query answers its neutral value, Create answers 1.
    const NFCHostParams p = Params(server.Url("/news.xml"));
    EXPECT_EQ(host->Create(&p), 1);
    EXPECT_FALSE(host->AddListener(&heard));
    EXPECT_FALSE(host->RemoveListener(&heard));
    EXPECT_EQ(host->GetLEDWindow(), nullptr);
    EXPECT_FALSE(host->UpdateNews(TRUE));
    EXPECT_EQ(host->QueryView(), 0);
    EXPECT_EQ(host->GetShownCategory(), 0);
    EXPECT_EQ(host->GetItemStates(&pairs), 0);
    // remove takes the address of the pointer so that it can null it, which makes the second call
    // below harmless.
    EXPECT_EQ(remove(&host), 0);
    EXPECT_EQ(host, nullptr);
    EXPECT_EQ(remove(&host), 0) << "a null host";
    EXPECT_EQ(remove(nullptr), 0) << "a null argument";
    EXPECT_EQ(instantiate(nullptr), 2);
}

// All the Create calls run on one host, so each failure must leave it fit for the next attempt and
// for the good one at the end.
TEST_F(NewsHostLifecycle, CreateCodes)
{
    const std::string feed = PutFeed(Feed({FeedEntry{}}));
    ASSERT_EQ(instantiate(&host), 0);
    EXPECT_EQ(host->Create(nullptr), 7);
    // Each text the host needs, left out in turn.
    const char* NFCHostParams::*texts[] = {&NFCHostParams::newsDialogIni, &NFCHostParams::bitmapFolder,
                                           &NFCHostParams::feedUrl, &NFCHostParams::installDate,
                                           &NFCHostParams::productPath};
    for (auto text : texts) {
        // Fresh parameters in each round, so that exactly one text is missing at a time.
        NFCHostParams p = Params(feed);
        p.*text = nullptr;
        EXPECT_EQ(host->Create(&p), 7);
    }
    NFCHostParams bad = Params(feed);
    bad.hostWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x7fff1234));
    EXPECT_EQ(host->Create(&bad), 5) << "a handle that names no window";
    NFCHostParams noSkin = Params(feed);
    // A settings file that is not there gives 2; one that is there but damaged gives
    // kNFCHostDamagedPicture, as the next test checks.
    noSkin.ledDialogIni = "Missing.ini";
    EXPECT_EQ(host->Create(&noSkin), 2) << "the LED button is no skinned button";
    // The host still works after the failures.
    NFCHostParams good = Params(feed);
    EXPECT_EQ(host->Create(&good), 0);
    EXPECT_NE(host->GetLEDWindow(), nullptr);
    EXPECT_EQ(host->QueryView(), 1) << "a file feed answers during Create";
    // A second Create replaces the parts.
    EXPECT_EQ(host->Create(&good), 0);
    // Still 1 and not 2: the second Create does not add its items to those of the first.
    EXPECT_EQ(host->QueryView(), 1);
    // Null pointers at the boundary: nothing stored, nothing read.
    ItemStatePair* none = nullptr;
    // The count claims three pairs but the array pointer is null, so the count alone must not lead
    // to a read.
    host->SetItemStates(&none, 3);
    host->SetItemStates(nullptr, 3);
    EXPECT_EQ(host->GetItemStates(nullptr), 1) << "the count, nothing stored";
    EXPECT_EQ(host->GetNewItemCount(nullptr), 0);
    EXPECT_FALSE(host->PreTranslateMessage(nullptr));
}

// A picture of the LED's skin that does not load whole (missing, cut short, emptied, garbage), or
// a dialog settings file of the LED or the news centre that is there but does not read whole (cut
// short, emptied, garbage), stops Create before any window is made, and the host names the file.
TEST_F(NewsHostLifecycle, ADamagedFileOfTheSkinIsNamedAndNothingIsMade)
{
    const std::string feed = PutFeed(Feed({FeedEntry{}}));
    char self[4096] = {};
    // readlink writes no terminator; the zeroed buffer and the byte held back supply it.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    const std::filesystem::path skin = std::filesystem::path(self).parent_path() / "Bitmaps" / "kvgui.4.0";
    // The damage is done to a copy, so the skin beside the test program stays whole for other
    // tests.
    const std::string copyHost = folderHost + "/skin";
    std::filesystem::create_directories(copyHost);
    for (const auto& entry : std::filesystem::directory_iterator(skin))
        std::filesystem::copy_file(entry.path(), copyHost + "/" + entry.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
    // The same folder as copyHost, in the form the host is given. It ends in a backslash, so
    // adding a file name gives the full name the host must report.
    const std::string copy = folder + "skin\\";
    std::ifstream in(copyHost + "/nfc_led_icons.bmp", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 100u);
    const auto wholeText = [&](const char* file) {
        std::ifstream text(copyHost + "/" + file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    };
    const std::string led = wholeText("NFCHostDlg_DLL.ini");
    const std::string news = wholeText("NewsFeedControlDlg.ini");
    const std::size_t ledButton = led.find("[IDC_BTN_LED]");
    // If the mark were not found, substr(0, npos) would keep the whole text and the case would
    // damage nothing.
    ASSERT_NE(ledButton, std::string::npos);
    const std::size_t newsTemplates = news.find("controlTemplateFile");
    ASSERT_NE(newsTemplates, std::string::npos);
    // The garbage cases keep the file's own length, so only the content is wrong and a check of
    // the size alone would not catch them.
    const struct {
        const char* what;
        const char* file;
        std::string bytes; // "-" : removed
    } cases[] = {
        {"missing", "nfc_led.bmp", "-"},
        {"cut to half", "nfc_led_icons.bmp", whole.substr(0, whole.size() / 2)},
        {"emptied", "nfc_led_icons.bmp", ""},
        {"garbage", "nfc_led_icons.bmp", std::string(whole.size(), 'G')},
        {"LED settings cut before the button", "NFCHostDlg_DLL.ini", led.substr(0, ledButton)},
        {"LED settings emptied", "NFCHostDlg_DLL.ini", ""},
        {"LED settings garbage", "NFCHostDlg_DLL.ini", std::string(led.size(), '\x01')},
        {"news settings cut in the dialog section", "NewsFeedControlDlg.ini", news.substr(0, newsTemplates)},
        {"news settings garbage", "NewsFeedControlDlg.ini", std::string(news.size(), 'G')},
        {"news settings cut in the last control", "NewsFeedControlDlg.ini", news.substr(0, news.rfind("template="))},
    };
    ASSERT_EQ(instantiate(&host), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = copyHost + "/" + c.file;
        // The original bytes are written back at the end of the round, which also recreates a
        // removed file, so each case has a single damaged file. The checks in between are EXPECTs
        // so that a failing one does not skip this.
        std::ifstream keep(path, std::ios::binary);
        const std::string kept((std::istreambuf_iterator<char>(keep)), std::istreambuf_iterator<char>());
        // The unnamed stream closes at the end of its statement, so the bytes are in the file
        // before Create reads it.
        if (c.bytes == "-")
            std::filesystem::remove(path);
        else
            std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        NFCHostParams p = Params(feed);
        p.bitmapFolder = copy.c_str();
        EXPECT_EQ(host->Create(&p), kNFCHostDamagedPicture);
        EXPECT_EQ(host->GetLEDWindow(), nullptr);
        char failed[1024] = {};
        const int length = host->GetFailedPicture(failed, sizeof failed);
        EXPECT_EQ(std::string(failed), copy + c.file);
        EXPECT_EQ(length, static_cast<int>(std::strlen(failed)));
        // Cut to the caller's buffer with its terminator.
        char small[5] = {'x', 'x', 'x', 'x', 'x'};
        // Five bytes hold four characters and the terminator. The answer is the number of
        // characters stored, not the full length of the name, and the x filling would show a
        // missing terminator.
        EXPECT_EQ(host->GetFailedPicture(small, sizeof small), 4);
        EXPECT_EQ(std::string(small), copy.substr(0, 4));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << kept;
    }
    // Whole again: the LED is made and nothing is named.
    NFCHostParams p = Params(feed);
    p.bitmapFolder = copy.c_str();
    EXPECT_EQ(host->Create(&p), 0);
    EXPECT_NE(host->GetLEDWindow(), nullptr);
    char failed[16] = {};
    // A Create that succeeds also clears the name left by the last failure.
    EXPECT_EQ(host->GetFailedPicture(failed, sizeof failed), 0);
}

TEST_F(NewsHostLifecycle, TheServicesApplicationQuestionReachesTheListener)
{
    // Set before Start, because the file feed is handled during Create and the question has
    // reached the listener by the time Start returns.
    controls.askInformation = 1;
    setControls(&controls);
    ASSERT_EQ(Start(PutFeed(Feed({FeedEntry{}}))), 0);
    EXPECT_GE(heard.applicationInfos, 1);
    // The question may come more than once, but the update still reports exactly one state.
    EXPECT_EQ(heard.states.size(), 1u);
}

TEST_F(NewsHostLifecycle, CloseDuringAStalledFetchReturnsAtOnceAndNotifiesNothingMore)
{
    CannedHttpServer server;
    server.Set("/stall.xml", CannedHttpServer::Answer(200, "", "", CannedHttpServer::Mode::Stall));
    ASSERT_EQ(Start(server.Url("/stall.xml")), 0);
    // Waits until the server has the request, so that Close really meets a fetch under way and not
    // one yet to begin.
    ASSERT_TRUE(PumpUntil([&] { return server.Requests("/stall.xml") > 0; }, 5000));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(host->Close(), 0);
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_LT(took, std::chrono::milliseconds(2000)) << "Close waits for no stall";
    // The condition is never true, so this pumps for the full time. The listener is still
    // registered, so a late result would show up in heard.states.
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(heard.states.empty());
}

} // namespace
