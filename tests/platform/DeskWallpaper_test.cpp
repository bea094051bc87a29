// Setting the desktop wallpaper: the test hook sees the call; on a desktop of the GNOME family the
// setting program gets the file as a file address and the registry's style as its picture
// option, as separate arguments; elsewhere the call fails.
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the test's lifetime.
class EnvScope {
public:
    // The name pointer is kept, not copied, so the string must outlive the object; the tests here
    // pass literals.
    EnvScope(const char* name, const std::string& value) : m_name(name)
    {
        // The old value is copied before setenv runs, since setenv may change or release the
        // storage that getenv points into.
        if (const char* old = std::getenv(name))
            m_old = old;
        // An unset variable and one set to an empty string both leave m_old empty; this flag
        // decides between unsetenv and restoring.
        m_had = std::getenv(name) != nullptr;
        setenv(name, value.c_str(), 1);
    }
    ~EnvScope()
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

// A test gets a temporary directory with a picture and a gsettings that logs its arguments; that
// program is found once the test puts m_dir/bin first in PATH.
class DeskWallpaperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lwplatform::test::ResetRegistry();
        std::string dir = "/tmp/lw-wallpaper-XXXXXX";
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        m_dir = dir;
        fs::create_directories(m_dir + "/bin");
        // A stand-in setting program: each call appends its arguments, one per line, then "--".
        const std::string program = m_dir + "/bin/gsettings";
        std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" << m_dir
                               << "/calls'; done\necho -- >> '" << m_dir << "/calls'\n";
        fs::permissions(program, fs::perms::owner_all);
        // The space and the # both need escaping in a file address, as %20 and %23; a bare # would
        // start a fragment.
        m_picture = m_dir + "/my wall#1.bmp";
        std::ofstream(m_picture) << "BM";
    }
    void TearDown() override
    {
        lwplatform::test::ResetRegistry();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Takes one-character strings: the stored size of 2 covers the character and its terminating
    // zero.
    static void WriteStyle(const char* tile, const char* style)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\desktop", 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "TileWallpaper", 0, REG_SZ, reinterpret_cast<const BYTE*>(tile), 2);
        RegSetValueExA(key, "WallpaperStyle", 0, REG_SZ, reinterpret_cast<const BYTE*>(style), 2);
        RegCloseKey(key);
    }
    BOOL Set()
    {
        std::string path = lwplatform::FromHostPath(m_picture);
        return SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, path.data(), SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
    }
    // Without a log the stream yields nothing and the result is an empty string.
    std::string Calls() const
    {
        std::ifstream in(m_dir + "/calls");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string m_dir;
    std::string m_picture;
};

TEST_F(DeskWallpaperTest, TheHookSeesTheWindowsPathAndFlags)
{
    std::string seen;
    UINT flags = 0;
    lwplatform::test::SetDeskWallpaperHook([&](const std::string& path, UINT winIni) {
        seen = path;
        flags = winIni;
        return FALSE;
    });
    EXPECT_FALSE(Set());
    // The hook holds references to the locals seen and flags, so it must be gone before they are.
    lwplatform::test::SetDeskWallpaperHook({});
    EXPECT_EQ(seen, lwplatform::FromHostPath(m_picture));
    EXPECT_EQ(flags, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
}

TEST_F(DeskWallpaperTest, AGnomeDesktopGetsTheFileAddressAndTheStyleOfTheRegistry)
{
    EnvScope path("PATH", m_dir + "/bin:/usr/bin:/bin");
    // GNOME is the second entry of the colon-separated list, so comparing the whole value with
    // GNOME would not match.
    EnvScope desktop("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    const std::string uri = "file://" + m_dir + "/my%20wall%231.bmp";
    const struct {
        const char* tile;
        const char* style;
        const char* option;
    } cases[] = {{"0", "0", "centered"}, {"1", "0", "wallpaper"}, {"0", "2", "stretched"}};
    for (const auto& c : cases) {
        // The program appends to its log, so the calls of the case before must go first; on the
        // first pass there is no file and remove just returns false.
        fs::remove(m_dir + "/calls");
        WriteStyle(c.tile, c.style);
        ASSERT_TRUE(Set()) << c.option;
        // One Set() makes three runs of four arguments each; with every argument on its own line,
        // a joined or split one changes the text.
        const std::string expected = "set\norg.gnome.desktop.background\npicture-uri\n" + uri +
                                     "\n--\nset\norg.gnome.desktop.background\npicture-options\n" + c.option +
                                     "\n--\nset\norg.gnome.desktop.background\npicture-uri-dark\n" + uri + "\n--\n";
        EXPECT_EQ(Calls(), expected);
    }
}

TEST_F(DeskWallpaperTest, WithoutASupportedDesktopOrFileTheCallFails)
{
    EnvScope path("PATH", m_dir + "/bin:/usr/bin:/bin");
    {
        EnvScope desktop("XDG_CURRENT_DESKTOP", "KDE");
        SetLastError(0);
        EXPECT_FALSE(Set());
        EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    }
    EnvScope desktop("XDG_CURRENT_DESKTOP", "GNOME");
    fs::remove(m_picture);
    EXPECT_FALSE(Set());
    // The log is not removed within this test, so its absence covers the KDE call too.
    EXPECT_FALSE(fs::exists(m_dir + "/calls")) << "nothing started for a missing file";
}

} // namespace
