// EnumResourceNamesA's order, stop and snapshot; GetModuleHandleA for libraries loaded by
// LoadLibraryA; symbolic links marked with FILE_ATTRIBUTE_REPARSE_POINT in find data and
// attributes while opening and listing still follow them.
#include "platform/win32/WinFile.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinUser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Checks the walk over resource names, the lookup of loaded libraries and the marking of symbolic
// links. For a name walk, EnumResourceNamesA passes the address of a Walk on to Collect, which
// notes each name, can run one action in the middle of the walk and tells whether to go on; the
// Walk must therefore live until the call returns. ResourceNamesTest gives each such test the same
// set of names in a new module. LinkTest creates real files and links on the host and then looks
// at them through the Win32 calls.
struct Walk {
    std::vector<std::string> names; // "#n" for numbers
    int stopAfter = -1;
    std::function<void()> during;
};

// A resource name can be a small number in place of a pointer, so this has to be tested before the
// text is read. MAKEINTRESOURCEA(3) becomes "#3".
std::string NameText(LPCSTR name)
{
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
    return name;
}

BOOL CALLBACK Collect(HMODULE, LPCSTR, LPSTR name, LONG_PTR param)
{
    auto* walk = reinterpret_cast<Walk*>(param);
    // The name is copied before the action runs, because the action may destroy the module being
    // walked.
    walk->names.push_back(NameText(name));
    if (walk->during) {
        // Moving the action out and clearing the member makes it run once, at the first name. The
        // explicit null is needed because a moved-from std::function may still hold something.
        auto during = std::move(walk->during);
        walk->during = nullptr;
        during();
    }
    // A negative stopAfter never stops the walk. With 2, the first name gives 1 < 2 and goes on,
    // and the second ends it.
    return walk->stopAfter < 0 || static_cast<int>(walk->names.size()) < walk->stopAfter;
}

class ResourceNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_module = lwplatform::CreateResourceModule("C:\\Plugins\\Sample.8bf");
        const char data[] = "x";
        // The bytes are a local array of SetUp, so they are registered as Copied; a mere reference
        // would dangle once SetUp returns.
        const auto add = [&](LPCSTR type, LPCSTR name, LANGID language) {
            ASSERT_TRUE(lwplatform::RegisterResource(m_module, type, name, language, data, 1,
                                                     lwplatform::ResourceData::Copied));
        };
        // Numbers and names are registered mixed and unsorted, so a walk in order of registration
        // would not pass.
        add("PiPL", MAKEINTRESOURCEA(16000), 0x0409);
        add("PiPL", "beta", 0x0409);
        add("PiPL", "Alpha", 0x0409);
        add("PiPL", "beta", 0x0407); // the same name in a second language: listed once
        add("PiPL", MAKEINTRESOURCEA(3), 0);
        add("PiPL", "_under", 0); // '_' sorts after the upper-case letters
        // A second type in the same module shows that a walk keeps to the type it was asked for.
        add("PIMI", MAKEINTRESOURCEA(1), 0);
    }
    void TearDown() override
    {
        // One test destroys the module itself and sets the member to null, which must not lead to
        // a second destruction.
        if (m_module)
            lwplatform::DestroyResourceModule(m_module);
    }

    HINSTANCE m_module = nullptr;
};

TEST_F(ResourceNamesTest, NamesComeOnceInDirectoryOrder)
{
    Walk walk;
    ASSERT_TRUE(EnumResourceNamesA(m_module, "pipl", Collect, reinterpret_cast<LONG_PTR>(&walk)));
    // Names come in upper case and sorted, then the numbers ascending. '_' is 0x5F, after 'Z'
    // (0x5A) but before 'a' (0x61), so sorting in lower case would put _UNDER first.
    EXPECT_EQ(walk.names, (std::vector<std::string>{"ALPHA", "BETA", "_UNDER", "#3", "#16000"}));

    Walk numbers;
    ASSERT_TRUE(EnumResourceNamesA(m_module, "PIMI", Collect, reinterpret_cast<LONG_PTR>(&numbers)));
    EXPECT_EQ(numbers.names, (std::vector<std::string>{"#1"}));
}

TEST_F(ResourceNamesTest, StopMissingTypeAndUnknownModule)
{
    Walk walk;
    walk.stopAfter = 2;
    EXPECT_FALSE(EnumResourceNamesA(m_module, "PiPL", Collect, reinterpret_cast<LONG_PTR>(&walk)));
    // A stop by the callback also returns FALSE; only the error code tells it from a walk that
    // failed.
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_ENUM_USER_STOP);
    EXPECT_EQ(walk.names.size(), 2u);

    Walk none;
    EXPECT_FALSE(EnumResourceNamesA(m_module, RT_BITMAP, Collect, reinterpret_cast<LONG_PTR>(&none)));
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    EXPECT_TRUE(none.names.empty());

    // The address of a local variable serves as a handle that is not null and belongs to no
    // module.
    int dummy = 0;
    EXPECT_FALSE(EnumResourceNamesA(reinterpret_cast<HMODULE>(&dummy), "PiPL", Collect,
                                    reinterpret_cast<LONG_PTR>(&none)));
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
}

TEST_F(ResourceNamesTest, WalkIsASnapshotThatEndsWithItsModule)
{
    Walk growing;
    growing.during = [&] {
        const char data[] = "y";
        // "AAA" would sort before the other names and is added during the first callback; the walk
        // still gives the five names it began with.
        lwplatform::RegisterResource(m_module, "PiPL", "AAA", 0, data, 1, lwplatform::ResourceData::Copied);
    };
    ASSERT_TRUE(EnumResourceNamesA(m_module, "PiPL", Collect, reinterpret_cast<LONG_PTR>(&growing)));
    EXPECT_EQ(growing.names.size(), 5u) << "a name registered meanwhile does not join the walk";

    Walk freeing;
    freeing.during = [&] {
        lwplatform::DestroyResourceModule(m_module);
        // Tells TearDown that the module is already gone.
        m_module = nullptr;
    };
    // The handle is kept in a local because the action clears the member while the call is
    // running.
    HINSTANCE module = m_module;
    EXPECT_FALSE(EnumResourceNamesA(module, "PiPL", Collect, reinterpret_cast<LONG_PTR>(&freeing)));
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
    EXPECT_EQ(freeing.names.size(), 1u) << "the walk ended with its module";
}

TEST(ModuleHandles, LoadedLibrariesAreFoundByTheLoadersNamesWithoutCounting)
{
    const std::string folder = lwplatform::FromHostPath(lwplatform::ProgramFolderHost());
    EXPECT_EQ(GetModuleHandleA("hhctrl.ocx"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    HMODULE module = LoadLibraryA("hhctrl.ocx");
    ASSERT_TRUE(module);
    // All of these lead to the one loaded library: other letter case, .dll in place of .ocx, no
    // extension, and full paths in the program's folder or the system folder.
    for (const std::string& name : {std::string("hhctrl.ocx"), std::string("HHCTRL.OCX"), std::string("hhctrl.dll"),
                                    std::string("hhctrl"), folder + "\\hhctrl.ocx",
                                    std::string("C:\\Windows\\System32\\hhctrl.ocx")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GetModuleHandleA(name.c_str()), module);
    }
    EXPECT_EQ(GetModuleHandleA("ZFN.dll"), nullptr) << "a library that is not loaded";
    // One FreeLibrary undoes the one load: the look-ups counted nothing.
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleA("hhctrl.ocx"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    // The single load has already been undone, so a second FreeLibrary finds nothing to release.
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleA(nullptr), GetModuleHandleA(nullptr)) << "the program's own module stays";
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
        // The process id keeps test runs that go on at the same time out of each other's folder.
        m_folder = std::string(temp) + "links" + std::to_string(getpid());
        ASSERT_TRUE(CreateDirectoryA(m_folder.c_str(), nullptr));
        // The same folder in two spellings: m_folder for the Win32 calls, m_host for the POSIX
        // calls that create and remove the links.
        m_host = lwplatform::ToHostPath(m_folder);
        ASSERT_EQ(mkdir((m_host + "/real").c_str(), 0700), 0);
        std::ofstream(m_host + "/real/inside.txt") << "inside";
        // The length matters: the last check of the test expects 5 bytes through the link.
        std::ofstream(m_host + "/file.txt") << "12345";
        ASSERT_EQ(symlink((m_host + "/real").c_str(), (m_host + "/folderlink").c_str()), 0);
        ASSERT_EQ(symlink((m_host + "/file.txt").c_str(), (m_host + "/filelink").c_str()), 0);
        // Nothing named gone is ever created, so this link leads nowhere.
        ASSERT_EQ(symlink((m_host + "/gone").c_str(), (m_host + "/broken").c_str()), 0);
    }
    void TearDown() override
    {
        // unlink removes a link itself and not what it points to. The files go first because rmdir
        // takes only empty folders.
        for (const char* name : {"/folderlink", "/filelink", "/broken", "/file.txt", "/real/inside.txt"})
            unlink((m_host + name).c_str());
        rmdir((m_host + "/real").c_str());
        rmdir(m_host.c_str());
    }

    std::string m_folder;
    std::string m_host;
};

TEST_F(LinkTest, LinksCarryTheReparsePointAttributeAndStillLeadThrough)
{
    struct Case {
        const char* name;
        DWORD attributes;
    };
    // A link to a folder carries the directory attribute of its target as well. The broken one has
    // no target to ask and shows the link mark alone. FILE_ATTRIBUTE_NORMAL stands only where no
    // other attribute applies.
    const Case cases[] = {
        {"folderlink", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
        {"filelink", FILE_ATTRIBUTE_REPARSE_POINT},
        {"broken", FILE_ATTRIBUTE_REPARSE_POINT},
        {"real", FILE_ATTRIBUTE_DIRECTORY},
        {"file.txt", FILE_ATTRIBUTE_NORMAL},
    };
    std::map<std::string, DWORD> listed;
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA((m_folder + "\\*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // FindFirstFileA has already filled data with the first entry, so it is stored before the next
    // one is fetched.
    do {
        listed[data.cFileName] = data.dwFileAttributes;
    } while (FindNextFileA(find, &data));
    FindClose(find);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_folder + "\\" + c.name;
        // A name missing from the listing gives 0 here, which equals none of the expected values
        // and so fails the check.
        EXPECT_EQ(listed[c.name], c.attributes);
        EXPECT_EQ(GetFileAttributesA(path.c_str()), c.attributes);
        ASSERT_NE(find = FindFirstFileA(path.c_str(), &data), INVALID_HANDLE_VALUE);
        EXPECT_EQ(data.dwFileAttributes, c.attributes);
        FindClose(find);
    }
    EXPECT_EQ(listed["."], static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

    // The links still lead to what they name: listing through the folder link, reading the file's.
    ASSERT_NE(find = FindFirstFileA((m_folder + "\\folderlink\\*.txt").c_str(), &data), INVALID_HANDLE_VALUE);
    // The file lies in the real folder, so finding it shows that the search went through the link.
    EXPECT_STREQ(data.cFileName, "inside.txt");
    FindClose(find);
    HANDLE file = CreateFileA((m_folder + "\\filelink").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // 5 is the size of file.txt; the link itself would have the length of its target path.
    EXPECT_EQ(GetFileSize(file, nullptr), 5u);
    CloseHandle(file);
}

} // namespace
