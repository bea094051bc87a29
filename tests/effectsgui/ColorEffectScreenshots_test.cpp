// Screenshots of the effect parameter window with each of the nine colour-effect panels, bound to
// a layer of a small photo-like picture (the levels histogram shows its counts).
#include "tests/effectsgui/EffectPanelTestSupport.h"

#include <QImage>

#include <memory>
#include <string>

#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "effects/FxColorBalance.h"
#include "effects/FxColorGradient.h"
#include "effects/FxColorize.h"
#include "effects/FxDeinterlace.h"
#include "effects/FxLevelBalance.h"
#include "effects/FxPixelize.h"
#include "effects/FxPosterize.h"
#include "effects/FxThreshold.h"
#include "effects/FxToneCurve.h"
#include "effectpanels/EffectParameterDlg.h"
#include "effectpanels/EffectWindowHost.h"
#include "tests/effectsgui/QuietWindowHost.h"
#include "kit/SkinSrv.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/support/ControlScreenshotChecks.h"
#include "tests/support/Screenshots.h"

namespace {

using ScreenshotWindowHost = QuietEffectWindowHost;

// Puts the program's skins in place for the length of a test. The skin server is shared state
// outside the fixture, so the previous one is kept and put back; otherwise later tests in the same
// process would draw with these skins.
class ColorEffectScreenshotsTest : public ColorEffectPanelTest {
protected:
    void SetUp() override
    {
        ColorEffectPanelTest::SetUp();
        m_previousSkins = GetSkinSrv();
        SetSkinSrv(&ProgramSkins());
    }
    void TearDown() override
    {
        // Mirrors SetUp in reverse order: the skin server goes back before the base class takes
        // down its own part.
        SetSkinSrv(m_previousSkins);
        ColorEffectPanelTest::TearDown();
    }

private:
    // Held only to be restored; it isn't deleted here.
    SkinSrv* m_previousSkins = nullptr;
};

// One parameter window serves all nine panels in turn. Each round makes a layer, attaches a new
// effect, shows and paints the window, cuts it out of the form's image, and then detaches and
// removes the layer before the next round.
TEST_F(ColorEffectScreenshotsTest, TheParameterWindowWithEachColourEffectPanel)
{
    LW::Picture picture(GSize(80, 60));
    ASSERT_TRUE(picture.PushDefaultModalSession());
    // Declared before the dialog that receives it, so it still exists when the dialog is deleted
    // at the end.
    ScreenshotWindowHost windowHost;
    auto* dlg = new TEffectParameterDlg(nullptr, windowHost);
    TForm* form = Form(240, 420);
    dlg->SetParentWindow(form);
    // The lambdas capture nothing and therefore convert to plain function pointers. Each makes its
    // effect only when its round comes, so no effect is created for a round that isn't reached.
    const struct {
        LW::Effect* (*make)();
        const char* file;
    } shots[] = {
        {[]() -> LW::Effect* { return new FxThreshold(); }, "effect_parameters_threshold.png"},
        {[]() -> LW::Effect* { return new FxPosterize(); }, "effect_parameters_posterize.png"},
        {[]() -> LW::Effect* { return new FxColorBalance(); }, "effect_parameters_color_balance.png"},
        {[]() -> LW::Effect* { return new FxLevelBalance(); }, "effect_parameters_levels.png"},
        {[]() -> LW::Effect* { return new FxToneCurve(); }, "effect_parameters_tone_curve.png"},
        {[]() -> LW::Effect* { return new FxColorize(); }, "effect_parameters_colorize.png"},
        {[]() -> LW::Effect* { return new FxColorGradient(); }, "effect_parameters_color_gradient.png"},
        {[]() -> LW::Effect* { return new FxPixelize(); }, "effect_parameters_pixelize.png"},
        {[]() -> LW::Effect* { return new FxDeinterlace(); }, "effect_parameters_deinterlace.png"},
    };
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.file);
        // A layer with a smooth photo-like ramp, so the levels histogram has something to show.
        auto* object = new LW::Object(GPoint(0, 0), GSize(64, 48), &picture);
        ASSERT_TRUE(picture.InsertLayer(object, -1));
        // Pixels are written straight into the layer, 64 to a row, so the index is y * 64 + x and
        // the loops must keep to the 64x48 size given above. The top byte makes each pixel opaque;
        // the first one, at 0,0, becomes 0xFF00281E: red 0, green 40, blue 30.
        std::uint32_t* bits = object->GetPixMap()->GetBits();
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                bits[y * 64 + x] = 0xFF000000u | (static_cast<std::uint32_t>(x * 3 + y) << 16) |
                                   (static_cast<std::uint32_t>(40 + x * 2 + y * 2) << 8) |
                                   static_cast<std::uint32_t>(30 + y * 3);
        // Attached before the object is handed to the dialog, so that the dialog finds an effect
        // to show a panel for.
        ASSERT_TRUE(object->AttachEffect(shot.make(), 0));
        dlg->SetObject(object);
        // ASSERT, because the panel's handle is used further down.
        ASSERT_NE(dlg->EmbeddedPanel(), nullptr);
        // Layout, messages and painting come before the image is taken, in this order; otherwise
        // the picture could show controls at old places or not yet drawn.
        dlg->DoLayout();
        PumpMessages();
        lwplatform::PaintPendingWindows();
        const QImage screen = lwplatform::PresentedTopLevelImage(form->Handle());
        RECT top{};
        RECT window{};
        GetWindowRect(form->Handle(), &top);
        GetWindowRect(dlg->GetHost()->Handle(), &window);
        // Both rectangles are in screen coordinates while the image starts at the form's corner,
        // hence the subtraction. With the form at 100,50 and the window at 110,80 the cut starts
        // at 10,30.
        const QImage part = screen.copy(window.left - top.left, window.top - top.top, window.right - window.left,
                                        window.bottom - window.top);
        ASSERT_FALSE(part.isNull());
        EXPECT_EQ(part.width(), TEffectParameterDlg::kWidth);
        EXPECT_TRUE(lwtest::SaveScreenshot(part, shot.file));
        // The cut-out has lost its place on the screen; this origin lets the check below match the
        // controls' screen positions to its pixels.
        const QPoint origin = lwtest::ScreenOriginOf(dlg->GetHost()->Handle());
        EXPECT_GT(lwtest::ExpectControlsDrawn(part, origin, dlg->EmbeddedPanel()->Handle()), 1);
        // The dialog must let go of the object before the layer is removed, or it would go on
        // pointing at a layer that has left the picture.
        dlg->SetObject(nullptr);
        ASSERT_TRUE(picture.RemoveLayerDirect(object, true));
    }
    // The dialog has no owner to delete it, and it has to go while the window host and the picture
    // still exist.
    delete dlg;
}

} // namespace
