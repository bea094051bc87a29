/*
 * Checks how the program's settings go between the settings file and the global Config. A test
 * either writes the file as text and runs ReadConfig on it, or fills Config and a MainWindowFacts
 * and looks at what WriteConfig leaves in the file. MainWindowFacts carries the window state that
 * is not part of Config. Config is shared by the tests, so a loop over several files resets it
 * before each read, and a gradient library must be set in Config before the read that looks up the
 * current gradient.
 */
#include "app/Config.h"

#include <memory>
#include <vector>

#include "app/Core.h"
#include "document/Gradient.h"
#include "libs/GCL/GIniFile.h"
#include "libs/GCL/GSystem.h"
#include "tests/app/AppTestSupport.h"
#include "tools/Gradients.h"

namespace {

// A library of n gradients named in index order. The settings only keep and compare pointers.
class TestGradients : public Gradients {
public:
    explicit TestGradients(int n) : Gradients(nullptr)
    {
        // The number is padded to three digits, so i = 7 gives "g007" and the names sort in index
        // order.
        for (int i = 0; i < n; ++i) {
            GString name;
            name.Format("g%03d", i);
            Add(new Gradient(name));
        }
    }
    // A gradient that is no entry.
    const GradientBase* Stranger() const { return &m_stranger; }

private:
    // It lives as long as the library but is not passed to Add, so no index leads to it.
    Gradient m_stranger{"stranger"};
};

// Gives each test short ways to open the settings file and to run ReadConfig on it with a fixed
// time.
class ConfigTest : public ProgramFolderTest {
protected:
    // The file name is asked from Core at each call, so the object belongs to the module that is
    // current then.
    GIniFile Settings() const { return GIniFile(Core::GetIniFileName()); }
    // The fixed time text stands for the moment of the start, which keeps the result independent
    // of the clock. The facts go in as the caller set them and come back overwritten by the read.
    void Read(MainWindowFacts& facts)
    {
        GIniFile ini = Settings();
        ReadConfig(Config, ini, facts, "12:00:00 01.02.2026");
    }
    // Replaces the whole settings file, then reads it. The window facts are dropped, so this
    // serves tests that look at Config alone. Config is not reset here; a caller that needs a
    // fresh one does that first.
    void ReadWith(const std::string& text)
    {
        WriteSettingsFile(text);
        MainWindowFacts facts;
        Read(facts);
    }
};

TEST_F(ConfigTest, AMissingFileGivesEveryDefault)
{
    MainWindowFacts facts;
    // Both facts are set to something other than the expected defaults (true and 3), so the checks
    // at the end show that the read wrote them.
    facts.statusBarVisible = false;
    facts.currentTool = 0;
    Read(facts);
    EXPECT_EQ(Config.foregroundColor.ToRGB(), 0xFF0000u);
    EXPECT_EQ(Config.panelColor.ToRGB(), 0xEBECEEu);
    EXPECT_EQ(Config.workspaceColor.ToRGB(), 0x777777u);
    EXPECT_EQ(Config.framePanelColor.ToRGB(), 0xCDCFD3u);
    const LW::UndoOptions undo = Config.undo;
    // The limit on steps is off, yet its number still has its default of 50.
    EXPECT_TRUE(undo.allowUndo && undo.allowRedo && !undo.limitSteps && undo.limitSize);
    EXPECT_EQ(undo.maxSteps, 50);
    EXPECT_EQ(undo.maxMegabytes, 200);
    EXPECT_FALSE(Config.suppressSaveAsCopyQuestion);
    EXPECT_FALSE(Config.gamma.on);
    EXPECT_EQ(Config.gamma.red + Config.gamma.green + Config.gamma.blue, 3.0);
    EXPECT_FALSE(Config.keepPaintLayerAtEffectSwitch);
    EXPECT_TRUE(Config.openFolder.IsEmpty() && Config.saveFolder.IsEmpty() && Config.maskOpenFolder.IsEmpty() &&
                Config.maskSaveFolder.IsEmpty() && Config.filterPluginDirs.IsEmpty());
    EXPECT_TRUE(Config.savePicturesAsCopy && Config.showNewsCenter && Config.jpxSidecar &&
                Config.jpxImportDescription && Config.filterPluginType && Config.readExif && Config.autoSize);
    EXPECT_FALSE(Config.filterPluginSubs);
    EXPECT_EQ(Config.recentFilesNumber, 10);
    EXPECT_EQ(Config.slideshowInterval, 5);
    EXPECT_EQ(Config.slideshowDisplay, 1);
    EXPECT_TRUE(Config.slideshowLoop);
    EXPECT_EQ(Config.rotDlgWidth, 412);
    EXPECT_EQ(Config.rotDlgHeight, 378);
    EXPECT_EQ(Config.mergeDlgWidth, 656);
    EXPECT_EQ(Config.mergeDlgHeight, 522);
    EXPECT_EQ(Config.defaultSaveFormat, 5);
    EXPECT_TRUE(facts.statusBarVisible);
    EXPECT_FALSE(facts.singlePreview);
    EXPECT_EQ(facts.currentTool, 3);
}

TEST_F(ConfigTest, ReadLimitsAndMendedValues)
{
    // The field is a getter run after the read, not a value taken beforehand. It returns double so
    // that whole numbers, gamma values and colours fit one table; numbers of this size convert
    // exactly.
    struct Case {
        const char* text;
        std::function<double()> field;
        double expected;
    };
    // Two kinds of mending are told apart. Undo, interval, gamma and recent file numbers go to the
    // nearest limit: an interval of 999 becomes 180, one of 0 becomes 1. Save formats and dialog
    // sizes out of range fall back to their default: format 99 becomes 5, not 18, and a width of
    // 1000000 becomes 412. A gamma that is not finite becomes 1, so -inf does not end at the lower
    // limit of 0.25.
    const std::vector<Case> cases = {
        {"[Undo]\nmaxSteps=20000\n", [] { return Config.undo.maxSteps; }, 10000},
        {"[Undo]\nmaxMB=-4\n", [] { return Config.undo.maxMegabytes; }, 0},
        {"[Slideshow]\nInterval=0\n", [] { return Config.slideshowInterval; }, 1},
        {"[Slideshow]\nInterval=999\n", [] { return Config.slideshowInterval; }, 180},
        {"[MonitorGamma]\nRed=10\n", [] { return Config.gamma.red; }, 7},
        {"[MonitorGamma]\nGreen=0.1\n", [] { return Config.gamma.green; }, 0.25},
        {"[MonitorGamma]\nBlue=nan\n", [] { return Config.gamma.blue; }, 1},
        {"[MonitorGamma]\nRed=-inf\n", [] { return Config.gamma.red; }, 1},
        {"[RecentFiles]\nRecentFilesNumber=1000000000\n", [] { return Config.recentFilesNumber; }, 30},
        {"[RecentFiles]\nRecentFilesNumber=-1\n", [] { return Config.recentFilesNumber; }, 0},
        {"[Export]\nDefaultSaveFormat=99\n", [] { return Config.defaultSaveFormat; }, 5},
        {"[Export]\nDefaultSaveFormat=0\n", [] { return Config.defaultSaveFormat; }, 5},
        {"[Export]\nDefaultSaveFormat=18\n", [] { return Config.defaultSaveFormat; }, 18},
        {"[DialogSizes]\nRotDlgWidth=1000000\n", [] { return Config.rotDlgWidth; }, 412},
        {"[DialogSizes]\nRotDlgHeight=-5\n", [] { return Config.rotDlgHeight; }, 378},
        {"[DialogSizes]\nMergeDlgWidth=700\n", [] { return Config.mergeDlgWidth; }, 700},
        {"[DialogSizes]\nMergeDlgHeight=0\n", [] { return Config.mergeDlgHeight; }, 522},
        {"[Colors]\nColor1=255\n", [] { return Config.foregroundColor.ToRGB(); }, 255},
    };
    for (const Case& c : cases) {
        // Config is global; without a reset, a value left by an earlier case could pass for this
        // case's result.
        ResetProgramSettings();
        ReadWith(c.text);
        EXPECT_EQ(c.field(), c.expected) << c.text;
    }
    // The last case sets only a colour, so this is the width that a file without a MergeDlgWidth
    // key gives.
    EXPECT_LE(Config.mergeDlgWidth, GetScreenSize().cx);
}

TEST_F(ConfigTest, TheGammaSettingsReachTheDisplayTables)
{
    ReadWith("[MonitorGamma]\nEnabled=1\nRed=2\nGreen=1\nBlue=0.5\n");
    DisplayGammaSettings expected{true, 2.0, 1.0, 0.5};
    std::uint8_t tables[kDisplayGammaTableBytes];
    BuildDisplayGammaTables(expected, tables);
    // The provider has to be in place before InitDisplayGamma, whose tables are then compared byte
    // by byte with tables built directly from the same four values.
    SetDisplayGammaSettingsProvider([] { return Config.gamma; });
    InitDisplayGamma();
    EXPECT_EQ(std::memcmp(GetDisplayGammaTables(), tables, sizeof tables), 0);
}

TEST_F(ConfigTest, TheCurrentGradientFollowsTheLibrarysIndexRules)
{
    const TestGradients library(5);
    struct Case {
        const char* text;
        int index;
    };
    for (const Case& c : {Case{"", 0}, Case{"[Gradients]\nGradient=3\n", 3}, Case{"[Gradients]\nGradient=999\n", 0},
                          Case{"[Gradients]\nGradient=-3\n", 0}}) {
        // The read turns the stored index into a pointer through this library, so it must be set
        // first. An index outside 0 to 4 gives entry 0: 999 does not become 4, and -3 does not
        // become a count from the end.
        Config.gradients = &library;
        ReadWith(c.text);
        EXPECT_EQ(Config.currentGradient, library.GetGradient(c.index)) << c.text;
    }
    // A current gradient outside the library is written as the library's count.
    Config.currentGradient = library.Stranger();
    GIniFile ini = Settings();
    WriteConfig(Config, ini, MainWindowFacts());
    // Valid indices end at 4, so 5 names no entry. A result of -1 would mean that the key was not
    // written.
    EXPECT_EQ(ini.ReadInt("Gradients", "Gradient", -1), 5);
}

TEST_F(ConfigTest, TheFirstRunDateIsWrittenOnce)
{
    MainWindowFacts facts;
    GIniFile ini = Settings();
    // The read only notes the missing date; the start writes it once the window shows.
    ReadConfig(Config, ini, facts, "10:00:00 01.01.2026");
    EXPECT_EQ(ini.ReadString("Statistics", "FirstRunDate", ""), GString(""));
    WriteFirstRunDate(Config, ini);
    EXPECT_EQ(ini.ReadString("Statistics", "FirstRunDate", ""), GString("10:00:00 01.01.2026"));
    // A later start finds it and keeps it.
    ReadConfig(Config, ini, facts, "11:11:11 02.02.2027");
    // The second read found a date, so this call must leave the key alone; a write here would show
    // as 11:11:11 02.02.2027.
    WriteFirstRunDate(Config, ini);
    EXPECT_EQ(ini.ReadString("Statistics", "FirstRunDate", ""), GString("10:00:00 01.01.2026"));
}

TEST_F(ConfigTest, TheFirstCloseWritesEveryKeyInOrder)
{
    const TestGradients library(50);
    Config.gradients = &library;
    // Index 44 needs the library of 50 and differs from the default 0, so the written number must
    // come from the pointer's place in the library.
    Config.currentGradient = library.GetGradient(44);
    Config.openFolder = "C:\\Open\\";
    MainWindowFacts facts;
    facts.maximized = false;
    facts.left = 10;
    facts.top = 20;
    facts.width = 800;
    facts.height = 600;
    facts.newsItemStates = GString("7,1;12,0");
    facts.currentTool = 11;
    GIniFile ini = Settings();
    WriteConfig(Config, ini, facts);

    // The whole file is compared as bytes, so the order of sections and keys, the CRLF line ends
    // and the number formats all count. The colour 0xFF0000 is written in decimal as 16711680,
    // gamma with six decimals, switches as 0 or 1. A new key needs its place in this text.
    const std::string expected =
        "[Form]\r\nLeft=10\r\nTop=20\r\nWidth=800\r\nHeight=600\r\nInitMax=0\r\n"
        "[NFC]\r\nItemStates=7,1;12,0\r\n"
        "[Misc]\r\nStartupTool=11\r\nSavePicturesAsCopy=1\r\nShowNewsCenter=1\r\nReadExif=1\r\nAutoSize=1\r\n"
        "SinglePreview=0\r\n"
        "[Colors]\r\nColor1=16711680\r\n"
        "[Undo]\r\nAllowUndo=1\r\nAllowRedo=1\r\nUndoSteps=0\r\nUndoMB=1\r\nmaxSteps=50\r\nmaxMB=200\r\n"
        "[MonitorGamma]\r\nEnabled=0\r\nRed=1.000000\r\nGreen=1.000000\r\nBlue=1.000000\r\n"
        "[Gradients]\r\nGradient=44\r\n"
        "[Slideshow]\r\nLoop=1\r\nInterval=5\r\nDisplay=1\r\n"
        "[RecentFiles]\r\nSaveDir=\r\nMaskLoadDir=\r\nMaskSaveDir=\r\nLoadDir=C:\\Open\\\r\nRecentFilesNumber=10\r\n"
        "[FilterPlugins]\r\nDirs=\r\nType=1\r\nSubs=0\r\n"
        "[Export]\r\nDefaultSaveFormat=5\r\n"
        "[Dialogs]\r\nKeepPaintLayerAtEffectSwitch=0\r\nJPX=1\r\nJPXImportDescription=1\r\n"
        "[DlgSupress]\r\nSavePictureAsCopy=0\r\n"
        "[DialogSizes]\r\nRotDlgWidth=412\r\nRotDlgHeight=378\r\nMergeDlgWidth=656\r\nMergeDlgHeight=522\r\n"
        "[StatusBar]\r\nVisible=1\r\n";
    EXPECT_EQ(ReadSettingsFile(), expected);
}

TEST_F(ConfigTest, AMaximizedWindowKeepsItsLastNormalBounds)
{
    WriteSettingsFile("[Form]\r\nLeft=5\r\nTop=6\r\nWidth=700\r\nHeight=500\r\nInitMax=0\r\n");
    MainWindowFacts facts;
    // The facts now hold the bounds of the maximized window. Writing them would lose the normal
    // bounds 5, 6, 700 and 500 in the file, so only InitMax may change.
    facts.maximized = true;
    facts.left = 0;
    facts.width = 1920;
    GIniFile ini = Settings();
    WriteConfig(Config, ini, facts);
    EXPECT_EQ(ini.ReadInt("Form", "Left", -1), 5);
    EXPECT_EQ(ini.ReadInt("Form", "Width", -1), 700);
    EXPECT_TRUE(ini.ReadBool("Form", "InitMax", false));
    // The news states are left alone while the panel does not exist.
    EXPECT_EQ(ini.ReadString("NFC", "ItemStates", "none"), GString("none"));
}

TEST_F(ConfigTest, ValuesAreWrittenBackAsTheyStand)
{
    // Both values lie above what a read lets through, 10000 steps and a gamma of 7. They reach the
    // file unchanged because the limits act on reading, not on writing.
    Config.undo.maxSteps = 20000;
    Config.gamma.red = 12.5;
    GIniFile ini = Settings();
    WriteConfig(Config, ini, MainWindowFacts());
    EXPECT_EQ(ini.ReadInt("Undo", "maxSteps", 0), 20000);
    EXPECT_EQ(ini.ReadString("MonitorGamma", "Red", ""), GString("12.500000"));
}

} // namespace
