/*
 * Runs the batch converter's modal dialog: the user gathers input pictures, builds an ordered list
 * of actions and chooses an output format and folder. The constructor builds the controls first,
 * then fills them from the settings, the writable formats and the host's effects menu. Tree nodes
 * point at template records in m_templates, and adding one copies its record into m_actions, whose
 * order matches the lines of ActionListBox, so a change to one has to be made to the other.
 * StartClick turns the controls' state into a BatchRunSettings, hands it to the status dialog and
 * saves the settings afterwards. Paths are shown in the user's system form and converted back to
 * Windows form before use.
 */
#include "browser/BatchDialog.h"

#include <algorithm>
#include <string>

#include "browser/BatchParamsDialog.h"
#include "browser/BatchStatusDialog.h"
#include "browser/BatchStrings.h"
#include "browser/BrowserFolders.h"
#include "browser/BrowserHost.h"
#include "controls/ParamsDialog.h"
#include "controls/PlaceControl.h"
#include "document/Effect.h"
#include "document/EffectFactory.h"
#include "document/EffectParamRecord.h"
#include "imageio/FileDlgFilter.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "kit/GcButton.h"
#include "kit/KitMessageBox.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GStoreFile.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

namespace {

// The settings section that ReadSettings, WriteSettings and AddFolderClick share; with another
// name the values users have already saved would no longer be found.
constexpr const char* kBatchSection = "BatchConverter";
// The settings key of the folder last added with "Map toevoegen...".
constexpr const char* kBatchAddFolderKey = "AddFolderDir";
// The Effects menu's effect groups end at its third separator.
constexpr int kBatchSeparatorsBeforeEnd = 3;

AnsiString BatchText(int id, const char* suffix = "")
{
    return (LoadGStr(id) + suffix).c_str();
}

// The caption without its hot-key ampersands ("&&" stays one ampersand).
AnsiString BatchStripAmpersand(const AnsiString& caption)
{
    std::string out;
    const std::string in = caption.c_str();
    // A pair of ampersands gives one and skips both, a single one is dropped, also at the end of
    // the text: "&Blur && Sharpen" becomes "Blur & Sharpen".
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '&') {
            if (i + 1 < in.size() && in[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += in[i];
    }
    return out.c_str();
}

// An arrow glyph for the up and down buttons, black on the button face.
void BatchArrowGlyph(TSpeedButton* button, bool up)
{
    TBitmap glyph(11, 7);
    glyph.SetTransparentColor(clBtnFace);
    TCanvas* canvas = glyph.Canvas();
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(TRect(0, 0, 11, 7));
    canvas->Brush()->SetColor(clBlack);
    // Six one-pixel bars, each two pixels narrower than the one before: row 0 has half 5 and spans
    // x 0 to 10, row 5 has half 0 and is the single pixel x 5. Pointing down, row 0 lies at y 0;
    // pointing up, the rows are mirrored from y 6, so the tip lands at y 1.
    for (int row = 0; row < 6; ++row) {
        const int y = up ? 6 - row : row;
        const int half = 5 - row;
        canvas->FillRect(TRect(5 - half, y, 6 + half, y + 1));
    }
    button->SetGlyph(glyph);
}

// The user's home folder in Windows form: the default of the picture dialog's first folder.
GString BatchHomeFolder()
{
    const char* home = std::getenv("HOME");
    // HOME may be unset or empty, and the conversion below may give nothing; in these cases the
    // root of drive C stands in, so the caller gets a usable folder.
    if (!home || !*home)
        return "C:\\";
    const std::string windows = lwplatform::FromHostPath(home);
    return windows.empty() ? GString("C:\\") : GString(windows.c_str());
}

// Appends a backslash unless there is one already: "C:\Data" gains it, "C:\" stays. An empty path
// stays empty, as a lone backslash would mean the root of the current drive.
std::string AddBatchBackslash(std::string path)
{
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path;
}

// Whether the folder holds a script file (".vms").
bool BatchFolderHasScripts(const std::string& folder)
{
    WIN32_FIND_DATAA found{};
    HANDLE find = FindFirstFileA((AddBatchBackslash(folder) + "*.vms").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    // A folder can also be named "x.vms", so directories that match the pattern do not count. The
    // search ends at the first real file, and the handle is closed on both outcomes.
    bool any = false;
    do
        any = any || !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    while (!any && FindNextFileA(find, &found));
    FindClose(find);
    return any;
}

// Exchanges two lines of the list box. The first text is kept in a local, since the first Put
// overwrites it. The caller swaps the matching entries of m_actions and moves the selection.
void SwapBatchLines(TStrings* lines, int a, int b)
{
    const AnsiString first = lines->Strings(a);
    lines->Put(a, lines->Strings(b));
    lines->Put(b, first);
}

} // namespace

TBatchDialog::TBatchDialog(TComponent* owner, BrowserHost& host) : DialogSkinForm(owner), m_host(host)
{
    SetClientAreaSize(484, 500);
    SetCaption(LoadGStr(kStrBatchCaption));
    SetBorderIcons(biSystemMenu | biMinimize);
    BuildControls();
    ReadSettings();

    // The writable formats.
    m_saveFilter = std::make_unique<SaveFileDlgFilter>();
    // The combo's lines come from the same filter object that ChosenFormat later asks by index, so
    // the list must keep the filter's order: no sorting and no extra lines.
    TypeCombo->Items()->SetText(m_saveFilter->GetList().c_str());
    TypeCombo->SetItemIndex(0);
    BOpenDialog->Filter = OpenFileDlgFilter(true).GetFilter().c_str();

    // The action tree: the picture actions, then the effect groups.
    TTreeNode* pictures = ActionTree->Items()->Add(nullptr, BatchText(kStrPicture));
    const struct {
        int text;
        BatchAction action;
    } fixed[] = {
        {kStrResize, BatchAction::Resize()},
        {kStrRotate, BatchAction::Rotate()},
        {kStrPageSize, BatchAction::PageSize()},
        {kStrFlipHorizontal, BatchAction::Flip(kBatchFlipHorizontal)},
        {kStrFlipVertical, BatchAction::Flip(kBatchFlipVertical)},
    };
    for (const auto& f : fixed) {
        // The tree node keeps a bare pointer to the template. Holding the templates through
        // unique_ptr keeps their addresses fixed while the vector grows; records stored directly
        // in the vector would move and leave the nodes dangling.
        m_templates.push_back(std::make_unique<BatchAction>(f.action));
        ActionTree->Items()->AddChildObject(pictures, BatchText(f.text), m_templates.back().get());
    }
    BuildActionTree();
    ActionTree->FullExpand();
    ActionTree->SetHotTrack(true);
    ActionTree->SetSelected(pictures->GetFirstChild());

    // The user's scripts live in "Scripts" of the user's folder, beside the settings; the program
    // folder's "Scripts" (shipped ones, or those an older version saved there) is only read. A
    // script is loaded from the user's folder, or from the program's while the user has none.
    const std::string userFolder = m_host.GetUserFolder().c_str();
    const std::string userScripts = userFolder.empty() ? std::string() : AddBatchBackslash(userFolder) + "Scripts";
    if (!userScripts.empty())
        CreateDirectoryA(userScripts.c_str(), nullptr);
    // Joined without adding a separator, unlike the user's folder above, so this relies on
    // GetProgramFolder ending in a backslash.
    const std::string programScripts = std::string(m_host.GetProgramFolder().c_str()) + "Scripts";
    const bool useProgram = userScripts.empty() || (!BatchFolderHasScripts(userScripts) && BatchFolderHasScripts(programScripts));
    BSOpenDialog->InitialDir = (useProgram ? programScripts : userScripts).c_str();
    // Saving starts in the user's folder even when loading starts in the program's.
    BSSaveDialog->InitialDir = userScripts.c_str();
    TypeComboChange();
    UpdateActionButtons();
    UpdateStartButton();
}

// The nodes' data pointers lead into m_templates, which is destroyed as a member once this body
// ends and before the base form. Clearing the tree here means no node outlives the record it
// points to. The buttons are likewise released ahead of the base class's teardown.
TBatchDialog::~TBatchDialog()
{
    for (auto& b : m_buttons)
        b.reset();
    if (ActionTree)
        ActionTree->Items()->Clear();
}

// Creates a button, places it in the box and stores it in the m_buttons slot for b. The slot owns
// the button; the returned pointer is only for wiring it up and is valid until the slot is reset
// or filled again. With textId 0 the suffix is the whole caption, as for "-->".
GcButton* TBatchDialog::AddButton(Button b, TWinControl* box, int textId, const char* suffix, int left, int top,
                                  int width, int height)
{
    auto button = std::make_unique<GcButton>(nullptr);
    button->SetCaption(textId ? LoadGStr(textId) + suffix : GString(suffix));
    button->SetBounds(left, top, width, height);
    button->SetParentWindow(box);
    GcButton* raw = button.get();
    m_buttons[static_cast<std::size_t>(b)] = std::move(button);
    return raw;
}

void TBatchDialog::BuildControls()
{
    // Binds a button to a handler method without arguments. SetOnClick takes a functor object that
    // receives the button, so Call holds the dialog and the method pointer and ignores that
    // argument.
    auto click = [this](GcButton* button, void (TBatchDialog::*handler)()) {
        struct Call : GFunctorBase1_void<GcButton*> {
            TBatchDialog* dialog;
            void (TBatchDialog::*handler)();
            Call(TBatchDialog* d, void (TBatchDialog::*h)()) : dialog(d), handler(h) {}
            void operator()(GcButton*) override { (dialog->*handler)(); }
            bool Equals(const GFunctorBase1_void<GcButton*>& other) const override
            {
                // The other functor is known only by its base type, so the cast tests its kind
                // first; two are equal when dialog and method both agree.
                const auto* o = dynamic_cast<const Call*>(&other);
                return o && o->dialog == dialog && o->handler == handler;
            }
        };
        button->SetOnClick(new Call(this, handler));
    };

    GroupBox1 = Place<TGroupBox>(this, 4, 0, 477, 149);
    GroupBox1->SetCaption(BatchText(kStrInput));
    InputList = Place<TListBox>(GroupBox1, 8, 16, 329, 121);
    InputList->SetMultiSelect(true);
    click(AddButton(AddPicturesButton, GroupBox1, kStrAddPictures, "...", 344, 16, 125, 25), &TBatchDialog::AddPicturesClick);
    click(AddButton(AddFolderButton, GroupBox1, kStrAddFolder, "", 344, 48, 125, 25), &TBatchDialog::AddFolderClick);
    click(AddButton(RemoveInputsButton, GroupBox1, kStrRemove, "", 344, 80, 125, 25), &TBatchDialog::RemoveInputsClick);
    click(AddButton(ClearInputsButton, GroupBox1, kStrRemoveAll, "", 344, 112, 125, 25), &TBatchDialog::ClearInputsClick);
    // The buttons' column as wide as its widest caption needs (the designed width at least), its
    // right edge kept; the list gives up the room.
    int inputColumn = 125;
    for (Button b : {AddPicturesButton, AddFolderButton, RemoveInputsButton, ClearInputsButton})
        inputColumn = std::max(inputColumn, GetButton(b)->GetNeededWidth());
    // The right edge stays at x 469: at the designed width of 125 the buttons start at 344, and at
    // a needed width of 150 they start at 319.
    for (Button b : {AddPicturesButton, AddFolderButton, RemoveInputsButton, ClearInputsButton})
        GetButton(b)->SetBounds(469 - inputColumn, GetButton(b)->GetTop(), inputColumn, 25);
    // The 8 is the list's left edge and the 7 the gap before the buttons. A column of 125 gives
    // the designed width of 329; a column of 150 gives 304, so the list ends at 312, 7 short of
    // the buttons at 319.
    InputList->SetWidth(469 - inputColumn - 7 - 8);

    ProcessBox = Place<TGroupBox>(this, 4, 152, 477, 209);
    ProcessBox->SetCaption(BatchText(kStrActions));
    ActionTree = Place<TTreeView>(ProcessBox, 8, 16, 201, 185);
    ActionTree->SetReadOnly(true);
    ActionTree->SetIndent(19);
    ActionTree->SetShowRoot(false);
    ActionTree->SetShowLines(false);
    // The selected node stays visible when the focus leaves the tree, which matters because the
    // "-->" button acts on that selection after taking the focus.
    ActionTree->SetHideSelection(false);
    ActionTree->OnChange = [this](TObject*, TTreeNode*) { ActionTreeChange(); };
    ActionTree->OnEnter = [this](TObject*) { ActionTreeEnter(); };
    ActionTree->OnDblClick = [this](TObject*) { ActionTreeDblClick(); };
    click(AddButton(AddActionButton, ProcessBox, 0, "-->", 216, 24, 81, 25), &TBatchDialog::AddActionClick);
    click(AddButton(RemoveActionButton, ProcessBox, kStrRemove, "", 216, 56, 81, 25), &TBatchDialog::RemoveActionClick);
    click(AddButton(ResetActionsButton, ProcessBox, kStrReset, "", 216, 88, 81, 25), &TBatchDialog::ResetActionsClick);
    Label3 = PlaceLabel(ProcessBox, BatchText(kStrTasks, ":"), 304, 8, 165);
    ActionListBox = Place<TListBox>(ProcessBox, 304, 24, 165, 105);
    ActionListBox->OnClick = [this](TObject*) { ActionListBoxClick(); };
    ActionListBox->OnDblClick = [this](TObject*) { ActionListBoxDblClick(); };
    click(AddButton(ParametersButton, ProcessBox, kStrParameters, "...", 312, 136, 97, 25), &TBatchDialog::ParametersClick);
    UpButton = Place<TSpeedButton>(ProcessBox, 416, 136, 25, 25);
    DownButton = Place<TSpeedButton>(ProcessBox, 440, 136, 25, 25);
    BatchArrowGlyph(UpButton, true);
    BatchArrowGlyph(DownButton, false);
    UpButton->SetHint(BatchText(kStrUp));
    DownButton->SetHint(BatchText(kStrDown));
    UpButton->SetShowHint(true);
    DownButton->SetShowHint(true);
    UpButton->OnClick = [this](TObject*) { UpButtonClick(); };
    DownButton->OnClick = [this](TObject*) { DownButtonClick(); };
    click(AddButton(LoadScriptButton, ProcessBox, kStrLoadScript, "...", 240, 176, 109, 25), &TBatchDialog::LoadScriptClick);
    click(AddButton(SaveScriptButton, ProcessBox, kStrSaveScript, "...", 356, 176, 109, 25), &TBatchDialog::SaveScriptClick);

    DestBox = Place<TGroupBox>(this, 4, 364, 477, 101);
    DestBox->SetCaption(BatchText(kStrOutput));
    // The captions end left of their fields, as wide as their texts.
    Label1 = PlaceLabelBefore(DestBox, BatchText(kStrFileType, ":"), 112, 20);
    TypeCombo = Place<TComboBox>(DestBox, 112, 18, 217, 21);
    TypeCombo->SetStyle(csDropDownList);
    TypeCombo->SetDropDownCount(20);
    TypeCombo->OnChange = [this](TObject*) { TypeComboChange(); };
    click(AddButton(OptionsButton, DestBox, kStrOptions, "...", 336, 16, 73, 25), &TBatchDialog::OptionsClick);
    Label2 = PlaceLabelBefore(DestBox, BatchText(kStrDestFolder), 112, 52);
    DestDirBox = Place<TComboBox>(DestBox, 112, 50, 217, 21);
    // This box also takes typed text, unlike the format combo, so its text need not be one of the
    // listed folders and the start button is checked again on each change.
    DestDirBox->SetStyle(csDropDown);
    DestDirBox->SetDropDownCount(kRecentFolders);
    DestDirBox->OnChange = [this](TObject*) { onDstDirChange(); };
    click(AddButton(DestFolderButton, DestBox, kStrFolder, "...", 336, 48, 73, 25), &TBatchDialog::DestFolderClick);
    OverwriteBox = Place<TCheckBox>(DestBox, 112, 80, 297, 17);
    OverwriteBox->SetCaption(BatchText(kStrOverwritePrompt));

    click(AddButton(StartButton, this, kStrStart, "", 8, 472, 73, 25), &TBatchDialog::StartClick);
    click(AddButton(CancelButton, this, kStrCancel, "", 96, 472, 73, 25), &TBatchDialog::CancelClick);

    BOpenDialog = new TOpenDialog(this);
    BOpenDialog->Title = BatchText(kStrSelectPictures);
    // Several pictures can be picked at once, which is why AddPicturesClick reads Files and not
    // just FileName. The script dialogs below take one file.
    BOpenDialog->Options = ofHideReadOnly | ofAllowMultiSelect | ofPathMustExist | ofFileMustExist;
    BSOpenDialog = new TOpenDialog(this);
    BSOpenDialog->Title = BatchText(kStrLoadScript);
    BSOpenDialog->Filter = m_host.FormatWithTitle(kStrScriptOpenFilter).c_str();
    BSOpenDialog->Options = ofHideReadOnly | ofPathMustExist | ofFileMustExist;
    BSSaveDialog = new TSaveDialog(this);
    BSSaveDialog->Title = BatchText(kStrSaveScript);
    BSSaveDialog->Filter = m_host.FormatWithTitle(kStrScriptFilter).c_str();
    BSSaveDialog->DefaultExt = "vms";
    BSSaveDialog->Options = ofHideReadOnly | ofOverwritePrompt | ofPathMustExist;

    // Nothing is selected or listed yet, so the buttons that need a selection or a complete job
    // start disabled; the constructor sets them again from the real state at its end.
    GetButton(ParametersButton)->SetEnabled(false);
    UpButton->SetEnabled(false);
    DownButton->SetEnabled(false);
    GetButton(StartButton)->SetEnabled(false);
}

// Fills the controls from the settings, so BuildControls has to run first. Without an ini file
// only the picture dialog's start folder is set, to the home folder.
void TBatchDialog::ReadSettings()
{
    std::unique_ptr<GIniFile> ini = m_host.OpenIniFile();
    if (!ini) {
        BOpenDialog->InitialDir = BatchHomeFolder().c_str();
        return;
    }
    OverwriteBox->SetChecked(ini->ReadBool(kBatchSection, "OverwritePrompt", false));
    BOpenDialog->InitialDir = ini->ReadString(kBatchSection, "SrcDir", BatchHomeFolder()).c_str();
    // The keys run from DestDir1 upwards, and empty ones are passed over, so gaps in the settings
    // leave no blank lines in the box.
    for (int i = 1; i <= kRecentFolders; ++i) {
        const GString folder = ini->ReadString(kBatchSection, GString(("DestDir" + std::to_string(i)).c_str()), "");
        if (!folder.IsEmpty())
            DestDirBox->Items()->Add(lwplatform::DisplayPath(folder.c_str()).c_str());
    }
    // WriteSettings stores the folder of the last run as DestDir1, so the first line is the one to
    // show again.
    if (DestDirBox->Items()->Count() > 0)
        DestDirBox->SetText(DestDirBox->Items()->Strings(0));
}

// Saves the prompt option and picture folder in any case, but touches the recent folders only when
// the destination in the box exists, so a mistyped path does not enter the list.
void TBatchDialog::WriteSettings()
{
    std::unique_ptr<GIniFile> ini = m_host.OpenIniFile();
    if (!ini)
        return;
    ini->WriteBool(kBatchSection, "OverwritePrompt", OverwriteBox->Checked());
    ini->WriteString(kBatchSection, "SrcDir", BOpenDialog->InitialDir.c_str());
    // The box shows the folders as the user's system names them; the settings keep the Windows form.
    const std::string text = lwplatform::PathFromDisplay(DestDirBox->Text().c_str());
    if (text.empty() || !GFileName(text.c_str()).DirExists())
        return;
    ini->WriteString(kBatchSection, "DestDir1", text.c_str());
    int key = 2;
    // The current folder already went out as DestDir1, so it is skipped here and the others move
    // down behind it. With "D:\Out" in the box and "C:\A", "D:\Out", "C:\B" listed, DestDir1 is
    // "D:\Out", DestDir2 "C:\A" and DestDir3 "C:\B". The key has its own counter so that the
    // skipped line leaves no gap.
    for (int i = 0; i < 7 && i < DestDirBox->Items()->Count(); ++i) {
        const std::string item = lwplatform::PathFromDisplay(DestDirBox->Items()->Strings(i).c_str());
        if (item == text)
            continue;
        ini->WriteString(kBatchSection, GString(("DestDir" + std::to_string(key)).c_str()), item.c_str());
        ++key;
    }
}

int TBatchDialog::ShowModal()
{
    return RunModal();
}

void TBatchDialog::ShowError(const GString& text)
{
    ShowErrorBox(text);
}

// --- scripts

void TBatchDialog::LoadScript(const GFileName& fileName)
{
    ScriptReadResult read = ReadScript(fileName);
    // A script that is there but was not read whole has been told by the rule for the user's
    // files (which file, why, the name it is kept under); no second box.
    const bool toldAsKept = GStoreNotWhole(fileName);
    // Both early returns come before m_actions is touched, so a file that cannot be opened or is
    // no script leaves the current list as it was. A damaged script goes on with the records that
    // could be read.
    switch (read.status) {
    case ScriptStatus::CannotOpen:
        if (!toldAsKept)
            ShowError(LoadGStr(kStrReadError));
        return;
    case ScriptStatus::NotScript: ShowError(m_host.FormatWithTitle(kStrNoScript)); return;
    default: break;
    }
    m_actions = std::move(read.actions);
    ActionListBox->Items()->Clear();
    // A line is added even when BatchActionName gives an empty text for an unknown effect or type;
    // leaving it out would shift the later lines against m_actions.
    for (const BatchAction& a : m_actions)
        ActionListBox->Items()->Add(BatchActionName(a).c_str());
    if (read.status == ScriptStatus::Damaged && !toldAsKept)
        ShowError(LoadGStr(kStrReadError));
    // Selects the last action. An empty list gives -1, no selection, and UpdateActionButtons then
    // disables the buttons that need one.
    ActionListBox->SetItemIndex(ActionListBox->Items()->Count() - 1);
    UpdateActionButtons();
}

// Writes the actions in list order. If that fails, the old script and the list in memory are both
// unchanged, so the user can save again under another name.
void TBatchDialog::SaveScript(const GFileName& fileName)
{
    if (WriteScript(fileName, m_actions) != ScriptStatus::Ok)
        ShowError(LoadGStr(kStrWriteError));
}

// --- the action tree and list

void TBatchDialog::BuildActionTree()
{
    // Without an effects menu the tree offers just the picture actions added by the constructor.
    TMenuItem* effects = m_host.GetEffectsMenu();
    if (!effects)
        return;
    int separators = 0;
    for (int i = 0; i < effects->Count(); ++i) {
        TMenuItem* item = effects->Items(i);
        // The first two separators are stepped over and the third ends the walk, so whatever
        // follows it in the menu stays out of the tree. Entries without a submenu are not effect
        // groups and are skipped as well.
        if (item->Caption() == "-") {
            if (++separators == kBatchSeparatorsBeforeEnd)
                break;
            continue;
        }
        if (item->Count() == 0)
            continue;
        TTreeNode* group = ActionTree->Items()->Add(nullptr, BatchStripAmpersand(item->Caption()));
        AddEffectItems(group, item);
        // A group whose entries gave no usable record would be a heading with nothing to add, so
        // it is taken out again.
        if (group->Count() == 0)
            group->Delete();
    }
}

// Adds the effects of a menu and its submenus to one group. The recursion passes the same group
// on, so nested submenus are flattened and their effects all sit at level 1, the level that
// ActionTreeChange and AddAction accept.
void TBatchDialog::AddEffectItems(TTreeNode* group, TMenuItem* item)
{
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* sub = item->Items(i);
        if (sub->Count() > 0) {
            AddEffectItems(group, sub);
            continue;
        }
        if (sub->Caption() == "-")
            continue;
        // The low byte of the menu tag is the effect id: a tag of 0x0112 gives 0x12. The effect is
        // created just to read its parameter record and is freed at the end of this pass, so the
        // template has to be a copy.
        std::unique_ptr<LW::Effect> effect(LW::CreateEffect(static_cast<EffectId>(sub->Tag() & 0xFF), -1));
        if (!effect)
            continue;
        const EffectParamRecord* record = effect->GetParamRecord();
        if (!record)
            continue;
        // Effects that cannot be created, report no record or report one that is not well formed
        // are left out, which keeps the templates to records BatchAction can work with.
        std::optional<BatchAction> copy = BatchAction::FromEffectRecord(*record);
        if (!copy)
            continue;
        m_templates.push_back(std::make_unique<BatchAction>(std::move(*copy)));
        ActionTree->Items()->AddChildObject(group, BatchStripAmpersand(sub->Caption()), m_templates.back().get());
    }
}

// Level 0 holds the group headings, which are no actions, so "-->" is enabled for level 1 alone;
// no selection disables it.
void TBatchDialog::ActionTreeChange()
{
    TTreeNode* node = ActionTree->Selected();
    GetButton(AddActionButton)->SetEnabled(node && node->Level() == 1);
}

void TBatchDialog::ActionTreeEnter()
{
    ActionTreeChange();
}

void TBatchDialog::ActionTreeDblClick()
{
    AddAction(ActionTree->Selected());
}

void TBatchDialog::AddAction(TTreeNode* node)
{
    if (!node || node->Level() != 1 || !node->Data())
        return;
    const auto* action = static_cast<const BatchAction*>(node->Data());
    ActionListBox->Items()->Add(node->Text());
    // The list gets its own copy of the template, so the same action can be added twice with
    // different parameters and editing one changes neither the other nor the tree.
    m_actions.push_back(*action);
    ActionListBox->SetItemIndex(ActionListBox->Items()->Count() - 1);
    UpdateActionButtons();
}

void TBatchDialog::AddActionClick()
{
    AddAction(ActionTree->Selected());
    UpdateStartButton();
}

void TBatchDialog::RemoveActionClick()
{
    const int index = ActionListBox->ItemIndex();
    // ItemIndex is -1 without a selection. The index is also held against m_actions, because it is
    // used to erase from the vector as well as from the list box.
    if (index < 0 || index >= static_cast<int>(m_actions.size()))
        return;
    m_actions.erase(m_actions.begin() + index);
    ActionListBox->Items()->Delete(index);
    UpdateActionButtons();
    UpdateStartButton();
}

void TBatchDialog::ResetActionsClick()
{
    m_actions.clear();
    ActionListBox->Items()->Clear();
    UpdateActionButtons();
    UpdateStartButton();
}

void TBatchDialog::UpButtonClick()
{
    const int index = ActionListBox->ItemIndex();
    if (index < 1 || index >= static_cast<int>(m_actions.size()))
        return;
    std::swap(m_actions[static_cast<std::size_t>(index)], m_actions[static_cast<std::size_t>(index - 1)]);
    SwapBatchLines(ActionListBox->Items(), index, index - 1);
    ActionListBox->SetItemIndex(index - 1);
    UpdateActionButtons();
}

void TBatchDialog::DownButtonClick()
{
    const int index = ActionListBox->ItemIndex();
    // The last action has no neighbour below: with three actions and index 2, 2 + 1 >= 3 returns.
    if (index < 0 || index + 1 >= static_cast<int>(m_actions.size()))
        return;
    std::swap(m_actions[static_cast<std::size_t>(index)], m_actions[static_cast<std::size_t>(index + 1)]);
    SwapBatchLines(ActionListBox->Items(), index, index + 1);
    ActionListBox->SetItemIndex(index + 1);
    UpdateActionButtons();
}

void TBatchDialog::ActionListBoxClick()
{
    UpdateActionButtons();
}

void TBatchDialog::ActionListBoxDblClick()
{
    EditAction(ActionListBox->ItemIndex());
}

void TBatchDialog::ParametersClick()
{
    EditAction(ActionListBox->ItemIndex());
}

// Opens the parameter dialog for one action. Both the button and a double click come here, so
// index may be -1 or belong to an action without parameters; either case just disables the button.
void TBatchDialog::EditAction(int index)
{
    if (index < 0 || index >= static_cast<int>(m_actions.size())) {
        GetButton(ParametersButton)->SetEnabled(false);
        return;
    }
    BatchAction& action = m_actions[static_cast<std::size_t>(index)];
    // The flips have a parameter count of 0 and nothing to edit. An effect with a count of 0 still
    // has its blend mode and transparency bytes, so it passes. UpdateActionButtons makes the same
    // test, and the two have to agree.
    if (action.ParamCount() == 0 && action.Type() != kBatchEffect) {
        GetButton(ParametersButton)->SetEnabled(false);
        return;
    }
    TBatchParamsDialog dialog(this);
    // The dialog gets the address of the list's own record and nothing is copied back afterwards.
    // m_actions must not grow or shrink while it runs, as that could move or destroy the record.
    dialog.SetRecord(&action);
    dialog.SetCaption(GString(ActionListBox->Items()->Strings(index).c_str()));
    dialog.RunModal();
}

// Sets the buttons that depend on the action list and its selection, and has to be called after
// either changes. With three actions, index 0 allows only Down, index 2 only Up and index 1 both;
// saving a script needs at least one action.
void TBatchDialog::UpdateActionButtons()
{
    const int count = static_cast<int>(m_actions.size());
    GetButton(SaveScriptButton)->SetEnabled(count > 0);
    const int index = ActionListBox->ItemIndex();
    if (index >= 0 && index < count) {
        const BatchAction& a = m_actions[static_cast<std::size_t>(index)];
        GetButton(ParametersButton)->SetEnabled(a.ParamCount() > 0 || a.Type() == kBatchEffect);
        UpButton->SetEnabled(index > 0);
        DownButton->SetEnabled(index < count - 1);
    } else {
        GetButton(ParametersButton)->SetEnabled(false);
        UpButton->SetEnabled(false);
        DownButton->SetEnabled(false);
    }
}

// --- inputs

void TBatchDialog::AddPicturesClick()
{
    if (BOpenDialog->Execute()) {
        TStrings* files = BOpenDialog->Files();
        for (int i = 0; i < files->Count(); ++i)
            InputList->Items()->Add(lwplatform::DisplayPath(files->Strings(i).c_str()).c_str());
        // The folder of the chosen pictures becomes the dialog's next start folder, and
        // WriteSettings later stores it as SrcDir.
        const GString folder = GFileName(BOpenDialog->FileName.c_str()).GetPath();
        if (!folder.IsEmpty())
            BOpenDialog->InitialDir = folder.c_str();
    }
    UpdateStartButton();
}

void TBatchDialog::AddFolderClick()
{
    const std::string start = BrowserChooserStart(m_host, BrowserReadSetting(m_host, kBatchSection, kBatchAddFolderKey));
    const std::string chosen = BrowserChooseFolder(Handle(), LoadGStr(kStrAddFolder).c_str(), start);
    if (!chosen.empty()) {
        BrowserWriteSetting(m_host, kBatchSection, kBatchAddFolderKey, chosen);
        GFileName folder(chosen.c_str());
        folder.AddSeparator();
        WIN32_FIND_DATAA found{};
        HANDLE find = FindFirstFileA((std::string(folder.c_str()) + "*.*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            // The names are collected first and the search handle closed before the list box is
            // filled. Subfolders are skipped and not searched, and files are taken whatever their
            // extension.
            std::vector<std::string> names;
            do {
                const std::string name = found.cFileName;
                if (name == "." || name == ".." || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    continue;
                names.push_back(name);
            } while (FindNextFileA(find, &found));
            FindClose(find);
            for (const std::string& name : names)
                InputList->Items()->Add(lwplatform::DisplayPath(std::string(folder.c_str()) + name).c_str());
        }
    }
    UpdateStartButton();
}

void TBatchDialog::RemoveInputsClick()
{
    for (int i = InputList->Items()->Count() - 1; i >= 0; --i)
        if (InputList->Selected(i))
            InputList->Items()->Delete(i);
    UpdateStartButton();
}

void TBatchDialog::ClearInputsClick()
{
    InputList->Items()->Clear();
    UpdateStartButton();
}

// --- output

GImageFormat TBatchDialog::ChosenFormat() const
{
    const int index = TypeCombo->ItemIndex();
    // The filter is made only after the controls, so it can still be missing when this is asked;
    // that and a combo without a selection both give ImageFormatNone.
    if (!m_saveFilter || index < 0 || index >= static_cast<int>(m_saveFilter->size()))
        return ImageFormatNone;
    return m_saveFilter->FormatAt(index);
}

void TBatchDialog::TypeComboChange()
{
    LoaderSrv* loader = GetCurrentLoaderSrv();
    const GImageFormat format = ChosenFormat();
    // Options can be opened only when there is a loader service, a format is chosen and that
    // format has encoder options.
    GetButton(OptionsButton)->SetEnabled(loader && format != ImageFormatNone && loader->HasEncoderOptions(format));
}

void TBatchDialog::OptionsClick()
{
    if (LoaderSrv* loader = GetCurrentLoaderSrv())
        loader->EditEncoderOptions(ChosenFormat(), Handle());
}

void TBatchDialog::DestFolderClick()
{
    // The target folder last used is the one the box shows (kept in the settings).
    const std::string start =
        BrowserChooserStart(m_host, lwplatform::PathFromDisplay(DestDirBox->Text().c_str()).c_str());
    const std::string chosen = BrowserChooseFolder(Handle(), LoadGStr(kStrChooseDestination).c_str(), start);
    // An empty result leaves the folder in the box as it was.
    if (!chosen.empty())
        DestDirBox->SetText(lwplatform::DisplayPath(chosen).c_str());
    UpdateStartButton();
}

void TBatchDialog::onDstDirChange()
{
    UpdateStartButton();
}

// A run needs a destination text, at least one input and at least one action. The test covers only
// whether the text is there, not whether the folder exists. Handlers that change one of the three
// call this afterwards.
void TBatchDialog::UpdateStartButton()
{
    GetButton(StartButton)->SetEnabled(!DestDirBox->Text().IsEmpty() && InputList->Items()->Count() > 0
                                       && ActionListBox->Items()->Count() > 0);
}

void TBatchDialog::LoadScriptClick()
{
    if (BSOpenDialog->Execute())
        LoadScript(GFileName(BSOpenDialog->FileName.c_str()));
    UpdateStartButton();
}

void TBatchDialog::SaveScriptClick()
{
    if (BSSaveDialog->Execute())
        SaveScript(GFileName(BSSaveDialog->FileName.c_str()));
}

// Takes a snapshot of the controls for one run. The paths go back from display form to Windows
// form, and the actions are copied, so the run does not depend on the dialog's list.
BatchRunSettings TBatchDialog::RunSettings() const
{
    BatchRunSettings s;
    for (int i = 0; i < InputList->Items()->Count(); ++i)
        s.inputs.emplace_back(lwplatform::PathFromDisplay(InputList->Items()->Strings(i).c_str()).c_str());
    s.actions = m_actions;
    s.destination = lwplatform::PathFromDisplay(DestDirBox->Text().c_str()).c_str();
    s.overwritePrompt = OverwriteBox->Checked();
    s.format = ChosenFormat();
    return s;
}

void TBatchDialog::StartClick()
{
    // The button's state stands for the three conditions of UpdateStartButton, so a call while it
    // is disabled starts nothing.
    if (!GetButton(StartButton)->IsEnabled())
        return;
    Hide();
    {
        // The inner block ends the status dialog's life before the settings are saved and the main
        // window is raised. The batch dialog stays hidden meanwhile but must live on, as it is the
        // status dialog's owner.
        TBatchStatusDialog status(this, ChosenFormat(), &m_host);
        status.SetSettings(RunSettings());
        status.Execute();
    }
    WriteSettings();
    m_host.BringMainWindowToTop();
    SetModalResult(kModalOk);
}

// Leaves without WriteSettings, so a changed destination, prompt option or picture folder is not
// stored.
void TBatchDialog::CancelClick()
{
    SetModalResult(kModalCancel);
}
