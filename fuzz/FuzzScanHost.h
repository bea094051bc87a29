// The scanner client's surroundings for its fuzz targets: a hidden window that hands the image
// message to the client, and a host that keeps no pictures.
#pragma once

#include <cstdlib>

#include "document/Picture.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinUser.h"
#include "scan/PImport.h"

namespace lwfuzz {

// The first Get() builds the one host: it starts Qt, makes the window and registers itself as the
// scan host. From then on Proc passes each image message to client, or frees its memory while
// client is null.
class ScanFuzzHost : public LW::ScanHostPort {
public:
    static ScanFuzzHost& Get()
    {
        static ScanFuzzHost host;
        return host;
    }
    HWND ScanWindow() const override { return window; }
    void OnScanSourceClosed() override {}
    int NextUntitledNumber() override { return 1; }
    // Takes ownership: the picture is already deleted when true is returned, so the caller must
    // not use it again.
    bool AddPictureWindow(LW::Picture* picture) override
    {
        delete picture;
        return true;
    }
    void CountUsage(const GString&) override {}
    void DebugPrint(const char*) override {}

    // Not owned; reset it to null before the client is destroyed, since Proc calls through it.
    PImport* client = nullptr;
    HWND window = nullptr;

private:
    static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == LW::kScannerImageMessage) {
            // Get() is called only for this message: CreateWindowExA sends others here while the
            // constructor still runs, and Get() would then re-enter the static's initialization.
            ScanFuzzHost& host = Get();
            if (host.client) {
                TMessage m{message, wParam, lParam, 0};
                host.client->OnImageReceived(m);
            } else if (wParam) {
                GlobalFree(reinterpret_cast<HGLOBAL>(wParam));
            }
            return 0;
        }
        return DefWindowProcA(w, message, wParam, lParam);
    }
    ScanFuzzHost()
    {
        // Qt picks its platform when the application is created, so this must come first.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        lwplatform::EnsureGuiApplication();
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "ScanFuzzWindow";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "ScanFuzzWindow", "scan", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
        if (!window)
            std::abort();
        LW::SetScanHost(this);
    }
};

} // namespace lwfuzz
