// Replacing files by saves: what the user had stays (permissions, owner, group, links), the
// temporaries of interrupted saves go with the next save into the folder, and a save killed at
// any moment leaves the old picture or the new one, whole.
#include "libs/GCL/GSaveFile.h"

#include "imageio/GImage.h"
#include "imageio/GImageLoaderPool.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "tests/imageio/ImageTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OutsideTools.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <thread>

using namespace imagetest;

namespace {

namespace fs = std::filesystem;

std::string HostOfReplaceTest(const GFileName& name) { return lwplatform::ToHostPath(name.c_str()); }

// A picture of the size whose pixels come from the seed (noise, so that it compresses poorly and
// takes a while to write).
struct NoisePicture {
    NoisePicture(unsigned width, unsigned height, unsigned seed) : pixels(std::size_t(width) * height * 4)
    {
        std::mt19937 engine(seed);
        for (std::uint8_t& b : pixels)
            b = static_cast<std::uint8_t>(engine());
        for (std::size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
        desc.width = width;
        desc.height = height;
        desc.bitsPerPixel = 32;
        desc.pixels = pixels.data();
    }
    GImageStatus Save(GImageLoaderPool& pool, const GFileName& target, GImageFormat format) const
    {
        std::unique_ptr<GImage> image(pool.NewImage());
        image->SetFormat(format);
        image->AddLayer(desc);
        return image->Save(target);
    }
    Bytes pixels;
    GLayerDesc desc;
};

class FileReplaceTest : public ::testing::Test {
protected:
    // The test's folder, emptied of what an earlier run of the same test left there.
    void SetUp() override
    {
        m_folder = MakeTestFolder();
        std::error_code ec;
        for (const fs::directory_entry& entry : fs::directory_iterator(HostOfReplaceTest(m_folder), ec))
            fs::remove_all(entry.path(), ec);
        ASSERT_TRUE(FolderEntries(m_folder).empty());
    }
    GFileName Path(const std::string& name) const { return m_folder + name.c_str(); }
    std::string Host(const std::string& name) const { return HostOfReplaceTest(Path(name)); }

    GImageLoaderPool m_pool;
    GFileName m_folder;
};

TEST_F(FileReplaceTest, ASaveKeepsModeOwnerAndGroupForStreamAndFileCodecs)
{
    const NoisePicture picture(8, 6, 1);
    const struct {
        const char* name;
        GImageFormat format;
        mode_t mode;
        uid_t uid;
        gid_t gid;
    } cases[] = {
        {"private.vmi", ImageFormatVMI, 0600, 1234, 5678},
        {"private.png", ImageFormatPNG, 0600, 1234, 5678},
        {"shared.tif", ImageFormatTIFF, 0664, 0, 4321},
        {"readonly.png", ImageFormatPNG, 0444, 0, 0},
        {"setgid.vmi", ImageFormatVMI, 02750, 1234, 5678},
    };
    const bool privileged = geteuid() == 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string host = Host(c.name);
        ASSERT_EQ(picture.Save(m_pool, Path(c.name), c.format), ImgOk);
        const Bytes first = ReadFileBytes(Path(c.name));
        ASSERT_EQ(::chmod(host.c_str(), c.mode), 0);
        const bool owned = privileged && ::chown(host.c_str(), c.uid, c.gid) == 0;
        if (owned) {
            ASSERT_EQ(::chmod(host.c_str(), c.mode), 0); // chown clears set-id bits
        }
        struct stat before{};
        ASSERT_EQ(::stat(host.c_str(), &before), 0);

        const NoisePicture other(8, 6, 2);
        ASSERT_EQ(other.Save(m_pool, Path(c.name), c.format), ImgOk);
        struct stat after{};
        ASSERT_EQ(::stat(host.c_str(), &after), 0);
        EXPECT_NE(ReadFileBytes(Path(c.name)), first) << "the new picture was written";
        EXPECT_NE(after.st_ino, before.st_ino) << "replaced by a new file, not rewritten in place";
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
    }
    // Nothing else is left in the folder.
    EXPECT_EQ(FolderEntries(m_folder).size(), std::size(cases));
}

TEST_F(FileReplaceTest, ASaveOverALinkWritesTheFileItPointsTo)
{
    ASSERT_TRUE(::CreateDirectoryA(Path("real").c_str(), nullptr));
    const NoisePicture picture(8, 6, 1);
    ASSERT_EQ(picture.Save(m_pool, Path("real\\photo.png"), ImageFormatPNG), ImgOk);
    ASSERT_EQ(::chmod(Host("real\\photo.png").c_str(), 0640), 0);
    // A chain: "shortcut.png" -> "middle.png" -> "real/photo.png", both relative.
    fs::create_symlink("real/photo.png", Host("middle.png"));
    fs::create_symlink("middle.png", Host("shortcut.png"));

    const NoisePicture other(8, 6, 2);
    ASSERT_EQ(other.Save(m_pool, Path("shortcut.png"), ImageFormatPNG), ImgOk);
    EXPECT_TRUE(fs::is_symlink(Host("shortcut.png")));
    EXPECT_TRUE(fs::is_symlink(Host("middle.png")));
    EXPECT_EQ(fs::read_symlink(Host("shortcut.png")), "middle.png");
    EXPECT_EQ(ReadFileBytes(Path("real\\photo.png")), ReadFileBytes(Path("shortcut.png")));
    const NoisePicture reference(8, 6, 2);
    ASSERT_EQ(reference.Save(m_pool, Path("reference.png"), ImageFormatPNG), ImgOk);
    EXPECT_EQ(ReadFileBytes(Path("real\\photo.png")), ReadFileBytes(Path("reference.png")));
    EXPECT_EQ(fs::status(Host("real\\photo.png")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // No temporary beside the link or beside the file.
    EXPECT_EQ(FolderEntries(m_folder).size(), 4u);
    EXPECT_EQ(FolderEntries(Path("real\\")), std::vector<std::string>{"photo.png"});

    // A link to a file that does not exist yet: the file is made, the link stays.
    fs::create_symlink("real/new.png", Host("later.png"));
    ASSERT_EQ(other.Save(m_pool, Path("later.png"), ImageFormatPNG), ImgOk);
    EXPECT_TRUE(fs::is_symlink(Host("later.png")));
    EXPECT_TRUE(fs::is_regular_file(Host("real\\new.png")));
}

TEST_F(FileReplaceTest, TheReadOnlyTestFollowsLinksAndPermissions)
{
    WriteFileBytes(Path("a.bin"), {1, 2, 3});
    fs::create_symlink(Host("a.bin"), Host("link.bin"));
    EXPECT_FALSE(IsReadOnlyFile(Path("a.bin")));
    EXPECT_FALSE(IsReadOnlyFile(Path("missing.bin")));
    ASSERT_EQ(::chmod(Host("a.bin").c_str(), 0444), 0);
    EXPECT_TRUE(IsReadOnlyFile(Path("a.bin")));
    EXPECT_TRUE(IsReadOnlyFile(Path("link.bin")));
}

TEST_F(FileReplaceTest, TheNextSaveRemovesTemporariesOfEndedProcessesOnly)
{
    // A process id that no longer runs: a child that ended.
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone);
    const std::string self = std::to_string(getpid());
    const std::vector<std::string> removed = {"~lw" + dead + "-123.tmp.png", "~lw" + dead + "-9.tmp"};
    const std::vector<std::string> kept = {
        "~lw1-5.tmp.png",              // a running process
        "~lw" + self + "-7.tmp.png",   // this process: a save of it may be under way
        "~lw" + dead + "-x.tmp.png",   // not of the form
        "~lw" + dead + "-5.tmpfile",   // not of the form
        "~lw12345.tmp.png",            // no process id
        "picture.png",
    };
    for (const std::string& name : removed)
        WriteFileBytes(Path(name), {1});
    for (const std::string& name : kept)
        WriteFileBytes(Path(name), {1});
    // A folder of the form stays too.
    ASSERT_TRUE(::CreateDirectoryA(Path("~lw" + dead + "-8.tmp").c_str(), nullptr));

    const NoisePicture picture(8, 6, 1);
    ASSERT_EQ(picture.Save(m_pool, Path("picture.png"), ImageFormatPNG), ImgOk);
    std::vector<std::string> expected = kept;
    expected.push_back("~lw" + dead + "-8.tmp");
    std::vector<std::string> entries = FolderEntries(m_folder);
    std::sort(entries.begin(), entries.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);
}

// Temporaries of the present form name the machine and its boot: another machine's are left alone
// until they are far older than a save lasts (a folder shared by several machines), those of an
// earlier boot of this machine go, and on this machine and boot the process decides. The copy of an
// original kept for an in-place write always stays.
TEST_F(FileReplaceTest, TheNextSaveTellsStaleTemporariesByMachineBootProcessAndAge)
{
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string host = lwplatform::HostTag();
    const std::string boot = lwplatform::BootTag();
    const std::string otherHost = host == "00000000" ? "11111111" : "00000000";
    const std::string otherBoot = boot == "00000000" ? "11111111" : "00000000";
    const std::string dead = std::to_string(gone);
    const std::string self = std::to_string(getpid());
    const auto name = [](const std::string& h, const std::string& b, const std::string& pid, const char* kind) {
        return "~lw-" + h + "-" + b + "-" + pid + "-42." + kind + ".png";
    };
    constexpr int kWeek = 7 * 24 * 3600;
    const struct {
        std::string file;
        int ageSeconds;
        bool removed;
    } cases[] = {
        {name(host, boot, dead, "tmp"), 0, true},                 // this machine and boot, process ended
        {name(host, boot, "1", "tmp"), 0, false},                 // a running process
        {name(host, boot, self, "tmp"), 0, false},                // this process
        {name(host, otherBoot, "1", "tmp"), 0, true},             // an earlier boot: nothing of it runs
        {name(otherHost, boot, dead, "tmp"), 0, false},           // another machine's, fresh
        {name(otherHost, otherBoot, "7", "tmp"), 3600, false},    // another machine's, an hour old
        {name(otherHost, otherBoot, dead, "tmp"), kWeek + 3600, true}, // another machine's, over a week
        {name(host, boot, dead, "bak"), kWeek + 3600, false},     // a kept original
        {"~lw-" + host + "-zzzzzzzz-" + dead + "-1.tmp", 0, false}, // not of the form
    };
    const auto now = std::time(nullptr);
    for (const auto& c : cases) {
        WriteFileBytes(Path(c.file), {1});
        const timespec times[2] = {{now - c.ageSeconds, 0}, {now - c.ageSeconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, Host(c.file).c_str(), times, 0), 0) << c.file;
    }
    ASSERT_EQ(NoisePicture(8, 6, 1).Save(m_pool, Path("picture.png"), ImageFormatPNG), ImgOk);
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(Host(c.file)), !c.removed) << c.file;
    // The save's own temporary names this machine, boot and process, and is gone.
    for (const std::string& entry : FolderEntries(m_folder))
        EXPECT_TRUE(entry == "picture.png" || std::any_of(std::begin(cases), std::end(cases),
                                                         [&](const auto& c) { return c.file == entry; }))
            << entry;
}

// A file with several names (hard links) is written in place: every name shows the new picture,
// the file stays one file with its names, and neither the copy of the original nor the temporary
// is left.
TEST_F(FileReplaceTest, AFileWithSeveralNamesIsWrittenInPlaceForAllItsNames)
{
    for (const GImageFormat format : {ImageFormatPNG, ImageFormatVMI}) {
        SCOPED_TRACE(format);
        const std::string a = format == ImageFormatPNG ? "a.png" : "a.vmi";
        const std::string b = format == ImageFormatPNG ? "b.png" : "b.vmi";
        ASSERT_EQ(NoisePicture(8, 6, 1).Save(m_pool, Path(a), format), ImgOk);
        ASSERT_EQ(::link(Host(a).c_str(), Host(b).c_str()), 0);
        struct stat before{};
        ASSERT_EQ(::stat(Host(a).c_str(), &before), 0);
        ASSERT_EQ(NoisePicture(12, 9, 2).Save(m_pool, Path(a), format), ImgOk);
        ASSERT_EQ(NoisePicture(12, 9, 2).Save(m_pool, Path("reference"), format), ImgOk);
        const Bytes expected = ReadFileBytes(Path("reference"));
        EXPECT_EQ(ReadFileBytes(Path(a)), expected);
        EXPECT_EQ(ReadFileBytes(Path(b)), expected);
        struct stat after{}, other{};
        ASSERT_EQ(::stat(Host(a).c_str(), &after), 0);
        ASSERT_EQ(::stat(Host(b).c_str(), &other), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(other.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, 2u);
        std::vector<std::string> entries = FolderEntries(m_folder);
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{a, b, "reference"}));
        for (const std::string& n : {a, b, std::string("reference")})
            ::unlink(Host(n).c_str());
    }
}

// ---- Saves killed at random moments ----

constexpr char kKillVariableOfReplace[] = "LW_REPLACE_KILL_CHILD";
constexpr unsigned kKillWidthOfReplace = 640, kKillHeightOfReplace = 480;

// Saves the two pictures over "target.png" in the folder by turns until it is killed (or, bounded,
// after many saves); reports "ready" before the first.
LW_CHILD_TEST(FileReplaceKillChild, Run)
{
    const auto job = lwtest::ChildJobFrom(kKillVariableOfReplace);
    ASSERT_TRUE(job.has_value());
    const GFileName folder(job->name.c_str());
    const NoisePicture pictures[] = {NoisePicture(kKillWidthOfReplace, kKillHeightOfReplace, 1),
                                     NoisePicture(kKillWidthOfReplace, kKillHeightOfReplace, 2)};
    GImageLoaderPool pool;
    const char ready[] = "ready\n";
    ASSERT_EQ(write(lwtest::kChildToParentFd, ready, sizeof ready - 1), static_cast<ssize_t>(sizeof ready - 1));
    for (int i = 0; i < 1000; ++i)
        pictures[i % 2].Save(pool, folder + "target.png", ImageFormatPNG);
}

TEST_F(FileReplaceTest, SavesKilledAtRandomMomentsLeaveAWholePictureAndNoTemporaryAfterTheNextSave)
{
    constexpr int kKills = 50;
    // The two pictures as a save writes them.
    ASSERT_TRUE(::CreateDirectoryA(Path("saves").c_str(), nullptr));
    const GFileName saves = Path("saves\\");
    std::vector<Bytes> wholes;
    for (unsigned seed : {1u, 2u}) {
        const NoisePicture picture(kKillWidthOfReplace, kKillHeightOfReplace, seed);
        ASSERT_EQ(picture.Save(m_pool, Path("reference.png"), ImageFormatPNG), ImgOk);
        wholes.push_back(ReadFileBytes(Path("reference.png")));
    }
    ASSERT_EQ(NoisePicture(kKillWidthOfReplace, kKillHeightOfReplace, 1).Save(m_pool, saves + "target.png",
                                                                              ImageFormatPNG),
              ImgOk);

    std::mt19937 engine(66);
    std::uniform_int_distribution<int> delayMs(0, 150);
    // Kills that caught a save while its temporary existed (for the record: the timing varies).
    int killsDuringAWrite = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill + 1));
        lwtest::ChildProcess child(kKillVariableOfReplace, "FileReplaceKillChild.Run", "save", saves.c_str());
        ASSERT_EQ(child.ReadLine(), "ready");
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(engine)));
        child.Kill("");
        const Bytes now = ReadFileBytes(saves + "target.png");
        ASSERT_TRUE(now == wholes[0] || now == wholes[1]) << "a picture of " << now.size() << " bytes";
        if (FolderEntries(saves).size() > 1)
            ++killsDuringAWrite;
    }
    // The next save into the folder leaves the picture alone there.
    ASSERT_EQ(NoisePicture(8, 6, 3).Save(m_pool, saves + "other.png", ImageFormatPNG), ImgOk);
    std::vector<std::string> entries = FolderEntries(saves);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"other.png", "target.png"}));
    RecordProperty("KillsDuringAWrite", killsDuringAWrite);
}

// ---- What a save flushes to the disk ----

constexpr char kSyncVariableOfReplace[] = "LW_REPLACE_SYNC_CHILD";

// Saves a picture over "old.png" of the folder (which exists, so the new file takes its mode) and
// into "new.png" (which does not).
LW_CHILD_TEST(FileReplaceSyncChild, Run)
{
    const auto job = lwtest::ChildJobFrom(kSyncVariableOfReplace);
    ASSERT_TRUE(job.has_value());
    const GFileName folder(job->name.c_str());
    GImageLoaderPool pool;
    const NoisePicture picture(16, 12, 4);
    ASSERT_EQ(picture.Save(pool, folder + "old.png", ImageFormatPNG), ImgOk);
    ASSERT_EQ(picture.Save(pool, folder + "new.png", ImageFormatPNG), ImgOk);
}

// One successful call of a traced run: its name and the file names it shows ("-y" shows a
// descriptor with its path, "-s 0" leaves the data out).
struct TracedCallOfReplace {
    std::string call;
    std::vector<std::string> paths;
    bool Names(const std::string& path) const { return std::find(paths.begin(), paths.end(), path) != paths.end(); }
    bool Flush() const { return call == "fsync" || call == "fdatasync"; }
    bool Rename() const { return call.rfind("rename", 0) == 0; }
};

std::vector<TracedCallOfReplace> ReadTraceOfReplace(const std::string& file)
{
    static const std::regex line(R"(^\d+\s+(\w+)\((.*)\)\s+=\s+\d+)");
    static const std::regex named(R"re(<([^<>]*)>|"([^"]*)")re");
    std::vector<TracedCallOfReplace> calls;
    std::ifstream in(file);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (!std::regex_search(text, m, line))
            continue;
        TracedCallOfReplace call{m[1].str(), {}};
        const std::string arguments = m[2].str();
        for (auto it = std::sregex_iterator(arguments.begin(), arguments.end(), named); it != std::sregex_iterator();
             ++it)
            call.paths.push_back((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
        calls.push_back(std::move(call));
    }
    return calls;
}

// Runs this test program's child entry FileReplaceSyncChild.Run under strace with the job in the
// environment; the calls traced, or a failure.
std::vector<TracedCallOfReplace> TraceSyncChildOfReplace(const std::string& folder, const std::string& traceFile)
{
    // The running program through its process's link, not its file's name: a build during a long
    // run replaces the file, and the name then leads to the new program or, read from the link,
    // to none.
    const std::string self = "/proc/" + std::to_string(::getpid()) + "/exe";
    std::vector<std::string> args = {
        "/usr/bin/strace", "-f", "-y", "-qq", "-s", "0", "-e", "signal=none", "-e",
        "trace=write,pwrite64,writev,ftruncate,fchmod,fchown,chmod,fchmodat,fchownat,fsync,fdatasync,rename,"
        "renameat,renameat2",
        "-o", traceFile, self, "--gtest_filter=FileReplaceSyncChild.Run"};
    // The leak check of a sanitizer build stops the process's threads through ptrace, which a
    // process already traced cannot do: it is left to the untraced runs of these tests.
    std::vector<std::string> env;
    bool sanitizerOptions = false;
    for (char** e = environ; *e; ++e) {
        env.emplace_back(*e);
        if (env.back().rfind("ASAN_OPTIONS=", 0) == 0) {
            env.back() += ":detect_leaks=0";
            sanitizerOptions = true;
        }
    }
    if (!sanitizerOptions)
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
    env.push_back(std::string(kSyncVariableOfReplace) + "=save " + folder);
    env.push_back(std::string(lwtest::kChildTestVariable) + "=FileReplaceSyncChild.Run");
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "strace did not start";
        return {};
    }
    int status = -1;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::vector<TracedCallOfReplace> calls = ReadTraceOfReplace(traceFile);
    std::error_code ec;
    fs::remove(traceFile, ec);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "the traced saves ended with status " << status;
    return calls;
}

// A save writes a temporary beside the file, flushes it after its last change (its content, and
// the old file's mode and owner it takes), renames it over the file and flushes the folder, so
// that neither the new content nor its name can be lost to a power failure once the save has
// reported success. Seen from outside: the saves run under strace in a second process.
TEST_F(FileReplaceTest, ASaveFlushesTheFileBeforeItsRenameAndTheFolderAfterIt)
{
    LW_REQUIRE_OUTSIDE(::access("/usr/bin/strace", X_OK) == 0, "strace");
    ASSERT_EQ(NoisePicture(4, 3, 5).Save(m_pool, Path("old.png"), ImageFormatPNG), ImgOk);
    const std::string folderHost = fs::canonical(HostOfReplaceTest(m_folder)).string();
    const std::string traceFile = folderHost + ".trace";
    const std::vector<TracedCallOfReplace> calls = TraceSyncChildOfReplace(m_folder.c_str(), traceFile);
    ASSERT_FALSE(calls.empty());
    std::string seen;
    for (const TracedCallOfReplace& c : calls) {
        if (std::none_of(c.paths.begin(), c.paths.end(),
                         [&](const std::string& path) { return path.rfind(folderHost, 0) == 0; }))
            continue; // the test program's own output, say
        seen += "\n  " + c.call;
        for (const std::string& path : c.paths)
            seen += " " + path;
    }
    for (const char* name : {"old.png", "new.png"}) {
        SCOPED_TRACE(name);
        const std::string target = folderHost + "/" + name;
        // The rename that puts the save in place: the target is the last name it shows.
        const auto renamed = std::find_if(calls.begin(), calls.end(), [&](const TracedCallOfReplace& c) {
            return c.Rename() && !c.paths.empty() && c.paths.back() == target;
        });
        ASSERT_NE(renamed, calls.end()) << "no rename onto " << target << " among:" << seen;
        // Its source: the temporary beside the target (a renameat also names its folders).
        std::string temp;
        for (const std::string& path : renamed->paths) {
            if (path.rfind(folderHost + "/~lw", 0) == 0)
                temp = path;
        }
        ASSERT_FALSE(temp.empty()) << "the rename onto " << target << " has no temporary as its source";
        // The temporary's last call before the rename flushes it.
        auto last = std::make_reverse_iterator(renamed);
        last = std::find_if(last, calls.rend(), [&](const TracedCallOfReplace& c) { return c.Names(temp); });
        ASSERT_NE(last, calls.rend()) << temp << " is never written";
        EXPECT_TRUE(last->Flush()) << temp << " is renamed after a " << last->call
                                   << " that no flush follows; calls:" << seen;
        const auto flushedFolder = std::find_if(renamed + 1, calls.end(), [&](const TracedCallOfReplace& c) {
            return c.Flush() && c.paths.size() == 1 && c.paths[0] == folderHost;
        });
        EXPECT_NE(flushedFolder, calls.end()) << "the folder is not flushed after the rename onto " << target
                                              << "; calls:" << seen;
    }
}

} // namespace
