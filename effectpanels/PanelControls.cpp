/*
 * Builds the labels, bars and edits of panel rows and carries a change from one control of a pair
 * to its partner. Each control gets the panel as owner and parent, so callers use the returned
 * pointers but do not delete them. A change runs in a fixed order: store, move the partner under
 * the mirror flag, notify once.
 */
#include "effectpanels/PanelControls.h"

#include "effectpanels/InternEffectPanel.h"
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
    // Asking for the handle needs a window, so the parent must already be set.
    InternEffectPanel::HideTrackBarSelection(bar->Handle());
    return bar;
}

namespace {

// A number edit of 33 x 21 holding its values to min..max.
template <class Edit, class Value>
Edit* MakePanelNumberEdit(InternEffectPanel& panel, int left, int top, Value min, Value max)
{
    auto* edit = new Edit(&panel);
    edit->SetParent(&panel);
    edit->SetBounds(left, top, 33, 21);
    edit->SetMin(min);
    edit->SetMax(max);
    return edit;
}

} // namespace

TIntEdit* MakePanelIntEdit(InternEffectPanel& panel, int left, int top, int min, int max)
{
    return MakePanelNumberEdit<TIntEdit>(panel, left, top, min, max);
}

TFloatEdit* MakePanelFloatEdit(InternEffectPanel& panel, int left, int top, float min, float max)
{
    return MakePanelNumberEdit<TFloatEdit>(panel, left, top, min, max);
}

TLabel* MakePanelLabel(InternEffectPanel& panel, int stringId, int left, int top)
{
    auto* label = new TLabel(&panel);
    label->SetParent(&panel);
    label->SetBounds(left, top, 160, 15);
    GString text = LoadGStr(stringId);
    // Added whatever the text ends in, so the string itself should carry no colon.
    text += ":";
    label->SetCaption(text.c_str());
    return label;
}

namespace {

TLabel* MakePanelRowLabel(InternEffectPanel& panel, int stringId, const PanelRowPlace& place)
{
    return MakePanelLabel(panel, stringId, 4, place.labelTop);
}

} // namespace

PanelIntRow MakePanelIntRow(InternEffectPanel& panel, int stringId, const PanelRowPlace& place, int min, int max,
                            int frequency)
{
    PanelIntRow row;
    row.label = MakePanelRowLabel(panel, stringId, place);
    row.bar = MakePanelTrackBar(panel, place.barLeft, place.barTop, place.barWidth, min, max, frequency);
    row.edit = MakePanelIntEdit(panel, place.editLeft, place.editTop, min, max);
    return row;
}

PanelFloatRow MakePanelFloatRow(InternEffectPanel& panel, int stringId, const PanelRowPlace& place, int barMin,
                                int barMax, int frequency, float editMin, float editMax)
{
    PanelFloatRow row;
    // Nothing here converts between the two ranges: a bar of 0..50 beside an edit of 0..5 needs
    // handlers that scale by 10.
    row.label = MakePanelRowLabel(panel, stringId, place);
    row.bar = MakePanelTrackBar(panel, place.barLeft, place.barTop, place.barWidth, barMin, barMax, frequency);
    row.edit = MakePanelFloatEdit(panel, place.editLeft, place.editTop, editMin, editMax);
    return row;
}

void RunPanelPairChange(InternEffectPanel& panel, bool& mirroring, const std::function<void()>& store,
                        const std::function<void()>& mirror)
{
    // Moving the partner fires its handler, which comes back here and stops at this test instead
    // of storing again.
    if (panel.IsLoading() || mirroring)
        return;
    store();
    {
        // The inner block restores the flag before the effect is notified, even if mirror()
        // throws.
        PanelMirrorScope scope(mirroring);
        mirror();
    }
    panel.NotifyChanged();
}

void RunPanelIntRowChange(InternEffectPanel& panel, bool& mirroring, const PanelIntRow& row, bool fromBar,
                          const std::function<void(int)>& store)
{
    // Shared by both lambdas: store fills it, mirror reads it. With the bar dragged to 40,
    // store(40) runs, then the edit is set to 40, even if the effect kept another number.
    int value = 0;
    RunPanelPairChange(
        panel, mirroring,
        [&] {
            value = fromBar ? row.bar->Position() : row.edit->Position();
            store(value);
        },
        [&] {
            if (fromBar)
                row.edit->SetPosition(value);
            else
                row.bar->SetPosition(value);
        });
}
