// The system modules built into the platform library: loaded without a file, counted, and
// answering the platform's optional functions while their switches are on.
#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinMenu.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two loads are held while the table runs, so every built-in name must give one of those two
// handles again. The frees in the loop then only undo their own loads.
TEST(SystemModules, NamesThatStandForThem)
{
    struct Case {
        const char* name;
        bool builtin;
    };
    // A bare name or a path into the Windows or System32 folder counts, in either case. Another
    // folder, the root, a missing extension or a further suffix does not.
    const Case cases[] = {
        {"USER32.DLL", true},
        {"user32.dll", true},
        {"Msimg32.dll", true},
        {"MSIMG32.DLL", true},
        {"C:\\Windows\\System32\\USER32.DLL", true},
        {"c:\\windows\\msimg32.dll", true},
        {"C:\\elsewhere\\USER32.DLL", false},
        {"\\USER32.DLL", false},
        {"USER32", false},
        {"USER32.DLL.old", false},
    };
    const HMODULE user32 = LoadLibraryA("USER32.DLL");
    const HMODULE msimg = LoadLibraryA("Msimg32.dll");
    ASSERT_TRUE(user32);
    ASSERT_TRUE(msimg);
    EXPECT_NE(user32, msimg);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No file stands behind them.
        EXPECT_EQ(lwplatform::ResolveLibraryPath(c.name), "");
        HMODULE module = LoadLibraryA(c.name);
        if (!c.builtin) {
            EXPECT_EQ(module, nullptr);
            // A refused name gave a null module, so there is no path to ask for and nothing to
            // free.
            continue;
        }
        EXPECT_TRUE(module == user32 || module == msimg);
        EXPECT_EQ(lwplatform::LibraryHostPath(module), "");
        EXPECT_TRUE(FreeLibrary(module));
    }
    EXPECT_TRUE(FreeLibrary(user32));
    EXPECT_TRUE(FreeLibrary(msimg));
    // The free above undid the last load, so one more must fail.
    EXPECT_FALSE(FreeLibrary(msimg));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(SystemModules, ExportsFollowTheirSwitches)
{
    const HMODULE msimg = LoadLibraryA("msimg32.dll");
    ASSERT_TRUE(msimg);
    struct Case {
        const char* name;
        // The function this program is linked with: a lookup must give the same address that a
        // direct call uses.
        FARPROC address;
    };
    const Case cases[] = {
        {"AlphaBlend", reinterpret_cast<FARPROC>(&AlphaBlend)},
        {"TransparentBlt", reinterpret_cast<FARPROC>(&TransparentBlt)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetProcAddress(msimg, c.name), c.address);
        lwplatform::SetOptionalFunctionAvailable(c.name, false);
        // Cleared so that the code read below can only come from the lookup that follows.
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(msimg, c.name), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
        // The function comes back through the handle already held, without a new load. Leaving it
        // off would also affect later tests in the same process.
        lwplatform::SetOptionalFunctionAvailable(c.name, true);
        EXPECT_EQ(GetProcAddress(msimg, c.name), c.address);
    }
    // Names match exactly; other names and ordinals give null.
    for (const char* name : {"alphablend", "GradientFill", "", "SetMenuInfo"})
        EXPECT_EQ(GetProcAddress(msimg, name), nullptr) << name;
    // Here the pointer itself carries the ordinal 1, so the lookup must not read it as text.
    EXPECT_EQ(GetProcAddress(msimg, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(1))), nullptr);

    const HMODULE user32 = LoadLibraryA("USER32.DLL");
    ASSERT_TRUE(user32);
    const Case user32Cases[] = {
        {"SetMenuInfo", reinterpret_cast<FARPROC>(&SetMenuInfo)},
        {"SetLayeredWindowAttributes", reinterpret_cast<FARPROC>(&SetLayeredWindowAttributes)},
    };
    for (const Case& c : user32Cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetProcAddress(user32, c.name), c.address);
        lwplatform::SetOptionalFunctionAvailable(c.name, false);
        EXPECT_EQ(GetProcAddress(user32, c.name), nullptr);
        lwplatform::SetOptionalFunctionAvailable(c.name, true);
    }
    // AlphaBlend is found through the other module only, so exports are kept apart by module.
    // MessageBoxA shows that this module answers for a limited set of functions.
    for (const char* name : {"AlphaBlend", "MessageBoxA"})
        EXPECT_EQ(GetProcAddress(user32, name), nullptr) << name;
    EXPECT_TRUE(FreeLibrary(user32));
    EXPECT_TRUE(FreeLibrary(msimg));
    // Freed to the last load: the handle is unknown now.
    EXPECT_EQ(GetProcAddress(msimg, "AlphaBlend"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

} // namespace
