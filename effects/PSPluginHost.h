// The filter plug-in host: finds the plug-ins of the configured folders (through the registry's
// scan), keeps their descriptions under the registry's numbers, and runs one on a layer.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "effects/EffectSrv.h"
#include "effects/PSPluginInfo.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/GRect.h"

class PixMapARGB32;
class PixChannel;

// What one run of a plug-in works on.
struct PluginRunParams {
    const PixMapARGB32* input = nullptr; // the layer's pixels as they are
    PixMapARGB32* output = nullptr;      // a copy of them, which the run changes
    const PixChannel* selection = nullptr; // the picture's selection channel (the background's mask)
    int width = 0;
    int height = 0;
    bool hasSelection = false;
    GRect area;               // the selection's bounds (background) or the non-zero alpha's (object)
    bool isObject = false;
    fplug::EntryProc entry = nullptr;
    const std::uint8_t (*cases)[4] = nullptr; // 7 entries
    void* window = nullptr;   // the parent of the plug-in's own dialogs
    GColor drawColor;         // background and foreground colour
};

// Runs the plug-in; true when it ran to the end. One run at a time: a run started while another
// is in progress (from inside a plug-in) is refused.
bool RunFilterPlugin(const PluginRunParams& params);

// The filter case a run uses (1, 2 or 3), or 0 when the plug-in cannot run on this target.
int ChooseFilterCase(const std::uint8_t (*cases)[4], bool isObject, bool hasSelection);

// The parts of a run that a test drives from outside (the request processing of one step).
namespace pluginrun {
// Starts a run without calling a plug-in: the record is filled as for a real run; false when
// a run is in progress. Then fplug's advanceState processes the record's requests.
bool BeginForTest(const PluginRunParams& params, int filterCase, fplug::FilterRecord** record);
// Writes pending output back and ends it (the buffers and handles are freed).
void EndForTest();
} // namespace pluginrun

class PSPluginHost : public PluginHost {
public:
    PSPluginHost() = default;
    ~PSPluginHost() override = default;
    PSPluginHost(const PSPluginHost&) = delete;
    PSPluginHost& operator=(const PSPluginHost&) = delete;

    std::vector<PluginDescription> ScanFolder(const GString& folder, bool anyFile, bool subFolders) override;
    void Accept(int number, const PluginDescription& description) override;
    void Clear() override;
    GString GetName(int number) const override;
    bool Apply(LW::Layer& layer, const GRect& rect, int number) override;

    // The description under the number, or null.
    const PSPluginInfo* Find(int number) const;

private:
    std::map<int, std::unique_ptr<PSPluginInfo>> table;
    std::vector<std::unique_ptr<PSPluginInfo>> pending; // the last scan's usable plug-ins
};
