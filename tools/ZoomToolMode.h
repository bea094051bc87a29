// The view tools: the zoom tool (a click zooms in one step, a dragged rectangle fills the window)
// with its panel of two buttons, and the hand, which scrolls the window by dragging (also lent
// while the space bar is held). Neither changes the picture.
#pragma once

#include "tools/OverlayObjects.h"
#include "tools/ToolModeSrv.h"
#include "tools/ToolParamsDlg.h"

class GcButton;
class ZoomToolMode;

class ZoomToolModeDlg : public ToolParamsDlg {
public:
    ZoomToolModeDlg(GcContainer* owner, ZoomToolMode* tool);
    ~ZoomToolModeDlg() override;
    GcButton* GetActualSizeButton() const { return actualSize; }
    GcButton* GetWholePictureButton() const { return wholePicture; }

private:
    void OnActualSize(GcButton*);
    void OnWholePicture(GcButton*);

    ZoomToolMode* tool;
    GcButton* actualSize = nullptr;
    GcButton* wholePicture = nullptr;
};

class ZoomToolMode : public ToolMode {
public:
    // The zoom steps, ascending.
    static constexpr int kStepCount = 19;
    static const double kSteps[kStepCount];

    ZoomToolMode();
    ~ZoomToolMode() override;

    ToolModeID GetID() const override { return ToolZoom; }
    std::uint8_t GetGroup() const override { return ToolGroupView; }
    GString GetName() const override { return GString("Zoom"); }
    ToolParamsDlg* GetParamsDlg() const override { return panel; }

    void MouseDown(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift, int button) override;
    void MouseMove(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift) override;
    void MouseUp(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift, int button) override;

    // The main window's actual-pixels and whole-picture commands.
    void ZoomTo100();
    void ZoomToFit();

    // The first step above the factor; 20 when none is.
    static double NextStep(double zoom);
    const RectOvOb& GetBand() const { return band; }

private:
    ZoomToolModeDlg* panel = nullptr;
    RectOvOb band;
};

class HandToolMode : public ToolMode {
public:
    ToolModeID GetID() const override { return ToolHand; }
    std::uint8_t GetGroup() const override { return ToolGroupView; }
    GString GetName() const override { return GString(); }
    ToolParamsDlg* GetParamsDlg() const override { return nullptr; }

    void MouseDown(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift, int button) override;
    void MouseMove(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift) override;
    void MouseUp(ToolFrame*, const GPoint&, const GPoint&, std::uint8_t, int) override { EndDrag(); }

private:
    GPoint pressPoint;
    GPoint scrollAtPress;
};
