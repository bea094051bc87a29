// The zoom toolbar's slider and combo box on real picture windows: how they are made, the
// slider's mapping both ways, choices and typed text reaching the active window, the extra item
// with the window's own zoom text, and the sync that reaches the zoom listeners once per change.
#include "app/ZoomControls.h"

#include "libs/GCL/GResource.h"
#include "kit/GcComboBox.h"
#include "kit/GcEdit.h"
#include "kit/GcToolBar.h"
#include "kit/GcTrackBar.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinUser.h"
#include "tests/app/PicFrameTestSupport.h"

#include <cmath>

namespace {

// Calls a function on every zoom change of a window, as the main window's listener does.
struct ZoomListener : GFunctorBase1_void<TPicFrame*> {
    explicit ZoomListener(std::function<void(TPicFrame*)> call) : call(std::move(call)) {}
    void operator()(TPicFrame* frame) override { call(frame); }
    bool Equals(const GFunctorBase1_void<TPicFrame*>&) const override { return false; }
    std::function<void(TPicFrame*)> call;
};

class ZoomControlsTest : public PicFrameTest {
protected:
    void SetUp() override
    {
        PicFrameTest::SetUp();
        toolBar = std::make_unique<GcToolBar>(nullptr, nullptr);
        toolBar->SetBounds(0, 710, 400, 30);
        toolBar->SetParentWindow(host);
        toolBar->Show();
        controls = std::make_unique<LW::ZoomControls>(toolBar.get(), [this] { return panel->GetActiveFrame(); });
        toolBar->DoLayout();
        other = std::make_unique<GcEdit>(nullptr);
        other->SetBounds(500, 710, 100, 23);
        other->SetParentWindow(host);
        PumpMessages();
    }
    void TearDown() override
    {
        other.reset();
        controls.reset();
        toolBar.reset();
        PicFrameTest::TearDown();
    }

    // A window whose zoom changes sync the controls, counting the listener calls.
    TPicFrame* SyncedFrame(double zoom)
    {
        TPicFrame* frame = NewFrame(SolidPicture(200, 100, 0xFF808080), GRect(0, 0, 300, 200));
        frame->SetZoom(zoom, false);
        frame->AddZoomListener(new ZoomListener([this](TPicFrame* f) {
            ++listenerCalls;
            controls->SyncZoomControls(f);
        }));
        controls->SyncZoomControls(frame);
        return frame;
    }
    GcComboBox& Combo() { return *controls->GetComboBox(); }
    GcTrackBar& Slider() { return *controls->GetTrackBar(); }
    std::string ComboText() { return Combo().GetText().c_str(); }
    std::string Item(int index)
    {
        const std::string all = Combo().GetItemsText().c_str();
        std::size_t start = 0;
        for (int i = 0; i < index; ++i)
            start = all.find("\r\n", start) + 2;
        return all.substr(start, all.find("\r\n", start) - start);
    }
    void Type(const char* text)
    {
        Combo().GetHostComboBox()->SetFocus();
        lwplatform::InjectText(text);
        PumpMessages();
    }
    void PressEnter()
    {
        lwplatform::InjectKeyPress(VK_RETURN);
        PumpMessages();
    }
    // The user picks the item below the given one from the list.
    void ChooseItemAfter(int index)
    {
        Combo().SetItemIndex(index, false);
        Combo().GetHostComboBox()->SetFocus();
        lwplatform::InjectKeyPress(VK_DOWN);
        PumpMessages();
    }

    std::unique_ptr<GcToolBar> toolBar;
    std::unique_ptr<LW::ZoomControls> controls;
    std::unique_ptr<GcEdit> other;
    int listenerCalls = 0;
};

TEST_F(ZoomControlsTest, ControlsAreMadeOnTheToolBar)
{
    ASSERT_EQ(toolBar->GetChildren().size(), 2u);
    EXPECT_EQ(toolBar->GetChildren()[0], &Slider());
    EXPECT_EQ(toolBar->GetChildren()[1], &Combo());
    EXPECT_EQ(Slider().GetSize(), GSize(81, 20));
    EXPECT_EQ(Combo().GetSize(), GSize(70, 20));
    EXPECT_TRUE(Slider().IsGradientThumb());
    EXPECT_EQ(Slider().GetMin(), 0);
    EXPECT_EQ(Slider().GetMax(), 100);
    EXPECT_EQ(Slider().GetPosition(), 50);
    EXPECT_EQ(std::string(Slider().GetHint().c_str()), LoadGStr(50219).c_str());
    EXPECT_EQ(std::string(Combo().GetHint().c_str()), LoadGStr(50132).c_str());
    EXPECT_TRUE(Slider().GetFlags() & GcComponent::FlagNoDivider);
    EXPECT_TRUE(Combo().GetFlags() & GcComponent::FlagNoDivider);

    XComboBox* host = Combo().GetHostComboBox();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->Style(), csDropDown);
    EXPECT_EQ(host->DropDownCount(), 20);
    EXPECT_EQ(host->ItemHeight(), 13);
    EXPECT_EQ(host->Parent(), Combo().GetHost());
    EXPECT_EQ(std::string(Combo().GetItemsText().c_str()),
              "10%\r\n25%\r\n33%\r\n50%\r\n66%\r\n75%\r\n100%\r\n150%\r\n200%\r\n300%\r\n400%\r\n500%\r\n"
              "600%\r\n700%\r\n800%\r\n900%\r\n1000%\r\n1200%\r\n1600%\r\n2000%\r\n");
}

// The box's field shows the whole text of every zoom a window can take, measured with the field's
// own font against the room its margins leave: the widest digits in each of the zoom texts' forms
// (below 100%, below 1000%, whole and above), the presets and the window's limits.
TEST_F(ZoomControlsTest, TheFieldShowsTheWholeTextOfEveryZoom)
{
    XComboBox* host = Combo().GetHostComboBox();
    ASSERT_NE(host, nullptr);
    HWND field = GetDlgItem(host->Handle(), 1001);
    ASSERT_NE(field, nullptr);
    RECT client{};
    ASSERT_TRUE(GetClientRect(field, &client));
    // The edit keeps two pixels free on either side.
    const int room = client.right - client.left - 4;

    std::vector<double> zooms = {0.1, 0.4335, 1.69, 9.995, 10.0, 16.66, 20.0};
    for (int d = 1; d <= 9; ++d) {
        zooms.push_back(0.1111 * d);
        zooms.push_back(1.111 * d);
    }
    for (int preset : LW::ZoomControls::kPresets)
        zooms.push_back(preset / 100.0);

    HDC dc = GetDC(field);
    ASSERT_NE(dc, nullptr);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(field, WM_GETFONT, 0, 0)));
    for (double zoom : zooms) {
        const GString text = TPicFrame::FormatZoom(zoom);
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32A(dc, text.c_str(), text.GetLength(), &size));
        EXPECT_LE(size.cx, room) << "\"" << text.c_str() << "\" at " << zoom;
    }
    SelectObject(dc, previous);
    ReleaseDC(field, dc);

    // What the box shows is that whole text.
    TPicFrame* frame = SyncedFrame(0.4335);
    EXPECT_EQ(ComboText(), frame->GetZoomText().c_str());
}

TEST_F(ZoomControlsTest, SliderMapsTenfoldEitherSideOfTheMiddle)
{
    const struct {
        int position;
        double zoom;
    } forward[] = {{0, 0.1}, {50, 1.0}, {100, 10.0}, {75, std::sqrt(10.0)}, {25, 1.0 / std::sqrt(10.0)}};
    for (const auto& c : forward)
        EXPECT_NEAR(LW::ZoomControls::ZoomOfPosition(c.position, 0, 100), c.zoom, 1e-9) << c.position;

    const struct {
        double zoom;
        int position;
    } back[] = {{0.1, 0}, {1.0, 50}, {10.0, 100}, {2.0, 65}, {20.0, 100}, {0.05, 0}, {0.0, 0}, {3.1622, 75}};
    for (const auto& c : back)
        EXPECT_EQ(LW::ZoomControls::PositionOfZoom(c.zoom, 0, 100), c.position) << c.zoom;

    // Through the slider itself, on the active window.
    TPicFrame* frame = SyncedFrame(1.0);
    Slider().SetPosition(75, true);
    EXPECT_NEAR(frame->GetZoom(), std::sqrt(10.0), 1e-9);
    EXPECT_EQ(Slider().GetPosition(), 75);
    frame->SetZoom(2.0, false);
    EXPECT_EQ(Slider().GetPosition(), 65);
}

TEST_F(ZoomControlsTest, ChoicesAndTypedTextZoomTheActiveWindow)
{
    TPicFrame* frame = SyncedFrame(1.0);
    ChooseItemAfter(6); // "150%"
    EXPECT_DOUBLE_EQ(frame->GetZoom(), 1.5);
    EXPECT_EQ(Combo().GetItemIndex(), 7);

    // Keys alone change nothing; Enter applies the typed number.
    Combo().SetCaption("");
    Type("250");
    EXPECT_DOUBLE_EQ(frame->GetZoom(), 1.5);
    PressEnter();
    EXPECT_DOUBLE_EQ(frame->GetZoom(), 2.5);
    ASSERT_EQ(Combo().GetItemCount(), 21);
    EXPECT_EQ(Item(20), frame->GetZoomText().c_str());
    EXPECT_EQ(Combo().GetItemIndex(), 20);
    EXPECT_EQ(ComboText(), frame->GetZoomText().c_str());

    // A preset afterwards takes the extra item away.
    ChooseItemAfter(8); // "300%"
    EXPECT_DOUBLE_EQ(frame->GetZoom(), 3.0);
    EXPECT_EQ(Combo().GetItemCount(), 20);
    EXPECT_EQ(Combo().GetItemIndex(), 9);

    // Text that is no number changes nothing, also when the box loses the focus.
    Combo().SetCaption("");
    Type("abc");
    PressEnter();
    other->GetHostEdit()->SetFocus();
    PumpMessages();
    EXPECT_DOUBLE_EQ(frame->GetZoom(), 3.0);

    // Leaving the box applies typed text as Enter does.
    Combo().SetCaption("");
    Type("50");
    other->GetHostEdit()->SetFocus();
    PumpMessages();
    EXPECT_DOUBLE_EQ(frame->GetZoom(), 0.5);
    EXPECT_EQ(Combo().GetItemIndex(), 3);
}

TEST_F(ZoomControlsTest, ExtraItemCarriesTheWindowsOwnZoomText)
{
    const struct {
        double zoom;
        int index; // -1: the extra item
        int position;
    } cases[] = {{0.37, -1, 28}, {1.0, 6, 50}, {0.333, 2, 26}, {0.3333, 2, 26}, {2.5, -1, 70}, {20.0, 19, 100}, {0.1, 0, 0}};
    for (const auto& c : cases) {
        TPicFrame* frame = NewFrame(SolidPicture(50, 50, 0xFF000000), GRect(0, 0, 200, 200));
        frame->SetZoom(c.zoom, false);
        controls->SyncZoomControls(frame);
        if (c.index < 0) {
            ASSERT_EQ(Combo().GetItemCount(), 21) << c.zoom;
            EXPECT_EQ(Item(20), frame->GetZoomText().c_str()) << c.zoom;
            EXPECT_EQ(Combo().GetItemIndex(), 20) << c.zoom;
        } else {
            EXPECT_EQ(Combo().GetItemCount(), 20) << c.zoom;
            EXPECT_EQ(Combo().GetItemIndex(), c.index) << c.zoom;
        }
        EXPECT_EQ(Slider().GetPosition(), c.position) << c.zoom;
        // The sync shows the zoom and leaves the window as it was.
        EXPECT_DOUBLE_EQ(frame->GetZoom(), c.zoom);
    }
}

TEST_F(ZoomControlsTest, OneZoomChangeReachesTheListenersOnce)
{
    TPicFrame* frame = SyncedFrame(1.0);
    listenerCalls = 0;
    frame->SetZoom(0.3333, false);
    EXPECT_EQ(listenerCalls, 1);
    EXPECT_DOUBLE_EQ(frame->GetZoom(), 0.3333);
    ChooseItemAfter(0); // "25%"
    EXPECT_EQ(listenerCalls, 2);
    Combo().SetCaption("");
    Type("123");
    PressEnter();
    EXPECT_EQ(listenerCalls, 3);
    EXPECT_DOUBLE_EQ(frame->GetZoom(), 1.23);
    Slider().SetPosition(60, true);
    EXPECT_EQ(listenerCalls, 4);
    EXPECT_EQ(Slider().GetPosition(), 60);

    // Choosing the extra item itself: its text read back, the item made anew and selected.
    frame->SetZoom(0.37, false);
    ASSERT_EQ(Combo().GetItemCount(), 21);
    ChooseItemAfter(19);
    EXPECT_EQ(listenerCalls, 6);
    EXPECT_DOUBLE_EQ(frame->GetZoom(), 0.37);
    EXPECT_EQ(Combo().GetItemCount(), 21);
    EXPECT_EQ(Combo().GetItemIndex(), 20);
}

TEST_F(ZoomControlsTest, NothingHappensWithoutAnActiveWindow)
{
    Slider().SetPosition(80, true);
    ChooseItemAfter(7);
    Type("400");
    PressEnter();
    controls->SyncZoomControls(nullptr);
    EXPECT_EQ(Combo().GetItemCount(), 20);
    EXPECT_EQ(panel->GetActiveFrame(), nullptr);
}

} // namespace
