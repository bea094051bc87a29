/*
 * Carries the settings between the ini file and a ConfigRecord, with the main window's own entries
 * travelling beside it in MainWindowFacts. ReadConfig gives each entry a default and brings some
 * numbers into range; WriteConfig puts the values back under the same sections and keys without
 * checking them, so the limits take effect at the next read. The gradient library has to be in the
 * record before ReadConfig runs, because the current gradient is a pointer into it. A first-run
 * date that the file lacks is only remembered by ReadConfig; WriteFirstRunDate stores it in a
 * later, separate step.
 */
#include "app/Config.h"

#include <algorithm>
#include <cmath>

#include "libs/GCL/GIniFile.h"
#include "libs/GCL/GSystem.h"
#include "platform/win32/WinFile.h"
#include "tools/Gradients.h"

ConfigRecord Config;

namespace {

// A number beyond the limits moves to the nearer limit and not to the default: a slideshow
// interval of 500 reads as 180, one of 0 as 1. low must not exceed high, as std::clamp requires.
int ReadClamped(const GIniFile& ini, const char* section, const char* key, int def, int low, int high)
{
    return std::clamp(ini.ReadInt(section, key, def), low, high);
}

// A gamma from the file: limited to 0.25..7, a value that is not finite reads as 1.
double ReadGamma(const GIniFile& ini, const char* key)
{
    const double value = ini.ReadDouble("MonitorGamma", key, 1.0);
    // Has to come before the clamp: comparisons with NaN are false, so std::clamp would hand a NaN
    // through, and an infinity would become 7 instead of 1.
    if (!std::isfinite(value))
        return 1.0;
    return std::clamp(value, 0.25, 7.0);
}

// A dialog extent from the file: below 1 or beyond the screen it reads as its default.
int ReadDialogExtent(const GIniFile& ini, const char* key, int def, int screenExtent)
{
    const int value = ini.ReadInt("DialogSizes", key, def);
    // Unlike ReadClamped, a value out of range is dropped altogether: a RotDlgWidth of 3000 on a
    // screen 1920 wide gives 412, not 1920.
    return (value < 1 || value > screenExtent) ? def : value;
}

// Looks only for the file Twain_32.dll in the Windows folder; the library is not loaded.
bool TwainInstalled()
{
    char folder[260] = {};
    const UINT length = GetWindowsDirectoryA(folder, sizeof folder);
    // The call returns 0 on failure and the needed size when the buffer is too small; in both
    // cases folder holds no usable path.
    if (length == 0 || length >= sizeof folder)
        return false;
    return GFileName(GFileName(folder).WithSeparator() + "Twain_32.dll").FileExists();
}

// The gradient is stored as its index in the library, so its meaning depends on the library's
// order.
void ReadGradient(ConfigRecord& config, const GIniFile& ini)
{
    const int index = ini.ReadInt("Gradients", "Gradient", 44);
    // Without a library there is nothing to point into, whatever index the file holds.
    if (!config.gradients) {
        config.currentGradient = nullptr;
        return;
    }
    config.currentGradient = config.gradients->GetGradient(index);
    // An index the library has no gradient for falls back to entry 0; the pointer can still be
    // null if that one is missing too.
    if (!config.currentGradient)
        config.currentGradient = config.gradients->GetGradient(0);
}

} // namespace

void WriteFirstRunDate(ConfigRecord& config, GIniFile& ini)
{
    if (config.firstRunDateToWrite.IsEmpty())
        return;
    ini.WriteString("Statistics", "FirstRunDate", config.firstRunDateToWrite);
    // Emptying the text is what makes a second call do nothing.
    config.firstRunDateToWrite = GString();
}

void ReadConfig(ConfigRecord& config, GIniFile& ini, MainWindowFacts& facts, const GString& firstRunTimestamp)
{
    config.twainAvailable = TwainInstalled();
    // Only noted here; the file itself stays untouched until WriteFirstRunDate is called.
    if (ini.ReadString("Statistics", "FirstRunDate", "").IsEmpty())
        config.firstRunDateToWrite = firstRunTimestamp;
    facts.statusBarVisible = ini.ReadBool("StatusBar", "Visible", true);

    // The colour is one number with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7:
    // 0x336699 gives 0x33, 0x66 and 0x99. The casts cut off higher bits, and alpha is not stored
    // but set to 255.
    const auto rgb = static_cast<std::uint32_t>(ini.ReadInt("Colors", "Color1", 0xFF0000));
    config.foregroundColor = GColor(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                    static_cast<std::uint8_t>(rgb), 255);
    ReadGradient(config, ini);

    config.slideshowLoop = ini.ReadBool("Slideshow", "Loop", true);
    config.slideshowInterval = ReadClamped(ini, "Slideshow", "Interval", 5, 1, 180);
    config.slideshowDisplay = ini.ReadInt("Slideshow", "Display", 1);

    LW::UndoOptions& undo = config.undo;
    undo.allowUndo = ini.ReadBool("Undo", "AllowUndo", true);
    undo.allowRedo = ini.ReadBool("Undo", "AllowRedo", true);
    // UndoSteps and UndoMB are switches that turn the two limits on; the limits themselves are in
    // maxSteps and maxMB.
    undo.limitSteps = ini.ReadBool("Undo", "UndoSteps", false);
    undo.limitSize = ini.ReadBool("Undo", "UndoMB", true);
    undo.maxSteps = ReadClamped(ini, "Undo", "maxSteps", 50, 0, 10000);
    undo.maxMegabytes = ReadClamped(ini, "Undo", "maxMB", 200, 0, 2000);

    config.gamma.on = ini.ReadBool("MonitorGamma", "Enabled", false);
    config.gamma.red = ReadGamma(ini, "Red");
    config.gamma.green = ReadGamma(ini, "Green");
    config.gamma.blue = ReadGamma(ini, "Blue");
    // Called without arguments, so it stands after the four gamma fields have got their values.
    InitDisplayGamma();

    config.saveFolder = ini.ReadString("RecentFiles", "SaveDir", "");
    config.maskOpenFolder = ini.ReadString("RecentFiles", "MaskLoadDir", "");
    config.maskSaveFolder = ini.ReadString("RecentFiles", "MaskSaveDir", "");
    config.filterPluginDirs = ini.ReadString("FilterPlugins", "Dirs", "");
    config.filterPluginSubs = ini.ReadBool("FilterPlugins", "Subs", false);
    config.filterPluginType = ini.ReadBool("FilterPlugins", "Type", true);

    const int format = ini.ReadInt("Export", "DefaultSaveFormat", 5);
    // A format outside 1 to ImageFormatLast becomes 5 and is not moved to the nearer end: 0 gives
    // 5, as does ImageFormatLast + 1.
    config.defaultSaveFormat = (format < 1 || format > ImageFormatLast) ? GImageFormat(5) : GImageFormat(format);
    config.keepPaintLayerAtEffectSwitch = ini.ReadBool("Dialogs", "KeepPaintLayerAtEffectSwitch", false);
    config.savePicturesAsCopy = ini.ReadBool("Misc", "SavePicturesAsCopy", true);
    config.showNewsCenter = ini.ReadBool("Misc", "ShowNewsCenter", true);
    config.suppressSaveAsCopyQuestion = ini.ReadBool("DlgSupress", "SavePictureAsCopy", false);
    config.jpxSidecar = ini.ReadBool("Dialogs", "JPX", true);
    config.jpxImportDescription = ini.ReadBool("Dialogs", "JPXImportDescription", true);
    config.readExif = ini.ReadBool("Misc", "ReadExif", true);
    config.autoSize = ini.ReadBool("Misc", "AutoSize", true);
    facts.singlePreview = ini.ReadBool("Misc", "SinglePreview", false);

    const GSize screen = GetScreenSize();
    config.rotDlgWidth = ReadDialogExtent(ini, "RotDlgWidth", 412, screen.cx);
    config.rotDlgHeight = ReadDialogExtent(ini, "RotDlgHeight", 378, screen.cy);
    config.mergeDlgWidth = ReadDialogExtent(ini, "MergeDlgWidth", 656, screen.cx);
    config.mergeDlgHeight = ReadDialogExtent(ini, "MergeDlgHeight", 522, screen.cy);

    config.openFolder = ini.ReadString("RecentFiles", "LoadDir", "");
    // 0 is allowed and stays 0, while 45 reads as kMaxRecentFiles, which is 30.
    config.recentFilesNumber = ReadClamped(ini, "RecentFiles", "RecentFilesNumber", 10, 0, kMaxRecentFiles);
    facts.currentTool = ini.ReadInt("Misc", "StartupTool", 3);
}

void WriteConfig(const ConfigRecord& config, GIniFile& ini, const MainWindowFacts& facts)
{
    // While the window is maximized the stored bounds are left alone, so the file keeps those of
    // the last close in normal state. InitMax is written either way.
    if (!facts.maximized) {
        ini.WriteInt("Form", "Left", facts.left);
        ini.WriteInt("Form", "Top", facts.top);
        ini.WriteInt("Form", "Width", facts.width);
        ini.WriteInt("Form", "Height", facts.height);
    }
    ini.WriteBool("Form", "InitMax", facts.maximized);
    // An absent value leaves the stored states as they are, whereas a present but empty text
    // overwrites them.
    if (facts.newsItemStates)
        ini.WriteString("NFC", "ItemStates", *facts.newsItemStates);
    ini.WriteInt("Misc", "StartupTool", facts.currentTool);
    ini.WriteInt("Colors", "Color1", static_cast<int>(config.foregroundColor.ToRGB()));

    const LW::UndoOptions& undo = config.undo;
    ini.WriteBool("Undo", "AllowUndo", undo.allowUndo);
    ini.WriteBool("Undo", "AllowRedo", undo.allowRedo);
    ini.WriteBool("Undo", "UndoSteps", undo.limitSteps);
    ini.WriteBool("Undo", "UndoMB", undo.limitSize);
    ini.WriteInt("Undo", "maxSteps", undo.maxSteps);
    ini.WriteInt("Undo", "maxMB", undo.maxMegabytes);

    ini.WriteBool("MonitorGamma", "Enabled", config.gamma.on);
    ini.WriteDouble("MonitorGamma", "Red", config.gamma.red);
    ini.WriteDouble("MonitorGamma", "Green", config.gamma.green);
    ini.WriteDouble("MonitorGamma", "Blue", config.gamma.blue);

    // With no library there is no index to compute, and the stored one stays for a later start.
    if (config.gradients)
        ini.WriteInt("Gradients", "Gradient", config.gradients->IndexOf(config.currentGradient));

    ini.WriteBool("Slideshow", "Loop", config.slideshowLoop);
    ini.WriteInt("Slideshow", "Interval", config.slideshowInterval);
    ini.WriteInt("Slideshow", "Display", config.slideshowDisplay);

    ini.WriteString("RecentFiles", "SaveDir", config.saveFolder);
    ini.WriteString("RecentFiles", "MaskLoadDir", config.maskOpenFolder);
    ini.WriteString("RecentFiles", "MaskSaveDir", config.maskSaveFolder);
    ini.WriteString("FilterPlugins", "Dirs", config.filterPluginDirs);
    ini.WriteBool("FilterPlugins", "Type", config.filterPluginType);
    ini.WriteBool("FilterPlugins", "Subs", config.filterPluginSubs);
    ini.WriteInt("Export", "DefaultSaveFormat", config.defaultSaveFormat);
    ini.WriteBool("Dialogs", "KeepPaintLayerAtEffectSwitch", config.keepPaintLayerAtEffectSwitch);
    ini.WriteBool("Misc", "SavePicturesAsCopy", config.savePicturesAsCopy);
    ini.WriteBool("Misc", "ShowNewsCenter", config.showNewsCenter);
    ini.WriteBool("DlgSupress", "SavePictureAsCopy", config.suppressSaveAsCopyQuestion);
    ini.WriteBool("Dialogs", "JPX", config.jpxSidecar);
    ini.WriteBool("Dialogs", "JPXImportDescription", config.jpxImportDescription);
    ini.WriteBool("Misc", "ReadExif", config.readExif);
    ini.WriteBool("Misc", "AutoSize", config.autoSize);
    ini.WriteBool("Misc", "SinglePreview", facts.singlePreview);
    // The extents are not compared with the screen here; ReadDialogExtent judges them at the next
    // start, when the screen may be another.
    ini.WriteInt("DialogSizes", "RotDlgWidth", config.rotDlgWidth);
    ini.WriteInt("DialogSizes", "RotDlgHeight", config.rotDlgHeight);
    ini.WriteInt("DialogSizes", "MergeDlgWidth", config.mergeDlgWidth);
    ini.WriteInt("DialogSizes", "MergeDlgHeight", config.mergeDlgHeight);
    ini.WriteBool("StatusBar", "Visible", facts.statusBarVisible);
    ini.WriteString("RecentFiles", "LoadDir", config.openFolder);
    ini.WriteInt("RecentFiles", "RecentFilesNumber", config.recentFilesNumber);
}
