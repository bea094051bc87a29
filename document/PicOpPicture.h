// The whole-picture operations: scaling, canvas size, cropping, free rotation and the fill tool,
// undone from a backup of the whole picture; and the turns, flips, layer order and object moves,
// undone by calculation.
#pragma once

#include <cstdint>

#include "document/MagicWandTolerance.h"
#include "document/PicOpFamilies.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GSize.h"

namespace LW {

class PicOpScalePicture : public BackupAllPicOp {
public:
    PicOpScalePicture(Picture* picture, const GSize& size, std::uint8_t option)
        : BackupAllPicOp(picture), size(size), option(option)
    {
    }
    bool Execute() override;

private:
    GSize size;
    std::uint8_t option;
};

class PicOpResizePicture : public BackupAllPicOp {
public:
    PicOpResizePicture(Picture* picture, const GSize& size, std::uint8_t anchor, const GColor& fill)
        : BackupAllPicOp(picture), size(size), anchor(anchor), fill(fill)
    {
    }
    bool Execute() override;

private:
    GSize size;
    std::uint8_t anchor;
    GColor fill;
};

class PicOpCropPicture : public BackupAllPicOp {
public:
    PicOpCropPicture(Picture* picture, const GRect& rect) : BackupAllPicOp(picture), rect(rect) {}
    bool Execute() override;

private:
    GRect rect;
};

// Free rotation (crop and option bytes as Picture::RotateDirect takes them).
class PicOpRotatePicture : public BackupAllPicOp {
public:
    PicOpRotatePicture(Picture* picture, std::uint8_t crop, std::uint8_t option, double angle)
        : BackupAllPicOp(picture), crop(crop), option(option), angle(angle)
    {
    }
    bool Execute() override;

private:
    std::uint8_t crop;
    std::uint8_t option;
    double angle;
};

// The fill tool. It is backed up as the whole picture but does not change its size.
class PicOpFloodFill : public BackupAllPicOp {
public:
    PicOpFloodFill(Picture* picture, std::uint8_t enabled, int layerIndex, const GPoint& seed,
                   const MagicWandTolerance& tolerance, std::uint8_t blendMode, int transparency)
        : BackupAllPicOp(picture), enabled(enabled), layerIndex(layerIndex), seed(seed), tolerance(tolerance),
          blendMode(blendMode), transparency(transparency)
    {
    }
    bool SizeMayChange() const override { return false; }
    bool Execute() override;

private:
    std::uint8_t enabled;
    int layerIndex;
    GPoint seed;
    MagicWandTolerance tolerance;
    std::uint8_t blendMode;
    int transparency;
};

// The whole picture's region, for the turns and flips.
class WholePicturePicOp : public CalcReversePicOp {
public:
    using CalcReversePicOp::CalcReversePicOp;
    OperationTarget GetTarget() const override { return TargetPicture; }
    ClipRect GetRect() const override;
};

// A quarter turn: direction 1 turns left (counter-clockwise) and is undone by a right turn,
// direction 0 the other way round.
class PicOpRotatePicture90 : public WholePicturePicOp {
public:
    PicOpRotatePicture90(Picture* picture, std::uint8_t direction) : WholePicturePicOp(picture), direction(direction) {}
    bool SizeMayChange() const override { return true; }
    bool Execute(bool reverse) override;

private:
    std::uint8_t direction;
};

// The half turn, its own inverse.
class PicOpRotatePicture180 : public WholePicturePicOp {
public:
    using WholePicturePicOp::WholePicturePicOp;
    bool Execute(bool reverse) override;
};

// A mirror image, left to right when horizontal is not 0, else top to bottom; its own inverse.
class PicOpFlipPicture : public WholePicturePicOp {
public:
    PicOpFlipPicture(Picture* picture, std::uint8_t horizontal) : WholePicturePicOp(picture), horizontal(horizontal) {}
    bool Execute(bool reverse) override;

private:
    std::uint8_t horizontal;
};

// Moves the object at from so that it ends at index to; undone by the move from to back to from.
// Its region covers every layer whose place in the stack changes.
class PicOpChangeLayerOrder : public CalcReversePicOp {
public:
    PicOpChangeLayerOrder(Picture* picture, int from, int to) : CalcReversePicOp(picture), from(from), to(to) {}
    OperationTarget GetTarget() const override { return TargetPicture; }
    ClipRect GetRect() const override;
    bool Execute(bool reverse) override;

private:
    int from;
    int to;
};

// Places an object at to (or back at from), with its quad when moveQuad is not 0.
class PicOpMoveObject : public CalcReversePicOp {
public:
    PicOpMoveObject(Picture* picture, int layerIndex, std::uint8_t moveQuad, const GPoint& from, const GPoint& to)
        : CalcReversePicOp(picture), layerIndex(layerIndex), moveQuad(moveQuad), from(from), to(to)
    {
    }
    OperationTarget GetTarget() const override { return TargetLayer; }
    int GetLayerIndex() const override { return layerIndex; }
    // Both places of the object; empty without the object.
    ClipRect GetRect() const override;
    bool Execute(bool reverse) override;

private:
    int layerIndex;
    std::uint8_t moveQuad;
    GPoint from;
    GPoint to;
};

} // namespace LW
