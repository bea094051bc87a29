// OperationTargetRects: which rectangle of the picture an action changed, per kind of target, so
// that the main window repaints only what changed.
#pragma once

#include <cstdint>

#include "document/ClipRect.h"
#include "libs/GCL/GMap.h"

namespace LW {

// What a changed rectangle refers to (picture coordinates).
enum OperationTarget : std::uint8_t {
    TargetPicture = 0,    // the whole picture: all layers
    TargetLayer = 1,      // one layer
    TargetSelection = 2,  // the selection outline
    TargetOverlay = 3,    // drawn over the picture only (a frame, a reference point)
};

// Looking up a missing target (operator[]) inserts an empty rectangle for it.
class OperationTargetRects : public GMap<OperationTarget, ClipRect> {
public:
    bool Has(OperationTarget t) const { return find(t) != end(); }
    // Unites the rectangle into the entry of the target (inserting it when missing).
    void Unite(OperationTarget t, const ClipRect& r) { (*this)[t].Unite(r); }
    // The merge a compound action applies to one child's record: targets 0, 1 and 2 unite into
    // the same target, target 3 into target 0.
    void MergeChild(const OperationTargetRects& child);
};

}  // namespace LW
