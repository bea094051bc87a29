// The program's scanner: the main window made from the program's factories holds the scanner
// client, and the program's wiring gives that client the main window as its host.
#include "tests/app/MainFormTestSupport.h"

#include "app/ProgramWiring.h"
#include "scan/PImport.h"
#include "scan/ShellScanPorts.h"

namespace {

class ScanWiringTest : public MainFormTest {
protected:
    void TearDown() override
    {
        CloseFrames();
        form.reset();
        UnwireProgram();
        MainFormTest::TearDown();
    }
};

TEST_F(ScanWiringTest, TheProgramsMainWindowHoldsTheScannerClientAndTheWiringItsHost)
{
    WireProgram(core());
    TMainForm& f = Build(ProgramFormsFactories().mainWindow);
    EXPECT_NE(dynamic_cast<PImport*>(f.Receiver.scanner.get()), nullptr);
    LW::ScanHostPort* host = LW::GetScanHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->ScanWindow(), f.Handle());

    // The host gives the scan commands back through the main window.
    f.FindMenuItem("ScanItem")->SetEnabled(false);
    f.FindMenuItem("SelectSourceItem")->SetEnabled(false);
    host->OnScanSourceClosed();
    EXPECT_TRUE(f.FindMenuItem("ScanItem")->Enabled());
    EXPECT_TRUE(f.FindMenuItem("SelectSourceItem")->Enabled());

    // The scans are numbered from 1, whatever new pictures took their numbers before.
    f.NextUntitledNumber();
    f.NextUntitledNumber();
    EXPECT_EQ(host->NextUntitledNumber(), 1);
    EXPECT_EQ(host->NextUntitledNumber(), 2);

    UnwireProgram();
    EXPECT_EQ(LW::GetScanHost(), nullptr);
}

} // namespace
