// EffectSrv: the effect registry. It makes effects by number (the document reaches it through
// LW::EffectFactory once it is installed) and keeps the list from which the Effects menu is
// built. Effects that load data files find them in the program folder it is given, never through
// the current folder.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "document/EffectFactory.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GString.h"

class TMenuItem;
class TObject;

// A filter plug-in as its library describes itself.
struct PluginDescription {
    GString category;
    GString name;
};

// The plug-in host: finds the filter plug-ins of a folder. Plug-ins are numbered in the order the
// registry accepts them; the host keeps what it needs to run them under those numbers.
class PluginHost {
public:
    virtual ~PluginHost() = default;
    // The usable filters in the folder, and with subFolders in its sub-folders at any depth; every
    // file is tried when anyFile, otherwise only "*.8bf" files.
    virtual std::vector<PluginDescription> ScanFolder(const GString& folder, bool anyFile, bool subFolders) = 0;
    // The registry accepted the description under the number.
    virtual void Accept(int number, const PluginDescription& description) = 0;
    // A rebuild starts: the numbers given so far are void.
    virtual void Clear() {}
    // The display name of the plug-in under the number; empty when there is none.
    virtual GString GetName(int number) const
    {
        (void)number;
        return GString();
    }
    // Runs the plug-in under the number on the layer, writing only inside rect (layer
    // coordinates); false when it did not run to the end.
    virtual bool Apply(LW::Layer& layer, const GRect& rect, int number)
    {
        (void)layer;
        (void)rect;
        (void)number;
        return false;
    }
};

// Where the plug-in menu looks for plug-ins: the folders joined with ";", whether every file
// is tried or only "*.8bf" files, and whether sub-folders are searched.
struct PluginFolders {
    GString dirs;
    bool onlyFilterFiles = true;
    bool subFolders = false;
};

struct PluginScanSink;

class EffectSrv : public LW::EffectFactory {
public:
    // programFolder: the folder of the program file (tests: a private folder).
    explicit EffectSrv(const GFileName& programFolder);
    EffectSrv(const EffectSrv&) = delete;
    EffectSrv& operator=(const EffectSrv&) = delete;
    virtual ~EffectSrv() = default;

    // A new effect of that number (the caller owns it) with built-in preset `preset` applied
    // unless it is -1; null for numbers without effect, whatever the preset. Only running out of
    // memory throws (GExNoMemory).
    LW::Effect* CreateEffect(EffectId id, int preset) override;

    // The display name of a filter plug-in; empty for numbers not in the plug-in table.
    GString GetPluginName(int number) const override;
    // Runs the filter plug-in through the host; false without a host or when it did not run.
    bool ApplyPlugin(LW::Layer& layer, const GRect& rect, int pluginId) override;

    // The built-in effects of the Effects menu, in registry order.
    std::span<const EffectId> GetEffectList() const;

    const GFileName& GetProgramFolder() const { return programFolder; }

    // The plug-in host (borrowed; null: no plug-ins are found).
    void SetPluginHost(PluginHost* host) { pluginHost = host; }
    // Rebuilds the plug-in submenu below its first two items (the settings item and a separator):
    // one item per plug-in, tagged with its number and grouped in one submenu per category; a
    // disabled "Leeg" when none was found. The current directory is the same afterwards.
    void BuildPluginMenu(TMenuItem& menu, const PluginFolders& folders,
                         const std::function<void(TObject*)>& onClick);

    // Collects the plug-in descriptions of the files of a folder (a Windows-form path), and with
    // subFolders of its sub-folders; symbolic links to folders are not followed and no folder is
    // visited twice. The current directory is not changed. A folder that cannot be read adds
    // nothing.
    static void ScanPluginFolder(const GString& folder, bool anyFile, bool subFolders, PluginScanSink& sink);
    // Loads the library (a full path) and collects the descriptions its resources give; false when
    // it does not load. Libraries stay loaded.
    static bool LoadPluginFile(const GString& path, PluginScanSink& sink);

private:
    // Adds the plug-in unless one of the same category and name is in the menu already.
    void AddPlugin(TMenuItem& menu, const PluginDescription& plugin, const std::function<void(TObject*)>& onClick);

    GFileName programFolder;
    PluginHost* pluginHost = nullptr;
    std::vector<PluginDescription> plugins;
};
