// EXIF reading: the marker scan and block test, the directory walk over both byte orders, the
// value rules, and the walk's defences against lying blocks (short blocks, offsets and counts
// beyond the data, loops, short reads). Camera-like files made by exiftool serve as an outside
// oracle for tag numbers, first values and the thumbnail position.
#include "imageio/ExifRules.h"
#include "imageio/ExifTags.h"
#include "libs/GCL/GWindows1252.h"
#include "libs/GCL/GMemStream.h"
#include "tests/imageio/PNMOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// One directory entry as the test writes it: the value field is given as 4 raw bytes or a number.
struct EntryExif {
    // The fields stand in the order of a directory entry in the file: 2 bytes of tag, 2 of type, 4
    // of count and 4 of value, 12 together.
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::uint32_t value; // the value (left-aligned per type when inline) or an offset
};

// TIFF data in either byte order, built field by field.
class Tiff {
public:
    // Writes the 8-byte TIFF header at once: the byte order mark, the number 42 and the offset of
    // the first directory. From then on a byte's index in m_data is also its TIFF offset, which
    // the tests rely on when they work out positions by hand.
    explicit Tiff(bool bigEndian) : m_be(bigEndian)
    {
        m_data = {static_cast<std::uint8_t>(bigEndian ? 'M' : 'I'), static_cast<std::uint8_t>(bigEndian ? 'M' : 'I')};
        Put16(42);
        // IFD0 is announced directly behind the header, so the first Directory call after
        // construction must be IFD0.
        Put32(8);
    }
    // Takes 32 bits for the callers' convenience and writes the low 16 of them.
    void Put16(std::uint32_t v)
    {
        if (m_be) {
            m_data.push_back(static_cast<std::uint8_t>(v >> 8));
            m_data.push_back(static_cast<std::uint8_t>(v));
        } else {
            m_data.push_back(static_cast<std::uint8_t>(v));
            m_data.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    }
    void Put32(std::uint32_t v)
    {
        // For 4096 (0x1000) this gives 00 10 00 00 in little-endian order and 00 00 10 00 in
        // big-endian order.
        for (int i = 0; i < 4; ++i)
            m_data.push_back(static_cast<std::uint8_t>(m_be ? v >> (24 - 8 * i) : v >> (8 * i)));
    }
    // A SHORT value stands in the first two bytes of the field.
    static std::uint32_t ShortField(std::uint32_t v, bool be) { return be ? v << 16 : v; }
    // Writes a 2-byte entry count, 12 bytes for each entry and the 4-byte offset of the next
    // directory, so n entries take 2 + 12n + 4 bytes. Values that do not fit in the field are left
    // to the caller, who must append them at the offset given in the entry.
    void Directory(const std::vector<EntryExif>& entries, std::uint32_t next)
    {
        Put16(static_cast<std::uint32_t>(entries.size()));
        for (const EntryExif& e : entries) {
            Put16(e.tag);
            Put16(e.type);
            Put32(e.count);
            // A single SHORT must fill the first two bytes of the field. In big-endian order 7
            // becomes 00 07 00 00; written as a 32-bit number it would be 00 00 00 07 and read
            // back as 0.
            if (e.type == ExifShort && e.count == 1) {
                Put16(e.value);
                Put16(0);
            } else {
                // Everything else goes out as one 32-bit number, so a caller who wants two SHORTs
                // in the field has to pack them for the byte order in use.
                Put32(e.value);
            }
        }
        // Zero here ends the chain of directories.
        Put32(next);
    }
    // Appends the bytes as they are; the caller has to put numbers in the right byte order.
    void Raw(const Bytes& bytes) { m_data.insert(m_data.end(), bytes.begin(), bytes.end()); }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(m_data.size()); }
    const Bytes& Data() const { return m_data; }
    // Overwrites bytes 4 to 7 of the header in place, so a directory written earlier keeps its
    // position while the header points elsewhere.
    void SetFirstIfd(std::uint32_t offset)
    {
        Tiff t(m_be);
        for (int i = 0; i < 4; ++i)
            m_data[4 + i] = static_cast<std::uint8_t>(m_be ? offset >> (24 - 8 * i) : offset >> (8 * i));
    }

private:
    bool m_be;
    // Holds the header from construction on, so its size is the offset at which the next byte will
    // stand.
    Bytes m_data;
};

// The APP1 block: length field, "Exif\0\0", TIFF data.
Bytes Block(const Bytes& tiff, int lengthOverride = -1)
{
    // The length counts its own 2 bytes and the 6 of the identifier, hence tiff.size() + 8. The
    // override lets a block claim more or fewer bytes than it has.
    const std::size_t length = lengthOverride >= 0 ? static_cast<std::size_t>(lengthOverride) : tiff.size() + 8;
    // JPEG stores this length high byte first, whatever byte order the TIFF data inside uses. It
    // has 16 bits, so larger blocks cannot be described.
    Bytes b = {static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 'E', 'x', 'i', 'f', 0, 0};
    b.insert(b.end(), tiff.begin(), tiff.end());
    return b;
}

// A file: SOI, optionally a 16-byte JFIF APP0, the APP1 marker and block, then filler.
Bytes FileWith(const Bytes& block, bool jfif = false, std::size_t filler = 64)
{
    Bytes f = {0xFF, 0xD8};
    if (jfif) {
        // These 18 bytes move the APP1 marker from position 2 to position 20.
        const Bytes app0 = {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
        f.insert(f.end(), app0.begin(), app0.end());
    }
    f.push_back(0xFF);
    f.push_back(0xE1);
    f.insert(f.end(), block.begin(), block.end());
    // The zeros stand in for the rest of the picture. Tests that need an offset to fall inside or
    // outside the file choose the amount.
    f.insert(f.end(), filler, 0);
    return f;
}

// Reads a file held in memory and also checks, for successful and refused reads alike, that the
// stream is back at its start, so whoever reads it next sees the whole file.
bool ReadFile(ExifTags& exif, const Bytes& file)
{
    GMemStream stream(file.data(), static_cast<std::int32_t>(file.size()));
    const bool ok = exif.Read(stream);
    EXPECT_EQ(stream.Tell(), 0) << "the stream stands at its start afterwards";
    return ok;
}

// Copies a tag table into a plain map of texts, so a test can compare the whole table at once and
// a record too many fails as surely as a missing one.
std::map<int, std::string> Table(const ExifTagMap& map)
{
    std::map<int, std::string> out;
    for (const auto& e : map)
        out[e.first] = e.second->GetValue().c_str();
    return out;
}

// IFD0 of three entries (no next IFD) in the given byte order.
Bytes ThreeEntryTiff(bool be)
{
    // The tags are written out of ascending order on purpose: the walk must not depend on sorted
    // entries. The data takes 8 + 2 + 36 + 4 = 50 bytes.
    Tiff t(be);
    t.Directory({{0x9999, ExifShort, 1, 7}, {0x0201, ExifLong, 1, 4096}, {0x1000, ExifLong, 1, 123456}}, 0);
    return t.Data();
}

} // namespace

TEST(ExifRead, MarkerPositionsAndBlockTest)
{
    const Bytes block = Block(ThreeEntryTiff(false));
    struct Case {
        const char* what;
        Bytes file;
        bool found;
        // The position the scan reports is separate from success: a marker that was found keeps
        // its position even when the block behind it is refused.
        std::int64_t marker;
    };
    // An APP0 segment of length 34 (its 2 length bytes and 32 zeros) fills the file up to byte 38,
    // so the APP1 marker that follows lies beyond the scan window.
    Bytes late = {0xFF, 0xD8, 0xFF, 0xE0, 0, 34};
    late.insert(late.end(), 32, 0);
    const Bytes lateBlock = FileWith(block);
    // Skips the SOI of the second file, since the combined file already has one.
    late.insert(late.end(), lateBlock.begin() + 2, lateBlock.end());
    Bytes badId = FileWith(block);
    // SOI and marker take 4 bytes and the length 2, so the identifier starts at 6 and its sixth
    // byte is at 11.
    badId[4 + 2 + 5] = 1; // sixth identifier byte not zero
    const Case cases[] = {
        {"APP1 right after SOI", FileWith(block), true, 2},
        {"APP1 after a JFIF APP0", FileWith(block, true), true, 20},
        {"APP1 beyond the first 32 bytes", late, false, 0},
        {"identifier with a non-zero sixth byte", badId, false, 2},
        {"shorter than the scan window", Bytes{0xFF, 0xD8, 0xFF, 0xE1}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh object per case, so that a marker position or table from the case before cannot
        // make this one pass.
        ExifTags exif;
        EXPECT_EQ(ReadFile(exif, c.file), c.found);
        EXPECT_EQ(exif.GetMarkerPosition(), c.marker);
        EXPECT_EQ(exif.IsEmpty(), !c.found);
    }
}

TEST(ExifRead, BothByteOrdersGiveTheSameRecords)
{
    // The same three entries are stored in both orders, and the tables must not show which order
    // was used.
    ExifTags little;
    ExifTags big;
    ASSERT_TRUE(ReadFile(little, FileWith(Block(ThreeEntryTiff(false)))));
    ASSERT_TRUE(ReadFile(big, FileWith(Block(ThreeEntryTiff(true)))));
    EXPECT_TRUE(big.IsBigEndian());
    const std::map<int, std::string> expected = {{0x0201, "4096"}, {0x1000, "123456"}, {0x9999, "7"}};
    EXPECT_EQ(Table(little.GetMainTable()), expected);
    EXPECT_EQ(Table(big.GetMainTable()), expected);
    EXPECT_TRUE(little.GetThumbnailTable().empty());
    // A tag the rules do not know still gets a record, named with its number in decimal: 0x9999 is
    // 39321.
    EXPECT_STREQ(little.FindTag(0x9999)->GetName().c_str(), "Unknown Exif tag(39321)");
    EXPECT_STREQ(little.FindTag(0x0201)->GetName().c_str(), "JpegIFOffset");
    // The raw block is kept from its length field on.
    const Bytes block = Block(ThreeEntryTiff(false));
    // The 50 bytes of TIFF data and the 8 in front of them make 58. The marker itself is not part
    // of the kept block.
    ASSERT_EQ(little.GetBlockLength(), block.size());
    EXPECT_EQ(Bytes(little.GetBlock(), little.GetBlock() + block.size()), block);
}

TEST(ExifRead, ChainSubDirectoriesAndFirstRecordWins)
{
    // IFD0 -> IFD1 -> IFD2; IFD0 points at an EXIF directory that points at an interoperability one.
    Tiff t(false);
    // Offsets follow from 2 + 12n + 4 bytes for a directory of n entries: IFD1 at 50, IFD2 at 80,
    // the EXIF directory at 98 and the interoperability one at 140. The Directory calls below must
    // keep this order and these entry counts.
    const std::uint32_t ifd0 = 8, ifd1 = ifd0 + 2 + 12 * 3 + 4, ifd2 = ifd1 + 2 + 12 * 2 + 4;
    const std::uint32_t exifDir = ifd2 + 2 + 12 + 4, interop = exifDir + 2 + 12 * 3 + 4;
    // The pointer tags 0x8769, 0x8825 and 0xA005 leave no records of their own; the expected table
    // below lists none of them.
    t.Directory({{0x0100, ExifLong, 1, 640}, {0x8769, ExifLong, 1, exifDir}, {0x8825, ExifLong, 1, 4}}, ifd1);
    // Only this second directory of the chain goes to the thumbnail table. IFD2 behind it is
    // recorded in the main table again.
    t.Directory({{0x0201, ExifLong, 1, 500}, {0x0103, ExifShort, 1, 6}}, ifd2);
    t.Directory({{0x0300, ExifShort, 1, 3}}, 0);
    // This width of 999 meets the 640 already recorded from IFD0 and is dropped, since the first
    // record of a tag stays.
    t.Directory({{0x0100, ExifLong, 1, 999}, {0xA005, ExifLong, 1, interop}, {0x8827, ExifShort, 1, 200}}, 0);
    t.Directory({{0x0001, ExifByte, 1, 0x52}}, 0);
    ExifTags exif;
    // 600 filler bytes make the file long enough to hold position 12 + 500, otherwise the
    // thumbnail offset would be reported as 0.
    ASSERT_TRUE(ReadFile(exif, FileWith(Block(t.Data()), false, 600)));
    EXPECT_EQ(Table(exif.GetMainTable()),
              (std::map<int, std::string>{{0x0001, "82"}, {0x0100, "640 pixels"}, {0x0300, "3"}, {0x8827, "defined"}}));
    EXPECT_EQ(Table(exif.GetThumbnailTable()), (std::map<int, std::string>{{0x0103, "JPEG compression"}, {0x0201, "500"}}));
    // Marker at 2: the TIFF data starts at 12.
    EXPECT_EQ(exif.GetThumbnailOffset(), 12 + 500);
}

TEST(ExifRead, EntryLimitsAndInlineValues)
{
    Tiff t(true);
    // Six entries end at 8 + 2 + 72 + 4 = 86, where the values appended by Raw begin.
    const std::uint32_t data = 8 + 2 + 12 * 6 + 4;
    t.Directory({
                    {0x1001, ExifAscii, 4001, data},        // count over 4000: skipped
                    {0x1002, ExifAscii, 6, data},           // "Canon\0"
                    {0x1003, ExifShort, 3, data + 6},       // three SHORTs at an offset
                    {0x1004, ExifShort, 2, (5u << 16) | 9}, // two SHORTs in the field
                    {0x1005, ExifRational, 1, data + 12},   // 1/3
                    {0x1006, ExifRational, 1, 0xFFFFFF00},  // value beyond the data: skipped
                },
                0);
    // In big-endian order: the text in 6 bytes, the SHORTs 11, 22 and 33 in the next 6, and the
    // rational 1/3 in the last 8, matching the offsets data, data + 6 and data + 12.
    t.Raw({'C', 'a', 'n', 'o', 'n', 0, 0, 11, 0, 22, 0, 33, 0, 0, 0, 1, 0, 0, 0, 3});
    ExifTags exif;
    ASSERT_TRUE(ReadFile(exif, FileWith(Block(t.Data()))));
    // Of several values the generic rule keeps the first: 11 out of three and 5 out of two. The
    // two skipped entries do not stop the walk.
    EXPECT_EQ(Table(exif.GetMainTable()),
              (std::map<int, std::string>{{0x1002, "Canon"}, {0x1003, "11"}, {0x1004, "5"}, {0x1005, "0.333"}}));
}

// Values of up to four bytes sit in the entry's value field, in file order; longer ones at the
// offset the field holds. Both byte orders, read through the whole walk.
TEST(ExifRead, ValuesOfUpToFourBytesAreReadFromTheField)
{
    struct Case {
        std::uint16_t tag;
        std::uint16_t type;
        std::uint32_t count;
        std::string chars;                   // the bytes of a BYTE, ASCII or UNDEFINED value
        std::vector<std::uint32_t> numbers;  // or the elements of a SHORT, LONG or RATIONAL value
        const char* text;
    };
    // Text needs its zero byte exactly in the last position: "Abcd" has none and "A\0b" has one
    // too early, so both give an empty text while the record stays. Text is stored as single bytes
    // and comes out as UTF-8, so E9 becomes C3 A9. A count of 0 gives an empty text as well.
    const std::vector<Case> cases = {
        {0x0110, ExifAscii, 3, std::string("L1", 3), {}, "L1"},
        {0x010F, ExifAscii, 4, std::string("Abc", 4), {}, "Abc"},
        {0x013B, ExifAscii, 2, std::string("Z", 2), {}, "Z"},
        {0x013C, ExifAscii, 1, std::string("", 1), {}, ""},
        {0x010D, ExifAscii, 0, "", {}, ""},
        {0x010E, ExifAscii, 4, "Abcd", {}, ""},                 // no zero byte
        {0x011D, ExifAscii, 4, std::string("A\0b", 4), {}, ""}, // a zero byte too early
        {0x8298, ExifAscii, 5, std::string("Leic", 5), {}, "Leic"}, // just over four bytes: at the offset
        {0x9290, ExifAscii, 4, std::string("\xE9t\xE9", 4), {}, "\xC3\xA9t\xC3\xA9"},
        {0x0212, ExifShort, 2, "", {2, 1}, "YCbCr4:2:2"},
        {0xA214, ExifShort, 2, "", {300, 7}, "x:300, y:7"},
        {0x0112, ExifShort, 1, "", {6}, "Right-Top"},
        {0x9214, ExifShort, 3, "", {1, 2, 3}, "(circle) x:1, y:2, diameter:3)"}, // six bytes: at the offset
        {0x9000, ExifUndefined, 4, "0220", {}, "0220"},
        {0x9101, ExifUndefined, 4, std::string("\1\2\3\0", 4), {}, "YCbCr"},
        {0x9991, ExifByte, 3, "\xC8\x01\x02", {}, "200"},
        {0x9992, ExifUndefined, 2, "\x09\xFF", {}, "9"},
        {0x9993, ExifShort, 2, "", {65535, 1}, "65535"},
        {0x011A, ExifRational, 1, "", {72, 1}, "72.00"},
    };
    for (const bool be : {false, true}) {
        SCOPED_TRACE(be ? "MM" : "II");
        Tiff t(be);
        // Out-of-line values collect here while the entries are still being written, because their
        // place begins behind the last entry.
        Tiff values(be); // the out-of-line values, after the header bytes it starts with
        // With 19 cases this is 8 + 2 + 228 + 4 = 242. The number follows the table, so cases can
        // be added freely.
        const std::uint32_t dataStart = 8 + 2 + 12 * static_cast<std::uint32_t>(cases.size()) + 4;
        // The directory is written by hand and not by Directory, because the value field has to be
        // given as raw bytes in file order.
        t.Put16(static_cast<std::uint32_t>(cases.size()));
        std::map<int, std::string> expected;
        for (const Case& c : cases) {
            // Used as a writer for the right byte order; the header it starts with is cut off
            // again when its bytes are taken below.
            Tiff value(be);
            for (std::uint32_t n : c.numbers) {
                if (c.type == ExifShort)
                    value.Put16(n);
                else
                    value.Put32(n);
            }
            value.Raw(Bytes(c.chars.begin(), c.chars.end()));
            Bytes bytes(value.Data().begin() + 8, value.Data().end());
            t.Put16(c.tag);
            t.Put16(c.type);
            t.Put32(c.count);
            // The size in bytes decides, not the count: two SHORTs stay in the field, three SHORTs
            // take 6 bytes and move out.
            if (bytes.size() <= 4) {
                // Filling with 0xEE instead of zeros would expose a reader that looks past the
                // value, for example one that takes a missing end of text for a present one.
                bytes.resize(4, 0xEE); // the unused rest of the field is not read
                t.Raw(bytes);
            } else {
                // values.Size() includes its own 8 header bytes, which are not copied, so they are
                // taken off. The first value out of line stands at 242, the next after its 5 bytes
                // at 247, and the last at 253.
                t.Put32(dataStart + values.Size() - 8);
                values.Raw(bytes);
            }
            expected[c.tag] = c.text;
        }
        t.Put32(0);
        // Must follow the closing zero of the directory directly, or the offsets computed above
        // would point at the wrong bytes.
        t.Raw(Bytes(values.Data().begin() + 8, values.Data().end()));
        const Bytes block = Block(t.Data());
        ExifTags exif;
        // Hands over the block without a file around it, so the walk is tested apart from the
        // marker scan.
        ASSERT_TRUE(exif.ReadBlock(block.data(), static_cast<std::uint32_t>(block.size())));
        EXPECT_EQ(Table(exif.GetMainTable()), expected);
    }
}

TEST(ExifRead, DirectoryOfMoreThan512EntriesEndsTheWalk)
{
    Tiff t(false);
    // One entry ends at 8 + 2 + 12 + 4 = 26, where the oversized directory starts.
    const std::uint32_t ifd1 = 8 + 2 + 12 + 4;
    t.Directory({{0x0100, ExifLong, 1, 1}}, ifd1);
    // One entry over the limit of 512.
    t.Put16(513);
    // The space for 513 entries really exists, so the directory is refused for its count and not
    // because the data runs out.
    t.Raw(Bytes(12 * 513 + 4, 0));
    ExifTags exif;
    // The read still succeeds: what IFD0 gave stays, and the walk just ends there.
    ASSERT_TRUE(ReadFile(exif, FileWith(Block(t.Data()))));
    EXPECT_EQ(Table(exif.GetMainTable()), (std::map<int, std::string>{{0x0100, "1 pixels"}}));
    EXPECT_TRUE(exif.GetThumbnailTable().empty());
}

// Blocks that lie: each is read without leaving the bytes that were read, and without hanging.
TEST(ExifRead, LyingBlocksStayInsideTheData)
{
    struct Case {
        const char* what;
        Bytes file;
        bool read;
        std::map<int, std::string> main;
    };
    // A chain that comes back to IFD0.
    Tiff loop(false);
    // The next offset 8 is IFD0's own, so a walk that followed it blindly would go round without
    // end.
    loop.Directory({{0x0100, ExifLong, 1, 5}}, 8);
    // IFD0 offset near 2^32: 64-bit arithmetic keeps it outside.
    Tiff far(false);
    far.Directory({{0x0100, ExifLong, 1, 5}}, 0);
    // In 32 bits, adding 8 to this offset gives 0, which would look like a place inside the data.
    far.SetFirstIfd(0xFFFFFFF8u);
    // An out-of-line value whose offset + size wraps in 32 bits.
    Tiff wrap(false);
    // 0xFFFFFFF8 + 16 is 8 in 32 bits and would pass for the start of IFD0. The entry behind it
    // shows that a refused value does not end the directory.
    wrap.Directory({{0x0100, ExifAscii, 16, 0xFFFFFFF8u}, {0x0101, ExifLong, 1, 9}}, 0);
    // The EXIF pointer leads to a count field beyond the data.
    Tiff sub(false);
    // The entry after the pointer must still be recorded, although the directory it leads to is
    // out of reach.
    sub.Directory({{0x8769, ExifLong, 1, 0x7FFFFFFF}, {0x0101, ExifLong, 1, 9}}, 0);
    // The block claims 200 bytes but the file ends after 40: the tail reads as zeros.
    Bytes shortFile = FileWith(Block(loop.Data(), 200), false, 0);
    // The file has 38 bytes here, 4 in front of the block and 34 in it, so this adds 6 zeros and
    // leaves 40 bytes of the claimed 200. The single directory ends within the bytes present, so
    // its entry is still found.
    shortFile.resize(4 + 40);
    // Blocks shorter than 16 bytes are refused before anything of them is read.
    Bytes tiny = FileWith(Bytes{0, 12, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0}, false, 64);

    // Success depends on the block being accepted, not on finding tags: the case with the
    // unreachable IFD0 reads as true with an empty table, while the block of 12 bytes answers
    // false.
    const Case cases[] = {
        {"chain loops back to IFD0", FileWith(Block(loop.Data())), true, {{0x0100, "5 pixels"}}},
        {"IFD0 offset near 2^32", FileWith(Block(far.Data())), true, {}},
        {"value offset that wraps", FileWith(Block(wrap.Data())), true, {{0x0101, "9 pixels"}}},
        {"sub-directory beyond the data", FileWith(Block(sub.Data())), true, {{0x0101, "9 pixels"}}},
        {"short read of the block", shortFile, true, {{0x0100, "5 pixels"}}},
        {"block of 12 bytes", tiny, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExifTags exif;
        EXPECT_EQ(ReadFile(exif, c.file), c.read);
        EXPECT_EQ(Table(exif.GetMainTable()), c.main);
    }
}

TEST(ExifRead, ThumbnailOffsetOutsideTheFileIsZero)
{
    // The file has 96 bytes. Value 40 gives position 52, inside it; 5000 lies behind the end. For
    // 0xFFFFFFF0 the sum with 12 would be -4 in signed 32-bit arithmetic and would pass for a
    // position before the end, so it has to be computed in 64 bits.
    for (const std::uint32_t value : {40u, 5000u, 0xFFFFFFF0u}) {
        Tiff t(false);
        // A directory of one entry takes 18 bytes, so IFD1 follows at 26.
        t.Directory({{0x0100, ExifLong, 1, 1}}, 8 + 18);
        t.Directory({{0x0201, ExifLong, 1, value}}, 0);
        const Bytes file = FileWith(Block(t.Data()), false, 40);
        ExifTags exif;
        ASSERT_TRUE(ReadFile(exif, file));
        const std::int64_t expected = 12 + static_cast<std::int64_t>(value) < static_cast<std::int64_t>(file.size())
                                          ? 12 + static_cast<std::int64_t>(value)
                                          : 0;
        EXPECT_EQ(exif.GetThumbnailOffset(), expected) << value;
    }
    // Without a block there is no thumbnail entry, and the answer is 0 too.
    ExifTags none;
    EXPECT_EQ(none.GetThumbnailOffset(), 0);
}

TEST(ExifRead, SetTagKeepsNameOrAddsInOrder)
{
    ExifTags exif;
    ASSERT_TRUE(ReadFile(exif, FileWith(Block(ThreeEntryTiff(false)))));
    // The tag exists already, so its value is replaced and the name passed here is ignored.
    exif.SetTag(0x9999, "Other name", "42");
    // A tag not yet in the table is added with the name given. The table is ordered by tag number,
    // so this highest number becomes the last record.
    exif.SetTag(0xA002, "ExifImageWidth", "640");
    EXPECT_STREQ(exif.FindTag(0x9999)->GetName().c_str(), "Unknown Exif tag(39321)");
    EXPECT_STREQ(exif.FindTag(0x9999)->GetValue().c_str(), "42");
    EXPECT_STREQ(exif.FindTag(0xA002)->GetName().c_str(), "ExifImageWidth");
    EXPECT_EQ(exif.GetMainTable().rbegin()->first, 0xA002);
}

TEST(ExifRules, RationalTexts)
{
    struct Case {
        std::uint32_t n, d;
        int precision;
        const char* text;
    };
    // Precision 0 asks for the fraction as stored, not reduced: 10/1250 stays. Any other precision
    // gives that many decimals, rounded, so 2/3 becomes 0.67. A zero numerator gives a bare "0",
    // but a zero denominator is tested first, which makes 0/0 "Invalid".
    const Case cases[] = {
        {72, 1, 2, "72.00"}, {10, 1250, 0, "10/1250"}, {0, 0, 2, "Invalid"}, {1, 0, 2, "Invalid"},
        {0, 100, 2, "0"},    {1, 3, 2, "0.33"},        {2, 3, 2, "0.67"},    {313, 1000, 2, "0.31"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(FormatURational(c.n, c.d, c.precision).c_str(), c.text) << c.n << "/" << c.d;
    EXPECT_STREQ(FormatSRational(-1, 3, 3).c_str(), "-0.333");
    EXPECT_STREQ(FormatSRational(-10, 4, 0).c_str(), "-10/4");
    EXPECT_STREQ(FormatURational(0x80000000u, 1, 0).c_str(), "-2147483648/1");
}

TEST(ExifRules, GenericRuleByType)
{
    struct Case {
        std::uint16_t type;
        std::uint32_t count;
        // What this number means depends on type and count: the value itself when it fits in four
        // bytes, else an offset. Little-endian order puts the lowest byte first, so 0x04030201 as
        // UNDEFINED bytes reads as 1.
        std::uint32_t value;
        const char* text;
    };
    // Values: a RATIONAL 5/2 at 20, an SRATIONAL -7/2 at 28, texts at 36 and 42.
    const Case cases[] = {
        {ExifShort, 1, 7, "7"},
        {ExifByte, 1, 200, "200"},
        {ExifUndefined, 4, 0x04030201, "1"},
        {ExifLong, 1, 0xFFFFFFFFu, "4294967295"},
        {ExifSLong, 1, 0xFFFFFFFFu, "-1"},
        {ExifRational, 1, 20, "2.500"},
        {ExifSRational, 1, 28, "-3.500"},
        {ExifRational, 0, 20, ""},
        {8, 1, 7, ""},
        {ExifAscii, 4, 0, ""}, // four zero bytes in the field: the zero byte comes too early
        {ExifAscii, 6, 36, "Canon"},
        {ExifAscii, 6, 42, ""}, // a zero byte before the last position
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The TIFF header, the entry at 8, then the values at 20.
        Tiff t(false);
        t.Put16(0x9999);
        t.Put16(c.type);
        t.Put32(c.count);
        t.Put32(c.value);
        // At offset 20 stand 5 and 2, at 28 the number -7 as F9 FF FF FF and 2, at 36 "Canon" with
        // its zero byte, and at 42 a text of 6 bytes with a zero after its first letter.
        t.Raw({5, 0, 0, 0, 2, 0, 0, 0, 0xF9, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0,
               'C', 'a', 'n', 'o', 'n', 0, 'A', 0, 'B', 'C', 'D', 0});
        const Bytes& data = t.Data();
        // The entry is read straight from offset 8, where a directory would have its count, so no
        // directory walk takes part.
        const ExifEntry entry(data.data(), data.size(), false, 8);
        GString name, value;
        // The generic rule accepts all of these, even a type it has no text for and a count of 0;
        // such entries get a record with an empty text.
        ASSERT_TRUE(ApplyExifRule(entry, name, value));
        EXPECT_STREQ(name.c_str(), "Unknown Exif tag(39321)");
        EXPECT_STREQ(value.c_str(), c.text);
    }
}

TEST(ExifRules, ThumbnailOffsetRuleAcceptsOneLong)
{
    struct Case {
        std::uint16_t type;
        std::uint32_t count;
        bool accepted;
    };
    // A wrong type or count makes the rule refuse the entry, and the walk then has no record to
    // add.
    const Case cases[] = {{ExifLong, 1, true}, {ExifShort, 1, false}, {ExifLong, 2, false}};
    for (const Case& c : cases) {
        Tiff t(false);
        t.Directory({{0x0201, c.type, c.count, 4096}}, 0);
        Bytes data = t.Data();
        data.resize(64, 0);
        // The directory starts at 8 with its 2-byte count, so the first entry is at 10.
        const ExifEntry entry(data.data(), data.size(), false, 10);
        GString name, value;
        EXPECT_EQ(ApplyExifRule(entry, name, value), c.accepted);
        // A refused entry leaves nothing defined to compare, so the text is checked for accepted
        // ones alone.
        if (c.accepted) {
            EXPECT_STREQ(value.c_str(), "4096");
        }
    }
}

// Camera-like files made by exiftool: every tag it lists for the directories this reader records
// is in the right table with the same first value, and the thumbnail lies where it says.
TEST(ExifOracle, TablesMatchExiftool)
{
    PNMORACLE_REQUIRE("/usr/bin/exiftool");
    PNMORACLE_REQUIRE("/usr/bin/cjpeg");
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const auto picture = pnmoracle::MakePicture(64, 48, 3);
    pnmoracle::WriteHostFile(dir.File("a.ppm"), pnmoracle::MakePpm(picture));

    // The # after a tag name makes exiftool take the raw number instead of its printed text. The
    // second variant asks for little-endian data; both name t.jpg, which must be written before
    // exiftool runs.
    const std::vector<std::vector<std::string>> variants = {
        {"-Make=Canon", "-Model=X100", "-Orientation#=6", "-XResolution=300", "-YResolution=300",
         "-ExposureTime=0.01", "-FNumber=2.8", "-ISO=200", "-ExifImageWidth=64", "-ExifImageHeight=48",
         "-InteropIndex=R98", "-Software=Lumi 1.0", "-ThumbnailImage<=" + dir.File("t.jpg")},
        {"-ExifByteOrder=II", "-Make=Nikon", "-Artist=Someone", "-ExposureCompensation=-0.7",
         "-FocalLength=50", "-DateTimeOriginal=2020:01:02 03:04:05", "-ThumbnailImage<=" + dir.File("t.jpg")},
    };
    int variantIndex = 0;
    for (const auto& tags : variants) {
        SCOPED_TRACE(variantIndex);
        const std::string file = dir.File("v" + std::to_string(variantIndex++) + ".jpg");
        ASSERT_EQ(pnmoracle::RunTool({"/usr/bin/cjpeg", "-quality", "80", "-outfile", file, dir.File("a.ppm")}), 0);
        // The thumbnail is the same picture at a lower quality, made anew for each variant.
        ASSERT_EQ(pnmoracle::RunTool({"/usr/bin/cjpeg", "-quality", "50", "-outfile", dir.File("t.jpg"), dir.File("a.ppm")}), 0);
        std::vector<std::string> args = {"/usr/bin/exiftool", "-q", "-overwrite_original"};
        args.insert(args.end(), tags.begin(), tags.end());
        args.push_back(file);
        ASSERT_EQ(pnmoracle::RunTool(args), 0);
        // The options list duplicates too, put the directory name in brackets first, print values
        // as numbers and add the tag number in hex. The loop below depends on that form.
        ASSERT_EQ(pnmoracle::RunTool({"/usr/bin/exiftool", "-a", "-G1", "-n", "-H", file}, "", dir.File("out.txt")), 0);

        const Bytes bytes = pnmoracle::ReadHostFile(file);
        ExifTags exif;
        ASSERT_TRUE(ReadFile(exif, bytes));
        const Bytes listing = pnmoracle::ReadHostFile(dir.File("out.txt"));
        std::istringstream lines(std::string(listing.begin(), listing.end()));
        std::string line;
        // Counts the lines that matched a record, so a listing in an unexpected form cannot pass
        // by comparing nothing.
        int compared = 0;
        while (std::getline(lines, line)) {
            const std::size_t close = line.find(']');
            // Lines without a directory name in brackets carry no tag to look up.
            if (line.empty() || line[0] != '[' || close == std::string::npos)
                continue;
            const std::string group = line.substr(1, close - 1);
            std::istringstream rest(line.substr(close + 1));
            std::string hex;
            rest >> hex;
            // exiftool also lists items without a tag number, which have no entry in a directory.
            if (hex.rfind("0x", 0) != 0)
                continue;
            // IFD1 describes the thumbnail and has its own table; the other three directories
            // share the main one.
            const bool thumbnail = group == "IFD1";
            if (!thumbnail && group != "IFD0" && group != "ExifIFD" && group != "InteropIFD")
                continue;
            const int tag = std::stoi(hex, nullptr, 16);
            // Skips the three characters of the first " : ", so colons inside the value do no
            // harm.
            const std::string value = line.substr(line.find(" : ") + 3);
            SCOPED_TRACE(line);
            const ExifTag* record = thumbnail ? exif.FindThumbnailTag(static_cast<std::uint16_t>(tag))
                                              : exif.FindTag(static_cast<std::uint16_t>(tag));
            ASSERT_NE(record, nullptr);
            ++compared;
            const std::string ours = record->GetValue().c_str();
            if (tag == 0x0201) {
                // exiftool gives the file position; the block stores it from the TIFF header.
                EXPECT_EQ(exif.GetThumbnailOffset(), std::stoll(value));
                // The TIFF data begins 10 bytes behind the marker position: 2 for the marker, 2
                // for the length and 6 for the identifier. Adding that turns the stored offset
                // into a file position.
                EXPECT_EQ(std::stoll(ours) + exif.GetMarkerPosition() + 10, std::stoll(value));
                continue;
            }
            // Tags with a rule of their own are texts, compared in ExifOracle.CameraTagTexts. Version
            // fields are four characters stored as UNDEFINED bytes: the first value is a byte.
            if (FindExifRule(static_cast<std::uint16_t>(tag)) || tag == 0x0002)
                continue;
            std::istringstream first(value);
            double expected = 0;
            // A value that starts with a number is compared as one. A date such as 2020:01:02
            // starts with a number too, so the colon behind 2020 sends it to the text comparison.
            if (first >> expected && first.peek() != ':') {
                // Our text is rounded to three decimals. The tolerance is a thousandth of the
                // value, but not less than 0.001, so that small values are not held to digits the
                // text does not have.
                EXPECT_NEAR(std::stod(ours), expected, 1e-3 * std::max(1.0, std::fabs(expected)));
            } else {
                EXPECT_EQ(ours, value);
            }
        }
        // Fails when the listing held too few usable lines for the comparison to mean anything.
        EXPECT_GE(compared, 8);
        // The thumbnail position points at a JPEG start.
        const std::int64_t at = exif.GetThumbnailOffset();
        ASSERT_GT(at, 0);
        EXPECT_EQ(bytes[at], 0xFF);
        EXPECT_EQ(bytes[at + 1], 0xD8);
    }
}

namespace {

// Values of one entry, little-endian, as the rule table test writes them.
Bytes Shorts(std::initializer_list<std::uint32_t> values)
{
    Bytes b;
    // The low byte comes first; bits above the low 16 are dropped.
    for (std::uint32_t v : values) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return b;
}

Bytes Longs(std::initializer_list<std::uint32_t> values)
{
    Bytes b;
    // Four bytes per value, lowest first: 4096 becomes 00 10 00 00.
    for (std::uint32_t v : values)
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return b;
}

Bytes Rationals(std::initializer_list<std::pair<std::int64_t, std::int64_t>> values)
{
    Bytes b;
    // The pairs are 64 bits wide so that one helper can take signed and unsigned fractions. The
    // cast keeps the low 32 bits, which turns -1 into FF FF FF FF, its form in an SRATIONAL.
    for (const auto& [n, d] : values) {
        const Bytes part = Longs({static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(d)});
        b.insert(b.end(), part.begin(), part.end());
    }
    return b;
}

Bytes Chars(const std::string& text)
{
    // Copies zero bytes as well. A caller who wants the closing zero of a text must pass the
    // length, as in std::string("Canon", 6); a plain literal would stop before it.
    return Bytes(text.begin(), text.end());
}

struct RuleCase {
    std::uint16_t tag;
    std::uint16_t type;
    // Given apart from the value, so that a case can state a count its rule must refuse.
    std::uint32_t count;
    Bytes value;          // inline when count x unit size <= 4, else stored at offset 20
    const char* name;     // null: no record
    const char* text;
};

// Applies the rules to one entry at TIFF offset 8 whose out-of-line value follows at offset 20.
bool ApplyCase(const RuleCase& c, GString& name, GString& text)
{
    // The fields are written one by one instead of through Directory, so the entry stands at
    // offset 8 with no count in front.
    Tiff t(false);
    t.Put16(c.tag);
    t.Put16(c.type);
    t.Put32(c.count);
    // Multiplied in 64 bits, so a large count cannot wrap and pass for a value that fits in the
    // field.
    const bool inlineValue = static_cast<std::uint64_t>(c.count) * ExifUnitSize(c.type) <= 4;
    // 20 is the end of the header (8) and the entry (12), where a value out of line is appended
    // below.
    Bytes field = inlineValue ? c.value : Longs({20});
    // Short values are filled up with zeros on the right: the SHORT 6 gives 06 00 00 00.
    field.resize(4, 0);
    t.Raw(field);
    if (!inlineValue)
        t.Raw(c.value);
    const Bytes& data = t.Data();
    const ExifEntry entry(data.data(), data.size(), false, 8);
    return ApplyExifRule(entry, name, text);
}

} // namespace

// The rules by tag: the accepted types and counts, names and value texts, including the texts kept
// exactly as they are shown (the missing parenthesis, the unreduced exposure time, the spellings).
TEST(ExifRules, TagTexts)
{
    // The UTF-8 bytes of an en dash, spelled out so that the test does not depend on the encoding
    // of this source.
    const std::string dash = "\xE2\x80\x93";
    // This string and id must outlive the table below, which keeps plain pointers into them.
    const std::string daylight = "Daylight fluorescent (D 5700 " + dash + " 7100K)";
    const std::string id(32, 'a');
    // A null name means the rule refuses the type or count and no record is made; an empty text
    // means a record without a usable value. A date shows the first: its count must be exactly 20,
    // so 21 is refused. "Ca\0on" shows the second: its zero byte comes too early, so the record
    // has no text. Text bytes are taken as Windows-1252 and come out as UTF-8, so 80 becomes the
    // euro sign, E2 82 AC.
    const std::vector<RuleCase> cases = {
        // TIFF tags
        {0x011A, ExifRational, 1, Rationals({{72, 1}}), "XResolution", "72.00"},
        {0x011B, ExifRational, 1, Rationals({{300, 1}}), "YResolution", "300.00"},
        {0x011A, ExifRational, 1, Rationals({{0, 1}}), "XResolution", "0"},
        {0x011A, ExifRational, 1, Rationals({{1, 0}}), "XResolution", "Invalid"},
        {0x011A, ExifRational, 2, Rationals({{1, 1}, {1, 1}}), nullptr, ""},
        {0x0100, ExifShort, 1, Shorts({640}), "ImageWidth", "640 pixels"},
        {0x0100, ExifLong, 1, Longs({640}), "ImageWidth", "640 pixels"},
        {0x0100, ExifShort, 2, Shorts({640, 480}), nullptr, ""},
        {0x0101, ExifLong, 1, Longs({480}), "ImageLength", "480 pixels"},
        {0x0102, ExifShort, 3, Shorts({8, 8, 8}), "BitsPerSample", "8:8:8"},
        {0x0102, ExifShort, 1, Shorts({8}), nullptr, ""},
        {0x00FE, ExifLong, 1, Longs({1}), "NewSubFileType", "Indicates thumbnail"},
        {0x00FE, ExifLong, 1, Longs({2}), "NewSubFileType", "Unknown (2)"},
        {0x00FE, ExifShort, 1, Shorts({0}), nullptr, ""},
        {0x0103, ExifShort, 1, Shorts({6}), "Compression", "JPEG compression"},
        {0x0103, ExifShort, 1, Shorts({5}), "Compression", "Unknown (5)"},
        {0x0106, ExifShort, 1, Shorts({0}), "PhotometricInterpretation", "Unknown (0)"},
        {0x0106, ExifShort, 1, Shorts({32803}), "PhotometricInterpretation", "CFA"},
        {0x010F, ExifAscii, 6, Chars(std::string("Canon", 6)), "Make", "Canon"},
        {0x010F, ExifAscii, 4, Chars(std::string("Can", 4)), "Make", "Can"},
        {0x010F, ExifAscii, 6, Chars(std::string("Ca\0on", 6)), "Make", ""},
        {0x0110, ExifAscii, 8, Chars(std::string("Caf\xE9 01", 8)), "Model", "Caf\xC3\xA9 01"},
        {0x0132, ExifAscii, 20, Chars(std::string("2020:01:02 03:04:05", 20)), "Date/Time Taken",
         "2020:01:02 03:04:05"},
        {0x0132, ExifAscii, 21, Chars(std::string("2020:01:02 03:04:05 ", 21)), nullptr, ""},
        {0x0111, ExifLong, 2, Longs({100, 200}), "StripOffsets", "100"},
        {0x0111, ExifLong, 3, Longs({100, 200, 300}), nullptr, ""},
        {0x0112, ExifShort, 1, Shorts({6}), "Orientation", "Right-Top"},
        {0x0112, ExifShort, 1, Shorts({9}), "Orientation", "Unknown (9)"},
        {0x0112, ExifShort, 1, Shorts({0}), "Orientation", "Unknown (0)"},
        {0x0117, ExifLong, 3, Longs({7, 8, 9}), "StripByteCounts", "7"},
        {0x0128, ExifShort, 1, Shorts({2}), "ResolutionUnit", "Inches (in)"},
        {0x0129, ExifShort, 2, Shorts({1, 2}), "PageNumber", "defined"},
        {0x012D, ExifShort, 3, Shorts({1, 2, 3}), "TransferFunction", ""},
        {0x013E, ExifRational, 2, Rationals({{313, 1000}, {329, 1000}}), "WhitePoint", "0.31 0.33"},
        {0x013F, ExifRational, 6, Rationals({{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}), nullptr, ""},
        {0x013F, ExifShort, 1, Shorts({1}), nullptr, ""},
        {0x0201, ExifLong, 1, Longs({4096}), "JpegIFOffset", "4096"},
        {0x0202, ExifLong, 1, Longs({5120}), "JpegIFByteCount", "5120 bytes"},
        {0x0212, ExifShort, 2, Shorts({2, 1}), "YCbCrSubSampling", "YCbCr4:2:2"},
        {0x0212, ExifShort, 2, Shorts({2, 2}), "YCbCrSubSampling", "YCbCr4:2:0"},
        {0x0212, ExifShort, 2, Shorts({1, 1}), "YCbCrSubSampling", "Unknown"},
        {0x0213, ExifShort, 1, Shorts({2}), "YCbCrPositioning", "Co-sited"},
        {0x0214, ExifRational, 6, Rationals({{0, 1}, {255, 1}, {128, 1}, {255, 1}, {128, 1}, {255, 1}}),
         "ReferenceBlackWhite", "defined"},
        {0x8298, ExifAscii, 5, Chars(std::string("Lumi", 5)), "Copyright", "Lumi"},
        // Camera tags
        {0x829A, ExifRational, 1, Rationals({{1, 125}}), "ExposureTime", "1/125 s"},
        {0x829A, ExifRational, 1, Rationals({{10, 1250}}), "ExposureTime", "10/1250 s"},
        {0x829A, ExifRational, 1, Rationals({{0, 1}}), "ExposureTime", "0 s"},
        {0x829A, ExifRational, 1, Rationals({{1, 0}}), "ExposureTime", "Invalid s"},
        {0x829A, ExifRational, 1, Rationals({{0x80000000LL, 3}}), "ExposureTime", "-2147483648/3 s"},
        {0x829D, ExifRational, 1, Rationals({{28, 10}}), "FNumber", "2.800"},
        {0x920A, ExifRational, 1, Rationals({{50, 1}}), "FocalLength", "50.000 mm"},
        {0x9206, ExifRational, 1, Rationals({{0, 1}}), "SubjectDistance", "0 m"},
        {0x9204, ExifSRational, 1, Rationals({{-1, 3}}), "ExposureBiasValue", "-0.33"},
        {0x9201, ExifSRational, 1, Rationals({{-1, 1}}), "ShutterSpeedValue", "-1.00"},
        {0x9204, ExifRational, 1, Rationals({{1, 3}}), nullptr, ""},
        {0x8822, ExifShort, 1, Shorts({3}), "ExposureProgram", "Aperture priority"},
        {0x8822, ExifShort, 1, Shorts({9}), "ExposureProgram", "Unknown (9)"},
        {0x8827, ExifShort, 1, Shorts({100}), "ISOSpeedRatings", "defined"},
        {0x9000, ExifUndefined, 4, Chars("0220"), "ExifVersion", "0220"},
        {0x9000, ExifUndefined, 4, Chars(std::string("02\0" "1", 4)), "ExifVersion", "02"},
        {0x9003, ExifAscii, 20, Chars(std::string("2020:01:02 03:04:05", 20)), "Date/Time Original",
         "2020:01:02 03:04:05"},
        {0x9003, ExifAscii, 19, Chars(std::string("2020:01:02 03:04:0", 19)), nullptr, ""},
        {0x9101, ExifUndefined, 4, Bytes{1, 2, 3, 0}, "ComponentConfiguration", "YCbCr"},
        {0x9101, ExifUndefined, 4, Bytes{4, 5, 6, 0}, "ComponentConfiguration", "RGB"},
        {0x9101, ExifUndefined, 4, Bytes{9, 1, 0, 7}, "ComponentConfiguration", "Y"},
        {0x9207, ExifShort, 1, Shorts({255}), "MeteringMode", "Unknown (255)"},
        {0x9207, ExifShort, 1, Shorts({2}), "MeteringMode", "Center weighted average"},
        {0x9208, ExifShort, 1, Shorts({23}), "LightSource", "Unknown (23)"},
        {0x9208, ExifShort, 1, Shorts({255}), "LightSource", "other light source"},
        {0x9208, ExifShort, 1, Shorts({12}), "LightSource", daylight.c_str()},
        {0x9209, ExifShort, 1, Shorts({0x0F}), "Flash", "Flash fired, compulsory flash mode, return light detected"},
        {0x9209, ExifShort, 1, Shorts({0x49}), "Flash", "Flash fired, compulsory flash mode, red-eye reduction mode"},
        {0x9209, ExifShort, 1, Shorts({0x02}), "Flash", "Unknown"},
        {0x9214, ExifShort, 2, Shorts({100, 200}), "SubjectArea", "x:100, y:200)"},
        {0x9214, ExifShort, 3, Shorts({100, 200, 30}), "SubjectArea", "(circle) x:100, y:200, diameter:30)"},
        {0x9214, ExifShort, 4, Shorts({1, 2, 3, 4}), "SubjectArea", "(rectangle) x:1, y:2, width:3, height:4)"},
        {0x9214, ExifShort, 5, Shorts({1, 2, 3, 4, 5}), nullptr, ""},
        {0x927C, ExifUndefined, 6, Chars(std::string("Note\xB5", 6)), "MakerNote", "Note\xC2\xB5"},
        {0x927C, ExifUndefined, 8, Bytes{0x01, 0x00, 0xFF, 0x80, 0x13, 0x00, 0x05, 0x00}, "MakerNote", ""},
        {0x927C, ExifUndefined, 4, Bytes{1, 2, 3, 4}, "MakerNote", ""},
        {0x927C, ExifUndefined, 3, Chars(std::string("Hi", 3)), "MakerNote", "Hi"},
        {0x9286, ExifUndefined, 15, Chars(std::string("ASCII\0\0\0Holiday", 15)), "UserComment", "Holiday"},
        {0x9286, ExifUndefined, 17, Chars(std::string("ASCII\0\0\0Ferien\xE4\0x", 17)), "UserComment",
         "Ferien\xC3\xA4"},
        {0x9286, ExifUndefined, 15, Chars(std::string("\0\0\0\0\0\0\0\0Holiday", 15)), "UserComment", ""},
        {0x9286, ExifUndefined, 4, Chars(std::string("ASCI", 4)), "UserComment", ""},
        {0x9286, ExifUndefined, 7, Chars(std::string("ASCII\0\0", 7)), "UserComment", ""},
        {0xA000, ExifUndefined, 4, Chars("0100"), "FlashPixVersion", "Flashpix Format Version 1.0"},
        {0xA000, ExifUndefined, 4, Chars("0101"), "FlashPixVersion", "Unknown"},
        {0xA001, ExifShort, 1, Shorts({65535}), "ColorSpace", "Uncalibrated"},
        {0xA001, ExifShort, 1, Shorts({2}), "ColorSpace", "Unknown (2)"},
        {0xA002, ExifLong, 1, Longs({4000}), "ExifImageWidth", "4000 pixels"},
        {0xA003, ExifShort, 1, Shorts({3000}), "ExifImageHeight", "3000 pixels"},
        {0xA004, ExifAscii, 13, Chars(std::string("SND00001.WAV", 13)), "Related Sound File", "SND00001.WAV"},
        {0xA20B, ExifRational, 1, Rationals({{3, 2}}), "FlashEnergy", "3/2 BCPS"},
        {0xA210, ExifShort, 1, Shorts({2}), "FocalPlaneResolutionUnit", "Inch"},
        {0xA214, ExifShort, 2, Shorts({10, 20}), "SubjectLocation", "x:10, y:20"},
        {0xA217, ExifShort, 1, Shorts({6}), "SensingMethod", "Unknown (6)"},
        {0xA217, ExifShort, 1, Shorts({2}), "SensingMethod", "One-chip color area sensor"},
        {0xA300, ExifUndefined, 1, Bytes{3}, "FileSource", "DSC"},
        {0xA301, ExifUndefined, 1, Bytes{2}, "SceneType", "Unknown (2)"},
        {0xA302, ExifUndefined, 1, Bytes{0}, "CFAPattern", "defined"},
        {0xA302, ExifUndefined, 8, Bytes(8, 1), nullptr, ""},
        {0xA401, ExifShort, 1, Shorts({0}), "CustomRendered", "Normal process"},
        {0xA401, ExifShort, 1, Shorts({2}), "CustomRendered", "Unknown (2)"},
        {0xA407, ExifShort, 1, Shorts({4}), "GainControl", "High gain down"},
        {0xA409, ExifShort, 1, Shorts({1}), "Saturation", "Low saturation"},
        {0xA40B, ExifUndefined, 9, Bytes(9, 0), "DeviceSettingDesciption", "defined"},
        {0xA40C, ExifShort, 1, Shorts({1}), "SubjectDistanceRange", "Makro"},
        {0xA420, ExifAscii, 33, Chars(std::string(32, 'a') + '\0'), "ImageUniqueID", id.c_str()},
        // Pointer-range tags without a rule fall to the generic rule.
        {0x9999, ExifShort, 1, Shorts({7}), "Unknown Exif tag(39321)", "7"},
        {0x9999, 8, 1, Shorts({7}), "Unknown Exif tag(39321)", ""},
        {0x1001, ExifAscii, 6, Chars(std::string("\x80\x81\x8D\xFE\xFF", 6)), "Unknown Exif tag(4097)",
         "\xE2\x82\xAC\xC2\x81\xC2\x8D\xC3\xBE\xC3\xBF"},
    };
    for (const RuleCase& c : cases) {
        // Names the failing case, with the tag in hex as the table writes it and the type and
        // count in decimal.
        SCOPED_TRACE(testing::Message() << std::hex << "tag 0x" << c.tag << " type " << std::dec << c.type
                                        << " count " << c.count);
        GString name, text;
        const bool record = ApplyCase(c, name, text);
        // Checked with ASSERT, because name and text mean nothing when the outcome is not the
        // expected one.
        ASSERT_EQ(record, c.name != nullptr);
        if (!record)
            continue;
        EXPECT_STREQ(name.c_str(), c.name);
        EXPECT_STREQ(text.c_str(), c.text);
        // Must hold for any bytes in the file, including high ones such as E9 that are not valid
        // UTF-8 by themselves.
        EXPECT_TRUE(IsValidUtf8(text.c_str(), text.GetLength()));
    }
}

// Every rule is found by its tag number (the table is sorted), and the tag numbers without a rule
// of their own are exactly the others.
TEST(ExifRules, EveryRuleIsFoundByItsTag)
{
    int found = 0;
    // The counter is wider than a tag. A 16-bit one would go from 0xFFFF back to 0 and the loop
    // would not end.
    for (std::uint32_t tag = 0; tag <= 0xFFFF; ++tag) {
        const ExifRule* rule = FindExifRule(static_cast<std::uint16_t>(tag));
        if (!rule)
            continue;
        ++found;
        // A lookup that stops at a neighbour would return a rule with another number.
        EXPECT_EQ(rule->tag, tag);
    }
    // The lookup relies on the order of the table, so a rule in the wrong place can be missed and
    // lower this count. Adding or removing a rule means changing the number here.
    EXPECT_EQ(found, 108);
    // Among these are the directory pointers 0x8769, 0x8825 and 0xA005, and numbers right beside a
    // rule: 0x00FD comes before 0x00FE and 0xA421 after 0xA420.
    for (std::uint16_t tag : {0x0000, 0x0001, 0x00FD, 0x8769, 0x8825, 0xA005, 0xA421, 0xFFFF})
        EXPECT_EQ(FindExifRule(tag), nullptr) << tag;
}

// A camera-like JPEG written by exiftool: tag by tag, our names and texts are what the rules give;
// where our texts and exiftool's own agree, they are compared with its listing.
TEST(ExifOracle, CameraTagTexts)
{
    PNMORACLE_REQUIRE("/usr/bin/exiftool");
    PNMORACLE_REQUIRE("/usr/bin/cjpeg");
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const auto picture = pnmoracle::MakePicture(64, 48, 3);
    pnmoracle::WriteHostFile(dir.File("a.ppm"), pnmoracle::MakePpm(picture));
    const std::string file = dir.File("camera.jpg");
    ASSERT_EQ(pnmoracle::RunTool({"/usr/bin/cjpeg", "-quality", "80", "-outfile", file, dir.File("a.ppm")}), 0);
    // Must exist before the exiftool call below, which reads it as the thumbnail to embed.
    ASSERT_EQ(pnmoracle::RunTool({"/usr/bin/cjpeg", "-quality", "50", "-outfile", dir.File("t.jpg"), dir.File("a.ppm")}), 0);
    // Raw numbers, marked with #, are used where the stored code matters. Flash 25, for example,
    // is 16 + 8 + 1: the lowest bit says it fired and the two mode bits together say automatic,
    // which gives the text expected below.
    ASSERT_EQ(pnmoracle::RunTool({"/usr/bin/exiftool", "-q", "-overwrite_original", "-Make=Canon", "-Model=EOS 5D",
                                  "-Orientation#=6", "-XResolution=72", "-ResolutionUnit#=2", "-YCbCrPositioning#=2",
                                  "-Software=Lumi 1.0", "-ExposureTime=1/125", "-FNumber=2.8",
                                  "-ExposureProgram#=3", "-ISO=200", "-ExifVersion=0230",
                                  "-DateTimeOriginal=2020:01:02 03:04:05", "-ComponentsConfiguration#=1 2 3 0",
                                  "-MeteringMode#=5", "-LightSource#=12", "-EXIF:Flash#=25", "-FocalLength=50",
                                  "-UserComment=Holiday", "-FlashpixVersion=0100", "-ColorSpace#=1",
                                  "-ExifImageWidth=64", "-ExifImageHeight=48", "-SensingMethod#=2",
                                  "-FileSource#=3", "-SceneType#=1", "-ExposureMode#=1", "-WhiteBalance#=0",
                                  "-SceneCaptureType#=1", "-Contrast#=2", "-Sharpness#=0",
                                  "-SubjectDistanceRange#=1", "-SubjectArea#=100 200",
                                  "-ImageUniqueID=0123456789abcdef0123456789abcdef",
                                  "-ThumbnailImage<=" + dir.File("t.jpg"), file}),
              0);
    // Giving -s twice prints "Name: value" without padding, the form the loop at the end splits.
    ASSERT_EQ(pnmoracle::RunTool({"/usr/bin/exiftool", "-s", "-s", "-EXIF:all", file}, "", dir.File("out.txt")), 0);
    const Bytes bytes = pnmoracle::ReadHostFile(file);
    ExifTags exif;
    ASSERT_TRUE(ReadFile(exif, bytes));

    const std::string dash = "\xE2\x80\x93";
    // Texts as our rules give them, which often differ from exiftool's: the ISO value 200 appears
    // just as "defined", and the aperture has three decimals.
    const std::map<int, std::pair<std::string, std::string>> expected = {
        {0x010F, {"Make", "Canon"}},
        {0x0110, {"Model", "EOS 5D"}},
        {0x0112, {"Orientation", "Right-Top"}},
        {0x011A, {"XResolution", "72.00"}},
        {0x0128, {"ResolutionUnit", "Inches (in)"}},
        {0x0131, {"Software/Firmware", "Lumi 1.0"}},
        {0x0213, {"YCbCrPositioning", "Co-sited"}},
        {0x829A, {"ExposureTime", "1/125 s"}},
        {0x829D, {"FNumber", "2.800"}},
        {0x8822, {"ExposureProgram", "Aperture priority"}},
        {0x8827, {"ISOSpeedRatings", "defined"}},
        {0x9000, {"ExifVersion", "0230"}},
        {0x9003, {"Date/Time Original", "2020:01:02 03:04:05"}},
        {0x9101, {"ComponentConfiguration", "YCbCr"}},
        {0x9207, {"MeteringMode", "Pattern"}},
        {0x9208, {"LightSource", "Daylight fluorescent (D 5700 " + dash + " 7100K)"}},
        {0x9209, {"Flash", "Flash fired, auto mode"}},
        {0x920A, {"FocalLength", "50.000 mm"}},
        {0x9214, {"SubjectArea", "x:100, y:200)"}},
        {0x9286, {"UserComment", "Holiday"}},
        {0xA000, {"FlashPixVersion", "Flashpix Format Version 1.0"}},
        {0xA001, {"ColorSpace", "sRGB"}},
        {0xA002, {"ExifImageWidth", "64 pixels"}},
        {0xA003, {"ExifImageHeight", "48 pixels"}},
        {0xA217, {"SensingMethod", "One-chip color area sensor"}},
        {0xA300, {"FileSource", "DSC"}},
        {0xA301, {"SceneType", "A directly photographed image"}},
        {0xA402, {"ExposureMode", "Manual exposure"}},
        {0xA403, {"WhiteBalance", "Auto white balance"}},
        {0xA406, {"SceneCaptureType", "Landscape"}},
        {0xA408, {"Contrast", "Hard"}},
        {0xA40A, {"Sharpness", "Normal"}},
        {0xA40C, {"SubjectDistanceRange", "Makro"}},
        {0xA420, {"ImageUniqueID", "0123456789abcdef0123456789abcdef"}},
    };
    for (const auto& [tag, nameText] : expected) {
        SCOPED_TRACE(nameText.first);
        const ExifTag* record = exif.FindTag(static_cast<std::uint16_t>(tag));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(std::string(record->GetName().c_str()), nameText.first);
        EXPECT_EQ(std::string(record->GetValue().c_str()), nameText.second);
    }
    // exiftool writes the entries of IFD1 itself when it embeds the thumbnail, so these two
    // records come from the second table.
    const ExifTag* compression = exif.FindThumbnailTag(0x0103);
    ASSERT_NE(compression, nullptr);
    EXPECT_STREQ(compression->GetValue().c_str(), "JPEG compression");
    const ExifTag* length = exif.FindThumbnailTag(0x0202);
    ASSERT_NE(length, nullptr);
    // The thumbnail goes into the file unchanged, so its stored length is the size of t.jpg.
    EXPECT_EQ(std::string(length->GetValue().c_str()),
              std::to_string(pnmoracle::ReadHostFile(dir.File("t.jpg")).size()) + " bytes");

    // exiftool's own texts, where they and ours agree (ours may add a unit).
    const std::map<std::string, std::pair<int, std::string>> agreeing = {
        {"Make", {0x010F, ""}},          {"Model", {0x0110, ""}},        {"Software", {0x0131, ""}},
        {"DateTimeOriginal", {0x9003, ""}}, {"ExposureTime", {0x829A, " s"}}, {"ColorSpace", {0xA001, ""}},
        {"ExifImageWidth", {0xA002, " pixels"}}, {"SceneCaptureType", {0xA406, ""}},
        {"Sharpness", {0xA40A, ""}},     {"ImageUniqueID", {0xA420, ""}}, {"UserComment", {0x9286, ""}},
    };
    const Bytes listing = pnmoracle::ReadHostFile(dir.File("out.txt"));
    std::istringstream lines(std::string(listing.begin(), listing.end()));
    std::string line;
    int compared = 0;
    while (std::getline(lines, line)) {
        // The first colon with a blank behind it ends the name. The colons inside a date have no
        // blank after them and so could not be taken for it.
        const std::size_t colon = line.find(": ");
        if (colon == std::string::npos)
            continue;
        // Names outside the table are passed over, because there the two texts are known to differ
        // or are not compared.
        const auto it = agreeing.find(line.substr(0, colon));
        if (it == agreeing.end())
            continue;
        SCOPED_TRACE(line);
        const ExifTag* record = exif.FindTag(static_cast<std::uint16_t>(it->second.first));
        ASSERT_NE(record, nullptr);
        // Our text is exiftool's with the unit added: "1/125" and " s" give "1/125 s".
        EXPECT_EQ(std::string(record->GetValue().c_str()), line.substr(colon + 2) + it->second.second);
        ++compared;
    }
    // Each of the 11 names has to turn up in the listing; a tag that exiftool left out would
    // otherwise go unnoticed.
    EXPECT_EQ(compared, static_cast<int>(agreeing.size()));
}
