/*
 * Tests the environment through which effects ask for colours, gradients, display tables, progress
 * and strings. EffectEnvStd is handed no fake: constructing one is enough, and the call finds the
 * one alive at that moment. With no host alive, the colour calls leave their input unchanged and
 * the display tables are the identity, so the scope of each fake is part of the test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "document/EffectEnv.h"
#include "tests/document/FakeEffect.h"
#include "tests/document/ProgressFake.h"

namespace {

TEST(EffectEnvTest, PickColorSwapsRedAndBlueForTheDialogAndAnswersOpaqueOnOk)
{
    struct Case {
        bool ok;
        std::uint32_t color;
        std::uint32_t answer; // the dialog's chosen colour reference
        std::uint32_t expected;
    };
    const Case cases[] = {
        {false, 0x00123456u, 0x00ABCDEFu, 0x00123456u}, // cancelled: unchanged, alpha 0 kept
        {true, 0x00123456u, 0x00563412u, 0xFF123456u},  // confirmed without change: alpha 0xFF
        {true, 0x80112233u, 0x00CCBBAAu, 0xFFAABBCCu},
    };
    for (const Case& c : cases) {
        FakeEffectHost host;
        host.colorDialogOk = c.ok;
        host.colorAnswer = c.answer;
        EffectEnvStd env;
        EXPECT_EQ(env.PickColor(c.color), c.expected);
        ASSERT_EQ(host.colorDialogs.size(), 1u);
        // The dialog takes red in the low byte and no alpha, so 0x80112233 arrives as 0x00332211.
        // Swapped back, the answer 0x00CCBBAA becomes 0xAABBCC and gets alpha 0xFF.
        EXPECT_EQ(host.colorDialogs[0], ((c.color & 0xFF) << 16) | (c.color & 0xFF00) | ((c.color >> 16) & 0xFF));
    }
    EffectEnvStd alone;
    EXPECT_EQ(alone.PickColor(0x01020304u), 0x01020304u);
}

TEST(EffectEnvTest, PickGradientSamplesTheChosenGradientOrLeavesTheColours)
{
    std::vector<int> positions;
    FakeGradient gradient([&](int from, int to, int pos) {
        EXPECT_EQ(from, 0);
        EXPECT_EQ(to, 65535);
        positions.push_back(pos);
        return static_cast<std::uint32_t>(pos) * 3u;
    });
    std::uint32_t colors[256];
    for (int i = 0; i < 256; ++i)
        colors[i] = 7;
    EffectEnvStd env;
    {
        FakeEffectHost host; // cancelled
        env.PickGradient(colors);
        EXPECT_EQ(host.gradientDialogs, 1);
        for (std::uint32_t c : colors)
            ASSERT_EQ(c, 7u);
        host.gradientAnswer = &gradient;
        env.PickGradient(colors);
    }
    ASSERT_EQ(positions.size(), 256u);
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(positions.back(), 65535);
    // The 256 positions lie 257 apart, as 255 * 257 = 65535, so both ends are sampled exactly. The
    // fake answers three times the position.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(colors[i], static_cast<std::uint32_t>(i * 257 * 3));
    env.PickGradient(colors); // no host: left alone
    EXPECT_EQ(colors[1], 257u * 3);
}

TEST(EffectEnvTest, DisplayTablesComeFromTheHostOrAreTheIdentity)
{
    EffectEnvStd env;
    const std::uint8_t* identity = env.GetDisplayTables();
    for (int i = 0; i < 768; ++i)
        ASSERT_EQ(identity[i], i % 256);
    std::uint8_t mine[768] = {};
    // The host is younger than env, so it is looked up at the call, and its table is passed on
    // without a copy.
    FakeEffectHost host;
    host.displayTables = mine;
    EXPECT_EQ(env.GetDisplayTables(), mine);
}

TEST(EffectEnvTest, ProgressReachesTheMainDisplayUntilReportingStops)
{
    ProgressFake progress;
    EffectEnvStd env;
    env.Progress(3, 10);
    env.StopReporting();
    env.Progress(5, 10);
    EXPECT_FALSE(env.IsReporting());
    EXPECT_EQ(progress.calls, (std::vector<std::pair<int, int>>{{3, 10}}));
}

TEST(EffectEnvTest, LoadStringCopiesIntoOneSharedBuffer)
{
    ProgramStrings strings;
    EffectEnvStd env;
    const char* a = env.LoadString(49567);
    EXPECT_STREQ(a, "Achtergrond");
    // This call overwrites the text behind a, so a caller must use or copy a string before loading
    // the next.
    const char* b = env.LoadString(49816);
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a, "Object");
}

} // namespace
