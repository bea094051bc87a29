// The Linux start: without a display, or with one that refuses the connection, the program says so
// and ends; otherwise the arguments, each file named absolutely, go to the program's main routine.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/CommandLine.h"
#include "app/Startup.h"
#include "app/StartupTrace.h"
#include "platform/win32/WinMemory.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinUser.h"
#include "resources/ProgramResources.h"

int main(int argc, char** argv)
{
    // The start touches a few megabytes of fresh heap.
    lwplatform::PrepareStartHeap(8u << 20);
    StartupMark("main");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    // The X platform is the default: a server that answers must also let us in (a missing or wrong
    // X authority), or the windowing back end could only abort. The X connection itself is the
    // probe: a bare connect and close beforehand would be the last client leaving a server that
    // has no other, which then starts afresh and keeps the real connection waiting for it.
    const bool x11 = !platform || !*platform || std::strcmp(platform, "xcb") == 0;
    const bool reachable = x11 ? display && *display && DisplayAccepts(display, std::chrono::seconds(10))
                               : DisplayReachable(platform, display);
    if (!reachable) {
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
    // The arguments go on one by one: joined into one line and cut again, a name holding a quote
    // or a blank would come out as another name.
    return RunApplicationWithArguments(GetModuleHandleA(nullptr), ArgumentsFromHost(argc, argv));
}
