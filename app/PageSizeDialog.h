// TPageSizeDialog: a new canvas size for the active picture, the anchor at which the old content
// stays and the colour of added area. The size is typed (optionally keeping the old proportions)
// or derived from a page ratio, either keeping the whole content or cutting the overlap. Keep
// ratio, anchor, colour, ratio and the crop choice are remembered after OK.
#pragma once

#include <cstdint>
#include <memory>

#include "kit/SkinFormKinds.h"

class GcButton;
class TBitBtn;
class TCheckBox;
class TComboBox;
class TEdit;
class TGroupBox;
class TLabel;
class TRadioButton;

class TPageSizeDialog : public DialogSkinForm {
public:
    explicit TPageSizeDialog(TComponent* owner);
    ~TPageSizeDialog() override;
    AnsiString ClassName() const override { return "TPageSizeDialog"; }

    // The picture's size: old and new size, then shown.
    void SetOriginalSize(int width, int height);
    // The old size's text, the anchor, the new size, and the radio buttons' enabling.
    void ShowSizes();
    // The radio buttons are enabled exactly while a ratio is chosen.
    void UpdateFitChoice();

    int GetNewWidth() const { return m_newWidth; }
    int GetNewHeight() const { return m_newHeight; }
    int GetAnchor() const;
    // 0x00RRGGBB.
    std::uint32_t GetPaperColor() const { return m_paperColor; }

    void WidthEditChange(TObject* sender);
    void HeightEditChange(TObject* sender);
    void SizeRelationClick(TObject* sender);
    void AspectListChange(TObject* sender);
    void RadioKeepClick(TObject* sender);
    void RadioCropClick(TObject* sender);
    void PaperColorClick(TObject* sender);
    void OkClick();
    void CancelClick();

    GcButton* GetOkButton() const { return m_ok.get(); }
    GcButton* GetCancelButton() const { return m_cancel.get(); }

    TGroupBox* GroupBox1 = nullptr;
    TLabel* SizeLabel = nullptr;
    TLabel* Label3 = nullptr;
    TComboBox* PositionBox = nullptr;
    TLabel* Label1 = nullptr;
    TEdit* WidthEdit = nullptr;
    TLabel* Label2 = nullptr;
    TEdit* HeightEdit = nullptr;
    TLabel* Label5 = nullptr;
    TCheckBox* SizeRelation = nullptr;
    TLabel* Label4 = nullptr;
    TBitBtn* PaperColor = nullptr;
    TGroupBox* GroupBox2 = nullptr;
    TLabel* Label6 = nullptr;
    TComboBox* AspectList = nullptr;
    TRadioButton* RadioKeep = nullptr;
    TRadioButton* RadioCrop = nullptr;

private:
    void BuildControls();
    void ShowPaperColor();
    void ShowWidth();
    void ShowHeight();
    // Keep ratio: the other side from this one, at the old proportions.
    void HeightFromWidth();
    void WidthFromHeight();
    void ClearRatio();
    void OkPressed(GcButton* button);
    void CancelPressed(GcButton* button);

    int m_oldWidth = 1;
    int m_oldHeight = 1;
    int m_newWidth = 1;
    int m_newHeight = 1;
    std::uint32_t m_paperColor = 0xFFFFFF;
    bool m_filling = false;
    std::unique_ptr<GcButton> m_ok;
    std::unique_ptr<GcButton> m_cancel;
};
