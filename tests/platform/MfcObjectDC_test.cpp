// The library framework's run-time classes, device context wrapper and fonts.
#include "platform/mfc/CDC.h"
#include "platform/mfc/CObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The declaring macro adds the run-time class to the type, and the implementing one below defines
// it with its name and base class. Creation by name needs a constructor without arguments.
class Shape : public CObject {
    DECLARE_DYNCREATE(Shape)
};
IMPLEMENT_DYNCREATE(Shape, CObject)

class Circle : public Shape {
    DECLARE_DYNCREATE(Circle)
};
// Naming Shape as the base here, and not CObject, is what links the chain that IsKindOf follows
// from Circle over Shape to CObject.
IMPLEMENT_DYNCREATE(Circle, Shape)

TEST(MfcObject, RunTimeClassesCreateByNameAndKnowTheirBases)
{
    const CRuntimeClass* circleClass = CRuntimeClass::FromName("Circle");
    ASSERT_EQ(circleClass, RUNTIME_CLASS(Circle));
    // CreateObject returns a new heap object that belongs to the caller; the smart pointer deletes
    // it through its base type.
    std::unique_ptr<CObject> made(circleClass->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(Circle));
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(Shape)));
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CObject)));
    Shape shape;
    // The relation goes one way only: a base object is not of a derived kind.
    EXPECT_FALSE(shape.IsKindOf(RUNTIME_CLASS(Circle)));
    EXPECT_EQ(CRuntimeClass::FromName("NoSuchClass"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
    // CObject itself does not support dynamic creation, so its run-time class exists but makes no
    // object.
    EXPECT_EQ(RUNTIME_CLASS(CObject)->CreateObject(), nullptr);
}

TEST(MfcDC, DrawsThroughItsHandleAndFontsDeleteTheirHandles)
{
    ASSERT_TRUE(lwplatform::EnsureGuiApplication());
    // Taken before the inner block. The wrappers are destroyed at the end of that block, and the
    // count must then be back at this value.
    const int objects = lwplatform::GdiObjectCount();
    {
        CFont font;
        LOGFONT description{};
        // A negative height asks for the height of the characters, a positive one for that of the
        // whole cell.
        description.lfHeight = -11;
        ASSERT_TRUE(font.CreateFontIndirect(&description));
        EXPECT_NE(font.GetSafeHandle(), nullptr);
        // A failed call also gives up the font held so far, so the handle is null afterwards.
        EXPECT_FALSE(font.CreateFontIndirect(nullptr));
        EXPECT_EQ(font.GetSafeHandle(), nullptr);
        ASSERT_TRUE(font.CreateFontIndirect(&description));

        CDC dc;
        EXPECT_TRUE(dc.Attach(CreateCompatibleDC(nullptr)));
        HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
        HGDIOBJ old = dc.SelectObject(bitmap);
        EXPECT_NE(dc.SelectObject(&font), nullptr);
        dc.SetPixel(1, 2, RGB(10, 20, 30));
        EXPECT_EQ(dc.GetPixel(1, 2), RGB(10, 20, 30));
        // The setter returns the previous colour, which is black in a new device context.
        EXPECT_EQ(dc.SetTextColor(RGB(1, 2, 3)), RGB(0, 0, 0));
        EXPECT_EQ(dc.GetTextColor(), RGB(1, 2, 3));
        dc.SetBkMode(TRANSPARENT);
        EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
        // The bitmap is taken out of the device context before it is deleted, because a selected
        // bitmap must not be deleted.
        dc.SelectObject(old);
        DeleteObject(bitmap);
        // Detach hands the handle back, so the wrapper has nothing left to delete. The font is
        // destroyed later, when no device context uses it any more.
        DeleteDC(dc.Detach());
        EXPECT_EQ(dc.GetSafeHdc(), nullptr);
    }
    EXPECT_EQ(lwplatform::GdiObjectCount(), objects);
}

// Pixels of a 12 x 12 memory picture as '#' (inverted from white) and '.' (white), row by row.
std::string DragRectPixels(CDC& dc)
{
    std::string rows;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x)
            rows += dc.GetPixel(x, y) == RGB(0, 0, 0) ? '#' : '.';
        rows += '\n';
    }
    return rows;
}

TEST(MfcDC, DragRectsInvertTheirFramesAndMovingOneLeavesNoTrace)
{
    ASSERT_TRUE(lwplatform::EnsureGuiApplication());
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    HBITMAP bitmap = CreateBitmap(12, 12, 1, 32, nullptr);
    HGDIOBJ old = dc.SelectObject(bitmap);
    const RECT all{0, 0, 12, 12};
    dc.FillSolidRect(&all, RGB(255, 255, 255));
    const std::string white = DragRectPixels(dc);

    const RECT first{1, 1, 7, 6};
    // Right and bottom are exclusive, so the rectangle covers columns 1 to 6 and rows 1 to 5. A
    // frame 2 wide and 1 high leaves columns 3 and 4 of rows 2 to 4 untouched. The null rectangle
    // means that there is no old frame to remove.
    dc.DrawDragRect(&first, SIZE{2, 1}, nullptr, SIZE{1, 1});
    EXPECT_EQ(DragRectPixels(dc), "............\n"
                                  ".######.....\n"
                                  ".##..##.....\n"
                                  ".##..##.....\n"
                                  ".##..##.....\n"
                                  ".######.....\n"
                                  "............\n"
                                  "............\n"
                                  "............\n"
                                  "............\n"
                                  "............\n"
                                  "............\n");

    // Moving removes the old frame, overlaps included, and a frame thicker than half its
    // rectangle fills it.
    const RECT second{5, 5, 8, 11};
    // The new rectangle is 3 wide, so side bands of 2 meet and fill it. Pixels (5, 5) and (6, 5)
    // belong to both frames and must still end up black.
    dc.DrawDragRect(&second, SIZE{2, 2}, &first, SIZE{2, 1});
    EXPECT_EQ(DragRectPixels(dc), "............\n"
                                  "............\n"
                                  "............\n"
                                  "............\n"
                                  "............\n"
                                  ".....###....\n"
                                  ".....###....\n"
                                  ".....###....\n"
                                  ".....###....\n"
                                  ".....###....\n"
                                  ".....###....\n"
                                  "............\n");
    // Without a new rectangle the call only removes the old frame. Inverting twice restores the
    // picture, provided that the rectangle and thickness are those of the previous call.
    dc.DrawDragRect(nullptr, SIZE{1, 1}, &second, SIZE{2, 2});
    EXPECT_EQ(DragRectPixels(dc), white);

    dc.SelectObject(old);
    DeleteObject(bitmap);
}

} // namespace
