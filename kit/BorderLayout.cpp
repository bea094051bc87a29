/*
 * Measures and places a container's visible children as two full-width bands with a row of three
 * between them. Measuring and placing both start from FindRegions, which sorts the children afresh
 * on each call, so nothing is cached and a child shown, hidden or moved to another region counts
 * at the next call. The child pointers are only borrowed from the container.
 */
#include "kit/BorderLayout.h"

#include "kit/GcContainer.h"

#include <algorithm>

BorderLayout::Regions BorderLayout::FindRegions(GcContainer& container)
{
    Regions regions;
    for (GcComponent* child : container.GetChildren()) {
        if (!child || !child->IsVisible())
            continue;
        switch (child->GetLayoutRegion()) {
        case GcComponent::RegionWest:
            regions.west = child;
            break;
        case GcComponent::RegionNorth:
            regions.north = child;
            break;
        case GcComponent::RegionEast:
            regions.east = child;
            break;
        case GcComponent::RegionSouth:
            regions.south = child;
            break;
        case GcComponent::RegionCenter:
            regions.center = child;
            break;
        default:
            break;
        }
    }
    return regions;
}

namespace {

// An empty region measures 0 x 0, so the sums and maxima in GetPreferredSize need no null checks.
GSize PreferredOf(GcComponent* child)
{
    return child ? child->GetPreferredSize() : GSize(0, 0);
}

} // namespace

GSize BorderLayout::GetPreferredSize(GcContainer& container)
{
    const Regions r = FindRegions(container);
    const GSize n = PreferredOf(r.north);
    const GSize s = PreferredOf(r.south);
    const GSize w = PreferredOf(r.west);
    const GSize e = PreferredOf(r.east);
    const GSize c = PreferredOf(r.center);
    // With north 100 x 20, south 80 x 10, west 30 x 50, centre 60 x 40 and east 20 x 10, the width
    // is max(100, 80, 110) = 110 and the height 20 + 10 + 50 = 80.
    const int width = std::max({n.cx, s.cx, w.cx + c.cx + e.cx});
    const int height = n.cy + s.cy + std::max({w.cy, c.cy, e.cy});
    return GSize(width, height);
}

// Works out the height left for the middle row first, since west and east may derive their widths
// from it.
int BorderLayout::GetWidthForHeight(GcContainer& container, int height)
{
    const Regions r = FindRegions(container);
    int h = height;
    int dependentBands = 0;
    for (GcComponent* band : {r.north, r.south}) {
        if (!band)
            continue;
        if (band->HasHeightForWidth())
            ++dependentBands;
        else
            h -= band->GetPreferredSize().cy;
    }
    // Bands whose height depends on the width get a share of the height: a quarter for one, a
    // fifth each for two.
    if (dependentBands == 1)
        h = 3 * (h / 4) + h % 4;
    else if (dependentBands == 2)
        h = 3 * (h / 5) + h % 5;

    // The centre counts with its minimum width, not its preferred one as in GetPreferredSize.
    int width = r.center ? r.center->GetSizeConstraints().minWidth : 0;
    for (GcComponent* side : {r.west, r.east}) {
        if (!side)
            continue;
        width += side->HasHeightForWidth() ? side->GetWidthForHeight(h) : side->GetPreferredSize().cx;
    }
    if (r.north)
        width = std::max(width, r.north->GetSizeConstraints().minWidth);
    if (r.south)
        width = std::max(width, r.south->GetSizeConstraints().minWidth);
    return width;
}

int BorderLayout::GetHeightForWidth(GcContainer& container, int width)
{
    // The regions' heights do not follow the width here: north and south keep their preferred
    // heights and the middle band is as high as its tallest member, so the preferred height is the
    // answer for any width.
    (void)width;
    return GetPreferredSize(container).cy;
}

void BorderLayout::DoLayout(GcContainer& container)
{
    const Regions r = FindRegions(container);
    const int W = container.GetWidth();
    const int H = container.GetHeight();

    int top = 0;
    if (r.north) {
        const int h = r.north->GetPreferredSize().cy;
        r.north->SetBounds(0, 0, W, h);
        top = h;
    }
    int bottom = H;
    if (r.south) {
        const int h = r.south->GetPreferredSize().cy;
        bottom = H - h;
        r.south->SetBounds(0, bottom, W, h);
    }
    // North and south keep their preferred heights even when they do not fit: at height 25 with
    // bands of 20 and 10, bottom is 15, top is 20, and the middle row gets 0 instead of -5.
    const int middle = std::max(0, bottom - top);

    int left = 0;
    if (r.west) {
        const int w = r.west->GetPreferredSize().cx;
        r.west->SetBounds(0, top, w, middle);
        left = w;
    }
    int right = W;
    if (r.east) {
        const int w = r.east->GetPreferredSize().cx;
        right = W - w;
        r.east->SetBounds(right, top, w, middle);
    }
    // The centre comes last because left and right are final only once west and east are placed.
    if (r.center)
        r.center->SetBounds(left, top, std::max(0, right - left), middle);
}
