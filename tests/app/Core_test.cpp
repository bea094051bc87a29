/*
 * Runs Core through a start and its failures, the handling of the per-user settings files, the
 * program's titles, and the switching of tools and effects on a picture. Core gets its services
 * from a set of factories, so a test can log them, fake them or let one fail. Message boxes and
 * the question about an unfixed effect are answered by hooks, which must be set before the call
 * that asks and taken off while the variables they refer to still exist. The log pointer,
 * MainForm, Config and the effect factory are shared globals, so whoever sets one has to see to it
 * afterwards.
 */
#include "app/Core.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/MainFormBase.h"
#include "app/NotFixedDialog.h"
#include "app/UserLogSrv.h"
#include "document/EffectFactory.h"
#include "document/EffectModalSession.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixChannel.h"
#include "document/SessionSrv.h"
#include "effects/EffectSrv.h"
#include "effects/PresetSrv.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GIniFile.h"
#include "libs/GCL/MemSrv.h"
#include "kit/SkinSrv.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinShellFolder.h"
#include "platform/win32/WinUser.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeToolModes.h"
#include "tests/document/FakeEffect.h"
#include "tests/support/ProgramFolder.h"
#include "tools/BrushSrv.h"

namespace {

// The order services were made and deleted in.
std::vector<std::string>* g_log = nullptr;

// Does nothing while no log is set, so the wrapped services can also be used by tests that do not
// check the order.
void Note(const std::string& what)
{
    if (g_log)
        g_log->push_back(what);
}

// Wraps a service so that its making and its deletion show in the log. Core deletes through a
// pointer to the base, so Base needs a virtual destructor; the override on the destructor makes
// the compiler insist on it.
template <class Base>
struct Logged : Base {
    template <class... Args>
    explicit Logged(const char* name, Args&&... args) : Base(std::forward<Args>(args)...), name(name)
    {
        // Noted after the base is complete, so a "+" entry means a finished service.
        Note(std::string("+") + name);
    }
    // Runs before the base's destructor, so the entry marks the start of the deletion.
    ~Logged() override { Note(std::string("-") + name); }
    // Only the pointer is kept and the destructor still reads it, so the text has to outlive the
    // object. The factories pass string literals.
    const char* name;
};

// Load answers what the constructor was given. With false the service exists but its brush file
// counts as missing, which Core::Init treats differently from a factory that gives null: it shows
// a message.
struct FakeBrushSrv : BrushSrv {
    explicit FakeBrushSrv(bool found) : found(found) {}
    bool Load() override { return found; }
    bool found;
};

// Needs no folder; the one the factory receives is only noted in the log.
struct FakePresetSrv : PresetSrv {};

// Makes itself the global MainForm for as long as it lives, and records which tools were pressed
// and which layers were flushed. The destructor sets MainForm to null and does not bring back an
// earlier one, so two of these must not overlap.
struct FakeMainFormCore : MainFormBase {
    FakeMainFormCore() { MainForm = this; }
    ~FakeMainFormCore() override { MainForm = nullptr; }
    LW::Picture* GetActivePicture() override { return picture; }
    void OnToolModeChanged(ToolModeID id) override { pressed.push_back(id); }
    void UpdateBrushOutline() override {}
    int NextUntitledNumber() override { return 0; }
    void UpdatePictureCaption(LW::Picture*) override {}
    void SetEffectPanelLayer(LW::Layer*) override {}
    void FlushEffectParameters(LW::Layer* layer) override { flushed.push_back(layer); }
    // Borrowed from the test; null means that no picture is open.
    LW::Picture* picture = nullptr;
    std::vector<ToolModeID> pressed;
    std::vector<LW::Layer*> flushed;
};

class CoreTest : public ProgramFolderTest {};

// The settings file carries the module's name and lies in the per-user folder named after the
// module, in the user's configuration folder of the profile on drive C:.
TEST_F(CoreTest, TheSettingsFileIsTheModulesNameWithTheExtensionIniInThePerUserFolder)
{
    char config[MAX_PATH] = {};
    // The create flag makes the folder if the profile does not have it yet. The call expects a
    // buffer of at least MAX_PATH characters.
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, config), S_OK);
    const std::string configFolder = config;
    // Searching backwards from position 0 can only match at the start, so this tests the prefix.
    EXPECT_EQ(configFolder.rfind("C:\\users\\", 0), 0u) << configFolder;
    // Only the last extension is cut off: Editor.tool.exe gives Editor.tool. A module without an
    // extension keeps its whole name, and the dot in the folder Prog.d is not taken for one.
    const struct {
        const char* module;
        const char* user;
        const char* settings;
        const char* folder;
    } cases[] = {
        {"C:\\Prog\\Editor.exe", "Editor", "Editor.ini", "C:\\Prog\\"},
        {"C:\\Prog\\lumidarwell", "lumidarwell", "lumidarwell.ini", "C:\\Prog\\"},
        {"C:\\Prog.d\\Editor.tool.exe", "Editor.tool", "Editor.tool.ini", "C:\\Prog.d\\"},
    };
    for (const auto& c : cases) {
        MakeModule(c.module, lwplatform::ModuleVersion{6, 0, 10, 0});
        const std::string user = configFolder + "\\" + c.user + "\\";
        EXPECT_EQ(Core::GetUserFolder(), GString(user.c_str())) << c.module;
        EXPECT_TRUE(GFileName(Core::GetUserFolder()).DirExists()) << "made on first use";
        EXPECT_EQ(Core::GetIniFileName(), GString((user + c.settings).c_str())) << c.module;
        EXPECT_EQ(Core::GetModuleFolder(), GString(c.folder)) << c.module;
    }
}

// Settings beside the program are taken into the per-user folder once, and the program folder is
// left as it was; what the per-user folder already holds wins.
TEST_F(CoreTest, OldSettingsBesideTheProgramAreTakenIntoThePerUserFolderOnce)
{
    // The host path lets the test look at the files with plain streams, without going through
    // GIniFile.
    const std::string user = lwplatform::ToHostPath(Core::GetUserFolder().c_str());
    ASSERT_FALSE(user.empty());
    // Binary mode keeps the bytes as they are, so the CRLF line ends are compared too.
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    WriteHostFile("Editor.ini", "[Export]\r\nDefaultSaveFormat=3\r\n");
    WriteHostFile("crm.ini", "[Counters]\r\nOpenedImages=7\r\n");
    // Nothing may be written into the program folder.
    const std::string programFolder = m_folder.c_str();
    std::vector<std::string> refused;
    // Notes each path inside the program folder and refuses it, and lets the others pass. An
    // attempt to write there is thus seen in the list even if MoveOldSettings goes on after the
    // failure.
    lwplatform::SetFileFaultHook([&](lwplatform::FileFault, const std::string& path) {
        // A path shorter than the folder gives a shorter piece, which cannot compare equal.
        const bool inProgram = lwplatform::EqualsNoCase(path.substr(0, programFolder.size()), programFolder);
        if (inProgram)
            refused.push_back(path);
        return inProgram;
    });
    Core::MoveOldSettings();
    EXPECT_EQ(read(user + "/Editor.ini"), "[Export]\r\nDefaultSaveFormat=3\r\n");
    EXPECT_EQ(read(user + "/crm.ini"), "[Counters]\r\nOpenedImages=7\r\n");
    EXPECT_EQ(GIniFile(Core::GetIniFileName()).ReadString("Export", "DefaultSaveFormat", ""), GString("3"));
    EXPECT_EQ(ReadHostFile("Editor.ini"), "[Export]\r\nDefaultSaveFormat=3\r\n") << "left as installed";
    EXPECT_TRUE(refused.empty()) << (refused.empty() ? std::string() : refused.front());

    // Later starts keep the per-user settings, whatever the old file says by then.
    GIniFile(Core::GetIniFileName()).WriteString("Export", "DefaultSaveFormat", "4");
    // The two files now differ, 9 beside the program and 4 in the per-user folder, so a second
    // copy would show up as 9.
    WriteHostFile("Editor.ini", "[Export]\r\nDefaultSaveFormat=9\r\n");
    Core::MoveOldSettings();
    // The hook refers to local variables of this test, so it has to go before they do.
    lwplatform::SetFileFaultHook(nullptr);
    EXPECT_EQ(GIniFile(Core::GetIniFileName()).ReadString("Export", "DefaultSaveFormat", ""), GString("4"));
}

// Settings a crash left damaged are neither read as settings nor written over: the start keeps each
// damaged file aside under a name of its own (".damaged", then ".damaged-2" ...), tells the user
// which file and where it went, and goes on with the defaults. Readable settings stay, untold.
TEST_F(CoreTest, DamagedSettingsAreKeptAsideAndTheUserIsTold)
{
    const std::string user = lwplatform::ToHostPath(Core::GetUserFolder().c_str());
    ASSERT_FALSE(user.empty());
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // The length is given because a string made from the literal alone would end at the first
    // zero. The 22 characters are 17 of text and 5 zeros.
    const std::string zeros("[Form]\r\nLeft=10\r\n\0\0\0\0\0\0", 22);
    // The last line stops inside a key, with neither an equals sign nor a line end.
    const std::string cutOff = "[Counters]\r\nOpenedImages=7\r\nSave";
    const std::string readable = "[Form]\r\nLeft=10\r\n";
    // The order of the cases matters, as they share one per-user folder. The second needs the file
    // "Editor.ini.damaged" that the first left there, and so gets the name ending in "-2". The
    // last finds the name Editor.ini free again because the damaged one was moved away.
    const struct {
        const char* name;
        const char* file;  // in the per-user folder
        std::string text;
        const char* aside; // where it is kept; null: it stays
    } cases[] = {
        {"settings ending in a block of zeros", "Editor.ini", zeros, "Editor.ini.damaged"},
        {"damaged again, the first kept file still there", "Editor.ini", zeros, "Editor.ini.damaged-2"},
        {"usage counts cut off in a line", "crm.ini", cutOff, "crm.ini.damaged"},
        {"readable settings", "Editor.ini", readable, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = user + "/" + c.file;
        // The temporary stream is closed at the end of this statement, so the whole text is on
        // disk before Core starts.
        std::ofstream(path, std::ios::binary) << c.text;
        std::vector<std::string> boxes;
        // Collects the text and answers OK at once, so Init does not wait for a user.
        const auto previous = lwplatform::SetMessageBoxHook([&](const lwplatform::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
        {
            // The factories are all unset: the check of the settings files is part of Init itself
            // and needs no service.
            Core core{CoreFactories{}};
            EXPECT_TRUE(core.Init()) << "the start goes on";
        }
        lwplatform::SetMessageBoxHook(previous);
        if (!c.aside) {
            // The streamed text is evaluated only when the expectation fails, and then there is a
            // first box to read.
            EXPECT_TRUE(boxes.empty()) << boxes.front();
            EXPECT_EQ(read(path), c.text);
            EXPECT_EQ(GIniFile(Core::GetIniFileName()).ReadString("Form", "Left", ""), GString("10"));
            continue;
        }
        const std::string aside = user + "/" + c.aside;
        EXPECT_FALSE(std::filesystem::exists(path)) << "the damaged file is still read as the settings";
        EXPECT_EQ(read(aside), c.text) << "kept as it was";
        ASSERT_EQ(boxes.size(), 1u) << "the user is told once";
        // Both named as the user's own system names them.
        EXPECT_NE(boxes[0].find("in " + path + " konden"), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find("als " + aside + " en"), std::string::npos) << boxes[0];
        // The fallback text comes back because nothing was taken over from the damaged file, not
        // even the Left=10 that was still readable in it.
        EXPECT_EQ(GIniFile(Core::GetIniFileName()).ReadString("Form", "Left", "default"), GString("default"));
    }
}

TEST_F(CoreTest, TitleAndInstanceNameFollowTheVersion)
{
    // A minor number of 0 is left out and the third number is not shown: 6.0.10 gives "6" and
    // 6.2.3 gives "6.2". The minor number is a number and not a decimal fraction, so 6.10 stays
    // "6.10".
    const struct {
        lwplatform::ModuleVersion version;
        bool maker;
        bool withVersion;
        const char* title;
    } cases[] = {
        {{6, 0, 10, 0}, true, true, "Oskiv Lumidarwell 6"},
        {{6, 0, 10, 0}, false, true, "Lumidarwell 6"},
        {{6, 0, 10, 0}, true, false, "Oskiv Lumidarwell"},
        {{6, 0, 10, 0}, false, false, "Lumidarwell"},
        {{6, 2, 3, 0}, true, true, "Oskiv Lumidarwell 6.2"},
        {{6, 2, 3, 0}, false, true, "Lumidarwell 6.2"},
        {{6, 10, 0, 0}, false, true, "Lumidarwell 6.10"},
    };
    for (const auto& c : cases) {
        MakeModule(m_folder + "Editor.exe", c.version);
        EXPECT_EQ(Core::GetProgramTitle(c.maker, c.withVersion), GString(c.title)) << c.title;
        // The instance name uses only the major number, so 6.0, 6.2 and 6.10 all give the same
        // one.
        EXPECT_EQ(Core::GetInstanceName(), GString("Oskiv 6"));
    }
}

TEST_F(CoreTest, FormatWithTitleNeedsBothTexts)
{
    EXPECT_EQ(Core::FormatWithTitle(50198), GString("Wilt u het effect Lumidarwell toepassen?"));
    EXPECT_EQ(Core::FormatWithTitle(50198, true, true), GString("Wilt u het effect Oskiv Lumidarwell 6 toepassen?"));
    // This module and the next carry a single text each: here the one asked for, 50198, and below
    // 50282 while 50197 is asked for. With only one of the two texts present the result is empty,
    // not half a sentence.
    MakeModule(m_folder + "Editor.exe", lwplatform::ModuleVersion{6, 0, 10, 0}, "50198\tXXX\n");
    EXPECT_EQ(Core::FormatWithTitle(50198), GString(""));
    MakeModule(m_folder + "Editor.exe", lwplatform::ModuleVersion{6, 0, 10, 0}, "50282\tXXX\n");
    EXPECT_EQ(Core::FormatWithTitle(50197), GString(""));
}

TEST_F(CoreTest, TheInstallFileGivesTheProgramsName)
{
    Core core(CoreFactories{});
    ASSERT_TRUE(core.Init());
    // Core itself compares equal to the program folder.
    EXPECT_EQ(core, m_folder);
    EXPECT_EQ(core.GetProgName(), GString(""));
    // The file appears only after Init, and the name is still found, so it is read when asked for
    // and not kept from the start.
    WriteHostFile("Install.cfg", "[Web]\r\nProgName=KEY-1\r\n");
    EXPECT_EQ(core.GetProgName(), GString("KEY-1"));
    // The caller owns the returned object and has to delete it.
    std::unique_ptr<GIniFile> ini(core.GetInstallCfg());
    EXPECT_EQ(ini->GetFileName(), GString(m_folder + "Install.cfg"));
}

// Factories that log and fail at one step (0 = none).
CoreFactories Failing(int failAt, bool brushFound = true)
{
    CoreFactories f;
    // The factories run after this function has returned, so they hold this test and the other
    // values by copy.
    const auto fails = [failAt](int n) { return n == failAt; };
    f.memSrv = [=]() -> MemSrv* { return fails(1) ? nullptr : new Logged<MemSrv>("Mem"); };
    // The session service is not wrapped. Its entry is made before the failure is decided, so
    // "+Session" stands in the log even when this step fails, and its deletion leaves no entry.
    f.sessionSrv = [=]() -> LW::SessionSrv* {
        Note("+Session");
        return fails(2) ? nullptr : new LW::SessionSrv();
    };
    f.userLogSrv = [=](const GFileName& folder) -> UserLogSrv* {
        return fails(3) ? nullptr : new Logged<UserLogSrv>("UserLog", folder);
    };
    f.brushSrv = [=]() -> BrushSrv* { return fails(4) ? nullptr : new Logged<FakeBrushSrv>("Brush", brushFound); };
    f.effectSrv = [=](const GFileName& folder) -> EffectSrv* {
        return fails(5) ? nullptr : new Logged<EffectSrv>("Effect", folder);
    };
    // The folder name is noted before the failure too, so a failing step 6 still adds one entry.
    f.presetSrv = [=](const GFileName& presets) -> PresetSrv* {
        Note("presets " + std::string(presets.GetName().c_str()));
        return fails(6) ? nullptr : new Logged<FakePresetSrv>("Preset");
    };
    f.loaderSrv = [=]() -> LoaderSrv* { return fails(7) ? nullptr : new Logged<LoaderSrv>("Loader"); };
    f.skinSrv = [=](const GFileName&) -> SkinSrv* {
        lwres::RegisterProgramResources();
        // The skin files of the program folder the build filled.
        return fails(8) ? nullptr : new Logged<SkinSrv>("Skin", GFileName(lwtest::BuiltProgramFolder().c_str()));
    };
    f.toolModeSrv = [=]() -> ToolModeSrv* { return fails(9) ? nullptr : new Logged<FakeToolModeSrv>("ToolMode"); };
    return f;
}

TEST_F(CoreTest, InitMakesTheServicesInOrderAndUndoesAFailedStepInReverse)
{
    // The log of a full start, in the order Init asks the factories. The entry "presets presets"
    // is the folder name handed to the preset factory, not a service.
    const std::vector<std::string> made = {"+Mem", "+Session", "+UserLog", "+Brush", "+Effect", "presets presets",
                                           "+Preset", "+Loader", "+Skin", "+ToolMode"};
    // The reverse of the list above, without the session service and the folder name, which have
    // no deletion entry.
    const std::vector<std::string> deleted = {"-ToolMode", "-Skin", "-Loader", "-Preset",
                                              "-Effect", "-Brush", "-UserLog", "-Mem"};
    // The memory service in use while no Core has put its own in place. It must be back after each
    // failed start and at the end.
    MemSrv& standard = MemSrv::Get();
    // The entries each step adds to the log before it fails.
    const std::size_t before[] = {0, 0, 2, 2, 3, 4, 6, 7, 8, 9};
    // Pass 0 is the start that succeeds; passes 1 to 9 let the step of that number fail.
    for (int failAt = 0; failAt <= 9; ++failAt) {
        std::vector<std::string> log;
        g_log = &log;
        {
            // Core lives in a block of its own so that its destructor has run before the log is
            // checked below.
            Core core(Failing(failAt));
            const bool ok = core.Init();
            EXPECT_EQ(ok, failAt == 0) << failAt;
            if (ok) {
                EXPECT_EQ(&MemSrv::Get(), core.GetMemSrv());
                EXPECT_EQ(GetCurrentLoaderSrv(), core.GetLoaderSrv());
                EXPECT_EQ(log, made);
                // Emptied here, so that the entries left after the block come from the destructor
                // alone.
                log.clear();
            } else {
                EXPECT_EQ(&MemSrv::Get(), &standard) << failAt;
                EXPECT_EQ(GetCurrentLoaderSrv(), nullptr) << failAt;
                EXPECT_EQ(core.GetMemSrv(), nullptr);
                EXPECT_EQ(core.GetToolModeSrv(), nullptr);
                const std::size_t n = before[failAt];
                ASSERT_GE(log.size(), n) << failAt;
                // Built from the steps that were reached. For failAt = 4, n is 3: "+Mem",
                // "+Session" and "+UserLog" were logged, and of the deletions only "-UserLog" and
                // "-Mem" have a matching entry, so these two follow in that order.
                std::vector<std::string> expected(made.begin(), made.begin() + static_cast<long>(n));
                for (const std::string& d : deleted)
                    if (std::find(expected.begin(), expected.end(), "+" + d.substr(1)) != expected.end())
                        expected.push_back(d);
                EXPECT_EQ(log, expected) << failAt;
                // The failed Init has already deleted its services. Any entry after this point
                // would be a second deletion by the destructor.
                log.clear();
            }
        }
        if (failAt == 0)
            EXPECT_EQ(log, deleted);
        else
            EXPECT_TRUE(log.empty()) << "deleted twice at " << failAt;
        // The log is local to this pass, so the global pointer must not outlive it.
        g_log = nullptr;
    }
    EXPECT_EQ(&MemSrv::Get(), &standard);
}

TEST_F(CoreTest, AMissingBrushFileStopsInitWithItsMessage)
{
    std::vector<std::string> texts;
    const auto previous = lwplatform::SetMessageBoxHook([&](const lwplatform::MessageBoxRequest& r) {
        texts.push_back(r.text);
        return IDOK;
    });
    // No factory fails here; the brush service is made, but its Load answers false.
    Core core(Failing(0, false));
    EXPECT_FALSE(core.Init());
    lwplatform::SetMessageBoxHook(previous);
    EXPECT_EQ(texts, std::vector<std::string>{"Penselen\\brshs.dat niet gevonden"});
    EXPECT_EQ(core.GetBrushSrv(), nullptr);
    // Made before the brush service, so it shows that the earlier steps were undone as well.
    EXPECT_EQ(core.GetUserLogSrv(), nullptr);
}

TEST_F(CoreTest, AMissingSkinFileStopsInitNamingTheFileAndWhereItWasLookedFor)
{
    std::vector<lwplatform::MessageBoxRequest> boxes;
    const auto previous = lwplatform::SetMessageBoxHook([&](const lwplatform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    // The test's program folder has no skin files.
    CoreFactories f;
    // The other factories stay unset, which Init passes over. The session service is there to show
    // that a step before the failing one is undone.
    f.sessionSrv = [] { return new LW::SessionSrv(); };
    // The real skin service gets the folder Core hands over, so the message is made from a real
    // search.
    f.skinSrv = [](const GFileName& folder) {
        lwres::RegisterProgramResources();
        return new SkinSrv(folder);
    };
    Core core(f);
    EXPECT_FALSE(core.Init());
    lwplatform::SetMessageBoxHook(previous);
    ASSERT_EQ(boxes.size(), 1u);
    const std::string text = boxes[0].text;
    EXPECT_NE(boxes[0].caption, "Debug message");
    EXPECT_NE(text.find("\"Icons.skin\" is niet gevonden"), std::string::npos) << text;
    // The folder as the user's own system names it.
    EXPECT_NE(text.find(lwplatform::DisplayPath(std::string(m_folder.c_str()) + "skins\\wl\\classic") + "."),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("libs"), std::string::npos) << text;
    EXPECT_EQ(core.GetSkinSrv(), nullptr);
    EXPECT_EQ(core.GetSessionSrv(), nullptr);
    // Asked of the class and not of the object, so the failure can still be seen after this Core
    // is gone.
    EXPECT_TRUE(Core::InitFailedInProcess());
}

// Gives a FakeEffect for whatever id is asked, so the tests may use any effect number. The second
// argument has no influence.
struct FakeEffects : LW::EffectFactory {
    LW::Effect* CreateEffect(EffectId id, int) override { return new FakeEffect(nullptr, id); }
};

// Sets up an initialised Core with a fake tool service and a picture of 16 by 12 pixels shown by
// the fake main window. The picture starts with its default session, so one running effect makes a
// session count of 2.
class CoreSessionTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        // Set before any effect can be started; the earlier factory is kept for TearDown.
        m_previousFactory = LW::SetEffectFactory(&m_effects);
        CoreFactories f;
        f.sessionSrv = [] { return new LW::SessionSrv(); };
        // Core receives the service, and the test keeps the pointer to read the recorded switches.
        // The pointer is good only as long as m_core lives.
        f.toolModeSrv = [this] { return m_tools = new FakeToolModeSrv(); };
        m_core = std::make_unique<Core>(f);
        ASSERT_TRUE(m_core->Init());
        m_picture = std::make_unique<LW::Picture>(GSize(16, 12));
        ASSERT_TRUE(m_picture->PushDefaultModalSession());
        m_main.picture = m_picture.get();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the picture goes while Core and its services
        // are still there, and the factory is put back after both.
        m_picture.reset();
        m_core.reset();
        LW::SetEffectFactory(m_previousFactory);
        CoreTest::TearDown();
    }
    LW::EffectModalSession* Top() const
    {
        // The cast gives null when the default session is on top, so null serves the tests as "no
        // effect is running".
        return dynamic_cast<LW::EffectModalSession*>(m_picture->GetTopModalSession());
    }
    // Meant for a picture that has only its background at index 0: the object then becomes index
    // 1, which is made the active one.
    LW::Layer* AddObject()
    {
        auto* object = new LW::Object(GPoint(2, 2), GSize(4, 4), m_picture.get());
        EXPECT_TRUE(m_picture->InsertLayer(object, -1));
        m_picture->SetActiveIndex(1);
        return object;
    }

    FakeEffects m_effects;
    LW::EffectFactory* m_previousFactory = nullptr;
    FakeToolModeSrv* m_tools = nullptr;
    // Its constructor sets MainForm, so the global is already in place when SetUp runs. It stands
    // before Core and the picture and is therefore destroyed after them.
    FakeMainFormCore m_main;
    std::unique_ptr<Core> m_core;
    std::unique_ptr<LW::Picture> m_picture;
};

TEST_F(CoreSessionTest, AnEffectOnAOneLayerPictureStartsOnTheBackgroundOnce)
{
    ASSERT_TRUE(m_core->StartEffect(ToolZoom, 6, -1));
    ASSERT_NE(Top(), nullptr);
    EXPECT_EQ(Top()->GetLayer(), m_picture->GetBackground());
    EXPECT_EQ(m_core->lastEffect, 6);
    EXPECT_EQ(m_tools->switches, std::vector<ToolModeID>{ToolZoom});
    EXPECT_EQ(m_main.pressed, std::vector<ToolModeID>{ToolZoom});
    // The same effect with preset -1 is already running.
    EXPECT_TRUE(m_core->StartEffect(ToolZoom, 6, -1));
    // The default session and one effect session. A second session for the same effect would give
    // 3.
    EXPECT_EQ(m_picture->GetModalSessionCount(), 2);
    EXPECT_EQ(m_tools->switches.size(), 1u) << "the current tool is not switched again";
    EXPECT_FALSE(m_core->IsEffectSessionActive()) << "the picture's sessions are not the main window's";
}

TEST_F(CoreSessionTest, ASelectionToolOnAnObjectSwitchesToThePaintBrushWithoutPaintMode)
{
    LW::Layer* object = AddObject();
    // Changing to a selection tool drops the active object, as the next test shows with the magic
    // wand. With the paint brush in its place the object stays active and the effect lands on it.
    ASSERT_TRUE(m_core->StartEffect(ToolRectSelection, 9, 0));
    EXPECT_EQ(m_tools->switches, std::vector<ToolModeID>{ToolPaintBrush});
    ASSERT_NE(Top(), nullptr);
    EXPECT_EQ(Top()->GetLayer(), object);
    EXPECT_EQ(object->GetEffectPaintMode(), 0);
    EXPECT_EQ(m_picture->GetActiveObject(), object);
}

TEST_F(CoreSessionTest, ASelectionToolResetsTheActiveObjectAndPushedToolsComeBack)
{
    AddObject();
    m_core->SetToolMode(ToolPen, false);
    // The push remembers the pen and makes the wand current, which clears the active object.
    m_core->PushToolMode(ToolMagicWand);
    EXPECT_EQ(m_picture->GetActiveObject(), nullptr);
    m_core->PopToolMode();
    // Only one tool was pushed, so the second pop finds nothing to go back to and adds no switch.
    m_core->PopToolMode();
    EXPECT_EQ(m_tools->switches, (std::vector<ToolModeID>{ToolPen, ToolMagicWand, ToolPen}));
    // The pen is already current, so just one of these two calls reaches the tool service: three
    // switches before, four after.
    m_core->SetToolMode(ToolPen, false);
    m_core->SetToolMode(ToolPen, true);
    EXPECT_EQ(m_tools->switches.size(), 4u);
}

TEST_F(CoreSessionTest, ToolSwitchesWithoutWindowsOrToolServiceDoNothingHarmful)
{
    // Init is not called on this one, so it has no services at all.
    Core bare(CoreFactories{});
    MainForm = nullptr;
    // With nothing to switch, a tool change still counts as success, whereas starting or ending an
    // effect further down gives false for want of a picture.
    EXPECT_TRUE(bare.SetToolMode(ToolPen, false));
    bare.PushToolMode(ToolZoom);
    bare.PopToolMode();
    bare.OnToolBrushChanged();
    bare.SetCurrentToolBrush(nullptr);
    EXPECT_FALSE(bare.StartEffect(ToolZoom, 6, -1));
    EXPECT_FALSE(bare.EndEffectSession(0, false));
    // The global is put back because the fixture's own Core and picture are still alive.
    MainForm = &m_main;
}

// Answers the not-fixed question from the modal loop with a button, after noting what it showed.
struct NotFixedAnswer {
    // The hook is called from the modal loop and returns false until the dialog is the active
    // window. It then reads the dialog and sets the result, which closes it. It holds a pointer to
    // this object, so the object has to stay in place until its destructor restores the earlier
    // hook. If no dialog comes up, the question stays empty, which a test can use as proof that
    // nothing was asked.
    explicit NotFixedAnswer(int result, bool untick = false)
    {
        previous = lwplatform::test::SetModalIdleHook([this, result, untick] {
            auto* dialog = dynamic_cast<TNotFixedDialog*>(TWinControl::FindControl(GetActiveWindow()));
            if (!dialog)
                return false;
            question = dialog->Label1->Caption().c_str();
            checkBoxShown = dialog->CheckBox->Visible();
            if (untick)
                dialog->CheckBox->SetChecked(false);
            dialog->SetModalResult(result);
            return true;
        });
    }
    ~NotFixedAnswer() { lwplatform::test::SetModalIdleHook(previous); }
    std::function<bool()> previous;
    std::string question;
    // Starts as true, so a false seen afterwards comes from a dialog that was really shown.
    bool checkBoxShown = true;
};

TEST_F(CoreSessionTest, EndingWithTheQuestionFollowsTheAnswer)
{
    // Yes ends the session and changes the picture, No ends it and drops the effect, Cancel leaves
    // it running.
    const struct {
        int answer;
        bool ended;
        bool applied;
    } cases[] = {{kNotFixedYes, true, true}, {kNotFixedNo, true, false}, {kNotFixedCancel, false, false}};
    for (const auto& c : cases) {
        LW::Layer* layer = m_picture->GetBackground();
        // Read anew in each pass, since the Yes case changes the picture for the cases after it.
        const std::uint32_t before = layer->GetPixMap()->GetBits()[0];
        ASSERT_TRUE(m_core->StartEffectSession(3, -1, false));
        // Drops what the start of the session flushed, so that only the flush made by the ending
        // is compared.
        m_main.flushed.clear();
        NotFixedAnswer answer(c.answer);
        EXPECT_EQ(m_core->EndEffectSession(2, true), c.ended) << c.answer;
        EXPECT_EQ(answer.question, "Wilt u het effect 'Fake' toepassen?");
        EXPECT_FALSE(answer.checkBoxShown) << "nothing painted: no paint layer to keep";
        EXPECT_EQ(m_main.flushed, std::vector<LW::Layer*>{layer}) << "a held-back change is applied first";
        EXPECT_EQ(Top() == nullptr, c.ended);
        // After Cancel the session is still open; it is ended here with mode 1, which does not
        // ask.
        if (c.ended)
            EXPECT_EQ(layer->GetPixMap()->GetBits()[0] != before, c.applied) << c.answer;
        else
            ASSERT_TRUE(m_core->EndEffectSession(1, false));
    }
}

// A live session in paint mode: with nothing painted it ends without a question; once a spot is
// painted into its mask the question names the drawn effect and offers to keep the paint layer,
// and the answer decides whether the spot is fixed. The rest of the picture never changes.
TEST_F(CoreSessionTest, APaintedEffectAsksWhetherToFixTheDrawnEffect)
{
    LW::Layer* layer = m_picture->GetBackground();
    // Each row holds 16 pixels, the width from SetUp, so pixel(10, 8) reads entry 8 * 16 + 10 =
    // 138.
    const auto pixel = [layer](int x, int y) { return layer->GetPixMap()->GetBits()[y * 16 + x]; };
    // The point 2, 2 lies in the spot painted below, the point 10, 8 well away from it.
    const std::uint32_t inside = pixel(2, 2);
    const std::uint32_t outside = pixel(10, 8);
    {
        ASSERT_TRUE(m_core->StartEffectSession(3, -1, true));
        // Yes would fix the effect if the question came; the unchanged pixel and the empty
        // question together show that it did not.
        NotFixedAnswer answer(kNotFixedYes);
        EXPECT_TRUE(m_core->EndEffectSession(2, true));
        EXPECT_EQ(answer.question, "") << "nothing painted: nothing to ask";
        EXPECT_EQ(pixel(2, 2), inside);
    }
    // The order matters. Cancel leaves its session live, so the No case goes on in it; No then
    // ends it and takes the spot away, and the Yes case starts a new one. Yes comes last because
    // it changes the picture for good, after which the pixel saved at the start could no longer
    // serve for comparison.
    const struct {
        int answer;
        bool keep;
        bool ended;
        bool shown; // the spot shows the effect afterwards: still live, or fixed
    } cases[] = {{kNotFixedCancel, true, false, true}, {kNotFixedNo, false, true, false}, {kNotFixedYes, true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Set to the opposite of what the dialog will be given, so the later check proves that the
        // box was stored.
        Config.keepPaintLayerAtEffectSwitch = !c.keep;
        // True in the first case and after No, but not after Cancel.
        if (!Top()) {
            ASSERT_TRUE(m_core->StartEffectSession(3, -1, true));
        }
        PixChannel* mask = layer->GetEffectMask();
        ASSERT_NE(mask, nullptr);
        // As a brush stroke does: the spot goes into the mask and the effect is shown there.
        mask->FillRect(GRect(1, 1, 4, 4), 255);
        layer->RenderEffect(GRect(1, 1, 4, 4), mask);
        // Makes sure that the effect changes this pixel at all; without that the comparison after
        // the answer would prove nothing.
        ASSERT_NE(pixel(2, 2), inside);
        std::string question;
        bool checkBoxShown = false;
        // The dialog's box is left as the case says.
        const auto previous = lwplatform::test::SetModalIdleHook([&question, &checkBoxShown, c] {
            auto* dialog = dynamic_cast<TNotFixedDialog*>(TWinControl::FindControl(GetActiveWindow()));
            if (!dialog)
                return false;
            question = dialog->Label1->Caption().c_str();
            checkBoxShown = dialog->CheckBox->Visible();
            dialog->CheckBox->SetChecked(c.keep);
            dialog->SetModalResult(c.answer);
            return true;
        });
        EXPECT_EQ(m_core->EndEffectSession(2, true), c.ended);
        // Taken off before the checks, because the hook refers to variables of this pass.
        lwplatform::test::SetModalIdleHook(previous);
        EXPECT_EQ(question, "Wilt u het getekende effect 'Fake' fixeren?");
        EXPECT_TRUE(checkBoxShown);
        EXPECT_EQ(Config.keepPaintLayerAtEffectSwitch, c.keep) << "the box is stored on every close";
        EXPECT_EQ(Top() == nullptr, c.ended);
        // After No the pixel has its first value again. After Cancel it shows the live effect, and
        // after Yes the fixed one.
        EXPECT_EQ(pixel(2, 2) != inside, c.shown);
        EXPECT_EQ(pixel(10, 8), outside);
    }
}

TEST_F(CoreSessionTest, TheQuestionStoresItsCheckBoxEvenWhenCancelled)
{
    // Starts ticked; the answer below unticks the box and then cancels.
    Config.keepPaintLayerAtEffectSwitch = true;
    ASSERT_TRUE(m_core->StartEffectSession(3, -1, false));
    {
        NotFixedAnswer answer(kNotFixedCancel, true);
        EXPECT_FALSE(m_core->EndEffectSession(2, true));
    }
    EXPECT_FALSE(Config.keepPaintLayerAtEffectSwitch);
    // Modes 0 and 1 never ask.
    EXPECT_TRUE(m_core->EndEffectSession(0, true));
    // The session that survived the cancelled question is gone, ended by mode 0 with no answer
    // hook in place.
    EXPECT_EQ(Top(), nullptr);
}

TEST_F(CoreSessionTest, StartingAnotherEffectEndsTheOpenOneFirst)
{
    ASSERT_TRUE(m_core->StartEffectSession(3, -1, false));
    {
        // Cancelling the question about effect 3 also calls off the start of effect 4, so the open
        // session keeps its effect.
        NotFixedAnswer answer(kNotFixedCancel);
        EXPECT_FALSE(m_core->StartEffectSession(4, -1, false));
    }
    EXPECT_EQ(Top()->GetEffectId(), 3);
    NotFixedAnswer answer(kNotFixedNo);
    EXPECT_TRUE(m_core->StartEffectSession(4, -1, false));
    EXPECT_EQ(Top()->GetEffectId(), 4);
    // Effect 4 has taken the place of effect 3 above the default session; stacked on top of it,
    // the count would be 3.
    EXPECT_EQ(m_picture->GetModalSessionCount(), 2);
}

} // namespace
