// Another X client's clipboard data, placed by xclip: the availability checks answer from the
// offered types alone, with Qt's picture plugins (and the SVG library one of them brings) never
// mapped for them; the picture is decoded when it is read. A new owner's types replace the old
// ones, and a file list is offered as CF_HDROP only for local files.
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinGdi.h"

#include "tests/support/ChildTest.h"
#include "tests/support/DisplayPump.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QUrl>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string MappedForeignTypes()
{
    std::ifstream maps("/proc/self/maps");
    std::ostringstream text;
    text << maps.rdbuf();
    return text.str();
}

// Qt's picture plugins and the libraries they bring, as found in the maps; empty when none.
std::string PicturePluginsMappedForeignTypes()
{
    const std::string maps = MappedForeignTypes();
    std::string found;
    for (const char* part : {"/imageformats/", "/libQt6Svg.so"})
        if (maps.find(part) != std::string::npos)
            found += std::string(found.empty() ? "" : ", ") + part;
    return found;
}

// xclip places the file's bytes on the clipboard in `type` and serves them from the background.
bool PlaceForeignTypes(const std::string& type, const std::string& file)
{
    const pid_t pid = lwtest::detail::SpawnWithOutput({"/usr/bin/xclip", "-selection", "clipboard", "-t", type, "-i", file},
                                                      {}, file + ".out");
    return pid > 0 && lwtest::detail::WaitFor(pid, std::chrono::seconds(20)) == 0;
}

// Waits (bounded) for the checks to see what the new owner offers, handling the display's events
// meanwhile (Qt, which reads the data, learns of the new owner from them).
bool UntilForeignTypes(const std::function<bool()>& seen)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!seen()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        lwtest::PumpDisplay(std::chrono::milliseconds(10));
    }
    return true;
}

// The picture placed: a ramp in red and green.
QImage PictureForeignTypes()
{
    QImage picture(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            picture.setPixel(x, y, qRgb(30 * x, 40 * y, 200));
    return picture;
}

// The files xclip places; written by the test's first process (writing a PNG file maps Qt's
// picture plugins, which the second one must not have).
constexpr char kFolderForeignTypes[] = "LW_CLIPBOARD_FOREIGN_FOLDER";

LW_CHILD_TEST(ClipboardForeignTypesChild, ChecksGoByTypesAndThePictureIsDecodedWhenRead)
{
    ASSERT_TRUE(lwplatform::EnsureGuiApplication());
    const UINT layer = RegisterClipboardFormatA("Lumidarwell Layer 1.0");
    const char* given = std::getenv(kFolderForeignTypes);
    ASSERT_TRUE(given);
    const std::string folder = given;

    // Nobody holds the clipboard.
    for (UINT f : {CF_TEXT, CF_DIB, CF_BITMAP, CF_HDROP, layer})
        EXPECT_FALSE(IsClipboardFormatAvailable(f)) << f;
    EXPECT_EQ(CountClipboardFormats(), 0);
    EXPECT_FALSE(lwplatform::ClipboardHoldsForeignData());

    const QImage picture = PictureForeignTypes();
    ASSERT_TRUE(PlaceForeignTypes("image/png", folder + "/placed.png"));
    ASSERT_TRUE(UntilForeignTypes([] { return IsClipboardFormatAvailable(CF_DIB) != FALSE; })) << "xclip's picture not seen";
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    for (UINT f : {CF_TEXT, CF_HDROP, layer})
        EXPECT_FALSE(IsClipboardFormatAvailable(f)) << f;
    EXPECT_EQ(CountClipboardFormats(), 2);
    EXPECT_TRUE(lwplatform::ClipboardHoldsForeignData());
    EXPECT_TRUE(GetClipboardOwner() == nullptr);
    EXPECT_EQ(PicturePluginsMappedForeignTypes(), "") << "mapped by the checks";

    // Read, the picture is decoded as it was placed.
    QImage read;
    UntilForeignTypes([&] {
        if (!OpenClipboard(nullptr))
            return false;
        read = lwplatform::ImageOfBitmap(static_cast<HBITMAP>(GetClipboardData(CF_BITMAP)));
        CloseClipboard();
        return !read.isNull();
    });
    ASSERT_EQ(read.size(), picture.size());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(read.pixel(x, y) | 0xFF000000u, picture.pixel(x, y)) << x << "," << y;

    // A new owner: a file list with one local file and one web address.
    ASSERT_TRUE(PlaceForeignTypes("text/uri-list", folder + "/files.txt"));
    ASSERT_TRUE(UntilForeignTypes([] { return IsClipboardFormatAvailable(CF_HDROP) != FALSE; })) << "xclip's list not seen";
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT)); // a list of addresses reads as text too
    UINT files = 0;
    UntilForeignTypes([&] {
        if (!OpenClipboard(nullptr))
            return false;
        files = DragQueryFileA(static_cast<HDROP>(GetClipboardData(CF_HDROP)), 0xFFFFFFFFu, nullptr, 0);
        CloseClipboard();
        return files != 0;
    });
    EXPECT_EQ(files, 1u) << "the web address is skipped";

    // Web addresses only: no file list.
    ASSERT_TRUE(PlaceForeignTypes("text/uri-list", folder + "/web.txt"));
    ASSERT_TRUE(UntilForeignTypes([] { return IsClipboardFormatAvailable(CF_HDROP) == FALSE; })) << "the new list not seen";
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST(ClipboardForeignTypes, ChecksGoByTypesAndThePictureIsDecodedWhenRead)
{
    LW_REQUIRE_OUTSIDE(lwtest::HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/xclip", X_OK) == 0, "/usr/bin/xclip");
    char name[] = "/tmp/lw-clipforeign-XXXXXX";
    const std::string folder = mkdtemp(name);
    ASSERT_TRUE(PictureForeignTypes().save(QString::fromStdString(folder + "/placed.png")));
    const std::string local = QUrl::fromLocalFile(QString::fromStdString(folder + "/placed.png")).toString(QUrl::FullyEncoded).toStdString();
    std::ofstream(folder + "/files.txt") << local << "\r\nhttps://example.invalid/a.png\r\n";
    std::ofstream(folder + "/web.txt") << "https://example.invalid/b.png\r\n";
    setenv(kFolderForeignTypes, folder.c_str(), 1);
    const lwtest::DisplayRun run = lwtest::RunOnVirtualDisplay("ClipboardForeignTypesChild.*", "clipboard-foreign-types");
    unsetenv(kFolderForeignTypes);
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(run.started) << "Xvfb did not start: " << run.serverLog;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

} // namespace
