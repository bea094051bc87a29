// The skinned form kinds (their frames and how they behave) and the frame as painted: borders,
// title bar with its caption, scroll bars and the square between them; screenshots for review.
#include "tests/GUI/SkinFormTestSupport.h"

#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/NcButton.h"

#include <gtest/gtest.h>

#include "tests/support/ScreenshotChecks.h"

#include <QImage>

#include <filesystem>

namespace {

// Adds a screenshot writer to the shared form fixture; the tests that only read pixels do without
// it and go through WindowPixel.
class SkinFormKindsTest : public SkinFormTest {
protected:
    // Paints what is pending first, so the picture shows the window's current state. An empty path
    // means failure, either because the window has no presented image or because the PNG could not
    // be written; callers must check it before using the file. The folder is relative to the
    // working directory and is created on demand.
    static std::filesystem::path Save(HWND window, const char* name)
    {
        lwplatform::PaintPendingWindows();
        const QImage image = lwplatform::PresentedTopLevelImage(window);
        if (image.isNull())
            return {};
        std::filesystem::create_directories("screenshots");
        const std::filesystem::path path = std::filesystem::path("screenshots") / name;
        return image.save(QString::fromStdString(path.string()), "PNG") ? path : std::filesystem::path();
    }
};

COLORREF PixelOfSkinFormKinds(const GBitmap* bitmap, int x, int y)
{
    // Pixels are stored row after row with the bitmap's width as the stride, red in bits 16 to 23.
    // A COLORREF holds red in the lowest byte, so 0x102030 becomes 0x302010. Neither the pointer
    // nor x and y are checked: the caller has to pass a bitmap that exists and a point inside it.
    const std::uint32_t p = bitmap->GetPixels()[y * bitmap->GetWidth() + x];
    return RGB((p >> 16) & 255, (p >> 8) & 255, p & 255);
}

// Puts each kind through the same steps at the same place: which caption buttons exist, what the
// left edge hit-tests as, and whether dragging the title bar moves the window.
TEST_F(SkinFormKindsTest, EachKindHasItsFrame)
{
    const GFormSkin* picture = PictureSkin();
    // Two pixels below the top border, so the press further down lands in the title bar and not on
    // the border.
    const int titleY = picture->GetBorderTop() + 2;
    struct Case {
        const char* name;
        std::unique_ptr<SkinForm> form;
        bool minimize, maximize, resizable, movable;
    };
    // All four forms are built before the first is shown and live until the test ends, as the
    // table owns them. The flags stand in the order minimize, maximize, resizable, movable.
    Case cases[] = {
        {"resize", std::make_unique<ResizeSkinForm>(nullptr), false, true, true, true},
        {"dialog", std::make_unique<DialogSkinForm>(nullptr), false, false, false, true},
        {"scroll", std::make_unique<ScrollSkinForm>(nullptr), false, false, false, false},
        {"picture", std::make_unique<PictureFrameSkinForm>(nullptr, nullptr), false, true, true, true},
    };
    // By reference, because a Case holds a unique_ptr and cannot be copied.
    for (Case& c : cases) {
        SkinForm& form = *c.form;
        EXPECT_EQ(form.GetSkin(), picture) << c.name;
        form.SetBoundsRect(GRect(100, 100, 420, 340));
        form.Show();
        PumpMessages();
        EXPECT_EQ(form.GetMinimizeButton() != nullptr, c.minimize) << c.name;
        EXPECT_EQ(form.GetMaximizeButton() != nullptr, c.maximize) << c.name;
        EXPECT_NE(form.GetCloseButton(), nullptr) << c.name;
        EXPECT_EQ(form.GetIconButton(), nullptr) << c.name;
        // Halfway down the left edge of a window 240 high, away from the corners. HTLEFT lets
        // Windows size the window from there, HTBORDER does not.
        EXPECT_EQ(HitAt(form, 0, 120), c.resizable ? HTLEFT : HTBORDER) << c.name;
        PressAt(form, 150, titleY);
        // The press was given in window coordinates, the move is in screen coordinates. The window
        // stands at (100, 100), so the press was at screen x 250 and the pointer goes to 275: a
        // drag by (25, 15), which takes a movable form to (125, 115).
        MoveToScreen(100 + 150 + 25, 100 + titleY + 15);
        ReleaseAtScreen(100 + 150 + 25, 100 + titleY + 15);
        EXPECT_EQ(form.GetPosition(), c.movable ? GPoint(125, 115) : GPoint(100, 100)) << c.name;
        // The next form is pressed at the same spot, so the two clicks must not count as one
        // double click. Hiding this form then clears the place for it.
        SeparateClicks();
        form.Hide();
    }

    // The main window has a menu bar and all caption buttons once it applies its skin; until then
    // it is a plain form.
    MainSkinForm main(nullptr);
    EXPECT_FALSE(main.IsSkinApplied());
    ASSERT_TRUE(main.ApplySkin(ProgramSkins().GetMainFormSkin()));
    const GFormSkin* skin = ProgramSkins().GetMainFormSkin();
    EXPECT_EQ(main.GetInsets().top, skin->GetBorderTop() + skin->GetTitleBarHeight() + skin->GetMenuBarHeight());
    EXPECT_NE(main.GetMinimizeButton(), nullptr);
    EXPECT_NE(main.GetMaximizeButton(), nullptr);
    EXPECT_NE(main.GetChildCloseButton(), nullptr);
}

// The resizable form answers WM_ERASEBKGND with 1, which tells Windows that the background is
// dealt with. For the dialog the answer is not compared; its effect is read from a pixel instead.
TEST_F(SkinFormKindsTest, EraseBackgroundIsLeftToDialogs)
{
    auto sizeable = Make<ResizeSkinForm>(GRect(0, 0, 200, 150));
    auto dialog = Make<DialogSkinForm>(GRect(0, 0, 200, 150));
    HDC dc = GetDC(dialog->Handle());
    EXPECT_EQ(SendMessageA(sizeable->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    SendMessageA(dialog->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseDC(dialog->Handle(), dc);
    // The dialog's background took the form's colour.
    PaintNow();
    const GRect insets = dialog->GetInsets();
    // Twenty pixels inside the insets is well clear of the frame. The mask keeps the three colour
    // channels and drops the high byte, which a COLORREF leaves at zero.
    EXPECT_EQ(WindowPixel(dialog->Handle(), insets.left + 20, insets.top + 20),
              static_cast<COLORREF>(dialog->Color()) & 0xFFFFFF);
}

// The expected point is the main window's corner plus half the difference in size, then moved into
// the work area. Centred: 100 + (600 - 320) / 2 = 240 and 100 + (400 - 240) / 2 = 180. For the
// last case centring gives (740, 530), but a 320 x 240 dialog must start at 1000 - 320 = 680 and
// 700 - 240 = 460 at the latest.
TEST_F(SkinFormKindsTest, DialogsCentreOnTheMainWindowInsideTheWorkArea)
{
    // Dialogs have their resource size (320 x 240 here) when they place themselves.
    struct Case {
        const char* name;
        RECT workArea;
        GRect main;
        GPoint expected;
    };
    const Case cases[] = {
        {"centred", RECT{0, 0, 1280, 1024}, GRect(100, 100, 700, 500), GPoint(240, 180)},
        {"larger than the main window", RECT{0, 0, 1280, 1024}, GRect(100, 100, 300, 250), GPoint(40, 55)},
        {"left of a work area that starts at 60", RECT{60, 40, 1000, 700}, GRect(0, 0, 200, 200), GPoint(60, 40)},
        {"pulled back from the right and bottom", RECT{60, 40, 1000, 700}, GRect(800, 600, 1000, 700), GPoint(680, 460)},
    };
    for (const Case& c : cases) {
        WorkAreaHost host(c.workArea);
        TForm plain(nullptr);
        SkinForm main(nullptr);
        main.SetBoundsRect(c.main);
        // Has to come before the dialog is constructed, since the dialog takes its position from
        // the main window in its constructor.
        SetMainSkinForm(&main);
        DialogSkinForm dialog(nullptr);
        EXPECT_EQ(dialog.GetSize(), GSize(320, 240)) << c.name;
        EXPECT_EQ(dialog.GetPosition(), c.expected) << c.name;
        // The main form is a local, so it is deregistered before it is destroyed and no pointer to
        // it remains. The checks above are EXPECTs, which do not return early, so this step is
        // reached even when one fails.
        SetMainSkinForm(nullptr);
    }
}

// A dialog that builds its controls in code sizes itself after the constructor placed it, and is
// centred again for its new size.
TEST_F(SkinFormKindsTest, ADialogSizedInCodeIsCentredAgain)
{
    WorkAreaHost host(RECT{0, 0, 1280, 1024});
    SkinForm main(nullptr);
    main.SetBoundsRect(GRect(100, 100, 700, 500));
    SetMainSkinForm(&main);
    DialogSkinForm dialog(nullptr);
    dialog.SetClientAreaSize(200, 100);
    EXPECT_EQ(dialog.GetClientSize(), GSize(200, 100));
    // The frame adds to the client area, so the expected position is worked out from the outer
    // size. A window of 210 x 130, for example, would belong at 100 + 195 = 295 and 100 + 135 =
    // 235.
    const GSize size = dialog.GetSize();
    EXPECT_EQ(dialog.GetPosition(), GPoint(100 + (600 - size.cx) / 2, 100 + (400 - size.cy) / 2));
    // Larger than the work area's rest: pulled back inside it.
    dialog.SetClientAreaSize(1200, 900);
    EXPECT_EQ(dialog.GetPosition().x + dialog.GetSize().cx <= 1280, true);
    // Centring alone would put a window at least 900 high at 100 + (400 - 900) / 2 = -150 or
    // above, so a y of zero or more shows that it was moved down.
    EXPECT_GE(dialog.GetPosition().y, 0);
    SetMainSkinForm(nullptr);
}

TEST_F(SkinFormKindsTest, FrameIsPaintedFromTheSkin)
{
    const GFormSkin* skin = PictureSkin();
    auto form = Make<ResizeSkinForm>(GRect(100, 100, 500, 400));
    // Both bars are needed: the gripper checked below sits in the square where they meet. The
    // content of 2000 x 2000 far exceeds the 400 x 300 window, which leaves free track behind a
    // thumb that stands at the start.
    form->GetHorzScrollBar()->SetEnabled(true);
    form->GetVertScrollBar()->SetEnabled(true);
    form->SetScroll(GSize(2000, 2000), GPoint(0, 0));
    PaintNow();
    HWND h = form->Handle();
    // Frame pieces have one phase for the active and one for the inactive window. The state is
    // asked for here, so the checks hold whether or not the form was activated when shown.
    const int phase = form->IsActive() ? 0 : 1;

    // Left edge: each column in the colour of the piece's top pixel.
    const GBitmap* left = skin->GetLeft()->GetPhase(phase);
    const GBitmap* topLeft = skin->GetTopLeft()->GetPhase(phase);
    for (int i = 0; i < left->GetWidth(); ++i)
        EXPECT_EQ(WindowPixel(h, i, topLeft->GetHeight() + 10), PixelOfSkinFormKinds(left, i, 0)) << i;
    // Corners at full size.
    const GBitmap* bottomRight = skin->GetBottomRight()->GetPhase(phase);
    // (399, 299) is the last pixel of a 400 x 300 window. It must equal the last pixel of the
    // piece, which therefore ends flush with the window's corner.
    EXPECT_EQ(WindowPixel(h, 399, 299), PixelOfSkinFormKinds(bottomRight, bottomRight->GetWidth() - 1, bottomRight->GetHeight() - 1));
    // The resize gripper between the bars.
    const ScrollBarLayout& hl = form->GetHorzScrollBar()->GetLayout();
    const ScrollBarLayout& vl = form->GetVertScrollBar()->GetLayout();
    const GBitmap* gripper = skin->GetResizeGripper()->GetPhase(phase);
    // The ends of the two bars are the gripper's origin, so the pixel 3 right and 4 down from
    // there is the piece's own (3, 4).
    EXPECT_EQ(WindowPixel(h, hl.barEnd + 3, vl.barEnd + 4), PixelOfSkinFormKinds(gripper, 3, 4));
    // The track background between the arrows and the thumb.
    const GBitmap* track = skin->GetScrollBarGradient();
    // Compared with column 0 although the point lies 20 pixels past the thumb: the track's colour
    // is expected to depend on the row, not on the column.
    EXPECT_EQ(WindowPixel(h, hl.thumbEnd + 20, hl.rect.top + 5), PixelOfSkinFormKinds(track, 0, 5));
    // The thumb: normal, hot under the pointer, pressed while dragged.
    const auto thumbPixel = [&] { return WindowPixel(h, hl.thumbStart, hl.rect.top + 7); };
    const auto phasePixel = [&](int p) { return PixelOfSkinFormKinds(skin->GetGripperLeft()->GetPhase(p), 0, 7); };
    // If neighbouring phases looked alike at this pixel, the checks below would pass without the
    // thumb changing, so the test stops here in that case.
    ASSERT_NE(phasePixel(0), phasePixel(1));
    ASSERT_NE(phasePixel(1), phasePixel(2));
    EXPECT_EQ(thumbPixel(), phasePixel(0));
    MoveTo(*form, hl.thumbStart + 5, hl.rect.top + 5);
    PaintNow();
    EXPECT_EQ(thumbPixel(), phasePixel(1));
    PressAt(*form, hl.thumbStart + 5, hl.rect.top + 5);
    PaintNow();
    EXPECT_EQ(thumbPixel(), phasePixel(2));
    ReleaseAt(*form, hl.thumbStart + 5, hl.rect.top + 5);
    PaintNow();
    // The release happens over the thumb, yet it goes back to the normal phase and not to the hot
    // one.
    EXPECT_EQ(thumbPixel(), phasePixel(0));

    // Inactive, the border takes its second phase.
    form->SetActive(false);
    PaintNow();
    // Asks for phase 1 outright, because the phase worked out at the start belongs to the state
    // before SetActive. The assertion after it makes sure the two phases can be told apart here.
    const GBitmap* inactive = skin->GetLeft()->GetPhase(1);
    ASSERT_NE(PixelOfSkinFormKinds(inactive, 0, 0), PixelOfSkinFormKinds(skin->GetLeft()->GetPhase(0), 0, 0));
    EXPECT_EQ(WindowPixel(h, 0, topLeft->GetHeight() + 10), PixelOfSkinFormKinds(inactive, 0, 0));
}

// Looks for ink row by row: any pixel that differs from the title bar gradient counts. The six
// columns before the text must have none and the forty after it must have some.
TEST_F(SkinFormKindsTest, CaptionStartsSixPixelsRightOfTheLogo)
{
    const GFormSkin* skin = PictureSkin();
    auto dialog = Make<DialogSkinForm>(GRect(0, 0, 400, 200));
    dialog->SetCaption("MMMM WWWW");
    PaintNow();
    HWND h = dialog->Handle();
    const int leftWidth = skin->GetTopLeft()->GetPhase(0)->GetWidth();
    const GBitmap* logo = skin->GetLogo() ? skin->GetLogo()->GetPhase(0) : nullptr;
    // The logo takes room at the left only when it exists, is shown and is not centred; otherwise
    // the text follows the corner piece. With a corner 10 wide and a logo 20 wide the text would
    // start at 36, without the logo at 16.
    const int logoWidth = skin->IsLogoShown() && logo && !skin->IsLogoCentered() ? logo->GetWidth() : 0;
    const int textStart = leftWidth + logoWidth + 6;
    const GBitmap* gradient = skin->GetGradientTitleBar()->GetPhase(dialog->IsActive() ? 0 : 1);
    const int top = skin->GetBorderTop();
    bool inkBefore = false;
    bool inkAfter = false;
    for (int j = skin->GetCaptionOffsetY(); j < skin->GetTitleBarHeight(); ++j) {
        // The gradient changes from row to row, so each row is compared with its own background
        // colour, taken from column 0.
        const COLORREF background = PixelOfSkinFormKinds(gradient, 0, j);
        for (int x = leftWidth + logoWidth; x < textStart; ++x)
            inkBefore = inkBefore || WindowPixel(h, x, top + j) != background;
        for (int x = textStart; x < textStart + 40; ++x)
            inkAfter = inkAfter || WindowPixel(h, x, top + j) != background;
    }
    EXPECT_FALSE(inkBefore);
    EXPECT_TRUE(inkAfter);
    EXPECT_EQ(dialog->GetCaption(), GString("MMMM WWWW"));
    // The window text reaches the caption too.
    SetWindowTextA(h, "Neu");
    EXPECT_EQ(dialog->GetCaption(), GString("Neu"));
}

TEST_F(SkinFormKindsTest, ScreenshotsOfADialogAResizableFormAndTheMainWindow)
{
    // The three windows are laid out without overlapping: the dialog ends at y 220 above the
    // resizable form at 260, and both end left of the main window at x 500.
    auto dialog = Make<DialogSkinForm>(GRect(40, 40, 360, 220));
    dialog->SetCaption("Bildgröße");
    auto sizeable = Make<ResizeSkinForm>(GRect(40, 260, 460, 560));
    sizeable->SetCaption("Ebenen");
    sizeable->GetHorzScrollBar()->SetEnabled(true);
    sizeable->GetVertScrollBar()->SetEnabled(true);
    sizeable->SetScroll(GSize(1200, 900), GPoint(300, 200));

    // Declared before the main window and therefore destroyed after it. The items get no owner;
    // they hang on the menu through Add.
    TMainMenu menu(nullptr);
    for (const char* caption : {"&Datei", "&Bearbeiten", "&Ansicht", "&Hilfe"}) {
        auto* item = new TMenuItem(nullptr);
        item->SetCaption(caption);
        auto* sub = new TMenuItem(nullptr);
        sub->SetCaption("Eintrag");
        item->Add(sub);
        menu.Items()->Add(item);
    }
    MainSkinForm main(nullptr);
    ASSERT_TRUE(main.ApplySkin(ProgramSkins().GetMainFormSkin()));
    main.SetBoundsRect(GRect(500, 40, 1100, 500));
    main.BuildMenuBar(&menu);
    main.SetCaption("Lumidarwell");
    main.Show();
    main.SetChildMaximized(true);
    PumpMessages();

    // The first entry spells out the pair type, which lets the others be written as plain braces.
    // The forms are borrowed pointers.
    for (auto [form, name] : {std::pair<SkinForm*, const char*>{dialog.get(), "skin_form_dialog.png"},
                              {sizeable.get(), "skin_form_resizable.png"},
                              {&main, "skin_form_main.png"}}) {
        const std::filesystem::path path = Save(form->Handle(), name);
        ASSERT_FALSE(path.empty()) << name;
        EXPECT_GT(std::filesystem::file_size(path), 1000u) << name;
        // The rounded corner lies outside the window's region.
        const QImage* image = lwplatform::TopLevelImage(form->Handle());
        ASSERT_NE(image, nullptr);
        // The image covers the whole window including its frame, so window coordinates can be used
        // in it directly below.
        EXPECT_EQ(image->size(), QSize(form->GetWidth(), form->GetHeight())) << name;
        // The caption's letters in the title bar (with the menu bar's captions under it on the
        // main window), and a client area of one colour framed by the skin's border.
        const GRect insets = form->GetInsets();
        EXPECT_GT(lwtest::CountDark(*image, QRect(0, 0, form->GetWidth(), insets.top)), 40) << name;
        const QRect client(insets.left, insets.top, form->GetClientWidth(), form->GetClientHeight());
        // (The skin's corner pieces reach a pixel into the client's corners.)
        EXPECT_EQ(lwtest::ColourCount(*image, client.adjusted(4, 0, -4, 0)), 1) << name;
        EXPECT_EQ(lwtest::ColourCount(*image, client.adjusted(0, 4, 0, -4)), 1) << name;
        // The mask drops the alpha byte, so only the colours are compared.
        EXPECT_NE(image->pixel(0, form->GetHeight() / 2) & 0xFFFFFF, image->pixel(client.center()) & 0xFFFFFF)
            << name << ": the left border";
    }
    // The resizable form's scroll bars, with arrows and thumb drawn, along the right and lower edges.
    {
        const QImage* image = lwplatform::TopLevelImage(sizeable->Handle());
        ASSERT_NE(image, nullptr);
        const GRect insets = sizeable->GetInsets();
        // The first column and row past the client area. The insets include the scroll bars, so
        // the strips from here to the window's edges hold bar and border; more than eight colours
        // in each means more than a flat fill was drawn.
        const int right = sizeable->GetWidth() - insets.right, bottom = sizeable->GetHeight() - insets.bottom;
        EXPECT_GT(lwtest::ColourCount(*image, QRect(right, insets.top, insets.right, bottom - insets.top)), 8);
        EXPECT_GT(lwtest::ColourCount(*image, QRect(insets.left, bottom, right - insets.left, insets.bottom)), 8);
    }
    // Each menu title of the main window has its letters on its button.
    const QImage* mainImage = lwplatform::TopLevelImage(main.Handle());
    ASSERT_NE(mainImage, nullptr);
    for (int i = 0; i < main.GetMenuBarButtonCount(); ++i) {
        const NcTextButton* button = main.GetMenuBarButton(i);
        EXPECT_GT(lwtest::CountDark(*mainImage, QRect(button->GetX(), button->GetY(), button->GetWidth(), button->GetHeight())),
                  10)
            << i;
    }
}

} // namespace
