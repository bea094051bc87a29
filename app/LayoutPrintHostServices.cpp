// The print layout window's host: the program's settings file, title, usage counter, sidecar
// setting, workspace colour and main window.
#include "app/CaptureHostServices.h"

#include "app/Config.h"
#include "app/Core.h"
#include "app/MainForm.h"
#include "app/PictureView.h"
#include "app/UserLogSrv.h"
#include "kit/GCanvas.h"
#include "platform/win32/WinUser.h"
#include "print/LayoutPrintHost.h"

namespace {

class ProgramLayoutPrintHost final : public LayoutPrintHost {
public:
    GFileName SettingsIniFile() const override { return Core::GetIniFileName(); }
    GString FormatWithTitle(int id) const override { return Core::FormatWithTitle(id); }
    void Count(const GString& name) override
    {
        if (TheCore && TheCore->GetUserLogSrv())
            TheCore->GetUserLogSrv()->Count(name);
    }
    bool JpxEnabled() const override { return Config.jpxSidecar; }
    COLORREF WorkspaceColor() const override { return Config.workspaceColor.ToColorRef(); }
    RECT MainWindowBounds() const override
    {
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
        return window ? window->GetPictureList() : std::vector<LW::Picture*>{};
    }
    void RenderThumbnail(LW::Picture* picture, HDC dc, const RECT& clip, int x, int y, int width,
                         int height) override
    {
        if (!picture || !dc)
            return;
        GCanvas canvas(dc);
        LW::PictureView view;
        LW::ThumbnailRequest request;
        request.picture = picture;
        request.canvas = &canvas;
        request.clip = GRect(clip.left, clip.top, clip.right, clip.bottom);
        request.x = x;
        request.y = y;
        request.width = width;
        request.height = height;
        view.RenderThumbnail(request);
    }
};

ProgramLayoutPrintHost g_programLayoutPrintHost;

} // namespace

void InstallLayoutPrintHost() { SetLayoutPrintHost(&g_programLayoutPrintHost); }

void UninstallLayoutPrintHost()
{
    if (GetLayoutPrintHost() == &g_programLayoutPrintHost)
        SetLayoutPrintHost(nullptr);
}
