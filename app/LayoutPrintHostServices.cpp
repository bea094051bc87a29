// The print layout window's host: the program's settings file, title, usage counter, sidecar
// setting, workspace colour and main window.
#include "app/CaptureHostServices.h"

#include <memory>

#include "app/Config.h"
#include "app/Core.h"
#include "app/MainForm.h"
#include "app/PictureView.h"
#include "app/ThumbnailRenderer.h"
#include "app/UserLogSrv.h"
#include "kit/GCanvas.h"
#include "platform/win32/WinUser.h"
#include "print/LayoutPrintHost.h"

namespace {

// Answers the print layout's questions by asking Core, Config and the main window anew at each
// call, so a changed setting or a closed main window shows at once. The thumbnail renderer is the
// one thing it keeps between calls.
class ProgramLayoutPrintHost final : public LayoutPrintHost {
public:
    GFileName SettingsIniFile() const override { return Core::GetIniFileName(); }
    GString FormatWithTitle(int id) const override { return Core::FormatWithTitle(id); }
    void Count(const GString& name) override
    {
        // Without a core or a usage log the count is dropped silently.
        if (TheCore && TheCore->GetUserLogSrv())
            TheCore->GetUserLogSrv()->Count(name);
    }
    bool JpxEnabled() const override { return Config.jpxSidecar; }
    COLORREF WorkspaceColor() const override { return Config.workspaceColor.ToColorRef(); }
    RECT MainWindowBounds() const override
    {
        // Stays 0, 0, 0, 0 when there is no main window or its handle is not allocated yet, so
        // callers must expect an empty rectangle.
        RECT r{};
        if (TMainForm* window = GetMainWindow())
            if (window->HandleAllocated())
                GetWindowRect(window->Handle(), &r);
        return r;
    }
    bool MainWindowMinimized() const override
    {
        TMainForm* window = GetMainWindow();
        return window && window->HandleAllocated() && IsIconic(window->Handle());
    }
    bool MainWindowMaximized() const override
    {
        TMainForm* window = GetMainWindow();
        return window && window->HandleAllocated() && IsZoomed(window->Handle());
    }
    std::vector<LW::Picture*> OpenPictures() const override
    {
        TMainForm* window = GetMainWindow();
        // The list is a copy, but its pictures still belong to their windows and must not be
        // deleted through it.
        return window ? window->GetPictureList() : std::vector<LW::Picture*>{};
    }
    // Editor boxes of the page preview, drawn by a renderer of the window's own.
    void RenderThumbnail(LW::Picture* picture, GCanvas& canvas, const GRect& clip, int x, int y, int width,
                         int height) override
    {
        m_thumbnails.Render(picture, canvas, clip, x, y, width, height);
    }
    void Reset() { m_thumbnails.Reset(); }

private:
    LW::ThumbnailRenderer m_thumbnails;
};

ProgramLayoutPrintHost g_programLayoutPrintHost;

} // namespace

void InstallLayoutPrintHost() { SetLayoutPrintHost(&g_programLayoutPrintHost); }

void UninstallLayoutPrintHost()
{
    // A different host installed meanwhile stays in place.
    if (GetLayoutPrintHost() == &g_programLayoutPrintHost)
        SetLayoutPrintHost(nullptr);
    // Runs whichever host is installed: this object is static, so its renderer would otherwise go
    // unreset until the program's static teardown.
    g_programLayoutPrintHost.Reset();
}
