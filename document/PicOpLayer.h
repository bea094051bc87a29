// The operations on one layer: its properties, changed and changed back by calculation; its
// pixels, undone from a backup of the region they change; and the brush segment, run only
// directly while the user paints.
#pragma once

#include <cstdint>
#include <memory>

#include "document/DeformQuad.h"
#include "document/Gradient.h"
#include "document/PicOpFamilies.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GRect.h"

namespace LW {

class BrushBase;
class WarpWindow;

// --- properties (the region: the layer's effect rectangle unless said otherwise)

class PicOpChangeLayerMixOp : public CalcReverseLayerPicOp {
public:
    PicOpChangeLayerMixOp(Picture* picture, int layerIndex, std::uint8_t oldValue, std::uint8_t newValue)
        : CalcReverseLayerPicOp(picture, layerIndex), oldValue(oldValue), newValue(newValue)
    {
    }
    ClipRect GetOpRect() const override;
    bool Execute(bool reverse) override;

private:
    std::uint8_t oldValue;
    std::uint8_t newValue;
};

class PicOpChangeLayerMixTransp : public CalcReverseLayerPicOp {
public:
    PicOpChangeLayerMixTransp(Picture* picture, int layerIndex, int oldValue, int newValue)
        : CalcReverseLayerPicOp(picture, layerIndex), oldValue(oldValue), newValue(newValue)
    {
    }
    ClipRect GetOpRect() const override;
    bool Execute(bool reverse) override;

private:
    int oldValue;
    int newValue;
};

class PicOpChangeFxMixOp : public CalcReverseLayerPicOp {
public:
    PicOpChangeFxMixOp(Picture* picture, int layerIndex, std::uint8_t oldValue, std::uint8_t newValue)
        : CalcReverseLayerPicOp(picture, layerIndex), oldValue(oldValue), newValue(newValue)
    {
    }
    ClipRect GetOpRect() const override;
    bool Execute(bool reverse) override;

private:
    std::uint8_t oldValue;
    std::uint8_t newValue;
};

class PicOpChangeFxMixTransp : public CalcReverseLayerPicOp {
public:
    PicOpChangeFxMixTransp(Picture* picture, int layerIndex, int oldValue, int newValue)
        : CalcReverseLayerPicOp(picture, layerIndex), oldValue(oldValue), newValue(newValue)
    {
    }
    ClipRect GetOpRect() const override;
    bool Execute(bool reverse) override;

private:
    int oldValue;
    int newValue;
};

class PicOpChangeFxParams : public CalcReverseLayerPicOp {
public:
    PicOpChangeFxParams(Picture* picture, int layerIndex, const GParamSet& oldValue, const GParamSet& newValue)
        : CalcReverseLayerPicOp(picture, layerIndex), oldValue(oldValue), newValue(newValue)
    {
    }
    ClipRect GetOpRect() const override;
    bool Execute(bool reverse) override;

private:
    GParamSet oldValue;
    GParamSet newValue;
};

// The quad alone (nothing is rendered; the region is empty).
class PicOpChangeLayerDeformation : public CalcReverseLayerPicOp {
public:
    PicOpChangeLayerDeformation(Picture* picture, int layerIndex, const DeformQuad& oldValue,
                                const DeformQuad& newValue)
        : CalcReverseLayerPicOp(picture, layerIndex), oldValue(oldValue), newValue(newValue)
    {
    }
    ClipRect GetOpRect() const override { return ClipRect(); }
    bool Execute(bool reverse) override;

private:
    DeformQuad oldValue;
    DeformQuad newValue;
};

// Switches the effect's paint mode to value, and back to its negation.
class PicOpChangeFxPaintMode : public CalcReverseLayerPicOp {
public:
    PicOpChangeFxPaintMode(Picture* picture, int layerIndex, bool value)
        : CalcReverseLayerPicOp(picture, layerIndex), value(value)
    {
    }
    // The layer's paint-mode rectangle.
    ClipRect GetOpRect() const override;
    bool Execute(bool reverse) override;

private:
    bool value;
};

// Renders an object through a quad (render flag: the quick nearest-pixel rendering).
class PicOpObjectDeformation : public CalcReverseLayerPicOp {
public:
    PicOpObjectDeformation(Picture* picture, int layerIndex, std::uint8_t renderFlag, const DeformQuad& from,
                           const DeformQuad& to)
        : CalcReverseLayerPicOp(picture, layerIndex), renderFlag(renderFlag), from(from), to(to)
    {
    }
    // (0, 0) to the larger of the two quads' bound sizes.
    ClipRect GetOpRect() const override;
    bool Execute(bool reverse) override;

private:
    std::uint8_t renderFlag;
    DeformQuad from;
    DeformQuad to;
};

// --- pixels (undone from a backup of the region)

// Grows an object by a soft border (the object becomes larger, so it is backed up whole).
class PicOpVignetteObject : public BackupLayerPicOp {
public:
    PicOpVignetteObject(Picture* picture, int layerIndex, int value);
    bool SizeMayChange() const override { return true; }
    // The object's size when the operation was made, grown by the border on both sides.
    ClipRect GetOpRect() const override;
    bool Execute() override;

private:
    int value;
    GSize objectSize;
};

// A filter plug-in on a rectangle of the layer (layer coordinates).
class PicOpApplyPSPlugin : public BackupLayerPicOp {
public:
    PicOpApplyPSPlugin(Picture* picture, int layerIndex, const GRect& rect, int pluginId)
        : BackupLayerPicOp(picture, layerIndex), rect(rect), pluginId(pluginId)
    {
    }
    ClipRect GetOpRect() const override { return rect; }
    bool Execute() override;

private:
    GRect rect;
    int pluginId;
};

// Fills a rectangle of the layer with a colour through the paint effect (the selection limits
// it on the background). A layer that carries an effect already is left alone (true).
class PicOpFillLayer : public BackupLayerPicOp {
public:
    PicOpFillLayer(Picture* picture, int layerIndex, const GRect& rect, const GColor& colour)
        : BackupLayerPicOp(picture, layerIndex), rect(rect), colour(colour)
    {
    }
    ClipRect GetOpRect() const override { return rect; }
    bool Execute() override;

private:
    GRect rect;
    GColor colour;
};

// The warp window's mesh rendered into the layer. The window is borrowed: it is read only by the
// first Execute, so it may be destroyed once the command that made the operation has returned.
class PicOpWarp : public BackupLayerPicOp {
public:
    PicOpWarp(Picture* picture, int layerIndex, WarpWindow* window)
        : BackupLayerPicOp(picture, layerIndex), window(window)
    {
    }
    // The whole layer.
    ClipRect GetOpRect() const override;
    bool Execute() override;

private:
    WarpWindow* window;
};

// The contrast stretch of the layer's pixels within the rectangle (layer coordinates).
class PicOpAutoContrast : public BackupLayerPicOp {
public:
    PicOpAutoContrast(Picture* picture, int layerIndex, const GRect& rect)
        : BackupLayerPicOp(picture, layerIndex), rect(rect)
    {
    }
    bool UsesARGBWriter() const override { return false; }
    ClipRect GetOpRect() const override { return rect; }
    bool Execute() override;

protected:
    GRect rect;
};

// The per-channel level stretch within the rectangle.
class PicOpAutoColor : public PicOpAutoContrast {
public:
    using PicOpAutoContrast::PicOpAutoContrast;
    bool Execute() override;
};

// Draws the source layer onto the target layer with the source's blend mode and transparency.
// The region is the source's rectangle when the operation was made, in the target's coordinates
// and within its map.
class PicOpMergeLayer : public BackupLayerPicOp {
public:
    PicOpMergeLayer(Picture* picture, int targetIndex, int sourceIndex);
    ClipRect GetOpRect() const override;
    bool Execute() override;

private:
    int sourceIndex;
    GRect sourceRect;
};

// A gradient fill of the layer through an effect (points in picture coordinates). With the
// effect-session flag the session's effect is attached already and the gradient goes into its
// paint mask (backed up with the paint work map for the paint effect); without it the operation
// attaches the effect itself, renders the gradient into the layer's pixels and detaches it. The
// gradient is borrowed and read only by the first Execute; the panel's settings are copied.
class PicOpFillGradient : public EffectSessionBackupLayerPicOp {
public:
    PicOpFillGradient(Picture* picture, int layerIndex, EffectId effectId, std::uint8_t sessionFlag,
                      const GPoint& start, const GPoint& end, const GradientBase* gradient,
                      const GradientFillSettings& settings)
        : EffectSessionBackupLayerPicOp(picture, layerIndex, effectId, sessionFlag), start(start), end(end),
          gradient(gradient), settings(settings)
    {
    }
    // An object: the whole layer; the background: the selection's bounds, or the picture's when
    // nothing is selected.
    ClipRect GetOpRect() const override;
    bool Execute() override;

private:
    GPoint start;
    GPoint end;
    const GradientBase* gradient;
    GradientFillSettings settings;
};

// --- brush segments

// One segment of a brush stroke (picture coordinates) painted onto a layer with the brush's paint
// mode: 0 and 1 paint through the layer's effect, 2 and 3 paint the selection (on the
// background). The brush is borrowed for the one run.
class PicOpDrawLine : public NoBackupLayerPicOp {
public:
    PicOpDrawLine(Picture* picture, int layerIndex, const GPoint& from, const GPoint& to, BrushBase* brush,
                  std::uint8_t paintMode)
        : NoBackupLayerPicOp(picture, layerIndex), from(from), to(to), brush(brush), paintMode(paintMode)
    {
    }
    // The brush's segment rectangle in the layer's coordinates; empty without layer or brush.
    ClipRect GetOpRect() const override;
    bool Execute() override;

private:
    GPoint from;
    GPoint to;
    BrushBase* brush;
    std::uint8_t paintMode;
};

} // namespace LW
