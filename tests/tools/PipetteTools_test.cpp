// The pipette and the white balance: the sampled squares and rectangles (also one dragged up and
// to the left), the foreground colour while the left button is held, the clipboard text of a
// skin-editor picture, the white point handed to the current layer's tone-curve or levels effect,
// the return to the tool before, and the panel's items.
#include "tests/tools/PictureToolTestSupport.h"
#include "tests/document/FakeEffect.h"

#include <cstring>

#include "kit/GcComboBox.h"
#include "kit/GcPipette.h"
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinGlobal.h"
#include "tools/OverlayObjects.h"
#include "tools/PipetteToolMode.h"
#include "tools/SelToolPanels.h"
#include "tools/ToolParamsTb.h"

namespace {

class PipetteSkinEditorPicture : public LW::Picture {
public:
    using LW::Picture::Picture;
    // Kind 3 is all that sets this picture apart from the one NewPicture makes. The clipboard test
    // needs both: on the same release the tool writes text for this kind and leaves the clipboard
    // alone for the ordinary one.
    std::uint8_t GetKind() const override { return 3; }
};

class PipetteToolTest : public PictureToolTest {
protected:
    // Every pixel different: red x * 7, green y * 11, blue (x * y) % 256.
    LW::Picture* PatternPicture()
    {
        LW::Picture* picture = NewPicture(40, 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                FillRect(picture, GRect(x, y, x + 1, y + 1),
                         0xFF000000u | static_cast<std::uint32_t>((x * 7) << 16 | (y * 11) << 8 | ((x * y) % 256)));
        return picture;
    }
    // The comparisons leave alpha out: a pixel filled as 0xFF152C0C is expected as 0x152C0C.
    // Opaque black therefore reads as 0, the same as a foreground colour that was never set, so a
    // check against 0 alone cannot tell the two apart.
    static std::uint32_t Rgb(const GColor& c) { return c.ToRGB(); }
    static std::string ClipboardText()
    {
        // Stays empty when the clipboard cannot be opened or holds no CF_TEXT, so a failed read
        // shows up as a text mismatch in the test.
        std::string text;
        if (!OpenClipboard(nullptr))
            return text;
        if (HANDLE data = GetClipboardData(CF_TEXT)) {
            if (const char* bytes = static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(data)))) {
                // The characters are copied while the block is locked, because the pointer is good
                // only until GlobalUnlock. The handle belongs to the clipboard and must not be
                // freed here.
                text = bytes;
                GlobalUnlock(static_cast<HGLOBAL>(data));
            }
        }
        CloseClipboard();
        return text;
    }
};

TEST_F(PipetteToolTest, SquaresOfSideOneToElevenAroundThePointerAreAveraged)
{
    PipetteToolMode tool;
    PipetteToolModeDlg& panel = *tool.GetPanel();
    LW::Picture* picture = PatternPicture();
    // The largest square reaches 5 pixels each way, x 15 to 25 and y 10 to 20, so at this point no
    // size is cut off by the 40 x 30 picture.
    const GPoint p(20, 15);
    for (int item = 1; item <= 6; ++item) {
        panel.SetSampleIndex(item);
        // Integer division gives the pixels on each side of the centre. Item 3 has side 5 and h =
        // 2, so the square around (20,15) is (18,13,23,18): right and bottom are exclusive, hence
        // the + 1 below.
        const int h = (2 * item - 1) / 2;
        EXPECT_EQ(panel.GetSampleSide(), 2 * item - 1);
        EXPECT_FALSE(panel.IsRectangleSample());
        Move(tool, &frame, p);
        const GColor expected = picture->GetAverageColor(GRect(p.x - h, p.y - h, p.x + h + 1, p.y + h + 1), false);
        EXPECT_EQ(Rgb(tool.GetPickedColor()), Rgb(expected)) << item;
        EXPECT_EQ(Rgb(panel.GetSwatch()->GetColor()), Rgb(expected)) << item;
    }
    // One pixel is the pixel itself.
    panel.SetSampleIndex(1);
    Move(tool, &frame, GPoint(3, 4));
    // Worked out by hand instead of through GetAverageColor: at (3,4) red is 21 = 0x15, green 44 =
    // 0x2C and blue 12 = 0x0C.
    EXPECT_EQ(Rgb(tool.GetPickedColor()), 0x152C0Cu);
    // Hovering has not touched the foreground colour.
    EXPECT_EQ(Rgb(effects.foreground), 0u);
    // The colour check above would miss a write of the same value; the host's log shows that no
    // foreground change was announced at all.
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "fg"), 0);
    Move(tool, &frame, GPoint(3, 4));
    EXPECT_EQ(frame.cursor, 5);
}

TEST_F(PipetteToolTest, ADraggedRectangleIsAveragedWhicheverWayItWasDragged)
{
    PipetteToolMode tool;
    PipetteToolModeDlg& panel = *tool.GetPanel();
    panel.SetSampleIndex(0);
    EXPECT_TRUE(panel.IsRectangleSample());
    // A dragged rectangle has no fixed side, so the side is -1 here. Code that uses it as a size
    // has to ask IsRectangleSample first.
    EXPECT_EQ(panel.GetSampleSide(), -1);
    LW::Picture* picture = PatternPicture();
    const struct {
        GPoint from, to;
        // The two rectangles differ once an axis runs backwards. An axis dragged forwards gets + 1
        // to take in the end pixel, a backward one does not. From (20,10) to (10,15) the overlay
        // keeps the drag's order, (20,10,10,16), and the sample is the same rectangle sorted,
        // (10,10,20,16), which leaves out column 20 where the drag began.
        GRect overlay, sampled;
    } cases[] = {
        {GPoint(10, 10), GPoint(20, 15), GRect(10, 10, 21, 16), GRect(10, 10, 21, 16)},
        {GPoint(20, 15), GPoint(10, 10), GRect(20, 15, 10, 10), GRect(10, 10, 20, 15)},
        {GPoint(20, 10), GPoint(10, 15), GRect(20, 10, 10, 16), GRect(10, 10, 20, 16)},
    };
    for (const auto& c : cases) {
        Press(tool, &frame, c.from);
        EXPECT_FALSE(tool.IsPressed()) << "the press starts no drag";
        EXPECT_TRUE(tool.GetRectOvOb()->IsVisible());
        // The 8 says that the left button is held. The hovering moves leave it out, and they pick
        // a colour without setting the foreground.
        Move(tool, &frame, c.to, 8);
        EXPECT_EQ(tool.GetRectOvOb()->GetRect(), c.overlay);
        const GColor expected = picture->GetAverageColor(c.sampled, false);
        EXPECT_EQ(Rgb(tool.GetPickedColor()), Rgb(expected));
        // Without this the two checks around it could pass on black against black.
        EXPECT_NE(Rgb(expected), 0u) << "an average of real pixels";
        EXPECT_EQ(Rgb(effects.foreground), Rgb(expected)) << "set while the left button is held";
        EXPECT_EQ(host.calls.back(), "fg");
        Release(tool, &frame, c.to);
        EXPECT_FALSE(tool.GetRectOvOb()->IsVisible());
    }
    // Hovering in rectangle mode samples the pixel under the pointer.
    Move(tool, &frame, GPoint(3, 4));
    EXPECT_EQ(Rgb(tool.GetPickedColor()), 0x152C0Cu);
}

TEST_F(PipetteToolTest, APressWithTheLeftButtonSetsThePickedColourInPixelMode)
{
    PipetteToolMode tool;
    PatternPicture();
    Move(tool, &frame, GPoint(3, 4));
    // The left button is named as the one that went down, but the state argument is 0. The tool
    // goes by the state, so the foreground stays as it was.
    Press(tool, &frame, GPoint(3, 4), ToolButtonLeft, 0);
    EXPECT_EQ(Rgb(effects.foreground), 0u) << "without the button bit nothing is set";
    Press(tool, &frame, GPoint(3, 4));
    EXPECT_EQ(Rgb(effects.foreground), 0x152C0Cu);
    // Outside the picture: what the picture's average gives there (no pixel: opaque black).
    Move(tool, &frame, GPoint(-20, -20));
    EXPECT_EQ(Rgb(tool.GetPickedColor()), 0u);
}

// A click where the pointer has not moved to first (the last move was elsewhere) takes the
// colour under the click, in every square size.
TEST_F(PipetteToolTest, AStillClickTakesTheColourUnderItNotTheLastMovesOne)
{
    PipetteToolMode tool;
    PipetteToolModeDlg& panel = *tool.GetPanel();
    LW::Picture* picture = PatternPicture();
    const GPoint p(20, 15);
    // Sides 1 and 5: a single pixel and a real average, with h = 0 and h = 2.
    for (const int item : {1, 3}) {
        panel.SetSampleIndex(item);
        const int h = (2 * item - 1) / 2;
        const GColor expected = picture->GetAverageColor(GRect(p.x - h, p.y - h, p.x + h + 1, p.y + h + 1), false);
        Move(tool, &frame, GPoint(3, 4));
        // If both places had the same colour, a press that reused the colour of the last move
        // would go unnoticed.
        ASSERT_NE(Rgb(tool.GetPickedColor()), Rgb(expected));
        Press(tool, &frame, p);
        EXPECT_EQ(Rgb(effects.foreground), Rgb(expected)) << item;
        EXPECT_EQ(Rgb(panel.GetSwatch()->GetColor()), Rgb(expected)) << item;
        Release(tool, &frame, p);
        EXPECT_EQ(Rgb(effects.foreground), Rgb(expected)) << "the release keeps it";
    }
}

TEST_F(PipetteToolTest, ASkinEditorPictureGetsTheForegroundColourAsTextOnTheClipboard)
{
    PipetteToolMode tool;
    auto skin = std::make_unique<PipetteSkinEditorPicture>(GSize(10, 10));
    skin->PushDefaultModalSession();
    // The frame only borrows the picture; the local unique_ptr stays its owner.
    frame.picture = skin.get();
    effects.foreground = GColor(255, 128, 0, 255);
    // A release without a press is enough. The text comes from the foreground colour, not from the
    // pixel at (2,2), and the fourth component, 255, is not part of it.
    Release(tool, &frame, GPoint(2, 2));
    EXPECT_EQ(ClipboardText(), "255,128,0");
    // An ordinary picture leaves the clipboard alone.
    effects.foreground = GColor(1, 2, 3, 255);
    NewPicture(10, 10);
    Release(tool, &frame, GPoint(2, 2));
    EXPECT_EQ(ClipboardText(), "255,128,0");
    frame.picture = nullptr;
}

TEST_F(PipetteToolTest, TheWhiteBalanceHandsItsColourToToneCurveOrLevelsAndAlwaysReturns)
{
    WhiteBalanceToolMode tool;
    // The white balance starts on the 3x3 average, the pipette on the single pixel (index 1).
    EXPECT_EQ(tool.GetPanel()->GetSampleIndex(), 2);
    EXPECT_STREQ(tool.GetName().c_str(), "WhiteBalance");
    EXPECT_EQ(tool.GetID(), ToolWhiteBalance);
    const struct {
        const char* what;
        int effect; // 0: none
        int button;
        // The whole list is compared, so the order counts too: the effect gets the white point
        // first, then "pop" returns to the tool before. With another effect or none, only the
        // return is left.
        std::vector<std::string> calls;
    } cases[] = {
        {"tone curve", 39, ToolButtonLeft, {"white 39 200,180,160", "pop"}},
        {"levels", 42, ToolButtonLeft, {"white 42 200,180,160", "pop"}},
        {"levels, right button", 42, ToolButtonRight, {"white 42 200,180,160", "pop"}},
        {"another effect", 5, ToolButtonLeft, {"pop"}},
        {"no effect", 0, ToolButtonLeft, {"pop"}},
    };
    for (const auto& c : cases) {
        LW::Picture* picture = NewPicture(20, 20);
        if (c.effect) {
            ASSERT_TRUE(picture->GetCurrentLayer()->AttachEffect(new FakeEffect(nullptr, static_cast<EffectId>(c.effect)), 0));
        }
        effects.foreground = GColor(200, 180, 160, 255);
        host.calls.clear();
        // The frame's counter runs on over the cases, so only the difference belongs to this one:
        // 1 for the right button, 0 for the left.
        const int menus = frame.contextMenus;
        Release(tool, &frame, GPoint(5, 5), c.button);
        EXPECT_EQ(host.calls, c.calls) << c.what;
        EXPECT_EQ(frame.contextMenus - menus, c.button == ToolButtonRight ? 1 : 0) << c.what;
        host.calls.clear();
        // Leaving the tool lets go of the effect that took the white point, "release 39" or
        // "release 42". Where no effect took it, nothing may be logged.
        tool.Deactivate(&frame);
        EXPECT_EQ(host.calls, c.effect == 39 || c.effect == 42
                                  ? std::vector<std::string>{"release " + std::to_string(c.effect)}
                                  : std::vector<std::string>{})
            << c.what;
    }
    // Its cursor and the hint in the status line.
    host.calls.clear();
    Move(tool, &frame, GPoint(4, 5));
    EXPECT_EQ(frame.cursor, 11);
    ASSERT_FALSE(host.calls.empty());
    // The log puts "status " before the tool's text, which itself starts with two spaces; together
    // they make the three spaces here.
    EXPECT_EQ(host.calls[0], std::string("status   (4,5) ") + LoadGStr(50363).c_str());
}

TEST_F(PipetteToolTest, ThePanelsItemsAndChoosingOneWhileAnotherToolsControlsStandInTheBar)
{
    PipetteToolMode tool;
    PipetteToolModeDlg& panel = *tool.GetPanel();
    // Seven items, index 0 the rectangle and 1 to 6 the squares. Each one ends in a line break,
    // the last included.
    const GString expected = LoadGStr(49939) + " " + LoadGStr(50307) + "\r\n" + "1 " + LoadGStr(49902) + "\r\n" +
                             "3x3 " + LoadGStr(50284) + " " + LoadGStr(50307) + "\r\n" + "5x5 " + LoadGStr(50284) +
                             " " + LoadGStr(50307) + "\r\n" + "7x7 " + LoadGStr(50284) + " " + LoadGStr(50307) +
                             "\r\n" + "9x9 " + LoadGStr(50284) + " " + LoadGStr(50307) + "\r\n" + "11x11 " +
                             LoadGStr(50284) + " " + LoadGStr(50307) + "\r\n";
    EXPECT_STREQ(PipetteToolModeDlg::SampleItemsText().c_str(), expected.c_str());
    EXPECT_STREQ(panel.GetSampleBox()->GetItemsText().c_str(), expected.c_str());
    // The same list spelled out. The comparison above uses the string table on both sides and
    // would not notice a wrong string id used in both; this one does, and it holds only with the
    // Dutch strings loaded.
    EXPECT_STREQ(PipetteToolModeDlg::SampleItemsText().c_str(),
                 "Blokgolf Doorsnede\r\n1 pixel\r\n3x3 pixels Doorsnede\r\n5x5 pixels Doorsnede\r\n"
                 "7x7 pixels Doorsnede\r\n9x9 pixels Doorsnede\r\n11x11 pixels Doorsnede\r\n");
    EXPECT_EQ(panel.GetSampleIndex(), 1);
    EXPECT_EQ(panel.GetControls().size(), 4u);
    EXPECT_EQ(panel.GetSwatch()->GetSize(), GSize(30, 21));
    // While another tool's controls stand in the bar the choice still holds, and shows once the
    // pipette's controls are back.
    WhiteBalanceToolMode other;
    ToolParamsTb bar(nullptr);
    Form()->SetBounds(0, 0, 900, 33);
    bar.SetBounds(0, 0, 900, 33);
    bar.SetParentWindow(Form());
    bar.SetToolMode(&tool);
    // Takes the pipette's controls out of the bar, so the choice below is made while its combo box
    // is not on show.
    bar.SetToolMode(&other);
    PumpMessages();
    panel.SetSampleIndex(2);
    EXPECT_EQ(panel.GetSampleIndex(), 2);
    EXPECT_EQ(panel.GetSampleSide(), 3);
    bar.SetToolMode(&tool);
    PumpMessages();
    EXPECT_EQ(panel.GetSampleIndex(), 2);
    // The index alone could be right while the box shows an old text, so the text is checked once
    // the controls are back.
    EXPECT_STREQ(panel.GetSampleBox()->GetText().c_str(), (GString("3x3 ") + LoadGStr(50284) + " " + LoadGStr(50307)).c_str());
    panel.SetSampleIndex(6);
    EXPECT_EQ(panel.GetSampleSide(), 11);
    // The bar gives up the tool's controls and its parent window while the tools and the form
    // still exist.
    bar.SetToolMode(nullptr);
    bar.SetParentWindow(nullptr);
}

} // namespace
