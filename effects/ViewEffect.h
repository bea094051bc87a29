// ViewEffect: a point effect applied on the fly to the displayed pixels inside a rectangle of the
// picture (the crop tool darkens the bands outside its rectangle with four of them). The picture
// view keeps a list of them; the picture never changes.
#pragma once

#include <memory>

#include "document/Effect.h"
#include "libs/GCL/GRect.h"

class PixMapARGB32;

class ViewEffect {
public:
    // Makes the effect through the installed effect factory (no preset); made tells whether one
    // was made. A view effect without effect must not be used; its creator deletes it.
    ViewEffect(EffectId id, const GRect& rect, bool& made);
    virtual ~ViewEffect();
    ViewEffect(const ViewEffect&) = delete;
    ViewEffect& operator=(const ViewEffect&) = delete;

    // The view rectangle, in picture coordinates.
    void SetRect(const GRect& r) { rect = r; }
    void GetRect(GRect& r) const { r = rect; }
    // The effect, for its owner's parameter changes.
    LW::Effect* GetEffect() const { return effect.get(); }

    // Applies the effect in place to r (map coordinates) clipped to the map, without mask: the
    // effect's result. An empty r does nothing and gives true; without effect, false.
    bool Render(const GRect& r, PixMapARGB32& map);

private:
    std::unique_ptr<LW::Effect> effect;
    GRect rect;
};
