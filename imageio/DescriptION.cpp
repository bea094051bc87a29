/*
 * Keeps the file descriptions of one folder at a time in memory, as two parallel lists in which a
 * name and its description share an index. Naming a path in another folder empties both lists and
 * loads that folder's file. An edit first reloads the file if its stamp on disk has changed, then
 * alters the lists and writes the whole file anew. How well the last read went is noted with the
 * store functions, and saving depends on it. When saving fails the folder is forgotten, so the
 * next call loads again.
 */
#include "imageio/DescriptION.h"

#include "libs/GCL/GSaveFile.h"
#include "libs/GCL/GStoreFile.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

#include <vector>

namespace {

// Not owned here: nothing in this code deletes it, and it is null until one is set.
DescriptION* g_current = nullptr;

// Removes leading blanks and control characters.
std::string_view TrimLeft(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && static_cast<unsigned char>(text[at]) <= ' ')
        ++at;
    return text.substr(at);
}

// Adds exactly one item to each list whatever the line holds, which keeps their indexes in step.
// The line "my cat.jpg" Asleep, with its quotes, gives the name my cat.jpg and the description
// Asleep. A line without a blank, or with an unclosed quote, gets an empty name and its text
// becomes the description.
void ParseLine(std::string_view line, TStrings& names, TStrings& descriptions)
{
    std::string_view name;
    std::string_view rest = line;
    if (!line.empty() && line[0] == '"') {
        rest = line.substr(1);
        const std::size_t quote = rest.find('"');
        if (quote != std::string_view::npos) {
            name = rest.substr(0, quote);
            rest = rest.substr(quote + 1);
        }
    } else {
        const std::size_t blank = line.find(' ');
        if (blank != std::string_view::npos) {
            name = line.substr(0, blank);
            rest = line.substr(blank + 1);
        }
    }
    names.Add(AnsiString(std::string(name)));
    descriptions.Add(AnsiString(std::string(TrimLeft(rest))));
}

// What tells one state of the file on disk from another; a file whose attributes cannot be read
// keeps the zeros and counts as not existing.
struct FileStamp {
    bool exists = false;
    std::uint64_t writeTime = 0;
    std::uint64_t size = 0;
};

FileStamp StampOf(const AnsiString& path)
{
    FileStamp stamp;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return stamp;
    stamp.exists = true;
    stamp.writeTime = (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
    stamp.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    return stamp;
}

} // namespace

DescriptION::DescriptION() : m_names(std::make_unique<TStringList>()), m_descriptions(std::make_unique<TStringList>())
{
}

DescriptION::~DescriptION() = default;

// Appends to the lists without clearing them, so Load() empties them first. The answer is false if
// some line was skipped for a NUL byte, though the other lines are still added.
bool DescriptION::Parse(std::string_view text, TStrings& names, TStrings& descriptions)
{
    bool whole = true;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // An empty line holds no entry; a line with a NUL byte (a block of zeros a crash left)
        // holds none either, and the lines after it are read.
        if (line.find('\0') != std::string_view::npos)
            whole = false;
        else if (end > start)
            ParseLine(line, names, descriptions);
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return whole;
}

std::string DescriptION::Format(const TStrings& names, const TStrings& descriptions)
{
    std::string text;
    for (int i = 0; i < names.Count(); ++i) {
        const AnsiString name = names.Get(i);
        // ParseLine ends an unquoted name at its first blank, so a name holding one must be quoted
        // to be read back whole.
        if (name.str().find(' ') != std::string::npos)
            text += '"' + name.str() + '"';
        else
            text += name.str();
        text += ' ';
        text += descriptions.Get(i).str();
        text += "\r\n";
    }
    return text;
}

AnsiString DescriptION::OneLine(const AnsiString& text)
{
    std::string line = text.str();
    for (char& c : line) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    // The limit counts bytes, not characters. If it falls on the third byte of a three-byte UTF-8
    // character, the cut moves back two bytes and the whole character goes.
    if (line.size() > static_cast<std::size_t>(MaxDescription)) {
        std::size_t cut = MaxDescription;
        // Back to the first byte of the character the limit falls in.
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        line.resize(cut);
    }
    return AnsiString(std::move(line));
}

// True means the folder changed, not that its file could be read. For the same folder the disk is
// not looked at; the editing methods call Refresh() for that.
bool DescriptION::SetFolder(const AnsiString& folder)
{
    if (folder.str() == m_folder.str())
        return false;
    m_folder = folder;
    Load();
    return true;
}

bool DescriptION::ReadFile()
{
    // The stamp is taken before the contents are read, so a write that comes in between leaves a
    // differing stamp and Refresh() reads again.
    const FileStamp stamp = StampOf(FilePath());
    m_existed = stamp.exists;
    m_writeTime = stamp.writeTime;
    m_size = stamp.size;
    const GFileName file(FilePath().c_str());
    if (!stamp.exists) {
        GNoteStoreRead(file, GStoreRead::Missing);
        return false;
    }
    std::unique_ptr<GFileStream> stream;
    if (stamp.size <= static_cast<std::uint64_t>(MaxFileBytes))
        stream = OpenFileStream(file, 0, 0);
    if (!stream) {
        // Larger than any description file, or it cannot be opened: kept (GStoreFile).
        const bool unreadable = stamp.size > static_cast<std::uint64_t>(MaxFileBytes) ||
                                GStoreReadOfUnopened(file) == GStoreRead::Unreadable;
        GNoteStoreRead(file, unreadable ? GStoreRead::Unreadable : GStoreRead::Missing);
        return false;
    }
    std::string text(static_cast<std::size_t>(stamp.size), '\0');
    const std::int32_t read = text.empty() ? 0 : stream->Read(text.data(), static_cast<std::int32_t>(text.size()));
    // Fewer bytes than the stamp promised count as unreadable, and nothing is parsed from the
    // partial text.
    if (read < 0 || static_cast<std::size_t>(read) != text.size()) {
        GNoteStoreRead(file, GStoreRead::Unreadable);
        return false;
    }
    GNoteStoreRead(file, Parse(text, *m_names, *m_descriptions) ? GStoreRead::Whole : GStoreRead::Damaged);
    return true;
}

bool DescriptION::Load()
{
    m_names->Clear();
    m_descriptions->Clear();
    return ReadFile();
}

void DescriptION::Refresh()
{
    const FileStamp stamp = StampOf(FilePath());
    if (stamp.exists != m_existed || stamp.writeTime != m_writeTime || stamp.size != m_size)
        Load();
}

bool DescriptION::Save()
{
    if (m_folder.IsEmpty())
        return false;
    // A file that exists but could not be read whole is never replaced by what little is known:
    // it is set aside first (GStoreFile), or, when that fails, nothing is written.
    const AnsiString path = FilePath();
    bool ok = true;
    // With no entries left the file is deleted rather than written empty, and one already missing
    // counts as success.
    if (m_names->Count() == 0) {
        const GFileName target(path.c_str());
        if (GStoreNotWhole(target))
            ok = GPrepareStoreWrite(target);
        else
            ok = !StampOf(path).exists || ::DeleteFileA(path.c_str());
    } else {
        const GFileName target(path.c_str());
        GSaveFile stream;
        const std::string text = Format(*m_names, *m_descriptions);
        ok = stream.Open(target);
        if (ok && !text.empty())
            stream.Write(text.data(), static_cast<std::int32_t>(text.size()));
        ok = ok && stream.Commit();
        if (ok) {
            const DWORD attributes = ::GetFileAttributesA(path.c_str());
            // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is taken out before the hidden
            // attribute is added. A failure here does not fail the save.
            if (attributes != INVALID_FILE_ATTRIBUTES)
                ::SetFileAttributesA(path.c_str(), (attributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_HIDDEN);
        }
    }
    if (!ok) {
        // The next call reads the folder again, so memory matches the disk.
        m_folder = AnsiString();
        return false;
    }
    // The stamp of the file just written is kept, otherwise Refresh() would take this save for a
    // change from outside and load again.
    const FileStamp stamp = StampOf(path);
    m_existed = stamp.exists;
    m_writeTime = stamp.writeTime;
    m_size = stamp.size;
    return true;
}

// An exact match anywhere wins over one differing in case: with A.JPG at 0 and a.jpg at 1, looking
// for a.jpg gives 1. Among equal names the first is found.
int DescriptION::Find(const AnsiString& name) const
{
    const int count = m_names->Count();
    for (int i = 0; i < count; ++i) {
        if (m_names->Get(i).str() == name.str())
            return i;
    }
    for (int i = 0; i < count; ++i) {
        if (lwplatform::EqualsNoCase(m_names->Get(i).str(), name.str()))
            return i;
    }
    return -1;
}

// Answers from memory while the folder stays the same. An empty result means either no entry or an
// empty description.
AnsiString DescriptION::GetDescription(const AnsiString& path)
{
    SetFolder(ExtractFilePath(path));
    const int index = Find(ExtractFileName(path));
    return index < 0 ? AnsiString() : m_descriptions->Get(index);
}

bool DescriptION::SetDescription(const AnsiString& path, const AnsiString& text)
{
    SetFolder(ExtractFilePath(path));
    // Save() rewrites the whole file from the lists, so entries added on disk since the last load
    // must be taken in first. The index is looked up only afterwards, as a reload may shift it.
    Refresh();
    const AnsiString line = OneLine(text);
    const int index = Find(ExtractFileName(path));
    if (index < 0) {
        m_names->Add(ExtractFileName(path));
        m_descriptions->Add(line);
    } else {
        m_descriptions->Put(index, line);
    }
    return Save();
}

bool DescriptION::MoveEntry(const AnsiString& oldPath, const AnsiString& newPath)
{
    SetFolder(ExtractFilePath(oldPath));
    Refresh();
    const int index = Find(ExtractFileName(oldPath));
    if (index < 0)
        return false;
    const AnsiString description = m_descriptions->Get(index);
    m_names->Delete(index);
    m_descriptions->Delete(index);
    // The removal is saved before SetDescription(), which clears the lists if the new path lies in
    // another folder; the removal would then never reach the disk. The description was copied out
    // earlier for the same reason.
    const bool removed = Save();
    const bool stored = SetDescription(newPath, description);
    return removed && stored;
}

bool DescriptION::DeleteEntry(const AnsiString& path)
{
    SetFolder(ExtractFilePath(path));
    Refresh();
    const int index = Find(ExtractFileName(path));
    if (index < 0)
        return false;
    m_names->Delete(index);
    m_descriptions->Delete(index);
    return Save();
}

// Hands back the previous pointer so that a caller can restore it later.
DescriptION* SetCurrentDescriptION(DescriptION* service)
{
    DescriptION* before = g_current;
    g_current = service;
    return before;
}

DescriptION* GetCurrentDescriptION()
{
    return g_current;
}
