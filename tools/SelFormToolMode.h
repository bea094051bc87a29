// The rectangle and ellipse selection tool: the user drags out the shape while a rubber band
// follows the pointer; the release replaces, extends or reduces the selection as one undo step.
// In a skin-editor picture the rectangle also goes to the clipboard as text, in a template-editor
// picture to the editor's host window.
#pragma once

#include <cstdint>

#include "tools/ToolModeSrv.h"

class RectOvOb;
class SelFormToolModeDlg;

class SelFormToolMode : public ToolMode {
public:
    SelFormToolMode();
    ~SelFormToolMode() override;

    ToolModeID GetID() const override { return ToolRectSelection; }
    std::uint8_t GetGroup() const override { return ToolGroupSelection; }
    // "SelEllipse" for the ellipse, "SelRect" otherwise.
    GString GetName() const override;
    ToolParamsDlg* GetParamsDlg() const override;

    void MouseDown(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift, int button) override;
    void MouseMove(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift) override;
    void MouseUp(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift, int button) override;

    // 0 rectangle, 1 ellipse.
    std::uint8_t GetShape() const { return shape; }
    void SetShape(std::uint8_t value) { shape = value; }
    RectOvOb* GetBand() const { return band; }
    SelFormToolModeDlg* GetPanel() const { return panel; }

private:
    std::uint8_t shape = 0;
    SelFormToolModeDlg* panel = nullptr;
    RectOvOb* band = nullptr;
};
