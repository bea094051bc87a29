// The skinned form's scroll bars (geometry, layout, painting, scrolling by arrows, pages and thumb)
// and its menu bar (buttons from a main menu, popups, sliding between them, shortcuts, the child
// buttons of the main window).
#include "kit/SkinForm.h"

#include "libs/GCL/GTimer.h"
#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GFormSkin.h"
#include "kit/SkinFormDrawing.h"
#include "kit/NcButton.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinSystem.h"

#include <algorithm>
#include <cstdint>

namespace {

using skinform::FillSolid;
using skinform::PixelColor;
using skinform::Usable;

// Lets the painting code ask for a phase of a picture set the skin may lack: a null set gives a
// null bitmap, which the callers pass through Usable or FillGradient and so skip.
GBitmap* PhaseOf(GButtonPhases* phases, int index)
{
    return phases ? phases->GetPhase(index) : nullptr;
}

// Fills the run [from, to) along the bar with a gradient snippet: horizontally each row j in the
// colour of the snippet's pixel (0, j), vertically each column i in that of (i, 0).
void FillGradient(HDC dc, const GBitmap* gradient, bool horizontal, int from, int to, int thickness)
{
    // An unusable snippet leaves the run as it was.
    if (!Usable(gradient))
        return;
    if (horizontal) {
        // The smaller of snippet and bar thickness bounds the loop, so a tall snippet can't paint
        // past the bar; with a short one the remaining rows keep what was there before.
        for (int j = 0; j < std::min(gradient->GetHeight(), thickness); ++j)
            FillSolid(dc, from, j, to, j + 1, PixelColor(gradient, 0, j));
        return;
    }
    for (int i = 0; i < std::min(gradient->GetWidth(), thickness); ++i)
        FillSolid(dc, i, from, i + 1, to, PixelColor(gradient, i, 0));
}

} // namespace

// ---- SkinScrollBar ---------------------------------------------------------------------------------

SkinScrollBar::SkinScrollBar(SkinForm* form, bool horizontal)
    : m_form(form), m_horizontal(horizontal), m_bitmap(std::make_unique<TBitmap>())
{
}

SkinScrollBar::~SkinScrollBar() = default;

// Switches the bar and lets the form decide anew. The form settles both bars together, because one
// bar takes room from the view of the other; so the ranges and positions of both are handed over,
// those of the other bar unchanged.
void SkinScrollBar::SetEnabled(bool enabled)
{
    if (!m_enabled && enabled) {
        m_enabled = true;
        m_shown = true;
    } else if (m_enabled && m_shown && !enabled) {
        m_enabled = false;
        m_shown = false;
    } else {
        return;
    }
    m_form->SetScroll(GSize(m_form->m_horzBar->m_range, m_form->m_vertBar->m_range),
                      GPoint(m_form->m_horzBar->m_position, m_form->m_vertBar->m_position));
}

// Sets this bar's content length and wanted position and passes the other bar's present values
// along. A disabled bar drops the call altogether: the range isn't kept for a later enabling.
void SkinScrollBar::SetRange(int range, int position)
{
    if (!m_enabled)
        return;
    m_range = range;
    const SkinScrollBar& other = m_horizontal ? *m_form->m_vertBar : *m_form->m_horzBar;
    m_form->SetScroll(m_horizontal ? GSize(range, other.m_range) : GSize(other.m_range, range),
                      m_horizontal ? GPoint(position, other.m_position) : GPoint(other.m_position, position));
}

// ---- Geometry ------------------------------------------------------------------------------------------

void SkinForm::SetGeometry(const GPoint& position, int width, int height, const GSize& ranges, const GPoint& positions)
{
    // The ranges go in first, since DecideScrollBars reads them from the bars, while the wanted
    // positions are passed as an argument and limited there.
    m_horzBar->m_range = ranges.cx;
    m_vertBar->m_range = ranges.cy;
    const GcSizeConstraints limits = GetSizeConstraints();
    // The upper limit is applied last, so it wins if a subclass returns a minimum above its
    // maximum.
    width = std::min(std::max(width, limits.minWidth), limits.maxWidth);
    height = std::min(std::max(height, limits.minHeight), limits.maxHeight);
    // The bars are decided for the limited size before the window takes it, so the insets and bar
    // layouts already fit when SetBounds sets off its messages.
    const bool changed = DecideScrollBars(width, height, positions);
    if (width != Width() || height != Height()) {
        TForm::SetBounds(position.x, position.y, width, height);
    } else if (position != GetPosition()) {
        TForm::SetBounds(position.x, position.y, width, height);
        // A mere move keeps the size, so a bar that appeared or vanished needs its frame
        // recalculated explicitly here.
        if (changed)
            RecalcFrame();
    } else if (changed) {
        RecalcFrame();
    } else {
        // Same bounds and same frame: at most the ranges or positions differ, and repainting the
        // two bars shows that. A hidden bar is skipped by PaintScrollBar.
        PaintScrollBar(m_horzBar.get());
        PaintScrollBar(m_vertBar.get());
    }
}

// Decides which bars show, limits both positions, refreshes the insets and lays the bars out for
// the given size, which may not yet be the window's. Returns whether the visibility or the insets
// changed, so that the caller knows if the frame must be recalculated.
bool SkinForm::DecideScrollBars(int width, int height, const GPoint& positions)
{
    int extentX = 0;
    int extentY = 0;
    const int s = m_skin ? m_skin->GetScrollBarSize() : 0;
    if (m_skin && !IsFrameless()) {
        extentX = m_skin->GetBorderLeft() + m_skin->GetBorderRight();
        extentY = m_skin->GetBorderTop() + m_skin->GetBorderBottom() + (m_titleBarShown ? m_skin->GetTitleBarHeight() : 0) +
                  (m_menuBarShown ? m_skin->GetMenuBarHeight() : 0);
    }
    SkinScrollBar& h = *m_horzBar;
    SkinScrollBar& v = *m_vertBar;
    // Each bar is first judged as if the other were absent. Then a bar that shows takes its
    // thickness from the other direction and may force the second bar. Example: room 190 x 160,
    // bar size 16, ranges 180 x 300. The width fits (190 >= 180), the height doesn't (160 < 300);
    // the vertical bar leaves 174 < 180, so the horizontal bar shows too. No third pass is needed:
    // the second test adds a bar only when the other already shows.
    bool showH = h.m_enabled && width - extentX < h.m_range;
    bool showV = v.m_enabled && height - extentY < v.m_range;
    if (showH && v.m_enabled && height - extentY - s < v.m_range)
        showV = true;
    if (showV && h.m_enabled && width - extentX - s < h.m_range)
        showH = true;
    bool changed = showH != h.m_shown || showV != v.m_shown;
    h.m_shown = showH;
    v.m_shown = showV;
    if (showV)
        extentX += s;
    if (showH)
        extentY += s;
    // The first two arrows belong to the horizontal bar, the last two to the vertical one. The
    // loop ends at the first null, as on a form whose arrows haven't been made.
    for (int i = 0; i < 4 && m_arrows[i]; ++i)
        m_arrows[i]->SetShown(i < 2 ? showH : showV);
    // In 64 bits: a lying range and a view smaller than the frame may lie at the ends of int.
    const auto place = [](SkinScrollBar& bar, std::int64_t view, std::int64_t wanted) {
        const std::int64_t range = bar.m_range;
        // Content smaller than the view gets a negative position, half the spare room, which
        // centres it: range 100 in a view of 174 gives -37. Otherwise the position stays within 0
        // and range - view, so range 180 in the same view allows 0 to 6.
        if (range < view)
            bar.m_position = static_cast<int>((range - view) / 2);
        else
            bar.m_position = static_cast<int>(std::clamp<std::int64_t>(wanted, 0, range - view));
    };
    place(h, std::int64_t{width} - extentX, positions.x);
    place(v, std::int64_t{height} - extentY, positions.y);
    // ComputeInsets stands on the left of the || so that it runs even when the visibility changed
    // already. It must come after m_shown is set and before the layouts below, which read the
    // insets.
    changed = ComputeInsets() || changed;
    // The bars are laid out for the new size (the window takes it right after).
    LayOutScrollBar(m_horzBar.get(), width, height);
    LayOutScrollBar(m_vertBar.get(), width, height);
    return changed;
}

// Lays the bar out for the size the window has now.
void SkinForm::LayOutScrollBar(SkinScrollBar* bar)
{
    LayOutScrollBar(bar, Width(), Height());
}

// Computes all the places along the bar in window coordinates, sizes its bitmap and puts its two
// arrows in place. It reads the insets, so they must be current. A hidden bar keeps its old
// layout.
void SkinForm::LayOutScrollBar(SkinScrollBar* bar, int w, int h)
{
    if (!bar || !bar->m_shown || !m_skin)
        return;
    const int size = m_skin->GetScrollBarSize();
    const int endPart = m_skin->GetScrollBarEndPartSize();
    const int arrow = m_skin->GetScrollBarButtonWidth();
    const int gripperEnd = m_skin->GetScrollBarGripperEndSize();
    const GBitmap* centre = PhaseOf(bar->m_horizontal ? m_skin->GetGripperCenter() : m_skin->GetGripperCenterVert(), 0);
    const int centreLength = !Usable(centre) ? 0 : bar->m_horizontal ? centre->GetWidth() : centre->GetHeight();
    ScrollBarLayout& l = bar->m_layout;
    int s = 0;
    int e = 0;
    if (bar->m_horizontal) {
        s = m_insetLeft;
        e = w - m_insetRight;
        const int top = h - m_insetBottom;
        l.rect = GRect(m_insetLeft, top, w - m_insetRight, top + size);
    } else {
        s = m_insetTop;
        e = h - m_insetBottom;
        const int left = w - m_insetRight;
        l.rect = GRect(left, m_insetTop, left + size, h - m_insetBottom);
    }
    // The length between the insets is also the client extent in this direction, and so the view
    // that the thumb stands for.
    const std::int64_t len = e - s;
    // Equals trackEnd - trackStart below: the 4 is two pixels beside each arrow. A change to the
    // offsets there has to be made here too.
    std::int64_t track = len - 2 * endPart - 2 * arrow - 4;
    // Positions and lengths are scaled in 64 bits: contents of many thousand pixels times a track
    // of a thousand overflow 32 bits.
    std::int64_t thumb = bar->m_range > 0 ? len * track / bar->m_range : track;
    l.thumbShortfall = 0;
    // A thumb is at least 10 pixels long. What it gains is taken off the track that positions are
    // scaled to, or the thumb would run past the end. Range 8000 in the example above gives thumb
    // 4, so shortfall 6 and track 154; the last position, 7800, puts the thumb at 150, and 150 +
    // 10 = 160 ends on the track's end. ThumbDrag subtracts the same shortfall on the way back.
    if (thumb <= 9) {
        l.thumbShortfall = static_cast<int>(10 - thumb);
        thumb = 10;
        track -= l.thumbShortfall;
    }
    l.thumbLength = static_cast<int>(thumb);
    l.barStart = s;
    l.trackBackgroundStart = s + endPart;
    l.firstArrow = s + endPart + 1;
    l.firstArrowEnd = s + endPart + arrow + 1;
    l.trackStart = s + endPart + arrow + 2;
    const bool dragged = (bar->m_horizontal && m_dragMode == DragHorzThumb) || (!bar->m_horizontal && m_dragMode == DragVertThumb);
    // During a drag the thumb stays where the pointer put it. Recomputing it from the position
    // would make it jump, as both divisions round.
    if (dragged)
        l.thumbStart = l.dragThumbStart;
    else
        l.thumbStart = l.trackStart + static_cast<int>(std::clamp<std::int64_t>(
                                          bar->m_range > 0 ? track * bar->m_position / bar->m_range : 0, 0, std::max<std::int64_t>(track, 0)));
    l.thumbMiddleStart = l.thumbStart + gripperEnd;
    l.centreGripStart = l.thumbStart + gripperEnd + (l.thumbLength - 2 * gripperEnd - centreLength) / 2;
    l.centreGripEnd = l.centreGripStart + centreLength;
    l.farThumbEndStart = l.thumbStart + l.thumbLength - gripperEnd;
    l.thumbEnd = l.thumbStart + l.thumbLength;
    l.trackEnd = e - endPart - arrow - 2;
    l.secondArrow = e - endPart - arrow - 1;
    l.secondArrowEnd = e - endPart - 1;
    l.secondEndPieceStart = e - endPart;
    l.barEnd = e;
    // A window smaller than its frame would give a negative size; at 0 the bitmap is empty and
    // PaintScrollBar leaves the bar out.
    bar->m_bitmap->SetSize(std::max(0, l.rect.right - l.rect.left), std::max(0, l.rect.bottom - l.rect.top));

    // Centres the arrows across the thickness of the bar.
    const int across = (size - m_skin->GetScrollBarButtonHeight()) / 2;
    NcGcButton* first = m_arrows[bar->m_horizontal ? ArrowLeft : ArrowUp];
    NcGcButton* second = m_arrows[bar->m_horizontal ? ArrowRight : ArrowDown];
    if (!first || !second)
        return;
    if (bar->m_horizontal) {
        first->SetPosition(GPoint(l.firstArrow, l.rect.top + across));
        second->SetPosition(GPoint(l.secondArrow, l.rect.top + across));
    } else {
        first->SetPosition(GPoint(l.rect.left + across, l.firstArrow));
        second->SetPosition(GPoint(l.rect.left + across, l.secondArrow));
    }
}

// Builds the bar in its own bitmap and copies it to the window in one go, so that the half-drawn
// stages aren't seen. The order matters: background, then arrows, then the thumb on top. It uses
// the stored layout, so LayOutScrollBar must have run after the last change.
void SkinForm::PaintScrollBar(SkinScrollBar* bar)
{
    if (!bar || !bar->m_shown || !m_skin || !HandleAllocated() || m_destroying || bar->m_bitmap->Empty())
        return;
    const bool horizontal = bar->m_horizontal;
    const ScrollBarLayout& l = bar->m_layout;
    TCanvas* canvas = bar->m_bitmap->Canvas();
    HDC dc = canvas->Handle();
    // The layout is in window coordinates; subtracting the bar's start turns a place into one
    // along the bitmap.
    const int s = l.barStart;
    const int thickness = m_skin->GetScrollBarSize();
    const auto at = [horizontal](int along) { return horizontal ? TPoint(along, 0) : TPoint(0, along); };
    const auto draw = [&](GBitmap* bitmap, int along) {
        if (Usable(bitmap)) {
            const TPoint p = at(along);
            canvas->Draw(p.x, p.y, bitmap);
        }
    };
    draw(horizontal ? m_skin->GetScrollBarLeft() : m_skin->GetScrollBarTop(), 0);
    FillGradient(dc, horizontal ? m_skin->GetScrollBarGradient() : m_skin->GetScrollBarGradientVert(), horizontal,
                 l.trackBackgroundStart - s, l.secondEndPieceStart - s, thickness);
    draw(horizontal ? m_skin->GetScrollBarRight() : m_skin->GetScrollBarBottom(), l.secondEndPieceStart - s);
    // The arrows too hold window coordinates, which this offset shifts into the bitmap.
    const GPoint offset(-l.rect.left, -l.rect.top);
    for (NcGcButton* arrow : {m_arrows[horizontal ? ArrowLeft : ArrowUp], m_arrows[horizontal ? ArrowRight : ArrowDown]})
        if (arrow)
            arrow->Paint(canvas, ActiveLook(), offset);
    const bool dragged = (horizontal && m_dragMode == DragHorzThumb) || (!horizontal && m_dragMode == DragVertThumb);
    // The thumb's pictures are ordered normal, hot, pressed; a drag outranks the pointer being
    // over the bar.
    const int phase = dragged ? 2 : bar == m_hotBar ? 1 : 0;
    const int gripperEnd = m_skin->GetScrollBarGripperEndSize();
    draw(PhaseOf(horizontal ? m_skin->GetGripperLeft() : m_skin->GetGripperTop(), phase), l.thumbStart - s);
    FillGradient(dc, PhaseOf(horizontal ? m_skin->GetGripperGradient() : m_skin->GetGripperGradientVert(), phase),
                 horizontal, l.thumbMiddleStart - s, l.farThumbEndStart - s, thickness);
    // The centre grip is drawn only if it leaves room between the two thumb ends: with ends of 5,
    // a grip of 8 fits a thumb of 40 (30 free) but not one of 10 (0 free).
    if (l.centreGripEnd - l.centreGripStart < l.thumbLength - 2 * gripperEnd)
        draw(PhaseOf(horizontal ? m_skin->GetGripperCenter() : m_skin->GetGripperCenterVert(), phase), l.centreGripStart - s);
    draw(PhaseOf(horizontal ? m_skin->GetGripperRight() : m_skin->GetGripperBottom(), phase), l.farThumbEndStart - s);
    TBitmap* bitmap = bar->m_bitmap.get();
    // The region is handed over: WithWindowCanvas deletes it, whether it draws or not.
    WithWindowCanvas(CreateRectRgn(l.rect.left, l.rect.top, l.rect.left + bitmap->Width(), l.rect.top + bitmap->Height()),
                     [&](TCanvas* window) { window->Draw(l.rect.left, l.rect.top, bitmap); });
}

// ---- Scrolling -------------------------------------------------------------------------------------------

void SkinForm::ScrollTo(const GPoint& point)
{
    // The difference of two ints may not fit an int, so it is taken in 64 bits and limited;
    // ScrollBy then limits the target to the range.
    const auto delta = [](int to, int from) {
        return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{to} - from, INT32_MIN, INT32_MAX));
    };
    ScrollBy(delta(point.x, m_horzBar->m_position), delta(point.y, m_vertBar->m_position));
}

// Moves the view by (dx, dy) as far as the ranges allow. The bars get their new positions, layout
// and picture first, so ScrollClient and Scrolled find them up to date. Scrolled is called only if
// the subclass didn't move the content itself and the form has a window.
void SkinForm::ScrollBy(int dx, int dy)
{
    const auto step = [this](SkinScrollBar& bar, int delta, int client) {
        // Content smaller than the view stays at the centred position DecideScrollBars gave it.
        if (bar.m_range < client)
            return 0;
        const std::int64_t wanted = std::int64_t{bar.m_position} + delta;
        const int position = static_cast<int>(std::clamp<std::int64_t>(wanted, 0, std::int64_t{bar.m_range} - client));
        // The amount is old minus new, the way the contents move. At position 50 with range 300
        // and view 200, a delta of 100 is limited to position 100 and gives -50: the contents go
        // 50 pixels to the left or up.
        const int amount = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{bar.m_position} - position, INT32_MIN, INT32_MAX));
        if (amount != 0) {
            bar.m_position = position;
            LayOutScrollBar(&bar);
            PaintScrollBar(&bar);
        }
        return amount;
    };
    const int ax = step(*m_horzBar, dx, GetClientWidth());
    const int ay = step(*m_vertBar, dy, GetClientHeight());
    if ((ax == 0 && ay == 0) || ScrollClient(ax, ay) || !HandleAllocated())
        return;
    // With no flags ScrollWindowEx just copies the pixels: it neither marks the uncovered strip
    // for painting nor moves child windows. ScrollWindow does both.
    if (m_scrollByCopying)
        ScrollWindowEx(Handle(), ax, ay, nullptr, nullptr, nullptr, nullptr, 0);
    else
        ScrollWindow(Handle(), ax, ay, nullptr, nullptr);
    Scrolled();
}

// One arrow step is 1.6 percent of the range, negative for left and up: a range of 5000 gives 5000
// * 16 / 1000 = 80. The product is taken in 64 bits, as a large range would overflow it.
int SkinForm::ArrowStep(const NcButton* arrow) const
{
    const bool horizontal = arrow == m_arrows[ArrowLeft] || arrow == m_arrows[ArrowRight];
    const std::int64_t range = horizontal ? m_horzBar->m_range : m_vertBar->m_range;
    const int step = static_cast<int>(range * 16 / 1000);
    return arrow == m_arrows[ArrowLeft] || arrow == m_arrows[ArrowUp] ? -step : step;
}

// Scrolls one step at once and starts the repetition: the first repeat comes after 300 ms, and
// RepeatTick then goes on every 50 ms.
void SkinForm::ArrowPressed(NcButton* arrow)
{
    const bool horizontal = arrow == m_arrows[ArrowLeft] || arrow == m_arrows[ArrowRight];
    const int step = ArrowStep(arrow);
    ScrollBy(horizontal ? step : 0, horizontal ? 0 : step);
    m_repeatTimer->SetInterval(300);
    m_repeatTimer->Start();
}

void SkinForm::RepeatTick(GTimer* timer)
{
    // The timer is stopped first and started again only at the end. So the 50 ms count from the
    // end of the scrolling, and slow painting can't pile up ticks.
    timer->Stop();
    NcButton* arrow = m_pressedButton;
    // The repetition ends here once the arrow is released or the pointer has left it, since the
    // timer isn't started again.
    if (!IsArrow(arrow) || !arrow->Contains(CursorInWindow()))
        return;
    const bool horizontal = arrow == m_arrows[ArrowLeft] || arrow == m_arrows[ArrowRight];
    const int step = ArrowStep(arrow);
    ScrollBy(horizontal ? step : 0, horizontal ? 0 : step);
    timer->SetInterval(50);
    timer->Start();
}

// Handles a press on the bar beside the arrows: before or after the thumb it scrolls one view at
// once, on the thumb it begins a drag. Call it with scroll bar parts only, because whatever isn't
// listed counts as a thumb, and as the vertical one unless it is PartHorzThumb.
void SkinForm::ScrollBarPress(std::uint8_t part, const GPoint& point)
{
    switch (part) {
    case PartHorzBefore:
        m_dragMode = DragPageLeft;
        ScrollBy(-GetClientWidth(), 0);
        return;
    case PartHorzAfter:
        m_dragMode = DragPageRight;
        ScrollBy(GetClientWidth(), 0);
        return;
    case PartVertBefore:
        m_dragMode = DragPageUp;
        ScrollBy(0, -GetClientHeight());
        return;
    case PartVertAfter:
        m_dragMode = DragPageDown;
        ScrollBy(0, GetClientHeight());
        return;
    default:
        break;
    }
    SkinScrollBar* bar = part == PartHorzThumb ? m_horzBar.get() : m_vertBar.get();
    // Remembers where in the thumb the pointer took hold: thumb at 100 and pointer at 112 give 12,
    // which ThumbDrag subtracts again so the thumb doesn't jump to the pointer.
    m_thumbGrab = (bar->m_horizontal ? point.x : point.y) - bar->m_layout.thumbStart;
    // Must be set before the drag mode: from then on LayOutScrollBar takes the thumb's place from
    // dragThumbStart.
    bar->m_layout.dragThumbStart = bar->m_layout.thumbStart;
    m_dragMode = bar->m_horizontal ? DragHorzThumb : DragVertThumb;
    PaintScrollBar(bar);
}

void SkinForm::ThumbDrag(const GPoint& point)
{
    SkinScrollBar* bar = m_dragMode == DragHorzThumb ? m_horzBar.get() : m_vertBar.get();
    ScrollBarLayout& l = bar->m_layout;
    const int ts = l.trackStart;
    const int te = l.trackEnd;
    // Keeps the whole thumb within the track. The inner max holds the bounds in order when the
    // thumb is longer than the track.
    const int start = std::clamp((bar->m_horizontal ? point.x : point.y) - m_thumbGrab, ts, std::max(ts, te - l.thumbLength));
    // Stored before ScrollBy, which lays the bar out again and reads it.
    l.dragThumbStart = start;
    // On a bar too short for its smallest thumb there is no track to map back to a position.
    const std::int64_t track = std::int64_t{te} - ts - l.thumbShortfall;
    if (track > 0) {
        // The reverse of the scaling in LayOutScrollBar: track 20 to 180, range 800 and a thumb at
        // 80 give 800 * 60 / 160 = 300.
        const std::int64_t target = std::int64_t{bar->m_range} * (start - ts) / track;
        const int delta = static_cast<int>(std::clamp<std::int64_t>(target - bar->m_position, INT32_MIN, INT32_MAX));
        ScrollBy(bar->m_horizontal ? delta : 0, bar->m_horizontal ? 0 : delta);
    }
    // ScrollBy draws the bar only if the position changed. The thumb has to follow the pointer in
    // any case, also when a pixel makes no difference to the position.
    LayOutScrollBar(bar);
    PaintScrollBar(bar);
}

// ---- Menu bar --------------------------------------------------------------------------------------------

bool SkinForm::BuildMenuBar(TMainMenu* menu)
{
    // Without a menu or a skin there is nothing to build, and that counts as success.
    if (!menu || !m_skin)
        return true;
    // Enters an item's whole subtree, children first, in the shortcut map; the lambda gets itself
    // as an argument in order to recurse. If two items share a shortcut, the one entered last
    // keeps it.
    const auto enter = [this](TMenuItem* item, const auto& self) -> void {
        for (int i = 0; i < item->Count(); ++i)
            self(item->Items(i), self);
        if (item->ShortCut() != scNone)
            m_shortCuts[item->ShortCut()] = item;
    };
    TMenuItem* root = menu->Items();
    // This has to run before the loop below, which empties the top-level items into popups.
    // Invisible top-level items are included, so their shortcuts work although they get no button.
    for (int i = 0; i < root->Count(); ++i)
        enter(root->Items(i), enter);

    int x = m_skin->GetBorderLeft();
    // Window coordinates, three pixels below the upper edge of the menu bar; OpenPopup and
    // PaintMenuBar count from the same edge.
    const int y = m_skin->GetBorderTop() + m_skin->GetTitleBarHeight() + 3;
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem* item = root->Items(i);
        if (!item->Visible())
            continue;
        item->SetEnabled(true);
        std::string text = item->Caption().c_str();
        // Drops the access key marks: "&File" becomes "File".
        text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
        auto* button = new NcTextButton(GString(text.c_str()));
        auto* popup = new TPopupMenu(this);
        // Add takes the item away from its old parent, so the first one is moved until none is
        // left; the count ends the loop.
        while (item->Count() > 0)
            popup->Items()->Add(item->Items(0));
        button->SetPopup(popup);
        button->SetClickAction([this](NcButton* b) { OpenPopup(b); });
        button->SetPosition(GPoint(x, y));
        x += button->GetWidth();
        // The frame button list owns the button and the form owns the popup; the menu entry merely
        // refers to them.
        m_frameButtons.push_back(button);
        m_menuEntries.push_back(MenuEntry{button, popup, item});
    }
    PaintMenuBar();
    return true;
}

TMenuItem* SkinForm::GetMenuBarItem(int n) const
{
    // A negative index becomes a huge unsigned one, so at() throws for it as well.
    return m_menuEntries.at(static_cast<std::size_t>(n)).popup->Items();
}

NcTextButton* SkinForm::GetMenuBarButton(int n) const
{
    return m_menuEntries.at(static_cast<std::size_t>(n)).button;
}

// Opens the button's popup and, as long as MenuTick asks for a switch, the popup of the button the
// pointer slid to. Popup returns only when its menu has closed, so this function stays on the
// stack meanwhile, with the menu timer running.
void SkinForm::OpenPopup(NcButton* button)
{
    if (!button || !button->GetPopup())
        return;
    // The item's click handler and the commands run during Popup may destroy the form. The token
    // outlives it, and after either call a dead form means returning without touching a member.
    const std::shared_ptr<const bool> alive = AliveToken();
    m_openButton = button;
    m_menuTimer->Start();
    do {
        // Cleared before each popup, so that a menu closed by a choice or a click elsewhere ends
        // the loop.
        m_popupSwitch = false;
        const auto entry = std::find_if(m_menuEntries.begin(), m_menuEntries.end(),
                                        [this](const MenuEntry& e) { return e.button == m_openButton; });
        if (entry == m_menuEntries.end())
            break;
        TPopupMenu* popup = entry->popup;
        // Runs the top-level item's handler before the popup shows, so changes it makes to the
        // items are seen.
        entry->item->Click();
        if (!*alive)
            return;
        // Screen coordinates. The button starts 3 pixels below the bar's edge, so the 5 leaves 2
        // pixels between button and popup.
        popup->Popup(Left() + m_skin->GetBorderLeft() + m_openButton->GetX(),
                     Top() + m_skin->GetBorderTop() + m_skin->GetTitleBarHeight() + m_openButton->GetHeight() + 5);
        if (!*alive)
            return;
    } while (m_popupSwitch);
    m_menuTimer->Stop();
    m_openButton = nullptr;
}

// Runs while a popup is open and watches for the pointer sliding to another menu button. The open
// menu takes the mouse messages, so the hot button is found from the cursor's place.
void SkinForm::MenuTick(GTimer* timer)
{
    (void)timer;
    if (!m_openButton)
        return;
    UpdateHotButton(CursorInWindow());
    NcButton* hot = m_hotButton;
    if (!hot || hot == m_openButton || !hot->GetPopup())
        return;
    // The new button and the switch flag must be set before the cancel message: it closes the
    // menu, and the loop in OpenPopup then reads both.
    m_openButton = hot;
    SetButtonState(hot, NcButton::StateHot);
    m_popupSwitch = true;
    SendMessageA(PopupListWindow(), WM_CANCELMODE, 0, 0);
}

namespace {

// Whether a field with the keyboard answers the shortcut itself: typing and moving (keys without
// Ctrl or Alt, the function keys aside) and its own editing commands with Ctrl (clipboard, undo,
// select all, moving by words).
bool FieldKeySkinFormBars(TShortCut shortCut)
{
    // The low byte of a shortcut is the key, the modifiers are flags above it.
    const WORD key = static_cast<WORD>(shortCut & 0xFF);
    // Shift alone counts as typing. So a plain Delete stays with the field, while F5 goes to the
    // menu.
    if (!(shortCut & (scCtrl | scAlt)))
        return key < VK_F1 || key > VK_F12 + 12; // F1 to F24
    if (shortCut & scAlt)
        return false;
    // Ctrl is down here and Shift isn't looked at: Ctrl+C and Ctrl+Shift+Z stay with the field,
    // Ctrl+N goes to the menu.
    switch (key) {
    case 'A': case 'C': case 'V': case 'X': case 'Y': case 'Z':
    case VK_INSERT: case VK_DELETE: case VK_BACK: case VK_LEFT: case VK_RIGHT: case VK_HOME: case VK_END:
        return true;
    default:
        return false;
    }
}

} // namespace

// Looks a key up among the menu bar's shortcuts before the handler that was installed earlier gets
// it. That handler also gets keys whose item is disabled or has no click handler, and all keys
// while shortcuts are switched off.
void SkinForm::OnShortCutEvent(TWMKey& message, bool& handled)
{
    const TShortCut shortCut = ShortCutFromMessage(message);
    // In a field the menus' shortcuts work too (Ctrl+N, Ctrl+O, F-keys), but for the keys the
    // field answers itself.
    const bool inEdit = dynamic_cast<TEdit*>(TWinControl::FindControl(GetFocus())) != nullptr;
    if (m_shortCutsEnabled && !(inEdit && FieldKeySkinFormBars(shortCut))) {
        const auto found = m_shortCuts.find(shortCut);
        if (found != m_shortCuts.end() && found->second->OnClick && found->second->Enabled()) {
            // Set before the click, so the key counts as taken whatever the item's handler does;
            // after the click no member is used.
            handled = true;
            found->second->Click();
            return;
        }
    }
    if (m_savedShortCut)
        m_savedShortCut(message, handled);
}

// Places the child buttons from the window's right edge, 17 pixels apart: at width 800 they start
// at 773, 756 and 739. The height of the minimize picture centres all three in the menu bar. It
// depends on the width, so it has to run again after a resize.
void SkinForm::LayOutChildButtons()
{
    if (!m_childClose || !m_skin)
        return;
    const GBitmap* phase = PhaseOf(m_skin->GetMaxChildMinimize(), 0);
    const int height = Usable(phase) ? phase->GetHeight() : 0;
    const int y = (m_skin->GetMenuBarHeight() - height) / 2 + m_skin->GetBorderTop() + m_skin->GetTitleBarHeight();
    const int w = Width();
    m_childClose->SetPosition(GPoint(w - 27, y));
    m_childRestore->SetPosition(GPoint(w - 44, y));
    m_childMinimize->SetPosition(GPoint(w - 61, y));
}

void SkinForm::UpdateChildButtons()
{
    if (!m_childClose)
        return;
    // Two separate flags: switching the buttons off and on again brings them back if a child is
    // still maximized.
    const bool shown = m_childMaximized && m_childButtonsEnabled;
    m_childRestore->SetShown(shown);
    m_childClose->SetShown(shown);
    PaintMenuBar();
}

void SkinForm::SetChildMaximized(bool maximized)
{
    // Without a change there is no repaint of the menu bar.
    if (maximized == m_childMaximized)
        return;
    m_childMaximized = maximized;
    UpdateChildButtons();
}

void SkinForm::SetChildButtonsEnabled(bool enabled)
{
    if (enabled == m_childButtonsEnabled)
        return;
    m_childButtonsEnabled = enabled;
    UpdateChildButtons();
}

void SkinForm::PaintMenuBar()
{
    // The bitmap takes the size of the last layout here, before the test for an empty one below.
    m_menuBitmap->SetSize(m_menuBitmapSize.cx, m_menuBitmapSize.cy);
    if (!m_skin || !m_menuBarShown || IsFrameless() || !HandleAllocated() || m_menuBitmap->Empty())
        return;
    TCanvas* canvas = m_menuBitmap->Canvas();
    HDC dc = canvas->Handle();
    const GBitmap* gradient = m_skin->GetMenuBarGradient();
    if (Usable(gradient))
        for (int j = 0; j < std::min(gradient->GetHeight(), m_menuBitmap->Height()); ++j)
            FillSolid(dc, 0, j, m_menuBitmap->Width(), j + 1, PixelColor(gradient, 0, j));
    const int left = m_skin->GetBorderLeft();
    const int top = m_skin->GetBorderTop() + m_skin->GetTitleBarHeight();
    // The buttons hold window coordinates; the offset shifts them into the bar's bitmap.
    const GPoint offset(-left, -top);
    // Buttons come after the gradient, which would otherwise cover them; the finished bitmap is
    // then copied to the window in one step.
    for (const MenuEntry& entry : m_menuEntries)
        entry.button->Paint(canvas, ActiveLook(), offset);
    for (NcGcButton* button : {m_childMinimize, m_childRestore, m_childClose})
        if (button)
            button->Paint(canvas, ActiveLook(), offset);
    TBitmap* bitmap = m_menuBitmap.get();
    WithWindowCanvas(CreateRectRgn(left, top, left + bitmap->Width(), top + bitmap->Height()),
                     [&](TCanvas* window) { window->Draw(left, top, bitmap); });
}
