// GcToolBar: a row or a column of components (mostly buttons) painted from a skin. It has no
// layout manager: it puts its children one behind the other with a divider between neighbours,
// and paints its background from the skin's pictures: a gradient strip repeated along the bar, an
// end piece at each end and the dividers.
//
// It is a column when its layout parent sits in the west or east region of its own layout parent,
// a row otherwise. Skin parts, by orientation (snippets, and integer values):
//   row:    "LeftEnd", "RightEnd", "HorzDivider", "HorzGradient"; "Height"
//   column: "TopEnd", "BottomEnd", "VertDivider", "VertGradient"; "Width", "ButtonOffsetX"
// A picture's length is its width in a row and its height in a column. A missing picture (skin
// files are edited by users) counts with length 0 and is not drawn.
#pragma once

#include "kit/GcContainer.h"

class GBitmap;
class GSkin;

class GcToolBar : public GcContainer {
public:
    // The skin stays the caller's (it is never deleted by the bar); null draws nothing.
    GcToolBar(GcContainer* owner, GSkin* skin);
    ~GcToolBar() override;

    // Row: width = both ends + 4 + the children's widths + (n - 1) dividers (n > 0), height =
    // "Height". Column: the same along y, width = "Width". Every layout child counts, shown or not.
    GSize GetPreferredSize() override;
    // Row: x starts after the start end + 2; each child moves to (x, (Height - its height) / 2)
    // and x advances by its width and a divider. Column: each child moves to ("ButtonOffsetX", y).
    void DoLayout() override;
    // Over the background: the gradient strip at every position along the bar, the start end, a
    // divider in front of every child but the first (in a row not for children with the
    // no-divider flag), and the far end.
    void Paint(GCanvas& canvas) override;

    bool IsHorizontal() const;
    GSkin* GetSkin() const { return m_skin; }

private:
    // The orientation's snippet (null when missing) and its length.
    GBitmap* Piece(const char* name) const;
    int Length(const GBitmap* piece, bool horizontal) const;

    GSkin* m_skin;
};
