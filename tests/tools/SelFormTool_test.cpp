// The rectangle and ellipse selection and its panel: the selected rectangles of the size styles,
// Ctrl and drags in every direction, the ellipse around its anchor, the status line, the skin
// editor's clipboard text and the template editor's message, and the panel keeping one set of
// values for each shape.
#include "tests/tools/BrushToolsSupport.h"

#include <cstring>

#include "document/Clipboard.h"
#include "document/EditorPictures.h"
#include "kit/GcButton.h"
#include "kit/GcComboBox.h"
#include "kit/GcLabel.h"
#include "kit/GcNumEdit.h"
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinUser.h"
#include "tools/OverlayObjects.h"
#include "tools/SelFormToolMode.h"
#include "tools/SelFormToolModeDlg.h"

namespace {

class SelFormToolTest : public BrushToolTest {
protected:
    void SetUp() override
    {
        BrushToolTest::SetUp();
        // Made after the base class has set up and, in TearDown, destroyed before the base class
        // cleans up, so what the base provides outlives the tool.
        tool = std::make_unique<SelFormToolMode>();
    }
    void TearDown() override
    {
        tool.reset();
        BrushToolTest::TearDown();
    }
    SelFormToolModeDlg* Panel() const { return tool->GetPanel(); }
    // The last status text the tool showed.
    std::string LastStatus() const
    {
        // Searched from the newest call back, since other calls may follow the status. The 7
        // characters of "status " are cut off; spaces that the tool itself puts in front stay, as
        // in "  (7,8)". Without any status call the result is empty.
        for (auto it = host.calls.rbegin(); it != host.calls.rend(); ++it)
            if (it->rfind("status ", 0) == 0)
                return it->substr(7);
        return std::string();
    }
    std::unique_ptr<SelFormToolMode> tool;
};

std::string ClipboardTextSelForm()
{
    // Stays empty when the clipboard cannot be opened or has no text on it.
    std::string text;
    if (!OpenClipboard(nullptr))
        return text;
    if (auto data = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT))) {
        text = static_cast<const char*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

TEST_F(SelFormToolTest, TheSelectedRectangleOfEachStyleAndDrag)
{
    const struct {
        const char* what;
        int style;
        std::uint8_t shift;
        GPoint from, to;
        // The band keeps the direction of the drag and may run past the picture; the selection is
        // sorted and clipped. For the fixed height of 10 at y = 60 the band is (0,60,201,71), and
        // in the 200 pixel wide picture the selection ends at 200.
        GRect band;     // the rubber band after the move
        // With Ctrl the longer distance sets both sides. From (50,50) to (80,40) that is 30, so
        // the top goes up to 20 and the right edge to 50 + 30 + 1 = 81. Only an axis that runs
        // forwards gets the + 1, which makes this selection 31 wide and 30 high.
        GRect selected; // the selection's bounds after the release
    } cases[] = {
        {"down and right", 0, 0, {20, 30}, {59, 69}, {20, 30, 60, 70}, {20, 30, 60, 70}},
        {"up and left grows neither side", 0, 0, {50, 50}, {30, 40}, {50, 50, 30, 40}, {30, 40, 50, 50}},
        {"Ctrl squares (+30, -10)", 0, 4, {50, 50}, {80, 40}, {50, 50, 81, 20}, {50, 20, 81, 50}},
        {"Ctrl squares (-10, +25)", 0, 4, {50, 50}, {40, 75}, {50, 50, 25, 76}, {25, 50, 50, 76}},
        {"fixed size hangs from the pointer", 1, 0, {5, 5}, {30, 20}, {30, 20, 61, 41}, {30, 20, 61, 41}},
        {"fixed height: a full-width band", 2, 0, {5, 5}, {150, 60}, {0, 60, 201, 71}, {0, 60, 200, 71}},
        {"fixed width: a full-height band", 3, 0, {5, 5}, {150, 60}, {150, 0, 181, 161}, {150, 0, 181, 160}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NewPicture();
        Panel()->GetStyleBox()->SetItemIndex(c.style, true);
        // Set for every row, also where the style does not use them: the free drag in the first
        // row still selects 40 x 40.
        Panel()->GetWidthEdit()->SetValue(30);
        Panel()->GetHeightEdit()->SetValue(10);
        // Unequal sides show a swap of width and height. With 30 x 20 at the pointer (30,20) the
        // far corner is (30 + 30 + 1, 20 + 20 + 1) = (61,41).
        if (c.style == 1)
            Panel()->GetHeightEdit()->SetValue(20);
        const int steps = picture->GetStepCount();
        tool->MouseDown(&frame, c.from, c.from, c.shift, ToolButtonLeft);
        // The held-button bit goes with the move only; the press and the release name their button
        // in an argument of its own.
        tool->MouseMove(&frame, c.to, c.to, static_cast<std::uint8_t>(c.shift | kBrushToolsHeldLeft));
        EXPECT_EQ(tool->GetBand()->GetRect(), c.band);
        tool->MouseUp(&frame, c.to, c.to, c.shift, ToolButtonLeft);
        EXPECT_FALSE(tool->GetBand()->IsVisible());
        EXPECT_EQ(picture->GetStepCount(), steps + 1);
        EXPECT_EQ(GRect(picture->GetSelection()->GetSelectionBounds()), c.selected);
    }
}

// A click without a drag selects nothing, with either shape: no step, the picture unchanged, the
// selection there before still there. With a fixed size a click places the fixed rectangle.
TEST_F(SelFormToolTest, AClickWithoutADragChangesNothing)
{
    for (const std::uint8_t shape : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(shape == 0 ? "rectangle" : "ellipse");
        NewPicture();
        tool->SetShape(shape);
        ASSERT_TRUE(picture->SelectRectangleDirect(0, GRect(5, 5, 15, 15), 0));
        // Making the earlier selection may mark the picture as modified. The flag is cleared and
        // the steps are counted only after it, so that the checks below see the click alone.
        picture->SetModified(false);
        const int steps = picture->GetStepCount();
        tool->MouseDown(&frame, GPoint(40, 50), GPoint(40, 50), 0, ToolButtonLeft);
        tool->MouseUp(&frame, GPoint(40, 50), GPoint(40, 50), 0, ToolButtonLeft);
        EXPECT_FALSE(tool->GetBand()->IsVisible());
        EXPECT_EQ(picture->GetStepCount(), steps);
        EXPECT_FALSE(picture->IsModified());
        EXPECT_EQ(GRect(picture->GetSelection()->GetSelectionBounds()), GRect(5, 5, 15, 15));
    }
    tool->SetShape(0);
    Panel()->GetStyleBox()->SetItemIndex(1, true);
    Panel()->GetWidthEdit()->SetValue(30);
    Panel()->GetHeightEdit()->SetValue(20);
    // Counted again, because this click is expected to add a step where the earlier ones were not.
    const int steps = picture->GetStepCount();
    tool->MouseDown(&frame, GPoint(40, 50), GPoint(40, 50), 0, ToolButtonLeft);
    tool->MouseUp(&frame, GPoint(40, 50), GPoint(40, 50), 0, ToolButtonLeft);
    EXPECT_EQ(picture->GetStepCount(), steps + 1);
    // The press point is the top left corner: 40 + 30 + 1 = 71 and 50 + 20 + 1 = 71.
    EXPECT_EQ(GRect(picture->GetSelection()->GetSelectionBounds()), GRect(40, 50, 71, 71));
}

TEST_F(SelFormToolTest, TheEllipseIsAnchoredAtItsCentre)
{
    tool->SetShape(1);
    EXPECT_STREQ(tool->GetName().c_str(), "SelEllipse");
    tool->MouseDown(&frame, GPoint(100, 100), GPoint(100, 100), 0, ToolButtonLeft);
    tool->MouseMove(&frame, GPoint(130, 120), GPoint(130, 120), kBrushToolsHeldLeft);
    EXPECT_TRUE(tool->GetBand()->IsEllipse());
    // The band holds just the drag from the centre to the pointer, a quarter of the ellipse's
    // rectangle, and the status line gives that quarter's size, 31 x 21.
    EXPECT_EQ(tool->GetBand()->GetRect(), GRect(100, 100, 131, 121));
    EXPECT_EQ(LastStatus(), std::string("(100,100)->(131,121)  [31,21] ") + LoadGStr(49154).c_str());
    tool->MouseUp(&frame, GPoint(130, 120), GPoint(130, 120), 0, ToolButtonLeft);
    const GRect bounds = picture->GetSelection()->GetSelectionBounds();
    // The quarter mirrored around (100,100): 100 - 31 = 69 and 100 - 21 = 79 on the near side, 131
    // and 121 on the far side.
    EXPECT_TRUE(GRect(69, 79, 131, 121).Contains(bounds));
    // The full rectangle is 62 wide. A few columns may be missing at the tips of the curve, but a
    // selection of only the dragged quarter, 31 wide, fails.
    EXPECT_GE(bounds.right - bounds.left, 58);
    EXPECT_EQ(SelectedAtBrushTools(*picture, 100, 100), 255);
    // With radii 31 and 21 this point lies 28 and 18 from the centre: (28/31)² + (18/21)² is about
    // 1.55, above 1 and so outside.
    EXPECT_EQ(SelectedAtBrushTools(*picture, 72, 82), 0) << "outside the ellipse, inside its rectangle";
}

TEST_F(SelFormToolTest, StatusLineWhileDraggingAndAfter)
{
    tool->MouseMove(&frame, GPoint(7, 8), GPoint(7, 8), 0);
    EXPECT_EQ(LastStatus(), "  (7,8)");
    EXPECT_EQ(frame.cursor, -3);
    tool->MouseDown(&frame, GPoint(10, 10), GPoint(10, 10), 4, ToolButtonLeft);
    tool->MouseMove(&frame, GPoint(40, 30), GPoint(40, 30), 4 | kBrushToolsHeldLeft);
    // The move is 30 by 20, and Ctrl makes both sides 30, so the corner shown is (41,41) although
    // the pointer is at (40,30).
    EXPECT_EQ(LastStatus(), std::string("(10,10)->(41,41)  [31,31] ") + LoadGStr(49153).c_str());
    tool->MouseUp(&frame, GPoint(40, 30), GPoint(40, 30), 4, ToolButtonLeft);
    // After the release the line is back to the bare pointer position, not the squared corner.
    EXPECT_EQ(LastStatus(), "  (40,30)");
}

// A window that counts the context menus asked of it.
class SelFormMenuFrame : public FakeToolFrame {
public:
    void ShowContextMenu(const GPoint& point, bool isScreenPoint) override
    {
        menus.push_back(point);
        // Tells the two kinds of coordinates apart, since the point alone does not show which one
        // was meant.
        screenPoints += isScreenPoint ? 1 : 0;
    }
    std::vector<GPoint> menus;
    int screenPoints = 0;
};

TEST_F(SelFormToolTest, TheRightButtonOpensTheContextMenuAndTheMiddleOneNothing)
{
    SelFormMenuFrame window;
    // This frame stands in for the fixture's own, so it needs the same picture and has to be
    // passed to each Drag.
    window.picture = picture.get();
    const int steps = picture->GetStepCount();
    Drag(*tool, GPoint(10, 10), GPoint(40, 40), ToolButtonRight, 0, &window);
    ASSERT_EQ(window.menus.size(), 1u);
    // The menu opens where the button came up, not at the press point (10,10).
    EXPECT_EQ(window.menus[0], GPoint(40, 40));
    EXPECT_EQ(window.screenPoints, 0) << "a client point";
    Drag(*tool, GPoint(10, 10), GPoint(40, 40), ToolButtonMiddle, 0, &window);
    EXPECT_EQ(window.menus.size(), 1u);
    EXPECT_FALSE(tool->IsPressed());
    EXPECT_EQ(picture->GetStepCount(), steps);
}

TEST_F(SelFormToolTest, APressOnAnObjectSelectsNothing)
{
    LW::Object* object = AddObject(GPoint(40, 40), GSize(30, 30));
    // Read after the object has been added, so a step made by adding it does not count.
    const int steps = picture->GetStepCount();
    // The object covers (40,40) to (70,70). The press falls inside it and the release outside, so
    // a tool that judged by the release point would start a selection.
    Drag(*tool, GPoint(50, 50), GPoint(90, 90));
    EXPECT_EQ(picture->GetActiveObject(), object);
    EXPECT_EQ(frame.cursor, -3) << "the release's move is over the background";
    EXPECT_EQ(picture->GetStepCount(), steps);
    EXPECT_TRUE(picture->GetSelection()->IsEmpty());
}

TEST_F(SelFormToolTest, ASkinEditorPictureGetsTheRectangleOnTheClipboardEvenAfterARefusedPress)
{
    picture = std::make_unique<LW::GcEditorPicture>(GSize(200, 160));
    picture->PushDefaultModalSession();
    // The assignment above destroyed the fixture's picture. The frame holds a bare pointer and
    // must be given the new one before the tool runs.
    frame.picture = picture.get();
    Drag(*tool, GPoint(10, 12), GPoint(30, 40));
    // Left, top, right and bottom, with the last two exclusive: the release at (30,40) gives 31
    // and 41.
    EXPECT_EQ(ClipboardTextSelForm(), "10,12,31,41");
    // A press on an object is refused; its release hands the band's old rectangle on again.
    AddObject(GPoint(100, 100), GSize(20, 20));
    // Replaces the first drag's text. Without this the check below would also pass if the second
    // release wrote nothing.
    LW::Clipboard().SetText(GString("other"));
    Drag(*tool, GPoint(110, 110), GPoint(111, 111));
    EXPECT_EQ(ClipboardTextSelForm(), "10,12,31,41");
}

struct SelFormHostMessage {
    ULONG_PTR code = 0;
    std::vector<unsigned char> bytes;
};
// Global because a window procedure is a plain function and cannot reach the test's locals.
SelFormHostMessage g_selFormHostMessage;

LRESULT CALLBACK SelFormHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COPYDATA)
        return DefWindowProcA(window, message, wParam, lParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    g_selFormHostMessage.code = data->dwData;
    const auto* p = static_cast<const unsigned char*>(data->lpData);
    // Copied at once: the sender's data is valid only while WM_COPYDATA is being handled.
    g_selFormHostMessage.bytes.assign(p, p + data->cbData);
    // A nonzero result tells the sender that the message was taken.
    return 1;
}

TEST_F(SelFormToolTest, ATemplateEditorPictureSendsTheRectangleClippedToThePicture)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = SelFormHostProc;
    wc.lpszClassName = "SelFormTemplateHost";
    RegisterClassA(&wc);
    // Never made visible; it only has to exist to receive the message.
    HWND hostWindow = CreateWindowExA(0, "SelFormTemplateHost", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    auto* editor = new LW::TemplateEditorPicture(GSize(200, 160));
    editor->SetHostWindow(hostWindow);
    // The fixture's pointer takes ownership here, so the editor must not be deleted by the test.
    picture.reset(editor);
    picture->PushDefaultModalSession();
    frame.picture = picture.get();
    // Emptied first, so that only a message from this drag can satisfy the checks.
    g_selFormHostMessage = SelFormHostMessage{};
    Drag(*tool, GPoint(150, 100), GPoint(260, 300));
    // Four 32-bit values are read below. Stopping here on a shorter message keeps the memcpy
    // inside the buffer. The window belongs to this thread and the message is sent, not posted, so
    // it has arrived when Drag returns and nothing needs pumping.
    ASSERT_GE(g_selFormHostMessage.bytes.size(), 16u);
    EXPECT_EQ(g_selFormHostMessage.code, LW::TemplateEditorPicture::kSelectionCode);
    std::int32_t r[4];
    std::memcpy(r, g_selFormHostMessage.bytes.data(), sizeof r);
    // The pointer went to (260,300), beyond the 200 x 160 picture, so right and bottom are cut to
    // its size.
    EXPECT_EQ(GRect(r[0], r[1], r[2], r[3]), GRect(150, 100, 200, 160));
    DestroyWindow(hostWindow);
}

TEST_F(SelFormToolTest, ANewPanelShowsTheDefaults)
{
    EXPECT_TRUE(Panel()->GetRectButton()->IsDown());
    EXPECT_FALSE(Panel()->GetEllipseButton()->IsDown());
    EXPECT_EQ(Panel()->GetStyle(), 0);
    EXPECT_EQ(Panel()->GetStyleBox()->GetItemCount(), 4);
    EXPECT_FALSE(Panel()->GetWidthEdit()->IsEnabled());
    EXPECT_FALSE(Panel()->GetHeightEdit()->IsEnabled());
    EXPECT_EQ(Panel()->GetWidth(), 80);
    EXPECT_EQ(Panel()->GetHeight(), 80);
    EXPECT_EQ(Panel()->GetFeather(), 0);
    EXPECT_EQ(Panel()->GetSelMode(), 0);
    EXPECT_EQ(Panel()->GetControls().size(), 15u);
    // An edit and its label are enabled only if the style fixes that side: both for the fixed size
    // (1), the height for 2, the width for 3 and neither for the free drag (0).
    const struct {
        int style;
        bool width, height;
    } enabling[] = {{0, false, false}, {1, true, true}, {2, false, true}, {3, true, false}};
    for (const auto& e : enabling) {
        Panel()->GetStyleBox()->SetItemIndex(e.style, true);
        EXPECT_EQ(Panel()->GetWidthEdit()->IsEnabled(), e.width) << e.style;
        EXPECT_EQ(Panel()->GetWidthLabel()->IsEnabled(), e.width) << e.style;
        EXPECT_EQ(Panel()->GetHeightEdit()->IsEnabled(), e.height) << e.style;
        EXPECT_EQ(Panel()->GetHeightLabel()->IsEnabled(), e.height) << e.style;
    }
}

TEST_F(SelFormToolTest, EachShapeKeepsItsOwnSet)
{
    Panel()->GetStyleBox()->SetItemIndex(3, true);
    // Shows that the fourth item really was chosen. The ellipse has only two styles, so this
    // choice has no counterpart in its list and must be brought back from the rectangle's stored
    // values.
    ASSERT_STREQ(Panel()->GetStyleBox()->GetText().c_str(), "Kolom(men)");
    Panel()->GetWidthEdit()->SetValue(200);
    Panel()->SetSelMode(1);

    host.calls.clear();
    Panel()->GetEllipseButton()->PushDown();
    EXPECT_EQ(tool->GetShape(), 1);
    // Exactly one: pushing the button must not report the change a second time while the panel
    // loads the other shape's values.
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "selform button 1"), 1);
    EXPECT_EQ(Panel()->GetStyleBox()->GetItemCount(), 2);
    EXPECT_EQ(Panel()->GetStyle(), 0);
    // The ellipse still has its default of 80; the 200 belongs to the rectangle's set.
    EXPECT_EQ(Panel()->GetWidth(), 80);
    EXPECT_EQ(Panel()->GetSelMode(), 0);
    // The ellipse's own change, kept over the next switch.
    Panel()->GetStyleBox()->SetItemIndex(1, true);
    EXPECT_EQ(Panel()->GetStyle(), 1);
    Panel()->GetFeatherEdit()->SetValue(12);

    Panel()->GetRectButton()->PushDown();
    EXPECT_EQ(tool->GetShape(), 0);
    // The list has grown from two items to four again. The text shows that the right item was
    // chosen in the refilled box, not just that the stored number is 3.
    EXPECT_STREQ(Panel()->GetStyleBox()->GetText().c_str(), "Kolom(men)");
    EXPECT_EQ(Panel()->GetStyle(), 3);
    EXPECT_EQ(Panel()->GetWidth(), 200);
    EXPECT_EQ(Panel()->GetSelMode(), 1);
    // The feather of 12 was set for the ellipse and must not leak into the rectangle's set.
    EXPECT_EQ(Panel()->GetFeather(), 0);

    Panel()->GetEllipseButton()->PushDown();
    EXPECT_EQ(Panel()->GetStyle(), 1);
    EXPECT_EQ(Panel()->GetFeather(), 12);
    // Applying the shape already chosen stores and reloads the same values.
    Panel()->ApplyShape(1);
    // If the values were loaded before the current ones were stored, or reset to the defaults,
    // style 1 and feather 12 would be lost here.
    EXPECT_EQ(Panel()->GetStyle(), 1);
    EXPECT_EQ(Panel()->GetFeather(), 12);
}

} // namespace
