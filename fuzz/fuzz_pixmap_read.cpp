// Fuzz target: PixMapARGB32::Read over arbitrary bytes. A successful read must describe a map
// whose block matches its size, write back to the same bytes, and survive the whole-map
// operations; a failed read must leave the map as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "document/PixMapARGB32.h"
#include "libs/GCL/GMemStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Larger inputs only cost time: the stream cannot deliver more pixels than it holds.
    if (size > (1u << 20))
        return 0;
    PixMapARGB32 map{GSize(2, 3)};
    std::memset(map.GetBits(), 0x5A, 2 * 3 * 4);
    GMemStream stream(data, static_cast<std::int32_t>(size));
    if (!map.Read(stream)) {
        if (!(map.GetSize() == GSize(2, 3)))
            std::abort();
        for (int i = 0; i < 6; ++i)
            if (map.GetBits()[i] != 0x5A5A5A5Au)
                std::abort();
        return 0;
    }
    const std::int64_t bytes = static_cast<std::int64_t>(map.GetWidth()) * map.GetHeight() * 4;
    if (bytes != map.GetByteSize() || bytes + 14 > static_cast<std::int64_t>(size))
        std::abort();
    std::vector<unsigned char> out(static_cast<std::size_t>(bytes) + 14);
    GMemStream back(out.data(), static_cast<std::int32_t>(out.size()));
    if (!map.Write(back) || std::memcmp(out.data(), data, out.size()) != 0)
        std::abort();
    if (map.GetWidth() > 0 && map.GetHeight() > 0) {
        map.GetChannel(3)->GetBounds();
        map.Rotate90();
        map.Resample(GSize(3, 2), 2, nullptr);
        map.GetChannel(3)->GetBounds();
    }
    return 0;
}
