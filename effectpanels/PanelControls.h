// The controls the effect panels share, made the same way in every panel: a track bar without
// selection band, a whole-number or decimal edit of 33 x 21 beside it, a label with its colon.
#pragma once

#include <functional>

class InternEffectPanel;
class TFloatEdit;
class TIntEdit;
class TLabel;
class TTrackBar;

TTrackBar* MakePanelTrackBar(InternEffectPanel& panel, int left, int top, int width, int min, int max, int frequency);
TIntEdit* MakePanelIntEdit(InternEffectPanel& panel, int left, int top, int min, int max);
TFloatEdit* MakePanelFloatEdit(InternEffectPanel& panel, int left, int top, float min, float max);
// The string-table text with a colon appended.
TLabel* MakePanelLabel(InternEffectPanel& panel, int stringId, int left, int top);

// Runs a change of a paired control without its own handler storing anything: the panels move
// a bar's edit (or an edit's bar) after they stored the value themselves.
class PanelMirrorScope {
public:
    explicit PanelMirrorScope(bool& flag) : m_flag(flag), m_before(flag) { flag = true; }
    ~PanelMirrorScope() { m_flag = m_before; }
    PanelMirrorScope(const PanelMirrorScope&) = delete;
    PanelMirrorScope& operator=(const PanelMirrorScope&) = delete;

private:
    bool& m_flag;
    bool m_before;
};

// Where the controls of one row go: the label at (4, labelTop), the track bar at (barLeft, barTop)
// barWidth wide, the edit at (editLeft, editTop).
struct PanelRowPlace {
    int labelTop = 0;
    int barLeft = 0;
    int barTop = 0;
    int barWidth = 169;
    int editLeft = 0;
    int editTop = 0;
};

// A row that shows one whole-number parameter: its label above, a bar and an edit beside it.
struct PanelIntRow {
    TTrackBar* bar = nullptr;
    TIntEdit* edit = nullptr;
    TLabel* label = nullptr;
};

// A row that shows one decimal parameter: the bar in whole steps, the edit in decimals.
struct PanelFloatRow {
    TTrackBar* bar = nullptr;
    TFloatEdit* edit = nullptr;
    TLabel* label = nullptr;
};

// The label (string-table text with its colon), the bar and the edit of a row, made in that
// order (so Tab goes from bar to edit); the bar and the edit take the same range.
PanelIntRow MakePanelIntRow(InternEffectPanel& panel, int stringId, const PanelRowPlace& place, int min, int max,
                            int frequency);
PanelFloatRow MakePanelFloatRow(InternEffectPanel& panel, int stringId, const PanelRowPlace& place, int barMin,
                                int barMax, int frequency, float editMin, float editMax);

// One handler of a pair of controls that show the same parameter: unless the panel is loading or
// the pair is being mirrored (mirroring), store() takes the changed control's value into the
// effect, mirror() moves the paired control to it (its own handler then stores nothing) and the
// effect is notified.
void RunPanelPairChange(InternEffectPanel& panel, bool& mirroring, const std::function<void()>& store,
                        const std::function<void()>& mirror);
// The same for a whole-number row: the bar's value (fromBar) or the edit's goes to store and to
// the other control.
void RunPanelIntRowChange(InternEffectPanel& panel, bool& mirroring, const PanelIntRow& row, bool fromBar,
                          const std::function<void(int)>& store);
