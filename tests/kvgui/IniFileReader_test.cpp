// The skin INI reader: parsing rules, lookups, includes, buffer rules, changes in memory and
// writing back by line numbers.
#include "kvgui/Skin/KVIniFileReader.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A double-NUL list as its items, read only inside the given size.
std::vector<std::string> Items(const char* buffer, std::size_t size)
{
    std::vector<std::string> items;
    std::size_t at = 0;
    while (at < size && buffer[at]) {
        // The length is bounded by what is left of the buffer, so a list without its closing NUL
        // ends at the buffer's end and is not read past it.
        const std::size_t length = strnlen(buffer + at, size - at);
        items.emplace_back(buffer + at, length);
        at += length + 1;
    }
    return items;
}

class IniReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is named after the running test, so tests do not find each other's files.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The same folder is kept in two spellings: the host path for the streams and directory
        // calls of the tests, and the C: path for the reader.
        folderHost = lwplatform::ToHostPath("C:\\") + "/kvini-" + name;
        mkdir(folderHost.c_str(), 0700);
        folder = "C:\\kvini-" + name + "\\";
    }

    void Put(const std::string& name, const std::string& content) const
    {
        const std::size_t slash = name.find('/');
        if (slash != std::string::npos)
            mkdir((folderHost + "/" + name.substr(0, slash)).c_str(), 0700);
        // Binary mode keeps the line ends exactly as given, which the CR LF tests and the
        // comparisons of saved files rely on.
        std::ofstream(folderHost + "/" + name, std::ios::binary) << content;
    }
    std::string Content(const std::string& name) const
    {
        std::ifstream in(folderHost + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string Path(const std::string& name) const { return folder + name; }
    std::vector<std::string> FilesInFolder() const
    {
        std::vector<std::string> names;
        DIR* dir = opendir(folderHost.c_str());
        // If the folder cannot be opened the loop ends at once and the list is empty. The names
        // are sorted afterwards because readdir promises no order.
        while (dirent* entry = dir ? readdir(dir) : nullptr)
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        if (dir)
            closedir(dir);
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string Get(CKVIniFileReader& reader, const char* section, const char* key, const char* def = "<none>")
    {
        char buffer[10240];
        const int n = reader.GetString(section, key, def, buffer, sizeof buffer);
        // Checked on each lookup made through this helper: the result is the length of the copied
        // text without its NUL. The buffer also holds the longest value used here, 10234
        // characters.
        EXPECT_EQ(static_cast<std::size_t>(n), std::strlen(buffer));
        return buffer;
    }
    static std::vector<std::string> SectionNames(CKVIniFileReader& reader)
    {
        std::vector<char> buffer(65536);
        reader.GetSectionNames(buffer.data(), static_cast<int>(buffer.size()));
        return Items(buffer.data(), buffer.size());
    }
    static std::vector<std::string> Section(CKVIniFileReader& reader, const char* section)
    {
        std::vector<char> buffer(65536);
        reader.GetSection(section, buffer.data(), static_cast<int>(buffer.size()));
        return Items(buffer.data(), buffer.size());
    }

    std::string folderHost;
    std::string folder;
};

using Strings = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// Parsing and lookups

const char kParsed[] =
    "orphan=before any header\n"
    "[Main]\n"
    "   ; indented comment\n"
    "// comment\n"
    "#comment\n"
    "/single=slash\n"
    " \t spaced key \t=  spaced value \t \n"
    "two=a=b\n"
    "empty=\n"
    "bare line  \n"
    "quoted=\"hello\"\n"
    "emptyquotes=\"\"\n"
    "onequote=\"\n"
    "digits=42abc\n"
    "nodigits=abc\n"
    "negative=  -17\n"
    "big=99999999999\n"
    "small=-99999999999\n"
    "dup=first\n"
    "dup=second\n"
    "[Main] text after the bracket\n"
    "later=yes\n"
    "[main]\n"
    "lower=1\n"
    "  [Indented]\n"
    "x=1\n"
    "[nobracket\n";

TEST_F(IniReaderTest, ParsingRulesAndCaseFoldedLookups)
{
    CKVIniFileReader reader;
    ASSERT_TRUE(reader.LoadFromText(kParsed, static_cast<int>(std::strlen(kParsed))));
    EXPECT_TRUE(reader.IsLoaded());
    // A reader loaded from text has an empty path, while a null path means that nothing is loaded.
    ASSERT_NE(reader.GetPath(), nullptr);
    EXPECT_STREQ(reader.GetPath(), "");

    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // Lines before the first header are dropped, and a single slash does not start a comment.
    // Blanks before a header become part of the section name, so "Indented" alone is not found. A
    // line without "=" is its own key and value, which includes "[nobracket", as it has no closing
    // bracket.
    const Case cases[] = {
        {"Main", "orphan", "<none>"},
        {"Main", "/single", "slash"},
        {"Main", "spaced key", "spaced value"},
        {"Main", "two", "a=b"},
        {"Main", "empty", ""},
        {"Main", "bare line", "bare line"},
        {"Main", "quoted", "hello"},
        {"Main", "emptyquotes", ""},
        {"Main", "onequote", ""},
        {"Main", "dup", "first"},
        {"Main", "later", "yes"},
        {"MAIN", "LATER", "yes"},
        {"main", "Quoted", "hello"},
        // Two sections differ only in case: a lookup finds the first in file order.
        {"main", "lower", "<none>"},
        {"  Indented", "x", "1"},
        {"  indented", "[NOBRACKET", "[nobracket"},
        {"Indented", "x", "<none>"},
        {"Missing", "x", "<none>"},
        {"comment", "x", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(Get(reader, c.section, c.key), c.expected);
    }
    // Main is listed once although its header appears twice: the second header reopens the
    // section, and its key "later" is found there. The header in lower case starts a section of
    // its own.
    EXPECT_EQ(SectionNames(reader), (Strings{"Main", "main", "  Indented"}));
    EXPECT_TRUE(reader.HasSection("MAIN"));
    EXPECT_FALSE(reader.HasSection("Indented"));

    struct IntCase {
        const char* key;
        int expected;
    };
    // An empty value, with or without quotes, counts as missing and gives the default of -5, but
    // text without digits gives 0. Numbers too large for int stop at its limits.
    const IntCase ints[] = {
        {"digits", 42}, {"nodigits", 0}, {"empty", -5}, {"emptyquotes", -5}, {"negative", -17},
        {"big", INT_MAX}, {"small", INT_MIN}, {"missing", -5},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(reader.GetInt("Main", c.key, -5), c.expected);
    }
}

TEST_F(IniReaderTest, GetStringCountsOnlyWhatItCopies)
{
    CKVIniFileReader reader;
    const char text[] = "[s]\nq=\"hello\"\nv=hello\n";
    ASSERT_TRUE(reader.LoadFromText(text, sizeof text - 1));
    // The capacity includes the NUL, so 6 is just enough for "hello" and 5 cuts it to "hell".
    // Quotes are removed before the cut, hence "he" at capacity 3, and the default is cut in the
    // same way.
    struct Case {
        const char* key;
        int capacity;
        const char* expected;
        int count;
    };
    const Case cases[] = {
        {"q", 64, "hello", 5}, {"v", 6, "hello", 5}, {"v", 5, "hell", 4}, {"q", 3, "he", 2},
        {"v", 1, "", 0},       {"missing", 3, "de", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.capacity));
        // The extra byte behind the stated capacity must keep its Z, which shows that nothing is
        // written past the end.
        std::vector<char> buffer(static_cast<std::size_t>(c.capacity) + 1, 'Z');
        EXPECT_EQ(reader.GetString("s", c.key, "default", buffer.data(), c.capacity), c.count);
        EXPECT_STREQ(buffer.data(), c.expected);
        EXPECT_EQ(buffer.back(), 'Z');
    }
    char untouched[2] = {'Z', 'Z'};
    // With capacity 0 there is no room even for the NUL, so the buffer stays untouched.
    EXPECT_EQ(reader.GetString("s", "v", "", untouched, 0), 0);
    EXPECT_EQ(untouched[0], 'Z');
    // A null default is the empty text.
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(reader.GetString("s", "missing", nullptr, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(IniReaderTest, TextLoadsTakeOnlyEndedLinesAndCrLfLikeLf)
{
    CKVIniFileReader lf;
    const char lfText[] = "[s]\na=1\nb=2\nlast=no line end";
    ASSERT_TRUE(lf.LoadFromText(lfText, sizeof lfText - 1));
    // The last line of the text has no line end and is dropped without making the load fail.
    EXPECT_EQ(Section(lf, "s"), (Strings{"a=1", "b=2"}));

    CKVIniFileReader crlf;
    const char crlfText[] = "[s]\r\na=1\r\nb=2\r\n";
    ASSERT_TRUE(crlf.LoadFromText(crlfText, sizeof crlfText - 1));
    EXPECT_EQ(Section(crlf, "s"), (Strings{"a=1", "b=2"}));

    // Only the characters up to the given length are taken.
    CKVIniFileReader cut;
    // Seven characters are "[s]", a line end and "a=1". The key at the cut is still taken, and b
    // is not.
    ASSERT_TRUE(cut.LoadFromText(lfText, 7));
    EXPECT_EQ(Section(cut, "s"), (Strings{"a=1"}));

    // A null text empties a loaded reader.
    EXPECT_FALSE(crlf.LoadFromText(nullptr, 0));
    EXPECT_FALSE(crlf.IsLoaded());
    EXPECT_EQ(crlf.GetPath(), nullptr);
    EXPECT_EQ(Get(crlf, "s", "a"), "<none>");
}

TEST_F(IniReaderTest, LongLinesComeInPiecesOfOneReadLine)
{
    // A value longer than a read line: the first piece (with the "=") is the key line, the rest
    // of the line becomes a line of its own.
    const std::string longValue(15000, 'v');
    const std::string text = "[s]\nlong=" + longValue + "\nafter=1\n";
    Put("long.ini", text);
    for (bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "file" : "text");
        CKVIniFileReader reader;
        ASSERT_TRUE(fromFile ? reader.LoadFile(Path("long.ini").c_str())
                             : reader.LoadFromText(text.c_str(), static_cast<int>(text.size())));
        // A piece holds 10239 characters. "long=" takes 5 of them, which leaves 10234 for the
        // value.
        EXPECT_EQ(Get(reader, "s", "long"), std::string(10239 - 5, 'v'));
        // The other 4766 characters form a line without "=", so this text is both the key and the
        // value.
        const std::string rest(15000 - (10239 - 5), 'v');
        EXPECT_EQ(Get(reader, "s", rest.c_str()), rest);
        EXPECT_EQ(Get(reader, "s", "after"), "1");
    }
}

TEST_F(IniReaderTest, EmptyAndMissingFiles)
{
    Put("empty.ini", "");
    CKVIniFileReader reader;
    // An empty file is a successful load without sections, unlike the missing file below, which
    // unloads the reader.
    ASSERT_TRUE(reader.LoadFile(Path("empty.ini").c_str()));
    EXPECT_TRUE(reader.IsLoaded());
    EXPECT_EQ(std::string(reader.GetPath()), Path("empty.ini"));
    char names[4] = {'Z', 'Z', 'Z', 'Z'};
    // Even an empty list writes its closing NUL, so the caller can always walk the buffer.
    EXPECT_EQ(reader.GetSectionNames(names, sizeof names), 0);
    EXPECT_EQ(names[0], '\0');
    EXPECT_EQ(reader.GetInt("s", "k", 9), 9);
    char key[8];
    char value[8];
    EXPECT_FALSE(reader.GetFirstKey("s", key, sizeof key, value, sizeof value));

    EXPECT_FALSE(reader.LoadFile(Path("missing.ini").c_str()));
    EXPECT_FALSE(reader.IsLoaded());
    EXPECT_EQ(reader.GetPath(), nullptr);
    EXPECT_FALSE(reader.LoadFile(nullptr));
}

// ---------------------------------------------------------------------------------------------
// Includes

TEST_F(IniReaderTest, IncludesComeInOrderWithBlanksRemovedFromTheirNames)
{
    Put("a.ini", "[A]\nx=1\n");
    Put("b c.ini", "[Wrong]\n");
    Put("bc.ini", "[B]\ny=2\n");
    // Blanks vanish from the directive and from the file name, so "b c.ini" opens bc.ini and the
    // section Wrong must not appear. Text after the closing bracket is ignored, and a missing file
    // is skipped without making the load fail.
    Put("top.ini", "[T]\nt=0\n$include<a.ini>\n  $ INCLUDE < b c.ini > anything after\n$include<missing.ini>\n[T2]\nz=3\n");
    CKVIniFileReader reader;
    ASSERT_TRUE(reader.LoadFile(Path("top.ini").c_str()));
    EXPECT_EQ(SectionNames(reader), (Strings{"T", "A", "B", "T2"}));
    EXPECT_EQ(Get(reader, "B", "y"), "2");
    EXPECT_EQ(Get(reader, "T2", "z"), "3");
}

TEST_F(IniReaderTest, IncludesStopAfterFiveNestedLevels)
{
    // Each level opens its section, includes the next level and then adds a key. That last key
    // tells whether reading goes on in the including file after the include.
    for (int level = 1; level <= 7; ++level)
        Put("level" + std::to_string(level) + ".ini", "[L" + std::to_string(level) + "]\nk=v\n$include<level" +
                                                         std::to_string(level + 1) + ".ini>\nafter=" +
                                                         std::to_string(level) + "\n");
    Put("top.ini", "[Top]\n$include<level1.ini>\n");
    CKVIniFileReader reader;
    ASSERT_TRUE(reader.LoadFile(Path("top.ini").c_str()));
    // The top file does not count as a level: five files below it are read, and the include of
    // level6.ini is ignored.
    EXPECT_EQ(SectionNames(reader), (Strings{"Top", "L1", "L2", "L3", "L4", "L5"}));
    // The fifth level's own lines after its ignored include still count.
    EXPECT_EQ(Get(reader, "L5", "after"), "5");

    // A file that includes itself ends there too.
    Put("self.ini", "[S]\n$include<self.ini>\nk=1\n");
    // The same reader is used again, since a new load replaces what it held. The nesting limit is
    // what ends the recursion here.
    ASSERT_TRUE(reader.LoadFile(Path("self.ini").c_str()));
    EXPECT_EQ(Get(reader, "S", "k"), "1");
}

TEST_F(IniReaderTest, AnIncludedFileIncludedAgainIsReadFromItsStart)
{
    Put("inc.ini", "k=1\n");
    Put("top.ini", "[s]\n$include<inc.ini>\n$include<inc.ini>\n");
    CKVIniFileReader reader;
    ASSERT_TRUE(reader.LoadFile(Path("top.ini").c_str()));
    // Only nesting is limited, not repetition. The included file has no header, so its key goes
    // into the section that is open at the include, and both copies are listed.
    EXPECT_EQ(Section(reader, "s"), (Strings{"k=1", "k=1"}));
}

TEST_F(IniReaderTest, IncludesOfACrLfFileMatchThoseOfAnLfFile)
{
    const std::string top = "[Top]\ntop=1\n$include<inc.ini>\n[After]\nquoted=\"q\"\n";
    const std::string inc = "[Inc]\nvalue = with blanks \n";
    auto crlf = [](std::string text) {
        std::string out;
        for (char c : text)
            out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    };
    Put("lf/top.ini", top);
    Put("lf/inc.ini", inc);
    Put("crlf/top.ini", crlf(top));
    Put("crlf/inc.ini", crlf(inc));
    CKVIniFileReader lf;
    CKVIniFileReader dos;
    ASSERT_TRUE(lf.LoadFile(Path("lf\\top.ini").c_str()));
    ASSERT_TRUE(dos.LoadFile(Path("crlf\\top.ini").c_str()));
    EXPECT_EQ(SectionNames(dos), SectionNames(lf));
    EXPECT_EQ(SectionNames(lf), (Strings{"Top", "Inc", "After"}));
    for (const char* section : {"Top", "Inc", "After"})
        EXPECT_EQ(Section(dos, section), Section(lf, section)) << section;
    // The blank before the line end has to be trimmed in the CR LF file too, so the CR must not
    // shield it.
    EXPECT_EQ(Get(dos, "Inc", "value"), "with blanks");
}

TEST_F(IniReaderTest, IncludeNamesStayInsideTheTopFilesFolder)
{
    // An absolute folder is appended to the top file's folder; a drive makes the name invalid.
    Put("sub/inc.ini", "[Inside]\nk=1\n");
    const std::string elsewhere = lwplatform::ToHostPath("C:\\") + "/kvini-elsewhere.ini";
    std::ofstream(elsewhere, std::ios::binary) << "[Outside]\nk=1\n";
    // The first name starts with a backslash yet is found as sub\inc.ini below the top file's
    // folder. The second names a file that does exist, so its absence from the sections comes from
    // the rule and not from a missing file.
    Put("top.ini", "[Top]\n$include<\\sub\\inc.ini>\n$include<C:\\kvini-elsewhere.ini>\n");
    CKVIniFileReader reader;
    ASSERT_TRUE(reader.LoadFile(Path("top.ini").c_str()));
    EXPECT_EQ(SectionNames(reader), (Strings{"Top", "Inside"}));
    // This file lies outside the test's own folder, in the root of the drive.
    std::remove(elsewhere.c_str());
}

// ---------------------------------------------------------------------------------------------
// Lists and keys

TEST_F(IniReaderTest, SectionNamesKeepRoomForTheClosingNul)
{
    CKVIniFileReader reader;
    const char text[] = "[ab]\n[cd]\n";
    ASSERT_TRUE(reader.LoadFromText(text, sizeof text - 1));
    struct Case {
        int capacity;
        int result;
        Strings names;
    };
    // "ab\0cd\0\0" needs 7 bytes; with 6, "cd" and its NUL would leave no room for the closing NUL.
    const Case cases[] = {
        {7, 6, {"ab", "cd"}}, {6, 4, {"ab"}}, {5, 3, {"ab"}}, {4, 2, {"ab"}}, {3, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        std::vector<char> buffer(static_cast<std::size_t>(c.capacity) + 1, 'Z');
        EXPECT_EQ(reader.GetSectionNames(buffer.data(), c.capacity), c.result);
        EXPECT_EQ(Items(buffer.data(), static_cast<std::size_t>(c.capacity)), c.names);
        EXPECT_EQ(buffer[static_cast<std::size_t>(c.capacity) - 1], '\0');
        EXPECT_EQ(buffer.back(), 'Z');
    }
}

TEST_F(IniReaderTest, SectionNeedsMoreThanItsEntryCount)
{
    CKVIniFileReader reader;
    const char text[] = "[s]\nk=v\nkey2=\"val\"\n";
    ASSERT_TRUE(reader.LoadFromText(text, sizeof text - 1));
    // N counts the stored values, quotes included: (1 + 1 + 2) + (4 + 5 + 2) = 15.
    std::vector<char> exact(16, 'Z');
    // A capacity equal to N is not enough. The result is again the capacity less 2, but unlike the
    // list of section names nothing at all is written.
    EXPECT_EQ(reader.GetSection("s", exact.data(), 15), 13);
    EXPECT_EQ(std::string(exact.data(), 16), std::string(16, 'Z'));

    std::vector<char> enough(17, 'Z');
    // The result is N = 15, although only 14 bytes are written: the quotes count in N but are
    // removed on output, and the closing NUL is added. The result is therefore not the exact
    // length of the list.
    EXPECT_EQ(reader.GetSection("S", enough.data(), 16), 15);
    EXPECT_EQ(std::string(enough.data(), 14), std::string("k=v\0key2=val\0\0", 14));
    EXPECT_EQ(enough.back(), 'Z');

    EXPECT_EQ(reader.GetSection("missing", enough.data(), 16), 0);

    // Values that are only quotes list as empty values.
    CKVIniFileReader quotes;
    const char quoteText[] = "[q]\nboth=\"\"\none=\"\nempty=\n";
    ASSERT_TRUE(quotes.LoadFromText(quoteText, sizeof quoteText - 1));
    // The keys come sorted by name and not in file order, where "one" stands before "empty".
    EXPECT_EQ(Section(quotes, "q"), (Strings{"both=", "empty=", "one="}));
}

TEST_F(IniReaderTest, KeyIterationIsSortedAndBoundedByTheBuffers)
{
    CKVIniFileReader reader;
    const char text[] = "[s]\nzeta=\"last\"\nAlpha=first\nmiddle=a long value\n[t]\none=1\n";
    ASSERT_TRUE(reader.LoadFromText(text, sizeof text - 1));
    // Six bytes hold five characters and the NUL, so "middle" is cut to "middl". A cut key or
    // value does not stop the iteration.
    char key[6];
    char value[6];
    std::vector<std::string> seen;
    // The section may be named with its brackets here; the calls for the following keys use the
    // bare name and carry on from the same position.
    ASSERT_TRUE(reader.GetFirstKey("[s]", key, sizeof key, value, sizeof value));
    seen.push_back(std::string(key) + "=" + value);
    ASSERT_TRUE(reader.GetNextKey("s", key, sizeof key, value, sizeof value));
    seen.push_back(std::string(key) + "=" + value);
    // A missing section answers false and keeps the position.
    EXPECT_FALSE(reader.GetNextKey("nothing", key, sizeof key, value, sizeof value));
    ASSERT_TRUE(reader.GetNextKey("s", key, sizeof key, value, sizeof value));
    seen.push_back(std::string(key) + "=" + value);
    // The iteration ends with the section and does not run on into [t].
    EXPECT_FALSE(reader.GetNextKey("s", key, sizeof key, value, sizeof value));
    // Quotes are not removed by this pair of calls: the value "last" with its quotes is cut after
    // five characters, the opening quote included.
    EXPECT_EQ(seen, (Strings{"Alpha=first", "middl=a lon", "zeta=\"last"}));
    // The section name is matched exactly: case counts here.
    EXPECT_FALSE(reader.GetFirstKey("S", key, sizeof key, value, sizeof value));
}

// ---------------------------------------------------------------------------------------------
// Changes in memory and writing back

const char kLayout[] =
    "; comment\n"   // 1
    "[First]\n"     // 2
    "a=1\n"         // 3
    "\n"            // 4
    "\n"            // 5
    "b=2\n"         // 6
    "[Empty]\n"     // 7
    "[Second]\n"    // 8
    "c=\"3\"\n";    // 9

TEST_F(IniReaderTest, SavedEntriesKeepTheirLines)
{
    // A null key stands for deleting the whole section, and a null value for deleting one key. The
    // result is 1 when something changed and 0 when there was nothing to change.
    struct Step {
        const char* section;
        const char* key;
        const char* value;
        int result;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* saved;
    };
    const Case cases[] = {
        // The header of the section without keys leaves a blank line.
        {"nothing changed", {}, "[First]\r\na=1\r\n\r\nb=2\r\n\r\n[Second]\r\nc=\"3\"\r\n"},
        {"values, keys and a section added",
         {{"first", "A", "10", 1}, {"First", "new", "n", 1}, {"Empty", "e", "5", 1}, {"Added", "k", "v", 1}},
         "[First]\r\na=10\r\n\r\nb=2\r\nnew=n\r\n[Empty]\r\ne=5\r\n[Second]\r\nc=\"3\"\r\n\r\n[Added]\r\nk=v\r\n"},
        {"a key deleted", {{"First", "a", nullptr, 1}}, "[First]\r\n\r\nb=2\r\n\r\n[Second]\r\nc=\"3\"\r\n"},
        {"a section deleted", {{"FIRST", nullptr, nullptr, 1}}, "[Second]\r\nc=\"3\"\r\n"},
        {"a section deleted, then one added",
         {{"First", nullptr, nullptr, 1}, {"New", "k", "v", 1}},
         "[Second]\r\nc=\"3\"\r\n\r\n[New]\r\nk=v\r\n"},
        {"nothing to do",
         {{"Missing", nullptr, nullptr, 0}, {"Missing", "k", nullptr, 0}, {"Missing", nullptr, "v", 0},
          {"First", "missing", nullptr, 0}},
         "[First]\r\na=1\r\n\r\nb=2\r\n\r\n[Second]\r\nc=\"3\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is written anew for each case because the save of the previous one has replaced
        // it.
        Put("layout.ini", kLayout);
        CKVIniFileReader reader;
        ASSERT_TRUE(reader.LoadFile(Path("layout.ini").c_str()));
        for (const Step& step : c.steps)
            EXPECT_EQ(reader.WriteString(step.section, step.key, step.value), step.result);
        // Save writes the file even when no step changed anything; the check for changes belongs
        // to SaveIfModified.
        EXPECT_TRUE(reader.Save());
        EXPECT_EQ(Content("layout.ini"), c.saved);
    }
}

TEST_F(IniReaderTest, AKeyAddedToAnEmptySectionGoesUnderItsHeader)
{
    Put("empty.ini", "[Only]\n");
    CKVIniFileReader reader;
    ASSERT_TRUE(reader.LoadFile(Path("empty.ini").c_str()));
    EXPECT_EQ(reader.WriteString("Only", "k", "v"), 1);
    EXPECT_EQ(reader.WriteString("Fresh", "x", "y"), 1);
    ASSERT_TRUE(reader.Save());
    // The key of the section that was empty follows its header directly, and the blank line
    // separates only the new section.
    EXPECT_EQ(Content("empty.ini"), "[Only]\r\nk=v\r\n\r\n[Fresh]\r\nx=y\r\n");
}

TEST_F(IniReaderTest, SavingWritesIncludedEntriesIntoTheTopFile)
{
    Put("inc.ini", "[Inc]\ni=1\n");
    Put("top.ini", "[Top]\nt=1\n$include<inc.ini>\n");
    CKVIniFileReader reader;
    ASSERT_TRUE(reader.LoadFile(Path("top.ini").c_str()));
    EXPECT_EQ(reader.WriteString("Top", "t", "2"), 1);
    ASSERT_TRUE(reader.Save());
    // The include line is gone and the included section stands in its place, so a later load of
    // the top file no longer depends on inc.ini.
    EXPECT_EQ(Content("top.ini"), "[Top]\r\nt=2\r\n[Inc]\r\ni=1\r\n");
    EXPECT_EQ(Content("inc.ini"), "[Inc]\ni=1\n");
}

TEST_F(IniReaderTest, KeysOfARepeatedHeaderStayInTheirSectionWhenSaved)
{
    Put("repeat.ini", "[A]\nx=1\n[B]\ny=2\n[A]\nz=3\n");
    CKVIniFileReader reader;
    ASSERT_TRUE(reader.LoadFile(Path("repeat.ini").c_str()));
    EXPECT_EQ(Section(reader, "A"), (Strings{"x=1", "z=3"}));
    ASSERT_TRUE(reader.Save());
    // Entries are written in line order, so z still comes after B's key and needs the header of A
    // once more. Without it z would be read back as a key of B.
    EXPECT_EQ(Content("repeat.ini"), "[A]\r\nx=1\r\n[B]\r\ny=2\r\n\r\n[A]\r\nz=3\r\n");
    CKVIniFileReader again;
    ASSERT_TRUE(again.LoadFile(Path("repeat.ini").c_str()));
    EXPECT_EQ(Section(again, "A"), (Strings{"x=1", "z=3"}));
    EXPECT_EQ(Section(again, "B"), (Strings{"y=2"}));
}

TEST_F(IniReaderTest, EntriesThatEndUpOnOneLineAreAllSaved)
{
    // Deleting A (lines 1 to 6) moves the lines after it up by 6: b2 lands on b's line.
    Put("shift.ini", "[A]\na=1\n[B]\nb=2\n[A]\na2=3\n[C]\nc=4\n[B]\nb2=5\n");
    CKVIniFileReader reader;
    ASSERT_TRUE(reader.LoadFile(Path("shift.ini").c_str()));
    EXPECT_EQ(reader.WriteString("A", nullptr, nullptr), 1);
    ASSERT_TRUE(reader.Save());
    EXPECT_EQ(Content("shift.ini"), "[C]\r\nc=4\r\n[B]\r\nb=2\r\nb2=5\r\n");
    CKVIniFileReader again;
    ASSERT_TRUE(again.LoadFile(Path("shift.ini").c_str()));
    EXPECT_EQ(Section(again, "B"), (Strings{"b=2", "b2=5"}));
    EXPECT_EQ(Section(again, "C"), (Strings{"c=4"}));
}

TEST_F(IniReaderTest, SaveIfModifiedSavesOnlyChanges)
{
    Put("m.ini", "[s]\n; comment\nk=1\n");
    CKVIniFileReader reader;
    EXPECT_FALSE(reader.SaveIfModified());
    ASSERT_TRUE(reader.LoadFile(Path("m.ini").c_str()));
    EXPECT_FALSE(reader.SaveIfModified());
    // Without a change the file is not touched, so its comment and its LF line ends are still
    // there.
    EXPECT_EQ(Content("m.ini"), "[s]\n; comment\nk=1\n");
    EXPECT_EQ(reader.WriteString("s", "k", "2"), 1);
    EXPECT_TRUE(reader.SaveIfModified());
    // The first real save rewrites the whole file: the comment turns into a blank line and the
    // line ends become CR LF.
    EXPECT_EQ(Content("m.ini"), "[s]\r\n\r\nk=2\r\n");
    // A successful save clears the modified state, so a second call has nothing to do and answers
    // false.
    EXPECT_FALSE(reader.SaveIfModified());

    // A reader loaded from text has no file to save to.
    CKVIniFileReader text;
    ASSERT_TRUE(text.LoadFromText("[s]\n", 4));
    EXPECT_EQ(text.WriteString("s", "k", "v"), 1);
    EXPECT_FALSE(text.SaveIfModified());
}

TEST_F(IniReaderTest, AFailedSaveLeavesTheOldFile)
{
    Put("keep.ini", "[s]\nk=old\n");
    CKVIniFileReader reader;
    ASSERT_TRUE(reader.LoadFile(Path("keep.ini").c_str()));
    EXPECT_EQ(reader.WriteString("s", "k", "new"), 1);
    // Another handle holds the file, so it cannot be replaced.
    HANDLE held = CreateFileA(Path("keep.ini").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(reader.SaveIfModified());
    CloseHandle(held);
    EXPECT_EQ(Content("keep.ini"), "[s]\nk=old\n");
    // The failed save may not leave a temporary or partly written file beside the old one.
    EXPECT_EQ(FilesInFolder(), (Strings{"keep.ini"}));
    // Still modified: the next save writes it.
    EXPECT_TRUE(reader.SaveIfModified());
    EXPECT_EQ(Content("keep.ini"), "[s]\r\nk=new\r\n");
    EXPECT_EQ(FilesInFolder(), (Strings{"keep.ini"}));
}

TEST_F(IniReaderTest, DeletingASectionForgetsTheRememberedOne)
{
    CKVIniFileReader reader;
    const char text[] = "[A]\na=1\n[B]\nb=2\n";
    ASSERT_TRUE(reader.LoadFromText(text, sizeof text - 1));
    // This lookup makes the reader remember section B. Deleting A, which stands before it, must
    // not leave that memory pointing at the wrong place.
    EXPECT_EQ(Get(reader, "B", "b"), "2");
    EXPECT_EQ(reader.WriteString("A", nullptr, nullptr), 1);
    EXPECT_EQ(Get(reader, "B", "b"), "2");
    EXPECT_EQ(Get(reader, "A", "a"), "<none>");
    // Clearing forgets it as well.
    reader.Clear();
    EXPECT_EQ(Get(reader, "B", "b"), "<none>");
    // Clear empties the reader but leaves it loaded, unlike a failed load, after which IsLoaded
    // answers false.
    EXPECT_TRUE(reader.IsLoaded());
}

TEST_F(IniReaderTest, WriteSectionAndMerge)
{
    CKVIniFileReader reader;
    const char text[] = "[s]\nold=1\n";
    ASSERT_TRUE(reader.LoadFromText(text, sizeof text - 1));
    // The NUL written after "plain" ends that item, and the one the compiler adds to the literal
    // closes the list.
    const char entries[] = "a=1\0b=x=y\0plain\0";
    EXPECT_TRUE(reader.WriteSection("s", entries));
    // The entries are added to the section and do not replace it, so old=1 stays. Only the first
    // "=" separates key and value, and an item without one is stored as its own value.
    EXPECT_EQ(Section(reader, "s"), (Strings{"a=1", "b=x=y", "old=1", "plain=plain"}));
    // An empty list is valid input and changes nothing, while a null section name is refused.
    EXPECT_TRUE(reader.WriteSection("s", "\0"));
    EXPECT_FALSE(reader.WriteSection(nullptr, entries));

    CKVIniFileReader other;
    const char otherText[] = "[s]\nold=2\n[t]\nq=\"quoted\"\n";
    ASSERT_TRUE(other.LoadFromText(otherText, sizeof otherText - 1));
    // On a key that both readers have, the merged reader wins, so old changes from 1 to 2.
    // Sections that exist only there are added.
    EXPECT_TRUE(reader.Merge(&other));
    EXPECT_EQ(Get(reader, "s", "old"), "2");
    EXPECT_EQ(Section(reader, "t"), (Strings{"q=quoted"}));
    // Merging a reader with itself must end, succeed and leave no key doubled.
    EXPECT_TRUE(reader.Merge(&reader));
    EXPECT_EQ(Section(reader, "t"), (Strings{"q=quoted"}));
}

TEST_F(IniReaderTest, EstimateGrowsWithTheContents)
{
    CKVIniFileReader reader;
    const std::uint32_t empty = reader.EstimateSize();
    EXPECT_EQ(empty, 32u);
    ASSERT_TRUE(reader.LoadFromText("[s]\n", 4));
    const std::uint32_t oneSection = reader.EstimateSize();
    // One section with a short name adds 16 bytes to the 32 of an empty reader.
    EXPECT_EQ(oneSection, 48u);
    EXPECT_EQ(reader.WriteString("s", std::string(100, 'k').c_str(), std::string(200, 'v').c_str()), 1);
    // The key and the value have 300 characters together, and each must count for at least 20
    // bytes, so the estimate has to grow by 6000 or more. Only the lower bound is fixed.
    EXPECT_GE(reader.EstimateSize(), oneSection + 20u * 300u);
}

} // namespace
