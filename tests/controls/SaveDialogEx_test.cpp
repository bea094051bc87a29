// The program's save dialog on the window system's dialog, driven through its test hook and the
// modal loop's idle hook: automatic extensions, the options button, and the mended cases (no name
// typed, a name of another listed format, a preset name too long for the buffer).

#include "tests/controls/FileDialogTestSupport.h"

#include "controls/EncoderOptionsDialogs.h"
#include "controls/SaveDialogEx.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GParamSet.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPath.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace lwplatform;

namespace {

class SaveDialogExTest : public FileDialogTest {
protected:
    SaveDialogExTest() : FileDialogTest("savedialog") {}

    void SetUp() override
    {
        FileDialogTest::SetUp();
        m_previousDialogs = InstallKitLoaderDialogs();
    }
    void TearDown() override
    {
        SetLoaderDialogs(m_previousDialogs);
        FileDialogTest::TearDown();
    }

    static void ChooseType(HWND dialog, int index)
    {
        SendDlgItemMessageA(dialog, cmb1, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, cmb1)));
    }
    static std::string Field(HWND dialog)
    {
        char text[1024] = {};
        GetDlgItemTextA(dialog, edt1, text, sizeof text);
        return text;
    }
    static void Type(HWND dialog, const char* name) { SetDlgItemTextA(dialog, edt1, name); }
    static void PressOk(HWND dialog) { SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0); }
    bool OptionsEnabled() const { return IsWindowEnabled(GetDlgItem(m_hook, SaveDialogEx::OptionsButtonId)); }

    LoaderDialogs* m_previousDialogs = nullptr;
};

} // namespace

TEST_F(SaveDialogExTest, RecordAndPresetNames)
{
    const SaveFileDlgFilter filter;
    SaveDialogEx dialog(filter);
    const OPENFILENAMEA& record = dialog.GetRecord();
    EXPECT_EQ(record.Flags, 8912998u);
    EXPECT_EQ(record.lStructSize, 76u);
    EXPECT_STREQ(record.lpstrTitle, "Opslaan als...");
    EXPECT_STREQ(record.lpTemplateName, "MYSAVEDIALOGEX");
    EXPECT_STREQ(record.lpstrFilter, "Windows Bitmap (*.bmp;*.dib;*.rle)");
    EXPECT_STREQ(record.lpstrFilter + 35, "*.bmp;*.dib;*.rle");
    EXPECT_EQ(dialog.GetFilterIndex(), 0);

    const int jpeg = filter.IndexOf(ImageFormatJPEG);
    const int tiff = filter.IndexOf(ImageFormatTIFF);
    EXPECT_EQ(dialog.GetFilterExtension(jpeg), GString("jpg"));
    const struct {
        std::string preset;
        int index;
        std::string result;
    } cases[] = {
        {"holiday", jpeg, "holiday.jpg"},
        {"Z:\\foto\\a.png", tiff, "Z:\\foto\\a.tif"},
        {"", jpeg, ""},
        {std::string(260, 'x') + "\\b.bmp", jpeg, "b.jpg"},
        {"Z:\\" + std::string(270, 'y'), jpeg, ""},
        {"Z:\\" + std::string(300, 'q') + "\\" + std::string(280, 'n'), jpeg, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset.substr(0, 20));
        dialog.SetFileName(c.preset.c_str());
        dialog.SetFilterIndex(c.index);
        EXPECT_EQ(std::string(dialog.GetFileName().c_str()), c.result);
        EXPECT_EQ(dialog.GetFilterIndex(), c.index);
    }
}

// A name typed without extension gets the entry's; a name of another listed format takes that
// format's entry; an unknown extension keeps the entry.
TEST_F(SaveDialogExTest, ExtensionAndEntryOfTheReturnedName)
{
    const SaveFileDlgFilter filter;
    const int jpeg = filter.IndexOf(ImageFormatJPEG);
    const int png = filter.IndexOf(ImageFormatPNG);
    const struct {
        const char* typed;
        const char* returned;
        int entry;
    } cases[] = {
        {"holiday", "holiday.jpg", jpeg},
        {"holiday.png", "holiday.png", png},
        {"holiday.JPEG", "holiday.JPEG", jpeg},
        {"holiday.xyz", "holiday.xyz", jpeg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SaveDialogEx dialog(filter);
        dialog.SetFilterIndex(jpeg);
        Drive({[&](HWND d) {
            Type(d, c.typed);
            PressOk(d);
        }});
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(std::string(dialog.GetFileName().c_str()), InFolder(c.returned));
        EXPECT_EQ(dialog.GetFilterIndex(), c.entry);
    }
}

// A type change gives a typed name the new entry's extension, the name kept as typed (a host path
// stays one, never turned into the drive form), and enables the options button by the format; with
// no name typed the field stays empty.
TEST_F(SaveDialogExTest, TypeChangeSetsTheExtensionAndTheOptionsButton)
{
    const SaveFileDlgFilter filter;
    SaveDialogEx dialog(filter);
    std::vector<std::string> fields;
    std::vector<bool> enabled;
    const auto note = [&](HWND d) {
        fields.push_back(Field(d));
        enabled.push_back(OptionsEnabled());
    };
    Drive({
        [&](HWND d) {
            note(d);
            ChooseType(d, filter.IndexOf(ImageFormatTIFF));
            note(d);
            Type(d, "holiday.jpg");
            ChooseType(d, filter.IndexOf(ImageFormatTIFF));
            note(d);
            ChooseType(d, filter.IndexOf(ImageFormatPNG));
            note(d);
            ChooseType(d, filter.IndexOf(ImageFormatJPEG));
            note(d);
            ChooseType(d, filter.IndexOf(ImageFormatBMP));
            note(d);
            Type(d, "/tmp/vakantie.2024/strand");
            ChooseType(d, filter.IndexOf(ImageFormatPNG));
            note(d);
            Type(d, "~/fotos/strand.jpg");
            ChooseType(d, filter.IndexOf(ImageFormatTIFF));
            note(d);
            SendMessageA(d, WM_CLOSE, 0, 0);
        },
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(fields, (std::vector<std::string>{"", "", "holiday.tif", "holiday.png", "holiday.jpg", "holiday.bmp",
                                                "/tmp/vakantie.2024/strand.png", "~/fotos/strand.tif"}));
    // Enabled at opening, also with the BMP entry.
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, false, true, false, false, true}));
}

// The options button runs the chosen format's encoder dialog (driven from the same idle hook) and
// does nothing for a format without one; the options button sits below Cancel.
TEST_F(SaveDialogExTest, OptionsButtonRunsTheEncoderDialog)
{
    const SaveFileDlgFilter filter;
    SaveDialogEx dialog(filter);
    m_service.GetEncoderParams(ImageFormatJPEG)->SetInt("Quality", 75);
    bool sawJpegDialog = false;
    RECT cancel{}, options{};
    Drive({
        [&](HWND d) {
            GetWindowRect(GetDlgItem(d, IDCANCEL), &cancel);
            PaintPendingWindows();
            std::filesystem::create_directories("screenshots");
            EXPECT_TRUE(PresentedTopLevelImage(d).save("screenshots/save_dialog_options.png", "PNG"));
            GetWindowRect(GetDlgItem(m_hook, SaveDialogEx::OptionsButtonId), &options);
            SendMessageA(GetDlgItem(m_hook, SaveDialogEx::OptionsButtonId), BM_CLICK, 0, 0);
            ChooseType(d, filter.IndexOf(ImageFormatJPEG));
            SendMessageA(GetDlgItem(m_hook, SaveDialogEx::OptionsButtonId), BM_CLICK, 0, 0);
        },
        [&](HWND) {
            auto* jpeg = dynamic_cast<TLoaderJPGEncOptsDlg*>(TWinControl::FindControl(GetActiveWindow()));
            sawJpegDialog = jpeg != nullptr;
            if (jpeg) {
                jpeg->QualityBar->SetPosition(42);
                jpeg->OkClick();
            }
        },
    });
    // The encoder dialog's loop runs inside the button's step; once it ends the steps run out.
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(sawJpegDialog);
    std::int32_t quality = 0;
    m_service.GetEncoderParams(ImageFormatJPEG)->GetInt("Quality", quality);
    EXPECT_EQ(quality, 42);
    EXPECT_EQ(options.left, cancel.left);
    EXPECT_EQ(options.top, cancel.bottom + 8);
}
