/*
 * Starts programs, documents and web addresses as child processes and lets callers wait for them
 * through handles. ShellExecuteExA checks the request, then either lets an installed hook answer
 * it or builds an argument list and working directory and spawns the child. The child's pid goes
 * into a ProcessObject, whose waitpid calls serve WaitForSingleObject and GetExitCodeProcess and
 * whose destructor arranges the reaping if the end was not yet seen. The hook and the opener path
 * are process-wide state, each behind its own mutex. Once the struct's size is accepted, failures
 * go through one helper that sets the last error and hInstApp together.
 */
#include "platform/win32/WinProcess.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

std::mutex g_hookMutexWinProcess;
lwplatform::ShellExecuteHook g_hookWinProcess;

std::mutex g_openerMutex;
std::string g_opener = "/usr/bin/xdg-open";

// Returns a copy made under the lock, so a caller can keep using the path while SetDesktopOpener
// replaces the shared one.
std::string DesktopOpener()
{
    std::lock_guard<std::mutex> lock(g_openerMutex);
    return g_opener;
}

// Turns a waitpid status into an exit code: a child calling exit(3) gives 3, one killed by signal
// 9 gives 128 + 9 = 137.
DWORD ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return static_cast<DWORD>(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return 128u + static_cast<DWORD>(WTERMSIG(status));
    return 1;
}

class ProcessObject : public lwplatform::KernelObject {
public:
    // The argument's type alone picks between the two constructors, so an exit code must be passed
    // as a DWORD; a plain int would be taken for a pid.
    explicit ProcessObject(pid_t pid) : m_pid(pid) {}
    // A pretended process that has already ended (test hook).
    explicit ProcessObject(DWORD exitCode) : m_pid(-1), m_done(true), m_exitCode(exitCode) {}

    ~ProcessObject() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_done && m_pid > 0) {
            // Nobody waits for it any more: reap it when it ends so it leaves no zombie.
            const pid_t pid = m_pid;
            // The thread outlives this object, so it captures a copy of the pid and not the
            // members. Being detached, it lets the destructor return at once however long the
            // child still runs.
            std::thread([pid] {
                int status;
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        }
    }

    // With INFINITE, Poll blocks in waitpid and the first pass settles the result. With a finite
    // time the loop polls and sleeps instead, as waitpid has no timeout; 0 polls once and returns
    // without sleeping.
    DWORD Wait(DWORD milliseconds) override
    {
        const auto start = std::chrono::steady_clock::now();
        auto sleepFor = std::chrono::milliseconds(1);
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (Poll(milliseconds == INFINITE))
                    return WAIT_OBJECT_0;
                if (!m_done && m_failed) {
                    SetLastError(ERROR_INVALID_HANDLE);
                    return WAIT_FAILED;
                }
            }
            const auto elapsed = std::chrono::steady_clock::now() - start;
            if (milliseconds != INFINITE && elapsed >= std::chrono::milliseconds(milliseconds))
                return WAIT_TIMEOUT;
            // The sleep happens outside the lock, so other threads can query the process between
            // polls. The pauses grow 1, 2, 4, 8, 16 ms and then stay at 16.
            std::this_thread::sleep_for(sleepFor);
            if (sleepFor < std::chrono::milliseconds(10))
                sleepFor *= 2;
        }
    }

    DWORD ExitCode()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return Poll(false) ? m_exitCode : STILL_ACTIVE;
    }

private:
    // True once the process has ended (blocking waits until it has). Called with the mutex held.
    bool Poll(bool block)
    {
        // The result is kept because waitpid can report a child's end only once; later calls must
        // answer from m_done and m_exitCode.
        if (m_done)
            return true;
        if (m_failed)
            return false;
        int status = 0;
        pid_t r;
        do {
            // WNOHANG makes waitpid return 0 while the child still runs, which falls through to
            // false without marking a failure. A call interrupted by a signal is simply repeated.
            r = waitpid(m_pid, &status, block ? 0 : WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == m_pid) {
            m_done = true;
            m_exitCode = ExitCodeOf(status);
            return true;
        }
        if (r < 0)
            m_failed = true; // not our child (any more)
        return false;
    }

    // Guards the result fields below; m_pid does not change after construction.
    std::mutex m_mutex;
    pid_t m_pid;
    bool m_done = false;
    // Stays set once waitpid has reported an error, so later polls do not try again.
    bool m_failed = false;
    DWORD m_exitCode = STILL_ACTIVE;
};

int ShellErrorOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return SE_ERR_FNF;
    case ERROR_PATH_NOT_FOUND: return SE_ERR_PNF;
    case ERROR_ACCESS_DENIED: return SE_ERR_ACCESSDENIED;
    case ERROR_NOT_ENOUGH_MEMORY: return SE_ERR_OOM;
    case ERROR_NO_ASSOCIATION: return SE_ERR_NOASSOC;
    default: return SE_ERR_ACCESSDENIED;
    }
}

// Returns FALSE so that callers can fail in one statement. ERROR_NO_ASSOCIATION, for example,
// becomes hInstApp 31, and an error without its own case becomes SE_ERR_ACCESSDENIED, so the value
// stays in the failing range up to 32.
BOOL Failed(LPSHELLEXECUTEINFOA info, DWORD error)
{
    SetLastError(error);
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(ShellErrorOf(error)));
    return FALSE;
}

// Programs are files with execute permission and no document extension; everything else is a
// document for the desktop's opener.
bool IsProgram(const std::string& host, const struct stat& st)
{
    if (!S_ISREG(st.st_mode) || access(host.c_str(), X_OK) != 0)
        return false;
    const std::string base = host.substr(host.rfind('/') + 1);
    const std::size_t dot = base.rfind('.');
    // A leading dot does not start an extension, so ".tool" counts as a program if executable,
    // whereas "tool-1.2" has the extension "2" and goes to the opener.
    if (dot == std::string::npos || dot == 0)
        return true;
    const std::string ext = lwplatform::FoldCase(base.substr(dot + 1));
    return ext == "exe" || ext == "sh" || ext == "bin";
}

} // namespace

namespace lwplatform {

// Scans once from left to right, carrying the quote state from character to character. A quote
// left open at the end is accepted, and the text after it belongs to the last argument.
std::vector<std::string> SplitCommandLine(std::string_view s)
{
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    bool inQuotes = false;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if ((c == ' ' || c == '\t') && !inQuotes) {
            if (inArgument) {
                args.push_back(current);
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        // Set before the character is examined, so that a pair of quotes with nothing inside still
        // yields an empty argument.
        inArgument = true;
        if (c == '\\') {
            std::size_t count = 0;
            while (i + count < s.size() && s[i + count] == '\\')
                ++count;
            // Backslashes are special only in a run that ends at a quote. Three of them before a
            // quote give one backslash and a literal quote, and all four characters are consumed;
            // two give one backslash and leave the quote for the next round.
            if (i + count < s.size() && s[i + count] == '"') {
                current.append(count / 2, '\\');
                if (count % 2) {
                    current += '"';
                    i += count + 1;
                } else {
                    i += count; // the quote groups, handled next
                }
            } else {
                current.append(count, '\\');
                i += count;
            }
        } else if (c == '"') {
            // A doubled quote inside quotes adds one quote and keeps the quoted part open, so
            // "a""b" becomes a"b.
            if (inQuotes && i + 1 < s.size() && s[i + 1] == '"') {
                current += '"';
                i += 2;
            } else {
                inQuotes = !inQuotes;
                ++i;
            }
        } else {
            current += c;
            ++i;
        }
    }
    if (inArgument)
        args.push_back(current);
    return args;
}

std::string SetDesktopOpener(const std::string& hostPath)
{
    std::lock_guard<std::mutex> lock(g_openerMutex);
    // Moving out and refilling happen under one lock, so DesktopOpener cannot see the emptied
    // string.
    std::string previous = std::move(g_opener);
    g_opener = hostPath;
    return previous;
}

ShellExecuteHook SetShellExecuteHook(ShellExecuteHook hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutexWinProcess);
    // After the swap the parameter holds the previous hook, which a test can pass back later to
    // restore it.
    std::swap(g_hookWinProcess, hook);
    return hook;
}

std::string ProgramFolderHost()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    // readlink does not terminate its result, so the string is built from the returned length.
    const std::string exe(path, static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    // An executable directly under the root keeps "/" as its folder, where cutting at the slash
    // would leave an empty string.
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

} // namespace lwplatform

namespace {

// An http, https or mailto address: the scheme (any case) and then no blank or control character.
bool IsWebAddress(const char* text)
{
    const std::string s = text;
    std::size_t rest = 0;
    for (const char* scheme : {"http://", "https://", "mailto:"}) {
        const std::size_t n = std::strlen(scheme);
        if (s.size() > n && lwplatform::EqualsNoCase(s.substr(0, n), scheme)) {
            rest = n;
            break;
        }
    }
    if (rest == 0)
        return false;
    for (std::size_t i = rest; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) <= ' ' || s[i] == 0x7f)
            return false;
    return true;
}

// Resolves a file to start: a program with its arguments, or any other file handed to the
// desktop's opener. FALSE (with the error set in info) when it cannot be started.
BOOL PrepareFileStart(LPSHELLEXECUTEINFOA info, std::vector<std::string>& args, std::string& directory)
{
    // A bare name is looked up in the program's folder only, never on a search path.
    std::string file = info->lpFile;
    if (file.find_first_of("\\/:") == std::string::npos) {
        const std::string folder = lwplatform::FromHostPath(lwplatform::ProgramFolderHost());
        if (folder.empty())
            return Failed(info, ERROR_FILE_NOT_FOUND);
        // A folder that already ends in a backslash, such as a drive root, must not get a second
        // one.
        file = folder + (folder.back() == '\\' ? "" : "\\") + file;
    }
    const lwplatform::ResolvedPath target = lwplatform::ResolvePath(file);
    if (!target.ok())
        return Failed(info, target.error);
    // A system module standing in the Windows folder is a library, never a document or program.
    if (target.readOnly)
        return Failed(info, ERROR_ACCESS_DENIED);
    struct stat st;
    if (stat(target.host.c_str(), &st) != 0)
        return Failed(info, errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);

    // A directory named by the caller must exist or the start fails. The current directory is only
    // a default: if it cannot be resolved, the string stays empty and the child inherits the host
    // process's directory.
    if (info->lpDirectory && *info->lpDirectory) {
        const lwplatform::ResolvedPath dir = lwplatform::ResolvePath(info->lpDirectory);
        struct stat ds;
        if (!dir.ok() || stat(dir.host.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode))
            return Failed(info, ERROR_PATH_NOT_FOUND);
        directory = dir.host;
    } else {
        const lwplatform::ResolvedPath dir = lwplatform::ResolvePath(lwplatform::CurrentDirectory());
        struct stat ds;
        if (dir.ok() && stat(dir.host.c_str(), &ds) == 0 && S_ISDIR(ds.st_mode))
            directory = dir.host;
    }

    if (IsProgram(target.host, st)) {
        args.push_back(target.host);
        for (std::string& a : lwplatform::SplitCommandLine(info->lpParameters ? info->lpParameters : ""))
            args.push_back(std::move(a));
    } else {
        // The caller's parameters are not passed on here; the opener receives just the document's
        // path.
        const std::string opener = DesktopOpener();
        if (access(opener.c_str(), X_OK) != 0)
            return Failed(info, ERROR_NO_ASSOCIATION);
        args = {opener, target.host};
    }
    return TRUE;
}

} // namespace

BOOL ShellExecuteExA(LPSHELLEXECUTEINFOA info)
{
    // On a wrong size nothing is written to the struct, hInstApp included, because its layout
    // cannot be relied on.
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Cleared before the later failure returns, so a caller finds a handle here only after a
    // successful start that asked for one.
    info->hProcess = nullptr;
    const std::string verb = info->lpVerb ? info->lpVerb : "";
    if (!verb.empty() && !lwplatform::EqualsNoCase(verb, "open"))
        return Failed(info, ERROR_NO_ASSOCIATION);
    if (!info->lpFile || !*info->lpFile)
        return Failed(info, ERROR_FILE_NOT_FOUND);
    const bool keepHandle = (info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0;

    // The hook is copied and then called without the lock, so it may itself call
    // SetShellExecuteHook without deadlocking.
    lwplatform::ShellExecuteHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutexWinProcess);
        hook = g_hookWinProcess;
    }
    // The hook answers before any address check or path lookup, so the named file need not exist.
    if (hook) {
        const lwplatform::ShellStartResult r = hook(lwplatform::ShellStart{
            verb, info->lpFile, info->lpParameters ? info->lpParameters : "", info->lpDirectory ? info->lpDirectory : ""});
        if (!r.started)
            return Failed(info, r.error ? r.error : ERROR_FILE_NOT_FOUND);
        if (keepHandle)
            info->hProcess = lwplatform::RegisterHandle(std::make_shared<ProcessObject>(r.exitCode));
        // Any value above 32 means success to callers of ShellExecuteA.
        info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(42));
        return TRUE;
    }

    std::vector<std::string> args;
    std::string directory;
    if (IsWebAddress(info->lpFile)) {
        // Web and mail addresses go to the desktop's opener as one argument.
        const std::string opener = DesktopOpener();
        if (access(opener.c_str(), X_OK) != 0)
            return Failed(info, ERROR_NO_ASSOCIATION);
        args = {opener, info->lpFile};
    } else if (!PrepareFileStart(info, args, directory)) {
        return FALSE;
    }
    // The pointers refer into the strings of args, which must stay unchanged until posix_spawn
    // returns. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The change of directory takes place in the child only; this process keeps its own.
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (rc != 0)
        return Failed(info, rc == ENOENT ? ERROR_FILE_NOT_FOUND : rc == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY
                                                                                : ERROR_ACCESS_DENIED);
    // Created even when no handle is wanted: its destructor then runs as this function ends and
    // hands the child to a reaping thread.
    auto process = std::make_shared<ProcessObject>(pid);
    if (keepHandle)
        info->hProcess = lwplatform::RegisterHandle(std::move(process));
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(42));
    return TRUE;
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(::getpid());
}

HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int showCommand)
{
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.hwnd = owner;
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = directory;
    info.nShow = showCommand;
    // The BOOL can be ignored: with cbSize set correctly, success and failure alike leave their
    // result in hInstApp.
    ShellExecuteExA(&info);
    return info.hInstApp;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    auto object = lwplatform::LookupHandle(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // The call is virtual, so each kind of kernel object supplies its own way of waiting.
    return object->Wait(milliseconds);
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode)
{
    auto p = lwplatform::LookupHandleAs<ProcessObject>(process);
    if (!p || !exitCode) {
        // A bad handle takes precedence when the output pointer is null as well.
        SetLastError(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = p->ExitCode();
    return TRUE;
}
