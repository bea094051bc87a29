// The markup engine drawing with the GDI render target on a memory DC; the news rows go into a
// screenshot for review ("screenshots" of the build's tests folder).
#include "kvgui/News/KVEntityBuilder.h"
#include "kvgui/News/KVMarkupFormatter.h"
#include "platform/win32/WinGdi.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>

namespace {

// Gives each test a memory DC with a 32-bit bitmap of 400 by 300 that starts out filled with the
// paper colour. Drawing goes through the DC, and the tests read the result straight from the pixel
// memory; whatever differs from the paper counts as ink.
class MarkupCanvas : public ::testing::Test {
protected:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;
    // Written as 0xRRGGBB, the form At returns.
    static constexpr uint32_t kPaper = 0xF0F0E8;

    void SetUp() override
    {
        ASSERT_TRUE(lwplatform::EnsureGuiApplication());
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = kWidth;
        // A negative height asks for rows from top to bottom, so row y starts at bits[y * kWidth].
        // A positive one would turn the picture upside down for At.
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biPlanes = 1;
        // One uint32_t for each pixel, so rows need no padding and the whole bitmap can be
        // addressed as a flat array.
        info.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        // The pixel memory belongs to the bitmap, so bits is valid only until the bitmap is
        // deleted.
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        ASSERT_TRUE(bits);
        old = SelectObject(dc, bitmap);
        for (int i = 0; i < kWidth * kHeight; ++i)
            bits[i] = kPaper;
    }
    void TearDown() override
    {
        // The order matters: a bitmap must not be deleted while it is selected into a DC, so the
        // original object goes back in first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // The top byte holds no colour, so it is masked off before comparing.
    uint32_t At(int x, int y) const { return bits[y * kWidth + x] & 0xFFFFFF; }
    // Counts pixels that are not paper. The right and bottom edges are exclusive, and the area is
    // clipped to the canvas, so callers may pass coordinates beyond it.
    int InkIn(int left, int top, int right, int bottom) const
    {
        int ink = 0;
        for (int y = std::max(0, top); y < std::min(kHeight, bottom); ++y)
            for (int x = std::max(0, left); x < std::min(kWidth, right); ++x)
                ink += At(x, y) != kPaper;
        return ink;
    }
    // The lowest row with ink in the columns, or -1.
    int LowestInk(int left, int right, int top, int bottom) const
    {
        // Scans upwards from the bottom, so the first row with ink is the lowest one.
        for (int y = std::min(kHeight, bottom) - 1; y >= std::max(0, top); --y)
            for (int x = std::max(0, left); x < std::min(kWidth, right); ++x)
                if (At(x, y) != kPaper)
                    return y;
        return -1;
    }

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
};

// The text is measured first and then drawn into a rectangle of the measured size, so the pixel
// checks hold for whatever font the system supplies.
TEST_F(MarkupCanvas, MeasuringDrawsNothingDrawingUsesTheFormat)
{
    GDIRenderTarget target(dc);
    EntityFormat format;
    format.color = {200, 0, 0};
    // An empty rectangle is enough for measuring, because the size comes from the text and the
    // format.
    const RECT empty{0, 0, 0, 0};
    EntitySize size;
    int descent = -1;
    const int calc = static_cast<int>(DT_CALCRECT);
    EXPECT_EQ(target.DrawText(&size, "Hello & co", &format, &empty, &descent, &calc), &size);
    EXPECT_GT(size.width, 40);
    EXPECT_GT(size.height, 10);
    EXPECT_GT(descent, 0);
    EXPECT_EQ(InkIn(0, 0, kWidth, kHeight), 0) << "measuring draws nothing";

    format.height = 32;
    EntitySize big;
    target.DrawText(&big, "Hello & co", &format, &empty, &descent, &calc);
    EXPECT_GT(big.width, size.width);
    EXPECT_GT(big.height, size.height);

    const RECT where{10, 10, 10 + big.width, 10 + big.height};
    const int none = 0;
    target.DrawText(&size, "Hello & co", &format, &where, &descent, &none);
    EXPECT_EQ(size.width, big.width) << "drawing reports the rectangle's size";
    EXPECT_GT(InkIn(10, 10, where.right, where.bottom), 50);
    // Two columns are left out to allow for glyph edges that reach slightly past the measured
    // width.
    EXPECT_EQ(InkIn(where.right + 2, 0, kWidth, kHeight), 0);
    bool red = false;
    // Edge pixels are blended with the paper, so the test looks for at least one pixel in the pure
    // text colour: 200, 0, 0 is 0xC80000.
    for (int y = 10; y < where.bottom; ++y)
        for (int x = 10; x < where.right; ++x)
            red |= At(x, y) == 0xC80000;
    EXPECT_TRUE(red);

    // Blanks: no ink unless underlined; the size and descent as for any text.
    EntityFormat plain;
    const RECT blankRect{10, 150, 60, 170};
    int blankDescent = -1;
    target.DrawText(&size, "   ", &plain, &blankRect, &blankDescent, &none);
    EXPECT_EQ(size.width, 50);
    EXPECT_GT(blankDescent, 0);
    EXPECT_EQ(InkIn(10, 150, 60, 170), 0);
    plain.underline = 1;
    target.DrawText(&size, "   ", &plain, &blankRect, &blankDescent, &none);
    EXPECT_GT(InkIn(10, 150, 60, 170), 0) << "an underlined blank draws its line";

    // The right and bottom edges are exclusive: 319, 209 is the last pixel filled, and column 320
    // is still paper.
    const int l = 300, t = 200, r = 320, b = 210;
    const EntityColor green{0, 160, 0};
    target.FillRect(&l, &t, &r, &b, &green);
    EXPECT_EQ(At(300, 200), 0x00A000u);
    EXPECT_EQ(At(319, 209), 0x00A000u);
    EXPECT_EQ(At(320, 209), kPaper);
}

TEST_F(MarkupCanvas, NewsRowsScreenshot)
{
    struct Row {
        const char* markup;
        RECT rect;
    } rows[] = {
        {"<textblock><bold>Tips for sharper prints</bold><linebreak/>Open the print dialog and choose "
         "<hyperlink NavigateURL=\"help:print\" Content=\"High quality\"/> before you start.</textblock>",
         {20, 10, 375, 90}},
        {"<textblock><textblock fontsize=\"30\">BIT</textblock><textblock fontsize=\"12\"> and small</textblock> "
         "on one line</textblock>",
         {20, 100, 375, 160}},
        {"<textblock textalignment=\"center\" foreground=\"#204080\"><bold>Centred news</bold><linebreak/>"
         "short body</textblock>",
         {20, 170, 375, 240}},
    };
    auto target = std::make_shared<GDIRenderTarget>(dc);
    std::vector<SharedRef<FormattingEntity>> layouts;
    std::vector<SharedRef<IGraphicalEntity>> roots;
    for (const Row& row : rows) {
        // A new builder for each row, since root attributes such as the foreground of the third
        // row stay in a builder's base format.
        EntityBuilder builder(std::make_shared<XAMLLanguageMapper>(), 1);
        SharedRef<IGraphicalEntity> root = builder.generateEntities(row.markup);
        // The layout container takes the alignment that the markup's root gave the built tree.
        auto formatter = std::make_shared<SimpleFormatter>();
        const SharedRef<IFormatter> built = dynamic_cast<FormattingEntity&>(*root).GetFormatter();
        formatter->SetHorizontalAlignment(built->GetHorizontalAlignment());
        formatter->SetVerticalAlignment(built->GetVerticalAlignment());
        auto layout = std::make_shared<FormattingEntity>(formatter);
        layout->Format(root, target, &row.rect);
        // Positions inside a layout start at 0, 0, so the row's corner has to be given again as
        // the origin when drawing.
        const POINT origin{row.rect.left, row.rect.top};
        layout->Draw(target, &origin);
        // Layouts and roots are kept past the loop, because the checks on the second row still
        // read the positions and sizes of placed runs.
        layouts.push_back(layout);
        roots.push_back(root);
    }

    // Row 1: the title's bold run, a line below it the body with the link in blue.
    EXPECT_GT(InkIn(20, 10, 200, 30), 100);
    bool blue = false;
    for (int y = 10; y < 90; ++y)
        for (int x = 20; x < 375; ++x)
            blue |= At(x, y) == 0x0000FF;
    EXPECT_TRUE(blue) << "the link is drawn in its colour";

    // Row 2: "BIT" and "and" end on one baseline (no descenders in either).
    SharedRef<IGraphicalEntity> big, small;
    for (int i = 0; i < roots[1]->GetChildCount(); ++i) {
        SharedRef<IGraphicalEntity> c;
        roots[1]->GetChild(&c, &i);
        auto* run = dynamic_cast<SimpleString*>(c.get());
        if (run && run->Text() == "BIT")
            big = c;
        if (run && run->Text() == "and")
            small = c;
    }
    ASSERT_TRUE(big && small);
    POINT pb{}, ps{};
    RECT sb{}, ss{};
    big->GetPosition(&pb);
    big->GetSize(&sb);
    small->GetPosition(&ps);
    small->GetSize(&ss);
    EXPECT_GT(sb.bottom, ss.bottom);
    // Run positions are relative to the layout, so the row's left edge of 20 is added. The columns
    // are limited to the one run, which keeps ink of its neighbours out of the result.
    const int bigBase = LowestInk(20 + pb.x, 20 + pb.x + sb.right, 100, 160);
    const int smallBase = LowestInk(20 + ps.x, 20 + ps.x + ss.right, 100, 160);
    ASSERT_GT(bigBase, 0);
    EXPECT_NEAR(bigBase, smallBase, 1);

    // Row 3: centred, so the ink's left and right margins match.
    int left = kWidth, right = -1;
    for (int y = 170; y < 240; ++y)
        for (int x = 20; x < 375; ++x)
            if (At(x, y) != kPaper) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GT(right, left);
    // Column 374 is the last one of the row, so 374 - right is the free space on the right. The
    // tolerance of 6 allows for uneven space around the outer glyphs and for rounding.
    EXPECT_NEAR(left - 20, 375 - 1 - right, 6);

    // The image uses the bitmap's memory without copying it, so it has to be saved before TearDown
    // deletes the bitmap.
    QImage image(reinterpret_cast<const uchar*>(bits), kWidth, kHeight, kWidth * 4, QImage::Format_RGB32);
    std::filesystem::create_directories("screenshots");
    EXPECT_TRUE(image.save("screenshots/kvgui-news-markup.png", "PNG"));
}

} // namespace
