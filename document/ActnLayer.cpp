/*
 * Turns the layer commands into short lists of ops and nested actions. Each Build only creates and
 * appends the steps; the compound base then initialises them and runs them forward or, for a
 * revert, backward. Steps joined with && stop at the first that cannot be added, and the base's
 * Init then discards the whole list. The order within a Build is thus also the order in which the
 * picture changes.
 */
#include "document/ActnLayer.h"

#include "document/ActionName.h"
#include "document/ActnLayerList.h"
#include "document/EffectFactory.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "document/PicOpLayer.h"
#include "document/PicOpPicture.h"
#include "document/PicOpSelection.h"
#include "document/Picture.h"

namespace LW {

namespace {

// Uses the corner of the bounding rectangle, which need not be a corner of the quad. For the
// corners (5,0), (10,5), (5,10) and (0,5) the result is (0,0).
GPoint TopLeft(const DeformQuad& quad)
{
    const GRect r = quad.GetBounds();
    return GPoint(r.left, r.top);
}

} // namespace

GString ActnSelectionFromLayer::GetName() const { return LoadActionName(49724); }
bool ActnSelectionFromLayer::Build() { return AddPicOp(new PicOpSelectionFromLayer(picture, layerIndex)); }

GString ActnSelectionPaint::GetName() const { return LoadActionName(49733); }

bool ActnSelectionPaint::Build()
{
    const bool ok = AddPicOp(new PicOpPaintSelection(picture, layerIndex, stroke, brush, mode));
    // The op has been handed the brush, so the action lets go of its own pointer whether or not
    // the op could be added.
    brush = nullptr;
    return ok;
}

GString ActnFloodFill::GetName() const { return LoadActionName(50353); }

bool ActnFloodFill::Build()
{
    return AddPicOp(new PicOpFloodFill(picture, enabled, layerIndex, seed, tolerance, blendMode, transparency));
}

GString ActnFillGradient::GetName() const { return LoadActionName(49752); }

bool ActnFillGradient::Build()
{
    return AddPicOp(
        new PicOpFillGradient(picture, layerIndex, effectId, sessionFlag, start, end, gradient, settings));
}

GString ActnChangeLayerOrder::GetName() const { return LoadActionName(49847); }
bool ActnChangeLayerOrder::Build() { return AddPicOp(new PicOpChangeLayerOrder(picture, layerIndex, to)); }

GString ActnMoveObject::GetName() const { return LoadActionName(49844); }

bool ActnMoveObject::Build()
{
    // The quad is changed first, then the object is moved by the difference between the two
    // bounding corners' positions; a revert takes the move back first.
    return AddPicOp(new PicOpChangeLayerDeformation(picture, layerIndex, from, to)) &&
           AddPicOp(new PicOpMoveObject(picture, layerIndex, 0, TopLeft(from), TopLeft(to)));
}

bool ActnObjectDeformation::Build()
{
    // The qualified call reuses the two steps of the move; an unqualified Build would call this
    // override again without end. The deformation op comes third and so is the first to be
    // reverted.
    return ActnMoveObject::Build() && AddPicOp(new PicOpObjectDeformation(picture, layerIndex, 0, from, to));
}

GString ActnVignetteObject::GetName() const { return LoadActionName(50160); }
bool ActnVignetteObject::Build() { return AddPicOp(new PicOpVignetteObject(picture, layerIndex, value)); }

// Shares its string id with the plain vignette, so both commands show the same name.
GString ActnVignetteObjectCentered::GetName() const { return LoadActionName(50160); }

bool ActnVignetteObjectCentered::Build()
{
    const Layer* object = picture ? picture->GetObject(layerIndex) : nullptr;
    if (!object)
        return false;
    // The object moves up and left by three quarters of value, rounded toward zero. For value 10
    // this is 30 / 4 = 7, and an object at (100,50) goes to (93,43) before the vignette is made.
    // The position is read while building, before any step has run.
    const int a = 3 * value / 4;
    const GPoint p = object->GetPosition();
    return AddPicOp(new PicOpMoveObject(picture, layerIndex, 1, p, GPoint(p.x - a, p.y - a))) &&
           AddAction(new ActnVignetteObject(picture, layerIndex, value));
}

GString ActnApplyPSPlugin::GetName() const
{
    EffectFactory* factory = GetEffectFactory();
    const GString plugin = factory ? factory->GetPluginName(pluginId) : GString();
    // Puts the plug-in's own name before the general command text in brackets; without a factory
    // the first part is empty.
    return plugin + " (" + LoadActionName(49904) + ")";
}

bool ActnApplyPSPlugin::Build() { return AddPicOp(new PicOpApplyPSPlugin(picture, layerIndex, rect, pluginId)); }

GString ActnWarp::GetName() const { return LoadActionName(49508); }
bool ActnWarp::Build() { return AddPicOp(new PicOpWarp(picture, layerIndex, window)); }

GString ActnAutoContrast::GetName() const { return LoadActionName(50294); }
bool ActnAutoContrast::Build() { return AddPicOp(new PicOpAutoContrast(picture, layerIndex, rect)); }

GString ActnAutoColor::GetName() const { return LoadActionName(50295); }
bool ActnAutoColor::Build() { return AddPicOp(new PicOpAutoColor(picture, layerIndex, rect)); }

GString ActnChangeLayerMixOp::GetName() const { return LoadActionName(50354); }

bool ActnChangeLayerMixOp::Build()
{
    // The op receives the old value along with the new one, as in the similar commands that
    // follow, so the caller must have noted the old value before building.
    return AddPicOp(new PicOpChangeLayerMixOp(picture, layerIndex, oldValue, newValue));
}

GString ActnChangeLayerMixTransp::GetName() const { return LoadActionName(50355); }

bool ActnChangeLayerMixTransp::Build()
{
    return AddPicOp(new PicOpChangeLayerMixTransp(picture, layerIndex, oldValue, newValue));
}

GString ActnChangeFxMixOp::GetName() const { return LoadActionName(50356); }

bool ActnChangeFxMixOp::Build()
{
    return AddPicOp(new PicOpChangeFxMixOp(picture, layerIndex, oldValue, newValue));
}

GString ActnChangeFxMixTransp::GetName() const { return LoadActionName(50357); }

bool ActnChangeFxMixTransp::Build()
{
    return AddPicOp(new PicOpChangeFxMixTransp(picture, layerIndex, oldValue, newValue));
}

GString ActnChangeFxParams::GetName() const { return LoadActionName(50358); }

bool ActnChangeFxParams::Build()
{
    return AddPicOp(new PicOpChangeFxParams(picture, layerIndex, oldValue, newValue));
}

GString ActnChangeFxPaintMode::GetName() const { return LoadActionName(50359); }
bool ActnChangeFxPaintMode::Build() { return AddPicOp(new PicOpChangeFxPaintMode(picture, layerIndex, value)); }

GString ActnMergeLayer::GetName() const { return LoadActionName(49828); }

bool ActnMergeLayer::Build()
{
    // The merge has to come before the removal, while the upper step's source layer is still in
    // the picture. On revert the layer returns first and the merge is taken back afterwards.
    return AddPicOp(new PicOpMergeLayer(picture, target, layerIndex)) &&
           AddAction(new ActnRemoveLayer(picture, layerIndex));
}

bool ActnCreateObjectFromLayer::Build()
{
    // The object is created while building, not when the action is toggled; toggling only runs the
    // add action. Without a picture or an object the build fails. For layer 2 the new object is
    // given index 3.
    Object* object = picture ? picture->NewObjectFromLayer(layerIndex) : nullptr;
    return object && AddAction(new ActnAddLayer(picture, object, layerIndex + 1, layerIndex));
}

GString ActnCreateObjectFromBackground::GetName() const { return LoadActionName(49820); }

GString ActnCreateObjectFromObject::GetName() const { return LoadActionName(49826); }

} // namespace LW
