// LayersChanges: what an action changed in which layer (index 0 the background, -1 for a change
// that belongs to no single layer): the changed rectangle and whether pixels changed.
#pragma once

#include "document/ClipRect.h"
#include "libs/GCL/GMap.h"

namespace LW {

struct LayerChanges {
    ClipRect rect;
    bool pixelsChanged = false;

    LayerChanges() = default;
    LayerChanges(const ClipRect& r, bool pixels) : rect(r), pixelsChanged(pixels) {}
    bool operator==(const LayerChanges&) const = default;
};

// Looking up a missing index (operator[]) inserts (empty rect, false).
class LayersChanges : public GMap<int, LayerChanges> {
public:
    bool Has(int index) const { return find(index) != end(); }
    // Unites rectangle and ORs the flag into the entry of the index; a missing entry is inserted
    // as given.
    void Unite(int index, const LayerChanges& c);
    // The merge a compound action applies to one child's record.
    void MergeChild(const LayersChanges& child);
    // True when any entry has its pixels changed.
    bool AnyPixelsChanged() const;
};

}  // namespace LW
