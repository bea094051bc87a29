/*
 * Builds the tutor panel and switches it between a menu of four category sections and a single
 * task page. The constructor creates the sections, the header and both footers once, while
 * ShowPage creates a page dialog from the page table when it is asked for and deletes the one
 * before it. Page 0 stands for the menu. The footer buttons report to the Tutor, which passes each
 * click on to the tutor host and does nothing when there is none.
 */
#include "tutor/Tutor.h"

#include <string>

#include "kit/BorderLayout.h"
#include "kit/FlowLayout.h"
#include "kit/GcButton.h"
#include "kit/GcSnapPanel.h"
#include "libs/GCL/GDebug.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GTmpCurDir.h"
#include "platform/vcl/Graphics.h"
#include "tutor/CategoryDlg.h"
#include "tutor/TutorHost.h"
#include "tutor/TutorEffectPages.h"
#include "tutor/TutorPageDlg.h"
#include "tutor/TutorSizePages.h"
#include "tutor/TutorTitlePage.h"

namespace {

constexpr int kTutorWidth = 283;
constexpr int kTutorBarHeight = 30;
const GColor kTutorBarColor(245, 245, 245, 255);
const GColor kTutorSnapColor(255, 255, 255, 255);
// The settings' dialog colour before the program's host is there.
const GColor kTutorDefaultColor(235, 236, 238, 255);

constexpr int kStrTutorApply = 49232;
constexpr int kStrTutorCancel = 49185;
constexpr int kStrTutorClose = 49989;
constexpr int kStrTutorCloseHint = 50338;
constexpr int kStrTutorCaption = 49241;

// Gives the page classes' constructors one common signature, so that a table entry can hold a
// plain function pointer that builds its page.
template <class Page>
TutorPageDlg* MakeTutorPage(GcContainer* owner, const char* resourceName, Tutor* tutor)
{
    return new Page(owner, resourceName, tutor);
}

// The footers' fixed size and constraints.
void FixTutorBar(GcContainer& bar)
{
    bar.SetSizeConstraints(GcSizeConstraints{kTutorWidth, kTutorBarHeight, 65536, 65536});
    bar.SetFixedSize(GSize(kTutorWidth, kTutorBarHeight));
}

// The 22 pixel height at y 4 leaves 4 pixels above and below in the 30 pixel bar. With a width of
// 80, lefts of 10 and 100 leave 10 between the page footer's two buttons.
GcButton* MakeTutorBarButton(GcContainer* bar, int textId, int left)
{
    auto* button = new GcButton(bar);
    button->SetBounds(left, 4, 80, 22);
    button->SetCaption(LoadGStr(textId));
    button->SetParent(bar);
    return button;
}

} // namespace

// Page n is entry n - 1, so the order must follow the numbers given out by the category dialogs:
// LinkClone starts page 10, and entry 9 builds CloneDlg. The last value of an entry runs from 1 to
// 4 in step with those dialogs.
const TutorPageEntry kTutorPages[19] = {
    {"TUTOR_RED_EYES", &MakeTutorPage<RedEyesDlg>, 1},
    {"TUTOR_OPT_LIGHT", &MakeTutorPage<OptLightDlg>, 1},
    {"TUTOR_OPT_COLOR", &MakeTutorPage<OptColorDlg>, 1},
    {"TUTOR_OPT_SHARPEN", &MakeTutorPage<OptSharpenDlg>, 1},
    {"TUTOR_CREATE_PANORAMA", &MakeTutorPage<CreatePanoramaDlg>, 2},
    {"TUTOR_EXTRACT_OBJECTS", &MakeTutorPage<ExtractObjectsDlg>, 2},
    {"TUTOR_BRIGHTEN_AREAS", &MakeTutorPage<BrightenAreasDlg>, 2},
    {"TUTOR_REMOVE_SCRATCHES", &MakeTutorPage<RemoveScratchesDlg>, 2},
    {"TUTOR_EDIT_TITLE", &MakeTutorPage<EditTitleDlg>, 2},
    {"TUTOR_CLONE", &MakeTutorPage<CloneDlg>, 2},
    {"TUTOR_WARP", &MakeTutorPage<WarpDlg>, 3},
    {"TUTOR_PENNORA", &MakeTutorPage<PennoraDlg>, 3},
    {"TUTOR_ROTATION_BLUR", &MakeTutorPage<RotationBlurDlg>, 3},
    {"TUTOR_EMBOSS", &MakeTutorPage<EmbossDlg>, 3},
    {"TUTOR_ROTATE_PICTURE", &MakeTutorPage<RotatePictureDlg>, 4},
    {"TUTOR_MIRROR_PICTURE", &MakeTutorPage<MirrorPictureDlg>, 4},
    {"TUTOR_CROP_PICTURE", &MakeTutorPage<CropPictureDlg>, 4},
    {"TUTOR_SCALE_PICTURE", &MakeTutorPage<ScalePictureDlg>, 4},
    {"TUTOR_PAGE_SIZE", &MakeTutorPage<PageSizeDlg>, 4},
};

// ---- Header and footers ----

TutorPageHeader::TutorPageHeader(GcContainer* owner) : GcContainer(owner, nullptr)
{
    SetFixedSize(GSize(kTutorWidth, kTutorBarHeight));
}

TutorPageHeader::~TutorPageHeader() = default;

void TutorPageHeader::PaintBackground(TCanvas* canvas)
{
    GcContainer::PaintBackground(canvas);
    if (!canvas)
        return;
    // With a clear brush TextOut draws only the letters; otherwise it would fill a box behind the
    // caption.
    canvas->Brush()->SetStyle(bsClear);
    TFont* font = canvas->Font();
    font->SetName("Arial");
    font->SetStyle(fsBold);
    font->SetSize(12);
    canvas->TextOut(10, 6, GetCaption().c_str());
}

// The tutor must not be null, as the click handlers call it without a check. The Tutor constructor
// passes itself.
TutorPageFooter::TutorPageFooter(GcContainer* owner, Tutor* tutor) : GcContainer(owner, nullptr), m_tutor(tutor)
{
    FixTutorBar(*this);
    using Click = GFunctor1_void<TutorPageFooter, GcButton*>;
    m_apply = MakeTutorBarButton(this, kStrTutorApply, 10);
    m_apply->SetOnClick(new Click(this, &TutorPageFooter::OnApply));
    m_cancel = MakeTutorBarButton(this, kStrTutorCancel, 100);
    m_cancel->SetOnClick(new Click(this, &TutorPageFooter::OnCancel));
}

TutorPageFooter::~TutorPageFooter() = default;

void TutorPageFooter::PaintBackground(TCanvas* canvas)
{
    GcContainer::PaintBackground(canvas);
}

void TutorPageFooter::OnApply(GcButton*)
{
    m_tutor->OnPageApply();
}

void TutorPageFooter::OnCancel(GcButton*)
{
    m_tutor->OnPageCancel();
}

TutorMenuFooter::TutorMenuFooter(GcContainer* owner, Tutor* tutor) : GcContainer(owner, nullptr), m_tutor(tutor)
{
    FixTutorBar(*this);
    m_close = MakeTutorBarButton(this, kStrTutorClose, 190);
    m_close->SetHint(LoadGStr(kStrTutorCloseHint));
    m_close->SetOnClick(new GFunctor1_void<TutorMenuFooter, GcButton*>(this, &TutorMenuFooter::OnClose));
}

TutorMenuFooter::~TutorMenuFooter() = default;

void TutorMenuFooter::PaintBackground(TCanvas* canvas)
{
    GcContainer::PaintBackground(canvas);
}

void TutorMenuFooter::OnClose(GcButton*)
{
    m_tutor->OnMenuClose();
}

// ---- Tutor ----

Tutor::Tutor(GcContainer* owner, const TutorPageEntry* pages) : GcPanel(owner, new BorderLayout()), m_pages(pages)
{
    const TutorHost* host = GetTutorHost();
    SetColor(host ? host->DialogColor() : kTutorDefaultColor);
    SetCaption(LoadGStr(kStrTutorCaption));

    m_header = new TutorPageHeader(this);
    // The panel starts in the menu view, so the parts belonging to a page are hidden, just as
    // ShowPage(0) leaves them.
    m_header->Hide();
    m_pageFooter = new TutorPageFooter(this, this);
    m_pageFooter->Hide();
    m_menuFooter = new TutorMenuFooter(this, this);
    m_menuFooter->Show();

    m_categories[0] = new FastImageOptDlg(this, "TUTOR_CAT_1", this);
    m_categories[1] = new DetailedImageEditingDlg(this, "TUTOR_CAT_2", this);
    m_categories[2] = new EffectsAndFiltersDlg(this, "TUTOR_CAT_3", this);
    m_categories[3] = new ChangeImageFormatDlg(this, "TUTOR_CAT_4", this);
    for (int i = 0; i < 4; ++i) {
        // Each category dialog becomes the content of its own collapsible section, at the same
        // index in both arrays.
        m_snaps[i] = new GcSnapPanel(this, m_categories[i]);
        // A section is as high as its header and, while open, its links.
        m_snaps[i]->SetSizeFixed(false);
    }

    for (GcSnapPanel* snap : m_snaps)
        snap->SetColor(kTutorSnapColor);
    m_header->SetColor(kTutorBarColor);
    m_pageFooter->SetColor(kTutorBarColor);
    m_menuFooter->SetColor(kTutorBarColor);

    m_content = new GcPanel(this, new FlowLayout(FlowLayout::Vertical, 0, 0, 0, 0));
    m_content->SetLayoutRegion(RegionCenter);
    // Both footers use the south region, and a page dialog later shares the centre with m_content.
    // This works because ShowPage keeps just one of each pair visible.
    m_pageFooter->SetLayoutRegion(RegionSouth);
    m_menuFooter->SetLayoutRegion(RegionSouth);

    AddChild(m_header);
    for (GcSnapPanel* snap : m_snaps)
        m_content->AddChild(snap);
    AddChild(m_content);
    AddChild(m_pageFooter);
    AddChild(m_menuFooter);
    // Matches the menu set up above, so a ShowPage(0) right after construction returns at once.
    m_page = 0;
}

Tutor::~Tutor() = default;

// Draws no background for the panel itself; the bars and sections have their own colours.
void Tutor::PaintBackground(TCanvas* /*canvas*/) {}

// The steps that can fail come before m_page and the visible parts change. An invalid number, an
// exception in the page's constructor or a null result therefore leaves the present view as it
// was.
void Tutor::ShowPage(int pageValue)
{
    // Only the low 8 bits count: 256 acts as 0, and 200 is read below as -56 and rejected.
    const auto page = static_cast<std::uint8_t>(pageValue);
    if (page == m_page)
        return;
    // Kept because m_pageDialog is overwritten below, while the old dialog may be deleted only
    // once its successor exists.
    TutorPageDlg* previous = m_pageDialog;
    if (page != 0) {
        const TutorHost* host = GetTutorHost();
        // This object lives to the end of the block and so covers the building of the page. No
        // separator is added, so the program folder has to end with one; without a host the path
        // is relative.
        const GTmpCurDir mediaFolder(GFileName((host ? host->ProgramFolder() : GString()) + "media\\Tutor"));
        const int signedPage = static_cast<std::int8_t>(page);
        // m_pages is a bare pointer without a length, so this limit has to agree with the number
        // of entries in the table given to the constructor.
        if (signedPage < 1 || signedPage > 19) {
            ShowDebugMessage(GString(("[Tutor] Invalid tutor page: " + std::to_string(signedPage)).c_str()), "Tutor",
                             1464);
            return;
        }
        const TutorPageEntry& entry = m_pages[signedPage - 1];
        TutorPageDlg* made = nullptr;
        try {
            if (entry.create)
                made = entry.create(this, entry.resourceName, this);
        } catch (...) {
            ShowDebugMessage(GString("[Tutor] Error while loading tutor page dialog: ") + entry.resourceName, "Tutor",
                             1474);
            return;
        }
        if (!made)
            return;
        made->SetLayoutRegion(RegionCenter);
        m_pageDialog = made;
    }
    m_page = page;
    // Layout stays off while parts are hidden, deleted and added, and the single DoLayout at the
    // end arranges the finished view.
    SetLayoutEnabled(false);
    const bool pageView = page != 0;
    m_header->SetVisible(pageView);
    m_pageFooter->SetVisible(pageView);
    m_content->SetVisible(!pageView);
    m_menuFooter->SetVisible(!pageView);
    // A page shown over another replaces it once the new one is built, so none is left behind.
    if (previous && (!pageView || previous != m_pageDialog))
        delete previous;
    // The header paints its own caption, so it takes over the title of the new page.
    if (pageView) {
        AddChild(m_pageDialog);
        m_header->SetCaption(m_pageDialog->GetCaption());
    } else {
        // The dialog was deleted just above. Clearing the pointer keeps the next call from
        // treating it as the previous page and deleting it again.
        m_pageDialog = nullptr;
    }
    SetLayoutEnabled(true);
    DoLayout();
}

void Tutor::ExpandFirstCategory()
{
    // The first section is the one with pages 1 to 4.
    m_snaps[0]->Expand();
}

void Tutor::OnPageApply()
{
    // Apply and Cancel end the session through the same host call; only the flag, true here and
    // false in OnPageCancel, tells them apart.
    if (TutorHost* host = GetTutorHost())
        host->EndTutorPageSession(true);
}

void Tutor::OnPageCancel()
{
    if (TutorHost* host = GetTutorHost())
        host->EndTutorPageSession(false);
}

void Tutor::OnMenuClose()
{
    if (TutorHost* host = GetTutorHost())
        host->EndTutorMenuSession();
}

void Tutor::PageControlCommand(int code)
{
    // The code is passed on unchanged; its meaning is left to the host.
    if (TutorHost* host = GetTutorHost())
        host->TutorPageControlCommand(code);
}
