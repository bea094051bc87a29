// Screenshots of kit components for review: a container with a border layout (a title label in
// the north, a panel with a flow row of labels, check boxes and a colour swatch in the centre, a
// web link in the south), painted headless into its window and written as a PNG into the test's
// working folder ("screenshots/").
#include "kit/BorderLayout.h"
#include "kit/FlowLayout.h"
#include "kit/GcCheckBox.h"
#include "kit/GcLabel.h"
#include "kit/GcPanel.h"
#include "kit/GcPipette.h"
#include "kit/GcTextLink.h"
#include "kit/TWebLink.h"

#include "platform/vcl/Forms.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/GUI/KitTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <vector>

using namespace lwplatform;

namespace {

class ScreenshotTest : public KitTest {
protected:
    // The window image's pixel under a point of a component (client coordinates).
    static QRgb PixelAt(const QImage& image, HWND window, GcComponent& component, int x, int y)
    {
        const GPoint screen = component.ClientToScreen(GPoint(x, y));
        RECT frame{};
        GetWindowRect(window, &frame);
        return image.pixel(screen.x - frame.left, screen.y - frame.top);
    }

    // Writes the window's image as the screen presents it; returns the path written.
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
};

// A label sized by its caption and kept at that size by the layouts.
GcLabel* MakeLabel(GcContainer& owner, const char* text)
{
    auto* label = new GcLabel(&owner);
    label->SetCaption(text);
    label->SetFixedSize(label->GetSize());
    return label;
}

GcCheckBox* MakeCheckBox(GcContainer& owner, const char* text, bool checked)
{
    auto* box = new GcCheckBox(&owner);
    box->SetCaption(text);
    box->SetFixedSize(GSize(96, 18));
    box->SetChecked(checked);
    return box;
}

TEST_F(ScreenshotTest, BorderLayoutWithAFlowRowOfLeafComponents)
{
    TForm window(nullptr);
    window.SetCaption("Kit components");
    window.SetClientWidth(460);
    window.SetClientHeight(140);

    GcContainer root(nullptr, new BorderLayout);
    root.SetColor(GColor(244, 246, 250, 255));

    GcLabel* title = MakeLabel(root, "Brush settings");
    title->SetLayoutRegion(GcComponent::RegionNorth);
    root.AddChild(title);

    auto* row = new GcPanel(&root, new FlowLayout(FlowLayout::Horizontal, 0, 0, 8, 8));
    row->SetLayoutRegion(GcComponent::RegionCenter);
    row->SetColor(GColor(214, 220, 232, 255));
    row->AddChild(MakeLabel(*row, "Tip:"));
    row->AddChild(MakeCheckBox(*row, "Antialias", true));
    row->AddChild(MakeCheckBox(*row, "Pressure", false));
    auto* swatch = new GcPipette(row);
    swatch->SetFixedSize(GSize(40, 24));
    swatch->SetColor(ColorVCL(200, 40, 40, 255));
    row->AddChild(swatch);
    row->AddChild(MakeLabel(*row, "Colour"));
    root.AddChild(row);

    auto* link = new GcWebLink(&root);
    link->SetCaption("https://www.example.org/help");
    link->SetPreferredSize(GSize(460, 20));
    link->SetLayoutRegion(GcComponent::RegionSouth);
    root.AddChild(link);

    root.SetParentWindow(&window);
    window.Show();
    root.SetBounds(0, 0, window.ClientWidth(), window.ClientHeight());

    const std::filesystem::path path = Save(window.Handle(), "kit_border_flow.png");
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_GT(std::filesystem::file_size(path), 500u);

    const QImage* image = TopLevelImage(window.Handle());
    ASSERT_NE(image, nullptr);
    // The swatch shows its colour at its centre (display gamma is off in tests).
    EXPECT_EQ(PixelAt(*image, window.Handle(), *swatch, 20, 12) & 0xFFFFFF, 0xC82828u);
    // The title's field colour in its left margin, the row's colour in its top gap.
    EXPECT_EQ(PixelAt(*image, window.Handle(), *title, 1, 1) & 0xFFFFFF, 0xE6E9F0u);
    EXPECT_EQ(PixelAt(*image, window.Handle(), *row, 2, 2) & 0xFFFFFF, 0xD6DCE8u);
    // The link covers its whole strip in the container's colour, beyond its text too.
    EXPECT_EQ(PixelAt(*image, window.Handle(), *link, 440, 10) & 0xFFFFFF, 0xF4F6FAu);
    // The flow row starts at the gap and the south link sits at the bottom.
    EXPECT_EQ(swatch->GetTop(), 8);
    EXPECT_EQ(link->GetTop(), window.ClientHeight() - 20);
}

struct LinkClicks {
    int count = 0;
    void OnClick(GcTextLink*) { ++count; }
};

TEST_F(ScreenshotTest, ColumnOfTextLinksWithTheHoveredOneHighlighted)
{
    TForm window(nullptr);
    window.SetCaption("Text links");
    window.SetClientWidth(220);
    window.SetClientHeight(120);

    GcToolWinPanel column(nullptr);
    column.SetColor(GColor(248, 248, 248, 255));
    LinkClicks clicks;
    std::vector<GcTextLink*> links;
    for (const char* text : {"Open a picture", "Adjust the colours", "Add a frame", "Print"}) {
        auto* link = new GcTextLink(&column);
        link->SetCaption(text);
        link->SetOnClick(new GFunctor1_void<LinkClicks, GcTextLink*>(&clicks, &LinkClicks::OnClick));
        column.AddChild(link);
        links.push_back(link);
    }
    column.SetParentWindow(&window);
    window.Show();
    column.SetBounds(0, 0, window.ClientWidth(), window.ClientHeight());
    PaintPendingWindows();

    // The pointer over the second link highlights it; a click there calls its callback.
    const GPoint over = links[1]->ClientToScreen(GPoint(30, 5));
    InjectMouseMove(over.x, over.y);
    MSG msg;
    for (int n = 0; n < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n)
        DispatchMessageA(&msg);
    EXPECT_TRUE(links[1]->IsMouseInside());

    const std::filesystem::path path = Save(window.Handle(), "kit_text_links.png");
    ASSERT_FALSE(path.empty());
    const QImage* image = TopLevelImage(window.Handle());
    ASSERT_NE(image, nullptr);
    // Links fill the column's width; the hovered one shows the hover colour at its right end.
    EXPECT_EQ(links[1]->GetWidth(), window.ClientWidth());
    const int right = links[1]->GetWidth() - 2;
    EXPECT_EQ(PixelAt(*image, window.Handle(), *links[1], right, 2) & 0xFFFFFF, 0xB1B4B9u);
    EXPECT_EQ(PixelAt(*image, window.Handle(), *links[2], right, 2) & 0xFFFFFF, 0xF8F8F8u);

    InjectMouseClick(MouseButton::Left, over.x, over.y);
    for (int n = 0; n < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n)
        DispatchMessageA(&msg);
    EXPECT_EQ(clicks.count, 1);
}

} // namespace
