#include "platform/win32/WinRemoteMessage.h"

#include "platform/ByteOrder.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinSync.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowInternal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#define ERROR_INVALID_WINDOW_HANDLE_CODE 1400u

namespace {

using Clock = std::chrono::steady_clock;

// How long a sender may take to deliver the rest of a frame once it has connected, and a
// receiver's answer to reach a sender that stopped reading.
constexpr auto kFrameTimeout = std::chrono::seconds(10);
constexpr std::size_t kAnswerSize = 12;

// The 8-byte fields of a frame: two little-endian halves, the low one first.
void AppendRemoteField64(std::vector<unsigned char>& out, std::uint64_t value)
{
    lw::AppendLE32(out, static_cast<std::uint32_t>(value));
    lw::AppendLE32(out, static_cast<std::uint32_t>(value >> 32));
}

std::uint64_t LoadRemoteField64(const unsigned char* p)
{
    return lw::LoadLE32(p) | std::uint64_t{lw::LoadLE32(p + 4)} << 32;
}

int RemainingMs(Clock::time_point deadline)
{
    if (deadline == Clock::time_point::max())
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

// Waits until the descriptor is ready for the events; false at the deadline or on an error.
bool WaitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = poll(&p, 1, RemainingMs(deadline));
        if (r > 0)
            return true;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

bool ReadAll(int fd, unsigned char* p, std::size_t n, Clock::time_point deadline)
{
    while (n > 0) {
        if (!WaitFor(fd, POLLIN, deadline))
            return false;
        const ssize_t r = recv(fd, p, n, MSG_DONTWAIT);
        if (r == 0)
            return false;
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// Appends n bytes from the socket to out as they arrive: the vector grows with what was received,
// never ahead of it on the strength of a size the sender announced.
bool ReadAppend(int fd, std::vector<unsigned char>& out, std::size_t n, Clock::time_point deadline)
{
    unsigned char buffer[16384];
    while (n > 0) {
        if (!WaitFor(fd, POLLIN, deadline))
            return false;
        const ssize_t r = recv(fd, buffer, std::min(n, sizeof buffer), MSG_DONTWAIT);
        if (r == 0)
            return false;
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        out.insert(out.end(), buffer, buffer + r);
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

bool WriteAll(int fd, const unsigned char* p, std::size_t n, Clock::time_point deadline)
{
    while (n > 0) {
        if (!WaitFor(fd, POLLOUT, deadline))
            return false;
        const ssize_t r = send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// The user id a test makes the check see as the peer's; negative: the real one.
std::atomic<long long> g_fakePeerUid{-1};

// The other end of a local socket runs as this process's user: the socket folder's mode keeps
// others out, and this check holds even when that folder is not where it should be.
bool PeerIsSameUser(int fd)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return false;
    const long long fake = g_fakePeerUid.load();
    if (fake >= 0)
        cred.uid = static_cast<uid_t>(fake);
    return cred.uid == geteuid();
}

// The sender hung up (it timed out or ended) before its message was delivered.
bool PeerGone(int fd)
{
    pollfd p{fd, POLLRDHUP, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

std::string SocketPath(const std::string& folder, WORD tag)
{
    return folder + "/" + std::to_string(tag) + ".sock";
}

bool FillAddress(const std::string& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A folder fit for the sockets: ours alone, and short enough for every socket name in it.
bool UsableFolder(const std::string& parent)
{
    const std::string folder = parent + "/msg";
    sockaddr_un address;
    return lwplatform::MakePrivateFolder(parent) && lwplatform::MakePrivateFolder(folder) &&
           FillAddress(SocketPath(folder, 0xFFFF), address);
}

// The user's folder of the tag claims: every process of the user claims its tag here, so a tag
// names one live process whatever scope it runs in.
std::string FindTagFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/' && UsableFolder(std::string(runtime) + "/lumidarwell"))
        return std::string(runtime) + "/lumidarwell/msg";
    const std::string temp = lwplatform::ClaimPrivateFolder("/tmp/lumidarwell-" + std::to_string(geteuid()));
    return !temp.empty() && UsableFolder(temp) ? temp + "/msg" : std::string();
}

const std::string& TagFolder()
{
    static const std::string folder = FindTagFolder();
    return folder;
}

// The sockets live in a subfolder of the scope of named objects (the user's own, or a test's), so
// processes of different scopes never reach each other.
std::string FindSocketFolder()
{
    const std::string& tags = TagFolder();
    if (tags.empty())
        return {};
    const std::string scope = lwplatform::NamedObjectScope();
    const std::string folder = tags + "/" + (scope.empty() ? std::string("user") : scope);
    sockaddr_un address;
    return lwplatform::MakePrivateFolder(folder) && FillAddress(SocketPath(folder, 0xFFFF), address) ? folder
                                                                                                     : std::string();
}

// One message from another process: checked, handed to the GUI thread, answered.
void ServeConnection(int fd)
{
    lwplatform::MessageFrame frame;
    const Clock::time_point accepted = Clock::now();
    if (!PeerIsSameUser(fd) ||
        !ReadMessageFrame(fd, accepted + std::chrono::milliseconds(lwplatform::kMessageHeaderTimeoutMs),
                          accepted + kFrameTimeout, frame)) {
        close(fd);
        return;
    }
    LRESULT result = 0;
    bool delivered = false;
    const HWND target = lwplatform::WindowFromHandleValue(frame.window);
    if (lwplatform::IsRemoteMessage(frame.message) && lwplatform::ProcessTagOfWindow(target) == lwplatform::CurrentProcessTag()) {
        COPYDATASTRUCT data{static_cast<ULONG_PTR>(frame.dwData), static_cast<DWORD>(frame.data.size()),
                            frame.data.empty() ? nullptr : frame.data.data()};
        delivered = lwplatform::detail::DeliverFromOutside(target, frame.message, static_cast<WPARAM>(frame.wParam),
                                                          reinterpret_cast<LPARAM>(&data),
                                                          [fd] { return PeerGone(fd); }, &result);
    }
    std::vector<unsigned char> answer;
    lw::AppendLE32(answer, delivered ? 1 : 0);
    AppendRemoteField64(answer, static_cast<std::uint64_t>(result));
    WriteAll(fd, answer.data(), answer.size(), Clock::now() + kFrameTimeout);
    close(fd);
}

// Connections served at once: each holds a thread and up to a frame's data (1 MiB) until its
// message is delivered. Senders beyond the cap wait in the socket's backlog (and those behind it
// in connect) until a connection ends.
constexpr int kMaxConnectionsOfRemote = 8;
std::mutex g_connectionsOfRemote;
// Never destroyed: a connection's thread may still signal it while the process exits.
std::condition_variable& g_connectionEndedOfRemote = *new std::condition_variable;
int g_activeConnectionsOfRemote = 0;

// A connection ended. When none is left, the memory their frames took goes back to the system:
// freed blocks of that size otherwise stay with the process, so that hundreds of large frames
// would leave it hundreds of megabytes larger.
void EndConnectionOfRemote()
{
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(g_connectionsOfRemote);
        last = --g_activeConnectionsOfRemote == 0;
    }
    g_connectionEndedOfRemote.notify_one();
    if (last)
        malloc_trim(0);
}

void AcceptLoop(int listener)
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(g_connectionsOfRemote);
            g_connectionEndedOfRemote.wait(lock, [] { return g_activeConnectionsOfRemote < kMaxConnectionsOfRemote; });
        }
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            return;
        }
        {
            std::lock_guard<std::mutex> lock(g_connectionsOfRemote);
            ++g_activeConnectionsOfRemote;
        }
        try {
            std::thread([fd] {
                ServeConnection(fd);
                EndConnectionOfRemote();
            }).detach();
        } catch (const std::system_error&) {
            close(fd);
            EndConnectionOfRemote();
        }
    }
}

// What this process holds in the socket folder; removed at exit by the process that claimed it.
struct Claim {
    pid_t owner = 0;
    std::string lockPath;
    std::string socketPath;
};
Claim* g_claim = nullptr;

void RemoveClaim()
{
    if (!g_claim || g_claim->owner != getpid())
        return;
    unlink(g_claim->socketPath.c_str());
    // Still locked: a process that opened the lock file before this unlink finds, once it gets
    // the lock, that the name no longer leads to that file, and moves on.
    unlink(g_claim->lockPath.c_str());
}

// Locks the tag's lock file for the life of the process; -1 when another process holds it, -2
// when no lock file can be made there at all.
int LockTag(const std::string& lockPath)
{
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno == ELOOP ? -1 : -2;
    struct stat held, named;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &held) != 0 || stat(lockPath.c_str(), &named) != 0 ||
        held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
        close(fd);
        return -1;
    }
    return fd;
}

// "<tag><suffix>" with a tag of 1 to 65535 in decimal, as ClaimProcessTag names its files.
bool IsTagFileOfRemote(const std::string& name, const char* suffix)
{
    const std::size_t digits = name.size() > 5 ? name.size() - 5 : 0;
    if (digits == 0 || digits > 5 || name.compare(digits, 5, suffix) != 0 ||
        name.find_first_not_of("0123456789") != digits)
        return false;
    const unsigned long tag = std::stoul(name.substr(0, digits));
    return tag >= 1 && tag <= 0xFFFF;
}

// What a tag's lock file tells of its claimer: "<host> <boot> <pid>" (HostTag, BootTag); empty for
// a claim of an older version, which wrote nothing.
std::string ClaimerOfRemote(int fd)
{
    char text[64] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

// Sockets left in the scope folders: any whose tag has no lock file and where nobody listens
// (those of the stale claims just removed among them; a tag claimed again meanwhile has its lock
// and keeps its socket). Scope folders that stayed empty for an hour (a test's scope whose
// processes are gone) go too, so the folder does not grow with every scope ever used; the
// user's own scope stays.
void SweepScopesOfRemote(const std::string& tags, const std::vector<std::string>& scopes)
{
    const time_t hourAgo = time(nullptr) - 3600;
    for (const std::string& scope : scopes) {
        DIR* sockets = opendir(scope.c_str());
        if (!sockets)
            continue;
        bool empty = true;
        while (const dirent* entry = readdir(sockets)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            empty = false;
            if (!IsTagFileOfRemote(name, ".sock"))
                continue;
            struct stat st{};
            if (stat((tags + "/" + name.substr(0, name.size() - 5) + ".lock").c_str(), &st) == 0)
                continue;
            const std::string path = scope + "/" + name;
            sockaddr_un address;
            const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (probe < 0 || !FillAddress(path, address)) {
                if (probe >= 0)
                    close(probe);
                continue;
            }
            if (connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
                errno == ECONNREFUSED)
                unlink(path.c_str());
            close(probe);
        }
        closedir(sockets);
        struct stat st{};
        if (empty && scope.compare(scope.size() - 5, 5, "/user") != 0 && stat(scope.c_str(), &st) == 0 &&
            st.st_mtime < hourAgo)
            rmdir(scope.c_str());
    }
}

// Removes what processes that ended without cleaning up (killed, crashed) left in the tag folder:
// a tag's lock file that no process holds, and a socket whose tag has no lock file and where nobody
// listens (those of the stale tags among them). A lock held is a live process,
// whose files are never touched. The lock of a claim made on another machine (a folder shared
// between machines, where locks need not reach across) is left alone. While the stale lock is
// held here, a process that opened it meanwhile cannot take it, and finds afterwards that its name
// leads elsewhere (LockTag), so a fresh claim of the tag is never disturbed.
// The locks are cleaned at once; the scope folders (there may be thousands, one for each test
// scope used) are swept by a thread of their own, off the start's path: a socket found there
// never stands in the way of a claim, as Listen replaces it.
void RemoveStaleClaimsOfRemote(const std::string& tags)
{
    DIR* dir = opendir(tags.c_str());
    if (!dir)
        return;
    std::vector<std::string> locks;
    std::vector<std::string> scopes;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // The folder's entries are lock files and scope folders; the type, where the file system
        // gives it, saves a stat of each of them.
        bool isDir = entry->d_type == DT_DIR;
        bool isFile = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st{};
            if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            isDir = S_ISDIR(st.st_mode);
            isFile = S_ISREG(st.st_mode);
        }
        if (isDir)
            scopes.push_back(tags + "/" + name);
        else if (isFile && IsTagFileOfRemote(name, ".lock"))
            locks.push_back(name.substr(0, name.size() - 5));
    }
    closedir(dir);
    const std::string ours = lwplatform::HostTag() + " ";
    for (const std::string& tag : locks) {
        const std::string lockPath = tags + "/" + tag + ".lock";
        const int fd = open(lockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct stat held{}, named{};
        const std::string claimer = ClaimerOfRemote(fd);
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && stat(lockPath.c_str(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev &&
            (claimer.empty() || claimer.compare(0, ours.size(), ours) == 0)) {
            unlink(lockPath.c_str());
        }
        close(fd);
    }
    try {
        std::thread(SweepScopesOfRemote, tags, std::move(scopes)).detach();
    } catch (const std::system_error&) {
    }
}

int Listen(const std::string& path)
{
    sockaddr_un address;
    if (!FillAddress(path, address))
        return -1;
    unlink(path.c_str()); // left by a process of this tag that died
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

namespace lwplatform {

std::vector<unsigned char> EncodeMessageFrame(const MessageFrame& frame)
{
    if (frame.data.size() > kMaxMessageFrameData)
        return {};
    std::vector<unsigned char> out;
    out.reserve(kMessageFrameHeaderSize + frame.data.size());
    lw::AppendLE32(out, frame.window);
    lw::AppendLE32(out, frame.message);
    AppendRemoteField64(out, frame.wParam);
    AppendRemoteField64(out, frame.dwData);
    lw::AppendLE32(out, static_cast<std::uint32_t>(frame.data.size()));
    out.insert(out.end(), frame.data.begin(), frame.data.end());
    return out;
}

bool ReadMessageFrame(int fd, Clock::time_point deadline, MessageFrame& frame)
{
    return ReadMessageFrame(fd, deadline, deadline, frame);
}

bool ReadMessageFrame(int fd, Clock::time_point headerDeadline, Clock::time_point deadline, MessageFrame& frame)
{
    unsigned char header[kMessageFrameHeaderSize];
    if (!ReadAll(fd, header, sizeof header, std::min(headerDeadline, deadline)))
        return false;
    const std::uint64_t size = lw::LoadLE32(header + 24);
    if (size > kMaxMessageFrameData)
        return false;
    frame.window = lw::LoadLE32(header);
    frame.message = lw::LoadLE32(header + 4);
    frame.wParam = LoadRemoteField64(header + 8);
    frame.dwData = LoadRemoteField64(header + 16);
    frame.data.clear();
    return ReadAppend(fd, frame.data, static_cast<std::size_t>(size), deadline);
}

bool IsRemoteWindowRequest(UINT message)
{
    return message == kRemoteProbeWindow || message == kRemoteShowWindow || message == kRemoteSetForeground;
}

bool IsRemoteMessage(UINT message)
{
    return message == WM_COPYDATA || IsRemoteWindowRequest(message);
}

bool IsOtherProcessWindow(HWND window)
{
    const WORD tag = ProcessTagOfWindow(window);
    return tag != 0 && tag != CurrentProcessTag();
}

bool RequestOtherProcessWindow(HWND window, UINT request, WPARAM wParam, LRESULT* result)
{
    LRESULT answer = 0;
    const bool delivered = IsRemoteWindowRequest(request) && IsOtherProcessWindow(window) &&
                           SendRemoteMessage(window, request, wParam, 0, kRemoteRequestTimeoutMs, &answer);
    if (result)
        *result = answer;
    return delivered;
}

std::string MessageSocketFolder()
{
    static const std::string folder = FindSocketFolder();
    return folder;
}

bool SendRemoteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int timeoutMs, LRESULT* result)
{
    *result = 0;
    MessageFrame frame;
    frame.window = WindowHandleValue(window);
    frame.message = message;
    frame.wParam = static_cast<std::uint64_t>(wParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!IsRemoteMessage(message) || (data && data->cbData > kMaxMessageFrameData) ||
        (data && data->cbData && !data->lpData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (data) {
        frame.dwData = data->dwData;
        const auto* bytes = static_cast<const unsigned char*>(data->lpData);
        frame.data.assign(bytes, bytes + data->cbData);
    }
    const Clock::time_point deadline =
        timeoutMs < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timeoutMs);
    sockaddr_un address;
    const std::string folder = MessageSocketFolder();
    if (folder.empty() || !FillAddress(SocketPath(folder, ProcessTagOfWindow(window)), address)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE_CODE);
        return false;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE_CODE);
        return false;
    }
    DWORD error = ERROR_INVALID_WINDOW_HANDLE_CODE;
    bool connected = false;
    while (!connected) {
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            connected = true;
        } else if (errno == EAGAIN && RemainingMs(deadline) != 0) {
            // The listener's backlog is full: it is busy, not gone.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } else if (errno != EINTR) {
            error = errno == EAGAIN ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE_CODE;
            break;
        }
    }
    const bool serve = detail::OnGuiThread();
    unsigned char answer[kAnswerSize];
    bool answered = false;
    if (connected && !PeerIsSameUser(fd)) {
        error = ERROR_ACCESS_DENIED;
    } else if (connected) {
        const std::vector<unsigned char> bytes = EncodeMessageFrame(frame);
        error = ERROR_TIMEOUT;
        if (WriteAll(fd, bytes.data(), bytes.size(), deadline)) {
            // Wait for the answer; meanwhile messages sent to this thread's windows (the receiver
            // may send back while it handles ours) are delivered.
            for (;;) {
                pollfd fds[2] = {{fd, POLLIN, 0}, {detail::SentWakeFd(), POLLIN, 0}};
                const int r = poll(fds, serve && fds[1].fd >= 0 ? 2 : 1, RemainingMs(deadline));
                if (r < 0 && errno == EINTR)
                    continue;
                if (r <= 0)
                    break;
                if (fds[0].revents) {
                    answered = ReadAll(fd, answer, sizeof answer, deadline);
                    error = ERROR_INVALID_WINDOW_HANDLE_CODE; // a receiver that ended before answering
                    break;
                }
                std::uint64_t count;
                [[maybe_unused]] const ssize_t n = read(fds[1].fd, &count, sizeof count);
                detail::ServeSentMessages();
            }
        }
    }
    close(fd);
    if (!answered || lw::LoadLE32(answer) != 1) {
        SetLastError(error);
        return false;
    }
    *result = static_cast<LRESULT>(LoadRemoteField64(answer + 4));
    return true;
}

namespace test {

void FakePeerUid(long long uid)
{
    g_fakePeerUid = uid < 0 ? -1 : uid;
}

} // namespace test

namespace detail {

WORD ClaimProcessTag(WORD preferred)
{
    const std::string& tags = TagFolder();
    const std::string folder = MessageSocketFolder();
    if (folder.empty())
        return preferred;
    RemoveStaleClaimsOfRemote(tags);
    for (unsigned i = 0; i < 0xFFFFu; ++i) {
        const auto tag = static_cast<WORD>((preferred - 1u + i) % 0xFFFFu + 1u);
        const std::string lockPath = tags + "/" + std::to_string(tag) + ".lock";
        const int lock = LockTag(lockPath);
        if (lock == -2)
            break;
        if (lock < 0)
            continue;
        // Who holds the claim, for the cleaning of later starts.
        const std::string claimer =
            lwplatform::HostTag() + " " + lwplatform::BootTag() + " " + std::to_string(getpid()) + "\n";
        if (ftruncate(lock, 0) == 0) {
            [[maybe_unused]] const ssize_t n = pwrite(lock, claimer.data(), claimer.size(), 0);
        }
        g_claim = new Claim{getpid(), lockPath, SocketPath(folder, tag)};
        std::atexit(RemoveClaim);
        const int listener = Listen(g_claim->socketPath);
        if (listener >= 0) {
            try {
                std::thread(AcceptLoop, listener).detach();
            } catch (const std::system_error&) {
                close(listener);
            }
        }
        return tag; // the lock stays held (and its descriptor open) until the process ends
    }
    return preferred;
}

} // namespace detail

} // namespace lwplatform
