// The highlight presets file: its layout, truncated and foreign files, bounded names, and two
// lists editing one file without losing each other's presets.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "effects/BevelPresets.h"
#include "effects/FxHighlight.h"
#include "libs/GCL/GMemStream.h"
#include "tests/effects/FxDataTestSupport.h"

namespace {

using fxtest::Bytes;

// Builds a preset from only the fields the tests vary and leaves the rest at BevelPreset's own
// defaults. The layout test relies on that: it expects Edge to be 1 although it is not set here.
// The three bytes of the colour differ, so a swapped byte order shows.
BevelPreset Named(const char* name, std::int32_t width, std::uint8_t userDefined = 1)
{
    BevelPreset p;
    p.name = name;
    p.bevelW = width;
    p.color = 0x00ABCDEF;
    p.userDefined = userDefined;
    return p;
}

// Reads straight from memory, so damaged files can be tried without touching the disk.
std::vector<BevelPreset> Parse(const Bytes& bytes)
{
    GMemStream stream(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return bevel::ReadPresets(stream);
}

TEST(BevelPresetsTest, TheFileHoldsMagicCountAndBlocksOf108Bytes)
{
    const std::vector<BevelPreset> presets{Named("Een", 3), Named("Twee", 4, 0)};
    const Bytes bytes = bevel::EncodePresets(presets);
    // Four bytes of magic and four of count come before the blocks: 8 + 2 * 108 = 224.
    ASSERT_EQ(bytes.size(), 8u + 2 * 108);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "BEV1");
    EXPECT_EQ(bytes[4], 2);
    EXPECT_EQ(bytes[8 + 4], 3);                        // BevelW
    EXPECT_EQ(bytes[8 + 32], 0xEF);                    // Color, low byte first
    // Building the string from a pointer stops at the first zero byte, so this also checks that
    // the name is terminated.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[8 + 40])), "Een");
    EXPECT_EQ(bytes[8 + 104], 1);                      // Edge
    EXPECT_EQ(bytes[8 + 108 + 105], 0);                // Userdefined of the second
    EXPECT_EQ(bytes[8 + 106], 0);
    EXPECT_EQ(bytes[8 + 107], 0);
    const auto back = Parse(bytes);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(back[0] == presets[0]);
    EXPECT_TRUE(back[1] == presets[1]);
}

TEST(BevelPresetsTest, ForeignShortAndLyingFilesGiveWhatTheyHold)
{
    const Bytes good = bevel::EncodePresets({Named("a", 1), Named("b", 2), Named("c", 3)});
    struct Case {
        const char* what;
        Bytes bytes;
        std::size_t presets;
    };
    // Each variant changes one header byte of a valid file of three presets, so the result depends
    // on that byte alone.
    Bytes magic = good;
    magic[3] = '2';
    Bytes lyingCount = good;
    lyingCount[7] = 0xFF; // far more than the file holds
    Bytes fewer = good;
    fewer[4] = 1;
    // A block counts once its first 106 bytes are there, up to and including Userdefined at offset
    // 105. The cut file ends after 105 bytes of its second block and gives one preset; the file
    // without its last two bytes still gives three. The count can only lower the number, never
    // raise it above what the data holds.
    const Case cases[] = {
        {"empty", {}, 0},
        {"another magic", magic, 0},
        {"no count", Bytes(good.begin(), good.begin() + 6), 0},
        {"a block cut short", Bytes(good.begin(), good.begin() + 8 + 108 + 105), 1},
        // The two zero bytes after the last block may be missing.
        {"last pad missing", Bytes(good.begin(), good.end() - 2), 3},
        {"count beyond the data", lyingCount, 3},
        {"count below the data", fewer, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.bytes).size(), c.presets) << c.what;
}

TEST(BevelPresetsTest, ANameWithoutItsZeroByteEndsWithinItsField)
{
    Bytes bytes = bevel::EncodePresets({Named("x", 1)});
    // Fills the whole 64-byte name field, offsets 40 to 103 of the block, and stops just before
    // Edge at 104. Reading must then stop at 63 characters.
    std::fill(bytes.begin() + 8 + 40, bytes.begin() + 8 + 104, 'n');
    const auto back = Parse(bytes);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].name.GetLength(), 63);
    // Written back, the name keeps its zero byte.
    const Bytes again = bevel::EncodePresets(back);
    EXPECT_EQ(again[8 + 103], 0);
}

TEST(BevelPresetsTest, TwoListsOnOneFileKeepEachOthersPresets)
{
    fxtest::Folder folder;
    const GFileName file = folder.Windows() + "fx\\bevel1.dat";
    // Both lists load before the file exists, so neither learns of the other's presets from this
    // first load.
    BevelPresetList a(file), b(file);
    a.Load();
    b.Load();
    EXPECT_EQ(a.GetCount(), 0); // no file yet
    EXPECT_EQ(a.Append(Named("van a", 5)), 0); // the folder is made
    // Index 1 from a list that loaded empty shows that Append takes in what the file holds by now.
    EXPECT_EQ(b.Append(Named("van b", 6)), 1);
    EXPECT_EQ(a.Append(Named("van b", 7)), 2); // names may repeat
    BevelPresetList fresh(file);
    fresh.Load();
    ASSERT_EQ(fresh.GetCount(), 3);
    EXPECT_EQ(fresh.Get(0).name, GString("van a"));
    EXPECT_EQ(fresh.Get(1).bevelW, 6);
    EXPECT_EQ(fresh.Get(2).bevelW, 7);
    // b's entry 1 is found again in the file, whatever a did meanwhile.
    ASSERT_TRUE(b.Delete(1));
    fresh.Load();
    ASSERT_EQ(fresh.GetCount(), 2);
    // Two presets were named "van b"; width 7 remaining shows that the one of width 6 was removed.
    EXPECT_EQ(fresh.Get(1).bevelW, 7);
}

TEST(BevelPresetsTest, PresetsWithoutUserdefinedCannotBeDeletedNorThoseSavedRightAfterChoosingThem)
{
    fxtest::Folder folder;
    BevelPresetList list(folder.Windows() + "fx\\bevel1.dat");
    list.Append(Named("fabriek", 9, 0));
    EXPECT_FALSE(list.CanDelete(0));
    EXPECT_FALSE(list.Delete(0));
    // The list holds one preset, so 1 and -1 are just outside it on either side.
    EXPECT_FALSE(list.CanDelete(1));
    EXPECT_FALSE(list.CanDelete(-1));
    FxHighlight fx(folder.Windows());
    // Passing through the effect and taking a new name does not make a factory preset deletable.
    fx.FromPreset(list.Get(0));
    BevelPreset saved;
    fx.ToPreset(saved);
    saved.name = "mijn variant";
    const int at = list.Append(saved);
    EXPECT_FALSE(list.CanDelete(at));
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(BevelPresetsTest, AFailedWriteLeavesTheOldFile)
{
    fxtest::Folder folder;
    folder.Write("fx/bevel1.dat/blocker", Bytes{1}); // a folder where the file should be
    BevelPresetList list(folder.Windows() + "fx\\bevel1.dat");
    list.Append(Named("x", 1));
    EXPECT_EQ(list.GetCount(), 1); // the list stays as edited
    EXPECT_FALSE(list.Save());
    EXPECT_EQ(folder.Read("fx/bevel1.dat/blocker"), Bytes{1});
    // The only entry allowed is the blocking folder itself.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Host("fx")))
        EXPECT_EQ(entry.path().filename(), "bevel1.dat"); // no temporary file left behind
}

TEST(BevelPresetsTest, TheGeneratedFileHoldsFactoryAndUserPresets)
{
    FxHighlight fx(fxtest::BuiltProgramFolder());
    BevelPresetList list(fx.GetPresetFile());
    list.Load();
    ASSERT_EQ(list.GetCount(), 8);
    EXPECT_EQ(list.Get(0).name, GString("Standaard"));
    int fixed = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        // Adds 1 for each preset that cannot be deleted: five of the eight, leaving three user
        // presets.
        fixed += !list.CanDelete(i);
        fx.FromPreset(list.Get(i));
        EXPECT_EQ(fx.GetPresetName(), list.Get(i).name);
    }
    EXPECT_EQ(fixed, 5);
}

} // namespace
