// The program's wiring: what the start-up installs on the Core's services, that it reaches the
// main window (an effect command acts on the picture), and that unwiring leaves nothing behind.
#include "tests/app/MainFormTestSupport.h"

#include <QImage>

#include "app/PicFrame.h"
#include "app/ProgramWiring.h"
#include "document/EffectFactory.h"
#include "document/EffectModalSession.h"
#include "document/Layer.h"
#include "document/OperationServices.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "effects/EffectSrv.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSettings.h"
#include "imageio/LoaderSrv.h"
#include "libs/GUI/SkinForm.h"
#include "libs/GUI/SkinFormKinds.h"
#include "libs/GUI/SkinSrv.h"
#include "platform/vcl/Menus.h"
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
    std::unique_ptr<LW::Effect> negative(LW::CreateEffect(kNegativeEffect, -1));
    EXPECT_NE(negative, nullptr);
    EXPECT_EQ(GetSkinSrv(), core().GetSkinSrv());
    ASSERT_NE(GetLoaderDialogs(), nullptr);
    EXPECT_NE(GetLoaderShell(), nullptr);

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
}

TEST_F(ProgramWiringTest, AnEffectCommandOfTheWiredMainWindowInvertsThePictureAndUndoRestoresIt)
{
    WireProgram(core());
    // This fixture's Core has no skin service of its own.
    SetSkinSrv(&ProgramSkins());
    TMainForm& f = BuildShown();
    auto* picture = new LW::Picture(GSize(12, 9));
    OpenFrame(f, picture, GRect(5, 5, 205, 160));
    PixMapARGB32* pixels = picture->GetBackground()->GetPixMap();
    std::uint32_t* bits = pixels->GetBits();
    bits[4 * 12 + 3] = 0xFF0AC81Eu;
    const std::vector<std::uint32_t> before(bits, bits + 12 * 9);

    TPicFrame* frame = f.GetActiveFrame();
    ASSERT_NE(frame, nullptr);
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
    picture->AddDirtyRect(GRect(0, 0, 12, 9));
    frame->Refresh();
    EXPECT_EQ(shown(), 0x0AC81Eu);

    TMenuItem item(nullptr);
    item.SetTag(0x100 | kNegativeEffect);
    item.OnClick = [&f](TObject* sender) { f.EffectMIClicked(sender); };
    item.Click();
    ASSERT_NE(dynamic_cast<LW::EffectModalSession*>(picture->GetTopModalSession()), nullptr);
    EXPECT_EQ(shown(), 0xF537E1u) << "the window shows the effect as soon as its session began";
    ASSERT_TRUE(TheCore->EndEffectSession(0, false));
    bits = pixels->GetBits();
    std::vector<std::uint32_t> inverted = before;
    for (std::uint32_t& pixel : inverted)
        pixel ^= 0x00FFFFFFu;
    EXPECT_EQ(std::vector<std::uint32_t>(bits, bits + 12 * 9), inverted);
    ASSERT_TRUE(picture->Undo());
    bits = pixels->GetBits();
    EXPECT_EQ(std::vector<std::uint32_t>(bits, bits + 12 * 9), before);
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

} // namespace
