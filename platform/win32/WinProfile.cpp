#include "platform/win32/WinProfile.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinReplace.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kMaxValueLength = 4093;
// Larger files are not settings files; they are read no further and never rewritten.
constexpr std::size_t kMaxFileSize = 64u << 20;

struct Line {
    std::string raw; // the line as stored, without its line end
    bool isKey = false;
    std::string key;
    std::string value; // trimmed, quotes still on
};

struct Section {
    std::string name;
    std::string header; // the stored header line
    std::vector<Line> lines;
};

struct Profile {
    bool byteOrderMark = false;        // the text began with the UTF-8 mark (written back with it)
    std::vector<std::string> preamble; // lines before the first section
    std::vector<Section> sections;
};

enum class LoadResult { Ok, Missing, Failed };

std::string_view Trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

void Parse(std::string_view text, Profile& profile)
{
    if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) {
        text.remove_prefix(3);
        profile.byteOrderMark = true;
    }
    Section* current = nullptr;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        // Names and values travel as C strings: a line means what stands before a NUL in it
        // (kept whole when the file is written back), so every name listed can be asked for.
        const std::string_view t = Trim(raw.substr(0, raw.find('\0')));
        if (!t.empty() && t.front() == '[') {
            std::string_view name = t.substr(1);
            const std::size_t close = name.find(']');
            if (close != std::string_view::npos)
                name = name.substr(0, close);
            profile.sections.push_back(Section{std::string(Trim(name)), std::string(raw), {}});
            current = &profile.sections.back();
            continue;
        }
        if (!current) {
            profile.preamble.emplace_back(raw);
            continue;
        }
        Line line;
        line.raw = std::string(raw);
        const std::size_t eq = t.find('=');
        if (!t.empty() && t.front() != ';' && eq != std::string_view::npos) {
            line.isKey = true;
            line.key = std::string(Trim(t.substr(0, eq)));
            line.value = std::string(Trim(t.substr(eq + 1)));
        }
        current->lines.push_back(std::move(line));
    }
}

// The host path of a profile file; a bare file name lives in the Windows folder.
std::string HostPathOf(LPCSTR fileName)
{
    if (!fileName || !*fileName)
        return {};
    std::string name = fileName;
    if (name.find_first_of("\\/:") == std::string::npos)
        name = "C:\\windows\\" + name;
    DWORD error = 0;
    std::string host = lwplatform::ToHostPath(name, &error);
    if (host.empty())
        SetLastError(error);
    return host;
}

LoadResult Load(const std::string& host, Profile& profile)
{
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? LoadResult::Missing : LoadResult::Failed;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) {
        close(fd);
        return LoadResult::Failed;
    }
    std::string text;
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    text.resize(got);
    Parse(text, profile);
    return LoadResult::Ok;
}

// The settings files a thread's read scope (lwplatform::ProfileReadScope) has read, by the name
// they were read by; the reads of a thread outside any scope keep nothing.
struct ReadCache {
    int depth = 0;
    std::vector<std::pair<std::string, std::shared_ptr<Profile>>> files;
};
thread_local ReadCache t_readCache;

// The file's settings, read now or, within a read scope, kept from the scope's first read of it.
// The caller only reads them.
std::shared_ptr<Profile> ReadProfile(LPCSTR fileName)
{
    const bool scoped = t_readCache.depth > 0 && fileName;
    if (scoped)
        for (const auto& [name, kept] : t_readCache.files)
            if (name == fileName)
                return kept;
    auto profile = std::make_shared<Profile>();
    const std::string host = HostPathOf(fileName);
    if (!host.empty())
        Load(host, *profile);
    if (scoped)
        t_readCache.files.emplace_back(fileName, profile);
    return profile;
}

Section* FindSection(Profile& profile, std::string_view name)
{
    for (Section& s : profile.sections)
        if (lwplatform::EqualsNoCase(s.name, name))
            return &s;
    return nullptr;
}

Line* FindKey(Section& section, std::string_view key)
{
    for (Line& l : section.lines)
        if (l.isKey && lwplatform::EqualsNoCase(l.key, key))
            return &l;
    return nullptr;
}

// The value as the reader sees it: one matching pair of surrounding quotes removed, cut to the limit.
std::string ReadValue(const std::string& stored)
{
    std::string v = stored;
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (v.size() > kMaxValueLength)
        v.resize(kMaxValueLength);
    return v;
}

DWORD CopyValue(const std::string& value, LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    const std::size_t n = std::min<std::size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

// A list of NUL-terminated items with one more NUL at the end. When the list does not fit, it is
// cut, ends with two NULs and the result is size - 2.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    std::size_t pos = 0;
    for (const std::string& item : items) {
        if (pos + item.size() + 1 <= size - 1) {
            std::memcpy(buffer + pos, item.data(), item.size());
            pos += item.size();
            buffer[pos++] = '\0';
            continue;
        }
        // pos can be size - 1 when the previous item filled the buffer up to the final NUL.
        const std::size_t room = pos <= size - 2 ? size - 2 - pos : 0;
        std::memcpy(buffer + pos, item.data(), room);
        buffer[size - 2] = '\0';
        buffer[size - 1] = '\0';
        return size - 2;
    }
    buffer[pos] = '\0';
    if (pos == 0)
        buffer[1] = '\0';
    return static_cast<DWORD>(pos);
}

bool HasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

std::string Serialize(const Profile& profile)
{
    // The mark stays: without it a second mark, or whatever followed it, would read as the first
    // line's start.
    std::string out = profile.byteOrderMark ? "\xEF\xBB\xBF" : "";
    for (const std::string& l : profile.preamble)
        out += l + "\r\n";
    for (const Section& s : profile.sections) {
        out += s.header + "\r\n";
        for (const Line& l : s.lines)
            out += l.raw + "\r\n";
    }
    return out;
}

// Writes the whole file to a temporary file beside it (beside the file a link names) and replaces
// the old one with it (lwplatform::ReplaceHostFileWithTemp).
bool Store(const std::string& host, const Profile& profile)
{
    const std::string replaced = lwplatform::FollowHostLinks(host);
    if (replaced.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    const std::size_t slash = replaced.rfind('/');
    const std::string folder = slash == 0 ? "/" : replaced.substr(0, slash);
    std::string temp = folder + (folder == "/" ? "" : "/") + "." + replaced.substr(slash + 1) + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return false;
    }
    struct stat st;
    if (stat(replaced.c_str(), &st) != 0)
        fchmod(fd, static_cast<mode_t>(lwplatform::DefaultHostFileMode()));
    const std::string text = Serialize(profile);
    std::size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0)
        ok = false;
    int hostError = 0;
    if (ok && !lwplatform::ReplaceHostFileWithTemp(temp, replaced, hostError))
        ok = false;
    else if (!ok)
        unlink(temp.c_str());
    if (!ok)
        SetLastError(ERROR_WRITE_FAULT);
    return ok;
}

// Holds an exclusive lock on the profile file while it is read, changed and replaced, so that
// writers of our own processes do not lose each other's changes. The lock is taken on the file
// that is current at the time (a writer that raced a rename tries again).
class WriteLock {
public:
    explicit WriteLock(const std::string& host)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (;;) {
            m_fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
            if (m_fd < 0) {
                m_ok = errno == ENOENT; // a new file: nothing to guard yet
                return;
            }
            if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                struct stat held, current;
                if (fstat(m_fd, &held) == 0 && stat(host.c_str(), &current) == 0 && held.st_ino == current.st_ino &&
                    held.st_dev == current.st_dev) {
                    m_ok = true;
                    return;
                }
            }
            close(m_fd);
            m_fd = -1;
            if (std::chrono::steady_clock::now() > deadline) {
                SetLastError(ERROR_SHARING_VIOLATION);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~WriteLock()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool ok() const { return m_ok; }

private:
    int m_fd = -1;
    bool m_ok = false;
};

// Loads, lets change() edit the profile (returning whether anything changed), and stores.
template <class Change>
BOOL Modify(LPCSTR fileName, Change change)
{
    // A file may go by several names: whatever this thread kept is read again.
    t_readCache.files.clear();
    std::string host = HostPathOf(fileName);
    if (host.empty()) {
        if (!fileName)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A link is followed: the file it names is replaced, the link stays.
    if (char* real = realpath(host.c_str(), nullptr)) {
        host = real;
        std::free(real);
    }
    WriteLock lock(host);
    if (!lock.ok())
        return FALSE;
    Profile profile;
    if (Load(host, profile) == LoadResult::Failed) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!change(profile))
        return TRUE;
    return Store(host, profile) ? TRUE : FALSE;
}

Line KeyLine(const std::string& key, const std::string& value)
{
    Line l;
    l.isKey = true;
    l.key = key;
    l.value = std::string(Trim(value));
    l.raw = key + "=" + value;
    return l;
}

Section& AddSection(Profile& profile, const std::string& name)
{
    profile.sections.push_back(Section{name, "[" + name + "]", {}});
    return profile.sections.back();
}

// Names that would read back as something else are refused: a line break splits the line, an '='
// in a key or a ']' in a section name moves the boundary, a key starting with '[' or ';' reads as
// a section or a comment.
bool ValidSectionName(std::string_view s)
{
    return !HasLineBreak(s) && s.find(']') == std::string_view::npos;
}

bool ValidKeyName(std::string_view k)
{
    const std::string_view t = Trim(k);
    return !HasLineBreak(k) && k.find('=') == std::string_view::npos && !t.empty() && t.front() != '[' &&
           t.front() != ';';
}

} // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR returned, DWORD size,
                               LPCSTR fileName)
{
    const std::shared_ptr<Profile> read = ReadProfile(fileName);
    Profile& profile = *read;
    if (!section) {
        std::vector<std::string> names;
        for (const Section& s : profile.sections)
            names.push_back(s.name);
        return CopyList(names, returned, size);
    }
    Section* s = FindSection(profile, section);
    if (!key) {
        std::vector<std::string> keys;
        if (s)
            for (const Line& l : s->lines)
                if (l.isKey)
                    keys.push_back(l.key);
        return CopyList(keys, returned, size);
    }
    if (s)
        if (const Line* l = FindKey(*s, key))
            return CopyValue(ReadValue(l->value), returned, size);
    // The default loses its trailing blanks.
    std::string fallback = defaultValue ? defaultValue : "";
    while (!fallback.empty() && (fallback.back() == ' ' || fallback.back() == '\t'))
        fallback.pop_back();
    SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyValue(fallback, returned, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName)
{
    if (!section || !key)
        return static_cast<UINT>(defaultValue);
    std::vector<char> buffer(kMaxValueLength + 2);
    const DWORD n = GetPrivateProfileStringA(section, key, "", buffer.data(), static_cast<DWORD>(buffer.size()),
                                             fileName);
    if (n == 0)
        return static_cast<UINT>(defaultValue);
    const char* p = buffer.data();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        if (v > static_cast<long long>(UINT_MAX))
            v = static_cast<long long>(UINT_MAX);
    }
    return static_cast<UINT>(negative ? -v : v);
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR returned, DWORD size, LPCSTR fileName)
{
    const std::shared_ptr<Profile> profile = section ? ReadProfile(fileName) : std::make_shared<Profile>();
    std::vector<std::string> entries;
    if (section)
        if (Section* s = FindSection(*profile, section))
            for (const Line& l : s->lines)
                if (l.isKey)
                    entries.push_back(l.key + "=" + l.value);
    return CopyList(entries, returned, size);
}

DWORD GetPrivateProfileSectionNamesA(LPSTR returned, DWORD size, LPCSTR fileName)
{
    return GetPrivateProfileStringA(nullptr, nullptr, nullptr, returned, size, fileName);
}

namespace {

// Gives the key of the section the value, adding the section and the key where missing; whether
// the profile changed.
bool SetProfileValue(Profile& profile, const std::string& sectionName, const std::string& keyName,
                     const char* value)
{
    Section* s = FindSection(profile, sectionName);
    if (!s)
        s = &AddSection(profile, sectionName);
    if (Line* l = FindKey(*s, keyName)) {
        // The stored spelling of the key stays.
        if (l->raw == l->key + "=" + value)
            return false;
        *l = KeyLine(l->key, value);
        return true;
    }
    // A new key goes after the last key of the section, before trailing blank or comment lines.
    auto insertAt = s->lines.begin();
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it)
        if (it->isKey || !Trim(it->raw).empty())
            insertAt = it + 1;
    s->lines.insert(insertAt, KeyLine(keyName, value));
    return true;
}

} // namespace

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (!section && !key && !value) {
        // A request to flush a cache: writes go through at once; what a read scope kept is read
        // again.
        t_readCache.files.clear();
        return TRUE;
    }
    if (!section || !ValidSectionName(section) || (key && !ValidKeyName(key)) || (value && HasLineBreak(value))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string sectionName(Trim(section));
    return Modify(fileName, [&](Profile& profile) {
        Section* s = FindSection(profile, sectionName);
        if (!key) { // delete the section
            if (!s)
                return false;
            profile.sections.erase(profile.sections.begin() + (s - profile.sections.data()));
            return true;
        }
        const std::string keyName(Trim(key));
        if (!value) { // delete the key
            if (!s)
                return false;
            for (auto it = s->lines.begin(); it != s->lines.end(); ++it)
                if (it->isKey && lwplatform::EqualsNoCase(it->key, keyName)) {
                    s->lines.erase(it);
                    return true;
                }
            return false;
        }
        return SetProfileValue(profile, sectionName, keyName, value);
    });
}

BOOL lwplatform::WritePrivateProfileStrings(LPCSTR section, const std::vector<std::pair<std::string, std::string>>& values,
                                            LPCSTR fileName)
{
    if (!section || !ValidSectionName(section)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (const auto& [key, value] : values)
        if (!ValidKeyName(key) || HasLineBreak(value)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    const std::string sectionName(Trim(section));
    return Modify(fileName, [&](Profile& profile) {
        bool changed = false;
        for (const auto& [key, value] : values)
            changed = SetProfileValue(profile, sectionName, std::string(Trim(key)), value.c_str()) || changed;
        return changed;
    });
}

BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR keyValues, LPCSTR fileName)
{
    if (!section || !ValidSectionName(section)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<Line> lines;
    if (keyValues) {
        for (const char* p = keyValues; *p; p += std::strlen(p) + 1) {
            const std::string_view entry(p);
            if (HasLineBreak(entry)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            Line l;
            l.raw = std::string(entry);
            const std::size_t eq = entry.find('=');
            const std::string_view k = Trim(entry.substr(0, eq));
            if (eq != std::string_view::npos && !k.empty() && k.front() != ';' && k.front() != '[') {
                l.isKey = true;
                l.key = std::string(k);
                l.value = std::string(Trim(entry.substr(eq + 1)));
            } else if (!k.empty() && k.front() == '[') {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            lines.push_back(std::move(l));
        }
    }
    const std::string sectionName(Trim(section));
    return Modify(fileName, [&](Profile& profile) {
        Section* s = FindSection(profile, sectionName);
        if (!keyValues) {
            if (!s)
                return false;
            profile.sections.erase(profile.sections.begin() + (s - profile.sections.data()));
            return true;
        }
        if (!s)
            s = &AddSection(profile, sectionName);
        s->lines = lines;
        return true;
    });
}

namespace lwplatform {

namespace {

// Whether a line of a settings file is one of its kinds; `inSection`: a section header was seen.
bool IsSettingsLineOfProfile(std::string_view raw, bool inSection)
{
    const std::string_view t = Trim(raw);
    if (t.empty() || t.front() == ';' || t.front() == '#')
        return true;
    if (t.front() == '[')
        return t.back() == ']';
    return inSection && t.find('=') != std::string_view::npos;
}

} // namespace

ProfileFileState CheckProfileFile(const std::string& hostPath, int* why)
{
    if (why)
        *why = 0;
    const auto unreadable = [&](int error) {
        if (why)
            *why = error;
        return ProfileFileState::Unreadable;
    };
    const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? ProfileFileState::Missing : unreadable(errno);
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) {
        const int error = errno;
        close(fd);
        return unreadable(S_ISDIR(st.st_mode) ? EISDIR : S_ISREG(st.st_mode) ? EFBIG : error);
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            close(fd);
            return unreadable(error);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    text.resize(got);
    std::string_view rest(text);
    if (rest.size() >= 3 && std::memcmp(rest.data(), "\xEF\xBB\xBF", 3) == 0)
        rest.remove_prefix(3);
    for (const char c : rest) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0x7F)
            return ProfileFileState::Damaged;
    }
    bool inSection = false;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!IsSettingsLineOfProfile(line, inSection))
            return ProfileFileState::Damaged;
        if (!Trim(line).empty() && Trim(line).front() == '[')
            inSection = true;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return ProfileFileState::Readable;
}

} // namespace lwplatform

lwplatform::ProfileReadScope::ProfileReadScope()
{
    ++t_readCache.depth;
}

lwplatform::ProfileReadScope::ProfileReadScope(const std::string& fileName, std::string_view text) : m_given(fileName)
{
    ++t_readCache.depth;
    auto profile = std::make_shared<Profile>();
    Parse(text, *profile);
    // First, so that it answers before what an outer scope read by the same name.
    t_readCache.files.emplace(t_readCache.files.begin(), fileName, std::move(profile));
}

lwplatform::ProfileReadScope::~ProfileReadScope()
{
    if (--t_readCache.depth == 0) {
        t_readCache.files.clear();
        return;
    }
    // An outer scope reads the file itself again.
    if (!m_given.empty() && !t_readCache.files.empty() && t_readCache.files.front().first == m_given)
        t_readCache.files.erase(t_readCache.files.begin());
}
