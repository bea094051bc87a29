// The magic wand on a layer: the layer's shown pixels.
#include "document/Layer.h"
#include "document/MagicWandTolerance.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"

bool Selection::SelectByFloodFill(const LW::Layer& layer, unsigned char mode, const GPoint& seed,
                                  const MagicWandTolerance& tolerance)
{
    const PixMapARGB32* map = layer.GetPixMap(false);
    if (!map)
        return false;
    return SelectByFloodFill(*map, mode, seed, tolerance);
}
