// The image browser's commands on files: copy, move and delete through the shell's file operation
// with the descriptions kept in step, the clipboard, drag and drop between the list and the folder
// tree, opening, printing, the slideshow, the search, descriptions, lossless JPEG transforms and
// the album tree's own commands.
#include "browser/Album.h"
#include "browser/AlbumTree.h"
#include "browser/BatchRenaming.h"
#include "browser/BrowserFolders.h"
#include "browser/BrowserHost.h"
#include "browser/FileListView.h"
#include "browser/ImageBrowser.h"
#include "browser/ImageSelector.h"
#include "controls/DescriptionDialog.h"
#include "imageio/DescriptION.h"
#include "imageio/JpegMemory.h"
#include "kit/KitMessageBox.h"
#include "kit/TDirTree.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GTmpWaitCursor.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Printers.h"
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinShellDialog.h"
#include "platform/win32/WinShellFolder.h"
#include "platform/win32/WinShellItems.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr int kBrowserCmdJpegFailedText = 59883;
// The question before pictures leave an album: its title, the text for one picture (its name) and
// for several (their number).
constexpr int kBrowserCmdAlbumDeleteTitle = 51940;
constexpr int kBrowserCmdAlbumDeleteOne = 51941;
constexpr int kBrowserCmdAlbumDeleteMany = 51942;

// Adds the closing backslash that folder paths need before a file name is appended. An empty path
// stays empty, so that "no folder" does not turn into a lone backslash; "C:\Pics" becomes
// "C:\Pics\".
std::string BrowserCmdTrailing(const std::string& path)
{
    return path.empty() || path.back() == '\\' ? path : path + '\\';
}

// Decides by the extension alone, whatever its case, and does not look at the disk. In the album
// tree this is what tells an album from a folder.
bool BrowserCmdIsAlbumPath(const std::string& path)
{
    const std::size_t slash = path.find_last_of('\\');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last backslash belongs to a folder name: "C:\old.vml\list" has its dot at 6
    // and its last backslash at 10, so it has no extension and is no album.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string ext = path.substr(dot);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".vml";
}

// Gives the item's full path through its descriptor's absolute ID list, or an empty string when
// the item has no descriptor. Callers test for empty before they hand the path to the shell or the
// disk.
std::string BrowserCmdPathOf(const TListItem* item)
{
    const FileDescBase* desc = TFileListView::DescOf(item);
    return desc ? lwplatform::PathOfIdList(desc->GetAbsoluteList()) : std::string();
}

// Builds the form that DoFileOperation expects: "C:\a" and "C:\b" become "C:\a", NUL, "C:\b", NUL,
// NUL. The last NUL ends the whole list; without it the shell would read on past the paths. No
// paths at all give a single NUL.
std::string BrowserCmdPathList(const std::vector<std::string>& paths)
{
    std::string list;
    for (const std::string& p : paths) {
        list += p;
        list += '\0';
    }
    list += '\0';
    return list;
}

// The reverse of BrowserCmdPathList. It stops at the first empty entry, which is the closing NUL,
// so "C:\a", NUL, "C:\b", NUL, NUL gives back two paths.
std::vector<std::string> BrowserCmdSplitList(const std::string& list)
{
    std::vector<std::string> out;
    for (std::size_t at = 0; at < list.size() && list[at] != '\0';) {
        const std::size_t end = list.find('\0', at);
        out.push_back(list.substr(at, end - at));
        // A last path without its NUL is still taken: find then gives npos, substr takes the rest,
        // and the position jumps to the end to stop the loop.
        at = end == std::string::npos ? list.size() : end + 1;
    }
    return out;
}

bool BrowserCmdExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool BrowserCmdIsFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // The failure value has every bit set, the directory bit among them, so it must be ruled out
    // first or a path that does not exist would count as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Closing backslashes are dropped first, so a folder path gives its own name: "C:\Pics\2020\"
// gives "2020". DoFileOperation relies on this when a whole folder is copied or moved.
std::string BrowserCmdFileName(const std::string& path)
{
    std::string p = path;
    while (!p.empty() && p.back() == '\\')
        p.pop_back();
    const std::size_t slash = p.find_last_of('\\');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The host device of a Windows path (or of its nearest existing parent); 0 when none.
unsigned long long BrowserCmdDevice(std::string path)
{
    // Each round tests the path and then cuts it to its parent, which keeps its closing backslash.
    // "D:\a\b\c.jpg" is tried whole, then "D:\a\b\", then "D:\a\". The climb ends once the parent
    // is a bare drive such as "D:\", three characters long; a drive root is tested only when it is
    // the path passed in.
    while (!path.empty()) {
        const std::string host = lwplatform::ToHostPath(path);
        struct stat st;
        // One is added so that a device numbered 0 still differs from the 0 that means no device
        // was found.
        if (!host.empty() && stat(host.c_str(), &st) == 0)
            return static_cast<unsigned long long>(st.st_dev) + 1;
        while (!path.empty() && path.back() == '\\')
            path.pop_back();
        const std::size_t slash = path.find_last_of('\\');
        if (slash == std::string::npos)
            break;
        path.resize(slash + 1);
        if (path.size() <= 3)
            break;
    }
    return 0;
}

// Chooses between move and copy for a drop. Two paths whose device is unknown do not count as the
// same drive, so a doubtful case becomes a copy and the source files stay where they are.
bool BrowserCmdSameDrive(const std::string& a, const std::string& b)
{
    const unsigned long long x = BrowserCmdDevice(a);
    return x != 0 && x == BrowserCmdDevice(b);
}

// Compares the full 64-bit last write times of two files; a file that cannot be found makes them
// unequal. DoFileOperation uses it to recognise a finished copy, since a shell copy keeps the last
// write time of its source.
bool BrowserCmdLastWriteEqual(const std::string& a, const std::string& b)
{
    WIN32_FIND_DATAA fa{}, fb{};
    HANDLE ha = FindFirstFileA(a.c_str(), &fa);
    if (ha == INVALID_HANDLE_VALUE)
        return false;
    FindClose(ha);
    HANDLE hb = FindFirstFileA(b.c_str(), &fb);
    if (hb == INVALID_HANDLE_VALUE)
        return false;
    FindClose(hb);
    return fa.ftLastWriteTime.dwLowDateTime == fb.ftLastWriteTime.dwLowDateTime &&
           fa.ftLastWriteTime.dwHighDateTime == fb.ftLastWriteTime.dwHighDateTime;
}

// The code points of UTF-8 text (a broken sequence gives U+FFFD).
std::u32string BrowserCmdWide(const std::string& text)
{
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes follow: below 0x80 none, 110xxxxx one, 1110xxxx two,
        // 11110xxx three. Anything else, such as a stray continuation byte, gives -1 and counts as
        // broken.
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // True for a bad lead byte and for a sequence that the end of the text cuts short, so the
        // inner loop below cannot read beyond the string. For plain ASCII the bound is one higher,
        // which lets the last character through.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
            if (extra != 0) {
                out += U'\uFFFD';
                ++i;
                continue;
            }
        }
        // The mask keeps only the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two
        // or three following bytes. For example C3 A4 gives 3, then (3 << 6) | 0x24 = 0xE4.
        char32_t code = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        out += ok ? code : U'\uFFFD';
        // After a broken sequence only the lead byte is skipped, so the byte that broke it is read
        // again as a possible start. "C3 41" therefore gives U+FFFD followed by "A".
        i += ok ? static_cast<std::size_t>(extra) + 1 : 1;
    }
    return out;
}

void BrowserCmdWarn(int id)
{
    ShowMessageBox(LoadGStr(id), kMsgButtonsOk, kMsgIconWarning, false);
}

// Asks whether the items leave the album, saying that their files stay; true for Yes.
bool BrowserCmdAskAlbumRemoval(HWND owner, const std::vector<TListItem*>& items)
{
    // One item is asked for by its display name, several by their number. An item without a
    // descriptor leaves the name empty but the question is still put.
    GString text;
    if (items.size() == 1) {
        const FileDescBase* desc = TFileListView::DescOf(items.front());
        const GString name = desc ? GString(desc->GetDisplayName().c_str()) : GString();
        text = LoadGStr(kBrowserCmdAlbumDeleteOne).Replace("%s", name);
    } else {
        text = LoadGStr(kBrowserCmdAlbumDeleteMany).Replace("%d", std::to_string(items.size()).c_str());
    }
    return MessageBoxA(owner, text.c_str(), LoadGStr(kBrowserCmdAlbumDeleteTitle).c_str(),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

} // namespace

// Joins two sources: the list knows what is selected, m_selectionOrder knows in which order it
// happened. With A, C and D selected and a remembered order of C, A, the result is C, A, D.
// Commands that number, print or show pictures depend on this order.
std::vector<TListItem*> TImageBrowser::SelectedItems() const
{
    // Walks the list from the top, so these items are in list order. Only they are handed out; the
    // remembered pointers are merely compared with them, because such an item may have been
    // deleted since.
    std::vector<TListItem*> listed;
    for (TListItem* item = m_fileViewer->GetNextItem(nullptr, sdAll, isSelected); item;
         item = m_fileViewer->GetNextItem(item, sdAll, isSelected))
        listed.push_back(item);
    std::vector<TListItem*> ordered;
    // An item remembered twice is taken once, at its first place in the order.
    for (const TListItem* seen : m_selectionOrder)
        for (TListItem* item : listed)
            if (item == seen && std::find(ordered.begin(), ordered.end(), item) == ordered.end())
                ordered.push_back(item);
    for (TListItem* item : listed)
        if (std::find(ordered.begin(), ordered.end(), item) == ordered.end())
            ordered.push_back(item);
    // Forget what is no longer selected.
    m_selectionOrder.assign(ordered.begin(), ordered.end());
    // The order kept for next time is now exactly this result, and this is why the member is
    // mutable although the method is const.
    return ordered;
}

// Items without a path are left out, so the result can be shorter than SelectedItems and the two
// must not be matched by index.
std::vector<std::string> TImageBrowser::SelectedPaths() const
{
    std::vector<std::string> paths;
    for (TListItem* item : SelectedItems()) {
        const std::string path = BrowserCmdPathOf(item);
        if (!path.empty())
            paths.push_back(path);
    }
    return paths;
}

// ---- File operations ------------------------------------------------------------------------------

int TImageBrowser::DoFileOperation(const std::string& pathList, const std::string& destination, UINT operation)
{
    // The explicit NUL together with the one c_str adds gives the double ending that the shell
    // requires of pTo. The string must live until the shell call returns, as the structure holds
    // only a pointer to it.
    const std::string to = destination + '\0';
    // The structure is a member because AnyOperationsAborted reads its abort flag after this
    // method has returned. Clearing it here keeps the flag of an earlier operation from being
    // taken for this one's.
    m_fileOp = SHFILEOPSTRUCTA{};
    m_fileOp.hwnd = Handle();
    m_fileOp.wFunc = operation;
    m_fileOp.pFrom = pathList.c_str();
    m_fileOp.pTo = to.c_str();
    // Only a delete asks for undo, which sends the files to the recycle bin where the shell can do
    // so. No flag silences the shell, so it shows its own questions and progress.
    m_fileOp.fFlags = operation == FO_DELETE ? FOF_ALLOWUNDO : 0;
    m_fileOp.lpszProgressTitle = "";
    int result = 0;
    {
        GTmpWaitCursor wait;
        result = SHFileOperationA(&m_fileOp);
        // Both pointers refer to strings that belong to this call or its caller, so they are
        // dropped before the structure outlives them.
        m_fileOp.pFrom = nullptr;
        m_fileOp.pTo = nullptr;

        // Descriptions follow the files that really moved, arrived or went.
        bool writeFailed = false;
        const std::string folder = BrowserCmdTrailing(destination);
        // The shell's result covers the whole list, while the user may have skipped single files.
        // So each path is checked on the disk, even when the result is an error, and only what
        // really happened changes the descriptions.
        for (const std::string& path : BrowserCmdSplitList(pathList)) {
            // Where the file should have landed: "C:\a\x.jpg" moved to "D:\b" gives "D:\b\x.jpg".
            // For a delete the destination is empty and this value is not used.
            const std::string target = folder + BrowserCmdFileName(path);
            if (operation == FO_DELETE) {
                // The entry goes only when the file is gone and had a description. Testing for a
                // description first keeps files without one from being reported as a failed write.
                if (!BrowserCmdExists(path) && !m_descriptions->GetDescription(path.c_str()).IsEmpty() &&
                    !m_descriptions->DeleteEntry(path.c_str()))
                    writeFailed = true;
            } else if (operation == FO_MOVE) {
                // A move counts only when the target is there and the source is gone. The target
                // alone proves nothing, since a file of that name may have been there before and
                // the user may have refused to replace it.
                if (BrowserCmdExists(target) && !BrowserCmdExists(path) &&
                    !m_descriptions->GetDescription(path.c_str()).IsEmpty() &&
                    !m_descriptions->MoveEntry(path.c_str(), target.c_str()))
                    writeFailed = true;
            } else if (operation == FO_COPY) {
                // After a copy the source still exists, so equal write times must show that the
                // target is the copy and not an older file the user chose to keep. Otherwise that
                // file would get a description that is not its own.
                if (BrowserCmdExists(target) && BrowserCmdLastWriteEqual(path, target)) {
                    const AnsiString text = m_descriptions->GetDescription(path.c_str());
                    if (!text.IsEmpty() && !m_descriptions->SetDescription(target.c_str(), text))
                        writeFailed = true;
                }
            }
        }
        // Failures are gathered into a flag so that a long list leads to one message and not to
        // one for each file.
        if (writeFailed)
            ShowMessageBox(LoadGStr(49493), kMsgButtonsOk, kMsgIconError, false);

        // Files that moved away leave the folder's list at once, wherever the tree goes next.
        if (operation == FO_MOVE && !AlbumMode()) {
            // The items are collected first and deleted afterwards, because deleting while
            // counting up would shift the following items and skip some. Callers must not use list
            // items they fetched before a move, as this may have deleted them.
            std::vector<TListItem*> gone;
            for (int i = 0; i < m_fileViewer->Items()->Count(); ++i) {
                TListItem* item = m_fileViewer->Items()->Item(i);
                const std::string path = BrowserCmdPathOf(item);
                if (!path.empty() && !BrowserCmdExists(path))
                    gone.push_back(item);
            }
            if (!gone.empty()) {
                m_fileViewer->BeginUpdate();
                for (TListItem* item : gone)
                    m_fileViewer->DeleteItem(item);
                m_fileViewer->EndUpdate();
                // Called directly so that the status bar and command states match the shortened
                // list.
                FileViewerChange(m_fileViewer, nullptr, ctState);
            }
        }

        // Back to an existing folder.
        TDirTree* tree = AlbumMode() ? static_cast<TDirTree*>(m_albumTree) : m_dirTree;
        // The folder shown may itself have been moved or deleted. The loop selects parent after
        // parent until one exists on the disk: with "C:\a\b" and "C:\a" gone it ends at "C:\". An
        // empty path means nothing was shown yet and there is nothing to correct.
        if (!tree->GetSelectedPath().empty()) {
            // The bound of 256 steps is a stop against going round for ever, should the tree keep
            // reporting folders that do not exist.
            for (int guard = 0; guard < 256; ++guard) {
                const std::string selected = tree->GetSelectedPath();
                if (BrowserCmdIsFolder(selected))
                    break;
                // A path without a selected node cannot be followed upwards. It is cleared, and
                // the loop ends just below because there is still no node.
                if (!tree->Selected())
                    tree->SetSelectedPath(std::string());
                TTreeNode* node = tree->Selected();
                if (!node)
                    break;
                TTreeNode* parent = node->Parent();
                const std::string parentPath = parent ? tree->GetNodePath(parent) : std::string();
                if (parentPath.empty())
                    break;
                tree->SelectPath(parentPath);
                // When the tree did not take the parent, another round would only repeat the same
                // step.
                if (tree->GetSelectedPath() == selected)
                    break;
            }
        }
    }
    return result;
}

namespace {

// The settings key of the folder last chosen for a copy or move.
constexpr const char* kBrowserCmdCopyMoveKey = "ImgBrowserCopyMoveDir";

} // namespace

// The dialog starts in the folder remembered in the settings, and copy and move share that one
// entry. A cancelled dialog returns an empty string and leaves the remembered folder as it was.
std::string TImageBrowser::ChooseCopyMoveFolder(int titleId)
{
    const std::string start =
        BrowserChooserStart(m_host, BrowserReadSetting(m_host, "RecentFiles", kBrowserCmdCopyMoveKey));
    const std::string destination = BrowserChooseFolder(Handle(), LoadGStr(titleId).c_str(), start);
    if (!destination.empty())
        BrowserWriteSetting(m_host, "RecentFiles", kBrowserCmdCopyMoveKey, destination);
    return destination;
}

// Also works in album mode, where the files behind the entries are copied. The paths are fetched
// before the dialog opens, so the copy covers what was selected when the command was given.
// Afterwards the folder tree goes to the destination.
void TImageBrowser::CopyToItemClick(TObject*)
{
    const std::vector<std::string> paths = SelectedPaths();
    if (paths.empty())
        return;
    const std::string destination = ChooseCopyMoveFolder(49656);
    if (destination.empty())
        return;
    DoFileOperation(BrowserCmdPathList(paths), destination, FO_COPY);
    m_dirTree->SetDirectory(destination);
}

// Does nothing in album mode. Otherwise DoFileOperation takes the moved files out of the list and
// the tree then selects the destination.
void TImageBrowser::MoveToItemClick(TObject*)
{
    if (AlbumMode())
        return;
    const std::vector<std::string> paths = SelectedPaths();
    if (paths.empty())
        return;
    const std::string destination = ChooseCopyMoveFolder(50138);
    if (destination.empty())
        return;
    DoFileOperation(BrowserCmdPathList(paths), destination, FO_MOVE);
    m_dirTree->SelectPath(destination);
}

// Acts in two quite different ways: album mode only takes entries out of the album after a
// question, folder mode deletes the files through the shell. Both end by refreshing the status bar
// and command states.
void TImageBrowser::DeleteItemClick(TObject*)
{
    if (!m_fileViewer->Selected())
        return;
    std::vector<TListItem*> items;
    for (TListItem* item : SelectedItems())
        items.push_back(item);
    if (AlbumMode()) {
        // Only the album changes, once the user said so; the files stay. The album is written at
        // once.
        if (items.empty() || !BrowserCmdAskAlbumRemoval(Handle(), items))
            return;
        m_fileViewer->BeginUpdate();
        for (TListItem* item : items)
            m_fileViewer->RemoveItem(item);
        m_fileViewer->EndUpdate();
        SaveAlbum();
        FileViewerChange(m_fileViewer, nullptr, ctState);
        return;
    }
    const std::vector<std::string> paths = SelectedPaths();
    if (paths.empty())
        return;
    // The items leave the list only when the shell reports success and the user aborted nothing.
    // After a partial delete they all stay listed, even those whose files are gone, until the list
    // is read again.
    if (DoFileOperation(BrowserCmdPathList(paths), std::string(), FO_DELETE) == 0 && !AnyOperationsAborted()) {
        for (TListItem* item : items) {
            m_fileViewer->BeginUpdate();
            m_fileViewer->DeleteItem(item);
            m_fileViewer->EndUpdate();
        }
    }
    FileViewerChange(m_fileViewer, nullptr, ctState);
}

// The modifier keys are not looked at, so Shift with Delete does the same as Delete alone. F2 goes
// through RenameItemClick and so opens the batch dialog when several items are selected.
void TImageBrowser::FileViewerKeyDown(TObject*, WORD& key, TShiftState)
{
    if (key == VK_DELETE)
        DeleteItemClick(nullptr);
    else if (key == VK_RETURN)
        OpenSelected();
    else if (key == VK_F2)
        RenameItemClick(nullptr);
}

// ---- Clipboard ------------------------------------------------------------------------------------

void TImageBrowser::ClipboardCopyItemClick(TObject*)
{
    const std::vector<std::string> paths = SelectedPaths();
    if (paths.empty())
        return;
    // Room for the header, each path with its NUL and one more NUL for the end of the list. Paths
    // of 10 and 12 characters need the header plus 11 + 13 + 1 = 25 bytes.
    std::size_t bytes = sizeof(DROPFILES) + 1;
    for (const std::string& p : paths)
        bytes += p.size() + 1;
    // The clipboard accepts only movable global memory. The zero fill supplies the closing NUL,
    // which the copy loop below does not write.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, bytes);
    if (!block)
        return;
    auto* header = static_cast<DROPFILES*>(GlobalLock(block));
    if (!header) {
        GlobalFree(block);
        return;
    }
    // The paths start right behind the header, and pFiles tells the reader that offset. They are
    // single-byte strings, so fWide must be FALSE.
    header->pFiles = sizeof(DROPFILES);
    header->pt = POINT{0, 0};
    header->fNC = FALSE;
    header->fWide = FALSE;
    char* at = reinterpret_cast<char*>(header) + sizeof(DROPFILES);
    for (const std::string& p : paths) {
        std::memcpy(at, p.c_str(), p.size() + 1);
        at += p.size() + 1;
    }
    GlobalUnlock(block);
    if (!OpenClipboard(Handle())) {
        // Nothing is placed: the block is ours to free.
        GlobalFree(block);
        return;
    }
    EmptyClipboard();
    // Once SetClipboardData succeeds the block belongs to the system and must not be freed or
    // changed here. Only after a failure is it still ours to free.
    if (!SetClipboardData(CF_HDROP, block))
        GlobalFree(block);
    CloseClipboard();
}

// Pastes files that this or another program placed on the clipboard. In album mode they become
// entries of the selected album and are not copied; in folder mode they are copied into a folder.
void TImageBrowser::ClipboardInsertItemClick(TObject*)
{
    if (!IsClipboardFormatAvailable(CF_HDROP) || !OpenClipboard(Handle()))
        return;
    std::vector<std::string> files;
    if (HANDLE data = GetClipboardData(CF_HDROP)) {
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        const UINT count = DragQueryFileA(static_cast<HDROP>(data), 0xFFFFFFFFu, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            char name[MAX_PATH * 4] = {};
            if (DragQueryFileA(static_cast<HDROP>(data), i, name, sizeof name))
                files.emplace_back(name);
        }
    }
    // The names are copied out and the clipboard closed before any work starts, because no other
    // program can open it while the shell's dialogs or a message are on screen.
    CloseClipboard();
    if (files.empty())
        return;
    if (AlbumMode()) {
        // A folder in the album tree can be selected too, and it has no album file that could take
        // the entries.
        if (!BrowserCmdIsAlbumPath(m_albumTree->GetSelectedPath()))
            return;
        bool refused = false;
        m_fileViewer->BeginUpdate();
        // A refused file does not stop the others. One warning follows at the end, after the
        // accepted ones have been saved.
        for (const std::string& f : files)
            if (!m_fileViewer->AddPictureFile(f))
                refused = true;
        m_fileViewer->StartThumbnails();
        m_fileViewer->EndUpdate();
        SaveAlbum();
        if (refused)
            BrowserCmdWarn(49605);
        FileViewerChange(m_fileViewer, nullptr, ctState);
        return;
    }
    // The files go into the folder listed, unless the selected item is itself a folder, which then
    // receives them. The source files always stay, as this is a copy even if they were cut
    // elsewhere.
    std::string destination = m_fileViewer->Path();
    if (TListItem* item = m_fileViewer->Selected()) {
        const FileDescBase* desc = TFileListView::DescOf(item);
        if (desc && desc->IsFolder())
            destination = BrowserCmdPathOf(item);
    }
    DoFileOperation(BrowserCmdPathList(files), BrowserCmdTrailing(destination), FO_COPY);
    UpdateItemClick(nullptr);
}

// ---- Drag and drop --------------------------------------------------------------------------------

namespace {

bool BrowserCmdAcceptedSource(TObject* source)
{
    if (!source)
        return false;
    // Compares the exact class name that the source reports, so a control derived from one of
    // these two but reporting a name of its own is not accepted.
    const AnsiString name = source->ClassName();
    return name == "TFileListView" || name == "TDirTree";
}

} // namespace

int TImageBrowser::DropListSelection(const std::string& destination)
{
    const std::vector<std::string> paths = SelectedPaths();
    if (paths.empty())
        return 0;
    // The first path decides for the whole selection. That suits a folder's list, whose files
    // share a drive; in an album with pictures from several drives the others follow the first.
    const UINT op = BrowserCmdSameDrive(destination, paths.front()) ? FO_MOVE : FO_COPY;
    return DoFileOperation(BrowserCmdPathList(paths), destination, op);
}

// Takes the folder selected in the tree as what is being dragged. Without a selected node or a
// path for it nothing happens and the result is 0, the same as for success.
int TImageBrowser::DropTreeFolder(const std::string& destination)
{
    TTreeNode* node = m_dirTree->Selected();
    const std::string path = node ? m_dirTree->GetNodePath(node) : std::string();
    if (path.empty())
        return 0;
    const UINT op = BrowserCmdSameDrive(destination, path) ? FO_MOVE : FO_COPY;
    return DoFileOperation(BrowserCmdPathList({path}), destination, op);
}

void TImageBrowser::FileViewerDragOver(TObject*, TObject* source, int x, int y, TDragState, bool& accept)
{
    accept = false;
    if (!BrowserCmdAcceptedSource(source))
        return;
    const FileDescBase* desc = TFileListView::DescOf(m_fileViewer->GetItemAt(x, y));
    // Only a folder in the list can take a drop; files and the empty area refuse it.
    accept = desc && desc->IsFolder();
}

void TImageBrowser::FileViewerDragDrop(TObject*, TObject* source, int x, int y)
{
    TListItem* item = m_fileViewer->GetItemAt(x, y);
    const FileDescBase* desc = TFileListView::DescOf(item);
    // Checked again at the drop, as this method does not rely on the drag-over answer given
    // before.
    if (!desc || !desc->IsFolder() || !BrowserCmdAcceptedSource(source))
        return;
    // Taken as text before the operation, because a move can delete list items and the item and
    // its descriptor must not be used after it.
    const std::string destination = BrowserCmdTrailing(BrowserCmdPathOf(item));
    if (source->ClassName() == "TFileListView")
        DropListSelection(destination);
    else
        DropTreeFolder(destination);
    // Folders may have been among what was dropped, so both the folder they left and the one they
    // entered get their child nodes read again. Either node can be absent from the tree and is
    // then skipped.
    if (TTreeNode* selected = m_dirTree->Selected())
        m_dirTree->RefreshChildren(selected);
    if (TTreeNode* target = m_dirTree->FindNode(destination))
        m_dirTree->RefreshChildren(target);
    m_fileViewer->SetPath(m_dirTree->GetSelectedPath());
    FileViewerChange(m_fileViewer, nullptr, ctState);
}

void TImageBrowser::DirTreeDragOver(TObject*, TObject* source, int, int, TDragState, bool& accept)
{
    accept = false;
    if (!BrowserCmdAcceptedSource(source))
        return;
    // Uses the node the tree marks as the drop target and not the mouse position passed in.
    TTreeNode* target = m_dirTree->DropTarget();
    const std::string path = target ? m_dirTree->GetNodePath(target) : std::string();
    accept = target && !path.empty();
    TTreeNode* selected = m_dirTree->Selected();
    // Refuses a drop on the selected folder, which would put its files or the folder itself where
    // they already are. Without a selected folder that has a path there is no source to drag from.
    if (target == selected || !selected || m_dirTree->GetNodePath(selected).empty())
        accept = false;
    // The target's path is shown while dragging even when the drop is refused. FileViewerChange
    // puts the usual text back after a drop.
    StatusBar->Panels()->Items(0)->SetText(lwplatform::DisplayPath(path).c_str());
}

void TImageBrowser::DirTreeDragDrop(TObject*, TObject* source, int, int)
{
    if (!BrowserCmdAcceptedSource(source))
        return;
    TTreeNode* target = m_dirTree->DropTarget();
    const std::string path = target ? m_dirTree->GetNodePath(target) : std::string();
    if (path.empty())
        return;
    const std::string destination = BrowserCmdTrailing(path);
    if (source->ClassName() == "TFileListView")
        DropListSelection(destination);
    else
        DropTreeFolder(destination);
    if (TTreeNode* selected = m_dirTree->Selected())
        m_dirTree->RefreshChildren(selected);
    if (TTreeNode* node = m_dirTree->FindNode(destination))
        m_dirTree->RefreshChildren(node);
    m_fileViewer->SetPath(m_dirTree->GetSelectedPath());
    FileViewerChange(m_fileViewer, nullptr, ctState);
    UpdateCaption();
}

// ---- Opening, printing, slideshow and search ------------------------------------------------------

void TImageBrowser::OpenItemClick(TObject*)
{
    OpenSelected();
}

void TImageBrowser::OpenSelected()
{
    // Works on its own copy of the selection, in the order of selecting.
    std::vector<TListItem*> items;
    for (TListItem* item : SelectedItems())
        items.push_back(item);
    for (TListItem* item : items) {
        const FileDescBase* desc = TFileListView::DescOf(item);
        if (!desc)
            continue;
        const std::string path = BrowserCmdPathOf(item);
        if (desc->IsFolder()) {
            if (!path.empty())
                m_dirTree->SelectPath(path);
            // Leaves at once, since entering a folder changes what the list shows and the
            // remaining items must not be touched after that. Pictures selected before the folder
            // have been opened by then.
            return;
        }
        if (desc->HasImageInfo() && !path.empty()) {
            m_host.OpenPictureFile(GFileName(path.c_str()));
            m_host.BringMainWindowToTop();
        }
    }
}

// A folder is entered on its own, while a double click on a picture opens the whole selection
// through OpenSelected. Other files do nothing.
void TImageBrowser::FileViewerDblClick(TObject*)
{
    TListItem* item = m_fileViewer->Selected();
    FileDescBase* desc = TFileListView::DescOf(item);
    if (!desc)
        return;
    if (desc->IsFolder()) {
        const std::string path = lwplatform::PathOfIdList(desc->GetAbsoluteList());
        if (!path.empty())
            m_dirTree->SelectPath(path);
    } else if (desc->HasImageInfo()) {
        OpenSelected();
    }
}

void TImageBrowser::PrintItemClick(TObject*)
{
    if (!m_fileViewer->Selected())
        return;
    TPrinter* printer = Printer();
    // Asked before any paths are gathered, so that a system without a printer gets a warning
    // instead of a print command.
    if (!printer || printer->Printers()->Count() == 0) {
        BrowserCmdWarn(49631);
        return;
    }
    std::vector<GString> paths;
    for (TListItem* item : SelectedItems()) {
        const FileDescBase* desc = TFileListView::DescOf(item);
        if (desc && desc->HasImageInfo())
            paths.emplace_back(BrowserCmdPathOf(item).c_str());
    }
    m_host.PrintFiles(paths);
}

void TImageBrowser::SlideshowButtonClick(TObject*)
{
    std::vector<GString> paths;
    // With nothing selected the show takes every picture in the list, in list order; with a
    // selection only its pictures, in selection order. Only the first case warns when there are no
    // pictures.
    if (m_fileViewer->SelCount() == 0) {
        for (int i = 0; i < m_fileViewer->Items()->Count(); ++i) {
            TListItem* item = m_fileViewer->Items()->Item(i);
            const FileDescBase* desc = TFileListView::DescOf(item);
            if (desc && desc->HasImageInfo())
                paths.emplace_back(BrowserCmdPathOf(item).c_str());
        }
        if (paths.empty()) {
            BrowserCmdWarn(49873);
            return;
        }
    } else {
        for (TListItem* item : SelectedItems()) {
            const FileDescBase* desc = TFileListView::DescOf(item);
            if (desc && desc->HasImageInfo())
                paths.emplace_back(BrowserCmdPathOf(item).c_str());
        }
    }
    // These values hold when no settings file can be opened; the same ones are the defaults for
    // keys that are absent.
    int display = 1, interval = 5;
    bool loop = true;
    if (std::unique_ptr<GIniFile> ini = m_host.OpenIniFile()) {
        display = ini->ReadInt("Slideshow", "Display", 1);
        interval = ini->ReadInt("Slideshow", "Interval", 5);
        loop = ini->ReadBool("Slideshow", "Loop", true);
    }
    // Keeps a hand-edited setting within 1 to 180 before it is multiplied by 1000: a stored 0
    // gives 1000 and a stored 500 gives 180000.
    interval = interval < 1 ? 1 : interval > 180 ? 180 : interval;
    m_host.RunSlideshow(paths, display, interval * 1000, loop);
}

// Opens the image selector on its search page, starting in the browser's current folder. What the
// user picks is added to the album and saved in album mode, and opened in the editor otherwise.
void TImageBrowser::SearchButtonClick()
{
    TImageSelector selector(this, SelectorStartFolder(std::string()), [this] { return m_host.OpenIniFile(); });
    selector.ShowSearchPage();
    if (selector.RunModal() != TImageSelector::kModalOk)
        return;
    const std::vector<std::string> files = selector.ChosenFiles();
    if (AlbumMode()) {
        m_fileViewer->BeginUpdate();
        for (const std::string& f : files)
            m_fileViewer->AddFile(f);
        m_fileViewer->EndUpdate();
        SaveAlbum();
        FileViewerChange(m_fileViewer, nullptr, ctState);
    } else {
        for (const std::string& f : files) {
            m_host.OpenPictureFile(GFileName(f.c_str()));
            m_host.BringMainWindowToTop();
        }
    }
}

// ---- Descriptions and JPEG transforms -------------------------------------------------------------

void TImageBrowser::DescribeItemClick(TObject*)
{
    TListItem* item = m_fileViewer->Selected();
    FileDescBase* desc = TFileListView::DescOf(item);
    if (!desc)
        return;
    const std::string path = BrowserCmdPathOf(item);
    TDescriptionDialog dialog(this);
    dialog.SetCaption(GString(desc->GetDescription().c_str()));
    dialog.SelectAll();
    if (dialog.RunModal() != 1)
        return;
    // A description that cannot be written is reported, and the item is then reloaded all the
    // same, so the list shows what is really stored and not what was typed.
    if (!m_descriptions->SetDescription(path.c_str(), dialog.GetDescription().c_str()))
        ShowMessageBox(LoadGStr(49493), kMsgButtonsOk, kMsgIconError, false);
    m_fileViewer->ReloadItem(item);
    m_fileViewer->Invalidate();
    FileViewerChange(m_fileViewer, item, ctState);
}

// Serves all five transform items and tells them apart by the sender; any sender other than the
// four tested here, JPG90Item included, gives code 5. The files on disk are changed directly, one
// after the other, and items that are no JPEG are passed over.
void TImageBrowser::JPG90ItemClick(TObject* sender)
{
    if (!m_fileViewer->Selected())
        return;
    int code = 5;
    if (sender == JPG180Item)
        code = 6;
    else if (sender == JPG270Item)
        code = 7;
    else if (sender == JPGHorzItem)
        code = 1;
    else if (sender == JPGVertItem)
        code = 2;
    GString failed;
    {
        GTmpWaitCursor wait;
        for (TListItem* item : SelectedItems()) {
            FileDescBase* desc = TFileListView::DescOf(item);
            if (!desc || !desc->IsJpeg())
                continue;
            const std::string path = BrowserCmdPathOf(item);
            // A failed file does not stop the rest. Its path is added to the message, and its
            // facts and thumbnail are left alone.
            if (!TransformJpegFile(GString(path.c_str()), code)) {
                failed += "\n";
                failed += lwplatform::DisplayPath(path).c_str();
                continue;
            }
            // The file has new contents, perhaps with width and height exchanged, so both its
            // facts and its thumbnail must be made again. Invalidate then draws them.
            desc->LoadInfo();
            desc->MakeThumbnail(m_fileViewer->ThumbWidth(), m_fileViewer->ThumbHeight());
        }
    }
    m_fileViewer->Invalidate();
    FileViewerChange(m_fileViewer, nullptr, ctState);
    // Shown after the block above has ended, so that the wait cursor is gone when the message
    // appears.
    if (!failed.IsEmpty())
        ShowMessageBox(LoadGStr(kBrowserCmdJpegFailedText) + failed, kMsgButtonsOk, kMsgIconWarning, false);
}

// ---- Albums ---------------------------------------------------------------------------------------

void TImageBrowser::AddImgItemClick(TObject*)
{
    if (!AlbumMode())
        return;
    const std::string start = SelectorStartFolder(BrowserReadSetting(m_host, "RecentFiles", "BrowserAddPicPath"));
    TImageSelector selector(this, start, [this] { return m_host.OpenIniFile(); });
    if (selector.RunModal() == TImageSelector::kModalOk) {
        m_fileViewer->BeginUpdate();
        for (const std::string& f : selector.ChosenFiles())
            m_fileViewer->AddFile(f);
        m_fileViewer->EndUpdate();
        SaveAlbum();
        FileViewerChange(m_fileViewer, nullptr, ctState);
    }
    // Written after OK and Cancel alike: the folder last looked at is remembered even if no
    // picture was taken.
    if (std::unique_ptr<GIniFile> ini = m_host.OpenIniFile())
        ini->WriteString("RecentFiles", "BrowserAddPicPath", selector.GetDirectory().c_str());
}

std::string TImageBrowser::SelectorStartFolder(const std::string& lastUsed) const
{
    const std::string current = CurrentFolder();
    // The current folder is tested on the disk as well, because it may have been deleted or its
    // drive removed since it was shown.
    if (!current.empty() && BrowserCmdIsFolder(current))
        return current;
    if (!lastUsed.empty() && BrowserCmdIsFolder(lastUsed))
        return lastUsed;
    return BrowserChooserStart(m_host, std::string());
}

void TImageBrowser::InsertInAlbumItemClick(TObject*)
{
    if (AlbumMode())
        return;
    // The paths are collected as text before the page changes. The switch to album mode fills the
    // same list with the album's entries, so the folder's items cannot be used after it.
    std::vector<std::string> paths;
    for (TListItem* item : SelectedItems()) {
        const FileDescBase* desc = TFileListView::DescOf(item);
        if (desc && desc->HasImageInfo() && !desc->IsFolder())
            paths.push_back(BrowserCmdPathOf(item));
    }
    TreePage->SetActivePage(TabSheet2);
    // Called explicitly so that the list already shows the album when the files are added and
    // saved.
    TreePageChange(TreePage);
    m_fileViewer->BeginUpdate();
    for (const std::string& p : paths)
        m_fileViewer->AddFile(p);
    m_fileViewer->EndUpdate();
    SaveAlbum();
    FileViewerChange(m_fileViewer, nullptr, ctState);
}

void TImageBrowser::ATNewAlbumItemClick(TObject*)
{
    TTreeNode* node = m_albumTree->Selected();
    if (!node)
        return;
    if (TTreeNode* created = m_albumTree->CreateUniqueFile(node, LoadGStr(49803).c_str())) {
        // The new entry is the selected one, its path too: the title names it and an album
        // takes pictures at once.
        m_albumTree->SetSelected(created);
        m_albumTree->SetSelectedPath(m_albumTree->GetNodePath(created));
        created->EditText();
    }
    // Runs even when nothing could be created; the list and the title then simply follow the path
    // that was selected before.
    AlbumTreeDirChange(m_albumTree, m_albumTree->GetSelectedPath());
}

void TImageBrowser::ATNewDirItemClick(TObject*)
{
    TTreeNode* node = m_albumTree->Selected();
    if (!node)
        return;
    if (TTreeNode* created = m_albumTree->CreateUniqueFolder(node, LoadGStr(49799).c_str())) {
        // The new entry is the selected one, its path too: the title names it and an album
        // takes pictures at once.
        m_albumTree->SetSelected(created);
        m_albumTree->SetSelectedPath(m_albumTree->GetNodePath(created));
        created->EditText();
    }
    AlbumTreeDirChange(m_albumTree, m_albumTree->GetSelectedPath());
}

void TImageBrowser::ATRenameItemClick(TObject*)
{
    if (TTreeNode* node = m_albumTree->Selected())
        node->EditText();
}

void TImageBrowser::ATDeleteItemClick(TObject*)
{
    TTreeNode* node = m_albumTree->Selected();
    // The first node is the root of the album tree and must stay, as must the paths the tree
    // reports as its defaults.
    if (!node || node == m_albumTree->Items()->GetFirstNode())
        return;
    const std::string path = m_albumTree->GetNodePath(node);
    if (path.empty() || m_albumTree->IsDefaultPath(path))
        return;
    m_fileViewer->FAlbum()->SetFileName(std::string());
    const int result = DoFileOperation(BrowserCmdPathList({path}), std::string(), FO_DELETE);
    // Three conditions must hold before the node goes: the shell succeeded, nothing was aborted,
    // and the path is really gone from the disk.
    if (result == 0 && !AnyOperationsAborted() && !BrowserCmdExists(path)) {
        // Looked up again by path, because DoFileOperation may have moved the selection in the
        // meantime. The parent is selected and shown first, and only then is the node deleted, so
        // the selection does not rest on a deleted node.
        TTreeNode* gone = m_albumTree->FindNode(path);
        if (gone && gone->Parent())
            m_albumTree->SetSelected(gone->Parent());
        AlbumTreeDirChange(m_albumTree, m_albumTree->GetSelectedPath());
        if (gone)
            gone->Delete();
    }
    UpdateCaption();
}

// ---- Renaming -------------------------------------------------------------------------------------

bool TImageBrowser::RenameListItem(TListItem* item, const AnsiString& newName)
{
    // The new name goes to the shell first, and everything else follows only after it has
    // accepted: descriptor, description, list and album. Every early exit therefore leaves all of
    // them as they were.
    FileDescBase* desc = TFileListView::DescOf(item);
    if (!desc)
        return false;
    // Must be taken before the rename, because the descriptor gives the new path afterwards, while
    // the description and the album are still filed under the old one.
    const std::string oldPath = BrowserCmdPathOf(item);
    const std::size_t slash = oldPath.find_last_of('\\');
    if (oldPath.empty() || slash == std::string::npos)
        return false;
    // Keeps the backslash: "C:\Pics\a.jpg" gives "C:\Pics\", and a file in the root gives "C:\"
    // and not the incomplete "C:".
    const std::string folderPath = oldPath.substr(0, slash + 1);
    IShellFolder* desktop = nullptr;
    if (SHGetDesktopFolder(&desktop) != S_OK || !desktop)
        return false;
    LPITEMIDLIST folderList = nullptr;
    IShellFolder* folder = nullptr;
    bool renamed = false;
    if (desktop->ParseDisplayName(Handle(), nullptr, folderPath.c_str(), nullptr, &folderList, nullptr) == S_OK &&
        desktop->BindToObject(folderList, nullptr, &folder) == S_OK && folder) {
        // The item's own element: the last one of the path's list.
        LPITEMIDLIST full = lwplatform::MakeIdListOfPath(oldPath);
        // (Items may lie at odd addresses: their counts are read only through ILGetNext.)
        LPCITEMIDLIST last = nullptr;
        // ILGetNext gives null at the list's end, so the last step that still had a successor
        // started at the item's own element. SetNameOf needs that single element, relative to the
        // folder bound above.
        for (LPCITEMIDLIST at = full; at;) {
            LPCITEMIDLIST next = ILGetNext(at);
            if (next)
                last = at;
            at = next;
        }
        std::wstring wide;
        for (const char32_t c : BrowserCmdWide(newName.c_str()))
            wide += static_cast<wchar_t>(c);
        LPITEMIDLIST newRelative = nullptr;
        if (last && folder->SetNameOf(Handle(), last, wide.c_str(), 0xE0, &newRelative) == S_OK && newRelative) {
            // The name is read back from the shell, since it can differ from what was typed, for
            // instance when the system hides extensions.
            char shown[MAX_PATH] = "";
            folder->GetDisplayNameOf(newRelative, SHGDN_NORMAL, shown, sizeof shown);
            // From here on the descriptor stands for the new file. The new relative list is left
            // to it and not freed here, while folderList is freed at the end of the method.
            desc->TakeNewIdLists(folderList, newRelative);
            desc->SetDisplayName(shown);
            const std::string newPath = BrowserCmdPathOf(item);
            if (!m_descriptions->GetDescription(oldPath.c_str()).IsEmpty() &&
                !m_descriptions->MoveEntry(oldPath.c_str(), newPath.c_str()))
                ShowMessageBox(LoadGStr(49493), kMsgButtonsOk, kMsgIconError, false);
            // The facts under the new name, with the thumbnail and its size line kept in sight.
            m_fileViewer->ReloadItem(item);
            if (AlbumMode()) {
                AlbumPaths* paths = m_fileViewer->FAlbum()->Paths();
                // The album file stores paths, so an entry left under the old name would point to
                // a file that no longer exists. It is replaced and the album saved at once.
                const int at = paths->IndexOf(oldPath);
                if (at >= 0) {
                    paths->Delete(at);
                    paths->Add(newPath);
                    SaveAlbum();
                }
            }
            m_fileViewer->Invalidate();
            renamed = true;
        }
        ILFree(full);
        folder->Release();
    }
    ILFree(folderList);
    desktop->Release();
    return renamed;
}

void TImageBrowser::RenameItemClick(TObject*)
{
    if (m_fileViewer->SelCount() >= 2) {
        BatchrenameItemClick(nullptr);
        return;
    }
    if (TListItem* item = m_fileViewer->Selected())
        item->EditCaption();
}

void TImageBrowser::FileViewerEdited(TObject*, TListItem* item, AnsiString& text)
{
    // The result is not needed: the text is set from the item's caption below, so a refused name
    // falls back to the old one and an accepted one appears as the shell shows it.
    RenameListItem(item, text);
    if (item)
        text = item->Caption();
    FileViewerChange(m_fileViewer, item, ctState);
}

void TImageBrowser::BatchrenameItemClick(TObject*)
{
    const std::vector<TListItem*> items = SelectedItems();
    if (items.empty())
        return;
    TBatchrenaming dialog(this);
    // An album entry that cannot be reached has no file to rename.
    for (TListItem* item : items)
        if (TFileListView::DescOf(item) && !TFileListView::IsMissing(item))
            dialog.Items().push_back(item);
    if (dialog.Items().empty())
        return;
    if (dialog.RunModal() != TBatchrenaming::kModalOk)
        return;
    const std::string nameTemplate = dialog.TemplateText();
    int number = dialog.StartNumber();
    // Each name is built from the item's display name, the template and the number. Starting at 7
    // with three items, the third gets 9 even if the second was refused, so the numbers match the
    // order chosen.
    for (TListItem* item : dialog.Items()) {
        const FileDescBase* desc = TFileListView::DescOf(item);
        if (desc) {
            const std::string newName = BuildNameFromTemplate(desc->GetDisplayName().c_str(), nameTemplate, number);
            RenameListItem(item, newName.c_str());
        }
        // The number grows whether or not the rename succeeded.
        ++number;
    }
    FileViewerChange(m_fileViewer, nullptr, ctState);
}

void TImageBrowser::AlbumTreeEdited(TObject*, TTreeNode* node, AnsiString& text)
{
    TreeNodeData* data = node ? static_cast<TreeNodeData*>(node->Data()) : nullptr;
    // A node without its shell folder or relative list cannot be renamed. The edited text is set
    // back to the node's own, since this parameter is what the tree will show.
    if (!data || !data->parentFolder || !data->relative) {
        if (node)
            text = node->Text();
        return;
    }
    // Taken before the rename for the same reasons as in RenameListItem. As an example for the
    // next step, "Trip 1.2" typed for "Old.vml" ends in ".2", which is no album extension, and so
    // becomes "Trip 1.2.vml".
    const std::string oldPath = lwplatform::PathOfIdList(data->absolute);
    // An album keeps its extension: a name typed without ".vml" gets it, so the file stays an
    // album (a folder's name is taken as typed).
    if (!data->isFolder && !BrowserCmdIsAlbumPath(text.c_str()) && BrowserCmdIsAlbumPath(oldPath))
        text = AnsiString((std::string(text.c_str()) + ".vml").c_str());
    Album* album = m_fileViewer->FAlbum();
    // Renaming some other album must not touch the one in the list, so the two file names are
    // compared without regard to case.
    const bool shown = !oldPath.empty() && lwplatform::EqualsNoCase(album->FileName(), oldPath);
    // The album shown is written before its file changes name: a new name without ".vml" would
    // make every later save write nothing and lose what was added.
    if (shown)
        album->Save();
    std::wstring wide;
    for (const char32_t c : BrowserCmdWide(text.c_str()))
        wide += static_cast<wchar_t>(c);
    LPITEMIDLIST newRelative = nullptr;
    if (data->parentFolder->SetNameOf(Handle(), data->relative, wide.c_str(), 0xE0, &newRelative) != S_OK ||
        !newRelative) {
        text = node->Text();
        UpdateCaption();
        return;
    }
    // The parent's list is built from the old path without its last part, as a rename does not
    // change the folder. Joined with the new relative list it gives the node's new absolute list.
    const std::size_t slash = oldPath.find_last_of('\\');
    LPITEMIDLIST parentList = lwplatform::MakeIdListOfPath(oldPath.substr(0, slash == std::string::npos ? 0 : slash));
    // The node's data owns both lists. The old ones are freed only now that the shell has accepted
    // the name, and are replaced at once, so the data holds valid lists again before it is next
    // read.
    ILFree(data->absolute);
    ILFree(data->relative);
    data->relative = newRelative;
    data->absolute = ILCombine(parentList, newRelative);
    ILFree(parentList);
    const std::string newPath = lwplatform::PathOfIdList(data->absolute);
    if (!m_descriptions->GetDescription(oldPath.c_str()).IsEmpty() &&
        !m_descriptions->MoveEntry(oldPath.c_str(), newPath.c_str()))
        ShowMessageBox(LoadGStr(49493), kMsgButtonsOk, kMsgIconError, false);
    // The album in memory learns its new file name here; otherwise the next save would write to
    // the old one.
    if (shown)
        album->FileRenamed(newPath);
    // The tree keeps its selected path apart from the node, so it must be set as well, or the
    // title and later commands would still use the old name.
    if (m_albumTree->Selected() == node)
        m_albumTree->SetSelectedPath(newPath);
    UpdateCaption();
}
