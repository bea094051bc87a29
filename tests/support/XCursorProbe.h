// The cursor an X display shows now, read through its cursor extension (XFixes), for end-to-end
// tests that check which cursor the program shows. The X headers stay in XCursorProbe.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lwtest {

struct DisplayCursor {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<std::uint32_t> pixels; // ARGB, rows top-down
    bool operator==(const DisplayCursor& other) const = default;
};

// The cursor the display `display` (":99") shows now; nothing when the display or its cursor
// extension cannot be had.
std::optional<DisplayCursor> CursorOfDisplay(const std::string& display);

} // namespace lwtest
