// The character chain of a text layer. TextTag is one character of a doubly linked chain;
// AttribTag the font attributes that a character sets (the six TextAttribId entries, any subset).
// A character without attributes shows the attributes of the characters before it: per id, the
// first tag walking towards the head whose set holds that id gives the value.
//
// Tag record (all integers little-endian):
//   code           1 byte (10: line break), Windows-1252
//   width, height  signed 32-bit each, the measured size
//   has attributes 1 byte: 1 when an attribute record follows, 0 when not
// Attribute record: unsigned 32-bit count of int entries, then per entry one byte id and a signed
// 32-bit value; unsigned 32-bit count of string entries, then per entry one byte id and a GString
// stream form. Entries in ascending id order. Line indices and positions are not stored.
#pragma once

#include <cstdint>
#include <memory>

#include "libs/GCL/GMap.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GPtrOwnerVector.h"
#include "libs/GCL/GSize.h"
#include "libs/GCL/GString.h"

class GStream;

namespace LW {

enum TextAttribId : std::uint8_t {
    taFontName = 1,  // GString: face name
    taFontSize = 2,  // int: points (negative: the character cell height)
    taBold = 10,     // int: bold when not 0
    taItalic = 11,
    taUnderline = 12,
    taStrikeOut = 13,
};

// True for the five int-valued ids, and for taFontName, the one string-valued id.
bool IsIntAttribute(int id);
bool IsStringAttribute(int id);

using IntTAMap = GMap<TextAttribId, int>;
using StringTAMap = GMap<TextAttribId, GString>;

class AttribTag {
public:
    static constexpr int kAttributeCount = 6;

    // Every entry of other is written into this set, overwriting equal ids; returns the number of
    // entries this set then holds.
    int Assign(const AttribTag& other);
    // Only entries whose id this set lacks are added; returns the number of entries then held.
    int AddMissing(const AttribTag& other);
    // Removes every entry whose id other holds with an equal value.
    void RemoveEqual(const AttribTag& other);

    int GetCount() const { return static_cast<int>(ints.size() + strings.size()); }
    bool IsEmpty() const { return ints.empty() && strings.empty(); }
    bool Holds(TextAttribId id) const;
    void Remove(TextAttribId id);

    bool operator==(const AttribTag& other) const { return ints == other.ints && strings == other.strings; }

    // The attribute record. Read replaces the set and refuses (false, set unchanged) a short record
    // and any entry whose id is not one of the six or is stored with the other value type; a
    // repeated id keeps its last value.
    bool Write(GStream& stream) const;
    bool Read(GStream& stream);

    IntTAMap ints;
    StringTAMap strings;
};

class TextTag {
public:
    explicit TextTag(unsigned char c = 0) : code(c) {}
    TextTag(const TextTag&) = delete;
    TextTag& operator=(const TextTag&) = delete;
    // Deletes the attribute set; the neighbours are left alone.
    ~TextTag() = default;

    bool IsLineBreak() const { return code == 10; }

    // A deep copy of the chain from first to its end (codes, sizes, attribute sets; line and pos
    // zero). Null for null, or when a copy fails (the tags copied so far are then deleted).
    static TextTag* CloneChain(const TextTag* first);
    // Deletes first and every tag after it; nothing for null.
    static void DeleteChain(TextTag* first);

    // The tag record. Read fills this tag (not its links) and refuses (false, tag unchanged) a
    // short record, a negative width or height (a measured size never is) and a refused attribute
    // record; any flag byte but 0 announces an attribute record.
    bool Write(GStream& stream) const;
    bool Read(GStream& stream);

    TextTag* prev = nullptr;
    TextTag* next = nullptr;
    unsigned char code = 0;
    std::unique_ptr<AttribTag> attribs;
    GSize size;
    std::int32_t line = 0;
    GPoint pos;
};

// Width and height of one laid-out line.
struct TextLine {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

using TextLineVector = GPtrOwnerVector<TextLine*>;

} // namespace LW
