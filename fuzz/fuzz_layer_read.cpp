// Fuzz target: the layer record (Layer::Read) over arbitrary bytes. A failed read must leave the
// layer exactly as it was; a successful one must write back a record of the same length that reads
// back to itself, and the read layer must survive the layer's own operations.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "document/DeformQuad.h"
#include "document/Object.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GMemStream.h"

namespace {

std::vector<unsigned char> Record(const LW::Layer& layer, std::size_t capacity)
{
    std::vector<unsigned char> out(capacity);
    GMemStream stream(out.data(), static_cast<std::int32_t>(out.size()));
    if (!layer.Write(stream))
        std::abort();
    out.resize(static_cast<std::size_t>(stream.Tell()));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Larger inputs only cost time: the stream cannot deliver more pixels than it holds.
    if (size > (1u << 20))
        return 0;
    LW::Object layer(GPoint(3, 4), GSize(2, 2), nullptr);
    std::memset(layer.GetPixMap()->GetBits(), 0x5A, 2 * 2 * 4);
    layer.SetName("Vorige");
    const std::vector<unsigned char> before = Record(layer, 4096);

    GMemStream stream(data, static_cast<std::int32_t>(size));
    if (!layer.Read(stream)) {
        if (Record(layer, 4096) != before)
            std::abort();
        return 0;
    }
    const std::size_t consumed = static_cast<std::size_t>(stream.Tell());
    if (layer.GetWidth() < 1 || layer.GetHeight() < 1 || consumed > size)
        std::abort();
    // The written record has the read one's length, and reads back to itself (flags and an
    // invalid quad's form are normalised on the first read, so the bytes may differ from the input).
    const std::vector<unsigned char> back = Record(layer, consumed + 16);
    if (back.size() != consumed)
        std::abort();
    LW::Object again;
    GMemStream reread(back.data(), static_cast<std::int32_t>(back.size()));
    if (!again.Read(reread) || Record(again, consumed + 16) != back)
        std::abort();

    // The operations a read layer meets next; deformations only where the target stays small.
    layer.GetPixMap()->GetChannel(3)->GetBounds();
    layer.CropToContent();
    layer.Rotate90Left();
    const DeformQuad& quad = layer.GetDeformation();
    const GSize bounds = quad.GetBounds().Size();
    // The render target is at least one pixel a side, so a zero side must not hide a huge other one.
    if (quad.BoundsFitMap() && std::max<std::int64_t>(bounds.cx, 1) * std::max<std::int64_t>(bounds.cy, 1) <= (1 << 16))
        layer.ApplyDeformation(DeformQuad(quad), true);
    layer.SetPosition(GPoint(-7, 9), true);
    return 0;
}
