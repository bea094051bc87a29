// Panel rows name their parameters by the record's members and keep their places in the table;
// the blurs' radii are whole numbers in the record while parameter sets keep holding them as the
// floats they were written as.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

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
#include "effects/PanelRows.h"
#include "libs/GCL/GParamSet.h"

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

TEST(PanelRowsTest, RowsKeepTheTablePlaceOfTheMemberTheyName)
{
    const PanelRowMaker<PanelRowsTestRecord> p(kPanelRowsTestTable);
    // Places in table order, whatever the members' order in the record.
    EXPECT_EQ(p.Bar("Bar", 0, 0, 10, &PanelRowsTestRecord::a).param, 0);
    EXPECT_EQ(p.Check("Box", 0, 0, 10, &PanelRowsTestRecord::c, 1).param, 1);
    EXPECT_EQ(p.Edit("Edit", 0, 0, 10, &PanelRowsTestRecord::b).param, 2);
    // Two controls of one member share their parameter; a label has none.
    EXPECT_TRUE(p.Bar("Bar", 0, 0, 10, &PanelRowsTestRecord::a).SameParam(p.Edit("Edit", 0, 0, 10, &PanelRowsTestRecord::a)));
    EXPECT_FALSE(p.Bar("Bar", 0, 0, 10, &PanelRowsTestRecord::a).SameParam(p.Edit("Edit", 0, 0, 10, &PanelRowsTestRecord::b)));
    EXPECT_FALSE(PanelLabel("L", 0, 0, 1).HasParam());
    EXPECT_FALSE(PanelLabel("L", 0, 0, 1).SameParam(PanelLabel("M", 0, 0, 1)));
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
        {FxGaussBlur::PanelRows(), keyOf(FxGaussBlur::Params()), "ValueBar", "Sigma"},
        {FxGaussBlurSel::PanelRows(), keyOf(FxGaussBlurSel::Params()), "ThresEdit", "Threshold"},
        {FxUnsharpMask::PanelRows(), keyOf(FxUnsharpMask::Params()), "ValueEdit", "Sigma"},
        {FxEmboss::PanelRows(), keyOf(FxEmboss::Params()), "DirDial", "Direction"},
        {FxBumpMap::PanelRows(), keyOf(FxBumpMap::Params()), "MetallicBox", "Metallic"},
        // The rank filters share the median's rows: first and second have the same places in
        // each filter's table.
        {FxMedian::PanelRows(), keyOf(FxMedian::Params()), "VertEdit", "RadiusY"},
        {FxMedian::PanelRows(), keyOf(FxMaximum::Params()), "HorzBar", "RadiusX"},
        {FxMedian::PanelRows(), keyOf(FxMinimum::Params()), "VertBar", "RadiusY"},
        {FxRemoveSpots::PanelRows(), keyOf(FxRemoveSpots::Params()), "VertBar", "Threshold"},
        {FxBrightContrast::PanelRows(), keyOf(FxBrightContrast::Params()), "GammaBar", "Gamma"},
        {FxBrightContrast::PanelRows(), keyOf(FxBrightContrast::Params()), "BrightEdit", "Brightness"},
        {FxRGB::PanelRows(), keyOf(FxRGB::Params()), "GreenEdit", "Green"},
        {FxHSB::PanelRows(), keyOf(FxHSB::Params()), "SaturationBar", "Saturation"},
        {FxGamma::PanelRows(), keyOf(FxGamma::Params()), "BlueEdit", "Blue"},
        {FxGamma::PanelRows(), keyOf(FxGamma::Params()), "Channels", "Bind"},
    };
    for (const Case& c : cases) {
        bool found = false;
        for (const PanelRow& row : c.rows.rows) {
            if (row.HasParam()) {
                EXPECT_NE(c.key(row.param), nullptr) << c.rows.className << " " << row.name;
            }
            if (std::string(row.name) == c.row) {
                found = true;
                ASSERT_NE(c.key(row.param), nullptr) << c.row;
                EXPECT_EQ(std::string(c.key(row.param)), c.expected) << c.rows.className << " " << c.row;
            }
        }
        EXPECT_TRUE(found) << c.rows.className << " has no row " << c.row;
    }
}

// Rows of members an effect stores itself (the levels' per-channel arrays): each row reaches
// exactly its member's element of the channel asked for, a two-marker row its high member through
// its second name, and nothing else in the record changes. Names of unlisted members, of members
// of another type and elements beyond the array are refused.
TEST(PanelRowsTest, OwnMemberRowsReachTheirElementOnly)
{
    using L = LevelsParams;
    struct Case {
        const char* row;
        bool high;
        std::array<std::int32_t, 4> L::*member; // null: the gamma
    };
    const Case cases[] = {
        {"InLowEdit", false, &L::inLow},    {"InHiEditA", false, &L::inHigh}, {"InBar", false, &L::inLow},
        {"InBar", true, &L::inHigh},        {"OutLowEditA", false, &L::outLow}, {"OutHiEdit", false, &L::outHigh},
        {"OutBar", false, &L::outLow},      {"OutBar", true, &L::outHigh},     {"GammaBar", false, nullptr},
        {"GammaEdit", false, nullptr},
    };
    const auto& list = FxLevelBalance::PanelMembers();
    const auto same = [](const L& a, const L& b) {
        return a.inLow == b.inLow && a.inHigh == b.inHigh && a.outLow == b.outLow && a.outHigh == b.outHigh &&
               a.gamma == b.gamma && a.mode == b.mode;
    };
    for (const Case& c : cases) {
        const PanelRow* row = nullptr;
        for (const PanelRow& r : FxLevelBalance::PanelRows().rows)
            if (std::string(r.name) == c.row)
                row = &r;
        ASSERT_NE(row, nullptr) << c.row;
        const int own = c.high ? row->ownHigh : row->own;
        for (std::size_t element = 0; element < 4; ++element) {
            SCOPED_TRACE(std::string(c.row) + (c.high ? " high" : "") + " element " + std::to_string(element));
            L p;
            L expected;
            if (c.member) {
                PanelOwnValue<std::int32_t>(p, list, own, element) = 77;
                (expected.*c.member)[element] = 77;
            } else {
                PanelOwnValue<double>(p, list, own, element) = 2.5;
                expected.gamma[element] = 2.5;
            }
            EXPECT_TRUE(same(p, expected));
        }
    }
    // The channel selector writes the plain member, whatever the element.
    int channelOwn = -1;
    for (const PanelRow& r : FxLevelBalance::PanelRows().rows)
        if (std::string(r.name) == "Channel")
            channelOwn = r.own;
    L p;
    PanelOwnValue<std::int32_t>(p, list, channelOwn, 3) = 2;
    EXPECT_EQ(p.mode, 2);

    struct Other {
        std::array<std::int32_t, 4> listed{};
        std::array<double, 4> ratios{};
        std::int32_t unlisted = 0;
    };
    const PanelOwnMembers<Other> other{{&Other::listed, &Other::ratios}};
    const PanelOwnRowMaker<Other> o(other);
    EXPECT_EQ(o.Custom("Ratios", 0, 0, 1, 1, &Other::ratios).own, 1);
    EXPECT_THROW(o.Custom("Unlisted", 0, 0, 1, 1, &Other::unlisted), std::logic_error);
    Other q;
    EXPECT_THROW(PanelOwnValue<double>(q, other, 0, 0), std::logic_error);       // ints, asked as doubles
    EXPECT_THROW(PanelOwnValue<std::int32_t>(q, other, 0, 4), std::out_of_range); // beyond the array
    EXPECT_THROW(PanelOwnValue<std::int32_t>(q, other, -1, 0), std::logic_error); // a row with no member
    EXPECT_THROW(PanelOwnValue<std::int32_t>(q, other, 2, 0), std::logic_error);
}

// The blurs' radii: whole numbers in the record from the panel to the pixel loop. A parameter set
// holds them as floats, as sets written before did; a stored float loads as the whole number the
// blur took from it before (trunc(v + 0.001), clamped to the radius range, a non-number the
// default) and is written back as a float of that number.
TEST(PanelRowsTest, BlurRadiiAreWholeNumbersWhileParameterSetsKeepFloats)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::function<std::unique_ptr<LW::Effect>()> make;
        std::function<std::int32_t(LW::Effect&)> radius;
        float stored;
        std::int32_t loaded;
    };
    const auto gauss = [] { return std::make_unique<FxGaussBlur>(); };
    const auto sel = [] { return std::make_unique<FxGaussBlurSel>(); };
    const auto unsharp = [] { return std::make_unique<FxUnsharpMask>(); };
    const auto gaussRadius = [](LW::Effect& fx) { return static_cast<FxGaussBlur&>(fx).Values().radius; };
    const auto selRadius = [](LW::Effect& fx) { return static_cast<FxGaussBlurSel&>(fx).Values().radius; };
    const auto unsharpRadius = [](LW::Effect& fx) { return static_cast<FxUnsharpMask&>(fx).Values().radius; };
    const Case cases[] = {
        {gauss, gaussRadius, 2.0f, 2},      {gauss, gaussRadius, 2.9995f, 3}, {gauss, gaussRadius, 7.9f, 7},
        {gauss, gaussRadius, 0.5f, 1},      {gauss, gaussRadius, 1e9f, 100},  {gauss, gaussRadius, -1e9f, 1},
        {gauss, gaussRadius, kNaN, 2},      {sel, selRadius, 4.5f, 4},        {sel, selRadius, 21.0f, 20},
        {sel, selRadius, kNaN, 4},          {unsharp, unsharpRadius, 2.9995f, 3}, {unsharp, unsharpRadius, 31.0f, 30},
        {unsharp, unsharpRadius, kNaN, 2},
    };
    for (const Case& c : cases) {
        const auto fx = c.make();
        GParamSet set;
        fx->GetParams(set);
        set.SetFloat("Sigma", c.stored);
        fx->SetParams(set);
        EXPECT_EQ(c.radius(*fx), c.loaded) << fx->GetId() << " " << c.stored;
        GParamSet out;
        fx->GetParams(out);
        const GParam* written = out.Find("Sigma");
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(written->GetType(), GParamFloat::kType) << "the set's entry keeps its type";
        float back = 0;
        ASSERT_TRUE(out.GetFloat("Sigma", back));
        EXPECT_EQ(back, static_cast<float>(c.loaded));
        // An entry of another type leaves the radius as it was, as for every parameter.
        GParamSet wrong;
        wrong.SetInt("Sigma", 9);
        fx->SetParams(wrong);
        EXPECT_EQ(c.radius(*fx), c.loaded);
    }
}

} // namespace
