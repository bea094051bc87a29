// The picture-size and page-size pages: the sizes the user's typing and choices lead to, with the
// edits' values set by the page never notifying back.
#include "kit/GcCheckBox.h"
#include "kit/GcComboBox.h"
#include "kit/GcNumEdit.h"
#include "kit/GcTextBlock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinMessageBox.h"
#include "tests/tutor/TutorFixture.h"
#include "tutor/Tutor.h"
#include "tutor/TutorSizePages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Tests the two pages that lead to a new size, page 18 for the picture and page 19 for the canvas.
// Show() builds a new panel with the page and gives it the picture's size. A test then types into
// a number edit, ticks a box or picks a format, lets the waiting messages run, and reads the
// outcome from GetSize() and from the edits. The expected sizes come from the original size, the
// rounding and the limit of 32000 pixels a side.
class TutorSizePagesTest : public TutorTest {
protected:
    // Page must be the class that belongs to the number, ScalePictureDlg for 18 and PageSizeDlg
    // for 19, or the cast gives null. Each call replaces the panel, so a page reference from an
    // earlier call is no longer valid.
    template <class Page>
    Page& Show(int page, const GSize& size)
    {
        m_tutor = std::make_unique<Tutor>(nullptr);
        m_tutor->SetBounds(0, 0, 290, 640);
        m_tutor->SetParentWindow(Form(290, 640));
        m_tutor->ShowPage(page);
        PaintNow();
        auto* shown = dynamic_cast<Page*>(m_tutor->GetPageDialog());
        EXPECT_NE(shown, nullptr);
        // The size given here is the original that percentages, ratio and formats are worked out
        // from, so it has to be set before any typing.
        shown->SetSize(size);
        return *shown;
    }
    // The user replaces the edit's text by typing.
    static void Type(GcNumEdit& edit, const char* text)
    {
        // The injected text goes to the edit that has the focus, so focus and selection come
        // first. Without SelectAll the digits would be added to the number already there instead
        // of replacing it.
        edit.GetHostEdit()->SetFocus();
        edit.GetHostEdit()->SelectAll();
        PumpMessages();
        lwplatform::InjectText(text);
        PumpMessages();
    }
    static double Value(const GcNumEdit* edit) { return edit->GetValue(); }
    void TearDown() override
    {
        m_tutor.reset();
        TutorTest::TearDown();
    }
    std::unique_ptr<Tutor> m_tutor;
};

TEST_F(TutorSizePagesTest, ThePictureSizePageConvertsPixelsAndPercent)
{
    // Derived pixels are truncated from a percentage but rounded from the ratio: 33 percent of 640
    // is 211.2 and gives 211, while height 240 of 641 x 480 gives 641 * 240 / 480 = 320.5 and so
    // 321. Percentages are truncated: 320 of 641 is 49.9 and shows 49.
    const struct {
        const char* name;
        GSize size;
        bool keepRatio;
        const char* field;  // "w", "h", "w%", "h%"
        const char* typed;
        double width, height, widthPercent, heightPercent;
    } cases[] = {
        {"width with ratio", GSize(640, 480), true, "w", "320", 320, 240, 50, 50},
        {"width percent, truncated", GSize(640, 480), false, "w%", "33", 211, 480, 33, 100},
        {"width without ratio", GSize(641, 480), false, "w", "320", 320, 480, 49, 100},
        {"height with ratio, rounded", GSize(641, 480), true, "h", "240", 321, 240, 50, 50},
        {"height percent with ratio", GSize(640, 480), true, "h%", "25", 160, 120, 25, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& page = Show<ScalePictureDlg>(18, c.size);
        if (c.keepRatio)
            page.ChKeepRatio->SetChecked(true);
        PumpMessages();
        const std::string field = c.field;
        // Anything other than "w", "h" and "w%" falls through to the height percentage, so a
        // misspelt field in the table would not be noticed here.
        GcNumEdit* edit = field == "w" ? page.NeWidthPixel : field == "h" ? page.NeHeightPixel
                        : field == "w%" ? page.NeWidthPercent : page.NeHeightPercent;
        Type(*edit, c.typed);
        EXPECT_EQ(Value(page.NeWidthPixel), c.width);
        EXPECT_EQ(Value(page.NeHeightPixel), c.height);
        EXPECT_EQ(Value(page.NeWidthPercent), c.widthPercent);
        EXPECT_EQ(Value(page.NeHeightPercent), c.heightPercent);
        EXPECT_EQ(page.GetSize(), GSize(static_cast<int>(c.width), static_cast<int>(c.height)));
    }
}

// A scale that would take a side past the edits' 32000 pixels is held there, with the other side
// following when the ratio is kept; the percents then show the size the picture will get and the
// user is told once. A size inside the range says nothing.
TEST_F(TutorSizePagesTest, ThePictureSizePageHoldsASizePastTheLimitAndSaysSo)
{
    // 10500 percent of 640 would be 67200, so the width is held at 32000; with the ratio kept, the
    // height follows as 32000 * 480 / 640 = 24000. The last row lands exactly on 32000, which is
    // still allowed and brings no message.
    const struct {
        const char* name;
        GSize size;
        bool keepRatio;
        const char* field;
        const char* typed;
        // The side that was typed need not be the one that hits the limit: width 30000 for 480 x
        // 640 asks for height 40000, which is held at 32000 and brings the width back to 24000.
        GSize result;
        // Worked out again from the held size, not left as typed: 32000 of 640 is 5000 percent,
        // although 10500 was entered.
        double widthPercent, heightPercent;
        const char* message;  // nullptr: no box
    } cases[] = {
        {"percent past the limit", GSize(640, 480), false, "w%", "10500", GSize(32000, 480), 5000, 100,
         "Een zijde van de afbeelding kan 1 tot 32000 pixels zijn. De nieuwe grootte is begrensd tot 32000 x 480 "
         "pixels."},
        {"percent past the limit, ratio kept", GSize(640, 480), true, "w%", "10500", GSize(32000, 24000), 5000, 5000,
         "Een zijde van de afbeelding kan 1 tot 32000 pixels zijn. De nieuwe grootte is begrensd tot 32000 x 24000 "
         "pixels."},
        {"width whose kept height is too tall", GSize(480, 640), true, "w", "30000", GSize(24000, 32000), 5000, 5000,
         "Een zijde van de afbeelding kan 1 tot 32000 pixels zijn. De nieuwe grootte is begrensd tot 24000 x 32000 "
         "pixels."},
        {"height percent past the limit, ratio kept", GSize(480, 640), true, "h%", "6000", GSize(24000, 32000), 5000,
         5000,
         "Een zijde van de afbeelding kan 1 tot 32000 pixels zijn. De nieuwe grootte is begrensd tot 24000 x 32000 "
         "pixels."},
        {"inside the range", GSize(640, 480), true, "w%", "5000", GSize(32000, 24000), 5000, 5000, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> texts;
        // Collects the text and answers OK, so no real box waits for a click. It is set before the
        // page is shown, so a message on opening would be counted too.
        const auto previous = lwplatform::SetMessageBoxHook([&](const lwplatform::MessageBoxRequest& r) {
            texts.push_back(r.text);
            return IDOK;
        });
        auto& page = Show<ScalePictureDlg>(18, c.size);
        if (c.keepRatio)
            page.ChKeepRatio->SetChecked(true);
        PumpMessages();
        const std::string field = c.field;
        GcNumEdit* edit = field == "w" ? page.NeWidthPixel : field == "h" ? page.NeHeightPixel
                        : field == "w%" ? page.NeWidthPercent : page.NeHeightPercent;
        Type(*edit, c.typed);
        // The earlier hook is put back within the same pass, because the lambda refers to texts,
        // which ends with it.
        lwplatform::SetMessageBoxHook(previous);
        EXPECT_EQ(page.GetSize(), c.result);
        EXPECT_EQ(Value(page.NeWidthPercent), c.widthPercent);
        EXPECT_EQ(Value(page.NeHeightPercent), c.heightPercent);
        // Expects the message exactly once. No shorter number on the way passes the limit, as 1050
        // percent of 640 is only 6720, so just the complete number can raise it.
        EXPECT_EQ(texts, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

TEST_F(TutorSizePagesTest, ThePictureSizePageStartsFromThePicture)
{
    auto& page = Show<ScalePictureDlg>(18, GSize(640, 480));
    EXPECT_EQ(std::string(page.TbOriginalSize->GetCaption().c_str()), "Originele afmeting: 640 x 480");
    EXPECT_EQ(page.GetSize(), GSize(640, 480));
    EXPECT_EQ(Value(page.NeWidthPercent), 100);
    EXPECT_FALSE(page.ChKeepRatio->IsChecked());
    // Checking the box brings the height to the width's ratio; unchecking changes nothing.
    Type(*page.NeWidthPixel, "320");
    // The box was off while typing, so the size is 320 x 480 at this point. Ticking it applies the
    // original's ratio: 320 * 480 / 640 = 240.
    page.ChKeepRatio->SetChecked(true);
    PumpMessages();
    EXPECT_EQ(page.GetSize(), GSize(320, 240));
    page.ChKeepRatio->SetChecked(false);
    PumpMessages();
    EXPECT_EQ(page.GetSize(), GSize(320, 240));
}

TEST_F(TutorSizePagesTest, ThePageSizePageDerivesTheCanvasFromAFormat)
{
    // Without cutting, one side grows until the format fits: 480 * 16 / 9 = 853.3 gives 853. With
    // cutting, one side shrinks instead: 640 * 9 / 16 = 360. In the last row the height would be
    // 35555 and is held at 32000 while the width stays 20000, so the format is no longer met
    // exactly.
    const struct {
        GSize size;
        int format;
        bool cut;
        GSize result;
    } cases[] = {
        {GSize(640, 480), 4, false, GSize(853, 480)},   // 16:9 grows in width
        {GSize(640, 480), 4, true, GSize(640, 360)},    // 16:9 cut at top and bottom
        {GSize(640, 480), 0, false, GSize(640, 640)},   // 1:1
        {GSize(640, 480), 0, true, GSize(480, 480)},
        {GSize(480, 640), 2, false, GSize(853, 640)},   // 4:3 on an upright picture
        {GSize(20000, 30000), 8, false, GSize(20000, 32000)},  // 9:16 beyond the edits' maximum
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.cx << "x" << c.size.cy << " format " << c.format << " cut " << c.cut);
        auto& page = Show<PageSizeDlg>(19, c.size);
        // No format is chosen at first, and the box for cutting stays disabled until one is.
        EXPECT_EQ(page.CbFormats->GetItemIndex(), -1);
        EXPECT_EQ(page.GetPlacement(), 4);
        EXPECT_FALSE(page.ChCutBorders->IsEnabled());
        page.CbFormats->SetItemIndex(c.format, true);
        PumpMessages();
        EXPECT_TRUE(page.ChCutBorders->IsEnabled());
        // Ticked only after the format has been chosen, since the box is disabled before that.
        if (c.cut) {
            page.ChCutBorders->SetChecked(true);
            PumpMessages();
        }
        EXPECT_EQ(page.GetSize(), c.result);
    }
}

TEST_F(TutorSizePagesTest, TypingASizeClearsTheFormatAndDisablesCutting)
{
    auto& page = Show<PageSizeDlg>(19, GSize(640, 480));
    EXPECT_EQ(std::string(page.TbOriginalSize->GetCaption().c_str()), "Originele afmeting: 640 x 480");
    page.CbFormats->SetItemIndex(4, true);
    PumpMessages();
    // Choosing the format made the page itself set the width to 853; the index still being 4 shows
    // that this was not taken for typing. It must hold, or the check for -1 below would prove
    // nothing.
    ASSERT_EQ(page.CbFormats->GetItemIndex(), 4);
    Type(*page.NeWidthPixel, "700");
    EXPECT_EQ(page.CbFormats->GetItemIndex(), -1);
    EXPECT_FALSE(page.ChCutBorders->IsEnabled());
    // Only the typed side changes: the width goes from 853 to 700 and the height keeps its 480.
    EXPECT_EQ(page.GetSize(), GSize(700, 480));
    // Values the page sets itself do not count as typing.
    page.CbFormats->SetItemIndex(0, true);
    PumpMessages();
    EXPECT_EQ(page.CbFormats->GetItemIndex(), 0);
    EXPECT_TRUE(page.ChCutBorders->IsEnabled());
}

} // namespace
