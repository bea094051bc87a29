// The tree list's column header: skin caps stretched or shared, refused skins, the flat look with
// sort arrows, hot and pressed bands, and titles left out of narrow columns.
#include "KVControlTest.h"

#include "kvgui/Controls/KVHeadCtrl.h"

namespace {

using kvtest::Canvas;

constexpr COLORREF kRed = RGB(200, 0, 0), kGreen = RGB(0, 200, 0), kBlue = RGB(0, 0, 200);

// Bands stacked from the top, each with a left cap, a middle and a right cap of given colours.
std::unique_ptr<CKV_DIB> Skin(int left, int middle, int right, const std::vector<COLORREF>& bands,
                              bool capColours = true)
{
    // A band is four rows high, so band b covers rows 4b to 4b + 3.
    const int width = left + middle + right, bandHeight = 4;
    auto dib = kvtest::Solid(width, bandHeight * static_cast<int>(bands.size()), 0);
    for (size_t b = 0; b < bands.size(); ++b)
        for (int y = 0; y < bandHeight; ++y) {
            BYTE* row = dib->RowPointer(static_cast<int>(b) * bandHeight + y); // band 0 at the top
            for (int x = 0; x < width; ++x) {
                COLORREF c = bands[b];
                // With cap colours the band's own colour is ignored and the vector only sets the
                // number of bands. Skin(20, 5, 30) gives red in columns 0 to 19, green in 20 to 24
                // and blue in 25 to 54.
                if (capColours)
                    c = x < left ? kRed : x >= left + middle ? kBlue : kGreen;
                // Three bytes per pixel, stored blue, green, red as in a 24-bit DIB.
                row[x * 3] = GetBValue(c);
                row[x * 3 + 1] = GetGValue(c);
                row[x * 3 + 2] = GetRValue(c);
            }
        }
    return dib;
}

class TreeListHeader : public kvtest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on both
        // windows.
        ASSERT_TRUE(parent.Make(0, 0, 400, 100));
        ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS, RECT{0, 0, 300, 20}, &parent, 1005));
    }
    void AddColumn(int width, const char* title = "Title")
    {
        HDITEMA item{};
        item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
        item.cxy = width;
        item.pszText = const_cast<char*>(title);
        item.fmt = HDF_STRING;
        // The current count as index appends the column at the right end.
        header.InsertItem(header.GetItemCount(), &item);
    }
    void SetSkin(const CKV_DIB& dib, int left, int right, int states)
    {
        header.SetSkin(dib.GetHeader(), dib.GetBits(), left, right, states);
    }
    // Spells one row of pixels as letters, so that a mismatch shows where a cap begins or ends. A
    // dot stands for a colour other than the three.
    std::string Row(const Canvas& canvas, int y, int width)
    {
        std::string s;
        for (int x = 0; x < width; ++x) {
            const COLORREF c = canvas.Pixel(x, y);
            s += c == kRed ? 'r' : c == kGreen ? 'g' : c == kBlue ? 'b' : '.';
        }
        return s;
    }

    kvtest::ParentWindow parent;
    CHeadCtrlEx header;
};

TEST_F(TreeListHeader, CapsKeepTheirWidthsOrShareANarrowColumn)
{
    auto skin = Skin(20, 5, 30, {0});
    SetSkin(*skin, 20, 30, 1);
    EXPECT_FALSE(header.IsFlat());
    // The caps need 20 + 30 = 50 pixels. At width 60 they keep them and the middle fills the other
    // 10. At width 40 they share the space in proportion: 40 * 20 / 50 = 16 and 40 * 30 / 50 = 24,
    // with no middle left.
    const struct {
        int width;
        std::string expected;
    } cases[] = {
        {60, std::string(20, 'r') + std::string(10, 'g') + std::string(30, 'b')},
        {40, std::string(16, 'r') + std::string(24, 'b')},
        {0, ""},
    };
    for (const auto& c : cases) {
        Canvas canvas(80, 10);
        const RECT r{0, 0, c.width, 10};
        header.DrawColumnBackground(&canvas.dc, &r, 0);
        EXPECT_EQ(Row(canvas, 5, c.width), c.expected) << c.width;
        EXPECT_EQ(canvas.Pixel(c.width, 5), RGB(1, 2, 3)) << "nothing right of the column";
    }
}

TEST_F(TreeListHeader, RefusedSkinsLeaveTheLookAsItWas)
{
    // Three refusals in turn: caps that leave no middle column, a negative cap width, and zero
    // states.
    auto narrow = Skin(10, 0, 10, {0});
    SetSkin(*narrow, 10, 10, 1);
    auto wide = Skin(10, 10, 10, {0});
    SetSkin(*wide, -5, 10, 1);
    SetSkin(*wide, 10, 10, 0);
    header.borderColor = kBlue;
    header.bottomLineColor = kGreen;
    Canvas canvas(40, 10);
    const RECT r{0, 0, 30, 10};
    // In a rectangle of 30 by 10 the right-edge line is at x 29 and the bottom line at y 9. The
    // point (5, 3) lies on neither and keeps the canvas's background.
    header.DrawColumnBackground(&canvas.dc, &r, 0);
    EXPECT_EQ(canvas.Pixel(29, 3), kBlue) << "no skin: the right-edge line";
    EXPECT_EQ(canvas.Pixel(5, 9), kGreen) << "and the bottom line";
    EXPECT_EQ(canvas.Pixel(5, 3), RGB(1, 2, 3));
}

TEST_F(TreeListHeader, FlatLookDrawsSortArrowsForBandsOneAndTwo)
{
    // Null skin data selects the flat look, and the number of states is still taken over.
    header.SetSkin(nullptr, nullptr, 3, 3, 1);
    EXPECT_TRUE(header.IsFlat());
    EXPECT_EQ(header.GetStateCount(), 3);
    header.SetTextShadow(FALSE);
    for (int i = 0; i < 3; ++i)
        AddColumn(80, "A");
    header.SetColumnState(1, 1, -1);
    header.SetColumnState(2, 2, -1);
    Canvas canvas(300, 20);
    header.PaintInto(&canvas.dc, 0, 0);
    const COLORREF arrow = ::GetSysColor(COLOR_BTNSHADOW);
    // Counts arrow-coloured pixels two pixels in from the column's edges, which keeps lines drawn
    // there out of the result. Column 1 is searched from x 82 to 157.
    auto arrows = [&](int column) { return canvas.Count(RECT{column * 80 + 2, 2, column * 80 + 78, 18}, arrow); };
    EXPECT_EQ(arrows(0), 0);
    EXPECT_GT(arrows(1), 10);
    EXPECT_GT(arrows(2), 10);
    // Band 1 points down: its widest row is above the narrowest; band 2 the other way.
    auto widestRow = [&](int column) {
        // The strict comparison below keeps the topmost of equally wide rows. An arrow that points
        // down is widest at its top, so its result is the smaller one.
        int best = 0, bestY = 0;
        for (int y = 2; y < 18; ++y) {
            const int n = canvas.Count(RECT{column * 80 + 2, y, column * 80 + 78, y + 1}, arrow);
            if (n > best) {
                best = n;
                bestY = y;
            }
        }
        return bestY;
    };
    EXPECT_LT(widestRow(1), widestRow(2));
}

TEST_F(TreeListHeader, HotLookIsSuppressedWhilePressedAndBandsAreLimited)
{
    // Without cap colours each band is one solid colour, so a single pixel tells which band was
    // drawn: red for 0, green for 1, blue for 2.
    auto skin = Skin(2, 6, 2, {kRed, kGreen, kBlue}, false);
    SetSkin(*skin, 2, 2, 3);
    AddColumn(50);
    AddColumn(50);
    header.SetTextShadow(FALSE);
    header.SetTextColor(RGB(1, 2, 3));
    header.SetHotState(1);
    header.SetPressedState(2);
    auto paint = [&]() {
        Canvas canvas(300, 20);
        header.PaintInto(&canvas.dc, 0, 0);
        // Samples the middle of both columns, which are 50 wide, near their top edge.
        return std::pair<COLORREF, COLORREF>{canvas.Pixel(25, 1), canvas.Pixel(75, 1)};
    };
    ::SetCursorPos(75, 10);
    header.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(75, 10));
    EXPECT_EQ(paint(), (std::pair<COLORREF, COLORREF>{kRed, kGreen})) << "column 1 is hot";
    ::SetCursorPos(25, 10);
    header.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(25, 10));
    header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(25, 10));
    ::SetCursorPos(75, 10);
    header.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(75, 10));
    // The press stays with column 0 although the pointer has moved over column 1. Column 1
    // therefore shows its normal red band, not the green hot one.
    EXPECT_EQ(header.GetPressedColumn(), 0);
    EXPECT_EQ(paint(), (std::pair<COLORREF, COLORREF>{kBlue, kRed})) << "no hot look while pressed";
    header.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(75, 10));
    // The skin has bands 0 to 2, so band 7 is drawn as band 2.
    header.SetHotState(7);
    header.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(75, 10));
    EXPECT_EQ(paint().second, kBlue) << "a band beyond the skin is the last one";
}

TEST_F(TreeListHeader, NarrowColumnsShowNoTitle)
{
    header.SetTextShadow(FALSE);
    header.SetTextColor(kRed);
    AddColumn(10, "WWW");
    AddColumn(60, "WWW");
    Canvas canvas(300, 20);
    header.PaintInto(&canvas.dc, 0, 0);
    // The title has its own colour here, so counting that colour shows whether it was drawn. The
    // first column ends at x 10, where the second begins.
    EXPECT_EQ(canvas.Count(RECT{0, 0, 10, 20}, kRed), 0);
    EXPECT_GT(canvas.Count(RECT{10, 0, 70, 20}, kRed), 5);
}

} // namespace
