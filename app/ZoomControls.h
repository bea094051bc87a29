// The zoom slider and the zoom combo box of the main window's zoom toolbar. Both act on the active
// picture window and follow it: SyncZoomControls shows a window's zoom in both without passing the
// shown value back to the window, so a zoom change reaches the window's zoom listeners once.
//
// The slider maps its position p (0..100) to the zoom 10^(p / 50 - 1): 0 -> 0.1, 50 -> 1,
// 100 -> 10. The combo box lists twenty preset percentages and, while the window's zoom is none of
// them, a 21st item with the window's own zoom text. A choice from its list applies at once; text
// typed into it ("150%" or "150") applies when the user presses Enter or leaves the box.
#pragma once

#include <functional>
#include <memory>

class GcComboBox;
class GcContainer;
class GcTrackBar;
class TPicFrame;

namespace LW {

class ZoomControls {
public:
    // The active picture window, or null.
    using ActiveFrameSource = std::function<TPicFrame*()>;

    static constexpr int kPresetCount = 20;
    // The preset percentages, in item order.
    static const int kPresets[kPresetCount];

    // Creates the slider (81 x 20, gradient thumb, range 0..100 at 50, hint 50219) and the
    // editable combo box (70 x 20, item height 13, 20 lines, the presets, hint 50132), both with
    // the no-divider flag and their change callbacks, and appends them to the toolbar in that
    // order. The controls are owned here; the toolbar only lays them out.
    ZoomControls(GcContainer* toolBar, ActiveFrameSource activeFrame);
    ~ZoomControls();
    ZoomControls(const ZoomControls&) = delete;
    ZoomControls& operator=(const ZoomControls&) = delete;

    // Shows the window's zoom: the matching preset (zoom x 100 cut to an integer) is selected, or
    // the window's zoom text as the 21st item; the slider goes to the nearest position. Neither
    // control notifies. The main window calls it for the active window and on its zoom changes.
    void SyncZoomControls(TPicFrame* frame);

    // The slider's mapping and its inverse (rounded half up, clamped to min..max).
    static double ZoomOfPosition(int position, int min, int max);
    static int PositionOfZoom(double zoom, int min, int max);

    GcTrackBar* GetTrackBar() const { return trackBar.get(); }
    GcComboBox* GetComboBox() const { return comboBox.get(); }

private:
    void OnZoomComboChanged(GcComboBox* combo);
    void OnZoomTrackBarChanged(GcTrackBar* bar, bool tracking);
    // The zoom with the picture windows' adapt-window-size switch as the resize flag.
    static void ApplyZoom(TPicFrame* frame, double zoom);

    ActiveFrameSource activeFrame;
    std::unique_ptr<GcTrackBar> trackBar;
    std::unique_ptr<GcComboBox> comboBox;
};

} // namespace LW
