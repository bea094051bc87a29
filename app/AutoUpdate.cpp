/*
 * Runs the update hand-off from the program's side. Run replaces the block in TheCore->updateData,
 * packs the usage log, fills the block, starts the updater and disables the main window. From then
 * on a timer polls the updater's process through g_watched, and End undoes the hand-off, whether
 * called for an answer or by the timer. Deleting the block also stops the timer and closes the
 * process handle, so the block's lifetime is that of the hand-off.
 */
#include "app/AutoUpdate.h"

#include "app/Core.h"
#include "app/UserLogSrv.h"
#include "document/CommandProtocol.h"
#include "libs/GCL/GIniFile.h"
#include "libs/GCL/GZip.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinSync.h"
#include "platform/win32/WinUser.h"

#include <cstring>
#include <string_view>

namespace {

// How often the updater's process is looked at.
constexpr UINT kWatchIntervalMs = 250;

// The block whose updater is watched; one hand-off at a time.
AutoUpdateSharedData* g_watched = nullptr;

// Runs from the message loop, so the wait has a zero timeout and the program stays responsive. A
// tick whose id is not that of the watched block is left over from an earlier watch and only
// removes its timer.
void CALLBACK WatchUpdaterProc(HWND, UINT, UINT_PTR id, DWORD)
{
    AutoUpdateSharedData* data = g_watched;
    if (!data || data->watchTimer != id) {
        KillTimer(nullptr, id);
        return;
    }
    if (WaitForSingleObject(data->updater, 0) != WAIT_OBJECT_0)
        return;
    // The host is copied out first because End deletes the block that holds the pointer.
    UpdateHost* host = data->host;
    KillTimer(nullptr, id);
    data->watchTimer = 0;
    // Ended without an answer (an answer ends the hand-off and with it this watch).
    if (TheCore && TheCore->updateData == data && host)
        AutoUpdate::End(*host, false);
}

void PutSlot(unsigned char* area, std::size_t offset, const GString& text)
{
    const std::string_view cut =
        LW::Protocol::CutToField(std::string_view(text.c_str(), static_cast<std::size_t>(text.GetLength())),
                                 AutoUpdateSharedData::kSlotSize);
    LW::Protocol::WriteTextField(area + offset, AutoUpdateSharedData::kSlotSize, cut);
}

// The caller must close the returned handle. Error boxes are suppressed, so a failure reaches the
// user only through the null result, which Run reports as NotStarted.
HANDLE StartUpdater()
{
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "open";
    info.lpFile = "Updater";
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExA(&info))
        return nullptr;
    return info.hProcess;
}

GString ProgramPath()
{
    char path[4096] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path that does not fit returns the full buffer size, so a cut-off path yields an empty
    // string. A failed call returns 0 and leaves the zeroed buffer, which is empty too.
    return length < sizeof path ? GString(path) : GString();
}

} // namespace

AutoUpdateSharedData::AutoUpdateSharedData() : block(kName, kSize)
{
    if (block.IsCreated())
        Clear();
}

// Clearing g_watched makes a tick that is already queued harmless. Closing the handle does not end
// the updater itself.
AutoUpdateSharedData::~AutoUpdateSharedData()
{
    if (g_watched == this)
        g_watched = nullptr;
    if (watchTimer)
        KillTimer(nullptr, watchTimer);
    if (updater)
        CloseHandle(updater);
}

void AutoUpdateSharedData::Clear()
{
    std::memset(block.Lock(), 0, kSize);
    block.Unlock();
}

bool AutoUpdateSharedData::Fill(const GString& programName, const GString& title, const GString& programPath,
                                const GString& address, HWND window, std::uint32_t processId)
{
    auto* area = static_cast<unsigned char*>(block.Lock());
    if (!area)
        return false;
    // Zeroing the whole block first keeps remains of longer texts from staying behind shorter
    // ones. The slots do not follow the parameter order: the address, passed fourth, goes first.
    std::memset(area, 0, kSize);
    PutSlot(area, kAddressOffset, address);
    PutSlot(area, kProgramNameOffset, programName);
    PutSlot(area, kTitleOffset, title);
    PutSlot(area, kProgramPathOffset, programPath);
    LW::Protocol::PutInt32(area + kWindowOffset, lwplatform::WindowHandleValue(window));
    LW::Protocol::PutInt32(area + kProcessIdOffset, processId);
    block.Unlock();
    return true;
}

// Any earlier timer and handle are released before being replaced. The host is kept by pointer and
// must outlive the watch.
void AutoUpdateSharedData::WatchUpdater(HANDLE process, UpdateHost& watchingHost)
{
    if (watchTimer)
        KillTimer(nullptr, watchTimer);
    if (updater)
        CloseHandle(updater);
    updater = process;
    host = &watchingHost;
    g_watched = this;
    // Without a window the system chooses the timer id, so it has to be stored for the callback to
    // compare and for KillTimer.
    watchTimer = SetTimer(nullptr, 0, kWatchIntervalMs, WatchUpdaterProc);
}

AutoUpdate::AutoUpdate(UpdateHost& host) : m_host(host)
{
    const GString folder = TheCore ? GString(*TheCore) : GString(Core::GetModuleFolder());
    m_address = GIniFile(GFileName(folder + "Install.cfg")).ReadString("Web", "UpdateUrl", kDefaultUrl);
}

void AutoUpdate::Run()
{
    Core* core = TheCore;
    if (!core)
        return;
    // A block left by an earlier hand-off goes first, so the updater never reads stale values.
    delete core->updateData;
    // Nulled at once, so that a throwing constructor below leaves no dangling pointer in Core.
    core->updateData = nullptr;
    try {
        core->updateData = new AutoUpdateSharedData();
    } catch (const GExSharedMemory&) {
        m_host.TellUpdateOutcome(UpdateHost::Outcome::NotStarted);
        return;
    }
    AutoUpdateSharedData* data = core->updateData;
    UserLogSrv* log = core->GetUserLogSrv();
    if (log)
        log->Save();
    // The usage log lies in the program folder, whatever the current folder is.
    PackUsageLog(log ? GString(*log) : GString(*core));

    HANDLE process = nullptr;
    // The block is filled before the start because the updater reads it. If filling fails, the
    // updater is not started and the null handle leads to the same NotStarted outcome.
    if (data->Fill(Core::ReadProgName(*core), Core::GetProgramTitle(true, true), ProgramPath(), m_address,
                   m_host.GetWindowHandle(), GetCurrentProcessId()))
        process = StartUpdater();
    if (!process) {
        // The hand-off never began: no block may make the window accept commands in a dialog.
        delete data;
        core->updateData = nullptr;
        m_host.TellUpdateOutcome(UpdateHost::Outcome::NotStarted);
        return;
    }
    m_host.EnableMainWindow(false);
    data->WatchUpdater(process, m_host);
}

void AutoUpdate::End(UpdateHost& host, bool close)
{
    if (TheCore) {
        // The block goes first, which stops the watch, so the same hand-off cannot be ended a
        // second time by the timer.
        delete TheCore->updateData;
        TheCore->updateData = nullptr;
    }
    host.EnableMainWindow(true);
    host.BringToFront();
    if (close)
        host.EndExternalSession();
    else
        host.TellUpdateOutcome(UpdateHost::Outcome::NothingUpdated);
}

bool AutoUpdate::PackUsageLog(const GString& folder)
{
    GZip zip;
    zip.SetCompressionLevel(9);
    if (!zip.Open(GString(folder + "crm.dat").c_str(), folder.c_str(), false))
        return false;
    const bool added = zip.AddFile(GString(folder + "crm.ini").c_str(), false);
    // Close comes first in the expression so that the archive is closed even when adding the file
    // failed.
    return zip.Close() && added;
}
