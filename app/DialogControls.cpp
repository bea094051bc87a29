/*
 * Reads dialog texts from the string resources, limits computed sizes, and passes usage counts to
 * TheCore's log when both exist.
 */
#include "app/DialogControls.h"

#include "app/Core.h"
#include "app/UserLogSrv.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinControls.h"

AnsiString DialogText(int id)
{
    return LoadRStr(id);
}

AnsiString DialogTextColon(int id)
{
    return LoadRStr(id) + ":";
}

int ClampedSize(double value)
{
    // The negated test also catches NaN, which gives 1.
    if (!(value >= 1.0))
        return 1;
    return value >= kMaxDialogSize ? kMaxDialogSize : static_cast<int>(value);
}

void CountDialogUse(const GString& counter)
{
    if (TheCore && TheCore->GetUserLogSrv())
        TheCore->GetUserLogSrv()->Count(counter);
}
