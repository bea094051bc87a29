// What the panel fixture tests share to describe a panel as lines of text: a line kept on one line,
// FNV-1a sums of a bitmap's pixels, a parameter's value, what a control shows and its name by class
// and place, the child windows no VCL control owns, the user working each input control, and the
// comparison of the lines against a recorded fixture.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "controls/DirectionControl.h"
#include "effects/InternEffect.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GParam.h"
#include "libs/GCL/GParamSet.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinUser.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/document/FakeEffect.h"
#include "tests/effectsgui/PanelInput.h"

namespace panelrows {

// A line stays one line: its line breaks are written out.
inline std::string OneLine(const std::string& text)
{
    std::string out;
    for (const char c : text)
        out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

inline constexpr std::uint32_t kFnvStart = 2166136261u;
inline std::uint32_t FnvStep(std::uint32_t sum, std::uint32_t value) { return (sum ^ value) * 16777619u; }

// How a bitmap's pixels go into its sum: each pixel as one word, or each pixel's four bytes.
enum class PixelSum { Words, Bytes };

// FNV-1a over a bitmap's pixels, row by row; no bitmap sums to 0.
inline std::uint32_t BitmapSum(TBitmap* bitmap, PixelSum by = PixelSum::Words)
{
    if (!bitmap)
        return 0;
    std::uint32_t sum = kFnvStart;
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x) {
            const auto p = static_cast<std::uint32_t>(bitmap->Canvas()->Pixel(x, y));
            if (by == PixelSum::Words)
                sum = FnvStep(sum, p);
            else
                for (int b = 0; b < 4; ++b)
                    sum = FnvStep(sum, (p >> (8 * b)) & 0xFFu);
        }
    return sum;
}

// A value of a parameter set as text; long byte arrays as their length and a checksum.
inline std::string ParamValue(const GParam* param)
{
    if (!param)
        return "-";
    std::ostringstream out;
    auto list = [&out](const auto* values, std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i)
            out << (i ? "," : "") << values[i];
    };
    if (auto* v = dynamic_cast<const GParamUChar*>(param)) {
        std::uint32_t sum = kFnvStart;
        for (std::int32_t i = 0; i < v->GetCount(); ++i)
            sum = FnvStep(sum, v->GetValues()[i]);
        out << "bytes " << v->GetCount() << " #" << sum;
    } else if (auto* i = dynamic_cast<const GParamInt*>(param)) {
        list(i->GetValues(), i->GetCount());
    } else if (auto* u = dynamic_cast<const GParamUInt*>(param)) {
        list(u->GetValues(), u->GetCount());
    } else if (auto* f = dynamic_cast<const GParamFloat*>(param)) {
        list(f->GetValues(), f->GetCount());
    } else if (auto* b = dynamic_cast<const GParamBool*>(param)) {
        list(b->GetValues(), b->GetCount());
    } else if (auto* text = dynamic_cast<const GParamString*>(param)) {
        for (std::int32_t i = 0; i < text->GetCount(); ++i)
            out << (i ? "," : "") << "'" << text->GetValues()[i].c_str() << "'";
    } else {
        out << "?";
    }
    return out.str();
}

// The values of the keys, "key=value;" each.
inline std::string ParamValues(const InternEffect& effect, const std::vector<std::string>& keys)
{
    GParamSet set;
    effect.GetParams(set);
    std::string out;
    for (const std::string& key : keys)
        out += key + "=" + ParamValue(set.Find(key.c_str())) + ";";
    return out;
}

// The keys whose values differ from before, with their new values.
inline std::string ParamChanges(const InternEffect& effect, const std::vector<std::string>& keys, const GParamSet& before)
{
    GParamSet after;
    effect.GetParams(after);
    std::string out;
    for (const std::string& key : keys) {
        const GParam* a = before.Find(key.c_str());
        const GParam* b = after.Find(key.c_str());
        if (!a || !b || !a->IsEqual(*b))
            out += " " + key + "=" + ParamValue(b);
    }
    return out.empty() ? " nothing" : out;
}

// What a control shows: range and position, items, text, glyph, picture.
inline std::string Shown(TControl* control)
{
    std::ostringstream out;
    if (auto* edit = dynamic_cast<TIntEdit*>(control))
        out << "intedit " << edit->Min() << ".." << edit->Max() << " at " << edit->Position();
    else if (auto* bar = dynamic_cast<TTrackBar*>(control))
        out << "bar " << bar->Min() << ".." << bar->Max() << " at " << bar->Position() << " freq " << bar->Frequency()
            << (bar->Orientation() == trVertical ? " vertical" : "");
    else if (auto* check = dynamic_cast<TCheckBox*>(control))
        out << "check " << (check->Checked() ? "on" : "off");
    else if (auto* radio = dynamic_cast<TRadioButton*>(control))
        out << "radio " << (radio->Checked() ? "on" : "off");
    else if (auto* combo = dynamic_cast<TComboBox*>(control))
        out << "combo " << OneLine(combo->Items()->Text().c_str()) << " at " << combo->ItemIndex() << " drop "
            << combo->DropDownCount();
    else if (auto* dial = dynamic_cast<TDirectionControl*>(control))
        out << "dial at " << dial->GetDirection();
    else if (auto* edit = dynamic_cast<TCustomEdit*>(control))
        out << "edit " << edit->Text().c_str() << " colour " << static_cast<std::int64_t>(edit->Color());
    else if (auto* button = dynamic_cast<TBitBtn*>(control))
        out << "glyph " << button->Glyph()->GetWidth() << "x" << button->Glyph()->GetHeight() << " #"
            << BitmapSum(button->Glyph());
    else if (auto* page = dynamic_cast<TPageControl*>(control))
        out << "pages " << page->PageCount() << " at " << page->ActivePageIndex();
    else if (auto* image = dynamic_cast<TImage*>(control))
        out << "image " << image->Picture()->Bitmap()->GetWidth() << "x" << image->Picture()->Bitmap()->GetHeight()
            << " #" << BitmapSum(image->Picture()->Bitmap());
    else if (auto* label = dynamic_cast<TLabel*>(control))
        out << "label" << (label->AutoSize() ? " auto" : "") << (label->Alignment() == taRightJustify ? " right" : "");
    return out.str();
}

// A control named by its class, place and parent's name: the same in both forms of a panel.
inline std::string Name(TControl* control, TControl* panel)
{
    if (!control || control == panel)
        return "panel";
    std::ostringstream out;
    out << Name(control->Parent(), panel) << "/" << control->ClassName().c_str();
    // A sheet's place depends on whether it is the one shown: its caption names it.
    if (dynamic_cast<TTabSheet*>(control))
        out << ":" << control->Caption().c_str();
    else
        out << "@" << control->Left() << "," << control->Top();
    return out.str();
}

// Every control below a parent, each before its own children.
inline void Walk(TWinControl* parent, std::vector<TControl*>& controls)
{
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* control = parent->Controls(i);
        controls.push_back(control);
        if (auto* win = dynamic_cast<TWinControl*>(control))
            Walk(win, controls);
    }
}

// A control's line: name, size, caption, tab order, visible and enabled, what it shows.
inline std::string ControlLine(TControl* control, TControl* panel)
{
    std::ostringstream line;
    line << Name(control, panel) << "|" << control->Width() << "x" << control->Height() << "|"
         << OneLine(control->Caption().c_str()) << "|";
    auto* win = dynamic_cast<TWinControl*>(control);
    line << "tab " << (win ? win->TabOrder() : -1) << (win && win->TabStop() ? " stop" : "") << "|"
         << (control->Visible() ? "visible" : "hidden") << (control->Enabled() ? "" : " disabled") << "|"
         << Shown(control);
    return line.str();
}

// The child windows below a window that no VCL control owns (the kit's controls), by class,
// place in the panel, text and state.
inline void NativeWindows(HWND parent, HWND panel, const std::set<HWND>& vcl, std::vector<std::string>& lines)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!vcl.count(child)) {
            char cls[128] = {};
            char text[256] = {};
            GetClassNameA(child, cls, sizeof cls);
            GetWindowTextA(child, text, sizeof text);
            RECT r{};
            GetWindowRect(child, &r);
            POINT corner{r.left, r.top};
            MapWindowPoints(nullptr, panel, &corner, 1);
            std::ostringstream line;
            line << "window " << cls << "@" << corner.x << "," << corner.y << "|" << (r.right - r.left) << "x"
                 << (r.bottom - r.top) << "|" << OneLine(text) << "|"
                 << (IsWindowVisible(child) ? "visible" : "hidden") << (IsWindowEnabled(child) ? "" : " disabled");
            lines.push_back(line.str());
        }
        NativeWindows(child, panel, vcl, lines);
    }
}

// How a panel is described: which controls the user works, and what a line of work tells besides
// the changes and notices.
struct DescribeOptions {
    // Buttons are clicked too (with the dialogs they open answered by the test).
    bool clickButtons = false;
    // When set, each line of work also tells how many dialogs the input opened (the count this
    // gives before and after) and what the control shows afterwards.
    std::function<std::size_t()> dialogs;
};

// The user works a control: each input's changes to the keys are recorded, then the defaults come
// back. Bars take End, Home and Right; edits "7", "-3", "x" and "999"; a check box Space; a radio
// button and a dial a click; a combo box Down and End; a button (if chosen) a click in its middle.
inline void Work(InternEffect& effect, const FakeEffectHost& host, TControl* control, TControl* panel,
                 const std::vector<std::string>& keys, const DescribeOptions& options, std::vector<std::string>& lines)
{
    if (!control->Visible() || !control->Enabled())
        return;
    const auto record = [&](const char* action, const std::function<void()>& act) {
        GParamSet before;
        effect.GetParams(before);
        const std::size_t notices = host.changedEffects.size();
        const std::size_t dialogsBefore = options.dialogs ? options.dialogs() : 0;
        act();
        std::string line = "work " + Name(control, panel) + " " + action + ":" + ParamChanges(effect, keys, before) +
                           " notices " + std::to_string(host.changedEffects.size() - notices);
        if (options.dialogs)
            line += " dialogs " + std::to_string(options.dialogs() - dialogsBefore) + " shows " + Shown(control);
        lines.push_back(line);
    };
    if (auto* bar = dynamic_cast<TTrackBar*>(control)) {
        record("end", [bar] { PressKeyOnPanelControl(bar, VK_END); });
        record("home", [bar] { PressKeyOnPanelControl(bar, VK_HOME); });
        record("right", [bar] { PressKeyOnPanelControl(bar, VK_RIGHT); });
    } else if (auto* edit = dynamic_cast<TCustomEdit*>(control)) {
        for (const char* text : {"7", "-3", "x", "999"})
            record(text, [edit, text] { TypeIntoPanelEdit(edit, text); });
    } else if (auto* check = dynamic_cast<TCheckBox*>(control)) {
        record("space", [check] { PressKeyOnPanelControl(check, VK_SPACE); });
    } else if (auto* radio = dynamic_cast<TRadioButton*>(control)) {
        record("click", [radio] { ClickPanelControlAt(radio, 6, radio->Height() / 2); });
    } else if (auto* combo = dynamic_cast<TComboBox*>(control)) {
        record("down", [combo] { PressKeyOnPanelControl(combo, VK_DOWN); });
        record("end", [combo] { PressKeyOnPanelControl(combo, VK_END); });
    } else if (auto* dial = dynamic_cast<TDirectionControl*>(control)) {
        record("click", [dial] { ClickPanelControlAt(dial, dial->Width() - 4, dial->Height() / 2); });
    } else if (auto* button = dynamic_cast<TBitBtn*>(control); button && options.clickButtons) {
        record("click", [button] { ClickPanelControlAt(button, button->Width() / 2, button->Height() / 2); });
    } else {
        return;
    }
    effect.SetDefaults();
    effect.UpdatePanel();
    PumpMessages();
}

// The lines of an effect's panel shown in the form that parent gives (asked for once the panel is
// made): its head (class, caption, size,
// the keys' values), its controls and windows (sorted by name), then what each input control
// stores, sheet by sheet.
inline std::vector<std::string> Describe(InternEffect& effect, FakeEffectHost& host,
                                         const std::function<TWinControl*()>& parent,
                                         const std::vector<std::string>& keys, const DescribeOptions& options)
{
    host.Hear(effect);
    auto* panel = dynamic_cast<InternEffectPanel*>(effect.GetPanel());
    EXPECT_NE(panel, nullptr);
    if (!panel)
        return {};
    panel->SetParent(parent());
    panel->Show();
    effect.UpdatePanel();
    PumpMessages();
    std::vector<std::string> lines;
    std::ostringstream head;
    head << "panel " << panel->ClassName().c_str() << "|" << panel->Caption().c_str() << "|" << panel->ClientWidth()
         << "x" << panel->ClientHeight() << "|" << ParamValues(effect, keys);
    lines.push_back(head.str());

    std::vector<TControl*> controls;
    Walk(panel, controls);
    std::vector<std::string> layout;
    std::set<HWND> vcl{panel->Handle()};
    for (TControl* control : controls) {
        layout.push_back(ControlLine(control, panel));
        if (auto* win = dynamic_cast<TWinControl*>(control); win && win->HandleAllocated())
            vcl.insert(win->Handle());
    }
    NativeWindows(panel->Handle(), panel->Handle(), vcl, layout);
    std::sort(layout.begin(), layout.end());
    lines.insert(lines.end(), layout.begin(), layout.end());

    // Sheet by sheet, so that each control can take the input.
    std::vector<TControl*> order = controls;
    std::sort(order.begin(), order.end(), [panel](TControl* a, TControl* b) { return Name(a, panel) < Name(b, panel); });
    std::vector<TTabSheet*> sheets{nullptr};
    for (TControl* control : order)
        if (auto* sheet = dynamic_cast<TTabSheet*>(control))
            sheets.push_back(sheet);
    for (TTabSheet* sheet : sheets) {
        if (sheet) {
            sheet->PageControl()->SetActivePage(sheet);
            PumpMessages();
        }
        for (TControl* control : order) {
            TControl* up = control->Parent();
            while (up && !dynamic_cast<TTabSheet*>(up))
                up = up->Parent();
            if (up == sheet)
                Work(effect, host, control, panel, keys, options, lines);
        }
    }
    return lines;
}

// The lines against the fixture's (its empty lines skipped), line by line. With the environment
// variable writeTo names set, the lines are also written to the file it names, to renew the
// fixture by hand.
inline void ExpectFixtureLines(const std::vector<std::string>& lines, const char* fixture, const char* writeTo)
{
    if (const char* out = std::getenv(writeTo)) {
        std::ofstream file(out);
        for (const std::string& line : lines)
            file << line << "\n";
    }
    std::vector<std::string> expected;
    std::istringstream text(fixture);
    for (std::string line; std::getline(text, line);)
        if (!line.empty())
            expected.push_back(line);
    EXPECT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < std::min(lines.size(), expected.size()); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
}

} // namespace panelrows
