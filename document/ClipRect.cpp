#include "document/ClipRect.h"

void ClipRect::Unite(const ClipRect& other)
{
    if (IsEmpty()) {
        *this = other;
        return;
    }
    *this = GRect::Union(ToGRect(), other.ToGRect());
}

bool ClipRect::Write(GStream& stream) const
{
    return ToGRect().Write(stream);
}

bool ClipRect::Read(GStream& stream)
{
    GRect r = ToGRect();
    if (!r.Read(stream))
        return false;
    *this = r;
    return true;
}
