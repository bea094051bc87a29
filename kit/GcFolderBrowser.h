// GcFolderBrowser: the shell's folder chooser. Only file-system folders can be chosen; the answer
// is a folder path ending with one backslash.
#pragma once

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

    const BROWSEINFOA& GetBrowseInfo() const { return m_info; }

private:
    static void FreeItemIdList(LPITEMIDLIST list);

    HWND m_owner = nullptr;
    GString m_title;
    BROWSEINFOA m_info{};
    char m_displayName[MAX_PATH] = {};
};
