// The program's entry: the registration switches, the single instance (a later start hands its
// arguments to the running main window and ends), the start of the first instance with its splash,
// Core, main window and tool windows, the message loop and the teardown.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "app/IPCInfo.h"
#include "app/MainForm.h"
#include "libs/GCL/GString.h"
#include "libs/GCL/GStringVector.h"
#include "platform/win32/WinTypes.h"

// How CreateMainForms makes a tool window of a subsystem that may be absent: `create` makes it and
// keeps it in Core (false when it cannot), `destroy` deletes the one Core still points to. An
// empty `create` skips the window.
struct ToolWindowFactory {
    std::function<bool()> create;
    std::function<void()> destroy;
};
struct MainFormsFactories {
    ToolWindowFactory brushDialog;
    ToolWindowFactory fxBrowser;
    ToolWindowFactory picBrowser;
    // What the main window makes for its commands (handed to its constructor).
    MainFormFactories mainWindow;
};
// The factories the next CreateMainForms uses (the program's wiring sets them at start-up).
void SetMainFormsFactories(MainFormsFactories factories);

// The platform's entry: passes its arguments to RunApplication.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showState);
// The main routine; 0, or 1 when the first instance's services could not be made (the user was
// told why) or a later start could not hand its arguments to the running instance (the line
// kStrNotHandedOverOfStartup says so).
int RunApplication(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showState);
// The same for a start that has its arguments one by one (a Linux start, ArgumentsFromHost): they
// are taken as they are, never joined and cut again.
int RunApplicationWithArguments(HINSTANCE instance, const GStringVector& arguments);

// The main window, the console, the object manager and the two browsers, in that order. False
// when one fails: the ones made after the main window are deleted again. The brush window is made
// when its host in the main window first shows.
bool CreateMainForms();
// Deletes the main window and the console; Core's tool-window pointers are cleared. Tool windows
// that no host took over are deleted here.
void DestroyMainForms();

// The debug console made with the main forms; null before and after them.
class TConsole;
TConsole* GetDebugConsole();

// The outcome of looking for a running instance: the block when this process is the first one,
// the running main window when another one is ready, neither when the wait ran out.
struct InstanceClaim {
    std::unique_ptr<IPCInfo> block;
    HWND running = nullptr;
};
// Opens the block of the name every `step` until it is created here (the first instance has gone
// or there was none) or holds the handle of a live window, at most for `limit`. The block is not
// kept open between tries. A window whose process does not answer (stopped, or its command channel
// busy) is asked again at the next try, as one that is gone.
InstanceClaim ClaimInstance(const GString& name, std::chrono::milliseconds step, std::chrono::milliseconds limit);

// The line a later start writes to standard error when the running instance did not take its
// arguments (it did not answer, did not take the commands, or they made none): string 50951,
// followed by the arguments it could not hand over as the user's system names them (or, with none,
// string 50952).
inline constexpr int kStrNotHandedOverOfStartup = 50951;
inline constexpr int kStrNoPicturesNamedOfStartup = 50952;

// Whether the program can open its windows: a platform chosen by QT_QPA_PLATFORM, or an X display
// (DISPLAY) that answers. Arguments are the variables' values, null when unset.
bool DisplayReachable(const char* qpaPlatform, const char* display);
// Whether the X server of the display (null: DISPLAY's) lets this process in: the connection's
// set-up with the user's X authority is answered with success within `limit`. A server that
// refuses (no or a wrong authority, a full server) or does not answer in time gives false; the
// refusal's own text is kept off standard error. An accepted connection stays open for the life of
// the process: a server left without clients would start afresh and refuse the next one a moment.
bool DisplayAccepts(const char* display, std::chrono::milliseconds limit);
// The line a start without a display writes to standard error.
inline constexpr const char* kNoDisplayMessage =
    "lumidarwell needs a graphical desktop: start it from a terminal window of the desktop session.";
