// The fader's value model, images and messages: value and pixel both ways, notifications, the
// track-bar messages, the forwarded wheel, thumb sizes, cut thumb frames and generated images.
#include "KVControlTest.h"

#include "kvgui/Controls/KVFader.h"
#include "kvgui/Controls/KVFaderInternal.h"
#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"

#include <cmath>
#include <vector>

namespace {

// Logs the scroll messages and 0x9019 besides what the shared parent logs.
class ScrollParentFaderModel : public kvtest::ParentWindow {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_HSCROLL || message == WM_VSCROLL)
            log.push_back({message, wParam, lParam});
        return ParentWindow::WindowProc(message, wParam, lParam);
    }
};

// Keeps position and orientation flag of each notification as a pair, in the order of the calls.
class Positions : public CKV_FaderListener {
public:
    void OnFaderPosition(CKV_Sender*, int pos, int horizontal) override { calls.push_back({pos, horizontal}); }
    std::vector<std::pair<int, int>> calls;
};

class FaderModel : public kvtest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(parent.Make(100, 100, 400, 300));
    }
    // A fader window at (10, 10) of the parent.
    void Make(CKV_Fader& fader, int width, int height, DWORD flags, int max = 100, int def = 50, int pos = 20)
    {
        ASSERT_TRUE(fader.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 10, 10 + width, 10 + height}, &parent, 5));
        fader.Init(5, max, def, pos, &parent, flags, 0);
    }
    // Gives the fader a one-coloured thumb under index 2. Its size matters to the mapping, because
    // the track begins and ends half a thumb inside the client area.
    void Thumb(CKV_Fader& fader, int width, int height)
    {
        auto thumb = kvtest::Solid(width, height, RGB(200, 0, 0));
        const RECT all{0, 0, width, height};
        ASSERT_TRUE(fader.SetBitmap(2, thumb.get(), &all));
    }
    // Pumps before counting, so that posted messages have reached the log. A test that then reads
    // parent.log by index relies on this pump.
    int ScrollCount(UINT message)
    {
        kvtest::Pump();
        int n = 0;
        for (const kvtest::Logged& l : parent.log)
            n += l.message == message;
        return n;
    }

    ScrollParentFaderModel parent;
};

TEST_F(FaderModel, ValueAndPixelBothWays)
{
    struct Case {
        const char* name;
        DWORD flags;
        int width, height, minimum, maximum;
        int value, pixel;   // value -> pixel
        double dragPixel;
        int dragValue;      // pixel -> value
    };
    // Thumb 10 x 10: the track runs from 5 to length - 5.
    const Case cases[] = {
        {"horizontal, minimum", KVF_HORIZONTAL, 210, 20, 0, 100, 0, 5, 5.0, 0},
        {"horizontal, middle", KVF_HORIZONTAL, 210, 20, 0, 100, 50, 105, 105.0, 50},
        {"horizontal, shifted range", KVF_HORIZONTAL, 210, 20, -100, 100, 0, 105, 155.0, 50},
        {"vertical, minimum at the bottom", 0, 20, 210, 0, 100, 0, 205, 205.0, 0},
        {"vertical, maximum at the top", 0, 20, 210, 0, 100, 100, 5, 5.0, 100},
        {"vertical, quarter", 0, 20, 210, 0, 100, 25, 155, 55.0, 75},
        {"equal ends: the track end and the maximum", KVF_HORIZONTAL, 210, 20, 40, 40, -7, 205, 17.0, 40},
        {"equal ends, vertical", 0, 20, 210, 40, 40, 1000, 205, 150.0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKV_Fader fader;
        Make(fader, c.width, c.height, c.flags);
        Thumb(fader, 10, 10);
        // The range is set after the thumb, and the default is put at the minimum so that it is
        // within the range in each case.
        fader.SetRange(c.minimum, c.maximum, c.minimum);
        EXPECT_EQ(fader.ValueToPixel(c.value), c.pixel);
        EXPECT_EQ(fader.PixelToValue(c.dragPixel), c.dragValue);
    }
}

TEST_F(FaderModel, SetPosClampsNotifiesOnceAndIgnoresTheSameValue)
{
    CKV_Fader fader;
    Make(fader, 210, 20, KVF_HORIZONTAL);
    Positions positions;
    fader.AddListener(&positions);
    // 500 is cut to 100 and reported once. The second call changes nothing and so reports nothing,
    // and the third moves to 0 without notification, which leaves one call in all.
    fader.SetPos(500, true, false);
    EXPECT_EQ(fader.GetPos(), 100);
    fader.SetPos(100, true, false);
    fader.SetPos(-3, false, false);
    EXPECT_EQ(fader.GetPos(), 0);
    ASSERT_EQ(positions.calls.size(), 1u);
    EXPECT_EQ(positions.calls[0], std::make_pair(100, 1));
    EXPECT_EQ(ScrollCount(WM_HSCROLL), 1);
    // The position is in the high word and the code in the low word, while lParam names the
    // fader's window, as with a standard scroll bar control.
    EXPECT_EQ(parent.log[0].wParam, MAKEWPARAM(SB_THUMBPOSITION, 100));
    EXPECT_EQ(parent.log[0].lParam, reinterpret_cast<LPARAM>(fader.GetSafeHwnd()));
}

TEST_F(FaderModel, PositionTravelsCutInTheMessageAndWholeToListeners)
{
    struct Case {
        DWORD flags;
        int position;
        UINT message;
        int horizontal;
    };
    const Case cases[] = {
        {KVF_HORIZONTAL, 70000, WM_HSCROLL, 1},
        {KVF_HORIZONTAL | KVF_ALWAYS_VSCROLL, -5, WM_VSCROLL, 0},
        {0, 65535, WM_VSCROLL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // The parent is shared by the cases, so its log is emptied to make index 0 the message of
        // this case.
        parent.log.clear();
        CKV_Fader fader;
        Make(fader, 210, 20, c.flags | KVF_SEND_MESSAGES);
        // SetPos clamps, so the range must reach from below -5 to above 70000 for the test
        // positions to arrive unchanged.
        fader.SetRange(-100, 100000, 0);
        Positions positions;
        fader.AddListener(&positions);
        fader.SetPos(c.position, true, false);
        ASSERT_EQ(positions.calls.size(), 1u);
        EXPECT_EQ(positions.calls[0], std::make_pair(c.position, c.horizontal));
        // With KVF_SEND_MESSAGES the message is in the log as soon as SetPos returns, so there is
        // no pump here.
        ASSERT_EQ(parent.log.size(), 1u);
        EXPECT_EQ(parent.log[0].message, c.message);
        // The high word holds 16 bits: 70000 arrives as 70000 - 65536 = 4464 and -5 as 65531. A
        // receiver that needs the whole value has to use the listener.
        EXPECT_EQ(HIWORD(parent.log[0].wParam), static_cast<WORD>(c.position & 0xFFFF));
    }
}

TEST_F(FaderModel, DisabledMessagesStillTellListeners)
{
    CKV_Fader fader;
    Make(fader, 210, 20, KVF_HORIZONTAL | KVF_DISABLE_MESSAGES);
    Positions positions;
    fader.AddListener(&positions);
    // Step moves relative to the current position, 20 + 7 = 27, and notifies. The flag silences
    // the parent window but not the listeners.
    fader.Step(7);
    EXPECT_EQ(fader.GetPos(), 27);
    EXPECT_EQ(positions.calls.size(), 1u);
    EXPECT_EQ(ScrollCount(WM_HSCROLL), 0);
}

TEST_F(FaderModel, TrackBarMessagesOnlyWhenAccepted)
{
    CKV_Fader plain, accepting;
    Make(plain, 210, 20, KVF_HORIZONTAL);
    Make(accepting, 210, 20, KVF_HORIZONTAL | KVF_ACCEPT_TBMESSAGES);
    Positions positions;
    accepting.AddListener(&positions);
    // Without KVF_ACCEPT_TBMESSAGES the message is answered with 0 and changes nothing.
    EXPECT_EQ(plain.SendMessage(TBM_SETPOS, TRUE, 60), 0);
    EXPECT_EQ(plain.GetPos(), 20);

    EXPECT_EQ(accepting.SendMessage(TBM_GETPOS), 20);
    EXPECT_EQ(accepting.SendMessage(TBM_SETPOS, FALSE, 60), 1);
    EXPECT_EQ(accepting.GetPos(), 60);
    EXPECT_EQ(positions.calls.size(), 1u) << "a changed position notifies";
    EXPECT_EQ(accepting.SendMessage(TBM_SETPOS, TRUE, 60), 1);
    EXPECT_EQ(positions.calls.size(), 1u) << "an unchanged position sends nothing";

    // The two ends travel as 16-bit words in lParam. The minimum -20 is sent as 65516 and must be
    // read back as a signed value.
    EXPECT_EQ(accepting.SendMessage(TBM_SETRANGE, TRUE, MAKELPARAM(static_cast<WORD>(-20), 20)), 1);
    EXPECT_EQ(accepting.SendMessage(TBM_GETRANGEMIN), -20);
    EXPECT_EQ(accepting.SendMessage(TBM_GETRANGEMAX), 20);
    EXPECT_EQ(accepting.GetPos(), 60) << "the range does not clamp the position";
    // Equal ends are answered with 1 like a valid range, but the range stays at -20 to 20. The
    // return value therefore does not tell whether the range was taken.
    EXPECT_EQ(accepting.SendMessage(TBM_SETRANGE, TRUE, MAKELPARAM(30, 30)), 1);
    EXPECT_EQ(accepting.GetMin(), -20);
    EXPECT_EQ(accepting.GetMax(), 20);
    EXPECT_EQ(accepting.SendMessage(TBM_SETPAGESIZE, 0, 7), 1);
    EXPECT_EQ(accepting.SendMessage(TBM_GETPAGESIZE), 7);
}

TEST_F(FaderModel, ForwardedWheelStepsByTenOrOneWithShift)
{
    CKV_Fader fader;
    Make(fader, 210, 20, KVF_HORIZONTAL);
    // The wheel delta is in the low word of wParam, unlike WM_MOUSEWHEEL, which has it in the high
    // word. One notch of 120 is 10 units, so 20 becomes 30.
    EXPECT_EQ(fader.SendMessage(KV_MSG_FORWARDED_WHEEL, static_cast<WORD>(120)), 1);
    EXPECT_EQ(fader.GetPos(), 30);
    // The cast turns -120 into the word 65416, which the fader has to read as signed. Two notches
    // lead from 30 to 10.
    fader.SendMessage(KV_MSG_FORWARDED_WHEEL, static_cast<WORD>(-120));
    fader.SendMessage(KV_MSG_FORWARDED_WHEEL, static_cast<WORD>(-120));
    EXPECT_EQ(fader.GetPos(), 10);
    // The step size follows the Shift state, so the key is injected and pumped before the wheel
    // message is sent.
    lwplatform::InjectKey(VK_SHIFT, true);
    kvtest::Pump();
    fader.SendMessage(KV_MSG_FORWARDED_WHEEL, static_cast<WORD>(-120));
    EXPECT_EQ(fader.GetPos(), 9);
    lwplatform::InjectKey(VK_SHIFT, false);
    kvtest::Pump();
    fader.SendMessage(KV_MSG_FORWARDED_WHEEL, static_cast<WORD>(-120));
    EXPECT_EQ(fader.GetPos(), 0) << "clamped to the minimum";
}

TEST_F(FaderModel, ThumbSizePercentOnlyForProportionalThumbs)
{
    CKV_Fader plain, proportional;
    Make(plain, 210, 20, KVF_HORIZONTAL);
    Make(proportional, 210, 20, KVF_HORIZONTAL | KVF_GADGETFADER);
    // A fader without KVF_GADGETFADER ignores the percentage and goes on answering -1.
    plain.SetThumbSizePercent(50);
    EXPECT_EQ(plain.GetThumbSizePercent(), -1.0f);
    struct Case {
        float percent;
        float stored;
        int width;
    };
    // Percentages are limited to 0 to 100, and a value that is not a number becomes 0. The width
    // is that share of the 210 pixels but at least 10: 50 gives 105, while 2 would give 4 and is
    // raised to 10. The stored percentage keeps the 2.
    const Case cases[] = {{150, 100, 210}, {50, 50, 105}, {-4, 0, 10}, {std::nanf(""), 0, 10}, {2, 2, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        proportional.SetThumbSizePercent(c.percent);
        EXPECT_EQ(proportional.GetThumbSizePercent(), c.stored);
        EXPECT_EQ(proportional.GetThumbWidth(), c.width);
    }
}

TEST_F(FaderModel, SetBitmapChecksTheRectangleFirst)
{
    CKV_Fader fader;
    Make(fader, 210, 20, KVF_HORIZONTAL);
    auto picture = kvtest::Solid(30, 20, RGB(1, 2, 3));
    EXPECT_FALSE(fader.SetBitmap(0, picture.get(), nullptr)) << "no rectangle stored yet";
    // One pixel wider than the 30-pixel picture, which is enough to be refused.
    const RECT outside{0, 0, 31, 20};
    EXPECT_FALSE(fader.SetBitmap(0, picture.get(), &outside));
    const RECT inside{5, 0, 25, 20};
    // An accepted rectangle is remembered, so the later call without one can succeed. The image
    // has the size of the cut, 25 - 5 = 20.
    ASSERT_TRUE(fader.SetBitmap(0, picture.get(), &inside));
    EXPECT_EQ(fader.GetImage(0)->Width(), 20);
    EXPECT_TRUE(fader.SetBitmap(0, picture.get(), nullptr)) << "the stored rectangle";
    // A null picture empties the image and counts as success.
    EXPECT_TRUE(fader.SetBitmap(0, nullptr, nullptr));
    EXPECT_TRUE(fader.GetImage(0)->IsEmpty());
    EXPECT_TRUE(fader.SetBitmap(9, picture.get(), &outside)) << "other indexes do nothing";
}

TEST_F(FaderModel, CreateWithBitmapsCutsThreeThumbFrames)
{
    // Frames of 20 x 12 in three colours, side by side or stacked.
    const COLORREF colours[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    for (bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal);
        // Three frames of 20 x 12 make a strip of 60 x 12 side by side or 20 x 36 stacked. The
        // fader's orientation flag tells which way it is cut.
        const int w = horizontal ? 60 : 20, h = horizontal ? 12 : 36;
        CKV_DIB strip;
        strip.Create(w, h, 24, 0);
        for (int frame = 0; frame < 3; ++frame) {
            auto piece = kvtest::Solid(20, 12, colours[frame]);
            piece->CopyTo(&strip, horizontal ? frame * 20 : 0, horizontal ? 0 : frame * 12);
        }
        auto background = kvtest::Solid(60, 36, RGB(9, 9, 9));
        CKV_Fader fader;
        ASSERT_TRUE(fader.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 10, 230, 40}, &parent, 5));
        ASSERT_TRUE(fader.CreateWithBitmaps(5, 100, 50, 20, &parent, background.get(), &strip,
                                            horizontal ? KVF_HORIZONTAL : 0, 0, 0, 20, 12, 20, 12, 0));
        for (int frame = 0; frame < 3; ++frame) {
            // The thumb frames are kept under the indexes 2, 3 and 4, in the order of the strip.
            const CKV_DIB* image = fader.GetImage(2 + frame);
            ASSERT_EQ(image->Width(), 20);
            ASSERT_EQ(image->AbsHeight(), 12);
            // Pixel (10, 6) is the middle of a frame, so a cut shifted by half a frame or a
            // swapped order shows up as a wrong colour.
            EXPECT_EQ(image->GetPixelColor(10, 6), colours[frame]) << frame;
        }
        EXPECT_EQ(fader.GetThumbWidth(), 20);
        EXPECT_EQ(fader.GetThumbHeight(), 12);
    }
}

TEST_F(FaderModel, GeneratedImagesAtTheWindowSize)
{
    // A source whose left cap is red, the filler column green and the right cap blue.
    CKV_DIB source;
    source.Create(30, 8, 24, 0);
    kvtest::Solid(10, 8, RGB(255, 0, 0))->CopyTo(&source, 0, 0);
    kvtest::Solid(10, 8, RGB(0, 255, 0))->CopyTo(&source, 10, 0);
    kvtest::Solid(10, 8, RGB(0, 0, 255))->CopyTo(&source, 20, 0);
    const RECT part{0, 0, 30, 8};
    struct Case {
        int width;
        bool made;
    };
    // The red and blue parts are 10 pixels wide each, so 20 is the least width that holds both. At
    // 19 no image is made.
    for (const Case c : {Case{200, true}, Case{20, true}, Case{19, false}, Case{4, false}}) {
        SCOPED_TRACE(c.width);
        CKV_Fader fader;
        Make(fader, c.width, 8, KVF_HORIZONTAL | KVF_GENERIC_GRAPHICS);
        // The type has to be set before the picture, because SetBitmap generates the image and its
        // result tells whether that worked.
        fader.SetGeneric(nullptr, KVF_GENERIC_HORIZONTAL);
        EXPECT_EQ(fader.SetBitmap(0, &source, &part), c.made);
        const CKV_DIB* image = fader.GetImage(0);
        if (!c.made) {
            // A failed generation leaves no partly built image behind.
            EXPECT_TRUE(image->IsEmpty());
            continue;
        }
        ASSERT_EQ(image->Width(), c.width);
        EXPECT_EQ(image->GetPixelColor(0, 4), RGB(255, 0, 0));
        EXPECT_EQ(image->GetPixelColor(c.width - 1, 4), RGB(0, 0, 255));
        // At a width of 20 the caps meet and there is no filler to look at.
        if (c.width > 20) {
            EXPECT_EQ(image->GetPixelColor(c.width / 2, 4), RGB(0, 255, 0));
        }
    }
}

TEST_F(FaderModel, DefaultMarkOfAVerticalTrack)
{
    // Rows: 4 of top cap (red), filler (green), 2 of mark (white) cut at B.left = 5, filler, 4 of
    // bottom cap (blue).
    CKV_DIB source;
    source.Create(6, 14, 24, 0);
    kvtest::Solid(6, 4, RGB(255, 0, 0))->CopyTo(&source, 0, 0);
    kvtest::Solid(6, 6, RGB(0, 255, 0))->CopyTo(&source, 0, 4);
    // Painted over the green rows 4 to 9, so it has to come after them. Green is left above the
    // mark in row 4 and below it in rows 7 to 9.
    kvtest::Solid(6, 2, RGB(255, 255, 255))->CopyTo(&source, 0, 5);
    kvtest::Solid(6, 4, RGB(0, 0, 255))->CopyTo(&source, 0, 10);
    const RECT part{0, 0, 6, 14};
    // The members are not used as edges here: left is the first row of the mark, top the height of
    // the upper cap, right the height of the mark and bottom the height of the lower cap.
    const RECT borders{5, 4, 2, 4};  // mark rows 5..7, caps of 4
    struct Case {
        int minimum, maximum, defaultValue;
        int markTop;  // row of the mark from the top in a 104-row image
    };
    // The mark has 104 - 2 = 102 rows to travel, counted from the bottom. Default 0 would put its
    // top at row 102 and default 100 at row 0; the caps of 4 hold it at 98 and 4.
    const Case cases[] = {
        {0, 100, 50, 104 - 51 - 2},  // u = 50 * 102 / 100 = 51
        {0, 100, 0, 104 - 4 - 2},    // kept above the bottom cap
        {0, 100, 100, 4},            // kept below the top cap
        {30, 30, 30, 104 - 4 - 2},   // equal ends: at the bottom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defaultValue);
        CKV_Fader fader;
        Make(fader, 6, 104, KVF_GENERIC_GRAPHICS);
        fader.SetRange(c.minimum, c.maximum, c.defaultValue);
        fader.SetGeneric(&borders, KVF_GENERIC_VDEFAULT);
        ASSERT_TRUE(fader.SetBitmap(0, &source, &part));
        const CKV_DIB* image = fader.GetImage(0);
        ASSERT_EQ(image->AbsHeight(), 104);
        EXPECT_EQ(image->GetPixelColor(3, 0), RGB(255, 0, 0));
        EXPECT_EQ(image->GetPixelColor(3, 103), RGB(0, 0, 255));
        EXPECT_EQ(image->GetPixelColor(3, c.markTop), RGB(255, 255, 255));
        EXPECT_EQ(image->GetPixelColor(3, c.markTop + 1), RGB(255, 255, 255));
        // With the two rows above found white, this and the next check fix the height of the mark
        // at exactly 2 rows.
        EXPECT_NE(image->GetPixelColor(3, c.markTop - 1), RGB(255, 255, 255));
        EXPECT_NE(image->GetPixelColor(3, c.markTop + 2), RGB(255, 255, 255));
    }
    CKV_Fader tooSmall;
    // Caps of 4 and 4 and a mark of 2 need 10 rows, one more than this window has.
    Make(tooSmall, 6, 9, KVF_GENERIC_GRAPHICS);
    tooSmall.SetGeneric(&borders, KVF_GENERIC_VDEFAULT);
    EXPECT_FALSE(tooSmall.SetBitmap(0, &source, &part));
}

TEST_F(FaderModel, ApplyTemplateTakesTheValuesInOrder)
{
    FaderTemplate t;
    // The option bits say which parts of the template are used: here the window is created, the
    // values are set, and the thumb picture and its margins are taken over.
    t.options = KVF_OPT_CREATE | KVF_OPT_INIT | KVF_OPT_THUMBDIB | KVF_OPT_THUMBMARGINS;
    t.style = WS_CHILD | WS_VISIBLE;
    t.rect = RECT{5, 6, 215, 26};
    t.flags = KVF_HORIZONTAL | KVF_ACCEPT_TBMESSAGES;
    t.values[0] = 0;
    t.values[1] = 100;
    t.values[2] = 50;
    t.values[3] = 50;
    auto thumb = kvtest::Solid(10, 10, RGB(1, 1, 1));
    // The template holds a plain pointer, so the picture has to live at least until ApplyTemplate
    // has run.
    t.thumbDib = thumb.get();
    t.thumbPlacement = RECT{0, 0, 10, 10};
    t.thumbMargins = RECT{3, 0, 3, 0};
    CKV_Fader fader;
    ASSERT_TRUE(fader.ApplyTemplate(&parent, 77, &t));
    EXPECT_EQ(fader.GetDlgCtrlID(), 77);
    EXPECT_EQ(fader.GetMax(), 100);
    EXPECT_EQ(fader.GetDefault(), 50);
    EXPECT_EQ(fader.GetPos(), 50);
    // The track begins after half the thumb and the left margin: 5 + 3 = 8.
    EXPECT_EQ(fader.ValueToPixel(0), 8);
    CKV_Fader missing;
    t.options = KVF_OPT_SUBCLASS;
    // Subclassing needs an existing child window, and the parent has none with the id 999. A null
    // parent fails as well.
    EXPECT_FALSE(missing.ApplyTemplate(&parent, 999, &t));
    EXPECT_FALSE(missing.ApplyTemplate(nullptr, 77, &t));
}

TEST(FaderFineSpeed, ThreeValueUnitsMoveOneUnitPerSecond)
{
    // 100 units over 200 pixels: 3 units are 6 pixels.
    const double r = kvfader::ValuePerPixel(0, 100, 200);
    EXPECT_DOUBLE_EQ(r, 0.5);
    EXPECT_DOUBLE_EQ(kvfader::FineSpeed(6, r, 200, 200), 1.0);
    // The sign of the distance gives the direction; the size of the speed is the same both ways.
    EXPECT_DOUBLE_EQ(kvfader::FineSpeed(-6, r, 200, 200), -1.0);
    EXPECT_GT(kvfader::FineSpeed(100, r, 200, 200), 1.0);
    // About the whole track away: about the whole range per second.
    EXPECT_NEAR(kvfader::FineSpeed(200, r, 200, 200), 100.0, 10.0);
    struct Case {
        const char* name;
        int minimum, maximum, width;
    };
    // None of these has a usable scale. The speed must then be exactly 0, and since a NaN compares
    // unequal to 0.0, a division by zero that slipped through would fail the check too.
    const Case degenerate[] = {
        {"equal ends", 5, 5, 200}, {"reversed range", 100, 0, 200}, {"client of 3", 0, 100, 3}, {"no client", 0, 100, 0}};
    for (const Case& c : degenerate) {
        SCOPED_TRACE(c.name);
        const double perPixel = kvfader::ValuePerPixel(c.minimum, c.maximum, c.width);
        EXPECT_EQ(kvfader::FineSpeed(40, perPixel, c.width, c.width), 0.0);
    }
}

} // namespace

namespace {

TEST_F(FaderModel, ValuesFarOutsideTheRangeMapWithinThePixelLimit)
{
    CKV_Fader fader;
    Make(fader, 210, 20, KVF_HORIZONTAL);
    // A range of one unit stretches each unit over the whole track, so INT32_MAX times 200 pixels
    // is far more than an int can hold.
    fader.SetRange(0, 1, 0);
    fader.SetControlValue(2.0e9f, 0, 0);
    const RECT huge{INT32_MAX, 0, INT32_MAX, 0};
    fader.SetThumbMargins(&huge);
    for (int value : {INT32_MAX, INT32_MIN, 0}) {
        // 1 << 28 is 268435456. The bound leaves room to add or subtract thumb and margin sizes
        // without leaving the range of an int.
        EXPECT_LE(std::abs(fader.ValueToPixel(value)), 1 << 28) << value;
    }
    const RECT t = fader.GetThumbRect();
    EXPECT_LE(t.left, 1 << 28);
    kvtest::Canvas canvas(210, 20);
    // There is no pixel to check here; painting with these extreme values just has to come to an
    // end.
    fader.PaintTo(&canvas.dc);

    // A proportional thumb measures the track less margins of any size.
    CKV_Fader proportional;
    Make(proportional, 210, 20, KVF_HORIZONTAL | KVF_GADGETFADER);
    // Strongly negative margins make the track longer instead of shorter, so only the lower limit
    // of the thumb is checked.
    const RECT wide{INT32_MIN, 0, INT32_MIN, 0};
    proportional.SetThumbMargins(&wide);
    proportional.SetThumbSizePercent(50);
    EXPECT_GE(proportional.GetThumbWidth(), 10);
    proportional.SetThumbMargins(&huge);
    proportional.SetThumbSizePercent(50);
    EXPECT_EQ(proportional.GetThumbWidth(), 10) << "no room: the least thumb";
}

} // namespace

namespace {

TEST_F(FaderModel, NinePartGenerationSizes)
{
    // One colour throughout, so the centre pixel is the same whether the middle part is scaled or
    // tiled. The size is what tells the cases apart.
    auto source = kvtest::Solid(30, 8, RGB(20, 40, 60));
    const RECT part{0, 0, 30, 8};
    const RECT borders{5, 2, 5, 2};
    struct Case {
        const char* name;
        DWORD flags;
        int type;
        bool made;
        int width, height;
    };
    // The window is 200 x 30 and the picture 30 x 8. KVF_BACKBITMAPSIZE keeps the picture's size
    // across the track, 8 for the horizontal and 30 for the vertical fader, while the length still
    // follows the window.
    const Case cases[] = {
        {"scaled to the window", KVF_HORIZONTAL | KVF_GENERIC_GRAPHICS, KVF_GENERIC_GENERATE, true, 200, 30},
        {"tiled", KVF_HORIZONTAL | KVF_GENERIC_GRAPHICS, KVF_GENERIC_GENERATETILED, true, 200, 30},
        {"horizontal keeps the picture's height", KVF_HORIZONTAL | KVF_GENERIC_GRAPHICS | KVF_BACKBITMAPSIZE,
         KVF_GENERIC_GENERATE, true, 200, 8},
        {"vertical keeps the picture's width", KVF_GENERIC_GRAPHICS | KVF_BACKBITMAPSIZE, KVF_GENERIC_GENERATE, true,
         30, 30},
        {"unknown type", KVF_HORIZONTAL | KVF_GENERIC_GRAPHICS, 7, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKV_Fader fader;
        Make(fader, 200, 30, c.flags);
        fader.SetGeneric(&borders, c.type);
        EXPECT_EQ(fader.SetBitmap(0, source.get(), &part), c.made);
        // For the refused type both sizes are expected to be 0, so this also checks that the image
        // stayed empty.
        EXPECT_EQ(fader.GetImage(0)->Width(), c.width);
        EXPECT_EQ(fader.GetImage(0)->AbsHeight(), c.height);
        if (c.made) {
            EXPECT_EQ(fader.GetImage(0)->GetPixelColor(c.width / 2, c.height / 2), RGB(20, 40, 60));
        }
    }
}

} // namespace
