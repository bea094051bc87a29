// Form skins: frame metrics read by path with their defaults, the named pieces, and the turned
// copies of the scroll-bar pieces.
#include "kit/GFormSkin.h"
#include "tests/GUI/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The descriptor holds an element that none of the getters look up, so each value below is the
// fallback a skin gets when its author leaves a metric out. Skins that omit a metric depend on
// these numbers, and changing one changes how they are laid out.
TEST(GFormSkinTest, ADescriptorWithoutMetricsGivesTheDefaults)
{
    const auto skin = MakeSkin<GFormSkin>("<Nothing/>");
    EXPECT_EQ(skin->GetBorderLeft(), 4);
    EXPECT_EQ(skin->GetBorderTop(), 4);
    EXPECT_EQ(skin->GetBorderRight(), 4);
    EXPECT_EQ(skin->GetBorderBottom(), 4);
    EXPECT_EQ(skin->GetMenuBarHeight(), 16);
    EXPECT_EQ(skin->GetTitleBarHeight(), 18);
    EXPECT_EQ(skin->GetTitleBarButtonGap(), 4);
    EXPECT_EQ(skin->GetTitleBarButtonOffsetTop(), 8);
    EXPECT_EQ(skin->GetTitleBarButtonOffsetRight(), 4);
    EXPECT_TRUE(skin->IsCaptionShown());
    EXPECT_EQ(skin->GetCaptionOffsetY(), 0);
    EXPECT_EQ(skin->GetCaptionFontFamily(), GString("Arial"));
    EXPECT_EQ(skin->GetCaptionFontHeight(), 11);
    EXPECT_EQ(skin->GetCaptionFontColor(), 0);
    EXPECT_TRUE(skin->IsLogoShown());
    EXPECT_FALSE(skin->IsLogoCentered());
    EXPECT_EQ(skin->GetLogoOffsetY(), 0);
    EXPECT_FALSE(skin->IsRightLogoShown());
    EXPECT_EQ(skin->GetRightLogoOffsetY(), 0);
    EXPECT_EQ(skin->GetIconOffsetY(), 4);
    EXPECT_EQ(skin->GetScrollBarSize(), 15);
    EXPECT_EQ(skin->GetScrollBarButtonWidth(), 19);
    EXPECT_EQ(skin->GetScrollBarButtonHeight(), 11);
    EXPECT_EQ(skin->GetScrollBarEndPartSize(), 1);
    EXPECT_EQ(skin->GetScrollBarGripperEndSize(), 1);
    EXPECT_EQ(skin->GetClose(), nullptr);
    // The caption button width is not a metric of its own. It comes from the Close piece, as the
    // test of the named pieces shows (a Close of 15 x 14 gives 15), so without that piece it is 0.
    EXPECT_EQ(skin->GetCaptionButtonWidth(), 0);
}

// Every value in this descriptor differs from its default, so a getter that looked under the wrong
// path would return the default and fail. The four border sides also differ from one another,
// which exposes two swapped sides.
TEST(GFormSkinTest, MetricsAreReadByPath)
{
    const auto skin = MakeSkin<GFormSkin>(
        "<BorderSize Left=\"1\" Top=\"2\" Right=\"3\" Bottom=\"5\"/>"
        "<MenuBar Height=\"23\"/>"
        "<TitleBar Height=\"26\" ButtonGap=\"6\" ButtonOffsetTop=\"7\" ButtonOffsetRight=\"9\" IconOffsetY=\"2\">"
        "  <Caption Show=\"false\" OffsetY=\"6\"><Font Family=\"Verdana\" Height=\"13\" Color=\"0x3f3f3f\"/></Caption>"
        "  <Logo Show=\"FALSE\" Center=\"True\" OffsetY=\"-2\"/>"
        "  <RightLogo Show=\"TRUE\" OffsetY=\"4\"/>"
        "</TitleBar>"
        "<ScrollBar Size=\"17\" ButtonWidth=\"21\" ButtonHeight=\"13\" EndPartSize=\"2\" GripperEndSize=\"3\"/>");
    EXPECT_EQ(skin->GetBorderLeft(), 1);
    EXPECT_EQ(skin->GetBorderTop(), 2);
    EXPECT_EQ(skin->GetBorderRight(), 3);
    EXPECT_EQ(skin->GetBorderBottom(), 5);
    EXPECT_EQ(skin->GetMenuBarHeight(), 23);
    EXPECT_EQ(skin->GetTitleBarHeight(), 26);
    EXPECT_EQ(skin->GetTitleBarButtonGap(), 6);
    EXPECT_EQ(skin->GetTitleBarButtonOffsetTop(), 7);
    EXPECT_EQ(skin->GetTitleBarButtonOffsetRight(), 9);
    EXPECT_EQ(skin->GetIconOffsetY(), 2);
    EXPECT_FALSE(skin->IsCaptionShown());
    EXPECT_EQ(skin->GetCaptionOffsetY(), 6);
    EXPECT_EQ(skin->GetCaptionFontFamily(), GString("Verdana"));
    EXPECT_EQ(skin->GetCaptionFontHeight(), 13);
    // The colour is written in hexadecimal; read as decimal only it would be black.
    EXPECT_EQ(skin->GetCaptionFontColor(), 0x3f3f3f);
    EXPECT_FALSE(skin->IsLogoShown());
    EXPECT_TRUE(skin->IsLogoCentered());
    // A leading minus is kept, so an offset can move the logo up as well as down.
    EXPECT_EQ(skin->GetLogoOffsetY(), -2);
    EXPECT_TRUE(skin->IsRightLogoShown());
    EXPECT_EQ(skin->GetRightLogoOffsetY(), 4);
    EXPECT_EQ(skin->GetScrollBarSize(), 17);
    EXPECT_EQ(skin->GetScrollBarButtonWidth(), 21);
    EXPECT_EQ(skin->GetScrollBarButtonHeight(), 13);
    EXPECT_EQ(skin->GetScrollBarEndPartSize(), 2);
    EXPECT_EQ(skin->GetScrollBarGripperEndSize(), 3);
}

// Each text is read once as a number and once as a flag. A number is taken from the leading digits
// and stops at the first other character, so "12abc" gives 12 and "abc" gives 0. A leading zero
// does not mean octal: "010" is 10, not 8.
TEST(GFormSkinTest, IntegerAndBooleanForms)
{
    struct Case {
        const char* text;
        int number;
        bool flag;
    };
    const Case cases[] = {
        {"12", 12, false},   {"-12", -12, false}, {"0x1F", 31, false}, {"0XfF", 255, false},
        {"-0x10", -16, false}, {"0x", 0, false},  {"12abc", 12, false}, {"abc", 0, false},
        {"true", 0, true},   {"True", 0, true},   {"TRUE", 0, true},    {"1", 1, false},
        {"yes", 0, false},   {" true", 0, false}, {"010", 10, false},
    };
    for (const Case& c : cases) {
        // The same text goes into Height, whose default is 18, and into Show, whose default is
        // true. An attribute that is present but unreadable therefore gives 0 or false, and does
        // not fall back to the default.
        const std::string text = std::string("<TitleBar Height=\"") + c.text + "\"><Logo Show=\"" + c.text + "\"/></TitleBar>";
        const auto skin = MakeSkin<GFormSkin>(text);
        EXPECT_EQ(skin->GetTitleBarHeight(), c.number) << c.text;
        // Only the word true counts, in the three spellings listed. "1", "yes" and " true" with
        // its leading space all read as false.
        EXPECT_EQ(skin->IsLogoShown(), c.flag) << c.text;
    }
}

// A phase piece is written as its size followed by the top-left corner of each phase in the
// picture. A snippet is written as left, top, right and bottom.
TEST(GFormSkinTest, NamedPiecesAndTheTurnedScrollBarPieces)
{
    const auto skin = MakeSkin<GFormSkin>(
        "<ButtonPhases><ArrowLeft>(19,11):(1,2)(21,2)(41,2)</ArrowLeft>"
        "<Close>(15,14):(1,30)(17,30)(33,30)</Close></ButtonPhases>"
        "<BorderPhases><TopLeft>(6,24):(50,0)(56,0)</TopLeft></BorderPhases>"
        "<Snippets><ScrollBarLeft>(3,20,4,35)</ScrollBarLeft></Snippets>");
    ASSERT_NE(skin->GetArrowLeft(), nullptr);
    // The named getters and the lookup by name must return the same object, so the pointers are
    // compared and not the pixels.
    EXPECT_EQ(skin->GetArrowLeft(), skin->GetButtonPhases("ArrowLeft"));
    EXPECT_EQ(skin->GetTopLeft(), skin->GetBorderPhases("TopLeft"));
    EXPECT_EQ(skin->GetScrollBarLeft(), skin->GetSnippet("ScrollBarLeft"));
    EXPECT_EQ(skin->GetCaptionButtonWidth(), 15);

    // The turned arrow: 11 x 19, phases 0 to 2 only; the source pixel (x, y) lands at (h - 1 - y, x).
    const GButtonPhases* up = skin->GetArrowUp();
    ASSERT_NE(up, nullptr);
    // The points are the four corners and one inner pixel. Source (18, 0) must land at (10, 18):
    // index 18 * 11 + 10 = 208 in the turned copy against index 18 in the source.
    for (int i = 0; i < 3; ++i) {
        const GBitmap* source = skin->GetArrowLeft()->GetPhase(i);
        const GBitmap* turned = up->GetPhase(i);
        ASSERT_NE(turned, nullptr);
        EXPECT_EQ(turned->GetSize(), GSize(11, 19));
        for (const GPoint p : {GPoint(0, 0), GPoint(18, 0), GPoint(0, 10), GPoint(18, 10), GPoint(7, 4)})
            EXPECT_EQ(turned->GetPixels()[p.x * 11 + (10 - p.y)], source->GetPixels()[p.y * 19 + p.x]);
    }
    EXPECT_EQ(up->GetPhase(3), nullptr);
    EXPECT_EQ(up->GetPhase(4), nullptr);
    // The snippet (3,20,4,35) is 1 wide and 15 high, so its turned copy is 15 wide and 1 high.
    EXPECT_EQ(SizeOf(skin->GetScrollBarTop()), GSize(15, 1));

    // Pieces the descriptor lacks are null, and so are their turned copies.
    EXPECT_EQ(skin->GetArrowRight(), nullptr);
    EXPECT_EQ(skin->GetArrowDown(), nullptr);
    EXPECT_EQ(skin->GetGripperCenterVert(), nullptr);
    EXPECT_EQ(skin->GetScrollBarGradientVert(), nullptr);
    EXPECT_EQ(skin->GetMenuBarGradient(), nullptr);
}

// Metrics come from the descriptor's text and survive a picture with no bytes. Pieces are cut from
// the picture, so Close is null here although the descriptor names it.
TEST(GFormSkinTest, AFormSkinOfAnUndecodablePictureKeepsItsMetrics)
{
    const auto skin = MakeSkin<GFormSkin>("<MenuBar Height=\"23\"/><ButtonPhases><Close>(15,14):(1,30)</Close></ButtonPhases>",
                                          std::vector<unsigned char>{});
    EXPECT_EQ(skin->GetMenuBarHeight(), 23);
    EXPECT_EQ(skin->GetClose(), nullptr);
    EXPECT_EQ(skin->GetArrowUp(), nullptr);
}

} // namespace
