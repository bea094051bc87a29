#include "libs/GCL/GSaveFile.h"

#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GStoreFile.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinReplace.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ctime>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kTempPrefixOfReplace = "~lw";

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

// Why the last save of this thread failed (see LastReplaceError).
thread_local int t_replaceErrorOfReplace = 0;

void NoteOfReplace(int hostError)
{
    if (t_replaceErrorOfReplace == 0 && hostError != 0)
        t_replaceErrorOfReplace = hostError;
}

// Temporaries left behind are older than this when another machine's: no save leaves its file
// untouched that long, so it can only be one that machine's save left behind.
constexpr std::time_t kForeignStaleAgeOfReplace = 7 * 24 * 60 * 60;

// What the name of a file of ours in a folder tells: whose save made it. Temporaries are named
// "~lw-<host>-<boot>-<pid>-<number>.tmp…" (host and boot as eight hex digits each); the copies of
// originals kept while a file with several names is written in place
// "~lw-<host>-<boot>-<pid>-<number>-<inode>.bak…", with the number of the save's temporary and the
// inode of the file written (earlier copies had no inode: "…-<number>.bak…"); older versions named
// their temporaries "~lw<pid>-<number>.tmp…" (the host and boot not known).
struct TempOwnerOfReplace {
    bool ours = false;
    bool legacy = false;
    bool backup = false;
    std::string host;
    std::string boot;
    pid_t pid = 0;
    std::int64_t number = 0;
    // The inode of the file a copy of an original belongs to; 0 when its name gives none.
    std::uint64_t inode = 0;
    // What follows ".tmp" or ".bak" (the extension with its dot, or nothing).
    std::string tail;
};

bool ReadNumberOfReplace(const char*& p, std::int64_t& value, int maxDigits)
{
    const char* digits = p;
    value = 0;
    while (*p >= '0' && *p <= '9' && p - digits < maxDigits)
        value = value * 10 + (*p++ - '0');
    return p != digits;
}

bool ReadTagOfReplace(const char*& p, std::string& tag)
{
    tag.clear();
    while (tag.size() < 8 && std::isxdigit(static_cast<unsigned char>(*p)))
        tag += *p++;
    return tag.size() == 8 && *p++ == '-';
}

TempOwnerOfReplace TempOwnerOf(const char* name)
{
    TempOwnerOfReplace owner;
    const std::size_t prefix = std::strlen(kTempPrefixOfReplace);
    if (std::strncmp(name, kTempPrefixOfReplace, prefix) != 0)
        return {};
    const char* p = name + prefix;
    if (*p == '-') {
        ++p;
        if (!ReadTagOfReplace(p, owner.host) || !ReadTagOfReplace(p, owner.boot))
            return {};
    } else {
        owner.legacy = true;
    }
    std::int64_t pid = 0;
    std::int64_t number = 0;
    if (!ReadNumberOfReplace(p, pid, 10) || *p++ != '-' || !ReadNumberOfReplace(p, number, 19))
        return {};
    std::int64_t inode = 0;
    if (!owner.legacy && *p == '-') {
        ++p;
        if (!ReadNumberOfReplace(p, inode, 18) || inode <= 0)
            return {};
    }
    if (std::strncmp(p, ".tmp", 4) == 0 || (!owner.legacy && std::strncmp(p, ".bak", 4) == 0))
        owner.backup = p[1] == 'b';
    else
        return {};
    if ((p[4] != '\0' && p[4] != '.') || (inode != 0 && !owner.backup))
        return {};
    if (pid <= 0 || pid > INT32_MAX)
        return {};
    owner.pid = static_cast<pid_t>(pid);
    owner.number = number;
    owner.inode = static_cast<std::uint64_t>(inode);
    owner.tail = p + 4;
    owner.ours = true;
    return owner;
}

// Whether a file of ours in the folder was left by a save that no longer runs. A process of this
// machine and boot is asked for; a process of an earlier boot runs no more; another machine's
// process cannot be asked, so its file is left until it is far older than any save lasts. Files
// of the older form name no machine: their process id is asked for on this one.
bool IsStaleOfReplace(const TempOwnerOfReplace& owner, const struct stat& st)
{
    if (!owner.legacy && owner.host != lwplatform::HostTag())
        return std::time(nullptr) - st.st_mtime > kForeignStaleAgeOfReplace;
    if (!owner.legacy && owner.boot != lwplatform::BootTag())
        return true;
    if (owner.pid == ::getpid())
        return false;
    return ::kill(owner.pid, 0) != 0 && errno == ESRCH;
}

bool CopyContentOfReplace(int from, int to);
bool SyncFolderOfReplace(const std::string& folder);

// A file's bytes read in blocks, for comparing files of any size without holding them.
class BlockReaderOfReplace {
public:
    explicit BlockReaderOfReplace(int fd) : m_fd(fd) {}
    // The byte at `at` (reads forward only); -1 past the end or on an error.
    int At(off_t at)
    {
        if (at < m_start || at >= m_start + static_cast<off_t>(m_size)) {
            m_start = at;
            m_size = 0;
            for (;;) {
                const ssize_t n = ::pread(m_fd, m_block.data(), m_block.size(), at);
                if (n < 0 && errno == EINTR)
                    continue;
                m_size = n > 0 ? static_cast<std::size_t>(n) : 0;
                break;
            }
            if (m_size == 0)
                return -1;
        }
        return static_cast<unsigned char>(m_block[static_cast<std::size_t>(at - m_start)]);
    }

private:
    int m_fd;
    std::vector<char> m_block = std::vector<char>(1u << 20);
    off_t m_start = 0;
    std::size_t m_size = 0;
};

// What a killed in-place write left of the file: untouched (the original still in it), written
// whole (the new content in it), cut in the middle of the write (the new content's head, then
// the original's rest), or changed since by someone else.
enum class WrittenStateOfReplace { Untouched, Whole, Cut, Other };

// Tells the state from the file, the copy of its original and the save's temporary (the new
// content; -1 when it is gone). The write copies the new content over the file from its start and
// cuts it to the new length at the end, so a file cut by a kill is the new content's first k bytes
// followed by the original's bytes from k on.
WrittenStateOfReplace ReadWrittenStateOfReplace(int file, int original, int fresh)
{
    struct stat f{}, o{}, n{};
    if (::fstat(file, &f) != 0 || ::fstat(original, &o) != 0 || (fresh >= 0 && ::fstat(fresh, &n) != 0))
        return WrittenStateOfReplace::Other;
    const off_t fileSize = f.st_size, originalSize = o.st_size, freshSize = fresh >= 0 ? n.st_size : -1;
    BlockReaderOfReplace fileBytes(file), originalBytes(original), freshBytes(fresh);
    // The new content's head the file starts with, and where the original's rest begins.
    off_t head = 0;
    bool headEnded = fresh < 0;
    off_t restFrom = 0;
    for (off_t at = 0; at < fileSize; ++at) {
        const int b = fileBytes.At(at);
        if (b < 0)
            return WrittenStateOfReplace::Other;
        if (!headEnded && at < freshSize && freshBytes.At(at) == b)
            head = at + 1;
        else
            headEnded = true;
        if (at >= originalSize || originalBytes.At(at) != b)
            restFrom = at + 1;
    }
    if (fileSize == originalSize && restFrom == 0)
        return WrittenStateOfReplace::Untouched;
    if (fresh >= 0 && fileSize == freshSize && head == freshSize)
        return WrittenStateOfReplace::Whole;
    // Cut: a split point where the head ends and the original's rest begins, the length the write
    // left (the original's, or longer where the new content ran past it).
    if (fresh >= 0 && restFrom <= head && fileSize == std::max(originalSize, head))
        return WrittenStateOfReplace::Cut;
    return WrittenStateOfReplace::Other;
}

// Settles a copy of an original that a killed in-place write left (a stale ".bak" naming the
// file's inode): the file is found by its inode among the folder's names, and then, with the
// save's temporary beside it, the copy goes when the file was not written yet or was written whole,
// and the original is put back into the file (for all its names) when the kill cut the write.
// A file that cannot be found, or that was changed otherwise since, keeps its copy.
void SettleBackupOfReplace(DIR* dir, const std::string& folder, const std::string& name, const TempOwnerOfReplace& owner,
                           bool keepCopyOfCut)
{
    const int dirFd = ::dirfd(dir);
    std::string fileName;
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, kTempPrefixOfReplace, std::strlen(kTempPrefixOfReplace)) == 0)
            continue;
        struct stat st{};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            static_cast<std::uint64_t>(st.st_ino) == owner.inode) {
            fileName = entry->d_name;
            break;
        }
    }
    if (fileName.empty())
        return;
    const std::string tempName = std::string(kTempPrefixOfReplace) + "-" + owner.host + "-" + owner.boot + "-" +
                                 std::to_string(owner.pid) + "-" + std::to_string(owner.number) + ".tmp" + owner.tail;
    const int file = ::openat(dirFd, fileName.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    const int original = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    const int fresh = ::openat(dirFd, tempName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    bool settled = false;
    if (file >= 0 && original >= 0) {
        switch (ReadWrittenStateOfReplace(file, original, fresh)) {
        case WrittenStateOfReplace::Untouched:
        case WrittenStateOfReplace::Whole:
            settled = true;
            break;
        case WrittenStateOfReplace::Cut:
            // The original goes back into the file. When the save under way is one of that file
            // itself, its picture was read from the cut file: the copy stays beside it, for the
            // write must not leave no whole copy of the original anywhere (FindInterruptedSave
            // tells the user of it at the next open).
            settled = CopyContentOfReplace(original, file) && !keepCopyOfCut;
            break;
        case WrittenStateOfReplace::Other:
            break;
        }
    }
    for (const int fd : {file, original, fresh})
        if (fd >= 0)
            ::close(fd);
    if (settled) {
        ::unlinkat(dirFd, name.c_str(), 0);
        SyncFolderOfReplace(folder);
    }
}

// Deletes the temporaries that saves of ended processes left in the folder: regular files of this
// user whose save no longer runs (IsStaleOfReplace). A running process keeps its files, even when
// the id was reused by another program since. The copy of an original that an in-place write of a
// file with several names left is settled first (SettleBackupOfReplace): after a kill in the
// middle of that write it is the one whole copy of the old picture, which goes back into the file.
// A copy whose name gives no inode (of an earlier version) stays.
void RemoveStaleTempsOfReplace(const std::string& folder, std::uint64_t savedInode = 0)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const auto staleOfReplace = [&](const char* name, TempOwnerOfReplace& owner) {
        owner = TempOwnerOf(name);
        struct stat st{};
        return owner.ours && ::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
               st.st_uid == ::geteuid() && IsStaleOfReplace(owner, st);
    };
    std::vector<std::pair<std::string, TempOwnerOfReplace>> backups;
    while (const dirent* entry = ::readdir(dir)) {
        TempOwnerOfReplace owner;
        if (staleOfReplace(entry->d_name, owner) && owner.backup && owner.inode != 0)
            backups.emplace_back(entry->d_name, owner);
    }
    // Before the temporaries go: a save's temporary tells whether its write had ended.
    for (const auto& [name, owner] : backups)
        SettleBackupOfReplace(dir, folder, name, owner, savedInode != 0 && owner.inode == savedInode);
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        TempOwnerOfReplace owner;
        if (staleOfReplace(entry->d_name, owner) && !owner.backup)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// A name in the folder (Windows form, with its backslash) for this process: this machine, boot and
// process, a random number and the target's extension for codecs that look at it; `kind` is "tmp"
// or "bak".
GFileName TempNameOfReplace(const GString& folder, const GFileName& target, const char* kind = "tmp")
{
    static std::mt19937_64 engine{std::random_device{}()};
    GFileName name = folder;
    name += kTempPrefixOfReplace;
    name += "-";
    name += lwplatform::HostTag().c_str();
    name += "-";
    name += lwplatform::BootTag().c_str();
    name += "-";
    name += GString(static_cast<unsigned>(::getpid()));
    name += "-";
    name += GString(static_cast<unsigned>(engine() % 1000000000u));
    name += ".";
    name += kind;
    const GString extension = target.GetExtension();
    if (!extension.IsEmpty())
        name += "." + extension;
    return name;
}

// Flushes a folder's entries to the disk; file systems that cannot do so count as done.
bool SyncFolderOfReplace(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        NoteOfReplace(errno);
        return false;
    }
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    if (!ok)
        NoteOfReplace(errno);
    ::close(fd);
    return ok;
}

// Copies the whole of one open file over the start of another, which then ends where the copy
// does, and flushes it; false (the error noted) on any failure.
bool CopyContentOfReplace(int from, int to)
{
    std::vector<char> buffer(1u << 20);
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            NoteOfReplace(errno);
            return false;
        }
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(to, buffer.data() + done, static_cast<std::size_t>(n - done), at + done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                NoteOfReplace(w < 0 ? errno : ENOSPC);
                return false;
            }
            done += w;
        }
        at += n;
    }
    if (::ftruncate(to, at) != 0 || ::fsync(to) != 0) {
        NoteOfReplace(errno);
        return false;
    }
    return true;
}

// The name of the copy of an original for the save whose temporary is `tempName`: the temporary's
// name with "-<inode>.bak" in place of ".tmp" (RemoveStaleTempsOfReplace pairs them by it).
std::string BackupNameOfReplace(const std::string& tempHost, std::uint64_t inode)
{
    const std::size_t slash = tempHost.rfind('/');
    const std::size_t at = tempHost.find(".tmp", slash == std::string::npos ? 0 : slash);
    if (at == std::string::npos || inode == 0)
        return {};
    return tempHost.substr(0, at) + "-" + std::to_string(inode) + ".bak" + tempHost.substr(at + 4);
}

// A file with several names (hard links) is written in place, so that every name shows the new
// picture: renaming the temporary over one name would leave the others with the old one. A copy
// of the original is made beside it first, under a temporary's name, flushed, and only then given
// its name as the copy of the original (its name ends in ".bak", names the file's inode and has
// the save's number and extension), so that a file of that name is always a whole copy; the new
// content (the temporary, written and flushed already) is then copied into the file. A failure
// puts the original back from the copy. After a kill in the middle of the copy the file may be cut
// short, but the copy of the original stays beside it, and the next save into the folder puts it
// back or, when the file was written whole after all, deletes it (RemoveStaleTempsOfReplace). The
// copy and the temporary go once the file is on the disk.
bool WriteThroughOfReplace(const std::string& tempHost, const std::string& replacedHost, const GFileName& replaced)
{
    const std::string folder = FolderOfHostOfReplace(replacedHost);
    const int target = ::open(replacedHost.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (target < 0) {
        NoteOfReplace(errno);
        return false;
    }
    const int temp = ::open(tempHost.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (temp < 0) {
        NoteOfReplace(errno);
        ::close(target);
        return false;
    }
    // The copy of the original, made exclusively under a fresh temporary's name and named as the
    // copy once it is whole on the disk.
    struct stat file{};
    const std::string namedHost = ::fstat(target, &file) == 0
                                      ? BackupNameOfReplace(tempHost, static_cast<std::uint64_t>(file.st_ino))
                                      : std::string();
    std::string backupHost;
    int backup = -1;
    for (int attempt = 0; attempt < 20 && backup < 0 && !namedHost.empty(); ++attempt) {
        backupHost = HostOfReplace(TempNameOfReplace(replaced.GetPath(), replaced));
        if (backupHost.empty())
            break;
        backup = ::open(backupHost.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (backup < 0 && errno != EEXIST)
            break;
    }
    bool ok = backup >= 0;
    if (!ok)
        NoteOfReplace(namedHost.empty() ? EINVAL : errno);
    ok = ok && CopyContentOfReplace(target, backup);
    if (ok) {
        if (lwplatform::MoveHostEntry(backupHost, namedHost, 0))
            backupHost = namedHost;
        else
            ok = false, NoteOfReplace(lwplatform::LastHostError());
    }
    ok = ok && SyncFolderOfReplace(folder);
    bool restored = true;
    if (ok && !CopyContentOfReplace(temp, target)) {
        ok = false;
        // The file may hold part of the new picture now: the original goes back.
        restored = CopyContentOfReplace(backup, target);
    }
    ::close(temp);
    ::close(target);
    if (backup >= 0) {
        ::close(backup);
        if (restored) {
            ::unlink(backupHost.c_str());
            // The copy's name goes before the temporary's, which tells the next save whether a
            // kill came before the end of the write.
            SyncFolderOfReplace(folder);
        }
    }
    ::unlink(tempHost.c_str());
    return ok && SyncFolderOfReplace(folder);
}

} // namespace

namespace {

// The copy of the original that a cut-off save of the file left beside it (its process gone and
// the file neither the original nor the new content whole); empty when there is none.
std::string InterruptedCopyOfReplace(const std::string& fileHost)
{
    struct stat file{};
    if (fileHost.empty() || ::stat(fileHost.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
        return {};
    const std::string folder = FolderOfHostOfReplace(fileHost);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return {};
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        const TempOwnerOfReplace owner = TempOwnerOf(entry->d_name);
        struct stat st{};
        if (!owner.ours || !owner.backup || owner.inode != static_cast<std::uint64_t>(file.st_ino) ||
            ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            !IsStaleOfReplace(owner, st))
            continue;
        const int fileFd = ::open(fileHost.c_str(), O_RDONLY | O_CLOEXEC);
        const int copyFd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        // A file that holds the original is not cut off (a later save settles the copy).
        const bool untouched = fileFd >= 0 && copyFd >= 0 &&
                               ReadWrittenStateOfReplace(fileFd, copyFd, -1) == WrittenStateOfReplace::Untouched;
        for (const int fd : {fileFd, copyFd})
            if (fd >= 0)
                ::close(fd);
        if (!untouched) {
            found = folder + "/" + entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

std::string FindInterruptedSave(const GFileName& file)
{
    return InterruptedCopyOfReplace(HostOfReplace(ReplacedFileOf(file)));
}

bool PutBackInterruptedSave(const GFileName& file)
{
    const std::string fileHost = HostOfReplace(ReplacedFileOf(file));
    const std::string copyHost = InterruptedCopyOfReplace(fileHost);
    if (copyHost.empty())
        return false;
    // Into the file itself, so that every name of it shows the original again.
    const int target = ::open(fileHost.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    const int copy = ::open(copyHost.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    const bool ok = target >= 0 && copy >= 0 && CopyContentOfReplace(copy, target);
    for (const int fd : {target, copy})
        if (fd >= 0)
            ::close(fd);
    // The copy goes only once the original is whole in the file again.
    if (ok) {
        ::unlink(copyHost.c_str());
        SyncFolderOfReplace(FolderOfHostOfReplace(fileHost));
    }
    return ok;
}

GFileName ReplacedFileOf(const GFileName& target)
{
    const std::string host = HostOfReplace(target);
    if (host.empty())
        return target;
    const std::string end = lwplatform::FollowHostLinks(host);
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

namespace {

// The temporary file (written and closed) replaces the target when ok: it takes the old file's
// permissions, owner and group, is flushed to the disk and renamed over the replaced file, whose
// folder is flushed then. When ok is false or a step before the rename fails, the temporary is
// deleted and the target stays as it was. True when the target holds the new content on the disk.
bool ReplaceWithTempOfReplace(const GFileName& tempName, const GFileName& target, bool ok)
{
    const GFileName replaced = ReplacedFileOf(target);
    const std::string tempHost = HostOfReplace(tempName);
    const std::string replacedHost = HostOfReplace(replaced);
    ok = ok && !tempHost.empty() && !replacedHost.empty();
    struct stat old{};
    if (ok && ::stat(replacedHost.c_str(), &old) == 0 && S_ISREG(old.st_mode) && old.st_nlink > 1)
        return WriteThroughOfReplace(tempHost, replacedHost, replaced);
    if (!ok) {
        ::DeleteFileA(tempName.c_str());
        return false;
    }
    // Flushed, given the old file's mode, owner and group, renamed over it, its folder flushed.
    int hostError = 0;
    ok = lwplatform::ReplaceFileWithTemp(tempName.c_str(), replaced.c_str(), hostError);
    NoteOfReplace(hostError);
    return ok;
}

// Runs a step of a save and returns the first error it noted, which the thread keeps too unless
// an earlier failure of the thread was noted already.
template <typename Step>
int FirstErrorOfReplace(Step&& step)
{
    const int before = t_replaceErrorOfReplace;
    t_replaceErrorOfReplace = 0;
    step();
    const int noted = t_replaceErrorOfReplace;
    if (before != 0)
        t_replaceErrorOfReplace = before;
    return noted;
}

} // namespace

GSaveFile::GSaveFile() : GFileStream(static_cast<unsigned char>(2)) {}

GSaveFile::~GSaveFile()
{
    Cancel();
}

void GSaveFile::Note(int hostError)
{
    if (m_hostError == 0 && hostError != 0)
        m_hostError = hostError;
    NoteOfReplace(hostError);
}

bool GSaveFile::Open(const GFileName& target)
{
    Cancel();
    ClearReplaceError();
    m_target = target;
    m_failed = false;
    m_hostError = 0;
    // A file the program could not read whole is set aside first, never written over.
    int asideError = 0;
    if (!GPrepareStoreWrite(target, &asideError)) {
        m_hostError = asideError;
        return false;
    }
    m_hostError = FirstErrorOfReplace([&] {
        const GFileName replaced = ReplacedFileOf(target);
        const std::string replacedHost = HostOfReplace(replaced);
        struct stat old{};
        const bool replacing = !replacedHost.empty() && ::stat(replacedHost.c_str(), &old) == 0;
        if (!replacedHost.empty())
            RemoveStaleTempsOfReplace(FolderOfHostOfReplace(replacedHost),
                                      replacing ? static_cast<std::uint64_t>(old.st_ino) : 0);
        const GString folder = replaced.GetPath();
        for (int attempt = 0; attempt < 20; ++attempt) {
            // Created exclusively: a name that exists is never reused or truncated.
            m_fileName = TempNameOfReplace(folder, target);
            if (GFileStream::Open(1, 2, FILE_SHARE_READ)) {
                // The old file's content may be private: the new one is until it takes its mode.
                if (replacing) {
                    const std::string tempHost = HostOfReplace(m_fileName);
                    if (tempHost.empty() || ::chmod(tempHost.c_str(), S_IRUSR | S_IWUSR) != 0) {
                        NoteOfReplace(errno);
                        CloseAndDelete();
                        break;
                    }
                }
                m_pending = true;
                return;
            }
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
                NoteOfReplace(lwplatform::LastHostError());
                break;
            }
        }
    });
    if (!m_pending) {
        m_fileName.Clear();
        m_failed = true;
    }
    return m_pending;
}

std::int32_t GSaveFile::Write(const void* buffer, std::int32_t count)
{
    const bool open = IsOpen();
    const bool tooFar = static_cast<std::int64_t>(Tell()) + count > INT32_MAX;
    const std::int32_t written = GFileStream::Write(buffer, count);
    if (count > 0 && written != count && m_pending) {
        // The file layer's error when it was asked to write; otherwise the stream refused.
        m_failed = true;
        Note(!open ? EBADF : tooFar ? EFBIG : lwplatform::LastHostError());
    }
    return written;
}

bool GSaveFile::SetSize(std::int32_t size)
{
    const bool ok = GFileStream::SetSize(size);
    if (!ok && m_pending) {
        m_failed = true;
        Note(lwplatform::LastHostError());
    }
    return ok;
}

void GSaveFile::Fail(int hostError)
{
    m_failed = true;
    Note(hostError);
}

bool GSaveFile::Commit()
{
    if (!m_pending)
        return false;
    bool ok = !m_failed;
    if (IsOpen() && !Close()) {
        Note(lwplatform::LastHostError());
        ok = false;
    }
    m_pending = false;
    m_failed = !ok;
    bool replaced = false;
    const int error = FirstErrorOfReplace([&] { replaced = ReplaceWithTempOfReplace(m_fileName, m_target, ok); });
    if (!replaced) {
        m_failed = true;
        Note(error);
    }
    return replaced;
}

void GSaveFile::Cancel()
{
    if (!m_pending)
        return;
    m_pending = false;
    if (IsOpen())
        Close();
    ::DeleteFileA(m_fileName.c_str());
}

bool ReplaceFileContent(const GFileName& target, const void* bytes, std::size_t size)
{
    GSaveFile out;
    if (!out.Open(target))
        return false;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    constexpr std::size_t kPiece = 1u << 24;
    for (std::size_t done = 0; !out.HasFailed() && done < size;) {
        const std::size_t piece = std::min(kPiece, size - done);
        out.Write(p + done, static_cast<std::int32_t>(piece));
        done += piece;
    }
    return out.Commit();
}

int LastReplaceError()
{
    return t_replaceErrorOfReplace;
}

void ClearReplaceError()
{
    t_replaceErrorOfReplace = 0;
}

void NoteReplaceError(int hostError)
{
    NoteOfReplace(hostError);
}
