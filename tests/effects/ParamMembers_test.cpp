// Parameter records' members by their places: a table's entries in table order and the members an
// effect stores itself; the blurs' radii are whole numbers in the record while parameter sets keep
// holding them as the floats they were written as.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "effects/FxGaussBlur.h"
#include "effects/FxGaussBlurSel.h"
#include "effects/FxLevelBalance.h"
#include "effects/FxUnsharpMask.h"
#include "effects/OwnParams.h"
#include "libs/GCL/GParamSet.h"

namespace {

struct ParamMembersTestRecord {
    std::int32_t a = 0;
    float b = 0;
    bool c = false;
    std::int32_t notInTable = 0;
};

const ParamTable<ParamMembersTestRecord> kParamMembersTestTable{
    .params = {{.key = "A", .field = &ParamMembersTestRecord::a, .defaultValue = 0, .panelMin = 0, .panelMax = 9,
                .record = {}, .clamped = false, .neutral = std::nullopt},
               {.key = "C", .field = &ParamMembersTestRecord::c, .defaultValue = 0, .panelMin = 0, .panelMax = 1,
                .record = {}, .clamped = false, .neutral = std::nullopt},
               {.key = "B", .field = &ParamMembersTestRecord::b, .defaultValue = 0, .panelMin = 0, .panelMax = 9,
                .record = {}, .clamped = false, .neutral = std::nullopt}},
    .presets = {},
};

// A table names its entries by the record's members: their places are the table's order, whatever
// the members' order in the record; a member the table has no entry for is refused.
TEST(ParamMembersTest, TablePlacesFollowTheTableOrder)
{
    using R = ParamMembersTestRecord;
    EXPECT_EQ(kParamMembersTestTable.IndexOf(&R::a), 0);
    EXPECT_EQ(kParamMembersTestTable.IndexOf(&R::c), 1);
    EXPECT_EQ(kParamMembersTestTable.IndexOf(&R::b), 2);
    EXPECT_THROW(kParamMembersTestTable.IndexOf(&R::notInTable), std::logic_error);
}

// The members the levels store themselves: each place of the list reaches exactly its member's
// element of the channel asked for, the channel selector its plain member whatever the element,
// and nothing else in the record changes. Unlisted members, members of another type, elements
// beyond the array and places outside the list are refused.
TEST(ParamMembersTest, OwnMembersReachTheirElementOnly)
{
    using L = LevelsParams;
    const auto& list = FxLevelBalance::PanelMembers();
    const auto same = [](const L& a, const L& b) {
        return a.inLow == b.inLow && a.inHigh == b.inHigh && a.outLow == b.outLow && a.outHigh == b.outHigh &&
               a.gamma == b.gamma && a.mode == b.mode;
    };
    std::array<std::int32_t, 4> L::* const arrays[] = {&L::inLow, &L::inHigh, &L::outLow, &L::outHigh};
    for (const auto member : arrays) {
        const int own = list.IndexOf(member);
        for (std::size_t element = 0; element < 4; ++element) {
            SCOPED_TRACE("place " + std::to_string(own) + " element " + std::to_string(element));
            L p;
            L expected;
            OwnParamValue<std::int32_t>(p, list, own, element) = 77;
            (expected.*member)[element] = 77;
            EXPECT_TRUE(same(p, expected));
        }
    }
    for (std::size_t element = 0; element < 4; ++element) {
        L p;
        L expected;
        OwnParamValue<double>(p, list, list.IndexOf(&L::gamma), element) = 2.5;
        expected.gamma[element] = 2.5;
        EXPECT_TRUE(same(p, expected)) << element;
    }
    L p;
    OwnParamValue<std::int32_t>(p, list, list.IndexOf(&L::mode), 3) = 2;
    EXPECT_EQ(p.mode, 2);

    struct Other {
        std::array<std::int32_t, 4> listed{};
        std::array<double, 4> ratios{};
        std::int32_t unlisted = 0;
    };
    const OwnParamMembers<Other> other{{&Other::listed, &Other::ratios}};
    EXPECT_EQ(other.IndexOf(&Other::ratios), 1);
    EXPECT_THROW(other.IndexOf(&Other::unlisted), std::logic_error);
    Other q;
    EXPECT_THROW(OwnParamValue<double>(q, other, 0, 0), std::logic_error);       // ints, asked as doubles
    EXPECT_THROW(OwnParamValue<std::int32_t>(q, other, 0, 4), std::out_of_range); // beyond the array
    EXPECT_THROW(OwnParamValue<std::int32_t>(q, other, -1, 0), std::logic_error); // no place
    EXPECT_THROW(OwnParamValue<std::int32_t>(q, other, 2, 0), std::logic_error);
}

// The blurs' radii: whole numbers in the record from the panel to the pixel loop. A parameter set
// holds them as floats, as sets written before did; a stored float loads as the whole number the
// blur took from it before (trunc(v + 0.001), clamped to the radius range, a non-number the
// default) and is written back as a float of that number.
TEST(ParamMembersTest, BlurRadiiAreWholeNumbersWhileParameterSetsKeepFloats)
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
