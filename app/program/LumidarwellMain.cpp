// The Linux start: without a display the program says so and ends; otherwise the arguments become
// the Windows command line and the program runs from WinMain.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/CommandLine.h"
#include "app/Startup.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinUser.h"
#include "resources/ProgramResources.h"

int main(int argc, char** argv)
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!DisplayReachable(platform, std::getenv("DISPLAY"))) {
        std::fprintf(stderr, "%s\n", kNoDisplayMessage);
        return 1;
    }
    // The screen back end places its windows in screen coordinates, which X11 gives.
    if (!platform || !*platform)
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (!lwres::RegisterProgramResources())
        return 1;
    std::string line = CommandLineFromArguments(argc, argv).c_str();
    return WinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWNORMAL);
}
