/*
 * Moves a point through a stream as two 32-bit values, in either byte order, and formats it as
 * text.
 */
#include "libs/GCL/GPoint.h"

#include "libs/GCL/GStream.h"
#include "libs/GCL/GString.h"

bool GPoint::Write(GStream& s) const
{
    bool ok = WriteInt32BE(s, x);
    // The call stands before && so that y is written even when x failed.
    ok = WriteInt32BE(s, y) && ok;
    return ok && s.IsOk();
}

bool GPoint::Read(GStream& s)
{
    // Read into locals, so a stream ending after x leaves the point unchanged.
    std::int32_t px = 0;
    std::int32_t py = 0;
    if (!ReadInt32BE(s, px) || !ReadInt32BE(s, py) || !s.IsOk())
        return false;
    x = px;
    y = py;
    return true;
}

bool GPoint::WriteRaw(GStream& s) const
{
    bool ok = WriteInt32LE(s, x);
    ok = WriteInt32LE(s, y) && ok;
    return ok && s.IsOk();
}

bool GPoint::ReadRaw(GStream& s)
{
    std::int32_t px = 0;
    std::int32_t py = 0;
    if (!ReadInt32LE(s, px) || !ReadInt32LE(s, py) || !s.IsOk())
        return false;
    x = px;
    y = py;
    return true;
}

GString GPoint::ToString() const
{
    GString s;
    s.Format("(%d, %d)", x, y);
    return s;
}
