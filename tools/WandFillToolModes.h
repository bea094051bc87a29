// The two one-click colour-area tools: the magic wand selects the connected area of similar
// colour around the click, the flood fill paints it with the foreground colour. Both read the
// colour tolerance of their panel and write the colour sampled at the click into it.
#pragma once

#include <memory>

#include "tools/ToolModeSrv.h"

class FloodFillToolModeDlg;
class SelMagicWandToolModeDlg;

class SelMagicWandToolMode : public ToolMode {
public:
    SelMagicWandToolMode();
    ~SelMagicWandToolMode() override;

    ToolModeID GetID() const override { return ToolMagicWand; }
    std::uint8_t GetGroup() const override { return ToolGroupSelection; }
    GString GetName() const override { return GString("MagicWand"); }
    ToolParamsDlg* GetParamsDlg() const override;
    SelMagicWandToolModeDlg* GetPanel() const { return panel.get(); }

    // A click on an object makes it active and selects nothing; on the background the area of the
    // background's colour at the point is selected with the panel's combine mode.
    void MouseDown(ToolFrame* frame, const GPoint& client, const GPoint& picture, std::uint8_t shift,
                   int button) override;
    void MouseMove(ToolFrame* frame, const GPoint& client, const GPoint& picture, std::uint8_t shift) override;
    void MouseUp(ToolFrame* frame, const GPoint& client, const GPoint& picture, std::uint8_t shift,
                 int button) override;

private:
    std::unique_ptr<SelMagicWandToolModeDlg> panel;
};

class FloodFillToolMode : public ToolMode {
public:
    FloodFillToolMode();
    ~FloodFillToolMode() override;

    ToolModeID GetID() const override { return ToolFloodFill; }
    std::uint8_t GetGroup() const override { return ToolGroupPaint; }
    GString GetName() const override { return GString("FloodFill"); }
    ToolParamsDlg* GetParamsDlg() const override;
    FloodFillToolModeDlg* GetPanel() const { return panel.get(); }

    // Fills the area of the object under the point (or of the background) with the panel's blend
    // mode and opacity; a click outside the picture only makes the object under it active.
    void MouseDown(ToolFrame* frame, const GPoint& client, const GPoint& picture, std::uint8_t shift,
                   int button) override;
    void MouseMove(ToolFrame* frame, const GPoint& client, const GPoint& picture, std::uint8_t shift) override;
    void MouseUp(ToolFrame* frame, const GPoint& client, const GPoint& picture, std::uint8_t shift,
                 int button) override;

private:
    std::unique_ptr<FloodFillToolModeDlg> panel;
};
