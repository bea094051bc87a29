// Fuzz target: the skin INI reader with its includes, and the flag texts of its values.
// The input is split at form feeds into up to four files: "top.ini" (loaded) and "a.ini", "b.ini",
// "c.ini" (for its includes; an empty piece means no such file). Every list and value call runs with exact-size buffers followed by
// guard bytes; each value is parsed as a flag text, and the style written back from the result
// must parse to the named bits again. Finally a value written to a new section must survive a
// save and a reload, and the whole input is loaded once more as a text.
#include "FuzzCodecHarness.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVIniFileReader.h"
#include "kvgui/Skin/KVStringAndIntTable.h"
#include "platform/win32/WinFile.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr char kTag[] = "skinini";
constexpr char kGuard = '\x5A';
const char* const kFileNames[] = {"top.ini", "a.ini", "b.ini", "c.ini"};

const CKVStringAndIntTable& Table()
{
    static const CKVStringAndIntTable table;
    return table;
}

// A buffer of the given size followed by guard bytes, which must stay untouched.
struct Guarded {
    std::vector<char> bytes;
    int size;
    explicit Guarded(int n) : bytes(static_cast<std::size_t>(n) + 16, kGuard), size(n) {}
    char* data() { return bytes.data(); }
    void Check() const
    {
        for (std::size_t i = static_cast<std::size_t>(size); i < bytes.size(); ++i)
            if (bytes[i] != kGuard)
                std::abort();
    }
};

// The items of a double-NUL list, which must end inside its buffer.
std::vector<std::string> Items(const Guarded& buffer)
{
    const auto size = static_cast<std::size_t>(buffer.size);
    std::vector<std::string> items;
    std::size_t at = 0;
    while (at < size && buffer.bytes[at]) {
        const std::size_t length = strnlen(buffer.bytes.data() + at, size - at);
        items.emplace_back(buffer.bytes.data() + at, length);
        at += length + 1;
    }
    if (at >= size)
        std::abort();
    return items;
}

DWORD Mask(std::span<const KVFlagName> names)
{
    DWORD mask = 0;
    for (const KVFlagName& name : names)
        mask |= static_cast<DWORD>(name.value);
    return mask;
}

// A flag text's value; the window and extended styles written from it parse back to their named bits.
void CheckFlagText(const std::string& text)
{
    DWORD flags = 0;
    if (Table().ParseFlagText(text.c_str(), &flags) != !text.empty())
        std::abort();
    CString style;
    if (!Table().StyleToText(flags, &style, nullptr))
        std::abort();
    DWORD parsed = 0;
    Table().ParseFlagText(style, &parsed);
    if (parsed != (flags & Mask(KVWindowStyleNames().entries)))
        std::abort();
    CString exStyle;
    Table().ExStyleToText(flags, &exStyle);
    parsed = 0;
    Table().ParseFlagText(exStyle, &parsed);
    if (parsed != (flags & Mask(KVExStyleNames())))
        std::abort();
}

void ExerciseKeys(CKVIniFileReader& reader, const std::string& section)
{
    for (int capacity : {1, 2, 5, 40, 4096}) {
        Guarded entries(capacity);
        reader.GetSection(section.c_str(), entries.data(), capacity);
        entries.Check();
        if (entries.bytes[0] != kGuard)
            Items(entries);
    }
    Guarded key(7);
    Guarded value(9);
    Guarded whole(10240);
    int keys = 0;
    for (bool more = reader.GetFirstKey(section.c_str(), key.data(), key.size, value.data(), value.size);
         more && keys < 16; more = reader.GetNextKey(section.c_str(), key.data(), key.size, value.data(), value.size)) {
        ++keys;
        key.Check();
        value.Check();
        for (int capacity : {1, 4}) {
            Guarded text(capacity);
            const int n = reader.GetString(section.c_str(), key.data(), "default", text.data(), capacity);
            text.Check();
            if (n < 0 || n >= capacity || static_cast<std::size_t>(n) != std::strlen(text.data()))
                std::abort();
        }
        const int n = reader.GetString(section.c_str(), key.data(), "default", whole.data(), whole.size);
        whole.Check();
        if (n < 0 || static_cast<std::size_t>(n) != std::strlen(whole.data()))
            std::abort();
        CheckFlagText(whole.data());
        reader.GetInt(section.c_str(), key.data(), 7);
    }
}

void ExerciseReader(CKVIniFileReader& reader)
{
    for (int capacity : {1, 2, 3, 7, 64}) {
        Guarded names(capacity);
        reader.GetSectionNames(names.data(), capacity);
        names.Check();
        Items(names);
    }
    Guarded names(4096);
    reader.GetSectionNames(names.data(), names.size);
    names.Check();
    int sections = 0;
    for (const std::string& section : Items(names)) {
        if (++sections > 8)
            break;
        ExerciseKeys(reader, section);
    }
    reader.EstimateSize();
}

// A value written to a section the file does not have survives a save and a reload.
void CheckWriteBack(CKVIniFileReader& reader, const std::string& top)
{
    std::string section = "fz";
    while (reader.HasSection(section.c_str()))
        section += "z";
    if (reader.WriteString(section.c_str(), "k", "written value") != 1 || !reader.SaveIfModified())
        std::abort();
    CKVIniFileReader again;
    if (!again.LoadFile(top.c_str()))
        std::abort();
    char back[64];
    again.GetString(section.c_str(), "k", "", back, sizeof back);
    if (std::strcmp(back, "written value") != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    std::string top;
    for (int file = 0; file < 4; ++file) {
        const std::size_t end = file == 3 ? input.size() : std::min(input.find('\f', start), input.size());
        const std::string piece = start < input.size() ? input.substr(start, end - start) : std::string();
        start = end + 1;
        if (file > 0 && piece.empty()) {
            // No include file of that name this time (writing files is the slow part of a run).
            DeleteFileA((lwfuzz::TheFolder(kTag).windows + kFileNames[file]).c_str());
            continue;
        }
        const GFileName name = lwfuzz::WriteInput(kTag, kFileNames[file],
                                                  reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
        if (file == 0)
            top = name.c_str();
    }

    CKVIniFileReader reader;
    if (!reader.LoadFile(top.c_str()))
        std::abort();
    ExerciseReader(reader);
    CheckWriteBack(reader, top);

    CKVIniFileReader text;
    if (!text.LoadFromText(input.c_str(), static_cast<int>(input.size())))
        std::abort();
    ExerciseReader(text);
    return 0;
}
