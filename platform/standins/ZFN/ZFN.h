// Stand-in for the maker's font library: its one font face is "Oskiv Corpid", available unless a
// test says otherwise.
#pragma once

class __attribute__((visibility("default"))) CZFNFont {
public:
    // Prepares the library; true.
    static bool Init();
    // True for a face of the library (compared without regard to case).
    static bool IsOskivFont(const char* faceName);
    static bool IsOskivFontAvailable();
};

// Test switch: whether the library reports its fonts available (true by default).
extern "C" __attribute__((visibility("default"))) void ZfnSetFontsAvailableForTesting(bool available);
