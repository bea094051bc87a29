// The program's data source manager over SANE's test backend: each scan the client receives
// equals scanimage's output of the same device with the same settings, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/win32/WinClock.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinDialog.h"
#include "platform/win32/WinDialogTexts.h"
#include "platform/win32/WinLibrary.h"
#include "tests/scan/ScanTestSupport.h"
#include "tests/support/IdleScript.h"
#include "tests/support/OutsideTools.h"

using namespace twain;
using scantest::PixelRgb;
using scantest::TestHost;

namespace {

// A picture read from scanimage's PNM output, as 0xRRGGBB per pixel (16-bit samples: high byte).
struct PnmPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

bool ReadPnm(const std::string& bytes, PnmPicture& out)
{
    std::istringstream in(bytes);
    std::string magic;
    in >> magic;
    int maxval = 1;
    auto skip = [&in]() {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string line;
            std::getline(in, line);
            in >> std::ws;
        }
    };
    skip();
    in >> out.width;
    skip();
    in >> out.height;
    if (magic != "P4") {
        skip();
        in >> maxval;
    }
    in.get();
    if (!in || out.width <= 0 || out.height <= 0)
        return false;
    const std::size_t start = static_cast<std::size_t>(in.tellg());
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + start;
    const std::size_t left = bytes.size() - start;
    const int sampleBytes = maxval > 255 ? 2 : 1;
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            std::uint32_t rgb = 0;
            if (magic == "P4") {
                const std::size_t rowBytes = (out.width + 7) / 8;
                if (y * rowBytes + x / 8 >= left)
                    return false;
                const bool black = (p[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
                rgb = black ? 0 : 0xffffff;
            } else {
                const int channels = magic == "P6" ? 3 : 1;
                const std::size_t at = (static_cast<std::size_t>(y) * out.width + x) * channels * sampleBytes;
                if (at + channels * sampleBytes > left)
                    return false;
                std::uint32_t c[3];
                for (int i = 0; i < 3; ++i)
                    c[i] = p[at + (channels == 3 ? i : 0) * sampleBytes]; // PNM keeps the high byte first
                rgb = (c[0] << 16) | (c[1] << 8) | c[2];
            }
            out.pixels[static_cast<std::size_t>(y) * out.width + x] = rgb;
        }
    return true;
}

std::string RunForOutput(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[65536];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// scanimage's PNM output of the configuration folder's device with the given arguments. SANE's
// test backend ends its reader thread by cancelling it at any moment, which now and then leaves
// scanimage itself waiting forever on the memory allocator's lock (about one run in a thousand):
// such a run is stopped after 20 seconds and scanimage is run again, up to three times.
bool ScanimagePicture(const std::string& configDir, const std::string& args, PnmPicture& out)
{
    for (int attempt = 0; attempt < 3; ++attempt)
        if (ReadPnm(RunForOutput("SANE_CONFIG_DIR='" + configDir + "' timeout 20 scanimage " + args +
                                 " --format=pnm 2>/dev/null"),
                    out))
            return true;
    return false;
}

bool SaneTestBackendPresent()
{
    return std::system("command -v scanimage >/dev/null 2>&1") == 0 &&
           (std::filesystem::exists("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1") ||
            std::filesystem::exists("/usr/lib/sane/libsane-test.so.1"));
}

class TwainSaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        configDir = scantest::SaneConfigDir();
        ASSERT_FALSE(configDir.empty());
        std::ofstream(configDir + "/dll.conf") << "test\n";
        module = LoadLibraryA("TWAIN_32.DLL");
        ASSERT_NE(module, nullptr);
        entry = reinterpret_cast<DSMENTRYPROC>(GetProcAddress(module, "DSM_Entry"));
        ASSERT_NE(entry, nullptr);
    }
    void TearDown() override
    {
        lwplatform::test::UseRealClock();
        if (module)
            FreeLibrary(module);
    }
    // The test backend's settings: every default written out (a file that leaves some out makes
    // the backend misbehave), then the case's own lines, which win.
    void WriteTestConf(const std::string& lines)
    {
        std::ofstream(configDir + "/test.conf")
            << "number_of_devices 2\nmode Gray\ndepth 8\nhand-scanner false\nthree-pass false\n"
               "three-pass-order RGB\nresolution_min 1.0\nresolution_max 1200.0\nresolution_quant 1.0\n"
               "resolution 50.0\ntest-picture \"Solid black\"\ninvert-endianess false\nread-limit false\n"
               "read-limit-size 1\nread-delay false\nread-delay-duration 1000\nread-status-code \"Default\"\n"
               "fuzzy-parameters false\nppl-loss 0\nnon-blocking false\nselect-fd false\n"
               "enable-test-options false\ngeometry_min 0.0\ngeometry_max 200.0\ngeometry_quant 1.0\n"
               "tl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n"
            << lines;
        // SANE reads the files when it starts.
        scantest::HooksOf(module).restartSane();
    }
    // Opens the named device through the client and takes its scan; the pictures end up in host.
    void ScanThroughClient(TestHost& host, const std::string& device)
    {
        PImport client;
        client.SetEntryForTesting([this](TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 group, TW_UINT16 dat,
                                         TW_UINT16 msg, TW_MEMREF data) {
            if (group == DG_CONTROL && dat == DAT_IDENTITY && msg == MSG_OPENDS)
                ScriptedName(*static_cast<TW_IDENTITY*>(data));
            return entry(origin, dest, group, dat, msg, data);
        });
        wanted = device;
        host.client = &client;
        ASSERT_TRUE(client.AcquireScan());
        EXPECT_TRUE(scantest::ScanFromSourceWindow(module, host, client));
        EXPECT_FALSE(client.ManagerOpen());
        host.client = nullptr;
    }
    // The client asks for the default source; the test names the device instead.
    void ScriptedName(TW_IDENTITY& id) { scantest::ScriptedManager::SetName(id.ProductName, wanted); }

    std::string configDir;
    std::string wanted;
    HMODULE module = nullptr;
    DSMENTRYPROC entry = nullptr;
};

} // namespace

TEST_F(TwainSaneTest, ScansEqualScanimagesOutput)
{
    LW_REQUIRE_OUTSIDE(SaneTestBackendPresent(), "scanimage and SANE's test backend");
    struct Case {
        const char* name;
        const char* conf;
        // Settings of the scan only, and the columns they take off scanimage's picture: a device
        // whose rows hold more bytes than its pixels (the backend reports fewer pixels a line but
        // delivers the same bytes, which scanimage cannot write as PNM).
        const char* scanOnly = "";
        int lostColumns = 0;
    };
    const Case cases[] = {
        {"colour 8-bit", "mode Color\ndepth 8\ntest-picture \"Color pattern\"\n"},
        {"grey 8-bit", "mode Gray\ndepth 8\ntest-picture \"Color pattern\"\n"},
        {"grey 1-bit", "mode Gray\ndepth 1\ntest-picture \"Grid\"\n"},
        {"colour 16-bit", "mode Color\ndepth 16\ntest-picture \"Color pattern\"\n"},
        {"three-pass", "mode Color\ndepth 8\nthree-pass true\ntest-picture \"Color pattern\"\n"},
        {"hand scanner", "mode Color\ndepth 8\nhand-scanner true\ntest-picture \"Color pattern\"\n"},
        {"short reads", "mode Color\ndepth 8\nread-limit true\nread-limit-size 17\ntest-picture \"Color pattern\"\n"},
        {"rows longer than their pixels", "mode Color\ndepth 8\ntest-picture \"Color pattern\"\n", "ppl-loss 4\n", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTestConf(c.conf);
        PnmPicture oracle;
        ASSERT_TRUE(ScanimagePicture(configDir, "-d test:1", oracle));
        if (*c.scanOnly)
            WriteTestConf(std::string(c.conf) + c.scanOnly);
        TestHost host;
        ScanThroughClient(host, "test:1");
        ASSERT_EQ(host.pictures.size(), 1u);
        LW::Picture& picture = *host.pictures[0];
        ASSERT_EQ(picture.GetBackground()->GetPixMap()->GetSize(), GSize(oracle.width - c.lostColumns, oracle.height));
        int wrong = 0;
        for (int y = 0; y < oracle.height; ++y)
            for (int x = 0; x < oracle.width - c.lostColumns; ++x)
                if (PixelRgb(picture, x, y) != oracle.pixels[static_cast<std::size_t>(y) * oracle.width + x] &&
                    wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << PixelRgb(picture, x, y)
                                  << " != " << oracle.pixels[static_cast<std::size_t>(y) * oracle.width + x];
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(host.closedCalls, 1);
    }
}

// A scan that fails in SANE (a forced read error, which makes the backend end its reader thread
// in the middle of the frame: a small frame's reader has written all of it, a large one's waits
// for room in the pipe) or a page the manager cannot deliver (1-bit colour) opens nothing,
// ends as a failed transfer and ends the session.
TEST_F(TwainSaneTest, AFailedScanOpensNothingAndEndsTheSession)
{
    LW_REQUIRE_OUTSIDE(SaneTestBackendPresent(), "scanimage and SANE's test backend");
    const char* const cases[] = {
        "mode Color\ndepth 8\ntest-picture \"Color pattern\"\nread-status-code \"SANE_STATUS_IO_ERROR\"\n"
        "br_x 20.0\nbr_y 20.0\n",
        "mode Color\ndepth 8\ntest-picture \"Color pattern\"\nread-status-code \"SANE_STATUS_IO_ERROR\"\n"
        "br_x 200.0\nbr_y 200.0\nresolution 100\n",
        "mode Color\ndepth 1\ntest-picture \"Grid\"\n",
    };
    for (const char* conf : cases) {
        SCOPED_TRACE(conf);
        WriteTestConf(conf);
        TestHost host;
        ScanThroughClient(host, "test:0");
        EXPECT_TRUE(host.pictures.empty());
        ASSERT_EQ(host.imageMessages.size(), 1u);
        EXPECT_EQ(host.imageMessages[0], 0u);
        EXPECT_EQ(host.closedCalls, 1);
    }
}

TEST_F(TwainSaneTest, TheDevicesAreListedForTheSelection)
{
    LW_REQUIRE_OUTSIDE(SaneTestBackendPresent(), "scanimage and SANE's test backend");
    WriteTestConf("");
    TW_IDENTITY app{};
    HWND window = nullptr;
    ASSERT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window), TWRC_SUCCESS);
    for (const char* device : {"test:0", "test:1"}) {
        TW_IDENTITY source{};
        scantest::ScriptedManager::SetName(source.ProductName, device);
        EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS) << device;
        EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
    }
    EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window), TWRC_SUCCESS);
}

namespace {

// The items of the source window a user changes.
constexpr int kSaneModeBox = 201;
constexpr int kSanePaperBox = 202;
constexpr int kSaneResolutionEdit = 203;
constexpr int kSaneStatusText = 208;

// Chooses the entry of a combo box of the source window by its text; false when it has none.
bool ChooseInSourceWindow(HWND window, int item, const char* text)
{
    const LRESULT at = SendDlgItemMessageA(window, item, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(text));
    if (at == CB_ERR)
        return false;
    SendDlgItemMessageA(window, item, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    return true;
}

} // namespace

// The selection window lists the devices with the remembered one selected; the choice made there
// is the client's source and the manager's default from then on. The client loads the manager
// through the Windows folder's name, as the program does.
TEST_F(TwainSaneTest, TheSelectionWindowListsTheDevicesAndKeepsTheChoice)
{
    LW_REQUIRE_OUTSIDE(SaneTestBackendPresent(), "scanimage and SANE's test backend");
    WriteTestConf("");
    lwplatform::test::UseManualClock();
    TestHost host;
    PImport client;
    struct Seen {
        std::vector<std::string> names;
        LRESULT selected = -2;
    };
    const auto answer = [](Seen& seen, int choose) {
        return [&seen, choose] {
            HWND dialog = FindWindowA(nullptr, "Bron selecteren");
            ASSERT_NE(dialog, nullptr);
            HWND list = GetDlgItem(dialog, 101);
            for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
                char text[64] = {};
                SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                seen.names.push_back(text);
            }
            seen.selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (choose >= 0)
                SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(choose), 0);
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(choose >= 0 ? IDOK : IDCANCEL, BN_CLICKED), 0);
        };
    };
    Seen first;
    {
        lwtest::IdleScript script;
        script.Then(answer(first, 1));
        client.SelectSource();
    }
    EXPECT_EQ(first.names, (std::vector<std::string>{"test:0", "test:1"}));
    EXPECT_STREQ(client.SourceIdentity().ProductName.text, "test:1");
    EXPECT_FALSE(client.ManagerOpen());
    EXPECT_FALSE(client.ManagerLoaded());

    // Shown again: the kept choice is selected; a cancel changes nothing.
    Seen second;
    {
        lwtest::IdleScript script;
        script.Then(answer(second, -1));
        client.SelectSource();
    }
    EXPECT_EQ(second.selected, 1);
    EXPECT_STREQ(client.SourceIdentity().ProductName.text, "test:1");
    TW_IDENTITY app{};
    TW_IDENTITY source{};
    HWND window = host.window;
    ASSERT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window), TWRC_SUCCESS);
    EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &source), TWRC_SUCCESS);
    EXPECT_STREQ(source.ProductName.text, "test:1");
    EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window), TWRC_SUCCESS);
}

// What the user sets in the source window is what the scanner scans with.
TEST_F(TwainSaneTest, TheSourceWindowsSettingsReachTheScanner)
{
    LW_REQUIRE_OUTSIDE(SaneTestBackendPresent(), "scanimage and SANE's test backend");
    WriteTestConf("mode Color\ndepth 8\ntest-picture \"Color pattern\"\n");
    PnmPicture oracle;
    ASSERT_TRUE(ScanimagePicture(configDir, "-d test:0 --mode Gray --resolution 25", oracle));
    TestHost host;
    PImport client;
    client.SetEntryForTesting(entry);
    host.client = &client;
    ASSERT_TRUE(client.AcquireScan());
    const scantest::ManagerHooks hooks = scantest::HooksOf(module);
    HWND window = hooks.sourceWindow();
    ASSERT_NE(window, nullptr);
    char shown[32] = {};
    GetDlgItemTextA(window, kSaneResolutionEdit, shown, sizeof shown);
    EXPECT_STREQ(shown, "50");
    ASSERT_TRUE(ChooseInSourceWindow(window, kSaneModeBox, "Gray"));
    SetDlgItemTextA(window, kSaneResolutionEdit, "25");
    ASSERT_TRUE(scantest::ScanFromSourceWindow(module, host, client));
    ASSERT_EQ(host.pictures.size(), 1u);
    LW::Picture& picture = *host.pictures[0];
    ASSERT_EQ(picture.GetBackground()->GetPixMap()->GetSize(), GSize(oracle.width, oracle.height));
    for (int y = 0; y < oracle.height; ++y)
        for (int x = 0; x < oracle.width; ++x)
            ASSERT_EQ(PixelRgb(picture, x, y), oracle.pixels[static_cast<std::size_t>(y) * oracle.width + x])
                << x << "," << y;
    host.client = nullptr;
}

// Set to its document feeder, the source delivers page after page until the feeder is empty
// (SANE's test backend holds ten pages), then the session ends.
TEST_F(TwainSaneTest, TheFeederDeliversPagesUntilItIsEmpty)
{
    LW_REQUIRE_OUTSIDE(SaneTestBackendPresent(), "scanimage and SANE's test backend");
    WriteTestConf("mode Gray\ndepth 8\ntest-picture \"Grid\"\nbr_x 20.0\nbr_y 20.0\n");
    TestHost host;
    PImport client;
    client.SetEntryForTesting(entry);
    host.client = &client;
    ASSERT_TRUE(client.AcquireScan());
    HWND window = scantest::HooksOf(module).sourceWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(ChooseInSourceWindow(window, kSanePaperBox, "Automatic Document Feeder"));
    ASSERT_TRUE(scantest::ScanFromSourceWindow(module, host, client));
    EXPECT_EQ(host.pictures.size(), 10u);
    EXPECT_EQ(host.imageMessages.size(), 10u);
    EXPECT_EQ(host.closedCalls, 1);
    host.client = nullptr;
}

// Cancel while the page is read stops the read: no picture opens, the transfer ends as cancelled
// (the image message with 0) and the scan commands come back.
TEST_F(TwainSaneTest, CancelWhileReadingStopsTheScan)
{
    LW_REQUIRE_OUTSIDE(SaneTestBackendPresent(), "scanimage and SANE's test backend");
    WriteTestConf("mode Color\ndepth 8\ntest-picture \"Color pattern\"\nread-delay true\n"
                  "read-delay-duration 200000\nread-limit true\nread-limit-size 4096\nbr_x 200.0\nbr_y 200.0\n");
    TestHost host;
    PImport client;
    client.SetEntryForTesting(entry);
    host.client = &client;
    ASSERT_TRUE(client.AcquireScan());
    const scantest::ManagerHooks hooks = scantest::HooksOf(module);
    ASSERT_EQ(hooks.pressSourceButton(IDOK), 1);
    HWND window = hooks.sourceWindow();
    char caption[32] = {};
    GetDlgItemTextA(window, IDCANCEL, caption, sizeof caption);
    EXPECT_STREQ(caption, "Annuleren");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDOK)));
    ASSERT_EQ(hooks.pressSourceButton(IDCANCEL), 1);
    EXPECT_TRUE(scantest::PumpToClientUntil(host, client, [&client] { return !client.ManagerOpen(); }));
    EXPECT_TRUE(host.pictures.empty());
    EXPECT_EQ(host.imageMessages, (std::vector<WPARAM>{0}));
    EXPECT_EQ(host.closedCalls, 1);
    host.client = nullptr;
}

// The scanner's window speaks the program's language: in a Dutch program its buttons and status
// are Dutch, and while a page is read its Close button is "Annuleren".
TEST_F(TwainSaneTest, TheSourceWindowSpeaksTheProgramsLanguage)
{
    LW_REQUIRE_OUTSIDE(SaneTestBackendPresent(), "scanimage and SANE's test backend");
    WriteTestConf("mode Color\ndepth 8\ntest-picture \"Color pattern\"\nread-delay true\n"
                  "read-delay-duration 200000\nread-limit true\nread-limit-size 4096\nbr_x 200.0\nbr_y 200.0\n");
    const LANGID saved = lwplatform::DialogTextLanguage();
    lwplatform::SetDialogTextLanguage(MAKELANGID(LANG_DUTCH, SUBLANG_DEFAULT));
    TestHost host;
    PImport client;
    client.SetEntryForTesting(entry);
    host.client = &client;
    ASSERT_TRUE(client.AcquireScan());
    const scantest::ManagerHooks hooks = scantest::HooksOf(module);
    HWND window = hooks.sourceWindow();
    ASSERT_NE(window, nullptr);
    const auto texts = [window] {
        std::vector<std::string> shown;
        for (int id : {IDOK, IDCANCEL, kSaneStatusText}) {
            char text[64] = {};
            GetDlgItemTextA(window, id, text, sizeof text);
            shown.push_back(text);
        }
        return shown;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"&Scannen", "Sluiten", "Gereed."}));
    ASSERT_EQ(hooks.pressSourceButton(IDOK), 1);
    EXPECT_EQ(texts(), (std::vector<std::string>{"&Scannen", "Annuleren", "Bezig met scannen..."}));
    ASSERT_EQ(hooks.pressSourceButton(IDCANCEL), 1);
    EXPECT_TRUE(scantest::PumpToClientUntil(host, client, [&client] { return !client.ManagerOpen(); }));
    lwplatform::SetDialogTextLanguage(saved);
    host.client = nullptr;
}

// The source window's Close asks the client to close the source: nothing is scanned.
TEST_F(TwainSaneTest, CloseInTheSourceWindowEndsTheSession)
{
    LW_REQUIRE_OUTSIDE(SaneTestBackendPresent(), "scanimage and SANE's test backend");
    WriteTestConf("");
    TestHost host;
    PImport client;
    client.SetEntryForTesting(entry);
    host.client = &client;
    ASSERT_TRUE(client.AcquireScan());
    const scantest::ManagerHooks hooks = scantest::HooksOf(module);
    ASSERT_EQ(hooks.pressSourceButton(IDCANCEL), 1);
    EXPECT_TRUE(scantest::PumpToClientUntil(host, client, [&client] { return !client.ManagerOpen(); }));
    EXPECT_EQ(hooks.sourceWindow(), nullptr);
    EXPECT_TRUE(host.pictures.empty());
    EXPECT_EQ(host.closedCalls, 1);
    host.client = nullptr;
}
