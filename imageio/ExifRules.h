// The rules that turn an EXIF directory entry into a record: which field types and counts a tag
// accepts, its display name and how its value text is built. The entry reader of ExifTags looks up
// the rule of an entry's tag number; an entry whose type or count the rule does not accept makes
// no record. Tag numbers without a rule of their own get the generic rule.
#pragma once

#include <cstdint>

#include "libs/GCL/GString.h"

// Field types of TIFF directory entries.
enum ExifType : std::uint16_t {
    ExifByte = 1,
    ExifAscii = 2,
    ExifShort = 3,
    ExifLong = 4,
    ExifRational = 5,
    ExifUndefined = 7,
    ExifSLong = 9,
    ExifSRational = 10,
};

// Bytes one value of the type takes: 1, 2, 4 or 8 (unknown types count 8).
std::uint32_t ExifUnitSize(std::uint16_t type);

// One entry as the reader accepted it: it lies inside the TIFF data, and an out-of-line value
// (count x unit size > 4) lies inside it too. Element reads are bounded by the data all the same:
// an element outside reads as 0.
class ExifEntry {
public:
    ExifEntry(const std::uint8_t* tiff, std::uint64_t tiffLength, bool bigEndian, std::uint64_t entryOffset);

    std::uint16_t Tag() const { return m_tag; }
    std::uint16_t Type() const { return m_type; }
    std::uint32_t Count() const { return m_count; }
    // The 4-byte value field as a number in the block's byte order (the value or its offset).
    std::uint32_t ValueField() const { return m_value; }
    // count x unit size, 64-bit.
    std::uint64_t Size() const { return static_cast<std::uint64_t>(m_count) * ExifUnitSize(m_type); }
    // True when the value lies in the value field.
    bool IsInline() const { return Size() <= 4; }

    // Element k of a BYTE, UNDEFINED, SHORT, LONG or SLONG value, as an unsigned number.
    std::uint32_t Element(std::uint32_t k) const;
    // Element k of a RATIONAL or SRATIONAL value.
    void Rational(std::uint32_t k, std::uint32_t& numerator, std::uint32_t& denominator) const;
    // The count x unit size bytes of the value (in the value field or at its offset), or null when
    // they do not lie inside the data.
    const std::uint8_t* ValueBytes() const;
    // The ASCII rule: the text when its one zero byte is the last of its count bytes (in the value
    // field for a count of 4 or less, else at the offset); otherwise the empty text. The text is UTF-8: bytes that are not well-formed UTF-8
    // are read as Windows-1252.
    GString AsciiText() const;

private:
    std::uint32_t U16At(std::uint64_t offset) const;
    std::uint32_t U32At(std::uint64_t offset) const;

    const std::uint8_t* m_tiff;
    std::uint64_t m_tiffLength;
    bool m_bigEndian;
    std::uint64_t m_entry;
    std::uint16_t m_tag = 0;
    std::uint16_t m_type = 0;
    std::uint32_t m_count = 0;
    std::uint32_t m_value = 0;
};

// A rational as text: "Invalid" for denominator 0, "0" for numerator 0, "%d/%d" for precision 0,
// else the quotient of the two (each first made single precision) with that many decimals.
GString FormatURational(std::uint32_t numerator, std::uint32_t denominator, int precision);
GString FormatSRational(std::int32_t numerator, std::int32_t denominator, int precision);

// Number texts of element k: SHORT and BYTE as non-negative, LONG unsigned, SLONG signed decimal.
GString FormatNumber(const ExifEntry& entry, std::uint32_t k = 0);

// Accepted counts of a rule.
struct ExifCountRange {
    std::uint32_t min = 0;
    std::uint32_t max = 0xFFFFFFFFu;
    bool Accepts(std::uint32_t count) const { return count >= min && count <= max; }
};

// The rule of one tag number.
struct ExifRule {
    std::uint16_t tag;
    const char* name;
    std::uint16_t type1;
    std::uint16_t type2;          // 0: only type1
    ExifCountRange counts;
    GString (*valueText)(const ExifEntry& entry); // null: the tag never makes a record
};

// The rule of the tag number, or null when it has none of its own.
const ExifRule* FindExifRule(std::uint16_t tag);

// Applies the tag's rule (or the generic rule) to the entry. False when the rule does not accept
// the entry's type or count: no record is made.
bool ApplyExifRule(const ExifEntry& entry, GString& name, GString& value);

// The generic rule for tag numbers without a rule of their own: name "Unknown Exif tag(%d)", the
// value text from element 0 by field type.
void ApplyGenericExifRule(const ExifEntry& entry, GString& name, GString& value);
