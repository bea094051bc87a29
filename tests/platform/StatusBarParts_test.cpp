// Status bars with parts: parts placed at their right edges (-1 running to the end), an
// owner-drawn part's WM_DRAWITEM with its rectangle and data, SB_SIMPLE switching back and forth
// and keeping both texts, the part count's bound, and the bar following its parent's width.
#include "ControlTestSupport.h"

#include <climits>

namespace {

class StatusBarPartsTest : public ControlTest {
protected:
    RECT PartRect(HWND bar, int part) const
    {
        RECT r{};
        EXPECT_TRUE(SendMessageA(bar, SB_GETRECT, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    static bool Dark(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c) < 200; }
    static int Ink(HWND bar, const RECT& r)
    {
        int ink = 0;
        for (int y = r.top + 2; y < r.bottom - 2; ++y)
            for (int x = r.left + 2; x < r.right - 2; ++x)
                ink += Dark(Pixel(bar, x, y));
        return ink;
    }
};

TEST_F(StatusBarPartsTest, PartsSitAtTheirRightEdgesWithTextsAndAnOwnerDrawnPart)
{
    HWND bar = Make("msctls_statusbar32", "", 0, 0, 0, 10, 10, 501);
    const int edges[] = {100, 180, -1};
    EXPECT_TRUE(SendMessageA(bar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges)));
    int read[2] = {0, 0};
    EXPECT_EQ(SendMessageA(bar, SB_GETPARTS, 2, reinterpret_cast<LPARAM>(read)), 3) << "the count, writing at most 2";
    EXPECT_EQ(read[0], 100);
    EXPECT_EQ(read[1], 180);
    RECT client{};
    GetClientRect(bar, &client);
    EXPECT_EQ(PartRect(bar, 0).right, 100);
    EXPECT_GT(PartRect(bar, 1).left, 100);
    EXPECT_EQ(PartRect(bar, 1).right, 180);
    EXPECT_GE(PartRect(bar, 2).right, client.right - 2) << "-1 runs to the end";
    RECT none{};
    EXPECT_FALSE(SendMessageA(bar, SB_GETRECT, 3, reinterpret_cast<LPARAM>(&none)));

    EXPECT_TRUE(SendMessageA(bar, SB_SETTEXT, 0, reinterpret_cast<LPARAM>("Left")));
    EXPECT_TRUE(SendMessageA(bar, SB_SETTEXT, 2, reinterpret_cast<LPARAM>("Right")));
    struct Drawn {
        UINT item;
        HWND from;
        RECT rect;
        ULONG_PTR data;
    };
    std::vector<Drawn> drawn;
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_DRAWITEM)
            return std::nullopt;
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        drawn.push_back({dis->itemID, dis->hwndItem, dis->rcItem, dis->itemData});
        HBRUSH red = CreateSolidBrush(RGB(220, 0, 0));
        FillRect(dis->hDC, &dis->rcItem, red);
        DeleteObject(red);
        return TRUE;
    };
    // The data is the caller's: a value that points nowhere is passed back untouched.
    const ULONG_PTR data = 0xDEAD0001;
    EXPECT_TRUE(SendMessageA(bar, SB_SETTEXT, 1 | SBT_OWNERDRAW, static_cast<LPARAM>(data)));
    lwplatform::PaintPendingWindows();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().item, 1u);
    EXPECT_EQ(drawn.back().from, bar);
    EXPECT_EQ(drawn.back().data, data);
    const RECT part = PartRect(bar, 1);
    EXPECT_GE(drawn.back().rect.left, part.left);
    EXPECT_LE(drawn.back().rect.right, part.right);
    EXPECT_EQ(Pixel(bar, (part.left + part.right) / 2, (part.top + part.bottom) / 2), qRgb(220, 0, 0) & 0xFFFFFFu);
    EXPECT_GT(Ink(bar, PartRect(bar, 0)), 10);
    EXPECT_GT(Ink(bar, PartRect(bar, 2)), 10);
    EXPECT_EQ(SendMessageA(bar, SB_GETTEXT, 1, 0), static_cast<LRESULT>(data));

    // Simple mode shows the simple text alone; back again the parts are as they were.
    SendMessageA(bar, SB_SIMPLE, TRUE, 0);
    SendMessageA(bar, SB_SETTEXT, SB_SIMPLEID, reinterpret_cast<LPARAM>(""));
    drawn.clear();
    EXPECT_EQ(Ink(bar, PartRect(bar, 2)), 0);
    EXPECT_TRUE(drawn.empty());
    SendMessageA(bar, SB_SIMPLE, FALSE, 0);
    EXPECT_GT(Ink(bar, PartRect(bar, 2)), 10);
    EXPECT_FALSE(drawn.empty());
    char text[8] = {};
    SendMessageA(bar, SB_GETTEXT, 2, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Right");

    // More than 256 parts are refused and change nothing.
    std::vector<int> many(257, -1);
    EXPECT_FALSE(SendMessageA(bar, SB_SETPARTS, many.size(), reinterpret_cast<LPARAM>(many.data())));
    EXPECT_EQ(SendMessageA(bar, SB_GETPARTS, 0, 0), 3);
    EXPECT_TRUE(SendMessageA(bar, SB_SETPARTS, 256, reinterpret_cast<LPARAM>(many.data())));

    // The bar follows its parent's width.
    SetWindowPos(parent, nullptr, 0, 0, 500, 300, SWP_NOMOVE | SWP_NOZORDER);
    SendMessageA(bar, WM_SIZE, 0, 0);
    RECT area{};
    GetClientRect(parent, &area);
    RECT r{};
    GetWindowRect(bar, &r);
    EXPECT_EQ(r.right - r.left, area.right);
}

// Edges are the caller's numbers: the largest and smallest ints give empty or clipped parts that
// stay inside the bar, and painting them draws nothing outside.
TEST_F(StatusBarPartsTest, EdgesAtTheEndsOfTheIntRangeStayInsideTheBar)
{
    HWND bar = Make("msctls_statusbar32", "", 0, 0, 0, 10, 10, 502);
    const int edges[] = {INT_MAX, INT_MIN, INT_MAX, 50};
    ASSERT_TRUE(SendMessageA(bar, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(edges)));
    for (int i = 0; i < 4; ++i)
        SendMessageA(bar, SB_SETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>("text"));
    lwplatform::PaintPendingWindows();
    RECT client{};
    GetClientRect(bar, &client);
    for (int i = 0; i < 4; ++i) {
        const RECT r = PartRect(bar, i);
        EXPECT_GE(r.left, 0) << i;
        EXPECT_LE(r.left, r.right) << i;
        EXPECT_LE(r.right, client.right) << i;
    }
    EXPECT_EQ(PartRect(bar, 1).left, client.right) << "after the largest edge nothing is left";
}

} // namespace
