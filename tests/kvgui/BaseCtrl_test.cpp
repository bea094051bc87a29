// The owner-drawn control base: key forwarding, the enable switch, the UI-state answer, the
// memory layer under a composing dialog, and bitmap resizing from the first-size copy.
#include "KVControlTest.h"

#include <algorithm>

namespace {

using kvtest::ComposingDialog;
using kvtest::ParentWindow;

// Records what reaches the default procedure.
class RecordingCtrl : public CBaseCtrl {
public:
    // Notes a message before handing it to the base class, and picks out two kinds only, so the
    // traffic of creation and painting stays out of the list.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_ENABLE || message == KV_WM_UPDATEUISTATE)
            reached.push_back(message);
        return CBaseCtrl::DefWindowProc(message, wParam, lParam);
    }
    std::vector<UINT> reached;
};

// A layered control that paints its layer one colour.
class LayerCtrl : public MemoryDCDrawer<CBaseCtrl> {
public:
    // Counts the call before looking at the device context, so draws shows how often drawing was
    // asked for, also when the layer has no bitmap and the answer is false.
    bool DrawToLayer() override
    {
        ++draws;
        if (!GetLayer()->GetHDC())
            return false;
        CDC dc(GetLayer()->GetHDC());
        // The fill covers 40 x 40 although the layer in the test below is 40 x 30; GDI clips the
        // surplus rows.
        const RECT r{0, 0, 40, 40};
        dc.FillSolidRect(&r, color);
        return true;
    }
    int draws = 0;
    COLORREF color = RGB(200, 0, 0);
};

using BaseCtrl = kvtest::ControlTest;

TEST_F(BaseCtrl, KeysGoToTheOwnerAndEnableReachesDefaultOnlyWhenAllowed)
{
    ParentWindow owner;
    ASSERT_TRUE(owner.Make(50, 50, 200, 100));
    RecordingCtrl control;
    ASSERT_TRUE(control.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 30, 20}, &owner, 5));
    EXPECT_EQ(control.GetOwnerWindow(), &owner);
    control.SetFocus();
    lwplatform::InjectKey('A', true);
    kvtest::Pump();
    // Stops the test when no key arrived, because back() on an empty log would be undefined. Only
    // the press is injected, so no release follows it in the log.
    ASSERT_EQ(owner.Count(WM_KEYDOWN), 1);
    EXPECT_EQ(owner.log.back().wParam, static_cast<WPARAM>('A'));
    // The low word of a key message's lParam is the repeat count.
    EXPECT_EQ(LOWORD(owner.log.back().lParam), 1);
    EXPECT_EQ(control.SendMessage(WM_GETDLGCODE), DLGC_WANTALLKEYS);
    EXPECT_EQ(control.SendMessage(KV_WM_UPDATEUISTATE, 1, 0), 1);

    struct Step {
        bool set;
        DWORD flags;
        size_t reachedAfter;
    };
    // reachedAfter is a running total. Untouched and with flags 0 nothing gets through; flags 1
    // lets one WM_ENABLE pass; flags 2 leaves the total at 1, so a nonzero value alone does not
    // open the switch.
    const Step steps[] = {{false, 0, 0}, {true, 0, 0}, {true, 1, 1}, {true, 2, 1}};
    for (const Step& step : steps) {
        if (step.set)
            control.SetEnableDefault(step.flags);
        control.SendMessage(WM_ENABLE, 1, 0);
        EXPECT_EQ(std::count(control.reached.begin(), control.reached.end(), WM_ENABLE),
                  static_cast<long>(step.reachedAfter));
    }

    // Without an owner the keys are handled by default only.
    CBaseCtrl lone;
    ASSERT_TRUE(lone.CreateEx(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, 0));
    lone.SetFocus();
    // Drops the 'A' recorded above, so the count of 0 speaks for 'B' alone.
    owner.log.clear();
    lwplatform::InjectKeyPress('B');
    kvtest::Pump();
    EXPECT_EQ(owner.Count(WM_KEYDOWN), 0);
    EXPECT_EQ(lone.ShowControl(SW_HIDE), TRUE);
    CBaseCtrl windowless;
    EXPECT_EQ(windowless.ShowControl(SW_SHOW), 0);
}

TEST_F(BaseCtrl, LayerFollowsSizeAndIsDrawnThroughTheDialog)
{
    ComposingDialog dialog;
    ASSERT_TRUE(dialog.Make(50, 50, 200, 100));
    // The back buffer has to exist before the control's first paint, since the pixels are read
    // from it.
    dialog.MakeBackBuffer();
    LayerCtrl control;
    ASSERT_TRUE(control.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 10, 50, 40}, &dialog, 5));
    kvtest::Pump();
    // The first paint found the layer dirty and had the dialog draw it.
    EXPECT_GE(control.draws, 1);
    EXPECT_FALSE(control.IsDirty());
    // Dialog point (20, 20) is point (10, 10) of the control, whose corner lies at (10, 10).
    EXPECT_EQ(::GetPixel(dialog.backBuffer.GetHDC(), 20, 20), RGB(200, 0, 0));
    RECT layer = control.GetLayer()->GetRect();
    EXPECT_EQ(layer.right, 40);
    EXPECT_EQ(layer.bottom, 30);

    // A paint of a clean layer copies it without drawing.
    const int draws = control.draws;
    control.Invalidate(FALSE);
    control.UpdateWindow();
    EXPECT_EQ(control.draws, draws);

    // A size of 0 keeps the layer; a real size remakes it and marks it dirty.
    control.SendMessage(WM_SIZE, 0, MAKELPARAM(0, 30));
    EXPECT_EQ(control.GetLayer()->GetRect().right, 40);
    EXPECT_FALSE(control.IsDirty());
    // The message is sent by hand, with the width in the low word, so the layer becomes 60 wide
    // while the window itself keeps its 40.
    control.SendMessage(WM_SIZE, 0, MAKELPARAM(60, 30));
    EXPECT_EQ(control.GetLayer()->GetRect().right, 60);
    EXPECT_TRUE(control.IsDirty());
    control.Invalidate(FALSE);
    control.UpdateWindow();
    EXPECT_GT(control.draws, draws);
    EXPECT_FALSE(control.IsDirty());

    // Hiding asks the dialog to repaint the background where the control was.
    control.ShowWindow(SW_HIDE);
    EXPECT_EQ(dialog.backgroundRepaints, 1);
    EXPECT_EQ(::GetPixel(dialog.backBuffer.GetHDC(), 20, 20), ComposingDialog::kBackground);
    // Every paint is validated: nothing waits afterwards.
    EXPECT_LT(kvtest::Pump(), 10);
}

TEST_F(BaseCtrl, WithoutBlittingTheDrawerStaysOutOfTheWay)
{
    ComposingDialog dialog;
    dialog.blitting = false;
    ASSERT_TRUE(dialog.Make(50, 50, 200, 100));
    LayerCtrl control;
    ASSERT_TRUE(control.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 10, 50, 40}, &dialog, 5));
    kvtest::Pump();
    // Marking the control dirty is the request that would start a drawing; here it stays dirty and
    // its layer gets no bitmap.
    control.SetDirty(true);
    EXPECT_EQ(control.draws, 0);
    EXPECT_EQ(dialog.blits, 0);
    EXPECT_TRUE(control.IsDirty());
    EXPECT_EQ(control.GetLayer()->GetHDC(), nullptr);
}

TEST_F(BaseCtrl, ResizeScalesFromTheFirstSizeCopy)
{
    auto original = kvtest::Solid(4, 4, RGB(0, 0, 0));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            original->RowPointer(y)[x * 3 + 2] = static_cast<BYTE>(x * 60 + y * 10);
    CKV_DIB bitmap;
    const RECT whole{0, 0, 4, 4};
    ASSERT_TRUE(bitmap.CopyRect(original.get(), &whole));
    CKV_DIB keep;
    // keep starts empty and takes the 4 x 4 original here; the next call scales from it rather
    // than from the 9 x 7 result.
    EXPECT_EQ(ResizeDIB(&keep, &bitmap, 9, 7, 1), 1);
    EXPECT_EQ(bitmap.Width(), 9);
    EXPECT_EQ(bitmap.AbsHeight(), 7);
    EXPECT_EQ(keep.Width(), 4);
    EXPECT_EQ(ResizeDIB(&keep, &bitmap, 3, 5, 1), 1);
    // The reference is scaled from the original in one step. Going 4 x 4 to 9 x 7 to 3 x 5 would
    // blend the pixels twice and could give other colours.
    CKV_DIB direct;
    ASSERT_TRUE(direct.Create(3, 5, 24, 0));
    ASSERT_TRUE(original->ResizeTo(&direct, 1));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(bitmap.GetPixelColor(x, y), direct.GetPixelColor(x, y)) << x << "," << y;

    struct Refused {
        CKV_DIB* keep;
        int width;
        int height;
        int force;
    };
    // One reason for refusal in each row: no place for the copy, no force, a width of 0, a
    // negative height. The bitmap has to keep its 3 x 5 size through all of them.
    const Refused refused[] = {{nullptr, 5, 5, 1}, {&keep, 5, 5, 0}, {&keep, 0, 5, 1}, {&keep, 5, -2, 1}};
    for (const Refused& r : refused) {
        EXPECT_EQ(ResizeDIB(r.keep, &bitmap, r.width, r.height, r.force), 0);
        EXPECT_EQ(bitmap.Width(), 3);
        EXPECT_EQ(bitmap.AbsHeight(), 5);
    }
    CKV_DIB empty;
    EXPECT_EQ(ResizeDIB(&keep, &empty, 5, 5, 1), 0);
    EXPECT_TRUE(empty.IsEmpty());
}

} // namespace
