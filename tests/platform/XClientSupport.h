// Another client of the X server the display tests run on, through Xlib alone (kept out of the
// test sources, whose Qt and window-system names clash with Xlib's macros).
#pragma once

namespace lwtest {

// Presses and releases the left button at a screen point through the server's test extension, as
// a person's click; false when the display or the extension is missing.
bool FakeXClick(int x, int y);

// Moves the pointer to a screen point through the server's test extension; false when the display
// or the extension is missing.
bool FakeXMove(int x, int y);

// Presses (down) or releases a key, named by its X keysym, through the server's test extension;
// false when the display, the extension or a key for the keysym is missing.
bool FakeXKey(unsigned long keysym, bool down);

// The colour (0xRRGGBB) the server shows at a screen point, as a person sees it; false when the
// display is missing.
bool ReadXPixel(int x, int y, unsigned& rgb);

// Gives the server's keyboard focus to a window (0: the root window), as a window manager or another
// program does; false when the display is missing.
bool SetXFocus(unsigned long window);
// The window that has the server's keyboard focus (0 for none or the window under the pointer).
unsigned long XFocus();

// Maps a window of this client's own, gives it the input focus, keeps it for the given time and
// disconnects. Returns 0 on success.
int TakeXFocusFor(int milliseconds);

} // namespace lwtest
