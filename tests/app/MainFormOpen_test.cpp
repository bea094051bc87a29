// Picture windows opened by the main window: the window of a file found whatever the case, a new
// window with its callbacks, its size in the frame panel and the object manager for layered
// pictures.
#include "tests/app/MainFormTestSupport.h"

#include "app/Config.h"
#include "document/Object.h"
#include "kit/GcForm.h"
#include "libs/GCL/GSystem.h"

namespace {

using MainFormOpenTest = MainFormTest;

TEST_F(MainFormOpenTest, TheWindowOfAFileIsFoundIgnoringCase)
{
    TMainForm& f = BuildShown();
    auto* picture = new LW::Picture(GSize(100, 80));
    picture->SetFileName("C:\\Fotos\\Urlaub.JPG");
    TPicFrame* frame = OpenFrame(f, picture, GRect(5, 5, 205, 160));
    EXPECT_EQ(f.FindFrameOfFile("c:\\fotos\\urlaub.jpg"), frame);
    EXPECT_EQ(f.FindFrameOfFile("c:\\fotos\\urlaub.png"), nullptr);
}

TEST_F(MainFormOpenTest, ANewWindowTakesThePictureWithItsCallbacksAndFitsThePanel)
{
    const bool savedAutoSize = Config.autoSize;
    TMainForm& f = BuildShown();
    if (f.PicBrowserHost->IsVisible())
        f.PicBrowserTwMIClick();
    const GSize panel = f.GetFramePanelSize();
    ASSERT_GT(panel.cx, 300);

    const struct {
        const char* name;
        bool autoSize;
        GSize size;
        bool zoomOne;
    } cases[] = {
        {"small, AutoSize on", true, GSize(120, 90), true},
        {"large, AutoSize on", true, GSize(panel.cx * 3, panel.cy * 2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config.autoSize = c.autoSize;
        auto* picture = new LW::Picture(c.size);
        TPicFrame* frame = f.AddPictureWindow(picture);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetPicture(), picture);
        EXPECT_EQ(f.FramePanel->FindFrame(picture), frame);
        if (c.zoomOne) {
            EXPECT_DOUBLE_EQ(frame->GetZoom(), 1.0);
        } else {
            EXPECT_LT(frame->GetZoom(), 0.5);
            EXPECT_LE(frame->GetWidth(), panel.cx);
            EXPECT_LE(frame->GetHeight(), panel.cy);
        }
        // The change callback reaches the main window: a second layer opens the object manager.
        ASSERT_TRUE(picture->AddLayer(new LW::Object(GPoint(0, 0), GSize(10, 10), picture), true, 0, 0, -1));
        f.FramePanel->ActivateFrame(frame);
        EXPECT_TRUE(f.ObjectManagerHost->IsVisible());
        f.ObjectManagerHost->SetVisible(false);
        f.AutoShowObjectManager = true;
        delete frame;
    }
    EXPECT_EQ(Counted("OpenImageWinCount001"), 2);
    Config.autoSize = savedAutoSize;
}

TEST_F(MainFormOpenTest, APictureThatCannotBePreparedStaysWithTheCaller)
{
    TMainForm& f = BuildShown();
    LW::Picture picture(GSize(50, 40));
    ASSERT_TRUE(picture.PushDefaultModalSession());
    // A second default session cannot be pushed.
    EXPECT_EQ(f.AddPictureWindow(&picture), nullptr);
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 0);
    EXPECT_EQ(Counted("OpenImageWinCount001"), 0);
}

} // namespace

namespace {

TEST_F(MainFormOpenTest, AMissingFileIsReportedInQuotesAndAnOpenOneIsOnlyRaised)
{
    TMainForm& f = BuildShown();
    auto* picture = new LW::Picture(GSize(100, 80));
    picture->SetFileName("C:\\Fotos\\Urlaub.JPG");
    TPicFrame* frame = OpenFrame(f, picture, GRect(5, 5, 205, 160));
    m_messages.clear();
    EXPECT_EQ(f.OpenPictureFile("c:\\fotos\\URLAUB.jpg"), frame);
    EXPECT_TRUE(m_messages.empty());

    EXPECT_EQ(f.OpenPictureFile("C:\\nirgends\\weg.jpg"), nullptr);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("\"" + lwplatform::DisplayPath("C:\\nirgends\\weg.jpg") + "\""), std::string::npos)
        << m_messages[0];
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 1);
    EXPECT_EQ(Counted("OpenedImages"), 0);
}

} // namespace

// ---- New pictures, File > Open, captures: with the load service ----

#include "app/DialogMemory.h"
#include "app/NewDialog.h"
#include "browser/ShellBrowserPorts.h"
#include "controls/OpenDialogEx.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "platform/win32/WinModal.h"
#include "tests/app/ShellWindowTestSupport.h"
#include "platform/win32/WinPath.h"

namespace {

class MainFormFilesTest : public MainFormTest {
protected:
    void AddFactories(CoreFactories& f) override { f.loaderSrv = [] { return new LoaderSrv(); }; }
    void TearDown() override
    {
        lwplatform::test::SetModalIdleHook({});
        MainFormTest::TearDown();
    }

    LoaderSrv& Loader() { return *core().GetLoaderSrv(); }
    // A small picture written in the format into the program folder; its Windows-form path.
    std::string WritePicture(const std::string& name, GImageFormat format)
    {
        LW::Picture picture(GSize(24, 16));
        picture.GetLayer(0)->GetPixMap()->Fill(GColor(200, 40, 10, 255));
        const std::string path = std::string(m_folder.c_str()) + name;
        EXPECT_EQ(Loader().Save(GFileName(path.c_str()), picture, format, nullptr), 0);
        return path;
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_host))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Answers the new-picture dialog with OK on its remembered values.
void ConfirmNewDialogOfFiles(HWND active)
{
    if (auto* dialog = dynamic_cast<TNewDialog*>(TWinControl::FindControl(active)))
        dialog->OkClick();
}

TEST_F(MainFormFilesTest, NewMakesAPaperColouredPictureOrReportsTheMissingMemory)
{
    TMainForm& f = BuildShown();
    NewPictureMemory& values = RememberedDialogValues().newPicture;
    values.width = 120;
    values.height = 90;
    values.dpiX = 150;
    values.dpiY = 300;
    values.paperColor = 0x336699;
    {
        FormModalStep ok(ConfirmNewDialogOfFiles);
        f.FileNew1Execute();
        ASSERT_TRUE(ok.Ran());
    }
    ASSERT_EQ(f.FramePanel->GetFrameCount(), 1);
    LW::Picture* picture = f.FramePanel->GetFrames()[0]->GetPicture();
    EXPECT_EQ(std::string(picture->GetFileName().c_str()), "Naamloos1");
    EXPECT_EQ(picture->GetSize(), GSize(120, 90));
    EXPECT_DOUBLE_EQ(picture->GetXResolution(), 150);
    EXPECT_DOUBLE_EQ(picture->GetYResolution(), 300);
    const GColor paper = picture->GetLayer(0)->GetPixMap()->GetPixelColor(GPoint(5, 5));
    EXPECT_EQ(paper.red >> 8, 0x33);
    EXPECT_EQ(paper.green >> 8, 0x66);
    EXPECT_EQ(paper.blue >> 8, 0x99);
    EXPECT_EQ(paper.alpha >> 8, 255);
    EXPECT_EQ(Counted("CreatedImages"), 1);

    // Four bytes a pixel exceed what one block can hold.
    values.width = 32000;
    values.height = 17000;
    m_messages.clear();
    {
        FormModalStep ok(ConfirmNewDialogOfFiles);
        f.FileNew1Execute();
    }
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "Voor de gewenste operatie te weinig geheugen beschikbaar!");
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 1);
    EXPECT_EQ(Counted("CreatedImages"), 1);
}

// The recent-files entries of a window that starts with a list in its settings, and of the same
// window after it opened and lost files: an entry opens its picture or raises the window that
// shows it; an entry whose file is gone says so by name and leaves the list, the later entries
// moving up.
TEST_F(MainFormFilesTest, RecentEntriesOpenTheirPictureOrReportTheMissingFileByName)
{
    const std::string eins = WritePicture("eins.bmp", ImageFormatBMP);
    const std::string zwei = WritePicture("zwei.png", ImageFormatPNG);
    const std::string weg = std::string(m_folder.c_str()) + "weg.bmp";
    WriteSettings("[Form]\nInitMax=0\n[RecentFiles]\nRecentFilesNumber=10\nFile1=" + zwei + "\nFile2=" + eins + "\n");
    TMainForm& f = Build();
    f.SetBounds(0, 0, 1280, 800);
    ASSERT_TRUE(f.AfterCreate());
    f.Show();
    PumpMessages();
    TMenuItem* recent = f.FindMenuItem("MRUFilesMI");
    const auto entry = [recent](int index) -> std::string {
        return index < recent->Count() ? recent->Items(index)->Caption().c_str() : "";
    };
    const auto fileOfActive = [&f]() -> std::string {
        LW::Picture* picture = f.GetActivePicture();
        return picture ? picture->GetFileName().c_str() : "";
    };

    ASSERT_EQ(entry(1), "&2 " + lwplatform::DisplayPath(eins));
    recent->Items(1)->Click();
    PumpMessages();
    ASSERT_EQ(f.FramePanel->GetFrameCount(), 1);
    EXPECT_EQ(fileOfActive(), eins);
    EXPECT_EQ(entry(0), "&1 " + lwplatform::DisplayPath(eins));
    EXPECT_EQ(entry(1), "&2 " + lwplatform::DisplayPath(zwei));

    recent->Items(1)->Click();
    PumpMessages();
    ASSERT_EQ(f.FramePanel->GetFrameCount(), 2);
    EXPECT_EQ(fileOfActive(), zwei);
    EXPECT_EQ(entry(0), "&1 " + lwplatform::DisplayPath(zwei));

    // The file shown already: its window becomes the active one, no second window, the list stays.
    recent->Items(1)->Click();
    PumpMessages();
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 2);
    EXPECT_EQ(fileOfActive(), eins);
    EXPECT_EQ(entry(0), "&1 " + lwplatform::DisplayPath(zwei));
    EXPECT_TRUE(m_messages.empty());

    f.UpdateRecentFile(weg.c_str(), false);
    ASSERT_EQ(entry(0), "&1 " + lwplatform::DisplayPath(weg));
    recent->Items(0)->Click();
    PumpMessages();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "Bestand \"" + lwplatform::DisplayPath(weg) + "\" niet gevonden!");
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 2);
    ASSERT_EQ(recent->Count(), 2);
    EXPECT_EQ(entry(0), "&1 " + lwplatform::DisplayPath(zwei));
    EXPECT_EQ(entry(1), "&2 " + lwplatform::DisplayPath(eins));
    const std::string settings = ReadSettingsFile();
    EXPECT_NE(settings.find("File1=" + zwei), std::string::npos);
    EXPECT_NE(settings.find("File2=" + eins), std::string::npos);
    EXPECT_EQ(settings.find("weg.bmp"), std::string::npos);
}

TEST_F(MainFormFilesTest, OpenTakesEveryChosenFileAndRemembersTheFolder)
{
    TMainForm& f = BuildShown();
    const std::string first = WritePicture("eins.bmp", ImageFormatBMP);
    const std::string second = WritePicture("zwei.png", ImageFormatPNG);
    std::vector<lwplatform::FileDialogRequest> requests;
    lwplatform::SetFileDialogHook([&](const lwplatform::FileDialogRequest& r, const lwplatform::FileDialogDriver&) {
        requests.push_back(r);
        lwplatform::FileDialogAnswer answer;
        answer.names = {"eins.bmp", "zwei.png"};
        return answer;
    });
    Config.openFolder = m_folder;
    f.FileOpen1Execute();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].filterIndex, 2u);
    EXPECT_EQ(requests[0].folder + "\\", std::string(m_folder.c_str()));
    ASSERT_EQ(f.FramePanel->GetFrameCount(), 2);
    EXPECT_NE(f.FindFrameOfFile(first.c_str()), nullptr);
    EXPECT_NE(f.FindFrameOfFile(second.c_str()), nullptr);
    EXPECT_EQ(std::string(Config.openFolder.c_str()), std::string(m_folder.c_str()));
    EXPECT_EQ(Counted("OpenedImages"), 2);
    EXPECT_TRUE(m_messages.empty());
}

// Before any open dialog chose a folder, File > Open starts at the picture the program shows (the
// one it was started with), not where the current folder happens to be.
TEST_F(MainFormFilesTest, TheFirstOpenStartsAtThePictureInFront)
{
    TMainForm& f = BuildShown();
    std::filesystem::create_directories(m_host + "/given");
    const std::string given = WritePicture("given\\eins.bmp", ImageFormatBMP);
    ASSERT_NE(f.OpenPictureFile(given.c_str()), nullptr);
    std::vector<lwplatform::FileDialogRequest> requests;
    lwplatform::SetFileDialogHook([&](const lwplatform::FileDialogRequest& r, const lwplatform::FileDialogDriver&) {
        requests.push_back(r);
        lwplatform::FileDialogAnswer answer;
        answer.kind = lwplatform::FileDialogAnswer::Kind::Cancel;
        return answer;
    });
    Config.openFolder = GFileName();
    const GFileName current = GetCurrentDir();
    f.FileOpen1Execute();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].folder + "\\", std::string(m_folder.c_str()) + "given\\");
    EXPECT_EQ(GetCurrentDir(), current) << "the current folder is restored";
    EXPECT_TRUE(Config.openFolder.IsEmpty()) << "a cancelled dialog remembers nothing";
}

// A file browser form that records the folders it was pointed at.
class FakeImageBrowserOfFiles : public TForm, public ImageBrowserPort {
public:
    explicit FakeImageBrowserOfFiles(TComponent* owner) : TForm(owner) {}
    void SelectFolder(const GFileName& folder) override { folders.push_back(folder.c_str()); }
    void SearchButtonClick() override {}
    void UpdateItemClick() override {}
    std::vector<std::string> folders;
};

TEST_F(MainFormFilesTest, TheBrowserButtonShowsTheImageBrowserOnTheDialogsFolder)
{
    FakeImageBrowserOfFiles* browser = nullptr;
    MainFormFactories factories;
    factories.fileBrowser = [&](TComponent* owner) { return browser = new FakeImageBrowserOfFiles(owner); };
    TMainForm& f = BuildShown(factories);
    Config.openFolder = m_folder;
    UseFileDialogTemplates();
    HWND hookDialog = nullptr;
    bool pressed = false;
    lwplatform::SetFileDialogHook([&](const lwplatform::FileDialogRequest&, const lwplatform::FileDialogDriver& d) {
        hookDialog = d.hookDialog;
        lwplatform::test::SetModalIdleHook([&pressed, &hookDialog] {
            if (pressed)
                return false;
            pressed = true;
            SendMessageA(GetDlgItem(hookDialog, OpenDialogEx::BrowserButtonId), BM_CLICK, 0, 0);
            return true;
        });
        lwplatform::FileDialogAnswer answer;
        answer.kind = lwplatform::FileDialogAnswer::Kind::Drive;
        return answer;
    });
    f.FileOpen1Execute();
    lwplatform::test::SetModalIdleHook({});
    EXPECT_TRUE(pressed);
    EXPECT_NE(hookDialog, nullptr);
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(browser->folders.size(), 1u);
    std::string folder = m_folder.c_str();
    folder.pop_back();
    EXPECT_EQ(browser->folders[0], folder);
    EXPECT_TRUE(browser->Visible());
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 0);

    // Open already, with the main window active in front: the button brings it to the front and
    // gives it the keyboard.
    ASSERT_TRUE(browser->HandleAllocated());
    SetForegroundWindow(f.Handle());
    SetWindowPos(f.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    PumpMessages();
    ASSERT_NE(GetActiveWindow(), browser->Handle());
    pressed = false;
    f.FileOpen1Execute();
    lwplatform::test::SetModalIdleHook({});
    PumpMessages();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(browser->folders.size(), 2u);
    EXPECT_TRUE(browser->Visible()) << "the button does not hide the browser it shows";
    EXPECT_EQ(GetActiveWindow(), browser->Handle());
}

// The decoder dialog of Photo CD files, cancelled.
class CancellingDialogsOfFiles : public LoaderDialogs {
public:
    CancellingDialogsOfFiles() { m_previous = SetLoaderDialogs(this); }
    ~CancellingDialogsOfFiles() { SetLoaderDialogs(m_previous); }
    int RunDecoderDialog(GImageFormat, GParamSet&) override { return Cancelled; }
    int RunEncoderDialog(GImageFormat, GParamSet&) override { return NoDialog; }

private:
    LoaderDialogs* m_previous = nullptr;
};

// Each failure names the file and says what it is: empty, text, a format no codec knows, not a
// file of the format its extension names, a variant the codec cannot read.
TEST_F(MainFormFilesTest, LoadFailuresNameTheFileAndSayWhatItIsAndACancelledLoadEndsQuietly)
{
    TMainForm& f = BuildShown();
    CancellingDialogsOfFiles dialogs;
    std::string photoCd(786432, '\0');
    photoCd.replace(2048, 7, "PCD_IPI");
    WriteHostFile("scan.pcd", photoCd);
    WriteHostFile("leeg.jpg", "");
    WriteHostFile("notities.jpg", "Boodschappen:\r\n- brood\r\n- kaas\r\n");
    WriteHostFile("rauschen.dat", std::string(64, '\x5a') + std::string(8, '\x01'));
    WriteHostFile("rauschen.jpg", std::string(64, '\x5a') + std::string(8, '\x01'));
    // A bitmap that holds JPEG data, a variant the reader does not take.
    std::string bitmap = "BM";
    bitmap += std::string("\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x04\0\0\0\x04\0\0\0\x01\0\x18\0\x04\0\0\0", 32);
    bitmap += std::string(64, '\x01');
    WriteHostFile("vreemd.bmp", bitmap);
    const struct {
        const char* name;
        const char* message;  // after the quoted name; null for no message
        bool keptInRecentList;
    } cases[] = {
        {"scan.pcd", nullptr, true},
        {"leeg.jpg", " is leeg (0 bytes) en bevat geen afbeelding.", false},
        {"notities.jpg", " is een tekstbestand en geen afbeelding.", false},
        {"rauschen.dat", " heeft een onbekend bestandsformaat: geen geschikte plug-in gevonden.", false},
        {"rauschen.jpg", " kan niet als JPEG-afbeelding worden gelezen: het is beschadigd of het is geen bestand van dit formaat.",
         false},
        {"vreemd.bmp", " kan niet worden geladen omdat de daarvoor benodigde eigenschap van het beeldbestandsformaat "
                       "niet ondersteund wordt.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        const std::string path = std::string(m_folder.c_str()) + c.name;
        f.UpdateRecentFile(path.c_str(), false);
        EXPECT_EQ(f.OpenPictureFile(path.c_str()), nullptr);
        if (c.message) {
            ASSERT_EQ(m_messages.size(), 1u);
            EXPECT_EQ(m_messages[0], "Het bestand \"" + lwplatform::DisplayPath(path) + "\"" + c.message);
        } else {
            EXPECT_TRUE(m_messages.empty());
        }
        const bool listed = ReadSettingsFile().find("File1=" + path) != std::string::npos;
        EXPECT_EQ(listed, c.keptInRecentList);
    }
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 0);
    EXPECT_EQ(Counted("OpenedImages"), 0);
}

// A JPEG cut in half: the question says it is damaged and how many rows were read; Yes opens what
// was read, No opens nothing.
TEST_F(MainFormFilesTest, ADamagedPictureSaysHowMuchWasReadAndOpensOnlyWhenKept)
{
    TMainForm& f = BuildShown();
    LW::Picture picture(GSize(64, 256));
    // Noise, so the file's data is spread evenly over the rows.
    std::uint32_t* bits = picture.GetLayer(0)->GetPixMap()->GetBits();
    std::uint32_t state = 4242;
    for (int i = 0; i < 64 * 256; ++i) {
        state = state * 1103515245u + 12345u;
        bits[i] = 0xFF000000u | (state >> 8 & 0xFFFFFFu);
    }
    const std::string whole = std::string(m_folder.c_str()) + "heel.jpg";
    ASSERT_EQ(Loader().Save(GFileName(whole.c_str()), picture, ImageFormatJPEG, nullptr), 0);
    const std::string bytes = ReadHostFile("heel.jpg");
    WriteHostFile("half.jpg", bytes.substr(0, bytes.size() / 2));
    const std::string half = std::string(m_folder.c_str()) + "half.jpg";

    std::vector<lwplatform::MessageBoxRequest> asked;
    int answer = IDNO;
    lwplatform::SetMessageBoxHook([&](const lwplatform::MessageBoxRequest& request) {
        asked.push_back(request);
        return answer;
    });
    EXPECT_NE(f.OpenPictureFile(whole.c_str()), nullptr);
    EXPECT_TRUE(asked.empty());

    for (const int given : {IDNO, IDYES}) {
        answer = given;
        asked.clear();
        TPicFrame* frame = f.OpenPictureFile(half.c_str());
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].type & MB_TYPEMASK, UINT(MB_YESNO));
        const std::string& text = asked[0].text;
        EXPECT_EQ(text.rfind("Het bestand \"" + lwplatform::DisplayPath(half) +
                                 "\" is beschadigd of onvolledig: alleen de bovenste ",
                             0),
                  0u)
            << text;
        unsigned read = 0, rows = 0;
        const std::size_t at = text.find("bovenste ");
        ASSERT_EQ(std::sscanf(text.c_str() + at, "bovenste %u van de %u beeldlijnen", &read, &rows), 2) << text;
        EXPECT_EQ(rows, 256u);
        EXPECT_GT(read, 64u);
        EXPECT_LT(read, 192u);
        EXPECT_NE(text.find("Wilt u het gelezen deel openen?"), std::string::npos);
        if (given == IDNO) {
            EXPECT_EQ(frame, nullptr);
            EXPECT_EQ(f.FramePanel->GetFrameCount(), 1);
        } else {
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->GetPicture()->GetHeight(), 256);
            EXPECT_EQ(f.FramePanel->GetFrameCount(), 2);
        }
    }
}

// A host file whose name holds a character no name may have here is refused with the reason, in
// the host form a command line gives and in the Windows form alike; it is not "not found".
TEST_F(MainFormFilesTest, ANameWithAColonIsRefusedWithTheReason)
{
    TMainForm& f = BuildShown();
    WritePicture("gewoon.png", ImageFormatPNG);
    std::filesystem::copy_file(HostFile("gewoon.png"), HostFile("a:b.png"));
    for (const std::string& path : {HostFile("a:b.png"), std::string(m_folder.c_str()) + "a:b.png"}) {
        SCOPED_TRACE(path);
        m_messages.clear();
        EXPECT_EQ(f.OpenPictureFile(path.c_str()), nullptr);
        ASSERT_EQ(m_messages.size(), 1u);
        // Named as the user's own system names it, however it was given.
        EXPECT_EQ(m_messages[0], "Het bestand \"" + HostFile("a:b.png") +
                                     "\" kan niet worden geopend omdat de naam een teken bevat dat in bestandsnamen "
                                     "niet is toegestaan (\\ : * ? \" < > |). Geef het bestand een andere naam en open "
                                     "het opnieuw.");
    }
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 0);
}

TEST_F(MainFormFilesTest, CapturesTakeTheNextFreeNumberAndNeverOverwrite)
{
    const struct {
        const char* name;
        std::vector<std::string> present;
        std::vector<std::string> written;
    } cases[] = {
        {"007 and 012", {"Schermafbeelding007.png", "Schermafbeelding012.jpg"}, {"Schermafbeelding013.bmp"}},
        // The first capture of a folder is number 1, as a user counts.
        {"an empty folder", {}, {"Schermafbeelding001.bmp", "Schermafbeelding002.bmp"}},
        {"another case is no capture", {"schermafbeelding050.png"}, {"Schermafbeelding001.bmp"}},
        {"after 999", {"Schermafbeelding999.bmp"}, {"Schermafbeelding1000.bmp", "Schermafbeelding1001.bmp"}},
        {"a name taken by a higher number's rest", {"Schermafbeelding004.bmp", "Schermafbeelding005.bmp.x"},
         {"Schermafbeelding006.bmp"}},
        // Every digit of a number past 999 counts (its first three alone would give 151).
        {"a four-digit number", {"Schermafbeelding1500.jpg"}, {"Schermafbeelding1501.bmp"}},
        // A name the scan does not count (another case) but that opens as the next one's file is
        // passed over, not overwritten.
        {"the next name taken in another case", {"schermafbeelding001.bmp"}, {"Schermafbeelding002.bmp"}},
    };
    TMainForm& f = BuildShown();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::filesystem::directory_iterator(m_host))
            if (entry.path().filename().string().rfind("Schermafbeelding", 0) == 0 ||
                entry.path().filename().string().rfind("schermafbeelding", 0) == 0)
                std::filesystem::remove(entry.path());
        for (const std::string& name : c.present)
            WriteHostFile(name, "kept");
        for (std::size_t i = 0; i < c.written.size(); ++i) {
            LW::Picture picture(GSize(8, 8));
            f.SaveCapture(nullptr, &picture, ImageFormatBMP, m_folder);
            EXPECT_EQ(std::string(picture.GetFileName().c_str()), std::string(m_folder.c_str()) + c.written[i]);
            EXPECT_TRUE(std::filesystem::exists(HostFile(c.written[i])));
        }
        for (const std::string& name : c.present)
            EXPECT_EQ(ReadHostFile(name), "kept");
    }
    m_messages.clear();
    LW::Picture picture(GSize(8, 8));
    f.SaveCapture(nullptr, &picture, ImageFormatBMP, m_folder + "fehlt\\");
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "De doelmap is ongeldig!");
}

TEST_F(MainFormFilesTest, ACapturedPictureOpensUnsavedOrIsDeletedWithoutAWindow)
{
    TMainForm& f = BuildShown();
    f.NextUntitledNumber(); // a new picture took its name before
    auto* picture = new LW::Picture(GSize(30, 20));
    f.AddCapturedPicture(picture, false);
    ASSERT_EQ(f.FramePanel->FindFrame(picture) != nullptr, true);
    // Numbered from 1, whatever new pictures were made before.
    EXPECT_EQ(std::string(picture->GetFileName().c_str()), "Schermafbeelding1");
    EXPECT_TRUE(picture->IsModified());
    EXPECT_EQ(Counted("CapturedImages"), 1);

    // A picture whose default session cannot be pushed gets no window and is deleted (the
    // leak checker of the sanitizer build sees it otherwise).
    auto* refused = new LW::Picture(GSize(30, 20));
    ASSERT_TRUE(refused->PushDefaultModalSession());
    f.AddCapturedPicture(refused, false);
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 1);
    EXPECT_EQ(Counted("CapturedImages"), 1);

    auto* second = new LW::Picture(GSize(30, 20));
    f.AddCapturedPicture(second, false);
    EXPECT_EQ(std::string(second->GetFileName().c_str()), "Schermafbeelding2") << "the refused one took no number";
}

} // namespace
