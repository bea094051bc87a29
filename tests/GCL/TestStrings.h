// A test-only resource module: a small string table and the version 2.1.0.37, made the resource
// module through GclInitialize for the lifetime of the object (the previous one comes back after).
#pragma once

#include "platform/win32/WinTypes.h"

namespace lwtest {

// Ids of the test table.
enum TestStringId : int {
    kStrEmptyMarker = 1,  // "XXX"
    kStrTwoX = 2,         // "XX"
    kStrFourX = 3,        // "XXXX"
    kStrPlain = 4,        // "Achtergrond"
    kStrEscapes = 5,      // "a\nb\tc\\d"
    kStrLong = 6,         // 1500 characters 'a'..'z' repeated
    kStrFormat = 7000,    // "%d pictures"
    kStrMissing = 7,      // no entry
};

constexpr const char* kTestModuleFileName = "C:\\Program Files\\Lumidarwell\\TestStrings.exe";

class TestStringModule {
public:
    TestStringModule();
    ~TestStringModule();
    TestStringModule(const TestStringModule&) = delete;
    TestStringModule& operator=(const TestStringModule&) = delete;

    HINSTANCE Handle() const { return m_module; }
    // The text of kStrLong as registered.
    static const char* LongText();

private:
    HINSTANCE m_module;
    HINSTANCE m_previous;
};

} // namespace lwtest
