// The convolution presets' file below the program folder: reading what is there, bounded and
// made safe; writing through a temporary file; two lists that change one file keep each other's
// presets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "effects/ConvolutionPresets.h"
#include "effects/FxConvolution.h"
#include "libs/GCL/GDirScan.h"
#include "libs/GCL/GFileStream.h"
#include "platform/win32/WinFile.h"

namespace {

// Gives each test of the fixture a folder of its own under C:\, named after the running test,
// which plays the program folder. The helpers read and write the preset file directly through
// streams, so a test can plant bytes for a list to load, or look at what a list wrote, without
// relying on the class it checks.
class ConvolutionPresetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = GFileName("C:\\") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "\\";
        ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    }

    GFileName File() const { return folder + "fx\\filtermatrix.dat"; }

    // Makes the fx folder first, since a fresh test folder has none. The result of that call is
    // not checked because the folder may already be there.
    void WriteFile(const std::vector<unsigned char>& bytes)
    {
        ::CreateDirectoryA((folder + "fx").c_str(), nullptr);
        GFileStream out(File(), 3, 2);
        ASSERT_EQ(out.Write(bytes.data(), static_cast<std::int32_t>(bytes.size())), static_cast<std::int32_t>(bytes.size()));
    }

    // Reads into a 64 KiB buffer and then shrinks it to the count Read returned, so the vector's
    // size is the file's size for anything up to 178 records of 368 bytes.
    std::vector<unsigned char> ReadFile() const
    {
        GFileStream in(File(), 0, 0);
        std::vector<unsigned char> bytes(1 << 16);
        bytes.resize(static_cast<std::size_t>(in.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()))));
        return bytes;
    }

    // The files of the fx folder.
    int FilesInFx() const
    {
        // Folders count as well as files: the test that puts a folder in the preset file's place
        // expects 1 here.
        int count = 0;
        for (GDirScan scan(folder + "fx\\*.*"); scan.IsValid(); scan.Next())
            ++count;
        return count;
    }

    GFileName folder;
};

// Builds one 368-byte record by hand, independent of Serialize: the name in bytes 0 to 255, 25
// kernel values from 256, the divisor at 356, the bias at 360 and four reserved bytes at 364.
// Kernel entry i holds fill + i, so an entry read from the wrong place shows up as a wrong value.
std::vector<unsigned char> Record(const std::string& name, std::int32_t fill, std::int32_t divisor, std::int32_t bias)
{
    std::vector<unsigned char> r(ConvolutionPresets::kRecordSize, 0);
    // The vector starts zeroed, so a shorter name ends in zeros; one of 256 bytes fills the field
    // and has no terminator.
    std::memcpy(r.data(), name.data(), std::min(name.size(), ConvolutionPresets::kNameSize));
    // Stores the value little-endian. The cast to unsigned makes the shifts of a negative value
    // work on its two's complement bits.
    auto put = [&](std::size_t at, std::int32_t v) {
        for (int k = 0; k < 4; ++k)
            r[at + k] = static_cast<unsigned char>(static_cast<std::uint32_t>(v) >> (8 * k));
    };
    for (int i = 0; i < 25; ++i)
        put(256 + 4 * static_cast<std::size_t>(i), fill + i);
    put(356, divisor);
    put(360, bias);
    put(364, 0x55555555); // reserved: not read
    return r;
}

// Takes the set from the effect itself, so it has the keys and form FxConvolution produces. Only
// kernel entry 12, the middle of the 25, is set; the others keep the defaults of
// ConvolutionParams, and tests tell presets apart by this entry.
GParamSet Params(std::int32_t centre, std::int32_t divisor, std::int32_t bias)
{
    FxConvolution fx;
    ConvolutionParams p;
    p.kernel[12] = centre;
    p.divisor = divisor;
    p.bias = bias;
    fx.SetValues(p);
    GParamSet set;
    fx.GetParams(set);
    return set;
}

std::int32_t KernelAt(const GParamSet& set, int i)
{
    std::int32_t k[25];
    EXPECT_TRUE(set.GetIntArray("Kernel", k, 25));
    return k[i];
}

std::int32_t IntOf(const GParamSet& set, const char* key)
{
    std::int32_t v = 0;
    EXPECT_TRUE(set.GetInt(key, v));
    return v;
}

} // namespace

TEST_F(ConvolutionPresetsTest, AMissingFileGivesAnEmptyListAndAShortTailIsLeftOut)
{
    ConvolutionPresets list(folder);
    list.Load();
    EXPECT_TRUE(list.Presets().empty());
    EXPECT_EQ(list.ItemsText(), GString());
    std::vector<unsigned char> bytes = Record("Scherp", 1, 3, -4);
    const std::vector<unsigned char> second = Record("Zacht", -2, 9, 7);
    bytes.insert(bytes.end(), second.begin(), second.end());
    bytes.resize(1000, 0xEE); // two records and 264 bytes of a third
    WriteFile(bytes);
    list.Load();
    ASSERT_EQ(list.Presets().size(), 2u);
    EXPECT_EQ(list.Presets()[0].name, GString("Scherp"));
    EXPECT_EQ(KernelAt(list.Presets()[0].params, 0), 1);
    // The last kernel entry: fill 1 + 24 = 25.
    EXPECT_EQ(KernelAt(list.Presets()[0].params, 24), 25);
    EXPECT_EQ(IntOf(list.Presets()[0].params, "Divisor"), 3);
    EXPECT_EQ(IntOf(list.Presets()[1].params, "Bias"), 7);
    EXPECT_EQ(list.ItemsText(), GString("Scherp\r\nZacht"));
    // A preset is a parameter set the effect takes.
    FxConvolution fx;
    fx.SetParams(list.Presets()[1].params);
    // Entry 3 of the second record: -2 + 3 = 1.
    EXPECT_EQ(fx.Values().kernel[3], 1);
    EXPECT_EQ(fx.Values().divisor, 9);
}

TEST_F(ConvolutionPresetsTest, OutsideRecordsAreMadeSafe)
{
    // Every number lies outside its range: kernel values from 1000 up come back as 255, the
    // divisor 0 as 1 and the bias -9999 as -255. The name must stop at its 256 bytes and not run
    // on into the kernel.
    std::vector<unsigned char> bytes = Record(std::string(256, 'N'), 1000, 0, -9999); // no zero in the name
    std::vector<unsigned char> breaks = Record("een\r\ntwee\nDrie", -300, -5, 300);
    bytes.insert(bytes.end(), breaks.begin(), breaks.end());
    WriteFile(bytes);
    ConvolutionPresets list(folder);
    list.Load();
    ASSERT_EQ(list.Presets().size(), 2u);
    EXPECT_EQ(list.Presets()[0].name, GString(std::string(256, 'N').c_str()));
    EXPECT_EQ(KernelAt(list.Presets()[0].params, 0), 255);
    EXPECT_EQ(IntOf(list.Presets()[0].params, "Divisor"), 1);
    EXPECT_EQ(IntOf(list.Presets()[0].params, "Bias"), -255);
    // Each break character becomes one space, so "\r\n" leaves two and "\n" one.
    EXPECT_EQ(list.Presets()[1].name, GString("een  twee Drie"));
    EXPECT_EQ(KernelAt(list.Presets()[1].params, 0), -255);
    // -300 + 24 = -276 is still below the range, so the last entry is limited as well.
    EXPECT_EQ(KernelAt(list.Presets()[1].params, 24), -255);
    EXPECT_EQ(IntOf(list.Presets()[1].params, "Divisor"), 1);
    EXPECT_EQ(IntOf(list.Presets()[1].params, "Bias"), 255);
    // One item per preset.
    EXPECT_EQ(list.ItemsText().Find("Drie"), list.ItemsText().GetLength() - 4);
}

TEST_F(ConvolutionPresetsTest, AddWritesRecordsAndCreatesTheFolder)
{
    ConvolutionPresets list(folder);
    list.Load();
    ASSERT_TRUE(list.Add("Eerste", Params(9, 5, -3)));
    ASSERT_TRUE(list.Add("", Params(1, 1, 0))); // empty and repeated names are accepted
    ASSERT_TRUE(list.Add("", Params(2, 1, 0)));
    const std::vector<unsigned char> bytes = ReadFile();
    ASSERT_EQ(bytes.size(), 3 * ConvolutionPresets::kRecordSize);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "Eerste");
    // Entry 12 starts at byte 256 + 48 = 304; 9 fits in the low byte, which comes first.
    EXPECT_EQ(bytes[256 + 4 * 12], 9);
    EXPECT_EQ(bytes[356], 5);
    // As 32 bits, -3 is 0xFFFFFFFD, so its first byte in the file is 0xFD.
    EXPECT_EQ(bytes[360], 0xFD); // -3
    for (std::size_t i = 364; i < 368; ++i)
        EXPECT_EQ(bytes[i], 0);
    EXPECT_EQ(FilesInFx(), 1); // no temporary file left behind
    ConvolutionPresets again(folder);
    again.Load();
    ASSERT_EQ(again.Presets().size(), 3u);
    EXPECT_TRUE(again.Presets()[0].params.IsEqual(list.Presets()[0].params));
    EXPECT_EQ(again.Presets()[0].name, GString("Eerste"));
    EXPECT_EQ(again.Presets()[2].name, GString());
}

TEST_F(ConvolutionPresetsTest, TwoListsOnOneFileKeepEachOthersPresets)
{
    ConvolutionPresets first(folder), second(folder);
    first.Load();
    second.Load();
    ASSERT_TRUE(first.Add("Van de eerste", Params(3, 1, 0)));
    // The second list was loaded while there was no file, so it can show two presets only if Add
    // takes in what the file holds now.
    ASSERT_TRUE(second.Add("Van de tweede", Params(4, 1, 0)));
    ASSERT_EQ(second.Presets().size(), 2u);
    // The first list still shows one preset; removing it keeps the second's.
    ASSERT_EQ(first.Presets().size(), 1u);
    // Index 0 refers to the preset this list shows, not to a stale copy of the whole file: writing
    // back the list's own view would have left an empty file and lost the other preset.
    ASSERT_TRUE(first.Remove(0));
    ASSERT_EQ(first.Presets().size(), 1u);
    EXPECT_EQ(first.Presets()[0].name, GString("Van de tweede"));
    ConvolutionPresets check(folder);
    check.Load();
    ASSERT_EQ(check.Presets().size(), 1u);
    EXPECT_EQ(check.Presets()[0].name, GString("Van de tweede"));
}

TEST_F(ConvolutionPresetsTest, RemoveTakesTheChosenPresetAndNothingChosenRewritesUnchanged)
{
    ConvolutionPresets list(folder);
    list.Load();
    ASSERT_TRUE(list.Add("A", Params(1, 1, 0)));
    ASSERT_TRUE(list.Add("B", Params(2, 1, 0)));
    ASSERT_TRUE(list.Add("A", Params(3, 1, 0)));
    const std::vector<unsigned char> before = ReadFile();
    // -1 and 3 are just outside the valid indexes 0 to 2. Both calls still report success, and the
    // file must keep the same bytes.
    ASSERT_TRUE(list.Remove(-1));
    ASSERT_TRUE(list.Remove(3));
    EXPECT_EQ(ReadFile(), before);
    ASSERT_TRUE(list.Remove(2)); // the second "A", not the first
    ASSERT_EQ(list.Presets().size(), 2u);
    // The centre values 1, 2 and 3 tell the two presets named "A" apart: 1 here means the first
    // one stayed.
    EXPECT_EQ(KernelAt(list.Presets()[0].params, 12), 1);
    EXPECT_EQ(list.Presets()[1].name, GString("B"));
    EXPECT_EQ(ReadFile().size(), 2 * ConvolutionPresets::kRecordSize);
}

TEST_F(ConvolutionPresetsTest, AFileThatCannotBeWrittenIsReportedAndNothingIsLeftBehind)
{
    // The file's name taken by a folder: the new file cannot replace it.
    ASSERT_TRUE(::CreateDirectoryA((folder + "fx").c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryA(File().c_str(), nullptr));
    ConvolutionPresets list(folder);
    list.Load();
    EXPECT_TRUE(list.Presets().empty());
    EXPECT_FALSE(list.Add("Nieuw", Params(8, 1, 0)));
    // A failed Add must not leave the preset in the list, which would then show something the file
    // does not hold.
    EXPECT_TRUE(list.Presets().empty());
    // Removing nothing still writes the file, so it fails here too.
    EXPECT_FALSE(list.Remove(-1));
    EXPECT_EQ(FilesInFx(), 1); // the folder in the way, no temporary file
    // "fx" a plain file: no folder can be made.
    GFileName other = GFileName("C:\\") + "other\\";
    ASSERT_TRUE(::CreateDirectoryA(other.c_str(), nullptr));
    { GFileStream block(other + "fx", 3, 2); }
    // The stream above is closed at the end of its block, leaving "fx" as an ordinary file before
    // the list is used. Load is not called first: Add has to cope without it.
    ConvolutionPresets blocked(other);
    EXPECT_FALSE(blocked.Add("X", Params(1, 1, 0)));
    // No program folder at all.
    ConvolutionPresets nowhere(GFileName("C:\\missing\\folder"));
    nowhere.Load();
    EXPECT_TRUE(nowhere.Presets().empty());
    EXPECT_FALSE(nowhere.Add("X", Params(1, 1, 0)));
}

TEST(ConvolutionPresetsFormTest, SerializeAndParseRoundTrip)
{
    // The first preset sits on the limits 255 and -255, which must survive unchanged: limiting
    // applies only beyond them.
    const std::vector<ConvolutionPreset> list{{"Rand", Params(-255, 255, 255)},
                                              {GString(std::string(300, 'x').c_str()), Params(0, 1, -255)}}; // cut to 256 bytes
    const std::vector<unsigned char> bytes = ConvolutionPresets::Serialize(list);
    ASSERT_EQ(bytes.size(), 2 * ConvolutionPresets::kRecordSize);
    const std::vector<ConvolutionPreset> back = ConvolutionPresets::Parse(bytes.data(), bytes.size());
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(back[0].params.IsEqual(list[0].params));
    EXPECT_EQ(back[0].name, GString("Rand"));
    // The cut name fills its whole field without a terminator and is still read back at full
    // length.
    EXPECT_EQ(back[1].name.GetLength(), 256);
    // One byte short of a record gives no preset at all, not a partly filled one.
    EXPECT_TRUE(ConvolutionPresets::Parse(bytes.data(), 367).empty());
}
