// Feeds arbitrary host file names to the file layer's mapping of host names to Windows names and
// to its folder scans. The input is split at '/' and NUL: the first part is a Windows path or
// pattern, the others are names of files made in an empty folder. A scan lists exactly the names
// that have a Windows form, each of them maps back to its own host file (also when asked for in
// another case), a pattern lists only names it matches, and a normalized path normalizes to
// itself.
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

std::string g_folder;     // host form of the scanned folder
std::string g_windows;    // its Windows form

void RemoveFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(g_folder).parent_path(), ec);
}

std::vector<std::string> Parts(std::string_view text)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '/' || c == '\0')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// Names listed by a scan of the folder with the pattern, "." and ".." left out.
std::vector<std::string> Scan(const std::string& pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data{};
    const HANDLE find = FindFirstFileA((g_windows + "\\" + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = data.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

void CheckListed(const std::set<std::string>& made, const std::vector<std::string>& listed)
{
    std::set<std::string> seen;
    for (const std::string& name : listed) {
        if (!made.count(name) || !lwplatform::IsWindowsCompatibleName(name) || !seen.insert(name).second)
            std::abort();
        const std::string host = g_folder + "/" + name;
        const std::string windows = g_windows + "\\" + name;
        if (lwplatform::FromHostPath(host) != windows || lwplatform::ToHostPath(windows) != host)
            std::abort();
        // Another spelling finds a file of the same name in some case.
        const std::string other = lwplatform::ToHostPath(g_windows + "\\" + lwplatform::FoldCase(name));
        const std::string otherName = other.substr(other.rfind('/') + 1);
        if (other.compare(0, g_folder.size() + 1, g_folder + "/") != 0 ||
            lwplatform::FoldCase(otherName) != lwplatform::FoldCase(name))
            std::abort();
    }
    for (const std::string& name : made)
        if (lwplatform::IsWindowsCompatibleName(name) && !seen.count(name))
            std::abort();
}

// A pattern with wildcards lists names of the folder it matches; a plain name ("x", "x.", but
// not "." or "..", which name the folder or its parent) finds an entry of the folder.
void CheckPattern(const std::string& pattern, const std::vector<std::string>& all)
{
    if (pattern.empty() || pattern.find_first_of("\\:") != std::string::npos)
        return;
    const bool wildcards = pattern.find_first_of("*?") != std::string::npos;
    if (!wildcards) {
        const std::string entry = lwplatform::NormalizeWindowsPath(g_windows + "\\" + pattern);
        if (entry.compare(0, g_windows.size() + 1, g_windows + "\\") != 0)
            return;
    }
    const std::set<std::string> every(all.begin(), all.end());
    for (const std::string& name : Scan(pattern))
        if (!every.count(name) || (wildcards && !lwplatform::MatchesPattern(pattern, name)))
            std::abort();
}

void CheckNormalized(const std::string& path)
{
    const std::string once = lwplatform::NormalizeWindowsPath(path);
    if (!once.empty() && lwplatform::NormalizeWindowsPath(once) != once)
        std::abort();
    (void)lwplatform::ToHostPath(path);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char tmpl[] = "/tmp/lw-fuzz-names-XXXXXX";
    if (!mkdtemp(tmpl))
        std::abort();
    setenv("LW_PROFILE_DIR", tmpl, 1);
    g_folder = std::string(tmpl) + "/scan";
    std::filesystem::create_directory(g_folder);
    g_windows = lwplatform::FromHostPath(g_folder);
    if (g_windows.empty())
        std::abort();
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> parts = Parts(std::string_view(reinterpret_cast<const char*>(data), size));
    std::set<std::string> made;
    for (std::size_t i = 1; i < parts.size() && made.size() < 8; ++i) {
        const std::string& name = parts[i];
        // Short enough for a Windows path in this folder; "." and ".." name no file.
        if (name.empty() || name == "." || name == ".." || name.size() > 180)
            continue;
        const int fd = open((g_folder + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            made.insert(name);
        }
    }
    const std::vector<std::string> all = Scan("*");
    CheckListed(made, all);
    CheckPattern(parts[0], all);
    CheckNormalized(parts[0]);
    for (const std::string& name : made)
        unlink((g_folder + "/" + name).c_str());
    return 0;
}
