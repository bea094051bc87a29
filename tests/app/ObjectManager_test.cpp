// The object manager with a three-layer picture, a fake main window and a recording thumbnail
// renderer, driven by injected mouse and key input.
#include <string>
#include <vector>

#include "app/ObjectManager.h"
#include "app/PictureWindowLink.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "kit/GcTrackBar.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinControls.h"
#include "tests/app/ShellWindowTestSupport.h"

namespace {

// One thumbnail request as the installed renderer received it. The destination is kept so that a
// test can compare it with the grid cell of that layer's row.
struct RenderCall {
    int layer;
    TRect dest;
};

// The manager, its picture and the main window are rebuilt by Open, while the thumbnail renderer
// is swapped for the whole test. Input goes in through the grid and slider, and results are read
// back from the picture, the controls and the recorded calls.
class ObjectManagerTest : public ShellWindowTest {
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        // The call hands back the renderer that was set before, which TearDown needs. The lambda
        // holds this fixture's address, so it must not stay installed once the test ends.
        m_previousRenderer = SetLayerThumbnailRenderer(
            [this](LW::Picture&, int layer, TCanvas* canvas, const TRect&, const TRect& dest) {
                m_renders.push_back({layer, dest});
                static const TColor colours[] = {RGB(120, 160, 200), RGB(200, 40, 30), RGB(200, 80, 30)};
                // Each of the three layers gets its own colour, and none equals clRed or clBlack,
                // so a fill cannot pass for a frame in the pixel checks.
                canvas->Brush()->SetColor(colours[layer % 3]);
                canvas->FillRect(dest);
            });
    }
    void TearDown() override
    {
        // The manager goes before the picture because it was given a bare pointer to it.
        m_manager.reset();
        m_picture.reset();
        SetLayerThumbnailRenderer(m_previousRenderer);
        ShellWindowTest::TearDown();
    }

    // A shown manager listing a picture of the size with a background and two objects; the top
    // object is active.
    void Open(int width = 300, int height = 100)
    {
        m_picture = MakePicture(width, height, 2);
        // Index 0 is the background and 1 and 2 are the objects, so 2 is the top one. It is set
        // before SetPicture, so the manager meets a picture whose active layer is already chosen.
        m_picture->SetActiveIndex(2);
        m_main.picture = m_picture.get();
        m_manager = std::make_unique<TObjectManager>(nullptr);
        m_manager->Show();
        m_manager->SetPicture(m_picture.get());
        // This first paint already fills m_renders, so a test that looks at the render calls
        // clears the list first.
        PaintNow();
    }
    TRect Cell(int col, int layer) const
    {
        // Callers name layers, but the grid counts rows from the top: with three layers, layer 2
        // is in row 0 and layer 0 in row 2.
        return m_manager->ObjectGrid->CellRect(col, m_manager->RowOfLayer(layer));
    }
    void ClickCell(int col, int layer, lwplatform::MouseButton button = lwplatform::MouseButton::Left)
    {
        // Column 0 holds the eye and column 1 the thumbnail, so the column decides whether a click
        // changes visibility or the active layer.
        const TRect cell = Cell(col, layer);
        ClickControl(*m_manager->ObjectGrid, cell.left + 5, cell.top + 10, button);
    }
    // The slider's host point whose press or move puts the thumb at the first position from the
    // one asked for that a pixel reaches (the rail is narrower than the range).
    GPoint SliderPoint(int position) const
    {
        GcTrackBar& bar = *m_manager->TransparencySlider;
        const int thumb = bar.GetThumbWidth();
        const int travel = bar.GetWidth() - thumb;
        for (int x = 0; x < bar.GetWidth(); ++x) {
            // The thumb is centred on the pointer and held inside the rail. With a width of 90 and
            // a thumb of 10 the travel is 80: left 3 gives 3 and left 4 gives 5, so asking for 4
            // returns x = 9, which sets 5.
            const int left = std::clamp(x - thumb / 2, 0, travel);
            if (left * 100 / travel >= position)
                return GPoint(x, 10);
        }
        // Reached for a position above 100, since the thumb's furthest left edge equals the travel
        // and gives exactly 100. The failure does not stop the test, so a point is still returned.
        ADD_FAILURE() << "no point for " << position;
        return GPoint(0, 10);
    }
    // The value the slider takes at SliderPoint(position), which can lie above the one asked for.
    // Tests expect this value, so they do not depend on the slider's width in pixels.
    int Reached(int position) const
    {
        GcTrackBar& bar = *m_manager->TransparencySlider;
        const int travel = bar.GetWidth() - bar.GetThumbWidth();
        const int left = std::clamp(SliderPoint(position).x - bar.GetThumbWidth() / 2, 0, travel);
        return left * 100 / travel;
    }
    int Transparency(int layer) const { return m_picture->GetLayer(layer)->GetMixTransp(); }

    FakeMainForm m_main;
    std::unique_ptr<LW::Picture> m_picture;
    std::unique_ptr<TObjectManager> m_manager;
    std::vector<RenderCall> m_renders;
    LayerThumbnailRenderer m_previousRenderer;
};

TEST_F(ObjectManagerTest, RowsRunFromTheTopObjectDownToTheBackgroundAndEveryLayerGetsItsThumbnail)
{
    Open();
    m_picture->GetLayer(1)->SetVisible(false);
    // Drops the calls from Open's paint, made while layer 1 was still visible. What follows then
    // proves that the hidden layer is drawn as well.
    m_renders.clear();
    m_manager->ObjectGrid->Invalidate();
    PaintNow();
    EXPECT_EQ(m_manager->ObjectGrid->RowCount(), 3);
    EXPECT_EQ(m_manager->ObjImageList->Count(), 2) << "the open and the closed eye";
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(m_manager->LayerOfRow(row), 2 - row);
    // The hidden object is drawn too, each layer in its own row's cell.
    for (int layer = 0; layer < 3; ++layer) {
        const auto it = std::find_if(m_renders.begin(), m_renders.end(), [&](const RenderCall& c) { return c.layer == layer; });
        ASSERT_NE(it, m_renders.end()) << layer;
        const TRect cell = Cell(1, layer);
        // A 300 x 100 picture becomes 32 x 10 in the 32 x 20 box: 4 pixels in from the left, and 2
        // of margin plus 5 of centring from the top.
        EXPECT_EQ(it->dest.left, cell.left + 4) << layer;
        EXPECT_EQ(it->dest.top, cell.top + 7) << layer;
    }
    EXPECT_TRUE(SaveScreenshot(m_manager->Handle(), "object_manager.png"));
}

TEST_F(ObjectManagerTest, ThumbnailsKeepThePicturesProportionsInTheir32By20Box)
{
    // The cell does not start at 0, so an offset left out would show. Sizes and centring round
    // down: 159 x 100 gives 20 * 159 / 100 = 31 wide with (32 - 31) / 2 = 0 added on the left, and
    // 5000 x 1 gives a height of 0 raised to 1, placed at 102 + 19 / 2 = 111.
    const TRect cell(10, 100, 172, 124);
    const struct {
        int width, height;
        TRect expected;
    } cases[] = {
        {300, 100, TRect(14, 107, 46, 117)},   // ratio 3: 32 x 10, y offset 5 + 2
        {100, 300, TRect(27, 102, 33, 122)},   // 6 x 20, x offset 13 + 4
        {160, 100, TRect(14, 102, 46, 122)},   // ratio 1.6 is wide: 32 x 20
        {159, 100, TRect(14, 102, 45, 122)},   // just below: 31 x 20
        {5000, 1, TRect(14, 111, 46, 112)},    // never thinner than one pixel
        {1, 5000, TRect(29, 102, 30, 122)},
    };
    for (const auto& c : cases) {
        const TRect r = TObjectManager::ThumbnailRect(c.width, c.height, cell);
        EXPECT_EQ(r.left, c.expected.left) << c.width << "x" << c.height;
        EXPECT_EQ(r.top, c.expected.top) << c.width << "x" << c.height;
        EXPECT_EQ(r.right, c.expected.right) << c.width << "x" << c.height;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.width << "x" << c.height;
    }
}

TEST_F(ObjectManagerTest, ClickingARowMakesItsLayerActiveAndTheBackgroundDisablesTheSettings)
{
    Open();
    EXPECT_TRUE(m_manager->ModeBox->Enabled());
    ClickCell(1, 0);
    EXPECT_EQ(m_picture->GetActiveIndex(), 0);
    EXPECT_EQ(m_manager->GetActiveIndex(), 0);
    EXPECT_EQ(m_manager->ObjectGrid->Row(), 2);
    EXPECT_FALSE(m_manager->ModeBox->Enabled());
    EXPECT_FALSE(m_manager->TransparencyEdit->Enabled());
    EXPECT_FALSE(m_manager->TransparencySlider->IsEnabled());
    EXPECT_FALSE(m_manager->Label1->Enabled());
    ClickCell(1, 1);
    EXPECT_EQ(m_picture->GetActiveIndex(), 1);
    EXPECT_TRUE(m_manager->TransparencyEdit->Enabled());
    // The active thumbnail is framed red.
    const TRect cell = Cell(1, 1);
    // The size must match Open's default picture, or the computed corner would miss the drawn
    // frame.
    const TRect thumb = TObjectManager::ThumbnailRect(300, 100, cell);
    PaintNow();
    EXPECT_EQ(m_manager->ObjectGrid->Canvas()->Pixel(thumb.left - 1, thumb.top - 1), clRed);
    // Checking one and two pixels outside the corner shows that the red frame is at least two
    // pixels thick.
    EXPECT_EQ(m_manager->ObjectGrid->Canvas()->Pixel(thumb.left - 2, thumb.top - 2), clRed);
    const TRect other = TObjectManager::ThumbnailRect(300, 100, Cell(1, 2));
    EXPECT_EQ(m_manager->ObjectGrid->Canvas()->Pixel(other.left - 1, other.top - 1), clBlack);
}

TEST_F(ObjectManagerTest, TheEyeKeepsOneVisibleLayerAndMovesTheActiveOneFirst)
{
    Open();
    CatchMessages();
    // Hiding the active top object while the background is visible: the background becomes
    // active first (index 0 is found first), then the object is hidden.
    ClickCell(0, 2);
    EXPECT_EQ(m_picture->GetActiveIndex(), 0);
    EXPECT_FALSE(m_picture->GetLayer(2)->IsVisible());
    // A single entry shows that making the background active was not reported as a change of
    // visibility.
    EXPECT_EQ(m_main.visibilityCalls, std::vector<int>{2});
    // Neither hiding a layer nor the change of active layer that goes with it leaves an undo step.
    EXPECT_FALSE(m_picture->CanUndo());
    // A hidden object that is not active comes back without a question.
    ClickCell(0, 2);
    EXPECT_TRUE(m_picture->GetLayer(2)->IsVisible());
    // Hide everything but the active background, then try the background itself.
    ClickCell(0, 2);
    ClickCell(0, 1);
    // With both objects hidden the background is the last visible layer. Were one still showing,
    // hiding the background would be allowed and the next click would prove nothing.
    ASSERT_FALSE(m_picture->GetLayer(1)->IsVisible());
    ClickCell(0, 0);
    EXPECT_TRUE(m_picture->GetBackground()->IsVisible());
    // Exactly one message in the whole test means that the earlier clicks on the eyes passed
    // without one.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "Minstens één object of de achtergrond moet zichtbaar zijn!");
}

// The eye shows the layer's new state on the screen at the click, without anything else painting
// the window first: the picture of the eye's cell changes with each click and comes back.
TEST_F(ObjectManagerTest, TheEyeIsDrawnAgainAtTheClick)
{
    Open();
    const auto eyeCell = [this] {
        PaintNow();
        const TRect cell = Cell(0, 1);
        // The cell is in the grid's client coordinates, but the image covers the whole top-level
        // window, so the corner goes through screen coordinates to become an offset from the
        // window's edge.
        const TPoint corner = m_manager->ObjectGrid->ClientToScreen(TPoint(cell.left, cell.top));
        RECT window{};
        GetWindowRect(m_manager->Handle(), &window);
        return lwplatform::PresentedTopLevelImage(m_manager->Handle())
            .copy(corner.x - window.left, corner.y - window.top, cell.Width(), cell.Height());
    };
    const QImage shown = eyeCell();
    // Two null images compare equal, so without this check the last comparison could pass on
    // nothing.
    ASSERT_FALSE(shown.isNull());
    ClickCell(0, 1);
    ASSERT_FALSE(m_picture->GetLayer(1)->IsVisible());
    const QImage hidden = eyeCell();
    EXPECT_NE(hidden, shown) << "the closed eye at the click";
    ClickCell(0, 1);
    ASSERT_TRUE(m_picture->GetLayer(1)->IsVisible());
    EXPECT_EQ(eyeCell(), shown) << "the open eye again";
}

TEST_F(ObjectManagerTest, ABlendModeChangeIsOneUndoableActionAndIsCounted)
{
    Open();
    m_manager->ModeBox->SetFocus();
    lwplatform::InjectKeyPress(VK_DOWN);
    PumpMessages();
    EXPECT_EQ(m_picture->GetLayer(2)->GetMixOp(), 1);
    EXPECT_EQ(m_picture->GetStepCount(), 1);
    EXPECT_EQ(Counted("ObjPaintModeChanged"), 1);
    ASSERT_TRUE(m_picture->Undo());
    EXPECT_EQ(m_picture->GetLayer(2)->GetMixOp(), 0);
}

TEST_F(ObjectManagerTest, TypingATransparencyRecordsOneStepFromTheLayersValue)
{
    Open();
    // Set on the layer itself, which records no step and leaves the controls behind;
    // UpdateControls then brings them to 50.
    m_picture->GetLayer(2)->SetMixTransp(50);
    m_manager->UpdateControls();
    TIntEdit& edit = *m_manager->TransparencyEdit;
    edit.SetFocus();
    // Selecting the whole text lets the next message replace it in one edit, so the field does not
    // pass through a value such as 4 on the way to 40.
    SendMessageA(edit.Handle(), EM_SETSEL, 0, -1);
    SendMessageA(edit.Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("40"));
    PumpMessages();
    EXPECT_EQ(Transparency(2), 40);
    EXPECT_EQ(m_manager->TransparencySlider->GetPosition(), 40);
    EXPECT_EQ(m_picture->GetStepCount(), 1);
    EXPECT_EQ(Counted("ObjPaintModeTranspChanged"), 1);
    ASSERT_TRUE(m_picture->Undo());
    EXPECT_EQ(Transparency(2), 50);
}

TEST_F(ObjectManagerTest, EverySliderGestureUndoesToTheValueBeforeIt)
{
    // Looked up at each use, because Open builds a new manager for every case and a stored
    // reference would point to a slider that is gone.
    const auto slider = [this]() -> GcTrackBar& { return *m_manager->TransparencySlider; };
    const struct {
        const char* gesture;
        std::function<void()> run;
        int target;
    } cases[] = {
        {"drag from the thumb",
         [&] {
             // The press lands where the thumb already stands, so the change comes from the moves
             // that follow.
             PressLeft(slider(), SliderPoint(50));
             for (int p : {60, 70, 80}) {
                 MoveMouse(slider(), SliderPoint(p));
                 EXPECT_EQ(Transparency(2), Reached(p)) << "live";
             }
             ReleaseLeft(slider(), SliderPoint(80));
         },
         80},
        {"click on the rail", [&] { ClickLeft(slider(), SliderPoint(80)); }, 80},
        {"arrow key",
         [&] {
             slider().SetFocus();
             lwplatform::InjectKeyPress(VK_RIGHT);
             PumpMessages();
         },
         51},
    };
    for (const auto& c : cases) {
        Open();
        m_picture->GetLayer(2)->SetMixTransp(50);
        m_manager->UpdateControls();
        // The key moves the position by one, from 50 to 51, whatever the rail's width. The mouse
        // cases end on a pixel and so take the value that pixel reaches.
        const int expected = c.target == 51 ? 51 : Reached(c.target);
        c.run();
        SeparateClicks();
        EXPECT_EQ(Transparency(2), expected) << c.gesture;
        EXPECT_EQ(m_manager->TransparencyEdit->Position(), expected) << c.gesture;
        // The drag changes the layer at several moves, yet the gesture counts as one step, and its
        // undo returns to 50 rather than to the last value passed.
        EXPECT_EQ(m_picture->GetStepCount(), 1) << c.gesture;
        ASSERT_TRUE(m_picture->Undo()) << c.gesture;
        EXPECT_EQ(Transparency(2), 50) << c.gesture;
    }
    EXPECT_FALSE(m_main.invalidated.empty()) << "tracking repaints the layer";
    // A press and release that change nothing record nothing.
    Open();
    m_picture->GetLayer(2)->SetMixTransp(50);
    m_manager->UpdateControls();
    // This needs a pixel that gives exactly 50, which exists when the travel is even or above 50
    // pixels.
    ClickLeft(slider(), SliderPoint(50));
    EXPECT_EQ(m_picture->GetStepCount(), 0);
}

TEST_F(ObjectManagerTest, TheRightButtonOpensTheWindowsContextMenuAtThePointer)
{
    Open();
    const TRect cell = Cell(1, 1);
    ClickCell(1, 1, lwplatform::MouseButton::Right);
    ASSERT_EQ(m_main.menuPoints.size(), 1u);
    // The same 5 and 10 pixel offsets that ClickCell uses, turned into screen coordinates.
    const POINT expected = ScreenOf(*m_manager->ObjectGrid, cell.left + 5, cell.top + 10);
    EXPECT_EQ(m_main.menuPoints[0].x, expected.x);
    EXPECT_EQ(m_main.menuPoints[0].y, expected.y);
    // The right click was on layer 1's row, yet the active layer stays the top object.
    EXPECT_EQ(m_picture->GetActiveIndex(), 2);
}

TEST_F(ObjectManagerTest, WithoutAPictureTheListIsEmptyAndTheSettingsDisabled)
{
    Open();
    m_manager->SetPicture(nullptr);
    PaintNow();
    EXPECT_FALSE(m_manager->ModeBox->Enabled());
    EXPECT_FALSE(m_manager->TransparencySlider->IsEnabled());
    m_renders.clear();
    // A fixed point where the top layer's eye was before, as there is no layer left to ask a cell
    // for.
    ClickControl(*m_manager->ObjectGrid, 5, 10);
    EXPECT_TRUE(m_renders.empty());
    EXPECT_TRUE(m_main.visibilityCalls.empty());
}

// FitText is given its measuring function, so this test needs no fixture, window or font.
TEST(ObjectManagerFitText, CutsWholeUtf8CharactersAndAddsDots)
{
    // Every character (not byte) is 7 pixels wide.
    const auto measure = [](const AnsiString& text) {
        int chars = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: C3 84 is one
        // character, since C3 counts and 84 does not.
        for (const char* s = text.c_str(); *s; ++s)
            chars += (static_cast<unsigned char>(*s) & 0xC0) != 0x80;
        return chars * 7;
    };
    // A text as wide as the limit is kept: 8 characters are 56. Otherwise the dots take 21 of the
    // width: at 41, two letters and the dots make 35 while three would make 42. At 27 one
    // character and the dots need 28, so the dots stand alone. The last case shows that a space
    // before the dots is kept.
    const struct {
        const char* text;
        int width;
        const char* expected;
    } cases[] = {
        {"Object 1", 56, "Object 1"},
        {"Object 12", 56, "Objec..."},
        {"\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6", 35, "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6"},
        {"\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", 41, "\xC3\x84\xC3\x96..."},
        {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 27, "..."},
        {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 28, "\xE2\x82\xAC..."},
        {"\xF0\x9F\x93\xB7 Foto's van vakantie", 35, "\xF0\x9F\x93\xB7 ..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(TObjectManager::FitText(c.text, c.width, measure).c_str()), c.expected) << c.text;
}

} // namespace
