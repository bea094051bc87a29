/*
 * Turns one control-template INI file into typed data records and serves lookups of those records
 * and of the bitmaps they use. Load gets the reader, and ReadFile then registers the bitmap names,
 * checks the main bitmaps and sends each section through a table that pairs a class name with a
 * factory and a reader function. The reader functions receive the entry itself, so while loading
 * is still under way they can look up bitmaps and records that are already inserted. The free
 * function at the top is separate from this: it test-loads a file's pictures without building an
 * entry.
 */
#include "kvgui/Skin/KVControlTemplateCacheEntry.h"

#include "kvgui/Skin/KVDialogTemplate.h"
#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KVIniFileReader.h"
#include "kvgui/Skin/KVListTemplates.h"
#include "kvgui/Skin/KVStaticTemplates.h"
#include "kvgui/Skin/KVUniButtonTemplate.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/win32/WinFile.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

constexpr const char* kGeneral = "general";
constexpr const char* kMainBitmaps[4] = {"dibStandard", "dibPressed", "dibHilite", "dibDisabled"};
constexpr int kSectionNamesCapacity = 10240;

using ClassReader = bool (*)(CKVIniFileReader*, const char*, KVTemplateData*, CKVControlTemplateCacheEntry*);

// Gives the typed reader functions one common signature for the table. The static_cast is
// unchecked, so it holds only because the data was created by the factory of the same table row.
template <class T, bool (*Read)(CKVIniFileReader*, const char*, T*, CKVControlTemplateCacheEntry*)>
bool ReadAs(CKVIniFileReader* reader, const char* section, KVTemplateData* data, CKVControlTemplateCacheEntry* entry)
{
    return Read(reader, section, static_cast<T*>(data), entry);
}

// The menu reader reports no result, so a menu record always counts as complete and is never read
// again.
bool ReadMenuAs(CKVIniFileReader* reader, const char* section, KVTemplateData* data, CKVControlTemplateCacheEntry*)
{
    ReadMenuTemplate(reader, section, static_cast<MenuTemplate*>(data));
    return true;
}

template <class T>
KVTemplateData* New()
{
    return new T;
}

struct TemplateClass {
    const char* name;
    KVTemplateData* (*create)();
    ClassReader read;
};

// Within a row, the factory and the reader must name the same type. A row's name is matched
// without regard to case and is also the spelling stored in the record, which is how the later
// passes find the row again.
const TemplateClass kClasses[] = {
    {"CKV_UniButton", New<UniButtonTemplate>, ReadAs<UniButtonTemplate, ReadUniButtonTemplate>},
    {"CKV_Static", New<StaticTemplate>, ReadAs<StaticTemplate, ReadStaticTemplate>},
    {"CKV_ColorFrame", New<ColorFrameTemplate>, ReadAs<ColorFrameTemplate, ReadColorFrameTemplate>},
    {"CKV_Edit", New<EditTemplate>, ReadAs<EditTemplate, ReadEditTemplate>},
    {"CKV_RichEditCtrlEx", New<RichEditTemplate>, ReadAs<RichEditTemplate, ReadRichEditTemplate>},
    {"CKV_DateTimeCtrl", New<DateTimeTemplate>, ReadAs<DateTimeTemplate, ReadDateTimeTemplate>},
    {"CKV_Fader", New<FaderTemplate>, ReadAs<FaderTemplate, ReadFaderTemplate>},
    {"CKV_Knob", New<KnobTemplate>, ReadAs<KnobTemplate, ReadKnobTemplate>},
    {"CKV_PeakMeterCtrl", New<PeakMeterTemplate>, ReadAs<PeakMeterTemplate, ReadPeakMeterTemplate>},
    {"CKV_FarbTafelCtrl", New<FarbTafelTemplate>, ReadAs<FarbTafelTemplate, ReadFarbTafelTemplate>},
    {"CKV_SpinButtonCtrl", New<SpinButtonTemplate>, ReadAs<SpinButtonTemplate, ReadSpinButtonTemplate>},
    {"CKV_ScrollBar", New<ScrollBarTemplate>, ReadAs<ScrollBarTemplate, ReadScrollBarTemplate>},
    {"CKV_ListBox", New<ListBoxTemplate>, ReadAs<ListBoxTemplate, ReadListBoxTemplate>},
    {"CKV_ComboBox", New<ComboBoxTemplate>, ReadAs<ComboBoxTemplate, ReadComboBoxTemplate>},
    {"CKV_Menu", New<MenuTemplate>, ReadMenuAs},
    {"CKV_BeautyDialog", New<DialogTemplate>, ReadAs<DialogTemplate, ReadDialogTemplate>},
};

const TemplateClass* FindClass(const char* name)
{
    for (const TemplateClass& c : kClasses)
        if (strcasecmp(c.name, name) == 0)
            return &c;
    return nullptr;
}

const TemplateClass* ClassOfRecord(const TemplateRecord& record)
{
    return record.data ? FindClass(record.controlClass) : nullptr;
}

bool HasDrive(const char* path)
{
    // path[1] is looked at only after path[0] proved to be a letter, so an empty string is never
    // read past its terminator. "C:\a.bmp" counts as having a drive; "a.bmp" and "\a.bmp" do not
    // and get the folder put in front.
    return path && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

bool Readable(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

} // namespace

std::string FirstTemplatePictureNotWhole(const char* folder, const char* file)
{
    const std::string base = folder ? folder : "";
    CKVIniFileReader* reader = GetIniFileReader((base + (file ? file : "")).c_str(), false);
    if (!reader)
        return {};
    // The order of the keys decides which picture is reported when several fail: the main four
    // first, then the numbered ones upwards.
    std::vector<std::string> keys(std::begin(kMainBitmaps), std::end(kMainBitmaps));
    for (int i = 0; i < 100; ++i)
        keys.push_back("dib" + std::to_string(i));
    for (const std::string& key : keys) {
        char value[256];
        if (reader->GetString(kGeneral, key.c_str(), "", value, sizeof value) <= 0)
            continue;
        const std::string path = HasDrive(value) ? std::string(value) : base + value;
        // A temporary picture for each key, loaded directly and not through the shared bitmap
        // list, so the check leaves no references behind.
        CKV_DIB picture;
        if (!picture.Load(path.c_str()))
            return path;
    }
    return {};
}

CKVControlTemplateCacheEntry::CKVControlTemplateCacheEntry() = default;

CKVControlTemplateCacheEntry::~CKVControlTemplateCacheEntry()
{
    for (TemplateRecord& record : m_records) {
        delete record.data;
        record.data = nullptr;
    }
    // Undoes the keep set in ReadFile. That is set before the main bitmaps are checked, so this is
    // needed after a failed load too.
    if (m_reader)
        SetIniReaderKeep(m_reader, false);
    // Each bitmap pointer stands for one Acquire made in GetDib and is given back once. Entries
    // never asked for are still null and are skipped.
    for (auto& [key, bitmap] : m_bitmaps) {
        if (bitmap.bitmap && g_pKVDIBList)
            g_pKVDIBList->Release(&bitmap.bitmap);
        bitmap.bitmap = nullptr;
        bitmap.fileName.Empty();
    }
}

bool CKVControlTemplateCacheEntry::Load(const char* folder, const char* file)
{
    m_folder = folder ? folder : "";
    m_file = file ? file : "";
    m_reader = GetIniFileReader((m_folder + m_file).c_str(), false);
    if (!m_reader)
        return false;
    return ReadFile();
}

// Records file names only and loads nothing. Without the shared list the map stays empty, and
// every GetDib call then answers null.
void CKVControlTemplateCacheEntry::FillBitmapMap()
{
    if (!g_pKVDIBList)
        return;
    auto add = [this](const std::string& key) {
        char value[256];
        if (m_reader->GetString(kGeneral, key.c_str(), "", value, sizeof value) > 0)
            m_bitmaps[key] = BitmapEntry{CString(value), nullptr};
    };
    for (const char* key : kMainBitmaps)
        add(key);
    for (int i = 0; i < 100; ++i)
        add("dib" + std::to_string(i));
}

bool CKVControlTemplateCacheEntry::MainBitmapsExist()
{
    for (int i = 0; i < 4; ++i) {
        char value[256];
        // A main bitmap that the file does not name is no failure; only a named one that cannot be
        // opened is.
        if (m_reader->GetString(kGeneral, kMainBitmaps[i], "", value, sizeof value) <= 0)
            continue;
        m_testPaths[i] = m_folder + value;
        if (!Readable(m_testPaths[i]))
            return false;
    }
    return true;
}

void CKVControlTemplateCacheEntry::InsertSorted(TemplateRecord record)
{
    // Must use the same strcmp order as FindByName, or the binary search misses records.
    // upper_bound puts a duplicate name behind the ones already there.
    const auto at = std::upper_bound(m_records.begin(), m_records.end(), record,
                                     [](const TemplateRecord& a, const TemplateRecord& b) {
                                         return std::strcmp(a.name, b.name) < 0;
                                     });
    m_records.insert(at, std::move(record));
}

void CKVControlTemplateCacheEntry::ReadTemplate(const char* section)
{
    char controlClass[512];
    // A section without a controlClass gives no record at all, unlike one with an unrecognised
    // class, which gives a record without data.
    if (m_reader->GetString(section, "controlClass", "", controlClass, sizeof controlClass) <= 0)
        return;
    TemplateRecord record;
    record.name = section;
    if (const TemplateClass* c = FindClass(controlClass)) {
        record.controlClass = c->name;
        record.data = c->create();
        // The record is visible to lookups (its own included) only after its first reading.
        record.complete = c->read(m_reader, section, record.data, this);
    } else {
        // These records keep complete at its default of true and have no data, so the repeat
        // passes leave them alone.
        record.controlClass = strcasecmp(controlClass, "unknown") == 0 ? "unknown" : controlClass;
    }
    InsertSorted(std::move(record));
}

bool CKVControlTemplateCacheEntry::ReadFile()
{
    // Must come before any template is read, because bitmap lookups made by the reader functions
    // go through this map.
    FillBitmapMap();
    SetIniReaderKeep(m_reader, true);
    if (!MainBitmapsExist())
        return false;
    std::vector<char> names(kSectionNamesCapacity, '\0');
    m_reader->GetSectionNames(names.data(), kSectionNamesCapacity);
    std::vector<std::string> sections;
    // The buffer holds names that each end in a zero byte, with an empty name closing the list:
    // "a\0b\0\0" yields "a" and "b". They are copied out before any section is read.
    for (const char* name = names.data(); *name && name < names.data() + kSectionNamesCapacity;
         name += std::strlen(name) + 1)
        sections.emplace_back(name);
    for (const std::string& section : sections)
        if (strcasecmp(section.c_str(), kGeneral) != 0)
            ReadTemplate(section.c_str());
    // The result is ignored and complete stays false, so both passes visit the same records, in
    // name order. If A refers to B and B to C, and the file lists them in that order, the first
    // pass reads A while B is still incomplete; the second reads A after B has found C. Each
    // reading fills the existing data object, so pointers to it stay valid.
    for (int pass = 0; pass < 2; ++pass)
        for (TemplateRecord& record : m_records)
            if (!record.complete)
                if (const TemplateClass* c = ClassOfRecord(record))
                    c->read(m_reader, record.name, record.data, this);
    return true;
}

// Binary search that ends when the midpoint repeats, since lo is set to mid and not to mid + 1.
// With three records and a name after all of them, mid goes 1, 2, 2 and the answer is -1. mid
// stays below the record count, so the index is always valid. Among duplicates, whichever the
// search hits first is returned.
int CKVControlTemplateCacheEntry::FindByName(const char* name) const
{
    if (!name || m_records.empty())
        return -1;
    int lo = 0;
    int hi = static_cast<int>(m_records.size());
    int previous = -1;
    for (;;) {
        const int mid = (lo + hi) / 2;
        if (mid == previous)
            return -1;
        previous = mid;
        const int order = std::strcmp(name, m_records[static_cast<std::size_t>(mid)].name);
        if (order == 0)
            return mid;
        if (order < 0)
            hi = mid;
        else
            lo = mid;
    }
}

// The entry still owns the data in the returned copy, so it must not be deleted or used once the
// entry is gone.
TemplateRecord CKVControlTemplateCacheEntry::GetRecord(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_records.size()))
        return TemplateRecord{};
    return m_records[static_cast<std::size_t>(index)];
}

CKV_DIB* CKVControlTemplateCacheEntry::GetDib(const char* key)
{
    if (!key)
        return nullptr;
    // The key must match exactly, case included.
    const auto it = m_bitmaps.find(key);
    if (it == m_bitmaps.end())
        return nullptr;
    BitmapEntry& entry = it->second;
    // While the pointer is null, each call asks the list again; once set, it is reused without a
    // further Acquire, which keeps the destructor's single Release in balance.
    if (!entry.bitmap && g_pKVDIBList) {
        const std::string path = HasDrive(entry.fileName) ? std::string(entry.fileName) : m_folder + entry.fileName.GetString();
        entry.bitmap = g_pKVDIBList->Acquire(path.c_str(), false);
    }
    return entry.bitmap;
}

CKV_DIB* CKVControlTemplateCacheEntry::GetTemplateDib(const char* section, const char* key, const char* defaultKey)
{
    if (!m_reader)
        return nullptr;
    char value[255];
    // The value is itself a key of the general section, such as "dib7", and not a file name. If it
    // is present but names no known bitmap, the answer is null; defaultKey is not tried.
    if (m_reader->GetString(section, key, "", value, sizeof value) > 0)
        return GetDib(value);
    return GetDib(defaultKey);
}
