// The category dialogs of the tutor panel's sections: each lists one text link per task page of
// its category, built from its XML template. A click on a link starts that page through the
// program's tutor host.
#pragma once

#include <cstdint>
#include <map>

#include "tutor/TutorDialog.h"

class GcTextLink;
class Tutor;

class CategoryDlg : public TutorDialog {
public:
    // Builds the dialog from the named template resource (ExGcDialogTemplateError when it cannot be
    // read); its preferred size follows the link column.
    CategoryDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    ~CategoryDlg() override;

    // Gives the link its page number and a click that starts that page.
    void BindLink(GcTextLink* link, std::uint8_t page);
    void OnLinkClicked(GcTextLink* link);
    // The page number a bound link starts (0 for a link not bound here).
    int GetLinkPage(const GcTextLink* link) const;

protected:
    Tutor* m_tutor;

private:
    // The links' tags: the page each starts.
    std::map<const GcTextLink*, std::uint8_t> m_pages;
};

// "TUTOR_CAT_1": pages 1 to 4.
class FastImageOptDlg : public CategoryDlg {
public:
    FastImageOptDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    ~FastImageOptDlg() override;
    GcTextLink* LinkRedEyes = nullptr;
    GcTextLink* LinkOptLight = nullptr;
    GcTextLink* LinkOptColor = nullptr;
    GcTextLink* LinkOptSharpen = nullptr;
};

// "TUTOR_CAT_2": pages 5 to 10.
class DetailedImageEditingDlg : public CategoryDlg {
public:
    DetailedImageEditingDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    ~DetailedImageEditingDlg() override;
    GcTextLink* LinkCreatePanorama = nullptr;
    GcTextLink* LinkExtractObjects = nullptr;
    GcTextLink* LinkBrightenAreas = nullptr;
    GcTextLink* LinkRemoveScratches = nullptr;
    GcTextLink* LinkEditTitle = nullptr;
    GcTextLink* LinkClone = nullptr;
};

// "TUTOR_CAT_3": pages 11 to 14.
class EffectsAndFiltersDlg : public CategoryDlg {
public:
    EffectsAndFiltersDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    ~EffectsAndFiltersDlg() override;
    GcTextLink* LinkWarp = nullptr;
    GcTextLink* LinkPennora = nullptr;
    GcTextLink* LinkRotationBlur = nullptr;
    GcTextLink* LinkEmboss = nullptr;
};

// "TUTOR_CAT_4": pages 15 to 19.
class ChangeImageFormatDlg : public CategoryDlg {
public:
    ChangeImageFormatDlg(GcContainer* owner, const char* resourceName, Tutor* tutor);
    ~ChangeImageFormatDlg() override;
    GcTextLink* LinkRotatePicture = nullptr;
    GcTextLink* LinkMirrorPicture = nullptr;
    GcTextLink* LinkCropPicture = nullptr;
    GcTextLink* LinkScalePicture = nullptr;
    GcTextLink* LinkPageSize = nullptr;
};
