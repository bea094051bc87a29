// The Effects menu and the effect commands of the main window: the menu built from a fake effect
// list and from the real one, the plug-in submenu, the tool and the preset an effect starts with,
// filter plug-ins, the warp button, and effect edits recorded as undo steps on the manual clock.
#include "tests/app/MainFormTestSupport.h"
#include "tests/support/ScreenshotChecks.h"
#include "tests/support/Screenshots.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <QPainter>

#include "app/NotFixedDialog.h"
#include "document/EffectModalSession.h"
#include "document/Object.h"
#include "document/Selection.h"
#include "effectpanels/EffectParameterDlg.h"
#include "effects/EffectSrv.h"
#include "kit/GcStatusBar.h"
#include "kit/NcButton.h"
#include "effects/WarpDialog.h"
#include "libs/GCL/GExceptions.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/GUI/SkinFormTestSupport.h"
#include "tests/document/FakeEffect.h"

namespace {

// An effect of the menu tests: a name, a group and whether it belongs to a tool only.
class MenuEffect : public FakeEffect {
public:
    MenuEffect(EffectId id, std::uint16_t group, const char* name, bool hidden)
        : FakeEffect(nullptr, id), group(group), name(name), hidden(hidden)
    {
    }
    std::uint16_t GetGroup() const override { return group; }
    GString GetName() const override { return name; }
    bool IsHidden() const override { return hidden; }

private:
    std::uint16_t group;
    GString name;
    bool hidden;
};

struct MenuEffectRow {
    EffectId id;
    std::uint16_t group;
    const char* name;
    bool hidden;
};

// Every group, equal captions, tool-only effects; 99 names no effect and 98 cannot be made.
const MenuEffectRow kMenuEffects[] = {
    {6, 0, "Helderheid", false},     {9, 0, "Gamma", false},          {7, 0, "RGB", false},
    {10, 0, "Gamma", false},         {20, 1000, "b", false},          {21, 1100, "Kanaal", false},
    {11, 2000, "Olieverf", false},   {22, 3000, "Z", false},          {12, 4000, "Wolken", false},
    {13, 5000, "Scherper", false},   {14, 6000, "Reliëf", false},     {15, 7000, "Ruis", false},
    {16, 8000, "Mozaïek", false},    {17, 9000, "Lens", false},       {18, 10000, "Draaien", false},
    {19, 11000, "Deinterlace", false}, {23, 13000, "A", false},       {24, 12000, "Vervagen", false},
    {25, 2500, "Vreemd", false},     {34, 0, "Kloon", true},          {38, 1000, "Rode ogen", true},
    {99, 0, "", false},              {98, 0, "", false},
};

// Makes the effects of kMenuEffects; for the effect sessions it makes plain fake effects and
// records what was asked for. Plug-ins "run" by inverting the rectangle of the layer.
class MenuEffects : public LW::EffectFactory {
public:
    LW::Effect* CreateEffect(EffectId id, int preset) override
    {
        created.emplace_back(id, preset);
        if (id == 98)
            throw GExNoMemory();
        if (!forMenu)
            return new FakeEffect(&log, id);
        for (const MenuEffectRow& row : kMenuEffects)
            if (row.id == id && row.id != 99)
                return new MenuEffect(row.id, row.group, row.name, row.hidden);
        return nullptr;
    }
    bool ApplyPlugin(LW::Layer& layer, const GRect& rect, int pluginId) override
    {
        plugins.push_back({&layer, rect, pluginId});
        PixMapARGB32* map = layer.GetPixMap();
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                map->GetBits()[static_cast<std::size_t>(y) * static_cast<std::size_t>(map->GetWidth()) +
                               static_cast<std::size_t>(x)] ^= 0x00FFFFFFu;
        return true;
    }
    struct PluginRun {
        LW::Layer* layer;
        GRect rect;
        int id;
    };
    bool forMenu = true;
    std::vector<std::pair<EffectId, int>> created;
    std::vector<PluginRun> plugins;
    FakeEffectLog log;
};

std::vector<EffectId> MenuEffectIds()
{
    std::vector<EffectId> ids;
    for (const MenuEffectRow& row : kMenuEffects)
        ids.push_back(row.id);
    return ids;
}

std::vector<std::string> Captions(const TMenuItem* menu)
{
    std::vector<std::string> captions;
    for (int i = 0; i < menu->Count(); ++i)
        captions.push_back(menu->Items(i)->Caption().str());
    return captions;
}

std::vector<int> Tags(const TMenuItem* menu)
{
    std::vector<int> tags;
    for (int i = 0; i < menu->Count(); ++i)
        tags.push_back(menu->Items(i)->Tag());
    return tags;
}

void CollectLeaves(const TMenuItem* menu, std::vector<const TMenuItem*>& leaves)
{
    for (int i = 0; i < menu->Count(); ++i) {
        const TMenuItem* item = menu->Items(i);
        if (item->Count() > 0)
            CollectLeaves(item, leaves);
        else if (!item->IsLine())
            leaves.push_back(item);
    }
}

// The plug-in host of the tests: answers each folder from a table and leaves the current
// directory elsewhere, as scanning sub-folders does.
class FakePluginHost : public PluginHost {
public:
    std::vector<PluginDescription> ScanFolder(const GString& folder, bool anyFile, bool subFolders) override
    {
        scans.emplace_back(folder.c_str(), anyFile);
        subFolderScans.push_back(subFolders);
        SetCurrentDirectoryA(elsewhere.c_str());
        const auto found = folders.find(folder.c_str());
        return found == folders.end() ? std::vector<PluginDescription>() : found->second;
    }
    void Accept(int number, const PluginDescription& description) override
    {
        accepted.emplace_back(number, description.name.c_str());
    }
    std::map<std::string, std::vector<PluginDescription>> folders;
    std::vector<std::pair<std::string, bool>> scans;
    std::vector<bool> subFolderScans;
    std::vector<std::pair<int, std::string>> accepted;
    std::string elsewhere;
};

// A warp window that inverts its layer's pixels; it notes its own end.
class FakeWarp : public WarpDialog {
public:
    FakeWarp(LW::Layer& layer, int result, bool* gone) : layer(layer), result(result), gone(gone) {}
    ~FakeWarp() override { *gone = true; }
    int RunModal() override { return result; }
    bool ApplyToLayer() override
    {
        PixMapARGB32* map = layer.GetPixMap();
        const std::size_t n = static_cast<std::size_t>(map->GetWidth()) * static_cast<std::size_t>(map->GetHeight());
        for (std::size_t i = 0; i < n; ++i)
            map->GetBits()[i] ^= 0x00FFFFFFu;
        return true;
    }

private:
    LW::Layer& layer;
    int result;
    bool* gone;
};

std::vector<std::uint32_t> PixelsOf(const LW::Layer& layer)
{
    const PixMapARGB32* map = layer.GetPixMap();
    const std::size_t n = static_cast<std::size_t>(map->GetWidth()) * static_cast<std::size_t>(map->GetHeight());
    return std::vector<std::uint32_t>(map->GetBits(), map->GetBits() + n);
}

// The main window on a Core that also has the effect registry; the document makes its effects
// through MenuEffects.
class MainFormEffectsTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        CoreFactories f;
        f.userLogSrv = [](const GFileName& folder) { return new UserLogSrv(folder); };
        f.sessionSrv = [this] { return sessions = new LW::SessionSrv(); };
        f.toolModeSrv = [this] { return tools = new FakeToolModeSrv(); };
        f.effectSrv = [](const GFileName& folder) { return new EffectSrv(folder); };
        m_core = std::make_unique<Core>(f);
        ASSERT_TRUE(m_core->Init());
        m_outerCore = TheCore;
        TheCore = m_core.get();
        m_previousFactory = LW::SetEffectFactory(&effects);
    }
    void TearDown() override
    {
        CloseFrames();
        form.reset();
        LW::SetEffectFactory(m_previousFactory);
        TheCore = m_outerCore;
        m_core.reset();
        MainFormTest::TearDown();
    }

    int Count(const char* name) const { return m_core->GetUserLogSrv()->Get(name); }
    EffectSrv& Registry() const { return *m_core->GetEffectSrv(); }

    // The shown main window with one picture window of a 40 x 30 picture; effects start as
    // plain fake effects.
    LW::Picture* OpenPicture(TMainForm& f)
    {
        effects.forMenu = false;
        auto* picture = new LW::Picture(GSize(40, 30));
        OpenFrame(f, picture, GRect(5, 5, 205, 160));
        EXPECT_EQ(f.GetActivePicture(), picture);
        return picture;
    }
    LW::Layer* AddObject(LW::Picture* picture)
    {
        auto* object = new LW::Object(GPoint(6, 4), GSize(10, 8), picture);
        object->GetPixMap()->Fill(GColor(200, 10, 10, 255));
        EXPECT_TRUE(picture->InsertLayer(object, -1));
        picture->SetActiveIndex(1);
        return object;
    }
    LW::EffectModalSession* EffectSession(LW::Picture* picture) const
    {
        return dynamic_cast<LW::EffectModalSession*>(picture->GetTopModalSession());
    }

    MenuEffects effects;

private:
    std::unique_ptr<Core> m_core;
    Core* m_outerCore = nullptr;
    LW::EffectFactory* m_previousFactory = nullptr;
};

// ---- The Effects menu ----

TEST_F(MainFormEffectsTest, TheMenuReadsRepeatItemGroupZeroGroupSubmenusAndPluginsInSortedOrder)
{
    TMainForm& f = Build();
    TMenuItem* menu = f.GetMenuBarItem(5);
    const std::vector<EffectId> ids = MenuEffectIds();
    f.BuildEffectsMenu(menu, ids, &effects);

    // Equal captions: the later one goes before the earlier.
    const std::vector<std::string> top = {
        "Laatste effect", "-", "Gamma", "Gamma", "Helderheid", "RGB", "-",
        "Artistiek filter", "Definitiefilter", "Kleur filter", "Overige filters", "Renderfilter", "Ruisfilter",
        "Stileringsfilter", "Structuurfilter", "Tekenfilter", "Vergrotingsfilter", "Vervormingsfilter",
        "Verzachtingsfilter", "Videofilter", "-", "Plug-infilter"};
    EXPECT_EQ(Captions(menu), top);
    EXPECT_EQ(Tags(menu)[2], 10);
    EXPECT_EQ(Tags(menu)[3], 9);
    EXPECT_EQ(f.FirstEffectItem, 2);
    EXPECT_EQ(f.EndEffectItem, menu->Count() - 2);

    // Byte-wise and case-sensitive: "Kanalen" sorts before "b"; groups 3000 and 13000 share one
    // submenu, and an unknown group lands in "Overige filters".
    TMenuItem* colour = menu->Items(9);
    EXPECT_EQ(Captions(colour), (std::vector<std::string>{"Kanalen", "b"}));
    EXPECT_EQ(Captions(colour->Items(0)), std::vector<std::string>{"Kanaal"});
    EXPECT_EQ(Tags(menu->Items(15)), (std::vector<int>{23, 22}));
    EXPECT_EQ(Tags(menu->Items(10)), std::vector<int>{25});

    // Tool-only effects, an id without effect and one that cannot be made get no item; every
    // other effect exactly one, with its handler.
    std::vector<const TMenuItem*> leaves;
    CollectLeaves(menu, leaves);
    std::multiset<int> tags;
    for (const TMenuItem* leaf : leaves)
        if (leaf != menu->Items(0) && leaf->Parent() != f.PluginMenu)
            tags.insert(leaf->Tag());
    EXPECT_EQ(tags, (std::multiset<int>{6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}));
    EXPECT_EQ(effects.created.size(), ids.size()) << "each effect is made once, and deleted again";
    for (const TMenuItem* leaf : leaves)
        if (leaf->Parent() != f.PluginMenu) {
            EXPECT_TRUE(static_cast<bool>(leaf->OnClick)) << leaf->Caption().str();
        }

    const std::map<int, TShortCut> keys = {{6, VK_F5}, {9, VK_F6}, {7, VK_F7}};
    for (const TMenuItem* leaf : leaves) {
        const auto key = keys.find(leaf->Tag());
        if (leaf->Parent() == menu && leaf != menu->Items(0)) {
            EXPECT_EQ(leaf->ShortCut(), key == keys.end() ? scNone : key->second) << leaf->Caption().str();
        }
    }
}

TEST_F(MainFormEffectsTest, TheRealEffectListGivesTheShapeTheBrowserAndBatchConverterRead)
{
    TMainForm& f = Build();
    // The browser and the batch converter take the menu bar's item 5.
    EXPECT_EQ(f.GetMenuBarButton(5)->GetText(), LoadGStr(49426));
    TMenuItem* menu = f.GetMenuBarItem(5);
    ASSERT_EQ(menu, f.PluginMenu->Parent());
    std::vector<int> separators;
    for (int i = 0; i < menu->Count(); ++i)
        if (menu->Items(i)->IsLine())
            separators.push_back(i);
    ASSERT_EQ(separators.size(), 3u);
    EXPECT_EQ(separators[0], 1);
    EXPECT_EQ(separators[2], menu->Count() - 2);
    EXPECT_EQ(menu->Items(menu->Count() - 1), f.PluginMenu);

    std::vector<const TMenuItem*> leaves;
    CollectLeaves(menu, leaves);
    std::set<int> tags;
    for (const TMenuItem* leaf : leaves) {
        if (leaf == menu->Items(0) || leaf->Parent() == f.PluginMenu)
            continue;
        const auto id = static_cast<EffectId>(leaf->Tag() & 0xff);
        tags.insert(id);
        const std::unique_ptr<LW::Effect> effect(Registry().CreateEffect(id, -1));
        ASSERT_NE(effect, nullptr) << int(id);
        EXPECT_EQ(leaf->Caption().str(), effect->GetName().c_str());
    }
    EXPECT_GT(tags.size(), 40u);
    EXPECT_EQ(tags.count(34), 0u);
    EXPECT_EQ(tags.count(38), 0u);
    for (const auto& shortCut : std::map<int, TShortCut>{{6, VK_F5}, {9, VK_F6}, {7, VK_F7}}) {
        const int id = shortCut.first;
        const auto leaf = std::find_if(leaves.begin(), leaves.end(), [id](const TMenuItem* l) { return l->Tag() == id; });
        ASSERT_NE(leaf, leaves.end());
        EXPECT_EQ((*leaf)->ShortCut(), shortCut.second);
    }
}

TEST_F(MainFormEffectsTest, PluginSubmenuHoldsSettingsSeparatorAndLeegUntilAScanFindsPlugins)
{
    TMainForm& f = Build();
    ASSERT_NE(f.PluginMenu, nullptr);
    EXPECT_EQ(f.PluginMenu->Caption().str(), "Plug-infilter");
    EXPECT_EQ(Captions(f.PluginMenu), (std::vector<std::string>{"Instellingen...", "-", "Leeg"}));
    EXPECT_FALSE(f.PluginMenu->Items(2)->Enabled());

    char start[MAX_PATH + 1] = {};
    ASSERT_GT(GetCurrentDirectoryA(sizeof start, start), 0u);
    FakePluginHost host;
    host.elsewhere = std::string(lwplatform::FromHostPath(m_host).c_str());
    host.folders["C:\\A"] = {{"Kunst", "Olie"}, {"Kunst", "Olie"}, {"kunst", "Aquarel"}, {"Kunst", ""}};
    host.folders["C:\\B"] = {{"Ruis", "Korrel"}};
    Registry().SetPluginHost(&host);

    // The settings dialog's Cancel leaves the submenu; OK rebuilds it from the folders.
    int dialogs = 0;
    int answer = 2;
    MainFormFactories factories;
    factories.pluginPrefs = [&](TComponent*) {
        ++dialogs;
        return answer;
    };
    form.reset();
    TMainForm& g = Build(std::move(factories));
    Config.filterPluginDirs = "C:\\A;C:\\B;";
    Config.filterPluginType = false;
    Config.filterPluginSubs = true;
    host.scans.clear();
    host.accepted.clear();
    g.PluginMenu->Items(0)->Click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(host.scans.empty());
    answer = 1;
    g.PluginMenu->Items(0)->Click();
    EXPECT_EQ(host.scans, (std::vector<std::pair<std::string, bool>>{{"C:\\A", true}, {"C:\\B", true}}));
    EXPECT_EQ(host.subFolderScans, (std::vector<bool>{true, true})) << "\"Subs\" reaches the scan";

    // One submenu per category (found ignoring case); a repeated plug-in and one without a name
    // are left out; the numbers count the accepted plug-ins.
    EXPECT_EQ(Captions(g.PluginMenu), (std::vector<std::string>{"Instellingen...", "-", "Kunst", "Ruis"}));
    EXPECT_EQ(Captions(g.PluginMenu->Items(2)), (std::vector<std::string>{"Olie", "Aquarel"}));
    EXPECT_EQ(Tags(g.PluginMenu->Items(2)), (std::vector<int>{0, 1}));
    EXPECT_EQ(Tags(g.PluginMenu->Items(3)), std::vector<int>{2});
    EXPECT_EQ(host.accepted, (std::vector<std::pair<int, std::string>>{{0, "Olie"}, {1, "Aquarel"}, {2, "Korrel"}}));
    char now[MAX_PATH + 1] = {};
    GetCurrentDirectoryA(sizeof now, now);
    EXPECT_STREQ(now, start);
    Registry().SetPluginHost(nullptr);
}

// ---- Starting effects ----

TEST_F(MainFormEffectsTest, ToolForEffectKeepsASelectionToolAndGivesTheBrushToPaintingEffects)
{
    TMainForm& f = Build();
    struct Row {
        ToolModeID current; // 0: none
        EffectId effect;
        ToolModeID expected;
    };
    const Row rows[] = {
        {0, 6, ToolRectSelection},    {ToolPipette, 6, ToolRectSelection}, {ToolLassoSelection, 6, ToolLassoSelection},
        {7, 9, 7},                    {ToolRectSelection, 22, ToolPaintBrush}, {ToolLassoSelection, 36, ToolPaintBrush},
        {ToolZoom, 38, ToolPaintBrush},
    };
    for (const Row& row : rows) {
        tools->current = row.current ? tools->tools[row.current].get() : nullptr;
        EXPECT_EQ(f.ToolForEffect(row.effect), row.expected) << int(row.current) << " " << int(row.effect);
    }
}

TEST_F(MainFormEffectsTest, BrowserItemsStartTheirEffectWithItsPreset)
{
    TMainForm& f = BuildShown();
    LW::Picture* picture = OpenPicture(f);
    struct Row {
        int item;
        EffectId effect;
        int preset;
    };
    const Row rows[] = {{1, 56, 0},  {3, 41, -1},  {8, 0, -1},  {13, 8, 0},  {14, 47, 0},  {20, 47, 6},
                        {39, 47, 25}, {40, 13, 0}, {47, 22, -1}, {53, 53, 0}, {54, 24, 0}, {67, 15, 0}};
    for (const Row& row : rows) {
        effects.created.clear();
        tools->current = tools->tools[ToolPipette].get();
        ASSERT_TRUE(f.ApplyBrowserEffect(row.item)) << row.item;
        EXPECT_EQ(tools->current->GetID(), row.effect == 22 ? ToolPaintBrush : ToolRectSelection) << row.item;
        ASSERT_NE(EffectSession(picture), nullptr) << row.item;
        EXPECT_EQ(EffectSession(picture)->GetEffectId(), row.effect) << row.item;
        ASSERT_FALSE(effects.created.empty());
        EXPECT_EQ(effects.created.back(), std::make_pair(row.effect, row.preset)) << row.item;
        ASSERT_TRUE(TheCore->EndEffectSession(1, false));
    }
    for (const int item : {0, 68, -1, 255}) {
        EXPECT_FALSE(f.ApplyBrowserEffect(item)) << item;
        EXPECT_EQ(EffectSession(picture), nullptr) << item;
    }
}

TEST_F(MainFormEffectsTest, EffectItemsStartTheirEffectCountItAndTheRepeatItemStartsTheLastAgain)
{
    TMainForm& f = BuildShown();
    TMenuItem* repeat = f.GetMenuBarItem(5)->Items(0);
    // Nothing to repeat yet, and without a picture an effect item does nothing.
    TMenuItem item(nullptr);
    item.SetTag(0x100 | 9);
    item.OnClick = [&f](TObject* sender) { f.EffectMIClicked(sender); };
    item.Click();
    repeat->Click();
    EXPECT_EQ(Count("FxCalled009"), 0);

    LW::Picture* picture = OpenPicture(f);
    repeat->Click();
    EXPECT_EQ(EffectSession(picture), nullptr);
    tools->current = tools->tools[ToolPipette].get();
    item.Click();
    ASSERT_NE(EffectSession(picture), nullptr);
    EXPECT_EQ(EffectSession(picture)->GetEffectId(), 9) << "the tag's low byte is the effect";
    EXPECT_EQ(Count("FxCalled009"), 1);
    EXPECT_EQ(tools->switches.back(), ToolRectSelection);
    ASSERT_TRUE(TheCore->EndEffectSession(1, false));

    effects.created.clear();
    repeat->Click();
    ASSERT_NE(EffectSession(picture), nullptr);
    EXPECT_EQ(EffectSession(picture)->GetEffectId(), 9);
    EXPECT_EQ(effects.created, (std::vector<std::pair<EffectId, int>>{{9, -1}}));
    EXPECT_EQ(Count("FxCalled009"), 1) << "the repeat item counts nothing";
}

// ---- Filter plug-ins ----

TEST_F(MainFormEffectsTest, APluginGetsTheSelectionOrTheWholePictureOnTheBackgroundAndTheWholeLayerOfAnObject)
{
    TMainForm& f = BuildShown();
    LW::Picture* picture = OpenPicture(f);
    TMenuItem plugin(nullptr);
    plugin.SetTag(3);
    plugin.OnClick = [&f](TObject* sender) { f.PluginMIClicked(sender); };

    plugin.Click();
    ASSERT_EQ(effects.plugins.size(), 1u);
    EXPECT_EQ(effects.plugins[0].layer, picture->GetBackground());
    EXPECT_EQ(effects.plugins[0].rect, GRect(0, 0, 40, 30));
    EXPECT_EQ(effects.plugins[0].id, 3);
    EXPECT_EQ(Count("PSFilterCalls"), 1);
    EXPECT_EQ(Count("PSFilterApplied"), 1);
    EXPECT_EQ(f.StatusBar->GetCaption(), GString());

    ASSERT_TRUE(picture->SelectRectangle(0, GRect(5, 6, 15, 16), 0));
    plugin.Click();
    EXPECT_EQ(effects.plugins.back().rect, GRect(5, 6, 15, 16));

    // An object, with the selection still there: its whole layer, in layer coordinates, so that
    // undo gives back every pixel.
    LW::Layer* object = AddObject(picture);
    const std::vector<std::uint32_t> before = PixelsOf(*object);
    plugin.Click();
    EXPECT_EQ(effects.plugins.back().layer, object);
    EXPECT_EQ(effects.plugins.back().rect, GRect(0, 0, 10, 8));
    EXPECT_NE(PixelsOf(*object), before);
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(PixelsOf(*object), before);
    EXPECT_EQ(Count("PSFilterCalls"), 3);
}

// ---- Warp ----

TEST_F(MainFormEffectsTest, WarpIsAppliedByItsWindowAndUndoneAndRedoneAfterTheWindowIsGone)
{
    bool gone = false;
    int answer = 2;
    MainFormFactories factories;
    factories.warpForm = [&](TComponent*, EffectWindowHost&, LW::Picture&, LW::Layer& layer) {
        gone = false;
        return std::unique_ptr<WarpDialog>(new FakeWarp(layer, answer, &gone));
    };
    TMainForm& f = BuildShown(std::move(factories));
    f.WarpButtonClick();
    EXPECT_EQ(Count("FxIconWarp"), 0) << "nothing without a picture";

    LW::Picture* picture = OpenPicture(f);
    const std::vector<std::uint32_t> before = PixelsOf(*picture->GetBackground());
    f.WarpButtonClick();
    EXPECT_TRUE(gone);
    EXPECT_FALSE(picture->CanUndo()) << "Cancel records nothing";
    EXPECT_EQ(Count("FxIconWarp"), 1);
    EXPECT_EQ(Count("WarpApplied"), 0);

    answer = 1;
    f.WarpButtonClick();
    EXPECT_TRUE(gone);
    EXPECT_EQ(Count("FxIconWarp"), 2);
    EXPECT_EQ(Count("WarpApplied"), 1);
    const std::vector<std::uint32_t> warped = PixelsOf(*picture->GetBackground());
    EXPECT_NE(warped, before);
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(PixelsOf(*picture->GetBackground()), before);
    ASSERT_TRUE(picture->Redo());
    EXPECT_EQ(PixelsOf(*picture->GetBackground()), warped);
}

// ---- Effect edits ----

class MainFormEffectEditsTest : public MainFormEffectsTest {
protected:
    // Starts a fake effect on the background of an open picture.
    FakeEffect* StartEffect(TMainForm& f)
    {
        picture = OpenPicture(f);
        EXPECT_TRUE(TheCore->StartEffect(ToolRectSelection, 3, -1));
        auto* effect = dynamic_cast<FakeEffect*>(picture->GetBackground()->GetEffect());
        EXPECT_NE(effect, nullptr);
        // In the program the session service brings the main window in line once the session is
        // listed, which binds the effect parameter window to the layer with its new effect; the
        // window of this fixture is not synchronised that way.
        f.SetEffectPanelLayer(picture->GetBackground());
        return effect;
    }
    // One move of the effect's slider as its panel reports it: the effect parameter window,
    // bound to the layer by the session, hears it.
    static void Move(TMainForm& f, FakeEffect* effect, int level)
    {
        ASSERT_NE(f.EffectParamsDlg, nullptr);
        ASSERT_EQ(f.EffectParamsDlg->GetEffect(), effect);
        effect->level = level;
        effect->OnPanelChanged();
    }
    static void Wait(std::uint32_t ms)
    {
        lwplatform::test::AdvanceClock(ms);
        PumpMessages();
    }
    int Steps() const
    {
        int n = 0;
        while (picture->CanUndo() && picture->Undo())
            ++n;
        for (int i = 0; i < n; ++i)
            picture->Redo();
        return n;
    }
    LW::Picture* picture = nullptr;
};

TEST_F(MainFormEffectEditsTest, ABurstOfMovesBecomesOneStep350MsAfterTheLast)
{
    TMainForm& f = BuildShown();
    FakeEffect* effect = StartEffect(f);
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(f.EffectParamsDlg->HasPendingStep());
    Move(f, effect, 2);
    Wait(100);
    Move(f, effect, 3);
    Wait(100);
    Move(f, effect, 4);
    Wait(349);
    EXPECT_EQ(Steps(), 0);
    Wait(1);
    // The timer stopped when it recorded (Steps' own undo and redo are heard by the window).
    EXPECT_FALSE(f.EffectParamsDlg->HasPendingStep());
    EXPECT_EQ(Steps(), 1);
    Wait(1000);
    EXPECT_EQ(Steps(), 1);

    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(effect->level, 1);
    ASSERT_TRUE(picture->Redo());
    EXPECT_EQ(effect->level, 4);
}

TEST_F(MainFormEffectEditsTest, AMoveAwayAndBackRecordsNothing)
{
    TMainForm& f = BuildShown();
    FakeEffect* effect = StartEffect(f);
    ASSERT_NE(effect, nullptr);
    Move(f, effect, 5);
    Wait(100);
    Move(f, effect, 1);
    Wait(400);
    EXPECT_EQ(Steps(), 0);
}

TEST_F(MainFormEffectEditsTest, AnEditAfterAnUndoStartsFromTheUndoneState)
{
    TMainForm& f = BuildShown();
    FakeEffect* effect = StartEffect(f);
    ASSERT_NE(effect, nullptr);
    Move(f, effect, 2);
    Wait(350);
    Move(f, effect, 3);
    Wait(350);
    ASSERT_EQ(Steps(), 2);
    ASSERT_TRUE(picture->Undo());
    ASSERT_EQ(effect->level, 2);
    Move(f, effect, 7);
    Wait(350);
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(effect->level, 2) << "the new step goes back to the undone state";
    ASSERT_TRUE(picture->Redo());
    EXPECT_EQ(effect->level, 7);
}

TEST_F(MainFormEffectEditsTest, EndingTheSessionRecordsThePendingChangeFirst)
{
    for (const bool apply : {true, false}) {
        SCOPED_TRACE(apply ? "apply" : "cancel");
        TMainForm& f = BuildShown();
        FakeEffect* effect = StartEffect(f);
        ASSERT_NE(effect, nullptr);
        const int sets = effects.log.paramsSet;
        Move(f, effect, 6);
        Wait(100);
        // Cancel asks whether to keep the effect; the answer is No.
        int asked = 0;
        const auto previous = lwplatform::test::SetModalIdleHook([&asked] {
            auto* dialog = dynamic_cast<TNotFixedDialog*>(TWinControl::FindControl(GetActiveWindow()));
            if (!dialog)
                return false;
            ++asked;
            dialog->SetModalResult(kNotFixedNo);
            return true;
        });
        if (apply)
            f.ApplyEffectSession();
        else
            f.CancelEffectSession();
        lwplatform::test::SetModalIdleHook(previous);
        EXPECT_EQ(asked, apply ? 0 : 1);
        EXPECT_EQ(EffectSession(picture), nullptr);
        EXPECT_EQ(effects.log.paramsSet, sets + 1) << "the held-back change was recorded";
        EXPECT_FALSE(f.EffectParamsDlg->HasPendingStep());
        Wait(1000);
        EXPECT_EQ(effects.log.paramsSet, sets + 1);
        CloseFrames();
        form.reset();
    }
}

// Undo and redo from the main window while a burst of edits is still held back: the burst becomes
// its step first, so the undo takes it back (and a redo brings it again) and a redo finds the
// edits newer than what it would redo. Nothing of the burst is lost and no timer records later.
TEST_F(MainFormEffectEditsTest, UndoOrRedoWhileEditsWaitHandsTheEditsOverFirst)
{
    enum class Do { Move, Wait, Undo, Redo };
    struct Step {
        Do what;
        int value;  // the level moved to, or the ms waited
        int level;  // the effect's level after the step (-1: not checked)
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int history; // undo steps at the end
    } cases[] = {
        {"undo at once after a second burst",
         {{Do::Move, 2, -1}, {Do::Wait, 350, 2}, {Do::Move, 5, -1}, {Do::Wait, 100, 5}, {Do::Undo, 0, 2},
          {Do::Redo, 0, 5}, {Do::Undo, 0, 2}, {Do::Undo, 0, 1}, {Do::Redo, 0, 2}, {Do::Redo, 0, 5}},
         2},
        {"undo at once after the first burst",
         {{Do::Move, 4, -1}, {Do::Wait, 349, 4}, {Do::Undo, 0, 1}, {Do::Redo, 0, 4}},
         1},
        {"redo while edits made after an undo wait",
         {{Do::Move, 2, -1}, {Do::Wait, 350, 2}, {Do::Undo, 0, 1}, {Do::Move, 6, -1}, {Do::Wait, 100, 6},
          {Do::Redo, 0, 6}, {Do::Undo, 0, 1}, {Do::Redo, 0, 6}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMainForm& f = BuildShown();
        FakeEffect* effect = StartEffect(f);
        ASSERT_NE(effect, nullptr);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const Step& step = c.steps[i];
            switch (step.what) {
            case Do::Move:
                Move(f, effect, step.value);
                break;
            case Do::Wait:
                Wait(static_cast<std::uint32_t>(step.value));
                break;
            case Do::Undo:
                f.UndoItemClick();
                break;
            case Do::Redo:
                f.RedoItemClick();
                break;
            }
            if (step.level >= 0) {
                EXPECT_EQ(effect->level, step.level);
            }
        }
        const int level = effect->level;
        // The window hears the parameters an undo or redo puts in place and restarts its timer:
        // when it runs out it finds them recorded and adds nothing.
        Wait(1000);
        EXPECT_EQ(effect->level, level);
        EXPECT_EQ(Steps(), c.history);
        CloseFrames();
        form.reset();
    }
}

TEST_F(MainFormEffectEditsTest, PaintModeSwitchesToTheBrushAndRecordsOneStep)
{
    TMainForm& f = BuildShown();
    StartEffect(f);
    LW::Layer* layer = picture->GetBackground();
    ASSERT_EQ(layer->GetEffectPaintMode(), 0);
    f.SetEffectPaintMode(true);
    EXPECT_EQ(tools->switches.back(), ToolPaintBrush);
    EXPECT_EQ(layer->GetEffectPaintMode(), 1);
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(layer->GetEffectPaintMode(), 0);
}

} // namespace

// ---- Screenshot ----

namespace {

TEST_F(MainFormEffectsTest, ScreenshotOfTheEffectsMenuWithAGroupSubmenuOpen)
{
    WorkAreaHost screen(RECT{0, 0, 1280, 1024});
    TMainForm& f = BuildShown();
    // The effect items answer once a picture window is open.
    OpenPicture(f);
    NcTextButton* button = f.GetMenuBarButton(5);
    ASSERT_EQ(button->GetText(), LoadGStr(49426));
    TMenuItem* menu = f.GetMenuBarItem(5);
    // The way to the "Kleur filter" submenu: down over the entries that are not separators.
    int downs = 0;
    for (int i = 0; i < menu->Count() && menu->Items(i)->Caption() != LoadRStr(49476); ++i)
        downs += menu->Items(i)->IsLine() ? 0 : 1;
    QImage shot;
    std::size_t windowsWhileOpen = 0;
    std::vector<QRect> menus;
    int idle = 0;
    const auto previousIdle = lwplatform::test::SetModalIdleHook([&] {
        ++idle;
        if (idle == 1) {
            for (int i = 0; i <= downs; ++i)
                PostMessageA(f.Handle(), WM_KEYDOWN, VK_DOWN, 0);
            PostMessageA(f.Handle(), WM_KEYDOWN, VK_RIGHT, 0);
            return true;
        }
        if (shot.isNull()) {
            shot = lwtest::ScreenFromOrigin(1280, 800);
            windowsWhileOpen = lwplatform::TopLevelWindows(true).size();
            menus = lwtest::OtherTopLevelRects(f.Handle());
            return true;
        }
        return false;
    });
    PressAt(f, button->GetX() + 3, button->GetY() + 3);
    ReleaseAt(f, button->GetX() + 3, button->GetY() + 3);
    lwplatform::test::SetModalIdleHook(previousIdle);
    EXPECT_GE(windowsWhileOpen, 3u) << "the Effects menu and its group submenu";
    std::filesystem::create_directories("screenshots");
    EXPECT_TRUE(!shot.isNull() && shot.save("screenshots/main_window_menu_effecten.png", "PNG"));
    // The Effects menu hangs from its button; the group submenu opens at its right edge, level with
    // the chosen group, whose row and the submenu's first row show the highlight.
    ASSERT_EQ(menus.size(), 2u);
    std::sort(menus.begin(), menus.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    const QRect dropped = menus[0], group = menus[1];
    RECT frame{};
    GetWindowRect(f.Handle(), &frame);
    EXPECT_NEAR(dropped.left(), frame.left + button->GetX(), 4);
    EXPECT_NEAR(dropped.top(), frame.top + button->GetY() + button->GetHeight(), 4);
    EXPECT_NEAR(group.left(), dropped.right(), 8);
    EXPECT_GT(group.top(), dropped.top() + 40);
    for (const QRect& r : {dropped, group})
        EXPECT_GT(lwtest::CountDark(shot, r.adjusted(4, 4, -4, -4)), 300) << "the captions' ink";
    const auto highlit = [&](const QRect& r, int y) {
        return lwtest::CountPixels(shot, QRect(r.left(), y, r.width(), 1),
                                   [](QRgb p) { return qBlue(p) > qRed(p) + 40 && qBlue(p) > qGreen(p) + 40; });
    };
    const int row = group.top() + 10;
    EXPECT_GT(highlit(dropped, row), dropped.width() / 2) << "the group's row";
    EXPECT_GT(highlit(group, row), group.width() / 2) << "the submenu's first row";
    EXPECT_LT(highlit(group, row + 19), group.width() / 8) << "the second row";
}

} // namespace
