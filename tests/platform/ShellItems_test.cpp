// The shell's item-id lists: the chain form, the walk over it, lists made from paths (spelled as on
// disk) and their paths; the file layer's hidden list and its fault hook.
#include "platform/win32/WinShellItems.h"

#include "platform/win32/WinShellMalloc.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win32/WinDialogTexts.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinImageList.h"
#include "platform/win32/WinPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

using Bytes = std::vector<unsigned char>;

// A list of the elements, in the chain form.
Bytes Chain(const std::vector<std::string>& elements)
{
    // Each element is a two-byte count, low byte first, followed by its characters; the count
    // includes its own two bytes. "ab" becomes 4, 0, 'a', 'b'. A count of 0 ends the list, so an
    // empty vector gives just two zero bytes.
    Bytes bytes;
    for (const std::string& e : elements) {
        const std::size_t cb = e.size() + 2;
        bytes.push_back(static_cast<unsigned char>(cb));
        bytes.push_back(static_cast<unsigned char>(cb >> 8));
        bytes.insert(bytes.end(), e.begin(), e.end());
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// A view and not a copy: the bytes must outlive the list pointer, and the result must not be
// passed to ILFree.
LPCITEMIDLIST AsList(const Bytes& bytes)
{
    return reinterpret_cast<LPCITEMIDLIST>(bytes.data());
}

// Copies the list with its terminator, which lets two lists be compared byte by byte. A null list
// has size 0 and gives an empty vector.
Bytes BytesOf(LPCITEMIDLIST list)
{
    const auto* p = reinterpret_cast<const unsigned char*>(list);
    return Bytes(p, p + ILGetSize(list));
}

// A failure comes back as "FALSE:" followed by whatever the buffer holds. As the buffer starts
// with "x", an expected value of exactly "FALSE:" also demands that the failing call emptied it.
std::string PathOf(LPCITEMIDLIST list)
{
    char path[MAX_PATH] = "x";
    return SHGetPathFromIDListA(list, path) ? std::string(path) : std::string("FALSE:") + path;
}

// Makes a unique folder and removes it with its contents at the end of the scope. host and windows
// are the same folder in the two spellings: tests make files through the first and ask the
// platform layer through the second. A copy would remove the folder while the original still uses
// it.
class TempFolder {
public:
    TempFolder()
    {
        char name[] = "/tmp/lw-shell-XXXXXX";
        host = mkdtemp(name);
        windows = lwplatform::FromHostPath(host);
    }
    ~TempFolder() { std::filesystem::remove_all(host); }
    std::string host;
    std::string windows;
};

} // namespace

TEST(ShellItems, WalkSizesCopiesAndJoins)
{
    const Bytes one = Chain({std::string(18, 'a')});
    // 18 characters and a two-byte count make 20, and the terminator adds 2.
    EXPECT_EQ(ILGetSize(AsList(one)), 22u);
    EXPECT_EQ(ILGetSize(nullptr), 0u);
    const Bytes two = Chain({"ab", "cde"});
    LPCITEMIDLIST second = ILGetNext(AsList(two));
    // The first element, "ab", takes 2 + 2 bytes, so the next one starts at offset 4.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(second), two.data() + 4);
    EXPECT_EQ(ILGetNext(ILGetNext(second)), nullptr); // the terminator has no next item

    LPITEMIDLIST copy = ILClone(AsList(two));
    EXPECT_EQ(BytesOf(copy), two);
    // Joining drops the first list's terminator and keeps the second's: 20 + 4 + 5 + 2 = 31 bytes
    // here. With one list null the result is a copy of the other, and with both null it is null.
    LPITEMIDLIST joined = ILCombine(AsList(one), AsList(two));
    EXPECT_EQ(BytesOf(joined), Chain({std::string(18, 'a'), "ab", "cde"}));
    LPITEMIDLIST firstOnly = ILCombine(AsList(two), nullptr);
    EXPECT_EQ(BytesOf(firstOnly), two);
    LPITEMIDLIST secondOnly = ILCombine(nullptr, AsList(one));
    EXPECT_EQ(BytesOf(secondOnly), one);
    EXPECT_EQ(ILCombine(nullptr, nullptr), nullptr);
    // A count of 1 ends the walk instead of looping.
    const Bytes damaged = {3, 0, 'x', 1, 0, 0, 0};
    // The first element takes 3 bytes. The next count, 1, is smaller than the count field itself
    // and is taken as the end, so the size is 3 + 2 = 5.
    EXPECT_EQ(ILGetSize(AsList(damaged)), 5u);
    for (LPITEMIDLIST list : {copy, joined, firstOnly, secondOnly})
        ILFree(list);
}

TEST(ShellItems, PathsOfLists)
{
    // A list that does not start with the computer element is taken relative to the desktop
    // folder, so that case needs the folder's real path.
    const std::string desktop = lwplatform::DesktopFolder();
    // The computer alone and the empty list have no path. An element that contains a separator or
    // a zero byte is refused, and the zero needs the explicit length 3, since a std::string made
    // from the bare literal would stop after "a". The long case would come to 3 + 200 + 1 + 100 =
    // 304 characters, more than MAX_PATH allows.
    const struct {
        const char* name;
        Bytes bytes;
        std::string path;
    } cases[] = {
        {"drive root", Chain({"::computer", "Z:\\"}), "Z:\\"},
        {"folder", Chain({"::computer", "Z:\\", "tmp", "a b.jpg"}), "Z:\\tmp\\a b.jpg"},
        {"computer", Chain({"::computer"}), "FALSE:"},
        {"desktop element", Chain({"photo.jpg"}), desktop + "\\photo.jpg"},
        {"empty list", Chain({}), "FALSE:"},
        {"bad drive", Chain({"::computer", "tmp"}), "FALSE:"},
        {"separator in a name", Chain({"::computer", "Z:\\", "a\\b"}), "FALSE:"},
        {"zero in a name", Chain({"::computer", "Z:\\", std::string("a\0b", 3)}), "FALSE:"},
        {"too long", Chain({"::computer", "Z:\\", std::string(200, 'a'), std::string(100, 'b')}), "FALSE:"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathOf(AsList(c.bytes)), c.path) << c.name;
    EXPECT_EQ(PathOf(nullptr), "FALSE:");
}

TEST(ShellItems, ListsFromPathsFollowTheSpellingOnDisk)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.host + "/Photos");
    std::ofstream(folder.host + "/Photos/Beach.JPG") << "x";
    // Both the folder and the file are asked for in another case than they were made with, so each
    // element has to be looked up, not just the last.
    const std::string asked = folder.windows + "\\PHOTOS\\beach.jpg";
    LPITEMIDLIST list = ILCreateFromPathA(asked.c_str());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(PathOf(list), folder.windows + "\\Photos\\Beach.JPG");
    // A name that does not exist is kept as given.
    LPITEMIDLIST missing = ILCreateFromPathA((folder.windows + "\\Photos\\New.png").c_str());
    EXPECT_EQ(PathOf(missing), folder.windows + "\\Photos\\New.png");
    LPITEMIDLIST root = ILCreateFromPathA("Z:\\");
    // A drive root is two elements, the computer and then the drive with its separator.
    EXPECT_EQ(BytesOf(root), Chain({"::computer", "Z:\\"}));
    ILFree(root);
    // Neither an empty nor a null path makes a list, so there is nothing to free.
    EXPECT_EQ(ILCreateFromPathA(""), nullptr);
    EXPECT_EQ(ILCreateFromPathA(nullptr), nullptr);
    ILFree(list);
    ILFree(missing);
}

TEST(VclFileNames, FolderAndNameParts)
{
    // The folder part keeps its closing separator or drive colon, so folder and name put together
    // give the input back: "C:" and "b.jpg" from "C:b.jpg". A path that ends in a separator has an
    // empty name.
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {{"C:\\a\\b.jpg", "C:\\a\\", "b.jpg"}, {"C:b.jpg", "C:", "b.jpg"}, {"b.jpg", "", "b.jpg"},
                 {"C:\\a\\", "C:\\a\\", ""},           {"", "", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    }
}

TEST(FileLayer, HiddenAttributeGoesThroughTheFoldersHiddenList)
{
    TempFolder folder;
    const std::string file = folder.windows + "\\descript.ion";
    std::ofstream(folder.host + "/descript.ion") << "x";
    std::ofstream(folder.host + "/other.txt") << "y";
    EXPECT_FALSE(::GetFileAttributesA(file.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(::SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(::GetFileAttributesA(file.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    // The attribute is kept outside the file itself, as a line with its name in a .hidden file in
    // the same folder.
    std::ifstream list(folder.host + "/.hidden");
    std::string line;
    std::getline(list, line);
    EXPECT_EQ(line, "descript.ion");
    // Listing the folder reports it too, and only it.
    WIN32_FIND_DATAA data;
    HANDLE find = ::FindFirstFileA((folder.windows + "\\*.*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    int hidden = 0;
    // The list file may be reported as hidden as well, so it is allowed beside descript.ion;
    // other.txt must not be.
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) {
            EXPECT_TRUE(std::string(data.cFileName) == "descript.ion" || std::string(data.cFileName) == ".hidden")
                << data.cFileName;
        }
        // Adds 1 for each listing of the file with the bit set, so the total of 1 below rules out
        // both a missing and a repeated entry.
        hidden += std::string(data.cFileName) == "descript.ion" && (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
    } while (::FindNextFileA(find, &data));
    ::FindClose(find);
    EXPECT_EQ(hidden, 1);
    // Clearing the attribute removes the name, and the empty list with it.
    ASSERT_TRUE(::SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(::GetFileAttributesA(file.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(std::filesystem::exists(folder.host + "/.hidden"));
}

TEST(FileLayer, FaultHookFailsChosenOperations)
{
    TempFolder folder;
    const std::string file = folder.windows + "\\a.txt";
    const std::string other = folder.windows + "\\b.txt";
    std::ofstream(folder.host + "/b.txt") << "b";
    // Three faults are armed, each tied to one path: writing a.txt, renaming onto b.txt, and
    // listing the folder. The hook captures these locals by reference, so it must be cleared
    // before they go out of scope. The checks in between are EXPECTs, which do not leave the test
    // early.
    lwplatform::SetFileFaultHook([&](lwplatform::FileFault fault, const std::string& path) {
        return (fault == lwplatform::FileFault::Write && path == file) ||
               (fault == lwplatform::FileFault::Rename && path == other) ||
               (fault == lwplatform::FileFault::ListFolder && path == folder.windows);
    });
    EXPECT_EQ(::CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // b.txt is armed only against renaming, so opening it to read must still work.
    HANDLE read = ::CreateFileA(other.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(read, INVALID_HANDLE_VALUE);
    ::CloseHandle(read);
    std::ofstream(folder.host + "/c.txt") << "c";
    // The hook matches the path of b.txt, which is the target of this move and not its source.
    EXPECT_FALSE(::MoveFileExA((folder.windows + "\\c.txt").c_str(), other.c_str(), MOVEFILE_REPLACE_EXISTING));
    WIN32_FIND_DATAA data;
    EXPECT_EQ(::FindFirstFileA((folder.windows + "\\*").c_str(), &data), INVALID_HANDLE_VALUE);
    lwplatform::SetFileFaultHook(nullptr);
    // The same move now succeeds, which shows that the hook alone made it fail before.
    EXPECT_TRUE(::MoveFileExA((folder.windows + "\\c.txt").c_str(), other.c_str(), MOVEFILE_REPLACE_EXISTING));
}

// The shell's allocator is the task allocator: its blocks and the lists the walk makes are freed by
// either side, and a reallocated block keeps its bytes.
TEST(ShellMalloc, SharesBlocksWithTheTaskAllocator)
{
    EXPECT_EQ(SHGetMalloc(nullptr), E_POINTER);
    IMalloc* allocator = nullptr;
    ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
    ASSERT_NE(allocator, nullptr);
    IMalloc* again = nullptr;
    ASSERT_EQ(SHGetMalloc(&again), S_OK);
    // Each call hands out the same object, yet each is paired with its own Release at the end.
    EXPECT_EQ(again, allocator);

    auto* block = static_cast<char*>(allocator->Alloc(4));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abcd", 4);
    // Growing to 4096 bytes may move the block, so only the returned pointer may be used from here
    // on.
    block = static_cast<char*>(allocator->Realloc(block, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block, 4), "abcd");
    // Allocated through the interface and freed through the task allocator; the cloned list below
    // goes the other way.
    CoTaskMemFree(block);

    const Bytes list = Chain({"one", "two"});
    LPITEMIDLIST clone = ILClone(reinterpret_cast<LPCITEMIDLIST>(list.data()));
    ASSERT_NE(clone, nullptr);
    allocator->Free(clone);
    // Freeing null is allowed and does nothing.
    allocator->Free(nullptr);
    allocator->Release();
    again->Release();
}

TEST(ShellItems, FileInfoAnswersTheSystemIconListOfItsSize)
{
    TempFolder folder;
    std::ofstream(folder.host + "/photo.png") << "not really a picture";
    std::ofstream(folder.host + "/notes.txt") << "some text";
    // The picture holds plain text, so its icon has to come from its name and not from its
    // contents.
    struct Case {
        std::string path;
        lwplatform::SmallIcon icon;
    };
    const Case cases[] = {
        {folder.windows, lwplatform::SmallIcon::Folder},
        {folder.windows + "\\photo.png", lwplatform::SmallIcon::Picture},
        {folder.windows + "\\notes.txt", lwplatform::SmallIcon::TextFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SHFILEINFOA info{};
        // With SHGFI_SYSICONINDEX the return value is the handle of an image list, not a success
        // flag. Without SHGFI_SMALLICON it is the large list.
        const DWORD_PTR large = SHGetFileInfoA(c.path.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX);
        EXPECT_EQ(reinterpret_cast<HIMAGELIST>(large), lwplatform::SystemLargeIconList());
        EXPECT_EQ(info.iIcon, static_cast<int>(c.icon)) << "the index of its kind in both lists";
        const DWORD_PTR small =
            SHGetFileInfoA(c.path.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
        EXPECT_EQ(reinterpret_cast<HIMAGELIST>(small), lwplatform::SystemSmallIconList());
        EXPECT_EQ(info.iIcon, static_cast<int>(c.icon));
        // With no icon flag the return value is a plain 1 for success.
        EXPECT_EQ(SHGetFileInfoA(c.path.c_str(), 0, &info, sizeof info, SHGFI_TYPENAME), 1u);
    }
    // The empty path answers the list alone; without the icon flag it is no item.
    SHFILEINFOA info{};
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SHGetFileInfoA("", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON)),
              lwplatform::SystemSmallIconList());
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SHGetFileInfoA("", 0, &info, sizeof info, SHGFI_SYSICONINDEX)),
              lwplatform::SystemLargeIconList());
    EXPECT_EQ(SHGetFileInfoA("", 0, &info, sizeof info, SHGFI_TYPENAME), 0u);
}

namespace {

// The bytes this process has read through read calls so far (the kernel's count).
long long BytesReadByThisProcess()
{
    // The file is a series of "key: value" lines, so reading a word and a number at a time walks
    // it until rchar is found. Reading it adds to the very count it reports, which callers have to
    // subtract. -1 means that the count could not be had.
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// The type name and icon SHGetFileInfoA gives a path in the language named.
std::pair<std::string, int> ShellItemsTypeOf(const std::string& path, LANGID language)
{
    // The language is a setting shared with the rest of the process, so it is put back before
    // returning. The call's own result is not looked at: info starts zeroed, so a call that fills
    // nothing in gives an empty name and icon 0.
    const LANGID saved = lwplatform::DialogTextLanguage();
    lwplatform::SetDialogTextLanguage(language);
    SHFILEINFOA info{};
    SHGetFileInfoA(path.c_str(), 0, &info, sizeof info, SHGFI_TYPENAME | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    lwplatform::SetDialogTextLanguage(saved);
    return {info.szTypeName, info.iIcon};
}

} // namespace

TEST(ShellItems, TypesOfKernelFilesPipesAndDevicesAreToldWithoutReadingThem)
{
    TempFolder folder;
    const std::string fifo = folder.host + "/waiting";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Files whose names say nothing, on the kernel's file systems, a pipe nobody writes (opening
    // it to read could wait for ever) and a device: each answered at once, none read.
    const std::string paths[] = {
        lwplatform::FromHostPath("/proc/self/status"), lwplatform::FromHostPath("/proc/self/environ"),
        lwplatform::FromHostPath("/sys/kernel/mm/transparent_hugepage/enabled"),
        folder.windows + "\\waiting", lwplatform::FromHostPath("/dev/zero")};
    // The type database is loaded once, by a first question.
    std::ofstream(folder.host + "/first.txt") << "text";
    // Asked before any counting starts, so that the bytes of that load are not charged to the
    // first path in the loop.
    ShellItemsTypeOf(folder.windows + "\\first.txt", MAKELANGID(LANG_DUTCH, SUBLANG_DEFAULT));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue; // not on this system
        // Two readings in a row differ by the cost c of one reading. With the count at N these
        // give N and N + c, the third gives N + 2c, and the one after the question gives N + 3c +
        // r. Taking off the third and then c leaves r, the bytes read by the question itself.
        const long long before = BytesReadByThisProcess();
        const long long calibration = BytesReadByThisProcess() - before;
        const long long start = BytesReadByThisProcess();
        const auto [type, icon] = ShellItemsTypeOf(path, MAKELANGID(LANG_DUTCH, SUBLANG_DEFAULT));
        const long long read = BytesReadByThisProcess() - start - calibration;
        // (The count's own text may grow by a digit between the readings.)
        EXPECT_LT(read, 16) << "bytes read to tell the type";
        EXPECT_FALSE(type.empty());
        EXPECT_EQ(icon, static_cast<int>(lwplatform::SmallIcon::OtherFile));
        // The file layer does not open a kernel file as a file either.
        if (path.rfind(lwplatform::FromHostPath("/proc"), 0) == 0 || path.rfind(lwplatform::FromHostPath("/sys"), 0) == 0) {
            HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            EXPECT_EQ(h, INVALID_HANDLE_VALUE);
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
        }
    }
    // A regular file whose name says nothing is still told by its first bytes.
    std::ofstream(folder.host + "/noname", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8) << std::string(32, '\0');
    // The name has no extension, so the picture type can come only from the PNG signature at the
    // start of the file.
    EXPECT_EQ(ShellItemsTypeOf(folder.windows + "\\noname", MAKELANGID(LANG_DUTCH, SUBLANG_DEFAULT)),
              (std::pair<std::string, int>{"PNG-afbeelding", static_cast<int>(lwplatform::SmallIcon::Picture)}));
}

TEST(ShellItems, TypeNamesSpeakTheProgramsLanguage)
{
    TempFolder folder;
    // The files share the same four bytes, so the differences in the types below come from the
    // names alone. The upper-case .TIF checks that the extension is matched in any letter case.
    for (const char* name : {"photo.jpg", "notes.txt", "data.xyz", "scan.TIF", "Dir"}) {
        if (std::string(name) == "Dir")
            std::filesystem::create_directories(folder.host + "/Dir");
        else // bytes no type rule knows
            std::ofstream(folder.host + "/" + name, std::ios::binary) << std::string("\x01\x00\xfe\x07", 4);
    }
    // An extension with no known type gets a name built from the extension itself in capitals:
    // data.xyz gives "XYZ-bestand" and "XYZ File".
    const struct {
        const char* name;
        const char* dutch;
        const char* english;
    } cases[] = {
        {"photo.jpg", "JPEG-afbeelding", "JPEG image"},
        {"notes.txt", "Tekstdocument", "plain text document"},
        {"data.xyz", "XYZ-bestand", "XYZ File"},
        {"scan.TIF", "TIFF-afbeelding", "TIFF image"},
        {"Dir", "Bestandsmap", "File folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.windows + "\\" + c.name;
        // Both languages are asked about the same path one after the other, so a type name
        // remembered from the first question would fail the second.
        EXPECT_EQ(ShellItemsTypeOf(path, MAKELANGID(LANG_DUTCH, SUBLANG_DEFAULT)).first, c.dutch);
        EXPECT_EQ(ShellItemsTypeOf(path, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT)).first, c.english);
    }
}
