// The main window's dialog, export and help commands: each with its counter, the preferences'
// follow-up in order, the desktop wallpaper file and registry values, save for the web with its
// objects warning, the capture command's minimise rules, and the multi-picture print without
// printers.
#include "tests/app/MainFormTestSupport.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/FakeLayoutPrint.h"

#include <QImage>

#include "app/AutoUpdate.h"
#include "app/Config.h"
#include "app/PrefsDialog.h"
#include "app/ShellServices.h"
#include "controls/SaveObjectsDialog.h"
#include "app/JPEGWizard.h"
#include "document/Object.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GIniFile.h"
#include "kit/DisplayGamma.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinPrinter.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinSystem.h"

namespace {

// The count is held by reference in the test, so it can be read after the click without a pointer
// to the dialog.
struct FakeBatch : BatchDialogPort {
    explicit FakeBatch(int& shown) : shown(shown) {}
    // The comma expression raises the count first and then gives 1 as the dialog's result.
    int ShowModal() override { return ++shown, 1; }
    int& shown;
};

// It is a real form as well as the browser port, so a test can ask the same object whether it is
// visible and how often the main window called it. SelectFolder is accepted and not recorded.
struct FakeBrowser : TForm, ImageBrowserPort {
    explicit FakeBrowser(TComponent* owner) : TForm(owner) {}
    void SelectFolder(const GFileName&) override {}
    void SearchButtonClick() override { ++searches; }
    void UpdateItemClick() override { ++updates; }
    int searches = 0;
    int updates = 0;
};

// A panorama dialog answering `result` with two open pictures in its list.
struct FakeMerge : MergeImagesPort {
    // The answer and both picture pointers are copied here. A later change to the test's variables
    // therefore reaches the next dialog made by the factory, not one that already exists.
    FakeMerge(int result, LW::Picture* a, LW::Picture* b) : result(result)
    {
        for (LW::Picture* p : {a, b}) {
            auto* element = new LW::MergeElem();
            element->picture = p;
            element->isPicture = true;
            list.push_back(element);
        }
    }
    // The list elements were allocated in the constructor and are freed here. The pictures they
    // point to belong to the open windows and are left alone.
    ~FakeMerge() override
    {
        for (LW::MergeElem* element : list)
            delete element;
    }
    int ShowModal() override { return result; }
    const LW::MergeElemVector& GetMergeList() const override { return list; }
    bool IsCropChecked() const override { return false; }
    int result;
    LW::MergeElemVector list;
};

// Shared between a test and its fake service. The test sets arms, which decides whether
// SetSettings succeeds; the other fields are written by the service and read by the test.
struct CaptureLog {
    std::vector<CaptureSettings> stored;
    int disarms = 0;
    bool arms = true;
    std::vector<WPARAM> hotKeys;
};

struct FakeCapture : CaptureServicePort {
    explicit FakeCapture(CaptureLog& log) : log(log) {}
    CaptureSettings GetSettings() const override { return {}; }
    // Settings are recorded before the result is given, so a failed arming still shows what the
    // main window handed over.
    bool SetSettings(const CaptureSettings& settings) override
    {
        log.stored.push_back(settings);
        return log.arms;
    }
    void Disarm() override { ++log.disarms; }
    void OnHotKey(TMessage& message) override { log.hotKeys.push_back(message.WParam); }
    CaptureLog& log;
};

struct FakeCaptureDialog : CaptureDialogPort {
    // The chosen settings are taken by value, so the dialog keeps the choice as it stood when the
    // factory made it. ReadBack then overwrites the caller's settings as a whole.
    FakeCaptureDialog(int result, CaptureSettings chosen) : result(result), chosen(std::move(chosen)) {}
    int ShowModal() override { return result; }
    void ReadBack(CaptureSettings& settings) const override { settings = chosen; }
    int result;
    CaptureSettings chosen;
};

// Answers the program's own modal dialogs from the modal loop's idle hook: the objects warning
// with `objectsAnswer`, the wizard with OK or Cancel. Records the class of every dialog answered.
class DialogScript {
public:
    // The hook captures this, so the object must stay where it was built while the hook is set;
    // that is why copying is deleted. The earlier hook is kept and put back by the destructor.
    DialogScript()
    {
        m_previous = lwplatform::test::SetModalIdleHook([this] {
            auto* form = dynamic_cast<TForm*>(TWinControl::FindControl(GetActiveWindow()));
            // No active form, or a form that already has a result, is left alone. Without the
            // second check a dialog whose loop has not ended yet could be recorded twice in seen.
            if (!form || form->ModalResult())
                return false;
            // Recorded before the answer is given, so seen lists the dialogs in the order they
            // came up, including those the script has no special answer for.
            seen.push_back(form->ClassName().c_str());
            if (dynamic_cast<TSaveObjectsDialog*>(form))
                form->SetModalResult(objectsAnswer);
            else if (dynamic_cast<TJPEGWizard*>(form))
                form->SetModalResult(wizardOk ? TJPEGWizard::ResultOk : TJPEGWizard::ResultCancel);
            else
                form->SetModalResult(2);
            return true;
        });
    }
    ~DialogScript() { lwplatform::test::SetModalIdleHook(m_previous); }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    // The defaults lead right through the command: yes to the objects warning, then OK in the
    // wizard. A test changes just the answer that should stop it.
    int objectsAnswer = TSaveObjectsDialog::ResultYes;
    bool wizardOk = true;
    std::vector<std::string> seen;

private:
    std::function<bool()> m_previous;
};

class MainFormDialogsTest : public MainFormTest {
protected:
    // Tests here save pictures and read the files back with QImage, so the core gets a real
    // LoaderSrv.
    void AddFactories(CoreFactories& f) override
    {
        f.loaderSrv = [] { return new LoaderSrv(); };
    }
    // The test body has ended by now, and several hooks hold references to its local variables.
    // They are emptied before the base class tears down, so that nothing run there can call into
    // variables that are gone.
    void TearDown() override
    {
        lwplatform::test::SetDeskWallpaperHook({});
        lwplatform::SetFileDialogHook({});
        lwplatform::SetPrinterListHook({});
        lwplatform::SetShellExecuteHook({});
        SetDisplayGammaSettingsProvider({});
        lwplatform::test::ResetRegistry();
        MainFormTest::TearDown();
    }

    // Opens a 40 by 30 picture in its own window. The layer count includes the background: with 2,
    // the loop runs once and adds one 10 by 10 object, which is what makes the save commands ask
    // about objects.
    LW::Picture* OpenPicture(TMainForm& f, int layers = 1)
    {
        auto* picture = new LW::Picture(GSize(40, 30));
        OpenFrame(f, picture, GRect(5, 5, 205, 160));
        // A failed AddLayer is an EXPECT because the function returns a value, and ASSERT works
        // only in functions returning void.
        for (int i = 1; i < layers; ++i)
            EXPECT_TRUE(picture->AddLayer(new LW::Object(GPoint(0, 0), GSize(10, 10), picture), true, 2, 2, -1));
        return picture;
    }

    // Reads a text value from the current user's desktop key. A missing key and an unreadable
    // value give different texts, so a failed comparison shows which of the two happened.
    static std::string DesktopValue(const char* name)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\desktop", 0, KEY_READ, &key) != ERROR_SUCCESS)
            return "(no key)";
        char value[16] = {};
        // One byte is held back so that the zeroed buffer still ends the text if the stored data
        // has no terminator. Data longer than 15 bytes fails the query and comes back as "(none)".
        DWORD size = sizeof(value) - 1;
        const LSTATUS status = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        return status == ERROR_SUCCESS ? value : "(none)";
    }
};

TEST_F(MainFormDialogsTest, EachDialogCommandCountsItsUseAndNeedsAWindowOnlyWhereItSaysSo)
{
    int batches = 0;
    FakeBrowser* browser = nullptr;
    MainFormFactories factories;
    factories.batchDialog = [&](TComponent*) { return new FakeBatch(batches); };
    // The assignment keeps a pointer to the browser made last. If the second search made another
    // one, the pointer would move to it and its count of searches would be 1 instead of 2.
    factories.fileBrowser = [&](TComponent* owner) { return browser = new FakeBrowser(owner); };
    TMainForm& f = BuildShown(std::move(factories));

    // Without a picture window the information command does nothing; the histogram needs none.
    f.PicInfoItemClick();
    EXPECT_EQ(Counted("PicInfo"), 0);
    f.HistogramItemClick();
    EXPECT_EQ(Counted("PicHistogram"), 1);

    OpenPicture(f);
    f.PicInfoItemClick();
    EXPECT_EQ(Counted("PicInfo"), 1);

    // The batch command is checked through the number of times its dialog was shown, not through a
    // usage counter.
    f.BatchItemClick();
    EXPECT_EQ(batches, 1);

    f.SearchImageItemClick();
    f.SearchImageItemClick();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->Visible());
    EXPECT_EQ(browser->searches, 2);
    EXPECT_EQ(Counted("BrowserSearch"), 2);

    f.Hilfethemen1Click();
    EXPECT_EQ(Counted("HelpOpened"), 1);
}

TEST_F(MainFormDialogsTest, OnlineWorkshopsOpenOnlyAWebOrMailAddress)
{
    const struct {
        const char* install;  // "Install.cfg"; null: no key
        const char* opened;   // null: nothing started
    } cases[] = {
        {nullptr, "https://www.example.org/lumidarwell/workshops"},
        {"http://workshops.example.com/a", "http://workshops.example.com/a"},
        {"mailto:team@example.com", "mailto:team@example.com"},
        {"C:\\windows\\system32\\calc.exe", nullptr},
        {"/usr/bin/xterm", nullptr},
        {"http://x.example.com/a b", nullptr},
    };
    TMainForm& f = BuildShown();
    for (const auto& c : cases) {
        // The window is already built when the file is written, and the file changes in each pass,
        // so the address has to be read at the click and not once at start.
        WriteHostFile("Install.cfg", c.install ? std::string("[Web]\nOnlineWorkshops=") + c.install + "\n" : "[Web]\n");
        // A new list for each case. The hook below refers to it and is therefore set again in each
        // pass; an old hook would write to a list that no longer exists.
        std::vector<lwplatform::ShellStart> starts;
        lwplatform::SetShellExecuteHook([&](const lwplatform::ShellStart& s) {
            starts.push_back(s);
            return lwplatform::ShellStartResult{};
        });
        f.OnOnlineWorkshopsClick();
        if (!c.opened) {
            EXPECT_TRUE(starts.empty()) << c.install;
            continue;
        }
        ASSERT_EQ(starts.size(), 1u) << c.opened;
        EXPECT_EQ(starts[0].file, c.opened);
        EXPECT_EQ(starts[0].parameters, "");
    }
    // Without a web browser a box says so and names the address to open by hand.
    WriteHostFile("Install.cfg", "[Web]\n");
    // Drops whatever the cases above reported, so the count of 1 below belongs to this click
    // alone.
    m_messages.clear();
    lwplatform::SetShellExecuteHook([](const lwplatform::ShellStart&) {
        return lwplatform::ShellStartResult{false, ERROR_NO_ASSOCIATION, 0};
    });
    f.OnOnlineWorkshopsClick();
    lwplatform::SetShellExecuteHook({});
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("online workshops"), std::string::npos) << m_messages[0];
    EXPECT_NE(m_messages[0].find("https://www.example.org/lumidarwell/workshops"), std::string::npos) << m_messages[0];
}

TEST_F(MainFormDialogsTest, TheHelpMenuEnablesTheUpdateItemBySessionControl121)
{
    class NoUpdate : public LW::Session {
    public:
        LW::SessionKind GetKind() const override { return LW::SessionKind::Effect; }
        bool Begin() override { return true; }
        void End() override {}
        // Disables the update item and nothing else, so the change seen below can come only from
        // this control.
        bool IsDisabled(LW::ControlID id) const override { return id == LW::Ctl::AutoUpdateMI; }
    };
    TMainForm& f = BuildShown();
    TMenuItem* item = f.FindMenuItem("AutoUpdateMI");
    EXPECT_TRUE(item->Visible());
    // The item's state is worked out when the Help menu is clicked. That is why the click is
    // repeated after the push and after the pop: each check needs a fresh evaluation, and the last
    // one shows that the item comes back when the session has gone.
    f.HelpMIClick();
    EXPECT_TRUE(item->Enabled());
    auto* session = new NoUpdate();
    ASSERT_TRUE(sessions->Push(session));
    f.HelpMIClick();
    EXPECT_FALSE(item->Enabled());
    ASSERT_TRUE(sessions->Pop(session));
    f.HelpMIClick();
    EXPECT_TRUE(item->Enabled());
}

TEST_F(MainFormDialogsTest, MultiPicturePrintWithoutPrintersWarnsAndOpensNothing)
{
    LayoutPrintLog printLog;
    // A short name for the log's counter. Being a reference, it follows the count that
    // FakeLayoutPrint raises.
    const int& shown = printLog.shown;
    MainFormFactories factories;
    factories.layoutPrint = [&](TComponent*) { return new FakeLayoutPrint(printLog); };
    TMainForm& f = BuildShown(std::move(factories));

    lwplatform::SetPrinterListHook([] { return std::vector<lwplatform::PrinterDescription>{}; });
    f.LayoutPrintItemClick();
    EXPECT_EQ(shown, 0);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "Geen standaardprinter geïnstalleerd!");

    // One printer is enough to let the dialog open. The list is replaced on the same window, so
    // the command must ask for printers at each click.
    lwplatform::SetPrinterListHook([] {
        lwplatform::PrinterDescription printer;
        printer.name = "Office";
        printer.papers = {9};
        printer.resolutions = {300};
        return std::vector<lwplatform::PrinterDescription>{printer};
    });
    f.LayoutPrintItemClick();
    EXPECT_EQ(shown, 1);
    // Still the one message from the first click; the second click added no warning.
    EXPECT_EQ(m_messages.size(), 1u);
}

TEST_F(MainFormDialogsTest, AConfirmedPanoramaOpensInANewWindowAndIsCountedEachTime)
{
    int answer = 2;
    LW::Picture* left = nullptr;
    LW::Picture* right = nullptr;
    MainFormFactories factories;
    // The factory reads answer, left and right when the command runs. The pictures can therefore
    // be opened after the window is built, and the answer can change between the two clicks.
    factories.mergeImages = [&](TComponent*) { return new FakeMerge(answer, left, right); };
    TMainForm& f = BuildShown(std::move(factories));
    left = OpenPicture(f);
    right = OpenPicture(f);
    ASSERT_EQ(f.FramePanel->GetFrameCount(), 2);

    // The first click is answered with 2, which is not a confirmation: no window opens and nothing
    // is counted.
    f.PicMergeItemClick();
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 2);
    EXPECT_EQ(Counted("PanoramasCreated"), 0);

    answer = 1;
    f.PicMergeItemClick();
    ASSERT_EQ(f.FramePanel->GetFrameCount(), 3);
    // The two pictures are 40 pixels wide each and end up side by side: 40 + 40 = 80.
    EXPECT_EQ(f.GetActivePicture()->GetWidth(), 80);
    EXPECT_EQ(Counted("PanoramasCreated"), 1);
    TPicFrame* panorama = f.GetActiveFrame();
    Forget(panorama);
    delete panorama;
}

TEST_F(MainFormDialogsTest, CaptureMinimisesUnlessHotKeyWithRepeatAndNeverWhenArmingFails)
{
    CaptureLog log;
    CaptureSettings chosen;
    int answer = 1;
    MainFormFactories factories;
    factories.captureService = [&] { return new FakeCapture(log); };
    factories.captureDialog = [&](TComponent*, const CaptureSettings&) { return new FakeCaptureDialog(answer, chosen); };
    TMainForm& f = BuildShown(std::move(factories));

    // With arming successful, the window is minimised unless hot key and repeat are both set.
    // Repeat also shows the status window; when that closes, the service is disarmed once and the
    // window is back. So repeat without hot key is iconic during the status window and restored
    // afterwards, while hot key without repeat stays iconic and is not disarmed. Failed arming
    // does neither.
    const struct {
        bool hotKey, repeat, arms;
        bool minimised;  // right after the command (the status window restores with repeat)
        int disarms;
    } cases[] = {
        {false, false, true, true, 0},
        {true, false, true, true, 0},
        {true, true, true, false, 1},
        {false, true, true, false, 1},  // minimised, then restored when the status window closed
        {false, false, false, false, 0},
        {true, true, false, false, 0},
    };
    for (const auto& c : cases) {
        // The log is assigned in place because the fake service holds a reference to this object.
        // Its fields return to their defaults, so each case counts from zero.
        log = CaptureLog();
        log.arms = c.arms;
        chosen = CaptureSettings();
        chosen.hotKeyMode = c.hotKey;
        chosen.repeat = c.repeat;
        // A value that differs from what GetSettings returns in the fake would be hard to miss:
        // finding 3 in the stored settings shows that the dialog's choice reached the service.
        chosen.delaySeconds = 3;
        m_messages.clear();
        std::vector<bool> iconicDuringStatus;
        // Runs while a modal window is up and notes whether the main window is iconic at that
        // moment. The state after the command cannot show this, since the window is restored when
        // the status window closes.
        ModalStep step([&] { iconicDuringStatus.push_back(IsIconic(f.Handle()) != FALSE); });
        f.FileCaptureItemClick();
        SCOPED_TRACE(testing::Message() << c.hotKey << c.repeat << c.arms);
        ASSERT_EQ(log.stored.size(), 1u);
        EXPECT_EQ(log.stored[0].delaySeconds, 3);
        EXPECT_EQ(IsIconic(f.Handle()) != FALSE, c.minimised);
        EXPECT_EQ(log.disarms, c.disarms);
        // The status window appears in just these cases, so the recorded state is judged here
        // alone.
        if (c.repeat && c.arms) {
            ASSERT_EQ(iconicDuringStatus.size(), 1u) << "the status window was shown";
            EXPECT_EQ(iconicDuringStatus[0], !c.hotKey);
        }
        // Some cases leave the window minimised; the next one has to start from a normal window.
        Application->Restore();
    }

    // A cancelled dialog hands nothing to the service.
    answer = 2;
    log = CaptureLog();
    f.FileCaptureItemClick();
    EXPECT_TRUE(log.stored.empty());
    EXPECT_FALSE(IsIconic(f.Handle()));
}

TEST_F(MainFormDialogsTest, TheWallpaperFileIsOverwrittenWithTheRegistryValuesOfEachStyle)
{
    TMainForm& f = BuildShown();
    LW::Picture* picture = OpenPicture(f);
    std::vector<std::string> calls;
    BOOL answer = TRUE;
    // The answer is captured by reference, so setting it to FALSE later makes the same hook refuse
    // the wallpaper. The two flags ask for the setting to be stored in the user's profile and for
    // the change to be announced to other windows.
    lwplatform::test::SetDeskWallpaperHook([&](const std::string& path, UINT winIni) {
        calls.push_back(path);
        EXPECT_EQ(winIni, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
        return answer;
    });
    const struct {
        const char* item;
        const char* tile;
        const char* style;
        int width;
    } cases[] = {
        {"PicWallpaperCenter", "0", "0", 40},
        {"PicWallpaperTile", "1", "0", 40},
        {"PicWallpaperStretch", "0", "2", 40},
    };
    // The wallpaper is a copy: the picture's edits stay unsaved, its name stays.
    picture->SetModified(true);
    const GFileName own = picture->GetFileName();
    for (const auto& c : cases) {
        // All three menu items use this one handler, which takes the style from the item passed as
        // sender.
        f.PicWallpaperCenterClick(f.FindMenuItem(c.item));
        EXPECT_EQ(DesktopValue("TileWallpaper"), c.tile) << c.item;
        EXPECT_EQ(DesktopValue("WallpaperStyle"), c.style) << c.item;
        EXPECT_TRUE(picture->IsModified()) << c.item;
        EXPECT_EQ(picture->GetFileName(), own) << c.item;
    }
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], calls[2]) << "one file, overwritten";
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // path begins with the Windows folder.
    EXPECT_EQ(calls[0].rfind("C:\\windows\\", 0), 0u) << calls[0];
    EXPECT_NE(calls[0].find(" Achtergrond.bmp"), std::string::npos) << calls[0];
    EXPECT_EQ(Counted("PicSaveAsDesktop"), 0);

    // The second save shows the picture as it is now.
    picture->GetLayer(0)->GetPixMap()->Fill(GColor(10, 200, 10, 255));
    answer = FALSE;
    f.PicWallpaperCenterClick(f.FindMenuItem("PicWallpaperStretch"));
    EXPECT_EQ(Counted("PicSaveAsDesktop"), 1) << "counted when the desktop refused";
    // The recorded path is in the program's Windows form and has to be turned into a host path
    // before Qt can open the file.
    const QImage image(QString::fromStdString(lwplatform::ToHostPath(calls.back())), "BMP");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 40);
    EXPECT_EQ(image.height(), 30);
    // The layer was filled with red 10, green 200, blue 10, which is 0x0AC80A. The mask drops the
    // alpha byte. An exact comparison is possible because a bitmap file keeps colours without
    // loss.
    EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFFu, 0x0AC80Au);
}

TEST_F(MainFormDialogsTest, DecliningTheWallpapersQuestionSavesNothingAndShowsNoError)
{
    // The program's own services: the save's questions go through their message boxes.
    InstallShellServices(core());
    // The destructor removes the services even when an ASSERT leaves the test early.
    struct Uninstall {
        ~Uninstall() { UninstallShellServices(); }
    } uninstall;
    TMainForm& f = BuildShown();
    // The second layer is an object, which the wallpaper file cannot keep separate; this is what
    // raises the question.
    OpenPicture(f, 2);
    int desktopCalls = 0;
    lwplatform::test::SetDeskWallpaperHook([&](const std::string&, UINT) {
        ++desktopCalls;
        return TRUE;
    });
    std::vector<std::string> boxes;
    // The hook holds a reference to boxes and answers No to whatever is asked. It is replaced by
    // the earlier one straight after the command, before the checks.
    const auto previous = lwplatform::SetMessageBoxHook([&](const lwplatform::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDNO;
    });
    f.PicWallpaperCenterClick(f.FindMenuItem("PicWallpaperCenter"));
    lwplatform::SetMessageBoxHook(previous);
    ASSERT_EQ(boxes.size(), 1u) << "the objects' question, and no error box after it declined";
    EXPECT_EQ(desktopCalls, 0);
    EXPECT_EQ(Counted("PicSaveAsDesktop"), 0);
}

TEST_F(MainFormDialogsTest, SaveForTheWebAsksAboutObjectsAndSavesAFlattenedCopy)
{
    TMainForm& f = BuildShown();
    LW::Picture* picture = OpenPicture(f, 2);
    const std::string target = m_folder.c_str() + std::string("web.jpg");
    int fileDialogs = 0;
    bool cancelSave = false;
    // Stands in for the file dialog. It reads cancelSave at each call, so one hook serves both the
    // accepted and the cancelled save further down.
    lwplatform::SetFileDialogHook([&](const lwplatform::FileDialogRequest&, const lwplatform::FileDialogDriver&) {
        ++fileDialogs;
        lwplatform::FileDialogAnswer answer;
        if (cancelSave)
            answer.kind = lwplatform::FileDialogAnswer::Kind::Cancel;
        else
            answer.names = {target};
        return answer;
    });

    {
        // Each script lives in its own block, so its hook is taken out before the next script is
        // set up and seen starts empty.
        DialogScript script;
        script.objectsAnswer = TSaveObjectsDialog::ResultNo;
        f.JPEGWizardItemClick();
        // The wizard is missing from the list: No to the objects warning ends the command before
        // it opens.
        EXPECT_EQ(script.seen, std::vector<std::string>{"TSaveObjectsDialog"});
    }
    EXPECT_EQ(fileDialogs, 0);
    EXPECT_EQ(Counted("SaveForInternet"), 0);

    {
        DialogScript script;
        f.JPEGWizardItemClick();
        EXPECT_EQ(script.seen, (std::vector<std::string>{"TSaveObjectsDialog", "TJPEGWizard"}));
    }
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_EQ(Counted("SaveForInternet"), 1);
    EXPECT_EQ(picture->GetLayerCount(), 2) << "the window keeps its objects";
    const QImage saved(QString::fromStdString(lwplatform::ToHostPath(target)), "JPEG");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.width(), 40);
    // The finished save also leaves its format and its folder in the configuration.
    EXPECT_EQ(Config.defaultSaveFormat, 5);
    EXPECT_EQ(std::string(Config.saveFolder.c_str()), std::string(m_folder.c_str()));

    // Cancelled in the save dialog: still counted.
    cancelSave = true;
    {
        DialogScript script;
        f.JPEGWizardItemClick();
    }
    EXPECT_EQ(fileDialogs, 2);
    EXPECT_EQ(Counted("SaveForInternet"), 2);

    // A wizard left with Cancel saves nothing and counts nothing.
    {
        DialogScript script;
        script.wizardOk = false;
        f.JPEGWizardItemClick();
    }
    // Neither number moved. Together with the cancelled save above, this shows that the use is
    // counted once the wizard is confirmed, whatever the save dialog answers.
    EXPECT_EQ(fileDialogs, 2);
    EXPECT_EQ(Counted("SaveForInternet"), 2);
}

TEST_F(MainFormDialogsTest, AcceptedPreferencesTakeEffectOnRecentFilesUndoAndGamma)
{
    // Ten recent files are written out before the window is built, because the settings are read
    // while it is being set up; the check on Config below confirms that they arrived.
    std::string settings = "[Form]\nInitMax=0\n[RecentFiles]\nRecentFilesNumber=10\n";
    for (int i = 1; i <= 10; ++i)
        settings += "File" + std::to_string(i) + "=C:\\pictures\\p" + std::to_string(i) + ".jpg\n";
    FakeBrowser* browser = nullptr;
    MainFormFactories factories;
    factories.fileBrowser = [&](TComponent* owner) { return browser = new FakeBrowser(owner); };
    WriteSettings(settings);
    TMainForm& built = Build(std::move(factories));
    built.SetBounds(0, 0, 1280, 800);
    ASSERT_TRUE(built.AfterCreate());
    built.Show();
    PumpMessages();
    ASSERT_EQ(Config.recentFilesNumber, 10);
    // Reads the configuration each time it is asked, so a gamma accepted in the dialog is seen
    // without setting the provider again.
    SetDisplayGammaSettingsProvider([] { return Config.gamma; });
    LW::Picture* first = OpenPicture(built);
    LW::Picture* second = OpenPicture(built);
    // Opens the browser, so that there is one to be refreshed when the preferences are accepted.
    built.SearchImageItemClick();
    ASSERT_NE(browser, nullptr);
    // The bytes are copied, since the tables behind the pointer may change when the new gamma is
    // applied.
    std::vector<std::uint8_t> tablesBefore(GetDisplayGammaTables(), GetDisplayGammaTables() + 768);

    // Cancel changes nothing.
    {
        // The step has to be set up before the command, which does not return until the dialog
        // closes. The number is changed before Cancel is clicked, so a dialog that wrote its
        // fields directly to the configuration would be caught.
        ModalStep step([&] {
            auto* dialog = dynamic_cast<TPrefsDialog*>(TWinControl::FindControl(GetActiveWindow()));
            ASSERT_NE(dialog, nullptr);
            TypeInto(dialog->RecentFilesEdit, "4");
            ClickLeft(*dialog->GetCancelButton(), GPoint(10, 10));
        });
        built.PrefsItemClick();
    }
    EXPECT_EQ(Config.recentFilesNumber, 10);
    EXPECT_EQ(browser->updates, 0);

    ModalStep step([&] {
        auto* dialog = dynamic_cast<TPrefsDialog*>(TWinControl::FindControl(GetActiveWindow()));
        ASSERT_NE(dialog, nullptr);
        TypeInto(dialog->RecentFilesEdit, "4");
        dialog->UndoStepsBox->SetChecked(true);
        TypeInto(dialog->UndoStepsEdit, "3");
        dialog->GammaEnabled->SetChecked(true);
        dialog->GammaRedBar->SetPosition(200);
        ClickLeft(*dialog->GetOkButton(), GPoint(10, 10));
    });
    built.PrefsItemClick();

    EXPECT_EQ(Config.recentFilesNumber, 4);
    const std::string ini = ReadSettingsFile();
    EXPECT_NE(ini.find("File4="), std::string::npos);
    // Entries 5 to 10 must be gone from the file as well, not just left out of the menu, or they
    // could return with a larger number later.
    for (int i = 5; i <= 10; ++i)
        EXPECT_EQ(ini.find("File" + std::to_string(i) + "="), std::string::npos) << i;
    EXPECT_EQ(built.FindMenuItem("MRUFilesMI")->Count(), 4);
    // The undo limit has to reach both open pictures, not just the active one.
    for (LW::Picture* picture : {first, second}) {
        EXPECT_TRUE(picture->GetUndoOptions().limitSteps);
        EXPECT_EQ(picture->GetUndoOptions().maxSteps, 3);
    }
    const std::vector<std::uint8_t> tablesAfter(GetDisplayGammaTables(), GetDisplayGammaTables() + 768);
    EXPECT_NE(tablesAfter, tablesBefore) << "the display tables follow the new gamma";
    // One update for the accepted dialog; the cancelled one before it added none.
    EXPECT_EQ(browser->updates, 1);
}

} // namespace

namespace {

TEST_F(MainFormDialogsTest, TheUpdateItemHandsOverAndDisablesTheWindowUntilTheHandOffEnds)
{
    TMainForm& f = BuildShown();
    std::vector<std::string> started;
    lwplatform::SetShellExecuteHook([&](const lwplatform::ShellStart& s) {
        started.push_back(s.file);
        // STILL_ACTIVE makes the started program look as if it were running, so the hand-off stays
        // open until the test ends it.
        lwplatform::ShellStartResult running;
        running.exitCode = STILL_ACTIVE;
        return running;
    });
    f.OnAutoUpdateClick();
    ASSERT_EQ(started, std::vector<std::string>{"Updater"});
    ASSERT_NE(TheCore->updateData, nullptr);
    EXPECT_FALSE(IsWindowEnabled(f.Handle()));
    // The host is the update's link back to the main window; its handle must be the window that
    // was just disabled.
    UpdateHost* host = TheCore->updateData->host;
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->GetWindowHandle(), f.Handle());

    // Ending the hand-off enables the window and clears the core's update data, which lets the
    // second hand-off below begin from the same state as the first.
    AutoUpdate::End(*host, false);
    EXPECT_TRUE(IsWindowEnabled(f.Handle()));
    EXPECT_EQ(TheCore->updateData, nullptr);

    // A hand-off still running when the window goes no longer reaches it.
    f.OnAutoUpdateClick();
    ASSERT_NE(TheCore->updateData, nullptr);
    form.reset();
    // The update data outlives the window, but its host pointer was cleared when the window went,
    // so a late end finds no destroyed window to call.
    EXPECT_EQ(TheCore->updateData->host, nullptr);
}

} // namespace
