/*
 * Exercises the spin button's geometry, picture choice, hover timer, buddy handling and template
 * without a real display. Input is injected in screen coordinates, Pump or Advance lets the
 * control react, and the result is read from its state or from one pixel of the presented parent
 * window. The fixture gives each of the six images its own solid colour, so a single pixel tells
 * which one was drawn. Even images belong to the up part and odd ones to the down part: 0 and 1 at
 * rest, 2 for up pressed, 4 and 5 highlighted.
 */
#include "KVControlTest.h"
#include "kvgui/Dialogs/KVBeautyDialogDesigner.h"
#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVSpinButtonCtrl.h"
#include "platform/mfc/CEdit.h"
#include "platform/win32/WinInput.h"

#include <QImage>

using namespace kvtest;

namespace {

// The six image colours, in image order.
const COLORREF kSpinColors[6] = {RGB(200, 0, 0), RGB(0, 200, 0),   RGB(0, 0, 200),
                                 RGB(200, 200, 0), RGB(0, 200, 200), RGB(200, 0, 200)};

// Paints what is pending first, otherwise the pixel could show the state before the last change.
// Coordinates count from the top-level window. CLR_INVALID equals none of the six colours, so a
// missing image fails the comparison.
COLORREF SpinShownPixel(HWND topLevel, int x, int y)
{
    lwplatform::PaintPendingWindows();
    const QImage shown = lwplatform::PresentedTopLevelImage(topLevel);
    if (shown.isNull())
        return CLR_INVALID;
    const QRgb v = shown.pixel(x, y);
    return RGB(qRed(v), qGreen(v), qBlue(v));
}

class SpinButton : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(parent.Make(100, 100, 200, 100));
        // The fixture owns the pictures and hands out raw pointers. The spin buttons are locals of
        // the tests and are gone before these are released.
        for (int i = 0; i < 6; ++i)
            pictures[i] = Solid(16, 16, kSpinColors[i]);
    }
    // An owner-drawn spin button at (50, 10) of the given height, with the six pictures.
    void MakeOwnerDrawn(CKV_SpinButtonCtrl& spin, int height)
    {
        ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE, RECT{50, 10, 66, 10 + height}, &parent, 7));
        spin.SetFlags(KVSP_FLAG_OWNERDRAWN, nullptr);
        const RECT whole{0, 0, 16, 16};
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(spin.SetImage(i, pictures[i].get(), &whole, nullptr));
    }
    ParentWindow parent;
    std::unique_ptr<CKV_DIB> pictures[6];
};

TEST_F(SpinButton, HalvesGiveTheOddRowToTheDownPart)
{
    struct Case {
        int height;
        int upBottom;
        int downTop;
    };
    // The up part gets height / 2 rounded down: 21 gives 10 rows up and 11 down, and 1 leaves the
    // up part empty and the single row to the down part.
    for (const Case c : {Case{20, 10, 10}, Case{21, 10, 10}, Case{1, 0, 0}}) {
        SCOPED_TRACE(c.height);
        CKV_SpinButtonCtrl spin;
        ASSERT_TRUE(spin.Create(WS_CHILD, RECT{0, 0, 16, c.height}, &parent, 7));
        spin.SetFlags(0, nullptr);
        EXPECT_EQ(spin.GetUpRect().top, 0);
        EXPECT_EQ(spin.GetUpRect().bottom, c.upBottom);
        EXPECT_EQ(spin.GetDownRect().top, c.downTop);
        EXPECT_EQ(spin.GetDownRect().bottom, c.height);
        POINT row9{3, 9};
        POINT row10{3, 10};
        // The boundary row belongs to the down part: with height 20, y = 9 hits 1 (up) and y = 10
        // hits 2 (down).
        if (c.height == 20) {
            EXPECT_EQ(spin.HitTest(&row9), 1);
            EXPECT_EQ(spin.HitTest(&row10), 2);
        }
        // The same parent and control id serve the next height, so the window goes first.
        spin.DestroyWindow();
    }
}

TEST_F(SpinButton, PressedWinsOverHighlightAndTheTimerClearsTheHighlight)
{
    CKV_SpinButtonCtrl spin;
    MakeOwnerDrawn(spin, 20);
    const HWND top = parent.GetSafeHwnd();
    // The control covers rows 10 to 30 of the parent, so row 12 lies in the up half and row 27 in
    // the down half. The injected positions add 100 because the parent stands at (100, 100) on the
    // screen.
    EXPECT_EQ(SpinShownPixel(top, 55, 12), kSpinColors[0]);
    EXPECT_EQ(SpinShownPixel(top, 55, 27), kSpinColors[1]);

    // Over the up part: highlighted, hover timer running.
    lwplatform::InjectMouseMove(100 + 55, 100 + 12);
    Pump();
    EXPECT_EQ(spin.GetState(), CKV_SpinButtonCtrl::kOverUp);
    EXPECT_EQ(spin.GetHoverTimer(), CKV_SpinButtonCtrl::kHoverTimer);
    EXPECT_EQ(SpinShownPixel(top, 55, 12), kSpinColors[4]);

    // Pressing shows the pressed picture, not the highlighted one.
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, 100 + 55, 100 + 12);
    Pump();
    // Tested as a bit, since the state may hold the highlight along with the press.
    EXPECT_TRUE(spin.GetState() & CKV_SpinButtonCtrl::kUpPressed);
    EXPECT_EQ(SpinShownPixel(top, 55, 12), kSpinColors[2]);
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, 100 + 55, 100 + 12);
    Pump();
    EXPECT_FALSE(spin.GetState() & (CKV_SpinButtonCtrl::kUpPressed | CKV_SpinButtonCtrl::kDownPressed));

    // The timer moves the highlight to the down part, then clears it once the cursor left,
    // with no further mouse message reaching the control.
    ::SetCursorPos(100 + 55, 100 + 27);
    // Only the cursor position changed, so the hover timer has to look it up itself when the clock
    // moves on by 40 ms.
    Advance(40);
    EXPECT_EQ(spin.GetState(), CKV_SpinButtonCtrl::kOverDown);
    EXPECT_EQ(SpinShownPixel(top, 55, 27), kSpinColors[5]);
    ::SetCursorPos(10, 10);
    Advance(40);
    // The point (10, 10) is outside the parent. The tick that finds the cursor gone clears the
    // state and also ends the timer, whose id returns to 0.
    EXPECT_EQ(spin.GetState(), 0u);
    EXPECT_EQ(spin.GetHoverTimer(), 0u);
    EXPECT_EQ(SpinShownPixel(top, 55, 27), kSpinColors[1]);
}

TEST_F(SpinButton, SetImageRefusesBadIndexesAndRectanglesBeyondTheBitmap)
{
    CKV_SpinButtonCtrl spin;
    MakeOwnerDrawn(spin, 20);
    const CKV_DIB* before = spin.GetImage(0);
    ASSERT_NE(before, nullptr);
    // One column too many for a bitmap 16 wide, and below a left edge of -1. Both come with
    // picture 3, whose colour would show if a refused call had replaced image 0.
    const RECT wide{0, 0, 17, 8};
    const RECT negative{-1, 0, 8, 8};
    EXPECT_FALSE(spin.SetImage(0, pictures[3].get(), &wide, nullptr));
    EXPECT_FALSE(spin.SetImage(0, pictures[3].get(), &negative, nullptr));
    EXPECT_EQ(spin.GetImage(0), before);
    EXPECT_EQ(SpinShownPixel(parent.GetSafeHwnd(), 55, 12), kSpinColors[0]);
    // Valid indexes are 0 to 5; -1 and 6 are the nearest ones outside.
    for (int index : {-1, 6, 100})
        EXPECT_FALSE(spin.SetImage(index, pictures[0].get(), nullptr, nullptr)) << index;
    // Without a bitmap only the rectangle is kept.
    const RECT part{2, 2, 10, 10};
    EXPECT_TRUE(spin.SetImage(1, nullptr, &part, nullptr));
    EXPECT_EQ(spin.GetSourceRect(1).right, 10);
}

TEST_F(SpinButton, WithoutOwnerDrawingTheSystemControlStepsItsBuddy)
{
    CEdit buddy;
    ASSERT_TRUE(buddy.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 70, 30}, &parent, 5));
    CKV_SpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_SETBUDDYINT, RECT{70, 10, 86, 30}, &parent, 6));
    spin.SetBuddy(buddy.GetSafeHwnd());
    // The lower bound comes first, so the up arrow counts upwards: 3 becomes 4.
    spin.SetRange32(0, 10);
    spin.SetPos32(3);
    spin.SetFlags(0, nullptr);
    RECT r{};
    spin.GetWindowRect(&r);
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, r.left + 4, r.top + 3);
    Pump();
    EXPECT_EQ(spin.GetPos32(), 4);
    // Without the owner-drawn flag the control keeps no pressed or hover state of its own, even
    // after a click.
    EXPECT_EQ(spin.GetState(), 0u);
}

TEST_F(SpinButton, CorrectionEnlargesAndNoOverlapClipsTheBuddy)
{
    CEdit buddy;
    ASSERT_TRUE(buddy.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 80, 30}, &parent, 5));
    CKV_SpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT, RECT{70, 10, 86, 30}, &parent, 6));
    spin.SetBuddy(buddy.GetSafeHwnd());
    // The buddy may have been moved beside the arrows; put it back under them.
    buddy.SetWindowPos(nullptr, 10, 10, 70, 20, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT spinRect{};
    spin.GetWindowRect(&spinRect);
    // Left, top, right and bottom are distances outwards, so the window grows by 1 + 3 = 4 in
    // width and 2 + 4 = 6 in height.
    const RECT correction{1, 2, 3, 4};
    spin.SetFlags(KVSP_FLAG_OWNERDRAWN | KVSP_FLAG_NOOVERLAP, &correction);
    RECT grown{};
    spin.GetWindowRect(&grown);
    EXPECT_EQ(grown.left, spinRect.left - 1);
    EXPECT_EQ(grown.top, spinRect.top - 2);
    EXPECT_EQ(grown.right, spinRect.right + 3);
    EXPECT_EQ(grown.bottom, spinRect.bottom + 4);
    RECT buddyRect{};
    buddy.GetWindowRect(&buddyRect);
    RECT region{};
    HRGN probe = ::CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn copies into an existing region, hence the empty probe. It returns ERROR for a
    // window without a region, so this also proves that the buddy was clipped.
    ASSERT_NE(::GetWindowRgn(buddy.GetSafeHwnd(), probe), ERROR);
    ::GetRgnBox(probe, &region);
    ::DeleteObject(probe);
    EXPECT_EQ(region.left, 0);
    // A window region counts from the window's own corner. Adding the buddy's left edge gives the
    // screen column where its visible part ends, which must be where the enlarged arrows begin.
    EXPECT_EQ(buddyRect.left + region.right, grown.left);
    EXPECT_EQ(region.bottom, buddyRect.bottom - buddyRect.top);
    // The halves follow the corrected size, not the one given at creation.
    EXPECT_EQ(spin.GetUpRect().bottom, (grown.bottom - grown.top) / 2);
}

TEST_F(SpinButton, ApplyTemplateRunsItsOptionsInOrder)
{
    CKV_SpinButtonCtrl spin;
    SpinButtonTemplate t;
    EXPECT_FALSE(spin.ApplyTemplate(nullptr, 9, &t));
    EXPECT_FALSE(spin.ApplyTemplate(&parent, 9, nullptr));
    // Subclassing needs an existing child with id 9, and the parent has none yet. The refused
    // calls leave the object usable for the creation below.
    t.options = KVSP_OPT_SUBCLASS;
    EXPECT_FALSE(spin.ApplyTemplate(&parent, 9, &t)); // no such item
    t.options = KVSP_OPT_CREATE | KVSP_OPT_INIT | KVSP_OPT_SETDIBS;
    t.style = WS_CHILD | WS_VISIBLE;
    t.rect = {20, 20, 36, 40};
    t.flags = KVSP_FLAG_OWNERDRAWN;
    for (int i = 0; i < 6; ++i) {
        t.dibs[i] = pictures[i].get();
        t.placements[i] = {0, 0, 16, 16};
    }
    ASSERT_TRUE(spin.ApplyTemplate(&parent, 9, &t));
    EXPECT_EQ(spin.GetDlgCtrlID(), 9);
    EXPECT_EQ(spin.GetFlags(), static_cast<DWORD>(KVSP_FLAG_OWNERDRAWN));
    for (int i = 0; i < 6; ++i)
        EXPECT_NE(spin.GetImage(i), nullptr) << i;
    // The control covers rows 20 to 40, so row 35 is in the down half and shows image 1.
    EXPECT_EQ(SpinShownPixel(parent.GetSafeHwnd(), 25, 35), kSpinColors[1]);
}

} // namespace
