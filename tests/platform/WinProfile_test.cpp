// The private-profile (INI) engine.
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

using namespace lwplatform;

namespace {

class WinProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = ToHostPath("C:\\") + "/ini-" + name;
        mkdir(folder.c_str(), 0700);
        file = "C:\\ini-" + name + "\\test.ini";
        host = folder + "/test.ini";
    }

    void Put(const std::string& content) const { std::ofstream(host, std::ios::binary) << content; }
    std::string Content() const
    {
        std::ifstream in(host, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string Read(const char* section, const char* key, const char* def = "<none>", DWORD size = 4096) const
    {
        std::vector<char> buf(size + 1, 'Z');
        const DWORD n = GetPrivateProfileStringA(section, key, def, buf.data(), size, file.c_str());
        EXPECT_EQ(std::string(buf.data()).size(), n);
        return std::string(buf.data(), n);
    }
    // A double-NUL list as its items.
    std::vector<std::string> List(const char* section, DWORD size = 4096, DWORD* result = nullptr) const
    {
        std::vector<char> buf(size + 1, 'Z');
        const DWORD n = section ? GetPrivateProfileStringA(section, nullptr, "dflt", buf.data(), size, file.c_str())
                                : GetPrivateProfileSectionNamesA(buf.data(), size, file.c_str());
        if (result)
            *result = n;
        std::vector<std::string> items;
        for (const char* p = buf.data(); *p; p += std::strlen(p) + 1)
            items.emplace_back(p);
        return items;
    }

    std::string folder;
    std::string file;
    std::string host;
};

} // namespace

TEST_F(WinProfileTest, ReadsValuesByWindowsRules)
{
    Put("; leading comment\n"
        "[Main]\r\n"
        "Name = Some Value  \r\n"
        "quoted=\"  padded  \"\n"
        "single='x'\n"
        "mismatch=\"x'\n"
        "inner=a \"b\" c\n"
        "empty=\n"
        "dup=first\n"
        "DUP=second\n"
        "; note=not a key\n"
        "  [ Other ]  \n"
        "k=v=w\n"
        "[main]\n"
        "late=hidden\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Main", "Name", "Some Value"},   {"MAIN", "name", "Some Value"}, {"Main", "quoted", "  padded  "},
        {"Main", "single", "x"},          {"Main", "mismatch", "\"x'"},   {"Main", "inner", "a \"b\" c"},
        {"Main", "empty", ""},            {"Main", "dup", "first"},       {"Main", "note", "<none>"},
        {"Other", "k", "v=w"},            {"main", "late", "<none>"},     {"Missing", "Name", "<none>"},
        {"Main", "missing", "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.section, c.key), c.expected) << c.section << "/" << c.key;
    // The default loses trailing blanks; a null default reads as empty.
    EXPECT_EQ(Read("Main", "missing", "def  "), "def");
    EXPECT_EQ(Read("Main", "missing", nullptr), "");
    // A missing file reads as defaults.
    std::vector<char> buf(16);
    EXPECT_EQ(GetPrivateProfileStringA("a", "b", "d", buf.data(), 16, "C:\\nowhere\\x.ini"), 1u);
    EXPECT_STREQ(buf.data(), "d");
}

TEST_F(WinProfileTest, ALineMeansWhatStandsBeforeANulInIt)
{
    // Every name listed can be asked for: names, keys and values end at a NUL byte, and a line
    // whose '=' comes after one holds no key. The bytes stay in the file when it is rewritten.
    const std::string content = std::string("[Se\0junk]\nkey\0hidden=1\nname=va\0lue\nplain=2\n", 43);
    Put(content);
    EXPECT_EQ(List(nullptr), (std::vector<std::string>{"Se"}));
    EXPECT_EQ(List("Se"), (std::vector<std::string>{"name", "plain"}));
    for (const std::string& key : List("Se"))
        EXPECT_NE(Read("Se", key.c_str()), "<none>") << key;
    EXPECT_EQ(Read("Se", "name"), "va");
    EXPECT_EQ(Read("Se", "key"), "<none>");
    ASSERT_TRUE(WritePrivateProfileStringA("Se", "plain", "3", file.c_str()));
    EXPECT_NE(Content().find(std::string("key\0hidden=1", 12)), std::string::npos);
}

TEST_F(WinProfileTest, BufferRulesForValuesAndLists)
{
    Put("[S]\nalpha=1234567890\nbeta=2\n[T]\n");
    EXPECT_EQ(Read("S", "alpha", "", 5), "1234"); // size - 1 characters
    EXPECT_EQ(Read("S", "alpha", "", 1), "");
    std::vector<char> none(1, 'Z');
    EXPECT_EQ(GetPrivateProfileStringA("S", "alpha", "", none.data(), 0, file.c_str()), 0u);
    EXPECT_EQ(none[0], 'Z');

    DWORD n = 0;
    EXPECT_EQ(List("S", 4096, &n), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(n, 11u);
    EXPECT_EQ(List(nullptr, 4096, &n), (std::vector<std::string>{"S", "T"}));
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(List("T", 4096, &n), std::vector<std::string>{});
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(List("Missing", 4096, &n), std::vector<std::string>{});
    // A list that does not fit is cut and ends with two NULs; the result is size - 2.
    std::vector<char> buf(10, 'Z');
    EXPECT_EQ(GetPrivateProfileStringA("S", nullptr, "", buf.data(), 9, file.c_str()), 7u);
    EXPECT_EQ(std::string(buf.data(), 9), std::string("alpha\0b\0\0", 9));
    EXPECT_EQ(buf[9], 'Z');
    // The first name fills the buffer up to the final NUL: the second does not fit at all.
    std::fill(buf.begin(), buf.end(), 'Z');
    EXPECT_EQ(GetPrivateProfileStringA("S", nullptr, "", buf.data(), 7, file.c_str()), 5u);
    EXPECT_EQ(std::string(buf.data(), 7), std::string("alpha\0\0", 7));
    EXPECT_EQ(buf[7], 'Z');
    EXPECT_EQ(GetPrivateProfileStringA("S", nullptr, "", buf.data(), 2, file.c_str()), 0u);
    EXPECT_EQ(std::string(buf.data(), 2), std::string("\0\0", 2));

    std::vector<char> section(64, 'Z');
    EXPECT_EQ(GetPrivateProfileSectionA("s", section.data(), 64, file.c_str()), 24u);
    EXPECT_EQ(std::string(section.data(), 25), std::string("alpha=1234567890\0beta=2\0\0", 25));
}

TEST_F(WinProfileTest, ValuesAreReadAsAtMost4093Characters)
{
    const std::string big(5000, 'v');
    ASSERT_TRUE(WritePrivateProfileStringA("S", "big", big.c_str(), file.c_str()));
    EXPECT_EQ(Read("S", "big", "", 4094), big.substr(0, 4093));
    EXPECT_EQ(Read("S", "big", "", 10000), big.substr(0, 4093));
    EXPECT_NE(Content().find(big), std::string::npos); // nothing lost in the file
}

TEST_F(WinProfileTest, IntegerValues)
{
    Put("[N]\na=12px\nb=abc\nc=-5\nd=\ne= 42 \nf=99999999999\n");
    struct Case {
        const char* key;
        UINT expected;
    };
    const Case cases[] = {
        {"a", 12}, {"b", 0}, {"c", static_cast<UINT>(-5)}, {"d", 7}, {"e", 42}, {"missing", 7}, {"f", 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileIntA("N", c.key, 7, file.c_str()), c.expected) << c.key;
}

TEST_F(WinProfileTest, WritesCreateEditAndDelete)
{
    // The file and the section come with the first write.
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "one", "1", file.c_str()));
    EXPECT_EQ(Content(), "[Main]\r\none=1\r\n");
    ASSERT_TRUE(WritePrivateProfileStringA("main", "Two", "2", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("MAIN", "ONE", "uno", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Second", "x", "y", file.c_str()));
    EXPECT_EQ(Content(), "[Main]\r\none=uno\r\nTwo=2\r\n[Second]\r\nx=y\r\n");
    // A null value deletes the key, a null key the section.
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "two", nullptr, file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("second", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(Content(), "[Main]\r\none=uno\r\n");
    // Deleting what is not there succeeds and changes nothing.
    EXPECT_TRUE(WritePrivateProfileStringA("Main", "none", nullptr, file.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("None", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(Content(), "[Main]\r\none=uno\r\n");
    // No temporary file is left beside it.
    EXPECT_EQ(GetFileAttributesA((file.substr(0, file.rfind('\\')) + "\\.test.ini.*").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(WinProfileTest, EditsKeepTheRestOfTheFile)
{
    Put("# top\n[A]\n; comment\nk1 = v1\n\nnovalue\n[B]\nx=1\n");
    ASSERT_TRUE(WritePrivateProfileStringA("A", "k2", "v2", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("a", "K1", "new", file.c_str()));
    EXPECT_EQ(Content(), "# top\r\n[A]\r\n; comment\r\nk1=new\r\n\r\nnovalue\r\nk2=v2\r\n[B]\r\nx=1\r\n");
}

// A UTF-8 byte-order mark at the start is written back with the file: what followed it reads as it
// did (a second mark stays part of the first line), and what is written reads back.
TEST_F(WinProfileTest, AByteOrderMarkStaysWhenTheFileIsWritten)
{
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"a mark", "\xEF\xBB\xBF[A]\nk=1\n", "\xEF\xBB\xBF[A]\r\nk=1\r\n[fz]\r\nk=written\r\n"},
        {"a second mark before a section line",
         std::string("\xEF\xBB\xBF\xEF\xBB\xBF[fz][\x01\nz\n"),
         std::string("\xEF\xBB\xBF\xEF\xBB\xBF[fz][\x01\r\nz\r\n[fz]\r\nk=written\r\n")},
        {"no mark", "[A]\nk=1\n", "[A]\r\nk=1\r\n[fz]\r\nk=written\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(c.before);
        ASSERT_TRUE(WritePrivateProfileStringA("fz", "k", "written", file.c_str()));
        EXPECT_EQ(Content(), c.after);
        EXPECT_EQ(Read("FZ", "K"), "written");
    }
}

TEST_F(WinProfileTest, RefusesLineBreaksAndNamesThatWouldReadBackWrong)
{
    Put("[A]\nk=v\n");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"A", "k", "line\nbreak"}, {"A", "k", "cr\rhere"}, {"A", "k\n", "v"}, {"A\r\n[B]", "k", "v"},
        {"A", "a=b", "v"},         {"A]", "k", "v"},       {"A", "[k", "v"}, {"A", ";k", "v"},
        {nullptr, "k", "v"},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, file.c_str())) << (c.key ? c.key : "");
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(Content(), "[A]\nk=v\n");
}

TEST_F(WinProfileTest, SectionWrites)
{
    Put("[A]\nold=1\n[B]\nb=2\n");
    ASSERT_TRUE(WritePrivateProfileSectionA("a", "x=1\0y = 2\0", file.c_str()));
    EXPECT_EQ(Read("A", "old"), "<none>");
    EXPECT_EQ(Read("A", "y"), "2");
    ASSERT_TRUE(WritePrivateProfileSectionA("C", "c=3\0", file.c_str()));
    EXPECT_EQ(Read("C", "c"), "3");
    ASSERT_TRUE(WritePrivateProfileSectionA("B", nullptr, file.c_str()));
    EXPECT_EQ(List(nullptr), (std::vector<std::string>{"A", "C"}));
    EXPECT_FALSE(WritePrivateProfileSectionA("A", "x=1\r\n[Z]\0", file.c_str()));
}

// Several keys written in one go leave the file as the single writes one after the other would; a
// write that changes no value leaves the file alone, and one refused name or value writes nothing.
TEST_F(WinProfileTest, SeveralKeysInOneWrite)
{
    const std::string start = "[A]\n; note\nk1=old\nk2=same\n\n[B]\nx=1\n";
    const std::vector<std::pair<std::string, std::string>> values = {
        {"k3", "new"}, {"K1", "changed"}, {"k2", "same"}, {" k4 ", ""}};
    Put(start);
    for (const auto& [key, value] : values)
        ASSERT_TRUE(WritePrivateProfileStringA("a", key.c_str(), value.c_str(), file.c_str()));
    const std::string oneByOne = Content();
    Put(start);
    ASSERT_TRUE(WritePrivateProfileStrings("a", values, file.c_str()));
    EXPECT_EQ(Content(), oneByOne);
    // A new section comes with its keys.
    ASSERT_TRUE(WritePrivateProfileStrings("C", {{"c1", "1"}, {"c2", "2"}}, file.c_str()));
    EXPECT_EQ(Read("C", "c2"), "2");

    struct stat before {};
    ASSERT_EQ(stat(host.c_str(), &before), 0);
    const std::string kept = Content();
    ASSERT_TRUE(WritePrivateProfileStrings("A", {{"k2", "same"}, {"k3", "new"}}, file.c_str()));
    struct stat after {};
    ASSERT_EQ(stat(host.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "nothing changed: the file was not replaced";
    EXPECT_FALSE(WritePrivateProfileStrings("A", {{"k1", "x"}, {"bad=key", "y"}}, file.c_str()));
    EXPECT_FALSE(WritePrivateProfileStrings("A", {{"k1", "x"}, {"k5", "two\nlines"}}, file.c_str()));
    EXPECT_EQ(Content(), kept);
}

TEST_F(WinProfileTest, BareFileNamesLiveInTheWindowsFolder)
{
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", "lumidarwell-test.ini"));
    EXPECT_NE(GetFileAttributesA("C:\\windows\\lumidarwell-test.ini"), INVALID_FILE_ATTRIBUTES);
    std::vector<char> buf(8);
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", buf.data(), 8, "LUMIDARWELL-TEST.INI"), 1u);
    EXPECT_TRUE(DeleteFileA("C:\\windows\\lumidarwell-test.ini"));
}

TEST_F(WinProfileTest, WriteKeepsTheOldFileWhenTheFolderIsReadOnly)
{
    Put("[A]\nk=v\n");
    ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
    const bool root = access(folder.c_str(), W_OK) == 0; // permissions do not bind root
    if (!root) {
        EXPECT_FALSE(WritePrivateProfileStringA("A", "k", "w", file.c_str()));
        EXPECT_EQ(Content(), "[A]\nk=v\n");
    }
    chmod(folder.c_str(), 0700);
}

namespace {

// What a settings file is told to hold before a program takes its settings from it: its own
// writes, comments and hand edits read as settings; zeros, binary bytes and lines cut in the
// middle as damage; a file that cannot be read as such.
TEST_F(WinProfileTest, CheckProfileFileTellsSettingsFromDamage)
{
    EXPECT_EQ(CheckProfileFile(host), ProfileFileState::Missing);
    ASSERT_TRUE(WritePrivateProfileStringA("Misc", "SavePicturesAsCopy", "1", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Windows", "Left", "12", file.c_str()));
    const std::string written = Content();
    const struct {
        const char* name;
        std::string content;
        ProfileFileState state;
    } cases[] = {
        {"the engine's own file", written, ProfileFileState::Readable},
        {"empty", "", ProfileFileState::Readable},
        {"comments, blanks, LF ends, a UTF-8 mark and a last line without its end",
         "\xEF\xBB\xBF; mine\n# also\n\n[A]\n  key = value \n[B]\nx=1", ProfileFileState::Readable},
        {"cut in a key", written.substr(0, written.size() - 6), ProfileFileState::Damaged},
        {"cut in a section header", "[Misc]\r\nSavePicturesAsCopy=1\r\n[Wind", ProfileFileState::Damaged},
        {"zeros", std::string(256, '\0'), ProfileFileState::Damaged},
        {"a zero inside", std::string("[A]\r\nx=1\0\r\n", 11), ProfileFileState::Damaged},
        {"binary bytes", "[A]\r\nx=\x01\x02\x03\r\n", ProfileFileState::Damaged},
        {"a key before any section", "x=1\r\n[A]\r\n", ProfileFileState::Damaged},
        {"a line of neither kind", "[A]\r\nnot a setting\r\n", ProfileFileState::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.content);
        EXPECT_EQ(CheckProfileFile(host), c.state);
    }
    // A folder in the file's place cannot be read as a file.
    unlink(host.c_str());
    ASSERT_EQ(mkdir(host.c_str(), 0700), 0);
    int why = 0;
    EXPECT_EQ(CheckProfileFile(host, &why), ProfileFileState::Unreadable);
    EXPECT_NE(why, 0);
    rmdir(host.c_str());
}

} // namespace

// Within a read scope each file is read once for the thread's reads; its own writes are read back
// at once, every other change once the outermost scope ends, and other threads read as always.
TEST_F(WinProfileTest, AReadScopeReadsAFileOnceAndForgetsItOnAWrite)
{
    Put("[Main]\nkey=one\nother=1\n");
    {
        const ProfileReadScope scope;
        EXPECT_EQ(Read("Main", "key"), "one");
        Put("[Main]\nkey=two\n");
        EXPECT_EQ(Read("main", "KEY"), "one");
        EXPECT_EQ(Read("Main", "other"), "1");
        EXPECT_EQ(GetPrivateProfileIntA("Main", "other", 7, file.c_str()), 1u);
        EXPECT_EQ(List("Main"), (std::vector<std::string>{"key", "other"}));
        // Another thread reads the file as it is.
        std::string elsewhere;
        std::thread([&] { elsewhere = Read("Main", "key"); }).join();
        EXPECT_EQ(elsewhere, "two");
        {
            const ProfileReadScope inner;
            EXPECT_EQ(Read("Main", "key"), "one");
        }
        EXPECT_EQ(Read("Main", "key"), "one");
        // A write of the thread: what it wrote and what others wrote are read.
        ASSERT_TRUE(WritePrivateProfileStringA("Main", "added", "3", file.c_str()));
        EXPECT_EQ(Read("Main", "key"), "two");
        EXPECT_EQ(Read("Main", "added"), "3");
        Put("[Main]\nkey=three\n");
        EXPECT_EQ(Read("Main", "key"), "two");
        // The flush request forgets too.
        EXPECT_TRUE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str()));
        EXPECT_EQ(Read("Main", "key"), "three");
        // A file that is not there yet is read again once a write made it.
        const std::string missing = file.substr(0, file.rfind('\\')) + "\\later.ini";
        EXPECT_EQ(GetPrivateProfileIntA("S", "k", 5, missing.c_str()), 5u);
        ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "6", missing.c_str()));
        EXPECT_EQ(GetPrivateProfileIntA("S", "k", 5, missing.c_str()), 6u);
        Put("[Main]\nkey=four\n");
    }
    EXPECT_EQ(Read("Main", "key"), "four");
}

// A scope given a text answers the reads of its name as the file holding that text would, whatever
// the file holds meanwhile: values and defaults, numbers and lists, on texts the engine must read
// by its rules (a byte-order mark, blanks, duplicates, comments, a NUL, quotes, long values).
TEST_F(WinProfileTest, AScopeGivenATextAnswersAsTheFileHoldingIt)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::pair<const char*, const char*>> keys;
    };
    const Case cases[] = {
        {"mark, line ends and blanks", "\xEF\xBB\xBF[ Detail ]\r\n  Left = 0.25 \r\nTop=\t 7\t\r\n\r\nRight=\r\n",
         {{"Detail", "Left"}, {"detail", "TOP"}, {"Detail", "Right"}, {"Detail", "Bottom"}, {"Other", "Left"}}},
        {"first section and first key win", "[A]\nk=1\nK=2\n[a]\nk=3\nj=4\n[B]\nj=5\n",
         {{"A", "k"}, {"a", "j"}, {"B", "j"}, {"b", "k"}}},
        {"comments, keys before a section, odd lines", "k=9\n[A]\n; k=5\n#h=6\n=7\nnoequals\n[B\nk=8\n[C]x\nk = a = b\n",
         {{"A", "k"}, {"A", "#h"}, {"A", ""}, {"B", "k"}, {"C", "k"}, {"", "k"}}},
        {"a line ends at a NUL", std::string("[A]\nk=12\0junk\nj=3\n[B\0]\nm=1\n", 27), {{"A", "k"}, {"A", "j"}, {"B", "m"}}},
        {"quotes", "[Q]\na='x'\nb=\"x'\nc=\"\"\nd=\"\ne=\" 1.5 \"\nf='\"'\n",
         {{"Q", "a"}, {"Q", "b"}, {"Q", "c"}, {"Q", "d"}, {"Q", "e"}, {"Q", "f"}}},
        {"numbers", "[N]\na=12px\nb=-7\nc=+3\nd=abc\ne=99999999999\nf= 0x10\n",
         {{"N", "a"}, {"N", "b"}, {"N", "c"}, {"N", "d"}, {"N", "e"}, {"N", "f"}}},
        {"long value and other letters", "[L]\nv=" + std::string(5000, 'v') + "\n[\xC3\x84rger]\n\xC3\xA9=1\n",
         {{"L", "v"}, {"\xC3\xA4rger", "\xC3\x89"}, {"\xC3\x84rger", "e"}}},
        {"empty text", "", {{"A", "k"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(c.text);
        std::vector<std::string> fromFile;
        for (const auto& [section, key] : c.keys) {
            fromFile.push_back(Read(section, key, "fallback \t"));
            fromFile.push_back(std::to_string(GetPrivateProfileIntA(section, key, 42, file.c_str())));
            const std::vector<std::string> keys = List(section);
            fromFile.insert(fromFile.end(), keys.begin(), keys.end());
        }
        const std::vector<std::string> sections = List(nullptr);
        fromFile.insert(fromFile.end(), sections.begin(), sections.end());

        Put("[Other]\nk=0\n");
        const ProfileReadScope given(file, c.text);
        std::vector<std::string> fromText;
        for (const auto& [section, key] : c.keys) {
            fromText.push_back(Read(section, key, "fallback \t"));
            fromText.push_back(std::to_string(GetPrivateProfileIntA(section, key, 42, file.c_str())));
            const std::vector<std::string> keys = List(section);
            fromText.insert(fromText.end(), keys.begin(), keys.end());
        }
        const std::vector<std::string> givenSections = List(nullptr);
        fromText.insert(fromText.end(), givenSections.begin(), givenSections.end());
        EXPECT_EQ(fromText, fromFile);
    }
}

// The given text answers for its scope only: before what an outer scope read of the file, and
// after it the outer scope reads the file itself; a write of the thread forgets the text too.
TEST_F(WinProfileTest, AGivenTextAnswersForItsScopeOnly)
{
    Put("[Main]\nkey=file\n");
    {
        const ProfileReadScope outer;
        EXPECT_EQ(Read("Main", "key"), "file");
        {
            const ProfileReadScope given(file, "[Main]\nkey=given\n");
            EXPECT_EQ(Read("Main", "key"), "given");
            Put("[Main]\nkey=changed\n");
            EXPECT_EQ(Read("Main", "key"), "given");
        }
        EXPECT_EQ(Read("Main", "key"), "file") << "the outer scope's reading";
    }
    EXPECT_EQ(Read("Main", "key"), "changed");
    {
        const ProfileReadScope given(file, "[Main]\nkey=given\n");
        ASSERT_TRUE(WritePrivateProfileStringA("Main", "other", "1", file.c_str()));
        EXPECT_EQ(Read("Main", "key"), "changed");
    }
}
