// Screenshots for review, written into the build folder's "screenshots": the list box's view in the
// list mode with comment lines and tree lines, the detail mode with header columns, the two icon
// modes, the mixed mode and the mode whose rows the owner draws, each with a selection. Key pixels
// are checked.
#include "KVControlTest.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVTLCBaseListbox.h"
#include "kvgui/Controls/KVTLCView.h"
#include "kvgui/Controls/KVTreeListCtrl.h"

#include <QImage>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Paints a populated list box into a memory canvas once for each of six view modes and saves each
// picture as a PNG. The fixture fills the box with six top-level rows and three children, colours
// its view and selects one row. The test then switches mode, style and row height on that same
// box, so each picture starts from the state the previous one left. Checks count pixels of exact
// colours, which is why the fixture sets the colours itself instead of taking the system's.
constexpr int kWidth = 420, kHeight = 300;
constexpr COLORREF kSelection = RGB(40, 90, 170);

class Entry : public CKV_KVTLCViewItem {
public:
    Entry(const char* label, const char* note, int size) : size(size)
    {
        text = label;
        // One byte more than the length, for the terminator that strcpy writes.
        comment = new char[std::strlen(note) + 1];
        std::strcpy(comment, note);
    }
    bool GetColumnText(int column, char* buffer, int bufferSize) override
    {
        // Column 2 shows the size, as in "77 KB", and any other column its number, as in "col 1".
        // Both formats take one int, so the two choices must stay in step. Longer text is cut to
        // the buffer.
        std::snprintf(buffer, static_cast<size_t>(bufferSize), column == 2 ? "%i KB" : "col %i", column == 2 ? size : column);
        return true;
    }
    bool DrawIcon(CDC* dc, int left, int top, int right, int bottom, int, RECT* icon) override
    {
        // The icon is a square that fits the cell and is at most 32 pixels wide: a cell of 100 by
        // 24 gives 24. The caller gets the square back through icon.
        const int side = std::min(std::min(right - left, bottom - top), 32);
        *icon = RECT{left, top + 1, left + side, top + 1 + side};
        // The green part tells the rows apart: size 77 gives 197, size 114 gives 134. The
        // remainder keeps it at 219 or less, within a byte.
        dc->FillSolidRect(icon, RGB(200, 120 + size % 100, 60));
        return true;
    }
    SIZE& GetIconSize(SIZE& out) override { return out = SIZE{32, 32}; }
    int size;
};

// Mode 8 leaves the rows to the owner: this one fills selected rows and writes the text.
class OwnerDrawing : public CKV_KVTLCBaseListboxListener {
public:
    bool OnDrawRow(CKV_Sender*, CDC* dc, RECT* rect, UINT flags, CKV_KVTLCViewItem* row) override
    {
        // Returns before touching the canvas, so the listener can stay attached during the other
        // modes.
        if (!active)
            return false;
        if (flags & TLDRAW_SELECTED)
            dc->FillSolidRect(rect, kSelection);
        // The indent goes into a copy, so the caller's rectangle stays as it was.
        RECT r = *rect;
        r.left += 6;
        ::SetBkMode(*dc, TRANSPARENT);
        ::SetTextColor(*dc, (flags & TLDRAW_SELECTED) ? RGB(255, 255, 255) : RGB(20, 20, 30));
        ::DrawTextA(*dc, row->text.GetString(), -1, &r, DT_SINGLELINE | DT_VCENTER);
        return true;
    }
    bool active = false;
};

class ViewScreenshot : public kvtest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(parent.Make(50, 50, kWidth + 40, kHeight + 40));
        const RECT r{0, 0, kWidth, kHeight};
        ASSERT_EQ(box.Init(&parent, &r, 40), 0);
        CKV_KVTLCView* view = box.GetView();
        view->SetColour(CKV_KVTLCView::kText, RGB(20, 20, 30));
        view->SetColour(CKV_KVTLCView::kBackground, RGB(248, 248, 240));
        view->SetColour(CKV_KVTLCView::kComment, RGB(110, 110, 120));
        // The top byte is the opacity. At 0xFF the selection is not mixed with the background, so
        // its pixels match kSelection exactly when counted.
        view->SetColour(CKV_KVTLCView::kSelectedBkg, kSelection | 0xFF000000u);
        view->SetColour(CKV_KVTLCView::kSelectedText, RGB(255, 255, 255));
        view->SetColour(CKV_KVTLCView::kLine, RGB(150, 150, 150));
        // Keys, widths and titles are three parallel lists: the first column is 30 pixels wide and
        // has an empty title.
        view->SetColumns("0,1,2", "30,180,120", "\"\",\"Name\",\"Size\"");
        const char* names[] = {"Holiday pictures", "Scans", "Portraits", "Old negatives", "Screens", "Misc"};
        for (int i = 0; i < 6; ++i) {
            // Sizes run 40, 77, 114 up to 225, so each top-level row has its own size text and
            // icon colour.
            rows.push_back(new Entry(names[i], "a second line of text", 40 + 37 * i));
            box.AppendRow(rows.back());
        }
        // The children go under the first row and follow the six top-level rows in the vector, at
        // indexes 6 to 8.
        for (int i = 0; i < 3; ++i) {
            rows.push_back(new Entry("Child item", "note", 10 * i));
            box.InsertRow(rows.back(), rows[0], nullptr);
        }
        tree = static_cast<CKVTreeListCtrl*>(view->GetTreeList());
        view->ExpandRow(rows[0], true);
        view->SetActive(true);
        box.SelectRow(rows[1], true, false);
        box.AddListener(&owner);
    }
    // The listener is declared after the box and so is destroyed before it; it must be detached
    // here, or the box would keep a pointer to a dead object.
    void TearDown() override
    {
        box.RemoveListener(&owner);
        box.DeleteAllRows();
        ControlTest::TearDown();
    }
    QImage Shot(const char* name)
    {
        kvtest::Canvas canvas(kWidth, kHeight);
        tree->PaintTo(canvas.dc);
        // This QImage only wraps the canvas memory, four bytes to a pixel. The copy gives the
        // result its own pixels, which it needs because the canvas is gone when the function
        // returns.
        QImage image = QImage(reinterpret_cast<const uchar*>(canvas.Bits()), kWidth, kHeight, kWidth * 4,
                              QImage::Format_RGB32)
                           .copy();
        // The path is relative to the working directory, and a folder that already exists is no
        // error.
        std::filesystem::create_directories("screenshots");
        EXPECT_TRUE(image.save(QString("screenshots/") + name, "PNG"));
        return image;
    }
    // Compares channel by channel because COLORREF and QRgb store red and blue in opposite order.
    // Only exact matches count, so blended edge pixels of text are left out.
    static int Count(const QImage& image, COLORREF colour)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                n += qRed(p) == GetRValue(colour) && qGreen(p) == GetGValue(colour) && qBlue(p) == GetBValue(colour);
            }
        return n;
    }

    kvtest::ParentWindow parent;
    CKV_KVTLCBaseListbox box;
    OwnerDrawing owner;
    std::vector<Entry*> rows;
    CKVTreeListCtrl* tree = nullptr;
};

TEST_F(ViewScreenshot, TheViewModes)
{
    struct Case {
        int mode;
        const char* file;
        int itemHeight;
    };
    const Case cases[] = {{0, "kvtlcview_list.png", 60},
                          {2, "kvtlcview_detail.png", 24},
                          {4, "kvtlcview_icons.png", 24},
                          {6, "kvtlcview_icon_columns.png", 24},
                          {7, "kvtlcview_mixed.png", 24},
                          {8, "kvtlcview_owner_drawn.png", 24}};
    for (const Case& c : cases) {
        CKV_KVTLCView* view = box.GetView();
        // Set before the mode changes, so the owner answers draw calls in mode 8 only.
        owner.active = c.mode == 8;
        view->SetViewMode(c.mode);
        // A mode change sets style bits of its own, so the line styles are added after it and
        // again for each case.
        tree->SetStyle(tree->GetStyle() | KVTV_TVS_HASLINES | KVTV_TVS_LINESATROOT);
        // Only the first case uses 60, which leaves room for the comment line; 24 is too low for
        // it.
        tree->SetItemHeight(c.itemHeight);
        const QImage shot = Shot(c.file);
        EXPECT_GT(Count(shot, kSelection), 100) << c.file << ": the selected row";
        if (c.mode == 0) {
            EXPECT_GT(Count(shot, RGB(110, 110, 120)), 20) << "comment lines at a row height of 60";
        }
        if (c.mode == 2) {
            EXPECT_NE(tree->GetHeaderCtrl(), nullptr);
        }
    }
}

} // namespace
