// The common dialogs: the colour chooser (ChooseColorA) and the file open and save dialogs
// (GetOpenFileNameA, GetSaveFileNameA), with CommDlgExtendedError for the reason of a failure.
//
// Colour: a test hook answers when one is set; otherwise a modal dialog of the window system shows
// swatches of the basic and custom colours, Red, Green and Blue fields, OK and Cancel. When nobody
// can answer (no display, no test driving the modal loop) the call answers FALSE at once with error
// 0, as Cancel does. A request without custom colours fails with CDERR_INITIALIZATION.
//
// Files: the dialog is always a real dialog of the window system, because the caller's hook
// procedure and template run inside it. A test hook, when set, is called once the dialog is shown
// and the hook procedure has had WM_INITDIALOG and CDN_INITDONE; its answer is entered as a person
// would enter it (see FileDialogHandler below).
#pragma once

#include "platform/win32/WinControlMessages.h"
#include "platform/win32/WinDialog.h"
#include "platform/win32/WinUser.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Extended errors.
#define CDERR_DIALOGFAILURE 0xFFFFu
#define CDERR_STRUCTSIZE 0x0001u
#define CDERR_INITIALIZATION 0x0002u
#define CDERR_NOTEMPLATE 0x0003u
#define CDERR_FINDRESFAILURE 0x0006u
#define CDERR_LOADRESFAILURE 0x0007u
#define FNERR_SUBCLASSFAILURE 0x3001u
#define FNERR_INVALIDFILENAME 0x3002u
#define FNERR_BUFFERTOOSMALL 0x3003u

DWORD CommDlgExtendedError();

using LPCCHOOKPROC = UINT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using LPOFNHOOKPROC = UINT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

// The colour chooser.
struct CHOOSECOLORA {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors; // 16 colours, read and written back
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook; // not called by this layer
    LPCSTR lpTemplateName;
};
using LPCHOOSECOLORA = CHOOSECOLORA*;

#define CC_RGBINIT 0x00000001u
#define CC_FULLOPEN 0x00000002u
#define CC_PREVENTFULLOPEN 0x00000004u
#define CC_SHOWHELP 0x00000008u
#define CC_ENABLEHOOK 0x00000010u
#define CC_ENABLETEMPLATE 0x00000020u
#define CC_ENABLETEMPLATEHANDLE 0x00000040u
#define CC_SOLIDCOLOR 0x00000080u
#define CC_ANYCOLOR 0x00000100u

// TRUE with rgbResult set when a colour was chosen; FALSE for Cancel (error 0) or a bad request.
BOOL ChooseColorA(LPCHOOSECOLORA request);

// The control ids of the colour dialog of the window system.
#define COLOR_RED 706
#define COLOR_GREEN 707
#define COLOR_BLUE 708

namespace lwplatform {

// One colour request as the hook sees it.
struct ColorDialogRequest {
    HWND owner = nullptr;
    COLORREF initial = 0; // rgbResult when CC_RGBINIT is set, else black
    DWORD flags = 0;
    std::vector<COLORREF> customColors; // the 16 custom colours
};

// The chosen colour, or nullopt to cancel.
using ColorDialogHandler = std::function<std::optional<COLORREF>(const ColorDialogRequest&)>;

// Test hook: when set, it answers every colour request and nothing is shown. An empty function
// removes it. Returns the previous hook.
ColorDialogHandler SetColorDialogHook(ColorDialogHandler hook);

} // namespace lwplatform

// ---------------------------------------------------------------------------------------------
// The file open and save dialogs.
//
// The dialog lists the "Look in:" folder (a combo box with the folder chain from "Computer"
// down, and an up-one-level button), its folders and the files matching the current "Files of
// type:" entry's ";"-separated patterns without regard to case; hidden names are not listed.
// "File name:" takes one name, several names in quotes separated by blanks (OFN_ALLOWMULTISELECT),
// a folder (Enter goes there) or a pattern (Enter filters the list with it). OK answers one file as
// a full Windows-form path, several as the folder, a zero, each name with a zero, and a second
// zero. nFilterIndex receives the entry selected at the end. Cancel, Esc and WM_CLOSE answer FALSE
// with error 0. A selection that does not fit lpstrFile is reported in a message box and the
// dialog stays open. Unless OFN_NOCHANGEDIR is set the process's current folder is left at the
// chosen folder.
//
// With OFN_ENABLEHOOK and/or OFN_ENABLETEMPLATE(HANDLE) the caller's template becomes a DS_CONTROL
// child dialog with the hook as its procedure (WM_INITDIALOG carries the record). A template with
// the control stc32 gets the standard controls at that control's place, the controls below or
// right of it moving by what the standard controls need beyond its size; a template without it
// sits below the standard controls. The hook receives WM_NOTIFY with OFNOTIFYA for the CDN_…
// codes below; a CDN_FILEOK answered with a non-zero DWLP_MSGRESULT keeps the dialog open. The
// CDM_… messages are sent to the hook dialog's parent (the dialog itself).

struct OPENFILENAMEA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter; // pairs of texts: description NUL patterns NUL …, ended by a second NUL
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex; // 1-based
    LPSTR lpstrFile;    // the preset name in, the answer out
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};
using LPOPENFILENAMEA = OPENFILENAMEA*;

// The record sizes of the two record versions (their 32-bit sizes), both accepted.
#define OPENFILENAME_SIZE_VERSION_400A 76u
#define OPENFILENAME_SIZE_A 88u

#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_NOCHANGEDIR 0x00000008u
#define OFN_SHOWHELP 0x00000010u
#define OFN_ENABLEHOOK 0x00000020u
#define OFN_ENABLETEMPLATE 0x00000040u
#define OFN_ENABLETEMPLATEHANDLE 0x00000080u
#define OFN_NOVALIDATE 0x00000100u
#define OFN_ALLOWMULTISELECT 0x00000200u
#define OFN_EXTENSIONDIFFERENT 0x00000400u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u
#define OFN_CREATEPROMPT 0x00002000u
#define OFN_SHAREAWARE 0x00004000u
#define OFN_NOREADONLYRETURN 0x00008000u
#define OFN_NOTESTFILECREATE 0x00010000u
#define OFN_NONETWORKBUTTON 0x00020000u
#define OFN_NOLONGNAMES 0x00040000u
#define OFN_EXPLORER 0x00080000u
#define OFN_NODEREFERENCELINKS 0x00100000u
#define OFN_LONGNAMES 0x00200000u
#define OFN_ENABLEINCLUDENOTIFY 0x00400000u
#define OFN_ENABLESIZING 0x00800000u
#define OFN_DONTADDTORECENT 0x02000000u
#define OFN_FORCESHOWHIDDEN 0x10000000u

// Notifications to the hook (WM_NOTIFY, OFNOTIFYA).
#define CDN_FIRST (0u - 601u)
#define CDN_INITDONE (CDN_FIRST - 0u)
#define CDN_SELCHANGE (CDN_FIRST - 1u)
#define CDN_FOLDERCHANGE (CDN_FIRST - 2u)
#define CDN_SHAREVIOLATION (CDN_FIRST - 3u)
#define CDN_HELP (CDN_FIRST - 4u)
#define CDN_FILEOK (CDN_FIRST - 5u)
#define CDN_TYPECHANGE (CDN_FIRST - 6u)

// Messages to the dialog. GETFILEPATH and GETFOLDERPATH copy at most wParam bytes to lParam and
// answer the text's size with its zero (larger than wParam when it did not fit); SETCONTROLTEXT
// sets the text of control wParam.
#define CDM_FIRST (WM_USER + 100u)
#define CDM_GETSPEC (CDM_FIRST + 0u)
#define CDM_GETFILEPATH (CDM_FIRST + 1u)
#define CDM_GETFOLDERPATH (CDM_FIRST + 2u)
#define CDM_SETCONTROLTEXT (CDM_FIRST + 4u)
#define CDM_HIDECONTROL (CDM_FIRST + 5u)
#define CDM_SETDEFEXT (CDM_FIRST + 6u)

struct OFNOTIFYA {
    NMHDR hdr;
    LPOPENFILENAMEA lpOFN;
    LPSTR pszFile;
};
using LPOFNOTIFYA = OFNOTIFYA*;

// The standard controls' ids.
#define stc2 0x0441  // "Files of type:"
#define stc3 0x0442  // "File name:"
#define stc4 0x0443  // "Look in:"
#define stc32 0x045f // a template's place for the standard controls
#define lst1 0x0460  // the file list
#define cmb1 0x0470  // "Files of type:"
#define cmb2 0x0471  // "Look in:"
#define edt1 0x0480  // "File name:"
#define psh1 0x0400  // up one level

BOOL GetOpenFileNameA(LPOPENFILENAMEA request);
BOOL GetSaveFileNameA(LPOPENFILENAMEA request);

namespace lwplatform {

enum class FileDialogKind { Open, Save };

// One file request as the hook sees it.
struct FileDialogRequest {
    HWND owner = nullptr;
    FileDialogKind kind = FileDialogKind::Open;
    std::string title; // "" when the record has none
    std::vector<std::pair<std::string, std::string>> filter; // description, patterns
    DWORD filterIndex = 0;
    DWORD flags = 0;
    std::string folder;   // the folder listed first
    std::string fileName; // the preset name
};

// The running dialog, for a test that drives it itself.
struct FileDialogDriver {
    HWND dialog = nullptr;     // the dialog window
    HWND hookDialog = nullptr; // the caller's child dialog, or null
};

// What the test hook answers: names in Windows form (full paths or names in the listed folder),
// the filter entry to choose first (0: keep), Cancel, or Drive: the test drives the dialog itself
// (from the hook or the modal loop's idle hook) and nothing is entered.
struct FileDialogAnswer {
    enum class Kind { Choose, Cancel, Drive };
    Kind kind = Kind::Choose;
    std::vector<std::string> names;
    DWORD filterIndex = 0;
};

using FileDialogHandler = std::function<FileDialogAnswer(const FileDialogRequest&, const FileDialogDriver&)>;

// Test hook: called once the dialog is shown and the caller's hook procedure has had
// WM_INITDIALOG and CDN_INITDONE; its answer is entered as a person would: the type entry is
// chosen (CDN_TYPECHANGE), the folder opened (CDN_FOLDERCHANGE), the named files selected when
// listed (CDN_SELCHANGE) or typed, then OK pressed. An empty function removes it. Returns the
// previous hook.
FileDialogHandler SetFileDialogHook(FileDialogHandler hook);

// The "File name:" field taken apart: one name, or the quoted names of a multiple selection (text
// outside quotes counts as names separated by blanks; an unclosed quote runs to the end). Blank
// names are dropped. No name longer than MAX_PATH - 1 bytes is accepted: `tooLong` is then set.
struct FileNameField {
    std::vector<std::string> names;
    bool tooLong = false;
};
FileNameField ParseFileNameField(const std::string& text);

// Whether a name matches one of the ";"-separated patterns ("*" any run, "?" one character),
// without regard to case; "*.*" matches every name, an extensionless one too.
bool MatchesFilePatterns(const std::string& name, const std::string& patterns);

// Whether text is a pattern (holds "*" or "?") rather than a name.
bool IsFilePattern(const std::string& text);

// A name typed into a file dialog as a full Windows path. Taken are Windows paths ("C:\a\b.jpg";
// "\a" on the drive of the folder shown), host paths ("/home/u/b.jpg"), the host home folder as
// "~" or "~/…", and names relative to the folder shown ("b.jpg", "sub/b.jpg", "..\b.jpg"). Empty
// when the text names nothing that has a Windows form, or is relative while the drives ("") are
// shown.
std::string ResolveTypedPath(const std::string& text, const std::string& folderShown);

// The folder a file dialog lists first when its caller's choice (a folder in Windows form, "" for
// none) is missing or is the program's own folder or one inside it: the folder the process was
// started in, else the user's home folder, else Z:\ (each taken only when it is not the program's
// folder or inside it). The program's folder holds the program, not the user's pictures, and an
// installed program's folder cannot be written.
std::string FileDialogStartFolder(const std::string& chosen);
// Whether the folder (Windows form) is the program's folder or lies inside it.
bool IsInProgramFolder(const std::string& folder);

} // namespace lwplatform
