// GetProcAddress by export number: a library of ours lists its numbered exports in its ordinal
// table; a number not listed, a library without a table and a built-in module find nothing.
#include <gtest/gtest.h>

#include "platform/win32/WinFile.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinUser.h"

TEST(LibraryOrdinal, NumbersAreLookedUpInTheLibrarysTable)
{
    HMODULE manager = LoadLibraryA("TWAIN_32.DLL");
    ASSERT_NE(manager, nullptr) << "the manager stand-in is built beside the tests";
    HMODULE help = LoadLibraryA("hhctrl.ocx");
    ASSERT_NE(help, nullptr);
    struct Case {
        const char* name;
        HMODULE module;
        WORD number;
        bool found;
    };
    const Case cases[] = {
        {"listed number", manager, 1, true},
        {"number not listed", manager, 2, false},
        {"number 0", manager, 0, false},
        {"library without a table", help, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        FARPROC address = GetProcAddress(c.module, MAKEINTRESOURCEA(c.number));
        EXPECT_EQ(address != nullptr, c.found);
        if (!c.found) {
            EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
        }
    }
    // The number names the same function as its name.
    EXPECT_EQ(GetProcAddress(manager, MAKEINTRESOURCEA(1)), GetProcAddress(manager, "DSM_Entry"));
    FreeLibrary(help);
    FreeLibrary(manager);
}
