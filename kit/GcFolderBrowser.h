// GcFolderBrowser: the shell's folder chooser. Only file-system folders can be chosen; the answer
// is a folder path ending with one backslash. It opens in the start folder its caller gives (the
// folder last used for that purpose), else in the work folder the program names (the folder of
// the picture in front), else where the shell opens it: the folder the program was started in,
// never the program's folder.
#pragma once

#include <functional>

#include "libs/GCL/GFileName.h"
#include "libs/GCL/GString.h"
#include "platform/win32/WinShellDialog.h"

class GcFolderBrowser {
public:
    static constexpr unsigned kFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;  // 0x41

    GcFolderBrowser(HWND owner, const GString& title);
    ~GcFolderBrowser();
    GcFolderBrowser(const GcFolderBrowser&) = delete;
    GcFolderBrowser& operator=(const GcFolderBrowser&) = delete;

    // Shows the dialog. On cancel: false, and folder keeps its value. Otherwise folder becomes the
    // chosen path with a trailing backslash (a drive root keeps its single one); true.
    bool Execute(GFileName& folder);

    // The folder the chooser opens in (empty: none of the caller's); one that does not exist is
    // passed over.
    void SetStartFolder(const GFileName& folder) { m_start = folder; }
    // The folder it opens in now: the start folder when it exists, else the work folder when it
    // exists, else empty (the shell's choice).
    GFileName StartFolder() const;

    // The program's work folder for choosers without a start folder of their own (empty for
    // none); an empty function removes it.
    using WorkFolderSource = std::function<GFileName()>;
    static void SetWorkFolderSource(WorkFolderSource source);

    const BROWSEINFOA& GetBrowseInfo() const { return m_info; }

private:
    static void FreeItemIdList(LPITEMIDLIST list);
    static int CALLBACK StartCallback(HWND window, UINT message, LPARAM lParam, LPARAM data);

    HWND m_owner = nullptr;
    GString m_title;
    BROWSEINFOA m_info{};
    char m_displayName[MAX_PATH] = {};
    GFileName m_start;
    GString m_startAsked; // what the callback hands the shell, alive during Execute
};
