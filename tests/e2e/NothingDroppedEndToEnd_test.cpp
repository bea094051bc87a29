// Nothing the user keeps is dropped, and nothing fails in silence: a second start through a
// command channel that silent neighbours fill, or to a first instance that is stopped; skin
// pictures and the news centre's pictures cut short, emptied or replaced by garbage; file names
// that cannot be opened, or are long; a wallpaper the desktop does not take; what a killed save of
// a file with several names left, and the open of such a file; settings files that cannot be
// replaced.
#include "tests/e2e/BatchSteps.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/ReliabilitySteps.h"

#include "platform/win32/WinFile.h"

#include <QBuffer>
#include <QImage>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace lwtest;
namespace fs = std::filesystem;

// The program's command-channel socket in the harness's runtime folder; empty when none.
std::string SocketOfNothingDropped(const ProgramHarness& program)
{
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(program.ScratchPath() + "/run", ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".sock")
            return it->path().string();
    return {};
}

// Connections that connect and never send: each holds a served slot or a place in the backlog.
class SilentClientsOfNothingDropped {
public:
    SilentClientsOfNothingDropped(const std::string& socketPath, int count)
    {
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
            if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
                m_fds.push_back(fd);
            else if (fd >= 0)
                ::close(fd);
        }
    }
    ~SilentClientsOfNothingDropped()
    {
        for (const int fd : m_fds)
            ::close(fd);
    }
    std::size_t Connected() const { return m_fds.size(); }

private:
    std::vector<int> m_fds;
};

// A second start with the picture while 65 connections that send nothing fill the first
// instance's channel (eight served, the rest in the backlog): the picture opens, and the start
// ends with exit code 0.
TEST_F(ReliabilityEndToEnd, ASecondStartOpensItsPictureThroughAChannelSilentClientsFill)
{
    const QImage second = Inverted(m_picture);
    Start({}, [&](ProgramHarness& p) {
        ASSERT_TRUE(second.save(QString::fromStdString(p.WorkFolder() + "/second.png")));
    });
    const std::string socketPath = SocketOfNothingDropped(*m_program);
    ASSERT_FALSE(socketPath.empty());
    const SilentClientsOfNothingDropped silent(socketPath, 65);
    EXPECT_EQ(silent.Connected(), 65u);

    const ProgramHarness::OtherStart again = m_program->StartAgain({"second.png"}, 120s);
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_TRUE(WaitForPicture(second, 20s)) << "the second start's picture did not open\n" << again.output;
    RecordProperty("SecondStartMilliseconds", static_cast<int>(again.took.count()));
}

// A first instance that is stopped (SIGSTOP) never answers: the second start says in one line, in
// Dutch, that its picture was not opened, and which, and ends with a non-zero exit code. Woken again, the first
// instance opens nothing behind the user's back.
TEST_F(ReliabilityEndToEnd, ASecondStartToAStoppedFirstInstanceSaysSoAndFails)
{
    Start({});
    ASSERT_EQ(kill(m_program->ProgramPid(), SIGSTOP), 0);
    const ProgramHarness::OtherStart again = m_program->StartAgain({"picture.png"}, 120s);
    ASSERT_EQ(kill(m_program->ProgramPid(), SIGCONT), 0);
    EXPECT_NE(again.exitCode, 0) << again.output;
    EXPECT_NE(again.exitCode, -1) << "the second start had to be killed\n" << again.output;
    // In the user's language, the picture named as the user's own system names it.
    EXPECT_NE(again.output.find("heeft de opdracht niet aangenomen"), std::string::npos) << again.output;
    EXPECT_NE(again.output.find(m_program->WorkFolder() + "/picture.png"), std::string::npos) << again.output;
    EXPECT_EQ(std::count(again.output.begin(), again.output.end(), '\n'), 1) << again.output;
    const AnswerWait answered = m_program->WaitForProgramAnswer("the first instance woken again", 30s);
    ASSERT_TRUE(answered) << answered.report;
    EXPECT_FALSE(FindOnScreen(m_program->X().Grab(), m_picture).has_value()) << "the picture opened after all";
}

// Each skin picture of the program folder and each picture and dialog settings file of the news
// centre's own skin, cut to half its length, emptied, or replaced by garbage of its length: the start stops with the box
// that names the file and its folder in the program's language, under the program's title, and
// ends with exit code 1 once it is closed.
TEST_F(ReliabilityEndToEnd, ADamagedSkinOrNewsFileStopsTheStartWithATitledDutchBox)
{
    Start({});
    const std::string folder = m_program->ProgramFolder();
    std::vector<std::string> files;
    for (const char* skin : {"Browser", "Icons", "MainTb", "MainTbButtons", "ToolParamsTb", "ToolsTb", "ToolsTbButtons"})
        files.push_back(std::string("skins/wl/classic/") + skin + ".jpg");
    files.push_back("Bitmaps/kvgui.4.0/nfc_led.bmp");
    files.push_back("Bitmaps/kvgui.4.0/nfc_led_icons.bmp");
    files.push_back("Bitmaps/kvgui.4.0/NFCHostDlg_DLL.ini");
    files.push_back("Bitmaps/kvgui.4.0/NewsFeedControlDlg.ini");
    std::mt19937 engine(124);
    for (const std::string& file : files) {
        const std::string path = folder + "/" + file;
        const std::string whole = ReadFileOfReliability(path);
        ASSERT_GT(whole.size(), 16u) << path;
        std::string garbage(whole.size(), '\0');
        for (char& c : garbage)
            c = static_cast<char>(engine());
        garbage[0] = 'G';
        const struct {
            const char* damage;
            std::string bytes;
        } damages[] = {{"cut to half", whole.substr(0, whole.size() / 2)}, {"emptied", ""}, {"garbage", garbage}};
        const std::string name = fs::path(file).filename().string();
        for (const auto& d : damages) {
            SCOPED_TRACE(file + " " + d.damage);
            WriteFileOfReliability(path, d.bytes);
            ASSERT_TRUE(m_program->Restart()) << m_program->StartError();
            const std::string box = WaitForBoxWith("\"" + name + "\"");
            ASSERT_NE(box.find("\"" + name + "\""), std::string::npos) << box << m_program->Log();
            EXPECT_NE(box.find("is beschadigd of onvolledig"), std::string::npos) << box;
            EXPECT_NE(box.find(fs::path(file).parent_path().filename().string()), std::string::npos) << box;
            // The caption, between the first two rules, is the program's title.
            const std::size_t captionAt = box.find("\r\n") + 2;
            const std::string caption = box.substr(captionAt, box.find("\r\n", captionAt) - captionAt);
            EXPECT_NE(caption.find("Lumidarwell"), std::string::npos) << box;
            ASSERT_TRUE(m_program->X().Key("Return"));
            EXPECT_TRUE(PollUntil([&] { return !m_program->Running(); }, 30s)) << "the start did not end";
            EXPECT_EQ(m_program->Stop(), 1) << m_program->Log();
        }
        WriteFileOfReliability(path, whole);
    }
    // Whole again, the program starts as before.
    ASSERT_TRUE(m_program->Restart()) << m_program->StartError();
    ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
}

// Names given to a second start from another folder than the first instance's: a name no file
// name may hold, one ending in a blank or a dot, and one too long for any path each get the box
// that names it and the true reason, a missing one is looked for in the second start's folder
// only, and a path of 275 characters opens. No name opens a file of the first instance's folder.
TEST_F(ReliabilityEndToEnd, EveryNameOfASecondStartOpensItsFileOrIsToldWhyNot)
{
    const QImage wrong = Inverted(m_picture);
    const QImage longOne = m_picture.mirrored(true, false);
    const QImage elsewhereMissing = m_picture.mirrored(false, true);
    std::string elsewhere;
    std::string longName;
    Start({}, [&](ProgramHarness& p) {
        elsewhere = p.ScratchPath() + "/elsewhere";
        fs::create_directories(elsewhere);
        for (const char* name : {"q\"uote.png", "back\\slash.png", "trail.png ", "dot.png."})
            ASSERT_TRUE(m_picture.save(QString::fromStdString(elsewhere + "/" + name), "PNG")) << name;
        // Files of the first instance's folder that a name cut or resolved there would open.
        ASSERT_TRUE(wrong.save(QString::fromStdString(p.WorkFolder() + "/quote.png")));
        ASSERT_TRUE(wrong.save(QString::fromStdString(p.WorkFolder() + "/slash.png")));
        ASSERT_TRUE(elsewhereMissing.save(QString::fromStdString(p.WorkFolder() + "/missing.png")));
        // A relative name whose absolute path is far longer than 260 characters.
        std::string folder;
        while (folder.size() < 270)
            folder += std::string(48, 'd') + "/";
        fs::create_directories(elsewhere + "/" + folder);
        longName = folder + "long.png";
        ASSERT_TRUE(longOne.save(QString::fromStdString(elsewhere + "/" + longName)));
    });
    ASSERT_GE(longName.size(), 275u);

    const struct {
        std::string name;
        const char* reason;
    } refused[] = {
        {"q\"uote.png", "teken bevat dat in bestandsnamen niet is toegestaan"},
        {"back\\slash.png", "teken bevat dat in bestandsnamen niet is toegestaan"},
        {"trail.png ", "eindigt op een punt of een spatie"},
        {"dot.png.", "eindigt op een punt of een spatie"},
        {std::string(5000, 'x') + ".png", "de naam is te lang"},
        {"missing.png", "niet gevonden"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name.substr(0, 40));
        const ProgramHarness::OtherStart again = m_program->StartAgain({r.name}, 90s, elsewhere);
        EXPECT_EQ(again.exitCode, 0) << again.output;
        const std::string box = WaitForBoxWith(r.reason, 30s, r.name.substr(0, 20));
        ASSERT_NE(box.find(r.reason), std::string::npos) << box << m_program->Log();
        // The box names the file where the second start was.
        EXPECT_NE(box.find("elsewhere"), std::string::npos) << box;
        EXPECT_NE(box.find(r.name.substr(0, 20)), std::string::npos) << box;
        ASSERT_TRUE(m_program->X().Key("Return"));
        const AnswerWait answered = m_program->WaitForProgramAnswer("the box closed");
        ASSERT_TRUE(answered) << answered.report;
    }
    const QImage screen = m_program->X().Grab();
    EXPECT_FALSE(FindOnScreen(screen, wrong).has_value()) << "a file of the first instance's folder opened";
    EXPECT_FALSE(FindOnScreen(screen, elsewhereMissing).has_value()) << "a file of the first instance's folder opened";

    const ProgramHarness::OtherStart again = m_program->StartAgain({longName}, 90s, elsewhere);
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_TRUE(WaitForPicture(longOne, 20s)) << "the picture of the long path did not open\n" << m_program->Log();
}

// "Als Windows behang" on a desktop that takes no wallpaper from programs: the picture is written,
// and a box says where and why the desktop does not show it.
TEST_F(ReliabilityEndToEnd, AWallpaperTheDesktopDoesNotTakeIsTold)
{
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty()) << "app/MainFormMenu.cpp not read";
    const MenuPlace wallpaper = FindMenuPlace(table, "PictureMI", "PicWallpaperItem");
    ASSERT_GE(wallpaper.entry, 0);
    Start({"picture.png"}, [](ProgramHarness& p) { p.AddProgramEnvironment("XDG_CURRENT_DESKTOP=KDE"); });
    ASSERT_TRUE(WaitForPicture(m_picture)) << "the picture is not on the screen";
    MenuDriver menus(*m_program);
    ASSERT_TRUE(menus.Open(wallpaper.menu));
    ASSERT_TRUE(menus.Highlight(wallpaper.entry, -1)) << menus.Report();
    ASSERT_TRUE(menus.OpenSubMenu());
    ASSERT_TRUE(menus.Highlight(0, 0)) << menus.Report();
    ASSERT_TRUE(menus.Choose());
    const std::string box = WaitForBoxWith("kon niet als achtergrond");
    ASSERT_NE(box.find("kon niet als achtergrond"), std::string::npos) << box << m_program->Log();
    EXPECT_NE(box.find("Achtergrond.bmp"), std::string::npos) << box;
    EXPECT_NE(box.find("niet door andere programma's"), std::string::npos) << box;
    ASSERT_TRUE(m_program->X().Key("Return"));
    EXPECT_TRUE(m_program->Running()) << m_program->Log();
}

// What a save of a file with several names (hard links) leaves when it is killed in the middle of
// writing the file: the copy of the original and the save's temporary beside the file, named as
// the save names them, with a process that no longer runs. The next save into the folder puts the
// original back into a file the kill cut short, keeps a file the save had written whole, and
// leaves neither copy nor temporary.
TEST_F(ReliabilityEndToEnd, TheNextSaveSettlesWhatAKilledSaveOfALinkedFileLeft)
{
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const auto pngOf = [](const QImage& picture) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    };
    const std::string original = pngOf(m_picture);
    const std::string fresh = pngOf(Inverted(m_picture));
    ASSERT_FALSE(original.empty());
    ASSERT_FALSE(fresh.empty());
    const auto prefix = [&](int number) {
        return "~lw-" + lwplatform::HostTag() + "-" + lwplatform::BootTag() + "-" + std::to_string(gone) + "-" +
               std::to_string(number);
    };
    std::string folder;
    struct Staged {
        const char* file;
        const char* link;
        std::string content; // what the kill left in the file
        std::string expected;
    };
    std::vector<Staged> staged = {
        {"cut.png", "cut-too.png", fresh.substr(0, fresh.size() / 2) + original.substr(fresh.size() / 2), original},
        {"done.png", "done-too.png", fresh, fresh},
    };
    Start({"picture.png"}, [&](ProgramHarness& p) {
        folder = p.WorkFolder();
        int number = 71;
        for (const Staged& s : staged) {
            const std::string file = folder + "/" + s.file;
            WriteFileOfReliability(file, s.content);
            ASSERT_EQ(::link(file.c_str(), (folder + "/" + s.link).c_str()), 0);
            struct stat st{};
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            WriteFileOfReliability(folder + "/" + prefix(number) + "-" + std::to_string(st.st_ino) + ".bak.png", original);
            WriteFileOfReliability(folder + "/" + prefix(number) + ".tmp.png", fresh);
            ++number;
        }
        WriteFileOfReliability(UserFolderOfReliability(p) + "/lumidarwell.ini", kReplaceWithoutAskingOfReliability);
    });
    // Any save into the folder.
    Flip();
    ASSERT_TRUE(m_program->X().Key("ctrl+s"));
    const auto leftovers = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind("~lw", 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    };
    EXPECT_TRUE(PollUntil([&] { return leftovers().empty(); }, 20s))
        << "left: " << (leftovers().empty() ? std::string() : leftovers().front());
    for (const Staged& s : staged) {
        SCOPED_TRACE(s.file);
        EXPECT_TRUE(ReadFileOfReliability(folder + "/" + s.file) == s.expected);
        EXPECT_TRUE(ReadFileOfReliability(folder + "/" + s.link) == s.expected);
        EXPECT_EQ(fs::hard_link_count(folder + "/" + s.file), 2u);
    }
}

// A picture whose save was killed in the middle of writing it (a file with several names, its
// whole copy beside it) opened again: a box in Dutch says that its save was cut off and offers the
// whole copy; "Ja" puts it back under both names before the picture is read, and the window shows
// the picture as it was before that save.
TEST_F(ReliabilityEndToEnd, OpeningAPictureWhoseSaveWasCutOffOffersTheWholeCopyBack)
{
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const auto pngOf = [](const QImage& picture) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    };
    const std::string original = pngOf(m_picture);
    const std::string fresh = pngOf(Inverted(m_picture));
    const std::string cut = fresh.substr(0, fresh.size() / 2) + original.substr(fresh.size() / 2);
    std::string folder;
    std::string copy;
    Start({"cut.png"}, [&](ProgramHarness& p) {
        folder = p.WorkFolder();
        const std::string file = folder + "/cut.png";
        WriteFileOfReliability(file, cut);
        ASSERT_EQ(::link(file.c_str(), (folder + "/cut-too.png").c_str()), 0);
        struct stat st{};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        const std::string prefix = "~lw-" + lwplatform::HostTag() + "-" + lwplatform::BootTag() + "-" +
                                   std::to_string(gone) + "-81";
        copy = folder + "/" + prefix + "-" + std::to_string(st.st_ino) + ".bak.png";
        WriteFileOfReliability(copy, original);
        WriteFileOfReliability(folder + "/" + prefix + ".tmp.png", fresh);
    }, false);
    const std::string box = WaitForBoxWith("afgebroken");
    EXPECT_NE(box.find(folder + "/cut.png"), std::string::npos) << box << m_program->Log();
    ASSERT_TRUE(m_program->X().Key("j"));
    ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
    EXPECT_TRUE(WaitForPicture(m_picture, 20s)) << "the picture as it was before the save is not shown";
    EXPECT_TRUE(ReadFileOfReliability(folder + "/cut.png") == original);
    EXPECT_TRUE(ReadFileOfReliability(folder + "/cut-too.png") == original);
    EXPECT_FALSE(fs::exists(copy)) << "the copy stayed once it was put back";
}

// A settings file that cannot be replaced: protected against change (immutable), or a link into a
// folder that takes no file. The start tells it once, with the reason; the program runs and ends
// as usual.
TEST_F(ReliabilityEndToEnd, ASettingsFileThatCannotBeReplacedIsToldOnce)
{
    LW_REQUIRE_OUTSIDE(access("/usr/bin/chattr", X_OK) == 0, "/usr/bin/chattr");
    const struct {
        const char* what;
        bool link;
        const char* reason;
    } cases[] = {
        {"immutable", false, "beveiligd tegen wijzigen"},
        {"a link into a locked folder", true, "waar het naar verwijst"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ImmutableEntryOfReliability> locked;
        std::string settings;
        std::string lockedFolder;
        Start({}, [&](ProgramHarness& p) {
            settings = UserFolderOfReliability(p) + "/lumidarwell.ini";
            std::string file = settings;
            if (c.link) {
                const std::string folder = lockedFolder = p.ScratchPath() + "/locked";
                fs::create_directories(folder);
                file = folder + "/lumidarwell.ini";
                fs::create_symlink(file, settings);
            }
            WriteFileOfReliability(file, "[Misc]\r\nShowNewsCenter=1\r\n");
            locked = std::make_unique<ImmutableEntryOfReliability>(c.link ? fs::path(file).parent_path().string() : file);
            ASSERT_TRUE(locked->Done()) << "could not be made immutable";
        }, false);
        const std::string box = WaitForBoxWith("kan niet worden vervangen");
        ASSERT_NE(box.find("kan niet worden vervangen"), std::string::npos) << box << m_program->Log();
        // The file, and the folder its link leads to, named as the user's own system names them.
        EXPECT_NE(box.find(settings + " kan niet"), std::string::npos) << box;
        EXPECT_NE(box.find(c.reason), std::string::npos) << box;
        if (c.link) {
            EXPECT_NE(box.find("map " + lockedFolder + ","), std::string::npos) << box;
        }
        ASSERT_TRUE(m_program->X().Key("Return"));
        ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
        ASSERT_TRUE(m_program->X().Key("alt+F4"));
        EXPECT_TRUE(PollUntil([&] { return !m_program->Running(); }, 20s)) << "the program did not end when closed";
        EXPECT_EQ(m_program->Stop(), 0) << m_program->Log();
        locked.reset();
        m_program.reset();
    }
}

// A batch script read only in part (its second flip cut off): "Script laden..." tells it once in
// Dutch, naming the file and the name it will be kept under, and shows the flip that was read;
// "Script opslaan..." under its name, the overwrite question answered Ja, keeps the user's file
// whole beside the new one, which holds the one flip.
TEST_F(ReliabilityEndToEnd, ABatchScriptReadOnlyInPartIsToldAndKeptWholeBesideItsNextSave)
{
    Start({"picture.png"});
    const std::string script = UserFolderOfReliability(*m_program) + "/Scripts/mine.vms";
    std::string whole;
    {
        BatchStepsConverter converter(*m_program);
        ASSERT_NO_FATAL_FAILURE(converter.Open());
        ASSERT_NO_FATAL_FAILURE(converter.AddFlip());
        ASSERT_NO_FATAL_FAILURE(converter.AddFlip());
        ASSERT_NO_FATAL_FAILURE(converter.SaveScript("mine"));
        // Written through a temporary file: once there under its name, it is whole.
        ASSERT_TRUE(PollUntil([&] { return fs::is_regular_file(script); }, 10s)) << "the script was not saved";
        ASSERT_NO_FATAL_FAILURE(converter.Cancel());
    }
    whole = ReadFileOfReliability(script);
    ASSERT_GT(whole.size(), 8u);
    const std::string cut = whole.substr(0, whole.size() - 3);
    WriteFileOfReliability(script, cut);

    BatchStepsConverter converter(*m_program);
    ASSERT_NO_FATAL_FAILURE(converter.Open());
    const std::size_t withConverter = WindowCount();
    const QRect tasks = kBatchStepsTaskList.adjusted(3, 3, -3, -3);
    const QImage emptyTasks = converter.Grab(tasks);
    ASSERT_NO_FATAL_FAILURE(converter.AnswerFileDialog(kBatchStepsLoadScript, "mine.vms"));
    const std::string box = WaitForBoxWith("kon niet helemaal worden gelezen");
    EXPECT_NE(box.find(script + " kon niet"), std::string::npos) << box;
    EXPECT_NE(box.find(script + ".damaged"), std::string::npos) << box;
    ASSERT_TRUE(m_program->X().Key("Return"));
    ASSERT_TRUE(PollUntil([&] { return WindowCount() <= withConverter; }, 10s)) << "the box stays";
    const ScreenWait loaded = m_program->WaitForScreen(
        "the flip that was read in the task list",
        [&](const QImage& now) { return now.copy(converter.Area(tasks)) != emptyTasks; }, 30s);
    ASSERT_TRUE(loaded) << loaded.report;
    EXPECT_EQ(ReadFileOfReliability(script), cut) << "loading the script wrote it";

    // Saved under its own name: the overwrite question, Ja.
    const std::vector<unsigned long> beforeSave = ProgramWindowIds(*m_program);
    converter.Click(kBatchStepsSaveScript);
    const WindowWait dialog = WaitForNewWindow(*m_program, beforeSave, QSize(), 30s);
    ASSERT_TRUE(dialog) << "no save dialog; " << dialog.report;
    const QPoint field = dialog.window->frame.topLeft() + kBatchStepsFileDialogName;
    m_program->X().Click(field.x(), field.y());
    ASSERT_TRUE(m_program->X().Key("ctrl+a"));
    ASSERT_TRUE(m_program->X().Type("mine.vms"));
    ASSERT_TRUE(m_program->X().Key("Return"));
    ASSERT_TRUE(PollUntil([&] { return WindowCount() > withConverter + 1; }, 20s)) << "no overwrite question";
    ASSERT_TRUE(m_program->X().Key("Return"));
    ASSERT_TRUE(PollUntil([&] { return WindowCount() <= withConverter; }, 20s)) << "the save dialog stays";
    ASSERT_TRUE(PollUntil([&] { return fs::exists(script + ".damaged"); }, 10s)) << "the user's script was not kept";
    EXPECT_EQ(ReadFileOfReliability(script + ".damaged"), cut) << "the user's script was not kept whole";
    // The new script, put in place after the old one was set aside: the header and the one flip (of
    // the two records that made the whole file).
    EXPECT_TRUE(PollUntil([&] { return ReadFileOfReliability(script).size() == 8 + (whole.size() - 8) / 2; }, 10s))
        << ReadFileOfReliability(script).size() << " bytes";
    ASSERT_NO_FATAL_FAILURE(converter.Cancel());
    EXPECT_TRUE(m_program->Running()) << m_program->Log();
}

} // namespace
