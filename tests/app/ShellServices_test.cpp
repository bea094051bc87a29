/*
 * Checks that calls made by the document, kit and image loading layers arrive at the program's
 * settings and its Core once the shell services are installed. The fixture builds a Core with a
 * session service and a usage log, installs the services on it and takes them out again
 * afterwards. The tests then call the lower layers' own access functions and compare the outcome
 * with Config or the Core. Blocking questions are answered from within, by an idle script for the
 * colour dialog and a hook for the message box.
 */
#include "app/ShellServices.h"

#include <memory>

#include "app/Core.h"
#include "app/UserLogSrv.h"
#include "document/EffectHost.h"
#include "document/SessionSrv.h"
#include "document/ShellServices.h"
#include "imageio/LoaderServices.h"
#include "kit/DisplayGamma.h"
#include "kit/GcButton.h"
#include "kit/KitShellServices.h"
#include "kit/TMyColorDialog.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win32/WinMessageBox.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/IdleScript.h"

namespace {

class ShellServicesTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        CoreFactories f;
        f.sessionSrv = [] { return new LW::SessionSrv(); };
        f.userLogSrv = [](const GFileName& folder) { return new UserLogSrv(folder); };
        m_core = std::make_unique<Core>(f);
        ASSERT_TRUE(m_core->Init());
        InstallShellServices(*m_core);
    }
    void TearDown() override
    {
        // Comes before the core is destroyed, since the services were installed on that object and
        // would otherwise be left referring to it.
        UninstallShellServices();
        m_core.reset();
        ProgramFolderTest::TearDown();
    }
    std::unique_ptr<Core> m_core;
};

TEST_F(ShellServicesTest, TheLowerLayersReachTheSettingsAndTheCore)
{
    Config.foregroundColor = GColor(1, 2, 3, 255);
    // ToRGB puts red in the highest of the three bytes, so (1, 2, 3) reads 0x010203.
    EXPECT_EQ(LW::HostForegroundColor().ToRGB(), 0x010203u);
    LW::HostSetForegroundColor(GColor(9, 8, 7, 255));
    EXPECT_EQ(Config.foregroundColor.ToRGB(), 0x090807u);
    EXPECT_FALSE(LW::HostEffectSessionActive());
    EXPECT_EQ(LW::HostPickGradient(), nullptr);

    EXPECT_EQ(LW::GetPictureShell()->GetSessionSrv(), m_core->GetSessionSrv());
    LW::GetModalSessionShell()->CountUsage("FxApplied006");
    EXPECT_EQ(m_core->GetUserLogSrv()->Get("FxApplied006"), 1);
    GetLoaderShell()->CountUsage("OpenedImages");
    EXPECT_EQ(m_core->GetUserLogSrv()->Get("OpenedImages"), 1);
    EXPECT_EQ(GetLoaderShell()->GetProgramFolder(), m_folder);

    Config.panelColor = GColor(10, 20, 30, 255);
    EXPECT_EQ(GetPanelColor().ToRGB(), 0x0A141Eu);
    auto* panel = new TPanel(nullptr);
    m_core->SetParkingPanel(panel);
    EXPECT_EQ(GetParkingPanel(), panel);
}

TEST_F(ShellServicesTest, PickColorRunsTheColourDialogAndAnswersItsColourOrACancel)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        lwtest::IdleScript script;
        std::uint32_t preset = 0;
        bool seen = false;
        std::uint32_t picked = 0;
        // Queued before HostPickColor, which does not return until the dialog closes. If the
        // active window is not the colour dialog, seen stays false and the check after the call
        // reports it.
        script.Then([&] {
            auto* dialog = dynamic_cast<TMyColorDialog*>(TWinControl::FindControl(GetActiveWindow()));
            if (!dialog)
                return;
            seen = true;
            preset = dialog->CurrentColor;
            // The user's pick: a swatch's colour, then OK or Cancel.
            dialog->TakeColorFrom(dialog->GetSwatch(3));
            picked = dialog->CurrentColor & 0xFFFFFFu;
            GcButton* button = ok ? dialog->GetOkButton() : dialog->GetCancelButton();
            const GPoint centre(button->GetWidth() / 2, button->GetHeight() / 2);
            button->MouseDown(ssLeft, centre);
            button->MouseUp(TShiftState(), centre);
        });
        // The 7 is a marker: after a cancel it must still be there, showing that the output was
        // left untouched.
        std::uint32_t chosen = 7;
        EXPECT_EQ(LW::HostPickColor(0x00332211u, chosen), ok);
        EXPECT_TRUE(seen);
        EXPECT_EQ(preset, 0x00332211u);
        EXPECT_NE(picked, 0x00332211u);
        EXPECT_EQ(chosen, ok ? picked : 7u);
    }
}

TEST_F(ShellServicesTest, TheDisplayTablesFollowTheGammaSettings)
{
    Config.gamma = DisplayGammaSettings{true, 2.0, 2.0, 2.0};
    InitDisplayGamma();
    EXPECT_EQ(LW::HostDisplayTables(), GetDisplayGammaTables());
    // The exact value is about 127.75, so the entry is cut down and not rounded.
    EXPECT_EQ(GetDisplayGammaTables()[64], 127) << "255 x (64 / 255) ^ 0.5";
    // No InitDisplayGamma follows the reset, so the reset has to bring the tables up to date
    // itself.
    ResetProgramSettings();
    EXPECT_EQ(GetDisplayGammaTables()[64], 64);
}

TEST_F(ShellServicesTest, TheClosingQuestionIsAWarningWithThreeAnswers)
{
    const struct {
        int button;
        LW::QuestionAnswer answer;
    } cases[] = {{IDYES, LW::QuestionAnswer::Yes}, {IDNO, LW::QuestionAnswer::No}, {IDCANCEL, LW::QuestionAnswer::Cancel}};
    for (const auto& c : cases) {
        UINT type = 0;
        const auto previous = lwplatform::SetMessageBoxHook([&](const lwplatform::MessageBoxRequest& r) {
            type = r.type;
            return c.button;
        });
        EXPECT_EQ(LW::GetPictureShell()->AskYesNoCancel("Opslaan?"), c.answer);
        lwplatform::SetMessageBoxHook(previous);
        // The low four bits of the type hold the button set and the next four the icon, so each
        // mask picks out one of them.
        EXPECT_EQ(type & 0x0Fu, static_cast<UINT>(MB_YESNOCANCEL));
        EXPECT_EQ(type & 0xF0u, static_cast<UINT>(MB_ICONWARNING));
    }
}

TEST_F(ShellServicesTest, UninstallingLeavesTheLayersOnTheirOwn)
{
    // TearDown uninstalls once more, so a second call has to be harmless.
    UninstallShellServices();
    EXPECT_EQ(LW::GetEffectHost(), nullptr);
    EXPECT_EQ(LW::GetPictureShell(), nullptr);
    EXPECT_EQ(GetLoaderShell(), nullptr);
    EXPECT_EQ(GetPanelColor().ToRGB(), 0xEBECEEu);
}

} // namespace
