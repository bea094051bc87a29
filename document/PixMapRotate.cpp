#include "document/PixMapARGB32.h"
#include "document/PixChannel.h"

bool PixMapARGB32::Rotate(bool, double, int, int, const GColor&, PixChannel*)
{
    return false;
}

RotatedHalfSize RotatedInnerSize(int, int, double)
{
    return {};
}
