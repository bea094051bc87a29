/*
 * Checks two families of pictures: those built from the parts of another picture, and the template
 * picture that reports to a host window. FilledPicture supplies uniformly coloured sources, so one
 * pixel shows where a part came from. For the template picture, TemplateEditorTest opens a host
 * window and a main window; what the picture sends arrives as WM_COPYDATA in HostProc, which
 * stores it in g_received, and the tests read it back from there. That global is shared by the
 * tests, so SetUp must clear it first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FakeShell.h"
#include "document/DVDLayoutPicture.h"
#include "document/EditorPictures.h"
#include "document/Layer.h"
#include "document/PixMapARGB32.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinSync.h"
#include "platform/win32/WinUser.h"

namespace {

using namespace LW;

// The file name and format 10 are set along with the colour so that a test can tell whether a
// picture built from this one took them over.
std::unique_ptr<Picture> FilledPicture(const GSize& size, std::uint32_t argb, const char* fileName)
{
    auto picture = std::make_unique<Picture>(size);
    GColor c;
    c.SetARGB(argb);
    picture->GetBackground()->GetPixMap()->FillRect(GRect(size), c);
    picture->SetFileName(GString(fileName));
    picture->SetFormat(10);
    return picture;
}

TEST(DVDLayoutPictureTest, KindsNamesAndTakenParts)
{
    auto alphaSource = FilledPicture(GSize(6, 4), 0xFF112233u, "C:\\dvd\\alpha.png");
    auto backSource = FilledPicture(GSize(6, 4), 0xFF445566u, "C:\\dvd\\back.png");
    const DVDLayoutAlphaPicture alpha(*alphaSource);
    const DVDLayoutBackgroundPicture back(*backSource, alpha);
    // The sources go before the checks, so each name and pixel read below must belong to the new
    // pictures.
    alphaSource.reset();
    backSource.reset();

    EXPECT_EQ(alpha.GetKind(), 1);
    EXPECT_EQ(back.GetKind(), 2);
    for (const Picture* p : {static_cast<const Picture*>(&alpha), static_cast<const Picture*>(&back)})
        EXPECT_STREQ(p->GetName().c_str(), "DVD-layout");
    EXPECT_STREQ(alpha.GetFileName().c_str(), "C:\\dvd\\alpha.png");
    EXPECT_EQ(alpha.GetFormat(), 10);
    // Index 23 is the last pixel of a 6 x 4 map (6 * 4 - 1), which shows that the copy reaches the
    // end.
    EXPECT_EQ(alpha.GetBackground()->GetPixMap()->GetBits()[23], 0xFF112233u);
    EXPECT_EQ(back.GetBackground()->GetPixMap()->GetBits()[0], 0xFF445566u);
    ASSERT_TRUE(back.GetOverlay());
    // The overlay has the colour of the alpha picture, not of the back source. It is kept beside
    // the layers, so the layer count below stays 1.
    EXPECT_EQ(back.GetOverlay()->GetPixMap()->GetBits()[5], 0xFF112233u);
    EXPECT_EQ(back.GetLayerCount(), 1);

    const GcEditorPicture skin(GSize(2, 2));
    TemplateEditorPicture form(GSize(2, 2));
    form.SetFileName(GString("C:\\forms\\a.bmp"));
    EXPECT_EQ(skin.GetKind(), 3);
    EXPECT_EQ(form.GetKind(), 4);
    // The template picture answers its file name as its name, where the DVD pictures answer a
    // fixed text whatever file they came from.
    EXPECT_STREQ(form.GetName().c_str(), "C:\\forms\\a.bmp");
}

TEST(DVDLayoutPictureTest, DestructionSignalsTheNamedEventOnce)
{
    // Event names are visible to other processes, so the thread id keeps test runs at the same
    // time apart.
    const std::string name = "lw-test-dvd-" + std::to_string(GetCurrentThreadId());
    // Auto-reset and initially unsignalled: a wait that succeeds also clears the event, which the
    // pair of waits after the block relies on.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, name.c_str());
    ASSERT_TRUE(event);
    auto source = FilledPicture(GSize(3, 3), 0xFF000000u, "a.png");
    {
        DVDLayoutAlphaPicture picture(*source);
        picture.SetEventName(GString(name.c_str()));
        // Setting the name alone must not signal; only leaving this block does.
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    }
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "signalled once";

    // An empty name and a name that no event bears: destruction has to cope with both and leave
    // this test's event alone.
    for (const char* other : {"", "lw-test-dvd-nobody-has-this-one"}) {
        auto picture = std::make_unique<DVDLayoutAlphaPicture>(*source);
        picture->SetEventName(GString(other));
        picture.reset();
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << other;
    }
    CloseHandle(event);
}

struct Received {
    HWND sender = nullptr;
    ULONG_PTR code = 0;
    std::vector<unsigned char> bytes;
};
Received g_received;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COPYDATA)
        return DefWindowProcA(window, message, wParam, lParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    g_received.sender = reinterpret_cast<HWND>(wParam);
    g_received.code = data->dwData;
    const auto* p = static_cast<const unsigned char*>(data->lpData);
    // The bytes are copied because the data of WM_COPYDATA is valid only while the message is
    // being handled.
    g_received.bytes.assign(p, p + data->cbData);
    // An arbitrary non-zero answer: getting 77 back from a send proves that the host handled the
    // message.
    return 77;
}

class TemplateEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_received = Received{};
        WNDCLASSA wc{};
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = "TemplateHost";
        // The class stays registered after a test, so later tests find it already there; the
        // result is therefore not looked at.
        RegisterClassA(&wc);
        host = CreateWindowExA(0, "TemplateHost", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        shell.mainWindow = CreateWindowExA(0, "TemplateHost", "main", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                           nullptr, nullptr);
        picture.SetHostWindow(host);
        picture.SetFileName(GString("C:\\forms\\card.bmp"));
    }
    void TearDown() override
    {
        DestroyWindow(host);
        DestroyWindow(shell.mainWindow);
    }
    // Reads up to the first zero byte, so the field at the offset must be terminated within the
    // received bytes.
    std::string NameField(std::size_t offset) const
    {
        return std::string(reinterpret_cast<const char*>(g_received.bytes.data() + offset));
    }

    FakeShell shell;
    HWND host = nullptr;
    TemplateEditorPicture picture{GSize(300, 300)};
};

TEST_F(TemplateEditorTest, SelectionAndActivationReachTheHostAsBytes)
{
    EXPECT_EQ(picture.SendSelection(GRect(10, 20, 110, 220)), 77);
    EXPECT_EQ(g_received.sender, shell.mainWindow);
    EXPECT_EQ(g_received.code, 1u);
    // 16 bytes of rectangle, four 32-bit numbers, followed by a name field of 260 bytes.
    ASSERT_EQ(g_received.bytes.size(), 276u);
    // Left 10, top 20, right 110 (0x6E) and bottom 220 (0xDC), low byte first.
    const unsigned char head[16] = {0x0A, 0, 0, 0, 0x14, 0, 0, 0, 0x6E, 0, 0, 0, 0xDC, 0, 0, 0};
    EXPECT_EQ(std::memcmp(g_received.bytes.data(), head, 16), 0);
    EXPECT_EQ(NameField(16), "C:\\forms\\card.bmp");
    EXPECT_EQ(g_received.bytes.back(), 0);

    EXPECT_EQ(picture.SendActivated(), 77);
    EXPECT_EQ(g_received.code, 4u);
    ASSERT_EQ(g_received.bytes.size(), 260u);
    EXPECT_EQ(NameField(0), "C:\\forms\\card.bmp");
}

// The field holds 260 bytes including the closing zero, so at most 259 bytes of name fit. The cut
// falls back to the start of a character that would otherwise be split.
TEST_F(TemplateEditorTest, LongFileNamesAreCutWithinTheFieldAtACharacterBoundary)
{
    const struct {
        std::string name;
        std::size_t expected;
    } cases[] = {
        {std::string(259, 'a'), 259},
        {std::string(300, 'b'), 259},
        // A two-byte character at bytes 258 and 259 would be split: it goes whole.
        {std::string(258, 'c') + "\xC3\xA9" + "xyz", 258},
        // A three-byte character ending at byte 258 fits.
        {std::string(256, 'd') + "\xE2\x82\xAC" + "xyz", 259},
    };
    for (const auto& c : cases) {
        picture.SetFileName(GString(c.name.c_str()));
        EXPECT_EQ(picture.SendActivated(), 77);
        ASSERT_EQ(g_received.bytes.size(), 260u);
        EXPECT_EQ(NameField(0), c.name.substr(0, c.expected)) << c.name.size();
    }
}

TEST_F(TemplateEditorTest, AHostThatIsNotAWindowGetsNothing)
{
    // One null handle and one non-null value meant to name no window, so a check for null alone
    // would not pass.
    for (HWND bad : {static_cast<HWND>(nullptr), reinterpret_cast<HWND>(static_cast<LONG_PTR>(0x7654321))}) {
        picture.SetHostWindow(bad);
        EXPECT_EQ(picture.SendSelection(GRect(0, 0, 1, 1)), 0);
        EXPECT_EQ(picture.SendActivated(), 0);
    }
    // A handle that was good until now: the picture has to test it at the time of sending, not
    // when it is set.
    DestroyWindow(host);
    picture.SetHostWindow(host);
    EXPECT_EQ(picture.SendActivated(), 0);
    EXPECT_TRUE(g_received.bytes.empty());
}

} // namespace
