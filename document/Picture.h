// LW::Picture: the document of the editor, one picture as a stack of layers (the background at
// index 0, the objects above it, bottom to top) with its selection mask. A picture owns its
// layers and its selection; each layer points back to it as its owner.
#pragma once

#include <cstdint>
#include <memory>

#include "document/ClipRect.h"
#include "libs/GCL/GPtrOwnerVector.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GSize.h"
#include "libs/GCL/GString.h"

class Selection;

namespace LW {

class Layer;

// The owning list of a picture's layers.
using LayerVector = GPtrOwnerVector<Layer*>;

// String-table entry of the background's name.
constexpr int BackgroundNameStringId = 49567;

class Picture {
public:
    // A picture of the size: an empty selection and a background object of that size (pixels not
    // initialised). Throws GExNoMemory when the background or the selection cannot be made.
    explicit Picture(const GSize& size);
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    virtual ~Picture();

    // The id that layer records use to name this picture (never 0).
    std::uint32_t GetId() const { return id; }

    // --- layers
    int GetLayerCount() const { return static_cast<int>(layers.size()); }
    // Null when the index is out of range.
    Layer* GetLayer(int index) const;
    Layer* GetBackground() const { return layers.front(); }
    // The layer's index, -1 when it is not in the picture, 0 for null.
    int IndexOf(const Layer* layer) const;
    // Makes the picture the layer's owner and inserts it at index (any index outside 0..count
    // appends). The picture owns the layer from then on. False for null.
    bool InsertLayer(Layer* layer, int index);
    // The base, a blank and a number: the number after that of the last layer (in stack order)
    // named so, skipping numbers whose name is already taken. Names whose rest is not all digits
    // are skipped.
    GString MakeUniqueLayerName(const GString& base) const;

    // --- size (that of the background; 1 x 1 while the picture is being destroyed)
    int GetWidth() const { return GetSize().cx; }
    int GetHeight() const { return GetSize().cy; }
    GSize GetSize() const;
    // (0, 0, width, height) of the background.
    GRect GetBounds() const;

    // --- selection
    // The selection, or with the flag the snapshot (null when none is held).
    Selection* GetSelection(bool snapshot = false) const;
    bool HasSelection() const;

    // --- state
    bool IsModified() const { return modified; }
    void SetModified(bool value) { modified = value; }
    // Unites r into the region that needs repainting.
    void AddDirtyRect(const GRect& r) { dirty.Unite(r); }
    const ClipRect& GetDirtyRect() const { return dirty; }
    void ClearDirtyRect() { dirty.Clear(); }

private:
    std::uint32_t id = 0;
    LayerVector layers;
    std::unique_ptr<Selection> selection;
    std::unique_ptr<Selection> snapshot;
    bool modified = false;
    bool tearingDown = false;
    ClipRect dirty;
};

} // namespace LW
