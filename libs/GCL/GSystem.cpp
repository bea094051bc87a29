/*
 * Wraps Windows calls for folders, program starts, version, memory, screen and time, and turns
 * failures into empty, zero or false results. The current, Windows and system folder functions
 * share QueryFolder, which manages the buffer, and each folder found passes through
 * WithTrailingSeparator before it is returned. GetWindowsVersion only fetches the version numbers;
 * WindowsVersionCode maps them to a code, which GetWindowsVersionName turns into text. The
 * functions keep no state between calls.
 */
#include "libs/GCL/GSystem.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinMemory.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinSystem.h"

#include <chrono>
#include <thread>
#include <vector>

namespace {

// A folder name with a trailing backslash added when missing; the empty name stays empty.
GFileName WithTrailingSeparator(const char* text)
{
    GFileName name(text);
    if (!name.IsEmpty())
        name.AddSeparator();
    return name;
}

// Reads a folder through one of the Get…Directory calls (result: the length without the NUL, or
// 0 on failure, or the size needed when the buffer is too small), growing the buffer once.
template <class Query>
GFileName QueryFolder(Query query)
{
    std::vector<char> buffer(MAX_PATH + 1);
    DWORD length = query(buffer.data(), static_cast<DWORD>(buffer.size()));
    // A result that reaches the buffer size is the size needed, NUL included: with 261 bytes, an
    // answer of 300 means a resize to 301 and a second query.
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = query(buffer.data(), static_cast<DWORD>(buffer.size()));
    }
    // The name can still be too long if the folder changed between the two queries; the result is
    // then empty, not a partial name.
    if (length == 0 || length >= buffer.size())
        return GFileName();
    buffer[length] = '\0';
    return WithTrailingSeparator(buffer.data());
}

} // namespace

GFileName GetCurrentDir()
{
    // A root ("C:\") already ends with its backslash and gets no second one.
    return QueryFolder([](char* buffer, DWORD size) { return GetCurrentDirectoryA(size, buffer); });
}

GFileName GetTempDir()
{
    char buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof buffer, buffer);
    // GetTempPathA returns the needed size when the buffer is too small, so a length above
    // MAX_PATH means the buffer holds no usable name.
    if (length == 0 || length > MAX_PATH)
        return GFileName();
    buffer[length] = '\0';
    return WithTrailingSeparator(buffer);
}

GFileName GetWindowsDir()
{
    return QueryFolder([](char* buffer, DWORD size) { return static_cast<DWORD>(GetWindowsDirectoryA(buffer, size)); });
}

GFileName GetSystemDir()
{
    return QueryFolder([](char* buffer, DWORD size) { return static_cast<DWORD>(GetSystemDirectoryA(buffer, size)); });
}

bool RunProgram(const GFileName& program, const GString& parameters, bool wait, std::uint32_t* exitCode)
{
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    // Without this flag hProcess stays null, and there would be nothing to wait for or to read the
    // exit code from.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.hwnd = nullptr;
    info.lpVerb = "open";
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = nullptr;
    info.nShow = SW_SHOW;
    if (!ShellExecuteExA(&info))
        return false;
    // There is no "idle" state to wait for here: the call has returned once the process started.
    if (!info.hProcess)
        return true;
    // INFINITE blocks the calling thread until the process ends; without wait, exitCode is left
    // untouched.
    if (wait) {
        WaitForSingleObject(info.hProcess, INFINITE);
        DWORD code = 0;
        if (exitCode && GetExitCodeProcess(info.hProcess, &code))
            *exitCode = code;
    }
    // The handle belongs to the caller of ShellExecuteExA; closing it does not end the process.
    CloseHandle(info.hProcess);
    return true;
}

std::uint8_t WindowsVersionCode(std::uint32_t major, std::uint32_t minor, std::uint32_t platformId,
                                std::uint32_t build)
{
    const bool win9x = platformId == VER_PLATFORM_WIN32_WINDOWS;
    if (major == 4 && minor == 0 && win9x)
        return kWin95;
    if (major == 4 && minor == 10 && win9x) {
        // Windows 9x keeps the major and minor version in the high word of the build number, so
        // only the low word is compared: 0x040A08AE gives 0x08AE, which is 2222.
        const WORD lowBuild = LOWORD(build);
        if (lowBuild == 1998)
            return kWin98;
        if (lowBuild == 2222)
            return kWin98SE;
        return kWinUnknown;
    }
    if (major == 4 && minor == 90 && win9x)
        return kWinME;
    if (major == 3 && minor == 51)
        return kWinNT351;
    if (major == 4 && minor == 0 && platformId == VER_PLATFORM_WIN32_NT)
        return kWinNT4;
    if (major == 5 && minor == 0)
        return kWin2000;
    // Version 5.1 is told apart by build alone: 2600 gives kWinXP, any other build kWinNetServer.
    if (major == 5 && minor == 1)
        return build == 2600 ? kWinXP : kWinNetServer;
    return kWinUnknown;
}

std::uint8_t GetWindowsVersion()
{
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info))
        return kWinUnknown;
    return WindowsVersionCode(info.dwMajorVersion, info.dwMinorVersion, info.dwPlatformId, info.dwBuildNumber);
}

const char* GetWindowsVersionName(int code)
{
    switch (code) {
    case kWin95: return "Win95";
    case kWin98: return "Win98";
    case kWin98SE: return "Win98SE";
    case kWinME: return "WinME";
    case kWinNT351: return "WinNT351";
    case kWinNT4: return "WinNT4";
    case kWin2000: return "Win2000";
    case kWinXP: return "WinXP";
    case kWinNetServer: return "Win.NetServer";
    default: return "Unknown";
    }
}

GMemoryStatus GetMemoryStatus()
{
    MEMORYSTATUSEX status{};
    // The call fails unless the structure states its own size; the result then keeps its zeros.
    status.dwLength = sizeof status;
    GMemoryStatus result;
    if (!GlobalMemoryStatusEx(&status))
        return result;
    result.memoryLoad = status.dwMemoryLoad;
    result.totalPhys = status.ullTotalPhys;
    result.availPhys = status.ullAvailPhys;
    result.totalPageFile = status.ullTotalPageFile;
    result.availPageFile = status.ullAvailPageFile;
    return result;
}

GPoint GetCursorPosition()
{
    POINT point{0, 0};
    if (!GetCursorPos(&point))
        return GPoint();
    return GPoint(point.x, point.y);
}

GSize GetScreenSize()
{
    return GSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

GSize GetWorkAreaSize()
{
    RECT area{0, 0, 0, 0};
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0))
        return GSize();
    // The right and bottom edges are exclusive, so a plain difference is the size: 0 to 1040 gives
    // 1040 rows.
    return GSize(area.right - area.left, area.bottom - area.top);
}

void SleepMs(std::uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::time_t GetTimeNow()
{
    return std::time(nullptr);
}

GString FormatTime(std::time_t time, const char* format)
{
    if (!format)
        return GString();
    std::tm local{};
    if (!localtime_r(&time, &local))
        return GString();
    char buffer[256];
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &local);
    // strftime returns 0 when the text and its NUL exceed 256 bytes, and the buffer is then
    // undefined; a format that yields no text gives 0 as well.
    if (length == 0)
        return GString();
    return GString(buffer);
}
