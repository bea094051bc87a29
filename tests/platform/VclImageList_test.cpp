// The class library's image list: pictures added with a mask colour or a mask, drawn on a canvas
// (masked, on the background colour, greyed when disabled), read back into a bitmap, cleared, and
// a shared handle that the list never destroys.
#include "platform/vcl/ImgList.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

namespace {

constexpr TColor kYellow = 0x00FFFF;

// A 16 x 16 picture: white, with a red square at (4, 4)-(12, 12).
void PaintSquare(TBitmap& picture, TColor square)
{
    picture.SetSize(16, 16);
    picture.Canvas()->Brush()->SetColor(clWhite);
    picture.Canvas()->FillRect(TRect(0, 0, 16, 16));
    picture.Canvas()->Brush()->SetColor(square);
    picture.Canvas()->FillRect(TRect(4, 4, 12, 12));
}

// A 40 x 20 green target.
void PaintTarget(TBitmap& target)
{
    target.SetSize(40, 20);
    target.Canvas()->Brush()->SetColor(clGreen);
    target.Canvas()->FillRect(TRect(0, 0, 40, 20));
}

TEST(VclImageList, AddMaskedAndDrawLeaveTheTargetUnderTheMaskColour)
{
    TImageList images(nullptr);
    TBitmap strip(32, 16); // two pictures side by side: a red square and a blue one
    TBitmap red;
    TBitmap blue;
    PaintSquare(red, clRed);
    PaintSquare(blue, clBlue);
    strip.Canvas()->Draw(0, 0, &red);
    strip.Canvas()->Draw(16, 0, &blue);
    EXPECT_EQ(images.AddMasked(&strip, clWhite), 0);
    EXPECT_EQ(images.Count(), 2);
    EXPECT_EQ(images.AddMasked(nullptr, clWhite), -1);

    TBitmap target;
    PaintTarget(target);
    images.Draw(target.Canvas(), 2, 2, 1);
    images.Draw(target.Canvas(), 20, 2, 0);
    images.Draw(target.Canvas(), 20, 2, 7); // no such picture: nothing
    struct Case {
        int x, y;
        TColor expected;
    } cases[] = {
        {2 + 5, 2 + 5, clBlue}, {2 + 1, 2 + 1, clGreen}, {20 + 11, 2 + 11, clRed}, {20 + 12, 2 + 12, clGreen}, {39, 19, clGreen},
    };
    for (const Case& c : cases)
        EXPECT_EQ(target.Canvas()->Pixel(c.x, c.y), c.expected) << c.x << "," << c.y;

    // A background colour fills the masked pixels; a disabled picture shows greyed.
    images.SetBkColor(kYellow);
    images.Draw(target.Canvas(), 2, 2, 0, true);
    EXPECT_EQ(target.Canvas()->Pixel(3, 3), kYellow);
    EXPECT_EQ(target.Canvas()->Pixel(8, 8), clRed);
    images.Draw(target.Canvas(), 20, 2, 0, false);
    const COLORREF greyed = ColorToRGB(clSystemColor | COLOR_BTNSHADOW);
    EXPECT_EQ(ColorToRGB(target.Canvas()->Pixel(28, 8)), greyed);
    EXPECT_EQ(target.Canvas()->Pixel(21, 3), clGreen);

    TBitmap copy;
    images.GetBitmap(1, &copy);
    EXPECT_EQ(copy.Width(), 16);
    EXPECT_EQ(copy.Canvas()->Pixel(8, 8), clBlue);

    images.Clear();
    EXPECT_EQ(images.Count(), 0);
}

TEST(VclImageList, AddTakesTheMaskAndANewSizeEmptiesTheList)
{
    TImageList images(16, 16);
    int changes = 0;
    images.OnChange = [&](TObject*) { ++changes; };
    TBitmap picture;
    PaintSquare(picture, clRed);
    TBitmap mask(16, 16); // white (transparent) except the left half
    mask.Canvas()->Brush()->SetColor(clWhite);
    mask.Canvas()->FillRect(TRect(0, 0, 16, 16));
    mask.Canvas()->Brush()->SetColor(clBlack);
    mask.Canvas()->FillRect(TRect(0, 0, 8, 16));
    EXPECT_EQ(images.Add(&picture, &mask), 0);
    EXPECT_EQ(changes, 1);
    TBitmap target;
    PaintTarget(target);
    images.Draw(target.Canvas(), 0, 0, 0);
    EXPECT_EQ(target.Canvas()->Pixel(6, 6), clRed);
    EXPECT_EQ(target.Canvas()->Pixel(1, 1), clWhite);
    EXPECT_EQ(target.Canvas()->Pixel(10, 6), clGreen);

    images.SetSize(32, 32);
    EXPECT_EQ(images.Count(), 0);
    EXPECT_EQ(images.Width(), 32);
    EXPECT_EQ(changes, 2);
}

TEST(VclImageList, SharedHandlesAreNeverDestroyed)
{
    HIMAGELIST own = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    {
        TImageList images(nullptr);
        images.SetShareImages(true);
        images.SetHandle(own);
        EXPECT_EQ(images.Handle(), own);
    }
    EXPECT_EQ(ImageList_GetImageCount(own), 0);
    int cx = 0;
    int cy = 0;
    EXPECT_TRUE(ImageList_GetIconSize(own, &cx, &cy)); // still alive

    {
        // The system's small-icon list: its size taken, its pictures drawn, the list left alone.
        TImageList system(nullptr);
        system.SetShareImages(true);
        system.SetHandle(lwplatform::SystemSmallIconList());
        EXPECT_EQ(system.Count(), lwplatform::kSmallIconCount);
        EXPECT_EQ(system.Width(), 16);
        system.SetHandle(own); // replacing a shared handle keeps it too
    }
    EXPECT_EQ(ImageList_GetImageCount(lwplatform::SystemSmallIconList()), lwplatform::kSmallIconCount);
    EXPECT_TRUE(ImageList_GetIconSize(own, &cx, &cy));

    {
        TImageList owning(nullptr);
        owning.SetHandle(own); // not shared: destroyed with the list
    }
    EXPECT_FALSE(ImageList_GetIconSize(own, &cx, &cy));
}

} // namespace
