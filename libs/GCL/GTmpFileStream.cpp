#include "libs/GCL/GTmpFileStream.h"

#include "libs/GCL/GDirScan.h"
#include "platform/win32/WinFile.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <vector>

namespace {

constexpr char kPrefix[] = "~lumidarwell";
constexpr char kSuffix[] = ".tmp";
constexpr int kDigits = 10;
// Names come from a large random space; this many collisions in a row means something else is
// wrong (a full or unwritable folder), not bad luck.
constexpr int kMaxAttempts = 100;

GFileName TempFolder()
{
    char buf[MAX_PATH + 1] = {};
    const DWORD n = ::GetTempPathA(sizeof buf, buf);
    if (n == 0 || n >= sizeof buf)
        return GFileName();
    GFileName dir(buf);
    dir.AddSeparator();
    return dir;
}

// Digits drawn from a generator seeded by the system's entropy source, so two instances started
// at the same moment do not walk the same sequence of names.
GString RandomDigits()
{
    static std::mutex lock;
    static std::mt19937_64 engine{std::random_device{}()};
    std::uniform_int_distribution<int> digit(0, 9);
    char text[kDigits + 1];
    {
        std::lock_guard<std::mutex> guard(lock);
        for (int i = 0; i < kDigits; ++i)
            text[i] = static_cast<char>('0' + digit(engine));
    }
    text[kDigits] = '\0';
    return GString(text);
}

// The streams of this process whose files exist, for DeleteOwn.
struct LiveTmpFileStreams {
    std::mutex lock;
    std::set<GTmpFileStream*> streams;
};

LiveTmpFileStreams& LiveTmpStreams()
{
    static auto* live = new LiveTmpFileStreams; // never destroyed: streams may outlive static teardown
    return *live;
}

bool EqualNoCase(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

GTmpFileStream::GTmpFileStream() : GFileStream(static_cast<unsigned char>(2))
{
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        m_fileName = MakeTempName();
        if (m_fileName.IsEmpty())
            break;
        // Exclusive creation closes the gap between choosing a name and opening it; share mode 0
        // holds the file against other instances' stale-file cleaning while the stream lives.
        if (Open(1, 2, 0)) {
            LiveTmpFileStreams& live = LiveTmpStreams();
            std::lock_guard<std::mutex> guard(live.lock);
            live.streams.insert(this);
            return;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    throw GExFileStreamError();
}

GTmpFileStream::~GTmpFileStream()
{
    {
        LiveTmpFileStreams& live = LiveTmpStreams();
        std::lock_guard<std::mutex> guard(live.lock);
        live.streams.erase(this);
    }
    // Also when the owner closed the stream early: the file lives exactly as long as the object.
    CloseAndDelete();
}

GFileName GTmpFileStream::MakeTempName()
{
    const GFileName folder = TempFolder();
    if (folder.IsEmpty())
        return GFileName();
    for (;;) {
        GFileName name = folder + kPrefix + RandomDigits() + kSuffix;
        if (::GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES)
            return name;
    }
}

bool GTmpFileStream::IsTempFileName(const char* name)
{
    if (!name)
        return false;
    const std::size_t prefixLen = sizeof kPrefix - 1;
    const std::size_t suffixLen = sizeof kSuffix - 1;
    if (std::strlen(name) != prefixLen + kDigits + suffixLen)
        return false;
    if (!EqualNoCase(name, kPrefix, prefixLen))
        return false;
    for (int i = 0; i < kDigits; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[prefixLen + i])))
            return false;
    }
    return EqualNoCase(name + prefixLen + kDigits, kSuffix, suffixLen);
}

void GTmpFileStream::DeleteStale()
{
    const GFileName folder = TempFolder();
    if (folder.IsEmpty())
        return;

    std::vector<GFileName> candidates;
    for (GDirScan scan(folder + kPrefix + "*"); scan.IsValid(); scan.Next()) {
        if (!scan.IsDirectory() && IsTempFileName(scan.GetFileName().c_str()))
            candidates.push_back(folder + scan.GetFileName());
    }

    for (const GFileName& name : candidates) {
        // Opening without sharing succeeds only when no stream of any instance holds the file.
        HANDLE h = ::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        ::CloseHandle(h);
        ::DeleteFileA(name.c_str());
    }
}

void GTmpFileStream::DeleteOwn()
{
    // Held throughout, so that a stream another thread destroys meanwhile waits in its destructor.
    LiveTmpFileStreams& live = LiveTmpStreams();
    std::lock_guard<std::mutex> guard(live.lock);
    for (GTmpFileStream* stream : live.streams)
        stream->CloseAndDelete();
    live.streams.clear();
}
