// DeformQuad::Read on arbitrary bytes; a quad that reads is then measured, rendered into a small
// target and written back.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "document/DeformQuad.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GMemStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SetPixelThreadCount(1);
    GMemStream in(data, static_cast<std::int32_t>(std::min<std::size_t>(size, 1 << 20)));
    DeformQuad quad;
    if (!quad.Read(in))
        return 0;
    const GRect bounds = quad.GetBounds();
    (void)quad.BoundsFitMap();
    // The target as the layer would size it, capped to keep runs short.
    const std::int64_t w = std::clamp<std::int64_t>(static_cast<std::int64_t>(bounds.right) - bounds.left, 1, 24);
    const std::int64_t h = std::clamp<std::int64_t>(static_cast<std::int64_t>(bounds.bottom) - bounds.top, 1, 24);
    PixMapARGB32 src(GSize(3, 2));
    for (int i = 0; i < 6; ++i)
        src.GetBits()[i] = 0x01020304u * static_cast<std::uint32_t>(i + 1);
    PixMapARGB32 dst(GSize(static_cast<int>(w), static_cast<int>(h)));
    const char quality = size > 225 ? static_cast<char>(data[225]) : 1;
    quad.Render(dst, src, 0);
    quad.Render(dst, src, quality);

    unsigned char out[DeformQuad::kStreamSize];
    GMemStream write(out, sizeof out);
    (void)quad.Write(write);

    // Recompute the matrices from the stored corners and draw again.
    quad.Update();
    quad.Render(dst, src, 1);
    (void)quad.GetBounds();
    return 0;
}
