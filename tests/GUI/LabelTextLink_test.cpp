// Caption labels, text links and web links: the caption picture and the size it gives, clicks of
// a text link (press and release inside only, a callback required), and the web link that opens
// only web and mail addresses.
#include "kit/GcLabel.h"
#include "kit/GcTextLink.h"
#include "kit/TWebLink.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/GUI/KitTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lwplatform;

namespace {

// Tests labels, text links and web links without a window where possible: components paint onto a
// plain bitmap, and mouse handlers are called directly. Expected sizes are measured on a canvas
// with the same font settings instead of being written down, so they follow the fonts at hand.
// Clicks of a text link end up in a log filled by its callback, while addresses a web link opens
// end up in a list filled by a shell hook. One test sends a click through the real input queue to
// cover the whole path from pointer to hook.
class LinkTest : public KitTest {};

// A pixel that still has this value after painting counts as untouched.
constexpr TColor kCanvasFill = 0x00123456;

// A bitmap filled with one colour, to paint components onto.
std::unique_ptr<TBitmap> FilledBitmap(int width, int height)
{
    auto bitmap = std::make_unique<TBitmap>(width, height);
    bitmap->Canvas()->Brush()->SetColor(kCanvasFill);
    bitmap->Canvas()->FillRect(TRect(0, 0, width, height));
    return bitmap;
}

// Zero means that the whole bitmap still has the colour.
int CountPixelsNot(TBitmap& bitmap, TColor colour)
{
    int n = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (bitmap.Canvas()->Pixel(x, y) != colour)
                ++n;
    return n;
}

TEST_F(LinkTest, LabelWithoutCaptionPaintsNothing)
{
    GcLabel label(nullptr);
    auto bitmap = FilledBitmap(40, 20);
    label.PaintBackground(bitmap->Canvas());
    EXPECT_EQ(CountPixelsNot(*bitmap, kCanvasFill), 0);
    EXPECT_EQ(label.GetCaptionPicture(), nullptr);
}

TEST_F(LinkTest, LabelCaptionSizesTheComponentToTheTextPlusMargins)
{
    // One pixel is enough, as this bitmap only lends its canvas for measuring.
    TBitmap measure(1, 1);
    TFont* font = measure.Canvas()->Font();
    font->SetName("Arial");
    // A negative height asks for the character height without the font's internal leading; a
    // positive one would mean the cell height and give other extents.
    font->SetHeight(-11);
    font->SetStyle(fsBold);

    GcLabel label(nullptr);
    // The short text after the long one shows that the label shrinks again as well as grows.
    for (const char* text : {"Colour", "A much longer caption text", "W"}) {
        label.SetCaption(text);
        const TSize extent = measure.Canvas()->TextExtent(text);
        ASSERT_GT(extent.cx, 0);
        // The 6 extra pixels are the side margins, 3 on each side; the height gets no margin.
        EXPECT_EQ(label.GetWidth(), extent.cx + 6) << text;
        EXPECT_EQ(label.GetHeight(), extent.cy) << text;
        ASSERT_NE(label.GetCaptionPicture(), nullptr);
        EXPECT_EQ(label.GetCaptionPicture()->Width(), extent.cx + 6);
        EXPECT_EQ(label.GetLabelText(), text);
    }
}

TEST_F(LinkTest, LabelPaintsItsFieldAndDarkText)
{
    GcLabel label(nullptr);
    label.SetCaption("Hello");
    const int w = label.GetWidth();
    const int h = label.GetHeight();
    // Larger than the label, so that a strip to its right remains to show painting beyond the
    // edge.
    auto bitmap = FilledBitmap(w + 10, h + 10);
    label.PaintBackground(bitmap->Canvas());
    // The margin column is the field colour; outside the picture the canvas is untouched.
    EXPECT_EQ(bitmap->Canvas()->Pixel(1, h / 2), static_cast<TColor>(GcLabel::kFieldColor));
    EXPECT_EQ(bitmap->Canvas()->Pixel(w + 2, h / 2), kCanvasFill);
    int textPixels = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 3; x < w - 3; ++x) {
            // The low byte of a colour reference is red, and a red below 150 counts as text. The
            // loop leaves out the 3 margin columns on both sides.
            const COLORREF c = static_cast<COLORREF>(bitmap->Canvas()->Pixel(x, y));
            if ((c & 0xFF) < 150)
                ++textPixels;
        }
    EXPECT_GT(textPixels, 5);
    // The host keeps its own text.
    EXPECT_TRUE(label.GetCaption().IsEmpty());
}

// Records the links it is called with.
struct ClickLog {
    // In the order of the calls; the pointers are only compared, and the log does not own the
    // links.
    std::vector<GcTextLink*> clicks;
    void OnClick(GcTextLink* link) { clicks.push_back(link); }
};

// Feeds the link's host mouse handlers directly, so no window, input queue or message pump takes
// part. The link covers x 0 to 79 and y 0 to 15, which decides what the tests below count as
// inside.
class TextLinkClicks : public LinkTest {
protected:
    void SetUp() override
    {
        // Must come first: it resets the window system and builds the cursor table before the link
        // is made.
        LinkTest::SetUp();
        m_link = std::make_unique<GcTextLink>(nullptr);
        m_link->SetBounds(0, 0, 80, 16);
    }
    void Press(int x, int y) { m_link->HostMouseDown(ssLeft, x, y); }
    void Move(int x, int y) { m_link->HostMouseMove(ssLeft, x, y); }
    void Release(int x, int y) { m_link->HostMouseUp(ssLeft, x, y); }

    std::unique_ptr<GcTextLink> m_link;
    ClickLog m_log;
};

TEST_F(TextLinkClicks, NewLinkIsDoubleBufferedWithTheHandCursor)
{
    EXPECT_TRUE(m_link->IsDoubleBuffered());
    EXPECT_EQ(m_link->GetCursor(), -4);
    EXPECT_EQ(m_link->GetFontName(), "Arial");
    EXPECT_EQ(m_link->GetFontSize(), 9);
    EXPECT_EQ(m_link->GetFontStyle(), static_cast<TFontStyles>(fsBold));
}

TEST_F(TextLinkClicks, PressAndReleaseInsideCallsTheCallbackOnce)
{
    m_link->SetOnClick(new GFunctor1_void<ClickLog, GcTextLink*>(&m_log, &ClickLog::OnClick));
    // The move handling sets the inside flag, so the pointer is brought in before the press, as
    // with a real mouse.
    Move(10, 8);
    Press(10, 8);
    // Two pixels away from the press: a click needs both points inside the link, not the same
    // point.
    Release(12, 8);
    ASSERT_EQ(m_log.clicks.size(), 1u);
    EXPECT_EQ(m_log.clicks[0], m_link.get());
}

TEST_F(TextLinkClicks, ReleaseOutsideGivesNoClick)
{
    m_link->SetOnClick(new GFunctor1_void<ClickLog, GcTextLink*>(&m_log, &ClickLog::OnClick));
    Move(10, 8);
    Press(10, 8);
    // x 200 is past the link's width of 80, so the link learns that the pointer has left before
    // the button comes up.
    Move(200, 8);
    Release(200, 8);
    EXPECT_TRUE(m_log.clicks.empty());
}

TEST_F(TextLinkClicks, WithoutCallbackAClickIsIgnored)
{
    Move(10, 8);
    Press(10, 8);
    Release(10, 8);  // must not crash
    // A replaced callback is the one called.
    ClickLog other;
    m_link->SetOnClick(new GFunctor1_void<ClickLog, GcTextLink*>(&m_log, &ClickLog::OnClick));
    m_link->SetOnClick(new GFunctor1_void<ClickLog, GcTextLink*>(&other, &ClickLog::OnClick));
    // No new move is needed, as the pointer has been inside since the start of the test.
    Press(10, 8);
    Release(10, 8);
    EXPECT_TRUE(m_log.clicks.empty());
    EXPECT_EQ(other.clicks.size(), 1u);
}

TEST_F(TextLinkClicks, HoverChangesTheBackground)
{
    m_link->SetCaption("Layers");
    auto bitmap = FilledBitmap(80, 16);
    m_link->PaintBackground(bitmap->Canvas());
    // The corner pixel of the 80 x 16 link shows the background, and the same pixel is read again
    // after the hover.
    EXPECT_EQ(bitmap->Canvas()->Pixel(79, 15), m_link->GetBackgroundColor());
    m_link->MouseEnter();
    // Enter does not set the inside flag by itself: the host's move handling does.
    Move(10, 8);
    ASSERT_TRUE(m_link->IsMouseInside());
    m_link->PaintBackground(bitmap->Canvas());
    EXPECT_EQ(bitmap->Canvas()->Pixel(79, 15), m_link->GetHoverColor());
}

TEST_F(TextLinkClicks, PreferredSizeIsTheCaptionExtentInTheLinkFont)
{
    m_link->SetCaption("Effects");
    TBitmap measure(1, 1);
    TFont* font = measure.Canvas()->Font();
    font->SetName("Arial");
    font->SetSize(9);
    font->SetStyle(fsBold);
    const TSize extent = measure.Canvas()->TextExtent("Effects");
    // Unlike a label, the link adds no margins to the text's extent.
    EXPECT_EQ(m_link->GetPreferredSize(), GSize(extent.cx, extent.cy));
    // The preferred size must follow the font without the caption being set again.
    m_link->SetFontSize(14);
    EXPECT_GT(m_link->GetPreferredSize().cx, extent.cx);
}

// Replaces the shell start with a hook that records each request, so a test can tell whether an
// address was opened and with which arguments.
class WebLinkTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // The hook captures this fixture, so it may not stay installed once the fixture is gone;
        // the call returns the hook that was set before.
        m_previous = SetShellExecuteHook([this](const ShellStart& start) {
            m_starts.push_back(start);
            return ShellStartResult{};
        });
    }
    void TearDown() override
    {
        // Puts the earlier hook back before the base class resets the windows.
        SetShellExecuteHook(m_previous);
        LinkTest::TearDown();
    }

    ShellExecuteHook m_previous;
    std::vector<ShellStart> m_starts;
};

TEST_F(WebLinkTest, OnlyWebAndMailAddressesAreOpened)
{
    struct Case {
        const char* text;
        bool opens;
    };
    const Case cases[] = {
        {"https://www.example.org/", true},
        {"http://example.org/news?id=3", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"mailto:support@example.org", true},
        {"", false},
        {"https://", false},
        {"calc.exe", false},
        {"C:\\Windows\\notepad.exe", false},
        {"Z:\\home\\user\\run.sh", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/", false},
        {" https://example.org", false},
        {"https://example.org/ --foo", false},
        {"https://example.org/\nrm", false},
    };
    GcWebLink link(nullptr);
    for (const Case& c : cases) {
        // One link serves all cases, so requests of the previous case must be dropped first.
        m_starts.clear();
        link.SetCaption(c.text);
        // A refused text is still shown; only opening it is blocked.
        EXPECT_EQ(link.GetLink()->Caption(), c.text);
        link.GetLink()->OnClick(link.GetLink());
        if (c.opens) {
            ASSERT_EQ(m_starts.size(), 1u) << c.text;
            EXPECT_EQ(m_starts[0].verb, "open");
            // The whole text is passed as the file and the parameters stay empty, so no part of
            // the address is split off as an argument.
            EXPECT_EQ(m_starts[0].file, c.text);
            EXPECT_EQ(m_starts[0].parameters, "");
        } else {
            EXPECT_TRUE(m_starts.empty()) << c.text;
        }
    }
}

TEST_F(WebLinkTest, UserClickOnTheLinkOpensItsAddress)
{
    // Declared before the link, so the link is destroyed while its window still exists.
    TForm window(nullptr);
    window.SetBorderStyle(bsNone);
    window.SetBounds(30, 30, 300, 60);
    window.Show();
    GcWebLink link(nullptr);
    link.SetParentWindow(&window);
    link.SetBounds(0, 0, 250, 20);
    link.SetCaption("https://www.example.org/");
    POINT at{10, 8};
    // The point starts in the link's own coordinates, but injected input takes screen coordinates.
    ClientToScreen(link.GetLink()->Handle(), &at);
    InjectMouseClick(MouseButton::Left, at.x, at.y);
    MSG msg;
    // The limit of 10000 messages keeps the test from hanging if messages never run out.
    for (int n = 0; n < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n)
        DispatchMessageA(&msg);
    ASSERT_EQ(m_starts.size(), 1u);
    EXPECT_EQ(m_starts[0].file, "https://www.example.org/");
}

TEST_F(WebLinkTest, HostDestroyedWithItsWindowTakesTheLinkAlong)
{
    auto link = std::make_unique<GcWebLink>(nullptr);
    {
        // The window dies at the end of this block while the component lives on, which is the
        // reverse of the usual order.
        TForm window(nullptr);
        link->SetParentWindow(&window);
    }
    EXPECT_EQ(link->GetLink(), nullptr);
    // With the link gone, setting a caption must cope with the null pointer.
    link->SetCaption("https://example.org");
    // Runs the destructor inside the test, where it must not delete the link a second time.
    link.reset();
}

TEST_F(WebLinkTest, LinkLooksLikeALinkAndFillsTheComponent)
{
    GcWebLink link(nullptr);
    TWebLink* label = link.GetLink();
    // TColor keeps blue in the high byte, so 0xFF0000 is blue, not red.
    EXPECT_EQ(label->Font()->Color(), static_cast<TColor>(0xFF0000));
    EXPECT_EQ(label->Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(label->Font()->Height(), -11);
    EXPECT_EQ(label->Font()->Style(), 0u);
    // With ParentFont on, the control would take over its parent's font and lose the settings
    // checked above.
    EXPECT_FALSE(label->ParentFont());
    EXPECT_EQ(label->Cursor(), crHandPoint);
    // Only the component is sized here; the link inside must follow it.
    link.SetBounds(0, 0, 150, 18);
    EXPECT_EQ(label->Left(), 0);
    EXPECT_EQ(label->Top(), 0);
    EXPECT_EQ(label->Width(), 150);
    EXPECT_EQ(label->Height(), 18);
    // Only the link shows the text: no caption picture is made.
    link.SetCaption("https://example.org");
    EXPECT_EQ(link.GetCaptionPicture(), nullptr);
}

} // namespace
