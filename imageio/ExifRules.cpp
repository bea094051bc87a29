/*
 * Turns one 12-byte directory entry of a TIFF/EXIF block into a display name and a value text.
 * ApplyExifRule is the way in: it looks the entry's tag up in the sorted table kRules, checks type
 * and count against the row, and calls the row's formatter. A tag without a row goes to
 * ApplyGenericExifRule, which formats by type alone. The formatters read through ExifEntry, whose
 * accessors check offsets against the block's length and give 0 or null outside it. Nothing here
 * keeps state between calls; the table is constant.
 */
#include "imageio/ExifRules.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "libs/GCL/GWindows1252.h"
#include "platform/ByteOrder.h"

// The answer 8 doubles as "not a plain number": Element returns 0 for that size, so a RATIONAL has
// to be read with ExifEntry::Rational instead. An unknown type number is also taken as 8 bytes
// wide.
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

// The entry keeps a pointer into the caller's block and copies nothing, so the block must outlive
// it. The layout is tag at 0, type at 2, count at 4 and value at 8. An entry cut off by the end of
// the block does not fail here: the fields that cannot be read become 0.
ExifEntry::ExifEntry(const std::uint8_t* tiff, std::uint64_t tiffLength, bool bigEndian, std::uint64_t entryOffset)
    : m_tiff(tiff), m_tiffLength(tiffLength), m_bigEndian(bigEndian), m_entry(entryOffset)
{
    m_tag = static_cast<std::uint16_t>(U16At(entryOffset));
    m_type = static_cast<std::uint16_t>(U16At(entryOffset + 2));
    m_count = U32At(entryOffset + 4);
    // This is the value field read as one 32-bit number, which is right when it holds an offset.
    // For a value stored in the field itself, Element and ValueBytes go back to the bytes at
    // m_entry + 8.
    m_value = U32At(entryOffset + 8);
}

std::uint32_t ExifEntry::U16At(std::uint64_t offset) const
{
    // The first test must come first: it keeps the unsigned subtraction from wrapping round to a
    // huge number. Adding 2 to the offset instead could overflow. With a length of 10, offset 8 is
    // read and offset 9 gives 0, since one byte is left. The caller cannot tell this 0 from a
    // stored one.
    if (offset > m_tiffLength || m_tiffLength - offset < 2)
        return 0;
    return lw::Load16(m_tiff + offset, m_bigEndian);
}

std::uint32_t ExifEntry::U32At(std::uint64_t offset) const
{
    if (offset > m_tiffLength || m_tiffLength - offset < 4)
        return 0;
    return lw::Load32(m_tiff + offset, m_bigEndian);
}

// The index k is not compared with the count, so the caller has to know how many values there are;
// the count ranges in kRules do this for formatters that read fixed positions. Values of 1, 2 and
// 4 bytes are handled, and other sizes give 0.
std::uint32_t ExifEntry::Element(std::uint32_t k) const
{
    const std::uint32_t unit = ExifUnitSize(m_type);
    std::uint64_t offset;
    if (IsInline()) {
        // Within the 4-byte value field, in file order.
        const std::uint64_t inField = static_cast<std::uint64_t>(k) * unit;
        // An inline value must lie wholly inside the four bytes. For SHORT, k = 1 starts at byte 2
        // and just fits (2 + 2 = 4), while k = 2 starts at byte 4 and gives 0 rather than reading
        // into the next entry.
        if (unit > 4 || inField + unit > 4)
            return 0;
        // Reading in place matters for big-endian files: the SHORT 6 is stored as 00 06 00 00, so
        // two bytes from the start of the field give 6, while the field read as one 32-bit number
        // would give 0x00060000.
        offset = m_entry + 8 + inField;
    } else {
        // The cast makes the product and the sum 64 bits wide, so a large offset or index cannot
        // wrap round to a small offset that would pass the range checks below.
        offset = m_value + static_cast<std::uint64_t>(k) * unit;
    }
    switch (unit) {
    case 1:
        // Single bytes have no reader of their own, so the range check stands here.
        return offset < m_tiffLength ? m_tiff[offset] : 0u;
    case 2:
        return U16At(offset);
    case 4:
        return U32At(offset);
    default:
        return 0;
    }
}

// Eight bytes cannot fit in the 4-byte value field, so the value field is taken as an offset
// without asking IsInline. Pair k starts at m_value + 8k, with the denominator four bytes on. If
// the block ends before the denominator, it reads as 0 and the format functions then say
// "Invalid".
void ExifEntry::Rational(std::uint32_t k, std::uint32_t& numerator, std::uint32_t& denominator) const
{
    const std::uint64_t offset = m_value + static_cast<std::uint64_t>(k) * 8;
    numerator = U32At(offset);
    denominator = U32At(offset + 4);
}

// Gives a pointer into the block, or null when the value is not wholly inside it. For an inline
// value the whole 4-byte field is checked, even if fewer bytes are used. No zero byte is promised
// after the data, so callers have to stop at the count.
const std::uint8_t* ExifEntry::ValueBytes() const
{
    const std::uint64_t start = IsInline() ? m_entry + 8 : m_value;
    const std::uint64_t size = IsInline() ? 4 : Size();
    if (start > m_tiffLength || m_tiffLength - start < size)
        return nullptr;
    return m_tiff + start;
}

// The count includes the closing zero byte, so "Canon" is stored with a count of 6 and gives 5
// characters. The text is refused, and comes back empty, when it has no zero byte or when the
// first one is not the last byte, as in a field padded with several zeros. It counts in bytes, so
// it suits the one-byte types ASCII and UNDEFINED.
GString ExifEntry::AsciiText() const
{
    // A text of up to four bytes sits in the value field itself; ValueBytes finds it either way.
    const std::uint8_t* text = m_count == 0 ? nullptr : ValueBytes();
    if (!text)
        return GString();
    const std::uint8_t* zero = std::find(text, text + m_count, std::uint8_t{0});
    if (zero != text + m_count - 1)
        return GString();
    // The one zero byte is the last: the bytes before it are the text.
    return OutsideTextToUtf8(reinterpret_cast<const char*>(text), static_cast<int>(m_count - 1));
}

// The denominator is tested before the numerator, so 0/0 gives "Invalid" and not "0". A zero value
// is plain "0" whatever the precision. Precision 0 does not mean "no decimals" but "show the
// fraction": 10/1250 stays "10/1250" and is not reduced, while 28/10 with precision 3 gives
// "2.800".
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
    // Both numbers pass through float before the division, so those needing more than 24
    // significant bits are rounded first. Dividing the integers directly as double could change
    // the last digits of some texts.
    const double quotient = static_cast<double>(static_cast<float>(numerator)) / static_cast<double>(static_cast<float>(denominator));
    text.Format("%.*f", precision, quotient);
    return text;
}

// Follows the same steps as FormatURational, but the numbers arrive already signed: -1 and 3 with
// precision 2 give "-0.33".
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

// Element returns the raw 32 bits, and the type decides on the sign: 0xFFFFFFFF is "-1" as SLONG
// and "4294967295" as LONG.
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

// Count ranges shared by the rows of kRules: kAny takes the defaults of ExifCountRange, One asks
// for exactly one value.
constexpr ExifCountRange kAny{};
constexpr ExifCountRange One{1, 1};

// One value of an enumeration and its text.
struct EnumText {
    std::uint32_t value;
    const char* text;
};

// Searches the table from the top; N is deduced from the array, so a table needs no end mark. A
// value without a row keeps its number, for example "Unknown (9)" for an orientation of 9, unless
// the caller passes its own text for that case.
template <std::size_t N>
GString Enumerated(std::uint32_t value, const EnumText (&table)[N], const char* unknown = nullptr)
{
    for (const EnumText& e : table)
        if (e.value == value)
            return e.text;
    if (unknown)
        return unknown;
    GString text;
    text.Format("Unknown (%d)", static_cast<int>(value));
    return text;
}

// Shows the first value alone, also for rows that allow several: StripByteCounts of an image with
// many strips shows the byte count of the first strip.
GString NumberText(const ExifEntry& entry)
{
    return FormatNumber(entry, 0);
}

// For rows where the presence of the tag is all that is shown, mostly arrays such as curves. The
// entry's data is not read, so the text says nothing about whether the data lies inside the block.
GString Defined(const ExifEntry&)
{
    return "defined";
}

GString Ascii(const ExifEntry& entry)
{
    return entry.AsciiText();
}

GString Pixels(const ExifEntry& entry)
{
    return FormatNumber(entry, 0) + " pixels";
}

GString URational(const ExifEntry& entry, std::uint32_t k, int precision)
{
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 0;
    entry.Rational(k, numerator, denominator);
    return FormatURational(numerator, denominator, precision);
}

GString R2(const ExifEntry& e) { return URational(e, 0, 2); }
GString R3(const ExifEntry& e) { return URational(e, 0, 3); }

// Rational hands out unsigned numbers, and the casts give the stored bits their sign back:
// 0xFFFFFFFF over 2 becomes -1/2 and prints "-0.50".
GString SR2(const ExifEntry& entry)
{
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 0;
    entry.Rational(0, numerator, denominator);
    return FormatSRational(static_cast<std::int32_t>(numerator), static_cast<std::int32_t>(denominator), 2);
}

// The up to four bytes of a four-byte UNDEFINED value in file order (null when outside the data).
const std::uint8_t* FourBytes(const ExifEntry& entry)
{
    return entry.Count() == 4 ? entry.ValueBytes() : nullptr;
}

// --- TIFF tags

GString NewSubFileType(const ExifEntry& e)
{
    static const EnumText table[] = {{0, "Indicates main image"}, {1, "Indicates thumbnail"}};
    return Enumerated(e.Element(0), table);
}

// Reads three values without asking for the count, which its row fixes with {3, 3}. Three SHORTs
// take 6 bytes, so they lie at the offset in the value field, at +0, +2 and +4. A usual colour
// image gives "8:8:8".
GString BitsPerSample(const ExifEntry& e)
{
    GString text;
    text.Format("%d:%d:%d", static_cast<int>(e.Element(0)), static_cast<int>(e.Element(1)),
                static_cast<int>(e.Element(2)));
    return text;
}

GString Compression(const ExifEntry& e)
{
    static const EnumText table[] = {{1, "No Compression"}, {6, "JPEG compression"}, {7, "TIFF/JPEG compression"}};
    return Enumerated(e.Element(0), table);
}

GString Photometric(const ExifEntry& e)
{
    static const EnumText table[] = {{1, "BlackIsZero"}, {2, "RGB"}, {6, "YCbCr"}, {32803, "CFA"}};
    return Enumerated(e.Element(0), table);
}

GString Orientation(const ExifEntry& e)
{
    static const EnumText table[] = {{1, "Top-Left"},  {2, "Top-Right"},  {3, "Bottom-Right"}, {4, "Bottom-Left"},
                                     {5, "Left-Top"},  {6, "Right-Top"},  {7, "Right-Bottom"}, {8, "Left-Bottom"}};
    return Enumerated(e.Element(0), table);
}

GString PlanarConfiguration(const ExifEntry& e)
{
    static const EnumText table[] = {{1, "Chunky format"}, {2, "Planar format"}};
    return Enumerated(e.Element(0), table);
}

GString ResolutionUnit(const ExifEntry& e)
{
    static const EnumText table[] = {{1, "No unit"}, {2, "Inches (in)"}, {3, "Centimeters (cm)"}};
    return Enumerated(e.Element(0), table);
}

// Another count gives an empty text. ApplyExifRule does not look at the text, so such an entry
// still yields a record, with an empty value.
GString TransferFunction(const ExifEntry& e)
{
    // Three curves of 256 values.
    return e.Count() == 768 ? GString("defined") : GString();
}

// The two rationals lie 8 bytes apart: 3127/10000 and 3290/10000 give "0.31 0.33".
GString WhitePoint(const ExifEntry& e)
{
    return URational(e, 0, 2) + " " + URational(e, 1, 2);
}

GString ByteCount(const ExifEntry& e)
{
    return FormatNumber(e, 0) + " bytes";
}

GString YCbCrSubSampling(const ExifEntry& e)
{
    const std::uint32_t h = e.Element(0);
    const std::uint32_t v = e.Element(1);
    if (h == 2 && v == 1)
        return "YCbCr4:2:2";
    if (h == 2 && v == 2)
        return "YCbCr4:2:0";
    return "Unknown";
}

GString YCbCrPositioning(const ExifEntry& e)
{
    static const EnumText table[] = {{1, "Centered"}, {2, "Co-sited"}};
    return Enumerated(e.Element(0), table);
}

// --- EXIF camera tags

GString ExposureTime(const ExifEntry& e) { return URational(e, 0, 0) + " s"; }
// The unit is added to whatever the number became, so a zero denominator reads "Invalid m". The
// exposure time and the flash energy pass precision 0 and keep the stored fraction, as in "1/125
// s"; distance and focal length get three decimals, as in "2.500 m".
GString SubjectDistance(const ExifEntry& e) { return URational(e, 0, 3) + " m"; }
GString FocalLength(const ExifEntry& e) { return URational(e, 0, 3) + " mm"; }
GString FlashEnergy(const ExifEntry& e) { return URational(e, 0, 0) + " BCPS"; }

GString ExposureProgram(const ExifEntry& e)
{
    static const EnumText table[] = {{0, "Not defined"},       {1, "Manual"},         {2, "Normal program"},
                                     {3, "Aperture priority"}, {4, "Shutter priority"}, {5, "Creative program"},
                                     {6, "Action program"},    {7, "Portrait mode"},  {8, "Landscape mode"}};
    return Enumerated(e.Element(0), table);
}

// The version is four characters, as a rule without a closing zero byte, which is why AsciiText
// cannot read it: it would refuse the value. The search ends at four bytes or at the first zero,
// so "0221" comes out whole.
GString ExifVersion(const ExifEntry& e)
{
    const std::uint8_t* bytes = FourBytes(e);
    if (!bytes)
        return GString();
    const std::uint8_t* end = std::find(bytes, bytes + 4, std::uint8_t{0});
    return OutsideTextToUtf8(reinterpret_cast<const char*>(bytes), static_cast<int>(end - bytes));
}

// Each byte names one channel, in order: 1, 2, 3, 0 gives "YCbCr" and 4, 5, 6, 0 gives "RGB". Zero
// (no channel) and values above 6 are skipped, which also keeps the index inside names.
GString Components(const ExifEntry& e)
{
    static const char* const names[] = {"", "Y", "Cb", "Cr", "R", "G", "B"};
    const std::uint8_t* bytes = FourBytes(e);
    GString text;
    for (int i = 0; bytes && i < 4; ++i)
        if (bytes[i] >= 1 && bytes[i] <= 6)
            text += names[bytes[i]];
    return text;
}

GString MeteringMode(const ExifEntry& e)
{
    static const EnumText table[] = {{0, "Unknown"}, {1, "Average"},    {2, "Center weighted average"}, {3, "Spot"},
                                     {4, "Multi-spot"}, {5, "Pattern"}, {6, "Partial"}};
    return Enumerated(e.Element(0), table);
}

GString LightSource(const ExifEntry& e)
{
    // The fluorescent ranges hold an en dash (U+2013) between blanks.
    static const EnumText table[] = {
        {0, "Unknown"},
        {1, "Daylight"},
        {2, "Fluorescent"},
        {3, "Tungsten (incandescent light)"},
        {4, "Flash"},
        {9, "Fine weather"},
        {10, "Cloudy weather"},
        {11, "Shade"},
        {12, "Daylight fluorescent (D 5700 \xE2\x80\x93 7100K)"},
        {13, "Day white fluorescent (N 4600 \xE2\x80\x93 5400K)"},
        {14, "Cool white fluorescent (W 3900 \xE2\x80\x93 4500K)"},
        {15, "White fluorescent (WW 3200 \xE2\x80\x93 3700K)"},
        {17, "Standard light A"},
        {18, "Standard light B"},
        {19, "Standard light C"},
        {20, "D55"},
        {21, "D65"},
        {22, "D75"},
        {24, "ISO studio tungsten"},
        {255, "other light source"},
    };
    // Codes without a row, such as 16 or 23, read "Unknown (16)", while a stored 0 reads plain
    // "Unknown". In the table, the blank after each \x93 also ends the hex escape; a digit right
    // behind it would be taken as part of the escape.
    return Enumerated(e.Element(0), table);
}

GString Flash(const ExifEntry& e)
{
    static const EnumText table[] = {
        {0x00, "Flash did not fire"},
        {0x01, "Flash fired"},
        {0x05, "Strobe return light not detected"},
        {0x07, "Strobe return light detected"},
        {0x09, "Flash fired, compulsory flash mode"},
        {0x0D, "Flash fired, compulsory flash mode, return light not detected"},
        {0x0F, "Flash fired, compulsory flash mode, return light detected"},
        {0x10, "Flash did not fire, compulsory flash mode"},
        {0x18, "Flash did not fire, auto mode"},
        {0x19, "Flash fired, auto mode"},
        {0x1D, "Flash fired, auto mode, return light not detected"},
        {0x1F, "Flash fired, auto mode, return light detected"},
        {0x20, "No flash function"},
        {0x41, "Flash fired, red-eye reduction mode"},
        {0x45, "Flash fired, red-eye reduction mode, return light not detected"},
        {0x47, "Flash fired, red-eye reduction mode, return light detected"},
        {0x49, "Flash fired, compulsory flash mode, red-eye reduction mode"},
        {0x4D, "Flash fired, compulsory flash mode, red-eye reduction mode, return light not detected"},
        {0x4F, "Flash fired, compulsory flash mode, red-eye reduction mode, return light detected"},
        {0x59, "Flash fired, auto mode, red-eye reduction mode"},
        {0x5D, "Flash fired, auto mode, return light not detected, red-eye reduction mode"},
        {0x5F, "Flash fired, auto mode, return light detected, red-eye reduction mode"},
    };
    // The code is matched as a whole and not bit by bit, so a combination has to have its own row.
    // One that has none reads "Unknown" without its number, unlike the other tables.
    return Enumerated(e.Element(0), table, "Unknown");
}

// The number of values tells the shape: two for a point, three for a circle, four for a rectangle.
// Each shape starts with x and y, so these are read before the switch. The row's range {2, 4}
// leaves a count of 4 for the default case.
GString SubjectArea(const ExifEntry& e)
{
    const int a = static_cast<int>(e.Element(0));
    const int b = static_cast<int>(e.Element(1));
    GString text;
    switch (e.Count()) {
    case 2:
        text.Format("x:%d, y:%d)", a, b);
        break;
    case 3:
        text.Format("(circle) x:%d, y:%d, diameter:%d)", a, b, static_cast<int>(e.Element(2)));
        break;
    default:
        text.Format("(rectangle) x:%d, y:%d, width:%d, height:%d)", a, b, static_cast<int>(e.Element(2)),
                    static_cast<int>(e.Element(3)));
        break;
    }
    return text;
}

GString UserComment(const ExifEntry& e)
{
    // An 8-byte character code, then the text; only the code "ASCII" is read.
    if (e.Count() <= 4)
        return GString();
    const std::uint8_t* bytes = e.ValueBytes();
    static const std::uint8_t ascii[6] = {'A', 'S', 'C', 'I', 'I', 0};
    // The count must be tested before the comparison, which reads six bytes, because ValueBytes
    // vouches for no more than the count. The last two bytes of the 8-byte code are not compared.
    if (!bytes || e.Count() < 6 || !std::equal(ascii, ascii + 6, bytes))
        return GString();
    // With no byte after the code there is no text, and with a count of 6 or 7 the search below
    // would start behind its own end.
    if (e.Count() <= 8)
        return GString();
    const std::uint8_t* text = bytes + 8;
    // The closing zero is optional: a count of 13 with "Hello" after the code gives these 5
    // characters, and a zero byte earlier ends the text there.
    const std::uint8_t* end = std::find(text, bytes + e.Count(), std::uint8_t{0});
    return OutsideTextToUtf8(reinterpret_cast<const char*>(text), static_cast<int>(end - text));
}

GString FlashPixVersion(const ExifEntry& e)
{
    const std::uint8_t* bytes = FourBytes(e);
    static const std::uint8_t v10[4] = {'0', '1', '0', '0'};
    return bytes && std::equal(v10, v10 + 4, bytes) ? GString("Flashpix Format Version 1.0") : GString("Unknown");
}

GString ColorSpace(const ExifEntry& e)
{
    static const EnumText table[] = {{1, "sRGB"}, {65535, "Uncalibrated"}};
    return Enumerated(e.Element(0), table);
}

GString FocalPlaneResolutionUnit(const ExifEntry& e)
{
    static const EnumText table[] = {{1, "No unit"}, {2, "Inch"}, {3, "Centimeter"}};
    return Enumerated(e.Element(0), table);
}

GString SubjectLocation(const ExifEntry& e)
{
    GString text;
    text.Format("x:%d, y:%d", static_cast<int>(e.Element(0)), static_cast<int>(e.Element(1)));
    return text;
}

GString SensingMethod(const ExifEntry& e)
{
    static const EnumText table[] = {{1, "Not defined"},
                                     {2, "One-chip color area sensor"},
                                     {3, "Two-chip color area sensor"},
                                     {4, "Three-chip color area sensor"},
                                     {5, "Color sequential area sensor"},
                                     {7, "Trilinear sensor"},
                                     {8, "Color sequential linear sensor"}};
    return Enumerated(e.Element(0), table);
}

// The row's type is UNDEFINED with one value, so Element reads a single byte from the value field;
// 3 gives "DSC" and 2 gives "Unknown (2)".
GString FileSource(const ExifEntry& e)
{
    static const EnumText table[] = {{3, "DSC"}};
    return Enumerated(e.Element(0), table);
}

GString SceneType(const ExifEntry& e)
{
    static const EnumText table[] = {{1, "A directly photographed image"}};
    return Enumerated(e.Element(0), table);
}

GString CustomRendered(const ExifEntry& e)
{
    static const EnumText table[] = {{0, "Normal process"}, {1, "Custom process"}};
    return Enumerated(e.Element(0), table);
}

GString ExposureMode(const ExifEntry& e)
{
    static const EnumText table[] = {{0, "Auto exposure"}, {1, "Manual exposure"}, {2, "Auto bracket"}};
    return Enumerated(e.Element(0), table);
}

GString WhiteBalance(const ExifEntry& e)
{
    static const EnumText table[] = {{0, "Auto white balance"}, {1, "Manual white balance"}};
    return Enumerated(e.Element(0), table);
}

GString SceneCaptureType(const ExifEntry& e)
{
    static const EnumText table[] = {{0, "Standard"}, {1, "Landscape"}, {2, "Portrait"}, {3, "Night scene"}};
    return Enumerated(e.Element(0), table);
}

GString GainControl(const ExifEntry& e)
{
    static const EnumText table[] = {
        {0, "None"}, {1, "Low gain up"}, {2, "High gain up"}, {3, "Low gain down"}, {4, "High gain down"}};
    return Enumerated(e.Element(0), table);
}

// Serves both Contrast and Sharpness; Saturation has the same codes but its own wording.
GString NormalSoftHard(const ExifEntry& e)
{
    static const EnumText table[] = {{0, "Normal"}, {1, "Soft"}, {2, "Hard"}};
    return Enumerated(e.Element(0), table);
}

GString Saturation(const ExifEntry& e)
{
    static const EnumText table[] = {{0, "Normal"}, {1, "Low saturation"}, {2, "High saturation"}};
    return Enumerated(e.Element(0), table);
}

GString SubjectDistanceRange(const ExifEntry& e)
{
    static const EnumText table[] = {{0, "Unknown"}, {1, "Makro"}, {2, "Close view"}, {3, "Distant view"}};
    return Enumerated(e.Element(0), table);
}

// Short names that keep each row of kRules on one line. A row holds the tag, the name, the
// accepted type, a second accepted type or 0 for none, the count range and the formatter.
constexpr std::uint16_t S = ExifShort;
constexpr std::uint16_t L = ExifLong;
constexpr std::uint16_t R = ExifRational;
constexpr std::uint16_t SR = ExifSRational;
constexpr std::uint16_t A = ExifAscii;
constexpr std::uint16_t U = ExifUndefined;

// The rules this reader knows by tag number, in ascending order.
const ExifRule kRules[] = {
    {0x00FE, "NewSubFileType", L, 0, One, NewSubFileType},
    {0x00FF, "SubFileType", S, 0, One, NumberText},
    {0x0100, "ImageWidth", S, L, One, Pixels},
    {0x0101, "ImageLength", S, L, One, Pixels},
    {0x0102, "BitsPerSample", S, 0, {3, 3}, BitsPerSample},
    {0x0103, "Compression", S, 0, One, Compression},
    {0x0106, "PhotometricInterpretation", S, 0, One, Photometric},
    {0x0107, "Thresholding", S, 0, One, NumberText},
    {0x0108, "CellWidth", S, 0, One, NumberText},
    {0x0109, "CellLength", S, 0, One, NumberText},
    {0x010A, "FillOrder", S, 0, One, NumberText},
    {0x010D, "DocumentName", A, 0, kAny, Ascii},
    {0x010E, "ImageDescription", A, 0, kAny, Ascii},
    {0x010F, "Make", A, 0, kAny, Ascii},
    {0x0110, "Model", A, 0, kAny, Ascii},
    {0x0111, "StripOffsets", S, L, {1, 2}, NumberText},
    {0x0112, "Orientation", S, 0, One, Orientation},
    {0x0115, "SamplesPerPixel", S, 0, One, NumberText},
    {0x0116, "RowsPerStrip", S, L, One, NumberText},
    {0x0117, "StripByteCounts", S, L, kAny, NumberText},
    {0x0118, "MinSampleValue", S, 0, kAny, Defined},
    {0x0119, "MaxSampleValue", S, 0, kAny, Defined},
    {0x011A, "XResolution", R, 0, One, R2},
    {0x011B, "YResolution", R, 0, One, R2},
    {0x011C, "PlanarConfiguration", S, 0, One, PlanarConfiguration},
    {0x011D, "PageName", A, 0, kAny, Ascii},
    {0x011E, "XPosition", R, 0, One, R2},
    {0x011F, "YPosition", R, 0, One, R2},
    {0x0120, "FreeOffsets", L, 0, kAny, Defined},
    {0x0121, "FreeByteCounts", L, 0, kAny, Defined},
    {0x0122, "GrayResponseUnit", S, 0, One, NumberText},
    {0x0123, "GrayResponseCurve", S, 0, kAny, Defined},
    {0x0124, "Group3Options", L, 0, kAny, NumberText},
    {0x0125, "Group4Options", L, 0, kAny, NumberText},
    {0x0128, "ResolutionUnit", S, 0, One, ResolutionUnit},
    {0x0129, "PageNumber", S, 0, {2, 2}, Defined},
    {0x012C, "ColorResponseUnit", S, 0, One, NumberText},
    {0x012D, "TransferFunction", S, 0, kAny, TransferFunction},
    {0x0131, "Software/Firmware", A, 0, kAny, Ascii},
    {0x0132, "Date/Time Taken", A, 0, {20, 20}, Ascii},
    {0x013B, "Artist", A, 0, kAny, Ascii},
    {0x013C, "HostComputer", A, 0, kAny, Ascii},
    {0x013D, "Predictor", S, 0, One, NumberText},
    {0x013E, "WhitePoint", R, 0, {2, 2}, WhitePoint},
    // Never makes a record, whatever its type and count.
    {0x013F, "", 0, 0, kAny, nullptr},
    // The thumbnail's offset from the TIFF header, read back by ExifTags::GetThumbnailOffset.
    {0x0201, "JpegIFOffset", L, 0, One, NumberText},
    {0x0202, "JpegIFByteCount", L, 0, One, ByteCount},
    {0x0211, "YCbCrCoefficients", R, 0, {3, 3}, Defined},
    {0x0212, "YCbCrSubSampling", S, 0, {2, 2}, YCbCrSubSampling},
    {0x0213, "YCbCrPositioning", S, 0, One, YCbCrPositioning},
    {0x0214, "ReferenceBlackWhite", R, 0, {6, 6}, Defined},
    {0x8298, "Copyright", A, 0, kAny, Ascii},
    {0x829A, "ExposureTime", R, 0, One, ExposureTime},
    {0x829D, "FNumber", R, 0, One, R3},
    {0x8822, "ExposureProgram", S, 0, One, ExposureProgram},
    {0x8824, "SpectralSensitivity", A, 0, kAny, Ascii},
    {0x8827, "ISOSpeedRatings", S, 0, kAny, Defined},
    {0x8828, "OECF", U, 0, kAny, Defined},
    {0x9000, "ExifVersion", U, 0, {4, 4}, ExifVersion},
    {0x9003, "Date/Time Original", A, 0, {20, 20}, Ascii},
    {0x9004, "Date/Time Digitized", A, 0, {20, 20}, Ascii},
    {0x9101, "ComponentConfiguration", U, 0, {4, 4}, Components},
    {0x9102, "CompressedBitsPerPixel", R, 0, One, R2},
    {0x9201, "ShutterSpeedValue", SR, 0, One, SR2},
    {0x9202, "ApertureValue", R, 0, One, R2},
    {0x9203, "BrightnessValue", SR, 0, One, SR2},
    {0x9204, "ExposureBiasValue", SR, 0, One, SR2},
    {0x9205, "MaxApertureValue", R, 0, One, R2},
    {0x9206, "SubjectDistance", R, 0, One, SubjectDistance},
    {0x9207, "MeteringMode", S, 0, One, MeteringMode},
    {0x9208, "LightSource", S, 0, One, LightSource},
    {0x9209, "Flash", S, 0, One, Flash},
    {0x920A, "FocalLength", R, 0, One, FocalLength},
    {0x9214, "SubjectArea", S, 0, {2, 4}, SubjectArea},
    {0x927C, "MakerNote", U, 0, kAny, Ascii},
    {0x9286, "UserComment", U, 0, kAny, UserComment},
    {0x9290, "SubsecTime", A, 0, kAny, Ascii},
    {0x9291, "SubsecTimeOriginal", A, 0, kAny, Ascii},
    {0x9292, "SubsecTimeDigitized", A, 0, kAny, Ascii},
    {0xA000, "FlashPixVersion", U, 0, {4, 4}, FlashPixVersion},
    {0xA001, "ColorSpace", S, 0, One, ColorSpace},
    {0xA002, "ExifImageWidth", S, L, One, Pixels},
    {0xA003, "ExifImageHeight", S, L, One, Pixels},
    {0xA004, "Related Sound File", A, 0, {13, 13}, Ascii},
    {0xA20B, "FlashEnergy", R, 0, One, FlashEnergy},
    {0xA20C, "SpatialFrequencyResponse", U, 0, kAny, Defined},
    {0xA20E, "FocalPlaneXResolution", R, 0, One, R2},
    {0xA20F, "FocalPlaneYResolution", R, 0, One, R2},
    {0xA210, "FocalPlaneResolutionUnit", S, 0, One, FocalPlaneResolutionUnit},
    {0xA214, "SubjectLocation", S, 0, {2, 2}, SubjectLocation},
    {0xA215, "ExposureIndex", R, 0, One, R2},
    {0xA217, "SensingMethod", S, 0, One, SensingMethod},
    {0xA300, "FileSource", U, 0, One, FileSource},
    {0xA301, "SceneType", U, 0, One, SceneType},
    {0xA302, "CFAPattern", U, 0, One, Defined},
    {0xA401, "CustomRendered", S, 0, One, CustomRendered},
    {0xA402, "ExposureMode", S, 0, One, ExposureMode},
    {0xA403, "WhiteBalance", S, 0, One, WhiteBalance},
    {0xA404, "DigitalZoomRatio", R, 0, One, R2},
    {0xA405, "FocalLengthIn35mmFilm", S, 0, One, NumberText},
    {0xA406, "SceneCaptureType", S, 0, One, SceneCaptureType},
    {0xA407, "GainControl", S, 0, One, GainControl},
    {0xA408, "Contrast", S, 0, One, NormalSoftHard},
    {0xA409, "Saturation", S, 0, One, Saturation},
    {0xA40A, "Sharpness", S, 0, One, NormalSoftHard},
    {0xA40B, "DeviceSettingDesciption", U, 0, kAny, Defined},
    {0xA40C, "SubjectDistanceRange", S, 0, One, SubjectDistanceRange},
    {0xA420, "ImageUniqueID", A, 0, {33, 33}, Ascii},
};

} // namespace

const ExifRule* FindExifRule(std::uint16_t tag)
{
    // Checks the number of rows, so adding or removing one means changing it here. It does not
    // check their order: a row out of ascending tag order still compiles, but the binary search
    // below may then miss it or its neighbours.
    static_assert(std::size(kRules) == 108, "108 tag numbers have rules; three more are pointers");
    const auto found = std::lower_bound(std::begin(kRules), std::end(kRules), tag,
                                        [](const ExifRule& rule, std::uint16_t t) { return rule.tag < t; });
    // The search finds the first row whose tag is not below the one asked for, so the tag must
    // still be compared: 0x0104 lands on 0x0106 and gives null. The end test comes first because a
    // tag above the last row has no row to look at. The pointer leads into the constant table, so
    // the caller must not free it.
    return found != std::end(kRules) && found->tag == tag ? found : nullptr;
}

// Makes a record for a tag without a row. The name shows the tag in decimal, so 0x1234 reads
// "Unknown Exif tag(4660)". Numeric types show their first value, and rationals get three
// decimals.
void ApplyGenericExifRule(const ExifEntry& entry, GString& name, GString& value)
{
    name.Format("Unknown Exif tag(%d)", static_cast<int>(entry.Tag()));
    // Cleared first because a rational without values and an unknown type leave the switch without
    // setting it; the caller's old text would otherwise remain.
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

// True means name and value were set, and false means the entry makes no record and both are left
// as they were. A known tag with the wrong type or count is dropped and does not fall back to the
// generic rule, which serves tags without a row.
bool ApplyExifRule(const ExifEntry& entry, GString& name, GString& value)
{
    const ExifRule* rule = FindExifRule(entry.Tag());
    if (!rule) {
        ApplyGenericExifRule(entry, name, value);
        return true;
    }
    // Stands before the type check because the row without a formatter, 0x013F, has no usable
    // type, and because the call below needs a formatter.
    if (!rule->valueText)
        return false;
    // The test for 0 keeps "no second type" from matching an entry whose own type field is 0, such
    // as one cut off by the end of the block. ImageWidth, for example, accepts SHORT or LONG,
    // while Orientation accepts SHORT alone.
    const bool typeOk = entry.Type() == rule->type1 || (rule->type2 != 0 && entry.Type() == rule->type2);
    if (!typeOk || !rule->counts.Accepts(entry.Count()))
        return false;
    name = rule->name;
    // Runs after the type and count checks because formatters such as BitsPerSample and WhitePoint
    // read fixed positions without checking the count themselves. The text may be empty, for
    // example when AsciiText refuses the bytes, and the answer is still true.
    value = rule->valueText(entry);
    return true;
}
