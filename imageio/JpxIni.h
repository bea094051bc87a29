// JpxIni: an INI file read once and answered from memory, with the answers the profile calls give
// for the same text (GIniFile asks them one key at a time, and each asking reads the file again).
// Sections and keys match case-insensitively, the first section of a name and the first key in it
// win; lines before the first section, blank lines and lines starting with ';' hold no key; names
// and values are trimmed of blanks and tabs, a value loses one pair of matching surrounding quotes
// and is cut to 4093 characters; a line ends at a NUL in it. Integers, booleans and reals are read
// from the text as GIniFile reads them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "libs/GCL/GFileName.h"
#include "libs/GCL/GString.h"

class JpxIni {
public:
    // Reads the file with one open, at most maxBytes of it. False, nothing kept, when it cannot be
    // opened or holds more than maxBytes.
    bool Load(const GFileName& fileName, std::size_t maxBytes);
    // Takes the text as the file's contents.
    void Parse(std::string_view text);

    GString ReadString(const char* section, const char* key, const char* def) const;
    int ReadInt(const char* section, const char* key, int def) const;
    bool ReadBool(const char* section, const char* key, bool def) const;
    double ReadDouble(const char* section, const char* key, double def) const;

private:
    struct Entry {
        std::string key;
        std::string value; // trimmed, quotes still on
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    // The stored value of the key, null when the section or the key is missing.
    const std::string* Find(const char* section, const char* key) const;

    std::vector<Section> m_sections;
};
