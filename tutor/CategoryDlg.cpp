/*
 * Maps text links to tutor pages and reports clicks to the tutor host. Each derived constructor
 * binds its links from the template by name and then numbers them in sequence, with the ranges
 * running on from one class to the next. Together they cover 1 to 19 in the order of kTutorPages
 * in tutor/Tutor.cpp, so a link moved or added here needs the same change there.
 */
#include "tutor/CategoryDlg.h"

#include "kit/GcTextLink.h"
#include "tutor/TutorHost.h"


CategoryDlg::CategoryDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : TutorDialog(owner, resourceName), m_tutor(tutor)
{
    SetSizeFixed(false);
}

CategoryDlg::~CategoryDlg() = default;

void CategoryDlg::BindLink(GcTextLink* link, std::uint8_t page)
{
    if (!link)
        return;
    // Binding a link a second time replaces its page number.
    m_pages[link] = page;
    link->SetOnClick(new GFunctor1_void<CategoryDlg, GcTextLink*>(this, &CategoryDlg::OnLinkClicked));
}

void CategoryDlg::OnLinkClicked(GcTextLink* link)
{
    // Without a host the click has no effect. A link that was not bound passes 0, which is no task
    // page's number.
    if (TutorHost* host = GetTutorHost())
        host->StartTutorPage(GetLinkPage(link));
}

int CategoryDlg::GetLinkPage(const GcTextLink* link) const
{
    // Uses find because the subscript operator would insert an entry for an unknown link and
    // cannot be used in a const method.
    const auto found = m_pages.find(link);
    return found == m_pages.end() ? 0 : found->second;
}

FastImageOptDlg::FastImageOptDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : CategoryDlg(owner, resourceName, tutor)
{
    Bind("LinkRedEyes", LinkRedEyes);
    Bind("LinkOptLight", LinkOptLight);
    Bind("LinkOptColor", LinkOptColor);
    Bind("LinkOptSharpen", LinkOptSharpen);
    BindOrThrow();
    int page = 1;
    // The braced list copies the pointers at this moment, so the loop has to follow BindOrThrow.
    // The number advances for a null link too, so skipping one would not shift the others.
    for (GcTextLink* link : {LinkRedEyes, LinkOptLight, LinkOptColor, LinkOptSharpen})
        BindLink(link, static_cast<std::uint8_t>(page++));
}

FastImageOptDlg::~FastImageOptDlg() = default;

DetailedImageEditingDlg::DetailedImageEditingDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : CategoryDlg(owner, resourceName, tutor)
{
    Bind("LinkCreatePanorama", LinkCreatePanorama);
    Bind("LinkExtractObjects", LinkExtractObjects);
    Bind("LinkBrightenAreas", LinkBrightenAreas);
    Bind("LinkRemoveScratches", LinkRemoveScratches);
    Bind("LinkEditTitle", LinkEditTitle);
    Bind("LinkClone", LinkClone);
    BindOrThrow();
    // Continues after the four pages of FastImageOptDlg; LinkClone, the sixth link, gets 10.
    int page = 5;
    for (GcTextLink* link : {LinkCreatePanorama, LinkExtractObjects, LinkBrightenAreas, LinkRemoveScratches, LinkEditTitle, LinkClone})
        BindLink(link, static_cast<std::uint8_t>(page++));
}

DetailedImageEditingDlg::~DetailedImageEditingDlg() = default;

EffectsAndFiltersDlg::EffectsAndFiltersDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : CategoryDlg(owner, resourceName, tutor)
{
    Bind("LinkWarp", LinkWarp);
    Bind("LinkPennora", LinkPennora);
    Bind("LinkRotationBlur", LinkRotationBlur);
    Bind("LinkEmboss", LinkEmboss);
    BindOrThrow();
    // Continues after page 10, so LinkEmboss gets 14.
    int page = 11;
    for (GcTextLink* link : {LinkWarp, LinkPennora, LinkRotationBlur, LinkEmboss})
        BindLink(link, static_cast<std::uint8_t>(page++));
}

EffectsAndFiltersDlg::~EffectsAndFiltersDlg() = default;

ChangeImageFormatDlg::ChangeImageFormatDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : CategoryDlg(owner, resourceName, tutor)
{
    Bind("LinkRotatePicture", LinkRotatePicture);
    Bind("LinkMirrorPicture", LinkMirrorPicture);
    Bind("LinkCropPicture", LinkCropPicture);
    Bind("LinkScalePicture", LinkScalePicture);
    Bind("LinkPageSize", LinkPageSize);
    BindOrThrow();
    // Continues after page 14 and ends with LinkPageSize at 19, the last entry of the page table.
    int page = 15;
    for (GcTextLink* link : {LinkRotatePicture, LinkMirrorPicture, LinkCropPicture, LinkScalePicture, LinkPageSize})
        BindLink(link, static_cast<std::uint8_t>(page++));
}

ChangeImageFormatDlg::~ChangeImageFormatDlg() = default;
