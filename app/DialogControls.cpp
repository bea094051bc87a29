#include "app/DialogControls.h"

#include "app/Core.h"
#include "app/UserLogSrv.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinControls.h"

TLabel* PlaceLabel(TWinControl* parent, const AnsiString& text, int left, int top, int width)
{
    auto* label = PlaceControl<TLabel>(parent, left, top, width, 13);
    label->SetCaption(text);
    return label;
}

AnsiString DialogText(int id)
{
    return LoadRStr(id);
}

AnsiString DialogTextColon(int id)
{
    return LoadRStr(id) + ":";
}

void PlainTrackBar::CreateParams(TCreateParams& params)
{
    TTrackBar::CreateParams(params);
    params.Style &= ~TBS_ENABLESELRANGE;
}

int ClampedSize(double value)
{
    if (!(value >= 1.0))
        return 1;
    return value >= kMaxDialogSize ? kMaxDialogSize : static_cast<int>(value);
}

void CountDialogUse(const GString& counter)
{
    if (TheCore && TheCore->GetUserLogSrv())
        TheCore->GetUserLogSrv()->Count(counter);
}
