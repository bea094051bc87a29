// Screenshots for review, written into the build folder's "screenshots": the tree list in tree
// mode (lines, buttons, check boxes, images, a header of three columns), in icon mode with wrapped
// labels, and in mixed mode. Key pixels are checked.
#include "TreeListTest.h"

#include "kvgui/Controls/KVTreeListResources.h"
#include "platform/win32/WinResource.h"

#include <QImage>

#include <cstdio>
#include <filesystem>

namespace {

using kvtest::Canvas;

// Scales the item's data by 12 and names the column by its key, so data 5 gives "60 KB (col ...)".
// The cast to long matches %ld, because LPARAM is wider than long on 64-bit Windows.
int ColumnTextTreeListScreenshot(LPARAM data, char* buffer, int size, const char* key, UINT* format)
{
    std::snprintf(buffer, static_cast<size_t>(size), "%ld KB (col %s)", static_cast<long>(data) * 12, key);
    *format = DT_RIGHT | DT_SINGLELINE | DT_VCENTER;
    return 0;
}

// Swaps the base fixture's tree for one created while a resource module is set, then gives it
// three coloured squares and fixed colours. The tests build items, call Shot and compare single
// pixels, so they depend on the sizes and colours chosen here.
class TreeListScreenshot : public kvtest::TreeListTest {
protected:
    void SetUp() override
    {
        // Must run first: the code below destroys the base's tree and creates its replacement
        // under the base's parent window.
        TreeListTest::SetUp();
        module = lwplatform::CreateResourceModule("KVNFCHost.dll");
        ASSERT_TRUE(RegisterTreeListResources(module));
        SetKVResourceModule(module);
        DestroyTreeListCtrl(tree);
        const RECT r{0, 0, kWidth, kHeight};
        tree = static_cast<CKVTreeListCtrl*>(
            CreateTreeListCtrl(&parent, &r, nullptr, nullptr, 9, kTreeListStateBitmapId, 0, 0));
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(images.Create(32, 32, ILC_COLOR24 | ILC_MASK, 0, 4));
        // The order fixes the image indices the tests use: 0 is red, 1 blue and 2 green.
        for (COLORREF c : {RGB(220, 80, 60), RGB(60, 140, 220), RGB(80, 180, 90)})
            AddSquare(c);
        tree->SetImageList(&images, 0);
        tree->SetBkColor(RGB(250, 250, 245));
        tree->SetTextColor(RGB(30, 30, 40));
        tree->SetSelectionBkColor(RGB(50, 90, 160));
        tree->SetExStyle(KVTVX_USE_BACKGROUNDCOLOR);
    }
    void TearDown() override
    {
        // The pointer is null when creation failed in SetUp, since TearDown still runs after a
        // failed assertion there.
        if (tree)
            tree->DeleteAllItems();
        TreeListTest::TearDown();
        // The module is unset before it is destroyed, so no lookup can reach a dead handle.
        SetKVResourceModule(nullptr);
        lwplatform::DestroyResourceModule(module);
    }
    // Draws a 24-pixel square inside a 32-pixel magenta field; magenta is the mask colour, so the
    // 4-pixel border turns transparent.
    void AddSquare(COLORREF c)
    {
        HDC screen = ::GetDC(nullptr);
        HDC dc = ::CreateCompatibleDC(screen);
        // Made from the screen DC, because a new memory DC holds a monochrome bitmap and would
        // yield a monochrome one.
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 32, 32);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        const RECT all{0, 0, 32, 32}, inner{4, 4, 28, 28};
        CDC cdc(dc);
        cdc.FillSolidRect(&all, RGB(255, 0, 255));
        cdc.FillSolidRect(&inner, c);
        // Takes the handle back from the wrapper, since the DC is still needed to deselect the
        // bitmap and is deleted by hand.
        cdc.Detach();
        ::SelectObject(dc, old);
        images.Add(bitmap, RGB(255, 0, 255));
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
        ::ReleaseDC(nullptr, screen);
    }
    // Paints the tree off screen, saves the picture and returns it for the pixel checks.
    QImage Shot(const char* name)
    {
        Canvas canvas(kWidth, kHeight);
        tree->PaintTo(canvas.dc);
        // This QImage constructor only borrows the canvas's memory. The deep copy is needed
        // because the canvas is gone once the function returns.
        QImage image = QImage(reinterpret_cast<const uchar*>(canvas.Bits()), kWidth, kHeight, kWidth * 4,
                              QImage::Format_RGB32)
                           .copy();
        std::filesystem::create_directories("screenshots");
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(image.save(QString("screenshots/") + name, "PNG"));
        return image;
    }
    void Area(int top)
    {
        const RECT area{0, top, kWidth, kHeight};
        tree->SetRect(0x80000003, &area);
    }

    static constexpr int kWidth = 360, kHeight = 240;
    HINSTANCE module = nullptr;
    // The tree receives the address of this list; as a member it lives until after TearDown.
    CImageList images;
};

TEST_F(TreeListScreenshot, TreeModeWithHeader)
{
    EXPECT_EQ(tree->GetImageList(3), nullptr) << "the default state list is in use";
    tree->SetStyle(KVTV_TVS_HASLINES | KVTV_TVS_HASBUTTONS | KVTV_CHECKBOXES | KVTV_HEADERCTRL);
    KVTLAppearance lines;
    lines.flags = 0x20;
    lines.lineColor = RGB(120, 120, 120);
    tree->SetAppearance(&lines);
    const RECT header{0, 0, kWidth, 20};
    tree->SetRect(6, &header);
    // Starts the items below the 20-pixel header, which is why the pixel checks count rows from y
    // 20.
    Area(20);
    tree->InsertColumn(1, 1);
    tree->InsertColumn(2, 2);
    tree->GetHeaderCtrl()->SetSkin(nullptr, nullptr, 3, 3, 1);
    tree->GetHeaderCtrl()->SetTextColor(RGB(20, 20, 20));
    tree->GetHeaderCtrl()->SetTextShadow(FALSE);
    tree->SetTextCallback(ColumnTextTreeListScreenshot);
    HTREEITEM photos = tree->InsertItemWithState("Photos", 1, 0x21, TVI_ROOT, TVI_LAST);
    HTREEITEM y2025 = tree->InsertItemWithState("2025", 2, 0x41, photos, TVI_LAST);
    for (const char* s : {"Lake.jpg", "Harbour.png", "Garden.tif"})
        tree->SetItemImage(tree->InsertItemWithState(s, 3, 0x21, y2025, TVI_LAST), 0, 0);
    HTREEITEM y2026 = tree->InsertItemWithState("2026", 4, 0x41, photos, TVI_LAST);
    tree->InsertItem("Winter.jpg", 5, y2026, TVI_LAST);
    HTREEITEM docs = tree->InsertItemWithState("Documents", 6, 0x41, TVI_ROOT, TVI_LAST);
    tree->InsertItem("Notes.txt", 7, docs, TVI_LAST);
    tree->SetItemImage(docs, 1, 1);
    tree->Expand(photos, TVE_EXPAND);
    tree->Expand(y2025, TVE_EXPAND);
    // 0x43 lacks 0x04, the bit that marks an expanded item, so the item is expanded once more
    // afterwards to have its three files in the picture.
    tree->SetItemState(y2025, 0x43);
    tree->Expand(y2025, TVE_EXPAND);
    const QImage shot = Shot("treelist_tree.png");
    // The expanded button of "Photos" (its minus sign in ink) and the check box frame.
    // Row 0 is 15 pixels high from y 20: the images stand at y 19, the button's box at x 5 to 13.
    EXPECT_EQ(shot.pixel(9, 26) & 0xFFFFFF, 0u) << "ink of the expanded button";
    EXPECT_EQ(shot.pixel(9, 24) & 0xFFFFFF, 0xFFFFFFu) << "no plus: it is expanded";
    EXPECT_EQ(shot.pixel(23, 26) & 0xFFFFFF, 0x808080u) << "the check box frame";
    // Counts exact colour matches below the header. The limits are loose: 20 pixels for one blue
    // image, 60 for three red ones.
    int blue = 0, red = 0;
    for (int y = 20; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            blue += (shot.pixel(x, y) & 0xFFFFFF) == 0x3C8CDCu;
            red += (shot.pixel(x, y) & 0xFFFFFF) == 0xDC503Cu;
        }
    EXPECT_GT(blue, 20) << "the image of Documents";
    EXPECT_GT(red, 60) << "the images of the files";
}

TEST_F(TreeListScreenshot, IconModeWithWrappedLabels)
{
    tree->SetStyle(0);
    Area(0);
    tree->SetLayoutMode(1);
    // Five 72-pixel tiles fill the width of 360, so the sixth label starts a second row at x 0, y
    // 72.
    tree->SetTileSize(72, 72);
    const char* labels[] = {"Sunset over the long harbour wall", "Tiny", "Supercalifragilistic", "Two words",
                            "Line one\nline two\nline three", "Selected with a long label"};
    for (const char* s : labels)
        tree->SetItemImage(Add(s), 1, 2);
    // Walks the siblings to the sixth item, whose handle was not kept when it was added.
    HTREEITEM last = tree->GetRootItem();
    while (tree->GetNextSiblingItem(last))
        last = tree->GetNextSiblingItem(last);
    tree->SetItemState(last, 0x03);
    const QImage shot = Shot("treelist_icons.png");
    EXPECT_EQ(shot.pixel(72 / 2, 16) & 0xFFFFFF, 0x3C8CDCu) << "the first tile's icon";
    EXPECT_EQ(shot.pixel(36, 72 + 16) & 0xFFFFFF, 0x50B45Au) << "the selected tile shows its selected image";
}

TEST_F(TreeListScreenshot, MixedMode)
{
    tree->SetStyle(KVTV_TVS_HASBUTTONS);
    Area(0);
    tree->SetLayoutMode(3);
    tree->SetTileSize(64, 56);
    HTREEITEM a = Add("Albums");
    // Five tiles of 64 pixels take 320 of the 360 available, so the children fit in one row.
    for (const char* s : {"Holiday", "Family", "Friends", "Work", "Misc"})
        tree->SetItemImage(Add(s, a), 0, 0);
    HTREEITEM b = Add("Archive (collapsed)");
    Add("Hidden", b);
    tree->Expand(a, TVE_EXPAND);
    const QImage shot = Shot("treelist_mixed.png");
    // Half a tile across, and half an icon below the 15-pixel row of "Albums".
    EXPECT_EQ(shot.pixel(32, 15 + 16) & 0xFFFFFF, 0xDC503Cu) << "the first child tile below its row";
}

} // namespace
