// The Effects menu, built at run time from the effect registry, and the commands that start
// effects: the menu's effect items, the repeat item, the effect browser's items, the filter
// plug-ins with their settings, and the warp button.
#include "app/MainForm.h"

#include "app/EffectsMenu.h"
#include "app/PicFrame.h"

#include <cstdint>
#include <memory>
#include <string_view>

#include "app/Config.h"
#include "app/Core.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/Selection.h"
#include "effects/EffectPanelMakers.h"
#include "effects/EffectSrv.h"
#include "effects/WarpDialog.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GTmpWaitCursor.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WinUser.h"

namespace {

// The submenu path of an effect group: one caption, or a caption and a second-level caption.
struct GroupPath {
    std::uint16_t group;
    int caption;
    int subCaption; // 0: none
};

constexpr GroupPath kGroupPaths[] = {
    {1000, 49476, 0},  {1100, 49476, 49622}, {2000, 49661, 0},  {3000, 49707, 0},  {4000, 49952, 0},
    {5000, 49982, 0},  {6000, 50058, 0},     {7000, 50060, 0},  {8000, 50065, 0},  {9000, 50131, 0},
    {10000, 50155, 0}, {11000, 50156, 0},    {12000, 50177, 0}, {13000, 50202, 0},
};
constexpr int kOtherFilters = 50025;
// Group 0 collects in a submenu of this caption, which is dissolved into the top level.
constexpr const char* kTopLevelGroup = "0";

constexpr EffectId kNoLastEffect = 100;
constexpr std::uint8_t kOkResult = 1;

// The captions of the submenus an effect of the group goes into, from the top.
std::vector<AnsiString> PathOfGroup(std::uint16_t group)
{
    if (group == 0)
        return {AnsiString(kTopLevelGroup)};
    for (const GroupPath& path : kGroupPaths) {
        if (path.group != group)
            continue;
        if (path.subCaption == 0)
            return {LoadRStr(path.caption)};
        return {LoadRStr(path.caption), LoadRStr(path.subCaption)};
    }
    return {LoadRStr(kOtherFilters)};
}

// Before the first item whose caption is not smaller, bytes compared unsigned and case-sensitive.
int SortedIndex(const TMenuItem& menu, const AnsiString& caption)
{
    const std::string_view text = caption.str();
    for (int i = 0; i < menu.Count(); ++i)
        if (!(std::string_view(menu.Items(i)->Caption().str()) < text))
            return i;
    return menu.Count();
}

TMenuItem* ChildWithCaption(const TMenuItem& menu, const AnsiString& caption)
{
    for (int i = 0; i < menu.Count(); ++i)
        if (menu.Items(i)->Caption() == caption)
            return menu.Items(i);
    return nullptr;
}

TMenuItem* NewItem(TComponent* owner, const AnsiString& caption)
{
    auto* item = new TMenuItem(owner);
    item->SetCaption(caption);
    return item;
}

TShortCut ShortCutOfEffect(EffectId id)
{
    switch (id) {
    case 6:
        return VK_F5;
    case 9:
        return VK_F6;
    case 7:
        return VK_F7;
    default:
        return scNone;
    }
}

// The effect and preset of an effect-browser item; false for item 0 and items outside the list.
bool BrowserItemEffect(int item, EffectId& effect, int& preset)
{
    struct Entry {
        EffectId effect;
        int preset;
    };
    static constexpr Entry kFirst[] = {
        {EffectIdChromAbber, 0}, {EffectIdColorize, 0}, {EffectIdColorBalance, -1}, {EffectIdGamma, 0},
        {EffectIdThreshold, 0}, {EffectIdBrightContrast, 0}, {EffectIdColorGradient, 0}, {EffectIdNegative, -1},
        {EffectIdPosterize, 0}, {EffectIdRGB, 0}, {EffectIdToneCurve, -1}, {EffectIdHSB, -1}, {EffectIdHSB, 0},
    };
    static constexpr Entry kLast[] = {
        {EffectIdSharpen, 0}, {EffectIdHighlight, -1}, {EffectIdFlipPage, 0}, {EffectIdBumpMap, -1},
        {EffectIdEdges, -1}, {EffectIdEmboss, -1}, {EffectIdRelief, 0}, {EffectIdRemoveSpots, -1},
        {EffectIdMaximum, 0}, {EffectIdMedian, 0}, {EffectIdMinimum, 0}, {EffectIdAddNoise, 0},
        {EffectIdNoiseSurpSel, 0}, {EffectIdNoiseSurp, 0}, {EffectIdRandomize, 0}, {EffectIdPixelize, 0},
        {EffectIdDentBump, 0}, {EffectIdPlanarWaves, -1}, {EffectIdConcentricWaves, -1},
        {EffectIdPerspective, -1}, {EffectIdBarrelPin, -1}, {EffectIdTwirl, -1}, {EffectIdMotionBlur, 0},
        {EffectIdGaussBlur, -1}, {EffectIdGaussBlurSel, -1}, {EffectIdZoomBlur, -1}, {EffectIdRotationBlur, 0},
        {EffectIdBlur, 0},
    };
    constexpr int kPainterlyFirst = 14;
    constexpr int kPainterlyEnd = 40;
    if (item >= 1 && item < kPainterlyFirst) {
        effect = kFirst[item - 1].effect;
        preset = kFirst[item - 1].preset;
        return true;
    }
    if (item >= kPainterlyFirst && item < kPainterlyEnd) {
        effect = EffectIdPainterly;
        preset = item - kPainterlyFirst;
        return true;
    }
    const int last = item - kPainterlyEnd;
    if (last < 0 || last >= static_cast<int>(std::size(kLast)))
        return false;
    effect = kLast[last].effect;
    preset = kLast[last].preset;
    return true;
}

} // namespace

EffectsMenuLayout FillEffectsMenu(TMenuItem& menu, std::span<const EffectId> effects, LW::EffectFactory* factory,
                                  const EffectsMenuHandlers& handlers, TComponent* owner)
{
    menu.Clear();
    // The effects are made for their names and groups only: without their panels.
    const NoEffectPanels noPanels;
    for (const EffectId id : effects) {
        std::unique_ptr<LW::Effect> effect;
        try {
            effect.reset(factory ? factory->CreateEffect(id, -1) : nullptr);
        } catch (...) {
            // An effect that cannot be made gets no item.
        }
        // The clone and red-eye effects belong to their tools.
        if (!effect || effect->IsHidden())
            continue;
        TMenuItem* parent = &menu;
        for (const AnsiString& caption : PathOfGroup(effect->GetGroup())) {
            TMenuItem* sub = ChildWithCaption(*parent, caption);
            if (!sub) {
                sub = NewItem(owner, caption);
                parent->Insert(SortedIndex(*parent, caption), sub);
            }
            parent = sub;
        }
        TMenuItem* item = NewItem(owner, AnsiString(effect->GetName().c_str()));
        item->SetTag(id);
        item->SetShortCut(ShortCutOfEffect(id));
        item->OnClick = handlers.effect;
        parent->Insert(SortedIndex(*parent, item->Caption()), item);
    }

    if (TMenuItem* topLevel = ChildWithCaption(menu, kTopLevelGroup)) {
        menu.Remove(topLevel);
        int at = 0;
        while (topLevel->Count() > 0) {
            TMenuItem* item = topLevel->Items(0);
            topLevel->Remove(item);
            menu.Insert(at++, item);
        }
        delete topLevel;
        menu.Insert(at, NewItem(owner, "-"));
    }

    TMenuItem* repeat = NewItem(owner, LoadRStr(50336));
    repeat->OnClick = handlers.repeat;
    menu.Insert(0, repeat);
    menu.Insert(1, NewItem(owner, "-"));
    EffectsMenuLayout layout;
    layout.firstEffectItem = 2;
    layout.endEffectItem = menu.Count();

    menu.Add(NewItem(owner, "-"));
    layout.pluginMenu = NewItem(owner, LoadRStr(49904));
    menu.Add(layout.pluginMenu);
    TMenuItem* prefs = NewItem(owner, LoadRStr(49453) + "...");
    prefs->OnClick = handlers.pluginPrefs;
    layout.pluginMenu->Add(prefs);
    layout.pluginMenu->Add(NewItem(owner, "-"));
    return layout;
}

// ---- The Effects menu ----

void TMainForm::BuildEffectsMenu(TMenuItem* menu)
{
    EffectSrv* effects = TheCore ? TheCore->GetEffectSrv() : nullptr;
    BuildEffectsMenu(menu, effects ? effects->GetEffectList() : std::span<const EffectId>(), effects);
}

void TMainForm::BuildEffectsMenu(TMenuItem* menu, std::span<const EffectId> effects, LW::EffectFactory* factory)
{
    if (!menu)
        return;
    PluginMenu = nullptr;
    EffectsMenuHandlers handlers;
    handlers.effect = [this](TObject* sender) { EffectMIClicked(sender); };
    handlers.repeat = [this](TObject*) { RepeatLastEffect(); };
    handlers.pluginPrefs = [this](TObject*) { PluginPrefsItemClick(); };
    const EffectsMenuLayout layout = FillEffectsMenu(*menu, effects, factory, handlers, this);
    FirstEffectItem = layout.firstEffectItem;
    EndEffectItem = layout.endEffectItem;
    PluginMenu = layout.pluginMenu;
    BuildPluginMenu();
}

void TMainForm::BuildPluginMenu()
{
    EffectSrv* effects = TheCore ? TheCore->GetEffectSrv() : nullptr;
    if (!PluginMenu || !effects)
        return;
    effects->BuildPluginMenu(*PluginMenu, PluginFolders{Config.filterPluginDirs, Config.filterPluginType, Config.filterPluginSubs},
                             [this](TObject* sender) { PluginMIClicked(sender); });
}

// ---- Starting effects ----

ToolModeID TMainForm::ToolForEffect(EffectId effect) const
{
    if (effect == EffectIdRemoveSpots || effect == EffectIdPaint || effect == EffectIdRedEyesRemoval)
        return ToolPaintBrush;
    ToolModeSrv* tools = TheCore ? TheCore->GetToolModeSrv() : nullptr;
    ToolMode* current = tools ? tools->GetCurrent() : nullptr;
    if (current && tools->IsSelectionTool(current->GetID()))
        return current->GetID();
    return ToolRectSelection;
}

void TMainForm::EffectMIClicked(TObject* sender)
{
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item || !TheCore || !GetActivePicture())
        return;
    const auto id = static_cast<EffectId>(item->Tag() & 0xff);
    if (!StartEffectShown(ToolForEffect(id), id, -1))
        return;
    GString counter;
    counter.Format("FxCalled%03d", id);
    CountUsage(counter.c_str());
}

void TMainForm::RepeatLastEffect()
{
    // Before the first effect of the session there is nothing to repeat.
    if (!TheCore || TheCore->lastEffect == kNoLastEffect || !GetActivePicture())
        return;
    const EffectId last = TheCore->lastEffect;
    StartEffectShown(ToolForEffect(last), last, -1);
}

bool TMainForm::ApplyBrowserEffect(int item)
{
    EffectId effect = 0;
    int preset = -1;
    if (!TheCore || !GetActivePicture() || !BrowserItemEffect(item, effect, preset))
        return false;
    return StartEffectShown(ToolForEffect(effect), effect, preset);
}

bool TMainForm::StartEffectShown(ToolModeID tool, EffectId effect, int preset)
{
    if (!TheCore || !TheCore->StartEffect(tool, effect, preset))
        return false;
    // The session rendered the effect into the layer's pixels without an undoable action, so
    // nothing else repaints the window.
    TPicFrame* frame = GetActiveFrame();
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (picture) {
        picture->AddDirtyRect(GRect(0, 0, picture->GetWidth(), picture->GetHeight()));
        frame->Refresh();
    }
    return true;
}

// ---- Filter plug-ins ----

void TMainForm::PluginMIClicked(TObject* sender)
{
    auto* item = dynamic_cast<TMenuItem*>(sender);
    LW::Picture* picture = GetActivePicture();
    LW::Layer* layer = picture ? picture->GetCurrentLayer() : nullptr;
    if (!item || !layer)
        return;
    CountUsage("PSFilterCalls");
    Application->NormalizeTopMosts();
    ShowStatusText(LoadGStr(49186));

    // The plug-in's rectangle is in layer coordinates. An object gets its whole layer, so that
    // the undo step holds every pixel the plug-in may change; the background gets the bounds of
    // the selection, or the whole picture without one.
    GRect area(layer->GetSize());
    const Selection* selection = picture->GetSelection();
    if (layer == picture->GetBackground() && selection && !selection->IsEmpty())
        area = selection->GetSelectionBounds();
    if (picture->ApplyPSPlugin(layer->GetIndex(), area, item->Tag()))
        CountUsage("PSFilterApplied");

    Application->RestoreTopMosts();
    ShowStatusText(GString());
    UpdatePictureCaption(picture);
    Application->BringToFront();
    Application->Restore();
}

void TMainForm::PluginPrefsItemClick()
{
    if (!m_factories.pluginPrefs || m_factories.pluginPrefs(this) != kOkResult)
        return;
    GTmpWaitCursor wait;
    BuildPluginMenu();
}

// ---- Warp ----

GColor TMainForm::PictureWindowColor()
{
    return Config.workspaceColor;
}

void TMainForm::WarpButtonClick()
{
    LW::Picture* picture = GetActivePicture();
    LW::Layer* layer = picture ? picture->GetCurrentLayer() : nullptr;
    if (!layer)
        return;
    CountUsage("FxIconWarp");
    if (!m_factories.warpForm)
        return;
    const std::unique_ptr<WarpDialog> warp = m_factories.warpForm(this, *this, *picture, *layer);
    if (!warp || warp->RunModal() != kOkResult)
        return;
    // The warp action reads the window only while it is first done: undo and redo do without it.
    if (picture->Warp(warp.get(), layer->GetIndex()))
        CountUsage("WarpApplied");
}
