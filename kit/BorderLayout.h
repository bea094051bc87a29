// BorderLayout: five regions by the children's layout regions (0 west, 1 north, 2 east, 3 south,
// 4 centre; other values are ignored). Of several visible children in one region only the last in
// child order counts; invisible children never count. North and south span the whole width at
// their preferred heights, west and east take their preferred widths in the middle band, and the
// centre gets the rest. Negative free space gives zero-sized middle regions.
#pragma once

#include "kit/GLayoutManager.h"

class GcComponent;

class BorderLayout : public GLayoutManager {
public:
    BorderLayout() = default;

    // width = max(N, S, W + C + E), height = N + S + max(W, C, E) of the counted children's
    // preferred sizes.
    GSize GetPreferredSize(GcContainer& container) override;
    int GetWidthForHeight(GcContainer& container, int height) override;
    // The preferred height (the layout has no width-dependent height of its own).
    int GetHeightForWidth(GcContainer& container, int width) override;
    void DoLayout(GcContainer& container) override;

    // The counted child of each region, null when the region is empty.
    struct Regions {
        GcComponent* west = nullptr;
        GcComponent* north = nullptr;
        GcComponent* east = nullptr;
        GcComponent* south = nullptr;
        GcComponent* center = nullptr;
    };
    static Regions FindRegions(GcContainer& container);
};
