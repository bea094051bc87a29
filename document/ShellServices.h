// What the picture's history needs of the program shell: the program-wide session stack and the
// closing question. The shell installs its implementation; tests install fakes. Without one,
// sessions are not listed anywhere and a question is answered Cancel.
#pragma once

#include "libs/GCL/GString.h"

namespace LW {

class SessionSrv;

enum class QuestionAnswer { Yes, No, Cancel };

class PictureShell {
public:
    virtual ~PictureShell() = default;
    // The session service of the main window, or null.
    virtual SessionSrv* GetSessionSrv() = 0;
    // Asks the question with the buttons Yes, No and Cancel and the warning icon.
    virtual QuestionAnswer AskYesNoCancel(const GString& question) = 0;
};

// Installs the shell (not owned; null removes it) and answers the installed one.
void SetPictureShell(PictureShell* shell);
PictureShell* GetPictureShell();

} // namespace LW
