// The gradient library as the program starts it: the wiring reads the program folder's gradients
// before the main window reads the settings, the settings' default picks index 44 of the delivered
// gradients, and the kit's gradient picker draws that gradient through the wired services.
#include "tests/app/MainFormTestSupport.h"

#include <filesystem>
#include <string>

#include "app/Config.h"
#include "app/ProgramWiring.h"
#include "kit/DisplayGamma.h"
#include "kit/GcGradientPicker.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinProcess.h"
#include "tools/Gradients.h"
#include "tools/ToolHost.h"

namespace {

class GradientWiringTest : public MainFormTest {
protected:
    void TearDown() override
    {
        picker.reset();
        pickerForm.reset();
        CloseFrames();
        form.reset();
        UnwireProgram();
        SetSkinSrv(&ProgramSkins());
        MainFormTest::TearDown();
    }
    // The delivered gradients (beside the test executables) copied into the test's program folder.
    void DeliverGradients()
    {
        std::filesystem::copy(lwplatform::ProgramFolderHost() + "/gradients", m_host + "/gradients",
                              std::filesystem::copy_options::recursive);
    }
    // A borderless form with a gradient picker of 120 x 30 at (10, 10).
    void ShowPicker()
    {
        pickerForm = std::make_unique<TForm>(nullptr);
        pickerForm->SetBorderStyle(bsNone);
        pickerForm->SetBounds(300, 300, 200, 60);
        pickerForm->SetClientWidth(200);
        pickerForm->SetClientHeight(60);
        pickerForm->Show();
        picker = std::make_unique<GcGradientPicker>(nullptr);
        picker->SetBounds(10, 10, 120, 30);
        picker->SetParentWindow(pickerForm.get());
        PaintNow();
    }
    // Counts the picker's inner pixels that differ from the library's own drawing of gradient index.
    int PickerPixelsDifferingFrom(int index)
    {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 118, -28, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        EXPECT_NE(Config.gradients->Draw(index, dc, 0, 0, 118, 28, GetDisplayGammaTables()), 0);
        int differing = 0;
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 118; ++x) {
                const std::uint32_t p = static_cast<const std::uint32_t*>(bits)[y * 118 + x];
                const COLORREF want = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
                differing += ComponentPixel(*picker, GPoint(1 + x, 1 + y)) != want ? 1 : 0;
            }
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
        return differing;
    }

    std::unique_ptr<TForm> pickerForm;
    std::unique_ptr<GcGradientPicker> picker;
};

TEST_F(GradientWiringTest, TheSettingsPickIndexFortyFourOfTheDeliveredGradientsAndThePickerDrawsIt)
{
    DeliverGradients();
    WireProgram(core());
    ASSERT_NE(Config.gradients, nullptr);
    ASSERT_GE(Config.gradients->GetCount(), 45);
    EXPECT_EQ(Config.gradients->IndexOf(Config.gradients->GetGradient(0)), 0);
    Build();
    const Gradient* expected = Config.gradients->GetGradient(44);
    EXPECT_EQ(Config.currentGradient, expected);
    EXPECT_NE(std::string(expected->GetName().c_str()), "Default");

    ShowPicker();
    EXPECT_EQ(ComponentPixel(*picker, GPoint(0, 0)), RGB(0, 0, 0));
    EXPECT_EQ(ComponentPixel(*picker, GPoint(119, 29)), RGB(0, 0, 0));
    EXPECT_EQ(PickerPixelsDifferingFrom(44), 0);

    // Until the chooser exists a press answers Cancel: the gradient stays, the picker repaints.
    ClickLeft(*picker, GPoint(50, 15));
    PaintNow();
    EXPECT_EQ(Config.currentGradient, expected);
    EXPECT_EQ(PickerPixelsDifferingFrom(44), 0);

    // The picker follows the settings' current gradient.
    Config.currentGradient = Config.gradients->GetGradient(3);
    picker->Repaint();
    PaintNow();
    EXPECT_EQ(PickerPixelsDifferingFrom(3), 0);

    UnwireProgram();
    EXPECT_EQ(Config.gradients, nullptr);
    EXPECT_EQ(Config.currentGradient, nullptr);
    EXPECT_EQ(SetGradientPickerServices(nullptr), nullptr);
}

TEST_F(GradientWiringTest, AProgramFolderWithoutGradientsStartsWithTheDefaultGradient)
{
    WireProgram(core());
    ASSERT_NE(Config.gradients, nullptr);
    ASSERT_EQ(Config.gradients->GetCount(), 1);
    Build();
    // Index 44 names no gradient: the first is taken.
    ASSERT_NE(Config.currentGradient, nullptr);
    EXPECT_EQ(Config.currentGradient, Config.gradients->GetGradient(0));
    EXPECT_EQ(std::string(Config.gradients->GetGradient(0)->GetName().c_str()), "Default");
    EXPECT_TRUE(m_messages.empty());
}

} // namespace
