// The tool parameter panels' base and the groups of controls several panels share: how a new
// selection combines with the old one, the blend mode and transparency of painting, and the colour
// tolerance of the magic wand and the flood fill. A panel is never a window of its own: it builds
// kit components and lists them, and the tool-parameter bar shows the current tool's list in a row.
// The tools read the user's choices through the getters here when they act.
#pragma once

#include <cstdint>

#include "document/MagicWandTolerance.h"
#include "kit/GcContainer.h"
#include "kit/GcTypes.h"

class GcButton;
class GcButtonGroup;
class GcComboBox;
class GcImage;
class GcLabel;
class GcNumEdit;
class GSkin;

class ToolParamsDlg : public GcContainer {
public:
    explicit ToolParamsDlg(GcContainer* owner);
    ~ToolParamsDlg() override;

    // The components the bar shows, in display order from the left, and those it places after
    // them. The panel's parts own the controls.
    GcComponentVector& GetControls() { return controls; }
    const GcComponentVector& GetControls() const { return controls; }
    GcComponentVector& GetExtraControls() { return extraControls; }
    const GcComponentVector& GetExtraControls() const { return extraControls; }
    // Enables or disables every control of the control list.
    void SetChildrenEnabled(bool enabled);
    // A separator owned by the panel, showing the bar skin's "HorzDivider" (nothing when the skin
    // lacks it).
    GcImage* NewDivider();
    // Asks the main window to lay out the bar again (after a control changed its size, number or
    // state).
    static void RelayoutToolBar();

private:
    GcComponentVector controls;
    GcComponentVector extraControls;
};

// The skin of the tool-parameter bar ("ToolParamsTb.skin"), or null.
GSkin* ToolParamsSkin();

// New, add and subtract: three radio buttons.
class SelToolModeDlg {
public:
    SelToolModeDlg();
    virtual ~SelToolModeDlg();
    SelToolModeDlg(const SelToolModeDlg&) = delete;
    SelToolModeDlg& operator=(const SelToolModeDlg&) = delete;

    // 0 new, 1 add, 2 subtract (also when no button is down).
    std::uint8_t GetSelMode() const;
    // Presses the button of mode 0, 1 or 2; other values change nothing.
    void SetSelMode(std::uint8_t mode);

protected:
    GcButtonGroup* selGroup = nullptr;
    GcButton* newButton = nullptr;
    GcButton* addButton = nullptr;
    GcButton* subtractButton = nullptr;
    GSkin* skin = nullptr;
};

// The blend mode (one of the 19 of the picture) and the transparency of the paint layer.
class PaintFxModeDlg {
public:
    PaintFxModeDlg();
    virtual ~PaintFxModeDlg();
    PaintFxModeDlg(const PaintFxModeDlg&) = delete;
    PaintFxModeDlg& operator=(const PaintFxModeDlg&) = delete;

    int GetBlendMode() const;
    int GetTransparency() const;

protected:
    GcComboBox* blendMode = nullptr;
    GcNumEdit* transparency = nullptr;
};

// The colour tolerance: a colour model (RGB or HSB) and three channel tolerances, each model
// keeping its own three values.
class MagicWandToolModeDlg {
public:
    MagicWandToolModeDlg();
    virtual ~MagicWandToolModeDlg();
    MagicWandToolModeDlg(const MagicWandToolModeDlg&) = delete;
    MagicWandToolModeDlg& operator=(const MagicWandToolModeDlg&) = delete;

    // Called by the panel after it filled its control list: shows the HSB values, then sets the
    // RGB values to 10, 10, 10.
    void Init();
    // The labels and values of the chosen model; the values shown before go to the other model.
    void UpdateForMode();
    // Fills the tolerances and the HSB flag; the colour is the caller's.
    void GetTolerance(MagicWandTolerance& tolerance) const;

protected:
    void OnModeChanged(GcComboBox* box);

    int rgb[3] = {10, 10, 10};
    int hsb[3] = {33, 33, 33};
    GcComboBox* modeBox = nullptr;
    GcLabel* toleranceLabel = nullptr;
    GcLabel* labels[3] = {};
    GcNumEdit* edits[3] = {};
};
