#include "document/MagicWandTolerance.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"

bool Selection::SelectByFloodFill(const PixMapARGB32&, unsigned char, const GPoint&, const MagicWandTolerance&)
{
    return false;
}
