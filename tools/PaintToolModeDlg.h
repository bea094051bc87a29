// The panels of the brush tools: the brush template to paint with, the brush-window button, the
// drawing style (freehand or straight lines) and the blend mode and transparency of the paint
// layer; the selection brush's panel puts the new, add and subtract buttons in front.
#pragma once

#include "tools/ToolParamsDlg.h"

class BrushSrv;
class BrushToolMode;
class GString;

class PaintToolModeDlg : public ToolParamsDlg, public PaintFxModeDlg {
public:
    // Fills the template list and selects its first entry, so the tool takes the first template.
    PaintToolModeDlg(GcContainer* owner, BrushToolMode* tool);
    // Takes its template callback back from the brush service.
    ~PaintToolModeDlg() override;

    // The style box is on "Lijnen".
    bool IsLineMode() const;
    // The text shown in the template box.
    void ShowBrushName(const GString& text);
    GString GetShownBrushName() const;
    // Puts the template box's window control back on the component's window.
    void ReparentBrushCombo();
    // Refills the template box with the service's template names, in their order.
    void ReloadTemplates();

    GcComboBox* GetTemplateBox() const { return templates; }
    GcComboBox* GetStyleBox() const { return style; }
    GcButton* GetBrushWindowButton() const { return brushWindow; }

private:
    void OnTemplateChosen(GcComboBox* box);
    void OnBrushDlgClicked(GcButton* button);
    void OnTemplatesChanged(BrushSrv* service);

    BrushToolMode* tool;
    BrushSrv* service = nullptr;
    GcComboBox* templates = nullptr;
    GcButton* brushWindow = nullptr;
    GcLabel* styleLabel = nullptr;
    GcComboBox* style = nullptr;
    bool showingName = false;
};

class SelPaintToolModeDlg : public PaintToolModeDlg, public SelToolModeDlg {
public:
    SelPaintToolModeDlg(GcContainer* owner, BrushToolMode* tool);
};
