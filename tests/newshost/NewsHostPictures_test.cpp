// The LED and the news centre as they are drawn: the LED in each category's colour, and the
// dropped-down news centre with an item's bold title, body and link; PNG screenshots for review.
#include "tests/newshost/NewsHostTest.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/support/Screenshots.h"

#include <QImage>

namespace {

using namespace newshosttest;

// Judges the LED and the news centre by counting exact pixel colours in the image the window layer
// presents. Each test writes a one-item feed, starts the host on it, forces a repaint and reads
// the pixels back. The colour loop closes and removes its host at the end of each pass, so that
// the next Start can create another one. The blink test switches to the manual clock before it
// starts the host, so the frames follow the time it advances by hand.
class NewsHostPictures : public NewsHostFixture {
protected:
    QImage HostImage()
    {
        // The whole window tree is invalidated and painted at once, so the image holds the LED's
        // present frame and not one painted earlier.
        RedrawWindow(hostWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        lwplatform::PaintPendingWindows();
        return lwplatform::PresentedTopLevelImage(hostWindow);
    }
    // The mask drops the alpha byte, so 0xFF8C00 also matches an opaque 0xFFFF8C00. The match is
    // exact: blended edge pixels do not count.
    static int Count(const QImage& image, QRgb colour)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu) ? 1 : 0;
        return n;
    }
};

TEST_F(NewsHostPictures, TheLedInEachCategoryColour)
{
    struct Case {
        int serviceCategory;
        QRgb lit;
        QRgb dim;
        const char* file;
    } cases[] = {
        {1, 0xFF8C00, 0x784200, "news_led_offer.png"},
        {3, 0x1E6EFF, 0x0E3478, "news_led_support.png"},
        {2, 0x28C83C, 0x125A1C, "news_led_tips.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FeedEntry e;
        e.category = c.serviceCategory;
        ASSERT_EQ(Start(PutFeed(Feed({e}))), 0);
        RECT led{};
        GetWindowRect(host->GetLEDWindow(), &led);
        RECT window{};
        GetWindowRect(hostWindow, &window);
        // Both rectangles are in screen coordinates while the image starts at the host window's
        // corner, hence the subtraction: an LED at x 150 in a window at x 100 is cut out from
        // column 50.
        const QImage image = HostImage().copy(led.left - window.left, led.top - window.top, led.right - led.left,
                                              led.bottom - led.top);
        EXPECT_TRUE(lwtest::SaveScreenshot(image, c.file));
        // The LED may be in either blink frame when the image is taken, so the lit and dim pixels
        // are added together.
        EXPECT_GT(Count(image, c.lit) + Count(image, c.dim), 20) << "the LED's icon in the category's colour";
        host->RemoveListener(&heard);
        host->Close();
        remove(&host);
    }
}

} // namespace

namespace {

using namespace newshosttest;

TEST_F(NewsHostPictures, TheOpenNewsCentre)
{
    FeedEntry e;
    e.category = 1;
    e.title = "Nieuwe penselen";
    // Feed puts the body in CDATA unescaped, so the hyperlink arrives as markup, not as text.
    e.body = "<textblock>Twaalf nieuwe penselen voor waterverf. <hyperlink NavigateURL=\"https://example.invalid/\" "
             "Content=\"Meer\"/></textblock>";
    ASSERT_EQ(Start(PutFeed(Feed({e}))), 0);
    Click(LedButton());
    HWND centre = NewsCentre();
    ASSERT_TRUE(centre);
    HWND popup = GetParent(centre);
    RECT popupRect{}, centreRect{};
    GetWindowRect(popup, &popupRect);
    GetWindowRect(centre, &centreRect);
    RedrawWindow(popup, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    lwplatform::PaintPendingWindows();
    QImage image = lwplatform::PresentedTopLevelImage(popup);
    ASSERT_FALSE(image.isNull());
    // Shown as the screen shows it once the fade has ended.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFFu) != 0xFF00FFu)
                image.setPixel(x, y, image.pixel(x, y) | 0xFF000000u);
    EXPECT_TRUE(lwtest::SaveScreenshot(image, "news_centre_open.png"));
    // The dialog's background covers the popup but for its rounded corners.
    int keyed = 0;
    // The 10-pixel margin leaves out the rounded corners, which keep the colour 0xFF00FF. In an
    // image 300 wide, columns 10 to 289 are checked.
    for (int y = 10; y < image.height() - 10; ++y)
        for (int x = 10; x < image.width() - 10; ++x)
            keyed += (image.pixel(x, y) & 0xFFFFFFu) == 0xFF00FFu ? 1 : 0;
    EXPECT_EQ(keyed, 0) << "the news centre's background";
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFFu, 0xFF00FFu) << "a rounded corner";
    // The item's bold title, its body and the link's blue.
    int blue = 0, dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            blue += qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 255 ? 1 : 0;
            // A pure blue pixel counts here too, because qGray gives 255 * 5 / 32 = 39, which is
            // below 60.
            dark += qGray(p) < 60 ? 1 : 0;
        }
    EXPECT_GT(blue, 20);
    EXPECT_GT(dark, 200);
    // One item a page, its text wrapped to the list: no scroll bar shows in the news centre.
    struct Bars {
        std::vector<std::string> shown;
    } bars;
    // EnumChildWindows also visits nested children, so a scroll bar inside the list is found. The
    // callback can't capture, so the result travels through the LPARAM.
    EnumChildWindows(
        centre,
        [](HWND window, LPARAM param) -> BOOL {
            char name[64] = {};
            GetClassNameA(window, name, sizeof name);
            if (IsWindowVisible(window) && std::string(name) == "ScrollBar")
                reinterpret_cast<Bars*>(param)->shown.push_back(name);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&bars));
    EXPECT_TRUE(bars.shown.empty()) << bars.shown.size() << " scroll bars shown";
}

} // namespace

namespace {

using namespace newshosttest;

TEST_F(NewsHostPictures, TheLedBlinksThreeTimesThenStaysLit)
{
    // The service's category 3 is support: frames 2 (dim blue) and 3 (lit blue), 800 ms a frame.
    lwplatform::test::UseManualClock();
    FeedEntry e;
    e.category = 3;
    ASSERT_EQ(Start(PutFeed(Feed({e}))), 0);
    EXPECT_EQ(LedText(), "Support");
    auto frame = [&] {
        RECT led{}, window{};
        GetWindowRect(host->GetLEDWindow(), &led);
        GetWindowRect(hostWindow, &window);
        const QImage image = HostImage().copy(led.left - window.left, led.top - window.top, led.right - led.left,
                                              led.bottom - led.top);
        const int lit = Count(image, 0x1E6EFF), dim = Count(image, 0x0E3478);
        return lit > 20 ? 'L' : dim > 20 ? 'D' : '?';
    };
    std::string frames(1, frame());
    // Eight steps after the first frame give nine letters: dim at 0, 1600 and 3200 ms, lit at 800,
    // 2400 and 4000 ms, then lit through 6400 ms. Pumping after each step lets the due timer
    // message be handled before the next image is taken.
    for (int i = 0; i < 8; ++i) {
        lwplatform::test::AdvanceClock(800);
        lwtest::Pump();
        frames += frame();
    }
    EXPECT_EQ(frames, "DLDLDLLLL");
    lwplatform::test::UseRealClock();
}

} // namespace
