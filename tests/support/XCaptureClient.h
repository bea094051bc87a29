// Another X client for the screen-capture display tests, through Xlib alone (kept out of the test
// sources, whose window-system names clash with Xlib's macros): a window of its own showing a known
// pattern and named active on the root window, as a window manager would, and a key held by a
// passive grab.
#pragma once

#include <cstdint>

namespace lwtest {

// The pattern's colour (0xRRGGBB) at a point of the outside window's inner area.
std::uint32_t OutsidePatternColor(int x, int y);

// An open connection holding what the helpers below made; null when the display is missing.
// `display` names the X server (null: the DISPLAY variable's).
struct XCaptureClient;

// Maps a window at (x, y) of the inner size w x h showing the pattern, sets _NET_FRAME_EXTENTS
// (left, right, top, bottom) on it and names it in the root's _NET_ACTIVE_WINDOW; waits until the
// server shows it.
XCaptureClient* OpenPatternWindow(int x, int y, int w, int h, const int extents[4], const char* display = nullptr);
// Maps a window at (x, y) of size w x h whose left half has the colour `left` and whose right half
// has the colour `right` (0xRRGGBB), on top of the others; waits until the server shows it.
XCaptureClient* OpenTwoColourWindow(int x, int y, int w, int h, std::uint32_t left, std::uint32_t right,
                                    const char* display = nullptr);
// A passive grab of the key (keysym) with the Control modifier on the root window.
XCaptureClient* HoldControlKeyGrab(unsigned long keysym, const char* display = nullptr);
// Raises the client's window above the others again.
void RaiseXCaptureClient(XCaptureClient* client);
// Ends the connection (the window and the grab go with it).
void CloseXCaptureClient(XCaptureClient* client);

} // namespace lwtest
