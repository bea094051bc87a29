// Modules with string tables and version data: LoadStringA's buffer rules, the table source
// format, and the version block read through the version-information calls.
#include "platform/win32/WinResource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks string tables and version data on a module that the fixture creates before each test and
// destroys after it. Table text goes in through Register and comes back through Load, which wraps
// LoadStringA with a buffer of a chosen size. Other tests register ready-made entries or version
// numbers, or look the module up by the path it was created with. Registration has to come before
// the reading calls, and a handle whose module is destroyed is refused by both.
class ResourceModuleTest : public ::testing::Test {
protected:
    void SetUp() override { m_module = lwplatform::CreateResourceModule("C:\\Program Files\\Test\\Strings.dll"); }
    void TearDown() override { lwplatform::DestroyResourceModule(m_module); }

    // The result is the number of lines skipped as malformed, 0 when all were taken, and -1 for a
    // module that does not exist.
    int Register(const std::string& text)
    {
        return lwplatform::RegisterStringTableText(m_module, text.data(), text.size());
    }

    std::string Load(UINT id, int size = 1024, int* result = nullptr)
    {
        // The '#' filling makes a missing write visible: LoadStringA has to store text and its NUL
        // itself, even when the id is unknown and the text is empty.
        std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 1), '#');
        const int n = LoadStringA(m_module, id, buffer.data(), size);
        if (result)
            *result = n;
        return std::string(buffer.data());
    }

    HINSTANCE m_module = nullptr;
};

TEST_F(ResourceModuleTest, TableSourceLinesAndEscapes)
{
    // Double backslashes put the table's own escapes into the text, while \t and \n are real
    // separators. Id 5 follows 65535, so ids need not ascend.
    const std::string source =
        "# comment line\n"
        "\n"
        "1\tplain text\n"
        "2\ttwo\\nlines\\tand a tab\r\n"  // CRLF line end
        "3\tback\\\\slash\n"
        "4\tUTF-8 \xc3\xa9\xc3\xa8\n"
        "65535\tlast id\n"
        "5\twithout final newline";
    EXPECT_EQ(Register(source), 0);

    struct Case {
        UINT id;
        const char* text;
    };
    const Case cases[] = {
        {1, "plain text"},       {2, "two\nlines\tand a tab"}, {3, "back\\slash"},
        {4, "UTF-8 \xc3\xa9\xc3\xa8"}, {65535, "last id"},      {5, "without final newline"},
    };
    for (const Case& c : cases) {
        int n = -1;
        EXPECT_EQ(Load(c.id, 1024, &n), c.text) << c.id;
        // The result counts bytes without the NUL, not characters: entry 4 has two accented
        // letters of two bytes each and gives 10.
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.text))) << c.id;
    }
}

TEST_F(ResourceModuleTest, MalformedLinesAreCountedAndSkipped)
{
    const std::string source =
        "10\tgood\n"
        "11 no tab\n"          // blank instead of TAB
        "12\tbad \\x escape\n"  // unknown escape
        "13\ttrailing\\\n"      // lone backslash at the end
        "14\t\n"                // empty text (the table writes XXX instead)
        "65536\ttoo large\n"    // ids are 16-bit
        "x15\tnot a number\n"
        "\tno id\n"
        "10\tsecond entry for 10\n"
        "16\tgood too\n";
    // Eight lines are refused: those for 11, 12, 13, 14, 65536 and x15, the one with no id, and
    // the second entry for 10. Each bad line costs only itself, so 16 still loads.
    EXPECT_EQ(Register(source), 8);
    EXPECT_EQ(Load(10), "good");  // the first entry of an id stays
    EXPECT_EQ(Load(16), "good too");
    for (UINT id : {11u, 12u, 13u, 14u, 15u})
        EXPECT_EQ(Load(id), "") << id;
    // The length 14 is given because a plain literal would end at its inner NUL. It covers the
    // whole line, which is then refused as one.
    EXPECT_EQ(Register(std::string("17\tnul\0inside\n", 14)), 1);
    EXPECT_EQ(Load(17), "");
}

TEST_F(ResourceModuleTest, LoadStringBufferRules)
{
    // The accented letter takes two bytes. With size 3 there is room for two bytes of text, which
    // would split it, so only "a" remains and the result is 1; size 4 takes it whole and gives 3.
    ASSERT_EQ(Register("1\tabcdef\n2\ta\xc3\xa9z\n"), 0);
    struct Case {
        UINT id;
        int size;
        const char* text;
        int result;
    };
    const Case cases[] = {
        {1, 7, "abcdef", 6},   // exact fit with the NUL
        {1, 4, "abc", 3},      // cut to size - 1
        {1, 1, "", 0},         // room for the NUL only
        {2, 3, "a", 1},        // never cut inside a UTF-8 sequence
        {2, 4, "a\xc3\xa9", 3},
        {99, 16, "", 0},       // no such entry: empty buffer, 0
    };
    for (const Case& c : cases) {
        int n = -1;
        EXPECT_EQ(Load(c.id, c.size, &n), c.text) << c.id << "/" << c.size;
        EXPECT_EQ(n, c.result) << c.id << "/" << c.size;
    }
    // Size 0 does not even store a NUL, so this check uses a buffer with known contents instead of
    // Load.
    char buffer[4] = "xy";
    EXPECT_EQ(LoadStringA(m_module, 1, buffer, 0), 0);
    EXPECT_STREQ(buffer, "xy");  // no room: untouched
    EXPECT_EQ(LoadStringA(m_module, 1, nullptr, 10), 0);
}

TEST_F(ResourceModuleTest, RegisteredEntriesAndModuleLifetime)
{
    // Id 100 comes twice. The table is still accepted and the first text stays, as with table
    // text.
    const lwplatform::StringResource entries[] = {{100, "hundred"}, {101, "XXX"}, {100, "again"}};
    EXPECT_TRUE(lwplatform::RegisterStringTable(m_module, entries, 3));
    EXPECT_EQ(Load(100), "hundred");
    EXPECT_EQ(Load(101), "XXX");  // the marker is the loaders' business, not the table's

    HINSTANCE other = lwplatform::CreateResourceModule("C:\\Other.dll");
    EXPECT_NE(other, m_module);
    char buffer[16];
    EXPECT_EQ(LoadStringA(other, 100, buffer, sizeof buffer), 0);  // tables are per module
    lwplatform::DestroyResourceModule(other);
    // The handle is now that of a destroyed module: each call below reports failure in its own
    // way, false, -1 or an empty load.
    EXPECT_FALSE(lwplatform::RegisterStringTable(other, entries, 1));
    EXPECT_EQ(lwplatform::RegisterStringTableText(other, "1\tx\n", 4), -1);
    EXPECT_EQ(LoadStringA(other, 100, buffer, sizeof buffer), 0);
}

TEST_F(ResourceModuleTest, ModuleHandlesAndNames)
{
    const HMODULE program = GetModuleHandleA(nullptr);
    EXPECT_NE(program, nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), program);
    EXPECT_NE(program, m_module);

    EXPECT_EQ(GetModuleHandleA("C:\\Program Files\\Test\\Strings.dll"), m_module);
    // Slashes and backslashes count as the same and letter case is ignored; the bare file name on
    // the next line is enough too.
    EXPECT_EQ(GetModuleHandleA("c:/program files/test/STRINGS.DLL"), m_module);
    EXPECT_EQ(GetModuleHandleA("strings.dll"), m_module);
    EXPECT_EQ(GetModuleHandleA("missing.dll"), nullptr);

    std::string name;
    EXPECT_TRUE(lwplatform::GetModuleFileNameOf(m_module, name));
    EXPECT_EQ(name, "C:\\Program Files\\Test\\Strings.dll");
    // The program's module is named by the file layer: an absolute Windows path.
    ASSERT_TRUE(lwplatform::GetModuleFileNameOf(program, name));
    ASSERT_GE(name.size(), 3u);
    // Only the colon and backslash are compared, as the drive letter may differ.
    EXPECT_EQ(name.substr(1, 2), ":\\");
    EXPECT_EQ(GetModuleHandleA(name.c_str()), program);
}

TEST_F(ResourceModuleTest, VersionBlock)
{
    const char* file = "C:\\Program Files\\Test\\Strings.dll";
    // A value other than 0 shows that the call resets the handle even when it finds no version
    // block.
    DWORD handle = 123;
    EXPECT_EQ(GetFileVersionInfoSizeA(file, &handle), 0u);  // no version block yet
    EXPECT_EQ(handle, 0u);

    ASSERT_TRUE(lwplatform::RegisterVersion(m_module, {2, 1, 0, 37}));
    const DWORD size = GetFileVersionInfoSizeA("c:/program files/test/strings.DLL", &handle);
    ASSERT_GT(size, sizeof(VS_FIXEDFILEINFO));
    // DWORD elements give the block the alignment its structures need; the extra element makes up
    // for the division rounding down.
    std::vector<DWORD> block(size / sizeof(DWORD) + 1);
    EXPECT_FALSE(GetFileVersionInfoA(file, 0, size - 1, block.data()));  // too small
    ASSERT_TRUE(GetFileVersionInfoA(file, 0, size, block.data()));

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO info;
    // Copies the structure out, so the checks do not depend on how the value lies in the block.
    std::memcpy(&info, value, sizeof info);
    EXPECT_EQ(info.dwSignature, VS_FFI_SIGNATURE);
    // Each DWORD holds two parts of the version, the first in the high word: 2 and 1 make
    // 0x00020001, 0 and 37 make 0x00000025.
    EXPECT_EQ(info.dwProductVersionMS, (2u << 16) | 1u);
    EXPECT_EQ(info.dwProductVersionLS, (0u << 16) | 37u);
    EXPECT_EQ(info.dwFileVersionMS, info.dwProductVersionMS);

    EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo", &value, &length));
    // A block of the right size with foreign contents has to be recognised and refused, not read
    // as a version.
    const std::vector<DWORD> garbage(size / sizeof(DWORD) + 1, 0xA5A5A5A5u);
    EXPECT_FALSE(VerQueryValueA(garbage.data(), "\\", &value, &length));
    EXPECT_EQ(GetFileVersionInfoSizeA("C:\\Program Files\\Test\\Other.dll", &handle), 0u);
    EXPECT_EQ(GetFileVersionInfoSizeA(nullptr, &handle), 0u);
}

} // namespace
