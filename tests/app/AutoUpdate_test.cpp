// The update hand-off: the block the updater reads, the packed usage log, and the hand-off with
// the stand-in updater (answering 101, 100, or ending without an answer) and with a start that
// fails.
#include "app/AutoUpdate.h"

#include "app/Core.h"
#include "app/UserLogSrv.h"
#include "document/CommandProtocol.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinSync.h"
#include "platform/win32/WinUser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace P = LW::Protocol;

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The main window as the hand-off sees it: a real window, so the updater can answer it; its
// WM_COPYDATA 100 and 101 end the hand-off as the main window's receiver does.
class FakeHost : public UpdateHost {
public:
    FakeHost()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "AutoUpdateTestWindow";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "AutoUpdateTestWindow", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
        s_host = this;
    }
    ~FakeHost() override
    {
        s_host = nullptr;
        DestroyWindow(window);
    }

    HWND GetWindowHandle() const override { return window; }
    void EnableMainWindow(bool on) override
    {
        enabled = on;
        ++enableCalls;
    }
    void BringToFront() override { ++broughtToFront; }
    void EndExternalSession() override { closed = true; }
    void TellUpdateOutcome(Outcome outcome) override { outcomes.push_back(outcome); }

    static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message != WM_COPYDATA || !s_host)
            return DefWindowProcA(w, message, wParam, lParam);
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        s_host->answers.push_back(static_cast<int>(data->dwData));
        if (data->dwData == P::kUpdateFinished || data->dwData == P::kUpdateCancelled)
            AutoUpdate::End(*s_host, data->dwData == P::kUpdateFinished);
        return 1;
    }

    HWND window = nullptr;
    bool enabled = true;
    int enableCalls = 0;
    int broughtToFront = 0;
    bool closed = false;
    std::vector<int> answers;
    std::vector<UpdateHost::Outcome> outcomes;
    static FakeHost* s_host;
};
FakeHost* FakeHost::s_host = nullptr;

// Serves the queue (messages from the updater, the watch timer) until the condition holds.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(15))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class AutoUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The updater's process is watched by a timer that must run on the real clock, whatever
        // an earlier test of this program left.
        lwplatform::test::UseRealClock();
        char pattern[] = "/tmp/lw-update-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        hostFolder = pattern;
        logFolder = lwplatform::FromHostPath(hostFolder) + "\\";
        CoreFactories factories;
        factories.userLogSrv = [this](const GFileName&) { return new UserLogSrv(GFileName(logFolder.c_str())); };
        core = std::make_unique<Core>(factories);
        ASSERT_TRUE(core->Init());
        TheCore = core.get();
        core->GetUserLogSrv()->Count("OpenedImages");
    }
    void TearDown() override
    {
        lwplatform::SetShellExecuteHook({});
        unsetenv("LW_UPDATER_ANSWER");
        TheCore = nullptr;
        core.reset();
        std::filesystem::remove_all(hostFolder);
    }

    std::string hostFolder;
    std::string logFolder;
    std::unique_ptr<Core> core;
    FakeHost host;
};

} // namespace

TEST(AutoUpdateSharedData, TheBlockHoldsItsFieldsAtTheirOffsets)
{
    AutoUpdateSharedData data;
    // A title whose two-byte character would straddle the slot's last place is cut before it.
    const std::string title = std::string(1022, 't') + "\xC3\xA4" + "x";
    const HWND window = lwplatform::WindowFromHandleValue(0x00AB0102u);
    ASSERT_TRUE(data.Fill("LUMIDARWELL6", title.c_str(), "Z:\\opt\\lw\\lumidarwell", "https://u.example/v.php",
                          window, 0x01020304u));

    GSharedMemory reader(AutoUpdateSharedData::kName, AutoUpdateSharedData::kSize);
    EXPECT_FALSE(reader.IsCreated());
    const auto* area = static_cast<const unsigned char*>(reader.Lock());
    EXPECT_EQ(P::ReadTextField(area + 0, 1024), "https://u.example/v.php");
    EXPECT_EQ(P::ReadTextField(area + 1024, 1024), "LUMIDARWELL6");
    EXPECT_EQ(P::ReadTextField(area + 2048, 1024), std::string(1022, 't'));
    EXPECT_EQ(area[2048 + 1022], 0);
    EXPECT_EQ(P::ReadTextField(area + 3072, 1024), "Z:\\opt\\lw\\lumidarwell");
    EXPECT_EQ(P::GetInt32(area + 4096), 0x00AB0102u);
    EXPECT_EQ(P::GetInt32(area + 4100), 0x01020304u);
    reader.Unlock();

    data.Clear();
    area = static_cast<const unsigned char*>(reader.Lock());
    bool allZero = true;
    for (int i = 0; i < AutoUpdateSharedData::kSize; ++i)
        allZero = allZero && area[i] == 0;
    reader.Unlock();
    EXPECT_TRUE(allZero);
}

TEST_F(AutoUpdateTest, TheUsageLogIsZippedFromItsOwnFolder)
{
    core->GetUserLogSrv()->Save();
    const std::string ini = ReadFile(hostFolder + "/crm.ini");
    ASSERT_NE(ini.find("OpenedImages=1"), std::string::npos);
    // Another current folder: the archive still takes the log of the program folder.
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path("/tmp");
    const bool packed = AutoUpdate::PackUsageLog(logFolder.c_str());
    std::filesystem::current_path(old);
    ASSERT_TRUE(packed);
    const std::string dat = hostFolder + "/crm.dat";
    EXPECT_EQ(std::system(("unzip -tq '" + dat + "' >/dev/null").c_str()), 0);
    EXPECT_EQ(std::system(("unzip -p '" + dat + "' crm.ini | cmp -s - '" + hostFolder + "/crm.ini'").c_str()), 0);
}

TEST_F(AutoUpdateTest, TheAddressComesFromInstallCfgOrTheBuiltInDefault)
{
    // The program folder is the test's own folder, where each case writes its "Install.cfg".
    static_cast<GFileName&>(*core) = GFileName(logFolder.c_str());
    const std::string cfg = hostFolder + "/Install.cfg";
    const struct {
        const char* contents; // nullptr: no file
        const char* address;
    } cases[] = {
        {nullptr, AutoUpdate::kDefaultUrl},
        {"[Web]\r\nUpdateUrl=https://mirror.example.net/check\r\n", "https://mirror.example.net/check"},
        {"[Setup]\r\nLang=NL\r\n[Web]\r\nHome=https://home.example.net\r\nUpdateUrl=http://10.0.0.7/v\r\n",
         "http://10.0.0.7/v"},
        // Another key or another section is no address.
        {"[Web]\r\nUrl=https://other.example.net\r\n", AutoUpdate::kDefaultUrl},
        {"[Update]\r\nUpdateUrl=https://other.example.net\r\n", AutoUpdate::kDefaultUrl},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contents ? c.contents : "(no file)");
        std::filesystem::remove(cfg);
        if (c.contents)
            std::ofstream(cfg, std::ios::binary) << c.contents;
        EXPECT_STREQ(AutoUpdate(host).GetAddress().c_str(), c.address);
    }
}

TEST_F(AutoUpdateTest, TheUpdaterAnswers101AndTheWindowIsDisabledUntilThen)
{
    AutoUpdate update(host);
    update.Run();
    ASSERT_NE(core->updateData, nullptr);
    EXPECT_FALSE(host.enabled);
    EXPECT_TRUE(std::filesystem::exists(hostFolder + "/crm.dat"));
    ASSERT_TRUE(PumpUntil([&] { return host.enabled; }));
    EXPECT_EQ(host.answers, std::vector<int>{101});
    EXPECT_EQ(core->updateData, nullptr);
    EXPECT_FALSE(host.closed);
    EXPECT_GE(host.broughtToFront, 1);
}

TEST_F(AutoUpdateTest, Answer100EndsTheSessionAndClosesTheWindow)
{
    setenv("LW_UPDATER_ANSWER", "100", 1);
    AutoUpdate(host).Run();
    EXPECT_FALSE(host.enabled);
    ASSERT_TRUE(PumpUntil([&] { return host.closed; }));
    EXPECT_EQ(host.answers, std::vector<int>{100});
    EXPECT_TRUE(host.enabled);
    EXPECT_EQ(core->updateData, nullptr);
}

TEST_F(AutoUpdateTest, AnUpdaterThatEndsWithoutAnAnswerEndsTheHandOffAsCancelled)
{
    setenv("LW_UPDATER_ANSWER", "none", 1);
    AutoUpdate(host).Run();
    ASSERT_NE(core->updateData, nullptr);
    EXPECT_FALSE(host.enabled);
    ASSERT_TRUE(PumpUntil([&] { return host.enabled; }));
    EXPECT_TRUE(host.answers.empty());
    EXPECT_EQ(core->updateData, nullptr);
    EXPECT_FALSE(host.closed);
}

TEST_F(AutoUpdateTest, TheUpdaterIsStartedFromTheProgramFolderOnly)
{
    // An "Updater" first on the search path is never run.
    const std::string bin = hostFolder + "/bin";
    std::filesystem::create_directory(bin);
    std::ofstream(bin + "/Updater") << "#!/bin/sh\ntouch '" << hostFolder << "/wrong-updater-ran'\n";
    std::filesystem::permissions(bin + "/Updater", std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    AutoUpdate(host).Run();
    const bool ended = PumpUntil([&] { return host.enabled; });
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(ended);
    EXPECT_EQ(host.answers, std::vector<int>{101});
    EXPECT_FALSE(std::filesystem::exists(hostFolder + "/wrong-updater-ran"));
}

TEST_F(AutoUpdateTest, AFailedStartLeavesNoBlockAndTheWindowEnabled)
{
    std::vector<lwplatform::ShellStart> starts;
    lwplatform::SetShellExecuteHook([&](const lwplatform::ShellStart& s) {
        starts.push_back(s);
        return lwplatform::ShellStartResult{false, ERROR_FILE_NOT_FOUND, 0};
    });
    AutoUpdate(host).Run();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].verb, "open");
    EXPECT_EQ(starts[0].file, "Updater");
    EXPECT_EQ(starts[0].parameters, "");
    EXPECT_EQ(core->updateData, nullptr);
    EXPECT_TRUE(host.enabled);
    EXPECT_EQ(host.enableCalls, 0);
    // The block is gone for everybody, not only for this process.
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, AutoUpdateSharedData::kName), nullptr);
}

TEST_F(AutoUpdateTest, ASecondHandOffDeletesTheOldBlockFirst)
{
    // A pretended updater that never answers and is still running.
    lwplatform::SetShellExecuteHook(
        [](const lwplatform::ShellStart&) { return lwplatform::ShellStartResult{true, 0, STILL_ACTIVE}; });
    AutoUpdate(host).Run();
    ASSERT_NE(core->updateData, nullptr);
    AutoUpdate(host).Run();
    ASSERT_NE(core->updateData, nullptr);
    // The first block was closed before the second was opened: this is a fresh block, attached once.
    EXPECT_TRUE(core->updateData->block.IsCreated());
    EXPECT_EQ(core->updateData->block.GetAttachCount(), 1u);
}

// The user hears how a hand-off ended unless it ended the program: an updater that could not be
// started, or one that answered "cancelled" or ended without an answer, is told once; a finished
// update, which closes the program, is not.
TEST_F(AutoUpdateTest, AHandOffThatLeavesTheProgramRunningIsToldOnce)
{
    using Outcome = UpdateHost::Outcome;
    const struct {
        const char* answer;  // LW_UPDATER_ANSWER; nullptr: the start fails
        std::vector<Outcome> told;
    } cases[] = {
        {"101", {Outcome::NothingUpdated}},
        {"none", {Outcome::NothingUpdated}},
        {"100", {}},
        {nullptr, {Outcome::NotStarted}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "no start");
        FakeHost one;
        if (c.answer) {
            setenv("LW_UPDATER_ANSWER", c.answer, 1);
            lwplatform::SetShellExecuteHook({});
        } else {
            lwplatform::SetShellExecuteHook(
                [](const lwplatform::ShellStart&) { return lwplatform::ShellStartResult{false, ERROR_FILE_NOT_FOUND, 0}; });
        }
        AutoUpdate(one).Run();
        ASSERT_TRUE(PumpUntil([&] { return core->updateData == nullptr; }));
        EXPECT_EQ(one.outcomes, c.told);
    }
}
