// Overlay objects: feedback drawn over the picture in a picture window (outlines, handles, the
// brush tip), never part of the picture. The renderer paints each visible overlay into every block
// its bounds meet by inverting the block's pixels; an overlay invalidates its old and new area in
// its window when it changes. The kinds the tools use are in tools/OverlayObjects.h.
#pragma once

#include "libs/GCL/GRect.h"
#include "libs/GCL/GVector.h"
#include "tools/ToolFrame.h"

class PixMapARGB32;

// What an overlay draws into: the block's origin in client coordinates and its pixels.
struct OverlayDrawContext {
    int x = 0;
    int y = 0;
    PixMapARGB32* map = nullptr;
};

class OverlayObject {
public:
    virtual ~OverlayObject() = default;
    // The client rectangle the overlay covers now (right and bottom exclusive); may be empty.
    virtual GRect GetBounds() const = 0;
    virtual void Draw(const OverlayDrawContext& context) = 0;

    bool IsVisible() const { return visible; }
    // Stores the flag; a change invalidates the overlay's bounds in its window.
    void SetVisible(bool value);
    void SetFrame(ToolFrame* value) { frame = value; }
    // The window given by SetFrame, else the active picture window of the tool host (the tools'
    // own overlays follow the active window), else null.
    ToolFrame* GetFrame() const;
    // Draws and remembers the bounds it drew in. Only the renderer calls it.
    void Paint(const OverlayDrawContext& context)
    {
        Draw(context);
        lastBounds = GetBounds();
    }
    const GRect& GetLastBounds() const { return lastBounds; }

protected:
    // After a change of shape: unless only moved is asked and the visible overlay's bounds did not
    // change, the overlay becomes visible and the union of its last drawn and new bounds is
    // invalidated in its window.
    void Invalidate(bool onlyIfMoved);

private:
    bool visible = false;
    ToolFrame* frame = nullptr;
    GRect lastBounds;
};

// Lists of overlays (not owning) and the list of such lists a render request draws, in order.
using OverlayObjectVector = GVector<OverlayObject*>;
using OverlayObjectVectors = GVector<const OverlayObjectVector*>;
