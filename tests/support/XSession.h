// A client connection to an X display for tests that drive a program from outside: reads the
// screen back, lists the top-level windows and sends real keyboard and mouse input through the
// server's test extension (XTest), as a user's devices would. The X headers stay in XSession.cpp:
// their names (Window, Screen, None…) clash with the window system's own.
#pragma once

#include <QImage>
#include <QRect>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace lwtest {

struct XWindowInfo {
    unsigned long id = 0;
    QRect frame;           // screen coordinates
    std::string name;      // WM_NAME, empty when none
    std::string className; // WM_CLASS's class part, empty when none
    long pid = 0;          // _NET_WM_PID, 0 when not set
};

class XSession {
public:
    explicit XSession(const std::string& display);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Whether the display was opened and has the test extension.
    bool Connected() const;

    // The screen (or the part of it), RGB32; null when not connected. Earlier requests are
    // flushed and the server has handled them when the picture is taken.
    QImage Grab(const QRect& area = QRect());
    QSize ScreenSize() const;

    // The viewable top-level windows, bottom to top.
    std::vector<XWindowInfo> Windows();

    // The window owning the selection ("CLIPBOARD", "PRIMARY"), 0 for none.
    unsigned long SelectionOwner(const std::string& selection);

    // Asks the client that made `window` for an answer through the display's ping of window
    // managers (_NET_WM_PING, which the program's toolkit answers from its event loop) and waits
    // for it at most `bound`. The answer comes once that client has read every event the display
    // had for it before the ping (this session's input included). False without an answer, at
    // once when the window is unmapped or destroyed meanwhile.
    bool Ping(unsigned long window, std::chrono::milliseconds bound);

    // Gives the keyboard focus of the display to `window` (0: the root window), as a window manager
    // or another program does; the server has done it on return.
    void SetInputFocus(unsigned long window);
    // The window that has the keyboard focus of the display now (the root window's id for the
    // root, 0 for none or for the window under the pointer).
    unsigned long FocusedWindow();
    // The root window's id.
    unsigned long RootWindowId() const;

    // Presses and releases a key combination: key names as X names them, joined by '+'
    // ("ctrl+z", "Return", "shift+Tab", "alt+F4"; ctrl, shift and alt stand for the left keys).
    // False when a name has no key on this keyboard.
    bool Key(const std::string& combination);
    // Presses (down) or releases one key by its X name ("shift" the left one), to hold it around
    // clicks and drags. False when the name has no key on this keyboard.
    bool HoldKey(const std::string& name, bool down);
    // Types the text's printable ASCII characters one key at a time.
    bool Type(const std::string& text);
    void MoveTo(int x, int y);
    void Click(int x, int y, int button = 1);
    void DoubleClick(int x, int y);
    // Presses the button at (x0, y0), moves to (x1, y1) in `steps` even moves and releases it.
    void Drag(int x0, int y0, int x1, int y1, int steps = 10, int button = 1);
    // Drops files on the window under the point as a file manager does, through the display's
    // drag-and-drop protocol (XDND) with the files as a text/uri-list of host paths. True when
    // the window accepted the drop and reported it finished.
    bool DropFiles(int x, int y, const std::vector<std::string>& hostPaths);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace lwtest
