#include "app/ProgramWiring.h"

#include <memory>

#include "app/Config.h"
#include "app/UserLogSrv.h"
#include "app/GradientPickerServices.h"
#include "app/MainFormBase.h"
#include "app/PicFrame.h"
#include "app/ShellServices.h"
#include "browser/BatchDialog.h"
#include "browser/BrowserHost.h"
#include "controls/EncoderOptionsDialogs.h"
#include "document/Effect.h"
#include "document/EffectFactory.h"
#include "document/Layer.h"
#include "document/LassoToolModalSession.h"
#include "document/OperationServices.h"
#include "document/Picture.h"
#include "effects/EffectSrv.h"
#include "effects/PSPluginHost.h"
#include "effects/gui/ColorAdjustPanels.h"
#include "effects/gui/ConvolutionPanel.h"
#include "effects/gui/FilterPanels.h"
#include "effects/gui/ColorEffectPanels.h"
#include "effects/gui/HighlightPanel.h"
#include "effects/gui/PennoraPanel.h"
#include "effects/gui/PluginPrefs.h"
#include "effects/gui/ProgressDialog.h"
#include "effects/gui/VignetteDialog.h"
#include "effects/gui/WarpForm.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSettings.h"
#include "kit/GcForm.h"
#include "kit/SkinForm.h"
#include "kit/SkinSrv.h"
#include "print/CaptureDialog.h"
#include "print/CaptureService.h"
#include "print/LayoutPrint.h"
#include "tools/LiveWire.h"
#include "tools/Gradients.h"
#include "tools/BrushSrv.h"
#include "tools/ToolHost.h"
#include "tools/SelLassoToolMode.h"
#include "tools/ToolModeSrv.h"
#include "tutor/Tutor.h"
#include "tutor/TutorHost.h"
#include "tutor/TutorPageSession.h"

namespace {

// The load settings, read from the settings record at each load, so that a change made in the
// preferences applies to the next load.
class ConfigLoaderSettings final : public LoaderSettings {
public:
    bool JpxImportDescription() const override { return Config.jpxImportDescription; }
    bool ReadExif() const override { return Config.readExif; }
    bool Jpx() const override { return Config.jpxSidecar; }
};

// The tools' view of the program: its folder is the core's (before the wiring, that of the core
// being started).
class ProgramToolHost final : public ToolHost {
public:
    GString ProgramFolder() const override
    {
        const Core* folder = core ? core : TheCore;
        return folder ? GString(*folder) : GString();
    }
    ToolFrame* GetActiveFrame() const override { return MainForm ? MainForm->ActiveToolFrame() : nullptr; }
    LW::Picture* GetActivePicture() const override { return MainForm ? MainForm->GetActivePicture() : nullptr; }
    ToolModeSrv* GetToolModeSrv() const override { return core ? core->GetToolModeSrv() : nullptr; }
    void OnToolBrushChanged() override
    {
        if (core)
            core->OnToolBrushChanged();
    }
    void RelayoutToolParams() override
    {
        if (MainForm)
            MainForm->RelayoutToolParams();
    }
    void ShowStatus(const GString& text) override
    {
        if (MainForm)
            MainForm->ShowStatusText(text);
    }
    Core* core = nullptr;
};

// The Effects menu's place in the main window's menu bar.
constexpr int kBatchEffectsMenuBarItem = 5;

// The batch converter's view of the program: the main window's Effects menu, the core's settings
// file, program folder, title texts and usage counts.
class ProgramBrowserHost final : public BrowserHost {
public:
    TMenuItem* GetEffectsMenu() override
    {
        // The menu bar's sixth popup, whose items the Effects menu's building filled.
        auto* main = dynamic_cast<SkinForm*>(mainForm);
        if (!main || main->GetMenuBarButtonCount() <= kBatchEffectsMenuBarItem)
            return nullptr;
        return main->GetMenuBarItem(kBatchEffectsMenuBarItem);
    }
    void BringMainWindowToTop() override
    {
        if (auto* main = dynamic_cast<SkinForm*>(mainForm))
            main->BringToTop();
    }
    GString FormatWithTitle(int stringId) override { return Core::FormatWithTitle(stringId); }
    std::unique_ptr<GIniFile> OpenIniFile() override
    {
        return std::unique_ptr<GIniFile>(core ? core->GetIniFile() : nullptr);
    }
    GFileName GetProgramFolder() override
    {
        GFileName folder = core ? GFileName(*core) : GFileName();
        folder.AddSeparator();
        return folder;
    }
    void CountUsage(const GString& counter) override
    {
        if (core && core->GetUserLogSrv())
            core->GetUserLogSrv()->Count(counter);
    }
    const Core* core = nullptr;
    TComponent* mainForm = nullptr;
};

// The tutor's view of the program: the main window that made the panel, the program folder and
// the settings' dialog colour.
class ProgramTutorHost final : public TutorHost {
public:
    bool StartTutorPage(int page) override { return form && form->StartTutorPage(page); }
    bool EndTutorPageSession(bool accept) override { return form && form->EndTutorPageSession(accept); }
    bool EndTutorMenuSession() override { return form && form->EndTutorMenuSession(); }
    void TutorPageControlCommand(int command) override
    {
        if (form)
            form->TutorPageControlCommand(command);
    }
    void TutorSetEffectParam(int number, int value) override
    {
        if (form)
            form->TutorSetEffectParam(number, value);
    }
    GString ProgramFolder() const override { return TheCore ? GString(*TheCore) : GString(Core::GetModuleFolder()); }
    GColor DialogColor() const override { return Config.panelColor; }
    bool MaximizeActiveFrame() override
    {
        TPicFrame* frame = form ? form->GetActiveFrame() : nullptr;
        if (!frame)
            return false;
        // Maximize toggles: a window already maximised stays so.
        if (!frame->IsMaximized())
            frame->Maximize();
        return true;
    }
    bool SetToolMode(int tool) override
    {
        return TheCore && TheCore->SetToolMode(static_cast<ToolModeID>(tool), false);
    }
    bool StartEffect(int tool, int effect, int preset) override
    {
        return TheCore &&
               TheCore->StartEffect(static_cast<ToolModeID>(tool), static_cast<EffectId>(effect), preset);
    }
    void SetLassoPolygon() override
    {
        ToolModeSrv* tools = TheCore ? TheCore->GetToolModeSrv() : nullptr;
        if (auto* lasso = dynamic_cast<SelLassoToolMode*>(tools ? tools->GetToolMode(5) : nullptr))
            lasso->SetMagnetic(false);
    }
    void CountUsage(const GString& name) override
    {
        if (TheCore && TheCore->GetUserLogSrv())
            TheCore->GetUserLogSrv()->Count(name);
    }
    void ViewAll() override
    {
        if (form)
            form->ViewAllItemClick();
    }
    GColor ForegroundColor() const override { return Config.foregroundColor; }
    LW::Effect* CurrentEffect() override
    {
        LW::Picture* picture = form ? form->GetActivePicture() : nullptr;
        LW::Layer* layer = picture ? picture->GetCurrentLayer() : nullptr;
        return layer ? layer->GetEffect() : nullptr;
    }
    bool PainterlyPresets(GString& items, int& selected) override
    {
        TFxPennoraDlg* panel = PainterlyPanel();
        if (!panel)
            return false;
        items = GString(panel->PresetList->Items()->Text().c_str());
        selected = panel->PresetList->ItemIndex();
        return true;
    }
    void ChoosePainterlyPreset(int index) override
    {
        if (TFxPennoraDlg* panel = PainterlyPanel()) {
            panel->PresetList->SetItemIndex(index);
            panel->PresetListChange();
        }
    }
    // The text tool's parameter panel is not part of the program yet: the title page works on its
    // own controls alone.
    TutorTextPanel* TextPanel() override { return nullptr; }
    TWinControl* ParkingPanel() override { return TheCore ? TheCore->GetParkingPanel() : nullptr; }
    bool EmbedWarpForm(LW::Picture& picture, LW::Layer& layer) override
    {
        if (!form)
            return false;
        auto* warp = new TWarpForm(nullptr, *form, picture, layer);
        warp->HideOkCancel();
        form->EmbedForm(warp);
        m_warp = warp;
        return true;
    }
    void EndWarpForm(bool apply) override
    {
        TWarpForm* warp = m_warp;
        m_warp = nullptr;
        // Only the window this host embedded, and only while the main window still holds it.
        if (!warp || !form || !form->EmbeddedForm || form->EmbeddedForm->GetForm() != warp)
            return;
        if (apply)
            warp->ApplyToLayer();
        form->RemoveEmbeddedForm();
    }
    TMainForm* form = nullptr;

private:
    TWarpForm* m_warp = nullptr;
    // The painterly effect's own panel, when the current layer carries that effect.
    TFxPennoraDlg* PainterlyPanel()
    {
        LW::Effect* effect = CurrentEffect();
        auto* panel = effect ? dynamic_cast<TFxPennoraDlg*>(effect->GetPanel()) : nullptr;
        return panel && panel->PresetList ? panel : nullptr;
    }
};


ConfigLoaderSettings g_wiredLoaderSettings;
// The filter plug-in host: its table lives as long as the program (the libraries stay loaded).
PSPluginHost g_wiredPluginHost;
ProgramBrowserHost g_wiredBrowserHost;
ProgramTutorHost g_wiredTutorHost;
ProgramToolHost g_wiredToolHost;
// The gradient library of the program's folder, and the picker that shows the settings' gradient.
std::unique_ptr<Gradients> g_wiredGradients;
ConfigGradientPicker g_wiredGradientPicker;
bool g_wired = false;

} // namespace

CoreFactories ProgramCoreFactories()
{
    CoreFactories f = CoreFactories::Standard();
    // The brush service reads its template file under the program folder while the core starts,
    // before WireProgram: the tools' host goes in first.
    f.brushSrv = [standard = f.brushSrv]() -> BrushSrv* {
        if (!GetToolHost())
            SetToolHost(&g_wiredToolHost);
        return standard();
    };
    // The tool service (CoreFactories::Standard) builds the tools of StandardToolCreationTable.
    return f;
}

MainFormsFactories ProgramFormsFactories()
{
    MainFormsFactories f;
    f.brushDialog = {}; // the brush window
    f.fxBrowser = {};   // the effect browser
    f.picBrowser = {};  // the picture browser

    MainFormFactories& w = f.mainWindow;
    w.fileBrowser = {};    // the image browser window
    // The pixel-count dialog of the selection and object commands.
    w.valueDialog = [](TComponent* owner) -> std::unique_ptr<ValueDialog> {
        return std::make_unique<TVignetteDialog>(owner);
    };
    // The batch converter, with the main window that opens it as its owner.
    w.batchDialog = [](TComponent* owner) -> BatchDialogPort* {
        g_wiredBrowserHost.mainForm = owner;
        return new TBatchDialog(owner, g_wiredBrowserHost);
    };
    // The print layout window.
    w.layoutPrint = [](TComponent* owner) -> LayoutPrintPort* { return new TLayoutPrint(owner); };
    w.mergeImages = {};    // the panorama merge dialog
    // Screen capture: its options dialog, and its service with the hot key and the delay timer.
    w.captureDialog = [](TComponent* owner, const CaptureSettings& settings) -> CaptureDialogPort* {
        return new TCaptureDialog(owner, settings);
    };
    w.captureService = []() -> CaptureServicePort* { return new CaptureClass; };
    // The tutor panel, docked beside the tools toolbar at the left and hidden until a tutor
    // session shows it.
    w.tutorPanel = [](TComponent* owner) -> TutorPanelPort* {
        auto* form = dynamic_cast<TMainForm*>(owner);
        g_wiredTutorHost.form = form;
        auto* tutor = new Tutor(nullptr);
        tutor->Hide();
        if (form && form->ToolsPanel)
            tutor->SetParent(form->ToolsPanel);
        return tutor;
    };
    w.tutorPage = &MakeTutorPageSession;  // the tutor's task pages
    // The interactive warp window.
    w.warpForm = [](TComponent* owner, EffectWindowHost& host, LW::Picture& picture,
                    LW::Layer& layer) -> std::unique_ptr<WarpDialog> {
        return std::make_unique<TWarpForm>(owner, host, picture, layer);
    };
    // The filter plug-ins' folder preferences: the settings' three values go in, and come back
    // into the settings on OK.
    w.pluginPrefs = [](TComponent* owner) -> int {
        TPluginPrefs dialog(owner, PluginPrefsValues{Config.filterPluginDirs, Config.filterPluginType,
                                                     Config.filterPluginSubs});
        const int result = dialog.ShowModal();
        if (result == TPluginPrefs::ResultOk) {
            Config.filterPluginDirs = dialog.GetValues().dirs;
            Config.filterPluginType = dialog.GetValues().onlyFilterFiles;
            Config.filterPluginSubs = dialog.GetValues().subFolders;
        }
        return result;
    };
    return f;
}

void WireProgram(Core& core)
{
    UnwireProgram();
    g_wired = true;
    SetSkinSrv(core.GetSkinSrv());
    InstallShellServices(core);
    // Effect sessions, repeated effects, fills with the paint effect and view effects make their
    // effects through the registry.
    LW::SetEffectFactory(core.GetEffectSrv());
    InstallKitLoaderDialogs();
    SetLoaderSettings(&g_wiredLoaderSettings);
    g_wiredToolHost.core = &core;
    SetToolHost(&g_wiredToolHost);
    g_wiredBrowserHost.core = &core;
    // The magnetic lasso's path search, one for each lasso session.
    LW::SetLiveWireMaker([] { return std::make_unique<LiveWire>(); });
    // The gradient library is read from the program folder (through the tool host) before the
    // main window reads the settings, which pick their current gradient from it.
    g_wiredGradients = std::make_unique<Gradients>();
    Config.gradients = g_wiredGradients.get();
    Config.currentGradient = nullptr;
    SetGradientPickerServices(&g_wiredGradientPicker);
    SkinForm::SetWindowColorProvider([] { return Config.panelColor; });
    SetTutorHost(&g_wiredTutorHost);
    SetMainFormsFactories(ProgramFormsFactories());

    // The progress dialog of long merges.
    LW::SetProgressDialogFactory([] { return MakeProgressDialog(); });

    // The filter plug-ins: found in the configured folders and run by the host.
    if (EffectSrv* effects = core.GetEffectSrv())
        effects->SetPluginHost(&g_wiredPluginHost);

    // The effects' panels.
    RegisterEffectPanels();
    RegisterConvolutionPanel();
    RegisterFilterPanels();
    RegisterColorEffectPanels();
    RegisterHighlightPanel();
    RegisterPennoraPanel();

    // Left empty until their parts exist:
    // The gradient chooser of the picker: the gradient dialogs (until then the picker's press
    // answers Cancel)
    // LW::SetDrawLineOpMaker: the brush engine's strokes (until then the picture's own line)
}

void UnwireProgram()
{
    if (!g_wired)
        return;
    g_wired = false;
    SetMainFormsFactories({});
    SetTutorHost(nullptr);
    g_wiredTutorHost.form = nullptr;
    UnregisterFilterPanels();
    UnregisterEffectPanels();
    UnregisterConvolutionPanel();
    UnregisterColorEffectPanels();
    UnregisterHighlightPanel();
    UnregisterPennoraPanel();
    LW::SetProgressDialogFactory({});
    SkinForm::SetWindowColorProvider({});
    LW::SetLiveWireMaker({});
    SetGradientPickerServices(nullptr);
    Config.currentGradient = nullptr;
    Config.gradients = nullptr;
    g_wiredGradients.reset();
    SetToolHost(nullptr);
    if (g_wiredToolHost.core && g_wiredToolHost.core->GetEffectSrv())
        g_wiredToolHost.core->GetEffectSrv()->SetPluginHost(nullptr);
    g_wiredPluginHost.Clear();
    g_wiredToolHost.core = nullptr;
    g_wiredBrowserHost.core = nullptr;
    g_wiredBrowserHost.mainForm = nullptr;
    SetLoaderSettings(nullptr);
    SetLoaderDialogs(nullptr);
    LW::SetEffectFactory(nullptr);
    UninstallShellServices();
    SetSkinSrv(nullptr);
}
