// Building a form's controls in code: a control created, parented and placed in one step, a label
// with its text, and the track bar the dialogs use, which draws no selection band.
#pragma once

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinControls.h"

// A track bar without the selection range.
class PlainTrackBar : public TTrackBar {
public:
    using TTrackBar::TTrackBar;

protected:
    void CreateParams(TCreateParams& params) override
    {
        TTrackBar::CreateParams(params);
        params.Style &= ~TBS_ENABLESELRANGE;
    }
};

// A new control owned by and shown in parent at the given bounds.
template <class Control>
Control* Place(TWinControl* parent, int left, int top, int width, int height)
{
    auto* control = new Control(parent);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

// A one-line label (13 pixels high) with its text.
inline TLabel* PlaceLabel(TWinControl* parent, const AnsiString& text, int left, int top, int width)
{
    auto* label = Place<TLabel>(parent, left, top, width, 13);
    label->SetCaption(text);
    return label;
}
