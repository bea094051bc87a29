// The tool-parameter bar: the strip below the main toolbar that shows the current tool's icon, a
// divider and the controls of the tool's panel in one row, and at its right end the Ok and Cancel
// buttons of the text and crop sessions. The bar borrows the panels' controls: they stay the
// panels', and those of tools that are not current stay hidden children of the bar.
#pragma once

#include "document/ToolSessions.h"
#include "kit/GcContainer.h"
#include "kit/GcTypes.h"

class GcButton;
class ToolMode;

class ToolParamsTb : public GcContainer, public LW::SessionButtonBar {
public:
    explicit ToolParamsTb(GcContainer* owner);
    ~ToolParamsTb() override;

    // Hides the old tool's controls, adopts the new tool's and lays them out (also for the same
    // tool again). A tool without a panel contributes nothing.
    void SetToolMode(ToolMode* tool);
    ToolMode* GetToolMode() const { return current; }
    void UpdateLayout();
    void ShowSessionButtons(const GString& okHint, const GString& cancelHint) override;
    void HideSessionButtons() override;
    void HideExtraControls();
    void DoLayout() override;
    void Paint(GCanvas& canvas) override;

    GcButton* GetOkButton() const { return okButton; }
    GcButton* GetCancelButton() const { return cancelButton; }

private:
    void OnOkClicked(GcButton*);
    void OnCancelClicked(GcButton*);

    ToolMode* current = nullptr;
    GcComponentVector extraCopy;
    GcButton* okButton = nullptr;
    GcButton* cancelButton = nullptr;
};
