// Building a form's controls in code: a control created, parented and placed in one step, a label
// with its text, and the track bar the dialogs use, which draws no selection band.
#pragma once

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinSystem.h"

#include <algorithm>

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

// The width a drop-down box needs to show its widest item whole: the item in the box's font, the
// field's frame and margin, and the drop-down button.
inline int ComboWidthForItems(TComboBox* box)
{
    TBitmap measure(1, 1);
    measure.Canvas()->Font()->Assign(*box->Font());
    int widest = 0;
    for (int i = 0; i < box->Items()->Count(); ++i)
        widest = std::max(widest, measure.Canvas()->TextWidth(box->Items()->Strings(i)));
    constexpr int kFieldFrameAndMargin = 2 * 2 + 2 + 4;
    return widest + kFieldFrameAndMargin + GetSystemMetrics(SM_CXVSCROLL);
}

// The width a check box needs to show its caption whole: the box, the gap and the caption in the
// box's font.
inline int CheckBoxWidthForCaption(TCheckBox* box)
{
    TBitmap measure(1, 1);
    measure.Canvas()->Font()->Assign(*box->Font());
    return TCheckBox::CaptionLeft + measure.Canvas()->TextWidth(box->Caption()) + 2;
}

// A one-line label as wide as its text, ending `gap` pixels left of the field it names (which
// starts at fieldLeft): a longer caption grows to the left, never under its field.
inline TLabel* PlaceLabelBefore(TWinControl* parent, const AnsiString& text, int fieldLeft, int top, int gap = 4)
{
    TLabel* label = PlaceLabel(parent, text, fieldLeft - gap, top, 1);
    label->SetAutoSize(true);
    label->SetLeft(fieldLeft - gap - label->Width());
    return label;
}
