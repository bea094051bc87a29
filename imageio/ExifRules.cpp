#include "imageio/ExifRules.h"

#include <algorithm>
#include <cstdio>

std::uint32_t ExifUnitSize(std::uint16_t type)
{
    switch (type) {
    case ExifByte:
    case ExifAscii:
    case ExifUndefined:
        return 1;
    case ExifShort:
        return 2;
    case ExifLong:
    case ExifSLong:
        return 4;
    default:
        // RATIONAL, SRATIONAL and every type this reader does not know.
        return 8;
    }
}

ExifEntry::ExifEntry(const std::uint8_t* tiff, std::uint64_t tiffLength, bool bigEndian, std::uint64_t entryOffset)
    : m_tiff(tiff), m_tiffLength(tiffLength), m_bigEndian(bigEndian), m_entry(entryOffset)
{
    m_tag = static_cast<std::uint16_t>(U16At(entryOffset));
    m_type = static_cast<std::uint16_t>(U16At(entryOffset + 2));
    m_count = U32At(entryOffset + 4);
    m_value = U32At(entryOffset + 8);
}

std::uint32_t ExifEntry::U16At(std::uint64_t offset) const
{
    if (offset > m_tiffLength || m_tiffLength - offset < 2)
        return 0;
    const std::uint8_t* p = m_tiff + offset;
    return m_bigEndian ? (static_cast<std::uint32_t>(p[0]) << 8) | p[1] : (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
}

std::uint32_t ExifEntry::U32At(std::uint64_t offset) const
{
    if (offset > m_tiffLength || m_tiffLength - offset < 4)
        return 0;
    const std::uint8_t* p = m_tiff + offset;
    if (m_bigEndian)
        return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16)
               | (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
    return (static_cast<std::uint32_t>(p[3]) << 24) | (static_cast<std::uint32_t>(p[2]) << 16)
           | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
}

std::uint32_t ExifEntry::Element(std::uint32_t k) const
{
    const std::uint32_t unit = ExifUnitSize(m_type);
    std::uint64_t offset;
    if (IsInline()) {
        // Within the 4-byte value field, in file order.
        const std::uint64_t inField = static_cast<std::uint64_t>(k) * unit;
        if (unit > 4 || inField + unit > 4)
            return 0;
        offset = m_entry + 8 + inField;
    } else {
        offset = m_value + static_cast<std::uint64_t>(k) * unit;
    }
    switch (unit) {
    case 1:
        return offset < m_tiffLength ? m_tiff[offset] : 0u;
    case 2:
        return U16At(offset);
    case 4:
        return U32At(offset);
    default:
        return 0;
    }
}

void ExifEntry::Rational(std::uint32_t k, std::uint32_t& numerator, std::uint32_t& denominator) const
{
    const std::uint64_t offset = m_value + static_cast<std::uint64_t>(k) * 8;
    numerator = U32At(offset);
    denominator = U32At(offset + 4);
}

GString ExifEntry::AsciiText() const
{
    if (m_count <= 4)
        return "Unknown";
    const std::uint64_t end = static_cast<std::uint64_t>(m_value) + m_count;
    if (end > m_tiffLength)
        return GString();
    const std::uint8_t* text = m_tiff + m_value;
    const std::uint8_t* zero = std::find(text, text + m_count, std::uint8_t{0});
    if (zero != text + m_count - 1)
        return GString();
    // The one zero byte is the last: the bytes before it are the text.
    return GString(reinterpret_cast<const char*>(text));
}

GString FormatURational(std::uint32_t numerator, std::uint32_t denominator, int precision)
{
    if (denominator == 0)
        return "Invalid";
    if (numerator == 0)
        return "0";
    GString text;
    if (precision == 0) {
        text.Format("%d/%d", static_cast<std::int32_t>(numerator), static_cast<std::int32_t>(denominator));
        return text;
    }
    const double quotient = static_cast<double>(static_cast<float>(numerator)) / static_cast<double>(static_cast<float>(denominator));
    text.Format("%.*f", precision, quotient);
    return text;
}

GString FormatSRational(std::int32_t numerator, std::int32_t denominator, int precision)
{
    if (denominator == 0)
        return "Invalid";
    if (numerator == 0)
        return "0";
    GString text;
    if (precision == 0) {
        text.Format("%d/%d", numerator, denominator);
        return text;
    }
    const double quotient = static_cast<double>(static_cast<float>(numerator)) / static_cast<double>(static_cast<float>(denominator));
    text.Format("%.*f", precision, quotient);
    return text;
}

GString FormatNumber(const ExifEntry& entry, std::uint32_t k)
{
    GString text;
    if (entry.Type() == ExifSLong)
        text.Format("%d", static_cast<std::int32_t>(entry.Element(k)));
    else
        text.Format("%u", entry.Element(k));
    return text;
}

namespace {

GString NumberText(const ExifEntry& entry)
{
    return FormatNumber(entry, 0);
}

// The rules this reader knows by tag number, in ascending order.
const ExifRule kRules[] = {
    // The thumbnail's offset from the TIFF header, read back by ExifTags::GetThumbnailOffset.
    {0x0201, "JpegIFOffset", ExifLong, 0, {1, 1}, NumberText},
};

} // namespace

const ExifRule* FindExifRule(std::uint16_t tag)
{
    const auto found = std::lower_bound(std::begin(kRules), std::end(kRules), tag,
                                        [](const ExifRule& rule, std::uint16_t t) { return rule.tag < t; });
    return found != std::end(kRules) && found->tag == tag ? found : nullptr;
}

void ApplyGenericExifRule(const ExifEntry& entry, GString& name, GString& value)
{
    name.Format("Unknown Exif tag(%d)", static_cast<int>(entry.Tag()));
    value = GString();
    switch (entry.Type()) {
    case ExifByte:
    case ExifUndefined:
    case ExifShort:
    case ExifLong:
    case ExifSLong:
        value = FormatNumber(entry, 0);
        break;
    case ExifAscii:
        value = entry.AsciiText();
        break;
    case ExifRational:
    case ExifSRational: {
        // Without a value there is nothing to format (and nothing may be read).
        if (entry.Count() == 0)
            break;
        std::uint32_t numerator = 0;
        std::uint32_t denominator = 0;
        entry.Rational(0, numerator, denominator);
        value = entry.Type() == ExifRational
                    ? FormatURational(numerator, denominator, 3)
                    : FormatSRational(static_cast<std::int32_t>(numerator), static_cast<std::int32_t>(denominator), 3);
        break;
    }
    default:
        break;
    }
}

bool ApplyExifRule(const ExifEntry& entry, GString& name, GString& value)
{
    const ExifRule* rule = FindExifRule(entry.Tag());
    if (!rule) {
        ApplyGenericExifRule(entry, name, value);
        return true;
    }
    const bool typeOk = entry.Type() == rule->type1 || (rule->type2 != 0 && entry.Type() == rule->type2);
    if (!typeOk || !rule->counts.Accepts(entry.Count()))
        return false;
    name = rule->name;
    value = rule->valueText(entry);
    return true;
}
