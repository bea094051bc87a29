/*
 * Creates the track bars, edits and labels of the effect panels with fixed heights and, for edits
 * and labels, fixed widths. Each function makes the panel both owner and parent of the new
 * control; as usual in VCL, the owner frees it, so callers keep the returned pointer without
 * deleting it.
 */
#include "effects/gui/PanelControls.h"

#include "effects/gui/InternEffectPanel.h"
#include "kit/TFloatEdit.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

TTrackBar* MakePanelTrackBar(InternEffectPanel& panel, int left, int top, int width, int min, int max, int frequency)
{
    auto* bar = new TTrackBar(&panel);
    bar->SetParent(&panel);
    bar->SetBounds(left, top, width, 25);
    bar->SetRange(min, max);
    bar->SetFrequency(frequency);
    // Stays after SetParent, since a VCL control needs a parent before its window handle can be
    // created.
    InternEffectPanel::HideTrackBarSelection(bar->Handle());
    return bar;
}

TIntEdit* MakePanelIntEdit(InternEffectPanel& panel, int left, int top, int min, int max)
{
    auto* edit = new TIntEdit(&panel);
    edit->SetParent(&panel);
    edit->SetBounds(left, top, 33, 21);
    edit->SetMin(min);
    edit->SetMax(max);
    return edit;
}

TFloatEdit* MakePanelFloatEdit(InternEffectPanel& panel, int left, int top, float min, float max)
{
    auto* edit = new TFloatEdit(&panel);
    edit->SetParent(&panel);
    edit->SetBounds(left, top, 33, 21);
    edit->SetMin(min);
    edit->SetMax(max);
    return edit;
}

TLabel* MakePanelLabel(InternEffectPanel& panel, int stringId, int left, int top)
{
    auto* label = new TLabel(&panel);
    label->SetParent(&panel);
    label->SetBounds(left, top, 160, 15);
    // The colon is added here, so the string-table entries should not carry one.
    GString text = LoadGStr(stringId);
    text += ":";
    label->SetCaption(text.c_str());
    return label;
}
