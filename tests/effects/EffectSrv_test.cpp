/*
 * Tests how effects are found and created by number, and how ViewEffect runs one of them on a
 * picture. The table kMade holds the expected identity of each effect; the first test creates them
 * from it and then probes the remaining numbers up to 255. TestRegistry installs its EffectSrv as
 * the document's factory, which is how LW::CreateEffect reaches it, and it is declared ahead of
 * the effects so that it is destroyed after them. The rendering test takes its expected bytes from
 * FxBrightContrast::BuildTable instead of from a stored picture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "effects/EffectTable.h"
#include "effects/FxBrightContrast.h"
#include "effects/ViewEffect.h"
#include "libs/GCL/GParamSet.h"
#include "tests/document/FakeEffect.h"
#include "tests/effects/EffectTestSupport.h"

namespace {

using efftest::At;
using efftest::RandomMap;
using efftest::TestRegistry;

// One expected row. Only the id is unique: 13 and 57 share both name and group. Group and hidden
// are independent, as 34 and 36 both have group 0 but only 34 is hidden.
struct Made {
    EffectId id;
    std::uint16_t group;
    const char* name;
    bool hidden;
};

// The effects whose classes exist; each later effect joins this list.
const Made kMade[] = {
    {0, 1000, "Negatief", false},
    {1, 1100, "RGB<->GBR", false},
    {2, 1100, "RGB<->BRG", false},
    {3, 1100, "Groen<->Blauw", false},
    {4, 1100, "Rood<->Groen", false},
    {5, 1100, "Rood<->Blauw", false},
    {6, 1000, "Helderheid/contrast", false},
    {7, 1000, "Rood/Groen/Blauw", false},
    {8, 1000, "Schaduw/intensiteit/helderheid", false},
    {9, 1000, "Gammacorrectie", false},
    {10, 1000, "Waarde beperken", false},
    {11, 1000, "Poster", false},
    {12, 5000, "Masker onscherp", false},
    {13, 5000, "Verscherpen", false},
    {14, 12000, "Gaussiaanse vervaging (intelligent)", false},
    {15, 12000, "Soft-focuseffect", false},
    {16, 12000, "Bewegingsvervaging", false},
    {17, 12000, "Camerazoom", false},
    {18, 12000, "Rotatie", false},
    {19, 7000, "Mediaan", false},
    {20, 7000, "Maximum", false},
    {21, 7000, "Minimum", false},
    {22, 7000, "Vlekken verwijderen", false},
    {23, 7000, "Ruis toevoegen", false},
    {24, 7000, "Verstrooien", false},
    {25, 10000, "Deuk/bult", false},
    {26, 10000, "Kromtrekken", false},
    {27, 10000, "Concentrische golven", false},
    {28, 10000, "Gelijkmatige golven", false},
    {29, 6000, "Randen zoeken", false},
    {30, 11000, "De-interlace", false},
    {31, 6000, "Reliëf", false},
    {32, 9000, "Mozaïek", false},
    {33, 12000, "Gaussiaanse vervaging", false},
    {34, 0, "Klonen", true},
    {35, 14000, "Gebruikersfilter", false},
    {36, 0, "Verf", false},
    {37, 14000, "Omdraaien", false},
    {38, 1000, "Rode ogen verwijderen", true},
    {39, 1000, "Schaduwcurve", false},
    {40, 1000, "Kleur met verloop", false},
    {41, 1000, "Kleurbalans", false},
    {42, 1000, "Compensatielaag", false},
    {44, 6000, "Bumpmap", false},
    {45, 14000, "Markeren", false},
    {46, 6000, "Bosseleren", false},
    {47, 2000, "Schilderij", false},
    {50, 10000, "Perspectief", false},
    {51, 1000, "Tint", false},
    {53, 7000, "Ruisonderdrukking", false},
    {54, 7000, "Ruisonderdrukking (selectief)", false},
    {55, 10000, "Bol-/Holvervorming", false},
    {56, 1000, "Kleurafwijking", false},
    {57, 5000, "Verscherpen", false},
};

TEST(EffectSrvTest, CreatesEveryEffectWhoseClassExistsWithItsIdentity)
{
    ProgramStrings strings;
    TestRegistry registry;
    // Collects the ids that were created, so that the loop over all 256 numbers knows which ones
    // must give null.
    std::set<int> made;
    for (const Made& m : kMade) {
        std::unique_ptr<LW::Effect> fx(registry.srv.CreateEffect(m.id, -1));
        // Fatal, because the checks after it dereference the effect.
        ASSERT_NE(fx, nullptr) << int(m.id);
        EXPECT_EQ(fx->GetId(), m.id);
        EXPECT_EQ(fx->GetGroup(), m.group) << int(m.id);
        EXPECT_EQ(fx->GetName(), GString(m.name)) << int(m.id);
        EXPECT_EQ(fx->IsHidden(), m.hidden) << int(m.id);
        made.insert(m.id);
    }
    // Every other number gives null, with or without a preset: the unassigned ones, those above
    // 57 and those whose classes come later.
    for (int id = 0; id < 256; ++id) {
        if (made.count(id))
            continue;
        EXPECT_EQ(registry.srv.CreateEffect(static_cast<EffectId>(id), -1), nullptr) << id;
        EXPECT_EQ(registry.srv.CreateEffect(static_cast<EffectId>(id), 0), nullptr) << id;
    }
    // The gaps in the table: 0 to 57 are 58 numbers and kMade has 54 rows, which leaves these four
    // without a registry entry.
    for (int id : {43, 48, 49, 52})
        EXPECT_EQ(FindEffectEntry(static_cast<EffectId>(id)), nullptr);
    EXPECT_NE(FindEffectEntry(13), nullptr);
    EXPECT_EQ(registry.srv.GetPluginName(0), GString());
}

TEST(EffectSrvTest, APresetIsAppliedToTheNewEffect)
{
    TestRegistry registry;
    // Goes through the document's free function, so this also covers the installed factory. The
    // second argument is the preset's number and -1 asks for none; the neutral effect below shows
    // that the brightness of 7 comes from the preset and not from the constructor.
    std::unique_ptr<LW::Effect> fx(LW::CreateEffect(6, 0));
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(static_cast<FxBrightContrast&>(*fx).Values().brightness, 7);
    std::unique_ptr<LW::Effect> plain(LW::CreateEffect(6, -1));
    EXPECT_TRUE(plain->IsNeutral());
}

TEST(EffectSrvTest, TheRegistryOrderListsFiftyThreeAssignedEffectsWithoutSharpen)
{
    TestRegistry registry;
    const auto order = registry.srv.GetEffectList();
    // The sequence matters as well as the membership: the vectors are compared element by element,
    // so moving an entry in the registry fails the test.
    const std::vector<EffectId> expected{23, 47, 55, 57, 15, 6,  44, 56, 34, 41, 40, 51, 35, 27, 30, 25, 29, 46,
                                         37, 3,  9,  33, 14, 45, 8,  42, 20, 19, 21, 16, 0,  53, 54, 36, 50, 32,
                                         28, 11, 24, 38, 22, 5,  4,  31, 7,  2,  1,  18, 10, 39, 26, 12, 17};
    EXPECT_EQ(std::vector<EffectId>(order.begin(), order.end()), expected);
    for (EffectId id : order)
        EXPECT_NE(FindEffectEntry(id), nullptr) << int(id);
    int assigned = 0;
    for (int id = 0; id < 256; ++id)
        assigned += FindEffectEntry(static_cast<EffectId>(id)) != nullptr;
    EXPECT_EQ(assigned, 54); // the 53 of the list and 13
}

TEST(ViewEffectTest, AnUnknownIdGivesAViewEffectWithoutEffect)
{
    TestRegistry registry;
    // Starts as the opposite of the expected result, so the check passes only if the constructor
    // writes the flag.
    bool made = true;
    ViewEffect view(43, GRect(0, 0, 5, 5), made);
    EXPECT_FALSE(made);
    EXPECT_EQ(view.GetEffect(), nullptr);
    PixMapARGB32 map(GSize(2, 2));
    EXPECT_FALSE(view.Render(GRect(0, 0, 2, 2), map));
}

TEST(ViewEffectTest, RendersInPlaceOnlyInsideTheMap)
{
    TestRegistry registry;
    bool made = false;
    // This rectangle covers x 1 to 2 and y 2 to 3. The area rendered below lies wholly outside it,
    // which shows that Render goes by the rectangle passed to it.
    ViewEffect view(6, GRect(1, 2, 3, 4), made);
    ASSERT_TRUE(made);
    GRect r;
    view.GetRect(r);
    EXPECT_EQ(r, GRect(1, 2, 3, 4));
    // The crop tool darkens with Brightness -70 set through a parameter set.
    GParamSet params;
    // The current parameters are read first, so the set handed back differs from the effect's own
    // only in the brightness.
    view.GetEffect()->GetParams(params);
    params.SetInt("Brightness", -70);
    view.GetEffect()->SetParams(params);

    std::uint8_t darker[256];
    FxBrightContrast::BuildTable({0, -70, 1.0f}, darker);
    // A fixed point for the table itself: 200 - 70 = 130. Without it the pixel checks would only
    // compare two uses of the same code.
    EXPECT_EQ(darker[200], 130);
    const auto original = RandomMap(6, 4, 11);
    PixMapARGB32 map(*original);
    EXPECT_TRUE(view.Render(GRect(3, 3, 3, 9), map)); // empty
    EXPECT_TRUE(efftest::SameBytes(map, *original));
    // Reaches past the top and right edges of the 6 by 4 map. Clipped, it leaves x 4 to 5 and y 0
    // to 1, so four pixels change.
    EXPECT_TRUE(view.Render(GRect(4, -2, 10, 2), map));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const std::uint32_t before = At(*original, x, y), after = At(map, x, y);
            if (x >= 4 && y < 2) {
                EXPECT_EQ(after & 0xFF, darker[before & 0xFF]);
                EXPECT_EQ(after >> 16 & 0xFF, darker[before >> 16 & 0xFF]);
                EXPECT_EQ(after >> 24, before >> 24);
            } else {
                EXPECT_EQ(after, before) << x << "," << y;
            }
        }
}

} // namespace
