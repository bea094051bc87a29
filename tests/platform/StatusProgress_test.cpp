// Status bars and progress bars: the simple text and its colours painted along the parent's
// bottom edge, and the position's fraction of the range filled, smooth or in blocks.
#include "ControlTestSupport.h"

namespace {

using StatusProgressTest = ControlTest;

// Sums the three channels, so black text scores 0 and a light grey of 192 per channel scores 576,
// well clear of the limit.
bool Dark(QRgb c)
{
    return qRed(c) + qGreen(c) + qBlue(c) < 200;
}

TEST_F(StatusProgressTest, SimpleTextPaintedAlongTheBottom)
{
    HWND bar = Make("msctls_statusbar32", "", 0, 0, 0, 10, 10);
    RECT r{};
    GetWindowRect(bar, &r);
    RECT area{};
    GetClientRect(parent, &area);
    // Passing 2 maps the RECT as two points, its corners, from screen to parent client
    // coordinates, the space area is in.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.bottom, area.bottom);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, area.right);
    EXPECT_GT(r.bottom - r.top, 12);

    SendMessageA(bar, SB_SIMPLE, TRUE, 0);
    EXPECT_TRUE(SendMessageA(bar, SB_ISSIMPLE, 0, 0));
    EXPECT_TRUE(SendMessageA(bar, SB_SETTEXT, SB_SIMPLEID, reinterpret_cast<LPARAM>("Ready")));
    // The length is in the low word; the high word carries the drawing type.
    EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(SendMessageA(bar, SB_GETTEXTLENGTH, SB_SIMPLEID, 0))), 5);
    char text[8] = {};
    SendMessageA(bar, SB_GETTEXT, SB_SIMPLEID, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Ready");
    const int height = r.bottom - r.top;
    int ink = 0;
    // Two rows are skipped at the top and bottom so that the bar's edges don't count as ink.
    for (int y = 2; y < height - 2; ++y)
        for (int x = 4; x < 60; ++x)
            ink += Dark(Pixel(bar, x, y));
    EXPECT_GT(ink, 20);
    // The part text is not the simple text.
    SendMessageA(bar, SB_SIMPLE, FALSE, 0);
    int inkWithout = 0;
    for (int y = 2; y < height - 2; ++y)
        for (int x = 4; x < 60; ++x)
            inkWithout += Dark(Pixel(bar, x, y));
    EXPECT_EQ(inkWithout, 0);
    // SB_SETPARTS was not sent, so the bar has no part with index 7.
    EXPECT_EQ(SendMessageA(bar, SB_SETTEXT, 7, reinterpret_cast<LPARAM>("no part 7")), FALSE);
    // The background colour.
    EXPECT_EQ(SendMessageA(bar, SB_SETBKCOLOR, 0, RGB(200, 0, 0)), static_cast<LRESULT>(CLR_DEFAULT));
    // qRgb sets the alpha byte, which the mask removes before the comparison.
    EXPECT_EQ(Pixel(bar, 200, 0), qRgb(200, 0, 0) & 0xFFFFFFu);
    // The parent's size passed on places it again.
    SetWindowPos(parent, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    // The message carries no size: the bar has to read its parent's.
    SendMessageA(bar, WM_SIZE, 0, 0);
    GetWindowRect(bar, &r);
    GetClientRect(parent, &area);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.bottom, area.bottom);
    EXPECT_EQ(r.right, 300);
}

TEST_F(StatusProgressTest, ProgressFillsThePositionsFraction)
{
    struct Case {
        DWORD style;
        int min, max, pos;
    };
    // The second case starts its range at 100, so a fill that ignores the minimum fails.
    const Case cases[] = {{PBS_SMOOTH, 0, 200, 50}, {PBS_SMOOTH, 100, 300, 250}, {PBS_SMOOTH, 0, 100, 0},
                          {PBS_SMOOTH, 0, 100, 100}, {0, 0, 100, 60}};
    for (const Case& c : cases) {
        HWND bar = Make("msctls_progress32", "", c.style, 10, 10, 202, 16);
        SendMessageA(bar, PBM_SETRANGE32, static_cast<WPARAM>(c.min), c.max);
        // In the 100 to 300 case the initial position 0 must already have been raised to 100 by
        // the new range.
        EXPECT_EQ(SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(c.pos), 0), c.min) << "the previous position";
        EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), c.pos);
        // The bar is 202 wide with a one-pixel border on each side, leaving 200: position 250 in
        // 100 to 300 fills 150.
        const int filled = (c.pos - c.min) * 200 / (c.max - c.min);
        int highlighted = 0;
        int last = -1;
        for (int x = 1; x <= 200; ++x)
            if (Pixel(bar, x, 8) == SysRgb(COLOR_HIGHLIGHT)) {
                ++highlighted;
                last = x;
            }
        if (c.style & PBS_SMOOTH) {
            EXPECT_EQ(highlighted, filled) << c.pos;
        } else {
            EXPECT_LT(highlighted, filled) << "blocks leave gaps";
            // At position 60 filled is 120, so the blocks must cover between 81 and 119 columns.
            EXPECT_GT(highlighted, filled * 2 / 3);
        }
        // With the exact count above, this proves that a smooth fill is one unbroken run from x =
        // 1. An empty bar leaves last at -1.
        EXPECT_LE(last, filled) << c.pos;
        DestroyWindow(bar);
    }
    // The position stays within the range.
    HWND bar = Make("msctls_progress32", "", PBS_SMOOTH, 10, 10, 100, 16);
    // No range was set, so the default of 0 to 100 limits the position.
    SendMessageA(bar, PBM_SETPOS, 500, 0);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 100);
}

} // namespace
