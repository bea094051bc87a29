// The start-up: waiting for a running instance's window, a block whose holders have gone, the
// display check, and the making and deleting of the main windows with failing tool windows.
#include "tests/app/MainFormTestSupport.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/ObjectManager.h"
#include "app/Startup.h"
#include "platform/vcl/Forms.h"

namespace {

using namespace std::chrono_literals;

// Checks how a start decides between being the first instance and deferring to a running one, then
// how the main windows are made and taken down. The claim tests share one block name and hold
// their blocks in locals, so each test frees the name for the next. A claim yields a new block, a
// running window, or neither when the wait ends first. The form tests install factories that log
// their calls, then go through CreateMainForms, AfterCreate and DestroyMainForms while watching
// the state in TheCore.
const GString kBlockName = "Startup test block";

// STATIC is a built-in window class, so nothing has to be registered first. The caller destroys
// the window.
HWND MakeWindow()
{
    return CreateWindowExA(0, "STATIC", "main", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

TEST(ClaimInstance, TheFirstStartKeepsANewBlock)
{
    const InstanceClaim claim = ClaimInstance(kBlockName, 10ms, 0ms);
    ASSERT_NE(claim.block, nullptr);
    EXPECT_TRUE(claim.block->IsCreated());
    EXPECT_EQ(claim.running, nullptr);
}

TEST(ClaimInstance, ALaterStartWaitsForTheHandleOfTheFirst)
{
    const HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    IPCInfo first(kBlockName);
    ASSERT_TRUE(first.IsCreated());
    // The first instance is still in its splash: the handle comes later. The time it is stored is
    // taken just before, so a claim that ends before it has not waited for the handle.
    std::chrono::steady_clock::time_point handleSet;
    std::thread later([&] {
        std::this_thread::sleep_for(250ms);
        handleSet = std::chrono::steady_clock::now();
        first.SetHwnd(window);
    });
    const InstanceClaim claim = ClaimInstance(kBlockName, 20ms, 10s);
    const auto claimed = std::chrono::steady_clock::now();
    // The join must come before handleSet is read, since the thread writes it without a lock.
    // claimed was taken before the join, so the time spent joining cannot hide a claim that
    // returned too early.
    later.join();
    EXPECT_GE(claimed, handleSet);
    EXPECT_EQ(claim.block, nullptr);
    EXPECT_EQ(claim.running, window);
    DestroyWindow(window);
}

TEST(ClaimInstance, AHandleOfAGoneWindowCountsAsNoneUntilTheWaitEnds)
{
    const HWND window = MakeWindow();
    IPCInfo first(kBlockName);
    first.SetHwnd(window);
    // The block keeps the stored handle value, now stale. Because first still holds the block, the
    // claim can neither create it nor report a live window, so both results are null.
    DestroyWindow(window);
    const InstanceClaim claim = ClaimInstance(kBlockName, 20ms, 150ms);
    EXPECT_EQ(claim.block, nullptr);
    EXPECT_EQ(claim.running, nullptr);
}

TEST(ClaimInstance, WhenTheFirstLetsGoTheWaitingStartBecomesTheFirst)
{
    auto first = std::make_unique<IPCInfo>(kBlockName);
    ASSERT_TRUE(first->IsCreated());
    std::thread gone([&] {
        std::this_thread::sleep_for(150ms);
        // Drops the only holder while the claim below is polling, so a later try finds the name
        // free and creates the block anew.
        first.reset();
    });
    const InstanceClaim claim = ClaimInstance(kBlockName, 20ms, 10s);
    gone.join();
    ASSERT_NE(claim.block, nullptr);
    EXPECT_TRUE(claim.block->IsCreated());
}

TEST(DisplayReachable, APlatformChoiceOrAnAnsweringXServerIsNeeded)
{
    // A listening socket where an X server of display :N would listen (abstract name).
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    int number = 0;
    // Starting from the process id keeps parallel runs apart. The start is at most 5699, which
    // leaves at least 101 numbers to try.
    for (number = 4700 + static_cast<int>(getpid() % 1000); number < 5800; ++number) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        // The zero byte left at sun_path[0] marks an abstract name, so no file is created. The
        // text goes in behind it.
        std::memcpy(address.sun_path + 1, path.data(), path.size());
        // Every counted byte belongs to an abstract name, so the length stops at the last
        // character without a terminator. For number 4700 the path has 20 characters, giving 2 + 1
        // + 20 = 23.
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), length) == 0)
            break;
    }
    // Also catches a loop that found no free number, as listening on an unbound socket fails.
    ASSERT_EQ(::listen(listener, 4), 0);
    const std::string live = ":" + std::to_string(number);
    const std::string liveScreen = live + ".0";
    const std::string dead = ":" + std::to_string(number + 1);

    const struct {
        const char* platform;
        const char* display;
        bool reachable;
    } cases[] = {
        {"offscreen", nullptr, true}, {nullptr, nullptr, false},        {"", "", false},
        {nullptr, live.c_str(), true}, {nullptr, liveScreen.c_str(), true}, {nullptr, dead.c_str(), false},
        {nullptr, "garbage", false},   {nullptr, ":", false},           {nullptr, ":x1", false},
    };
    for (const auto& c : cases) {
        // Null pointers are replaced here because a std::string cannot be built from one.
        SCOPED_TRACE(std::string(c.platform ? c.platform : "(unset)") + " " + (c.display ? c.display : "(unset)"));
        EXPECT_EQ(DisplayReachable(c.platform, c.display), c.reachable);
    }
    ::close(listener);
}

class StartupFormsTest : public MainFormTest {
protected:
    void TearDown() override
    {
        // The installed functions refer to a log local to the test body, which is gone by now.
        // They are cleared first so that the base teardown cannot reach them.
        SetMainFormsFactories({});
        MainFormTest::TearDown();
    }
};

TEST_F(StartupFormsTest, AFailingToolWindowUndoesTheOnesBeforeIt)
{
    std::vector<std::string> log;
    const auto factory = [&](const char* name, bool succeeds) {
        // name and succeeds are captured by value because they are parameters that end when
        // factory returns. Only log, which outlives the calls, is held by reference.
        return ToolWindowFactory{[&log, name, succeeds] {
                                     log.push_back(std::string("make ") + name);
                                     return succeeds;
                                 },
                                 [&log, name] { log.push_back(std::string("delete ") + name); }};
    };
    SetMainFormsFactories({factory("brush", true), factory("effects", true), factory("pictures", false), {}});
    // Deletion runs in reverse order and includes both the window whose maker failed and the brush
    // window that was never made, so a delete function must cope with having nothing to delete.
    EXPECT_FALSE(CreateMainForms());
    // The brush window is not made at the start (its host makes it when first shown).
    EXPECT_EQ(log, (std::vector<std::string>{"make effects", "make pictures", "delete pictures", "delete effects",
                                             "delete brush"}));
    EXPECT_EQ(TheCore->objectManager, nullptr);
    DestroyMainForms();
}

TEST_F(StartupFormsTest, TheBrushWindowIsMadeOnceWhenItsHostFirstShowsAndNotBefore)
{
    std::vector<std::string> log;
    ToolWindowFactory brush{[&log] {
                                log.push_back("make brush");
                                // Reports success yet leaves no window, the case in which a host
                                // testing only the pointer would call the maker on every toggle.
                                TheCore->brushDialog = nullptr;
                                return true;
                            },
                            [&log] { log.push_back("delete brush"); }};
    SetMainFormsFactories({brush, {}, {}, {}});
    ASSERT_TRUE(CreateMainForms());
    TMainForm* made = GetMainWindow();
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->AfterCreate());
    EXPECT_TRUE(log.empty());
    made->ToggleBrushWindow();
    made->ToggleBrushWindow();
    made->ToggleBrushWindow();
    // A maker that gave no window is not asked again.
    EXPECT_EQ(log, std::vector<std::string>{"make brush"});
    // Called while log is still in scope, since the brush delete function writes to it.
    DestroyMainForms();
}

TEST_F(StartupFormsTest, TheMainWindowTakesOverTheObjectManagerAndDestroyClearsCore)
{
    EXPECT_TRUE(CreateMainForms());
    TMainForm* made = GetMainWindow();
    ASSERT_NE(made, nullptr);
    // Checked before AfterCreate, which shows that CreateMainForms itself makes the object
    // manager.
    ASSERT_NE(TheCore->objectManager, nullptr);
    EXPECT_TRUE(made->AfterCreate());
    DestroyMainForms();
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_EQ(TheCore->objectManager, nullptr);
    EXPECT_EQ(TheCore->brushDialog, nullptr);

    // Without AfterCreate no host took the object manager: it is deleted with the main window.
    EXPECT_TRUE(CreateMainForms());
    EXPECT_NE(TheCore->objectManager, nullptr);
    DestroyMainForms();
    EXPECT_EQ(TheCore->objectManager, nullptr);
}

} // namespace
