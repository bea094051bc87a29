/*
 * Builds new file names from a template and a running number, predicts which renames would be
 * refused, and shows both in the dialog's preview. Showing the dialog runs FormShow, which makes
 * one row per usable item and reads each folder's names once. Edits to the template or start
 * number lead to UpdatePreview, which rebuilds the names from that cached data without touching
 * the disk. Row paths, built names and clash flags are parallel lists indexed by preview row, and
 * the list's hooked window procedure reads the flags when it paints. No file is renamed here: the
 * caller fetches the template and start number afterwards.
 */
#include "browser/BatchRenaming.h"

#include <cstdio>
#include <set>

#include "browser/FileListView.h"
#include "controls/PlaceControl.h"
#include "kit/GcButton.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

namespace {

// Ids of texts in the string resources, fetched with LoadGStr.
constexpr int kRenStrEditTemplate = 49981;
constexpr int kRenStrTemplate = 49980;
constexpr int kRenStrName = 49781;
constexpr int kRenStrStartAt = 50052;
constexpr int kRenStrHint = 50266;
constexpr int kRenStrOldName = 49222;
constexpr int kRenStrNewName = 49798;
constexpr int kRenStrRename = 50106;
constexpr int kRenStrCancel = 49185;
constexpr int kRenStrCaption = 49509;
// The preview's mark of a new name that is taken: "Bestaat al: %s".
constexpr int kRenStrTaken = 51945;
// The colour of a marked row's text.
constexpr COLORREF kRenTakenColour = 0x000000C0;
// Widths in pixels; the preview width also serves the group box above the list, so both stay
// aligned.
constexpr int kRenOldColumnWidth = 128;
constexpr int kRenPreviewWidth = 253;

// The length of the UTF-8 sequence a lead byte starts (1 for a stray continuation byte).
std::size_t RenSequenceLength(unsigned char lead)
{
    // The tests run from the highest range down, so each needs only a lower bound: 0xE2 fails the
    // first and gives 3, 0xC3 falls through to 2. Bytes from 0xF8 up start no sequence; they reach
    // the second test and count as 1.
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// The backslash stays with the folder, so a search pattern or a name can be appended directly:
// "C:\a\b.jpg" splits into "C:\a\" and "b.jpg". A path without a backslash has an empty folder.
std::string RenFolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string RenNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The names a folder holds now (its own "." and ".." aside).
std::vector<std::string> RenFolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    // The search also returns subfolders, which is wanted: a folder's name blocks a rename just as
    // a file's does.
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    // A folder that cannot be listed gives an empty list, so only the names made by the batch
    // itself can clash there.
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

// Click handler shared by both buttons; they differ only in the modal result they set on the
// dialog.
struct RenClick : GFunctorBase1_void<GcButton*> {
    TBatchrenaming* dialog;
    int result;
    RenClick(TBatchrenaming* d, int r) : dialog(d), result(r) {}
    void operator()(GcButton*) override { dialog->SetModalResult(result); }
    bool Equals(const GFunctorBase1_void<GcButton*>& other) const override
    {
        // The cast gives null for a functor of another type, which then compares as unequal.
        const auto* o = dynamic_cast<const RenClick*>(&other);
        return o && o->dialog == dialog && o->result == result;
    }
};

} // namespace

std::string BuildNameFromTemplate(const std::string& oldName, const std::string& nameTemplate, int number)
{
    std::string extension;
    // The dot counts only after the last separator: "a.b\c" has no extension, and "x.tar.gz" keeps
    // ".gz".
    const std::size_t dot = oldName.rfind('.');
    const std::size_t separator = oldName.find_last_of("\\/");
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
        extension = oldName.substr(dot);

    std::string name = nameTemplate;
    std::size_t hash = name.find('#');
    // Without a "#" the number goes at the end unpadded: "Photo" with 7 and "x.jpg" gives
    // "Photo7.jpg".
    if (hash == std::string::npos) {
        name += std::to_string(number);
    } else {
        // Each run is replaced separately by the same number: "A##-#" with 5 gives "A05-5". A
        // number longer than its run is written whole, so "#" with 12 gives "12".
        while (hash != std::string::npos) {
            std::size_t end = hash;
            while (end < name.size() && name[end] == '#')
                ++end;
            const std::size_t run = end - hash;
            // The precision is capped at 9 so the text fits the buffer whatever the template
            // holds; zeros for the rest of the run are put in front. A run of 12 with number 7
            // gives 3 zeros plus "000000007", 12 digits in all.
            const int digits = static_cast<int>(std::min<std::size_t>(run, 9));
            char text[32] = {};
            std::snprintf(text, sizeof text, "%.*d", digits, number);
            const std::string replacement = std::string(run > 9 ? run - 9 : 0, '0') + text;
            name.replace(hash, run, replacement);
            // The search goes on behind the inserted digits, as positions have shifted by the
            // difference in length.
            hash = name.find('#', hash + replacement.size());
        }
    }
    return name + extension;
}

std::string CleanNameTemplate(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // One character beyond ASCII, however many bytes it takes, becomes one "_".
            const std::size_t length = RenSequenceLength(c);
            // Only real continuation bytes are swallowed. A sequence cut short ends at the first
            // other byte, which is then judged on its own, so no ASCII character gets lost.
            std::size_t next = i + 1;
            while (next < text.size() && next < i + length && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
                ++next;
            out += '_';
            i = next;
            continue;
        }
        const bool bad = c < 32 || c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\';
        out += bad ? '_' : static_cast<char>(c);
        ++i;
    }
    return out;
}

std::vector<bool> PredictRenameClashes(const std::vector<std::string>& paths, const std::vector<std::string>& newNames,
                                       const std::function<std::vector<std::string>(const std::string&)>& folderEntries)
{
    // When the lists differ in length, only the shared part is examined and the remaining paths
    // stay unmarked.
    std::vector<bool> clashes(paths.size(), false);
    // Each folder's names as they stand at each turn, folded.
    std::map<std::string, std::set<std::string>> present;
    for (std::size_t i = 0; i < paths.size() && i < newNames.size(); ++i) {
        // The folded folder is the key, so two spellings of one folder share a set; the callback
        // gets the folder as the path spells it.
        const std::string folder = lwplatform::FoldCase(RenFolderOf(paths[i]));
        auto at = present.find(folder);
        if (at == present.end()) {
            std::set<std::string> names;
            if (folderEntries)
                for (const std::string& name : folderEntries(RenFolderOf(paths[i])))
                    names.insert(lwplatform::FoldCase(name));
            at = present.emplace(folder, std::move(names)).first;
        }
        // Order matters. In a folder with a.jpg and b.jpg, renaming a to b and then b to c marks
        // the first entry, because b is still there. With the entries swapped, b has moved away by
        // the time a needs its name, and neither is marked.
        const std::string oldName = lwplatform::FoldCase(RenNameOf(paths[i]));
        const std::string newName = lwplatform::FoldCase(newNames[i]);
        // A new name that differs from the old one in case alone is the file's own.
        if (newName != oldName && at->second.count(newName)) {
            // The set stays as it was, because a refused file keeps its old name and can block
            // later entries with it.
            clashes[i] = true;
            continue;
        }
        // Erase comes before insert: when both folded names are equal, the other order would drop
        // the file from the set.
        at->second.erase(oldName);
        at->second.insert(newName);
    }
    return clashes;
}

TBatchrenaming::TBatchrenaming(TComponent* owner) : DialogSkinForm(owner)
{
    SetClientAreaSize(269, 325);
    SetCaption(LoadGStr(kRenStrCaption));
    // The rows are made only when the dialog shows, since the caller fills Items() after
    // construction.
    OnShow = [this](TObject*) { FormShow(); };

    GroupBox = Place<TGroupBox>(this, 8, 4, kRenPreviewWidth, 112);
    GroupBox->SetCaption(LoadGStr(kRenStrEditTemplate).c_str());
    Label1 = PlaceLabel(GroupBox, LoadGStr(kRenStrTemplate).c_str(), 12, 20, 229);
    TemplateEdit = Place<TEdit>(GroupBox, 12, 36, 229, 21);
    TemplateEdit->SetMaxLength(kTemplateMaxLength);
    // The first text is set before OnChange is attached, so it cannot start UpdatePreview while
    // NamePreview is still null.
    TemplateEdit->SetText((LoadGStr(kRenStrName) + "#").c_str());
    TemplateEdit->OnChange = [this](TObject*) { TemplateEditChange(); };
    Label2 = PlaceLabel(GroupBox, LoadGStr(kRenStrStartAt).c_str(), 12, 68, 100);
    StartEdit = Place<TIntEdit>(GroupBox, 116, 64, 64, 21);
    StartEdit->SetMin(0);
    StartEdit->SetMax(kMaxStart);
    StartEdit->SetPosition(0);
    StartEdit->OnChange = [this](TObject*) { StartEditChange(); };
    StartEditA = Place<TUpDown>(GroupBox, 180, 64, 17, 21);
    StartEditA->SetMin(0);
    StartEditA->SetMax(kMaxStart);
    StartEditA->SetAssociate(StartEdit);
    StartEditA->OnClick = [this](TObject*, TUDBtnType) { StartEditAClick(); };
    HintLabel = PlaceLabel(GroupBox, LoadGStr(kRenStrHint).c_str(), 12, 92, 229);

    NamePreview = Place<TCustomListView>(this, 8, 122, kRenPreviewWidth, 164);
    // The old procedure is kept for forwarding and for the destructor. The hook is in place before
    // the columns are added, so their insert messages pass through it as well.
    m_previewProc = NamePreview->WindowProc;
    NamePreview->WindowProc = [this](TMessage& message) { NamePreviewWndProc(message); };
    NamePreview->SetViewStyle(vsReport);
    NamePreview->SetReadOnly(true);
    NamePreview->SetRowSelect(true);
    TListColumn* oldColumn = NamePreview->Columns()->Add();
    oldColumn->SetCaption(LoadGStr(kRenStrOldName).c_str());
    oldColumn->SetWidth(kRenOldColumnWidth);
    TListColumn* newColumn = NamePreview->Columns()->Add();
    newColumn->SetCaption(LoadGStr(kRenStrNewName).c_str());
    // 253 - 128 - 4 = 121, which leaves the two columns together 4 pixels narrower than the list.
    newColumn->SetWidth(kRenPreviewWidth - kRenOldColumnWidth - 4);

    m_rename = std::make_unique<GcButton>(nullptr);
    m_rename->SetCaption(LoadGStr(kRenStrRename));
    m_rename->SetBounds(104, 294, 75, 25);
    m_rename->SetParentWindow(this);
    m_rename->SetOnClick(new RenClick(this, kModalOk));
    m_cancel = std::make_unique<GcButton>(nullptr);
    m_cancel->SetCaption(LoadGStr(kRenStrCancel));
    m_cancel->SetBounds(186, 294, 75, 25);
    m_cancel->SetParentWindow(this);
    m_cancel->SetOnClick(new RenClick(this, kModalCancel));
}

TBatchrenaming::~TBatchrenaming()
{
    m_rename.reset();
    m_cancel.reset();
    // The hook captures this and uses m_previewProc, both of which end before the base class is
    // destroyed; a message reaching the list after that must not go through it.
    if (NamePreview)
        NamePreview->WindowProc = m_previewProc;
}

std::string TBatchrenaming::TemplateText() const
{
    return TemplateEdit->Text().c_str();
}

int TBatchrenaming::StartNumber() const
{
    return StartEdit->Position();
}

void TBatchrenaming::FormShow()
{
    // Rows and caches start afresh each time, so a second showing does not add to the first.
    NamePreview->Items()->Clear();
    m_rowPaths.clear();
    m_folderEntries.clear();
    // Items that are null or have no descriptor get no row. A row number can therefore be lower
    // than the position in m_items, and the running number follows the row.
    for (TListItem* item : m_items) {
        const FileDescBase* desc = item ? TFileListView::DescOf(item) : nullptr;
        if (!desc)
            continue;
        TListItem* row = NamePreview->Items()->Add();
        row->SetCaption(desc->GetDisplayName());
        row->SubItems()->Add("");
        const std::string path = TFileListView::PathOf(item);
        // Exactly one path per row, even an empty one, keeps m_rowPaths in step with the list.
        m_rowPaths.push_back(path);
        const std::string folder = RenFolderOf(path);
        if (!folder.empty() && !m_folderEntries.count(folder))
            m_folderEntries[folder] = RenFolderEntries(folder);
    }
    UpdatePreview();
}

bool TBatchrenaming::RowClashes(int row) const
{
    // Rows can exist before m_clashes covers them, for example while FormShow is adding them, so
    // the index is checked against the flags and not the list.
    return row >= 0 && static_cast<std::size_t>(row) < m_clashes.size() && m_clashes[static_cast<std::size_t>(row)];
}

void TBatchrenaming::TemplateEditChange()
{
    // A change the edit does not report as modified is ignored here, preview included.
    if (!TemplateEdit->Modified())
        return;
    const int caret = TemplateEdit->SelStart();
    const std::string text = TemplateEdit->Text().c_str();
    const std::string cleaned = CleanNameTemplate(text);
    // The caret is a byte offset: after the characters cleaned before it.
    const std::size_t before = std::min<std::size_t>(static_cast<std::size_t>(std::max(caret, 0)), text.size());
    TemplateEdit->SetText(cleaned.c_str());
    // Cleaning just the text before the caret gives its new offset: behind a two-byte character
    // the caret moves from 2 to 1.
    TemplateEdit->SetSelStart(static_cast<int>(CleanNameTemplate(text.substr(0, before)).size()));
    UpdatePreview();
}

void TBatchrenaming::StartEditChange()
{
    UpdatePreview();
}

void TBatchrenaming::StartEditAClick()
{
    UpdatePreview();
}

void TBatchrenaming::UpdatePreview()
{
    const std::string nameTemplate = TemplateText();
    const int start = StartNumber();
    const int rows = NamePreview->Items()->Count();
    // All names are built before any is shown, because whether one is taken depends on the rows
    // before it.
    m_rowNames.assign(static_cast<std::size_t>(rows), std::string());
    for (int row = 0; row < rows; ++row)
        m_rowNames[static_cast<std::size_t>(row)] =
            BuildNameFromTemplate(NamePreview->Items()->Item(row)->Caption().c_str(), nameTemplate, start + row);
    // Rows without a path of their own (filled by hand) stand for themselves: nothing is taken.
    std::vector<std::string> paths = m_rowPaths;
    paths.resize(m_rowNames.size());
    m_clashes = PredictRenameClashes(paths, m_rowNames, [this](const std::string& folder) {
        // FormShow stored the folders under the same spelling as the row paths. An empty folder
        // was not stored and yields no names.
        const auto at = m_folderEntries.find(folder);
        return at == m_folderEntries.end() ? std::vector<std::string>() : at->second;
    });
    const GString taken = LoadGStr(kRenStrTaken);
    for (int row = 0; row < rows; ++row) {
        TListItem* item = NamePreview->Items()->Item(row);
        const std::string& name = m_rowNames[static_cast<std::size_t>(row)];
        // The name is put in by replacement, not as a printf format, since a template may hold
        // "%".
        const std::string shown = RowClashes(row) ? taken.Replace("%s", name.c_str()).c_str() : name;
        if (item->SubItems()->Count() == 0)
            item->SubItems()->Add(shown.c_str());
        else
            item->SubItems()->Put(0, shown.c_str());
    }
    // The text colour is chosen from m_clashes at paint time, so new flags need a repaint.
    NamePreview->Invalidate();
}

void TBatchrenaming::NamePreviewWndProc(TMessage& message)
{
    // The rows whose new name is taken are drawn in red.
    if (message.Msg == CN_NOTIFY && message.LParam &&
        reinterpret_cast<const NMHDR*>(message.LParam)->code == NM_CUSTOMDRAW) {
        auto& draw = *reinterpret_cast<NMLVCUSTOMDRAW*>(message.LParam);
        // Without this answer at the start of a paint cycle, the control would send no
        // notification for the single rows.
        if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) {
            message.Result = CDRF_NOTIFYITEMDRAW;
            return;
        }
        if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            // For a list view dwItemSpec is the row index. CDRF_NEWFONT tells the control that the
            // drawing attributes were changed.
            if (RowClashes(static_cast<int>(draw.nmcd.dwItemSpec))) {
                draw.clrText = kRenTakenColour;
                message.Result = CDRF_NEWFONT;
            } else {
                message.Result = CDRF_DODEFAULT;
            }
            return;
        }
    }
    // Columns asking for no image get no image space in the header.
    if ((message.Msg == LVM_SETCOLUMNA || message.Msg == LVM_INSERTCOLUMNA) && message.LParam) {
        auto* column = reinterpret_cast<LVCOLUMNA*>(message.LParam);
        // With the flag cleared the control ignores iImage. The caller's structure is altered in
        // place before it is forwarded.
        if (column->iImage == -1)
            column->mask &= ~LVCF_IMAGE;
    }
    if (m_previewProc)
        m_previewProc(message);
}
