// The program's own mouse cursors: every name the main window registers in the cursor table loads
// through LoadCursorOfIcon from the program's resources, each a 32 x 32 picture of its own whose hot
// spot lies on what it draws.
#include "libs/GCL/GclInit.h"
#include "libs/GCL/GResource.h"
#include "kit/GcCursorMap.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinImageList.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <set>
#include <vector>

namespace {

struct Registered {
    GMouseCursorIcon icon;
    const char* name;
};

// The table the main window fills: identifier 2 is the hand tool's and has no entry; 6 names the
// text cursor.
const Registered kCursors[] = {
    {1, "CUR_MAGNIFY"},        {3, "CUR_SKEWHORZ"},         {4, "CUR_SKEWVERT"},
    {5, "CUR_COLORPICKER"},    {6, "CUR_TEXT"},             {7, "CUR_GRADIENTFILL"},
    {8, "CUR_CROP"},           {9, "CUR_FILL"},             {10, "CUR_HORIZON"},
    {11, "CUR_WHITEBALANCE"},  {12, "CUR_ROTATE_N"},        {13, "CUR_ROTATE_NE"},
    {14, "CUR_ROTATE_E"},      {15, "CUR_ROTATE_SE"},       {16, "CUR_ROTATE_S"},
    {17, "CUR_ROTATE_SW"},     {18, "CUR_ROTATE_W"},        {19, "CUR_ROTATE_NW"},
    {20, "CUR_ALTERNATE_CURSOR"}, {21, "CUR_ALTERNATE_CURSOR_REFPOINT"},
};

// A cursor is an icon with a hot spot; the icon calls take it as one.
HICON AsIcon(HCURSOR cursor)
{
    return reinterpret_cast<HICON>(cursor);
}

constexpr COLORREF kBackground = RGB(0, 128, 0);
constexpr int kSide = 32;

class ProgramCursorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lwres::RegisterProgramResources());
        m_previous = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
        BuildCursorMap();
        for (const Registered& r : kCursors)
            (*GetCursorMap())[r.icon] = r.name;
    }
    void TearDown() override
    {
        GetCursorMap()->clear();
        GclInitialize(m_previous);
    }

    // The cursor drawn on a plain background, pixel by pixel.
    static std::vector<COLORREF> Drawn(HCURSOR cursor, COLORREF background = kBackground)
    {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, kSide, kSide);
        HGDIOBJ old = SelectObject(dc, bitmap);
        HBRUSH brush = CreateSolidBrush(background);
        const RECT all{0, 0, kSide, kSide};
        FillRect(dc, &all, brush);
        DrawIconEx(dc, 0, 0, AsIcon(cursor), kSide, kSide, 0, nullptr, DI_NORMAL);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                pixels.push_back(GetPixel(dc, x, y));
        SelectObject(dc, old);
        DeleteObject(brush);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        return pixels;
    }

private:
    HINSTANCE m_previous = nullptr;
};

TEST_F(ProgramCursorsTest, EveryRegisteredNameLoadsADistinctCursorWithItsHotSpotOnTheDrawing)
{
    std::set<HCURSOR> handles;
    std::set<std::vector<COLORREF>> pictures;
    for (const Registered& r : kCursors) {
        SCOPED_TRACE(r.name);
        HCURSOR cursor = LoadCursorOfIcon(r.icon);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(LoadCursorOfIcon(r.icon), cursor) << "one cursor per resource";
        handles.insert(cursor);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(AsIcon(cursor), &info));
        EXPECT_FALSE(info.fIcon);
        BITMAP color{};
        ASSERT_NE(GetObjectA(info.hbmColor, sizeof color, &color), 0);
        EXPECT_EQ(color.bmWidth, kSide);
        EXPECT_EQ(color.bmHeight, kSide);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);

        const std::vector<COLORREF> pixels = Drawn(cursor);
        const std::size_t hot = info.yHotspot * kSide + info.xHotspot;
        ASSERT_LT(hot, pixels.size());
        EXPECT_NE(pixels[hot], kBackground) << "hot spot " << info.xHotspot << "," << info.yHotspot;
        // A drawing, not a filled square: most of the picture lets the background through.
        std::size_t covered = 0;
        for (COLORREF c : pixels)
            covered += c != kBackground;
        EXPECT_GT(covered, 20u);
        EXPECT_LT(covered, pixels.size() / 2);
        pictures.insert(pixels);
    }
    EXPECT_EQ(handles.size(), std::size(kCursors));
    EXPECT_EQ(pictures.size(), std::size(kCursors)) << "every cursor looks different";
}

TEST_F(ProgramCursorsTest, HotSpotsPointWhereTheToolsWork)
{
    const struct {
        GMouseCursorIcon icon;
        POINT hotSpot;
    } cases[] = {
        {5, {1, 30}},   // the pipette's tip, lower left
        {6, {16, 16}},  // the middle of the text beam
        {12, {16, 16}}, // turning: the centre it turns about
        {20, {1, 1}},   // the pointer's tip
        {21, {16, 16}}, // the reference point's target
    };
    for (const auto& c : cases) {
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(AsIcon(LoadCursorOfIcon(c.icon)), &info)) << int(c.icon);
        EXPECT_EQ(static_cast<LONG>(info.xHotspot), c.hotSpot.x) << int(c.icon);
        EXPECT_EQ(static_cast<LONG>(info.yHotspot), c.hotSpot.y) << int(c.icon);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
}

TEST_F(ProgramCursorsTest, TheHandToolsIdentifierHasNoEntryAndTheResourcesNeedTheProgramModule)
{
    EXPECT_EQ(LoadCursorOfIcon(2), nullptr);
    // Program cursors are not system cursors: without a module the name finds nothing.
    EXPECT_EQ(LoadCursorA(nullptr, "CUR_MAGNIFY"), nullptr);
    EXPECT_NE(LoadCursorA(GetModuleHandleA(nullptr), "cur_magnify"), nullptr) << "names ignore case";
}

// A sheet for review (screenshots/ProgramCursors.png): every cursor twice its size on a light and
// on a dark background, its hot spot marked red beside it.
TEST_F(ProgramCursorsTest, ReviewSheet)
{
    constexpr int kScale = 2;
    constexpr int kCell = kSide * kScale + 8;
    QImage sheet(kCell * static_cast<int>(std::size(kCursors)), kCell * 2, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    int column = 0;
    for (const Registered& r : kCursors) {
        HCURSOR cursor = LoadCursorOfIcon(r.icon);
        ASSERT_NE(cursor, nullptr) << r.name;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(AsIcon(cursor), &info));
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        int row = 0;
        for (const COLORREF background : {RGB(220, 220, 220), RGB(40, 40, 40)}) {
            const std::vector<COLORREF> pixels = Drawn(cursor, background);
            for (int y = 0; y < kSide * kScale; ++y)
                for (int x = 0; x < kSide * kScale; ++x) {
                    const COLORREF c = pixels[static_cast<std::size_t>((y / kScale) * kSide + x / kScale)];
                    sheet.setPixel(column * kCell + 4 + x, row * kCell + 4 + y,
                                   qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
                }
            sheet.setPixel(column * kCell + 4 + static_cast<int>(info.xHotspot) * kScale,
                           row * kCell + 4 + static_cast<int>(info.yHotspot) * kScale, qRgb(255, 0, 0));
            ++row;
        }
        ++column;
    }
    std::filesystem::create_directories("screenshots");
    EXPECT_TRUE(sheet.save("screenshots/ProgramCursors.png", "PNG"));
}

} // namespace
