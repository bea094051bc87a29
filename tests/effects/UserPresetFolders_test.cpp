// Presets that come with the program and presets the user saves: the highlight and painterly
// effects read the program folder's presets until the user has changed them, then the user's own
// copy, and never write into the program folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effects/BevelPresets.h"
#include "effects/EffectSrv.h"
#include "effects/FxHighlight.h"
#include "effects/FxPennora.h"
#include "effects/PennoraPresets.h"
#include "libs/GCL/GResource.h"
#include "tests/effects/FxDataTestSupport.h"

namespace {

using fxtest::Bytes;

BevelPreset UserFolderBevel(const char* name, std::int32_t width, std::uint8_t userDefined = 1)
{
    BevelPreset p;
    p.name = name;
    p.bevelW = width;
    p.userDefined = userDefined;
    return p;
}

std::vector<std::string> UserFolderBevelNames(const BevelPresetList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.emplace_back(list.Get(i).name.c_str());
    return names;
}

TEST(UserPresetFoldersTest, TheBevelListReadsTheDeliveredFileUntilTheUsersOwnExists)
{
    fxtest::Folder program, user;
    const Bytes delivered = bevel::EncodePresets({UserFolderBevel("Vast", 5, 0), UserFolderBevel("Los", 6)});
    program.Write("fx/bevel1.dat", delivered);
    const GFileName userFile = user.Windows() + "fx\\bevel1.dat";
    const GFileName deliveredFile = program.Windows() + "fx\\bevel1.dat";

    BevelPresetList list(userFile, deliveredFile);
    list.Load();
    EXPECT_EQ(UserFolderBevelNames(list), (std::vector<std::string>{"Vast", "Los"}));
    EXPECT_FALSE(user.Exists("fx/bevel1.dat"));

    // The first change writes the user's file: the delivered presets with the change.
    EXPECT_EQ(list.Append(UserFolderBevel("Eigen", 9)), 2);
    EXPECT_EQ(user.Read("fx/bevel1.dat"),
              bevel::EncodePresets({UserFolderBevel("Vast", 5, 0), UserFolderBevel("Los", 6), UserFolderBevel("Eigen", 9)}));
    EXPECT_EQ(program.Read("fx/bevel1.dat"), delivered);

    // From then on the user's file is the list, a delivered preset deleted included.
    BevelPresetList other(userFile, deliveredFile);
    other.Load();
    ASSERT_TRUE(other.Delete(1));
    list.Load();
    EXPECT_EQ(UserFolderBevelNames(list), (std::vector<std::string>{"Vast", "Eigen"}));
    EXPECT_EQ(program.Read("fx/bevel1.dat"), delivered);

    // Without a delivered file the list is its one file, as before.
    BevelPresetList single(deliveredFile);
    single.Load();
    EXPECT_EQ(UserFolderBevelNames(single), (std::vector<std::string>{"Vast", "Los"}));
}

TEST(UserPresetFoldersTest, ThePainterlyListCopiesTheDeliveredPresetsIntoTheUsersFolderAtTheFirstChange)
{
    fxtest::Folder program, user;
    Bytes preset{'P', 'N', 'R', 'A'};
    preset.resize(632, 0);
    program.Write("fx/pnr_presets/Beta", preset);
    program.Write("fx/pnr_presets/alfa", preset);
    program.Write("fx/pnr_presets/.verborgen", preset);
    program.Write("fx/pnr_presets/Map/binnen", preset);

    FxPennora fx(program.Windows(), user.Windows());
    PennoraPresetList& list = fx.GetPresetList();
    EXPECT_EQ(std::string(list.PresetFolder().c_str()), std::string((program.Windows() + "fx\\pnr_presets\\").c_str()));
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(std::string(list.GetName(0).c_str()), "alfa");

    ASSERT_EQ(list.Save(fx, GString("Gamma")), PennoraPresetList::SaveResult::Saved);
    EXPECT_EQ(std::string(list.PresetFolder().c_str()), std::string((user.Windows() + "fx\\pnr_presets\\").c_str()));
    EXPECT_EQ(user.Read("fx/pnr_presets/Beta"), preset);
    EXPECT_EQ(user.Read("fx/pnr_presets/alfa"), preset);
    EXPECT_FALSE(user.Exists("fx/pnr_presets/.verborgen"));
    EXPECT_FALSE(user.Exists("fx/pnr_presets/Map"));
    EXPECT_FALSE(program.Exists("fx/pnr_presets/Gamma"));
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetSelected(), 2);

    // An existing name is one of either folder; deleting a delivered preset leaves the program's
    // file.
    EXPECT_EQ(list.Save(fx, GString("BETA")), PennoraPresetList::SaveResult::Exists);
    list.SetSelected(1);
    ASSERT_TRUE(list.DeleteSelected(fx));
    EXPECT_TRUE(program.Exists("fx/pnr_presets/Beta"));
    EXPECT_FALSE(user.Exists("fx/pnr_presets/Beta"));
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(UserPresetFoldersTest, TheEffectTableGivesBothEffectsTheUsersOwnFolder)
{
    fxtest::Folder program;
    EffectSrv effects(program.Windows());
    std::unique_ptr<LW::Effect> highlight(effects.CreateEffect(45, -1));
    auto* fx = dynamic_cast<FxHighlight*>(highlight.get());
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(std::string(fx->GetPresetFile().c_str()), std::string((GetUserDataFolder() + "fx\\bevel1.dat").c_str()));
    EXPECT_EQ(std::string(fx->GetDeliveredPresetFile().c_str()), std::string((program.Windows() + "fx\\bevel1.dat").c_str()));

    std::unique_ptr<LW::Effect> painterly(effects.CreateEffect(EffectIdPainterly, -1));
    auto* pennora = dynamic_cast<FxPennora*>(painterly.get());
    ASSERT_NE(pennora, nullptr);
    // The user's folder is made (empty: this program folder has no presets) and taken away again,
    // so that the other tests of this process still read the program folder's presets.
    const GFileName made = pennora->GetPresetList().WritableFolder();
    EXPECT_EQ(std::string(made.c_str()), std::string((GetUserDataFolder() + "fx\\pnr_presets\\").c_str()));
    EXPECT_TRUE(::RemoveDirectoryA((GetUserDataFolder() + "fx\\pnr_presets").c_str()));
}

} // namespace
