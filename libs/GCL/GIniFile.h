// GIniFile: values of an INI file by section and key, through the private-profile calls; every
// write reaches the file at once and nothing is cached. Booleans are stored as "1" and "0",
// integers as "%d", doubles as "%f".
#pragma once

#include "libs/GCL/GFileName.h"
#include "libs/GCL/GString.h"
#include "libs/GCL/GStringVector.h"

#include <utility>
#include <vector>

class GIniFile {
public:
    explicit GIniFile(const GFileName& fileName);
    virtual ~GIniFile() = default;

    const GFileName& GetFileName() const { return m_fileName; }

    // The value (at most 4093 characters), or the default when the key is missing.
    GString ReadString(const GString& section, const GString& key, const GString& def) const;
    bool WriteString(const GString& section, const GString& key, const GString& value);
    // Several keys of the section with their values in one write of the file, as WriteString of
    // each in turn would leave it.
    bool WriteStrings(const GString& section, const std::vector<std::pair<GString, GString>>& values);
    int ReadInt(const GString& section, const GString& key, int def) const;
    void WriteInt(const GString& section, const GString& key, int value);
    bool ReadBool(const GString& section, const GString& key, bool def) const;
    void WriteBool(const GString& section, const GString& key, bool value);
    double ReadDouble(const GString& section, const GString& key, double def) const;
    void WriteDouble(const GString& section, const GString& key, double value);
    // Appends the key names of the section in file order.
    void GetKeys(const GString& section, GStringVector& keys) const;
    bool DeleteKey(const GString& section, const GString& key);

private:
    GFileName m_fileName;
};
