// Headers driven by injected input: divider tracking and its refusal, column drags that reorder
// unless the owner takes them or refuses the drop, hit tests (the divider of a column 0 pixels
// wide included), clicks, owner drawing, and the item records.
#include "ControlTestSupport.h"

namespace {

// Tests build a header, drive it with injected mouse input and then compare the notifications its
// owner received with the state the header reports.
class HeaderTest : public ControlTest {
protected:
    // Inserts one column per width, with item data 100 plus the index so that a column can be
    // recognised later. The notes are cleared last, so the codes a test reads start with its own
    // actions.
    HWND MakeHeader(DWORD style, std::initializer_list<int> widths)
    {
        header = Make("SysHeader32", "", style, 10, 10, 360, 24);
        int index = 0;
        for (int width : widths) {
            const std::string text = "Column " + std::to_string(index);
            HDITEMA item{};
            item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_LPARAM;
            item.cxy = width;
            // The structure wants a non-const pointer though the text is only read. SendMessageA
            // returns after the insert is done, so the local string lives long enough.
            item.pszText = const_cast<char*>(text.c_str());
            item.fmt = HDF_LEFT | HDF_STRING;
            item.lParam = 100 + index;
            SendMessageA(header, HDM_INSERTITEM, static_cast<WPARAM>(index++), reinterpret_cast<LPARAM>(&item));
        }
        Pump();
        Notes().clear();
        return header;
    }
    // Asks the header each time and keeps nothing, so it can also be called from inside a
    // notification to see the width at that moment.
    int Width(int index) const
    {
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        SendMessageA(header, HDM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        return item.cxy;
    }
    // Entry i is the index of the item shown at position i: {1, 2, 0} means that item 0 is shown
    // last. The count is asked first because the message fills an array of the size given.
    std::vector<int> Order() const
    {
        std::vector<int> order(static_cast<std::size_t>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)));
        SendMessageA(header, HDM_GETORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data()));
        return order;
    }
    // Positions are in the header's client area, with y at 12, half its height. Pumping after each
    // step lets the header handle each move by itself, so the intermediate points become separate
    // tracking steps. The last move reaches toX before the button goes up there.
    void Drag(int fromX, std::initializer_list<int> through, int toX) const
    {
        Press(header, fromX, 12);
        Pump();
        for (int x : through) {
            MoveTo(header, x, 12);
            Pump();
        }
        MoveTo(header, toX, 12);
        Pump();
        Release(header, toX, 12);
        Pump();
    }
    // Leaves out focus codes, which can come with a press, and keeps the others in the order they
    // arrived.
    std::vector<UINT> HeaderCodes() const
    {
        std::vector<UINT> out;
        for (UINT code : Codes(WM_NOTIFY, header))
            if (code != NM_SETFOCUS && code != NM_KILLFOCUS)
                out.push_back(code);
        return out;
    }

    HWND header = nullptr;
};

TEST_F(HeaderTest, DividerDragTracksAndChangesTheWidth)
{
    struct Case {
        DWORD style;
        int widthWhileDragging;
    };
    // A new header is made for each style. Without HDS_FULLDRAG the width stays at 80 until the
    // release; with it, the moves to 94 and 109 have already made it 95 and then 110 when the last
    // step is announced.
    for (const Case c : {Case{HDS_BUTTONS, 80}, Case{HDS_BUTTONS | HDS_FULLDRAG, 110}}) {
        MakeHeader(c.style, {80, 60, 100});
        std::vector<int> tracked;
        int during = -1;
        Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            // lParam points to a notification only for WM_NOTIFY, so the message is checked before
            // the cast is used.
            if (message != WM_NOTIFY)
                return std::nullopt;
            const auto* nm = reinterpret_cast<const NMHEADERA*>(lParam);
            if (nm->hdr.code == HDN_TRACK) {
                EXPECT_EQ(nm->iItem, 0);
                tracked.push_back(nm->pitem->cxy);
                // Read while the owner is still handling the notification, before the header
                // applies the new width.
                during = Width(0);
            }
            return std::nullopt;
        };
        // The press is one pixel left of the divider at 80 and that distance is kept, so ending at
        // 119 gives a width of 120.
        Drag(79, {94, 109}, 119);
        EXPECT_EQ(Width(0), 120);
        ASSERT_FALSE(tracked.empty());
        EXPECT_EQ(tracked.back(), 120);
        // At the last HDN_TRACK the column has the width of the step before (full drag) or its
        // width from before the drag.
        EXPECT_EQ(during, c.widthWhileDragging) << c.style;
        std::vector<UINT> codes = HeaderCodes();
        // How many tracking steps arrive is not part of this check, so they are taken out before
        // the order of the other codes is compared.
        codes.erase(std::remove_if(codes.begin(), codes.end(),
                                   [](UINT code) { return code == HDN_TRACK; }),
                    codes.end());
        if (c.style & HDS_FULLDRAG) {
            // Each step changes the width as it goes; the release confirms it once more.
            EXPECT_EQ(codes.front(), HDN_BEGINTRACK);
            EXPECT_EQ(std::count(codes.begin(), codes.end(), HDN_ENDTRACK), 1);
        } else {
            // Without full drag the change is asked and reported once, after tracking has ended.
            EXPECT_EQ(codes, (std::vector<UINT>{HDN_BEGINTRACK, HDN_ENDTRACK, HDN_ITEMCHANGING, HDN_ITEMCHANGED}));
        }
        RECT second{};
        SendMessageA(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
        EXPECT_EQ(second.left, 120);
        // The handler refers to locals of this loop pass, so it must be removed before they go and
        // before destroying the window can send more messages.
        Handler() = nullptr;
        DestroyWindow(header);
        Notes().clear();
    }
}

TEST_F(HeaderTest, RefusedTrackAndRefusedChangeKeepTheWidth)
{
    struct Case {
        UINT refused;
        std::vector<UINT> codes;
    };
    // A refusal at the start ends the matter: no tracking follows. Refusing the change lets the
    // drag run, with one HDN_TRACK each for the moves to 100 and 130, but no HDN_ITEMCHANGED
    // comes.
    const Case cases[] = {
        {HDN_BEGINTRACK, {HDN_BEGINTRACK}},
        {HDN_ITEMCHANGING, {HDN_BEGINTRACK, HDN_TRACK, HDN_TRACK, HDN_ENDTRACK, HDN_ITEMCHANGING}},
    };
    for (const Case& c : cases) {
        MakeHeader(HDS_BUTTONS, {80, 60});
        Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            // Returning 1 is the owner's refusal; nullopt leaves the notification unanswered.
            if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == c.refused)
                return 1;
            return std::nullopt;
        };
        Drag(79, {100}, 130);
        EXPECT_EQ(Width(0), 80) << c.refused;
        EXPECT_EQ(HeaderCodes(), c.codes) << c.refused;
        // The mouse must be free again in both cases, or later input would still go to the header.
        EXPECT_NE(GetCapture(), header);
        Handler() = nullptr;
        DestroyWindow(header);
        Notes().clear();
    }
}

TEST_F(HeaderTest, HitTestFindsDividersAndTheOpeningOfAHiddenColumn)
{
    MakeHeader(HDS_BUTTONS, {80, 0, 100});
    struct Case {
        int x;
        int y;
        UINT flags;
        int item;
    };
    // The columns span 0 to 80, nothing at 80, and 80 to 180. Just left of 80 is the divider of
    // column 0, just right of it the opening of hidden column 1. At 182 the pointer is past the
    // last column but still close enough to its divider, while 250 is not.
    const Case cases[] = {
        {40, 12, HHT_ONHEADER, 0},  {78, 12, HHT_ONDIVIDER, 0}, {81, 12, HHT_ONDIVOPEN, 1},
        {120, 12, HHT_ONHEADER, 2}, {182, 12, HHT_ONDIVIDER, 2}, {250, 12, HHT_NOWHERE, -1},
        {40, -3, HHT_ABOVE, -1},    {40, 30, HHT_BELOW, -1},     {-2, 12, HHT_TOLEFT, -1},
    };
    for (const Case& c : cases) {
        // The item starts as -7, so the -1 expected for a miss must have been written by the
        // header.
        HDHITTESTINFO info{{c.x, c.y}, 0, -7};
        EXPECT_EQ(SendMessageA(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), c.item) << c.x;
        EXPECT_EQ(info.flags, c.flags) << c.x;
        EXPECT_EQ(info.iItem, c.item) << c.x;
    }
    // Dragging the opening widens the hidden column, not the one left of it.
    Drag(81, {90}, 111);
    // The pointer moved from 81 to 111, and those 30 pixels become the width of a column that had
    // none.
    EXPECT_EQ(Width(1), 30);
    EXPECT_EQ(Width(0), 80);
}

TEST_F(HeaderTest, ColumnDragReordersUnlessTheOwnerTakesItOrRefusesTheDrop)
{
    struct Case {
        UINT refused;
        std::vector<int> order;
    };
    // A refused code of 0 stands for an owner that lets the drag go through.
    const Case cases[] = {{0, {1, 2, 0}}, {HDN_BEGINDRAG, {0, 1, 2}}, {HDN_ENDDRAG, {0, 1, 2}}};
    for (const Case& c : cases) {
        MakeHeader(HDS_BUTTONS | HDS_DRAGDROP, {80, 60, 100});
        int droppedOn = -1;
        Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (message != WM_NOTIFY)
                return std::nullopt;
            const auto* nm = reinterpret_cast<const NMHEADERA*>(lParam);
            // Recorded before the refusal below, so the drop position is known even when the owner
            // turns the drop down. It stays -1 if the drag never got that far.
            if (nm->hdr.code == HDN_ENDDRAG)
                droppedOn = nm->pitem->iOrder;
            if (nm->hdr.code == c.refused)
                return 1;
            return std::nullopt;
        };
        // The press is in the middle of column 0 and the release at 200 is inside column 2, which
        // spans 140 to 240, so column 0 goes to position 2.
        Drag(40, {60, 150}, 200);
        EXPECT_EQ(Order(), c.order) << c.refused;
        const std::vector<UINT> codes = HeaderCodes();
        EXPECT_EQ(codes.front(), HDN_BEGINDRAG);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), HDN_ITEMCLICK), 0) << "a drag is no click";
        EXPECT_EQ(std::count(codes.begin(), codes.end(), HDN_ENDDRAG), c.refused == HDN_BEGINDRAG ? 0 : 1);
        if (c.refused != HDN_BEGINDRAG) {
            EXPECT_EQ(droppedOn, 2);
        }
        if (c.refused == 0) {
            // Position 2 now holds item 0 and position 0 holds item 1; the item's own iOrder must
            // agree with this.
            EXPECT_EQ(SendMessageA(header, HDM_ORDERTOINDEX, 2, 0), 0);
            EXPECT_EQ(SendMessageA(header, HDM_ORDERTOINDEX, 0, 0), 1);
            HDITEMA item{};
            item.mask = HDI_ORDER;
            SendMessageA(header, HDM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
            EXPECT_EQ(item.iOrder, 2);
            RECT moved{};
            SendMessageA(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&moved));
            // Columns 1 and 2 now come first and take 60 + 100 pixels, so column 0 runs from 160
            // to 240 with its width unchanged.
            EXPECT_EQ(moved.left, 160);
            EXPECT_EQ(moved.right, 240);
        }
        Handler() = nullptr;
        DestroyWindow(header);
        Notes().clear();
    }
}

TEST_F(HeaderTest, ClicksAndOwnerDrawing)
{
    MakeHeader(HDS_BUTTONS, {80, 60});
    HDITEMA owner{};
    // Only the format is in the mask, so the column keeps its width and its item data, the 101
    // checked while drawing.
    owner.mask = HDI_FORMAT;
    owner.fmt = HDF_OWNERDRAW;
    SendMessageA(header, HDM_SETITEM, 1, reinterpret_cast<LPARAM>(&owner));
    std::vector<std::pair<UINT, UINT>> drawn; // item, state
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_DRAWITEM) {
            const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            EXPECT_EQ(dis->CtlType, ODT_HEADER);
            EXPECT_EQ(dis->itemData, 101u);
            EXPECT_EQ(dis->rcItem.left, 80);
            // Records each draw, so the last entry tells the state in which the column was last
            // painted.
            drawn.emplace_back(dis->itemID, dis->itemState);
            HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
            FillRect(dis->hDC, &dis->rcItem, red);
            DeleteObject(red);
            return TRUE;
        }
        return std::nullopt;
    };
    // Point 110 lies in column 1, which spans 80 to 140. Reading red there shows that what the
    // owner painted is what the header displays. The mask drops the alpha byte that qRgb sets.
    EXPECT_EQ(Pixel(header, 110, 12), qRgb(255, 0, 0) & 0xFFFFFFu);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), (std::pair<UINT, UINT>{1, 0}));
    Press(header, 110, 12);
    Pump();
    // The pressed look must be painted before the release, otherwise the column could go back to
    // normal without being drawn as selected.
    lwplatform::PaintPendingWindows();
    EXPECT_EQ(drawn.back(), (std::pair<UINT, UINT>{1, ODS_SELECTED}));
    Release(header, 110, 12);
    Pump();
    Click(header, 20, 12);
    // One click is the press and release on the owner-drawn column, the other the click on column
    // 0.
    EXPECT_EQ(CountCode(WM_NOTIFY, HDN_ITEMCLICK, header), 2);
    // A press that leaves its column before the release is no click.
    Press(header, 20, 12);
    Pump();
    // Both columns end at 140, so 300 is over neither of them and the count must stay at 2.
    MoveTo(header, 300, 12);
    Pump();
    Release(header, 300, 12);
    Pump();
    EXPECT_EQ(CountCode(WM_NOTIFY, HDN_ITEMCLICK, header), 2);
    // The injected click takes screen coordinates, so the point in the header is converted first.
    const POINT p = ScreenOf(header, 20, 12);
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Right, p.x, p.y);
    Pump();
    EXPECT_EQ(CountCode(WM_NOTIFY, NM_RCLICK, header), 1);
}

TEST_F(HeaderTest, ItemRecordsAreReadWithinTheirSizeAndChangesAsked)
{
    MakeHeader(HDS_BUTTONS, {50, 50});
    // The literal is split because a hex escape takes all hex digits that follow, and the e would
    // become part of \x9F.
    const char* text = "Gr\xC3\xB6\xC3\x9F" "e"; // "Größe": the cut falls inside the second letter
    HDITEMA in{};
    in.mask = HDI_TEXT | HDI_WIDTH | HDI_ORDER;
    in.pszText = const_cast<char*>(text);
    in.cxy = 70;
    in.iOrder = 0;
    // Index 5 is beyond the two columns present, so the item is appended as number 2. Its order of
    // 0 still shows it first.
    EXPECT_EQ(SendMessageA(header, HDM_INSERTITEM, 5, reinterpret_cast<LPARAM>(&in)), 2);
    EXPECT_EQ(Order(), (std::vector<int>{2, 0, 1}));
    // Six bytes leave room for five and the terminator, but the fifth would be the first half of a
    // two-byte letter. The copy must stop after four bytes, and the x filling shows whether the
    // terminator was written.
    char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    HDITEMA out{};
    out.mask = HDI_TEXT | HDI_WIDTH;
    out.pszText = small;
    out.cchTextMax = sizeof small;
    EXPECT_TRUE(SendMessageA(header, HDM_GETITEM, 2, reinterpret_cast<LPARAM>(&out)));
    EXPECT_STREQ(small, "Gr\xC3\xB6");
    EXPECT_EQ(out.cxy, 70);
    // Items 0 to 2 exist, so 3 is the first index that must fail.
    EXPECT_FALSE(SendMessageA(header, HDM_GETITEM, 3, reinterpret_cast<LPARAM>(&out)));

    // HDM_SETITEM asks first; a refusal keeps the column.
    bool refuse = true;
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == HDN_ITEMCHANGING && refuse)
            return 1;
        return std::nullopt;
    };
    HDITEMA wider{};
    wider.mask = HDI_WIDTH;
    wider.cxy = 90;
    EXPECT_FALSE(SendMessageA(header, HDM_SETITEM, 0, reinterpret_cast<LPARAM>(&wider)));
    EXPECT_EQ(Width(0), 50);
    refuse = false;
    EXPECT_TRUE(SendMessageA(header, HDM_SETITEM, 0, reinterpret_cast<LPARAM>(&wider)));
    EXPECT_EQ(Width(0), 90);
    // The refused attempt leaves only the question, the allowed one the question and the report.
    EXPECT_EQ(HeaderCodes(), (std::vector<UINT>{HDN_ITEMCHANGING, HDN_ITEMCHANGING, HDN_ITEMCHANGED}));

    // Deleting renumbers the columns and their order.
    EXPECT_TRUE(SendMessageA(header, HDM_DELETEITEM, 0, 0));
    // The order was {2, 0, 1}. Without item 0 that is {2, 1}, and since the items after it move
    // down by one it becomes {1, 0}.
    EXPECT_EQ(Order(), (std::vector<int>{1, 0}));
    // Former item 2, inserted with a width of 70, is now item 1.
    EXPECT_EQ(Width(1), 70);
    // Item 0 appears twice and item 1 not at all, so this is no valid order; the header must
    // refuse it and keep the one it has.
    const int bad[] = {0, 0};
    EXPECT_FALSE(SendMessageA(header, HDM_SETORDERARRAY, 2, reinterpret_cast<LPARAM>(bad)));
    EXPECT_EQ(Order(), (std::vector<int>{1, 0}));
}

} // namespace
