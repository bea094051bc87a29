// The texts the window system's own dialogs show (the file open and save dialogs, message-box
// buttons, the folder dialog) in the program's language: one table holding each text in Dutch and
// in English. The program names its language once at start; every language other than Dutch gets
// the English texts, which are also the texts before any language was named.
#pragma once

#include "platform/win32/WinResource.h"

namespace lwplatform {

enum class DialogText {
    OpenTitle,          // "Open"
    SaveTitle,          // "Save As"
    LookIn,             // "Look &in:"
    FileName,           // "File &name:"
    FilesOfType,        // "Files of &type:"
    OpenButton,         // "&Open"
    SaveButton,         // "&Save"
    UpButton,           // "Up"
    Computer,           // the top of the "Look in:" chain
    AllFiles,           // the type entry of a request without one
    NameTooLong,        // a typed name longer than a path may be
    NameNotValid,       // after the typed name and a line feed
    FolderMissing,      // after the typed name and a line feed
    FileNotFound,       // after the typed name and a line feed
    SelectionTooLong,   // the chosen names do not fit the caller's buffer
    AlreadyExists,      // after the file's name: the question whether to replace it
    Ok,
    Cancel,
    Abort,
    Retry,
    Ignore,
    Yes,
    No,
    TryAgain,
    Continue,
    ErrorCaption,       // a message box without a caption
    FolderTitle,        // the folder dialog's caption
    YesToAll,           // the button of a question that answers Yes for every later case too
    PrintOutputTitle,   // the save dialog of a printer that prints into a file (the PDF printer)
    Count
};

// Names the program's language (only its primary language counts).
void SetDialogTextLanguage(LANGID language);
LANGID DialogTextLanguage();

// The text in the language named, never null.
const char* DialogTextOf(DialogText text);
// The text in Dutch or English, for tests and tables.
const char* DialogTextIn(DialogText text, bool dutch);

} // namespace lwplatform
