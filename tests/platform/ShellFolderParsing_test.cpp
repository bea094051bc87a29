// What the file list view asks of the shell folders: parsing names, paths typed in another letter
// case resolving to the spelling on disk, paths that do not exist failing, listings in name order.
#include "platform/win32/WinPath.h"
#include "platform/win32/WinShellFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class ShellParsing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char hostName[] = "/tmp/lw-parse-XXXXXX";
        host = mkdtemp(hostName);
        std::filesystem::create_directories(host + "/Pictures/Inner");
        // The names are made out of order and in mixed case, so that a listing in creation order
        // or in plain byte order would differ from the one the enumeration test expects.
        for (const char* name : {"b.txt", "Zeta.png", "alpha.JPG", "C.txt", "a.txt", "Beta"})
            std::ofstream(host + "/Pictures/" + name) << "x";
        windows = lwplatform::FromHostPath(host);
        // A failed assertion here leaves desktop null and TearDown still runs, which is why the
        // release there is guarded.
        ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
    }
    void TearDown() override
    {
        if (desktop)
            desktop->Release();
        std::filesystem::remove_all(host);
    }

    // The parsing name of a path parsed by the desktop; "" when parsing fails.
    std::string Parsed(const std::string& path, HRESULT* result = nullptr)
    {
        LPITEMIDLIST list = nullptr;
        const HRESULT hr = desktop->ParseDisplayName(nullptr, nullptr, path.c_str(), nullptr, &list, nullptr);
        if (result)
            *result = hr;
        if (hr != S_OK)
            return std::string();
        // The "x" tells a call that reports success without writing the name apart from the empty
        // string that stands for a failed parse.
        char name[MAX_PATH] = "x";
        EXPECT_EQ(desktop->GetDisplayNameOf(list, SHGDN_FORPARSING, name, sizeof name), S_OK);
        ILFree(list);
        return name;
    }

    std::string host, windows;
    IShellFolder* desktop = nullptr;
};

std::string Lower(std::string s)
{
    // tolower is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the cast to unsigned char first.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST_F(ShellParsing, ParsingNamesAreFullPathsInTheSpellingOnDisk)
{
    // A trailing separator is dropped from a folder but kept on a drive root, and letters typed in
    // another case come back as the folder was made: PICTURES\inner gives Pictures\Inner.
    struct Case {
        std::string typed, expected;
    } const cases[] = {
        {windows + "\\Pictures\\alpha.JPG", windows + "\\Pictures\\alpha.JPG"},
        {windows + "\\Pictures\\Inner", windows + "\\Pictures\\Inner"},
        {windows + "\\Pictures\\Inner\\", windows + "\\Pictures\\Inner"},
        {windows + "\\PICTURES\\inner", windows + "\\Pictures\\Inner"},
        {windows + "\\pictures\\ALPHA.jpg", windows + "\\Pictures\\alpha.JPG"},
        {"z:\\", "Z:\\"},
        {"Z:\\", "Z:\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parsed(c.typed), c.expected) << c.typed;
}

TEST_F(ShellParsing, PathsThatDoNotExistFail)
{
    // The cases are a missing last name, a missing folder in the middle, a path with no drive, and
    // the empty string.
    for (const std::string& typed : {windows + "\\Pictures\\missing.png", windows + "\\Nothing\\Inner",
                                     std::string("relative\\path"), std::string()}) {
        HRESULT result = S_OK;
        EXPECT_EQ(Parsed(typed, &result), "") << typed;
        EXPECT_NE(result, S_OK) << typed;
    }
}

TEST_F(ShellParsing, NormalNamesKeepTheExtensionAndDrivesAreShort)
{
    // The same variable takes two lists in turn, so the first is freed before the second parse
    // overwrites the pointer.
    LPITEMIDLIST list = nullptr;
    const std::string file = windows + "\\Pictures\\alpha.JPG";
    ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, file.c_str(), nullptr, &list, nullptr), S_OK);
    char name[MAX_PATH] = "";
    ASSERT_EQ(desktop->GetDisplayNameOf(list, SHGDN_NORMAL, name, sizeof name), S_OK);
    EXPECT_STREQ(name, "alpha.JPG");
    ILFree(list);
    ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, "Z:\\", nullptr, &list, nullptr), S_OK);
    ASSERT_EQ(desktop->GetDisplayNameOf(list, SHGDN_NORMAL, name, sizeof name), S_OK);
    EXPECT_STREQ(name, "Z:");
    ILFree(list);
}

TEST_F(ShellParsing, FolderEntriesAreEnumeratedInNameOrder)
{
    LPITEMIDLIST list = nullptr;
    const std::string folderPath = windows + "\\Pictures";
    ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, folderPath.c_str(), nullptr, &list, nullptr), S_OK);
    IShellFolder* folder = nullptr;
    // The bound folder has to stand on its own: the list it was bound from is freed before the
    // folder is enumerated.
    ASSERT_EQ(desktop->BindToObject(list, nullptr, &folder), S_OK);
    ILFree(list);
    IEnumIDList* items = nullptr;
    ASSERT_EQ(folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, &items), S_OK);
    std::vector<std::string> names;
    LPITEMIDLIST item = nullptr;
    ULONG fetched = 0;
    // Each successful Next hands over one item that the caller must free; any other result, or a
    // count other than 1, ends the walk.
    while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
        char name[MAX_PATH] = "";
        folder->GetDisplayNameOf(item, SHGDN_NORMAL, name, sizeof name);
        names.push_back(name);
        ILFree(item);
    }
    items->Release();
    folder->Release();
    // Ignoring case, a.txt comes before alpha.JPG because '.' sorts before 'l', and b.txt before
    // Beta because '.' sorts before 'e'. Byte order would have put Beta and C.txt ahead of a.txt.
    // The folder Inner is sorted in among the files.
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "alpha.JPG", "b.txt", "Beta", "C.txt", "Inner", "Zeta.png"}));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                               [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); }));
}

} // namespace
