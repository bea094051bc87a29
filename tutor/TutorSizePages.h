// The two task pages that ask for a new size and leave the work to their page session: page 18
// the picture's new size in pixels or percent, page 19 a new canvas size, typed in or derived from
// a standard aspect ratio, and where the old picture sits on it.
#pragma once

#include <cstdint>

#include "libs/GCL/GSize.h"
#include "tutor/TutorPageDlg.h"

class GcCheckBox;
class GcComboBox;
class GcNumEdit;
class GcTextBlock;

// Page 18.
class ScalePictureDlg : public TutorPageDlg {
public:
    ScalePictureDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    ~ScalePictureDlg() override;
    int GetPage() const override { return 18; }

    // The picture's size: shown as the original size and put into the edits at 100 %.
    void SetSize(const GSize& size);
    // The new size in pixels (the edits' values truncated).
    GSize GetSize() const;

    void OnWidthPixelChanged(GcNumEdit* edit);
    void OnHeightPixelChanged(GcNumEdit* edit);
    void OnWidthPercentChanged(GcNumEdit* edit);
    void OnHeightPercentChanged(GcNumEdit* edit);
    void OnKeepRatioChanged(GcCheckBox* box);

    GcTextBlock* TbOriginalSize = nullptr;
    GcNumEdit* NeWidthPixel = nullptr;
    GcNumEdit* NeHeightPixel = nullptr;
    GcNumEdit* NeWidthPercent = nullptr;
    GcNumEdit* NeHeightPercent = nullptr;
    GcCheckBox* ChKeepRatio = nullptr;

private:
    bool HeightFromWidth();
    bool WidthFromHeight();
    void ReportLimited();

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
};

// Page 19.
class PageSizeDlg : public TutorPageDlg {
public:
    PageSizeDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    ~PageSizeDlg() override;
    int GetPage() const override { return 19; }

    void SetSize(const GSize& size);
    // The new canvas size (the edits' values truncated).
    GSize GetSize() const;
    // The anchor of the old picture on the new canvas (0 to 8, -1 for none).
    int GetPlacement() const;

    // The user typed a width or height: the format is cleared and cutting disabled.
    void OnSizeEdited(GcNumEdit* edit);
    void OnFormatChanged(GcComboBox* box);
    void OnCutBordersChanged(GcCheckBox* box);
    // The canvas size of the selected format, extended or cut from the original size.
    void ApplyFormat();

    GcTextBlock* TbOriginalSize = nullptr;
    GcComboBox* CbFormats = nullptr;
    GcComboBox* CbPlacement = nullptr;
    GcNumEdit* NeWidthPixel = nullptr;
    GcNumEdit* NeHeightPixel = nullptr;
    GcCheckBox* ChCutBorders = nullptr;

private:
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
};
