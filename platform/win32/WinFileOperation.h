// The shell's file operation: copying, moving and deleting lists of files and folders, with the
// shell's guarantees kept on a POSIX file system.
//
// - Nothing is replaced silently: an existing target is replaced only after the user answered Yes
//   (or Yes to All) to the question; No keeps it, Cancel stops the operation and sets
//   fAnyOperationsAborted.
// - A delete never unlinks anything: the file or folder moves into the desktop's trash (the
//   freedesktop trash of its file system: the user's own for the home file system, else
//   "<top>/.Trash-<uid>"), with its ".trashinfo" naming the original path. It asks first.
// - A folder is never copied or moved into itself or one of its own sub-folders; a file copied
//   onto itself becomes "name (2).ext" (the first free number); a file moved onto itself is an
//   error ("source and target are the same") and stays as it was.
// - A folder whose target folder exists is merged into it, asking for each existing file.
// - Symbolic links are copied as links, never followed.
// - Source paths are normalised first (no "." or ".." elements), so a list from another program
//   cannot name a target outside the destination.
// - A move to another file system copies (times and permissions kept) and removes the sources
//   only when the copy of that source is complete and flushed to the disk. A copy is not flushed
//   (its sources stay).
// - Target names are found without regard to case, as the file layer finds them; each target
//   folder is read once per operation for that.
// - Errors show an error box owned by hwnd (unless FOF_NOERRORUI) and the result is non-zero.
#pragma once

#include "platform/win32/WinTypes.h"

#include <functional>
#include <vector>
#include <string>

#define FO_MOVE 0x0001u
#define FO_COPY 0x0002u
#define FO_DELETE 0x0003u
#define FO_RENAME 0x0004u

#define FOF_MULTIDESTFILES 0x0001u
#define FOF_SILENT 0x0004u
#define FOF_RENAMEONCOLLISION 0x0008u
#define FOF_NOCONFIRMATION 0x0010u
#define FOF_ALLOWUNDO 0x0040u
#define FOF_FILESONLY 0x0080u
#define FOF_NOCONFIRMMKDIR 0x0200u
#define FOF_NOERRORUI 0x0400u

struct SHFILEOPSTRUCTA {
    HWND hwnd;
    UINT wFunc;
    LPCSTR pFrom; // paths, each followed by NUL, the whole by one more NUL
    LPCSTR pTo;   // the destination folder (the first string)
    WORD fFlags;
    BOOL fAnyOperationsAborted;
    LPVOID hNameMappings;
    LPCSTR lpszProgressTitle;
};
using LPSHFILEOPSTRUCTA = SHFILEOPSTRUCTA*;

// 0 when every part was done or skipped by the user's answer; else a Windows error code of the
// first failure (the parts before it stay done).
int SHFileOperationA(LPSHFILEOPSTRUCTA operation);

namespace lwplatform {

enum class FileOperationQuestionKind {
    Delete,  // move these paths to the trash?
    Replace, // replace the existing target with the source?
};

struct FileOperationQuestion {
    HWND owner = nullptr;
    FileOperationQuestionKind kind = FileOperationQuestionKind::Delete;
    // Delete: the paths to delete; Replace: the source (Windows form).
    std::vector<std::string> paths;
    // Replace: the existing target (Windows form).
    std::string target;
};

enum class FileOperationAnswer { Yes, YesToAll, No, Cancel };

using FileOperationQuestionHandler = std::function<FileOperationAnswer(const FileOperationQuestion&)>;

// Test hook: when set, it answers every question of the file operation and nothing is shown. An
// empty function removes it. Returns the previous hook. Without a hook the question is a modal
// box of the window system (the delete question: Yes, No; the replace question: Yes, Yes to All,
// No, Cancel); with nobody to answer it, Cancel.
FileOperationQuestionHandler SetFileOperationQuestionHook(FileOperationQuestionHandler hook);

// The host folder of the trash that a host path's deletion uses (its "files" and "info" are below
// it), created when missing; empty when the path's file system has no usable trash.
std::string TrashFolderFor(const std::string& hostPath);

} // namespace lwplatform
