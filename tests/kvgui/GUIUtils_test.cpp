// The library service: start-up and shut-down, the INI reader cache, the template-file cache and
// the small utilities.
#include "KVSkinFolder.h"

#include "kvgui/Skin/KVControlTemplateCacheEntry.h"
#include "kvgui/Skin/KVDialogUtilities.h"
#include "kvgui/Skin/KVIniFileReader.h"
#include "kvgui/Skin/KVStringAndIntTable.h"
#include "kvgui/Skin/KVTimerObject.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinSystem.h"

#include <climits>
#include <cmath>
#include <stdexcept>

namespace {

// The library object in the inner braces creates the shared objects as it is constructed and
// clears them as it is destroyed. The checks before the closing brace therefore see a running
// library, and those after it a shut-down one.
TEST(LibraryLifetime, StartUpCreatesTheSharedObjectsAndShutDownClearsThem)
{
    {
        CKVGUIUtils library;
        EXPECT_NE(g_pKVFlagTable, nullptr);
        EXPECT_NE(g_pKVDIBList, nullptr);
        EXPECT_NE(g_pKVTimerObject, nullptr);
        EXPECT_LT(GetIniReaderCacheSize(), 1000u);
        EXPECT_NE(GetTransparentBltProc(), nullptr);
        EXPECT_NE(GetAlphaBlendProc(), nullptr);
    }
    EXPECT_EQ(g_pKVFlagTable, nullptr);
    EXPECT_EQ(g_pKVDIBList, nullptr);
    EXPECT_EQ(g_pKVTimerObject, nullptr);
    // Without a library the size query answers UINT32_MAX, which must not be taken for a real
    // size. This is why the check above asks for a small number and not just for any answer.
    EXPECT_EQ(GetIniReaderCacheSize(), UINT32_MAX);
    EXPECT_EQ(GetIniFileReader("C:\\any.ini", false), nullptr);
    EXPECT_EQ(GetControlTemplateCacheEntry("C:\\", "any.ini"), nullptr);
    EXPECT_EQ(GetTransparentBltProc(), nullptr);
}

TEST(LibraryLifetime, ASecondTimerObjectIsDroppedAndTheFirstStays)
{
    // Declared before the library, so this timer object exists during the whole start-up and is
    // still there after the shut-down.
    CKVTimerObject first;
    {
        CKVGUIUtils library;
        // The library's own timer object came second and was dropped, and the global is not
        // pointed at the first one either. The rest of the start-up goes on, as the flag table
        // shows.
        EXPECT_EQ(g_pKVTimerObject, nullptr);
        EXPECT_NE(g_pKVFlagTable, nullptr);
    }
    // A count of 1 shows that start-up and shut-down neither left a second instance counted nor
    // took the first one off the count.
    EXPECT_EQ(CKVTimerObject::GetInstanceCount(), 1);
}

TEST(LibraryLifetime, WithoutMsimgTheEntryPointsAreNullAndNotLookedUpAgain)
{
    // The function has to be withheld before the library object is constructed, because the result
    // of the lookup is fixed from then on. AlphaBlend stays available, so the two entry points are
    // seen to be resolved independently.
    lwplatform::SetOptionalFunctionAvailable("TransparentBlt", false);
    CKVGUIUtils library;
    EXPECT_EQ(GetTransparentBltProc(), nullptr);
    EXPECT_NE(GetAlphaBlendProc(), nullptr);
    lwplatform::SetOptionalFunctionAvailable("TransparentBlt", true);
    // The entry point was looked up once, when the library was first loaded.
    EXPECT_EQ(GetTransparentBltProc(), nullptr);
}

TEST(OsVersionClass, ClassesOfTheVersions)
{
    // The minor version matters as much as the major one: 4.0, 4.10 and 4.90 are class 0, but 4.1
    // is not. 5.0 is class 2 and 6.0 is class 3, while 5.1, 6.1, 0.0 and 10.0 all fall into class
    // 1.
    struct Case {
        DWORD major, minor;
        int expected;
    } const cases[] = {{4, 0, 0}, {4, 10, 0}, {4, 90, 0}, {4, 1, 1}, {5, 0, 2}, {5, 1, 1},
                       {6, 0, 3}, {6, 1, 1}, {0, 0, 1}, {10, 0, 1}};
    for (const Case& c : cases) {
        OSVERSIONINFOA info{};
        info.dwMajorVersion = c.major;
        info.dwMinorVersion = c.minor;
        lwplatform::SetVersionInfoForTesting(&info);
        // A new library object for each row makes the version be read again; one object around the
        // loop would keep the class of the first row.
        CKVGUIUtils library;
        EXPECT_EQ(GetOsVersionClass(), c.expected) << c.major << "." << c.minor;
        // The two predicates follow from the class: one holds for class 0 alone, the other for
        // class 2 alone. Version 6.0 with class 3 satisfies neither.
        EXPECT_EQ(IsWin4xPlatform(), c.expected == 0);
        EXPECT_EQ(IsWin2000Platform(), c.expected == 2);
        // Read once: a later change of the answer is not seen while the library lives.
        OSVERSIONINFOA other{};
        // Version 5.0 would be class 2, so a second reading would show in every row that expects
        // another class. In the row for 5.0 itself both answers are the same.
        other.dwMajorVersion = 5;
        lwplatform::SetVersionInfoForTesting(&other);
        EXPECT_EQ(GetOsVersionClass(), c.expected);
    }
    // Null takes the override away. The local structures of the loop are gone by now, and later
    // tests should not see a version set here.
    lwplatform::SetVersionInfoForTesting(nullptr);
    CKVGUIUtils library;
    EXPECT_EQ(GetOsVersionClass(), 1);
}

TEST(Utilities, RoundToIntRoundsHalvesAwayFromZeroAndClamps)
{
    // The value 2147483647.4 rounds to INT_MAX without needing the clamp, while 1e12 and -1e12 are
    // far outside the range of int and stop at its ends. A NaN has no nearest integer and gives 0.
    struct Case {
        double value;
        int expected;
    } const cases[] = {{0.5, 1},          {-0.5, -1},           {2.5, 3},          {-2.5, -3}, {2.49, 2},
                       {-2.51, -3},       {0.0, 0},             {1e12, INT_MAX},   {-1e12, INT_MIN},
                       {2147483647.4, INT_MAX}, {std::nan(""), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(RoundToInt(c.value), c.expected) << c.value;
}

TEST(Utilities, AllocOrNullAndFree)
{
    // A request for zero bytes gives null, so null from this function does not always mean that
    // memory ran out. FreeIfNotNull accepts that null, as the last line of the test shows.
    EXPECT_EQ(AllocOrNull(0), nullptr);
    void* p = AllocOrNull(16);
    ASSERT_NE(p, nullptr);
    FreeIfNotNull(p);
    FreeIfNotNull(nullptr);
}

TEST(Utilities, RectInsideDibAndClipping)
{
    CKV_DIB dib;
    ASSERT_TRUE(dib.Create(10, 8, 24, 0));
    // Right and bottom are exclusive, so {0, 0, 10, 8} just fits a DIB of 10 by 8, and 11 or 9 is
    // one too far. An empty rectangle (left and right both 3) and a reversed one (5 to 2) do not
    // count as inside.
    struct Case {
        RECT rect;
        bool inside;
    } const cases[] = {{{0, 0, 10, 8}, true},   {{2, 3, 4, 5}, true},   {{0, 0, 11, 8}, false},
                       {{0, 0, 10, 9}, false},  {{-1, 0, 5, 5}, false}, {{3, 3, 3, 5}, false},
                       {{5, 3, 2, 6}, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsRectInsideDIB(&dib, &c.rect), c.inside) << c.rect.left << "," << c.rect.right;
        // The nines are a marker. ClipRectToDIB does not shorten a rectangle that reaches over the
        // edge: it answers false and leaves the destination as it was. No inside case has a right
        // edge of 9, so the two outcomes cannot be confused.
        RECT destination{9, 9, 9, 9};
        EXPECT_EQ(ClipRectToDIB(&destination, &dib, &c.rect), c.inside);
        if (c.inside)
            EXPECT_EQ(destination.right, c.rect.right);
        else
            EXPECT_EQ(destination.right, 9);
    }
    RECT whole{0, 0, 1, 1};
    EXPECT_FALSE(IsRectInsideDIB(nullptr, &whole));
    // A DIB on which Create was never called has no pixels, so even a rectangle of one pixel lies
    // outside it.
    CKV_DIB empty;
    EXPECT_FALSE(IsRectInsideDIB(&empty, &whole));
}

TEST(Utilities, LongestTokenSplitsAtAnyDelimiter)
{
    // Of tokens with equal length the first wins, as "abc" does over "def". Each character of the
    // delimiter string separates on its own: "x;yy,zz" with ";," gives x, yy and zz. With no
    // delimiters the whole text is one token.
    struct Case {
        const char* text;
        const char* delimiters;
        const char* expected;
    } const cases[] = {{"ab cdef gh", " ", "cdef"}, {"abc,def", ",", "abc"},  {",,,", ",", ""},
                       {"", ",", ""},               {"x;yy,zz", ";,", "yy"}, {"whole", "", "whole"}};
    for (const Case& c : cases) {
        // The old content makes the rows with an empty result meaningful: the output must be
        // overwritten even when no token is found.
        CString out("old");
        GetLongestToken(&out, c.text, c.delimiters);
        EXPECT_STREQ(out.GetString(), c.expected) << c.text;
    }
}

// Records what an alignment call passes on and throws from the template loader, so that the test
// can see both the arguments that arrive and what the forwarder does with an exception.
class FakeDialogUtilities : public IKVDialogUtilities {
public:
    int FindFreeDialogItemId(HWND) override { return 105; }
    void AlignWindowToWindow(HWND window, HWND, UINT sides, UINT edges, bool resize, const POINT*, UINT flags) override
    {
        aligned = window;
        alignArguments = {sides, edges, resize ? 1u : 0u, flags};
    }
    bool NormalizeDialogScale(HWND) override { return true; }
    bool LoadDialogTemplateForLocale(const char**, HGLOBAL*, void*, void**, DWORD*) override
    {
        throw std::runtime_error("fault in the locale template");
    }
    bool IsFontUsable(const char* face) override { return std::string(face) != "Unavailable"; }

    HWND aligned = nullptr;
    std::vector<UINT> alignArguments;
};

TEST(Utilities, DialogForwardersReachTheInstalledUtilities)
{
    // With nothing installed the forwarders have fixed answers: no item id, no scaling, but every
    // font name counts as usable, even the one the fake will refuse.
    EXPECT_EQ(GetFreeDialogItemId(nullptr), 0);
    EXPECT_FALSE(NormalizeDialog(nullptr));
    EXPECT_TRUE(IsFontUsable("Unavailable"));
    FakeDialogUtilities fake;
    SetKVDialogUtilities(&fake);
    EXPECT_EQ(GetFreeDialogItemId(nullptr), 105);
    EXPECT_TRUE(NormalizeDialog(nullptr));
    HWND window = reinterpret_cast<HWND>(0x10);
    // The flags argument is left out here and arrives as 0, the last number in the recorded list;
    // the resize flag is recorded as 1.
    AlignWindow(window, nullptr, 5, 6, true, nullptr);
    EXPECT_EQ(fake.aligned, window);
    EXPECT_EQ(fake.alignArguments, (std::vector<UINT>{5, 6, 1, 0}));
    // The fake throws here. The forwarder has to turn the exception into false and not let it
    // reach its caller.
    EXPECT_FALSE(LoadLocaleDialogTemplate(nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(IsFontUsable("Unavailable"));
    // The fake is a local object, so it has to be uninstalled before the test returns, or the
    // forwarders would go on using a destroyed object.
    SetKVDialogUtilities(nullptr);
}

// ---------------------------------------------------------------------------------------------
// The reader cache

class ReaderCacheTest : public SkinFolderTest {
protected:
    void SetUp() override
    {
        SkinFolderTest::SetUp();
        // On the manual clock, time moves only when a test advances it, so the order of last use
        // does not depend on how fast the machine is.
        lwplatform::test::UseManualClock();
    }
    void TearDown() override
    {
        SkinFolderTest::TearDown();
        lwplatform::test::UseRealClock();
    }
    // An INI file of the given number of keys.
    void PutKeys(const std::string& name, int keys) const
    {
        std::string text = "[s]\n";
        for (int i = 0; i < keys; ++i)
            text += "key" + std::to_string(i) + "=" + std::string(40, 'v') + "\n";
        Put(name, text);
    }
    CKVIniFileReader* Use(const std::string& name)
    {
        // One step of the clock before each lookup gives every use its own time. Without it
        // several readers could share a time and the least recently used one would not be defined.
        lwplatform::test::AdvanceClock(1);
        return GetIniFileReader(Path(name).c_str(), false);
    }
    // Files whose readers are each estimated between 140,000 and 170,000 bytes: three stay below
    // the limit, four go over it, and trimming to 80 % of it keeps two.
    void PutLargeFiles(const std::vector<std::string>& names)
    {
        PutKeys("probe.ini", 1000);
        CKVIniFileReader probe;
        ASSERT_TRUE(probe.LoadFile(Path("probe.ini").c_str()));
        // The probe gives the average cost of a key, and 155000 is the middle of the wanted range.
        // If 1000 keys were estimated at 200,000 bytes, a key would cost 200 and each file would
        // get 775 keys.
        const int keys = static_cast<int>(155000.0 / (probe.EstimateSize() / 1000.0));
        for (const std::string& name : names)
            PutKeys(name, keys);
        CKVIniFileReader sample;
        // The key count is only extrapolated, so a real file is measured too. Both measuring
        // readers are local objects loaded directly and take no room in the cache.
        ASSERT_TRUE(sample.LoadFile(Path(names[0]).c_str()));
        ASSERT_GT(sample.EstimateSize(), 140000u);
        ASSERT_LT(sample.EstimateSize(), 170000u);
    }
};

TEST_F(ReaderCacheTest, OnePerPathIgnoringCaseAndMissingFilesAreNotCached)
{
    Put("Skin.ini", "[a]\nk=1\n");
    CKVIniFileReader* first = GetIniFileReader(Path("Skin.ini").c_str(), false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetIniFileReader(Path("SKIN.INI").c_str(), false), first);
    EXPECT_EQ(first->GetInt("a", "k", 0), 1);
    EXPECT_EQ(GetIniFileReader(Path("missing.ini").c_str(), false), nullptr);
    // The failed lookup above must leave no trace: once the file exists, an ordinary lookup
    // without the reload flag has to find it.
    Put("missing.ini", "[a]\nk=2\n");
    CKVIniFileReader* later = GetIniFileReader(Path("missing.ini").c_str(), false);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->GetInt("a", "k", 0), 2);
}

TEST_F(ReaderCacheTest, AReloadGivesANewReaderAndAPinnedOldOneStaysValidUntilUnpinned)
{
    Put("a.ini", "[a]\nk=1\n");
    CKVIniFileReader* old = GetIniFileReader(Path("a.ini").c_str(), false);
    ASSERT_NE(old, nullptr);
    // The pin has to be set before the reload, because it is what keeps the old reader alive once
    // a new one takes its place in the lookups.
    EXPECT_TRUE(SetIniReaderKeep(old, true));
    Put("a.ini", "[a]\nk=2\n");
    CKVIniFileReader* fresh = GetIniFileReader(Path("a.ini").c_str(), true);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->GetInt("a", "k", 0), 2);
    // The holder that pinned the old reader can still use it.
    EXPECT_EQ(old->GetInt("a", "k", 0), 1);
    EXPECT_EQ(GetIniFileReader(Path("a.ini").c_str(), false), fresh);
    // Giving up the pin ends the life of the replaced reader, so the second call no longer finds
    // it and answers false. After this line the old pointer may only be compared, not used.
    EXPECT_TRUE(SetIniReaderKeep(old, false));
    EXPECT_FALSE(SetIniReaderKeep(old, false));
    EXPECT_FALSE(SetIniReaderKeep(nullptr, true));
}

TEST_F(ReaderCacheTest, AMissTrimsTheLeastRecentlyUsedUnpinnedReadersToEightyPercent)
{
    PutLargeFiles({"a.ini", "b.ini", "c.ini", "d.ini", "e.ini", "f.ini"});
    CKVIniFileReader* a = Use("a.ini");
    CKVIniFileReader* b = Use("b.ini");
    CKVIniFileReader* c = Use("c.ini");
    CKVIniFileReader* d = Use("d.ini");
    ASSERT_TRUE(a && b && c && d);
    // Loading d does not trim, because a, b and c together were still below the limit. The cache
    // may thus stand above its limit until the next miss.
    EXPECT_GT(GetIniReaderCacheSize(), kIniReaderCacheDefaultLimit);
    EXPECT_TRUE(SetIniReaderKeep(b, true));
    EXPECT_EQ(Use("a.ini"), a); // a is now the most recently used
    CKVIniFileReader* e = Use("e.ini");
    ASSERT_NE(e, nullptr);
    // c and d were the oldest unpinned readers; b is pinned.
    EXPECT_FALSE(SetIniReaderKeep(c, false));
    EXPECT_FALSE(SetIniReaderKeep(d, false));
    EXPECT_TRUE(SetIniReaderKeep(a, false));
    EXPECT_TRUE(SetIniReaderKeep(e, false));
    // The values consist of the letter v, so a key that is found reads as 0, while a lost one
    // would give the default of -1.
    EXPECT_EQ(b->GetInt("s", "key0", -1), 0);
    // The new reader is subtracted because trimming happens before it is added. What remains is a
    // and b, at most 340,000 bytes.
    EXPECT_LE(GetIniReaderCacheSize() - e->EstimateSize(), kIniReaderCacheDefaultLimit * 8 / 10);
    EXPECT_TRUE(SetIniReaderKeep(b, false));
}

TEST_F(ReaderCacheTest, PinnedReadersSurviveEvenWhenTheTargetIsNotReached)
{
    PutLargeFiles({"a.ini", "b.ini", "c.ini", "d.ini", "e.ini"});
    std::vector<CKVIniFileReader*> pinned;
    for (const char* name : {"a.ini", "b.ini", "c.ini", "d.ini"}) {
        pinned.push_back(Use(name));
        ASSERT_NE(pinned.back(), nullptr);
        EXPECT_TRUE(SetIniReaderKeep(pinned.back(), true));
    }
    // True does not mean that the target was reached: all four readers are pinned, and none may
    // go.
    EXPECT_TRUE(TrimIniReaderCache(0));
    ASSERT_NE(Use("e.ini"), nullptr);
    for (CKVIniFileReader* reader : pinned)
        EXPECT_TRUE(SetIniReaderKeep(reader, false));
}

TEST_F(ReaderCacheTest, LimitAndTrimRules)
{
    EXPECT_FALSE(SetIniReaderCacheLimit(kIniReaderCacheDefaultLimit - 1));
    EXPECT_TRUE(SetIniReaderCacheLimit(1u << 22));
    Put("one.ini", "[a]\nk=1\n");
    CKVIniFileReader* one = Use("one.ini");
    ASSERT_NE(one, nullptr);
    // A cache with a single entry is never trimmed.
    EXPECT_FALSE(TrimIniReaderCache(0));
    EXPECT_TRUE(SetIniReaderKeep(one, true));
    EXPECT_FALSE(TrimIniReaderCache(UINT32_MAX));
    Put("two.ini", "[a]\nk=1\n");
    CKVIniFileReader* two = Use("two.ini");
    ASSERT_NE(two, nullptr);
    // Now there are two entries. The pinned one stays and the other goes, so the last line of the
    // test can no longer pin it.
    EXPECT_TRUE(TrimIniReaderCache(0));
    EXPECT_TRUE(SetIniReaderKeep(one, false));
    EXPECT_FALSE(SetIniReaderKeep(two, true));
}

TEST_F(ReaderCacheTest, AFailedTemplateFileIsTriedAgainAndEntriesAreSharedPerFolderAndFile)
{
    EXPECT_EQ(GetControlTemplateCacheEntry(folder.c_str(), "templates.ini"), nullptr);
    Put("templates.ini", "[general]\n[button]\ncontrolClass=CKV_UniButton\n");
    CKVControlTemplateCacheEntry* entry = GetControlTemplateCacheEntry(folder.c_str(), "templates.ini");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(GetControlTemplateCacheEntry(folder.c_str(), "TEMPLATES.INI"), entry);
    EXPECT_GE(entry->FindByName("button"), 0);
    EXPECT_TRUE(RemoveControlTemplateCacheEntry(entry));
    EXPECT_FALSE(RemoveControlTemplateCacheEntry(entry));
    EXPECT_FALSE(RemoveControlTemplateCacheEntry(nullptr));
}

TEST_F(ReaderCacheTest, ATemplateEntryPinsItsReaderForItsWholeLife)
{
    Put("templates.ini", "[general]\n[b]\ncontrolClass=CKV_Static\n");
    Put("other.ini", "[a]\nk=1\n");
    CKVControlTemplateCacheEntry* entry = GetControlTemplateCacheEntry(folder.c_str(), "templates.ini");
    ASSERT_NE(entry, nullptr);
    CKVIniFileReader* reader = entry->GetReader();
    // A second reader is needed because a cache with one entry is not trimmed, and the trim would
    // then say nothing about the pin.
    ASSERT_NE(Use("other.ini"), nullptr);
    EXPECT_TRUE(TrimIniReaderCache(0));
    EXPECT_EQ(GetIniFileReader(Path("templates.ini").c_str(), false), reader);
    EXPECT_TRUE(RemoveControlTemplateCacheEntry(entry));
    // Unpinned now: trimming may drop it.
    ASSERT_NE(Use("other.ini"), nullptr);
    EXPECT_TRUE(TrimIniReaderCache(0));
    EXPECT_FALSE(SetIniReaderKeep(reader, true));
}

} // namespace
