// The tutor's task pages: dialogs built from XML templates that explain a task in steps and offer
// a few controls. A bound button carries a command code and a bound track bar a parameter code;
// the page hands the code to the program's tutor host, which applies it to the current tool or to
// the current layer's effect.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "tutor/TutorDialog.h"

class GcButton;
class GcTrackBar;
class Tutor;

class TutorPageDlg : public TutorDialog {
public:
    ~TutorPageDlg() override;
    // The page number 1 to 19 of the class.
    virtual int GetPage() const = 0;

    // A bound button's click: its command code to the host.
    void OnButtonClicked(GcButton* button);
    // A bound track bar's change: its parameter code and position to the host (the tracking flag
    // is not used).
    void OnTrackBarChanged(GcTrackBar* bar, bool tracking);

    // The code a bound control carries (-1 for a control not bound with a code).
    int GetTag(const GcComponent* control) const;

protected:
    TutorPageDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);

    // Gives the button its command code and the click OnButtonClicked.
    void BindCommand(GcButton* button, int command);
    // Gives the bar its parameter code and the change OnTrackBarChanged.
    void BindParam(GcTrackBar* bar, int number);
    void SetTag(const GcComponent* control, int code) { m_tags[control] = code; }

    Tutor* m_tutor;

private:
    // The controls' codes.
    std::map<const GcComponent*, int> m_tags;
};

// The pages with the four brush-size buttons: a radio group whose second button is pushed when the
// page is built (the current tool takes that brush at once).
class BrushSelectTutorPageDlg : public TutorPageDlg {
public:
    ~BrushSelectTutorPageDlg() override;
    GcButton* BrushButton1 = nullptr;
    GcButton* BrushButton2 = nullptr;
    GcButton* BrushButton3 = nullptr;
    GcButton* BrushButton4 = nullptr;

protected:
    // Binds the brush buttons with the page's other names (registered by the subclass before it
    // calls FinishBrushes); the buttons send brush commands 0 to 3 through the tutor.
    BrushSelectTutorPageDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    // After the subclass's binding: the group and the pushed second button.
    void FinishBrushes();

private:
    void OnBrush1(GcButton* button);
    void OnBrush2(GcButton* button);
    void OnBrush3(GcButton* button);
    void OnBrush4(GcButton* button);
};

// Page 1.
class RedEyesDlg : public BrushSelectTutorPageDlg {
public:
    RedEyesDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    int GetPage() const override { return 1; }
};

// Page 2.
class OptLightDlg : public TutorPageDlg {
public:
    OptLightDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    int GetPage() const override { return 2; }
    GcButton* BtAutoContrast = nullptr;
    GcTrackBar* TbBrightness = nullptr;
    GcTrackBar* TbContrast = nullptr;
    GcTrackBar* TbGamma = nullptr;
};

// Page 4.
class OptSharpenDlg : public TutorPageDlg {
public:
    OptSharpenDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    int GetPage() const override { return 4; }
    GcButton* BtSharpLight = nullptr;
    GcButton* BtSharpMedium = nullptr;
    GcButton* BtSharpStrong = nullptr;
};

// Page 5.
class CreatePanoramaDlg : public TutorPageDlg {
public:
    CreatePanoramaDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    int GetPage() const override { return 5; }
};

// Page 6.
class ExtractObjectsDlg : public TutorPageDlg {
public:
    ExtractObjectsDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    int GetPage() const override { return 6; }
    GcButton* BtPolygonLasso = nullptr;
    GcButton* BtMagneticLasso = nullptr;
};

// Page 7.
class BrightenAreasDlg : public BrushSelectTutorPageDlg {
public:
    BrightenAreasDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    int GetPage() const override { return 7; }
    GcTrackBar* TbBrightness = nullptr;
    GcTrackBar* TbContrast = nullptr;
    GcTrackBar* TbGamma = nullptr;
};

// Page 8.
class RemoveScratchesDlg : public BrushSelectTutorPageDlg {
public:
    RemoveScratchesDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    int GetPage() const override { return 8; }
    GcTrackBar* TbRadius = nullptr;
    GcTrackBar* TbThreshold = nullptr;
};

// Page 10.
class CloneDlg : public BrushSelectTutorPageDlg {
public:
    CloneDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    int GetPage() const override { return 10; }
};

// Page 11.
class WarpDlg : public TutorPageDlg {
public:
    WarpDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    int GetPage() const override { return 11; }
};

// Page 13.
class RotationBlurDlg : public TutorPageDlg {
public:
    RotationBlurDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    int GetPage() const override { return 13; }
    GcTrackBar* TbRotAmount = nullptr;
};

// Page 14.
class EmbossDlg : public TutorPageDlg {
public:
    EmbossDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    int GetPage() const override { return 14; }
    GcTrackBar* TbDirection = nullptr;
    GcTrackBar* TbInclination = nullptr;
    GcTrackBar* TbEnvLight = nullptr;
    GcTrackBar* TbGlanz = nullptr;
    GcTrackBar* TbDepth = nullptr;
    GcTrackBar* TbSmooth = nullptr;
    GcTrackBar* TbMetal = nullptr;
};

// Page 15.
class RotatePictureDlg : public TutorPageDlg {
public:
    RotatePictureDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    int GetPage() const override { return 15; }
    GcButton* BtRotate90Left = nullptr;
    GcButton* BtRotate90Right = nullptr;
    GcButton* BtRotate180 = nullptr;
    GcButton* BtRotateFree = nullptr;
};

// Page 16.
class MirrorPictureDlg : public TutorPageDlg {
public:
    MirrorPictureDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    int GetPage() const override { return 16; }
    GcButton* BtMirrorHorz = nullptr;
    GcButton* BtMirrorVert = nullptr;
};

// Page 17.
class CropPictureDlg : public TutorPageDlg {
public:
    CropPictureDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    int GetPage() const override { return 17; }
};
