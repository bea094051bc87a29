// What the common dialogs share: the extended error of the calling thread's last dialog call, the
// frame and items of their templates, the task-modal run of a dialog that a test hook answers by
// entering its answer as a person would, and the window system's dialog texts in Dutch and English.
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinCommonDialogInternal.h"

#include "platform/win32/WinDialogTexts.h"
#include "platform/win32/WinModal.h"

#include <atomic>
#include <cstddef>

namespace {

// Keeps its value until the next SetCommonDialogError on the same thread. RunCommonDialog sets it
// on failure but does not clear it on success, so a dialog call that should report no error has to
// set 0 itself.
thread_local DWORD t_extendedError = 0;

} // namespace

namespace lwplatform {

void SetCommonDialogError(DWORD error)
{
    t_extendedError = error;
}

DialogDescription CommonDialogFrame(std::string title, short cx, short cy)
{
    DialogDescription d;
    // Centred on the window it was asked from, as every dialog of the system opens.
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    d.cx = cx;
    d.cy = cy;
    d.title = std::move(title);
    // The sizes cx and cy are in dialog units, which scale with this font; another font changes
    // the pixel size of each dialog built on this frame.
    d.pointSize = 8;
    d.face = "MS Sans Serif";
    return d;
}

DialogItemDescription CommonDialogItem(const char* className, WORD id, const char* text, DWORD style, short x,
                                       short y, short cx, short cy)
{
    DialogItemDescription item;
    item.className = className;
    item.id = id;
    item.text = text;
    // The caller's style is added to these two, so it need only name what is special to the item,
    // such as a tab stop.
    item.style = WS_CHILD | WS_VISIBLE | style;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    return item;
}

// Runs the dialog until proc sets the variable behind ended, which is taken by reference and read
// again at each step, so it must outlive the call. True means that the dialog ran, not that it was
// confirmed; the answer itself comes back through whatever param gives to proc.
bool RunCommonDialog(HWND owner, const std::vector<BYTE>& dialogTemplate, DLGPROC proc, LPARAM param,
                     const bool& ended, const std::function<void(HWND dialog)>& enterAnswer)
{
    // A control passed as owner is replaced by its top-level window, since a dialog is owned by a
    // top-level window; a null or destroyed owner gives a dialog without one.
    HWND root = owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
    // Taken before the dialog exists: its start-up may already move the focus into it.
    const ActivationKeeper before;
    HWND dialog = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(dialogTemplate.data()), root,
                                             proc, param);
    // The second test catches a dialog that was created but destroyed during its own
    // WM_INITDIALOG.
    if (!dialog || !IsWindow(dialog)) {
        SetCommonDialogError(CDERR_DIALOGFAILURE);
        before.Restore();
        return false;
    }
    {
        // The inner block makes this scope end after the dialog is destroyed and before the
        // earlier activation is restored.
        TaskModalScope modality(dialog);
        // Start-up may already have ended the dialog; then it is neither shown nor run and goes
        // straight to the clean-up.
        if (!ended && IsWindow(dialog)) {
            ShowWindow(dialog, SW_SHOWNORMAL);
            SetActiveWindow(dialog);
            UpdateWindow(dialog);
        }
        // The answer is entered into a dialog that is already shown. If that ends it, the loop
        // below is skipped; if not, the dialog goes on waiting for input.
        if (enterAnswer && !ended && IsWindow(dialog))
            enterAnswer(dialog);
        if (!ended && IsWindow(dialog)) {
            ModalLoopOptions options;
            options.watchWindow = dialog;
            // IsDialogMessageA gives Tab, Enter and Escape their meaning in a dialog. The window
            // is tested first, because a message can still arrive after the dialog has gone.
            options.filter = [dialog](MSG& msg) { return IsWindow(dialog) && IsDialogMessageA(dialog, &msg); };
            RunModalLoop([&] { return ended; }, options);
        }
        // Destruction belongs here, so proc need only set ended; the test covers a dialog that was
        // destroyed some other way.
        if (IsWindow(dialog))
            DestroyWindow(dialog);
    }
    before.Restore();
    return true;
}

} // namespace lwplatform

DWORD CommDlgExtendedError()
{
    return t_extendedError;
}

namespace {

// The lookup goes by position in the table; id is there so that the order can be checked at
// compile time.
struct DialogTextPairOfCommonDialog {
    lwplatform::DialogText id;
    const char* english;
    const char* dutch;
};

// In the order of the enumeration; checked below.
constexpr DialogTextPairOfCommonDialog kDialogTextTable[] = {
    {lwplatform::DialogText::OpenTitle, "Open", "Openen"},
    {lwplatform::DialogText::SaveTitle, "Save As", "Opslaan als"},
    {lwplatform::DialogText::LookIn, "Look &in:", "&Zoeken in:"},
    {lwplatform::DialogText::FileName, "File &name:", "Bestands&naam:"},
    {lwplatform::DialogText::FilesOfType, "Files of &type:", "Bestands&type:"},
    {lwplatform::DialogText::OpenButton, "&Open", "&Openen"},
    {lwplatform::DialogText::SaveButton, "&Save", "Op&slaan"},
    {lwplatform::DialogText::UpButton, "Up", "Omhoog"},
    {lwplatform::DialogText::Computer, "Computer", "Deze computer"},
    {lwplatform::DialogText::AllFiles, "All Files", "Alle bestanden"},
    {lwplatform::DialogText::NameTooLong, "A file name is too long.", "Een bestandsnaam is te lang."},
    {lwplatform::DialogText::NameNotValid, "The file name is not valid.", "De bestandsnaam is ongeldig."},
    {lwplatform::DialogText::FolderMissing, "The folder does not exist. Check the path and try again.",
     "De map bestaat niet. Controleer het pad en probeer het opnieuw."},
    {lwplatform::DialogText::FileNotFound, "File not found.\nCheck the file name and try again.",
     "Bestand niet gevonden.\nControleer de bestandsnaam en probeer het opnieuw."},
    {lwplatform::DialogText::SelectionTooLong,
     "The selection is too long for this dialog's answer. Choose fewer files.",
     "De selectie is te lang voor het antwoord van dit venster. Kies minder bestanden."},
    {lwplatform::DialogText::AlreadyExists, " already exists.\nDo you want to replace it?",
     " bestaat al.\nWilt u het vervangen?"},
    {lwplatform::DialogText::Ok, "OK", "OK"},
    {lwplatform::DialogText::Cancel, "Cancel", "Annuleren"},
    {lwplatform::DialogText::Abort, "&Abort", "&Afbreken"},
    {lwplatform::DialogText::Retry, "&Retry", "&Opnieuw"},
    {lwplatform::DialogText::Ignore, "&Ignore", "&Negeren"},
    {lwplatform::DialogText::Yes, "&Yes", "&Ja"},
    {lwplatform::DialogText::No, "&No", "&Nee"},
    {lwplatform::DialogText::TryAgain, "&Try Again", "Opnieuw &proberen"},
    {lwplatform::DialogText::Continue, "&Continue", "&Doorgaan"},
    {lwplatform::DialogText::ErrorCaption, "Error", "Fout"},
    {lwplatform::DialogText::FolderTitle, "Browse for Folder", "Map zoeken"},
    {lwplatform::DialogText::YesToAll, "Yes to &All", "Ja op &alles"},
    {lwplatform::DialogText::PrintOutputTitle, "Save Print Output As", "Afdruk opslaan als"},
};

// Compares each entry's id with its position and finally the number of entries with Count. Two
// swapped entries fail in the loop, and missing entries at the end fail in the last comparison.
constexpr bool DialogTextTableInOrder()
{
    std::size_t i = 0;
    for (const DialogTextPairOfCommonDialog& pair : kDialogTextTable) {
        if (static_cast<std::size_t>(pair.id) != i)
            return false;
        ++i;
    }
    return i == static_cast<std::size_t>(lwplatform::DialogText::Count);
}
static_assert(DialogTextTableInOrder(), "one entry per text, in the order of DialogText");

// One setting for all threads, unlike the error code, and atomic because one thread may change it
// while another opens a dialog. It is English until set.
std::atomic<LANGID> g_dialogTextLanguage{MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT)};

} // namespace

namespace lwplatform {

void SetDialogTextLanguage(LANGID language)
{
    g_dialogTextLanguage = language;
}

LANGID DialogTextLanguage()
{
    return g_dialogTextLanguage;
}

const char* DialogTextIn(DialogText text, bool dutch)
{
    const std::size_t i = static_cast<std::size_t>(text);
    // Count and anything above it give an empty text rather than null, so callers can use the
    // result directly. The texts are string literals and must not be freed.
    if (i >= static_cast<std::size_t>(DialogText::Count))
        return "";
    return dutch ? kDialogTextTable[i].dutch : kDialogTextTable[i].english;
}

const char* DialogTextOf(DialogText text)
{
    // Only the primary language counts: Belgian Dutch, 0x0813, has the primary part 0x13, the same
    // as LANG_DUTCH, and gets the Dutch texts. Every other language gets the English ones.
    return DialogTextIn(text, PRIMARYLANGID(g_dialogTextLanguage) == LANG_DUTCH);
}

} // namespace lwplatform
