// The program's command line: the installer's registration switches, the splitting into
// arguments, the arguments a Linux start passes in argv turned into that command line, and the
// sending of the arguments to a running main window as window-message commands.
#pragma once

#include "document/CommandProtocol.h"
#include "libs/GCL/GStringVector.h"
#include "platform/win32/WinTypes.h"

#include <vector>

// The whole line, lower-cased, is "/register" or "/unregister": the program ends at once.
bool IsRegistrationSwitch(const GString& commandLine);

// The arguments of the command line. An empty line gives none; a line that names an existing file
// or folder as it stands is one argument (a host may pass an unquoted path with blanks);
// otherwise every blank outside double quotes cuts, every double quote is removed, and empty
// pieces are arguments too ("a", two blanks, "b" gives "a", "" and "b").
GStringVector SplitCommandLine(const GString& commandLine);

// The arguments of a start from a Linux shell (argv as main gets it; the program's own name,
// argv[0], is not one of them), as the program takes them. Each argument that names a file (by the
// switch of the first argument, as CommandsForArguments reads them) becomes an absolute name, so
// that a running instance, whose current folder is another, opens the file the user named:
// a name in Windows form with its drive stays; a host name, relative to the current folder,
// becomes the Windows form of its absolute path, or the absolute host path when it has none (a
// name element holding \ : * ? " < > |, bytes that are not UTF-8, or ending in a dot or a blank);
// a name that is no host file and holds backslashes but no slash is read as a Windows path
// relative to the current folder. Every other argument, and "/register" or "/unregister" standing
// alone, pass unchanged. No argument is joined with others and cut again, so quotes and blanks in
// names stay theirs.
GStringVector ArgumentsFromHost(int argc, const char* const* argv);

// The same arguments as one command line: joined with blanks, an empty one or one holding a blank
// wrapped in double quotes (a name holding a double quote does not come through SplitCommandLine
// whole: the start hands ArgumentsFromHost on itself).
GString CommandLineFromArguments(int argc, const char* const* argv);

// The commands the arguments make, in sending order. A switch counts only as the first argument
// (case-insensitive): "-dvdlayoutbackground", "-dvdlayout", "-assi", "-skineditor",
// "-templateeditor", "-p"; otherwise every argument is a file to open. A file of "-skineditor",
// "-p" or no switch whose name does not fit the path field with its terminator, or that is an
// absolute host path (one without a Windows form), goes as command 12 standing for its command:
// the whole name up to 4095 bytes, beyond that its head as a name too long to be opened. Other
// texts that do not fit their fields with their terminators are not sent.
std::vector<LW::Protocol::Command> CommandsForArguments(const GStringVector& arguments);

// Sends the arguments' commands to the window, one WM_COPYDATA each, waiting for each to be
// taken; the receiver's answers are not looked at (a receiver that refuses a command tells its
// user). Nothing is sent to a null window or for no arguments. False when a command was not
// delivered (those after it are not sent): the window is gone, or its program did not take it
// within kForwardTimeoutMs (a message not taken by then is withdrawn, so it is never carried out
// later).
bool ForwardCommandLine(HWND window, const GStringVector& arguments);
inline constexpr unsigned kForwardTimeoutMs = 30000;
