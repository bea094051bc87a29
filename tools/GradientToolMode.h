// The gradient tool: the user drags a line and the release fills the current layer with the
// settings' current gradient along it, with the fill shape, repetitions and colour limit of the
// tool's panel. Inside an effect session the fill goes into the effect's paint layer.
#pragma once

#include "document/Gradient.h"
#include "tools/OverlayObjects.h"
#include "tools/ToolModeSrv.h"
#include "tools/ToolParamsDlg.h"

class GcCheckBox;
class GcGradientPicker;

class GradientToolModeDlg : public ToolParamsDlg, public PaintFxModeDlg {
public:
    explicit GradientToolModeDlg(GcContainer* owner);
    ~GradientToolModeDlg() override;

    // 0 linear, 1 circle, 2 conical, 3 square, 4 rectangle: the box's index when it is 1 to 4,
    // else 0.
    std::uint8_t GetFillMode() const;
    int GetRepetitions() const;
    bool IsColorCountLimited() const;
    int GetColorCount() const;
    bool IsRepeat() const;
    // The values above as the fill takes them.
    GradientFillSettings GetFillSettings() const;

    GcComboBox* GetFillModeBox() const { return fillMode; }
    GcNumEdit* GetRepetitionsEdit() const { return repetitions; }
    GcCheckBox* GetColorLimitBox() const { return colorLimit; }
    GcNumEdit* GetColorCountEdit() const { return colorCount; }
    GcCheckBox* GetRepeatBox() const { return repeat; }

private:
    GcGradientPicker* picker = nullptr;
    GcLabel* fillModeLabel = nullptr;
    GcComboBox* fillMode = nullptr;
    GcLabel* repetitionsLabel = nullptr;
    GcNumEdit* repetitions = nullptr;
    GcCheckBox* colorLimit = nullptr;
    GcNumEdit* colorCount = nullptr;
    GcCheckBox* repeat = nullptr;
};

class GradientToolMode : public ToolMode {
public:
    GradientToolMode();
    ~GradientToolMode() override;

    ToolModeID GetID() const override { return ToolGradient; }
    std::uint8_t GetGroup() const override { return ToolGroupPaint; }
    GString GetName() const override { return GString("Gradient"); }
    ToolParamsDlg* GetParamsDlg() const override { return panel; }
    GradientToolModeDlg* GetPanel() const { return panel; }

    void MouseDown(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift, int button) override;
    void MouseMove(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift) override;
    void MouseUp(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift, int button) override;

    const LineOvOb& GetLine() const { return line; }

private:
    GradientToolModeDlg* panel = nullptr;
    LineOvOb line;
};
