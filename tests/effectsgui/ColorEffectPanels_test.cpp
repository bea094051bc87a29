// The panels of threshold, posterize, pixelize and deinterlace on their real effects, driven by
// injected keys, typing and clicks: what each control stores, the edits' modified-flag rules, and
// that a reload stores nothing and notifies nothing.
#include "tests/effectsgui/EffectPanelTestSupport.h"

#include <functional>
#include <string>

#include "effects/FxDeinterlace.h"
#include "effects/FxPixelize.h"
#include "effects/FxPosterize.h"
#include "effects/FxThreshold.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"

namespace {

// One user action on one control: the parameter it must set and how many notices it gives
// (-1: at least one, for typing that changes the value at several keystrokes).
struct PanelActionRow {
    const char* name;
    // Runs inside RunRows, so the lambdas may capture the test's local panel by reference.
    std::function<void()> act;
    const char* key;
    // The value the parameter must hold after the action, also for an action that must leave it
    // alone: then it is the value an earlier row stored, with notices 0.
    int expected;
    int notices;
};

// Adds a table runner to the shared panel fixture. The runner reads the parameters and the notice
// count through the base class, so a test only creates its panel and lists the user's actions.
class ToneEffectPanelsTest : public ColorEffectPanelTest {
protected:
    // Runs the rows in order on one and the same panel, without a reset in between, so a row
    // starts from what the rows above it left. Moving or removing a row can change what later rows
    // must expect.
    void RunRows(const std::vector<PanelActionRow>& rows)
    {
        for (const PanelActionRow& row : rows) {
            SCOPED_TRACE(row.name);
            // Taken anew for each row, so that a row's notices are counted apart from those of
            // earlier rows.
            const std::size_t before = Notices();
            row.act();
            // EXPECT rather than ASSERT: the remaining rows still run after a mismatch, though
            // they then may start from a wrong value and fail along with it.
            EXPECT_EQ(Int(row.key), row.expected);
            if (row.notices < 0) {
                EXPECT_GT(Notices(), before);
            } else {
                // Reached only for a count of zero or more, so the cast to the unsigned type can't
                // wrap.
                EXPECT_EQ(Notices(), before + static_cast<std::size_t>(row.notices));
            }
        }
        // A reload (an undo) then changes nothing and tells nobody.
        const GParamSet before = Params();
        const std::size_t notices = Notices();
        // Called with the parameters untouched, after the last row: if setting a control from its
        // parameter were taken for a user's edit, the two checks below would see a changed set or
        // an extra notice.
        effect->UpdatePanel();
        EXPECT_TRUE(Params().IsEqual(before));
        EXPECT_EQ(Notices(), notices);
    }
};

TEST_F(ToneEffectPanelsTest, ThresholdControlsStoreTheirParameterAndTheEditsActOnlyOnTheUsersText)
{
    auto& dlg = Make<FxThreshold, TFxThresholdDlg>();
    EXPECT_EQ(dlg.ClientWidth(), 208);
    EXPECT_EQ(dlg.ClientHeight(), 133);
    EXPECT_EQ(std::string(dlg.Caption().c_str()), "Waarde beperken");
    EXPECT_EQ(std::string(dlg.ThresholdLabel->Caption().c_str()), "Waarde beperken:");
    EXPECT_EQ(GetWindowLongA(dlg.ThresholdBar->Handle(), GWL_STYLE) & 0x20, 0) << "no selection band";
    EXPECT_EQ(dlg.ThresholdBar->Position(), 127);
    // The rows lean on each other: one step back gives 254 only because the bar stood at 255.
    // Typing 300 passes through 3 and 30 before it is limited to 255, hence -1. The bar reaches
    // 256, one more than the edit allows, and the text 12 set by the program must leave that 256
    // alone.
    RunRows({
        {"min bar to its end", [&] { Key(dlg.MinBar, VK_END); }, "Min", 255, 1},
        {"min bar one step back", [&] { Key(dlg.MinBar, VK_LEFT); }, "Min", 254, 1},
        {"min edit typed", [&] { Type(dlg.MinEdit, "7"); }, "Min", 7, 1},
        {"max bar to its start", [&] { Key(dlg.MaxBar, VK_HOME); }, "Max", 0, 1},
        {"max edit typed", [&] { Type(dlg.MaxEdit, "9"); }, "Max", 9, 1},
        {"threshold edit typed beyond its range", [&] { Type(dlg.ThresholdEdit, "300"); }, "Threshold", 255, -1},
        {"threshold bar to its end", [&] { Key(dlg.ThresholdBar, VK_END); }, "Threshold", 256, 1},
        {"program text in the min edit", [&] { dlg.MinEdit->SetText("100"); }, "Min", 7, 0},
        {"program text in the threshold edit", [&] { dlg.ThresholdEdit->SetText("12"); }, "Threshold", 256, 0},
        {"text that is no number", [&] { Type(dlg.MaxEdit, "x"); }, "Max", 9, 0},
    });
    // The bars stand at the last typed values, 7 and 9, and not at the program's 100 or at
    // anything made of the text "x".
    EXPECT_EQ(dlg.MinBar->Position(), 7);
    EXPECT_EQ(dlg.MaxBar->Position(), 9);

    // Threshold 256 only through the bar; the edit shows its limit, and a load of 256 stays.
    EXPECT_EQ(dlg.ThresholdBar->Position(), 256);
    EXPECT_EQ(dlg.ThresholdEdit->Position(), 255);
    GParamSet set = Params();
    set.SetInt("Threshold", 100);
    // Moves the panel away from 256 first. Without this step the bar would already stand there,
    // and the next load would prove nothing.
    Load(set);
    set.SetInt("Threshold", 256);
    // Counted after the load of 100, so that the check below is about the load of 256 alone.
    const std::size_t notices = Notices();
    Load(set);
    // The edit can only show 255 here. If its limited value were written back during the load, the
    // parameter would drop from 256 to 255.
    EXPECT_EQ(Int("Threshold"), 256);
    EXPECT_EQ(dlg.ThresholdBar->Position(), 256);
    EXPECT_EQ(std::string(dlg.ThresholdEdit->Text().c_str()), "255");
    EXPECT_EQ(Notices(), notices);
}

// Unlike the threshold edits, this one also stores text that the program sets: the last row
// expects 8 and one notice where the same action on the threshold panel expects no change.
TEST_F(ToneEffectPanelsTest, PosterizeEditActsOnEveryChangeOfItsText)
{
    auto& dlg = Make<FxPosterize, TFxPosterizeDlg>();
    EXPECT_EQ(dlg.ClientWidth(), 210);
    EXPECT_EQ(dlg.ClientHeight(), 54);
    EXPECT_EQ(std::string(dlg.Label1->Caption().c_str()), "Gradaties:") << "no colon added";
    EXPECT_EQ(dlg.LevelsBar->Position(), 3);
    // Starts from the default 3, so one step right gives 4. The typed values have a single digit
    // and thus give exactly one notice; a typed 1 is raised to the lower limit 2.
    RunRows({
        {"bar one step", [&] { Key(dlg.LevelsBar, VK_RIGHT); }, "Levels", 4, 1},
        {"bar to its end", [&] { Key(dlg.LevelsBar, VK_END); }, "Levels", 256, 1},
        {"edit typed", [&] { Type(dlg.LevelsEdit, "5"); }, "Levels", 5, 1},
        {"edit typed below its range", [&] { Type(dlg.LevelsEdit, "1"); }, "Levels", 2, 1},
        {"program text", [&] { dlg.LevelsEdit->SetText("8"); }, "Levels", 8, 1},
    });
    // The bar follows the text set by the program and still stands there after the reload that
    // ends RunRows.
    EXPECT_EQ(dlg.LevelsBar->Position(), 8);
}

TEST_F(ToneEffectPanelsTest, PixelizeEditsStoreTheCellSize)
{
    auto& dlg = Make<FxPixelize, TFxPixelizeDlg>();
    EXPECT_EQ(dlg.ClientWidth(), 210);
    EXPECT_EQ(dlg.ClientHeight(), 64);
    EXPECT_EQ(std::string(dlg.ColumnLabel->Caption().c_str()), "Kolombreedte:");
    EXPECT_EQ(std::string(dlg.RowLabel->Caption().c_str()), "Lijnhoogte:");
    EXPECT_EQ(dlg.xEdit->Position(), 5);
    // The 9 of the first row is also what the first keystroke of 999 gives; the later ones bring
    // 99 and then the limit 200, hence "at least one" notice. Letters and an emptied edit both
    // leave Y at the 7 typed before.
    RunRows({
        {"x typed", [&] { Type(dlg.xEdit, "9"); }, "X", 9, 1},
        {"y typed", [&] { Type(dlg.yEdit, "7"); }, "Y", 7, 1},
        {"x typed beyond its range", [&] { Type(dlg.xEdit, "999"); }, "X", 200, -1},
        {"y text that is no number", [&] { Type(dlg.yEdit, "abc"); }, "Y", 7, 0},
        {"y emptied", [&] { Type(dlg.yEdit, "\b"); }, "Y", 7, 0},
    });
    // A load after an undo, then the value the undo took back typed again: a change again.
    GParamSet set = Params();
    set.SetInt("X", 12);
    // The rows left X at 200; this load puts 12 in its place without any typing.
    Load(set);
    EXPECT_EQ(dlg.xEdit->Position(), 12);
    // Taken after the load, so that only the typing below can raise the count.
    const std::size_t notices = Notices();
    // 200 is also the last value that typing had stored. An edit that compared with its own last
    // typed value instead of the loaded 12 would wrongly see no change.
    Type(dlg.xEdit, "200");
    EXPECT_EQ(Int("X"), 200);
    EXPECT_GT(Notices(), notices);
}

TEST_F(ToneEffectPanelsTest, DeinterlaceRadioGroupsStoreTheirItemAndShowWhatTheEffectDoes)
{
    auto& dlg = Make<FxDeinterlace, TFxDeinterlaceDlg>();
    EXPECT_EQ(dlg.ClientWidth(), 205);
    EXPECT_EQ(dlg.ClientHeight(), 138);
    EXPECT_EQ(std::string(dlg.Lines->Caption().c_str()), "Lijnen verwijderen");
    // ASSERT, because the next line reads item 1 and must not run on a shorter list.
    ASSERT_EQ(dlg.Lines->Items()->Count(), 2);
    EXPECT_EQ(std::string(dlg.Lines->Items()->Strings(1).c_str()), "oneven lijnen");
    EXPECT_EQ(std::string(dlg.Interpol->Items()->Strings(1).c_str()), "lineair");
    EXPECT_EQ(dlg.Lines->ItemIndex(), 0);
    EXPECT_EQ(dlg.Interpol->ItemIndex(), 1);
    // The stored value is the index of the clicked button: button 1 of Lines gives Odd 1, button 0
    // of Interpol gives Interp 0. Clicking the button that is already checked is no change and
    // gives no notice.
    RunRows({
        {"odd lines", [&] { ClickMiddle(dlg.Lines->Buttons(1)); }, "Odd", 1, 1},
        {"no interpolation", [&] { ClickMiddle(dlg.Interpol->Buttons(0)); }, "Interp", 0, 1},
        {"even lines", [&] { ClickMiddle(dlg.Lines->Buttons(0)); }, "Odd", 0, 1},
        {"the checked one again", [&] { ClickMiddle(dlg.Lines->Buttons(0)); }, "Odd", 0, 0},
    });
    // A record with other values: the groups show what the effect does with them, and keep them.
    GParamSet set = Params();
    // 3 and 5 are no index of either group's buttons, so the panel has to translate them before it
    // can show them.
    set.SetInt("Odd", 3);
    set.SetInt("Interp", 5);
    Load(set);
    // The groups translate differently: Odd 3 shows as item 1, whereas Interp 5 shows as item 0,
    // not as "lineair".
    EXPECT_EQ(dlg.Lines->ItemIndex(), 1);
    EXPECT_EQ(dlg.Interpol->ItemIndex(), 0);
    // Showing a value must not store it: if the groups wrote back the index they display, Odd
    // would become 1 and Interp 0.
    EXPECT_EQ(Int("Odd"), 3);
    EXPECT_EQ(Int("Interp"), 5);
}

} // namespace
