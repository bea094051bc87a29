// Screenshots for review of the codecs' option dialogs, the objects warning and the description
// dialog, painted headless and written as PNGs into the test's working folder ("screenshots/").
#include "ControlsTestSupport.h"

#include "controls/DescriptionDialog.h"
#include "controls/EncoderOptionsDialogs.h"
#include "controls/SaveObjectsDialog.h"
#include "libs/GCL/GParamSet.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

class CodecDialogsScreenshotTest : public ControlsTest {};

// Shows the form, paints it and saves its image, which holds the whole client area.
void Shoot(SkinForm& form, const std::string& name)
{
    form.Show();
    PumpMessages();
    lwplatform::PaintPendingWindows();
    const QImage image = lwplatform::PresentedTopLevelImage(form.Handle());
    ASSERT_FALSE(image.isNull()) << name;
    EXPECT_GE(image.width(), form.GetClientWidth()) << name;
    EXPECT_GE(image.height(), form.GetClientHeight()) << name;
    std::filesystem::create_directories("screenshots");
    EXPECT_TRUE(image.save(("screenshots/" + name + ".png").c_str(), "PNG")) << name;
    form.Hide();
}

TEST_F(CodecDialogsScreenshotTest, EveryDialog)
{
    GParamSet set;
    set.SetInt("Quality", 75);
    set.SetBool("Progressive", false);
    set.SetBool("HoldExif", true);
    set.SetInt("Compression", 1);
    set.SetBool("BinaryEncoding", true);
    set.SetInt("Resolution", 3);
    set.SetBool("LimitResolution", false);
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
             dialog->SetCaption("Strand bij Zandvoort, zomer");
             return dialog;
         }},
    };
    for (const auto& [name, make] : forms) {
        auto form = make();
        Shoot(*form, name);
    }
}

} // namespace
