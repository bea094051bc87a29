// Screen capture as the program wires it: the main window made with the program's factories owns
// the capture service, the options dialog is the real one, the service reaches the main window
// through the installed host, and a hot key routed by the main window's own procedure opens the
// grabbed screen as a new picture window.
#include "tests/app/MainFormTestSupport.h"

#include "app/PicFrame.h"
#include "app/ProgramWiring.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "kit/SkinSrv.h"
#include "platform/win32/WinCapture.h"
#include "capture/CaptureDialog.h"
#include "capture/CaptureHost.h"
#include "capture/CaptureService.h"

namespace {

class CaptureWiringTest : public MainFormTest {
protected:
    void AddFactories(CoreFactories& f) override
    {
        const CoreFactories program = ProgramCoreFactories();
        f.effectSrv = program.effectSrv;
        f.loaderSrv = program.loaderSrv;
    }
    void TearDown() override
    {
        lwplatform::test::SetHotKeyHook({});
        lwplatform::test::SetFakeScreen(nullptr);
        if (form && form->FramePanel) {
            TPicFrame::DeleteClosedFrames();
            for (TPicFrame* frame : std::vector<TPicFrame*>(form->FramePanel->GetFrames()))
                delete frame;
        }
        form.reset();
        UnwireProgram();
        SetSkinSrv(&ProgramSkins());
        MainFormTest::TearDown();
    }
};

} // namespace

TEST_F(CaptureWiringTest, WiredMainWindowCapturesTheScreenIntoANewPictureWindowOnItsHotKey)
{
    WireProgram(core());
    SetSkinSrv(&ProgramSkins());
    const MainFormsFactories forms = ProgramFormsFactories();
    ASSERT_TRUE(forms.mainWindow.captureService);
    ASSERT_TRUE(forms.mainWindow.captureDialog);
    {
        std::unique_ptr<CaptureDialogPort> dialog(forms.mainWindow.captureDialog(nullptr, CaptureSettings()));
        EXPECT_NE(dynamic_cast<TCaptureDialog*>(dialog.get()), nullptr);
    }
    TMainForm& f = BuildShown(forms.mainWindow);
    auto* service = dynamic_cast<CaptureClass*>(f.Capture);
    ASSERT_NE(service, nullptr);
    CaptureHost* host = GetCaptureHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->MainWindowHandle(), f.Handle());
    // The keys the program answers to itself, named by their commands; the default capture key
    // F12 and Ctrl+F9 are free.
    const struct {
        UINT modifiers;
        UINT key;
        const char* command;
    } keys[] = {{0, VK_F9, "Weergave afbeelding op volledig scherm"}, {0, VK_F1, "Hulponderwerpen"}, {MOD_ALT, VK_F4, "Afsluiten"},
                {0, VK_F12, ""}, {MOD_CONTROL, VK_F9, ""}};
    for (const auto& k : keys)
        EXPECT_EQ(std::string(host->CommandOnKey(k.modifiers, k.key).c_str()), k.command) << k.key;

    // A patterned test screen; the hot key is granted by the test hook.
    auto screen = std::make_shared<lwplatform::test::FakeScreen>();
    screen->width = GetSystemMetrics(SM_CXSCREEN);
    screen->height = GetSystemMetrics(SM_CYSCREEN);
    screen->pixels.resize(static_cast<std::size_t>(screen->width) * screen->height);
    for (std::size_t i = 0; i < screen->pixels.size(); ++i)
        screen->pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFFu;
    lwplatform::test::SetFakeScreen(screen);
    lwplatform::test::SetHotKeyHook([](const lwplatform::test::HotKeyRegistration&) { return true; });

    CaptureSettings settings = service->GetSettings();
    settings.hotKeyIndex = 27; // Ctrl+F9
    settings.drawCursor = false;
    settings.saveToFile = false;
    ASSERT_TRUE(service->SetSettings(settings));
    const std::size_t before = f.FramePanel->GetFrames().size();
    ASSERT_TRUE(lwplatform::test::FireHotKey(MOD_CONTROL, VK_F9));
    PumpMessages();
    ASSERT_EQ(f.FramePanel->GetFrames().size(), before + 1);
    LW::Picture* picture = f.GetActivePicture();
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->GetWidth(), screen->width);
    ASSERT_EQ(picture->GetHeight(), screen->height);
    const std::uint32_t* bits = picture->GetBackground()->GetPixMap()->GetBits();
    for (std::size_t i = 0; i < screen->pixels.size(); i += 997)
        ASSERT_EQ(bits[i], 0xFF000000u | screen->pixels[i]) << i;
    EXPECT_TRUE(picture->IsModified());
    // Without repeat the key is released at the capture.
    EXPECT_TRUE(lwplatform::test::RegisteredHotKeys().empty());

    for (TPicFrame* frame : std::vector<TPicFrame*>(f.FramePanel->GetFrames()))
        delete frame;
    form.reset();
    UnwireProgram();
    EXPECT_EQ(GetCaptureHost(), nullptr);
}
