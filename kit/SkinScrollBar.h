// The scroll bars a skinned form draws in its own frame, one per axis. A bar knows its content size
// (range) and scroll offset (position, negative while content smaller than the view is centred);
// the form decides whether it is shown and lays it out along its axis (ScrollBarLayout) from the
// form skin's metrics.
#pragma once

#include "libs/GCL/GRect.h"

#include <memory>

class SkinForm;
class TBitmap;

// Coordinates along the bar's axis in window coordinates, recomputed on every layout.
struct ScrollBarLayout {
    int barStart = 0;
    int trackBackgroundStart = 0;
    int firstArrow = 0;
    int firstArrowEnd = 0;
    int trackStart = 0;
    int thumbStart = 0;
    int thumbMiddleStart = 0;
    int centreGripStart = 0;
    int centreGripEnd = 0;
    int farThumbEndStart = 0;
    int thumbEnd = 0;
    int trackEnd = 0;
    int secondArrow = 0;
    int secondArrowEnd = 0;
    int secondEndPieceStart = 0;
    int barEnd = 0;
    // The bar in window coordinates.
    GRect rect;
    // The thumb start while the thumb is dragged.
    int dragThumbStart = 0;
    int thumbLength = 0;
    // The length added to reach the smallest thumb (the track used for positions shrinks by it).
    int thumbShortfall = 0;
};

class SkinScrollBar {
public:
    // horizontal: the bar along the bottom; otherwise the one along the right side.
    SkinScrollBar(SkinForm* form, bool horizontal);
    SkinScrollBar(const SkinScrollBar&) = delete;
    SkinScrollBar& operator=(const SkinScrollBar&) = delete;
    ~SkinScrollBar();

    // A disabled bar given true becomes enabled and shown; an enabled, shown bar given false
    // becomes disabled and hidden; then the form's geometry is set again. Otherwise nothing (a bar
    // enabled but hidden because the content fits stays enabled).
    void SetEnabled(bool enabled);
    // Enabled bars only: keeps the range and sets the form's geometry with this position and the
    // other bar's current one.
    void SetRange(int range, int position);

    bool IsHorizontal() const { return m_horizontal; }
    bool IsShown() const { return m_shown; }
    bool IsEnabled() const { return m_enabled; }
    int GetRange() const { return m_range; }
    int GetPosition() const { return m_position; }
    const ScrollBarLayout& GetLayout() const { return m_layout; }

private:
    friend class SkinForm;

    SkinForm* m_form;
    bool m_horizontal;
    bool m_shown = false;
    bool m_enabled = false;
    int m_range = 0;
    int m_position = 0;
    ScrollBarLayout m_layout;
    std::unique_ptr<TBitmap> m_bitmap;
};
