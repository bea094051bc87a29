// The kit's message boxes: questions and errors shown by the application object with one caption
// for the whole program. Button sets, icons and answers are small numbers so callers need no
// window-system constants:
//
//   button set 0 OK (also any unknown value), 1 OK/Cancel, 2 Retry/Cancel, 3 Yes/No,
//              4 Yes/No/Cancel, 5 Cancel/Try Again/Continue
//   icon       1 information, 2 warning, 3 error, anything else none
//   answer     0 OK, 1 Cancel (and anything unknown, e.g. a box closed by its close button),
//              2 Abort, 3 Yes, 4 No, 5 Continue, 6 Ignore, 7 Retry, 8 Try Again
#pragma once

#include "libs/GCL/GString.h"

class TApplication;

// Button sets.
constexpr int kMsgButtonsOk = 0;
constexpr int kMsgButtonsOkCancel = 1;
constexpr int kMsgButtonsRetryCancel = 2;
constexpr int kMsgButtonsYesNo = 3;
constexpr int kMsgButtonsYesNoCancel = 4;
constexpr int kMsgButtonsCancelTryContinue = 5;

// Icons.
constexpr int kMsgIconNone = 0;
constexpr int kMsgIconInformation = 1;
constexpr int kMsgIconWarning = 2;
constexpr int kMsgIconError = 3;

// Answers.
constexpr int kMsgResultOk = 0;
constexpr int kMsgResultCancel = 1;
constexpr int kMsgResultAbort = 2;
constexpr int kMsgResultYes = 3;
constexpr int kMsgResultNo = 4;
constexpr int kMsgResultContinue = 5;
constexpr int kMsgResultIgnore = 6;
constexpr int kMsgResultRetry = 7;
constexpr int kMsgResultTryAgain = 8;

// The caption of every kit message box (empty until set).
void SetMessageBoxCaption(const GString& caption);
const GString& GetMessageBoxCaption();
// The application object that shows the boxes; null falls back to the global application.
void SetMessageBoxApplication(TApplication* application);

// The window-system flags for a button set, an icon and the help flag.
unsigned MessageBoxFlags(int buttonSet, int icon, bool help);
// The kit answer for a window-system button ID.
int MessageBoxResultCode(int buttonId);

// Restores the application, brings it to the front and shows the box; returns the answer code.
int ShowMessageBox(const GString& text, int buttonSet, int icon, bool help);
// An error box with an OK button.
int ShowErrorBox(const GString& text);
