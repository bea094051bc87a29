// Building the Effects menu at start-up with the effects' panels installed, as the program wires
// them: every effect of the registry list is made with its panel, sorted into its submenu and
// deleted again. bench_effects_menu times the same builder without panels. Goal: under 200 ms in
// all. The panels measured are those the program's wiring installs, whichever they are.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Core.h"
#include "app/EffectsMenu.h"
#include "app/ProgramWiring.h"
#include "document/EffectPanel.h"
#include "effects/EffectSrv.h"
#include "libs/GCL/GclInit.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"

namespace {

// The program folder of the build, whose "fx" folder holds the effects' data files; only read.
GFileName PanelsBenchProgramFolder()
{
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    const std::string app = (exe.parent_path().parent_path() / "app").string();
    GFileName folder(lwplatform::FromHostPath(app).c_str());
    folder.AddSeparator();
    return folder;
}

void BM_BuildEffectsMenuWithPanels(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    lwres::RegisterProgramResources();
    GclInitialize(GetModuleHandleA(nullptr));
    // The program's wiring, on a core without services of its own: the panel makers and the
    // shell's services as the program installs them. The kit's combo boxes park their lists in
    // the core's parking panel, as under the main window.
    Core core(CoreFactories{});
    core.SetParkingPanel(new TPanel(nullptr));
    WireProgram(core);
    EffectSrv effects(PanelsBenchProgramFolder());

    // How many of the effects the menu makes come with a panel (not timed).
    int panels = 0;
    for (const EffectId id : effects.GetEffectList()) {
        const std::unique_ptr<LW::Effect> effect(effects.CreateEffect(id, -1));
        if (effect && !effect->IsHidden() && effect->GetPanel())
            ++panels;
    }

    int items = 0;
    for (auto _ : state) {
        TMenuItem menu(nullptr);
        const EffectsMenuLayout layout = FillEffectsMenu(menu, effects.GetEffectList(), &effects, {}, nullptr);
        items = layout.endEffectItem;
        benchmark::DoNotOptimize(items);
    }
    state.counters["topItems"] = items;
    state.counters["effects"] = static_cast<double>(effects.GetEffectList().size());
    state.counters["panels"] = panels;
    UnwireProgram();
}
BENCHMARK(BM_BuildEffectsMenuWithPanels)->Unit(benchmark::kMillisecond);

} // namespace
