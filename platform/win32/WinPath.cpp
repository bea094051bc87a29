/*
 * Turns Windows paths into host paths and back, with drive C: standing for the profile drive's
 * folder and Z: for the host's root. A Windows path is first made absolute and cleaned as text,
 * then walked element by element on the host so that names match without regard to case. The way
 * back works on text alone and prefers C: when the path lies inside that folder. Relative paths
 * build on a process-wide current directory, filled on first use and guarded by a mutex that path
 * resolution itself takes, so callers inside must not hold it.
 */
#include "platform/win32/WinPath.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinUtf8.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace lwplatform {

namespace {

bool IsAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Safe to run byte by byte over UTF-8: the bytes of a multi-byte character are all 0x80 or above
// and match nothing here.
bool IsReservedChar(char c, bool allowWildcards)
{
    // Where char is signed, UTF-8 bytes would be negative and pass for control characters without
    // this cast.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32)
        return true;
    switch (c) {
    case '<': case '>': case ':': case '"': case '|': case '\\': case '/':
        return true;
    case '*': case '?':
        return !allowWildcards;
    default:
        return false;
    }
}

// Guards g_cwd and is not recursive: NormalizeImpl takes it through CurrentDirectory for relative
// paths, so nothing that normalizes a path may run while it is held.
std::mutex g_cwdMutex;
std::string g_cwd; // empty until first use

// Falls back to the root of Z: when getcwd fails, for instance on a path too long for the buffer,
// or when a folder on the way has a name that Windows paths cannot express.
std::string InitialCurrentDirectory()
{
    char buf[4096];
    if (getcwd(buf, sizeof buf)) {
        std::string w = FromHostPath(buf);
        if (!w.empty())
            return w;
    }
    return "Z:\\";
}

// The caller must hold g_cwdMutex, since the first call writes g_cwd.
std::string CurrentDirectoryLocked()
{
    if (g_cwd.empty())
        g_cwd = InitialCurrentDirectory();
    return g_cwd;
}

// Makes the C: folder and its Windows folders on first use of each root.
void EnsureProfileDrive(const std::string& root)
{
    static std::mutex mutex;
    static std::string made;
    std::lock_guard<std::mutex> lock(mutex);
    if (made == root)
        return;
    std::string path;
    std::size_t pos = 0;
    const std::string full = root + "/windows/system32";
    // Makes one level per round, parents first: root "/a/b" gives "/a", "/a/b", "/a/b/windows",
    // then the full path once find returns npos. For levels that already exist mkdir just fails,
    // and its result is ignored.
    while (pos != std::string::npos) {
        pos = full.find('/', pos + 1);
        path = full.substr(0, pos);
        if (!path.empty())
            mkdir(path.c_str(), 0700);
    }
    made = root;
}

// The host name of one element inside folder dir: the exact name when it exists, else the first
// case variant in byte order, else the element as given.
std::string ResolveElement(const std::string& dir, const std::string& element, bool& exists)
{
    std::string candidate = dir == "/" ? "/" + element : dir + "/" + element;
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link whose target is gone still counts as
    // existing.
    if (lstat(candidate.c_str(), &st) == 0) {
        exists = true;
        return element;
    }
    exists = false;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return element;
    std::vector<std::string> matches;
    const std::string folded = FoldCase(element);
    while (dirent* e = readdir(d)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..")
            continue;
        if (IsWindowsCompatibleName(name) && FoldCase(name) == folded)
            matches.emplace_back(name);
    }
    closedir(d);
    if (matches.empty())
        return element;
    exists = true;
    // readdir promises no order, so the smallest name is taken to give the same answer each time:
    // "README" wins over "Readme".
    return *std::min_element(matches.begin(), matches.end());
}

// Returns "X:\" followed by the cleaned elements, with an upper-case drive and no closing
// backslash except at the root. Failure is an empty string, with the code stored if error is
// given; on success error is left untouched. The file system is not asked whether the path exists.
std::string NormalizeImpl(std::string_view path, bool allowWildcards, DWORD* error)
{
    auto fail = [error](DWORD code) {
        if (error)
            *error = code;
        return std::string();
    };
    if (path.empty())
        return fail(ERROR_PATH_NOT_FOUND);
    if (!IsValidUtf8(path))
        return fail(ERROR_INVALID_NAME);
    std::string p(path);
    // From here on a single separator needs handling, and prefixes typed with forward slashes are
    // recognized too.
    std::replace(p.begin(), p.end(), '/', '\\');
    // Paths of the form \\?\C:\… name the same file.
    if (p.rfind("\\\\?\\", 0) == 0 || p.rfind("\\\\.\\", 0) == 0) {
        // What follows the prefix must start with a drive, so "\\?\UNC\server" ends here as not
        // found.
        p.erase(0, 4);
        if (p.size() < 2 || p[1] != ':')
            return fail(ERROR_PATH_NOT_FOUND);
    } else if (p.rfind("\\\\", 0) == 0) {
        return fail(ERROR_PATH_NOT_FOUND); // network paths do not exist here
    }

    std::string combined;
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
        const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
        std::string rest = p.substr(2);
        if (!rest.empty() && rest[0] == '\\') {
            combined = std::string(1, drive) + ":" + rest;
        } else {
            // A drive without a backslash is relative to the current directory if that is on the
            // same drive, else to the drive's root. With "C:\a" current, "C:b" becomes "C:\a\b"
            // and "Z:b" becomes "Z:\b".
            const std::string cwd = CurrentDirectory();
            if (cwd[0] == drive)
                combined = cwd + "\\" + rest;
            else
                combined = std::string(1, drive) + ":\\" + rest;
        }
    } else if (!p.empty() && p[0] == '\\') {
        // A path with a leading backslash but no drive takes the current directory's drive.
        combined = CurrentDirectory().substr(0, 2) + p;
    } else {
        combined = CurrentDirectory() + "\\" + p;
    }

    const char drive = combined[0];
    if (drive != 'C' && drive != 'Z')
        return fail(ERROR_PATH_NOT_FOUND);

    std::vector<std::string> elements;
    // Skips the drive, colon and first backslash. Doubled separators, as when the current
    // directory is "Z:\" and another backslash is joined on, give empty elements that are dropped
    // below.
    std::size_t start = 3;
    std::vector<std::string> raw;
    // The test is <= so that a closing backslash yields a last, empty element. That makes "a*\"
    // fail even with wildcards allowed, since "a*" is then no longer the last element.
    while (start <= combined.size()) {
        std::size_t end = combined.find('\\', start);
        if (end == std::string::npos)
            end = combined.size();
        raw.emplace_back(combined.substr(start, end - start));
        start = end + 1;
    }
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::string e = raw[i];
        if (e.empty() || e == ".")
            continue;
        // Must be handled before trailing dots are stripped, or ".." would shrink to nothing and
        // the step up would be lost. At the root it has no effect.
        if (e == "..") {
            if (!elements.empty())
                elements.pop_back();
            continue;
        }
        const bool last = i + 1 == raw.size();
        const bool wild = allowWildcards && last;
        for (char c : e)
            if (IsReservedChar(c, wild))
                return fail(ERROR_INVALID_NAME);
        // Windows drops trailing dots and spaces of names (not of wildcard patterns like "*.").
        const bool hasWildcard = wild && e.find_first_of("*?") != std::string::npos;
        // "a. ." becomes "a", and a name of dots alone, such as "...", vanishes from the path.
        if (!hasWildcard) {
            while (!e.empty() && (e.back() == '.' || e.back() == ' '))
                e.pop_back();
            if (e.empty())
                continue;
        }
        elements.push_back(std::move(e));
    }
    std::string result = std::string(1, drive) + ":\\";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i)
            result += '\\';
        result += elements[i];
    }
    return result;
}

} // namespace

// ASCII names are folded byte by byte; others go through Qt's Unicode case folding.
std::string FoldCase(std::string_view name)
{
    if (IsAscii(name)) {
        std::string s(name);
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded().toStdString();
}

// Both sides must be ASCII for the quick comparison, because some non-ASCII characters fold to
// ASCII ones: the Kelvin sign folds to "k".
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (IsAscii(a) && IsAscii(b)) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    }
    return FoldCase(a) == FoldCase(b);
}

namespace {

// Length of the character starting at s[i] (1 for a malformed sequence).
std::size_t CharLength(std::string_view s, std::size_t i)
{
    return DecodeUtf8(s, i).length;
}

// Expects both texts already case-folded. Literals compare by byte, while "?" and each retry of
// "*" step over a whole character, so a multi-byte character is never split.
bool Glob(std::string_view p, std::string_view n)
{
    // Iterative matching with one backtrack point for the last '*'.
    std::size_t pi = 0, ni = 0, starP = std::string_view::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == '*') {
            // The star first takes nothing; its place and the current name position are kept for a
            // retry.
            starP = pi++;
            starN = ni;
        } else if (pi < p.size() && p[pi] == '?') {
            ++pi;
            ni += CharLength(n, ni);
        } else if (pi < p.size() && p[pi] == n[ni]) {
            ++pi;
            ++ni;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the last star takes one more character and matching restarts behind
            // it. For "*ab" against "aab", "b" fails at the second "a", the star takes the first
            // "a", and "ab" then fits.
            pi = starP + 1;
            starN += CharLength(n, starN);
            ni = starN;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, so "a*" accepts "a".
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

} // namespace

// Tries the plain pattern first, then the forms where a dot in the pattern needs none in the name:
// "read.*" accepts "READ" and "*." accepts "makefile", while "*." rejects "a.txt".
bool MatchesPattern(std::string_view pattern, std::string_view name)
{
    const std::string p = FoldCase(pattern);
    const std::string n = FoldCase(name);
    if (p == "*.*" || p == "*")
        return true;
    if (Glob(p, n))
        return true;
    // "name.*" also matches "name", and "*." matches names without a dot.
    if (p.size() >= 2 && p.compare(p.size() - 2, 2, ".*") == 0 && n.find('.') == std::string::npos &&
        Glob(p.substr(0, p.size() - 2), n))
        return true;
    if (!p.empty() && p.back() == '.' && n.find('.') == std::string::npos && Glob(p.substr(0, p.size() - 1), n))
        return true;
    return false;
}

bool IsWindowsCompatibleName(std::string_view name)
{
    if (name.empty() || !IsValidUtf8(name))
        return false;
    // Accepted ahead of the checks below, whose trailing-dot rule would refuse them.
    if (name == "." || name == "..")
        return true;
    for (char c : name)
        if (IsReservedChar(c, false) || c == '*' || c == '?')
            return false;
    // A trailing dot or space would be stripped on the way back in: such a name cannot be opened.
    return name.back() != '.' && name.back() != ' ';
}

std::string NormalizeWindowsPath(std::string_view path, DWORD* error)
{
    return NormalizeImpl(path, false, error);
}

namespace {

// Missing elements are no error: from the first one on, the names are appended as given, so the
// result can serve for creating a file. A wildcard in the last element is likewise carried over
// unchanged.
ResolvedPath ResolvePathMapped(std::string_view windowsPath, bool allowWildcards, bool mapSystemModules)
{
    ResolvedPath r;
    r.windows = NormalizeImpl(windowsPath, allowWildcards, &r.error);
    if (r.windows.empty())
        return r;
    std::string host;
    if (r.windows[0] == 'C') {
        host = ProfileDriveRoot();
        if (host.empty()) {
            r.error = ERROR_PATH_NOT_FOUND;
            return r;
        }
        // Resolving any C: path, even just to look at it, may therefore create folders.
        EnsureProfileDrive(host);
    } else {
        host = "/";
    }
    const std::string& w = r.windows;
    std::size_t start = 3;
    // A path whose every element exists as written is the common case: one look at the whole
    // path answers for all of its elements. Next comes a path whose folder exists as written (a
    // file still to be made, or named in another case): one look answers for all but the last.
    if (w.size() > 3) {
        std::string straight = host == "/" ? std::string() : host;
        // Starts at the backslash after the colon, so "C:\a\b" becomes the root plus "/a/b".
        for (std::size_t i = 2; i < w.size(); ++i)
            straight += w[i] == '\\' ? '/' : w[i];
        struct stat st;
        // A pattern is not probed, since a host file may really be named "*".
        if (!(allowWildcards && w.find_first_of("*?") != std::string::npos) && lstat(straight.c_str(), &st) == 0) {
            r.host = std::move(straight);
            return r;
        }
        const std::size_t last = w.rfind('\\');
        // With "C:\a" the last backslash is at 2 and the folder is the drive's root, which leaves
        // nothing to shorten.
        if (last > 2) {
            // Both texts end in tails of equal length. For "C:\dir\f.txt" the size is 12 and last
            // is 6, so 6 characters, "/f.txt", go; the walk then starts at 7 with "f.txt" alone.
            straight.resize(straight.size() - (w.size() - last));
            if (lstat(straight.c_str(), &st) == 0) {
                host = std::move(straight);
                start = last + 1;
            }
        }
    }
    // After the loop this tells whether the whole path was found, which decides on the system
    // module below.
    bool parentExists = true;
    while (start < w.size()) {
        std::size_t end = w.find('\\', start);
        if (end == std::string::npos)
            end = w.size();
        const std::string element = w.substr(start, end - start);
        const bool last = end == w.size();
        std::string name = element;
        // Nothing can be found below a missing element, so no folder is read after the first miss.
        if (parentExists && !(last && allowWildcards && element.find_first_of("*?") != std::string::npos)) {
            bool exists = false;
            name = ResolveElement(host, element, exists);
            parentExists = exists;
        } else {
            parentExists = false;
        }
        host = host == "/" ? "/" + name : host + "/" + name;
        start = end + 1;
    }
    r.host = host;
    // A system module named in the Windows folder is the library of ours that stands in for it.
    if (!parentExists && mapSystemModules) {
        // Asked only after the lookup came up empty, so a real file of that name in the folder
        // takes precedence.
        if (std::string module = SystemModuleFile(r.windows); !module.empty()) {
            r.host = std::move(module);
            r.readOnly = true;
        }
    }
    return r;
}

} // namespace

ResolvedPath ResolvePath(std::string_view windowsPath, bool allowWildcards)
{
    return ResolvePathMapped(windowsPath, allowWildcards, true);
}

std::string ToHostPath(std::string_view windowsPath, DWORD* error)
{
    // Plain host paths: whoever writes through one never reaches the program folder.
    ResolvedPath r = ResolvePathMapped(windowsPath, false, false);
    if (!r.ok() && error)
        *error = r.error;
    return r.host;
}

// Works on text alone: links are not followed and the path need not exist. Returns an empty string
// for a relative path or when an element has no valid Windows name.
std::string FromHostPath(std::string_view hostPath)
{
    if (hostPath.empty() || hostPath[0] != '/')
        return {};
    std::vector<std::string> elements;
    std::size_t start = 1;
    while (start <= hostPath.size()) {
        std::size_t end = hostPath.find('/', start);
        if (end == std::string_view::npos)
            end = hostPath.size();
        std::string e(hostPath.substr(start, end - start));
        start = end + 1;
        if (e.empty() || e == ".")
            continue;
        if (e == "..") {
            if (!elements.empty())
                elements.pop_back();
            continue;
        }
        if (!IsWindowsCompatibleName(e))
            return {};
        elements.push_back(std::move(e));
    }
    // Inside the C: folder the path is named on drive C:.
    char drive = 'Z';
    std::size_t skip = 0;
    const std::string root = ProfileDriveRoot();
    if (!root.empty()) {
        std::vector<std::string> rootElements;
        std::size_t s = 1;
        while (s <= root.size()) {
            std::size_t e = root.find('/', s);
            if (e == std::string::npos)
                e = root.size();
            // Empty elements are dropped as they were for the path, so a doubled or closing slash
            // in the root does not spoil the comparison.
            if (e > s)
                rootElements.push_back(root.substr(s, e - s));
            s = e + 1;
        }
        // Whole elements are compared, not a text prefix. With root "/a/c", "/a/c/d" becomes
        // "C:\d", but "/a/c2/d" stays "Z:\a\c2\d".
        if (!rootElements.empty() && elements.size() >= rootElements.size() &&
            std::equal(rootElements.begin(), rootElements.end(), elements.begin())) {
            drive = 'C';
            skip = rootElements.size();
        }
    }
    std::string result = std::string(1, drive) + ":\\";
    for (std::size_t i = skip; i < elements.size(); ++i) {
        if (i > skip)
            result += '\\';
        result += elements[i];
    }
    return result;
}

// Rewrites absolute C: and Z: paths in host form without looking at the disk, so spelling is kept
// as given. Other text, including "C:name" without a separator, comes back unchanged.
std::string DisplayPath(std::string_view path)
{
    const bool absolute = path.size() >= 2 && path[1] == ':' && (path.size() == 2 || path[2] == '\\' || path[2] == '/');
    const char drive = absolute ? static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))) : '\0';
    if (drive != 'Z' && drive != 'C')
        return std::string(path);
    std::string host = drive == 'C' ? ProfileDriveRoot() : std::string();
    if (drive == 'C' && host.empty())
        return std::string(path);
    // The elements, each separator written once in the host's form.
    std::string rest;
    // Runs of separators shrink to one and a closing one stays: "Z:\a\\b\" gives "/a/b/".
    for (std::size_t i = 2; i < path.size(); ++i) {
        const char c = path[i] == '\\' ? '/' : path[i];
        if (c != '/' || rest.empty() || rest.back() != '/')
            rest += c;
    }
    if (rest.empty() || rest == "/")
        return drive == 'C' ? host : std::string("/");
    return host + (rest[0] == '/' ? rest : "/" + rest);
}

// The reverse of DisplayPath for text starting with "/", "~" alone or "~/". Whatever cannot be
// converted, such as "~name" or a path with names Windows cannot express, is returned as typed.
std::string PathFromDisplay(std::string_view text)
{
    std::string host;
    if (!text.empty() && text[0] == '/') {
        host = std::string(text);
    } else if (!text.empty() && text[0] == '~' && (text.size() == 1 || text[1] == '/')) {
        const std::string home = HostHomeFolder();
        if (home.empty() || home[0] != '/')
            return std::string(text);
        host = home + std::string(text.substr(1));
    } else {
        return std::string(text);
    }
    const std::string windows = FromHostPath(host);
    if (windows.empty())
        return std::string(text);
    // A folder shown with its closing separator keeps it.
    return host.size() > 1 && host.back() == '/' && windows.back() != '\\' ? windows + "\\" : windows;
}

std::string CurrentDirectory()
{
    std::lock_guard<std::mutex> lock(g_cwdMutex);
    return CurrentDirectoryLocked();
}

// The path is resolved and checked before the lock is taken, because resolving a relative path
// locks the same mutex. A failure leaves the current directory as it was. Since the result is
// named from the host path, a Z: path inside the C: folder ends up on C:.
bool SetCurrentDirectory(std::string_view windowsPath, DWORD* error)
{
    ResolvedPath r = ResolvePath(windowsPath);
    if (!r.ok()) {
        if (error)
            *error = r.error;
        return false;
    }
    struct stat st;
    // Unlike the lstat used while resolving, stat follows links, so a link to a folder is
    // accepted.
    if (stat(r.host.c_str(), &st) != 0) {
        if (error)
            *error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (error)
            *error = ERROR_DIRECTORY;
        return false;
    }
    // Keep the names as the file system spells them.
    std::string w = FromHostPath(r.host);
    if (w.empty())
        w = r.windows;
    std::lock_guard<std::mutex> lock(g_cwdMutex);
    g_cwd = w;
    return true;
}

// Returns the length without the terminator after copying; with no buffer or too small a one it
// writes nothing and returns the size needed including it. For "C:\a", a buffer of 5 gives 4 and a
// buffer of 4 gives 5.
DWORD CopyPathResult(const std::string& text, LPSTR buffer, DWORD bufferLength)
{
    if (!buffer || text.size() + 1 > bufferLength)
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

} // namespace lwplatform
