/*
 * Streams a size as two 32-bit fields and formats it.
 */
#include "libs/GCL/GSize.h"

#include "libs/GCL/GStream.h"
#include "libs/GCL/GString.h"

bool GSize::Write(GStream& s) const
{
    bool ok = WriteInt32LE(s, cx);
    // The write comes before ok, so cy is written even after cx failed.
    ok = WriteInt32LE(s, cy) && ok;
    return ok;
}

bool GSize::Read(GStream& s)
{
    std::int32_t w = 0;
    std::int32_t h = 0;
    if (!ReadInt32LE(s, w) || !ReadInt32LE(s, h))
        return false;
    cx = w;
    cy = h;
    return true;
}

GString GSize::ToString() const
{
    GString s;
    s.Format("(%d, %d)", cx, cy);
    return s;
}
