// TSizeDialog: the new size of the active picture in pixels or in per cent of the old size, with
// an optional fixed ratio, the interpolation and the resolution to record. Keep ratio and the
// interpolation are remembered after OK.
#pragma once

#include <memory>

#include "kit/SkinFormKinds.h"

class GcButton;
class TCheckBox;
class TEdit;
class TGroupBox;
class TIntEdit;
class TLabel;
class TRadioGroup;
class TUpDown;

class TSizeDialog : public DialogSkinForm {
public:
    explicit TSizeDialog(TComponent* owner);
    ~TSizeDialog() override;
    AnsiString ClassName() const override { return "TSizeDialog"; }

    // Old and new size := the picture's size; then shown.
    void SetOriginalSize(int width, int height);
    // The resolutions to show and hand back (the picture's, truncated).
    void SetResolution(int dpiX, int dpiY);
    void ShowValues();
    void CoupleHeightToWidth();
    void CoupleWidthToHeight();

    int GetNewWidth() const { return static_cast<int>(m_newWidth); }
    int GetNewHeight() const { return static_cast<int>(m_newHeight); }
    // 0 none, 1 linear, 2 cubic.
    int GetInterpolation() const;
    int GetDpiX() const { return m_dpiX; }
    int GetDpiY() const { return m_dpiY; }

    void PixelXChange(TObject* sender);
    void PixelYChange(TObject* sender);
    void ProzXChange(TObject* sender);
    void ProzYChange(TObject* sender);
    void RatioBoxClick(TObject* sender);
    void DpiXEditChange(TObject* sender);
    void DpiYEditChange(TObject* sender);
    void DpiXEditAChangingEx(TObject* sender, bool& allowChange, short newValue);
    void DpiYEditAChangingEx(TObject* sender, bool& allowChange, short newValue);
    void OkClick();
    void CancelClick();

    GcButton* GetOkButton() const { return m_ok.get(); }
    GcButton* GetCancelButton() const { return m_cancel.get(); }

    TLabel* Label9 = nullptr;
    TGroupBox* GroupBox1 = nullptr;
    TEdit* PixelX = nullptr;
    TEdit* PixelY = nullptr;
    TEdit* ProzX = nullptr;
    TEdit* ProzY = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* Label6 = nullptr;
    TCheckBox* RatioBox = nullptr;
    TRadioGroup* InterpolationGroup = nullptr;
    TGroupBox* ResBox = nullptr;
    TIntEdit* DpiXEdit = nullptr;
    TUpDown* DpiXEditA = nullptr;
    TIntEdit* DpiYEdit = nullptr;
    TUpDown* DpiYEditA = nullptr;
    TLabel* Label7 = nullptr;
    TLabel* Label8 = nullptr;

private:
    void BuildControls();
    // An edit's text as a number in 1..32000 after the user changed it; false when it was not.
    bool ReadUserValue(TEdit* edit, int& value, int current);
    void ShowNumber(TEdit* edit, int value);
    void OkPressed(GcButton* button);
    void CancelPressed(GcButton* button);

    float m_oldWidth = 1;
    float m_oldHeight = 1;
    float m_newWidth = 1;
    float m_newHeight = 1;
    int m_dpiX = 72;
    int m_dpiY = 72;
    bool m_filling = false;
    std::unique_ptr<GcButton> m_ok;
    std::unique_ptr<GcButton> m_cancel;
};
