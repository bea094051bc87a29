// Albums: named collections of picture files from any folders, stored as ".vml" files of quoted
// paths. The paths are kept sorted without regard to letter case and each path at most once (two
// case variants of one path are one entry); paths keep the spelling they were given.
//
// An album file is UTF-8 text, one picture a line: a double quote, the full Windows-form path, a
// double quote, CR LF. An album keeps every path it holds whether or not the file can be reached
// today (a disk that is not mounted, a picture moved away for a while): an entry goes only when the
// user removes it. The file is written only when the list changed since it was read or written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The sorted path list of an album.
class AlbumPaths {
public:
    int Count() const { return static_cast<int>(m_paths.size()); }
    // The path at an index; empty out of range.
    const std::string& Get(int index) const;
    const std::string& operator[](int index) const { return Get(index); }
    // Adds a path at its sorted place; a path already held (in any case) is not added again.
    // Returns the index of the path.
    int Add(const std::string& path);
    // The index of the path compared without case; -1 when it is not held.
    int IndexOf(std::string_view path) const;
    void Delete(int index);
    void Clear();
    // Replaces the list by the given paths (sorted, duplicates dropped).
    void Assign(const std::vector<std::string>& paths);
    // Grows with every change of the list (an entry added or deleted, the list cleared).
    unsigned long long ChangeCount() const { return m_changes; }
    // Brackets a batch of changes (kept for the callers' symmetry; the list is always sorted).
    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate()
    {
        if (m_updateCount > 0)
            --m_updateCount;
    }
    int UpdateCount() const { return m_updateCount; }

private:
    // The first index whose path does not sort before the given one.
    std::size_t LowerBound(const std::string& folded) const;

    struct Entry {
        std::string path;
        std::string folded;
    };
    std::vector<Entry> m_entries;
    std::vector<std::string> m_paths;
    int m_updateCount = 0;
    unsigned long long m_changes = 0;
};

class Album {
public:
    Album() = default;
    // Does not save.
    ~Album() = default;
    Album(const Album&) = delete;
    Album& operator=(const Album&) = delete;

    const std::string& FileName() const { return m_fileName; }
    // Saves the album in use (when its name is not empty and its list changed), then takes the new
    // name; the paths stay as they are until Load.
    void SetFileName(const std::string& fileName);
    // The album's file was renamed: takes the new name without saving.
    void FileRenamed(const std::string& fileName) { m_fileName = fileName; }
    // Replaces the paths by those of the album file, reachable or not. A missing file leaves the
    // album empty and shows an error box naming it; false then. A file that is there but cannot be
    // read, or holds lines that are not an album's, is never written over: the user is told once,
    // the album holds what could be read, and its next save first sets the file aside (GStoreFile).
    bool Load();
    // As Load, but the paths come from a default album at `source` (read only, somewhere else)
    // while the album keeps its own name: Save writes the file under its name, making the folders
    // up to it, only once the paths differ from those read.
    bool LoadDefault(const std::string& source);
    // Writes every path to the album file through a temporary file that replaces it, when the list
    // changed since it was read or last written. Nothing is written for an unchanged list, an empty
    // name, a name not ending in ".vml" (any case) or the name of a folder (true: nothing to do). A
    // failed write keeps the old file and the list changed, and shows an error box naming the
    // album; false then.
    bool Save();
    // Whether the list changed since it was read or last written.
    bool Modified() const { return m_paths.ChangeCount() != m_savedChanges; }

    AlbumPaths* Paths() { return &m_paths; }
    const AlbumPaths* Paths() const { return &m_paths; }

    // The path of each line of an album file's text: what stands between the first two double
    // quotes of the line (a line with fewer than two quotes gives nothing, nor does an empty path).
    // Lines end at CR, LF or CR LF. Existence is not checked. `whole` (when given) becomes false
    // when a line is neither blank nor a quoted path: the paths of the other lines are still given.
    static std::vector<std::string> ParseText(std::string_view text, bool* whole = nullptr);
    // The file text of the paths: each quoted and followed by CR LF.
    static std::string FormatText(const std::vector<std::string>& paths);

private:
    bool LoadFrom(const std::string& fileName);

    // The list as read or last written: the change count of the paths then.
    void MarkUnchanged() { m_savedChanges = m_paths.ChangeCount(); }

    std::string m_fileName;
    AlbumPaths m_paths;
    unsigned long long m_savedChanges = 0;
    // The default album the paths were read from (empty: the album's own file) and its paths.
    std::string m_defaultSource;
    std::vector<std::string> m_defaultPaths;
};
