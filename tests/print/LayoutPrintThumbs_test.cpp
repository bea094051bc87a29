// The print layout's thumbnail list and the page's automatic part: the editor's open pictures
// listed with fitted thumbnails (not in single-picture mode nor for the image browser), the
// "Arrangeren" button following the selection, drops accepted only from the list, and boxes
// arranged in the grid after the boxes already on the page, rows beyond the grid running below
// the content area.
#include "tests/controls/ControlsTestSupport.h"

#include "browser/FileListView.h"
#include "document/PixMapARGB32.h"
#include "imageio/FileDesc.h"
#include "imageio/LoaderSrv.h"
#include "kit/GCanvas.h"
#include "kit/GcButton.h"
#include "libs/GCL/GIniFile.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinPrinter.h"
#include "platform/win32/WinPrintJob.h"
#include "print/LayoutPrint.h"
#include "print/LayoutPrintHost.h"
#include "tests/support/MessagePump.h"

#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// The shell's side: open pictures in the editor's order, and a renderer that fills the
// destination with one colour and records what it was asked.
class ThumbsLayoutPrintHost : public LayoutPrintHost {
public:
    struct Render {
        LW::Picture* picture;
        GRect clip;
        int x, y, width, height;
    };
    GFileName iniFile;
    std::vector<LW::Picture*> pictures;
    std::vector<Render> renders;
    GFileName SettingsIniFile() const override { return iniFile; }
    GString FormatWithTitle(int) const override { return "Lumidarwell afbeelding"; }
    void Count(const GString&) override {}
    bool JpxEnabled() const override { return false; }
    COLORREF WorkspaceColor() const override { return 0x777777; }
    RECT MainWindowBounds() const override { return RECT{}; }
    bool MainWindowMinimized() const override { return false; }
    bool MainWindowMaximized() const override { return false; }
    std::vector<LW::Picture*> OpenPictures() const override { return pictures; }
    void RenderThumbnail(LW::Picture* picture, GCanvas& canvas, const GRect& clip, int x, int y, int width,
                         int height) override
    {
        renders.push_back({picture, clip, x, y, width, height});
        HDC dc = canvas.GetHandle();
        HBRUSH brush = CreateSolidBrush(RGB(200, 10, 20));
        const RECT r{x, y, x + width, y + height};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
};

class ThumbsLayoutPrintTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // A folder of this process's own: ctest runs the tests of this program side by side.
        dir_ = std::filesystem::temp_directory_path() / ("lw_layout_thumbs_test_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        host_.iniFile = GFileName(lwplatform::FromHostPath((dir_ / "settings.ini").string()).c_str());
        SetLayoutPrintHost(&host_);
        m_previousLoader = SetCurrentLoaderSrv(&m_loader);
        TLayoutPrint::ForgetChosenPrinter();
        lwplatform::test::InstallTestPrinter({.name = "Square", .width = 6000, .height = 6000, .dpiX = 600,
                                              .dpiY = 600, .fixedAdvance = 10, .fixedLineHeight = 20});
        lwplatform::SetPrinterListHook([] {
            return std::vector<lwplatform::PrinterDescription>{{"Square", "winspool", "", true, {DMPAPER_A4}, {600}}};
        });
        wide_.SetFileName(GFileName("Z:\\pictures\\wide.png"));
        small_.SetFileName(GFileName("C:\\other\\small.bmp"));
        tall_.SetFileName(GFileName("Z:\\tall.tif"));
        for (LW::Picture* p : {&wide_, &small_, &tall_})
            p->SetResolution(600, 600);
        host_.pictures = {&wide_, nullptr, &small_, &tall_};
    }
    void TearDown() override
    {
        TLayoutPrint::ForgetChosenPrinter();
        lwplatform::SetPrinterListHook(nullptr);
        lwplatform::test::RemoveTestPrinters();
        SetCurrentLoaderSrv(m_previousLoader);
        SetLayoutPrintHost(nullptr);
        std::filesystem::remove_all(dir_);
        ControlsTest::TearDown();
    }
    void WriteIni(const std::string& lines)
    {
        std::ofstream out(dir_ / "settings.ini");
        out << "[Print]\n" << lines;
    }
    // The list's text of a row, as the list view asks its description for it.
    static std::string RowText(TFileListView* list, int row)
    {
        char text[260] = "";
        LVITEMA item{};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(list->Handle(), LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return text;
    }
    static void SelectOnly(TFileListView* list, std::initializer_list<int> rows)
    {
        for (int i = 0; i < list->Items()->Count(); ++i)
            list->Items()->Item(i)->SetSelected(std::find(rows.begin(), rows.end(), i) != rows.end());
    }

    std::filesystem::path dir_;
    ThumbsLayoutPrintHost host_;
    LW::Picture wide_{GSize(1000, 500)};
    LW::Picture small_{GSize(40, 30)};
    LW::Picture tall_{GSize(300, 900)};
    LoaderSrv m_loader;
    LoaderSrv* m_previousLoader = nullptr;
};

} // namespace

// Shown for several pictures, the window lists every open picture (empty entries skipped) with its
// name, sizes and a thumbnail drawn at its fitted size; in single-picture mode and when the opener
// (the image browser) says so, none is listed.
TEST_F(ThumbsLayoutPrintTest, OpenPicturesAreListedWithFittedThumbnailsInMultiPictureModeOnly)
{
    WriteIni("");
    const struct {
        const char* mode;
        int listed;
    } modes[] = {{"several pictures", 3}, {"single picture", 0}, {"from the browser", 0}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        host_.renders.clear();
        TLayoutPrint w(nullptr);
        if (std::string(m.mode) == "single picture")
            w.SetSinglePicture(&wide_);
        else if (std::string(m.mode) == "from the browser")
            w.SetTakeOpenPictures(false);
        w.Show();
        // The thumbnails are drawn while the window is shown; the page preview's editor boxes
        // (single-picture mode) are drawn later, when the window paints.
        const auto listedRenders = host_.renders;
        lwtest::Pump();
        ASSERT_EQ(w.thumbList->Items()->Count(), m.listed);
        ASSERT_EQ(listedRenders.size(), static_cast<std::size_t>(m.listed));
        if (m.listed == 0) {
            w.Hide();
            continue;
        }
        const struct {
            LW::Picture* picture;
            const char* name;
            int width, height, thumbWidth, thumbHeight;
        } rows[] = {{&wide_, "wide.png", 1000, 500, 76, 38}, {&small_, "small.bmp", 40, 30, 40, 30},
                    {&tall_, "tall.tif", 300, 900, 20, 62}};
        for (int row = 0; row < 3; ++row) {
            const auto& r = rows[row];
            SCOPED_TRACE(r.name);
            auto* desc = dynamic_cast<EditorFileDesc*>(TFileListView::DescOf(w.thumbList->Items()->Item(row)));
            ASSERT_NE(desc, nullptr);
            EXPECT_EQ(desc->GetPicture(), r.picture);
            EXPECT_EQ(RowText(w.thumbList, row), r.name);
            const Thumbnail* t = desc->GetThumbnail();
            EXPECT_EQ(t->width, r.width);
            EXPECT_EQ(t->height, r.height);
            EXPECT_EQ(t->previewWidth, r.thumbWidth);
            EXPECT_EQ(t->previewHeight, r.thumbHeight);
            const auto& call = listedRenders[static_cast<std::size_t>(row)];
            EXPECT_EQ(call.picture, r.picture);
            EXPECT_EQ(call.x, 0);
            EXPECT_EQ(call.y, 0);
            EXPECT_EQ(call.width, r.thumbWidth);
            EXPECT_EQ(call.height, r.thumbHeight);
            EXPECT_EQ(call.clip.right, r.thumbWidth);
            EXPECT_EQ(call.clip.bottom, r.thumbHeight);
            // The drawing went into the description's own 76 x 62 bitmap.
            ASSERT_NE(desc->GetBits(), nullptr);
            EXPECT_EQ(desc->GetBits()[0] & 0xFFFFFF, 0xC80A14u);
            EXPECT_EQ(desc->GetBits()[(r.thumbHeight - 1) * 76 + r.thumbWidth - 1] & 0xFFFFFF, 0xC80A14u);
            if (r.thumbWidth < 76) {
                EXPECT_EQ(desc->GetBits()[r.thumbWidth] & 0xFFFFFF, 0u);
            }
        }
        w.Hide();
    }
}

// "Arrangeren" follows the list's selection; nothing may be dropped onto the list, and the page
// takes drags from its own list only.
TEST_F(ThumbsLayoutPrintTest, ArrangeButtonFollowsTheSelectionAndOnlyTheListDropsOntoThePage)
{
    WriteIni("");
    TLayoutPrint w(nullptr);
    w.Show();
    lwtest::Pump();
    GcButton* arrange = w.buttons[3].get();
    EXPECT_FALSE(arrange->IsEnabled()) << "nothing selected when shown";
    SelectOnly(w.thumbList, {1});
    lwtest::Pump();
    EXPECT_TRUE(arrange->IsEnabled());
    SelectOnly(w.thumbList, {});
    lwtest::Pump();
    EXPECT_FALSE(arrange->IsEnabled());

    EXPECT_FALSE(w.ThumbViewDragOver(w.thumbList));
    EXPECT_TRUE(w.PreviewBoxDragOver(w.thumbList));
    for (TObject* other : {static_cast<TObject*>(w.PreviewArea), static_cast<TObject*>(w.PreviewScrollBox),
                           static_cast<TObject*>(nullptr)}) {
        EXPECT_FALSE(w.PreviewBoxDragOver(other));
        SelectOnly(w.thumbList, {0});
        w.PreviewBoxDragDrop(other, 20, 20);
        EXPECT_TRUE(w.boxes.empty()) << "a drop from another source adds nothing";
    }
    // A drop with nothing selected adds nothing either.
    SelectOnly(w.thumbList, {});
    w.PreviewBoxDragDrop(w.thumbList, 20, 20);
    EXPECT_TRUE(w.boxes.empty());
    w.Hide();
}

// A thumbnail dragged with the mouse from the list onto the page becomes a selected box at the
// drop point; several selected thumbnails dropped together are arranged in the grid.
TEST_F(ThumbsLayoutPrintTest, ThumbnailsDraggedOntoThePageBecomeBoxes)
{
    WriteIni("OrderLines=2\nOrderColumns=2\nOrderHorz=0\nOrderVert=0\n");
    TLayoutPrint w(nullptr);
    w.SetBounds(0, 0, 900, 700);
    w.Show();
    lwtest::Pump();
    w.UpdatePageGeometry();
    ASSERT_EQ(w.thumbList->Items()->Count(), 3);
    SelectOnly(w.thumbList, {});
    lwtest::Pump();

    const TRect item = w.thumbList->Items()->Item(1)->DisplayRect(drIcon);
    const TPoint from = w.thumbList->ClientToScreen(TPoint((item.left + item.right) / 2, (item.top + item.bottom) / 2));
    const TPoint drop(w.pageOffsetX + 40, w.pageOffsetY + 50);
    const TPoint to = w.PreviewArea->ClientToScreen(drop);
    lwplatform::InjectMouseMove(from.x, from.y);
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, from.x, from.y);
    lwtest::Pump();
    for (int step = 1; step <= 4; ++step) {
        lwplatform::InjectMouseMove(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4);
        lwtest::Pump();
    }
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, to.x, to.y);
    lwtest::Pump();
    lwplatform::test::AdvanceClock(1000);
    ASSERT_EQ(w.boxes.size(), 1u) << "the dragged thumbnail became no box";
    EXPECT_EQ(w.boxes[0]->picture, &small_);
    EXPECT_EQ(w.selectedBox, w.boxes[0].get());
    const RECT at = w.ScreenToPage(RECT{drop.x, drop.y, drop.x, drop.y});
    EXPECT_EQ(w.boxes[0]->rect.left, at.left);
    EXPECT_EQ(w.boxes[0]->rect.top, at.top);

    // Two selected: they take the cells after the box already there.
    SelectOnly(w.thumbList, {0, 2});
    w.PreviewBoxDragDrop(w.thumbList, 5, 5);
    ASSERT_EQ(w.boxes.size(), 3u);
    EXPECT_EQ(w.boxes[1]->picture, &wide_);
    EXPECT_EQ(w.boxes[2]->picture, &tall_);
    EXPECT_EQ(w.selectedBox, w.boxes[2].get());
    const RECT c = w.GetContentRect();
    const int cellW = (c.right - c.left) / 2, cellH = (c.bottom - c.top) / 2;
    // Cell 1 (top right) holds the wide picture at full cell width, centred down the cell.
    EXPECT_EQ(w.boxes[1]->rect.left, c.left + cellW);
    EXPECT_EQ(w.boxes[1]->rect.right, c.left + 2 * cellW);
    // Cell 2 (bottom left) holds the tall picture at full cell height.
    EXPECT_EQ(w.boxes[2]->rect.top, c.top + cellH);
    EXPECT_EQ(w.boxes[2]->rect.bottom, c.top + 2 * cellH);

    // Files: one that reads becomes a file box in the next cell; one gone since it was listed
    // adds no box and takes no cell.
    QImage blue(80, 40, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    for (const char* name : {"blue.bmp", "gone.bmp"})
        ASSERT_TRUE(blue.save(QString::fromStdString((dir_ / name).string()), "BMP"));
    w.BeginUpdate();
    for (const char* name : {"gone.bmp", "blue.bmp"})
        w.AddFile(lwplatform::FromHostPath((dir_ / name).string()).c_str());
    w.EndUpdate();
    ASSERT_EQ(w.thumbList->Items()->Count(), 5);
    std::filesystem::remove(dir_ / "gone.bmp");
    for (int i = 0; i < w.thumbList->Items()->Count(); ++i)
        w.thumbList->Items()->Item(i)->SetSelected(
            dynamic_cast<FileDesc*>(TFileListView::DescOf(w.thumbList->Items()->Item(i))) != nullptr);
    ASSERT_EQ(w.thumbList->SelCount(), 2);
    w.PreviewBoxDragDrop(w.thumbList, 5, 5);
    ASSERT_EQ(w.boxes.size(), 4u);
    EXPECT_FALSE(w.boxes[3]->fromEditor);
    EXPECT_EQ(w.boxes[3]->PictureWidth(), 80);
    EXPECT_NE(std::string(w.boxes[3]->path.c_str()).find("blue.bmp"), std::string::npos);
    EXPECT_EQ(w.boxes[3]->rect.left, c.left + cellW) << "the box takes cell 3, the gone file none";
    EXPECT_GE(w.boxes[3]->rect.top, c.top + cellH);
    w.Hide();
}

// The grid: boxes continue after those on the page, each fitted into its cell less half the
// spacing on each side; six boxes on 2 x 2 put the fifth and sixth below the content area.
// "Opnieuw arrangeren" fits every box again, a single box into the whole content area.
TEST_F(ThumbsLayoutPrintTest, ArrangementContinuesTheGridBelowTheContentArea)
{
    WriteIni("OrderLines=2\nOrderColumns=2\nOrderHorz=10\nOrderVert=20\nOrderUnit=0\n");
    TLayoutPrint w(nullptr);
    w.Show();
    lwtest::Pump();
    w.UpdatePageGeometry();
    // Square pictures: each fills its cell's smaller side.
    std::vector<std::unique_ptr<LW::Picture>> squares;
    host_.pictures.clear();
    for (int i = 0; i < 6; ++i) {
        squares.push_back(std::make_unique<LW::Picture>(GSize(100, 100)));
        squares.back()->SetResolution(600, 600);
        squares.back()->SetFileName(GFileName(("Z:\\square" + std::to_string(i) + ".png").c_str()));
        host_.pictures.push_back(squares.back().get());
    }
    w.thumbList->Items()->Clear();
    TLayoutPrint::ListEditorPictures(w.thumbList, w.thumbDC);
    ASSERT_EQ(w.thumbList->Items()->Count(), 6);

    const RECT c = w.GetContentRect();
    const int hs = static_cast<int>(10 / 25.4 * 600) / 2, vs = static_cast<int>(20 / 25.4 * 600) / 2;
    const int cellW = (c.right - c.left) / 2, cellH = (c.bottom - c.top) / 2;
    auto cell = [&](int k) {
        const int col = k % 2, row = k / 2;
        return RECT{c.left + col * cellW + hs, c.top + row * cellH + vs, c.left + col * cellW + cellW - hs,
                    c.top + row * cellH + cellH - vs};
    };
    // Two boxes first, then four more through "Arrangeren".
    SelectOnly(w.thumbList, {0, 1});
    w.ArrangeSelected();
    SelectOnly(w.thumbList, {2, 3, 4, 5});
    w.ArrangeSelected();
    ASSERT_EQ(w.boxes.size(), 6u);
    EXPECT_EQ(w.selectedBox, w.boxes[5].get());
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(w.boxes[static_cast<std::size_t>(k)]->picture, squares[static_cast<std::size_t>(k)].get());
        const RECT r = w.boxes[static_cast<std::size_t>(k)]->rect;
        const RECT e = cell(k);
        // The square fits the cell's smaller side and is centred in the cell.
        const int side = std::min(e.right - e.left, e.bottom - e.top);
        EXPECT_EQ(r.right - r.left, side);
        EXPECT_EQ(r.bottom - r.top, side);
        EXPECT_GE(r.left, e.left);
        EXPECT_LE(r.right, e.right);
        EXPECT_GE(r.top, e.top);
        EXPECT_LE(r.bottom, e.bottom);
        if (k >= 4) {
            EXPECT_GE(r.top, c.bottom) << "row 2 runs below the content area";
        } else {
            EXPECT_LE(r.bottom, c.bottom);
        }
    }

    // Moved away and arranged again: the same cells.
    for (auto& box : w.boxes)
        box->rect = RECT{0, 0, 50, 50};
    w.RearrangeAll();
    for (int k = 0; k < 6; ++k) {
        const RECT e = cell(k);
        EXPECT_GE(w.boxes[static_cast<std::size_t>(k)]->rect.left, e.left) << k;
        EXPECT_GE(w.boxes[static_cast<std::size_t>(k)]->rect.top, e.top) << k;
    }
    // One box alone fills the content area's smaller side, without spacing.
    w.boxes.resize(1);
    w.selectedBox = nullptr;
    w.RearrangeAll();
    const int side = std::min(c.right - c.left, c.bottom - c.top);
    EXPECT_EQ(w.boxes[0]->rect.right - w.boxes[0]->rect.left, side);
    EXPECT_EQ(w.boxes[0]->rect.bottom - w.boxes[0]->rect.top, side);
    // Nothing on the page, nothing selected: both do nothing.
    w.boxes.clear();
    SelectOnly(w.thumbList, {});
    w.RearrangeAll();
    w.ArrangeSelected();
    EXPECT_TRUE(w.boxes.empty());
    w.Hide();
}
