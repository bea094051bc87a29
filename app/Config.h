// The program's settings record and its settings file: the read at the main window's start, the
// write-back when it closes, and the install-time values of "Install.cfg".
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "document/GImageFormat.h"
#include "document/UndoOptions.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GString.h"
#include "kit/DisplayGamma.h"

class GIniFile;
class GradientBase;
class Gradients;

struct ConfigRecord {
    // The first start's date when the settings have none yet: written once the window shows
    // (TMainForm::CompleteStart), as the write syncs the settings file; empty once written.
    GString firstRunDateToWrite;
    GColor foregroundColor{255, 0, 0, 255};
    // Tool windows, panels and dialogs.
    GColor panelColor{235, 236, 238, 255};
    // Picture-window background, print-layout workspace, browser panels.
    GColor workspaceColor{119, 119, 119, 255};
    GColor framePanelColor{205, 207, 211, 255};
    LW::UndoOptions undo = LW::UndoOptions::SettingsDefaults();
    bool suppressSaveAsCopyQuestion = false;
    bool twainAvailable = false;
    bool scanSourceActive = false;
    DisplayGammaSettings gamma;
    bool keepPaintLayerAtEffectSwitch = false;
    GFileName openFolder;
    GFileName saveFolder;
    GFileName maskOpenFolder;
    GFileName maskSaveFolder;
    bool savePicturesAsCopy = true;
    bool showNewsCenter = true;
    bool jpxSidecar = true;
    bool jpxImportDescription = true;
    GFileName filterPluginDirs;
    bool filterPluginSubs = false;
    bool filterPluginType = true;
    bool readExif = true;
    bool autoSize = true;
    int recentFilesNumber = 10;
    int slideshowInterval = 5;
    int slideshowDisplay = 1;
    bool slideshowLoop = true;
    int rotDlgWidth = 412;
    int rotDlgHeight = 378;
    int mergeDlgWidth = 656;
    int mergeDlgHeight = 522;
    GImageFormat defaultSaveFormat = 5;
    // The gradient library, made by the program's wiring before the settings are read; the
    // current gradient points into it.
    const Gradients* gradients = nullptr;
    const GradientBase* currentGradient = nullptr;
};

// The one settings record of the program.
extern ConfigRecord Config;

// The main window's own entries of the settings file, read at its start and written at its close.
struct MainWindowFacts {
    int left = 0;
    int top = 0;
    int width = 1024;
    int height = 768;
    bool maximized = true;
    // The news panel's item-state text ("id,state" pairs joined by ";"); none while the panel or
    // its host does not exist, so that the stored states stay.
    std::optional<GString> newsItemStates;
    int currentTool = 3;
    bool statusBarVisible = true;
    bool singlePreview = false;
};

// Highest number of recent files the program lists.
constexpr int kMaxRecentFiles = 30;

// Reads the settings into the record, with their defaults and read limits, and gives the main
// window's start-up values (status bar, single preview, start-up tool; the window's bounds stay as
// they are). An empty first-run date is written as firstRunTimestamp at once.
void ReadConfig(ConfigRecord& config, GIniFile& ini, MainWindowFacts& facts, const GString& firstRunTimestamp);
// Writes the first start's date that ReadConfig found missing, once; nothing when there is none.
void WriteFirstRunDate(ConfigRecord& config, GIniFile& ini);

// Writes the record and the main window's facts back, every value as it stands.
void WriteConfig(const ConfigRecord& config, GIniFile& ini, const MainWindowFacts& facts);

// The record's defaults, the display-gamma tables rebuilt from them, and the dialogs' remembered
// values: the program's state at start, for tests.
void ResetProgramSettings();
