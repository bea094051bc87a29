// Screenshots for review, written into the build folder's "screenshots": statics (aligned, cut,
// scrolling, with an icon and an animated icon, a caption static active and inactive), faders
// (horizontal, vertical, proportional with its frame, small control, smart, default marker),
// skinned vertical and horizontal scroll bars and the fine-adjust spring window. Key pixels are
// checked.
#include "KVControlTest.h"

#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVScrollBar.h"
#include "kvgui/Controls/KVStatic.h"
#include "kvgui/Skin/KVUniButtonTemplate.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinImageList.h"

#include <QImage>
#include <QPainter>

#include <filesystem>
#include <functional>

namespace {

using kvtest::Canvas;

// Paints skinned statics, faders, scroll bars and the spring window into memory canvases and saves
// the results as PNG files. Gradient, Thumb and kvtest::Solid make the pictures, a control gets
// them as raw pointers, and Grab paints it onto a plain backdrop. Two of the tests join their
// shots on one sheet, the spring test saves its single shot, and SaveSkinnedControlsScreenshot
// writes the file. A few pixels with known colours are compared; the rest is left to the eye.
class Designer : public kvtest::ParentWindow, public CKV_BeautyDialogDesignerListenerAccu {};

// A picture with a dark rim and a gradient between two colours (down, or across when wide).
std::unique_ptr<CKV_DIB> Gradient(int width, int height, COLORREF from, COLORREF to, bool across = false)
{
    auto dib = kvtest::Solid(width, height, 0);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib->RowPointer(y);
        for (int x = 0; x < width; ++x) {
            // Position along the gradient, 0 at the first row or column and 255 at the last. With
            // 24 rows, row 12 gives 12 * 255 / 23 = 133. The max keeps a picture one pixel wide or
            // high from dividing by zero.
            const int t = across ? x * 255 / std::max(width - 1, 1) : y * 255 / std::max(height - 1, 1);
            auto mix = [&](int a, int b) { return static_cast<BYTE>(a + (b - a) * t / 255); };
            const bool rim = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            // Bytes lie in the order blue, green, red. The rim is 50 in each, which is the
            // 0x323232 that the Statics test looks for.
            row[x * 3] = rim ? 50 : mix(GetBValue(from), GetBValue(to));
            row[x * 3 + 1] = rim ? 50 : mix(GetGValue(from), GetGValue(to));
            row[x * 3 + 2] = rim ? 50 : mix(GetRValue(from), GetRValue(to));
        }
    }
    return dib;
}

// A thumb with magenta corners.
std::unique_ptr<CKV_DIB> Thumb(int width, int height)
{
    auto dib = Gradient(width, height, RGB(240, 240, 250), RGB(120, 130, 160));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x < 2 || x >= width - 2) && (y < 2 || y >= height - 2)) {
                BYTE* p = dib->RowPointer(y) + x * 3;
                p[0] = 255;
                p[1] = 0;
                p[2] = 255;
            }
    return dib;
}

QImage Grab(int width, int height, const std::function<void(CDC*)>& paint)
{
    Canvas canvas(width, height, RGB(225, 222, 215));
    paint(&canvas.dc);
    // The QImage constructor only wraps the canvas memory, which goes away with the canvas at the
    // return. copy() takes the pixels out first; without it the caller would hold a dangling
    // image.
    return QImage(reinterpret_cast<const uchar*>(canvas.Bits()), width, height, width * 4, QImage::Format_RGB32).copy();
}

bool SaveSkinnedControlsScreenshot(const QImage& image, const char* name)
{
    std::filesystem::create_directories("screenshots");
    return image.save(QString("screenshots/") + name, "PNG");
}

using SkinnedControlsScreenshot = kvtest::ControlTest;

TEST_F(SkinnedControlsScreenshot, Statics)
{
    Designer parent;
    ASSERT_TRUE(parent.Make(20, 20, 600, 400));
    parent.SetWindowText("Caption of the dialog");
    auto face = Gradient(40, 24, RGB(70, 110, 170), RGB(20, 40, 90), true);
    const RECT facePart{0, 0, 40, 24};
    auto strip = Gradient(64, 16, RGB(255, 200, 0), RGB(200, 40, 0), true);
    const RECT stripPart{0, 0, 64, 16};
    // Nine rows of 30 and a margin of 10 make 280; the last strip starts at 10 + 8 * 30 = 250 and
    // ends at 274.
    QImage sheet(320, 9 * 30 + 10, QImage::Format_RGB32);
    sheet.fill(QColor(225, 222, 215));
    QPainter painter(&sheet);
    struct Variant {
        const char* text;
        DWORD flags;
        DWORD style;
    };
    // The loop picks out rows 0, 4, 6 and 8 by index for extra steps or checks, so adding or
    // moving a row means changing those numbers and the loop's 9.
    const Variant variants[] = {
        {"Left aligned", KVS_TEXTALIGN_LEFT | KVS_GENERIC_GRAPHICS, 0},
        {"Centred", KVS_GENERIC_GRAPHICS, 0},
        {"Right aligned", KVS_TEXTALIGN_RIGHT | KVS_GENERIC_GRAPHICS, 0},
        {"A text far too long for its static, which ends it with three dots", KVS_TRUNCATE_STRING | KVS_TEXTALIGN_LEFT | KVS_GENERIC_GRAPHICS, 0},
        {"A scrolling text, moving one pixel a tick", KVS_SCROLL_STRING | KVS_GENERIC_GRAPHICS, 0},
        {"", KVS_USER_BACKGRND, SS_ICON | SS_CENTERIMAGE},
        {"Animated icon", KVS_TEXTALIGN_RIGHT | KVS_GENERIC_GRAPHICS, 0},
        {"", KVS_CAPTIONSTATIC | KVS_GENERIC_GRAPHICS | KVS_3DTEXT, 0},
        {"", KVS_CAPTIONSTATIC | KVS_GENERIC_GRAPHICS | KVS_3DTEXT, 0},
    };
    COLORREF firstFaceEdge = 0;
    for (int i = 0; i < 9; ++i) {
        const Variant& v = variants[i];
        CKV_Static s;
        ASSERT_TRUE(s.Create("", WS_CHILD | WS_VISIBLE | v.style, RECT{10, 10, 310, 34}, &parent, 50));
        if (v.style & SS_ICON)
            s.SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(::LoadIconA(nullptr, IDI_APPLICATION)), 0);
        s.Init(50, v.text, 14, RGB(255, 255, 255), v.flags, face.get(), &facePart);
        s.SetColor(RGB(255, 230, 120), 2);
        if (i == 6) {
            s.SetIconBitmap(strip.get(), &stripPart, 4);
            s.SetIconFrame(2);
            s.SetIconOffset(RECT{4, 4, 0, 0});
        }
        if (i == 4)
            kvtest::Advance(2600);
        // Rows 7 and 8 of the table are identical. This WA_INACTIVE notification through the
        // parent is what sets the last caption static apart from the active one before it.
        CKV_Sender sender(&parent);
        if (i == 8)
            parent.NotifyEvent16(&sender, &parent, WA_INACTIVE, nullptr, FALSE);
        const QImage shot = Grab(300, 24, [&](CDC* dc) { s.Paint(dc); });
        // x = 150 lies well beyond the 40 pixel wide face picture, so the top row is read where
        // the background has been extended over the static's 300 pixels.
        if (i == 0)
            firstFaceEdge = shot.pixel(150, 0) & 0xFFFFFF;
        painter.drawImage(10, 10 + i * 30, shot);
    }
    painter.end();
    EXPECT_EQ(firstFaceEdge, 0x323232u) << "the rim of the generated background";
    EXPECT_TRUE(SaveSkinnedControlsScreenshot(sheet, "kvgui-statics.png"));
}

TEST_F(SkinnedControlsScreenshot, FadersAndScrollBars)
{
    kvtest::ParentWindow parent;
    ASSERT_TRUE(parent.Make(20, 20, 700, 400));
    auto track = Gradient(60, 8, RGB(60, 60, 70), RGB(150, 150, 170));
    auto trackV = Gradient(8, 60, RGB(60, 60, 70), RGB(150, 150, 170), true);
    auto thumb = Thumb(14, 22);
    auto thumbV = Thumb(22, 14);
    auto marker = kvtest::Solid(2, 22, RGB(230, 60, 40));
    auto markerV = kvtest::Solid(22, 2, RGB(230, 60, 40));
    auto bar = Gradient(300, 22, RGB(40, 160, 90), RGB(160, 230, 120), true);
    // The proportional thumb is drawn from the two ends of a longer picture.
    auto longThumb = Thumb(120, 22);
    QImage sheet(520, 300, QImage::Format_RGB32);
    sheet.fill(QColor(225, 222, 215));
    QPainter painter(&sheet);
    struct Kind {
        DWORD flags;
        int x, y, w, h;
    };
    const Kind kinds[] = {
        {KVF_HORIZONTAL | KVF_TRANSPARENT_THUMB, 10, 10, 300, 22},            // plain with marker
        {KVF_HORIZONTAL | KVF_GADGETFADER | KVF_TRANSPARENT_THUMB, 10, 40, 300, 22},  // proportional
        {KVF_HORIZONTAL | KVF_SMALLCONTROL | KVF_HILITE_ZERO, 10, 70, 300, 10},       // small control
        {KVF_HORIZONTAL | KVF_SMART_CONTROL, 10, 90, 300, 22},                         // smart
        {KVF_TRANSPARENT_THUMB, 330, 10, 22, 200},                                     // vertical
    };
    COLORREF smallFrame = 0;
    for (const Kind& k : kinds) {
        CKV_Fader f;
        ASSERT_TRUE(f.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, k.w, k.h}, &parent, 5));
        f.Init(5, 100, 30, 70, &parent, k.flags, 0);
        // Vertical is the absence of KVF_HORIZONTAL, and it swaps width and height in the picture
        // parts below.
        const bool vertical = !(k.flags & KVF_HORIZONTAL);
        const bool small = k.flags & KVF_SMALLCONTROL;
        const RECT trackPart{0, 0, vertical ? 8 : 60, vertical ? 60 : 8};
        const RECT markerPart{0, 0, vertical ? 22 : 2, vertical ? 2 : 22};
        const RECT thumbPart{0, 0, vertical ? 22 : 14, vertical ? 14 : 22};
        // Slot 0 takes the track, slot 1 the marker and slot 2, further down, the thumb. The small
        // control gets none of them and is drawn without pictures.
        if (!small) {
            f.SetBitmap(0, vertical ? trackV.get() : track.get(), &trackPart);
            f.SetBitmap(1, vertical ? markerV.get() : marker.get(), &markerPart);
        }
        // The special kinds are tested first because they are not small either and would otherwise
        // get the plain thumb.
        if (k.flags & KVF_SMART_CONTROL) {
            const RECT whole{0, 0, 300, 22};
            f.SetBitmap(2, bar.get(), &whole);
        } else if (k.flags & KVF_GADGETFADER) {
            const RECT whole{0, 0, 120, 22};
            f.SetBitmap(2, longThumb.get(), &whole);
        } else if (!small) {
            f.SetBitmap(2, vertical ? thumbV.get() : thumb.get(), &thumbPart);
        }
        if (k.flags & KVF_GADGETFADER) {
            f.SetThumbSizePercent(30);
            f.SetFrame(true, PS_SOLID, 1, RGB(250, 250, 250));
        }
        // KVF_HILITE_ZERO shows its frame at zero, so the position is set to 0 before the shot.
        // Pixel (0, 5) then lies on the left edge, halfway down the 10 pixel height.
        if (small)
            f.SetPos(0, false, false);
        const QImage shot = Grab(k.w, k.h, [&](CDC* dc) { f.PaintTo(dc); });
        if (small)
            smallFrame = shot.pixel(0, 5) & 0xFFFFFF;
        painter.drawImage(k.x, k.y, shot);
    }
    EXPECT_EQ(smallFrame, 0xF00D0Du) << "the frame-at-zero colour";

    // Skinned scroll bars: buttons, a proportional thumb fader between them.
    auto arrow = Gradient(16, 16, RGB(200, 210, 230), RGB(90, 100, 130));
    UniButtonTemplate button;
    button.options = KVB_OPT_INIT;
    button.standardDib = arrow.get();
    button.placement = RECT{0, 0, 16, 16};
    auto barTrack = Gradient(16, 16, RGB(90, 90, 100), RGB(70, 70, 80));
    for (bool verticalBar : {true, false}) {
        // Declared before the scroll bar and so destroyed after it at the end of each pass, which
        // keeps the picture alive as long as the fader that uses it.
        auto barThumb = verticalBar ? Thumb(16, 120) : Thumb(120, 16);
        FaderTemplate thumbFader;
        thumbFader.options = KVF_OPT_INIT | KVF_OPT_BKGDIB | KVF_OPT_THUMBDIB;
        thumbFader.flags = KVF_GADGETFADER | KVF_TRANSPARENT_THUMB | (verticalBar ? 0 : KVF_HORIZONTAL);
        thumbFader.backgroundDib = barTrack.get();
        thumbFader.backgroundPlacement = RECT{0, 0, 16, 16};
        thumbFader.thumbDib = barThumb.get();
        thumbFader.thumbPlacement = RECT{0, 0, verticalBar ? 16 : 120, verticalBar ? 120 : 16};
        ScrollBarTemplate t;
        t.options = KVSB_OPT_CREATE | KVSB_OPT_INIT | KVSB_OPT_CREATEKVCONTROLS | KVSB_OPT_BUTTONLESS
                  | KVSB_OPT_BUTTONMORE | KVSB_OPT_FADERSCROLL;
        t.style = WS_CHILD | WS_VISIBLE | (verticalBar ? SBS_VERT : 0);
        t.rect = verticalBar ? RECT{400, 10, 416, 250} : RECT{10, 260, 370, 276};
        t.flags = KVSB_FLAG_USEKVCONTROLS | (verticalBar ? KVSB_FLAG_VERTICAL : KVSB_FLAG_HORIZONTAL);
        // Parts 0 and 1 are the end buttons, which share one template, and part 2 is the fader.
        // The loop tells them apart by index, so the order matters.
        KVTemplateData* parts[3] = {&button, &button, &thumbFader};
        for (int i = 0; i < 3; ++i) {
            t.parts[i].templateData = parts[i];
            t.parts[i].style = WS_CHILD | WS_VISIBLE;
            t.parts[i].further[2] = i == 2 ? 0 : 16;
            t.parts[i].further[3] = i == 2 ? 0 : 16;
        }
        CKV_ScrollBar scrollBar;
        ASSERT_TRUE(scrollBar.ApplyTemplate(&parent, 60, &t));
        // Range 0 to 99 with a page of 25 makes the thumb stand for a quarter of 100 units, and
        // the highest position is 99 - 25 + 1 = 75. Position 30 therefore leaves track on both
        // sides.
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 99, 25, 30, 0};
        scrollBar.SetScrollInfo(&info, true);
        // Each part is a window of its own and is grabbed separately. Its screen rectangle is
        // turned into the parent's client coordinates, which serve directly as sheet coordinates.
        for (CWnd* part : std::initializer_list<CWnd*>{scrollBar.GetLessButton(), scrollBar.GetMoreButton(),
                                                       scrollBar.GetFader()}) {
            RECT r{};
            part->GetWindowRect(&r);
            parent.ScreenToClient(&r);
            const int w = r.right - r.left, h = r.bottom - r.top;
            QImage shot;
            // The cast tells the fader from the buttons. The static_cast in the other branch is
            // right only while everything else in the list is a CKV_UniButton.
            if (auto* f = dynamic_cast<CKV_Fader*>(part))
                shot = Grab(w, h, [&](CDC* dc) { f->PaintTo(dc); });
            else
                shot = Grab(w, h, [&](CDC* dc) { static_cast<CKV_UniButton*>(part)->DrawButton(dc, RECT{0, 0, w, h}); });
            painter.drawImage(r.left, r.top, shot);
        }
    }
    painter.end();
    EXPECT_TRUE(SaveSkinnedControlsScreenshot(sheet, "kvgui-faders-scroll-bars.png"));
}

// Opens the spring window as a user would, by pressing on the thumb and dragging past it, then
// paints the window's content through the fader.
TEST_F(SkinnedControlsScreenshot, FineAdjustSpring)
{
    kvtest::ParentWindow parent;
    ASSERT_TRUE(parent.Make(100, 100, 400, 100));
    CKV_Fader f;
    ASSERT_TRUE(f.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 10, 310, 40}, &parent, 5));
    f.Init(5, 100, 0, 50, &parent, KVF_HORIZONTAL | KVF_ORVALD_FADER, 0);
    auto thumb = Thumb(40, 30);
    const RECT all{0, 0, 40, 30};
    ASSERT_TRUE(f.SetBitmap(2, thumb.get(), &all));
    f.SetPos(40, true, false);
    const RECT t = f.GetThumbRect();
    // Screen x is 100 for the parent plus 10 for the fader plus the thumb's own coordinate. The
    // right edge is exclusive, so right - 2 is still on the thumb; y = 120 is 10 rows into the
    // fader.
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, 110 + t.right - 2, 120);
    kvtest::Pump();
    lwplatform::InjectMouseMove(110 + t.right + 60, 120);
    kvtest::Pump();
    CKV_LayeredWindow* spring = f.GetSpringWindow();
    ASSERT_NE(spring, nullptr);
    RECT s{};
    spring->GetClientRect(&s);
    ASSERT_GT(s.right, 60);
    const QImage shot = Grab(s.right, s.bottom, [&](CDC* dc) { f.OnLayeredWindowPaint(nullptr, dc, &s); });
    // The backdrop is 0xE1DED7, so black in the first column shows that something was drawn there.
    EXPECT_EQ(shot.pixel(0, 10) & 0xFFFFFF, 0u) << "the first bar of the spring";
    EXPECT_TRUE(SaveSkinnedControlsScreenshot(shot, "kvgui-fine-adjust-spring.png"));
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, 110 + t.right + 60, 120);
    kvtest::Pump();
}

} // namespace
