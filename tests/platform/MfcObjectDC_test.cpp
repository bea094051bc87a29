// The library framework's run-time classes, device context wrapper and fonts.
#include "platform/mfc/CDC.h"
#include "platform/mfc/CObject.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class Shape : public CObject {
    DECLARE_DYNCREATE(Shape)
};
IMPLEMENT_DYNCREATE(Shape, CObject)

class Circle : public Shape {
    DECLARE_DYNCREATE(Circle)
};
IMPLEMENT_DYNCREATE(Circle, Shape)

TEST(MfcObject, RunTimeClassesCreateByNameAndKnowTheirBases)
{
    const CRuntimeClass* circleClass = CRuntimeClass::FromName("Circle");
    ASSERT_EQ(circleClass, RUNTIME_CLASS(Circle));
    std::unique_ptr<CObject> made(circleClass->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(Circle));
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(Shape)));
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CObject)));
    Shape shape;
    EXPECT_FALSE(shape.IsKindOf(RUNTIME_CLASS(Circle)));
    EXPECT_EQ(CRuntimeClass::FromName("NoSuchClass"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
    EXPECT_EQ(RUNTIME_CLASS(CObject)->CreateObject(), nullptr);
}

TEST(MfcDC, DrawsThroughItsHandleAndFontsDeleteTheirHandles)
{
    ASSERT_TRUE(lwplatform::EnsureGuiApplication());
    const int objects = lwplatform::GdiObjectCount();
    {
        CFont font;
        LOGFONT description{};
        description.lfHeight = -11;
        ASSERT_TRUE(font.CreateFontIndirect(&description));
        EXPECT_NE(font.GetSafeHandle(), nullptr);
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
        EXPECT_EQ(dc.SetTextColor(RGB(1, 2, 3)), RGB(0, 0, 0));
        EXPECT_EQ(dc.GetTextColor(), RGB(1, 2, 3));
        dc.SetBkMode(TRANSPARENT);
        EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
        dc.SelectObject(old);
        DeleteObject(bitmap);
        DeleteDC(dc.Detach());
        EXPECT_EQ(dc.GetSafeHdc(), nullptr);
    }
    EXPECT_EQ(lwplatform::GdiObjectCount(), objects);
}

} // namespace
