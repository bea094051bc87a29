// The selection operations: each changes the picture's selection and is undone from a backup of
// the selection's bounds and of the region of its mask it reports (picture coordinates).
#pragma once

#include <cstdint>

#include "document/MagicWandTolerance.h"
#include "document/PicOpFamilies.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GVector.h"

class BrushStroke;

namespace LW {

class BrushBase;

// The picture's bounds as the region: the operations that may change any sample.
class WholeSelectionPicOp : public BackupSelectionPicOp {
public:
    using BackupSelectionPicOp::BackupSelectionPicOp;
    ClipRect GetOpRect() const override;
};

class PicOpAllSelection : public WholeSelectionPicOp {
public:
    using WholeSelectionPicOp::WholeSelectionPicOp;
    bool Execute() override;
};

class PicOpClearSelection : public WholeSelectionPicOp {
public:
    using WholeSelectionPicOp::WholeSelectionPicOp;
    bool Execute() override;
};

class PicOpInvertSelection : public WholeSelectionPicOp {
public:
    using WholeSelectionPicOp::WholeSelectionPicOp;
    bool Execute() override;
};

// Softens the mask's edges by the radius.
class PicOpVignetteSelection : public WholeSelectionPicOp {
public:
    PicOpVignetteSelection(Picture* picture, int radius) : WholeSelectionPicOp(picture), radius(radius) {}
    bool Execute() override;

private:
    int radius;
};

// Grows the selected area by the amount (a negative amount shrinks it).
class PicOpGrowSelection : public WholeSelectionPicOp {
public:
    PicOpGrowSelection(Picture* picture, int amount) : WholeSelectionPicOp(picture), amount(amount) {}
    bool Execute() override;

private:
    int amount;
};

// Reads a mask file into the selection through the installed mask loader.
class PicOpLoadSelection : public WholeSelectionPicOp {
public:
    PicOpLoadSelection(Picture* picture, const GFileName& fileName) : WholeSelectionPicOp(picture), fileName(fileName) {}
    bool Execute() override;

private:
    GFileName fileName;
};

// A rectangle combined with the selection (mode 0 new, 1 add, 2 subtract), optionally feathered.
// A new selection may change any sample; adding or subtracting changes only the rectangle grown
// by the feather and two pixels, within the picture.
class PicOpSelectionRectangle : public BackupSelectionPicOp {
public:
    PicOpSelectionRectangle(Picture* picture, std::uint8_t mode, const GRect& rect, int feather)
        : BackupSelectionPicOp(picture), mode(mode), rect(rect), feather(feather)
    {
    }
    ClipRect GetOpRect() const override;
    bool Execute() override;

protected:
    std::uint8_t mode;
    GRect rect;
    int feather;
};

// The ellipse inscribed in the rectangle, otherwise as the rectangle.
class PicOpSelectionEllipse : public PicOpSelectionRectangle {
public:
    using PicOpSelectionRectangle::PicOpSelectionRectangle;
    bool Execute() override;
};

// The polygon of the lasso. The point list is borrowed: it is read only by the first Execute, so
// its owner may free it once the command that made the operation has returned.
class PicOpSelectionPolygon : public WholeSelectionPicOp {
public:
    PicOpSelectionPolygon(Picture* picture, std::uint8_t mode, const GVector<GPoint>* points)
        : WholeSelectionPicOp(picture), mode(mode), points(points)
    {
    }
    bool Execute() override;

private:
    std::uint8_t mode;
    const GVector<GPoint>* points;
};

// The magic wand: the colour region around the seed on the background, whatever layer is active.
class PicOpSelectionFloodFill : public WholeSelectionPicOp {
public:
    PicOpSelectionFloodFill(Picture* picture, std::uint8_t mode, const GPoint& seed, const MagicWandTolerance& tolerance)
        : WholeSelectionPicOp(picture), mode(mode), seed(seed), tolerance(tolerance)
    {
    }
    bool Execute() override;

private:
    std::uint8_t mode;
    GPoint seed;
    MagicWandTolerance tolerance;
};

// The selection becomes an object's alpha channel at its place.
class PicOpSelectionFromLayer : public WholeSelectionPicOp {
public:
    PicOpSelectionFromLayer(Picture* picture, int layerIndex) : WholeSelectionPicOp(picture), layerIndex(layerIndex) {}
    bool Execute() override;

private:
    int layerIndex;
};

// A stroke of the selection brush, already painted into the mask while it was drawn; the
// operation records it. Its region is fixed when it is made: the bounds of the stroke under the
// brush, united with the snapshot's bounds when the picture holds a selection snapshot (a stroke
// in "new" mode cleared the whole selection when it began), within the picture. The first backup
// then reads the snapshot, so undo brings back the selection from before the stroke. The stroke
// and the brush are read only here: the operation keeps neither.
class PicOpPaintSelection : public BackupSelectionPicOp {
public:
    // Without a brush the stroke adds nothing to the region.
    PicOpPaintSelection(Picture* picture, int layerIndex, const BrushStroke& stroke, BrushBase* brush,
                        std::uint8_t unused);
    ClipRect GetOpRect() const override { return region; }
    bool FirstBackupFromSnapshot() const override;
    // The mask was painted already: the selection's bounds are brought up to date.
    bool Execute() override;

private:
    ClipRect region;
};

} // namespace LW
