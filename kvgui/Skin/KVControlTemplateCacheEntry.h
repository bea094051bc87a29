// One loaded control-template file: an INI file whose section "general" names the file's bitmaps
// and whose other sections are named templates of the skinned controls. Every template with a
// known "controlClass" is read once into its class's data record; the records stay sorted by name
// (byte order) for lookups, and the bitmaps are loaded on first use through the shared bitmap list.
//
// A template may start from another one ("baseTemplate") and name part templates (keys ending in
// ".template"). Such a reference is taken only when it names another template with data of the
// class the reference needs; any other reference counts as not found, which leaves the record
// incomplete, and incomplete records are read twice more after the whole file is loaded so that
// references to later sections resolve.
#pragma once

#include "platform/mfc/CString.h"

#include <map>
#include <string>
#include <vector>

class CKVIniFileReader;
class CKV_DIB;

// The first picture that the control-template file folder + file names in its section "general"
// (the four main bitmaps, then "dib0" to "dib99") and that does not load whole (missing, damaged,
// cut short), as folder + its name; empty when every one loads, or when the file cannot be read.
std::string FirstTemplatePictureNotWhole(const char* folder, const char* file);

// The base of every template class's data record.
struct KVTemplateData {
    virtual ~KVTemplateData() = default;
};

struct TemplateRecord {
    KVTemplateData* data = nullptr; // owned by the entry; null for "unknown" and unrecognised classes
    CString name;
    CString controlClass;
    bool complete = true;
};

class CKVControlTemplateCacheEntry {
public:
    CKVControlTemplateCacheEntry();
    CKVControlTemplateCacheEntry(const CKVControlTemplateCacheEntry&) = delete;
    CKVControlTemplateCacheEntry& operator=(const CKVControlTemplateCacheEntry&) = delete;
    virtual ~CKVControlTemplateCacheEntry();

    // Reads folder + file (the folder ends with a path separator). False when the file cannot be
    // read or one of the four main general bitmaps does not exist.
    bool Load(const char* folder, const char* file);
    int FindByName(const char* name) const;
    // The record (its data shared, not copied); an index out of range gives a record without data
    // and with empty strings.
    TemplateRecord GetRecord(int index) const;
    int GetRecordCount() const { return static_cast<int>(m_records.size()); }
    CKVIniFileReader* GetReader() const { return m_reader; }
    const char* GetFolder() const { return m_folder.c_str(); }
    const char* GetFile() const { return m_file.c_str(); }
    // The bitmap of a general key, loaded on first use; null when there is none.
    CKV_DIB* GetDib(const char* key);
    // The bitmap named by a template's key, or by defaultKey when the key is absent.
    CKV_DIB* GetTemplateDib(const char* section, const char* key, const char* defaultKey);

    // The data of the template of that name when it has data of type T and is not the template
    // `self` itself; null otherwise.
    template <class T>
    T* FindData(const char* name, const char* self) const
    {
        if (!name || (self && std::string(name) == self))
            return nullptr;
        const int index = FindByName(name);
        return index < 0 ? nullptr : dynamic_cast<T*>(m_records[static_cast<std::size_t>(index)].data);
    }

private:
    struct BitmapEntry {
        CString fileName;
        CKV_DIB* bitmap = nullptr;
    };

    bool ReadFile();
    void FillBitmapMap();
    bool MainBitmapsExist();
    void ReadTemplate(const char* section);
    void InsertSorted(TemplateRecord record);

    CKVIniFileReader* m_reader = nullptr;
    std::vector<TemplateRecord> m_records;
    std::string m_testPaths[4];
    std::string m_folder;
    std::string m_file;
    std::map<std::string, BitmapEntry> m_bitmaps;
};
