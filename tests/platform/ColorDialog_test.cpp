// The colour chooser: the test hook's answers and the request it sees, bad requests, Cancel when
// nobody can answer, and the window system's own dialog driven by keys and the mouse from the
// modal loop's idle hook, with a screenshot for review.
#include "WindowTestSupport.h"

#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinModal.h"

#include <QImage>

#include <array>
#include <filesystem>
#include <functional>

using namespace lwplatform;

namespace {

// A ready-made request whose cc points into its own custom array. A copy would still point at the
// first object's colours, so build it in place and keep it alive for the whole ChooseColorA call.
struct ColorRequest {
    std::array<COLORREF, 16> custom{};
    CHOOSECOLORA cc{};

    explicit ColorRequest(DWORD flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR, COLORREF start = RGB(10, 20, 30))
    {
        // Red climbs from 0 to 240 while green falls from 255 to 15, so no two of the sixteen are
        // equal and no value leaves a byte. Index 0 gives RGB(0, 255, 128) and index 3 gives
        // RGB(48, 207, 128); later checks rely on both.
        for (std::size_t i = 0; i < custom.size(); ++i)
            custom[i] = RGB(i * 16, 255 - i * 16, 128);
        cc.lStructSize = sizeof cc;
        cc.rgbResult = start;
        cc.lpCustColors = custom.data();
        cc.Flags = flags;
    }
};

class ColorDialogTest : public WindowSystemTest {
protected:
    void TearDown() override
    {
        // The hooks hold references to a test body's locals and to this fixture, so they go before
        // the base class's teardown runs.
        SetColorDialogHook(nullptr);
        test::SetModalIdleHook(nullptr);
        WindowSystemTest::TearDown();
    }

    // Runs the steps one per idle turn of the dialog's loop; after the last the loop is abandoned.
    void Script(std::vector<std::function<void()>> steps)
    {
        m_steps = std::move(steps);
        // Starting again at zero lets one test install several scripts in turn, as the swatch
        // cases do.
        m_next = 0;
        test::SetModalIdleHook([this] {
            if (m_next >= m_steps.size())
                return false;
            // The index moves on before the step runs, so an idle turn nested inside a step could
            // not start the same step twice.
            m_steps[m_next++]();
            return true;
        });
    }

    // A step must not call Script itself: that would replace the vector holding the function still
    // running.
    std::vector<std::function<void()>> m_steps;
    std::size_t m_next = 0;
};

TEST_F(ColorDialogTest, HookAnswersAndSeesTheRequest)
{
    // An empty answer stands for Cancel. seenInitial is the start colour the hook is shown,
    // rgbAfter what the caller's record holds afterwards; on Cancel that is the untouched RGB(10,
    // 20, 30).
    struct Case {
        DWORD flags;
        std::optional<COLORREF> answer;
        COLORREF seenInitial;
        BOOL result;
        COLORREF rgbAfter;
    };
    const Case cases[] = {
        {CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR, RGB(1, 2, 3), RGB(10, 20, 30), TRUE, RGB(1, 2, 3)},
        {CC_FULLOPEN, RGB(200, 100, 0), 0, TRUE, RGB(200, 100, 0)}, // no CC_RGBINIT: starts black
        {CC_RGBINIT, std::nullopt, RGB(10, 20, 30), FALSE, RGB(10, 20, 30)},
        {CC_RGBINIT, 0xFF123456u, RGB(10, 20, 30), TRUE, 0x00123456u}, // the high byte is dropped
    };
    HWND owner = MakeTop(WS_OVERLAPPEDWINDOW, 0, 0, 200, 100);
    for (const Case& c : cases) {
        // Fresh for each case, so a size of one proves that a single ChooseColorA call asks the
        // hook exactly once.
        std::vector<ColorDialogRequest> seen;
        SetColorDialogHook([&](const ColorDialogRequest& r) {
            seen.push_back(r);
            return c.answer;
        });
        ColorRequest request(c.flags);
        request.cc.hwndOwner = owner;
        EXPECT_EQ(ChooseColorA(&request.cc), c.result);
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        EXPECT_EQ(request.cc.rgbResult, c.rgbAfter);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].owner, owner);
        EXPECT_EQ(seen[0].flags, c.flags);
        EXPECT_EQ(seen[0].initial, c.seenInitial);
        ASSERT_EQ(seen[0].customColors.size(), 16u);
        EXPECT_EQ(seen[0].customColors[3], RGB(48, 207, 128));
    }
}

TEST_F(ColorDialogTest, BadRequestsFailWithTheirError)
{
    // The hook would answer any request that reached it, so a FALSE below cannot be mistaken for
    // Cancel, and a count still at zero shows that bad requests are turned away before the hook.
    int calls = 0;
    SetColorDialogHook([&](const ColorDialogRequest&) -> std::optional<COLORREF> {
        ++calls;
        return RGB(1, 1, 1);
    });
    EXPECT_FALSE(ChooseColorA(nullptr));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);

    ColorRequest noCustom;
    noCustom.cc.lpCustColors = nullptr; // nothing to write the custom colours through
    EXPECT_FALSE(ChooseColorA(&noCustom.cc));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);

    ColorRequest badSize;
    badSize.cc.lStructSize = 12;
    EXPECT_FALSE(ChooseColorA(&badSize.cc));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    EXPECT_EQ(calls, 0);

    ColorRequest oldSize; // the 32-bit record size is accepted
    // The record has nine fields of four bytes each in a 32-bit program, hence 36; with 64-bit
    // pointers sizeof cc is larger.
    oldSize.cc.lStructSize = 36;
    EXPECT_TRUE(ChooseColorA(&oldSize.cc));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(calls, 1);
}

TEST_F(ColorDialogTest, NobodyToAnswerMeansCancelAtOnce)
{
    ColorRequest request;
    // Neither a hook nor a script is installed here. The call has to return by itself, with error
    // 0 to tell Cancel from a failure, and leave no window behind.
    EXPECT_FALSE(ChooseColorA(&request.cc));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(request.cc.rgbResult, RGB(10, 20, 30));
    EXPECT_TRUE(TopLevelWindows(true).empty());
}

TEST_F(ColorDialogTest, ColourTypedIntoTheFieldsWithEnter)
{
    HWND dialog = nullptr;
    std::array<char, 32> caption{};
    std::array<UINT, 3> shown{};
    // ChooseColorA does not return until the dialog is closed, so the dialog can only be looked at
    // and driven from these steps. One action per idle turn lets the loop handle each input before
    // the next is sent.
    Script({
        [&] {
            dialog = GetActiveWindow();
            GetWindowTextA(dialog, caption.data(), static_cast<int>(caption.size()));
            // Relies on the ids of the red, green and blue fields being consecutive.
            for (int i = 0; i < 3; ++i)
                shown[static_cast<std::size_t>(i)] = GetDlgItemInt(dialog, COLOR_RED + i, nullptr, FALSE);
            // Typed without a click or Tab first: red must have the focus on opening, and its 10
            // must be replaced, not extended, for the result to be 12.
            InjectText("12");
        },
        [] { InjectKeyPress(VK_TAB); },
        [] { InjectText("200"); },
        [] { InjectKeyPress(VK_TAB); },
        [] { InjectText("999"); }, // beyond 255: taken as 255
        [] { InjectKeyPress(VK_RETURN); },
    });
    ColorRequest request;
    EXPECT_TRUE(ChooseColorA(&request.cc));
    EXPECT_STREQ(caption.data(), "Color");
    EXPECT_EQ(shown, (std::array<UINT, 3>{10, 20, 30}));
    EXPECT_EQ(request.cc.rgbResult, RGB(12, 200, 255));
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(ColorDialogTest, SwatchClickedThenOkOrCancelByMouse)
{
    // The eighth basic swatch is pure red; the first custom swatch is the caller's first colour.
    struct Case {
        // In client coordinates, five pixels inside a cell of a 22 by 18 grid that starts at 10,
        // 10. The basic swatch is at (15, 33); the custom one lies six rows and a gap of 24 down,
        // at (15, 147).
        POINT swatch;
        int button;
        BOOL result;
        COLORREF colour;
    };
    const Case cases[] = {
        {{10 + 0 * 22 + 5, 10 + 1 * 18 + 5}, IDOK, TRUE, RGB(255, 0, 0)},
        {{10 + 0 * 22 + 5, 10 + 6 * 18 + 24 + 5}, IDOK, TRUE, RGB(0, 255, 128)},
        {{10 + 0 * 22 + 5, 10 + 1 * 18 + 5}, IDCANCEL, FALSE, RGB(10, 20, 30)},
    };
    for (const Case& c : cases) {
        HWND dialog = nullptr;
        UINT red = 0;
        bool saved = false;
        Script({
            [&] {
                dialog = GetActiveWindow();
                POINT p = c.swatch;
                ClientToScreen(dialog, &p);
                InjectMouseClick(MouseButton::Left, p.x, p.y);
            },
            [&] {
                // Read a turn after the click, once the loop has handled it, so the choice is seen
                // even when Cancel later discards it.
                red = GetDlgItemInt(dialog, COLOR_RED, nullptr, FALSE);
                PaintPendingWindows();
                if (c.button == IDOK) {
                    std::filesystem::create_directories("screenshots");
                    saved = PresentedTopLevelImage(dialog).save("screenshots/color_dialog.png", "PNG");
                }
                // Window rectangles are already in screen coordinates, so the button's centre
                // needs no conversion, unlike the swatch point.
                RECT r{};
                GetWindowRect(GetDlgItem(dialog, c.button), &r);
                InjectMouseClick(MouseButton::Left, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
            },
        });
        ColorRequest request;
        EXPECT_EQ(ChooseColorA(&request.cc), c.result);
        // The Cancel row lists the unchanged start colour, yet red was clicked, so the field must
        // show 255 there and not 10. The three rows expect 255, 0 and 255.
        EXPECT_EQ(red, GetRValue(c.colour == RGB(10, 20, 30) ? RGB(255, 0, 0) : c.colour));
        EXPECT_EQ(request.cc.rgbResult, c.colour);
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        EXPECT_EQ(saved, c.button == IDOK);
    }
}

TEST_F(ColorDialogTest, SampleShowsTheCurrentColour)
{
    QImage image;
    Script({
        [] { InjectText("0"); },
        [] { InjectKeyPress(VK_TAB); },
        [] { InjectText("0"); },
        [] { InjectKeyPress(VK_TAB); },
        [] { InjectText("255"); },
        [&] {
            PaintPendingWindows();
            image = PresentedTopLevelImage(GetActiveWindow());
            // Escape comes after the image is taken because it closes the dialog; it is also why
            // the call returns FALSE.
            InjectKeyPress(VK_ESCAPE);
        },
    });
    ColorRequest request;
    EXPECT_FALSE(ChooseColorA(&request.cc));
    ASSERT_FALSE(image.isNull());
    // The sample's middle, in the presented image (frame included), is pure blue.
    int blue = 0;
    // Only the right half is counted, with the alpha byte masked off. A swatch cell has at most 22
    // * 18 = 396 pixels, so a blue swatch alone cannot reach the 5000 that must be exceeded.
    for (int y = 0; y < image.height(); ++y)
        for (int x = image.width() / 2; x < image.width(); ++x)
            blue += (image.pixel(x, y) & 0xFFFFFFu) == 0x0000FFu;
    EXPECT_GT(blue, 100 * 50);
}

} // namespace
