/*
 * Manages the picture windows inside one panel: which is active, how they are arranged, and how
 * far one may grow. Two lists hold the same windows: frames in opening order, which the layouts
 * follow, and order with the most recently activated first, which decides the successor when the
 * active one closes. Maximizing or restoring one window is applied to all of them and passed on to
 * the main form. A tiling is remembered with its bounds so that a resize of the panel can repeat
 * it.
 */
#include "app/GcPictureFramePanel.h"

#include <algorithm>

#include "app/Config.h"
#include "app/PicFrame.h"
#include "kit/GCanvas.h"
#include "kit/SkinFormKinds.h"

namespace {

void Erase(FrameVector& list, const TPicFrame* frame)
{
    auto it = std::find(list.begin(), list.end(), frame);
    if (it != list.end())
        list.erase(it);
}

bool OverlapInFramePanel(const GRect& a, const GRect& b)
{
    // The comparisons are strict, so rectangles that only share an edge do not overlap: 0..100 and
    // 100..200 are apart.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void SetMainChildMaximized(bool maximized)
{
    if (SkinForm* main = GetMainSkinForm())
        main->SetChildMaximized(maximized);
}

} // namespace

GcPictureFramePanel::GcPictureFramePanel(GcContainer* owner) : GcPanel(owner, nullptr) {}

GcPictureFramePanel::~GcPictureFramePanel() = default;

void GcPictureFramePanel::Paint(GCanvas& canvas)
{
    canvas.FillRect(GRect(0, 0, GetWidth(), GetHeight()), Config.framePanelColor);
}

void GcPictureFramePanel::Resized()
{
    GcPanel::Resized();
    for (TPicFrame* frame : frames)
        if (frame->IsMaximized())
            frame->SetSize(GetSize());
    // Tiled windows follow the panel (a docked pane opened beside them narrows it) until one of
    // them is moved, sized, opened or closed.
    if (tiledColumns <= 0 || tiledBounds.size() != frames.size())
        return;
    // One window that no longer has its recorded bounds is enough to leave the whole arrangement
    // alone.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const TPicFrame* frame = frames[i];
        const GRect& was = tiledBounds[i];
        if (frame->IsMaximized() || frame->Left() != was.left || frame->Top() != was.top ||
            frame->Left() + frame->Width() != was.right || frame->Top() + frame->Height() != was.bottom)
            return;
    }
    MatrixLayout(tiledColumns, tiledRows);
}

void GcPictureFramePanel::AddFrame(TPicFrame* frame)
{
    if (!frame || std::find(frames.begin(), frames.end(), frame) != frames.end())
        return;
    frames.push_back(frame);
    order.insert(order.begin(), frame);
    AddWinControl(frame);
    // Activation comes last, when the window is already in both lists and a child of the panel.
    ActivateFrame(frame);
}

TPicFrame* GcPictureFramePanel::FindFrame(const LW::Picture* picture) const
{
    for (TPicFrame* frame : frames)
        if (frame->GetPicture() == picture)
            return frame;
    return nullptr;
}

void GcPictureFramePanel::ActivateFrame(TPicFrame* frame)
{
    if (!frame || frame == active)
        return;
    Erase(order, frame);
    order.insert(order.begin(), frame);
    TPicFrame* old = active;
    // Set before either window is told, so a nested call for the same frame returns at once. The
    // old window is switched off before the new one is switched on, and the listener hears of it
    // last.
    active = frame;
    if (old)
        old->SetActive(false);
    frame->SetActive(true);
    if (activationListener)
        (*activationListener)(frame);
}

void GcPictureFramePanel::OnFrameMaximized(SkinForm*)
{
    SetMainChildMaximized(true);
    SetAllStates(SkinForm::StateMaximized);
}

void GcPictureFramePanel::OnFrameRestored(SkinForm*)
{
    SetMainChildMaximized(false);
    SetAllStates(SkinForm::StateNormal);
}

void GcPictureFramePanel::SetAllStates(std::uint8_t state)
{
    // A maximize or restore notification that arrives while the loop below runs must not start
    // another pass over the windows.
    if (inStateChange)
        return;
    inStateChange = true;
    // Runs over a copy, so a change to frames during the calls cannot invalidate the iteration.
    for (TPicFrame* frame : FrameVector(frames))
        frame->SetWindowState(state);
    inStateChange = false;
}

void GcPictureFramePanel::RemoveFrame(SkinForm* form)
{
    auto* frame = dynamic_cast<TPicFrame*>(form);
    // Forms of another kind and windows already removed are ignored, so a second call for the same
    // window does nothing.
    if (!frame || std::find(frames.begin(), frames.end(), frame) == frames.end())
        return;
    if (frames.size() < 2) {
        active = nullptr;
        SetMainChildMaximized(false);
    } else if (frame == active) {
        // The window that was active before it; a window that is not the active one leaves the
        // active window as it is.
        ActivateFrame(order[1]);
    }
    Erase(order, frame);
    Erase(frames, frame);
    RemoveWinControl(frame);
}

GSize GcPictureFramePanel::FitFrameSize(const TPicFrame* frame, const GSize& wanted) const
{
    if (!frame)
        return wanted;
    const GRect now = frame->GetBoundsRect();
    // The top left corner stays fixed; only the right and bottom edges move, first cut to the
    // panel.
    GRect room(now.left, now.top, now.left + wanted.cx, now.top + wanted.cy);
    if (room.right > GetWidth())
        room.right = GetWidth();
    if (room.bottom > GetHeight())
        room.bottom = GetHeight();
    if (!frame->IsVisible() || frame->IsMaximized())
        return room.Size();
    // Each neighbour the grown window would reach stops it at its near edge: a window to the right
    // limits the width, one below the height. The room only shrinks, so a window cleared once
    // stays clear.
    for (const TPicFrame* other : frames) {
        if (other == frame || !other->IsVisible() || other->IsMaximized())
            continue;
        const GRect place = other->GetBoundsRect();
        // A neighbour already overlapped sets no limit. Example: with this window at 0..300 across
        // and a neighbour in its rows starting at 400, a wanted width of 500 becomes 400.
        if (OverlapInFramePanel(place, now) || !OverlapInFramePanel(place, room))
            continue;
        if (place.left >= now.right)
            room.right = std::min(room.right, place.left);
        else if (place.top >= now.bottom)
            room.bottom = std::min(room.bottom, place.top);
    }
    return room.Size();
}

void GcPictureFramePanel::RestoreActive()
{
    if (active)
        OnFrameRestored(active);
}

bool GcPictureFramePanel::CloseActive()
{
    return active && active->CloseWindow();
}

bool GcPictureFramePanel::CloseAll()
{
    // Iterates a copy because RemoveFrame edits order. The first window that refuses ends the
    // loop, and those closed before it stay closed.
    for (TPicFrame* frame : FrameVector(order))
        if (!frame->CloseWindow())
            return false;
    return true;
}

bool GcPictureFramePanel::ArrangeArea(int& width, int& height)
{
    width = GetWidth();
    height = GetHeight();
    return !frames.empty() && width > 0 && height > 0;
}

void GcPictureFramePanel::Cascade()
{
    int w = 0, h = 0;
    if (!ArrangeArea(w, h))
        return;
    SetAllStates(SkinForm::StateNormal);
    const int n = GetFrameCount();
    // The total offset of the deepest step, at most nine steps. Windows are made smaller by it, so
    // the last one still ends at the panel's edge; an eleventh starts again at the corner.
    const int f = cascadeStep * (std::min(n, 10) - 1);
    int e = 0;
    for (TPicFrame* frame : frames) {
        frame->SetBounds(e, e, w - f, h - f);
        frame->BringToTop();
        frame->InvalidateWindow();
        e += cascadeStep;
        if (e > f)
            e = 0;
    }
}

void GcPictureFramePanel::TileGrid()
{
    int w = 0, h = 0;
    if (!ArrangeArea(w, h))
        return;
    const int n = GetFrameCount();
    int columns = 0, rows = 0;
    // Tries fewer and fewer rows, with columns rounded up, and keeps the last grid whose cells are
    // at least as wide as high. Four windows in 1000 x 600 give ratios 6.67, 2.5 and 1.67 for 4, 3
    // and 2 rows, then 0.42 for one row, so 2 x 2 is used.
    for (int r = n; r >= 1; --r) {
        const int c = (n + r - 1) / r;
        if (static_cast<double>(w) * r / (static_cast<double>(h) * c) >= 1.0) {
            columns = c;
            rows = r;
            continue;
        }
        // Even one window per row gives cells higher than wide, so that single column is taken.
        if (!rows) {
            columns = c;
            rows = r;
        }
        break;
    }
    MatrixLayout(columns, rows);
}

void GcPictureFramePanel::TileSideBySide()
{
    MatrixLayout(GetFrameCount(), 1);
}

void GcPictureFramePanel::TileOneBelowOther()
{
    MatrixLayout(1, GetFrameCount());
}

void GcPictureFramePanel::MatrixLayout(int columns, int rows)
{
    int w = 0, h = 0;
    // Also stops the zero counts the two simple tilings pass without windows, before the divisions
    // below.
    if (!ArrangeArea(w, h) || columns <= 0 || rows <= 0)
        return;
    SetAllStates(SkinForm::StateNormal);
    const int cw = w / columns;
    const int ch = h / rows;
    int k = 0;
    // Zero while the windows are being placed, so a Resized call in between does not compare
    // against half-filled bounds.
    tiledColumns = 0;
    tiledBounds.clear();
    for (TPicFrame* frame : frames) {
        // Fills row by row: with 3 columns, the window at k = 4 goes to row 1, column 1.
        const int i = k / columns;
        const int j = k % columns;
        ++k;
        frame->SetBounds(j * cw, i * ch, cw, ch);
        frame->InvalidateWindow();
        // Records the bounds read back from the window, not those requested, because Resized
        // compares with what the window reports.
        tiledBounds.emplace_back(frame->Left(), frame->Top(), frame->Left() + frame->Width(), frame->Top() + frame->Height());
    }
    tiledColumns = columns;
    tiledRows = rows;
}
