// The program under faults and hostile neighbours, as a user meets them: a read-only picture, a
// full disk, settings that cannot be read or kept, a desktop that ends the session with unsaved
// work, killed starts, many senders on the command channel, and a picture saved with its
// resolution. Messages are read as the desktop's boxes give them: Ctrl+C copies a box as text.
#include "tests/e2e/ReliabilitySteps.h"

#include <QImage>

#include <fcntl.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace lwtest;
namespace fs = std::filesystem;

// Ctrl+S on a read-only picture: a box names the file and offers the copy; No writes nothing, Yes
// writes the copy; the file itself is never written, and the answers leave the "don't ask again"
// setting as it was.
TEST_F(ReliabilityEndToEnd, CtrlSOnAReadOnlyFileSaysSoAndOverwritesNothing)
{
    std::string original;
    Start({"picture.png"}, [&](ProgramHarness& p) {
        const std::string file = p.WorkFolder() + "/picture.png";
        original = ReadFileOfReliability(file);
        ASSERT_EQ(chmod(file.c_str(), 0444), 0);
        WriteFileOfReliability(UserFolderOfReliability(p) + "/lumidarwell.ini", kReplaceWithoutAskingOfReliability);
    });
    const std::string file = m_program->WorkFolder() + "/picture.png";
    const std::string copy = m_program->WorkFolder() + "/picture_wl.png";
    Flip();
    const std::size_t windows = WindowCount();

    ASSERT_TRUE(m_program->X().Key("ctrl+s"));
    std::string box = WaitForBoxWith("alleen-lezen");
    EXPECT_NE(box.find("picture.png"), std::string::npos) << box;
    EXPECT_NE(box.find("picture_wl.png"), std::string::npos) << box;
    // No: nothing is written.
    ASSERT_TRUE(m_program->X().Key("Right"));
    ASSERT_TRUE(m_program->X().Key("Return"));
    ASSERT_TRUE(PollUntil([&] { return WindowCount() <= windows; }, 10s)) << "the box stays";
    EXPECT_EQ(ReadFileOfReliability(file), original);
    EXPECT_FALSE(fs::exists(copy));

    // Yes: the copy, with the flipped picture.
    ASSERT_TRUE(m_program->X().Key("ctrl+s"));
    box = WaitForBoxWith("alleen-lezen");
    ASSERT_NE(box.find("picture.png"), std::string::npos) << box;
    ASSERT_TRUE(m_program->X().Key("Return"));
    QImage written;
    EXPECT_TRUE(PollUntil([&] { return !(written = QImage(QString::fromStdString(copy))).isNull(); }, 10s));
    EXPECT_TRUE(SamePixels(written.convertToFormat(QImage::Format_RGB32), m_picture.mirrored(true, false)));
    EXPECT_EQ(ReadFileOfReliability(file), original);
    struct stat st{};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);

    // The settings written when the program is closed still hold "don't ask again" and
    // "replace".
    ASSERT_TRUE(m_program->X().Key("alt+F4"));
    EXPECT_TRUE(PollUntil([&] { return !m_program->Running(); }, 20s)) << "Alt+F4 did not end the program";
    EXPECT_EQ(m_program->Stop(), 0) << m_program->Log();
    const std::string settings = ReadFileOfReliability(UserFolderOfReliability(*m_program) + "/lumidarwell.ini");
    EXPECT_NE(settings.find("[DlgSupress]\r\nSavePictureAsCopy=1"), std::string::npos) << settings;
    EXPECT_NE(settings.find("SavePicturesAsCopy=0"), std::string::npos) << settings;
}

// A small file system of its own below the working folder, removed with the object.
class SmallDiskOfReliability {
public:
    SmallDiskOfReliability(const std::string& folder, const char* size) : m_folder(folder)
    {
        fs::create_directories(folder);
        m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
    }
    ~SmallDiskOfReliability()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return m_mounted; }
    // Fills what is left of it.
    void Fill() const
    {
        std::ofstream out(m_folder + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())))
            out.flush();
    }

private:
    std::string m_folder;
    bool m_mounted = false;
};

// Ctrl+S on a picture of a medium that takes no writes (a file system mounted read-only): the box
// says so, not that rights are missing, and offers the copy on the desktop, which takes it; Yes
// writes the copy there and the medium stays as it was.
TEST_F(ReliabilityEndToEnd, CtrlSOnAReadOnlyMediumOffersTheCopyWhereItCanBeWritten)
{
    std::unique_ptr<SmallDiskOfReliability> disk;
    std::string desktop;
    Start({"medium/picture.png"}, [&](ProgramHarness& p) {
        disk = std::make_unique<SmallDiskOfReliability>(p.WorkFolder() + "/medium", "1m");
        ASSERT_TRUE(disk->Mounted()) << "no small file system could be mounted: " << std::strerror(errno);
        fs::copy_file(p.WorkFolder() + "/picture.png", p.WorkFolder() + "/medium/picture.png");
        const std::string medium = p.WorkFolder() + "/medium";
        ASSERT_EQ(::mount(nullptr, medium.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
        desktop = p.ScratchPath() + "/home/Desktop";
        fs::create_directories(desktop);
        WriteFileOfReliability(UserFolderOfReliability(p) + "/lumidarwell.ini", kReplaceWithoutAskingOfReliability);
    });
    const std::string file = m_program->WorkFolder() + "/medium/picture.png";
    const std::string original = ReadFileOfReliability(file);
    const std::string copy = desktop + "/picture_wl.png";
    Flip();
    const std::size_t windows = WindowCount();

    ASSERT_TRUE(m_program->X().Key("ctrl+s"));
    const std::string box = WaitForBoxWith("alleen gelezen");
    EXPECT_NE(box.find(file + " staat op een medium waarop alleen gelezen kan worden"), std::string::npos) << box;
    EXPECT_NE(box.find("(" + copy + ")"), std::string::npos) << box;
    EXPECT_EQ(box.find("recht"), std::string::npos) << box;
    ASSERT_TRUE(m_program->X().Key("Return"));
    ASSERT_TRUE(PollUntil([&] { return WindowCount() <= windows; }, 10s)) << "the box stays";
    QImage written;
    EXPECT_TRUE(PollUntil([&] { return !(written = QImage(QString::fromStdString(copy))).isNull(); }, 10s))
        << "no copy on the desktop";
    EXPECT_TRUE(SamePixels(written.convertToFormat(QImage::Format_RGB32), m_picture.mirrored(true, false)));
    EXPECT_EQ(ReadFileOfReliability(file), original);
    EXPECT_FALSE(fs::exists(m_program->WorkFolder() + "/medium/picture_wl.png"));
    EXPECT_TRUE(m_program->Running()) << m_program->Log();
}

// A save that fails for a full disk keeps the file and says which file and why, in the program's
// language.
TEST_F(ReliabilityEndToEnd, ASaveOnAFullDiskNamesTheFileAndTheSystemsReason)
{
    std::unique_ptr<SmallDiskOfReliability> disk;
    std::string original;
    Start({"full/picture.png"}, [&](ProgramHarness& p) {
        disk = std::make_unique<SmallDiskOfReliability>(p.WorkFolder() + "/full", "1m");
        ASSERT_TRUE(disk->Mounted()) << "no small file system could be mounted: " << std::strerror(errno);
        fs::copy_file(p.WorkFolder() + "/picture.png", p.WorkFolder() + "/full/picture.png");
        original = ReadFileOfReliability(p.WorkFolder() + "/full/picture.png");
        WriteFileOfReliability(UserFolderOfReliability(p) + "/lumidarwell.ini", kReplaceWithoutAskingOfReliability);
    });
    Flip();
    disk->Fill();
    ASSERT_TRUE(m_program->X().Key("ctrl+s"));
    const std::string reason = "de schijf is vol";
    const std::string box = WaitForBoxWith(reason);
    EXPECT_NE(box.find(reason), std::string::npos) << box;
    // The file as the user's own system names it.
    EXPECT_NE(box.find(m_program->WorkFolder() + "/full/picture.png"), std::string::npos) << box;
    ASSERT_TRUE(m_program->X().Key("Return"));
    EXPECT_EQ(ReadFileOfReliability(m_program->WorkFolder() + "/full/picture.png"), original);
    EXPECT_TRUE(m_program->Running()) << m_program->Log();
    m_program->Stop();
}

// A settings file that cannot be read is kept aside whole with a one-line message, the program
// starts with the defaults, and the file kept is not overwritten at the end.
TEST_F(ReliabilityEndToEnd, ADamagedSettingsFileIsKeptAsideWithAMessage)
{
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"cut off in the middle of a line", "[Misc]\r\nSavePicturesAsCopy=0\r\n[Windows]\r\nMainWin"},
        {"zeros written by a crash", std::string(512, '\0')},
        {"a folder in its place", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string settings;
        Start({}, [&](ProgramHarness& p) {
            settings = UserFolderOfReliability(p) + "/lumidarwell.ini";
            if (c.content.empty())
                fs::create_directories(settings + "/inside");
            else
                WriteFileOfReliability(settings, c.content);
        }, false);
        const std::string box = WaitForBoxWith("lumidarwell.ini.damaged");
        ASSERT_NE(box.find("lumidarwell.ini.damaged"), std::string::npos) << box << m_program->Log();
        // One line: the text ends where its name stands, before the box's next rule.
        const std::size_t named = box.find("lumidarwell.ini.damaged");
        EXPECT_EQ(box.find('\n', named), box.find("\r\n---", named) + 1) << box;
        EXPECT_EQ(box.rfind('\n', named), box.rfind("---\r\n", named) + 4) << box;
        ASSERT_TRUE(m_program->X().Key("Return"));
        ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
        // Closed, the program writes its settings anew.
        ASSERT_TRUE(m_program->X().Key("alt+F4"));
        EXPECT_TRUE(PollUntil([&] { return !m_program->Running(); }, 20s)) << "Alt+F4 did not end the program";
        EXPECT_EQ(m_program->Stop(), 0) << m_program->Log();
        if (c.content.empty()) {
            EXPECT_TRUE(fs::is_directory(settings + ".damaged/inside"));
        } else {
            EXPECT_EQ(ReadFileOfReliability(settings + ".damaged"), c.content);
        }
        // The new file is the program's own.
        EXPECT_NE(ReadFileOfReliability(settings).find("[Misc]"), std::string::npos);
        m_program.reset();
    }
}

// Settings that cannot be kept: the user is told once, at the start, and the program runs and ends
// as usual.
TEST_F(ReliabilityEndToEnd, AReadOnlySettingsFolderIsToldOnce)
{
    LW_REQUIRE_OUTSIDE(access("/usr/bin/chattr", X_OK) == 0, "/usr/bin/chattr");
    std::unique_ptr<ImmutableEntryOfReliability> locked;
    Start({}, [&](ProgramHarness& p) {
        locked = std::make_unique<ImmutableEntryOfReliability>(UserFolderOfReliability(p));
        ASSERT_TRUE(locked->Done()) << "the folder could not be made immutable";
    }, false);
    const std::string box = WaitForBoxWith("kunnen niet worden bewaard");
    ASSERT_NE(box.find("kunnen niet worden bewaard"), std::string::npos) << box << m_program->Log();
    ASSERT_TRUE(m_program->X().Key("Return"));
    ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
    // Nothing more is said: closed, the program writes what it can and ends without a box.
    ASSERT_TRUE(m_program->X().Key("alt+F4"));
    EXPECT_TRUE(PollUntil([&] { return !m_program->Running(); }, 20s)) << "the program did not end when closed";
    EXPECT_EQ(m_program->Stop(), 0) << m_program->Log();
    m_program.reset();
}

// A desktop ending the session (SIGTERM) with an edited picture: the program ends without asking,
// writing nothing over the file, and the next start brings the edited picture back, unsaved, and
// says so. What was kept for it stays until it is saved: a crash after the restart (SIGKILL)
// loses nothing, the third start brings it back again, and Ctrl+S then writes it and ends the
// keeping.
TEST_F(ReliabilityEndToEnd, AfterSigtermTheEditedPictureComesBackUntilItIsSaved)
{
    std::string original;
    Start({"picture.png"}, [&](ProgramHarness& p) {
        original = ReadFileOfReliability(p.WorkFolder() + "/picture.png");
        WriteFileOfReliability(UserFolderOfReliability(p) + "/lumidarwell.ini", kReplaceWithoutAskingOfReliability);
    });
    Flip();
    ASSERT_EQ(kill(m_program->ProgramPid(), SIGTERM), 0);
    ASSERT_TRUE(PollUntil([&] { return !m_program->Running(); }, 30s)) << "SIGTERM did not end the program";
    EXPECT_EQ(m_program->Stop(), 0) << m_program->Log();
    EXPECT_EQ(ReadFileOfReliability(m_program->WorkFolder() + "/picture.png"), original);
    const std::string kept = UserFolderOfReliability(*m_program) + "/Recovery";
    std::error_code ec;
    EXPECT_FALSE(fs::is_empty(kept, ec)) << "nothing was kept in " << kept;

    const QImage flipped = m_picture.mirrored(true, false);
    for (const char* start : {"second", "third"}) {
        SCOPED_TRACE(std::string("the ") + start + " start");
        ASSERT_TRUE(m_program->Restart()) << m_program->StartError();
        ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
        // The start names what came back.
        const std::string box = WaitForBoxWith("hersteld");
        EXPECT_NE(box.find("picture.png"), std::string::npos) << box << m_program->Log();
        ASSERT_TRUE(m_program->X().Key("Return"));
        EXPECT_TRUE(WaitForPicture(flipped, 20s)) << "the edited picture did not come back";
        EXPECT_FALSE(fs::is_empty(kept, ec)) << "the kept picture went before it was saved";
        EXPECT_EQ(ReadFileOfReliability(m_program->WorkFolder() + "/picture.png"), original);
        if (std::string(start) == "second") {
            // A crash before the user saved.
            ASSERT_EQ(kill(m_program->ProgramPid(), SIGKILL), 0);
            ASSERT_TRUE(PollUntil([&] { return !m_program->Running(); }, 10s));
        }
    }
    // Saved: the file holds the edit and nothing is kept any more.
    ASSERT_TRUE(m_program->X().Key("ctrl+s"));
    QImage written;
    EXPECT_TRUE(PollUntil(
        [&] {
            written = QImage(QString::fromStdString(m_program->WorkFolder() + "/picture.png"));
            return !written.isNull() && SamePixels(written.convertToFormat(QImage::Format_RGB32), flipped);
        },
        10s))
        << "Ctrl+S did not write the recovered picture";
    EXPECT_TRUE(PollUntil([&] { return fs::is_empty(kept, ec); }, 10s)) << "the kept picture stays after the save";
    // Closed as the user closes it, the program asks nothing and ends.
    ASSERT_TRUE(m_program->X().Key("alt+F4"));
    EXPECT_TRUE(PollUntil([&] { return !m_program->Running(); }, 20s)) << "Alt+F4 did not end the program";
    EXPECT_EQ(m_program->Stop(), 0) << m_program->Log();
}

// The recovery files waiting in the folder.
std::vector<std::string> KeptFilesOfReliability(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".lwr")
            found.push_back(entry.path().string());
    return found;
}

// What was kept for an edited picture is never lost because a start cannot bring it back: a kept
// file that cannot be read now (a folder stands in its place) stays, and the box names it; one
// whose picture cannot be read (cut after its header) stays, and the box names the picture; one
// that holds no kept picture is set aside whole under a name of its own; the whole file in place,
// a start brings the edited picture back. Each start is one without pictures of its own, the
// kept file put in place beforehand.
TEST_F(ReliabilityEndToEnd, KeptWorkThatAStartCannotBringBackStaysAndIsTold)
{
    Start({"picture.png"}, [&](ProgramHarness& p) {
        WriteFileOfReliability(UserFolderOfReliability(p) + "/lumidarwell.ini", kReplaceWithoutAskingOfReliability);
    });
    Flip();
    ASSERT_EQ(kill(m_program->ProgramPid(), SIGTERM), 0);
    ASSERT_TRUE(PollUntil([&] { return !m_program->Running(); }, 30s)) << "SIGTERM did not end the program";
    EXPECT_EQ(m_program->Stop(), 0) << m_program->Log();
    const std::vector<std::string> kept = KeptFilesOfReliability(UserFolderOfReliability(*m_program) + "/Recovery");
    ASSERT_EQ(kept.size(), 1u) << "not one kept file";
    const std::string name = fs::path(kept[0]).filename().string();
    const std::string whole = ReadFileOfReliability(kept[0]);
    ASSERT_GT(whole.size(), 400u);
    m_program.reset();

    // A start with the kept file as `put` leaves it (a folder when empty); the kept file's path.
    std::string file;
    const auto startWith = [&](const std::string& put) {
        Start({}, [&](ProgramHarness& p) {
            const std::string folder = UserFolderOfReliability(p) + "/Recovery";
            fs::create_directories(folder);
            file = folder + "/" + name;
            if (put.empty())
                fs::create_directory(file);
            else
                WriteFileOfReliability(file, put);
        });
    };
    // The box in front answered with Return; once it has gone (Alt+F4 pressed while it still stood
    // would go to the box), the program is ended as the user ends it.
    const auto answerAndEndAsTheUserEndsIt = [&] {
        const std::size_t withBox = WindowCount();
        ASSERT_TRUE(m_program->X().Key("Return"));
        ASSERT_TRUE(PollUntil([&] { return WindowCount() < withBox; }, 20s)) << "Return did not close the box";
        ASSERT_TRUE(m_program->X().Key("alt+F4"));
        ASSERT_TRUE(PollUntil([&] { return !m_program->Running(); }, 20s)) << "Alt+F4 did not end the program";
        m_program->Stop();
    };

    // Not readable now.
    ASSERT_NO_FATAL_FAILURE(startWith(std::string()));
    std::string box = WaitForBoxWith("kon nu niet worden teruggehaald");
    EXPECT_NE(box.find("kon nu niet worden teruggehaald"), std::string::npos) << box << m_program->Log();
    EXPECT_NE(box.find("/Recovery/" + name), std::string::npos) << box;
    answerAndEndAsTheUserEndsIt();
    EXPECT_TRUE(fs::is_directory(file)) << "what stood for the kept file went";

    // Its picture cut short (as a picture that does not fit into memory now reads): it stays, and
    // the box names the picture.
    const std::string cut = whole.substr(0, 300);
    ASSERT_NO_FATAL_FAILURE(startWith(cut));
    box = WaitForBoxWith("kon nu niet worden teruggehaald", 30s, "picture.png");
    EXPECT_NE(box.find("picture.png"), std::string::npos) << box << m_program->Log();
    answerAndEndAsTheUserEndsIt();
    EXPECT_TRUE(ReadFileOfReliability(file) == cut) << "the kept file did not stay as it was";

    // No kept picture at all (garbage of its length): set aside whole, and told.
    const std::string garbage(whole.size(), 'x');
    ASSERT_NO_FATAL_FAILURE(startWith(garbage));
    box = WaitForBoxWith("beschadigd");
    EXPECT_NE(box.find("beschadigd"), std::string::npos) << box << m_program->Log();
    EXPECT_NE(box.find("/Recovery/" + name + ".damaged"), std::string::npos) << box;
    answerAndEndAsTheUserEndsIt();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(ReadFileOfReliability(file + ".damaged") == garbage) << "the damaged file was not kept whole";

    // Whole: the edited picture comes back.
    ASSERT_NO_FATAL_FAILURE(startWith(whole));
    box = WaitForBoxWith("hersteld");
    EXPECT_NE(box.find("picture.png"), std::string::npos) << box << m_program->Log();
    ASSERT_TRUE(m_program->X().Key("Return"));
    EXPECT_TRUE(WaitForPicture(m_picture.mirrored(true, false), 20s)) << "the edited picture did not come back";
}

// The files of the command channel in the runtime folder: lock files and sockets.
std::vector<std::string> ChannelFilesOfReliability(const std::string& scratch, const char* extension)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(scratch + "/run", ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().extension() == extension)
            found.push_back(it->path().string());
    return found;
}

// Killed starts leave their lock file and socket; the next start removes them and keeps its own.
TEST_F(ReliabilityEndToEnd, KilledStartsLeaveNoLockOrSocketBehind)
{
    Start({});
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(kill(m_program->ProgramPid(), SIGKILL), 0);
        ASSERT_TRUE(PollUntil([&] { return !m_program->Running(); }, 10s));
        ASSERT_TRUE(m_program->Restart()) << m_program->StartError();
        ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
    }
    const std::vector<std::string> locks = ChannelFilesOfReliability(m_program->ScratchPath(), ".lock");
    EXPECT_EQ(locks.size(), 1u) << locks.size() << " lock files";
    // The sockets are swept beside the start, off its path.
    std::vector<std::string> sockets;
    PollUntil([&] { return (sockets = ChannelFilesOfReliability(m_program->ScratchPath(), ".sock")).size() <= 1u; },
              10s);
    EXPECT_EQ(sockets.size(), 1u) << sockets.size() << " sockets";
}

long ResidentKilobytesOfReliability(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// 300 senders each deliver nearly 1 MiB of a frame that announces 1 MiB, and leave: the program
// keeps answering and its memory comes back to where it was.
TEST_F(ReliabilityEndToEnd, ThreeHundredSendersLeaveTheMemoryWhereItWas)
{
    Start({});
    const std::vector<std::string> sockets = ChannelFilesOfReliability(m_program->ScratchPath(), ".sock");
    ASSERT_EQ(sockets.size(), 1u);
    // Measured once the main window is drawn (Start waited for it) and the channel is listening.
    const long before = ResidentKilobytesOfReliability(m_program->ProgramPid());
    ASSERT_GT(before, 0);

    constexpr int kSenders = 300;
    constexpr std::uint32_t kAnnounced = 1u << 20;
    // A WM_COPYDATA frame for window 0 announcing 1 MiB; the last byte never comes.
    std::vector<unsigned char> frame(28 + kAnnounced - 1, 0x5A);
    std::memset(frame.data(), 0, 28);
    frame[4] = 0x4A;
    for (int i = 0; i < 4; ++i)
        frame[24 + i] = static_cast<unsigned char>(kAnnounced >> (8 * i));
    std::atomic<int> delivered{0};
    std::vector<std::thread> threads;
    // The senders all at once, as hostile neighbours would come.
    for (int t = 0; t < kSenders; ++t) {
        threads.emplace_back([&] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, sockets[0].c_str(), sizeof address.sun_path - 1);
            const timeval wait{30, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                std::size_t sent = 0;
                while (sent < frame.size()) {
                    const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    sent += static_cast<std::size_t>(n);
                }
                if (sent == frame.size())
                    ++delivered;
            }
            ::close(fd);
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_GT(delivered.load(), kSenders / 2);
    EXPECT_TRUE(m_program->Running()) << m_program->Log();
    // What the connections held goes back once they are all served.
    constexpr long kBoundKilobytes = 48 * 1024;
    long after = 0;
    const bool back = PollUntil(
        [&] {
            after = ResidentKilobytesOfReliability(m_program->ProgramPid());
            return after >= 0 && after <= before + kBoundKilobytes;
        },
        60s);
    EXPECT_TRUE(back) << "resident " << before << " kB before, " << after << " kB after";
    RecordProperty("ResidentKilobytesBefore", static_cast<int>(before));
    RecordProperty("ResidentKilobytesAfter", static_cast<int>(after));
}

// A bitmap of 2834 pixels per metre (72 dots per inch), edited and saved over itself: the file
// keeps its resolution.
TEST_F(ReliabilityEndToEnd, ABitmapKeepsItsResolutionWhenSaved)
{
    Start({"picture.bmp"}, [&](ProgramHarness& p) {
        const std::string file = p.WorkFolder() + "/picture.bmp";
        QImage bitmap = m_picture;
        bitmap.setDotsPerMeterX(2834);
        bitmap.setDotsPerMeterY(2834);
        ASSERT_TRUE(bitmap.save(QString::fromStdString(file), "BMP"));
        std::string bytes = ReadFileOfReliability(file);
        ASSERT_GE(bytes.size(), 46u);
        ASSERT_EQ(static_cast<unsigned char>(bytes[38]) | static_cast<unsigned char>(bytes[39]) << 8, 2834);
        WriteFileOfReliability(UserFolderOfReliability(p) + "/lumidarwell.ini", kReplaceWithoutAskingOfReliability);
    });
    const std::string file = m_program->WorkFolder() + "/picture.bmp";
    const std::string before = ReadFileOfReliability(file);
    Flip();
    ASSERT_TRUE(m_program->X().Key("ctrl+s"));
    std::string bytes;
    ASSERT_TRUE(PollUntil([&] { return (bytes = ReadFileOfReliability(file)) != before && bytes.size() >= 46; }, 10s));
    const auto u32 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
               static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
               static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    EXPECT_EQ(u32(38), 2834u);
    EXPECT_EQ(u32(42), 2834u);
    m_program->Stop();
}

} // namespace
