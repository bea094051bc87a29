/*
 * Builds the program's services in a fixed order, takes them down in reverse, and holds the
 * actions that touch several of them. Init sets the program folder, brings old settings over,
 * checks the settings files and then creates the services; any failure there removes what was
 * already made. An empty factory leaves its service null, so the later methods test the pointers
 * they use. Tool changes go through SetToolMode, which also informs the brush window and the main
 * window. Effects run as modal sessions on the active picture, and an effect session already open
 * must end before another starts.
 */
#include "app/Core.h"
#include "app/StartupTrace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <string>

#include "app/MainFormBase.h"
#include "app/NotFixedDialog.h"
#include "app/AutoUpdate.h"
#include "app/Config.h"
#include "app/UserLogSrv.h"
#include "document/EffectModalSession.h"
#include "document/Layer.h"
#include "document/OperationServices.h"
#include "document/Picture.h"
#include "document/PixChannel.h"
#include "document/SessionSrv.h"
#include "effects/EffectSrv.h"
#include "effects/PresetSrv.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GIniFile.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GStoreFile.h"
#include "libs/GCL/GTmpFileStream.h"
#include "libs/GCL/MemSrv.h"
#include "kit/KitMessageBox.h"
#include "kit/SkinSrv.h"
#include "platform/vcl/Controls.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProfile.h"
#include "platform/win32/WinReplace.h"
#include "platform/win32/WinShellFolder.h"
#include "app/NervDialog.h"
#include "tools/BrushDialog.h"
#include "tools/BrushSrv.h"

Core* TheCore = nullptr;
// Each use below tests it first: without a main window there is no active picture, and tool
// changes are reported to no window.
MainFormBase* MainForm = nullptr;

namespace {

constexpr int kStrProductName = 50282;
constexpr int kStrMakerName = 50286;
constexpr int kStrBrushFileMissing = 49347;
// This text is a format that takes two strings in this order: the damaged file, then the place it
// was put.
constexpr int kStrSettingsKeptAside = 50764;
constexpr int kStrSettingsNotKept = 50765;
// A settings file that cannot be replaced (the file, the reason), and the reasons.
constexpr int kStrSettingsFileNotReplaced = 50777;
constexpr int kStrSettingsFileProtected = 50778;
constexpr int kStrSettingsLinkFolder = 50779;

// Set to true by a failed Init or by MarkStartFailed and not set back here, so it holds for the
// rest of the process.
bool g_initFailedCore = false;

// An empty factory counts as success and leaves the slot as it was, so a Core can run without that
// service. A factory that returns null is a failure.
template <class T, class... Args>
bool Make(const std::function<T*(Args...)>& factory, T*& slot, Args... args)
{
    if (!factory)
        return true;
    slot = factory(args...);
    return slot != nullptr;
}

// Setting the slot to null lets DeleteServices run twice: once after a failed Init and again from
// the destructor.
template <class T>
void DeleteService(T*& slot)
{
    delete slot;
    slot = nullptr;
}

LW::Picture* ActivePicture()
{
    return MainForm ? MainForm->GetActivePicture() : nullptr;
}

// The paint mask of a layer in paint mode holds something.
bool HasPaintedArea(const LW::Layer& layer)
{
    // Mode 0 is no paint mode; a mask the layer may still have does not count then.
    if (layer.GetEffectPaintMode() == 0)
        return false;
    PixChannel* mask = layer.GetEffectMask();
    return mask && !mask->GetBounds().IsEmpty();
}

} // namespace

// Each function hands a new object over to Core, which deletes it in DeleteServices. The folder
// arguments are supplied by CreateServices: the user folder for the log, the program folder for
// effects and skins, and its "presets" entry for the presets.
CoreFactories CoreFactories::Standard()
{
    CoreFactories f;
    f.memSrv = [] { return new MemSrv(); };
    f.sessionSrv = [] { return new LW::SessionSrv(); };
    f.userLogSrv = [](const GFileName& folder) { return new UserLogSrv(folder); };
    f.brushSrv = [] { return new BrushSrv(); };
    f.effectSrv = [](const GFileName& folder) { return new EffectSrv(folder); };
    f.loaderSrv = [] { return new LoaderSrv(); };
    f.skinSrv = [](const GFileName& folder) { return new SkinSrv(folder); };
    f.presetSrv = [](const GFileName& presets) { return new PresetSrv(presets); };
    f.toolModeSrv = [] { return new ToolModeSrv(StandardToolCreationTable()); };
    return f;
}

// No service exists yet after construction; Init creates them.
Core::Core(CoreFactories factories) : m_factories(std::move(factories))
{
    adaptWindowSize.Set(true);
}

Core::~Core()
{
    delete updateData;
    DeleteServices();
    delete m_parkingPanel;
}

bool Core::Init()
{
    // Core is itself a GFileName, and this makes it the program folder. It must come first:
    // CreateServices, GetInstallCfg and GetProgName append to *this.
    GFileName::operator=(GetModuleFolder());
    // Runs before the check below, so that a settings file just copied over is examined too.
    MoveOldSettings();
    // These messages only inform the user; the start goes on after them.
    for (const GString& text : KeepDamagedSettingsAside())
        ShowErrorBox(text);
    if (CreateServices())
        return true;
    // CreateServices stops at the first failure, so some services may exist already and are
    // removed here.
    DeleteServices();
    g_initFailedCore = true;
    return false;
}

bool Core::InitFailedInProcess()
{
    return g_initFailedCore;
}

void Core::MarkStartFailed()
{
    g_initFailedCore = true;
}

GString Core::TellDamagedSkinFile(const GString& fileName, const GFileName& folder, bool missing)
{
    // The exception object is built only for its text and is not thrown.
    const GString text = ExSkinFile(fileName, folder, missing).GetUserMessage();
    std::string line = text.c_str();
    std::replace(line.begin(), line.end(), '\n', ' ');
    // Line breaks have become blanks, and each run of blanks now shrinks to one, so the message
    // takes a single line on stderr: "a", two breaks, "b" gives "a b". The message box gets the
    // text with its breaks.
    line.erase(std::unique(line.begin(), line.end(), [](char a, char b) { return a == ' ' && b == ' '; }), line.end());
    std::fprintf(stderr, "lumidarwell: %s\n", line.c_str());
    ShowErrorBox(text);
    return text;
}

bool Core::CreateServices()
{
    if (!Make(m_factories.memSrv, m_mem))
        return false;
    // Installed before any other service is created, and withdrawn by DeleteServices only after
    // the others are gone.
    if (m_mem)
        MemSrv::SetInstance(m_mem);
    if (!Make(m_factories.sessionSrv, m_session))
        return false;
    // The template arguments are spelled out because deduction would find const GFileName& from
    // the factory but GFileName from the argument, and the call would not compile.
    if (!Make<UserLogSrv, const GFileName&>(m_factories.userLogSrv, m_userLog, GetUserFolder()))
        return false;
    if (!Make(m_factories.brushSrv, m_brush))
        return false;
    // A brush service that cannot load ends the start, with a message of its own.
    if (m_brush && !m_brush->Load()) {
        ShowErrorBox(LoadRStr(kStrBrushFileMissing).c_str());
        return false;
    }
    StartupMark("core brushes");
    if (!Make<EffectSrv, const GFileName&>(m_factories.effectSrv, m_effect, *this))
        return false;
    if (!Make<PresetSrv, const GFileName&>(m_factories.presetSrv, m_preset, GFileName(*this + "presets")))
        return false;
    StartupMark("core effects presets");
    GTmpFileStream::DeleteStale();
    if (!Make(m_factories.loaderSrv, m_loader))
        return false;
    if (m_loader) {
        SetCurrentLoaderSrv(m_loader);
        // The selection's mask-file loads go through the load service.
        LW::SetMaskLoader(m_loader);
    }
    StartupMark("core loader");
    // A skin file problem arrives as an exception. It is caught here so that the user is told the
    // file and its folder, and Init then cleans up as after any other failure; m_skin is still
    // null in that case.
    try {
        if (!Make<SkinSrv, const GFileName&>(m_factories.skinSrv, m_skin, *this))
            return false;
    } catch (const ExSkinFile& missing) {
        TellDamagedSkinFile(missing.GetFileName(), missing.GetFolder(), missing.IsMissing());
        return false;
    }
    // The tools' panels, made next, take their button pictures from the skins: the skin service
    // must be the installed one by then (the wiring installs the same one again).
    if (m_skin && !::GetSkinSrv())
        SetSkinSrv(m_skin);
    StartupMark("core skins");
    return Make(m_factories.toolModeSrv, m_toolMode);
}

// Runs in the reverse order of CreateServices, so a service goes before those made earlier. Each
// global pointer is cleared ahead of the deletion, so it does not lead to a dead object, and only
// if it still points to this Core's service; one installed by someone else stays.
void Core::DeleteServices()
{
    DeleteService(m_toolMode);
    if (m_skin && ::GetSkinSrv() == m_skin)
        SetSkinSrv(nullptr);
    DeleteService(m_skin);
    if (m_loader && GetCurrentLoaderSrv() == m_loader)
        SetCurrentLoaderSrv(nullptr);
    if (m_loader && LW::GetMaskLoader() == m_loader)
        LW::SetMaskLoader(nullptr);
    DeleteService(m_loader);
    DeleteService(m_preset);
    DeleteService(m_effect);
    DeleteService(m_brush);
    DeleteService(m_userLog);
    DeleteService(m_session);
    if (m_mem && &MemSrv::Get() == m_mem)
        MemSrv::SetInstance(nullptr);
    DeleteService(m_mem);
}

// Takes the module's own file name with the extension ini. The name is appended without a
// separator, so the user folder has to end with one.
GFileName Core::GetIniFileName()
{
    GFileName name = GetResourceModuleFileName();
    name.SetExtension("ini");
    return GFileName(GetUserFolder() + name.GetName());
}

GFileName Core::GetUserFolder()
{
    return GetUserDataFolder();
}

// An existing per-user file wins: it is looked for first, and TRUE makes CopyFileA fail rather
// than overwrite one that appears in between.
void Core::MoveOldSettings()
{
    const GFileName user = GetUserFolder();
    // Without this the target would be a bare file name, which means the current folder.
    if (user.IsEmpty())
        return;
    GFileName settings = GetResourceModuleFileName();
    settings.SetExtension("ini");
    const GString names[] = {settings.GetName(), GString("crm.ini")};
    for (const GString& name : names) {
        const GFileName old(GetModuleFolder() + name);
        const GFileName now(user + name);
        // Copied, not moved: the program folder stays as installed (it may not be writable, and
        // an older version run from it keeps its settings); the per-user file makes it happen once.
        if (old.FileExists() && !now.FileExists())
            CopyFileA(old.c_str(), now.c_str(), TRUE);
    }
}

// Returns the texts to show, none when all is well. It works in three stages: damaged files are
// set aside, the user folder is tested with a new file, and each settings file is checked for
// being replaceable. A folder that takes no files ends the work before the third stage.
std::vector<GString> Core::KeepDamagedSettingsAside()
{
    std::vector<GString> told;
    const GFileName user = GetUserFolder();
    if (user.IsEmpty())
        return told;
    const std::string folder = lwplatform::ToHostPath(user.c_str());
    if (folder.empty())
        return told;
    // Collects the failures of both stages below, so that the user hears of the folder once and
    // not once per file.
    bool cannotWrite = false;
    for (const GFileName& file : {GetIniFileName(), GFileName(user + "crm.ini")}) {
        const std::string host = lwplatform::ToHostPath(file.c_str());
        if (host.empty())
            continue;
        const lwplatform::ProfileFileState state = lwplatform::CheckProfileFile(host);
        // Only these two states call for action; a file in any other state stays in place and is
        // used as it is.
        if (state != lwplatform::ProfileFileState::Unreadable && state != lwplatform::ProfileFileState::Damaged)
            continue;
        std::string aside;
        if (!GSetHostFileAside(host, &aside)) {
            // Left where it is: the folder cannot be written, so nothing rewrites it either.
            cannotWrite = true;
            continue;
        }
        GString text;
        // Named as the user's own system names them: the damaged file and where it was put.
        text.Format(LoadGStr(kStrSettingsKeptAside).c_str(), host.c_str(), aside.c_str());
        told.push_back(text);
    }
    // The folder takes a new file (the settings are written as a new file replacing the old one).
    const std::string probe = folder + "/.lw-write-test-" + std::to_string(::getpid());
    // O_EXCL makes the call create a new file or fail, so nothing existing is opened or changed,
    // and the process id in the name keeps two running instances apart.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
    } else if (errno != EEXIST) {
        // EEXIST is left out because a file already bearing the name says nothing about whether
        // the folder takes new ones.
        cannotWrite = true;
    }
    if (cannotWrite) {
        GString text;
        text.Format(LoadGStr(kStrSettingsNotKept).c_str(), lwplatform::DisplayPath(user.c_str()).c_str());
        told.push_back(text);
        // The texts about files already set aside are returned along with this one.
        return told;
    }
    // The folder takes files, but a settings file itself may still not be replaceable: protected
    // against change, or a link to a folder that takes none. Its changes would be lost at the end.
    for (const GFileName& file : {GetIniFileName(), GFileName(user + "crm.ini")}) {
        const std::string host = lwplatform::ToHostPath(file.c_str());
        struct stat st{};
        // lstat looks at the link itself, so a link whose target is missing is still checked. A
        // file that does not exist needs no check, as the folder has just taken a new one.
        if (host.empty() || ::lstat(host.c_str(), &st) != 0)
            continue;
        std::string endFolder;
        const lwplatform::HostReplaceState state = lwplatform::CheckHostFileReplaceable(host, &endFolder);
        if (state == lwplatform::HostReplaceState::Replaceable)
            continue;
        GString reason;
        // Any state other than Replaceable and FileProtected gets the link text, so a new
        // HostReplaceState value would need its own branch here.
        if (state == lwplatform::HostReplaceState::FileProtected) {
            reason = LoadGStr(kStrSettingsFileProtected);
        } else {
            // The folder the link leads to, as the user's own system names it.
            reason.Format(LoadGStr(kStrSettingsLinkFolder).c_str(), endFolder.c_str());
        }
        // The file as the user's own system names it (the link's own path, not where it leads).
        GString text;
        text.Format(LoadGStr(kStrSettingsFileNotReplaced).c_str(), host.c_str(), reason.c_str());
        told.push_back(text);
    }
    return told;
}

// The separator at the end is relied on wherever a name is simply appended, as in *this +
// "Install.cfg".
GFileName Core::GetModuleFolder()
{
    return GFileName(GetResourceModuleFileName().GetPath()).WithSeparator();
}

// The caller owns the returned object and must delete it; the same goes for GetInstallCfg.
GIniFile* Core::GetIniFile() const
{
    return new GIniFile(GetIniFileName());
}

GIniFile* Core::GetInstallCfg() const
{
    return new GIniFile(GFileName(*this + "Install.cfg"));
}

GString Core::GetProgName() const
{
    return ReadProgName(*this);
}

// The folder has to end with a separator. The result is empty when the file has no such entry.
GString Core::ReadProgName(const GFileName& folder)
{
    return GIniFile(GFileName(folder + "Install.cfg")).ReadString("Web", "ProgName", "");
}

GString Core::GetInstanceName()
{
    return GString(LoadRStr(kStrMakerName).c_str()) + " " + GetProductVersionString(1);
}

GString Core::GetProgramTitle(bool withMaker, bool withVersion)
{
    GString title;
    if (withMaker)
        title = GString(LoadRStr(kStrMakerName).c_str()) + " ";
    title += LoadRStr(kStrProductName).c_str();
    if (!withVersion)
        return title;
    GString version = GetProductVersionString(2);
    const int length = version.GetLength();
    // A version ending in ".0" is replaced by the shorter form: "7.0" is, but "7.10" is not, since
    // the character before its last 0 is a 1.
    if (length >= 2 && version.c_str()[length - 2] == '.' && version.c_str()[length - 1] == '0')
        version = GetProductVersionString(1);
    return title + " " + version;
}

// The text must be a format with one string placeholder, which receives the title. The result is
// empty when either part is.
GString Core::FormatWithTitle(int id, bool withMaker, bool withVersion)
{
    const GString text = LoadRStr(id).c_str();
    const GString title = GetProgramTitle(withMaker, withVersion);
    if (text.IsEmpty() || title.IsEmpty())
        return GString();
    GString result;
    result.Format(text.c_str(), title.c_str());
    return result;
}

void Core::CloseSplash()
{
    if (m_splash)
        m_splash->Close();
}

// Core owns the panel from here on: the destructor deletes it, after the services.
void Core::SetParkingPanel(TWinControl* panel)
{
    m_parkingPanel = panel;
}

bool Core::SetToolMode(ToolModeID id, bool force)
{
    ToolMode* current = m_toolMode ? m_toolMode->GetCurrent() : nullptr;
    // Choosing the current tool again does nothing unless forced, so the brush window and the main
    // window are not informed a second time.
    if (!force && current && current->GetID() == id)
        return true;
    if (m_toolMode)
        m_toolMode->SetCurrent(id);
    // Asked anew, because current was read before the switch; the brush window needs the brush of
    // the new tool, or null when there is none.
    ToolMode* now = m_toolMode ? m_toolMode->GetCurrent() : nullptr;
    if (brushDialog)
        brushDialog->SetBrush(now ? now->GetBrush() : nullptr);
    if (MainForm)
        MainForm->OnToolModeChanged(id);
    LW::Picture* picture = ActivePicture();
    if (picture && m_toolMode && m_toolMode->IsSelectionTool(id))
        picture->SetActiveIndex(0);
    return true;
}

// Remembers a single tool, so a second push replaces the first. 0 means that nothing is pushed.
void Core::PushToolMode(ToolModeID id)
{
    ToolMode* current = m_toolMode ? m_toolMode->GetCurrent() : nullptr;
    m_pushedTool = current ? current->GetID() : 0;
    SetToolMode(id, false);
}

void Core::PopToolMode()
{
    if (m_pushedTool == 0)
        return;
    const ToolModeID pushed = m_pushedTool;
    // Cleared before the switch, so a PopToolMode reached from within SetToolMode finds nothing to
    // restore.
    m_pushedTool = 0;
    SetToolMode(pushed, false);
}

void Core::SetCurrentToolBrush(LW::BrushBase* brush)
{
    ToolMode* current = m_toolMode ? m_toolMode->GetCurrent() : nullptr;
    if (current)
        current->SetBrush(brush);
}

// With no current tool the brush window is given null, whereas ShowToolBrushInBrushWindow then
// leaves it as it is.
void Core::OnToolBrushChanged()
{
    ToolMode* current = m_toolMode ? m_toolMode->GetCurrent() : nullptr;
    if (brushDialog)
        brushDialog->SetBrush(current ? current->GetBrush() : nullptr);
    if (MainForm)
        MainForm->UpdateBrushOutline();
}

void Core::ShowToolBrushInBrushWindow()
{
    ToolMode* current = m_toolMode ? m_toolMode->GetCurrent() : nullptr;
    if (brushDialog && current)
        brushDialog->SetBrush(current->GetBrush());
}

bool Core::IsEffectSessionActive() const
{
    return m_session && m_session->HasSession(LW::SessionKind::Effect);
}

bool Core::StartEffect(ToolModeID tool, EffectId effectId, int preset)
{
    LW::Picture* picture = ActivePicture();
    if (!picture)
        return false;
    LW::Layer* object = picture->GetCurrentLayer();
    ToolModeID switchTo = tool;
    // SetToolMode sets the active index to 0 for a selection tool, which would lead away from the
    // layer the effect is meant for. On a layer other than the background the paint brush is taken
    // instead.
    if (m_toolMode && m_toolMode->IsSelectionTool(tool) && object != picture->GetBackground())
        switchTo = ToolPaintBrush;
    SetToolMode(switchTo, false);
    // Paint mode follows the tool asked for, not the one switched to: a selection tool turned into
    // the paint brush above still starts without paint mode.
    return StartEffectSession(object, tool == ToolPaintBrush, effectId, preset);
}

bool Core::StartEffectSession(EffectId effectId, int preset, bool paintMode)
{
    LW::Picture* picture = ActivePicture();
    return StartEffectSession(picture ? picture->GetCurrentLayer() : nullptr, paintMode, effectId, preset);
}

bool Core::StartEffectSession(LW::Layer* object, bool paintMode, EffectId effectId, int preset)
{
    LW::Picture* picture = ActivePicture();
    if (!picture || !object)
        return false;
    auto* top = dynamic_cast<LW::EffectModalSession*>(picture->GetTopModalSession());
    // The effect is already open on top and no preset is asked for (-1), so its session simply
    // goes on. With a preset, even the same effect starts anew.
    if (top && top->GetEffectId() == effectId && preset == -1)
        return true;
    // The search covers the picture's sessions, but EndEffectSession handles only the top one. If
    // another kind of session lies above the effect, or the user cancels, the new effect is not
    // started.
    if (picture->FindModalSession(static_cast<std::uint8_t>(LW::SessionKind::Effect)) &&
        !EndEffectSession(2, true))
        return false;
    auto* session = new LW::EffectModalSession(picture, object, paintMode ? 1 : 0, effectId, preset);
    if (!picture->PushModalSession(session))
        return false;
    // Noted only after the session was accepted, so a refused start leaves the last effect as it
    // was.
    lastEffect = effectId;
    return true;
}

// Mode 0 accepts the effect, mode 2 lets the user decide where there is something to decide, and
// any other mode discards it. False means that no effect session was on top or that the user
// cancelled.
bool Core::EndEffectSession(int mode, bool ask)
{
    LW::Picture* picture = ActivePicture();
    auto* session = picture ? dynamic_cast<LW::EffectModalSession*>(picture->GetTopModalSession()) : nullptr;
    if (!session)
        return false;
    LW::Layer* layer = session->GetLayer();
    // Stands before the effect is examined and the session closed, so that both see the parameters
    // the window hands over.
    if (MainForm)
        MainForm->FlushEffectParameters(layer);
    bool accept = mode == 0;
    if (mode == 2) {
        LW::Effect* effect = layer->GetEffect();
        const bool painted = HasPaintedArea(*layer);
        const bool paintMode = layer->GetEffectPaintMode() != 0;
        // A neutral effect, or paint mode with nothing painted, changes nothing worth asking
        // about: accept stays false and the session closes as discarded, without a dialog.
        if (effect && !effect->IsNeutral() && (!paintMode || painted)) {
            const int answer = RunNotFixedDialog(effect->GetName(), painted, ask && painted);
            // Cancel leaves the session open and untouched, and StartEffectSession then gives up
            // its new effect.
            if (answer == kNotFixedCancel)
                return false;
            accept = answer == kNotFixedYes;
        }
    }
    // Set before the close. The mask is kept only when the caller asked and the setting is on;
    // with ask false the setting has no effect.
    session->SetKeepMask(ask && Config.keepPaintLayerAtEffectSwitch);
    // The codes differ from those of mode: 1 closes with the effect accepted, 2 with it discarded,
    // so mode 0 ends as 1.
    picture->CloseModalSession(accept ? 1 : 2);
    return true;
}
