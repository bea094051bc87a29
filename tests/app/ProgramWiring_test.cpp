// The program's wiring: what the start-up installs on the Core's services, that it reaches the
// main window (an effect command acts on the picture), and that unwiring leaves nothing behind.
#include "tests/app/MainFormTestSupport.h"

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "app/PicFrame.h"
#include "browser/BatchDialog.h"
#include "browser/AlbumTree.h"
#include "browser/ImageBrowser.h"
#include "libs/GCL/GIniFile.h"
#include "kit/ColorVCL.h"
#include "platform/vcl/ComCtrls.h"
#include "app/ProgramWiring.h"
#include "tools/Brush.h"
#include "tools/BrushSrv.h"
#include "tools/Gradients.h"
#include "tools/LiveWire.h"
#include "tools/ToolHost.h"
#include "effectpanels/WarpForm.h"
#include "print/LayoutPrint.h"
#include "panorama/MergeImagesDialog.h"
#include "print/LayoutPrintHost.h"
#include "document/Picture.h"
#include "document/EffectFactory.h"
#include "document/EffectModalSession.h"
#include "document/Layer.h"
#include "document/OperationServices.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "effects/EffectSrv.h"
#include "effects/PresetSrv.h"
#include "effectpanels/ProgressDialog.h"
#include "effectpanels/VignetteDialog.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSettings.h"
#include "imageio/LoaderSrv.h"
#include "kit/SkinForm.h"
#include "kit/SkinFormKinds.h"
#include "kit/SkinSrv.h"
#include "platform/vcl/Menus.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinWindowHost.h"

namespace {

constexpr EffectId kNegativeEffect = 0;

class ProgramWiringTest : public MainFormTest {
protected:
    void AddFactories(CoreFactories& f) override
    {
        const CoreFactories program = ProgramCoreFactories();
        f.effectSrv = program.effectSrv;
        f.loaderSrv = program.loaderSrv;
    }
    void TearDown() override
    {
        CloseFrames();
        form.reset();
        UnwireProgram();
        SetSkinSrv(&ProgramSkins());
        MainFormTest::TearDown();
    }
};

TEST_F(ProgramWiringTest, WiringInstallsTheServicesOfTheCoreAndTheSettingsAndUnwiringRemovesThem)
{
    WireProgram(core());
    EXPECT_EQ(LW::GetEffectFactory(), core().GetEffectSrv());
    // The preset service names the program folder's "presets".
    {
        const CoreFactories program = ProgramCoreFactories();
        ASSERT_TRUE(program.presetSrv);
        const std::unique_ptr<PresetSrv> presets(program.presetSrv(GFileName("Z:\\lw\\presets")));
        ASSERT_NE(presets, nullptr);
        EXPECT_EQ(presets->GetFolder(), GString("Z:\\lw\\presets"));
    }
    std::unique_ptr<LW::Effect> negative(LW::CreateEffect(kNegativeEffect, -1));
    EXPECT_NE(negative, nullptr);
    EXPECT_EQ(GetSkinSrv(), core().GetSkinSrv());
    // The tools find the program's folder through their host.
    EXPECT_EQ(ToolProgramFolder(), GString(core()));
    // Each lasso session gets a path search of its own.
    EXPECT_NE(dynamic_cast<LiveWire*>(LW::MakeLiveWire().get()), nullptr);
    ASSERT_NE(GetLoaderDialogs(), nullptr);
    EXPECT_NE(GetLoaderShell(), nullptr);
    // The progress dialog of long merges and the pixel-count dialog of the selection commands.
    {
        const std::unique_ptr<LW::ProgressDialog> progress(LW::CreateProgressDialog());
        EXPECT_NE(dynamic_cast<TProgressDialog*>(progress.get()), nullptr);
        const MainFormsFactories forms = ProgramFormsFactories();
        // The batch converter.
        ASSERT_TRUE(forms.mainWindow.batchDialog);
        const std::unique_ptr<BatchDialogPort> batch(forms.mainWindow.batchDialog(nullptr));
        EXPECT_NE(dynamic_cast<TBatchDialog*>(batch.get()), nullptr);
        ASSERT_TRUE(forms.mainWindow.valueDialog);
        EXPECT_NE(dynamic_cast<TVignetteDialog*>(forms.mainWindow.valueDialog(nullptr).get()), nullptr);
        // The warp button's window.
        ASSERT_TRUE(forms.mainWindow.warpForm);
        LW::Picture picture(GSize(8, 8));
        ASSERT_TRUE(picture.PushDefaultModalSession());
        EXPECT_NE(dynamic_cast<TWarpForm*>(
                      forms.mainWindow.warpForm(nullptr, Build(), picture, *picture.GetBackground()).get()),
                  nullptr);
        // The print layout window of both print commands, and its host on the program's settings.
        ASSERT_TRUE(forms.mainWindow.layoutPrint);
        const std::unique_ptr<LayoutPrintPort> layout(forms.mainWindow.layoutPrint(nullptr));
        EXPECT_NE(dynamic_cast<TLayoutPrint*>(layout.get()), nullptr);
        ASSERT_NE(GetLayoutPrintHost(), nullptr);
        EXPECT_STREQ(GetLayoutPrintHost()->SettingsIniFile().c_str(), Core::GetIniFileName().c_str());
        // The panorama dialog of the picture menu.
        ASSERT_TRUE(forms.mainWindow.mergeImages);
        const std::unique_ptr<MergeImagesPort> merge(forms.mainWindow.mergeImages(nullptr));
        EXPECT_NE(dynamic_cast<TMergeImagesDialog*>(merge.get()), nullptr);
    }

    // The load settings follow the settings record, changes made after the wiring included.
    LoaderSettings* settings = GetLoaderSettings();
    ASSERT_NE(settings, nullptr);
    const struct {
        const char* name;
        bool ConfigRecord::*field;
        bool (LoaderSettings::*read)() const;
    } flags[] = {
        {"ReadExif", &ConfigRecord::readExif, &LoaderSettings::ReadExif},
        {"JPX", &ConfigRecord::jpxSidecar, &LoaderSettings::Jpx},
        {"JPXImportDescription", &ConfigRecord::jpxImportDescription, &LoaderSettings::JpxImportDescription},
    };
    for (const auto& flag : flags) {
        SCOPED_TRACE(flag.name);
        EXPECT_TRUE((settings->*flag.read)());
        Config.*flag.field = false;
        EXPECT_FALSE((settings->*flag.read)());
        for (const auto& other : flags)
            if (other.field != flag.field) {
                EXPECT_TRUE((settings->*other.read)()) << other.name;
            }
        Config.*flag.field = true;
    }

    // Skinned forms take the settings' window colour, as it stands when they are made.
    Config.panelColor = GColor(12, 34, 56, 255);
    {
        DialogSkinForm dialog(nullptr);
        EXPECT_EQ(static_cast<COLORREF>(dialog.Color()) & 0xFFFFFF, RGB(12, 34, 56));
    }

    UnwireProgram();
    EXPECT_EQ(LW::GetEffectFactory(), nullptr);
    EXPECT_EQ(GetLoaderDialogs(), nullptr);
    EXPECT_EQ(GetLoaderSettings(), nullptr);
    EXPECT_EQ(GetLoaderShell(), nullptr);
    EXPECT_EQ(GetSkinSrv(), nullptr);
    EXPECT_EQ(SkinForm::GetWindowColor().ToRGB(), GColor(GetSysColor(COLOR_WINDOW) | 0xFF000000u).ToRGB());
    EXPECT_EQ(LW::CreateProgressDialog(), nullptr);
    EXPECT_EQ(GetToolHost(), nullptr);
    EXPECT_EQ(LW::MakeLiveWire(), nullptr);
}

TEST_F(ProgramWiringTest, AnEffectCommandOfTheWiredMainWindowShowsItsEffectAndUndoAndRedoFollowOnScreen)
{
    WireProgram(core());
    // This fixture's Core has no skin service of its own.
    SetSkinSrv(&ProgramSkins());
    TMainForm& f = BuildShown();
    // A picture as an opened file comes: its window made by the main window.
    auto* picture = new LW::Picture(GSize(12, 9));
    PixMapARGB32* pixels = picture->GetBackground()->GetPixMap();
    pixels->Fill(GColor(150, 120, 90, 255));
    pixels->GetBits()[4 * 12 + 3] = 0xFF0AC81Eu;
    const std::vector<std::uint32_t> before(pixels->GetBits(), pixels->GetBits() + 12 * 9);
    TPicFrame* frame = f.AddPictureWindow(picture);
    ASSERT_NE(frame, nullptr);
    PumpMessages();
    ASSERT_EQ(f.GetActiveFrame(), frame);
    // The pixel (3, 4) as the main window shows it.
    const auto shown = [&] {
        PaintNow();
        lwplatform::PaintPendingWindows();
        const QImage screen = lwplatform::PresentedTopLevelImage(f.Handle());
        const GPoint at = frame->ClientToScreen(frame->PictureToClient(GPoint(3, 4)));
        RECT window{};
        GetWindowRect(f.Handle(), &window);
        return screen.pixel(at.x - window.left, at.y - window.top) & 0xFFFFFFu;
    };
    EXPECT_EQ(shown(), 0x0AC81Eu);

    TMenuItem item(nullptr);
    item.SetTag(0x100 | kNegativeEffect);
    item.OnClick = [&f](TObject* sender) { f.EffectMIClicked(sender); };
    item.Click();
    ASSERT_NE(dynamic_cast<LW::EffectModalSession*>(picture->GetTopModalSession()), nullptr);
    EXPECT_EQ(shown(), 0xF537E1u) << "the window shows the effect as soon as its session began";

    // Discarded, the picture is shown as it was; accepted, inverted, and the Edit menu's undo
    // and redo go back and forth, on the screen as in the pixels.
    ASSERT_TRUE(TheCore->EndEffectSession(1, false));
    EXPECT_EQ(shown(), 0x0AC81Eu) << "discarded";
    item.Click();
    EXPECT_EQ(shown(), 0xF537E1u);
    f.ApplyEffectSession();
    EXPECT_EQ(dynamic_cast<LW::EffectModalSession*>(picture->GetTopModalSession()), nullptr);
    std::vector<std::uint32_t> inverted = before;
    for (std::uint32_t& pixel : inverted)
        pixel ^= 0x00FFFFFFu;
    const auto pixelsNow = [&] {
        const std::uint32_t* now = pixels->GetBits();
        return std::vector<std::uint32_t>(now, now + 12 * 9);
    };
    EXPECT_EQ(pixelsNow(), inverted);
    EXPECT_EQ(shown(), 0xF537E1u) << "accepted";
    f.UndoItemClick();
    EXPECT_EQ(pixelsNow(), before);
    EXPECT_EQ(shown(), 0x0AC81Eu) << "undone";
    f.RedoItemClick();
    EXPECT_EQ(pixelsNow(), inverted);
    EXPECT_EQ(shown(), 0xF537E1u) << "redone";
}

TEST_F(ProgramWiringTest, TheMainWindowMadeByTheStartUpGetsTheWiredFactories)
{
    WireProgram(core());
    SetSkinSrv(&ProgramSkins());
    // Every entry stays empty until its part exists; a filled one reaches the main window.
    MainFormsFactories factories = ProgramFormsFactories();
    int prefsRuns = 0;
    factories.mainWindow.pluginPrefs = [&prefsRuns](TComponent*) {
        ++prefsRuns;
        return 2;
    };
    SetMainFormsFactories(factories);
    ASSERT_TRUE(CreateMainForms());
    TMainForm* made = GetMainWindow();
    ASSERT_NE(made, nullptr);
    made->PluginPrefsItemClick();
    EXPECT_EQ(prefsRuns, 1);
    DestroyMainForms();
}

// The View menu's browser command of the started program makes the image browser, with the
// settings' panel colour and the albums folder under the program folder; closing it through its
// frame records control 41 as not shown, and the main window's end deletes it, writing its settings.
TEST_F(ProgramWiringTest, TheBrowserCommandOpensTheImageBrowserWiredToTheMainWindow)
{
    WireProgram(core());
    SetSkinSrv(&ProgramSkins());
    SetMainFormsFactories(ProgramFormsFactories());
    ASSERT_TRUE(CreateMainForms());
    TMainForm* made = GetMainWindow();
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->AfterCreate());
    made->BrowserItemClick();
    auto* browser = dynamic_cast<TImageBrowser*>(made->FileBrowser);
    ASSERT_NE(browser, nullptr);
    // The default session's record of the browser: -1 none, 0 hidden, 1 shown.
    ASSERT_NE(core().GetSessionSrv()->GetDefaultSession(), nullptr);
    const auto recorded = [this]() {
        auto* session = dynamic_cast<LW::DefaultSession*>(core().GetSessionSrv()->GetDefaultSession());
        const auto& map = session->GetVisibilityMap();
        const auto found = map.find(LW::Ctl::ImageBrowserWindow);
        return found == map.end() ? -1 : found->second ? 1 : 0;
    };
    EXPECT_TRUE(browser->Visible());
    EXPECT_EQ(recorded(), 1);
    EXPECT_EQ(browser->StatusBar->Color(), static_cast<TColor>(ColorVCL(Config.panelColor).ToTColor()));
    // The albums are the user's: the tree stands on "albums\\" of the user's folder, made for it,
    // and the program folder gets none.
    const std::string userAlbums = std::string(Core::GetUserFolder().c_str()) + "albums\\";
    EXPECT_EQ(browser->AlbumTree()->GetRootPath(), userAlbums);
    EXPECT_TRUE(std::filesystem::is_directory(lwplatform::ToHostPath(userAlbums)));
    EXPECT_FALSE(std::filesystem::exists(HostFile("albums")));

    EXPECT_TRUE(browser->CloseWindow());
    EXPECT_FALSE(browser->Visible());
    EXPECT_EQ(recorded(), 0);
    browser->SetViewMode(TImageBrowser::ViewList);
    DestroyMainForms();
    const std::unique_ptr<GIniFile> ini(core().GetIniFile());
    EXPECT_EQ(ini->ReadInt("ImageBrowser", "ViewStyle", -1), 1);
}

// The brushes and gradients the user saves in the wired program go into the user's folder beside
// the settings, where the next start reads them; the program folder's delivered files stay as the
// build left them, whatever is saved.
TEST_F(ProgramWiringTest, SavedBrushesAndGradientsGoToTheUsersFolderAndTheProgramFolderStaysAsItWas)
{
    namespace fs = std::filesystem;
    // The delivered files (beside the test executables) in the test's program folder.
    fs::copy(lwplatform::ProgramFolderHost() + "/Brushes", HostFile("Brushes"), fs::copy_options::recursive);
    fs::copy(lwplatform::ProgramFolderHost() + "/gradients", HostFile("gradients"), fs::copy_options::recursive);
    const auto filesUnder = [](const std::string& folder) {
        std::vector<std::pair<std::string, std::string>> files;
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            files.emplace_back(entry.path().string(),
                               std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        std::sort(files.begin(), files.end());
        return files;
    };
    const auto program = filesUnder(m_host);
    WireProgram(core());
    const std::string user = lwplatform::ToHostPath(Core::GetUserFolder().c_str());
    ASSERT_FALSE(user.empty());

    // A brush template of the user's own, saved through the program's brush service.
    const std::unique_ptr<BrushSrv> brushes(ProgramCoreFactories().brushSrv());
    ASSERT_NE(brushes, nullptr);
    ASSERT_TRUE(brushes->Load());
    ASSERT_FALSE(brushes->GetTemplates().empty());
    LW::Brush* mine = brushes->GetTemplate(0)->Clone();
    mine->SetName("Mine");
    mine->SetUserTemplate(true);
    brushes->AddTemplate(mine);
    EXPECT_TRUE(brushes->Save());
    EXPECT_TRUE(fs::exists(user + "/Brushes/brshs.dat")) << "the user's templates were not saved beside the settings";
    BrushSrv again;
    ASSERT_TRUE(again.Load());
    EXPECT_NE(again.FindTemplate("Mine"), nullptr) << "the saved template is not read back";

    // A gradient of the user's own, saved as the gradient editor saves it, is in the library the
    // next start reads.
    ASSERT_NE(Config.gradients, nullptr);
    const std::unique_ptr<Gradient> gradient(Gradients::CopyGradient(Config.gradients->GetGradient(0)));
    ASSERT_NE(gradient, nullptr);
    gradient->SetName("Mine");
    EXPECT_TRUE(Gradients::WriteFile(gradient.get()));
    EXPECT_TRUE(fs::exists(user + "/gradients/Mine.vmg")) << "the gradient was not saved beside the settings";
    const Gradients next;
    bool listed = false;
    for (int i = 0; i < next.GetCount(); ++i)
        listed = listed || next.GetGradient(i)->GetName() == GString("Mine");
    EXPECT_TRUE(listed) << "the saved gradient is not read back";

    EXPECT_TRUE(filesUnder(m_host) == program) << "the program folder was written";
}

} // namespace
