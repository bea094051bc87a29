// DescriptION: the descriptions of one folder's files, kept in the folder's hidden text file
// "descript.ion", one entry a line: the name, a blank and the description, or a name with blanks
// in double quotes, a blank and the description. The service holds the entries of one folder at a
// time and writes the whole file back after every change.
//
// The file comes from elsewhere: at most MaxFileBytes are read, and a file that exists but cannot
// be read whole (unreadable, too large, a line holding NUL bytes) is told once and never
// overwritten: its next write sets it aside first (GStoreFile). A change first reads the file again
// when another program changed it since it was read, so its edits are kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/vcl/AnsiString.h"
#include "platform/vcl/Classes.h"

class DescriptION {
public:
    static constexpr const char* FileName = "descript.ion";
    static constexpr int MaxDescription = 3800;
    static constexpr std::int64_t MaxFileBytes = std::int64_t{16} << 20;

    DescriptION();
    DescriptION(const DescriptION&) = delete;
    DescriptION& operator=(const DescriptION&) = delete;
    ~DescriptION();

    // False when folder is the current folder (byte for byte); otherwise it becomes the current
    // folder, its file is read and the answer is true.
    bool SetFolder(const AnsiString& folder);
    // Reads the current folder's file: false (and no entries) when it does not exist or cannot
    // be read.
    bool Load();
    // Writes the entries (removes the file when there are none) through a temporary file, and
    // marks the file hidden. False without a current folder or when the write fails; the old
    // file then stays, and the folder is read again by the next call.
    bool Save();

    // The description of the path's file, empty without one.
    AnsiString GetDescription(const AnsiString& path);
    // Stores the text, made one line and cut to MaxDescription bytes at a character boundary, for
    // the path's file (a new entry goes to the end); the answer is that of Save.
    bool SetDescription(const AnsiString& path, const AnsiString& text);
    // Moves the entry to the new path (another name or folder): false without an entry or when
    // either file could not be written.
    bool MoveEntry(const AnsiString& oldPath, const AnsiString& newPath);
    // Removes the entry: false without one; otherwise the answer of Save.
    bool DeleteEntry(const AnsiString& path);

    int Count() const { return m_names->Count(); }
    const AnsiString& GetFolder() const { return m_folder; }

    // The entries of a file's text, appended to the two lists in file order. False when a line
    // was left out as damaged (it holds a NUL byte); the lines after it are read.
    static bool Parse(std::string_view text, TStrings& names, TStrings& descriptions);
    // The text of the entries, each line ended by CR LF.
    static std::string Format(const TStrings& names, const TStrings& descriptions);
    // The text as one line (CR and LF become blanks) of at most MaxDescription bytes.
    static AnsiString OneLine(const AnsiString& text);

private:
    // The entry of the name: an exact match first, else the first without regard to case; -1.
    int Find(const AnsiString& name) const;
    // Before a change: reads the file again when it changed since it was read.
    void Refresh();
    bool ReadFile();
    AnsiString FilePath() const { return m_folder + FileName; }

    AnsiString m_folder;
    std::unique_ptr<TStringList> m_names;
    std::unique_ptr<TStringList> m_descriptions;
    // The file as it was read: whether it existed, its write time and size.
    bool m_existed = false;
    std::uint64_t m_writeTime = 0;
    std::uint64_t m_size = 0;
};

// The image browser's description store while a browser exists (set by the browser after
// construction, cleared before deletion); null otherwise. Returns the one set before.
DescriptION* SetCurrentDescriptION(DescriptION* service);
DescriptION* GetCurrentDescriptION();
