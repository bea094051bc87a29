// LW::Object: the concrete layer. The background of a picture and every object above it is an
// Object (kind 1); the text layer derives from it. It adds the layer's naming, its copy and the
// soft border that shadows use.
#pragma once

#include "document/Layer.h"

namespace LW {

// String-table entry of the name new objects get ("Object").
constexpr int ObjectNameStringId = 49816;

class Object : public Layer {
public:
    // A layer of the size at the position. With an owner it is named "Object <n>", unique among
    // the owner's layers; without one it is named "Object".
    Object(const GPoint& pos, const GSize& size, Picture* owner);
    // A layer of the size at the position for the owner, with the name given (a reader taking a
    // file's layers names them itself: no name is worked out among the owner's layers).
    Object(const GPoint& pos, const GSize& size, Picture* owner, const GString& name);
    // A copy with the same name and no owner.
    Object(const Object& other);
    // A 1 x 1 layer at (0, 0), to be read from a stream.
    Object();
    ~Object() override = default;

    std::uint8_t GetKind() const override { return 1; }
    Object* Clone() const override;

    // radius x 3 / 4, truncated toward zero: how far the soft border grows the object.
    static int GetSoftBorder(int radius);
    // Grows the canvas by GetSoftBorder(radius) on every side, gives the new border the colours of
    // the nearest old edge pixels with alpha 0, and softens the alpha channel with the radius.
    // Radius 0 does nothing (true). False, object unchanged, for a negative radius, a radius the
    // soften refuses, while an effect is attached, or when memory runs out.
    bool AddSoftBorder(int radius);
};

} // namespace LW
