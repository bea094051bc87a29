// The program's scanner: the main window made from the program's factories holds the scanner
// client, and the program's wiring gives that client the main window as its host, whose scans are
// unsaved work.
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

    // A scan shown in a window is unsaved work, as a capture is: closing it asks first.
    auto* scan = new LW::Picture(GSize(40, 30));
    ASSERT_TRUE(host->AddPictureWindow(scan));
    EXPECT_TRUE(scan->IsModified());

    UnwireProgram();
    EXPECT_EQ(LW::GetScanHost(), nullptr);
}

} // namespace
