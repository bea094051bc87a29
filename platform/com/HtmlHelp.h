// The HTML help control's entry point and commands, and the desktop viewer the help stand-in shows
// pages in. The control itself is a stand-in library of ours (libhhctrl.so in the program folder,
// registered as the help control's class in our registry store) exporting HtmlHelpA.
//
// A help target "X.chm::/topic" names the page "topic" of the help file X; the pages live in the
// program's help folder as help\X\topic (X the help file's name without folder and extension). A
// target without "::/" opens the help file's start page, help\X\index.htm.
#pragma once

#include "platform/win32/WinTypes.h"

#include <functional>
#include <string>

#define HH_DISPLAY_TOPIC 0x0000u
#define HH_CLOSE_ALL 0x0012u
#define HH_INITIALIZE 0x001Cu
#define HH_UNINITIALIZE 0x001Du

// HtmlHelpA(caller, file, command, data):
// - HH_INITIALIZE: data is the address of a DWORD_PTR that receives a cookie; returns null.
// - HH_UNINITIALIZE: data is the cookie; returns null.
// - HH_CLOSE_ALL: closes every help window; returns null.
// - HH_DISPLAY_TOPIC: file is the target; shows the page in the desktop's HTML viewer and returns
//   the help window (a hidden window owned by caller, or unowned when caller is null or the
//   desktop window); null when the help file's page does not exist or the viewer refuses it.
using HtmlHelpAProc = HWND (*)(HWND caller, LPCSTR file, UINT command, DWORD_PTR data);

namespace lwplatform {

// The host folder of the program's help pages: "help" in the program folder, unless a test set
// another one.
std::string HelpFolderHost();

// A page shown in the desktop's viewer, as the test hook sees it.
struct HelpPageRequest {
    HWND owner = nullptr;     // the caller given to HtmlHelpA (null for none)
    std::string target;       // the target as given ("C:\...\X.chm::/8949.htm")
    std::string hostPage;     // the page's host path
};

// Shows a host page in the desktop's HTML viewer (QDesktopServices). With the hook installed the
// request goes to the hook instead, whose answer is the result. False when the viewer refuses.
bool OpenHelpPage(const HelpPageRequest& request);

namespace test {
using HelpPageHook = std::function<bool(const HelpPageRequest&)>;
// Installs the hook (an empty function removes it); returns the previous one.
HelpPageHook SetHelpPageHook(HelpPageHook hook);
// Another help folder (host path); empty restores the program's.
void SetHelpFolderHost(const std::string& hostFolder);
} // namespace test

} // namespace lwplatform
