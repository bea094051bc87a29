// A system module named in the Windows folder without a file of its own there is the library the
// loader loads for it: the file calls find it, read it and refuse to change it, and the test
// switch that makes it absent does so for the file calls and the loader alike.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/win32/WinFile.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinPath.h"

namespace {

constexpr const char* kManagerPath = "C:\\windows\\Twain_32.dll";

bool ExistsAsFile(const char* name)
{
    const DWORD attributes = GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::uintmax_t StandInSize()
{
    return std::filesystem::file_size(lwplatform::ResolveLibraryPath("TWAIN_32.DLL"));
}

} // namespace

TEST(SystemModuleFile, TheFileCallsSeeTheLoadersLibraryReadOnly)
{
    ASSERT_FALSE(lwplatform::ResolveLibraryPath("TWAIN_32.DLL").empty()) << "the manager stand-in is built beside the tests";
    const std::uintmax_t size = StandInSize();
    for (const char* name : {kManagerPath, "C:\\WINDOWS\\system32\\TWAIN_32.DLL"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ExistsAsFile(name));
        OFSTRUCT of{};
        EXPECT_NE(OpenFile(name, &of, OF_EXIST), HFILE_ERROR);
        EXPECT_STREQ(of.szPathName, lwplatform::NormalizeWindowsPath(name).c_str());
        EXPECT_NE(GetFileAttributesA(name) & FILE_ATTRIBUTE_READONLY, 0u);
    }
    // It reads as the library itself.
    HANDLE file = CreateFileA(kManagerPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char magic[4] = {};
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(file, magic, 4, &got, nullptr));
    EXPECT_EQ(std::memcmp(magic, "\x7f" "ELF", 4), 0);
    CloseHandle(file);

    // Nothing changes the program folder's library through the Windows folder's name.
    const std::filesystem::path otherHost = std::filesystem::temp_directory_path() / "lw-system-module-other.bin";
    std::ofstream(otherHost) << "x";
    const std::string other = lwplatform::FromHostPath(otherHost.string());
    struct Change {
        const char* name;
        BOOL (*call)(const std::string& other);
    };
    const Change changes[] = {
        {"open for writing",
         [](const std::string&) -> BOOL {
             HANDLE h = CreateFileA(kManagerPath, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
             if (h != INVALID_HANDLE_VALUE)
                 CloseHandle(h);
             return h != INVALID_HANDLE_VALUE;
         }},
        {"create always",
         [](const std::string&) -> BOOL {
             HANDLE h = CreateFileA(kManagerPath, GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
             if (h != INVALID_HANDLE_VALUE)
                 CloseHandle(h);
             return h != INVALID_HANDLE_VALUE;
         }},
        {"delete", [](const std::string&) { return DeleteFileA(kManagerPath); }},
        {"copy over", [](const std::string& o) { return CopyFileA(o.c_str(), kManagerPath, FALSE); }},
        {"move over", [](const std::string& o) { return MoveFileExA(o.c_str(), kManagerPath, MOVEFILE_REPLACE_EXISTING); }},
        {"move away", [](const std::string& o) { return MoveFileExA(kManagerPath, (o + "2").c_str(), 0); }},
        {"attributes", [](const std::string&) { return SetFileAttributesA(kManagerPath, FILE_ATTRIBUTE_NORMAL); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_FALSE(c.call(other));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(StandInSize(), size);
    }
    std::filesystem::remove(otherHost);

    // Only library names of the Windows and system folders stand for a module.
    for (const char* name : {"C:\\windows\\NoSuchModule.dll", "C:\\windows\\libTWAIN_32.so", "C:\\users\\Twain_32.dll",
                             "C:\\windows\\TWAIN_32"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ExistsAsFile(name));
    }
}

TEST(SystemModuleFile, AFileOfItsOwnWinsAndTheAbsentSwitchHidesTheModuleFromFilesAndLoader)
{
    // A file of the Windows folder itself is an ordinary file.
    const std::filesystem::path own = std::filesystem::path(lwplatform::ToHostPath("C:\\windows")) / "Twain_32.dll";
    std::ofstream(own) << "own";
    HANDLE h = CreateFileA(kManagerPath, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(DeleteFileA(kManagerPath));
    EXPECT_FALSE(std::filesystem::exists(own));

    lwplatform::SetSystemLibraryAbsent("TWAIN_32.DLL", true);
    EXPECT_FALSE(ExistsAsFile(kManagerPath));
    OFSTRUCT of{};
    EXPECT_EQ(OpenFile(kManagerPath, &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, ERROR_FILE_NOT_FOUND);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(kManagerPath), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryA("TWAIN_32.DLL"), nullptr);
    lwplatform::SetSystemLibraryAbsent("TWAIN_32.DLL", false);

    EXPECT_TRUE(ExistsAsFile(kManagerPath));
    HMODULE module = LoadLibraryA(kManagerPath);
    EXPECT_NE(module, nullptr);
    if (module)
        FreeLibrary(module);
}
