/*
 * Picks a start folder for the folder choosers, shows the shell's chooser, and reads or writes
 * single settings through the host. The settings helpers open the settings file anew for each call
 * and quietly do nothing, or answer with an empty string, when it cannot be reached.
 */
#include "browser/BrowserFolders.h"

#include "browser/BrowserHost.h"
#include "platform/com/Ole.h"
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinShellDialog.h"

#include <vector>

namespace {

// Answers the chooser's start-up by naming its first folder (the path in `data`).
int CALLBACK BrowserFolderStartCallback(HWND window, UINT message, LPARAM, LPARAM data)
{
    // TRUE says that the data is a path string and not an item list.
    if (message == BFFM_INITIALIZED && data)
        SendMessageA(window, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

} // namespace

std::string BrowserChooserStart(BrowserHost& host, const std::string& lastUsed)
{
    const std::vector<std::string> candidates = {lastUsed, std::string(host.GetFrontPictureFolder().c_str())};
    const std::string program = lwplatform::NormalizeWindowsPath(host.GetProgramFolder().c_str());
    for (const std::string& given : candidates) {
        // The dialogs' own rule answers a usable folder with itself: an existing folder that is
        // not the program's (compared in the normal form, without a trailing backslash).
        const std::string candidate = given.empty() ? given : lwplatform::NormalizeWindowsPath(given);
        if (!candidate.empty() && !lwplatform::EqualsNoCase(candidate, program) &&
            lwplatform::FileDialogStartFolder(candidate) == candidate)
            return candidate;
    }
    // Neither candidate was usable, and the empty request leaves the choice to the dialogs' own
    // default.
    return lwplatform::FileDialogStartFolder(std::string());
}

std::string BrowserReadSetting(BrowserHost& host, const char* section, const char* key)
{
    std::unique_ptr<GIniFile> ini = host.OpenIniFile();
    return ini ? std::string(ini->ReadString(section, key, "").c_str()) : std::string();
}

void BrowserWriteSetting(BrowserHost& host, const char* section, const char* key, const std::string& value)
{
    if (std::unique_ptr<GIniFile> ini = host.OpenIniFile())
        ini->WriteString(section, key, value.c_str());
}

std::string BrowserChooseFolder(HWND owner, const std::string& title, const std::string& start)
{
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = start.empty() ? nullptr : &BrowserFolderStartCallback;
    // The pointer refers to the caller's string, which stays alive because the chooser is modal
    // and returns before this function does.
    info.lParam = reinterpret_cast<LPARAM>(start.c_str());
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    if (!chosen)
        return std::string();
    std::string folder = lwplatform::PathOfIdList(chosen);
    // The chooser's item list belongs to the caller and comes from the COM allocator, so it is
    // freed there, after the path has been read from it.
    CoTaskMemFree(chosen);
    // A drive root such as "C:\" already ends in a backslash. An empty path stays empty, so
    // callers can still tell that there is no folder.
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}
