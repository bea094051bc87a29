// A paint box painted by its parent in z-order, clipped to itself, with what its OnPaint set on
// the DC gone afterwards; a splitter dragged with injected input resizing the control before it
// live down to MinSize; a tool bar reserving its height at the top.
#include "VclFormTestSupport.h"

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"

using namespace lwplatform;

namespace {

using VclPaintBoxTest = VclFormTest;

TEST_F(VclPaintBoxTest, PaintedInZOrderClippedAndTheHandlersOriginGoneAfterwards)
{
    auto* box = Add<TPaintBox>(50, 50, 100, 80);
    auto* above = Add<TShape>(120, 60, 60, 20); // after the box in z-order
    above->Brush()->SetColor(clBlue);
    auto* after = Add<TShape>(300, 200, 20, 20);
    after->Brush()->SetColor(clGreen);
    int paints = 0;
    box->OnPaint = [&](TObject* sender) {
        EXPECT_EQ(sender, box);
        ++paints;
        TCanvas* canvas = box->Canvas();
        canvas->Brush()->SetColor(clRed);
        canvas->FillRect(TRect(-50, -50, 500, 500)); // beyond the box: clipped to it
        OffsetViewportOrgEx(canvas->Handle(), 10, 10, nullptr);
    };
    PumpVcl();
    EXPECT_GE(paints, 1);
    const auto rgb = [&](int x, int y) { return PixelAt(x, y) & 0xFFFFFFu; };
    EXPECT_EQ(rgb(60, 60), 0xFF0000u) << "inside the box";
    EXPECT_EQ(rgb(149, 129), 0xFF0000u);
    EXPECT_EQ(rgb(45, 60), 0xFFFFFFu) << "left of the box";
    EXPECT_EQ(rgb(60, 135), 0xFFFFFFu) << "below the box";
    EXPECT_EQ(rgb(130, 70), 0x0000FFu) << "the shape above the box";
    // The next control paints at its own place: the handler's origin did not outlast its paint.
    EXPECT_EQ(rgb(305, 205), 0x008000u);
    EXPECT_EQ(rgb(318, 218), 0x008000u);
}

TEST_F(VclPaintBoxTest, SplitterResizesTheControlBeforeItLiveAndStopsAtMinSize)
{
    auto* bar = new TToolBar(form.get());
    bar->SetParent(form.get());
    auto* left = new TPanel(form.get());
    left->SetAlign(alLeft);
    left->SetWidth(100);
    left->SetParent(form.get());
    auto* splitter = new TSplitter(form.get());
    splitter->SetParent(form.get());
    splitter->SetLeft(200);
    splitter->SetResizeStyle(rsUpdate);
    splitter->SetMinSize(40);
    auto* rest = new TPanel(form.get());
    rest->SetAlign(alClient);
    rest->SetParent(form.get());
    int moved = 0;
    splitter->OnMoved = [&](TObject*) { ++moved; };
    PumpVcl();
    EXPECT_EQ(bar->Height(), 29);
    EXPECT_EQ(left->Top(), 29) << "the tool bar reserves its height";
    ASSERT_EQ(splitter->Left(), 100);
    EXPECT_EQ(splitter->Width(), 5);
    EXPECT_EQ(splitter->Cursor(), crHSplit);
    EXPECT_EQ(rest->Left(), 105);

    const int y = 100 + 150;
    InjectMouseMove(100 + 102, y);
    InjectMouseButton(MouseButton::Left, true, 100 + 102, y);
    PumpVcl();
    InjectMouseMove(100 + 152, y);
    PumpVcl();
    EXPECT_EQ(left->Width(), 150) << "live, while the button is held";
    EXPECT_EQ(splitter->Left(), 150);
    EXPECT_EQ(rest->Left(), 155);
    EXPECT_EQ(moved, 0);
    InjectMouseMove(100 + 5, y);
    PumpVcl();
    EXPECT_EQ(left->Width(), 40) << "never below MinSize";
    InjectMouseButton(MouseButton::Left, false, 100 + 5, y);
    PumpVcl();
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(rest->Left(), 45);

    // A right-aligned splitter grows the control to its right as it moves left.
    auto* right = new TPanel(form.get());
    right->SetAlign(alRight);
    right->SetWidth(80);
    right->SetParent(form.get());
    auto* split2 = new TSplitter(form.get());
    split2->SetAlign(alRight);
    split2->SetParent(form.get());
    split2->SetLeft(right->Left() - 10);
    PumpVcl();
    ASSERT_EQ(split2->Left() + split2->Width(), right->Left());
    const int x = 100 + split2->Left() + 2;
    InjectMouseMove(x, y);
    InjectMouseButton(MouseButton::Left, true, x, y);
    PumpVcl();
    InjectMouseMove(x - 20, y);
    PumpVcl();
    InjectMouseButton(MouseButton::Left, false, x - 20, y);
    PumpVcl();
    EXPECT_EQ(right->Width(), 100);
}

} // namespace
