// FxClone (34, hidden; used by the clone brush): copies whole pixels (alpha included) from a
// source object at an offset. The clone tool sets the source object and the offset before its
// session starts; the object is not owned.
#pragma once

#include "effects/InternEffectNoParams.h"

namespace LW {
class Object;
}

class FxClone : public InternEffectNoParams {
public:
    FxClone() : InternEffectNoParams(EffectIdClone, false) {}
    bool IsHidden() const override { return true; }
    // False, nothing written, without a source object. A selected pixel (x, y) takes the source
    // object's pixel (x + offset x, y + offset y) when that lies inside the object's map, else
    // (like every other pixel) the whole pixel of its own source.
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    void SetSource(LW::Object* object) { source = object; }
    LW::Object* GetSource() const { return source; }
    void SetOffset(int x, int y)
    {
        offsetX = x;
        offsetY = y;
    }
    int GetOffsetX() const { return offsetX; }
    int GetOffsetY() const { return offsetY; }

private:
    LW::Object* source = nullptr;
    int offsetX = 0;
    int offsetY = 0;
};
