// FxPerspective (50): tilts the picture about its horizontal centre line as if seen in
// perspective; what falls outside the picture shows the background pixel.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct PerspectiveParams {
    std::int32_t depth = 15;     // tilt in degrees, 0..45; the projection uses c = depth / 45
    bool toFront = true;         // the top edge comes towards the viewer
    std::int32_t background = -1; // B, G, R, A bytes from the low byte up (opaque white)
};

class FxPerspective : public ParamEffect<PerspectiveParams> {
public:
    FxPerspective();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<PerspectiveParams>& Params();

    // The projection of one picture size: the plane through the tilted corners seen from the
    // origin, as three normals.
    struct Plane {
        double n1[3], n2[3], n3[3];
        double halfW, halfH;
        float w, h;
    };
    static Plane MakePlane(const PerspectiveParams& p, int w, int h);
    // The sample point of pixel (x, y): (-1, -1) where the ray runs parallel to the plane.
    static void SamplePoint(const Plane& plane, int x, int y, float& sx, float& sy);

protected:
    // The record's one signed entry gives the depth (its magnitude) and the direction (its sign),
    // and the background becomes white.
    void Normalize(PerspectiveParams& p, ParamSource source) const override;
};
