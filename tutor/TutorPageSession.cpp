#include "tutor/TutorPageSession.h"

#include <cstdio>

#include "document/ActnSessionResult.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "kit/KitMessageBox.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GTmpFileStream.h"
#include "tutor/Tutor.h"
#include "tutor/TutorHost.h"
#include "tutor/TutorEffectPages.h"
#include "tutor/TutorPageDlg.h"
#include "tutor/TutorSizePages.h"

namespace {

constexpr int kStrTutorSessionCaption = 49241;
// "The picture could not be restored ..." shown when a cancelled task cannot be taken back.
constexpr int kStrTutorRestoreFailed = 51880;
// "... could not be changed to %d x %d pixels ..." when a size page's size cannot be applied.
constexpr int kStrTutorSizeFailed = 51912;

// Tool ids.
constexpr int kToolSelectShapes = 4;
constexpr int kToolLasso = 5;
constexpr int kToolText = 9;
constexpr int kToolPaintBrush = 11;
constexpr int kToolZoom = 3;
constexpr int kToolCrop = 8;
constexpr int kToolRedEyes = 101;
constexpr int kToolClone = 104;

// What a page starts: a tool, or an effect with a tool and a preset.
struct TutorPageStart {
    int tool;       // 0: nothing to start
    int effect;     // 0: only the tool
    int preset;
};
// Pages 1 to 19 at index page - 1. Pages 5 and 11 embed a dialog instead (see StartWork).
constexpr TutorPageStart kTutorPageStarts[19] = {
    {kToolRedEyes, 0, -1},         // 1 red eyes
    {kToolSelectShapes, 41, -1},   // 2 colour balance
    {kToolSelectShapes, 9, -1},    // 3 gamma
    {kToolSelectShapes, 13, -1},   // 4 sharpen
    {0, 0, -1},                    // 5 panorama
    {kToolLasso, 0, -1},           // 6 lasso
    {kToolPaintBrush, 6, 1},       // 7 brightness and contrast painted
    {kToolPaintBrush, 22, -1},     // 8 remove spots
    {kToolText, 0, -1},            // 9 text
    {kToolClone, 0, -1},           // 10 clone
    {0, 0, -1},                    // 11 warp
    {kToolSelectShapes, 47, -1},   // 12 painterly
    {kToolSelectShapes, 18, -1},   // 13 rotation blur
    {kToolSelectShapes, 46, -1},   // 14 emboss
    {kToolZoom, 0, -1},            // 15 rotate
    {kToolZoom, 0, -1},            // 16 mirror
    {kToolCrop, 0, -1},            // 17 crop
    {0, 0, -1},                    // 18 picture size
    {0, 0, -1},                    // 19 page size
};

} // namespace

TutorPageModalSession::TutorPageModalSession(LW::Picture* picture, int page, TutorPanelPort* tutor)
    : ModalSession(picture), m_page(static_cast<std::uint8_t>(page)), m_tutor(dynamic_cast<Tutor*>(tutor))
{
}

// Only the snapshot: the page dialog belongs to the panel and the started tool to the program.
TutorPageModalSession::~TutorPageModalSession() = default;

bool TutorPageModalSession::IsDisabled(LW::ControlID id) const
{
    return TutorDisables(id) || id == LW::Ctl::TutorTasksMI;
}

GString TutorPageModalSession::GetCaption() const
{
    return LoadGStr(kStrTutorSessionCaption);
}

bool TutorPageModalSession::StartWork()
{
    TutorHost* host = GetTutorHost();
    if (!host || m_page < 1 || m_page > 19)
        return false;
    const TutorPageStart& start = kTutorPageStarts[m_page - 1];
    if (m_page == 5)
        return host->EmbedMergeForm();
    if (m_page == 11) {
        LW::Layer* layer = picture->GetCurrentLayer() ? picture->GetCurrentLayer() : picture->GetLayer(0);
        return layer && host->EmbedWarpForm(*picture, *layer);
    }
    if (start.tool == 0)
        return true;
    if (start.effect != 0)
        return host->StartEffect(start.tool, start.effect, start.preset);
    if (!host->SetToolMode(start.tool))
        return false;
    if (m_page == 6)
        host->SetLassoPolygon();
    return true;
}

void TutorPageModalSession::UndoStart()
{
    if (m_page == 11)
        if (TutorHost* host = GetTutorHost())
            host->EndWarpForm(false);
    if (m_page == 5)
        if (TutorHost* host = GetTutorHost())
            host->EndMergeForm(false);
    // Sessions the start opened above this one (an effect's) end with cancel, from the top.
    while (picture->GetTopModalSession() && picture->GetTopModalSession() != this) {
        LW::ModalSession* top = picture->GetTopModalSession();
        picture->CloseModalSession(2);
        if (picture->GetTopModalSession() == top)
            break;
    }
}

bool TutorPageModalSession::Begin()
{
    TutorHost* host = GetTutorHost();
    // One task at a time in the panel: another picture's page is still shown.
    if (!host || !picture || !m_tutor || m_tutor->GetPageNumber() != 0)
        return false;
    if (!host->MaximizeActiveFrame())
        return false;
    try {
        m_snapshot = std::make_unique<GTmpFileStream>();
    } catch (...) {
        return false;
    }
    if (!picture->Write(*m_snapshot) || !m_snapshot->Seek(0, 0)) {
        m_snapshot.reset();
        return false;
    }
    if (!StartWork()) {
        // A start that opened an effect session and then failed leaves nothing open above.
        UndoStart();
        m_snapshot.reset();
        return false;
    }
    m_tutor->ShowPage(m_page);
    if (m_tutor->GetPageNumber() != m_page || !m_tutor->GetPageDialog()) {
        // Without its page the task has no apply or cancel button: take the start back.
        UndoStart();
        m_snapshot.reset();
        return false;
    }
    // The painterly page starts from its effect, the size pages from the picture's size.
    if (auto* painterly = dynamic_cast<PennoraDlg*>(m_tutor->GetPageDialog()))
        painterly->SetEffect(picture->GetCurrentLayer() ? picture->GetCurrentLayer()->GetEffect() : nullptr);
    else if (auto* scale = dynamic_cast<ScalePictureDlg*>(m_tutor->GetPageDialog()))
        scale->SetSize(picture->GetSize());
    else if (auto* pageSize = dynamic_cast<PageSizeDlg*>(m_tutor->GetPageDialog()))
        pageSize->SetSize(picture->GetSize());
    char counter[16];
    std::snprintf(counter, sizeof counter, "Tutor%03d", static_cast<int>(m_page));
    host->CountUsage(GString(counter));
    return true;
}

// False when the page left the picture as it was: a size page given the picture's own size, or a
// size the picture could not take (the user is told; the picture's own change is all or nothing).
bool TutorPageModalSession::FinishPage()
{
    TutorHost* host = GetTutorHost();
    TutorPageDlg* page = m_tutor && m_tutor->GetPageNumber() == m_page ? m_tutor->GetPageDialog() : nullptr;
    if (m_page == 11) {
        if (host)
            host->EndWarpForm(true);
        return true;
    }
    if (m_page == 5) {
        if (host)
            host->EndMergeForm(true);
        return true;
    }
    auto* scale = dynamic_cast<ScalePictureDlg*>(page);
    auto* pageSize = dynamic_cast<PageSizeDlg*>(page);
    if (!scale && !pageSize)
        return true;
    const GSize size = scale ? scale->GetSize() : pageSize->GetSize();
    if (size == picture->GetSize())
        return false;
    const bool done = scale ? picture->ScaleDirect(size, 2)
                            : picture->ResizeCanvasDirect(size, static_cast<std::uint8_t>(pageSize->GetPlacement()),
                                                          host ? host->ForegroundColor() : GColor(255, 0, 0, 255));
    if (!done) {
        GString text;
        text.Format(LoadGStr(kStrTutorSizeFailed).c_str(), static_cast<int>(size.cx), static_cast<int>(size.cy));
        ShowErrorBox(text);
        return false;
    }
    if (host)
        host->ViewAll();
    return true;
}

LW::PictureAction* TutorPageModalSession::Finish(bool accept, bool)
{
    if (m_page < 1 || m_page > 19)
        return nullptr;
    // An accepted page that changed nothing ends like a cancelled one, without a step.
    if (accept && !FinishPage())
        accept = false;
    else if (!accept && (m_page == 11 || m_page == 5))
        if (TutorHost* host = GetTutorHost()) {
            if (m_page == 11)
                host->EndWarpForm(false);
            else
                host->EndMergeForm(false);
        }
    // The step is named after the page (Begin refused a task without its page).
    GString caption;
    if (m_tutor && m_tutor->GetPageDialog() && m_tutor->GetPageNumber() == m_page)
        caption = m_tutor->GetPageDialog()->GetCaption();
    if (m_tutor)
        m_tutor->ShowPage(0);
    if (accept) {
        const GString name = caption + " (" + LoadGStr(kStrTutorSessionCaption) + ")";
        auto* action = new LW::ActnModalSessionResult(picture, m_snapshot.release(), name);
        if (!action->Init()) {
            delete action;
            return nullptr;
        }
        return action;
    }
    if (m_snapshot && !picture->Read(*m_snapshot))
        ShowErrorBox(LoadGStr(kStrTutorRestoreFailed));
    m_snapshot.reset();
    return nullptr;
}

LW::ModalSession* MakeTutorPageSession(LW::Picture* picture, int page, TutorPanelPort* tutor)
{
    return new TutorPageModalSession(picture, page, tutor);
}
