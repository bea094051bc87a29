// The selector's file list on a real X clipboard, read and written by xclip: after the selector
// copies three files, xclip reads their file URLs as text/uri-list and "copy" with the same URLs
// as x-special/gnome-copied-files; files that xclip places as text/uri-list read back as a
// DROPFILES block of Windows-form paths. The program owns the selection, so it keeps handling
// events while xclip reads.
#include "browser/ImageSelector.h"
#include "browser/FileListView.h"
#include "document/GImageFormat.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinScreen.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/support/ChildTest.h"
#include "tests/support/DisplayPump.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

// Runs xclip with the arguments, handling the display's events until it ends; its output.
std::string SelXclip(const std::vector<std::string>& args, const std::string& outputFile, int* exitCode)
{
    std::vector<std::string> argv = {"/usr/bin/xclip"};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = lwtest::detail::SpawnWithOutput(argv, {}, outputFile);
    *exitCode = -1;
    // With no child started, the caller gets an empty string and an exit code of -1, so the checks
    // on the text and the code both fail.
    if (pid <= 0)
        return {};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    bool done = false;
    // WNOHANG makes waitpid return at once while xclip still runs, leaving time to pump events in
    // 20 ms slices. A blocking wait would stall both sides, xclip waiting for the selection's data
    // and this process for xclip.
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            done = true;
            break;
        }
        lwtest::PumpDisplay(std::chrono::milliseconds(20));
    }
    // After 20 seconds the child is killed and then reaped with a blocking wait, so no zombie
    // stays behind. The exit code remains -1 here, as it does when a signal ended xclip.
    if (!done) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (WIFEXITED(status)) {
        *exitCode = WEXITSTATUS(status);
    }
    return lwtest::detail::ReadAll(outputFile);
}

std::string SelFileUrl(const std::string& hostPath)
{
    return QUrl::fromLocalFile(QString::fromStdString(hostPath)).toString(QUrl::FullyEncoded).toStdString();
}

LW_CHILD_TEST(SelectorClipboardChild, XclipReadsAndWritesTheFileList)
{
    lwplatform::test::ResetWindowSystem();
    lwplatform::test::UseRealClock();
    ASSERT_TRUE(lwplatform::StartScreen());
    ASSERT_TRUE(lwplatform::ScreenIsDisplay());
    BuildCursorMap();
    LoaderSrv service;
    SetCurrentLoaderSrv(&service);
    // mkdtemp writes the unique suffix over the X's, so the name must be a writable array and not
    // a pointer to a literal.
    char name[] = "/tmp/lw-selclip-XXXXXX";
    const std::string host = mkdtemp(name);
    const std::string folder = lwplatform::FromHostPath(host);
    std::vector<std::string> hostFiles;
    // The space in the first name makes the URL encoding matter.
    for (const char* file : {"a one.bmp", "b.bmp", "c.bmp"}) {
        LW::Picture picture(GSize(6, 4));
        std::uint32_t* bits = picture.GetBackground()->GetPixMap()->GetBits();
        // 6 x 4 pixels are the 24 values filled, all opaque.
        std::fill(bits, bits + 24, 0xFF406080u);
        ASSERT_EQ(service.Save(GFileName((folder + "\\" + file).c_str()), picture, ImageFormatBMP, nullptr), 0);
        hostFiles.push_back(host + "/" + file);
    }
    {
        TImageSelector s(nullptr, folder, {});
        s.Show();
        // The list is waited for with events running, since selecting items 0 to 2 needs all three
        // to be present.
        ASSERT_TRUE(lwtest::PumpDisplayUntil([&] { return s.DirView->Items()->Count() == 3; }))
            << s.DirView->Items()->Count() << " items listed";
        for (int i = 0; i < 3; ++i)
            s.DirView->Items()->Item(i)->SetSelected(true);
        s.ClipboardCopyItemClick();

        std::string uriList;
        // The two formats separate differently: in the URI list a CR LF ends each URL, the last
        // included, while here a single LF precedes each URL and nothing follows the last.
        std::string copied = "copy";
        for (const std::string& f : hostFiles) {
            uriList += SelFileUrl(f) + "\r\n";
            copied += "\n" + SelFileUrl(f);
        }
        int code = -1;
        const std::string out = host + "/xclip.out";
        EXPECT_EQ(SelXclip({"-selection", "clipboard", "-t", "text/uri-list", "-o"}, out, &code), uriList);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(SelXclip({"-selection", "clipboard", "-t", "x-special/gnome-copied-files", "-o"}, out, &code), copied);
        EXPECT_EQ(code, 0);
    }

    // Another program places two files; they read back as a file list of Windows paths.
    const std::string in = host + "/placed.txt";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // xclip opens it. The order is b, then a, unlike the selector's own copy, so a leftover of
    // that list can't pass.
    std::ofstream(in) << SelFileUrl(hostFiles[1]) << "\r\n" << SelFileUrl(hostFiles[0]) << "\r\n";
    int code = -1;
    // With -i, xclip leaves a background process serving the selection and its first process
    // exits, which is the exit seen here.
    SelXclip({"-selection", "clipboard", "-t", "text/uri-list", "-i", in}, host + "/xclip-in.out", &code);
    EXPECT_EQ(code, 0);
    std::vector<std::string> names;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Each round pumps events before trying the clipboard, and a failed open or an absent format
    // just leads to another round. After 10 seconds names is still empty and the comparison below
    // fails.
    while (names.empty() && std::chrono::steady_clock::now() < end) {
        lwtest::PumpDisplay(std::chrono::milliseconds(50));
        if (!OpenClipboard(nullptr))
            continue;
        if (auto* block = static_cast<HDROP>(GetClipboardData(CF_HDROP))) {
            const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
            ASSERT_GE(GlobalSize(block), 20u);
            // The block's first field is the offset of the names, stored low byte first, so 20
            // shows in byte 0.
            EXPECT_EQ(bytes[0], 20) << "the names start after the 20-byte header";
            lwplatform::ParseFileDrop(bytes, GlobalSize(block), &names);
            GlobalUnlock(block);
        }
        CloseClipboard();
    }
    EXPECT_EQ(names, (std::vector<std::string>{folder + "\\b.bmp", folder + "\\a one.bmp"}));

    // The loader service is a local object, so the global pointer to it is cleared before it goes
    // out of scope.
    SetCurrentLoaderSrv(nullptr);
    FreeCursorMap();
    lwplatform::test::ResetWindowSystem();
    lwplatform::StopScreen();
    std::filesystem::remove_all(host);
}

TEST(SelectorClipboard, XclipSeesTheCopiedFilesAndPlacesFilesForTheProgram)
{
    LW_REQUIRE_OUTSIDE(lwtest::HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/xclip", X_OK) == 0, "/usr/bin/xclip");
    const lwtest::DisplayRun run = lwtest::RunOnVirtualDisplay("SelectorClipboardChild.*", "selector-clipboard");
    ASSERT_TRUE(run.started) << "Xvfb did not start: " << run.serverLog;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // An exit code of 0 is not enough, as a filter that matches no test also gives 0; the summary
    // line proves that the child test ran and passed.
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

} // namespace
