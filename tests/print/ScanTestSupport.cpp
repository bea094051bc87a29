/*
 * Gives the scanner tests a window that receives image messages and a throwaway SANE configuration
 * directory. The host's constructor makes itself the current host, and the window procedure then
 * records each image handle there and passes it to the host's client. One host at a time, since
 * there is a single current pointer that the destructor clears.
 */
#include "tests/print/ScanTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/win32/WinUser.h"

namespace scantest {

namespace {

TestHost* g_scanTestHost = nullptr;

LRESULT CALLBACK ScanTestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == LW::kScannerImageMessage && g_scanTestHost) {
        g_scanTestHost->imageMessages.push_back(wParam);
        // The client takes over the block; with no client it is freed here, and a zero handle
        // carries nothing to free.
        if (g_scanTestHost->client) {
            TMessage m{message, wParam, lParam, 0};
            g_scanTestHost->client->OnImageReceived(m);
        } else if (wParam) {
            GlobalFree(reinterpret_cast<HGLOBAL>(wParam));
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

TestHost::TestHost()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = ScanTestWindowProc;
    wc.lpszClassName = "ScanTestWindow";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "ScanTestWindow", "scan", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
    g_scanTestHost = this;
    LW::SetScanHost(this);
}

TestHost::~TestHost()
{
    // Cleared before DestroyWindow, so that messages sent during destruction find no host.
    LW::SetScanHost(nullptr);
    g_scanTestHost = nullptr;
    if (window)
        DestroyWindow(window);
}

const std::string& SaneConfigDir()
{
    struct Folder {
        Folder()
        {
            char dir[] = "/tmp/lw-sane-XXXXXX";
            if (mkdtemp(dir))
                path = dir;
            // Without a trailing colon: /etc/sane.d is not read.
            setenv("SANE_CONFIG_DIR", path.c_str(), 1);
        }
        ~Folder()
        {
            std::error_code ec;
            if (!path.empty())
                std::filesystem::remove_all(path, ec);
        }
        std::string path;
    };
    // Built on the first call and shared by the whole process until exit.
    static const Folder folder;
    return folder.path;
}

} // namespace scantest
