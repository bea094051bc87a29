/*
 * Accumulates a union, starting from whatever rectangle an empty one meets.
 */
#include "document/ClipRect.h"

void ClipRect::Unite(const GRect& other)
{
    if (IsEmpty()) {
        *this = other;
        return;
    }
    *this = GRect::Union(*this, other);
}
