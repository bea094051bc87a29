// The colour page's wheel and the painterly page's presets and bars against effects that record
// their parameter writes; the painterly page takes its effect anew at every use.
#include "document/Effect.h"
#include "kit/ColorPickers.h"
#include "kit/GcButton.h"
#include "kit/GcComboBox.h"
#include "kit/GcTrackBar.h"
#include "libs/GCL/GParamSet.h"
#include "tests/tutor/TutorFixture.h"
#include "tutor/Tutor.h"
#include "tutor/TutorEffectPages.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// An effect whose Int and Float parameters are a map; every SetParams is recorded as the names
// it changed.
class RecordingTutorEffect : public LW::Effect {
public:
    // The maps start empty; a test fills in the names and values the effect is to have. The id is
    // what tells the painterly effect, 47 in these tests, from another one.
    explicit RecordingTutorEffect(EffectId id) : id(id) {}
    EffectId GetId() const override { return id; }
    std::uint16_t GetGroup() const override { return 0; }
    GString GetName() const override { return "Test"; }
    void GetParams(GParamSet& params) const override
    {
        for (const auto& [name, value] : ints)
            params.SetInt(name.c_str(), value);
        for (const auto& [name, value] : floats)
            params.SetFloat(name.c_str(), value);
    }
    // Looks up the names already in the maps and ignores others in the set. Integers come before
    // floats, each in the map's alphabetical order, and each changed name is followed by a space.
    void SetParams(const GParamSet& params) override
    {
        std::string changed;
        for (auto& [name, value] : ints) {
            std::int32_t v = value;
            // A name missing from the set, or sent with the value it already has, is not listed as
            // changed.
            if (params.GetInt(name.c_str(), v) && v != value) {
                value = v;
                changed += name + " ";
            }
        }
        for (auto& [name, value] : floats) {
            float v = value;
            if (params.GetFloat(name.c_str(), v) && v != value) {
                value = v;
                changed += name + " ";
            }
        }
        // Recorded even when nothing changed, as an empty string, so the size of writes is the
        // number of SetParams calls.
        writes.push_back(changed);
    }
    void SetDefaults() override {}
    void OnPanelChanged() override { ++changes; }
    EffectId id;
    std::map<std::string, std::int32_t> ints;
    std::map<std::string, float> floats;
    std::vector<std::string> writes;
    int changes = 0;
};

// Gives each parameter a value derived from base, with density kept within 1 to 40. Base 10 gives
// 10, 11, 11, 12, 13, 14, 15, 16, 17 in the order Positions reads the bars; base 52 gives density
// 52 % 40 + 1 = 13.
std::map<std::string, std::int32_t> TutorPainterlyValues(std::int32_t base)
{
    return {{"PaperRelief", base},      {"BrushDensity", base % 40 + 1}, {"MinSize", base % 100 + 1},
            {"MaxSize", base % 100 + 2}, {"MinOrient", base + 3},         {"MaxOrient", base + 4},
            {"ColorHVar", base + 5},    {"ColorSVar", base + 6},         {"ColorBVar", base + 7}};
}

class TutorEffectPagesTest : public TutorTest {
protected:
    // Builds a new tutor on the given page and returns its dialog as Page, which must be the class
    // belonging to that page number. A later call replaces the tutor, so a reference from an
    // earlier call must not be used after it.
    template <class Page>
    Page& Show(int page)
    {
        m_tutor = std::make_unique<Tutor>(nullptr);
        m_tutor->SetBounds(0, 0, 290, 900);
        m_tutor->SetParentWindow(Form(290, 900));
        m_tutor->ShowPage(page);
        PaintNow();
        auto* shown = dynamic_cast<Page*>(m_tutor->GetPageDialog());
        EXPECT_NE(shown, nullptr);
        // Drops the calls made while the page was built; the tests then see just what their own
        // steps cause.
        host.calls.clear();
        return *shown;
    }
    // The order of the bars matches the list in TutorPainterlyValues, so expected positions can be
    // read off that function.
    static std::vector<int> Positions(const PennoraDlg& page)
    {
        std::vector<int> out;
        for (const GcTrackBar* bar : {page.TbRelief, page.TbDensity, page.TbMinSize, page.TbMaxSize, page.TbMinDir,
                                      page.TbMaxDir, page.TbColVarColor, page.TbColVarSaturation,
                                      page.TbColVarBrightness})
            out.push_back(bar->GetPosition());
        return out;
    }
    void TearDown() override
    {
        // The tutor goes first, while the host is still set and the kit is still up; the base
        // tear-down removes both.
        m_tutor.reset();
        TutorTest::TearDown();
    }
    std::unique_ptr<Tutor> m_tutor;
};

TEST_F(TutorEffectPagesTest, EveryWheelChangeSetsRedGreenAndBlueInOneWrite)
{
    RecordingTutorEffect gamma(9);
    // Gamma is there to be left alone: a change to it would appear among the recorded names.
    gamma.floats = {{"Red", 1.0f}, {"Green", 1.0f}, {"Blue", 1.0f}, {"Gamma", 1.0f}};
    auto& page = Show<OptColorDlg>(3);
    ASSERT_NE(page.GetWheel(), nullptr);
    // The tests call the handler themselves, and calling an empty one would throw.
    ASSERT_TRUE(page.GetWheel()->OnChange);

    // Without an effect on the current layer (or without an active picture) nothing happens.
    page.GetWheel()->SetHSB(0.0f, 1.0f, 1.0f);
    // host.effect is still null here, so the handler has to cope with having no effect.
    page.GetWheel()->OnChange(page.GetWheel());

    // Set after the page was built, so the page has to ask the host for the effect when the wheel
    // changes.
    host.effect = &gamma;
    page.GetWheel()->SetHSB(120.0f, 1.0f, 1.0f);  // pure green
    page.GetWheel()->OnChange(page.GetWheel());
    // Green was already 1 and is therefore not listed. Blue precedes Red because the map is
    // sorted, and the single entry shows that the colours went out in one SetParams.
    EXPECT_EQ(gamma.writes, std::vector<std::string>{"Blue Red "});
    EXPECT_FLOAT_EQ(gamma.floats["Red"], 0.0f);
    EXPECT_FLOAT_EQ(gamma.floats["Green"], 1.0f);
    EXPECT_FLOAT_EQ(gamma.floats["Blue"], 0.0f);
    EXPECT_EQ(gamma.changes, 1);
    // Half saturation at full brightness gives red and green 1 - 0.5 = 0.5, and blue 1.
    page.GetWheel()->SetHSB(240.0f, 0.5f, 1.0f);
    page.GetWheel()->OnChange(page.GetWheel());
    EXPECT_EQ(gamma.writes.size(), 2u);
    EXPECT_FLOAT_EQ(gamma.floats["Blue"], 1.0f);
    EXPECT_FLOAT_EQ(gamma.floats["Red"], 0.5f);
    EXPECT_EQ(gamma.changes, 2);
    // The auto-colour button sends its command.
    host.calls.clear();
    ClickLeft(*page.BtAutoColor, GPoint(5, 5));
    EXPECT_EQ(host.calls, std::vector<std::string>{"command 5"});
}

TEST_F(TutorEffectPagesTest, ThePainterlyPageCopiesThePresetListAndShowsTheEffectsValues)
{
    RecordingTutorEffect painterly(47);
    painterly.ints = TutorPainterlyValues(10);
    // Beyond the bar's range: the bar stops at 359, and that value is sent back to the effect.
    painterly.ints["MaxOrient"] = 400;
    host.effect = &painterly;
    host.hasPresets = true;
    host.presetItems = "Aquarel\r\nOlieverf\r\nPastel\r\nSchets";
    host.presetSelected = 1;
    auto& page = Show<PennoraDlg>(12);
    // A bar already at the effect's value is not touched: the density bar starts at 40.
    painterly.ints["BrushDensity"] = 40;

    page.SetEffect(&painterly);
    // The page's list ends every line with a line break, the last one too, which the host's text
    // lacks.
    EXPECT_EQ(std::string(page.CbPreset->GetItemsText().c_str()), "Aquarel\r\nOlieverf\r\nPastel\r\nSchets\r\n");
    EXPECT_EQ(page.CbPreset->GetItemIndex(), 1);
    EXPECT_EQ(Positions(page), (std::vector<int>{10, 40, 11, 12, 13, 359, 15, 16, 17}));
    // No preset is loaded; each moved bar sends its value, the clamped one too; the density bar
    // sends nothing.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"param 8 10", "param 10 11", "param 11 12", "param 12 13",
                                                    "param 13 359", "param 14 15", "param 15 16", "param 16 17"}));
}

TEST_F(TutorEffectPagesTest, ChoosingAPresetLoadsItAndMovesTheBars)
{
    RecordingTutorEffect painterly(47);
    painterly.ints = TutorPainterlyValues(10);
    host.effect = &painterly;
    host.hasPresets = true;
    host.presetItems = "Aquarel\r\nOlieverf\r\nPastel";
    host.presetSelected = 0;
    // Plays the part of the preset being loaded: the host calls this after recording the choice,
    // so preset 2 gives the effect the values of base 52 before the page reads them.
    host.onChoosePreset = [&](int index) { painterly.ints = TutorPainterlyValues(50 + index); };
    auto& page = Show<PennoraDlg>(12);
    page.SetEffect(&painterly);
    // Showing the effect has sent parameters of its own; without this the first call below would
    // not be the preset.
    host.calls.clear();

    page.CbPreset->SetItemIndex(2, true);
    // The page is checked after the message queue has been emptied, so that work posted by the
    // choice is done.
    PumpMessages();
    ASSERT_FALSE(host.calls.empty());
    // The preset must be loaded before a moved bar sends its value.
    EXPECT_EQ(host.calls.front(), "preset 2");
    EXPECT_EQ(host.presetSelected, 2);
    // From base 52: relief 52, density 13, then 53 to 59.
    EXPECT_EQ(Positions(page), (std::vector<int>{52, 13, 53, 54, 55, 56, 57, 58, 59}));
}

// The effect session above the page was cancelled, deleting its effect: the current layer has no
// painterly effect, so a preset choice and a bar update do nothing (the page kept no pointer).
TEST_F(TutorEffectPagesTest, ThePainterlyPageDoesNothingOnceItsEffectIsGone)
{
    const struct {
        const char* name;
        EffectId id;
        bool present;
    } cases[] = {{"no effect", 0, false}, {"another effect", 9, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Held by pointer so that it can be deleted while the page that showed it stays open.
        auto painterly = std::make_unique<RecordingTutorEffect>(47);
        painterly->ints = TutorPainterlyValues(10);
        host.effect = painterly.get();
        host.hasPresets = true;
        host.presetItems = "Aquarel\r\nOlieverf\r\nPastel";
        host.presetSelected = 0;
        auto& page = Show<PennoraDlg>(12);
        page.SetEffect(painterly.get());
        const std::vector<int> shown = Positions(page);
        // From here until host.effect is set again, the host still points at the deleted effect,
        // so nothing in between may make the page or the host use it.
        painterly.reset();
        RecordingTutorEffect other(c.id);
        // The other effect has all the painterly names with different values, so the page can tell
        // it apart only by its id; bars that followed it would move to the values of base 90.
        other.ints = TutorPainterlyValues(90);
        host.effect = c.present ? &other : nullptr;
        host.calls.clear();
        page.CbPreset->SetItemIndex(2, true);
        PumpMessages();
        page.UpdateBars();
        // Not even the preset choice reaches the host, although the box itself was changed.
        EXPECT_TRUE(host.calls.empty());
        EXPECT_EQ(Positions(page), shown);
        EXPECT_TRUE(other.writes.empty());
    }
}

} // namespace
