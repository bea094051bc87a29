// The capture options dialog: what to capture (the screen, the foreground window or its client
// area, with or without the cursor), the trigger (a hot key, once or repeated, or a delay in
// seconds) and the output (a new picture, or a file of a chosen format in a destination folder).
// It arms nothing and writes no file: the capture command reads the choices back on Start.
#pragma once

#include <memory>

#include "imageio/FileDlgFilter.h"
#include "kit/SkinFormKinds.h"
#include "capture/ShellCapturePorts.h"

class GcButton;
class TCheckBox;
class TComboBox;
class TGroupBox;
class TIntEdit;
class TLabel;
class TRadioButton;
class TUpDown;

class TCaptureDialog : public DialogSkinForm, public CaptureDialogPort {
public:
    TCaptureDialog(TComponent* owner, const CaptureSettings& settings);
    ~TCaptureDialog() override;
    AnsiString ClassName() const override { return "TCaptureDialog"; }

    // Runs the dialog; Start ends it with ResultOk, Cancel with ResultCancel.
    int ShowModal() override { return RunModal(); }
    void ReadBack(CaptureSettings& settings) const override { GetSettings(settings); }
    // Writes the controls into the record.
    void GetSettings(CaptureSettings& settings) const;

    void ActivateHotkeyClick(TObject* sender);
    void OpenInWLClick(TObject* sender);
    void SaveAsPictureClick(TObject* sender);
    void FormatComboChange(TObject* sender);
    void OptionsClick(GcButton* button);
    void FolderClick(GcButton* button);
    void StartClick(GcButton* button);
    void CancelClick(GcButton* button);

    TGroupBox* GroupBox1 = nullptr;
    TRadioButton* AreaDesktop = nullptr;
    TRadioButton* AreaWin = nullptr;
    TRadioButton* AreaClient = nullptr;
    TCheckBox* CursorBox = nullptr;
    TGroupBox* GroupBox2 = nullptr;
    TRadioButton* ActivateHotkey = nullptr;
    TComboBox* HotkeyList = nullptr;
    TCheckBox* CbRepeat = nullptr;
    TRadioButton* ActivateTimer = nullptr;
    TIntEdit* SecondsEdit = nullptr;
    TUpDown* TimerUD = nullptr;
    TLabel* SecLabel = nullptr;
    TGroupBox* GroupBox3 = nullptr;
    TRadioButton* OpenInLW = nullptr;
    TRadioButton* SaveAsFile = nullptr;
    TLabel* Label1 = nullptr;
    TComboBox* TypeCombo = nullptr;
    TLabel* Label2 = nullptr;
    TComboBox* DestDirBox = nullptr;
    std::unique_ptr<GcButton> OptionsButton;
    std::unique_ptr<GcButton> FolderButton;
    std::unique_ptr<GcButton> StartButton;
    std::unique_ptr<GcButton> CancelButton;

private:
    // The format selected in TypeCombo, or false when none is.
    bool SelectedFormat(GImageFormat& format) const;

    std::unique_ptr<SaveFileDlgFilter> m_filter;
};
