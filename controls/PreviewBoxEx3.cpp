/*
 * Draws a picture beside its processed version, and fills a second kind of image through a row
 * callback. Changes of view settle layout, zoom and offsets first; then the before view is drawn
 * at once and a Job is queued for the after view. On the worker, WaitForJob returns with
 * m_renderLock held and RenderAfter releases it; finished pixels travel through m_result and a
 * posted message to ShowResult. Where both locks are held, m_renderLock is taken before
 * m_stateLock. StopRendering has to run while the caller's maps still exist, and no pass follows
 * it.
 */
#include "controls/PreviewBoxEx3.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "document/PixMapARGB32.h"
#include "libs/GCL/GResource.h"
#include "platform/win32/WinResource.h"

namespace {

// Posted by the worker to the box's window when an after view waits to be shown.
constexpr UINT kPreviewDone = WM_APP + 0x1E0;
// Marks that no drag is under way: ImageMouseMove then only records the pointer, having no earlier
// point to measure from.
constexpr int kNoPosition = 0x7FFFFFFF;
constexpr int kBlendModes = 19;
// Indexed by blend mode. SetEffectPreview turns a mode of 19 or more into 0 before the lookup, so
// the index stays within 0..18.
constexpr int kBlendModeTextIds[kBlendModes] = {49809, 49191, 50067, 49772, 49386, 49385, 50182,
                                                 50181, 49477, 49481, 49973, 49556, 49612, 49697,
                                                 49699, 49698, 49960, 49549, 49338};

// One setting shared by all boxes, read whenever a box lays itself out or draws its before view.
bool g_singlePreview = false;

// Cuts toward zero, so -2.7 gives -2, and limits the result to plus or minus 2147483647. The cast
// stays in range for huge values, and the result can be negated without overflow, as PlaceOffset
// does.
int Truncate(double v)
{
    return static_cast<int>(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0));
}

TSpeedButton* MakeViewButton(TPreviewBoxEx3* box, const char* glyph, int hintId)
{
    auto* button = new TSpeedButton(box);
    button->SetParent(box);
    button->SetFlat(true);
    button->SetBounds(0, 0, 21, 21);
    button->SetHint(LoadGStr(hintId).c_str());
    button->SetShowHint(true);
    TBitmap bitmap;
    // A glyph that cannot be loaded leaves the button without a picture but still usable.
    if (bitmap.LoadFromResourceName(GetModuleHandleA(nullptr), glyph))
        button->SetGlyph(bitmap);
    return button;
}

TLabel* MakeLabel(TPreviewBoxEx3* box, int textId)
{
    auto* label = new TLabel(box);
    label->SetParent(box);
    // Text id 0 means the caption is filled in later, as for the zoom and mix labels.
    if (textId)
        label->SetCaption(LoadGStr(textId).c_str());
    return label;
}

// Places the view so that a picture larger than the view stays inside it and a smaller one is
// centred.
int PlaceOffset(double center, double scale, int viewSide, int sourceSide)
{
    // In view pixels: the centre divided by the scale (source pixels per view pixel), less half
    // the view. Centre 100, scale 1 and a view of 100 give 50.
    int offset = Truncate((2 * center / scale - viewSide) * 0.5);
    // Room left over in the view, negative when the picture is larger. A view of 100 on a source
    // of 400 at scale 1 gives -300, so offsets run from 0 to 300; a centre of 390 asks for 340 and
    // gets 300. A source of 40 gives 60 and the offset -30, a margin of 30 on either side.
    const int spare = Truncate(viewSide - sourceSide / scale);
    if (offset < 0)
        return spare < 0 ? 0 : -Truncate(spare * 0.5);
    if (offset > -spare)
        return spare < 0 ? -spare : -Truncate(spare * 0.5);
    return offset;
}

// One axis of a drag; true when the offset changed.
bool PanAxis(int& offset, double& center, int delta, int maximum, double scale)
{
    const int moved = offset + delta;
    if (moved < 0) {
        // A picture smaller than the view has a negative offset and maximum, say -30 and -60. A
        // move that ends below 0 is refused here and any other by the maximum test, so the picture
        // stays centred.
        if (offset <= 0)
            return false;
        offset = 0;
        return true;
    }
    if (moved > maximum) {
        if (offset >= maximum)
            return false;
        offset = maximum;
        return true;
    }
    // The centre is kept in source pixels, hence the scale. ApplyZoom places the view from it at
    // the next zoom. A move cut short at an edge leaves the centre as it was.
    center += delta * scale;
    const bool changed = moved != offset;
    offset = moved;
    return changed;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TPreviewBoxEx3Thread::TPreviewBoxEx3Thread(TPreviewBoxEx3& box) : TThread(true), m_box(box)
{
    // The thread is created suspended, so the priority is set before Execute begins.
    SetPriority(tpLower);
}

void TPreviewBoxEx3Thread::Execute()
{
    TPreviewBoxEx3::Job job;
    // A true result hands over m_renderLock locked; the RenderAfter that follows on this same
    // thread must unlock it, or the next swap of maps would wait forever.
    while (!Terminated() && m_box.WaitForJob(job))
        m_box.RenderAfter(job);
}

// ---------------------------------------------------------------------------------------------

TPreviewBoxEx3::TPreviewBoxEx3(TComponent* owner) : TCustomPanel(owner)
{
    SetBevelInner(bvNone);
    SetBevelOuter(bvNone);
    SetColor(clBtnFace);

    m_zoomIn = MakeViewButton(this, "PREV_ZOOMINBM", 49230);
    m_zoomOut = MakeViewButton(this, "PREV_ZOOMOUTBM", 49231);
    m_singleView = MakeViewButton(this, "PREV_SINGLEBM", 49450);
    m_doubleView = MakeViewButton(this, "PREV_DOUBLEBM", 50223);
    // The shared group makes the two buttons exclusive: pressing one releases the other.
    m_singleView->SetGroupIndex(1);
    m_doubleView->SetGroupIndex(1);
    m_zoomIn->OnClick = [this](TObject*) { ZoomInClick(); };
    m_zoomOut->OnClick = [this](TObject*) { ZoomOutClick(); };
    m_singleView->OnClick = [this](TObject*) { SingleViewClick(); };
    m_doubleView->OnClick = [this](TObject*) { DoubleViewClick(); };

    m_beforeBevel = new TBevel(this);
    m_beforeBevel->SetParent(this);
    m_afterBevel = new TBevel(this);
    m_afterBevel->SetParent(this);

    m_zoomBar = new TScrollBar(this);
    m_zoomBar->SetParent(this);
    m_zoomBar->SetKind(sbVertical);
    m_zoomBar->SetParams(m_zoom, kPreviewMinZoom, kPreviewMaxZoom);
    m_zoomBar->SetSmallChange(1);
    m_zoomBar->SetLargeChange(2);
    m_zoomBar->SetTabStop(false);
    m_zoomBar->OnScroll = [this](TObject*, TScrollCode code, int& position) { ZoomBarScroll(code, position); };

    for (TImage** image : {&m_beforeImage, &m_afterImage}) {
        *image = new TImage(this);
        (*image)->SetParent(this);
        (*image)->SetStretch(true);
        (*image)->SetIncrementalDisplay(true);
        (*image)->OnMouseMove = [this](TObject*, TShiftState shift, int x, int y) { ImageMouseMove(shift, x, y); };
        (*image)->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { ImageMouseUp(); };
    }

    m_zoomLabel = MakeLabel(this, 0);
    m_beforeCaption = MakeLabel(this, 50168);
    m_afterCaption = MakeLabel(this, 49780);
    m_mixCaption = MakeLabel(this, 0);
    m_mixCaption->SetAutoSize(false);
    m_mixCaption->SetBounds(0, 0, 200, 16);
    (g_singlePreview ? m_singleView : m_doubleView)->SetDown(true);

    // Started once the controls exist. The worker sleeps in WaitForJob until the first
    // RequestRender.
    m_thread = std::make_unique<TPreviewBoxEx3Thread>(*this);
    m_thread->Start();

    m_timer = std::make_unique<TTimer>(nullptr);
    m_timer->SetEnabled(false);
    m_timer->SetInterval(150);
    m_timer->OnTimer = [this](TObject*) { TimerTick(); };
}

TPreviewBoxEx3::~TPreviewBoxEx3()
{
    // The timer goes first, so no tick can ask for a pass during the teardown; StopRendering
    // allows for its absence.
    m_timer.reset();
    StopRendering();
}

void TPreviewBoxEx3::StopRendering()
{
    // A resize's pending after view would only ask again.
    if (m_timer)
        m_timer->SetEnabled(false);
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        // Set under the state lock, so a worker about to sleep cannot miss it. With m_resultReady
        // cleared as well, a done message still in the queue finds nothing to show.
        m_stopping = true;
        m_requested = false;
        m_resultReady = false;
        m_result.clear();
    }
    m_wake.notify_all();
    if (m_thread) {
        m_thread->Terminate();
        // Waits out a pass under way. The pointers below may be cleared only after this, because
        // that pass still reads the maps behind them.
        m_thread->WaitFor();
        m_thread.reset();
    }
    // The worker has ended: what the caller gave is let go, so that neither a later request nor
    // the before view, a resize or a drag on this thread reads it once the caller frees it.
    m_source = nullptr;
    m_after = nullptr;
    m_ownedAfter.reset();
    m_mask = nullptr;
    m_env = nullptr;
    m_provider = nullptr;
}

bool TPreviewBoxEx3::RenderingStopped() const
{
    return !m_thread;
}

void TPreviewBoxEx3::SetSinglePreview(bool single)
{
    // Only the flag changes; no box is laid out again by this call.
    g_singlePreview = single;
}

bool TPreviewBoxEx3::GetSinglePreview()
{
    return g_singlePreview;
}

// Takes the state lock itself, so the caller must not hold it; both callers' paths hold the render
// lock, which keeps the worker from picking up the request in between.
void TPreviewBoxEx3::DropPendingLocked()
{
    std::lock_guard<std::mutex> state(m_stateLock);
    m_requested = false;
}

void TPreviewBoxEx3::ChangeImages(const std::function<void()>& change)
{
    // Waits for a pass under way. The lock is not recursive, so the change must not call
    // ChangeImages, SetImages or SetEffectPreview; RequestRender takes only the state lock.
    std::lock_guard<std::mutex> render(m_renderLock);
    DropPendingLocked();
    change();
}

void TPreviewBoxEx3::SetEffectPreview(const GRect& viewRect, const PixMapARGB32* source, PixChannel* mask,
                                      int transparency, unsigned char blendMode, EffectCallbackProvider* provider,
                                      int width, int height, int left, int top)
{
    {
        std::lock_guard<std::mutex> render(m_renderLock);
        DropPendingLocked();
        m_imageMode = false;
        m_env = provider ? &provider->GetEnv() : nullptr;
        m_transparency = std::clamp(transparency, 0, 100);
        m_blendMode = blendMode < kBlendModes ? blendMode : 0;
        m_mask = mask;
        m_provider = provider;
        m_source = source;
        // The copy gives the effect a map of its own to work on while the source stays as it is. A
        // null source leaves both maps null, and RequestRender then does nothing.
        m_ownedAfter.reset(source ? source->Clone() : nullptr);
        m_after = m_ownedAfter.get();
    }
    char percent[16];
    std::snprintf(percent, sizeof percent, "%2u", static_cast<unsigned>(m_transparency));
    m_mixCaption->SetCaption((LoadGStr(50087) + ": " + percent + "%, " + LoadGStr(kBlendModeTextIds[m_blendMode]))
                                 .c_str());
    SetViewRect(viewRect, width, height, left, top);
}

void TPreviewBoxEx3::SetImages(const GRect& viewRect, const PixMapARGB32* before, const PixMapARGB32* after,
                               EffectEnv* env, int width, int height, int left, int top)
{
    {
        std::lock_guard<std::mutex> render(m_renderLock);
        DropPendingLocked();
        m_imageMode = true;
        m_env = env;
        m_source = before;
        m_after = after;
        // A copy left from effect mode is freed only now, when m_after no longer points to it and
        // no pass can be reading it.
        m_ownedAfter.reset();
        m_provider = nullptr;
        m_mask = nullptr;
    }
    SetViewRect(viewRect, width, height, left, top);
}

void TPreviewBoxEx3::SetViewRect(const GRect& viewRect, int width, int height, int left, int top)
{
    m_viewOffsetX = 0;
    m_viewOffsetY = 0;
    SetBounds(left, top, width, height);
    // Right and bottom belong to the rectangle: left 10 and right 19 make a width of 10 and a
    // centre of 15.
    const int rectWidth = viewRect.right - viewRect.left + 1;
    const int rectHeight = viewRect.bottom - viewRect.top + 1;
    m_centerX = viewRect.left + rectWidth / 2;
    m_centerY = viewRect.top + rectHeight / 2;
    ShowViewControls();
    // Must come after SetBounds, whose size it reads, and before the zoom choice below, which
    // needs the new view size.
    LayoutControls();
    // Source pixels per view pixel on the tighter axis. A rectangle 300 wide in a view of 100
    // gives 3 and step 18, shown as 4:1; one 25 wide gives 0.25 and step 12, shown as 1:4. An
    // empty rectangle falls back to 1:1.
    const double g = std::max(static_cast<double>(rectWidth) / m_viewWidth,
                              static_cast<double>(rectHeight) / m_viewHeight);
    if (!(g > 0))
        m_zoom = kPreviewUnitZoom;
    else if (g > 1)
        m_zoom = g + 15 >= kPreviewMaxZoom ? kPreviewMaxZoom : static_cast<int>(g + 15);
    else
        m_zoom = 1 / g >= 16 ? kPreviewMinZoom : 16 - static_cast<int>(1 / g);
    // ApplyZoom takes the step from the bar, so the bar has to be set first.
    m_zoomBar->SetPosition(m_zoom);
    ApplyZoom();
    Redraw();
}

void TPreviewBoxEx3::SetPreviewSize(int width, int height)
{
    SetBounds(Left(), Top(), width, height);
    LayoutControls();
    ApplyZoom();
    RenderBefore();
    // Switching the timer off and on restarts its interval, so a run of resizes ends in a single
    // after pass.
    m_timer->SetEnabled(false);
    m_timer->SetEnabled(true);
}

void TPreviewBoxEx3::TimerTick()
{
    m_timer->SetEnabled(false);
    RequestRender();
}

PreviewViewParams TPreviewBoxEx3::CurrentView() const
{
    PreviewViewParams view;
    view.zoom = m_zoomBar->Position();
    view.offsetX = m_viewOffsetX;
    view.offsetY = m_viewOffsetY;
    view.width = m_viewWidth;
    view.height = m_viewHeight;
    view.tables = m_env ? m_env->GetDisplayTables() : nullptr;
    return view;
}

void TPreviewBoxEx3::RequestRender()
{
    // After StopRendering these are null, so late ticks, clicks and resizes end here.
    if (!m_source || !m_after || !m_thread)
        return;
    Job job;
    job.view = CurrentView();
    job.source = m_source;
    job.drawn = m_after;
    // Image mode has no provider, so the job's effect stays empty and RenderAfter draws the after
    // map unchanged.
    if (m_provider && m_ownedAfter)
        job.effect = PreviewEffect{m_provider, m_ownedAfter.get(), m_mask, m_transparency, m_blendMode};
    // Without a parent no window is asked for; the pass still runs, but its result is discarded.
    if (Parent())
        job.notify = Handle();
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        // Overwrites a request not yet taken up, which is how the latest one wins.
        m_pending = job;
        m_requested = true;
    }
    m_wake.notify_one();
}

bool TPreviewBoxEx3::RenderIdle() const
{
    std::lock_guard<std::mutex> state(m_stateLock);
    // A job moves from requested to running, and from running to ready, within one hold of this
    // lock, so no moment between two stages looks idle.
    return !m_requested && !m_running && !m_resultReady;
}

bool TPreviewBoxEx3::WorkerStopping() const
{
    std::lock_guard<std::mutex> state(m_stateLock);
    return m_stopping;
}

void TPreviewBoxEx3::Redraw()
{
    RenderBefore();
    RequestRender();
}

void TPreviewBoxEx3::RenderBefore()
{
    if (g_singlePreview || !m_source)
        return;
    TBitmap* bitmap = m_beforeImage->Picture()->Bitmap();
    // The renderer gets only the first row's address and the view width, so the bitmap must match
    // the view exactly.
    if (bitmap->Width() != m_viewWidth || bitmap->Height() != m_viewHeight)
        return;
    RenderPreviewView(CurrentView(), *m_source, *m_source, nullptr, static_cast<std::uint32_t*>(bitmap->ScanLine(0)),
                      m_viewWidth);
    m_beforeImage->Invalidate();
    // Paints at once, so the before view keeps up with a drag.
    m_beforeImage->Update();
}

void TPreviewBoxEx3::ApplyZoom()
{
    SetZoom(m_zoomBar->Position());
    const double s = PreviewScale(m_zoom);
    const int sourceWidth = m_source ? m_source->GetWidth() : 0;
    const int sourceHeight = m_source ? m_source->GetHeight() : 0;
    // Offsets are worked out afresh from the centre, so zooming keeps the same point in the middle
    // as far as the edges allow.
    m_viewOffsetX = PlaceOffset(m_centerX, s, m_viewWidth, sourceWidth);
    m_viewOffsetY = PlaceOffset(m_centerY, s, m_viewHeight, sourceHeight);
    char text[16];
    // Step 12 reads 1:4, step 15 reads 1:1 and step 18 reads 4:1.
    if (m_zoom < kPreviewUnitZoom)
        std::snprintf(text, sizeof text, "1:%d", 16 - m_zoom);
    else
        std::snprintf(text, sizeof text, "%d:1", m_zoom - 14);
    m_zoomLabel->SetCaption(text);
    // Comes last because the label's new text may have changed its width.
    PlaceMixCaption();
}

void TPreviewBoxEx3::PlaceMixCaption()
{
    constexpr int kGapAfterZoom = 6;
    // In the single view 60 clears the two view buttons, which end at 51. In the double view with
    // a view width of 100, the label starts at 112; if it is 30 wide, the caption starts at 148
    // rather than 137.
    const int left = g_singlePreview
                         ? 60
                         : std::max(m_viewWidth + 37, m_zoomLabel->Left() + m_zoomLabel->Width() + kGapAfterZoom);
    m_mixCaption->SetBounds(left, m_viewHeight + 31, m_mixCaption->Width(), m_mixCaption->Height());
}

void TPreviewBoxEx3::ShowViewControls()
{
    const bool both = !g_singlePreview;
    m_beforeBevel->SetVisible(both);
    m_beforeImage->SetVisible(both);
    m_beforeCaption->SetVisible(both);
    m_afterCaption->SetVisible(both);
}

void TPreviewBoxEx3::LayoutControls()
{
    const int w = Width();
    const int h = Height();
    const bool single = g_singlePreview;
    // A box of 40 x 50 pixels or less still gets a view of one pixel.
    m_viewWidth = std::max(1, single ? w - 40 : (w - 40) / 2);
    m_viewHeight = std::max(1, h - 50);
    const int vw = m_viewWidth;
    const int vh = m_viewHeight;
    m_afterBevel->SetBounds(single ? 3 : vw + 34, 22, vw + 5, vh + 5);
    m_beforeBevel->SetBounds(3, 22, vw + 5, vh + 5);
    m_zoomBar->SetBounds(single ? vw + 18 : vw + 12, 24, 16, vh);
    m_zoomIn->SetBounds(single ? vw - 7 : vw + 1, 0, 21, 21);
    m_zoomOut->SetBounds(single ? vw + 14 : vw + 22, 0, 21, 21);
    m_singleView->SetBounds(9, vh + 28, 21, 21);
    m_doubleView->SetBounds(30, vh + 28, 21, 21);
    m_afterImage->SetBounds(single ? 11 : vw + 36, 24, vw, vh);
    m_beforeImage->SetBounds(5, 24, vw, vh);
    m_zoomLabel->SetBounds(vw + 12, vh + 31, m_zoomLabel->Width(), m_zoomLabel->Height());
    PlaceMixCaption();
    m_beforeCaption->SetBounds(w / 4 - m_beforeCaption->Width() / 2, 6, m_beforeCaption->Width(),
                               m_beforeCaption->Height());
    m_afterCaption->SetBounds(3 * w / 4 - m_afterCaption->Width() / 2, 6, m_afterCaption->Width(),
                              m_afterCaption->Height());
    m_beforeImage->Picture()->Bitmap()->SetSize(vw, vh);
    TBitmap* after = m_afterImage->Picture()->Bitmap();
    after->SetSize(vw, vh);
    // Blanks the after view until the worker delivers an image of the new size.
    after->Canvas()->FillRect(TRect(0, 0, vw, vh));
}

void TPreviewBoxEx3::ZoomChanged()
{
    // Sets the offsets that Redraw puts into the views, so it has to run first.
    ApplyZoom();
    Redraw();
}

void TPreviewBoxEx3::ShowZoom(int zoom)
{
    m_zoomBar->SetPosition(std::clamp(zoom, kPreviewMinZoom, kPreviewMaxZoom));
    ZoomChanged();
}

void TPreviewBoxEx3::ZoomInClick()
{
    if (m_zoomBar->Position() <= kPreviewMinZoom)
        return;
    // Lower steps magnify, so zooming in moves the bar down.
    m_zoomBar->SetPosition(m_zoomBar->Position() - 1);
    ZoomChanged();
}

void TPreviewBoxEx3::ZoomOutClick()
{
    if (m_zoomBar->Position() >= kPreviewMaxZoom)
        return;
    m_zoomBar->SetPosition(m_zoomBar->Position() + 1);
    ZoomChanged();
}

void TPreviewBoxEx3::ZoomBarScroll(TScrollCode code, int& position)
{
    // Stored before ZoomChanged, which reads the step back from the bar.
    m_zoomBar->SetPosition(position);
    // The end-of-scroll notice follows moves already drawn, so another redraw would be wasted.
    if (code != scEndScroll)
        ZoomChanged();
}

void TPreviewBoxEx3::ViewChanged()
{
    // The view size changes with the mode, so controls, bitmaps and offsets are all renewed, while
    // the zoom step and centre are kept.
    ShowViewControls();
    LayoutControls();
    m_zoomBar->SetPosition(m_zoom);
    ZoomChanged();
}

void TPreviewBoxEx3::SingleViewClick()
{
    // A click on the view already chosen changes nothing and costs no redraw.
    if (g_singlePreview || !m_singleView->Down())
        return;
    g_singlePreview = true;
    ViewChanged();
}

void TPreviewBoxEx3::DoubleViewClick()
{
    if (!g_singlePreview || !m_doubleView->Down())
        return;
    g_singlePreview = false;
    ViewChanged();
}

void TPreviewBoxEx3::ImageMouseMove(TShiftState shift, int x, int y)
{
    m_beforeImage->SetCursor(crHandPoint);
    m_afterImage->SetCursor(crHandPoint);
    if (!(shift & ssLeft))
        return;
    if (m_lastX != kNoPosition && m_source) {
        const double s = PreviewScale(m_zoom);
        // The largest offset in view pixels: a source 1000 wide at scale 2 in a view of 300 gives
        // (1000 - 600) / 2 = 200.
        const int maxX = Truncate((m_source->GetWidth() - m_viewWidth * s) / s);
        const int maxY = Truncate((m_source->GetHeight() - m_viewHeight * s) / s);
        // Previous minus current position: dragging 10 pixels left adds 10 to the offset, so the
        // picture follows the pointer. Both axes are moved before the test, since a
        // short-circuited call would skip the vertical one.
        const bool movedX = PanAxis(m_viewOffsetX, m_centerX, m_lastX - x, maxX, s);
        const bool movedY = PanAxis(m_viewOffsetY, m_centerY, m_lastY - y, maxY, s);
        if (movedX || movedY)
            Redraw();
    }
    // Recorded even when an edge stopped the move, so dragging back takes effect at once.
    m_lastX = x;
    m_lastY = y;
}

void TPreviewBoxEx3::ImageMouseUp()
{
    // Without this the next drag would be measured from the end of the last one, and the picture
    // would jump.
    m_lastX = kNoPosition;
    m_lastY = kNoPosition;
}

void TPreviewBoxEx3::WndProc(TMessage& message)
{
    if (message.Msg == kPreviewDone) {
        ShowResult();
        return;
    }
    TCustomPanel::WndProc(message);
}

void TPreviewBoxEx3::ShowResult()
{
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        // When two passes finish before the first message is handled, that message shows the newer
        // result and the second one ends here.
        if (!m_resultReady)
            return;
        // Swapping keeps the lock short; the pixels are copied after it is released, so the worker
        // is not held up.
        pixels.swap(m_result);
        width = m_resultWidth;
        height = m_resultHeight;
        m_resultReady = false;
    }
    TBitmap* bitmap = m_afterImage->Picture()->Bitmap();
    // A result drawn for an older view size is dropped: the resize asked for another pass.
    if (width != m_viewWidth || height != m_viewHeight || bitmap->Width() != width || bitmap->Height() != height)
        return;
    for (int row = 0; row < height; ++row) {
        auto* dst = static_cast<std::uint32_t*>(bitmap->ScanLine(row));
        const std::uint32_t* src = pixels.data() + static_cast<std::size_t>(row) * width;
        // Colour comes from the result while the bitmap keeps its own top byte: 0xFF000000 and
        // 0x80112233 give 0xFF112233.
        for (int x = 0; x < width; ++x)
            dst[x] = (dst[x] & 0xFF000000u) | (src[x] & 0x00FFFFFFu);
    }
    m_afterImage->Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Worker side.

bool TPreviewBoxEx3::WaitForJob(Job& job)
{
    for (;;) {
        {
            std::unique_lock<std::mutex> state(m_stateLock);
            // The state lock is released at the end of this block, before the render lock is
            // taken. Holding it while waiting for the render lock could deadlock with
            // ChangeImages, which takes them in the opposite order.
            m_wake.wait(state, [this] { return m_requested || m_stopping; });
            if (m_stopping)
                return false;
        }
        // The render lock is taken before the snapshot: the GUI thread drops a pending request
        // under it before it replaces the maps the request names.
        m_renderLock.lock();
        std::lock_guard<std::mutex> state(m_stateLock);
        // Both flags are tested again because a stop or a dropped request may have come in while
        // neither lock was held. Each early way out must unlock the render lock by hand.
        if (m_stopping) {
            m_renderLock.unlock();
            return false;
        }
        if (!m_requested) {
            m_renderLock.unlock();
            continue;
        }
        job = m_pending;
        m_requested = false;
        m_running = true;
        // Returns with the render lock still held, so the maps named in the job cannot be replaced
        // until RenderAfter is done.
        return true;
    }
}

void TPreviewBoxEx3::RenderAfter(const Job& job)
{
    // The pass draws into a buffer of its own, so neither a control nor the last result is touched
    // while it runs.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(job.view.width) * job.view.height);
    const bool computes = job.effect.provider != nullptr;
    RenderPreviewView(job.view, *job.drawn, *job.source, computes ? &job.effect : nullptr, pixels.data(),
                      job.view.width);
    bool posted = false;
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        m_running = false;
        // A stopping box, or a job without a window, gets no result and no message.
        if (!m_stopping && job.notify) {
            m_result.swap(pixels);
            m_resultWidth = job.view.width;
            m_resultHeight = job.view.height;
            m_resultReady = true;
            posted = true;
        }
    }
    m_renderLock.unlock();
    // Posted rather than sent: a sent message would make the worker wait for the GUI thread, which
    // may itself be waiting in StopRendering for the worker to end.
    if (posted)
        PostMessageA(job.notify, kPreviewDone, 0, 0);
}

// ---------------------------------------------------------------------------------------------

TCallbackPreview::TCallbackPreview(TComponent* owner) : TImage(owner)
{
    OnResize = [this](TObject*) { FormResize(); };
    SetIncrementalDisplay(true);
}

void TCallbackPreview::Start()
{
    m_active = true;
    // The row function writes 32-bit pixels, so the format is set before the first fill.
    Picture()->Bitmap()->SetPixelFormat(pf32bit);
    Picture()->Bitmap()->SetSize(Width(), Height());
    Redraw();
}

void TCallbackPreview::Redraw()
{
    if (!rowFunction)
        return;
    FillRows();
    Invalidate();
    Update();
}

// Callers check rowFunction first; calling an empty std::function throws.
void TCallbackPreview::FillRows()
{
    TBitmap* bitmap = Picture()->Bitmap();
    for (int row = 0; row < bitmap->Height(); ++row)
        rowFunction(row, static_cast<std::uint32_t*>(bitmap->ScanLine(row)));
}

void TCallbackPreview::FormResize()
{
    if (!m_active)
        return;
    TBitmap* bitmap = Picture()->Bitmap();
    // The bitmap is resized even without a row function, so one assigned later finds the right
    // size.
    if (bitmap->Width() != Width() || bitmap->Height() != Height())
        bitmap->SetSize(Width(), Height());
    if (!rowFunction)
        return;
    FillRows();
    // Unlike Redraw, leaves the painting to the next paint message.
    Invalidate();
}
