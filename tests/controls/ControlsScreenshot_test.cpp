// A screenshot of the effect-panel controls for review: the preview box in the double view (a
// magnified part of a picture before and after an effect), the curve editor with its points, the
// histogram of the same picture with its grey ramp, the direction dial and the range bar, painted
// headless and written as a PNG into the test's working folder ("screenshots/").
#include "ControlsTestSupport.h"

#include "controls/CurveEdit.h"
#include "controls/DirectionControl.h"
#include "controls/GradientBar.h"
#include "controls/HiLoBar.h"
#include "controls/Histogram.h"
#include "controls/PreviewBoxEx3.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

namespace {

class ControlsScreenshotTest : public ControlsTest {};

TEST_F(ControlsScreenshotTest, EffectPanelControls)
{
    TForm* form = Form(620, 330);
    auto source = Ramp(256, 256);
    RecordingProvider provider;
    provider.amount = 128;
    TPreviewBoxEx3::SetSinglePreview(false);
    auto* box = new TPreviewBoxEx3(form);
    box->SetParent(form);
    box->SetEffectPreview(GRect(40, 40, 119, 139), source.get(), nullptr, 30, 0, &provider, 340, 250, 0, 0);
    for (int i = 0; i < 20000 && !box->RenderIdle(); ++i) {
        PumpMessages();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    PumpMessages();

    CurveChannel channel(0);
    channel.Points() = {GPoint(0, 20), GPoint(90, 60), GPoint(170, 210), GPoint(255, 240)};
    auto* curve = new TCurveEdit(form);
    curve->SetParent(form);
    curve->SetBounds(350, 4, 128, 128);
    curve->SetChannel(&channel);
    curve->SetMode(CurveChannel::kSmooth);

    auto* histogram = new THistogram(form);
    histogram->SetParent(form);
    histogram->SetBounds(350, 140, 258, 100);
    // Three bells, as a photograph's channels might give.
    for (int level = 0; level < 256; ++level) {
        const auto bell = [level](double centre) {
            return static_cast<int>(5000 * std::exp(-(level - centre) * (level - centre) / 1800.0));
        };
        histogram->Counts()[level] = bell(80);
        histogram->Counts()[256 + level] = bell(130);
        histogram->Counts()[512 + level] = bell(185);
    }
    auto* ramp = new TGradientBar(form);
    ramp->SetParent(form);
    ramp->SetBounds(350, 242, 258, 12);
    auto* range = new THiLoBar(form);
    range->SetParent(form);
    range->SetBounds(346, 256, 266, 14);
    range->SetPositionLo(40);
    range->SetPositionHi(200);
    auto* dial = new TDirectionControl(form);
    dial->SetParent(form);
    dial->SetBounds(490, 40, 39, 39);
    dial->SetDirection(13500);

    EXPECT_EQ(ControlPixel(dial, 19, 19), ColorToRGB(clBtnShadow)); // the hub
    lwplatform::PaintPendingWindows();
    const QImage image = lwplatform::PresentedTopLevelImage(form->Handle());
    ASSERT_FALSE(image.isNull());
    std::filesystem::create_directories("screenshots");
    EXPECT_TRUE(image.save("screenshots/effect_panel_controls.png", "PNG"));
}

} // namespace
