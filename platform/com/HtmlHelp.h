// The HTML help control's entry point and commands, and the help viewer the help stand-in shows
// pages in. The control itself is a stand-in library of ours (libhhctrl.so in the program folder,
// which the system folder's "hhctrl.ocx" stands for) exporting HtmlHelpA.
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
// - HH_DISPLAY_TOPIC: file is the target; shows the page in the help viewer and returns the help
//   window (the viewer's window, owned by caller, or unowned when caller is null or the desktop
//   window; a hidden window of that owner when a test hook took the page); null when the help
//   file's page does not exist or the viewer refuses it.
using HtmlHelpAProc = HWND (*)(HWND caller, LPCSTR file, UINT command, DWORD_PTR data);

namespace lwplatform {

// The host folder of the program's help pages: "help" in the program folder, unless a test set
// another one.
std::string HelpFolderHost();

// A page shown in the help viewer, as the test hook sees it.
struct HelpPageRequest {
    HWND owner = nullptr;     // the caller given to HtmlHelpA (null for none)
    std::string target;       // the target as given ("C:\...\X.chm::/8949.htm")
    std::string hostPage;     // the page's host path
    std::string fragment;     // the part after "#" in the topic, empty for none
    HWND beside = nullptr;    // the window the viewer stands beside (SetHelpViewerBeside, else owner)
};

// Shows a host page in the help viewer: one window of the window system for the process (made on
// the first page, owned by the window at the top of the request's owner's owners unless that is the
// desktop window), titled with the page's title, that lays the page's HTML out, scrolls with the
// wheel and the arrow, page and Home/End keys, follows links to other pages of the help folder
// (Backspace goes back; web and mail links go to the desktop; links leaving the help folder are not
// followed) and scrolls to the fragment's anchor. The window stands beside the request's `beside`
// window (HelpViewerPlace) when it is made and whenever another window asks than the one before;
// it is enabled to be read even when a modal dialog disabled it. With the hook installed the
// request, its `beside` filled in, goes to the hook instead, whose answer is the result. False
// when the page cannot be read (over 4 MiB included) or no window can be made.
bool OpenHelpPage(const HelpPageRequest& request);
// Where the viewer stands (screen coordinates) for a window help was asked from (`caller`, its
// frame; null for none): beside it, right of it, else left of it, below or above it, the first
// side with room for the whole viewer; else right or left, where there is more room, narrower down
// to a least width; else below or above, lower down to a least height; else (a window that fills
// the screen) over its middle. Without a caller, in the middle of the screen. Always on the screen.
RECT HelpViewerPlace(const RECT* caller, const RECT& screen);
// The window the next page shown stands beside, when that is not the owner it is asked with: the
// program asks for help with its main window as owner, which the viewer outlives no dialog, and
// has it stand beside the dialog F1 was pressed in. Taken by the next OpenHelpPage (null, or a
// window that is gone: beside the owner).
void SetHelpViewerBeside(HWND window);
// The viewer's window, null while none is open.
HWND HelpViewerWindow();
// Closes the viewer's window.
void CloseHelpViewer();

namespace test {
using HelpPageHook = std::function<bool(const HelpPageRequest&)>;
// Installs the hook (an empty function removes it); returns the previous one.
HelpPageHook SetHelpPageHook(HelpPageHook hook);
// Another help folder (host path); empty restores the program's.
void SetHelpFolderHost(const std::string& hostFolder);
} // namespace test

} // namespace lwplatform
