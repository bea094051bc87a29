/*
 * Builds the capture options dialog from a settings record and turns the user's choices back into
 * one. The constructor places the controls, attaches the handlers and then applies the settings,
 * so the handlers themselves set the first enabled states. While the dialog runs, the trigger and
 * output radio buttons switch the controls that belong to them, and the format list decides
 * whether encoder options can be edited. Start checks the folder and the hot key before it ends
 * the dialog, while Cancel ends it unchecked. GetSettings reads the controls directly, so it has
 * to run while the dialog still exists.
 */
#include "capture/CaptureDialog.h"

#include <algorithm>

#include "controls/ParamsDialog.h"
#include "controls/PlaceControl.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "kit/GcButton.h"
#include "kit/GcFolderBrowser.h"
#include "kit/KitMessageBox.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "platform/win32/WinPath.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "capture/CaptureHost.h"
#include "capture/CaptureService.h"

namespace {

// The modal results by which the caller tells Start from Cancel; both are nonzero because a modal
// result of zero keeps a form running.
enum : int { kResultOkCaptureDialog = 1, kResultCancelCaptureDialog = 2 };
// The hot-key names in index order, CR LF between them.
constexpr int kHotKeyNamesCaptureDialog = 49184;
// The chosen hot key (its name, the program's command on it) is the program's own.
constexpr int kHotKeyTakenCaptureDialog = 51910;

TRadioButton* PlaceRadioCaptureDialog(TWinControl* parent, int textId, int left, int top, int width)
{
    auto* button = Place<TRadioButton>(parent, left, top, width, 17);
    button->SetCaption(LoadGStr(textId).c_str());
    return button;
}

TCheckBox* PlaceCheckCaptureDialog(TWinControl* parent, int textId, int left, int top, int width)
{
    auto* box = Place<TCheckBox>(parent, left, top, width, 17);
    box->SetCaption(LoadGStr(textId).c_str());
    return box;
}

TGroupBox* PlaceGroupCaptureDialog(TWinControl* parent, int textId, int left, int top, int width, int height)
{
    auto* group = Place<TGroupBox>(parent, left, top, width, height);
    group->SetCaption(LoadGStr(textId).c_str());
    return group;
}

// Returns the button in a unique_ptr that the dialog keeps as a member, unlike the Place helpers
// above, whose controls are held as raw pointers.
std::unique_ptr<GcButton> PlaceButtonCaptureDialog(TWinControl* parent, const GString& caption, int left, int top,
                                                   int width, int height)
{
    auto button = std::make_unique<GcButton>(nullptr);
    button->SetCaption(caption);
    button->SetBounds(left, top, width, height);
    button->SetParentWindow(parent);
    return button;
}

GString ProgramTitleCaptureDialog()
{
    // The host's title wins; without a host the application's title serves, and without an
    // Application object the result is empty.
    if (CaptureHost* host = GetCaptureHost())
        return host->ProgramTitle();
    return Application ? GString(Application->Title().c_str()) : GString();
}

} // namespace

// The order matters: controls first, then the filter and the handlers, then the settings, since
// applying a setting can run a handler that touches controls in the same group.
TCaptureDialog::TCaptureDialog(TComponent* owner, const CaptureSettings& settings) : DialogSkinForm(owner)
{
    // Every position below is fixed in pixels against this size. The bottom row, for example, ends
    // at 392 + 25 = 417 of 418, so a taller group needs a taller form and a lower button row.
    SetSkinClientSize(*this, 393, 418);
    SetCaption(LoadGStr(50000).c_str());

    // Radio buttons exclude one another within their parent, so each of the three groups holds one
    // independent choice: area, trigger and output.
    GroupBox1 = PlaceGroupCaptureDialog(this, 49438, 4, 4, 385, 101);
    AreaDesktop = PlaceRadioCaptureDialog(GroupBox1, 49528, 20, 24, 193);
    AreaWin = PlaceRadioCaptureDialog(GroupBox1, 49194, 20, 48, 193);
    AreaClient = PlaceRadioCaptureDialog(GroupBox1, 49607, 20, 72, 193);
    CursorBox = PlaceCheckCaptureDialog(GroupBox1, 49740, 212, 72, 168);

    GroupBox2 = PlaceGroupCaptureDialog(this, 49195, 4, 112, 385, 133);
    ActivateHotkey = PlaceRadioCaptureDialog(GroupBox2, 49596, 20, 24, 345);
    HotkeyList = Place<TComboBox>(GroupBox2, 40, 48, 81, 21);
    HotkeyList->SetStyle(csDropDownList);
    // The item index is the stored hot-key index, so the order of the names must match
    // CaptureClass::HotKeyOf: 0 to 11 are F12 down to F1, 12 to 23 the same keys with Alt, 24 to
    // 35 with Ctrl. Index 13 gives 13 / 12 = 1 (Alt) and 13 % 12 = 1, hence Alt+F11.
    HotkeyList->Items()->SetText(LoadGStr(kHotKeyNamesCaptureDialog).c_str());
    CbRepeat = PlaceCheckCaptureDialog(GroupBox2, 50377, 40, 76, 137);
    ActivateTimer = PlaceRadioCaptureDialog(GroupBox2, 50081, 20, 104, 93);
    SecondsEdit = Place<TIntEdit>(GroupBox2, 100, 102, 41, 21);
    SecondsEdit->SetTabOrder(3);
    // The edit and the up-down carry the same range, 1 to 1000 seconds; change both together.
    SecondsEdit->SetMax(1000);
    SecondsEdit->SetMin(1);
    SecondsEdit->SetPosition(1);
    TimerUD = Place<TUpDown>(GroupBox2, 141, 100, 10, 21);
    TimerUD->SetMin(1);
    TimerUD->SetMax(1000);
    TimerUD->SetAssociate(SecondsEdit);
    SecLabel = PlaceLabel(GroupBox2, LoadGStr(50013).c_str(), 156, 104, 49);

    GroupBox3 = PlaceGroupCaptureDialog(this, 49249, 3, 252, 386, 133);
    GString openText;
    // The loaded text is a format string that takes the program's title, which is why this radio
    // button is not placed through the helper that loads a caption by id.
    openText.Format(LoadGStr(50378).c_str(), ProgramTitleCaptureDialog().c_str());
    OpenInLW = Place<TRadioButton>(GroupBox3, 20, 24, 345, 17);
    OpenInLW->SetCaption(openText.c_str());
    SaveAsFile = PlaceRadioCaptureDialog(GroupBox3, 50379, 20, 48, 345);
    // The two labels end where their boxes begin, 7 pixels before them; they reach further left
    // than their texts need in the dialog's face, so a wider face is not cut.
    Label1 = PlaceLabel(GroupBox3, (LoadGStr(49364) + ":").c_str(), 8, 76, 97);
    // An autosizing label would shrink to its text and leave the right alignment without effect.
    Label1->SetAutoSize(false);
    Label1->SetAlignment(taRightJustify);
    TypeCombo = Place<TComboBox>(GroupBox3, 112, 72, 177, 21);
    TypeCombo->SetStyle(csDropDownList);
    TypeCombo->SetDropDownCount(20);
    Label2 = PlaceLabel(GroupBox3, LoadGStr(50217).c_str(), 8, 104, 98);
    Label2->SetAutoSize(false);
    Label2->SetAlignment(taRightJustify);
    DestDirBox = Place<TComboBox>(GroupBox3, 112, 100, 177, 21);
    // This list can also be typed into, so the folder need not be one of its items; the other
    // methods read the Text, not the item index.
    DestDirBox->SetStyle(csDropDown);

    OptionsButton = PlaceButtonCaptureDialog(GroupBox3, LoadGStr(49864) + "...", 296, 70, 73, 25);
    FolderButton = PlaceButtonCaptureDialog(GroupBox3, LoadGStr(49869) + "...", 296, 98, 73, 25);
    StartButton = MakeFormButton(*this, 50051, 106, 392, 75, 25);
    CancelButton = MakeFormButton(*this, 49185, 200, 392, 73, 25);
    OptionsButton->SetOnClick(new GFunctor1_void<TCaptureDialog, GcButton*>(this, &TCaptureDialog::OptionsClick));
    FolderButton->SetOnClick(new GFunctor1_void<TCaptureDialog, GcButton*>(this, &TCaptureDialog::FolderClick));
    StartButton->SetOnClick(new GFunctor1_void<TCaptureDialog, GcButton*>(this, &TCaptureDialog::StartClick));
    CancelButton->SetOnClick(new GFunctor1_void<TCaptureDialog, GcButton*>(this, &TCaptureDialog::CancelClick));
    m_filter = std::make_unique<SaveFileDlgFilter>();

    // Both trigger buttons share one handler, which tells them apart by the sender. The handlers
    // must be attached before the settings are applied, or checking a button there would leave the
    // enabled states unset.
    ActivateHotkey->OnClick = [this](TObject* sender) { ActivateHotkeyClick(sender); };
    ActivateTimer->OnClick = [this](TObject* sender) { ActivateHotkeyClick(sender); };
    OpenInLW->OnClick = [this](TObject* sender) { OpenInWLClick(sender); };
    SaveAsFile->OnClick = [this](TObject* sender) { SaveAsPictureClick(sender); };
    TypeCombo->OnChange = [this](TObject* sender) { FormatComboChange(sender); };

    // The settings: checking a radio button runs its click handler, which sets the enabled states.
    if (settings.area == 0)
        AreaDesktop->SetChecked(true);
    else if (settings.area == 1)
        AreaWin->SetChecked(true);
    else if (settings.area == 2)
        AreaClient->SetChecked(true);
    if (settings.hotKeyMode)
        ActivateHotkey->SetChecked(true);
    else
        ActivateTimer->SetChecked(true);
    // The index is not checked here; HotKeyOf clamps whatever index it is given to 0..35.
    HotkeyList->SetItemIndex(settings.hotKeyIndex);
    TimerUD->SetPosition(settings.delaySeconds);
    // The edit takes the position the up-down reports back rather than the raw setting, so the two
    // start out equal.
    SecondsEdit->SetPosition(TimerUD->Position());
    CursorBox->SetChecked(settings.drawCursor);
    CbRepeat->SetChecked(settings.repeat);
    if (settings.saveToFile)
        SaveAsFile->SetChecked(true);
    else
        OpenInLW->SetChecked(true);
    // The folders as the user's own system names them; the settings keep their Windows form.
    for (const GString& folder : settings.folders)
        DestDirBox->Items()->Add(lwplatform::DisplayPath(folder.c_str()).c_str());
    // The first folder is the current one: GetSettings puts the latest choice at the front, and
    // the service saves into the front entry.
    DestDirBox->SetItemIndex(0);
    if (settings.folders.empty())
        DestDirBox->SetText("");
    // The items come from the filter in its own order, so a combo index is also a filter index;
    // SelectedFormat depends on that. Sorting or adding items here would select the wrong format.
    TypeCombo->Items()->SetText(m_filter->GetList().c_str());
    TypeCombo->SetItemIndex(m_filter->IndexOf(static_cast<GImageFormat>(settings.fileFormat)));
    FormatComboChange(TypeCombo);
}

TCaptureDialog::~TCaptureDialog()
{
    // The buttons go before the base class is torn down, two of them having been placed in
    // GroupBox3 and two on the form itself.
    OptionsButton.reset();
    FolderButton.reset();
    StartButton.reset();
    CancelButton.reset();
    m_filter.reset();
}

bool TCaptureDialog::SelectedFormat(GImageFormat& format) const
{
    const int index = TypeCombo->ItemIndex();
    // On false the caller's format is left untouched, which lets GetSettings keep the stored one.
    if (!m_filter || index < 0 || index >= static_cast<int>(m_filter->size()))
        return false;
    format = m_filter->FormatAt(index);
    return true;
}

void TCaptureDialog::ActivateHotkeyClick(TObject* sender)
{
    const bool hotKey = sender == ActivateHotkey;
    // A sender that is neither trigger button changes nothing.
    if (!hotKey && sender != ActivateTimer)
        return;
    HotkeyList->SetEnabled(hotKey);
    CbRepeat->SetEnabled(hotKey);
    SecondsEdit->SetEnabled(!hotKey);
    TimerUD->SetEnabled(!hotKey);
    SecLabel->SetEnabled(!hotKey);
}

void TCaptureDialog::OpenInWLClick(TObject*)
{
    TypeCombo->SetEnabled(false);
    DestDirBox->SetEnabled(false);
    OptionsButton->SetEnabled(false);
    FolderButton->SetEnabled(false);
}

void TCaptureDialog::SaveAsPictureClick(TObject*)
{
    TypeCombo->SetEnabled(true);
    DestDirBox->SetEnabled(true);
    // The options button is not simply switched on, because it also depends on the selected
    // format.
    FormatComboChange(TypeCombo);
    FolderButton->SetEnabled(true);
}

void TCaptureDialog::FormatComboChange(TObject*)
{
    GImageFormat format = 0;
    LoaderSrv* loader = GetCurrentLoaderSrv();
    // The order of the tests matters: format holds a real value only once SelectedFormat has
    // succeeded, and without a loader the button stays disabled.
    OptionsButton->SetEnabled(loader && SelectedFormat(format) && loader->HasEncoderOptions(format));
}

void TCaptureDialog::OptionsClick(GcButton*)
{
    GImageFormat format = 0;
    LoaderSrv* loader = GetCurrentLoaderSrv();
    if (!loader || !SelectedFormat(format))
        return;
    loader->EditEncoderOptions(format, this);
    OptionsButton->SetEnabled(loader->HasEncoderOptions(format));
}

void TCaptureDialog::FolderClick(GcButton*)
{
    GcFolderBrowser browser(Handle(), LoadGStr(50218));
    // The box shows the path in the user's system form, while the chooser works on the Windows
    // form, so the text is converted on the way in and back again on the way out.
    GFileName folder(GString(lwplatform::PathFromDisplay(DestDirBox->Text().c_str()).c_str()));
    // The target folder kept in the settings, where the chooser opens.
    browser.SetStartFolder(folder);
    // The result goes only into the text of the box; GetSettings later adds it to the folder list.
    // If the chooser is not confirmed, the text stays as it was.
    if (browser.Execute(folder))
        DestDirBox->SetText(lwplatform::DisplayPath(folder.c_str()).c_str());
}

void TCaptureDialog::StartClick(GcButton*)
{
    // Only a capture saved as a file needs the folder: the box is greyed out while the capture
    // opens as a new picture.
    if (SaveAsFile->Checked() && DestDirBox->Text().IsEmpty()) {
        // Returning without a modal result keeps the dialog open, so the user can correct the
        // entry; the hot-key check below does the same.
        ShowErrorBox(LoadGStr(49496));
        return;
    }
    // A hot key the program itself answers to would do both at once: the user chooses another.
    if (ActivateHotkey->Checked()) {
        UINT modifiers = 0;
        UINT key = 0;
        // The service registers its key through this same mapping, so the key tested here is the
        // one it will ask for.
        CaptureClass::HotKeyOf(HotkeyList->ItemIndex(), modifiers, key);
        // Without a host, or with one that does not override CommandOnKey, the answer is empty and
        // the key is accepted.
        const GString command = GetCaptureHost() ? GetCaptureHost()->CommandOnKey(modifiers, key) : GString();
        if (!command.IsEmpty()) {
            const int index = HotkeyList->ItemIndex();
            // With nothing selected the index is -1: HotKeyOf has then tested index 0 (F12), but
            // there is no item to read a name from.
            const AnsiString name = index >= 0 ? HotkeyList->Items()->Strings(index) : AnsiString();
            GString text;
            text.Format(LoadGStr(kHotKeyTakenCaptureDialog).c_str(), name.c_str(), command.c_str());
            ShowErrorBox(text);
            return;
        }
    }
    SetModalResult(kResultOkCaptureDialog);
}

void TCaptureDialog::CancelClick(GcButton*)
{
    SetModalResult(kResultCancelCaptureDialog);
}

// Updates the record in place: the area and the format keep their old values when nothing is
// selected, and the folder list is extended rather than rebuilt, so pass in the current settings
// and not an empty record.
void TCaptureDialog::GetSettings(CaptureSettings& settings) const
{
    if (AreaDesktop->Checked())
        settings.area = 0;
    else if (AreaWin->Checked())
        settings.area = 1;
    else if (AreaClient->Checked())
        settings.area = 2;
    settings.hotKeyMode = ActivateHotkey->Checked();
    settings.saveToFile = SaveAsFile->Checked();
    settings.drawCursor = CursorBox->Checked();
    settings.hotKeyIndex = HotkeyList->ItemIndex();
    settings.repeat = CbRepeat->Checked();
    // Whole seconds; the service raises anything below 1 to 1 and multiplies by 1000 for its
    // timer, so 10 becomes 10000.
    settings.delaySeconds = SecondsEdit->Position();
    // No format selected (the stored one is not writable and none was chosen): the record's stays.
    GImageFormat format = 0;
    if (SelectedFormat(format))
        settings.fileFormat = format;
    // The typed folder goes to the front, with its trailing separator: the saved file's name is
    // appended to it. An equal entry further back stays.
    const std::string typed = lwplatform::PathFromDisplay(DestDirBox->Text().c_str());
    // An empty box leaves the list alone. Otherwise the list grows by one: typing C: with a
    // trailing folder D before the entries A and B gives D, A, B. The service writes only the
    // first ten to its INI file, so the oldest entries drop out there.
    if (!typed.empty())
        settings.folders.insert(settings.folders.begin(), GFileName(GString(typed.c_str())).WithSeparator());
}
