// The horizon tool: the user drags a line along something that should be level; the status line
// shows the turn that makes it level and the release rotates the whole picture by it, cropping
// the uncovered borders as the panel says.
#pragma once

#include "tools/OverlayObjects.h"
#include "tools/ToolModeSrv.h"
#include "tools/ToolParamsDlg.h"

class GcCheckBox;
class HorizonToolMode;

class HorizonToolModeDlg : public ToolParamsDlg {
public:
    HorizonToolModeDlg(GcContainer* owner, HorizonToolMode* tool);
    ~HorizonToolModeDlg() override;

    bool IsAutoCrop() const;
    // The keep-aspect box's tick, whether or not the box is enabled.
    bool KeepAspectRatio() const;
    GcCheckBox* GetAutoCropBox() const { return autoCrop; }
    GcCheckBox* GetKeepAspectBox() const { return keepAspect; }

private:
    void OnAutoCropChanged(GcCheckBox*);

    // The tool the panel belongs to (its switches need nothing of it).
    [[maybe_unused]] HorizonToolMode* tool;
    GcCheckBox* autoCrop = nullptr;
    GcCheckBox* keepAspect = nullptr;
};

class HorizonToolMode : public ToolMode {
public:
    HorizonToolMode();
    ~HorizonToolMode() override;

    ToolModeID GetID() const override { return ToolHorizon; }
    std::uint8_t GetGroup() const override { return ToolGroupObject; }
    GString GetName() const override { return GString("Horizon"); }
    ToolParamsDlg* GetParamsDlg() const override { return panel; }
    HorizonToolModeDlg* GetPanel() const { return panel; }

    void MouseDown(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift, int button) override;
    void MouseMove(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift) override;
    void MouseUp(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift, int button) override;

    // The turn in radians (clockwise on the screen) that makes the line from a to p level:
    // 2 pi minus the line's angle, the end points taken in the order of x.
    static double RotationAngle(const GPoint& a, const GPoint& p);
    // The status text of the turn of d degrees: empty for 0, else the direction and the angle
    // with two decimals.
    static GString TurnText(double degrees);

    const LineOvOb& GetLine() const { return line; }

private:
    HorizonToolModeDlg* panel = nullptr;
    GPoint anchor;
    LineOvOb line;
};
