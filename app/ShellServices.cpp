/*
 * Connects the lower layers to the running program: small adapter objects answer their interfaces
 * from the Core, the main form and the global Config record. InstallShellServices creates the
 * adapters in one block and registers pointers to them, together with callbacks for gamma,
 * colours, views and thumbnails. UninstallShellServices takes the registrations back and then
 * frees the block, so the registered pointers do not outlive what they point to.
 * ResetProgramSettings stands apart from that pair and resets the settings and the remembered
 * dialog values.
 */
#include "app/ShellServices.h"

#include "app/PictureView.h"

#include "app/Config.h"
#include "app/Core.h"
#include "app/DialogMemory.h"
#include "app/HistogramDialog.h"
#include "app/CaptureHostServices.h"
#include "app/MainForm.h"
#include "app/MainFormBase.h"
#include "app/ObjectManager.h"
#include "app/PicFrame.h"
#include "app/Startup.h"
#include "app/PictureWindowLink.h"
#include "app/UserLogSrv.h"
#include "document/EffectHost.h"
#include "document/Picture.h"
#include "document/ShellServices.h"
#include "imageio/LoaderServices.h"
#include "kit/DisplayGamma.h"
#include "kit/GCanvas.h"
#include "kit/KitMessageBox.h"
#include "kit/KitShellServices.h"
#include "kit/TMyColorDialog.h"
#include "libs/GCL/TConsole.h"
#include "scan/ShellScanPorts.h"
#include "platform/vcl/Graphics.h"
#include "tools/GradientDialog.h"
#include "tools/Gradients.h"

namespace {

// Answers effects from Config and the Core without a copy of its own, so a foreground colour set
// by an effect is what the next reader of Config sees.
class ShellEffectHost final : public LW::EffectHost {
public:
    explicit ShellEffectHost(Core& core) : m_core(core) {}
    GColor GetForegroundColor() const override { return Config.foregroundColor; }
    void SetForegroundColor(const GColor& colour) override { Config.foregroundColor = colour; }
    bool IsEffectSessionActive() const override { return m_core.IsEffectSessionActive(); }
    const std::uint8_t* GetDisplayTables() const override { return GetDisplayGammaTables(); }
    // The program's colour dialog, preset with the colour; its colour on OK.
    bool PickColor(std::uint32_t colorRef, std::uint32_t& chosen) override
    {
        TMyColorDialog dialog(nullptr);
        // The mask keeps the three colour bytes and drops the top one, on the way in and on the
        // way out: 0x02112233 becomes 0x112233. After a cancel, chosen is left as the caller had
        // it.
        dialog.CurrentColor = colorRef & 0xFFFFFFu;
        if (dialog.RunModal() != 1)
            return false;
        chosen = dialog.CurrentColor & 0xFFFFFFu;
        return true;
    }
    // The gradient chooser: the gradient of the row chosen with OK, none after Cancel.
    const GradientBase* PickGradient() override
    {
        TGradientDialog dialog(nullptr);
        if (dialog.RunModal() != TGradientDialog::ResultOk)
            return nullptr;
        return dialog.GetSelectedGradient();
    }

private:
    Core& m_core;
};

class ShellPictureShell final : public LW::PictureShell {
public:
    explicit ShellPictureShell(Core& core) : m_core(core) {}
    LW::SessionSrv* GetSessionSrv() override { return m_core.GetSessionSrv(); }
    LW::QuestionAnswer AskYesNoCancel(const GString& question) override
    {
        switch (ShowMessageBox(question, kMsgButtonsYesNoCancel, kMsgIconWarning, false)) {
        case kMsgResultYes:
            return LW::QuestionAnswer::Yes;
        case kMsgResultNo:
            return LW::QuestionAnswer::No;
        // Every result other than yes or no counts as Cancel, so an unexpected value is not taken
        // for consent to either.
        default:
            return LW::QuestionAnswer::Cancel;
        }
    }
    int NextUntitledNumber() override { return MainForm ? MainForm->NextUntitledNumber() : 0; }

private:
    Core& m_core;
};

class ShellModalSessionShell final : public LW::ModalSessionShell {
public:
    explicit ShellModalSessionShell(Core& core) : m_core(core) {}
    void UpdateCaption(LW::Picture* picture) override
    {
        if (MainForm)
            MainForm->UpdatePictureCaption(picture);
    }
    void CountUsage(const GString& key) override
    {
        // The usage log may be absent; the count is then dropped.
        if (m_core.GetUserLogSrv())
            m_core.GetUserLogSrv()->Count(key);
    }
    void SetEffectPanelLayer(LW::Layer* layer) override
    {
        if (MainForm)
            MainForm->SetEffectPanelLayer(layer);
    }
    void PopToolMode() override { m_core.PopToolMode(); }

private:
    Core& m_core;
};

class ShellLoaderShell final : public LoaderShell {
public:
    explicit ShellLoaderShell(Core& core) : m_core(core) {}
    void CountUsage(const GString& key) override
    {
        if (m_core.GetUserLogSrv())
            m_core.GetUserLogSrv()->Count(key);
    }
    GFileName GetProgramFolder() override { return m_core; }
    int ShowMessageBox(const GString& text, int buttonSet, int icon) override
    {
        return ::ShowMessageBox(text, buttonSet, icon, false);
    }
    void ShowErrorBox(const GString& text) override { ::ShowErrorBox(text); }
    // The :: reaches the global function; without it this member would call itself without end.
    const std::uint8_t* GetDisplayGammaTables() override { return ::GetDisplayGammaTables(); }

private:
    Core& m_core;
};

// One layer scaled into dest by the view the picture owns; pictures made while no view factory
// was installed have no view and get no thumbnail.
void RenderLayerThumbnailByView(LW::Picture& picture, int layerIndex, TCanvas* canvas, const TRect& clip,
                                const TRect& dest)
{
    // dynamic_cast gives null both for a missing view and for one of another class, so the single
    // test below covers both.
    auto* view = dynamic_cast<LW::PictureView*>(picture.GetView());
    if (!view || !canvas || layerIndex < 0)
        return;
    GCanvas target(canvas->Handle());
    LW::ThumbnailRequest request;
    request.picture = &picture;
    request.canvas = &target;
    request.clip = GRect(clip.left, clip.top, clip.right, clip.bottom);
    // The request takes the destination as corner and size, while the clip keeps its four edges.
    request.x = dest.left;
    request.y = dest.top;
    request.width = dest.Width();
    request.height = dest.Height();
    request.layerIndex = layerIndex;
    view->RenderThumbnail(request);
}

// The scanner client's view of the main window and the program's services.
class ShellScanHost final : public LW::ScanHostPort {
public:
    explicit ShellScanHost(Core& core) : m_core(core) {}
    HWND ScanWindow() const override
    {
        TMainForm* window = GetMainWindow();
        return window ? window->Handle() : nullptr;
    }
    void OnScanSourceClosed() override
    {
        if (TMainForm* window = GetMainWindow())
            window->OnScanSourceClosed();
    }
    // The scans' names have a running number of their own, from 1 in each session.
    int NextUntitledNumber() override { return m_nextScanNumber++; }
    bool AddPictureWindow(LW::Picture* picture) override
    {
        TMainForm* window = GetMainWindow();
        // A scan exists nowhere else yet: it is unsaved work, as a capture is, and closing it asks.
        if (picture)
            picture->SetModified(true);
        // False when there is no main window or it makes no window for the picture; the picture
        // has been marked modified by then.
        return window && window->AddPictureWindow(picture) != nullptr;
    }
    void CountUsage(const GString& name) override
    {
        if (m_core.GetUserLogSrv())
            m_core.GetUserLogSrv()->Count(name);
    }
    void DebugPrint(const char* text) override
    {
        if (TConsole* console = GetDebugConsole())
            console->Print(text);
    }

private:
    Core& m_core;
    // Counts per host object, so an installation that creates a new one starts at 1 again.
    int m_nextScanNumber = 1;
};

// One allocation holds the adapters, all bound to the same Core, so their addresses stay fixed
// from registration to the delete in UninstallShellServices.
struct Installed {
    explicit Installed(Core& core)
        : effectHost(core), pictureShell(core), modalShell(core), loaderShell(core), scanHost(core)
    {
    }
    ShellEffectHost effectHost;
    ShellPictureShell pictureShell;
    ShellModalSessionShell modalShell;
    ShellLoaderShell loaderShell;
    ShellScanHost scanHost;
};

// Null means nothing is installed; this is what makes a second uninstall a no-op.
Installed* g_installed = nullptr;

} // namespace

void InstallShellServices(Core& core)
{
    // A repeated call first removes the old set, so no registration keeps pointing at the adapters
    // of an earlier Core.
    UninstallShellServices();
    g_installed = new Installed(core);
    LW::SetEffectHost(&g_installed->effectHost);
    LW::SetPictureShell(&g_installed->pictureShell);
    LW::SetModalSessionShell(&g_installed->modalShell);
    SetLoaderShell(&g_installed->loaderShell);
    LW::SetScanHost(&g_installed->scanHost);
    // These callbacks read Config or the Core at each call, so a changed setting counts without
    // installing again.
    SetDisplayGammaSettingsProvider([] { return Config.gamma; });
    SetParkingPanelProvider([&core] { return core.GetParkingPanel(); });
    SetPanelColorProvider([] { return Config.panelColor; });
    LW::InstallPictureViewFactory(true);
    SetLayerThumbnailRenderer(RenderLayerThumbnailByView);
    TPicFrame::SetObjectManagerRefresh([](TObjectManager* manager) { manager->Refresh(); });
    // Screen captures go to the main window.
    InstallCaptureHost();
    InstallLayoutPrintHost();
}

void UninstallShellServices()
{
    if (!g_installed)
        return;
    // Registrations go first and the adapters last: deleting them earlier would leave the lower
    // layers with dangling pointers.
    LW::SetEffectHost(nullptr);
    LW::SetPictureShell(nullptr);
    LW::SetModalSessionShell(nullptr);
    SetLoaderShell(nullptr);
    LW::SetScanHost(nullptr);
    SetDisplayGammaSettingsProvider({});
    SetParkingPanelProvider({});
    SetPanelColorProvider({});
    LW::InstallPictureViewFactory(false);
    SetLayerThumbnailRenderer({});
    TPicFrame::SetObjectManagerRefresh({});
    UninstallCaptureHost();
    UninstallLayoutPrintHost();
    delete g_installed;
    g_installed = nullptr;
}

void ResetProgramSettings()
{
    Config = ConfigRecord();
    // The provider is cleared before InitDisplayGamma, so the initialization does not ask the
    // callback set in InstallShellServices, and it stays empty until one is set again.
    SetDisplayGammaSettingsProvider({});
    InitDisplayGamma();
    ResetRememberedDialogValues();
    ResetHistogramSwitches();
}
