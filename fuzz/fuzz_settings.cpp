// Feeds arbitrary INI text to the settings read, to the recent-files list and to the usage log's
// load: no crash, no sanitizer report, and the read limits hold (gammas within 0.25..7, at most 30
// recent files, dialog sizes within the screen, a known save format, undo limits and slide-show
// interval in range, the main window's stored size within the screen or its default); every
// recent-files item gives back its slot's file name, and a file added comes first.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/Config.h"
#include "fuzz/FuzzCheck.h"
#include "app/MainForm.h"
#include "app/RecentFiles.h"
#include "app/UserLogSrv.h"
#include "fuzz/FuzzCodecHarness.h"
#include "libs/GCL/GIniFile.h"
#include "libs/GCL/GSystem.h"
#include "platform/vcl/Menus.h"

namespace {

bool GammaInRange(double g)
{
    return std::isfinite(g) && g >= 0.25 && g <= 7.0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    const GFileName settings = lwfuzz::WriteInput("settings", "settings.ini", data, size);
    ResetProgramSettings();
    GIniFile ini(settings);
    MainWindowFacts facts;
    ReadConfig(Config, ini, facts, "00:00:00 01.01.2026");
    FuzzCheck(GammaInRange(Config.gamma.red) && GammaInRange(Config.gamma.green) && GammaInRange(Config.gamma.blue));
    FuzzCheck(Config.recentFilesNumber >= 0 && Config.recentFilesNumber <= kMaxRecentFiles);
    const GSize screen = GetScreenSize();
    FuzzCheck(Config.rotDlgWidth == 412 || (Config.rotDlgWidth >= 1 && Config.rotDlgWidth <= screen.cx));
    FuzzCheck(Config.rotDlgHeight == 378 || (Config.rotDlgHeight >= 1 && Config.rotDlgHeight <= screen.cy));
    FuzzCheck(Config.mergeDlgWidth == 656 || (Config.mergeDlgWidth >= 1 && Config.mergeDlgWidth <= screen.cx));
    FuzzCheck(Config.mergeDlgHeight == 522 || (Config.mergeDlgHeight >= 1 && Config.mergeDlgHeight <= screen.cy));
    FuzzCheck(Config.defaultSaveFormat >= 1 && Config.defaultSaveFormat <= ImageFormatLast);
    FuzzCheck(Config.undo.maxSteps >= 0 && Config.undo.maxSteps <= 10000);
    FuzzCheck(Config.undo.maxMegabytes >= 0 && Config.undo.maxMegabytes <= 2000);
    FuzzCheck(Config.slideshowInterval >= 1 && Config.slideshowInterval <= 180);
    const MainWindowPlacement placement = ReadMainWindowPlacement(ini);
    FuzzCheck(placement.width >= 1 && placement.width <= std::max(screen.cx, 1024));
    FuzzCheck(placement.height >= 1 && placement.height <= std::max(screen.cy, 768));

    TMenuItem menu(nullptr);
    LW::RecentFiles recent(ini, &menu, nullptr);
    recent.UpdateRecentMenu();
    FuzzCheck(menu.Count() <= Config.recentFilesNumber);
    for (int i = 0; i < menu.Count(); ++i) {
        const TMenuItem* item = menu.Items(i);
        const GString name = LW::RecentFiles::FileNameOfCaption(GString(item->Caption().c_str()));
        FuzzCheck(name == ini.ReadString("RecentFiles", GString(("File" + std::to_string(item->Tag())).c_str()), ""));
    }
    recent.UpdateRecentFile("C:\\a&b.jpg", false);
    FuzzCheck(Config.recentFilesNumber == 0 || ini.ReadString("RecentFiles", "File1", "") == "C:\\a&b.jpg");
    recent.UpdateRecentFile("C:\\a&b.jpg", true);

    // The same text as the usage log's file.
    lwfuzz::WriteInput("settings", "crm.ini", data, size);
    UserLogSrv log(lwfuzz::TheFolder("settings").windows);
    log.Count("StandaloneRuns");
    FuzzCheck(log.Load());
    return 0;
}
