// The class library's list view: items with pictures and sub-items in each view style, the
// selection and GetNextItem, column clicks, label editing with OnEditing and OnEdited, the info
// tip after the hover delay, OnDeletion for every item, and a derived class answering the
// class's notices itself.
#include "VclFormTestSupport.h"

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ImgList.h"

using namespace lwplatform;

namespace {

// A TColor holds blue, green, red from the high byte down, so this is the pixel 0xFF8000 in the
// QRgb values below.
constexpr TColor kOrange = 0x0080FF;

// A list of one picture: a solid square of the colour.
void FillList(TImageList& images, int size, TColor color)
{
    // The size is set before the picture goes in, because a new size empties the list.
    images.SetSize(size, size);
    TBitmap picture(size, size);
    picture.Canvas()->Brush()->SetColor(color);
    picture.Canvas()->FillRect(TRect(0, 0, size, size));
    images.Add(&picture, nullptr);
}

class VclListViewTest : public VclFormTest {
protected:
    // Builds the view that most tests here start from: three rows, each with a caption, one
    // sub-item text and picture 0, under two columns of 120 pixels. Tests rely on these texts,
    // their order and the column widths.
    TListView* MakeView(TViewStyle style)
    {
        auto* view = Add<TListView>(10, 10, 300, 200);
        view->SetViewStyle(style);
        // The two lists differ in colour as well as size, so one pixel of an icon tells which list
        // a view style draws from.
        FillList(small, 16, kOrange);
        FillList(large, 32, clBlue);
        view->SetSmallImages(&small);
        view->SetLargeImages(&large);
        const char* names[] = {"Name", "Size"};
        for (const char* name : names) {
            TListColumn* column = view->Columns()->Add();
            column->SetCaption(name);
            column->SetWidth(120);
        }
        const char* rows[][2] = {{"beach.jpg", "120 KB"}, {"dunes.png", "2 MB"}, {"tide.gif", "9 KB"}};
        for (const auto& row : rows) {
            TListItem* item = view->Items()->Add();
            item->SetCaption(row[0]);
            item->SubItems()->Add(row[1]);
            item->SetImageIndex(0);
        }
        PumpVcl();
        return view;
    }
    // A click at a point of the view's client area.
    void ClickIn(TListView* view, int x, int y, TShiftState shift = 0)
    {
        // Injected clicks take screen coordinates. The modifiers go down before the click and up
        // after it, all ahead of the pump, so the click is queued between them.
        const TPoint p = view->ClientToScreen(TPoint(x, y));
        if (shift & ssCtrl)
            InjectKey(VK_CONTROL, true);
        if (shift & ssShift)
            InjectKey(VK_SHIFT, true);
        InjectMouseClick(MouseButton::Left, p.x, p.y);
        if (shift & ssShift)
            InjectKey(VK_SHIFT, false);
        if (shift & ssCtrl)
            InjectKey(VK_CONTROL, false);
        PumpVcl();
        // Moves the clock on by a second so that the next click cannot pair with this one as a
        // double click.
        test::AdvanceClock(1000);
    }
    static TPoint Middle(const TRect& r) { return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    QRgb ViewPixel(TListView* view, const TPoint& client)
    {
        // PixelAt counts from the form's corner, which lies at (100, 100) on the screen. The mask
        // drops the alpha byte, so the result compares with plain RRGGBB values.
        const TPoint p = view->ClientToScreen(client);
        return PixelAt(p.x - 100, p.y - 100) & 0xFFFFFFu;
    }

    // Owned by the fixture and merely lent to the view, so one view's end must leave them filled.
    TImageList small{nullptr};
    TImageList large{nullptr};
};

TEST_F(VclListViewTest, EachViewStyleShowsTheItemsPicturesAndSubItems)
{
    TListView* view = MakeView(vsIcon);
    // The icon style takes its picture from the large list (blue), the other three from the small
    // one (orange).
    struct Case {
        TViewStyle style;
        DWORD classStyle;
        QRgb picture; // the middle of an item's icon
    } cases[] = {
        {vsIcon, LVS_ICON, 0x0000FFu},
        {vsSmallIcon, LVS_SMALLICON, 0xFF8000u},
        {vsList, LVS_LIST, 0xFF8000u},
        {vsReport, LVS_REPORT, 0xFF8000u},
    };
    // One view goes through all the styles, so its items, indices and pictures have to survive
    // each switch.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        view->SetViewStyle(c.style);
        PumpVcl();
        // The type mask leaves just the bits that tell the four styles apart.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(view->Handle(), GWL_STYLE)) & LVS_TYPEMASK, c.classStyle);
        ASSERT_EQ(view->Items()->Count(), 3);
        for (int i = 0; i < 3; ++i) {
            TListItem* item = view->Items()->Item(i);
            EXPECT_EQ(item->Index(), i);
            const TRect icon = item->DisplayRect(drIcon);
            // Asserted first, since the middle of an empty rectangle would be a meaningless point
            // to sample.
            ASSERT_FALSE(icon.IsEmpty());
            EXPECT_EQ(ViewPixel(view, Middle(icon)), c.picture);
            // The way back: the point taken from an item's rectangle must lead to the same item
            // object.
            EXPECT_EQ(view->GetItemAt(Middle(icon).x, Middle(icon).y), item);
        }
    }
    // The report view's second column shows the sub-item, as the window holds it.
    char text[32] = {};
    // The message's WPARAM is the row and iSubItem the column, so this reads row 1, "dunes.png".
    // The window counts the caption as sub-item 0.
    LVITEMA sub{};
    sub.iSubItem = 1;
    sub.pszText = text;
    sub.cchTextMax = sizeof text;
    SendMessageA(view->Handle(), LVM_GETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&sub));
    EXPECT_STREQ(text, "2 MB");
    // SubItems counts from 0 without the caption, so its entry 0 is the window's sub-item 1.
    // Nothing is pumped before the text is read again: the change must reach the window at once.
    view->Items()->Item(1)->SubItems()->Put(0, "3 MB");
    SendMessageA(view->Handle(), LVM_GETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&sub));
    EXPECT_STREQ(text, "3 MB");
    EXPECT_EQ(view->Columns()->Items(1)->Width(), 120);
    EXPECT_EQ(view->TopItem(), view->Items()->Item(0));
    EXPECT_GE(view->VisibleRowCount(), 3);
}

TEST_F(VclListViewTest, SelectionByClicksAndGetNextItem)
{
    TListView* view = MakeView(vsReport);
    view->SetMultiSelect(true);
    int changes = 0;
    int clicks = 0;
    // Counts state changes alone. One click can change the state of several items, so the check
    // below asks for more than none and not for an exact number.
    view->OnChange = [&](TObject*, TListItem*, TItemChange change) { changes += change == ctState ? 1 : 0; };
    view->OnClick = [&](TObject*) { ++clicks; };
    TListItems* items = view->Items();
    // An x of 40 lies inside the first column, which is 120 wide; the label's rectangle supplies
    // the row's height.
    ClickIn(view, 40, Middle(items->Item(0)->DisplayRect(drLabel)).y);
    ClickIn(view, 40, Middle(items->Item(2)->DisplayRect(drLabel)).y, ssCtrl);
    EXPECT_EQ(clicks, 2);
    EXPECT_GT(changes, 0);
    EXPECT_EQ(view->SelCount(), 2);
    // Selected gives the first selected item from the top, while the focus is on the one clicked
    // last.
    EXPECT_EQ(view->Selected(), items->Item(0));
    EXPECT_EQ(view->ItemFocused(), items->Item(2));
    // A null start searches from the top. Otherwise the start item itself is left out, which is
    // why the search from item 2 finds nothing.
    EXPECT_EQ(view->GetNextItem(nullptr, sdAll, isSelected), items->Item(0));
    EXPECT_EQ(view->GetNextItem(items->Item(0), sdAll, isSelected), items->Item(2));
    EXPECT_EQ(view->GetNextItem(items->Item(2), sdAll, isSelected), nullptr);
    // isNone accepts an item in any state, so it finds the direct neighbour, item 1; isSelected
    // passes over that one to item 2. Above the first item there is nothing.
    EXPECT_EQ(view->GetNextItem(items->Item(0), sdBelow, isNone), items->Item(1));
    EXPECT_EQ(view->GetNextItem(items->Item(0), sdBelow, isSelected), items->Item(2));
    EXPECT_EQ(view->GetNextItem(items->Item(0), sdAbove, isNone), nullptr);
    // The program's selection: one item alone.
    view->SetSelected(items->Item(1));
    EXPECT_EQ(view->SelCount(), 1);
    EXPECT_TRUE(items->Item(1)->Selected());
    EXPECT_FALSE(items->Item(0)->Selected());
    view->SetSelected(nullptr);
    EXPECT_EQ(view->Selected(), nullptr);
}

TEST_F(VclListViewTest, AColumnClickNamesItsColumn)
{
    TListView* view = MakeView(vsReport);
    std::vector<int> clicked;
    view->OnColumnClick = [&](TObject* sender, TListColumn* column) {
        EXPECT_EQ(sender, view);
        clicked.push_back(column->Index());
    };
    // The header is a window of its own inside the view, so the point is converted from the
    // header's client area and not from the view's.
    HWND header = reinterpret_cast<HWND>(SendMessageA(view->Handle(), LVM_GETHEADER, 0, 0));
    ASSERT_TRUE(header);
    // The first column covers 0 to 119 and the second 120 to 239, so x = 180 is the middle of the
    // second.
    POINT p{180, 5}; // the second column's caption
    ClientToScreen(header, &p);
    InjectMouseClick(MouseButton::Left, p.x, p.y);
    PumpVcl();
    EXPECT_EQ(clicked, std::vector<int>{1});
}

TEST_F(VclListViewTest, LabelEditingAskedAndTheTextTheHandlerLeaves)
{
    TListView* view = MakeView(vsReport);
    TListItem* item = view->Items()->Item(1);
    struct Case {
        const char* what;
        bool allow;
        const char* setBack; // OnEdited's text (null: left as typed)
        int finishKey;
        const char* caption;
        int edited;
    } cases[] = {
        {"accepted", true, nullptr, VK_RETURN, "waves.png", 1},
        {"set back by OnEdited", true, "dunes.png", VK_RETURN, "dunes.png", 1},
        {"cancelled with Esc", true, nullptr, VK_ESCAPE, "dunes.png", 0},
        {"refused by OnEditing", false, nullptr, VK_RETURN, "dunes.png", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An accepted round leaves "waves.png" behind, so each round starts by restoring the
        // caption.
        item->SetCaption("dunes.png");
        int edited = 0;
        // Both handlers refer to this round's case and counter, so they are set anew in each round
        // before editing begins.
        view->OnEditing = [&](TObject*, TListItem* editing, bool& allowEdit) {
            EXPECT_EQ(editing, item);
            allowEdit = c.allow;
        };
        view->OnEdited = [&](TObject*, TListItem* editedItem, AnsiString& text) {
            EXPECT_EQ(editedItem, item);
            // Getting exactly the typed text shows that typing replaced the old label and was not
            // added to it.
            EXPECT_EQ(text, "waves.png");
            ++edited;
            // The text is passed by reference: what the handler leaves in it becomes the caption.
            // With the null pointer the typed text stands.
            if (c.setBack)
                text = c.setBack;
        };
        // EditCaption reports whether editing began, so a refusal by OnEditing shows both here and
        // in IsEditing.
        EXPECT_EQ(item->EditCaption(), c.allow);
        EXPECT_EQ(view->IsEditing(), c.allow);
        // Sent in the refused case too, where no editor is open: the typing must then leave the
        // caption alone.
        InjectText("waves.png");
        InjectKeyPress(c.finishKey);
        PumpVcl();
        EXPECT_FALSE(view->IsEditing());
        // Esc ends the editing without OnEdited, so that round expects 0 calls.
        EXPECT_EQ(edited, c.edited);
        EXPECT_EQ(item->Caption(), c.caption);
        char text[32] = {};
        LVITEMA label{};
        label.pszText = text;
        label.cchTextMax = sizeof text;
        SendMessageA(view->Handle(), LVM_GETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&label));
        EXPECT_STREQ(text, c.caption) << "the window shows the item's caption";
    }
    // A read-only view loses the window style that allows label editing.
    view->SetReadOnly(true);
    EXPECT_FALSE(GetWindowLongA(view->Handle(), GWL_STYLE) & LVS_EDITLABELS);
}

TEST_F(VclListViewTest, TheInfoTipShowsTheHandlersTextAfterTheHoverDelay)
{
    TListView* view = MakeView(vsReport);
    std::vector<std::string> asked;
    view->OnInfoTip = [&](TObject*, TListItem* item, AnsiString& tip) {
        // Records the text as it stands on entry, before the handler replaces it, to show what the
        // view offers as a default.
        asked.push_back(tip.str());
        tip = item->Caption() + " taken on 3 May";
    };
    // Looks through the top-level windows for a visible one of the tooltip class and returns it
    // with its text, or a null handle. The callback cannot capture, so the result goes through the
    // LPARAM; it does not stop at a match, so the last one found counts.
    auto shownTip = [] {
        std::pair<HWND, std::string> found{nullptr, ""};
        EnumWindows(
            [](HWND w, LPARAM out) {
                char cls[64] = {};
                GetClassNameA(w, cls, sizeof cls);
                if (std::string(cls) == TOOLTIPS_CLASSA && IsWindowVisible(w)) {
                    auto* f = reinterpret_cast<std::pair<HWND, std::string>*>(out);
                    char text[128] = {};
                    GetWindowTextA(w, text, sizeof text);
                    *f = {w, text};
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    };
    const TPoint at = view->ClientToScreen(Middle(view->Items()->Item(2)->DisplayRect(drLabel)));
    InjectMouseMove(at.x, at.y);
    // The move has to be delivered before the clock is advanced, since the hover delay starts with
    // it.
    PumpVcl();
    // The delay is taken to be the double-click time. At 500 ms the first check falls at 480 ms
    // and the second at 520 ms, one on each side of it.
    test::AdvanceClock(GetDoubleClickTime() - 20);
    PumpVcl();
    EXPECT_TRUE(asked.empty()) << "not before the delay";
    test::AdvanceClock(40);
    PumpVcl();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "tide.gif") << "the item's text to start from";
    HWND tip = shownTip().first;
    ASSERT_TRUE(tip);
    // The tip holds the handler's text, far wider than the item's own.
    RECT tipRect{};
    GetWindowRect(tip, &tipRect);
    HDC dc = GetDC(tip);
    SIZE own{};
    // Measures the item's own text, 8 characters, in the tip window's device context. A tip wider
    // than twice that cannot be showing the bare caption.
    GetTextExtentPoint32A(dc, "tide.gif", 8, &own);
    ReleaseDC(tip, dc);
    EXPECT_GT(tipRect.right - tipRect.left, 2 * own.cx);
}

TEST_F(VclListViewTest, OnDeletionForEveryItemAlsoByClearAndTheViewsEnd)
{
    TListView* view = MakeView(vsList);
    std::vector<std::string> deleted;
    view->OnDeletion = [&](TObject*, TListItem* item) { deleted.push_back(item->Caption().str()); };
    // Removes the middle row, so "tide.gif" moves up from index 2 to 1 in the items as well as in
    // the window.
    view->Items()->Item(1)->Delete();
    EXPECT_EQ(deleted, std::vector<std::string>{"dunes.png"});
    EXPECT_EQ(view->Items()->Count(), 2);
    EXPECT_EQ(SendMessageA(view->Handle(), LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(view->Items()->Item(1)->Index(), 1);
    view->Items()->Clear();
    EXPECT_EQ(deleted, (std::vector<std::string>{"dunes.png", "beach.jpg", "tide.gif"}));
    EXPECT_EQ(view->Items()->Count(), 0);
    // A fresh item for the view's end. The record is emptied afterwards, so what it holds after
    // the delete comes from the destructor alone.
    view->Items()->Add()->SetCaption("last.jpg");
    deleted.clear();
    // The handler reads the item's caption, so the items must still be whole when the view's
    // destruction reports them.
    delete view;
    EXPECT_EQ(deleted, std::vector<std::string>{"last.jpg"});
    // The shared image lists outlive the view.
    EXPECT_EQ(small.Count(), 1);
    EXPECT_EQ(large.Count(), 1);
}

// A derived view that answers the class's notices itself, as a file list does with its texts on
// demand and its own colours.
class TCallbackListView : public TListView {
public:
    explicit TCallbackListView(TComponent* owner) : TListView(owner) {}
    // Counts custom-draw notices of all stages, the one for the whole paint as well as those for
    // single items.
    int customDraws = 0;

protected:
    void WndProc(TMessage& message) override
    {
        // The window's notices go to its parent, which hands them back to the control as
        // CN_NOTIFY. Returning here keeps them from TListView; other codes and messages go on to
        // it.
        if (message.Msg == CN_NOTIFY) {
            const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
            if (header->code == NM_CUSTOMDRAW) {
                auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(message.LParam);
                ++customDraws;
                // The first stage must ask for item notices, or the window would send none for the
                // rows. In the other stages the window is left to do its own drawing.
                message.Result = draw->nmcd.dwDrawStage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
                return;
            }
            if (header->code == LVN_GETDISPINFOA) {
                auto* info = reinterpret_cast<NMLVDISPINFOA*>(message.LParam);
                // Writes only when text is asked for and there is a buffer to take it; snprintf
                // cuts the text to the buffer's size and ends it with a zero.
                if ((info->item.mask & LVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0) {
                    if (info->item.iSubItem == 0)
                        std::snprintf(info->item.pszText, static_cast<std::size_t>(info->item.cchTextMax), "row %d",
                                      info->item.iItem);
                    else
                        std::snprintf(info->item.pszText, static_cast<std::size_t>(info->item.cchTextMax),
                                      "row %d sub %d", info->item.iItem, info->item.iSubItem);
                }
                return;
            }
        }
        TListView::WndProc(message);
    }
};

TEST_F(VclListViewTest, ADerivedClassTakesCustomDrawAndDisplayInfo)
{
    auto* view = Add<TCallbackListView>(10, 10, 300, 200);
    view->SetViewStyle(vsReport);
    view->Columns()->Add()->SetWidth(100);
    view->Items()->Add();
    view->Items()->Add();
    LVITEMA callback{};
    callback.iSubItem = 0;
    // A marker and not a string: the window stores no text for this item and sends LVN_GETDISPINFO
    // when it needs one.
    callback.pszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(view->Handle(), LVM_SETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&callback));
    PumpVcl();
    PixelAt(0, 0); // paints
    // One notice for the paint and one for each of the two rows make at least 3.
    EXPECT_GT(view->customDraws, 2) << "the paint and each item";
    char text[32] = {};
    LVITEMA item{};
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(view->Handle(), LVM_GETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(text, "row 1");

    // Sub-item texts given as callbacks are asked for with their own sub-item number; a text set
    // later is kept again.
    struct Case {
        // The order of the cases matters: sub-item 3 is first a callback and then gets a fixed
        // text. Sub-item 2 is never set and must stay empty between its filled neighbours. The
        // view has just one column, so these texts do not depend on columns.
        int subItem;
        LPSTR set;
        const char* shown;
    } const cases[] = {
        {3, LPSTR_TEXTCALLBACKA, "row 1 sub 3"},
        {1, LPSTR_TEXTCALLBACKA, "row 1 sub 1"},
        {3, const_cast<LPSTR>("kept"), "kept"},
        {2, nullptr, ""},
    };
    for (const Case& c : cases) {
        if (c.set) {
            LVITEMA sub{};
            sub.iSubItem = c.subItem;
            sub.pszText = c.set;
            SendMessageA(view->Handle(), LVM_SETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&sub));
        }
        item.iSubItem = c.subItem;
        // Cleared so that the text of the case before cannot pass for this one's.
        text[0] = '\0';
        SendMessageA(view->Handle(), LVM_GETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&item));
        EXPECT_STREQ(text, c.shown) << c.subItem;
    }
}

} // namespace

namespace {

// Orders rows by the first letter of their caption only, so rows of one letter compare equal.
int CompareFirstLetter(LPARAM a, LPARAM b, LPARAM descending)
{
    // CustomSort hands over the items themselves as the two values. An empty caption yields the
    // closing zero, which sorts before the letters.
    const char x = reinterpret_cast<TListItem*>(a)->Caption().c_str()[0];
    const char y = reinterpret_cast<TListItem*>(b)->Caption().c_str()[0];
    const int order = x < y ? -1 : x > y ? 1 : 0;
    // Negating leaves 0 as it is, so equal rows stay equal in both directions.
    return descending ? -order : order;
}

TEST_F(VclListViewTest, CustomSortReordersTheWindowAndTheItemsAlike)
{
    TListView* view = MakeView(vsReport);
    // The two new rows share their first letters with "dunes.png" and "beach.jpg", which gives the
    // sort ties to keep in order.
    view->Items()->Add()->SetCaption("dew.jpg");
    view->Items()->Add()->SetCaption("bay.jpg");
    // Reads each row twice, from the item object and from the window by index, fails if the two
    // orders differ, and returns the items' order.
    const auto captions = [view] {
        std::vector<std::string> items, rows;
        for (int i = 0; i < view->Items()->Count(); ++i) {
            items.push_back(view->Items()->Item(i)->Caption().c_str());
            char text[64] = {};
            LVITEMA row{};
            row.pszText = text;
            row.cchTextMax = sizeof text;
            SendMessageA(view->Handle(), LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&row));
            rows.push_back(text);
        }
        EXPECT_EQ(items, rows) << "Items follows the window's order";
        return items;
    };
    ASSERT_TRUE(view->CustomSort(CompareFirstLetter, 1));
    // The rows start as beach, dunes, tide, dew, bay. Descending by letter gives t, d, d, b, b,
    // with dunes still ahead of dew and beach ahead of bay.
    EXPECT_EQ(captions(), (std::vector<std::string>{"tide.gif", "dunes.png", "dew.jpg", "beach.jpg", "bay.jpg"}))
        << "rows that compare equal keep their order";
    ASSERT_TRUE(view->CustomSort(CompareFirstLetter, 0));
    EXPECT_EQ(captions(), (std::vector<std::string>{"beach.jpg", "bay.jpg", "dunes.png", "dew.jpg", "tide.gif"}));
    // The hit test must also agree after sorting: the point where row 1 now lies leads to the item
    // now at index 1.
    const TPoint second = Middle(view->Items()->Item(1)->DisplayRect(drLabel));
    EXPECT_EQ(view->GetItemAt(second.x, second.y), view->Items()->Item(1));
    // Without a compare function nothing is sorted and the call reports failure.
    EXPECT_FALSE(view->CustomSort(nullptr, 0));
}

} // namespace
