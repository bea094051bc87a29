// The undoable selection commands: each runs one selection operation, undone from the backup of
// the part of the mask it changes.
#pragma once

#include <cstdint>

#include "document/Action.h"
#include "document/MagicWandTolerance.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GVector.h"

namespace LW {

class ActnAllSelection : public CompoundPictureAction {
public:
    using CompoundPictureAction::CompoundPictureAction;
    GString GetName() const override;
    bool Build() override;
};

class ActnClearSelection : public CompoundPictureAction {
public:
    using CompoundPictureAction::CompoundPictureAction;
    GString GetName() const override;
    bool Build() override;
};

class ActnInvertSelection : public CompoundPictureAction {
public:
    using CompoundPictureAction::CompoundPictureAction;
    GString GetName() const override;
    bool Build() override;
};

// Softens the mask's edges by the radius.
class ActnVignetteSelection : public CompoundPictureAction {
public:
    ActnVignetteSelection(Picture* picture, int radius) : CompoundPictureAction(picture), radius(radius) {}
    GString GetName() const override;
    bool Build() override;

private:
    int radius;
};

// Grows the selected area (a negative amount shrinks it; the name says which).
class ActnGrowSelection : public CompoundPictureAction {
public:
    ActnGrowSelection(Picture* picture, int amount) : CompoundPictureAction(picture), amount(amount) {}
    GString GetName() const override;
    bool Build() override;

private:
    int amount;
};

class ActnLoadSelection : public CompoundPictureAction {
public:
    ActnLoadSelection(Picture* picture, const GString& fileName)
        : CompoundPictureAction(picture), fileName(fileName)
    {
    }
    GString GetName() const override;
    bool Build() override;

private:
    GFileName fileName;
};

// A rectangle combined with the selection (mode 0 new, 1 add, 2 subtract), optionally feathered.
class ActnSelectionRectangle : public CompoundPictureAction {
public:
    ActnSelectionRectangle(Picture* picture, std::uint8_t mode, const GRect& rect, int feather)
        : CompoundPictureAction(picture), mode(mode), rect(rect), feather(feather)
    {
    }
    GString GetName() const override;
    bool Build() override;

protected:
    std::uint8_t mode;
    GRect rect;
    int feather;
};

// The ellipse inscribed in the rectangle.
class ActnSelectionEllipse : public ActnSelectionRectangle {
public:
    using ActnSelectionRectangle::ActnSelectionRectangle;
    GString GetName() const override;
    bool Build() override;
};

// The lasso's polygon. The point list is borrowed and read while the command is recorded.
class ActnSelectionPolygon : public CompoundPictureAction {
public:
    ActnSelectionPolygon(Picture* picture, std::uint8_t mode, const GVector<GPoint>* points)
        : CompoundPictureAction(picture), mode(mode), points(points)
    {
    }
    GString GetName() const override;
    bool Build() override;

private:
    std::uint8_t mode;
    const GVector<GPoint>* points;
};

// The magic wand: the colour region around the seed combined with the selection.
class ActnSelectionFloodFill : public CompoundPictureAction {
public:
    ActnSelectionFloodFill(Picture* picture, std::uint8_t mode, const GPoint& seed, const MagicWandTolerance& tolerance)
        : CompoundPictureAction(picture), mode(mode), seed(seed), tolerance(tolerance)
    {
    }
    GString GetName() const override;
    bool Build() override;

private:
    std::uint8_t mode;
    GPoint seed;
    MagicWandTolerance tolerance;
};

} // namespace LW
