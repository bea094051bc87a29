// Screenshots of the program's skins at work, for review: the main window's top tool bars with
// their buttons beside a column of tool buttons, and a row of kit buttons in both looks. Each is
// painted headless into its window and written as a PNG into "screenshots/"; key pixels are
// checked against the skin pieces they must show.
#include "kit/BorderLayout.h"
#include "kit/GButtonPhases.h"
#include "kit/GcButton.h"
#include "kit/GcPanel.h"
#include "kit/GcToolBar.h"

#include "platform/vcl/Forms.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <vector>

using namespace lwplatform;

namespace {

class SkinScreenshotTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        ProgramSkins();
    }

    static std::filesystem::path Save(HWND window, const char* name)
    {
        PaintPendingWindows();
        const QImage image = PresentedTopLevelImage(window);
        if (image.isNull())
            return {};
        std::filesystem::create_directories("screenshots");
        const std::filesystem::path path = std::filesystem::path("screenshots") / name;
        if (!image.save(QString::fromStdString(path.string()), "PNG"))
            return {};
        return path;
    }

    // A skinned button with the phases of the name, added to the bar.
    static GcButton* AddButton(GcToolBar& bar, GSkin* buttons, const char* name)
    {
        auto* button = new GcButton(&bar);
        button->SetPhases(buttons->GetButtonPhases(name));
        button->SetHint(name);
        bar.AddChild(button);
        return button;
    }

    // True when the window shows the bitmap's pixel at the point of the component.
    static ::testing::AssertionResult Shows(GcComponent& c, const GPoint& at, const GBitmap* bitmap, int x, int y)
    {
        if (!bitmap)
            return ::testing::AssertionFailure() << "no bitmap";
        const std::uint32_t p = bitmap->GetPixels()[y * bitmap->GetWidth() + x];
        const COLORREF expected = RGB((p >> 16) & 255, (p >> 8) & 255, p & 255);
        const COLORREF shown = ComponentPixel(c, at);
        if (shown != expected)
            return ::testing::AssertionFailure() << std::hex << "shows " << shown << ", expected " << expected;
        return ::testing::AssertionSuccess();
    }
};

TEST_F(SkinScreenshotTest, MainToolBarsAndTheToolsColumn)
{
    SkinSrv& skins = ProgramSkins();
    GSkin* buttons = skins.GetMainTbButtonsSkin();
    GSkin* tools = skins.GetToolsTbButtonsSkin();

    TForm window(nullptr);
    window.SetCaption("Tool bars");
    window.SetClientWidth(560);
    window.SetClientHeight(260);

    GcPanel root(nullptr, new BorderLayout);
    root.SetColor(GColor(235, 236, 238, 255));
    auto* north = new GcToolBarPanel(&root);
    north->SetLayoutRegion(GcComponent::RegionNorth);
    root.AddChild(north);
    auto* standard = new GcToolBar(north, skins.GetMainTbSkin());
    north->AddChild(standard);
    std::vector<GcButton*> row;
    for (const char* name : {"New", "Open", "FileBrowser", "Save", "Print", "Undo", "Redo", "PicBrowser", "LayerWin"})
        row.push_back(AddButton(*standard, buttons, name));
    row[5]->SetEnabled(false);
    auto* effects = new GcToolBar(north, skins.GetMainTbSkin());
    north->AddChild(effects);
    for (const char* name : {"FxBrCtr", "FxGamma", "FxRGB", "AutoContrast", "AutoColor", "WhiteBalance"})
        AddButton(*effects, buttons, name);
    // A pair without a divider between them, as the zoom bar has.
    AddButton(*effects, buttons, "Zoom100")->SetFlags(GcComponent::FlagNoDivider);

    auto* west = new GcToolWinPanel(&root);
    west->SetLayoutRegion(GcComponent::RegionWest);
    root.AddChild(west);
    auto* column = new GcToolBar(west, skins.GetToolsTbSkin());
    west->AddChild(column);
    auto* toolGroup = new GcButtonGroup;
    std::vector<GcButton*> toolButtons;
    for (const char* name : {"Mover", "Zoom", "SelRect", "SelLasso", "MagicWand", "Crop", "Text"}) {
        GcButton* button = AddButton(*column, tools, name);
        button->SetGroup(toolGroup);
        toolButtons.push_back(button);
    }
    toolButtons[2]->SetDown(true);

    for (GcToolBar* bar : {standard, effects, column})
        bar->SetFixedSize(bar->GetPreferredSize());
    root.SetParentWindow(&window);
    window.Show();
    root.SetBounds(0, 0, window.ClientWidth(), window.ClientHeight());
    PaintPendingWindows();
    // The pointer rests on "Open".
    MoveMouse(*row[1], GPoint(13, 13));

    const std::filesystem::path path = Save(window.Handle(), "skin_tool_bars.png");
    ASSERT_FALSE(path.empty());
    EXPECT_GT(std::filesystem::file_size(path), 2000u);

    // The bars stand as their skins ask: a row 33 high, a column 34 wide, buttons after the ends.
    EXPECT_EQ(standard->GetHeight(), 33);
    EXPECT_EQ(column->GetWidth(), 34);
    EXPECT_EQ(row[0]->GetPosition(), GPoint(8, 3));
    EXPECT_EQ(toolButtons[0]->GetPosition(), GPoint(4, 8));
    // Normal, hot, disabled and down buttons show their phases 0, 1, 3 and 4.
    const GButtonPhases* newPhases = buttons->GetButtonPhases("New");
    EXPECT_TRUE(Shows(*row[0], GPoint(13, 2), newPhases->GetPhase(0), 13, 2));
    EXPECT_TRUE(Shows(*row[1], GPoint(13, 2), buttons->GetButtonPhases("Open")->GetPhase(1), 13, 2));
    EXPECT_TRUE(Shows(*row[5], GPoint(13, 13), buttons->GetButtonPhases("Undo")->GetPhase(3), 13, 13));
    EXPECT_TRUE(Shows(*toolButtons[2], GPoint(13, 2), tools->GetButtonPhases("SelRect")->GetPhase(4), 13, 2));
    // The bar: its gradient between the ends, a divider in front of the second button.
    const GBitmap* gradient = skins.GetMainTbSkin()->GetSnippet("HorzGradient");
    const GBitmap* divider = skins.GetMainTbSkin()->GetSnippet("HorzDivider");
    EXPECT_TRUE(Shows(*standard, GPoint(20, 1), gradient, 0, 1));
    EXPECT_TRUE(Shows(*standard, GPoint(row[1]->GetLeft() - 1, 16), divider, 1, 16));
    const GBitmap* vertical = skins.GetToolsTbSkin()->GetSnippet("VertDivider");
    EXPECT_TRUE(Shows(*column, GPoint(17, toolButtons[1]->GetTop() - 2), vertical, 17, 0));
}

TEST_F(SkinScreenshotTest, KitButtonsInBothLooks)
{
    SkinSrv& skins = ProgramSkins();
    TForm window(nullptr);
    window.SetCaption("Buttons");
    window.SetClientWidth(420);
    window.SetClientHeight(110);

    GcPanel root(nullptr, nullptr);
    root.SetColor(GColor(235, 236, 238, 255));
    std::vector<GcButton*> classic;
    const char* captions[] = {"OK", "Annuleren", "Toepassen", "Anders"};
    for (int i = 0; i < 4; ++i) {
        auto* button = new GcButton(&root);
        button->SetCaption(captions[i]);
        button->SetBounds(10 + i * 85, 15, 75, 25);
        button->SetParent(&root);
        classic.push_back(button);
    }
    classic[1]->SetDown(true);
    classic[2]->SetEnabled(false);

    std::vector<GcButton*> brushes;
    for (int i = 0; i < 4; ++i) {
        auto* button = new GcButton(&root);
        button->SetBounds(10 + i * 26, 60, 10, 10);
        button->SetPhases(skins.GetTutorSkin()->GetButtonPhases(GString("BrushButton") + GString(i + 1)));
        button->SetParent(&root);
        brushes.push_back(button);
    }
    auto* color = new GcButton(&root);
    color->SetPhases(skins.GetToolsTbButtonsSkin()->GetButtonPhases("Color"));
    color->MoveTo(130, 62);
    color->SetParent(&root);
    auto* foreground = new GcButton(&root);
    foreground->SetPhases(skins.GetControlsSkin()->GetButtonPhases("Foreground"));
    foreground->MoveTo(170, 60);
    foreground->SetParent(&root);

    root.SetParentWindow(&window);
    window.Show();
    root.SetBounds(0, 0, window.ClientWidth(), window.ClientHeight());
    PaintPendingWindows();
    MoveMouse(*classic[3], GPoint(5, 5));

    const std::filesystem::path path = Save(window.Handle(), "skin_buttons.png");
    ASSERT_FALSE(path.empty());

    // Up, down, disabled and hovered classic bodies at their second row.
    EXPECT_EQ(ComponentPixel(*classic[0], GPoint(5, 2)), RGB(255, 255, 255));
    EXPECT_EQ(ComponentPixel(*classic[1], GPoint(5, 2)), RGB(168, 172, 189));
    EXPECT_EQ(ComponentPixel(*classic[2], GPoint(5, 22)), RGB(255, 255, 255));
    EXPECT_EQ(classic[3]->GetState(), GcButton::StateHover);
    EXPECT_EQ(ComponentPixel(*classic[3], GPoint(5, 22)), RGB(219, 223, 239));
    // The brush buttons are 21 x 27 pictures of the tutor skin.
    EXPECT_EQ(brushes[0]->GetSize(), GSize(21, 27));
    EXPECT_TRUE(Shows(*brushes[2], GPoint(10, 13), skins.GetTutorSkin()->GetButtonPhases("BrushButton3")->GetPhase(0),
                      10, 13));
    EXPECT_TRUE(Shows(*color, GPoint(2, 2), skins.GetToolsTbButtonsSkin()->GetButtonPhases("Color")->GetPhase(0), 2, 2));
}

} // namespace
