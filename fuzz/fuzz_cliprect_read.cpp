// ClipRect::Read on arbitrary bytes: two rectangles are read, united both ways and written back.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "document/ClipRect.h"
#include "libs/GCL/GMemStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    GMemStream in(data, static_cast<std::int32_t>(std::min<std::size_t>(size, 1 << 16)));
    ClipRect a, b;
    const bool readA = a.Read(in);
    const bool readB = b.Read(in);
    if (!readA)
        return 0;
    ClipRect u = a;
    u.Unite(b);
    ClipRect v = b;
    v.Unite(a);
    (void)u.IsEmpty();
    (void)readB;
    unsigned char out[32];
    GMemStream write(out, sizeof out);
    (void)u.Write(write);
    (void)v.Write(write);
    return 0;
}
