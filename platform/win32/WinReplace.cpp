#include "platform/win32/WinReplace.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Links followed before a chain counts as a loop.
constexpr int kMaxLinksOfWinReplace = 40;

std::string FolderOfWinReplace(const std::string& host)
{
    const std::size_t slash = host.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : host.substr(0, slash);
}

// Keeps the first error of a replacement.
void NoteOfWinReplace(int& hostError, int error)
{
    if (hostError == 0)
        hostError = error;
}

// Gives the written temporary the replaced file's owner, group and permissions (those this process
// may set; the permissions always) and flushes it to the disk.
bool SettleTempOfWinReplace(const std::string& tempHost, const std::string& replacedHost, int& hostError)
{
    const int fd = ::open(tempHost.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        NoteOfWinReplace(hostError, errno);
        return false;
    }
    bool ok = true;
    struct stat old{};
    if (::stat(replacedHost.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // Owner and group first: changing them clears set-id bits, which the mode then restores.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Only a privileged process may give a file away, and a group only to its members:
            // the new file stays this user's then, as the old one could not have been kept.
        }
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
        if (!ok)
            NoteOfWinReplace(hostError, errno);
    }
    if (ok && ::fsync(fd) != 0) {
        NoteOfWinReplace(hostError, errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        NoteOfWinReplace(hostError, errno);
        ok = false;
    }
    return ok;
}

bool SyncFolderOfWinReplace(const std::string& folder, int& hostError)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        NoteOfWinReplace(hostError, errno);
        return false;
    }
    // File systems that cannot flush a folder count as done.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    if (!ok)
        NoteOfWinReplace(hostError, errno);
    ::close(fd);
    return ok;
}

} // namespace

namespace lwplatform {

std::string FollowHostLinks(const std::string& host)
{
    std::string at = host;
    for (int i = 0; i < kMaxLinksOfWinReplace; ++i) {
        struct stat st{};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        std::string link(4096, '\0');
        const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size())
            return {};
        link.resize(static_cast<std::size_t>(n));
        at = link[0] == '/' ? link : FolderOfWinReplace(at) + "/" + link;
    }
    return {};
}

std::string ReplacedFileName(const std::string& name)
{
    const std::string host = ResolvePath(name).host;
    if (host.empty())
        return name;
    const std::string end = FollowHostLinks(host);
    if (end.empty() || end == host)
        return name;
    const std::string windows = FromHostPath(end);
    return windows.empty() ? name : windows;
}

bool ReplaceFileWithTemp(const std::string& tempName, const std::string& target, int& hostError)
{
    hostError = 0;
    const std::string replaced = ReplacedFileName(target);
    const std::string tempHost = ResolvePath(tempName).host;
    const std::string replacedHost = ResolvePath(replaced).host;
    bool ok = !tempHost.empty() && !replacedHost.empty() && SettleTempOfWinReplace(tempHost, replacedHost, hostError);
    if (!ok)
        ::SetLastError(ERROR_WRITE_FAULT);
    if (ok && !::MoveFileExA(tempName.c_str(), replaced.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = ::GetLastError();
        NoteOfWinReplace(hostError, LastHostError());
        ::DeleteFileA(tempName.c_str());
        ::SetLastError(error);
        return false;
    }
    if (!ok) {
        ::DeleteFileA(tempName.c_str());
        ::SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    // Renamed: the new content is in place; without its folder on the disk a power loss could
    // still bring the old name back, which counts as a failure.
    if (!SyncFolderOfWinReplace(FolderOfWinReplace(replacedHost), hostError)) {
        ::SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return true;
}

bool ReplaceHostFileWithTemp(const std::string& tempHost, const std::string& targetHost, int& hostError)
{
    hostError = 0;
    const std::string replacedHost = FollowHostLinks(targetHost);
    bool ok = !replacedHost.empty() && SettleTempOfWinReplace(tempHost, replacedHost, hostError);
    if (ok && ::rename(tempHost.c_str(), replacedHost.c_str()) != 0) {
        NoteOfWinReplace(hostError, errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(tempHost.c_str());
        ::SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    if (!SyncFolderOfWinReplace(FolderOfWinReplace(replacedHost), hostError)) {
        ::SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return true;
}

bool WriteFileReplacing(const std::string& target, std::string_view bytes, const char* tempSuffix, int& hostError,
                        const std::function<bool()>& beforeReplace)
{
    hostError = 0;
    const std::string replaced = ReplacedFileName(target);
    const std::string tempName = replaced + tempSuffix;
    HANDLE file =
        ::CreateFileA(tempName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        hostError = LastHostError();
        return false;
    }
    bool ok = true;
    // The old content may be private: the new one is, until it takes the old file's mode.
    const std::string replacedHost = ResolvePath(replaced).host;
    const std::string tempHost = ResolvePath(tempName).host;
    struct stat old{};
    if (!replacedHost.empty() && ::stat(replacedHost.c_str(), &old) == 0 &&
        (tempHost.empty() || ::chmod(tempHost.c_str(), S_IRUSR | S_IWUSR) != 0)) {
        NoteOfWinReplace(hostError, errno);
        ok = false;
    }
    constexpr std::size_t kPiece = 1u << 24;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const DWORD piece = static_cast<DWORD>(std::min(kPiece, bytes.size() - done));
        DWORD written = 0;
        ok = ::WriteFile(file, bytes.data() + done, piece, &written, nullptr) && written == piece;
        if (!ok)
            NoteOfWinReplace(hostError, LastHostError());
        done += piece;
    }
    if (!::CloseHandle(file) && ok) {
        NoteOfWinReplace(hostError, LastHostError());
        ok = false;
    }
    if (ok && beforeReplace && !beforeReplace())
        ok = false;
    if (!ok) {
        const DWORD error = ::GetLastError();
        ::DeleteFileA(tempName.c_str());
        ::SetLastError(error == 0 ? ERROR_WRITE_FAULT : error);
        return false;
    }
    return ReplaceFileWithTemp(tempName, replaced, hostError);
}

unsigned DefaultHostFileMode()
{
    // The process's umask, read without changing it.
    mode_t mask = 022;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[128];
        unsigned int m;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Umask: %o", &m) == 1) {
                mask = static_cast<mode_t>(m);
                break;
            }
        std::fclose(f);
    }
    return 0666 & ~mask;
}

HostReplaceState CheckHostFileReplaceable(const std::string& host, std::string* endFolder)
{
    // A chain that cannot be followed is replaced by the write itself, link and all.
    std::string end = FollowHostLinks(host);
    if (end.empty())
        end = host;
    const std::string folder = FolderOfWinReplace(end);
    if (endFolder)
        *endFolder = folder;
    const int fd = ::open(end.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd >= 0) {
        int flags = 0;
        const bool known = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        ::close(fd);
        if (known && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0)
            return HostReplaceState::FileProtected;
    }
    // The folder takes the temporary: a file made exclusively and removed again.
    const std::string probe = folder + "/.lw-replace-test-" + std::to_string(::getpid());
    const int made = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (made < 0)
        return errno == EEXIST ? HostReplaceState::Replaceable : HostReplaceState::FolderNotWritable;
    ::close(made);
    ::unlink(probe.c_str());
    return HostReplaceState::Replaceable;
}

} // namespace lwplatform
