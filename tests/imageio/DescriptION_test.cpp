// Folder descriptions: the "descript.ion" grammar, changes written back through a temporary file,
// outside edits kept, failed writes keeping the old file; the item-id list helpers.
#include "imageio/DescriptION.h"

#include "imageio/PidlHelpers.h"
#include "platform/com/Ole.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Owns one temporary directory for as long as the object lives and knows it under two spellings:
// host for the standard library, windows for the code under test. The destructor deletes the whole
// tree, so a copy of the object would delete it under the original.
class Folder {
public:
    Folder()
    {
        // mkdtemp replaces the six X characters in place, so the template must be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/lw-descr-XXXXXX";
        host = mkdtemp(name);
        // The backslash at the end lets Path and the tests append a bare file name.
        windows = lwplatform::FromHostPath(host) + "\\";
    }
    ~Folder() { std::filesystem::remove_all(host); }
    // Binary mode keeps the line ends exactly as given. The temporary stream closes at the end of
    // the statement, so the file is complete when Write returns; an existing file is truncated
    // first.
    void Write(const std::string& text) const { std::ofstream(host + "/descript.ion", std::ios::binary) << text; }
    std::string Read() const
    {
        // A missing file reads as an empty string, the same as an empty file; Exists tells the two
        // apart.
        std::ifstream in(host + "/descript.ion", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists() const { return std::filesystem::exists(host + "/descript.ion"); }
    AnsiString Path(const std::string& name) const { return AnsiString(windows + name); }

    std::string host;
    std::string windows;
};

// The defaulted comparison lets EXPECT_EQ compare whole vectors, so the order of the entries
// counts too.
struct Entry {
    std::string name;
    std::string description;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> Parsed(const std::string& text)
{
    TStringList names;
    TStringList descriptions;
    DescriptION::Parse(text, names, descriptions);
    std::vector<Entry> entries;
    // Names and descriptions are parallel lists: index i in both belongs to one line of the file.
    for (int i = 0; i < names.Count(); ++i)
        entries.push_back({names.Get(i).str(), descriptions.Get(i).str()});
    return entries;
}

// Restores the file layer's fault hook at the end of a test.
struct FaultHook {
    explicit FaultHook(lwplatform::FileFaultHook hook) { lwplatform::SetFileFaultHook(std::move(hook)); }
    ~FaultHook() { lwplatform::SetFileFaultHook(nullptr); }
};

} // namespace

TEST(DescriptionGrammar, LinesAndEntries)
{
    // A name ends at the first blank or at its closing quote, and a run of blanks before the
    // description is dropped. Where no name can be split off, the whole text becomes a description
    // under an empty name, as "lonely" shows.
    const struct {
        const char* name;
        std::string text;
        std::vector<Entry> entries;
    } cases[] = {
        {"plain", "a.jpg Beach at noon\r\n", {{"a.jpg", "Beach at noon"}}},
        {"quoted", "\"my photo.jpg\" Two words\r\n", {{"my photo.jpg", "Two words"}}},
        {"four blanks", "a.jpg    word\r\n", {{"a.jpg", "word"}}},
        {"tab belongs to the name", "a\tb.jpg x\r\n", {{"a\tb.jpg", "x"}}},
        {"no blank", "lonely\r\n", {{"", "lonely"}}},
        {"no closing quote", "\"open name x\r\n", {{"", "open name x"}}},
        {"LF, CR and a last line without end", "a x\nb y\rc z", {{"a", "x"}, {"b", "y"}, {"c", "z"}}},
        {"empty lines hold no entry", "\r\n\r\na x\r\n\n\r", {{"a", "x"}}},
        {"bytes kept", "f\xC3\xA9.jpg caf\xC3\xA9\r\n", {{"f\xC3\xA9.jpg", "caf\xC3\xA9"}}},
        {"blank before an empty description", "a.jpg \r\n", {{"a.jpg", ""}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parsed(c.text), c.entries) << c.name;

    // Formatting quotes the name that holds a blank and leaves the other bare. The blank after
    // a.jpg stays although its description is empty; without it the line would parse back as a
    // description with no name.
    TStringList names;
    TStringList descriptions;
    names.Add("my photo.jpg");
    descriptions.Add("Two words");
    names.Add("a.jpg");
    descriptions.Add("");
    EXPECT_EQ(DescriptION::Format(names, descriptions), "\"my photo.jpg\" Two words\r\na.jpg \r\n");
}

TEST(DescriptionGrammar, OneLineCutAtACharacterBoundary)
{
    // Each CR and each LF becomes one blank of its own: "\r\n" gives two blanks, the single "\r"
    // one, and the final "\n" one at the end.
    EXPECT_EQ(DescriptION::OneLine("first\r\nsecond\rthird\n").str(), "first  second third ");
    // The two-byte character starts on the last byte allowed. A cut at MaxDescription would split
    // it, so the whole character goes and the result is one byte shorter than the limit.
    std::string long_text(DescriptION::MaxDescription - 1, 'a');
    long_text += "\xC3\xA9tail";
    const std::string cut = DescriptION::OneLine(AnsiString(long_text)).str();
    EXPECT_EQ(cut, std::string(DescriptION::MaxDescription - 1, 'a'));
    // With single-byte characters the limit is used to the full.
    EXPECT_EQ(DescriptION::OneLine(AnsiString(std::string(5000, 'b'))).Length(), DescriptION::MaxDescription);
}

TEST(Descriptions, ReadChangeAndWriteBack)
{
    Folder folder;
    // Two names differ in case alone, which makes the choice between an exact and a loose match
    // visible.
    folder.Write("\"my photo.jpg\" Two words\r\nphoto.jpg small\r\nPhoto.jpg capital\r\n");
    DescriptION service;
    EXPECT_EQ(service.GetDescription(folder.Path("my photo.jpg")).str(), "Two words");
    // The exact spelling first; capitals find small letters when no exact entry exists.
    EXPECT_EQ(service.GetDescription(folder.Path("Photo.jpg")).str(), "capital");
    EXPECT_EQ(service.GetDescription(folder.Path("photo.jpg")).str(), "small");
    EXPECT_EQ(service.GetDescription(folder.Path("MY PHOTO.JPG")).str(), "Two words");
    EXPECT_EQ(service.GetDescription(folder.Path("none.jpg")).str(), "");
    // After the lookups in this folder, naming it again answers false.
    EXPECT_FALSE(service.SetFolder(AnsiString(folder.windows)));

    // A new name goes to the end of the file, and the line break in its text becomes two blanks.
    ASSERT_TRUE(service.SetDescription(folder.Path("new.jpg"), "line one\r\nline two"));
    // An empty description empties the entry but keeps its line; the exact spelling leaves
    // Photo.jpg alone.
    ASSERT_TRUE(service.SetDescription(folder.Path("photo.jpg"), ""));
    EXPECT_EQ(folder.Read(), "\"my photo.jpg\" Two words\r\nphoto.jpg \r\nPhoto.jpg capital\r\n"
                             "new.jpg line one  line two\r\n");
    EXPECT_TRUE(::GetFileAttributesA((folder.windows + "descript.ion").c_str()) & FILE_ATTRIBUTE_HIDDEN);

    // Both spellings of photo.jpg are gone after this loop, so the repeated delete below finds no
    // entry in either case and answers false.
    for (const char* name : {"my photo.jpg", "photo.jpg", "Photo.jpg"})
        ASSERT_TRUE(service.DeleteEntry(folder.Path(name))) << name;
    EXPECT_FALSE(service.DeleteEntry(folder.Path("photo.jpg")));
    EXPECT_TRUE(folder.Exists());
    // Removing the last entry removes the file itself instead of leaving an empty one.
    ASSERT_TRUE(service.DeleteEntry(folder.Path("new.jpg")));
    EXPECT_FALSE(folder.Exists());
    // No temporary file whose name starts with ~lw may stay behind after the writes.
    for (const auto& entry : std::filesystem::directory_iterator(folder.host))
        EXPECT_EQ(entry.path().filename().string().rfind("~lw", 0), std::string::npos);
}

TEST(Descriptions, MoveAcrossFoldersAppends)
{
    Folder from;
    Folder to;
    from.Write("a.jpg apple\r\nb.jpg berry\r\n");
    to.Write("z.jpg zebra\r\n");
    DescriptION service;
    // The source is found despite its capitals. Its description leaves the first file and is
    // appended to the second under the new name.
    ASSERT_TRUE(service.MoveEntry(from.Path("A.JPG"), to.Path("c.jpg")));
    EXPECT_EQ(from.Read(), "b.jpg berry\r\n");
    EXPECT_EQ(to.Read(), "z.jpg zebra\r\nc.jpg apple\r\n");
    EXPECT_FALSE(service.MoveEntry(from.Path("a.jpg"), to.Path("d.jpg")));
    // A move inside one folder also appends: z.jpg stood first and ends up last as y.jpg.
    ASSERT_TRUE(service.MoveEntry(to.Path("z.jpg"), to.Path("y.jpg")));
    EXPECT_EQ(to.Read(), "c.jpg apple\r\ny.jpg zebra\r\n");
}

TEST(Descriptions, OutsideEditsSurviveTheNextChange)
{
    Folder folder;
    folder.Write("a.jpg apple\r\n");
    DescriptION service;
    EXPECT_EQ(service.GetDescription(folder.Path("a.jpg")).str(), "apple");
    // The file changes after the service has loaded it. The next change must build on this text;
    // writing back the list held in memory would lose b.jpg.
    folder.Write("a.jpg apple\r\nb.jpg written elsewhere\r\n");
    ASSERT_TRUE(service.SetDescription(folder.Path("c.jpg"), "mine"));
    EXPECT_EQ(folder.Read(), "a.jpg apple\r\nb.jpg written elsewhere\r\nc.jpg mine\r\n");
}

TEST(Descriptions, FailedWritesKeepTheOldFileAndAnswerFalse)
{
    Folder from;
    Folder to;
    from.Write("a.jpg apple\r\nb.jpg berry\r\n");
    const std::string target = to.windows + "descript.ion";
    // Only the rename onto the target folder's file fails, so the other folder can still be
    // written. The lambda refers to target, which is declared earlier and so outlives the hook.
    FaultHook hook([&](lwplatform::FileFault fault, const std::string& path) {
        return fault == lwplatform::FileFault::Rename && path == target;
    });
    to.Write("z.jpg zebra\r\n");
    DescriptION service;
    EXPECT_FALSE(service.SetDescription(to.Path("z.jpg"), "changed"));
    EXPECT_EQ(to.Read(), "z.jpg zebra\r\n");
    // The folder is read again after the failure: memory matches the disk.
    EXPECT_EQ(service.GetDescription(to.Path("z.jpg")).str(), "zebra");
    // Moving into a folder whose file cannot be written: the move answers false.
    EXPECT_FALSE(service.MoveEntry(from.Path("a.jpg"), to.Path("a.jpg")));
    EXPECT_EQ(from.Read(), "b.jpg berry\r\n");
    EXPECT_EQ(to.Read(), "z.jpg zebra\r\n");
    // A service that was given no folder has nowhere to write, and Save answers false.
    DescriptION none;
    EXPECT_FALSE(none.Save());
}

TEST(Descriptions, UnreadableFileIsNeverReplaced)
{
    Folder folder;
    // A directory under the file's name exists but cannot be read as a file. The service must
    // refuse to write then, rather than take the folder for one without descriptions.
    std::filesystem::create_directory(folder.host + "/descript.ion");
    DescriptION service;
    EXPECT_EQ(service.GetDescription(folder.Path("a.jpg")).str(), "");
    EXPECT_FALSE(service.SetDescription(folder.Path("a.jpg"), "x"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.host + "/descript.ion"));
}

TEST(ItemIdHelpers, SizesCopiesAndJoins)
{
    // One item of 20 bytes, whose first two bytes hold that size in little-endian order, followed
    // by the two zero bytes that end the list: 22 in all.
    std::vector<unsigned char> one(22, 'x');
    one[0] = 20;
    one[1] = 0;
    one[20] = 0;
    one[21] = 0;
    const auto* list = reinterpret_cast<LPCITEMIDLIST>(one.data());
    EXPECT_EQ(PidlSize(list), 22u);
    EXPECT_EQ(PidlSize(nullptr), 0u);
    // The step to the next item is the size stored in the item, so here it lands on the end mark.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(PidlNext(list)), one.data() + 20);

    // A null list on either side counts as empty, which makes the join a plain copy.
    LPITEMIDLIST copy = ConcatPidl(nullptr, list);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy, one.data(), 22), 0);
    LPITEMIDLIST first = ConcatPidl(list, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(PidlSize(first), 22u);
    EXPECT_EQ(std::memcmp(first, one.data(), 22), 0);
    LPITEMIDLIST both = ConcatPidl(list, list);
    // The joined list keeps a single end mark: 20 + 20 + 2 = 42.
    EXPECT_EQ(PidlSize(both), 42u);
    LPITEMIDLIST cloned = CopyPidl(both);
    EXPECT_EQ(std::memcmp(cloned, both, 42), 0);

    LPITEMIDLIST fresh = AllocPidl(8);
    // Fresh memory starts with zeros and so reads as an empty list: its size is the 2 bytes of the
    // end mark, not the 8 allocated.
    ASSERT_NE(fresh, nullptr);
    const auto* bytes = reinterpret_cast<const unsigned char*>(fresh);
    EXPECT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3], 0);
    EXPECT_EQ(PidlSize(fresh), 2u);
    for (LPITEMIDLIST l : {copy, first, both, cloned, fresh})
        FreePidl(l);
    FreePidl(nullptr);
}
