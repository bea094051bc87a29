// The recent-files list on a real settings file: adding and removing, the rebuilt File submenu
// with its captions and tags, clicks that give back the file name, and lowering the count.
#include "app/RecentFiles.h"

#include <string>
#include <vector>

#include "app/Core.h"
#include "libs/GCL/GIniFile.h"
#include "libs/GCL/GStringVector.h"
#include "platform/vcl/Menus.h"
#include "platform/win32/WinPath.h"
#include "tests/app/AppTestSupport.h"

namespace {

using Strings = std::vector<std::string>;

// Gives each test one File submenu and one settings file. A test writes the slots first, builds a
// RecentFiles on the file and the menu, and then compares what ReadSlots finds in the file with
// what Captions finds in the menu. The menu is a member, so it outlives the RecentFiles objects
// that fill it, and opened gathers the names that clicks hand back.
class RecentFilesTest : public ProgramFolderTest {
protected:
    // The settings file with the slots File1... (a null entry leaves its key out).
    void WriteSlots(const std::vector<const char*>& slots)
    {
        std::string text = "[Misc]\r\nAutoSize=1\r\n[RecentFiles]\r\n";
        // Entry i becomes key File(i+1). {"a", "", nullptr} writes File1=a and File2= with no
        // value, and no File3 at all.
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (slots[i])
                text += "File" + std::to_string(i + 1) + "=" + slots[i] + "\r\n";
        WriteSettingsFile(text);
    }
    Strings ReadSlots(int count) const
    {
        // Opened anew on the same path, apart from the GIniFile that RecentFiles works with, so a
        // change must be visible outside that object to count.
        GIniFile ini(Core::GetIniFileName());
        Strings slots;
        // A missing key and an empty value both come back as "", so a trailing "" in an expected
        // list says that nothing was put in that slot.
        for (int i = 1; i <= count; ++i)
            slots.push_back(ini.ReadString("RecentFiles", ("File" + std::to_string(i)).c_str(), "").c_str());
        return slots;
    }
    Strings Captions() const
    {
        Strings captions;
        for (int i = 0; i < menu.Count(); ++i)
            captions.push_back(std::to_string(menu.Items(i)->Tag()) + ":" + menu.Items(i)->Caption().c_str());
        return captions;
    }

    TMenuItem menu{nullptr};
    Strings opened;
};

TEST_F(RecentFilesTest, ListFollowsOpensAndFailuresInTheSettingsFile)
{
    enum Op { Add, Remove, Rebuild };
    // The length of after sets how many slots are read back. "new on a full list" has three, and
    // shows that x pushes c out.
    const struct {
        const char* what;
        std::vector<const char*> before;
        int count;
        Op op;
        const char* file;
        Strings after;
        Strings captions; // "tag:caption"
    } cases[] = {
        {"already first", {"a.jpg", "b.jpg", "c.jpg"}, 10, Add, "a.jpg", {"a.jpg", "b.jpg", "c.jpg", ""},
         {"1:&1 a.jpg", "2:&2 b.jpg", "3:&3 c.jpg"}},
        {"third to the top", {"a", "b", "c", "d", "e"}, 10, Add, "c", {"c", "a", "b", "d", "e", ""},
         {"1:&1 c", "2:&2 a", "3:&3 b", "4:&4 d", "5:&5 e"}},
        {"new on a full list", {"a", "b", "c"}, 3, Add, "x", {"x", "a", "b"}, {"1:&1 x", "2:&2 a", "3:&3 b"}},
        {"new on an empty file", {}, 10, Add, "x", {"x", ""}, {"1:&1 x"}},
        {"case variants are two entries", {"A.JPG"}, 10, Add, "a.jpg", {"a.jpg", "A.JPG", ""},
         {"1:&1 a.jpg", "2:&2 A.JPG"}},
        {"removed from the middle", {"a", "b", "c"}, 3, Remove, "b", {"a", "c", ""}, {"1:&1 a", "2:&2 c"}},
        {"removing a stranger", {"a", "b"}, 3, Remove, "B", {"a", "b", ""}, {"1:&1 a", "2:&2 b"}},
        {"empty slots keep their numbers", {"a", "", "c", nullptr, "e"}, 10, Rebuild, "", {"a", "", "c", "", "e"},
         {"1:&1 a", "3:&3 c", "5:&5 e"}},
        {"slots above the count are not listed", {"a", "b", "c"}, 2, Rebuild, "", {"a", "b", "c"}, {"1:&1 a", "2:&2 b"}},
        {"ampersands doubled", {}, 10, Add, "Tom & Jerry&&.jpg", {"Tom & Jerry&&.jpg"}, {"1:&1 Tom && Jerry&&&&.jpg"}},
        {"no slots", {"a"}, 0, Add, "x", {"a", ""}, {}},
    };
    for (const auto& c : cases) {
        // The menu is shared by all rows, so each one must also clear away the items of the row
        // before. The last row, with a count of 0, starts with the ampersand item still listed and
        // must end with none.
        WriteSlots(c.before);
        Config.recentFilesNumber = c.count;
        GIniFile ini(Core::GetIniFileName());
        LW::RecentFiles recent(ini, &menu, nullptr);
        if (c.op == Rebuild)
            recent.UpdateRecentMenu();
        else
            recent.UpdateRecentFile(c.file, c.op == Remove);
        EXPECT_EQ(ReadSlots(static_cast<int>(c.after.size())), c.after) << c.what;
        EXPECT_EQ(Captions(), c.captions) << c.what;
        EXPECT_EQ(menu.Visible(), !c.captions.empty()) << c.what;
    }
}

TEST_F(RecentFilesTest, ClickOpensTheFileOfTheItem)
{
    // Only File2 and File10 hold a name, so the menu gets two items whose numbers differ from
    // their places in it.
    std::vector<const char*> slots(10, "");
    slots[1] = "C:\\Foto's\\Tom & Jerry.jpg";
    slots[9] = "C:\\10 jaar.jpg";
    WriteSlots(slots);
    Config.recentFilesNumber = 10;
    GIniFile ini(Core::GetIniFileName());
    // The lambda takes recent by reference before its construction ends, which works because it
    // first runs at a click.
    LW::RecentFiles recent(ini, &menu, [&](const GString& name) {
        opened.push_back(name.c_str());
        recent.UpdateRecentFile(name, false); // as opening does: the clicked item goes away
    });
    recent.UpdateRecentMenu();
    // The menu names the files as the user's own system does; the settings keep the Windows form.
    const std::string c = lwplatform::ToHostPath("C:\\");
    ASSERT_EQ(menu.Count(), 2);
    EXPECT_EQ(std::string(menu.Items(1)->Caption().c_str()), "&10 " + c + "/10 jaar.jpg");
    menu.Items(1)->Click();
    // The first click moved slot 10 to the top and everything above it down by one: the empty
    // File1 became File2 and Tom & Jerry went from 2 to 3.
    ASSERT_EQ(menu.Count(), 2);
    EXPECT_EQ(std::string(menu.Items(1)->Caption().c_str()), "&3 " + c + "/Foto's/Tom && Jerry.jpg");
    menu.Items(1)->Click();
    EXPECT_EQ(opened, (Strings{"C:\\10 jaar.jpg", "C:\\Foto's\\Tom & Jerry.jpg"}));
    EXPECT_EQ(ReadSlots(3), (Strings{"C:\\Foto's\\Tom & Jerry.jpg", "C:\\10 jaar.jpg", ""}));

    // The number ends at the first space, so the 7 of "7 zonden.jpg" stays in the name, and each
    // doubled ampersand becomes one again.
    const struct {
        const char* caption;
        const char* name;
    } undo[] = {{"&1 a&&b", "a&b"}, {"&30 7 zonden.jpg", "7 zonden.jpg"}, {"&3 &&&&", "&&"}, {"&4 ", ""}};
    for (const auto& c : undo)
        EXPECT_EQ(std::string(LW::RecentFiles::FileNameOfCaption(c.caption).c_str()), c.name) << c.caption;
}

TEST_F(RecentFilesTest, LoweringTheCountDeletesTheKeysAboveIt)
{
    // Each value equals its slot number, so a later read shows at once whether a name has moved.
    std::vector<const char*> slots = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    WriteSlots(slots);
    Config.recentFilesNumber = 10;
    GIniFile ini(Core::GetIniFileName());
    LW::RecentFiles recent(ini, &menu, nullptr);
    recent.UpdateRecentMenu();
    EXPECT_EQ(menu.Count(), 10);

    // The new count comes first, then the old one; the result is the count after limiting. Going
    // from 10 to 4 removes File5 to File10.
    EXPECT_EQ(recent.updateRecentFiles(4, 10), 4);
    GStringVector keys;
    // The key names are listed because ReadSlots cannot tell a deleted key from an empty one.
    ini.GetKeys("RecentFiles", keys);
    Strings names;
    for (const GString& key : keys)
        names.push_back(key.c_str());
    EXPECT_EQ(names, (Strings{"File1", "File2", "File3", "File4"}));
    EXPECT_EQ(menu.Count(), 4);

    // Raising it deletes nothing; the count is kept within 0..30.
    EXPECT_EQ(recent.updateRecentFiles(12, 4), 12);
    EXPECT_EQ(recent.updateRecentFiles(99, 12), 30);
    EXPECT_EQ(ReadSlots(4), (Strings{"1", "2", "3", "4"}));
    // -3 is raised to 0, and with 4 as the old count the remaining File1 to File4 go.
    EXPECT_EQ(recent.updateRecentFiles(-3, 4), 0);
    // It still holds the four names of the first listing.
    keys.clear();
    ini.GetKeys("RecentFiles", keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_FALSE(menu.Visible());
}

} // namespace
