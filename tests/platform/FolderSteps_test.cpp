// The folder steps the file and folder dialogs walk with: up to the drives level ("") and back
// down into names.
#include "platform/win32/WinFolderSteps.h"

#include <gtest/gtest.h>

#include <string>

using namespace lwplatform;

TEST(FolderSteps, ParentOfEachLevel)
{
    struct Case {
        std::string path;
        std::string parent;
        bool root;
    };
    const Case cases[] = {
        {"C:\\photos\\2024", "C:\\photos", false},
        {"C:\\photos", "C:\\", false}, // a folder on the root goes to the root with its separator
        {"C:\\", "", true},            // above a root: the drives level
        {"", "", false},
        {"photos", "", false},         // no separator: nothing above
        {"C:", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParentFolder(c.path), c.parent) << c.path;
        EXPECT_EQ(IsDriveRoot(c.path), c.root) << c.path;
    }
}

TEST(FolderSteps, JoinKeepsOneSeparator)
{
    EXPECT_EQ(JoinFolder("C:\\", "photos"), "C:\\photos");
    EXPECT_EQ(JoinFolder("C:\\photos", "a.jpg"), "C:\\photos\\a.jpg");
    EXPECT_EQ(JoinFolder("", "Z:\\"), "Z:\\"); // a drive at the drives level
    EXPECT_EQ(ParentFolder(JoinFolder("C:\\photos", "2024")), "C:\\photos");
}
