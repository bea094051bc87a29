// The brush tools: the base of every tool that owns a brush (its outline at the pointer, the
// straight-line preview, the last stroke point, the tie to its panel), the painting tools that
// paint the current layer through a paint session, and the five that differ only in the effect the
// session attaches, the name of the undo step and the brush they start with.
#pragma once

#include <cstdint>

#include "document/Effect.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GString.h"
#include "tools/ToolModeSrv.h"

namespace LW {
class Brush;
}
class BrushOutlineOvOb;
class LineOvOb;
class PaintToolModeDlg;

class BrushToolMode : public ToolMode {
public:
    // Creates the outline and the line overlays and lists them, outline first.
    BrushToolMode();
    // Takes both overlays out of the list and deletes them; ToolMode deletes the brush.
    ~BrushToolMode() override;

    bool IsBrushTool() const override { return true; }
    bool WantsAutoScroll(bool) const override { return false; }
    // Shows the brush's name in the panel, hears the brush's edits and gives it to the outline.
    void ParamsChanged() override;
    void MouseLeaveWindow(ToolFrame* frame) override;
    // The template box's window control comes back from wherever it was parked.
    void Activate(ToolFrame* frame) override;

    // The brush was edited (brush window): the panel shows its name followed by "*".
    void OnBrushChanged(LW::Brush* brush);
    // A copy of the template of that name becomes the brush; nothing without such a template.
    void SetBrushByName(const GString& name);

    BrushOutlineOvOb* GetOutline() const { return outline; }
    LineOvOb* GetLine() const { return line; }
    const GPoint& GetLastPoint() const { return lastPoint; }

protected:
    // The brush panel part of the concrete tool's panel; null while the panel is being built.
    virtual PaintToolModeDlg* GetBrushPanel() const = 0;
    // A copy of brush template n in place of the brush (null when there is no such template),
    // then ParamsChanged.
    void TakeTemplate(int n);
    // The panel's drawing style.
    bool IsLineMode() const;
    // The status line of a straight line from start to end, then the hint.
    static GString LineStatus(const GPoint& start, const GPoint& end, const GString& hint);

    BrushOutlineOvOb* outline = nullptr;
    LineOvOb* line = nullptr;
    GPoint lastPoint;
};

// Paints the current layer: a press opens a paint session on the picture with the tool's effect,
// moves paint segments, the release records the stroke as one undo step.
class PaintToolMode : public BrushToolMode {
public:
    // Creates the panel.
    PaintToolMode();
    ~PaintToolMode() override;

    ToolParamsDlg* GetParamsDlg() const override;
    void MouseDown(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift, int button) override;
    void MouseMove(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift) override;
    void MouseUp(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift, int button) override;

    // The effect the paint session attaches to the layer.
    virtual EffectId GetEffectID() const = 0;
    // The name of the undo step: "Kleurpotlood" for the pen, "Verf" otherwise.
    virtual GString GetActionName() const;
    // Readies the effect the session attached; false cancels the stroke.
    virtual bool PrepareEffect(LW::Effect* effect);
    // Appended to the status line.
    virtual GString GetStatusHint() const { return GString(); }

    PaintToolModeDlg* GetPanel() const { return panel; }

protected:
    PaintToolModeDlg* GetBrushPanel() const override { return panel; }

private:
    PaintToolModeDlg* panel = nullptr;
};

class PaintBrushToolMode : public PaintToolMode {
public:
    PaintBrushToolMode();
    ToolModeID GetID() const override { return ToolPaintBrush; }
    std::uint8_t GetGroup() const override { return ToolGroupPaint; }
    GString GetName() const override { return GString("Paint"); }
    EffectId GetEffectID() const override { return 36; }
};

class PaintPenToolMode : public PaintToolMode {
public:
    PaintPenToolMode();
    ToolModeID GetID() const override { return ToolPen; }
    std::uint8_t GetGroup() const override { return ToolGroupPaint; }
    GString GetName() const override { return GString("Pen"); }
    EffectId GetEffectID() const override { return 36; }
};

class RedEyesToolMode : public PaintToolMode {
public:
    RedEyesToolMode();
    ToolModeID GetID() const override { return ToolRedEyes; }
    std::uint8_t GetGroup() const override { return ToolGroupRetouch; }
    GString GetName() const override { return GString("RedEyes"); }
    EffectId GetEffectID() const override { return 38; }
    GString GetActionName() const override;
};

class SmoothToolMode : public PaintToolMode {
public:
    SmoothToolMode();
    ToolModeID GetID() const override { return ToolSmooth; }
    std::uint8_t GetGroup() const override { return ToolGroupRetouch; }
    GString GetName() const override { return GString("Smooth"); }
    EffectId GetEffectID() const override { return 15; }
    GString GetActionName() const override;
};

class SharpenToolMode : public PaintToolMode {
public:
    SharpenToolMode();
    ToolModeID GetID() const override { return ToolSharpen; }
    std::uint8_t GetGroup() const override { return ToolGroupRetouch; }
    GString GetName() const override { return GString("Sharpen"); }
    EffectId GetEffectID() const override { return 13; }
    GString GetActionName() const override;
};
