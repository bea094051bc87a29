// Folders, programs and system information: the wrappers the program calls instead of the system.
// Every folder returned ends with a backslash, so a file name can be appended directly. None of
// these throws; failures give empty names, false or zero.
#pragma once

#include <cstdint>
#include <ctime>

#include "libs/GCL/GFileName.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GSize.h"
#include "libs/GCL/GString.h"

// The current folder with a trailing backslash (a root such as "C:\" keeps its one backslash);
// empty when the system fails.
GFileName GetCurrentDir();
// The temporary folder with a trailing backslash; empty when the system fails or the folder's name
// is longer than 260 characters.
GFileName GetTempDir();
// The Windows folder and the system folder with a trailing backslash; empty when the system fails.
GFileName GetWindowsDir();
GFileName GetSystemDir();

// Opens a program or a document with the "open" verb, shown normally; parameters follow the
// Windows command-line rules. With wait, returns after the program ended and stores its exit code
// in exitCode when given. True when something was started.
bool RunProgram(const GFileName& program, const GString& parameters, bool wait = false,
                std::uint32_t* exitCode = nullptr);

// Windows version codes.
enum : std::uint8_t {
    kWinUnknown = 0,
    kWin95 = 10,
    kWin98 = 20,
    kWin98SE = 30,
    kWinME = 40,
    kWinNT351 = 50,
    kWinNT4 = 60,
    kWin2000 = 70,
    kWinXP = 80,
    kWinNetServer = 90,
};
// The code of the running system's version.
std::uint8_t GetWindowsVersion();
// The code of a version given as major.minor, platform identifier and build number.
std::uint8_t WindowsVersionCode(std::uint32_t major, std::uint32_t minor, std::uint32_t platformId,
                                std::uint32_t build);
// The name of a version code; "Unknown" for every other value.
const char* GetWindowsVersionName(int code);

// Memory load in percent, then physical memory and page file in bytes.
struct GMemoryStatus {
    std::uint32_t memoryLoad = 0;
    std::uint64_t totalPhys = 0;
    std::uint64_t availPhys = 0;
    std::uint64_t totalPageFile = 0;
    std::uint64_t availPageFile = 0;
};
GMemoryStatus GetMemoryStatus();

// The mouse position in screen coordinates.
GPoint GetCursorPosition();
// Width and height of the primary screen, and of the desktop work area (the screen less the task
// bar), in pixels.
GSize GetScreenSize();
GSize GetWorkAreaSize();

// Suspends the calling thread.
void SleepMs(std::uint32_t milliseconds);
// Seconds since 1970.
std::time_t GetTimeNow();
// The local time formatted with an strftime format; at most 255 characters, empty when the result
// does not fit.
GString FormatTime(std::time_t time, const char* format);
