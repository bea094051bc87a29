// The news centre's read and deleted marks survive a run whose feed failed: the settings hold the
// marks of two items, the program starts with a feed that answers 404 (and, in a second run, with
// one that answers garbage), and the settings it writes when the user closes it still hold both
// marks, so the next good fetch shows the items as the user left them.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/support/CannedHttpServer.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include "libs/GCL/GIniFile.h"
#include "platform/win32/WinPath.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace lwtest;

// The program's own folder in the profile (C:\users\<login>\AppData\Roaming\lumidarwell).
std::string NewsMarksUserFolder(const std::string& scratch)
{
    std::error_code ec;
    const std::filesystem::path users = std::filesystem::path(scratch) / "profile" / "c" / "users";
    for (const auto& entry : std::filesystem::directory_iterator(users, ec)) {
        const std::filesystem::path folder = entry.path() / "AppData" / "Roaming" / "lumidarwell";
        if (std::filesystem::is_directory(folder, ec))
            return folder.string();
    }
    return {};
}

// The line "ItemStates=..." of the settings file, empty when there is none.
std::string NewsMarksLine(const std::string& settingsFile)
{
    std::ifstream in(settingsFile);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = text.find("ItemStates=");
    if (at == std::string::npos)
        return {};
    std::string line = text.substr(at, text.find('\n', at) - at);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// Ends the program as a user does, with the main window's close box, so that it writes its settings.
bool CloseLikeAUserNewsMarks(ProgramHarness& program)
{
    QRect main;
    for (const XWindowInfo& w : program.ProgramWindows())
        if (w.frame.width() * w.frame.height() > main.width() * main.height())
            main = w.frame;
    program.X().Click(main.right() - 17, main.top() + 15);
    return PollUntil([&] { return !program.Running(); }, 20s);
}

} // namespace

TEST(NewsMarksKeptEndToEnd, AFailedFetchKeepsEveryReadAndDeletedMark)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    CannedHttpServer server;
    server.Set("/news.xml", CannedHttpServer::Answer(404, "not here"));
    ProgramHarness program({}, [&](ProgramHarness& p) {
        std::ofstream(p.ProgramFolder() + "/Install.cfg", std::ios::trunc)
            << "[Web]\nProgName=LUMIDARWELL6\nNewsFeedURL=" << server.Url("/news.xml")
            << "\n[Install]\nInstallDate=12/14/2026\n";
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const std::string user = NewsMarksUserFolder(program.ScratchPath());
    ASSERT_FALSE(user.empty()) << "the program made no folder of its own in the profile";
    const std::string settingsFile = user + "/lumidarwell.ini";

    // The marks an earlier run left: item 21 read, item 22 deleted. Read at the next start.
    {
        GIniFile settings(GFileName(lwplatform::FromHostPath(settingsFile).c_str()));
        settings.WriteString("NFC", "ItemStates", "21,1;22,2");
    }
    const struct {
        const char* name;
        CannedHttpServer::Answer answer;
    } runs[] = {{"the feed answers 404", CannedHttpServer::Answer(404, "not here")},
                {"the feed answers garbage", CannedHttpServer::Answer(200, "<news><item id=")}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        server.Set("/news.xml", run.answer);
        const int asked = server.Requests("/news.xml");
        const int answered = server.AnswersSent("/news.xml");
        ASSERT_TRUE(program.Restart()) << program.StartError();
        ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
        ASSERT_TRUE(PollUntil([&] { return server.Requests("/news.xml") > asked; }, 30s))
            << "the program did not fetch the feed\n" << program.Log();
        // The fetch has failed once the answer went out; the program is closed after it.
        ASSERT_TRUE(PollUntil([&] { return server.AnswersSent("/news.xml") > answered; }, 30s))
            << "the feed's answer did not go out\n" << program.Log();
        ASSERT_TRUE(CloseLikeAUserNewsMarks(program)) << "the program did not end\n" << program.Log();
        EXPECT_EQ(NewsMarksLine(settingsFile), "ItemStates=21,1;22,2") << "the marks were lost";
    }
}
