/*
 * Turns each selection command into one picture operation and one action name. The constructors
 * store just the parameters; Build creates the operation from them, passes it to AddPicOp and
 * returns that call's result as its own. GetName loads the name by its string number and does not
 * depend on Build having run.
 */
#include "document/ActnSelection.h"

#include "document/ActionName.h"
#include "document/PicOpSelection.h"

namespace LW {

GString ActnAllSelection::GetName() const { return LoadActionName(50347); }
bool ActnAllSelection::Build() { return AddPicOp(new PicOpAllSelection(picture)); }

GString ActnClearSelection::GetName() const { return LoadActionName(49261); }
bool ActnClearSelection::Build() { return AddPicOp(new PicOpClearSelection(picture)); }

GString ActnInvertSelection::GetName() const { return LoadActionName(49262); }
bool ActnInvertSelection::Build() { return AddPicOp(new PicOpInvertSelection(picture)); }

GString ActnVignetteSelection::GetName() const { return LoadActionName(50159); }
bool ActnVignetteSelection::Build() { return AddPicOp(new PicOpVignetteSelection(picture, radius)); }

// Zero falls on the shrink side: an amount of 3 loads 49263, while 0 and -3 load 49264.
GString ActnGrowSelection::GetName() const { return LoadActionName(amount > 0 ? 49263 : 49264); }
bool ActnGrowSelection::Build() { return AddPicOp(new PicOpGrowSelection(picture, amount)); }

GString ActnLoadSelection::GetName() const { return LoadActionName(49730); }
bool ActnLoadSelection::Build() { return AddPicOp(new PicOpLoadSelection(picture, fileName)); }

GString ActnSelectionRectangle::GetName() const { return LoadActionName(49940); }
bool ActnSelectionRectangle::Build() { return AddPicOp(new PicOpSelectionRectangle(picture, mode, rect, feather)); }

GString ActnSelectionEllipse::GetName() const { return LoadActionName(49971); }
bool ActnSelectionEllipse::Build() { return AddPicOp(new PicOpSelectionEllipse(picture, mode, rect, feather)); }

GString ActnSelectionPolygon::GetName() const { return LoadActionName(49669); }
// Passes on the borrowed pointer, so the caller's point list must still exist when Build runs, not
// just during construction.
bool ActnSelectionPolygon::Build() { return AddPicOp(new PicOpSelectionPolygon(picture, mode, points)); }

GString ActnSelectionFloodFill::GetName() const { return LoadActionName(50201); }
bool ActnSelectionFloodFill::Build() { return AddPicOp(new PicOpSelectionFloodFill(picture, mode, seed, tolerance)); }

} // namespace LW
