/*
 * Turns INI text into rectangles, colours, flag words, integers, delimited fields and anchored
 * points. The functions that take an INI reader fetch the text through GetValue into a stack
 * buffer; a missing or empty value ends there with the caller's default, and other text goes on to
 * be parsed. Malformed numbers are not rejected but count as 0, so the default is not used for
 * them. Flag names are resolved by the global g_pKVFlagTable; while that is null, the flag
 * functions answer the default.
 */
#include "kvgui/Skin/KVIniValues.h"

#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KVIniFileReader.h"
#include "kvgui/Skin/KVStringAndIntTable.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kValueCapacity = 512;

// The value of a key, or false when the reader is null or the value is missing or empty.
bool GetValue(CKVIniFileReader* reader, const char* section, const char* key, char (&buffer)[kValueCapacity])
{
    buffer[0] = '\0';
    return reader && reader->GetString(section, key, "", buffer, kValueCapacity) > 0;
}

int ClampToInt(long long value)
{
    // Clamping comes before the cast, so 3000000000 gives 2147483647 instead of wrapping to a
    // negative number.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// strtol with base 10 as a 32-bit long reads it: out-of-range values give the range's ends.
int StrToInt32(const char* text, char** end)
{
    return ClampToInt(std::strtoll(text, end, 10));
}

// atoi over a 32-bit int, with the same clamping.
int AtoiInt32(const char* text)
{
    return ClampToInt(std::strtoll(text, nullptr, 10));
}

// Reads count integers one after another from a copy of the text with commas turned into blanks.
void ReadIntegers(const char* text, int* values, int count)
{
    std::string work(text);
    std::replace(work.begin(), work.end(), ',', ' ');
    char* at = work.data();
    // strtoll skips leading blanks and leaves end at its start when it finds no number, so a word
    // stops the reading and the rest become 0: "10,20,x,5" gives 10, 20, 0, 0. Blanks in a row
    // count as one separator, so "1,,3" gives 1, 3, 0, 0.
    for (int i = 0; i < count; ++i) {
        char* end = at;
        values[i] = StrToInt32(at, &end);
        at = end;
    }
}

// A negative value only picks the far edge; its size is not used. With edges 10 and 200 and
// farOffset 15, value 5 gives 15, and both -1 and -50 give 185. The sum is formed in 64 bits so
// that it cannot overflow before it is clamped.
LONG AnchoredCoordinate(int value, LONG nearEdge, LONG farEdge, int farOffset)
{
    const long long result = value < 0 ? static_cast<long long>(farEdge) - farOffset
                                       : static_cast<long long>(nearEdge) + value;
    return ClampToInt(result);
}

} // namespace

// False tells the caller that no value was there; output then holds the default, or stays as it
// was when defaultRect is null.
bool ReadRect(CKVIniFileReader* reader, const char* section, const char* key, RECT* output, const RECT* defaultRect)
{
    if (!output)
        return false;
    char value[kValueCapacity];
    if (!GetValue(reader, section, key, value)) {
        if (defaultRect)
            *output = *defaultRect;
        return false;
    }
    ParseFourInts(value, output);
    return true;
}

COLORREF ReadColor(CKVIniFileReader* reader, const char* section, const char* key, COLORREF defaultColor)
{
    char value[kValueCapacity];
    if (!GetValue(reader, section, key, value))
        return defaultColor;
    // ParseColor overwrites the default even for text without numbers, which gives black.
    COLORREF color = defaultColor;
    ParseColor(value, &color);
    return color;
}

DWORD ReadFlags(CKVIniFileReader* reader, const char* section, const char* key, DWORD defaultFlags)
{
    char value[kValueCapacity];
    if (!GetValue(reader, section, key, value))
        return defaultFlags;
    return ParseFlags(value, defaultFlags);
}

DWORD ParseFlags(const char* text, DWORD defaultFlags)
{
    if (!g_pKVFlagTable)
        return defaultFlags;
    DWORD flags = 0;
    g_pKVFlagTable->ParseFlagText(text, &flags);
    return flags;
}

DWORD ReadFlagsWithChanges(CKVIniFileReader* reader, const char* section, const char* baseKey, const char* addKey,
                           const char* removeKey, DWORD defaultFlags)
{
    if (!reader || !g_pKVFlagTable)
        return defaultFlags;
    DWORD result = defaultFlags;
    char value[kValueCapacity];
    if (GetValue(reader, section, baseKey, value)) {
        result = 0;
        g_pKVFlagTable->ParseFlagText(value, &result);
    }
    if (GetValue(reader, section, addKey, value)) {
        DWORD add = 0;
        g_pKVFlagTable->ParseFlagText(value, &add);
        result |= add;
    }
    // Removal comes last, so a flag named by both the add and the remove key ends up cleared: 0x3
    // with 0x4 added and 0x1 removed gives 0x6.
    if (GetValue(reader, section, removeKey, value)) {
        DWORD remove = 0;
        g_pKVFlagTable->ParseFlagText(value, &remove);
        result &= ~remove;
    }
    return result;
}

int ReadInt(CKVIniFileReader* reader, const char* section, const char* key, int defaultValue)
{
    char value[kValueCapacity];
    if (!GetValue(reader, section, key, value))
        return defaultValue;
    return AtoiInt32(value);
}

bool ParseFourInts(const char* text, RECT* output)
{
    if (!text || !output)
        return false;
    int values[4];
    ReadIntegers(text, values, 4);
    *output = RECT{values[0], values[1], values[2], values[3]};
    return true;
}

bool ParseColor(const char* text, COLORREF* output)
{
    if (!text || !output)
        return false;
    int values[3];
    // RGB gets the low byte of each number, so 300 counts as 44 and -1 as 255.
    ReadIntegers(text, values, 3);
    *output = RGB(static_cast<BYTE>(values[0]), static_cast<BYTE>(values[1]), static_cast<BYTE>(values[2]));
    return true;
}

bool GetDelimitedField(const char* text, char* output, int capacity, const char* delimiter, int n)
{
    // An empty delimiter would be found at every position without the search moving on.
    if (!text || !output || capacity <= 0 || !delimiter || !*delimiter || n < 1)
        return false;
    const std::size_t delimiterLength = std::strlen(delimiter);
    const char* fieldStart = text;
    // Tells the last field, which has no delimiter after it, from a text without delimiters, which
    // has no fields. With ";" as the delimiter, "a;b" has the fields a and b, and "a;" has a and
    // an empty second field.
    bool anyDelimiter = false;
    for (int field = 1;; ++field) {
        const char* next = std::strstr(fieldStart, delimiter);
        if (!next && !anyDelimiter)
            return false;
        anyDelimiter = true;
        const char* fieldEnd = next ? next : fieldStart + std::strlen(fieldStart);
        if (field == n) {
            const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(fieldEnd - fieldStart),
                                                             static_cast<std::size_t>(capacity - 1));
            std::memcpy(output, fieldStart, length);
            output[length] = '\0';
            return true;
        }
        if (!next)
            return false;
        fieldStart = next + delimiterLength;
    }
}

bool GetDelimitedInt(const char* text, int* output, const char* delimiter, int n)
{
    if (!output)
        return false;
    char field[kValueCapacity] = {};
    if (!GetDelimitedField(text, field, kValueCapacity, delimiter, n))
        return false;
    *output = StrToInt32(field, nullptr);
    return true;
}

int ParsePointList(const char* text, std::vector<PointAnchorRecord>* list)
{
    if (!list)
        return 0;
    list->clear();
    if (!text)
        return 0;
    std::string work(text);
    for (char& c : work)
        if (c == ',' || c == ';' || c == '(' || c == ')')
            c = ' ';
    int group[4];
    int filled = 0;
    std::size_t at = 0;
    while (at < work.size()) {
        at = work.find_first_not_of(" \t\n", at);
        if (at == std::string::npos)
            break;
        const std::size_t blank = work.find(' ', at);
        const std::size_t end = blank == std::string::npos ? work.size() : blank;
        // A token that is not a number counts as 0 and still takes a place in its group.
        // "(10,20,0,0);(-1,5,15,0)" gives two records.
        group[filled++] = AtoiInt32(work.substr(at, end - at).c_str());
        if (filled == 4) {
            list->push_back({group[0], group[1], group[2], group[3]});
            filled = 0;
        }
        at = end == work.size() ? end : end + 1;
    }
    return static_cast<int>(list->size());
}

int MakeAnchoredPoints(POINT** slot, const std::vector<PointAnchorRecord>& list, const RECT& rect)
{
    if (!slot || list.empty())
        return 0;
    // The slot must hold null or a malloc block. The old array is freed before the new one is
    // allocated, so when malloc fails the slot is left null and 0 is returned.
    std::free(*slot);
    *slot = static_cast<POINT*>(std::malloc(list.size() * sizeof(POINT)));
    if (!*slot)
        return 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const PointAnchorRecord& r = list[i];
        (*slot)[i].x = AnchoredCoordinate(r.x, rect.left, rect.right, r.rightOffset);
        (*slot)[i].y = AnchoredCoordinate(r.y, rect.top, rect.bottom, r.bottomOffset);
    }
    return static_cast<int>(list.size());
}
