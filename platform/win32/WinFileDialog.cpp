// The file open and save dialogs: a dialog of standard controls made by the dialog manager, the
// caller's template as a child dialog run by the caller's hook, and the test hook that enters an
// answer as a person would. The state lives on the caller's stack for the whole call, so a hook
// that destroys the dialog leaves nothing dangling; after every notification and nested modal loop
// the dialog checks that its window still exists before touching it.
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinCommonDialogInternal.h"

#include "platform/win32/WinControls.h"
#include "platform/win32/WinDialogTemplate.h"
#include "platform/win32/WinDialogTexts.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinFolderSteps.h"
#include "platform/win32/WinImageList.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPath.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using lwplatform::DialogText;
using lwplatform::FileDialogKind;
using lwplatform::IsDriveRoot;
using lwplatform::JoinFolder;
using lwplatform::ParentFolder;

constexpr auto& ItemWinFileDialog = lwplatform::CommonDialogItem;
constexpr auto& Text = lwplatform::DialogTextOf;

// The handler slot is a function-local static, built on the first call, so SetFileDialogHook finds
// it constructed even when called while other globals are still being initialised.
// SetFileDialogHook and RunFileDialog share this one slot.
lwplatform::CommonDialogHook<lwplatform::FileDialogHandler>& HookWinFileDialog()
{
    static lwplatform::CommonDialogHook<lwplatform::FileDialogHandler> hook;
    return hook;
}

// The standard area in dialog units.
constexpr short kAreaWidth = 280;
// The template's last row ends at 137 + 14 = 151 and its right column at 224 + 50 = 274, so these
// sizes leave a margin of 7 units below and 6 at the right. A control added to StandardTemplate
// must stay inside them, because PlaceControls sizes the window from these two numbers.
constexpr short kAreaHeight = 158;
// Folders with more entries than this list the first ones only.
constexpr std::size_t kMaxEntries = 20000;

// One row of the file list. Its position in FileDialog::entries is also its item index in the list
// view, so the two must be filled in the same order.
struct EntryWinFileDialog {
    std::string name;
    bool folder = false;
};

// The state of one running dialog. It is a local of RunFileDialog; the window finds it through
// DWLP_USER and the hook child through its parent window, so nothing here is allocated or freed by
// the window procedures.
struct FileDialog {
    // The caller's record, borrowed for the length of the call. The flags, title and template are
    // read from it whenever they are needed, and WriteAnswer fills in the result.
    OPENFILENAMEA* ofn = nullptr;
    FileDialogKind kind = FileDialogKind::Open;
    std::vector<std::pair<std::string, std::string>> filter;
    int type = 0;              // the selected filter entry, 0-based
    std::string typedPattern;  // a pattern typed into "File name:", until the type changes
    std::string folder;        // "" : the drives ("Computer")
    // Runs parallel to the items of cmb2: the combo shows an indented label, and the path to open
    // is taken from here by the selected index.
    std::vector<std::string> lookIn; // the paths of the "Look in:" entries
    std::vector<EntryWinFileDialog> entries;
    // Taken from the record at the start and replaced by CDM_SETDEFEXT. It is held without a dot,
    // since WithDefaultExtension puts one in front.
    std::string defExt;
    HWND dialog = nullptr;
    HWND hook = nullptr;
    bool filling = false; // the list is being refilled: no notifications
    // Set by Cancel and by an accepted OK. Code that sent a notification or showed a message box
    // tests it afterwards, since a nested message may have finished the dialog meanwhile.
    bool ended = false;
    // Tells an accepted answer from a cancelled one: ended without ok makes RunFileDialog return
    // FALSE.
    bool ok = false;
    SIZE openSize{};      // the window's size when it opened: the smallest it can be made
    SIZE lastClient{};    // the client size before the latest WM_SIZE
};

// "C:\Art\a.bmp" gives "a.bmp" and a name without a backslash comes back whole. A drive root such
// as "C:\" gives an empty string, which is why FillLookIn labels roots in another way.
std::string LeafOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it must be ruled out
// first or a missing path would count as a folder.
bool IsFolder(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// True for a folder as well as a file; callers that need to tell them apart use IsFolder.
bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Chooses the icon by the last extension alone, without opening the file: "scan.old.PNG" is
// compared as "png". The table is in lower case because the extension is case-folded before the
// comparison. A name without a dot, or ending in one, is no picture.
bool IsPictureName(const std::string& name)
{
    static const char* const kExtensions[] = {"bmp", "jpg", "jpeg", "png", "gif", "tif", "tiff", "pcx",
                                              "tga", "ico", "psd", "jp2", "wmf", "emf", "pct", "lbm"};
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    const std::string ext = lwplatform::FoldCase(name.substr(dot + 1));
    return std::any_of(std::begin(kExtensions), std::end(kExtensions), [&](const char* e) { return ext == e; });
}

// The record's filter: description NUL patterns NUL … NUL. At most 256 entries are read.
std::vector<std::pair<std::string, std::string>> ReadFilter(const char* p)
{
    std::vector<std::pair<std::string, std::string>> out;
    // The bytes "Text", NUL, "*.txt", NUL, "All", NUL, "*.*", NUL, NUL give two pairs. The loop
    // ends at the empty description, and a null pointer gives an empty list, for which
    // RunFileDialog puts in an entry of its own.
    while (p && *p && out.size() < 256) {
        std::string description = p;
        p += description.size() + 1;
        // A description with no patterns after it ends the list and is dropped, so each pair
        // returned has a non-empty pattern.
        if (!*p)
            break;
        std::string patterns = p;
        p += patterns.size() + 1;
        out.emplace_back(std::move(description), std::move(patterns));
    }
    return out;
}

// A pattern typed by the user goes before the selected type, and "*.*" stands in when the index
// matches no filter entry.
std::string CurrentPatterns(const FileDialog& s)
{
    if (!s.typedPattern.empty())
        return s.typedPattern;
    if (s.type >= 0 && s.type < static_cast<int>(s.filter.size()))
        return s.filter[static_cast<std::size_t>(s.type)].second;
    return "*.*";
}

// Sends one CDN_ notification to the hook child and returns the hook's answer, 0 when there is no
// child. The hook may destroy the dialog while it runs, so a caller that goes on to use the
// windows must test Alive first.
UINT_PTR Notify(FileDialog& s, UINT code)
{
    if (!s.hook || !IsWindow(s.hook))
        return 0;
    OFNOTIFYA n{};
    n.hdr.hwndFrom = s.dialog;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lpOFN = s.ofn;
    n.pszFile = s.ofn->lpstrFile;
    // The answer is read back from this slot and not from SendMessage. Clearing it first keeps a
    // hook that sets nothing from appearing to repeat its answer to an earlier notification, which
    // after CDN_FILEOK would count as a refusal.
    SetWindowLongPtrA(s.hook, DWLP_MSGRESULT, 0);
    SendMessageA(s.hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
    if (!IsWindow(s.hook))
        return 0;
    return static_cast<UINT_PTR>(GetWindowLongPtrA(s.hook, DWLP_MSGRESULT));
}

bool Alive(const FileDialog& s)
{
    return s.dialog && IsWindow(s.dialog);
}

std::string DialogTitle(const FileDialog& s)
{
    if (s.ofn->lpstrTitle && *s.ofn->lpstrTitle)
        return s.ofn->lpstrTitle;
    return Text(s.kind == FileDialogKind::Open ? DialogText::OpenTitle : DialogText::SaveTitle);
}

// Shows a modal box owned by the dialog. Its message loop goes on dispatching, so the dialog may
// be ended or destroyed by the time it returns; code that continues afterwards has to check, as
// PressOk does after the overwrite question.
int Tell(FileDialog& s, const std::string& text, UINT type)
{
    return MessageBoxA(s.dialog, text.c_str(), DialogTitle(s).c_str(), type);
}

void FillLookIn(FileDialog& s)
{
    HWND combo = GetDlgItem(s.dialog, cmb2);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    s.lookIn.clear();
    std::vector<std::string> chain;
    // Collects the folder and its ancestors with the root first, relying on ParentFolder giving ""
    // for a drive root to end the loop. An empty s.folder leaves the chain empty.
    for (std::string p = s.folder; !p.empty(); p = ParentFolder(p))
        chain.insert(chain.begin(), p);
    // A drive is shown as the folder of the user's own system it stands for.
    auto add = [&](const std::string& path, int depth) {
        // Two spaces for each level make the tree visible in a plain combo box. The label is for
        // display alone; the real path goes into s.lookIn.
        const std::string label = std::string(static_cast<std::size_t>(depth) * 2, ' ') +
                                  (path.empty()        ? std::string(Text(DialogText::Computer))
                                   : IsDriveRoot(path) ? lwplatform::DisplayPath(path)
                                                       : LeafOf(path));
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
        s.lookIn.push_back(path);
    };
    add("", 0);
    // Stays 0, the "Computer" entry, when the drives themselves are listed.
    int current = 0;
    for (const char* drive : {"C:\\", "Z:\\"}) {
        if (!chain.empty() && lwplatform::EqualsNoCase(chain.front(), drive)) {
            for (std::size_t i = 0; i < chain.size(); ++i)
                add(chain[i], static_cast<int>(i) + 1);
            // The last entry added is the open folder. For "C:\Docs\Art" the entries are Computer,
            // C:\, Docs, Art and then Z:\; after Art has been added lookIn holds 4 paths, so item
            // 3 is selected.
            current = static_cast<int>(s.lookIn.size()) - 1;
        } else {
            add(drive, 1);
        }
    }
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
}

// Reads the folder into s.entries and then rebuilds the list view from it, item for item. The view
// holds no data of its own, so any change of folder, type or typed pattern comes through here.
void FillList(FileDialog& s)
{
    s.entries.clear();
    if (s.folder.empty()) {
        s.entries.push_back({"C:\\", true});
        s.entries.push_back({"Z:\\", true});
    } else {
        std::vector<EntryWinFileDialog> folders;
        std::vector<EntryWinFileDialog> files;
        const std::string patterns = CurrentPatterns(s);
        WIN32_FIND_DATAA data{};
        // Asks for everything and filters here, so that folders are listed whatever the pattern
        // says; the patterns are applied to files alone.
        HANDLE find = FindFirstFileA(JoinFolder(s.folder, "*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = data.cFileName;
                // In a do-while loop, continue jumps to the condition, so a skipped entry still
                // moves on to the next file.
                if (name == "." || name == ".." || (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN))
                    continue;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    folders.push_back({name, true});
                else if (lwplatform::MatchesFilePatterns(name, patterns))
                    files.push_back({name, false});
            } while (folders.size() + files.size() < kMaxEntries && FindNextFileA(find, &data));
            FindClose(find);
        }
        auto byName = [](const EntryWinFileDialog& a, const EntryWinFileDialog& b) {
            return lwplatform::FoldCase(a.name) < lwplatform::FoldCase(b.name);
        };
        // The two groups are sorted apart and joined afterwards, which keeps the folders above the
        // files. Case is folded, so "Zoo" comes after "apple".
        std::sort(folders.begin(), folders.end(), byName);
        std::sort(files.begin(), files.end(), byName);
        s.entries = std::move(folders);
        s.entries.insert(s.entries.end(), files.begin(), files.end());
    }
    HWND list = GetDlgItem(s.dialog, lst1);
    // Deleting and inserting items makes the list view send notifications at once. OnNotify drops
    // them while this is set, as s.entries already describes the new folder while the view still
    // shows the old one or part of the new one.
    s.filling = true;
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    for (std::size_t i = 0; i < s.entries.size(); ++i) {
        const EntryWinFileDialog& e = s.entries[i];
        lwplatform::SmallIcon icon = e.folder ? (s.folder.empty() ? lwplatform::SmallIcon::Drive : lwplatform::SmallIcon::Folder)
                                              : IsPictureName(e.name) ? lwplatform::SmallIcon::Picture
                                                                      : lwplatform::SmallIcon::OtherFile;
        // The drives, listed above every folder, by the folders of the user's own system.
        const std::string shown = s.folder.empty() ? lwplatform::DisplayPath(e.name) : e.name;
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        // Items go in at their index in s.entries, which lets SelectedItems use the view's indexes
        // directly.
        item.iItem = static_cast<int>(i);
        item.pszText = const_cast<LPSTR>(shown.c_str());
        item.iImage = static_cast<int>(icon);
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    s.filling = false;
}

// Opens a folder ("" : the drives) and tells the hook.
void GoTo(FileDialog& s, const std::string& folder)
{
    // The folder is copied before anything else: the "Look in:" handler passes an element of
    // s.lookIn, which FillLookIn clears. The parameter must not be used after this line.
    s.folder = folder;
    FillLookIn(s);
    FillList(s);
    // Sent after both controls are refilled, so a hook that asks for the folder or path gets the
    // new one. The hook may close the dialog here.
    Notify(s, CDN_FOLDERCHANGE);
}

void ChangeType(FileDialog& s, int type)
{
    s.type = type;
    // Without this the typed pattern would keep its precedence in CurrentPatterns and choosing a
    // type would change nothing in the list.
    s.typedPattern.clear();
    FillList(s);
    Notify(s, CDN_TYPECHANGE);
}

std::vector<int> SelectedItems(const FileDialog& s)
{
    std::vector<int> out;
    HWND list = GetDlgItem(s.dialog, lst1);
    int i = -1;
    // Starting from -1 asks for the first selected item, and each result is the start of the next
    // search. The bound against s.entries makes every index returned usable there without another
    // check.
    while ((i = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0 &&
           i < static_cast<int>(s.entries.size()))
        out.push_back(i);
    return out;
}

// The selected files written into "File name:" (quoted when several).
void NameFromSelection(FileDialog& s)
{
    std::vector<std::string> names;
    for (int i : SelectedItems(s))
        if (!s.entries[static_cast<std::size_t>(i)].folder)
            names.push_back(s.entries[static_cast<std::size_t>(i)].name);
    // With folders alone or nothing selected the field keeps its text, so clicking a folder does
    // not wipe out a name the user has typed.
    if (names.empty())
        return;
    std::string text;
    if (names.size() == 1) {
        text = names[0];
    } else {
        // Two files give "a.bmp" "b.bmp", each in quotes with a space between, so names that
        // contain spaces can still be told apart when PressOk parses the field again.
        for (const std::string& n : names)
            text += (text.empty() ? "\"" : " \"") + n + "\"";
    }
    SetDlgItemTextA(s.dialog, edt1, text.c_str());
}

std::string FieldText(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    const int length = GetWindowTextLengthA(control);
    // The buffer has one byte more than the reported length for the closing zero. The length may
    // be larger than the text really copied, so the string is cut at its first zero afterwards. A
    // missing control gives an empty string.
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    GetWindowTextA(control, text.data(), static_cast<int>(text.size()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

// A typed name as a full path: Windows and host paths stand, others are taken in the listed folder.
std::string Resolve(const FileDialog& s, const std::string& name)
{
    return lwplatform::ResolveTypedPath(name, s.folder);
}

// With "txt" as the default, "notes" becomes "notes.txt", while "v1.2" stays as it is because any
// dot in the leaf counts as an extension. Dots in folder names do not matter.
std::string WithDefaultExtension(const FileDialog& s, const std::string& path)
{
    if (s.defExt.empty() || LeafOf(path).find('.') != std::string::npos)
        return path;
    return path + "." + s.defExt;
}

// Writes the answer into the record; false (nothing written) when it does not fit.
bool WriteAnswer(FileDialog& s, const std::string& folder, const std::vector<std::string>& leaves)
{
    // The leaves must not be empty; PressOk makes sure of that by returning early when no name was
    // parsed. One leaf is written as a full path, several as the folder followed by each name, all
    // divided by zeros and closed by a second zero.
    OPENFILENAMEA& o = *s.ofn;
    std::string out;
    if (leaves.size() == 1) {
        out = JoinFolder(folder, leaves[0]);
        out.push_back('\0');
    } else {
        out = folder + '\0';
        for (const std::string& l : leaves)
            out += l + '\0';
    }
    out.push_back('\0');
    // A single path needs its own zero only; the second zero is written when there is room.
    const std::size_t needed = leaves.size() == 1 ? out.size() - 1 : out.size();
    // For "C:\Art\a.bmp", 12 characters, out holds 14 bytes but needed is 13. A buffer of 13 is
    // accepted, and the copy below then leaves out the second zero.
    if (needed > o.nMaxFile)
        return false;
    std::memcpy(o.lpstrFile, out.data(), std::min<std::size_t>(out.size(), o.nMaxFile));
    // The offset points at the first file name. For "C:\Art\a.bmp" it is 12 - 5 = 7; with several
    // files the folder "C:\Art" takes 6 characters and its zero one more, again 7. Measuring the
    // joined path allows for a root that already ends in a backslash.
    const std::size_t offset =
        leaves.size() == 1 ? JoinFolder(folder, leaves[0]).size() - leaves[0].size() : folder.size() + 1;
    o.nFileOffset = static_cast<WORD>(std::min<std::size_t>(offset, 0xFFFF));
    o.nFileExtension = 0;
    if (leaves.size() == 1) {
        const std::size_t dot = leaves[0].find_last_of('.');
        // Points just past the last dot: in "C:\Art\a.bmp" the dot is at 1 in the leaf, so 7 + 1 +
        // 1 = 9, the "b". It remains 0 for a name without a dot and for several files. The field
        // is 16 bits wide, hence the cap.
        if (dot != std::string::npos)
            o.nFileExtension = static_cast<WORD>(std::min<std::size_t>(offset + dot + 1, 0xFFFF));
        if (o.lpstrFileTitle && o.nMaxFileTitle > 0) {
            // The title is cut to fit its buffer, with one byte kept for the zero, and does not
            // make the answer fail as a short lpstrFile does.
            const std::size_t n = std::min<std::size_t>(leaves[0].size(), o.nMaxFileTitle - 1);
            std::memcpy(o.lpstrFileTitle, leaves[0].data(), n);
            o.lpstrFileTitle[n] = '\0';
        }
    }
    // The record counts filter entries from 1, s.type from 0.
    o.nFilterIndex = static_cast<DWORD>(s.type + 1);
    return true;
}

void PressOk(FileDialog& s);

// OK with no name typed: a selected folder is opened.
bool OpenSelectedFolder(FileDialog& s)
{
    // Acts on exactly one selected folder. With several items selected it returns false and leaves
    // the decision to the caller.
    const std::vector<int> selected = SelectedItems(s);
    if (selected.size() != 1 || !s.entries[static_cast<std::size_t>(selected[0])].folder)
        return false;
    GoTo(s, JoinFolder(s.folder, s.entries[static_cast<std::size_t>(selected[0])].name));
    return true;
}

// Decides what OK means for the present focus, name field and selection: open a folder, apply a
// pattern, complain, or accept files. Returning without setting s.ended keeps the dialog open.
// This is the one place that sets s.ok, and it can be entered again from inside a notification or
// message box.
void PressOk(FileDialog& s)
{
    // Enter in the list on a folder opens it, on files chooses them, whatever the name field holds.
    if (GetFocus() == GetDlgItem(s.dialog, lst1)) {
        if (OpenSelectedFolder(s))
            return;
        NameFromSelection(s);
    }
    const std::string text = FieldText(s.dialog, edt1);
    const lwplatform::FileNameField field = lwplatform::ParseFileNameField(text);
    if (field.tooLong) {
        Tell(s, Text(DialogText::NameTooLong), MB_OK | MB_ICONWARNING);
        return;
    }
    if (field.names.empty()) {
        OpenSelectedFolder(s);
        return;
    }
    if (field.names.size() == 1 && lwplatform::IsFilePattern(field.names[0])) {
        // A pattern such as "*.tga" refilters the list and stays in force through folder changes
        // until ChangeType clears it. The dialog remains open.
        s.typedPattern = field.names[0];
        FillList(s);
        return;
    }
    if (field.names.size() == 1) {
        const std::string path = Resolve(s, field.names[0]);
        if (!path.empty() && IsFolder(path)) {
            // The name is cleared before the folder opens, so a hook asking for the path during
            // CDN_FOLDERCHANGE gets the folder itself, and the next OK does not try the same text
            // again.
            SetDlgItemTextA(s.dialog, edt1, "");
            GoTo(s, path);
            return;
        }
    }
    if (field.names.size() > 1 && !(s.ofn->Flags & OFN_ALLOWMULTISELECT)) {
        Tell(s, text + "\n" + Text(DialogText::NameNotValid), MB_OK | MB_ICONWARNING);
        return;
    }
    std::string folder;
    std::vector<std::string> leaves;
    for (const std::string& name : field.names) {
        const std::string path = Resolve(s, name);
        const std::string parent = ParentFolder(path);
        // The record has room for one folder, so all names must share a parent: "C:\a\x.bmp" with
        // "C:\b\y.bmp" is refused. A path with no parent, such as a drive root, cannot be a file
        // and is refused too.
        if (path.empty() || parent.empty() || (!folder.empty() && !lwplatform::EqualsNoCase(folder, parent))) {
            Tell(s, name + "\n" + Text(DialogText::NameNotValid), MB_OK | MB_ICONWARNING);
            return;
        }
        if (!IsFolder(parent)) {
            Tell(s, name + "\n" + Text(DialogText::FolderMissing), MB_OK | MB_ICONWARNING);
            return;
        }
        // The default extension is added for saving alone, and before the existence tests, so they
        // look at the name that will really be returned: "notes" is checked as "notes.txt".
        const std::string full = s.kind == FileDialogKind::Save ? WithDefaultExtension(s, path) : path;
        if ((s.ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(full)) {
            Tell(s, name + "\n" + Text(DialogText::FileNotFound), MB_OK | MB_ICONWARNING);
            return;
        }
        folder = parent;
        leaves.push_back(LeafOf(full));
    }
    if (!Alive(s))
        return;
    // The record is filled before CDN_FILEOK is sent, because the hook reads the chosen path from
    // it through pszFile and lpOFN.
    if (!WriteAnswer(s, folder, leaves)) {
        Tell(s, Text(DialogText::SelectionTooLong), MB_OK | MB_ICONWARNING);
        return;
    }
    const UINT_PTR refused = Notify(s, CDN_FILEOK);
    if (s.ended || !Alive(s) || refused)
        return; // a nested OK already ended it, the hook closed it, or the hook keeps it open
    const std::string chosen = JoinFolder(folder, leaves[0]);
    // Asked after the hook has agreed, so the user is not questioned about a name the hook then
    // refuses. Anything but Yes returns to the open dialog.
    if (s.kind == FileDialogKind::Save && (s.ofn->Flags & OFN_OVERWRITEPROMPT) && leaves.size() == 1 && Exists(chosen)) {
        const int answer = Tell(s, leaves[0] + Text(DialogText::AlreadyExists), MB_YESNO | MB_ICONWARNING);
        if (s.ended || !Alive(s) || answer != IDYES)
            return;
    }
    // Reached once nothing can refuse the answer any more, so a cancelled dialog or a refused name
    // does not change the current directory here.
    if (!(s.ofn->Flags & OFN_NOCHANGEDIR))
        lwplatform::SetCurrentDirectory(folder);
    s.ok = true;
    s.ended = true;
}

// CDM_GETFILEPATH and CDM_GETFOLDERPATH: the text copied when it fits; the size it needs.
LRESULT AnswerText(const std::string& text, WPARAM size, LPARAM buffer)
{
    // The size includes the closing zero: "C:\Art" needs 7. With a buffer of 6 nothing is written
    // and 7 is returned, so a caller can ask again with enough room.
    const std::size_t needed = text.size() + 1;
    if (buffer && size >= needed)
        std::memcpy(reinterpret_cast<char*>(buffer), text.c_str(), needed);
    return static_cast<LRESULT>(needed);
}

// Uses the first name when several are in the field, and falls back to the listed folder when the
// field is empty.
std::string CurrentFilePath(const FileDialog& s)
{
    const lwplatform::FileNameField field = lwplatform::ParseFileNameField(FieldText(s.dialog, edt1));
    if (field.names.empty())
        return s.folder;
    return Resolve(s, field.names[0]);
}

void OnSize(FileDialog& s, int width, int height)
{
    // The layout works by differences and not from fixed positions: a client area going from 600
    // to 640 pixels wide gives dx = 40, which shifts the buttons by 40 and widens the fields by
    // 40. Positions set by PlaceControls or FitCaptionColumnOfFileDialog are therefore kept.
    const int dx = width - s.lastClient.cx;
    const int dy = height - s.lastClient.cy;
    s.lastClient = SIZE{width, height};
    if (dx == 0 && dy == 0)
        return;
    RECT listRect{};
    HWND list = GetDlgItem(s.dialog, lst1);
    GetWindowRect(list, &listRect);
    MapWindowPoints(nullptr, s.dialog, reinterpret_cast<POINT*>(&listRect), 2);
    struct Move {
        int id;
        bool right;  // follows the right edge
        bool grow;   // grows with the width
        bool below;  // follows the bottom edge
    };
    // The "Look in" caption is absent because it stays at the top left. The list is handled apart,
    // since it is the one standard control that grows in both directions.
    const Move moves[] = {
        {cmb2, false, true, false},  {psh1, true, false, false}, {stc3, false, false, true},
        {edt1, false, true, true},   {stc2, false, false, true}, {cmb1, false, true, true},
        {IDOK, true, false, true},   {IDCANCEL, true, false, true},
    };
    for (const Move& m : moves) {
        HWND c = GetDlgItem(s.dialog, m.id);
        if (!c)
            continue;
        RECT r{};
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, s.dialog, reinterpret_cast<POINT*>(&r), 2);
        const int x = r.left + (m.right ? dx : 0);
        const int y = r.top + (m.below ? dy : 0);
        const int w = r.right - r.left + (m.grow ? dx : 0);
        SetWindowPos(c, nullptr, x, y, w, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetWindowPos(list, nullptr, 0, 0, listRect.right - listRect.left + dx, listRect.bottom - listRect.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The hook child grows by the same amounts, and its own WM_SIZE lets the caller's hook arrange
    // its controls.
    if (s.hook && IsWindow(s.hook)) {
        RECT r{};
        GetWindowRect(s.hook, &r);
        SetWindowPos(s.hook, nullptr, 0, 0, r.right - r.left + dx, r.bottom - r.top + dy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void OnNotify(FileDialog& s, const NMHDR& h)
{
    if (h.idFrom != lst1 || s.filling)
        return;
    if (h.code == LVN_ITEMCHANGED) {
        const auto& n = reinterpret_cast<const NMLISTVIEW&>(h);
        // The exclusive-or keeps just those changes in which the selected bit flipped. An item
        // that merely gains the focus also reports a state change and is ignored here.
        if ((n.uChanged & LVIF_STATE) && ((n.uNewState ^ n.uOldState) & LVIS_SELECTED)) {
            NameFromSelection(s);
            Notify(s, CDN_SELCHANGE);
        }
    } else if (h.code == NM_DBLCLK || h.code == NM_RETURN) {
        // A double click (or Enter) on a folder opens it; on a file it chooses the file, as OK does.
        if (OpenSelectedFolder(s))
            return;
        const std::vector<int> selected = SelectedItems(s);
        const bool files = !selected.empty() && std::none_of(selected.begin(), selected.end(), [&](int i) {
            return s.entries[static_cast<std::size_t>(i)].folder;
        });
        // A selection that mixes files and folders does nothing on a double click, as it names
        // neither one folder to open nor a plain set of files.
        if (files) {
            NameFromSelection(s);
            PressOk(s);
        }
    }
}

// A dialog procedure's return value tells whether the message was handled, so the result for the
// sender travels through DWLP_MSGRESULT and TRUE makes the dialog manager pass it on.
INT_PTR Answer(HWND dialog, LRESULT value)
{
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, value);
    return TRUE;
}

// Null until WM_INITDIALOG has stored the pointer. Messages sent earlier, while the window is
// being created, are left to the dialog manager for that reason.
FileDialog* StateOfWinFileDialog(HWND dialog)
{
    return reinterpret_cast<FileDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// The caller's hook procedure behind the child dialog; without one the child answers nothing.
INT_PTR CALLBACK HookTrampoline(HWND child, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The state is looked up through the parent because the child's lParam carries the caller's
    // record. The parent stores its pointer before it creates the child, so the child's own
    // WM_INITDIALOG already reaches the hook, although s.hook is not set yet at that moment.
    FileDialog* s = StateOfWinFileDialog(GetParent(child));
    if (!s || !(s->ofn->Flags & OFN_ENABLEHOOK) || !s->ofn->lpfnHook)
        return FALSE;
    return static_cast<INT_PTR>(s->ofn->lpfnHook(child, message, wParam, lParam));
}

void MakeHookDialog(FileDialog& s);
void PlaceControls(FileDialog& s);
void Fill(FileDialog& s);

// A control's rectangle in its dialog's client coordinates.
RECT ClientRectOfFileDialogItem(HWND dialog, HWND item)
{
    RECT r{};
    GetWindowRect(item, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&r), 2);
    return r;
}

// The captions of the left column ("Look in", "File name", "Files of type") are as wide as their
// texts need in the dialog's font: where the widest one needs more than the template gives, the
// fields right of them start later and keep their right edges, so no field covers a caption in
// any language.
void FitCaptionColumnOfFileDialog(HWND dialog)
{
    // The two arrays run in parallel: the caption at each index labels the field at the same
    // index.
    static constexpr int kCaptions[] = {stc4, stc3, stc2};
    static constexpr int kFields[] = {cmb2, edt1, cmb1};
    HDC dc = GetDC(dialog);
    // A fresh device context has the system font selected, so the dialog's font has to be put in
    // before measuring. The previous font goes back before the context is released.
    const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
    int widest = 0;
    for (int id : kCaptions) {
        char text[256] = {};
        GetDlgItemTextA(dialog, id, text, sizeof text);
        // The mnemonic's marker takes no room ("&&" stands for one ampersand).
        std::string shown;
        for (const char* c = text; *c; ++c) {
            // Skips the marker and keeps the character after it: "&File" is measured as "File" and
            // "A&&B" as "A&B". A single ampersand at the very end is kept.
            if (*c == '&' && c[1] != '\0')
                ++c;
            shown += *c;
        }
        SIZE size{};
        GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
        widest = std::max(widest, static_cast<int>(size.cx));
    }
    SelectObject(dc, previous);
    ReleaseDC(dialog, dc);
    HWND first = GetDlgItem(dialog, stc3);
    if (!first)
        return;
    // The fields begin 4 pixels after the widest caption. With the captions at x = 9 and a widest
    // text of 70 pixels, that is 83. The three captions start at the same x in the template, so
    // one of them can serve for all.
    const int fieldsFrom = ClientRectOfFileDialogItem(dialog, first).left + widest + 4;
    for (int i = 0; i < 3; ++i) {
        HWND caption = GetDlgItem(dialog, kCaptions[i]);
        HWND field = GetDlgItem(dialog, kFields[i]);
        if (!caption || !field)
            continue;
        const RECT c = ClientRectOfFileDialogItem(dialog, caption);
        // A left-aligned static control wraps its text, so a caption narrower than its text would
        // lose words to a second line that its height does not show.
        MoveWindow(caption, c.left, c.top, std::max<int>(c.right - c.left, widest + 1), c.bottom - c.top, TRUE);
        const RECT f = ClientRectOfFileDialogItem(dialog, field);
        // A field is moved when it starts too far left and some width would remain. One from 50 to
        // 220 with fieldsFrom at 83 becomes 83 to 220, that is 137 wide.
        if (f.left < fieldsFrom && f.right > fieldsFrom)
            MoveWindow(field, fieldsFrom, f.top, f.right - fieldsFrom, f.bottom - f.top, TRUE);
    }
}

INT_PTR CALLBACK FileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* s = reinterpret_cast<FileDialog*>(lParam);
        // The order of this block matters. The state pointer comes first because later steps send
        // messages that look it up. The controls are filled before the hook child exists, so the
        // hook can ask for folder and name in its own WM_INITDIALOG. CDN_INITDONE comes last, when
        // everything is in its final place.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        s->dialog = dialog;
        Fill(*s);
        FitCaptionColumnOfFileDialog(dialog);
        MakeHookDialog(*s);
        PlaceControls(*s);
        SetFocus(GetDlgItem(dialog, edt1));
        SendDlgItemMessageA(dialog, edt1, EM_SETSEL, 0, -1);
        Notify(*s, CDN_INITDONE);
        // FALSE tells the dialog manager that the focus has been set already; TRUE would move it
        // to the first control in Tab order.
        return FALSE;
    }
    FileDialog* s = StateOfWinFileDialog(dialog);
    if (!s)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            PressOk(*s);
            return TRUE;
        case IDCANCEL:
            s->ended = true;
            return TRUE;
        case psh1:
            // From a drive root the parent is "", which lists the drives; from there the button
            // does nothing.
            if (!s->folder.empty())
                GoTo(*s, ParentFolder(s->folder));
            return TRUE;
        case cmb1:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                const int sel = static_cast<int>(SendDlgItemMessageA(dialog, cmb1, CB_GETCURSEL, 0, 0));
                if (sel >= 0)
                    ChangeType(*s, sel);
            }
            return TRUE;
        case cmb2:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                const int sel = static_cast<int>(SendDlgItemMessageA(dialog, cmb2, CB_GETCURSEL, 0, 0));
                if (sel >= 0 && sel < static_cast<int>(s->lookIn.size()))
                    GoTo(*s, s->lookIn[static_cast<std::size_t>(sel)]);
            }
            return TRUE;
        default:
            return FALSE;
        }
    case WM_NOTIFY:
        OnNotify(*s, *reinterpret_cast<const NMHDR*>(lParam));
        return TRUE;
    case WM_SIZE:
        OnSize(*s, LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    case WM_GETMINMAXINFO:
        // openSize is zero until PlaceControls has finished, so the first sizing of the window is
        // not limited.
        if (s->openSize.cx > 0) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = POINT{s->openSize.cx, s->openSize.cy};
        }
        return TRUE;
    // The CDM_ messages are what a hook sends to the dialog to question or change it. For the
    // three queries wParam is the buffer's size and lParam the buffer.
    case CDM_GETFILEPATH:
        return Answer(dialog, AnswerText(CurrentFilePath(*s), wParam, lParam));
    case CDM_GETFOLDERPATH:
        return Answer(dialog, AnswerText(s->folder, wParam, lParam));
    case CDM_GETSPEC:
        // Gives the field's raw text, quotes included when several files are chosen, whereas
        // CDM_GETFILEPATH resolves the first name to a full path.
        return Answer(dialog, AnswerText(FieldText(dialog, edt1), wParam, lParam));
    case CDM_SETCONTROLTEXT:
        SetDlgItemTextA(dialog, static_cast<int>(wParam), reinterpret_cast<LPCSTR>(lParam));
        return Answer(dialog, 0);
    case CDM_HIDECONTROL:
        // The control is hidden and not destroyed, so code that reads, fills or moves it by its id
        // goes on working.
        ShowWindow(GetDlgItem(dialog, static_cast<int>(wParam)), SW_HIDE);
        return Answer(dialog, 0);
    case CDM_SETDEFEXT:
        s->defExt = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        return Answer(dialog, 0);
    default:
        return FALSE;
    }
}

std::vector<BYTE> StandardTemplate(const FileDialog& s)
{
    lwplatform::DialogDescription d = lwplatform::CommonDialogFrame(DialogTitle(s), kAreaWidth, kAreaHeight);
    d.style |= WS_CLIPCHILDREN;
    // Without this flag the frame is fixed. With it the user can enlarge the window, while
    // WM_GETMINMAXINFO keeps it from going below its opening size.
    if (s.ofn->Flags & OFN_ENABLESIZING)
        d.style |= WS_THICKFRAME;
    // The list allows several items unless told otherwise, so the style is added when the caller
    // did not ask for multiple selection. PressOk checks the same flag again, as several names can
    // also be typed.
    const DWORD multi = (s.ofn->Flags & OFN_ALLOWMULTISELECT) ? 0u : LVS_SINGLESEL;
    // Made in reading order, which is the order of Tab: each button after the field of its row,
    // each caption right before its field (a caption's mnemonic goes to the control after it).
    d.items = {
        ItemWinFileDialog("Static", stc4, Text(DialogText::LookIn), SS_LEFT, 6, 8, 40, 8),
        ItemWinFileDialog("ComboBox", cmb2, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 50, 6, 170, 150),
        ItemWinFileDialog("Button", psh1, Text(DialogText::UpButton), BS_PUSHBUTTON | WS_TABSTOP, 224, 5, 50, 14),
        ItemWinFileDialog("SysListView32", lst1, "", LVS_LIST | LVS_SHOWSELALWAYS | multi | WS_BORDER | WS_TABSTOP, 6, 24, 268, 90),
        ItemWinFileDialog("Static", stc3, Text(DialogText::FileName), SS_LEFT, 6, 122, 50, 8),
        ItemWinFileDialog("Edit", edt1, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 120, 158, 12),
        ItemWinFileDialog("Button", IDOK,
                          Text(s.kind == FileDialogKind::Open ? DialogText::OpenButton : DialogText::SaveButton),
                          BS_DEFPUSHBUTTON | WS_TABSTOP, 224, 119, 50, 14),
        ItemWinFileDialog("Static", stc2, Text(DialogText::FilesOfType), SS_LEFT, 6, 140, 52, 8),
        ItemWinFileDialog("ComboBox", cmb1, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 138, 158, 100),
        ItemWinFileDialog("Button", IDCANCEL, Text(DialogText::Cancel), BS_PUSHBUTTON | WS_TABSTOP, 224, 137, 50, 14),
    };
    return lwplatform::BuildDialogTemplate(d);
}

// The folder listed first: the initial folder, else the preset name's folder, else the current one.
std::string StartFolder(const FileDialog& s, std::string* presetName)
{
    const OPENFILENAMEA& o = *s.ofn;
    // The name is read up to nMaxFile bytes at most, so a buffer without a closing zero is not
    // read past its end.
    std::string preset = o.lpstrFile ? std::string(o.lpstrFile, strnlen(o.lpstrFile, o.nMaxFile)) : std::string();
    std::string folder;
    // A preset "C:\Art\a.bmp" is split into the folder "C:\Art" and the name "a.bmp". When that
    // folder does not exist, the preset stays whole in the name field and the start folder is
    // found another way.
    if (preset.find('\\') != std::string::npos) {
        const std::string path = lwplatform::NormalizeWindowsPath(preset);
        if (!path.empty() && IsFolder(ParentFolder(path))) {
            folder = ParentFolder(path);
            preset = LeafOf(path);
        }
    }
    bool shippedFolder = false;
    if (o.lpstrInitialDir && *o.lpstrInitialDir) {
        const std::string initial = lwplatform::NormalizeWindowsPath(o.lpstrInitialDir);
        if (!initial.empty() && IsFolder(initial)) {
            // A usable initial folder takes the place of the preset's folder, while the name split
            // off above is kept.
            folder = initial;
            // A folder below the program's own (the program's read-only defaults, such as the
            // scripts an older version kept there) is where an open dialog starts when its
            // caller names it: nothing is written there. A save, the program folder itself and
            // every fallback keep away from it.
            shippedFolder = s.kind == FileDialogKind::Open && lwplatform::IsInProgramFolder(initial) &&
                            lwplatform::IsInProgramFolder(ParentFolder(initial));
        }
    }
    *presetName = preset;
    // This case returns the folder as it is; every other start goes through FileDialogStartFolder,
    // which has the last word on it.
    if (shippedFolder)
        return folder;
    return lwplatform::FileDialogStartFolder(folder.empty() ? lwplatform::CurrentDirectory() : folder);
}

void Fill(FileDialog& s)
{
    HWND list = GetDlgItem(s.dialog, lst1);
    SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(lwplatform::SystemSmallIconList()));
    HWND types = GetDlgItem(s.dialog, cmb1);
    for (const auto& entry : s.filter)
        SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.first.c_str()));
    // CB_SETCURSEL sends no CBN_SELCHANGE, so ChangeType does not run here and the list is filled
    // just once, below.
    SendMessageA(types, CB_SETCURSEL, static_cast<WPARAM>(s.type), 0);
    std::string preset;
    s.folder = StartFolder(s, &preset);
    // The two lists are filled directly and not through GoTo; the hook child has not been made
    // yet, so there is nobody to notify about the first folder.
    FillLookIn(s);
    FillList(s);
    SetDlgItemTextA(s.dialog, edt1, preset.c_str());
}

// The caller's template, read from the module or the record's handle.
HWND CreateTemplateDialog(FileDialog& s)
{
    const OPENFILENAMEA& o = *s.ofn;
    // With this flag hInstance holds the template itself and no module, so it has to be tested
    // before the branch that uses hInstance as a module. In each branch the record is passed on as
    // the lParam of the child's WM_INITDIALOG.
    if (o.Flags & OFN_ENABLETEMPLATEHANDLE)
        return CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(o.hInstance), s.dialog,
                                          HookTrampoline, reinterpret_cast<LPARAM>(s.ofn));
    if (o.Flags & OFN_ENABLETEMPLATE)
        return CreateDialogParamA(o.hInstance, o.lpTemplateName, s.dialog, HookTrampoline,
                                  reinterpret_cast<LPARAM>(s.ofn));
    // A hook without a template gets an empty child dialog.
    lwplatform::DialogDescription d;
    d.style = WS_CHILD | DS_CONTROL;
    const std::vector<BYTE> bytes = lwplatform::BuildDialogTemplate(d);
    return CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), s.dialog,
                                      HookTrampoline, reinterpret_cast<LPARAM>(s.ofn));
}

void MakeHookDialog(FileDialog& s)
{
    if (!(s.ofn->Flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)))
        return;
    s.hook = CreateTemplateDialog(s);
    // A failed creation, or a hook that destroys its window during initialisation, leaves the
    // dialog running with its standard controls alone. The handle is cleared so that PlaceControls
    // does not lay out a window that is gone.
    if (!s.hook || !IsWindow(s.hook)) {
        s.hook = nullptr;
        return;
    }
    // The caller's controls are the dialog's own for the keyboard: Tab goes on from Cancel through
    // them, whether or not the caller's template names itself a control (DS_CONTROL).
    SetWindowLongA(s.hook, GWL_EXSTYLE, GetWindowLongA(s.hook, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
}

RECT ChildRect(HWND child, HWND parent)
{
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The standard controls and the caller's template in one client area, as described in the header.
void PlaceControls(FileDialog& s)
{
    // The area is given in dialog units, and MapDialogRect turns it into pixels by the dialog's
    // own font, so all sums below are in pixels.
    RECT area{0, 0, kAreaWidth, kAreaHeight};
    MapDialogRect(s.dialog, &area);
    const SIZE standard{area.right, area.bottom};
    SIZE client = standard;
    if (s.hook) {
        RECT hookRect{};
        GetClientRect(s.hook, &hookRect);
        // A control with the id stc32 in the caller's template marks where the standard controls
        // go. With it the template surrounds them; without it the template is put below them.
        HWND place = GetDlgItem(s.hook, stc32);
        POINT offset{0, 0};
        SIZE grown{hookRect.right, hookRect.bottom};
        if (place) {
            const RECT p = ChildRect(place, s.hook);
            // How much the marked place must grow to hold the standard controls. For a standard
            // area of 560 by 316 and a place of 300 by 200, dx is 260 and dy 116; a place that is
            // already large enough gives 0.
            const int dx = std::max(0, standard.cx - static_cast<int>(p.right - p.left));
            const int dy = std::max(0, standard.cy - static_cast<int>(p.bottom - p.top));
            for (HWND c = GetWindow(s.hook, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                if (c == place)
                    continue;
                const RECT r = ChildRect(c, s.hook);
                // Controls that start right of the place move by dx and those below it by dy, so
                // they keep their distance from it as it grows. One that is both right and below
                // moves both ways; the others stay.
                const int mx = r.left >= p.right ? dx : 0;
                const int my = r.top >= p.bottom ? dy : 0;
                if (mx || my)
                    SetWindowPos(c, nullptr, r.left + mx, r.top + my, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            SetWindowPos(place, nullptr, p.left, p.top, standard.cx, standard.cy, SWP_NOZORDER | SWP_NOACTIVATE);
            offset = POINT{p.left, p.top};
            grown = SIZE{hookRect.right + dx, hookRect.bottom + dy};
            client = grown;
        } else {
            // Stacked layout: the wider of the two widths and the sum of the heights. A standard
            // area of 560 by 316 with a template of 400 by 100 gives 560 by 416.
            client = SIZE{std::max(standard.cx, grown.cx), standard.cy + grown.cy};
        }
        // The child is put at 0,0 when it has a place, so the place's position in the child is
        // also its position in the dialog, and the standard controls can be shifted by it
        // directly.
        if (offset.x || offset.y) {
            for (HWND c = GetWindow(s.dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                if (c == s.hook)
                    continue;
                const RECT r = ChildRect(c, s.dialog);
                SetWindowPos(c, nullptr, r.left + offset.x, r.top + offset.y, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
        const int top = place ? 0 : standard.cy;
        // The child can cover the same area as the standard controls, which are its siblings, so
        // it has to lie behind them to leave them visible and clickable. Sibling order is also Tab
        // order, so its controls come after Cancel.
        SetWindowPos(s.hook, HWND_BOTTOM, 0, top, place ? client.cx : grown.cx, place ? client.cy : grown.cy,
                     SWP_NOACTIVATE);
        ShowWindow(s.hook, SW_SHOWNA);
    }
    const DWORD style = static_cast<DWORD>(GetWindowLongA(s.dialog, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(s.dialog, GWL_EXSTYLE));
    HWND owner = GetWindow(s.dialog, GW_OWNER);
    const RECT frame = lwplatform::CenteredDialogFrame(owner, client, style, exStyle);
    // Stored before the window is resized: the WM_SIZE sent by SetWindowPos then finds no
    // difference, and OnSize leaves the controls just placed where they are.
    s.lastClient = client;
    SetWindowPos(s.dialog, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    s.openSize = SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

// Enters the test hook's answer as a person would.
void EnterAnswer(FileDialog& s, const lwplatform::FileDialogAnswer& answer)
{
    using Kind = lwplatform::FileDialogAnswer::Kind;
    // The handler was given the window handles and may have closed the dialog itself before it
    // returned, so the window is checked even before the first step.
    if (answer.kind == Kind::Drive || !Alive(s))
        return;
    if (answer.kind == Kind::Cancel) {
        SendMessageA(GetDlgItem(s.dialog, IDCANCEL), BM_CLICK, 0, 0);
        return;
    }
    const int type = static_cast<int>(answer.filterIndex) - 1;
    // The answer counts filter entries from 1, so 2 selects s.type 1. A value of 0 leaves the type
    // alone, and an index past the filter is ignored.
    if (answer.filterIndex > 0 && type < static_cast<int>(s.filter.size()) && type != s.type) {
        // Selecting by message does not send CBN_SELCHANGE as a user's choice would, so ChangeType
        // is called by hand after the combo shows the new type.
        SendDlgItemMessageA(s.dialog, cmb1, CB_SETCURSEL, static_cast<WPARAM>(type), 0);
        ChangeType(s, type);
    }
    if (!Alive(s) || answer.names.empty())
        return;
    std::vector<std::string> leaves;
    std::string folder = s.folder;
    for (const std::string& name : answer.names) {
        const std::string path = Resolve(s, name);
        // A name with a separator carries its own folder; a bare name stays with the folder now
        // listed. When several names bring folders, the last one counts.
        if (!path.empty() && name.find_first_of("\\/") != std::string::npos)
            folder = ParentFolder(path);
        leaves.push_back(path.empty() ? name : LeafOf(path));
    }
    if (!IsFolder(folder)) {
        // A person would type such a name as it stands, and OK then tells about the folder.
        leaves = answer.names;
    } else if (!lwplatform::EqualsNoCase(folder, s.folder)) {
        GoTo(s, folder);
    }
    if (!Alive(s))
        return;
    std::vector<int> items;
    for (const std::string& leaf : leaves)
        for (std::size_t i = 0; i < s.entries.size(); ++i)
            if (!s.entries[i].folder && lwplatform::EqualsNoCase(s.entries[i].name, leaf))
                items.push_back(static_cast<int>(i));
    // Every name must be found among the listed files, and several need a list that allows
    // multiple selection. Otherwise the names are typed into the field, which also covers new
    // names for saving.
    const bool listed = items.size() == leaves.size() &&
                        (items.size() == 1 || (s.ofn->Flags & OFN_ALLOWMULTISELECT));
    if (listed) {
        HWND list = GetDlgItem(s.dialog, lst1);
        LVITEMA clear{};
        clear.stateMask = LVIS_SELECTED;
        // Item -1 stands for all items, so this clears whatever was selected before and the
        // answer's files end up as the whole selection.
        SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&clear));
        for (int i : items) {
            LVITEMA set{};
            set.state = LVIS_SELECTED;
            set.stateMask = LVIS_SELECTED;
            // Each change comes back through OnNotify, which writes the name field and tells the
            // hook, just as a click does. The hook may close the dialog in response, hence the
            // check after every item.
            SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&set));
            if (!Alive(s))
                return;
        }
    } else {
        std::string text;
        if (leaves.size() == 1)
            text = leaves[0];
        else
            for (const std::string& l : leaves)
                text += (text.empty() ? "\"" : " \"") + l + "\"";
        SetDlgItemTextA(s.dialog, edt1, text.c_str());
    }
    // Clicking the real button sends the answer through WM_COMMAND and PressOk, with the same
    // checks, messages and notifications a user would meet.
    if (Alive(s))
        SendMessageA(GetDlgItem(s.dialog, IDOK), BM_CLICK, 0, 0);
}

// A snapshot for the test hook: folder and name are those the dialog shows now, while title, flags
// and filter index are the record's own values. The title is therefore empty when the dialog uses
// its default one, and the index is not clamped.
lwplatform::FileDialogRequest RequestOf(const FileDialog& s)
{
    lwplatform::FileDialogRequest r;
    r.owner = s.ofn->hwndOwner;
    r.kind = s.kind;
    r.title = s.ofn->lpstrTitle ? s.ofn->lpstrTitle : "";
    r.filter = s.filter;
    r.filterIndex = s.ofn->nFilterIndex;
    r.flags = s.ofn->Flags;
    r.folder = s.folder;
    r.fileName = FieldText(s.dialog, edt1);
    return r;
}

BOOL RunFileDialog(LPOPENFILENAMEA ofn, FileDialogKind kind)
{
    if (!lwplatform::AcceptCommonDialogRecord(
            ofn, {OPENFILENAME_SIZE_VERSION_400A, OPENFILENAME_SIZE_A, sizeof(OPENFILENAMEA)}))
        return FALSE;
    // The answer has nowhere to go without a buffer, so this is refused before any window is made.
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        lwplatform::SetCommonDialogError(CDERR_INITIALIZATION);
        return FALSE;
    }
    // A copy of the handler is held for the whole call, so installing another one while the dialog
    // is open does not affect this run.
    const lwplatform::FileDialogHandler hook = HookWinFileDialog().Get();
    if (!hook && !lwplatform::ModalWindowCanBeAnswered())
        return FALSE; // nobody to answer: Cancel, error 0

    FileDialog s;
    s.ofn = ofn;
    s.kind = kind;
    s.filter = ReadFilter(ofn->lpstrFilter);
    // Guarantees at least one filter entry, which keeps the upper bound of the clamp below from
    // falling under 0.
    if (s.filter.empty())
        s.filter.emplace_back(Text(DialogText::AllFiles), "*.*");
    // The record counts from 1: an index of 0 becomes -1 and is raised to entry 0, and an index of
    // 9 with three entries is lowered to 2.
    s.type = std::clamp(static_cast<int>(ofn->nFilterIndex) - 1, 0, static_cast<int>(s.filter.size()) - 1);
    s.defExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";

    // Left empty when no handler is installed. Otherwise the lambda refers to s and hook by
    // reference, which requires that it is not called after this function returns.
    std::function<void(HWND)> enterAnswer;
    if (hook)
        enterAnswer = [&](HWND dialog) {
            EnterAnswer(s, hook(RequestOf(s), lwplatform::FileDialogDriver{dialog, s.hook}));
        };
    const bool ran = lwplatform::RunCommonDialog(ofn->hwndOwner, StandardTemplate(s), FileDialogProc,
                                                 reinterpret_cast<LPARAM>(&s), s.ended, enterAnswer);
    // Success needs both a dialog that ran and an answer accepted by PressOk. Cancel, a failed
    // start and a dialog destroyed by its hook before acceptance all return FALSE.
    return ran && s.ok ? TRUE : FALSE;
}

} // namespace

namespace lwplatform {

FileDialogHandler SetFileDialogHook(FileDialogHandler hook)
{
    return HookWinFileDialog().Set(std::move(hook));
}

} // namespace lwplatform

BOOL GetOpenFileNameA(LPOPENFILENAMEA request)
{
    return RunFileDialog(request, FileDialogKind::Open);
}

BOOL GetSaveFileNameA(LPOPENFILENAMEA request)
{
    return RunFileDialog(request, FileDialogKind::Save);
}
