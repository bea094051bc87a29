/*
 * Checks a file name class that is itself a string: taking paths apart, replacing parts, and
 * asking the disk about them. The text tests are tables of paths with expected results and touch
 * no files. They rest on one rule: only a backslash separates folders, so a slash is an ordinary
 * character. The disk tests use a fixture that makes a temporary folder on the host, translates
 * its path into the form the class accepts and removes it afterwards.
 */
#include "libs/GCL/GFileName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "libs/GCL/GFileNameVector.h"
#include "platform/win32/WinPath.h"

TEST(GFileName, GetPath)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    // The path is everything up to and including the last backslash, or empty if there is none, so
    // path and full name joined give back the original text.
    const Case cases[] = {
        {"C:\\pics\\a.jpg", "C:\\pics\\"},
        {"a.jpg", ""},
        {"C:/pics/a.jpg", ""},  // a slash is no separator
        {"C:\\pics\\", "C:\\pics\\"},
        {"\\", "\\"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GFileName(c.path).GetPath(), c.expected) << c.path;
}

TEST(GFileName, GetNameAndExtension)
{
    struct Case {
        const char* path;
        const char* withExtension;
        const char* withoutExtension;
        const char* extension;
    };
    // Extensions are reported in lower case while names keep their case. A final dot counts as no
    // extension and stays in the name, whereas in ".hidden" everything after the dot is the
    // extension and the bare name is empty.
    const Case cases[] = {
        {"C:\\pics\\Photo.JPG", "Photo.JPG", "Photo", "jpg"},
        {"C:\\pics\\readme", "readme", "readme", ""},
        {"a.jpg", "a.jpg", "a.jpg", "jpg"},  // without a backslash the whole text, whatever the flag
        {"C:\\a\\b.tar.GZ", "b.tar.GZ", "b.tar", "gz"},
        {"C:\\a\\b.", "b.", "b.", ""},
        {"C:\\a\\.hidden", ".hidden", "", "hidden"},
        {"C:\\pics\\", "", "", ""},
        // A dot in a folder name is no extension.
        {"C:\\my.dir\\file", "file", "file", ""},
        {"Z:\\home\\u\\.cache\\prog", "prog", "prog", ""},
        {"C:/x.y/file", "C:/x.y/file", "C:/x.y/file", "y/file"},  // "/" is an ordinary character
    };
    for (const Case& c : cases) {
        const GFileName f(c.path);
        EXPECT_EQ(f.GetName(true), c.withExtension) << c.path;
        EXPECT_EQ(f.GetName(false), c.withoutExtension) << c.path;
        EXPECT_EQ(f.GetExtension(), c.extension) << c.path;
        // HasExtension must agree with GetExtension: true exactly when the expected extension is
        // not empty.
        EXPECT_EQ(f.HasExtension(), c.extension[0] != '\0') << c.path;
    }
}

TEST(GFileName, SetExtension)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    // Only the part after the last dot of the name is replaced. "b." has no extension by the rule
    // above, so a dot and the new extension are added after the existing dot.
    const Case cases[] = {
        {"C:\\a\\b.jpg", "C:\\a\\b.png"},
        {"C:\\a\\b", "C:\\a\\b.png"},
        {"C:\\a\\b.tar.gz", "C:\\a\\b.tar.png"},
        {"C:\\a\\b.", "C:\\a\\b..png"},
        {"C:\\my.dir\\file", "C:\\my.dir\\file.png"},  // a folder's dot is left alone
        {"C:\\my.dir\\file.JPG", "C:\\my.dir\\file.png"},
        {"b.jpg", "b.png"},
        {"", ""},
        {"C:\\a.b\\", "C:\\a.b\\"},  // no name part: nothing to give an extension
    };
    for (const Case& c : cases) {
        GFileName f(c.path);
        f.SetExtension("png");
        EXPECT_EQ(f, c.expected) << c.path;
    }
    GFileName kept("C:\\a\\b.jpg");
    kept.SetExtension("PNG");
    EXPECT_EQ(kept, "C:\\a\\b.PNG");  // stored as given
}

TEST(GFileName, SetName)
{
    struct Case {
        const char* path;
        bool keepExtension;
        const char* expected;
    };
    // A kept extension returns in lower case, as GetExtension gives it, and the dot is written
    // even when there was no extension, hence "x.".
    const Case cases[] = {
        {"C:\\a\\Photo.JPG", true, "C:\\a\\x.jpg"},
        {"C:\\a\\photo", true, "C:\\a\\x."},
        {"C:\\a\\Photo.JPG", false, "C:\\a\\x"},
        {"Photo.JPG", true, "x.jpg"},
        {"C:\\my.dir\\photo", true, "C:\\my.dir\\x."},
    };
    for (const Case& c : cases) {
        GFileName f(c.path);
        f.SetName("x", c.keepExtension);
        EXPECT_EQ(f, c.expected) << c.path << " keep " << c.keepExtension;
    }
}

TEST(GFileName, Separator)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    // A backslash is added only if the text does not already end in one. Empty text becomes a lone
    // backslash, and a final slash does not count.
    const Case cases[] = {{"C:\\a", "C:\\a\\"}, {"C:\\a\\", "C:\\a\\"}, {"", "\\"}, {"C:/a/", "C:/a/\\"}};
    for (const Case& c : cases) {
        const GFileName f(c.path);
        EXPECT_EQ(f.WithSeparator(), c.expected) << c.path;
        EXPECT_EQ(f, c.path);  // WithSeparator leaves the operand alone
        // AddSeparator changes the object itself, so it gets its own copy.
        GFileName g(c.path);
        g.AddSeparator();
        EXPECT_EQ(g, c.expected) << c.path;
    }
    EXPECT_EQ(GFileName::PathSeparator(), "\\");
    EXPECT_EQ(GFileName::ExtensionSeparator(), ".");
}

TEST(GFileName, IsAGStringAndConverts)
{
    // Conversion has to work both ways without casts, and plain character strings must be accepted
    // by assignment and by the vector.
    GFileName f = GString("C:\\x.Y");
    GString s = f;
    EXPECT_EQ(s, "C:\\x.Y");
    f = "D:\\z";
    EXPECT_EQ(f.GetPath(), "D:\\");
    GFileNameVector names;
    names.push_back(f);
    names.push_back("C:\\b");
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].GetName(), "b");
}

// Existence tests, deletion and the current folder, on a private folder of the host.
class GFileNameDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, and
        // m_host may be set only after the call.
        std::string tmpl = (std::filesystem::temp_directory_path() / "lwfnXXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_host = tmpl;
        // The temporary stream is destroyed at the end of the statement, so the file is written
        // and closed before a test looks at it.
        std::ofstream(m_host / "file.txt") << "x";
        std::filesystem::create_directory(m_host / "sub.dir");
        m_dir = lwplatform::FromHostPath(m_host.string());
        ASSERT_FALSE(m_dir.empty());
    }
    // Removes the whole tree, whichever entries the test has deleted already.
    void TearDown() override { std::filesystem::remove_all(m_host); }

    // Only builds the name; nothing has to exist, so tests can also ask for missing entries.
    GFileName In(const char* name) const { return GFileName((m_dir + "\\" + name).c_str()); }

    std::filesystem::path m_host;
    std::string m_dir;
};

TEST_F(GFileNameDisk, FileAndDirExist)
{
    struct Case {
        const char* name;
        bool file;
        bool dir;
    };
    // A file never counts as a folder or the reverse, and a folder is found with or without its
    // final backslash.
    const Case cases[] = {
        {"file.txt", true, false},
        {"FILE.TXT", true, false},  // names are looked up case-insensitively
        {"sub.dir", false, true},
        {"sub.dir\\", false, true},
        {"missing", false, false},
        {"missing\\file.txt", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(In(c.name).FileExists(), c.file) << c.name;
        EXPECT_EQ(In(c.name).DirExists(), c.dir) << c.name;
    }
    EXPECT_TRUE(GFileName(m_dir.c_str()).DirExists());
    EXPECT_FALSE(GFileName("").FileExists());
    EXPECT_FALSE(GFileName("Q:\\nowhere").DirExists());
}

TEST_F(GFileNameDisk, Delete)
{
    EXPECT_TRUE(In("file.txt").Delete());
    // Asks the host directly, so that Delete is not judged by the class's own existence test.
    EXPECT_FALSE(std::filesystem::exists(m_host / "file.txt"));
    EXPECT_FALSE(In("file.txt").Delete());
    EXPECT_FALSE(In("sub.dir").Delete());  // folders are not files
    EXPECT_TRUE(std::filesystem::exists(m_host / "sub.dir"));
}

TEST_F(GFileNameDisk, SetCurrentDirMakesRelativeNamesResolve)
{
    // The current folder belongs to the whole process. It is saved here and put back at the end,
    // before TearDown removes the folder the process would otherwise still be standing in.
    const std::string before = lwplatform::CurrentDirectory();
    ASSERT_TRUE(GFileName(m_dir.c_str()).SetCurrentDir());
    EXPECT_TRUE(GFileName("file.txt").FileExists());
    EXPECT_TRUE(GFileName("sub.dir").DirExists());
    // Neither a missing folder nor a file can become the current folder.
    EXPECT_FALSE(In("missing").SetCurrentDir());
    EXPECT_FALSE(In("file.txt").SetCurrentDir());
    EXPECT_TRUE(GFileName("file.txt").FileExists());  // a failed change keeps the folder
    EXPECT_TRUE(GFileName(before.c_str()).SetCurrentDir());
}
