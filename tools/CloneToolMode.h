// The clone brush: paints copies of another place of a layer, possibly of another picture window.
// Shift with the left button, or the right button, defines the source point; the first left
// stroke after that fixes the offset between source and destination, which later strokes keep.
// While a stroke is painted, a cross in the source window shows the place being copied.
#pragma once

#include "tools/BrushToolModes.h"

class CloneSrcOvOb;

class CloneToolMode : public PaintToolMode {
public:
    CloneToolMode();
    // Takes its listener back from the source layer and its marker from the source window.
    ~CloneToolMode() override;

    ToolModeID GetID() const override { return ToolClone; }
    std::uint8_t GetGroup() const override { return ToolGroupRetouch; }
    GString GetName() const override { return GString("Clone"); }
    EffectId GetEffectID() const override { return 34; }
    GString GetActionName() const override;
    GString GetStatusHint() const override;
    // Hands the source layer and the offset to the clone effect the session attached.
    bool PrepareEffect(LW::Effect* effect) override;

    void MouseDown(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift, int button) override;
    void MouseMove(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift) override;
    void MouseUp(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift, int button) override;

    // The source layer is being deleted: no source any more.
    void ForgetSource(LW::Layer* layer);
    // The marker goes to the source place of q (current layer's coordinates); another window
    // than the source window makes the source window repaint.
    void UpdateMarker(ToolFrame* frame, const GPoint& q);

    ToolFrame* GetSourceFrame() const { return sourceFrame; }
    LW::Layer* GetSourceLayer() const { return sourceLayer; }
    const GPoint& GetSourcePoint() const { return sourcePoint; }
    const GPoint& GetOffset() const { return offset; }
    bool IsOffsetPending() const { return offsetPending; }
    bool IsMarkerShown() const { return markerShown; }
    CloneSrcOvOb* GetMarker() const { return marker; }

private:
    ToolFrame* sourceFrame = nullptr;
    LW::Layer* sourceLayer = nullptr;
    GPoint sourcePoint;
    GPoint offset;
    bool offsetPending = false;
    bool markerShown = false;
    CloneSrcOvOb* marker = nullptr;
};
