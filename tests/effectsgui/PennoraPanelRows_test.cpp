// The painterly panel against a fixture taken from it as it stood when it was made control by
// control: every VCL control with its class, place, parent, caption, tab order, what it shows after
// the load (range, position, items, text, glyph, preview pixels), whether it is visible and
// enabled; every other child window with its class, place, text and state; and what each input
// control stores when the user works it (the parameters that change, their new values, the
// notices), with a preset in the list, the colour dialog answering a fixed colour, the open and name
// dialogs cancelled and the question before a delete answered No.
//
// LW_PENNORA_ROWS_WRITE=<file> writes the lines the panel gives now (to renew the fixture by hand).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "effects/FxPennora.h"
#include "effectpanels/PennoraPanel.h"
#include "kit/TEditDlg.h"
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
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinUser.h"
#include "resources/ProgramResources.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/document/FakeEffect.h"
#include "tests/effectsgui/PanelInput.h"
#include "tests/effectsgui/PennoraPanelRowsFixture.h"

namespace {

namespace fs = std::filesystem;

void PutLEPennoraRows(std::vector<unsigned char>& out, std::uint32_t v, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        out.push_back(static_cast<unsigned char>(v >> (8 * k)));
}

// An 8-bit grey bitmap (palette index = grey), the top row first in grey.
std::vector<unsigned char> GreyBmpPennoraRows(int w, int h, const std::vector<std::uint8_t>& grey)
{
    const int stride = (w + 3) / 4 * 4;
    std::vector<unsigned char> out{'B', 'M'};
    const std::uint32_t data = 14 + 40 + 1024;
    PutLEPennoraRows(out, data + static_cast<std::uint32_t>(stride * h), 4);
    PutLEPennoraRows(out, 0, 4);
    PutLEPennoraRows(out, data, 4);
    PutLEPennoraRows(out, 40, 4);
    PutLEPennoraRows(out, static_cast<std::uint32_t>(w), 4);
    PutLEPennoraRows(out, static_cast<std::uint32_t>(h), 4);
    PutLEPennoraRows(out, 1, 2);
    PutLEPennoraRows(out, 8, 2);
    PutLEPennoraRows(out, 0, 4);
    PutLEPennoraRows(out, static_cast<std::uint32_t>(stride * h), 4);
    PutLEPennoraRows(out, 2835, 4);
    PutLEPennoraRows(out, 2835, 4);
    PutLEPennoraRows(out, 256, 4);
    PutLEPennoraRows(out, 0, 4);
    for (std::uint32_t i = 0; i < 256; ++i)
        PutLEPennoraRows(out, i | i << 8 | i << 16, 4);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x)
            out.push_back(grey[static_cast<std::size_t>(y * w + x)]);
        for (int x = w; x < stride; ++x)
            out.push_back(0);
    }
    return out;
}

// A preset record: "PNRA", the brush and paper names in 260-byte fields, 27 integers.
std::vector<unsigned char> PresetBytesPennoraRows(const std::string& brush, const std::string& paper,
                                                  const std::vector<std::int32_t>& values)
{
    std::vector<unsigned char> out{'P', 'N', 'R', 'A'};
    for (const std::string* name : {&brush, &paper}) {
        std::vector<unsigned char> field(260, 0);
        std::memcpy(field.data(), name->data(), name->size());
        out.insert(out.end(), field.begin(), field.end());
    }
    for (std::int32_t v : values)
        PutLEPennoraRows(out, static_cast<std::uint32_t>(v), 4);
    return out;
}

void WriteFilePennoraRows(const fs::path& file, const std::vector<unsigned char>& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string EscapedPennoraRows(const std::string& text)
{
    std::string out;
    for (const char c : text)
        out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

// A value of a parameter set as text; long byte arrays as their length and a checksum.
std::string ValuePennoraRows(const GParam* param)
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
    } else if (auto* text = dynamic_cast<const GParamString*>(param)) {
        for (std::int32_t i = 0; i < text->GetCount(); ++i)
            out << (i ? "," : "") << "'" << text->GetValues()[i].c_str() << "'";
    } else {
        out << "?";
    }
    return out.str();
}

std::uint32_t GlyphSumPennoraRows(TBitmap* glyph)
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
std::string ShownPennoraRows(TControl* control)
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
        out << "combo " << EscapedPennoraRows(combo->Items()->Text().c_str()) << " at " << combo->ItemIndex() << " drop "
            << combo->DropDownCount();
    else if (auto* dial = dynamic_cast<TDirectionControl*>(control))
        out << "dial at " << dial->GetDirection();
    else if (auto* edit = dynamic_cast<TCustomEdit*>(control))
        out << "edit " << edit->Text().c_str() << " colour " << static_cast<std::int64_t>(edit->Color());
    else if (auto* button = dynamic_cast<TBitBtn*>(control))
        out << "glyph " << button->Glyph()->GetWidth() << "x" << button->Glyph()->GetHeight() << " #"
            << GlyphSumPennoraRows(button->Glyph());
    else if (auto* page = dynamic_cast<TPageControl*>(control))
        out << "pages " << page->PageCount() << " at " << page->ActivePageIndex();
    else if (auto* image = dynamic_cast<TImage*>(control))
        out << "image " << image->Picture()->Bitmap()->GetWidth() << "x" << image->Picture()->Bitmap()->GetHeight()
            << " #" << GlyphSumPennoraRows(image->Picture()->Bitmap());
    else if (auto* label = dynamic_cast<TLabel*>(control))
        out << "label" << (label->AutoSize() ? " auto" : "") << (label->Alignment() == taRightJustify ? " right" : "");
    return out.str();
}

// A control named by its class, place and parent's name: the same in both forms of a panel.
std::string NamePennoraRows(TControl* control, TControl* panel)
{
    if (!control || control == panel)
        return "panel";
    std::ostringstream out;
    out << NamePennoraRows(control->Parent(), panel) << "/" << control->ClassName().c_str();
    // A sheet's place depends on whether it is the one shown: its caption names it.
    if (dynamic_cast<TTabSheet*>(control))
        out << ":" << control->Caption().c_str();
    else
        out << "@" << control->Left() << "," << control->Top();
    return out.str();
}

void WalkPennoraRows(TWinControl* parent, std::vector<TControl*>& controls)
{
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* control = parent->Controls(i);
        controls.push_back(control);
        if (auto* win = dynamic_cast<TWinControl*>(control))
            WalkPennoraRows(win, controls);
    }
}

std::string ControlLinePennoraRows(TControl* control, TControl* panel)
{
    std::ostringstream line;
    line << NamePennoraRows(control, panel) << "|" << control->Width() << "x" << control->Height() << "|"
         << EscapedPennoraRows(control->Caption().c_str()) << "|";
    auto* win = dynamic_cast<TWinControl*>(control);
    line << "tab " << (win ? win->TabOrder() : -1) << (win && win->TabStop() ? " stop" : "") << "|"
         << (control->Visible() ? "visible" : "hidden") << (control->Enabled() ? "" : " disabled") << "|"
         << ShownPennoraRows(control);
    return line.str();
}

// The child windows below a window that no VCL control owns (the kit's controls), by class,
// place in the panel, text and state.
void NativePennoraRows(HWND parent, HWND panel, const std::set<HWND>& vcl, std::vector<std::string>& lines)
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
                 << (r.bottom - r.top) << "|" << EscapedPennoraRows(text) << "|"
                 << (IsWindowVisible(child) ? "visible" : "hidden") << (IsWindowEnabled(child) ? "" : " disabled");
            lines.push_back(line.str());
        }
        NativePennoraRows(child, panel, vcl, lines);
    }
}

class PennoraPanelRowsTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lwres::RegisterProgramResources();
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
        m_separator = DecimalSeparator;
        DecimalSeparator = '.';
        RegisterPennoraPanel();
        m_root = fs::temp_directory_path() / "pennora_panel_rows_test";
        fs::remove_all(m_root);
        const fs::path fx = m_root / "prog" / "fx";
        fs::create_directories(m_root / "user");
        std::vector<std::uint8_t> brush;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                brush.push_back(static_cast<std::uint8_t>(10 * x + 100 * y + 1));
        WriteFilePennoraRows(fx / "pnr_brushes" / "t_brush2.bmp", GreyBmpPennoraRows(5, 3, brush));
        WriteFilePennoraRows(fx / "pnr_brushes" / "ander.bmp", GreyBmpPennoraRows(2, 2, {255, 0, 0, 255}));
        WriteFilePennoraRows(fx / "pnr_paper" / "canvas.bmp", GreyBmpPennoraRows(3, 2, {1, 2, 3, 4, 5, 6}));
        WriteFilePennoraRows(fx / "pnr_paper" / "ruw.bmp", GreyBmpPennoraRows(2, 1, {200, 100}));
        // Every value away from its default, so that choosing the preset shows in each row.
        WriteFilePennoraRows(fx / "pnr_presets" / "Grof",
                             PresetBytesPennoraRows("ander.bmp", "ruw.bmp",
                                                    {1, 7, 1, 0x123456, 1, 2, 0x654321, 5, 60, 3, 11, 10, 200,
                                                     4, 33, 12, 44, 5, 55, 66, 77, 88, 41, 42, 6, 99, 17}));
        program = Folder("prog");
        user = Folder("user");
        host.colorDialogOk = true;
        host.colorAnswer = RGB(1, 2, 3);
        lwplatform::SetFileDialogHook([this](const lwplatform::FileDialogRequest&, const lwplatform::FileDialogDriver&) {
            ++dialogs;
            lwplatform::FileDialogAnswer a;
            a.kind = lwplatform::FileDialogAnswer::Kind::Cancel;
            return a;
        });
        lwplatform::test::SetModalIdleHook([this] {
            auto* dialog = dynamic_cast<TEditDlg*>(TWinControl::FindControl(GetActiveWindow()));
            if (!dialog)
                return false;
            ++dialogs;
            dialog->CancelClick(nullptr);
            return true;
        });
        m_previousBox = lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest&) {
            ++dialogs;
            return IDNO;
        });
    }
    void TearDown() override
    {
        effect.reset();
        lwplatform::SetMessageBoxHook(m_previousBox);
        lwplatform::test::SetModalIdleHook({});
        lwplatform::SetFileDialogHook({});
        UnregisterPennoraPanel();
        DecimalSeparator = m_separator;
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
            out += key + "=" + ValuePennoraRows(set.Find(key.c_str())) + ";";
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
                out += " " + key + "=" + ValuePennoraRows(b);
        }
        return out.empty() ? " nothing" : out;
    }

    // The user works a control; the changes it stores (and what the control shows after) are
    // recorded, then the defaults come back.
    void Work(TControl* control, TControl* panel, const std::vector<std::string>& keys, std::vector<std::string>& lines)
    {
        if (!control->Visible() || !control->Enabled())
            return;
        const auto record = [&](const char* action, const std::function<void()>& act) {
            GParamSet before;
            effect->GetParams(before);
            const std::size_t notices = host.changedEffects.size();
            const std::size_t dialogsBefore = dialogs + host.colorDialogs.size();
            act();
            lines.push_back("work " + NamePennoraRows(control, panel) + " " + action + ":" + Changes(keys, before) +
                            " notices " + std::to_string(host.changedEffects.size() - notices) + " dialogs " +
                            std::to_string(dialogs + host.colorDialogs.size() - dialogsBefore) + " shows " +
                            ShownPennoraRows(control));
        };
        if (auto* bar = dynamic_cast<TTrackBar*>(control)) {
            record("end", [bar] { PressKeyOnPanelControl(bar, VK_END); });
            record("home", [bar] { PressKeyOnPanelControl(bar, VK_HOME); });
            record("right", [bar] { PressKeyOnPanelControl(bar, VK_RIGHT); });
        } else if (auto* edit = dynamic_cast<TCustomEdit*>(control)) {
            for (const char* text : {"7", "-3", "x", "999"})
                record(text, [edit, text] { TypeIntoPanelEdit(edit, text); });
        } else if (auto* radio = dynamic_cast<TRadioButton*>(control)) {
            record("click", [radio] { ClickPanelControlAt(radio, 6, radio->Height() / 2); });
        } else if (auto* combo = dynamic_cast<TComboBox*>(control)) {
            record("down", [combo] { PressKeyOnPanelControl(combo, VK_DOWN); });
            record("end", [combo] { PressKeyOnPanelControl(combo, VK_END); });
        } else if (auto* button = dynamic_cast<TBitBtn*>(control)) {
            record("click", [button] { ClickPanelControlAt(button, button->Width() / 2, button->Height() / 2); });
        } else {
            return;
        }
        effect->SetDefaults();
        effect->UpdatePanel();
        PumpMessages();
    }

    // The lines of the panel: its head, its controls and windows (sorted by name), what each input
    // control stores, sheet by sheet.
    std::vector<std::string> Describe(const std::vector<std::string>& keys)
    {
        host.Hear(*effect);
        auto* panel = dynamic_cast<InternEffectPanel*>(effect->GetPanel());
        EXPECT_NE(panel, nullptr);
        if (!panel)
            return {};
        panel->SetParent(Form(260, 440));
        panel->Show();
        effect->UpdatePanel();
        PumpMessages();
        std::vector<std::string> lines;
        std::ostringstream head;
        head << "panel " << panel->ClassName().c_str() << "|" << panel->Caption().c_str() << "|"
             << panel->ClientWidth() << "x" << panel->ClientHeight() << "|" << Values(keys);
        lines.push_back(head.str());

        std::vector<TControl*> controls;
        WalkPennoraRows(panel, controls);
        std::vector<std::string> layout;
        std::set<HWND> vcl{panel->Handle()};
        for (TControl* control : controls) {
            layout.push_back(ControlLinePennoraRows(control, panel));
            if (auto* win = dynamic_cast<TWinControl*>(control); win && win->HandleAllocated())
                vcl.insert(win->Handle());
        }
        NativePennoraRows(panel->Handle(), panel->Handle(), vcl, layout);
        std::sort(layout.begin(), layout.end());
        lines.insert(lines.end(), layout.begin(), layout.end());

        std::vector<TControl*> order = controls;
        std::sort(order.begin(), order.end(),
                  [panel](TControl* a, TControl* b) { return NamePennoraRows(a, panel) < NamePennoraRows(b, panel); });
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
    GFileName program;
    GFileName user;
    std::size_t dialogs = 0; // open, name and question dialogs shown

private:
    HINSTANCE m_previousModule = nullptr;
    char m_separator = '.';
    fs::path m_root;
    lwplatform::MessageBoxHandler m_previousBox;
};

TEST_F(PennoraPanelRowsTest, PanelGivesTheControlsAndReactionsOfTheFixture)
{
    effect = std::make_unique<FxPennora>(program, user);
    const std::vector<std::string> lines =
        Describe({"UserDefined", "BrushDensity", "BgType",     "BgColor",    "BrushType", "BrushRelief", "BrushColor",
                  "MinSize",     "MaxSize",      "SizeType",   "SizeVar",    "MinOrient", "MaxOrient",   "OrientType",
                  "OrientVar",   "MinTransp",    "MaxTransp",  "TranspType", "TranspVar", "ColorHVar",   "ColorSVar",
                  "ColorBVar",   "PlaceVert",    "PlaceHorz",  "PlaceType",  "PaperRelief", "PaperThreshold", "Brush",
                  "Paper"});
    effect.reset();

    if (const char* out = std::getenv("LW_PENNORA_ROWS_WRITE")) {
        std::ofstream file(out);
        for (const std::string& line : lines)
            file << line << "\n";
    }

    std::vector<std::string> expected;
    std::istringstream fixture(kPennoraPanelRowsFixture);
    for (std::string line; std::getline(fixture, line);)
        if (!line.empty())
            expected.push_back(line);
    EXPECT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < std::min(lines.size(), expected.size()); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
}

} // namespace
