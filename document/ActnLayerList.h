// The undoable changes of the layer list that are not made of picture operations: adding and
// removing a layer, replacing a text layer's characters, and moving the reference point of the
// deformation frame. Each moves its state in and out of the picture itself on every toggle.
#pragma once

#include <cstdint>
#include <memory>

#include "document/Action.h"
#include "document/ClipRect.h"
#include "libs/GCL/GeoP2D.h"

class DeformQuad;
class GTmpFileStream;

namespace LW {

class Layer;
class TextObject;
class TextTag;

// String-table entries of the undo names.
constexpr int AddLayerNameStringId = 49830;
constexpr int AddShadowNameStringId = 49984;
constexpr int AddTextLayerNameStringId = 49805;
constexpr int RemoveLayerNameStringId = 49836;
constexpr int ChangeTextLayerNameStringId = 50300;
constexpr int MoveRefPointNameStringId = 50376;

// The deformation tool's frame overlay, as the reference-point action drives it.
class DeformationOverlay {
public:
    // Moves the frame's reference (pivot) point; flag is the tool's state byte of the point.
    virtual void SetRefPoint(std::uint8_t flag, const P2D& point) = 0;
    // The frame's current quad, whose bounds are the region to repaint.
    virtual const DeformQuad& GetQuad() const = 0;

protected:
    ~DeformationOverlay() = default;
};

// Inserts a layer and makes it the active one; undo takes it out again and makes another index
// active. The action owns the layer while it is out of the picture (before the first toggle and
// after an undo) and deletes it then; while applied the picture owns it. A toggle whose second
// step fails takes its first step back, so the layer always has exactly one owner.
class ActnAddLayer : public PictureAction {
public:
    ActnAddLayer(Picture* picture, Layer* layer, int insertIndex, int activeAfterUndo);
    ~ActnAddLayer() override;

    GString GetName() const override;
    // Takes the layer's rectangle; false without a layer.
    bool Init() override;
    // Perform inserts the layer and makes it active (an insert index beyond the top appends it);
    // revert takes this action's layer out again.
    bool Toggle() override;
    // Cannot run without the history.
    bool Apply(bool) override { return false; }
    // The layer's rectangle for the whole picture, the picture's bounds for the frame.
    OperationTargetRects GetChangedRects() const override;
    LayersChanges GetLayersChanges() const override { return {}; }
    bool ChangesPictureSize() const override { return false; }
    bool ChangesEffectMask() const override { return false; }

    Layer* GetLayer() const { return layer; }
    int GetInsertIndex() const { return insertIndex; }
    int GetActiveAfterUndo() const { return activeAfterUndo; }

private:
    Layer* layer;
    ClipRect rect;
    int insertIndex;
    int activeAfterUndo;
};

// A shadow object inserted below (at) index, the same index made active again on undo.
class ActnAddShadow : public ActnAddLayer {
public:
    ActnAddShadow(Picture* picture, Layer* shadow, int index) : ActnAddLayer(picture, shadow, index, index) {}
    GString GetName() const override;
};

// A new text layer on top of the picture; undo makes the layer active again that was active when
// the action was made.
class ActnAddTextLayer : public ActnAddLayer {
public:
    ActnAddTextLayer(Picture* picture, TextObject* layer);
    GString GetName() const override;
};

// Removes the layer at an index; its record is kept in a temporary stream, and every undo builds
// a new layer from that record and inserts it at the same index.
class ActnRemoveLayer : public PictureAction {
public:
    ActnRemoveLayer(Picture* picture, int index);
    ~ActnRemoveLayer() override;

    GString GetName() const override;
    // Writes the index and the layer's record; false for a missing layer or the background.
    bool Init() override;
    // Perform removes (and deletes) the layer; revert reads it back. A revert whose record cannot
    // be read or whose layer the picture refuses fails, with nothing inserted.
    bool Toggle() override;
    bool Apply(bool) override { return false; }
    OperationTargetRects GetChangedRects() const override;
    LayersChanges GetLayersChanges() const override { return {}; }
    bool ChangesPictureSize() const override { return false; }
    bool ChangesEffectMask() const override { return false; }
    std::int64_t GetMemorySize() const override;

    int GetIndex() const { return index; }

private:
    int index;
    ClipRect rect;
    std::unique_ptr<GTmpFileStream> stream;
};

// Replaces the character chain of the text layer at an index: the new chain performs, the old one
// reverts. The action keeps deep copies of both.
class ActnChangeTextLayer : public PictureAction {
public:
    ActnChangeTextLayer(Picture* picture, int index, const TextTag* oldTags, const TextTag* newTags);
    ~ActnChangeTextLayer() override;

    GString GetName() const override;
    // True when both copies exist.
    bool Init() override { return oldTags && newTags; }
    bool Toggle() override;
    // False unless the layer at the index is a text layer, or when its chain cannot be replaced.
    bool Apply(bool reverse) override;
    OperationTargetRects GetChangedRects() const override;
    LayersChanges GetLayersChanges() const override;
    bool ChangesPictureSize() const override { return false; }
    bool ChangesEffectMask() const override { return false; }

private:
    int index;
    TextTag* oldTags;
    TextTag* newTags;
};

// Moves the deformation frame's reference point between two states. The overlay is borrowed.
class ActnObjDefMoveRefPoint : public PictureAction {
public:
    ActnObjDefMoveRefPoint(Picture* picture, DeformationOverlay* overlay, std::uint8_t oldFlag, const P2D& oldPoint,
                           std::uint8_t newFlag, const P2D& newPoint);

    GString GetName() const override;
    // False without an overlay.
    bool Init() override { return overlay != nullptr; }
    bool Toggle() override;
    bool Apply(bool) override { return false; }
    // The bounds of the overlay's current quad, drawn over the picture only.
    OperationTargetRects GetChangedRects() const override;
    LayersChanges GetLayersChanges() const override { return {}; }
    bool ChangesPictureSize() const override { return false; }
    bool ChangesEffectMask() const override { return false; }

private:
    DeformationOverlay* overlay;
    std::uint8_t oldFlag;
    P2D oldPoint;
    std::uint8_t newFlag;
    P2D newPoint;
};

} // namespace LW
