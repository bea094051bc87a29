// The file dialog's "File name:" field and type patterns: quoted multiple names, blanks, unclosed
// quotes, over-long names, and patterns matched without regard to case.
#include "platform/win32/WinCommonDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lwplatform;

TEST(FileDialogName, FieldTakenApart)
{
    struct Case {
        std::string text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"photo.jpg", {"photo.jpg"}},
        {"  my photo.jpg  ", {"my photo.jpg"}}, // one unquoted name keeps its inner blanks
        {"\"a.jpg\" \"b c.png\" \"d.bmp\"", {"a.jpg", "b c.png", "d.bmp"}},
        {"\"a.jpg\"\"b.jpg\"", {"a.jpg", "b.jpg"}},
        {"\"a.jpg\" loose \"b.jpg\"", {"a.jpg", "loose", "b.jpg"}},
        {"\"a.jpg\" \"unclosed name", {"a.jpg", "unclosed name"}},
        {"\"\" \"  \" \"x\"", {"x"}},
        {"", {}},
        {"   ", {}},
        {"Z:\\photos\\", {"Z:\\photos\\"}},
        {"*.jpg;*.png", {"*.jpg;*.png"}},
    };
    for (const Case& c : cases) {
        const FileNameField field = ParseFileNameField(c.text);
        EXPECT_EQ(field.names, c.names) << c.text;
        EXPECT_FALSE(field.tooLong) << c.text;
    }
}

TEST(FileDialogName, OverLongNamesAreFlaggedNotCut)
{
    const std::string longest(MAX_PATH - 1, 'a');
    const std::string tooLong(MAX_PATH, 'a');
    struct Case {
        std::string text;
        std::size_t names;
        bool tooLong;
    };
    const Case cases[] = {
        {longest, 1, false},
        {tooLong, 0, true},
        {"\"" + tooLong + "\" \"b.jpg\"", 1, true},
        {"\"" + longest + "\" \"b.jpg\"", 2, false},
    };
    for (const Case& c : cases) {
        const FileNameField field = ParseFileNameField(c.text);
        EXPECT_EQ(field.names.size(), c.names);
        EXPECT_EQ(field.tooLong, c.tooLong);
        for (const std::string& name : field.names)
            EXPECT_LT(name.size(), static_cast<std::size_t>(MAX_PATH));
    }
}

TEST(FileDialogName, PatternsMatchWithoutCase)
{
    struct Case {
        const char* name;
        const char* patterns;
        bool matches;
    };
    const Case cases[] = {
        {"Photo.JPG", "*.jpg", true},
        {"photo.jpeg", "*.jpg", false},
        {"photo.jpeg", "*.jpg;*.jpeg", true},
        {"photo.jpeg", " *.bmp ; *.JPEG ", true},
        {"README", "*.*", true},
        {"README", "*", true},
        {"README", "readme.*", true}, // "name.*" takes a name without an extension too
        {"a.b.c", "*.c", true},
        {"abc.txt", "a?c.txt", true},
        {"ac.txt", "a?c.txt", false},
        {"\xC3\xA9t\xC3\xA9.png", "?t?.png", true}, // "?" is one character, not one byte
        {"file.png", "", false},
        {"file.png", ";;", false},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesFilePatterns(c.name, c.patterns), c.matches) << c.name << " / " << c.patterns;
    EXPECT_TRUE(IsFilePattern("*.jpg"));
    EXPECT_TRUE(IsFilePattern("a?.png"));
    EXPECT_FALSE(IsFilePattern("Z:\\photos"));
}
