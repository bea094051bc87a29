// The panels with controls of their own (tone curve, highlight, convolution) against a fixture
// taken from the panels as they stood when they were still made control by control: every VCL
// control with its class, place, parent, caption, tab order, what it shows after the load (range,
// position, items, text, glyph), whether it is visible and enabled; every other child window (the
// kit's buttons and lists) with its class, place, text and state; and what each input control
// stores when the user works it (the parameters that change, their new values, the notices).
//
// LW_SPECIAL_ROWS_WRITE=<file> writes the lines the panels give now (to renew the fixture by hand).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "effects/FxConvolution.h"
#include "effects/FxHighlight.h"
#include "effects/FxToneCurve.h"
#include "effectpanels/ConvolutionPanel.h"
#include "effectpanels/HighlightPanel.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GResource.h"
#include "platform/win32/WinPath.h"
#include "tests/effectsgui/EffectPanelTestSupport.h"
#include "tests/effectsgui/PanelRowsDescription.h"
#include "tests/effectsgui/SpecialPanelRowsFixture.h"
#include "tests/support/ProgramFolder.h"

namespace {

namespace fs = std::filesystem;

void RegisterSpecialRowsPanels()
{
    RegisterColorEffectPanels();
    RegisterHighlightPanel();
    RegisterConvolutionPanel();
}

void UnregisterSpecialRowsPanels()
{
    UnregisterConvolutionPanel();
    UnregisterHighlightPanel();
    UnregisterColorEffectPanels();
}

// The panels with the program's strings and a loader service (the highlight's bevel pictures),
// on a program folder with the delivered bevel profiles and an empty user folder.
class SpecialPanelRowsTest : public EffectPanelTest<RegisterSpecialRowsPanels, UnregisterSpecialRowsPanels, 400> {
protected:
    void SetUp() override
    {
        EffectPanelTest::SetUp();
        m_previousService = SetCurrentLoaderSrv(&m_service);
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
        SetCurrentLoaderSrv(m_previousService);
        fs::remove_all(m_root);
        EffectPanelTest::TearDown();
    }

    GFileName Folder(const char* name) const
    {
        GFileName folder(lwplatform::FromHostPath((m_root / name).string()).c_str());
        folder.AddSeparator();
        return folder;
    }

    // The lines of the effect's panel (see PanelRowsDescription.h).
    std::vector<std::string> Describe(const std::vector<std::string>& keys)
    {
        return panelrows::Describe(*effect, host, [this] { return Form(260, 400); }, keys, {});
    }

private:
    LoaderSrv m_service;
    LoaderSrv* m_previousService = nullptr;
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

    panelrows::ExpectFixtureLines(lines, kSpecialPanelRowsFixture, "LW_SPECIAL_ROWS_WRITE");
}

} // namespace
