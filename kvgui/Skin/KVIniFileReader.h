// One INI file held in memory: profile-style questions (strings, integers, section names, the
// entries of a section), changes in memory, and writing back with every entry on its old line.
//
// Beyond the usual INI syntax:
// - a line "$include<name>" (blanks anywhere are ignored) is replaced by the lines of the file of
//   that name in the top file's folder; includes nest up to five levels below the top file;
// - sections and keys are kept sorted with A to Z folded to a to z and compared as unsigned bytes,
//   and are looked up by bisection; duplicates are kept (two headers that differ only in case make
//   two sections, a key written twice makes two keys), and a lookup finds the first in file order;
// - a value stored with enclosing double quotes is answered without them.
// Line numbers count the lines as parsed (after include expansion), from 1.
//
// Nothing is reported: missing files, sections and keys answer the caller's defaults.
// Texts are NUL-terminated UTF-8 bytes; buffers and capacities belong to the caller. Used on one
// thread: even the getters change the reader (the remembered section, the key iteration).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CKVIniFileReader {
public:
    CKVIniFileReader();
    CKVIniFileReader(const CKVIniFileReader&) = delete;
    CKVIniFileReader& operator=(const CKVIniFileReader&) = delete;
    virtual ~CKVIniFileReader();

    // Parses a NUL-terminated text (without include expansion), taking characters up to position
    // length. A CR or LF ends a line; characters after the last line end are not taken. False for
    // a null text.
    virtual bool LoadFromText(const char* text, int length);
    // Reads a file (CR LF read as LF) and expands its includes. False when it cannot be opened.
    virtual bool LoadFile(const char* path);
    virtual bool IsLoaded() const;
    // Null when not loaded; empty after LoadFromText.
    virtual const char* GetPath() const;
    // Writes every key of the other reader into this one.
    virtual bool Merge(const CKVIniFileReader* other);
    // Saves a loaded, modified reader; true when it was saved (the modified mark is then cleared).
    virtual bool SaveIfModified();

    // Copies the value (without enclosing quotes) or the default (null: empty) into the buffer:
    // at most capacity - 1 characters and a NUL. Returns the number of characters copied.
    virtual int GetString(const char* section, const char* key, const char* defaultText, char* buffer,
                          int capacity);
    // The value as a decimal integer (leading digits, clamped to 32 bits), or the default when the
    // section or key is missing or the value is empty.
    virtual int GetInt(const char* section, const char* key, int defaultValue);
    // Sets a value; a null value deletes the key, a null key the section. A new section goes after
    // the file's last key with a blank line before it; a new key directly after its section's last
    // key. Returns 1 when something changed, 0 when nothing was done.
    virtual int WriteString(const char* section, const char* key, const char* value);
    // Section names in file order, each with its NUL, and a closing NUL. Returns the bytes used
    // (without the closing NUL), or capacity - 2 when the names do not all fit; a name is only
    // copied when it, its NUL and the closing NUL fit.
    virtual int GetSectionNames(char* buffer, int capacity) const;
    // The section's entries "key=value", each with its NUL, and a closing NUL. Returns the sum of
    // (key length + stored value length + 2), 0 for a missing section, or capacity - 2 (nothing
    // written) when that sum is not below the capacity.
    virtual int GetSection(const char* section, char* buffer, int capacity) const;
    // WriteString for each "key=value" entry of a double-NUL list, in order, stopping at the first
    // that does nothing. An entry without "=" is a key whose value is the same text, as in a file.
    // True when every entry changed something.
    virtual bool WriteSection(const char* section, const char* entries);

    // The keys of a section in sorted order with their stored values (quotes kept), each copied
    // into its buffer as GetString copies. The section name is matched exactly after dropping
    // every "[" and cutting at "]" or a line end. False at the end or for a missing section.
    bool GetFirstKey(const char* section, char* key, int keyCapacity, char* value, int valueCapacity);
    bool GetNextKey(const char* section, char* key, int keyCapacity, char* value, int valueCapacity);
    bool HasSection(const char* section) const;
    // Writes the contents to the path (through a temporary file in the same folder, so a failed
    // save leaves the old file). Comments are dropped, runs of blank lines shrink to one, and the
    // entries of included files are written into this file.
    bool Save();
    void Clear();
    // Estimated bytes held, for a cache limit.
    std::uint32_t EstimateSize() const;

    // The most text one load reads, includes counted each time they are read; the rest of the
    // files is not taken.
    static constexpr std::size_t kMaxLoadedText = 4u << 20;

private:
    struct IniKey {
        std::string name;
        std::string value;
        int line;
    };
    struct IniSection {
        std::vector<IniKey> keys;
        std::string name;
        int line;
    };
    class Parser;
    class IncludeReader;

    void ResetForLoad();
    void SortAll();
    int FindSection(const char* section) const;
    int FindKey(const IniSection& section, const char* key) const;
    int FindSectionExactly(const char* section) const;
    bool CopyKey(int keyIndex, int sectionIndex, char* key, int keyCapacity, char* value, int valueCapacity) const;
    void ShiftLines(int from, int by);
    void SortSections();
    void ForgetRememberedSection();
    bool WriteFileText(const std::string& text) const;

    bool m_modified = false;
    bool m_loaded = false;
    int m_currentSection = 0;
    int m_keyPosition = 0;
    std::vector<IniSection> m_sections;
    std::string m_rememberedSection;
    bool m_hasRememberedSection = false;
    std::string m_path;
};
