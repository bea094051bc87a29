/*
 * Copies pixels from another object's map, shifted by the offset, and fills the rest of the
 * clipped rectangle from src. Apply chooses the map to read, clips, then copies in bands of rows;
 * the mask picks one of the two sources and does not blend them.
 */
#include "effects/FxClone.h"

#include "document/Object.h"
#include "effects/PointFrame.h"

bool FxClone::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    if (!source)
        return false;
    // The source object's shown map, or its pre-effect map when the destination is that shown
    // map itself.
    const PixMapARGB32* from = source->GetPixMap();
    if (from == &dst && source->GetPixMap(true))
        from = source->GetPixMap(true);
    GRect r;
    if (!from || !pointframe::ClipToMaps(rect, dst, src, mask, r))
        return false;
    // An empty rectangle counts as success, unlike a missing source or a failed clip.
    if (r.left >= r.right || r.top >= r.bottom)
        return true;
    const long long fromW = from->GetWidth(), fromH = from->GetHeight();
    const std::size_t width = static_cast<std::size_t>(dst.GetWidth());
    const std::uint32_t* own = src.GetBits();
    const std::uint32_t* other = from->GetBits();
    std::uint32_t* out = dst.GetBits();
    const std::uint8_t* m = mask ? mask->GetBits() : nullptr;
    // Reading the map being written depends on the order of the writes: one thread then.
    const int threads = from == &dst ? 1 : GetPixelThreadCount();
    pointframe::RunBands(*this, r, pointframe::Progress::Silent, threads, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            // Widened before the addition, so a large offset cannot overflow int. With offsetX =
            // -10, x = 4 gives sx = -6, which is outside, and the pixel comes from src.
            const long long sy = static_cast<long long>(y) + offsetY;
            for (int x = r.left; x < r.right; ++x) {
                // One index serves dst, src and the mask, so all three must share dst's width; the
                // other map has its own row length, fromW.
                const std::size_t at = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
                const long long sx = static_cast<long long>(x) + offsetX;
                const bool inside = sx >= 0 && sx < fromW && sy >= 0 && sy < fromH;
                if ((!m || m[at] != 0) && inside)
                    out[at] = other[static_cast<std::size_t>(sy * fromW + sx)];
                else
                    out[at] = own[at];
            }
        }
    });
    return true;
}
