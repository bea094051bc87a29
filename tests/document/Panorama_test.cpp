/*
 * Checks how a list of merge elements is laid out side by side, rendered row by row and turned
 * into one picture. The fixture builds elements over raw pixels or over pictures, CalcPanoramaSize
 * writes their x and y, and rows are read at those places, so the layout has to be computed before
 * a row is rendered or compared. Expected values come from small worked cases or from
 * ReferenceRow, a slow second rendering of the same list. CreatePanorama is tested on top of that
 * for cropping, naming, progress and equal results with one and four threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FakeEffect.h"
#include "FakeShell.h"
#include "OpFakes.h"
#include "document/Blend.h"
#include "document/Object.h"
#include "document/Panorama.h"
#include "document/Picture.h"
#include "document/PixChannelParallel.h"

namespace {

using LW::MergeElem;
using LW::Picture;

// Elements over raw pixels of one colour each (they outlive the elements).
class PanoramaTest : public ::testing::Test {
protected:
    // Each call adds a buffer, an element and a list entry. The element points into its buffer;
    // when pixelStore grows, the inner vectors are moved and keep their storage, so earlier
    // pointers stay valid. Resizing an inner vector later could free the memory an element points
    // to, so tests overwrite the pixels in place.
    MergeElem* Raw(int w, int h, std::uint32_t colour, int overlap = 0, int offsetY = 0)
    {
        pixelStore.push_back(std::vector<std::uint32_t>(std::size_t(w) * h, colour));
        auto e = std::make_unique<MergeElem>();
        e->width = w;
        e->height = h;
        e->pixels = pixelStore.back().data();
        e->overlap = overlap;
        e->offsetY = offsetY;
        owned.push_back(std::move(e));
        list.push_back(owned.back().get());
        return owned.back().get();
    }
    // Adds nothing to pixelStore, so pixelStore.back() is still the buffer of the last Raw element
    // afterwards. The element keeps the plain pointer it is given: the picture has to live as long
    // as the list is used.
    MergeElem* OfPicture(Picture* picture, int overlap = 0, int offsetY = 0)
    {
        auto e = std::make_unique<MergeElem>();
        e->picture = picture;
        e->isPicture = true;
        e->overlap = overlap;
        e->offsetY = offsetY;
        owned.push_back(std::move(e));
        list.push_back(owned.back().get());
        return owned.back().get();
    }
    // The scroll x0, y0 is counted in zoomed pixels, like row and length. With the defaults, entry
    // i of the result is column i of the panorama itself.
    std::vector<std::uint32_t> Row(int row, int length, int x0 = 0, int y0 = 0, int zoom = 0)
    {
        std::vector<std::uint32_t> scratch(static_cast<std::size_t>(length) + 1);
        std::vector<std::uint32_t> out(static_cast<std::size_t>(length));
        LW::PanoramaView view{scratch.data(), x0, y0, zoom};
        Picture::RenderPanoramaRow(list, row, view, out.data(), length);
        return out;
    }

    ProgramStrings strings;
    FakeShell shell;
    // Declared before the elements, so the pixels are destroyed after them. The list holds plain
    // pointers to the elements in owned: clearing it starts a new arrangement, while the old
    // elements and pixels stay until the fixture goes.
    std::vector<std::vector<std::uint32_t>> pixelStore;
    std::vector<std::unique_ptr<MergeElem>> owned;
    LW::MergeElemVector list;
};

// The row as the merge defines it, pixel by pixel, for comparison with the renderer.
std::vector<std::uint32_t> ReferenceRow(const LW::MergeElemVector& elements, int row, int x0, int y0, int z,
                                        int length)
{
    // Starts opaque white. The mixing at the end replaces the low 24 bits alone, so columns
    // without an element stay white and the alpha stays 255.
    std::vector<std::uint32_t> out(static_cast<std::size_t>(length), 0xFFFFFFFFu);
    std::vector<std::uint32_t> scratch(static_cast<std::size_t>(length));
    auto Z = [&](std::int64_t v) { return LW::ApplyZoomStep(v, z); };
    auto R = [&](std::int64_t v) { return LW::RevertZoomStep(v, z); };
    for (MergeElem* e : elements) {
        const Picture* pic = e->isPicture ? e->picture : nullptr;
        const std::int64_t w = pic ? pic->GetWidth() : e->width;
        const std::int64_t h = pic ? pic->GetHeight() : e->height;
        const std::uint32_t* src = pic ? pic->GetBackground()->GetPixMap()->GetBits() : e->pixels;
        // The zoom is taken off first and the element's place afterwards, which gives a row of the
        // element itself. An element that does not reach this row leaves what the earlier ones
        // drew.
        const std::int64_t sy = R(row + y0) - e->y;
        if (sy < 0 || sy >= h)
            continue;
        // The element begins at column -a. With x = 80, w = 100, no zoom and no scroll, a is -80
        // and columns 80 to 179 are filled; scrolled by 100, a is 20 and it fills columns 0 to 79.
        const std::int64_t a = Z(-e->x) + x0;
        const std::int64_t start = -a > 0 ? -a : 0;
        if (start >= length)
            continue;
        const std::int64_t end = std::min<std::int64_t>(Z(w) - a, length);
        if (start >= end)
            continue;
        for (std::int64_t i = start; i < end; ++i) {
            // Zooming out drops fractions, so the first column can fall just before the element:
            // at zoom -1 an element at x = 23 begins in column 11, and R(11) - 23 is -1. The clamp
            // gives such a column the source column 0.
            const std::int64_t sx = std::max<std::int64_t>(R(i + x0) - e->x, 0);
            scratch[i] = sx >= w ? 0xFFFFFFu : src[sy * w + sx] & 0xFFFFFFu;
        }
        // Layer 0 is the background copied above, so the objects start at 1. They are blended into
        // scratch before the fade, which then treats the picture and its objects as one image.
        for (int k = 1; pic && k < pic->GetLayerCount(); ++k) {
            const LW::Layer* o = pic->GetLayer(k);
            const GRect r = o->GetRect();
            if (!o->IsVisible() || sy < r.top || sy >= r.bottom)
                continue;
            for (std::int64_t i = start; i < end; ++i) {
                const std::int64_t c = R(i + x0) - (e->x + r.left);
                if (c < 0 || c >= o->GetWidth())
                    continue;
                const std::uint32_t p = o->GetPixMap()->GetBits()[(sy - r.top) * o->GetWidth() + c];
                if (p >> 24)
                    scratch[i] = BlendPixelRGB(scratch[i], p, o->GetMixOp(), o->GetMixTransp());
            }
        }
        e->blendWidth = std::clamp(e->blendWidth, 0, 100);
        e->blendPos = std::clamp(e->blendPos, 0, 100);
        // bw is the width of the fade and bs the number of columns before it that keep the earlier
        // image. Overlap 20 with width 50 and position 50 gives bw = 10 and bs = 50 * (20 - 10) /
        // 100 = 5. After the clamps, bs + bw cannot go past the overlap.
        const std::int64_t bw = std::int64_t(e->blendWidth) * e->overlap / 100;
        const std::int64_t bs = std::int64_t(e->blendPos) * (e->overlap - bw) / 100;
        for (std::int64_t i = start; i < end; ++i) {
            // l counts from the start of the fade. Before it the old image stays, from bw on the
            // new one stands alone, and between them the weights add up to 256, hence the shift by
            // 8: with bw = 10, l = 1 gives 25 new and 231 old. With bw = 0 the image changes at
            // once at column bs.
            const std::int64_t l = std::max<std::int64_t>(R(i + x0) - e->x, 0) - bs;
            std::int64_t nw = 256, old = 0;
            if (bw > 0 && l >= 0 && l < bw) {
                nw = l * 256 / bw;
                old = 256 - nw;
            }
            if (l < 0) {
                nw = 0;
                old = 256;
            }
            for (int sh = 0; sh < 24; sh += 8) {
                const std::uint32_t s = (scratch[i] >> sh) & 0xFF, o = (out[i] >> sh) & 0xFF;
                std::uint32_t v = o;
                if (old == 0)
                    v = s;
                else if (old != 256)
                    v = std::uint32_t((s * nw + o * old) >> 8);
                out[i] = (out[i] & ~(0xFFu << sh)) | v << sh;
            }
        }
    }
    return out;
}

TEST(PanoramaZoomTest, StepsMultiplyAndDivideIn64Bits)
{
    struct Case {
        std::int64_t v;
        int z;
        std::int64_t applied, reverted;
    };
    // The factor is twice the size of the step, multiplied for a positive step and divided for a
    // negative one: 100 at -4 becomes 100 / 8 = 12. The last product is above 2^31 and would not
    // fit 32 bits.
    const Case cases[] = {
        {100, 0, 100, 100},
        {100, 2, 400, 25},
        {100, -4, 12, 800},
        {-3, -1, -1, -6},  // toward zero
        {-3, 1, -6, -1},
        {(1 << 27) + 5, 8, ((std::int64_t(1) << 27) + 5) * 16, ((1 << 27) + 5) / 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LW::ApplyZoomStep(c.v, c.z), c.applied) << c.v << " at " << c.z;
        EXPECT_EQ(LW::RevertZoomStep(c.v, c.z), c.reverted) << c.v << " at " << c.z;
    }
}

TEST_F(PanoramaTest, LayoutOfOverlapsAndShifts)
{
    EXPECT_EQ(Picture::CalcPanoramaSize(list), GSize(0, 0));
    Raw(100, 80, 0);
    // Starts at 100 - 20 = 80 and ends at 180; its shift of 10 puts its bottom at 90.
    MergeElem* second = Raw(100, 80, 0, 20, 10);
    EXPECT_EQ(Picture::CalcPanoramaSize(list), GSize(180, 90));
    EXPECT_EQ(second->x, 80);
    EXPECT_EQ(second->y, 10);
    // Shifted up: the earlier ones move down instead.
    second->offsetY = -15;
    EXPECT_EQ(Picture::CalcPanoramaSize(list), GSize(180, 95));
    EXPECT_EQ(list[0]->y, 15);
    EXPECT_EQ(second->y, 0);
    // The shift counts from the element just before: 5 below the second, which is now at 0, and
    // not below the first, which has moved to 15.
    MergeElem* third = Raw(50, 10, 0, 0, 5);
    EXPECT_EQ(Picture::CalcPanoramaSize(list), GSize(230, 95));
    EXPECT_EQ(third->x, 180);
    EXPECT_EQ(third->y, 5);
}

TEST_F(PanoramaTest, LayoutBeyond32BitsIsRefused)
{
    // Three pictures of 2^30 columns (never rendered): wider than any picture can be.
    for (int i = 0; i < 3; ++i) {
        MergeElem* e = Raw(1, 1, 0);
        // Three such widths add up to 3221225472, above the largest 32-bit int. The buffer still
        // holds one pixel, so these elements must not be rendered. The x of 77 is a marker that
        // shows whether a refused layout has written anything.
        e->width = 1 << 30;
        e->x = 77;
    }
    EXPECT_EQ(Picture::CalcPanoramaSize(list), GSize(0, 0));
    EXPECT_EQ(list[1]->x, 77);  // the elements keep their places
    EXPECT_EQ(Picture::CreatePanorama(list, false), nullptr);
}

TEST_F(PanoramaTest, CrossFadeWeightsOverTheOverlap)
{
    struct Case {
        int blendWidth, blendPos;
        std::vector<std::uint32_t> greys;  // red channel of columns 80..
    };
    // First element black, second grey 200; overlap 20 starts at column 80.
    const Case cases[] = {
        {100, 0, {0, 200 * 12 >> 8, 200 * 25 >> 8, 200 * 38 >> 8}},
        {0, 0, {200, 200, 200, 200}},
        // bw = 10, bs = 5: five columns of the first, then the fade.
        {50, 50, {0, 0, 0, 0, 0, 0, 200 * 25 >> 8}},
        {140, -3, {0, 200 * 12 >> 8}},  // clamped into 0..100
    };
    // With a fade of 20 columns the weight in column 80 + k is k * 256 / 20 rounded down, so 12,
    // 25 and 38 for the columns after the first, and grey 200 becomes 9, 19 and 29. The last case
    // has to give what 100 and 0 give, and the range checks show that the clamped values are
    // written back to the element.
    for (const Case& c : cases) {
        list.clear();
        Raw(100, 4, 0xFF000000u);
        MergeElem* second = Raw(100, 4, 0xFFC8C8C8u, 20, 0);
        second->blendWidth = c.blendWidth;
        second->blendPos = c.blendPos;
        ASSERT_EQ(Picture::CalcPanoramaSize(list), GSize(180, 4));
        const std::vector<std::uint32_t> row = Row(1, 180);
        for (std::size_t k = 0; k < c.greys.size(); ++k) {
            EXPECT_EQ((row[80 + k] >> 16) & 0xFF, c.greys[k]) << c.blendWidth << "/" << c.blendPos << " column " << k;
            EXPECT_EQ(row[80 + k] >> 24, 0xFFu);
        }
        EXPECT_EQ(row[179], 0xFFC8C8C8u);
        EXPECT_EQ(row[0], 0xFF000000u);
        EXPECT_GE(second->blendWidth, 0);
        EXPECT_LE(second->blendWidth, 100);
        EXPECT_GE(second->blendPos, 0);
    }
}

TEST_F(PanoramaTest, UncoveredRowsAreWhiteAndCropToCommonHeight)
{
    Raw(10, 20, 0xFF102030u);
    Raw(10, 20, 0xFF405060u, 0, 15);  // 35 rows, only 5 in common
    ASSERT_EQ(Picture::CalcPanoramaSize(list), GSize(20, 35));
    EXPECT_EQ(Row(30, 20)[2], 0xFFFFFFFFu);  // below the first
    EXPECT_EQ(Row(30, 20)[12], 0xFF405060u);
    std::unique_ptr<Picture> full(Picture::CreatePanorama(list, true));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->GetSize(), GSize(20, 35));  // fewer than 10 common rows: no crop
    // The common rows are now 5 to 19, fifteen of them, enough for the crop. The layout is not
    // computed again here: CreatePanorama has to do that itself to see the new shift.
    list[1]->offsetY = 5;
    std::unique_ptr<Picture> cropped(Picture::CreatePanorama(list, true));
    ASSERT_NE(cropped, nullptr);
    EXPECT_EQ(cropped->GetSize(), GSize(20, 15));
    // Row 0 of the cut picture is row 5 of the panorama.
    EXPECT_EQ(cropped->GetBackground()->GetPixMap()->GetBits()[15], 0xFF405060u);
    EXPECT_EQ(cropped->GetBackground()->GetPixMap()->GetBits()[5], 0xFF102030u);
}

TEST_F(PanoramaTest, PicturesBringTheirVisibleObjectsOnly)
{
    Picture picture(GSize(30, 10));
    picture.GetBackground()->Fill(GColor(0, 0, 0, 255));
    auto* shown = new LW::Object(GPoint(2, 2), GSize(3, 3), &picture);
    shown->Fill(GColor(0, 0, 255, 255));
    auto* hidden = new LW::Object(GPoint(10, 2), GSize(3, 3), &picture);
    hidden->Fill(GColor(255, 0, 0, 255));
    hidden->SetVisible(false);
    ASSERT_TRUE(picture.InsertLayer(shown, -1));
    ASSERT_TRUE(picture.InsertLayer(hidden, -1));
    OfPicture(&picture);
    ASSERT_EQ(Picture::CalcPanoramaSize(list), GSize(30, 10));
    // Row 3 crosses both objects, in columns 2 to 4 and 10 to 12. Column 11 lies in the hidden one
    // and must show the black background.
    const std::vector<std::uint32_t> row = Row(3, 30);
    EXPECT_EQ(row[3], shown->GetPixMap()->GetBits()[0] | 0xFF000000u);
    EXPECT_EQ(row[11], 0xFF000000u);
    EXPECT_EQ(row, ReferenceRow(list, 3, 0, 0, 0, 30));
}

TEST_F(PanoramaTest, RowsMatchTheDefinitionAtEveryZoomAndScroll)
{
    Picture picture(GSize(37, 23));
    FillPattern(*picture.GetBackground(), 5);
    // The first three columns lie outside the picture on the left and must be cut off. The pixel
    // made transparent below, number 5 of the top row, lands inside at column 2, row 4, where the
    // background has to show through.
    auto* obj = new LW::Object(GPoint(-3, 4), GSize(12, 9), &picture);
    FillPattern(*obj, 6);
    obj->GetPixMap()->GetBits()[5] &= 0x00FFFFFFu;  // a transparent pixel
    obj->SetMixOp(BlendMultiply);
    obj->SetMixTransp(30);
    ASSERT_TRUE(picture.InsertLayer(obj, -1));
    OfPicture(&picture);
    MergeElem* b = Raw(25, 30, 0xFF336699u, 9, 4);
    b->blendWidth = 60;
    b->blendPos = 30;
    // An overlap of 30 is more than the 25 columns of the element before, so this one begins left
    // of it, at 23 instead of 28, and covers its full width. Columns 28 to 36 belong to three
    // elements at once.
    OfPicture(&picture, 30, -7)->blendWidth = 100;
    for (std::size_t k = 0; k < pixelStore.back().size(); ++k)
        pixelStore.back()[k] = 0xFF000000u | std::uint32_t(k * 7919u);
    // Elements without objects: a hard seam (no fade) after a fade band at the overlap's end.
    MergeElem* d = Raw(9, 20, 0, 4, 2);
    d->blendWidth = 0;
    d->blendPos = 50;
    MergeElem* f = Raw(8, 25, 0, 6, -3);
    f->blendWidth = 50;
    f->blendPos = 100;
    // The top bytes are not 255 here or in the next loop: the alpha of raw pixels must not reach
    // the rendered row.
    for (std::size_t k = 0; k < 9 * 20; ++k)
        pixelStore[pixelStore.size() - 2][k] = 0x7F000000u | std::uint32_t(k * 104729u);
    for (std::size_t k = 0; k < 8 * 25; ++k)
        pixelStore.back()[k] = std::uint32_t(k * 15485863u);
    // The places come out as x = 0, 28, 23, 56, 59 and y = 4, 8, 1, 3, 0, after moving all down by
    // 4 because the last shift leads to -4.
    const GSize size = Picture::CalcPanoramaSize(list);
    ASSERT_EQ(size, GSize(67, 38));
    // The ranges go past the panorama on purpose: 80 columns are more than its 67, a scroll of 75
    // or 200 leaves nothing to see at zoom 0, and rows 36 and 39 with y0 = 2 lie below its 38
    // rows.
    for (int z : {0, 1, 3, -1, -2}) {
        for (int x0 : {0, 7, 31, 75, 200}) {
            for (int row = 0; row < 40; row += 3) {
                const int length = 80;
                EXPECT_EQ(Row(row, length, x0, 2, z), ReferenceRow(list, row, x0, 2, z, length))
                    << "zoom " << z << " scroll " << x0 << " row " << row;
            }
        }
    }
}

TEST_F(PanoramaTest, MergedPictureIsNamedModifiedAndTheSameInStripsAndThreads)
{
    // Five elements wider than 1000 columns in all: merged in four strips.
    for (int i = 0; i < 5; ++i) {
        // The width is 300 + 4 * 240 = 1260 columns. Pixels that differ from column to column make
        // a strip that starts in the wrong place show up in the comparison.
        MergeElem* e = Raw(300, 40 + i, 0, i ? 60 : 0, i % 2 ? 3 : -2);
        for (std::size_t k = 0; k < pixelStore.back().size(); ++k)
            pixelStore.back()[k] = 0xFF000000u | std::uint32_t((k + 1) * 2654435761u >> 8);
        e->blendWidth = 40 * i % 101;
        e->blendPos = 25;
    }
    ProgressRecord progress;
    LW::SetProgressDialogFactory([&] { return new FakeProgressDialog(progress); });
    const GSize size = Picture::CalcPanoramaSize(list);
    ASSERT_GT(size.cx, 1000);
    SetPixelThreadCount(1);
    std::unique_ptr<Picture> one(Picture::CreatePanorama(list, false));
    SetPixelThreadCount(4);
    std::unique_ptr<Picture> four(Picture::CreatePanorama(list, false));
    // The thread count and the dialog factory are put back before the first ASSERT after the
    // merges, which could leave the test early. The factory refers to the local progress record,
    // so it must not stay set after the test.
    SetPixelThreadCount(0);
    LW::SetProgressDialogFactory(nullptr);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(one->GetFileName(), GFileName("Panorama1"));
    EXPECT_EQ(four->GetFileName(), GFileName("Panorama2"));
    EXPECT_TRUE(one->IsModified());
    EXPECT_EQ(progress.made, 2);
    EXPECT_EQ(progress.deleted, 2);
    EXPECT_EQ(progress.caption, "Afbeeldingen samenvoegen");
    // One record serves both merges: the maximum is that of a single merge, while the position has
    // added up over the two.
    EXPECT_EQ(progress.maximum, 4 * size.cy);
    EXPECT_EQ(progress.position, 2 * 4 * size.cy);
    EXPECT_TRUE(progress.shown);
    const std::uint32_t* a = one->GetBackground()->GetPixMap()->GetBits();
    const std::uint32_t* b = four->GetBackground()->GetPixMap()->GetBits();
    for (int y = 0; y < size.cy; ++y) {
        const std::vector<std::uint32_t> expected = ReferenceRow(list, y, 0, 0, 0, size.cx);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), a + std::size_t(y) * size.cx)) << "row " << y;
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), b + std::size_t(y) * size.cx)) << "row " << y;
    }
}

TEST_F(PanoramaTest, NothingToMergeGivesNoPicture)
{
    EXPECT_EQ(Picture::CreatePanorama(list, true), nullptr);
    Raw(0, 0, 0);
    EXPECT_EQ(Picture::CreatePanorama(list, false), nullptr);
    // Without a shell the picture carries the plain name.
    list.clear();
    Raw(4, 4, 0xFF000000u);
    // The shell is put back before the ASSERT that can leave the test, so the fixture never ends
    // without it.
    LW::SetPictureShell(nullptr);
    std::unique_ptr<Picture> p(Picture::CreatePanorama(list, false));
    LW::SetPictureShell(&shell);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetFileName(), GFileName("Panorama"));
}

} // namespace
