// The data source manager of the Windows folder: one entry point (DSM_Entry) that keeps the
// protocol's states 1 to 7, assigns identity ids, lets the user choose a source in a small window
// of its own, remembers the source last chosen in its own settings file and answers for its data
// sources: one source for each SANE device (libsane through its "dll" meta-backend and the
// configuration folder it is given) and, switched on by tests, the built-in "Test Source", which
// needs no hardware (one page of a known colour pattern).
//
// An enabled source with its user interface shows its own window: the scanner's mode, paper source,
// resolution and area, and the buttons Scan and Close. Scan reads the whole page from SANE into
// memory on a worker thread of the source, so the window stays responsive and its Cancel can stop
// the read; when the read ends the source posts the application's window a registered message,
// which the next MSG_PROCESSEVENT answers with MSG_XFERREADY. Close asks the application to close
// the source (MSG_CLOSEDSREQ). A page is kept in the layout of a DIB's rows (top row first, padded
// to 4 bytes) and delivered in strips of whole rows. A source set to its document feeder scans page
// after page until SANE reports the feeder empty.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <memory>
#include <sched.h>
#include <string>
#include <thread>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <sane/sane.h>

#include "platform/win32/WinControls.h"
#include "platform/win32/WinDialog.h"
#include "platform/win32/WinDialogTemplate.h"
#include "platform/win32/WinDialogTexts.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinProfile.h"
#include "platform/win32/WinTwain.h"
#include "platform/win32/WinUser.h"

using namespace twain;

namespace {

// Larger pages are refused: 1 GiB of rows.
constexpr std::uint64_t kTwainMaxPageBytes = 1ull << 30;

constexpr const char* kTwainSettingsFile = "TWAIN_32.INI";
constexpr const char* kTwainSettingsSection = "Sources";
constexpr const char* kTwainReadyMessage = "LwTwainSourceImageReady";
constexpr const char* kTwainTestSource = "Test Source";

// The built-in source's page.
constexpr int kTestPageWidth = 37;
constexpr int kTestPageLength = 23;

using TwainSelectHook = int (*)(const char* const* names, int count, int current);

// Bytes that a resize leaves as they are: a page's buffer is written whole by the read (or laid
// out and padded explicitly), so filling megabytes with zeros first would only touch every page
// of a fresh block one more time.
template <class T>
struct TwainUninitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = TwainUninitAllocator<U>;
    };
    TwainUninitAllocator() = default;
    template <class U>
    TwainUninitAllocator(const TwainUninitAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};
using TwainBytes = std::vector<std::uint8_t, TwainUninitAllocator<std::uint8_t>>;

// A page read from a source, in DIB row layout.
struct TwainPage {
    std::int32_t width = 0;
    std::int32_t length = 0;
    std::int16_t bitsPerPixel = 0;
    std::int16_t pixelType = 0;
    std::uint32_t rowBytes = 0;
    // Row y of the image starts at y * stride in `rows`; its first `keep` bytes are the DIB row's
    // samples, the rest of rowBytes is padding, cleared as the row is handed out.
    std::uint32_t stride = 0;
    std::uint32_t keep = 0;
    TwainBytes rows;
    bool failed = false;
    bool cancelled = false;
};

// The items of the source window.
enum : int {
    kTwainModeBox = 201,
    kTwainPaperBox = 202,
    kTwainResolutionEdit = 203,
    kTwainLeftEdit = 204,
    kTwainTopEdit = 205,
    kTwainRightEdit = 206,
    kTwainBottomEdit = 207,
    kTwainStatusText = 208,
    kTwainSourceList = 101,
};

struct TwainManagerState {
    int state = 1;
    TW_UINT16 condition = TWCC_SUCCESS;
    TW_UINT32 nextId = 1;
    TW_UINT32 appId = 0;
    TW_UINT32 sourceId = 0;
    std::string sourceName;
    HWND parent = nullptr;
    HWND managerParent = nullptr;
    int pending = 0;
    std::uint64_t rowsDone = 0;
    TwainSelectHook selectHook = nullptr;
    bool showTestSource = false;
    // SANE: started with the manager's session; the devices found then.
    bool saneStarted = false;
    std::vector<std::string> saneDevices;
    SANE_Handle sane = nullptr;
    // The page being delivered.
    TwainPage page;
    // The source window and its read on the worker thread: the worker fills readPage and posts the
    // ready message; the window's thread takes the page once the worker has ended.
    HWND sourceWindow = nullptr;
    std::thread reader;
    std::atomic<bool> reading{false};
    std::atomic<bool> cancelRead{false};
    TwainPage readPage;
    // Scanning from the document feeder: the next page is read when a page's transfer ends.
    bool feeder = false;
    // The options' texts as the window showed them, so only what the user changed is set.
    std::vector<std::string> shownTexts;

    ~TwainManagerState()
    {
        if (reader.joinable()) {
            cancelRead = true;
            reader.join();
        }
    }
};

TwainManagerState& TheTwainManager()
{
    static TwainManagerState manager;
    return manager;
}

std::vector<std::string> TwainSourceNames()
{
    std::vector<std::string> names;
    if (TheTwainManager().showTestSource)
        names.push_back(kTwainTestSource);
    const std::vector<std::string>& devices = TheTwainManager().saneDevices;
    names.insert(names.end(), devices.begin(), devices.end());
    return names;
}

// SANE is started once in a process, with the manager's first session, and kept started: the
// backends are not made to end and start again (some of them free their device lists when they
// end without forgetting them, and free them again on the next start). Each session asks for the
// devices anew. SANE's libraries, the backends it loaded and this library stay in memory for the
// life of the process, so the backends' data stays theirs until the process ends.
int TwainPinSaneLibrary(dl_phdr_info* info, std::size_t, void*)
{
    const char* name = info->dlpi_name;
    if (name && std::strstr(name, "/libsane"))
        dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

void TwainPinSaneLibraries()
{
    dl_iterate_phdr(&TwainPinSaneLibrary, nullptr);
    // This library too: its record that SANE is started must live as long as SANE.
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&TwainPinSaneLibraries), &self) && self.dli_fname)
        dlopen(self.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

void TwainStartSane(TwainManagerState& m)
{
    if (!m.saneStarted) {
        SANE_Int version = 0;
        m.saneStarted = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }
    m.saneDevices.clear();
    const SANE_Device** list = nullptr;
    if (m.saneStarted && sane_get_devices(&list, SANE_TRUE) == SANE_STATUS_GOOD && list) {
        for (int i = 0; list[i]; ++i)
            if (list[i]->name && std::strlen(list[i]->name) < sizeof(TW_STR32) - 1)
                m.saneDevices.push_back(list[i]->name);
    }
    if (m.saneStarted)
        TwainPinSaneLibraries();
}

// The session's end: the device is closed; SANE stays started.
void TwainStopSane(TwainManagerState& m)
{
    if (m.sane)
        sane_close(m.sane);
    m.sane = nullptr;
    m.saneDevices.clear();
}

// ---- The backend's reader threads ----
//
// Several SANE backends (the "test" backend among them) read the device on a thread of their own
// that writes the frame into a pipe, and end that thread when sane_read has handed out the frame's
// last byte, or on sane_cancel, by cancelling it asynchronously and joining it. A cancel that
// lands while the thread is inside the C library's memory allocator (freeing its buffer, or in the
// thread's own exit, which frees the thread's caches with the allocator's lock held) ends the
// thread with that lock taken, and the next allocation anywhere in the process waits forever. So
// the source only lets the backend end its thread at a moment when ending it is safe: when the
// thread has already ended, or while it waits in a system call that is neither a lock nor a
// memory call (above all a write into the full pipe, which only the source's next read ends), so
// that it holds no lock. The threads a sane_start creates are the tasks of this process that
// appear during it and carry the calling thread's name (a new thread inherits it).

// How long the source waits for a reader thread to reach a safe moment before it goes on anyway.
constexpr auto kTwainReaderWait = std::chrono::seconds(10);

enum class TwainReaderState { Ended, Waiting, Busy };

std::vector<pid_t> TwainTaskIds()
{
    std::vector<pid_t> ids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
                ids.push_back(static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10)));
        closedir(dir);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The first line of a file of /proc/self/task/<id>; false when it cannot be read, `gone` telling
// whether that is because the task has ended.
bool TwainTaskFile(pid_t id, const char* name, char* text, std::size_t size, bool* gone = nullptr)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/%s", static_cast<int>(id), name);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    const ssize_t got = fd < 0 ? -1 : read(fd, text, size - 1);
    const int error = errno;
    if (fd >= 0)
        close(fd);
    if (gone)
        *gone = got < 0 && (error == ENOENT || error == ESRCH);
    if (got < 0)
        return false;
    text[got] = '\0';
    if (char* end = std::strchr(text, '\n'))
        *end = '\0';
    return true;
}

// Ended, Waiting in a system call that may be interrupted safely, or Busy: running, or waiting for
// a lock or in a memory call.
TwainReaderState TwainStateOf(pid_t id)
{
    char stat[512];
    bool gone = false;
    if (!TwainTaskFile(id, "stat", stat, sizeof stat, &gone))
        return gone ? TwainReaderState::Ended : TwainReaderState::Busy;
    // The state follows the name, which is in parentheses and may hold any character.
    const char* paren = std::strrchr(stat, ')');
    if (!paren || paren[1] != ' ')
        return TwainReaderState::Busy;
    if (paren[2] == 'Z' || paren[2] == 'X' || paren[2] == 'x')
        return TwainReaderState::Ended;
    // The system call a blocked task waits in; "running" while it runs.
    char call[256];
    if (!TwainTaskFile(id, "syscall", call, sizeof call, &gone))
        return gone ? TwainReaderState::Ended : TwainReaderState::Busy;
    char* end = nullptr;
    const long number = std::strtol(call, &end, 10);
    if (end == call || number < 0)
        return TwainReaderState::Busy;
    switch (number) {
    case SYS_futex:
    case SYS_mmap:
    case SYS_munmap:
    case SYS_mremap:
    case SYS_mprotect:
    case SYS_madvise:
    case SYS_brk:
    case SYS_exit:
    case SYS_exit_group:
        return TwainReaderState::Busy;
    default:
        return TwainReaderState::Waiting;
    }
}

struct TwainReaderThreads {
    std::vector<pid_t> ids;
};

// sane_start, noting the threads the backend starts for the frame.
SANE_Status TwainStartFrame(SANE_Handle handle, TwainReaderThreads& readers)
{
    const std::vector<pid_t> before = TwainTaskIds();
    const SANE_Status status = sane_start(handle);
    readers.ids.clear();
    if (status != SANE_STATUS_GOOD)
        return status;
    char own[64] = {};
    char name[64];
    TwainTaskFile(static_cast<pid_t>(syscall(SYS_gettid)), "comm", own, sizeof own);
    for (pid_t id : TwainTaskIds())
        if (!std::binary_search(before.begin(), before.end(), id) && TwainTaskFile(id, "comm", name, sizeof name) &&
            std::strcmp(name, own) == 0)
            readers.ids.push_back(id);
    return status;
}

// Waits until every reader thread of the frame has ended or waits safely, so that the backend may
// end it. False when `cancel` was set meanwhile (the caller then cancels the scan, which waits
// again).
bool TwainSettleReaders(TwainReaderThreads& readers, const std::atomic<bool>* cancel)
{
    const auto until = std::chrono::steady_clock::now() + kTwainReaderWait;
    for (int round = 0;; ++round) {
        bool settled = true;
        for (auto it = readers.ids.begin(); it != readers.ids.end();) {
            const TwainReaderState state = TwainStateOf(*it);
            if (state == TwainReaderState::Ended) {
                it = readers.ids.erase(it);
                continue;
            }
            if (state == TwainReaderState::Busy)
                settled = false;
            ++it;
        }
        if (settled)
            return true;
        if (cancel && cancel->load())
            return false;
        // Past the bound the backend is let go on: a reader that never reaches a safe moment is
        // a backend that is not waiting for this source.
        if (std::chrono::steady_clock::now() >= until)
            return true;
        // The reader usually needs microseconds; a slow device is polled less often.
        if (round < 64)
            sched_yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(round < 1024 ? 50 : 1000));
    }
}

// Ends the device's scan once its reader threads may be ended.
void TwainCancelScan(SANE_Handle handle, TwainReaderThreads& readers)
{
    TwainSettleReaders(readers, nullptr);
    sane_cancel(handle);
    readers.ids.clear();
}

// One frame's bytes as SANE delivers them, read to the end (an unknown length included), appended
// to `bytes`; `expected` (0: unknown) is the frame's size from its parameters. While the frame's
// size is known, every read leaves at least its last byte unasked, so only the read that completes
// the frame waits for the reader thread; with an unknown size every read waits for it.
SANE_Status TwainReadSaneFrame(SANE_Handle handle, TwainBytes& bytes, std::uint64_t expected,
                               TwainReaderThreads& readers, const std::atomic<bool>& cancel)
{
    constexpr std::size_t kChunk = 1u << 18;
    const std::size_t start = bytes.size();
    std::size_t filled = start;
    // Room for the whole frame at once when its size is known, else grown as it comes.
    std::size_t room = start + (expected > 0 && start + expected < kTwainMaxPageBytes
                                    ? static_cast<std::size_t>(expected) + 1
                                    : kChunk);
    bytes.resize(room);
    SANE_Status result = SANE_STATUS_GOOD;
    for (;;) {
        if (cancel.load()) {
            result = SANE_STATUS_CANCELLED;
            break;
        }
        if (filled == room) {
            room = std::min<std::size_t>(room * 2, kTwainMaxPageBytes + 1);
            bytes.resize(room);
        }
        // One byte beyond the cap is asked for, so a page over it is seen.
        std::size_t ask = std::min<std::size_t>({kChunk, room - filled, kTwainMaxPageBytes + 1 - filled});
        const std::uint64_t done = filled - start;
        if (expected > done + 1) {
            ask = std::min<std::size_t>(ask, static_cast<std::size_t>(expected - done - 1));
        } else if (!TwainSettleReaders(readers, &cancel)) {
            result = SANE_STATUS_CANCELLED;
            break;
        }
        SANE_Int got = 0;
        const SANE_Status status = sane_read(handle, bytes.data() + filled, static_cast<SANE_Int>(ask), &got);
        if (status == SANE_STATUS_EOF)
            break;
        if (status != SANE_STATUS_GOOD) {
            result = status;
            break;
        }
        if (got < 0 || static_cast<std::size_t>(got) > ask) {
            result = SANE_STATUS_INVAL;
            break;
        }
        filled += static_cast<std::size_t>(got);
        if (filled - start > kTwainMaxPageBytes) {
            result = SANE_STATUS_INVAL;
            break;
        }
    }
    bytes.resize(filled);
    return result;
}

// While a page is read, the reading thread keeps to the processor it runs on, and so does the
// reader thread the backend starts for each frame (a new thread takes its creator's processors):
// the two hand the page over through a pipe some 64 KB at a time, and spread over two processors
// each hand-over waits for an idle processor to wake, which made the read several times slower
// than the device. The thread's own processors are given back afterwards.
class TwainKeepToOneProcessor {
public:
    TwainKeepToOneProcessor()
    {
        const int cpu = sched_getcpu();
        if (cpu < 0 || cpu >= CPU_SETSIZE || pthread_getaffinity_np(pthread_self(), sizeof saved_, &saved_) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        kept_ = pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
    }
    ~TwainKeepToOneProcessor()
    {
        if (kept_)
            pthread_setaffinity_np(pthread_self(), sizeof saved_, &saved_);
    }
    TwainKeepToOneProcessor(const TwainKeepToOneProcessor&) = delete;
    TwainKeepToOneProcessor& operator=(const TwainKeepToOneProcessor&) = delete;

private:
    cpu_set_t saved_{};
    bool kept_ = false;
};

// Reads one page from the open device into the DIB row layout. SANE_STATUS_NO_DOCS when the
// feeder is empty, SANE_STATUS_CANCELLED when `cancel` stopped the read, another failure when SANE
// failed or the page has a form the source does not deliver. With endScan the device's scan is
// ended afterwards (a feeder's batch stays open between its pages).
SANE_Status TwainReadSanePage(SANE_Handle handle, TwainPage& page, const std::atomic<bool>& cancel, bool endScan)
{
    const TwainKeepToOneProcessor oneProcessor;
    // The block of the page read before is read into again when it is large enough: its memory is
    // already the process's, so the read does not fault every page of a fresh block in.
    TwainBytes single = std::move(page.rows);
    single.clear();
    page = {};
    TwainBytes planes[3];
    SANE_Parameters p{};
    SANE_Status status = SANE_STATUS_GOOD;
    bool gray = false;
    TwainReaderThreads readers;
    for (int frames = 0; frames < 3; ++frames) {
        status = TwainStartFrame(handle, readers);
        if (status != SANE_STATUS_GOOD)
            break;
        if (sane_get_parameters(handle, &p) != SANE_STATUS_GOOD || p.pixels_per_line <= 0 ||
            p.bytes_per_line <= 0 || (p.depth != 1 && p.depth != 8 && p.depth != 16)) {
            status = SANE_STATUS_INVAL;
            break;
        }
        TwainBytes* target = &single;
        if (p.format == SANE_FRAME_RED || p.format == SANE_FRAME_GREEN || p.format == SANE_FRAME_BLUE)
            target = &planes[p.format - SANE_FRAME_RED];
        else
            gray = p.format == SANE_FRAME_GRAY;
        const std::uint64_t expected = p.lines > 0 ? static_cast<std::uint64_t>(p.lines) *
                                                         static_cast<std::uint64_t>(p.bytes_per_line)
                                                   : 0;
        status = TwainReadSaneFrame(handle, *target, expected, readers, cancel);
        if (status != SANE_STATUS_GOOD || p.last_frame)
            break;
    }
    if (endScan || status != SANE_STATUS_GOOD)
        TwainCancelScan(handle, readers);
    if (status != SANE_STATUS_GOOD)
        return status;
    const bool threePass = !planes[0].empty() || !planes[1].empty() || !planes[2].empty();
    const std::uint64_t width = static_cast<std::uint64_t>(p.pixels_per_line);
    const std::uint64_t inRow = static_cast<std::uint64_t>(p.bytes_per_line);
    const std::uint64_t sampleBytes = p.depth == 16 ? 2 : 1;
    if (p.depth == 1 && (!gray || threePass))
        return SANE_STATUS_INVAL;
    const std::uint64_t length =
        (threePass ? std::min({planes[0].size(), planes[1].size(), planes[2].size()}) : single.size()) / inRow;
    if (length == 0 || length > 0x7fffffff || width > 0x7fffffff)
        return SANE_STATUS_INVAL;
    page.width = static_cast<std::int32_t>(width);
    page.length = static_cast<std::int32_t>(length);
    page.bitsPerPixel = static_cast<std::int16_t>(p.depth == 1 ? 1 : gray ? 8 : 24);
    page.pixelType = p.depth == 1 ? TWPT_BW : gray ? TWPT_GRAY : TWPT_RGB;
    page.rowBytes = static_cast<std::uint32_t>((page.bitsPerPixel * width + 31) / 32 * 4);
    const std::uint64_t channels = gray ? 1 : 3;
    if (!threePass && (p.depth == 1 || sampleBytes == 1)) {
        // 1-bit rows and 8-bit samples of one frame are the rows as they stand (colour: red, green,
        // blue): they stay where the read put them and are padded to the DIB's layout as the
        // strips copy them, so the page is not moved through once more.
        page.stride = static_cast<std::uint32_t>(inRow);
        page.keep = static_cast<std::uint32_t>(
            std::min<std::uint64_t>({inRow, page.rowBytes, p.depth == 1 ? (width + 7) / 8 : width * channels}));
        page.rows = std::move(single);
        return SANE_STATUS_GOOD;
    }
    page.stride = page.rowBytes;
    page.keep = page.rowBytes;
    page.rows.assign(static_cast<std::size_t>(page.rowBytes) * length, 0);
    // A 16-bit sample in the machine's order: its high byte.
    auto sampleAt = [sampleBytes](const std::uint8_t* at) -> std::uint8_t {
        if (sampleBytes == 1)
            return *at;
        std::uint16_t v;
        std::memcpy(&v, at, 2);
        return static_cast<std::uint8_t>(v >> 8);
    };
    for (std::uint64_t y = 0; y < length; ++y) {
        std::uint8_t* out = page.rows.data() + y * page.rowBytes;
        for (std::uint64_t x = 0; x < width; ++x)
            for (std::uint64_t c = 0; c < channels; ++c) {
                const std::uint8_t* from =
                    threePass ? planes[c].data() + y * inRow + x * sampleBytes
                              : single.data() + y * inRow + (x * channels + c) * sampleBytes;
                out[x * channels + c] = sampleAt(from);
            }
    }
    return SANE_STATUS_GOOD;
}

void TwainSetName(TW_STR32& field, const std::string& text)
{
    std::memset(field.text, 0, sizeof field.text);
    std::strncpy(field.text, text.c_str(), sizeof field.text - 1);
}

std::string TwainDefaultSource()
{
    char value[64] = {};
    GetPrivateProfileStringA(kTwainSettingsSection, "Default", "", value, sizeof value, kTwainSettingsFile);
    const std::vector<std::string> names = TwainSourceNames();
    if (std::find(names.begin(), names.end(), value) != names.end())
        return value;
    return names.empty() ? std::string() : names.front();
}

void TwainFillSourceIdentity(TW_IDENTITY& id, const std::string& name, TW_UINT32 number)
{
    id.Id = number;
    id.Version.MajorNum = 1;
    id.Version.MinorNum = 0;
    id.Version.Language = TWLG_USA;
    id.Version.Country = TWCY_USA;
    id.ProtocolMajor = 1;
    id.ProtocolMinor = 7;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    TwainSetName(id.Manufacturer, "Lumidarwell");
    TwainSetName(id.ProductFamily, "Stand-in");
    TwainSetName(id.ProductName, name);
}

TW_UINT16 TwainFail(TW_UINT16 condition)
{
    TheTwainManager().condition = condition;
    return TWRC_FAILURE;
}

// The built-in source's page: pixel (x, y) is red 7x, green 11y, blue 5(x + y), each mod 256.
void TwainMakeTestPage(TwainPage& page)
{
    page = {};
    page.width = kTestPageWidth;
    page.length = kTestPageLength;
    page.bitsPerPixel = 24;
    page.pixelType = TWPT_RGB;
    page.rowBytes = (24u * kTestPageWidth + 31) / 32 * 4;
    page.stride = page.rowBytes;
    page.keep = page.rowBytes;
    page.rows.assign(static_cast<std::size_t>(page.rowBytes) * kTestPageLength, 0);
    for (int y = 0; y < kTestPageLength; ++y)
        for (int x = 0; x < kTestPageWidth; ++x) {
            std::uint8_t* rgb = page.rows.data() + static_cast<std::size_t>(y) * page.rowBytes + 3 * x;
            rgb[0] = static_cast<std::uint8_t>(x * 7);
            rgb[1] = static_cast<std::uint8_t>(y * 11);
            rgb[2] = static_cast<std::uint8_t>((x + y) * 5);
        }
}

// ---- SANE options shown in the source window ----

// The options the window shows, in the order of its items from kTwainModeBox.
constexpr const char* kTwainWindowOptions[] = {"mode", "source", "resolution", "tl-x", "tl-y", "br-x", "br-y"};
constexpr int kTwainWindowOptionCount = 7;

const SANE_Option_Descriptor* TwainFindOption(SANE_Handle handle, const char* name, int& index)
{
    SANE_Int count = 0;
    if (!handle || sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return nullptr;
    for (int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
        if (d && d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap)) {
            index = i;
            return d;
        }
    }
    return nullptr;
}

// The option's value as the window shows it; empty when the device has no such option.
std::string TwainOptionText(SANE_Handle handle, const char* name)
{
    int index = 0;
    const SANE_Option_Descriptor* d = TwainFindOption(handle, name, index);
    if (!d || d->size <= 0)
        return {};
    if (d->type == SANE_TYPE_STRING) {
        std::vector<char> text(static_cast<std::size_t>(d->size) + 1, '\0');
        if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, text.data(), nullptr) != SANE_STATUS_GOOD)
            return {};
        return text.data();
    }
    if ((d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size != sizeof(SANE_Word))
        return {};
    SANE_Word value = 0;
    if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, &value, nullptr) != SANE_STATUS_GOOD)
        return {};
    if (d->type == SANE_TYPE_INT)
        return std::to_string(value);
    char text[64];
    std::snprintf(text, sizeof text, "%g", SANE_UNFIX(value));
    return text;
}

// Sets the option from the window's text; false when the text is no value of it.
bool TwainSetOptionText(SANE_Handle handle, const char* name, const std::string& text)
{
    int index = 0;
    const SANE_Option_Descriptor* d = TwainFindOption(handle, name, index);
    if (!d || !SANE_OPTION_IS_SETTABLE(d->cap) || d->size <= 0)
        return false;
    if (d->type == SANE_TYPE_STRING) {
        if (text.size() >= static_cast<std::size_t>(d->size))
            return false;
        std::vector<char> value(static_cast<std::size_t>(d->size), '\0');
        std::memcpy(value.data(), text.c_str(), text.size());
        return sane_control_option(handle, index, SANE_ACTION_SET_VALUE, value.data(), nullptr) == SANE_STATUS_GOOD;
    }
    if ((d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size != sizeof(SANE_Word))
        return false;
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !(number > -32000.0 && number < 32000.0))
        return false;
    SANE_Word value = d->type == SANE_TYPE_INT ? static_cast<SANE_Word>(number) : SANE_FIX(number);
    return sane_control_option(handle, index, SANE_ACTION_SET_VALUE, &value, nullptr) == SANE_STATUS_GOOD;
}

bool TwainIsFeederName(const std::string& source)
{
    std::string folded;
    for (char c : source)
        folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded.find("feeder") != std::string::npos || folded.find("adf") != std::string::npos;
}

// ---- The source window ----

UINT TwainReadyMessage()
{
    return RegisterWindowMessageA(kTwainReadyMessage);
}

lwplatform::DialogItemDescription TwainItem(const char* className, int id, const char* text, DWORD style, short x,
                                            short y, short cx, short cy)
{
    lwplatform::DialogItemDescription item;
    item.className = className;
    item.id = static_cast<WORD>(id);
    item.text = text;
    item.style = WS_CHILD | WS_VISIBLE | style;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    return item;
}

// The manager's and the source window's texts in the program's language: Dutch for a Dutch
// program, else English.
const char* TwainText(const char* english, const char* dutch)
{
    return PRIMARYLANGID(lwplatform::DialogTextLanguage()) == LANG_DUTCH ? dutch : english;
}

lwplatform::DialogDescription TwainDialogFrame(const std::string& title, short cx, short cy)
{
    lwplatform::DialogDescription d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    d.cx = cx;
    d.cy = cy;
    d.title = title;
    d.pointSize = 8;
    d.face = "MS Sans Serif";
    return d;
}

std::vector<BYTE> TwainSourceWindowTemplate(const std::string& title)
{
    lwplatform::DialogDescription d = TwainDialogFrame(title, 200, 134);
    // Centred on the application's window rather than at the screen's corner over its menu bar.
    d.style |= DS_CENTER;
    const DWORD combo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    const DWORD field = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    d.items = {
        TwainItem("Static", 0xFFFF, TwainText("&Mode:", "&Modus:"), SS_LEFT, 8, 10, 62, 8),
        TwainItem("ComboBox", kTwainModeBox, "", combo | WS_GROUP, 72, 8, 120, 80),
        TwainItem("Static", 0xFFFF, TwainText("&Paper source:", "&Papierbron:"), SS_LEFT, 8, 26, 62, 8),
        TwainItem("ComboBox", kTwainPaperBox, "", combo, 72, 24, 120, 80),
        TwainItem("Static", 0xFFFF, TwainText("&Resolution (dpi):", "&Resolutie (dpi):"), SS_LEFT, 8, 42, 62, 8),
        TwainItem("Edit", kTwainResolutionEdit, "", field, 72, 40, 40, 12),
        TwainItem("Static", 0xFFFF, TwainText("Area in mm:", "Gebied in mm:"), SS_LEFT, 8, 58, 62, 8),
        TwainItem("Static", 0xFFFF, TwainText("&Left:", "&Links:"), SS_LEFT, 8, 72, 28, 8),
        TwainItem("Edit", kTwainLeftEdit, "", field, 40, 70, 40, 12),
        TwainItem("Static", 0xFFFF, TwainText("&Top:", "&Boven:"), SS_LEFT, 100, 72, 28, 8),
        TwainItem("Edit", kTwainTopEdit, "", field, 132, 70, 40, 12),
        TwainItem("Static", 0xFFFF, TwainText("R&ight:", "R&echts:"), SS_LEFT, 8, 88, 28, 8),
        TwainItem("Edit", kTwainRightEdit, "", field, 40, 86, 40, 12),
        TwainItem("Static", 0xFFFF, TwainText("&Bottom:", "&Onder:"), SS_LEFT, 100, 88, 28, 8),
        TwainItem("Edit", kTwainBottomEdit, "", field, 132, 86, 40, 12),
        TwainItem("Static", kTwainStatusText, TwainText("Ready.", "Gereed."), SS_LEFT, 8, 104, 184, 8),
        TwainItem("Button", IDOK, TwainText("&Scan", "&Scannen"), BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 86, 116, 50, 14),
        TwainItem("Button", IDCANCEL, TwainText("Close", "Sluiten"), BS_PUSHBUTTON | WS_TABSTOP, 142, 116, 50, 14),
    };
    return lwplatform::BuildDialogTemplate(d);
}

// Fills the window's items from the device's options (an item without its option is disabled).
void TwainFillSourceWindow(TwainManagerState& m)
{
    HWND w = m.sourceWindow;
    m.shownTexts.assign(kTwainWindowOptionCount, std::string());
    for (int i = 0; i < kTwainWindowOptionCount; ++i) {
        const int item = kTwainModeBox + i;
        const std::string text = m.sane ? TwainOptionText(m.sane, kTwainWindowOptions[i]) : std::string();
        m.shownTexts[static_cast<std::size_t>(i)] = text;
        if (item == kTwainModeBox || item == kTwainPaperBox) {
            int index = 0;
            const SANE_Option_Descriptor* d = m.sane ? TwainFindOption(m.sane, kTwainWindowOptions[i], index) : nullptr;
            if (d && d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
                for (const SANE_String_Const* entry = d->constraint.string_list; entry && *entry; ++entry) {
                    const LRESULT at = SendDlgItemMessageA(w, item, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(*entry));
                    if (text == *entry)
                        SendDlgItemMessageA(w, item, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
                }
            }
        } else {
            SetDlgItemTextA(w, item, text.c_str());
        }
        EnableWindow(GetDlgItem(w, item), !text.empty());
    }
}

std::string TwainItemText(HWND w, int item)
{
    if (item == kTwainModeBox || item == kTwainPaperBox) {
        const LRESULT at = SendDlgItemMessageA(w, item, CB_GETCURSEL, 0, 0);
        const LRESULT length = at == CB_ERR ? CB_ERR : SendDlgItemMessageA(w, item, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0);
        if (length == CB_ERR || length < 0 || length > 4096)
            return {};
        std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
        SendDlgItemMessageA(w, item, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text.data()));
        return text.data();
    }
    char text[64] = {};
    GetDlgItemTextA(w, item, text, sizeof text);
    return text;
}

// Sets on the device what the user changed in the window.
void TwainApplySourceWindow(TwainManagerState& m)
{
    if (!m.sane || !m.sourceWindow)
        return;
    for (int i = 0; i < kTwainWindowOptionCount && static_cast<std::size_t>(i) < m.shownTexts.size(); ++i) {
        const std::string text = TwainItemText(m.sourceWindow, kTwainModeBox + i);
        if (!m.shownTexts[static_cast<std::size_t>(i)].empty() && !text.empty() &&
            text != m.shownTexts[static_cast<std::size_t>(i)])
            TwainSetOptionText(m.sane, kTwainWindowOptions[i], text);
    }
}

void TwainShowReading(TwainManagerState& m, bool reading, const char* status)
{
    if (!m.sourceWindow)
        return;
    EnableWindow(GetDlgItem(m.sourceWindow, IDOK), !reading);
    SetDlgItemTextA(m.sourceWindow, IDCANCEL, reading ? lwplatform::DialogTextOf(lwplatform::DialogText::Cancel) : TwainText("Close", "Sluiten"));
    SetDlgItemTextA(m.sourceWindow, kTwainStatusText, status);
}

// Ends a read in progress: the worker is asked to stop and waited for.
void TwainStopReader(TwainManagerState& m)
{
    if (m.reader.joinable()) {
        m.cancelRead = true;
        m.reader.join();
    }
    m.reading = false;
}

// Starts reading the page: on the worker thread for a SANE device, at once for the test source.
void TwainStartRead(TwainManagerState& m)
{
    if (m.reading || m.state != 5 || m.reader.joinable())
        return;
    const HWND parent = m.parent;
    const UINT ready = TwainReadyMessage();
    if (!m.sane) {
        TwainMakeTestPage(m.readPage);
        PostMessageA(parent, ready, 0, 0);
        return;
    }
    TwainApplySourceWindow(m);
    m.feeder = TwainIsFeederName(TwainOptionText(m.sane, "source"));
    m.cancelRead = false;
    m.reading = true;
    TwainShowReading(m, true, TwainText("Scanning...", "Bezig met scannen..."));
    const SANE_Handle handle = m.sane;
    const bool endScan = !m.feeder;
    m.reader = std::thread([&m, handle, endScan, parent, ready]() {
        const SANE_Status status = TwainReadSanePage(handle, m.readPage, m.cancelRead, endScan);
        m.readPage.cancelled = status == SANE_STATUS_CANCELLED;
        m.readPage.failed = status != SANE_STATUS_GOOD && !m.readPage.cancelled;
        m.reading = false;
        PostMessageA(parent, ready, 0, 0);
    });
}

INT_PTR CALLBACK TwainSourceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    TwainManagerState& m = TheTwainManager();
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message != WM_COMMAND || window != m.sourceWindow)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        TwainStartRead(m);
        return TRUE;
    case IDCANCEL:
        if (m.reading) {
            // The worker stops at its next read and ends SANE's scan itself.
            m.cancelRead = true;
            SetDlgItemTextA(window, kTwainStatusText, TwainText("Cancelling...", "Bezig met annuleren..."));
        } else {
            // The application is asked to close the source (MSG_CLOSEDSREQ).
            PostMessageA(m.parent, TwainReadyMessage(), 1, 0);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

void TwainOpenSourceWindow(TwainManagerState& m)
{
    const std::vector<BYTE> bytes = TwainSourceWindowTemplate(m.sourceName);
    m.sourceWindow = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), m.parent,
                                                TwainSourceWindowProc, 0);
    if (!m.sourceWindow)
        return;
    TwainFillSourceWindow(m);
    ShowWindow(m.sourceWindow, SW_SHOW);
}

void TwainCloseSourceWindow(TwainManagerState& m)
{
    TwainStopReader(m);
    if (m.sourceWindow)
        DestroyWindow(m.sourceWindow);
    m.sourceWindow = nullptr;
}

// ---- The selection window ----

struct TwainSelectState {
    const std::vector<std::string>* names = nullptr;
    int current = 0;
    int chosen = -1;
};

INT_PTR CALLBACK TwainSelectDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        auto* state = reinterpret_cast<TwainSelectState*>(lParam);
        for (const std::string& name : *state->names)
            SendDlgItemMessageA(dialog, kTwainSourceList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        SendDlgItemMessageA(dialog, kTwainSourceList, LB_SETCURSEL, static_cast<WPARAM>(state->current), 0);
        SetFocus(GetDlgItem(dialog, kTwainSourceList));
        return FALSE;
    }
    auto* state = reinterpret_cast<TwainSelectState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (message != WM_COMMAND || !state)
        return FALSE;
    const int id = LOWORD(wParam);
    if (id == IDOK || (id == kTwainSourceList && HIWORD(wParam) == LBN_DBLCLK)) {
        const LRESULT chosen = SendDlgItemMessageA(dialog, kTwainSourceList, LB_GETCURSEL, 0, 0);
        if (chosen >= 0 && chosen < static_cast<LRESULT>(state->names->size())) {
            state->chosen = static_cast<int>(chosen);
            EndDialog(dialog, IDOK);
        }
        return TRUE;
    }
    if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// The user's choice among the sources: the test hook when set, else the selection window; -1 for
// a cancel (also when no one can answer the window).
int TwainAskForSource(TwainManagerState& m, const std::vector<std::string>& names, int current)
{
    if (m.selectHook) {
        std::vector<const char*> list;
        for (const std::string& name : names)
            list.push_back(name.c_str());
        return m.selectHook(list.data(), static_cast<int>(list.size()), current);
    }
    if (!lwplatform::ModalWindowCanBeAnswered())
        return -1;
    lwplatform::DialogDescription d = TwainDialogFrame(TwainText("Select Source", "Bron selecteren"), 186, 110);
    d.style |= DS_CENTER;
    d.items = {
        TwainItem("Static", 0xFFFF, TwainText("&Sources:", "&Bronnen:"), SS_LEFT, 8, 6, 170, 8),
        TwainItem("ListBox", kTwainSourceList, "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 8, 16, 170, 68),
        TwainItem("Button", IDOK, TwainText("Select", "Selecteren"), BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 72, 90, 50, 14),
        TwainItem("Button", IDCANCEL, lwplatform::DialogTextOf(lwplatform::DialogText::Cancel), BS_PUSHBUTTON | WS_TABSTOP, 128, 90, 50, 14),
    };
    const std::vector<BYTE> bytes = lwplatform::BuildDialogTemplate(d);
    TwainSelectState state;
    state.names = &names;
    state.current = current;
    HWND owner = m.managerParent && IsWindow(m.managerParent) ? m.managerParent : nullptr;
    const INT_PTR result = DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), owner,
                                                   TwainSelectDialogProc, reinterpret_cast<LPARAM>(&state));
    return result == IDOK ? state.chosen : -1;
}

void TwainSayNoScanner(TwainManagerState& m)
{
    HWND owner = m.managerParent && IsWindow(m.managerParent) ? m.managerParent : nullptr;
    MessageBoxA(owner,
                TwainText("No scanner was found. Connect a scanner and try again.",
                          "Er is geen scanner gevonden. Sluit een scanner aan en probeer het opnieuw."),
                TwainText("Select Source", "Bron selecteren"),
                MB_OK | MB_ICONEXCLAMATION);
}

TW_UINT16 TwainSourceCall(TwainManagerState& m, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    if (group == DG_CONTROL && dat == DAT_CAPABILITY) {
        auto* cap = static_cast<TW_CAPABILITY*>(data);
        if (msg == MSG_SET && cap->Cap == ICAP_XFERMECH) {
            if (m.state != 4)
                return TwainFail(TWCC_SEQERROR);
            if (cap->ConType != TWON_ONEVALUE || !cap->hContainer || GlobalSize(cap->hContainer) < sizeof(TW_ONEVALUE))
                return TwainFail(TWCC_BADVALUE);
            const auto* value = static_cast<const TW_ONEVALUE*>(GlobalLock(cap->hContainer));
            const bool memory = value && value->ItemType == TWTY_UINT16 && value->Item == TWSX_MEMORY;
            GlobalUnlock(cap->hContainer);
            return memory ? TWRC_SUCCESS : TwainFail(TWCC_BADVALUE);
        }
        if ((msg == MSG_GET || msg == MSG_GETCURRENT) && cap->Cap == ICAP_PIXELFLAVOR) {
            cap->ConType = TWON_ONEVALUE;
            cap->hContainer = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
            if (!cap->hContainer)
                return TwainFail(TWCC_LOWMEMORY);
            auto* value = static_cast<TW_ONEVALUE*>(GlobalLock(cap->hContainer));
            value->ItemType = TWTY_UINT16;
            value->Item = TWPF_VANILLA;
            GlobalUnlock(cap->hContainer);
            return TWRC_SUCCESS;
        }
        return TwainFail(TWCC_BADCAP);
    }
    if (group == DG_CONTROL && dat == DAT_USERINTERFACE) {
        auto* ui = static_cast<TW_USERINTERFACE*>(data);
        if (msg == MSG_ENABLEDS) {
            if (m.state != 4)
                return TwainFail(TWCC_SEQERROR);
            m.state = 5;
            m.parent = static_cast<HWND>(ui->hParent);
            m.pending = 0;
            m.rowsDone = 0;
            m.feeder = false;
            if (ui->ShowUI) {
                // The user scans from the source's window.
                TwainOpenSourceWindow(m);
                return TWRC_SUCCESS;
            }
            // Without a window the page is read at once: the application hears of it through its
            // next event.
            if (m.sane) {
                m.feeder = TwainIsFeederName(TwainOptionText(m.sane, "source"));
                const SANE_Status status = TwainReadSanePage(m.sane, m.readPage, m.cancelRead, !m.feeder);
                m.readPage.failed = status != SANE_STATUS_GOOD;
            } else {
                TwainMakeTestPage(m.readPage);
            }
            PostMessageA(m.parent, TwainReadyMessage(), 0, 0);
            return TWRC_SUCCESS;
        }
        if (msg == MSG_DISABLEDS) {
            if (m.state != 5)
                return TwainFail(TWCC_SEQERROR);
            TwainCloseSourceWindow(m);
            if (m.feeder && m.sane)
                sane_cancel(m.sane);
            m.feeder = false;
            m.state = 4;
            return TWRC_SUCCESS;
        }
        return TwainFail(TWCC_BADVALUE);
    }
    if (group == DG_CONTROL && dat == DAT_EVENT && msg == MSG_PROCESSEVENT) {
        auto* event = static_cast<TW_EVENT*>(data);
        event->TWMessage = MSG_NULL;
        if (m.state < 5)
            return TwainFail(TWCC_SEQERROR);
        const auto* message = static_cast<const MSG*>(event->pEvent);
        if (message && message->message == TwainReadyMessage()) {
            if (message->wParam == 1) {
                event->TWMessage = MSG_CLOSEDSREQ;
                return TWRC_DSEVENT;
            }
            if (m.state == 5 && !m.reading) {
                if (m.reader.joinable())
                    m.reader.join();
                // The page transferred before leaves its block to the next read.
                std::swap(m.page, m.readPage);
                TwainShowReading(m, false, m.page.cancelled ? TwainText("Cancelled.", "Geannuleerd.")
                                           : m.page.failed  ? TwainText("The scan failed.", "Het scannen is mislukt.")
                                                            : TwainText("Ready.", "Gereed."));
                // A feeder's count stays open (-1) until SANE reports it empty.
                m.pending = m.feeder && !m.page.failed && !m.page.cancelled ? -1 : 1;
                m.rowsDone = 0;
                m.state = 6;
                event->TWMessage = MSG_XFERREADY;
            }
            return TWRC_DSEVENT;
        }
        return TWRC_NOTDSEVENT;
    }
    if (group == DG_CONTROL && dat == DAT_SETUPMEMXFER && msg == MSG_GET) {
        if (m.state < 4 || m.state > 6)
            return TwainFail(TWCC_SEQERROR);
        auto* setup = static_cast<TW_SETUPMEMXFER*>(data);
        const std::uint32_t row = std::max<std::uint32_t>(m.page.rowBytes, 4);
        setup->MinBufSize = row;
        setup->MaxBufSize = std::max<std::uint32_t>(row, 1u << 20) / row * row;
        setup->Preferred = std::max<std::uint32_t>(row, (64u * 1024) / row * row);
        return TWRC_SUCCESS;
    }
    if (group == DG_IMAGE && dat == DAT_IMAGEINFO && msg == MSG_GET) {
        if (m.state != 6)
            return TwainFail(TWCC_SEQERROR);
        auto* info = static_cast<TW_IMAGEINFO*>(data);
        std::memset(info, 0, sizeof *info);
        const TwainPage& page = m.page;
        info->XResolution.Whole = 75;
        info->YResolution.Whole = 75;
        info->ImageWidth = page.width;
        info->ImageLength = page.length;
        info->SamplesPerPixel = page.pixelType == TWPT_RGB ? 3 : 1;
        for (int c = 0; c < info->SamplesPerPixel; ++c)
            info->BitsPerSample[c] = page.bitsPerPixel == 1 ? 1 : 8;
        info->BitsPerPixel = page.bitsPerPixel;
        info->PixelType = page.pixelType;
        return TWRC_SUCCESS;
    }
    if (group == DG_IMAGE && dat == DAT_IMAGEMEMXFER && msg == MSG_GET) {
        if (m.state != 6 && m.state != 7)
            return TwainFail(TWCC_SEQERROR);
        auto* strip = static_cast<TW_IMAGEMEMXFER*>(data);
        const TwainPage& page = m.page;
        if (page.cancelled) {
            m.state = 7;
            return TWRC_CANCEL;
        }
        if (page.failed || page.rowBytes == 0)
            return TwainFail(TWCC_BUMMER);
        const std::uint32_t row = page.rowBytes;
        const std::uint64_t rowsLeft = static_cast<std::uint64_t>(page.length) - m.rowsDone;
        const std::uint64_t rows = std::min<std::uint64_t>(strip->Memory.Length / row, rowsLeft);
        if (rows == 0 || !strip->Memory.TheMem)
            return TwainFail(TWCC_BADVALUE);
        auto* to = static_cast<std::uint8_t*>(strip->Memory.TheMem);
        if (page.stride == row && page.keep == row) {
            std::memcpy(to, page.rows.data() + m.rowsDone * row, rows * row);
        } else {
            const std::uint8_t* from = page.rows.data() + m.rowsDone * page.stride;
            for (std::uint64_t y = 0; y < rows; ++y, to += row, from += page.stride) {
                std::memcpy(to, from, page.keep);
                std::memset(to + page.keep, 0, row - page.keep);
            }
        }
        strip->Compression = 0;
        strip->BytesPerRow = row;
        strip->Columns = static_cast<TW_UINT32>(page.width);
        strip->Rows = static_cast<TW_UINT32>(rows);
        strip->XOffset = 0;
        strip->YOffset = static_cast<TW_UINT32>(m.rowsDone);
        strip->BytesWritten = static_cast<TW_UINT32>(rows * row);
        m.rowsDone += rows;
        m.state = 7;
        return m.rowsDone >= static_cast<std::uint64_t>(page.length) ? TWRC_XFERDONE : TWRC_SUCCESS;
    }
    if (group == DG_CONTROL && dat == DAT_PENDINGXFERS) {
        auto* pending = static_cast<TW_PENDINGXFERS*>(data);
        if (msg == MSG_ENDXFER) {
            if (m.state != 6 && m.state != 7)
                return TwainFail(TWCC_SEQERROR);
            m.rowsDone = 0;
            if (m.pending < 0 && m.sane) {
                // The feeder's next page, until SANE reports it empty.
                const std::atomic<bool> noCancel{false};
                const SANE_Status status = TwainReadSanePage(m.sane, m.page, noCancel, false);
                if (status != SANE_STATUS_GOOD) {
                    sane_cancel(m.sane);
                    m.page = {};
                    m.pending = 0;
                }
            } else {
                m.pending = std::max(0, m.pending - 1);
            }
            m.state = m.pending ? 6 : 5;
            pending->Count = static_cast<TW_UINT16>(m.pending);
            return TWRC_SUCCESS;
        }
        if (msg == MSG_RESET) {
            if (m.state != 6)
                return TwainFail(TWCC_SEQERROR);
            if (m.pending < 0 && m.sane)
                sane_cancel(m.sane);
            m.pending = 0;
            m.rowsDone = 0;
            m.state = 5;
            pending->Count = 0;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_GET) {
            pending->Count = static_cast<TW_UINT16>(m.pending);
            return TWRC_SUCCESS;
        }
        return TwainFail(TWCC_BADVALUE);
    }
    return TwainFail(TWCC_BADVALUE);
}

} // namespace

extern "C" __attribute__((visibility("default"))) TW_UINT16 DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest,
                                                                      TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg,
                                                                      TW_MEMREF data)
{
    TwainManagerState& m = TheTwainManager();
    if (!origin)
        return TwainFail(TWCC_BADVALUE);
    if (group == DG_CONTROL && dat == DAT_STATUS) {
        if (data) {
            static_cast<TW_STATUS*>(data)->ConditionCode = m.condition;
            static_cast<TW_STATUS*>(data)->Reserved = 0;
        }
        m.condition = TWCC_SUCCESS;
        return data ? TWRC_SUCCESS : TWRC_FAILURE;
    }
    if (!data)
        return TwainFail(TWCC_BADVALUE);
    if (dest) {
        if (m.state < 4 || dest->Id != m.sourceId)
            return TwainFail(m.state < 4 ? TWCC_SEQERROR : TWCC_NODS);
        return TwainSourceCall(m, group, dat, msg, data);
    }
    if (group == DG_CONTROL && dat == DAT_PARENT) {
        if (msg == MSG_OPENDSM) {
            if (m.state > 2)
                return TwainFail(TWCC_SEQERROR);
            m.state = 3;
            m.managerParent = *static_cast<HWND*>(data);
            TwainStartSane(m);
            m.appId = m.nextId++;
            origin->Id = m.appId;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_CLOSEDSM) {
            if (m.state != 3)
                return TwainFail(TWCC_SEQERROR);
            m.state = 2;
            TwainStopSane(m);
            m.appId = 0;
            return TWRC_SUCCESS;
        }
        return TwainFail(TWCC_BADVALUE);
    }
    if (group == DG_CONTROL && dat == DAT_IDENTITY) {
        auto* id = static_cast<TW_IDENTITY*>(data);
        if (m.state < 3)
            return TwainFail(TWCC_SEQERROR);
        if (msg == MSG_GETDEFAULT) {
            const std::string name = TwainDefaultSource();
            if (name.empty())
                return TwainFail(TWCC_NODS);
            TwainFillSourceIdentity(*id, name, 0);
            return TWRC_SUCCESS;
        }
        if (msg == MSG_USERSELECT) {
            const std::vector<std::string> names = TwainSourceNames();
            if (names.empty()) {
                TwainSayNoScanner(m);
                return TwainFail(TWCC_NODS);
            }
            const std::string current = TwainDefaultSource();
            const int currentIndex =
                static_cast<int>(std::find(names.begin(), names.end(), current) - names.begin());
            const int chosen = TwainAskForSource(m, names, currentIndex);
            if (chosen < 0 || chosen >= static_cast<int>(names.size()))
                return TWRC_CANCEL;
            WritePrivateProfileStringA(kTwainSettingsSection, "Default", names[chosen].c_str(), kTwainSettingsFile);
            TwainFillSourceIdentity(*id, names[chosen], 0);
            return TWRC_SUCCESS;
        }
        if (msg == MSG_OPENDS) {
            if (m.state != 3)
                return TwainFail(TWCC_SEQERROR);
            std::string name(id->ProductName.text, strnlen(id->ProductName.text, sizeof id->ProductName.text));
            if (name.empty())
                name = TwainDefaultSource();
            const std::vector<std::string> names = TwainSourceNames();
            if (names.empty()) {
                TwainSayNoScanner(m);
                return TwainFail(TWCC_NODS);
            }
            if (std::find(names.begin(), names.end(), name) == names.end())
                return TwainFail(TWCC_NODS);
            if (name != kTwainTestSource) {
                if (sane_open(name.c_str(), &m.sane) != SANE_STATUS_GOOD) {
                    m.sane = nullptr;
                    return TwainFail(TWCC_NODS);
                }
            }
            m.sourceId = m.nextId++;
            m.sourceName = name;
            TwainFillSourceIdentity(*id, name, m.sourceId);
            m.state = 4;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_CLOSEDS) {
            if (m.state != 4 || id->Id != m.sourceId)
                return TwainFail(TWCC_SEQERROR);
            m.state = 3;
            TwainCloseSourceWindow(m);
            // The pages' blocks are not kept for a source opened later.
            m.readPage = {};
            m.page = {};
            if (m.sane)
                sane_close(m.sane);
            m.sane = nullptr;
            m.sourceId = 0;
            m.sourceName.clear();
            return TWRC_SUCCESS;
        }
        return TwainFail(TWCC_BADVALUE);
    }
    return TwainFail(TWCC_BADVALUE);
}

// Test hook: answers the source selection with the index of the chosen name (-1: cancel) in place
// of the selection window. Null removes it.
extern "C" __attribute__((visibility("default"))) void LwTwainSetSelectHook(TwainSelectHook hook)
{
    TheTwainManager().selectHook = hook;
}

// The manager's entry is its export number 1.
extern "C" __attribute__((visibility("default"))) const LwOrdinalExport LwOrdinalTable[] = {{1, "DSM_Entry"},
                                                                                          {0, nullptr}};

// Test hook: shows the built-in "Test Source" (first in the list) while on.
extern "C" __attribute__((visibility("default"))) void LwTwainShowTestSource(int shown)
{
    TheTwainManager().showTestSource = shown != 0;
}

// Test hook: the source window now shown (null when none is).
extern "C" __attribute__((visibility("default"))) HWND LwTwainSourceWindow()
{
    return TheTwainManager().sourceWindow;
}

// Test hook: presses a button of the source window (IDOK: Scan; IDCANCEL: Close, or Cancel while
// reading) as a click does; 0 when no window is shown.
extern "C" __attribute__((visibility("default"))) int LwTwainPressSourceButton(int id)
{
    HWND window = TheTwainManager().sourceWindow;
    if (!window)
        return 0;
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
    return 1;
}

// Test hook: ends SANE between sessions, so that the next session starts it anew and reads the
// configuration folder's files again (tests change them between cases; their configuration names
// only SANE's test backend, which starts again cleanly). Nothing happens while a session is open.
extern "C" __attribute__((visibility("default"))) void LwTwainRestartSane()
{
    TwainManagerState& m = TheTwainManager();
    if (m.state > 2 || !m.saneStarted)
        return;
    TwainPinSaneLibraries();
    sane_exit();
    m.saneStarted = false;
}
