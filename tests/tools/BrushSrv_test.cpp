// The brush service and its two files: the delivered template file read, the user's template file
// written back byte for byte, records written field by field with the tip mask, cut and lying
// records ending the list with the records before kept, the first of equal names, a failed write
// leaving the old file, the delivered and the user's templates together (the program folder never
// written), and the tip file's limits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "libs/GCL/GMemStream.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProcess.h"
#include "tools/Brush.h"
#include "tools/BrushFiles.h"
#include "tools/BrushSrv.h"
#include "tools/ToolHost.h"

namespace {

namespace fs = std::filesystem;
using BytesBrushSrv = std::string;

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, so
// a test that depends on the content checks for that first.
BytesBrushSrv ReadHostBrushSrv(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return BytesBrushSrv(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole file, and the unnamed stream closes at the end of the statement, so a Load
// right after sees all of it. The folder has to exist already: a failed open is not reported.
void WriteHostBrushSrv(const fs::path& file, const BytesBrushSrv& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Appends the value with its lowest byte first, whatever the byte order of the machine: 1025
// becomes 01 04 00 00. The unsigned copy gives negative values their plain bit pattern, so -1
// becomes four bytes of FF.
void Put32BrushSrv(BytesBrushSrv& b, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<char>(v >> (8 * k)));
}

// The reverse of Put32BrushSrv. Each char goes through an unsigned byte first, since a char above
// 127 may be negative and would otherwise fill the higher bits with ones. The caller makes sure
// that four bytes follow the offset.
std::int32_t Get32BrushSrv(const BytesBrushSrv& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
        v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + k])) << (8 * k);
    return static_cast<std::int32_t>(v);
}

// Field offsets inside a record: the block follows the 64-byte name.
constexpr std::size_t kTipSideAt = 64 + 0;
// The block is a row of 32-bit fields, so field n lies at 64 + 4 * n: this one, at 20 in the
// block, is field 5.
constexpr std::size_t kSoftAt = 64 + 20;
constexpr std::size_t kRotateAt = 64 + 28;
constexpr std::size_t kSizeAt = 64 + 48;
constexpr std::size_t kOrbitNumAt = 64 + 112;
constexpr std::size_t kMaskSideAt = 64 + 136;
// The mask follows the name and the block: 64 + 35 * 4 = 204. A record with a mask of side 4 is
// therefore 204 + 16 = 220 bytes long.
constexpr std::size_t kMaskAt = 204;

// A template record written by hand: the name field as given (zero-padded to 64 bytes), a block
// of tipSide and size `side`, pressure 100, step 10, one dot, and the fields named in `set`
// (offset in the block, value), then maskSide^2 bytes of mask.
BytesBrushSrv RecordBrushSrv(const BytesBrushSrv& nameField, int side, int maskSide,
                             std::vector<std::pair<std::size_t, std::int32_t>> set = {})
{
    BytesBrushSrv r = nameField;
    // Pads a short name with zeros and cuts a long one. A name of exactly 64 characters leaves no
    // zero byte in the field, which one test uses.
    r.resize(64, '\0');
    std::int32_t block[35] = {};
    block[0] = side;
    block[1] = 100;
    block[4] = 10;
    block[12] = side;
    block[13] = 1;
    block[34] = maskSide;
    // The offsets count bytes from the start of the block, without the name, so {48, 0} sets
    // block[12], the size.
    for (const auto& [offset, value] : set)
        block[offset / 4] = value;
    for (std::int32_t f : block)
        Put32BrushSrv(r, f);
    // Sides outside 1 to 64 get no mask bytes at all. This lets a record claim a side of 1024 or
    // 2^31-1 without the helper building such a mask, and leaves the claim unfulfilled, as the
    // tests of lying records need.
    const int maskBytes = maskSide > 0 && maskSide <= 64 ? maskSide * maskSide : 0;
    // The bytes change with the position and with the side, so a mask read from the wrong place or
    // the wrong record would not match.
    for (int i = 0; i < maskBytes; ++i)
        r.push_back(static_cast<char>(i * 37 + side));
    return r;
}

// Keeps the program's and the user's folder apart, so that a write into the wrong one shows.
class FolderHostBrushSrv final : public ToolHost {
public:
    GString ProgramFolder() const override { return folder; }
    GString UserFolder() const override { return user; }
    GString folder;
    GString user;
};

// Runs each test on two new folders: the program's with an empty Brushes folder, and the user's
// without one, so that the first Save has to create it. The tests put files there past the service
// and compare the bytes that come back.
class BrushSrvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string dirTemplate = "/tmp/lw-brushsrv-XXXXXX";
        ASSERT_NE(mkdtemp(dirTemplate.data()), nullptr);
        m_host = dirTemplate;
        fs::create_directories(m_host / "Brushes");
        m_toolHost.folder = GString((lwplatform::FromHostPath(m_host.string()) + "\\").c_str());
        // The user's folder starts without a brushes folder.
        std::string userTemplate = "/tmp/lw-brushuser-XXXXXX";
        ASSERT_NE(mkdtemp(userTemplate.data()), nullptr);
        m_user = userTemplate;
        m_toolHost.user = GString((lwplatform::FromHostPath(m_user.string()) + "\\").c_str());
        // Needed before any Load or Save: the service gets its folders from the host and fails
        // without one.
        SetToolHost(&m_toolHost);
    }
    // Clears the fault hook too, in case a test ended early with it still set. Removal with an
    // error code does not throw when a folder cannot be removed.
    void TearDown() override
    {
        lwplatform::SetFileFaultHook({});
        SetToolHost(nullptr);
        std::error_code ec;
        fs::remove_all(m_host, ec);
        fs::remove_all(m_user, ec);
    }

    fs::path TemplateFile() const { return m_host / "Brushes" / "brshs.dat"; }
    fs::path UserTemplateFile() const { return m_user / "Brushes" / "brshs.dat"; }
    void WriteUserBrushSrv(const BytesBrushSrv& bytes) const
    {
        // Creates the folder when needed and does nothing when it is there, so a test can write
        // the user's file again and again.
        fs::create_directories(m_user / "Brushes");
        WriteHostBrushSrv(UserTemplateFile(), bytes);
    }
    // The order of a folder listing is not fixed, so the result is compared only where a single
    // file is expected. The folder has to exist, as the iterator throws otherwise.
    std::vector<std::string> FilesInUserBrushes() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_user / "Brushes"))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // Every file under the program folder with its bytes.
    std::map<std::string, BytesBrushSrv> ProgramFiles() const
    {
        // A map sorts by path, so two snapshots compare equal whatever the order of the listing,
        // and a file added, removed or changed makes them differ.
        std::map<std::string, BytesBrushSrv> files;
        for (const auto& entry : fs::recursive_directory_iterator(m_host))
            if (entry.is_regular_file())
                files[entry.path().string()] = ReadHostBrushSrv(entry.path());
        return files;
    }
    fs::path TipFile() const { return m_host / "Brushes" / "brshp.dat"; }
    // The files the build drew, beside the test executables.
    static fs::path Delivered(const char* name) { return fs::path(lwplatform::ProgramFolderHost()) / "Brushes" / name; }


    fs::path m_host;
    fs::path m_user;
    FolderHostBrushSrv m_toolHost;
};

TEST_F(BrushSrvTest, TheDeliveredTemplateFileLoadsWithItsKnownBrushesAndSavesByteForByte)
{
    // Checked for content first, because an absent file would read as an empty string and the
    // later comparisons would have nothing to compare.
    const BytesBrushSrv delivered = ReadHostBrushSrv(Delivered("brshs.dat"));
    ASSERT_FALSE(delivered.empty()) << Delivered("brshs.dat");
    WriteHostBrushSrv(TemplateFile(), delivered);

    BrushSrv brushes;
    ASSERT_TRUE(brushes.Load());
    // Also guards the fixed indices below, the highest of which is 23.
    ASSERT_GE(brushes.GetTemplates().size(), 24u);
    // The general round brush, the tutor's four and the pen, small and hard.
    EXPECT_EQ(brushes.GetTemplate(0)->GetName(), GString("Round"));
    // rfind with start 0 can match only at the beginning, so this asks whether the name starts
    // with "Tutor".
    for (int i = 3; i <= 6; ++i)
        EXPECT_EQ(std::string(brushes.GetTemplate(i)->GetName().c_str()).rfind("Tutor", 0), 0u) << i;
    const LW::Brush* pen = brushes.GetTemplate(23);
    EXPECT_EQ(pen->GetName(), GString("Pen"));
    EXPECT_LE(pen->GetSize(), 3);
    EXPECT_EQ(pen->GetSoft(), 0);
    EXPECT_EQ(pen->GetPressure(), 100);
    for (const auto& brush : brushes.GetTemplates()) {
        SCOPED_TRACE(brush->GetName().c_str());
        EXPECT_FALSE(brush->IsUserTemplate());
        EXPECT_GE(brush->GetSize(), 1);
        EXPECT_LE(brush->GetSize(), 200);
    }

    // The same file as the user's own (no delivered one): saved back byte for byte.
    fs::remove(TemplateFile());
    // The same bytes now stand in the user's file alone. No template counts as delivered then, so
    // Save has to write them all.
    WriteUserBrushSrv(delivered);
    BrushSrv own;
    ASSERT_TRUE(own.Load());
    ASSERT_EQ(own.GetTemplates().size(), brushes.GetTemplates().size());
    // The file is removed after loading, so a Save that wrote nothing could not pass by leaving
    // the old bytes in place.
    fs::remove(UserTemplateFile());
    ASSERT_TRUE(own.Save());
    // Compared inside EXPECT_TRUE, so that a difference does not print two whole binary files.
    EXPECT_TRUE(ReadHostBrushSrv(UserTemplateFile()) == delivered) << "the saved file differs from the delivered one";
    EXPECT_EQ(FilesInUserBrushes(), std::vector<std::string>{"brshs.dat"}) << "no temporary file stays";
    EXPECT_TRUE(fs::is_empty(m_host / "Brushes")) << "nothing written into the program folder";
}

// The delivered templates and the user's together: the user's file adds its templates after the
// delivered ones and takes the place of a delivered one of the same name; saving writes only what is
// not delivered, into the user's folder; templates an older version saved into the program folder's
// file come over to the user's file with the first save and are not read twice.
TEST_F(BrushSrvTest, TheUsersTemplatesJoinTheDeliveredOnesAndOnlyTheyAreSaved)
{
    // This offset counts from the start of the record, while RecordBrushSrv wants it from the
    // start of the block, so 64 is taken off again below: 44 / 4 = 11, the user flag's field.
    constexpr std::size_t kUserTemplateAt = 64 + 44;
    const BytesBrushSrv round = RecordBrushSrv("Round", 10, 4);
    const BytesBrushSrv pen = RecordBrushSrv("Pen", 2, 4);
    const BytesBrushSrv oldMine = RecordBrushSrv("OldMine", 12, 4, {{kUserTemplateAt - 64, 1}});
    WriteHostBrushSrv(TemplateFile(), round + pen + oldMine);
    // A snapshot of the program folder, compared after the save to show that nothing there was
    // added or changed.
    const auto program = ProgramFiles();
    auto names = [](const BrushSrv& brushes) {
        std::vector<std::string> list;
        for (const auto& brush : brushes.GetTemplates())
            list.emplace_back(brush->GetName().c_str());
        return list;
    };

    BrushSrv brushes;
    ASSERT_TRUE(brushes.Load()) << "no user file yet";
    EXPECT_EQ(names(brushes), (std::vector<std::string>{"Round", "Pen", "OldMine"}));
    EXPECT_TRUE(brushes.IsDelivered(brushes.GetTemplate(0)));
    // It comes from the program's file like the other two, but its user flag makes it the user's
    // own, so the next Save writes it.
    EXPECT_FALSE(brushes.IsDelivered(brushes.GetTemplate(2))) << "the older version's own template";
    EXPECT_FALSE(fs::exists(m_user / "Brushes")) << "nothing copied at start";

    // The clone has to be renamed and flagged before it is added; with its old name it would be a
    // second "Round".
    LW::Brush* mine = brushes.GetTemplate(0)->Clone();
    mine->SetName("Mine");
    mine->SetUserTemplate(true);
    brushes.AddTemplate(mine);
    ASSERT_TRUE(brushes.Save());
    EXPECT_EQ(ProgramFiles(), program) << "the program folder is never written";
    const BytesBrushSrv saved = ReadHostBrushSrv(UserTemplateFile());
    // Two records of 204 + 16 = 220 bytes: "OldMine", carried over unchanged, and then "Mine" from
    // byte 220 on. "Round" and "Pen" are delivered and are not written.
    ASSERT_EQ(saved.size(), 2 * (kMaskAt + 16));
    EXPECT_EQ(saved.substr(0, kMaskAt + 16), oldMine);
    EXPECT_EQ(saved.substr(kMaskAt + 16, 4), "Mine");

    // Read again: each once, in the same order.
    BrushSrv again;
    ASSERT_TRUE(again.Load());
    // "OldMine" now stands in both files, yet appears once and keeps its place.
    EXPECT_EQ(names(again), (std::vector<std::string>{"Round", "Pen", "OldMine", "Mine"}));

    // A user's template named as a delivered one takes its place; a removed one stays removed.
    WriteUserBrushSrv(saved + RecordBrushSrv("Pen", 9, 4));
    // Loading again with the same service replaces its list instead of adding to it.
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(names(again), (std::vector<std::string>{"Round", "Pen", "OldMine", "Mine"}));
    // The user's "Pen" of size 9 takes index 1, where the delivered one of size 2 stood, and no
    // longer counts as delivered.
    EXPECT_EQ(again.GetTemplate(1)->GetSize(), 9);
    EXPECT_FALSE(again.IsDelivered(again.GetTemplate(1)));
    again.RemoveTemplate("OldMine");
    ASSERT_TRUE(again.Save());
    // The program's file still holds the record of "OldMine", so this shows that a load does not
    // bring it back once the user's file has been saved without it.
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(names(again), (std::vector<std::string>{"Round", "Pen", "Mine"}));
    EXPECT_EQ(ReadHostBrushSrv(UserTemplateFile()).size(), 2 * (kMaskAt + 16)) << "Pen and Mine";

    // The user's file alone still loads; neither file fails.
    fs::remove(TemplateFile());
    // With the program's file gone, the list is what the user's file holds, in its order. "Pen" is
    // there without a user flag, since Save goes by what is delivered and not by the flag.
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(names(again), (std::vector<std::string>{"Pen", "Mine"}));
    fs::remove(UserTemplateFile());
    // Loading fails only now, when neither file is left.
    EXPECT_FALSE(again.Load());
}

TEST_F(BrushSrvTest, TheDeliveredTipFileHoldsTipsOfEightToSixtyFourPixels)
{
    const std::vector<LW::BrushTip> tips =
        LW::ReadBrushTipFile(GFileName(lwplatform::FromHostPath(Delivered("brshp.dat").string()).c_str()));
    ASSERT_GE(tips.size(), 32u);
    int above32 = 0;
    for (const LW::BrushTip& tip : tips) {
        EXPECT_GE(tip.side, 8);
        EXPECT_LE(tip.side, 64);
        EXPECT_EQ(tip.bytes.size(), static_cast<std::size_t>(tip.side) * tip.side);
        // The comparison adds 0 or 1. Tips above 32 pixels are the ones the chooser draws scaled,
        // so a few have to be there.
        above32 += tip.side > 32;
    }
    EXPECT_GE(above32, 4);
    // The program reads the same file from its folder.
    fs::copy_file(Delivered("brshp.dat"), TipFile());
    EXPECT_EQ(LW::ReadProgramBrushTips().size(), tips.size());
}

TEST_F(BrushSrvTest, SavingWritesEachFieldAndTheTipMaskNotTheWorkingTip)
{
    // Mask side 16 and size 40 differ on purpose, and softness, flatness and rotation are set, so
    // the working tip cannot pass for the mask: the file has to end after 204 + 16 * 16 = 460
    // bytes.
    LW::BrushParams params;
    params.size = 40;
    params.tipSide = 40;
    params.soft = 50;
    params.flat = 30;
    params.rotate = 45;
    params.orbitNum = 7;
    params.maskSide = 16;
    std::vector<std::uint8_t> mask(16 * 16);
    // Since 13 is odd, the 256 positions give 256 different bytes (position 20 gives 265, stored
    // as 9), and a shifted or reordered mask cannot match.
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = static_cast<std::uint8_t>(i * 13 + 5);
    BrushSrv brushes;
    // The pointer is kept after AddTemplate, so the file can be compared with the very object the
    // service holds.
    auto* brush = new LW::Brush(params, mask.data(), GString("Tilted"));
    brushes.AddTemplate(brush);
    ASSERT_TRUE(brushes.Save());
    EXPECT_FALSE(fs::exists(TemplateFile())) << "saved into the user's folder only";

    const BytesBrushSrv file = ReadHostBrushSrv(UserTemplateFile());
    ASSERT_EQ(file.size(), kMaskAt + mask.size());
    // Six letters and 58 zeros fill the 64 bytes of the name field; nothing left over in memory
    // may get into the file.
    EXPECT_EQ(file.substr(0, 64), BytesBrushSrv("Tilted") + BytesBrushSrv(58, '\0'));
    // Compared with what the brush answers and not with the 40 passed in, so the check holds
    // whatever side the brush works with.
    EXPECT_EQ(Get32BrushSrv(file, kTipSideAt), brush->GetTipSide());
    EXPECT_EQ(Get32BrushSrv(file, kSoftAt), 50);
    EXPECT_EQ(Get32BrushSrv(file, kRotateAt), 45);
    EXPECT_EQ(Get32BrushSrv(file, kSizeAt), 40);
    EXPECT_EQ(Get32BrushSrv(file, kOrbitNumAt), 7);
    EXPECT_EQ(Get32BrushSrv(file, kMaskSideAt), 16);
    EXPECT_TRUE(std::equal(mask.begin(), mask.end(), file.begin() + kMaskAt,
                           [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));

    // Read back, the template has the same block, mask and name.
    BrushSrv again;
    ASSERT_TRUE(again.Load());
    ASSERT_EQ(again.GetTemplates().size(), 1u);
    const LW::Brush& back = *again.GetTemplate(0);
    EXPECT_EQ(back.GetName(), GString("Tilted"));
    // Goes over the block by field number, so a field added to it is covered without a change
    // here.
    for (int i = 0; i < LW::BrushParams::kFieldCount; ++i)
        EXPECT_EQ(back.GetParams().Field(i), brush->GetParams().Field(i)) << "field " << i;
    EXPECT_TRUE(std::equal(mask.begin(), mask.end(), back.GetTipMask()));
}

TEST_F(BrushSrvTest, ACutOrLyingRecordEndsTheListKeepingTheRecordsBefore)
{
    // The three records are 220, 268 and 460 bytes long, as the masks have sides 4, 8 and 16.
    // Different lengths make a reader that loses its place run into the wrong bytes.
    const BytesBrushSrv first = RecordBrushSrv("First", 10, 4);
    const BytesBrushSrv second = RecordBrushSrv("Second", 12, 8);
    const BytesBrushSrv third = RecordBrushSrv("Third", 20, 16);
    const BytesBrushSrv whole = first + second + third;
    const BytesBrushSrv head = first + second;
    // A bad record stands between good ones, so a reader that skipped it and went on would find
    // "Third" and give one template too many. Records with an impossible mask side carry no mask
    // bytes, which puts "Third" where their mask should be.
    const struct {
        const char* what;
        BytesBrushSrv file;
        std::size_t templates;
    } cases[] = {
        {"whole", whole, 3},
        {"empty", "", 0},
        {"cut inside a name", head + third.substr(0, 30), 2},
        {"cut inside a block", head + third.substr(0, 64 + 70), 2},
        {"cut right after a block", head + third.substr(0, kMaskAt), 2},
        {"cut inside a tip mask", head + third.substr(0, third.size() - 1), 2},
        {"maskSide 0", first + RecordBrushSrv("Bad", 12, 0) + third, 1},
        {"maskSide -1", first + RecordBrushSrv("Bad", 12, -1) + third, 1},
        {"maskSide 1025", first + RecordBrushSrv("Bad", 12, 1025) + third, 1},
        {"maskSide 2^31-1", first + RecordBrushSrv("Bad", 12, 0x7FFFFFFF) + third, 1},
        {"maskSide -65536 (squares to 0 in 32 bits)", first + RecordBrushSrv("Bad", 12, -65536) + third, 1},
        {"maskSide 1024, mask not there", first + RecordBrushSrv("Bad", 12, 1024) + third, 1},
        {"size 1025", first + RecordBrushSrv("Bad", 12, 8, {{48, 1025}}) + third, 1},
        {"size -3", first + RecordBrushSrv("Bad", 12, 8, {{48, -3}}) + third, 1},
        {"size 0 and tipSide 0", first + RecordBrushSrv("Bad", 0, 8, {{48, 0}}) + third, 1},
        {"size 0 and tipSide 2000", first + RecordBrushSrv("Bad", 2000, 8, {{48, 0}}) + third, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteHostBrushSrv(TemplateFile(), c.file);
        BrushSrv brushes;
        // Load answers true in each case, even for the empty file: a bad record shortens the list
        // but is no failure.
        ASSERT_TRUE(brushes.Load());
        // Stops the case here when the number is wrong, since the names below are read by index.
        ASSERT_EQ(brushes.GetTemplates().size(), c.templates);
        const char* names[] = {"First", "Second", "Third"};
        for (std::size_t i = 0; i < c.templates; ++i)
            EXPECT_EQ(brushes.GetTemplate(static_cast<int>(i))->GetName(), GString(names[i]));
    }
}

TEST_F(BrushSrvTest, ASizeOfZeroTakesTheTipSideAndNamesStayInsideTheirField)
{
    // Fills the name field to its last byte, without a closing zero.
    const BytesBrushSrv longName(64, 'n');
    // The length 12 is given for the third name so that the bytes after its zero get into the
    // field. The name ends at the zero, which leaves "Dot.ted", and then at the dot, which leaves
    // "Dot".
    WriteHostBrushSrv(TemplateFile(), RecordBrushSrv("Zero", 12, 8, {{48, 0}}) + RecordBrushSrv(longName, 9, 4)
                                          + RecordBrushSrv(BytesBrushSrv("Dot.ted\0tail", 12), 5, 4));
    BrushSrv brushes;
    ASSERT_TRUE(brushes.Load());
    ASSERT_EQ(brushes.GetTemplates().size(), 3u);
    // The record has size 0 and tip side 12, and the tip side stands in for the size.
    EXPECT_EQ(brushes.GetTemplate(0)->GetSize(), 12);
    EXPECT_EQ(brushes.GetTemplate(0)->GetTipSide(), 12);
    // A field without a zero byte: the name keeps 63 of its characters, and the next record
    // still reads from its own place.
    EXPECT_EQ(brushes.GetTemplate(1)->GetName(), GString(std::string(63, 'n').c_str()));
    EXPECT_EQ(brushes.GetTemplate(1)->GetSize(), 9);
    EXPECT_EQ(brushes.GetTemplate(2)->GetName(), GString("Dot"));
    EXPECT_EQ(brushes.GetTemplate(2)->GetSize(), 5);
}

TEST_F(BrushSrvTest, WithoutTheFileOrTheProgramFolderLoadingFails)
{
    BrushSrv brushes;
    EXPECT_FALSE(brushes.Load()) << "no file";
    // Makes a folder that itself bears the file's name, so the path exists but cannot be read as a
    // file.
    fs::create_directories(TemplateFile());
    EXPECT_FALSE(brushes.Load()) << "a folder in the file's place";
    fs::remove(TemplateFile());
    // A good file is put in place first, so the failures that follow can come only from the host
    // being null.
    WriteHostBrushSrv(TemplateFile(), RecordBrushSrv("One", 4, 4));
    SetToolHost(nullptr);
    EXPECT_FALSE(brushes.Load()) << "no host";
    EXPECT_FALSE(brushes.Save()) << "no host";
    EXPECT_TRUE(brushes.GetTemplates().empty());
}

TEST_F(BrushSrvTest, TheFirstOfEqualNamesIsFoundAndRemovedAndEveryChangeIsTold)
{
    // Four records with sizes 4 to 7, so the size tells the two "Twin" records apart. "Twins" is
    // there to catch a search that compares only the beginning.
    WriteHostBrushSrv(TemplateFile(), RecordBrushSrv("Twin", 4, 4) + RecordBrushSrv("Other", 5, 4)
                                          + RecordBrushSrv("Twin", 6, 4) + RecordBrushSrv("Twins", 7, 4));
    BrushSrv brushes;
    // Keeps the service passed with each notice, so that both the number of notices and the sender
    // can be checked.
    struct Listener {
        void Changed(BrushSrv* srv) { heard.push_back(srv); }
        std::vector<BrushSrv*> heard;
    } first, second;
    std::vector<int> order;
    brushes.AddChangedCallback(new GFunctor1_void<Listener, BrushSrv*>(&first, &Listener::Changed));
    brushes.AddChangedCallback(new GFunctor1_void<Listener, BrushSrv*>(&second, &Listener::Changed));
    ASSERT_TRUE(brushes.Load());
    EXPECT_TRUE(first.heard.empty()) << "loading tells nobody";

    ASSERT_NE(brushes.FindTemplate("Twin"), nullptr);
    EXPECT_EQ(brushes.FindTemplate("Twin")->GetSize(), 4);
    // The search wants the whole name in the same case: neither a beginning nor "twin" is found.
    EXPECT_EQ(brushes.FindTemplate("Twi"), nullptr);
    EXPECT_EQ(brushes.FindTemplate("twin"), nullptr);
    brushes.RemoveTemplate("Twin");
    // Both listeners hear of the removal, once each and with this service as sender.
    EXPECT_EQ(first.heard, std::vector<BrushSrv*>{&brushes});
    EXPECT_EQ(second.heard, std::vector<BrushSrv*>{&brushes});
    ASSERT_EQ(brushes.GetTemplates().size(), 3u);
    EXPECT_EQ(brushes.GetTemplate(0)->GetName(), GString("Other"));
    // With the first "Twin" gone, the search comes to the second, of size 6.
    EXPECT_EQ(brushes.FindTemplate("Twin")->GetSize(), 6);
    brushes.RemoveTemplate("Nobody");
    EXPECT_EQ(first.heard.size(), 1u) << "nothing removed, nothing told";
    EXPECT_EQ(brushes.GetTemplates().size(), 3u);

    // AddTemplate does not refuse a name that is already there: the list now holds two templates
    // called "Other".
    brushes.AddTemplate(brushes.GetTemplate(0)->Clone());
    EXPECT_EQ(first.heard.size(), 2u);
    EXPECT_EQ(brushes.GetTemplates().size(), 4u);
    // The file still has its four records of 220 bytes, 880 in all; only Save writes.
    EXPECT_EQ(ReadHostBrushSrv(TemplateFile()).size(), 4 * (kMaskAt + 16)) << "changes do not save";
}

TEST_F(BrushSrvTest, TemplatesByIndexRaiseOrAnswerNullPastTheEndAndCloneOtherwise)
{
    WriteHostBrushSrv(TemplateFile(), RecordBrushSrv("A", 4, 4) + RecordBrushSrv("B", 5, 4));
    BrushSrv brushes;
    ASSERT_TRUE(brushes.Load());
    // With two templates, 2 is the first index past the end, 23 is the place of the pen in the
    // delivered file, and -1 must be refused too rather than read before the start.
    for (int index : {2, 23, -1}) {
        SCOPED_TRACE(index);
        try {
            brushes.GetTemplate(index);
            // Reached only when GetTemplate did not throw.
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            // The exact text is part of what is checked, not only the type of the exception.
            EXPECT_STREQ(e.what(), "vector");
        }
        // For the same index CloneTemplate answers null instead of throwing, so its callers check
        // the pointer.
        EXPECT_EQ(brushes.CloneTemplate(index), nullptr);
    }
    // The clone belongs to the caller, so it is held in a unique_ptr here.
    const std::unique_ptr<LW::BrushBase> copy(brushes.CloneTemplate(1));
    auto* brush = dynamic_cast<LW::Brush*>(copy.get());
    ASSERT_NE(brush, nullptr);
    EXPECT_NE(brush, brushes.GetTemplate(1));
    EXPECT_EQ(brush->GetName(), GString("B"));
    EXPECT_EQ(brush->GetSize(), 5);
}

TEST_F(BrushSrvTest, AFailedWriteAnswersFalseAndLeavesTheOldFile)
{
    const BytesBrushSrv old = RecordBrushSrv("Old", 4, 4);
    // Save writes a temporary file and then puts it in the place of the old one. One case fails
    // the first step and the other the second, and neither may touch the old file.
    const struct {
        const char* what;
        lwplatform::FileFault fault;
    } cases[] = {
        {"the temporary file cannot be created", lwplatform::FileFault::Write},
        {"the temporary file cannot replace the old one", lwplatform::FileFault::Rename},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteUserBrushSrv(old);
        BrushSrv brushes;
        ASSERT_TRUE(brushes.Load());
        brushes.AddTemplate(brushes.GetTemplate(0)->Clone());
        int faults = 0;
        // Fails only the kind of fault under test and counts it. The count shows afterwards that
        // Save really came to that step and did not fail earlier for another reason.
        lwplatform::SetFileFaultHook([&](lwplatform::FileFault fault, const std::string&) {
            faults += fault == c.fault;
            return fault == c.fault;
        });
        EXPECT_FALSE(brushes.Save());
        lwplatform::SetFileFaultHook({});
        EXPECT_GT(faults, 0);
        EXPECT_TRUE(ReadHostBrushSrv(UserTemplateFile()) == old);
        // Also after a failure no temporary file stays behind.
        EXPECT_EQ(FilesInUserBrushes(), std::vector<std::string>{"brshs.dat"});
        // The failed attempt left the list in memory as it was, so a second Save writes both
        // templates.
        ASSERT_TRUE(brushes.Save()) << "without the fault";
        EXPECT_EQ(ReadHostBrushSrv(UserTemplateFile()), old + old);
    }
    // Without a folder that can take the file nothing can be written (a file stands in the
    // brushes folder's place), nor without a user folder.
    fs::remove_all(m_user / "Brushes");
    WriteHostBrushSrv(m_user / "Brushes", "not a folder");
    // A service without templates, so the failures below come from the folder alone.
    BrushSrv empty;
    EXPECT_FALSE(empty.Save());
    // An empty folder name must make Save fail; it must not fall back to the program folder, which
    // the next check finds still empty.
    m_toolHost.user = GString();
    EXPECT_FALSE(empty.Save());
    EXPECT_TRUE(fs::is_empty(m_host / "Brushes")) << "nothing written into the program folder";

    // A write that stops part-way reports it.
    LW::BrushParams params;
    params.maskSide = 8;
    params.size = 8;
    const std::vector<std::uint8_t> mask(64, 200);
    const LW::Brush brush(params, mask.data(), GString("Short"));
    // A record with a mask of side 8 needs 204 + 64 = 268 bytes. The three sizes end inside the
    // name, right after the block and one byte before the end of the mask.
    for (int room : {10, 204, 204 + 63}) {
        SCOPED_TRACE(room);
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(room));
        GMemStream small(buffer.data(), room);
        EXPECT_FALSE(LW::WriteBrushTemplateRecord(small, brush));
    }
    // Exactly the 268 bytes needed: the record fits without any room to spare.
    std::vector<std::uint8_t> buffer(204 + 64);
    GMemStream fits(buffer.data(), static_cast<std::int32_t>(buffer.size()));
    EXPECT_TRUE(LW::WriteBrushTemplateRecord(fits, brush));
}

// A tip record: the magic, the side and side^2 bytes (fewer when `bytes` says so).
BytesBrushSrv TipBrushSrv(int side, long bytes = -1, const char* magic = "TBS\n")
{
    // The length is given, so exactly four magic bytes are taken.
    BytesBrushSrv r(magic, 4);
    Put32BrushSrv(r, side);
    // A negative count asks for the full square, worked out in the wider type. Sides that cannot
    // be squared sensibly, such as -1 or 2^31-1, are passed with an explicit 0.
    const long count = bytes >= 0 ? bytes : static_cast<long>(side) * side;
    for (long i = 0; i < count; ++i)
        r.push_back(static_cast<char>(i + side));
    return r;
}

TEST(BrushTipFile, TheListEndsAt256TipsAWrongMagicOrABadRecord)
{
    // One record more than the list takes. The sides run from 1 to 9 and start over, so the second
    // tip has side 2.
    BytesBrushSrv many;
    for (int i = 0; i < 257; ++i)
        many += TipBrushSrv(1 + i % 9);
    const BytesBrushSrv two = TipBrushSrv(8) + TipBrushSrv(3);
    // A good record follows most of the bad ones, so a reader that went on after an error would
    // give three tips and not two. The last case shows that side 1024, with all its 1048576 bytes,
    // is still accepted.
    const struct {
        const char* what;
        BytesBrushSrv file;
        std::size_t tips;
    } cases[] = {
        {"257 valid records", many, 256},
        {"empty", "", 0},
        {"two", two, 2},
        {"wrong magic", two + TipBrushSrv(4, -1, "TBS\r") + TipBrushSrv(4), 2},
        {"magic cut", two + "TB", 2},
        {"side cut", two + BytesBrushSrv("TBS\n\x04\x00", 6), 2},
        {"tip cut", two + TipBrushSrv(4, 15), 2},
        {"side 0", two + TipBrushSrv(0) + TipBrushSrv(4), 2},
        {"side -1", two + TipBrushSrv(-1, 0) + TipBrushSrv(4), 2},
        {"side 1025", two + TipBrushSrv(1025, 0) + TipBrushSrv(4), 2},
        {"side 1024 without its bytes", two + TipBrushSrv(1024, 100), 2},
        {"side 2^31-1", two + TipBrushSrv(0x7FFFFFFF, 0), 2},
        {"side 1024", two + TipBrushSrv(1024), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GMemStream in(c.file.data(), static_cast<std::int32_t>(c.file.size()));
        const std::vector<LW::BrushTip> tips = LW::ReadBrushTips(in);
        // Ends the test on a wrong number, before tips[1] is read below.
        ASSERT_EQ(tips.size(), c.tips);
        for (std::size_t i = 0; i < tips.size(); ++i)
            ASSERT_EQ(tips[i].bytes.size(), static_cast<std::size_t>(tips[i].side) * tips[i].side);
        if (c.tips >= 2) {
            // The long list has side 2 in second place and the others have side 3. The first byte
            // has the same value, which shows that the tip's bytes were read from the right place.
            EXPECT_EQ(tips[1].side, c.file == many ? 2 : 3);
            EXPECT_EQ(tips[1].bytes[0], c.file == many ? 2 : 3);
        }
    }
    // A file that cannot be opened, like an empty file name, gives an empty list and not an error.
    EXPECT_TRUE(LW::ReadBrushTipFile(GFileName("Z:\\no\\such\\folder\\brshp.dat")).empty());
    EXPECT_TRUE(LW::ReadBrushTipFile(GFileName()).empty());
}

} // namespace
