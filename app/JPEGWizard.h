// TJPEGWizard: the save-for-web wizard. It shows a picture's background before and after JPEG
// compression side by side with the size of the result, the compression ratio and the download
// time at four line speeds, while the user chooses the quality, progressive mode and whether
// EXIF data is kept. A burst of changes leads to one compression 150 ms after the last. On OK the
// three choices become the JPEG codec's save parameters.
#pragma once

#include "document/EffectEnv.h"
#include "imageio/JpegMemory.h"
#include "kit/SkinFormKinds.h"

#include <cstddef>
#include <memory>

class GcButton;
class PixMapARGB32;
class TCheckBox;
class TGroupBox;
class TIntEdit;
class TLabel;
class TPreviewBoxEx3;
class TTimer;
class TTrackBar;

namespace LW {
class Layer;
class Picture;
} // namespace LW

class TJPEGWizard : public DialogSkinForm {
public:
    enum : int { ResultOk = 1, ResultCancel = 2 };
    static constexpr unsigned TimerInterval = 150;

    // Reads the settings and compresses once. A pixel map that cannot be cloned throws the pixel
    // maps' memory exception.
    TJPEGWizard(TComponent* owner, LW::Picture& picture);
    ~TJPEGWizard() override;
    AnsiString ClassName() const override { return "TJPEGWizard"; }

    void QualityBarChange(TObject* sender);
    void QualityEditChange(TObject* sender);
    void ProgressiveBoxClick(TObject* sender);
    void ExifBoxClick(TObject* sender);
    void TimerTick(TObject* sender);
    void OkClick();
    void CancelClick();

    const JpegOptions& GetSettings() const { return m_settings; }
    // The size of the last successful compression (0 before one).
    std::size_t GetResultSize() const { return m_size; }
    const PixMapARGB32& GetAfter() const { return *m_after; }

    TGroupBox* GroupBox = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TTrackBar* QualityBar = nullptr;
    TIntEdit* QualityEdit = nullptr;
    TCheckBox* ProgressiveBox = nullptr;
    TCheckBox* ExifBox = nullptr;
    TGroupBox* GroupBox2 = nullptr;
    TLabel* OutputLabel = nullptr;
    TLabel* CompressionLabel = nullptr;
    TLabel* DownLabel = nullptr;
    TLabel* DownLabel1 = nullptr;
    TLabel* DownLabel2 = nullptr;
    TLabel* DownLabel3 = nullptr;
    TLabel* DownLabel4 = nullptr;
    TPreviewBoxEx3* PreviewBox = nullptr;
    TTimer* Timer = nullptr;

    GcButton* GetOkButton() const { return m_ok.get(); }
    GcButton* GetCancelButton() const { return m_cancel.get(); }

private:
    void BuildControls();
    // Encodes and decodes the background into the clone; true on success.
    bool Compress();
    void RestartTimer();
    void ShowFigures();
    void OkPressed(GcButton* button);
    void CancelPressed(GcButton* button);

    LW::Picture& m_picture;
    LW::Layer* m_background;
    PixMapARGB32* m_before;
    std::unique_ptr<PixMapARGB32> m_after;
    std::unique_ptr<EffectEnvStd> m_env;
    JpegOptions m_settings;
    std::size_t m_size = 0;
    std::unique_ptr<GcButton> m_ok;
    std::unique_ptr<GcButton> m_cancel;
};
