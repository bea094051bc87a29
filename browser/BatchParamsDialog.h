// TBatchParamsDialog: edits one batch action in place: the size fields of a resize or page-size
// action, the angle of a rotation, or the blend mode, transparency and up to eight parameter
// entries of an effect. The record changes only when the dialog closes with OK.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "kit/SkinFormKinds.h"

class BatchAction;
class GcButton;
class PlainTrackBar;
class TBitBtn;
class TCheckBox;
class TComboBox;
class TEdit;
class TGroupBox;
class TIntEdit;
class TLabel;
class TRadioButton;

class TBatchParamsDialog : public DialogSkinForm {
public:
    static constexpr int kRows = 8;

    explicit TBatchParamsDialog(TComponent* owner);
    ~TBatchParamsDialog() override;
    AnsiString ClassName() const override { return "TBatchParamsDialog"; }

    // The record edited (not owned); set before the dialog is shown.
    void SetRecord(BatchAction* record) { m_record = record; }
    BatchAction* GetRecord() const { return m_record; }

    // Fills the controls from the record (run when the dialog shows).
    void FormShow();
    // Writes the controls back into the record (OK only).
    void FormClose();

    void RotBarChange();
    void RotEditChange();
    void FTransBarChange();
    void FTransEditChange();
    void FBarChange(int row);
    void FIntEditChange(int row);
    void SPixelRadioClick();
    void SPercRadioClick();
    void PPixelRadioClick();
    void PPercRadioClick();
    void SSizeUBoxClick();
    void SSizeDBoxClick();
    void PPaperColorClick();

    GcButton* GetOkButton() const { return m_ok.get(); }
    GcButton* GetCancelButton() const { return m_cancel.get(); }
    std::uint32_t GetPaperColor() const { return m_paperColor; }

    TGroupBox* RotateBox = nullptr;
    TLabel* Label3 = nullptr;
    PlainTrackBar* RotBar = nullptr;
    TIntEdit* RotEdit = nullptr;

    TGroupBox* ScaleBox = nullptr;
    TEdit* SWPixEdit = nullptr;
    TEdit* SHPixEdit = nullptr;
    TEdit* SWPercEdit = nullptr;
    TEdit* SHPercEdit = nullptr;
    TRadioButton* SPixelRadio = nullptr;
    TRadioButton* SPercRadio = nullptr;
    TCheckBox* SRelBox = nullptr;
    TComboBox* SInterpBox = nullptr;
    TCheckBox* SSizeUBox = nullptr;
    TCheckBox* SSizeDBox = nullptr;

    TGroupBox* PageBox = nullptr;
    TEdit* PWPixEdit = nullptr;
    TEdit* PHPixEdit = nullptr;
    TEdit* PWPercEdit = nullptr;
    TEdit* PHPercEdit = nullptr;
    TRadioButton* PPixelRadio = nullptr;
    TRadioButton* PPercRadio = nullptr;
    TCheckBox* PRelBox = nullptr;
    TComboBox* PPlacemBox = nullptr;
    TBitBtn* PPaperColor = nullptr;

    TGroupBox* FxBox = nullptr;
    TComboBox* FModeBox = nullptr;
    PlainTrackBar* FTransBar = nullptr;
    TIntEdit* FTransEdit = nullptr;
    std::array<TLabel*, kRows> FLabel{};
    std::array<PlainTrackBar*, kRows> FBar{};
    std::array<TIntEdit*, kRows> FIntEdit{};
    std::array<TCheckBox*, kRows> FBox{};
    std::array<TEdit*, kRows> FEdit{};

private:
    void BuildRotateBox();
    void BuildSizeBox(TGroupBox* box, TEdit** wPix, TEdit** hPix, TEdit** wPerc, TEdit** hPerc, TRadioButton** pixel,
                      TRadioButton** perc, TCheckBox** keep);
    void BuildScaleBox();
    void BuildPageBox();
    void BuildFxBox();
    void ShowSizes(TEdit* wPix, TEdit* hPix, TEdit* wPerc, TEdit* hPerc, TRadioButton* pixel, TRadioButton* perc,
                   TCheckBox* keep);
    void ReadSizes(TEdit* wPix, TEdit* hPix, TEdit* wPerc, TEdit* hPerc, TRadioButton* pixel, TCheckBox* keep);
    void UsePixels(bool pixels, TEdit* wPix, TEdit* hPix, TEdit* wPerc, TEdit* hPerc, TRadioButton* other);
    void ShowPaperColor();
    void OkPressed(GcButton* button);
    void CancelPressed(GcButton* button);

    BatchAction* m_record = nullptr;
    std::uint32_t m_paperColor = 0x00FFFFFF;
    bool m_filling = false;
    bool m_shown = false;
    std::unique_ptr<GcButton> m_ok;
    std::unique_ptr<GcButton> m_cancel;
};
