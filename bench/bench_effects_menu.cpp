// Building the Effects menu from the real effect list, as the main window does once at start-up:
// every effect is made, sorted into its group submenu by name and deleted again.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/EffectsMenu.h"
#include "effects/EffectSrv.h"
#include "libs/GCL/GclInit.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinPath.h"
#include "resources/ProgramResources.h"

namespace {

// The program folder of the build, whose "fx" folder holds the effects' data files.
GFileName ProgramFolder()
{
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    const std::string app = (exe.parent_path().parent_path() / "app").string();
    GFileName folder(lwplatform::FromHostPath(app).c_str());
    folder.AddSeparator();
    return folder;
}

void BM_BuildEffectsMenu(benchmark::State& state)
{
    lwres::RegisterProgramResources();
    GclInitialize(GetModuleHandleA(nullptr));
    EffectSrv effects(ProgramFolder());
    int items = 0;
    for (auto _ : state) {
        TMenuItem menu(nullptr);
        const EffectsMenuLayout layout = FillEffectsMenu(menu, effects.GetEffectList(), &effects, {}, nullptr);
        items = layout.endEffectItem;
        benchmark::DoNotOptimize(items);
    }
    state.counters["topItems"] = items;
    state.counters["effects"] = static_cast<double>(effects.GetEffectList().size());
}
BENCHMARK(BM_BuildEffectsMenu)->Unit(benchmark::kMillisecond);

} // namespace
