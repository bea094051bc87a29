// The news host library as the program meets it: a window of the window system as the host
// window, the library loaded from the tests' program folder through the platform loader (with the
// news-service stand-in and the generated skin beside it), and only the boundary header between
// the test and the library. Feeds come from files ("file:") or from the tests' HTTP server on
// 127.0.0.1.
#pragma once

#include "newshost/NFCHostInterface.h"
#include "platform/standins/oskivofa/OFATestControls.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinUser.h"
#include "tests/support/CannedHttpServer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace newshosttest {

// Runs the host library on made-up news and records what it reports back. FeedEntry values become
// XML in Feed, PutFeed writes that to a file and returns its address, and Start creates a host on
// it with heard as the listener. Clicks go to the library's windows as messages, and tests read
// the outcome from heard, the window texts or the host itself. SetUp has to load both libraries
// and make the host window before Start can work, and TearDown closes a host that is still there.
struct FeedEntry {
    int id = 1;
    int category = 1;
    int link = 1;
    std::string title = "title";
    std::string description = "description";
    std::string target = "https://example.invalid/";
    std::string button;
    std::string body;
    std::string start = "2004-03-05T12:00:00Z";
};

// Each source character is replaced once, so text that already looks escaped survives literally:
// "&lt;" becomes "&amp;lt;" and is read back as "&lt;".
inline std::string XmlText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The texts are escaped, but start goes into its attribute as it is and must hold no quote, < or
// &. The end date in 2999 keeps items from running out.
inline std::string Feed(const std::vector<FeedEntry>& entries)
{
    std::string items;
    for (const FeedEntry& e : entries) {
        items += "<item id=\"" + std::to_string(e.id) + "\" category=\"" + std::to_string(e.category) +
                 "\" link=\"" + std::to_string(e.link) + "\"><start utc=\"" + e.start +
                 "\"/><end utc=\"2999-01-01T00:00:00Z\"/><title>" + XmlText(e.title) + "</title><description>" +
                 XmlText(e.description) + "</description><target>" + XmlText(e.target) + "</target><button>" +
                 XmlText(e.button) + "</button>";
        // The body keeps its markup, even when it is malformed, and must not contain "]]>", which
        // would end the CDATA section early. An empty body leaves the element out altogether.
        if (!e.body.empty())
            items += "<body><![CDATA[" + e.body + "]]></body>";
        items += "</item>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<news>" + items + "</news>";
}

// What the program's listener heard; hooks run inside the notifications.
struct Heard : INFCHostListener {
    std::vector<std::int32_t> states;
    std::vector<NewsItemAction> actions;
    std::vector<std::string> ledTexts;
    std::vector<int> lengths;
    std::function<void(std::int32_t)> onState;
    std::function<void(NewsItemAction*)> onAction;
    std::function<void()> onLed;
    int applicationInfos = 0;

    int OnStateChanged(std::int32_t* flags) override
    {
        // A null pointer is recorded as -1. The record is made before the hook runs, so the hook
        // already finds it in states.
        states.push_back(flags ? *flags : -1);
        if (onState)
            onState(flags ? *flags : -1);
        return 0;
    }
    int OnItemAction(NewsItemAction* action) override
    {
        // Here the hook runs before the record is made, so any change it makes to the action shows
        // in the stored copy.
        if (onAction)
            onAction(action);
        actions.push_back(*action);
        return 0;
    }
    int OnLEDButton(const char* text, int* length) override
    {
        ledTexts.emplace_back(text ? text : "");
        lengths.push_back(length ? *length : -1);
        if (onLed)
            onLed();
        return 0;
    }
    // Only counts the call and hands back the caller's own pointer, with nothing filled in.
    ApplicationInfo* GetApplicationInfo(ApplicationInfo* info) override
    {
        ++applicationInfos;
        return info;
    }
};

class NewsHostFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Proxy settings of the machine running the tests would divert requests meant for the
        // local server.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            unsetenv(name);
        setenv("no_proxy", "127.0.0.1", 1);
        // The library stays loaded for the whole test program, as in the program.
        library = LoadLibraryA("KVNFCHost.dll");
        ASSERT_TRUE(library);
        instantiate = reinterpret_cast<InstantiateNFCHostProc>(GetProcAddress(library, kInstantiateNFCHostExport));
        remove = reinterpret_cast<DeleteNFCHostProc>(GetProcAddress(library, kDeleteNFCHostExport));
        ASSERT_TRUE(instantiate && remove);
        HMODULE service = LoadLibraryA(kOFALibraryName);
        ASSERT_TRUE(service);
        setControls = reinterpret_cast<OFASetTestControlsProc>(GetProcAddress(service, kOFASetTestControlsExport));
        ASSERT_TRUE(setControls);
        // A fetch is limited to 6 seconds in total, well inside PumpUntil's default wait of 15, so
        // a test can see it fail before its own wait ends.
        controls.connectTimeoutMs = 3000;
        controls.totalTimeoutMs = 6000;
        setControls(&controls);

        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "NewsHostTestWindow";
        // After the first test the class already exists and registering it again fails; the result
        // is not checked because the existing class serves as well.
        RegisterClassA(&windowClass);
        hostWindow = CreateWindowExA(0, "NewsHostTestWindow", "program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                     700, 500, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(hostWindow);

        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string("news-") + info->name();
        // Both strings name one folder: folderHost is the path the test writes through, folder the
        // Windows spelling put in the feed's address. TheOpenNewsCentre gives
        // C:\news-TheOpenNewsCentre\.
        folderHost = lwplatform::ToHostPath("C:\\") + "/" + name;
        mkdir(folderHost.c_str(), 0700);
        folder = "C:\\" + name + "\\";
    }
    void TearDown() override
    {
        if (host) {
            // The listener goes first, so that closing the host can't call into heard. The host in
            // turn goes before the window it was created on.
            host->RemoveListener(&heard);
            host->Close();
            remove(&host);
        }
        lwtest::Pump();
        if (hostWindow)
            DestroyWindow(hostWindow);
        // The service's settings outlast the fixture, so the defaults are put back for the next
        // test.
        OFATestControls defaults;
        setControls(&defaults);
    }

    std::string PutFeed(const std::string& content, const std::string& name = "feed.xml")
    {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its address is returned. An earlier feed of the same name is replaced.
        std::ofstream(folderHost + "/" + name, std::ios::binary) << content;
        return "file:" + folder + name;
    }
    NFCHostParams Params(const std::string& feedUrl)
    {
        // The parameters hold only a pointer to the address, so the string is kept in a member.
        // Another call to Params changes what an earlier result points to.
        url = feedUrl;
        NFCHostParams p{};
        p.hostWindow = hostWindow;
        p.feedUrl = url.c_str();
        p.bitmapFolder = "Bitmaps\\kvgui.4.0\\";
        p.ledDialogIni = "NFCHostDlg_DLL.ini";
        p.newsDialogIni = "NewsFeedControlDlg.ini";
        p.installDate = "1/1/2001";
        p.productPath = "lumidarwell/news";
        return p;
    }
    // Instantiates, registers the listener and creates the host on the feed.
    int Start(const std::string& feedUrl, const std::vector<ItemStatePair>& states = {})
    {
        EXPECT_EQ(instantiate(&host), 0);
        if (!host)
            return -1;
        // Saved item states are handed over before Create, and the listener is added before it
        // too, so notifications sent during creation are recorded.
        if (!states.empty()) {
            ItemStatePair* pairs = const_cast<ItemStatePair*>(states.data());
            host->SetItemStates(&pairs, static_cast<int>(states.size()));
        }
        EXPECT_TRUE(host->AddListener(&heard));
        const NFCHostParams p = Params(feedUrl);
        return host->Create(&p);
    }
    bool PumpUntil(const std::function<bool()>& done, int ms = 15000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < until) {
            lwtest::Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The condition is asked once more, so one met by the last pump still counts. It must
        // therefore bear being called again after it was true.
        return done();
    }

    // The news centre's dialog (inside the drop-down popup): the window with the delete button.
    static HWND NewsCentre()
    {
        struct Search {
            HWND found = nullptr;
        } search;
        // Looks at the direct children of each top-level window and stops at the first that has
        // both controls. Visibility is not checked, so a hidden news centre is found too; the
        // result is null before it is made.
        EnumWindows(
            [](HWND window, LPARAM param) -> BOOL {
                for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                    if (GetDlgItem(child, 1009) && GetDlgItem(child, 1008)) {
                        reinterpret_cast<Search*>(param)->found = child;
                        return FALSE;
                    }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    // A left click in the middle of a window, as its window procedure gets it.
    static void Click(HWND window)
    {
        RECT r{};
        GetClientRect(window, &r);
        // Mouse messages carry client coordinates: a button of 60 by 20 is clicked at 30, 10.
        // SendMessageA returns once the window has handled each message, and the pump then deals
        // with what was posted.
        const LPARAM at = MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2);
        SendMessageA(window, WM_MOUSEMOVE, 0, at);
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(window, WM_LBUTTONUP, 0, at);
        lwtest::Pump();
    }
    // Presses a button of the news centre.
    void Press(int id)
    {
        HWND centre = NewsCentre();
        // A failed assertion leaves only this method; the calling test is marked as failed but
        // goes on.
        ASSERT_TRUE(centre);
        HWND button = GetDlgItem(centre, id);
        ASSERT_TRUE(button);
        Click(button);
    }
    HWND LedButton() { return host ? GetDlgItem(host->GetLEDWindow(), 1007) : nullptr; }
    std::string Caption()
    {
        // A text longer than 255 characters is cut to fit the buffer.
        char text[256] = {};
        GetWindowTextA(GetDlgItem(NewsCentre(), 1006), text, sizeof text);
        return text;
    }
    std::string LedText()
    {
        char text[256] = {};
        GetWindowTextA(LedButton(), text, sizeof text);
        return text;
    }

    HMODULE library = nullptr;
    InstantiateNFCHostProc instantiate = nullptr;
    DeleteNFCHostProc remove = nullptr;
    OFASetTestControlsProc setControls = nullptr;
    OFATestControls controls;
    HWND hostWindow = nullptr;
    // Null until Start fills it in, which is how TearDown and LedButton tell that there is no
    // host.
    INFCHost* host = nullptr;
    // Registered by its address, so assigning a new Heard clears the records and hooks without
    // registering again.
    Heard heard;
    std::string folderHost, folder, url;
};

} // namespace newshosttest
