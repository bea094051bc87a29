// GcPictureFramePanel: the main window's area that holds the picture windows. It keeps them in
// creation order and in activation order, decides which one is active and tells a listener,
// keeps all of them maximized or all restored together, and arranges them on request (cascade,
// grid, side by side, one below the other). It paints its own background where no window is.
#pragma once

#include <memory>
#include <vector>

#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GVector.h"
#include "kit/GcPanel.h"
#include "kit/SkinForm.h"

class TPicFrame;

namespace LW {
class Picture;
}

using FrameVector = GVector<TPicFrame*>;

class GcPictureFramePanel : public GcPanel, public SkinFramePanel {
public:
    explicit GcPictureFramePanel(GcContainer* owner);
    ~GcPictureFramePanel() override;

    void Paint(GCanvas& canvas) override;
    void Resized() override;
    void DoLayout() override {}

    // Appends, puts the window first in the activation order, embeds it and activates it.
    void AddFrame(TPicFrame* frame);
    TPicFrame* FindFrame(const LW::Picture* picture) const;
    TPicFrame* GetActiveFrame() const { return active; }
    int GetFrameCount() const { return static_cast<int>(frames.size()); }
    const FrameVector& GetFrames() const { return frames; }
    // Most recently activated first.
    const FrameVector& GetActivationOrder() const { return order; }
    void ActivateFrame(TPicFrame* frame);
    // Owned; told the new active window.
    void SetActivationListener(GFunctorBase1_void<TPicFrame*>* listener) { activationListener.reset(listener); }

    // SkinFramePanel: what the picture windows' frames tell the panel.
    GSize GetPanelSize() override { return GetSize(); }
    void OnFrameMaximized(SkinForm* frame) override;
    void OnFrameRestored(SkinForm* frame) override;
    void RemoveFrame(SkinForm* frame) override;

    // The size `wanted` cut to what the window may take from where it stands: inside the panel,
    // and, while it shows in its normal state, clear of the other shown windows to its right and
    // below it that it does not overlap yet (a window resized to its zoomed picture stays out of
    // its neighbours' places).
    GSize FitFrameSize(const TPicFrame* frame, const GSize& wanted) const;

    void RestoreActive();
    bool CloseActive();
    // Closes every window, most recently active first; false at the first refusal.
    bool CloseAll();

    void Cascade();
    void TileGrid();
    void TileSideBySide();
    void TileOneBelowOther();

    static constexpr int cascadeStep = 20;

private:
    void SetAllStates(std::uint8_t state);
    void MatrixLayout(int columns, int rows);
    // The panel's size, or false while it has no area to arrange in.
    bool ArrangeArea(int& width, int& height);

    // The last tiling (columns and rows) and the places it gave the windows, in their order; a
    // resize of the panel tiles again while every window still stands where it put it.
    int tiledColumns = 0;
    int tiledRows = 0;
    std::vector<GRect> tiledBounds;

    TPicFrame* active = nullptr;
    FrameVector frames;
    FrameVector order;
    bool inStateChange = false;
    std::unique_ptr<GFunctorBase1_void<TPicFrame*>> activationListener;
};
