// A screenshot of the kit's input components for review: a text edit, a number edit, a combo box,
// track bars on the plain and the gradient background and a status bar with its progress shown,
// painted headless into a window and written as a PNG into "screenshots/".
#include "kit/GcComboBox.h"
#include "kit/GcEdit.h"
#include "kit/GcNumEdit.h"
#include "kit/GcPanel.h"
#include "kit/GcStatusBar.h"
#include "kit/GcTrackBar.h"
#include "kit/KitShellServices.h"

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>

namespace {

class EditTrackBarScreenshotTest : public KitTest {};

TEST_F(EditTrackBarScreenshotTest, InputComponents)
{
    ProgramSkins();
    TForm window(nullptr);
    window.SetCaption("Edits and track bars");
    window.SetClientWidth(260);
    window.SetClientHeight(170);
    window.SetBounds(40, 40, window.Width(), window.Height());

    GcPanel panel(nullptr, nullptr);
    panel.SetColor(GetPanelColor());
    panel.SetBounds(0, 0, 260, 170);
    panel.SetParentWindow(&window);

    auto* edit = new GcEdit(&panel);
    edit->SetParent(&panel);
    edit->SetBounds(10, 10, 120, 23);
    edit->SetCaption("Layer 1");
    auto* number = new GcNumEdit(&panel);
    number->SetParent(&panel);
    number->SetBounds(140, 10, 50, 23);
    number->SetValue(42);
    auto* combo = new GcComboBox(&panel);
    combo->SetParent(&panel);
    combo->SetBounds(10, 42, 120, 20);
    combo->SetItemsText("Normal\nMultiply\nScreen");
    combo->SetItemIndex(1, false);
    combo->UnparkHost();
    auto* plain = new GcTrackBar(&panel);
    plain->SetParent(&panel);
    plain->SetBounds(10, 72, 240, 20);
    plain->SetPosition(30, false);
    auto* gradient = new GcTrackBar(&panel);
    gradient->SetParent(&panel);
    gradient->SetBounds(10, 100, 240, 20);
    gradient->SetGradientThumb(true);
    gradient->SetPosition(75, false);
    auto* status = new GcStatusBar(&panel);
    status->SetParent(&panel);
    status->SetBounds(0, 151, 260, 19);
    status->CreateControls();
    status->SetProgress(2, 5);

    window.Show();
    PumpMessages();
    lwplatform::PaintPendingWindows();
    const QImage image = lwplatform::PresentedTopLevelImage(window.Handle());
    ASSERT_FALSE(image.isNull());
    std::filesystem::create_directories("screenshots");
    EXPECT_TRUE(image.save("screenshots/kit_edits_track_bars.png", "PNG"));

    ASSERT_NE(status->GetProgressBar(), nullptr);
    EXPECT_TRUE(status->GetProgressBar()->Visible());
    EXPECT_EQ(status->GetProgressBar()->Position(), 40);
    EXPECT_EQ(std::string(number->GetEditText().c_str()), "42");
    EXPECT_EQ(std::string(combo->GetText().c_str()), "Multiply");
    // The gradient bar's bottom row away from its thumb.
    EXPECT_EQ(ComponentPixel(*gradient, GPoint(10, 19)), RGB(219, 222, 229));
}

} // namespace
