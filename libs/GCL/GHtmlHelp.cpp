/*
 * Finds the HTML help control through its class registration, loads it as a library and sends
 * every request through its one entry point. Construction loads the control, then initialises it
 * and receives a cookie that the destructor must hand back. m_module and m_entry are either both
 * set or both null once LoadControl returns, and ShowTopic relies on that to do nothing without
 * the control.
 */
#include "libs/GCL/GHtmlHelp.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinUser.h"

namespace {

constexpr const char* kControlKey = "CLSID\\{adb880a6-d8ff-11cf-9377-00aa003b7a11}\\InprocServer32";
constexpr const char* kPlaceholder = "%systemroot%\\";
constexpr const char* kFallbackModule = "hhctrl.ocx";
constexpr const char* kEntryPoint = "HtmlHelpA";
constexpr const char* kTopicSeparator = "::/";

// A folder of that name does not count as a file.
bool FileExists(const GString& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A system folder with its trailing backslash.
GString FolderWithBackslash(UINT (*query)(LPSTR, UINT))
{
    char buffer[MAX_PATH + 1] = {};
    const UINT n = query(buffer, MAX_PATH);
    // When the buffer is too small, these calls return the length they need, so a result above
    // MAX_PATH means the buffer holds no usable path.
    if (n == 0 || n > MAX_PATH)
        return GString("");
    GString folder(buffer);
    // A folder at a drive root, such as "C:\", already ends with the backslash; "C:\Windows" does
    // not.
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '\\')
        folder += "\\";
    return folder;
}

} // namespace

GHtmlHelp::GHtmlHelp()
{
    LoadControl();
    if (m_entry)
        m_entry(nullptr, nullptr, HH_INITIALIZE, reinterpret_cast<DWORD_PTR>(&m_cookie));
}

GHtmlHelp::~GHtmlHelp()
{
    if (m_module && m_entry) {
        // The order matters: the help windows run code of the library, so they are closed and the
        // control is uninitialised before FreeLibrary unloads it.
        m_entry(nullptr, nullptr, HH_CLOSE_ALL, 0);
        m_entry(nullptr, nullptr, HH_UNINITIALIZE, m_cookie);
    }
    if (m_module)
        FreeLibrary(m_module);
}

void GHtmlHelp::LoadControl()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kControlKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    char value[MAX_PATH + 1] = {};
    // One byte less than the buffer is offered, which leaves room for the terminator set below.
    DWORD size = MAX_PATH;
    DWORD type = 0;
    if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(value), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        RegCloseKey(key);
        return;
    }
    value[size < MAX_PATH ? size : MAX_PATH] = '\0'; // a value stored without its NUL stays bounded

    GString path(value);
    if (!FileExists(path)) {
        // The registered text may hold an unexpanded "%SystemRoot%\"; lower-casing lets it match
        // the placeholder. Both the placeholder and the folder end in a backslash, so the rest of
        // the path joins on directly. If the result is no file either, the system folder is tried.
        path = path.ToLower().Replace(kPlaceholder, FolderWithBackslash(GetWindowsDirectoryA));
        if (!FileExists(path))
            path = FolderWithBackslash(GetSystemDirectoryA) + kFallbackModule;
    }
    m_module = LoadLibraryA(path.c_str());
    if (m_module) {
        m_entry = reinterpret_cast<HtmlHelpAProc>(GetProcAddress(m_module, kEntryPoint));
        // A library without the entry point is of no use, so it is released and IsLoaded stays
        // false.
        if (!m_entry) {
            FreeLibrary(m_module);
            m_module = nullptr;
        } else {
            m_controlPath = path;
        }
    }
    RegCloseKey(key);
}

void GHtmlHelp::SetHelpFile(const GString& path)
{
    m_helpFile = path;
}

bool GHtmlHelp::ShowTopic(HWND owner, const GString& topic)
{
    if (!m_entry)
        return false;
    GString target = m_helpFile;
    if (!topic.IsEmpty())
        target = target + kTopicSeparator + topic;
    if (!owner)
        owner = GetDesktopWindow();
    m_helpWindow = m_entry(owner, target.c_str(), HH_DISPLAY_TOPIC, 0);
    return m_helpWindow != nullptr;
}
