#include "imageio/FileReplace.h"

#include "libs/GCL/GExceptions.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kTempPrefixOfReplace = "~lw";
// Links followed before a chain counts as a loop.
constexpr int kMaxLinksOfReplace = 40;

std::string HostOfReplace(const GFileName& name)
{
    return lwplatform::ResolvePath(name.c_str()).host;
}

std::string FolderOfHostOfReplace(const std::string& host)
{
    const std::size_t slash = host.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : host.substr(0, slash);
}

// The end of the host path's chain of symbolic links (the path itself when it is none); empty
// for a loop or an unreadable link.
std::string FollowLinksOfReplace(std::string host)
{
    for (int i = 0; i < kMaxLinksOfReplace; ++i) {
        struct stat st{};
        if (::lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return host;
        std::string link(4096, '\0');
        const ssize_t n = ::readlink(host.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size())
            return {};
        link.resize(static_cast<std::size_t>(n));
        host = link[0] == '/' ? link : FolderOfHostOfReplace(host) + "/" + link;
    }
    return {};
}

// "~lw<pid>-<number>.tmp…": the process id, or 0 when the name is not of that form.
pid_t TempOwnerOfReplace(const char* name)
{
    const std::size_t prefix = std::strlen(kTempPrefixOfReplace);
    if (std::strncmp(name, kTempPrefixOfReplace, prefix) != 0)
        return 0;
    const char* p = name + prefix;
    std::int64_t pid = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && p - digits < 10)
        pid = pid * 10 + (*p++ - '0');
    if (p == digits || *p++ != '-')
        return 0;
    const char* number = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (p == number || std::strncmp(p, ".tmp", 4) != 0 || (p[4] != '\0' && p[4] != '.'))
        return 0;
    return pid > 0 && pid <= INT32_MAX ? static_cast<pid_t>(pid) : 0;
}

// Deletes the temporaries that saves of ended processes left in the folder: files of this user
// whose process id names no running process. A running process keeps its files, even when the
// id was reused by another program since.
void RemoveStaleTempsOfReplace(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = TempOwnerOfReplace(entry->d_name);
        if (owner == 0 || owner == self)
            continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        struct stat st{};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// A name in the folder (Windows form, with its backslash) for this process: a random number and
// the target's extension for codecs that look at it.
GFileName TempNameOfReplace(const GString& folder, const GFileName& target)
{
    static std::mt19937_64 engine{std::random_device{}()};
    GFileName name = folder;
    name += kTempPrefixOfReplace;
    name += GString(static_cast<unsigned>(::getpid()));
    name += "-";
    name += GString(static_cast<unsigned>(engine() % 1000000000u));
    name += ".tmp";
    const GString extension = target.GetExtension();
    if (!extension.IsEmpty())
        name += "." + extension;
    return name;
}

// Flushes a folder's entries to the disk; file systems that cannot do so count as done.
bool SyncFolderOfReplace(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    ::close(fd);
    return ok;
}

// Gives the written temporary the old file's owner, group and permissions (those this process may
// set; the permissions always) and flushes it to the disk.
bool SettleTempOfReplace(const std::string& tempHost, const std::string& replacedHost)
{
    const int fd = ::open(tempHost.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bool ok = true;
    struct stat old{};
    if (::stat(replacedHost.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // Owner and group first: changing them clears set-id bits, which the mode then restores.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Only a privileged process may give a file away, and a group only to its members:
            // the new file stays this user's then, as the old one could not have been kept.
        }
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

} // namespace

std::unique_ptr<GFileStream> OpenFileStream(const GFileName& fileName, int openMode, int access)
{
    try {
        return std::make_unique<GFileStream>(fileName, openMode, access);
    } catch (const GExFileStreamError&) {
        return nullptr;
    } catch (const GExNoMemory&) {
        return nullptr;
    }
}

GFileName ReplacedFileOf(const GFileName& target)
{
    const std::string host = HostOfReplace(target);
    if (host.empty())
        return target;
    const std::string end = FollowLinksOfReplace(host);
    if (end.empty() || end == host)
        return target;
    const std::string windows = lwplatform::FromHostPath(end);
    return windows.empty() ? target : GFileName(GString(windows.c_str()));
}

bool IsReadOnlyFile(const GFileName& fileName)
{
    const std::string host = HostOfReplace(fileName);
    struct stat st{};
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) || ::access(host.c_str(), W_OK) != 0;
}

std::unique_ptr<GFileStream> CreateTempBeside(const GFileName& target, GFileName& tempName)
{
    const GFileName replaced = ReplacedFileOf(target);
    const std::string replacedHost = HostOfReplace(replaced);
    if (!replacedHost.empty())
        RemoveStaleTempsOfReplace(FolderOfHostOfReplace(replacedHost));
    struct stat old{};
    const bool replacing = !replacedHost.empty() && ::stat(replacedHost.c_str(), &old) == 0;
    const GString folder = replaced.GetPath();
    for (int attempt = 0; attempt < 20; ++attempt) {
        tempName = TempNameOfReplace(folder, target);
        if (auto stream = OpenFileStream(tempName, 1, 2)) {
            // The old file's content may be private: the new one is until it takes its mode.
            if (replacing) {
                const std::string tempHost = HostOfReplace(tempName);
                if (tempHost.empty() || ::chmod(tempHost.c_str(), S_IRUSR | S_IWUSR) != 0) {
                    stream->CloseAndDelete();
                    break;
                }
            }
            return stream;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    tempName.Clear();
    return nullptr;
}

bool ReplaceWithTempFile(const GFileName& tempName, const GFileName& target, bool ok)
{
    const GFileName replaced = ReplacedFileOf(target);
    const std::string tempHost = HostOfReplace(tempName);
    const std::string replacedHost = HostOfReplace(replaced);
    ok = ok && !tempHost.empty() && !replacedHost.empty() && SettleTempOfReplace(tempHost, replacedHost);
    if (ok && !::MoveFileExA(tempName.c_str(), replaced.c_str(), MOVEFILE_REPLACE_EXISTING))
        ok = false;
    if (!ok) {
        ::DeleteFileA(tempName.c_str());
        return false;
    }
    // Renamed: the new content is in place; without its folder on the disk a power loss could
    // still bring the old name back, which counts as a failed save.
    return SyncFolderOfReplace(FolderOfHostOfReplace(replacedHost));
}

bool CommitTempFile(std::unique_ptr<GFileStream> stream, const GFileName& tempName, const GFileName& target, bool ok)
{
    if (stream && stream->IsOpen() && !stream->Close())
        ok = false;
    stream.reset();
    return ReplaceWithTempFile(tempName, target, ok);
}

bool ReplaceFileContent(const GFileName& target, const void* bytes, std::size_t size)
{
    GFileName tempName;
    std::unique_ptr<GFileStream> stream = CreateTempBeside(target, tempName);
    if (!stream)
        return false;
    bool ok = true;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    constexpr std::size_t kPiece = 1u << 24;
    for (std::size_t done = 0; ok && done < size;) {
        const std::size_t piece = std::min(kPiece, size - done);
        ok = stream->Write(p + done, static_cast<std::int32_t>(piece)) == static_cast<std::int32_t>(piece);
        done += piece;
    }
    return CommitTempFile(std::move(stream), tempName, target, ok);
}
