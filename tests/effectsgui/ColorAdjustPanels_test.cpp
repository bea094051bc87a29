// The four colour-adjustment panels on their real effects: what each control stores, that
// loading stores nothing, the gamma rules and typed input.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "effects/FxBrightContrast.h"
#include "effects/FxGamma.h"
#include "effects/FxHSB.h"
#include "effects/FxRGB.h"
#include "effectpanels/ColorAdjustPanels.h"
#include "kit/TFloatEdit.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"
#include "tests/effectsgui/EffectPanelTestSupport.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/document/FakeEffect.h"

namespace {

// Drives the colour-adjustment panels through their real controls and compares three things: the
// parameter stored in the effect, the position of the partner control, and the number of notices
// in host.changedEffects. A user's change goes from the control into the effect and raises a
// notice. A reload goes the other way, SetParams first and UpdatePanel after it, and must neither
// store nor notify, even though setting the controls fires their change events.
TEST_F(ColorAdjustPanelsTest, BrightContrastControlsStoreTheirParameterWithOneNoticeAndLoadingStoresNothing)
{
    auto& dlg = Make<FxBrightContrast, TFxBrightContrastDlg>();
    EXPECT_EQ(dlg.ClientWidth(), 208);
    EXPECT_EQ(dlg.ClientHeight(), 138);
    EXPECT_EQ(std::string(dlg.Label1->Caption().c_str()), LoadGStr(49556).c_str() + std::string(":"));
    EXPECT_EQ(GetWindowLongA(dlg.BrightBar->Handle(), GWL_STYLE) & 0x20, 0);
    // The cases share one panel and run in order, so each starts from the values the previous ones
    // left. The gamma bar counts in hundredths, 150 for 1.5. The contrast edit holds 999 at its
    // limit of 127. The gamma edit stores 0.0001 more than the typed number, and the tolerance of
    // 1e-5 is tight enough to tell 1.8001 from 1.8.
    const struct {
        const char* name;
        std::function<void()> act;
        const char* key;
        double expected;
    } cases[] = {
        {"brightness bar", [&] { dlg.BrightBar->SetPosition(60); }, "Brightness", 60},
        {"brightness edit", [&] { Type(dlg.BrightEdit, "40"); }, "Brightness", 40},
        {"contrast bar", [&] { dlg.ContrastBar->SetPosition(-30); }, "Contrast", -30},
        {"contrast edit", [&] { Type(dlg.ContrastEdit, "999"); }, "Contrast", 127},
        {"gamma bar", [&] { dlg.GammaBar->SetPosition(150); }, "Gamma", 1.5},
        {"gamma edit", [&] { Type(dlg.GammaEdit, "1.8"); }, "Gamma", 1.8001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t notices = host.changedEffects.size();
        c.act();
        // Gamma is stored as a float and the other two as integers, so each needs its own getter.
        const double stored = std::string(c.key) == "Gamma" ? Float(c.key) : Int(c.key);
        EXPECT_NEAR(stored, c.expected, 1e-5);
        // A bar move is one notice; typing notifies for each keystroke that changes the value.
        if (std::string(c.name).find("bar") != std::string::npos) {
            EXPECT_EQ(host.changedEffects.size(), notices + 1);
        } else {
            EXPECT_GT(host.changedEffects.size(), notices);
        }
    }
    // The bars follow the edits: 1.8001 shows as 180 and the typed brightness as 40.
    EXPECT_EQ(dlg.GammaBar->Position(), 180);
    EXPECT_EQ(dlg.BrightBar->Position(), 40);

    // The same value again: no notice. A reload (an undo) stores nothing and notifies nothing.
    std::size_t notices = host.changedEffects.size();
    // The handler is called directly with the bar still at 40, the stored value, so it has to
    // notice by itself that nothing changed.
    dlg.BrightBarChange();
    EXPECT_EQ(host.changedEffects.size(), notices);
    GParamSet set = Params();
    set.SetInt("Brightness", 50);
    set.SetFloat("Gamma", 1.25f);
    // This changes the effect behind the panel's back, as an undo does; the controls follow only
    // with UpdatePanel.
    effect->SetParams(set);
    effect->UpdatePanel();
    EXPECT_EQ(Int("Brightness"), 50);
    // Had the edit's event been stored during loading, the value would be 1.2501.
    EXPECT_FLOAT_EQ(Float("Gamma"), 1.25f) << "the gamma edit's change event stored nothing";
    EXPECT_EQ(host.changedEffects.size(), notices);
    EXPECT_EQ(dlg.BrightBar->Position(), 50);
    EXPECT_EQ(dlg.GammaBar->Position(), 125);

    // Back to the defaults after gamma edits: exactly neutral again.
    effect->RevertToSnapshot();
    // Neutral needs gamma at exactly 1, so the edit's extra 0.0001 must not creep in while the
    // defaults are loaded.
    EXPECT_FLOAT_EQ(Float("Gamma"), 1.0f);
    EXPECT_TRUE(effect->IsNeutral());
    EXPECT_EQ(host.changedEffects.size(), notices);
    // After the reload, moving back to an earlier value is a change again.
    dlg.BrightBar->SetPosition(50);
    // The panel showed 50 before the revert. If the reload left that as the last known value, this
    // move would pass for a repeat and be lost.
    EXPECT_EQ(host.changedEffects.size(), notices + 1);
}

TEST_F(ColorAdjustPanelsTest, RgbAndHsbChannelsStoreTheirKeyAndBadTextChangesNothing)
{
    {
        auto& dlg = Make<FxRGB, TFxRGBDlg>();
        EXPECT_EQ(dlg.ClientWidth(), 211);
        const char* keys[3] = {"Red", "Green", "Blue"};
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(keys[c]);
            std::size_t notices = host.changedEffects.size();
            // The channels get 77, 37 and -3, so a control wired to another channel's key would
            // show up.
            dlg.channels[c].bar->SetPosition(77 - 40 * c);
            EXPECT_EQ(Int(keys[c]), 77 - 40 * c);
            EXPECT_EQ(dlg.channels[c].edit->Position(), 77 - 40 * c);
            EXPECT_EQ(host.changedEffects.size(), notices + 1);
            Type(dlg.channels[c].edit, "-148");
            EXPECT_EQ(Int(keys[c]), -148);
            EXPECT_EQ(dlg.channels[c].bar->Position(), -148);
            // Counted afresh here, because typing -148 raises notices of its own for the
            // intermediate numbers.
            notices = host.changedEffects.size();
            // The lone minus sign matters because it is what the edit holds while a negative
            // number is being typed.
            for (const char* bad : {"abc", "", "-"}) {
                Type(dlg.channels[c].edit, bad);
                EXPECT_EQ(Int(keys[c]), -148) << bad;
            }
            EXPECT_EQ(host.changedEffects.size(), notices) << "text that is no number changes nothing";
        }
    }
    {
        auto& dlg = Make<FxHSB, TFxHSBDlg>();
        EXPECT_EQ(dlg.ClientWidth(), 210);
        const char* keys[3] = {"Hue", "Saturation", "Brightness"};
        // Hue has a wider range than the other two, so 5000 ends at 360 there and at 100 for
        // saturation and brightness.
        const int limits[3] = {360, 100, 100};
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(keys[c]);
            dlg.channels[c].bar->SetPosition(20);
            EXPECT_EQ(Int(keys[c]), 20);
            Type(dlg.channels[c].edit, "5000");
            EXPECT_EQ(Int(keys[c]), limits[c]) << "a typed number beyond the range stores the limit";
            EXPECT_EQ(dlg.channels[c].bar->Position(), limits[c]);
        }
        const std::size_t notices = host.changedEffects.size();
        // Reloading values the controls already show must stay silent too.
        effect->UpdatePanel();
        EXPECT_EQ(host.changedEffects.size(), notices);
    }
}

TEST_F(ColorAdjustPanelsTest, GammaBindSpreadsTheChangeClampedAndUnboundChannelsStayPut)
{
    auto& dlg = Make<FxGamma, TFxGammaDlg>();
    EXPECT_EQ(dlg.ClientHeight(), 167);
    // The bound move below depends on Bind being on from the start, so the test stops here if it
    // isn't.
    ASSERT_TRUE(dlg.Channels->Checked());
    EXPECT_EQ(std::string(dlg.Channels->Caption().c_str()), "Kanalen verbinden");
    GParamSet set = Params();
    // Blue is set through the parameters, because moving its bar while bound would move red and
    // green as well. Starting at 6.8 makes the bound move run blue into its limit while green
    // still has room.
    set.SetFloat("Blue", 6.8f);
    effect->SetParams(set);
    effect->UpdatePanel();
    ASSERT_EQ(dlg.bars[2]->Position(), 680);

    const std::size_t notices = host.changedEffects.size();
    dlg.bars[0]->SetPosition(150);
    EXPECT_FLOAT_EQ(Float("Red"), 1.5f);
    EXPECT_FLOAT_EQ(Float("Green"), 1.5f);
    EXPECT_FLOAT_EQ(Float("Blue"), 7.0f) << "held at the edit's limit";
    EXPECT_EQ(dlg.bars[1]->Position(), 150);
    EXPECT_EQ(dlg.bars[2]->Position(), 700);
    // Moving the other two bars from code must not raise notices of their own, or this would count
    // three.
    EXPECT_EQ(host.changedEffects.size(), notices + 1) << "one notice for the bound move";

    // Unbound: the other channels keep their values. The check box only sets Bind.
    dlg.Channels->SetChecked(false);
    // Starts as true so that the check passes only if GetBool really delivers false.
    bool bind = true;
    Params().GetBool("Bind", bind);
    EXPECT_FALSE(bind);
    // Bind is stored, but without a notice.
    EXPECT_EQ(host.changedEffects.size(), notices + 1);
    Type(dlg.edits[1], "2.5");
    // This edit stores the typed number as it is, unlike the gamma edit of the brightness and
    // contrast panel.
    EXPECT_FLOAT_EQ(Float("Green"), 2.5f);
    EXPECT_EQ(dlg.bars[1]->Position(), 250);
    EXPECT_FLOAT_EQ(Float("Red"), 1.5f);
    EXPECT_FLOAT_EQ(Float("Blue"), 7.0f);

    // A reload sets the check box and the controls without storing.
    set = Params();
    // The set was fetched again just before, since the older copy would put back the values from
    // before the moves.
    set.SetBool("Bind", true);
    set.SetFloat("Red", 0.8f);
    effect->SetParams(set);
    const std::size_t before = host.changedEffects.size();
    effect->UpdatePanel();
    EXPECT_TRUE(dlg.Channels->Checked());
    EXPECT_FLOAT_EQ(Float("Red"), 0.8f);
    // Bind is on again while red's controls go to 0.8. If loading ran the bound path, green would
    // leave 2.5.
    EXPECT_FLOAT_EQ(Float("Green"), 2.5f);
    EXPECT_EQ(host.changedEffects.size(), before);
}

} // namespace
