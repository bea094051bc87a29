// The HTML help control of this platform: shows the pages of a help file in the platform's help
// viewer. A help file "X.chm" is the folder help/X of the program's help pages; the target
// "X.chm::/topic" is the page help/X/topic, "X.chm" alone its start page index.htm.
#include "platform/com/HtmlHelp.h"
#include "platform/win32/WinUser.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

constexpr const char* kWindowClass = "LwHtmlHelpWindow";

HWND g_window = nullptr;
DWORD_PTR g_nextCookie = 0x4C570001;
int g_initialized = 0;

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Splits a relative page path into its names; false for empty names, "." or "..", so a target
// can never leave the help folder.
bool SafeElements(const std::string& path, std::vector<std::string>* parts)
{
    std::string part;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        const char c = i < path.size() ? path[i] : '\0';
        if (c == '/' || c == '\\' || c == '\0') {
            if (part.empty() || part == "." || part == "..")
                return false;
            parts->push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return !parts->empty();
}

// The host path of the page a target names; empty when the target is malformed.
std::string PageOfTarget(const std::string& target, std::string* fragment)
{
    const std::size_t separator = target.find("::/");
    const std::string file = separator == std::string::npos ? target : target.substr(0, separator);
    std::string topic = separator == std::string::npos ? std::string("index.htm") : target.substr(separator + 3);
    if (const std::size_t hash = topic.find('#'); hash != std::string::npos) {
        *fragment = topic.substr(hash + 1);
        topic.resize(hash);
    }
    const std::size_t slash = file.find_last_of("\\/");
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    std::vector<std::string> parts;
    if (name.empty() || name == "." || name == ".." || !SafeElements(topic, &parts))
        return {};
    const std::string folder = lwplatform::HelpFolderHost();
    if (folder.empty())
        return {};
    std::string page = folder + "/" + name;
    for (const std::string& p : parts)
        page += "/" + p;
    return page;
}

void CloseHelpWindow()
{
    if (g_window && IsWindow(g_window))
        DestroyWindow(g_window);
    g_window = nullptr;
    lwplatform::CloseHelpViewer();
}

// The help window when a test hook took the page: hidden and owned by the caller.
HWND HelpWindow(HWND owner)
{
    if (g_window && IsWindow(g_window) && GetWindow(g_window, GW_OWNER) == owner)
        return g_window;
    if (g_window && IsWindow(g_window))
        DestroyWindow(g_window);
    g_window = nullptr;
    WNDCLASSA existing{};
    if (!GetClassInfoA(nullptr, kWindowClass, &existing)) {
        WNDCLASSA wc{};
        // The procedure lives in the platform, so the class outlives this library safely.
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = kWindowClass;
        if (!RegisterClassA(&wc))
            return nullptr;
    }
    g_window = CreateWindowExA(WS_EX_TOOLWINDOW, kWindowClass, "Help", WS_POPUP, 0, 0, 0, 0, owner, nullptr,
                               nullptr, nullptr);
    return g_window;
}

} // namespace

extern "C" __attribute__((visibility("default"))) HWND HtmlHelpA(HWND caller, LPCSTR file, UINT command, DWORD_PTR data)
{
    switch (command) {
    case HH_INITIALIZE:
        if (data)
            *reinterpret_cast<DWORD_PTR*>(data) = g_nextCookie++;
        ++g_initialized;
        return nullptr;
    case HH_UNINITIALIZE:
        if (g_initialized > 0 && --g_initialized == 0)
            CloseHelpWindow();
        return nullptr;
    case HH_CLOSE_ALL:
        CloseHelpWindow();
        return nullptr;
    case HH_DISPLAY_TOPIC: {
        if (!file || !*file)
            return nullptr;
        std::string fragment;
        const std::string page = PageOfTarget(file, &fragment);
        if (page.empty() || !IsRegularFile(page))
            return nullptr;
        const HWND owner = caller == GetDesktopWindow() ? nullptr : caller;
        lwplatform::HelpPageRequest request;
        request.owner = caller;
        request.target = file;
        request.hostPage = page;
        request.fragment = fragment;
        if (!lwplatform::OpenHelpPage(request))
            return nullptr;
        if (HWND viewer = lwplatform::HelpViewerWindow())
            return viewer;
        return HelpWindow(owner);
    }
    default:
        return nullptr;
    }
}
