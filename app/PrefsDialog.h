// TPrefsDialog: the general settings on four sheets (monitor gamma, undo and redo, slideshow,
// miscellaneous). It edits a private copy of the settings record; OK writes the whole copy back,
// Cancel leaves the record as it was. Every construction counts "PrefsDlgOpened".
#pragma once

#include <memory>

#include "app/Config.h"
#include "kit/SkinFormKinds.h"

class GcButton;
class TCheckBox;
class TFloatEdit;
class TGroupBox;
class TImage;
class TIntEdit;
class TLabel;
class TPageControl;
class TTabSheet;
class TTrackBar;
class TUpDown;

class TPrefsDialog : public DialogSkinForm {
public:
    explicit TPrefsDialog(TComponent* owner);
    ~TPrefsDialog() override;
    AnsiString ClassName() const override { return "TPrefsDialog"; }

    // The copy into the controls, and which controls are enabled.
    void LoadControls();
    // OK: the controls into the copy, the copy into the settings record, modal result OK.
    void StoreControls();
    // The monitor test picture: black border, inside checkerboards of red, green, blue and grey.
    void DrawGammaTestImage();
    // The four patches the user matches against the checkerboards.
    void DrawGammaPatches();

    void UndoActiveBoxClick(TObject* sender);
    void UndoMBBoxClick(TObject* sender);
    void UndoStepsBoxClick(TObject* sender);
    void RedoActiveBoxClick(TObject* sender);
    void GammaEnabledClick(TObject* sender);
    void GammaRedBarChange(TObject* sender);
    void GammaGreenBarChange(TObject* sender);
    void GammaBlueBarChange(TObject* sender);
    void GammaRedEditChange(TObject* sender);
    void GammaGreenEditChange(TObject* sender);
    void GammaBlueEditChange(TObject* sender);
    void IntervalBarChange(TObject* sender);
    void IntervalEditChange(TObject* sender);
    void OnJpxBoxClick(TObject* sender);

    const ConfigRecord& GetCopy() const { return m_copy; }
    GcButton* GetOkButton() const { return m_ok.get(); }
    GcButton* GetCancelButton() const { return m_cancel.get(); }

    TPageControl* PageControl1 = nullptr;
    TTabSheet* GammaSheet = nullptr;
    TTabSheet* UndoRedoSheet = nullptr;
    TTabSheet* MiscSheet = nullptr;
    TTabSheet* OtherSheet = nullptr;

    TCheckBox* GammaEnabled = nullptr;
    TTrackBar* GammaRedBar = nullptr;
    TTrackBar* GammaGreenBar = nullptr;
    TTrackBar* GammaBlueBar = nullptr;
    TFloatEdit* GammaRedEdit = nullptr;
    TFloatEdit* GammaGreenEdit = nullptr;
    TFloatEdit* GammaBlueEdit = nullptr;
    TImage* GammaImage = nullptr;

    TGroupBox* UndoBox = nullptr;
    TCheckBox* UndoActiveBox = nullptr;
    TCheckBox* UndoMBBox = nullptr;
    TIntEdit* UndoMBEdit = nullptr;
    TCheckBox* UndoStepsBox = nullptr;
    TIntEdit* UndoStepsEdit = nullptr;
    TCheckBox* RedoActiveBox = nullptr;

    TGroupBox* Diaschau = nullptr;
    TLabel* Label2 = nullptr;
    TTrackBar* IntervalBar = nullptr;
    TIntEdit* IntervalEdit = nullptr;
    TLabel* Label3 = nullptr;
    TCheckBox* LoopBox = nullptr;
    TCheckBox* ShrinkBox = nullptr;
    TCheckBox* StretchBox = nullptr;

    TGroupBox* OtherBox = nullptr;
    TCheckBox* ExifReadBox = nullptr;
    TCheckBox* AutoSizeBox = nullptr;
    TCheckBox* JpxBox = nullptr;
    TCheckBox* JpxDescriptionBox = nullptr;
    TCheckBox* SaveAsCopyBox = nullptr;
    TCheckBox* NewsCenterBox = nullptr;
    TLabel* LabelRecentFilesNumber = nullptr;
    TIntEdit* RecentFilesEdit = nullptr;
    TUpDown* UpDownRecentFilesNumber = nullptr;

private:
    void BuildGammaSheet();
    void BuildUndoSheet();
    void BuildSlideshowSheet();
    void BuildOtherSheet();
    void BindHandlers();
    // Everything the controls show into the copy (the gammas are there already).
    void TakeControls();
    // A box that changes enabling: the controls into the copy, then shown again.
    void ReloadAfterBox();
    void GammaBarChange(TTrackBar* bar, TFloatEdit* edit, double& gamma);
    void GammaEditChange(TFloatEdit* edit, TTrackBar* bar, double& gamma);
    void OkPressed(GcButton* button);
    void CancelPressed(GcButton* button);

    ConfigRecord m_copy;
    // Set while the dialog fills its controls, and while one gamma control moves its partner.
    bool m_filling = false;
    std::unique_ptr<GcButton> m_ok;
    std::unique_ptr<GcButton> m_cancel;
};
