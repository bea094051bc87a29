#include "platform/win32/WinSystem.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinIconInternal.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

std::mutex g_versionMutex;
std::optional<OSVERSIONINFOA> g_versionOverride;

lwplatform::ScreenBackend& DefaultBackend()
{
    static lwplatform::ScreenBackend backend;
    return backend;
}

std::atomic<lwplatform::ScreenBackend*> g_backend{nullptr};

// The standard cursors: handles are stand-ins that only identify the cursor.
bool IsStandardCursor(UINT id)
{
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
    return reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(id));
}

ScreenBackend* SetScreenBackend(ScreenBackend* backend)
{
    ScreenBackend* previous = g_backend.exchange(backend);
    return previous ? previous : &DefaultBackend();
}

ScreenBackend& CurrentScreenBackend()
{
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
    if (denominator == 0)
        return -1;
    const long long product = static_cast<long long>(number) * numerator;
    // The product's magnitude is below 2^62, so adding half the divisor cannot overflow.
    const long long magnitude = product < 0 ? -product : product;
    const long long divisor = denominator < 0 ? -static_cast<long long>(denominator) : denominator;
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

BOOL SystemParametersInfoA(UINT action, UINT, PVOID param, UINT)
{
    if (action == SPI_GETWORKAREA && param) {
        *static_cast<RECT*>(param) = lwplatform::CurrentScreenBackend().WorkArea();
        return TRUE;
    }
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
    const ULONG_PTR id = reinterpret_cast<ULONG_PTR>(cursorName);
    if (id > 0xFFFFu) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return lwplatform::CurrentScreenBackend().LoadStandardCursor(static_cast<UINT>(id));
}
