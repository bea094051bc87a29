// The registry store (seeded keys, paths and values without regard to case, buffer rules, access)
// and library loading by explicit path in the program folder, with the help control stand-in.
#include "platform/win32/WinRegistry.h"

#include "platform/com/HtmlHelp.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProcess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

// Exercises the emulated registry and the library loader through their Windows calls. The registry
// tests open or create a key, pass its handle to the value calls and close it; the store is shared
// by the whole process, so this fixture resets it before and after each test. The library tests do
// not use the fixture: they check how a Windows name becomes a host file, then load, query and
// free that file. Loads of one library are counted, so each successful load needs its own free.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { lwplatform::test::ResetRegistry(); }
    void TearDown() override { lwplatform::test::ResetRegistry(); }
};

TEST_F(RegistryTest, TheHelpControlsClassIsSeeded)
{
    HKEY key = nullptr;
    // The path is written in lower case on purpose, so the open succeeds only if key names are
    // compared without regard to case.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "clsid\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\inprocserver32", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    char value[MAX_PATH] = {};
    // The size works both ways: it goes in as the buffer's capacity and comes back as the bytes
    // stored, including the terminating NUL.
    DWORD size = sizeof value;
    DWORD type = 0;
    // A null value name asks for the key's default value.
    ASSERT_EQ(RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // The environment variable comes back unexpanded; the query returns the text as stored.
    EXPECT_STREQ(value, "%SystemRoot%\\System32\\hhctrl.ocx");
    EXPECT_EQ(size, std::strlen(value) + 1);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, QueriesFollowTheBufferRules)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Test\\Deep", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    const char text[] = "value";
    // Five bytes are the letters of "value" without the NUL. The store adds it, which is why the
    // queries below report six.
    ASSERT_EQ(RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 5), ERROR_SUCCESS);
    const DWORD number = 0x01020304;
    ASSERT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
    // A REG_DWORD must be exactly four bytes long, so two are refused.
    EXPECT_EQ(RegSetValueExA(key, "Bad", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 2),
              static_cast<LSTATUS>(ERROR_INVALID_PARAMETER));

    DWORD size = 0;
    DWORD type = 0;
    // Size only; a stored string gained its NUL.
    EXPECT_EQ(RegQueryValueExA(key, "NAME", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);
    char small[3] = {'x', 'x', 'x'};
    // Three bytes cannot hold the six stored. The call reports the size needed and writes nothing,
    // not even a truncated part.
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(key, "name", nullptr, nullptr, reinterpret_cast<LPBYTE>(small), &size),
              static_cast<LSTATUS>(ERROR_MORE_DATA));
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(small[0], 'x'); // untouched
    DWORD read = 0;
    // The failed query left 6 in size, so it must be set again to the real capacity of the
    // four-byte target.
    size = sizeof read;
    EXPECT_EQ(RegQueryValueExA(key, "count", nullptr, &type, reinterpret_cast<LPBYTE>(&read), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(read, number);
    EXPECT_EQ(RegQueryValueExA(key, "missing", nullptr, nullptr, nullptr, &size), static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
    RegCloseKey(key);

    // The same path in other letter case must find the existing key. Access belongs to the handle
    // and not to the key: this one asks for KEY_READ only, although the first was opened with full
    // access.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\TEST\\deep", 0, nullptr, 0, KEY_READ, nullptr, &key,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    // Opened for reading only: writing is refused.
    EXPECT_EQ(RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 5),
              static_cast<LSTATUS>(ERROR_ACCESS_DENIED));
    RegCloseKey(key);
}

TEST_F(RegistryTest, MissingKeysAndBadHandlesFail)
{
    // Starts as a non-null value so that the check below proves a failed open clears the output
    // handle.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{nothing}", 0, KEY_READ, &key), static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyExA(reinterpret_cast<HKEY>(0x1234), "x", 0, KEY_READ, &key), static_cast<LSTATUS>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, nullptr), static_cast<LSTATUS>(ERROR_INVALID_PARAMETER));
    // A deleted key's open handles stop working.
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Gone", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr),
              ERROR_SUCCESS);
    // The key is deleted by name while a handle to it is still open, which is what makes that
    // handle invalid.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "gone"), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(created, nullptr, nullptr, nullptr, nullptr, &size), static_cast<LSTATUS>(ERROR_INVALID_HANDLE));
    RegCloseKey(created);
}

// ---------------------------------------------------------------------------------------------

std::string ProgramFolderWindows()
{
    // The loader takes Windows paths, so the host folder is converted before a library name is
    // appended with a backslash.
    return lwplatform::FromHostPath(lwplatform::ProgramFolderHost());
}

TEST(Library, NamesResolveToTheStandInsOfTheProgramFolder)
{
    // Every accepted spelling must lead to this one host file, whatever folder, extension or
    // letter case the name uses.
    const std::string expected = lwplatform::ProgramFolderHost() + "/libhhctrl.so";
    const std::string program = ProgramFolderWindows();
    ASSERT_FALSE(program.empty());
    struct Case {
        std::string name;
        bool found;
    };
    // A bare name, the two Windows folders and the program folder are accepted. Another folder, a
    // relative path, an unknown name and an empty name must all give an empty string.
    const Case cases[] = {
        {"hhctrl.ocx", true},
        {"HHCtrl.OCX", true},
        {"hhctrl.dll", true},
        {"C:\\windows\\system32\\hhctrl.ocx", true},
        {"c:\\WINDOWS\\hhctrl.ocx", true},
        {program + "\\hhctrl.ocx", true},
        {"C:\\elsewhere\\hhctrl.ocx", false},
        {"nosuchlib.dll", false},
        {"..\\hhctrl.ocx", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lwplatform::ResolveLibraryPath(c.name), c.found ? expected : std::string());
    }
}

TEST(Library, LoadFindExportsAndFree)
{
    HMODULE module = LoadLibraryA("hhctrl.ocx");
    ASSERT_TRUE(module) << GetLastError();
    // A full system path yields the same handle as the bare name and raises the count to two.
    EXPECT_EQ(LoadLibraryA("C:\\Windows\\System32\\HHCTRL.OCX"), module); // the same library, counted
    EXPECT_TRUE(GetProcAddress(module, "HtmlHelpA"));
    EXPECT_EQ(GetProcAddress(module, "NoSuchEntry"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    // A pointer value this small stands for an ordinal and not a name. Lookup by ordinal 1 gives
    // null here.
    EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(1))), nullptr);
    EXPECT_EQ(lwplatform::LibraryHostPath(module), lwplatform::ProgramFolderHost() + "/libhhctrl.so");
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(FreeLibrary(module));
    // The two frees above balance the two loads, so the handle is no longer valid for a third.
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Library, FilesThatAreNoLibrariesAreRefused)
{
    EXPECT_EQ(LoadLibraryA("nosuch.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    // An existing file that is not a shared library.
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
    const std::string path = std::string(temp) + "fake.dll";
    // The stream is a temporary, destroyed at the end of this statement, so the text is written
    // and the file closed before the load. Standard streams need the host form of the path, while
    // the Windows calls below take the original.
    std::ofstream(lwplatform::ToHostPath(path)) << "not a library";
    EXPECT_EQ(LoadLibraryA(path.c_str()), nullptr);
    // The error separates a file that exists but cannot be loaded from a name that resolves to
    // nothing, as above.
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
    DeleteFileA(path.c_str());
}

} // namespace
