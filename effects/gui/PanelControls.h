// The controls the effect panels share, made the same way in every panel: a track bar without
// selection band, a whole-number or decimal edit of 33 x 21 beside it, a label with its colon.
#pragma once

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
