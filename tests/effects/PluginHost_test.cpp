#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/GProgressListener.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/Selection.h"
#include "effects/EffectSrv.h"
#include "effects/PSPluginHost.h"
#include "effects/PluginResources.h"
#include "platform/vcl/Menus.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinUser.h"
#include "tests/document/FakeEffect.h"
#include "tests/document/FakeShell.h"

namespace {

namespace fs = std::filesystem;

fs::path PluginFixtures()
{
    return fs::path(lwplatform::ProgramFolderHost()) / "plugins";
}

// LoadLibraryA and the folder list of the scan take paths in the Windows form, while
// std::filesystem works with host paths; every path handed over goes through here.
std::string WinPathOf(const fs::path& host)
{
    return lwplatform::FromHostPath(host.string());
}

// The calls a stand-in noted, and its settings, through its exports.
class StandinControl {
public:
    // Loading a file that is already loaded gives the same module, so this object and the host
    // talk to one set of notes and settings. The reference held here also keeps those notes alive
    // between runs, whatever the host does with its own reference.
    explicit StandinControl(const fs::path& file) : module(LoadLibraryA(WinPathOf(file).c_str())) {}
    ~StandinControl()
    {
        if (module)
            FreeLibrary(module);
    }
    // Each object owns one library reference and gives it back in its destructor; a copy would
    // give it back twice.
    StandinControl(const StandinControl&) = delete;
    StandinControl& operator=(const StandinControl&) = delete;
    std::string Calls() const
    {
        // A missing export yields a text no test expects, so a wrong file shows up as a readable
        // mismatch instead of a call through null.
        auto calls = reinterpret_cast<const char* (*)()>(GetProcAddress(module, "StandinCalls"));
        return calls ? calls() : "no stand-in";
    }
    void Reset() const
    {
        if (auto reset = reinterpret_cast<void (*)()>(GetProcAddress(module, "StandinReset")))
            reset();
    }
    // Like Reset, this does nothing when the export is missing; only Calls makes that visible.
    void Set(const char* key, std::intptr_t value) const
    {
        // The value has pointer width because a test also passes a device context handle through
        // it.
        if (auto set = reinterpret_cast<void (*)(const char*, std::intptr_t)>(GetProcAddress(module, "StandinSet")))
            set(key, value);
    }
    HMODULE module;
};

// A fresh folder of the test's own in the private temporary folder, with the stand-ins copied
// in; the registry with the real host and a plug-in menu holding its two fixed items.
class PluginHostTest : public ::testing::Test {
protected:
    // Runs before each test. The folder carries the test's name, and is emptied first because a
    // run that was broken off may have left files that the scan would list.
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() / (std::string("plughost-") + info->name());
        fs::remove_all(root);
        fs::create_directories(root);
        // The registry reaches the plug-ins through this host, so it is set before any menu is
        // built.
        srv.SetPluginHost(&host);
        menu = std::make_unique<TMenuItem>(nullptr);
        // These two items take positions 0 and 1 of the menu; Items and Tags therefore start
        // reading at position 2.
        auto* settings = new TMenuItem(nullptr);
        settings->SetCaption("Instellingen...");
        menu->Add(settings);
        auto* line = new TMenuItem(nullptr);
        line->SetCaption("-");
        menu->Add(line);
        // The old factory is kept because the setting is global and srv dies with the fixture;
        // TearDown puts it back first.
        previousFactory = LW::SetEffectFactory(&srv);
    }
    void TearDown() override
    {
        LW::SetEffectFactory(previousFactory);
        // A test that stops halfway may leave an injected key held down, which the abort check of
        // a later test would see.
        lwplatform::test::ResetInputState();
        // With an error code the removal does not throw, so a file that cannot be deleted does not
        // fail the test.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // The target name is free, including its extension and subfolders: Put("AllSuites",
    // "a/suites.dll") turns a .8bf fixture into a .dll, which the scan's file switch must tell
    // apart.
    fs::path Put(const char* standin, const fs::path& relative)
    {
        const fs::path to = root / relative;
        fs::create_directories(to.parent_path());
        fs::copy_file(PluginFixtures() / (std::string(standin) + ".8bf"), to, fs::copy_options::overwrite_existing);
        return to;
    }

    // dirs is a list of Windows paths separated by semicolons. Every call rebuilds the same menu,
    // so the tests also show that old items and numbers do not linger.
    void Build(const std::string& dirs, bool onlyFilterFiles = true, bool subFolders = false)
    {
        srv.BuildPluginMenu(*menu, PluginFolders{GString(dirs.c_str()), onlyFilterFiles, subFolders}, {});
    }

    // "category/name#tag" of every plug-in item, sorted, and the top-level captions.
    std::vector<std::string> Items() const
    {
        std::vector<std::string> out;
        // Starts after the two fixed items.
        for (int i = 2; i < menu->Count(); ++i) {
            const TMenuItem* group = menu->Items(i);
            // An item without children is not a category but a plain entry, such as the "Leeg"
            // shown when nothing was found, and is listed by its caption alone.
            if (group->Count() == 0) {
                out.push_back(group->Caption().str());
                continue;
            }
            for (int k = 0; k < group->Count(); ++k)
                out.push_back(group->Caption().str() + "/" + group->Items(k)->Caption().str() + "#" +
                              std::to_string(group->Items(k)->Tag()));
        }
        // Sorting makes the result independent of the order in which the file system lists a
        // folder.
        std::sort(out.begin(), out.end());
        return out;
    }

    // A set drops repeats, so comparing it with 0 to n-1 fails both on a gap and on a number given
    // twice.
    std::set<int> Tags() const
    {
        std::set<int> tags;
        for (int i = 2; i < menu->Count(); ++i)
            for (int k = 0; k < menu->Items(i)->Count(); ++k)
                tags.insert(menu->Items(i)->Items(k)->Tag());
        return tags;
    }

    // The number of the plug-in of that name in the table, or -1.
    int NumberOf(const char* name) const
    {
        for (int n = 0; n < 64; ++n)
            if (host.GetName(n) == GString(name))
                return n;
        return -1;
    }

    fs::path root;
    EffectSrv srv{GFileName("C:\\Program\\")};
    PSPluginHost host;
    std::unique_ptr<TMenuItem> menu;
    LW::EffectFactory* previousFactory = nullptr;
};

std::vector<std::string> NamesOnly(std::vector<std::string> items)
{
    for (std::string& item : items)
        item = item.substr(0, item.find('#'));
    return items;
}

TEST_F(PluginHostTest, ScanListsUsableFiltersOfTheFoldersByTheirSwitches)
{
    // Without folders the menu gets one disabled item after the fixed ones, so index 2 exists and
    // can be checked.
    Build("");
    EXPECT_EQ(Items(), std::vector<std::string>{"Leeg"}) << "no folders";
    EXPECT_FALSE(menu->Items(2)->Enabled());

    // The names cover the scan's choices. The two duplicates must give one item, the import kind
    // and the one without RGB none; X.8BF shows that the extension is matched without regard to
    // case, and suites.dll appears only when every file is tried.
    Put("Inverter", "a/inverter.8bf");
    Put("CancelAtStart", "a/cancel.8bf");
    Put("DuplicateA", "a/dup1.8bf");
    Put("DuplicateB", "a/dup2.8bf");
    Put("ImportKind", "a/import.8bf");
    Put("NoRgb", "a/norgb.8bf");
    Put("OldStyle", "a/old.8bf");
    Put("NoCaseOne", "a/X.8BF");
    Put("AllSuites", "a/suites.dll");
    Put("WildRects", "a/sub/deeper/wild.8bf");
    // Two text files that no loader accepts: y.8bf passes the extension check and must be dropped
    // on loading, notes.txt is only tried when every file is.
    std::ofstream(root / "a/y.8bf") << "not a library\n";
    std::ofstream(root / "a/notes.txt") << "not a library either\n";
    // The link points back to its own grandparent folder, so a scan that followed it with
    // subfolders on would descend without end.
    fs::create_directory_symlink(root / "a", root / "a/sub/loop");

    char start[MAX_PATH + 1] = {};
    // The scan must leave the current directory as it was; this value is compared after every
    // rebuild.
    ASSERT_GT(GetCurrentDirectoryA(sizeof start, start), 0u);

    // What folder a gives without its subfolders and with .8bf files only. Each case below adds
    // its own extra item to these five.
    const std::vector<std::string> flat = {"Doubles/Duplicate",          "Old style/Old style",
                                           "Stand-ins/Cancelled",        "Stand-ins/Inverter",
                                           "Stand-ins/Selection only"};
    struct Case {
        const char* what;
        bool onlyFilterFiles;
        bool subFolders;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {"Type 1, Subs 0", true, false, {}},
        {"Type 1, Subs 1: the link loop is not followed", true, true, {"Stand-ins/Wild requests"}},
        {"Type 0: every file is tried", false, false, {"Stand-ins/Every suite"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All three rebuilds read the same folder, so a difference in the result comes from the
        // switches alone.
        Build(WinPathOf(root / "a"), c.onlyFilterFiles, c.subFolders);
        std::vector<std::string> expected = flat;
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(NamesOnly(Items()), expected);
        std::set<int> numbers;
        // Five items must carry the numbers 0 to 4, six items 0 to 5.
        for (int n = 0; n < static_cast<int>(expected.size()); ++n)
            numbers.insert(n);
        EXPECT_EQ(Tags(), numbers) << "numbers from 0 on every rebuild";
        char now[MAX_PATH + 1] = {};
        GetCurrentDirectoryA(sizeof now, now);
        EXPECT_STREQ(now, start);
    }

    // A rebuild over other folders numbers from 0 again, and the names answer the new table.
    Put("WildRects", "b/wild.8bf");
    // The second folder does not exist; it must be passed over without costing the first one its
    // item.
    Build(WinPathOf(root / "b") + ";" + WinPathOf(root / "missing"));
    EXPECT_EQ(Items(), std::vector<std::string>{"Stand-ins/Wild requests#0"});
    EXPECT_STREQ(srv.GetPluginName(0).c_str(), "Wild requests");
    EXPECT_TRUE(srv.GetPluginName(1).IsEmpty());
    Build("");
    EXPECT_TRUE(srv.GetPluginName(0).IsEmpty()) << "a rebuild empties the table";
}

// Checks resource lookup on a loaded plug-in library, and that it follows the reference count: two
// loads need two frees before the resources are gone.
TEST_F(PluginHostTest, LibraryResourcesLiveAsLongAsTheLibrary)
{
    const fs::path file = Put("Inverter", "res/own.8bf");
    std::ofstream(root / "res/text.8bf") << "text\n";
    // Cleared first so that the error read below must come from this load.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(WinPathOf(root / "res/text.8bf").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);

    HMODULE first = LoadLibraryA(WinPathOf(file).c_str());
    ASSERT_NE(first, nullptr);
    // The second load returns the same handle and only raises the count.
    HMODULE second = LoadLibraryA(WinPathOf(file).c_str());
    EXPECT_EQ(first, second);
    HRSRC found = FindResourceA(first, MAKEINTRESOURCEA(16000), "PIPL");
    ASSERT_NE(found, nullptr);
    const DWORD size = SizeofResource(first, found);
    const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(first, found)));
    PiPLContents contents;
    ASSERT_TRUE(data);
    // Ties the two halves together: the bytes found through the resource calls are what the
    // property parser takes.
    ASSERT_TRUE(ParsePiPL(data, size, contents));
    EXPECT_STREQ(contents.info.name.c_str(), "Inverter");
    int names = 0;
    // The type is spelled "pipl" here and "PIPL" above, and must match both ways, as resource type
    // names ignore case. The callback counts through the pointer passed as the last argument.
    EXPECT_TRUE(EnumResourceNamesA(
        first, "pipl",
        [](HMODULE, LPCSTR, LPSTR, LONG_PTR count) -> BOOL {
            ++*reinterpret_cast<int*>(count);
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&names)));
    EXPECT_EQ(names, 1);

    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_NE(FindResourceA(first, MAKEINTRESOURCEA(16000), "PIPL"), nullptr) << "still loaded once";
    EXPECT_TRUE(FreeLibrary(first));
    // After the last free the handle no longer names a library, so lookup gives null and
    // enumeration fails.
    EXPECT_EQ(FindResourceA(first, MAKEINTRESOURCEA(16000), "PIPL"), nullptr);
    EXPECT_FALSE(EnumResourceNamesA(first, "PIPL", [](HMODULE, LPCSTR, LPSTR, LONG_PTR) -> BOOL { return TRUE; }, 0));
}

// ---- Runs ----

// Records every progress call.
class PluginProgressLog : public ProgressSink {
public:
    // Installs itself on construction and puts the former sink back on destruction, so it records
    // exactly what happens within its scope. Objects of this type must be destroyed in reverse
    // order of creation.
    PluginProgressLog() : previous(SetProgressSink(this)) {}
    ~PluginProgressLog() { SetProgressSink(previous); }
    void SetMainProgress(int done, int total) override { calls.emplace_back(done, total); }
    std::vector<std::pair<int, int>> calls;
    ProgressSink* previous;
};

// Gives each position a predictable colour, so misplaced rows or swapped channels show up.
// Position (1, 2) gives red 7, green 10 and blue 3, thus 0x80070A03. The alpha is 0x80 everywhere,
// which reveals a run that touches it.
std::uint32_t PluginPattern(int x, int y)
{
    return 0x80000000u | static_cast<std::uint32_t>((x * 7) & 0xFF) << 16 | static_cast<std::uint32_t>((y * 5) & 0xFF) << 8 |
           static_cast<std::uint32_t>((x + y) & 0xFF);
}

// The salt shifts the pattern sideways, so that an object and the background beneath it do not
// hold the same pixels.
void FillPluginPattern(PixMapARGB32& map, int salt)
{
    for (int y = 0; y < map.GetHeight(); ++y)
        for (int x = 0; x < map.GetWidth(); ++x)
            map.GetBits()[static_cast<std::size_t>(y) * map.GetWidth() + x] = PluginPattern(x + salt, y);
}

// Returns a copy, not a view, so a snapshot taken before a run stays valid for comparison
// afterwards.
std::vector<std::uint32_t> PixelsOf(const LW::Layer& layer)
{
    const PixMapARGB32& map = *layer.GetPixMap();
    return std::vector<std::uint32_t>(map.GetBits(), map.GetBits() + static_cast<std::size_t>(map.GetWidth()) * map.GetHeight());
}

class PluginRunTest : public PluginHostTest {
protected:
    void SetUp() override
    {
        PluginHostTest::SetUp();
        // The order of this list fixes the indexes for Control: 0 Inverter, 1 CancelAtStart, 2
        // NoCaseOne, 3 WildRects, 4 AllSuites. Add new ones at the end.
        for (const char* standin : {"Inverter", "CancelAtStart", "NoCaseOne", "WildRects", "AllSuites"})
            files.push_back(Put(standin, fs::path("run") / (std::string(standin) + ".8bf")));
        Build(WinPathOf(root / "run"));
        picture = std::make_unique<LW::Picture>(GSize(40, 36));
        FillPluginPattern(*picture->GetBackground()->GetPixMap(), 0);
        ASSERT_TRUE(picture->PushDefaultModalSession());
    }
    LW::Layer& Background() { return *picture->GetBackground(); }
    // Runs over the whole layer, in the layer's own coordinates, and returns what the host
    // answers. The name is the one in the menu, not the file's: NoCaseOne.8bf is called "Selection
    // only". A name not found goes to the host as -1.
    bool Run(const char* name, LW::Layer& layer)
    {
        const PixMapARGB32& map = *layer.GetPixMap();
        return host.Apply(layer, GRect(0, 0, map.GetWidth(), map.GetHeight()), NumberOf(name));
    }
    // Opens the copied file that the scan listed, not the fixture, since only the same file gives
    // the same module and so the same notes.
    StandinControl Control(int index) { return StandinControl(files[static_cast<std::size_t>(index)]); }

    ProgramStrings strings;
    FakeShell shell;
    FakeEffectHost effectHost;
    std::vector<fs::path> files;
    std::unique_ptr<LW::Picture> picture;
};

TEST_F(PluginRunTest, InverterRunsInTilesOnTheBackgroundAndInsideASelection)
{
    // Held for the whole test, so the library stays loaded and its notes survive each run.
    const StandinControl inverter = Control(0);
    inverter.Reset();
    const std::vector<std::uint32_t> before = PixelsOf(Background());
    ASSERT_TRUE(Run("Inverter", Background()));
    // Each 4 is one tile: rows 0 to 15, 16 to 31 and the last 4 rows. The 1, 2, 3 and 5 come once
    // per run.
    EXPECT_EQ(inverter.Calls(), "1 2 3 case1 4 4 4 5") << "36 rows in tiles of 16";
    std::vector<std::uint32_t> inverted = before;
    // Flipping the low 24 bits turns each colour value v into 255 - v and leaves the alpha byte
    // alone.
    for (std::uint32_t& p : inverted)
        p ^= 0x00FFFFFFu;
    EXPECT_EQ(PixelsOf(Background()), inverted);

    // With a rectangular selection: inside inverted, outside as before (the mask blend).
    FillPluginPattern(*Background().GetPixMap(), 0);
    // The pattern was refilled just before, so `before` again describes the layer at the start of
    // this second run.
    ASSERT_TRUE(picture->GetSelection(false)->SelectRectangle(0, GRect(5, 6, 25, 30), 0));
    inverter.Reset();
    ASSERT_TRUE(Run("Inverter", Background()));
    // Rows 6 to 29 are 24 rows, thus one tile of 16 and one of 8.
    EXPECT_EQ(inverter.Calls(), "1 2 3 case2 4 4 5") << "the selection's 24 rows";
    const std::vector<std::uint32_t> after = PixelsOf(Background());
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 40; ++x) {
            // The right and bottom edges of the rectangle are not part of it: x runs from 5 to 24,
            // y from 6 to 29.
            const bool inside = x >= 5 && x < 25 && y >= 6 && y < 30;
            const std::size_t i = static_cast<std::size_t>(y) * 40 + x;
            ASSERT_EQ(after[i], inside ? before[i] ^ 0x00FFFFFFu : before[i]) << x << "," << y;
        }
}

// The filter case comes from the target: 1 for the background without a selection, 2 with one, 3
// for an object. A plug-in that does not support the case must be refused before it is entered.
TEST_F(PluginRunTest, FilterCaseFollowsTheTargetAndCancelChangesNothing)
{
    auto* object = new LW::Object(GPoint(3, 4), GSize(10, 8), picture.get());
    FillPluginPattern(*object->GetPixMap(), 3);
    ASSERT_TRUE(picture->InsertLayer(object, -1));
    const StandinControl inverter = Control(0);
    inverter.Reset();
    ASSERT_TRUE(Run("Inverter", *object));
    // The object is 8 rows high, less than one tile, hence a single 4.
    EXPECT_EQ(inverter.Calls(), "1 2 3 case3 4 5");

    // Case 1 cannot filter: never called on the background without a selection, case 2 with one.
    const StandinControl noCaseOne = Control(2);
    noCaseOne.Reset();
    const std::vector<std::uint32_t> before = PixelsOf(Background());
    EXPECT_FALSE(Run("Selection only", Background()));
    EXPECT_EQ(noCaseOne.Calls(), "");
    EXPECT_EQ(PixelsOf(Background()), before);
    // The same plug-in on the same layer now runs, because the selection turns case 1 into case 2.
    ASSERT_TRUE(picture->GetSelection(false)->SelectRectangle(0, GRect(0, 0, 10, 10), 0));
    EXPECT_TRUE(Run("Selection only", Background()));
    EXPECT_EQ(noCaseOne.Calls(), "1 2 3 case2 4 5");

    // Cancel at the parameters: nothing changes, neither start nor finish is called.
    const StandinControl cancel = Control(1);
    cancel.Reset();
    // Created only now, so the log holds the calls of the cancelled run and none of the earlier
    // ones.
    PluginProgressLog progress;
    const std::vector<std::uint32_t> now = PixelsOf(Background());
    EXPECT_FALSE(Run("Cancelled", Background()));
    EXPECT_EQ(cancel.Calls(), "1");
    EXPECT_EQ(PixelsOf(Background()), now);
    ASSERT_FALSE(progress.calls.empty());
    EXPECT_EQ(progress.calls.back(), std::make_pair(0, 1)) << "the bar is hidden after a failed run";
}

TEST_F(PluginRunTest, RequestsOutsideTheLayerReadAndWriteOnlyInside)
{
    const StandinControl wild = Control(3);
    wild.Reset();
    // A picture of only 7 by 5 pixels, separate from the fixture's, leaves little room around it,
    // so a request soon crosses an edge.
    auto small = std::make_unique<LW::Picture>(GSize(7, 5));
    FillPluginPattern(*small->GetBackground()->GetPixMap(), 0);
    ASSERT_TRUE(small->GetSelection(false)->SelectRectangle(0, GRect(0, 0, 7, 5), 0));
    LW::Layer& layer = *small->GetBackground();
    const std::vector<std::uint32_t> before = PixelsOf(layer);
    ASSERT_TRUE(Run("Wild requests", layer));
    EXPECT_EQ(wild.Calls(), "1 2 3 4 4 4 5");
    const std::vector<std::uint32_t> after = PixelsOf(layer);
    // Every colour byte becomes 0x5A while the alpha keeps its old value, although the plug-in
    // wrote to more than the layer holds.
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i], (before[i] & 0xFF000000u) | 0x005A5A5Au) << i;
}

TEST_F(PluginRunTest, EverySuiteAnswersAsTheHostPromises)
{
    const StandinControl suites = Control(4);
    suites.Reset();
    effectHost.colorDialogOk = true;
    effectHost.colorAnswer = 0x00332211; // colour reference: red 0x11, green 0x22, blue 0x33
    // Three tables of 256 values, one after another, each turning v into 255 - v. A picture shown
    // without them would differ clearly.
    std::uint8_t tables[768];
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            tables[c * 256 + v] = static_cast<std::uint8_t>(255 - v);
    effectHost.displayTables = tables;

    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 8;
    // A negative height stores the top row first, so pixel (x, y) is at y * 8 + x in the checks
    // below.
    info.bmiHeader.biHeight = -4;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(target && bits);
    std::fill_n(static_cast<std::uint32_t*>(bits), 32, 0xFF000000u);
    HGDIOBJ old = SelectObject(dc, target);
    // The plug-in draws into this device context, so it must stay alive, with the bitmap selected,
    // until the run is over.
    suites.Set("dc", reinterpret_cast<std::intptr_t>(dc));

    PluginProgressLog progress;
    const int blocks = lwplatform::GlobalBlockCount();
    ASSERT_TRUE(Run("Every suite", Background()));
    EXPECT_EQ(lwplatform::GlobalBlockCount(), blocks) << "blocks left by the plug-in are freed";
    // The colour 17,34,51 is the dialog's answer set above, 0x11, 0x22 and 0x33, in the order red,
    // green, blue.
    EXPECT_EQ(suites.Calls(), "1 2 3 abort=0 buffer=0,locked space=positive buffer-negative=-108 handle=300,0,kept "
                              "foreign=0,ignored disposed=0 displayed colour=17,34,51 maxSpace=64010080 5");
    // The dialog was opened once, with the plug-in's own starting colour: red 1, green 2, blue 3
    // in a colour reference.
    EXPECT_EQ(effectHost.colorDialogs, std::vector<std::uint32_t>{0x00030201u});
    EXPECT_EQ(progress.calls, (std::vector<std::pair<int, int>>{{1, 2}, {0, 1}})) << "totals of 0 and below are not passed";

    // displayPixels: the 2 x 2 map at row 1, column 3, through the display tables.
    GdiFlush();
    // The bits are read directly, past GDI, which is valid only after the GdiFlush above has
    // finished any waiting drawing.
    const auto* px = static_cast<const std::uint32_t*>(bits);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            // Pixel i of the source map holds 10 + i, 20 + i and 30 + i. Through the reversed
            // tables pixel 0 becomes 245, 235, 225; pixel 3, at row 2 and column 4 of the bitmap,
            // is px[20] and becomes 242, 232, 222.
            const int i = y * 2 + x;
            const std::uint32_t expected = static_cast<std::uint32_t>(255 - (10 + i)) << 16 |
                                           static_cast<std::uint32_t>(255 - (20 + i)) << 8 |
                                           static_cast<std::uint32_t>(255 - (30 + i));
            EXPECT_EQ(px[(1 + y) * 8 + 3 + x] & 0x00FFFFFFu, expected) << x << "," << y;
        }
    EXPECT_EQ(px[0] & 0x00FFFFFFu, 0u) << "the reversed rectangle drew nothing";
    // A bitmap cannot be deleted while a device context has it selected, so the old one goes back
    // in first.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);

    // Escape held: the abort check says so.
    suites.Reset();
    lwplatform::InjectKey(VK_ESCAPE, true);
    ASSERT_TRUE(Run("Every suite", Background()));
    EXPECT_NE(suites.Calls().find("abort=1"), std::string::npos) << suites.Calls();
    // Released again, since a held Escape would make later abort checks answer yes.
    lwplatform::InjectKey(VK_ESCAPE, false);
}

// The first run is opened by hand and left open, which stands for a plug-in that is still busy
// when a second one is started.
TEST_F(PluginRunTest, ASecondRunWhileOneIsInProgressIsRefused)
{
    PluginRunParams params;
    // The output is a copy of the input, as a run reads from one map and writes to the other.
    // params holds plain pointers, so this copy and the cases table must outlive EndForTest.
    std::unique_ptr<PixMapARGB32> copy(new PixMapARGB32(*Background().GetPixMap()));
    params.input = Background().GetPixMap();
    params.output = copy.get();
    params.width = 40;
    params.height = 36;
    std::uint8_t cases[7][4] = {{1, 1, 0, 0}};
    params.cases = cases;
    fplug::FilterRecord* record = nullptr;
    ASSERT_TRUE(pluginrun::BeginForTest(params, 1, &record));
    // Refused while the run is open; the same call succeeds once it is closed, which shows that
    // the refusal leaves nothing behind.
    EXPECT_FALSE(Run("Inverter", Background()));
    pluginrun::EndForTest();
    EXPECT_TRUE(Run("Inverter", Background()));
}

// Goes through Picture::ApplyPSPlugin instead of the host, because that call adds the undo entry.
// Each case applies, checks the change, undoes once and compares with the pixels before.
TEST_F(PluginRunTest, OneUndoRestoresWhatARunThroughThePictureChanged)
{
    const StandinControl inverter = Control(0);
    // Covers x from -6 to 46 and y from -4 to 40, so it sticks out on all four sides of the 40 by
    // 36 picture. An undo that saved only the visible part would lose its edges.
    auto* big = new LW::Object(GPoint(-6, -4), GSize(52, 44), picture.get());
    FillPluginPattern(*big->GetPixMap(), 9);
    ASSERT_TRUE(picture->InsertLayer(big, -1));
    struct Case {
        const char* what;
        int layer;
        bool select;
        bool clearAutoMask;
    };
    // Nothing in the loop removes a selection, so the case without one has to come first.
    const Case cases[] = {
        {"background, whole", 0, false, false},
        {"background, selection", 0, true, false},
        {"background, selection, autoMask cleared", 0, true, true},
        {"object larger than the picture, selection elsewhere", 1, true, false},
        {"object, autoMask cleared", 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        inverter.Reset();
        if (c.clearAutoMask)
            inverter.Set("clearAutoMask", 1);
        if (c.select) {
            ASSERT_TRUE(picture->SelectRectangleDirect(0, GRect(2, 3, 12, 9), 0));
        }
        LW::Layer& layer = *picture->GetLayer(c.layer);
        const PixMapARGB32& map = *layer.GetPixMap();
        // The area is in the layer's own coordinates. On the background with a selection it
        // shrinks to the selection; an object always gets its whole map, even when the selection
        // lies elsewhere.
        GRect area(0, 0, map.GetWidth(), map.GetHeight());
        if (c.layer == 0 && c.select)
            area = GRect(2, 3, 12, 9);
        const std::vector<std::uint32_t> before = PixelsOf(layer);
        ASSERT_TRUE(picture->ApplyPSPlugin(c.layer, area, NumberOf("Inverter")));
        // Makes the comparison after the undo meaningful: had the run changed nothing, that would
        // pass by itself.
        EXPECT_NE(PixelsOf(layer), before);
        EXPECT_STREQ(picture->GetUndoName().c_str(), "Inverter (Plug-infilter)") << "the undo entry names the plug-in";
        ASSERT_TRUE(picture->Undo());
        EXPECT_EQ(PixelsOf(layer), before);
    }
}

} // namespace

namespace {

// A selection with soft edges mixes old and new pixels in proportion to the mask. The test repeats
// the calculation for each pixel, so the rounding must agree too.
TEST_F(PluginRunTest, ASoftSelectionBlendsTheOutputByItsMaskExactly)
{
    ASSERT_TRUE(picture->GetSelection(false)->SelectRectangle(0, GRect(6, 5, 30, 28), 4));
    // The mask has one byte per picture pixel in the same row order, so index i means the same
    // pixel in the mask and the layer.
    const PixChannel& mask = *picture->GetSelection(false);
    const std::vector<std::uint32_t> before = PixelsOf(Background());
    ASSERT_TRUE(Run("Inverter", Background()));
    const std::vector<std::uint32_t> after = PixelsOf(Background());
    int partial = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const unsigned m = mask.GetBits()[i];
        partial += m > 0 && m < 255;
        std::uint32_t expected = before[i] & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const unsigned old = (before[i] >> shift) & 0xFF;
            // The mask weighs the inverted value against the old one, rounded down. With m = 128
            // and old = 40: (128 * 215 + 127 * 40) / 255 = 32600 / 255 = 127. At m = 0 the old
            // value stays, at 255 the new one replaces it.
            expected |= ((m * (255 - old) + (255 - m) * old) / 255) << shift;
        }
        ASSERT_EQ(after[i], expected) << i << " mask " << m;
    }
    EXPECT_GT(partial, 0) << "the selection has soft edges";
}

// One request through advance state on a 3 x 1 layer whose pixels have alpha 0, 128 and 255.
struct HandlingRun {
    // params points at these maps and at the cases array inside this object, so it must stay in
    // place from Begin until EndForTest.
    std::unique_ptr<PixMapARGB32> input;
    std::unique_ptr<PixMapARGB32> output;
    PluginRunParams params;
    std::uint8_t cases[7][4] = {};
    fplug::FilterRecord* record = nullptr;

    HandlingRun(std::uint8_t inHandling, std::uint8_t outHandling, bool isObject)
        : input(new PixMapARGB32(GSize(3, 1)))
    {
        input->GetBits()[0] = 0x00102030u;
        input->GetBits()[1] = 0x80102030u;
        input->GetBits()[2] = 0xFF102030u;
        // The output starts equal to the input, so a pixel that the write-back leaves alone still
        // shows its old value.
        output.reset(new PixMapARGB32(*input));
        // Every filter case gets the same handling, so the result does not depend on which case
        // Begin picks.
        for (auto& entry : cases) {
            entry[0] = inHandling;
            entry[1] = outHandling;
        }
        params.input = input.get();
        params.output = output.get();
        params.width = 3;
        params.height = 1;
        params.isObject = isObject;
        params.cases = cases;
        params.drawColor = GColor(0x11, 0x22, 0x33, 255);
    }
    // Uses case 3 for an object and case 1 otherwise, the same split the host makes for real
    // layers without a selection.
    bool Begin() { return pluginrun::BeginForTest(params, params.isObject ? 3 : 1, &record); }
    // Three pixels of three bytes each; with a single row, the distance between rows plays no
    // part. Valid only after advanceState has filled the request and before the run ends.
    std::vector<int> Input() const
    {
        const auto* bytes = static_cast<const std::uint8_t*>(record->inData);
        return std::vector<int>(bytes, bytes + 9);
    }
};

// Asks the host for the same three pixels under different input handlings. A matte mixes each
// colour with a background by its alpha; a zap replaces only the fully transparent pixel.
TEST(PluginHandling, InputHandlingComposesTransparentPixelsAsTheCaseAsks)
{
    struct Case {
        const char* what;
        std::uint8_t handling;
        bool isObject;
        std::vector<int> expected; // R, G, B of the three pixels (alpha 0, 128, 255)
    };
    // At alpha 128 the red value 16 gives 16 * 128 / 255 = 8 on black and (16 * 128 + 255 * 127) /
    // 255 = 135 on white. Without a mask, as on the background, alpha is ignored and even the
    // transparent pixel arrives unchanged.
    const Case cases[] = {
        {"straight", fplug::kInputStraightData, true, {0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30}},
        {"black matte", fplug::kInputBlackMat, true, {0, 0, 0, 8, 16, 24, 0x10, 0x20, 0x30}},
        {"white matte", fplug::kInputWhiteMat, true, {255, 255, 255, 135, 143, 151, 0x10, 0x20, 0x30}},
        {"grey matte without mask", fplug::kInputGrayMat, false, {0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30}},
        {"grey zap", fplug::kInputGrayZap, true, {128, 128, 128, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30}},
        {"foreground zap", fplug::kInputForegroundZap, true, {0x11, 0x22, 0x33, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandlingRun run(c.handling, fplug::kOutputStraightData, c.isObject);
        ASSERT_TRUE(run.Begin());
        // The request goes into the record first; advanceState then reads it and supplies the
        // data.
        run.record->inRect = {0, 0, 3, 1};
        ASSERT_EQ(run.record->advanceState(), 0);
        EXPECT_EQ(run.Input(), c.expected);
        // Ends the run inside the loop, because the next case could not begin while this one is
        // open.
        pluginrun::EndForTest();
    }
}

// The reverse of the input side: colours the plug-in wrote on a matte are freed from it by the
// pixel's alpha before they reach the output map. Opaque pixels need no change.
TEST(PluginHandling, MatteOutputIsTakenOffTheMatteOnWriteBack)
{
    struct Case {
        const char* what;
        std::uint8_t handling;
        std::uint32_t expected[3];
    };
    // The plug-in writes 200, 100, 50 into every pixel; alpha 0, 128 and 255.
    const Case cases[] = {
        {"straight", fplug::kOutputStraightData, {0x00C86432u, 0x80C86432u, 0xFFC86432u}},
        {"fill mask like straight", fplug::kOutputFillMask, {0x00C86432u, 0x80C86432u, 0xFFC86432u}},
        // (255 v - (255 - 128) x 255) / 128, clamped: 145, 0, 0; alpha 0 keeps the pixel.
        {"white matte", fplug::kOutputWhiteMat, {0x00102030u, 0x80910000u, 0xFFC86432u}},
        // 255 v / 128, clamped: 255, 199, 99.
        {"black matte", fplug::kOutputBlackMat, {0x00102030u, 0x80FFC763u, 0xFFC86432u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandlingRun run(fplug::kInputStraightData, c.handling, true);
        ASSERT_TRUE(run.Begin());
        run.record->outRect = {0, 0, 3, 1};
        ASSERT_EQ(run.record->advanceState(), 0);
        // The output buffer exists only once advanceState has answered the request for outRect.
        auto* out = static_cast<std::uint8_t*>(run.record->outData);
        for (int i = 0; i < 3; ++i) {
            out[i * 3] = 200;
            out[i * 3 + 1] = 100;
            out[i * 3 + 2] = 50;
        }
        // Ending the run writes the last buffer back, so the output map can be compared only after
        // this call.
        pluginrun::EndForTest();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(run.output->GetBits()[i], c.expected[i]) << i;
    }
}

} // namespace

namespace {

// Takes no action of its own on any message: the window is there to have the focus, and Escape has
// to be noticed by the running plug-in's abort check.
LRESULT CALLBACK PluginEscapeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// A plug-in keeps the main thread busy, so no message loop runs beside it. The abort check itself
// has to fetch waiting input, or Escape would go unseen until the run was over.
TEST_F(PluginRunTest, EscapeWaitingAtTheScreenEndsALongRunOnTheMainThread)
{
    ASSERT_TRUE(lwplatform::StartScreen());
    WNDCLASSA wc{};
    wc.lpfnWndProc = PluginEscapeProc;
    wc.lpszClassName = "PluginEscapeWindow";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "PluginEscapeWindow", "main", WS_POPUP | WS_VISIBLE, 10, 10, 120, 80, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Key input goes to the window with the focus, so this must be set before the event is posted.
    SetActiveWindow(window);
    SetFocus(window);
    QWindow* shown = lwplatform::ScreenWindowOf(window);
    ASSERT_NE(shown, nullptr);

    // The run polls the abort check until Escape is seen (within a bound of polls); the key is
    // native input nobody has taken yet, not a state of the key table.
    const StandinControl inverter = Control(0);
    inverter.Reset();
    inverter.Set("waitForAbort", 1000000);
    // A negative value would mean that Escape is already down; the abort must come from the
    // waiting event alone.
    EXPECT_GE(GetAsyncKeyState(VK_ESCAPE), 0);
    // The event is only queued here and handled later. postEvent takes ownership, which is why it
    // is created with new.
    QCoreApplication::postEvent(shown, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    const std::vector<std::uint32_t> before = PixelsOf(Background());
    EXPECT_FALSE(Run("Inverter", Background()));
    // The run stops in its first tile: no 4 is completed, no 5 follows, and the layer keeps its
    // pixels.
    EXPECT_EQ(inverter.Calls(), "1 2 3 case1 aborted");
    EXPECT_EQ(PixelsOf(Background()), before);
    DestroyWindow(window);
    lwplatform::StopScreen();
}

} // namespace
