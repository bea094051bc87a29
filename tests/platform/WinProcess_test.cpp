// Command-line splitting, starting programs and the start hook.
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace lwplatform;

// Exercises command-line splitting and program starting, first against a recording hook and then
// with real child processes. The splitting test is a table of lines and expected arguments. The
// start tests fill a SHELLEXECUTEINFOA, call ShellExecuteExA, and follow the returned handle
// through waiting, reading the exit code and closing. The hook and the desktop opener are
// process-wide settings, so a test that replaces one puts the former value back before it ends.
// Tests that write files work in a fresh folder under /tmp and remove it themselves.
TEST(SplitCommandLine, WindowsRules)
{
    using V = std::vector<std::string>;
    struct Case {
        const char* line;
        V args;
    };
    // The literals are C-escaped, so count backslashes after unescaping: the line a\\\"b has three
    // before the quote, which give one backslash and a literal quote, hence a\"b.
    const Case cases[] = {
        {"", V{}},
        {"   \t ", V{}},
        {"a b\tc", V{"a", "b", "c"}},
        {"  lead  trail  ", V{"lead", "trail"}},
        {"\"a b\" c", V{"a b", "c"}},
        {"x\"y z\"w", V{"xy zw"}},
        {"\"\"", V{""}},
        {"a \"\" b", V{"a", "", "b"}},
        {"a\\\\b", V{"a\\\\b"}},                   // backslashes not before a quote are literal
        {"C:\\dir\\file.jpg", V{"C:\\dir\\file.jpg"}},
        {"a\\\"b", V{"a\"b"}},                     // 2n+1 backslashes: n and a literal quote
        {"a\\\\\\\"b", V{"a\\\"b"}},
        {"\"a\\\\\" b", V{"a\\", "b"}},            // 2n backslashes: n, and the quote groups
        {"\"C:\\My Pictures\\\\\"", V{"C:\\My Pictures\\"}},
        {"\"a\"\"b\"", V{"a\"b"}},                 // "" inside quotes is a literal quote
        {"\"unterminated arg", V{"unterminated arg"}},
        {"-q \"--out=a b\" \\\\server", V{"-q", "--out=a b", "\\\\server"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

namespace {

// Records every start and answers with a chosen result.
struct HookScope {
    std::vector<ShellStart> starts;
    // Left at its defaults it stands for a successful start; the first test sets only the exit
    // code.
    ShellStartResult answer;
    ShellExecuteHook previous;
    HookScope()
    {
        // The lambda holds this object's address, so the scope must stay where it is and outlive
        // every start made through the hook.
        previous = SetShellExecuteHook([this](const ShellStart& s) {
            starts.push_back(s);
            // Read at the time of each start, so a test can change the answer between two calls.
            return answer;
        });
    }
    ~HookScope() { SetShellExecuteHook(previous); }
};

} // namespace

TEST(ShellExecute, HookRecordsStartsInsteadOfRunning)
{
    HookScope hook;
    hook.answer.exitCode = 7;
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    // Asks for the process handle in hProcess, which the caller must then close.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = "open";
    info.lpFile = "C:\\Docs\\manual.pdf";
    info.lpParameters = "-page 3";
    info.lpDirectory = "C:\\Docs";
    info.nShow = SW_SHOW;
    ASSERT_TRUE(ShellExecuteExA(&info));
    // Has to be an ASSERT, since the lines below index the vector.
    ASSERT_EQ(hook.starts.size(), 1u);
    EXPECT_EQ(hook.starts[0].verb, "open");
    EXPECT_EQ(hook.starts[0].file, "C:\\Docs\\manual.pdf");
    EXPECT_EQ(hook.starts[0].parameters, "-page 3");
    EXPECT_EQ(hook.starts[0].directory, "C:\\Docs");
    ASSERT_NE(info.hProcess, nullptr);
    // No program ran, yet the handle must behave like that of a finished process and report the 7
    // chosen above.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(CloseHandle(info.hProcess));

    hook.answer = ShellStartResult{false, ERROR_FILE_NOT_FOUND, 0};
    // ShellExecuteA returns its error as a small number in place of an instance handle, hence the
    // cast; the same failure is also left in GetLastError.
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", "viewer", nullptr, nullptr, SW_SHOW)),
              SE_ERR_FNF);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(hook.starts.size(), 2u);
    EXPECT_EQ(hook.starts[1].file, "viewer");
    // Null parameters reach the hook as an empty string.
    EXPECT_EQ(hook.starts[1].parameters, "");
    // Only "open" is known; nothing reaches the hook for other verbs.
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "print", "C:\\a.jpg", nullptr, nullptr, SW_SHOW)),
              SE_ERR_NOASSOC);
    EXPECT_EQ(hook.starts.size(), 2u);
}

TEST(ShellExecute, StartsAProgramWithAnArgumentList)
{
    // Must be a writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/lw-pf-run-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string folder = FromHostPath(tmpl);
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    // Drive Z: stands for the host's root, so this starts /bin/sh.
    info.lpFile = "Z:\\bin\\sh";
    // Quotes, spaces and shell characters arrive as plain arguments.
    info.lpParameters = "-c \"printf '%s|' \\\"$@\\\" > out.txt; exit 3\" arg0 \"a b\" c\\\"d ';rm' $HOME";
    info.lpDirectory = folder.c_str();
    ASSERT_TRUE(ShellExecuteExA(&info)) << GetLastError();
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 3u);
    EXPECT_TRUE(CloseHandle(info.hProcess));
    std::ifstream in(std::string(tmpl) + "/out.txt");
    std::stringstream s;
    s << in.rdbuf();
    // The shell takes arg0 as $0, so "$@" begins at "a b". Single quotes do not group under the
    // Windows rules and no shell expands the list, so ';rm' and $HOME arrive unchanged.
    EXPECT_EQ(s.str(), "a b|c\"d|';rm'|$HOME|");
    std::remove((std::string(tmpl) + "/out.txt").c_str());
    rmdir(tmpl);
}

TEST(ShellExecute, WaitsWithATimeout)
{
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = "Z:/bin/sh";
    info.lpParameters = "-c \"sleep 0.3\"";
    ASSERT_TRUE(ShellExecuteExA(&info));
    // 20 ms is far shorter than the child's 0.3 s sleep, so this wait runs out first.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 20), WAIT_TIMEOUT);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    // Asking for the exit code of a running process succeeds and yields this placeholder.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 5000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 0u);
    CloseHandle(info.hProcess);
    // Once closed, the handle no longer names a process, so the wait fails rather than timing out.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_FAILED);
}

TEST(ShellExecute, BareNamesAreLookedUpInTheProgramFolderOnly)
{
    // "sh" is on every search path but not beside the test program.
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.lpFile = "sh";
    info.lpParameters = "-c true";
    EXPECT_FALSE(ShellExecuteExA(&info));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(info.hInstApp), SE_ERR_FNF);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, nullptr, "C:\\none.exe", nullptr, nullptr, 0)), SE_ERR_FNF);
    // Here the program exists but the working folder does not, which gives the path error instead
    // of the file error.
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, nullptr, "Z:\\bin\\sh", nullptr, "C:\\none", 0)),
              SE_ERR_PNF);
    // The name still cannot be found, so the changed error shows that the size check takes
    // precedence.
    info.cbSize = 0;
    EXPECT_FALSE(ShellExecuteExA(&info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Web and mail addresses go to the desktop's opener as one argument; anything else that is not a
// web address is taken as a file and must exist.
TEST(ShellExecute, WebAddressesGoToTheOpenerAsOneArgument)
{
    char tmpl[] = "/tmp/lw-pf-open-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string opener = dir + "/opener";
    {
        // The inner block closes the stream, so the script is completely written before it is run.
        std::ofstream script(opener);
        // Each argument is appended with a "|" after it, so an address split in two would show up
        // as an extra "|".
        script << "#!/bin/sh\nprintf '%s|' \"$@\" >> \"" << dir << "/seen.txt\"\n";
    }
    ASSERT_EQ(chmod(opener.c_str(), 0700), 0);
    const std::string previous = SetDesktopOpener(opener);

    struct Case {
        const char* address;
        bool opens;
    };
    const Case cases[] = {
        {"https://example.org/a?x=1&y=$(id);z", true},
        {"HTTP://example.org/", true},
        {"mailto:someone@example.org", true},
        {"https://example.org/a b", false},    // a blank would make it two words
        {"https://example.org/\nrm", false},   // control characters
        {"https://", false},                   // the scheme alone
        {"javascript:alert(1)", false},        // not a web address and no such file
    };
    std::string expected;
    for (const Case& c : cases) {
        SHELLEXECUTEINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpVerb = "open";
        info.lpFile = c.address;
        const BOOL ok = ShellExecuteExA(&info);
        EXPECT_EQ(ok != FALSE, c.opens) << c.address;
        if (ok && info.hProcess) {
            // Waiting for each opener keeps the lines in seen.txt in the order of the cases.
            EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
            CloseHandle(info.hProcess);
            expected += std::string(c.address) + "|";
        }
    }
    SetDesktopOpener(previous);
    std::ifstream in(dir + "/seen.txt");
    std::stringstream seen;
    seen << in.rdbuf();
    // Only started addresses were added to the expected text, so a refused one that still reached
    // the opener would fail here.
    EXPECT_EQ(seen.str(), expected);
    std::remove((dir + "/seen.txt").c_str());
    std::remove(opener.c_str());
    // rmdir removes only an empty folder, so both files have to go first.
    rmdir(tmpl);
}
