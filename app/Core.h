// The program's global service object: the program folder, the long-lived services in their
// fixed order, the tool windows, the splash form, and the operations several windows share
// (tool switching, effect sessions, the program's title and its two INI files).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "document/Effect.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GObsBool.h"
#include "libs/GCL/GString.h"
#include "tools/ToolModeSrv.h"

class BrushSrv;
class EffectSrv;
class FXBrowser;
class GIniFile;
class LoaderSrv;
class MemSrv;
class PicBrowser;
class PresetSrv;
class SkinSrv;
class TBrushDialog;
class TNervDialog;
class TObjectManager;
class TWinControl;
class UserLogSrv;
struct AutoUpdateSharedData;

namespace LW {
class BrushBase;
class Layer;
class SessionSrv;
}

// How Core::Init makes its services, one function per service. A function left empty skips its
// service (its pointer stays null); a function answering null fails Init.
struct CoreFactories {
    std::function<MemSrv*()> memSrv;
    std::function<LW::SessionSrv*()> sessionSrv;
    std::function<UserLogSrv*(const GFileName& folder)> userLogSrv;
    std::function<BrushSrv*()> brushSrv;
    std::function<EffectSrv*(const GFileName& folder)> effectSrv;
    std::function<PresetSrv*(const GFileName& presetsFolder)> presetSrv;
    std::function<LoaderSrv*()> loaderSrv;
    std::function<SkinSrv*(const GFileName& folder)> skinSrv;
    std::function<ToolModeSrv*()> toolModeSrv;

    // The services that exist in the program so far.
    static CoreFactories Standard();
};

class Core : public GFileName {
public:
    explicit Core(CoreFactories factories = CoreFactories::Standard());
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // Sets the program folder and makes the services in order; on a failure deletes what it made.
    // A skin file that is missing or broken is named to the user (a box, and one line on standard
    // error) before Init fails.
    bool Init();
    // Whether an Init of this process has failed, or the start was stopped later for a damaged
    // installation (MarkStartFailed): the start then ends with a non-zero exit code.
    static bool InitFailedInProcess();
    static void MarkStartFailed();
    // What the user is told of a skin picture of the program folder that is missing or does not
    // load whole: the box's text (the same as for the skins of SkinSrv), also written to standard
    // error as one line.
    static GString TellDamagedSkinFile(const GString& fileName, const GFileName& folder, bool missing);
    void DeleteServices();

    // The settings file and "Install.cfg" (new objects the caller deletes).
    GIniFile* GetIniFile() const;
    GIniFile* GetInstallCfg() const;
    // [Web] ProgName of "Install.cfg".
    GString GetProgName() const;
    // The settings file: the resource module's name with the extension "ini", in the per-user folder.
    static GFileName GetIniFileName();
    // The per-user folder of the settings file and the usage counts, with a trailing backslash:
    // the resource module's name (without extension) in the user's configuration folder of the
    // user profile; made when missing. Empty when the user profile cannot be reached.
    static GFileName GetUserFolder();
    // Settings of an earlier version beside the program (the module's "ini" file and "crm.ini") are
    // taken into the per-user folder on the first start that finds them: copied, so the program
    // folder is never written; once the per-user folder holds a file, the old one is not read again.
    static void MoveOldSettings();
    // Settings files of the per-user folder (the settings and "crm.ini") that cannot be read as
    // settings (ProfileFileState) are renamed to "<name>.damaged" (or "<name>.damaged-N" when that
    // exists) before anything reads or rewrites them, and the user is told in one line where the
    // file was kept; the program then starts with the defaults. When the folder cannot be written,
    // the user is told once that the settings cannot be kept; when a settings file itself cannot be
    // replaced (protected against change, or a link into a folder that takes no file), the user is
    // told that of the file, with the reason. Returns the texts told.
    static std::vector<GString> KeepDamagedSettingsAside();
    // The folder of the resource module's file, with a trailing backslash.
    static GFileName GetModuleFolder();
    // [Web] ProgName of the folder's "Install.cfg".
    static GString ReadProgName(const GFileName& folder);

    // The maker's name and the one-part product version.
    static GString GetInstanceName();
    static GString GetProgramTitle(bool withMaker, bool withVersion);
    // String id formatted with the program title; empty when either is empty.
    static GString FormatWithTitle(int id, bool withMaker = false, bool withVersion = false);

    void SetSplash(TNervDialog* form) { m_splash = form; }
    void CloseSplash();
    // The parking panel: owned from here on, deleted last.
    void SetParkingPanel(TWinControl* panel);
    TWinControl* GetParkingPanel() const { return m_parkingPanel; }

    bool SetToolMode(ToolModeID id, bool force);
    void PushToolMode(ToolModeID id);
    void PopToolMode();
    void SetCurrentToolBrush(LW::BrushBase* brush);
    void OnToolBrushChanged();
    // The brush window (when made) shows the current tool's brush, or its notice for a tool
    // without one; nothing while no tool is current.
    void ShowToolBrushInBrushWindow();

    bool IsEffectSessionActive() const;
    bool StartEffect(ToolModeID tool, EffectId effectId, int preset);
    bool StartEffectSession(LW::Layer* object, bool paintMode, EffectId effectId, int preset);
    // The shorter form: the active picture's current layer.
    bool StartEffectSession(EffectId effectId, int preset, bool paintMode);
    // mode 0 keeps the effect, 1 discards it, 2 asks when the answer can matter.
    bool EndEffectSession(int mode, bool ask);

    UserLogSrv* GetUserLogSrv() const { return m_userLog; }
    ToolModeSrv* GetToolModeSrv() const { return m_toolMode; }
    SkinSrv* GetSkinSrv() const { return m_skin; }
    LoaderSrv* GetLoaderSrv() const { return m_loader; }
    MemSrv* GetMemSrv() const { return m_mem; }
    LW::SessionSrv* GetSessionSrv() const { return m_session; }
    BrushSrv* GetBrushSrv() const { return m_brush; }
    EffectSrv* GetEffectSrv() const { return m_effect; }
    PresetSrv* GetPresetSrv() const { return m_preset; }

    // The tool windows (not owned).
    TObjectManager* objectManager = nullptr;
    TBrushDialog* brushDialog = nullptr;
    FXBrowser* fxBrowser = nullptr;
    PicBrowser* picBrowser = nullptr;
    // Picture windows follow their zoom with their size while it is set.
    GObsBool adaptWindowSize;
    AutoUpdateSharedData* updateData = nullptr;
    EffectId lastEffect = 100;

private:
    bool CreateServices();

    CoreFactories m_factories;
    TWinControl* m_parkingPanel = nullptr;
    UserLogSrv* m_userLog = nullptr;
    ToolModeSrv* m_toolMode = nullptr;
    SkinSrv* m_skin = nullptr;
    LoaderSrv* m_loader = nullptr;
    MemSrv* m_mem = nullptr;
    LW::SessionSrv* m_session = nullptr;
    BrushSrv* m_brush = nullptr;
    EffectSrv* m_effect = nullptr;
    PresetSrv* m_preset = nullptr;
    TNervDialog* m_splash = nullptr;
    ToolModeID m_pushedTool = 0;
};

// The program's Core, or null.
extern Core* TheCore;
