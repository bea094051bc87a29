// The panels with controls of their own (tone curve, highlight, convolution) against a fixture
// taken from the panels as they stood when they were still made control by control: every VCL
// control with its class, place, parent, caption, tab order, what it shows after the load (range,
// position, items, text, glyph), whether it is visible and enabled; every other child window (the
// kit's buttons and lists) with its class, place, text and state; and what each input control
// stores when the user works it (the parameters that change, their new values, the notices).
//
// LW_SPECIAL_ROWS_WRITE=<file> writes the lines the panels give now (to renew the fixture by hand).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "controls/DirectionControl.h"
#include "effects/FxConvolution.h"
#include "effects/FxHighlight.h"
#include "effects/FxToneCurve.h"
#include "effectpanels/ColorEffectPanels.h"
#include "effectpanels/ConvolutionPanel.h"
#include "effectpanels/HighlightPanel.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GParam.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinUser.h"
#include "resources/ProgramResources.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/document/FakeEffect.h"
#include "tests/effectsgui/PanelInput.h"
#include "tests/effectsgui/SpecialPanelRowsFixture.h"
#include "tests/support/ProgramFolder.h"

namespace {

namespace fs = std::filesystem;

std::string EscapedSpecialRows(const std::string& text)
{
    std::string out;
    for (const char c : text)
        out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

// A value of a parameter set as text; long byte arrays as their length and a checksum.
std::string ValueSpecialRows(const GParam* param)
{
    if (!param)
        return "-";
    std::ostringstream out;
    auto list = [&out](const auto* values, std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i)
            out << (i ? "," : "") << values[i];
    };
    if (auto* v = dynamic_cast<const GParamUChar*>(param)) {
        std::uint32_t sum = 2166136261u;
        for (std::int32_t i = 0; i < v->GetCount(); ++i)
            sum = (sum ^ v->GetValues()[i]) * 16777619u;
        out << "bytes " << v->GetCount() << " #" << sum;
    } else if (auto* i = dynamic_cast<const GParamInt*>(param)) {
        list(i->GetValues(), i->GetCount());
    } else if (auto* u = dynamic_cast<const GParamUInt*>(param)) {
        list(u->GetValues(), u->GetCount());
    } else if (auto* f = dynamic_cast<const GParamFloat*>(param)) {
        list(f->GetValues(), f->GetCount());
    } else if (auto* b = dynamic_cast<const GParamBool*>(param)) {
        list(b->GetValues(), b->GetCount());
    } else {
        out << "?";
    }
    return out.str();
}

std::uint32_t GlyphSumSpecialRows(TBitmap* glyph)
{
    std::uint32_t sum = 2166136261u;
    if (!glyph)
        return 0;
    for (int y = 0; y < glyph->GetHeight(); ++y)
        for (int x = 0; x < glyph->GetWidth(); ++x)
            sum = (sum ^ static_cast<std::uint32_t>(glyph->Canvas()->Pixel(x, y))) * 16777619u;
    return sum;
}

// What a control shows: range and position, items, text, glyph.
std::string ShownSpecialRows(TControl* control)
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
        out << "combo " << EscapedSpecialRows(combo->Items()->Text().c_str()) << " at " << combo->ItemIndex() << " drop "
            << combo->DropDownCount();
    else if (auto* dial = dynamic_cast<TDirectionControl*>(control))
        out << "dial at " << dial->GetDirection();
    else if (auto* edit = dynamic_cast<TCustomEdit*>(control))
        out << "edit " << edit->Text().c_str() << " colour " << static_cast<std::int64_t>(edit->Color());
    else if (auto* button = dynamic_cast<TBitBtn*>(control))
        out << "glyph " << button->Glyph()->GetWidth() << "x" << button->Glyph()->GetHeight() << " #"
            << GlyphSumSpecialRows(button->Glyph());
    else if (auto* page = dynamic_cast<TPageControl*>(control))
        out << "pages " << page->PageCount() << " at " << page->ActivePageIndex();
    else if (auto* label = dynamic_cast<TLabel*>(control))
        out << "label" << (label->AutoSize() ? " auto" : "") << (label->Alignment() == taRightJustify ? " right" : "");
    return out.str();
}

// A control named by its class, place and parent's name: the same in both forms of a panel.
std::string NameSpecialRows(TControl* control, TControl* panel)
{
    if (!control || control == panel)
        return "panel";
    std::ostringstream out;
    out << NameSpecialRows(control->Parent(), panel) << "/" << control->ClassName().c_str();
    // A sheet's place depends on whether it is the one shown: its caption names it.
    if (dynamic_cast<TTabSheet*>(control))
        out << ":" << control->Caption().c_str();
    else
        out << "@" << control->Left() << "," << control->Top();
    return out.str();
}

void WalkSpecialRows(TWinControl* parent, std::vector<TControl*>& controls)
{
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* control = parent->Controls(i);
        controls.push_back(control);
        if (auto* win = dynamic_cast<TWinControl*>(control))
            WalkSpecialRows(win, controls);
    }
}

std::string ControlLineSpecialRows(TControl* control, TControl* panel)
{
    std::ostringstream line;
    line << NameSpecialRows(control, panel) << "|" << control->Width() << "x" << control->Height() << "|"
         << EscapedSpecialRows(control->Caption().c_str()) << "|";
    auto* win = dynamic_cast<TWinControl*>(control);
    line << "tab " << (win ? win->TabOrder() : -1) << (win && win->TabStop() ? " stop" : "") << "|"
         << (control->Visible() ? "visible" : "hidden") << (control->Enabled() ? "" : " disabled") << "|"
         << ShownSpecialRows(control);
    return line.str();
}

// The child windows below a window that no VCL control owns (the kit's controls), by class,
// place in the panel, text and state.
void NativeSpecialRows(HWND parent, HWND panel, const std::set<HWND>& vcl, std::vector<std::string>& lines)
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
                 << (r.bottom - r.top) << "|" << EscapedSpecialRows(text) << "|"
                 << (IsWindowVisible(child) ? "visible" : "hidden") << (IsWindowEnabled(child) ? "" : " disabled");
            lines.push_back(line.str());
        }
        NativeSpecialRows(child, panel, vcl, lines);
    }
}

class SpecialPanelRowsTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lwres::RegisterProgramResources();
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
        m_previousService = SetCurrentLoaderSrv(&m_service);
        m_separator = DecimalSeparator;
        DecimalSeparator = '.';
        RegisterColorEffectPanels();
        RegisterHighlightPanel();
        RegisterConvolutionPanel();
        m_root = fs::temp_directory_path() / "special_panel_rows_test";
        fs::remove_all(m_root);
        fs::create_directories(m_root / "prog" / "fx");
        fs::create_directories(m_root / "user");
        const fs::path built = fs::path(lwtest::BuiltProgramFolderHost()) / "fx";
        for (int i = 0; i < 7; ++i) {
            const std::string name = "bevel_profile_" + std::to_string(i) + ".bmp";
            fs::copy_file(built / name, m_root / "prog" / "fx" / name);
        }
    }
    void TearDown() override
    {
        effect.reset();
        UnregisterConvolutionPanel();
        UnregisterHighlightPanel();
        UnregisterColorEffectPanels();
        DecimalSeparator = m_separator;
        SetCurrentLoaderSrv(m_previousService);
        GclUninitialize();
        GclInitialize(m_previousModule);
        fs::remove_all(m_root);
        KitTest::TearDown();
    }

    GFileName Folder(const char* name) const
    {
        GFileName folder(lwplatform::FromHostPath((m_root / name).string()).c_str());
        folder.AddSeparator();
        return folder;
    }

    std::string Values(const std::vector<std::string>& keys) const
    {
        GParamSet set;
        effect->GetParams(set);
        std::string out;
        for (const std::string& key : keys)
            out += key + "=" + ValueSpecialRows(set.Find(key.c_str())) + ";";
        return out;
    }

    // The keys whose values differ, with their new values.
    std::string Changes(const std::vector<std::string>& keys, const GParamSet& before) const
    {
        GParamSet after;
        effect->GetParams(after);
        std::string out;
        for (const std::string& key : keys) {
            const GParam* a = before.Find(key.c_str());
            const GParam* b = after.Find(key.c_str());
            if (!a || !b || !a->IsEqual(*b))
                out += " " + key + "=" + ValueSpecialRows(b);
        }
        return out.empty() ? " nothing" : out;
    }

    // The user works a control; the changes it stores are recorded, then the defaults come back.
    void Work(TControl* control, TControl* panel, const std::vector<std::string>& keys, std::vector<std::string>& lines)
    {
        if (!control->Visible() || !control->Enabled())
            return;
        const auto record = [&](const char* action, const std::function<void()>& act) {
            GParamSet before;
            effect->GetParams(before);
            const std::size_t notices = host.changedEffects.size();
            act();
            lines.push_back("work " + NameSpecialRows(control, panel) + " " + action + ":" + Changes(keys, before) +
                            " notices " + std::to_string(host.changedEffects.size() - notices));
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
        } else if (auto* combo = dynamic_cast<TComboBox*>(control)) {
            record("down", [combo] { PressKeyOnPanelControl(combo, VK_DOWN); });
            record("end", [combo] { PressKeyOnPanelControl(combo, VK_END); });
        } else if (auto* dial = dynamic_cast<TDirectionControl*>(control)) {
            record("click", [dial] { ClickPanelControlAt(dial, dial->Width() - 4, dial->Height() / 2); });
        } else {
            return;
        }
        effect->SetDefaults();
        effect->UpdatePanel();
        PumpMessages();
    }

    // The lines of one panel: its head, its controls and windows (sorted by name), what each input
    // control stores, sheet by sheet.
    std::vector<std::string> Describe(const std::vector<std::string>& keys)
    {
        host.Hear(*effect);
        auto* panel = dynamic_cast<InternEffectPanel*>(effect->GetPanel());
        EXPECT_NE(panel, nullptr);
        if (!panel)
            return {};
        panel->SetParent(Form(260, 400));
        panel->Show();
        effect->UpdatePanel();
        PumpMessages();
        std::vector<std::string> lines;
        std::ostringstream head;
        head << "panel " << panel->ClassName().c_str() << "|" << panel->Caption().c_str() << "|"
             << panel->ClientWidth() << "x" << panel->ClientHeight() << "|" << Values(keys);
        lines.push_back(head.str());

        std::vector<TControl*> controls;
        WalkSpecialRows(panel, controls);
        std::vector<std::string> layout;
        std::set<HWND> vcl{panel->Handle()};
        for (TControl* control : controls) {
            layout.push_back(ControlLineSpecialRows(control, panel));
            if (auto* win = dynamic_cast<TWinControl*>(control); win && win->HandleAllocated())
                vcl.insert(win->Handle());
        }
        NativeSpecialRows(panel->Handle(), panel->Handle(), vcl, layout);
        std::sort(layout.begin(), layout.end());
        lines.insert(lines.end(), layout.begin(), layout.end());

        // Sheet by sheet, so that each control can take the input.
        std::vector<TControl*> order = controls;
        std::sort(order.begin(), order.end(),
                  [panel](TControl* a, TControl* b) { return NameSpecialRows(a, panel) < NameSpecialRows(b, panel); });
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
                    Work(control, panel, keys, lines);
            }
        }
        return lines;
    }

    FakeEffectHost host;
    std::unique_ptr<InternEffect> effect;

private:
    HINSTANCE m_previousModule = nullptr;
    LoaderSrv m_service;
    LoaderSrv* m_previousService = nullptr;
    char m_separator = '.';
    fs::path m_root;
};

TEST_F(SpecialPanelRowsTest, EveryPanelGivesTheControlsAndReactionsOfTheFixture)
{
    std::vector<std::string> lines;
    const auto add = [&lines](const std::vector<std::string>& more) { lines.insert(lines.end(), more.begin(), more.end()); };

    effect = std::make_unique<FxToneCurve>();
    add(Describe({"Mode", "Data"}));
    effect.reset();
    effect = std::make_unique<FxConvolution>(Folder("user"));
    add(Describe({"Kernel", "Divisor", "Bias"}));
    effect.reset();
    effect = std::make_unique<FxHighlight>(Folder("prog"), Folder("user"));
    add(Describe({"Direction", "BevelW", "Depth", "EnvLight", "Smooth", "Glanz", "Inclination", "Metal", "Color",
                  "BevelNr", "Edge", "Userdefined"}));
    effect.reset();

    if (const char* out = std::getenv("LW_SPECIAL_ROWS_WRITE")) {
        std::ofstream file(out);
        for (const std::string& line : lines)
            file << line << "\n";
    }

    std::vector<std::string> expected;
    std::istringstream fixture(kSpecialPanelRowsFixture);
    for (std::string line; std::getline(fixture, line);)
        if (!line.empty())
            expected.push_back(line);
    EXPECT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < std::min(lines.size(), expected.size()); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
}

} // namespace
