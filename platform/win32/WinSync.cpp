#include "platform/win32/WinSync.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Every wait and every state change of a waitable object of this process happens under this
// mutex; a change wakes the waiters through the condition. Named objects changed by another
// process are noticed by polling.
std::mutex g_waitMutex;
std::condition_variable g_waitChanged;

DWORD FailWinSync(DWORD error)
{
    SetLastError(error);
    return error;
}

DWORD ErrorOfErrno(int e)
{
    switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EFBIG: return ERROR_COMMITMENT_LIMIT;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    default: return ERROR_GEN_FAILURE;
    }
}

// ---------------------------------------------------------------------------------------------
// Waitable objects.

enum class Take { No, Yes, Abandoned };

class SyncObject : public lwplatform::KernelObject {
public:
    // All three are called with g_waitMutex held. Signalled: a wait by this thread would succeed
    // now. Acquire: takes the object when signalled. Undo: gives back what Acquire took.
    virtual bool Signalled() = 0;
    virtual Take Acquire() = 0;
    virtual void Undo() = 0;
    // Changes by other processes are only seen by polling.
    virtual bool Shared() const { return false; }

    DWORD Wait(DWORD milliseconds) override;
};

// A wait target: one of ours, or another kernel object (a process) polled through its own Wait.
struct TargetWinSync {
    lwplatform::KernelObject* object;
    SyncObject* sync;
};

constexpr DWORD kNotYet = 0xFFFFFFFEu;

bool Ready(const TargetWinSync& t, DWORD* failure)
{
    if (t.sync)
        return t.sync->Signalled();
    const DWORD r = t.object->Wait(0);
    if (r == WAIT_FAILED)
        *failure = WAIT_FAILED;
    return r == WAIT_OBJECT_0;
}

// One attempt with g_waitMutex held: the result, or kNotYet.
DWORD TryOnce(const std::vector<TargetWinSync>& targets, bool all)
{
    DWORD failure = 0;
    if (!all) {
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const TargetWinSync& t = targets[i];
            if (!t.sync) {
                if (Ready(t, &failure))
                    return WAIT_OBJECT_0 + static_cast<DWORD>(i);
                if (failure)
                    return WAIT_FAILED;
                continue;
            }
            if (!t.sync->Signalled())
                continue;
            const Take take = t.sync->Acquire();
            if (take == Take::Yes)
                return WAIT_OBJECT_0 + static_cast<DWORD>(i);
            if (take == Take::Abandoned)
                return WAIT_ABANDONED + static_cast<DWORD>(i);
        }
        return kNotYet;
    }
    for (const TargetWinSync& t : targets) {
        if (!Ready(t, &failure))
            return failure ? WAIT_FAILED : kNotYet;
    }
    // All look signalled; another process may still take a shared one first, so give back
    // everything when one of them cannot be taken.
    bool abandoned = false;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!targets[i].sync)
            continue;
        const Take take = targets[i].sync->Acquire();
        if (take == Take::No) {
            for (std::size_t j = 0; j < i; ++j)
                if (targets[j].sync)
                    targets[j].sync->Undo();
            return kNotYet;
        }
        abandoned = abandoned || take == Take::Abandoned;
    }
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

DWORD WaitFor(const std::vector<TargetWinSync>& targets, bool all, DWORD milliseconds)
{
    const bool poll = std::any_of(targets.begin(), targets.end(),
                                  [](const TargetWinSync& t) { return !t.sync || t.sync->Shared(); });
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    auto step = std::chrono::milliseconds(1);
    std::unique_lock<std::mutex> lock(g_waitMutex);
    for (;;) {
        const DWORD r = TryOnce(targets, all);
        if (r != kNotYet)
            return r;
        if (milliseconds == 0)
            return WAIT_TIMEOUT;
        const auto now = Clock::now();
        if (milliseconds != INFINITE && now >= deadline)
            return WAIT_TIMEOUT;
        if (!poll) {
            if (milliseconds == INFINITE)
                g_waitChanged.wait(lock);
            else
                g_waitChanged.wait_until(lock, deadline);
            continue;
        }
        auto until = now + step;
        if (milliseconds != INFINITE)
            until = std::min(until, deadline);
        g_waitChanged.wait_until(lock, until);
        step = std::min(step * 2, std::chrono::milliseconds(8));
    }
}

DWORD SyncObject::Wait(DWORD milliseconds)
{
    return WaitFor({TargetWinSync{this, this}}, false, milliseconds);
}

// ---------------------------------------------------------------------------------------------
// Unnamed objects.

class Semaphore : public SyncObject {
public:
    Semaphore(LONG initial, LONG maximum) : m_count(initial), m_maximum(maximum) {}
    bool Signalled() override { return m_count > 0; }
    Take Acquire() override
    {
        if (m_count <= 0)
            return Take::No;
        --m_count;
        return Take::Yes;
    }
    void Undo() override { ++m_count; }
    virtual BOOL Release(LONG n, LPLONG previous)
    {
        if (static_cast<std::int64_t>(m_count) + n > m_maximum)
            return FailWinSync(ERROR_TOO_MANY_POSTS), FALSE;
        if (previous)
            *previous = m_count;
        m_count += n;
        return TRUE;
    }

private:
    LONG m_count;
    LONG m_maximum;
};

class Mutex : public SyncObject {
public:
    explicit Mutex(bool owned)
    {
        if (owned) {
            m_owner = std::this_thread::get_id();
            m_depth = 1;
        }
    }
    bool Signalled() override { return m_depth == 0 || m_owner == std::this_thread::get_id(); }
    Take Acquire() override
    {
        if (!Signalled())
            return Take::No;
        m_owner = std::this_thread::get_id();
        ++m_depth;
        return Take::Yes;
    }
    void Undo() override { Release(); }
    virtual BOOL Release()
    {
        if (m_depth == 0 || m_owner != std::this_thread::get_id())
            return FailWinSync(ERROR_NOT_OWNER), FALSE;
        if (--m_depth == 0)
            m_owner = std::thread::id();
        return TRUE;
    }

protected:
    std::thread::id m_owner;
    unsigned m_depth = 0;
};

class Event : public SyncObject {
public:
    Event(bool manual, bool signalled) : m_manual(manual), m_signalled(signalled) {}
    bool Signalled() override { return m_signalled; }
    Take Acquire() override
    {
        if (!m_signalled)
            return Take::No;
        if (!m_manual)
            m_signalled = false;
        return Take::Yes;
    }
    void Undo() override { m_signalled = true; }
    virtual BOOL Set(bool signalled)
    {
        m_signalled = signalled;
        return TRUE;
    }

private:
    bool m_manual;
    bool m_signalled;
};

// ---------------------------------------------------------------------------------------------
// Named objects: shared-memory files of this user in its private folder. For an object of kind K
// and name N there are "<folder>/K.N.users" (a shared flock by every process that has the object
// open) and "<folder>/K.N" (the object: a mapping's memory, a mutex's lock, an event's or
// semaphore's state).
// Opening, creating and removing happen under the user's guard lock, so a process leaving never
// removes an object that another one is just opening.

// The user's objects live in a private folder of the shared-memory file system, one per scope:
// a name there that another user took is never trusted (ClaimPrivateFolder then gives a folder of
// our own elsewhere). Empty when no such folder can be had.
std::string UserPrefix()
{
    const std::string folder = lwplatform::NamedObjectFolder();
    return folder.empty() ? folder : folder + "/";
}

// Object names may hold any character; host names keep letters, digits, '-' and '_' and write the
// rest as %XX. Long names are shortened with a hash of the whole name.
std::string EncodeName(const std::string& name)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (out.size() <= 160)
        return out;
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name)
        h = (h ^ c) * 1099511628211ull;
    char tail[24];
    std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(h));
    return out.substr(0, 120) + tail;
}

// Opens (and with create, makes) a file of ours; refuses one that another user made or that
// others may read.
int OpenOwnFile(const std::string& name, int flags)
{
    if (name.empty() || name[0] != '/') { // no private folder for the objects
        errno = EACCES;
        return -1;
    }
    const int fd = open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | flags, 0600);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

int FlockNoIntr(int fd, int op)
{
    int r;
    do {
        r = flock(fd, op);
    } while (r != 0 && errno == EINTR);
    return r;
}

// The user's guard, held while named objects are opened, made or removed. Holders keep it for a
// few system calls; a process that dies loses it. Taking it gives up after a bound, so a hung
// process can never block us for good.
class Guard {
public:
    Guard()
    {
        // flock does not exclude threads sharing one descriptor. Never destroyed: objects held by
        // static owners may close during exit.
        static auto* threads = new std::mutex;
        m_threads = std::unique_lock<std::mutex>(*threads);
        m_fd = OpenOwnFile(UserPrefix() + "guard", O_CREAT);
        if (m_fd < 0)
            return;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (FlockNoIntr(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK || Clock::now() >= deadline) {
                close(m_fd);
                m_fd = -1;
                errno = ETIMEDOUT;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~Guard()
    {
        if (m_fd >= 0)
            close(m_fd); // drops the lock
    }
    bool ok() const { return m_fd >= 0; }

private:
    std::unique_lock<std::mutex> m_threads;
    int m_fd = -1;
};

// This process's hold on one named object: the users lock and the object's file.
class NamedFiles {
public:
    NamedFiles(std::string base, int usersFd, int fd) : m_base(std::move(base)), m_usersFd(usersFd), m_fd(fd) {}
    NamedFiles(const NamedFiles&) = delete;
    NamedFiles& operator=(const NamedFiles&) = delete;
    ~NamedFiles()
    {
        Guard guard;
        // The last live user removes the object. Without the guard nothing is removed: a later
        // open finds no live users and starts the object afresh anyway.
        if (guard.ok() && FlockNoIntr(m_usersFd, LOCK_EX | LOCK_NB) == 0) {
            unlink(m_base.c_str());
            unlink((m_base + ".users").c_str());
        }
        close(m_fd);
        close(m_usersFd);
    }
    int fd() const { return m_fd; }

private:
    std::string m_base;
    int m_usersFd;
    int m_fd;
};

enum class KindWinSync { Mapping, Mutex, Semaphore, Event };

const char* KindTag(KindWinSync kind)
{
    switch (kind) {
    case KindWinSync::Mapping: return "map";
    case KindWinSync::Mutex: return "mutex";
    case KindWinSync::Semaphore: return "sem";
    default: return "event";
    }
}

// Named objects open in this process, one per kind and name, shared by all their handles.
std::mutex g_namedMutex;
auto& g_named = *new std::map<std::string, std::weak_ptr<lwplatform::KernelObject>>; // never destroyed

std::string HostBase(KindWinSync kind, const std::string& name)
{
    return UserPrefix() + KindTag(kind) + "." + EncodeName(name);
}

// The name as the objects' namespace knows it: the session prefix "Local\" is the default.
std::string ObjectName(LPCSTR name)
{
    std::string n = name;
    if (n.rfind("Local\\", 0) == 0)
        n = n.substr(6);
    return n;
}

// Opens the files of a named object. create: a missing or stale object is made (init writes its
// first state into the fresh file, returning false on failure); *existed tells whether live users
// had it. Returns null with the last error set on failure.
std::unique_ptr<NamedFiles> OpenNamedFiles(KindWinSync kind, const std::string& name, bool create,
                                           const std::function<bool(int)>& init, bool* existed)
{
    const std::string base = HostBase(kind, name);
    Guard guard;
    if (!guard.ok()) {
        FailWinSync(ERROR_TIMEOUT);
        return nullptr;
    }
    const int usersFd = OpenOwnFile(base + ".users", create ? O_CREAT : 0);
    if (usersFd < 0) {
        FailWinSync(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorOfErrno(errno));
        return nullptr;
    }
    int fd = -1;
    if (FlockNoIntr(usersFd, LOCK_EX | LOCK_NB) == 0) {
        // Nobody alive uses it: whatever is left belongs to processes that died.
        unlink(base.c_str());
        if (!create) {
            unlink((base + ".users").c_str());
            close(usersFd);
            FailWinSync(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
        *existed = false;
    } else {
        fd = OpenOwnFile(base, 0);
        if (fd < 0 && (errno != ENOENT || !create)) {
            FailWinSync(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorOfErrno(errno));
            close(usersFd);
            return nullptr;
        }
        *existed = fd >= 0;
    }
    if (fd < 0) {
        fd = OpenOwnFile(base, O_CREAT | O_EXCL);
        if (fd < 0 || !init(fd)) {
            const DWORD error = ErrorOfErrno(errno);
            if (fd >= 0) {
                close(fd);
                unlink(base.c_str());
            }
            close(usersFd);
            FailWinSync(error);
            return nullptr;
        }
    }
    FlockNoIntr(usersFd, LOCK_SH);
    return std::make_unique<NamedFiles>(base, usersFd, fd);
}

template <class T>
using Factory = std::function<std::shared_ptr<T>(bool* existed)>;

// Finds the object in this process or opens it through make; sets the last error to
// ERROR_ALREADY_EXISTS when it existed, else 0.
template <class T>
HANDLE OpenOrMake(KindWinSync kind, const std::string& name, const Factory<T>& make)
{
    const std::string key = std::string(KindTag(kind)) + ":" + name;
    std::shared_ptr<T> object;
    bool existed = true;
    {
        std::lock_guard<std::mutex> lock(g_namedMutex);
        auto it = g_named.find(key);
        if (it != g_named.end())
            object = std::dynamic_pointer_cast<T>(it->second.lock());
        if (!object) {
            object = make(&existed);
            if (!object)
                return nullptr;
            std::erase_if(g_named, [](const auto& entry) { return entry.second.expired(); });
            g_named[key] = object;
        }
    }
    HANDLE h = lwplatform::RegisterHandle(object);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : 0);
    return h;
}

bool ValidName(LPCSTR name)
{
    if (std::strlen(name) > MAX_PATH) {
        FailWinSync(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    return true;
}

// Opens or creates a named object kept in shared files (semaphore, mutex, event); init writes
// the state of a newly created one. Null with the last error set when it cannot be had.
template <class T>
HANDLE OpenOrMakeNamed(KindWinSync kind, const std::string& name, bool create, const std::function<bool(int)>& init)
{
    return OpenOrMake<T>(kind, name, [&](bool* existed) -> std::shared_ptr<T> {
        auto files = OpenNamedFiles(kind, name, create, init, existed);
        return files ? std::make_shared<T>(std::move(files)) : nullptr;
    });
}

// The Open…A calls: an existing named object only, the last error 0 on success.
template <class T>
HANDLE OpenExistingNamed(KindWinSync kind, LPCSTR name)
{
    if (!name || !*name) {
        FailWinSync(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!ValidName(name))
        return nullptr;
    HANDLE h = OpenOrMakeNamed<T>(kind, ObjectName(name), false, [](int) { return false; });
    if (h)
        SetLastError(0);
    return h;
}

bool ReadState(int fd, std::int64_t* values, int count)
{
    return pread(fd, values, sizeof(std::int64_t) * count, 0) == static_cast<ssize_t>(sizeof(std::int64_t) * count);
}

bool WriteState(int fd, const std::int64_t* values, int count)
{
    return pwrite(fd, values, sizeof(std::int64_t) * count, 0) == static_cast<ssize_t>(sizeof(std::int64_t) * count);
}

// Holds a named object's state file exclusively for one read-modify-write.
class StateLock {
public:
    explicit StateLock(int fd) : m_fd(fd) { m_ok = FlockNoIntr(fd, LOCK_EX) == 0; }
    ~StateLock()
    {
        if (m_ok)
            FlockNoIntr(m_fd, LOCK_UN);
    }
    bool ok() const { return m_ok; }

private:
    int m_fd;
    bool m_ok;
};

// State of a named semaphore: count, maximum.
class NamedSemaphore : public Semaphore {
public:
    explicit NamedSemaphore(std::unique_ptr<NamedFiles> files) : Semaphore(0, 0), m_files(std::move(files)) {}
    bool Shared() const override { return true; }
    bool Signalled() override
    {
        std::int64_t s[2];
        StateLock lock(m_files->fd());
        return lock.ok() && ReadState(m_files->fd(), s, 2) && s[0] > 0;
    }
    Take Acquire() override
    {
        std::int64_t s[2];
        StateLock lock(m_files->fd());
        if (!lock.ok() || !ReadState(m_files->fd(), s, 2) || s[0] <= 0)
            return Take::No;
        --s[0];
        return WriteState(m_files->fd(), s, 2) ? Take::Yes : Take::No;
    }
    void Undo() override { Release(1, nullptr); }
    BOOL Release(LONG n, LPLONG previous) override
    {
        std::int64_t s[2];
        StateLock lock(m_files->fd());
        if (!lock.ok() || !ReadState(m_files->fd(), s, 2))
            return FailWinSync(ERROR_GEN_FAILURE), FALSE;
        if (s[0] + n > s[1])
            return FailWinSync(ERROR_TOO_MANY_POSTS), FALSE;
        if (previous)
            *previous = static_cast<LONG>(s[0]);
        s[0] += n;
        return WriteState(m_files->fd(), s, 2) ? TRUE : (FailWinSync(ERROR_GEN_FAILURE), FALSE);
    }

private:
    std::unique_ptr<NamedFiles> m_files;
};

// State of a named event: signalled, manual reset.
class NamedEvent : public Event {
public:
    explicit NamedEvent(std::unique_ptr<NamedFiles> files) : Event(false, false), m_files(std::move(files)) {}
    bool Shared() const override { return true; }
    bool Signalled() override
    {
        std::int64_t s[2];
        StateLock lock(m_files->fd());
        return lock.ok() && ReadState(m_files->fd(), s, 2) && s[0] != 0;
    }
    Take Acquire() override
    {
        std::int64_t s[2];
        StateLock lock(m_files->fd());
        if (!lock.ok() || !ReadState(m_files->fd(), s, 2) || s[0] == 0)
            return Take::No;
        if (s[1] == 0) {
            s[0] = 0;
            if (!WriteState(m_files->fd(), s, 2))
                return Take::No;
        }
        return Take::Yes;
    }
    void Undo() override { Set(true); }
    BOOL Set(bool signalled) override
    {
        std::int64_t s[2];
        StateLock lock(m_files->fd());
        if (!lock.ok() || !ReadState(m_files->fd(), s, 2))
            return FailWinSync(ERROR_GEN_FAILURE), FALSE;
        s[0] = signalled ? 1 : 0;
        return WriteState(m_files->fd(), s, 2) ? TRUE : (FailWinSync(ERROR_GEN_FAILURE), FALSE);
    }

private:
    std::unique_ptr<NamedFiles> m_files;
};

// A named mutex: the threads of this process take turns on the in-process owner; the process
// holds an exclusive flock on the object's file while one of its threads owns it. The file's
// first byte is 1 while owned, so a holder that died without releasing is seen as abandoned.
class NamedMutex : public Mutex {
public:
    explicit NamedMutex(std::unique_ptr<NamedFiles> files) : Mutex(false), m_files(std::move(files)) {}
    bool Shared() const override { return true; }
    bool Signalled() override
    {
        if (m_depth > 0)
            return m_owner == std::this_thread::get_id();
        // Free now; another process may still take it before Acquire, which then fails.
        if (FlockNoIntr(m_files->fd(), LOCK_EX | LOCK_NB) != 0)
            return false;
        FlockNoIntr(m_files->fd(), LOCK_UN);
        return true;
    }
    Take Acquire() override
    {
        if (m_depth > 0 && m_owner != std::this_thread::get_id())
            return Take::No;
        Take take = Take::Yes;
        if (m_depth == 0) {
            if (FlockNoIntr(m_files->fd(), LOCK_EX | LOCK_NB) != 0)
                return Take::No;
            char mark = 0;
            if (pread(m_files->fd(), &mark, 1, 0) == 1 && mark == 1)
                take = Take::Abandoned;
            mark = 1;
            if (pwrite(m_files->fd(), &mark, 1, 0) != 1) {
                Drop();
                return Take::No;
            }
            m_owner = std::this_thread::get_id();
        }
        ++m_depth;
        return take;
    }
    void Undo() override { Release(); }
    BOOL Release() override
    {
        if (!Mutex::Release())
            return FALSE;
        if (m_depth == 0) {
            const char mark = 0;
            if (pwrite(m_files->fd(), &mark, 1, 0) != 1) {
                // Leave the mark: the next owner hears of an abandoned mutex rather than nothing.
            }
            Drop();
        }
        return TRUE;
    }
    // Takes the lock at creation for the creating thread.
    bool TakeInitial()
    {
        std::lock_guard<std::mutex> lock(g_waitMutex);
        return Acquire() != Take::No;
    }

private:
    void Drop() { FlockNoIntr(m_files->fd(), LOCK_UN); }

    std::unique_ptr<NamedFiles> m_files;
};

// ---------------------------------------------------------------------------------------------
// File mappings.

class MappingObject : public lwplatform::KernelObject {
public:
    MappingObject(int fd, std::uint64_t size, bool writable, std::unique_ptr<NamedFiles> files)
        : m_fd(fd), m_size(size), m_writable(writable), m_files(std::move(files))
    {
    }
    ~MappingObject() override
    {
        if (!m_files)
            close(m_fd);
    }
    int fd() const { return m_fd; }
    std::uint64_t size() const { return m_size; }
    bool writable() const { return m_writable; }

private:
    int m_fd; // owned by m_files when named
    std::uint64_t m_size;
    bool m_writable;
    std::unique_ptr<NamedFiles> m_files;
};

struct View {
    std::size_t length;
    std::shared_ptr<MappingObject> mapping; // a view keeps its mapping
};

std::mutex g_viewMutex;
auto& g_views = *new std::map<const void*, View>; // never destroyed: views may be unmapped during exit

// Sizes the mapping's memory. Nothing larger than the machine's memory and swap together is
// accepted. A named mapping lives in the size-limited shared-memory file system: its whole size is
// reserved now, so touching the memory later can never fail for want of space there.
bool Reserve(int fd, std::uint64_t size, bool commit)
{
    struct sysinfo info;
    if (sysinfo(&info) == 0) {
        const std::uint64_t limit = (static_cast<std::uint64_t>(info.totalram) + info.totalswap) * info.mem_unit;
        if (size > limit) {
            errno = ENOMEM;
            return false;
        }
    }
    if (size > static_cast<std::uint64_t>(INT64_MAX)) {
        errno = EFBIG;
        return false;
    }
    if (ftruncate(fd, static_cast<off_t>(size)) != 0)
        return false;
    if (!commit)
        return true;
    const int r = posix_fallocate(fd, 0, static_cast<off_t>(size));
    if (r != 0) {
        errno = r == EINVAL || r == EOPNOTSUPP ? 0 : r;
        return r == EINVAL || r == EOPNOTSUPP; // a file system without reservation
    }
    return true;
}

std::uint64_t FileSize(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

template <class T>
std::shared_ptr<T> SyncOf(HANDLE h)
{
    auto object = lwplatform::LookupHandleAs<T>(h);
    if (!object)
        FailWinSync(ERROR_INVALID_HANDLE);
    return object;
}

} // namespace

// ---------------------------------------------------------------------------------------------

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name)
{
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        FailWinSync(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!name || !*name) {
        HANDLE h = lwplatform::RegisterHandle(std::make_shared<Semaphore>(initialCount, maximumCount));
        SetLastError(0);
        return h;
    }
    if (!ValidName(name))
        return nullptr;
    const std::string n = ObjectName(name);
    return OpenOrMakeNamed<NamedSemaphore>(KindWinSync::Semaphore, n, true, [&](int fd) {
        const std::int64_t s[2] = {initialCount, maximumCount};
        return WriteState(fd, s, 2);
    });
}

HANDLE OpenSemaphoreA(DWORD, BOOL, LPCSTR name)
{
    return OpenExistingNamed<NamedSemaphore>(KindWinSync::Semaphore, name);
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount)
{
    auto s = SyncOf<Semaphore>(semaphore);
    if (!s)
        return FALSE;
    if (releaseCount <= 0)
        return FailWinSync(ERROR_INVALID_PARAMETER), FALSE;
    std::lock_guard<std::mutex> lock(g_waitMutex);
    if (!s->Release(releaseCount, previousCount))
        return FALSE;
    g_waitChanged.notify_all();
    return TRUE;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name)
{
    if (!name || !*name) {
        std::lock_guard<std::mutex> lock(g_waitMutex);
        HANDLE h = lwplatform::RegisterHandle(std::make_shared<Mutex>(initialOwner != FALSE));
        SetLastError(0);
        return h;
    }
    if (!ValidName(name))
        return nullptr;
    const std::string n = ObjectName(name);
    HANDLE h = OpenOrMakeNamed<NamedMutex>(KindWinSync::Mutex, n, true, [](int fd) {
        const char mark = 0;
        return pwrite(fd, &mark, 1, 0) == 1;
    });
    if (!h)
        return nullptr;
    // Initial ownership goes only to the thread that created the mutex.
    if (initialOwner && GetLastError() != ERROR_ALREADY_EXISTS) {
        auto m = lwplatform::LookupHandleAs<NamedMutex>(h);
        if (!m || !m->TakeInitial()) {
            CloseHandle(h);
            FailWinSync(ERROR_GEN_FAILURE);
            return nullptr;
        }
        SetLastError(0);
    }
    return h;
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name)
{
    return OpenExistingNamed<NamedMutex>(KindWinSync::Mutex, name);
}

BOOL ReleaseMutex(HANDLE mutex)
{
    auto m = SyncOf<Mutex>(mutex);
    if (!m)
        return FALSE;
    std::lock_guard<std::mutex> lock(g_waitMutex);
    if (!m->Release())
        return FALSE;
    g_waitChanged.notify_all();
    return TRUE;
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    if (!name || !*name) {
        HANDLE h = lwplatform::RegisterHandle(std::make_shared<Event>(manualReset != FALSE, initialState != FALSE));
        SetLastError(0);
        return h;
    }
    if (!ValidName(name))
        return nullptr;
    const std::string n = ObjectName(name);
    return OpenOrMakeNamed<NamedEvent>(KindWinSync::Event, n, true, [&](int fd) {
        const std::int64_t s[2] = {initialState ? 1 : 0, manualReset ? 1 : 0};
        return WriteState(fd, s, 2);
    });
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR name)
{
    return OpenExistingNamed<NamedEvent>(KindWinSync::Event, name);
}

namespace {

BOOL SetEventState(HANDLE event, bool signalled)
{
    auto e = SyncOf<Event>(event);
    if (!e)
        return FALSE;
    std::lock_guard<std::mutex> lock(g_waitMutex);
    if (!e->Set(signalled))
        return FALSE;
    if (signalled)
        g_waitChanged.notify_all();
    return TRUE;
}

} // namespace

BOOL SetEvent(HANDLE event)
{
    return SetEventState(event, true);
}

BOOL ResetEvent(HANDLE event)
{
    return SetEventState(event, false);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        FailWinSync(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<lwplatform::KernelObject>> objects; // kept alive for the wait
    std::vector<TargetWinSync> targets;
    for (DWORD i = 0; i < count; ++i) {
        auto object = lwplatform::LookupHandle(handles[i]);
        if (!object) {
            FailWinSync(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        targets.push_back(TargetWinSync{object.get(), dynamic_cast<SyncObject*>(object.get())});
        objects.push_back(std::move(object));
    }
    if (waitAll) {
        // Taking one object twice in a single wait is refused, as on Windows.
        for (std::size_t i = 0; i < targets.size(); ++i)
            for (std::size_t j = i + 1; j < targets.size(); ++j)
                if (targets[i].object == targets[j].object) {
                    FailWinSync(ERROR_INVALID_PARAMETER);
                    return WAIT_FAILED;
                }
    }
    return WaitFor(targets, waitAll != FALSE, milliseconds);
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    if (milliseconds == INFINITE) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name)
{
    if (file != INVALID_HANDLE_VALUE) {
        // Mappings of files are not used by the program.
        FailWinSync(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    const DWORD page = protect & 0xFFu;
    if (page != PAGE_READONLY && page != PAGE_READWRITE && page != PAGE_WRITECOPY) {
        FailWinSync(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(maximumSizeHigh) << 32 | maximumSizeLow;
    if (size == 0) {
        FailWinSync(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool writable = page == PAGE_READWRITE;
    if (!name || !*name) {
        const int fd = memfd_create("lw-mapping", MFD_CLOEXEC);
        if (fd < 0 || !Reserve(fd, size, false)) {
            const DWORD error = ErrorOfErrno(errno);
            if (fd >= 0)
                close(fd);
            FailWinSync(error == ERROR_GEN_FAILURE ? ERROR_NOT_ENOUGH_MEMORY : error);
            return nullptr;
        }
        HANDLE h = lwplatform::RegisterHandle(std::make_shared<MappingObject>(fd, size, writable, nullptr));
        SetLastError(0);
        return h;
    }
    if (!ValidName(name))
        return nullptr;
    const std::string n = ObjectName(name);
    return OpenOrMake<MappingObject>(KindWinSync::Mapping, n, [&](bool* existed) -> std::shared_ptr<MappingObject> {
        auto files = OpenNamedFiles(KindWinSync::Mapping, n, true, [&](int fd) { return Reserve(fd, size, true); }, existed);
        if (!files)
            return nullptr;
        const int fd = files->fd();
        return std::make_shared<MappingObject>(fd, FileSize(fd), writable || *existed, std::move(files));
    });
}

HANDLE OpenFileMappingA(DWORD, BOOL, LPCSTR name)
{
    if (!name || !*name) {
        FailWinSync(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!ValidName(name))
        return nullptr;
    const std::string n = ObjectName(name);
    HANDLE h = OpenOrMake<MappingObject>(KindWinSync::Mapping, n, [&](bool* existed) -> std::shared_ptr<MappingObject> {
        auto files = OpenNamedFiles(KindWinSync::Mapping, n, false, [](int) { return false; }, existed);
        if (!files)
            return nullptr;
        const int fd = files->fd();
        return std::make_shared<MappingObject>(fd, FileSize(fd), true, std::move(files));
    });
    if (h)
        SetLastError(0);
    return h;
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                     SIZE_T numberOfBytesToMap)
{
    auto m = SyncOf<MappingObject>(mapping);
    if (!m)
        return nullptr;
    const std::uint64_t offset = static_cast<std::uint64_t>(fileOffsetHigh) << 32 | fileOffsetLow;
    if (offset % 65536 != 0) {
        FailWinSync(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    if (offset >= m->size() || numberOfBytesToMap > m->size() - offset) {
        FailWinSync(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const std::uint64_t length = numberOfBytesToMap ? numberOfBytesToMap : m->size() - offset;
    const bool copy = (desiredAccess & ~FILE_MAP_READ) == FILE_MAP_COPY;
    const bool write = (desiredAccess & FILE_MAP_WRITE) != 0 || copy;
    if (write && !copy && !m->writable()) {
        FailWinSync(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    void* p = mmap(nullptr, static_cast<std::size_t>(length), write ? PROT_READ | PROT_WRITE : PROT_READ,
                   copy ? MAP_PRIVATE : MAP_SHARED, m->fd(), static_cast<off_t>(offset));
    if (p == MAP_FAILED) {
        FailWinSync(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_viewMutex);
    g_views[p] = View{static_cast<std::size_t>(length), std::move(m)};
    return p;
}

BOOL UnmapViewOfFile(LPCVOID baseAddress)
{
    View view;
    {
        std::lock_guard<std::mutex> lock(g_viewMutex);
        auto it = g_views.find(baseAddress);
        if (it == g_views.end()) {
            FailWinSync(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        view = std::move(it->second);
        g_views.erase(it);
    }
    munmap(const_cast<void*>(baseAddress), view.length);
    return TRUE; // the mapping goes with its last view or handle
}

namespace lwplatform {

std::string NamedObjectScope()
{
    const char* profile = std::getenv("LW_PROFILE_DIR");
    if (!profile || !*profile)
        return {};
    std::uint64_t h = 1469598103934665603ull;
    for (const char* c = profile; *c; ++c)
        h = (h ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
    char scope[24];
    std::snprintf(scope, sizeof scope, "p%016llx", static_cast<unsigned long long>(h));
    return scope;
}

std::string NamedObjectFolder()
{
    const std::string scope = NamedObjectScope();
    return ClaimPrivateFolder("/dev/shm/lumidarwell-" + std::to_string(geteuid()) + (scope.empty() ? scope : "." + scope));
}

} // namespace lwplatform
