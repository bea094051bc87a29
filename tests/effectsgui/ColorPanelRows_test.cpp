// The colour-adjustment and levels panels against a fixture taken from the panels as they stood
// when every control was placed by hand. Per control, in the order the panel made them: its member
// name, class, place, parent, caption, tab order, enabled and visible, range and what it shows
// after the defaults were loaded (a number edit its text, a bar its ticks, page and line size).
// Then the reactions: for every control the user can move, starting each time from the defaults,
// what the user's move stores in the effect's record, how many notices (undo steps) it gives and
// which other controls show something else afterwards. Any control that moves, loses its text,
// writes another field, stores another value or mirrors otherwise shows up as a line that differs.
//
// LW_COLOR_PANEL_ROWS_WRITE=<file> writes the lines the panels give now (to renew the fixture).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "controls/GradientBar.h"
#include "controls/HiLoBar.h"
#include "controls/Histogram.h"
#include "effects/FxBrightContrast.h"
#include "effects/FxGamma.h"
#include "effects/FxHSB.h"
#include "effects/FxLevelBalance.h"
#include "effects/FxRGB.h"
#include "effectpanels/EffectPanelRows.h"
#include "effectpanels/ColorAdjustPanels.h"
#include "effectpanels/LevelsPanel.h"
#include "kit/TFloatEdit.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinUser.h"
#include "tests/effectsgui/ColorPanelRowsFixture.h"
#include "tests/effectsgui/EffectPanelTestSupport.h"
#include "tests/effectsgui/PanelRowsDescription.h"

namespace {

// Passed to EffectPanelTest as a template argument together with its counterpart below, so the two
// must cover the same panel sets: a set registered here is also taken back there.
void RegisterColorRowsPanels()
{
    RegisterEffectPanels();
    RegisterColorEffectPanels();
}

// Takes the two sets back in the reverse of the order in which they were registered.
void UnregisterColorRowsPanels()
{
    UnregisterColorEffectPanels();
    UnregisterEffectPanels();
}

using ColorPanelRowsTest = EffectPanelTest<RegisterColorRowsPanels, UnregisterColorRowsPanels, 320>;

// Six significant digits hide the noise of a float widened to double: 1.37f prints as 1.37, not
// 1.37000000477. Trailing zeros go too, so 1.0 prints as 1. Another precision would change every
// fixture line that holds such a number.
std::string NumberColorPanelRows(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// The effect's record as text, field by field.
std::string RecordColorPanelRows(const InternEffect& effect)
{
    std::ostringstream out;
    // An effect of none of the five classes gives an empty string, not a failure. The order and
    // spelling of the fields are part of the fixture lines, so changing either means renewing the
    // fixture.
    if (auto* fx = dynamic_cast<const FxBrightContrast*>(&effect)) {
        const BrightContrastParams p = fx->Values();
        out << "contrast " << p.contrast << " brightness " << p.brightness << " gamma " << NumberColorPanelRows(p.gamma);
    } else if (auto* rgb = dynamic_cast<const FxRGB*>(&effect)) {
        const RGBParams p = rgb->Values();
        out << "red " << p.red << " green " << p.green << " blue " << p.blue;
    } else if (auto* hsb = dynamic_cast<const FxHSB*>(&effect)) {
        const HSBParams p = hsb->Values();
        out << "hue " << p.hue << " saturation " << p.saturation << " brightness " << p.brightness;
    } else if (auto* gamma = dynamic_cast<const FxGamma*>(&effect)) {
        const GammaParams p = gamma->Values();
        out << "red " << NumberColorPanelRows(p.red) << " green " << NumberColorPanelRows(p.green) << " blue "
            << NumberColorPanelRows(p.blue) << " bind " << p.bind;
    } else if (auto* levels = dynamic_cast<const FxLevelBalance*>(&effect)) {
        const LevelsParams p = levels->Values();
        // Each channel gives its number, then input low and high, output low and high and gamma,
        // in the form "ch0 0,255,0,255,1 ". The trailing space parts it from the next channel or
        // from the mode.
        for (int c = 0; c < 4; ++c)
            out << "ch" << c << " " << p.inLow[c] << "," << p.inHigh[c] << "," << p.outLow[c] << "," << p.outHigh[c] << ","
                << NumberColorPanelRows(p.gamma[c]) << " ";
        out << "mode " << p.mode;
    }
    return out.str();
}

// The panel's controls by the names of the members that hold them.
std::vector<std::pair<std::string, TControl*>> NamesColorPanelRows(EffectPanel* panel)
{
    // Pairs each name with the pointer the member holds now, so the list is good only as long as
    // this panel lives. A panel of none of the classes below gives an empty list, and its head
    // line then says "named 0".
    std::vector<std::pair<std::string, TControl*>> names;
    const auto add = [&](const std::string& name, TControl* control) { names.emplace_back(name, control); };
    if (auto* d = dynamic_cast<TFxBrightContrastDlg*>(panel)) {
        add("Label1", d->Label1);
        add("BrightBar", d->BrightBar);
        add("BrightEdit", d->BrightEdit);
        add("Label2", d->Label2);
        add("ContrastBar", d->ContrastBar);
        add("ContrastEdit", d->ContrastEdit);
        add("Label3", d->Label3);
        add("GammaBar", d->GammaBar);
        add("GammaEdit", d->GammaEdit);
    } else if (auto* c = dynamic_cast<IntChannelsPanel*>(panel)) {
        for (int i = 0; i < 3; ++i) {
            // The index becomes part of the name, so the second channel's bar is called
            // channels[1].bar.
            const std::string at = "channels[" + std::to_string(i) + "].";
            add(at + "label", c->channels[i].label);
            add(at + "bar", c->channels[i].bar);
            add(at + "edit", c->channels[i].edit);
        }
    } else if (auto* g = dynamic_cast<TFxGammaDlg*>(panel)) {
        for (int i = 0; i < 3; ++i) {
            const std::string at = "[" + std::to_string(i) + "]";
            add("labels" + at, g->labels[i]);
            add("bars" + at, g->bars[i]);
            add("edits" + at, g->edits[i]);
        }
        add("Channels", g->Channels);
    } else if (auto* l = dynamic_cast<TFxLevelBalanceDlg*>(panel)) {
        add("Label1", l->Label1);
        add("Channel", l->Channel);
        add("Bevel1", l->Bevel1);
        add("Label2", l->Label2);
        add("InLowEdit", l->InLowEdit);
        add("InLowEditA", l->InLowEditA);
        add("InHiEdit", l->InHiEdit);
        add("InHiEditA", l->InHiEditA);
        add("InBar", l->InBar);
        add("Histogram", l->Histogram);
        add("GreyRamp", l->GreyRamp);
        add("OutBar", l->OutBar);
        add("Label3", l->Label3);
        add("OutLowEdit", l->OutLowEdit);
        add("OutLowEditA", l->OutLowEditA);
        add("OutHiEdit", l->OutHiEdit);
        add("OutHiEditA", l->OutHiEditA);
        add("GammaLabel", l->GammaLabel);
        add("GammaBar", l->GammaBar);
        add("GammaEdit", l->GammaEdit);
    }
    return names;
}

// What a control shows: its range and position, its ticks, its text.
std::string ShownColorPanelRows(TControl* control)
{
    std::ostringstream out;
    // A control of none of the classes tested here gives an empty string. It therefore never
    // counts as changed after a move, even if its caption or drawing did change.
    if (auto* edit = dynamic_cast<TFloatEdit*>(control)) {
        out << "float " << NumberColorPanelRows(edit->Min()) << ".." << NumberColorPanelRows(edit->Max()) << " at "
            << NumberColorPanelRows(edit->Position()) << " '" << edit->Text().c_str() << "'";
    } else if (auto* edit = dynamic_cast<TIntEdit*>(control)) {
        out << "int " << edit->Min() << ".." << edit->Max() << " at " << edit->Position() << " '" << edit->Text().c_str()
            << "'";
    } else if (auto* bar = dynamic_cast<TTrackBar*>(control)) {
        // The " selection" mark comes from the style bits of the real window, not from a property
        // of the bar, so it tells what the window was actually created or set with.
        out << "bar " << bar->Min() << ".." << bar->Max() << " at " << bar->Position() << " ticks "
            << static_cast<int>(bar->TickStyle()) << "/" << bar->Frequency() << " page " << bar->PageSize() << " line "
            << bar->LineSize() << (bar->Orientation() == trVertical ? " vertical" : "")
            << ((GetWindowLongA(bar->Handle(), GWL_STYLE) & 0x20) ? " selection" : "");
    } else if (auto* check = dynamic_cast<TCheckBox*>(control)) {
        out << "check " << (check->Checked() ? "on" : "off");
    } else if (auto* combo = dynamic_cast<TComboBox*>(control)) {
        out << "combo " << combo->Items()->Count() << " at " << combo->ItemIndex() << " '" << combo->Text().c_str() << "'";
        // Every item is written out, not just the chosen one, so a renamed, added or reordered
        // item shows up as a difference.
        for (int i = 0; i < combo->Items()->Count(); ++i)
            out << " [" << combo->Items()->Get(i).c_str() << "]";
    } else if (auto* arrows = dynamic_cast<TUpDown*>(control)) {
        out << "updown " << arrows->Min() << ".." << arrows->Max() << " at " << arrows->Position();
    }
    return out.str();
}

// The title goes into the trace and into the panel's head line. The function gives a new effect by
// raw pointer, and the caller takes ownership of it.
struct ColorPanelRowsCase {
    const char* title;
    std::function<InternEffect*()> make;
};

// Each panel goes through the same steps: make the effect, show its panel, describe every control,
// then play the moves one by one. Nothing is compared on the way. The lines pile up and are
// checked against the fixture once at the end, so their order matters as much as their text.
TEST_F(ColorPanelRowsTest, EveryPanelGivesTheControlsAndReactionsOfTheFixture)
{
    const ColorPanelRowsCase cases[] = {
        {"brightness/contrast", [] { return new FxBrightContrast(); }},
        {"rgb", [] { return new FxRGB(); }},
        {"hsb", [] { return new FxHSB(); }},
        {"gamma", [] { return new FxGamma(); }},
        {"levels", [] { return new FxLevelBalance(); }},
    };
    std::vector<std::string> lines;
    for (const ColorPanelRowsCase& c : cases) {
        SCOPED_TRACE(c.title);
        effect.reset(c.make());
        host.Hear(*effect);
        EffectPanel* panel = effect->GetPanel();
        auto* form = dynamic_cast<InternEffectPanel*>(panel);
        // A failure here leaves the whole test, so the later panels are not tried and the fixture
        // is not compared.
        ASSERT_NE(form, nullptr);
        // The panel needs a parent window before it is shown, and the messages are pumped before
        // anything is read, so that the description is of a settled panel.
        form->SetParent(Form(260, 320));
        form->Show();
        effect->UpdatePanel();
        PumpMessages();

        const auto names = NamesColorPanelRows(panel);
        // Components that are not controls are skipped, so an index counts controls only. The same
        // index names a control in its description, in the move lines and in the list of what
        // changed. A control added in the middle shifts all the later ones.
        std::vector<TControl*> controls;
        for (int i = 0; i < form->ComponentCount(); ++i)
            if (auto* control = dynamic_cast<TControl*>(form->Components(i)))
                controls.push_back(control);
        // Also used for parents, which is why the panel itself has a name. A control that no
        // listed member holds gives "-".
        const auto nameOf = [&](const TControl* control) -> std::string {
            if (control == form)
                return "panel";
            for (const auto& [name, named] : names)
                if (named == control)
                    return name;
            return "-";
        };
        std::ostringstream head;
        // With both counts in the head line, a control without a named member, or the reverse, is
        // visible at once.
        head << "panel " << c.title << "|" << form->ClassName().c_str() << "|" << form->Caption().c_str() << "|"
             << form->ClientWidth() << "x" << form->ClientHeight() << "|controls " << controls.size() << "|named "
             << names.size();
        lines.push_back(head.str());
        for (std::size_t i = 0; i < controls.size(); ++i) {
            TControl* control = controls[i];
            std::ostringstream line;
            line << i << "|" << nameOf(control) << "|" << control->ClassName().c_str() << "|" << control->Left() << ","
                 << control->Top() << "," << control->Width() << "," << control->Height() << "|in "
                 << nameOf(control->Parent()) << "|'" << control->Caption().c_str() << "'";
            auto* win = dynamic_cast<TWinControl*>(control);
            // A control without a window of its own has no tab order and gets -1. Disabled and
            // hidden are written only when they apply.
            line << "|tab " << (win ? win->TabOrder() : -1) << (win && win->TabStop() ? " stop" : "")
                 << (control->Enabled() ? "" : "|disabled") << (control->Visible() ? "" : "|hidden") << "|"
                 << ShownColorPanelRows(control);
            lines.push_back(panelrows::OneLine(line.str()));
        }

        // The user's moves, each from the defaults.
        GParamSet defaults;
        // Taken before the first move, while the effect still has the values it was made with.
        // Every move below starts from this set.
        effect->GetParams(defaults);
        // Entry j belongs to controls[j], so two of these lists can be compared index by index.
        const auto shownAll = [&] {
            std::vector<std::string> shown;
            for (TControl* control : controls)
                shown.push_back(ShownColorPanelRows(control));
            return shown;
        };
        for (std::size_t i = 0; i < controls.size(); ++i) {
            TControl* control = controls[i];
            std::vector<std::pair<std::string, std::function<void()>>> moves;
            if (auto* bar = dynamic_cast<TTrackBar*>(control)) {
                // A third of the range below the top, with the division truncated: a bar of 25 to
                // 700 goes to 700 - 675 / 3 = 475, one of -100 to 100 to 100 - 66 = 34.
                const int to = bar->Max() - (bar->Max() - bar->Min()) / 3;
                moves.emplace_back("bar to " + std::to_string(to), [bar, to] { bar->SetPosition(to); });
                moves.emplace_back("bar key right", [bar] { Key(bar, VK_RIGHT); });
            } else if (auto* fedit = dynamic_cast<TFloatEdit*>(control)) {
                // A fraction, a large number and a text that is no number. On a gamma edit that
                // ends at 7, the 99 lies beyond the range.
                for (const char* text : {"1.37", "99", "abc"})
                    moves.emplace_back(std::string("type ") + text, [fedit, text] { Type(fedit, text); });
            } else if (auto* iedit = dynamic_cast<TIntEdit*>(control)) {
                for (const char* text : {"37", "-9999", "9999", "abc"})
                    moves.emplace_back(std::string("type ") + text, [iedit, text] { Type(iedit, text); });
            } else if (auto* check = dynamic_cast<TCheckBox*>(control)) {
                // Six pixels from the left and halfway down, which is where a standard check box
                // draws its box.
                moves.emplace_back("click", [check] { Click(check, 6, check->Height() / 2); });
            } else if (auto* combo = dynamic_cast<TComboBox*>(control)) {
                moves.emplace_back("key down", [combo] { Key(combo, VK_DOWN); });
            }
            for (const auto& [what, move] : moves) {
                // The order counts: the defaults are loaded and the messages handled before the
                // snapshot and the notice count are taken, so whatever the load causes is not put
                // down to the move.
                Load(defaults);
                PumpMessages();
                const std::vector<std::string> before = shownAll();
                const std::size_t notices = Notices();
                move();
                std::ostringstream line;
                line << "  " << i << " " << nameOf(control) << " " << what << "|notices +" << Notices() - notices << "|"
                     << RecordColorPanelRows(*effect) << "|shown";
                const std::vector<std::string> after = shownAll();
                // The moved control is compared as well, so its own new state appears in the list
                // beside those that follow it.
                for (std::size_t j = 0; j < controls.size(); ++j)
                    if (after[j] != before[j])
                        line << " " << j << ":" << after[j];
                lines.push_back(panelrows::OneLine(line.str()));
            }
        }
        // Loading the defaults again stores nothing and tells nobody.
        const std::size_t notices = Notices();
        Load(defaults);
        // No expectation stands here: the zero notices and the default record are held by the
        // fixture line.
        lines.push_back("  reload|notices +" + std::to_string(Notices() - notices) + "|" + RecordColorPanelRows(*effect));
        effect.reset();
    }

    panelrows::ExpectFixtureLines(lines, kColorPanelRowsFixture, "LW_COLOR_PANEL_ROWS_WRITE");
}

} // namespace

namespace {

// The float rows on their own (the common handler, without a panel's own code): a plain table
// panel over the gamma effect's rows. A float edit stores what the user typed, its bar follows at
// value x 100 truncated; a bar stores position / 100 and its edit follows; one notice each; a
// text that is no number stores nothing; the other channels keep their values.
TEST_F(ColorPanelRowsTest, FloatEditAndScaledBarRowsStoreTheirParameterThroughTheCommonHandler)
{
    auto* fx = new FxGamma();
    effect.reset(fx);
    host.Hear(*effect);
    // The panel refers to the effect, which the fixture owns. As a local it is destroyed before
    // the fixture lets the effect go.
    TablePanel panel(*fx, MakePanelParams(*fx), FxGammaPanelRows());
    panel.SetParent(Form(260, 320));
    panel.Show();
    PumpMessages();
    panel.UpdateControls();
    auto* greenBar = panel.Find<TTrackBar>("GreenBar");
    auto* greenEdit = panel.Find<TFloatEdit>("GreenEdit");
    ASSERT_NE(greenBar, nullptr);
    ASSERT_NE(greenEdit, nullptr);
    EXPECT_EQ(greenBar->Min(), 25);
    EXPECT_EQ(greenBar->Max(), 700);
    EXPECT_FLOAT_EQ(greenEdit->Min(), 0.25f);
    EXPECT_FLOAT_EQ(greenEdit->Max(), 7.0f);

    // The rows run in sequence without a reload, so each starts from what the last one left. That
    // is why "no number" still expects 2.5 and a bar at 250, with the rejected text replaced by
    // "2.50".
    const struct {
        const char* name;
        std::function<void()> act;
        float green;
        int bar;
        const char* text;
        std::size_t notices;
    } cases[] = {
        {"typed", [&] { Type(greenEdit, "2.5"); }, 2.5f, 250, "2.5", 2}, // "2", then "2.5"
        {"no number", [&] { Type(greenEdit, "x"); }, 2.5f, 250, "2.50", 0},
        {"beyond the range", [&] { Type(greenEdit, "9"); }, 7.0f, 700, "7.00", 1},
        {"bar", [&] { greenBar->SetPosition(133); }, 1.33f, 133, "1.33", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t notices = Notices();
        c.act();
        EXPECT_FLOAT_EQ(fx->Values().green, c.green);
        EXPECT_EQ(greenBar->Position(), c.bar);
        EXPECT_EQ(std::string(greenEdit->Text().c_str()), c.text);
        EXPECT_EQ(Notices() - notices, c.notices);
        EXPECT_FLOAT_EQ(fx->Values().red, 1.0f) << "the common handler moves no other channel";
        EXPECT_FLOAT_EQ(fx->Values().blue, 1.0f);
    }

    // A load shows a value between the bar's steps truncated and stores nothing.
    GammaParams p = fx->Values();
    // 3.456 x 100 is 345.6, so the bar stands at 345 while the edit rounds to 3.46. The record
    // must stay 3.456: if the bar's new position were taken for a user's move, 3.45 would be
    // stored.
    p.green = 3.456f;
    fx->SetValues(p);
    // Counted after SetValues, so only notices from the panel's own update would show.
    const std::size_t notices = Notices();
    panel.UpdateControls();
    EXPECT_EQ(greenBar->Position(), 345);
    EXPECT_EQ(std::string(greenEdit->Text().c_str()), "3.46");
    EXPECT_FLOAT_EQ(fx->Values().green, 3.456f);
    EXPECT_EQ(Notices(), notices);
}

} // namespace
