#include "document/Selection.h"

bool Selection::SelectPolygon(unsigned char, const GVector<GPoint>&)
{
    return false;
}
