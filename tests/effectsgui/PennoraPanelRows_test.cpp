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

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "effects/FxPennora.h"
#include "effectpanels/PennoraPanel.h"
#include "kit/TEditDlg.h"
#include "libs/GCL/GResource.h"
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPath.h"
#include "tests/effectsgui/EffectPanelTestSupport.h"
#include "tests/effectsgui/PanelRowsDescription.h"
#include "tests/effectsgui/PennoraFixtureFiles.h"
#include "tests/effectsgui/PennoraPanelRowsFixture.h"

namespace {

namespace fs = std::filesystem;

// The panel with the program's strings on a program folder with two brushes, two papers and a
// preset, the colour dialog answering a fixed colour, every other dialog cancelled or answered No.
class PennoraPanelRowsTest : public EffectPanelTest<RegisterPennoraPanel, UnregisterPennoraPanel, 440> {
protected:
    void SetUp() override
    {
        EffectPanelTest::SetUp();
        m_root = fs::temp_directory_path() / "pennora_panel_rows_test";
        fs::remove_all(m_root);
        const fs::path fx = m_root / "prog" / "fx";
        fs::create_directories(m_root / "user");
        pennorafixture::WriteBrushesAndPapers(fx);
        // Every value away from its default, so that choosing the preset shows in each row.
        const std::vector<std::int32_t> values{1,  7,  1,  0x123456, 1,  2,  0x654321, 5,  60, 3,  11, 10, 200, 4,
                                               33, 12, 44, 5,        55, 66, 77,       88, 41, 42, 6,  99, 17};
        pennorafixture::WriteFile(fx / "pnr_presets" / "Grof",
                                  pennorafixture::PresetBytes("ander.bmp", "ruw.bmp", values));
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
        fs::remove_all(m_root);
        EffectPanelTest::TearDown();
    }

    GFileName Folder(const char* name) const
    {
        GFileName folder(lwplatform::FromHostPath((m_root / name).string()).c_str());
        folder.AddSeparator();
        return folder;
    }

    // The lines of the effect's panel (see PanelRowsDescription.h), its buttons clicked too.
    std::vector<std::string> Describe(const std::vector<std::string>& keys)
    {
        panelrows::DescribeOptions options;
        options.clickButtons = true;
        options.dialogs = [this] { return dialogs + host.colorDialogs.size(); };
        return panelrows::Describe(*effect, host, [this] { return Form(260, 440); }, keys, options);
    }

    GFileName program;
    GFileName user;
    std::size_t dialogs = 0; // open, name and question dialogs shown

private:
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

    panelrows::ExpectFixtureLines(lines, kPennoraPanelRowsFixture, "LW_PENNORA_ROWS_WRITE");
}

} // namespace
