#include "app/ProgramWiring.h"

#include <memory>

#include "app/Config.h"
#include "app/GradientPickerServices.h"
#include "app/MainFormBase.h"
#include "app/PicFrame.h"
#include "app/ShellServices.h"
#include "controls/EncoderOptionsDialogs.h"
#include "document/EffectFactory.h"
#include "document/LassoToolModalSession.h"
#include "document/OperationServices.h"
#include "effects/EffectSrv.h"
#include "effects/gui/ColorAdjustPanels.h"
#include "effects/gui/ConvolutionPanel.h"
#include "effects/gui/FilterPanels.h"
#include "effects/gui/ColorEffectPanels.h"
#include "effects/gui/ProgressDialog.h"
#include "effects/gui/VignetteDialog.h"
#include "effects/gui/WarpForm.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSettings.h"
#include "kit/SkinForm.h"
#include "kit/SkinSrv.h"
#include "tools/LiveWire.h"
#include "tools/Gradients.h"
#include "tools/ToolHost.h"

namespace {

// The load settings, read from the settings record at each load, so that a change made in the
// preferences applies to the next load.
class ConfigLoaderSettings final : public LoaderSettings {
public:
    bool JpxImportDescription() const override { return Config.jpxImportDescription; }
    bool ReadExif() const override { return Config.readExif; }
    bool Jpx() const override { return Config.jpxSidecar; }
};

// The tools' view of the program: its folder is the core's.
class ProgramToolHost final : public ToolHost {
public:
    GString ProgramFolder() const override { return core ? GString(*core) : GString(); }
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

ConfigLoaderSettings g_wiredLoaderSettings;
ProgramToolHost g_wiredToolHost;
// The gradient library of the program's folder, and the picker that shows the settings' gradient.
std::unique_ptr<Gradients> g_wiredGradients;
ConfigGradientPicker g_wiredGradientPicker;
bool g_wired = false;

} // namespace

CoreFactories ProgramCoreFactories()
{
    CoreFactories f = CoreFactories::Standard();
    // Left empty until their parts exist:
    f.brushSrv = {};    // the brush service: the brush engine and its brush files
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
    w.batchDialog = {};    // the batch converter
    w.layoutPrint = {};    // the print layout window
    w.mergeImages = {};    // the panorama merge dialog
    w.captureDialog = {};  // screen capture
    w.captureService = {}; // screen capture's service with its hot key
    w.tutorPanel = {};     // the tutor panel
    w.tutorPage = {};      // the tutor's task pages
    // The interactive warp window.
    w.warpForm = [](TComponent* owner, EffectWindowHost& host, LW::Picture& picture,
                    LW::Layer& layer) -> std::unique_ptr<WarpDialog> {
        return std::make_unique<TWarpForm>(owner, host, picture, layer);
    };
    w.pluginPrefs = {};    // the filter plug-ins' folder preferences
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
    // The magnetic lasso's path search, one for each lasso session.
    LW::SetLiveWireMaker([] { return std::make_unique<LiveWire>(); });
    // The gradient library is read from the program folder (through the tool host) before the
    // main window reads the settings, which pick their current gradient from it.
    g_wiredGradients = std::make_unique<Gradients>();
    Config.gradients = g_wiredGradients.get();
    Config.currentGradient = nullptr;
    SetGradientPickerServices(&g_wiredGradientPicker);
    SkinForm::SetWindowColorProvider([] { return Config.panelColor; });
    SetMainFormsFactories(ProgramFormsFactories());

    // The progress dialog of long merges.
    LW::SetProgressDialogFactory([] { return MakeProgressDialog(); });

    // Left empty until their parts exist:
    // The effects' panels; the others follow as their panels are built.
    RegisterEffectPanels();
    RegisterConvolutionPanel();
    RegisterFilterPanels();
    RegisterColorEffectPanels();
    // EffectSrv::SetPluginHost: the filter plug-in host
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
    UnregisterFilterPanels();
    UnregisterEffectPanels();
    UnregisterConvolutionPanel();
    UnregisterColorEffectPanels();
    LW::SetProgressDialogFactory({});
    SkinForm::SetWindowColorProvider({});
    LW::SetLiveWireMaker({});
    SetGradientPickerServices(nullptr);
    Config.currentGradient = nullptr;
    Config.gradients = nullptr;
    g_wiredGradients.reset();
    SetToolHost(nullptr);
    g_wiredToolHost.core = nullptr;
    SetLoaderSettings(nullptr);
    SetLoaderDialogs(nullptr);
    LW::SetEffectFactory(nullptr);
    UninstallShellServices();
    SetSkinSrv(nullptr);
}
