// The shell's file operation: copy and move with the replace question, folders merged and never
// copied into themselves, links kept as links, a move to another file system, and deletes that go
// to the desktop's trash (checked with trash-cli's listing).
#include "platform/win32/WinFileOperation.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinDialogTexts.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace lwplatform;
namespace fs = std::filesystem;

namespace {

// A file that is missing or cannot be opened gives an empty string rather than a failure, so
// comparing with non-empty text also proves that the file exists.
std::string ReadFileOpText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test its own tree with src, dst and data folders and points XDG_DATA_HOME at data, so
// trashed files land where the test can look. Hooks take the place of the user: they record what
// the operation shows and hand back scripted answers. Run performs one shell call, after which a
// test checks its result, the recorded fields and the files on disk.
class FileOperationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/lw-fileop-XXXXXX";
        root = mkdtemp(name);
        fs::create_directories(root / "src");
        fs::create_directories(root / "dst");
        fs::create_directories(root / "data");
        const char* old = std::getenv("XDG_DATA_HOME");
        // Copied into a string before setenv below, since changing the environment may invalidate
        // the pointer that getenv returned.
        oldDataHome = old ? old : "";
        // Tells an unset variable from one set to an empty value; oldDataHome is empty in both
        // cases, and TearDown must unset only the first.
        hadDataHome = old != nullptr;
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        // Error boxes are recorded and answered at once with OK, so no test waits for a person.
        SetMessageBoxHook([this](const MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
        // Answers are used up from the front, one per question. With none left the reply is Yes,
        // so a question too many does not stop the operation and has to be caught by checking the
        // size of questions.
        SetFileOperationQuestionHook([this](const FileOperationQuestion& q) {
            questions.push_back(q);
            if (answers.empty())
                return FileOperationAnswer::Yes;
            const FileOperationAnswer a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
    }
    void TearDown() override
    {
        // The hooks from SetUp capture this fixture, and each test has a new one, so they must be
        // gone before it is destroyed.
        SetMessageBoxHook({});
        SetFileOperationQuestionHook({});
        SetFileFaultHook({});
        if (hadDataHome)
            setenv("XDG_DATA_HOME", oldDataHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        // The error_code overloads keep a failed removal from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
        for (const fs::path& extra : cleanup)
            fs::remove_all(extra, ec);
    }
    // Creates missing parent folders and replaces any earlier content. The temporary stream closes
    // at the end of its statement, so the text is in the file before the next step of the test.
    static void Write(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    static std::string Win(const fs::path& path) { return FromHostPath(path.string()); }
    // Runs one operation on the listed host paths.
    int Run(UINT func, const std::vector<fs::path>& from, const fs::path& to = {}, WORD flags = 0)
    {
        // SHFileOperationA expects each path to end in a zero and the list to end in one more: two
        // paths become "A\0B\0\0". Without the last zero the shell would read on past the list.
        std::string list;
        for (const fs::path& p : from)
            list += Win(p) + '\0';
        list += '\0';
        std::string dest = to.empty() ? std::string() : Win(to) + "\\";
        // Together with the zero that c_str supplies, this ends the target with two, the same form
        // as the source list.
        dest += '\0';
        SHFILEOPSTRUCTA op{};
        op.wFunc = func;
        op.pFrom = list.c_str();
        // An empty target path becomes a null pTo, which is how the delete tests call this.
        op.pTo = to.empty() ? nullptr : dest.c_str();
        op.fFlags = flags;
        const int result = SHFileOperationA(&op);
        // Overwritten by each run, whereas boxes and questions keep growing; a test with several
        // runs clears those itself before counting again.
        aborted = op.fAnyOperationsAborted != FALSE;
        return result;
    }

    fs::path root;
    // Folders made outside root, which removing root would not reach.
    std::vector<fs::path> cleanup;
    std::string oldDataHome;
    bool hadDataHome = false;
    std::vector<std::string> boxes;
    std::vector<FileOperationQuestion> questions;
    // Answers for the coming questions in the order they will be asked. Any left over stay for the
    // next Run.
    std::vector<FileOperationAnswer> answers;
    bool aborted = false;
};

TEST_F(FileOperationTest, CopyKeepsTheTimeAndAsksBeforeReplacingEachTarget)
{
    Write(root / "src/a.jpg", "new a");
    Write(root / "src/b.jpg", "new b");
    Write(root / "src/c.jpg", "new c");
    Write(root / "dst/A.JPG", "old a"); // found without regard to case
    Write(root / "dst/b.jpg", "old b");
    // Five hours back, so a copy stamped with the current time cannot pass by chance.
    const auto when = fs::last_write_time(root / "src/a.jpg") - std::chrono::hours(5);
    fs::last_write_time(root / "src/c.jpg", when);

    // Only two sources meet a target: a.jpg finds A.JPG and gets No, b.jpg gets Yes. Nothing in
    // dst matches c.jpg, so it is copied without a question.
    answers = {FileOperationAnswer::No, FileOperationAnswer::Yes};
    EXPECT_EQ(Run(FO_COPY, {root / "src/a.jpg", root / "src/b.jpg", root / "src/c.jpg"}, root / "dst"), 0);
    EXPECT_FALSE(aborted);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].kind, FileOperationQuestionKind::Replace);
    // The question names the target as it is spelled on disk, not with the case of the source.
    EXPECT_EQ(questions[0].target, Win(root / "dst/A.JPG"));
    EXPECT_EQ(ReadFileOpText(root / "dst/A.JPG"), "old a"); // No keeps the target
    EXPECT_EQ(ReadFileOpText(root / "dst/b.jpg"), "new b");
    EXPECT_EQ(ReadFileOpText(root / "dst/c.jpg"), "new c");
    EXPECT_EQ(fs::last_write_time(root / "dst/c.jpg"), when);
    EXPECT_TRUE(fs::exists(root / "src/a.jpg"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FileOperationTest, CancelStopsAndSetsTheAbortedFlagYesToAllStopsAsking)
{
    for (const char* n : {"a", "b", "c"}) {
        Write(root / "src" / (std::string(n) + ".jpg"), std::string("new ") + n);
        Write(root / "dst" / (std::string(n) + ".jpg"), std::string("old ") + n);
    }
    const std::vector<fs::path> all = {root / "src/a.jpg", root / "src/b.jpg", root / "src/c.jpg"};
    // The Yes moves a.jpg, the Cancel stops at b.jpg, and c.jpg is never reached. What was moved
    // before the Cancel stays moved.
    answers = {FileOperationAnswer::Yes, FileOperationAnswer::Cancel};
    // A cancelled operation still returns 0; only the aborted flag tells it from a finished one.
    EXPECT_EQ(Run(FO_MOVE, all, root / "dst"), 0);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(ReadFileOpText(root / "dst/a.jpg"), "new a");
    EXPECT_FALSE(fs::exists(root / "src/a.jpg"));
    EXPECT_EQ(ReadFileOpText(root / "dst/b.jpg"), "old b");
    EXPECT_EQ(ReadFileOpText(root / "dst/c.jpg"), "old c");
    EXPECT_TRUE(fs::exists(root / "src/b.jpg"));

    questions.clear();
    // A second question would get the hook's default Yes and leave the same files, so only the
    // count of questions below shows that Yes to All was remembered.
    answers = {FileOperationAnswer::YesToAll};
    EXPECT_EQ(Run(FO_COPY, {root / "src/b.jpg", root / "src/c.jpg"}, root / "dst"), 0);
    EXPECT_FALSE(aborted);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(ReadFileOpText(root / "dst/c.jpg"), "new c");
}

// Targets are found without regard to case also among the files the same operation has just made
// (in the target folder and in a folder it created), so a second source whose name differs only
// in case asks to replace the first instead of standing beside it.
TEST_F(FileOperationTest, ACaseVariantMadeEarlierInTheSameOperationIsReplacedNotDoubled)
{
    Write(root / "src/one/photo.jpg", "first");
    Write(root / "src/two/PHOTO.JPG", "second");
    Write(root / "src/one/Album/x.jpg", "first x");
    Write(root / "src/two/ALBUM/X.jpg", "second x");
    // Yes goes to PHOTO.JPG meeting the photo.jpg just copied, No to X.jpg meeting Album/x.jpg.
    // ALBUM merges into Album without a question of its own, so four sources lead to two
    // questions.
    answers = {FileOperationAnswer::Yes, FileOperationAnswer::No};
    EXPECT_EQ(Run(FO_COPY,
                  {root / "src/one/photo.jpg", root / "src/one/Album", root / "src/two/PHOTO.JPG",
                   root / "src/two/ALBUM"},
                  root / "dst"),
              0);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].target, Win(root / "dst/photo.jpg"));
    EXPECT_EQ(questions[1].target, Win(root / "dst/Album/x.jpg"));
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root / "dst"))
        names.push_back(fs::relative(entry.path(), root / "dst").string());
    // Directory iteration has no fixed order. Sorting compares bytes, which puts the capital A of
    // Album before photo.jpg.
    std::sort(names.begin(), names.end());
    // The complete listing is compared, so a second spelling such as PHOTO.JPG beside photo.jpg
    // would show up as an extra entry.
    EXPECT_EQ(names, (std::vector<std::string>{"Album", "Album/x.jpg", "photo.jpg"}));
    EXPECT_EQ(ReadFileOpText(root / "dst/photo.jpg"), "second"); // Yes
    EXPECT_EQ(ReadFileOpText(root / "dst/Album/x.jpg"), "first x"); // No
}

// Without a hook the replace question is a box of the window system with Yes, Yes to All, No and
// Cancel, answered by injected keys: Yes to All replaces this target and every later one without
// asking again; Yes (the default) and No answer for one file; Esc cancels the rest.
TEST_F(FileOperationTest, TheReplaceBoxOnScreenOffersYesToAll)
{
    // Removes the hook that SetUp installed; with it in place the box would not be shown.
    SetFileOperationQuestionHook({});
    test::ResetWindowSystem();
    test::ResetInputState();
    test::UseManualClock();
    // Its destructor puts the window system, input and clock back however the test body is left,
    // so later tests do not inherit the manual clock or the idle hook.
    struct Restore {
        ~Restore()
        {
            test::SetModalIdleHook(nullptr);
            test::UseRealClock();
            test::ResetWindowSystem();
            test::ResetInputState();
        }
    } restore;
    // The key code is captured by value because the press happens later, from inside the modal
    // loop.
    auto key = [](int vk) { return std::function<void()>([vk] { InjectKeyPress(vk); }); };
    auto letter = [](const char* t) { return std::function<void()>([t] { InjectText(t); }); };
    struct Case {
        const char* what;
        std::vector<std::function<void()>> answers; // one per box shown
        const char* contents[3];                  // of dst/a.jpg, b.jpg, c.jpg afterwards
        bool aborted;
    };
    // In the last case Enter replaces a.jpg, "n" keeps b.jpg and Esc stops at c.jpg, which gives
    // new a, old b, old c and the aborted flag. The first two cases answer a single box and still
    // expect three replaced files.
    const Case cases[] = {
        {"Yes to All by its letter", {letter("a")}, {"new a", "new b", "new c"}, false},
        {"Tab to Yes to All and Enter", {[&] { InjectKeyPress(VK_TAB); InjectKeyPress(VK_RETURN); }},
         {"new a", "new b", "new c"}, false},
        {"Enter is Yes, then No, then Esc cancels", {key(VK_RETURN), letter("n"), key(VK_ESCAPE)},
         {"new a", "old b", "old c"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written again for each case, since the one before has left new text in some of the
        // targets.
        for (const char* n : {"a", "b", "c"}) {
            Write(root / "src" / (std::string(n) + ".jpg"), std::string("new ") + n);
            Write(root / "dst" / (std::string(n) + ".jpg"), std::string("old ") + n);
        }
        std::size_t shown = 0;
        // Called while the box waits for input. It gives one answer per call and only while the
        // replace box exists; false means there is nothing more to feed, so an unexpected extra
        // box is not left waiting for a key.
        test::SetModalIdleHook([&] {
            HWND box = FindWindowA("LwMessageBox", "Confirm Replace");
            if (!box || shown >= c.answers.size())
                return false;
            c.answers[shown++]();
            return true;
        });
        EXPECT_EQ(Run(FO_COPY, {root / "src/a.jpg", root / "src/b.jpg", root / "src/c.jpg"}, root / "dst"), 0);
        // The hook refers to variables of this loop pass, so it is removed before they go out of
        // scope.
        test::SetModalIdleHook(nullptr);
        test::ResetInputState();
        // Fewer boxes than planned leave shown below the number of answers, so this catches a
        // question that was never asked.
        EXPECT_EQ(shown, c.answers.size());
        EXPECT_EQ(aborted, c.aborted);
        EXPECT_EQ(ReadFileOpText(root / "dst/a.jpg"), c.contents[0]);
        EXPECT_EQ(ReadFileOpText(root / "dst/b.jpg"), c.contents[1]);
        EXPECT_EQ(ReadFileOpText(root / "dst/c.jpg"), c.contents[2]);
        EXPECT_EQ(FindWindowA("LwMessageBox", "Confirm Replace"), nullptr);
    }
    EXPECT_TRUE(boxes.empty()); // the question is not a message box
}

TEST_F(FileOperationTest, OntoItself)
{
    Write(root / "src/a.jpg", "only copy");
    // Occupies number 2, so the copy below has to go on to "a (3).jpg".
    Write(root / "src/a (2).jpg", "taken");
    // A copy onto itself takes the first free number.
    EXPECT_EQ(Run(FO_COPY, {root / "src/a.jpg"}, root / "src"), 0);
    EXPECT_EQ(ReadFileOpText(root / "src/a (3).jpg"), "only copy");
    EXPECT_TRUE(questions.empty());
    // A move onto itself is an error and never reaches "replace".
    EXPECT_NE(Run(FO_MOVE, {root / "src/a.jpg"}, root / "src"), 0);
    EXPECT_EQ(ReadFileOpText(root / "src/a.jpg"), "only copy");
    EXPECT_TRUE(questions.empty());
    // The one box belongs to the refused move; the copy before it succeeded without showing any.
    EXPECT_EQ(boxes.size(), 1u);
    // A folder into itself or its own sub-folder is refused, for copy and move alike.
    fs::create_directories(root / "src/sub/inner");
    boxes.clear();
    EXPECT_NE(Run(FO_MOVE, {root / "src/sub"}, root / "src/sub/inner"), 0);
    EXPECT_NE(Run(FO_COPY, {root / "src/sub"}, root / "src/sub"), 0);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(fs::is_directory(root / "src/sub/inner"));
    // These are the paths the two refused calls would have made: sub moved into inner, and sub
    // copied into itself. Neither may be left behind, not even as an empty folder.
    EXPECT_FALSE(fs::exists(root / "src/sub/inner/sub"));
    EXPECT_FALSE(fs::exists(root / "src/sub/sub"));
}

TEST_F(FileOperationTest, DotDotInASourceIsResolvedBeforeTheTargetIsNamed)
{
    Write(root / "src/a.jpg", "a");
    // Built by hand so that the "x\.." stays in the text passed to the shell. There is no folder x
    // in src, so the path works only if the pair is removed by name rather than looked up on disk.
    std::string list = Win(root / "src") + "\\x\\..\\a.jpg" + '\0' + '\0';
    std::string dest = Win(root / "dst") + "\\" + '\0';
    SHFILEOPSTRUCTA op{};
    op.wFunc = FO_COPY;
    op.pFrom = list.c_str();
    op.pTo = dest.c_str();
    EXPECT_EQ(SHFileOperationA(&op), 0);
    EXPECT_TRUE(fs::exists(root / "dst/a.jpg"));
}

TEST_F(FileOperationTest, AFolderMergesIntoAnExistingOneAndLinksStayLinks)
{
    Write(root / "src/set/one.jpg", "new one");
    Write(root / "src/set/two.jpg", "two");
    // The link points back to src, the folder that holds set. Following it would take in set
    // again, link included, instead of a single entry.
    fs::create_symlink("..", root / "src/set/up");
    Write(root / "dst/set/one.jpg", "old one");
    Write(root / "dst/set/three.jpg", "three");
    // Only one.jpg exists on both sides, so it alone causes a question; two.jpg is new to the
    // target and three.jpg is in the target only.
    answers = {FileOperationAnswer::No};
    EXPECT_EQ(Run(FO_MOVE, {root / "src/set"}, root / "dst"), 0);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(ReadFileOpText(root / "dst/set/one.jpg"), "old one");
    EXPECT_EQ(ReadFileOpText(root / "dst/set/two.jpg"), "two");
    EXPECT_EQ(ReadFileOpText(root / "dst/set/three.jpg"), "three");
    // is_symlink looks at the entry itself, so a folder created in place of the link would fail
    // here.
    EXPECT_TRUE(fs::is_symlink(root / "dst/set/up"));
    // The answered No kept one file back, so the source folder stays with it.
    EXPECT_EQ(ReadFileOpText(root / "src/set/one.jpg"), "new one");
    EXPECT_FALSE(fs::exists(root / "src/set/two.jpg"));
}

TEST_F(FileOperationTest, MoveToAnotherFileSystemCopiesThenRemovesOnlyCompleteSources)
{
    struct stat tmpStat, shmStat;
    // A rename works only within one file system, so the copy and remove path is reached only when
    // the two device numbers differ. Otherwise there is nothing to test here and it is skipped.
    if (stat(root.c_str(), &tmpStat) != 0 || stat("/dev/shm", &shmStat) != 0 || tmpStat.st_dev == shmStat.st_dev)
        GTEST_SKIP() << "/dev/shm is on the same file system";
    char name[] = "/dev/shm/lw-fileop-XXXXXX";
    const fs::path other = mkdtemp(name);
    // Registered right after creation, so TearDown removes it whichever check fails later.
    cleanup.push_back(other);
    Write(root / "src/tree/a.jpg", "a");
    Write(root / "src/tree/b.jpg", "b");
    fs::create_symlink("..", root / "src/tree/parent");
    Write(root / "src/fails.jpg", "kept");
    const auto when = fs::last_write_time(root / "src/tree/a.jpg") - std::chrono::hours(3);
    fs::last_write_time(root / "src/tree/a.jpg", when);

    EXPECT_EQ(Run(FO_MOVE, {root / "src/tree"}, other), 0);
    EXPECT_FALSE(fs::exists(root / "src/tree"));
    EXPECT_EQ(ReadFileOpText(other / "tree/b.jpg"), "b");
    EXPECT_EQ(fs::last_write_time(other / "tree/a.jpg"), when);
    EXPECT_TRUE(fs::is_symlink(other / "tree/parent")); // copied as a link, not followed

    // A write that fails leaves the source where it was.
    const std::string failing = Win(other);
    // Fails writes only for paths that start with the target folder. A path shorter than the
    // prefix gives a shorter substr and simply does not match.
    SetFileFaultHook([&](FileFault f, const std::string& path) {
        return f == FileFault::Write && EqualsNoCase(path.substr(0, failing.size()), failing);
    });
    EXPECT_NE(Run(FO_MOVE, {root / "src/fails.jpg"}, other), 0);
    EXPECT_EQ(ReadFileOpText(root / "src/fails.jpg"), "kept");
    // One box for the failed write; the tree moved before it showed none.
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(FileOperationTest, DeleteAsksAndMovesToTheTrash)
{
    Write(root / "src/a.jpg", "a");
    Write(root / "src/folder/b.jpg", "b");
    // A cancelled delete behaves like a cancelled copy: result 0, the flag set, the file
    // untouched.
    answers = {FileOperationAnswer::Cancel};
    EXPECT_EQ(Run(FO_DELETE, {root / "src/a.jpg"}, {}, FOF_ALLOWUNDO), 0);
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(fs::exists(root / "src/a.jpg"));

    // The scripted Cancel is used up by now, so the deletes that follow get the hook's default
    // Yes.
    questions.clear();
    EXPECT_EQ(Run(FO_DELETE, {root / "src/a.jpg", root / "src/folder"}, {}, FOF_ALLOWUNDO), 0);
    EXPECT_FALSE(aborted);
    // Both paths are covered by one question, not one each. ASSERT is used because the next lines
    // read questions[0].
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].kind, FileOperationQuestionKind::Delete);
    EXPECT_EQ(questions[0].paths.size(), 2u);
    EXPECT_FALSE(fs::exists(root / "src/a.jpg"));
    EXPECT_FALSE(fs::exists(root / "src/folder"));
    EXPECT_EQ(ReadFileOpText(root / "data/Trash/files/a.jpg"), "a");
    EXPECT_TRUE(fs::exists(root / "data/Trash/files/folder/b.jpg"));

    // A second a.jpg takes another name in the trash.
    Write(root / "src/a.jpg", "a again");
    EXPECT_EQ(Run(FO_DELETE, {root / "src/a.jpg"}, {}, FOF_ALLOWUNDO), 0);
    // Still the text of the first a.jpg, so the second delete did not overwrite it in the trash.
    EXPECT_EQ(ReadFileOpText(root / "data/Trash/files/a.jpg"), "a");

    // The desktop's own tools list the original paths.
    const std::string command = "XDG_DATA_HOME='" + (root / "data").string() + "' trash-list 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string listing;
    char buffer[512];
    // A line longer than the buffer arrives in pieces, which appending joins together again.
    while (std::fgets(buffer, sizeof buffer, pipe))
        listing += buffer;
    const int status = pclose(pipe);
    // A missing command also gives a non-zero status, which skips the rest on a developer's
    // machine. With CI set the test goes on to the ASSERT and fails, so the check cannot drop out
    // there unnoticed.
    if (status != 0 && !std::getenv("CI"))
        GTEST_SKIP() << "trash-list is not installed";
    ASSERT_EQ(status, 0);
    EXPECT_NE(listing.find((root / "src/a.jpg").string()), std::string::npos) << listing;
    EXPECT_NE(listing.find((root / "src/folder").string()), std::string::npos) << listing;
}

TEST_F(FileOperationTest, ErrorsShowABoxAndGiveAResult)
{
    Write(root / "src/a.jpg", "a");
    EXPECT_NE(Run(FO_COPY, {root / "src/missing.jpg"}, root / "dst"), 0);
    EXPECT_EQ(boxes.size(), 1u);
    // Without a hook and nobody to answer, the question answers Cancel.
    SetFileOperationQuestionHook({});
    EXPECT_EQ(Run(FO_DELETE, {root / "src/a.jpg"}, {}, FOF_ALLOWUNDO), 0);
    // The result is 0 here too, so the aborted flag is the only sign that nothing was deleted.
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(fs::exists(root / "src/a.jpg"));
    // A trash that cannot be written keeps the file.
    SetFileOperationQuestionHook([](const FileOperationQuestion&) { return FileOperationAnswer::Yes; });
    // The question is answered Yes and then every rename fails, so the failure comes from the
    // trash step and not from a refusal.
    SetFileFaultHook([](FileFault f, const std::string&) { return f == FileFault::Rename; });
    boxes.clear();
    EXPECT_NE(Run(FO_DELETE, {root / "src/a.jpg"}, {}, FOF_ALLOWUNDO), 0);
    EXPECT_TRUE(fs::exists(root / "src/a.jpg"));
    EXPECT_EQ(boxes.size(), 1u);
    // No record of the failed delete may remain, or the trash would list a file that is still in
    // its place. is_empty throws if the folder does not exist, so this also needs info to have
    // been created.
    EXPECT_TRUE(fs::is_empty(root / "data/Trash/info"));
}

} // namespace

// For each language a delete answered with No and a copy of a missing file are run, and the
// caption and a piece of the text of each box are compared.
TEST_F(FileOperationTest, QuestionsAndErrorsSpeakTheProgramsLanguage)
{
    // The window system's own questions (no question hook): the message box hook sees them.
    SetFileOperationQuestionHook({});
    test::UseManualClock();
    // Feeds no keys; the answers come from the message box hook below.
    test::SetModalIdleHook([] { return false; });
    struct Restore {
        ~Restore()
        {
            test::SetModalIdleHook(nullptr);
            test::UseRealClock();
        }
    } restore;
    std::vector<MessageBoxRequest> shown;
    // Replaces the fixture's hook, so boxes stays empty here and whole requests are kept, because
    // the captions are checked too. No is the answer that keeps a.jpg through the delete.
    SetMessageBoxHook([&](const MessageBoxRequest& r) {
        shown.push_back(r);
        return IDNO;
    });
    // The language is set outside the fixture, so TearDown does not restore it; the last line of
    // the test does.
    const LANGID saved = DialogTextLanguage();
    const struct {
        LANGID language;
        const char* deleteCaption;
        const char* deleteText;
        const char* errorCaption;
        // Only a part of each message is compared, since the folder name made by mkdtemp differs
        // from run to run.
        const char* errorText;
    } cases[] = {
        {MAKELANGID(LANG_DUTCH, SUBLANG_DEFAULT), "Verwijderen bevestigen", "naar de prullenbak wilt verplaatsen?",
         "Fout", "niet kopiëren: Het systeem kan het opgegeven bestand niet vinden."},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), "Confirm Delete", "to the trash?", "Error",
         ": The system cannot find the file specified."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deleteCaption);
        SetDialogTextLanguage(c.language);
        Write(root / "src/a.jpg", "a");
        shown.clear();
        Run(FO_DELETE, {root / "src/a.jpg"});
        // Exactly one box per operation, and ASSERT because shown[0] would not exist if none had
        // appeared.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, c.deleteCaption);
        EXPECT_NE(shown[0].text.find(c.deleteText), std::string::npos) << shown[0].text;
        EXPECT_TRUE(fs::exists(root / "src/a.jpg")) << "No keeps the file";
        shown.clear();
        Run(FO_COPY, {root / "src/missing.jpg"}, root / "dst");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, c.errorCaption);
        EXPECT_NE(shown[0].text.find(c.errorText), std::string::npos) << shown[0].text;
    }
    SetDialogTextLanguage(saved);
}
