// The tree-list view: creation colours, view modes, header columns from their strings, part layout,
// row drawing with blended selections and comment lines, hit areas, caret steps and row deletion;
// and the list box over it: clicks on the injected clock, Shift and Ctrl, sorting by header
// column, dragging with the drop container's references, and the routing of notifications.
#include "KVControlTest.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Controls/KVHeadCtrl.h"
#include "kvgui/Controls/KVScrollBar.h"
#include "kvgui/Controls/KVTLCBaseListbox.h"
#include "kvgui/Controls/KVTLCView.h"
#include "kvgui/Skin/KVTLCViewTemplate.h"
#include "kvgui/Controls/KVTreeListCtrl.h"
#include "platform/win32/WinPath.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

using kvtest::Canvas;
using kvtest::ControlTest;
using kvtest::ParentWindow;

// Tests the tree-list view alone and then the list box built over it, both as real controls under
// a logging parent window. View tests call the view directly and read back colours, part
// rectangles, drawn pixels or the caret. List box tests send mouse messages or notification codes
// and check selection, callbacks and the parent's log, moving an injected clock where time
// matters. Part rectangles are in the parent's coordinates while mouse messages use the control's
// own, so several tests convert between them. Rows are made with new or on the stack, and that
// decides how a test must take them out again.
class Row : public CKV_KVTLCViewItem {
public:
    explicit Row(const char* label, const char* note = nullptr)
    {
        text = label;
        if (note) {
            comment = new char[std::strlen(note) + 1];
            std::strcpy(comment, note);
        }
    }
};

class ViewTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(parent.Make(100, 100, 500, 400));
    }
    // The view goes first, while its parent window and the base fixture's set-up are still there.
    void TearDown() override
    {
        view.reset();
        ControlTest::TearDown();
    }
    // May be called again within a test: the assignment destroys the previous view, and tree then
    // points to the new control. The four numbers are edges, not sizes, so the control is 300 by
    // 250, a size later tests calculate with.
    void Make(const char* section = nullptr, const char* file = nullptr)
    {
        view = std::make_unique<CKV_KVTLCView>();
        ASSERT_EQ(view->Create(&parent, 10, 10, 310, 260, 0, 0, 0, section, file), 0);
        tree = static_cast<CKVTreeListCtrl*>(view->GetTreeList());
    }
    // An INI file on the test profile's C: drive.
    std::string Ini(const std::string& content)
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name is part of the file name, so tests do not overwrite each other's file. A
        // second call in the same test replaces the first file.
        const std::string name = std::string("view-") + info->name() + ".ini";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the view reads it. It is written through the host path, while the caller
        // gets the Windows path.
        std::ofstream(lwplatform::ToHostPath("C:\\") + "/" + name, std::ios::binary) << content;
        return "C:\\" + name;
    }
    // The vector holds plain pointers and frees nothing. Labels repeat after eight rows.
    std::vector<Row*> Rows(int n)
    {
        static const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
        std::vector<Row*> rows;
        for (int i = 0; i < n; ++i) {
            rows.push_back(new Row(names[i % 8]));
            view->AppendRow(rows.back());
        }
        return rows;
    }

    ParentWindow parent;
    std::unique_ptr<CKV_KVTLCView> view;
    CKVTreeListCtrl* tree = nullptr;
};

TEST_F(ViewTest, CreateTakesSystemColoursOrTheIniKeys)
{
    Make();
    EXPECT_EQ(view->GetColour(CKV_KVTLCView::kText), ::GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(view->GetColour(CKV_KVTLCView::kSelectedBkg), ::GetSysColor(COLOR_HIGHLIGHT) | 0xFF000000u);
    EXPECT_EQ(tree->GetBkColor(), ::GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(view->GetViewMode(), 1);

    struct Case {
        const char* section;
        COLORREF selectedBkg, selectedText;
    };
    // Section a has no selection keys, b gives three numbers and c a fourth one, the opacity: 128
    // becomes 0x80 in the colour's top byte, while three numbers give 0xFF.
    const std::string file = Ini("[a]\nTextCol=1,2,3\nBkgCol=4,5,6\n"
                                 "[b]\nSelBkgCol=255,0,0\nSelTxtCol=9,9,9\n"
                                 "[c]\nSelBkgCol=255,0,0,128\n");
    const Case cases[] = {
        // Without its keys a selected row gets no background and text in the background colour.
        {"a", RGB(1, 2, 3), RGB(4, 5, 6)},
        {"b", RGB(255, 0, 0) | 0xFF000000u, RGB(9, 9, 9)},
        {"c", RGB(255, 0, 0) | 0x80000000u, 0},
    };
    for (const Case& c : cases) {
        Make(c.section, file.c_str());
        EXPECT_EQ(view->GetColour(CKV_KVTLCView::kSelectedBkg), c.selectedBkg) << c.section;
        // A zero in the table means the selected text colour is not checked for that section.
        if (c.selectedText) {
            EXPECT_EQ(view->GetColour(CKV_KVTLCView::kSelectedText), c.selectedText) << c.section;
        }
    }
}

// One view runs through the modes in order, so each mode must also undo the one before: the header
// of mode 3 has to be gone in mode 4, and the smooth scrolling of mode 6 in mode 7.
TEST_F(ViewTest, ViewModesSetStyleLayoutAndFlow)
{
    Make();
    struct Case {
        int mode;
        bool header;
        int layout, flow;
        bool variable, smooth;
    };
    const Case cases[] = {
        {0, false, 0, 1, false, false}, {1, false, 0, 1, true, false}, {2, true, 0, 1, false, false},
        {3, true, 0, 1, true, false},   {4, false, 1, 1, false, false}, {5, false, 1, 2, false, false},
        {6, false, 1, 2, false, true},  {7, false, 3, 1, false, false}, {8, false, 3, 1, true, false},
    };
    for (const Case& c : cases) {
        view->SetViewMode(c.mode);
        const DWORD style = tree->GetStyle();
        EXPECT_EQ(tree->GetHeaderCtrl() != nullptr, c.header) << c.mode;
        EXPECT_EQ(tree->GetLayoutMode(), c.layout) << c.mode;
        EXPECT_EQ(tree->GetFlow(), c.flow) << c.mode;
        EXPECT_EQ((style & KVTV_VARIABLEITEMHEIGHT) != 0, c.variable) << c.mode;
        EXPECT_EQ((style & KVTV_USE_SMOOTH_SCROLLING) != 0, c.smooth) << c.mode;
        EXPECT_EQ((tree->GetExStyle() & 0x8000) != 0, c.mode == 6) << c.mode;
    }
}

TEST_F(ViewTest, HeaderColumnsComeFromTheStringsAndKeepTheUsersWidths)
{
    Make();
    // Three keys and three titles but only two widths: the shortest list decides, so column 7 with
    // its title "three" is dropped.
    view->SetColumns("5,6,7", "30,40", "\"one\",\"two\",\"three\"");
    view->SetViewMode(2);
    CHeadCtrlEx* header = tree->GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetItemCount(), 2) << "the widths list ends first";
    HDITEMA item{};
    item.mask = HDI_WIDTH;
    item.cxy = 55;
    // Stands in for the user dragging the column's edge. Only the header knows the new width at
    // this point, so the view has to read it back before mode 0 takes the header away.
    header->SetItem(1, &item);
    view->SetViewMode(0);
    view->SetViewMode(3);
    std::string keys, widths, titles;
    view->GetColumns(&keys, &widths, &titles);
    EXPECT_EQ(keys, "5,6");
    EXPECT_EQ(widths, "30,55");
    EXPECT_EQ(titles, "\"one\",\"two\"");
    // Fetched again because the earlier pointer belongs to the header that mode 0 removed.
    header = tree->GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    // Cleared because cxy still holds the 55 set above, which would let the check below pass
    // without any answer from the header.
    item = HDITEMA{};
    item.mask = HDI_WIDTH;
    header->GetItem(1, &item);
    EXPECT_EQ(item.cxy, 55);
}

TEST_F(ViewTest, HeaderPartAnswersOnlyInTheHeaderModesAndFittingRefusesTinyParts)
{
    Make();
    RECT header = view->GetPartRect(6);
    POINT onHeader{header.left + 5, header.top + 5};
    // Part rectangles are in the parent's coordinates but the hit test takes a screen point, so
    // the parent does the conversion.
    parent.ClientToScreen(&onHeader);
    for (int mode : {0, 2, 3, 4}) {
        view->SetViewMode(mode);
        // The same point belongs to part 6 while a header is shown and to part 2 otherwise.
        EXPECT_EQ(view->HitTestPart(onHeader), (mode == 2 || mode == 3) ? 6 : 2) << mode;
    }
    const RECT list = view->GetPartRect(3);
    // A client area that leaves the list 5 pixels wide changes nothing.
    tree->SetWindowPos(nullptr, 0, 0, 300 - (list.right - list.left) + 5, 250, SWP_NOMOVE | SWP_NOZORDER);
    view->FitToClient();
    const RECT after = view->GetPartRect(3);
    EXPECT_TRUE(::EqualRect(&list, &after) != FALSE);
    // The control was created at 300 by 250, so this adds 40 to the width and 20 to the height,
    // and the parts must grow or move by just that.
    tree->SetWindowPos(nullptr, 0, 0, 340, 270, SWP_NOMOVE | SWP_NOZORDER);
    view->FitToClient();
    EXPECT_EQ(view->GetPartRect(3).right, list.right + 40);
    EXPECT_EQ(view->GetPartRect(3).bottom, list.bottom + 20);
    EXPECT_EQ(view->GetPartRect(4).left, header.right + 17 - 16 + 40) << "the vertical part moved right";
}

TEST_F(ViewTest, PartsFollowTheControlWhenItMoved)
{
    Make();
    const RECT list = view->GetPartRect(3), header = view->GetPartRect(6);
    EXPECT_EQ(list.top, header.bottom) << "the default parts inside the view deflated by 2";
    // The control's left edge at 10 plus the deflation of 2.
    EXPECT_EQ(header.left, 12);
    // From (10, 10) to (15, 17): every part checked below must shift by 5 and 7. The control moves
    // without telling the view, which notices in UpdateLayout.
    tree->SetWindowPos(nullptr, 15, 17, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    view->UpdateLayout();
    EXPECT_EQ(view->GetPartRect(3).left, list.left + 5);
    EXPECT_EQ(view->GetPartRect(3).top, list.top + 7);
    EXPECT_EQ(view->GetPartRect(6).top, header.top + 7);
    RECT area{};
    tree->GetRect(3, &area);
    // The list stood at 12 in the parent when the control was at 10, so it starts at 2 inside the
    // control; the move changes both by 5 and leaves that distance alone.
    EXPECT_EQ(area.left, list.left - 10) << "in the control's own coordinates";
}

TEST_F(ViewTest, SelectedRowsBlendTheirBackgroundAndCommentsNeedRoom)
{
    const std::string file = Ini("[opaque]\nSelBkgCol=255,0,0\nBkgCol=0,0,0\nTextCol=0,0,255\n"
                                 "[half]\nSelBkgCol=255,0,0,128\nBkgCol=0,0,0\nTextCol=0,0,255\n");
    struct Case {
        const char* section;
        BYTE red;
    };
    for (const Case& c : {Case{"opaque", 255}, Case{"half", 128}}) {
        Make(c.section, file.c_str());
        view->SetViewMode(0);
        view->SetActive(true);
        Row row("x");
        view->AppendRow(&row);
        // Black like BkgCol, so a red of 255 at opacity 128 comes out near 128 and the opaque one
        // at 255.
        Canvas canvas(200, 60, RGB(0, 0, 0));
        const RECT r{0, 0, 200, 20};
        EXPECT_EQ(view->DrawItem(&canvas.dc, &r, TLDRAW_SELECTED, &row), 0);
        // Far to the right of the one-letter text, so the pixel shows the background alone.
        const COLORREF px = canvas.Pixel(150, 10);
        // The tolerance of 2 allows for rounding in the blend.
        EXPECT_NEAR(GetRValue(px), c.red, 2) << c.section;
        EXPECT_EQ(GetGValue(px), 0) << c.section;
        // The row lives on the stack, so it is taken out without being deleted, and before it goes
        // out of scope.
        view->RemoveRow(&row, false);
    }

    // The comment line shows at 3.5 font heights (56 pixels with the 16-pixel font), not at 55.
    Make();
    view->SetViewMode(0);
    // Pure green is used by nothing else in this drawing, so any green pixel comes from the
    // comment.
    view->SetColour(CKV_KVTLCView::kComment, RGB(0, 255, 0));
    Row row("title", "note line");
    view->AppendRow(&row);
    for (int height : {56, 55}) {
        Canvas canvas(200, 60, RGB(0, 0, 0));
        const RECT r{0, 0, 200, height};
        view->DrawItem(&canvas.dc, &r, 0, &row);
        int green = 0;
        // Starts at 24, below the title line at the top of the row.
        for (int y = 24; y < height; ++y)
            for (int x = 0; x < 200; ++x)
                green += canvas.Pixel(x, y) == RGB(0, 255, 0);
        EXPECT_EQ(green > 0, height == 56) << height;
    }
    view->RemoveRow(&row, false);
    // Null arguments are refused with an error code instead of being drawn.
    EXPECT_EQ(view->DrawItem(nullptr, nullptr, 0, nullptr), E_FAIL);
}

TEST_F(ViewTest, ExpandButtonsFromAPictureBringLinesAndButtons)
{
    Make();
    view->SetViewMode(0);
    auto picture = kvtest::Solid(40, 12, RGB(200, 30, 30));
    // The two halves of the 40-pixel picture, each 20 wide: the left one for a closed row, the
    // right one for an open row.
    const RECT closed{0, 0, 20, 12}, opened{20, 0, 40, 12};
    view->SetExpandBitmap(picture.get(), &closed, &opened);
    const DWORD buttons = KVTV_TVS_HASBUTTONS | KVTV_TVS_HASLINES | KVTV_TVS_LINESATROOT | KVTV_DYNAMIC_EXPAND;
    EXPECT_EQ(tree->GetStyle() & buttons, buttons);
    EXPECT_EQ(tree->GetIndent(), 22u) << "the indent grows to the button's width plus 2";
    Row parentRow("parent");
    Row child("child");
    view->AppendRow(&parentRow);
    // Without a child the parent row would have nothing to expand and so no button to draw.
    view->InsertRow(&child, &parentRow, nullptr);
    Canvas canvas(200, 20, RGB(0, 0, 0));
    const RECT r{0, 0, 200, 20};
    view->DrawItem(&canvas.dc, &r, 0, &parentRow);
    EXPECT_EQ(canvas.Pixel(5, 10), RGB(200, 30, 30)) << "the collapsed button in the first indent step";

    // Starts at x 100, beyond the picture's 40 pixels, so the opened button is not usable.
    const RECT outside{100, 0, 140, 12};
    view->SetExpandBitmap(picture.get(), &closed, &outside);
    // The styles set by the first call must be taken away again, not merely left unset.
    EXPECT_EQ(tree->GetStyle() & buttons, 0u) << "one button is not enough";
    // Child before parent: both are stack objects, and each must leave the tree by itself without
    // being deleted.
    view->RemoveRow(&child, false);
    view->RemoveRow(&parentRow, false);
}

// b, its child b1 and c are selected. Deleting b already takes b1 with it, so b1 must not be
// deleted a second time from the selection. That leaves a and d, and the caret goes to d.
TEST_F(ViewTest, DeletingSelectedRowsTakesSubtreesOnceAndMovesTheCaret)
{
    Make();
    view->SetViewMode(0);
    std::vector<Row*> rows = Rows(4); // a b c d
    auto* child = new Row("b1");
    view->InsertRow(child, rows[1], nullptr);
    view->ExpandRow(rows[1], true);
    // The last argument keeps the rows selected so far; with false the new row would replace them.
    view->SelectRow(rows[1]->item, true, true);
    view->SelectRow(child->item, true, true);
    view->SelectRow(rows[2]->item, true, true);
    view->DeleteSelectedRows();
    EXPECT_EQ(tree->GetCount(), 2u);
    ASSERT_NE(view->GetCaretRow(), nullptr);
    EXPECT_EQ(view->GetCaretRow(), rows[3]) << "the row after the last deleted one";

    // The caret row deleted by DeleteRow leaves no caret behind.
    view->DeleteRow(rows[3]);
    EXPECT_EQ(view->GetCaretItem(), nullptr);
    EXPECT_EQ(view->GetCaretRow(), nullptr);
    view->DeleteAllRows();
    EXPECT_EQ(tree->GetCount(), 0u);
}

TEST_F(ViewTest, RowsNeverMoveIntoTheirOwnSubtreeAndTheCaretSurvivesTheDeleteKey)
{
    Make();
    view->SetViewMode(0);
    std::vector<Row*> rows = Rows(2);
    auto* child = new Row("child");
    ASSERT_TRUE(view->InsertRow(child, rows[0], nullptr));
    // The move would cut the branch off from the root. It must be refused before anything changes,
    // so the parent, the index and the count of 3 are checked afterwards.
    EXPECT_FALSE(view->InsertRow(rows[0], child, nullptr)) << "under its own child";
    EXPECT_EQ(view->GetParentRow(child), rows[0]);
    EXPECT_EQ(view->GetRowIndex(rows[0]), 0);
    EXPECT_EQ(tree->GetCount(), 3u);
    // The third argument is the row to go in front of, and a null parent means the top level: b
    // lands ahead of a, at index 0.
    EXPECT_TRUE(view->InsertRow(rows[1], nullptr, rows[0])) << "an ordinary move";
    EXPECT_EQ(view->GetRowAt(0), rows[1]);

    // The control's own Delete key removes the caret's item: the view does not read it again.
    tree->SetStyle(tree->GetStyle() | KVTV_ENABLEKEYBOARD);
    // The extended style can block the Delete key, so its bit is cleared as well as turning the
    // keyboard on.
    tree->SetExStyle(tree->GetExStyle() & ~static_cast<DWORD>(KVTVX_NO_KEYBOARD_DELETE));
    view->SelectRow(rows[1]->item, true, false);
    ::SendMessageA(tree->m_hWnd, WM_KEYDOWN, VK_DELETE, 1);
    EXPECT_EQ(tree->GetCount(), 2u);
    // The view's caret pointed at the deleted item and must be dropped, or the next caret call
    // would read freed memory.
    EXPECT_EQ(view->GetCaretRow(), nullptr);
    delete rows[1]; // the control deleted its item, the row object is the owner's
    view->DeleteAllRows();
}

TEST_F(ViewTest, ScrollBarTemplatesSkinTheControlsOwnBars)
{
    Make();
    ScrollBarTemplate vertical;
    // Made and placed by the control: the template's window options are left out.
    vertical.options = KVSB_OPT_CREATE | KVSB_OPT_MOVEWINDOW | KVSB_OPT_INIT;
    // A deliberately tiny rectangle: if the template's place were used, the bar would be 5 pixels
    // high and the check below would fail.
    vertical.rect = RECT{0, 0, 5, 5};
    vertical.flags = KVSB_FLAG_USEKVCONTROLS;
    KVTLCViewTemplate t;
    t.mask = 0x1 | 0x800;
    t.flagsToAdd = KVTV_DYNAMIC_WINCONTROLS;
    t.dynamicVScroll = &vertical;
    ASSERT_EQ(view->ApplyTemplate(&t), 0);
    CKV_ScrollBar* bar = tree->GetScrollBarCtrl(1);
    ASSERT_NE(bar, nullptr);
    // Equality, not a bit test: none of the template's other options may leak into the bar's
    // flags.
    EXPECT_EQ(bar->GetFlags(), static_cast<DWORD>(KVSB_FLAG_USEKVCONTROLS));
    RECT placed{};
    bar->GetWindowRect(&placed);
    EXPECT_GT(placed.bottom - placed.top, 5) << "the bar keeps the control's place";
    // Index 1 is the vertical bar and 0 the horizontal one. The horizontal bar exists too but
    // keeps flags of 0, because the template describes only the vertical one.
    ASSERT_NE(tree->GetScrollBarCtrl(0), nullptr);
    EXPECT_EQ(tree->GetScrollBarCtrl(0)->GetFlags(), 0u) << "no horizontal template";
}

TEST_F(ViewTest, BackgroundPartsTakeTheZonesLooks)
{
    Make();
    // Three plain colours, so a single pixel tells which picture was drawn.
    auto standard = kvtest::Solid(300, 250, RGB(0, 0, 90));
    auto pressed = kvtest::Solid(300, 250, RGB(200, 0, 0));
    auto hilite = kvtest::Solid(300, 250, RGB(0, 180, 0));
    KVTLCViewTemplate t;
    t.mask = 0x8;
    t.standardDib = standard.get();
    t.pressedDib = pressed.get();
    t.hiliteDib = hilite.get();
    t.placement = RECT{0, 0, 300, 250};
    ASSERT_EQ(view->ApplyTemplate(&t), 0);
    RECT outer{};
    tree->GetRect(1, &outer);
    // The up zone along the top of the control, given like every part in the parent's coordinates.
    RECT zone{20, 0, 120, 10};
    ::OffsetRect(&zone, outer.left, outer.top);
    // SetRect takes the parent's coordinates and GetRect answers in the control's own. After the
    // next line zone is therefore (20, 0, 120, 10) again and can be compared with mouse positions
    // and drawing rectangles.
    tree->SetRect(7, &zone);
    ASSERT_TRUE(tree->GetRect(7, &zone));
    ASSERT_EQ(zone.left, 20);
    const RECT other{130, 0, 200, 10};
    // Draws one part on a fresh canvas and returns the colour just inside its corner. The right
    // and bottom edges are exclusive, so the pixel at that corner is already outside and must keep
    // the canvas colour.
    auto look = [&](const RECT& rect, UINT flags) {
        Canvas canvas(300, 250, RGB(1, 2, 3));
        TLCNDraw record;
        record.dc = canvas.dc;
        record.area = RECT{0, 0, 300, 250};
        record.rect = rect;
        record.flags = flags;
        EXPECT_EQ(view->DrawBackground(&record), 0);
        EXPECT_EQ(canvas.Pixel(rect.right, rect.bottom), RGB(1, 2, 3)) << "drawn inside the rectangle only";
        return canvas.Pixel(rect.left + 1, rect.top + 1);
    };
    struct Case {
        const char* name;
        bool hot;
        bool press;
        const RECT* rect;
        UINT flags;
        COLORREF shown;
    };
    // The hot and pressed pictures apply only to the zone under the mouse: the last case draws
    // another rectangle while the zone is hot and must get the standard picture. Without a hot
    // zone, the highlight flag alone selects the pressed picture.
    const Case cases[] = {
        {"no hot zone", false, false, &zone, TLDRAW_NORMAL, RGB(0, 0, 90)},
        {"no hot zone, highlight part", false, false, &zone, TLDRAW_HIGHLIGHT, RGB(200, 0, 0)},
        {"hot", true, false, &zone, TLDRAW_NORMAL, RGB(0, 180, 0)},
        {"hot and pressed", true, true, &zone, TLDRAW_NORMAL, RGB(200, 0, 0)},
        {"another part while a zone is hot", true, false, &other, TLDRAW_NORMAL, RGB(0, 0, 90)},
    };
    for (const Case& c : cases) {
        ::SendMessageA(tree->m_hWnd, WM_MOUSEMOVE, 0, c.hot ? MAKELPARAM(50, 5) : MAKELPARAM(150, 150));
        if (c.press)
            ::SendMessageA(tree->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 5));
        BOOL down = FALSE;
        // Checks that the mouse message had its effect before looking at colours: (50, 5) lies in
        // the zone and gives 2, (150, 150) lies outside and gives 1.
        ASSERT_EQ(tree->GetZoneState(&down, nullptr), c.hot ? 2 : 1) << c.name;
        EXPECT_EQ(look(*c.rect, c.flags), c.shown) << c.name;
        // Released so that the next case starts with the button up.
        if (c.press)
            ::SendMessageA(tree->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(50, 5));
    }
}

TEST_F(ViewTest, CaretStepsByItemAndByLine)
{
    Make();
    view->SetViewMode(0);
    std::vector<Row*> rows = Rows(8);
    view->SelectRow(rows[0]->item, true, false);
    // The first argument is the direction, false for forward; the second, used below, extends the
    // selection instead of replacing it.
    view->StepCaret(false, false, false);
    EXPECT_EQ(view->GetCaretRow(), rows[1]);
    view->StepCaret(false, true, false);
    // The caret went from row 1 to row 2, and row 1 must stay selected.
    EXPECT_TRUE(view->IsItemSelected(rows[1]) && view->IsItemSelected(rows[2]));
    // Icons 92 wide in a list of 279: three in a line.
    view->SetViewMode(4);
    view->SelectRow(rows[0]->item, true, false);
    // 279 / 92 gives three whole icons in a line, so one line down from row 0 is row 3.
    view->StepCaretLine(false, false, false);
    EXPECT_EQ(view->GetCaretRow(), rows[3]);
    view->SetCellSize(0, 0); // counted as 1 pixel: a line never divides by zero
    // With cells counted as 1 pixel a line holds far more than eight rows, so a step back from row
    // 3 must stop at row 0.
    view->StepCaretLine(true, false, false);
    EXPECT_EQ(view->GetCaretRow(), rows[0]);
    view->DeleteAllRows();
}

// The list box ---------------------------------------------------------------------------------

class Clicks : public CKV_KVTLCBaseListbox {
public:
    // Keeps the rows in the order of the calls, so a test sees both whether and when a delayed
    // click arrives.
    void OnRowClicked(CKV_KVTLCViewItem* row, POINT*) override { clicked.push_back(row); }
    std::vector<CKV_KVTLCViewItem*> clicked;
};

class ListenerTreeListView : public CKV_KVTLCBaseListboxListener {
public:
    void OnDoubleClick(CKV_Sender*, TLCNMessage*, CKV_KVTLCViewItem* row) override { doubles.push_back(row); }
    int OnDrop(CKV_Sender*, CKV_KVTLCDropContainer* c) override
    {
        // With keep set the listener takes its own reference before storing the pointer, since the
        // list gives up its reference after the drop. The test must then call Release.
        if (keep) {
            c->AddRef();
            kept = c;
        }
        ++drops;
        return 0;
    }
    std::vector<CKV_KVTLCViewItem*> doubles;
    bool keep = false;
    CKV_KVTLCDropContainer* kept = nullptr;
    int drops = 0;
};

// Six rows, each 20 pixels high, in mode 0, with a listener attached. The rows vector only points
// at the rows, so its pointers must not be used after the box has deleted them.
class ListboxTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(parent.Make(100, 100, 500, 400));
        box = std::make_unique<Clicks>();
        const RECT r{10, 10, 310, 260};
        ASSERT_EQ(box->Init(&parent, &r, 33), 0);
        box->GetView()->SetViewMode(0);
        tree = static_cast<CKVTreeListCtrl*>(box->GetView()->GetTreeList());
        tree->SetItemHeight(20);
        box->AddListener(&listener);
        for (const char* name : {"r0", "r1", "r2", "r3", "r4", "r5"}) {
            rows.push_back(new Row(name));
            box->AppendRow(rows.back());
        }
        // Drops the messages sent while the box was filled, so a test counts only its own.
        parent.log.clear();
    }
    void TearDown() override
    {
        // Injected keys stay down beyond a single test, so both are released here even when a test
        // ended early.
        lwplatform::InjectKey(VK_SHIFT, false);
        lwplatform::InjectKey(VK_CONTROL, false);
        // The listener is declared after the box and would be destroyed first; resetting the box
        // here ends it while the listener and parent still exist.
        box.reset();
        ControlTest::TearDown();
    }
    // The item rectangle is relative to the list part, so the part's own corner is added to get
    // the control's coordinates that mouse messages carry. Five pixels down and 40 across is well
    // inside a row of 20.
    POINT RowPoint(int index)
    {
        RECT r{};
        tree->GetItemRect(rows[static_cast<size_t>(index)]->item, &r, FALSE);
        const RECT list = box->GetView()->GetListClientRect();
        return POINT{list.left + 40, list.top + r.top + 5};
    }
    void Click(int index, bool doubleClick = false)
    {
        const POINT p = RowPoint(index);
        tree->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        tree->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        // Windows sends a full press and release before the double-click message, so the first
        // click always reaches the box as a single one.
        if (doubleClick) {
            tree->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
            tree->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        }
    }
    // One digit for each row from top to bottom: "001000" means only r2 is selected.
    std::string Selection()
    {
        std::string s;
        for (Row* row : rows)
            s += box->GetView()->IsItemSelected(row) ? '1' : '0';
        return s;
    }

    ParentWindow parent;
    std::unique_ptr<Clicks> box;
    CKVTreeListCtrl* tree = nullptr;
    ListenerTreeListView listener;
    std::vector<Row*> rows;
};

TEST_F(ListboxTest, ASingleClickWaitsForTheDoubleClickTime)
{
    Click(2);
    EXPECT_EQ(Selection(), "001000") << "selected at once";
    EXPECT_EQ(parent.Count(WM_COMMAND, 1), 1);
    // The delay is the system's double-click time plus 200 ms. With 500 ms that is 700: nothing at
    // 699, the callback by 701.
    const int wait = static_cast<int>(::GetDoubleClickTime()) + 200;
    kvtest::Advance(wait - 1);
    EXPECT_TRUE(box->clicked.empty());
    kvtest::Advance(2);
    ASSERT_EQ(box->clicked.size(), 1u);
    EXPECT_EQ(box->clicked[0], rows[2]);

    box->clicked.clear();
    Click(3, true);
    // Well past the delay, so a single click that had survived the double click would have been
    // reported by now.
    kvtest::Advance(wait + 10);
    EXPECT_TRUE(box->clicked.empty()) << "a double click cancels the single click";
    ASSERT_EQ(listener.doubles.size(), 1u);
    EXPECT_EQ(listener.doubles[0], rows[3]);
    EXPECT_EQ(parent.Count(WM_COMMAND, 2), 1);
}

TEST_F(ListboxTest, ShiftSelectsFromTheCaretInBothDirectionsAndCtrlTogglesOne)
{
    Click(2);
    lwplatform::InjectKey(VK_SHIFT, true);
    // Lets the injected key take effect before the next click reads it.
    kvtest::Pump();
    Click(5);
    EXPECT_EQ(Selection(), "001111");
    // The range runs from the caret row 2 up to row 0 and replaces the earlier one, so rows 3 to 5
    // are deselected.
    Click(0);
    EXPECT_EQ(Selection(), "111000") << "the caret row 2 stays the anchor";
    lwplatform::InjectKey(VK_SHIFT, false);
    lwplatform::InjectKey(VK_CONTROL, true);
    kvtest::Pump();
    Click(1);
    EXPECT_EQ(Selection(), "101000") << "Ctrl on a selected row deselects only it";
    Click(4);
    EXPECT_EQ(Selection(), "101010");
}

TEST_F(ListboxTest, SortingByHeaderColumnReversesOnTheSecondClick)
{
    box->DeleteAllRows();
    // The pointers refer to the rows just deleted.
    rows.clear();
    for (const char* name : {"b", "A", "c"}) {
        rows.push_back(new Row(name));
        box->AppendRow(rows.back());
    }
    CKV_KVTLCView* view = box->GetView();
    view->SetColumns("7,8", "100,100", "\"n\",\"m\"");
    view->SetViewMode(2);
    auto order = [&] {
        std::string s;
        // Walks the view from its first row, because the rows vector keeps the order of insertion
        // whatever the sorting does.
        for (CKV_KVTLCViewItem* r = view->GetRowAt(0); r; r = view->GetNextRow(r))
            s += r->text.GetString();
        return s;
    };
    box->OnHeaderClick(1);
    EXPECT_EQ(order(), "Abc");
    CHeadCtrlEx* header = view->GetHeader();
    ASSERT_NE(header, nullptr);
    // The header marks the sorted column with state 2 after the first click and 1 after the
    // reversing one, while the other column stays at 0.
    EXPECT_EQ(header->GetColumnState(1), 2u);
    box->OnHeaderClick(1);
    EXPECT_EQ(order(), "cbA");
    EXPECT_EQ(header->GetColumnState(1), 1u);
    EXPECT_EQ(header->GetColumnState(0), 0u);
    // A row compared with itself must be equal, which sorting relies on.
    EXPECT_EQ(box->CompareRows(rows[0], rows[0], 0, 0), 0);
}

TEST_F(ListboxTest, DragsStartOutsideThePressedRowAndTheContainerOutlivesTheList)
{
    Click(1);
    const POINT inside = RowPoint(1);
    POINT screen = inside;
    tree->ClientToScreen(&screen);
    // The press stored the row's rectangle: a drag inside it does not start.
    tree->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inside.x, inside.y));
    TLCNDragList list;
    list.count = 1;
    list.x = screen.x;
    list.y = screen.y;
    EXPECT_EQ(box->OnTreeListNotify(TLCN_DRAGCURSOR, reinterpret_cast<LPARAM>(&list)), 0);
    // No container exists until a drag really begins.
    EXPECT_EQ(box->GetDropContainer(), nullptr);
    // The row is 20 pixels high, so 200 pixels lower is certainly outside the pressed rectangle.
    list.y += 200;
    box->OnTreeListNotify(TLCN_DRAGCURSOR, reinterpret_cast<LPARAM>(&list));
    CKV_KVTLCDropContainer* container = box->GetDropContainer();
    ASSERT_NE(container, nullptr);
    // The single reference is the list's own.
    EXPECT_EQ(container->RefCount(), 1);
    EXPECT_EQ(container->rows.size(), 1u);
    // The control id given to Init in the fixture, which lets a receiver tell where the rows came
    // from.
    EXPECT_EQ(container->sourceId, 33);

    listener.keep = true;
    box->OnTreeListNotify(TLCN_DROPOUTSIDE, reinterpret_cast<LPARAM>(&list));
    EXPECT_EQ(listener.drops, 1);
    EXPECT_EQ(box->GetDropContainer(), nullptr);
    ASSERT_EQ(listener.kept, container);
    // The count was 1 before the drop; the listener added one and the list gave up its own.
    EXPECT_EQ(container->RefCount(), 1) << "the listener's reference";
    // The list goes first; the listener's container stays usable until it gives it back.
    box->RemoveListener(&listener);
    box.reset();
    // Must work with the list already destroyed, so the container may not reach back into it.
    container->RemoveRow(nullptr);
    // Zero means the last reference is gone, so the container must not be touched after this.
    EXPECT_EQ(container->Release(), 0);
}

TEST_F(ListboxTest, RoutingOfNotificationCodes)
{
    EXPECT_EQ(box->OnTreeListNotify(99, 0), -1) << "outside the table";
    EXPECT_EQ(box->OnTreeListNotify(TLCN_DRAWITEM, 0), -1) << "a null draw record";
    TLCNDraw wrong;
    // One byte off the expected size: the record must be refused by its size before its other
    // fields are read. A null record gives -1 instead of E_FAIL.
    wrong.size = 48 + 1;
    EXPECT_EQ(box->OnTreeListNotify(TLCN_DRAWITEM, reinterpret_cast<LPARAM>(&wrong)), E_FAIL);
    EXPECT_EQ(box->OnTreeListNotify(TLCN_DRAWBACKGROUND, reinterpret_cast<LPARAM>(&wrong)), E_FAIL);
    EXPECT_EQ(box->OnTreeListNotify(TLCN_HASCHILDREN, reinterpret_cast<LPARAM>(rows[0]->item)), 1);
    // A right click on the header in the header modes is handled and shows nothing.
    box->GetView()->SetViewMode(2);
    const RECT header = box->GetView()->GetPartRect(6);
    POINT onHeader{header.left + 5, header.top + 5};
    parent.ClientToScreen(&onHeader);
    EXPECT_EQ(box->OnContextMenu(onHeader), 1);
    // Collapsing a row is routed to its own operation, expanding sorts the children again.
    auto* child2 = new Row("z");
    auto* child1 = new Row("y");
    box->InsertRow(child2, rows[0], nullptr);
    box->InsertRow(child1, rows[0], nullptr);
    box->SortByColumn(5, 0);
    tree->Expand(rows[0]->item, TVE_EXPAND);
    // z was inserted before y, so y can be relied on to come first only because the children are
    // sorted by the column set above.
    EXPECT_EQ(box->GetView()->GetFirstChildRow(rows[0]), child1);
}

// Disabling does not last: by the time EnableWindow returns the window is enabled again, so
// callers cannot use it to block the list.
TEST_F(ListboxTest, ADisabledListEnablesItself)
{
    box->EnableWindow(FALSE);
    EXPECT_TRUE(::IsWindowEnabled(box->m_hWnd));
}

} // namespace
