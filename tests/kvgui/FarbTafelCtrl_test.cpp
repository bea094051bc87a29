// The colour-table picker: clicks and drags turned into values with the vertical axis upward, the
// change message, the double-click reset, the cross-hair's drawing, the picture part and the ranges.
#include "KVControlTest.h"

#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Controls/KVFarbTafelCtrl.h"
#include "kvgui/Skin/KVFlagVocabulary.h"

namespace {

constexpr int kTableX = 50, kTableY = 60; // the parent's screen corner
constexpr int kTableLeft = 20, kTableTop = 10;

class FarbTafelTest : public kvtest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(parent.Make(kTableX, kTableY, 400, 320));
        picture = kvtest::Solid(256, 256, RGB(250, 250, 250));
        FarbTafelTemplate t;
        t.options = KVFTC_OPTION_CREATE | KVFTC_OPTION_INIT;
        t.rect = RECT{kTableLeft, kTableTop, kTableLeft + 256, kTableTop + 256};
        t.parent = parent.GetSafeHwnd();
        t.id = 33;
        t.style = WS_CHILD | WS_VISIBLE | SS_NOTIFY; // a static window takes the mouse only with SS_NOTIFY
        t.backgroundDib = picture.get();
        t.placement = RECT{0, 0, 256, 256};
        ASSERT_TRUE(table.ApplyTemplate(&t));
    }
    void Button(bool down, int x, int y)
    {
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, down, kTableX + kTableLeft + x,
                                      kTableY + kTableTop + y);
        kvtest::Pump();
    }
    void Move(int x, int y)
    {
        lwplatform::InjectMouseMove(kTableX + kTableLeft + x, kTableY + kTableTop + y);
        kvtest::Pump();
    }
    int Messages()
    {
        int n = 0;
        for (const kvtest::Logged& l : parent.log)
            if (l.message == KVFTC_MSG_CHANGED) {
                EXPECT_EQ(l.wParam, reinterpret_cast<WPARAM>(&table));
                EXPECT_EQ(l.lParam, 0);
                ++n;
            }
        parent.log.clear();
        return n;
    }

    kvtest::ParentWindow parent;
    CKV_FarbTafelCtrl table;
    std::unique_ptr<CKV_DIB> picture;
};

TEST_F(FarbTafelTest, ClicksAndDragsGiveValuesWithTheVerticalAxisUpward)
{
    EXPECT_EQ(::GetDlgCtrlID(table.GetSafeHwnd()), 33);
    Button(true, 128, 64);
    Button(false, 128, 64);
    EXPECT_EQ(table.GetXValue(), 127);
    EXPECT_EQ(table.GetYValue(), 191);
    EXPECT_EQ(Messages(), 1);
    lwplatform::test::AdvanceClock(1000); // not a double click
    Button(true, 128, 64); // the same point again: no change, no message
    Button(false, 128, 64);
    EXPECT_EQ(Messages(), 0);

    // A drag beyond the right and top edges keeps the cross-hair inside.
    lwplatform::test::AdvanceClock(1000);
    Button(true, 10, 250);
    EXPECT_EQ(table.GetXValue(), 9);
    EXPECT_EQ(table.GetYValue(), 5);
    Move(400, -50);
    EXPECT_EQ(table.GetCursor().x, 255);
    EXPECT_EQ(table.GetCursor().y, 0);
    EXPECT_EQ(table.GetXValue(), 254);
    EXPECT_EQ(table.GetYValue(), 255);
    Move(500, -80); // clamps to the same place: nothing happens
    Button(false, 500, -80);
    EXPECT_EQ(Messages(), 2);
    EXPECT_FALSE(table.IsDragging());
    Move(30, 30); // no drag after the release
    EXPECT_EQ(table.GetXValue(), 254);
}

TEST_F(FarbTafelTest, ADoubleClickRestoresTheDefaultsAndAlwaysPosts)
{
    table.SetDefaults(64, 192);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        table.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(3, 3));
        kvtest::Pump();
        EXPECT_EQ(table.GetXValue(), 64);
        EXPECT_EQ(table.GetYValue(), 192);
        EXPECT_EQ(table.GetCursor().x, 64);
        EXPECT_EQ(table.GetCursor().y, 256 - 192);
        EXPECT_EQ(Messages(), 1); // also the second time, when nothing changed
    }
}

TEST_F(FarbTafelTest, TheCrossHairIsClippedToTheAreaAndFourPixelsLongInside)
{
    struct Case {
        int x, y;
        int black; // pixels of the two lines together
        bool centre; // lines end before their second point: the far corner's own pixel stays
    };
    const Case cases[] = {{0, 0, 3, true}, {100, 100, 7, true}, {255, 255, 4, false}, {-40, 300, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        table.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
        table.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
        kvtest::Canvas canvas(256, 256);
        table.PaintTo(canvas.dc.GetSafeHdc());
        EXPECT_EQ(canvas.Count(RGB(0, 0, 0)), c.black);
        const int d = std::clamp(c.x, 0, 255), e = std::clamp(c.y, 0, 255);
        EXPECT_EQ(canvas.Pixel(d, e) == RGB(0, 0, 0), c.centre);
    }
}

TEST_F(FarbTafelTest, PicturePartsThatDoNotFitKeepTheWindowAndThePicture)
{
    auto small = kvtest::Solid(64, 64, RGB(9, 9, 9));
    RECT part{0, 0, 40, 30};
    table.Init(small.get(), &part, KVFTC_FLAG_BITMAPSIZE);
    RECT client{};
    table.GetClientRect(&client);
    EXPECT_EQ(client.right, 40);
    EXPECT_EQ(client.bottom, 30);
    const RECT beyond{30, 30, 70, 60};
    table.Init(small.get(), &beyond, KVFTC_FLAG_BITMAPSIZE);
    table.GetClientRect(&client);
    EXPECT_EQ(client.right, 40);
    EXPECT_EQ(table.GetPicture().Width(), 40);
    EXPECT_EQ(table.GetSourceRect().right, 40);
    EXPECT_FALSE(table.SetPicturePart(nullptr, &part)); // no picture: nothing fits
}

TEST_F(FarbTafelTest, RangesRefuseEqualEndsAndAnEmptyAreaChangesNothing)
{
    EXPECT_FALSE(table.SetXRange(5, 5));
    EXPECT_FALSE(table.SetYRange(-1, -1));
    EXPECT_TRUE(table.SetXRange(100, -100)); // reversed ranges are fine
    EXPECT_TRUE(table.SetYRange(0, 10));
    Button(true, 0, 255);
    Button(false, 0, 255);
    EXPECT_EQ(table.GetXValue(), 100);
    EXPECT_EQ(table.GetYValue(), 0);
    table.SetValues(-100, 10);
    EXPECT_EQ(table.GetCursor().x, 256);
    EXPECT_EQ(table.GetCursor().y, 0);

    // A window of no size: clicks and value changes leave everything as it was.
    table.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER);
    parent.log.clear();
    table.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
    table.SendMessage(WM_LBUTTONUP, 0, 0);
    kvtest::Pump();
    EXPECT_EQ(table.GetXValue(), -100);
    EXPECT_EQ(Messages(), 0);
    table.SetValues(0, 5);
    EXPECT_EQ(table.GetCursor().x, 0);
}

} // namespace
