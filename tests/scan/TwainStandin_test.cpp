// The scanner client over the program's own data source manager library and its built-in test
// source: the selection is remembered, a scan opens the source's known page as a new picture, and
// calls out of their state fail with a sequence error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/win32/WinDialogTexts.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinMessageBox.h"
#include "tests/scan/ScanTestSupport.h"

using namespace twain;
using scantest::PixelRgb;
using scantest::TestHost;

namespace {

using SelectHook = int (*)(const char* const* names, int count, int current);
using SetSelectHook = void (*)(SelectHook hook);

int g_standinChoice = -1;
std::vector<std::string> g_standinNames;

int ChooseForTest(const char* const* names, int count, int)
{
    g_standinNames.assign(names, names + count);
    return g_standinChoice;
}

class TwainStandinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A SANE configuration that names no backend: no scanner of the machine is probed.
        configDir = scantest::SaneConfigDir();
        ASSERT_FALSE(configDir.empty());
        std::ofstream(configDir + "/dll.conf") << "";
        module = LoadLibraryA("TWAIN_32.DLL");
        ASSERT_NE(module, nullptr) << "the manager stand-in is built beside the tests";
        entry = reinterpret_cast<DSMENTRYPROC>(GetProcAddress(module, "DSM_Entry"));
        setHook = reinterpret_cast<SetSelectHook>(GetProcAddress(module, "LwTwainSetSelectHook"));
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(setHook, nullptr);
        setHook(ChooseForTest);
        hooks = scantest::HooksOf(module);
        ASSERT_NE(hooks.showTestSource, nullptr);
        ASSERT_NE(hooks.restartSane, nullptr);
        hooks.restartSane();
        hooks.showTestSource(1);
        client = std::make_unique<PImport>();
        client->SetEntryForTesting(
            [this](TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg,
                   TW_MEMREF data) { return entry(origin, dest, group, dat, msg, data); });
        host.client = client.get();
    }
    void TearDown() override
    {
        client.reset();
        if (setHook)
            setHook(nullptr);
        if (hooks.showTestSource)
            hooks.showTestSource(0);
        if (module)
            FreeLibrary(module);
    }
    // Hands the window's queued messages to the client as the main window does while scanning.
    void PumpToClient()
    {
        MSG msg;
        for (int i = 0; i < 100 && PeekMessageA(&msg, host.window, 0, 0, PM_REMOVE); ++i) {
            TMessage m{msg.message, msg.wParam, msg.lParam, 0};
            client->ProcessEvent(m);
        }
    }

    TestHost host;
    std::string configDir;
    HMODULE module = nullptr;
    DSMENTRYPROC entry = nullptr;
    SetSelectHook setHook = nullptr;
    scantest::ManagerHooks hooks;
    std::unique_ptr<PImport> client;
};

} // namespace

TEST_F(TwainStandinTest, SelectionIsRememberedAndAScanOpensTheTestPage)
{
    g_standinChoice = 0;
    client->SelectSource();
    EXPECT_EQ(g_standinNames, (std::vector<std::string>{"Test Source"}));
    EXPECT_STREQ(client->SourceIdentity().ProductName.text, "Test Source");
    EXPECT_FALSE(client->ManagerOpen());

    ASSERT_TRUE(client->AcquireScan());
    EXPECT_STREQ(client->SourceIdentity().ProductName.text, "Test Source");
    EXPECT_NE(client->ApplicationIdentity().Id, 0u);
    // The source shows its window; nothing is scanned before its Scan button.
    PumpToClient();
    EXPECT_TRUE(host.pictures.empty());
    ASSERT_NE(hooks.sourceWindow(), nullptr);
    EXPECT_TRUE(IsWindowVisible(hooks.sourceWindow()));
    ASSERT_TRUE(scantest::ScanFromSourceWindow(module, host, *client));
    EXPECT_EQ(hooks.sourceWindow(), nullptr);
    ASSERT_EQ(host.pictures.size(), 1u);
    LW::Picture& picture = *host.pictures[0];
    ASSERT_EQ(picture.GetBackground()->GetPixMap()->GetSize(), GSize(37, 23));
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            const std::uint32_t want = (static_cast<std::uint32_t>((x * 7) & 255) << 16) |
                                       (static_cast<std::uint32_t>((y * 11) & 255) << 8) |
                                       static_cast<std::uint32_t>(((x + y) * 5) & 255);
            ASSERT_EQ(PixelRgb(picture, x, y), want) << x << "," << y;
        }
    EXPECT_FALSE(client->ManagerOpen());
    EXPECT_FALSE(client->SourceOpen());
    EXPECT_EQ(host.closedCalls, 1);
}

TEST_F(TwainStandinTest, CancelledSelectionAndDeletingTheClientLeaveNothingOpen)
{
    g_standinChoice = -1;
    client->SelectSource();
    EXPECT_FALSE(client->ManagerOpen());
    // Deleting the client before the page is taken closes the session down.
    ASSERT_TRUE(client->AcquireScan());
    client.reset();
    TW_IDENTITY app{};
    HWND window = host.window;
    // Closed down: the manager opens again from state 2.
    EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window), TWRC_SUCCESS);
    EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window), TWRC_SUCCESS);
}

TEST_F(TwainStandinTest, CallsOutOfTheirStateAreSequenceErrors)
{
    TW_IDENTITY app{};
    HWND window = host.window;
    TW_STATUS status{};
    struct Case {
        const char* name;
        TW_UINT16 dat;
        TW_UINT16 msg;
    };
    const Case cases[] = {
        {"close manager before open", DAT_PARENT, MSG_CLOSEDSM},
        {"open source before the manager", DAT_IDENTITY, MSG_OPENDS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TW_IDENTITY id{};
        void* data = c.dat == DAT_PARENT ? static_cast<void*>(&window) : static_cast<void*>(&id);
        EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, c.dat, c.msg, data), TWRC_FAILURE);
        EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
        EXPECT_EQ(status.ConditionCode, TWCC_SEQERROR);
    }
    // A source call while the source is open but not enabled asks for an image: sequence error.
    ASSERT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window), TWRC_SUCCESS);
    TW_IDENTITY source{};
    ASSERT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS);
    TW_IMAGEINFO info{};
    EXPECT_EQ(entry(&app, &source, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_FAILURE);
    EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
    EXPECT_EQ(status.ConditionCode, TWCC_SEQERROR);
    EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
    EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window), TWRC_SUCCESS);
}

// With no scanner (no SANE device, the test source off) the manager says so in its own box, for
// the selection and for a scan, and nothing stays open; the scan commands come back.
TEST_F(TwainStandinTest, WithoutAScannerTheManagerSaysSo)
{
    hooks.showTestSource(0);
    std::vector<std::string> boxes;
    lwplatform::SetMessageBoxHook([&boxes](const lwplatform::MessageBoxRequest& request) {
        boxes.push_back(request.caption + ": " + request.text);
        return IDOK;
    });
    client->SelectSource();
    EXPECT_FALSE(client->AcquireScan());
    lwplatform::SetMessageBoxHook({});
    const std::string said =
        "Bron selecteren: Er is geen scanner gevonden. Sluit een scanner aan en probeer het opnieuw.";
    EXPECT_EQ(boxes, (std::vector<std::string>{said, said}));
    EXPECT_FALSE(client->ManagerOpen());
    EXPECT_FALSE(client->SourceOpen());
    EXPECT_EQ(host.closedCalls, 1);
    EXPECT_EQ(hooks.sourceWindow(), nullptr);
}

// The manager speaks the program's language: a Dutch program hears of the missing scanner in Dutch.
TEST_F(TwainStandinTest, TheNoScannerBoxSpeaksTheProgramsLanguage)
{
    hooks.showTestSource(0);
    const struct {
        LANGID language;
        const char* said;
    } cases[] = {
        {MAKELANGID(LANG_DUTCH, SUBLANG_DEFAULT),
         "Bron selecteren: Er is geen scanner gevonden. Sluit een scanner aan en probeer het opnieuw."},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
         "Select Source: No scanner was found. Connect a scanner and try again."},
    };
    const LANGID saved = lwplatform::DialogTextLanguage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        lwplatform::SetDialogTextLanguage(c.language);
        std::vector<std::string> boxes;
        lwplatform::SetMessageBoxHook([&boxes](const lwplatform::MessageBoxRequest& request) {
            boxes.push_back(request.caption + ": " + request.text);
            return IDOK;
        });
        client->SelectSource();
        lwplatform::SetMessageBoxHook({});
        EXPECT_EQ(boxes, std::vector<std::string>{c.said});
    }
    lwplatform::SetDialogTextLanguage(saved);
}
