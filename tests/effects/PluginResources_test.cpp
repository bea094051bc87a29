/*
 * Tests the parsers that read plug-in properties, old-style plug-in names and a library's resource
 * directory from raw bytes. Small builders put together a valid block, and each case then spoils
 * one thing in it: a length, a count, a tag or the end. A parser must accept the valid block with
 * the right values and refuse a spoiled one without reading past the given size. The bytes are
 * made in memory, so no library has to be loaded.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "effects/PluginResources.h"
#include "platform/win32/LibraryResources.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Lowest byte first: 16000, which is 0x3E80, becomes 80 3E 00 00.
void PutU32Res(Bytes& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One property for PiPL to write. A delta changes only the stored length, not the data, so the two
// can disagree on purpose.
struct PropRes {
    std::uint32_t key;
    Bytes data;
    std::int64_t lengthDelta = 0; // added to the stored length (a lying length)
};

// A length byte, then the letters without a closing zero: "Oud" gives 3, 'O', 'u', 'd'. The length
// is one byte, so texts must stay under 256 characters.
Bytes Pascal(const std::string& text)
{
    Bytes out;
    out.push_back(static_cast<std::uint8_t>(text.size()));
    for (char c : text)
        out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

// The parameter accepts exactly four letters and the closing zero; a code of another length does
// not compile.
Bytes Code(const char (&code)[5])
{
    Bytes out;
    PutU32Res(out, PluginCode(code));
    return out;
}

// Unlike Pascal, this form has no length and ends at its zero, which the parser must find within
// the property.
Bytes Text(const std::string& text)
{
    Bytes out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

// Writes a header of 10 bytes with the count in the last four, then per property a 16-byte head
// and its data, without padding. countDelta makes the count wrong while the properties stay as
// they are.
Bytes PiPL(const std::vector<PropRes>& props, std::int64_t countDelta = 0)
{
    Bytes out{'P', 'L', 0, 0, 0, 0};
    PutU32Res(out, static_cast<std::uint32_t>(static_cast<std::int64_t>(props.size()) + countDelta));
    for (const PropRes& p : props) {
        PutU32Res(out, PluginCode("8BIM"));
        PutU32Res(out, p.key);
        PutU32Res(out, 0);
        PutU32Res(out, static_cast<std::uint32_t>(static_cast<std::int64_t>(p.data.size()) + p.lengthDelta));
        out.insert(out.end(), p.data.begin(), p.data.end());
    }
    return out;
}

// Seven entries of four bytes, 28 in all. The third byte holds the entry's own index, so a reader
// that is off by some bytes gives a wrong value.
Bytes Cases()
{
    Bytes out;
    for (int i = 0; i < 7; ++i)
        out.insert(out.end(), {1, 2, static_cast<std::uint8_t>(i), 0});
    return out;
}

// The valid set from which every other case is derived. "wx86" must stay last, because the
// truncated case cuts into whatever ends the resource.
std::vector<PropRes> Full()
{
    return {{PluginCode("kind"), Code("8BFM")},        {PluginCode("vers"), {1, 2, 3, 4}},
            {PluginCode("catg"), Pascal("Kunst")},     {PluginCode("name"), Pascal("Olieverf")},
            {PluginCode("mode"), {0x10, 0, 0, 0}},     {PluginCode("fici"), Cases()},
            {PluginCode("wx86"), Text("Main")}};
}

std::vector<PropRes> Without(std::uint32_t key)
{
    std::vector<PropRes> props = Full();
    std::erase_if(props, [key](const PropRes& p) { return p.key == key; });
    return props;
}

// Replaces the data of one property and keeps its place. Each key occurs once in Full, so the data
// is moved from only once.
std::vector<PropRes> Changed(std::uint32_t key, Bytes data, std::int64_t lengthDelta = 0)
{
    std::vector<PropRes> props = Full();
    for (PropRes& p : props)
        if (p.key == key) {
            p.data = std::move(data);
            p.lengthDelta = lengthDelta;
        }
    return props;
}

// name, entry and rgb are compared only when survives is true; refused cases leave them empty.
struct PiPLCase {
    const char* what;
    Bytes resource;
    bool survives;
    const char* name;
    const char* entry;
    bool rgb;
};

TEST(PluginResources, PiPLPropertiesAreReadWithinTheResource)
{
    Bytes truncated = PiPL(Full());
    // The last property holds "Main" and its zero, 5 bytes; 3 are cut off, while its stored length
    // still says 5.
    truncated.resize(truncated.size() - 3); // the last property runs past the end
    // A missing property or a count that is too high is tolerated, and parsing stops at the end of
    // the data. A property that is present but too short, unterminated or longer than the rest
    // refuses the whole resource. For RGB only the first mode byte counts: 0x01 lacks the 0x10
    // bit, and the 0xFF after it must not help.
    const PiPLCase cases[] = {
        {"valid, every key", PiPL(Full()), true, "Olieverf", "Main", true},
        {"another kind", PiPL(Changed(PluginCode("kind"), Code("8BAM"))), false, "", "", false},
        {"no RGB bit", PiPL(Changed(PluginCode("mode"), {0x01, 0xFF, 0, 0})), true, "Olieverf", "Main", false},
        {"no name", PiPL(Without(PluginCode("name"))), true, "", "Main", true},
        {"no entry point", PiPL(Without(PluginCode("wx86"))), true, "Olieverf", "", true},
        {"count above the properties present", PiPL(Full(), 5), true, "Olieverf", "Main", true},
        {"property running past the resource", truncated, false, "", "", false},
        {"length larger than the resource", PiPL(Changed(PluginCode("vers"), {1, 2, 3, 4}, 0x7FFFFFF0)), false, "", "", false},
        {"pascal string longer than its data", PiPL(Changed(PluginCode("name"), {9, 'a', 'b'})), false, "", "", false},
        {"empty string data", PiPL(Changed(PluginCode("catg"), {})), false, "", "", false},
        {"short fici", PiPL(Changed(PluginCode("fici"), Bytes(27, 1))), false, "", "", false},
        {"unterminated wx86", PiPL(Changed(PluginCode("wx86"), {'M', 'a', 'i', 'n'})), false, "", "", false},
        {"short mode", PiPL(Changed(PluginCode("mode"), {0x10})), false, "", "", false},
        {"header only", Bytes{'P', 'L', 0, 0, 0, 0, 1, 0, 0, 0}, true, "", "", false},
        {"shorter than the header", Bytes{'P', 'L', 0, 0, 0}, false, "", "", false},
    };
    for (const PiPLCase& c : cases) {
        SCOPED_TRACE(c.what);
        PiPLContents out;
        EXPECT_EQ(ParsePiPL(c.resource.data(), c.resource.size(), out), c.survives);
        if (!c.survives)
            continue;
        EXPECT_STREQ(out.info.name.c_str(), c.name);
        EXPECT_EQ(out.entryName, c.entry);
        EXPECT_EQ(out.info.SupportsRGB(), c.rgb);
    }
    PiPLContents full;
    const Bytes valid = PiPL(Full());
    ASSERT_TRUE(ParsePiPL(valid.data(), valid.size(), full));
    EXPECT_STREQ(full.info.category.c_str(), "Kunst");
    EXPECT_EQ(full.info.version, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    // The last entry carries index 6, which shows that all seven were read from the right place.
    EXPECT_EQ(full.info.cases[6][2], 6);
    EXPECT_TRUE(full.info.CanFilter(1));
}

TEST(PluginResources, PIMINameIsReadOnlyInsideTheModulesResourceData)
{
    // The resource at offset 8, 5 bytes: its end 13 moves up to 16, the name starts at 18.
    Bytes block(18, 0xEE);
    // The 18 bytes before the name are 0xEE, so a name read from the wrong position would not be
    // "Oud".
    const std::string name = "Oud";
    block.insert(block.end(), name.begin(), name.end());
    block.push_back(0);
    struct Case {
        const char* what;
        std::size_t blockSize;
        std::size_t offset;
        std::size_t size;
        bool found;
    };
    // The whole block is 22 bytes. One byte less cuts off the name's zero, 17 ends before the name
    // at 18, offset 30 starts past the block, and 8 + 1000 runs far beyond it.
    const Case cases[] = {
        {"with its name", block.size(), 8, 5, true},
        {"name without its zero in the block", block.size() - 1, 8, 5, false},
        {"end past the block", 17, 8, 5, false},
        {"resource outside the block", block.size(), 30, 5, false},
        {"size running past the block", block.size(), 8, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GString read;
        EXPECT_EQ(ReadPIMIName(block.data(), c.blockSize, c.offset, c.size, read), c.found);
        if (c.found) {
            EXPECT_STREQ(read.c_str(), "Oud");
        }
    }
}

// Builds a directory, reads it back, then changes single bytes at known positions. The two entries
// cover both kinds of key, number and text, for type as well as name.
TEST(PluginResources, LibraryResourceDirectoryIsReadWithBounds)
{
    lwplatform::LibraryResourceSource a;
    a.type.isNumber = false;
    a.type.text = "PIPL";
    a.name.number = 16000;
    a.data = {1, 2, 3};
    lwplatform::LibraryResourceSource b;
    b.type.number = 10;
    b.name.isNumber = false;
    b.name.text = "X";
    const Bytes good = lwplatform::BuildLibraryResources({a, b});
    std::vector<lwplatform::LibraryResourceEntry> entries;
    ASSERT_TRUE(lwplatform::ParseLibraryResources(good.data(), good.size(), entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].type.text, "PIPL");
    EXPECT_EQ(entries[0].name.number, 16000);
    EXPECT_EQ(Bytes(good.begin() + static_cast<std::ptrdiff_t>(entries[0].offset),
                    good.begin() + static_cast<std::ptrdiff_t>(entries[0].offset + entries[0].size)),
              (Bytes{1, 2, 3}));
    // The second entry was given no data; size 0 is valid and must not be taken for a fault.
    EXPECT_EQ(entries[1].size, 0u);

    // Each fault starts from a new copy of the valid block, so it differs in just the one byte.
    auto with = [&](std::size_t at, std::uint8_t value) {
        Bytes copy = good;
        copy[at] = value;
        return copy;
    };
    Bytes truncated = good;
    truncated.resize(good.size() - 1); // the data of the first runs past
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The positions follow from the layout: tag at 0, count up to byte 7, then the first type key
    // with its form at 8, its length at 9 and "PIPL" at 10 to 13. The name key's form is therefore
    // byte 14 and its number bytes 15 and 16.
    const Case faults[] = {
        {"wrong tag", with(0, 'X')},
        {"count the block cannot hold", with(7, 0x40)},
        {"unknown key form", with(8, 7)},
        {"empty text key", with(9, 0)},
        {"number key 0 (a null name)", [&] {
             Bytes copy = good;
             copy[15] = 0; // the first entry's name number 16000 (after its form byte 14)
             copy[16] = 0;
             return copy;
         }()},
        {"data past the block", truncated},
        {"tag only", Bytes{'L', 'W', 'R', 'S'}},
    };
    for (const Case& c : faults) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(lwplatform::ParseLibraryResources(c.bytes.data(), c.bytes.size(), entries));
        // entries still holds the two good ones when the first fault is parsed, so a refusal must
        // also clear what was there.
        EXPECT_TRUE(entries.empty());
    }
}

} // namespace
