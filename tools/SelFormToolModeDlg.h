// The panel of the rectangle and ellipse selection: the shape, how the new selection combines with
// the old one, a size style with width and height, and the feather width of the edges. Each shape
// keeps its own set of these values for the program's run; switching shapes swaps the sets.
#pragma once

#include <cstdint>

#include "tools/ToolParamsDlg.h"

class SelFormToolMode;

class SelFormToolModeDlg : public ToolParamsDlg, public SelToolModeDlg {
public:
    // One shape's values: combine mode, style index, width, height, feather.
    struct ShapeSet {
        std::uint8_t selMode = 0;
        int style = 0;
        int width = 80;
        int height = 80;
        int feather = 0;
    };

    SelFormToolModeDlg(GcContainer* owner, SelFormToolMode* tool);
    ~SelFormToolModeDlg() override;

    // 1 fixed size, 2 fixed height across the full width, 3 fixed width across the full height,
    // otherwise 0 (free).
    int GetStyle() const;
    int GetWidth() const;
    int GetHeight() const;
    int GetFeather() const;

    // Presses the button of the tool's shape and applies that shape.
    void SyncWithTool();
    // Stores the controls into the set of the tool's current shape (except for the apply made
    // while the panel is built), then shows the set of the shape.
    void ApplyShape(std::uint8_t shape);

    GcButton* GetRectButton() const { return rectButton; }
    GcButton* GetEllipseButton() const { return ellipseButton; }
    GcComboBox* GetStyleBox() const { return styleBox; }
    GcNumEdit* GetWidthEdit() const { return widthEdit; }
    GcNumEdit* GetHeightEdit() const { return heightEdit; }
    GcNumEdit* GetFeatherEdit() const { return featherEdit; }
    GcLabel* GetWidthLabel() const { return widthLabel; }
    GcLabel* GetHeightLabel() const { return heightLabel; }

private:
    void OnRectClicked(GcButton* button);
    void OnEllipseClicked(GcButton* button);
    void OnShapeClicked(std::uint8_t shape);
    void OnStyleChanged(GcComboBox* box);

    SelFormToolMode* tool;
    ShapeSet rectSet;
    ShapeSet ellipseSet;
    bool firstApply = false;
    GcButtonGroup* shapeGroup = nullptr;
    GcButton* rectButton = nullptr;
    GcButton* ellipseButton = nullptr;
    GcLabel* styleLabel = nullptr;
    GcComboBox* styleBox = nullptr;
    GcLabel* widthLabel = nullptr;
    GcNumEdit* widthEdit = nullptr;
    GcLabel* heightLabel = nullptr;
    GcNumEdit* heightEdit = nullptr;
    GcLabel* featherLabel = nullptr;
    GcNumEdit* featherEdit = nullptr;
};
