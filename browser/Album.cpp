#include "browser/Album.h"

#include "kit/KitMessageBox.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GSaveFile.h"
#include "libs/GCL/GStoreFile.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

#include <algorithm>

namespace {

constexpr int kAlbumReadErrorId = 49492;
constexpr int kAlbumWriteErrorId = 49493;

bool AlbumIsFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void ShowAlbumError(int id, const std::string& fileName)
{
    // The album's file as the user's own system names it.
    ShowErrorBox(GString(LoadGStr(id).c_str()) + "\n" + GString(lwplatform::DisplayPath(fileName).c_str()));
}

// The whole file through the file layer; false when it cannot be opened or read.
bool ReadAlbumFile(const std::string& fileName, std::string& text)
{
    HANDLE file = CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    text.clear();
    char buffer[16384];
    DWORD got = 0;
    bool ok = true;
    for (;;) {
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        text.append(buffer, got);
    }
    CloseHandle(file);
    return ok;
}

// Makes the missing folders above the file (from the drive down).
void AlbumMakeFoldersOf(const std::string& fileName)
{
    for (std::size_t at = fileName.find('\\', 3); at != std::string::npos; at = fileName.find('\\', at + 1)) {
        const std::string folder = fileName.substr(0, at);
        if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
            CreateDirectoryA(folder.c_str(), nullptr);
    }
}

} // namespace

// ---- AlbumPaths -------------------------------------------------------------------------------

const std::string& AlbumPaths::Get(int index) const
{
    static const std::string empty;
    return index >= 0 && index < Count() ? m_paths[static_cast<std::size_t>(index)] : empty;
}

std::size_t AlbumPaths::LowerBound(const std::string& folded) const
{
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), folded,
                                     [](const Entry& e, const std::string& key) { return e.folded < key; });
    return static_cast<std::size_t>(it - m_entries.begin());
}

int AlbumPaths::IndexOf(std::string_view path) const
{
    const std::string folded = lwplatform::FoldCase(path);
    const std::size_t at = LowerBound(folded);
    return at < m_entries.size() && m_entries[at].folded == folded ? static_cast<int>(at) : -1;
}

int AlbumPaths::Add(const std::string& path)
{
    std::string folded = lwplatform::FoldCase(path);
    const std::size_t at = LowerBound(folded);
    if (at < m_entries.size() && m_entries[at].folded == folded)
        return static_cast<int>(at);
    m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(at), Entry{path, std::move(folded)});
    m_paths.insert(m_paths.begin() + static_cast<std::ptrdiff_t>(at), path);
    ++m_changes;
    return static_cast<int>(at);
}

void AlbumPaths::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    m_entries.erase(m_entries.begin() + index);
    m_paths.erase(m_paths.begin() + index);
    ++m_changes;
}

void AlbumPaths::Clear()
{
    if (m_paths.empty())
        return;
    m_entries.clear();
    m_paths.clear();
    ++m_changes;
}

void AlbumPaths::Assign(const std::vector<std::string>& paths)
{
    Clear();
    for (const std::string& path : paths)
        Add(path);
}

// ---- Album ------------------------------------------------------------------------------------

std::vector<std::string> Album::ParseText(std::string_view text, bool* whole)
{
    std::vector<std::string> paths;
    if (whole)
        *whole = true;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        const std::size_t open = line.find('"');
        if (open != std::string_view::npos) {
            const std::size_t close = line.find('"', open + 1);
            if (close != std::string_view::npos && close > open + 1)
                paths.emplace_back(line.substr(open + 1, close - open - 1));
            else if (whole)
                *whole = false;
        } else if (whole && line.find_first_not_of(" \t") != std::string_view::npos) {
            // Neither blank nor a quoted path: not a line of an album (a block of zeros a crash
            // left, a line cut off). The lines after it are still read.
            *whole = false;
        }
        // CR LF is one line end.
        start = end + ((end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ? 2 : 1);
    }
    return paths;
}

std::string Album::FormatText(const std::vector<std::string>& paths)
{
    std::string text;
    for (const std::string& path : paths)
        text += "\"" + path + "\"\r\n";
    return text;
}

void Album::SetFileName(const std::string& fileName)
{
    if (!m_fileName.empty())
        Save();
    m_fileName = fileName;
    m_defaultSource.clear();
    m_defaultPaths.clear();
}

bool Album::Load()
{
    m_defaultSource.clear();
    m_defaultPaths.clear();
    return LoadFrom(m_fileName);
}

bool Album::LoadDefault(const std::string& source)
{
    m_defaultSource.clear();
    m_defaultPaths.clear();
    if (!LoadFrom(source))
        return false;
    m_defaultSource = source;
    for (int i = 0; i < m_paths.Count(); ++i)
        m_defaultPaths.push_back(m_paths.Get(i));
    return true;
}

bool Album::LoadFrom(const std::string& fileName)
{
    std::string text;
    if (fileName.empty()) {
        m_paths.Clear();
        MarkUnchanged();
        return false;
    }
    const GFileName file(fileName.c_str());
    if (!ReadAlbumFile(fileName, text)) {
        m_paths.Clear();
        MarkUnchanged();
        const GStoreRead how = GStoreReadOfUnopened(file);
        // An album of the user's that is there but cannot be read is kept, never written over (a
        // default album elsewhere is only ever read).
        if (how == GStoreRead::Unreadable && fileName == m_fileName)
            GNoteStoreRead(file, how);
        else
            ShowAlbumError(kAlbumReadErrorId, fileName);
        return false;
    }
    // Every entry stays, the reachable and the unreachable: a picture on a disk that is away today
    // is still the album's.
    bool whole = true;
    m_paths.Assign(ParseText(text, &whole));
    MarkUnchanged();
    if (fileName == m_fileName)
        GNoteStoreRead(file, whole ? GStoreRead::Whole : GStoreRead::Damaged);
    return true;
}

bool Album::Save()
{
    if (m_fileName.empty() || m_fileName.size() < 4)
        return true;
    if (lwplatform::FoldCase(m_fileName.substr(m_fileName.size() - 4)) != ".vml" || AlbumIsFolder(m_fileName))
        return true;
    if (!Modified())
        return true;
    std::vector<std::string> all;
    for (int i = 0; i < m_paths.Count(); ++i)
        all.push_back(m_paths.Get(i));
    if (!m_defaultSource.empty()) {
        // A default album unchanged stays where it lies; a changed one becomes the user's own.
        if (all == m_defaultPaths) {
            MarkUnchanged();
            return true;
        }
        AlbumMakeFoldersOf(m_fileName);
    }
    // Written to a temporary beside the album, which then replaces it.
    const std::string text = FormatText(all);
    GSaveFile out;
    if (out.Open(GFileName(m_fileName.c_str())) && !text.empty())
        out.Write(text.data(), static_cast<std::int32_t>(text.size()));
    if (!out.Commit()) {
        ShowAlbumError(kAlbumWriteErrorId, m_fileName);
        return false;
    }
    m_defaultSource.clear();
    m_defaultPaths.clear();
    MarkUnchanged();
    return true;
}
