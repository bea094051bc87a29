// The kit's picture, text block and snap panel: line breaking, word splitting, the picture's
// ownership across SetBitmap and LoadFile, and the snap panel's header clicks and looks.
#include "kit/GBitmap.h"
#include "kit/GcImage.h"
#include "kit/GcSnapPanel.h"
#include "kit/GcTextBlock.h"
#include "platform/win32/WinPath.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Exercises the text block, the image and the snap panel, from bare line breaking up to painted
// pixels and injected clicks. The line-breaking cases call a static function with word sizes made
// by hand, so they need neither a window nor a font; the other tests run on the fixture's fresh
// window system. A test that reads pixels parents its component into the form and calls PaintNow
// first, because the pixels come from the window's last painted image. The snap panel test carries
// one panel through a chain of clicks, so each step relies on the state the previous one left.
class KitPictureTest : public KitTest {};

// All words share the text "w", since the expected positions follow from the widths and heights
// alone.
TextSegmentVector Words(const std::vector<std::pair<int, int>>& extents)
{
    TextSegmentVector words;
    for (const auto& [width, height] : extents)
        words.push_back(new TextSegment{"w", width, height});
    return words;
}

TEST(TextBlockLines, BreaksAtTheWidth)
{
    // Each position is a word's left top corner. With the gap of 5, two 40-pixel words need 40 + 5
    // + 40 = 85, so 85 still fits and 84 breaks. In the tallest-word case the first line is 20
    // high, so the third word starts at y 20 and the total is 20 + 12 = 32.
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> words;
        int width;
        std::vector<GPoint> positions;
        int height;
    } cases[] = {
        {"three 40-pixel words in 90", {{40, 16}, {40, 16}, {40, 16}}, 90, {{0, 0}, {45, 0}, {0, 16}}, 32},
        {"exactly fitting", {{40, 16}, {40, 16}}, 85, {{0, 0}, {45, 0}}, 16},
        {"one pixel short", {{40, 16}, {40, 16}}, 84, {{0, 0}, {0, 16}}, 32},
        {"a wide word stands alone", {{10, 12}, {200, 16}, {10, 12}}, 90, {{0, 0}, {0, 12}, {0, 28}}, 40},
        {"line height is the tallest word", {{10, 12}, {10, 20}, {10, 12}}, 30, {{0, 0}, {15, 0}, {0, 20}}, 32},
        {"wide first word", {{200, 16}}, 50, {{0, 0}}, 16},
        {"no words", {}, 90, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TextSegmentVector words = Words(c.words);
        std::vector<GPoint> positions;
        // The 5 is the gap between words on a line: a second word after a 40-pixel one starts at x
        // 45.
        EXPECT_EQ(GcTextBlock::BreakLines(words, c.width, 5, &positions), c.height);
        EXPECT_EQ(positions, c.positions);
    }
}

TEST_F(KitPictureTest, TextBlockSplitsAtEveryBlankAndMeasuresItsWords)
{
    GcTextBlock block(nullptr);
    block.SetCaption("one  two three ");
    std::vector<std::string> texts;
    for (const TextSegment* word : block.GetWords())
        texts.push_back(word->text.c_str());
    // Each blank ends a word, so the second of two blanks yields an empty word, while the blank at
    // the end adds none after "three".
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "", "two", "three"}));
    EXPECT_GT(block.GetWords()[0]->width, 0);
    EXPECT_EQ(block.GetWords()[1]->width, 0);
    EXPECT_EQ(block.GetCaption(), "one  two three ");
    const int line = block.GetWords()[0]->height;
    EXPECT_GT(line, 0);
    EXPECT_EQ(block.GetHeightForWidth(1000), line);
    // The empty word has no width but still takes a full line, hence four lines for three visible
    // words.
    EXPECT_EQ(block.GetHeightForWidth(1), 4 * line) << "every word on its own line";
    EXPECT_EQ(block.GetWidthForHeight(7), 230);
    EXPECT_TRUE(block.HasHeightForWidth());
    block.SetCaption("");
    EXPECT_TRUE(block.GetWords().empty());
    EXPECT_EQ(block.GetHeightForWidth(100), 0);
}

TEST_F(KitPictureTest, TextBlockPaintsItsWordsOnItsColour)
{
    GcTextBlock block(nullptr);
    block.SetColor(GColor(10, 200, 30, 255));
    block.SetCaption("Wrapping text block");
    block.SetBounds(0, 0, 60, 60);
    block.SetParentWindow(Form());
    PaintNow();
    EXPECT_EQ(ComponentPixel(block, GPoint(59, 59)), RGB(10, 200, 30));
    // Counts the pixels in the text's height that differ from the background; a low floor is
    // enough, as the exact number depends on the font.
    int ink = 0;
    for (int y = 0; y < block.GetHeightForWidth(60); ++y)
        for (int x = 0; x < 60; ++x)
            ink += ComponentPixel(block, GPoint(x, y)) != RGB(10, 200, 30);
    EXPECT_GT(ink, 20);
}

TEST_F(KitPictureTest, ImageOwnsOnlyWhatItLoaded)
{
    // mkdtemp writes the folder's name over the X characters, so this must be a writable array.
    char folder[] = "/tmp/lw-image-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string host = std::string(folder) + "/two.ppm";
    FILE* file = std::fopen(host.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // A binary PPM of 3 x 2 pixels: after the header come 18 bytes, red, green and blue for each
    // pixel, with the top row first.
    const char ppm[] = "P6\n3 2\n255\n\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff\x00\x00\x00\x10\x20\x30";
    // The length comes from sizeof, less the closing zero, because the pixel data contains zero
    // bytes that would end a string early.
    std::fwrite(ppm, 1, sizeof ppm - 1, file);
    std::fclose(file);
    const GString windowsPath(lwplatform::FromHostPath(host).c_str());

    GcImage image(nullptr, nullptr);
    image.LoadFile(windowsPath + ".missing");
    EXPECT_EQ(image.GetBitmap(), nullptr);
    // The name is kept even though nothing could be loaded.
    EXPECT_EQ(image.GetFileName(), windowsPath + ".missing");

    image.LoadFile(windowsPath);
    ASSERT_NE(image.GetBitmap(), nullptr);
    EXPECT_TRUE(image.OwnsBitmap());
    EXPECT_EQ(image.GetBitmap()->GetSize(), GSize(3, 2));
    EXPECT_EQ(image.GetPreferredSize(), GSize(3, 2));
    // Index 1 is the second pixel of the top row, the green one; the mask leaves the top byte out
    // of the comparison.
    EXPECT_EQ(image.GetBitmap()->GetPixels()[1] & 0xFFFFFF, 0x00FF00u);

    // A failed load keeps the picture shown.
    GBitmap* loaded = image.GetBitmap();
    image.LoadFile(windowsPath + ".missing");
    EXPECT_EQ(image.GetBitmap(), loaded);

    // The caller's bitmap stays the caller's: the image must not delete it (ASan sees a double
    // delete otherwise).
    auto mine = std::make_unique<GBitmap>(5, 4);
    image.SetBitmap(mine.get());
    EXPECT_FALSE(image.OwnsBitmap());
    EXPECT_EQ(image.GetPreferredSize(), GSize(5, 4));
    // Lets go of the bitmap while it still exists: mine is declared after image and is therefore
    // destroyed before it.
    image.SetBitmap(nullptr);
    EXPECT_EQ(image.GetBitmap(), nullptr);
    // The file goes first, since rmdir removes only an empty folder.
    std::remove(host.c_str());
    rmdir(folder);
}

TEST_F(KitPictureTest, ImageDrawsItsBitmap)
{
    // Declared before the image that points to it, so it outlives that image.
    GBitmap bitmap(4, 4);
    for (int i = 0; i < 16; ++i)
        bitmap.GetPixels()[i] = 0xFF1020F0;
    GcImage image(nullptr, &bitmap);
    // No bounds were set: the size comes from the bitmap given to the constructor.
    EXPECT_EQ(image.GetSize(), GSize(4, 4));
    image.SetParentWindow(Form());
    PaintNow();
    EXPECT_EQ(ComponentPixel(image, GPoint(2, 2)), RGB(0x10, 0x20, 0xF0));
}

TEST_F(KitPictureTest, SnapPanelHeaderOpensAndClosesTheContent)
{
    ProgramSkins();
    GcContainer root(nullptr, nullptr);
    auto* content = new GcTextBlock(&root);
    content->SetCaption("Brushes");
    content->SetFixedSize(GSize(283, 50));
    auto* panel = new GcSnapPanel(&root, content);
    EXPECT_EQ(panel->GetCaption(), "Brushes");
    EXPECT_TRUE(panel->IsCollapsed());
    EXPECT_FALSE(content->IsVisible());
    ASSERT_EQ(panel->GetChildren().size(), 2u);
    EXPECT_EQ(panel->GetChildren()[0], panel->GetHeader());
    EXPECT_EQ(panel->GetHeader()->GetSize(), GSize(283, 27));

    panel->SetBounds(0, 0, 283, 100);
    // The size takes effect because this is the test's first call of Form; later calls return the
    // form already made.
    panel->SetParentWindow(Form(400, 200));
    panel->DoLayout();
    PaintNow();
    GcSnapPanelHeader& header = *panel->GetHeader();
    EXPECT_STREQ(header.SnippetName(), "SnapClosed");
    EXPECT_EQ(ComponentPixel(header, GPoint(0, 0)), RGB(237, 242, 249));

    MoveMouse(header, GPoint(100, 10));
    EXPECT_STREQ(header.SnippetName(), "SnapMouseOver");
    PressLeft(header, GPoint(100, 10));
    // The press alone already gives the open look; the panel's state is checked after the release.
    EXPECT_STREQ(header.SnippetName(), "SnapOpen");
    ReleaseLeft(header, GPoint(100, 10));
    EXPECT_FALSE(panel->IsCollapsed());
    EXPECT_TRUE(content->IsVisible());
    EXPECT_STREQ(header.SnippetName(), "SnapOpen");

    // Released outside: nothing changes.
    PressLeft(header, GPoint(100, 10));
    // The header is 27 pixels high, so y 60 lies below it.
    MoveMouse(header, GPoint(100, 60));
    ReleaseLeft(header, GPoint(100, 60));
    EXPECT_FALSE(panel->IsCollapsed());

    ClickLeft(header, GPoint(5, 5));
    EXPECT_TRUE(panel->IsCollapsed());
    EXPECT_FALSE(content->IsVisible());
    panel->Expand();
    // A second Expand must leave the content shown, so the call may not work as a toggle.
    panel->Expand();
    EXPECT_TRUE(content->IsVisible());
}

} // namespace
