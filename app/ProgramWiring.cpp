#include "app/ProgramWiring.h"

#include <memory>

#include "app/Config.h"
#include "app/UserLogSrv.h"
#include "app/GradientPickerServices.h"
#include "app/MainForm.h"
#include "app/Slideshow.h"
#include "app/MainFormBase.h"
#include "browser/PicBrowser.h"
#include "app/PictureView.h"
#include "app/ThumbnailRenderer.h"
#include "app/GcPictureFramePanel.h"
#include "app/PicFrame.h"
#include "app/ShellServices.h"
#include "browser/BatchDialog.h"
#include "browser/BrowserHost.h"
#include "browser/ImageBrowser.h"
#include "browser/ThumbBrowser.h"
#include "controls/EncoderOptionsDialogs.h"
#include "document/Effect.h"
#include "document/EffectFactory.h"
#include "document/Layer.h"
#include "document/LassoToolModalSession.h"
#include "document/OperationServices.h"
#include "document/Picture.h"
#include "document/Object.h"
#include "document/Session.h"
#include "document/SessionSrv.h"
#include "effects/EffectSrv.h"
#include "effects/FxClone.h"
#include "effects/PSPluginHost.h"
#include "effects/ViewEffect.h"
#include "effectpanels/ColorAdjustPanels.h"
#include "effectpanels/ConvolutionPanel.h"
#include "effectpanels/FilterPanels.h"
#include "effectpanels/ColorEffectPanels.h"
#include "effectpanels/HighlightPanel.h"
#include "effectpanels/PennoraPanel.h"
#include "effectpanels/PluginPrefs.h"
#include "effectpanels/ProgressDialog.h"
#include "effectpanels/VignetteDialog.h"
#include "effectpanels/WarpForm.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSettings.h"
#include "libs/GCL/GStoreFile.h"
#include "kit/GcFolderBrowser.h"
#include "kit/KitMessageBox.h"
#include "kit/GcForm.h"
#include "kit/SkinForm.h"
#include "kit/SkinSrv.h"
#include "capture/CaptureDialog.h"
#include "capture/CaptureService.h"
#include "print/LayoutPrint.h"
#include "panorama/MergeImagesDialog.h"
#include "tools/LiveWire.h"
#include "tools/Gradients.h"
#include "tools/BrushDialog.h"
#include "tools/BrushSrv.h"
#include "scan/PImport.h"
#include "tools/ToolHost.h"
#include "tools/SelLassoToolMode.h"
#include "tools/ToolModeSrv.h"
#include "tools/TextToolMode.h"
#include "tools/TextToolModeDlg.h"
#include "effects/FxLevelBalance.h"
#include "effects/FxToneCurve.h"
#include "effectpanels/LevelsPanel.h"
#include "effectpanels/ToneCurvePanel.h"
#include "app/MainForm.h"
#include "tools/ToolParamsTb.h"
#include "tutor/Tutor.h"
#include "tutor/TutorTitlePage.h"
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

// The gradient library of the program's folder; the gradient editor's OK replaces it.
std::unique_ptr<Gradients> g_wiredGradients;

// A gradient library read ahead of the wiring (WiringReadAhead), with the folders it was read from.
struct GradientsReadAhead {
    GString programFolder;
    GString userFolder;
    std::unique_ptr<Gradients> library;
};
std::unique_ptr<GradientsReadAhead> g_gradientsAhead;

// The tools' view of the program: its folder is the core's (before the wiring, that of the core
// being started).
class ProgramToolHost final : public ToolHost {
public:
    GString ProgramFolder() const override
    {
        const Core* folder = core ? core : TheCore;
        return folder ? GString(*folder) : GString();
    }
    // What the user saves of the brushes and gradients goes beside the settings.
    GString UserFolder() const override { return GString(Core::GetUserFolder()); }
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
    // While the core starts, the tools are built before the wiring: the core being started.
    BrushSrv* GetBrushSrv() const override
    {
        const Core* holder = core ? core : TheCore;
        return holder ? holder->GetBrushSrv() : nullptr;
    }
    void ToggleBrushWindow() override
    {
        if (auto* form = dynamic_cast<TMainForm*>(MainForm))
            form->ToggleBrushWindow();
    }
    void UpdateSelFormButton(int shape) override
    {
        if (auto* form = dynamic_cast<TMainForm*>(MainForm))
            form->UpdateSelFormButton(shape);
    }
    // The clone brush's effect copies from an object of the picture (the background is one too).
    bool SetCloneSource(LW::Effect* effect, LW::Layer* source, const GPoint& offset) override
    {
        auto* clone = dynamic_cast<FxClone*>(effect);
        if (!clone)
            return false;
        clone->SetSource(dynamic_cast<LW::Object*>(source));
        clone->SetOffset(offset.x, offset.y);
        return true;
    }
    void SetCurrentToolBrush(LW::BrushBase* brush) override
    {
        ToolModeSrv* tools = core ? core->GetToolModeSrv() : nullptr;
        if (tools && tools->GetCurrent())
            core->SetCurrentToolBrush(brush);
        else
            delete brush;
    }
    const Gradients* GetGradients() const override { return Config.gradients; }
    const GradientBase* GetCurrentGradient() const override { return Config.currentGradient; }
    // The settings and the gradient picker (which reads the settings) follow the new library; the
    // old one goes with every pointer into it re-pointed.
    void ReplaceGradients(Gradients* library, int currentIndex) override
    {
        std::unique_ptr<Gradients> fresh(library);
        if (!g_wiredGradients || !fresh)
            return;
        g_wiredGradients = std::move(fresh);
        Config.gradients = g_wiredGradients.get();
        Config.currentGradient = g_wiredGradients->GetGradient(currentIndex);
    }
    void ShowForegroundColor() override
    {
        if (auto* form = dynamic_cast<TMainForm*>(MainForm))
            form->ShowForegroundColor();
    }
    void PopToolMode() override
    {
        if (core)
            core->PopToolMode();
    }
    void UpdateSelLassoButton(int mode) override
    {
        if (auto* form = dynamic_cast<TMainForm*>(MainForm))
            form->UpdateSelLassoButton(mode);
    }
    bool SetEffectWhitePoint(LW::Effect& effect, const GColor& color) override
    {
        if (auto* curve = dynamic_cast<FxToneCurve*>(&effect)) {
            curve->SetWhitePoint(color);
            return true;
        }
        if (auto* levels = dynamic_cast<FxLevelBalance*>(&effect)) {
            levels->SetWhitePoint(color);
            return true;
        }
        return false;
    }
    void ReleaseEffectPipette(LW::Effect& effect) override
    {
        if (auto* curve = dynamic_cast<TFxToneCurveDlg*>(effect.GetPanel()))
            curve->ReleasePipette();
        else if (auto* levels = dynamic_cast<TFxLevelBalanceDlg*>(effect.GetPanel()))
            levels->ReleasePipette();
    }
    LW::SessionButtonBar* GetSessionButtonBar() const override
    {
        auto* form = dynamic_cast<TMainForm*>(MainForm);
        return form ? form->ToolParamsBar : nullptr;
    }
    ViewEffect* NewShadingEffect() override
    {
        // The crop tool's shading: brightness and contrast with the brightness lowered by 70.
        bool made = false;
        auto effect = std::make_unique<ViewEffect>(6, GRect(), made);
        if (!made || !effect->GetEffect())
            return nullptr;
        GParamSet params;
        effect->GetEffect()->GetParams(params);
        params.SetInt("Brightness", -70);
        effect->GetEffect()->SetParams(params);
        return effect.release();
    }
    void SetViewEffectRect(ViewEffect* effect, const GRect& r) override
    {
        if (effect)
            effect->SetRect(r);
    }
    void AddViewEffect(LW::Picture* picture, ViewEffect* effect) override
    {
        if (auto* view = picture ? dynamic_cast<LW::PictureView*>(picture->GetView()) : nullptr)
            view->AddViewEffect(effect);
    }
    void RemoveViewEffect(LW::Picture* picture, ViewEffect* effect) override
    {
        if (auto* view = picture ? dynamic_cast<LW::PictureView*>(picture->GetView()) : nullptr)
            view->RemoveViewEffect(effect);
    }
    void DeleteViewEffect(ViewEffect* effect) override { delete effect; }
    void ZoomActualPixels() override
    {
        if (MainForm)
            MainForm->Zoom100ButtonClick();
    }
    void ZoomFitWindow() override
    {
        if (MainForm)
            MainForm->ViewAllItemClick();
    }
    bool IsWindowFit() const override { return core && core->adaptWindowSize.Get(); }
    bool IsEffectSessionActive() const override { return core && core->IsEffectSessionActive(); }
    void UpdatePictureName(LW::Picture* picture) override
    {
        if (core && core->picBrowser && picture)
            core->picBrowser->UpdatePictureName(picture);
    }
    Core* core = nullptr;
};

// The title page's link to the text tool's panel: the panel's state and lists pass through, and
// the panel's reports go to the linked page.
class ProgramTutorTextPanel final : public TutorTextPanel, public TextPanelPage {
public:
    // The text tool's panel, or null while the tools do not exist.
    static TextToolModeDlg* Panel()
    {
        ToolModeSrv* tools = TheCore ? TheCore->GetToolModeSrv() : nullptr;
        auto* text = dynamic_cast<TextToolMode*>(tools ? tools->GetToolMode(ToolText) : nullptr);
        return text ? text->GetPanel() : nullptr;
    }
    TutorTextDlgControlsState GetControlsState() const override
    {
        TutorTextDlgControlsState state;
        if (TextToolModeDlg* panel = Panel())
            panel->GetControlsState(state);
        return state;
    }
    void SetControlsState(const TutorTextDlgControlsState& state) override
    {
        if (TextToolModeDlg* panel = Panel())
            panel->SetControlsState(state);
    }
    GString GetFontItems() const override
    {
        TextToolModeDlg* panel = Panel();
        return panel ? panel->GetFontItems() : GString();
    }
    GString GetSizeItems() const override
    {
        TextToolModeDlg* panel = Panel();
        return panel ? panel->GetSizeItems() : GString();
    }
    void SetEditTitleDlg(EditTitleDlg* value) override
    {
        page = value;
        if (TextToolModeDlg* panel = Panel())
            panel->SetEditTitleDlg(value ? this : nullptr);
    }
    void SetTextStyle(const TutorTextDlgControlsState& state) override
    {
        if (page)
            page->SetTextStyle(state);
    }

private:
    EditTitleDlg* page = nullptr;
};
ProgramTutorTextPanel g_wiredTutorTextPanel;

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
    GFileName GetUserFolder() override { return Core::GetUserFolder(); }
    void CountUsage(const GString& counter) override
    {
        if (core && core->GetUserLogSrv())
            core->GetUserLogSrv()->Count(counter);
    }
    GFileName GetFrontPictureFolder() override
    {
        auto* form = dynamic_cast<TMainForm*>(mainForm);
        LW::Picture* picture = form ? form->GetActivePicture() : nullptr;
        if (!picture || picture->GetFileName().IsEmpty())
            return GFileName();
        GFileName folder(GFileName(picture->GetFileName()).GetPath());
        if (!folder.IsEmpty())
            folder.AddSeparator();
        return folder;
    }
    // The image browser is control 41 of the main window's default session.
    void SetBrowserShown(bool shown) override
    {
        LW::SessionSrv* sessions = core ? core->GetSessionSrv() : nullptr;
        if (auto* session = dynamic_cast<LW::DefaultSession*>(sessions ? sessions->GetDefaultSession() : nullptr))
            session->SetVisible(LW::Ctl::ImageBrowserWindow, shown);
    }
    GColor PanelColor() override { return Config.panelColor; }
    void OpenPictureFile(const GFileName& path) override
    {
        if (auto* form = dynamic_cast<TMainForm*>(mainForm))
            form->OpenPictureFile(GString(path.c_str()));
    }
    void PrintFiles(const std::vector<GString>& paths) override
    {
        if (auto* form = dynamic_cast<TMainForm*>(mainForm))
            form->PrintFiles(paths);
    }
    void RunSlideshow(const std::vector<GString>& paths, int display, int intervalMs, bool loop) override
    {
        TSlideshowWindow show(mainForm);
        for (const GString& path : paths)
            show.files->Add(AnsiString(path.c_str()));
        show.display = display;
        show.interval = intervalMs;
        show.loop = loop;
        show.ShowModal();
    }
    const Core* core = nullptr;
    TComponent* mainForm = nullptr;
};

// The open pictures of the main window's picture windows, asked each time the list is filled.
TMergeImagesDialog::PictureSource OpenPicturesWiring(TMainForm* form)
{
    return [form]() {
        std::vector<LW::Picture*> pictures;
        if (form && form->FramePanel)
            for (TPicFrame* frame : form->FramePanel->GetFrames())
                if (LW::Picture* picture = frame->GetPicture())
                    pictures.push_back(picture);
        return pictures;
    };
}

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
    // The text tool's parameter panel (none while the tools do not exist).
    TutorTextPanel* TextPanel() override
    {
        return ProgramTutorTextPanel::Panel() ? &g_wiredTutorTextPanel : nullptr;
    }
    TWinControl* ParkingPanel() override { return TheCore ? TheCore->GetParkingPanel() : nullptr; }
    bool EmbedMergeForm() override
    {
        if (!form)
            return false;
        auto* merge = new TMergeImagesDialog(nullptr, OpenPicturesWiring(form));
        merge->PrepareEmbedded();
        form->EmbedForm(merge);
        m_merge = merge;
        return true;
    }
    void EndMergeForm(bool accept) override
    {
        TMergeImagesDialog* merge = m_merge;
        m_merge = nullptr;
        // Only the dialog this host embedded, and only while the main window still holds it.
        if (!merge || !form || !form->EmbeddedForm || form->EmbeddedForm->GetForm() != merge)
            return;
        if (accept) {
            merge->CloseOk();
            LW::Picture* panorama = LW::Picture::CreatePanorama(merge->GetMergeList(), merge->IsCropChecked());
            if (panorama) {
                TPicFrame* frame = form->AddPictureWindow(panorama);
                if (!frame) {
                    delete panorama;
                } else {
                    if (!frame->IsMaximized())
                        frame->Maximize();
                    CountUsage("PanoramasCreated");
                }
            }
        } else {
            merge->CloseCancel();
        }
        form->RemoveEmbeddedForm();
    }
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
    TMergeImagesDialog* m_merge = nullptr;
    // The painterly effect's own panel, when the current layer carries that effect.
    TFxPennoraDlg* PainterlyPanel()
    {
        LW::Effect* effect = CurrentEffect();
        auto* panel = effect ? dynamic_cast<TFxPennoraDlg*>(effect->GetPanel()) : nullptr;
        return panel && panel->PresetList ? panel : nullptr;
    }
};

// The thumbnail strips' view of the program: the main window's browser effects, the picture
// renderer for their thumbnails and the program folder.
class ProgramThumbHost final : public ThumbBrowserHost {
public:
    void ApplyBrowserEffect(int index) override
    {
        if (auto* form = dynamic_cast<TMainForm*>(MainForm))
            form->ApplyBrowserEffect(index);
    }
    void RenderThumbnail(LW::Picture* picture, GCanvas& canvas, const GRect& clip, int x, int y, int width,
                         int height) override
    {
        m_thumbnails.Render(picture, canvas, clip, x, y, width, height);
    }
    GFileName GetProgramFolder() override
    {
        GFileName folder = core ? GFileName(*core) : GFileName();
        folder.AddSeparator();
        return folder;
    }
    void Reset() { m_thumbnails.Reset(); }
    const Core* core = nullptr;

private:
    LW::ThumbnailRenderer m_thumbnails;
};

ConfigLoaderSettings g_wiredLoaderSettings;
// The filter plug-in host: its table lives as long as the program (the libraries stay loaded).
PSPluginHost g_wiredPluginHost;
ProgramBrowserHost g_wiredBrowserHost;
ProgramThumbHost g_wiredThumbHost;
ProgramTutorHost g_wiredTutorHost;
ProgramToolHost g_wiredToolHost;
// The picker that shows the settings' gradient.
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
    // Their panels take their buttons' pictures from the skins while they are built, before the
    // wiring: the skins of the core being started (made just before the tool service) go in first.
    f.toolModeSrv = [standard = f.toolModeSrv]() -> ToolModeSrv* {
        if (!GetSkinSrv() && TheCore)
            SetSkinSrv(TheCore->GetSkinSrv());
        return standard();
    };
    return f;
}

MainFormsFactories ProgramFormsFactories()
{
    MainFormsFactories f;
    // The brush window, kept in the core; the main window's brush host embeds it.
    f.brushDialog.create = []() -> bool {
        if (!TheCore)
            return false;
        TheCore->brushDialog = new TBrushDialog(nullptr);
        return true;
    };
    f.brushDialog.destroy = []() {
        if (TheCore) {
            delete TheCore->brushDialog;
            TheCore->brushDialog = nullptr;
        }
    };
    // The effect browser and the picture browser, kept in Core until the main window's south
    // panel takes them over.
    f.fxBrowser = {[] {
                       if (!TheCore)
                           return false;
                       // Its samples load once the main window shows (TMainForm::CompleteStart).
                       TheCore->fxBrowser = new FXBrowser(nullptr, g_wiredThumbHost, false);
                       return true;
                   },
                   [] {
                       if (TheCore) {
                           delete TheCore->fxBrowser;
                           TheCore->fxBrowser = nullptr;
                       }
                   }};
    f.picBrowser = {[] {
                        auto* form = dynamic_cast<TMainForm*>(MainForm);
                        if (!TheCore || !form)
                            return false;
                        TheCore->picBrowser = new TPicBrowser(nullptr, g_wiredThumbHost, *form);
                        return true;
                    },
                    [] {
                        if (TheCore) {
                            delete TheCore->picBrowser;
                            TheCore->picBrowser = nullptr;
                        }
                    }};

    MainFormFactories& w = f.mainWindow;
    // The image browser window, made on its first command and owned by the main window.
    w.fileBrowser = [](TComponent* owner) -> TForm* {
        g_wiredBrowserHost.mainForm = owner;
        return new TImageBrowser(owner, g_wiredBrowserHost);
    };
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
    // The panorama merge dialog, offering the main window's open pictures.
    w.mergeImages = [](TComponent* owner) -> MergeImagesPort* {
        return new TMergeImagesDialog(owner, OpenPicturesWiring(dynamic_cast<TMainForm*>(owner)));
    };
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
    // The scanner client over the data source manager of the Windows folder.
    w.scanner = []() -> std::unique_ptr<LW::ScannerClient> { return std::make_unique<PImport>(); };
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
    // A file the user keeps that could not be read whole is told in the program's error box.
    GSetStoreTeller([](const GString& text) { ShowErrorBox(text); });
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
    g_wiredThumbHost.core = &core;
    // The magnetic lasso's path search, one for each lasso session.
    LW::SetLiveWireMaker([] { return std::make_unique<LiveWire>(); });
    // The gradient library is read from the program and user folders (named through the tool host)
    // while the main window is made; the settings, which pick their current gradient from it, wait
    // for it.
    {
        const GString programFolder = g_wiredToolHost.ProgramFolder();
        const GString userFolder = g_wiredToolHost.UserFolder();
        if (g_gradientsAhead && g_gradientsAhead->programFolder == programFolder && g_gradientsAhead->userFolder == userFolder)
            g_wiredGradients = std::move(g_gradientsAhead->library);
        else
            g_wiredGradients = std::make_unique<Gradients>(Gradients::ReadAhead{}, programFolder, userFolder);
        g_gradientsAhead.reset();
    }
    Config.gradients = g_wiredGradients.get();
    Config.currentGradient = nullptr;
    SetGradientPickerServices(&g_wiredGradientPicker);
    SkinForm::SetWindowColorProvider([] { return Config.panelColor; });
    // Folder choosers without a folder of their own open in the folder of the picture in front.
    GcFolderBrowser::SetWorkFolderSource([] {
        const LW::Picture* picture = MainForm ? MainForm->GetActivePicture() : nullptr;
        return picture && !picture->GetFileName().IsEmpty() ? GFileName(picture->GetFileName().GetPath()) : GFileName();
    });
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
    // LW::SetDrawLineOpMaker: the brush engine's strokes (until then the picture's own line)
}

void UnwireProgram()
{
    if (!g_wired)
        return;
    g_wired = false;
    GSetStoreTeller({});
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
    GcFolderBrowser::SetWorkFolderSource({});
    LW::SetLiveWireMaker({});
    SetGradientPickerServices(nullptr);
    Config.currentGradient = nullptr;
    Config.gradients = nullptr;
    g_wiredGradients.reset();
    g_gradientsAhead.reset();
    SetToolHost(nullptr);
    if (g_wiredToolHost.core && g_wiredToolHost.core->GetEffectSrv())
        g_wiredToolHost.core->GetEffectSrv()->SetPluginHost(nullptr);
    g_wiredPluginHost.Clear();
    g_wiredToolHost.core = nullptr;
    g_wiredBrowserHost.core = nullptr;
    g_wiredBrowserHost.mainForm = nullptr;
    g_wiredThumbHost.core = nullptr;
    g_wiredThumbHost.Reset();
    SetLoaderSettings(nullptr);
    SetLoaderDialogs(nullptr);
    LW::SetEffectFactory(nullptr);
    UninstallShellServices();
    SetSkinSrv(nullptr);
}

WiringReadAhead::WiringReadAhead()
{
    auto ahead = std::make_unique<GradientsReadAhead>();
    ahead->programFolder = GString(Core::GetModuleFolder());
    ahead->userFolder = GString(Core::GetUserFolder());
    ahead->library = std::make_unique<Gradients>(Gradients::ReadAhead{}, ahead->programFolder, ahead->userFolder);
    g_gradientsAhead = std::move(ahead);
}

WiringReadAhead::~WiringReadAhead()
{
    g_gradientsAhead.reset();
}
