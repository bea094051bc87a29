// Setting the skinned button up: the template's option steps, adopting or creating its window,
// pictures and their rectangles, generated pictures, the marker and the non-client border.
#include "KVControlTest.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVSkinExtent.h"
#include "kvgui/Controls/KVUniButton.h"
#include "kvgui/Skin/KVUniButtonTemplate.h"

#include <cstdio>
#include <functional>
#include <string>

namespace {

using kvtest::ParentWindow;
using kvtest::Solid;

// Every test starts with a parent window and three plain pictures that the fixture owns. The tests
// pass them on as raw pointers from get(), so the pictures stay alive longer than the buttons,
// which are locals of the test bodies.
class UniButtonSetup : public kvtest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests use the parent's
        // handle without checking it again.
        ASSERT_TRUE(parent.Make(100, 100, 300, 200));
    }
    ParentWindow parent;
    // The sizes matter to the checks below. A 60 by 30 picture differs in both directions from the
    // 90 by 20 window used for generated pictures, so a measured size shows whether it came from
    // the picture or from the window.
    std::unique_ptr<CKV_DIB> standard = Solid(60, 30, RGB(0, 90, 200));
    std::unique_ptr<CKV_DIB> hilite = Solid(60, 30, RGB(250, 220, 0));
    std::unique_ptr<CKV_DIB> strip = Solid(120, 10, RGB(9, 9, 9));
};

TEST_F(UniButtonSetup, TemplateOptionsApplyTheirSteps)
{
    UniButtonTemplate t;
    t.options = KVB_OPT_CREATE | KVB_OPT_INIT | KVB_OPT_TEXTCOLOR | KVB_OPT_MOUSEOVERSTATE | KVB_OPT_SETMARKER |
                KVB_OPT_BORDERSTYLESTRUCT | KVB_OPT_HANDLEKEYS | KVB_OPT_MULTIPLETEXTFORMATCONTROL |
                KVB_OPT_SETICONDIB | KVB_OPT_SETICONINDEX | KVB_OPT_SETICONANIMATION | KVB_OPT_STARTICONANIMATION |
                KVB_OPT_TEXTFORMAT | KVB_OPT_SETANIMATION;
    t.style = WS_VISIBLE | WS_TABSTOP;
    t.rect = RECT{20, 30, 80, 60};
    t.flags = KVB_STATUS | KVB_HANDLE_KEYPRESSED;
    std::snprintf(t.text, sizeof t.text, "%s", "Apply");
    t.standardDib = standard.get();
    t.placement = RECT{0, 0, 60, 30};
    // The five colours run from RGB(1, 1, 1) to RGB(5, 5, 5) so that no two are equal. A step that
    // stored one under another's key would fail the read-back.
    t.textColor = RGB(1, 1, 1);
    t.pressedColor = RGB(2, 2, 2);
    t.mouseOverColor = RGB(3, 3, 3);
    t.hiliteColor = RGB(4, 4, 4);
    t.disabledColor = RGB(5, 5, 5);
    t.hiliteDib = hilite.get();
    t.hilitePlacement = RECT{0, 0, 60, 30};
    t.markerColor = RGB(0, 0, 255);
    t.markerRect = RECT{2, 3, 12, 13};
    t.markerStyle = KVB_MST_NONE;
    t.borderStyle.style = KVB_BST_DEFAULT;
    // The two reserved fields are read back below as the corner's width and height, 4 and 5, and
    // nBorder of simpleBorder as the thickness 3. One border style of the button is thus put
    // together from two members of the template.
    t.borderStyle.reserved1 = 4;
    t.borderStyle.reserved2 = 5;
    t.borderStyle.borderColor = RGB(200, 0, 0);
    t.simpleBorder.nBorder = 3;
    t.handledKeys = KVB_HANDLE_SPACE;
    t.textFormat = DT_LEFT | DT_SINGLELINE;
    t.animationType = RECT{2, 100, 7, 8};
    auto* format = new CKVTextFormat;
    t.multiFormat.GetOrCreate()->SetFormat(1, 0, format);
    t.iconDib = strip.get();
    t.iconPlacement = RECT{0, 0, 120, 10};
    t.iconCount = 4;
    // The index differs from the animation's first value on purpose. The button ends on frame 1,
    // which is values[0], and not on frame 2, so starting the animation has the last word over the
    // index.
    t.iconIndex = 2;
    t.iconAnimation.values[0] = 1;
    t.iconAnimation.values[1] = 3;
    t.iconAnimation.values[4] = 50;

    CKV_UniButton button;
    // A missing parent or a missing template is refused. The same object is then set up
    // successfully, so a refused call must leave it able to take a template.
    EXPECT_FALSE(button.ApplyTemplate(nullptr, 5, &t));
    EXPECT_FALSE(button.ApplyTemplate(&parent, 5, nullptr));
    ASSERT_TRUE(button.ApplyTemplate(&parent, 5, &t));
    char className[16] = {};
    ::GetClassNameA(button.GetSafeHwnd(), className, sizeof className);
    EXPECT_STREQ(className, "Button");
    EXPECT_EQ(button.GetDlgCtrlID(), 5);
    RECT r{};
    button.GetWindowRect(&r);
    // The template's rectangle is in the parent's client coordinates while GetWindowRect answers
    // in screen coordinates, so the result is converted before the two are compared.
    parent.ScreenToClient(&r);
    const RECT expectedRect{20, 30, 80, 60};
    EXPECT_TRUE(::EqualRect(&r, &expectedRect));
    EXPECT_STREQ(button.GetText(), "Apply");
    EXPECT_EQ(button.GetFlags(), t.flags);
    // The template never sets these style bits directly. They have to come out of its flags and
    // options while it is applied.
    EXPECT_TRUE(button.GetStyleBits() & CKV_UniButton::kToggle);
    EXPECT_TRUE(button.GetStyleBits() & CKV_UniButton::kSunkenPressed);
    EXPECT_TRUE(button.GetStyleBits() & CKV_UniButton::kHoverLook);
    EXPECT_NE(button.GetImage(0), nullptr);
    EXPECT_NE(button.GetImage(7), nullptr);
    // Each colour is looked up by a key that is a single bit, from 1 to 64, and the order here
    // follows the template's fields. For example, the pressed colour RGB(2, 2, 2) is found under 8
    // and the hilite colour RGB(4, 4, 4) under 2.
    const COLORREF colours[][2] = {{1, RGB(1, 1, 1)}, {8, RGB(2, 2, 2)}, {16, RGB(3, 3, 3)}, {2, RGB(4, 4, 4)},
                                   {4, RGB(5, 5, 5)}, {64, RGB(0, 0, 255)}, {32, RGB(200, 0, 0)}};
    for (const auto& c : colours)
        EXPECT_EQ(button.GetColor(c[0]), c[1]) << c[0];
    // A key without any bit names no colour and gives the all-ones value, which no RGB() result
    // can equal because RGB() leaves the top byte zero.
    EXPECT_EQ(button.GetColor(0), static_cast<COLORREF>(-1));
    const RECT marker{2, 3, 12, 13};
    EXPECT_TRUE(::EqualRect(&button.GetMarkerRect(), &marker));
    EXPECT_EQ(button.GetBorderStyle().cornerWidth, 4);
    EXPECT_EQ(button.GetBorderStyle().cornerHeight, 5);
    EXPECT_EQ(button.GetBorderStyle().thickness, 3);
    EXPECT_EQ(button.GetTextFormat(), static_cast<UINT>(DT_LEFT | DT_SINGLELINE));
    ASSERT_NE(button.GetTextFormats(), nullptr);
    EXPECT_EQ(button.GetIconFrameCount(), 4u);
    EXPECT_EQ(button.GetIconFrame(), 1u); // the animation started from its first frame
    ASSERT_NE(button.GetIcon(), nullptr);
    EXPECT_EQ(button.GetIcon()->GetTimerId(), kIconTimerId);
    // Space is the handled key now.
    MSG space{button.GetSafeHwnd(), WM_KEYDOWN, VK_SPACE, 1, 0, {0, 0}};
    EXPECT_TRUE(button.PreTranslateMessage(&space));
    EXPECT_TRUE(button.GetCheck());
    // Return was left out of handledKeys, so the button must not claim the message and leaves it
    // to the usual dispatch.
    MSG enter{button.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
    EXPECT_FALSE(button.PreTranslateMessage(&enter));
}

TEST_F(UniButtonSetup, SubclassingAdoptsTheDialogItemAndItsCheck)
{
    // For a child window the menu argument carries the control's id, here 9. The box is checked
    // before the button takes it over, so the check seen later can only come from the existing
    // window.
    HWND item = ::CreateWindowExA(0, "Button", "Item", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 10, 10, 60, 20,
                                  parent.GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(9)), nullptr,
                                  nullptr);
    ::SendMessageA(item, BM_SETCHECK, BST_CHECKED, 0);
    UniButtonTemplate t;
    t.options = KVB_OPT_SUBCLASS | KVB_OPT_INIT | KVB_OPT_MOVEWINDOW;
    // The template holds no text of its own. With this flag the button reads its text from the
    // adopted window, which gives "Item".
    t.flags = KVB_GETTEXT;
    t.rect = RECT{5, 6, 45, 26};
    CKV_UniButton button;
    // The parent has no item 10, so there is nothing to adopt and the call fails. The next call
    // uses the same object with the id that exists.
    EXPECT_FALSE(button.ApplyTemplate(&parent, 10, &t));
    ASSERT_TRUE(button.ApplyTemplate(&parent, 9, &t));
    EXPECT_EQ(button.GetSafeHwnd(), item);
    EXPECT_TRUE(button.GetCheck());
    EXPECT_STREQ(button.GetText(), "Item");
    RECT r{};
    button.GetWindowRect(&r);
    parent.ScreenToClient(&r);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.bottom, 26);
}

// Skin data that asks for a button far larger than any screen (the template's place, the text's
// insets and extents as the window grows with its text, a growing border) gets a window no larger
// than the screens show, so the button's drawing layers stay screen-sized.
TEST_F(UniButtonSetup, SizesFromSkinDataStayWithinTheScreen)
{
    const SIZE limit = SkinExtentLimit();
    // Each case works in two places: set changes the template before it is applied, and after acts
    // on the finished button. The first case also has a width that does not fit in 32 bits:
    // 2147483647 minus -2147483647 is 4294967294, so subtracting in int before limiting would
    // overflow.
    const struct {
        const char* what;
        std::function<void(UniButtonTemplate&)> set;
        std::function<void(CKV_UniButton&)> after;
    } cases[] = {
        {"template place", [](UniButtonTemplate& t) { t.rect = RECT{-2147483647, 0, 2147483647, 900000}; },
         [](CKV_UniButton&) {}},
        {"text insets and extents",
         [](UniButtonTemplate& t) {
             // The bits are added to the common options, because the case still needs the window
             // to be created and moved.
             t.options |= KVB_OPT_TEXTOFFSET | KVB_OPT_MINTEXTEXT;
             t.textOffset = RECT{0, 0, 2000000000, 5};
             t.minimumTextExtent[0] = 1000000;
             t.minimumTextExtent[1] = 1000000;
         },
         [](CKV_UniButton& b) {
             // The resize flags arrive only after the window exists, and the new text then gives
             // the button another reason to measure itself with the huge insets and extents.
             b.InitButton(4, "wide", 0, KVB_XFLG_DYNAMICHRESIZE | KVB_XFLG_DYNAMICVRESIZE);
             b.SetWindowText("wider");
         }},
        {"border", [](UniButtonTemplate&) {},
         [](CKV_UniButton& b) {
             b.InitButton(4, "", 0, KVB_XFLG_NCBORDER);
             KVButtonBorderStyle border;
             border.border = RECT{0, 0, 100000000, 100000000};
             b.SetBorderStyle(border);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UniButtonTemplate t;
        t.options = KVB_OPT_CREATE | KVB_OPT_MOVEWINDOW;
        t.style = WS_VISIBLE;
        // This ordinary 60 by 20 place serves the cases that leave the rectangle alone, so any
        // excess there comes from the text or the border.
        t.rect = RECT{5, 5, 65, 25};
        c.set(t);
        CKV_UniButton button;
        ASSERT_TRUE(button.ApplyTemplate(&parent, 4, &t));
        c.after(button);
        RECT r{};
        button.GetWindowRect(&r);
        // The upper limits alone would also accept a window that had collapsed to no width.
        EXPECT_GT(r.right - r.left, 0);
        EXPECT_LE(r.right - r.left, limit.cx);
        EXPECT_LE(r.bottom - r.top, limit.cy);
    }
}

TEST_F(UniButtonSetup, PicturesRectanglesAndGeneratedFaces)
{
    CKV_UniButton button;
    ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 20}, &parent, 3));
    button.InitButton(3, "", KVB_BITMAP_SIZE, 0);
    // The left edge lies inside the 60 pixel wide picture but the right edge, 70, does not. A
    // rectangle that is only partly inside is refused as a whole.
    const RECT outside{50, 0, 70, 10};
    EXPECT_FALSE(button.SetImage(0, standard.get(), &outside));
    // Slot 9 is refused although it comes with a good picture, while slot 8 is accepted at the end
    // of this test.
    EXPECT_FALSE(button.SetImage(9, standard.get(), nullptr));
    // The part is 30 by 20. With KVB_BITMAP_SIZE the window takes the size of this part and not of
    // the whole picture, so its width goes from 50 to 30.
    const RECT part{10, 5, 40, 25};
    ASSERT_TRUE(button.SetImage(0, standard.get(), &part));
    RECT stored{};
    ASSERT_NE(button.GetImage(0, &stored), nullptr);
    EXPECT_TRUE(::EqualRect(&stored, &part));
    RECT window{};
    button.GetWindowRect(&window);
    EXPECT_EQ(window.right - window.left, 30);
    EXPECT_EQ(window.bottom - window.top, 20);
    // A null picture is a valid request that empties the slot, so the call succeeds.
    EXPECT_TRUE(button.SetImage(0, nullptr, nullptr));
    EXPECT_EQ(button.GetImage(0), nullptr);
    EXPECT_FALSE(button.SetDisabledImages(4, -1));
    EXPECT_TRUE(button.SetDisabledImages(-1, -1));

    // Generated pictures take the window's width.
    CKV_UniButton generic;
    ASSERT_TRUE(generic.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 30, 90, 50}, &parent, 4));
    generic.InitButton(4, "", KVB_GENERIC_GRAPHICS, 0);
    ASSERT_TRUE(generic.SetImage(1, standard.get(), nullptr));
    // Only the width follows the window here; the height stays the picture's own 30.
    EXPECT_EQ(generic.GetImage(1)->Width(), 90);
    EXPECT_EQ(generic.GetImage(1)->AbsHeight(), 30);
    // The mode has to be set before the picture it is meant for. The next picture is then made to
    // the window's full size, 90 by 20, instead of keeping its height of 30.
    generic.SetImageDrawParams(0, 0, 0, 0, KVB_GENERIC_GENERATE);
    ASSERT_TRUE(generic.SetImage(2, standard.get(), nullptr));
    EXPECT_EQ(generic.GetImage(2)->Width(), 90);
    EXPECT_EQ(generic.GetImage(2)->AbsHeight(), 20);
    // The marker slot is always a plain copy.
    ASSERT_TRUE(generic.SetImage(8, standard.get(), nullptr));
    EXPECT_EQ(generic.GetImage(8)->Width(), 60);
}

TEST_F(UniButtonSetup, NonClientBorderKeepsTheClientAreaInPlace)
{
    CKV_UniButton button;
    ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE, RECT{40, 40, 100, 70}, &parent, 3));
    button.InitButton(3, "", 0, KVB_XFLG_NCBORDER);
    // The client origin is taken in screen coordinates before the border exists, because the
    // border has to grow outwards around a client area that does not move.
    POINT before{0, 0};
    ::ClientToScreen(button.GetSafeHwnd(), &before);
    KVButtonBorderStyle border;
    border.border = RECT{3, 2, 3, 2};
    button.SetBorderStyle(border);
    POINT after{0, 0};
    ::ClientToScreen(button.GetSafeHwnd(), &after);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    RECT client{};
    button.GetClientRect(&client);
    EXPECT_EQ(client.right, 60);
    EXPECT_EQ(client.bottom, 30);
    RECT window{};
    button.GetWindowRect(&window);
    // The client area keeps its 60 by 30 and the window gains the border on both sides: 60 + 3 + 3
    // is 66 and 30 + 2 + 2 is 34.
    EXPECT_EQ(window.right - window.left, 66);
    EXPECT_EQ(window.bottom - window.top, 34);
}

} // namespace
