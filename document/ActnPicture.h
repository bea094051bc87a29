// The undoable commands on the whole picture: its size, turns and mirror images, cutting, the
// object lifted out of the selection and the merge of every object into the background.
#pragma once

#include <cstdint>

#include "document/Action.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GSize.h"

namespace LW {

class ActnScalePicture : public CompoundPictureAction {
public:
    ActnScalePicture(Picture* picture, const GSize& size, std::uint8_t option)
        : CompoundPictureAction(picture), size(size), option(option)
    {
    }
    GString GetName() const override;
    bool Build() override;

private:
    GSize size;
    std::uint8_t option;
};

// A new canvas size with the picture placed by the anchor (0 to 8) and the new parts filled.
class ActnResizePicture : public CompoundPictureAction {
public:
    ActnResizePicture(Picture* picture, const GSize& size, std::uint8_t anchor, const GColor& fill)
        : CompoundPictureAction(picture), size(size), anchor(anchor), fill(fill)
    {
    }
    GString GetName() const override;
    bool Build() override;

private:
    GSize size;
    std::uint8_t anchor;
    GColor fill;
};

class ActnCropPicture : public CompoundPictureAction {
public:
    ActnCropPicture(Picture* picture, const GRect& rect) : CompoundPictureAction(picture), rect(rect) {}
    GString GetName() const override;
    bool Build() override;

private:
    GRect rect;
};

// Free rotation by an angle in radians, optionally cropped to the largest upright rectangle.
class ActnRotatePicture : public CompoundPictureAction {
public:
    ActnRotatePicture(Picture* picture, std::uint8_t crop, std::uint8_t option, double angle)
        : CompoundPictureAction(picture), crop(crop), option(option), angle(angle)
    {
    }
    GString GetName() const override;
    bool Build() override;

private:
    std::uint8_t crop;
    std::uint8_t option;
    double angle;
};

// A quarter turn: direction 1 left, 0 right.
class ActnRotatePicture90 : public CompoundPictureAction {
public:
    ActnRotatePicture90(Picture* picture, std::uint8_t direction) : CompoundPictureAction(picture), direction(direction)
    {
    }
    GString GetName() const override;
    bool Build() override;

private:
    std::uint8_t direction;
};

class ActnRotatePicture180 : public CompoundPictureAction {
public:
    using CompoundPictureAction::CompoundPictureAction;
    GString GetName() const override;
    bool Build() override;
};

// Left to right when horizontal is not 0, else top to bottom.
class ActnFlipPicture : public CompoundPictureAction {
public:
    ActnFlipPicture(Picture* picture, std::uint8_t horizontal) : CompoundPictureAction(picture), horizontal(horizontal)
    {
    }
    GString GetName() const override;
    bool Build() override;

private:
    std::uint8_t horizontal;
};

// Cutting after the copy: an active object is removed; on the background the selected area (the
// whole background without a selection) is filled through the paint effect.
class ActnCut : public CompoundPictureAction {
public:
    using CompoundPictureAction::CompoundPictureAction;
    GString GetName() const override;
    bool Build() override;
};

// The selected part of the background becomes a new object above the layer at the index, and the
// selection is cleared. It bears the name of moving an object: the lifted selection is moved.
class ActnCreateObjectFromSelection : public CompoundPictureAction {
public:
    ActnCreateObjectFromSelection(Picture* picture, int index) : CompoundPictureAction(picture), index(index) {}
    GString GetName() const override;
    // False when nothing is selected or either step cannot be made.
    bool Build() override;

private:
    int index;
};

// Every object, visible or not, merged into the background from the bottom up, then removed from
// the top down.
class ActnMergeAllLayers : public CompoundPictureAction {
public:
    using CompoundPictureAction::CompoundPictureAction;
    GString GetName() const override;
    bool Build() override;
};

} // namespace LW
