// The shell's file operation over the file layer: files are copied and moved with CopyFileA and
// MoveFileExA (their host-path forms CopyHostFileUnsynced and MoveHostEntry, so their guarantees and
// the test fault hook apply), folders are walked on the host.
#include "platform/win32/WinFileOperation.h"

#include "platform/win32/WinDialogTexts.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPath.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// Carries out copy, move and delete requests on a list of paths, with deletes going to a trash
// folder. SHFileOperationA resolves the whole source list to host paths before it changes
// anything, then hands each source to the copy, move or trash helpers, which recurse through
// folders. One FileOpRun passes through all of them: helpers record failures and refusals in it,
// loops ask FileOpStop whether to go on, and its error becomes the return value. Moves to another
// file system are copies first, and their sources go only after a common flush. The mutex here
// guards the question hook, which can answer in place of the message boxes.
std::mutex g_fileOpQuestionMutex;
lwplatform::FileOperationQuestionHandler g_fileOpQuestionHook;

namespace fs = std::filesystem;

// State of one SHFileOperationA call, shared by its helpers. The three outcome fields differ:
// error and aborted end the run through FileOpStop, while a false complete by itself lets the run
// go on and just keeps the current source from being removed.
struct FileOpRun {
    HWND owner = nullptr;
    WORD flags = 0;
    // Set once the user answers Yes to All; it then holds for the remaining sources of the run
    // too, not just the current folder.
    bool yesToAll = false;
    bool aborted = false;
    // The first failure's code, or 0; later failures do not overwrite it, and it is what
    // SHFileOperationA returns.
    int error = 0;
    // True while every part of the current source was done (a move removes the source only then).
    bool complete = true;
    // Some file was copied and is not flushed to the disk yet (FileOpFlush flushes it before a
    // move to another file system removes the sources).
    bool copied = false;
    // The names found in the target folders so far, by their case-folded form (the first in byte
    // order of the case variants), read once per folder and kept in step with what this run
    // creates: looking each target up without regard to case then costs no folder scan.
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> listings;
};

void FileOpFailCall(FileOpRun& run, const std::string& what, const std::string& host);

// Puts the copies made so far on the disk; a failure counts as a failed write.
bool FileOpFlush(FileOpRun& run, const std::string& destinationHost)
{
    // With no file copied since the last flush there is nothing to wait for, so this counts as
    // success.
    if (!run.copied)
        return true;
    run.copied = false;
    if (lwplatform::SyncHostFileSystem(destinationHost))
        return true;
    // Sets a fixed code, so that FileOpFailCall reports a write fault whatever the sync left as
    // last error.
    SetLastError(ERROR_WRITE_FAULT);
    FileOpFailCall(run, "write to", destinationHost);
    return false;
}

std::string FileOpParentOf(const std::string& host)
{
    // Undoes FileOpJoin: "/a/b" gives "/a", and "/a" gives "/", not an empty string.
    // FileOpNoteCreated relies on this to get back the same key that FileOpListing stored.
    const std::size_t slash = host.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return host.substr(0, slash);
}

std::string FileOpNameOf(const std::string& host)
{
    const std::size_t slash = host.rfind('/');
    return slash == std::string::npos ? host : host.substr(slash + 1);
}

std::string FileOpJoin(const std::string& folder, const std::string& name)
{
    // The root already ends in a slash, so it is handled apart to avoid "//name", which would not
    // match paths built elsewhere. Other folders must come without a trailing slash.
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The operation's texts in the program's language (Dutch, else English, as the window system's
// other dialogs).
bool FileOpDutch()
{
    return PRIMARYLANGID(lwplatform::DialogTextLanguage()) == LANG_DUTCH;
}

const char* FileOpText(const char* english, const char* dutch)
{
    return FileOpDutch() ? dutch : english;
}

// "Cannot <what> <name>" for the operation's verbs, in the program's language.
std::string FileOpCannot(const std::string& what, const std::string& shown)
{
    if (!FileOpDutch())
        return "Cannot " + what + " " + shown;
    // Dutch puts the verb at the end of the sentence, so the English verb serves as a key here:
    // "copy" and "x.txt" give "Kan x.txt niet kopiëren". A new verb passed to FileOpFailCall needs
    // a row here to appear in Dutch.
    static const struct {
        const char* english;
        const char* dutch;
    } verbs[] = {
        {"copy", "kopiëren"}, {"create", "maken"},  {"move", "verplaatsen"},
        {"move to the trash", "naar de prullenbak verplaatsen"}, {"read", "lezen"}, {"remove", "verwijderen"},
        {"replace", "vervangen"},   {"write to", "beschrijven"},
    };
    for (const auto& verb : verbs)
        if (what == verb.english)
            return "Kan " + shown + " niet " + verb.dutch;
    return "Kan " + shown + " niet " + what;
}

void FileOpFail(FileOpRun& run, int code, const std::string& text)
{
    // Both marks matter: complete keeps a moved source in place, and error stops the loops. They
    // are set even when FOF_NOERRORUI suppresses the message, so callers must not depend on the
    // box having been shown.
    run.complete = false;
    if (run.error == 0)
        run.error = code;
    if (!(run.flags & FOF_NOERRORUI))
        MessageBoxA(run.owner, text.c_str(), lwplatform::DialogTextOf(lwplatform::DialogText::ErrorCaption),
                    MB_OK | MB_ICONERROR);
}

std::string FileOpWindows(const std::string& host)
{
    return lwplatform::FromHostPath(host);
}

// A path of a message as the user's own system names it.
std::string FileOpShown(const std::string& host)
{
    // A host name with no Windows spelling gives an empty string; the message then shows the host
    // path, so that it still names something.
    const std::string windows = FileOpWindows(host);
    return windows.empty() ? host : lwplatform::DisplayPath(windows);
}

std::string FileOpErrorText(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return FileOpText("The system cannot find the file specified.",
                          "Het systeem kan het opgegeven bestand niet vinden.");
    case ERROR_ACCESS_DENIED:
        return FileOpText("Access is denied.", "Toegang geweigerd.");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return FileOpText("There is not enough space on the disk.", "Er is niet genoeg ruimte op de schijf.");
    case ERROR_SHARING_VIOLATION:
        return FileOpText("The file is being used by another process.",
                          "Het bestand wordt door een ander proces gebruikt.");
    case ERROR_INVALID_NAME:
        return FileOpText("The file name is not valid.", "De bestandsnaam is ongeldig.");
    default:
        return std::string(FileOpText("The operation could not be completed (error ",
                                      "De bewerking kan niet worden voltooid (fout ")) +
               std::to_string(code) + ").";
    }
}

void FileOpFailCall(FileOpRun& run, const std::string& what, const std::string& host)
{
    // Read before the texts are built, because the calls that build them could change the last
    // error. Callers that fail on a host call must therefore set a code with SetLastError first.
    DWORD code = GetLastError();
    // A zero code would look like success to FileOpFail and FileOpStop, and the run would carry on
    // after a failure.
    if (code == 0)
        code = ERROR_GEN_FAILURE;
    FileOpFail(run, static_cast<int>(code), FileOpCannot(what, FileOpShown(host)) + ": " + FileOpErrorText(code));
}

lwplatform::FileOperationAnswer FileOpAsk(FileOpRun& run, lwplatform::FileOperationQuestionKind kind,
                                          std::vector<std::string> paths, std::string target)
{
    // Without confirmation the answer is YesToAll, so FileOpMayReplace remembers it and asks no
    // more in this run. This comes before the hook, which is then not consulted at all.
    if (run.flags & FOF_NOCONFIRMATION)
        return lwplatform::FileOperationAnswer::YesToAll;
    lwplatform::FileOperationQuestion question;
    question.owner = run.owner;
    question.kind = kind;
    question.paths = std::move(paths);
    question.target = std::move(target);
    lwplatform::FileOperationQuestionHandler hook;
    {
        // The hook is copied under the lock and called after the lock is released. A hook that
        // itself calls SetFileOperationQuestionHook would otherwise deadlock on this non-recursive
        // mutex, and a long-running question would block other threads.
        std::lock_guard<std::mutex> lock(g_fileOpQuestionMutex);
        hook = g_fileOpQuestionHook;
    }
    if (hook)
        return hook(question);
    // A box that nobody can answer would hang the caller, so the question counts as cancelled. The
    // hook is tried first and so still works in that situation.
    if (!lwplatform::ModalWindowCanBeAnswered())
        return lwplatform::FileOperationAnswer::Cancel;
    if (kind == lwplatform::FileOperationQuestionKind::Delete) {
        const std::string count = std::to_string(question.paths.size());
        const std::string shown = question.paths.empty() ? std::string() : lwplatform::DisplayPath(question.paths[0]);
        const std::string text =
            question.paths.size() == 1
                ? (FileOpDutch() ? "Weet u zeker dat u '" + shown + "' naar de prullenbak wilt verplaatsen?"
                                 : "Are you sure you want to move '" + shown + "' to the trash?")
                : (FileOpDutch() ? "Weet u zeker dat u deze " + count + " items naar de prullenbak wilt verplaatsen?"
                                 : "Are you sure you want to move these " + count + " items to the trash?");
        // The delete question covers the whole list at once, so No has nothing to skip to and is
        // returned as Cancel, like closing the box.
        return MessageBoxA(run.owner, text.c_str(), FileOpText("Confirm Delete", "Verwijderen bevestigen"),
                           MB_YESNO | MB_ICONQUESTION) == IDYES
                   ? lwplatform::FileOperationAnswer::Yes
                   : lwplatform::FileOperationAnswer::Cancel;
    }
    lwplatform::MessageBoxRequest box;
    box.owner = run.owner;
    box.caption = FileOpText("Confirm Replace", "Vervangen bevestigen");
    const std::string shownTarget = lwplatform::DisplayPath(question.target);
    const std::string shownSource =
        question.paths.empty() ? std::string() : lwplatform::DisplayPath(question.paths.front());
    box.text = FileOpDutch() ? "De doelmap bevat al '" + shownTarget + "'.\n\nWilt u het vervangen door '" +
                                   shownSource + "'?"
                             : "The destination already contains '" + shownTarget +
                                   "'.\n\nDo you want to replace it with '" + shownSource + "'?";
    box.type = MB_ICONQUESTION;
    switch (lwplatform::ShowButtonBox(box, {IDYES, IDYESTOALL, IDNO, IDCANCEL})) {
    case IDYES:
        return lwplatform::FileOperationAnswer::Yes;
    case IDYESTOALL:
        return lwplatform::FileOperationAnswer::YesToAll;
    case IDNO:
        return lwplatform::FileOperationAnswer::No;
    // Any result other than the three named buttons, such as closing the box, counts as Cancel and
    // ends the run.
    default:
        return lwplatform::FileOperationAnswer::Cancel;
    }
}

// Asks before replacing target; true when it may be replaced. No and Cancel leave the source
// incomplete (a move keeps it); Cancel also stops the run.
bool FileOpMayReplace(FileOpRun& run, const std::string& sourceHost, const std::string& targetHost)
{
    // Callers ask only when the target exists and neither side is a folder. Folders are merged
    // without a question, and the question then comes for each clashing file inside them.
    if (run.yesToAll)
        return true;
    switch (FileOpAsk(run, lwplatform::FileOperationQuestionKind::Replace, {FileOpWindows(sourceHost)},
                      FileOpWindows(targetHost))) {
    case lwplatform::FileOperationAnswer::YesToAll:
        run.yesToAll = true;
        return true;
    case lwplatform::FileOperationAnswer::Yes:
        return true;
    case lwplatform::FileOperationAnswer::No:
        run.complete = false;
        return false;
    case lwplatform::FileOperationAnswer::Cancel:
        run.complete = false;
        run.aborted = true;
        return false;
    }
    return false;
}

// Checked between entries, so one failure or a Cancel ends the rest of the run. A No answer does
// not stop it, since that sets only complete.
bool FileOpStop(const FileOpRun& run) { return run.aborted || run.error != 0; }

// "name (N).ext" in the folder, the first N from 2 that is free.
std::string FileOpUniqueName(const std::string& folder, const std::string& name, bool isFolder)
{
    // The number goes before the last extension: "a.tar.gz" becomes "a.tar (2).gz". A leading dot
    // is no extension, so ".profile" becomes ".profile (2)", and a folder "v1.2" becomes "v1.2
    // (2)" because folder names are not split.
    std::string stem = name, ext;
    const std::size_t dot = name.rfind('.');
    if (!isFolder && dot != std::string::npos && dot > 0) {
        stem = name.substr(0, dot);
        ext = name.substr(dot);
    }
    for (int n = 2;; ++n) {
        const std::string candidate = FileOpJoin(folder, stem + " (" + std::to_string(n) + ")" + ext);
        const lwplatform::ResolvedPath resolved = lwplatform::ResolvePath(FileOpWindows(candidate));
        struct stat st;
        // lstat rather than stat, so a dangling link also counts as a name in use.
        if (resolved.ok() && lstat(resolved.host.c_str(), &st) != 0)
            return candidate;
    }
}

std::unordered_map<std::string, std::string>& FileOpListing(FileOpRun& run, const std::string& folderHost)
{
    // Keyed by the folder path exactly as passed. The returned reference stays valid when other
    // folders are added later, because an unordered_map does not move its elements on rehashing.
    const auto found = run.listings.find(folderHost);
    if (found != run.listings.end())
        return found->second;
    std::unordered_map<std::string, std::string>& names = run.listings[folderHost];
    std::error_code ec;
    for (fs::directory_iterator it(folderHost, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!lwplatform::IsWindowsCompatibleName(name))
            continue;
        const auto [entry, added] = names.try_emplace(lwplatform::FoldCase(name), name);
        // Folder order is arbitrary, so the smallest name in byte order is kept to make the choice
        // repeatable. With "file.txt" and "File.txt" both present, "File.txt" wins, as 'F' sorts
        // before 'f'.
        if (!added && name < entry->second)
            entry->second = std::move(name);
    }
    return names;
}

// Keeps the listing of the target's folder in step after this run created the target.
void FileOpNoteCreated(FileOpRun& run, const std::string& targetHost)
{
    const auto listing = run.listings.find(FileOpParentOf(targetHost));
    // A folder that has not been read yet needs no update: the first FileOpListing call will find
    // the new entry on the disk.
    if (listing == run.listings.end())
        return;
    std::string name = FileOpNameOf(targetHost);
    const auto [entry, added] = listing->second.try_emplace(lwplatform::FoldCase(name), name);
    if (!added && name < entry->second)
        entry->second = std::move(name);
}

// The host path the file layer finds for a name in a folder (the exact name when it exists, else
// a case variant that exists, else the name as given); folderHost is a found host path.
std::string FileOpTargetIn(FileOpRun& run, const std::string& folderHost, const std::string& name)
{
    const std::string plain = FileOpJoin(folderHost, name);
    struct stat st;
    // The exact name wins over a case variant, and checking it first often avoids reading the
    // folder. Names that are not Windows-compatible are left out of the listing, so looking them
    // up there would be pointless.
    if (lstat(plain.c_str(), &st) == 0 || !lwplatform::IsWindowsCompatibleName(name))
        return plain;
    const std::unordered_map<std::string, std::string>& names = FileOpListing(run, folderHost);
    const auto variant = names.find(lwplatform::FoldCase(name));
    if (variant == names.end())
        return plain;
    const std::string found = FileOpJoin(folderHost, variant->second);
    // The listing learns of entries this run creates but not of entries that vanish, so the
    // variant is checked on the disk again before it is used.
    return lstat(found.c_str(), &st) == 0 ? found : plain;
}

// Declared ahead because FileOpCopyFolder and FileOpCopyEntry call each other.
void FileOpCopyEntry(FileOpRun& run, const std::string& source, const std::string& target);

void FileOpCopyLink(FileOpRun& run, const std::string& source, const std::string& target)
{
    std::error_code ec;
    // Reads the link's stored text and does not follow it. The copy gets the same text, so a
    // relative link may point elsewhere, or nowhere, from its new folder.
    const fs::path linkTarget = fs::read_symlink(source, ec);
    if (ec) {
        SetLastError(ERROR_ACCESS_DENIED);
        FileOpFailCall(run, "copy", source);
        return;
    }
    struct stat st;
    if (lstat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            FileOpFailCall(run, "replace", target);
            return;
        }
        if (!FileOpMayReplace(run, source, target))
            return;
        // symlink fails on a name that exists, so the old entry has to go first. This happens only
        // after the user has agreed to the replacement.
        if (unlink(target.c_str()) != 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            FileOpFailCall(run, "replace", target);
            return;
        }
    }
    if (symlink(linkTarget.c_str(), target.c_str()) != 0) {
        SetLastError(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED);
        FileOpFailCall(run, "copy", source);
        return;
    }
    FileOpNoteCreated(run, target);
}

void FileOpCopyFile(FileOpRun& run, const std::string& source, const std::string& target)
{
    struct stat st;
    // A folder is not replaced by a file; that is an error which ends the run. Other existing
    // targets need the user's consent first.
    if (lstat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            FileOpFailCall(run, "replace", target);
            return;
        }
        if (!FileOpMayReplace(run, source, target))
            return;
    }
    const std::string from = FileOpWindows(source), to = FileOpWindows(target);
    if (from.empty() || to.empty()) {
        // A name the Windows side cannot spell: it stays behind.
        run.complete = false;
        return;
    }
    // Not flushed file by file: a move flushes all its copies once before removing the sources.
    if (!lwplatform::CopyHostFileUnsynced(source, target)) {
        FileOpFailCall(run, "copy", source);
        return;
    }
    // Set only after a successful copy; it tells FileOpFlush that there is data to put on the disk
    // before sources are removed.
    run.copied = true;
    FileOpNoteCreated(run, target);
}

void FileOpCopyFolder(FileOpRun& run, const std::string& source, const std::string& target)
{
    struct stat st;
    // An existing folder is merged into, not replaced: its other entries stay. Only a target that
    // is not a folder is refused.
    if (lstat(target.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_ALREADY_EXISTS);
            FileOpFailCall(run, "copy", source);
            return;
        }
    } else {
        const std::string to = FileOpWindows(target);
        if (to.empty() || !CreateDirectoryA(to.c_str(), nullptr)) {
            FileOpFailCall(run, "create", target);
            return;
        }
        FileOpNoteCreated(run, target);
    }
    std::error_code ec;
    // The names are collected before any copying, so entries created meanwhile cannot disturb the
    // walk. If reading fails partway, nothing from this folder is copied and the run stops with an
    // error.
    std::vector<std::string> names;
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    if (ec) {
        SetLastError(ERROR_ACCESS_DENIED);
        FileOpFailCall(run, "read", source);
        return;
    }
    for (const std::string& name : names) {
        if (FileOpStop(run))
            return;
        // The target name is looked up for each child, so "Readme.txt" lands on an existing
        // "README.TXT" instead of creating a second name that differs only in case.
        FileOpCopyEntry(run, FileOpJoin(source, name), FileOpTargetIn(run, target, name));
    }
}

void FileOpCopyEntry(FileOpRun& run, const std::string& source, const std::string& target)
{
    struct stat st;
    // lstat keeps links as links: a link to a folder goes to FileOpCopyLink, so its contents are
    // not copied and a link pointing back up the tree cannot cause endless recursion.
    if (lstat(source.c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        FileOpFailCall(run, "copy", source);
        return;
    }
    if (S_ISLNK(st.st_mode))
        FileOpCopyLink(run, source, target);
    else if (S_ISDIR(st.st_mode))
        FileOpCopyFolder(run, source, target);
    else if (S_ISREG(st.st_mode))
        FileOpCopyFile(run, source, target);
    else
        run.complete = false; // pipes and devices are not copied
}

bool FileOpRemoveTree(const std::string& host)
{
    std::error_code ec;
    // remove_all deletes links inside the tree without following them. It may have removed part of
    // the tree when it reports a failure.
    fs::remove_all(host, ec);
    return !ec;
}

// Moves source onto target on one file system; merges into an existing folder.
void FileOpMoveEntry(FileOpRun& run, const std::string& source, const std::string& target)
{
    struct stat src, dst;
    if (lstat(source.c_str(), &src) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        FileOpFailCall(run, "move", source);
        return;
    }
    const bool targetExists = lstat(target.c_str(), &dst) == 0;
    const std::string from = FileOpWindows(source), to = FileOpWindows(target);
    // As in FileOpCopyFile, a name without a Windows spelling stays where it is, without a message
    // and without stopping the run.
    if (from.empty() || to.empty()) {
        run.complete = false;
        return;
    }
    // Two folders are merged by moving the children one at a time, since renaming one onto the
    // other would not combine their contents.
    if (targetExists && S_ISDIR(src.st_mode) && !S_ISLNK(src.st_mode) && S_ISDIR(dst.st_mode)) {
        std::error_code ec;
        std::vector<std::string> names;
        for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        // complete is set aside so that rmdir depends on this folder's own children only. Say an
        // earlier sibling was refused: before is false, this folder's children all move, the
        // emptied folder is removed, and complete ends as false again for the parent, which must
        // stay.
        const bool before = run.complete;
        run.complete = true;
        for (const std::string& name : names) {
            if (FileOpStop(run))
                break;
            FileOpMoveEntry(run, FileOpJoin(source, name), FileOpTargetIn(run, target, name));
        }
        if (run.complete)
            rmdir(source.c_str());
        run.complete = before && run.complete;
        return;
    }
    if (targetExists) {
        // A folder and a file cannot take each other's place, so a clash of kinds is an error even
        // under Yes to All.
        if (S_ISDIR(dst.st_mode) || S_ISDIR(src.st_mode)) {
            SetLastError(ERROR_ALREADY_EXISTS);
            FileOpFailCall(run, "move", source);
            return;
        }
        if (!FileOpMayReplace(run, source, target))
            return;
        // No FileOpNoteCreated is needed here, because the target's name was already in the
        // folder.
        if (!lwplatform::MoveHostEntry(source, target, MOVEFILE_REPLACE_EXISTING))
            FileOpFailCall(run, "move", source);
        return;
    }
    if (!lwplatform::MoveHostEntry(source, target, 0)) {
        FileOpFailCall(run, "move", source);
        return;
    }
    FileOpNoteCreated(run, target);
}

std::string FileOpPercentEncode(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned so that those above 127 give valid indexes into hex. A space
    // (0x20) becomes "%20", and "é" in UTF-8 becomes "%C3%A9". Slashes stay, so the path keeps its
    // structure.
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool FileOpMakeFolder(const std::string& host, mode_t mode)
{
    // A folder that already exists is also a success. errno is tested before lstat runs, as lstat
    // could overwrite it, and a link or file of that name is refused.
    if (mkdir(host.c_str(), mode) == 0)
        return true;
    struct stat st;
    return errno == EEXIST && lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Moves one path into the trash: the info file is claimed first (O_EXCL), then the entry renamed.
void FileOpTrash(FileOpRun& run, const std::string& host)
{
    // The trash folder lies on the same file system as the entry, so moving it there needs no
    // copying of data.
    const std::string trash = lwplatform::TrashFolderFor(host);
    if (trash.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        FileOpFailCall(run, "move to the trash", host);
        return;
    }
    const std::string name = FileOpNameOf(host);
    std::string stem = name, ext;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        stem = name.substr(0, dot);
        ext = name.substr(dot);
    }
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string info = "[Trash Info]\nPath=" + FileOpPercentEncode(host) + "\nDeletionDate=" + date + "\n";
    // A name already taken gets a number before its extension: "a.txt", then "a.2.txt", then
    // "a.3.txt". O_EXCL makes creating the info file the claim, so two processes trashing the same
    // name cannot both get it.
    for (int n = 1; n < 100000; ++n) {
        const std::string trashName = n == 1 ? name : stem + "." + std::to_string(n) + ext;
        const std::string infoPath = trash + "/info/" + trashName + ".trashinfo";
        const int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            SetLastError(ERROR_ACCESS_DENIED);
            FileOpFailCall(run, "move to the trash", host);
            return;
        }
        // A short write counts as a failure, and so does a failing close, which can report a
        // delayed write error. The entry stays in place unless its info, needed to restore it, was
        // written.
        const bool written = write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
        const bool closed = close(fd) == 0;
        const std::string filesPath = trash + "/files/" + trashName;
        struct stat st;
        if (lstat(filesPath.c_str(), &st) == 0) { // a stray entry without info: take the next name
            unlink(infoPath.c_str());
            continue;
        }
        const std::string from = FileOpWindows(host), to = FileOpWindows(filesPath);
        if (!written || !closed || from.empty() || to.empty() || !lwplatform::MoveHostEntry(host, filesPath, 0)) {
            if (!written || !closed)
                SetLastError(ERROR_WRITE_FAULT);
            // The claimed info file is withdrawn, so the trash does not list an entry that never
            // arrived.
            unlink(infoPath.c_str());
            FileOpFailCall(run, "move to the trash", host);
        }
        return;
    }
}

std::vector<std::string> FileOpSplitList(LPCSTR list)
{
    std::vector<std::string> out;
    if (!list)
        return out;
    // The list is a run of null-terminated strings closed by an empty one: "a\0b\0\0" gives "a"
    // and "b". The caller must supply the second null, or reading runs past the end.
    for (const char* p = list; *p; p += std::char_traits<char>::length(p) + 1)
        out.emplace_back(p);
    return out;
}

bool FileOpInside(const std::string& inner, const std::string& outer)
{
    // The character after the prefix must be a slash, so "/a/bc" is not inside "/a/b" while
    // "/a/b/c" is. The root has no further slash to look for and contains every absolute path.
    return inner == outer || (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                              (outer == "/" || inner[outer.size()] == '/'));
}

} // namespace

// Returns 0 or the first error code. A cancelled operation also returns 0, so callers must look at
// fAnyOperationsAborted to tell it from a finished one.
int SHFileOperationA(LPSHFILEOPSTRUCTA operation)
{
    if (!operation)
        return ERROR_INVALID_PARAMETER;
    operation->fAnyOperationsAborted = FALSE;
    const UINT func = operation->wFunc;
    if (func != FO_COPY && func != FO_MOVE && func != FO_DELETE)
        return ERROR_INVALID_PARAMETER;
    FileOpRun run;
    run.owner = operation->hwnd;
    run.flags = operation->fFlags;

    // Sources: normalised, resolved the way the file layer finds names.
    std::vector<std::string> sources;
    for (const std::string& path : FileOpSplitList(operation->pFrom)) {
        const lwplatform::ResolvedPath resolved = lwplatform::ResolvePath(lwplatform::NormalizeWindowsPath(path));
        struct stat st;
        // One source that cannot be found fails the whole request here, before anything has been
        // copied, moved or trashed.
        if (!resolved.ok() || lstat(resolved.host.c_str(), &st) != 0) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            FileOpFailCall(run, func == FO_DELETE ? "delete" : func == FO_MOVE ? "move" : "copy", path);
            return run.error;
        }
        sources.push_back(resolved.host);
    }
    if (sources.empty())
        return ERROR_INVALID_PARAMETER;

    if (func == FO_DELETE) {
        std::vector<std::string> shown;
        for (const std::string& s : sources)
            shown.push_back(FileOpWindows(s));
        const lwplatform::FileOperationAnswer answer =
            FileOpAsk(run, lwplatform::FileOperationQuestionKind::Delete, shown, {});
        if (answer == lwplatform::FileOperationAnswer::Cancel || answer == lwplatform::FileOperationAnswer::No) {
            operation->fAnyOperationsAborted = TRUE;
            return 0;
        }
        for (const std::string& s : sources) {
            if (FileOpStop(run))
                break;
            FileOpTrash(run, s);
        }
        operation->fAnyOperationsAborted = run.aborted ? TRUE : FALSE;
        return run.error;
    }

    const std::vector<std::string> targets = FileOpSplitList(operation->pTo);
    // Only the first target path is used, and it must be an existing folder; each source keeps its
    // own name inside it.
    const lwplatform::ResolvedPath dest =
        lwplatform::ResolvePath(lwplatform::NormalizeWindowsPath(targets.empty() ? std::string() : targets.front()));
    struct stat destStat;
    if (!dest.ok() || lstat(dest.host.c_str(), &destStat) != 0 || !S_ISDIR(destStat.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        FileOpFailCall(run, func == FO_MOVE ? "move to" : "copy to", dest.ok() ? dest.host : std::string());
        return run.error;
    }
    std::error_code ec;
    // Links are resolved on both sides of the containment test below, so a destination reached
    // through a link into the source folder is recognised too.
    const std::string destReal = fs::weakly_canonical(dest.host, ec).string();
    // Sources moved to another file system whose copies are complete (and whether each is a tree).
    std::vector<std::pair<std::string, bool>> copiedAway;

    for (const std::string& source : sources) {
        if (FileOpStop(run))
            break;
        struct stat src;
        if (lstat(source.c_str(), &src) != 0) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            FileOpFailCall(run, "copy", source);
            break;
        }
        const bool isFolder = S_ISDIR(src.st_mode);
        if (isFolder) {
            const std::string sourceReal = fs::weakly_canonical(source, ec).string();
            // Copying "/a/b" into "/a/b/c" would keep finding its own output, and a move would put
            // a folder inside itself. The same folder as source and destination is refused as
            // well.
            if (!ec && FileOpInside(destReal, sourceReal)) {
                FileOpFail(run, ERROR_INVALID_PARAMETER,
                           FileOpCannot(func == FO_MOVE ? "move" : "copy", FileOpShown(source)) +
                               FileOpText(": the destination folder is the same as or inside the source folder.",
                                          ": de doelmap is de bronmap zelf of ligt erin."));
                break;
            }
        }
        std::string target = FileOpTargetIn(run, dest.host, FileOpNameOf(source));
        struct stat dst;
        // Compares device and inode instead of names, so a case variant or another hard link to
        // the same file is also recognised.
        const bool same = lstat(target.c_str(), &dst) == 0 && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino;
        if (same) {
            if (func == FO_MOVE) {
                FileOpFail(run, ERROR_INVALID_PARAMETER,
                           FileOpCannot("move", FileOpShown(source)) +
                               FileOpText(": the source and destination file names are the same.",
                                          ": de bron- en doelbestandsnaam zijn gelijk."));
                break;
            }
            // Copying into the source's own folder makes a duplicate, "a.txt" to "a (2).txt",
            // where the plain target would be the source itself.
            target = FileOpUniqueName(dest.host, FileOpNameOf(source), isFolder);
        }
        // Reset for each source, so that a file refused in one source does not keep the next one
        // from being removed after its copy.
        run.complete = true;
        if (func == FO_COPY) {
            FileOpCopyEntry(run, source, target);
        } else if (src.st_dev == destStat.st_dev) {
            FileOpMoveEntry(run, source, target);
        } else {
            // Another file system: a copy, and the source goes only when all of it arrived and is
            // on the disk (one flush for all of them, below).
            FileOpCopyEntry(run, source, target);
            // A source with any skipped, refused or failed entry is not listed, so it stays whole
            // even though part of it was already copied.
            if (run.complete && !FileOpStop(run))
                copiedAway.emplace_back(source, isFolder && !S_ISLNK(src.st_mode));
        }
    }
    // A copy leaves its sources, so nothing is lost when its copies reach the disk later (as the
    // system's own copy does it); copies whose sources are removed are flushed first.
    if (!copiedAway.empty() && FileOpFlush(run, dest.host)) {
        for (const auto& [source, isTree] : copiedAway) {
            // Sources copied in full are removed even when a later one stopped the run. A failed
            // removal does not end this loop either, as the remaining copies are just as complete.
            if (!(isTree ? FileOpRemoveTree(source) : unlink(source.c_str()) == 0)) {
                SetLastError(ERROR_ACCESS_DENIED);
                FileOpFailCall(run, "remove", source);
            }
        }
    }
    operation->fAnyOperationsAborted = run.aborted ? TRUE : FALSE;
    return run.error;
}

namespace lwplatform {

// Returns the previous hook so that a caller can put it back afterwards. An empty hook restores
// the message boxes.
FileOperationQuestionHandler SetFileOperationQuestionHook(FileOperationQuestionHandler hook)
{
    std::lock_guard<std::mutex> lock(g_fileOpQuestionMutex);
    FileOperationQuestionHandler previous = std::move(g_fileOpQuestionHook);
    g_fileOpQuestionHook = std::move(hook);
    return previous;
}

std::string TrashFolderFor(const std::string& hostPath)
{
    struct stat st;
    // lstat takes the file system holding the entry itself, so a link is trashed where it lies and
    // not where it points.
    if (lstat(hostPath.c_str(), &st) != 0)
        return {};
    std::string dataHome;
    // A relative XDG_DATA_HOME is ignored in favour of the home folder, as it would depend on the
    // current folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        dataHome = xdg;
    else if (const std::string home = HostHomeFolder(); !home.empty())
        dataHome = home + "/.local/share";
    std::string trash;
    struct stat homeStat;
    if (!dataHome.empty()) {
        std::error_code ec;
        fs::create_directories(dataHome, ec);
        // The home trash is used only for entries on the same device, since trashing must be a
        // plain rename. Otherwise trash stays empty and the file system's top folder is used.
        if (stat(dataHome.c_str(), &homeStat) == 0 && homeStat.st_dev == st.st_dev)
            trash = dataHome + "/Trash";
    }
    if (trash.empty()) {
        // The top folder of the path's file system.
        std::string top = FileOpParentOf(hostPath);
        // Climbs while the parent is on the same device. For "/mnt/usb/a/b.txt" with a volume
        // mounted at "/mnt/usb", top goes from "/mnt/usb/a" to "/mnt/usb" and stops there, as
        // "/mnt" is on another device. User 1000 then gets "/mnt/usb/.Trash-1000".
        for (;;) {
            const std::string up = FileOpParentOf(top);
            struct stat upStat;
            if (top == "/" || stat(up.c_str(), &upStat) != 0 || upStat.st_dev != st.st_dev)
                break;
            top = up;
        }
        trash = FileOpJoin(top, ".Trash-" + std::to_string(getuid()));
        if (!FileOpMakeFolder(trash, 0700))
            return {};
        struct stat own;
        // FileOpMakeFolder accepts a folder that was already there, so its owner is checked too: a
        // trash folder belonging to another user is not used, and trashing then fails.
        if (lstat(trash.c_str(), &own) != 0 || !S_ISDIR(own.st_mode) || own.st_uid != getuid())
            return {};
    } else if (!FileOpMakeFolder(trash, 0700)) {
        return {};
    }
    if (!FileOpMakeFolder(trash + "/files", 0700) || !FileOpMakeFolder(trash + "/info", 0700))
        return {};
    return trash;
}

} // namespace lwplatform
