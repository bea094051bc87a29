// The shell namespace's folders over the mapped file system: the desktop's items (the computer
// first), the computer's drives, a file-system folder's entries (hidden ones left out), attributes,
// display names, binding and parsing.
#include "platform/win32/WinPath.h"
#include "platform/win32/WinShellFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Holds one reference to a shell folder and releases it at the end of the scope, so a failed
// ASSERT that leaves the test early still gives it back. It takes over the caller's reference
// without adding one, so it must not be copied: both copies would release it.
struct Folder {
    explicit Folder(IShellFolder* f) : folder(f) {}
    ~Folder()
    {
        if (folder)
            folder->Release();
    }
    IShellFolder* folder;
};

// Collects the display names in the order the enumerator gives them, freeing each item once its
// name is read. A failed EnumObjects also gives an empty vector, so callers that compare with
// expected names notice it.
std::vector<std::string> Names(IShellFolder* folder, DWORD flags)
{
    std::vector<std::string> names;
    IEnumIDList* items = nullptr;
    if (folder->EnumObjects(nullptr, flags, &items) != S_OK)
        return names;
    LPITEMIDLIST item = nullptr;
    ULONG fetched = 0;
    while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
        char name[MAX_PATH] = "";
        folder->GetDisplayNameOf(item, SHGDN_NORMAL, name, sizeof name);
        names.push_back(name);
        ILFree(item);
    }
    items->Release();
    return names;
}

TEST(ShellFolder, NamespaceFromTheDesktopDown)
{
    char hostName[] = "/tmp/lw-folder-XXXXXX";
    const std::string host = mkdtemp(hostName);
    std::filesystem::create_directories(host + "/sub/inner");
    std::filesystem::create_directories(host + "/.hidden");
    std::ofstream(host + "/file.txt") << "x";
    const std::string windows = lwplatform::FromHostPath(host);

    IShellFolder* desktopRaw = nullptr;
    ASSERT_EQ(SHGetDesktopFolder(&desktopRaw), S_OK);
    Folder desktop(desktopRaw);
    const std::vector<std::string> top = Names(desktop.folder, SHCONTF_FOLDERS);
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top[0], lwplatform::ComputerDisplayName);

    LPITEMIDLIST computer = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer), S_OK);
    IShellFolder* drivesRaw = nullptr;
    ASSERT_EQ(desktop.folder->BindToObject(computer, nullptr, &drivesRaw), S_OK);
    Folder drives(drivesRaw);
    const std::vector<std::string> driveNames = Names(drives.folder, SHCONTF_FOLDERS);
    EXPECT_NE(std::find(driveNames.begin(), driveNames.end(), "Z:"), driveNames.end());
    EXPECT_TRUE(std::is_sorted(driveNames.begin(), driveNames.end())) << "drives in drive order";
    // The attribute word goes in as the question and comes back as the answer: of the three bits
    // asked about, the ones the item lacks are cleared. Here SFGAO_FILESYSTEM goes.
    ULONG attributes = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR;
    LPCITEMIDLIST lists[1] = {computer};
    desktop.folder->GetAttributesOf(1, lists, &attributes);
    EXPECT_EQ(attributes, SFGAO_FOLDER | SFGAO_FILESYSANCESTOR) << "the computer has no path";
    // The lists array still points at this item, so it is freed only after GetAttributesOf has
    // used it.
    ILFree(computer);

    LPITEMIDLIST list = nullptr;
    ASSERT_EQ(desktop.folder->ParseDisplayName(nullptr, nullptr, windows.c_str(), nullptr, &list, nullptr), S_OK);
    char path[MAX_PATH] = "";
    ASSERT_TRUE(SHGetPathFromIDListA(list, path));
    EXPECT_EQ(std::string(path), windows);
    IShellFolder* tempRaw = nullptr;
    ASSERT_EQ(desktop.folder->BindToObject(list, nullptr, &tempRaw), S_OK);
    Folder temp(tempRaw);
    ILFree(list);
    // The host folder holds sub, .hidden and file.txt. The dot folder is left out until hidden
    // items are asked for, when the folder count below becomes 2.
    EXPECT_EQ(Names(temp.folder, SHCONTF_FOLDERS), std::vector<std::string>{"sub"});
    EXPECT_EQ(Names(temp.folder, SHCONTF_NONFOLDERS), std::vector<std::string>{"file.txt"});
    EXPECT_EQ(Names(temp.folder, SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN).size(), 2u);

    IEnumIDList* items = nullptr;
    ASSERT_EQ(temp.folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items), S_OK);
    LPITEMIDLIST two[2] = {};
    ULONG fetched = 0;
    // Next answers S_OK only when it delivers as many items as were asked for, and exactly two
    // entries are visible here. The loop below judges each by its name, so it does not depend on
    // which comes first.
    EXPECT_EQ(items->Next(2, two, &fetched), S_OK);
    for (LPITEMIDLIST item : two) {
        ULONG a = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER;
        LPCITEMIDLIST one[1] = {item};
        temp.folder->GetAttributesOf(1, one, &a);
        char name[MAX_PATH] = "";
        temp.folder->GetDisplayNameOf(item, SHGDN_NORMAL, name, sizeof name);
        // sub has a folder inside it, so it keeps all three bits; the file keeps only
        // SFGAO_FILESYSTEM.
        const ULONG expected = std::string(name) == "sub" ? SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER
                                                          : SFGAO_FILESYSTEM;
        EXPECT_EQ(a, expected) << name;
        IShellFolder* bound = nullptr;
        // Binding must succeed for the folder and fail for the file. bound starts as null, so the
        // release below is skipped when nothing was handed out.
        EXPECT_EQ(temp.folder->BindToObject(item, nullptr, &bound) == S_OK, std::string(name) == "sub") << name;
        if (bound)
            bound->Release();
        ILFree(item);
    }
    // An exhausted enumerator says S_FALSE and sets the count to 0, so two is not written and its
    // freed pointers must not be used again.
    EXPECT_EQ(items->Next(1, two, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    items->Release();

    // A pointer that is not null to begin with shows that a failed parse clears its output. It is
    // never dereferenced.
    LPITEMIDLIST missing = reinterpret_cast<LPITEMIDLIST>(1);
    EXPECT_EQ(desktop.folder->ParseDisplayName(nullptr, nullptr, (windows + "\\nope").c_str(), nullptr, &missing,
                                               nullptr),
              E_FAIL);
    EXPECT_EQ(missing, nullptr);
    std::filesystem::remove_all(host);
}

} // namespace

TEST(ShellFolder, AppDataFolderIsMadeWhenMissingAndAskedFor)
{
    char path[MAX_PATH] = "";
    // The first call makes the folder so that its path is known, whatever state the profile was
    // in.
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    const std::string roaming = path;
    // Cuts the last name off the path, leaving the parent folder.
    const std::string appData = roaming.substr(0, roaming.rfind('\\'));
    const std::string host = lwplatform::ToHostPath(appData);
    ASSERT_FALSE(host.empty());
    // Removing the parent with everything in it leaves two levels missing, so the later call has
    // to make both and not just the last.
    std::filesystem::remove_all(host);
    // Missing: not made unless asked for, and then with every folder down to it.
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(host));
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    EXPECT_EQ(path, roaming);
    EXPECT_TRUE(std::filesystem::is_directory(lwplatform::ToHostPath(roaming)));
    // Present: found as it is, asked to be made or not.
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_OK);
    EXPECT_EQ(path, roaming);
}
