// The class library's page control: tabs in rows of a fixed width with pictures only, a click on
// a tab asking OnChanging and switching with the sheet's OnShow, the program's switch, and a sheet
// whose tab is hidden staying among the pages while the next visible one becomes active.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

using namespace lwplatform;

namespace {

class VclPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseManualClock();
        test::AdvanceClock(5000);
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 300, 240);
        form->Show();
        images = new TImageList(16, 16, form.get());
        const TColor colours[] = {clRed, clBlue, clGreen, clBlack, clGray};
        for (TColor colour : colours) {
            TBitmap picture(16, 16);
            picture.Canvas()->Brush()->SetColor(colour);
            picture.Canvas()->FillRect(TRect(0, 0, 16, 16));
            images->AddMasked(&picture, clWhite);
        }
        pages = new TPageControl(form.get());
        pages->SetParent(form.get());
        pages->SetBounds(10, 10, 200, 180);
        pages->SetMultiLine(true);
        pages->SetTabWidth(60);
        pages->SetImages(images);
        for (int i = 0; i < 5; ++i) {
            auto* sheet = new TTabSheet(form.get());
            sheet->SetImageIndex(i);
            sheet->SetPageControl(pages);
            const std::string name = "sheet" + std::to_string(i);
            sheet->OnShow = [this, name](TObject*) { log.push_back(name + ".OnShow"); };
            sheet->OnHide = [this, name](TObject*) { log.push_back(name + ".OnHide"); };
        }
        pages->OnChanging = [this](TObject*, bool& allow) {
            log.push_back("OnChanging");
            allow = allowChange;
        };
        pages->OnChange = [this](TObject*) { log.push_back("OnChange"); };
        lwtest::Pump();
        log.clear();
    }
    void TearDown() override
    {
        form.reset();
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseRealClock();
    }

    void ClickTab(TTabSheet* sheet)
    {
        const TRect r = pages->TabRect(sheet);
        const TPoint at = pages->ClientToScreen(TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        InjectMouseMove(at.x, at.y);
        InjectMouseButton(MouseButton::Left, true, at.x, at.y);
        InjectMouseButton(MouseButton::Left, false, at.x, at.y);
        lwtest::Pump();
    }

    std::unique_ptr<TForm> form;
    TImageList* images = nullptr;
    TPageControl* pages = nullptr;
    std::vector<std::string> log;
    bool allowChange = true;
};

TEST_F(VclPagesTest, FixedWidthPictureTabsWrapIntoRowsAndShowTheirPictures)
{
    EXPECT_EQ(pages->PageCount(), 5);
    EXPECT_EQ(pages->ActivePage(), pages->Pages(0));
    EXPECT_EQ(pages->RowCount(), 2);
    const TRect first = pages->TabRect(pages->Pages(0));
    const TRect fourth = pages->TabRect(pages->Pages(3));
    EXPECT_EQ(first.Width(), 60);
    EXPECT_EQ(fourth.left, first.left);
    EXPECT_EQ(fourth.top, first.bottom);
    // The active sheet covers the area below the rows.
    EXPECT_GE(pages->Pages(0)->Top(), fourth.bottom);
    EXPECT_TRUE(pages->Pages(0)->Visible());
    EXPECT_FALSE(pages->Pages(1)->Visible());

    // Each tab shows its picture at its middle.
    PaintPendingWindows();
    const QImage* image = TopLevelImage(form->Handle());
    ASSERT_NE(image, nullptr);
    const QRgb expected[] = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 128, 0), qRgb(0, 0, 0), qRgb(128, 128, 128)};
    for (int i = 0; i < 5; ++i) {
        const TRect r = pages->TabRect(pages->Pages(i));
        const TPoint centre = pages->ClientToScreen(TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        EXPECT_EQ(image->pixel(centre.x - 100, centre.y - 100), expected[i]) << i;
    }
}

TEST_F(VclPagesTest, ClickOnATabAsksThenSwitchesAndShowsTheSheet)
{
    TTabSheet* fifth = pages->Pages(4);
    ClickTab(fifth);
    EXPECT_EQ(pages->ActivePage(), fifth);
    EXPECT_EQ(pages->ActivePageIndex(), 4);
    EXPECT_TRUE(fifth->Visible());
    EXPECT_FALSE(pages->Pages(0)->Visible());
    EXPECT_EQ(log, (std::vector<std::string>{"OnChanging", "sheet0.OnHide", "sheet4.OnShow", "OnChange"}));

    // A refusal keeps the page; a click on the active tab asks nothing.
    log.clear();
    allowChange = false;
    ClickTab(pages->Pages(1));
    ClickTab(fifth);
    EXPECT_EQ(pages->ActivePage(), fifth);
    EXPECT_EQ(log, std::vector<std::string>{"OnChanging"});

    // The program's switch shows the sheet without OnChanging or OnChange.
    log.clear();
    pages->SetActivePageIndex(2);
    EXPECT_EQ(pages->ActivePage(), pages->Pages(2));
    EXPECT_EQ(log, (std::vector<std::string>{"sheet4.OnHide", "sheet2.OnShow"}));
}

TEST_F(VclPagesTest, HiddenTabKeepsItsSheetAndTheNextVisibleSheetBecomesActive)
{
    pages->SetActivePageIndex(3);
    log.clear();
    TTabSheet* fourth = pages->Pages(3);
    fourth->SetTabVisible(false);
    EXPECT_EQ(pages->PageCount(), 5);
    EXPECT_EQ(pages->Pages(3), fourth);
    EXPECT_TRUE(pages->TabRect(fourth).IsEmpty());
    EXPECT_EQ(pages->ActivePage(), pages->Pages(4));
    EXPECT_EQ(log, (std::vector<std::string>{"sheet3.OnHide", "sheet4.OnShow"}));
    // The fifth tab takes the hidden one's place at the start of the second row.
    EXPECT_EQ(pages->TabRect(pages->Pages(4)).left, pages->TabRect(pages->Pages(0)).left);

    // From the last sheet, the next visible one wraps to the first; with no visible tab left, no
    // page is active.
    pages->Pages(4)->SetTabVisible(false);
    EXPECT_EQ(pages->ActivePage(), pages->Pages(0));
    for (int i = 0; i < 3; ++i)
        pages->Pages(i)->SetTabVisible(false);
    EXPECT_EQ(pages->ActivePage(), nullptr);
    fourth->SetTabVisible(true);
    EXPECT_EQ(pages->ActivePage(), fourth);

    // A freed sheet leaves the pages; the next one takes its place.
    delete fourth;
    EXPECT_EQ(pages->PageCount(), 4);
    EXPECT_EQ(pages->ActivePage(), nullptr);
    pages->Pages(0)->SetTabVisible(true);
    EXPECT_EQ(pages->ActivePage(), pages->Pages(0));
    delete pages; // its sheets go with it
    EXPECT_EQ(form->ControlCount(), 0);
}

} // namespace
