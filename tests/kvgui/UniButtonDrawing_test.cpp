// The skinned button's drawing: the face for each look, focus frames, the centred marker, the 3-D
// caption, a button too small to paint, the per-state text formats, and the composition into a
// skinned dialog's back buffer.
#include "KVControlTest.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVUniButton.h"

#include <QImage>

#include <functional>

namespace {

using kvtest::Canvas;
using kvtest::ComposingDialog;
using kvtest::ParentWindow;
using kvtest::Solid;

// Each picture gets its own colour, so a single pixel tells which face was painted. The blue also
// fixes two other expected values here: the grey 96 of the disabled look is the mean of its
// channels, and 0x005AC8 is the same colour read back from a QImage. Changing it means changing
// both.
constexpr COLORREF kBlueUniButtonDrawing = RGB(0, 90, 200), kRedUniButtonDrawing = RGB(220, 0, 0), kGreenUniButtonDrawing = RGB(0, 160, 0),
                   kYellow = RGB(250, 220, 0), kPurple = RGB(120, 0, 140), kFrame = RGB(255, 40, 40);

// Tells whether the button went through its own drawing, which pixels alone cannot show when the
// new face has the old colour. The composition tests use it to separate a change that is only
// noted from one already drawn.
class DrawCounter : public CKV_UniButtonListener {
public:
    void OnButtonDraw(CKV_Sender*, CDC*, const RECT*) override { ++draws; }
    int draws = 0;
};

// The buttons are mostly locals of the test bodies, so they are destroyed before the parent window
// and the standard picture held here. That order matters because SetImages is given a plain
// pointer to the picture.
class UniButtonDrawing : public kvtest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without
        // its parent window.
        ASSERT_TRUE(parent.Make(100, 100, 300, 200));
    }
    // The window has no border style, so its client area is exactly width by height, and tests can
    // draw into a Canvas of the same size. Pictures other than the standard one are added by the
    // tests afterwards with SetImage.
    void Make(CKV_UniButton& button, int width, int height, DWORD flags = 0, DWORD xflags = 0,
              const char* caption = "")
    {
        ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{10, 10, 10 + width, 10 + height},
                                  &parent, 3));
        KVButtonImages images;
        images.id = 3;
        images.caption = caption;
        images.flags = flags;
        images.extendedFlags = xflags;
        images.standard = standard.get();
        button.SetImages(images);
    }
    ParentWindow parent;
    // Larger than the buttons that Make builds but of one colour, so the expected pixels do not
    // depend on whether the face is cropped or scaled to fit.
    std::unique_ptr<CKV_DIB> standard = Solid(100, 60, kBlueUniButtonDrawing);
};

// Each case loads the pictures, puts the button into one look and reads two pixels of the result:
// the centre names the picture used, the corner shows whether the face looks sunken.
TEST_F(UniButtonDrawing, FaceFollowsTheLook)
{
    auto pressed = Solid(100, 60, kRedUniButtonDrawing);
    auto disabled = Solid(100, 60, kGreenUniButtonDrawing);
    auto hover = Solid(100, 60, kYellow);
    auto state = Solid(100, 60, kPurple);
    // The sum is 290 and 290 / 3 is 96.67, so this value rests on the fraction being dropped;
    // rounding would give 97.
    const COLORREF grey = RGB(96, 96, 96); // (0 + 90 + 200) / 3
    // The two picture flags decide whether slots 5 (pressed) and 6 (disabled) are filled. Leaving
    // one empty tests the fallback: a sunken standard face for a press, a grey one for a disabled
    // button.
    struct Case {
        const char* name;
        bool pressedPicture;
        bool disabledPicture;
        DWORD xflags;
        std::function<void(CKV_UniButton&)> look;
        COLORREF centre;
        bool sunken;
    };
    const Case cases[] = {
        {"normal", true, true, 0, [](CKV_UniButton&) {}, kBlueUniButtonDrawing, false},
        {"disabled picture", true, true, 0, [](CKV_UniButton& b) { b.EnableWindow(FALSE); }, kGreenUniButtonDrawing, false},
        {"disabled in grey", true, false, 0, [](CKV_UniButton& b) { b.EnableWindow(FALSE); }, grey, false},
        {"disabled checked", true, true, 0,
         [](CKV_UniButton& b) {
             // Slot 6 is green and slot 3 purple. The purple expected here shows that a checked
             // button, once disabled, takes the second of the two slots, while the unchecked case
             // above stays with slot 6.
             ASSERT_TRUE(b.SetDisabledImages(6, 3));
             b.SetCheck(true, false);
             b.EnableWindow(FALSE);
         },
         kPurple, false},
        {"pressed picture", true, true, 0, [](CKV_UniButton& b) { b.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)); },
         kRedUniButtonDrawing, false},
        {"pressed sunken", false, true, 0,
         [](CKV_UniButton& b) { b.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)); }, kBlueUniButtonDrawing, true},
        {"hover", true, true, 0, [](CKV_UniButton& b) { b.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5)); }, kYellow, false},
        {"pressed state picture", true, true, KVB_XFLG_USESTATEDIBS,
         [](CKV_UniButton& b) {
             // Slot 5 still holds the red pressed picture, so purple proves that with
             // KVB_XFLG_USESTATEDIBS the image state wins over it during a press. The last case
             // sets state 5 without that flag and must keep the blue face.
             b.SetImageState(3);
             b.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
         },
         kPurple, false},
        {"state 5 keeps the face", true, true, 0, [](CKV_UniButton& b) { b.SetImageState(5); }, kBlueUniButtonDrawing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new button for each case, together with the ReleaseCapture at the end of the loop,
        // keeps a press, a check or a disabled state from leaking into the next case.
        CKV_UniButton button;
        Make(button, 40, 20, 0, c.xflags);
        if (c.pressedPicture) {
            ASSERT_TRUE(button.SetImage(5, pressed.get(), nullptr));
        }
        if (c.disabledPicture) {
            ASSERT_TRUE(button.SetImage(6, disabled.get(), nullptr));
        }
        // The state and hover pictures are loaded in every case, so the cases that expect another
        // colour also prove that these two are not picked without cause.
        ASSERT_TRUE(button.SetImage(3, state.get(), nullptr));
        ASSERT_TRUE(button.SetMouseOverImage(hover.get(), nullptr));
        c.look(button);
        Canvas canvas(40, 20);
        button.DrawButton(&canvas.dc, RECT{0, 0, 40, 20});
        EXPECT_EQ(canvas.Pixel(20, 10), c.centre);
        // The faces are solid, so the corner can differ from the centre only if the face is
        // shifted or an edge is drawn over it. Comparing the two booleans checks both directions:
        // sunken when expected, flat otherwise.
        EXPECT_EQ(canvas.Pixel(0, 0) != c.centre, c.sunken);
        ::ReleaseCapture();
    }
}

// Every border style is drawn twice, without and with the focus. The exact pixel count catches
// stray or missing parts of the frame, and the listed points catch a frame of the right size in
// the wrong place.
TEST_F(UniButtonDrawing, FocusFramesMarkTheCorners)
{
    struct Case {
        const char* name;
        WORD style;
        int corner;
        // Exact number of kFrame pixels. A relative corner of 6 means a sixth of the side: two
        // bars of 10 x 2 and 2 x 6 sharing a 2 x 2 square, 20 + 12 - 4 = 28. An absolute corner of
        // 4 is 4 pixels long: 8 + 8 - 4 = 12. The dotted frame has every second pixel of a
        // one-pixel outline: 30 of 60 at top and bottom, 17 of the remaining 34 on each side.
        int count;
        std::vector<POINT> on;
        std::vector<POINT> off;
    };
    // 60 x 36: a sixth is 10 across and 6 down; bars two pixels thick (28 pixels per corner).
    const Case cases[] = {
        {"default", KVB_BST_DEFAULT, 6, 4 * 28, {{9, 0}, {0, 5}, {59, 35}, {50, 35}, {59, 0}, {0, 35}}, {{10, 0}, {0, 6}, {30, 18}}},
        {"complete", KVB_BST_DEFAULT | KVB_BST_COMPLETE, 6, 2 * 28, {{0, 0}, {59, 35}}, {{59, 0}, {0, 35}}},
        {"absolute", KVB_BST_ABSOLUTE | KVB_BST_FILLSOLID, 4, 4 * 12, {{3, 0}, {0, 3}}, {{4, 0}, {0, 4}}},
        {"relative corners of 0", KVB_BST_DEFAULT, 0, 0, {}, {{0, 0}}},
        {"dotted", KVB_BST_DOTTED, 6, 30 + 30 + 17 + 17, {{1, 0}, {0, 1}}, {{0, 0}, {2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKV_UniButton button;
        Make(button, 60, 36);
        KVButtonBorderStyle border;
        border.style = c.style;
        border.cornerWidth = c.corner;
        border.cornerHeight = c.corner;
        border.color = kFrame;
        button.SetBorderStyle(border);
        // Drawn with the border style already set but before SetFocus, so the count of zero shows
        // that it is the focus that brings the frame.
        Canvas unfocused(60, 36);
        button.DrawButton(&unfocused.dc, RECT{0, 0, 60, 36});
        EXPECT_EQ(unfocused.Count(kFrame), 0);
        button.SetFocus();
        Canvas canvas(60, 36);
        button.DrawButton(&canvas.dc, RECT{0, 0, 60, 36});
        EXPECT_EQ(canvas.Count(kFrame), c.count);
        for (POINT p : c.on)
            EXPECT_EQ(canvas.Pixel(p.x, p.y), kFrame) << p.x << "," << p.y;
        for (POINT p : c.off)
            EXPECT_NE(canvas.Pixel(p.x, p.y), kFrame) << p.x << "," << p.y;
    }
}

// A 10 x 6 picture in a 50 x 20 button leaves (50 - 10) / 2 = 20 at the left and (20 - 6) / 2 = 7
// at the top, hence the rectangle 20, 7, 30, 13 although SetMarker is given only zeros. The
// rectangle is checked before the first drawing, so SetMarker must already have worked it out.
TEST_F(UniButtonDrawing, CentredMarkerTakesThePictureSize)
{
    CKV_UniButton button;
    Make(button, 50, 20);
    auto marker = Solid(10, 6, kGreenUniButtonDrawing);
    ASSERT_TRUE(button.SetImage(8, marker.get(), nullptr));
    button.SetMarker(kRedUniButtonDrawing, 0, 0, 0, 0, KVB_MST_CENTERED);
    const RECT expected{20, 7, 30, 13};
    EXPECT_TRUE(::EqualRect(&button.GetMarkerRect(), &expected));
    Canvas canvas(50, 20);
    button.DrawButton(&canvas.dc, RECT{0, 0, 50, 20});
    // All 10 x 6 = 60 pixels must be the green of the picture, so the red marker colour does not
    // show through while a picture is set.
    EXPECT_EQ(canvas.Count(RECT{20, 7, 30, 13}, kGreenUniButtonDrawing), 60);
    EXPECT_EQ(canvas.Pixel(19, 10), kBlueUniButtonDrawing);
    // Without a picture the rectangle is filled with the marker colour; margins inset the client.
    button.SetImage(8, nullptr, nullptr);
    // Margins of 5 at the sides and 4 above and below leave 50 - 10 = 40 by 20 - 8 = 12 pixels.
    // The count covers the whole canvas, so red outside that rectangle would fail too.
    button.SetMarker(kRedUniButtonDrawing, 5, 4, 5, 4, KVB_MST_MARGINS);
    Canvas filled(50, 20);
    button.DrawButton(&filled.dc, RECT{0, 0, 50, 20});
    EXPECT_EQ(filled.Count(kRedUniButtonDrawing), 40 * 12);
}

// The expected picture is built by hand with the same font and compared pixel by pixel with what
// the button drew, so both the offset and the drawing order are pinned.
TEST_F(UniButtonDrawing, ThreeDCaptionIsAWhiteCopyUnderTheText)
{
    CKV_UniButton button;
    Make(button, 80, 30, KVB_3DTEXT, 0, "Hi");
    button.SetTextColors(RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), static_cast<COLORREF>(-1),
                         static_cast<COLORREF>(-1), false);
    Canvas drawn(80, 30);
    button.DrawButton(&drawn.dc, RECT{0, 0, 80, 30});

    Canvas expected(80, 30, kBlueUniButtonDrawing);
    // The extent and the glyphs depend on the selected font, so the button's own font has to be in
    // the DC before measuring. The previous object is put back before the canvas goes away.
    HGDIOBJ old = expected.dc.SelectObject(reinterpret_cast<HGDIOBJ>(button.SendMessage(WM_GETFONT)));
    expected.dc.SetBkMode(TRANSPARENT);
    const CSize extent = expected.dc.GetTextExtent("Hi");
    // Half of the 80 x 30 canvas less half of the text. The division drops the fraction: an extent
    // of 13 would give 40 - 6 = 34.
    const int x = 40 - extent.cx / 2;
    const int y = 15 - extent.cy / 2;
    // White goes first at the centred position, then black one pixel up and to the left. In the
    // reverse order the white copy would cover parts of the black text.
    expected.dc.SetTextColor(RGB(255, 255, 255));
    expected.dc.TextOut(x, y, "Hi");
    expected.dc.SetTextColor(RGB(0, 0, 0));
    expected.dc.TextOut(x - 1, y - 1, "Hi");
    expected.dc.SelectObject(old);
    // Guards the comparison below: two canvases with no text on them would also be equal.
    EXPECT_GT(drawn.Count(RGB(255, 255, 255)), 0);
    EXPECT_TRUE(drawn.SameAs(expected));
}

TEST_F(UniButtonDrawing, ButtonReachingPastItsWindowPaintsOnlyWhatShows)
{
    // A template may place a button partly left of and above its dialog.
    CKV_UniButton button;
    // Created directly because Make places its buttons at (10, 10). The client area is 264 x 40,
    // but only its part from (64, 30) on lies inside the parent.
    ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE, RECT{-64, -30, 200, 10}, &parent, 3));
    KVButtonImages images;
    images.id = 3;
    images.standard = standard.get();
    button.SetImages(images);
    button.SetFocus();
    button.UpdateWindow();
    // Draws through the window's DC instead of a Canvas, since the clipping against the parent is
    // what is being tested. The rectangle passed is the whole client area, including the part that
    // cannot show.
    HDC dc = ::GetDC(button.GetSafeHwnd());
    CDC wrapper(dc);
    RECT client{};
    button.GetClientRect(&client);
    button.DrawButton(&wrapper, client);
    ::ReleaseDC(button.GetSafeHwnd(), dc);
    lwplatform::PaintPendingWindows();
    const QImage shown = lwplatform::PresentedTopLevelImage(parent.GetSafeHwnd());
    ASSERT_FALSE(shown.isNull());
    // Parent pixel (5, 5) is button pixel (69, 35). QImage keeps red in the high byte and COLORREF
    // in the low one, so the blue is spelt out as 0x005AC8 here; the mask drops the alpha byte.
    EXPECT_EQ(shown.pixel(5, 5) & 0xFFFFFFu, 0x005AC8u);
}

TEST_F(UniButtonDrawing, OnePixelButtonPaintsNothing)
{
    CKV_UniButton button;
    Make(button, 1, 1);
    DrawCounter counter;
    button.AddListener(&counter);
    // The canvas starts green while the face is blue, so a green pixel afterwards means nothing
    // was painted. The counter adds that the listener is not told of a drawing either.
    Canvas canvas(1, 1, kGreenUniButtonDrawing);
    button.DrawButton(&canvas.dc, RECT{0, 0, 1, 1});
    EXPECT_EQ(canvas.Pixel(0, 0), kGreenUniButtonDrawing);
    EXPECT_EQ(counter.draws, 0);
}

// Unlike the face test, one button passes through all looks, so the order of the cases matters.
// The test checks colours only, not which text was drawn.
TEST_F(UniButtonDrawing, StateTextFormatsDrawTheCaptionPerLook)
{
    const COLORREF colours[4] = {RGB(250, 250, 250), RGB(255, 128, 0), RGB(0, 255, 0), RGB(255, 0, 255)};
    CKVMultipleTextFormat formats;
    for (int state = 0; state < 4; ++state) {
        auto* format = new CKVTextFormat;
        format->SetColor(colours[state]);
        ASSERT_TRUE(formats.SetFormat(1, state, format));
    }
    formats.SetText(1, "Label");
    CKV_UniButton button;
    Make(button, 80, 30, 0, KVB_XFLG_MULTIPLETEXTFORMATCONTROL, "caption");
    ASSERT_TRUE(button.SetTextFormats(&formats));
    // A null set is refused, and the formats accepted just before stay in place.
    EXPECT_FALSE(button.SetTextFormats(nullptr));
    ASSERT_NE(button.GetTextFormats(), nullptr);
    // The hover picture has the same blue as the face, so the looks differ on the canvas only
    // through the text colour.
    auto hover = Solid(80, 30, kBlueUniButtonDrawing);
    button.SetMouseOverImage(hover.get(), nullptr);
    struct Case {
        const char* name;
        std::function<void(CKV_UniButton&)> look;
        // The visual state is not the format index: 1 goes with format 0 and 2 with format 1, but
        // hover is 8 with format 2 and disabled is 4 with format 3.
        int visual;
        int colour;
    };
    const Case cases[] = {
        {"normal", [](CKV_UniButton&) {}, 1, 0},
        {"pressed", [](CKV_UniButton& b) { b.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)); }, 2, 1},
        {"hover",
         [](CKV_UniButton& b) {
             // Ends the press left by the previous case; without the release the button would
             // still be pressed when the move arrives.
             b.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
             b.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(6, 6));
         },
         8, 2},
        {"disabled", [](CKV_UniButton& b) { b.EnableWindow(FALSE); }, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.look(button);
        EXPECT_EQ(button.GetVisualState(), c.visual);
        Canvas canvas(80, 30);
        button.DrawButton(&canvas.dc, RECT{0, 0, 80, 30});
        // All four colours are looked for each time, so a leftover from another look fails as
        // surely as a missing caption.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(canvas.Count(colours[i]) > 0, i == c.colour) << i;
    }
}

TEST_F(UniButtonDrawing, ComposingDialogDrawsTheButton)
{
    ComposingDialog dialog;
    ASSERT_TRUE(dialog.Make(50, 50, 200, 100));
    // The buffer has to exist before the first Pump, because the button's first paint is expected
    // to land in it. Dialog pixel (20, 20) is pixel (10, 10) of the button.
    dialog.MakeBackBuffer();
    CKV_UniButton button;
    ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{10, 10, 50, 30}, &dialog, 4));
    auto pressed = Solid(40, 20, kRedUniButtonDrawing);
    KVButtonImages images;
    images.id = 4;
    images.standard = standard.get();
    images.pressed = pressed.get();
    // With KVB_STATUS the button can stay checked, and a checked button shows the pressed picture.
    // That is how SetCheck turns the pixel from blue to red further down.
    images.flags = KVB_STATUS;
    button.SetImages(images);
    kvtest::Pump();
    EXPECT_EQ(::GetPixel(dialog.backBuffer.GetHDC(), 20, 20), kBlueUniButtonDrawing);

    // The button's own paint draws nothing while the dialog composes it.
    DrawCounter counter;
    button.AddListener(&counter);
    button.Invalidate(FALSE);
    button.UpdateWindow();
    EXPECT_EQ(counter.draws, 0);

    // A change of look reaches the dialog's back buffer at the button's next paint.
    button.SetCheck(true, true);
    EXPECT_EQ(counter.draws, 0);
    kvtest::Pump();
    EXPECT_EQ(counter.draws, 1);
    EXPECT_EQ(::GetPixel(dialog.backBuffer.GetHDC(), 20, 20), kRedUniButtonDrawing);
    EXPECT_FALSE(button.IsDirty());

    // No Pump follows, so the dialog must have repainted its background in the buffer by the time
    // ShowWindow returns.
    button.ShowWindow(SW_HIDE);
    EXPECT_EQ(dialog.backgroundRepaints, 1);
    EXPECT_EQ(::GetPixel(dialog.backBuffer.GetHDC(), 20, 20), ComposingDialog::kBackground);

    // Outside a composing dialog the paint draws the button itself.
    dialog.blitting = false;
    button.ShowWindow(SW_SHOW);
    // Set back after ShowWindow, so that a draw caused by showing the button is not counted with
    // the forced paint.
    counter.draws = 0;
    button.Invalidate(FALSE);
    button.UpdateWindow();
    EXPECT_EQ(counter.draws, 1);
}

// A button composed by the dialog, showing kBlueUniButtonDrawing, kRedUniButtonDrawing once checked.
class ComposedButton : public UniButtonDrawing {
protected:
    // Ends with the first composition done and checked, and only then adds the listener, so
    // counter.draws starts at zero in each test. Blits have already happened by then, which is why
    // the tests compare dialog.blits with a value taken beforehand.
    void Compose(DWORD xflags)
    {
        ASSERT_TRUE(dialog.Make(50, 50, 200, 100));
        dialog.MakeBackBuffer();
        ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{10, 10, 50, 30}, &dialog, 4));
        KVButtonImages images;
        images.id = 4;
        images.standard = standard.get();
        images.pressed = pressed.get();
        images.flags = KVB_STATUS;
        images.extendedFlags = xflags;
        button.SetImages(images);
        kvtest::Pump();
        ASSERT_EQ(::GetPixel(dialog.backBuffer.GetHDC(), 20, 20), kBlueUniButtonDrawing);
        button.AddListener(&counter);
    }
    COLORREF Shown() const { return ::GetPixel(dialog.backBuffer.GetHDC(), 20, 20); }
    // Declared before the button, so the button is destroyed first, while its parent still exists.
    ComposingDialog dialog;
    CKV_UniButton button;
    std::unique_ptr<CKV_DIB> pressed = Solid(40, 20, kRedUniButtonDrawing);
    DrawCounter counter;
};

// Check, colour, focus and hover changes in a row only mark the button dirty. One blit and one
// draw at the next paint must cover them all and show the final look.
TEST_F(ComposedButton, BurstOfChangesComposesOnceAtTheNextPaint)
{
    Compose(0);
    const int blits = dialog.blits;
    button.SetCheck(true, true);
    button.SetColor(RGB(1, 2, 3), 1, true);
    button.SendMessage(WM_SETFOCUS, 0, 0);
    button.SendMessage(WM_KILLFOCUS, 0, 0);
    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(dialog.blits, blits);
    EXPECT_TRUE(button.IsDirty());
    kvtest::Pump();
    EXPECT_EQ(dialog.blits, blits + 1);
    EXPECT_EQ(counter.draws, 1);
    EXPECT_EQ(Shown(), kRedUniButtonDrawing);
    EXPECT_FALSE(button.IsDirty());
    // Nothing is left to paint.
    kvtest::Pump();
    EXPECT_EQ(dialog.blits, blits + 1);
}

// With this flag there is no waiting for the paint: the steps run without a Pump, so the
// composition must happen inside the message or call itself. The steps build on each other; the
// last one can return to blue only because the click left the button checked.
TEST_F(ComposedButton, UpdateWindowFlagComposesOncePerMessageOrCall)
{
    Compose(KVB_XFLG_UPDATEWINDOW);
    struct Step {
        const char* name;
        std::function<void(CKV_UniButton&)> act;
        COLORREF shown;
    };
    // A release redraws twice (capture lost, then its own; the status button stays checked);
    // each step reaches the back buffer before it returns, composed once.
    const Step steps[] = {
        {"press", [](CKV_UniButton& b) { b.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)); }, kRedUniButtonDrawing},
        {"release", [](CKV_UniButton& b) { b.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5)); }, kRedUniButtonDrawing},
        {"call", [](CKV_UniButton& b) { b.SetCheck(false, true); }, kBlueUniButtonDrawing},
    };
    for (const Step& step : steps) {
        const int blits = dialog.blits;
        step.act(button);
        EXPECT_EQ(dialog.blits, blits + 1) << step.name;
        EXPECT_EQ(Shown(), step.shown) << step.name;
        EXPECT_FALSE(button.IsDirty()) << step.name;
    }
}

TEST_F(ComposedButton, IconTicksComposeOnlyWhenTheFrameChanges)
{
    Compose(0);
    // The strip is one solid green, so changing the frame does not change any pixel. Composing
    // must therefore follow the frame number, not a comparison of pictures.
    auto strip = Solid(20, 10, kGreenUniButtonDrawing);
    const RECT all{0, 0, 20, 10};
    ASSERT_EQ(button.SetIconBitmap(strip.get(), &all, 2), 1);
    struct Case {
        int last;
        int composes;
    };
    // Frames 0 to 0 (a one-frame cycle) and 0 to 1, five ticks of 20 ms each.
    for (const Case& c : {Case{0, 0}, Case{1, 5}}) {
        // Advancing 100 ms at 20 ms a tick gives five ticks. Between frames 0 and 1 each tick
        // changes the frame, so five compositions; with 0 as first and last frame nothing changes,
        // so none.
        IconAnimationSpec spec;
        spec.Init();
        spec.values[0] = 0;
        spec.values[1] = c.last;
        spec.values[2] = 0; // endless
        spec.values[3] = 0; // wrapping
        spec.values[4] = 20;
        ASSERT_EQ(button.SetIconAnimation(&spec), 1);
        button.StartIconAnimation();
        // Flushes the paint that setting and starting the animation may have left, so that only
        // the ticks count after the baseline is taken.
        kvtest::Pump();
        const int blits = dialog.blits;
        kvtest::Advance(100);
        EXPECT_EQ(dialog.blits - blits, c.composes) << c.last;
        button.StopIconAnimation(0);
        kvtest::Pump();
    }
}

} // namespace
