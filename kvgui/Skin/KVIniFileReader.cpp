/*
 * Parses INI text into sections of keys, answers lookups, applies changes and writes the result
 * back to the file. A load feeds lines, with included files expanded in place, to the parser,
 * which numbers them and appends keys to the current section; afterwards sections and keys are
 * sorted by folded name so that lookups can use binary search. Line numbers carry the file order
 * that sorting loses: writes keep them up to date, and Save rebuilds the text from them. GetString
 * remembers the last section by index, so code that reorders or removes sections must forget it.
 * Key enumeration also keeps a position between calls.
 */
#include "kvgui/Skin/KVIniFileReader.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinReplace.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string_view>
#include <unordered_map>

namespace {

// One read line: at most this many characters, its LF included; longer lines come in pieces.
constexpr std::size_t kMaxLine = 10239;
constexpr int kMaxIncludeDepth = 5;
constexpr int kReservedSections = 20;
constexpr int kReservedKeys = 20;
// One more than kMaxLine, so a value taken from a read line fits whole with its NUL.
constexpr int kNumberBufferSize = 10240;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Only ASCII letters change, whatever the locale. Bytes are unsigned, so those from 0x80 on sort
// after ASCII.
unsigned char Fold(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

// Names compared with A to Z folded to a to z, as unsigned bytes.
int CompareFolded(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = Fold(a[i]);
        const unsigned char cb = Fold(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Sorting and binary search both depend on this order; a search with another comparison would miss
// names that are present.
bool LessFolded(std::string_view a, std::string_view b)
{
    return CompareFolded(a, b) < 0;
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A section name as a header line gives it: every "[" dropped, cut before the first "]" or LF.
std::string CleanSectionName(std::string_view text)
{
    std::string name;
    // For example, "[a[b]c]" gives "ab". Blanks are kept as part of the name.
    for (char c : text) {
        if (c == ']' || c == '\n')
            break;
        if (c != '[')
            name += c;
    }
    return name;
}

// At most capacity - 1 characters and a NUL; the number of characters copied.
int CopyBounded(std::string_view text, char* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return 0;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
    if (n > 0)
        std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// A stored value as the getters answer it: an enclosing pair of double quotes removed.
std::string_view Unquoted(std::string_view value)
{
    // Only one pair goes, so inner quotes stay. The size test keeps a lone quote from counting as
    // both ends; that value is answered as empty.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    if (value == "\"")
        return value.substr(0, 0);
    return value;
}

// The name of an include line ("$include<name>" with every blank, CR and LF removed, the directive
// in any case), or false when the line is none.
bool IncludeName(std::string_view line, std::string& name)
{
    std::string probe;
    for (char c : line)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            probe += c;
    // Blanks vanish from the file name as well: "$Include < my skin.ini >" names "myskin.ini".
    // Text after the ">" is ignored.
    static constexpr std::string_view kDirective = "$include<";
    if (probe.size() <= kDirective.size())
        return false;
    for (std::size_t i = 0; i < kDirective.size(); ++i)
        if (Fold(probe[i]) != static_cast<unsigned char>(kDirective[i]))
            return false;
    const std::size_t close = probe.find('>', kDirective.size());
    if (close == std::string::npos)
        return false;
    name = probe.substr(kDirective.size(), close - kDirective.size());
    return true;
}

// The drive and folder of a Windows path (everything up to its last separator, or its drive).
std::string DriveAndFolder(const std::string& path)
{
    // "C:\skins\a.ini" gives "C:\skins\", "C:a.ini" gives "C:" and "a.ini" gives an empty string.
    // The separator is kept, so callers can append a file name directly.
    const std::size_t cut = path.find_last_of("\\/");
    if (cut != std::string::npos)
        return path.substr(0, cut + 1);
    if (path.size() >= 2 && path[1] == ':')
        return path.substr(0, 2);
    return {};
}

// The file's bytes (at most limit of them) with CR LF read as LF, as a text-mode read gives them.
bool ReadTextFile(const std::string& path, std::size_t limit, std::string& text)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The bytes the file has when it is opened, at most limit of them.
    LARGE_INTEGER size{};
    // If the size cannot be read, or is 0, the file counts as empty and the call still succeeds.
    const std::size_t wanted = GetFileSizeEx(file, &size) && size.QuadPart > 0
                                   ? static_cast<std::size_t>(std::min<std::uint64_t>(size.QuadPart, limit))
                                   : 0;
    std::string raw(wanted, '\0');
    std::size_t done = 0;
    // ReadFile may deliver less than was asked, so the loop goes on until it has the wanted bytes,
    // a read fails or the file ends. What was read up to then is used.
    while (done < wanted) {
        DWORD got = 0;
        const DWORD step = static_cast<DWORD>(std::min<std::size_t>(wanted - done, 1u << 20));
        if (!ReadFile(file, raw.data() + done, step, &got, nullptr) || got == 0)
            break;
        done += got;
    }
    raw.resize(done);
    CloseHandle(file);
    text.clear();
    text.reserve(raw.size());
    // Only a CR directly before an LF is dropped; a lone CR stays in the text.
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            text += raw[i];
    return true;
}

} // namespace

// Turns lines into sections and keys. Keys go to the current section; a header names the current
// section (an exact repeat of an earlier header continues that section).
class CKVIniFileReader::Parser {
public:
    explicit Parser(std::vector<IniSection>& sections) : m_sections(sections) {}

    void Line(std::string_view line)
    {
        // Skipped lines count too, so gaps between stored entries survive as gaps in their
        // numbers. Lines of included files share this one count.
        const int number = ++m_lineNumber;
        std::size_t first = 0;
        while (first < line.size() && IsBlank(line[first]))
            ++first;
        const char c = first < line.size() ? line[first] : '\0';
        if (c == '\n' || c == '#' || c == ';' || (c == '/' && first + 1 < line.size() && line[first + 1] == '/'))
            return;
        // Without a "]" after the bracket the line is no header and is taken as a key line.
        if (c == '[' && line.find(']', first + 1) != std::string_view::npos) {
            Header(CleanSectionName(line), number);
            return;
        }
        // Keys that come before the first header belong to no section and are dropped.
        if (!line.empty() && m_current >= 0)
            KeyLine(line, number);
    }

private:
    void Header(std::string name, int number)
    {
        // The match is exact, so "[Main]" and "[main]" become two sections, although FindSection
        // treats the names as equal and finds the one that came first.
        auto found = m_byName.find(name);
        if (found != m_byName.end()) {
            m_current = found->second;
            return;
        }
        IniSection section;
        section.keys.reserve(kReservedKeys);
        section.name = name;
        section.line = number;
        // An index rather than a pointer, because the vector may move its sections as it grows. It
        // holds during parsing since sorting waits until the last line is in.
        m_current = static_cast<int>(m_sections.size());
        m_sections.push_back(std::move(section));
        m_byName.emplace(std::move(name), m_current);
    }

    void KeyLine(std::string_view line, int number)
    {
        const std::string_view content = line.substr(0, line.find('\n'));
        const std::size_t equals = line.find('=');
        std::string_view key;
        std::string_view value;
        // The first "=" divides the line: "a = b = c" gives the key "a" and the value "b = c".
        // Quotes stay in the stored value so that Save can write them back.
        if (equals != std::string_view::npos) {
            if (equals >= kMaxLine - 1)
                return;
            key = TrimBlanks(content.substr(0, equals));
            value = TrimBlanks(content.substr(equals + 1));
        } else {
            // A piece of full length without "=" is not stored.
            if (line.size() >= kMaxLine)
                return;
            // A bare word is its own value, so "flag" is stored as flag=flag.
            key = value = TrimBlanks(content);
        }
        m_sections[static_cast<std::size_t>(m_current)].keys.push_back({std::string(key), std::string(value), number});
    }

    std::vector<IniSection>& m_sections;
    std::unordered_map<std::string, int> m_byName;
    int m_current = -1;
    int m_lineNumber = 0;
};

// Reads the top file and its includes line by line into a parser. Every include path is opened
// once per load and keeps one read position: including a file that is being read starts it again
// from its beginning, and the interrupted reading goes on from wherever the file then stands.
class CKVIniFileReader::IncludeReader {
public:
    // Include names are resolved against the top file's folder at every depth, not against the
    // folder of the file that includes them.
    IncludeReader(const std::string& topPath, Parser& parser) : m_folder(DriveAndFolder(topPath)), m_parser(parser) {}

    void Read(std::string topText)
    {
        OpenFile top{std::move(topText), 0};
        Expand(top, 0);
    }

private:
    struct OpenFile {
        std::string text;
        std::size_t position;
    };

    void Expand(OpenFile& file, int depth)
    {
        std::string line;
        while (NextLine(file, line)) {
            std::string name;
            if (!IncludeName(line, name)) {
                m_parser.Line(line);
                continue;
            }
            // The top file has depth 0, so includes nest five levels deep and deeper ones are
            // skipped. This also ends files that include themselves.
            if (depth >= kMaxIncludeDepth)
                continue;
            OpenFile* included = Open(m_folder + name);
            if (!included)
                continue;
            // The position is shared with any outer reading of the same file. If an included file
            // holds line A, an include of itself and line B, A is read five times, but B once: the
            // deepest reading reaches the end, and the outer ones find nothing left.
            included->position = 0;
            Expand(*included, depth + 1);
        }
    }

    OpenFile* Open(const std::string& path)
    {
        auto found = m_open.find(path);
        if (found != m_open.end())
            return found->second.get();
        // A file that cannot be opened is remembered as such for the rest of the load.
        std::unique_ptr<OpenFile> file;
        std::string text;
        if (ReadTextFile(path, kMaxLoadedText, text))
            file = std::make_unique<OpenFile>(OpenFile{std::move(text), 0});
        OpenFile* result = file.get();
        // Storing pointers keeps an OpenFile at a fixed address while Expand holds references to
        // it and more files are added.
        m_open.emplace(path, std::move(file));
        return result;
    }

    // The next line of a file: up to and including its LF, at most kMaxLine characters, cut at a
    // NUL as a C string would be. False at the file's end or when the load has read its limit.
    bool NextLine(OpenFile& file, std::string& line)
    {
        if (file.position >= file.text.size() || m_budget == 0)
            return false;
        // The budget is shared by the top file and its includes, so repeated includes cannot make
        // a load grow without end.
        const std::size_t room = std::min({kMaxLine, file.text.size() - file.position, m_budget});
        const std::size_t lf = file.text.find('\n', file.position);
        const std::size_t length =
            lf != std::string::npos && lf - file.position < room ? lf - file.position + 1 : room;
        // With "ab\ncd" the first call takes "ab\n" and moves to 3; the second finds no LF and
        // takes "cd".
        line.assign(file.text, file.position, length);
        file.position += length;
        m_budget -= length;
        // The position has already passed the whole line, so the characters after a NUL are
        // skipped rather than read as another line.
        const std::size_t nul = line.find('\0');
        if (nul != std::string::npos)
            line.resize(nul);
        return true;
    }

    std::string m_folder;
    Parser& m_parser;
    std::map<std::string, std::unique_ptr<OpenFile>> m_open;
    std::size_t m_budget = kMaxLoadedText;
};

CKVIniFileReader::CKVIniFileReader()
{
    m_sections.reserve(kReservedSections);
}

CKVIniFileReader::~CKVIniFileReader() = default;

// Runs before anything is read, so a reload that fails leaves the reader not loaded instead of
// keeping its former contents.
void CKVIniFileReader::ResetForLoad()
{
    if (m_loaded) {
        Clear();
        m_loaded = false;
        m_path.clear();
    }
    m_currentSection = 0;
    ForgetRememberedSection();
}

void CKVIniFileReader::ForgetRememberedSection()
{
    m_rememberedSection.clear();
    m_hasRememberedSection = false;
}

bool CKVIniFileReader::LoadFromText(const char* text, int length)
{
    ResetForLoad();
    if (!text)
        return false;
    Parser parser(m_sections);
    std::string piece;
    for (std::int64_t i = 0; i <= length && text[i] != '\0'; ++i) {
        const char c = text[i];
        // A CR ends a line and is not stored. In CR LF text the LF then forms an empty line, which
        // stores nothing but adds to the line count.
        if (c == '\r') {
            parser.Line(piece);
            piece.clear();
            continue;
        }
        piece += c;
        // A line longer than a read line is taken in pieces, as a file's would be.
        if (c == '\n' || piece.size() == kMaxLine) {
            parser.Line(piece);
            piece.clear();
        }
    }
    SortAll();
    m_loaded = true;
    return true;
}

bool CKVIniFileReader::LoadFile(const char* path)
{
    ResetForLoad();
    m_path = path ? path : "";
    std::string text;
    // A failed load also clears the path, so Save then has nowhere to write and returns false.
    if (!path || !ReadTextFile(m_path, kMaxLoadedText, text)) {
        m_path.clear();
        return false;
    }
    Parser parser(m_sections);
    IncludeReader(m_path, parser).Read(std::move(text));
    SortAll();
    m_loaded = true;
    return true;
}

void CKVIniFileReader::SortAll()
{
    // The stable sorts keep equal names in file order, and the searches return the first match, so
    // the first of several duplicate keys answers.
    SortSections();
    for (IniSection& section : m_sections)
        std::stable_sort(section.keys.begin(), section.keys.end(),
                         [](const IniKey& a, const IniKey& b) { return LessFolded(a.name, b.name); });
}

void CKVIniFileReader::SortSections()
{
    std::stable_sort(m_sections.begin(), m_sections.end(),
                     [](const IniSection& a, const IniSection& b) { return LessFolded(a.name, b.name); });
}

bool CKVIniFileReader::IsLoaded() const
{
    return m_loaded;
}

const char* CKVIniFileReader::GetPath() const
{
    return m_loaded ? m_path.c_str() : nullptr;
}

int CKVIniFileReader::FindSection(const char* section) const
{
    if (!section)
        return -1;
    const std::string_view name(section);
    // Finds the first section not below the name; that one still has to be compared, since it may
    // be a larger name.
    auto it = std::lower_bound(m_sections.begin(), m_sections.end(), name,
                               [](const IniSection& s, std::string_view n) { return LessFolded(s.name, n); });
    if (it == m_sections.end() || CompareFolded(it->name, name) != 0)
        return -1;
    return static_cast<int>(it - m_sections.begin());
}

int CKVIniFileReader::FindKey(const IniSection& section, const char* key) const
{
    if (!key)
        return -1;
    const std::string_view name(key);
    auto it = std::lower_bound(section.keys.begin(), section.keys.end(), name,
                               [](const IniKey& k, std::string_view n) { return LessFolded(k.name, n); });
    if (it == section.keys.end() || CompareFolded(it->name, name) != 0)
        return -1;
    return static_cast<int>(it - section.keys.begin());
}

int CKVIniFileReader::FindSectionExactly(const char* section) const
{
    if (!section)
        return -1;
    // Unlike FindSection this accepts a name in brackets and compares case exactly, going through
    // the sections one by one.
    const std::string name = CleanSectionName(section);
    for (std::size_t i = 0; i < m_sections.size(); ++i)
        if (m_sections[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int CKVIniFileReader::GetString(const char* section, const char* key, const char* defaultText, char* buffer,
                                int capacity)
{
    const std::string_view fallback = defaultText ? defaultText : "";
    if (!m_loaded || !section)
        return CopyBounded(fallback, buffer, capacity);
    // The remembered name is compared exactly, so another spelling costs a new search but finds
    // the same section. A failed search leaves the remembered section as it was.
    if (!m_hasRememberedSection || m_rememberedSection != section) {
        const int found = FindSection(section);
        if (found < 0)
            return CopyBounded(fallback, buffer, capacity);
        m_currentSection = found;
        m_rememberedSection = section;
        m_hasRememberedSection = true;
    }
    const IniSection& current = m_sections[static_cast<std::size_t>(m_currentSection)];
    const int k = FindKey(current, key);
    if (k < 0)
        return CopyBounded(fallback, buffer, capacity);
    // A value that is too long is cut to capacity - 1 characters, and the count returned is that
    // of the characters copied.
    return CopyBounded(Unquoted(current.keys[static_cast<std::size_t>(k)].value), buffer, capacity);
}

int CKVIniFileReader::GetInt(const char* section, const char* key, int defaultValue)
{
    if (!m_loaded)
        return defaultValue;
    char text[kNumberBufferSize];
    // A missing key and an empty value both give the default, while text that does not start with
    // a number gives 0. "12px" gives 12.
    if (GetString(section, key, "", text, kNumberBufferSize) == 0)
        return defaultValue;
    // As a 32-bit strtol: out-of-range numbers stop at the nearest end of the range.
    const long long value = std::strtoll(text, nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Moves every header and key from the given line on, in all sections, to open or close a gap in
// the numbering.
void CKVIniFileReader::ShiftLines(int from, int by)
{
    for (IniSection& section : m_sections) {
        if (section.line >= from)
            section.line += by;
        for (IniKey& key : section.keys)
            if (key.line >= from)
                key.line += by;
    }
}

// Returns 1 when something changed and 0 otherwise. A null key deletes the section, and a null
// value deletes the key.
int CKVIniFileReader::WriteString(const char* section, const char* key, const char* value)
{
    if (!section)
        return 0;
    const int s = FindSection(section);
    if (s < 0) {
        if (!key || !value)
            return 0;
        int lastKeyLine = -1;
        for (const IniSection& existing : m_sections)
            for (const IniKey& k : existing.keys)
                lastKeyLine = std::max(lastKeyLine, k.line);
        IniSection added;
        added.keys.reserve(kReservedKeys);
        added.name = CleanSectionName(section);
        added.line = lastKeyLine + 2;
        added.keys.push_back({key, value, lastKeyLine + 3});
        m_sections.push_back(std::move(added));
        SortSections();
        // Sorting may have moved the section that the remembered index stands for.
        ForgetRememberedSection();
        m_modified = true;
        return 1;
    }
    IniSection& target = m_sections[static_cast<std::size_t>(s)];
    if (!key) {
        int last = target.line;
        for (const IniKey& k : target.keys)
            last = std::max(last, k.line);
        const int span = last - target.line + 1;
        m_sections.erase(m_sections.begin() + s);
        ShiftLines(last + 1, -span);
        ForgetRememberedSection();
        m_modified = true;
        return 1;
    }
    const int k = FindKey(target, key);
    if (k < 0) {
        if (!value)
            return 0;
        int line = target.line + 1;
        for (const IniKey& existing : target.keys)
            line = std::max(line, existing.line + 1);
        // Room is made before the key is added, or the new key would be shifted as well. With a
        // header on 4 and keys on 5 and 6, the new key gets 7 and whatever stood on 7 moves to 8.
        ShiftLines(line, 1);
        target.keys.push_back({key, value, line});
        // Only the keys inside this section are reordered, so the remembered section index stays
        // valid.
        std::stable_sort(target.keys.begin(), target.keys.end(),
                         [](const IniKey& a, const IniKey& b) { return LessFolded(a.name, b.name); });
        m_modified = true;
        return 1;
    }
    if (!value) {
        // The number is read before the erase destroys the key. Of duplicate keys only the first
        // goes, and the next one answers from then on.
        const int line = target.keys[static_cast<std::size_t>(k)].line;
        target.keys.erase(target.keys.begin() + k);
        ShiftLines(line + 1, -1);
        m_modified = true;
        return 1;
    }
    // The value is stored as given, without trimming or quoting, and the key keeps its line.
    target.keys[static_cast<std::size_t>(k)].value = value;
    m_modified = true;
    return 1;
}

int CKVIniFileReader::GetSectionNames(char* buffer, int capacity) const
{
    if (!buffer || capacity <= 0)
        return 0;
    // The zeroed buffer supplies the NUL after each name and the one that closes the list.
    std::memset(buffer, 0, static_cast<std::size_t>(capacity));
    std::vector<const IniSection*> inFileOrder;
    for (const IniSection& section : m_sections)
        inFileOrder.push_back(&section);
    std::stable_sort(inFileOrder.begin(), inFileOrder.end(),
                     [](const IniSection* a, const IniSection* b) { return a->line < b->line; });
    std::size_t used = 0;
    for (const IniSection* section : inFileOrder) {
        // The name, its NUL and the list's closing NUL must fit.
        if (used + section->name.size() + 2 > static_cast<std::size_t>(capacity))
            return std::max(capacity - 2, 0);
        std::memcpy(buffer + used, section->name.data(), section->name.size());
        used += section->name.size() + 1;
    }
    return static_cast<int>(used);
}

int CKVIniFileReader::GetSection(const char* section, char* buffer, int capacity) const
{
    const int s = FindSection(section);
    if (s < 0 || !buffer || capacity <= 0)
        return 0;
    const IniSection& found = m_sections[static_cast<std::size_t>(s)];
    std::size_t needed = 0;
    for (const IniKey& key : found.keys)
        needed += key.name.size() + key.value.size() + 2;
    // A capacity equal to the sum is still too small, since the closing NUL is not in it: a=1 and
    // bb=2 need 4 + 5 = 9 and so a capacity of 10. The buffer is not touched when the entries do
    // not fit.
    if (needed >= static_cast<std::size_t>(capacity))
        return capacity - 2;
    char* out = buffer;
    // Entries come out in name order, not in file order.
    for (const IniKey& key : found.keys) {
        const std::string_view value = Unquoted(key.value);
        std::memcpy(out, key.name.data(), key.name.size());
        out += key.name.size();
        *out++ = '=';
        if (!value.empty())
            std::memcpy(out, value.data(), value.size());
        out += value.size();
        *out++ = '\0';
    }
    *out = '\0';
    return static_cast<int>(needed);
}

bool CKVIniFileReader::WriteSection(const char* section, const char* entries)
{
    if (!entries)
        return false;
    // The list has the layout that GetSection writes: entries ended by a NUL each, and an empty
    // one at the end. Keys of the section that the list does not name stay.
    for (const char* entry = entries; *entry; entry += std::strlen(entry) + 1) {
        const std::string_view text(entry);
        const std::size_t equals = text.find('=');
        const std::string key(text.substr(0, equals));
        // An entry without "=" becomes its own value, as it does when a file is parsed.
        const std::string value(equals == std::string_view::npos ? text : text.substr(equals + 1));
        // Stops at the first failure; the entries written before it remain.
        if (WriteString(section, key.c_str(), value.c_str()) == 0)
            return false;
    }
    return true;
}

bool CKVIniFileReader::Merge(const CKVIniFileReader* other)
{
    if (!other)
        return true;
    struct Entry {
        std::string section;
        std::string key;
        std::string value;
    };
    // Taken first: writing may reorder this reader, which may be the other one.
    std::vector<Entry> entries;
    // Values are taken as stored, quotes included, and replace those already here. A section
    // without keys is not carried over.
    for (const IniSection& section : other->m_sections)
        for (const IniKey& key : section.keys)
            entries.push_back({section.name, key.name, key.value});
    for (const Entry& entry : entries)
        WriteString(entry.section.c_str(), entry.key.c_str(), entry.value.c_str());
    return true;
}

bool CKVIniFileReader::CopyKey(int keyIndex, int sectionIndex, char* key, int keyCapacity, char* value,
                               int valueCapacity) const
{
    // The indexes are not checked, so callers pass only ones they have tested. The value keeps its
    // quotes, unlike the one GetString gives.
    const IniKey& found = m_sections[static_cast<std::size_t>(sectionIndex)].keys[static_cast<std::size_t>(keyIndex)];
    CopyBounded(found.name, key, keyCapacity);
    CopyBounded(found.value, value, valueCapacity);
    return true;
}

bool CKVIniFileReader::GetFirstKey(const char* section, char* key, int keyCapacity, char* value, int valueCapacity)
{
    const int s = FindSectionExactly(section);
    if (s < 0 || m_sections[static_cast<std::size_t>(s)].keys.empty())
        return false;
    // There is one position for the whole reader, so starting on another section ends the
    // enumeration in progress. Keys come in name order.
    m_keyPosition = 0;
    return CopyKey(0, s, key, keyCapacity, value, valueCapacity);
}

bool CKVIniFileReader::GetNextKey(const char* section, char* key, int keyCapacity, char* value, int valueCapacity)
{
    const int s = FindSectionExactly(section);
    if (s < 0)
        return false;
    ++m_keyPosition;
    if (m_keyPosition >= 0 &&
        static_cast<std::size_t>(m_keyPosition) < m_sections[static_cast<std::size_t>(s)].keys.size())
        return CopyKey(m_keyPosition, s, key, keyCapacity, value, valueCapacity);
    // Stepping back keeps the position on the last key, so further calls at the end fail again
    // instead of running on.
    --m_keyPosition;
    return false;
}

bool CKVIniFileReader::HasSection(const char* section) const
{
    return FindSection(section) >= 0;
}

bool CKVIniFileReader::Save()
{
    if (m_path.empty())
        return false;
    struct Placed {
        int line;
        bool header;
        std::size_t section;
        std::string text;
    };
    std::vector<Placed> placed;
    for (std::size_t s = 0; s < m_sections.size(); ++s) {
        const IniSection& section = m_sections[s];
        // Sections without keys and entries without a name are not written. The text is built from
        // the stored entries alone, so comments and include lines do not return, and keys from
        // included files go into this one.
        if (section.keys.empty() || section.name.empty())
            continue;
        bool any = false;
        for (const IniKey& key : section.keys) {
            if (key.name.empty())
                continue;
            placed.push_back({key.line, false, s, key.name + "=" + key.value + "\r\n"});
            any = true;
        }
        if (any)
            placed.push_back({section.line, true, s, "[" + section.name + "]\r\n"});
    }
    // In line order; entries that share a line (after deletions of interleaved sections) all stay.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        // On a shared line the header goes first, so that its keys follow it.
        return a.line != b.line ? a.line < b.line : a.header && !b.header;
    });
    std::string text;
    // An index that no section has, so a key that comes before any header gets one written for it.
    std::size_t current = m_sections.size();
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const Placed& entry = placed[i];
        // Unplaced lines between entries are blank; a run of them shrinks to one.
        if (i > 0 && entry.line > placed[i - 1].line + 1)
            text += "\r\n";
        if (entry.header) {
            current = entry.section;
        } else if (entry.section != current) {
            // A key that follows another section's header (its own section's header was repeated
            // further down the file) gets its header again, so it stays in its section when read.
            text += "[" + m_sections[entry.section].name + "]\r\n";
            current = entry.section;
        }
        text += entry.text;
    }
    return WriteFileText(text);
}

bool CKVIniFileReader::WriteFileText(const std::string& text) const
{
    static std::random_device source;
    // The temporary file goes into the target's own folder, and the target is replaced only after
    // a complete write, so a failed write leaves the old file as it was.
    const std::string folder = DriveAndFolder(m_path);
    std::string tempPath;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "~kvi%08x.tmp", static_cast<unsigned>(source()));
        tempPath = folder + name;
        // CREATE_NEW fails if the name is taken, so no existing file is overwritten. Only that
        // failure leads to another name; others end the call.
        file = CreateFileA(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < text.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 20));
        ok = WriteFile(file, text.data() + done, chunk, &written, nullptr) && written == chunk;
        done += written;
    }
    // CloseHandle stands first so that it runs even after a failed write; the file must be closed
    // before it is deleted or moved.
    ok = CloseHandle(file) && ok;
    if (!ok) {
        DeleteFileA(tempPath.c_str());
        return false;
    }
    // Flushed, given the old file's mode and put in its place (the end of its links).
    int hostError = 0;
    return lwplatform::ReplaceFileWithTemp(tempPath, m_path, hostError);
}

bool CKVIniFileReader::SaveIfModified()
{
    // False means either that there was nothing to save or that saving failed. After a failure the
    // modified mark stays, so a later call tries again.
    if (!m_loaded || !m_modified || !Save())
        return false;
    m_modified = false;
    return true;
}

void CKVIniFileReader::Clear()
{
    m_sections.clear();
    // The remembered section pointed into the table.
    ForgetRememberedSection();
}

std::uint32_t CKVIniFileReader::EstimateSize() const
{
    std::uint64_t size = 32;
    for (const IniSection& section : m_sections) {
        size += 16;
        if (section.keys.empty())
            continue;
        // The first key stands for all the keys of its section, which makes this a quick guess and
        // not a measurement. With 20 slots and capacities of 15 for both strings, a section adds
        // 16 + 20 * 34 = 696 bytes.
        const IniKey& first = section.keys.front();
        const std::uint64_t slots = std::max<std::size_t>(section.keys.capacity(), kReservedKeys);
        size += slots * (4 + first.name.capacity() + first.value.capacity());
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, UINT32_MAX));
}
