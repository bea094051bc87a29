// The capture service on the test clock, the test screen and the hot-key hook: arming and
// disarming, the grabbed areas and their pixels, the cursor, the settings INI and the deliveries.
#include "capture/CaptureService.h"

#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GResource.h"
#include "document/Layer.h"
#include "document/PixMapARGB32.h"
#include "platform/win32/WinCapture.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinImageList.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProfile.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"
#include "capture/CaptureHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// What is kept of one SaveCapture call: the picture's size, the format and the folder, copied so
// that they can be checked after the call.
struct SavedCaptureTest {
    int width = 0;
    int height = 0;
    GImageFormat format = 0;
    std::string folder;
};

// Records what the service hands to the main window.
class RecordingCaptureHost final : public CaptureHost {
public:
    void SaveCapture(LW::Picture* picture, GImageFormat format, const GString& folder) override
    {
        // Only the size is read here. The picture is not taken over, in contrast to
        // AddCapturedPicture below.
        saved.push_back({picture->GetWidth(), picture->GetHeight(), format, std::string(folder.c_str())});
    }
    void AddCapturedPicture(LW::Picture* picture, bool bringToFront) override
    {
        // The unique_ptr takes ownership, so the pictures live until a test clears the list or the
        // fixture ends.
        opened.emplace_back(picture);
        restore.push_back(bringToFront);
    }
    HWND MainWindowHandle() const override { return window; }
    GString ProgramTitle() const override { return "Lumidarwell"; }
    GFileName SettingsIniFile() const override { return ini; }

    HWND window = nullptr;
    GFileName ini;
    std::vector<SavedCaptureTest> saved;
    std::vector<std::unique_ptr<LW::Picture>> opened;
    std::vector<bool> restore;
};

// A window procedure is a plain function and cannot reach the fixture, so the service is passed
// through this global. MakeService sets it and TearDown clears it; it must name a living service
// whenever a hot-key message is dispatched.
CaptureServicePort* g_routedCaptureTest = nullptr;

// Routes the capture hot key to the service as the main window procedure does.
LRESULT CALLBACK CaptureTestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The id is compared too, so a key registered under another id goes to the default procedure
    // and does not trigger a capture.
    if (message == WM_HOTKEY && wParam == static_cast<WPARAM>(CaptureClass::kHotKeyId) && g_routedCaptureTest) {
        TMessage m{message, wParam, lParam, 0};
        g_routedCaptureTest->OnHotKey(m);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Empties the message queue without waiting: PeekMessageA returns zero when nothing is left, where
// GetMessageA would block. Timer and hot-key messages reach the service only through this loop.
void PumpCaptureTest()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

// A screen whose pixel (x, y) is 0x00RRGGBB with R = x, G = y, B = x ^ y (low bytes), alpha 0:
// the grab must make it opaque.
std::uint32_t PatternCaptureTest(int x, int y)
{
    // Neighbouring pixels differ, so a grab that is shifted or has a wrong row length shows up.
    // Example: (300, 50) gives R = 300 & 0xFF = 0x2C, G = 0x32 and B = (0x12C ^ 0x32) & 0xFF =
    // 0x1E, together 0x002C321E.
    return (static_cast<std::uint32_t>(x & 0xFF) << 16) | (static_cast<std::uint32_t>(y & 0xFF) << 8) |
           static_cast<std::uint32_t>((x ^ y) & 0xFF);
}

// Fixture for the service on emulated hardware. SetSettings arms the service, Fire or Advance sets
// off the trigger, and the pump carries the message through CaptureTestWindowProc or the timer to
// the service. The service then reads the fake screen and hands the picture to host, where the
// test looks at it. Message boxes are answered with IDOK and their text kept in boxes.
class CaptureServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lwplatform::test::ResetWindowSystem();
        // From here on time moves only through AdvanceClock, so a delay can be checked to the
        // millisecond without waiting for it.
        lwplatform::test::UseManualClock();
        m_previousService = SetCurrentLoaderSrv(&m_loader);
        std::string tmpl = (std::filesystem::temp_directory_path() / "lwcapXXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the writable buffer of the
        // string; afterwards tmpl holds the real name of the new folder.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_host = tmpl;
        // The same folder under two names: m_host for std::filesystem, m_folder in the Windows
        // form that the settings and the INI functions use.
        m_folder = lwplatform::FromHostPath(m_host.string());
        host.ini = GFileName((m_folder + "\\capture.ini").c_str());

        WNDCLASSA wc{};
        wc.lpfnWndProc = CaptureTestWindowProc;
        wc.lpszClassName = "CaptureTestMain";
        RegisterClassA(&wc);
        // The window is never shown. It is there to receive the messages of the hot key.
        host.window = CreateWindowExA(0, "CaptureTestMain", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(host.window, nullptr);
        m_previousHost = SetCaptureHost(&host);

        // The result decides whether the registration is accepted. refuseKeys is read at each
        // call, so a test can switch it after the service has been made.
        lwplatform::test::SetHotKeyHook([this](const lwplatform::test::HotKeyRegistration&) {
            ++registrations;
            return !refuseKeys;
        });
        lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
        // The fake screen gets the size the system metrics report, so a capture of the whole
        // screen covers it exactly.
        SetScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    }
    void TearDown() override
    {
        // The service of the test is already destroyed at this point, so the routing is cut before
        // anything below could dispatch a message to it.
        g_routedCaptureTest = nullptr;
        lwplatform::SetMessageBoxHook({});
        lwplatform::test::SetHotKeyHook({});
        lwplatform::test::SetFakeScreen(nullptr);
        // The host and the loader service are members of the fixture, so both globals get their
        // earlier values back before these members go.
        SetCaptureHost(m_previousHost);
        SetCurrentLoaderSrv(m_previousService);
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::UseRealClock();
        // Services write the INI in their destructor. Those of the test are gone by now, so no
        // file is written after the folder is removed.
        std::filesystem::remove_all(m_host);
    }

    // Replaces the fake screen by one filled with the pattern. Without both rectangles there is no
    // foreground window, and readable = false makes the reading of the screen fail.
    void SetScreen(int width, int height, bool readable = true, const RECT* frame = nullptr,
                   const RECT* client = nullptr)
    {
        auto screen = std::make_shared<lwplatform::test::FakeScreen>();
        screen->width = width;
        screen->height = height;
        screen->readable = readable;
        // Width is widened before the multiplication, so the product is formed in size_t and not
        // in int.
        screen->pixels.resize(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                screen->pixels[static_cast<std::size_t>(y) * width + x] = PatternCaptureTest(x, y);
        if (frame && client) {
            screen->hasForeground = true;
            screen->foregroundFrame = *frame;
            screen->foregroundClient = *client;
        }
        lwplatform::test::SetFakeScreen(screen);
    }

    // Makes a service and routes the hot key to it. The new service takes its settings from the
    // INI, so a test that writes keys there has to do it before this call.
    std::unique_ptr<CaptureClass> MakeService()
    {
        auto service = std::make_unique<CaptureClass>();
        g_routedCaptureTest = service.get();
        return service;
    }

    // Settings for an opened capture of the area without the cursor.
    static CaptureSettings Settings(int area, bool hotKey, bool repeat)
    {
        CaptureSettings s;
        s.area = area;
        s.hotKeyMode = hotKey;
        s.repeat = repeat;
        s.drawCursor = false;
        // Index 3 is plain F9 and the delay is 2 seconds; the tests below rely on both when they
        // fire F9 or advance the clock by 2000 ms.
        s.hotKeyIndex = 3;
        s.delaySeconds = 2;
        s.fileFormat = ImageFormatJPEG;
        return s;
    }

    // Moving the clock only makes a timer due; the pump then delivers it. Both steps are needed
    // before a test can see a capture.
    void Advance(std::uint32_t ms)
    {
        lwplatform::test::AdvanceClock(ms);
        PumpCaptureTest();
    }

    bool Fire(UINT modifiers, UINT key)
    {
        // Tells whether a registration held the key at the moment of the press. It is taken before
        // the pump, because the capture that follows may release the key.
        const bool held = lwplatform::test::FireHotKey(modifiers, key);
        PumpCaptureTest();
        return held;
    }

    std::string HostFolder(const char* name)
    {
        // The folder has to exist on disk, as the service leaves out missing ones when it reads
        // the INI. The name comes back without a closing separator, so a test can choose either
        // form.
        std::filesystem::create_directory(m_host / name);
        return m_folder + "\\" + name;
    }

    LoaderSrv m_loader;
    LoaderSrv* m_previousService = nullptr;
    CaptureHost* m_previousHost = nullptr;
    std::filesystem::path m_host;
    std::string m_folder;
    RecordingCaptureHost host;
    int registrations = 0;
    bool refuseKeys = false;
    std::vector<std::string> boxes;
};

} // namespace

TEST_F(CaptureServiceTest, HotKeyIndexGivesModifiersAndFunctionKey)
{
    struct Row {
        int index;
        UINT modifiers;
        UINT key;
    };
    // The index divided by 12 picks the modifier (none, Alt, Ctrl) and the remainder counts down
    // from F12. 27 gives 2 and 3, so Ctrl and F9; 23 gives 1 and 11, so Alt and F1. The rows take
    // both ends of each group.
    const Row rows[] = {{0, 0, VK_F12},           {3, 0, VK_F9},           {11, 0, VK_F1},
                        {12, MOD_ALT, VK_F12},     {23, MOD_ALT, VK_F1},    {24, MOD_CONTROL, VK_F12},
                        {27, MOD_CONTROL, VK_F9},  {35, MOD_CONTROL, VK_F1}};
    for (const Row& row : rows) {
        // 99 is no result of the table, so the rows without a modifier pass only if HotKeyOf
        // really writes the 0.
        UINT modifiers = 99, key = 0;
        CaptureClass::HotKeyOf(row.index, modifiers, key);
        EXPECT_EQ(modifiers, row.modifiers) << row.index;
        EXPECT_EQ(key, row.key) << row.index;
    }
}

// The default hot key is F12, which no command of the program uses (F9 is its full-screen key).
TEST_F(CaptureServiceTest, DefaultsArmF12AndCtrlF9IsRegisteredOnTheMainWindow)
{
    auto service = MakeService();
    // The INI does not exist yet in the new folder, so these are the built-in values.
    const CaptureSettings d = service->GetSettings();
    EXPECT_EQ(d.area, 0);
    EXPECT_TRUE(d.hotKeyMode);
    EXPECT_FALSE(d.saveToFile);
    EXPECT_TRUE(d.drawCursor);
    EXPECT_EQ(d.hotKeyIndex, 0);
    EXPECT_FALSE(d.repeat);
    EXPECT_EQ(d.delaySeconds, 10);
    EXPECT_EQ(d.fileFormat, ImageFormatJPEG);
    ASSERT_TRUE(service->SetSettings(d));
    auto keys = lwplatform::test::RegisteredHotKeys();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].window, host.window);
    EXPECT_EQ(keys[0].id, 0xA000);
    EXPECT_EQ(keys[0].modifiers, 0u);
    EXPECT_EQ(keys[0].key, static_cast<UINT>(VK_F12));

    CaptureSettings ctrl = d;
    ctrl.hotKeyIndex = 27;
    ASSERT_TRUE(service->SetSettings(ctrl));
    keys = lwplatform::test::RegisteredHotKeys();
    ASSERT_EQ(keys.size(), 1u) << "a second registration of the id replaces the first";
    EXPECT_EQ(keys[0].modifiers, static_cast<UINT>(MOD_CONTROL));
    EXPECT_EQ(keys[0].key, static_cast<UINT>(VK_F9));
    // The modifiers are part of the key: with Ctrl + F9 registered, F9 alone is not held and
    // captures nothing.
    EXPECT_FALSE(Fire(0, VK_F9));
    EXPECT_TRUE(Fire(MOD_CONTROL, VK_F9));
    EXPECT_EQ(host.opened.size(), 1u);
}

TEST_F(CaptureServiceTest, TimerModeCapturesOnceAfterTheDelayEvenWithRepeat)
{
    auto service = MakeService();
    // Area 0 is the whole screen, false chooses the timer and true sets repeat.
    ASSERT_TRUE(service->SetSettings(Settings(0, false, true)));
    EXPECT_TRUE(lwplatform::test::RegisteredHotKeys().empty());
    // One millisecond before the 2 seconds are over nothing may have happened; the next step
    // reaches 2000 exactly.
    Advance(1999);
    EXPECT_TRUE(host.opened.empty());
    Advance(1);
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_FALSE(service->IsRunning());
    // Ten more seconds hold five further delays, so a timer that kept running would show up as
    // extra pictures.
    Advance(10000);
    EXPECT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.restore, std::vector<bool>{false}) << "repeat set: the program is not restored";
}

TEST_F(CaptureServiceTest, HotKeyWithoutRepeatUnregistersAtTheFirstCapture)
{
    auto service = MakeService();
    ASSERT_TRUE(service->SetSettings(Settings(0, true, false)));
    // The press itself still finds the key registered and returns true. The capture during the
    // pump then releases it, which is why the second press returns false.
    EXPECT_TRUE(Fire(0, VK_F9));
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.restore, std::vector<bool>{true});
    EXPECT_TRUE(lwplatform::test::RegisteredHotKeys().empty());
    EXPECT_FALSE(Fire(0, VK_F9));
    EXPECT_EQ(host.opened.size(), 1u);
}

TEST_F(CaptureServiceTest, HotKeyWithRepeatCapturesEachPressUntilStop)
{
    auto service = MakeService();
    ASSERT_TRUE(service->SetSettings(Settings(0, true, true)));
    // Fire pumps after each press, so the three presses give three separate captures.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Fire(0, VK_F9));
    EXPECT_EQ(host.opened.size(), 3u);
    service->Disarm();
    EXPECT_TRUE(lwplatform::test::RegisteredHotKeys().empty());
    EXPECT_FALSE(Fire(0, VK_F9));
    EXPECT_EQ(host.opened.size(), 3u);
}

TEST_F(CaptureServiceTest, ReArmingToTheOtherTriggerUndoesTheFirst)
{
    // Hot key, then timer before the key was pressed: the key is released, one capture follows.
    {
        auto service = MakeService();
        ASSERT_TRUE(service->SetSettings(Settings(0, true, false)));
        ASSERT_TRUE(service->SetSettings(Settings(0, false, false)));
        EXPECT_TRUE(lwplatform::test::RegisteredHotKeys().empty());
        EXPECT_FALSE(Fire(0, VK_F9));
        // The first step brings the one capture that is due, the second shows that no other
        // follows.
        Advance(2000);
        Advance(10000);
        EXPECT_EQ(host.opened.size(), 1u);
    }
    host.opened.clear();
    // Timer, then hot key before the delay ran out: the timer stops, only the key captures.
    {
        auto service = MakeService();
        ASSERT_TRUE(service->SetSettings(Settings(0, false, false)));
        // Half of the delay has passed when the trigger changes. The 20 seconds further down go
        // far beyond the rest of it, so a timer left running would have captured.
        Advance(1000);
        ASSERT_TRUE(service->SetSettings(Settings(0, true, false)));
        EXPECT_FALSE(service->IsRunning());
        Advance(20000);
        EXPECT_TRUE(host.opened.empty());
        EXPECT_TRUE(Fire(0, VK_F9));
        EXPECT_EQ(host.opened.size(), 1u);
    }
}

TEST_F(CaptureServiceTest, RefusedHotKeyIsReportedAndLeavesTheServiceIdle)
{
    auto service = MakeService();
    refuseKeys = true;
    EXPECT_FALSE(service->SetSettings(Settings(0, true, false)));
    ASSERT_EQ(boxes.size(), 1u);
    // The expected text comes from the same string resource, so the check does not depend on its
    // wording.
    EXPECT_EQ(boxes[0], std::string(LoadGStr(59850).c_str()));
    EXPECT_TRUE(lwplatform::test::RegisteredHotKeys().empty());
    EXPECT_FALSE(service->IsRunning());
}

TEST_F(CaptureServiceTest, WholeScreenIsCopiedOpaque)
{
    auto service = MakeService();
    ASSERT_TRUE(service->SetSettings(Settings(0, true, false)));
    Fire(0, VK_F9);
    ASSERT_EQ(host.opened.size(), 1u);
    LW::Picture& p = *host.opened[0];
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    ASSERT_EQ(p.GetWidth(), w);
    ASSERT_EQ(p.GetHeight(), h);
    // The rows follow each other from the top without padding, so pixel (x, y) is at y * w + x.
    const std::uint32_t* bits = p.GetBackground()->GetPixMap()->GetBits();
    // A grid of samples is enough, as the pattern changes with each pixel. The last pixel is
    // checked separately below, because the steps of 37 and 41 need not land on it.
    for (int y = 0; y < h; y += 37)
        for (int x = 0; x < w; x += 41)
            ASSERT_EQ(bits[static_cast<std::size_t>(y) * w + x], 0xFF000000u | PatternCaptureTest(x, y)) << x << "," << y;
    EXPECT_EQ(bits[static_cast<std::size_t>(h - 1) * w + w - 1], 0xFF000000u | PatternCaptureTest(w - 1, h - 1));
}

TEST_F(CaptureServiceTest, ForegroundWindowAndClientAreaGiveTheirRectangles)
{
    // Right and bottom are exclusive: the frame is 200 x 160 and its last pixel is (299, 209), the
    // client area 192 x 136 inside it. The different sizes show which of the two was grabbed.
    const RECT frame{100, 50, 300, 210};
    const RECT client{104, 70, 296, 206};
    SetScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), true, &frame, &client);
    struct Row {
        int area;
        RECT expected;
    };
    const Row rows[] = {{1, frame}, {2, client}};
    for (const Row& row : rows) {
        host.opened.clear();
        auto service = MakeService();
        ASSERT_TRUE(service->SetSettings(Settings(row.area, true, false)));
        Fire(0, VK_F9);
        ASSERT_EQ(host.opened.size(), 1u) << row.area;
        LW::Picture& p = *host.opened[0];
        const int w = row.expected.right - row.expected.left, h = row.expected.bottom - row.expected.top;
        ASSERT_EQ(p.GetWidth(), w);
        ASSERT_EQ(p.GetHeight(), h);
        const std::uint32_t* bits = p.GetBackground()->GetPixMap()->GetBits();
        // The picture starts at the corner of the rectangle, not of the screen. For the frame its
        // first pixel is that of (100, 50), so 0xFF643256.
        EXPECT_EQ(bits[0], 0xFF000000u | PatternCaptureTest(row.expected.left, row.expected.top));
        EXPECT_EQ(bits[static_cast<std::size_t>(h - 1) * w + w - 1],
                  0xFF000000u | PatternCaptureTest(row.expected.right - 1, row.expected.bottom - 1));
    }
}

TEST_F(CaptureServiceTest, AreasThatGiveNoPictureDeliverNothing)
{
    const RECT frame{100, 50, 300, 210};
    struct Row {
        const char* name;
        int area;
        bool foreground;
        RECT client;
        bool readable;
        bool reportsBox;
    };
    // One reason for having no picture in each row. Only the refused screen read is reported to
    // the user; an empty, missing, oversized or unknown area ends silently. The large window would
    // need 40000 * 40000 * 4 = 6,400,000,000 bytes, more than 32 bits can count.
    const Row rows[] = {
        {"client width 0", 2, true, RECT{120, 70, 120, 206}, true, false},
        {"client height 0", 2, true, RECT{104, 90, 296, 90}, true, false},
        {"no foreground window", 1, false, RECT{}, true, false},
        {"no foreground client", 2, false, RECT{}, true, false},
        {"40000 x 40000 window", 1, true, RECT{0, 0, 40000, 40000}, true, false},
        {"screen read refused", 0, false, RECT{}, false, true},
        {"area out of range", 7, false, RECT{}, true, false},
    };
    for (const Row& row : rows) {
        boxes.clear();
        host.opened.clear();
        // This row captures area 1, which reads the frame, so the big rectangle from the client
        // column has to serve as the frame as well.
        RECT f = row.name == std::string("40000 x 40000 window") ? row.client : frame;
        if (row.foreground) {
            SetScreen(400, 300, row.readable, &f, &row.client);
        } else {
            SetScreen(400, 300, row.readable);
        }
        auto service = MakeService();
        CaptureSettings s = Settings(row.area, true, false);
        // Arming succeeds even for area 7: the area is judged at the capture, not when the
        // settings are taken over.
        ASSERT_TRUE(service->SetSettings(s));
        Fire(0, VK_F9);
        EXPECT_TRUE(host.opened.empty()) << row.name;
        EXPECT_EQ(boxes.size(), row.reportsBox ? 1u : 0u) << row.name;
        // The count above is an EXPECT and lets the test go on, so the list is checked before its
        // first entry is read.
        if (row.reportsBox && !boxes.empty()) {
            EXPECT_EQ(boxes[0], std::string(LoadGStr(59851).c_str()));
        }
    }
}

TEST_F(CaptureServiceTest, CursorIsDrawnAtItsHotSpotCorrectedPlaceAndClipped)
{
    // The arrow's hot spot and shape, drawn the same way at the origin of a bitmap of our own.
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    ICONINFO info{};
    // GetIconInfo makes new bitmaps that belong to the caller. Only the hot spot is needed, so
    // both are deleted at once.
    ASSERT_TRUE(GetIconInfo(arrow, &info));
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    SetCursor(arrow);

    const RECT frame{100, 50, 300, 210};
    const RECT client{104, 70, 296, 206};
    SetScreen(400, 300, true, &frame, &client);
    struct Row {
        const char* name;
        POINT cursor;
        bool inside;
    };
    // The frame starts at (100, 50). The first cursor lands at (50, 50) of the picture before the
    // hot spot is taken off. The second lands at x = 198 of 200, so most of the arrow is cut off
    // at the edge. The third lies left of and above the frame and must leave no trace.
    const Row rows[] = {{"inside", POINT{150, 100}, true}, {"over the right edge", POINT{298, 120}, true},
                        {"outside", POINT{20, 20}, false}};
    for (const Row& row : rows) {
        host.opened.clear();
        SetCursorPos(row.cursor.x, row.cursor.y);
        SetCursor(arrow);
        auto service = MakeService();
        CaptureSettings s = Settings(1, true, false);
        s.drawCursor = true;
        ASSERT_TRUE(service->SetSettings(s));
        Fire(0, VK_F9);
        ASSERT_EQ(host.opened.size(), 1u) << row.name;
        LW::Picture& p = *host.opened[0];
        const int w = p.GetWidth(), h = p.GetHeight();
        const std::uint32_t* bits = p.GetBackground()->GetPixMap()->GetBits();
        int changed = 0;
        // Both start just past the picture, so the first changed pixel replaces them.
        int minX = w, minY = h;
        // A pixel that differs from the pattern was drawn by the cursor. The pattern is taken at
        // the screen position, so the corner of the frame is added to x and y.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (bits[static_cast<std::size_t>(y) * w + x] != (0xFF000000u | PatternCaptureTest(x + frame.left, y + frame.top))) {
                    ++changed;
                    minX = std::min(minX, x);
                    minY = std::min(minY, y);
                }
        if (!row.inside) {
            EXPECT_EQ(changed, 0) << row.name;
            continue;
        }
        EXPECT_GT(changed, 0) << row.name;
        // The arrow's first drawn pixel is at its hot spot: cursor minus hot spot minus origin.
        EXPECT_EQ(minX, row.cursor.x - static_cast<int>(info.xHotspot) - frame.left) << row.name;
        EXPECT_EQ(minY, row.cursor.y - static_cast<int>(info.yHotspot) - frame.top) << row.name;
        // Drawing over the edge must leave the last column opaque, also where the arrow was cut.
        for (int y = 0; y < h; ++y)
            EXPECT_EQ(bits[static_cast<std::size_t>(y) * w + w - 1] >> 24, 0xFFu);
    }
}

TEST_F(CaptureServiceTest, SavingGoesToTheFirstFolderAndNeedsOne)
{
    const std::string a = HostFolder("a");
    const std::string b = HostFolder("b");
    auto service = MakeService();
    CaptureSettings s = Settings(0, true, true);
    s.saveToFile = true;
    s.fileFormat = ImageFormatJPEG;
    ASSERT_TRUE(service->SetSettings(s));
    Fire(0, VK_F9);
    EXPECT_TRUE(host.saved.empty()) << "no folder: nothing is saved";
    EXPECT_TRUE(host.opened.empty());
    // With two folders in the list, the one file must go to a; b is there to show that the others
    // are not used.
    s.folders = {GString((a + "\\").c_str()), GString((b + "\\").c_str())};
    ASSERT_TRUE(service->SetSettings(s));
    Fire(0, VK_F9);
    ASSERT_EQ(host.saved.size(), 1u);
    EXPECT_EQ(host.saved[0].folder, a + "\\");
    EXPECT_EQ(host.saved[0].format, ImageFormatJPEG);
    EXPECT_EQ(host.saved[0].width, GetSystemMetrics(SM_CXSCREEN));
    // Repeat keeps the key registered after the capture, so it is released before the service
    // goes.
    service->Disarm();
}

TEST_F(CaptureServiceTest, SettingsIniFoldersAndFormat)
{
    const std::string a = HostFolder("a");
    const std::string c = HostFolder("c");
    const std::string gone = m_folder + "\\gone";
    const std::string ini = host.ini.c_str();
    auto write = [&](const char* key, const std::string& value) {
        WritePrivateProfileStringA("Capture", key, value.c_str(), ini.c_str());
    };
    // An existing, a deleted and an existing folder: two, each with its trailing separator.
    write("DestDir0", a);
    // This folder is never created. It is left out of the list and the next one moves up, so
    // DestDir2 becomes folders[1].
    write("DestDir1", gone);
    write("DestDir2", c + "\\");
    write("Format", "1");
    {
        auto service = MakeService();
        const CaptureSettings s = service->GetSettings();
        ASSERT_EQ(s.folders.size(), 2u);
        EXPECT_EQ(std::string(s.folders[0].c_str()), a + "\\");
        EXPECT_EQ(std::string(s.folders[1].c_str()), c + "\\");
        EXPECT_EQ(s.fileFormat, 1) << "a writable format is kept";
    }
    // Key 1 empty: only the first is read.
    write("DestDir1", "");
    {
        auto service = MakeService();
        // Reading stops at the first empty key, so DestDir2 is not reached although it still names
        // an existing folder.
        EXPECT_EQ(service->GetSettings().folders.size(), 1u);
    }
    // A value that is no writable format reads as JPEG.
    for (const char* bad : {"200", "-3", "abc", "65541"}) {
        // Tried are a number too high, a negative one, a text that is no number and one beyond the
        // 16-bit range (65535). Each needs a new service, as the format is read when the service
        // is made.
        write("Format", bad);
        auto service = MakeService();
        EXPECT_EQ(service->GetSettings().fileFormat, ImageFormatJPEG) << bad;
    }
    // The destructor writes the format and the first n folders; keys beyond n stay.
    write("DestDir0", a);
    write("DestDir1", gone);
    write("DestDir2", c);
    write("DestDir3", "Z:\\kept");
    {
        auto service = MakeService();
        CaptureSettings s = service->GetSettings();
        // The timer mode registers no key, and as the clock stands still no capture takes place.
        // Stop ends the timer again; the INI is written when the service is destroyed at the end
        // of the block.
        s.hotKeyMode = false;
        s.fileFormat = 1;
        // The order differs from the INI, so the keys show whether they were rewritten. Two
        // folders mean that only DestDir0 and DestDir1 are written.
        s.folders = {GString((c + "\\").c_str()), GString((a + "\\").c_str())};
        ASSERT_TRUE(service->SetSettings(s));
        service->Stop();
    }
    char value[512];
    GetPrivateProfileStringA("Capture", "DestDir0", "", value, sizeof value, ini.c_str());
    EXPECT_EQ(std::string(value), c + "\\");
    GetPrivateProfileStringA("Capture", "DestDir1", "", value, sizeof value, ini.c_str());
    EXPECT_EQ(std::string(value), a + "\\");
    GetPrivateProfileStringA("Capture", "DestDir2", "", value, sizeof value, ini.c_str());
    // Still without the separator, just as the test wrote it: the key lies beyond the two folders
    // and was not touched.
    EXPECT_EQ(std::string(value), c);
    GetPrivateProfileStringA("Capture", "DestDir3", "", value, sizeof value, ini.c_str());
    EXPECT_EQ(std::string(value), "Z:\\kept");
    // The default is 0, so a missing key could not be taken for the expected 1.
    EXPECT_EQ(GetPrivateProfileIntA("Capture", "Format", 0, ini.c_str()), 1u);
    // More than ten folders: ten are written.
    {
        auto service = MakeService();
        CaptureSettings s = service->GetSettings();
        s.hotKeyMode = false;
        // Of the twelve entries those with index 0 to 9 are written. DestDir9 is the last, and
        // DestDir10 is missing and so gives the empty default.
        s.folders.assign(12, GString((a + "\\").c_str()));
        ASSERT_TRUE(service->SetSettings(s));
        service->Stop();
    }
    GetPrivateProfileStringA("Capture", "DestDir9", "", value, sizeof value, ini.c_str());
    EXPECT_EQ(std::string(value), a + "\\");
    GetPrivateProfileStringA("Capture", "DestDir10", "", value, sizeof value, ini.c_str());
    EXPECT_EQ(std::string(value), "");
}

TEST_F(CaptureServiceTest, DestroyedWindowsKeysAreDropped)
{
    // A window of its own is used, so the test can destroy it while the fixture's main window
    // stays.
    HWND other = CreateWindowExA(0, "CaptureTestMain", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(RegisterHotKey(other, 7, MOD_ALT, VK_F5));
    ASSERT_EQ(lwplatform::test::RegisteredHotKeys().size(), 1u);
    // Destroying the window drops its registrations without a call to UnregisterHotKey. The key is
    // then no longer held, and a later attempt to unregister it finds nothing and fails.
    DestroyWindow(other);
    EXPECT_TRUE(lwplatform::test::RegisteredHotKeys().empty());
    EXPECT_FALSE(lwplatform::test::FireHotKey(MOD_ALT, VK_F5));
    EXPECT_FALSE(UnregisterHotKey(other, 7));
}
