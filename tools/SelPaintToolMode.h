// The selection brush: paints the selection with a brush. The left button adds the brush's
// coverage, the right button removes it; the panel's combine buttons decide whether a stroke first
// replaces the selection, adds to it or subtracts from it. No modal session: the stroke changes
// the selection while the button is held and the release records it as one undo step.
#pragma once

#include "tools/BrushToolModes.h"

class SelPaintToolModeDlg;

class SelPaintToolMode : public BrushToolMode {
public:
    SelPaintToolMode();
    ~SelPaintToolMode() override;

    ToolModeID GetID() const override { return ToolPaintMaskSelection; }
    std::uint8_t GetGroup() const override { return ToolGroupSelection; }
    GString GetName() const override { return GString("SelPaint"); }
    ToolParamsDlg* GetParamsDlg() const override;

    void MouseDown(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift, int button) override;
    void MouseMove(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift) override;
    void MouseUp(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift, int button) override;

    SelPaintToolModeDlg* GetPanel() const { return panel; }

protected:
    PaintToolModeDlg* GetBrushPanel() const override;

private:
    // The combine mode of the panel (0 new, 1 add, 2 subtract).
    std::uint8_t SelMode() const;
    // A "new" stroke starts from an empty selection; the snapshot keeps the one before for undo.
    void ReplaceSelection(ToolFrame* frame, LW::Picture* picture);

    SelPaintToolModeDlg* panel = nullptr;
    // The brush's paint mode of the stroke: 2 adds, 3 removes.
    std::uint8_t strokeMode = 2;
};
