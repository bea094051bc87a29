// The program's own brush service at start-up: made by the program's factories while the core
// starts (before the rest of the wiring), it reads "Brushes\brshs.dat" under the program folder;
// without that file the start-up shows the message and stops.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Core.h"
#include "app/ProgramWiring.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinProcess.h"
#include "tests/app/AppTestSupport.h"
#include "tools/Brush.h"
#include "tools/BrushSrv.h"
#include "tools/ToolHost.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "effects/FxClone.h"
#include "effects/EffectSrv.h"
#include "tools/ToolModeSrv.h"

namespace {

class ProgramBrushTemplates : public ProgramFolderTest {
protected:
    void TearDown() override
    {
        TheCore = m_previousCore;
        SetToolHost(nullptr);
        lwplatform::SetMessageBoxHook({});
        ProgramFolderTest::TearDown();
    }

    // Starts a core with the program's brush service as the start-up does (the core known as the
    // program's before Init); the texts of the boxes it showed.
    std::vector<std::string> Start(Core& core, bool& started)
    {
        std::vector<std::string> texts;
        lwplatform::SetMessageBoxHook([&](const lwplatform::MessageBoxRequest& r) {
            texts.push_back(r.text);
            return IDOK;
        });
        m_previousCore = TheCore;
        TheCore = &core;
        started = core.Init();
        lwplatform::SetMessageBoxHook({});
        return texts;
    }

    static CoreFactories BrushesOnly()
    {
        CoreFactories f;
        f.brushSrv = ProgramCoreFactories().brushSrv;
        return f;
    }

    Core* m_previousCore = nullptr;
};

TEST_F(ProgramBrushTemplates, TheStartUpReadsTheDeliveredTemplatesFromTheProgramFolder)
{
    namespace fs = std::filesystem;
    fs::create_directories(m_host + "/Brushes");
    fs::copy_file(fs::path(lwplatform::ProgramFolderHost()) / "Brushes" / "brshs.dat", m_host + "/Brushes/brshs.dat");
    Core core(BrushesOnly());
    bool started = false;
    EXPECT_EQ(Start(core, started), std::vector<std::string>{});
    ASSERT_TRUE(started);
    BrushSrv* brushes = core.GetBrushSrv();
    ASSERT_NE(brushes, nullptr);
    ASSERT_GE(brushes->GetTemplates().size(), 24u);
    EXPECT_EQ(brushes->GetTemplate(0)->GetName(), GString("Round"));
    EXPECT_EQ(brushes->GetTemplate(23)->GetName(), GString("Pen"));
    // The delivered templates keep their names in the file and show Dutch ones; only words the
    // two languages share show as they stand.
    EXPECT_EQ(BrushSrv::ShownName(GString("Round")), GString("Rond"));
    EXPECT_EQ(BrushSrv::ShownName(GString("Confetti")), GString("Snippers"));
    for (const auto& brush : brushes->GetTemplates()) {
        const std::string stored = brush->GetName().c_str(), shown = BrushSrv::ShownName(brush->GetName()).c_str();
        EXPECT_FALSE(shown.empty()) << stored;
        if (stored != "Airbrush" && stored != "Pen") {
            EXPECT_NE(shown, stored) << "the template " << stored << " shows its English name";
        }
    }
}

TEST_F(ProgramBrushTemplates, WithoutTheTemplateFileTheStartUpShowsTheMessageAndStops)
{
    Core core(BrushesOnly());
    bool started = true;
    EXPECT_EQ(Start(core, started), std::vector<std::string>{"Penselen\\brshs.dat niet gevonden"});
    EXPECT_FALSE(started);
    EXPECT_EQ(core.GetBrushSrv(), nullptr);
}

TEST_F(ProgramBrushTemplates, TheProgramsToolsTakeTheirBrushesAndTheCloneSourceGoesThroughTheHost)
{
    namespace fs = std::filesystem;
    fs::create_directories(m_host + "/Brushes");
    fs::copy_file(fs::path(lwplatform::ProgramFolderHost()) / "Brushes" / "brshs.dat", m_host + "/Brushes/brshs.dat");
    CoreFactories f = BrushesOnly();
    f.toolModeSrv = ProgramCoreFactories().toolModeSrv;
    Core core(f);
    bool started = false;
    EXPECT_EQ(Start(core, started), std::vector<std::string>{});
    ASSERT_TRUE(started);
    ToolModeSrv* tools = core.GetToolModeSrv();
    ASSERT_NE(tools, nullptr);
    const struct {
        ToolModeID id;
        const char* brush; // null: a tool without brush
    } expected[] = {{11, "Round"}, {12, "Pen"}, {4, nullptr}, {6, "Round"},
                    {101, "Round"}, {102, "Round"}, {103, "Round"}, {104, "Round"}};
    for (const auto& e : expected) {
        ToolMode* tool = tools->GetToolMode(e.id);
        ASSERT_NE(tool, nullptr) << int(e.id);
        EXPECT_EQ(tool->GetID(), e.id);
        EXPECT_NE(tool->GetParamsDlg(), nullptr) << int(e.id);
        auto* brush = dynamic_cast<LW::Brush*>(tool->GetBrush());
        if (!e.brush) {
            EXPECT_EQ(brush, nullptr) << int(e.id);
            continue;
        }
        ASSERT_NE(brush, nullptr) << int(e.id);
        EXPECT_EQ(brush->GetName(), GString(e.brush)) << int(e.id);
        EXPECT_NE(brush, core.GetBrushSrv()->GetTemplate(e.id == 12 ? 23 : 0)) << "a copy";
    }
    EXPECT_TRUE(tools->IsSelectionTool(4));
    EXPECT_TRUE(tools->IsSelectionTool(6));

    // The clone brush's effect takes its source and offset through the host; other effects not.
    ToolHost* host = GetToolHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->GetBrushSrv(), core.GetBrushSrv());
    LW::Picture picture(GSize(20, 10));
    FxClone clone;
    EXPECT_TRUE(host->SetCloneSource(&clone, picture.GetBackground(), GPoint(-5, 3)));
    EXPECT_EQ(clone.GetSource(), picture.GetBackground());
    EXPECT_EQ(clone.GetOffsetX(), -5);
    EXPECT_EQ(clone.GetOffsetY(), 3);
    EXPECT_TRUE(host->SetCloneSource(&clone, nullptr, GPoint(0, 0)));
    EXPECT_EQ(clone.GetSource(), nullptr);
    EffectSrv effects{GFileName("C:\\Program\\")};
    std::unique_ptr<LW::Effect> paint(effects.CreateEffect(36, -1));
    ASSERT_NE(paint, nullptr);
    EXPECT_FALSE(host->SetCloneSource(paint.get(), picture.GetBackground(), GPoint(1, 1)));
}

} // namespace
