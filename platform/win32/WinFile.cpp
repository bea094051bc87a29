/*
 * Implements Win32 file calls on Linux system calls: opening, reading, copying, moving and
 * searching files, and converting their times. A path call gets its host path from ResolvePath,
 * checks it, does the work and leaves a thread's error through Fail or FailHost. Open files and
 * searches live in one mutex-guarded handle table; a call holds its object by shared pointer, so a
 * CloseHandle elsewhere cannot take the descriptor away in mid-call. Sharing rests on flock:
 * CreateFileA locks the file for the object's lifetime, and delete, move and copy probe for that
 * lock first. Copies are built under a temporary name and renamed into place.
 */
#include "platform/win32/WinFile.h"

#include "platform/win32/WinFileSystemInternal.h"
#include "platform/win32/WinPath.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

thread_local DWORD t_lastError = 0;
// The host's error number behind the last failure of this thread, 0 when no system call failed.
thread_local int t_lastHostError = 0;

// The host error number is cleared too, or LastHostError would go on giving the cause of an
// earlier, unrelated failure of this thread.
DWORD Fail(DWORD error)
{
    t_lastError = error;
    t_lastHostError = 0;
    return error;
}

// A failure of a system call: its error number is kept for the messages that tell why.
DWORD FailHost(DWORD error, int hostError)
{
    t_lastError = error;
    t_lastHostError = hostError;
    return error;
}

// Errors without a row become ERROR_GEN_FAILURE. ENOENT gives "file not found" here whether or not
// the folder exists; callers that know the path go through ErrorForPath, which tells the two cases
// apart.
DWORD FromErrno(int e)
{
    switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EROFS: case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC: case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBADF: return ERROR_INVALID_HANDLE;
    default: return ERROR_GEN_FAILURE;
    }
}

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and a name without a slash also
// gives "/". The result has no trailing slash except for the root itself, so code that joins a
// name to it must handle "/" apart.
std::string ParentOf(const std::string& host)
{
    const std::size_t slash = host.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : host.substr(0, slash);
}

// The part after the last slash: "/a/b.txt" gives "b.txt". A path that ends in a slash gives an
// empty name.
std::string BaseOf(const std::string& host)
{
    const std::size_t slash = host.rfind('/');
    return slash == std::string::npos ? host : host.substr(slash + 1);
}

bool IsDirectory(const std::string& host)
{
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A missing file: "file not found" when its folder exists, else "path not found".
DWORD NotFoundError(const std::string& host)
{
    return IsDirectory(ParentOf(host)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// The error number comes by value because NotFoundError calls stat, which may overwrite errno; a
// caller that needs the number again afterwards must have saved it first.
DWORD ErrorForPath(int e, const std::string& host)
{
    return e == ENOENT ? NotFoundError(host) : FromErrno(e);
}

// True when one of our handles holds the file (any flock), so it may not be deleted or replaced.
// Files we cannot open for reading are not checked.
bool IsHeldByHandle(const std::string& host)
{
    // O_NONBLOCK keeps the open from hanging on a pipe that has no writer; the S_ISREG test below
    // then leaves such files out of the probe.
    const int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st;
    bool held = false;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // A flock belongs to the open file description, so this new descriptor conflicts even with
        // a lock held by the same process. Only EWOULDBLOCK means held; a file system that refuses
        // flock for other reasons counts as not held.
        held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    }
    close(fd); // also drops our probe lock
    return held;
}

// An open file behind a handle. It owns the descriptor, and with it the flock taken in
// CreateFileA, so the sharing lock ends exactly when the last shared pointer to the object goes,
// which may be later than CloseHandle. The access flags are those asked for at opening, and the
// read and write calls check them before any system call.
class FileObject : public lwplatform::KernelObject {
public:
    FileObject(int fd, bool canRead, bool canWrite, std::string host, bool deleteOnClose)
        : m_fd(fd), m_canRead(canRead), m_canWrite(canWrite), m_host(std::move(host)), m_deleteOnClose(deleteOnClose)
    {
    }
    ~FileObject() override
    {
        // The name is removed while the descriptor, and so the lock, is still held; closing first
        // would let another open take the file just before it is deleted. The path is the one
        // found at opening.
        if (m_deleteOnClose)
            unlink(m_host.c_str());
        close(m_fd);
    }
    int fd() const { return m_fd; }
    bool canRead() const { return m_canRead; }
    bool canWrite() const { return m_canWrite; }

private:
    int m_fd;
    bool m_canRead;
    bool m_canWrite;
    std::string m_host;
    bool m_deleteOnClose;
};

// A search in progress. The entries are gathered in full by FindFirstFileExA, so files made or
// deleted afterwards do not change what FindNextFileA returns; next is the index of the entry to
// hand out on the following call.
class FindObject : public lwplatform::KernelObject {
public:
    std::vector<WIN32_FIND_DATAA> entries;
    std::size_t next = 0;
};

// Guards the table and the counter below. It is held for the lookup or change only, not while a
// file is read, written or closed.
std::mutex g_handleMutex;
std::unordered_map<HANDLE, std::shared_ptr<lwplatform::KernelObject>> g_handles;
std::uintptr_t g_nextHandle = 0x100;

// Sets ERROR_INVALID_HANDLE itself when it returns null, so the callers just return their own
// failure value.
std::shared_ptr<FileObject> FileOf(HANDLE h)
{
    auto file = lwplatform::LookupHandleAs<FileObject>(h);
    if (!file)
        Fail(ERROR_INVALID_HANDLE);
    return file;
}

// Read-only means that nobody has a write bit: mode 0444 is read-only, 0644 is not, whoever asks.
// FILE_ATTRIBUTE_NORMAL is valid only alone, so it is given only when no other bit is set, and
// code that adds a bit later must take it away.
DWORD AttributesOf(const struct stat& st, const std::string& name)
{
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

std::mutex g_faultMutex;
lwplatform::FileFaultHook g_faultHook;

// The hook is copied under the lock and called after it is released, so a hook may itself call
// SetFileFaultHook without locking the mutex twice. With no hook set nothing is faulted.
bool Faulted(lwplatform::FileFault fault, const std::string& windowsPath)
{
    lwplatform::FileFaultHook hook;
    {
        std::lock_guard<std::mutex> lock(g_faultMutex);
        hook = g_faultHook;
    }
    return hook && hook(fault, windowsPath);
}

// The names a folder's hidden list holds. The list is outside data: at most 64 KB are read.
std::vector<std::string> HiddenNames(const std::string& hostFolder)
{
    constexpr std::streamsize kMaxBytes = 64 * 1024;
    std::vector<std::string> names;
    std::ifstream in(hostFolder + "/" + lwplatform::HiddenListName, std::ios::binary);
    if (!in)
        return names;
    std::string text(static_cast<std::size_t>(kMaxBytes), '\0');
    in.read(text.data(), kMaxBytes);
    text.resize(static_cast<std::size_t>(in.gcount()));
    std::size_t start = 0;
    // One name a line. A carriage return at the end is dropped, empty lines are skipped, and a
    // last line without a newline still counts: "a\r\n\nb" gives "a" and "b".
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string name = text.substr(start, end - start);
        if (!name.empty() && name.back() == '\r')
            name.pop_back();
        if (!name.empty())
            names.push_back(std::move(name));
        start = end + 1;
    }
    return names;
}

// Compares bytes, so the case must match; callers pass the host's spelling of the name, not the
// one the program typed.
bool Listed(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Adds the name to (or removes it from) the folder's hidden list; the list is replaced through a
// temporary file, and removed when it would be empty.
bool SetListedHidden(const std::string& hostFolder, const std::string& name, bool hidden)
{
    std::vector<std::string> names = HiddenNames(hostFolder);
    // Nothing to do when the list already says so, which also keeps a plain attribute change from
    // writing to the folder.
    if (Listed(names, name) == hidden)
        return true;
    if (hidden)
        names.push_back(name);
    else
        names.erase(std::remove(names.begin(), names.end(), name), names.end());
    const std::string list = hostFolder + "/" + lwplatform::HiddenListName;
    // A list that is already gone is the wanted result, so ENOENT counts as success.
    if (names.empty())
        return unlink(list.c_str()) == 0 || errno == ENOENT;
    const std::string temp = list + ".lwtmp";
    {
        // The inner block closes the stream before the file is synced and renamed. The flush is
        // tested because buffered output may meet a full disk only there.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        for (const std::string& n : names)
            out << n << '\n';
        if (!out.flush()) {
            unlink(temp.c_str());
            return false;
        }
    }
    // The order makes the change last through a crash: first the content reaches the disk, then
    // the name changes, then the folder that holds the name is synced. Renaming before the sync
    // could leave the list's name on a file whose content was never written.
    if (!lwplatform::SyncHostFile(temp) || rename(temp.c_str(), list.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return lwplatform::SyncHostFolder(hostFolder);
}

// A link is described by its target; when the target is missing the second call describes the link
// itself, so a dangling link still counts as an existing name.
bool StatFollowing(const std::string& host, struct stat& st)
{
    return stat(host.c_str(), &st) == 0 || lstat(host.c_str(), &st) == 0;
}

// A symbolic link carries FILE_ATTRIBUTE_REPARSE_POINT beside its target's attributes, or alone
// (with a name's hidden mark) when its target is missing.
DWORD MarkLink(DWORD attributes, const std::string& host)
{
    struct stat own;
    if (lstat(host.c_str(), &own) != 0 || !S_ISLNK(own.st_mode))
        return attributes;
    struct stat target;
    if (stat(host.c_str(), &target) != 0)
        return FILE_ATTRIBUTE_REPARSE_POINT | (attributes & FILE_ATTRIBUTE_HIDDEN);
    return (attributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_REPARSE_POINT;
}

// The name must be shorter than MAX_PATH, terminator not counted, as it is copied without a length
// check; callers test this or pass an empty name. The creation time is the inode's change time, as
// struct stat has no birth time. A size of 5368709120 bytes is split into high part 1 and low part
// 1073741824. Folders report size 0.
void FillFindData(WIN32_FIND_DATAA& data, const struct stat& st, const std::string& name)
{
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = AttributesOf(st, name);
    data.ftCreationTime = lwplatform::ToFileTime(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    data.ftLastAccessTime = lwplatform::ToFileTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    data.ftLastWriteTime = lwplatform::ToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    const std::uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
    data.nFileSizeLow = static_cast<DWORD>(size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    std::memcpy(data.cFileName, name.c_str(), name.size() + 1);
}

// HOME wins over the user database. The result may be empty or relative, so callers that build a
// path from it check for a leading slash.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()))
        return pw->pw_dir ? pw->pw_dir : "";
    return {};
}

// Makes each folder along the path, outermost first: "/a/b" tries "/a" and then "/a/b". The
// results are ignored because most of the parents usually exist already; a caller that needs the
// folder must check it afterwards, as MakePrivateFolder does.
void MakeFolders(const std::string& path, mode_t mode)
{
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        const std::string part = path.substr(0, pos);
        if (!part.empty())
            mkdir(part.c_str(), mode);
    }
}

constexpr std::int64_t kEpochDifference = 11644473600; // seconds from 1601 to 1970
constexpr std::int64_t kTicksPerSecond = 10000000;

// The high half is widened before the shift; shifting it as a 32-bit value would lose it.
std::uint64_t ToTicks(const FILETIME& ft)
{
    return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME FromTicks(std::uint64_t ticks)
{
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Copies text by the rules of GetModuleFileName: cut to size - 1 when it does not fit.
DWORD CopyTruncated(const std::string& text, LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0) {
        Fail(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Strictly less, as the terminator needs a byte too. When the text fits, the length without
    // the terminator is returned; when it is cut, the buffer size is. Ten characters into a buffer
    // of 5 leave 4 characters and a terminator, and return 5, so a result equal to the size tells
    // the caller that the name was cut.
    if (text.size() < size) {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        t_lastError = NO_ERROR;
        return static_cast<DWORD>(text.size());
    }
    std::memcpy(buffer, text.data(), size - 1);
    buffer[size - 1] = '\0';
    Fail(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

// Reports failure through errno, not through Fail, as the callers each map EEXIST to a different
// Win32 error. Nothing may be called between its return and the reading of errno.
BOOL RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return TRUE;
    if (errno == EINVAL || errno == ENOSYS) {
        // File systems without the no-replace rename: link and unlink keep it exclusive for files.
        if (link(from.c_str(), to.c_str()) == 0) {
            unlink(from.c_str());
            return TRUE;
        }
        // EPERM is what link gives for a folder, or on a file system without hard links; for those
        // the name is looked up first and then renamed. Other errors, EEXIST among them, go to the
        // caller as they are.
        if (errno != EPERM)
            return FALSE;
        struct stat st;
        if (lstat(to.c_str(), &st) == 0) {
            errno = EEXIST;
            return FALSE;
        }
        return rename(from.c_str(), to.c_str()) == 0;
    }
    return FALSE;
}

// Copies a regular file to a temporary name beside the target, then renames it into place.
BOOL CopyHostFile(const std::string& from, const std::string& to, bool failIfExists, bool sync = true)
{
    // Opened without blocking, so that a pipe in place of the file cannot hang the copy before
    // fstat rejects it.
    const int in = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (in < 0) {
        Fail(ErrorForPath(errno, from));
        return FALSE;
    }
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The temporary file must lie in the target's folder, as rename works only within one file
    // system. mkostemp replaces the six X's to make an unused name and creates the file for its
    // owner alone; the source's permissions are put on later.
    std::string temp = to + ".~lwcopyXXXXXX";
    const int out = mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        close(in);
        Fail(ErrorForPath(errno, to));
        return FALSE;
    }
    bool ok = true;
    // In the kernel first (no trip through this process, and large blocks); file systems that
    // cannot copy between each other that way are copied through a buffer.
    bool copied = false;
    // Null offsets make the kernel use and advance both descriptors' own positions. That is why
    // the read loop below can simply carry on where this loop stopped, without counting bytes.
    for (;;) {
        const ssize_t n = copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // The fallback is allowed only before the first block has been copied. After that the
            // same error numbers mean that a copy under way has failed, and the whole copy is
            // given up.
            if (!copied && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                            errno == EBADF)) {
                break; // fall back to reading and writing
            }
            ok = false;
            Fail(errno == ENOSPC ? ERROR_DISK_FULL : errno == EIO ? ERROR_READ_FAULT : ERROR_WRITE_FAULT);
            break;
        }
        if (n == 0)
            break; // the end, or a file whose size the kernel does not know: read what is left
        copied = true;
    }
    if (ok) {
        constexpr std::size_t kCopyBlock = std::size_t{1} << 20;
        const auto buffer = std::make_unique_for_overwrite<char[]>(kCopyBlock); // untouched when nothing is left
        for (;;) {
            const ssize_t n = read(in, buffer.get(), kCopyBlock);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ok = false;
                Fail(ERROR_READ_FAULT);
                break;
            }
            if (n == 0)
                break;
            ssize_t done = 0;
            // A write may take less than it was given, so the rest is offered again until the
            // block is done. With 1048576 bytes read and 400000 written, the next call starts at
            // byte 400000 and offers 648576.
            while (done < n) {
                const ssize_t w = write(out, buffer.get() + done, static_cast<std::size_t>(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0) {
                    ok = false;
                    Fail(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
                    break;
                }
                done += w;
            }
            if (!ok)
                break;
        }
    }
    // Done after the last write, since writing would set the modification time anew, and before
    // fsync, so that the permissions and times reach the disk with the content.
    if (ok) {
        // The copy keeps the permissions and the last-write time, as on Windows.
        fchmod(out, st.st_mode & 07777);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out, times);
    }
    close(in);
    // The copy is on the disk before it takes its name, and its name after.
    if (ok && sync && fsync(out) != 0 && errno != EINVAL && errno != ENOTSUP) {
        ok = false;
        Fail(ERROR_WRITE_FAULT);
    }
    // Some file systems report a failed write only at close, so this result counts as well. The
    // descriptor is closed even when an earlier step has failed; the first error is then the one
    // kept.
    if (close(out) != 0 && ok) {
        ok = false;
        Fail(ERROR_WRITE_FAULT);
    }
    if (ok) {
        // The caller has already looked for the target, but one may have appeared while the data
        // was copied. With failIfExists the rename itself refuses in that case; without it the old
        // target is replaced in one step.
        const BOOL renamed = failIfExists ? RenameNoReplace(temp, to) : rename(temp.c_str(), to.c_str()) == 0;
        if (!renamed) {
            Fail(errno == EEXIST ? ERROR_FILE_EXISTS : FromErrno(errno));
            ok = false;
        } else if (sync && !lwplatform::SyncHostFolder(ParentOf(to))) {
            Fail(ERROR_WRITE_FAULT);
            ok = false;
        }
    }
    // Removes the half-made copy. If only the folder sync failed, the temporary name is already
    // gone and this does nothing; the target then stands although FALSE is returned.
    if (!ok)
        unlink(temp.c_str());
    return ok ? TRUE : FALSE;
}

} // namespace

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD error)
{
    t_lastError = error;
    t_lastHostError = 0;
}

namespace lwplatform {

int LastHostError()
{
    return t_lastHostError;
}

namespace {

// A 32-bit FNV-1a hash written as eight lower-case hex digits, so a text of any length or alphabet
// gives a short tag fit for a file name. The buffer has 9 bytes for the digits and the terminator.
// Different texts can share a tag, so it is no proof of identity.
std::string HexTagOfFile(const std::string& text)
{
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text)
        h = (h ^ c) * 16777619u;
    char out[9];
    std::snprintf(out, sizeof out, "%08x", h);
    return out;
}

} // namespace

// Worked out once, at the first call, and then kept; a change of the host name while the process
// runs does not change the tag. One byte of the buffer stays zero so that a cut name is still
// terminated.
const std::string& HostTag()
{
    static const std::string tag = [] {
        char name[256] = {};
        if (::gethostname(name, sizeof name - 1) != 0)
            name[0] = '\0';
        return HexTagOfFile(name);
    }();
    return tag;
}

// The kernel makes a new boot id at each start, so data tagged with another value comes from an
// earlier boot or another machine. When the id cannot be read a fixed text is hashed, and the tag
// then no longer tells boots apart.
const std::string& BootTag()
{
    static const std::string tag = [] {
        std::ifstream in("/proc/sys/kernel/random/boot_id");
        std::string id;
        std::getline(in, id);
        return HexTagOfFile(id.empty() ? std::string("no boot id") : id);
    }();
    return tag;
}

} // namespace lwplatform

namespace lwplatform {

KernelObject::~KernelObject() = default;

// The answer of objects that cannot be waited on; a type that can must override it.
DWORD KernelObject::Wait(DWORD)
{
    Fail(ERROR_INVALID_HANDLE);
    return 0xFFFFFFFFu; // WAIT_FAILED
}

// Takes over the caller's reference, so from here the table keeps the object alive until
// CloseHandle. The counter is raised before use, which makes 0x104 the first handle and 0x108 the
// second.
HANDLE RegisterHandle(std::shared_ptr<KernelObject> object)
{
    std::lock_guard<std::mutex> lock(g_handleMutex);
    // Handle values are never reused within a process, so a stale handle never reaches a new object.
    g_nextHandle += 4;
    HANDLE h = reinterpret_cast<HANDLE>(g_nextHandle);
    g_handles.emplace(h, std::move(object));
    return h;
}

// Returns a shared pointer, not a bare one: the caller's copy keeps the object alive after the
// lock is released, even if the handle is closed meanwhile.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(g_handleMutex);
    auto it = g_handles.find(handle);
    return it == g_handles.end() ? nullptr : it->second;
}

std::string HostHomeFolder()
{
    return HomeFolder();
}

// LW_PROFILE_DIR counts only as an absolute path; a relative one would depend on the current
// folder and is ignored. Empty when the home folder is unknown or not absolute, which callers must
// be ready for.
std::string ProfileDriveRoot()
{
    const char* profile = std::getenv("LW_PROFILE_DIR");
    if (profile && *profile == '/')
        return std::string(profile) + "/c";
    const std::string home = HomeFolder();
    if (home.empty() || home[0] != '/')
        return {};
    return home + "/.local/share/lumidarwell/c";
}

// True only when the path ends up as a real folder of this user that nobody else can enter. The
// result of mkdir is not looked at, as the folder may exist already; what stands there afterwards
// decides.
bool MakePrivateFolder(const std::string& path)
{
    MakeFolders(ParentOf(path), 0700);
    mkdir(path.c_str(), 0700);
    struct stat st;
    // lstat, not stat: a symbolic link is refused even when it leads to a folder of this user,
    // since whoever owns the link could point it elsewhere.
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return false;
    if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

namespace {

// What stands at a path that could not be made a private folder, in a few words.
std::string DescribeForeignFolder(const std::string& path)
{
    struct stat st;
    // Tests in the same order as MakePrivateFolder refuses, so the words name the first reason
    // that applied. An empty answer means that nothing stands there at all, and no message is then
    // printed.
    if (lstat(path.c_str(), &st) != 0)
        return {};
    if (S_ISLNK(st.st_mode))
        return "a symbolic link";
    if (!S_ISDIR(st.st_mode))
        return "not a folder";
    if (st.st_uid != getuid())
        return "a folder of user " + std::to_string(st.st_uid);
    return "a folder that cannot be made private";
}

// The folder under which private names are taken when their usual place is held by something
// else: in the profile folder of a test run, else in the user's own data folder (per machine, as
// a home folder may be shared between machines).
std::string FallbackFolderRoot()
{
    const char* profile = std::getenv("LW_PROFILE_DIR");
    if (profile && *profile == '/')
        return std::string(profile) + "/run";
    const std::string home = HomeFolder();
    if (home.empty() || home[0] != '/')
        return {};
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !*host)
        std::snprintf(host, sizeof host, "local");
    return home + "/.local/share/lumidarwell/run-" + host;
}

} // namespace

namespace {

// EINVAL and ENOTSUP mean that the file system cannot sync this kind of entry, which is no loss of
// data, so they count as success. Real write errors return false.
bool SyncedWinFile(const std::string& host, int flags)
{
    const int fd = open(host.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    close(fd);
    return ok;
}

} // namespace

// A new or changed name is part of the folder's own data, so syncing a file does not make its name
// last; this call does. Callers use it after a rename.
bool SyncHostFolder(const std::string& hostFolder)
{
    return SyncedWinFile(hostFolder.empty() ? "/" : hostFolder, O_RDONLY | O_DIRECTORY);
}

bool SyncHostFile(const std::string& hostFile)
{
    return SyncedWinFile(hostFile, O_RDONLY);
}

// Gives the path itself when it can be made private, else a folder of the same last name under the
// fallback root: "/tmp/x" becomes root + "/x". Empty when neither works. The answer for a path is
// fixed at the first call, so the whole process agrees on one folder and the message is printed at
// most once for a path.
std::string ClaimPrivateFolder(const std::string& path)
{
    static std::mutex mutex;
    // Allocated and left alone so that code running while the process exits can still call this
    // after other statics are gone.
    static auto& claimed = *new std::unordered_map<std::string, std::string>; // never destroyed
    std::lock_guard<std::mutex> lock(mutex);
    if (const auto it = claimed.find(path); it != claimed.end())
        return it->second;
    std::string folder = path;
    if (!MakePrivateFolder(path)) {
        const std::string found = DescribeForeignFolder(path);
        const std::string root = FallbackFolderRoot();
        const std::size_t slash = path.rfind('/');
        folder = root.empty() ? std::string() : root + "/" + path.substr(slash + 1);
        if (!folder.empty()) {
            MakeFolders(root, 0700);
            // The root is checked before the folder in it: a private folder below a root that
            // others can write to could be renamed away and replaced.
            if (!MakePrivateFolder(root) || !MakePrivateFolder(folder))
                folder.clear();
        }
        if (!found.empty())
            std::fprintf(stderr, "lumidarwell: %s is %s, not this user's own; %s\n", path.c_str(), found.c_str(),
                         folder.empty() ? "no private folder could be made instead" : ("using " + folder + " instead").c_str());
    }
    // Failures are kept too, as an empty string, so a later call does not try again.
    claimed[path] = folder;
    return folder;
}

// Tries the profile folder, then the session's runtime folder, then a claimed folder in /tmp, and
// takes the first one that is private and has a usable Windows name. Returns an empty string when
// none will do.
std::string HostTempFolder()
{
    auto usable = [](const std::string& path) {
        if (!MakePrivateFolder(path))
            return false;
        const std::string w = FromHostPath(path);
        // The 1 stands for the backslash that GetTempPathA adds. MAX_PATH is 260, so the name with
        // its backslash may have at most 246 characters.
        return !w.empty() && w.size() + 1 <= MAX_PATH - 14; // room for a temporary file name
    };
    const char* profile = std::getenv("LW_PROFILE_DIR");
    if (profile && *profile == '/') {
        const std::string path = std::string(profile) + "/tmp";
        if (usable(path))
            return path;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') {
        const std::string path = std::string(runtime) + "/lumidarwell";
        if (usable(path))
            return path;
    }
    const std::string path = ClaimPrivateFolder("/tmp/lumidarwell-" + std::to_string(getuid()));
    return !path.empty() && usable(path) ? path : std::string();
}

// Counts 100-nanosecond steps from 1601. Second 0 of 1970 gives 11644473600 * 10000000 =
// 116444736000000000. Times before 1601 would be negative and are given as 0.
FILETIME ToFileTime(std::int64_t seconds, std::int64_t nanoseconds)
{
    const std::int64_t ticks = (seconds + kEpochDifference) * kTicksPerSecond + nanoseconds / 100;
    return FromTicks(ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks));
}

} // namespace lwplatform

// Takes the object out of the table under the lock but lets it go only at the end of the function,
// after the inner block has released the mutex. A file's destructor makes system calls, which
// would otherwise hold up every other handle lookup.
BOOL CloseHandle(HANDLE handle)
{
    std::shared_ptr<lwplatform::KernelObject> object;
    {
        std::lock_guard<std::mutex> lock(g_handleMutex);
        auto it = g_handles.find(handle);
        if (it == g_handles.end()) {
            Fail(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second);
        g_handles.erase(it);
    }
    return TRUE; // the object goes when its last user lets go
}

// The steps stand in a fixed order: refuse what the path or the access forbids, open without
// blocking, check what was really opened, lock it, and only then empty it. Security attributes and
// the template handle are ignored. The caller gets INVALID_HANDLE_VALUE, not null, on failure.
HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE)
{
    if (!fileName) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const lwplatform::ResolvedPath path = lwplatform::ResolvePath(fileName);
    if (!path.ok()) {
        Fail(path.error);
        return INVALID_HANDLE_VALUE;
    }
    const bool canRead = desiredAccess & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
    const bool canWrite = desiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
    // A system module standing in the Windows folder opens for reading only.
    const bool changes = canWrite || creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING ||
                         (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE);
    if ((path.readOnly && changes) || (canWrite && Faulted(lwplatform::FileFault::Write, path.windows)) ||
        (canRead && Faulted(lwplatform::FileFault::Read, path.windows))) {
        // A faulted open gives the same Win32 and host error as a real refusal by the system, so
        // code that reports errors cannot tell the two apart.
        FailHost(ERROR_ACCESS_DENIED, EACCES);
        return INVALID_HANDLE_VALUE;
    }
    // O_CLOEXEC keeps the descriptor out of started programs, where a copy would hold the flock on
    // after this process has closed the file. O_NONBLOCK serves the open alone and is taken off
    // below.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    flags |= canWrite ? (canRead ? O_RDWR : O_WRONLY) : O_RDONLY;

    struct stat st;
    // Follows links, so a link whose target is missing counts as not existing here. For CREATE_NEW
    // the O_EXCL flag then refuses it at open, and also a file that appears between this test and
    // the open.
    const bool existed = stat(path.host.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) {
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    bool truncate = false;
    switch (creationDisposition) {
    case CREATE_NEW:
        if (existed) {
            Fail(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT;
        // Only noted, not asked of open with O_TRUNC: that would empty the file before the lock
        // shows whether another handle holds it.
        truncate = existed;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        if (!canWrite) {
            Fail(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        truncate = true;
        break;
    default:
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Reached by CREATE_ALWAYS without write access when the file exists. When it does not exist
    // nothing needs emptying, and the new file is made.
    if (truncate && !canWrite) {
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // The umask still takes bits away from this. Mode 0444 does not stop the handle opened here
    // from writing, as the permissions of a new file apply to later opens.
    const mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    const int fd = open(path.host.c_str(), flags, mode);
    if (fd < 0) {
        const int e = errno;
        FailHost(e == EEXIST ? ERROR_FILE_EXISTS : ErrorForPath(e, path.host), e);
        return INVALID_HANDLE_VALUE;
    }
    // Only regular files: a pipe or device named by a path would block or misbehave, and so would
    // the files of a file system the kernel makes up (/proc/kmsg blocks a reader for good).
    struct statfs where;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fstatfs(fd, &where) != 0 ||
        lwplatform::IsKernelFileSystemType(static_cast<unsigned long>(where.f_type))) {
        close(fd);
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // From here the descriptor blocks as usual, so the read and write loops need not deal with
    // EAGAIN.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Share mode 0 takes an exclusive lock and any other value a shared one; which kinds of
    // sharing were allowed makes no difference. Two opens with FILE_SHARE_READ get along, while
    // one with 0 fails against either. LOCK_NB gives a sharing violation at once instead of
    // waiting.
    if (flock(fd, (shareMode == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        const int e = errno;
        close(fd);
        Fail(e == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : FromErrno(e));
        return INVALID_HANDLE_VALUE;
    }
    // The lock is held now, so no other handle loses the content it is working on.
    if (truncate && ftruncate(fd, 0) != 0) {
        const int e = errno;
        close(fd);
        Fail(FromErrno(e));
        return INVALID_HANDLE_VALUE;
    }
    auto object = std::make_shared<FileObject>(fd, canRead, canWrite, path.host,
                                               (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0);
    HANDLE h = lwplatform::RegisterHandle(std::move(object));
    const bool reportExisting =
        existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
    // The error code is set on success as well: for CREATE_ALWAYS and OPEN_ALWAYS it is how the
    // caller learns whether the file was there before.
    t_lastError = reportExisting ? ERROR_ALREADY_EXISTS : NO_ERROR;
    return h;
}

// Reads on until the buffer is full or the file ends, so a short count with TRUE means the end of
// the file, and a count of 0 that nothing was left. The count is set to 0 first, so it is valid on
// every failure path. Overlapped calls are refused.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped)
{
    if (bytesRead)
        *bytesRead = 0;
    auto f = FileOf(file);
    if (!f)
        return FALSE;
    if (overlapped || (!buffer && bytesToRead)) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!f->canRead()) {
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD done = 0;
    while (done < bytesToRead) {
        const ssize_t n = read(f->fd(), static_cast<char*>(buffer) + done, bytesToRead - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (bytesRead)
                *bytesRead = done;
            Fail(ERROR_READ_FAULT);
            return FALSE;
        }
        if (n == 0)
            break;
        done += static_cast<DWORD>(n);
    }
    if (bytesRead)
        *bytesRead = done;
    return TRUE;
}

// Writes until all is taken. On failure bytesWritten tells how much reached the file before it,
// and the file position has moved by that much. The host's error number is kept with the Win32
// error.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped)
{
    if (bytesWritten)
        *bytesWritten = 0;
    auto f = FileOf(file);
    if (!f)
        return FALSE;
    if (overlapped || (!buffer && bytesToWrite)) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!f->canWrite()) {
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD done = 0;
    while (done < bytesToWrite) {
        const ssize_t n = write(f->fd(), static_cast<const char*>(buffer) + done, bytesToWrite - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int e = n < 0 ? errno : ENOSPC; // a write that takes nothing: the device is full
            if (bytesWritten)
                *bytesWritten = done;
            FailHost(e == ENOSPC || e == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT, e);
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (bytesWritten)
        *bytesWritten = done;
    return TRUE;
}

namespace {

// Moves the file position; false with the last error set when the target is negative.
bool MovePointer(FileObject& f, std::int64_t distance, DWORD method, std::int64_t& position)
{
    // Works out the target only; the two callers seek there themselves, after their own range
    // checks. Moving past the end of the file is allowed.
    std::int64_t base;
    switch (method) {
    case FILE_BEGIN:
        base = 0;
        break;
    case FILE_CURRENT:
        base = lseek(f.fd(), 0, SEEK_CUR);
        break;
    case FILE_END: {
        struct stat st;
        base = fstat(f.fd(), &st) == 0 ? st.st_size : -1;
        break;
    }
    default:
        Fail(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Only a failed lseek or fstat gives a negative base, so errno still holds its reason.
    if (base < 0) {
        Fail(FromErrno(errno));
        return false;
    }
    // Only a positive distance can overflow: the base is at least 0, so adding any negative 64-bit
    // distance stays in range.
    if ((distance > 0 && base > INT64_MAX - distance)) {
        Fail(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::int64_t target = base + distance;
    if (target < 0) {
        Fail(ERROR_NEGATIVE_SEEK);
        return false;
    }
    position = target;
    return true;
}

} // namespace

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod)
{
    auto f = FileOf(file);
    if (!f)
        return INVALID_SET_FILE_POINTER;
    // Without a high part the 32-bit distance keeps its sign, so -10 moves back ten bytes. With
    // one, the two halves make a single signed 64-bit number and the low half counts as unsigned:
    // high 1 and low 0 move 4294967296 bytes, high -1 and low -16 move back 16.
    std::int64_t move = distance;
    if (distanceHigh)
        move = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                         static_cast<DWORD>(distance));
    std::int64_t target;
    if (!MovePointer(*f, move, moveMethod, target))
        return INVALID_SET_FILE_POINTER;
    // Without a high part the position must fit in 32 bits (0xFFFFFFFF is the failure value).
    if (!distanceHigh && target >= 0xFFFFFFFFll) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (lseek(f->fd(), target, SEEK_SET) < 0) {
        Fail(FromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(target) >> 32);
    // With a high part a low half of 0xFFFFFFFF can be a real position, equal to the failure
    // value. Callers tell the two apart by the last error, so it must be cleared on success.
    t_lastError = NO_ERROR;
    return static_cast<DWORD>(target);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD moveMethod)
{
    auto f = FileOf(file);
    if (!f)
        return FALSE;
    std::int64_t target;
    if (!MovePointer(*f, distance.QuadPart, moveMethod, target))
        return FALSE;
    if (lseek(f->fd(), target, SEEK_SET) < 0) {
        Fail(FromErrno(errno));
        return FALSE;
    }
    if (newPosition)
        newPosition->QuadPart = target;
    return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return INVALID_FILE_SIZE;
    if (fileSizeHigh)
        *fileSizeHigh = static_cast<DWORD>(static_cast<std::uint64_t>(size.QuadPart) >> 32);
    // A low half of 0xFFFFFFFF can be part of a real size, for example of a file of 4294967295
    // bytes, so success is marked by clearing the last error. A caller without a high part sees
    // only the size modulo 4294967296.
    t_lastError = NO_ERROR;
    return static_cast<DWORD>(size.QuadPart);
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER fileSize)
{
    auto f = FileOf(file);
    if (!f)
        return FALSE;
    struct stat st;
    if (!fileSize || fstat(f->fd(), &st) != 0) {
        Fail(fileSize ? FromErrno(errno) : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    fileSize->QuadPart = st.st_size;
    return TRUE;
}

// Cuts the file at the current position, or lengthens it with zeros when the position lies beyond
// the end. The position itself stays where it is.
BOOL SetEndOfFile(HANDLE file)
{
    auto f = FileOf(file);
    if (!f)
        return FALSE;
    if (!f->canWrite()) {
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const off_t position = lseek(f->fd(), 0, SEEK_CUR);
    if (position < 0 || ftruncate(f->fd(), position) != 0) {
        Fail(FromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file)
{
    auto f = FileOf(file);
    if (!f)
        return FALSE;
    if (!f->canWrite()) {
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // EINVAL means that the descriptor cannot be synced, not that data was lost, and counts as
    // success.
    if (fsync(f->fd()) != 0 && errno != EINVAL) {
        const int e = errno;
        FailHost(e == ENOSPC || e == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT, e);
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    auto f = FileOf(file);
    if (!f)
        return FALSE;
    struct stat st;
    if (fstat(f->fd(), &st) != 0) {
        Fail(FromErrno(errno));
        return FALSE;
    }
    if (creation)
        *creation = lwplatform::ToFileTime(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    if (lastAccess)
        *lastAccess = lwplatform::ToFileTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    if (lastWrite)
        *lastWrite = lwplatform::ToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return TRUE;
}

// Only the test for existence is provided: OF_EXIST opens nothing. On failure the Win32 error is
// both in nErrCode and in the thread's last error.
HFILE OpenFile(LPCSTR fileName, OFSTRUCT* openBuffer, UINT style)
{
    if (!fileName || !openBuffer || style != OF_EXIST) {
        Fail(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    std::memset(openBuffer, 0, sizeof *openBuffer);
    openBuffer->cBytes = static_cast<BYTE>(sizeof *openBuffer);
    const lwplatform::ResolvedPath path = lwplatform::ResolvePath(fileName);
    DWORD error = path.ok() ? 0 : path.error;
    struct stat st {};
    if (!error && !StatFollowing(path.host, st))
        error = NotFoundError(path.host);
    else if (!error && S_ISDIR(st.st_mode))
        error = ERROR_ACCESS_DENIED;
    if (error) {
        openBuffer->nErrCode = static_cast<WORD>(error);
        Fail(error);
        return HFILE_ERROR;
    }
    // A path that does not fit is left out, not cut; the field then stays empty from the memset
    // above.
    if (path.windows.size() < sizeof openBuffer->szPathName)
        std::memcpy(openBuffer->szPathName, path.windows.c_str(), path.windows.size() + 1);
    openBuffer->fFixedDisk = 1;
    // Merely a sign of success. Handle values start at 0x104, so 1 never names an entry of the
    // table and there is nothing to close.
    return 1;
}

BOOL DeleteFileA(LPCSTR fileName)
{
    if (!fileName) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const lwplatform::ResolvedPath path = lwplatform::ResolvePath(fileName);
    if (!path.ok()) {
        Fail(path.error);
        return FALSE;
    }
    if (path.readOnly) {
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    struct stat st;
    // lstat, so that a link is deleted as a link, even when its target is missing or is a folder.
    if (lstat(path.host.c_str(), &st) != 0) {
        Fail(NotFoundError(path.host));
        return FALSE;
    }
    if (S_ISDIR(st.st_mode)) {
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (IsHeldByHandle(path.host)) {
        Fail(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (unlink(path.host.c_str()) != 0) {
        Fail(ErrorForPath(errno, path.host));
        return FALSE;
    }
    return TRUE;
}

namespace {

// MoveFileExA on host paths already found (toWindows names the target for the fault hook and gives
// the spelling of a case-only rename).
BOOL MoveFoundHostEntry(const std::string& fromHost, const std::string& toHost, const std::string& toWindows,
                        DWORD flags)
{
    // Asked before anything is looked at or changed, so a faulted rename leaves both names as they
    // were.
    if (Faulted(lwplatform::FileFault::Rename, toWindows)) {
        FailHost(ERROR_ACCESS_DENIED, EACCES);
        return FALSE;
    }
    struct stat src, dst;
    if (lstat(fromHost.c_str(), &src) != 0) {
        Fail(NotFoundError(fromHost));
        return FALSE;
    }
    // Folders are left out, as the probe finds locks on regular files only.
    if (!S_ISDIR(src.st_mode) && IsHeldByHandle(fromHost)) {
        Fail(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    std::string target = toHost;
    // Both sides are looked up without following links, so a move renames or replaces a link, not
    // what it points to.
    bool targetExists = lstat(target.c_str(), &dst) == 0;
    if (targetExists && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
        // Renaming a file to a case variant of its own name: take the new spelling as given.
        const std::size_t slash = toWindows.rfind('\\');
        // The host path found for the target is the existing file's, in its old spelling, so the
        // new one is taken from the Windows name. With the file at "/d/readme.txt" and the target
        // "C:\d\README.TXT" the new host name is "/d/README.TXT". The root gets no second slash.
        target = ParentOf(toHost) + (ParentOf(toHost) == "/" ? "" : "/") + toWindows.substr(slash + 1);
        if (target == fromHost)
            return TRUE;
        if (rename(fromHost.c_str(), target.c_str()) != 0) {
            Fail(FromErrno(errno));
            return FALSE;
        }
        return TRUE;
    }
    if (targetExists) {
        if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
            Fail(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        // Folders are neither replaced nor put in a file's place, whatever the flags say.
        if (S_ISDIR(dst.st_mode) || S_ISDIR(src.st_mode)) {
            Fail(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (IsHeldByHandle(target)) {
            Fail(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
    }
    // With write-through the file's content is synced before the rename and the folders after it,
    // so the new name never reaches the disk ahead of the data.
    const bool writeThrough = (flags & MOVEFILE_WRITE_THROUGH) != 0;
    if (writeThrough && S_ISREG(src.st_mode) && !lwplatform::SyncHostFile(fromHost)) {
        Fail(ERROR_WRITE_FAULT);
        return FALSE;
    }
    // A target seen above may be replaced, the flag having been checked; one not seen must still
    // be absent at the moment of the rename, so it goes through the call that refuses to replace.
    const bool moved = targetExists ? rename(fromHost.c_str(), target.c_str()) == 0
                                    : RenameNoReplace(fromHost, target);
    if (moved) {
        // A move between folders changes two of them, so both are synced; within one folder one
        // sync does.
        if (writeThrough && !(lwplatform::SyncHostFolder(ParentOf(target)) &&
                              (ParentOf(target) == ParentOf(fromHost) || lwplatform::SyncHostFolder(ParentOf(fromHost))))) {
            Fail(ERROR_WRITE_FAULT);
            return FALSE;
        }
        return TRUE;
    }
    const int e = errno;
    // Rename cannot cross file systems. With MOVEFILE_COPY_ALLOWED a regular file is copied and
    // the source removed, in that order, so a failed copy leaves the source in place. Folders and
    // links fail with ERROR_NOT_SAME_DEVICE instead.
    if (e == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && S_ISREG(src.st_mode)) {
        if (!CopyHostFile(fromHost, target, !targetExists ? true : false))
            return FALSE;
        unlink(fromHost.c_str());
        return TRUE;
    }
    FailHost(e == EEXIST ? ERROR_ALREADY_EXISTS : ErrorForPath(e, target), e);
    return FALSE;
}

} // namespace

BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags)
{
    if (!existingFileName || !newFileName) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const lwplatform::ResolvedPath from = lwplatform::ResolvePath(existingFileName);
    if (!from.ok()) {
        Fail(from.error);
        return FALSE;
    }
    lwplatform::ResolvedPath to = lwplatform::ResolvePath(newFileName);
    if (!to.ok()) {
        Fail(to.error);
        return FALSE;
    }
    // A system module standing in the Windows folder is neither moved nor replaced.
    if (from.readOnly || to.readOnly) {
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return MoveFoundHostEntry(from.host, to.host, to.windows, flags);
}

namespace lwplatform {

// For callers that hold host paths already. The target needs a Windows name as well, since the
// fault hook and a change of case work on that.
BOOL MoveHostEntry(const std::string& fromHost, const std::string& toHost, DWORD flags)
{
    const std::string toWindows = FromHostPath(toHost);
    if (fromHost.empty() || toWindows.empty()) {
        Fail(ERROR_INVALID_NAME);
        return FALSE;
    }
    return MoveFoundHostEntry(fromHost, toHost, toWindows, flags);
}

} // namespace lwplatform

BOOL MoveFileA(LPCSTR existingFileName, LPCSTR newFileName)
{
    return MoveFileExA(existingFileName, newFileName, 0);
}

namespace {

BOOL CopyCheckedHostFile(const std::string& fromHost, const std::string& toHost, const std::string& toWindows,
                         BOOL failIfExists, bool sync);

BOOL CopyFileImpl(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists, bool sync)
{
    if (!existingFileName || !newFileName) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const lwplatform::ResolvedPath from = lwplatform::ResolvePath(existingFileName);
    const lwplatform::ResolvedPath to = lwplatform::ResolvePath(newFileName);
    if (!from.ok() || !to.ok()) {
        Fail(!from.ok() ? from.error : to.error);
        return FALSE;
    }
    // A read-only target (a system module standing in the Windows folder) refuses the copy.
    if (to.readOnly) {
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return CopyCheckedHostFile(from.host, to.host, to.windows, failIfExists, sync);
}

// CopyFileA's checks and copy on host paths already found (toWindows names the target for the
// fault hook).
BOOL CopyCheckedHostFile(const std::string& fromHost, const std::string& toHost, const std::string& toWindows,
                         BOOL failIfExists, bool sync)
{
    // Writing the copy counts as opening the target for writing.
    if (Faulted(lwplatform::FileFault::Write, toWindows)) {
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    struct stat src, dst;
    // The source is followed through links and must lead to a regular file, while the target below
    // is looked up as a name: a link in its place is replaced and its own target left alone.
    if (stat(fromHost.c_str(), &src) != 0) {
        Fail(ErrorForPath(errno, fromHost));
        return FALSE;
    }
    if (!S_ISREG(src.st_mode)) {
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (lstat(toHost.c_str(), &dst) == 0) {
        if (failIfExists) {
            Fail(ERROR_FILE_EXISTS);
            return FALSE;
        }
        if (S_ISDIR(dst.st_mode)) {
            Fail(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
            Fail(ERROR_SHARING_VIOLATION); // a file cannot be copied onto itself
            return FALSE;
        }
        // A rename would succeed even while the old target is open and leave its holder with a
        // nameless file, so the refusal that Windows gives has to be made here.
        if (IsHeldByHandle(toHost)) {
            Fail(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
    }
    return CopyHostFile(fromHost, toHost, failIfExists != FALSE, sync);
}

} // namespace

BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists)
{
    return CopyFileImpl(existingFileName, newFileName, failIfExists, true);
}

namespace lwplatform {

// Leaves out the fsync of the copy and of its folder, and replaces an existing target. Until
// something like SyncHostFileSystem has run, a crash may lose the copy.
BOOL CopyHostFileUnsynced(const std::string& fromHost, const std::string& toHost)
{
    const std::string toWindows = FromHostPath(toHost);
    if (fromHost.empty() || toWindows.empty()) {
        Fail(ERROR_INVALID_NAME);
        return FALSE;
    }
    return CopyCheckedHostFile(fromHost, toHost, toWindows, FALSE, false);
}

// Flushes the whole file system that holds the path, so one call covers many unsynced copies made
// there.
bool SyncHostFileSystem(const std::string& hostPath)
{
    const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool ok = syncfs(fd) == 0;
    close(fd);
    return ok;
}

} // namespace lwplatform

BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES)
{
    if (!pathName) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const lwplatform::ResolvedPath path = lwplatform::ResolvePath(pathName);
    if (!path.ok()) {
        Fail(path.error);
        return FALSE;
    }
    if (path.readOnly) {
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    struct stat st;
    // Found without following links, so a dangling link counts as an existing name too.
    if (lstat(path.host.c_str(), &st) == 0) {
        Fail(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (mkdir(path.host.c_str(), 0777) != 0) {
        const int e = errno;
        // For mkdir ENOENT can only mean a missing parent, so it is always "path not found".
        FailHost(e == ENOENT ? ERROR_PATH_NOT_FOUND : FromErrno(e), e);
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR pathName)
{
    if (!pathName) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const lwplatform::ResolvedPath path = lwplatform::ResolvePath(pathName);
    if (!path.ok()) {
        Fail(path.error);
        return FALSE;
    }
    if (path.readOnly) {
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (rmdir(path.host.c_str()) != 0) {
        const int e = errno;
        // ENOTDIR means here that the name itself is usually a file, hence ERROR_DIRECTORY. POSIX
        // lets rmdir report a folder with content as EEXIST or as ENOTEMPTY; both give
        // ERROR_DIR_NOT_EMPTY, the second through FromErrno.
        Fail(e == ENOTDIR ? ERROR_DIRECTORY : e == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorForPath(e, path.host));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR fileName)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(fileName, GetFileExInfoStandard, &data))
        return INVALID_FILE_ATTRIBUTES;
    return data.dwFileAttributes;
}

BOOL GetFileAttributesExA(LPCSTR fileName, GET_FILEEX_INFO_LEVELS infoLevel, LPVOID fileInformation)
{
    if (!fileName || infoLevel != GetFileExInfoStandard || !fileInformation) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const lwplatform::ResolvedPath path = lwplatform::ResolvePath(fileName);
    if (!path.ok()) {
        Fail(path.error);
        return FALSE;
    }
    struct stat st;
    if (!StatFollowing(path.host, st)) {
        Fail(NotFoundError(path.host));
        return FALSE;
    }
    WIN32_FIND_DATAA find;
    // Used for the times and the size only. The name is passed empty because it is not needed and
    // a long one would not fit the field; the attributes are set afresh below.
    FillFindData(find, st, "");
    // The attributes of a name follow the host name's spelling (hidden for a leading dot).
    find.dwFileAttributes = MarkLink(AttributesOf(st, BaseOf(path.host)), path.host);
    // The second way to be hidden: a name without a leading dot is hidden when its folder's list
    // holds it. The list is read at each call, so changes show at once.
    if (Listed(HiddenNames(ParentOf(path.host)), BaseOf(path.host)))
        find.dwFileAttributes = (find.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_HIDDEN;
    if (path.readOnly)
        find.dwFileAttributes = (find.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_READONLY;
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(fileInformation);
    data->dwFileAttributes = find.dwFileAttributes;
    data->ftCreationTime = find.ftCreationTime;
    data->ftLastAccessTime = find.ftLastAccessTime;
    data->ftLastWriteTime = find.ftLastWriteTime;
    data->nFileSizeHigh = find.nFileSizeHigh;
    data->nFileSizeLow = find.nFileSizeLow;
    return TRUE;
}

// Keeps two attributes only: read-only in the permission bits, and hidden in the folder's list.
// Other bits are accepted and have no effect.
BOOL SetFileAttributesA(LPCSTR fileName, DWORD attributes)
{
    if (!fileName) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const lwplatform::ResolvedPath path = lwplatform::ResolvePath(fileName);
    if (!path.ok()) {
        Fail(path.error);
        return FALSE;
    }
    if (path.readOnly) {
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    struct stat st;
    if (stat(path.host.c_str(), &st) != 0) {
        Fail(ErrorForPath(errno, path.host));
        return FALSE;
    }
    mode_t mode = st.st_mode & 07777;
    // Read-only takes the write bit from everybody, but clearing it gives it back to the owner
    // alone, as the former bits are not remembered: 0664 becomes 0444 and then 0644.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (chmod(path.host.c_str(), mode) != 0) {
        Fail(FromErrno(errno));
        return FALSE;
    }
    const std::string name = BaseOf(path.host);
    // A name with a leading dot is hidden by its spelling, so it is never put on the list, and
    // asking to show it succeeds without effect.
    if (!name.empty() && name[0] != '.' &&
        !SetListedHidden(ParentOf(path.host), name, (attributes & FILE_ATTRIBUTE_HIDDEN) != 0)) {
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData)
{
    return FindFirstFileExA(fileName, FindExInfoStandard, findData, FindExSearchNameMatch, nullptr, 0);
}

// Gathers all matches at once, returns the first and keeps the rest behind the handle for
// FindNextFileA. A pattern without wildcards takes a short way that looks up one name and does not
// read the folder.
HANDLE FindFirstFileExA(LPCSTR fileName, FINDEX_INFO_LEVELS infoLevel, LPVOID findDataOut, FINDEX_SEARCH_OPS searchOp,
                        LPVOID searchFilter, DWORD additionalFlags)
{
    auto* findData = static_cast<LPWIN32_FIND_DATAA>(findDataOut);
    if (!fileName || !findData || searchFilter || additionalFlags ||
        (infoLevel != FindExInfoStandard && infoLevel != FindExInfoBasic) ||
        (searchOp != FindExSearchNameMatch && searchOp != FindExSearchLimitToDirectories)) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const bool directoriesOnly = searchOp == FindExSearchLimitToDirectories;
    const lwplatform::ResolvedPath path = lwplatform::ResolvePath(fileName, true);
    if (!path.ok()) {
        Fail(path.error);
        return INVALID_HANDLE_VALUE;
    }
    if (path.windows.size() <= 3) { // a bare drive root names no entry
        Fail(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // The pattern is the last part of the Windows path: "C:\docs\*.txt" gives "*.txt", looked for
    // in the host folder that holds it.
    const std::string pattern = path.windows.substr(path.windows.rfind('\\') + 1);
    const std::string folder = ParentOf(path.host);
    auto find = std::make_shared<FindObject>();
    if (pattern.find_first_of("*?") == std::string::npos) {
        struct stat st;
        const std::string name = BaseOf(path.host);
        if (StatFollowing(path.host, st) && name.size() < MAX_PATH) {
            find->entries.emplace_back();
            FillFindData(find->entries.back(), st, name);
            find->entries.back().dwFileAttributes = MarkLink(find->entries.back().dwFileAttributes, path.host);
        }
    } else {
        DIR* dir = Faulted(lwplatform::FileFault::ListFolder, path.windows.substr(0, path.windows.rfind('\\')))
                       ? nullptr
                       : opendir(folder.c_str());
        if (!dir) {
            Fail(ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        std::vector<std::string> names;
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            // The type in the directory entry spares a stat for each plain file. Links and entries
            // of unknown type are let through, as they may turn out to be folders, so the caller
            // still has to look at the attributes.
            if (directoriesOnly && e->d_type != DT_UNKNOWN && e->d_type != DT_DIR && e->d_type != DT_LNK)
                continue;
            // Names that would not fit cFileName, or that Windows could not spell, are left out of
            // the listing, so no entry is returned that the program could not open again.
            if (name.size() < MAX_PATH && lwplatform::IsWindowsCompatibleName(name) &&
                lwplatform::MatchesPattern(pattern, name))
                names.push_back(name);
        }
        // readdir gives no fixed order; sorting by bytes makes the listing the same each time.
        std::sort(names.begin(), names.end());
        // Every folder but a drive root lists "." and ".." first.
        if (path.windows.rfind('\\') > 2) {
            // Each is put at the front, so taking ".." first leaves "." as the first entry. In a
            // search of "C:\*" the last backslash is at index 2 and neither is added; in "C:\x\*"
            // it is at 4 and both are tried against the pattern.
            for (const char* dots : {"..", "."})
                if (lwplatform::MatchesPattern(pattern, dots))
                    names.insert(names.begin(), dots);
        }
        // The entries are asked relative to the open folder: one lookup of the name, not of the
        // whole path, which makes long walks through deep trees much cheaper.
        const int folderFd = dirfd(dir);
        for (const std::string& name : names) {
            struct stat st;
            if (name == "." || name == "..") {
                if (!StatFollowing(name == "." ? folder : ParentOf(folder), st))
                    continue;
                find->entries.emplace_back();
                FillFindData(find->entries.back(), st, name);
                continue;
            }
            struct stat own;
            if (fstatat(folderFd, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // vanished meanwhile
            const bool link = S_ISLNK(own.st_mode);
            // A link shows its target's attributes with the link mark, or the mark alone (with a
            // name's hidden mark) when its target is missing.
            const bool target = link && fstatat(folderFd, name.c_str(), &st, 0) == 0;
            if (!target)
                st = own;
            find->entries.emplace_back();
            WIN32_FIND_DATAA& entry = find->entries.back();
            FillFindData(entry, st, name);
            if (link)
                entry.dwFileAttributes = target ? (entry.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_REPARSE_POINT
                                                : FILE_ATTRIBUTE_REPARSE_POINT | (entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
        }
        // Only now, after the last fstatat: the folder's descriptor belongs to the DIR and is
        // closed with it.
        closedir(dir);
    }
    // Read once for the whole listing rather than for each entry.
    const std::vector<std::string> hidden = HiddenNames(folder);
    for (WIN32_FIND_DATAA& entry : find->entries) {
        if (Listed(hidden, entry.cFileName))
            entry.dwFileAttributes = (entry.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_HIDDEN;
    }
    if (find->entries.empty()) {
        // No match in a folder that exists is "file not found"; a missing folder is "path not
        // found".
        Fail(IsDirectory(folder) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *findData = find->entries[0];
    // Entry 0 has just been handed out, so FindNextFileA starts at 1.
    find->next = 1;
    t_lastError = NO_ERROR;
    return lwplatform::RegisterHandle(std::move(find));
}

BOOL FindNextFileA(HANDLE findFile, LPWIN32_FIND_DATAA findData)
{
    auto find = lwplatform::LookupHandleAs<FindObject>(findFile);
    if (!find || !findData) {
        Fail(find ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The end leaves the search as it is: further calls give the same error, and the handle must
    // still be closed.
    if (find->next >= find->entries.size()) {
        Fail(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *findData = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE findFile)
{
    // Looked up as a search first, so that a file handle passed by mistake is refused and not
    // closed.
    if (!lwplatform::LookupHandleAs<FindObject>(findFile)) {
        Fail(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(findFile);
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer)
{
    return lwplatform::CopyPathResult(lwplatform::CurrentDirectory(), buffer, bufferLength);
}

BOOL SetCurrentDirectoryA(LPCSTR pathName)
{
    DWORD error = 0;
    if (!pathName) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!lwplatform::SetCurrentDirectory(pathName, &error)) {
        Fail(error);
        return FALSE;
    }
    return TRUE;
}

DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart)
{
    if (!fileName) {
        Fail(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD error = 0;
    const std::string full = lwplatform::NormalizeWindowsPath(fileName, &error);
    if (full.empty()) {
        Fail(error);
        return 0;
    }
    const DWORD result = lwplatform::CopyPathResult(full, buffer, bufferLength);
    // A result below the buffer size means that the path was written; otherwise the buffer may not
    // hold it, and it is not searched. The file part points into the caller's buffer, and is null
    // when the path ends in a backslash, as "C:\" does.
    if (filePart && result < bufferLength) {
        char* last = std::strrchr(buffer, '\\');
        *filePart = last && last[1] ? last + 1 : nullptr;
    }
    return result;
}

DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer)
{
    const std::string host = lwplatform::HostTempFolder();
    const std::string folder = host.empty() ? std::string() : lwplatform::FromHostPath(host);
    if (folder.empty()) {
        Fail(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    // The backslash at the end is part of the contract: callers append a file name directly.
    return lwplatform::CopyPathResult(folder + "\\", buffer, bufferLength);
}

namespace {

UINT WindowsFolder(const char* path, LPSTR buffer, UINT size)
{
    // Resolving a C: path makes the drive and its Windows folders.
    const lwplatform::ResolvedPath r = lwplatform::ResolvePath(path);
    if (!r.ok()) {
        Fail(r.error);
        return 0;
    }
    return lwplatform::CopyPathResult(path, buffer, size);
}

} // namespace

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size)
{
    return WindowsFolder("C:\\windows", buffer, size);
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size)
{
    return WindowsFolder("C:\\windows\\system32", buffer, size);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    // Only the program itself, asked for with a null module, has a path here.
    if (module) {
        Fail(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    char path[4096];
    // readlink writes no terminator, so one byte is kept back for it and set below.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        Fail(ERROR_GEN_FAILURE);
        return 0;
    }
    path[n] = '\0';
    const std::string windows = lwplatform::FromHostPath(path);
    if (windows.empty()) {
        Fail(ERROR_INVALID_NAME);
        return 0;
    }
    return CopyTruncated(windows, fileName, size);
}

// Accepts times up to the year 30827. A high bit makes the time negative as a signed number and is
// refused first; what is left still reaches into 30828, so the year is checked as well.
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime)
{
    namespace chr = std::chrono;
    if (!fileTime || !systemTime || (fileTime->dwHighDateTime & 0x80000000u)) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::uint64_t ticks = ToTicks(*fileTime);
    const chr::sys_seconds time{chr::seconds{static_cast<std::int64_t>(ticks / kTicksPerSecond) - kEpochDifference}};
    // Floor, not truncation, as times before 1970 are negative: one second before 1970 must fall
    // on 31 December at 23:59:59, not on 1 January with a negative clock. Tick 0 gives 1 January
    // 1601, a Monday, so wDayOfWeek is 1.
    const chr::sys_days day = chr::floor<chr::days>(time);
    const chr::year_month_day date{day};
    if (static_cast<int>(date.year()) > 30827) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const chr::hh_mm_ss clock{time - day};
    systemTime->wYear = static_cast<WORD>(static_cast<int>(date.year()));
    systemTime->wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
    systemTime->wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
    systemTime->wDayOfWeek = static_cast<WORD>(chr::weekday{day}.c_encoding());
    systemTime->wHour = static_cast<WORD>(clock.hours().count());
    systemTime->wMinute = static_cast<WORD>(clock.minutes().count());
    systemTime->wSecond = static_cast<WORD>(clock.seconds().count());
    // 10000 ticks make a millisecond; anything finer is dropped, so converting there and back can
    // lose up to 9999 ticks.
    systemTime->wMilliseconds = static_cast<WORD>(ticks / 10000 % 1000);
    return TRUE;
}

// The day of the week is not read, as the date fixes it. Months and days out of range, 0 included,
// are caught by date.ok() and not by the first test.
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* fileTime)
{
    namespace chr = std::chrono;
    if (!st || !fileTime || st->wYear < 1601 || st->wYear > 30827 || st->wHour > 23 || st->wMinute > 59 ||
        st->wSecond > 59 || st->wMilliseconds > 999) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const chr::year_month_day date{chr::year{st->wYear}, chr::month{st->wMonth}, chr::day{st->wDay}};
    if (!date.ok()) { // no such day in that month (29 February outside leap years included)
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const chr::sys_seconds time = chr::sys_days{date} + chr::hours{st->wHour} + chr::minutes{st->wMinute} +
                                  chr::seconds{st->wSecond};
    // The year is at least 1601, so the sum cannot be negative. Noon on 1 January 1601 gives 43200
    // * 10000000 = 432000000000 ticks.
    const std::int64_t ticks =
        (time.time_since_epoch().count() + kEpochDifference) * kTicksPerSecond + st->wMilliseconds * 10000ll;
    *fileTime = FromTicks(static_cast<std::uint64_t>(ticks));
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime)
{
    if (!fileTime || !localFileTime) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::uint64_t ticks = ToTicks(*fileTime);
    const time_t t = static_cast<time_t>(static_cast<std::int64_t>(ticks / kTicksPerSecond) - kEpochDifference);
    struct tm local;
    if (!localtime_r(&t, &local)) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Adds the offset that held at that moment in the local zone, summer time included: one hour
    // east of UTC adds 3600 * 10000000 = 36000000000 ticks. Working on the ticks keeps the part
    // below a second. A result before 1601 becomes 0.
    const std::int64_t shifted = static_cast<std::int64_t>(ticks) + static_cast<std::int64_t>(local.tm_gmtoff) * kTicksPerSecond;
    *localFileTime = FromTicks(shifted < 0 ? 0 : static_cast<std::uint64_t>(shifted));
    return TRUE;
}

namespace lwplatform {

// Returns the hook that was set before, so a caller can put it back when done; an empty hook turns
// faults off. A call that has already copied the old hook may still run it after this returns.
FileFaultHook SetFileFaultHook(FileFaultHook hook)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    FileFaultHook previous = std::move(g_faultHook);
    g_faultHook = std::move(hook);
    return previous;
}

} // namespace lwplatform
