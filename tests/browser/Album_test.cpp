// Albums: the file's lines and what they yield, the sorted path list without case duplicates,
// loading and saving (pictures that cannot be reached kept, only ".vml" names written, only a
// changed album written, the album in use saved on a switch, a failed write keeping the old file
// with an error box, a failed read showing one and never written over).
#include "browser/Album.h"
#include "libs/GCL/GResource.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class AlbumTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/lw-album-XXXXXX";
        host = mkdtemp(name);
        windows = lwplatform::FromHostPath(host) + "\\";
        for (const char* file : {"a.jpg", "B.png", "c.gif"})
            std::ofstream(host + "/" + file) << "x";
        std::filesystem::create_directories(host + "/folder.vml");
        lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& request) {
            boxes.push_back(request.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        lwplatform::SetMessageBoxHook(nullptr);
        lwplatform::SetFileFaultHook(nullptr);
        std::filesystem::remove_all(host);
    }
    std::string HostText(const std::string& file) const
    {
        std::ifstream in(host + "/" + file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::vector<std::string> All(const Album& album)
    {
        std::vector<std::string> paths;
        for (int i = 0; i < album.Paths()->Count(); ++i)
            paths.push_back(album.Paths()->Get(i));
        return paths;
    }
    std::string host, windows;
    std::vector<std::string> boxes;
};

TEST(AlbumText, EachLineYieldsTheTextBetweenItsFirstTwoQuotes)
{
    struct Case {
        const char* text;
        std::vector<std::string> paths;
    } const cases[] = {
        {"", {}},
        {"\"C:\\a.jpg\"\r\n", {"C:\\a.jpg"}},
        {"\"C:\\a.jpg\" \"C:\\b.jpg\"\r\n", {"C:\\a.jpg"}},
        {"no quotes\r\n\"one quote\r\n", {}},
        {"\"\"\r\n", {}},
        {"lead \"C:\\a.jpg\" trail", {"C:\\a.jpg"}},
        {"\"C:\\a\"\r\"C:\\b\"\n\"C:\\c\"\r\n\"C:\\d\"", {"C:\\a", "C:\\b", "C:\\c", "C:\\d"}},
        {"\"C:\\a\r\nb\"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Album::ParseText(c.text), c.paths) << c.text;
    EXPECT_EQ(Album::FormatText({"C:\\a.jpg", "C:\\b.jpg"}), "\"C:\\a.jpg\"\r\n\"C:\\b.jpg\"\r\n");
    EXPECT_EQ(Album::FormatText({}), "");
}

TEST(AlbumPathList, SortedWithoutCaseAndEachPathOnce)
{
    AlbumPaths paths;
    EXPECT_EQ(paths.Add("C:\\b.jpg"), 0);
    EXPECT_EQ(paths.Add("C:\\A.jpg"), 0);
    EXPECT_EQ(paths.Add("c:\\a.JPG"), 0) << "a case variant is the path already held";
    EXPECT_EQ(paths.Add("C:\\C.jpg"), 2);
    EXPECT_EQ(paths.Count(), 3);
    EXPECT_EQ(paths.Get(0), "C:\\A.jpg") << "the spelling first given is kept";
    EXPECT_EQ(paths.IndexOf("C:\\B.JPG"), 1);
    EXPECT_EQ(paths.IndexOf("C:\\d.jpg"), -1);
    paths.Delete(paths.IndexOf("c:\\b.jpg"));
    EXPECT_EQ(paths.IndexOf("C:\\b.jpg"), -1);
    paths.Delete(7);
    EXPECT_EQ(paths.Count(), 2);
    EXPECT_EQ(paths.Get(5), "");
}

TEST_F(AlbumTest, RoundTripKeepsPicturesThatCannotBeReachedAndDropsCaseDuplicates)
{
    const std::string file = windows + "trip.vml";
    {
        std::ofstream out(host + "/trip.vml", std::ios::binary);
        out << "\"" << windows << "B.png\"\r\n\"" << windows << "A.JPG\"\r\n\"" << windows << "a.jpg\"\r\n\""
            << windows << "missing.jpg\"\r\n\"" << windows << "folder.vml\"\r\n\"Q:\\usb\\away.jpg\"\r\n";
    }
    Album album;
    album.SetFileName(file);
    ASSERT_TRUE(album.Load());
    // A picture moved away, one on a drive that is not there and a folder's name are the album's
    // entries all the same: only the user removes them.
    const std::vector<std::string> read = {"Q:\\usb\\away.jpg", windows + "A.JPG", windows + "B.png",
                                           windows + "folder.vml", windows + "missing.jpg"};
    EXPECT_EQ(All(album), read);
    album.Paths()->Add(windows + "c.gif");
    album.Paths()->Add(windows + "gone.gif");
    ASSERT_TRUE(album.Save());
    Album again;
    again.SetFileName(file);
    ASSERT_TRUE(again.Load());
    std::vector<std::string> written = read;
    written.insert(written.begin() + 3, windows + "c.gif");
    written.insert(written.begin() + 5, windows + "gone.gif");
    EXPECT_EQ(All(again), written);
    EXPECT_EQ(HostText("trip.vml"), Album::FormatText(written));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AlbumTest, OnlyAChangedAlbumIsWritten)
{
    // A file in a form of its own (LF line ends, text around the quotes): unchanged, it stays so.
    const std::string original = "\"" + windows + "a.jpg\"\n  \"" + windows + "away.jpg\" kept\n";
    std::ofstream(host + "/own.vml", std::ios::binary) << original;
    const std::string file = windows + "own.vml";
    Album album;
    album.SetFileName(file);
    ASSERT_TRUE(album.Load());
    EXPECT_FALSE(album.Modified());
    EXPECT_TRUE(album.Save());
    album.SetFileName(windows + "other.vml");
    EXPECT_EQ(HostText("own.vml"), original) << "loaded and left: nothing written";
    EXPECT_FALSE(std::filesystem::exists(host + "/other.vml"));
    // A new album given no paths has not changed either: no file is made for it.
    Album fresh;
    fresh.SetFileName(windows + "fresh.vml");
    fresh.Paths()->Assign({});
    EXPECT_TRUE(fresh.Save());
    EXPECT_FALSE(std::filesystem::exists(host + "/fresh.vml"));

    // A change is written once; later saves and switches write nothing until the next change.
    album.SetFileName(file);
    ASSERT_TRUE(album.Load());
    album.Paths()->Delete(album.Paths()->IndexOf(windows + "a.jpg"));
    EXPECT_TRUE(album.Modified());
    ASSERT_TRUE(album.Save());
    EXPECT_FALSE(album.Modified());
    EXPECT_EQ(HostText("own.vml"), Album::FormatText({windows + "away.jpg"}));
    std::ofstream(host + "/own.vml", std::ios::binary) << original;
    EXPECT_TRUE(album.Save());
    album.SetFileName("");
    EXPECT_EQ(HostText("own.vml"), original);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AlbumTest, SavingFollowsTheNameRules)
{
    struct Case {
        const char* name;
        bool written;
    } const cases[] = {
        {"plain.vml", true}, {"CAPS.VML", true}, {"other.txt", false}, {"vml", false}, {"folder.vml", false},
    };
    for (const Case& c : cases) {
        Album album;
        album.SetFileName(windows + c.name);
        album.Paths()->Add(windows + "a.jpg");
        EXPECT_TRUE(album.Save()) << c.name;
        EXPECT_EQ(std::filesystem::is_regular_file(host + "/" + c.name), c.written) << c.name;
    }
    EXPECT_EQ(HostText("CAPS.VML"), "\"" + windows + "a.jpg\"\r\n");
    Album emptied;
    emptied.SetFileName(windows + "plain.vml");
    ASSERT_TRUE(emptied.Load());
    emptied.Paths()->Clear();
    ASSERT_TRUE(emptied.Save());
    EXPECT_EQ(HostText("plain.vml"), "") << "an album without pictures is an empty file";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AlbumTest, SwitchingSavesTheAlbumInUseAndDeletingDoesNot)
{
    {
        Album album;
        album.SetFileName(windows + "first.vml");
        album.Paths()->Add(windows + "a.jpg");
        album.SetFileName("");
        EXPECT_EQ(HostText("first.vml"), "\"" + windows + "a.jpg\"\r\n");
        EXPECT_EQ(album.Paths()->Count(), 1) << "the paths stay until the next load";
        std::filesystem::remove(host + "/first.vml");
        album.SetFileName("");
        EXPECT_FALSE(std::filesystem::exists(host + "/first.vml")) << "no album in use: nothing saved";
        album.SetFileName(windows + "second.vml");
    }
    EXPECT_FALSE(std::filesystem::exists(host + "/second.vml")) << "deleting an album does not save";
}

TEST_F(AlbumTest, AFailedWriteKeepsTheOldFileAndSaysSo)
{
    std::ofstream(host + "/kept.vml", std::ios::binary) << "\"" << windows << "B.png\"\r\n";
    for (const lwplatform::FileFault fault : {lwplatform::FileFault::Write, lwplatform::FileFault::Rename}) {
        boxes.clear();
        // The album object is deleted at the end of each round, which does not save.
        lwplatform::SetFileFaultHook([fault](lwplatform::FileFault f, const std::string&) { return f == fault; });
        Album album;
        album.SetFileName(windows + "kept.vml");
        album.Paths()->Add(windows + "a.jpg");
        EXPECT_FALSE(album.Save());
        lwplatform::SetFileFaultHook(nullptr);
        EXPECT_EQ(HostText("kept.vml"), "\"" + windows + "B.png\"\r\n");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("Fout tijdens schrijven"), std::string::npos) << boxes[0];
        // The file as the user's own system names it.
        EXPECT_NE(boxes[0].find("\n" + host + "/kept.vml"), std::string::npos) << boxes[0];
    }
    EXPECT_FALSE(std::filesystem::exists(host + "/kept.vml.tmp"));
    for (const auto& entry : std::filesystem::directory_iterator(host))
        EXPECT_EQ(entry.path().filename().string().rfind("~lw", 0), std::string::npos) << "left behind: " << entry.path();
}

TEST_F(AlbumTest, AFailedReadShowsTheAlbumEmptyWithAnErrorBox)
{
    Album album;
    album.Paths()->Add(windows + "a.jpg");
    album.SetFileName(windows + "nothing.vml");
    EXPECT_FALSE(album.Load());
    EXPECT_EQ(album.Paths()->Count(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Fout bij lezen"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("\n" + host + "/nothing.vml"), std::string::npos) << boxes[0];
    // What the album holds after a failed read is not written over the file.
    album.SetFileName("");
    EXPECT_FALSE(std::filesystem::exists(host + "/nothing.vml"));
}

} // namespace

namespace {

TEST_F(AlbumTest, ADefaultAlbumIsWrittenUnderItsOwnNameOnlyOnceItChanged)
{
    // The default lies read only elsewhere; the album's own name is in a folder not made yet.
    std::filesystem::create_directories(host + "/defaults");
    std::ofstream(host + "/defaults/trip.vml", std::ios::binary) << Album::FormatText({windows + "a.jpg"});
    const std::string source = windows + "defaults\\trip.vml";
    const std::string own = windows + "mine\\deeper\\trip.vml";
    Album album;
    album.SetFileName(own);
    ASSERT_TRUE(album.LoadDefault(source));
    EXPECT_EQ(All(album), std::vector<std::string>{windows + "a.jpg"});
    EXPECT_EQ(album.FileName(), own);

    // Unchanged: saving (also by a switch) writes nothing.
    EXPECT_TRUE(album.Save());
    album.SetFileName(own);
    EXPECT_FALSE(std::filesystem::exists(host + "/mine"));
    ASSERT_TRUE(album.LoadDefault(source));

    // Changed: the album becomes the user's own under its name, the default stays as it was.
    album.Paths()->Add(windows + "c.gif");
    EXPECT_TRUE(album.Save());
    EXPECT_EQ(HostText("mine/deeper/trip.vml"), Album::FormatText({windows + "a.jpg", windows + "c.gif"}));
    EXPECT_EQ(HostText("defaults/trip.vml"), Album::FormatText({windows + "a.jpg"}));
    // From then on it is saved like any album.
    album.Paths()->Delete(album.Paths()->IndexOf(windows + "c.gif"));
    EXPECT_TRUE(album.Save());
    EXPECT_EQ(HostText("mine/deeper/trip.vml"), Album::FormatText({windows + "a.jpg"}));
    EXPECT_TRUE(boxes.empty());
}

} // namespace
