// The file list view's thumbnails and drawing: one thumbnail per timer tick on the window
// system's clock, the pass ending after a folder without pictures and when items go while it
// runs, the thumbnail cell sizes, switching the thumbnail view off, and the view's own drawing
// read back from the window's pixels (the picture tint, the fills of active and selected items,
// the raised frames, the focus rectangle and the system icon of non-pictures), with screenshots.
#include "tests/browser/FileListViewTestSupport.h"
#include "tests/support/Screenshots.h"

#include "platform/vcl/Graphics.h"
#include "platform/win32/WinImageList.h"
#include "platform/win32/WinPath.h"

namespace {

// Each test here lists a folder or an album in the view, lets the thumbnail pass run by advancing
// the window system's clock, and then reads the outcome from the descriptors' bitmaps or from the
// painted window. The helpers carry view coordinates over to the top-level window, so a rectangle
// from the list control can go straight into the pixel counts. Pixels are read after PaintNow, and
// rectangles are asked for again once the layout has changed. The tick loops stop with the timer
// and have an upper bound, so a pass that did not end could not hang the test.
class FileListThumbnailTest : public FileListViewTest {
protected:
    bool TimerOn() const { return view->ThumbnailTimerObject() && view->ThumbnailTimerObject()->Enabled(); }
    // A pixel of the view's client area.
    COLORREF Pixel(int x, int y) const
    {
        POINT p{x, y};
        ClientToScreen(view->Handle(), &p);
        // WindowPixel counts from the corner of the top-level window, frame included, so the point
        // goes to screen coordinates first and the window's screen origin is then taken off.
        HWND top = GetAncestor(view->Handle(), GA_ROOT);
        RECT window{};
        GetWindowRect(top, &window);
        return WindowPixel(top, p.x - window.left, p.y - window.top);
    }
    RECT ItemRect(int row, int code) const
    {
        RECT r{};
        // The message reads the wanted part (LVIR_ICON, LVIR_LABEL, LVIR_BOUNDS) from the left
        // field and then overwrites the whole rectangle, so the code has to be set before each
        // call.
        r.left = code;
        SendMessageA(view->Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    int CountColour(const RECT& r, COLORREF colour) const
    {
        int n = 0;
        // Right and bottom are exclusive, as in every RECT, so an item's last column is right - 1.
        // An empty rectangle counts 0.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (Pixel(x, y) == colour)
                    ++n;
        return n;
    }
    int RowOf(const char* name) const
    {
        const std::vector<std::string> names = Names();
        // A name that is not listed gives the number of rows, one past the last valid index, not
        // -1.
        return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    }
    QImage ViewShot() const
    {
        // Painting first brings the window's pixels up to date; without it the shot could show the
        // state before the last change.
        PaintNow();
        QRect area;
        const QImage all = lwtest::ComposeTopLevels({GetAncestor(view->Handle(), GA_ROOT)}, &area);
        return all;
    }
};

TEST_F(FileListThumbnailTest, OneThumbnailPerTickThenTheTimerStops)
{
    TFileListView& v = MakeView(vsIcon);
    v.SetPath(folder);
    ASSERT_TRUE(TimerOn());
    EXPECT_EQ(Thumbnails(), 0) << "a listing shows at once with icons";
    std::vector<int> made;
    // Five ticks are expected: four that make a picture and one that finds nothing left. The bound
    // of 8 leaves room for a surplus tick to show up in the vector.
    for (int tick = 0; tick < 8 && TimerOn(); ++tick) {
        Tick();
        made.push_back(Thumbnails());
    }
    EXPECT_EQ(made, (std::vector<int>{1, 2, 3, 4, 4}))
        << "four pictures, one a tick; the tick after the last passes the items left and ends the pass";
    EXPECT_FALSE(TimerOn());

    // A new cell size lists again and makes every thumbnail anew.
    v.SetThumbWidth(40);
    // No tick has run since the width changed, so a zero here means the old bitmaps are gone and
    // not merely due for replacement.
    EXPECT_EQ(Thumbnails(), 0);
    EXPECT_TRUE(TimerOn());
    for (int tick = 0; tick < 8 && TimerOn(); ++tick)
        Tick();
    EXPECT_EQ(Thumbnails(), 4);

    v.SetPath(folder + "\\nopics");
    // The folder "inner" and readme.txt.
    ASSERT_EQ(v.Items()->Count(), 2);
    EXPECT_TRUE(TimerOn());
    Tick();
    EXPECT_FALSE(TimerOn()) << "a folder without pictures: one pass";
    EXPECT_EQ(Thumbnails(), 0);
}

// Records which items the list view draws.
class TDrawCountingFileList : public TFileListView {
public:
    explicit TDrawCountingFileList(TComponent* owner) : TFileListView(owner) {}
    std::vector<int> drawn;

protected:
    void WndProc(TMessage& message) override
    {
        // CN_NOTIFY is the WM_NOTIFY that the parent hands back to the control, so the view sees
        // its own custom draw requests here.
        if (message.Msg == CN_NOTIFY && message.LParam) {
            const auto* draw = reinterpret_cast<const NMLVCUSTOMDRAW*>(message.LParam);
            // Only the header is common to all notifications. The code is compared first, so the
            // draw stage and item number are read only when the structure really is a custom draw
            // one.
            if (draw->nmcd.hdr.code == NM_CUSTOMDRAW && draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT)
                drawn.push_back(static_cast<int>(draw->nmcd.dwItemSpec));
        }
        // The message goes on to the view after the recording, so the items are still drawn in the
        // normal way.
        TFileListView::WndProc(message);
    }
};

TEST_F(FileListThumbnailTest, EachTickRedrawsOnlyTheItemWithTheNewThumbnail)
{
    // MakeView creates a plain TFileListView, so the steps that matter here are repeated for the
    // recording class.
    auto counting = std::make_unique<TDrawCountingFileList>(nullptr);
    TDrawCountingFileList& v = *counting;
    v.SetParent(Form(600, 400));
    v.SetBounds(0, 0, 600, 400);
    v.SetViewStyle(vsIcon);
    v.SetThumbnailView(true);
    v.EndInit();
    v.DescFactory = MakeTestFileDesc;
    v.SetSortCat(scrName);
    // TimerOn, Thumbnails and TearDown work on the fixture's view. Moving the pointer leaves the
    // object where it is, so the reference v stays valid.
    view = std::move(counting);
    v.SetPath(folder);
    // The first paint draws the whole listing. It has to be over before the loop, or its items
    // would be counted with the first tick's.
    PaintNow();
    for (int tick = 0; tick < 12 && TimerOn(); ++tick) {
        const int before = Thumbnails();
        v.drawn.clear();
        Tick();
        PaintNow();
        // The tick that ends the pass makes no thumbnail, so it is left out of the check.
        if (Thumbnails() == before + 1) {
            ASSERT_EQ(v.drawn.size(), 1u) << "tick " << tick;
            EXPECT_NE(TFileListView::DescOf(v.Items()->Item(v.drawn[0]))->GetBitmap(), nullptr)
                << "the item drawn is the one with the new thumbnail";
        }
    }
    EXPECT_EQ(Thumbnails(), 4);
}

TEST_F(FileListThumbnailTest, ItemsGoingWhileThePassRunsEndIt)
{
    // Each change takes items away while the pass still has work: all but one, all one by one, all
    // at once, or by listing the empty folder "sub".
    struct Case {
        const char* what;
        std::function<void(TFileListView&)> change;
    } const cases[] = {
        {"RemoveItem", [](TFileListView& v) { while (v.Items()->Count() > 1) v.RemoveItem(v.Items()->Item(0)); }},
        {"DeleteItem", [](TFileListView& v) { while (v.Items()->Count() > 0) v.DeleteItem(v.Items()->Item(0)); }},
        {"Clear", [](TFileListView& v) { v.Clear(); }},
        {"a refill", [this](TFileListView& v) { v.SetPath(folder + "\\sub"); }},
    };
    for (const Case& c : cases) {
        TFileListView& v = MakeView(vsIcon, kFilterPictures | kFilterFolders);
        v.SetSortCat(scrName);
        // Descending order puts the folders before the pictures, so removing from the front down
        // to one item leaves a picture at the end of the list.
        v.SetSortForward(false);
        v.SetPath(folder);
        Tick();
        Tick();
        // The filter lets three pictures through, as .secret.jpg is hidden. Two ticks make two
        // thumbnails at most, so the pass must still be running.
        ASSERT_TRUE(TimerOn()) << c.what;
        c.change(v);
        for (int tick = 0; tick < 4 && TimerOn(); ++tick)
            Tick();
        EXPECT_FALSE(TimerOn()) << c.what;
    }
}

TEST_F(FileListThumbnailTest, CellSizesFollowTheThumbnailAndTheMediaLine)
{
    TFileListView& v = MakeView(vsReport);
    v.SetPath(folder);
    // A cell is the thumbnail plus the border on both sides: 84 + 2 * 4 = 92 wide and 68 + 2 * 4 =
    // 76 high. The media line adds 12 to the height, giving 88; the last case gives 120 + 4 = 124
    // and 90 + 4 + 12 = 106.
    struct Case {
        int width, height, border;
        bool media;
        int cellWidth, cellHeight;
    } const cases[] = {
        {84, 68, 4, true, 92, 88},
        {84, 68, 4, false, 92, 76},
        {120, 90, 2, true, 124, 106},
    };
    v.SetThumbnailView(true);
    EXPECT_EQ(v.ViewStyle(), vsIcon);
    EXPECT_EQ(v.Color(), clAppWorkSpace);
    for (const Case& c : cases) {
        v.SetThumbWidth(c.width);
        v.SetThumbHeight(c.height);
        v.SetThumbBorder(c.border);
        v.SetShowMedia(c.media);
        int cx = 0, cy = 0;
        ImageList_GetIconSize(v.LargeImages()->Handle(), &cx, &cy);
        EXPECT_EQ(cx, c.cellWidth);
        EXPECT_EQ(cy, c.cellHeight);
        const RECT icon = ItemRect(0, LVIR_ICON);
        EXPECT_GE(icon.bottom - icon.top, c.cellHeight) << "the view lays out cells of the thumbnail size";
    }
    v.SetThumbnailView(false);
    EXPECT_EQ(v.LargeImages()->Handle(), lwplatform::SystemLargeIconList()) << "the system icons again";
    EXPECT_EQ(v.Color(), clWindow);
    EXPECT_EQ(v.ViewStyle(), vsIcon) << "the view style stays until the user sets another";
}

TEST_F(FileListThumbnailTest, ReportRowsOfPicturesAreTinted)
{
    TFileListView& v = MakeView(vsReport, kFilterAll, 600, 300);
    v.SetPath(folder);
    v.SetSortCat(scrName);
    // SetPath selects the first item, and a selected row is not filled like the others, so the
    // selection is cleared before the colours are counted.
    v.SetSelected(nullptr);
    PaintNow();
    struct Case {
        const char* name;
        bool tinted;
    } const cases[] = {{"a.jpg", true}, {"Zee.PNG", true}, {"notes.txt", false}, {"sub", false}};
    for (const Case& c : cases) {
        const RECT row = ItemRect(RowOf(c.name), LVIR_BOUNDS);
        EXPECT_EQ(CountColour(row, TFileListView::kPictureTint) > 0, c.tinted) << c.name;
        const RECT icon = ItemRect(RowOf(c.name), LVIR_ICON);
        const int area = (icon.right - icon.left) * (icon.bottom - icon.top);
        // If tint and white together filled the rectangle, no icon pixel would be there; one pixel
        // of another colour is enough.
        EXPECT_LT(CountColour(icon, TFileListView::kPictureTint) + CountColour(icon, RGB(255, 255, 255)), area)
            << c.name << ": the icon is drawn over the row";
    }
    lwtest::SaveScreenshot(ViewShot(), "file_list_report.png");
}

TEST_F(FileListThumbnailTest, ThumbnailCellsAreDrawnByTheView)
{
    TFileListView& v = MakeView(vsIcon, kFilterAll, 600, 400);
    v.SetSortCat(scrName);
    v.SetThumbnailView(true);
    v.SetPath(folder);
    for (int tick = 0; tick < 12 && TimerOn(); ++tick)
        Tick();
    const int picture = RowOf("a.jpg");
    const int other = RowOf("notes.txt");
    const int selected = RowOf("Zee.PNG");
    v.SetSelected(v.Items()->Item(selected));
    v.SetItemFocused(v.Items()->Item(selected));
    // An item is drawn as active only when it is selected and the view has the keyboard focus, so
    // both are set up before painting.
    SetFocus(v.Handle());
    PaintNow();

    const RECT pictureLabel = ItemRect(picture, LVIR_LABEL);
    EXPECT_GT(CountColour(pictureLabel, TFileListView::kPictureTint), 0) << "a picture's label is tinted";
    const RECT otherLabel = ItemRect(other, LVIR_LABEL);
    EXPECT_EQ(CountColour(otherLabel, TFileListView::kPictureTint), 0);
    EXPECT_GT(CountColour(otherLabel, RGB(255, 255, 255)), 0) << "other labels are white";
    const RECT activeLabel = ItemRect(selected, LVIR_LABEL);
    EXPECT_GT(CountColour(activeLabel, ColorToRGB(clHighlight)), 0) << "the active item's label";
    const RECT activeIcon = ItemRect(selected, LVIR_ICON);
    EXPECT_GT(CountColour(activeIcon, ColorToRGB(clHighlight)), 0) << "the active item's cell";

    // The raised frame of an unselected cell: white top-left, black bottom-right.
    const RECT icon = ItemRect(picture, LVIR_ICON);
    // Three pixels away from the corner, the sample lies on the edge itself and not where two
    // edges meet.
    EXPECT_EQ(Pixel(icon.left, icon.top + 3), RGB(255, 255, 255));
    EXPECT_EQ(Pixel(icon.right - 1, icon.bottom - 3), RGB(0, 0, 0));
    // Unfocused labels are framed too.
    EXPECT_EQ(Pixel(otherLabel.right - 1, otherLabel.bottom - 1), RGB(0, 0, 0));
    // A non-picture shows the system icon of its kind in its cell: not only the cell's face.
    const RECT otherIcon = ItemRect(other, LVIR_ICON);
    // Two pixels are cut off on each side to leave the frame out, so a pixel that is not the face
    // colour must come from the icon.
    const RECT inner{otherIcon.left + 2, otherIcon.top + 2, otherIcon.right - 2, otherIcon.bottom - 2};
    const int area = (inner.right - inner.left) * (inner.bottom - inner.top);
    EXPECT_LT(CountColour(inner, ColorToRGB(clBtnFace)), area) << "the icon is drawn";

    lwtest::SaveScreenshot(ViewShot(), "file_list_thumbnails.png");

    // Without the keyboard focus the selected item is selected but not active: the face colour.
    SetFocus(nullptr);
    // The whole view is invalidated so that the check does not depend on which parts the loss of
    // focus redraws. The layout is unchanged, so activeLabel still fits.
    InvalidateRect(v.Handle(), nullptr, TRUE);
    PaintNow();
    EXPECT_EQ(CountColour(activeLabel, ColorToRGB(clHighlight)), 0);
    EXPECT_GT(CountColour(activeLabel, ColorToRGB(clBtnFace)), 0) << "a selected label without the focus";
    v.SetThumbnailView(false);
    lwtest::SaveScreenshot(ViewShot(), "file_list_icons.png");
}

} // namespace

namespace {

TEST_F(FileListThumbnailTest, AnAlbumEntryThatCannotBeReachedIsDrawnWithItsMarkAndName)
{
    TFileListView& v = MakeView(vsIcon, kFilterAll, 600, 400);
    v.SetSortCat(scrName);
    v.SetThumbnailView(true);
    // The paths go straight into the album before album mode is on. No file away.jpg exists in the
    // folder, which makes its entry the unreachable one.
    for (const char* name : {"a.jpg", "away.jpg"})
        v.FAlbum()->Paths()->Add(folder + "\\" + name);
    v.SetUseAlbum(true);
    for (int tick = 0; tick < 12 && TimerOn(); ++tick)
        Tick();
    v.SetSelected(nullptr);
    PaintNow();
    ASSERT_EQ(Names(), (std::vector<std::string>{"a.jpg", "away.jpg"}));
    const int away = RowOf("away.jpg");
    // The mark in the picture's place; the found picture has none.
    EXPECT_GT(CountColour(ItemRect(away, LVIR_ICON), MissingPictureDesc::kMarkColour), 20);
    EXPECT_EQ(CountColour(ItemRect(RowOf("a.jpg"), LVIR_ICON), MissingPictureDesc::kMarkColour), 0);
    // Its name on the label, its path and why in the hint.
    EXPECT_EQ(RowText(away, fcName), "away.jpg");
    const std::string hint = TFileListView::DescOf(v.Items()->Item(away))->GetHint().c_str();
    // Searching backwards from position 0 is a test for a prefix: the hint must begin with the
    // path and the reason, and may go on after them.
    EXPECT_EQ(hint.rfind(lwplatform::DisplayPath(folder + "\\away.jpg") + "\nNiet gevonden", 0), 0u) << hint;
    lwtest::SaveScreenshot(ViewShot(), "file_list_missing_thumbnail.png");

    // In the report rows: its text in the mark's colour, "Niet gevonden" as its type.
    v.SetThumbnailView(false);
    // Leaving the thumbnail view keeps vsIcon, so the report style has to be set separately. The
    // rectangles below are asked for anew because the rows lie elsewhere.
    v.SetViewStyle(vsReport);
    PaintNow();
    EXPECT_GT(CountColour(ItemRect(away, LVIR_LABEL), MissingPictureDesc::kMarkColour), 0);
    EXPECT_EQ(CountColour(ItemRect(RowOf("a.jpg"), LVIR_LABEL), MissingPictureDesc::kMarkColour), 0);
    EXPECT_EQ(RowText(away, fcType), "Niet gevonden");
    lwtest::SaveScreenshot(ViewShot(), "file_list_missing_report.png");
}

} // namespace
