/*
 * Checks batch action records and the script files that hold them: lengths, round trips,
 * refreshing from the live effects, damaged input, failed writes, field limits and size
 * arithmetic. A script is the four bytes "VMS ", a 32-bit little-endian count, then the records
 * back to back, each starting with its own length. The tests reach it from two sides: WriteScript
 * and ReadScript take Windows paths, while ScriptFolder handles the same files byte by byte
 * through the host path. Damaged scripts are put together from real records copied with BytesOf,
 * patched at a known offset and joined by Script.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "browser/BatchAction.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "tests/browser/BatchTestSupport.h"

using namespace batchtest;

namespace {

// A private host folder of the test, removed after it.
struct ScriptFolder {
    std::filesystem::path host;
    ScriptFolder()
    {
        // mkdtemp writes the final name over the six X characters, so it needs a writable string
        // and not a literal. Each ScriptFolder gets a new folder this way, which lets the tests
        // count what is left in it.
        std::string t = "/tmp/lw-batch-XXXXXX";
        if (mkdtemp(t.data()))
            host = t;
    }
    ~ScriptFolder()
    {
        // With an error code remove_all reports a failed removal instead of throwing; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(host, ec);
    }
    // Gives the Windows form of a file in the folder, for the code under test; Bytes and Put reach
    // the same file by its host path.
    GFileName Win(const std::string& name) const
    {
        return GFileName(lwplatform::FromHostPath((host / name).string()).c_str());
    }
    std::vector<std::uint8_t> Bytes(const std::string& name) const
    {
        // Binary mode and stream buffer iterators deliver the bytes unchanged, with no white space
        // skipped. A file that cannot be opened yields an empty vector, so tests that index the
        // result check its size first.
        std::ifstream in(host / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        // Opening for output empties a file that is already there, so one name can serve a whole
        // table of cases without bytes of an earlier case staying behind.
        std::ofstream out(host / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

// The count is given apart from the records and not derived from them, so a test can build a file
// that claims more records than it holds.
std::vector<std::uint8_t> Script(const std::vector<std::vector<std::uint8_t>>& records, std::uint32_t count)
{
    std::vector<std::uint8_t> b = {'V', 'M', 'S', ' '};
    PutLE32(b, 4, count);
    for (const auto& r : records)
        b.insert(b.end(), r.begin(), r.end());
    return b;
}

// Makes a copy of the record that can be patched while the action itself stays as it was.
std::vector<std::uint8_t> BytesOf(const BatchAction& a)
{
    return {a.Bytes(), a.Bytes() + a.Length()};
}

} // namespace

TEST(BatchAction, EveryTypeHasItsLengthAndSurvivesAScriptRoundTrip)
{
    ProgramStrings strings;
    BatchTestFactory factory;
    struct Case {
        const char* what;
        BatchAction action;
        std::uint32_t length;
        std::uint32_t count;
        const char* line;
    };
    // An effect record is a 16-byte head followed by its entries. A number entry takes 80 bytes
    // and a switch 72, so two numbers give 16 + 2 * 80 = 176 and three numbers with a switch give
    // 16 + 240 + 72 = 328. The parameter count belongs to the record too: it is 1 for resize, page
    // size and rotate, though they have no effect entries, and 0 for both flips.
    const Case cases[] = {
        {"resize", BatchAction::Resize(), 52, 1, "Schalen"},
        {"page size", BatchAction::PageSize(), 48, 1, "Paginaformaat wijzigen"},
        {"rotate", BatchAction::Rotate(), 20, 1, "Roteren"},
        {"flip vertical", BatchAction::Flip(kBatchFlipVertical), 16, 0, "Verticaal spiegelen"},
        {"flip horizontal", BatchAction::Flip(kBatchFlipHorizontal), 16, 0, "Horizontaal spiegelen"},
        {"effect without entries", EffectAction(kNoEntries), 16, 0, "Test effect 240"},
        {"two numbers", EffectAction(kTwoNumbers), 176, 2, "Test effect 241"},
        {"three numbers and a switch", EffectAction(kThreeAndSwitch), 328, 4, "Test effect 242"},
        {"text", EffectAction(kText), 340, 1, "Test effect 243"},
        {"tint", EffectAction(kTint), 256, 3, "Tint"},
    };
    BatchActionList all;
    for (const Case& c : cases) {
        EXPECT_EQ(c.action.Length(), c.length) << c.what;
        EXPECT_EQ(c.action.ParamCount(), c.count) << c.what;
        EXPECT_EQ(BatchActionName(c.action), GString(c.line)) << c.what;
        all.push_back(c.action);
    }
    // Defaults of the picture actions.
    EXPECT_EQ(cases[0].action.U32(BatchField::KeepAspect), 1u);
    EXPECT_EQ(cases[0].action.U32(BatchField::Interpolation), 1u);
    EXPECT_EQ(cases[1].action.U32(BatchField::PaperColor), 0x00FFFFFFu);

    ScriptFolder dir;
    ASSERT_EQ(WriteScript(dir.Win("all.vms"), all), ScriptStatus::Ok);
    const std::vector<std::uint8_t> file = dir.Bytes("all.vms");
    // Stops the test here if the file is too short, since the memcmp below reads its first bytes
    // unchecked.
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(std::memcmp(file.data(), "VMS ", 4), 0);
    // The sum is the 8-byte file head plus the lengths from the table, 1276 bytes in all: nothing
    // is padded or written between the records.
    EXPECT_EQ(file.size(), 8u + 52 + 48 + 20 + 16 + 16 + 16 + 176 + 328 + 340 + 256);
    const ScriptReadResult read = ReadScript(dir.Win("all.vms"));
    ASSERT_EQ(read.status, ScriptStatus::Ok);
    ASSERT_EQ(read.actions.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_TRUE(read.actions[i] == all[i]) << cases[i].what;

    // An empty list is the magic and a count of 0, and reads as an empty list.
    ASSERT_EQ(WriteScript(dir.Win("empty.vms"), {}), ScriptStatus::Ok);
    EXPECT_EQ(dir.Bytes("empty.vms"), (std::vector<std::uint8_t>{'V', 'M', 'S', ' ', 0, 0, 0, 0}));
    const ScriptReadResult none = ReadScript(dir.Win("empty.vms"));
    EXPECT_EQ(none.status, ScriptStatus::Ok);
    EXPECT_TRUE(none.actions.empty());
}

TEST(BatchAction, SavingForcesTheExtensionVms)
{
    // Just the part after the last dot is replaced, so "a.b.c" becomes "a.b.vms"; a name without a
    // dot gets the extension added.
    const struct {
        const char* given;
        const char* saved;
    } cases[] = {
        {"C:\\S\\list.txt", "C:\\S\\list.vms"},
        {"C:\\S\\list", "C:\\S\\list.vms"},
        {"C:\\S\\list.vms", "C:\\S\\list.vms"},
        {"C:\\S\\a.b.c", "C:\\S\\a.b.vms"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GString(ScriptFileName(GFileName(c.given))), GString(c.saved)) << c.given;

    ProgramStrings strings;
    ScriptFolder dir;
    ASSERT_EQ(WriteScript(dir.Win("mine.txt"), {BatchAction::Rotate()}), ScriptStatus::Ok);
    EXPECT_TRUE(std::filesystem::exists(dir.host / "mine.vms"));
    EXPECT_FALSE(std::filesystem::exists(dir.host / "mine.txt"));
}

TEST(BatchAction, ReadingTakesNamesAndRangesOfTheLiveEffectAndKeepsStoredValues)
{
    ProgramStrings strings;
    BatchTestFactory factory;
    // A stored record of the three-numbers effect from another version: other names, ranges and
    // values; the reserved byte set.
    EffectParamRecord old;
    // The values are chosen to lie outside the stored ranges where it matters: 77 is beyond 5 to 6
    // and -50 beyond 0 to 1. Both fit the live ranges, 0 to 255 and -100 to 100, so they must come
    // back unchanged; limiting them to the stored ranges would lose them.
    old.Reset(kThreeAndSwitch);
    old.AddInt("Oud1", 5, 6, 77);
    old.AddInt("Oud2", 0, 1, -50);
    old.AddInt("Oud3", 0, 100, 4);
    old.AddSwitch("OudS", false);
    std::vector<std::uint8_t> stored(old.Bytes(), old.Bytes() + old.GetSize());
    // Byte 9 must read back as 0, while bytes 10 and 11 next to it are settings of the user and
    // must survive the refresh.
    stored[9] = 0x5A;
    stored[10] = 7;  // blend mode
    stored[11] = 40; // transparency

    // The same effect with its entries in another order than live: refreshed only up to the first
    // entry whose kind differs.
    EffectParamRecord swapped;
    // The live order is three numbers and then a switch. Entry 0 matches and takes the name
    // "Rood"; entry 1 is a switch where a number is expected, so the refresh ends there and "Y"
    // and "W" keep their stored names.
    swapped.Reset(kThreeAndSwitch);
    swapped.AddInt("X", 0, 1, 1);
    swapped.AddSwitch("Y", true);
    swapped.AddInt("Z", 0, 1, 1);
    swapped.AddInt("W", 0, 1, 1);

    // A stored record with more entries than the live effect has.
    EffectParamRecord longer;
    longer.Reset(kTwoNumbers);
    longer.AddInt("A", 0, 1, 9);
    longer.AddInt("B", 0, 1, 8);
    longer.AddInt("C", 0, 1, 7);

    ScriptFolder dir;
    dir.Put("s.vms", Script({stored, {swapped.Bytes(), swapped.Bytes() + swapped.GetSize()},
                             {longer.Bytes(), longer.Bytes() + longer.GetSize()}},
                            3));
    const ScriptReadResult r = ReadScript(dir.Win("s.vms"));
    ASSERT_EQ(r.status, ScriptStatus::Ok);
    ASSERT_EQ(r.actions.size(), 3u);

    const BatchAction& a = r.actions[0];
    EXPECT_EQ(a.Byte(9), 0);
    EXPECT_EQ(a.Byte(10), 7);
    EXPECT_EQ(a.Byte(11), 40);
    const auto e = a.Entries();
    ASSERT_EQ(e.size(), 4u);
    const struct {
        const char* name;
        std::int32_t min, max, value;
    } want[] = {{"Rood", 0, 255, 77}, {"B", -100, 100, -50}, {"C", 0, 9, 4}, {"Aan", 0, 0, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(a.EntryName(e[i]), GString(want[i].name)) << i;
        EXPECT_EQ(a.EntryValue(e[i]), want[i].value) << i;
        if (e[i].kind == EffectParamRecord::KindInt) {
            EXPECT_EQ(a.EntryMin(e[i]), want[i].min) << i;
            EXPECT_EQ(a.EntryMax(e[i]), want[i].max) << i;
        }
    }

    const auto s = r.actions[1].Entries();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(r.actions[1].EntryName(s[0]), GString("Rood"));
    EXPECT_EQ(r.actions[1].EntryName(s[1]), GString("Y"));
    EXPECT_EQ(r.actions[1].EntryName(s[3]), GString("W"));

    const auto l = r.actions[2].Entries();
    // The live effect has two entries, which rename the first two here. The third has no
    // counterpart and stays with its stored name and value, so the record is not shortened.
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(r.actions[2].EntryName(l[0]), GString("Rood"));
    EXPECT_EQ(r.actions[2].EntryName(l[1]), GString("Straal"));
    EXPECT_EQ(r.actions[2].EntryName(l[2]), GString("C"));
    EXPECT_EQ(r.actions[2].EntryValue(l[2]), 7);
}

TEST(BatchAction, DamagedScriptsKeepTheRecordsBeforeTheDamage)
{
    ProgramStrings strings;
    BatchTestFactory factory;
    const std::vector<std::uint8_t> good = BytesOf(BatchAction::Rotate());
    // Builds a flip record whose length field says what the case asks for. From 16 to 64 the
    // record really has that many bytes; for other lengths it has 16, so a length such as
    // 0xFFFFFFF0 can be claimed without being allocated.
    auto withLength = [](std::uint32_t length) {
        std::vector<std::uint8_t> r(length >= 16 && length <= 64 ? length : 16, 0);
        PutLE32(r, 0, length);
        PutLE32(r, 4, kBatchFlipVertical);
        return r;
    };
    // Takes the record by value, so the same source record serves several cases. It overwrites
    // four bytes: a value patched in at offset 8 also clears bytes 9 to 11 when it is below 256.
    auto patched = [](std::vector<std::uint8_t> r, std::size_t at, std::uint32_t v) {
        PutLE32(r, at, v);
        return r;
    };
    const std::vector<std::uint8_t> twoNumbers = BytesOf(EffectAction(kTwoNumbers));
    std::vector<std::uint8_t> unterminatedName = twoNumbers;
    // The first entry starts at 16 and its name 16 bytes further on. Filling all 64 bytes of the
    // name leaves no terminating zero, so a reader looking for one would run on into the next
    // entry.
    std::memset(unterminatedName.data() + 16 + 16, 'x', 64);
    std::vector<std::uint8_t> cut = twoNumbers;
    // The length field still says 176 while 100 bytes remain, so as the last record of a file it
    // ends before its stated length.
    cut.resize(100);
    const std::vector<std::uint8_t> resize = BytesOf(BatchAction::Resize());

    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        ScriptStatus status;
        std::size_t kept;
    };
    // The count of kept records tells how far reading came: with an intact rotate record first,
    // damage in the second leaves 1. An unknown type or effect is not damage as long as the
    // record's structure holds, so such records are kept and both cases read 2 with status Ok.
    const Case cases[] = {
        {"no magic", {'V', 'M', 'X', ' ', 0, 0, 0, 0}, ScriptStatus::NotScript, 0},
        {"empty file", {}, ScriptStatus::NotScript, 0},
        {"count missing", {'V', 'M', 'S', ' ', 1}, ScriptStatus::Damaged, 0},
        {"length below 4", Script({good, withLength(2)}, 2), ScriptStatus::Damaged, 1},
        {"length below 16", Script({good, withLength(12)}, 2), ScriptStatus::Damaged, 1},
        {"huge length", Script({good, withLength(0xFFFFFFF0u)}, 2), ScriptStatus::Damaged, 1},
        {"length cut by the end", Script({good, {16, 0}}, 2), ScriptStatus::Damaged, 1},
        {"count beyond the file", Script({good}, 1000000), ScriptStatus::Damaged, 1},
        {"record cut in the middle", Script({good, cut}, 2), ScriptStatus::Damaged, 1},
        {"unknown entry kind", Script({good, patched(twoNumbers, 16, 7)}, 2), ScriptStatus::Damaged, 1},
        {"entries short of the length", Script({good, patched(twoNumbers, 12, 1)}, 2), ScriptStatus::Damaged, 1},
        {"entries beyond the length", Script({good, patched(twoNumbers, 12, 3)}, 2), ScriptStatus::Damaged, 1},
        {"name without its end", Script({good, unterminatedName}, 2), ScriptStatus::Damaged, 1},
        {"flip of the wrong length", Script({good, withLength(20)}, 2), ScriptStatus::Damaged, 1},
        {"pixel width out of range", Script({good, patched(resize, 16, 40000)}, 2), ScriptStatus::Damaged, 1},
        {"negative percent", Script({good, patched(resize, 24, 0xFFFFFFFFu)}, 2), ScriptStatus::Damaged, 1},
        {"interpolation 3", Script({good, patched(resize, 40, 3)}, 2), ScriptStatus::Damaged, 1},
        {"angle 360", Script({patched(good, 16, 360)}, 1), ScriptStatus::Damaged, 0},
        {"unknown type kept", Script({good, patched(withLength(24), 4, 9)}, 2), ScriptStatus::Ok, 2},
        {"unknown effect kept", Script({good, patched(twoNumbers, 8, 0xEE)}, 2), ScriptStatus::Ok, 2},
    };
    ScriptFolder dir;
    for (const Case& c : cases) {
        dir.Put("d.vms", c.file);
        const ScriptReadResult r = ReadScript(dir.Win("d.vms"));
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.actions.size(), c.kept) << c.what;
        if (!r.actions.empty()) {
            EXPECT_TRUE(r.actions[0] == BatchAction::Rotate()) << c.what;
        }
    }
    // A file that is not there has a status of its own, unlike an empty file, which opens but is
    // not a script.
    EXPECT_EQ(ReadScript(dir.Win("missing.vms")).status, ScriptStatus::CannotOpen);
}

TEST(BatchAction, AFailedScriptWriteKeepsTheOldScript)
{
    ProgramStrings strings;
    ScriptFolder dir;
    ASSERT_EQ(WriteScript(dir.Win("keep.vms"), {BatchAction::Rotate()}), ScriptStatus::Ok);
    const std::vector<std::uint8_t> before = dir.Bytes("keep.vms");
    // Fails the save at two points: while the data is written and when the finished file is given
    // its name. The new list would make a file of 8 + 52 + 48 = 108 bytes against the old 28, so a
    // partly or wholly replaced script shows in the comparison.
    for (lwplatform::FileFault fault : {lwplatform::FileFault::Write, lwplatform::FileFault::Rename}) {
        auto previous = lwplatform::SetFileFaultHook([fault](lwplatform::FileFault f, const std::string&) {
            return f == fault;
        });
        EXPECT_EQ(WriteScript(dir.Win("keep.vms"), {BatchAction::Resize(), BatchAction::PageSize()}),
                  ScriptStatus::WriteFailed)
            << static_cast<int>(fault);
        // The hook is put back before the file is examined and before the next round installs its
        // own, so no fault stays active beyond the save it is meant for.
        lwplatform::SetFileFaultHook(previous);
        EXPECT_EQ(dir.Bytes("keep.vms"), before) << static_cast<int>(fault);
    }
    // Nothing else is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.host), std::filesystem::directory_iterator()), 1);
}

TEST(BatchAction, WritersKeepTheRecordWellFormed)
{
    BatchAction r = BatchAction::Resize();
    // SetField brings a value into the range of its field instead of refusing it: a width of 99999
    // is stored as 32000 and a height of -5 as 0. ReadScript treats a width of 40000 as damage, so
    // without these limits a saved list could fail to read back.
    const struct {
        std::size_t at;
        std::int64_t value;
        std::uint32_t stored;
    } cases[] = {
        {BatchField::WidthPixels, 99999, 32000},  {BatchField::HeightPixels, -5, 0},
        {BatchField::WidthPercent, 9000, 8000},   {BatchField::PercentMode, 7, 1},
        {BatchField::Interpolation, 5, 2},        {BatchField::NoShrink, 1, 1},
    };
    for (const auto& c : cases) {
        r.SetField(c.at, c.value);
        EXPECT_EQ(r.U32(c.at), c.stored) << c.at;
    }
    r.SetField(52, 1); // beyond the record: nothing
    EXPECT_EQ(r.Length(), 52u);
    EXPECT_TRUE(BatchAction::IsWellFormed(r.Bytes(), r.Length()));
    BatchAction p = BatchAction::PageSize();
    p.SetField(BatchField::Placement, 12);
    p.SetField(BatchField::PaperColor, 0x00123456);
    EXPECT_EQ(p.U32(BatchField::Placement), 8u);
    EXPECT_EQ(p.U32(BatchField::PaperColor), 0x00123456u);
    BatchAction rot = BatchAction::Rotate();
    // The angle stops at 359 and does not wrap around, so 400 does not become 40. A stored angle
    // of 360 counts as damage when read.
    rot.SetField(BatchField::Angle, 400);
    EXPECT_EQ(rot.I32(BatchField::Angle), 359);
}

TEST(BatchAction, SizeArithmetic)
{
    struct Case {
        const char* what;
        int W, H;
        bool percent;
        std::int32_t w, h; // pixels or percent
        bool keep, noEnlarge, noShrink;
        int wantW, wantH;
    };
    // A side of 0 means not given: with the aspect kept it follows from the other side, 1200 * 800
    // / 1600 = 600, and otherwise it keeps its old size. With both sides given and the aspect
    // kept, the tighter one decides, so a box of 800 x 2000 yields 800 x 600. Fractions are
    // dropped, 50 % of 1001 being 500, but a side does not fall below 1. In the panorama case
    // 300000 * 8000 is 2400000000, more than a signed 32-bit product can hold.
    const Case cases[] = {
        {"width only, keep", 1600, 1200, false, 800, 0, true, false, false, 800, 600},
        {"box 800 x 800, keep", 1600, 1200, false, 800, 800, true, false, false, 800, 600},
        {"2000 x 0 keep, no enlarge", 1600, 1200, false, 2000, 0, true, true, false, 1600, 1200},
        {"50 % of 1001 x 667, keep", 1001, 667, true, 50, 0, true, false, false, 500, 333},
        {"height only, keep", 1600, 1200, false, 0, 300, true, false, false, 400, 300},
        {"box tall, keep", 1600, 1200, false, 800, 2000, true, false, false, 800, 600},
        {"box wide, keep", 1600, 1200, false, 4000, 600, true, false, false, 800, 600},
        {"free pixels", 1600, 1200, false, 100, 50, false, false, false, 100, 50},
        {"free width only", 1600, 1200, false, 100, 0, false, false, false, 100, 1200},
        {"nothing given", 1600, 1200, false, 0, 0, true, false, false, 1600, 1200},
        {"percent both free", 200, 100, true, 50, 300, false, false, false, 100, 300},
        {"no enlarge, each side alone", 200, 100, true, 50, 300, false, true, false, 100, 100},
        {"no shrink, each side alone", 200, 100, true, 50, 300, false, false, true, 200, 300},
        {"tiny percent stays 1", 10, 10, true, 1, 1, false, false, false, 1, 1},
        {"8000 % of a panorama", 300000, 2000, true, 8000, 0, true, false, false, 24000000, 160000},
    };
    for (const Case& c : cases) {
        BatchAction a = BatchAction::Resize();
        a.SetField(BatchField::PercentMode, c.percent);
        // Just the pair of fields that belongs to the chosen mode is filled in, so a case cannot
        // pass by reading the other pair.
        a.SetField(c.percent ? BatchField::WidthPercent : BatchField::WidthPixels, c.w);
        a.SetField(c.percent ? BatchField::HeightPercent : BatchField::HeightPixels, c.h);
        a.SetField(BatchField::KeepAspect, c.keep);
        a.SetField(BatchField::NoEnlarge, c.noEnlarge);
        a.SetField(BatchField::NoShrink, c.noShrink);
        EXPECT_EQ(BatchTargetSize(a, c.W, c.H, true), GSize(c.wantW, c.wantH)) << c.what;

        // The page size uses the same steps, without the enlarge and shrink limits.
        BatchAction p = BatchAction::PageSize();
        // Offsets 16 to 36 hold the six size fields, which lie at the same places in both record
        // types; what follows them differs between resize and page size and is not copied.
        for (std::size_t at = 16; at <= 36; at += 4)
            p.SetField(at, a.I32(at));
        const GSize page = BatchTargetSize(p, c.W, c.H, false);
        // With false as last argument the limits of the resize action are left out, so both
        // results come from the size fields alone. The case of width 2000 without enlarging then
        // gives 2000 x 1500 and not 1600 x 1200.
        const GSize free = BatchTargetSize(a, c.W, c.H, false);
        EXPECT_EQ(page, free) << c.what;
    }
}
