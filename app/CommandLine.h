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

// The command line of a start from a Linux shell (argv as main gets it; the program's own name,
// argv[0], is not part of the line): an
// argument naming an existing host file or folder (relative to the current folder), or beginning
// with "/" and holding a second "/", becomes the Windows form of its absolute path; every other
// argument passes unchanged. Arguments are joined with blanks; an empty one, or one holding a
// blank, is wrapped in double quotes.
GString CommandLineFromArguments(int argc, const char* const* argv);

// The commands the arguments make, in sending order. A switch counts only as the first argument
// (case-insensitive): "-dvdlayoutbackground", "-dvdlayout", "-assi", "-skineditor",
// "-templateeditor", "-p"; otherwise every argument is a file to open. Texts that do not fit their
// fields with their terminators are not sent.
std::vector<LW::Protocol::Command> CommandsForArguments(const GStringVector& arguments);

// Sends the arguments' commands to the window, one WM_COPYDATA each, waiting for each to be
// carried out; results are not looked at. Nothing is sent to a null window or for no arguments.
void ForwardCommandLine(HWND window, const GStringVector& arguments);
