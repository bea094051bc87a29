// The file dialog's text handling that needs no window: the "File name:" field taken apart, the
// type entries' pattern lists matched against names, typed host and Windows paths resolved, and
// the folder a dialog starts in.
#include "platform/win32/WinCommonDialog.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinFolderSteps.h"
#include "platform/win32/WinPath.h"

#include <unistd.h>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Adds text[begin, end) without its surrounding blanks, unless it is blank.
void AddName(lwplatform::FileNameField& field, const std::string& text, std::size_t begin, std::size_t end)
{
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    if (begin == end)
        return;
    if (end - begin > MAX_PATH - 1) {
        field.tooLong = true;
        return;
    }
    field.names.push_back(text.substr(begin, end - begin));
}

// Adds the blank-separated words of text[begin, end).
void AddWords(lwplatform::FileNameField& field, const std::string& text, std::size_t begin, std::size_t end)
{
    std::size_t i = begin;
    while (i < end) {
        while (i < end && IsBlank(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < end && !IsBlank(text[i]))
            ++i;
        AddName(field, text, start, i);
    }
}

} // namespace

namespace lwplatform {

FileNameField ParseFileNameField(const std::string& text)
{
    FileNameField field;
    if (text.find('"') == std::string::npos) {
        AddName(field, text, 0, text.size());
        return field;
    }
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t quote = text.find('"', i);
        if (quote == std::string::npos) {
            AddWords(field, text, i, text.size());
            break;
        }
        AddWords(field, text, i, quote);
        const std::size_t close = text.find('"', quote + 1);
        const std::size_t end = close == std::string::npos ? text.size() : close;
        AddName(field, text, quote + 1, end);
        i = close == std::string::npos ? text.size() : close + 1;
    }
    return field;
}

bool MatchesFilePatterns(const std::string& name, const std::string& patterns)
{
    std::size_t start = 0;
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        std::size_t b = start;
        std::size_t e = end;
        while (b < e && IsBlank(patterns[b]))
            ++b;
        while (e > b && IsBlank(patterns[e - 1]))
            --e;
        if (e > b && MatchesPattern(std::string_view(patterns).substr(b, e - b), name))
            return true;
        start = end + 1;
    }
    return false;
}

bool IsFilePattern(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}

std::string ResolveTypedPath(const std::string& text, const std::string& folderShown)
{
    if (text.empty())
        return {};
    // A host path: absolute, or under the home folder.
    if (text[0] == '/')
        return FromHostPath(text);
    if (text[0] == '~' && (text.size() == 1 || text[1] == '/' || text[1] == '\\')) {
        const std::string home = HostHomeFolder();
        if (home.empty() || home[0] != '/')
            return {};
        std::string rest = text.substr(1);
        for (char& c : rest)
            if (c == '\\')
                c = '/';
        return FromHostPath(home + rest);
    }
    const bool drive = text.size() >= 2 && text[1] == ':';
    if (drive)
        return NormalizeWindowsPath(text);
    if (folderShown.empty())
        return {};
    // "\a": the root of the shown folder's drive.
    if (text[0] == '\\')
        return NormalizeWindowsPath(folderShown.substr(0, 2) + text);
    return NormalizeWindowsPath(JoinFolder(folderShown, text));
}

bool IsInProgramFolder(const std::string& folder)
{
    char module[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, module, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return false;
    const std::string program = ParentFolder(NormalizeWindowsPath(module));
    const std::string path = NormalizeWindowsPath(folder);
    if (program.empty() || path.size() < program.size() || !EqualsNoCase(path.substr(0, program.size()), program))
        return false;
    // The folder itself, or one below it (not a sibling whose name merely begins alike).
    return path.size() == program.size() || path[program.size()] == '\\' || program.back() == '\\';
}

std::string FileDialogStartFolder(const std::string& chosen)
{
    auto isFolder = [](const std::string& path) {
        const DWORD a = GetFileAttributesA(path.c_str());
        return !path.empty() && a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    };
    auto usable = [&](const std::string& folder) { return isFolder(folder) && !IsInProgramFolder(folder); };
    if (usable(chosen))
        return chosen;
    // The window system's current folder is its own; the host's stays where the process started.
    char start[4096];
    if (getcwd(start, sizeof start)) {
        const std::string folder = FromHostPath(start);
        if (usable(folder))
            return folder;
    }
    const std::string home = HostHomeFolder();
    if (!home.empty()) {
        const std::string folder = FromHostPath(home);
        if (usable(folder))
            return folder;
    }
    return "Z:\\";
}

} // namespace lwplatform
