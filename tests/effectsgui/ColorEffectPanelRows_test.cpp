// The panels of threshold, posterize, colour balance, colorize, colour gradient, pixelize and
// deinterlace against a fixture taken from them while they were still made control by control:
// every control of the panel's tree (each parent's in tab order) with its name, class, place, parent, caption (and the string
// number it comes from), tab order, enabled and visible flags and what it shows after the load
// (range, position, items, the glyph's pixels); then a script of user input per panel with, after
// each step, the parameters that changed, the notices given and what the named controls show. A
// control that moves, loses its text, writes another parameter, mirrors otherwise or stores on a
// load shows up as a line that differs.
//
// LW_COLOR_PANEL_ROWS_WRITE=<file> writes the lines the panels give now (to renew the fixture).
#include "tests/effectsgui/EffectPanelTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "document/Gradient.h"
#include "effects/FxColorBalance.h"
#include "effects/FxColorGradient.h"
#include "effects/FxColorize.h"
#include "effects/FxDeinterlace.h"
#include "effects/FxPixelize.h"
#include "effects/FxPosterize.h"
#include "effects/FxThreshold.h"
#include "kit/GcCheckBox.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "tests/effectsgui/ColorEffectPanelRowsFixture.h"
#include "tests/effectsgui/PanelRowsDescription.h"

namespace {

using ColorRowsNames = std::vector<std::pair<std::string, TControl*>>;

// The first string number whose text is the caption (or the caption without its colon).
std::string TextIdColorRows(const std::string& caption)
{
    // Built once, at the first call, and kept for the whole run; a change of the loaded strings
    // after that would not reach this table.
    static const std::map<std::string, int> ids = [] {
        std::map<std::string, int> all;
        // Both ends are searched. Several numbers can carry the same text, and emplace keeps the
        // entry that is already there, so counting upwards makes the lowest number win and keeps
        // the result the same from run to run.
        for (int id = 49000; id <= 50500; ++id) {
            // The characters are copied into a std::string here because the object LoadGStr
            // returns may be gone after this statement.
            const std::string text = LoadGStr(id).c_str();
            if (!text.empty())
                all.emplace(text, id);
        }
        return all;
    }();
    // Returning early for an empty caption also protects the call of back() below, which needs at
    // least one character.
    if (caption.empty())
        return "";
    // The whole caption is tried before the shortened one, so a string that has its own colon is
    // not reported as "colon". "Cyaan - Rood:" stops here; "Minimum:" is not found and goes on to
    // the next test.
    if (auto it = ids.find(caption); it != ids.end())
        return "text " + std::to_string(it->second);
    if (caption.back() == ':')
        if (auto it = ids.find(caption.substr(0, caption.size() - 1)); it != ids.end())
            return "text " + std::to_string(it->second) + " colon";
    return "literal";
}

// Gives the count and the items in one field, such as "2 [nee/lineair]"; an empty list gives "0
// []". The count comes first so that an item with a slash in its text can still be told from two
// items.
std::string ItemsColorRows(TStrings* items)
{
    std::string all = std::to_string(items->Count()) + " [";
    // The slash goes before every item but the first, so none is left at the end.
    for (int i = 0; i < items->Count(); ++i)
        all += (i ? "/" : "") + std::string(items->Strings(i).c_str());
    return all + "]";
}

// A glyph's size and the FNV-1a sum of its pixels' bytes.
std::string GlyphColorRows(TBitmap* glyph)
{
    // Width and height are written before std::hex, which stays in force for the rest of the
    // stream; with the order turned round the size would come out in hexadecimal as well.
    std::ostringstream out;
    out << "glyph " << glyph->GetWidth() << "x" << glyph->GetHeight() << " " << std::hex
        << panelrows::BitmapSum(glyph, panelrows::PixelSum::Bytes);
    return out.str();
}

// What a control shows.
std::string ShownColorRows(TControl* control)
{
    // The first cast that succeeds decides the text, so a class derived from one of those tested
    // here has to be tested ahead of its base. For an edit both the position and the text are
    // given, since the text can be something that is not the number held, for example while a user
    // types.
    if (auto* edit = dynamic_cast<TIntEdit*>(control))
        return "edit " + std::to_string(edit->Min()) + ".." + std::to_string(edit->Max()) + " at " +
               std::to_string(edit->Position()) + " '" + edit->Text().c_str() + "'";
    // Orientation is named only when it is vertical, which keeps the lines of horizontal bars
    // short and still shows a bar that turns.
    if (auto* bar = dynamic_cast<TTrackBar*>(control))
        return "bar " + std::to_string(bar->Min()) + ".." + std::to_string(bar->Max()) + " at " +
               std::to_string(bar->Position()) + " ticks " + std::to_string(bar->Frequency()) + " page " +
               std::to_string(bar->PageSize()) + (bar->Orientation() == trVertical ? " vertical" : "");
    if (auto* check = dynamic_cast<TCheckBox*>(control))
        return std::string("check ") + (check->Checked() ? "on" : "off");
    if (auto* radio = dynamic_cast<TRadioButton*>(control))
        return std::string("radio ") + (radio->Checked() ? "on" : "off");
    if (auto* combo = dynamic_cast<TComboBox*>(control))
        return "combo " + ItemsColorRows(combo->Items()) + " at " + std::to_string(combo->ItemIndex());
    if (auto* group = dynamic_cast<TRadioGroup*>(control))
        return "group " + ItemsColorRows(group->Items()) + " at " + std::to_string(group->ItemIndex());
    if (auto* button = dynamic_cast<TBitBtn*>(control))
        return GlyphColorRows(button->Glyph());
    // Capture leaves out of its step lines whatever starts with "label", so this word must stay at
    // the front and no other kind of control may start with it.
    if (auto* label = dynamic_cast<TLabel*>(control))
        return std::string("label") + (label->AutoSize() ? " auto" : "") +
               (label->Alignment() == taRightJustify ? " right" : "");
    // Group boxes and plain hosts end up here. Their control line closes with an empty field, and
    // the step lines leave them out.
    return "";
}

// Turns live panels into text lines and compares them with the fixture at the end. Capture makes
// one effect with its panel, sets m_panel and m_names, writes the control tree through
// WalkChildren and Walk, runs the steps and then lets go of the panel; m_lines alone lives on from
// one capture to the next. The step functions find their control through Panel, so they work only
// while Capture is running.
class ColorEffectPanelRowsTest : public ColorEffectPanelTest {
protected:
    // The panel being captured.
    template <class Dlg>
    Dlg& Panel() const
    {
        // Dlg has to be the class of the panel now being captured. With another class, or outside
        // Capture, the cast gives null and there is nothing to refer to.
        return *dynamic_cast<Dlg*>(m_panel);
    }

    // Finds a name by comparing pointers with the list given to Capture. No control gives an empty
    // name, the panel itself gives "panel", and a control that is not in the list gives "?", so a
    // control added to a panel shows up in the lines even before it has a name here.
    std::string NameOf(const TControl* control) const
    {
        if (!control)
            return "";
        if (control == m_panel)
            return "panel";
        for (const auto& [name, c] : m_names)
            if (c == control)
                return name;
        return "?";
    }

    // Writes one control's line and then goes down into its children, so each parent stands
    // directly above what it contains. Together with WalkChildren this covers any depth, such as
    // the link box inside its host inside the group box.
    void Walk(TControl* control)
    {
        std::ostringstream line;
        // Positions are those the control has within its own parent, so the parent's name has to
        // be read with them: LinkBox is at 0,0 in a host that itself is at 40,140 in GroupBox.
        line << m_panel->ClassName().c_str() << "|" << NameOf(control) << "|" << control->ClassName().c_str() << "|"
             << control->Left() << "," << control->Top() << "," << control->Width() << "," << control->Height()
             << "|in " << NameOf(control->Parent()) << "|" << control->Caption().c_str() << "|"
             << TextIdColorRows(control->Caption().c_str());
        // Tab order and children exist for window controls only; another control is written with
        // tab -1 and has nothing to walk into.
        auto* win = dynamic_cast<TWinControl*>(control);
        // The two flags are written only when they differ from the usual state, so a control that
        // becomes disabled gains a field and its line no longer matches.
        line << "|tab " << (win ? win->TabOrder() : -1) << (control->Enabled() ? "" : "|disabled")
             << (control->Visible() ? "" : "|hidden") << "|" << ShownColorRows(control);
        m_lines.push_back(panelrows::OneLine(line.str()));
        if (win)
            WalkChildren(*win);
    }

    // A parent's controls in their tab order (the order the user meets them in; the panel's own
    // code may make a control after the rows and put it in its place in that order).
    void WalkChildren(TWinControl& parent)
    {
        // The sort works on a copy of the list, so describing the panel does not change the order
        // its parent keeps.
        std::vector<TControl*> children;
        for (int i = 0; i < parent.ControlCount(); ++i)
            children.push_back(parent.Controls(i));
        // Controls without a tab order count as -1 and come first. The stable sort leaves them,
        // and others with equal tab orders, in the order the parent lists them; a plain sort could
        // swap them and make the lines differ from run to run.
        std::stable_sort(children.begin(), children.end(), [](TControl* a, TControl* b) {
            auto* wa = dynamic_cast<TWinControl*>(a);
            auto* wb = dynamic_cast<TWinControl*>(b);
            return (wa ? wa->TabOrder() : -1) < (wb ? wb->TabOrder() : -1);
        });
        for (TControl* child : children)
            Walk(child);
    }

    // The parameters by the keys of the effect's table, with the panel's own state.
    std::map<std::string, std::string> State(const std::vector<std::string>& keys) const
    {
        // Every key gets an entry whatever its type, because Capture looks up each key of the
        // later state in the earlier one with at(), which throws on a missing key.
        std::map<std::string, std::string> state;
        // Params() without a class is the set of the effect now being tested; Fx::Params() in
        // Capture is the table of the effect's class, from which the keys come.
        const GParamSet set = Params();
        for (const std::string& key : keys) {
            std::int32_t i = 0;
            bool b = false;
            float f = 0;
            // The type is found by trying one getter after the other. A bool such as KeepLum
            // appears in the fixture as true or false, so GetInt must refuse it and let GetBool
            // answer. A key that none of them can read becomes "-".
            if (set.GetInt(key.c_str(), i))
                state[key] = std::to_string(i);
            else if (set.GetBool(key.c_str(), b))
                state[key] = b ? "true" : "false";
            else if (set.GetFloat(key.c_str(), f))
                state[key] = std::to_string(f);
            else
                state[key] = "-";
        }
        // The chosen range is state of the effect outside the keys read above. Without this entry
        // the "midtones" step would report no change at all, though all bars and edits show other
        // values. The brackets keep the name apart from the table's keys.
        if (auto* balance = dynamic_cast<FxColorBalance*>(effect.get()))
            state["(range)"] = std::to_string(balance->GetRange());
        if (auto* gradient = dynamic_cast<FxColorGradient*>(effect.get())) {
            // The whole colour map is folded into one number, since only the fact that it changed
            // matters here. Each entry goes in after the one before, so the order of the entries
            // counts as well.
            std::uint32_t hash = panelrows::kFnvStart;
            for (const std::uint32_t entry : gradient->Values().map)
                hash = panelrows::FnvStep(hash, entry);
            state["(map)"] = std::to_string(hash);
        }
        return state;
    }

    // One input of the script. The name is part of the output line, so renaming a step means
    // changing the fixture too; act runs with the panel alive and may rely on what the steps
    // before it left behind.
    struct Step {
        const char* name;
        std::function<void()> act;
    };

    // Captures the panel's tree after a load, then runs the steps.
    template <class Fx, class Dlg>
    void Capture(const std::function<ColorRowsNames(Dlg&)>& names, const std::vector<Step>& steps)
    {
        // The panel and the names have to be set before the walk and the steps, since NameOf, Walk
        // and Panel all read them.
        auto& dlg = Make<Fx, Dlg>();
        m_panel = &dlg;
        m_names = names(dlg);
        // The panel is filled from the effect and waiting messages are handled first, so that the
        // tree shows the values after a load and not the state in which the controls were created.
        effect->UpdatePanel();
        PumpMessages();
        std::vector<std::string> keys;
        for (const auto& spec : Fx::Params().params)
            keys.emplace_back(spec.key);
        std::ostringstream head;
        // Notices() is the running total over all captures so far and is not reset here; the steps
        // below therefore work with differences.
        head << "panel " << dlg.ClassName().c_str() << "|" << dlg.Caption().c_str() << "|" << dlg.ClientWidth() << "x"
             << dlg.ClientHeight() << "|notices " << Notices();
        m_lines.push_back(head.str());
        // Starts at the children, as the panel itself is already described by the head line.
        WalkChildren(dlg);
        for (const Step& step : steps) {
            // State and count are taken directly before the input, so whatever the earlier steps
            // did is not counted again.
            const auto before = State(keys);
            const std::size_t notices = Notices();
            step.act();
            // Reactions that arrive as messages have to be handled before the state is read, or
            // they would be counted under the next step.
            PumpMessages();
            const auto after = State(keys);
            std::ostringstream line;
            line << dlg.ClassName().c_str() << "|step " << step.name << "|changed";
            // Both maps are built from the same keys and the same effect, so at() finds each one.
            // The map sorts the changes by key, which is why LowBlue comes before LowGreen and
            // LowRed however the panel stored them. No change leaves the bare word "changed".
            for (const auto& [key, value] : after)
                if (before.at(key) != value)
                    line << " " << key << "=" << before.at(key) << ">" << value;
            line << "|notices +" << Notices() - notices << "|shows";
            // Here the controls follow the order of the names list, not the tab order: for colour
            // balance all bars come first, then all edits. Reordering a list changes every step
            // line of that panel.
            for (const auto& [name, control] : m_names) {
                const std::string shown = ShownColorRows(control);
                // Controls that show nothing, and labels, are left out; the tree lines already
                // hold the labels' looks.
                if (!shown.empty() && shown.rfind("label", 0) != 0)
                    line << " " << name << ": " << shown << ";";
            }
            m_lines.push_back(panelrows::OneLine(line.str()));
        }
        // The effect goes before the next capture makes its own, and the raw pointers are cleared
        // with it so that no step can reach a control of an earlier panel. m_lines is left alone.
        effect.reset();
        m_panel = nullptr;
        m_names.clear();
    }

    // To be called once, after the last capture, because the fixture holds the lines of all panels
    // together.
    void Compare() { panelrows::ExpectFixtureLines(m_lines, kColorEffectPanelRowsFixture, "LW_COLOR_PANEL_ROWS_WRITE"); }

    // A load as an undo gives it: the effect takes the changed set, then the panel shows it.
    void LoadWith(const std::function<void(GParamSet&)>& change)
    {
        // Starts from the present values, so only the keys that change() sets can differ: "load
        // min 300" leaves the 256 that the load before it put in Threshold.
        GParamSet set = Params();
        change(set);
        Load(set);
    }

private:
    // Not owned here; null whenever Capture is not running.
    InternEffectPanel* m_panel = nullptr;
    // Also plain pointers into the current panel, valid no longer than m_panel.
    ColorRowsNames m_names;
    // Grows through all captures and is read only by Compare.
    std::vector<std::string> m_lines;
};

// A gradient from red 0 to red 255 with green falling and a fixed blue, a quarter transparent.
class ColorRowsGradient : public GradientBase {
public:
    // Only the position counts; the other two arguments are ignored.
    std::uint32_t ColorAt(int, int, int pos) const override
    {
        // Meant for positions 0 to 255: above that, 255 - p would wrap round and spill into the
        // other bytes. Position 0 gives 0x4009FF00, 16 gives 0x4009EF10 and 255 gives 0x400900FF,
        // so every position has its own colour and a shifted or reversed map gives another sum.
        const auto p = static_cast<std::uint32_t>(pos);
        return 0x40000000u | (9u << 16) | ((255u - p) << 8) | p;
    }
};

// Runs the captures in the order of the fixture's blocks. Neither the panels nor the steps within
// one can be moved freely: the notice totals run on, and most steps start from the value the step
// before them left.
TEST_F(ColorEffectPanelRowsTest, EveryPanelGivesTheControlsAndReactionsOfTheFixture)
{
    // The script drives both ends of each bar and edit pair, with keys, typed text and program
    // text, and finishes with loads. The "x" typed into MaxEdit has to leave the 9 from the step
    // before it untouched.
    Capture<FxThreshold, TFxThresholdDlg>(
        [](TFxThresholdDlg& d) {
            return ColorRowsNames{{"Label1", d.Label1},           {"MinBar", d.MinBar},
                                  {"MinEdit", d.MinEdit},         {"Label2", d.Label2},
                                  {"MaxBar", d.MaxBar},           {"MaxEdit", d.MaxEdit},
                                  {"ThresholdLabel", d.ThresholdLabel}, {"ThresholdBar", d.ThresholdBar},
                                  {"ThresholdEdit", d.ThresholdEdit}};
        },
        {
            {"min bar right", [this] { Key(Panel<TFxThresholdDlg>().MinBar, VK_RIGHT); }},
            {"min edit typed 7", [this] { Type(Panel<TFxThresholdDlg>().MinEdit, "7"); }},
            {"min edit program text", [this] { Panel<TFxThresholdDlg>().MinEdit->SetText("100"); }},
            {"max bar home", [this] { Key(Panel<TFxThresholdDlg>().MaxBar, VK_HOME); }},
            {"max edit typed 9", [this] { Type(Panel<TFxThresholdDlg>().MaxEdit, "9"); }},
            {"max edit typed x", [this] { Type(Panel<TFxThresholdDlg>().MaxEdit, "x"); }},
            {"threshold bar end", [this] { Key(Panel<TFxThresholdDlg>().ThresholdBar, VK_END); }},
            {"threshold edit typed 300", [this] { Type(Panel<TFxThresholdDlg>().ThresholdEdit, "300"); }},
            {"threshold bar page up", [this] { Key(Panel<TFxThresholdDlg>().ThresholdBar, VK_PRIOR); }},
            {"load 256", [this] { LoadWith([](GParamSet& s) { s.SetInt("Threshold", 256); }); }},
            {"load min 300", [this] { LoadWith([](GParamSet& s) { s.SetInt("Min", 300); }); }},
        });
    // The lowest level is 2, so typing 1 tests the lower limit: the parameter, the bar and the
    // edit all go to 2.
    Capture<FxPosterize, TFxPosterizeDlg>(
        [](TFxPosterizeDlg& d) {
            return ColorRowsNames{{"Label1", d.Label1}, {"LevelsBar", d.LevelsBar}, {"LevelsEdit", d.LevelsEdit}};
        },
        {
            {"bar right", [this] { Key(Panel<TFxPosterizeDlg>().LevelsBar, VK_RIGHT); }},
            {"bar end", [this] { Key(Panel<TFxPosterizeDlg>().LevelsBar, VK_END); }},
            {"edit typed 5", [this] { Type(Panel<TFxPosterizeDlg>().LevelsEdit, "5"); }},
            {"edit typed 1", [this] { Type(Panel<TFxPosterizeDlg>().LevelsEdit, "1"); }},
            {"edit program text", [this] { Panel<TFxPosterizeDlg>().LevelsEdit->SetText("8"); }},
            {"load 40", [this] { LoadWith([](GParamSet& s) { s.SetInt("Levels", 40); }); }},
        });
    // The order matters here: the channels first get different values, then the link is switched
    // on, so a link that copied one value to all would be told from one that moves them together.
    // The link is off again before green is typed as 33, which must then change HighGreen alone.
    Capture<FxColorBalance, TFxColorBalanceDlg>(
        [](TFxColorBalanceDlg& d) {
            // The bars and edits are arrays indexed by channel, 0 red, 1 green and 2 blue; the
            // names given here are what ties an index to a word in the fixture.
            ColorRowsNames names{{"GroupBox", d.GroupBox},       {"GroupBox2", d.GroupBox2},
                                 {"Label1", d.Label1},           {"Label2", d.Label2},
                                 {"Label3", d.Label3},           {"RedBar", d.bars[0]},
                                 {"GreenBar", d.bars[1]},        {"BlueBar", d.bars[2]},
                                 {"RedEdit", d.edits[0]},        {"GreenEdit", d.edits[1]},
                                 {"BlueEdit", d.edits[2]},       {"ShadowRadio", d.ShadowRadio},
                                 {"MediumRadio", d.MediumRadio}, {"LightsRadio", d.LightsRadio},
                                 {"BrightBox", d.BrightBox}};
            // The panel may give no link box, in which case the name is left out. What is listed
            // is the check box inside it; the surrounding control has no name and appears as "?".
            if (d.LinkBox())
                names.emplace_back("LinkBox", d.LinkBox()->GetCheckBox());
            return names;
        },
        {
            {"red bar right", [this] { Key(Panel<TFxColorBalanceDlg>().bars[0], VK_RIGHT); }},
            {"blue edit typed 95", [this] { Type(Panel<TFxColorBalanceDlg>().edits[2], "95"); }},
            {"red edit program text", [this] { Panel<TFxColorBalanceDlg>().edits[0]->SetText("50"); }},
            {"link on", [this] { ClickMiddle(Panel<TFxColorBalanceDlg>().LinkBox()->GetCheckBox()); }},
            {"green bar page down", [this] { Key(Panel<TFxColorBalanceDlg>().bars[1], VK_NEXT); }},
            {"red edit typed -20", [this] { Type(Panel<TFxColorBalanceDlg>().edits[0], "-20"); }},
            {"midtones", [this] { ClickMiddle(Panel<TFxColorBalanceDlg>().MediumRadio); }},
            {"blue bar end", [this] { Key(Panel<TFxColorBalanceDlg>().bars[2], VK_END); }},
            {"highlights", [this] { ClickMiddle(Panel<TFxColorBalanceDlg>().LightsRadio); }},
            {"highlights again", [this] { ClickMiddle(Panel<TFxColorBalanceDlg>().LightsRadio); }},
            {"link off", [this] { ClickMiddle(Panel<TFxColorBalanceDlg>().LinkBox()->GetCheckBox()); }},
            {"green edit typed 33", [this] { Type(Panel<TFxColorBalanceDlg>().edits[1], "33"); }},
            {"shadows", [this] { ClickMiddle(Panel<TFxColorBalanceDlg>().ShadowRadio); }},
            {"keep brightness", [this] { ClickMiddle(Panel<TFxColorBalanceDlg>().BrightBox); }},
            {"load", [this] { LoadWith([](GParamSet& s) {
                 // Shadows are the chosen range at this point, so this is the one value of the
                 // load that the bars and edits can show.
                 s.SetInt("LowGreen", 12);
                 // Belongs to the highlights, which are not on screen: the parameter changes while
                 // RedBar has to stay at -20.
                 s.SetInt("HighRed", 40);
                 // Takes back the "keep brightness" click, so the load also has to clear the check
                 // mark.
                 s.SetBool("KeepLum", false);
             }); }},
        });
    // The panel has a single control to use, a button that opens the colour dialog; the test's
    // host answers in the dialog's place.
    Capture<FxColorize, TFxColorizeDlg>(
        [](TFxColorizeDlg& d) { return ColorRowsNames{{"Label1", d.Label1}, {"ColorButton", d.ColorButton}}; },
        {
            {"colour cancelled",
             [this] {
                 // The refusal is tested before any colour is picked, so the glyph must still have
                 // the sum it had after the load.
                 host.colorDialogOk = false;
                 ClickMiddle(Panel<TFxColorizeDlg>().ColorButton);
             }},
            {"colour picked",
             [this] {
                 host.colorDialogOk = true;
                 // Arrives in the parameter as -13623280, which is 0xFF302010 read as a signed
                 // number: the three colour bytes are in reverse order and the top byte is set.
                 // The load step below writes its number straight into the parameter, where
                 // 0x00A0B0C0 stays 10531008.
                 host.colorAnswer = 0x102030u;
                 ClickMiddle(Panel<TFxColorizeDlg>().ColorButton);
             }},
            {"load", [this] { LoadWith([](GParamSet& s) { s.SetInt("Color", 0x00A0B0C0); }); }},
        });
    // Static because the host is handed its address and the step functions use it without
    // capturing it; it also outlives the panel.
    static const ColorRowsGradient gradient;
    // The cancelled step relies on no gradient answer having been given yet in this test, so it
    // has to stay ahead of the picked one.
    Capture<FxColorGradient, TFxColorGradientDlg>(
        [](TFxColorGradientDlg& d) {
            return ColorRowsNames{{"Label1", d.Label1},
                                  {"GradientButton", d.GradientButton},
                                  {"ReverseBox", d.ReverseBox},
                                  {"Label2", d.Label2},
                                  {"ModeBox", d.ModeBox}};
        },
        {
            {"gradient cancelled", [this] { ClickMiddle(Panel<TFxColorGradientDlg>().GradientButton); }},
            {"gradient picked",
             [this] {
                 // From here on the host answers with this gradient, whose map differs from the
                 // one at the start; both the map's sum and the button's glyph must change.
                 host.gradientAnswer = &gradient;
                 ClickMiddle(Panel<TFxColorGradientDlg>().GradientButton);
             }},
            {"reverse", [this] { ClickMiddle(Panel<TFxColorGradientDlg>().ReverseBox); }},
            {"mode down", [this] { Key(Panel<TFxColorGradientDlg>().ModeBox, VK_DOWN); }},
            {"mode end", [this] { Key(Panel<TFxColorGradientDlg>().ModeBox, VK_END); }},
            {"load mode 2", [this] { LoadWith([](GParamSet& s) { s.SetInt("Mode", 2); }); }},
            {"load mode 9", [this] { LoadWith([](GParamSet& s) { s.SetInt("Mode", 9); }); }},
        });
    // Typed 999 ends at the upper limit of 200, and "abc" must leave the 5 in place without a
    // notice. The loaded Y of 30 must not disturb the 200 in X.
    Capture<FxPixelize, TFxPixelizeDlg>(
        [](TFxPixelizeDlg& d) {
            return ColorRowsNames{
                {"ColumnLabel", d.ColumnLabel}, {"xEdit", d.xEdit}, {"RowLabel", d.RowLabel}, {"yEdit", d.yEdit}};
        },
        {
            {"x typed 9", [this] { Type(Panel<TFxPixelizeDlg>().xEdit, "9"); }},
            {"y typed abc", [this] { Type(Panel<TFxPixelizeDlg>().yEdit, "abc"); }},
            {"y program text", [this] { Panel<TFxPixelizeDlg>().yEdit->SetText("12"); }},
            {"x typed 999", [this] { Type(Panel<TFxPixelizeDlg>().xEdit, "999"); }},
            {"load", [this] { LoadWith([](GParamSet& s) { s.SetInt("Y", 30); }); }},
        });
    // Only the two groups are named, so their buttons appear as "?" in the tree; the steps reach
    // them by index, 0 for the upper and 1 for the lower. Clicking the button that is already on
    // must change nothing and give no notice.
    Capture<FxDeinterlace, TFxDeinterlaceDlg>(
        [](TFxDeinterlaceDlg& d) { return ColorRowsNames{{"Lines", d.Lines}, {"Interpol", d.Interpol}}; },
        {
            {"odd lines", [this] { ClickMiddle(Panel<TFxDeinterlaceDlg>().Lines->Buttons(1)); }},
            {"no interpolation", [this] { ClickMiddle(Panel<TFxDeinterlaceDlg>().Interpol->Buttons(0)); }},
            {"even lines", [this] { ClickMiddle(Panel<TFxDeinterlaceDlg>().Lines->Buttons(0)); }},
            {"even lines again", [this] { ClickMiddle(Panel<TFxDeinterlaceDlg>().Lines->Buttons(0)); }},
            {"load 3 and 5", [this] { LoadWith([](GParamSet& s) {
                 // Neither number belongs to a button. The parameters must keep 3 and 5 as loaded,
                 // while the groups still show one button each.
                 s.SetInt("Odd", 3);
                 s.SetInt("Interp", 5);
             }); }},
        });
    // Comes after the last capture, so that a difference in one panel does not keep the others
    // from being described.
    Compare();
}

} // namespace
