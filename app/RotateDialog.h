// TRotateDialog: the angle by which the active picture is turned and whether the blank corners
// are cut away, with a live preview of the turned picture and its crop outline. The dialog can be
// resized; its size is kept in the settings. The crop choice is remembered after OK.
#pragma once

#include <memory>

#include "app/RotatePreview.h"
#include "kit/SkinFormKinds.h"

class GcButton;
class GcNumEdit;
class TCallbackPreview;
class TCheckBox;
class TDirectionControl;
class TGroupBox;
class TLabel;
class TPanel;

class TRotateDialog : public ResizeSkinForm {
public:
    // The main window's active picture.
    explicit TRotateDialog(TComponent* owner);
    // The given picture (not owned; null shows an empty preview).
    TRotateDialog(TComponent* owner, const LW::Picture* picture);
    // Stops the preview and keeps the dialog's size in the settings.
    ~TRotateDialog() override;
    AnsiString ClassName() const override { return "TRotateDialog"; }

    // Reduces an angle above 360 by whole turns and shows it in the edit and the dial.
    void NormaliseAngle();

    // The angle in degrees.
    double GetAngle() const { return m_angle; }
    // The crop box checked and enabled.
    bool GetCrop() const;
    const RotatePreviewState& GetPreviewState() const { return m_state; }

    void AngleEditChange(GcNumEdit* edit);
    void DegControlChange(TObject* sender);
    void CropBoxClick(TObject* sender);
    void OkClick();
    void CancelClick();

    GcButton* GetOkButton() const { return m_ok.get(); }
    GcButton* GetCancelButton() const { return m_cancel.get(); }

    TPanel* Panel3 = nullptr;
    TGroupBox* GroupBox = nullptr;
    TCallbackPreview* Preview = nullptr;
    TPanel* Panel1 = nullptr;
    TLabel* Label1 = nullptr;
    TDirectionControl* DegControl = nullptr;
    GcNumEdit* AngleEdit = nullptr;
    TLabel* Label2 = nullptr;
    TCheckBox* CropBox = nullptr;
    TPanel* Panel2 = nullptr;

private:
    void BuildControls();
    void SetPreviewAngle();
    void PreviewRow(int row, std::uint32_t* pixels);
    void OkPressed(GcButton* button);
    void CancelPressed(GcButton* button);

    double m_angle = 0.0;
    RotatePreviewState m_state;
    bool m_filling = false;
    std::unique_ptr<GcNumEdit> m_angleEdit;
    std::unique_ptr<GcButton> m_ok;
    std::unique_ptr<GcButton> m_cancel;
};
