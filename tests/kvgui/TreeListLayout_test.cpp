// The tree list's layout modes and painting: row heights from the font, tile flow, the mixed
// mode, owner-drawn rows, the rectangle kinds, the background and label wrapping.
#include "TreeListTest.h"

namespace {

using kvtest::Canvas;
using kvtest::TreeListTest;

// Fixture for tests that measure cells: they fix the item area, put the tree in some mode, and
// then read back where each item landed.
class TreeListLayout : public TreeListTest {
protected:
    // The null check lets a test finish without a control; the base teardown runs either way.
    void TearDown() override
    {
        if (tree)
            tree->DeleteAllItems();
        TreeListTest::TearDown();
    }
    // Kind 3 is the item area, the same one RectangleKinds reads back with GetRect(3). The high
    // bit makes the call apply the rectangle at once instead of only storing it.
    void ItemArea(int width, int height)
    {
        const RECT r{0, 0, width, height};
        tree->SetRect(0x80000003, &r);
    }
    // The rectangle starts zeroed and the call's result is ignored, so an item that was never laid
    // out can be recognised by comparing with RECT{}.
    RECT Cell(HTREEITEM h)
    {
        RECT r{};
        tree->GetItemCellRect(h, &r);
        return r;
    }
};

// RECT has no comparison of its own. Argument-dependent lookup does not find an operator in an
// unnamed namespace, so the tests write EXPECT_TRUE(a == b) rather than EXPECT_EQ.
bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(TreeListLayout, TreeRowsFollowTheFontAndTheLevel)
{
    ItemArea(200, 200);
    HTREEITEM a = Add("a");
    HTREEITEM a1 = Add("a1", a);
    HTREEITEM b = Add("b");
    tree->Expand(a, TVE_EXPAND);
    EXPECT_EQ(tree->GetItemHeight(), 15) << "a font of height -12";
    EXPECT_EQ(Cell(a).top, 0);
    EXPECT_EQ(Cell(a1).top, 15);
    EXPECT_EQ(Cell(a1).left, 10) << "one indent";
    EXPECT_EQ(Cell(a1).right, 200) << "at least the item area wide, less the indent, from the indent";
    EXPECT_EQ(Cell(b).top, 30);
    // Three rows are showing, a, a1 and b, so the content is 3 * 15 = 45 high.
    EXPECT_EQ(tree->GetContentSize().cy, 45);
    // Only whole rows count: 200 / 15 gives 13, with 5 pixels left over.
    EXPECT_EQ(tree->GetVisibleCount(), 13u);

    tree->Expand(a, TVE_COLLAPSE);
    // Both readings of a1 come after the collapse, with b measured between them. b moves up to the
    // second row while a1 must stay as it was.
    const RECT stale = Cell(a1);
    EXPECT_EQ(Cell(b).top, 15);
    EXPECT_TRUE(Cell(a1) == stale) << "a collapsed item's children get no new cells";

    // Heights below one pixel count as one.
    tree->SetItemHeight(0);
    // a is still collapsed, so b is the second row and its top equals exactly one row height: 1
    // here, 0xFFFF after the next change.
    EXPECT_EQ(Cell(b).top, 1);
    EXPECT_GT(tree->GetVisibleCount(), 0u);
    // And heights beyond any screen are kept where sums of them cannot overflow.
    tree->SetItemHeight(INT32_MAX);
    EXPECT_EQ(tree->GetItemHeight(), 0xFFFF);
    EXPECT_EQ(Cell(b).top, 0xFFFF);
}

TEST_F(TreeListLayout, TilesFlowInRowsAndColumns)
{
    ItemArea(200, 150);
    tree->SetLayoutMode(1);
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 5; ++i)
        items.push_back(Add("tile"));
    // Three 64-pixel tiles fit in a width of 200 (192), so the fourth wraps to y = 64.
    const POINT rows[] = {{0, 0}, {64, 0}, {128, 0}, {0, 64}, {64, 64}};
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(Cell(items[i]).left, rows[i].x) << i;
        EXPECT_EQ(Cell(items[i]).top, rows[i].y) << i;
    }
    EXPECT_EQ(tree->GetContentSize().cx, 192);
    tree->SetFlow(2);
    // In a height of 150 only two tiles fit (128), so every column holds two and the fifth tile
    // opens the third column at x = 128.
    const POINT columns[] = {{0, 0}, {0, 64}, {64, 0}, {64, 64}, {128, 0}};
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(Cell(items[i]).left, columns[i].x) << i;
        EXPECT_EQ(Cell(items[i]).top, columns[i].y) << i;
    }
    // Flow 5 is refused through the stored error, which is read after a call that needs the
    // layout. A valid flow is set again before the size checks.
    tree->SetFlow(5);
    tree->GetContentSize();
    EXPECT_EQ(tree->GetError(0), E_INVALIDARG);
    tree->SetFlow(1);
    tree->SetTileSize(0, 0);
    EXPECT_EQ(Cell(items[1]).left, 1) << "a tile size of 0 counts as 1";
    tree->SetTileSize(INT32_MAX, INT32_MAX);
    // A tile wider than the area still gets a row to itself, so the fifth one starts at 4 * 65535
    // = 262140.
    EXPECT_EQ(Cell(items[4]).top, 4 * 0xFFFF) << "each tile on its own row, the size kept in range";
}

TEST_F(TreeListLayout, MixedModeLaysOutTwoLevels)
{
    // A width of 140 takes two 64-pixel tiles, so the third child wraps: 15 + 64 = 79. The next
    // row starts at 79 + 64 = 143, and closed, having a child, adds 15 to give 158.
    ItemArea(140, 300);
    tree->SetLayoutMode(3);
    HTREEITEM open = Add("open");
    std::vector<HTREEITEM> tiles;
    for (int i = 0; i < 3; ++i)
        tiles.push_back(Add("t", open));
    HTREEITEM deep = Add("deep", tiles[0]);
    HTREEITEM closed = Add("closed");
    HTREEITEM hidden = Add("hidden", closed);
    HTREEITEM last = Add("last");
    tree->Expand(open, TVE_EXPAND);
    // Expanding this tile matters: deep is then left out because of its depth, not because its
    // parent is collapsed.
    tree->Expand(tiles[0], TVE_EXPAND);
    EXPECT_EQ(Cell(open).top, 0);
    EXPECT_EQ(Cell(open).bottom, 15) << "a row with children has the fixed height";
    EXPECT_EQ(Cell(tiles[0]).top, 15);
    EXPECT_EQ(Cell(tiles[1]).left, 64);
    EXPECT_EQ(Cell(tiles[2]).left, 0);
    EXPECT_EQ(Cell(tiles[2]).top, 79);
    EXPECT_EQ(Cell(closed).top, 143);
    EXPECT_EQ(Cell(last).top, 158);
    EXPECT_EQ(Cell(last).bottom, 222) << "a row without children is a tile high";
    EXPECT_TRUE(Cell(hidden) == RECT{}) << "children of collapsed items are laid out nowhere";
    EXPECT_TRUE(Cell(deep) == RECT{}) << "nor deeper levels";
}

// Records the draw records of the owner-drawn rows.
class OwnerDraw : public CKVTreeListCtrlListener {
public:
    // The record is copied because the test examines it after PaintTo has returned.
    void OnTreeListDrawItem(CKV_Sender*, TLCNDraw* d) override { records.push_back(*d); }
    void OnTreeListDrawBackground(CKV_Sender*, TLCNDraw* d) override { backgrounds.push_back(*d); }
    std::vector<TLCNDraw> records, backgrounds;
};

TEST_F(TreeListLayout, OwnerDrawnRowsAlternateEvenAndOdd)
{
    // A height of 60 holds four rows of 15, so two of the six items must produce no record.
    ItemArea(200, 60);
    OwnerDraw owner;
    tree->AddListener(&owner);
    tree->SetExStyle(KVTVX_USE_LISTENER_CALLBACKS);
    tree->SetStyle(tree->GetStyle() | KVTV_OWNERDRAW_FG | KVTV_OWNERDRAW_BG);
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 6; ++i)
        items.push_back(Add("row"));
    tree->SetItemState(items[1], 0x02);
    Canvas canvas(200, 200);
    tree->PaintTo(canvas.dc);
    ASSERT_EQ(owner.records.size(), 4u) << "rows below the item area are skipped";
    for (size_t i = 0; i < owner.records.size(); ++i) {
        const TLCNDraw& d = owner.records[i];
        EXPECT_EQ(d.item, items[i]);
        // The flags for the four rows are 0x81, 0x102, 0x81 and 0x101: even or odd, combined with
        // 0x2 for the item given state 0x02 and 0x1 for the others.
        EXPECT_EQ(d.flags, (i % 2 ? 0x100u : 0x80u) | (i == 1 ? 0x2u : 0x1u)) << i;
        EXPECT_EQ(d.rect.top, static_cast<LONG>(i * 15));
    }
    ASSERT_EQ(owner.backgrounds.size(), 1u);
    EXPECT_EQ(owner.backgrounds[0].flags, 1u);
    EXPECT_EQ(tree->GetFirstVisibleItem(), items[0]);
    EXPECT_EQ(tree->GetLastVisibleItem(), items[3]);
    // Both start at 0, so the -1 and 255 must have been written by GetDrawInfo once painting was
    // over.
    int row = 0;
    BYTE level = 0;
    tree->GetDrawInfo(&row, &level);
    EXPECT_EQ(row, -1);
    EXPECT_EQ(level, 255);
    // owner is a local, while the tree lives on into TearDown, so it has to be unregistered here.
    tree->RemoveListener(&owner);
}

TEST_F(TreeListLayout, RectangleKinds)
{
    const RECT area{5, 20, 150, 120};
    tree->SetRect(0x80000003, &area);
    RECT r{};
    ASSERT_TRUE(tree->GetRect(3, &r));
    EXPECT_TRUE(r == area);
    RECT window{};
    tree->GetWindowRect(&window);
    parent.ScreenToClient(&window);
    EXPECT_TRUE(window == RECT({0, 0, 200, 200})) << "applying moved the window to the outer rectangle";
    tree->SetRect(2, &area);
    EXPECT_FALSE(tree->GetRect(2, &r));
    EXPECT_TRUE(tree->GetRect(19, &r));
    const RECT outer{30, 40, 230, 240};
    tree->SetRect(1, &outer);
    const RECT header{30, 40, 230, 60};
    tree->SetRect(6, &header);
    tree->GetRect(6, &r);
    // Header and outer rectangle were given in the same coordinates; subtracting the outer origin
    // (30, 40) leaves 0, 0, 200, 20.
    EXPECT_TRUE(r == RECT({0, 0, 200, 20})) << "relative to the outer rectangle";
}

TEST_F(TreeListLayout, AMissingBackgroundFileGivesABlackBackground)
{
    // The replacement goes into the same member, so TearDown cleans up the new control.
    DestroyTreeListCtrl(tree);
    const RECT r{0, 0, 120, 80};
    tree = static_cast<CKVTreeListCtrl*>(
        CreateTreeListCtrl(&parent, &r, "C:\\no\\such\\background.bmp", nullptr, 8, 0, 0, 0));
    tree->SetRect(0x80000001, &r);
    // The canvas starts in a colour other than black, so a pixel that painting missed would lower
    // the count.
    Canvas canvas(120, 80, RGB(9, 9, 9));
    tree->PaintTo(canvas.dc);
    EXPECT_EQ(canvas.Count(RGB(0, 0, 0)), 120 * 80);
}

TEST_F(TreeListLayout, TileLabelsWrap)
{
    Canvas canvas(10, 10);
    ::SelectObject(canvas.dc, ::GetStockObject(DEFAULT_GUI_FONT));
    // Widths are measured in units of W, which keeps the expected breaks independent of the
    // installed font.
    SIZE w{};
    ::GetTextExtentPoint32A(canvas.dc, "W", 1, &w);
    TEXTMETRICA tm{};
    ::GetTextMetricsA(canvas.dc, &tm);
    const int line = tm.tmHeight;
    const RECT wide{0, 0, w.cx * 6, 1000};
    // Two words and a space fit in six W widths, a third word does not. The blank line and the
    // leading spaces disappear.
    EXPECT_EQ(CKVTreeListCtrl::WrapLabel(canvas.dc, wide, "WW WW WW\n\n  WWW", true), "WW WW\nWW\nWWW");
    EXPECT_EQ(CKVTreeListCtrl::WrapLabel(canvas.dc, wide, "WWWWWWWWW", true), "WWWWWW\nWWW");
    const RECT twoLines{0, 0, w.cx * 6, line * 2};
    // With the last argument false the text is shortened to the height: the first line ends in
    // \"..\" and the last shows the end of the label.
    EXPECT_EQ(CKVTreeListCtrl::WrapLabel(canvas.dc, twoLines, "WW WW WW WW WW", false), "WW WW..\n..WW");
    const RECT oneLine{0, 0, w.cx * 6, line};
    EXPECT_EQ(CKVTreeListCtrl::WrapLabel(canvas.dc, oneLine, "WW WW WW", false), "WW WW..");
    EXPECT_EQ(CKVTreeListCtrl::WrapLabel(canvas.dc, twoLines, "WWWWWWWWWW", false), "WWWWW..");
    // Narrower than one character: one character (or "..") per line, and the wrapping ends.
    const RECT none{0, 0, 0, 1000};
    EXPECT_EQ(CKVTreeListCtrl::WrapLabel(canvas.dc, none, "WWW", true), "W\nW\nW");
    EXPECT_EQ(CKVTreeListCtrl::WrapLabel(canvas.dc, none, "WWW", false), "..");
    // A long label is cut into as many lines as it needs, characters of several bytes kept whole,
    // each line found with a few measurements rather than one per character.
    const RECT two{0, 0, w.cx * 2, 1000000};
    // W and É fit in two W widths but a third character does not, so 400 pairs give 400 lines. É
    // takes two bytes, and a cut between them would break the comparison.
    std::string longWord, expected;
    for (int i = 0; i < 400; ++i) {
        longWord += "W\xc3\x89"; // "WÉ"
        expected += (i ? "\n" : "") + std::string("W\xc3\x89");
    }
    EXPECT_EQ(CKVTreeListCtrl::WrapLabel(canvas.dc, two, longWord.c_str(), true), expected);
}

} // namespace
