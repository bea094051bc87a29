// The file dialog's "File name:" field and type patterns: quoted multiple names, blanks, unclosed
// quotes, over-long names, patterns matched without regard to case, typed host and Windows paths,
// and the folder a dialog starts in.
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

namespace {

// Sets an environment variable for the object's life and restores it after.
class ScopedEnvFileDialogName {
public:
    ScopedEnvFileDialogName(const char* name, const std::string& value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvFileDialogName()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// Makes the host folder the process's working folder for the object's life.
class ScopedHostFolder {
public:
    explicit ScopedHostFolder(const std::filesystem::path& folder) : m_old(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~ScopedHostFolder() { std::filesystem::current_path(m_old); }

private:
    std::filesystem::path m_old;
};

} // namespace

TEST(FileDialogName, TypedHostAndWindowsPathsResolve)
{
    const ScopedEnvFileDialogName home("HOME", "/home/tester");
    const std::string shown = "Z:\\srv\\pics";
    struct Case {
        std::string text;
        std::string folder;
        std::string expected;
    };
    const Case cases[] = {
        {"/tmp/x/a.jpg", shown, "Z:\\tmp\\x\\a.jpg"},
        {"/tmp/x/../y/a.jpg", shown, "Z:\\tmp\\y\\a.jpg"},
        {"/tmp/x/", shown, "Z:\\tmp\\x"},
        {"/", shown, "Z:\\"},
        {"~", shown, "Z:\\home\\tester"},
        {"~/a.jpg", shown, "Z:\\home\\tester\\a.jpg"},
        {"~\\sub\\a.jpg", shown, "Z:\\home\\tester\\sub\\a.jpg"},
        {"~a.jpg", shown, "Z:\\srv\\pics\\~a.jpg"}, // a name that begins with a tilde
        {"Z:\\tmp\\a.jpg", shown, "Z:\\tmp\\a.jpg"},
        {"z:/tmp/a.jpg", shown, "Z:\\tmp\\a.jpg"},
        {"\\tmp\\a.jpg", shown, "Z:\\tmp\\a.jpg"},
        {"a.jpg", shown, "Z:\\srv\\pics\\a.jpg"},
        {"sub/a.jpg", shown, "Z:\\srv\\pics\\sub\\a.jpg"},
        {"..\\a.jpg", shown, "Z:\\srv\\a.jpg"},
        // Names without a Windows form, and relative names while only the drives are shown.
        {"/tmp/a:b.jpg", shown, ""},
        {"/tmp/a\\b/c.jpg", shown, ""},
        {"a.jpg", "", ""},
        {"/tmp/a.jpg", "", "Z:\\tmp\\a.jpg"},
        {"", shown, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveTypedPath(c.text, c.folder), c.expected) << c.text << " in " << c.folder;
}

// The dialog starts in the caller's folder unless that is missing or the program's own folder;
// then in the folder the process started in, then in the home folder.
TEST(FileDialogName, StartFolderIsNeverTheProgramFolder)
{
    const char* profile = std::getenv("LW_PROFILE_DIR");
    ASSERT_NE(profile, nullptr);
    const std::filesystem::path base = std::filesystem::path(profile) / "startfolder";
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "started");
    std::filesystem::create_directories(base / "home");
    std::filesystem::create_directories(base / "chosen");
    const std::string started = FromHostPath((base / "started").string());
    const std::string homeFolder = FromHostPath((base / "home").string());
    const std::string chosen = FromHostPath((base / "chosen").string());
    const std::string program = FromHostPath(std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
    ASSERT_FALSE(program.empty());
    const ScopedEnvFileDialogName home("HOME", (base / "home").string());
    {
        const ScopedHostFolder cwd(base / "started");
        EXPECT_EQ(FileDialogStartFolder(chosen), chosen);
        EXPECT_EQ(FileDialogStartFolder(""), started);
        EXPECT_EQ(FileDialogStartFolder(chosen + "\\missing"), started);
        EXPECT_EQ(FileDialogStartFolder(program), started);
    }
    {
        // Started in the program's folder: the home folder.
        const ScopedHostFolder cwd(std::filesystem::read_symlink("/proc/self/exe").parent_path());
        EXPECT_EQ(FileDialogStartFolder(program), homeFolder);
        EXPECT_EQ(FileDialogStartFolder(""), homeFolder);
    }
    std::filesystem::remove_all(base);
}
