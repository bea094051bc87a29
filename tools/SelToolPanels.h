// The panels of the lasso, the magic wand, the flood fill and the pipette (also the white
// balance's). The first three are put together from the shared groups of ToolParamsDlg.h; the
// tools read the groups' getters when they act.
#pragma once

#include "kit/ColorVCL.h"
#include "tools/ToolParamsDlg.h"

class FloodFillToolMode;
class GcPipette;
class SelLassoToolMode;

// Freehand or magnetic lasso, then new, add and subtract.
class SelLassoToolModeDlg : public ToolParamsDlg, public SelToolModeDlg {
public:
    SelLassoToolModeDlg(GcContainer* owner, SelLassoToolMode* tool);
    ~SelLassoToolModeDlg() override;

    // The magnetic button is down.
    bool IsMagnetic() const;
    // Puts the button of the kind down without calling the tool (the tool changed its kind
    // itself).
    void ShowMagnetic(bool magnetic);
    GcButton* GetFreehandButton() const { return freehandButton; }
    GcButton* GetMagneticButton() const { return magneticButton; }

private:
    void OnFreehandClicked(GcButton*);
    void OnMagneticClicked(GcButton*);

    SelLassoToolMode* tool;
    GcButtonGroup* lassoGroup = nullptr;
    GcButton* freehandButton = nullptr;
    GcButton* magneticButton = nullptr;
};

// New and add (the subtract button of the group is not shown, so subtract is never chosen), then
// the colour tolerance.
class SelMagicWandToolModeDlg : public ToolParamsDlg, public SelToolModeDlg, public MagicWandToolModeDlg {
public:
    explicit SelMagicWandToolModeDlg(GcContainer* owner);
    ~SelMagicWandToolModeDlg() override;
};

// The colour tolerance, then the blend mode and the transparency of the fill.
class FloodFillToolModeDlg : public ToolParamsDlg, public PaintFxModeDlg, public MagicWandToolModeDlg {
public:
    FloodFillToolModeDlg(GcContainer* owner, FloodFillToolMode* tool);
    ~FloodFillToolModeDlg() override;
    FloodFillToolMode* GetTool() const { return tool; }

private:
    FloodFillToolMode* tool;
};

// The picked colour and the sampled area: item 0 a dragged rectangle, 1 a single pixel, 2 to 6
// the squares 3 x 3 to 11 x 11.
class PipetteToolModeDlg : public ToolParamsDlg {
public:
    explicit PipetteToolModeDlg(GcContainer* owner);
    ~PipetteToolModeDlg() override;

    bool IsRectangleSample() const;
    // 2 x item - 1: 1, 3 ... 11 for items 1 to 6, -1 for the rectangle.
    int GetSampleSide() const;
    // Selects the item, also while the box's window control stands elsewhere.
    void SetSampleIndex(int index);
    int GetSampleIndex() const;
    // The swatch's colour (the panel's own background colour stays GcComponent::SetColor).
    using GcComponent::SetColor;
    void SetColor(const ColorVCL& color);
    GcPipette* GetSwatch() const { return swatch; }
    GcComboBox* GetSampleBox() const { return sampleBox; }

    // The items of the sample box, each followed by "\r\n".
    static GString SampleItemsText();

private:
    GcPipette* swatch = nullptr;
    GcLabel* sampleLabel = nullptr;
    GcComboBox* sampleBox = nullptr;
};
