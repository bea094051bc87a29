// The thumbnail strips: the picture fit and caption cutting, the row layout with its scroll bar,
// the effect browser's 68 samples (captions, a missing sample skipped, cursors, clicks reaching the
// host with the index), the picture browser's add, select, remove and rename, clicks activating
// the picture, drops of both formats reaching the host, and the drawing read back from pixels.
#include "browser/ThumbBrowser.h"
#include "document/GImageFormat.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "kit/GCanvas.h"
#include "kit/SkinScrollBar.h"
#include "libs/GCL/GResource.h"
#include "platform/com/Ole.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinPath.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

// The picture's first pixel as a colour reference: what the fake renderer fills the box with.
COLORREF ThumbTestColorOf(LW::Picture* picture)
{
    const std::uint32_t argb = picture->GetBackground()->GetPixMap()->GetBits()[0];
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

class FakeThumbHost : public ThumbBrowserHost, public PicBrowserHost {
public:
    void ApplyBrowserEffect(int index) override { applied.push_back(index); }
    void RenderThumbnail(LW::Picture* picture, GCanvas& canvas, const GRect&, int x, int y, int width,
                         int height) override
    {
        const COLORREF c = ThumbTestColorOf(picture);
        canvas.FillRect(GRect(x, y, x + width, y + height), GColor(GetRValue(c), GetGValue(c), GetBValue(c), 255));
        rendered.push_back(GRect(x, y, x + width, y + height));
    }
    GFileName GetProgramFolder() override { return programFolder; }
    void ActivatePicture(LW::Picture* picture) override { activated.push_back(picture); }
    int DropOnPicture(LW::Picture* picture, GClipboardFormat format, const void*, std::size_t size) override
    {
        drops.push_back({picture, format, size});
        return 1;
    }

    struct DropCall {
        LW::Picture* picture;
        GClipboardFormat format;
        std::size_t size;
    };
    std::vector<int> applied;
    std::vector<GRect> rendered;
    std::vector<LW::Picture*> activated;
    std::vector<DropCall> drops;
    GFileName programFolder;
};

std::unique_ptr<LW::Picture> ThumbTestPicture(int width, int height, std::uint32_t argb, const char* name)
{
    auto picture = std::make_unique<LW::Picture>(GSize(width, height));
    std::uint32_t* bits = picture->GetBackground()->GetPixMap()->GetBits();
    std::fill(bits, bits + static_cast<std::size_t>(width) * static_cast<std::size_t>(height), argb);
    picture->SetFileName(GFileName(name));
    return picture;
}

class ThumbBrowserTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        SetCurrentLoaderSrv(&service);
        char name[] = "/tmp/lw-thumbs-XXXXXX";
        hostFolder = mkdtemp(name);
        host.programFolder = GFileName((lwplatform::FromHostPath(hostFolder) + "\\").c_str());
    }
    void TearDown() override
    {
        fx.reset();
        pics.reset();
        SetCurrentLoaderSrv(nullptr);
        std::filesystem::remove_all(hostFolder);
        KitTest::TearDown();
    }
    // Writes the samples of the given indexes as small JPEG files.
    void WriteSamples(const std::vector<int>& indexes)
    {
        std::filesystem::create_directories(hostFolder + "/Media/EffectThumbs");
        for (int index : indexes) {
            auto picture = ThumbTestPicture(16, 16, 0xFF204080u, "x");
            ASSERT_EQ(service.Save(FXBrowser::SampleFile(host.programFolder, index), *picture, ImageFormatJPEG, nullptr), 0);
        }
    }
    TPicBrowser& MakePicBrowser(int clientWidth)
    {
        pics = std::make_unique<TPicBrowser>(nullptr, host, host);
        pics->SetStripClientSize(clientWidth, 100);
        pics->Show();
        PumpMessages();
        return *pics;
    }

    LoaderSrv service;
    std::string hostFolder;
    FakeThumbHost host;
    std::unique_ptr<FXBrowser> fx;
    std::unique_ptr<TPicBrowser> pics;
};

TEST(ThumbFitRules, FitsKeepingTheAspect)
{
    struct Case {
        int pw, ph;
        int x, y, w, h;
    } const cases[] = {
        {200, 100, 0, 4, 108, 54},          // 2:1: the width fills, 4 pixels down
        {50, 50, 22, 0, 63, 63},            // square: the height fills, 22 pixels in
        {108, 63, 0, 0, 108, 63},           // the box's own aspect
        {2000000000, 3, 0, 31, 108, 1},     // very wide: no overflow, at least one pixel high
        {3, 2000000000, 53, 0, 1, 63},      // very tall
        {0, 0, 53, 31, 1, 1},               // no picture
    };
    for (const Case& c : cases) {
        const ThumbFit fit = FitThumbPicture(108, 63, c.pw, c.ph);
        EXPECT_EQ(fit.x, c.x) << c.pw << "x" << c.ph;
        EXPECT_EQ(fit.y, c.y) << c.pw << "x" << c.ph;
        EXPECT_EQ(fit.width, c.w) << c.pw << "x" << c.ph;
        EXPECT_EQ(fit.height, c.h) << c.pw << "x" << c.ph;
    }
}

TEST_F(ThumbBrowserTest, CaptionsTooWideAreCutWithDots)
{
    Form();
    HDC dc = GetDC(nullptr);
    GCanvas canvas(dc);
    const GString longText("Gaussiaanse vervaging (intelligent)");
    const int width = canvas.GetTextWidth(longText) / 2;
    const GString cut = FitThumbCaption(canvas, longText, width);
    const std::string text = cut.c_str();
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text.substr(text.size() - 3), "...");
    EXPECT_LE(canvas.GetTextWidth(cut), width);
    // The longest such prefix: one more character no longer fits.
    const std::string prefix = text.substr(0, text.size() - 3);
    const std::string longer = std::string(longText.c_str()).substr(0, prefix.size() + 1) + "...";
    EXPECT_GT(canvas.GetTextWidth(GString(longer.c_str())), width);
    EXPECT_EQ(std::string(FitThumbCaption(canvas, GString("Tint"), 200).c_str()), "Tint");
    ReleaseDC(nullptr, dc);
}

TEST_F(ThumbBrowserTest, RowsFollowTheWidthAndSwitchTheScrollBar)
{
    std::vector<std::unique_ptr<LW::Picture>> pictures;
    for (int i = 0; i < 3; ++i)
        pictures.push_back(ThumbTestPicture(40, 30, 0xFF000000u | static_cast<std::uint32_t>(i), "p.png"));
    struct Case {
        int clientWidth;
        std::vector<GPoint> positions;
        bool scrolls;
    } const cases[] = {
        {400, {{5, 5}, {135, 5}, {265, 5}}, false},
        {270, {{5, 5}, {135, 5}, {5, 105}}, true},
        {140, {{5, 5}, {5, 105}, {5, 205}}, true},
        // Narrower than one item, its gaps and 15 pixels: every item in a row of its own, one row down.
        {139, {{5, 105}, {5, 205}, {5, 305}}, true},
    };
    for (const Case& c : cases) {
        TPicBrowser& b = MakePicBrowser(c.clientWidth);
        for (auto& p : pictures)
            b.AddPicture(p.get());
        ASSERT_EQ(b.ItemCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(b.Item(i)->GetPosition(), c.positions[static_cast<std::size_t>(i)])
                << "width " << c.clientWidth << " item " << i;
        EXPECT_EQ(b.GetVertScrollBar()->IsEnabled(), c.scrolls) << "width " << c.clientWidth;
        if (c.scrolls) {
            // The rows and beyond them as far as whole rows scroll: the bar's every position shows
            // a row at the top.
            const int range = b.GetVertScrollBar()->GetRange();
            const int row = b.RowHeight();
            EXPECT_GE(range, c.positions.back().y + 90);
            EXPECT_LT(range, c.positions.back().y + 90 + row);
            EXPECT_EQ((range - b.GetClientHeight()) % row, 0) << "width " << c.clientWidth;
        }
        pics.reset();
    }
}

TEST_F(ThumbBrowserTest, TheEffectBrowserShowsItsSamplesWithCaptions)
{
    std::vector<int> indexes;
    for (int i = 0; i < FXBrowser::kSampleCount; ++i)
        if (i != 5)
            indexes.push_back(i);
    WriteSamples(indexes);
    fx = std::make_unique<FXBrowser>(nullptr, host);
    fx->SetStripClientSize(600, FXBrowser::kItemHeight);
    fx->Show();
    PumpMessages();
    EXPECT_EQ(std::string(fx->GetCaption().c_str()), "Effect browser");
    ASSERT_EQ(fx->ItemCount(), 67) << "the missing sample leaves no item";
    std::map<int, std::string> captions;
    for (int i = 0; i < fx->ItemCount(); ++i) {
        auto* item = static_cast<ThumbBrowserItem*>(fx->Item(i));
        captions[item->GetIndex()] = item->GetTitle().c_str();
        EXPECT_EQ(item->GetHint(), item->GetTitle());
        EXPECT_EQ(item->GetCursor(), item->GetIndex() == 0 ? -7 : -4) << item->GetIndex();
        EXPECT_EQ(item->GetWidth(), 134);
        EXPECT_EQ(item->GetHeight(), 146);
    }
    EXPECT_EQ(captions.count(5), 0u);
    EXPECT_EQ(static_cast<ThumbBrowserItem*>(fx->Item(5))->GetIndex(), 6) << "no gap: the next sample moves up";
    EXPECT_EQ(fx->Item(5)->GetPosition(), GPoint(134, 146)) << "600 wide: four in a row";
    const std::pair<int, const char*> expected[] = {
        {0, "Origineel"},
        {12, "Schaduw/intensiteit/helderheid (1)"},
        {13, "Schaduw/intensiteit/helderheid (2)"},
        {26, "Olieverf op canvas (3)"},
        {55, "Mozaïek"},
        {67, "Soft-focuseffect"},
    };
    for (const auto& [index, caption] : expected)
        EXPECT_EQ(captions[index], caption) << index;

    // Clicks reach the host with the item's index.
    ClickLeft(*fx->Item(2), GPoint(60, 60));
    SeparateClicks();
    ClickLeft(*fx->Item(0), GPoint(60, 60));
    SeparateClicks();
    EXPECT_EQ(host.applied, (std::vector<int>{2, 0}));

    // The drawing: the sample fills the item, the caption is drawn over its bottom.
    PaintNow();
    ThumbBrowserItem& first = *static_cast<ThumbBrowserItem*>(fx->Item(0));
    const COLORREF sample = ThumbTestColorOf(first.GetPicture());
    EXPECT_EQ(ComponentPixel(first, GPoint(5, 5)), sample);
    int captionPixels = 0;
    for (int y = 146 - 14; y < 146; ++y)
        for (int x = 0; x < 134; ++x)
            captionPixels += ComponentPixel(first, GPoint(x, y)) == kThumbCaptionColor;
    EXPECT_GT(captionPixels, 10);
}

TEST_F(ThumbBrowserTest, ThePictureBrowserFollowsTheOpenPictures)
{
    auto wide = ThumbTestPicture(200, 100, 0xFFC02010u, "Z:\\pictures\\wide.png");
    auto square = ThumbTestPicture(50, 50, 0xFF10C020u, "Z:\\pictures\\square.jpg");
    auto third = ThumbTestPicture(30, 60, 0xFF1020C0u, "Z:\\pictures\\third.bmp");
    TPicBrowser& b = MakePicBrowser(400);
    b.AddPicture(wide.get());
    b.AddPicture(square.get());
    ASSERT_EQ(b.ItemCount(), 2);
    EXPECT_EQ(b.SelectedItem(), b.ItemOf(square.get())) << "a new picture is selected";
    EXPECT_FALSE(b.ItemOf(wide.get())->IsHighlighted());
    EXPECT_EQ(std::string(b.ItemOf(wide.get())->GetTitle().c_str()), "wide.png");

    b.SelectPicture(wide.get());
    EXPECT_TRUE(b.ItemOf(wide.get())->IsHighlighted());
    EXPECT_FALSE(b.ItemOf(square.get())->IsHighlighted());
    b.SelectPicture(third.get());
    EXPECT_EQ(b.SelectedItem(), nullptr) << "a picture without an item highlights nothing";
    EXPECT_FALSE(b.ItemOf(wide.get())->IsHighlighted());

    // The drawing of a highlighted item: window colour, highlight, white frame, the picture.
    b.SelectPicture(wide.get());
    PaintNow();
    PicThumbBrowserItem& item = *b.ItemOf(wide.get());
    // Box 108 x 63: the 2:1 picture is 108 x 54, 4 pixels down.
    EXPECT_EQ(ComponentPixel(item, GPoint(119, 0)), TPicBrowser::kWindowColor);
    EXPECT_EQ(ComponentPixel(item, GPoint(1, 5)), TPicBrowser::kHighlightColor);
    EXPECT_EQ(ComponentPixel(item, GPoint(4, 8)), RGB(255, 255, 255));
    EXPECT_EQ(ComponentPixel(item, GPoint(6, 10)), RGB(0xC0, 0x20, 0x10));
    EXPECT_EQ(ComponentPixel(item, GPoint(6 + 107, 10 + 53)), RGB(0xC0, 0x20, 0x10));
    EXPECT_EQ(ComponentPixel(item, GPoint(6 + 108, 10)), RGB(255, 255, 255));
    int captionPixels = 0;
    for (int y = 90 - 15; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            captionPixels += ComponentPixel(item, GPoint(x, y)) == kThumbCaptionColor;
    EXPECT_GT(captionPixels, 10) << "the file name under the picture";
    // The square one: 63 x 63, 22 pixels in, not highlighted.
    PicThumbBrowserItem& squareItem = *b.ItemOf(square.get());
    EXPECT_EQ(ComponentPixel(squareItem, GPoint(22 + 1, 1)), TPicBrowser::kWindowColor);
    EXPECT_EQ(ComponentPixel(squareItem, GPoint(22 + 6, 6)), RGB(0x10, 0xC0, 0x20));

    // A click brings the picture's window to the front.
    ClickLeft(squareItem, GPoint(60, 40));
    ASSERT_EQ(host.activated.size(), 1u);
    EXPECT_EQ(host.activated[0], square.get());

    // A new name shows in the hint, as the user's own system names the file.
    square->SetFileName(GFileName("Z:\\pictures\\renamed.jpg"));
    b.UpdatePictureName(square.get());
    EXPECT_EQ(std::string(squareItem.GetHint().c_str()), "/pictures/renamed.jpg");
    EXPECT_EQ(std::string(squareItem.GetTitle().c_str()), "renamed.jpg");

    // Removing the selected picture leaves none selected; the rest moves up.
    b.RemovePicture(wide.get());
    EXPECT_EQ(b.ItemCount(), 1);
    EXPECT_EQ(b.SelectedItem(), nullptr);
    EXPECT_EQ(b.Item(0)->GetPosition(), GPoint(5, 5));
    b.RemovePicture(third.get());
    EXPECT_EQ(b.ItemCount(), 1);
}

TEST_F(ThumbBrowserTest, DropsOfBothFormatsReachTheHost)
{
    auto picture = ThumbTestPicture(20, 20, 0xFF808080u, "Z:\\a.png");
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    TPicBrowser& b = MakePicBrowser(400);
    b.AddPicture(picture.get());
    PicThumbBrowserItem& item = *b.ItemOf(picture.get());
    ASSERT_EQ(item.Handlers().size(), 2u);
    ASSERT_NE(item.Wrapper(), nullptr) << "registered";
    EXPECT_EQ(item.Wrapper()->Window(), item.GetHost()->Handle());
    const unsigned char data[64] = {};
    const POINTL at{0, 0};
    for (GDropTargetTypeHandler* handler : item.Handlers())
        handler->Drop(data, handler->GetFormat() == GCF_LAYER ? 48 : 64, at);
    ASSERT_EQ(host.drops.size(), 2u);
    EXPECT_EQ(host.drops[0].picture, picture.get());
    EXPECT_EQ(host.drops[0].format, GCF_LAYER);
    EXPECT_EQ(host.drops[0].size, 48u);
    EXPECT_EQ(host.drops[1].format, GCF_DIB);
    EXPECT_EQ(static_cast<unsigned char>(host.drops[1].format), 253) << "the bitmap format seen as a byte";
    EXPECT_EQ(host.drops[1].size, 64u);
    pics.reset();
    OleUninitialize();
}

} // namespace

namespace {

TEST_F(ThumbBrowserTest, EverySampleScrollsIntoViewByTheBarsArrowTrackThumbAndTheWheel)
{
    std::vector<int> indexes;
    for (int i = 0; i < FXBrowser::kSampleCount; ++i)
        indexes.push_back(i);
    WriteSamples(indexes);
    // The program's skins draw the strip's frame and scroll bar.
    SetSkinSrv(&ProgramSkins());
    struct NoSkinsAfterwards {
        ~NoSkinsAfterwards() { SetSkinSrv(nullptr); }
    } noSkins;
    fx = std::make_unique<FXBrowser>(nullptr, host);
    // One row of four samples in view, docked into a window below its top left corner as the
    // main window's south panel holds it.
    fx->SetStripClientSize(600, FXBrowser::kItemHeight);
    TForm* panel = Form(700, 300);
    fx->SetParent(panel);
    fx->SetBounds(20, 40, fx->Width(), fx->Height());
    fx->Show();
    PumpMessages();
    ASSERT_EQ(fx->ItemCount(), 68);
    SkinScrollBar* bar = fx->GetVertScrollBar();
    ASSERT_TRUE(bar->IsEnabled() && bar->IsShown());
    const int row = FXBrowser::kItemHeight;
    // The items stand where the bar is scrolled to, and the bar at a whole row: no row stands cut
    // at the top.
    const auto placedForTheBar = [&] {
        if (bar->GetPosition() % row != 0)
            return false;
        for (int i = 0; i < fx->ItemCount(); ++i)
            if (fx->Item(i)->GetTop() != (i / 4) * row - bar->GetPosition())
                return false;
        return true;
    };
    const auto inView = [&](int i) {
        const int top = fx->Item(i)->GetTop();
        return top >= 0 && top + row <= fx->GetClientHeight();
    };
    EXPECT_TRUE(inView(0));
    EXPECT_FALSE(inView(67));

    RECT frame{};
    GetWindowRect(fx->Handle(), &frame);
    const ScrollBarLayout& l = bar->GetLayout();
    const int across = frame.left + (l.rect.left + l.rect.right) / 2;
    // A click as the pointer gives it: moved there, pressed, released.
    const auto clickAt = [&](int y) {
        lwplatform::InjectMouseMove(across, y);
        PumpMessages();
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, across, y);
        PumpMessages();
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, across, y);
        PumpMessages();
        SeparateClicks();
    };
    // The down arrow: the rows move up by the arrow's step, on to the next whole row.
    clickAt(frame.top + (l.secondArrow + l.secondArrowEnd) / 2);
    EXPECT_GT(bar->GetPosition(), 0);
    EXPECT_TRUE(placedForTheBar());
    // The track below the thumb: a page further.
    const int afterArrow = bar->GetPosition();
    clickAt(frame.top + (l.thumbEnd + l.trackEnd) / 2);
    EXPECT_GT(bar->GetPosition(), afterArrow);
    EXPECT_TRUE(placedForTheBar());
    // The thumb dragged to the track's end: the last samples whole in view.
    const int grip = frame.top + (l.thumbStart + l.thumbEnd) / 2;
    lwplatform::InjectMouseMove(across, grip);
    PumpMessages();
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, across, grip);
    PumpMessages();
    lwplatform::InjectMouseMove(across, frame.top + l.trackEnd + 40);
    PumpMessages();
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, across, frame.top + l.trackEnd + 40);
    PumpMessages();
    SeparateClicks();
    EXPECT_TRUE(placedForTheBar());
    EXPECT_GT(bar->GetPosition(), 15 * row) << "the thumb at the track's end shows the last row";
    // The down arrow once more: the last row whole in view.
    clickAt(frame.top + (l.secondArrow + l.secondArrowEnd) / 2);
    EXPECT_TRUE(placedForTheBar());
    for (int i = 64; i < 68; ++i)
        EXPECT_TRUE(inView(i)) << "sample " << i << " at " << fx->Item(i)->GetTop() << " of " << fx->GetClientHeight();
    // Once the strip has the focus (a press on a sample gives it), each notch of the wheel turns
    // one row back.
    ::SetFocus(panel->Handle());
    ClickLeft(*fx->Item(64), GPoint(60, 60));
    SeparateClicks();
    const int atEnd = bar->GetPosition();
    lwplatform::InjectMouseWheel(2 * WHEEL_DELTA, frame.left + 60, frame.top + 60);
    PumpMessages();
    EXPECT_EQ(bar->GetPosition(), atEnd - 2 * row);
    EXPECT_TRUE(placedForTheBar());
    // The clicks on the bar applied nothing; the one on a sample did.
    EXPECT_EQ(host.applied, std::vector<int>{64});
    fx.reset();
}

// Neighbouring samples stand edge to edge: their captions, a long one cut with dots, keep clear of
// the items' outer columns, so they never run into each other.
TEST_F(ThumbBrowserTest, NeighbouringEffectCaptionsKeepApart)
{
    // "Gaussiaanse vervaging" and "Gaussiaanse vervaging (intelligent)", side by side.
    WriteSamples({63, 64});
    fx = std::make_unique<FXBrowser>(nullptr, host);
    fx->SetStripClientSize(600, FXBrowser::kItemHeight);
    fx->Show();
    PaintNow();
    ASSERT_EQ(fx->ItemCount(), 2);
    ASSERT_EQ(fx->Item(1)->GetLeft(), fx->Item(0)->GetLeft() + fx->Item(0)->GetWidth());
    for (int i = 0; i < 2; ++i) {
        auto& item = *static_cast<ThumbBrowserItem*>(fx->Item(i));
        const COLORREF sample = ThumbTestColorOf(item.GetPicture());
        const int w = item.GetWidth();
        int letters = 0;
        std::string marked;
        for (int y = 146 - 16; y < 146; ++y)
            for (int x = 0; x < w; ++x) {
                const COLORREF c = ComponentPixel(item, GPoint(x, y));
                letters += c == kThumbCaptionColor;
                if ((x < 3 || x >= w - 3) && c != sample)
                    marked += " " + std::to_string(x) + "," + std::to_string(y);
            }
        EXPECT_GT(letters, 10) << item.GetTitle().c_str();
        EXPECT_TRUE(marked.empty()) << item.GetTitle().c_str() << ": the caption reaches the item's edge at" << marked;
    }
}

TEST_F(ThumbBrowserTest, EffectCaptionsStandOnALightRimOverDarkSamples)
{
    // Dark samples (the test's pictures are dark blue).
    WriteSamples({0, 1, 2});
    fx = std::make_unique<FXBrowser>(nullptr, host);
    fx->SetStripClientSize(600, FXBrowser::kItemHeight);
    fx->Show();
    PaintNow();
    for (int i = 0; i < fx->ItemCount(); ++i) {
        auto& item = *static_cast<ThumbBrowserItem*>(fx->Item(i));
        const COLORREF sample = ThumbTestColorOf(item.GetPicture());
        int letters = 0, touching = 0;
        for (int y = 146 - 16; y < 146; ++y)
            for (int x = 1; x < 133; ++x) {
                if (ComponentPixel(item, GPoint(x, y)) != kThumbCaptionColor)
                    continue;
                ++letters;
                for (const GPoint d : {GPoint(-1, 0), GPoint(1, 0), GPoint(0, -1), GPoint(0, 1)})
                    touching += ComponentPixel(item, GPoint(x + d.x, y + d.y)) == sample;
            }
        EXPECT_GT(letters, 10) << item.GetTitle().c_str();
        EXPECT_EQ(touching, 0) << item.GetTitle().c_str() << ": the letters touch the dark sample";
    }
}

} // namespace
