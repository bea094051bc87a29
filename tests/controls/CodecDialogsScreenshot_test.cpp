// Screenshots for review of the codecs' option dialogs, the objects warning, the description
// dialog and the text tool's dialog, painted headless with the program's skins and written as PNGs
// into the test's working folder ("screenshots/").
#include "ControlsTestSupport.h"

#include "controls/DescriptionDialog.h"
#include "controls/EncoderOptionsDialogs.h"
#include "controls/SaveObjectsDialog.h"
#include "controls/TextDialog.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GUI/SkinSrv.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

// The dialogs as the program shows them: framed by the program's skins, the profile pictures read
// from the program folder.
class CodecDialogsScreenshotTest : public ControlsTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before anything of this class and torn down after it, so the
        // skins and the shell come and go inside a working test environment.
        ControlsTest::SetUp();
        // The skin service in force is read before the new one goes in, because the swap below
        // does not hand it back as the shell and load service swaps do.
        m_previousSkins = GetSkinSrv();
        m_skins = std::make_unique<SkinSrv>(TestProgramFolder());
        SetSkinSrv(m_skins.get());
        // The shell gets its folder before it is installed, so a dialog that asks for the program
        // folder finds it set.
        m_shell.folder = TestProgramFolder();
        m_previousShell = SetLoaderShell(&m_shell);
        m_previousService = SetCurrentLoaderSrv(&m_service);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp.
        SetCurrentLoaderSrv(m_previousService);
        SetLoaderShell(m_previousShell);
        SetSkinSrv(m_previousSkins);
        // Freed only after the earlier skin service is back in place, so the installed pointer
        // does not outlive its object.
        m_skins.reset();
        ControlsTest::TearDown();
    }

    FakeTextTool m_tool;

private:
    std::unique_ptr<SkinSrv> m_skins;
    SkinSrv* m_previousSkins = nullptr;
    // The shell and the service are members and not locals of SetUp: they are installed by address
    // and must live until TearDown has put the earlier ones back.
    FolderShell m_shell;
    LoaderSrv m_service;
    LoaderShell* m_previousShell = nullptr;
    LoaderSrv* m_previousService = nullptr;
};

// Shows the form, paints it and saves its image, which holds the whole client area.
void Shoot(SkinForm& form, const std::string& name)
{
    form.Show();
    // The order matters: the messages of showing are handled first, then the pending paints are
    // carried out, and only then is the window's image taken.
    PumpMessages();
    lwplatform::PaintPendingWindows();
    const QImage image = lwplatform::PresentedTopLevelImage(form.Handle());
    // A fatal failure leaves only this function, so the caller still goes on to the next dialog.
    ASSERT_FALSE(image.isNull()) << name;
    EXPECT_GE(image.width(), form.GetClientWidth()) << name;
    EXPECT_GE(image.height(), form.GetClientHeight()) << name;
    // The path is relative to the working folder, and a folder that already exists is no error.
    std::filesystem::create_directories("screenshots");
    EXPECT_TRUE(image.save(("screenshots/" + name + ".png").c_str(), "PNG")) << name;
    form.Hide();
}

TEST_F(CodecDialogsScreenshotTest, EveryDialog)
{
    // One set feeds all the option dialogs, each taking the entries it knows. Compression 1
    // therefore serves GIF, TIFF, PSD and TGA alike, and Resolution 3 checks the third Photo CD
    // button.
    GParamSet set;
    set.SetInt("Quality", 75);
    set.SetBool("Progressive", false);
    set.SetBool("HoldExif", true);
    set.SetInt("Compression", 1);
    set.SetBool("BinaryEncoding", true);
    set.SetInt("Resolution", 3);
    set.SetBool("LimitResolution", false);
    m_tool.style.shadowOn = 1;
    m_tool.style.shadowDistance = 8;
    m_tool.style.shadowDirection = 135;
    m_tool.style.shadowTransparency = 50;
    m_tool.style.shadowColor = 0x3050A0;
    m_tool.style.shadowSoftness = 4;
    m_tool.style.bevelOn = 1;
    m_tool.style.bevelProfile = 3;
    m_tool.style.bevelDirection = 315;
    m_tool.style.bevelWidth = 6;
    m_tool.style.bevelInclination = 45;
    m_tool.style.bevelDepth = 50;
    m_tool.style.bevelGloss = 300;
    m_tool.style.bevelMetal = 60;
    // Factories instead of finished dialogs: each form is built when its turn comes, after the set
    // and the tool's style have been filled in. The std::function return type turns each pointer
    // into one to SkinForm.
    const std::pair<const char*, std::function<std::unique_ptr<SkinForm>()>> forms[] = {
        {"encoder_jpeg", [&] { return std::make_unique<TLoaderJPGEncOptsDlg>(nullptr, set); }},
        {"encoder_gif", [&] { return std::make_unique<TLoaderGIFEncOptsDlg>(nullptr, set); }},
        {"encoder_tiff", [&] { return std::make_unique<TLoaderTIFEncOptsDlg>(nullptr, set); }},
        {"encoder_psd", [&] { return std::make_unique<TLoaderPSDEncOptsDlg>(nullptr, set); }},
        {"encoder_tga", [&] { return std::make_unique<TLoaderTGAEncOptsDlg>(nullptr, set); }},
        {"encoder_pgm", [&] { return std::make_unique<TLoaderPNMEncOptsDlg>(nullptr, set, true); }},
        {"decoder_photocd", [&] { return std::make_unique<TLoaderPCDDecOptsDlg>(nullptr, set); }},
        {"save_objects_warning", [] { return std::make_unique<TSaveObjectsDialog>(nullptr); }},
        {"description_dialog",
         [] {
             auto dialog = std::make_unique<TDescriptionDialog>(nullptr);
             // This fills the dialog's text and not its window title, so the picture shows a
             // filled memo.
             dialog->SetCaption("Strand bij Zandvoort, zomer");
             return dialog;
         }},
        {"text_dialog", [this] { return std::make_unique<TTextDialog>(nullptr, m_tool); }},
    };
    for (const auto& [name, make] : forms) {
        // The form is destroyed at the end of each round, before the next one is built.
        auto form = make();
        Shoot(*form, name);
    }
}

} // namespace
