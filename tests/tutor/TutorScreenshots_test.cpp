// Screenshots of the tutor panel for review: the category view with its first section open and the
// page views of pages 1, 2, 8 and 14, each checked to show its pictures and not an empty panel.
#include "tests/support/Screenshots.h"
#include "tests/tutor/TutorFixture.h"
#include "tutor/Tutor.h"
#include "tutor/TutorPageDlg.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <set>
#include <string>

namespace {

class TutorScreenshotsTest : public TutorTest {};

// The number of distinct colours in the picture: a panel with its pictures and texts has many.
int TutorShotColours(const QImage& image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

TEST_F(TutorScreenshotsTest, CategoryViewAndPageViewsForReview)
{
    Tutor tutor(nullptr);
    TForm* form = Form(283, 700);
    tutor.SetBounds(0, 0, 283, 700);
    tutor.SetParentWindow(form);
    tutor.ExpandFirstCategory();
    PaintNow();
    QRect area;
    const QImage categories = lwtest::ComposeTopLevels({form->Handle()}, &area);
    EXPECT_TRUE(lwtest::SaveScreenshot(categories, "tutor_categories.png"));
    const int categoryColours = TutorShotColours(categories);
    EXPECT_GT(categoryColours, 20);
    for (int page : {1, 2, 3, 8, 9, 12, 14, 18, 19}) {
        tutor.ShowPage(page);
        PaintNow();
        const QImage shot = lwtest::ComposeTopLevels({form->Handle()}, &area);
        EXPECT_TRUE(lwtest::SaveScreenshot(shot, "tutor_page_" + std::to_string(page) + ".png"));
        EXPECT_GT(TutorShotColours(shot), 20) << page;
        EXPECT_NE(shot, categories) << page;
        tutor.ShowPage(0);
    }
}

} // namespace
