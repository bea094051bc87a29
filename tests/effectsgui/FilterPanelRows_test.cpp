// Every filter panel built from its effect's rows against a fixture taken from the panels as they
// stood when their rows were written by hand: per control its row name, kind, place, text (string
// number, literal, colon, shown caption), the parameter it writes, tab order, range, the value it
// shows after loading the defaults and how it loads and stores. Any row that moves, loses its text,
// writes another parameter or loads otherwise shows up as a line that differs.
//
// LW_PANEL_ROWS_WRITE=<file> writes the lines the panels give now (to renew the fixture by hand).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "controls/DirectionControl.h"
#include "effects/EffectSrv.h"
#include "effects/InternEffect.h"
#include "effectpanels/FilterPanels.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/document/FakeEffect.h"
#include "tests/effectsgui/FilterPanelRowsFixture.h"
#include "tests/effectsgui/PanelRowsDescription.h"

namespace {

// The parameter-set key a row writes ("" for none).
std::string RowKeyPanelRowsFixture(const TablePanel& panel, std::size_t i)
{
    const char* key = panel.RowKey(i);
    return key ? key : "";
}

// What a control shows after the load: its position, tick, index or direction.
std::string ShownPanelRowsFixture(TControl* control)
{
    if (auto* edit = dynamic_cast<TIntEdit*>(control))
        return "edit " + std::to_string(edit->Min()) + ".." + std::to_string(edit->Max()) + " at " +
               std::to_string(edit->Position());
    if (auto* bar = dynamic_cast<TTrackBar*>(control))
        return "bar " + std::to_string(bar->Min()) + ".." + std::to_string(bar->Max()) + " at " +
               std::to_string(bar->Position()) + (bar->Orientation() == trVertical ? " vertical" : "");
    if (auto* check = dynamic_cast<TCheckBox*>(control))
        return std::string("check ") + (check->Checked() ? "on" : "off");
    if (auto* radio = dynamic_cast<TRadioButton*>(control))
        return std::string("radio ") + (radio->Checked() ? "on" : "off");
    if (auto* combo = dynamic_cast<TComboBox*>(control))
        return "combo " + std::to_string(combo->Items()->Count()) + " at " + std::to_string(combo->ItemIndex());
    if (auto* group = dynamic_cast<TRadioGroup*>(control))
        return "group " + std::to_string(group->Items()->Count()) + " at " + std::to_string(group->ItemIndex());
    if (auto* speed = dynamic_cast<TSpeedButton*>(control))
        return std::string("speed ") + std::to_string(speed->GroupIndex()) + (speed->Down() ? " down" : " up");
    if (auto* dial = dynamic_cast<TDirectionControl*>(control))
        return "dial at " + std::to_string(dial->GetDirection());
    return "";
}

// The fields of a row the fixture's lines show, whatever its kind has: its text, colon and
// alignment, scale, stored value (a colour's alpha byte, a text edit's default), edit rule and
// reload (a kind without the field shows its default).
struct ShownFieldsPanelRowsFixture {
    int text = 0;
    bool colon = false;
    bool right = false;
    int scale = 1;
    int value = 0;
    PanelEditRule rule = PanelEditRule::Modified;
    bool reloadAll = false;
};

ShownFieldsPanelRowsFixture FieldsPanelRowsFixture(const PanelRow& row)
{
    ShownFieldsPanelRowsFixture shown;
    std::visit(
        [&shown](const auto& c) {
            using K = std::decay_t<decltype(c)>;
            if constexpr (requires { c.text; })
                shown.text = c.text;
            if constexpr (std::is_same_v<K, PanelLabelControl>) {
                shown.colon = c.colon;
                shown.right = c.right;
            }
            if constexpr (requires { c.scale; })
                shown.scale = c.scale;
            if constexpr (requires { c.value; })
                shown.value = c.value;
            if constexpr (std::is_same_v<K, PanelColorControl>) {
                shown.value = c.alpha;
                shown.reloadAll = c.reloadAll;
            }
            if constexpr (std::is_same_v<K, PanelTextEditControl>)
                shown.value = c.def;
            if constexpr (std::is_same_v<K, PanelIntEditControl>)
                shown.rule = c.rule;
        },
        row.control);
    return shown;
}

std::string LinePanelRowsFixture(const TablePanel& panel, std::size_t i)
{
    const PanelRow& row = panel.Spec().rows[i];
    const ShownFieldsPanelRowsFixture fields = FieldsPanelRowsFixture(row);
    TControl* control = panel.ControlAt(i);
    std::ostringstream line;
    line << panel.ClassName().c_str() << "|" << row.name << "|" << static_cast<int>(row.Kind()) << "|";
    if (control) {
        line << control->Left() << "," << control->Top() << "," << control->Width() << "," << control->Height();
        line << "|in ";
        for (std::size_t j = 0; j < panel.Spec().rows.size(); ++j)
            if (panel.ControlAt(j) && panel.ControlAt(j) == control->Parent())
                line << panel.Spec().rows[j].name;
        line << "|" << control->Caption().c_str();
        auto* win = dynamic_cast<TWinControl*>(control);
        line << "|tab " << (win ? win->TabOrder() : -1);
        line << "|" << ShownPanelRowsFixture(control);
    }
    line << "|text " << fields.text << (fields.colon ? " colon" : "") << (fields.right ? " right" : "");
    line << "|key " << RowKeyPanelRowsFixture(panel, i);
    int min = 0, max = 0;
    panel.RowRange(i, min, max);
    line << "|range " << min << ".." << max << "|scale " << fields.scale << "|value " << fields.value;
    line << "|" << (row.Loaded() ? "loaded" : "follows") << (fields.rule == PanelEditRule::EveryChange ? " every" : "")
         << (fields.reloadAll ? " reloadall" : "");
    // A caption of several lines stays on the fixture's one line.
    return panelrows::OneLine(line.str());
}

class FilterPanelRowsTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lwres::RegisterProgramResources();
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
        RegisterFilterPanels();
        m_folder = std::filesystem::temp_directory_path() / "filter_panel_rows_test";
        std::filesystem::create_directories(m_folder);
        srv = std::make_unique<EffectSrv>(GFileName(("Z:" + m_folder.string() + "/").c_str()));
    }
    void TearDown() override
    {
        effect.reset();
        srv.reset();
        UnregisterFilterPanels();
        GclUninitialize();
        GclInitialize(m_previousModule);
        std::filesystem::remove_all(m_folder);
        KitTest::TearDown();
    }

    FakeEffectHost host;
    std::unique_ptr<EffectSrv> srv;
    std::unique_ptr<LW::Effect> effect;

private:
    HINSTANCE m_previousModule = nullptr;
    std::filesystem::path m_folder;
};

TEST_F(FilterPanelRowsTest, EveryPanelGivesTheControlsOfTheFixture)
{
    std::vector<std::string> lines;
    for (const EffectId id : FilterPanelEffects()) {
        effect.reset();
        effect.reset(srv->CreateEffect(id, -1));
        ASSERT_NE(effect, nullptr) << int(id);
        auto* panel = dynamic_cast<TablePanel*>(effect->GetPanel());
        ASSERT_NE(panel, nullptr) << int(id);
        panel->SetParent(Form(260, 400));
        panel->Show();
        effect->UpdatePanel();
        PumpMessages();
        std::ostringstream head;
        head << "effect " << static_cast<int>(id) << "|" << panel->ClassName().c_str() << "|" << panel->Caption().c_str() << "|"
             << panel->ClientWidth() << "x" << panel->ClientHeight() << "|rows " << panel->Spec().rows.size();
        lines.push_back(head.str());
        for (std::size_t i = 0; i < panel->Spec().rows.size(); ++i)
            lines.push_back(LinePanelRowsFixture(*panel, i));
    }

    panelrows::ExpectFixtureLines(lines, kFilterPanelRowsFixture, "LW_PANEL_ROWS_WRITE");
}

} // namespace
