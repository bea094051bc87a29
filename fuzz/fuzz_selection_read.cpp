// Fuzz target: Selection::Read over arbitrary bytes. A failed read leaves the mask and its bounds
// as they were; a successful one gives bounds equal to the bounding box of the samples read, and
// the selection operations run on what was read without overrunning.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "document/MagicWandTolerance.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "libs/GCL/GMemStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    Selection sel(GSize(3, 2));
    sel.SelectRectangle(0, GRect(1, 0, 2, 2), 0);
    GMemStream stream(data, static_cast<std::int32_t>(size));
    if (!sel.Read(stream)) {
        if (!(sel.GetSize() == GSize(3, 2)) || !(GRect(sel.GetSelectionBounds()) == GRect(1, 0, 2, 2)))
            std::abort();
        for (int i = 0; i < 6; ++i)
            if (sel.GetBits()[i] != (i % 3 == 1 ? 255 : 0))
                std::abort();
        return 0;
    }
    if (!(GRect(sel.GetSelectionBounds()) == sel.GetBounds()))
        std::abort();
    const int w = sel.GetWidth(), h = sel.GetHeight();
    if (w > 0 && h > 0 && static_cast<std::int64_t>(w) * h <= 4096) {
        sel.SelectEllipse(1, GRect(-1, -1, w + 1, h + 1), 2);
        sel.SelectPolygon(2, {GPoint(0, 0), GPoint(w, h / 2), GPoint(0, h)});
        PixMapARGB32 map(GSize(w, h));
        std::memset(map.GetBits(), 0, static_cast<std::size_t>(w) * h * 4);
        sel.SelectByFloodFill(map, 1, GPoint(w / 2, h / 2), MagicWandTolerance{});
        if (!(GRect(sel.GetSelectionBounds()) == sel.GetBounds()))
            std::abort();
    }
    return 0;
}
