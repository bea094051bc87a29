// Page 9: writing a title with the text tool. The page keeps its own copy of the text panel's main
// settings and keeps it in step both ways: a change on the page goes to the panel (and through it
// to the text tool); a style the text tool takes at the text cursor comes back through SetTextStyle.
#pragma once

#include "tutor/TutorPageDlg.h"
#include "tutor/TutorTextPanel.h"

class CtColorChooser;
class GcCheckBox;
class GcComboBox;
class GcPanel;
class TDirectionControl;
class TObject;

class EditTitleDlg : public TutorPageDlg {
public:
    // Shows the text panel's state (changing nothing in it) and links the panel to the page.
    EditTitleDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    // Unlinks the text panel first, then takes the dials out and deletes them.
    ~EditTitleDlg() override;
    int GetPage() const override { return 9; }

    // The page's state to the text panel.
    void UpdateTextTool();
    void OnShadowChanged(GcCheckBox* box);
    void On3DChanged(GcCheckBox* box);
    // Shows the text panel's state on the page; sends nothing back (the record came from there).
    void SetTextStyle(const TutorTextDlgControlsState& state);
    // The page's controls as a state record (directions in whole degrees).
    TutorTextDlgControlsState CollectState() const;

    GcComboBox* CbFont = nullptr;
    GcComboBox* CbSize = nullptr;
    GcButton* BtBold = nullptr;
    GcButton* BtItalic = nullptr;
    GcButton* BtUnderline = nullptr;
    GcCheckBox* ChShadow = nullptr;
    GcCheckBox* Ch3D = nullptr;
    GcPanel* PnProps = nullptr;
    GcPanel* PnShadow = nullptr;
    GcPanel* Pn3D = nullptr;

    CtColorChooser* GetColorChooser() const { return m_chooser; }
    TDirectionControl* GetShadowDial() const { return m_shadowDial; }
    TDirectionControl* Get3DDial() const { return m_reliefDial; }

private:
    void OnComboChanged(GcComboBox* box);
    void OnButtonToggled(GcButton* button);
    void OnColorChanged(CtColorChooser* chooser);
    TDirectionControl* MakeDial(GcPanel* panel, int degrees, bool enabled);

    CtColorChooser* m_chooser = nullptr;
    TDirectionControl* m_shadowDial = nullptr;
    TDirectionControl* m_reliefDial = nullptr;
    // While SetTextStyle shows a record the check boxes' changes send nothing.
    bool m_showingStyle = false;
};
