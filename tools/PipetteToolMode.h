// The pipette picks the foreground colour from the picture: the pixel under the pointer, the
// average of a square around it, or the average of a dragged rectangle. The white balance is a
// pipette for the tone-curve and levels effects: the effects' pipette buttons make it current, and
// its release hands the picked colour to the current layer's effect as its white point and returns
// to the tool before it.
#pragma once

#include <memory>

#include "kit/ColorVCL.h"
#include "tools/ToolModeSrv.h"

class PipetteToolModeDlg;
class RectOvOb;

class PipetteToolMode : public ToolMode {
public:
    PipetteToolMode();
    ~PipetteToolMode() override;

    ToolModeID GetID() const override { return ToolPipette; }
    std::uint8_t GetGroup() const override { return ToolGroupView; }
    GString GetName() const override { return GString("Pipette"); }
    ToolParamsDlg* GetParamsDlg() const override;
    PipetteToolModeDlg* GetPanel() const { return panel.get(); }

    void MouseDown(ToolFrame* frame, const GPoint& client, const GPoint& picture, std::uint8_t shift,
                   int button) override;
    void MouseMove(ToolFrame* frame, const GPoint& client, const GPoint& picture, std::uint8_t shift) override;
    void MouseUp(ToolFrame* frame, const GPoint& client, const GPoint& picture, std::uint8_t shift,
                 int button) override;

    // The pointer over the window: 5 for the pipette.
    virtual GMouseCursorIcon GetCursorIcon() const { return 5; }
    // Appended to the status line; empty for the pipette.
    virtual GString GetHint() const { return GString(); }

    const ColorVCL& GetPickedColor() const { return picked; }
    RectOvOb* GetRectOvOb() const { return rectOverlay.get(); }
    // The picture rectangle (right and bottom exclusive) sampled for a pointer at p.
    GRect SampleRect(const GPoint& p, bool leftDown);

protected:
    std::unique_ptr<PipetteToolModeDlg> panel;

private:
    // The picked colour becomes the foreground colour.
    void SetForeground();

    ColorVCL picked;
    std::unique_ptr<RectOvOb> rectOverlay;
};

class WhiteBalanceToolMode : public PipetteToolMode {
public:
    WhiteBalanceToolMode();

    ToolModeID GetID() const override { return ToolWhiteBalance; }
    GString GetName() const override { return GString("WhiteBalance"); }
    GMouseCursorIcon GetCursorIcon() const override { return 11; }
    GString GetHint() const override;

    // After the pipette's release, whatever the button: the foreground colour becomes the white
    // point of the current layer's tone-curve or levels effect, then the tool before comes back.
    void MouseUp(ToolFrame* frame, const GPoint& client, const GPoint& picture, std::uint8_t shift,
                 int button) override;
    // The effect's panel lets its pipette button up.
    void Deactivate(ToolFrame* frame) override;
};
