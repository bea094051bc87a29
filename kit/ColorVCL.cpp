/*
 * Builds, copies and blends colours whose reported value has the alpha byte masked off.
 */
#include "kit/ColorVCL.h"

ColorVCL::ColorVCL(const GColor* other)
{
    // The call is virtual, so a ColorVCL passed here reports alpha 0 and that is what gets stored.
    if (other)
        SetColorRef(other->ToColorRefAlpha());
}

ColorVCL::~ColorVCL() = default;

void ColorVCL::Assign(const ColorVCL& other)
{
    GColor::operator=(other);
}

std::uint32_t ColorVCL::ToColorRefAlpha() const
{
    return GColor::ToColorRefAlpha() & 0x00FFFFFFu;
}

ColorVCL ColorVCL::Interpolate(const GColor& first, const GColor& second, int from, int to, int pos)
{
    return ColorVCL(GColor::Interpolate(first, second, from, to, pos));
}
