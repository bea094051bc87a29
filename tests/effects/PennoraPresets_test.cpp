// The painterly preset files: the 632-byte record round-trips, short and foreign files change
// nothing, names are bounded to their fields, preset names cannot leave the presets folder, and
// the list is sorted, saved into and deleted from as the panel needs.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/FxPennora.h"
#include "effects/PennoraPresets.h"
#include "tests/effects/FxDataTestSupport.h"

namespace {

using fxtest::Bytes;

// Gives each of the 27 fields its own value, from 1 up to 1 + 26 * 4 = 105, so two fields swapped
// or skipped in the record show up in a comparison. The fields are listed in the order in which
// the record stores them.
PennoraParams Distinct()
{
    PennoraParams p;
    std::int32_t v = -3;
    for (std::int32_t* f : {&p.userDefined, &p.brushDensity, &p.bgType, &p.bgColor, &p.brushType, &p.brushRelief,
                            &p.brushColor, &p.minSize, &p.maxSize, &p.sizeType, &p.sizeVar, &p.minOrient,
                            &p.maxOrient, &p.orientType, &p.orientVar, &p.minTransp, &p.maxTransp, &p.transpType,
                            &p.transpVar, &p.colorHVar, &p.colorSVar, &p.colorBVar, &p.placeVert, &p.placeHorz,
                            &p.placeType, &p.paperRelief, &p.paperThreshold})
        *f = v += 4; // 1, 5, 9, ... all within the bounds the effect keeps
    return p;
}

// Reads a little-endian integer. The top byte is made unsigned before its shift, because a byte of
// 128 or more would otherwise be shifted into the sign bit of an int.
std::int32_t Le32(const Bytes& b, std::size_t at)
{
    return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(PennoraPresetsTest, TheRecordHoldsMagicNamesAndTheIntegersInOrder)
{
    Bytes bytes;
    const PennoraParams p = Distinct();
    // The 632 bytes are 4 of magic, two name fields of 260 at offsets 4 and 264, and 27 integers
    // of 4 bytes from 524 on: 524 + 108 = 632.
    ASSERT_TRUE(pennora::EncodePreset("brush.bmp", "C:\\papers\\p.bmp", p, bytes));
    ASSERT_EQ(bytes.size(), 632u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PNRA");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 4)), "brush.bmp");
    // This is the last byte of the brush field, at offset 263. It must be zero even though the
    // name is far shorter.
    EXPECT_EQ(bytes[4 + 259], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 264)), "C:\\papers\\p.bmp");
    EXPECT_EQ(Le32(bytes, 524), p.userDefined);
    EXPECT_EQ(Le32(bytes, 528), p.brushDensity);
    // bgColor is the fourth integer, at 524 + 3 * 4 = 536; paperThreshold is the last, at 524 + 26
    // * 4 = 628.
    EXPECT_EQ(Le32(bytes, 536), p.bgColor);
    EXPECT_EQ(Le32(bytes, 628), p.paperThreshold);
    GString brush, paper;
    PennoraParams back;
    ASSERT_TRUE(pennora::DecodePreset(bytes.data(), bytes.size(), brush, paper, back));
    EXPECT_EQ(brush, GString("brush.bmp"));
    EXPECT_EQ(paper, GString("C:\\papers\\p.bmp"));
    // Compares all fields at once. This works while the struct holds nothing but the integers the
    // record carries; padding or a further member could make it fail.
    EXPECT_EQ(std::memcmp(&back, &p, sizeof p), 0);
    // A name and its zero byte must fit the 260-byte field.
    EXPECT_TRUE(pennora::EncodePreset(GString(std::string(259, 'a').c_str()), "p", p, bytes));
    EXPECT_FALSE(pennora::EncodePreset(GString(std::string(260, 'a').c_str()), "p", p, bytes));
}

TEST(PennoraPresetsTest, WritingAndReadingRoundTripThroughTheEffect)
{
    fxtest::Folder folder;
    folder.Write("fx/pnr_brushes/b.bmp", fxtest::GreyBmp(2, 2, {1, 2, 3, 4}));
    FxPennora fx(folder.Windows());
    PennoraParams p = Distinct();
    // Starts at 0 so that the 1 expected below can only come from the save, which marks the
    // effect's own values as user defined as well as those in the file.
    p.userDefined = 0;
    fx.SetValues(p);
    fx.LoadBrush("b.bmp");
    // No such file exists here and the path lies outside the paper folder. The name is kept in
    // full all the same, and the preset must bring it back unshortened.
    fx.LoadPaper(folder.Windows() + "elsewhere.bmp");
    ASSERT_TRUE(WritePennoraPreset(fx, "Mijn preset")); // the presets folder is made
    EXPECT_EQ(fx.Values().userDefined, 1);
    EXPECT_EQ(folder.Read("fx/pnr_presets/Mijn preset").size(), 632u);

    FxPennora other(folder.Windows());
    ASSERT_TRUE(ReadPennoraPreset(other, "Mijn preset"));
    p.userDefined = 1;
    const PennoraParams read = other.Values();
    EXPECT_EQ(std::memcmp(&read, &p, sizeof p), 0);
    EXPECT_EQ(other.GetBrushName(), GString("b.bmp"));
    EXPECT_EQ(other.GetPaperName(), folder.Windows() + "elsewhere.bmp");
    // Reading a preset does not read the bitmaps; choosing it from the list does.
    EXPECT_TRUE(other.GetBrushMap()->IsEmpty());
    other.GetPresetList().Fill();
    // Find disregards case, so this still hits the entry saved as "Mijn preset".
    other.SelectListPreset(other.GetPresetList().Find("mijn PRESET"));
    EXPECT_EQ(other.GetBrushMap()->GetWidth(), 2);
}

TEST(PennoraPresetsTest, ShortForeignAndMissingFilesChangeNothing)
{
    fxtest::Folder folder;
    Bytes good;
    PennoraParams p = Distinct();
    ASSERT_TRUE(pennora::EncodePreset("x.bmp", "y.bmp", p, good));
    // One byte short of 632, the smallest possible shortfall.
    Bytes shortFile(good.begin(), good.end() - 1);
    Bytes foreign = good;
    // Turns the magic PNRA into PNRB and leaves the rest valid, so the magic alone decides.
    foreign[3] = 'B';
    folder.Write("fx/pnr_presets/short", shortFile);
    folder.Write("fx/pnr_presets/foreign", foreign);
    folder.Write("fx/pnr_presets/empty", Bytes{});
    folder.Write("fx/pnr_presets/sub/inner", good);
    FxPennora fx(folder.Windows());
    // "sub" is a folder and "sub\\inner" leads to a complete preset, so the latter is refused for
    // its name and not for its content.
    for (const char* name : {"short", "foreign", "empty", "missing", "sub", "sub\\inner", "..\\pnr_presets\\short", ""}) {
        EXPECT_FALSE(ReadPennoraPreset(fx, name)) << name;
        // A new effect has density 33 and brush t_brush2.bmp, while the preset data holds 5 and
        // x.bmp. Any value taken from a refused file would show.
        EXPECT_EQ(fx.Values().brushDensity, 33) << name;
        EXPECT_EQ(fx.GetBrushName(), GString("t_brush2.bmp")) << name;
    }
    // A longer file is read for its first 632 bytes.
    Bytes longer = good;
    longer.insert(longer.end(), 100, 7);
    folder.Write("fx/pnr_presets/longer", longer);
    EXPECT_TRUE(ReadPennoraPreset(fx, "longer"));
    EXPECT_EQ(fx.Values().brushDensity, p.brushDensity);
}

TEST(PennoraPresetsTest, NamesWithoutTheirZeroByteEndWithTheirField)
{
    fxtest::Folder folder;
    Bytes bytes;
    ASSERT_TRUE(pennora::EncodePreset("x", "y", PennoraParams{}, bytes));
    // Fills bytes 4 to 523, both name fields with their zero bytes, and leaves the magic and the
    // integers intact. Each name must stop after 260 characters; a brush name read up to a zero
    // byte would run on through the paper field.
    std::fill(bytes.begin() + 4, bytes.begin() + 524, 'n');
    folder.Write("fx/pnr_presets/unended", bytes);
    FxPennora fx(folder.Windows());
    ASSERT_TRUE(ReadPennoraPreset(fx, "unended"));
    EXPECT_EQ(fx.GetBrushName().GetLength(), 260);
    EXPECT_EQ(fx.GetPaperName().GetLength(), 260);
    // Such names cannot be written back: the save refuses rather than cutting them.
    EXPECT_FALSE(WritePennoraPreset(fx, "copy"));
    EXPECT_FALSE(folder.Exists("fx/pnr_presets/copy"));
}

TEST(PennoraPresetsTest, PresetNamesStayInsideThePresetsFolder)
{
    fxtest::Folder folder;
    FxPennora fx(folder.Windows());
    // Besides separators, drive colons and wildcards, names that begin with a dot are refused, as
    // the list skips such files. A dot or space at the end is refused as well; Windows drops
    // these, so the file would get another name.
    for (const char* bad : {"", "a\\b", "a/b", "c:x", "..", "a..b", ".hidden", "x*", "x?", "x|y", "q\"", "<a>",
                            "tab\tname", "trail.", "trail "}) {
        EXPECT_FALSE(pennora::IsValidPresetName(bad)) << bad;
        EXPECT_FALSE(WritePennoraPreset(fx, bad)) << bad;
    }
    EXPECT_FALSE(folder.Exists("fx/b"));
    // Would exist if "a\\b" or "a/b" had been taken as a path and its folder made.
    EXPECT_FALSE(folder.Exists("fx/pnr_presets/a"));
    for (const char* good : {"Mijn preset", "abc-1", "Olieverf (dik)", "é"})
        EXPECT_TRUE(WritePennoraPreset(fx, good)) << good;
    // Without bitmap names nothing is written.
    fx.LoadBrush("");
    EXPECT_FALSE(WritePennoraPreset(fx, "no brush"));
    EXPECT_FALSE(folder.Exists("fx/pnr_presets/no brush"));
}

TEST(PennoraPresetsTest, TheListIsSortedWithoutRegardToCaseAndSkipsFoldersAndHiddenFiles)
{
    fxtest::Folder folder;
    FxPennora empty(folder.Windows());
    EXPECT_EQ(empty.GetPresetList().GetCount(), 0); // no folder
    Bytes bytes;
    ASSERT_TRUE(pennora::EncodePreset("x", "y", PennoraParams{}, bytes));
    for (const char* name : {"beta", "Alpha", "gamma", "ALPHA2", ".secret", "delta"})
        folder.Write(std::string("fx/pnr_presets/") + name, bytes);
    folder.Write("fx/pnr_presets/folder/x", bytes);
    FxPennora fx(folder.Windows());
    const PennoraPresetList& list = fx.GetPresetList();
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetName(i).c_str());
    // Plain byte order would put "ALPHA2" before "Alpha", since capitals sort first. Without
    // regard to case, "Alpha" is the shorter of two equal beginnings and leads.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "delta", "gamma"}));
    EXPECT_EQ(list.Find("DELTA"), 3);
    EXPECT_EQ(list.Find("folder"), -1);
}

TEST(PennoraPresetsTest, SavingRefusesAnExistingNameAndSelectsTheNewEntry)
{
    fxtest::Folder folder;
    FxPennora fx(folder.Windows());
    PennoraPresetList& list = fx.GetPresetList();
    EXPECT_EQ(list.Save(fx, "Zomer"), PennoraPresetList::SaveResult::Saved);
    EXPECT_EQ(list.Save(fx, "Avond"), PennoraPresetList::SaveResult::Saved);
    // "Avond" sorts before "Zomer", so the new entry is at index 0 and the older one moves to 1.
    // The selection follows the sorted place, not the order of saving, and the effect holds the
    // same index.
    EXPECT_EQ(list.GetSelected(), 0);
    EXPECT_EQ(fx.GetSelectedPreset(), 0);
    const Bytes before = folder.Read("fx/pnr_presets/Zomer");
    PennoraParams changed = fx.Values();
    // Makes the effect differ from the saved file, so that an overwrite by the refused save below
    // would alter the bytes compared.
    changed.brushDensity = 5;
    fx.SetValues(changed);
    // The clash is found without regard to case. A name that is not valid gives Failed instead, so
    // the caller can tell the two apart.
    EXPECT_EQ(list.Save(fx, "ZOMER"), PennoraPresetList::SaveResult::Exists);
    EXPECT_EQ(folder.Read("fx/pnr_presets/Zomer"), before);
    EXPECT_EQ(list.Save(fx, "a/b"), PennoraPresetList::SaveResult::Failed);
    EXPECT_EQ(list.GetCount(), 2);

    list.SetSelected(1);
    ASSERT_TRUE(list.DeleteSelected(fx));
    EXPECT_FALSE(folder.Exists("fx/pnr_presets/Zomer"));
    EXPECT_EQ(list.GetCount(), 1);
    // Deleting clears the selection in both the list and the effect; the next entry does not take
    // its place.
    EXPECT_EQ(list.GetSelected(), -1);
    EXPECT_EQ(fx.GetSelectedPreset(), -1);
    EXPECT_FALSE(list.DeleteSelected(fx)); // nothing selected
}

TEST(PennoraPresetsTest, PresetsWithBareBitmapNamesFollowTheProgramFolder)
{
    fxtest::Folder first, second;
    for (fxtest::Folder* f : {&first, &second}) {
        f->Write("fx/pnr_brushes/b.bmp", fxtest::GreyBmp(2, 2, {1, 2, 3, 4}));
        f->Write("fx/pnr_paper/p.bmp", fxtest::GreyBmp(3, 1, {5, 6, 7}));
    }
    FxPennora fx(first.Windows());
    fx.LoadBrush("b.bmp");
    fx.LoadPaper("p.bmp");
    ASSERT_TRUE(WritePennoraPreset(fx, "mee"));
    // The copied preset holds just "b.bmp" and "p.bmp". Each effect looks them up under its own
    // program folder, so the file works in the second one unchanged.
    second.Write("fx/pnr_presets/mee", first.Read("fx/pnr_presets/mee"));
    FxPennora moved(second.Windows());
    moved.SelectListPreset(moved.GetPresetList().Find("mee"));
    // The brush is 2 wide and the paper 3, so a mix-up of the two maps would be noticed.
    EXPECT_EQ(moved.GetBrushMap()->GetWidth(), 2);
    EXPECT_EQ(moved.GetPaperMap()->GetWidth(), 3);

    // A preset whose bitmaps are missing keeps its numbers and paints nothing (empty brush).
    fxtest::Folder bare;
    bare.Write("fx/pnr_presets/mee", first.Read("fx/pnr_presets/mee"));
    FxPennora lost(bare.Windows());
    lost.SelectListPreset(0);
    EXPECT_EQ(lost.GetBrushName(), GString("b.bmp"));
    EXPECT_TRUE(lost.GetBrushMap()->IsEmpty());
    EXPECT_EQ(lost.Values().brushDensity, fx.Values().brushDensity);
}

} // namespace
