/*
 * Answers the Windows API's questions about version, locale, screen, cursor and wallpaper on a
 * Unix host. Screen and cursor calls pass through CurrentScreenBackend, which picks the installed
 * back end or a built-in default at each call. Version, locale and wallpaper each have an override
 * that is looked up on every call, so setting one takes effect at once. A wallpaper request goes
 * from SystemParametersInfoA to SetDeskWallpaper, which turns the path into a file URI and runs
 * the desktop's gsettings program on it. The state at namespace scope is either atomic or guarded
 * by its own mutex.
 */
#include "platform/win32/WinSystem.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinIconInternal.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinRegistry.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

// Passed to posix_spawn so that gsettings sees the environment of the user's session.
extern char** environ;

namespace {

// Guards g_versionOverride, whose many fields must be copied as one piece.
std::mutex g_versionMutex;
std::optional<OSVERSIONINFOA> g_versionOverride;

lwplatform::ScreenBackend& DefaultBackend()
{
    // Built on first use, so it also works when called while other files' static objects are being
    // constructed.
    static lwplatform::ScreenBackend backend;
    return backend;
}

// Null means the default back end. The pointer is not owned, so whoever installs an object must
// keep it alive while calls may still reach it.
std::atomic<lwplatform::ScreenBackend*> g_backend{nullptr};

// The standard cursors: handles are stand-ins that only identify the cursor.
bool IsStandardCursor(UINT id)
{
    // These numbers are the IDC_ values of the header; a cursor added there is refused by the
    // default back end until it is listed here too.
    switch (id) {
    case 32512: case 32513: case 32514: case 32515: case 32516: case 32642: case 32643:
    case 32644: case 32645: case 32646: case 32648: case 32649: case 32650: case 32651:
    case 32700:
        return true;
    default:
        return false;
    }
}

} // namespace

namespace lwplatform {

ScreenBackend::~ScreenBackend() = default;

POINT ScreenBackend::CursorPosition()
{
    return POINT{0, 0};
}

int ScreenBackend::SystemMetric(int index)
{
    // Sizes here must agree with WorkArea. Metrics without a case, such as SM_CYCAPTION, answer 0.
    switch (index) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: case SM_CXVIRTUALSCREEN: return 1024;
    case SM_CYSCREEN: case SM_CYFULLSCREEN: case SM_CYVIRTUALSCREEN: return 768;
    case SM_CMONITORS: return 1;
    case SM_XVIRTUALSCREEN: case SM_YVIRTUALSCREEN: return 0;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    default: return 0;
    }
}

RECT ScreenBackend::WorkArea()
{
    return RECT{0, 0, 1024, 768};
}

HCURSOR ScreenBackend::SetCursor(HCURSOR cursor)
{
    HCURSOR previous = m_cursor;
    m_cursor = cursor;
    return previous;
}

HCURSOR ScreenBackend::GetCursor()
{
    return m_cursor;
}

HCURSOR ScreenBackend::LoadStandardCursor(UINT id)
{
    if (!IsStandardCursor(id))
        return nullptr;
    // The handle is the number itself (32512 becomes 0x7F00), so it must not be dereferenced or
    // freed.
    return reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(id));
}

ScreenBackend* SetScreenBackend(ScreenBackend* backend)
{
    // The exchange is one step, so two threads installing at once each get a different
    // predecessor. With none installed the default's address is returned instead of null, and
    // passing it back later has the same effect as null.
    ScreenBackend* previous = g_backend.exchange(backend);
    return previous ? previous : &DefaultBackend();
}

ScreenBackend& CurrentScreenBackend()
{
    // Loaded once, so the null test and the dereference see the same pointer even if another
    // thread swaps it in between.
    ScreenBackend* backend = g_backend.load();
    return backend ? *backend : DefaultBackend();
}

void SetVersionInfoForTesting(const OSVERSIONINFOA* info)
{
    std::lock_guard<std::mutex> lock(g_versionMutex);
    if (info)
        g_versionOverride = *info;
    else
        g_versionOverride.reset();
}

namespace {
// 0 stands for "no override", so a locale of 0 cannot be simulated.
std::atomic<LCID> g_localeOverride{0};
constexpr LCID kSystemLocale = 0x0407;
} // namespace

void SetSystemDefaultLCIDForTesting(LCID locale)
{
    g_localeOverride = locale;
}

} // namespace lwplatform

int MulDiv(int number, int numerator, int denominator)
{
    // -1 is also an ordinary result, as in MulDiv(-1, 1, 1), so callers cannot tell failure from
    // the value alone.
    if (denominator == 0)
        return -1;
    const long long product = static_cast<long long>(number) * numerator;
    // The product's magnitude is below 2^62, so adding half the divisor cannot overflow.
    const long long magnitude = product < 0 ? -product : product;
    // Widened before the negation, because -INT_MIN does not fit in an int.
    const long long divisor = denominator < 0 ? -static_cast<long long>(denominator) : denominator;
    // Working on magnitudes makes halves round away from zero in both directions: 5 * 1 / 2 gives
    // (5 + 1) / 2 = 3, and -5 * 1 / 2 gives 3 here and -3 once the sign is put back.
    const long long quotient = (magnitude + divisor / 2) / divisor;
    const long long result = (product < 0) != (denominator < 0) ? -quotient : quotient;
    if (result > INT_MAX || result < INT_MIN)
        return -1;
    return static_cast<int>(result);
}

LCID GetSystemDefaultLCID()
{
    const LCID locale = lwplatform::g_localeOverride;
    return locale ? locale : lwplatform::kSystemLocale;
}

BOOL GetVersionExA(LPOSVERSIONINFOA versionInfo)
{
    // A larger size passes, but only the fields of OSVERSIONINFOA are filled.
    if (!versionInfo || versionInfo->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const DWORD size = versionInfo->dwOSVersionInfoSize;
    OSVERSIONINFOA answer{};
    {
        std::lock_guard<std::mutex> lock(g_versionMutex);
        if (g_versionOverride)
            answer = *g_versionOverride;
    }
    // No Windows version: 0.0 on platform 0, which the callers name "Unknown".
    answer.szCSDVersion[sizeof answer.szCSDVersion - 1] = '\0';
    *versionInfo = answer;
    // The assignment above overwrote the caller's size field, so the saved value is put back.
    versionInfo->dwOSVersionInfoSize = size;
    return TRUE;
}

BOOL GetCursorPos(LPPOINT point)
{
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *point = lwplatform::CurrentScreenBackend().CursorPosition();
    return TRUE;
}

int GetSystemMetrics(int index)
{
    return lwplatform::CurrentScreenBackend().SystemMetric(index);
}

namespace {

std::mutex g_wallpaperMutex;
lwplatform::test::DeskWallpaperHook g_wallpaperHook;

// Gives a short text value of the user's desktop settings. A missing key, a failed read and a
// value of another type all come back as empty text, which PictureOptions treats as "not set".
std::string DesktopValue(const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\desktop", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    char value[16] = {};
    // One byte is held back so that the zeroed array still ends the text if the stored value has
    // no terminator.
    DWORD size = sizeof(value) - 1;
    DWORD type = 0;
    const bool read = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return read && type == REG_SZ ? std::string(value) : std::string();
}

// The GNOME family's name of the registry's wallpaper style.
const char* PictureOptions()
{
    // Tiling is tested first and so wins over any WallpaperStyle; with neither value set the
    // picture is centred.
    if (DesktopValue("TileWallpaper") == "1")
        return "wallpaper";
    return DesktopValue("WallpaperStyle") == "2" ? "stretched" : "centered";
}

std::string FileUri(const std::string& hostPath)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // Unsigned is required: a negative char would be invalid for isalnum and would index outside
    // kHex.
    for (const unsigned char c : hostPath) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

// The desktop's setting program when the session is one of the GNOME family; empty otherwise.
std::string DesktopSettingProgram()
{
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    if (!desktop)
        return {};
    // The variable may hold a colon-separated list such as "ubuntu:GNOME", hence the substring
    // search.
    const std::string names = desktop;
    bool supported = false;
    for (const char* family : {"GNOME", "Unity", "Budgie", "Pantheon"})
        supported = supported || names.find(family) != std::string::npos;
    const char* path = std::getenv("PATH");
    if (!supported || !path)
        return {};
    std::string folders = path;
    std::size_t start = 0;
    while (start <= folders.size()) {
        // The min turns "not found" into the end of the text, so the last folder is searched too.
        // For "/a:/b" the pieces end at 2 and 5; start then becomes 6, which ends the loop.
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/gsettings";
        // An empty PATH entry, which a shell reads as the current folder, is skipped.
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Runs the program with the arguments and waits for it; true when it ended with 0.
bool RunToEnd(std::vector<std::string> args)
{
    // The pointers refer into args, which must stay unchanged until the spawn. args needs at least
    // the program, given as a path, because posix_spawn does not search PATH.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    // A signal can interrupt the wait; it is then repeated, so that the child is still collected.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

BOOL SetDeskWallpaper(const char* path, UINT winIni)
{
    // The hook is copied under the lock and called after its release, so a hook may itself call
    // SetDeskWallpaperHook without deadlock.
    lwplatform::test::DeskWallpaperHook hook;
    {
        std::lock_guard<std::mutex> lock(g_wallpaperMutex);
        hook = g_wallpaperHook;
    }
    if (hook)
        return hook(path, winIni);
    DWORD error = 0;
    const std::string host = lwplatform::ToHostPath(path, &error);
    if (host.empty() || access(host.c_str(), R_OK) != 0) {
        // A path that converts but cannot be read leaves error at 0 and is reported as
        // ERROR_FILE_NOT_FOUND.
        SetLastError(error ? error : ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    const std::string program = DesktopSettingProgram();
    if (program.empty()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    const std::string schema = "org.gnome.desktop.background";
    const std::string uri = FileUri(host);
    if (!RunToEnd({program, "set", schema, "picture-uri", uri}) ||
        !RunToEnd({program, "set", schema, "picture-options", PictureOptions()})) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // Newer desktops keep a second picture for their dark style; older ones lack the key.
    RunToEnd({program, "set", schema, "picture-uri-dark", uri});
    return TRUE;
}

} // namespace

namespace lwplatform::test {

DeskWallpaperHook SetDeskWallpaperHook(DeskWallpaperHook hook)
{
    std::lock_guard<std::mutex> lock(g_wallpaperMutex);
    // The swap leaves the previous hook in the parameter, which is then returned.
    std::swap(hook, g_wallpaperHook);
    return hook;
}

} // namespace lwplatform::test

BOOL SystemParametersInfoA(UINT action, UINT, PVOID param, UINT winIni)
{
    if (action == SPI_GETWORKAREA && param) {
        *static_cast<RECT*>(param) = lwplatform::CurrentScreenBackend().WorkArea();
        return TRUE;
    }
    if (action == SPI_SETDESKWALLPAPER && param)
        return SetDeskWallpaper(static_cast<const char*>(param), winIni);
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    return lwplatform::CurrentScreenBackend().SetCursor(cursor);
}

HCURSOR GetCursor()
{
    return lwplatform::CurrentScreenBackend().GetCursor();
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR cursorName)
{
    if (instance != nullptr)
        return lwplatform::detail::LoadCursorResource(instance, cursorName);
    // A number is carried in the pointer itself, as MAKEINTRESOURCE does. A value above 0xFFFF
    // would be a real text pointer, and names are not accepted without a module.
    const ULONG_PTR id = reinterpret_cast<ULONG_PTR>(cursorName);
    if (id > 0xFFFFu) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return lwplatform::CurrentScreenBackend().LoadStandardCursor(static_cast<UINT>(id));
}
