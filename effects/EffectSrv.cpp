/*
 * Turns effect numbers into effect objects through the effect table, and passes plug-in calls on
 * to a borrowed host that may be null. A menu rebuild clears the old items, the plug-in list and
 * the host's numbers, then scans each folder and hands every description to AddPlugin. A plug-in's
 * position in the list, its number at the host and its menu tag are one value, so the three must
 * change together.
 */
#include "effects/EffectSrv.h"

#include <memory>
#include <new>

#include "effects/EffectTable.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Menus.h"
#include "platform/win32/WinFile.h"

EffectSrv::EffectSrv(const GFileName& programFolder) : programFolder(programFolder) {}

LW::Effect* EffectSrv::CreateEffect(EffectId id, int preset)
{
    const EffectTableEntry* entry = FindEffectEntry(id);
    if (!entry || !entry->make)
        return nullptr;
    std::unique_ptr<LW::Effect> effect;
    try {
        effect.reset(entry->make(programFolder));
    } catch (const std::bad_alloc&) {
        throw GExNoMemory();
    }
    // The unique_ptr still owns the effect here, so it is freed if applying the preset throws.
    if (effect && preset != -1)
        effect->ApplyPreset(preset);
    return effect.release();
}

GString EffectSrv::GetPluginName(int number) const
{
    return pluginHost ? pluginHost->GetName(number) : GString();
}

bool EffectSrv::ApplyPlugin(LW::Layer& layer, const GRect& rect, int pluginId)
{
    return pluginHost && pluginHost->Apply(layer, rect, pluginId);
}

std::span<const EffectId> EffectSrv::GetEffectList() const
{
    return EffectRegistryOrder();
}

namespace {

// The plug-in submenu's fixed items: the settings item and a separator.
constexpr int kFixedPluginItems = 2;

// Puts the current directory back when the scan ends, however it ends.
class CurrentDirKeeper {
public:
    CurrentDirKeeper()
    {
        char buffer[MAX_PATH + 1] = {};
        // A result of 0 means failure; saved then stays empty and the destructor leaves the
        // directory alone.
        if (GetCurrentDirectoryA(sizeof buffer, buffer) > 0)
            saved = buffer;
    }
    ~CurrentDirKeeper()
    {
        if (!saved.empty())
            SetCurrentDirectoryA(saved.c_str());
    }
    CurrentDirKeeper(const CurrentDirKeeper&) = delete;
    CurrentDirKeeper& operator=(const CurrentDirKeeper&) = delete;

private:
    std::string saved;
};

} // namespace

void EffectSrv::BuildPluginMenu(TMenuItem& menu, const PluginFolders& folders,
                                const std::function<void(TObject*)>& onClick)
{
    while (menu.Count() > kFixedPluginItems)
        menu.Delete(menu.Count() - 1);
    // List and host are emptied together, because numbering restarts at 0.
    plugins.clear();
    if (pluginHost)
        pluginHost->Clear();
    if (pluginHost) {
        const CurrentDirKeeper keeper;
        for (const GString& folder : folders.dirs.Split(";")) {
            // Doubled or trailing separators give empty parts: "A;;B" scans A and B.
            if (folder.IsEmpty())
                continue;
            for (const PluginDescription& plugin : pluginHost->ScanFolder(folder, !folders.onlyFilterFiles, folders.subFolders))
                AddPlugin(menu, plugin, onClick);
        }
    }
    if (menu.Count() > kFixedPluginItems)
        return;
    auto* empty = new TMenuItem(menu.Owner());
    empty->SetCaption(LoadRStr(49671));
    empty->SetEnabled(false);
    menu.Add(empty);
}

void EffectSrv::AddPlugin(TMenuItem& menu, const PluginDescription& plugin,
                          const std::function<void(TObject*)>& onClick)
{
    if (plugin.name.IsEmpty())
        return;
    // The first one found wins, so the folder order decides which duplicate stays.
    for (const PluginDescription& known : plugins)
        if (known.category == plugin.category && known.name == plugin.name)
            return;
    // Taken before push_back, so it equals the new element's index: 0 for the first plug-in.
    const int number = static_cast<int>(plugins.size());
    plugins.push_back(plugin);
    if (pluginHost)
        pluginHost->Accept(number, plugin);

    const AnsiString category(plugin.category.c_str());
    TMenuItem* group = menu.Find(category);
    // The category's first plug-in creates its submenu; later ones find it by caption.
    if (!group) {
        group = new TMenuItem(menu.Owner());
        group->SetCaption(category);
        menu.Add(group);
    }
    auto* item = new TMenuItem(menu.Owner());
    item->SetCaption(AnsiString(plugin.name.c_str()));
    item->SetTag(number);
    item->OnClick = onClick;
    group->Add(item);
}
