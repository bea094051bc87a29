// The program's own brush service at start-up: made by the program's factories while the core
// starts (before the rest of the wiring), it reads "Brushes\brshs.dat" under the program folder;
// without that file the start-up shows the message and stops.
#include <gtest/gtest.h>

#include <filesystem>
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
}

TEST_F(ProgramBrushTemplates, WithoutTheTemplateFileTheStartUpShowsTheMessageAndStops)
{
    Core core(BrushesOnly());
    bool started = true;
    EXPECT_EQ(Start(core, started), std::vector<std::string>{"Penselen\\brshs.dat niet gevonden"});
    EXPECT_FALSE(started);
    EXPECT_EQ(core.GetBrushSrv(), nullptr);
}

} // namespace
