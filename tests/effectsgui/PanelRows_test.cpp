// Panel rows name their parameters by the record's members and keep their places in the effect's
// table; each kind of row takes the setters of its own fields only.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "effectpanels/EffectPanelRows.h"
#include "effectpanels/PanelRows.h"
#include "effects/FxBrightContrast.h"
#include "effects/FxBumpMap.h"
#include "effects/FxEmboss.h"
#include "effects/FxGamma.h"
#include "effects/FxGaussBlur.h"
#include "effects/FxGaussBlurSel.h"
#include "effects/FxHSB.h"
#include "effects/FxLevelBalance.h"
#include "effects/FxMaximum.h"
#include "effects/FxMedian.h"
#include "effects/FxMinimum.h"
#include "effects/FxRemoveSpots.h"
#include "effects/FxRGB.h"
#include "effects/FxUnsharpMask.h"

namespace {

struct PanelRowsTestRecord {
    std::int32_t a = 0;
    float b = 0;
    bool c = false;
    std::int32_t notInTable = 0;
};

const ParamTable<PanelRowsTestRecord> kPanelRowsTestTable{
    .params = {{.key = "A", .field = &PanelRowsTestRecord::a, .defaultValue = 0, .panelMin = 0, .panelMax = 9,
                .record = {}, .clamped = false, .neutral = std::nullopt},
               {.key = "C", .field = &PanelRowsTestRecord::c, .defaultValue = 0, .panelMin = 0, .panelMax = 1,
                .record = {}, .clamped = false, .neutral = std::nullopt},
               {.key = "B", .field = &PanelRowsTestRecord::b, .defaultValue = 0, .panelMin = 0, .panelMax = 9,
                .record = {}, .clamped = false, .neutral = std::nullopt}},
    .presets = {},
};

// The setters a row of a kind offers: those of the fields that kind has.
template <class R>
concept PanelRowsTakesColon = requires(R r) { r.Colon(); };
template <class R>
concept PanelRowsTakesTicks = requires(R r) { r.Ticks(5); };
template <class R>
concept PanelRowsTakesRange = requires(R r) { r.Range(0, 9); };
template <class R>
concept PanelRowsTakesEvery = requires(R r) { r.Every(); };
template <class R>
concept PanelRowsTakesNotLoaded = requires(R r) { r.NotLoaded(); };
template <class R>
concept PanelRowsTakesAlpha = requires(R r) { r.Alpha(0xFF); };

static_assert(PanelRowsTakesColon<PanelRowOf<PanelLabelControl>>);
static_assert(!PanelRowsTakesColon<PanelRowOf<PanelBarControl>> && !PanelRowsTakesColon<PanelRowOf<PanelCheckControl>>);
static_assert(PanelRowsTakesTicks<PanelRowOf<PanelBarControl>> && PanelRowsTakesTicks<PanelRowOf<PanelFloatBarControl>>);
static_assert(!PanelRowsTakesTicks<PanelRowOf<PanelLabelControl>> && !PanelRowsTakesTicks<PanelRowOf<PanelIntEditControl>>);
static_assert(PanelRowsTakesRange<PanelRowOf<PanelIntEditControl>> && PanelRowsTakesRange<PanelRowOf<PanelCustomControl>>);
static_assert(!PanelRowsTakesRange<PanelRowOf<PanelCheckControl>> && !PanelRowsTakesRange<PanelRowOf<PanelFloatEditControl>>);
static_assert(PanelRowsTakesEvery<PanelRowOf<PanelIntEditControl>> && !PanelRowsTakesEvery<PanelRowOf<PanelTextEditControl>>);
static_assert(PanelRowsTakesNotLoaded<PanelRowOf<PanelIntEditControl>> && !PanelRowsTakesNotLoaded<PanelRowOf<PanelGroupControl>>);
static_assert(PanelRowsTakesAlpha<PanelRowOf<PanelColorControl>> && !PanelRowsTakesAlpha<PanelRowOf<PanelRadioControl>>);

TEST(PanelRowsTest, RowsKeepTheTablePlaceOfTheMemberTheyName)
{
    const PanelRowMaker<PanelRowsTestRecord> p(kPanelRowsTestTable);
    const auto row = [](const auto& written) { return PanelRow(written); };
    // Places in table order, whatever the members' order in the record.
    EXPECT_EQ(row(p.Bar("Bar", 0, 0, 10, &PanelRowsTestRecord::a)).Param(), 0);
    EXPECT_EQ(row(p.Check("Box", 0, 0, 10, &PanelRowsTestRecord::c, 1)).Param(), 1);
    EXPECT_EQ(row(p.Edit("Edit", 0, 0, 10, &PanelRowsTestRecord::b)).Param(), 2);
    // Two controls of one member share their parameter; a label has none.
    EXPECT_TRUE(row(p.Bar("Bar", 0, 0, 10, &PanelRowsTestRecord::a)).SameParam(row(p.Edit("Edit", 0, 0, 10, &PanelRowsTestRecord::a))));
    EXPECT_FALSE(row(p.Bar("Bar", 0, 0, 10, &PanelRowsTestRecord::a)).SameParam(row(p.Edit("Edit", 0, 0, 10, &PanelRowsTestRecord::b))));
    EXPECT_FALSE(row(PanelLabel("L", 0, 0, 1)).HasParam());
    EXPECT_FALSE(row(PanelLabel("L", 0, 0, 1)).SameParam(row(PanelLabel("M", 0, 0, 1))));
    // The kind and its own fields travel with the row.
    const PanelRow bar = p.Bar("Bar", 1, 2, 10, &PanelRowsTestRecord::a).Ticks(5).Range(-3, 3).In("Box").Tab(4);
    EXPECT_EQ(bar.Kind(), PanelKind::Bar);
    ASSERT_NE(bar.As<PanelBarControl>(), nullptr);
    EXPECT_EQ(bar.As<PanelBarControl>()->frequency, 5);
    EXPECT_EQ(bar.As<PanelIntEditControl>(), nullptr);
    ASSERT_NE(bar.Range(), nullptr);
    EXPECT_TRUE(bar.Range()->own);
    EXPECT_EQ(bar.Range()->min, -3);
    EXPECT_STREQ(bar.parent, "Box");
    EXPECT_EQ(bar.tabOrder, 4);
    EXPECT_EQ(row(PanelLabel("L", 0, 0, 1)).Range(), nullptr);
    EXPECT_FALSE(row(p.Edit("Edit", 0, 0, 10, &PanelRowsTestRecord::a).NotLoaded()).Loaded());
    // A member the table has no entry for is refused where the row is made.
    EXPECT_THROW(p.Bar("Bar", 0, 0, 10, &PanelRowsTestRecord::notInTable), std::logic_error);
}

// Each effect's rows refer to parameters of its own table: every row with a parameter has a place
// in the table, and the key there is the one a control of that name always wrote.
TEST(PanelRowsTest, EffectRowsNameParametersOfTheirOwnTables)
{
    struct Case {
        const PanelSpec& rows;
        std::function<const char*(int)> key;
        const char* row;
        const char* expected;
    };
    const auto keyOf = [](const auto& table) {
        return [&table](int i) { return i >= 0 && i < static_cast<int>(table.params.size()) ? table.params[i].key : nullptr; };
    };
    const Case cases[] = {
        {FxGaussBlurPanelRows(), keyOf(FxGaussBlur::Params()), "ValueBar", "Sigma"},
        {FxGaussBlurSelPanelRows(), keyOf(FxGaussBlurSel::Params()), "ThresEdit", "Threshold"},
        {FxUnsharpMaskPanelRows(), keyOf(FxUnsharpMask::Params()), "ValueEdit", "Sigma"},
        {FxEmbossPanelRows(), keyOf(FxEmboss::Params()), "DirDial", "Direction"},
        {FxBumpMapPanelRows(), keyOf(FxBumpMap::Params()), "MetallicBox", "Metallic"},
        // The rank filters share the median's rows: first and second have the same places in
        // each filter's table.
        {FxMedianPanelRows(), keyOf(FxMedian::Params()), "VertEdit", "RadiusY"},
        {FxMedianPanelRows(), keyOf(FxMaximum::Params()), "HorzBar", "RadiusX"},
        {FxMedianPanelRows(), keyOf(FxMinimum::Params()), "VertBar", "RadiusY"},
        {FxRemoveSpotsPanelRows(), keyOf(FxRemoveSpots::Params()), "VertBar", "Threshold"},
        {FxBrightContrastPanelRows(), keyOf(FxBrightContrast::Params()), "GammaBar", "Gamma"},
        {FxBrightContrastPanelRows(), keyOf(FxBrightContrast::Params()), "BrightEdit", "Brightness"},
        {FxRGBPanelRows(), keyOf(FxRGB::Params()), "GreenEdit", "Green"},
        {FxHSBPanelRows(), keyOf(FxHSB::Params()), "SaturationBar", "Saturation"},
        {FxGammaPanelRows(), keyOf(FxGamma::Params()), "BlueEdit", "Blue"},
        {FxGammaPanelRows(), keyOf(FxGamma::Params()), "Channels", "Bind"},
    };
    for (const Case& c : cases) {
        bool found = false;
        for (const PanelRow& row : c.rows.rows) {
            if (row.HasParam()) {
                EXPECT_NE(c.key(row.Param()), nullptr) << c.rows.className << " " << row.name;
            }
            if (std::string(row.name) == c.row) {
                found = true;
                ASSERT_NE(c.key(row.Param()), nullptr) << c.row;
                EXPECT_EQ(std::string(c.key(row.Param())), c.expected) << c.rows.className << " " << c.row;
            }
        }
        EXPECT_TRUE(found) << c.rows.className << " has no row " << c.row;
    }
}

// The levels panel's rows name the members the effect stores itself: each row its member, a
// two-marker row its high member through its second place.
TEST(PanelRowsTest, OwnMemberRowsNameTheirMembers)
{
    using L = LevelsParams;
    using Member = OwnParamMembers<L>::Member;
    struct Case {
        const char* row;
        bool high;
        Member member;
    };
    const Case cases[] = {
        {"InLowEdit", false, &L::inLow},    {"InHiEditA", false, &L::inHigh},  {"InBar", false, &L::inLow},
        {"InBar", true, &L::inHigh},        {"OutLowEditA", false, &L::outLow}, {"OutHiEdit", false, &L::outHigh},
        {"OutBar", false, &L::outLow},      {"OutBar", true, &L::outHigh},     {"GammaBar", false, &L::gamma},
        {"GammaEdit", false, &L::gamma},    {"Channel", false, &L::mode},
    };
    const auto& list = FxLevelBalance::PanelMembers();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + (c.high ? " high" : ""));
        const PanelCustomControl* fields = nullptr;
        for (const PanelRow& r : FxLevelBalancePanelRows().rows)
            if (std::string(r.name) == c.row)
                fields = r.As<PanelCustomControl>();
        ASSERT_NE(fields, nullptr);
        const int own = c.high ? fields->ownHigh : fields->own;
        ASSERT_GE(own, 0);
        ASSERT_LT(static_cast<std::size_t>(own), list.members.size());
        EXPECT_TRUE(list.members[static_cast<std::size_t>(own)] == c.member);
    }
}

} // namespace
