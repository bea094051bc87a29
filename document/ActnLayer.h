// The undoable commands on one layer: its properties, its pixels, its place in the stack and the
// objects made from it. Each stores its arguments and builds its operations when it is recorded.
#pragma once

#include <cstdint>

#include "document/Action.h"
#include "document/BrushStroke.h"
#include "document/DeformQuad.h"
#include "document/Effect.h"
#include "document/Gradient.h"
#include "document/MagicWandTolerance.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GRect.h"

namespace LW {

class BrushBase;
class WarpWindow;

// The selection becomes the layer's alpha channel at its place.
class ActnSelectionFromLayer : public LayerAction {
public:
    using LayerAction::LayerAction;
    GString GetName() const override;
    bool Build() override;
};

// A stroke of the selection brush, painted into the mask already. The stroke is copied; the brush
// is borrowed and handed to the operation when the action is built, and not kept after.
class ActnSelectionPaint : public LayerAction {
public:
    ActnSelectionPaint(Picture* picture, int index, const BrushStroke& stroke, BrushBase* brush, std::uint8_t mode)
        : LayerAction(picture, index), stroke(stroke), brush(brush), mode(mode)
    {
    }
    GString GetName() const override;
    bool Build() override;

private:
    BrushStroke stroke;
    BrushBase* brush;
    std::uint8_t mode;
};

// The fill tool at a seed in the layer's coordinates.
class ActnFloodFill : public LayerAction {
public:
    ActnFloodFill(Picture* picture, int index, std::uint8_t enabled, const GPoint& seed,
                  const MagicWandTolerance& tolerance, std::uint8_t blendMode, int transparency)
        : LayerAction(picture, index), enabled(enabled), seed(seed), tolerance(tolerance), blendMode(blendMode),
          transparency(transparency)
    {
    }
    GString GetName() const override;
    bool Build() override;

private:
    std::uint8_t enabled;
    GPoint seed;
    MagicWandTolerance tolerance;
    std::uint8_t blendMode;
    int transparency;
};

// A gradient fill through an effect (points in picture coordinates). The gradient is borrowed and
// read while the command is recorded; the gradient panel's settings are copied.
class ActnFillGradient : public LayerAction {
public:
    ActnFillGradient(Picture* picture, int index, EffectId effectId, std::uint8_t sessionFlag, const GPoint& start,
                     const GPoint& end, const GradientBase* gradient, const GradientFillSettings& settings)
        : LayerAction(picture, index), effectId(effectId), sessionFlag(sessionFlag), start(start), end(end),
          gradient(gradient), settings(settings)
    {
    }
    GString GetName() const override;
    bool Build() override;

private:
    EffectId effectId;
    std::uint8_t sessionFlag;
    GPoint start;
    GPoint end;
    const GradientBase* gradient;
    GradientFillSettings settings;
};

// Moves the object at the index so that it ends at index to.
class ActnChangeLayerOrder : public LayerAction {
public:
    ActnChangeLayerOrder(Picture* picture, int index, int to) : LayerAction(picture, index), to(to) {}
    GString GetName() const override;
    bool Build() override;

private:
    int to;
};

// Gives the object a new quad and moves it to the top-left corner of the quad's bounds.
class ActnMoveObject : public LayerAction {
public:
    ActnMoveObject(Picture* picture, int index, const DeformQuad& from, const DeformQuad& to)
        : LayerAction(picture, index), from(from), to(to)
    {
    }
    GString GetName() const override;
    bool Build() override;

protected:
    DeformQuad from;
    DeformQuad to;
};

// A move that also renders the object through the new quad; named by its caller.
class ActnObjectDeformation : public ActnMoveObject {
public:
    ActnObjectDeformation(Picture* picture, int index, const GString& name, const DeformQuad& from,
                          const DeformQuad& to)
        : ActnMoveObject(picture, index, from, to), name(name)
    {
    }
    GString GetName() const override { return name; }
    bool Build() override;

private:
    GString name;
};

// Grows the object by a soft border of the value's width.
class ActnVignetteObject : public LayerAction {
public:
    ActnVignetteObject(Picture* picture, int index, int value) : LayerAction(picture, index), value(value) {}
    GString GetName() const override;
    bool Build() override;

private:
    int value;
};

// The soft border with the object moved up and left by three quarters of the value first, so
// that it grows about its centre.
class ActnVignetteObjectCentered : public LayerAction {
public:
    ActnVignetteObjectCentered(Picture* picture, int index, int value) : LayerAction(picture, index), value(value) {}
    GString GetName() const override;
    // False without an object at the index.
    bool Build() override;

private:
    int value;
};

// A filter plug-in on a rectangle of the layer; named after the plug-in.
class ActnApplyPSPlugin : public LayerAction {
public:
    ActnApplyPSPlugin(Picture* picture, int index, const GRect& rect, int pluginId)
        : LayerAction(picture, index), rect(rect), pluginId(pluginId)
    {
    }
    GString GetName() const override;
    bool Build() override;

private:
    GRect rect;
    int pluginId;
};

// The warp window's mesh rendered into the layer; the window is borrowed while it is recorded.
class ActnWarp : public LayerAction {
public:
    ActnWarp(Picture* picture, int index, WarpWindow* window) : LayerAction(picture, index), window(window) {}
    GString GetName() const override;
    bool Build() override;

private:
    WarpWindow* window;
};

class ActnAutoContrast : public LayerAction {
public:
    ActnAutoContrast(Picture* picture, int index, const GRect& rect) : LayerAction(picture, index), rect(rect) {}
    GString GetName() const override;
    bool Build() override;

protected:
    GRect rect;
};

class ActnAutoColor : public ActnAutoContrast {
public:
    using ActnAutoContrast::ActnAutoContrast;
    GString GetName() const override;
    bool Build() override;
};

class ActnChangeLayerMixOp : public LayerAction {
public:
    ActnChangeLayerMixOp(Picture* picture, int index, std::uint8_t oldValue, std::uint8_t newValue)
        : LayerAction(picture, index), oldValue(oldValue), newValue(newValue)
    {
    }
    GString GetName() const override;
    bool Build() override;

private:
    std::uint8_t oldValue;
    std::uint8_t newValue;
};

class ActnChangeLayerMixTransp : public LayerAction {
public:
    ActnChangeLayerMixTransp(Picture* picture, int index, int oldValue, int newValue)
        : LayerAction(picture, index), oldValue(oldValue), newValue(newValue)
    {
    }
    GString GetName() const override;
    bool Build() override;

private:
    int oldValue;
    int newValue;
};

class ActnChangeFxMixOp : public LayerAction {
public:
    ActnChangeFxMixOp(Picture* picture, int index, std::uint8_t oldValue, std::uint8_t newValue)
        : LayerAction(picture, index), oldValue(oldValue), newValue(newValue)
    {
    }
    GString GetName() const override;
    bool Build() override;

private:
    std::uint8_t oldValue;
    std::uint8_t newValue;
};

class ActnChangeFxMixTransp : public LayerAction {
public:
    ActnChangeFxMixTransp(Picture* picture, int index, int oldValue, int newValue)
        : LayerAction(picture, index), oldValue(oldValue), newValue(newValue)
    {
    }
    GString GetName() const override;
    bool Build() override;

private:
    int oldValue;
    int newValue;
};

class ActnChangeFxParams : public LayerAction {
public:
    ActnChangeFxParams(Picture* picture, int index, const GParamSet& oldValue, const GParamSet& newValue)
        : LayerAction(picture, index), oldValue(oldValue), newValue(newValue)
    {
    }
    GString GetName() const override;
    bool Build() override;

private:
    GParamSet oldValue;
    GParamSet newValue;
};

// Switches the layer's effect paint mode; the collectors of a session's painted regions leave it
// out.
class ActnChangeFxPaintMode : public LayerAction {
public:
    ActnChangeFxPaintMode(Picture* picture, int index, bool value) : LayerAction(picture, index), value(value) {}
    GString GetName() const override;
    bool Build() override;
    ActionKind GetActionKind() const override { return ActionKind::ChangeFxPaintMode; }

private:
    bool value;
};

// Draws the object at the index onto the target layer, then removes the object.
class ActnMergeLayer : public LayerAction {
public:
    ActnMergeLayer(Picture* picture, int index, int target) : LayerAction(picture, index), target(target) {}
    GString GetName() const override;
    bool Build() override;

private:
    int target;
};

// A new object made from the layer at the index, inserted just above it and made active; undo
// makes that layer active again.
class ActnCreateObjectFromLayer : public LayerAction {
public:
    using LayerAction::LayerAction;
    // False when no object can be made from the layer.
    bool Build() override;
};

// An object holding the background's pixels.
class ActnCreateObjectFromBackground : public ActnCreateObjectFromLayer {
public:
    explicit ActnCreateObjectFromBackground(Picture* picture) : ActnCreateObjectFromLayer(picture, 0) {}
    GString GetName() const override;
};

// A copy of the object.
class ActnCreateObjectFromObject : public ActnCreateObjectFromLayer {
public:
    using ActnCreateObjectFromLayer::ActnCreateObjectFromLayer;
    GString GetName() const override;
};

} // namespace LW
