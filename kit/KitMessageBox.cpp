/*
 * Shows message boxes and translates between the kit's small numbers and the Windows message-box
 * constants. ShowMessageBox builds the flags, picks an application object, shows the box under the
 * shared caption and turns the pressed button's ID into a kit answer. Caption and application are
 * state shared by the whole program, so a change affects the boxes shown after it.
 */
#include "kit/KitMessageBox.h"

#include "platform/vcl/Forms.h"
#include "platform/win32/WinMessageBox.h"

namespace {

// Lives from the first use to the end of the program, like the boxes that read it.
GString& Caption()
{
    static GString* caption = new GString("");
    return *caption;
}

TApplication* g_application = nullptr;

} // namespace

void SetMessageBoxCaption(const GString& caption)
{
    Caption() = caption;
}

const GString& GetMessageBoxCaption()
{
    return Caption();
}

void SetMessageBoxApplication(TApplication* application)
{
    g_application = application;
}

// Button set, icon and help occupy separate bits and can be or-ed: Yes/No (4) with the error icon
// (0x10) and help (0x4000) gives 0x4014.
unsigned MessageBoxFlags(int buttonSet, int icon, bool help)
{
    unsigned flags = MB_OK;
    switch (buttonSet) {
    case kMsgButtonsOkCancel: flags = MB_OKCANCEL; break;
    case kMsgButtonsRetryCancel: flags = MB_RETRYCANCEL; break;
    case kMsgButtonsYesNo: flags = MB_YESNO; break;
    case kMsgButtonsYesNoCancel: flags = MB_YESNOCANCEL; break;
    case kMsgButtonsCancelTryContinue: flags = MB_CANCELTRYCONTINUE; break;
    default: break;
    }
    switch (icon) {
    case kMsgIconInformation: flags |= MB_ICONINFORMATION; break;
    case kMsgIconWarning: flags |= MB_ICONWARNING; break;
    case kMsgIconError: flags |= MB_ICONERROR; break;
    default: break;
    }
    if (help)
        flags |= MB_HELP;
    return flags;
}

int MessageBoxResultCode(int buttonId)
{
    switch (buttonId) {
    case IDOK: return kMsgResultOk;
    case IDABORT: return kMsgResultAbort;
    case IDYES: return kMsgResultYes;
    case IDNO: return kMsgResultNo;
    case IDCONTINUE: return kMsgResultContinue;
    case IDIGNORE: return kMsgResultIgnore;
    case IDRETRY: return kMsgResultRetry;
    case IDTRYAGAIN: return kMsgResultTryAgain;
    // IDCANCEL lands here, and so does 0, which the system returns when it cannot show a box.
    default: return kMsgResultCancel;
    }
}

int ShowMessageBox(const GString& text, int buttonSet, int icon, bool help)
{
    const unsigned flags = MessageBoxFlags(buttonSet, icon, help);
    TApplication* application = g_application ? g_application : Application;
    int answer = 0;
    if (application) {
        application->Restore();
        application->BringToFront();
        answer = application->MessageBox(text.c_str(), Caption().c_str(), static_cast<int>(flags));
    } else {
        // Without an application object the box has no owner window.
        answer = MessageBoxA(nullptr, text.c_str(), Caption().c_str(), flags);
    }
    return MessageBoxResultCode(answer);
}

int ShowErrorBox(const GString& text)
{
    return ShowMessageBox(text, kMsgButtonsOk, kMsgIconError, false);
}
