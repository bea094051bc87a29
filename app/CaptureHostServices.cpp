#include "app/CaptureHostServices.h"

#include "app/Core.h"
#include "app/MainForm.h"
#include "print/CaptureHost.h"

namespace {

class MainFormCaptureHost final : public CaptureHost {
public:
    void SaveCapture(LW::Picture* picture, GImageFormat format, const GString& folder) override
    {
        if (TMainForm* window = GetMainWindow())
            window->SaveCapture(window, picture, format, folder);
    }
    void AddCapturedPicture(LW::Picture* picture, bool bringToFront) override
    {
        TMainForm* window = GetMainWindow();
        if (!window) {
            delete picture;
            return;
        }
        window->AddCapturedPicture(picture, bringToFront);
    }
    HWND MainWindowHandle() const override
    {
        TMainForm* window = GetMainWindow();
        return window ? window->Handle() : nullptr;
    }
    GString ProgramTitle() const override { return Core::GetProgramTitle(false, false); }
    GFileName SettingsIniFile() const override { return Core::GetIniFileName(); }
};

MainFormCaptureHost g_mainFormCaptureHost;

} // namespace

void InstallCaptureHost()
{
    SetCaptureHost(&g_mainFormCaptureHost);
}

void UninstallCaptureHost()
{
    if (GetCaptureHost() == &g_mainFormCaptureHost)
        SetCaptureHost(nullptr);
}
