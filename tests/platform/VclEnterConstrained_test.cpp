// OnEnter when the focus arrives at a control from outside it, and OnConstrainedResize before
// every application of the constraints: SetBounds and a frame drag of the form.
#include "VclFormTestSupport.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

using namespace lwplatform;

namespace {

using VclEnterTest = VclFormTest;

// The log holds one name per OnEnter call, in call order, so each comparison checks both which
// controls were entered and that no other one was. The tab order follows creation: first, then the
// panel with inner1 and inner2.
TEST_F(VclEnterTest, OnEnterWhenTabBringsTheFocusAndNotWhileItMovesInside)
{
    auto* first = Add<TEdit>(10, 10, 100, 21);
    auto* panel = Add<TPanel>(10, 50, 200, 100);
    auto* inner1 = new TEdit(form.get());
    inner1->SetParent(panel);
    inner1->SetBounds(5, 5, 100, 21);
    auto* inner2 = new TEdit(form.get());
    inner2->SetParent(panel);
    inner2->SetBounds(5, 40, 100, 21);
    for (TWinControl* c : std::vector<TWinControl*>{first, panel, inner1, inner2})
        c->OnEnter = [this, c, first, panel, inner1](TObject* sender) {
            EXPECT_EQ(sender, c);
            log.push_back(c == first ? "first" : c == panel ? "panel" : c == inner1 ? "inner1" : "inner2");
        };
    // This already enters the first edit, so the log is emptied afterwards and the checks below
    // see only what the Tab keys cause.
    first->SetFocus();
    PumpVcl();
    log.clear();

    InjectKeyPress(VK_TAB);
    PumpVcl();
    EXPECT_EQ(log, (std::vector<std::string>{"panel", "inner1"})) << "the outer control is entered first";
    log.clear();
    InjectKeyPress(VK_TAB);
    PumpVcl();
    EXPECT_EQ(log, (std::vector<std::string>{"inner2"})) << "the panel is not entered again";
    log.clear();
    // From the last inner edit the Tab wraps round to the first edit, leaving the panel
    // altogether.
    InjectKeyPress(VK_TAB);
    PumpVcl();
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
}

TEST_F(VclEnterTest, ConstrainedResizeKeepsTheMinimumAgainstSetBoundsAndAFrameDrag)
{
    TForm browser(nullptr);
    browser.SetBounds(50, 50, 800, 600);
    // Counts the handler's calls. Both maximums arrive as 0, which stands for no limit, and
    // whatever the handler writes to the references is what the form then obeys.
    int asked = 0;
    browser.OnConstrainedResize = [&](TObject*, int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) {
        ++asked;
        EXPECT_EQ(maxWidth, 0);
        EXPECT_EQ(maxHeight, 0);
        minWidth = 640;
        minHeight = 480;
    };
    // The requested 300 x 200 is raised to 640 x 480 on both axes, before the form has been shown.
    browser.SetBounds(50, 50, 300, 200);
    EXPECT_EQ(browser.Width(), 640);
    EXPECT_EQ(browser.Height(), 480);
    EXPECT_GE(asked, 1);

    browser.Show();
    PumpVcl();
    RECT r{};
    GetWindowRect(browser.Handle(), &r);
    ASSERT_EQ(r.right - r.left, 640);
    const int before = asked;
    // The bottom-right corner dragged far in.
    InjectMouseButton(MouseButton::Left, true, r.right - 2, r.bottom - 2);
    PumpVcl();
    // The press was at (688, 528), two pixels inside the corner of a window spanning (50, 50) to
    // (690, 530). Following the pointer to (100, 100) would leave it about 52 pixels wide, so only
    // the constraints can keep the size.
    InjectMouseMove(100, 100);
    InjectMouseButton(MouseButton::Left, false, 100, 100);
    PumpVcl();
    GetWindowRect(browser.Handle(), &r);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 480);
    EXPECT_GT(asked, before) << "the drag asks the handler";

    // Without the handler the control's own Constraints hold.
    browser.OnConstrainedResize = nullptr;
    browser.Constraints()->SetMinWidth(200);
    browser.SetBounds(50, 50, 100, 100);
    EXPECT_EQ(browser.Width(), 200);
}

} // namespace
