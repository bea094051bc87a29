// The Linux start: without a display, or with one that refuses the connection, the program says so
// and ends; otherwise the arguments become the Windows command line and the program runs from
// WinMain.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/CommandLine.h"
#include "app/Startup.h"
#include "app/StartupTrace.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinUser.h"
#include "resources/ProgramResources.h"

int main(int argc, char** argv)
{
    StartupMark("main");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    // The X platform is the default: a server that answers must also let us in (a missing or wrong
    // X authority), or the windowing back end could only abort.
    const bool x11 = !platform || !*platform || std::strcmp(platform, "xcb") == 0;
    if (!DisplayReachable(platform, display) || (x11 && !DisplayAccepts(display, std::chrono::seconds(10)))) {
        std::fprintf(stderr, "%s\n", kNoDisplayMessage);
        return 1;
    }
    // The screen back end places its windows in screen coordinates, which X11 gives.
    if (!platform || !*platform)
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    StartupMark("display");
    if (!lwres::RegisterProgramResources())
        return 1;
    StartupMark("resources");
    std::string line = CommandLineFromArguments(argc, argv).c_str();
    return WinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWNORMAL);
}
