// Reads the stream forms of points, sizes, rectangles, double points and
// matrices from arbitrary bytes, then runs the operations that take such
// values, the way a picture or history reader would.
#include <cstddef>
#include <cstdint>

#include "libs/GCL/GMatrix3.h"
#include "libs/GCL/GMemStream.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GSize.h"
#include "libs/GCL/GeoP2D.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    GMemStream s(static_cast<const void*>(data), static_cast<std::int32_t>(size));

    GPoint p, raw;
    GSize sz;
    GRect a, b;
    P2D d1, d2;
    GMatrix3 m;
    // Each read either fills its value or leaves it as it was; go on either way
    // so that every reader also sees a truncated stream.
    p.Read(s);
    raw.ReadRaw(s);
    sz.Read(s);
    a.Read(s);
    b.Read(s);
    d1.Read(s);
    d2.Read(s);
    m.Read(s);

    volatile std::int64_t sink = 0;
    const GRect i = GRect::Intersect(a, b);
    const GRect u = GRect::Union(a, b);
    sink = sink + i.left + u.right + a.Contains(b) + a.Contains(p) + a.IsEmpty();
    sink = sink + (a + p).left + (b - raw).bottom + a.Inflated(sz.cx).top + a.Normalized().Size().cx;
    sink = sink + GRect(p, sz).right + GRect::FromP2D(d1, d2).bottom;

    GMatrix3 inv = m;
    inv.Invert();
    const P2D t = inv.Transform(d1);
    GMatrix3 q;
    q.SetRectToQuad(a, d1, d2, P2D(p), P2D(raw));
    q.Multiply(m);
    const double angle = DirectionAngle(d1, d2) + GLine2D::Distance(GLine2D(d1, d2), t) + q.Determinant();
    sink = sink + (angle == angle);
    return 0;
}
