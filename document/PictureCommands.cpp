// The picture's command methods: each builds one action and records it through Do.
#include <new>
#include <numbers>

#include "document/ActionName.h"
#include "document/ActnLayer.h"
#include "document/ActnLayerList.h"
#include "document/ActnPicture.h"
#include "document/ActnSelection.h"
#include "document/DeformQuad.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"

namespace LW {

namespace {

// String-table entries of the quad commands' names.
constexpr int RotateObjectLeftNameStringId = 49175;
// QuadCommand passes these ids to LoadActionName; the resulting name is what tells the five quad
// commands apart, since they all record the same kind of action.
constexpr int RotateObjectRightNameStringId = 49177;
constexpr int RotateObject180NameStringId = 49179;
constexpr int FlipObjectHorizontalNameStringId = 50312;
constexpr int FlipObjectVerticalNameStringId = 50313;

// x clamped into 0..limit where the object fits; an object wider than the picture keeps 0 only
// for a negative x and otherwise gets the negative limit.
int KeepInside(int x, int limit)
{
    // This test comes before the limit is looked at, so a negative x gives 0 even when the limit
    // is negative too.
    if (x < 0)
        return 0;
    return x > limit ? limit : x;
}

} // namespace

// --- whole picture

bool Picture::Scale(const GSize& size, std::uint8_t option)
{
    // The pattern of the one-line commands here: a nothrow new gives null instead of throwing when
    // memory runs out, that pointer goes straight to Do, and Do's result is the command's result.
    // Nothing here keeps or deletes the action afterwards.
    return Do(new (std::nothrow) ActnScalePicture(this, size, option));
}

bool Picture::ResizeCanvas(const GSize& size, std::uint8_t anchor, const GColor& fill)
{
    return Do(new (std::nothrow) ActnResizePicture(this, size, anchor, fill));
}

// The rectangle is handed on as given, neither normalized nor clipped to the picture at this
// point; CropDirect, the operation without an action, does both itself.
bool Picture::Crop(const GRect& r) { return Do(new (std::nothrow) ActnCropPicture(this, r)); }

bool Picture::Rotate(std::uint8_t crop, std::uint8_t option, double angle)
{
    return Do(new (std::nothrow) ActnRotatePicture(this, crop, option, angle));
}

// The last argument picks the direction: 1 turns left and 0 turns right. The two flips below share
// one action class in the same way, with 1 for horizontal and 0 for vertical.
bool Picture::Rotate90Left() { return Do(new (std::nothrow) ActnRotatePicture90(this, 1)); }
bool Picture::Rotate90Right() { return Do(new (std::nothrow) ActnRotatePicture90(this, 0)); }
bool Picture::Rotate180() { return Do(new (std::nothrow) ActnRotatePicture180(this)); }
bool Picture::FlipHorizontal() { return Do(new (std::nothrow) ActnFlipPicture(this, 1)); }
bool Picture::FlipVertical() { return Do(new (std::nothrow) ActnFlipPicture(this, 0)); }

bool Picture::ApplyPSPlugin(int index, const GRect& r, int pluginId)
{
    return Do(new (std::nothrow) ActnApplyPSPlugin(this, index, r, pluginId));
}

bool Picture::Warp(WarpWindow* window, int index) { return Do(new (std::nothrow) ActnWarp(this, index, window)); }
bool Picture::Cut() { return Do(new (std::nothrow) ActnCut(this)); }

// --- selection

bool Picture::SelectAll() { return Do(new (std::nothrow) ActnAllSelection(this)); }
bool Picture::ClearSelection() { return Do(new (std::nothrow) ActnClearSelection(this)); }
bool Picture::InvertSelection() { return Do(new (std::nothrow) ActnInvertSelection(this)); }
bool Picture::VignetteSelection(int radius) { return Do(new (std::nothrow) ActnVignetteSelection(this, radius)); }
bool Picture::GrowSelection(int amount) { return Do(new (std::nothrow) ActnGrowSelection(this, amount)); }
bool Picture::LoadSelection(const GString& fileName)
{
    return Do(new (std::nothrow) ActnLoadSelection(this, fileName));
}

// Records an action for the change; SelectRectangleDirect takes the same three values but alters
// the selection at once, with nothing recorded.
bool Picture::SelectRectangle(std::uint8_t mode, const GRect& r, int feather)
{
    return Do(new (std::nothrow) ActnSelectionRectangle(this, mode, r, feather));
}

bool Picture::SelectEllipse(std::uint8_t mode, const GRect& r, int feather)
{
    return Do(new (std::nothrow) ActnSelectionEllipse(this, mode, r, feather));
}

// The seed is passed on unshifted, unlike in FloodFill, which first converts its point to the
// coordinates of the layer it hits.
bool Picture::SelectByFloodFill(std::uint8_t mode, const GPoint& seed, const MagicWandTolerance& tolerance)
{
    return Do(new (std::nothrow) ActnSelectionFloodFill(this, mode, seed, tolerance));
}

bool Picture::SelectionFromLayer(int index) { return Do(new (std::nothrow) ActnSelectionFromLayer(this, index)); }

bool Picture::PaintSelection(int index, const BrushStroke& stroke, BrushBase* brush, std::uint8_t mode)
{
    return Do(new (std::nothrow) ActnSelectionPaint(this, index, stroke, brush, mode));
}

// --- layers and objects

bool Picture::AddLayer(Object* obj, bool keepInside, int x, int y, int index)
{
    if (!obj)
        return false;
    if (keepInside) {
        // The limit is the largest x at which the object's right edge still fits. In a picture 100
        // wide, an object 30 wide has the limit 70, so x = 90 becomes 70 and x = -5 becomes 0.
        x = KeepInside(x, GetWidth() - obj->GetWidth());
        y = KeepInside(y, GetHeight() - obj->GetHeight());
    }
    obj->SetPosition(GPoint(x, y), true);
    // An index of -1 means on top of the stack: with three layers, 0 to 2, the new one gets index
    // 3. The count must be read before the action runs.
    if (index == -1)
        index = GetLayerCount();
    // GetActiveIndex is evaluated before Do runs, so the action is given the layer that was active
    // before the addition.
    auto* action = new (std::nothrow) ActnAddLayer(this, obj, index, GetActiveIndex());
    // Without an action there is nobody to hand the object to, so it is deleted here. The caller
    // therefore must not use or delete obj after a call that got this far, whatever the result.
    if (!action)
        delete obj;
    return Do(action);
}

bool Picture::AddShadow(Object* shadow, int index)
{
    // Ownership of the shadow follows the same rule as in AddLayer, but position and index are
    // passed on without adjustment.
    auto* action = new (std::nothrow) ActnAddShadow(this, shadow, index);
    if (!action)
        delete shadow;
    return Do(action);
}

bool Picture::RemoveLayer(const Layer* layer)
{
    // A null layer becomes index -1, and the action is still built and passed to Do; the command
    // does not return early.
    return Do(new (std::nothrow) ActnRemoveLayer(this, layer ? layer->GetIndex() : -1));
}

bool Picture::MergeLayer(const Layer* layer)
{
    return Do(new (std::nothrow) ActnMergeLayer(this, layer ? layer->GetIndex() : -1, 0));
}

bool Picture::MergeAllLayers() { return Do(new (std::nothrow) ActnMergeAllLayers(this)); }

bool Picture::ChangeLayerOrder(int index, std::uint8_t direction)
{
    const int count = GetLayerCount();
    int target = index;
    // Direction 0 aims at the top, 1 at the lowest place above the background, 2 one step up and 3
    // one step down. Another value leaves the target equal to the index.
    switch (direction) {
    case 0:
        target = count - 1;
        break;
    case 1:
        target = 1;
        break;
    case 2:
        target = index + 1;
        break;
    case 3:
        target = index - 1;
        break;
    default:
        break;
    }
    // Slot 0 belongs to the background, so targets run from 1 to count - 1. With four layers,
    // moving layer 3 up gives target 4, which is out of range: the command reports success and
    // records nothing.
    if (target < 1 || target > count - 1)
        return true;
    return Do(new (std::nothrow) ActnChangeLayerOrder(this, index, target));
}

bool Picture::CreateObjectFromSelection()
{
    return Do(new (std::nothrow) ActnCreateObjectFromSelection(this, IndexOf(GetCurrentLayer())));
}

bool Picture::CreateObjectFromBackground() { return Do(new (std::nothrow) ActnCreateObjectFromBackground(this)); }
bool Picture::DuplicateObject(int index) { return Do(new (std::nothrow) ActnCreateObjectFromObject(this, index)); }

bool Picture::MoveObject(int index, const DeformQuad& from, const DeformQuad& to)
{
    return Do(new (std::nothrow) ActnMoveObject(this, index, from, to));
}

bool Picture::DeformObject(int index, const GString& name, const DeformQuad& from, const DeformQuad& to)
{
    return Do(new (std::nothrow) ActnObjectDeformation(this, index, name, from, to));
}

bool Picture::MoveDeformationRefPoint(DeformationOverlay* overlay, std::uint8_t oldFlag, const P2D& oldPoint,
                                      std::uint8_t newFlag, const P2D& newPoint)
{
    return Do(new (std::nothrow) ActnObjDefMoveRefPoint(this, overlay, oldFlag, oldPoint, newFlag, newPoint));
}

namespace {

// The quad commands: the object's quad turned about the centre of its rectangle, or mirrored.
enum class QuadChange { Left, Right, Half, FlipH, FlipV };

// Changes the quad in place. The centre matters only to the three rotations; the flips take no
// centre.
void ChangeQuad(DeformQuad& quad, const GRect& r, QuadChange change)
{
    // Half the width and height are truncated to whole numbers: left 10 and right 15 give 10 + 2 =
    // 12, not 12.5.
    const P2D centre(r.left + static_cast<int>((r.right - r.left) * 0.5),
                     r.top + static_cast<int>((r.bottom - r.top) * 0.5));
    switch (change) {
    case QuadChange::Left:
        // With y pointing down, a negative angle turns counter-clockwise, the same sign
        // QuarterTurn uses. Around the centre (12, 20), the point (15, 20) goes to (12, 17) here
        // and to (12, 23) for a right turn.
        quad.Rotate(-std::numbers::pi / 2, centre);
        break;
    case QuadChange::Right:
        quad.Rotate(std::numbers::pi / 2, centre);
        break;
    case QuadChange::Half:
        quad.Rotate(std::numbers::pi, centre);
        break;
    case QuadChange::FlipH:
        quad.FlipHorizontal();
        break;
    case QuadChange::FlipV:
        quad.FlipVertical();
        break;
    }
}

// Shared body of the five object commands below. It computes the target quad from the current one,
// so repeated commands add up, and records the change through DeformObject, which needs both the
// old and the new quad.
bool QuadCommand(Picture& picture, int index, QuadChange change, int nameId)
{
    const Layer* object = picture.GetObject(index);
    if (!object)
        return false;
    const DeformQuad from = object->GetDeformation();
    DeformQuad to = from;
    ChangeQuad(to, object->GetRect(), change);
    return picture.DeformObject(index, LoadActionName(nameId), from, to);
}

} // namespace

bool Picture::RotateObject90Left(int index)
{
    return QuadCommand(*this, index, QuadChange::Left, RotateObjectLeftNameStringId);
}

bool Picture::RotateObject90Right(int index)
{
    return QuadCommand(*this, index, QuadChange::Right, RotateObjectRightNameStringId);
}

bool Picture::RotateObject180(int index)
{
    return QuadCommand(*this, index, QuadChange::Half, RotateObject180NameStringId);
}

bool Picture::FlipObjectHorizontal(int index)
{
    return QuadCommand(*this, index, QuadChange::FlipH, FlipObjectHorizontalNameStringId);
}

bool Picture::FlipObjectVertical(int index)
{
    return QuadCommand(*this, index, QuadChange::FlipV, FlipObjectVerticalNameStringId);
}

bool Picture::VignetteObject(int index, int value)
{
    return Do(new (std::nothrow) ActnVignetteObjectCentered(this, index, value));
}

bool Picture::ChangeTextLayer(const Layer* layer, const TextTag* oldChain, const TextTag* newChain)
{
    return Do(new (std::nothrow) ActnChangeTextLayer(this, layer ? layer->GetIndex() : -1, oldChain, newChain));
}

// --- layer properties and painting

bool Picture::ChangeLayerMixOp(int index, std::uint8_t value)
{
    // The old mode is read from the layer before the action is made, so callers give only the new
    // one. If there is no such layer, the result is false and no action is built.
    const Layer* layer = GetLayer(index);
    return layer && Do(new (std::nothrow) ActnChangeLayerMixOp(this, index, layer->GetMixOp(), value));
}

// Here the old value comes from the caller and is not read from the layer, so it must be the value
// in force before the change.
bool Picture::ChangeLayerMixTransp(int index, int oldValue, int newValue)
{
    return Do(new (std::nothrow) ActnChangeLayerMixTransp(this, index, oldValue, newValue));
}

bool Picture::ChangeFxMixOp(int index, std::uint8_t value)
{
    const Layer* layer = GetLayer(index);
    return layer && Do(new (std::nothrow) ActnChangeFxMixOp(this, index, layer->GetFxMixOp(), value));
}

bool Picture::ChangeFxMixTransp(int index, int oldValue, int newValue)
{
    return Do(new (std::nothrow) ActnChangeFxMixTransp(this, index, oldValue, newValue));
}

bool Picture::ChangeFxPaintMode(int index, bool value)
{
    return Do(new (std::nothrow) ActnChangeFxPaintMode(this, index, value));
}

bool Picture::AutoContrast()
{
    const Layer* layer = GetCurrentLayer();
    // The rectangle is built from the layer's size alone, so the layer's position in the picture
    // plays no part in it.
    return Do(new (std::nothrow) ActnAutoContrast(this, IndexOf(layer), GRect(layer->GetSize())));
}

bool Picture::AutoColor()
{
    const Layer* layer = GetCurrentLayer();
    return Do(new (std::nothrow) ActnAutoColor(this, IndexOf(layer), GRect(layer->GetSize())));
}

bool Picture::FloodFill(std::uint8_t enabled, const GPoint& p, const MagicWandTolerance& tolerance,
                        std::uint8_t blendMode, int transparency)
{
    // The object under the point is filled, or the background when no object is hit.
    const Layer* hit = ObjectAt(p);
    const Layer* layer = hit ? hit : GetBackground();
    const GPoint position = layer->GetPosition();
    // The seed is relative to the chosen layer: for an object at (40, 30), the picture point (50,
    // 35) becomes (10, 5).
    const GPoint seed(p.x - position.x, p.y - position.y);
    return Do(new (std::nothrow)
                  ActnFloodFill(this, IndexOf(layer), enabled, seed, tolerance, blendMode, transparency));
}

bool Picture::FillGradient(int index, std::uint8_t effectId, std::uint8_t sessionFlag, const GPoint& start,
                           const GPoint& end, const GradientBase* gradient, const GradientFillSettings& settings)
{
    return Do(new (std::nothrow) ActnFillGradient(this, index, effectId, sessionFlag, start, end, gradient, settings));
}

} // namespace LW
